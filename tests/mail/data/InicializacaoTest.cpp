#include "MailDataFixture.h"
#include "uBancosIniciais.h"
#include "uDmBase.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <unistd.h>

namespace {
// The parameter row that the real updater's default rows begin with, when there is none.
const QString LinhaParametros =
    QStringLiteral("INSERT INTO PAR (EMPCODIGO) SELECT 1 FROM RDB$DATABASE WHERE NOT EXISTS (SELECT * FROM PAR)");
}  // namespace

class Inicializacao : public MailDbTest {
protected:
    void SetUp() override
    {
        MailDbTest::SetUp();
        Variaveis().VersaoSistema = QStringLiteral("10/12/2026");
        Atualizador = std::make_shared<TAtualizadorFalso>();
        Atualizador->AoCriarRegistros = [this] { Direto(QStringLiteral("DADOS.FDB"), {LinhaParametros}); };
        DefineAtualizadorEsquema(Atualizador);
    }
    QString Versao() const
    {
        const auto v = Coluna(QStringLiteral("DADOS.FDB"), QStringLiteral("SELECT DATACONTROLEVERSAO FROM PAR"));
        return v.empty() ? QStringLiteral("<sem linha>") : v.at(0);
    }
    std::shared_ptr<TAtualizadorFalso> Atualizador;
};

TEST_F(Inicializacao, UpToDateDatabaseConnectsTheThreeAndSkipsTheUpdate)
{
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO PAR (EMPCODIGO, DATACONTROLEVERSAO) VALUES (1, '2026-12-10')")});
    EXPECT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_TRUE(Atualizador->Passos.isEmpty());
    const TVariaveis &v = Variaveis();
    EXPECT_EQ(v.ServidorBanco, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(v.PortaBanco, Proxy->Port());
    EXPECT_EQ(v.PastaBanco, CaminhoDados());
    EXPECT_EQ(v.BancoLog, QStringLiteral("DADOSLOG.FDB"));
    for (const QString &banco : {v.BancoDados, v.BancoImagens, v.BancoLog}) {
        TSQLConnection *c = TConexoes::GetInstance().Conexao(banco);
        ASSERT_NE(c, nullptr) << banco.toStdString();
        EXPECT_TRUE(c->Connected()) << banco.toStdString();
    }
    EXPECT_TRUE(Servicos->Mensagens().empty());
    EXPECT_EQ(TextoComandoSQL(), QStringLiteral("SELECT DATACONTROLEVERSAO FROM PAR "));
}

// The start-up reads the program's settings file before it connects: a server whose administrator
// password is not the built-in one is reached with the file's. The file holds secrets: it and its
// folder become the user's alone.
TEST_F(Inicializacao, TheStartUpConnectsWithTheSettingsOfTheUsersConfigurationFolder)
{
    const TAjustesBanco padrao;
    ASSERT_NE(Servidor->Password, padrao.SenhaAdministrador);
    AjustesBanco().SenhaAdministrador = padrao.SenhaAdministrador;  // as the program starts
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO PAR (EMPCODIGO, DATACONTROLEVERSAO) VALUES (1, '2026-12-10')")});

    const QString pasta = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Ostravelkin");
    const QString arquivo = pasta + QStringLiteral("/Ostravelkin.ini");
    ASSERT_EQ(ArquivoAjustesBanco(), arquivo);
    ASSERT_TRUE(QDir().mkpath(pasta));
    const struct TRemove {
        QString Arquivo;
        ~TRemove() { QFile::remove(Arquivo); }
    } remove{arquivo};
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Banco]\r\nSenhaAdministrador=" + Servidor->Password.toUtf8() + "\r\nChaveSenha=Outra&Chave42\r\n");
    f.close();
    constexpr auto leitura = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner | leitura);
    QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | leitura |
                                     QFileDevice::ExeGroup | QFileDevice::ExeOther);

    EXPECT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    const TVariaveis &v = Variaveis();
    for (const QString &banco : {v.BancoDados, v.BancoImagens, v.BancoLog}) {
        TSQLConnection *c = TConexoes::GetInstance().Conexao(banco);
        ASSERT_NE(c, nullptr) << banco.toStdString();
        EXPECT_TRUE(c->Connected()) << banco.toStdString();
    }
    EXPECT_EQ(v.ChaveSenha, QStringLiteral("Outra&Chave42"));
    EXPECT_TRUE(Servicos->Mensagens().empty());
    EXPECT_EQ(QFile::permissions(arquivo) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | leitura),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(QFile::permissions(pasta) & (QFileDevice::ExeOwner | leitura | QFileDevice::ExeGroup | QFileDevice::ExeOther),
              QFileDevice::ExeOwner);
}

// The start on a CONFIG.INI an editor saved in UTF-8 with a byte-order mark, BDADOS on its first line:
// it ended on "BDADOS não informado". Now it connects the three databases as with the file as written.
TEST_F(Inicializacao, AConfigSavedWithAUtf8ByteOrderMarkStartsAsTheSameFileWithout)
{
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO PAR (EMPCODIGO, DATACONTROLEVERSAO) VALUES (1, '2026-12-10')")});
    const QStringList linhas = LeLinhas(TempFile(QStringLiteral("CONFIG.INI")));
    ASSERT_FALSE(linhas.isEmpty());
    ASSERT_EQ(ChaveLinhaConfig(linhas[0]), QStringLiteral("BDADOS"));
    WriteFile(QStringLiteral("CONFIG.INI"), "\xef\xbb\xbf" + (linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    // As the program starts: nothing read yet, and its data modules made first (they read the file too).
    Modulos.reset();
    Variaveis().BancoDados.clear();
    Variaveis().CaminhoBanco.clear();
    Modulos = std::make_unique<TModulosDados>();
    EXPECT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    const TVariaveis &v = Variaveis();
    EXPECT_EQ(v.BancoDados, QStringLiteral("DADOS.FDB"));
    EXPECT_EQ(v.PastaBanco, CaminhoDados());
    for (const QString &banco : {v.BancoDados, v.BancoImagens, v.BancoLog}) {
        TSQLConnection *c = TConexoes::GetInstance().Conexao(banco);
        ASSERT_NE(c, nullptr) << banco.toStdString();
        EXPECT_TRUE(c->Connected()) << banco.toStdString();
    }
    EXPECT_TRUE(Servicos->Mensagens().empty());
}

TEST_F(Inicializacao, NewerProgramRunsTheUpdaterAndRecordsTheVersion)
{
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO PAR (EMPCODIGO, DATACONTROLEVERSAO) VALUES (1, '2026-11-30')")});
    EXPECT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_EQ(Atualizador->Passos, (QStringList{QStringLiteral("MostraSplash"), QStringLiteral("VERIFICA_TABELAS1"),
                                                QStringLiteral("CRIA_REGISTROS_PADROES")}));
    EXPECT_EQ(Versao(), QStringLiteral("2026-12-10"));
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].Texto, QStringLiteral("Nova versão constatada!\rData versão anterior: 30/11/2026\r"
                                            "Data versão nova....: 10/12/2026\rSerá feita uma verificação do banco de dados!"));
    EXPECT_EQ(msgs[0].Titulo, QStringLiteral("Aviso"));
    EXPECT_EQ(msgs[0].Especie, QLatin1Char('I'));
    EXPECT_EQ(msgs[1].Texto, QStringLiteral("Verificação do banco de dados executada com sucesso!"));
}

// A database without its parameter row reads as having no version: the update runs at once.
TEST_F(Inicializacao, EmptyParameterTableRunsTheUpdate)
{
    Atualizador->Passos.clear();
    EXPECT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_EQ(Atualizador->Passos.size(), 3);
    EXPECT_TRUE(Servicos->Mensagens()[0].Texto.startsWith(QStringLiteral("Nova versão constatada!\rData versão anterior: \r")));
}

TEST_F(Inicializacao, FailedUpdateIsShownAndEndsTheProgramWithoutRecording)
{
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO PAR (EMPCODIGO) VALUES (1)")});
    Atualizador->FalhaEm = QStringLiteral("VERIFICA_TABELAS1");
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[1].Texto, QStringLiteral("Ocorreu um problema na verificação do banco de dados!\rMotivo: "
                                            "falha simulada em VERIFICA_TABELAS1"));
    EXPECT_EQ(msgs[1].Titulo, QStringLiteral("Aviso"));
    EXPECT_EQ(msgs[1].Especie, QLatin1Char('E'));
    EXPECT_TRUE(Servicos->Encerrou());
    EXPECT_EQ(Versao(), QStringLiteral("<null>"));
}

// The default users' passwords are told only at the server terminal: a client terminal that runs the
// update leaves them alone.
TEST_F(Inicializacao, AClientTerminalNeverWritesTheDefaultUsers)
{
    EXPECT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_EQ(Atualizador->Passos.size(), 3);
    EXPECT_EQ(Atualizador->UsuariosPadrao, 0);
    EXPECT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_EQ(Atualizador->UsuariosPadrao, 0);
}

// Until the schema updater joins the program, the start-up says it is missing.
TEST_F(Inicializacao, WithoutAnUpdaterTheStartUpSaysSo)
{
    DefineAtualizadorEsquema(nullptr);
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    ASSERT_EQ(Servicos->Mensagens().size(), 2u);
    EXPECT_EQ(Servicos->Mensagens()[1].Texto,
              QStringLiteral("Ocorreu um problema na verificação do banco de dados!\rMotivo: schema updater not built"));
}

TEST_F(Inicializacao, MainDatabaseThatDoesNotConnectAnswersFalse)
{
    const auto config = [this](const QString &banco, int porta) {
        EscreveConfigServidor(banco, porta, CaminhoDados(), QStringLiteral("T01"));
    };
    // Nobody listens: the reachability test asks, and Não ends the program.
    config(QStringLiteral("DADOS.FDB"), 1);
    Servicos->Responde(false);
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_EQ(Servicos->Mensagens()[0].Titulo, QStringLiteral("Sem conexão"));

    // A server that answers but has no such database: told, with the server's reason, and the end.
    config(QStringLiteral("NAOHA.FDB"), Proxy->Port());
    Servicos->Chamadas.clear();
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_EQ(Servicos->Mensagens()[0].Titulo, QStringLiteral("Banco de dados não aberto"));
    EXPECT_TRUE(Servicos->Mensagens()[0].Texto.startsWith(QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco +
                                                          QStringLiteral("NAOHA.FDB não pôde ser aberto no servidor (")))
        << Servicos->Mensagens()[0].Texto.toStdString();
}

class InicializacaoServidor : public Inicializacao {
protected:
    void SetUp() override
    {
        Inicializacao::SetUp();
        PreparaPastaNova(QStringLiteral("novo-XXXXXX"), QStringLiteral("DADOS.FDB"));
        // The fake updater creates real databases, with the parameter table in the main one.
        Atualizador->AoCriar = [this](const QString &caminho, const QString &nome) {
            EXPECT_EQ(caminho, Variaveis().CaminhoBanco);
            const QString conn = Servidor->Connection(PastaNova + nome);
            TestFb::CreateDatabase(conn, Servidor->Password);
            if (nome == QLatin1String("DADOS.FDB"))
                TestFb::Exec(conn, {QStringLiteral("CREATE TABLE PAR (EMPCODIGO INTEGER, DATACONTROLEVERSAO DATE)")},
                             Servidor->Password);
        };
        Atualizador->AoCriarRegistros = [this] {
            TestFb::Exec(Servidor->Connection(PastaNova + QStringLiteral("DADOS.FDB")), {LinhaParametros}, Servidor->Password);
        };
    }
};

TEST_F(InicializacaoServidor, DeclinedCreationAnswersFalse)
{
    Servicos->Responde(false);
    EXPECT_FALSE(LeConfiguracaoComoDito(QStringLiteral("001")));
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Texto, PastaNova + QStringLiteral("DADOS.FDB\rBanco de dados não encontrado, deseja criá-lo agora?"));
    EXPECT_EQ(msgs[0].Titulo, QStringLiteral("Banco de dados inexistente"));
    EXPECT_EQ(msgs[0].Especie, QLatin1Char('Q'));
    EXPECT_EQ(msgs[0].Botoes, (TBotoesMensagem{TBotaoMensagem::bmSim, TBotaoMensagem::bmNao, TBotaoMensagem::bmFocoNao}));
    EXPECT_TRUE(Atualizador->Passos.isEmpty());
    for (const char *pasta : {"/SRV/LOG", "/SRV/UTILIT", "/TMP"})
        EXPECT_TRUE(QDir(TempPath() + QString::fromLatin1(pasta)).exists()) << pasta;
}

TEST_F(InicializacaoServidor, AcceptedCreationMakesTheThreeDatabasesAndUpdatesThem)
{
    Servicos->Responde(true);
    EXPECT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    // created with their forced writes on, off for the build only, on again before the box of the
    // new version waits for the person
    EXPECT_EQ(Atualizador->Passos,
              (QStringList{QStringLiteral("CriaBanco DADOS.FDB"), QStringLiteral("CriaBanco DADOSIMG.FDB"),
                           QStringLiteral("CriaBanco DADOSLOG.FDB"), QStringLiteral("DesligaEscritaForcada DADOS.FDB"),
                           QStringLiteral("DesligaEscritaForcada DADOSIMG.FDB"), QStringLiteral("DesligaEscritaForcada DADOSLOG.FDB"),
                           QStringLiteral("MostraSplash"), QStringLiteral("VERIFICA_TABELAS1"),
                           QStringLiteral("LigaEscritaForcada DADOS.FDB"), QStringLiteral("LigaEscritaForcada DADOSIMG.FDB"),
                           QStringLiteral("LigaEscritaForcada DADOSLOG.FDB"), QStringLiteral("MostraSplash"),
                           QStringLiteral("VERIFICA_TABELAS1"), QStringLiteral("CRIA_REGISTROS_PADROES")}));
    EXPECT_TRUE(Atualizador->SemEscritaForcada.isEmpty()) << Atualizador->SemEscritaForcada.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(Servicos->Mensagens()[1].Texto.startsWith(QStringLiteral("Nova versão constatada!")));
    // finished: nothing left for the next start
    EXPECT_FALSE(QFileInfo::exists(PastaNova + QStringLiteral("DADOSCRIACAO.TXT")));
}

// The server terminal sees to the default users after the update and at every later start (a build
// another terminal finished, or a start ended before their passwords were shown, leaves them to it).
TEST_F(InicializacaoServidor, TheServerTerminalSeesToTheDefaultUsersAtEveryStart)
{
    Servicos->Responde(true);
    EXPECT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_EQ(Atualizador->UsuariosPadrao, 1);
    // The build stored its version: the next start finds the databases up to date, and still sees
    // to the users.
    Atualizador->Passos.clear();
    Servicos->Chamadas.clear();
    EXPECT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_TRUE(Atualizador->Passos.isEmpty()) << Atualizador->Passos.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(Servicos->Mensagens().empty());
    EXPECT_EQ(Atualizador->UsuariosPadrao, 2);
}

// A database the creation file names that was cut off inside its creation (without its character
// set) and holds data is never dropped: the start says so and ends.
TEST_F(InicializacaoServidor, ANamedDatabaseWithoutItsCharacterSetThatHoldsDataIsNeverDropped)
{
    Atualizador->FalhaEm = QStringLiteral("VERIFICA_TABELAS1");
    Servicos->Responde(true);
    EXPECT_ANY_THROW(LeConfiguracaoComoDito(QStringLiteral("001")));
    ASSERT_TRUE(QFileInfo::exists(PastaNova + QStringLiteral("DADOSCRIACAO.TXT")));

    Atualizador->FalhaEm.clear();
    Atualizador->Passos.clear();
    Atualizador->Estado = {QStringLiteral("NONE"), true};
    Servicos->Chamadas.clear();
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_EQ(Servicos->Mensagens()[0].Titulo, QStringLiteral("Banco de dados incompleto"));
    EXPECT_TRUE(Servicos->Mensagens()[0].Texto.startsWith(QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco +
                                                          QStringLiteral("DADOS.FDB não foi concluído")));
    EXPECT_TRUE(QFileInfo::exists(PastaNova + QStringLiteral("DADOS.FDB")));
    EXPECT_FALSE(Atualizador->Passos.contains(QStringLiteral("VERIFICA_TABELAS1")));
    // a refused start switches no database's forced writes, on its way out neither
    EXPECT_EQ(Atualizador->Passos.filter(QStringLiteral("EscritaForcada")), QStringList{});
    EXPECT_TRUE(QFileInfo::exists(PastaNova + QStringLiteral("DADOSCRIACAO.TXT")));
}

// A first start that ends on a failure, in the build right after the creation or in the update
// after it, still switches the new databases' forced writes on, and leaves them named beside them:
// the next start on the server terminal finishes the build without asking again.
class InicializacaoServidorFalha : public InicializacaoServidor, public testing::WithParamInterface<const char *> {};

TEST_P(InicializacaoServidorFalha, NewDatabasesGetTheirForcedWritesBackWhenTheBuildFails)
{
    const QStringList liga{QStringLiteral("LigaEscritaForcada DADOS.FDB"), QStringLiteral("LigaEscritaForcada DADOSIMG.FDB"),
                           QStringLiteral("LigaEscritaForcada DADOSLOG.FDB")};
    Atualizador->FalhaEm = QString::fromLatin1(GetParam());
    Servicos->Responde(true);
    EXPECT_ANY_THROW(LeConfiguracaoComoDito(QStringLiteral("001")));
    const QStringList escrita = Atualizador->Passos.filter(QStringLiteral("EscritaForcada"));
    ASSERT_GE(escrita.size(), 3);
    EXPECT_EQ(escrita.mid(escrita.size() - 3), liga);
    for (const QString &p : liga)
        EXPECT_EQ(Atualizador->Passos.count(p), 1) << p.toStdString();
    EXPECT_TRUE(QFileInfo::exists(PastaNova + QStringLiteral("DADOSCRIACAO.TXT")));

    // The next start: no question, nothing created again, the build completed (the databases an
    // earlier start made are built without forced writes as that start's would have been, and are
    // switched on before the box) and the file gone.
    Atualizador->FalhaEm.clear();
    Atualizador->Passos.clear();
    Servicos->Chamadas.clear();
    EXPECT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_EQ(Atualizador->Passos,
              QStringList({QStringLiteral("DesligaEscritaForcada DADOS.FDB"), QStringLiteral("DesligaEscritaForcada DADOSIMG.FDB"),
                           QStringLiteral("DesligaEscritaForcada DADOSLOG.FDB"), QStringLiteral("MostraSplash"),
                           QStringLiteral("VERIFICA_TABELAS1")}) +
                  liga +
                  QStringList({QStringLiteral("MostraSplash"), QStringLiteral("VERIFICA_TABELAS1"),
                               QStringLiteral("CRIA_REGISTROS_PADROES")}));
    EXPECT_FALSE(Servicos->Mensagens().at(0).Pergunta());
    EXPECT_FALSE(QFileInfo::exists(PastaNova + QStringLiteral("DADOSCRIACAO.TXT")));
}

INSTANTIATE_TEST_SUITE_P(Passos, InicializacaoServidorFalha, testing::Values("VERIFICA_TABELAS1", "CRIA_REGISTROS_PADROES"));

// Forced writes that do not go on are logged and told, the others still go on, and the databases
// stay named for the next start to try again.
TEST_F(InicializacaoServidor, AForcedWriteSwitchThatFailsIsLoggedToldAndTriedAgain)
{
    Atualizador->FalhaEm = QStringLiteral("LigaEscritaForcada DADOSIMG.FDB");
    Servicos->Responde(true);
    EXPECT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    // right after the build, and the one that failed again before the box of the new version, before
    // the passwords and at the end
    EXPECT_EQ(Atualizador->Passos.filter(QStringLiteral("LigaEscritaForcada")),
              (QStringList{QStringLiteral("LigaEscritaForcada DADOS.FDB"), QStringLiteral("LigaEscritaForcada DADOSIMG.FDB"),
                           QStringLiteral("LigaEscritaForcada DADOSLOG.FDB"), QStringLiteral("LigaEscritaForcada DADOSIMG.FDB"),
                           QStringLiteral("LigaEscritaForcada DADOSIMG.FDB"), QStringLiteral("LigaEscritaForcada DADOSIMG.FDB")}));
    EXPECT_EQ(Atualizador->Passos.back(), QStringLiteral("LigaEscritaForcada DADOSIMG.FDB"));
    const auto msgs = Servicos->Mensagens();
    ASSERT_GE(msgs.size(), 2u);
    const auto &aviso = msgs[msgs.size() - 2];
    EXPECT_EQ(aviso.Texto, QStringLiteral("Não foi possível ligar a gravação forçada (forced writes) destes bancos de dados, que "
                                          "ficam sem ela:\r\n") +
                               Variaveis().CaminhoBanco +
                               QStringLiteral("DADOSIMG.FDB\r\nMotivo: falha simulada em LigaEscritaForcada DADOSIMG.FDB\r\n"
                                              "Sem ela uma queda de energia pode danificar esses bancos de dados. Feche os programas "
                                              "do ERP em todos os terminais e inicie este programa de novo neste terminal, o do "
                                              "servidor: ela será ligada então. Até lá, cada início do programa no servidor "
                                              "tentará de novo e avisará enquanto não conseguir."));
    EXPECT_EQ(aviso.Titulo, QStringLiteral("Aviso"));
    EXPECT_EQ(aviso.Especie, QLatin1Char('E'));
    EXPECT_EQ(msgs.back().Texto, QStringLiteral("Verificação do banco de dados executada com sucesso!"));
    const QStringList log = LeLinhas(ArquivoLogErro());
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(" T00  : Gravação forçada não ligada: falha simulada em LigaEscritaForcada DADOSIMG.FDB")))
        << log[0].toStdString();
    EXPECT_EQ(log[1], Variaveis().CaminhoBanco + QStringLiteral("DADOSIMG.FDB"));
    EXPECT_TRUE(QFileInfo::exists(PastaNova + QStringLiteral("DADOSCRIACAO.TXT")));

    // the next start tries again and, now that it works, lets go of them
    Atualizador->FalhaEm.clear();
    Atualizador->Passos.clear();
    EXPECT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_EQ(Atualizador->Passos.count(QStringLiteral("LigaEscritaForcada DADOSIMG.FDB")), 1);
    EXPECT_FALSE(QFileInfo::exists(PastaNova + QStringLiteral("DADOSCRIACAO.TXT")));
}

// A new database whose forced writes do not go off is built with them on; that is logged as a
// switch that does not go on is, and nothing else changes: the others go off, all go on after the
// build.
TEST_F(InicializacaoServidor, AForcedWriteSwitchOffThatFailsIsLogged)
{
    Atualizador->FalhaEm = QStringLiteral("DesligaEscritaForcada DADOSIMG.FDB");
    Servicos->Responde(true);
    EXPECT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_EQ(Atualizador->Passos.filter(QStringLiteral("EscritaForcada")),
              (QStringList{QStringLiteral("DesligaEscritaForcada DADOS.FDB"), QStringLiteral("DesligaEscritaForcada DADOSIMG.FDB"),
                           QStringLiteral("DesligaEscritaForcada DADOSLOG.FDB"), QStringLiteral("LigaEscritaForcada DADOS.FDB"),
                           QStringLiteral("LigaEscritaForcada DADOSIMG.FDB"), QStringLiteral("LigaEscritaForcada DADOSLOG.FDB")}));
    const QStringList log = LeLinhas(ArquivoLogErro());
    ASSERT_EQ(log.size(), 3) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(" T00  : Gravação forçada não desligada: falha simulada em DesligaEscritaForcada DADOSIMG.FDB")))
        << log[0].toStdString();
    EXPECT_EQ(log[1], Variaveis().CaminhoBanco + QStringLiteral("DADOSIMG.FDB"));
    EXPECT_EQ(Servicos->Mensagens().back().Texto, QStringLiteral("Verificação do banco de dados executada com sucesso!"));
    EXPECT_FALSE(QFileInfo::exists(PastaNova + QStringLiteral("DADOSCRIACAO.TXT")));
}

// The databases' folder is shared with the database server and whoever runs it: a link put at the
// name of the creation file is never written through, nor taken away. The first start logs the file
// as not written and builds the new databases with their forced writes on, as when it cannot write it.
class InicializacaoLigacao : public InicializacaoServidor {
protected:
    QString Controle() const { return PastaNova + QStringLiteral("DADOSCRIACAO.TXT"); }
    QStringList Conteudo() const
    {
        return QDir(PastaNova).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    void PrimeiroInicioComLigacao(const QString &alvo)
    {
        ASSERT_TRUE(QFile::link(alvo, Controle()));
        Servicos->Responde(true);
        ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
        EXPECT_TRUE(Atualizador->Passos.contains(QStringLiteral("CriaBanco DADOSLOG.FDB")));
        EXPECT_TRUE(Atualizador->SemEscritaForcada.isEmpty()) << Atualizador->SemEscritaForcada.join(QLatin1Char(',')).toStdString();
        const QStringList log = LeLinhas(ArquivoLogErro());
        ASSERT_EQ(log.size(), 3) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log[0].endsWith(QStringLiteral(" : Arquivo de controle da criação dos bancos de dados não gravado: "
                                                   "não é um arquivo comum")))
            << log[0].toStdString();
        EXPECT_EQ(log[1], Controle());
        // the link is there as it was, and nothing else beside the databases but the starts' lock file
        EXPECT_EQ(QFileInfo(Controle()).symLinkTarget(), alvo);
        EXPECT_EQ(Conteudo(), (QStringList{QStringLiteral("DADOS.FDB"), QStringLiteral("DADOSCRIACAO.LCK"),
                                           QStringLiteral("DADOSCRIACAO.TXT"), QStringLiteral("DADOSIMG.FDB"),
                                           QStringLiteral("DADOSLOG.FDB")}));
    }
};

TEST_F(InicializacaoLigacao, ALinkToAnotherFileAtTheCreationFileLeavesThatFileAsItWas)
{
    const QString alheio = WriteFile(QStringLiteral("alheio.txt"), QByteArrayLiteral("export PATH=/usr/bin\n"));
    QFile::setPermissions(alheio, QFile::ReadOwner | QFile::WriteOwner);
    PrimeiroInicioComLigacao(alheio);
    QFile f(alheio);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArrayLiteral("export PATH=/usr/bin\n"));
    EXPECT_FALSE(QFile::permissions(alheio) & (QFile::ReadGroup | QFile::ReadOther));  // not made anew
}

TEST_F(InicializacaoLigacao, ADanglingLinkAtTheCreationFileCreatesNothingElsewhere)
{
    const QString outra = TempPath() + QStringLiteral("/outra");
    ASSERT_TRUE(QDir().mkpath(outra));
    PrimeiroInicioComLigacao(outra + QStringLiteral("/criado.txt"));
    EXPECT_TRUE(QDir(outra).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

// A link put in place of the file while the databases are built is not what the program wrote: at
// the end it stays (and is logged), the file it points at untouched.
TEST_F(InicializacaoLigacao, ALinkPutInPlaceOfTheFileDuringTheBuildIsNotTakenAway)
{
    const QString alheio = WriteFile(QStringLiteral("alheio.txt"), QByteArrayLiteral("alheio\n"));
    const auto cria = Atualizador->AoCriar;
    Atualizador->AoCriar = [&](const QString &caminho, const QString &nome) {
        cria(caminho, nome);
        if (nome == QLatin1String("DADOSLOG.FDB")) {
            ASSERT_TRUE(QFileInfo(Controle()).isFile());
            ASSERT_TRUE(QFile::remove(Controle()));
            ASSERT_TRUE(QFile::link(alheio, Controle()));
        }
    };
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_EQ(Atualizador->Passos.count(QStringLiteral("DesligaEscritaForcada DADOSLOG.FDB")), 1);
    EXPECT_EQ(Atualizador->Passos.count(QStringLiteral("LigaEscritaForcada DADOSLOG.FDB")), 1);
    EXPECT_EQ(QFileInfo(Controle()).symLinkTarget(), alheio);
    QFile f(alheio);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArrayLiteral("alheio\n"));
    const QStringList log = LeLinhas(ArquivoLogErro());
    ASSERT_EQ(log.size(), 3) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(" : Arquivo de controle da criação dos bancos de dados não removido: "
                                               "não é um arquivo comum")))
        << log[0].toStdString();
    EXPECT_EQ(log[1], Controle());
}

// Only a file this program wrote for this installation makes a start finish anything: a damaged or
// foreign one leaves every database alone, and stays as it is.
TEST_F(InicializacaoServidor, ADamagedOrForeignCreationFileTouchesNothing)
{
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    const QString arquivo = PastaNova + QStringLiteral("DADOSCRIACAO.TXT");
    const QByteArray local = (QStringLiteral("LOCAL ") + Variaveis().CaminhoBanco).toUtf8();
    const QByteArray assinatura = QStringLiteral("Ostravelkin: bancos de dados criados e não concluídos").toUtf8();
    const QByteArray nosso = assinatura + "\n" + local + "\nBANCO DADOSIMG.FDB\nFIM\n";
    const struct {
        const char *Caso;
        QByteArray Conteudo;
        bool Nosso;
        bool Ligacao = false;  // the name is a link to a file holding it
    } casos[] = {
        {"ours", nosso, true},
        {"a link to a file that says what ours says", nosso, false, true},
        {"over 4 KB", nosso + QByteArray(4096, '\n'), false},
        {"not UTF-8", QStringLiteral("Ostravelkin: bancos de dados criados e não concluídos").toLatin1() + "\n" + local +
                          "\nBANCO DADOSIMG.FDB\nFIM\n",
         false},
        // the same server, which opens no database there
        {"another location", assinatura + "\nLOCAL 127.0.0.1/" + QByteArray::number(Servidor->Port) + ":/outra/\nBANCO DADOSIMG.FDB\nFIM\n",
         false},
        {"a database of no installation of ours", assinatura + "\n" + local + "\nBANCO OUTRO.FDB\nFIM\n", false},
        {"a name twice", assinatura + "\n" + local + "\nBANCO DADOSIMG.FDB\nBANCO DADOSIMG.FDB\nFIM\n", false},
        {"cut short", assinatura + "\n" + local + "\nBANCO DADOSIMG.FDB\n", false},
        {"no database", assinatura + "\n" + local + "\nFIM\n", false},
        {"another signature", "Outro programa\n" + local + "\nBANCO DADOSIMG.FDB\nFIM\n", false},
        {"line ends of another system", assinatura + "\r\n" + local + "\r\nBANCO DADOSIMG.FDB\r\nFIM\r\n", false},
        {"bytes", QByteArray("\xff\xfe\x00\x01" "BANCO DADOSIMG.FDB\n", 24), false},
    };
    const QString alvo = TempPath() + QStringLiteral("/alvo.txt");
    for (const auto &c : casos) {
        SCOPED_TRACE(c.Caso);
        QFile::remove(arquivo);
        QFile f(c.Ligacao ? alvo : arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.Conteudo);
        f.close();
        if (c.Ligacao) {
            ASSERT_TRUE(QFile::link(alvo, arquivo));
        }
        Atualizador->Passos.clear();
        EXPECT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
        if (c.Nosso) {
            EXPECT_EQ(Atualizador->Passos, (QStringList{QStringLiteral("DesligaEscritaForcada DADOSIMG.FDB"),
                                                        QStringLiteral("MostraSplash"), QStringLiteral("VERIFICA_TABELAS1"),
                                                        QStringLiteral("LigaEscritaForcada DADOSIMG.FDB")}));
            EXPECT_FALSE(QFileInfo::exists(arquivo));
        } else {
            EXPECT_TRUE(Atualizador->Passos.isEmpty()) << Atualizador->Passos.join(QLatin1Char(',')).toStdString();
            EXPECT_EQ(QFileInfo(arquivo).isSymLink(), c.Ligacao);
            QFile g(arquivo);
            ASSERT_TRUE(g.open(QIODevice::ReadOnly));
            EXPECT_EQ(g.readAll(), c.Conteudo);
        }
    }
}

// The start as a person runs it (LeConfiguracaoComoDito): one that ends saying it could not tell
// whether another start is at work, and to start the program again in a few moments, is started again,
// as its box tells, a few times at most; the try that goes through is all the test then sees (its
// boxes, its log lines, the update once). Any other end is the caller's at once. What makes a try end
// so for certain: the attachment that holds its mark on the main database is ended right before it
// draws its turn (an administrator's doing, or the server's), so it cannot tell who comes first.
struct TComoDito {
    const char *Nome;
    bool Servidor;        // the server terminal's start; else a client terminal's
    int Cortes;           // how many tries, from the first, have their mark ended
    const char *FalhaEm;  // a step of the update that fails, if any
};

void PrintTo(const TComoDito &c, std::ostream *os) { *os << c.Nome; }

class InicializacaoComoDito : public InicializacaoServidor, public testing::WithParamInterface<TComoDito> {};

TEST_P(InicializacaoComoDito, AStartThatCouldNotTellIsStartedAgainAsItsBoxTellsAndNothingElseIs)
{
    const TComoDito &c = GetParam();
    constexpr int tentativas = 5;
    // a whole installation, its version older than the program's
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    const QString principal = Servidor->Connection(PastaNova + QStringLiteral("DADOS.FDB"));
    const auto versao = [&] { return TestFb::QueryColumn(principal, QStringLiteral("SELECT DATACONTROLEVERSAO FROM PAR"), Servidor->Password); };
    TestFb::Exec(principal, {QStringLiteral("UPDATE PAR SET DATACONTROLEVERSAO = '2026-11-30'")}, Servidor->Password);
    if (!c.Servidor) EscreveConfigServidor(QStringLiteral("DADOS.FDB"), Proxy->Port(), PastaNova, QStringLiteral("T01"));
    Atualizador->Passos.clear();
    Atualizador->FalhaEm = QString::fromLatin1(c.FalhaEm);
    Servicos->Chamadas.clear();
    IniciadosDeNovo.clear();
    const QStringList logAntes = LeLinhas(ArquivoLogErro());

    int vezes = 0;
    DefineAntesDaVez([&] {
        if (vezes++ >= c.Cortes) return;
        const std::vector<QString> anexo =
            TestFb::QueryColumn(principal,
                                QStringLiteral("SELECT A.MON$ATTACHMENT_ID FROM MON$CONTEXT_VARIABLES V JOIN MON$ATTACHMENTS A ON "
                                               "A.MON$ATTACHMENT_ID = V.MON$ATTACHMENT_ID WHERE V.MON$VARIABLE_NAME = "
                                               "'OSTRAVELKIN_INSTALACAO' AND A.MON$REMOTE_PID = %1")
                                    .arg(::getpid()),
                                Servidor->Password);
        ASSERT_EQ(anexo.size(), 1u);
        TestFb::Exec(principal, {QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ") + anexo[0]}, Servidor->Password);
    });
    const auto semVez = qScopeGuard([] { DefineAntesDaVez({}); });
    bool ok = false;
    const bool vai = c.Cortes < tentativas && !*c.FalhaEm;
    if (vai) {
        EXPECT_NO_THROW(ok = LeConfiguracaoComoDito(QStringLiteral("001")));
    } else {
        EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    }

    // each try made again ended on its box: that of its turn not drawn, or (a machine whose locks come
    // and go by thousands) that of the kernel's list of locks not read whole
    const QString advice = QStringLiteral(").\r\nInicie o programa de novo neste terminal daqui a alguns instantes.");
    const QString daVez = c.Servidor ? QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco +
                                           QStringLiteral("DADOS.FDB não será construído agora: não foi possível saber se outro terminal "
                                                          "está criando os bancos de dados neste momento (connection shutdown")
                                     : QStringLiteral("Não foi possível saber se o terminal do servidor está criando ou atualizando os "
                                                      "bancos de dados (") +
                                           Variaveis().CaminhoBanco + QStringLiteral("DADOS.FDB: connection shutdown");
    const QString daLista = QStringLiteral("(a lista de travas do sistema não pôde ser lida por inteiro)");
    int cortadas = 0;
    for (const QString &t : IniciadosDeNovo) {
        EXPECT_TRUE(t.endsWith(advice)) << t.toStdString();
        if (t.startsWith(daVez)) ++cortadas;
        else EXPECT_TRUE(t.contains(daLista)) << t.toStdString();
    }
    const auto msgs = Servicos->Mensagens();
    ASSERT_FALSE(msgs.empty());
    if (vai) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(cortadas, c.Cortes);
        EXPECT_EQ(vezes, c.Cortes + 1);
        // the try that went through, alone
        for (const auto &m : msgs) EXPECT_FALSE(m.Texto.contains(QStringLiteral("possível saber"))) << m.Texto.toStdString();
        EXPECT_TRUE(msgs.front().Texto.startsWith(QStringLiteral("Nova versão constatada!"))) << msgs.front().Texto.toStdString();
        EXPECT_EQ(msgs.back().Texto, QStringLiteral("Verificação do banco de dados executada com sucesso!"));
        EXPECT_FALSE(Servicos->Encerrou());
        EXPECT_EQ(Atualizador->Passos, (QStringList{QStringLiteral("MostraSplash"), QStringLiteral("VERIFICA_TABELAS1"),
                                                    QStringLiteral("CRIA_REGISTROS_PADROES")}));
        EXPECT_EQ(versao(), std::vector<QString>{QStringLiteral("2026-12-10")});
    } else if (*c.FalhaEm) {
        // another end: the first try's, never made again
        EXPECT_EQ(cortadas, 0);
        EXPECT_EQ(vezes, 1);
        EXPECT_EQ(msgs.back().Texto, QStringLiteral("Ocorreu um problema na verificação do banco de dados!\rMotivo: falha simulada em ") +
                                         QString::fromLatin1(c.FalhaEm));
        EXPECT_EQ(Atualizador->Passos.count(QString::fromLatin1(c.FalhaEm)), 1);
    } else {
        // a few tries and no more: the last one's end is the caller's, its box the last
        EXPECT_EQ(IniciadosDeNovo.size(), tentativas - 1);
        EXPECT_GE(vezes, 1);
        EXPECT_EQ(cortadas, vezes - (msgs.back().Texto.startsWith(daVez) ? 1 : 0));
        EXPECT_EQ(msgs.size(), 1u) << msgs.back().Texto.toStdString();
        EXPECT_TRUE(msgs.back().Texto.endsWith(advice)) << msgs.back().Texto.toStdString();
        EXPECT_TRUE(Servicos->Encerrou());
        EXPECT_TRUE(Atualizador->Passos.isEmpty()) << Atualizador->Passos.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(versao(), std::vector<QString>{QStringLiteral("2026-11-30")});
    }
    // what the tries made again logged went with them: only the last try's mark not set stays
    const QStringList log = LeLinhas(ArquivoLogErro());
    ASSERT_GE(log.size(), logAntes.size());
    EXPECT_EQ(log.mid(0, logAntes.size()), logAntes);
    EXPECT_EQ(log.mid(logAntes.size()).filter(QStringLiteral("Marca da construção dos bancos de dados não posta")).size(),
              !vai && msgs.back().Texto.startsWith(daVez) ? 1 : 0)
        << log.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Casos, InicializacaoComoDito,
                         testing::Values(TComoDito{"OnceAtAClientTerminal", false, 1, ""}, TComoDito{"TwiceAtTheServerTerminal", true, 2, ""},
                                         TComoDito{"EveryTimeAtAClientTerminal", false, 99, ""},
                                         TComoDito{"AnotherEndAtTheServerTerminal", true, 0, "VERIFICA_TABELAS1"}),
                         [](const testing::TestParamInfo<TComoDito> &i) { return std::string(i.param.Nome); });
