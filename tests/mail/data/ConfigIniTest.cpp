#include "MailDataFixture.h"
#include "Rtl.Cp1252.h"
#include "LinhaTest.h"
#include <QDir>
#include <QStringEncoder>

namespace {

// Builds one line by column: area in 0 to 2, six filler characters in 3 to 8, key in 9 to 18, a
// separator at 19 and the value from 20 on. leftJustified pads but does not cut, so an area over
// three characters or a key over ten would shift the value; BDADOSPATH and PASTABANCO fill the ten
// exactly.
QString L(const QString &area, const char *chave, const QString &valor)
{
    return area.leftJustified(3, QLatin1Char(' ')) + QStringLiteral("xxxxxx") +
           QString::fromLatin1(chave).leftJustified(10, QLatin1Char(' ')) + QLatin1Char('#') + valor;
}

}  // namespace

class ConfigIni : public MailTest {
protected:
    // A valid area 002 for a terminal, plus the lines given.
    QStringList Base(const QStringList &extra = {}) const
    {
        // Extra lines go after these, and since a later line wins, a test can override one of
        // these keys by passing it again. The two folders are named here but not made.
        QStringList l{
            L(QStringLiteral("002"), "BDADOS", QStringLiteral("DADOS.FDB")),
            L(QStringLiteral("002"), "BDADOSPATH", QStringLiteral("SERVIDOR/3051:D:\\DADOS\\")),
            L(QStringLiteral("002"), "TERMINAL", QStringLiteral("T05")),
            L(QStringLiteral("002"), "PASTASRV", TempPath() + QStringLiteral("/SRV/")),
            L(QStringLiteral("002"), "PASTATMP", TempPath() + QStringLiteral("/TMP/")),
        };
        return l + extra;
    }
    // Runs the start-up expecting it to end the program; the system box shown.
    TChamadaUsuario Fatal(const QString &area = QStringLiteral("002"))
    {
        // Returns the first system box with the error icon, passing over information boxes such as
        // the notice of a folder just made. Without one it records a failure and returns an empty
        // record, so the caller's text comparisons fail too instead of reading something invalid.
        EXPECT_THROW(LeConfiguracaoComoDito(area), EAplicacaoEncerrada);
        EXPECT_TRUE(Servicos->Encerrou());
        for (const TChamadaUsuario &c : Servicos->Chamadas)
            if (c.Tipo == TChamadaUsuario::CaixaSistema && c.Icone == TIconeSistema::Erro) return c;
        ADD_FAILURE() << "no error box";
        return {};
    }
};

TEST_F(ConfigIni, ModuleCreationWithoutConfigEndsTheProgram)
{
    // The exception leaves the constructor, so no module ever exists; the check on Modulos() at
    // the end makes sure that the half-built one did not stay registered.
    EXPECT_THROW(TdmBase modulo, EAplicacaoEncerrada);
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    const TChamadaUsuario m = Servicos->Mensagens()[0];
    EXPECT_EQ(m.Texto, QStringLiteral("Arquivo de configuração (CONFIG.INI) não encontrado.\r\nA aplicação será finalizada."));
    EXPECT_EQ(m.Titulo, QStringLiteral("Erro"));
    EXPECT_EQ(m.Especie, QLatin1Char('A'));
    EXPECT_EQ(Servicos->Bipes(), 1);
    EXPECT_TRUE(TdmBase::Modulos().empty());
}

// Fixed columns, CP1252 and CR LF; only area 001, a later line wins, the file name in any case.
TEST_F(ConfigIni, ModuleCreationTakesTheDatabaseOfArea001)
{
    // ANTIGO.FDB gives way to the later DADOS.FDB of the same area, and OUTRO.FDB is passed over
    // because it belongs to 002. The blanks around the path are trimmed. The last two lines, one
    // with an area alone and one empty, are too short to hold a key and must not upset the
    // reading.
    QByteArray bytes;
    for (const QString &l : {L(QStringLiteral("001"), "BDADOS", QStringLiteral("ANTIGO.FDB")),
                             L(QStringLiteral("002"), "BDADOS", QStringLiteral("OUTRO.FDB")),
                             L(QStringLiteral("001"), "bdadospath", QStringLiteral("minusculo:")),
                             L(QStringLiteral("001"), "BDADOSPATH", QStringLiteral("  servidor:/srv/erp/ação/  ")),
                             L(QStringLiteral("001"), "BDADOS", QStringLiteral("DADOS.FDB")),
                             QStringLiteral("001"), QString()})
        bytes += Rtl::ToCp1252(l) + "\r\n";
    WriteFile(QStringLiteral("config.ini"), bytes);
    TdmBase modulo;
    EXPECT_EQ(Variaveis().BancoDados, QStringLiteral("DADOS.FDB"));
    EXPECT_EQ(Variaveis().CaminhoBanco, QStringLiteral("servidor:/srv/erp/ação/"));
    // Once built, the module is the one dmBase() hands out.
    EXPECT_EQ(dmBase(), &modulo);
}

// A CONFIG.INI an editor saved in UTF-8 with a byte-order mark: the mark was read as the first line's
// first characters, its area no longer "001", and the start ended on "BDADOS não informado" with
// BDADOS there. Now the mark is no part of the first line and the text after it is read as UTF-8
// where it is valid UTF-8; a file without the mark reads as CP1252, as before. So too one with the
// mark twice (an editor that added its own), and one a Windows editor saved as "Unicode" (UTF-16 with
// its mark, in either byte order), whose every other byte was a NUL in each value.
TEST_F(ConfigIni, AFileSavedWithAByteOrderMarkReadsByIt)
{
    const QString banco = L(QStringLiteral("001"), "BDADOS", QStringLiteral("DADOS.FDB"));
    const QString caminho = L(QStringLiteral("001"), "BDADOSPATH", QStringLiteral("servidor:/srv/erp/ação/"));
    const QByteArray marca = "\xef\xbb\xbf";
    // Converting to QByteArray does the encoding while the temporary encoder is still alive.
    // WriteBom has to be asked for, or the two UTF-16 cases would carry no mark to be recognised
    // by.
    const auto unicode = [&](QStringConverter::Encoding e) {
        return QByteArray(QStringEncoder(e, QStringConverter::Flag::WriteBom).encode(banco + QStringLiteral("\r\n") + caminho + QStringLiteral("\r\n")));
    };
    // In the case that falls back to CP1252, "ação" holds the bytes E7 E3 for "çã". E7 opens a
    // three-byte UTF-8 sequence, but E3 is no continuation byte, so the text cannot be valid UTF-8
    // and the accents come out right only through CP1252.
    const struct {
        const char *Nome;
        QByteArray Arquivo;
        const char *Banco, *Caminho;
    } casos[] = {
        {"CP1252 with accents", Rtl::ToCp1252(banco + QStringLiteral("\r\n") + caminho + QStringLiteral("\r\n")), "DADOS.FDB",
         "servidor:/srv/erp/ação/"},
        {"UTF-8 with accents after the mark, BDADOS on the first line", marca + (banco + QStringLiteral("\r\n") + caminho + QStringLiteral("\r\n")).toUtf8(),
         "DADOS.FDB", "servidor:/srv/erp/ação/"},
        {"UTF-8 with accents after the mark, LF ends", marca + (caminho + QStringLiteral("\n") + banco + QStringLiteral("\n")).toUtf8(), "DADOS.FDB",
         "servidor:/srv/erp/ação/"},
        {"no valid UTF-8 after the mark: CP1252", marca + Rtl::ToCp1252(banco + QStringLiteral("\r\n") + caminho + QStringLiteral("\r\n")),
         "DADOS.FDB", "servidor:/srv/erp/ação/"},
        {"the mark alone", marca, "", ""},
        {"UTF-8 with accents after the mark twice", marca + marca + (banco + QStringLiteral("\r\n") + caminho + QStringLiteral("\r\n")).toUtf8(),
         "DADOS.FDB", "servidor:/srv/erp/ação/"},
        {"UTF-16 little-endian with accents", unicode(QStringConverter::Utf16LE), "DADOS.FDB", "servidor:/srv/erp/ação/"},
        {"UTF-16 big-endian with accents", unicode(QStringConverter::Utf16BE), "DADOS.FDB", "servidor:/srv/erp/ação/"},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // The globals are shared by the cases. Without this, the file that holds only the mark
        // would show the values of the case before it instead of empty ones.
        Variaveis().Limpa();
        WriteFile(QStringLiteral("CONFIG.INI"), c.Arquivo);
        // A file with no lines still lets the module be built, with empty values; it is a missing
        // file that ends the program here. The module goes away at the end of the case, so the
        // next one starts without it.
        TdmBase modulo;
        EXPECT_EQ(Variaveis().BancoDados, QString::fromUtf8(c.Banco));
        EXPECT_EQ(Variaveis().CaminhoBanco, QString::fromUtf8(c.Caminho));
        const QStringList linhas = LeArquivoConfig();
        // An empty expected database marks the case without lines. In the others the line end
        // after the second line must not add a third, empty one.
        EXPECT_EQ(linhas.size(), *c.Banco ? 2 : 0);
        for (const QString &l : linhas) EXPECT_EQ(AreaLinhaConfig(l), QStringLiteral("001"));
    });
}

TEST_F(ConfigIni, ColumnsOfALine)
{
    // Twenty characters come before the value, so it starts at the first v; of the 120 only 100
    // are kept, the default width, and "resto" is lost. The separator is "=" here and "#" in the
    // lines built by L, so its character does not matter. Columns beyond the end of a short line
    // give what is there, or an empty text.
    const QString linha = QStringLiteral("001ABCDEFBDADOSPATH=") + QString(120, QLatin1Char('v')) + QStringLiteral("resto");
    EXPECT_EQ(AreaLinhaConfig(linha), QStringLiteral("001"));
    EXPECT_EQ(ChaveLinhaConfig(linha), QStringLiteral("BDADOSPATH"));
    EXPECT_EQ(ValorLinhaConfig(linha), QString(100, QLatin1Char('v')));
    EXPECT_EQ(ValorLinhaConfig(linha, 10), QString(10, QLatin1Char('v')));
    EXPECT_EQ(AreaLinhaConfig(QStringLiteral("0")), QStringLiteral("0"));
    EXPECT_EQ(ChaveLinhaConfig(QStringLiteral("001")), QString());
}

TEST_F(ConfigIni, ServerPortAndFolderFromTheLocation)
{
    struct {
        const char *Caminho, *Servidor;
        int Porta;
        const char *Pasta;
        bool Mantem;
    } casos[] = {
        {"C:\\ERP\\DADOS\\", "localhost", 3050, "C:\\ERP\\DADOS\\", false},
        {"192.168.0.10:C:\\ERP\\DADOS\\", "192.168.0.10", 3050, "C:\\ERP\\DADOS\\", false},
        {"192.168.0.10/3051:C:\\ERP\\DADOS\\", "192.168.0.10", 3051, "C:\\ERP\\DADOS\\", false},
        {"SERVIDOR:C:\\ERP\\DADOS\\", "SERVIDOR", 3050, "C:\\ERP\\DADOS\\", false},
        {"SERVIDOR/3051:D:\\DADOS\\", "SERVIDOR", 3051, "D:\\DADOS\\", false},
        {"SERVIDOR/porta:/dados/", "SERVIDOR", 3050, "/dados/", false},
        {"/srv/erp/dados/", "localhost", 3050, "", true},
        {"10.1:/x/", "localhost", 3050, "10.1:/x/", false},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Caminho, [&] {
        const TLocalBanco l = DerivaLocalBanco(QString::fromUtf8(c.Caminho));
        EXPECT_EQ(l.Servidor, QString::fromUtf8(c.Servidor)) << c.Caminho;
        EXPECT_EQ(l.Porta, c.Porta) << c.Caminho;
        EXPECT_EQ(l.Pasta, QString::fromUtf8(c.Pasta)) << c.Caminho;
        EXPECT_EQ(l.MantemPasta, c.Mantem) << c.Caminho;
    });
    // The .FDB ending is dropped in either letter case before the suffix goes on, the rest of the
    // name keeps its case, and a name without an ending simply gets the suffix.
    EXPECT_EQ(NomeBancoDerivado(QStringLiteral("DADOS.FDB"), QStringLiteral("IMG.FDB")), QStringLiteral("DADOSIMG.FDB"));
    EXPECT_EQ(NomeBancoDerivado(QStringLiteral("dados.fdb"), QStringLiteral("LOG.FDB")), QStringLiteral("dadosLOG.FDB"));
    EXPECT_EQ(NomeBancoDerivado(QStringLiteral("DADOS"), QStringLiteral("IMG.FDB")), QStringLiteral("DADOSIMG.FDB"));
}

TEST_F(ConfigIni, UnknownWorkAreaEndsTheProgram)
{
    EscreveConfig(Base());
    // The area is compared whole: "0021" is not cut down to the configured 002, and "02" is not
    // padded to match it. Clearing the calls lets each round count exactly one message and one
    // beep.
    for (const QString &area : {QStringLiteral("003"), QStringLiteral("0021"), QStringLiteral("02")}) {
        Servicos->Chamadas.clear();
        EXPECT_THROW(LeConfiguracaoComoDito(area), EAplicacaoEncerrada);
        ASSERT_EQ(Servicos->Mensagens().size(), 1u);
        EXPECT_EQ(Servicos->Mensagens()[0].Texto,
                  QStringLiteral("Área de trabalho não configurada no arquivo de configuração inicial (config.ini): ") + area);
        EXPECT_EQ(Servicos->Mensagens()[0].Titulo, QStringLiteral("Aviso"));
        EXPECT_EQ(Servicos->Mensagens()[0].Especie, QLatin1Char('I'));
        EXPECT_EQ(Servicos->Bipes(), 1);
        EXPECT_TRUE(Servicos->Encerrou());
    }
}

TEST_F(ConfigIni, MissingConfigRaisesTheFileError)
{
    // Reading directly, with no module built first, lets the file error reach the caller.
    // EXPECT_THROW also accepts types derived from Exception, so the check on Encerrou is what
    // tells this apart from an ordered end.
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), Exception);
    EXPECT_FALSE(Servicos->Encerrou());
}

TEST_F(ConfigIni, ConfigurationFaultsEndTheProgram)
{
    // Each case drops one key from the base lines and adds Extra. The last is about PASTABANCO,
    // not the key it drops: its BDADOSPATH overrides the base one and has no colon, so no folder
    // can be derived from it, and none is configured either. The two spaces in its text are part
    // of the message.
    struct {
        const char *Remove;
        QStringList Extra;
        const char *Texto;
    } casos[] = {
        {"BDADOS", {}, "Erro no arquivo config.ini, BDADOS não informado"},
        {"BDADOSPATH", {}, "Erro no arquivo config.ini, BDADOSPATH não informado"},
        {"PASTASRV", {}, "Erro no arquivo config.ini, PASTASRV não informada"},
        {"PASTATMP", {}, "Erro no arquivo config.ini, PASTATMP não informada"},
        {"TERMINAL", {L(QStringLiteral("002"), "TERMINAL", QStringLiteral("T000")),
                      L(QStringLiteral("002"), "BDADOSPATH", QStringLiteral("/srv/dados/"))},
         "Erro no arquivo config.ini, PASTABANCO  não informada"},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Remove, [&] {
        // A value left from the case before would stand in for the dropped key and hide the fault.
        Variaveis().Limpa();
        Servicos->Chamadas.clear();
        QStringList linhas;
        for (const QString &l : Base())
            if (ChaveLinhaConfig(l) != QLatin1String(c.Remove)) linhas << l;
        linhas << c.Extra;
        EscreveConfig(linhas);
        const TChamadaUsuario caixa = Fatal();
        EXPECT_EQ(caixa.Texto, QString::fromUtf8(c.Texto)) << c.Remove;
        EXPECT_EQ(caixa.Titulo, QStringLiteral("Erro"));
        EXPECT_EQ(Servicos->Bipes(), 1);
    });
}

TEST_F(ConfigIni, KeysInLowerCaseAreNotRecognised)
{
    QStringList linhas;
    // Only the letter case of the key changes, and the outcome is the same message as when BDADOS
    // is absent.
    for (const QString &l : Base())
        linhas << (ChaveLinhaConfig(l) == QLatin1String("BDADOS") ? L(QStringLiteral("002"), "bdados", QStringLiteral("X.FDB")) : l);
    EscreveConfig(linhas);
    EXPECT_EQ(Fatal().Texto, QStringLiteral("Erro no arquivo config.ini, BDADOS não informado"));
}

// The values land in the globals; the temporary folder is made (a terminal makes no server folder)
// and then the start-up goes on to connect: a missing updater is not reached here.
TEST_F(ConfigIni, ValuesFillTheGlobalsAndTheTemporaryFolderIsMade)
{
    EscreveConfig(Base({L(QStringLiteral("002"), "GRAVALOG", QStringLiteral("SIM")),
                        L(QStringLiteral("002"), "SLEEPCORR", QStringLiteral("12345678901")),
                        L(QStringLiteral("002"), "PASTABANCO", QStringLiteral("/var/erp/")),
                        L(QStringLiteral("002"), "ANIVER", QStringLiteral("ignorado"))}));
    // No module exists: the start-up stops at the connection step with an error of its own.
    EXPECT_ANY_THROW(LeConfiguracaoComoDito(QStringLiteral("002")));
    const TVariaveis &v = Variaveis();
    EXPECT_EQ(v.GravaLog, QStringLiteral("SIM"));
    EXPECT_EQ(v.SleepCorreio, 1234567890);
    EXPECT_EQ(v.Terminal, QStringLiteral("T05"));
    // Neither name is in the file; both are derived from BDADOS, as NomeBancoDerivado does.
    EXPECT_EQ(v.BancoImagens, QStringLiteral("DADOSIMG.FDB"));
    EXPECT_EQ(v.BancoLog, QStringLiteral("DADOSLOG.FDB"));
    EXPECT_EQ(v.ServidorBanco, QStringLiteral("SERVIDOR"));
    EXPECT_EQ(v.PortaBanco, 3051);
    EXPECT_EQ(v.PastaBanco, QStringLiteral("D:\\DADOS\\"));
    EXPECT_TRUE(QDir(TempPath() + QStringLiteral("/TMP")).exists());
    EXPECT_FALSE(QDir(TempPath() + QStringLiteral("/SRV")).exists());
    ASSERT_FALSE(Servicos->Chamadas.empty());
    EXPECT_EQ(Servicos->Chamadas[0].Tipo, TChamadaUsuario::CaixaSistema);
    EXPECT_EQ(Servicos->Chamadas[0].Texto, QStringLiteral("Foi criada nova pasta: ") + TempPath() + QStringLiteral("/TMP/"));
    EXPECT_EQ(Servicos->Chamadas[0].Titulo, QStringLiteral("Aviso"));
    EXPECT_EQ(Servicos->Chamadas[0].Icone, TIconeSistema::Informacao);

    // Starting from 7 shows that a value that is no number is stored as 0, rather than leaving the
    // earlier setting untouched.
    Variaveis().SleepCorreio = 7;
    EscreveConfig(Base({L(QStringLiteral("002"), "SLEEPCORR", QStringLiteral("abc"))}));
    EXPECT_ANY_THROW(LeConfiguracaoComoDito(QStringLiteral("002")));
    EXPECT_EQ(Variaveis().SleepCorreio, 0);
}

TEST_F(ConfigIni, FolderThatCannotBeMadeEndsTheProgram)
{
    // A plain file stands where a parent folder is needed, so making the folder fails whatever
    // rights the user running the tests has.
    WriteFile(QStringLiteral("arquivo"), "x");
    QStringList linhas;
    for (const QString &l : Base())
        linhas << (ChaveLinhaConfig(l) == QLatin1String("PASTATMP") ? L(QStringLiteral("002"), "PASTATMP", TempPath() + QStringLiteral("/arquivo/TMP/")) : l);
    EscreveConfig(linhas);
    const TChamadaUsuario caixa = Fatal();
    EXPECT_EQ(caixa.Texto, QStringLiteral("Erro ao criar a pasta: ") + TempPath() +
                               QStringLiteral("/arquivo/TMP/ verifique a chave PASTATMP do config.ini"));
    // The title says "Aviso", yet the box carries the error icon, since Fatal selects by icon and
    // not by title.
    EXPECT_EQ(caixa.Titulo, QStringLiteral("Aviso"));
}
