// Every window a user of the mail program opens, on the small screens people use at 125-200 %, each
// under openbox: the frame on the screen, every button on it, apart, and taking the press where it
// shows.
#include "CorreioAppFixture.h"

#include "JanelasNaTela.h"
#include "LinhaTest.h"
#include "TelaTeste.h"
#include "UAutSenha.h"
#include "UCORREIO.h"
#include "UCORREIOLOC.h"
#include "UCORREIOVER.h"
#include "UHistoricoSQL.h"
#include "UPROGRESSO.h"
#include "UUSRLOC.h"
#include "USplash.h"
#include "U_MSG.h"
#include "U_REL.h"
#include "uCalendario.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class JanelasNaTelaTest : public CorreioAppTest {};

// Run by the test below on each screen and scale.
TEST_F(JanelasNaTelaTest, OnTheScreenGiven)
{
    if (!qEnvironmentVariableIsSet("TV_TESTE_DISPLAY")) GTEST_SKIP() << "only on the screens of EveryWindowFitsTheScreensPeopleUse";
    Principal({QStringLiteral("INSERT INTO PRM (EMPCODIGO, GRUNOME, FORMULARIO, TIPOACESSO) VALUES (1, 'G1', 'FCORREIO', 'TOTAL')")});
    Semeia(QStringLiteral("Reunião"), QStringLiteral("Amanhã às 9h na sala 2."));
    // The splash's picture as the program's folder holds it, and a day's SQL log of many lines.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    QImage figura(1600, 1200, QImage::Format_RGB32);
    figura.fill(Qt::darkBlue);
    ASSERT_TRUE(figura.save(pasta.filePath(QStringLiteral("imgSplash.png")), "PNG"));
    QFile log(pasta.filePath(QStringLiteral("LOGSQL.TXT")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    for (int i = 0; i < 300; ++i)
        log.write(QStringLiteral("UPDATE CORREIO SET IDLIDA = 'LIDA', DATAHORALEITURA = CURRENT_TIMESTAMP WHERE CONTROLE = %1\r\n")
                      .arg(i)
                      .toLatin1());
    log.close();
    const std::vector<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> janelas = {
        {QStringLiteral("leitor"),
         [&] {
             auto f = std::make_unique<TFCORREIOVER>();
             Carrega(*f, QStringLiteral("1 = 1"));
             return f;
         }},
        {QStringLiteral("correio"), [] { return std::make_unique<TFCORREIO>(); }},
        {QStringLiteral("pesquisa"), [] { return std::make_unique<TFCORREIOLOC>(); }},
        {QStringLiteral("usuarios"), [] { return std::make_unique<TFUSRLOC>(); }},
        {QStringLiteral("autorizacao"), [] { return std::make_unique<TFAutSenha>(); }},
        {QStringLiteral("relatorio"), [] { return std::make_unique<TF_REL>(); }},
        {QStringLiteral("impressao"), [] { return std::make_unique<TOpcoesImpressao>(QStringLiteral("correio.pdf")); }},
        {QStringLiteral("mensagem"), [] { return std::make_unique<TF_MSG>(); }},
        {QStringLiteral("progresso"), [] { return std::make_unique<TFPROGRESSO>(); }},
        {QStringLiteral("calendario"), [] { return std::make_unique<TFormCalendario>(); }},
        {QStringLiteral("splash"),
         [&] {
             auto f = std::make_unique<TFSplash>();
             f->FormCreate(pasta.path());
             f->DefineStatus(QStringLiteral("Verificando gatilhos VDP_ACUMULA_QTDE_PERDIDA..."));
             return f;
         }},
        {QStringLiteral("historico-sql"),
         [&] {
             return std::make_unique<TF_ARQUIVOSForm>([&] { return log.fileName(); }, [](const QString &, const QString &) {});
         }},
    };
    for (const auto &[nome, criar] : janelas) TestLinha::Rodar(nome.toStdString(), [&] {
        std::unique_ptr<QWidget> j = criar();
        TelaTeste::Conferir(*j, nome);
        j->close();
    });
}

TEST(JanelasNaTela, EveryWindowFitsTheScreensPeopleUse)
{
    TelaTeste::NasTelasComGerenciador(QStringLiteral("JanelasNaTelaTest.OnTheScreenGiven"));
}
