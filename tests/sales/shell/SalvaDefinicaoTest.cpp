/*
 * Saves component values and window placement through TSalvaDefinicaoComponentes and checks what
 * comes back. Component values go to a file named after the form, placement to one named after the
 * running executable, both in the folder that Pasta() gives. The fixture removes both files around
 * each test, so no test sees another's values. Some checks read the file directly with TIniFile,
 * to tell what was written from what loading makes of it.
 */
#include "Infra.Configuracoes.h"
#include "Rtl.IniFiles.h"
#include "Rtl.SysUtils.h"
#include "Utils.SalvaDefinicaoComponentes.h"
#include "LinhaTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using T = TTipoDefinicoes;

class SalvaDefinicao : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This name picks both the file (F_MENU.DEF) and its section; Arquivo() and the direct
        // reads repeat it, so they must change together.
        Form.setObjectName(QStringLiteral("F_MENU"));
        QFile::remove(Arquivo());
        QFile::remove(ArquivoForms());
    }
    void TearDown() override
    {
        // The folder is that of the program's settings, not a temporary one, so leftovers would
        // stay there after the run.
        QFile::remove(Arquivo());
        QFile::remove(ArquivoForms());
    }
    static QString Arquivo() { return TSalvaDefinicaoComponentes::Pasta() + QStringLiteral("/F_MENU.DEF"); }
    static QString ArquivoForms()
    {
        // An executable called Abc gives FORMSAbc.DEF.
        return TSalvaDefinicaoComponentes::Pasta() + QStringLiteral("/FORMS") +
               QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(".DEF");
    }
    QWidget Form;
};

}  // namespace

TEST_F(SalvaDefinicao, FilesLiveBesideTheProgramsSettings)
{
    EXPECT_EQ(TSalvaDefinicaoComponentes::Pasta(), QFileInfo(TConfiguracoesApp::ArquivoPadrao()).path());
    EXPECT_TRUE(TSalvaDefinicaoComponentes::Salvar(Form, QStringLiteral("chkPromocao"), QStringLiteral("True"), T::tdBoolean));
    // The file holds "1" for a saved "True"; Carregar turns it back into "True", as the round trip
    // below checks.
    EXPECT_EQ(TIniFile(Arquivo()).ReadString(QStringLiteral("F_MENU"), QStringLiteral("chkPromocao"), QString()),
              QStringLiteral("1"));
}

TEST_F(SalvaDefinicao, EveryKindRoundTrips)
{
    // Valor is what is saved and Lido what must come back. The text row has an accent and a
    // semicolon, which must survive the file; the decimal uses a comma.
    const struct {
        const char *Chave;
        const char *Valor;
        T Tipo;
        const char *Lido;
    } casos[] = {
        {"Texto", "Período; último", T::tdString, "Período; último"},
        {"Inteiro", "30", T::tdInteiro, "30"},
        {"Decimal", "12,75", T::tdValorDecimal, "12,75"},
        {"Data", "01/02/2026", T::tdData, "01/02/2026"},
        {"Hora", "08:30:00", T::tdHora, "08:30:00"},
        {"DataHora", "01/02/2026 08:30:00", T::tdDataHora, "01/02/2026 08:30:00"},
        {"Marcado", "True", T::tdBoolean, "True"},
        {"Desmarcado", "False", T::tdBoolean, "False"},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Chave, [&] {
        EXPECT_TRUE(TSalvaDefinicaoComponentes::Salvar(Form, QString::fromUtf8(c.Chave), QString::fromUtf8(c.Valor), c.Tipo));
        EXPECT_EQ(TSalvaDefinicaoComponentes::Carregar(Form, QString::fromUtf8(c.Chave), c.Tipo), QString::fromUtf8(c.Lido));
    });
}

TEST_F(SalvaDefinicao, MissingKeysAndRefusedValues)
{
    // A key never saved yields a default chosen by its kind: "False", "0", an empty text or
    // today's date.
    EXPECT_EQ(TSalvaDefinicaoComponentes::Carregar(Form, QStringLiteral("nunca"), T::tdBoolean), QStringLiteral("False"));
    EXPECT_EQ(TSalvaDefinicaoComponentes::Carregar(Form, QStringLiteral("nunca"), T::tdInteiro), QStringLiteral("0"));
    EXPECT_EQ(TSalvaDefinicaoComponentes::Carregar(Form, QStringLiteral("nunca"), T::tdValorDecimal), QStringLiteral("0"));
    EXPECT_EQ(TSalvaDefinicaoComponentes::Carregar(Form, QStringLiteral("nunca"), T::tdString), QString());
    EXPECT_EQ(TSalvaDefinicaoComponentes::Carregar(Form, QStringLiteral("nunca"), T::tdData), Rtl::DateToStr(Rtl::Date()));

    // A good value goes in first, so that the refusal of "sete" can be seen to leave the 7 in
    // place.
    EXPECT_TRUE(TSalvaDefinicaoComponentes::Salvar(Form, QStringLiteral("Dias"), QStringLiteral("7"), T::tdInteiro));
    EXPECT_FALSE(TSalvaDefinicaoComponentes::Salvar(Form, QStringLiteral("Dias"), QStringLiteral("sete"), T::tdInteiro));
    EXPECT_FALSE(TSalvaDefinicaoComponentes::Salvar(Form, QStringLiteral("Outra"), QStringLiteral("7,5"), T::tdInteiro));
    EXPECT_EQ(TSalvaDefinicaoComponentes::Carregar(Form, QStringLiteral("Dias"), T::tdInteiro), QStringLiteral("7"))
        << "a refused value writes nothing";
    // Carregar would give "0" for an absent integer, so only the file itself shows that the key
    // was not created.
    EXPECT_FALSE(TIniFile(Arquivo()).ValueExists(QStringLiteral("F_MENU"), QStringLiteral("Outra")));
}

TEST_F(SalvaDefinicao, AMaximisedFormKeepsItsLastNormalPlace)
{
    QWidget form;
    form.setGeometry(40, 50, 640, 480);
    TSalvaDefinicaoComponentes::SaveFormStatus(form, QStringLiteral("F_MENU"));
    form.setWindowState(Qt::WindowMaximized);
    // The second save must set Maximized yet leave the 640 by 480 of the first one.
    TSalvaDefinicaoComponentes::SaveFormStatus(form, QStringLiteral("F_MENU"));
    const TIniFile ini(ArquivoForms());
    EXPECT_EQ(ini.ReadString(QStringLiteral("F_MENU"), QStringLiteral("Maximized"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("F_MENU"), QStringLiteral("Width"), 0), 640);

    QWidget outro;
    // A size unlike the saved one, so that 640 by 480 can only come from the file.
    outro.resize(100, 100);
    TSalvaDefinicaoComponentes::LoadFormStatus(outro, QStringLiteral("F_MENU"));
    EXPECT_EQ(outro.pos(), QPoint(40, 50));
    EXPECT_EQ(outro.size(), QSize(640, 480));
    EXPECT_TRUE(outro.windowState().testFlag(Qt::WindowMaximized));
}
