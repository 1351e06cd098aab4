/*
 * Checks the small helpers the mail program shares: text tests and conversions, the search for a
 * running process, deleting files by mask, and the database helpers for counting rows, advancing a
 * generator and cloning a record. The text and process tests need no fixture, while the file test
 * works in a temporary folder. The database tests start from rows and a generator set again before
 * each one. They judge a helper by its result and also by what it leaves behind: the messages
 * recorded in Servicos, the text of the last SQL command and the state of the datasets.
 */
#include "MailDataFixture.h"
#include "U_FUNCOES.Banco.h"
#include "U_FUNCOES.Gerais.h"
#include "LinhaTest.h"
#include <QDir>
#include <QFileInfo>
#include <QProcess>

TEST(AuxiliaresTexto, TextoEmBranco)
{
    // Only spaces count as blank: a tab or a line break makes the text not blank. The 300 spaces
    // followed by an x show that the whole text is looked at, not just its start.
    const struct {
        QString Texto;
        bool Branco;
    } casos[] = {
        {QString(), true},
        {QString(300, QLatin1Char(' ')), true},
        {QString(300, QLatin1Char(' ')) + QLatin1Char('x'), false},
        {QStringLiteral(" \t "), false},
        {QStringLiteral("\r\n"), false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(TextoEmBranco(c.Texto), c.Branco) << c.Texto.toStdString();
}

TEST(AuxiliaresTexto, ExtraiNumerosELetras)
{
    EXPECT_EQ(ExtraiNumeros(QStringLiteral("(11) 4567-8901"), true), QStringLiteral("1145678901"));
    // With no digit in the text, the flag decides the result: "0" when true, an empty string when
    // false.
    EXPECT_EQ(ExtraiNumeros(QStringLiteral("sem dígitos"), true), QStringLiteral("0"));
    EXPECT_EQ(ExtraiNumeros(QStringLiteral("sem dígitos"), false), QString());
    EXPECT_EQ(ExtraiNumeros(QStringLiteral("١٢3"), false), QStringLiteral("3")) << "only '0' to '9'";
    // Only unaccented letters are kept, so "São Paulo 2" loses the ã, the space and the 2.
    EXPECT_EQ(ExtraiLetras(QStringLiteral("São Paulo 2")), QStringLiteral("SoPaulo"));
    EXPECT_EQ(ExtraiLetras(QStringLiteral("Çx-Y_z")), QStringLiteral("xYz"));
}

TEST(AuxiliaresTexto, SeparaTextoDelimitado)
{
    const struct {
        QString Texto;
        QStringList Itens;
    } casos[] = {
        {QStringLiteral("ANA;JOSE CARLOS;"), {QStringLiteral("ANA"), QStringLiteral("JOSE CARLOS"), QString()}},
        {QString(), {}},
        {QStringLiteral("A"), {QStringLiteral("A")}},
        {QStringLiteral(";"), {QString(), QString()}},
        {QStringLiteral("\"a;b\";c"), {QStringLiteral("a;b"), QStringLiteral("c")}},
        {QStringLiteral("\"diz \"\"oi\"\"\";x"), {QStringLiteral("diz \"oi\""), QStringLiteral("x")}},
        {QStringLiteral(" a ; b "), {QStringLiteral(" a "), QStringLiteral(" b ")}},
    };
    // One list serves all the cases and starts with an old item, so each call must replace the
    // contents. The empty text must leave no items, while ";" gives two empty ones, since a
    // delimiter always has an item on both sides.
    QStringList lista{QStringLiteral("velho")};
    for (const auto &c : casos) {
        SeparaTextoDelimitado(QLatin1Char(';'), c.Texto, lista);
        EXPECT_EQ(lista, c.Itens) << c.Texto.toStdString();
    }
}

TEST(AuxiliaresTexto, EmbaralhaSenhaIsItsOwnInverse)
{
    const QString chave = QStringLiteral("VyR#2014@Chave");  // 14 characters, as the session key
    // The second text has 29 characters against a key of 14, so it runs past the end of the key
    // twice.
    for (const QString &s : {QStringLiteral("segredo"), QStringLiteral("SENHA-LONGA-DE-VINTE-E-TANTOS"), QString(),
                             QStringLiteral("çãõ")}) {
        const QString e = EmbaralhaSenha(s, chave);
        EXPECT_EQ(e.size(), s.size());
        EXPECT_EQ(EmbaralhaSenha(e, chave), s);
    }
    // A character equal to the key's at its position stays; others are xor-ed.
    const QString e = EmbaralhaSenha(QStringLiteral("Vx"), QStringLiteral("VA"));
    EXPECT_EQ(e.at(0), QLatin1Char('V'));
    // 'x' is 0x78 and 'A' is 0x41, so the result is 0x39, the character '9'. Equal characters
    // would give zero if xor-ed; left as they are, they also come back unchanged on the second
    // pass.
    EXPECT_EQ(e.at(1).unicode(), char16_t('x' ^ 'A'));
    EXPECT_NE(EmbaralhaSenha(QStringLiteral("abc"), chave), QStringLiteral("abc"));
    // An empty key is refused with an exception, whereas an empty text with a valid key just gives
    // an empty text.
    EXPECT_THROW(EmbaralhaSenha(QStringLiteral("abc"), QString()), EArgumentException);
}

TEST(AuxiliaresTexto, IIfVariant)
{
    EXPECT_EQ(IIfVariant(true, 1, QStringLiteral("x")), QVariant(1));
    EXPECT_EQ(IIfVariant(false, 1, QStringLiteral("x")), QVariant(QStringLiteral("x")));
    EXPECT_EQ(VersaoWindows(), 0);
}

TEST(AuxiliaresSistema, ProcessoEmExecucaoByNameOrPathIgnoringCase)
{
    // The link names the running test binary, so the test has a process sure to exist without a
    // fixed name.
    const QString proprio = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    ASSERT_FALSE(proprio.isEmpty());
    EXPECT_TRUE(ProcessoEmExecucao(proprio));
    EXPECT_TRUE(ProcessoEmExecucao(proprio.toUpper()));
    EXPECT_TRUE(ProcessoEmExecucao(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toUpper()));
    EXPECT_FALSE(ProcessoEmExecucao(QStringLiteral("nenhum-programa-assim.exe")));
    EXPECT_FALSE(ProcessoEmExecucao(QString()));

    // Another process, found by the capitals of its file name.
    QProcess sono;
    sono.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sono.waitForStarted());
    EXPECT_TRUE(ProcessoEmExecucao(QStringLiteral("SLEEP")));
    // Killed and waited for, so that the child does not outlive the test or its QProcess.
    sono.kill();
    sono.waitForFinished();
}

class AuxiliaresPasta : public TempDirTest {};

TEST_F(AuxiliaresPasta, ApagaArquivosByMask)
{
    WriteFile(QStringLiteral("a.tmp"), "1");
    WriteFile(QStringLiteral("B.TMP"), "2");
    WriteFile(QStringLiteral("c.txt"), "3");
    // A folder whose name fits the mask, to show that only files are deleted. B.TMP goes too, as
    // the mask ignores case.
    QDir().mkpath(TempFile(QStringLiteral("d.tmp")));
    ApagaArquivos(TempPath() + QLatin1Char('/'), QStringLiteral("*.tmp"));
    QStringList resto = QDir(TempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    resto.sort();
    EXPECT_EQ(resto, (QStringList{QStringLiteral("c.txt"), QStringLiteral("d.tmp")})) << "folders stay";
}

// --- database helpers -------------------------------------------------------------------------

class AuxiliaresBanco : public MailDbTest {
protected:
    void SetUp() override
    {
        MailDbTest::SetUp();
        ConfiguraGlobais();
        // The flag lasts for the whole process, so the sequence is created once, while the restart
        // and the rows below run before each test.
        static bool criada = false;
        if (!criada) {
            Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("CREATE SEQUENCE GEN_AUX")});
            criada = true;
        }
        // Two rows at price 5 and one at 7 give both a repeated and a single value. The counts
        // expected below hold only while PRO has just these three rows.
        Direto(QStringLiteral("DADOS.FDB"),
               {QStringLiteral("ALTER SEQUENCE GEN_AUX RESTART WITH 10"),
                QStringLiteral("INSERT INTO PRO (CODIGO, DESCRICAO, PRECO) VALUES (1, 'A', 5)"),
                QStringLiteral("INSERT INTO PRO (CODIGO, DESCRICAO, PRECO) VALUES (2, 'B', 5)"),
                QStringLiteral("INSERT INTO PRO (CODIGO, DESCRICAO, PRECO) VALUES (3, 'C', 7)")});
    }
};

TEST_F(AuxiliaresBanco, ContaRegistros)
{
    // A warning needs both the flag and a count above 1: price 7 is found once and stays silent,
    // price 5 is found twice and warns. CODIGO > 1 leaves only row 2 of that pair. A condition of
    // spaces adds no AND, and "5,00" is read with a decimal comma.
    const struct {
        const char *Valor;
        const char *Condicao;
        bool Avisa;
        int Qtde;
        bool Aviso;
    } casos[] = {
        {"7", "", true, 1, false},
        {"5", "", true, 2, true},
        {"5", "", false, 2, false},
        {"5", "CODIGO > 1", true, 1, false},
        {"9", "  ", true, 0, false},
        {"5,00", "", false, 2, false},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Valor, [&] {
        // Recorded calls pile up, so they are cleared or the message of an earlier case would be
        // counted here.
        Servicos->Chamadas.clear();
        EXPECT_EQ(ContaRegistros(QStringLiteral("PRO"), QString::fromLatin1(c.Valor), QStringLiteral("PRECO"), c.Avisa,
                                 QString::fromLatin1(c.Condicao), QString()),
                  c.Qtde);
        EXPECT_EQ(Servicos->Mensagens().size(), c.Aviso ? 1u : 0u);
        EXPECT_EQ(TextoComandoSQL().contains(QStringLiteral("\r\nAND ")), !TextoEmBranco(QString::fromLatin1(c.Condicao)));
    });
    Servicos->Chamadas.clear();
    ContaRegistros(QStringLiteral("PRO"), QStringLiteral("5"), QStringLiteral("PRECO"), true, QString(), QString());
    const TChamadaUsuario m = Servicos->Mensagens().at(0);
    EXPECT_EQ(m.Texto, QStringLiteral("O sistema constatou que existem dados redundantes.\rTabela: PRO\rCampo: PRECO\r"
                                      "Informação redundante: 5"));
    EXPECT_EQ(m.Titulo, QStringLiteral("Alerta"));
    EXPECT_EQ(m.Especie, QLatin1Char('I'));
    EXPECT_EQ(TextoComandoSQL(), QStringLiteral("SELECT COUNT(*) AS QTDE FROM PRO\r\nWHERE PRECO = 5"));
    EXPECT_FALSE(F_DM()->TMPCDS().Active());

    // The value goes into the command as a number, without quotes, so text that does not convert
    // as a whole raises an error.
    EXPECT_THROW(ContaRegistros(QStringLiteral("PRO"), QStringLiteral("5 OR 1=1"), QStringLiteral("PRECO"), false,
                                QString(), QString()),
                 EConvertError);
}

TEST_F(AuxiliaresBanco, ProximoGeneratorAdvancesByOne)
{
    EXPECT_EQ(ProximoGenerator(QStringLiteral("GEN_AUX")), 11);
    // This result is dropped on purpose: the calls give 11, 12 and 13.
    ProximoGenerator(QStringLiteral("GEN_AUX"));
    EXPECT_EQ(ProximoGenerator(QStringLiteral("GEN_AUX")), 13);
    EXPECT_THROW(ProximoGenerator(QStringLiteral("GEN_NENHUM")), Exception);
}

TEST_F(AuxiliaresBanco, ClonaRegistroCopiesTheCurrentRecordByPosition)
{
    TDataSet origem;
    origem.AddFieldDef(QStringLiteral("CODIGO"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("NOME"), TFieldType::ftString, 20)
        .AddFieldDef(QStringLiteral("PRECO"), TFieldType::ftFloat);
    origem.CreateDataSet();
    for (int i = 1; i <= 3; ++i) {
        origem.Append();
        origem.Fields(0).SetAsInteger(i);
        origem.Fields(1).SetAsString(QStringLiteral("N%1").arg(i));
        origem.Fields(2).SetAsFloat(i * 1.5);
        origem.Post();
    }
    origem.SetIndexFieldNames(QStringLiteral("NOME"));
    // The middle record, so that a copy of the first or last one would show as code 1 or 3.
    origem.SetRecNo(2);

    TDataSet destino;  // fewer fields, other names
    // Fields pair up by position: ID takes CODIGO, TEXTO takes NOME, and PRECO has no place and is
    // left out.
    destino.AddFieldDef(QStringLiteral("ID"), TFieldType::ftInteger).AddFieldDef(QStringLiteral("TEXTO"), TFieldType::ftString, 20);
    destino.CreateDataSet();
    EXPECT_TRUE(ClonaRegistro(origem, destino));
    EXPECT_EQ(destino.RecordCount(), 1);
    EXPECT_EQ(destino.Fields(0).AsInteger(), 2);
    EXPECT_EQ(destino.Fields(1).AsString(), QStringLiteral("N2"));
    EXPECT_EQ(origem.RecNo(), 2) << "the source does not move";
    EXPECT_EQ(origem.IndexFieldNames(), QStringLiteral("NOME"));

    // Four fields against the source's three: the last has nothing to be filled from, so the clone
    // fails with its own message before the reason.
    TDataSet maior;
    for (const char *n : {"A", "B", "C", "D"})
        maior.AddFieldDef(QString::fromLatin1(n), TFieldType::ftString, 20);
    maior.CreateDataSet();
    try {
        ClonaRegistro(origem, maior);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Não foi possível clonar o registro. Motivo: "))) << e.what();
    }
}
