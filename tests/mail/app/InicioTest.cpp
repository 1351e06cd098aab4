#include "MailDataFixture.h"
#include "ErpAtualizador.h"
#include "Fb.Connection.h"
#include "DiscoPequeno.h"
#include "EsquemaPronto.h"
#include "FbPrivateServer.h"
#include "ProcessoDeTeste.h"
#include "SemRenomeioExclusivo.h"
#include "TelaVirtual.h"
#include "VariavelAmbiente.h"
#include "Os.Entradas.h"
#include "Os.Sinais.h"
#include "Ostravelkin.Programa.h"
#include "Rtl.Cp1252.h"
#include "U_FUNCOES.Gerais.h"
#include "U_MENU.h"
#include "U_MSG.h"
#include "Ui.Messages.h"
#include "USplash.h"
#include "uAtualizadorErp.h"
#include "uBancosIniciais.h"
#include "uCriacaoBancos.h"
#include "uDmBase.h"
#include "uModulosDados.h"
#include "uArquivoAberto.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <functional>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <mutex>
#include <optional>
#include <set>
#include <iostream>
#include <random>
#include <sys/file.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

// "TABLE.COLUMN" of every user column of a database.
std::set<QString> Colunas(const QString &conexao, const QString &senha = {})
{
    std::set<QString> r;
    for (const auto &c : TestFb::QueryColumn(conexao,
                                             QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                                            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
                                             senha))
        r.insert(c);
    return r;
}

// The built schema in place of a database the server has just created, with its forced writes as
// the server creates them (on). A child run as an ordinary user may not write the engine's file
// (TV_INICIO_ESQUEMA_PELO_PAI): it says "ESQUEMA <arquivo>" and waits for a line, while the test
// puts the schema there.
// TV_INICIO_SERIE: the child says "OBRA <ns>" at each step of a build (a database made or made
// again, its schema, a switch of forced writes) and "FIM <ns>" as it ends, by the machine's steady
// clock, which every process reads alike: a series of starts tells from them whether two built at once.
// At each step it then waits for a line: the parent kills it there, runs another start meanwhile, or
// lets it go on, whatever the machine's speed.
bool EmSerie() { return !qEnvironmentVariableIsEmpty("TV_INICIO_SERIE"); }
void DizMomento(const char *o)
{
    if (!EmSerie()) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::fprintf(stdout, "%s %lld\n", o, static_cast<long long>(ns));
    std::fflush(stdout);
}
void PassoDaObra()
{
    if (!EmSerie()) return;
    DizMomento("OBRA");
    char linha[64];
    if (!std::fgets(linha, sizeof linha, stdin))
        for (;;) ::pause();
}

void PoeEsquemaPronto(const QString &arquivo, const QString &senha)
{
    PassoDaObra();
    if (!qEnvironmentVariableIsEmpty("TV_INICIO_ESQUEMA_PELO_PAI")) {
        std::fputs((QStringLiteral("ESQUEMA ") + arquivo + QLatin1Char('\n')).toUtf8().constData(), stdout);
        std::fflush(stdout);
        char linha[64];
        if (!std::fgets(linha, sizeof linha, stdin))
            for (;;) ::pause();
    } else {
        TestErp::PoeEsquemaPronto(arquivo);
    }
    // the server's own work, as it were: not one of the start's attachments
    auto confere = DefineConfereAnexo({});
    ErpSchema::EscritaForcadaFirebird(arquivo, QStringLiteral("SYSDBA"), senha, true);
    DefineConfereAnexo(std::move(confere));
}

// The first page of a database file, its header (the forced-writes flag among its flags), as it
// stands on the disk. With `semContadores`, without the counters that any attachment moves (the
// page's generation, the transaction and attachment numbers): what remains changes only when
// something changes the database itself, such as a switch of its forced writes.
QByteArray Cabecalho(const QString &arquivo, bool semContadores = false)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray pagina = f.read(4096);
    if (semContadores && pagina.size() == 4096)
        for (const auto &[inicio, tamanho] : {std::pair{4, 4}, {28, 12}, {52, 4}, {72, 4}, {120, 12}})
            pagina.replace(inicio, tamanho, QByteArray(tamanho, '\0'));
    return pagina;
}

// The forced-writes flag of a database's header as it stands on the disk (hdr_flags, 0x2).
bool EscritaForcadaNoCabecalho(const QString &arquivo)
{
    const QByteArray c = Cabecalho(arquivo);
    return c.size() > 43 && (quint8(c[42]) & 0x02) != 0;
}

// Runs `acao` once, the first time after Arma() that the splash's status line tells of a check
// (the chain lets events through there): a look at the databases in the middle of the build.
class TNaConstrucao {
public:
    explicit TNaConstrucao(std::function<void()> acao) : FAcao(std::move(acao))
    {
        QObject::connect(&FVigia, &QTimer::timeout, [this] {
            const TFSplash *s = FSplash();
            if (!s || !s->Status().startsWith(QStringLiteral("Verificando"))) return;
            FVigia.stop();
            ++Vezes;
            FAcao();
        });
    }
    void Arma()
    {
        if (TFSplash *s = FSplash()) s->DefineStatus(QString());  // what an earlier start left there
        FVigia.start(0);
    }
    int Vezes = 0;

private:
    std::function<void()> FAcao;
    QTimer FVigia;
};

// Another program of the ERP attached to a database (isql, in a process of its own) for as long as
// the object lives. Once Anexa returns true it is attached for certain (the server lists it) and idle:
// its statements and commit are done, as a program that waits for its user. The engine switches the
// forced writes by reopening the file, and a write of another attachment still on its way then keeps
// the old file's lock: the switch fails and leaves the database unopenable until every attachment
// has gone. That is the engine's race, not the one these tests look at.
class TOutroPrograma {
public:
    bool Anexa(const QString &conexao, const QString &senha)
    {
        FIsql.setProcessChannelMode(QProcess::MergedChannels);
        FIsql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                                 QStringLiteral("-password"), senha, conexao});
        if (!FIsql.waitForStarted(10000)) return false;
        // isql answers each statement in turn: the last answer comes once the commit is done.
        FIsql.write("SELECT 'ANEXADO' FROM RDB$DATABASE;\nCOMMIT;\nSELECT 'OCIOSO' FROM RDB$DATABASE;\n");
        QElapsedTimer relogio;
        relogio.start();
        while (!FSaida.contains("OCIOSO") && FIsql.state() == QProcess::Running && relogio.elapsed() < 60000) {
            FIsql.waitForReadyRead(100);
            FSaida += FIsql.readAll();
        }
        FSaida += FIsql.readAll();
        if (!FSaida.contains("OCIOSO")) return false;
        const QString listado = QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = ") +
                                QString::number(FIsql.processId());
        return FAnexado = TestFb::QueryColumn(conexao, listado, senha).at(0) != QLatin1String("0");
    }
    ~TOutroPrograma()
    {
        if (FIsql.state() == QProcess::NotRunning) return;
        FIsql.write("QUIT;\n");
        FIsql.closeWriteChannel();
        if (!FIsql.waitForFinished(30000)) {
            FIsql.kill();
            FIsql.waitForFinished(30000);
        }
    }
    bool Anexado() const { return FAnexado; }
    const QByteArray &Saida() const { return FSaida; }

private:
    QProcess FIsql;
    QByteArray FSaida;
    bool FAnexado = false;
};

// Ostravelkin's start-up with the real schema updater, on the server terminal, against a folder
// of the server that holds no database yet.
class InicioPrograma : public MailDbTest {
protected:
    void SetUp() override
    {
        MailDbTest::SetUp();
        if (HasFatalFailure()) return;
        Variaveis().VersaoSistema = VersaoCompilada();
        DefineAtualizadorEsquema(std::make_shared<TAtualizadorErpPrograma>());
        // New databases get the schema built once per program (the chain tests build it from empty
        // over the server); the start-up's runs then check it and add what a first run leaves.
        TestErp::EsquemaPronto();  // before the seam: it creates its own databases
        ErpSchema::DefineAposCriarBanco([this](const QString &arquivo, const QString &senha) {
            PondoEsquema = true;
            PoeEsquemaPronto(arquivo, senha);
            PondoEsquema = false;
        });
        PreparaPastaNova(QStringLiteral("ostravelkin-XXXXXX"), QStringLiteral("ERP.FDB"));
        // No link is cut here: straight to the server, one hop less for every statement of the chain.
        EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T00"));
    }
    void TearDown() override
    {
        Modulos.reset();
        DefineAtualizadorEsquema(nullptr);
        ErpSchema::DefineAposCriarBanco({});
        MailDbTest::TearDown();
    }
    std::vector<QString> Sql(const QString &sql, const QString &banco = QStringLiteral("ERP.FDB")) const
    {
        return TestFb::QueryColumn(Servidor->Connection(PastaNova + banco), sql, Servidor->Password);
    }
    // True while the test's own schema goes into a database the server has just made, whose switch
    // of forced writes is the test's, not the start's.
    bool PondoEsquema = false;
    QString EscritaForcada(const QString &banco) const
    {
        return Sql(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"), banco).at(0);
    }
};

TEST(VersaoPrograma, TheVersionDateIsCompiledIn)
{
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}$")).match(VersaoCompilada()).hasMatch())
        << VersaoCompilada().toStdString();
    EXPECT_GT(TextoParaData(VersaoCompilada()), 0);
}

TEST_F(InicioPrograma, FirstStartCreatesTheDatabasesAndTheSchemaAndTheNextDoesNothing)
{
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_TRUE(QFileInfo::exists(PastaNova + QString::fromLatin1(n))) << n;
    QStringList textos;
    for (const auto &m : Servicos->Mensagens()) textos << m.Texto;
    // the question, three creations, the new version, the passwords, the end of the check
    ASSERT_EQ(textos.size(), 7) << textos.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(textos[0].startsWith(PastaNova + QStringLiteral("ERP.FDB")));
    EXPECT_TRUE(textos[0].endsWith(QStringLiteral("Banco de dados não encontrado, deseja criá-lo agora?")));
    EXPECT_TRUE(textos[2].endsWith(QStringLiteral("ERPIMG.FDB")));
    EXPECT_TRUE(textos[1].startsWith(QStringLiteral("Banco de dados criado com sucesso: ")));
    EXPECT_TRUE(textos[1].endsWith(QStringLiteral("ERP.FDB")));
    EXPECT_TRUE(textos[3].endsWith(QStringLiteral("ERPLOG.FDB")));
    EXPECT_TRUE(textos[4].startsWith(QStringLiteral("Nova versão constatada!\rData versão anterior: \r")));
    // the built-in users' passwords are told once
    EXPECT_TRUE(textos[5].contains(QStringLiteral("SUPERVISOR: ")));
    EXPECT_EQ(textos.last(), QStringLiteral("Verificação do banco de dados executada com sucesso!"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL")).at(0), QStringLiteral("302"));
    // the chain ran over the new databases: it added the columns a first run leaves for the next
    std::set<QString> acrescidas;
    const auto prontas = Colunas(TestErp::EsquemaPronto() + QStringLiteral("ERP.FDB"));
    for (const auto &c : Colunas(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")), Servidor->Password))
        if (!prontas.count(c)) acrescidas.insert(c);
    EXPECT_EQ(acrescidas, (std::set<QString>{"ANOMOD.USRNOME", "DENFI.CONCREDVAREJO", "GRC.APLICADOR", "PAR.DESATIVABONIFICACAO",
                                              "PAR.TEXTO2VIABOLETO", "PROAPL.USRNOME", "PROAPLANOMOD.USRNOME"}));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'CAD_ATUCADCON'")).at(0), QStringLiteral("1"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM USR WHERE SENHA IS NOT NULL")).at(0), QStringLiteral("2"));
    const QDate versao = QDate::fromString(VersaoCompilada(), QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT EXTRACT(DAY FROM DATACONTROLEVERSAO) || '/' || EXTRACT(MONTH FROM DATACONTROLEVERSAO) || '/' || "
                                 "EXTRACT(YEAR FROM DATACONTROLEVERSAO) FROM PAR")).at(0),
              versao.toString(QStringLiteral("d/M/yyyy")));
    // built without forced writes, which are on once the start-up lets anyone in
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QStringLiteral("1")) << n;
    // the splash shows what was checked last
    ASSERT_NE(FSplash(), nullptr);
    EXPECT_TRUE(FSplash()->Status().startsWith(QStringLiteral("Verificando"))) << FSplash()->Status().toStdString();

    // a later start: up to date, nothing to ask or check
    Servicos->Chamadas.clear();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_TRUE(Servicos->Mensagens().empty());

    // a newer program runs the check again, and writes no second set of rows
    TestFb::Exec(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")),
                 {QStringLiteral("UPDATE PAR SET DATACONTROLEVERSAO = DATACONTROLEVERSAO - 1")}, Servidor->Password);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    ASSERT_EQ(Servicos->Mensagens().size(), 2u);
    EXPECT_EQ(Servicos->Mensagens()[1].Texto, QStringLiteral("Verificação do banco de dados executada com sucesso!"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM USR")).at(0), QStringLiteral("2"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM PAR")).at(0), QStringLiteral("1"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM SEQ")).at(0), QStringLiteral("73"));
}

// A database that existed before the first start keeps its forced writes as they were (here off);
// only the ones the start-up made get theirs switched on.
TEST_F(InicioPrograma, ADatabaseThatExistedKeepsItsForcedWrites)
{
    const QString imagens = Servidor->Connection(PastaNova + QStringLiteral("ERPIMG.FDB"));
    TestFb::CreateDatabase(imagens, Servidor->Password);
    TestErp::PoeEsquemaPronto(imagens);
    ASSERT_EQ(EscritaForcada(QStringLiteral("ERPIMG.FDB")), QStringLiteral("0"));
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    QStringList criados;
    for (const auto &m : Servicos->Mensagens())
        if (m.Texto.startsWith(QStringLiteral("Banco de dados criado com sucesso: "))) criados << m.Texto.section(QLatin1Char('/'), -1);
    EXPECT_EQ(criados, (QStringList{QStringLiteral("ERP.FDB"), QStringLiteral("ERPLOG.FDB")}));
    EXPECT_EQ(EscritaForcada(QStringLiteral("ERP.FDB")), QStringLiteral("1"));
    EXPECT_EQ(EscritaForcada(QStringLiteral("ERPLOG.FDB")), QStringLiteral("1"));
    EXPECT_EQ(EscritaForcada(QStringLiteral("ERPIMG.FDB")), QStringLiteral("0"));
}

// A whole installation whose forced writes someone switched off afterwards (a database the ERP's
// administrator keeps so, or an older program's start): the start keeps them as they are, and the error
// log says which database is without them and the command that switches them on.
TEST_F(InicioPrograma, AWholeInstallationWithForcedWritesOffKeepsThemAndTheLogSaysWhy)
{
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    Modulos = std::make_unique<TModulosDados>();  // nothing of the program's attached for the switch
    ErpSchema::EscritaForcadaFirebird(Servidor->Connection(PastaNova + QStringLiteral("ERPIMG.FDB")), QStringLiteral("SYSDBA"),
                                      Servidor->Password, false);
    ASSERT_EQ(EscritaForcada(QStringLiteral("ERPIMG.FDB")), QStringLiteral("0"));
    QFile::remove(ArquivoLogErro());
    Servicos->Chamadas.clear();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_TRUE(Servicos->Mensagens().empty());
    EXPECT_EQ(EscritaForcada(QStringLiteral("ERPIMG.FDB")), QStringLiteral("0"));
    EXPECT_EQ(EscritaForcada(QStringLiteral("ERP.FDB")), QStringLiteral("1"));
    const QStringList log = LeLinhas(ArquivoLogErro());
    ASSERT_EQ(log.size(), 3) << log.join(QLatin1Char('\n')).toStdString();
    const QString banco = Variaveis().CaminhoBanco + QStringLiteral("ERPIMG.FDB");
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(" : Gravação forçada desligada, mantida como estava; para ligá-la: gfix -write sync ") + banco))
        << log[0].toStdString();
    EXPECT_EQ(log[1], banco);
}

// A put-back made as a hard link (a file system without the no-replace rename) and a kill before the
// name aside went leave a database at two names: the next start on the server terminal takes the name
// aside away, and only where it is that very database.
TEST_F(InicioPrograma, ASecondNameAKilledPutBackLeftIsTakenAwayByTheNextStart)
{
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    const QString principal = PastaNova + QStringLiteral("ERP.FDB"), aParte = principal + QStringLiteral(".apagar-3k9x2");
    ASSERT_EQ(::link(QFile::encodeName(principal).constData(), QFile::encodeName(aParte).constData()), 0) << std::strerror(errno);
    // another file at such a name is none of the start's business
    const QString outro = PastaNova + QStringLiteral("ERPLOG.FDB.apagar-q7");
    {
        QFile f(outro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("outro"), 5);
    }
    QFile::remove(ArquivoLogErro());
    Servicos->Chamadas.clear();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_TRUE(Servicos->Mensagens().empty());
    EXPECT_FALSE(QFileInfo::exists(aParte));
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(principal).constData(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM USR")).at(0), QStringLiteral("2"));
    QFile f(outro);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("outro"));
    const QStringList log = LeLinhas(ArquivoLogErro());
    ASSERT_EQ(log.size(), 3) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(" : Segundo nome de um banco de dados devolvido apagado"))) << log[0].toStdString();
    EXPECT_EQ(log[1], aParte);
}

// Where the file that names the new databases cannot be written, they are built with their forced
// writes on: slower, and safe at any moment.
TEST_F(InicioPrograma, WithoutItsCreationFileTheNewDatabasesKeepTheirForcedWrites)
{
    ASSERT_TRUE(QDir().mkpath(PastaNova + QStringLiteral("ERPCRIACAO.TXT")));  // a folder in its place
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_EQ(Servicos->Mensagens().back().Texto, QStringLiteral("Verificação do banco de dados executada com sucesso!"));
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QStringLiteral("1")) << n;
    const QStringList log = LeLinhas(ArquivoLogErro());
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].contains(QStringLiteral(" : Arquivo de controle da criação dos bancos de dados não gravado: "))) << log[0].toStdString();
    EXPECT_EQ(log[1], PastaNova + QStringLiteral("ERPCRIACAO.TXT"));
}

// ---------------------------------------------------------------------------------------------
// First starts that end early: the start-up of the server terminal in a process of its own, ended
// at a chosen moment, and the next start.

// The child: the start-up over the parent's working folder (TV_INICIO_FILHO: its CONFIG.INI names
// the server's new folder), answering as the person at the server terminal would: "Sim" to creating
// the databases, "Não" to any other question, OK to every notice. When a notice or the splash's
// status line begins with TV_INICIO_PARADA it says "PARADA" on its standard output and waits for a
// line on its standard input (the parent kills it there, or lets it go on); so too, once that stop
// is behind it, at a question that begins with TV_INICIO_PERGUNTA. It ends as the program does when
// told to end: the process exits at once.
// With TV_INICIO_SINAL it is the program on its signals to end: their handler, the start-up inside
// the main loop, and the program's own message form, answered once its buttons work (at a stop the
// form stays up, and the parent may send a signal before it lets the child go on).
class TServicosFilho : public IServicosUsuario {
public:
    TServicosFilho(QString parada, QString pergunta, bool formularios)
        : FParada(std::move(parada)), FPergunta(std::move(pergunta)), FFormularios(formularios)
    {
    }
    bool Mensagem(const QString &texto, const QString &titulo, const TBotoesMensagem &botoes, QChar tipo, int tempo, TColor cor,
                  bool esmaecer) override
    {
        // TV_INICIO_TEXTOS: the whole message first, its title and text on one line ("\r", "\n" as such).
        if (!qEnvironmentVariableIsEmpty("TV_INICIO_TEXTOS"))
            Diz(QStringLiteral("TEXTO ") + titulo + QLatin1Char('\t') +
                QString(texto).replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n")));
        Diz(QStringLiteral("MENSAGEM ") + texto.section(QLatin1Char('\r'), 0, 0));
        // a start that could not tell, then, whether another is at work asks to be started again
        if (texto.endsWith(QStringLiteral("Inicie o programa de novo neste terminal daqui a alguns instantes."))) Diz(QStringLiteral("DE NOVO"));
        if (AoMensagem) AoMensagem(texto);
        const bool parada = (!FParada.isEmpty() && texto.startsWith(FParada)) ||
                            (FParou && !FPergunta.isEmpty() && texto.startsWith(FPergunta));
        const bool pergunta = std::find(botoes.begin(), botoes.end(), TBotaoMensagem::bmNao) != botoes.end();
        const bool resposta = !pergunta || texto.endsWith(QStringLiteral("deseja criá-lo agora?"));
        if (FFormularios) {
            FFormulario = {parada, resposta};
            return MensagemDialogo(texto, titulo, botoes, tipo, tempo, cor, esmaecer);
        }
        if (parada) Para();
        return resposta;
    }
    // Answers the message form on the screen, as Mensagem above would; at a stop it leaves it up.
    void Atende()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *f = qobject_cast<TF_MSG *>(w);
            if (!f || !f->isVisible() || f == FAtendido) continue;
            if (FFormulario.Parada) {
                FAtendido = f;
                Para();
                return;
            }
            QPushButton *b = !FFormulario.Resposta ? f->BotaoNao : f->BotaoSim->isHidden() ? f->BotaoOK : f->BotaoSim;
            if (b->isEnabled()) {
                FAtendido = f;
                b->click();
            }
            return;
        }
    }
    void CaixaMensagemSistema(const QString &texto, const QString &, TIconeSistema) override { Diz(QStringLiteral("CAIXA ") + texto); }
    void BipeErro() override {}
    QString NomeFormularioAtivo() override { return {}; }
    QString TituloFormularioAtivo() override { return {}; }
    void EncerraProcesso(const QString &motivo) override
    {
        DizMomento("FIM");
        Diz(QStringLiteral("ENCERRADO ") + motivo);
        std::exit(1);
    }
    void Status(const QString &status)
    {
        if (!FParada.isEmpty() && !FParou && status.startsWith(FParada)) Para();
    }
    // Stops between the two steps of the creation of a database whose file name ends with `nome`; with
    // `falha`, the creation then fails there, its file made (as on a disk that has just filled up).
    void ParaNaCriacao(const QString &nome, bool falha)
    {
        ErpSchema::DefineEntreEtapasDaCriacao([this, nome, falha](const QString &arquivo) {
            if (arquivo.endsWith(QLatin1Char('/') + nome)) {
                Diz(QStringLiteral("CRIACAO ") + nome);
                Para();
                if (falha) throw Exception(QStringLiteral("I/O error during \"write\" operation: No space left on device"));
            }
        });
    }
    // Stops once the database whose file name ends with `nome` is created whole (its character set
    // given), before its forced writes are switched off.
    void ParaAposCriacao(const QString &nome)
    {
        ErpSchema::DefineAposCriarBanco([this, nome](const QString &arquivo, const QString &senha) {
            PoeEsquemaPronto(arquivo, senha);
            if (arquivo.endsWith(QLatin1Char('/') + nome)) {
                Diz(QStringLiteral("CRIADO ") + nome);
                Para();
            }
        });
    }
    static void Diz(const QString &linha)
    {
        std::fputs((linha + QLatin1Char('\n')).toUtf8().constData(), stdout);
        std::fflush(stdout);
    }

    void ParaAqui() { Para(); }
    // Sees the text of every message before it is answered.
    std::function<void(const QString &)> AoMensagem;

private:
    // "SINAL": a signal to end was sent meanwhile; it has arrived when the child goes on.
    void Para()
    {
        FParou = true;
        Diz(QStringLiteral("PARADA"));
        char linha[64];
        if (!std::fgets(linha, sizeof linha, stdin))
            for (;;) ::pause();
        if (std::strncmp(linha, "SINAL", 5) == 0) {
            const QDeadlineTimer prazo(60000);
            while (!Os::FimSolicitado() && !prazo.hasExpired()) QThread::msleep(1);
            Diz(Os::FimSolicitado() ? QStringLiteral("SINAL RECEBIDO") : QStringLiteral("SINAL PERDIDO"));
        }
    }
    struct TFormulario {
        bool Parada = false, Resposta = true;
    };
    QString FParada;
    bool FParou = false;
    QString FPergunta;
    bool FFormularios;
    TFormulario FFormulario;
    QPointer<TF_MSG> FAtendido;
};

TEST(InicioFilho, RunsWhenAskedTo)
{
    const QString pasta = qEnvironmentVariable("TV_INICIO_FILHO");
    if (pasta.isEmpty()) GTEST_SKIP() << "only as the child of the interrupted first starts";
    const auto servidor = TestFb::RunningServer();
    ASSERT_TRUE(servidor.has_value());
    AjustesBanco().PastaTrabalho = pasta;
    AjustesBanco().SenhaAdministrador = servidor->Password;
    AjustesBanco().TempoLimiteServidorMs = 2000;
    Variaveis().VersaoSistema = VersaoCompilada();
    const bool sinal = !qEnvironmentVariable("TV_INICIO_SINAL").isEmpty();
    auto servicos = std::make_shared<TServicosFilho>(qEnvironmentVariable("TV_INICIO_PARADA"),
                                                     qEnvironmentVariable("TV_INICIO_PERGUNTA"), sinal);
    DefineServicosUsuario(servicos);
    DefineAtualizadorEsquema(std::make_shared<TAtualizadorErpPrograma>());
    if (qEnvironmentVariableIsEmpty("TV_INICIO_ESQUEMA_PELO_PAI"))
        TestErp::EsquemaPronto();
    ErpSchema::DefineAposCriarBanco(PoeEsquemaPronto);
    if (const QString criacao = qEnvironmentVariable("TV_INICIO_CRIACAO"); !criacao.isEmpty())
        servicos->ParaNaCriacao(criacao, !qEnvironmentVariableIsEmpty("TV_INICIO_FALHA"));
    // TV_INICIO_ESPERA: says "ESPERA" at each turn of the wait for a failed creation's file to be let
    // go, and stops at the first.
    int esperas = 0;
    if (!qEnvironmentVariableIsEmpty("TV_INICIO_ESPERA"))
        DefineEsperaServidorSoltar([&] {
            TServicosFilho::Diz(QStringLiteral("ESPERA"));
            if (++esperas == 1) servicos->ParaAqui();
        });
    if (const QString criado = qEnvironmentVariable("TV_INICIO_CRIADO"); !criado.isEmpty())
        servicos->ParaAposCriacao(criado);
    // TV_INICIO_PASSO: stops at a stop point of the lock, saying its name first: CONFERENCIA, a start
    // on a whole installation holding its shared look; CONCLUSAO, right before a start that made the
    // databases whole removes the creation file; VEZ, a start with its marks set, right before it
    // draws its turn.
    const QString passo = qEnvironmentVariable("TV_INICIO_PASSO");
    if (passo == QLatin1String("CONFERENCIA"))
        DefineNaConferenciaDaInstalacao([&] {
            TServicosFilho::Diz(passo);
            servicos->ParaAqui();
        });
    else if (passo == QLatin1String("CONCLUSAO"))
        DefineAntesDeRemoverCriacao([&] {
            TServicosFilho::Diz(passo);
            servicos->ParaAqui();
        });
    else if (passo == QLatin1String("VEZ"))
        DefineAntesDaVez([&] {
            TServicosFilho::Diz(passo);
            servicos->ParaAqui();
        });
    // TV_INICIO_TROCA: "<database> desliga" or "<database> liga": stops right before the start switches
    // that database's forced writes off (as the build begins) or on again after that (at the end),
    // saying "TROCA" first; the switches on of the schema's putting in place are not the start's own.
    const QStringList troca = qEnvironmentVariable("TV_INICIO_TROCA").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool desligado = false, trocou = false;
    if (troca.size() == 2)
        ErpSchema::DefineEntreOlharETrocar([&](const QString &arquivo, bool ligada) {
            if (trocou || !arquivo.endsWith(QLatin1Char('/') + troca[0])) return;
            if (!ligada) desligado = true;
            if (ligada != (troca[1] == QLatin1String("liga")) || (ligada && !desligado)) return;
            trocou = true;
            TServicosFilho::Diz(QStringLiteral("TROCA"));
            servicos->ParaAqui();
        });
    if (EmSerie()) {
        if (qEnvironmentVariableIsEmpty("TV_INICIO_CRIACAO"))
            ErpSchema::DefineEntreEtapasDaCriacao([](const QString &) { PassoDaObra(); });
        if (troca.size() != 2) ErpSchema::DefineEntreOlharETrocar([](const QString &, bool) { PassoDaObra(); });
        DefinePassoRefazBanco([](const QString &, bool) { PassoDaObra(); });
    }
    // TV_INICIO_REFAZ: stops right before a cut database is taken away to be made again, saying "REFAZ".
    if (!qEnvironmentVariableIsEmpty("TV_INICIO_REFAZ"))
        DefinePassoRefazBanco([&](const QString &, bool apagado) {
            if (apagado) return;
            TServicosFilho::Diz(QStringLiteral("REFAZ"));
            servicos->ParaAqui();
        });
    // Says "LEITURA" each time a start reads the creation file.
    DefineAposLerCriacao([] { TServicosFilho::Diz(QStringLiteral("LEITURA")); });
    // The status line lets events through while the chain runs: the moment is looked for there.
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (TFSplash *s = FSplash()) servicos->Status(s->Status());
    });
    vigia.start(0);
    // TV_INICIO_SEM_NOREPLACE: the databases' folder on a file system without the no-replace rename,
    // where another terminal makes its file at the name it holds the moment a rename or a link would
    // put something there.
    static TSemRenomeioExclusivo semNoReplace;
    if (const QByteArray intruso = qgetenv("TV_INICIO_SEM_NOREPLACE"); !intruso.isEmpty()) {
        semNoReplace.Antes = [intruso, feito = std::make_shared<std::atomic<bool>>(false)](const char *novo) {
            if (intruso != novo || feito->exchange(true)) return;
            const int fd = ::open(intruso.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) return;
            [[maybe_unused]] const ssize_t n = ::write(fd, "outro terminal", 14);
            ::close(fd);
        };
        ASSERT_TRUE(semNoReplace.Instala()) << std::strerror(errno);
    }
    TModulosDados modulos;
    bool ok = false;
    if (!qEnvironmentVariableIsEmpty("TV_INICIO_MENU")) {
        // As the program starts: its main window shown on the display given, the start-up run by the
        // window's timer, and the user let in. SUPERVISOR with the password the start shows, of
        // company 1, made once the databases are built.
        TVariaveis &v = Variaveis();
        v.CodigoEmpresa = QStringLiteral("1");
        v.GrupoUsuario = QStringLiteral("SUPERVISAO");
        v.AreaTrabalho = QStringLiteral("001");
        v.InicializacaoConcluida = false;
        servicos->AoMensagem = [&](const QString &texto) {
            for (const QString &linha : texto.split(QStringLiteral("\r\n")))
                if (linha.startsWith(QStringLiteral("SUPERVISOR: "))) {
                    v.NomeUsuario = QStringLiteral("SUPERVISOR");
                    v.SenhaUsuario = linha.section(QStringLiteral(": "), 1);
                    v.ConexaoBanco = v.CaminhoBanco + v.BancoDados;
                    TestFb::Exec(servidor->Connection(QString(v.PastaBanco + v.BancoDados).replace(QLatin1Char('\\'), QLatin1Char('/'))),
                                 {QStringLiteral("INSERT INTO EMP (CODIGO, NOMERAZAO) VALUES (1, 'QUVA PECAS LTDA')")},
                                 servidor->Password);
                }
        };
        QApplication::setQuitOnLastWindowClosed(false);
        TF_MENU menu;
        menu.Encerra = [] {};
        QTimer fim;
        QObject::connect(&fim, &QTimer::timeout, [&] {
            if (v.InicializacaoConcluida) QCoreApplication::quit();
        });
        fim.start(10);
        menu.show();
        QApplication::exec();
        ok = v.InicializacaoConcluida && menu.Leitor();
    } else if (!sinal) {
        try {
            ok = LeConfiguracao(QStringLiteral("001"));
        } catch (const std::exception &) {
            // as the main window has it: the error in a box, and the program's end
            DizMomento("FIM");
            TServicosFilho::Diz(QStringLiteral("FALHA ") + Ui::ExceptionMessage(std::current_exception()));
            throw;
        }
    } else {
        TrataSinaisDeFim();
        QApplication::setQuitOnLastWindowClosed(false);  // as the main window has it
        QTimer atendente;
        QObject::connect(&atendente, &QTimer::timeout, [&] { servicos->Atende(); });
        atendente.start(10);
        QTimer::singleShot(0, [&] {
            try {
                ok = LeConfiguracao(QStringLiteral("001"));
            } catch (...) {
                TServicosFilho::Diz(QStringLiteral("FALHA ") + Ui::ExceptionMessage(std::current_exception()));
            }
            QCoreApplication::quit();
        });
        QApplication::exec();
    }
    DizMomento("FIM");
    TServicosFilho::Diz(ok ? QStringLiteral("INICIO CONCLUIDO") : QStringLiteral("INICIO RECUSADO"));
}

class InicioInterrompido : public InicioPrograma {
protected:
    // A server of the test's own, where a row needs one (it outlives the row's modules).
    std::unique_ptr<TestFb::TPrivateServer> ServidorDoTeste;
    // The start's one box: another terminal seems to be creating the databases.
    void EsperaSoAvisoDeOutroTerminalCriando()
    {
        const auto msgs = Servicos->Mensagens();
        ASSERT_EQ(msgs.size(), 1u) << (msgs.empty() ? std::string() : msgs.back().Texto.toStdString());
        EXPECT_EQ(msgs[0].Texto, QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco +
                                     QStringLiteral("ERP.FDB não será construído agora, e outro terminal parece estar criando os bancos "
                                                    "de dados neste momento.\r\nAguarde até que o programa termine de iniciar naquele "
                                                    "terminal e inicie o programa de novo neste terminal."));
        EXPECT_EQ(msgs[0].Titulo, QStringLiteral("Banco de dados incompleto"));
    }
    // Starts the child, to stop at `parada` (or between the two steps of the creation of the
    // database `criacao`, or once the database `criado` is created whole); false when it ended or
    // said nothing of it in time.
    bool IniciaFilho(const QString &parada, const QString &criacao = {}, const QString &criado = {}, bool sinal = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (sinal) env.insert(QStringLiteral("TV_INICIO_SINAL"), QStringLiteral("1"));
        env.insert(QStringLiteral("TV_INICIO_FILHO"), TempPath());
        env.insert(QStringLiteral("TV_INICIO_PARADA"), parada);
        env.insert(QStringLiteral("TV_INICIO_CRIACAO"), criacao);
        env.insert(QStringLiteral("TV_INICIO_CRIADO"), criado);
        for (const QString &k : AmbienteFilho.keys()) env.insert(k, AmbienteFilho.value(k));
        Filho.setProcessEnvironment(env);
        if (ComoOutroUsuario) Filho.setChildProcessModifier(ComoOutroUsuario);
        Filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=InicioFilho.*")});
        if (!Filho.waitForStarted(10000)) return false;
        FilhoPid = Filho.processId();
        return Espera("PARADA");
    }
    // Waits for the `vezes`-th line of the child that begins so (or its end, or `prazoMs`); false
    // when it did not come.
    bool Espera(const QByteArray &linha, qsizetype vezes = 1, qint64 prazoMs = 240000)
    {
        QElapsedTimer relogio;
        relogio.start();
        while (Saida.count("\n" + linha) < vezes && relogio.elapsed() < prazoMs) {
            if (Filho.state() == QProcess::NotRunning) {
                Saida += Filho.readAllStandardOutput();
                break;
            }
            Filho.waitForReadyRead(100);
            Saida += Filho.readAllStandardOutput();
            PoeEsquemasPedidos();
        }
        return Saida.count("\n" + linha) >= vezes;
    }
    // Each schema the child asked for since the last look (TV_INICIO_ESQUEMA_PELO_PAI in
    // AmbienteFilho) put in place, and the child let go on.
    void PoeEsquemasPedidos()
    {
        for (qsizetype i = Saida.indexOf("\nESQUEMA ", FPedidoEsquema); i >= 0; i = Saida.indexOf("\nESQUEMA ", FPedidoEsquema)) {
            const qsizetype fim = Saida.indexOf('\n', i + 1);
            if (fim < 0) return;  // the rest of the line is on its way
            FPedidoEsquema = fim;
            TestErp::PoeEsquemaPronto(QString::fromUtf8(Saida.mid(i + 9, fim - i - 9)));
            Continua();
        }
    }
    // Lets the child go on from where it stopped.
    void Continua()
    {
        Filho.write("SEGUE\n");
        ASSERT_TRUE(Filho.waitForBytesWritten(10000));
    }
    // Lets the child go on to its end, and checks that its installation is whole.
    void PrimeiroTerminaInteiro()
    {
        Continua();
        ASSERT_TRUE(Espera("INICIO CONCLUIDO")) << Relato();
        ASSERT_TRUE(Filho.waitForFinished(60000)) << Relato();
        EXPECT_FALSE(Saida.contains("\nMENSAGEM Ocorreu um problema") || Saida.contains("\nMENSAGEM Contate o suporte")) << Relato();
        ConfereBancosInteiros();
    }
    // The installation whole, with its one parameter row.
    void ConfereInteira()
    {
        ConfereBancosInteiros();
        if (HasFatalFailure()) return;
        EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM PAR")).at(0), QStringLiteral("1"));
    }
    // The three databases whole, with their forced writes on, the default users in, and the creation
    // file gone.
    void ConfereBancosInteiros()
    {
        EXPECT_FALSE(QFileInfo::exists(Controle()));
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) {
            ASSERT_TRUE(Existe(n)) << n;
            EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QStringLiteral("1")) << n;
        }
        EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL")).at(0),
                  QStringLiteral("302"));
        EXPECT_EQ(Sql(QStringLiteral("SELECT LIST(NOME) FROM (SELECT NOME FROM USR ORDER BY NOME)")).at(0),
                  QStringLiteral("SUPERVISOR,VYRSISTEMAS"));
    }
    // Sends the child a TERM (a logout, `kill`) where it stopped, and lets it go on once it has it.
    void TerminaFilho()
    {
        ASSERT_EQ(::kill(static_cast<pid_t>(Filho.processId()), SIGTERM), 0);
        Filho.write("SINAL\n");
        ASSERT_TRUE(Filho.waitForBytesWritten(10000));
        ASSERT_TRUE(Espera("SINAL RECEBIDO")) << Relato();
    }
    void MataFilho()
    {
        ::kill(static_cast<pid_t>(Filho.processId()), SIGKILL);
        ASSERT_TRUE(Filho.waitForFinished(30000));
        EsperaAnexosDoFilhoSairem();
    }
    // A start that backed off has ended with nothing updated beside the other and nothing lost: the
    // version as it was (`versao`), every database's forced writes on.
    void TerminouSemAtualizar(const QString &versao)
    {
        ASSERT_TRUE(Filho.state() == QProcess::NotRunning || Filho.waitForFinished(60000)) << Relato();
        ASSERT_NO_FATAL_FAILURE(EsperaAnexosDoFilhoSairem());
        EXPECT_EQ(Sql(QStringLiteral("SELECT DATACONTROLEVERSAO FROM PAR")).at(0), versao);
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
            EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QStringLiteral("1")) << n;
    }
    // The server drops the attachments of a program that has ended (killed, or on its way out) once
    // it reads the end of their links: a moment later, whatever the load. Until then they count as
    // anyone's: a later start would see the ended one's marks, or another program attached.
    void EsperaAnexosDoFilhoSairem()
    {
        if (FilhoPid == 0) return;
        QDeadlineTimer prazo(120000);
        for (;;) {
            int anexos = 0;
            for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) {
                if (!Existe(n)) continue;
                try {  // a file the server cannot open (a failed creation's) has nobody attached
                    anexos += Sql(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = %1").arg(FilhoPid),
                                  QString::fromLatin1(n))
                                  .at(0)
                                  .toInt();
                } catch (const std::exception &) {
                }
            }
            if (anexos == 0) break;
            ASSERT_FALSE(prazo.hasExpired()) << anexos << " attachments of the ended start are still listed";
            QThread::msleep(10);
        }
        FilhoPid = 0;
    }
    void TearDown() override
    {
        if (Filho.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(Filho.processId()), SIGKILL);
            Filho.waitForFinished(30000);
        }
        DefinePassoRefazBanco({});
        InicioPrograma::TearDown();
    }
    std::string Relato() const { return Anteriores + Saida.toStdString(); }
    // What the starts before the last said, where a test started again.
    std::string Anteriores;
    // The next start's output alone.
    void NovaSaida()
    {
        Saida.clear();
        FPedidoEsquema = 0;
    }
    bool Existe(const char *banco) const { return QFileInfo::exists(PastaNova + QString::fromLatin1(banco)); }
    QString Controle() const { return PastaNova + QStringLiteral("ERPCRIACAO.TXT"); }

    // The next start on the server terminal finishes what the first left: nothing asked (but, with
    // `criacao`, whether to create the main database, answered "Sim"), the three databases there,
    // built, with their rows once and the version, and safe.
    void ConfereSegundoInicio(bool criacao = false)
    {
        if (Filho.state() == QProcess::NotRunning) {
            ASSERT_NO_FATAL_FAILURE(EsperaAnexosDoFilhoSairem());
        }
        Servicos->Chamadas.clear();
        if (criacao) Servicos->Responde(true);
        ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
        QStringList textos, perguntas;
        for (const auto &m : Servicos->Mensagens()) {
            if (m.Pergunta()) perguntas << m.Texto;
            textos << m.Texto;
        }
        EXPECT_EQ(perguntas, criacao ? QStringList{PastaNova + QStringLiteral("ERP.FDB\rBanco de dados não encontrado, deseja criá-lo agora?")}
                                     : QStringList{})
            << textos.join(QLatin1Char('\n')).toStdString();
        ASSERT_FALSE(textos.isEmpty());
        EXPECT_EQ(textos.last(), QStringLiteral("Verificação do banco de dados executada com sucesso!"))
            << textos.join(QLatin1Char('\n')).toStdString();
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) {
            ASSERT_TRUE(Existe(n)) << n;
            EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QStringLiteral("1")) << n;
        }
        EXPECT_FALSE(QFileInfo::exists(Controle()));
        ConfereSenhasMostradas();
        EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL")).at(0),
                  QStringLiteral("302"));
        const auto colunas = Colunas(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")), Servidor->Password);
        for (const char *c : {"PAR.DESATIVABONIFICACAO", "GRC.APLICADOR", "PROAPLANOMOD.USRNOME"})
            EXPECT_EQ(colunas.count(QString::fromLatin1(c)), 1u) << c;
        EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'CAD_ATUCADCON'")).at(0), QStringLiteral("1"));
        EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM USR")).at(0), QStringLiteral("2"));
        EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM PAR")).at(0), QStringLiteral("1"));
        EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM SEQ")).at(0), QStringLiteral("73"));
        const QDate versao = QDate::fromString(VersaoCompilada(), QStringLiteral("dd/MM/yyyy"));
        EXPECT_EQ(Sql(QStringLiteral("SELECT EXTRACT(DAY FROM DATACONTROLEVERSAO) || '/' || EXTRACT(MONTH FROM DATACONTROLEVERSAO) || '/' || "
                                     "EXTRACT(YEAR FROM DATACONTROLEVERSAO) FROM PAR")).at(0),
                  versao.toString(QStringLiteral("d/M/yyyy")));
        // and the start after it has nothing left to do
        Servicos->Chamadas.clear();
        ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
        EXPECT_TRUE(Servicos->Mensagens().empty());
    }

    // The start just run showed the default users' passwords once, on this (the server) terminal,
    // and they are the ones stored (kept in SenhasMostradas).
    void ConfereSenhasMostradas()
    {
        SenhasMostradas.clear();
        QStringList avisos;
        for (const auto &m : Servicos->Mensagens())
            if (m.Texto.contains(QStringLiteral("SUPERVISOR"))) avisos << m.Texto;
        ASSERT_EQ(avisos.size(), 1) << avisos.join(QLatin1Char('\n')).toStdString();
        const QStringList linhas = avisos[0].split(QStringLiteral("\r\n"));
        ASSERT_EQ(linhas.size(), 3) << avisos[0].toStdString();
        EXPECT_EQ(linhas[0], QStringLiteral("Usuários padrão criados com senha própria. Anote-as agora: não serão mostradas novamente."));
        for (qsizetype i = 1; i < linhas.size(); ++i) {
            const QString usuario = linhas[i].section(QStringLiteral(": "), 0, 0);
            SenhasMostradas.emplace_back(usuario, linhas[i].section(QStringLiteral(": "), 1));
            EXPECT_EQ(Sql(QStringLiteral("SELECT SENHA FROM USR WHERE NOME = '%1'").arg(usuario)),
                      std::vector<QString>{SenhasMostradas.back().second})
                << usuario.toStdString();
        }
        EXPECT_EQ(Sql(QStringLiteral("SELECT LIST(NOME) FROM (SELECT NOME FROM USR ORDER BY NOME)")).at(0),
                  QStringLiteral("SUPERVISOR,VYRSISTEMAS"));
    }
    std::vector<std::pair<QString, QString>> SenhasMostradas;
    // The program started by the ERP as `usuario` of the group the default users belong to, with
    // `senha`: its start checks the user, then the company (here company 1). Whether it let them in;
    // else the message it ended with.
    bool Entra(const QString &usuario, const QString &senha, QString &recusa)
    {
        TVariaveis &v = Variaveis();
        v.CodigoEmpresa = QStringLiteral("1");
        v.NomeUsuario = usuario;
        v.SenhaUsuario = senha;
        v.GrupoUsuario = QStringLiteral("SUPERVISAO");
        v.AreaTrabalho = QStringLiteral("001");
        v.ConexaoBanco = v.CaminhoBanco + v.BancoDados;
        v.InicializacaoConcluida = false;
        Servicos->Chamadas.clear();
        TF_MENU menu;
        menu.Encerra = [] {};
        try {
            menu.TimerInicialTimer();
        } catch (const EAplicacaoEncerrada &) {
            const auto m = Servicos->Mensagens();
            recusa = m.empty() ? QStringLiteral("(sem mensagem)") : m.back().Texto;
            return false;
        }
        return v.InicializacaoConcluida && menu.Leitor();
    }
    // Each default user gets in with the password the last check of the passwords saw shown, and not
    // with another.
    void ConfereEntrada()
    {
        ASSERT_EQ(SenhasMostradas.size(), 2u);
        TestFb::Exec(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")),
                     {QStringLiteral("INSERT INTO EMP (CODIGO, NOMERAZAO) VALUES (1, 'QUVA PECAS LTDA')")}, Servidor->Password);
        for (const auto &[usuario, senha] : SenhasMostradas) {
            QString recusa;
            EXPECT_TRUE(Entra(usuario, senha, recusa)) << usuario.toStdString() << ": " << recusa.toStdString();
            QString outra = senha;
            outra[0] = outra[0] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
            EXPECT_FALSE(Entra(usuario, outra, recusa)) << usuario.toStdString();
            EXPECT_EQ(recusa, QStringLiteral("Falha no processo de validação do usuário.\r\nO aplicativo de correio interno será finalizado."));
        }
    }
    QString ConjuntoCaracteres(const char *banco) const
    {
        return Sql(QStringLiteral("SELECT COALESCE(TRIM(RDB$CHARACTER_SET_NAME), 'NONE') FROM RDB$DATABASE"),
                   QString::fromLatin1(banco))
            .at(0);
    }
    // A first start killed inside the creation of its main database, after the server made the file
    // and before it gave the file its character set; or (`inteiro`) once it gave it, before the
    // forced writes were switched off. Either way they are on, as the server creates a database.
    void MataNaCriacaoDoPrincipal(bool inteiro = false)
    {
        const QString principal = QStringLiteral("ERP.FDB");
        ASSERT_TRUE(inteiro ? IniciaFilho(QString(), QString(), principal) : IniciaFilho(QString(), principal)) << Relato();
        ASSERT_TRUE(Saida.contains(inteiro ? "\nCRIADO ERP.FDB\n" : "\nCRIACAO ERP.FDB\n")) << Relato();
        MataFilho();
        ASSERT_TRUE(Existe("ERP.FDB"));
        EXPECT_FALSE(Existe("ERPIMG.FDB"));
        EXPECT_EQ(ConjuntoCaracteres("ERP.FDB"), inteiro ? QStringLiteral("WIN1252") : QStringLiteral("NONE"));
        EXPECT_EQ(EscritaForcada(QStringLiteral("ERP.FDB")), QStringLiteral("1"));
        EXPECT_TRUE(QFileInfo::exists(Controle()));
    }

    // A database whose creation was cut before the server gave it its character set, as a kill
    // there leaves it, made here without a child.
    void CriaBancoCortado(const QString &arquivo)
    {
        struct TCorte {};
        ErpSchema::DefineEntreEtapasDaCriacao([](const QString &) { throw TCorte{}; });
        EXPECT_THROW(ErpSchema::CriaBancoFirebird(Servidor->Connection(arquivo), QStringLiteral("SYSDBA"), Servidor->Password),
                     TCorte);
        ErpSchema::DefineEntreEtapasDaCriacao({});
    }
    // The creation file as a first start writes it before its first creation.
    void AnotaCriacao()
    {
        QString erro;
        ASSERT_TRUE(GravaCriacaoBancos(Controle(), QStringLiteral("127.0.0.1/%1:%2").arg(Servidor->Port).arg(PastaNova),
                                       {QStringLiteral("ERP.FDB"), QStringLiteral("ERPIMG.FDB"), QStringLiteral("ERPLOG.FDB")},
                                       erro))
            << erro.toStdString();
    }

    QProcess Filho;
    qint64 FilhoPid = 0;
    QByteArray Saida;
    // Added to the child's environment; run in the child before the program (another user's rights).
    QProcessEnvironment AmbienteFilho;
    std::function<void()> ComoOutroUsuario;

private:
    qsizetype FPedidoEsquema = 0;
};

// Scripted services that also run `Ao` when a notice begins with `Inicio`: a test looks at the
// databases at that moment of the start.
class TServicosAtentos : public TServicosRoteiro {
public:
    QString Inicio;
    std::function<void()> Ao;
    bool Mensagem(const QString &AMensagem, const QString &ATitulo, const TBotoesMensagem &ABotoes, QChar ATipo, int ATempo,
                  TColor ACor, bool AEsmaecer) override
    {
        if (Ao && AMensagem.startsWith(Inicio)) Ao();
        return TServicosRoteiro::Mensagem(AMensagem, ATitulo, ABotoes, ATipo, ATempo, ACor, AEsmaecer);
    }
};

// Killed at any moment after "Sim": between the creations, as the build begins, between the build
// and the check, as the default users are told. Whatever the kill left (a database missing, all
// three without forced writes in the middle of the build), the next start finishes.
struct TMomento {
    const char *Nome;
    const char *Parada;
    bool Criados;  // the pictures and log databases exist when it is killed
    const char *EscritaForcada;  // of each database there: off only while the build runs, on at any box
};

void PrintTo(const TMomento &m, std::ostream *os) { *os << m.Nome; }

class InicioMorto : public InicioInterrompido, public testing::WithParamInterface<TMomento> {};

TEST_P(InicioMorto, AFirstStartKilledAnywhereIsFinishedByTheNext)
{
    ASSERT_TRUE(IniciaFilho(QString::fromUtf8(GetParam().Parada))) << Relato();
    MataFilho();
    // what the kill left: the databases created so far, without forced writes only in the build
    ASSERT_TRUE(Existe("ERP.FDB"));
    EXPECT_EQ(Existe("ERPIMG.FDB"), GetParam().Criados);
    EXPECT_EQ(Existe("ERPLOG.FDB"), GetParam().Criados);
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        if (Existe(n)) {
            EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QString::fromLatin1(GetParam().EscritaForcada)) << n;
        }
    EXPECT_TRUE(QFileInfo::exists(Controle()));
    // no password was stored that nobody saw
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM USR")).at(0), QStringLiteral("0"));
    // the next start builds what the first made as fast as its own: without forced writes, nobody
    // else being attached
    QStringList naConstrucao;
    TNaConstrucao vigia([&] {
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) naConstrucao << EscritaForcada(QString::fromLatin1(n));
    });
    vigia.Arma();
    ConfereSegundoInicio();
    ASSERT_EQ(vigia.Vezes, 1);
    EXPECT_EQ(naConstrucao, (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
}

INSTANTIATE_TEST_SUITE_P(Momentos, InicioMorto,
                         testing::Values(TMomento{"BetweenTheCreations", "Banco de dados criado com sucesso: ", false, "1"},
                                         TMomento{"AsTheBuildBegins", "Verificando", true, "0"},
                                         TMomento{"BetweenTheBuildAndTheCheck", "Nova versão constatada!", true, "1"},
                                         TMomento{"AsTheDefaultUsersAreTold", "Usuários padrão criados", true, "1"}),
                         [](const testing::TestParamInfo<TMomento> &i) { return std::string(i.param.Nome); });

// Ended by a signal (TERM: a logout, Ctrl+C) during its first start, before the person read the default
// users' passwords: while the schema is built, or with the passwords' box up. The program stores
// neither user (nobody saw their passwords: both built-in accounts would be locked to everyone) and
// ends; the next start on the server terminal finishes the installation, shows a new pair once, and
// each user gets in with its password.
struct TFimPedido {
    const char *Nome;
    const char *Parada;
    bool CaixaMostrada;  // the passwords' box was up when the signal came
};

void PrintTo(const TFimPedido &f, std::ostream *os) { *os << f.Nome; }

class InicioEncerrado : public InicioInterrompido, public testing::WithParamInterface<TFimPedido> {};

TEST_P(InicioEncerrado, AFirstStartEndedBeforeThePasswordsWereReadStoresNoneAndTheNextShowsANewPair)
{
    ASSERT_TRUE(IniciaFilho(QString::fromUtf8(GetParam().Parada), {}, {}, true)) << Relato();
    TerminaFilho();
    EXPECT_TRUE(Espera("ENCERRADO")) << Relato();
    ASSERT_TRUE(Filho.waitForFinished(60000)) << Relato();
    EXPECT_EQ(Filho.exitCode(), 1) << Relato();
    EXPECT_EQ(Saida.count(QStringLiteral("\nMENSAGEM Usuários padrão criados").toUtf8()), GetParam().CaixaMostrada ? 1 : 0)
        << Relato();
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM USR")).at(0), QStringLiteral("0"));
    // ended as the program ends: what it built is safe, and left for the next start to finish
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QStringLiteral("1")) << n;
    EXPECT_TRUE(QFileInfo::exists(Controle()));

    // The next start builds again on the databases the first made, without their forced writes while
    // it builds (nobody else is attached), and with them at its end.
    QStringList naConstrucao;
    TNaConstrucao vigia([&] {
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) naConstrucao << EscritaForcada(QString::fromLatin1(n));
    });
    vigia.Arma();
    ConfereSegundoInicio();
    ASSERT_EQ(vigia.Vezes, 1);
    EXPECT_EQ(naConstrucao, (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
    ConfereEntrada();
}

INSTANTIATE_TEST_SUITE_P(Momentos, InicioEncerrado,
                         testing::Values(TFimPedido{"DuringTheBuild", "Verificando", false},
                                         TFimPedido{"WithThePasswordsUp", "Usuários padrão criados", true}),
                         [](const testing::TestParamInfo<TFimPedido> &i) { return std::string(i.param.Nome); });

// A start that ends through the program's own ending (a failed check: its message, and the process
// exits at once) switches the new databases' forced writes on on its way out; the next start
// finishes the rest.
TEST_F(InicioInterrompido, AFirstStartThatEndsOnAFailedCheckLeavesItsDatabasesSafe)
{
    ASSERT_TRUE(IniciaFilho(QStringLiteral("Nova versão constatada!"))) << Relato();
    // the default rows will not be written
    TestFb::Exec(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")),
                 {QStringLiteral("CREATE EXCEPTION E_TESTE_RECUSA 'recusado pelo teste'"),
                  QStringLiteral("CREATE TRIGGER TESTE_RECUSA FOR PAR BEFORE INSERT AS BEGIN EXCEPTION E_TESTE_RECUSA; END")},
                 Servidor->Password);
    Continua();
    ASSERT_TRUE(Espera("ENCERRADO")) << Relato();
    ASSERT_TRUE(Filho.waitForFinished(60000)) << Relato();
    EXPECT_EQ(Filho.exitCode(), 1);
    EXPECT_TRUE(Saida.contains(QStringLiteral("MENSAGEM Ocorreu um problema na verificação do banco de dados!").toUtf8())) << Relato();
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QStringLiteral("1")) << n;
    EXPECT_TRUE(QFileInfo::exists(Controle()));

    TestFb::Exec(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")),
                 {QStringLiteral("DROP TRIGGER TESTE_RECUSA"), QStringLiteral("DROP EXCEPTION E_TESTE_RECUSA")}, Servidor->Password);
    ConfereSegundoInicio();
}

// The server goes away during the first start and, when the person gives up, its host has gone
// quiet: it takes every link and never answers. The last attempt at the forced writes on the way
// out gives up within a few seconds for all three databases together (the client library alone
// waits minutes for each), each one not switched logged; the next start finishes them.
TEST_F(InicioInterrompido, AFirstStartGivenUpOnAServerThatNoLongerAnswersEndsWithinSeconds)
{
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Proxy->Port(), PastaNova, QStringLiteral("T00"));
    // The child inherits it: it stops again when asked whether to try again.
    qputenv("TV_INICIO_PERGUNTA", PerguntaReconexao.section(QLatin1Char('\r'), 0, 0).toUtf8());
    const bool iniciou = IniciaFilho(QStringLiteral("Verificando"));  // in the build: forced writes off
    qunsetenv("TV_INICIO_PERGUNTA");
    ASSERT_TRUE(iniciou) << Relato();
    Proxy->SetRefusing(true);
    Proxy->Cut();
    Continua();
    ASSERT_TRUE(Espera("PARADA", 2)) << Relato();  // asked whether to try again
    Proxy->SetRefusing(false);
    Proxy->SetSilent(true);
    Continua();  // "Não"
    // Well under the old wait (about three minutes per database), and under any load.
    ASSERT_TRUE(Espera("ENCERRADO", 1, 60000)) << "the program did not end within 60 s\n" << Relato();
    ASSERT_TRUE(Filho.waitForFinished(30000)) << Relato();
    EXPECT_EQ(Filho.exitCode(), 1);
    EXPECT_GE(Proxy->LinksHeld(), 1);  // the attempt was made, and met the silent host
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QStringLiteral("0")) << n;
    EXPECT_TRUE(QFileInfo::exists(Controle()));
    QStringList naoLigadas, motivos;
    const QStringList log = LeLinhas(ArquivoLogErro());
    for (qsizetype i = 0; i + 1 < log.size(); ++i)
        if (log[i].contains(QStringLiteral(" : Gravação forçada não ligada: "))) {
            naoLigadas << log[i + 1].section(QLatin1Char('/'), -1);
            motivos << log[i].section(QStringLiteral(" : Gravação forçada não ligada: "), 1);
        }
    EXPECT_EQ(naoLigadas, (QStringList{QStringLiteral("ERP.FDB"), QStringLiteral("ERPIMG.FDB"), QStringLiteral("ERPLOG.FDB")}))
        << log.join(QLatin1Char('\n')).toStdString();
    // The first attempt had the whole time there was, and used it: the others were not tried.
    const QString semTempo = QStringLiteral("o servidor não respondeu a tempo");
    EXPECT_EQ(motivos, (QStringList{motivos.value(0), semTempo, semTempo})) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_NE(motivos.value(0), semTempo);

    Proxy->SetSilent(false);
    Proxy->Cut();
    ConfereSegundoInicio();
}

// The server goes away during the first start and the person gives up reconnecting: the program
// ends at once, the new databases' forced writes cannot be switched on (which is logged), and the
// next start, with the server back, finishes them.
TEST_F(InicioInterrompido, AFirstStartGivenUpWhenTheServerGoesIsFinishedByTheNext)
{
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Proxy->Port(), PastaNova, QStringLiteral("T00"));
    ASSERT_TRUE(IniciaFilho(QStringLiteral("Verificando"))) << Relato();  // in the build: forced writes off
    Proxy->SetRefusing(true);
    Proxy->Cut();
    Continua();
    ASSERT_TRUE(Espera("ENCERRADO")) << Relato();
    ASSERT_TRUE(Filho.waitForFinished(60000)) << Relato();
    EXPECT_EQ(Filho.exitCode(), 1);
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QStringLiteral("0")) << n;
    EXPECT_TRUE(QFileInfo::exists(Controle()));
    QStringList naoLigadas;
    const QStringList log = LeLinhas(ArquivoLogErro());
    for (qsizetype i = 0; i + 1 < log.size(); ++i)
        if (log[i].contains(QStringLiteral(" : Gravação forçada não ligada: "))) naoLigadas << log[i + 1].section(QLatin1Char('/'), -1);
    EXPECT_EQ(naoLigadas, (QStringList{QStringLiteral("ERP.FDB"), QStringLiteral("ERPIMG.FDB"), QStringLiteral("ERPLOG.FDB")}))
        << log.join(QLatin1Char('\n')).toStdString();

    Proxy->SetRefusing(false);
    ConfereSegundoInicio();
}

// Killed inside the creation of the main database, before the server gave it its character set: the
// file is there, without the character set the schema's collations need. The next start drops it,
// as nothing was stored in it, makes it again and finishes the installation.
TEST_F(InicioInterrompido, AFirstStartKilledInsideTheCreationOfADatabaseIsFinishedByTheNext)
{
    MataNaCriacaoDoPrincipal();
    ConfereSegundoInicio();
    EXPECT_EQ(ConjuntoCaracteres("ERP.FDB"), QStringLiteral("WIN1252"));
    const QStringList log = LeLinhas(ArquivoLogErro());
    ASSERT_EQ(log.size(), 3) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(" : Banco de dados incompleto (conjunto de caracteres NONE, sem dados) apagado para ser criado de novo")))
        << log[0].toStdString();
    EXPECT_EQ(log[1], Variaveis().CaminhoBanco + QStringLiteral("ERP.FDB"));
}

// Killed once a database was created whole, before the build: it has its forced writes on, as the
// server creates it. The next start builds it as it builds the two it creates, without forced
// writes, where nobody else is attached to it; one that another program of the ERP has attached
// (it may be in use already) keeps them throughout. All are on at its end.
class InicioAnteriorEmUso : public InicioInterrompido, public testing::WithParamInterface<bool> {};

TEST_P(InicioAnteriorEmUso, ADatabaseAnEarlierStartMadeIsBuiltWithoutForcedWritesWhereNobodyElseIsAttached)
{
    MataNaCriacaoDoPrincipal(true);
    TOutroPrograma outro;
    if (GetParam()) {
        ASSERT_TRUE(outro.Anexa(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")), Servidor->Password))
            << outro.Saida().toStdString();
    }

    QStringList naConstrucao;
    TNaConstrucao vigia([&] {
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
            naConstrucao << EscritaForcada(QString::fromLatin1(n));
    });
    vigia.Arma();
    ConfereSegundoInicio();
    ASSERT_EQ(vigia.Vezes, 1);
    EXPECT_EQ(naConstrucao, (QStringList{GetParam() ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("0"),
                                         QStringLiteral("0")}));
}

INSTANTIATE_TEST_SUITE_P(Casos, InicioAnteriorEmUso, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "AttachedByAnotherProgram" : "NobodyElseAttached");
                         });

// The same database once something has stored data in it is never dropped: the start says what is
// wrong and what to do, and ends.
TEST_F(InicioInterrompido, ADatabaseCutOffInsideItsCreationThatHoldsDataIsKept)
{
    MataNaCriacaoDoPrincipal();
    TestFb::Exec(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")),
                 {QStringLiteral("CREATE TABLE NOTAS (TEXTO VARCHAR(20))"), QStringLiteral("INSERT INTO NOTAS VALUES ('guardada')")},
                 Servidor->Password);
    Servicos->Chamadas.clear();
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Texto, QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco +
                                 QStringLiteral("ERP.FDB não foi concluído: a sua criação foi interrompida antes de receber o conjunto "
                                                "de caracteres WIN1252 (ficou com NONE) e o sistema não pode ser instalado nele.\r\n"
                                                "Ele já guarda dados e por isso não será apagado. Faça uma cópia de segurança do arquivo ") +
                                 PastaNova +
                                 QStringLiteral("ERP.FDB e transfira os dados para um banco de dados novo; se os dados não forem "
                                                "necessários, apague o arquivo e inicie o programa de novo neste terminal."));
    EXPECT_EQ(msgs[0].Titulo, QStringLiteral("Banco de dados incompleto"));
    EXPECT_EQ(msgs[0].Especie, QLatin1Char('E'));
    EXPECT_TRUE(Servicos->Encerrou());
    EXPECT_EQ(Sql(QStringLiteral("SELECT TEXTO FROM NOTAS")), std::vector<QString>{QStringLiteral("guardada")});
    EXPECT_EQ(ConjuntoCaracteres("ERP.FDB"), QStringLiteral("NONE"));
    EXPECT_FALSE(Existe("ERPIMG.FDB"));
    EXPECT_TRUE(QFileInfo::exists(Controle()));
}

// What the next start cannot mend itself it names, with what to do, and ends; it never drops a
// database it cannot read: a file left unreadable, and a database in use when it would drop it
// (made again by the start after, once it is free).
TEST_F(InicioInterrompido, ADatabaseLeftByACutOffCreationThatCannotBeMadeAgainNowIsNamedWithWhatToDo)
{
    MataNaCriacaoDoPrincipal();
    const QString arquivo = PastaNova + QStringLiteral("ERP.FDB");
    {
        Fb::TFbConnectOptions o;
        o.Database = Servidor->Connection(arquivo);
        o.UserName = QStringLiteral("SYSDBA");
        o.Password = Servidor->Password;
        Fb::TFbConnection emUso(o);
        emUso.Open();
        Servicos->Chamadas.clear();
        EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
        const auto msgs = Servicos->Mensagens();
        ASSERT_EQ(msgs.size(), 1u);
        const QString banco = Variaveis().CaminhoBanco + QStringLiteral("ERP.FDB");
        EXPECT_TRUE(msgs[0].Texto.startsWith(QStringLiteral("O banco de dados ") + banco +
                                             QStringLiteral(" não foi concluído: a sua criação foi interrompida antes de receber o "
                                                            "conjunto de caracteres WIN1252, e ele não pôde ser apagado para ser "
                                                            "criado de novo.\r\nMotivo: ")))
            << msgs[0].Texto.toStdString();
        EXPECT_TRUE(msgs[0].Texto.endsWith(QStringLiteral("\r\nFeche os programas que o usam e inicie o programa de novo neste terminal.")))
            << msgs[0].Texto.toStdString();
        EXPECT_EQ(msgs[0].Titulo, QStringLiteral("Banco de dados incompleto"));
        EXPECT_EQ(ConjuntoCaracteres("ERP.FDB"), QStringLiteral("NONE"));
    }
    // free again: the next start makes it again
    ConfereSegundoInicio();

    // a named file the server cannot read as a database stays as it is
    Modulos = std::make_unique<TModulosDados>();  // the server holds none of the files open
    QFile::remove(Controle());
    ASSERT_TRUE(TestFb::RunningServer().has_value());
    {
        QString erro;
        ASSERT_TRUE(GravaCriacaoBancos(Controle(), Variaveis().CaminhoBanco, {QStringLiteral("ERPLOG.FDB")}, erro))
            << erro.toStdString();
    }
    const QString log = PastaNova + QStringLiteral("ERPLOG.FDB");
    const QByteArray lixo(16384, 'x');
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(lixo), lixo.size());
    }
    Servicos->Chamadas.clear();
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_TRUE(msgs[0].Texto.startsWith(QStringLiteral("Não foi possível abrir o banco de dados ") + Variaveis().CaminhoBanco +
                                         QStringLiteral("ERPLOG.FDB, criado por um início anterior que não terminou.\r\nMotivo: ")))
        << msgs[0].Texto.toStdString();
    EXPECT_TRUE(msgs[0].Texto.endsWith(QStringLiteral("\r\nSe ele não guarda dados, apague o arquivo ") + log +
                                       QStringLiteral(" e inicie o programa de novo neste terminal; senão, contate o suporte.")))
        << msgs[0].Texto.toStdString();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), lixo);
}

// The program's updater with a test's own step at a moment of the start: where someone else puts
// something at a database's name between the start's looking at it and the server's use of it.
class TAtualizadorComPasso : public TAtualizadorErpPrograma {
public:
    std::function<void()> AposExame, AntesDeCriar, AposCriar;
    TEstadoBancoCriado ExaminaBanco(const QString &caminho, const QString &nomeBanco) override
    {
        const TEstadoBancoCriado e = TAtualizadorErpPrograma::ExaminaBanco(caminho, nomeBanco);
        if (AposExame) AposExame();
        return e;
    }
    TCriacaoBanco CriaBanco(const QString &caminho, const QString &nomeBanco, bool semEscritaForcada) override
    {
        if (AntesDeCriar) AntesDeCriar();
        const TCriacaoBanco r = TAtualizadorErpPrograma::CriaBanco(caminho, nomeBanco, semEscritaForcada);
        if (AposCriar) AposCriar();
        return r;
    }
};

// What stands at the name of a database the creation file names and is not what a creation cut
// before its character set leaves (a link to such a database elsewhere, or a database that holds
// something of its own or has another character set) is never dropped: the start names it with what
// to do, and ends, everything as it was.
enum class TLigacao {
    Nenhuma,
    Antes,      // the name is a link to a cut database in another folder
    AposExame,  // the cut database goes to another folder, a link to it in its place, once it was looked into
};

struct TNaoRefeito {
    const char *Nome;
    TLigacao Ligacao;
    std::vector<const char *> Sql;  // run on the cut database
    const char *Conjunto;  // its character set then
    const char *Texto;  // the message after "O banco de dados " and the database; %1 the folder
};

void PrintTo(const TNaoRefeito &c, std::ostream *os) { *os << c.Nome; }

const char *const GuardaDados =
    " não foi concluído: a sua criação foi interrompida antes de receber o conjunto de caracteres WIN1252 (ficou com NONE) e o "
    "sistema não pode ser instalado nele.\r\nEle já guarda dados e por isso não será apagado. Faça uma cópia de segurança do "
    "arquivo %1ERP.FDB e transfira os dados para um banco de dados novo; se os dados não forem necessários, apague o arquivo e "
    "inicie o programa de novo neste terminal.";

const char *const NaoEArquivoDaPasta =
    ", criado por um início anterior que não terminou, não é um arquivo comum da pasta %1 (é uma ligação, ou o seu caminho "
    "real fica fora dela) e por isso não será examinado nem apagado.\r\nColoque ali o arquivo do banco de dados, ou remova "
    "%1ERP.FDB para que ele seja criado de novo, e inicie o programa de novo neste terminal.";

class InicioNaoRefeito : public InicioInterrompido, public testing::WithParamInterface<TNaoRefeito> {};

TEST_P(InicioNaoRefeito, WhatACutCreationDoesNotLeaveIsNamedAndKept)
{
    const TNaoRefeito &c = GetParam();
    const std::unique_ptr<QTemporaryDir> outra = PastaNoServidor(QStringLiteral("outra-XXXXXX"));
    ASSERT_TRUE(outra->isValid());
    const QString aqui = PastaNova + QStringLiteral("ERP.FDB");
    const QString longe = outra->path() + QStringLiteral("/ERP.FDB");
    const QString criado = c.Ligacao == TLigacao::Antes ? longe : aqui;
    CriaBancoCortado(criado);
    std::vector<QString> sql;
    for (const char *s : c.Sql) sql.push_back(QString::fromLatin1(s));
    if (!sql.empty()) TestFb::Exec(Servidor->Connection(criado), sql, Servidor->Password);
    if (c.Ligacao == TLigacao::Antes) {
        ASSERT_TRUE(QFile::link(longe, aqui));
    }
    if (c.Ligacao == TLigacao::AposExame) {
        auto atualizador = std::make_shared<TAtualizadorComPasso>();
        atualizador->AposExame = [&] {
            ASSERT_TRUE(QFile::rename(aqui, longe));
            ASSERT_TRUE(QFile::link(longe, aqui));
        };
        DefineAtualizadorEsquema(atualizador);
    }
    const QString banco = c.Ligacao == TLigacao::Nenhuma ? aqui : longe;
    AnotaCriacao();
    // Its forced writes off, as a build leaves them: a switch on the way out would show in its header.
    // (Where the test moves it after the look, it is still at its own name until then.)
    TestFb::AsyncWrites(Servidor->Connection(criado), Servidor->Password);
    const QByteArray cabecalho = Cabecalho(criado), cabecalhoSemContadores = Cabecalho(criado, true);

    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Texto, QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco + QStringLiteral("ERP.FDB") +
                                 QString::fromUtf8(c.Texto).arg(PastaNova));
    EXPECT_EQ(msgs[0].Titulo, QStringLiteral("Banco de dados incompleto"));
    EXPECT_EQ(msgs[0].Especie, QLatin1Char('E'));
    EXPECT_TRUE(Servicos->Encerrou());
    // all as it was: not a byte of its header changed (but for the counters that the start's own
    // look into it moved, where it looked), its forced writes still off
    if (c.Ligacao == TLigacao::Antes)
        EXPECT_EQ(Cabecalho(banco), cabecalho);
    else
        EXPECT_EQ(Cabecalho(banco, true), cabecalhoSemContadores);
    EXPECT_EQ(TestFb::QueryColumn(Servidor->Connection(banco), QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"),
                                  Servidor->Password),
              std::vector<QString>{QStringLiteral("0")});
    EXPECT_EQ(TestFb::QueryColumn(Servidor->Connection(banco),
                                  QStringLiteral("SELECT COALESCE(TRIM(RDB$CHARACTER_SET_NAME), 'NONE') FROM RDB$DATABASE"),
                                  Servidor->Password),
              std::vector<QString>{QString::fromLatin1(c.Conjunto)});
    if (c.Ligacao != TLigacao::Nenhuma) {
        EXPECT_EQ(QFileInfo(aqui).symLinkTarget(), banco);
        EXPECT_EQ(QDir(outra->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("ERP.FDB")});
    }
    EXPECT_FALSE(Existe("ERPIMG.FDB"));
    EXPECT_TRUE(QFileInfo::exists(Controle()));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, InicioNaoRefeito,
    testing::Values(
        TNaoRefeito{"ALinkToACutDatabaseElsewhere", TLigacao::Antes, {}, "NONE", NaoEArquivoDaPasta},
        // put there after the first look, right before the drop: the drop would follow it
        TNaoRefeito{"ALinkPutInItsPlaceOnceItWasLookedInto", TLigacao::AposExame, {}, "NONE", NaoEArquivoDaPasta},
        TNaoRefeito{"ATableWithoutRows", TLigacao::Nenhuma, {"CREATE TABLE NOTAS (TEXTO VARCHAR(20))"}, "NONE", GuardaDados},
        TNaoRefeito{"AProcedure", TLigacao::Nenhuma, {"CREATE PROCEDURE NADA AS BEGIN END"}, "NONE", GuardaDados},
        TNaoRefeito{"AGenerator", TLigacao::Nenhuma, {"CREATE SEQUENCE CONTADOR"}, "NONE", GuardaDados},
        TNaoRefeito{"AStoredFunction", TLigacao::Nenhuma, {"CREATE FUNCTION UM RETURNS INTEGER AS BEGIN RETURN 1; END"}, "NONE",
                    GuardaDados},
        TNaoRefeito{"AnException", TLigacao::Nenhuma, {"CREATE EXCEPTION E_NOTA 'nota'"}, "NONE", GuardaDados},
        TNaoRefeito{"ADomain", TLigacao::Nenhuma, {"CREATE DOMAIN D_NOTA AS VARCHAR(20)"}, "NONE", GuardaDados},
        TNaoRefeito{"ARole", TLigacao::Nenhuma, {"CREATE ROLE LEITOR"}, "NONE", GuardaDados},
        TNaoRefeito{"AnEmptyPackage", TLigacao::Nenhuma, {"CREATE PACKAGE VAZIO AS BEGIN END"}, "NONE", GuardaDados},
        TNaoRefeito{"ATriggerOfTheDatabase", TLigacao::Nenhuma, {"CREATE TRIGGER AO_CONECTAR ON CONNECT AS BEGIN END"}, "NONE",
                    GuardaDados},
        TNaoRefeito{"ATriggerOnDdl", TLigacao::Nenhuma, {"CREATE TRIGGER ANTES_DDL BEFORE ANY DDL STATEMENT AS BEGIN END"}, "NONE",
                    GuardaDados},
        TNaoRefeito{"ACollation", TLigacao::Nenhuma, {"CREATE COLLATION PTBR_CI FOR WIN1252 FROM WIN_PTBR CASE INSENSITIVE"}, "NONE",
                    GuardaDados},
        TNaoRefeito{"ACommentOnTheDatabase", TLigacao::Nenhuma, {"COMMENT ON DATABASE IS 'nota'"}, "NONE", GuardaDados},
        TNaoRefeito{"AFilter", TLigacao::Nenhuma,
                    {"DECLARE FILTER F_NOTA INPUT_TYPE 1 OUTPUT_TYPE -4 ENTRY_POINT 'f_nota' MODULE_NAME 'filtros'"}, "NONE",
                    GuardaDados},
        TNaoRefeito{"AnotherCharacterSet", TLigacao::Nenhuma, {"ALTER DATABASE SET DEFAULT CHARACTER SET UTF8"}, "UTF8",
                    " não foi concluído e tem o conjunto de caracteres UTF8, que a criação feita por este programa não dá: o "
                    "sistema não pode ser instalado nele, e ele não será apagado.\r\nSe ele não guarda dados necessários, "
                    "apague o arquivo %1ERP.FDB e inicie o programa de novo neste terminal; senão, contate o suporte."}),
    [](const testing::TestParamInfo<TNaoRefeito> &i) { return std::string(i.param.Nome); });

// A cut database is taken away to be made again without ever acting on its name after the look: what
// someone puts there between the look and the removal (a link to a database in another folder, or
// that database itself) goes back where it stood, whole, and the start says what is wrong and ends.
struct TTrocaAntesDeApagar {
    const char *Nome;
    bool Ligacao;  // a link to the other database at the name, else that database moved there
    const char *Texto;  // the message after "O banco de dados " and the database; %1 the folder
};

void PrintTo(const TTrocaAntesDeApagar &c, std::ostream *os) { *os << c.Nome; }

class InicioTrocaAntesDeApagar : public InicioInterrompido, public testing::WithParamInterface<TTrocaAntesDeApagar> {};

TEST_P(InicioTrocaAntesDeApagar, WhatIsPutAtTheNameBeforeTheRemovalStaysWhole)
{
    const TTrocaAntesDeApagar &c = GetParam();
    const std::unique_ptr<QTemporaryDir> outra = PastaNoServidor(QStringLiteral("outra-XXXXXX"));
    ASSERT_TRUE(outra->isValid());
    const QString aqui = PastaNova + QStringLiteral("ERP.FDB");
    const QString dados = outra->path() + QStringLiteral("/OUTRA.FDB");
    TestFb::CreateDatabase(Servidor->Connection(dados), Servidor->Password);
    TestFb::Exec(Servidor->Connection(dados),
                 {QStringLiteral("CREATE TABLE NOTAS (TEXTO VARCHAR(20))"), QStringLiteral("INSERT INTO NOTAS VALUES ('guardada')")},
                 Servidor->Password);
    const QByteArray cabecalho = Cabecalho(dados);
    ASSERT_EQ(cabecalho.size(), 4096);
    CriaBancoCortado(aqui);
    AnotaCriacao();
    bool trocado = false;
    DefinePassoRefazBanco([&](const QString &nome, bool apagado) {
        if (apagado || nome != QLatin1String("ERP.FDB")) return;
        // the cut database goes elsewhere; the other one, or a link to it, takes its place
        ASSERT_TRUE(QFile::rename(aqui, outra->path() + QStringLiteral("/ERP.FDB")));
        if (c.Ligacao)
            ASSERT_TRUE(QFile::link(dados, aqui));
        else
            ASSERT_TRUE(QFile::rename(dados, aqui));
        trocado = true;
    });
    const QString lugar = c.Ligacao ? dados : aqui;  // where the other database is then

    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    ASSERT_TRUE(trocado);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Texto, QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco + QStringLiteral("ERP.FDB") +
                                 QString::fromUtf8(c.Texto).arg(PastaNova));
    EXPECT_EQ(msgs[0].Titulo, QStringLiteral("Banco de dados incompleto"));
    EXPECT_TRUE(Servicos->Encerrou());
    // back at the name as it was put there, and nothing left aside in the folder
    if (c.Ligacao)
        EXPECT_EQ(QFileInfo(aqui).symLinkTarget(), dados);
    else
        EXPECT_EQ(Os::Entrada(aqui), Os::TEntrada::Arquivo);
    EXPECT_EQ(QDir(PastaNova).entryList({QStringLiteral("ERP.FDB*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("ERP.FDB")});
    // the other database whole: not a byte of its header changed, its data there
    EXPECT_EQ(Cabecalho(lugar), cabecalho);
    EXPECT_EQ(TestFb::QueryColumn(Servidor->Connection(lugar), QStringLiteral("SELECT TEXTO FROM NOTAS"), Servidor->Password),
              std::vector<QString>{QStringLiteral("guardada")});
}

INSTANTIATE_TEST_SUITE_P(
    Casos, InicioTrocaAntesDeApagar,
    testing::Values(TTrocaAntesDeApagar{"ALinkToADatabaseElsewhere", true, NaoEArquivoDaPasta},
                    TTrocaAntesDeApagar{"AnotherDatabaseMovedThere", false,
                                        " não foi concluído: a sua criação foi interrompida antes de receber o conjunto de "
                                        "caracteres WIN1252, e ele não pôde ser apagado para ser criado de novo.\r\nMotivo: o "
                                        "arquivo %1ERP.FDB foi trocado depois de examinado\r\nFeche os programas que o usam e "
                                        "inicie o programa de novo neste terminal."}),
    [](const testing::TestParamInfo<TTrocaAntesDeApagar> &i) { return std::string(i.param.Nome); });

// A database the start creates is made only at a name where nothing at all stands: the server
// follows a link, a dangling one too, and would make and build the database wherever it leads. A
// link there is named with what to do, and the start ends, the link as it was and nothing made
// where it leads; one put there while the server creates is found right after, and named too.
struct TNomeOcupado {
    const char *Nome;
    const char *Banco;  // the name the link stands at
    enum { NovaInstalacao, NoArquivoDeCriacao, AposApagar, AposApagarUmBanco, NaCriacao } Quando;
    const char *Texto;  // the last message after "O banco de dados <BDADOSPATH><Banco>"; %1 the folder, %2 the name
};

void PrintTo(const TNomeOcupado &c, std::ostream *os) { *os << c.Nome; }

const char *const NomeOcupado =
    " não será criado: já existe %1%2 (uma ligação, mesmo que não leve a lugar nenhum, uma pasta ou outro arquivo), e nada é "
    "criado através dele nem sobre ele.\r\nRemova %1%2 para que o banco de dados seja criado ali, e inicie o programa de novo "
    "neste terminal.";

class InicioNomeOcupado : public InicioInterrompido, public testing::WithParamInterface<TNomeOcupado> {};

TEST_P(InicioNomeOcupado, ALinkAtANameTheStartCreatesIsNamedAndNothingIsMadeThrough)
{
    const TNomeOcupado &c = GetParam();
    const std::unique_ptr<QTemporaryDir> outra = PastaNoServidor(QStringLiteral("outra-XXXXXX"));
    ASSERT_TRUE(outra->isValid());
    const QString nome = QString::fromLatin1(c.Banco);
    const QString aqui = PastaNova + nome;
    const QString longe = outra->path() + QStringLiteral("/NOVO.FDB");
    const auto liga = [&] { ASSERT_TRUE(QFile::link(longe, aqui)); };
    QByteArray inteiro;  // the other folder's database, every byte
    auto atualizador = std::make_shared<TAtualizadorComPasso>();
    DefineAtualizadorEsquema(atualizador);
    switch (c.Quando) {
    case TNomeOcupado::NovaInstalacao:
        liga();
        break;
    case TNomeOcupado::NoArquivoDeCriacao:
        // the main database made whole by an earlier start, which listed all three
        ErpSchema::CriaBancoFirebird(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")), QStringLiteral("SYSDBA"),
                                     Servidor->Password);
        AnotaCriacao();
        liga();
        break;
    case TNomeOcupado::AposApagarUmBanco:
        // another folder's database, whole and in use: the link leads there
        TestFb::CreateDatabase(Servidor->Connection(longe), Servidor->Password);
        TestFb::Exec(Servidor->Connection(longe),
                     {QStringLiteral("CREATE TABLE NOTAS (TEXTO VARCHAR(20))"), QStringLiteral("INSERT INTO NOTAS VALUES ('guardada')")},
                     Servidor->Password);
        {
            QFile f(longe);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            inteiro = f.readAll();
        }
        [[fallthrough]];
    case TNomeOcupado::AposApagar:
        CriaBancoCortado(aqui);
        AnotaCriacao();
        DefinePassoRefazBanco([&](const QString &, bool apagado) {
            if (apagado) liga();
        });
        break;
    case TNomeOcupado::NaCriacao:
        atualizador->AntesDeCriar = liga;  // after the start looked at the name
        break;
    }
    // What the server made where the link leads, as it made it: its header, forced writes on.
    auto servicos = std::make_shared<TServicosAtentos>();
    QByteArray cabecalho;
    servicos->Inicio = QStringLiteral("Banco de dados criado com sucesso: ");
    servicos->Ao = [&] { cabecalho = Cabecalho(longe); };
    Servicos = servicos;
    DefineServicosUsuario(servicos);
    Servicos->Responde(true);

    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back().Texto, QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco + nome +
                                     QString::fromUtf8(c.Texto).arg(PastaNova, nome))
        << msgs.back().Texto.toStdString();
    EXPECT_EQ(msgs.back().Titulo, QStringLiteral("Banco de dados incompleto"));
    EXPECT_EQ(msgs.back().Especie, QLatin1Char('E'));
    EXPECT_TRUE(Servicos->Encerrou());
    // before it, only the question of a new installation and the creations of the databases before it
    QStringList antes;
    for (std::size_t i = 0; i + 1 < msgs.size(); ++i) antes << msgs[i].Texto.section(QLatin1Char('\r'), -1);
    QStringList esperadas;
    if (c.Quando == TNomeOcupado::NovaInstalacao || c.Quando == TNomeOcupado::NaCriacao)
        esperadas << QStringLiteral("Banco de dados não encontrado, deseja criá-lo agora?");
    if (c.Quando == TNomeOcupado::NaCriacao)
        esperadas << QStringLiteral("Banco de dados criado com sucesso: ") + Variaveis().CaminhoBanco + nome;
    EXPECT_EQ(antes, esperadas);
    // the link as it was; where it leads, only what the server made while it created (the window
    // between the last look and its own)
    EXPECT_EQ(QFileInfo(aqui).symLinkTarget(), longe);
    EXPECT_EQ(QDir(outra->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              c.Quando == TNomeOcupado::NaCriacao || c.Quando == TNomeOcupado::AposApagarUmBanco ? QStringList{QStringLiteral("NOVO.FDB")}
                                                                                                  : QStringList{});
    if (c.Quando == TNomeOcupado::AposApagarUmBanco) {
        // nothing was built, switched or written there: every byte as it was
        QFile f(longe);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == inteiro) << "the other folder's database was changed";
        EXPECT_EQ(TestFb::QueryColumn(Servidor->Connection(longe), QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"),
                                      Servidor->Password),
                  std::vector<QString>{QStringLiteral("1")});
    }
    if (c.Quando == TNomeOcupado::NaCriacao) {
        // nothing was switched through the link: not a byte of that database's header changed since
        // the server made it, and its forced writes are on, as it made them
        ASSERT_EQ(cabecalho.size(), 4096);
        EXPECT_EQ(Cabecalho(longe), cabecalho);
        EXPECT_EQ(TestFb::QueryColumn(Servidor->Connection(longe), QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"),
                                      Servidor->Password),
                  std::vector<QString>{QStringLiteral("1")});
    }
    for (const char *n : {"ERPIMG.FDB", "ERPLOG.FDB"})
        if (nome != QLatin1String(n)) {
            EXPECT_FALSE(Existe(n)) << n;
        }
    // no forced writes were switched anywhere: the log says nothing of them
    for (const QString &l : LeLinhas(ArquivoLogErro())) EXPECT_FALSE(l.contains(QStringLiteral("Gravação forçada"))) << l.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, InicioNomeOcupado,
    testing::Values(
        TNomeOcupado{"TheMainDatabaseOfANewInstallation", "ERP.FDB", TNomeOcupado::NovaInstalacao, NomeOcupado},
        TNomeOcupado{"ADatabaseTheCreationFileLists", "ERPIMG.FDB", TNomeOcupado::NoArquivoDeCriacao, NomeOcupado},
        TNomeOcupado{"ADatabaseRightAfterItsDropToBeMadeAgain", "ERP.FDB", TNomeOcupado::AposApagar, NomeOcupado},
        // the name is new once the start took the cut database away: nothing is looked up there again
        TNomeOcupado{"AWholeDatabaseLinkedRightAfterTheDrop", "ERP.FDB", TNomeOcupado::AposApagarUmBanco, NomeOcupado},
        TNomeOcupado{"ALinkPutThereWhileTheServerCreates", "ERP.FDB", TNomeOcupado::NaCriacao,
                     " foi criado, mas %1%2 não é um arquivo comum da pasta %1 (é uma ligação, ou o seu caminho real fica fora "
                     "dela): o servidor pode tê-lo criado em outro lugar, e o sistema não será instalado nele.\r\nVerifique "
                     "aonde %1%2 leva, remova-o e inicie o programa de novo neste terminal."}),
    [](const testing::TestParamInfo<TNomeOcupado> &i) { return std::string(i.param.Nome); });

// A first start killed during the build, and a client terminal started before the server's: the
// client finishes the build and shows nobody the default users' passwords (it stores none); the
// next start on the server terminal sets them and shows them, once.
TEST_F(InicioInterrompido, AClientTerminalThatFinishesTheBuildLeavesThePasswordsToTheServerTerminal)
{
    ASSERT_TRUE(IniciaFilho(QStringLiteral("Verificando"))) << Relato();
    MataFilho();
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T01"));
    Servicos->Chamadas.clear();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    QStringList textos;
    for (const auto &m : Servicos->Mensagens()) textos << m.Texto;
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_EQ(textos.last(), QStringLiteral("Verificação do banco de dados executada com sucesso!"));
    for (const QString &t : textos) {
        EXPECT_FALSE(t.contains(QStringLiteral("SUPERVISOR")) || t.contains(QStringLiteral("Usuários padrão"))) << t.toStdString();
    }
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM USR")).at(0), QStringLiteral("0"));

    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T00"));
    Servicos->Chamadas.clear();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    for (const auto &m : Servicos->Mensagens()) EXPECT_FALSE(m.Pergunta()) << m.Texto.toStdString();
    ConfereSenhasMostradas();
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QStringLiteral("1")) << n;
    EXPECT_FALSE(QFileInfo::exists(Controle()));

    Servicos->Chamadas.clear();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_TRUE(Servicos->Mensagens().empty());
}

// A file someone else makes at the main database's name right after the start looked there (another
// terminal's creation, its new file still empty in its first moments) makes the start's own creation
// fail, and is never taken away.
TEST_F(InicioInterrompido, AFileAnotherMadeAtTheNameAfterTheLookIsNeverTakenAway)
{
    const QString aqui = PastaNova + QStringLiteral("ERP.FDB");
    const QByteArray nome = QFile::encodeName(aqui);
    struct stat outro{};
    auto atualizador = std::make_shared<TAtualizadorComPasso>();
    atualizador->AntesDeCriar = [&] {
        if (outro.st_ino != 0) return;  // the main database comes first
        const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ::fstat(fd, &outro);
        ::close(fd);
    };
    DefineAtualizadorEsquema(atualizador);
    Servicos->Responde(true);
    try {  // it ends on the missing main database, whichever way
        LeConfiguracaoComoDito(QStringLiteral("001"));
    } catch (const std::exception &) {
    }
    ASSERT_NE(outro.st_ino, 0u);
    QStringList falhas;
    for (const auto &m : Servicos->Mensagens())
        if (m.Texto.startsWith(QStringLiteral("Erro ao executar o script de criação do banco de dados.")))
            falhas << m.Texto.section(QStringLiteral("\r\n"), 1, 1);
    EXPECT_EQ(falhas.value(0), QStringLiteral("Path do banco de dados: ") + Variaveis().CaminhoBanco + QStringLiteral("ERP.FDB"))
        << falhas.join(QLatin1Char('\n')).toStdString();
    struct stat agora{};
    ASSERT_EQ(::lstat(nome.constData(), &agora), 0) << "the other's file was taken away";
    EXPECT_EQ(agora.st_dev, outro.st_dev);
    EXPECT_EQ(agora.st_ino, outro.st_ino);
    EXPECT_EQ(agora.st_size, 0);
}

// The databases' folder on a disk of its own, `bytes` big: the disk fills up as a real one does, and
// is given room later without losing what it holds. Only root may mount one.
class TDiscoProprio {
public:
    TDiscoProprio(const QString &pasta, qint64 bytes) : FPasta(QFile::encodeName(pasta))
    {
        // Its owner's and the server's group's, as the folder it is mounted on.
        struct stat st{};
        ::stat(FPasta.constData(), &st);
        const QByteArray opcoes = "mode=0770,gid=" + QByteArray::number(st.st_gid) + ",size=" + QByteArray::number(bytes);
        FMontado = ::mount("tmpfs", FPasta.constData(), "tmpfs", MS_NOSUID | MS_NODEV, opcoes.constData()) == 0;
    }
    ~TDiscoProprio()
    {
        if (FMontado) ::umount2(FPasta.constData(), MNT_DETACH);  // the server may still hold a file there
    }
    TDiscoProprio(const TDiscoProprio &) = delete;
    TDiscoProprio &operator=(const TDiscoProprio &) = delete;
    bool Montado() const { return FMontado; }
    bool Aumenta(qint64 bytes)
    {
        const QByteArray opcoes = "size=" + QByteArray::number(bytes);
        return ::mount("tmpfs", FPasta.constData(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV, opcoes.constData()) == 0;
    }

private:
    QByteArray FPasta;
    bool FMontado = false;
};

// A first start on a disk that fills up inside the creation of the main database, once the server
// has written its first pages there: the creation fails, and takes away what it wrote (the other two
// fail likewise). Once there is room, the next start creates the three and the installation is whole.
TEST_F(InicioInterrompido, ACreationThatFailsAfterWritingOnAFullDiskTakesAwayWhatItWrote)
{
    if (::geteuid() != 0) GTEST_SKIP() << "a full disk of the folder's own is a file system mounted there, which only root may do";
    // A test program of root's mounts in a namespace of its own, which the suite's shared server does
    // not see: a server of the test's, started from it, shares the namespace and so the mount.
    if (!qEnvironmentVariableIsEmpty("TV_MONTAGEM_PROPRIA")) {
        ServidorDoTeste = std::make_unique<TestFb::TPrivateServer>();
        ASSERT_TRUE(ServidorDoTeste->Started()) << ServidorDoTeste->Log().toStdString();
        Servidor = ServidorDoTeste->Info();
        PastaNova = ServidorDoTeste->DataPath(QString());
        AjustesBanco().SenhaAdministrador = Servidor->Password;
        EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T00"));
    }
    TDiscoProprio disco(PastaNova, 64 * 1024);
    if (!disco.Montado()) GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
    auto servicos = std::make_shared<TServicosAtentos>();
    qint64 naFalha = -1;  // the size of the main database's file as its creation failed
    servicos->Inicio = QStringLiteral("Erro ao executar o script de criação do banco de dados.");
    servicos->Ao = [&] {
        if (naFalha < 0) naFalha = QFileInfo(PastaNova + QStringLiteral("ERP.FDB")).size();
    };
    Servicos = servicos;
    DefineServicosUsuario(servicos);
    Servicos->Responde(true);  // create the databases
    try {  // it ends on the missing main database, whichever way
        LeConfiguracaoComoDito(QStringLiteral("001"));
    } catch (const std::exception &) {
    }
    ASSERT_GT(naFalha, 4096) << "the creation did not fail after writing its first pages";
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_EQ(Os::Entrada(PastaNova + QString::fromLatin1(n)), Os::TEntrada::Nada) << n;

    ASSERT_TRUE(disco.Aumenta(qint64(512) * 1024 * 1024)) << std::strerror(errno);
    Modulos = std::make_unique<TModulosDados>();
    ConfereSegundoInicio(true);
}

// A first start on a full disk leaves an empty file at each database's name, and no creation file
// (its write failed too). No database is that small: the next start on the server terminal takes
// each for none, asks as for a new installation and creates them, and the installation is whole.
TEST_F(InicioInterrompido, EmptyFilesAtTheDatabasesNamesAreNoDatabases)
{
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) {
        QFile f(PastaNova + QString::fromLatin1(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << n;
    }
    ASSERT_FALSE(QFileInfo::exists(Controle()));
    ConfereSegundoInicio(true);
}

// The first start on a server that runs out of room inside the creation of the main database, once
// it has made the file: its file size is limited as a full disk limits it, so that it cannot size the
// new database's lock table either, and goes down. The failed creation takes away the empty file it
// made; once the server is back with room, the next start creates the three and the installation is
// whole.
class InicioDiscoCheio : public InicioInterrompido {
protected:
    void SetUp() override
    {
        InicioInterrompido::SetUp();
        if (HasFatalFailure()) return;
        // A write past the limit fails as on a full disk, instead of ending the server at once.
        const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
        Privado = std::make_unique<TestFb::TPrivateServer>();
        std::signal(SIGXFSZ, sinal);
        ASSERT_TRUE(Privado->Started()) << Privado->Log().toStdString();
        Servidor = Privado->Info();
        PastaNova = Privado->DataPath(QString());
        if (Real()) {
            // A small file system of its own at the databases' folder, after the server started: as a
            // child of this program it sees the mount. Its group may write there, as in the folder above.
            const QString pasta = Privado->DataPath(QStringLiteral("disco"));
            Disco = std::make_unique<TDiscoPequeno>(pasta, 1 << 20);
            if (!Disco->Valido()) GTEST_SKIP() << Disco->Motivo();
            struct stat acima{};
            const QByteArray nome = QFile::encodeName(pasta);
            ASSERT_TRUE(::stat(QFile::encodeName(PastaNova).constData(), &acima) == 0 &&
                        ::chown(nome.constData(), uid_t(-1), acima.st_gid) == 0 && ::chmod(nome.constData(), 0770) == 0)
                << std::strerror(errno);
            PastaNova = pasta + QLatin1Char('/');
        }
        AjustesBanco().SenhaAdministrador = Servidor->Password;
        EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T00"));
    }
    // The disk fills up once the server runs, its first connection having sized what every one needs.
    // Its security database is held open all the while: opened anew, as the server does some seconds
    // after the last login, it would write past the limit, and no login would get through.
    void EncheDisco()
    {
        Seguranca = std::make_unique<TOutroPrograma>();
        ASSERT_TRUE(Seguranca->Anexa(Servidor->Connection(QStringLiteral("security.db")), Servidor->Password))
            << Seguranca->Saida().toStdString();
        if (Real()) {
            ASSERT_TRUE(Disco->Encher());
        } else {
            ASSERT_TRUE(Privado->LimitFileSize(64 * 1024));
        }
    }
    // Room again: the small file system emptied and grown, or the server started anew without its
    // limit.
    void EsvaziaDisco()
    {
        if (Real()) {
            Disco->Esvaziar();
            ASSERT_TRUE(Disco->Aumentar(qint64(512) << 20)) << std::strerror(errno);
        } else {
            ASSERT_TRUE(Privado->Restart()) << Privado->Log().toStdString();
        }
    }
    // The disk that fills is a file system that really does, not the server's file-size limit.
    virtual bool Real() const { return false; }
    std::unique_ptr<TestFb::TPrivateServer> Privado;
    std::unique_ptr<TOutroPrograma> Seguranca;
    std::unique_ptr<TDiscoPequeno> Disco;  // gone before the server: detached, while it may still hold a file there
    void CriacaoNoDiscoCheio(bool segura);
    void OutroNoLugar();
};

// The same on a disk that really fills up: the server stays up, and only its writes in the
// databases' folder fail.
class InicioDiscoCheioReal : public InicioDiscoCheio {
protected:
    bool Real() const override { return true; }
};

// A creation on a full disk fails inside the server's own write, and the start takes away the empty
// file it made; with `segura`, something (as the server in its own end) still holds the file when the
// start comes to take it away, and lets go only once the start waits for it.
void InicioDiscoCheio::CriacaoNoDiscoCheio(bool segura)
{
    auto servicos = std::make_shared<TServicosAtentos>();
    QStringList naFalha;  // what stood at the main database's name as its creation failed
    QFile segurado(PastaNova + QStringLiteral("ERP.FDB"));
    int esperas = 0;
    servicos->Inicio = QStringLiteral("Erro ao executar o script de criação do banco de dados.");
    servicos->Ao = [&] {
        const QString erp = PastaNova + QStringLiteral("ERP.FDB");
        if (!naFalha.isEmpty())
            return;
        naFalha << QString::number(int(Os::Entrada(erp))) << QString::number(QFileInfo(erp).size());
        if (!segura || !segurado.open(QIODevice::ReadOnly))
            return;
        // Held from here on, once the server has let go of it itself.
        QDeadlineTimer prazo(60000);
        while (::flock(segurado.handle(), LOCK_EX | LOCK_NB) != 0 && !prazo.hasExpired()) QThread::msleep(20);
    };
    DefineEsperaServidorSoltar([&] {
        if (++esperas == 1) segurado.close();
    });
    Servicos = servicos;
    DefineServicosUsuario(servicos);
    Servicos->Responde(true);  // create the databases
    ASSERT_NO_FATAL_FAILURE(EncheDisco());
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    DefineEsperaServidorSoltar({});
    ASSERT_EQ(naFalha, (QStringList{QString::number(int(Os::TEntrada::Arquivo)), QStringLiteral("0")}))
        << "the creation did not fail inside the server's own write";
    if (segura) {
        EXPECT_EQ(esperas, 1) << "the file was not held when the start came to take it away";
    }
    // The creation's own message says why, and the start ends on it: no other creation, no question
    // of a server that has gone, no engine's message of a database that is not there.
    QStringList textos;
    for (const auto &m : Servicos->Mensagens()) textos << m.Texto.section(QLatin1Char('\r'), -1);
    ASSERT_EQ(textos.size(), 2) << textos.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(textos[0], QStringLiteral("Banco de dados não encontrado, deseja criá-lo agora?"));
    EXPECT_TRUE(Servicos->Mensagens()[1].Texto.startsWith(QStringLiteral("Erro ao executar o script de criação do banco de dados.")));
    ASSERT_FALSE(Servicos->Chamadas.empty());
    EXPECT_EQ(Servicos->Chamadas.back().Tipo, TChamadaUsuario::Encerra);
    EXPECT_EQ(Servicos->Chamadas.back().Texto, QStringLiteral("Banco de dados não criado: ERP.FDB"));
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_EQ(Os::Entrada(PastaNova + QString::fromLatin1(n)), Os::TEntrada::Nada) << n;

    Modulos = std::make_unique<TModulosDados>();
    Seguranca.reset();
    ASSERT_NO_FATAL_FAILURE(EsvaziaDisco());
    ConfereSegundoInicio(true);
}

TEST_F(InicioDiscoCheio, ACreationThatFailsTakesAwayTheEmptyFileItMade)
{
    CriacaoNoDiscoCheio(false);
}

TEST_F(InicioDiscoCheio, AFailedCreationsFileStillHeldIsTakenAwayOnceLetGo)
{
    CriacaoNoDiscoCheio(true);
}

TEST_F(InicioDiscoCheioReal, ACreationThatFailsTakesAwayTheEmptyFileItMade)
{
    CriacaoNoDiscoCheio(false);
}

TEST_F(InicioDiscoCheioReal, AFailedCreationsFileStillHeldIsTakenAwayOnceLetGo)
{
    CriacaoNoDiscoCheio(true);
}

// Forced writes go off only while the start builds; before any box waits for the person (the
// passwords' box among them, which may stay up for long while other programs begin to use the
// databases) they are on again.
TEST_F(InicioPrograma, ForcedWritesAreOnAtEveryBoxAndOffOnlyWhileTheStartBuilds)
{
    auto servicos = std::make_shared<TServicosAtentos>();
    QStringList naCaixa;  // each database without forced writes as a box came up
    servicos->Ao = [&] {
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
            if (QFileInfo::exists(PastaNova + QString::fromLatin1(n)) && EscritaForcada(QString::fromLatin1(n)) != QLatin1String("1"))
                naCaixa << QString::number(servicos->Chamadas.size()) + QLatin1Char(' ') + QString::fromLatin1(n);
    };
    Servicos = servicos;
    DefineServicosUsuario(servicos);
    Servicos->Responde(true);
    QStringList naConstrucao;
    TNaConstrucao vigia([&] {
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) naConstrucao << EscritaForcada(QString::fromLatin1(n));
    });
    vigia.Arma();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    QStringList textos;
    for (const auto &m : Servicos->Mensagens()) textos << m.Texto.section(QLatin1Char('\r'), 0, 0);
    EXPECT_TRUE(naCaixa.isEmpty()) << naCaixa.join(QLatin1Char(',')).toStdString() << "\n" << textos.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(textos.filter(QStringLiteral("Usuários padrão criados")).size(), 1);
    ASSERT_EQ(vigia.Vezes, 1);
    EXPECT_EQ(naConstrucao, (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}))
        << LeLinhas(ArquivoLogErro()).join(QLatin1Char('\n')).toStdString();
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QStringLiteral("1")) << n;
}

// A first start switches off the forced writes of the databases it creates only where nobody at all is
// attached: one that another program of the ERP attached to (while its creation was told, or between
// the server's look and the switch) keeps them on throughout; the others are still built fast, and all
// end on.
struct TEmUso {
    const char *Nome;
    bool NaCriacao;  // else between the look and the switch
};

void PrintTo(const TEmUso &c, std::ostream *os) { *os << c.Nome; }

class InicioEmUso : public InicioInterrompido, public testing::WithParamInterface<TEmUso> {
protected:
    void TearDown() override
    {
        ErpSchema::DefineEntreOlharETrocar({});
        InicioInterrompido::TearDown();
    }
};

TEST_P(InicioEmUso, ADatabaseAnotherProgramUsesKeepsItsForcedWritesThroughout)
{
    const QString principal = Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB"));
    TOutroPrograma outro;
    const auto anexa = [&] {
        if (!outro.Anexado()) {
            ASSERT_TRUE(outro.Anexa(principal, Servidor->Password)) << outro.Saida().toStdString();
        }
    };
    if (!GetParam().NaCriacao)
        ErpSchema::DefineEntreOlharETrocar([&](const QString &arquivo, bool ligada) {
            if (!ligada && arquivo.endsWith(QStringLiteral("/ERP.FDB"))) anexa();
        });
    auto servicos = std::make_shared<TServicosAtentos>();
    QStringList naCaixa;
    servicos->Ao = [&] {
        if (GetParam().NaCriacao && QFileInfo::exists(PastaNova + QStringLiteral("ERP.FDB"))) anexa();
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
            if (QFileInfo::exists(PastaNova + QString::fromLatin1(n)) && EscritaForcada(QString::fromLatin1(n)) != QLatin1String("1"))
                naCaixa << QString::number(servicos->Chamadas.size()) + QLatin1Char(' ') + QString::fromLatin1(n);
    };
    Servicos = servicos;
    DefineServicosUsuario(servicos);
    Servicos->Responde(true);
    QStringList naConstrucao;
    TNaConstrucao vigia([&] {
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) naConstrucao << EscritaForcada(QString::fromLatin1(n));
    });
    vigia.Arma();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    ASSERT_TRUE(outro.Anexado()) << "the other program never attached";
    ASSERT_EQ(vigia.Vezes, 1);
    EXPECT_EQ(naConstrucao, (QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_TRUE(naCaixa.isEmpty()) << naCaixa.join(QLatin1Char(',')).toStdString();
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QStringLiteral("1")) << n;
    EXPECT_FALSE(QFileInfo::exists(Controle()));
    EXPECT_EQ(Servicos->Mensagens().back().Texto, QStringLiteral("Verificação do banco de dados executada com sucesso!"));
    const QStringList log = LeLinhas(ArquivoLogErro());
    ASSERT_EQ(log.size(), 3) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(" : Gravação forçada não desligada: o banco de dados está em uso por outra conexão")))
        << log[0].toStdString();
    EXPECT_EQ(log[1], Variaveis().CaminhoBanco + QStringLiteral("ERP.FDB"));
}

INSTANTIATE_TEST_SUITE_P(Casos, InicioEmUso,
                         testing::Values(TEmUso{"AttachedWhileItsCreationIsTold", true}, TEmUso{"AttachedBetweenTheLookAndTheSwitch", false}),
                         [](const testing::TestParamInfo<TEmUso> &i) { return std::string(i.param.Nome); });

// Another program of the ERP that attaches while a new installation builds keeps its databases'
// forced writes from being switched on (never while anyone else is attached): the person reads which
// are left without them and what to do; each later start on the server terminal tries again and says
// so while it cannot, and the first one after the program has gone switches them on.
TEST_F(InicioInterrompido, ForcedWritesAProgramAttachedDuringTheBuildKeptOffAreToldAndSwitchedOnByALaterStart)
{
    std::optional<TOutroPrograma> noPrincipal, noLog;
    noPrincipal.emplace();
    noLog.emplace();
    bool anexados = false;
    TNaConstrucao vigia([&] {
        anexados = noPrincipal->Anexa(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")), Servidor->Password) &&
                   noLog->Anexa(Servidor->Connection(PastaNova + QStringLiteral("ERPLOG.FDB")), Servidor->Password);
    });
    const auto avisos = [&] {
        QStringList r;
        for (const auto &m : Servicos->Mensagens())
            if (m.Texto.startsWith(QStringLiteral("Não foi possível ligar a gravação forçada"))) r << m.Texto;
        return r;
    };
    const auto cabecalhos = [&] {
        QString r;
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
            r += EscritaForcadaNoCabecalho(PastaNova + QString::fromLatin1(n)) ? QLatin1Char('1') : QLatin1Char('0');
        return r;
    };
    const QString emUso = QStringLiteral("\r\nMotivo: o banco de dados está em uso por outra conexão\r\n");
    // (the location is known once CONFIG.INI was read)
    const auto aviso = [&] {
        return QStringLiteral("Não foi possível ligar a gravação forçada (forced writes) destes bancos de dados, que ficam sem "
                              "ela:\r\n") +
               Variaveis().CaminhoBanco + QStringLiteral("ERP.FDB") + emUso + Variaveis().CaminhoBanco + QStringLiteral("ERPLOG.FDB") +
               emUso +
               QStringLiteral("Sem ela uma queda de energia pode danificar esses bancos de dados. Feche os programas do ERP em "
                              "todos os terminais e inicie este programa de novo neste terminal, o do servidor: ela será ligada "
                              "então. Até lá, cada início do programa no servidor tentará de novo e avisará enquanto não "
                              "conseguir.");
    };
    Servicos->Responde(true);
    vigia.Arma();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    ASSERT_EQ(vigia.Vezes, 1);
    ASSERT_TRUE(anexados) << noPrincipal->Saida().toStdString() << noLog->Saida().toStdString();
    EXPECT_EQ(avisos(), QStringList{aviso()});
    EXPECT_EQ(Servicos->Mensagens().back().Texto, QStringLiteral("Verificação do banco de dados executada com sucesso!"));
    EXPECT_EQ(cabecalhos(), QStringLiteral("010"));
    EXPECT_TRUE(QFileInfo::exists(Controle()));

    // a later start while the program is still there: tried again, and told again
    Servicos->Chamadas.clear();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_EQ(avisos(), QStringList{aviso()});
    EXPECT_EQ(cabecalhos(), QStringLiteral("010"));
    EXPECT_TRUE(QFileInfo::exists(Controle()));

    // once it has gone, the next start switches them on and has nothing to tell
    noPrincipal.reset();
    noLog.reset();
    Servicos->Chamadas.clear();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_TRUE(avisos().isEmpty()) << avisos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(cabecalhos(), QStringLiteral("111"));
    EXPECT_FALSE(QFileInfo::exists(Controle()));
}

// The engine's fault of a switch made while another attachment's write is still on its way: that
// write keeps the old file's lock, the switch fails, and nobody can open the database until it is let
// go. The test holds the main database's lock as such a write would, through the first try of the
// build's switch of its forced writes off, or through both tries: a switch that fails once is tried
// again and the build goes on fast; a database a failed switch leaves unreadable ends the start with
// what to do, and nothing is built on it.
struct TTravaNaTroca {
    const char *Nome;
    bool Ambas;
};

void PrintTo(const TTravaNaTroca &c, std::ostream *os) { *os << c.Nome; }

class InicioTravaNaTroca : public InicioInterrompido, public testing::WithParamInterface<TTravaNaTroca> {
protected:
    void TearDown() override
    {
        ErpSchema::DefineEntreOlharETrocar({});
        ErpSchema::DefineAposTrocaFalhar({});
        if (Trava >= 0) ::close(Trava);
        InicioInterrompido::TearDown();
    }
    int Trava = -1;
};

TEST_P(InicioTravaNaTroca, ASwitchThatFailsIsTriedAgainAndADatabaseItLeavesUnreadableIsNeverBuiltOn)
{
    const QString principal = PastaNova + QStringLiteral("ERP.FDB");
    int falhas = 0;
    ErpSchema::DefineEntreOlharETrocar([&](const QString &arquivo, bool ligada) {
        if (ligada || !arquivo.endsWith(QStringLiteral("/ERP.FDB")) || (falhas > 0 && !GetParam().Ambas)) return;
        Trava = ::open(QFile::encodeName(principal).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(Trava, 0) << std::strerror(errno);
        // nobody is attached by now: the server lets go of the file once the look has left
        const QDeadlineTimer prazo(60000);
        int r = 0;
        while ((r = ::flock(Trava, LOCK_EX | LOCK_NB)) != 0 && errno == EWOULDBLOCK && !prazo.hasExpired()) QThread::yieldCurrentThread();
        ASSERT_EQ(r, 0) << std::strerror(errno);
    });
    ErpSchema::DefineAposTrocaFalhar([&](const QString &arquivo, bool ligada, int tentativa) {
        if (ligada || !arquivo.endsWith(QStringLiteral("/ERP.FDB"))) return;
        ++falhas;
        if (tentativa == 1 && Trava >= 0) {  // the write has ended; in both, another comes before the next try
            ::close(Trava);
            Trava = -1;
        }
    });
    QStringList naConstrucao;
    TNaConstrucao vigia([&] {
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) naConstrucao << EscritaForcada(QString::fromLatin1(n));
    });
    vigia.Arma();
    Servicos->Responde(true);
    if (!GetParam().Ambas) {
        ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
        EXPECT_EQ(falhas, 1);
        ASSERT_EQ(vigia.Vezes, 1);
        EXPECT_EQ(naConstrucao, (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
        EXPECT_EQ(Servicos->Mensagens().back().Texto, QStringLiteral("Verificação do banco de dados executada com sucesso!"));
        EXPECT_TRUE(LeLinhas(ArquivoLogErro()).filter(QStringLiteral("Gravação forçada")).isEmpty())
            << LeLinhas(ArquivoLogErro()).join(QLatin1Char('\n')).toStdString();
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
            EXPECT_TRUE(EscritaForcadaNoCabecalho(PastaNova + QString::fromLatin1(n))) << n;
        EXPECT_FALSE(QFileInfo::exists(Controle()));
        return;
    }
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    EXPECT_EQ(falhas, 2);
    EXPECT_EQ(vigia.Vezes, 0);  // never built on
    const auto msgs = Servicos->Mensagens();
    ASSERT_FALSE(msgs.empty());
    const QString inicio = QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco +
                           QStringLiteral("ERP.FDB não pode ser aberto depois da troca da sua gravação forçada (forced writes), e "
                                          "nada será construído nele.\r\nMotivo: ");
    const QString fim = QStringLiteral("\r\nFeche os programas que o usam e inicie o programa de novo neste terminal; se o erro "
                                       "continuar, contate o suporte.");
    EXPECT_TRUE(msgs.back().Texto.startsWith(inicio) && msgs.back().Texto.endsWith(fim)) << msgs.back().Texto.toStdString();
    EXPECT_EQ(msgs.back().Titulo, QStringLiteral("Banco de dados incompleto"));
    EXPECT_TRUE(Servicos->Encerrou());
    EXPECT_TRUE(QFileInfo::exists(Controle()));
}

INSTANTIATE_TEST_SUITE_P(Casos, InicioTravaNaTroca,
                         testing::Values(TTravaNaTroca{"ThroughOneTry", false}, TTravaNaTroca{"ThroughBothTries", true}),
                         [](const testing::TestParamInfo<TTravaNaTroca> &i) { return std::string(i.param.Nome); });

// Another program of the ERP that writes to the main database from the moment it is created until the
// start has ended: no switch of its forced writes is ever begun under it (a switch reopens the file
// under its writes), it sees no error, and the start ends whole with the database's forced writes on.
TEST_F(InicioInterrompido, AProgramThatWritesThroughTheWholeStartSeesNoErrorAndNothingIsSwitchedUnderIt)
{
    const QString principal = Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB"));
    std::mutex m;
    std::condition_variable cv;
    bool gravou = false, para = false;
    QString erro;
    int linhas = 0;
    std::thread escritor;
    const auto escreve = [&] {
        try {
            Fb::TFbConnectOptions o;
            o.Database = principal;
            o.UserName = QStringLiteral("SYSDBA");
            o.Password = Servidor->Password;
            Fb::TFbConnection c(o);
            c.Open();
            c.StartTransaction();
            c.ExecSQL(QStringLiteral("CREATE TABLE TESTE_ESCRITA (N INTEGER)"));
            c.Commit();
            for (int n = 1;; ++n) {
                c.StartTransaction();
                c.ExecSQL(QStringLiteral("INSERT INTO TESTE_ESCRITA (N) VALUES (%1)").arg(n));
                c.Commit();
                std::lock_guard<std::mutex> l(m);
                linhas = n;
                gravou = true;
                cv.notify_all();
                if (para) break;
            }
            c.Close();
        } catch (const std::exception &e) {
            std::lock_guard<std::mutex> l(m);
            erro = QString::fromUtf8(e.what());
            gravou = true;
            cv.notify_all();
        }
    };
    QStringList trocas;  // each switch the start began, with whether the program was writing then
    ErpSchema::DefineEntreOlharETrocar([&](const QString &arquivo, bool ligada) {
        if (PondoEsquema) return;  // the test's own
        std::lock_guard<std::mutex> l(m);
        trocas << QFileInfo(arquivo).fileName() + (ligada ? QStringLiteral(" on") : QStringLiteral(" off")) +
                      (escritor.joinable() && !para ? QStringLiteral(" under the writer") : QString());
    });
    struct TLimpa {
        std::function<void()> F;
        ~TLimpa() { F(); }
    } limpa{[&] {
        ErpSchema::DefineEntreOlharETrocar({});
        {
            std::lock_guard<std::mutex> l(m);
            para = true;
        }
        if (escritor.joinable()) escritor.join();
    }};
    auto servicos = std::make_shared<TServicosAtentos>();
    servicos->Inicio = QStringLiteral("Banco de dados criado com sucesso: ");
    servicos->Ao = [&] {
        if (escritor.joinable() || !QFileInfo::exists(PastaNova + QStringLiteral("ERP.FDB"))) return;
        escritor = std::thread(escreve);
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return gravou; });  // attached and writing before the start goes on
    };
    Servicos = servicos;
    DefineServicosUsuario(servicos);
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_EQ(Servicos->Mensagens().back().Texto, QStringLiteral("Verificação do banco de dados executada com sucesso!"));
    limpa.F();
    ASSERT_TRUE(gravou) << "the program never wrote";
    EXPECT_EQ(erro, QString());
    EXPECT_GT(linhas, 0);
    EXPECT_TRUE(trocas.filter(QStringLiteral("ERP.FDB")).isEmpty()) << trocas.join(QLatin1Char('\n')).toStdString();
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_TRUE(EscritaForcadaNoCabecalho(PastaNova + QString::fromLatin1(n))) << n;
    EXPECT_FALSE(QFileInfo::exists(Controle()));
}

// A start that ends while it builds (the check raises) switches on, on its way out, the forced writes
// it switched off for the build, with its own attachments to them closed first (they would count as
// someone else's): none of the three is left without them.
class TAtualizadorQueFalha : public TAtualizadorErpPrograma {
public:
    void VERIFICA_TABELAS1() override { throw Exception(QStringLiteral("falha simulada na construção")); }
};

TEST_F(InicioInterrompido, AStartThatEndsInTheBuildLeavesNoDatabaseWithoutForcedWrites)
{
    DefineAtualizadorEsquema(std::make_shared<TAtualizadorQueFalha>());
    Servicos->Responde(true);
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), Exception);
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_TRUE(EscritaForcadaNoCabecalho(PastaNova + QString::fromLatin1(n))) << n;
    EXPECT_TRUE(QFileInfo::exists(Controle()));
    EXPECT_TRUE(LeLinhas(ArquivoLogErro()).filter(QStringLiteral("Gravação forçada")).isEmpty())
        << LeLinhas(ArquivoLogErro()).join(QLatin1Char('\n')).toStdString();
}

// A failed creation's file is noted by its identity for the next start to take away: another file put
// at that name since (another terminal's database in its first moments, which the server cannot open
// yet) is never taken for it.
TEST_F(InicioInterrompido, AnotherFileAtTheNameOfANotedFailedCreationIsNeverTakenAway)
{
    const QString aqui = PastaNova + QStringLiteral("ERP.FDB");
    AnotaCriacao();
    {
        QFile f(aqui);  // what the failed creation left, since taken away by hand
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("criacao que falhou"), 18);
    }
    struct stat falha{};
    ASSERT_EQ(::lstat(QFile::encodeName(aqui).constData(), &falha), 0);
    QString erro;
    ASSERT_TRUE(AnotaCriacaoFalha(Controle(), QStringLiteral("127.0.0.1/%1:%2").arg(Servidor->Port).arg(PastaNova),
                                  {QStringLiteral("ERP.FDB"), QStringLiteral("ERPIMG.FDB"), QStringLiteral("ERPLOG.FDB")},
                                  {QStringLiteral("ERP.FDB"), quint64(falha.st_dev), quint64(falha.st_ino)}, erro))
        << erro.toStdString();
    // the other file comes first, then the failed one goes: the other never has the noted identity
    const QString outro = PastaNova + QStringLiteral("outro.tmp");
    {
        QFile f(outro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("outro terminal"), 14);
    }
    ASSERT_EQ(::rename(QFile::encodeName(outro).constData(), QFile::encodeName(aqui).constData()), 0) << std::strerror(errno);
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_TRUE(msgs[0].Texto.startsWith(QStringLiteral("Não foi possível abrir o banco de dados ") + Variaveis().CaminhoBanco +
                                         QStringLiteral("ERP.FDB, criado por um início anterior que não terminou.")))
        << msgs[0].Texto.toStdString();
    QFile f(aqui);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("outro terminal"));
}

// A link put in place of a database while the first start builds it (the database moved to another
// folder) is never switched nor built through: the start refuses to go on building on it, the
// database where it leads keeps its forced writes as they were (off, as the build had them), logged,
// and its header keeps every byte but the counters.
TEST_F(InicioInterrompido, ALinkPutInPlaceOfADatabaseWhileTheStartBuildsIsNeverSwitchedNorBuiltThrough)
{
    const std::unique_ptr<QTemporaryDir> outra = PastaNoServidor(QStringLiteral("outra-XXXXXX"));
    ASSERT_TRUE(outra->isValid());
    const QString aqui = PastaNova + QStringLiteral("ERPLOG.FDB");
    const QString longe = outra->path() + QStringLiteral("/ERPLOG.FDB");
    QByteArray cabecalho;
    TNaConstrucao vigia([&] {
        ASSERT_EQ(EscritaForcada(QStringLiteral("ERPLOG.FDB")), QStringLiteral("0"));
        ASSERT_TRUE(QFile::rename(aqui, longe));
        ASSERT_TRUE(QFile::link(longe, aqui));
        cabecalho = Cabecalho(longe, true);
    });
    vigia.Arma();
    Servicos->Responde(true);
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    ASSERT_EQ(vigia.Vezes, 1);
    const auto msgs = Servicos->Mensagens();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back().Texto,
              QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco + QStringLiteral("ERPLOG.FDB não será construído: ") + aqui +
                  QStringLiteral(" não é um arquivo comum da pasta ") + PastaNova +
                  QStringLiteral(" (é uma ligação, ou o seu caminho real fica fora dela), e o sistema não será instalado através "
                                 "dele.\r\nVerifique aonde ") +
                  aqui + QStringLiteral(" leva, coloque ali o arquivo do banco de dados ou remova-o, e inicie o programa de novo neste terminal."));
    EXPECT_EQ(msgs.back().Titulo, QStringLiteral("Banco de dados incompleto"));
    EXPECT_TRUE(Servicos->Encerrou());
    EXPECT_EQ(QFileInfo(aqui).symLinkTarget(), longe);
    ASSERT_EQ(cabecalho.size(), 4096);
    EXPECT_EQ(Cabecalho(longe, true), cabecalho);
    EXPECT_EQ(TestFb::QueryColumn(Servidor->Connection(longe), QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"),
                                  Servidor->Password),
              std::vector<QString>{QStringLiteral("0")});
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB"})
        EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QStringLiteral("1")) << n;
    const QStringList log = LeLinhas(ArquivoLogErro());
    ASSERT_EQ(log.size(), 3) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(" : Gravação forçada não ligada: não é um arquivo comum da pasta ") + PastaNova))
        << log[0].toStdString();
    EXPECT_EQ(log[1], Variaveis().CaminhoBanco + QStringLiteral("ERPLOG.FDB"));
    EXPECT_TRUE(QFileInfo::exists(Controle()));  // for the next start to try again
}

// A link swapped in for a database after the start last looked at the names (here right after the
// build, as its forced writes go back on) leads the server elsewhere when the start connects again:
// the start sees that the server did not open the folder's own file, and goes no further; the
// database where the link leads is never switched nor built through.
TEST_F(InicioInterrompido, ADatabaseTheServerOpenedElsewhereThroughALinkIsNeverBuiltOn)
{
    const std::unique_ptr<QTemporaryDir> outra = PastaNoServidor(QStringLiteral("outra-XXXXXX"));
    ASSERT_TRUE(outra->isValid());
    const QString aqui = PastaNova + QStringLiteral("ERPLOG.FDB");
    const QString longe = outra->path() + QStringLiteral("/ERPLOG.FDB");
    bool trocado = false;
    ErpSchema::DefineEntreOlharETrocar([&](const QString &arquivo, bool ligada) {
        if (PondoEsquema || trocado || !ligada || !arquivo.endsWith(QStringLiteral("/ERP.FDB"))) return;
        ASSERT_TRUE(QFile::rename(aqui, longe));
        ASSERT_TRUE(QFile::link(longe, aqui));
        trocado = true;
    });
    const struct TLimpa {
        ~TLimpa() { ErpSchema::DefineEntreOlharETrocar({}); }
    } limpa;
    Servicos->Responde(true);
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    ASSERT_TRUE(trocado);
    const auto msgs = Servicos->Mensagens();
    ASSERT_FALSE(msgs.empty());
    const QString real = QDir(outra->path()).canonicalPath() + QStringLiteral("/ERPLOG.FDB");
    EXPECT_EQ(msgs.back().Texto, QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco +
                                     QStringLiteral("ERPLOG.FDB não será construído: o servidor abriu o arquivo ") + real +
                                     QStringLiteral(", e não ") + QDir(PastaNova).canonicalPath() +
                                     QStringLiteral("/ERPLOG.FDB, o da pasta (uma ligação foi posta nesse nome), e o sistema não será "
                                                    "instalado nele.\r\nVerifique aonde ") +
                                     aqui + QStringLiteral(" leva, remova-o e inicie o programa de novo neste terminal."));
    EXPECT_EQ(msgs.back().Titulo, QStringLiteral("Banco de dados incompleto"));
    EXPECT_TRUE(Servicos->Encerrou());
    // never switched through the link: off, as the build left it
    EXPECT_EQ(TestFb::QueryColumn(Servidor->Connection(longe), QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"),
                                  Servidor->Password),
              std::vector<QString>{QStringLiteral("0")});
    EXPECT_EQ(QFileInfo(aqui).symLinkTarget(), longe);
}

// Nothing at all is attached to a database when the start switches its forced writes: not another
// program, not the look (closed first), not the program's own connections, which the start closes
// before each switch and opens again after it. The engine switches by reopening the file, and a write
// of any attachment still on its way then leaves the database unopenable. At each switch of a first
// start, and of a start that finishes one ended with the passwords' box up, the server counts the
// attachments there; where the program holds one, it writes through it at that moment, as the build
// does.
TEST_F(InicioInterrompido, NothingIsAttachedToADatabaseWhenItsForcedWritesAreSwitched)
{
    QStringList trocas;
    ErpSchema::DefineEntreOlharETrocar([&](const QString &arquivo, bool ligada) {
        if (PondoEsquema) return;
        const QString nome = arquivo.section(QLatin1Char('/'), -1);
        if (TSQLConnection *c = TConexoes::GetInstance().Conexao(nome); c && c->Connected()) {
            c->Fb().ExecSQL(QStringLiteral("CREATE SEQUENCE TESTE_ESCRITA_NA_TROCA"));
            c->Fb().ExecSQL(QStringLiteral("DROP SEQUENCE TESTE_ESCRITA_NA_TROCA"));
            trocas << nome + QStringLiteral(" conectado");
        }
        const auto n = TestFb::QueryColumn(Servidor->Connection(arquivo.section(QLatin1Char(':'), 1)),
                                           QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE COALESCE(MON$SYSTEM_FLAG, 0) = 0 "
                                                          "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"),
                                           Servidor->Password);
        trocas << nome + (ligada ? QStringLiteral(" liga ") : QStringLiteral(" desliga ")) + n.at(0);
    });
    const struct TLimpa {
        ~TLimpa() { ErpSchema::DefineEntreOlharETrocar({}); }
    } limpa;
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_EQ(trocas, (QStringList{QStringLiteral("ERP.FDB desliga 0"), QStringLiteral("ERPIMG.FDB desliga 0"),
                                   QStringLiteral("ERPLOG.FDB desliga 0"), QStringLiteral("ERP.FDB liga 0"),
                                   QStringLiteral("ERPIMG.FDB liga 0"), QStringLiteral("ERPLOG.FDB liga 0")}));
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QStringLiteral("1")) << n;
    EXPECT_EQ(Servicos->Mensagens().back().Texto, QStringLiteral("Verificação do banco de dados executada com sucesso!"));
}

// The server goes away while the default users' passwords are up: the start ends saying that what
// the person reads was not stored, and that the next start on the server terminal shows a new pair,
// which it does; each user gets in with it.
TEST_F(InicioInterrompido, AServerLostWithThePasswordsUpSaysTheyWereNotStored)
{
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Proxy->Port(), PastaNova, QStringLiteral("T00"));
    auto servicos = std::make_shared<TServicosAtentos>();
    servicos->Inicio = QStringLiteral("Usuários padrão criados");
    servicos->Ao = [&] {
        Proxy->SetRefusing(true);
        Proxy->Cut();
    };
    Servicos = servicos;
    DefineServicosUsuario(servicos);
    Servicos->Responde(true);
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_FALSE(msgs.empty());
    EXPECT_TRUE(msgs.back().Texto.startsWith(QStringLiteral("Ocorreu um problema na verificação do banco de dados!\rMotivo: "
                                                            "Constatado um problema ao gravar no banco de dados.\rExcessão: ")))
        << msgs.back().Texto.toStdString();
    EXPECT_TRUE(msgs.back().Texto.endsWith(QStringLiteral("\rAs senhas dos usuários padrão que acabaram de ser mostradas não foram "
                                                          "gravadas e não valem. O próximo início do programa no terminal do "
                                                          "servidor mostrará novas senhas.")))
        << msgs.back().Texto.toStdString();
    EXPECT_EQ(msgs.back().Especie, QLatin1Char('E'));
    EXPECT_TRUE(Servicos->Encerrou());

    Proxy->SetRefusing(false);
    servicos->Ao = nullptr;
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM USR")).at(0), QStringLiteral("0"));
    Modulos = std::make_unique<TModulosDados>();
    ConfereSegundoInicio();
    ConfereEntrada();
}

// A client terminal that finds an empty file at the main database's name (what a creation on a full
// disk leaves), or a link there to an empty file elsewhere, says what is wrong and what to do, and
// ends; the file stays as it is.
struct TBancoVazio {
    const char *Nome;
    bool Ligacao;
};

void PrintTo(const TBancoVazio &c, std::ostream *os) { *os << c.Nome; }

class InicioClienteBancoVazio : public InicioPrograma, public testing::WithParamInterface<TBancoVazio> {};

TEST_P(InicioClienteBancoVazio, AnEmptyFileAtTheMainDatabaseIsNamedWithWhatToDo)
{
    const std::unique_ptr<QTemporaryDir> outra = PastaNoServidor(QStringLiteral("outra-XXXXXX"));
    ASSERT_TRUE(outra->isValid());
    const QString aqui = PastaNova + QStringLiteral("ERP.FDB");
    const QString vazio = GetParam().Ligacao ? outra->path() + QStringLiteral("/VAZIO.FDB") : aqui;
    {
        QFile f(vazio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                         QFile::WriteOther);  // the server's own user may open it
    }
    if (GetParam().Ligacao) {
        ASSERT_TRUE(QFile::link(vazio, aqui));
    }
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T01"));
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Texto,
              QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco +
                  QStringLiteral("ERP.FDB não pode ser aberto: o arquivo que o servidor encontra com esse nome é menor do que um "
                                 "banco de dados (está vazio ou incompleto), como o deixa uma criação que não terminou, num disco "
                                 "cheio, por exemplo.\r\nSe ele não guarda dados, apague ") +
                  aqui +
                  QStringLiteral(" (o arquivo, ou a ligação que estiver nesse nome) e inicie o programa no terminal do servidor, "
                                 "que o criará de novo; senão, contate o suporte."));
    EXPECT_EQ(msgs[0].Titulo, QStringLiteral("Banco de dados incompleto"));
    EXPECT_EQ(msgs[0].Especie, QLatin1Char('E'));
    EXPECT_TRUE(Servicos->Encerrou());
    EXPECT_EQ(QFileInfo(vazio).size(), 0);
    if (GetParam().Ligacao) {
        EXPECT_EQ(QFileInfo(aqui).symLinkTarget(), vazio);
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, InicioClienteBancoVazio,
                         testing::Values(TBancoVazio{"AnEmptyFile", false}, TBancoVazio{"ALinkToAnEmptyFileElsewhere", true}),
                         [](const testing::TestParamInfo<TBancoVazio> &i) { return std::string(i.param.Nome); });

// A client terminal started before the server terminal made the main database (or whose CONFIG.INI
// names another folder): the server finds no file there. The person is told so, with the server's own
// reason and what to do, and the program ends; nothing is made there.
TEST_F(InicioPrograma, AClientTerminalBeforeTheMainDatabaseIsMadeIsToldToStartTheServerTerminalFirst)
{
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T01"));
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Texto,
              QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco + QStringLiteral("ERP.FDB não pôde ser aberto no servidor (") +
                  QString::fromLocal8Bit(std::strerror(ENOENT)) +
                  QStringLiteral(").\r\nSe ele ainda não foi criado, inicie o programa primeiro no terminal do servidor, que o cria, e "
                                 "depois de novo neste terminal; senão, confira o caminho BDADOSPATH do arquivo CONFIG.INI deste "
                                 "terminal."));
    EXPECT_EQ(msgs[0].Titulo, QStringLiteral("Banco de dados não aberto"));
    EXPECT_TRUE(Servicos->Encerrou());
    EXPECT_FALSE(QFileInfo::exists(PastaNova + QStringLiteral("ERP.FDB")));
}

// What takes the place of the file the failed creation made before the start looks at it again (the
// empty file of another terminal's creation, made once the first was removed) is never taken away:
// only the one file made at the name since the look is the creation's own.
void InicioDiscoCheio::OutroNoLugar()
{
    const QString aqui = PastaNova + QStringLiteral("ERP.FDB");
    const QByteArray nome = QFile::encodeName(aqui);
    struct stat outro{};
    auto atualizador = std::make_shared<TAtualizadorComPasso>();
    atualizador->AposCriar = [&] {
        if (outro.st_ino != 0) return;  // the main database comes first
        ASSERT_EQ(Os::Entrada(aqui), Os::TEntrada::Arquivo) << "the creation made no file";
        ASSERT_EQ(::unlink(nome.constData()), 0);
        const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ::fstat(fd, &outro);
        ::close(fd);
    };
    DefineAtualizadorEsquema(atualizador);
    Servicos->Responde(true);   // create the databases
    Servicos->Responde(false);  // the server has gone: no new attempt
    ASSERT_NO_FATAL_FAILURE(EncheDisco());
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    ASSERT_NE(outro.st_ino, 0u);
    struct stat agora{};
    ASSERT_EQ(::lstat(nome.constData(), &agora), 0) << "the other's file was taken away";
    EXPECT_EQ(agora.st_dev, outro.st_dev);
    EXPECT_EQ(agora.st_ino, outro.st_ino);
}

TEST_F(InicioDiscoCheio, AFileThatTookThePlaceOfTheOneTheCreationMadeIsNeverTakenAway)
{
    OutroNoLugar();
}

TEST_F(InicioDiscoCheioReal, AFileThatTookThePlaceOfTheOneTheCreationMadeIsNeverTakenAway)
{
    OutroNoLugar();
}

// Two first starts at once on two terminals: a database the other terminal is creating stands at the
// main database's name when this start comes to create it, found at its look or made right after it.
// This start says that another terminal seems to be creating the databases and to start again once
// it has ended, tells nobody to remove anything, and ends; the other's database stays as it was.
struct TOutroTerminal {
    const char *Nome;
    bool AposOlhar;  // made between this start's look and its own creation (which then fails)
};

void PrintTo(const TOutroTerminal &c, std::ostream *os) { *os << c.Nome; }

class InicioOutroTerminal : public InicioInterrompido, public testing::WithParamInterface<TOutroTerminal> {};

TEST_P(InicioOutroTerminal, ADatabaseAnotherTerminalIsCreatingIsNamedAndNeverToBeRemoved)
{
    const QString aqui = PastaNova + QStringLiteral("ERP.FDB");
    bool feito = false;
    const auto outroTerminal = [&] {
        if (feito) return;
        feito = true;
        ErpSchema::CriaBancoFirebird(Servidor->Connection(aqui), QStringLiteral("SYSDBA"), Servidor->Password);
    };
    auto atualizador = std::make_shared<TAtualizadorComPasso>();
    auto servicos = std::make_shared<TServicosAtentos>();
    if (GetParam().AposOlhar) {
        atualizador->AntesDeCriar = outroTerminal;
    } else {
        servicos->Inicio = aqui;  // the question of a new installation, answered while the other creates
        servicos->Ao = outroTerminal;
    }
    DefineAtualizadorEsquema(atualizador);
    Servicos = servicos;
    DefineServicosUsuario(servicos);
    Servicos->Responde(true);
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    ASSERT_TRUE(feito);
    const auto msgs = Servicos->Mensagens();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back().Texto,
              QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco +
                  QStringLiteral("ERP.FDB não será criado agora: já existe ") + aqui +
                  QStringLiteral(", e outro terminal parece estar criando os bancos de dados neste momento.\r\nAguarde até que o "
                                 "programa termine de iniciar naquele terminal e inicie o programa de novo neste terminal."));
    EXPECT_EQ(msgs.back().Especie, QLatin1Char('E'));
    EXPECT_TRUE(Servicos->Encerrou());
    QStringList antes;
    for (std::size_t i = 0; i + 1 < msgs.size(); ++i) antes << msgs[i].Texto.section(QStringLiteral("\r\n"), 0, 0).section(QLatin1Char('\r'), -1);
    QStringList esperadas{QStringLiteral("Banco de dados não encontrado, deseja criá-lo agora?")};
    if (GetParam().AposOlhar) esperadas << QStringLiteral("Erro ao executar o script de criação do banco de dados.");
    EXPECT_EQ(antes, esperadas);
    for (const auto &m : msgs) {
        EXPECT_FALSE(m.Texto.contains(QStringLiteral("Remova")) || m.Texto.contains(QStringLiteral("apague"))) << m.Texto.toStdString();
    }
    // the other's database as it made it, and nothing else made
    EXPECT_EQ(ConjuntoCaracteres("ERP.FDB"), QStringLiteral("WIN1252"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL")).at(0),
              QStringLiteral("302"));
    EXPECT_FALSE(Existe("ERPIMG.FDB"));
    EXPECT_FALSE(Existe("ERPLOG.FDB"));
}

// The same at a database the creation file names, which the start cannot open because a server has
// it open (the other terminal's, creating it): nobody is told to remove it, and it stays as it is.
TEST_F(InicioInterrompido, ADatabaseTheCreationFileNamesThatAServerHoldsIsNeverToBeRemoved)
{
    const QString aqui = PastaNova + QStringLiteral("ERP.FDB");
    CriaBancoCortado(aqui);
    AnotaCriacao();
    QFile outro(aqui);  // the other terminal's server, in its first moments
    ASSERT_TRUE(outro.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(outro.handle(), LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
    QByteArray antes;
    {
        QFile f(aqui);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        antes = f.readAll();
    }
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u);
    const QString inicio = QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco + QStringLiteral("ERP.FDB não pode ser aberto agora (");
    const QString fim = QStringLiteral("), e outro terminal parece estar criando os bancos de dados neste momento.\r\nAguarde até que o "
                                       "programa termine de iniciar naquele terminal e inicie o programa de novo neste terminal.");
    EXPECT_TRUE(msgs[0].Texto.startsWith(inicio) && msgs[0].Texto.endsWith(fim)) << msgs[0].Texto.toStdString();
    EXPECT_TRUE(Servicos->Encerrou());
    outro.close();
    QFile f(aqui);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == antes);
    EXPECT_TRUE(QFileInfo::exists(Controle()));
}

INSTANTIATE_TEST_SUITE_P(Casos, InicioOutroTerminal,
                         testing::Values(TOutroTerminal{"FoundAtTheLook", false}, TOutroTerminal{"MadeRightAfterTheLook", true}),
                         [](const testing::TestParamInfo<TOutroTerminal> &i) { return std::string(i.param.Nome); });

// Two sessions of the server terminal on one databases' folder: the second start comes while the
// first builds the databases after its "Sim" (between its creations, as its build begins, between
// the build and its check). It finds the databases of an unfinished creation that the first start
// holds: it says that another terminal seems to be creating the databases and to start again once
// it has ended, and ends without touching them; the first goes on to a whole installation.
struct TDuranteOutro {
    const char *Nome;
    const char *Parada;  // where the first start is when the second comes
};

void PrintTo(const TDuranteOutro &c, std::ostream *os) { *os << c.Nome; }

class InicioDuranteOutro : public InicioInterrompido, public testing::WithParamInterface<TDuranteOutro> {};

TEST_P(InicioDuranteOutro, ASecondStartWhileTheFirstBuildsEndsWithoutTouchingItsDatabases)
{
    // a notice told of each database: the main one's
    QString parada = QString::fromUtf8(GetParam().Parada);
    if (parada.endsWith(QStringLiteral(": "))) parada += QStringLiteral("127.0.0.1/%1:%2ERP.FDB").arg(Servidor->Port).arg(PastaNova);
    ASSERT_TRUE(IniciaFilho(parada)) << Relato();
    ASSERT_TRUE(Existe("ERP.FDB"));
    ASSERT_TRUE(QFileInfo::exists(Controle()));
    // the first's databases as they stand (their headers, the counters aside), and its log
    std::map<QString, QByteArray> cabecalhos;
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        if (Existe(n)) cabecalhos[QString::fromLatin1(n)] = Cabecalho(PastaNova + QString::fromLatin1(n), true);
    QByteArray controle;
    {
        QFile f(Controle());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        controle = f.readAll();
    }
    const QStringList logAntes = LeLinhas(ArquivoLogErro());

    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    ASSERT_NO_FATAL_FAILURE(EsperaSoAvisoDeOutroTerminalCriando());
    EXPECT_TRUE(Servicos->Encerrou());
    for (const auto &[n, c] : cabecalhos) {
        ASSERT_EQ(c.size(), 4096) << n.toStdString();
        EXPECT_EQ(Cabecalho(PastaNova + n, true), c) << n.toStdString();
    }
    {
        QFile f(Controle());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), controle);
    }
    EXPECT_EQ(LeLinhas(ArquivoLogErro()), logAntes);

    // the first goes on to its end, and its installation is whole
    ASSERT_NO_FATAL_FAILURE(PrimeiroTerminaInteiro());
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM PAR")).at(0), QStringLiteral("1"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM SEQ")).at(0), QStringLiteral("73"));
    // and a start after it has nothing left to do
    Servicos->Chamadas.clear();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_TRUE(Servicos->Mensagens().empty());
}

INSTANTIATE_TEST_SUITE_P(Momentos, InicioDuranteOutro,
                         testing::Values(TDuranteOutro{"BetweenTheCreations", "Banco de dados criado com sucesso: "},
                                         TDuranteOutro{"AsTheBuildBegins", "Verificando"},
                                         TDuranteOutro{"BetweenTheBuildAndTheCheck", "Nova versão constatada!"}),
                         [](const testing::TestParamInfo<TDuranteOutro> &i) { return std::string(i.param.Nome); });

// A client terminal started while the server terminal's first start creates the databases (inside
// the main database's creation, with its creation told, with the pictures database's told) or builds
// them (as the build begins, between the build and its check, with the passwords up). It never builds
// beside that start nor shows the server's own error: it says that the server terminal is creating or
// updating the databases and to start again once it has finished, and ends with nothing of its own
// attached; the server terminal's installation ends whole.
struct TClienteDurante {
    const char *Nome;
    const char *Parada;   // where the server terminal's start is when the client comes
    const char *Criacao;  // or inside the creation of this database
};

void PrintTo(const TClienteDurante &c, std::ostream *os) { *os << c.Nome; }

class InicioClienteDurante : public InicioInterrompido, public testing::WithParamInterface<TClienteDurante> {};

TEST_P(InicioClienteDurante, AClientTerminalDuringTheServerTerminalsStartSaysSoAndEnds)
{
    QString parada = QString::fromUtf8(GetParam().Parada);
    if (parada.endsWith(QStringLiteral(".FDB")))
        parada = QStringLiteral("Banco de dados criado com sucesso: 127.0.0.1/%1:%2").arg(Servidor->Port).arg(PastaNova) + parada;
    ASSERT_TRUE(IniciaFilho(parada, QString::fromLatin1(GetParam().Criacao))) << Relato();
    ASSERT_TRUE(Existe("ERP.FDB"));
    std::map<QString, QByteArray> cabecalhos;
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        if (Existe(n)) cabecalhos[QString::fromLatin1(n)] = Cabecalho(PastaNova + QString::fromLatin1(n), true);

    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T01"));
    Servicos->Chamadas.clear();
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u) << (msgs.empty() ? std::string() : msgs.back().Texto.toStdString());
    EXPECT_EQ(msgs[0].Texto, QStringLiteral("O terminal do servidor está criando ou atualizando os bancos de dados (127.0.0.1/%1:%2"
                                            "ERP.FDB).\r\nAguarde até que o programa termine de iniciar no terminal do servidor e "
                                            "inicie o programa de novo neste terminal.")
                                 .arg(Servidor->Port)
                                 .arg(PastaNova));
    EXPECT_EQ(msgs[0].Titulo, QStringLiteral("Aviso"));
    EXPECT_EQ(msgs[0].Especie, QLatin1Char('I'));
    EXPECT_TRUE(Servicos->Encerrou());
    // nothing of the client's left attached, and nothing of the databases changed
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) {
        TSQLConnection *c = TConexoes::GetInstance().Conexao(QString::fromLatin1(n));
        EXPECT_FALSE(c && c->Connected()) << n;
    }
    for (const auto &[n, c] : cabecalhos) {
        ASSERT_EQ(c.size(), 4096) << n.toStdString();
        EXPECT_EQ(Cabecalho(PastaNova + n, true), c) << n.toStdString();
    }

    // the server terminal's start goes on to its end, and its installation is whole
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T00"));
    ASSERT_NO_FATAL_FAILURE(PrimeiroTerminaInteiro());
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM PAR")).at(0), QStringLiteral("1"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM SEQ")).at(0), QStringLiteral("73"));
    EXPECT_FALSE(Saida.contains("\nMENSAGEM Não foi possível ligar a gravação forçada")) << Relato();
    // and a client terminal then goes on; with a newer program than the databases' version, it checks
    // them itself, nobody else being at work on them
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T01"));
    Servicos->Chamadas.clear();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_TRUE(Servicos->Mensagens().empty()) << Servicos->Mensagens().front().Texto.toStdString();
    TestFb::Exec(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")),
                 {QStringLiteral("UPDATE PAR SET DATACONTROLEVERSAO = DATACONTROLEVERSAO - 1")}, Servidor->Password);
    Servicos->Chamadas.clear();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    const auto verificacao = Servicos->Mensagens();
    ASSERT_EQ(verificacao.size(), 2u);
    EXPECT_TRUE(verificacao[0].Texto.startsWith(QStringLiteral("Nova versão constatada!\rData versão anterior: ")))
        << verificacao[0].Texto.toStdString();
    EXPECT_EQ(verificacao[1].Texto, QStringLiteral("Verificação do banco de dados executada com sucesso!"));
}

INSTANTIATE_TEST_SUITE_P(Momentos, InicioClienteDurante,
                         testing::Values(TClienteDurante{"InsideTheMainDatabasesCreation", "", "ERP.FDB"},
                                         TClienteDurante{"AsTheMainDatabasesCreationIsTold", "ERP.FDB", ""},
                                         TClienteDurante{"AsThePicturesDatabasesCreationIsTold", "ERPIMG.FDB", ""},
                                         TClienteDurante{"AsTheBuildBegins", "Verificando", ""},
                                         TClienteDurante{"BetweenTheBuildAndTheCheck", "Nova versão constatada!", ""},
                                         TClienteDurante{"WithThePasswordsUp", "Usuários padrão criados", ""}),
                         [](const testing::TestParamInfo<TClienteDurante> &i) { return std::string(i.param.Nome); });

// A client terminal started while the server terminal's first start switches one database's forced
// writes (off as the build begins, on again at its end): that database has no attachment of the
// start's then, its mark neither, but the others keep theirs. The client meets them: it says that the
// server terminal is creating or updating the databases and ends, nothing of its own attached; the
// server terminal's installation ends whole.
struct TClienteNaTroca {
    const char *Nome;
    const char *Troca;  // TV_INICIO_TROCA
};

void PrintTo(const TClienteNaTroca &c, std::ostream *os) { *os << c.Nome; }

class InicioClienteNaTroca : public InicioInterrompido, public testing::WithParamInterface<TClienteNaTroca> {};

TEST_P(InicioClienteNaTroca, AClientTerminalDuringOneDatabasesForcedWritesSwitchSaysSoAndEnds)
{
    AmbienteFilho.insert(QStringLiteral("TV_INICIO_TROCA"), QString::fromLatin1(GetParam().Troca));
    ASSERT_TRUE(IniciaFilho(QString())) << Relato();
    ASSERT_TRUE(Saida.contains("\nTROCA\n")) << Relato();

    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T01"));
    Servicos->Chamadas.clear();
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u) << (msgs.empty() ? std::string() : msgs.back().Texto.toStdString());
    EXPECT_EQ(msgs[0].Texto, QStringLiteral("O terminal do servidor está criando ou atualizando os bancos de dados (127.0.0.1/%1:%2"
                                            "ERP.FDB).\r\nAguarde até que o programa termine de iniciar no terminal do servidor e "
                                            "inicie o programa de novo neste terminal.")
                                 .arg(Servidor->Port)
                                 .arg(PastaNova));
    EXPECT_TRUE(Servicos->Encerrou());
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) {
        TSQLConnection *c = TConexoes::GetInstance().Conexao(QString::fromLatin1(n));
        EXPECT_FALSE(c && c->Connected()) << n;
    }

    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T00"));
    ASSERT_NO_FATAL_FAILURE(PrimeiroTerminaInteiro());
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM PAR")).at(0), QStringLiteral("1"));
    EXPECT_FALSE(Saida.contains("\nMENSAGEM Não foi possível ligar a gravação forçada")) << Relato();
}

INSTANTIATE_TEST_SUITE_P(Momentos, InicioClienteNaTroca,
                         testing::Values(TClienteNaTroca{"TheMainDatabasesSwitchOffAsTheBuildBegins", "ERP.FDB desliga"},
                                         TClienteNaTroca{"TheMainDatabasesSwitchOnAtTheEnd", "ERP.FDB liga"}),
                         [](const testing::TestParamInfo<TClienteNaTroca> &i) { return std::string(i.param.Nome); });

// What a client terminal says when it meets another start at work on the databases.
QString TextoServidorConstruindo(int porta, const QString &pasta)
{
    return QStringLiteral("O terminal do servidor está criando ou atualizando os bancos de dados (127.0.0.1/%1:%2"
                          "ERP.FDB).\r\nAguarde até que o programa termine de iniciar no terminal do servidor e inicie o "
                          "programa de novo neste terminal.")
        .arg(porta)
        .arg(pasta);
}

// A client terminal finishes the build that a first start on the server terminal left (killed in it):
// it holds the marks while it builds. A second start met then, on the server terminal or on another
// client terminal, is told and ends, touching nothing; the client's build goes on to its end, and the
// next start on the server terminal makes the installation whole.
struct TSegundoInicio {
    const char *Nome;
    const char *Terminal;  // of the second start
};

void PrintTo(const TSegundoInicio &c, std::ostream *os) { *os << c.Nome; }

class InicioClienteConcluindo : public InicioInterrompido, public testing::WithParamInterface<TSegundoInicio> {};

TEST_P(InicioClienteConcluindo, ASecondStartWhileAClientTerminalFinishesTheBuildIsToldAndEnds)
{
    ASSERT_TRUE(IniciaFilho(QStringLiteral("Verificando"))) << Relato();
    MataFilho();
    ASSERT_TRUE(QFileInfo::exists(Controle()));
    NovaSaida();
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T01"));
    ASSERT_TRUE(IniciaFilho(QStringLiteral("Verificando"))) << Relato();
    ASSERT_TRUE(Saida.contains("\nMENSAGEM Nova versão constatada!")) << Relato();
    std::map<QString, QByteArray> cabecalhos;
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        cabecalhos[QString::fromLatin1(n)] = Cabecalho(PastaNova + QString::fromLatin1(n), true);

    const QString terminal = QString::fromLatin1(GetParam().Terminal);
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, terminal);
    Servicos->Chamadas.clear();
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    if (terminal == QLatin1String("T00")) {
        ASSERT_NO_FATAL_FAILURE(EsperaSoAvisoDeOutroTerminalCriando());
    } else {
        const auto msgs = Servicos->Mensagens();
        ASSERT_EQ(msgs.size(), 1u) << (msgs.empty() ? std::string() : msgs.back().Texto.toStdString());
        EXPECT_EQ(msgs[0].Texto, TextoServidorConstruindo(Servidor->Port, PastaNova));
    }
    EXPECT_TRUE(Servicos->Encerrou());
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) {
        TSQLConnection *c = TConexoes::GetInstance().Conexao(QString::fromLatin1(n));
        EXPECT_FALSE(c && c->Connected()) << n;
    }
    for (const auto &[n, c] : cabecalhos) {
        ASSERT_EQ(c.size(), 4096) << n.toStdString();
        EXPECT_EQ(Cabecalho(PastaNova + n, true), c) << n.toStdString();
    }
    ASSERT_TRUE(QFileInfo::exists(Controle()));

    // the client's build goes on to its end, leaving the passwords and the forced writes to the server
    // terminal, whose next start makes the installation whole
    Continua();
    ASSERT_TRUE(Espera("INICIO CONCLUIDO")) << Relato();
    ASSERT_TRUE(Filho.waitForFinished(60000)) << Relato();
    EXPECT_TRUE(Saida.contains("\nMENSAGEM Verificação do banco de dados executada com sucesso!")) << Relato();
    ASSERT_NO_FATAL_FAILURE(EsperaAnexosDoFilhoSairem());
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T00"));
    Servicos->Chamadas.clear();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    for (const auto &m : Servicos->Mensagens()) EXPECT_FALSE(m.Pergunta()) << m.Texto.toStdString();
    ASSERT_NO_FATAL_FAILURE(ConfereSenhasMostradas());
    ConfereInteira();
}

INSTANTIATE_TEST_SUITE_P(Segundos, InicioClienteConcluindo,
                         testing::Values(TSegundoInicio{"OnTheServerTerminal", "T00"}, TSegundoInicio{"OnAnotherClientTerminal", "T01"}),
                         [](const testing::TestParamInfo<TSegundoInicio> &i) { return std::string(i.param.Nome); });

// The server terminal updates a whole installation of an older version: it holds the marks from
// before its notice of the new version to the end of the check. A client terminal started then is
// told and ends, nothing of its own attached; the server terminal's check ends well, and the client
// then goes on with nothing to do.
class InicioServidorAtualizando : public InicioInterrompido, public testing::WithParamInterface<const char *> {};

TEST_P(InicioServidorAtualizando, AClientTerminalWhileTheServerTerminalUpdatesIsToldAndEnds)
{
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    ASSERT_FALSE(QFileInfo::exists(Controle()));
    TestFb::Exec(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")),
                 {QStringLiteral("UPDATE PAR SET DATACONTROLEVERSAO = DATACONTROLEVERSAO - 1")}, Servidor->Password);
    ASSERT_TRUE(IniciaFilho(QString::fromUtf8(GetParam()))) << Relato();
    ASSERT_TRUE(Saida.contains("\nMENSAGEM Nova versão constatada!")) << Relato();

    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T01"));
    Servicos->Chamadas.clear();
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u) << (msgs.empty() ? std::string() : msgs.back().Texto.toStdString());
    EXPECT_EQ(msgs[0].Texto, TextoServidorConstruindo(Servidor->Port, PastaNova));
    EXPECT_TRUE(Servicos->Encerrou());
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) {
        TSQLConnection *c = TConexoes::GetInstance().Conexao(QString::fromLatin1(n));
        EXPECT_FALSE(c && c->Connected()) << n;
    }

    Continua();
    ASSERT_TRUE(Espera("INICIO CONCLUIDO")) << Relato();
    ASSERT_TRUE(Filho.waitForFinished(60000)) << Relato();
    EXPECT_TRUE(Saida.contains("\nMENSAGEM Verificação do banco de dados executada com sucesso!")) << Relato();
    EXPECT_FALSE(Saida.contains("\nMENSAGEM Ocorreu um problema")) << Relato();
    ASSERT_NO_FATAL_FAILURE(EsperaAnexosDoFilhoSairem());
    Servicos->Chamadas.clear();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_TRUE(Servicos->Mensagens().empty()) << Servicos->Mensagens().front().Texto.toStdString();
    ConfereInteira();
}

INSTANTIATE_TEST_SUITE_P(Momentos, InicioServidorAtualizando, testing::Values("Nova versão constatada!", "Verificando"),
                         [](const testing::TestParamInfo<const char *> &i) {
                             return std::string(i.index == 0 ? "AtTheNoticeOfTheNewVersion" : "InTheCheck");
                         });

// A first build cut before it made the parameter table (all three databases there, as a start killed
// in the build leaves them, nobody at work on them): a client terminal is told that the server
// terminal finishes it, touches nothing and ends, nothing of its own attached; the server terminal's
// next start finishes the installation whole.
TEST_F(InicioInterrompido, AClientTerminalThatMeetsAFirstBuildCutBeforeItsParameterTableIsToldTheServerTerminalFinishesIt)
{
    // the three made (the built schema put in each, as this fixture has it), the parameter table not yet
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        ErpSchema::CriaBancoFirebird(Servidor->Connection(PastaNova + QString::fromLatin1(n)), QStringLiteral("SYSDBA"),
                                     Servidor->Password);
    TestFb::Exec(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")), {QStringLiteral("DROP TABLE PAR")}, Servidor->Password);
    AnotaCriacao();
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T01"));
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u) << (msgs.empty() ? std::string() : msgs.back().Texto.toStdString());
    EXPECT_EQ(msgs[0].Titulo, QStringLiteral("Banco de dados incompleto"));
    EXPECT_EQ(msgs[0].Texto, QStringLiteral("O banco de dados 127.0.0.1/%1:%2ERP.FDB não foi concluído: a sua construção no terminal "
                                            "do servidor não terminou.\r\nSe o programa estiver iniciando no terminal do servidor, "
                                            "aguarde até que termine; senão, inicie o programa primeiro no terminal do servidor, que "
                                            "o conclui, e depois de novo neste terminal.")
                                 .arg(Servidor->Port)
                                 .arg(PastaNova));
    EXPECT_TRUE(Servicos->Encerrou());
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) {
        TSQLConnection *c = TConexoes::GetInstance().Conexao(QString::fromLatin1(n));
        EXPECT_FALSE(c && c->Connected()) << n;
    }
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PAR'")).at(0), QStringLiteral("0"));
    EXPECT_TRUE(QFileInfo::exists(Controle()));

    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T00"));
    ConfereSegundoInicio();
}

// A client terminal whose link to the server is lost right as it attached to the main database: it
// cannot read whether a start is at work on the databases, never takes that for nobody, says so and
// ends, nothing of its own attached.
TEST_F(InicioInterrompido, AClientTerminalThatCannotReadTheMarksSaysItCannotTellAndEnds)
{
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    Servicos->Chamadas.clear();
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Proxy->Port(), PastaNova, QStringLiteral("T01"));
    Modulos = std::make_unique<TModulosDados>();  // its connections go through the proxy
    int cortes = 0;
    DefineConfereAnexo([&](const QString &arquivo, const TArquivoAberto &) {
        if (arquivo.endsWith(QStringLiteral("/ERP.FDB")) && cortes++ == 0) Proxy->Cut();
    });
    const auto semConferencia = qScopeGuard([] { DefineConfereAnexo({}); });
    // started once: its "cannot tell" is what is looked at
    EXPECT_THROW(LeConfiguracao(QStringLiteral("001")), EAplicacaoEncerrada);
    EXPECT_EQ(cortes, 1);
    const auto msgs = Servicos->Mensagens();
    ASSERT_FALSE(msgs.empty());
    const QString inicio = QStringLiteral("Não foi possível saber se o terminal do servidor está criando ou atualizando os bancos de "
                                          "dados (127.0.0.1/%1:%2ERP.FDB: ")
                               .arg(Proxy->Port())
                               .arg(PastaNova);
    EXPECT_TRUE(msgs[0].Texto.startsWith(inicio)) << msgs[0].Texto.toStdString();
    EXPECT_TRUE(msgs[0].Texto.endsWith(QStringLiteral(").\r\nInicie o programa de novo neste terminal daqui a alguns instantes.")))
        << msgs[0].Texto.toStdString();
    EXPECT_EQ(msgs.size(), 1u) << msgs.back().Texto.toStdString();
    EXPECT_TRUE(Servicos->Encerrou());
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) {
        TSQLConnection *c = TConexoes::GetInstance().Conexao(QString::fromLatin1(n));
        EXPECT_FALSE(c && c->Connected()) << n;
    }
}

// A start about to update a whole installation (its version older than the program's) whose mark the
// server refuses (a trigger of the database's own turns away a second attachment of one program): it
// cannot tell whether another start is at work on the databases, and never takes that for nobody.
// At the server terminal or a client terminal it says so, updates nothing and ends.
struct TMarcaRecusada {
    const char *Nome;
    bool Servidor;
};

void PrintTo(const TMarcaRecusada &c, std::ostream *os) { *os << c.Nome; }

class InicioMarcaRecusada : public InicioInterrompido, public testing::WithParamInterface<TMarcaRecusada> {};

TEST_P(InicioMarcaRecusada, AStartWhoseMarkIsRefusedSaysItCannotTellAndUpdatesNothing)
{
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    Modulos.reset();  // nothing of this process's stays attached
    const QString principal = Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB"));
    TestFb::Exec(principal,
                 {QStringLiteral("UPDATE PAR SET DATACONTROLEVERSAO = DATACONTROLEVERSAO - 1"),
                  QStringLiteral("CREATE EXCEPTION E_SEGUNDO_ANEXO 'segundo anexo recusado'"),
                  QStringLiteral("CREATE TRIGGER T_SEGUNDO_ANEXO ON CONNECT AS BEGIN IF (EXISTS(SELECT 1 FROM MON$ATTACHMENTS A "
                                 "JOIN MON$ATTACHMENTS E ON E.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND A.MON$REMOTE_PID = "
                                 "E.MON$REMOTE_PID AND A.MON$REMOTE_PROCESS = E.MON$REMOTE_PROCESS WHERE A.MON$ATTACHMENT_ID <> "
                                 "CURRENT_CONNECTION)) THEN EXCEPTION E_SEGUNDO_ANEXO; END")},
                 Servidor->Password);
    const QString versao = Sql(QStringLiteral("SELECT DATACONTROLEVERSAO FROM PAR")).at(0);
    if (!GetParam().Servidor) EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T01"));
    AmbienteFilho.insert(QStringLiteral("TV_INICIO_TEXTOS"), QStringLiteral("1"));
    IniciaFilho(QString());
    ASSERT_TRUE(Espera("ENCERRADO")) << Relato();
    const qsizetype i = Saida.lastIndexOf("\nTEXTO ");
    ASSERT_GE(i, 0) << Relato();
    const QString texto = QString::fromUtf8(Saida.mid(i + 7, Saida.indexOf('\n', i + 1) - i - 7));
    const QString banco = QStringLiteral("127.0.0.1/%1:%2ERP.FDB").arg(Servidor->Port).arg(PastaNova);
    const QString inicio = GetParam().Servidor
                               ? QStringLiteral("Banco de dados incompleto\tO banco de dados ") + banco +
                                     QStringLiteral(" não será construído agora: não foi possível saber se outro terminal está "
                                                    "criando os bancos de dados neste momento (")
                               : QStringLiteral("Aviso\tNão foi possível saber se o terminal do servidor está criando ou "
                                                "atualizando os bancos de dados (") +
                                     banco + QStringLiteral(": ");
    EXPECT_TRUE(texto.startsWith(inicio)) << Relato();
    EXPECT_TRUE(texto.contains(QStringLiteral("segundo anexo recusado"))) << Relato();
    EXPECT_TRUE(texto.endsWith(QStringLiteral(").\\r\\nInicie o programa de novo neste terminal daqui a alguns instantes.")))
        << Relato();
    EXPECT_FALSE(Saida.contains("\nMENSAGEM Nova versão constatada!")) << Relato();
    ASSERT_NO_FATAL_FAILURE(TerminouSemAtualizar(versao));
}

INSTANTIATE_TEST_SUITE_P(Marcas, InicioMarcaRecusada,
                         testing::Values(TMarcaRecusada{"AtTheServerTerminal", true}, TMarcaRecusada{"AtAClientTerminal", false}),
                         [](const testing::TestParamInfo<TMarcaRecusada> &i) { return std::string(i.param.Nome); });

// A start about to update a whole installation whose turn cannot be drawn once its marks are set: the
// attachment of its main database's mark is ended right then (an administrator's doing, or the
// server's). Another start marked the databases at the same moment (a client terminal's, its turn
// not drawn yet). The first cannot tell who comes first, and never takes that for nobody: at the
// server terminal or a client terminal it says so, lets its marks go, updates nothing and ends. Once
// the other has gone too, the next start updates the installation whole.
class InicioVezNaoSorteada : public InicioInterrompido, public testing::WithParamInterface<TMarcaRecusada> {};

TEST_P(InicioVezNaoSorteada, AStartWhoseTurnCannotBeDrawnSaysItCannotTellAndUpdatesNothing)
{
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    Modulos.reset();  // nothing of this process's stays attached
    TestFb::Exec(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")),
                 {QStringLiteral("UPDATE PAR SET DATACONTROLEVERSAO = DATACONTROLEVERSAO - 1")}, Servidor->Password);
    const QString versao = Sql(QStringLiteral("SELECT DATACONTROLEVERSAO FROM PAR")).at(0);
    if (!GetParam().Servidor) EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T01"));
    // the box it ends with, whole: the server's word for the attachment ended is why it cannot tell
    const QString banco = QStringLiteral("127.0.0.1/%1:%2ERP.FDB").arg(Servidor->Port).arg(PastaNova);
    const QString caixa =
        GetParam().Servidor
            ? QStringLiteral("Banco de dados incompleto\tO banco de dados ") + banco +
                  QStringLiteral(" não será construído agora: não foi possível saber se outro terminal está criando os bancos de "
                                 "dados neste momento (connection shutdown")
            : QStringLiteral("Aviso\tNão foi possível saber se o terminal do servidor está criando ou atualizando os bancos de dados (") +
                  banco + QStringLiteral(": connection shutdown");
    AmbienteFilho.insert(QStringLiteral("TV_INICIO_TEXTOS"), QStringLiteral("1"));
    AmbienteFilho.insert(QStringLiteral("TV_INICIO_PASSO"), QStringLiteral("VEZ"));
    // It stops there too, the box up. A server terminal's start that could not tell, before it marked,
    // whether another was at work (the kernel's list of locks churned on a busy machine) is let go
    // and started again, as its box asks.
    for (int vez = 1;; ++vez) {
        ASSERT_TRUE(IniciaFilho(caixa.section(QLatin1Char('\t'), 1).section(QLatin1Char('('), 0, 0))) << Relato();
        if (Saida.contains("\nVEZ\nPARADA\n") || vez == 5 || !Saida.contains("\nDE NOVO\nPARADA\n")) break;
        Continua();
        ASSERT_TRUE(Espera("ENCERRADO")) << Relato();
        ASSERT_TRUE(Filho.state() == QProcess::NotRunning || Filho.waitForFinished(60000)) << Relato();
        ASSERT_NO_FATAL_FAILURE(EsperaAnexosDoFilhoSairem());
        Anteriores += Saida.toStdString() + "--- started again, as the start told\n";
        NovaSaida();
    }
    ASSERT_TRUE(Saida.contains("\nVEZ\nPARADA\n")) << Relato();

    // the start's marks are set, one on each database, its turn not drawn yet
    const QString marcas = QStringLiteral("SELECT %1 FROM MON$CONTEXT_VARIABLES V JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = "
                                          "V.MON$ATTACHMENT_ID WHERE V.MON$VARIABLE_NAME = 'OSTRAVELKIN_INSTALACAO' AND "
                                          "A.MON$REMOTE_PID = %2");
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        ASSERT_EQ(Sql(marcas.arg(QStringLiteral("V.MON$VARIABLE_VALUE")).arg(FilhoPid), QString::fromLatin1(n)),
                  std::vector<QString>{QStringLiteral("T")})
            << n;
    // another start marks them at the same moment
    std::vector<std::unique_ptr<Fb::TFbConnection>> outras;
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) {
        Fb::TFbConnectOptions o;
        o.Database = Servidor->Connection(PastaNova + QString::fromLatin1(n));
        o.UserName = QStringLiteral("SYSDBA");
        o.Password = Servidor->Password;
        outras.push_back(std::make_unique<Fb::TFbConnection>(o));
        outras.back()->Open();
        outras.back()->OpenQuery(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'OSTRAVELKIN_INSTALACAO', 'T') FROM RDB$DATABASE"));
    }
    // and the first's main mark is ended: its turn cannot be drawn on it
    const std::vector<QString> anexo = Sql(marcas.arg(QStringLiteral("A.MON$ATTACHMENT_ID")).arg(FilhoPid));
    ASSERT_EQ(anexo.size(), 1u);
    TestFb::Exec(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")),
                 {QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ") + anexo[0]}, Servidor->Password);
    ASSERT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ") + anexo[0]).at(0),
              QStringLiteral("0"));

    Continua();
    ASSERT_TRUE(Espera("PARADA", 2)) << Relato();
    const qsizetype i = Saida.lastIndexOf("\nTEXTO ");
    ASSERT_GE(i, 0) << Relato();
    EXPECT_EQ(QString::fromUtf8(Saida.mid(i + 7, Saida.indexOf('\n', i + 1) - i - 7)),
              caixa + QStringLiteral(").\\r\\nInicie o programa de novo neste terminal daqui a alguns instantes."))
        << Relato();
    // its marks let go while the box is up
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_EQ(Sql(marcas.arg(QStringLiteral("V.MON$VARIABLE_VALUE")).arg(FilhoPid), QString::fromLatin1(n)), std::vector<QString>{})
            << n;
    Continua();
    ASSERT_TRUE(Espera("ENCERRADO")) << Relato();
    EXPECT_EQ(Saida.count("\nTEXTO "), 1) << Relato();
    EXPECT_FALSE(Saida.contains("\nMENSAGEM Nova versão constatada!")) << Relato();
    ASSERT_NO_FATAL_FAILURE(TerminouSemAtualizar(versao));

    // the other gone, the server terminal's next start updates the installation whole
    outras.clear();
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T00"));
    Modulos = std::make_unique<TModulosDados>();
    Servicos->Chamadas.clear();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 2u) << (msgs.empty() ? std::string() : msgs.back().Texto.toStdString());
    EXPECT_TRUE(msgs[0].Texto.startsWith(QStringLiteral("Nova versão constatada!"))) << msgs[0].Texto.toStdString();
    EXPECT_EQ(msgs[1].Texto, QStringLiteral("Verificação do banco de dados executada com sucesso!"));
    EXPECT_NE(Sql(QStringLiteral("SELECT DATACONTROLEVERSAO FROM PAR")).at(0), versao);
    ConfereInteira();
}

INSTANTIATE_TEST_SUITE_P(Vezes, InicioVezNaoSorteada,
                         testing::Values(TMarcaRecusada{"AtTheServerTerminal", true}, TMarcaRecusada{"AtAClientTerminal", false}),
                         [](const testing::TestParamInfo<TMarcaRecusada> &i) { return std::string(i.param.Nome); });

// One server and folder named two ways by two people's CONFIG.INI: the machine's own host name (which
// resolves to its loopback) and 127.0.0.1, no host at all (the server of this machine at its usual
// port) and localhost, a link to the folder and the folder itself. A first start by one text, cut
// inside the creation of its main database or once the build began, is finished by a start by the
// other text: the same databases by what the server opens, whatever the text.
struct TDoisNomes {
    const char *Nome;
    enum TComo { NomeDaMaquina, SemServidor, PorLigacao } Como;
    bool Cedo;  // cut inside the main database's creation; else once the build began
};

void PrintTo(const TDoisNomes &c, std::ostream *os) { *os << c.Nome; }

class InicioDoisNomes : public InicioInterrompido, public testing::WithParamInterface<TDoisNomes> {
protected:
    void SetUp() override
    {
        InicioInterrompido::SetUp();
        if (HasFatalFailure()) return;
        const TDoisNomes &c = GetParam();
        if (c.Como == TDoisNomes::NomeDaMaquina) {
            char nome[256] = {};
            ASSERT_EQ(::gethostname(nome, sizeof nome - 1), 0);
            Maquina = QString::fromLocal8Bit(nome);
            addrinfo dica{};
            dica.ai_socktype = SOCK_STREAM;
            addrinfo *r = nullptr;
            bool loopback = ::getaddrinfo(nome, nullptr, &dica, &r) == 0 && r;
            for (addrinfo *a = r; loopback && a; a = a->ai_next)
                loopback = (a->ai_family == AF_INET &&
                            (ntohl(reinterpret_cast<const sockaddr_in *>(a->ai_addr)->sin_addr.s_addr) >> 24) == 127) ||
                           (a->ai_family == AF_INET6 && IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6 *>(a->ai_addr)->sin6_addr));
            if (r) ::freeaddrinfo(r);
            if (!loopback || Maquina.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
                GTEST_SKIP() << "this machine's host name (" << nome << ") does not resolve to its loopback alone here";
        }
        if (c.Como == TDoisNomes::SemServidor) {
            // a location without a host is the server of this machine at its usual port
            {
                TVariavel porta("TV_FB_PORT");
                qputenv("TV_FB_PORT", "3050");
                FServidor = std::make_unique<TestFb::TPrivateServer>();
            }
            if (!FServidor->Started())
                GTEST_SKIP() << "no server of the test's own could listen on 127.0.0.1:3050 here: " << FServidor->Log().toStdString();
            Servidor = FServidor->Info();
            AjustesBanco().SenhaAdministrador = Servidor->Password;
            PreparaPastaNova(QStringLiteral("ostravelkin-XXXXXX"), QStringLiteral("ERP.FDB"));
            WriteFile(QStringLiteral("servidor"), QStringLiteral("port=%1\npassword=%2\nroot=%3\n")
                                                      .arg(Servidor->Port)
                                                      .arg(Servidor->Password, Servidor->Root)
                                                      .toUtf8());
            AmbienteFilho.insert(QStringLiteral("TV_FB_SERVER_STATE"), TempFile(QStringLiteral("servidor")));
        }
        if (c.Como == TDoisNomes::PorLigacao) {
            // beside the folder, where the server may pass too
            QString alvo = PastaNova;
            alvo.chop(1);
            Ligacao = alvo + QStringLiteral(" ligação");
            ASSERT_EQ(::symlink(QFile::encodeName(alvo).constData(), QFile::encodeName(Ligacao).constData()), 0);
        }
    }
    void TearDown() override
    {
        if (!Ligacao.isEmpty()) QFile::remove(Ligacao);
        InicioInterrompido::TearDown();
        FServidor.reset();
    }
    // CONFIG.INI of the server terminal naming the databases' location so (BDADOSPATH), with the
    // folder (PASTABANCO) where the location has none.
    void Escreve(const QString &local)
    {
        QStringList linhas{
            LinhaConfig(QStringLiteral("001"), QStringLiteral("BDADOS"), QStringLiteral("ERP.FDB")),
            LinhaConfig(QStringLiteral("001"), QStringLiteral("BDADOSPATH"), local),
            LinhaConfig(QStringLiteral("001"), QStringLiteral("TERMINAL"), QStringLiteral("T00")),
            LinhaConfig(QStringLiteral("001"), QStringLiteral("PASTASRV"), TempPath() + QStringLiteral("/SRV/")),
            LinhaConfig(QStringLiteral("001"), QStringLiteral("PASTATMP"), TempPath() + QStringLiteral("/TMP/")),
        };
        if (!local.contains(QLatin1Char(':'))) linhas << LinhaConfig(QStringLiteral("001"), QStringLiteral("PASTABANCO"), local);
        EscreveConfig(linhas);
    }
    QString Maquina, Ligacao;
    std::unique_ptr<TestFb::TPrivateServer> FServidor;
};

TEST_P(InicioDoisNomes, AnInstallationCutByOneTextOfTheServerIsFinishedByAStartByAnother)
{
    const TDoisNomes &c = GetParam();
    const QString porta = QString::number(Servidor->Port);
    const QString loopback = QStringLiteral("127.0.0.1/") + porta + QLatin1Char(':') + PastaNova;
    switch (c.Como) {
    case TDoisNomes::NomeDaMaquina: Escreve(loopback); break;
    case TDoisNomes::SemServidor: Escreve(QStringLiteral("localhost/3050:") + PastaNova); break;
    case TDoisNomes::PorLigacao: Escreve(loopback); break;
    }
    // Cut inside the creation of the main database, or in the build (forced writes off). A start that
    // could not tell whether another is at work (the kernel's list of locks churned by thousands on a
    // busy machine) is started again, as its box asks.
    bool parou = false;
    for (int vez = 0; !parou && vez < 5; ++vez) {
        NovaSaida();
        parou = c.Cedo ? IniciaFilho(QString(), QStringLiteral("ERP.FDB")) : IniciaFilho(QStringLiteral("Verificando"));
        if (parou) break;
        ASSERT_TRUE(Saida.contains("não foi possível saber se outro terminal está criando")) << Relato();
        ASSERT_TRUE(Filho.state() == QProcess::NotRunning || Filho.waitForFinished(60000)) << Relato();
        ASSERT_NO_FATAL_FAILURE(EsperaAnexosDoFilhoSairem());
    }
    ASSERT_TRUE(parou) << Relato();
    MataFilho();
    ASSERT_TRUE(QFileInfo::exists(Controle()));
    if (c.Cedo) {
        EXPECT_EQ(ConjuntoCaracteres("ERP.FDB"), QStringLiteral("NONE"));
        EXPECT_FALSE(Existe("ERPIMG.FDB"));
    } else {
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
            EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QStringLiteral("0")) << n;
    }
    switch (c.Como) {
    case TDoisNomes::NomeDaMaquina: Escreve(Maquina + QLatin1Char('/') + porta + QLatin1Char(':') + PastaNova); break;
    case TDoisNomes::SemServidor: Escreve(PastaNova); break;
    case TDoisNomes::PorLigacao: Escreve(QStringLiteral("127.0.0.1/") + porta + QLatin1Char(':') + Ligacao + QLatin1Char('/')); break;
    }
    ConfereSegundoInicio();
    for (const auto &m : Servicos->Mensagens()) EXPECT_NE(m.Especie, QLatin1Char('E')) << m.Texto.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Nomes, InicioDoisNomes,
    testing::Values(TDoisNomes{"ByTheMachinesHostNameCutEarly", TDoisNomes::NomeDaMaquina, true},
                    TDoisNomes{"ByTheMachinesHostNameCutInTheBuild", TDoisNomes::NomeDaMaquina, false},
                    TDoisNomes{"WithoutAHostCutEarly", TDoisNomes::SemServidor, true},
                    TDoisNomes{"WithoutAHostCutInTheBuild", TDoisNomes::SemServidor, false},
                    TDoisNomes{"ThroughALinkToTheFolderCutEarly", TDoisNomes::PorLigacao, true},
                    TDoisNomes{"ThroughALinkToTheFolderCutInTheBuild", TDoisNomes::PorLigacao, false}),
    [](const testing::TestParamInfo<TDoisNomes> &i) { return std::string(i.param.Nome); });

// The databases' location given with a ".." after a link (…/a/l/../p/dados/, where l leads to x/y):
// the kernel goes up from where the link leads (x/p/dados), and so does the server. The start looks
// for each database where the server makes it, asks once, installs the three whole there, and the
// next start has nothing left to do; nothing is made where the text alone would lead (a/p/dados).
TEST_F(InicioInterrompido, ALocationWithTwoDotsAfterALinkIsTheFolderTheKernelFinds)
{
    auto base = PastaNoServidor(QStringLiteral("ostravelkin-ponto ponto-XXXXXX"));
    ASSERT_TRUE(base->isValid());
    const QString b = base->path();
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(b).constData(), &st), 0);
    for (const char *pasta : {"a", "x", "x/y", "x/p", "x/p/dados"}) {
        const QByteArray c = QFile::encodeName(b + QLatin1Char('/') + QString::fromLatin1(pasta));
        ASSERT_EQ(::mkdir(c.constData(), 0700), 0) << pasta;
        // the server's group passes them all, and may write the databases' folder
        ASSERT_EQ(::chown(c.constData(), uid_t(-1), st.st_gid), 0) << pasta;
        ASSERT_EQ(::chmod(c.constData(), std::strcmp(pasta, "x/p/dados") == 0 ? 0770 : 0750), 0) << pasta;
    }
    ASSERT_EQ(::symlink("../x/y", QFile::encodeName(b + QStringLiteral("/a/l")).constData()), 0);
    const QString dados = b + QStringLiteral("/a/l/../p/dados/");
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, dados, QStringLiteral("T00"));
    PastaNova = b + QStringLiteral("/x/p/dados/");

    Servicos->Chamadas.clear();
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    QStringList textos, perguntas;
    for (const auto &m : Servicos->Mensagens()) {
        if (m.Pergunta()) perguntas << m.Texto;
        textos << m.Texto;
    }
    EXPECT_EQ(perguntas, QStringList{dados + QStringLiteral("ERP.FDB\rBanco de dados não encontrado, deseja criá-lo agora?")})
        << textos.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_EQ(textos.last(), QStringLiteral("Verificação do banco de dados executada com sucesso!")) << textos.join(QLatin1Char('\n')).toStdString();
    ASSERT_NO_FATAL_FAILURE(ConfereBancosInteiros());
    EXPECT_FALSE(QFileInfo::exists(b + QStringLiteral("/a/p")));
    Servicos->Chamadas.clear();
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_TRUE(Servicos->Mensagens().empty());
    Modulos.reset();
}

// A main database whose creation was cut where the server cannot open what it left (a cut inside the
// server's own CREATE DATABASE, a full disk), noted by a start by one text of the location: a start by
// another text (a link to the folder) cannot tell whether the note is of its own databases. It never
// takes it for another location's (it would take the cut installation for a whole one): it says so and
// ends, touching nothing. Once the file is taken away as the box says, the next start creates the three.
TEST_F(InicioInterrompido, AMainDatabaseNoTextOpensLeavesAStartByAnotherTextSayingItCannotTell)
{
    ASSERT_NO_FATAL_FAILURE(MataNaCriacaoDoPrincipal());
    // What a cut inside the server's own creation leaves: the first page begun, nothing after it.
    const QString principal = PastaNova + QStringLiteral("ERP.FDB");
    ASSERT_TRUE(QFile::resize(principal, 1024));
    QString alvo = PastaNova;
    alvo.chop(1);
    const QString ligacao = alvo + QStringLiteral(" ligação");
    ASSERT_EQ(::symlink(QFile::encodeName(alvo).constData(), QFile::encodeName(ligacao).constData()), 0);
    const auto tira = qScopeGuard([&] { QFile::remove(ligacao); });
    QFile f(Controle());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray controle = f.readAll();
    f.close();
    const QString porta = QString::number(Servidor->Port);
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, ligacao + QLatin1Char('/'), QStringLiteral("T00"));
    Servicos->Chamadas.clear();
    // started once: its "cannot tell" is what is looked at
    EXPECT_THROW(LeConfiguracao(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u) << (msgs.empty() ? std::string() : msgs.back().Texto.toStdString());
    EXPECT_EQ(msgs[0].Titulo, QStringLiteral("Banco de dados incompleto"));
    const QString local = QStringLiteral("127.0.0.1/") + porta + QLatin1Char(':') + ligacao + QLatin1Char('/');
    const QString inicio = QStringLiteral("O arquivo ") + ligacao +
                           QStringLiteral("/ERPCRIACAO.TXT, em que um início anterior anota os bancos de dados que criou e não "
                                          "concluiu, foi escrito para o local 127.0.0.1/") +
                           porta + QLatin1Char(':') + PastaNova +
                           QStringLiteral(", e não foi possível saber se esse local leva aos bancos de dados de ") + local +
                           QStringLiteral(" (") + local + QStringLiteral("ERP.FDB: ");
    const QString fim = QStringLiteral("): os bancos de dados não serão criados nem concluídos por este início.\r\nInicie o programa de "
                                       "novo neste terminal daqui a alguns instantes. Se um banco de dados da pasta ") +
                        ligacao +
                        QStringLiteral("/ não pode ser aberto e não guarda dados, apague o seu arquivo e inicie o programa de novo "
                                       "neste terminal; senão, contate o suporte.");
    EXPECT_TRUE(msgs[0].Texto.startsWith(inicio)) << msgs[0].Texto.toStdString();
    EXPECT_TRUE(msgs[0].Texto.endsWith(fim)) << msgs[0].Texto.toStdString();
    EXPECT_EQ(QFileInfo(principal).size(), 1024);
    EXPECT_FALSE(Existe("ERPIMG.FDB"));
    EXPECT_FALSE(Existe("ERPLOG.FDB"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), controle);
    f.close();

    // as the box says: the main database, which holds nothing, taken away; the next start (by the
    // first text) creates the three
    ASSERT_TRUE(QFile::remove(principal));
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T00"));
    Modulos = std::make_unique<TModulosDados>();
    ConfereSegundoInicio(true);
}

// A copy of an installation a first start left unfinished, put in another folder of the same server
// with its creation file: the file names the first folder's location, by which the server opens the
// first folder's databases, not the copy's. The copy's start takes it for another location's file and
// finishes nothing it names; the first folder's is left as it was.
TEST_F(InicioInterrompido, ACopiedInstallationsCreationFileIsAnotherLocations)
{
    ASSERT_TRUE(IniciaFilho(QStringLiteral("Verificando"))) << Relato();
    MataFilho();
    ASSERT_TRUE(QFileInfo::exists(Controle()));
    auto copia = PastaNoServidor(QStringLiteral("ostravelkin-copia-XXXXXX"));
    ASSERT_TRUE(copia->isValid());
    const QString destino = copia->path() + QLatin1Char('/');
    const QStringList bancos{QStringLiteral("ERP.FDB"), QStringLiteral("ERPIMG.FDB"), QStringLiteral("ERPLOG.FDB")};
    for (const QString &n : bancos + QStringList{QStringLiteral("ERPCRIACAO.TXT")}) {
        ASSERT_TRUE(QFile::copy(PastaNova + n, destino + n)) << n.toStdString();
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(PastaNova + n).constData(), &st), 0);
        const QByteArray d = QFile::encodeName(destino + n);
        ASSERT_EQ(::chown(d.constData(), st.st_uid, st.st_gid), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(d.constData(), st.st_mode & 07777), 0);
    }
    const auto le = [](const QString &arquivo) {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray controle = le(destino + QStringLiteral("ERPCRIACAO.TXT"));
    ASSERT_TRUE(controle.contains(QStringLiteral("\nLOCAL 127.0.0.1/%1:%2\n").arg(Servidor->Port).arg(PastaNova).toUtf8()));
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, destino, QStringLiteral("T00"));
    Servicos->Responde(true);
    try {
        LeConfiguracaoComoDito(QStringLiteral("001"));
    } catch (const EAplicacaoEncerrada &) {
    }
    EXPECT_EQ(le(destino + QStringLiteral("ERPCRIACAO.TXT")), controle);
    EXPECT_EQ(le(Controle()), controle);
    for (const QString &n : bancos)
        EXPECT_EQ(TestFb::QueryColumn(Servidor->Connection(destino + n), QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"),
                                      Servidor->Password)
                      .at(0),
                  QStringLiteral("0"))
            << n.toStdString() << ": the copy's start finished what the file names";
    Modulos.reset();
}

// A mark counts only from the administrator's attachment, as the starts make theirs: the same
// variable set by another login (any user may set one) stops no client terminal, whose start goes on
// and, on an older version, checks the databases itself; the administrator's stops it.
struct TMarcaDeLogin {
    const char *Nome;
    bool Administrador;
};

void PrintTo(const TMarcaDeLogin &c, std::ostream *os) { *os << c.Nome; }

class InicioMarcaDeLogin : public InicioInterrompido, public testing::WithParamInterface<TMarcaDeLogin> {};

TEST_P(InicioMarcaDeLogin, OnlyTheAdministratorsMarkStopsAClientTerminal)
{
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    const QString banco = Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB"));
    const QString usuario = QStringLiteral("OSTV_MARCA_%1").arg(QCoreApplication::applicationPid());
    const QString senha = QStringLiteral("m4rc4");
    if (!GetParam().Administrador)
        TestFb::Exec(banco, {QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp").arg(usuario, senha)},
                     Servidor->Password);
    const auto semUsuario = qScopeGuard([&] {
        if (!GetParam().Administrador)
            TestFb::Exec(banco, {QStringLiteral("DROP USER %1 USING PLUGIN Srp").arg(usuario)}, Servidor->Password);
    });
    {
        Fb::TFbConnectOptions o;
        o.Database = banco;
        o.UserName = GetParam().Administrador ? QStringLiteral("SYSDBA") : usuario;
        o.Password = GetParam().Administrador ? Servidor->Password : senha;
        Fb::TFbConnection marca(o);
        marca.Open();
        marca.OpenQuery(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'OSTRAVELKIN_INSTALACAO', 'T') FROM RDB$DATABASE"));
        // the administrator sees the variable, whoever set it
        ASSERT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM MON$CONTEXT_VARIABLES WHERE MON$VARIABLE_NAME = 'OSTRAVELKIN_INSTALACAO'")).at(0),
                  QStringLiteral("1"));

        EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T01"));
        TestFb::Exec(banco, {QStringLiteral("UPDATE PAR SET DATACONTROLEVERSAO = DATACONTROLEVERSAO - 1")}, Servidor->Password);
        Servicos->Chamadas.clear();
        if (GetParam().Administrador) {
            EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
            const auto msgs = Servicos->Mensagens();
            ASSERT_EQ(msgs.size(), 1u) << (msgs.empty() ? std::string() : msgs.back().Texto.toStdString());
            EXPECT_EQ(msgs[0].Texto, TextoServidorConstruindo(Servidor->Port, PastaNova));
        } else {
            ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
            const auto msgs = Servicos->Mensagens();
            ASSERT_EQ(msgs.size(), 2u) << (msgs.empty() ? std::string() : msgs.back().Texto.toStdString());
            EXPECT_TRUE(msgs[0].Texto.startsWith(QStringLiteral("Nova versão constatada!"))) << msgs[0].Texto.toStdString();
            EXPECT_EQ(msgs[1].Texto, QStringLiteral("Verificação do banco de dados executada com sucesso!"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Logins, InicioMarcaDeLogin,
                         testing::Values(TMarcaDeLogin{"AnotherLogin", false}, TMarcaDeLogin{"TheAdministrator", true}),
                         [](const testing::TestParamInfo<TMarcaDeLogin> &i) { return std::string(i.param.Nome); });

// Two sessions of the server terminal on one databases' folder: the second reads the creation file
// while the first still asks whether to create the main database (no file yet), and looks at the
// databases only once the first has named its creation and made the main database. It does not take
// them for a whole installation: it says that another terminal seems to be creating the databases,
// and ends without touching them; the first goes on to a whole installation.
TEST_F(InicioInterrompido, ASecondStartThatReadTheCreationFileBeforeTheFirstWroteItEndsWithoutTouchingItsDatabases)
{
    ASSERT_TRUE(IniciaFilho(PastaNova + QStringLiteral("ERP.FDB\r"), {}, QStringLiteral("ERP.FDB"))) << Relato();
    ASSERT_FALSE(Existe("ERP.FDB"));
    ASSERT_FALSE(QFileInfo::exists(Controle()));
    bool leu = false, semArquivo = false;
    QByteArray cabecalho;
    DefineAposLerCriacao([&] {
        if (leu) return;
        leu = true;
        semArquivo = !QFileInfo::exists(Controle());
        // the first says "Sim", names its creation and makes the main database
        Continua();
        ASSERT_TRUE(Espera("CRIADO ERP.FDB")) << Relato();
        ASSERT_TRUE(Espera("PARADA", 2)) << Relato();
        cabecalho = Cabecalho(PastaNova + QStringLiteral("ERP.FDB"), true);
    });
    const struct TLimpa {
        ~TLimpa() { DefineAposLerCriacao({}); }
    } limpa;
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    DefineAposLerCriacao({});
    ASSERT_TRUE(leu);
    ASSERT_TRUE(semArquivo);
    ASSERT_TRUE(QFileInfo::exists(Controle()));
    ASSERT_NO_FATAL_FAILURE(EsperaSoAvisoDeOutroTerminalCriando());
    EXPECT_TRUE(Servicos->Encerrou());
    ASSERT_EQ(cabecalho.size(), 4096);
    EXPECT_EQ(Cabecalho(PastaNova + QStringLiteral("ERP.FDB"), true), cabecalho);
    EXPECT_FALSE(Existe("ERPIMG.FDB"));

    // the first goes on to its end, and its installation is whole
    ASSERT_NO_FATAL_FAILURE(PrimeiroTerminaInteiro());
}

// The first start's installation is whole and its last notice is up: a second start on the server
// terminal goes on as on any whole installation, though the first has not ended yet.
TEST_F(InicioInterrompido, ASecondStartWhileTheFirstShowsItsLastNoticeGoesOnAsOnAWholeInstallation)
{
    ASSERT_TRUE(IniciaFilho(QStringLiteral("Verificação do banco de dados executada com sucesso!"))) << Relato();
    ASSERT_FALSE(QFileInfo::exists(Controle()));
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_TRUE(Servicos->Mensagens().empty()) << Servicos->Mensagens().front().Texto.toStdString();
    EXPECT_FALSE(Servicos->Encerrou());
    Continua();
    ASSERT_TRUE(Espera("INICIO CONCLUIDO")) << Relato();
    ASSERT_TRUE(Filho.waitForFinished(60000)) << Relato();
}

// Another folder's whole database (WIN1252, one table of its own), for a link put at a name of the
// databases' folder; its header (the counters aside) as made.
class TOutroBanco {
public:
    TOutroBanco(const std::unique_ptr<QTemporaryDir> &pasta, const TestFb::ServerInfo &servidor)
        : Arquivo(pasta->path() + QStringLiteral("/ERP.FDB")), FServidor(servidor)
    {
        TestFb::CreateDatabase(FServidor.Connection(Arquivo), FServidor.Password);
        TestFb::Exec(FServidor.Connection(Arquivo), {QStringLiteral("CREATE TABLE OUTRA (CODIGO INTEGER)")}, FServidor.Password);
        FCabecalho = Cabecalho(Arquivo, true);
    }
    // Its one table, nothing else made in it, its header as made.
    void ConfereIntacto() const
    {
        try {
            Confere();
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
    }
    void Confere() const
    {
        EXPECT_EQ(TestFb::QueryColumn(FServidor.Connection(Arquivo),
                                      QStringLiteral("SELECT LIST(TRIM(RDB$RELATION_NAME)) FROM RDB$RELATIONS WHERE "
                                                     "COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
                                      FServidor.Password),
                  std::vector<QString>{QStringLiteral("OUTRA")});
        EXPECT_EQ(TestFb::QueryColumn(FServidor.Connection(Arquivo),
                                      QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
                                      FServidor.Password),
                  std::vector<QString>{QStringLiteral("0")});
    }
    void ConfereCabecalho() const
    {
        ASSERT_EQ(FCabecalho.size(), 4096);
        EXPECT_EQ(Cabecalho(Arquivo, true), FCabecalho);
    }
    const QString Arquivo;

private:
    const TestFb::ServerInfo &FServidor;
    QByteArray FCabecalho;
};

// Swaps a link to another folder's database in at a name of the databases' folder (the file there
// moved aside) and out again (the file put back), as someone does while the start works.
class TTrocaLigacao {
public:
    TTrocaLigacao(QString aqui, QString longe) : FAqui(QFile::encodeName(aqui)), FLonge(QFile::encodeName(longe)) {}
    bool Poe()
    {
        if (FPosta) return true;
        const QByteArray aparte = FAqui + ".aparte";
        FMovido = ::rename(FAqui.constData(), aparte.constData()) == 0;
        FPosta = ::symlink(FLonge.constData(), FAqui.constData()) == 0;
        if (!FPosta && FMovido) FMovido = ::rename(aparte.constData(), FAqui.constData()) != 0;
        return FPosta;
    }
    // The link goes (only it), and the file comes back where the name is free.
    void Tira()
    {
        struct stat st{};
        if (FPosta && ::lstat(FAqui.constData(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(FAqui.constData());
        FPosta = false;
        if (FMovido) {
            const QByteArray aparte = FAqui + ".aparte";
            if (::renameat2(AT_FDCWD, aparte.constData(), AT_FDCWD, FAqui.constData(), RENAME_NOREPLACE) != 0)
                ::unlink(aparte.constData());  // the start made a new file there meanwhile: the old one was to go
            FMovido = false;
        }
    }
    bool Posta() const { return FPosta; }

private:
    QByteArray FAqui, FLonge;
    bool FPosta = false, FMovido = false;
};

// A start that finishes a creation cut before the main database got its character set (as a kill
// there leaves it) examines that database, re-makes it, creates the other two, switches their forced
// writes and connects, each by the database's name. A link to another folder's whole database swapped
// in at the name right before one of those attachments (and out again at the start's next one) leads
// the server there: the start sees that the attachment is not to the folder's own file before it
// reads or writes anything through it, says so and ends; the other database is unchanged. A link
// that stays from the look at a database's forced writes through their switch (off for the build, on
// after it) is refused at the look, which would otherwise read the other database, and the switch
// would go there.
struct TLigacaoNoAnexo {
    const char *Nome;
    const char *Banco;  // the database whose attachment is led away
    int Vez;            // the how-manieth attachment of the start to it (from the box, with NaCaixa)
    bool NaCaixa;       // a box comes up in the middle of the build: its forced writes go on first
    int Durante = 1;    // how many of the start's attachments the link stays for, from that one on
};

void PrintTo(const TLigacaoNoAnexo &c, std::ostream *os) { *os << c.Nome; }

class InicioLigacaoNoAnexo : public InicioInterrompido, public testing::WithParamInterface<TLigacaoNoAnexo> {};

TEST_P(InicioLigacaoNoAnexo, AnAttachmentLedToAnotherFolderByALinkIsRefusedBeforeAnythingGoesThroughIt)
{
    const std::unique_ptr<QTemporaryDir> pasta = PastaNoServidor(QStringLiteral("outra-XXXXXX"));
    ASSERT_TRUE(pasta->isValid());
    const TOutroBanco outro(pasta, *Servidor);
    CriaBancoCortado(PastaNova + QStringLiteral("ERP.FDB"));
    AnotaCriacao();
    const QString banco = QString::fromLatin1(GetParam().Banco);
    TTrocaLigacao troca(PastaNova + banco, outro.Arquivo);
    int vezes = 0, resta = 0;
    bool posta = false, contando = !GetParam().NaCaixa;
    QStringList anexos;
    DefineAntesDeAnexar([&](const QString &arquivo) {
        if (PondoEsquema) return;
        anexos << arquivo.section(QLatin1Char('/'), -1);
        if (troca.Posta()) {
            if (--resta == 0) troca.Tira();
            return;
        }
        if (contando && !posta && arquivo.endsWith(QLatin1Char('/') + banco) && ++vezes == GetParam().Vez) {
            posta = troca.Poe();
            resta = GetParam().Durante;
        }
    });
    TNaConstrucao vigia([&] {
        if (!GetParam().NaCaixa) return;
        contando = true;
        anexos << QStringLiteral("|caixa|");
        Mensagem(QStringLiteral("Aviso no meio da construção"), QStringLiteral("Aviso"), {TBotaoMensagem::bmOK}, QLatin1Char('I'), 0);
    });
    vigia.Arma();
    const struct TLimpa {
        ~TLimpa() { DefineAntesDeAnexar({}); }
    } limpa;
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada) << anexos.join(QLatin1Char(' ')).toStdString();
    DefineAntesDeAnexar({});
    ASSERT_TRUE(posta) << anexos.join(QLatin1Char(' ')).toStdString();
    troca.Tira();
    const auto msgs = Servicos->Mensagens();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back().Texto, QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco + banco +
                                     QStringLiteral(" não será construído: o servidor abriu o arquivo ") +
                                     QFileInfo(outro.Arquivo).canonicalFilePath() + QStringLiteral(", e não ") +
                                     QDir(PastaNova).canonicalPath() + QLatin1Char('/') + banco +
                                     QStringLiteral(", o da pasta (uma ligação foi posta nesse nome), e o sistema não será "
                                                    "instalado nele.\r\nVerifique aonde ") +
                                     PastaNova + banco + QStringLiteral(" leva, remova-o e inicie o programa de novo neste terminal."))
        << anexos.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(Servicos->Encerrou());
    outro.ConfereIntacto();
    outro.ConfereCabecalho();
}

INSTANTIATE_TEST_SUITE_P(Anexos, InicioLigacaoNoAnexo,
                         // the look and the switch of each database come before the attachments named
                         testing::Values(TLigacaoNoAnexo{"TheExamination", "ERP.FDB", 1, false},
                                         TLigacaoNoAnexo{"TheBuildsConnection", "ERPIMG.FDB", 3, false},
                                         TLigacaoNoAnexo{"TheReconnectionAfterASwitchOnBeforeABox", "ERP.FDB", 3, true},
                                         TLigacaoNoAnexo{"TheFinishingConnection", "ERPLOG.FDB", 6, false},
                                         TLigacaoNoAnexo{"TheLookThroughTheSwitchOff", "ERPIMG.FDB", 1, false, 2},
                                         TLigacaoNoAnexo{"TheLookThroughTheSwitchOn", "ERPIMG.FDB", 4, false, 2}),
                         [](const testing::TestParamInfo<TLigacaoNoAnexo> &i) { return std::string(i.param.Nome); });

// The same link swapped in and out by someone else at the cut main database, as long as it is there,
// while starts finish a creation cut before the main database got its character set, one after the
// other: the examination never takes the other database for the cut one, and whatever each start
// does (a whole installation, or a refusal), the other folder's database keeps its one table, and an
// installation said to be whole is.
TEST_F(InicioInterrompido, ALinkSwappedInAndOutWhileStartsRemakeTheDatabaseNeverLeadsThemElsewhere)
{
    const std::unique_ptr<QTemporaryDir> pasta = PastaNoServidor(QStringLiteral("outra-XXXXXX"));
    ASSERT_TRUE(pasta->isValid());
    const TOutroBanco outro(pasta, *Servidor);
    // The test's own schema goes into a database the server has just made by its name: never while
    // the link is there.
    std::mutex turnoDaLigacao;
    ErpSchema::DefineAposCriarBanco([&](const QString &arquivo, const QString &senha) {
        const std::lock_guard<std::mutex> trava(turnoDaLigacao);
        PondoEsquema = true;
        PoeEsquemaPronto(arquivo, senha);
        PondoEsquema = false;
    });
    int inteiras = 0, recusadas = 0;
    QStringList erros;
    for (int inicio = 0; inicio < 24; ++inicio) {
        SCOPED_TRACE(inicio);
        if (inicio > 0) {
            // a new folder each time, nothing of the last start's attached to anything in it
            Modulos.reset();
            DefineAtualizadorEsquema(std::make_shared<TAtualizadorErpPrograma>());
            Modulos = std::make_unique<TModulosDados>();
            PreparaPastaNova(QStringLiteral("ostravelkin-XXXXXX"), QStringLiteral("ERP.FDB"));
            EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T00"));
        }
        CriaBancoCortado(PastaNova + QStringLiteral("ERP.FDB"));
        AnotaCriacao();
        Servicos->Chamadas.clear();
        // A start that looks at the name right as the file is moved aside for the link (a busy machine
        // may hold the other user there for long) finds no main database and asks whether to create
        // it: declined, it ends on that message.
        Servicos->Responde(false);
        std::atomic<bool> fim{false};
        const QByteArray aqui = QFile::encodeName(PastaNova + QStringLiteral("ERP.FDB"));
        struct stat cortado{};
        ASSERT_EQ(::lstat(aqui.constData(), &cortado), 0);
        std::thread outroUsuario([&] {
            TTrocaLigacao troca(PastaNova + QStringLiteral("ERP.FDB"), outro.Arquivo);
            // four turns with the file at its name to one with the link there, for as long as the cut
            // database is there to be examined and taken away
            for (int turno = 0; !fim; ++turno) {
                const std::lock_guard<std::mutex> trava(turnoDaLigacao);
                struct stat st{};
                if (::lstat(aqui.constData(), &st) != 0 || st.st_ino != cortado.st_ino) break;
                if (turno % 5 == 4) troca.Poe();
                QThread::usleep(500);
                troca.Tira();
            }
            troca.Tira();
        });
        bool inteira = false;
        try {
            inteira = LeConfiguracaoComoDito(QStringLiteral("001"));
        } catch (const EAplicacaoEncerrada &) {
        } catch (...) {
            erros << Ui::ExceptionMessage(std::current_exception());
        }
        fim = true;
        outroUsuario.join();
        (inteira ? inteiras : recusadas) += 1;
        QStringList textos;
        for (const auto &m : Servicos->Mensagens()) textos << m.Texto;
        SCOPED_TRACE(textos.join(QLatin1Char('\n')).toStdString());
        outro.ConfereIntacto();
        if (::testing::Test::HasFailure()) FAIL() << "start " << inicio;
        if (inteira) {
            EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL")).at(0),
                      QStringLiteral("302"))
                << "start " << inicio;
            EXPECT_FALSE(QFileInfo::exists(Controle())) << "start " << inicio;
        }
    }
    // each start ended whole or on its own message, never on the server's answer to a build on another file
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    std::printf("%d whole, %d ended on a message\n", inteiras, recusadas);
}

// A file put in place of a database while another program of the ERP has it open: the server goes on
// with the file it has open under that name and names it by the folder's own name. The start says so
// as it is (never the same file twice, as though one were another, nor that the person remove what
// the name holds), and builds nothing.
TEST_F(InicioInterrompido, ADatabaseTheServerHoldsOpenUnderTheFoldersNameIsToldAsItIs)
{
    const QString aqui = PastaNova + QStringLiteral("ERP.FDB");
    CriaBancoCortado(aqui);
    AnotaCriacao();
    auto programa = std::make_unique<TOutroPrograma>();
    ASSERT_TRUE(programa->Anexa(Servidor->Connection(aqui), Servidor->Password)) << programa->Saida().toStdString();
    const std::unique_ptr<QTemporaryDir> pasta = PastaNoServidor(QStringLiteral("outra-XXXXXX"));
    ASSERT_TRUE(pasta->isValid());
    const TOutroBanco outro(pasta, *Servidor);
    ASSERT_TRUE(QFile::rename(aqui, aqui + QStringLiteral(".velho")));
    ASSERT_TRUE(QFile::rename(outro.Arquivo, aqui));
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back().Texto,
              QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco +
                  QStringLiteral("ERP.FDB não será construído: o servidor abriu pelo nome ") + QDir(PastaNova).canonicalPath() +
                  QStringLiteral("/ERP.FDB um arquivo que não é o que está na pasta com esse nome agora (o arquivo desse nome foi "
                                 "trocado enquanto o servidor o tinha aberto, ou uma ligação foi posta nesse nome e tirada de "
                                 "novo), e o sistema não será instalado nele.\r\nVerifique quem troca os arquivos da pasta ") +
                  PastaNova + QStringLiteral(" e inicie o programa de novo neste terminal."));
    EXPECT_EQ(msgs.back().Titulo, QStringLiteral("Banco de dados incompleto"));
    EXPECT_TRUE(Servicos->Encerrou());
    // nothing was built in what the name holds now, nor in the file the other program held
    programa.reset();
    EXPECT_EQ(TestFb::QueryColumn(Servidor->Connection(aqui + QStringLiteral(".velho")),
                                  QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
                                  Servidor->Password),
              std::vector<QString>{QStringLiteral("0")});
    EXPECT_EQ(Sql(QStringLiteral("SELECT LIST(TRIM(RDB$RELATION_NAME)) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")),
              std::vector<QString>{QStringLiteral("OUTRA")});
}

// The mail program of a person of the ERP who is neither root nor in the engine's group, against a
// server run as the engine's own account (as the system's service runs it): the databases' folder is
// the person's, with the engine's group (2770: the engine may write it, nobody else), and the engine
// makes each database its own, mode 660, which the person may not read. Every start runs in a child
// as that person; the test, root, puts the built schema in each new database for it.
class InicioComoPessoa : public InicioInterrompido {
protected:
    void SetUp() override
    {
        InicioInterrompido::SetUp();
        if (HasFatalFailure()) return;
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can start the server as the engine's account and the program as another user";
        const passwd *motor = ::getpwnam("firebird");
        if (!motor) GTEST_SKIP() << "no account firebird for the engine here";
        const gid_t grupoMotor = motor->pw_gid;
        Motor = motor->pw_uid;
        const passwd *pessoa = ::getpwnam("nobody");
        ASSERT_NE(pessoa, nullptr) << "no user nobody to run the program as";
        const uid_t uid = pessoa->pw_uid;
        const gid_t gid = pessoa->pw_gid;
        Pessoa = uid;
        GrupoMotor = grupoMotor;
        gid_t grupos[64];
        int n = 64;
        ASSERT_GE(::getgrouplist(pessoa->pw_name, gid, grupos, &n), 0);
        ASSERT_EQ(std::count(grupos, grupos + n, grupoMotor), 0) << "nobody is in the engine's group here";

        FServidor = std::make_unique<TestFb::TPrivateServer>();
        ASSERT_TRUE(FServidor->Started()) << FServidor->Log().toStdString();
        Servidor = FServidor->Info();
        // On disk, outside the server's folder; the person's own, with the engine's group.
        FPasta = std::make_unique<QTemporaryDir>(QStringLiteral("/var/tmp/ostravelkin-pessoa-XXXXXX"));
        ASSERT_TRUE(FPasta->isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(FPasta->path()).constData(), 0711), 0);
        PastaNova = FPasta->path() + QStringLiteral("/dados/");
        const QByteArray dados = QFile::encodeName(PastaNova);
        ASSERT_EQ(::mkdir(dados.constData(), 0700), 0);
        ASSERT_EQ(::chown(dados.constData(), uid, grupoMotor), 0);
        ASSERT_EQ(::chmod(dados.constData(), 02770), 0);
        EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T00"));

        // The child's working folder, home and the server it is told of, all the person's.
        WriteFile(QStringLiteral("servidor"), QStringLiteral("port=%1\npassword=%2\nroot=%3\n")
                                                  .arg(Servidor->Port)
                                                  .arg(Servidor->Password, Servidor->Root)
                                                  .toUtf8());
        QDir(TempPath()).mkpath(QStringLiteral("tmp"));
        QDir(TempPath()).mkpath(QStringLiteral("run"));
        ASSERT_EQ(::chmod(QFile::encodeName(TempFile(QStringLiteral("run"))).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(TempPath()).constData(), uid, gid), 0);
        QDirIterator it(TempPath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) ASSERT_EQ(::lchown(QFile::encodeName(it.next()).constData(), uid, gid), 0);
        AmbienteFilho.insert(QStringLiteral("TV_FB_SERVER_STATE"), TempFile(QStringLiteral("servidor")));
        AmbienteFilho.insert(QStringLiteral("TV_INICIO_ESQUEMA_PELO_PAI"), QStringLiteral("1"));
        AmbienteFilho.insert(QStringLiteral("HOME"), TempPath());
        AmbienteFilho.insert(QStringLiteral("TMPDIR"), TempFile(QStringLiteral("tmp")));
        AmbienteFilho.insert(QStringLiteral("XDG_RUNTIME_DIR"), TempFile(QStringLiteral("run")));
        ComoOutroUsuario = [uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(126);
        };
    }
    void TearDown() override
    {
        InicioInterrompido::TearDown();
        FServidor.reset();
        FPasta.reset();
    }
    // Starts the program with no stop and lets it run to its end; where the start ends telling the
    // person to start it again in a few moments (it could not tell whether the server holds a file:
    // other programs' locks came and went all along its read of the kernel's list), starts it again,
    // as the person would, a few times at most. Saida holds the last start's output.
    void IniciaAteOFim()
    {
        AmbienteFilho.insert(QStringLiteral("TV_INICIO_TEXTOS"), QStringLiteral("1"));
        for (int vez = 1;; ++vez) {
            IniciaFilho(QString());
            Espera("INICIO CONCLUIDO");
            ASSERT_TRUE(Filho.state() == QProcess::NotRunning || Filho.waitForFinished(60000)) << Relato();
            Saida += Filho.readAllStandardOutput();
            const qsizetype texto = Saida.lastIndexOf("\nTEXTO ");
            if (vez == 5 || texto < 0 || Saida.contains("\nINICIO CONCLUIDO\n") ||
                !Saida.mid(texto, Saida.indexOf('\n', texto + 1) - texto).contains("de novo neste terminal daqui a alguns instantes"))
                return;
            ASSERT_NO_FATAL_FAILURE(EsperaAnexosDoFilhoSairem());
            Anteriores += Relato() + "--- started again, as the start told\n";
            NovaSaida();
        }
    }
    // Whole, as the person's start left it: its last notice that the check ran, the three databases
    // the engine's (which the person may not read) with their forced writes on, all their tables and
    // the default users, and no creation file.
    void ConfereInteira()
    {
        ASSERT_TRUE(Saida.contains("\nINICIO CONCLUIDO\n")) << Relato();
        EXPECT_FALSE(Saida.contains("\nENCERRADO")) << Relato();
        EXPECT_TRUE(Saida.contains("\nMENSAGEM Verificação do banco de dados executada com sucesso!\nINICIO CONCLUIDO\n")) << Relato();
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) {
            struct stat st{};
            ASSERT_EQ(::lstat(QFile::encodeName(PastaNova + QString::fromLatin1(n)).constData(), &st), 0) << n;
            EXPECT_EQ(st.st_uid, Motor) << n;
            EXPECT_EQ(st.st_mode & 0777, 0660u) << n;
        }
        InicioInterrompido::ConfereInteira();
    }

    uid_t Motor = 0;
    uid_t Pessoa = 0;
    gid_t GrupoMotor = 0;
    std::unique_ptr<TestFb::TPrivateServer> FServidor;
    std::unique_ptr<QTemporaryDir> FPasta;
};

// A new installation, the re-making of a main database whose creation was cut, and the finish of a
// first start killed as the build begins all come up whole.
struct TInicioDeUsuario {
    const char *Nome;
    bool Morto;            // a first start is killed, and the next finishes
    const char *Parada;    // where it is killed
    const char *Criacao;   // or between the two steps of this database's creation
};

void PrintTo(const TInicioDeUsuario &c, std::ostream *os) { *os << c.Nome; }

class InicioUsuarioComum : public InicioComoPessoa, public testing::WithParamInterface<TInicioDeUsuario> {};

TEST_P(InicioUsuarioComum, AStartOfAPersonOutsideTheEnginesGroupEndsWhole)
{
    const TInicioDeUsuario &c = GetParam();
    if (c.Morto) {
        ASSERT_TRUE(IniciaFilho(QString::fromUtf8(c.Parada), QString::fromLatin1(c.Criacao))) << Relato();
        MataFilho();
        ASSERT_TRUE(Existe("ERP.FDB"));
        ASSERT_TRUE(QFileInfo::exists(Controle()));
        if (*c.Criacao) {
            EXPECT_EQ(ConjuntoCaracteres("ERP.FDB"), QStringLiteral("NONE"));
        }
    }
    ASSERT_NO_FATAL_FAILURE(IniciaAteOFim());
    ConfereInteira();
}

INSTANTIATE_TEST_SUITE_P(Inicios, InicioUsuarioComum,
                         testing::Values(TInicioDeUsuario{"ANewInstallation", false, "", ""},
                                         TInicioDeUsuario{"TheRemakingOfACutMainDatabase", true, "", "ERP.FDB"},
                                         TInicioDeUsuario{"TheFinishAfterAKillAsTheBuildBegins", true, "Verificando", ""}),
                         [](const testing::TestParamInfo<TInicioDeUsuario> &i) { return std::string(i.param.Nome); });

// A person's start that would make again a main database whose creation was cut, where the kernel's
// list of locks cannot be read (the person's own view of /proc/locks closed to it): the engine's file,
// which the person may not open to try its lock, may still be held by a server, so the start keeps it,
// says that this could not be told and to start again in a few moments, and ends. A start that can read
// the list then finishes the installation whole.
TEST_F(InicioComoPessoa, ARemakeThatCannotTellWhetherTheServerHoldsTheCutDatabaseSaysSoAndKeepsIt)
{
    ASSERT_TRUE(IniciaFilho(QString(), QStringLiteral("ERP.FDB"))) << Relato();
    MataFilho();
    ASSERT_EQ(ConjuntoCaracteres("ERP.FDB"), QStringLiteral("NONE"));
    const QByteArray cabecalho = Cabecalho(PastaNova + QStringLiteral("ERP.FDB"), true);
    ASSERT_EQ(cabecalho.size(), 4096);
    // a file only root may read, put over /proc/locks in the child's own mount namespace
    const QByteArray fechada = QFile::encodeName(FPasta->path() + QStringLiteral("/locks"));
    {
        const int fd = ::open(fechada.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ::close(fd);
    }
    // Closed once the start holds its lock and stops right before the remake: the child runs in a mount
    // namespace of its own, which a process of the test's (of one thread, as setns asks) enters there.
    const auto pessoa = ComoOutroUsuario;
    ComoOutroUsuario = [pessoa] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(125);
        pessoa();
    };
    AmbienteFilho.insert(QStringLiteral("TV_INICIO_TEXTOS"), QStringLiteral("1"));
    AmbienteFilho.insert(QStringLiteral("TV_INICIO_REFAZ"), QStringLiteral("1"));
    Saida.clear();
    ASSERT_TRUE(IniciaFilho(QString())) << Relato();
    ASSERT_TRUE(Saida.contains("\nREFAZ\n")) << Relato();
    const QByteArray ns = "/proc/" + QByteArray::number(Filho.processId()) + "/ns/mnt";
    TesteProcessos::TProcesso fecha([ns, fechada] {
        const int fd = ::open(ns.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::setns(fd, CLONE_NEWNS) != 0 || ::mount(fechada.constData(), "/proc/locks", nullptr, MS_BIND, nullptr) != 0)
            return errno;
        return 0;
    });
    ASSERT_EQ(fecha.Resposta, 0) << std::strerror(fecha.Resposta);
    Continua();
    ASSERT_TRUE(Espera("ENCERRADO")) << Relato();
    AmbienteFilho.remove(QStringLiteral("TV_INICIO_REFAZ"));
    const qsizetype i = Saida.lastIndexOf("\nTEXTO ");
    ASSERT_GE(i, 0) << Relato();
    const QString texto = QString::fromUtf8(Saida.mid(i + 7, Saida.indexOf('\n', i + 1) - i - 7));
    EXPECT_EQ(texto, QStringLiteral("Banco de dados incompleto\tO banco de dados 127.0.0.1/%1:%2").arg(Servidor->Port).arg(PastaNova) +
                         QStringLiteral("ERP.FDB não foi concluído: a sua criação foi interrompida antes de receber o conjunto de "
                                        "caracteres WIN1252, e ele não pôde ser apagado para ser criado de novo.\\r\\nMotivo: não foi "
                                        "possível saber se o servidor o mantém aberto (a lista de travas do sistema, /proc/locks, não pode "
                                        "ser lida por este usuário)\\r\\nIniciar o programa de novo não resolve: peça ao "
                                        "administrador do sistema que deixe este usuário ler /proc/locks."))
        << Relato();
    ASSERT_TRUE(Filho.state() == QProcess::NotRunning || Filho.waitForFinished(60000)) << Relato();
    EXPECT_EQ(Cabecalho(PastaNova + QStringLiteral("ERP.FDB"), true), cabecalho);
    EXPECT_FALSE(Existe("ERPIMG.FDB"));

    ComoOutroUsuario = pessoa;
    Saida.clear();
    IniciaFilho(QString());
    ASSERT_TRUE(Espera("INICIO CONCLUIDO")) << Relato();
    ASSERT_TRUE(Filho.state() == QProcess::NotRunning || Filho.waitForFinished(60000)) << Relato();
    ConfereInteira();
}

// A person's start that would finish a cut installation where the kernel's list of locks cannot be
// read (the person's own view of /proc/locks closed to it): a start of another terminal may hold the
// lock on a lock file removed meanwhile, which only the list shows, so the lock is never taken for
// free. The start says it could not tell and to start again in a few moments, builds nothing and
// keeps everything as it was; a start that can read the list then finishes the installation whole.
TEST_F(InicioComoPessoa, AStartThatCannotReadTheListOfLocksNeverTakesTheLockForFreeAndBuildsNothing)
{
    ASSERT_TRUE(IniciaFilho(QString(), QStringLiteral("ERP.FDB"))) << Relato();
    MataFilho();
    ASSERT_EQ(ConjuntoCaracteres("ERP.FDB"), QStringLiteral("NONE"));
    const QByteArray cabecalho = Cabecalho(PastaNova + QStringLiteral("ERP.FDB"), true);
    ASSERT_EQ(cabecalho.size(), 4096);
    const QByteArray fechada = QFile::encodeName(FPasta->path() + QStringLiteral("/locks"));
    {
        const int fd = ::open(fechada.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ::close(fd);
    }
    const auto pessoa = ComoOutroUsuario;
    ComoOutroUsuario = [pessoa, fechada] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(fechada.constData(), "/proc/locks", nullptr, MS_BIND, nullptr) != 0)
            ::_exit(125);
        pessoa();
    };
    AmbienteFilho.insert(QStringLiteral("TV_INICIO_TEXTOS"), QStringLiteral("1"));
    Saida.clear();
    IniciaFilho(QString());
    ASSERT_TRUE(Espera("ENCERRADO")) << Relato();
    const qsizetype i = Saida.lastIndexOf("\nTEXTO ");
    ASSERT_GE(i, 0) << Relato();
    const QString texto = QString::fromUtf8(Saida.mid(i + 7, Saida.indexOf('\n', i + 1) - i - 7));
    EXPECT_EQ(texto, QStringLiteral("Banco de dados incompleto\tO banco de dados 127.0.0.1/%1:%2").arg(Servidor->Port).arg(PastaNova) +
                         QStringLiteral("ERP.FDB não será construído agora: não foi possível saber se outro terminal está criando os "
                                        "bancos de dados neste momento (a lista de travas do sistema, /proc/locks, não pode ser lida por "
                                        "este usuário).\\r\\nIniciar o programa de novo não resolve: peça ao administrador do "
                                        "sistema que deixe este usuário ler /proc/locks."))
        << Relato();
    EXPECT_FALSE(Saida.contains("\nESQUEMA ")) << Relato();
    ASSERT_TRUE(Filho.state() == QProcess::NotRunning || Filho.waitForFinished(60000)) << Relato();
    EXPECT_EQ(Cabecalho(PastaNova + QStringLiteral("ERP.FDB"), true), cabecalho);
    EXPECT_FALSE(Existe("ERPIMG.FDB"));
    EXPECT_TRUE(QFileInfo::exists(Controle()));

    ComoOutroUsuario = pessoa;
    Saida.clear();
    ASSERT_NO_FATAL_FAILURE(IniciaAteOFim());
    ConfereInteira();
}

// A databases' folder the engine's account may not reach or write, on a person's start against a
// server run as that account: the engine answers with the system's "Permission denied" alone. The
// start names the folder with what lets the engine in (its group on the folder, 2770, passage through
// the folders above); done as it says, as root, the next start comes up whole.
enum class TFechadaAoServidor {
    CasaFechada,        // the person's folder above it is 0750
    FeitaPeloPrograma,  // the start makes the folder itself, as the person's umask leaves it
    FechadaComoDisse,   // a 0777 folder of the person's, once the box's chmod o-w is done
    CasaFechadaDepois,  // a whole installation whose folder above was closed afterwards: the attachment
};

struct TPastaDoServidor {
    const char *Nome;
    TFechadaAoServidor Caso;
    mode_t Umask;          // the person's
    const char *Comandos;  // '|' between them; %casa% (the folder above), %pasta%, %grupo% (the engine's group)
};

void PrintTo(const TPastaDoServidor &c, std::ostream *os) { *os << c.Nome; }

class InicioPastaDoServidor : public InicioComoPessoa, public testing::WithParamInterface<TPastaDoServidor> {};

TEST_P(InicioPastaDoServidor, AFolderTheEnginesAccountMayNotReachOrWriteIsNamedWithWhatLetsItIn)
{
    const TPastaDoServidor &c = GetParam();
    const passwd *pessoa = ::getpwuid(Pessoa);
    ASSERT_NE(pessoa, nullptr);
    const gid_t grupoPessoa = pessoa->pw_gid;
    const group *grupoMotor = ::getgrgid(GrupoMotor);
    ASSERT_NE(grupoMotor, nullptr);
    const QString nomeGrupoMotor = QString::fromLocal8Bit(grupoMotor->gr_name);
    const QString casa = FPasta->path();
    const QString pasta = PastaNova.chopped(1);
    const QByteArray c8 = QFile::encodeName(casa), p8 = QFile::encodeName(pasta);
    // the person's own folder above the databases'
    ASSERT_EQ(::chown(c8.constData(), Pessoa, grupoPessoa), 0);
    ASSERT_EQ(::chmod(c8.constData(), 0755), 0);
    ComoOutroUsuario = [anterior = ComoOutroUsuario, m = c.Umask] {
        ::umask(m);
        anterior();
    };
    AmbienteFilho.insert(QStringLiteral("TV_INICIO_TEXTOS"), QStringLiteral("1"));
    // A start to its end: its last box (title, text) and why it ended.
    struct TFim {
        QString Titulo, Texto, Encerrado;
    };
    const auto inicia = [&](TFim &fim) {
        NovaSaida();
        IniciaFilho(QString());  // no stop: it runs to its end
        ASSERT_TRUE(Filho.state() == QProcess::NotRunning || Filho.waitForFinished(240000)) << Relato();
        Saida += Filho.readAllStandardOutput();
        const qsizetype t = Saida.lastIndexOf("\nTEXTO ");
        ASSERT_GE(t, 0) << Relato();
        const QString linha = QString::fromUtf8(Saida.mid(t + 7, Saida.indexOf('\n', t + 1) - t - 7));
        fim.Titulo = linha.section(QLatin1Char('\t'), 0, 0);
        fim.Texto = linha.section(QLatin1Char('\t'), 1).replace(QStringLiteral("\\r"), QStringLiteral("\r")).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        const qsizetype e = Saida.lastIndexOf("\nENCERRADO ");
        ASSERT_GE(e, 0) << Relato();
        fim.Encerrado = QString::fromUtf8(Saida.mid(e + 11, Saida.indexOf('\n', e + 1) - e - 11));
    };
    switch (c.Caso) {
    case TFechadaAoServidor::CasaFechada:
        ASSERT_EQ(::chmod(c8.constData(), 0750), 0);
        break;
    case TFechadaAoServidor::FeitaPeloPrograma:
        ASSERT_EQ(::rmdir(p8.constData()), 0);
        break;
    case TFechadaAoServidor::FechadaComoDisse: {
        ASSERT_EQ(::chown(p8.constData(), Pessoa, grupoPessoa), 0);
        ASSERT_EQ(::chmod(p8.constData(), 0777), 0);
        TFim aberta;
        inicia(aberta);
        if (HasFatalFailure()) return;
        EXPECT_EQ(aberta.Titulo, QStringLiteral("Pasta dos bancos de dados aberta")) << Relato();
        EXPECT_TRUE(aberta.Texto.contains(QStringLiteral("\r\nchmod o-w '") + pasta + QStringLiteral("'\r\n"))) << Relato();
        EXPECT_EQ(aberta.Encerrado, QStringLiteral("Pasta dos bancos de dados aberta a outros: ") + PastaNova);
        ASSERT_EQ(QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("o-w"), pasta}), 0);
        break;
    }
    case TFechadaAoServidor::CasaFechadaDepois:
        NovaSaida();
        IniciaFilho(QString());
        ASSERT_TRUE(Espera("INICIO CONCLUIDO")) << Relato();
        ASSERT_TRUE(Filho.state() == QProcess::NotRunning || Filho.waitForFinished(60000)) << Relato();
        ConfereInteira();
        if (HasFatalFailure()) return;
        ASSERT_EQ(::chmod(c8.constData(), 0750), 0);
        break;
    }

    TFim fim;
    inicia(fim);
    if (HasFatalFailure()) return;
    const auto palavra = [](const QString &p) { return QLatin1Char('\'') + QFileInfo(p).canonicalFilePath() + QLatin1Char('\''); };
    QString comandos = QString::fromUtf8(c.Comandos);
    comandos.replace(QStringLiteral("%casa%"), palavra(casa)).replace(QStringLiteral("%pasta%"), palavra(pasta));
    comandos.replace(QStringLiteral("%grupo%"), nomeGrupoMotor);
    const QStringList linhas = comandos.split(QLatin1Char('|'));
    const auto motivo = [&](const QString &nomeada) {
        return QStringLiteral("o servidor do banco de dados, que roda como o usuário firebird, não pode gravar na pasta ") + nomeada +
               QStringLiteral(" ou não pode passar por uma das pastas acima dela.\r\nDê a ele esse acesso, como root, com:\r\n") +
               linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\nFeito isso, inicie o programa de novo neste terminal.");
    };
    const QString banco = QStringLiteral("127.0.0.1/%1:%2ERP.FDB").arg(Servidor->Port).arg(PastaNova);
    if (c.Caso == TFechadaAoServidor::CasaFechadaDepois) {
        EXPECT_EQ(fim.Titulo, QStringLiteral("Pasta dos bancos de dados fechada ao servidor")) << Relato();
        EXPECT_EQ(fim.Texto, QStringLiteral("Não foi possível abrir o banco de dados ") + banco + QStringLiteral(": ") + motivo(PastaNova))
            << Relato();
        EXPECT_EQ(fim.Encerrado, QStringLiteral("Pasta dos bancos de dados fechada ao servidor: ") + PastaNova);
    } else {
        EXPECT_EQ(fim.Titulo, QStringLiteral("Aviso")) << Relato();
        EXPECT_EQ(fim.Texto, QStringLiteral("Erro ao executar o script de criação do banco de dados.\r\nPath do banco de dados: ") + banco +
                                 QStringLiteral("\r\nMotivo: ") + motivo(pasta))
            << Relato();
        EXPECT_EQ(fim.Encerrado, QStringLiteral("Banco de dados não criado: ERP.FDB"));
        EXPECT_FALSE(Existe("ERP.FDB"));
    }

    // done as it says, the next start comes up whole
    for (const QString &l : linhas) ASSERT_EQ(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), l}), 0) << l.toStdString();
    NovaSaida();
    IniciaFilho(QString());
    ASSERT_TRUE(Espera("INICIO CONCLUIDO")) << Relato();
    ASSERT_TRUE(Filho.state() == QProcess::NotRunning || Filho.waitForFinished(60000)) << Relato();
    if (c.Caso != TFechadaAoServidor::CasaFechadaDepois) {
        ConfereInteira();
        return;
    }
    // an installation already whole: no check to tell of
    EXPECT_FALSE(Saida.contains("\nENCERRADO")) << Relato();
    InicioInterrompido::ConfereInteira();
}

INSTANTIATE_TEST_SUITE_P(
    Pastas, InicioPastaDoServidor,
    testing::Values(
        TPastaDoServidor{"AFolderAboveClosedToOthers", TFechadaAoServidor::CasaFechada, 022, "chmod o+x %casa%"},
        TPastaDoServidor{"AFolderTheStartMakesUnderUmask022", TFechadaAoServidor::FeitaPeloPrograma, 022,
                         "chgrp %grupo% %pasta%|chmod 2770 %pasta%"},
        TPastaDoServidor{"AFolderTheStartMakesUnderUmask002", TFechadaAoServidor::FeitaPeloPrograma, 002,
                         "chgrp %grupo% %pasta%|chmod 2770 %pasta%"},
        TPastaDoServidor{"AFolderTheStartMakesUnderUmask077", TFechadaAoServidor::FeitaPeloPrograma, 077,
                         "chgrp %grupo% %pasta%|chmod 2770 %pasta%"},
        TPastaDoServidor{"AFolderOpenToOthersClosedAsTheBoxSaid", TFechadaAoServidor::FechadaComoDisse, 022,
                         "chgrp %grupo% %pasta%|chmod 2770 %pasta%"},
        TPastaDoServidor{"AnInstallationWhoseFolderAboveWasClosedAfterwards", TFechadaAoServidor::CasaFechadaDepois, 022,
                         "chmod o+x %casa%"}),
    [](const testing::TestParamInfo<TPastaDoServidor> &i) { return std::string(i.param.Nome); });

// A person's start that finishes a cut creation of the main database while another program of the
// ERP holds the cut database open, and someone's database with data has been put at its name: the
// server goes on with the one it holds by that name. The person may not read the file at the name,
// so its header cannot tell the two apart; that file, which no server holds, is never taken for the
// one the server opened: the start says so as it is, and the file at the name stays whole, in place.
TEST_F(InicioComoPessoa, AnOlderDatabaseTheServerHoldsByTheNameIsNeverTakenForTheUnreadFileThere)
{
    const QString aqui = PastaNova + QStringLiteral("ERP.FDB");
    CriaBancoCortado(aqui);
    AnotaCriacao();
    ASSERT_EQ(::lchown(QFile::encodeName(Controle()).constData(), Pessoa, GrupoMotor), 0);
    auto programa = std::make_unique<TOutroPrograma>();
    ASSERT_TRUE(programa->Anexa(Servidor->Connection(aqui), Servidor->Password)) << programa->Saida().toStdString();
    // someone's database, made by the server in the folder, let go by it before it takes the name
    const QString outro = PastaNova + QStringLiteral("OUTRO.FDB");
    TestFb::CreateDatabase(Servidor->Connection(outro), Servidor->Password);
    TestFb::Exec(Servidor->Connection(outro),
                 {QStringLiteral("CREATE TABLE OUTRA (CODIGO INTEGER)"), QStringLiteral("INSERT INTO OUTRA VALUES (7)")},
                 Servidor->Password);
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(outro).constData(), &st), 0);
    ASSERT_EQ(st.st_uid, Motor);
    ASSERT_EQ(st.st_mode & 0777, 0660u);  // not the person's to read
    QFile antes(outro);
    ASSERT_TRUE(antes.open(QIODevice::ReadOnly));
    QDeadlineTimer prazo(60000);
    while (::flock(antes.handle(), LOCK_EX | LOCK_NB) != 0 && !prazo.hasExpired()) QThread::msleep(10);
    ASSERT_FALSE(prazo.hasExpired()) << "the server never let go of " << outro.toStdString();
    const QByteArray bytes = antes.readAll();
    antes.close();
    ASSERT_TRUE(QFile::rename(aqui, aqui + QStringLiteral(".velho")));
    ASSERT_TRUE(QFile::rename(outro, aqui));

    ASSERT_NO_FATAL_FAILURE(IniciaAteOFim());
    const qsizetype texto = Saida.lastIndexOf("\nTEXTO ");
    ASSERT_GE(texto, 0) << Relato();
    const QString ultima = QString::fromUtf8(Saida.mid(texto + 7, Saida.indexOf('\n', texto + 1) - texto - 7));
    EXPECT_EQ(ultima.section(QLatin1Char('\t'), 0, 0), QStringLiteral("Banco de dados incompleto")) << Relato();
    const QString mensagem = ultima.section(QLatin1Char('\t'), 1)
                                 .replace(QStringLiteral("\\r"), QStringLiteral("\r"))
                                 .replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    EXPECT_EQ(mensagem,
              QStringLiteral("O banco de dados 127.0.0.1/%1:%2ERP.FDB não será construído: o servidor abriu pelo nome ")
                      .arg(Servidor->Port)
                      .arg(PastaNova) +
                  QDir(PastaNova).canonicalPath() +
                  QStringLiteral("/ERP.FDB um arquivo que não é o que está na pasta com esse nome agora (o arquivo desse nome foi "
                                 "trocado enquanto o servidor o tinha aberto, ou uma ligação foi posta nesse nome e tirada de "
                                 "novo), e o sistema não será instalado nele.\r\nVerifique quem troca os arquivos da pasta ") +
                  PastaNova + QStringLiteral(" e inicie o programa de novo neste terminal."))
        << Relato();
    EXPECT_TRUE(Saida.contains("\nENCERRADO Banco de dados incompleto: ERP.FDB\n")) << Relato();
    // the file at the name is the one put there, as it was
    struct stat agora{};
    ASSERT_EQ(::lstat(QFile::encodeName(aqui).constData(), &agora), 0) << "the database put at the name was taken away";
    EXPECT_EQ(agora.st_dev, st.st_dev);
    EXPECT_EQ(agora.st_ino, st.st_ino);
    QFile depois(aqui);
    ASSERT_TRUE(depois.open(QIODevice::ReadOnly));
    EXPECT_TRUE(depois.readAll() == bytes) << "the database put at the name was written";
    depois.close();
    // nor was anything built in the file the other program held
    programa.reset();
    EXPECT_EQ(TestFb::QueryColumn(Servidor->Connection(aqui + QStringLiteral(".velho")),
                                  QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
                                  Servidor->Password),
              std::vector<QString>{QStringLiteral("0")});
    EXPECT_EQ(Sql(QStringLiteral("SELECT CODIGO FROM OUTRA")), std::vector<QString>{QStringLiteral("7")});
}

// A database its administrator put in maintenance with the engine's tool (gfix -shut single or
// -shut full, -force 0): the server refuses attachments to it ("database ... shutdown"), in
// single-user mode all but the one the administrator works in. A start told a
// person outside the engine's group to remove the file ("apague o arquivo"), and root that another
// terminal seemed to be creating the databases. Now both are told that it is in maintenance, and by
// whom and how it is brought back; the start ends, and the database stays as it was.
struct TManutencao {
    const char *Nome;
    const char *Modo;  // gfix -shut <Modo>
    bool Inteira;      // on a whole installation; else the main database a cut first start left, named in the creation file
};

void PrintTo(const TManutencao &c, std::ostream *os) { *os << c.Nome; }

const TManutencao kManutencoes[] = {
    {"SingleUserOnAWholeInstallation", "single", true},
    {"FullOnAWholeInstallation", "full", true},
    {"SingleUserOnADatabaseACutStartLeft", "single", false},
    {"FullOnADatabaseACutStartLeft", "full", false},
};

std::string NomeManutencao(const testing::TestParamInfo<TManutencao> &i) { return i.param.Nome; }

// The database at `arquivo` of the server put in maintenance as its administrator does, certain once
// gfix has returned; in single-user mode the administrator then at work on it in the one attachment
// that mode leaves to its owner or SYSDBA, for as long as the object lives.
class TManutencaoAdministrador {
public:
    TManutencaoAdministrador(const TestFb::ServerInfo &servidor, const QString &arquivo, const char *modo)
    {
        QProcess gfix;
        gfix.setProcessChannelMode(QProcess::MergedChannels);
        gfix.start(QStringLiteral("gfix"), {QStringLiteral("-shut"), QString::fromLatin1(modo), QStringLiteral("-force"),
                                            QStringLiteral("0"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                            QStringLiteral("-password"), servidor.Password, servidor.Connection(arquivo)});
        if (!gfix.waitForFinished(120000) || gfix.exitStatus() != QProcess::NormalExit || gfix.exitCode() != 0) {
            Falha = "gfix -shut failed: " + gfix.readAll().toStdString();
            return;
        }
        if (std::strcmp(modo, "single") != 0) return;
        Fb::TFbConnectOptions o;
        o.Database = servidor.Connection(arquivo);
        o.UserName = QStringLiteral("SYSDBA");
        o.Password = servidor.Password;
        FAnexo = std::make_unique<Fb::TFbConnection>(o);
        try {
            FAnexo->Open();
            FAnexo->OpenQuery(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
        } catch (const std::exception &e) {
            Falha = std::string("the administrator's attachment failed: ") + e.what();
        }
    }
    std::string Falha;  // empty once in maintenance

private:
    std::unique_ptr<Fb::TFbConnection> FAnexo;
};

// What the start says of the main database in maintenance.
QString TextoManutencao(const QString &caminhoBanco)
{
    return QStringLiteral("O banco de dados ") + caminhoBanco +
           QStringLiteral("ERP.FDB está em manutenção: foi desligado (gfix -shut) e o servidor não aceita conexões a ele agora.\r\n"
                          "Só o dono do banco de dados ou o SYSDBA pode colocá-lo de volta em uso, com:\r\ngfix -online ") +
           caminhoBanco + QStringLiteral("ERP.FDB\r\nDepois disso, inicie o programa de novo neste terminal.");
}

// The start of the test's own user (root, where root runs the suite) in this process.
class InicioManutencao : public InicioInterrompido, public testing::WithParamInterface<TManutencao> {};

TEST_P(InicioManutencao, ADatabaseInMaintenanceIsToldAsSuchWithWhoBringsItBack)
{
    const TManutencao &c = GetParam();
    const QString aqui = PastaNova + QStringLiteral("ERP.FDB");
    if (c.Inteira) {
        Servicos->Responde(true);
        ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
        // nothing of the program's left attached: the administrator's gfix finds the database free
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
            if (TSQLConnection *k = TConexoes::GetInstance().Conexao(QString::fromLatin1(n))) k->Close();
    } else {
        CriaBancoCortado(aqui);
        AnotaCriacao();
    }
    const TManutencaoAdministrador manutencao(*Servidor, aqui, c.Modo);
    ASSERT_EQ(manutencao.Falha, "");
    struct stat antes{};
    ASSERT_EQ(::lstat(QFile::encodeName(aqui).constData(), &antes), 0);

    Servicos->Chamadas.clear();
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u) << (msgs.empty() ? std::string() : msgs.back().Texto.toStdString());
    EXPECT_EQ(msgs[0].Texto, TextoManutencao(Variaveis().CaminhoBanco));
    EXPECT_EQ(msgs[0].Titulo, QStringLiteral("Banco de dados em manutenção"));
    EXPECT_EQ(msgs[0].Especie, QLatin1Char('E'));
    EXPECT_TRUE(Servicos->Encerrou());
    // the database where it was, the same file, and the creation file as the cut start left it
    struct stat depois{};
    ASSERT_EQ(::lstat(QFile::encodeName(aqui).constData(), &depois), 0);
    EXPECT_EQ(depois.st_ino, antes.st_ino);
    EXPECT_EQ(QFileInfo::exists(Controle()), !c.Inteira);
}

INSTANTIATE_TEST_SUITE_P(Manutencoes, InicioManutencao, testing::ValuesIn(kManutencoes), NomeManutencao);

// The same start of a person outside the engine's group, who may not read the database's file.
class InicioManutencaoPessoa : public InicioComoPessoa, public testing::WithParamInterface<TManutencao> {};

TEST_P(InicioManutencaoPessoa, ADatabaseInMaintenanceIsToldAsSuchWithWhoBringsItBack)
{
    const TManutencao &c = GetParam();
    const QString aqui = PastaNova + QStringLiteral("ERP.FDB");
    if (c.Inteira) {
        IniciaFilho(QString());  // no stop: it runs to its end
        ASSERT_TRUE(Espera("INICIO CONCLUIDO")) << Relato();
        ASSERT_TRUE(Filho.state() == QProcess::NotRunning || Filho.waitForFinished(60000)) << Relato();
        ASSERT_NO_FATAL_FAILURE(ConfereInteira());
        ASSERT_NO_FATAL_FAILURE(EsperaAnexosDoFilhoSairem());
    } else {
        CriaBancoCortado(aqui);
        AnotaCriacao();
        ASSERT_EQ(::lchown(QFile::encodeName(Controle()).constData(), Pessoa, GrupoMotor), 0);
    }
    const TManutencaoAdministrador manutencao(*Servidor, aqui, c.Modo);
    ASSERT_EQ(manutencao.Falha, "");

    AmbienteFilho.insert(QStringLiteral("TV_INICIO_TEXTOS"), QStringLiteral("1"));
    const qsizetype inicio = Saida.size();
    IniciaFilho(QString());
    ASSERT_TRUE(Filho.state() == QProcess::NotRunning || Filho.waitForFinished(60000)) << Relato();
    Espera("ENCERRADO");  // what is left of its output
    const QByteArray saida = Saida.mid(inicio);
    EXPECT_EQ(saida.count("\nTEXTO "), 1) << Relato();
    const qsizetype texto = saida.lastIndexOf("\nTEXTO ");
    ASSERT_GE(texto, 0) << Relato();
    const QString ultima = QString::fromUtf8(saida.mid(texto + 7, saida.indexOf('\n', texto + 1) - texto - 7));
    EXPECT_EQ(ultima.section(QLatin1Char('\t'), 0, 0), QStringLiteral("Banco de dados em manutenção")) << Relato();
    const QString mensagem = ultima.section(QLatin1Char('\t'), 1)
                                 .replace(QStringLiteral("\\r"), QStringLiteral("\r"))
                                 .replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    EXPECT_EQ(mensagem, TextoManutencao(QStringLiteral("127.0.0.1/%1:%2").arg(Servidor->Port).arg(PastaNova))) << Relato();
    EXPECT_TRUE(saida.contains("\nENCERRADO Banco de dados em manutenção: ERP.FDB\n")) << Relato();
    EXPECT_TRUE(Existe("ERP.FDB"));
    EXPECT_EQ(QFileInfo::exists(Controle()), !c.Inteira);
}

INSTANTIATE_TEST_SUITE_P(Manutencoes, InicioManutencaoPessoa, testing::ValuesIn(kManutencoes), NomeManutencao);

// A databases' folder whose real path holds letters outside WIN1252 (a link on the way to it): the
// checks of the first start go by the files' identity, and the installation comes up whole.
TEST_F(InicioPrograma, AFolderWhoseRealPathHoldsLettersOutsideWin1252IsInstalledWhole)
{
    const std::unique_ptr<QTemporaryDir> real = PastaNoServidor(QStringLiteral("dados-\u65e5\u672c-\u0142-XXXXXX"));
    ASSERT_TRUE(real->isValid());
    // CONFIG.INI (CP1252) names the folder by the link
    const QString ligacao = TestFb::ShortDataFolder(*Servidor) + QStringLiteral("/ligacao-") + real->path().right(6);
    ASSERT_TRUE(QFile::link(real->path(), ligacao));
    const struct TLimpa {
        QString L;
        ~TLimpa() { QFile::remove(L); }
    } limpa{ligacao};
    PastaNova = ligacao + QLatin1Char('/');
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T00"));
    Servicos->Responde(true);
    ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_EQ(Servicos->Mensagens().back().Texto, QStringLiteral("Verificação do banco de dados executada com sucesso!"));
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"}) {
        EXPECT_TRUE(QFileInfo(real->path() + QLatin1Char('/') + QString::fromLatin1(n)).isFile()) << n;
        EXPECT_EQ(EscritaForcada(QString::fromLatin1(n)), QStringLiteral("1")) << n;
    }
    EXPECT_FALSE(QFileInfo::exists(PastaNova + QStringLiteral("ERPCRIACAO.TXT")));
}

// A databases' folder that others may write, or one above it (or one above it that another account
// owns): a start that would create the databases, or finish what an earlier one left (make its cut
// database again, switch forced writes), names each such folder with the command that closes it and
// ends before it attaches to anything. A sticky folder above it, and the folder's own group (the
// server's), are allowed: the start goes on to its question. Every folder on the way counts, up to
// the root; write counts as the kernel grants it, by the mode and by the access list (POSIX ACL) as
// far as its mask lets it; a group no account but the folder's owner is in lets nobody else in.

// The group of a folder above in a row.
enum class TGrupoAcima {
    Servidor,    // the server's (the databases' folder's too)
    DeNinguem,   // another account's own: nobody's (its primary group)
    Vazio,       // one nobody is in (as Debian's staff)
    SoDoDono,    // one that lists the folder's owner alone
    ComOutro,    // one that lists another account (nobody) as its member
};

struct TPastaAberta {
    const char *Nome;
    mode_t Pasta = 0770;      // the mode of the databases' folder, whose group is the server's
    mode_t Acima = 0755;      // the mode of the folder above it
    bool AcimaDeOutro = false;  // the folder above belongs to another account (nobody)
    TGrupoAcima Grupo = TGrupoAcima::Servidor;  // the group of the folder above
    bool PorLigacao = false;  // the databases' folder lies beside the folder above, reached by a link in it
    bool LigacaoDeOutro = false;  // that link belongs to another account (nobody)
    mode_t Acima2 = 0;        // the folder two levels up, between the folder above and the test's own (0: none)
    mode_t Acima3 = 0;        // three levels up (0: none)
    // Entries of an access list put on the databases' folder and on the one above: "u:<id>:<perm>",
    // "g:<id>:<perm>", "g::<perm>" (its group's own), "m::<perm>" (the mask, else what setfacl makes
    // it), ',' between them; ids %nobody% and %nogroup% (nobody's account and group).
    const char *AclPasta = "";
    const char *AclAcima = "";
    // The lines the start names ('|' between them; %pasta%, %acima%, %acima2%, %acima3%, %ligacao%, and
    // %nobody% / %nogroup% for their names); empty: allowed.
    const char *Comandos = "";
    bool SoRoot = false;      // only root gives a folder to another account or group, or makes a group
};

void PrintTo(const TPastaAberta &c, std::ostream *os) { *os << c.Nome; }

// A group made for a test (root only), taken away at its end.
struct TGrupoDeTeste {
    QString Nome;
    gid_t Gid = 0;
    explicit TGrupoDeTeste(const QStringList &membros)
    {
        Nome = QStringLiteral("tvpasta%1").arg(::getpid());
        if (QProcess::execute(QStringLiteral("groupadd"), {Nome}) != 0) return;
        for (const QString &m : membros)
            if (QProcess::execute(QStringLiteral("gpasswd"), {QStringLiteral("-a"), m, Nome}) != 0) return;
        if (const group *g = ::getgrnam(Nome.toLocal8Bit().constData())) Gid = g->gr_gid;
    }
    ~TGrupoDeTeste()
    {
        if (Gid != 0 || ::getgrnam(Nome.toLocal8Bit().constData())) QProcess::execute(QStringLiteral("groupdel"), {Nome});
    }
};

// The folder is another person's own, and the main database is there: a person outside its group may
// not pass through the folder and sees none of its files. The start says that this person may not
// reach the databases' folder and what mends it, and ends: it never asks to create the database that
// is there, nor says to remove it, and nothing in the folder changes. What mends it names the group by
// its name: the folder's; the ERP's people's (a placeholder), where the folder has the engine's group
// (the README's first layout), which opens the engine's own files to whoever joins it, or a number no
// group has any more (after groupmod -g).
struct TSemPassagem {
    const char *Nome;
    enum TGrupo { DoMotor, DeTeste, NumeroMudado } Grupo;
    bool DonoComNome = false;  // the folder's owner is an account with a name (daemon), else a number nobody has
};

void PrintTo(const TSemPassagem &c, std::ostream *os) { *os << c.Nome; }

class InicioSemPassagem : public InicioComoPessoa, public testing::WithParamInterface<TSemPassagem> {};

TEST_P(InicioSemPassagem, APersonWhoMayNotEnterTheFolderIsToldSoAndNothingIsAskedOrTouched)
{
    const TSemPassagem &c = GetParam();
    uid_t dono = 47000;
    while (::getpwuid(dono)) ++dono;
    QString nomeDono;
    if (c.DonoComNome) {
        const passwd *daemon = ::getpwnam("daemon");
        if (!daemon) GTEST_SKIP() << "no account daemon here to own the folder";
        dono = daemon->pw_uid;
        nomeDono = QString::fromLocal8Bit(daemon->pw_name);
    }
    const QByteArray dados = QFile::encodeName(PastaNova);
    ASSERT_EQ(::chown(dados.constData(), dono, GrupoMotor), 0);
    ASSERT_EQ(::chmod(dados.constData(), 02770), 0);
    TestFb::CreateDatabase(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")), Servidor->Password);
    // The folder then given its row's group, after the engine made the database there.
    std::optional<TGrupoDeTeste> grupo;
    gid_t numero = GrupoMotor;
    if (c.Grupo != TSemPassagem::DoMotor) {
        grupo.emplace(QStringList{});
        ASSERT_NE(grupo->Gid, 0u) << "the group " << grupo->Nome.toStdString() << " could not be made";
        numero = grupo->Gid;
        ASSERT_EQ(::chown(dados.constData(), uid_t(-1), numero), 0);
        ASSERT_EQ(::chmod(dados.constData(), 02770), 0);
    }
    if (c.Grupo == TSemPassagem::NumeroMudado) {
        gid_t novo = numero + 1;
        while (::getgrgid(novo)) ++novo;
        ASSERT_EQ(QProcess::execute(QStringLiteral("groupmod"), {QStringLiteral("-g"), QString::number(novo), grupo->Nome}), 0);
        ASSERT_EQ(::getgrgid(numero), nullptr) << "the folder's group number still has a group";
    }
    const auto conteudo = [&] {
        QStringList r;
        for (const QFileInfo &f : QDir(PastaNova).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                                QDir::Name))
            r << f.fileName() + QLatin1Char(' ') + QString::number(f.size()) + QLatin1Char(' ') +
                     QString::number(f.lastModified().toMSecsSinceEpoch());
        return r;
    };
    const QStringList antes = conteudo();

    AmbienteFilho.insert(QStringLiteral("TV_INICIO_TEXTOS"), QStringLiteral("1"));
    IniciaFilho(QString());  // no stop: it runs to its end
    ASSERT_TRUE(Filho.state() == QProcess::NotRunning || Filho.waitForFinished(60000)) << Relato();
    EXPECT_FALSE(Saida.contains("deseja criá-lo agora?")) << Relato();
    const qsizetype texto = Saida.lastIndexOf("\nTEXTO ");
    ASSERT_GE(texto, 0) << Relato();
    const QString ultima = QString::fromUtf8(Saida.mid(texto + 7, Saida.indexOf('\n', texto + 1) - texto - 7));
    EXPECT_EQ(ultima.section(QLatin1Char('\t'), 0, 0), QStringLiteral("Pasta dos bancos de dados inacessível")) << Relato();
    const QString pasta = PastaNova.chopped(1);
    const QString aspas = QLatin1Char('\'') + pasta + QLatin1Char('\'');
    QString conserto;
    switch (c.Grupo) {
    case TSemPassagem::DoMotor: {
        const group *g = ::getgrgid(GrupoMotor);
        ASSERT_NE(g, nullptr);
        conserto = QStringLiteral("Essa pasta tem o grupo do servidor do banco de dados, ") + QString::fromLocal8Bit(g->gr_name) +
                   QStringLiteral(", que não se dá a outros usuários: abriria a eles os arquivos do próprio servidor. Dê a pasta ao "
                                  "servidor, com o grupo das contas do ERP, e ponha nesse grupo esse usuário") +
                   (c.DonoComNome ? QStringLiteral(" e o dono da pasta, ") + nomeDono : QString()) +
                   QStringLiteral(" (como root, com o nome desse grupo no lugar de <grupo>: chown firebird:<grupo> ") + aspas +
                   QStringLiteral(" && chmod 2770 ") + aspas + QStringLiteral(" && usermod -a -G <grupo> nobody") +
                   (c.DonoComNome ? QStringLiteral(" && usermod -a -G <grupo> ") + nomeDono : QString()) +
                   QStringLiteral("; vale a partir do próximo login)") +
                   (c.DonoComNome ? QStringLiteral(", ou inicie o programa com a conta do dono da pasta.") : QStringLiteral("."));
        break;
    }
    case TSemPassagem::DeTeste:
        conserto = QStringLiteral("Ponha esse usuário no grupo da pasta, ") + grupo->Nome + QStringLiteral(" (como root: usermod -a -G ") +
                   grupo->Nome + QStringLiteral(" nobody; vale a partir do próximo login), ou inicie o programa com uma conta desse grupo.");
        break;
    case TSemPassagem::NumeroMudado:
        conserto = QStringLiteral("O grupo dessa pasta, de número ") + QString::number(numero) +
                   QStringLiteral(", não existe mais neste computador (como depois de um groupmod -g, que muda o número do grupo e "
                                  "não o das pastas): dê a ela o grupo das contas do ERP pelo nome e ponha esse usuário nele (como "
                                  "root, com o nome desse grupo no lugar de <grupo>: chgrp <grupo> ") +
                   aspas + QStringLiteral(" e usermod -a -G <grupo> nobody; vale a partir do próximo login), ou inicie o programa "
                                          "com uma conta desse grupo.");
        break;
    }
    EXPECT_EQ(ultima.section(QLatin1Char('\t'), 1).replace(QStringLiteral("\\r"), QStringLiteral("\r")).replace(QStringLiteral("\\n"), QStringLiteral("\n")),
              QStringLiteral("A pasta dos bancos de dados ") + PastaNova + QStringLiteral(" não pode ser acessada pelo usuário nobody: a pasta ") +
                  pasta + QStringLiteral(" não lhe dá passagem (") + QString::fromLocal8Bit(std::strerror(EACCES)) +
                  QStringLiteral("), e os bancos de dados não serão criados, abertos nem apagados por este início.\r\n") + conserto +
                  QStringLiteral("\r\nDepois inicie o programa de novo neste terminal."))
        << Relato();
    EXPECT_TRUE(Saida.contains("\nENCERRADO Pasta dos bancos de dados inacessível: " + PastaNova.toUtf8() + "\n")) << Relato();
    EXPECT_EQ(conteudo(), antes);
}

INSTANTIATE_TEST_SUITE_P(
    Grupos, InicioSemPassagem,
    testing::Values(TSemPassagem{"TheEnginesGroup", TSemPassagem::DoMotor},
                    TSemPassagem{"TheEnginesGroupOnANamedAccountsFolder", TSemPassagem::DoMotor, true},
                    TSemPassagem{"AGroupOfTheFolders", TSemPassagem::DeTeste},
                    TSemPassagem{"AGroupWhoseNumberChanged", TSemPassagem::NumeroMudado}),
    [](const testing::TestParamInfo<TSemPassagem> &i) { return std::string(i.param.Nome); });

// Puts an access list on `pasta` as the attribute system.posix_acl_access holds it (see the row's
// AclPasta): the folder's own entries from its mode, unless given. The kernel refuses one that is not
// well formed. Empty, or why not.
QString PoeAcl(const QString &pasta, const QString &entradas, uid_t nobody, gid_t nogroup)
{
    struct stat st{};
    const QByteArray p = QFile::encodeName(pasta);
    if (::stat(p.constData(), &st) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    std::map<std::pair<unsigned, quint32>, unsigned> e;  // (tag, id) -> permissions, in the kernel's order
    e[{0x01, quint32(-1)}] = (st.st_mode >> 6) & 7;
    e[{0x04, quint32(-1)}] = (st.st_mode >> 3) & 7;
    e[{0x20, quint32(-1)}] = st.st_mode & 7;
    bool mascara = false;
    for (QString entrada : entradas.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entrada.replace(QStringLiteral("%nobody%"), QString::number(nobody)).replace(QStringLiteral("%nogroup%"), QString::number(nogroup));
        const QStringList partes = entrada.split(QLatin1Char(':'));
        if (partes.size() != 3) return QStringLiteral("bad entry ") + entrada;
        const bool proprio = partes[1].isEmpty();
        const unsigned tag = partes[0] == QLatin1String("u") ? (proprio ? 0x01 : 0x02)
                             : partes[0] == QLatin1String("g") ? (proprio ? 0x04 : 0x08)
                                                               : 0x10;
        mascara = mascara || tag == 0x10;
        e[{tag, proprio ? quint32(-1) : partes[1].toUInt()}] = partes[2].toUInt();
    }
    if (!mascara) {
        unsigned m = 0;
        for (const auto &[k, perm] : e)
            if (k.first == 0x02 || k.first == 0x04 || k.first == 0x08) m |= perm;
        e[{0x10, quint32(-1)}] = m;
    }
    QByteArray x;
    const auto poe = [&](quint32 v, int n) {
        for (int i = 0; i < n; ++i) x += char((v >> (8 * i)) & 0xff);
    };
    poe(2, 4);
    for (const auto &[k, perm] : e) {
        poe(k.first, 2);
        poe(perm, 2);
        poe(k.second, 4);
    }
    if (::setxattr(p.constData(), "system.posix_acl_access", x.constData(), size_t(x.size()), 0) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

class InicioPastaAberta : public InicioInterrompido, public testing::WithParamInterface<TPastaAberta> {};

TEST_P(InicioPastaAberta, AStartThatWouldMakeOrSwitchDatabasesInAFolderOthersMayWriteNamesItAndAttachesToNothing)
{
    const TPastaAberta &c = GetParam();
    if (c.SoRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root gives a folder to another account or to a group not its own, or makes a group";
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "no account nobody here";
    const uid_t outro = nobody->pw_uid;
    const gid_t grupoOutro = nobody->pw_gid;
    const std::unique_ptr<QTemporaryDir> base = PastaNoServidor(QStringLiteral("aberta-XXXXXX"));
    ASSERT_TRUE(base->isValid());
    struct stat servidor{};
    ASSERT_EQ(::stat(QFile::encodeName(base->path()).constData(), &servidor), 0);
    ASSERT_NE(grupoOutro, servidor.st_gid) << "nobody's group is the server's here";
    std::optional<TGrupoDeTeste> grupo;
    gid_t grupoAcima = servidor.st_gid;
    if (c.Grupo == TGrupoAcima::DeNinguem) grupoAcima = grupoOutro;
    if (c.Grupo == TGrupoAcima::Vazio || c.Grupo == TGrupoAcima::SoDoDono || c.Grupo == TGrupoAcima::ComOutro) {
        const passwd *eu = ::getpwuid(::geteuid());
        ASSERT_NE(eu, nullptr);
        grupo.emplace(c.Grupo == TGrupoAcima::Vazio      ? QStringList{}
                      : c.Grupo == TGrupoAcima::SoDoDono ? QStringList{QString::fromLocal8Bit(eu->pw_name)}
                                                         : QStringList{QString::fromLocal8Bit(nobody->pw_name)});
        ASSERT_NE(grupo->Gid, 0u) << "the group " << grupo->Nome.toStdString() << " could not be made";
        grupoAcima = grupo->Gid;
    }
    // base[/tres][/dois]/acima/bancos, or base/bancos through the link acima/ligacao
    QString acima3, acima2, acima = base->path();
    if (c.Acima3) acima = acima3 = acima + QStringLiteral("/tres");
    if (c.Acima2) acima = acima2 = acima + QStringLiteral("/dois");
    acima += QStringLiteral("/acima");
    const QString pasta = (c.PorLigacao ? base->path() : acima) + QStringLiteral("/bancos");
    ASSERT_TRUE(QDir().mkpath(acima) && QDir().mkpath(pasta));
    for (const auto &[p, modo] : {std::pair{acima3, c.Acima3}, std::pair{acima2, c.Acima2}})
        if (modo) {
            ASSERT_EQ(::chown(QFile::encodeName(p).constData(), uid_t(-1), servidor.st_gid), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), modo), 0);
        }
    ASSERT_EQ(::chown(QFile::encodeName(pasta).constData(), uid_t(-1), servidor.st_gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), c.Pasta), 0);
    ASSERT_EQ(::chown(QFile::encodeName(acima).constData(), c.AcimaDeOutro ? outro : uid_t(-1), grupoAcima), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(acima).constData(), c.Acima), 0);
    for (const auto &[p, acl] : {std::pair{pasta, c.AclPasta}, std::pair{acima, c.AclAcima}})
        if (*acl) {
            const QString erro = PoeAcl(p, QString::fromUtf8(acl), outro, grupoOutro);
            if (erro == QString::fromLocal8Bit(std::strerror(EOPNOTSUPP)))
                GTEST_SKIP() << "no access lists on the file system of " << p.toStdString();
            ASSERT_TRUE(erro.isEmpty()) << p.toStdString() << ": " << erro.toStdString();
        }
    PastaNova = pasta + QLatin1Char('/');
    if (c.PorLigacao) {
        ASSERT_TRUE(QFile::link(pasta, acima + QStringLiteral("/ligacao")));
        PastaNova = acima + QStringLiteral("/ligacao/");
        if (c.LigacaoDeOutro) {
            ASSERT_EQ(::lchown(QFile::encodeName(acima + QStringLiteral("/ligacao")).constData(), outro, uid_t(-1)), 0);
        }
    }
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T00"));
    const auto palavra = [](const QString &p) { return QLatin1Char('\'') + QFileInfo(p).canonicalFilePath() + QLatin1Char('\''); };
    QString comandos = QString::fromUtf8(c.Comandos);
    comandos.replace(QStringLiteral("%pasta%"), palavra(pasta)).replace(QStringLiteral("%acima%"), palavra(acima));
    comandos.replace(QStringLiteral("%ligacao%"), QLatin1Char('\'') + QFileInfo(acima).canonicalFilePath() + QStringLiteral("/ligacao'"));
    if (c.Acima2) comandos.replace(QStringLiteral("%acima2%"), palavra(acima2));
    if (c.Acima3) comandos.replace(QStringLiteral("%acima3%"), palavra(acima3));
    comandos.replace(QStringLiteral("%nobody%"), QString::fromLocal8Bit(nobody->pw_name));
    if (const group *g = ::getgrgid(grupoOutro)) comandos.replace(QStringLiteral("%nogroup%"), QString::fromLocal8Bit(g->gr_name));
    comandos.replace(QLatin1Char('|'), QStringLiteral("\r\n"));
    const QString recusa =
        QStringLiteral("Os bancos de dados não serão criados nem alterados na pasta ") + PastaNova +
        QStringLiteral(": outros usuários deste computador, além do dono dela, do seu grupo e do servidor do banco de dados, podem "
                       "alterar essa pasta ou uma das que estão acima dela, e pôr no lugar de um banco de dados uma ligação que leva o "
                       "servidor a outro arquivo.\r\nO que está aberto aos outros se fecha, como root, com:\r\n") +
        comandos + QStringLiteral("\r\nFeito isso, inicie o programa de novo neste terminal.");
    int anexos = 0;
    DefineAntesDeAnexar([&](const QString &) { ++anexos; });
    const struct TLimpa {
        ~TLimpa() { DefineAntesDeAnexar({}); }
    } limpa;
    const auto confereRecusa = [&] {
        const auto msgs = Servicos->Mensagens();
        ASSERT_EQ(msgs.size(), 1u) << msgs.back().Texto.toStdString();
        EXPECT_EQ(msgs[0].Texto, recusa);
        EXPECT_EQ(msgs[0].Titulo, QStringLiteral("Pasta dos bancos de dados aberta"));
        ASSERT_FALSE(Servicos->Chamadas.empty());
        EXPECT_EQ(Servicos->Chamadas.back().Tipo, TChamadaUsuario::Encerra);
        EXPECT_EQ(Servicos->Chamadas.back().Texto, QStringLiteral("Pasta dos bancos de dados aberta a outros: ") + PastaNova);
        EXPECT_EQ(anexos, 0);
    };

    // a new installation: declined where it is asked
    Servicos->Responde(false);
    if (comandos.isEmpty()) {
        EXPECT_FALSE(LeConfiguracaoComoDito(QStringLiteral("001")));
        const auto msgs = Servicos->Mensagens();
        ASSERT_EQ(msgs.size(), 1u) << msgs.back().Texto.toStdString();
        EXPECT_EQ(msgs[0].Texto, PastaNova + QStringLiteral("ERP.FDB\rBanco de dados não encontrado, deseja criá-lo agora?"));
        EXPECT_EQ(anexos, 0);
        return;
    }
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    confereRecusa();
    const auto entradas = [&] {
        return QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    };
    EXPECT_EQ(entradas(), QStringList{});

    // the finish of a creation an earlier start cut before the main database got its character set
    CriaBancoCortado(PastaNova + QStringLiteral("ERP.FDB"));
    AnotaCriacao();
    const QByteArray cabecalho = Cabecalho(PastaNova + QStringLiteral("ERP.FDB"));
    ASSERT_EQ(cabecalho.size(), 4096);
    QFile criacao(Controle());
    ASSERT_TRUE(criacao.open(QIODevice::ReadOnly));
    const QByteArray anotado = criacao.readAll();
    criacao.close();
    Servicos->Chamadas.clear();
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    confereRecusa();
    EXPECT_EQ(entradas(), (QStringList{QStringLiteral("ERP.FDB"), QStringLiteral("ERPCRIACAO.TXT")}));
    EXPECT_EQ(Cabecalho(PastaNova + QStringLiteral("ERP.FDB")), cabecalho);
    ASSERT_TRUE(criacao.open(QIODevice::ReadOnly));
    EXPECT_EQ(criacao.readAll(), anotado);
}

INSTANTIATE_TEST_SUITE_P(
    Pastas, InicioPastaAberta,
    testing::Values(
        TPastaAberta{.Nome = "TheFolderOpenToOthers", .Pasta = 0777, .Comandos = "chmod o-w %pasta%"},
        TPastaAberta{.Nome = "TheFolderOpenToOthersAndSticky", .Pasta = 01777, .Comandos = "chmod o-w %pasta%"},
        TPastaAberta{.Nome = "AFolderAboveOpenToOthers", .Acima = 0777, .Comandos = "chmod o-w %acima%"},
        TPastaAberta{.Nome = "TheFolderAndOneAboveOpenToOthers", .Pasta = 0777, .Acima = 0777,
                     .Comandos = "chmod o-w %pasta%|chmod o-w %acima%"},
        TPastaAberta{.Nome = "AFolderAboveWithALinkOnTheWayOpenToOthers", .Acima = 0777, .PorLigacao = true,
                     .Comandos = "chmod o-w %acima%"},
        TPastaAberta{.Nome = "AFolderTwoLevelsUpOpenToOthers", .Acima2 = 0777, .Comandos = "chmod o-w %acima2%"},
        TPastaAberta{.Nome = "AFolderThreeLevelsUpOpenToOthers", .Acima2 = 0755, .Acima3 = 0777, .Comandos = "chmod o-w %acima3%"},
        TPastaAberta{.Nome = "FoldersOneAndThreeLevelsUpOpenToOthers", .Acima = 0777, .Acima2 = 0750, .Acima3 = 0757,
                     .Comandos = "chmod o-w %acima%|chmod o-w %acima3%"},
        TPastaAberta{.Nome = "AStickyFolderAboveOpenToOthers", .Acima = 01777},
        TPastaAberta{.Nome = "AStickyFolderAboveOpenToAnotherAccountByItsAcl", .Acima = 01755, .AclAcima = "u:%nobody%:7"},
        TPastaAberta{.Nome = "AFolderAboveWritableByTheServersGroup", .Acima = 0775},
        TPastaAberta{.Nome = "TheFolderWritableByTheServersGroup", .Pasta = 02770},
        TPastaAberta{.Nome = "TheFolderOpenToAnotherAccountByItsAcl", .Pasta = 02770, .AclPasta = "u:%nobody%:7",
                     .Comandos = "setfacl -x u:%nobody% %pasta%"},
        TPastaAberta{.Nome = "TheFolderOpenToAnotherGroupByItsAcl", .Pasta = 02770, .AclPasta = "g:%nogroup%:7",
                     .Comandos = "setfacl -x g:%nogroup% %pasta%"},
        TPastaAberta{.Nome = "TheStickyFolderOpenToAnotherAccountByItsAcl", .Pasta = 03770, .AclPasta = "u:%nobody%:3",
                     .Comandos = "setfacl -x u:%nobody% %pasta%"},
        TPastaAberta{.Nome = "TheFolderOpenToOthersAndToAnotherAccountByItsAcl", .Pasta = 0777, .AclPasta = "u:%nobody%:7",
                     .Comandos = "chmod o-w %pasta%|setfacl -x u:%nobody% %pasta%"},
        TPastaAberta{.Nome = "TheFolderWithAnAclEntryItsMaskKeepsFromWriting", .Pasta = 02770, .AclPasta = "u:%nobody%:7,m::5"},
        TPastaAberta{.Nome = "AFolderAboveOpenToAnotherAccountByItsAcl", .AclAcima = "u:%nobody%:7",
                     .Comandos = "setfacl -x u:%nobody% %acima%"},
        TPastaAberta{.Nome = "AFolderAboveOpenToAnotherGroupByItsAcl", .AclAcima = "g:%nogroup%:6",
                     .Comandos = "setfacl -x g:%nogroup% %acima%"}),
    [](const testing::TestParamInfo<TPastaAberta> &i) { return std::string(i.param.Nome); });

// Those that need root: in the entry of the tests that do (CMakeLists.txt).
INSTANTIATE_TEST_SUITE_P(
    PastasDeRoot, InicioPastaAberta,
    testing::Values(
        TPastaAberta{.Nome = "AFolderAboveWritableByAnotherAccountsGroup", .Acima = 0775, .Grupo = TGrupoAcima::DeNinguem,
                     .Comandos = "chmod g-w %acima%", .SoRoot = true},
        TPastaAberta{.Nome = "AFolderAboveWritableByAGroupListingAnotherAccount", .Acima = 02775, .Grupo = TGrupoAcima::ComOutro,
                     .Comandos = "chmod g-w %acima%", .SoRoot = true},
        TPastaAberta{.Nome = "AFolderAboveWritableByAGroupNobodyIsIn", .Acima = 02775, .Grupo = TGrupoAcima::Vazio,
                     .SoRoot = true},
        TPastaAberta{.Nome = "AFolderAboveWritableByAGroupOfItsOwnerAlone", .Acima = 0775, .Grupo = TGrupoAcima::SoDoDono,
                     .SoRoot = true},
        TPastaAberta{.Nome = "AFolderAboveOfAnotherAccountWritableByItsOwnGroup", .Acima = 0775, .AcimaDeOutro = true,
                     .Grupo = TGrupoAcima::DeNinguem, .Comandos = "chmod g-w %acima%|chown root %acima%", .SoRoot = true},
        TPastaAberta{.Nome = "AFolderAboveOfAnotherAccount", .AcimaDeOutro = true, .Comandos = "chown root %acima%", .SoRoot = true},
        // its owner may take it away and put another at its name (the folder's too: nobody's, whose
        // links the kernel follows there, wherever fs.protected_symlinks stands)
        TPastaAberta{.Nome = "AnotherAccountsLinkOnTheWayInAStickyFolderAbove", .Acima = 01777, .AcimaDeOutro = true,
                     .PorLigacao = true, .LigacaoDeOutro = true, .Comandos = "chown root %acima%|chown -h root %ligacao%", .SoRoot = true},
        TPastaAberta{.Nome = "AStickyFolderAboveOfAnotherAccount", .Acima = 01777, .AcimaDeOutro = true,
                     .Comandos = "chown root %acima%", .SoRoot = true},
        TPastaAberta{.Nome = "AStickyFolderAboveWritableByAnotherAccountsGroup", .Acima = 01775, .Grupo = TGrupoAcima::DeNinguem,
                     .SoRoot = true},
        TPastaAberta{.Nome = "AFolderAboveOfAnotherAccountsGroupThatItsAclKeepsFromWriting", .Acima = 0755,
                     .Grupo = TGrupoAcima::DeNinguem, .AclAcima = "g::5,u:%nobody%:5,m::7", .SoRoot = true}),
    [](const testing::TestParamInfo<TPastaAberta> &i) { return std::string(i.param.Nome); });

// A server started under the C locale, as the system's service runs on a machine that names none:
// it takes the databases' path in that locale's characters and refuses a folder whose path holds
// accented letters. A new installation, the finish of a creation cut by an earlier start, and a
// client terminal's start on a whole installation each say so, with what to do, and end; nothing
// is made in the folder.
struct TSemUtf8 {
    const char *Nome;
    const char *Terminal;
    bool Bancos;   // the three databases are there (made through a folder named without accents)
    bool Cortado;  // an earlier start cut the main one's creation, and named them in its file
};

void PrintTo(const TSemUtf8 &c, std::ostream *os) { *os << c.Nome; }

class InicioServidorSemUtf8 : public InicioInterrompido, public testing::WithParamInterface<TSemUtf8> {
protected:
    void SetUp() override
    {
        InicioInterrompido::SetUp();
        if (HasFatalFailure()) return;
        Privado = std::make_unique<TestFb::TPrivateServer>(QStringLiteral("C"));
        ASSERT_TRUE(Privado->Started()) << Privado->Log().toStdString();
        Servidor = Privado->Info();
        AjustesBanco().SenhaAdministrador = Servidor->Password;
    }
    std::unique_ptr<TestFb::TPrivateServer> Privado;
};

TEST_P(InicioServidorSemUtf8, AFolderWithAccentedLettersIsNamedAsTheCauseWithWhatToDo)
{
    const TSemUtf8 &c = GetParam();
    struct stat servidor{};
    ASSERT_EQ(::stat(QFile::encodeName(Privado->DataPath(QString())).constData(), &servidor), 0);
    // the server's group may write it, nobody else
    const auto fechada = [&](const QString &p) {
        return QDir().mkpath(p) && ::chown(QFile::encodeName(p).constData(), uid_t(-1), servidor.st_gid) == 0 &&
               ::chmod(QFile::encodeName(p).constData(), 0770) == 0;
    };
    const QString area = Privado->DataPath(QStringLiteral("Área de Trabalho"));
    ASSERT_TRUE(fechada(area));
    const QString pasta = area + QStringLiteral("/Configurações");
    if (c.Bancos) {
        const QString sem = Privado->DataPath(QStringLiteral("dados"));
        ASSERT_TRUE(fechada(sem));
        if (c.Cortado) {
            CriaBancoCortado(sem + QStringLiteral("/ERP.FDB"));
        } else {
            for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
                TestFb::CreateDatabase(Servidor->Connection(sem + QLatin1Char('/') + QString::fromLatin1(n)), Servidor->Password);
        }
        ASSERT_TRUE(QDir().rename(sem, pasta));
    } else {
        ASSERT_TRUE(fechada(pasta));
    }
    PastaNova = pasta + QLatin1Char('/');
    if (c.Cortado) AnotaCriacao();
    EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QString::fromLatin1(c.Terminal));
    const QStringList antes = QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    Servicos->Responde(true);  // create it, where asked
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const QString banco = Variaveis().CaminhoBanco + QStringLiteral("ERP.FDB");
    const QString motivo = QStringLiteral(
        "o servidor do banco de dados roda com um idioma (locale) sem UTF-8 e não aceita as letras acentuadas do nome da pasta dos "
        "bancos de dados.\r\nFaça o serviço do Firebird rodar em UTF-8 (como root: systemctl edit firebird3.0, acrescente "
        "Environment=LANG=C.UTF-8 na seção [Service] e reinicie-o com systemctl restart firebird3.0), ou use uma pasta cujo caminho "
        "não tenha acentos, e inicie o programa de novo.");
    QStringList textos;
    for (const auto &m : Servicos->Mensagens()) textos << m.Texto;
    ASSERT_FALSE(Servicos->Chamadas.empty());
    EXPECT_EQ(Servicos->Chamadas.back().Tipo, TChamadaUsuario::Encerra);
    if (!c.Bancos) {
        EXPECT_EQ(textos, (QStringList{PastaNova + QStringLiteral("ERP.FDB\rBanco de dados não encontrado, deseja criá-lo agora?"),
                                       QStringLiteral("Erro ao executar o script de criação do banco de dados.\r\nPath do banco de "
                                                      "dados: ") +
                                           banco + QStringLiteral("\r\nMotivo: ") + motivo}));
        EXPECT_EQ(Servicos->Chamadas.back().Texto, QStringLiteral("Banco de dados não criado: ERP.FDB"));
        for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
            EXPECT_EQ(Os::Entrada(PastaNova + QString::fromLatin1(n)), Os::TEntrada::Nada) << n;
        return;
    }
    EXPECT_EQ(textos, QStringList{QStringLiteral("Não foi possível abrir o banco de dados ") + banco + QStringLiteral(": ") + motivo});
    EXPECT_EQ(Servicos->Mensagens().back().Titulo, QStringLiteral("Servidor do banco de dados"));
    EXPECT_EQ(Servicos->Chamadas.back().Texto, QStringLiteral("Nome da pasta recusado pelo servidor: ") + banco);
    // nothing is made there but, finishing a creation, the start's own lock file
    QStringList esperadas = antes;
    if (c.Cortado) esperadas << QStringLiteral("ERPCRIACAO.LCK");
    esperadas.sort();
    EXPECT_EQ(QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), esperadas);
}

INSTANTIATE_TEST_SUITE_P(Inicios, InicioServidorSemUtf8,
                         testing::Values(TSemUtf8{"ANewInstallation", "T00", false, false},
                                         TSemUtf8{"TheFinishOfACutCreation", "T00", true, true},
                                         TSemUtf8{"AClientTerminalsStart", "T01", true, false}),
                         [](const testing::TestParamInfo<TSemUtf8> &i) { return std::string(i.param.Nome); });

// A creation that fails once the server has made its file (a disk that has just filled up), the file
// still held by the server (here the test stands in for it), cut short: the start waits for it to be
// let go, and stops waiting as soon as it is asked to end (TERM: a logout). It notes that file in the
// creation file as this installation's failed creation and ends; the next start on the server
// terminal, once the file is let go, takes it away and creates the databases, and the installation
// is whole.
TEST_F(InicioInterrompido, AFailedCreationsFileStillHeldWhenTheStartIsToldToEndIsTakenAwayByTheNext)
{
    qputenv("TV_INICIO_FALHA", "1");
    qputenv("TV_INICIO_ESPERA", "1");
    const bool iniciou = IniciaFilho(QString(), QStringLiteral("ERP.FDB"), {}, true);
    qunsetenv("TV_INICIO_FALHA");
    qunsetenv("TV_INICIO_ESPERA");
    ASSERT_TRUE(iniciou) << Relato();
    ASSERT_TRUE(Saida.contains("\nCRIACAO ERP.FDB\n")) << Relato();
    const QString aqui = PastaNova + QStringLiteral("ERP.FDB");
    QFile segurado(aqui);
    ASSERT_TRUE(segurado.open(QIODevice::ReadWrite));
    QDeadlineTimer prazo(60000);
    while (::flock(segurado.handle(), LOCK_EX | LOCK_NB) != 0 && !prazo.hasExpired()) QThread::msleep(20);
    ASSERT_FALSE(prazo.hasExpired()) << "the server never let go of the new file";
    ASSERT_TRUE(segurado.resize(16384));  // all that reached the disk
    Continua();
    ASSERT_TRUE(Espera("PARADA", 2)) << Relato();  // waiting for the file to be let go
    ASSERT_EQ(Saida.count("\nESPERA\n"), 1) << Relato();
    TerminaFilho();
    ASSERT_TRUE(Espera("ENCERRADO")) << Relato();
    ASSERT_TRUE(Filho.waitForFinished(60000)) << Relato();
    // the wait ended with the request: no turn after it, while the file was still held
    EXPECT_EQ(Saida.count("\nESPERA\n"), 1) << "the wait went on after the request to end\n" << Relato();
    EXPECT_TRUE(Saida.contains("\nENCERRADO Banco de dados não criado: ERP.FDB\n")) << Relato();
    ASSERT_EQ(QFileInfo(aqui).size(), 16384);
    EXPECT_FALSE(Existe("ERPIMG.FDB"));
    ASSERT_TRUE(QFileInfo::exists(Controle()));
    const QStringList logAntes = LeLinhas(ArquivoLogErro());

    // The next start finds it still held, and waits until the server lets go.
    int esperas = 0;
    DefineEsperaServidorSoltar([&] {
        if (++esperas == 1) segurado.close();
    });
    Modulos = std::make_unique<TModulosDados>();
    ConfereSegundoInicio(true);
    DefineEsperaServidorSoltar({});
    EXPECT_EQ(esperas, 1);
    QStringList log = LeLinhas(ArquivoLogErro());
    log = log.mid(logAntes.size());
    ASSERT_GE(log.size(), 2) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(" : Arquivo deixado por uma criação que falhou apagado para ser criado de novo")))
        << log[0].toStdString();
    EXPECT_EQ(log[1], Variaveis().CaminhoBanco + QStringLiteral("ERP.FDB"));
}

// On a file system without the no-replace rename (NFS), the empty file at the main database's name
// that another terminal's server holds (its creation in its first moments) is moved aside to be
// taken away, found held, and put back; the other terminal makes its file at the name at that very
// moment. The put-back never replaces it: the other's file stays whole, and the start says another
// terminal seems to be creating the databases.
TEST_F(InicioInterrompido, APutBackNeverReplacesWhatAnotherMadeAtTheNameMeanwhile)
{
    const QString aqui = PastaNova + QStringLiteral("ERP.FDB");
    QFile outro(aqui);
    ASSERT_TRUE(outro.open(QIODevice::WriteOnly));
    ASSERT_EQ(::flock(outro.handle(), LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
    qputenv("TV_INICIO_SEM_NOREPLACE", QFile::encodeName(aqui));
    IniciaFilho(QString());  // no stop: it runs to its end
    qunsetenv("TV_INICIO_SEM_NOREPLACE");
    ASSERT_TRUE(Filho.state() == QProcess::NotRunning || Filho.waitForFinished(60000)) << Relato();
    ASSERT_FALSE(Saida.contains("Failure")) << Relato();
    EXPECT_TRUE(Saida.contains(QStringLiteral("\nMENSAGEM O banco de dados %1ERP.FDB não será criado agora: já existe %2, e outro "
                                              "terminal parece estar criando os bancos de dados neste momento.\n")
                                   .arg(QStringLiteral("127.0.0.1/%1:%2").arg(Servidor->Port).arg(PastaNova), aqui)
                                   .toUtf8()))
        << Relato();
    EXPECT_TRUE(Saida.contains("\nENCERRADO ")) << Relato();
    outro.close();
    QFile f(aqui);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("outro terminal"));
    // the empty file moved aside stays there, told in the log
    const QStringList aParte = QDir(PastaNova).entryList({QStringLiteral("ERP.FDB.apagar-*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(aParte.size(), 1);
    EXPECT_EQ(QFileInfo(PastaNova + aParte[0]).size(), 0);
}

// The starts' lock: a file of the program's own beside the databases, taken once per process, which
// no other program's lock on the folder or on that file ever turns into another terminal creating.
class InicioTrava : public InicioInterrompido {
protected:
    void TearDown() override
    {
        DefineAposLerCriacao({});
        Ambiente.clear();
        InicioInterrompido::TearDown();
    }
    // Sets `nome` for the children started from here to the end of the test.
    void PoeNoAmbiente(const char *nome, const QString &valor)
    {
        Ambiente.push_back(std::make_unique<TVariavel>(nome));
        qputenv(nome, valor.toUtf8());
    }
    QString ArquivoTrava() const { return PastaNova + QStringLiteral("ERPCRIACAO.LCK"); }
    // A whole installation, made by a first start in this process.
    void InstalacaoInteira()
    {
        Servicos->Responde(true);
        ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
        ASSERT_FALSE(QFileInfo::exists(Controle()));
        Servicos->Chamadas.clear();
    }
    std::vector<std::unique_ptr<TVariavel>> Ambiente;
};

// Scripted services that let the start's user in with the password it shows: SUPERVISOR of company 1.
class TServicosEntrada : public TServicosRoteiro {
public:
    explicit TServicosEntrada(std::function<void(const QString &senha)> ao) : FAo(std::move(ao)) {}
    bool Mensagem(const QString &AMensagem, const QString &ATitulo, const TBotoesMensagem &ABotoes, QChar ATipo, int ATempo,
                  TColor ACor, bool AEsmaecer) override
    {
        for (const QString &linha : AMensagem.split(QStringLiteral("\r\n")))
            if (linha.startsWith(QStringLiteral("SUPERVISOR: "))) FAo(linha.section(QStringLiteral(": "), 1));
        return TServicosRoteiro::Mensagem(AMensagem, ATitulo, ABotoes, ATipo, ATempo, ACor, AEsmaecer);
    }

private:
    std::function<void(const QString &)> FAo;
};

// The start after a first one was killed in its build runs once, whatever is shown or processed
// meanwhile: the main window shown again while it runs starts nothing, and the start-up entered a
// second time inside it is refused. The installation is finished whole and the person let in.
TEST_F(InicioTrava, ASecondEntryIntoTheStartWhileItRunsIsRefused)
{
    ASSERT_TRUE(IniciaFilho(QStringLiteral("Verificando"))) << Relato();
    MataFilho();
    ASSERT_TRUE(QFileInfo::exists(Controle()));
    TVariaveis &v = Variaveis();
    v.CodigoEmpresa = QStringLiteral("1");
    v.GrupoUsuario = QStringLiteral("SUPERVISAO");
    v.AreaTrabalho = QStringLiteral("001");
    v.InicializacaoConcluida = false;
    auto servicos = std::make_shared<TServicosEntrada>([&](const QString &senha) {
        v.NomeUsuario = QStringLiteral("SUPERVISOR");
        v.SenhaUsuario = senha;
        v.ConexaoBanco = v.CaminhoBanco + v.BancoDados;
        TestFb::Exec(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")),
                     {QStringLiteral("INSERT INTO EMP (CODIGO, NOMERAZAO) VALUES (1, 'QUVA PECAS LTDA')")}, Servidor->Password);
    });
    Servicos = servicos;
    DefineServicosUsuario(servicos);
    TF_MENU menu;
    menu.Encerra = [] {};
    int leituras = 0;
    bool timerArmado = false, segundaVoltou = false;
    DefineAposLerCriacao([&] {
        if (++leituras > 1) return;
        // shown again, as a display without a window manager maps the window back during the build
        menu.show();
        QCoreApplication::processEvents();
        timerArmado = menu.TimerInicial->isActive();
        // and the start-up entered once more
        menu.TimerInicialTimer();
        segundaVoltou = true;
    });
    ASSERT_NO_THROW(menu.TimerInicialTimer()) << (Servicos->Mensagens().empty() ? std::string()
                                                                                 : Servicos->Mensagens().back().Texto.toStdString());
    EXPECT_EQ(leituras, 1);
    EXPECT_TRUE(segundaVoltou);
    EXPECT_FALSE(timerArmado);
    EXPECT_FALSE(menu.TimerInicial->isActive());
    EXPECT_TRUE(v.InicializacaoConcluida);
    EXPECT_NE(menu.Leitor(), nullptr);
    EXPECT_FALSE(Servicos->Encerrou());
    for (const auto &m : Servicos->Mensagens()) {
        EXPECT_FALSE(m.Texto.contains(QStringLiteral("outro terminal"))) << m.Texto.toStdString();
    }
    ConfereInteira();
}

// The starts' lock is one per process. A start entered inside another in this process (the window's
// own guard passed by, as a direct call does) while the first holds the lock, its databases whole and
// its creation file about to go: the second takes the process's lock as its own, never as another
// terminal's, goes on to its end, and so does the first; the installation is whole.
TEST_F(InicioTrava, AStartEnteredInsideAnotherInThisProcessTakesTheLockAsItsOwn)
{
    ASSERT_TRUE(IniciaFilho(QStringLiteral("Verificando"))) << Relato();
    MataFilho();
    ASSERT_TRUE(QFileInfo::exists(Controle()));
    bool entrou = false, segundaOk = false;
    QString falha;
    DefineAntesDeRemoverCriacao([&] {
        if (entrou) return;
        entrou = true;
        try {
            segundaOk = LeConfiguracao(QStringLiteral("001"));
        } catch (const std::exception &e) {
            falha = QString::fromUtf8(e.what());
        } catch (...) {
            falha = QStringLiteral("an exception");
        }
    });
    const auto solta = qScopeGuard([] { DefineAntesDeRemoverCriacao({}); });
    bool ok = false;
    EXPECT_NO_THROW(ok = LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(entrou);
    EXPECT_TRUE(segundaOk) << falha.toStdString();
    for (const auto &m : Servicos->Mensagens()) EXPECT_FALSE(m.Texto.contains(QStringLiteral("outro terminal"))) << m.Texto.toStdString();
    EXPECT_FALSE(Servicos->Encerrou());
    ConfereInteira();
}

// The same on a display without a window manager (Xvfb alone), as the program runs there: its main
// window shown, the start-up run by the window's timer while the splash lets events through. The
// start after a first one was killed in its build reads the creation file once and finishes the
// installation whole, never telling of another terminal.
TEST_F(InicioTrava, TheStartAfterAKillInTheBuildFinishesWholeOnADisplayWithoutAWindowManager)
{
    ASSERT_TRUE(IniciaFilho(QStringLiteral("Verificando"))) << Relato();
    MataFilho();
    ASSERT_TRUE(QFileInfo::exists(Controle()));
    TestUi::TTelaVirtual tela;
    ASSERT_TRUE(tela.Valida()) << "no virtual display";
    QProcessEnvironment tv;
    tela.NoAmbiente(tv);
    for (const QString &k : tv.keys()) PoeNoAmbiente(k.toLatin1().constData(), tv.value(k));
    PoeNoAmbiente("QT_QPA_PLATFORM", QStringLiteral("xcb"));
    PoeNoAmbiente("TV_INICIO_MENU", QStringLiteral("1"));
    Saida.clear();
    IniciaFilho(QString());  // no stop: it runs to its end
    ASSERT_TRUE(Filho.state() == QProcess::NotRunning || Filho.waitForFinished(240000)) << Relato();
    Saida += Filho.readAllStandardOutput();
    EXPECT_EQ(Saida.count("\nLEITURA\n"), 1) << Relato();
    EXPECT_FALSE(Saida.contains("outro terminal")) << Relato();
    EXPECT_TRUE(Saida.contains("\nINICIO CONCLUIDO\n")) << Relato();
    ConfereInteira();
}

// Two starts on the server terminal at one moment on a whole installation: while the first holds its
// look at the lock, the second goes on as well, and neither is told that another terminal is creating.
TEST_F(InicioTrava, TwoStartsOnAWholeInstallationAtOneMomentBothGoOn)
{
    ASSERT_NO_FATAL_FAILURE(InstalacaoInteira());
    PoeNoAmbiente("TV_INICIO_PASSO", QStringLiteral("CONFERENCIA"));
    ASSERT_TRUE(IniciaFilho(QString())) << Relato();
    ASSERT_TRUE(Saida.contains("\nCONFERENCIA\n")) << Relato();
    bool ok = false;
    EXPECT_NO_THROW(ok = LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Servicos->Mensagens().empty()) << Servicos->Mensagens().front().Texto.toStdString();
    EXPECT_FALSE(Servicos->Encerrou());
    Continua();
    ASSERT_TRUE(Espera("INICIO CONCLUIDO")) << Relato();
    ASSERT_TRUE(Filho.waitForFinished(60000)) << Relato();
    EXPECT_FALSE(Saida.contains("\nMENSAGEM ")) << Relato();
}

// The first start made its databases whole and is about to remove its creation file, its lock still
// held: a second start on the server terminal in that instant is told that another terminal is
// creating them and ends, touching nothing; it never runs the finishing steps again. The first ends
// whole.
TEST_F(InicioTrava, ASecondStartWhileTheFirstRemovesItsCreationFileNeverFinishesItAgain)
{
    PoeNoAmbiente("TV_INICIO_PASSO", QStringLiteral("CONCLUSAO"));
    ASSERT_TRUE(IniciaFilho(QString())) << Relato();
    ASSERT_TRUE(Saida.contains("\nCONCLUSAO\n")) << Relato();
    ASSERT_TRUE(QFileInfo::exists(Controle()));
    std::map<QString, QByteArray> cabecalhos;
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        cabecalhos[QString::fromLatin1(n)] = Cabecalho(PastaNova + QString::fromLatin1(n), true);
    const QStringList logAntes = LeLinhas(ArquivoLogErro());

    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    ASSERT_NO_FATAL_FAILURE(EsperaSoAvisoDeOutroTerminalCriando());
    EXPECT_TRUE(Servicos->Encerrou());
    for (const auto &[n, c] : cabecalhos) {
        ASSERT_EQ(c.size(), 4096) << n.toStdString();
        EXPECT_EQ(Cabecalho(PastaNova + n, true), c) << n.toStdString();
    }
    EXPECT_EQ(LeLinhas(ArquivoLogErro()), logAntes);
    ASSERT_NO_FATAL_FAILURE(PrimeiroTerminaInteiro());
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM PAR")).at(0), QStringLiteral("1"));
}

// Another program holding an exclusive lock (flock(1), as a backup or a copy of a folder takes one)
// on `caminho` from when Trava answers true until the object goes.
class TFlockAlheio {
public:
    bool Trava(const QString &caminho)
    {
        FProcesso.setProcessChannelMode(QProcess::MergedChannels);
        FProcesso.start(QStringLiteral("flock"), {QStringLiteral("-x"), QStringLiteral("-n"), caminho, QStringLiteral("sh"),
                                                   QStringLiteral("-c"), QStringLiteral("echo TRAVADO; exec cat")});
        if (!FProcesso.waitForStarted(10000)) return false;
        const QDeadlineTimer prazo(60000);
        while (!FSaida.contains("TRAVADO") && FProcesso.state() == QProcess::Running && !prazo.hasExpired()) {
            FProcesso.waitForReadyRead(100);
            FSaida += FProcesso.readAll();
        }
        return FSaida.contains("TRAVADO");
    }
    ~TFlockAlheio()
    {
        if (FProcesso.state() == QProcess::NotRunning) return;
        FProcesso.closeWriteChannel();
        if (!FProcesso.waitForFinished(30000)) {
            FProcesso.kill();
            FProcesso.waitForFinished(30000);
        }
    }
    const QByteArray &Saida() const { return FSaida; }

private:
    QProcess FProcesso;
    QByteArray FSaida;
};

// Another program's exclusive lock on the databases' folder, on the lock file, or at the lock file's
// name before the first start (it makes the file there, readable by all), or a link at that name, or
// a second name of another file of the user's: a whole installation's start goes on, nothing asked or
// told; the first start's creation too. The lock file is one only its owner and group (the ERP's
// accounts) may open, and a link's target, or the file of two names, is never touched (its mode
// closed to the ERP's group's, it was opened to them).
struct TTravaAlheia {
    const char *Nome;
    enum { Pasta, Arquivo, NomeAntes, Ligacao, SegundoNome } Onde;
};

void PrintTo(const TTravaAlheia &c, std::ostream *os) { *os << c.Nome; }

class InicioTravaAlheia : public InicioTrava, public testing::WithParamInterface<TTravaAlheia> {};

TEST_P(InicioTravaAlheia, AnotherProgramsLockNeverStopsTheStartOfAWholeInstallation)
{
    const auto onde = GetParam().Onde;
    std::optional<TFlockAlheio> alheio;
    const auto trava = [&](const QString &caminho) {
        alheio.emplace();
        ASSERT_TRUE(alheio->Trava(caminho)) << alheio->Saida().toStdString();
    };
    if (onde == TTravaAlheia::NomeAntes) {
        ASSERT_NO_FATAL_FAILURE(trava(ArquivoTrava()));
    }
    ASSERT_NO_FATAL_FAILURE(InstalacaoInteira());
    const QString alvo = TempPath() + QStringLiteral("/alvo");
    if (onde == TTravaAlheia::Pasta) {
        ASSERT_NO_FATAL_FAILURE(trava(PastaNova));
    }
    if (onde == TTravaAlheia::Arquivo) {
        ASSERT_NO_FATAL_FAILURE(trava(ArquivoTrava()));
    }
    if (onde == TTravaAlheia::Ligacao || onde == TTravaAlheia::SegundoNome) {
        QFile a(alvo);
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        a.close();
        ASSERT_TRUE(QFile::setPermissions(alvo, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
        ASSERT_TRUE(QFile::remove(ArquivoTrava()));
        if (onde == TTravaAlheia::Ligacao)
            ASSERT_TRUE(QFile::link(alvo, ArquivoTrava()));
        else
            ASSERT_EQ(::link(QFile::encodeName(alvo).constData(), QFile::encodeName(ArquivoTrava()).constData()), 0);
    }
    bool ok = false;
    EXPECT_NO_THROW(ok = LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Servicos->Mensagens().empty()) << Servicos->Mensagens().front().Texto.toStdString();
    EXPECT_FALSE(Servicos->Encerrou());
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(ArquivoTrava()).constData(), &st), 0);
    if (onde == TTravaAlheia::Ligacao) {
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        ASSERT_EQ(::stat(QFile::encodeName(alvo).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0606));
        EXPECT_EQ(st.st_size, 0);
    } else if (onde == TTravaAlheia::SegundoNome) {
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, nlink_t(2));
        EXPECT_EQ(st.st_mode & 07777, mode_t(0606)) << std::oct << st.st_mode;
        EXPECT_EQ(st.st_size, 0);
    } else {
        // its owner's and its group's (the ERP's accounts), and nobody else's, whatever the umask
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, mode_t(0660)) << std::oct << st.st_mode;
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, InicioTravaAlheia,
                         testing::Values(TTravaAlheia{"OnTheFolder", TTravaAlheia::Pasta},
                                         TTravaAlheia{"OnTheLockFile", TTravaAlheia::Arquivo},
                                         TTravaAlheia{"AtTheLockFilesNameBeforeTheFirstStart", TTravaAlheia::NomeAntes},
                                         TTravaAlheia{"ALinkAtTheLockFilesName", TTravaAlheia::Ligacao},
                                         TTravaAlheia{"ASecondNameOfAnotherFileAtTheLockFilesName", TTravaAlheia::SegundoNome}),
                         [](const testing::TestParamInfo<TTravaAlheia> &i) { return std::string(i.param.Nome); });

// Another program that locks each file it reads with fcntl's locks, as a backup or a copy does: a
// process of its own holding a lock of the whole file (lockf(3): a POSIX lock from the start to any
// end), or a lock of the open file (OFD) over the whole of it.
using TTravaFcntlAlheia = TesteProcessos::TTravaDeOutro;

// A lock of another program's on the lock file by fcntl (lockf, or an open file's lock), over the
// whole file: a whole installation's start goes on, nothing asked or told, for it is no start's.
struct TTravaFcntl {
    const char *Nome;
    TTravaFcntlAlheia::TTipo Tipo;
};

void PrintTo(const TTravaFcntl &c, std::ostream *os) { *os << c.Nome; }

class InicioTravaFcntl : public InicioTrava, public testing::WithParamInterface<TTravaFcntl> {};

TEST_P(InicioTravaFcntl, AnotherProgramsLockOnTheLockFileNeverStopsTheStartOfAWholeInstallation)
{
    ASSERT_NO_FATAL_FAILURE(InstalacaoInteira());
    TTravaFcntlAlheia alheia;
    ASSERT_TRUE(alheia.Trava(QFile::encodeName(ArquivoTrava()), GetParam().Tipo));
    bool ok = false;
    EXPECT_NO_THROW(ok = LeConfiguracaoComoDito(QStringLiteral("001")));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Servicos->Mensagens().empty()) << Servicos->Mensagens().front().Texto.toStdString();
    EXPECT_FALSE(Servicos->Encerrou());
}

// The same lock met by a start that would create the databases: it is not taken for another
// terminal's start, nor for none. The start names the file and, where the kernel tells it, the
// holder's process, and ends creating nothing.
TEST_P(InicioTravaFcntl, AStartThatWouldCreateNamesAnotherProgramsLockAndCreatesNothing)
{
    {
        QFile f(ArquivoTrava());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TTravaFcntlAlheia alheia;
    ASSERT_TRUE(alheia.Trava(QFile::encodeName(ArquivoTrava()), GetParam().Tipo));
    Servicos->Responde(true);
    EXPECT_THROW(LeConfiguracaoComoDito(QStringLiteral("001")), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 2u) << (msgs.empty() ? std::string() : msgs.back().Texto.toStdString());
    EXPECT_EQ(msgs[0].Texto, PastaNova + QStringLiteral("ERP.FDB\rBanco de dados não encontrado, deseja criá-lo agora?"));
    QString processo;
    if (GetParam().Tipo == TTravaFcntlAlheia::Lockf) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(alheia.Pid()));
        ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
        processo = QStringLiteral(" (processo %1, %2)").arg(alheia.Pid()).arg(QString::fromLocal8Bit(comm.readAll().trimmed()));
    }
    EXPECT_EQ(msgs[1].Texto, QStringLiteral("O banco de dados ") + Variaveis().CaminhoBanco +
                                 QStringLiteral("ERP.FDB não será criado agora: o arquivo de trava ") + ArquivoTrava() +
                                 QStringLiteral(" está travado por outro programa") + processo +
                                 QStringLiteral(", e não por um início deste programa.\r\nAguarde até que esse programa solte o "
                                                "arquivo, ou feche-o, e inicie o programa de novo neste terminal."));
    EXPECT_TRUE(Servicos->Encerrou());
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_FALSE(Existe(n)) << n;
    EXPECT_FALSE(QFileInfo::exists(Controle()));
}

INSTANTIATE_TEST_SUITE_P(Casos, InicioTravaFcntl,
                         testing::Values(TTravaFcntl{"Lockf", TTravaFcntlAlheia::Lockf},
                                         TTravaFcntl{"AnOpenFilesLock", TTravaFcntlAlheia::DeArquivoAberto}),
                         [](const testing::TestParamInfo<TTravaFcntl> &i) { return std::string(i.param.Nome); });

// ---------------------------------------------------------------------------------------------
// Several people of one ERP group at the server terminal: the databases' folder is the engine's,
// with the ERP people's group (firebird:<erp> 0770) and without the setgid bit, as the README allows,
// against a private server run as the engine's account, as root starts it. Each person is an
// ordinary account of their own, with their own group and the ERP's beside it (outside the engine's
// group), and runs the program in a child; their working folder is shared by the group. The test,
// root, puts the built schema in each new database for them.
class InicioPessoasDoErp : public InicioInterrompido {
protected:
    // One person's start in a process of its own: the child of InicioInterrompido, run as `uid`.
    struct TPessoa {
        uid_t Uid = 0;
        gid_t Gid = 0;
        QProcess Processo;
        QByteArray Saida;
        qsizetype Pedido = 0;
        bool Morta = false;  // killed: a request it made is nobody's any more
        // how it was started, to start it again as told
        QString Criado, Trabalho;
        mode_t Mascara = 002;
        QByteArray Antes;  // what its starts told before it was started again
    };

    void SetUp() override
    {
        InicioInterrompido::SetUp();
        if (HasFatalFailure()) return;
        if (::geteuid() != 0) GTEST_SKIP() << "only root can start the server as the engine's account and the program as other users";
        const passwd *motor = ::getpwnam("firebird");
        if (!motor) GTEST_SKIP() << "no account firebird for the engine here";
        // Numbers no account or group of this machine has: the ERP's group and two people.
        const auto livre = [](unsigned desde) {
            for (unsigned n = desde;; ++n)
                if (!::getpwuid(n) && !::getgrgid(n)) return n;
        };
        Erp = livre(47100);
        for (TPessoa *p : {&Primeira, &Segunda, &Terceira}) {
            p->Uid = p == &Primeira ? livre(Erp + 1) : p == &Segunda ? livre(Primeira.Uid + 1) : livre(Segunda.Uid + 1);
            p->Gid = p->Uid;
        }
        FServidor = std::make_unique<TestFb::TPrivateServer>();
        ASSERT_TRUE(FServidor->Started()) << FServidor->Log().toStdString();
        Servidor = FServidor->Info();
        AjustesBanco().SenhaAdministrador = Servidor->Password;  // for a start of root's in this process
        FPasta = std::make_unique<QTemporaryDir>(QStringLiteral("/var/tmp/ostravelkin-erp-XXXXXX"));
        ASSERT_TRUE(FPasta->isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(FPasta->path()).constData(), 0711), 0);
        PastaNova = FPasta->path() + QStringLiteral("/dados/");
        const QByteArray dados = QFile::encodeName(PastaNova);
        ASSERT_EQ(::mkdir(dados.constData(), 0700), 0);
        ASSERT_EQ(::chown(dados.constData(), motor->pw_uid, Erp), 0);
        ASSERT_EQ(::chmod(dados.constData(), 0770), 0);
        EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T00"));
        WriteFile(QStringLiteral("servidor"), QStringLiteral("port=%1\npassword=%2\nroot=%3\n")
                                                  .arg(Servidor->Port)
                                                  .arg(Servidor->Password, Servidor->Root)
                                                  .toUtf8());
        QDir(TempPath()).mkpath(QStringLiteral("tmp"));
        // The working folder the group's, as people who share a terminal keep it; each one's own
        // runtime folder.
        const auto doGrupo = [this](const QString &caminho) {
            struct stat st{};
            const QByteArray c = QFile::encodeName(caminho);
            ASSERT_EQ(::lstat(c.constData(), &st), 0);
            ASSERT_EQ(::lchown(c.constData(), 0, Erp), 0);
            if (!S_ISLNK(st.st_mode)) {
                ASSERT_EQ(::chmod(c.constData(), S_ISDIR(st.st_mode) ? 02770 : 0660), 0);
            }
        };
        ASSERT_NO_FATAL_FAILURE(doGrupo(TempPath()));
        QDirIterator it(TempPath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) ASSERT_NO_FATAL_FAILURE(doGrupo(it.next()));
        for (TPessoa *p : {&Primeira, &Segunda, &Terceira}) {
            const QString run = TempFile(QStringLiteral("run-%1").arg(p->Uid));
            ASSERT_TRUE(QDir().mkpath(run));
            ASSERT_EQ(::chown(QFile::encodeName(run).constData(), p->Uid, p->Gid), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(run).constData(), 0700), 0);
        }
    }
    void TearDown() override
    {
        for (TPessoa *p : {&Primeira, &Segunda, &Terceira})
            if (p->Processo.state() != QProcess::NotRunning) {
                p->Processo.kill();
                p->Processo.waitForFinished(30000);
            }
        InicioInterrompido::TearDown();
        FServidor.reset();
        FPasta.reset();
    }
    // Starts the person's program, to stop where InicioInterrompido's child stops (`criado`: once that
    // database is created whole); every message's whole text is said.
    // `trabalho`: the working folder, of its CONFIG.INI (the shared one where none is given).
    void Inicia(TPessoa &p, const QString &criado = {}, mode_t mascara = 002, const QString &trabalho = {})
    {
        p.Criado = criado;
        p.Mascara = mascara;
        p.Trabalho = trabalho;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TV_INICIO_FILHO"), trabalho.isEmpty() ? TempPath() : trabalho);
        if (!trabalho.isEmpty()) env.insert(QStringLiteral("TV_INICIO_SERIE"), QStringLiteral("1"));
        env.insert(QStringLiteral("TV_INICIO_CRIADO"), criado);
        env.insert(QStringLiteral("TV_INICIO_TEXTOS"), QStringLiteral("1"));
        env.insert(QStringLiteral("TV_INICIO_ESQUEMA_PELO_PAI"), QStringLiteral("1"));
        env.insert(QStringLiteral("TV_FB_SERVER_STATE"), TempFile(QStringLiteral("servidor")));
        env.insert(QStringLiteral("HOME"), TempPath());
        env.insert(QStringLiteral("TMPDIR"), TempFile(QStringLiteral("tmp")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), TempFile(QStringLiteral("run-%1").arg(p.Uid)));
        p.Processo.setProcessEnvironment(env);
        const uid_t uid = p.Uid;
        const gid_t gid = p.Gid, erp = Erp;
        const pid_t pai = ::getpid();
        p.Processo.setChildProcessModifier([uid, gid, erp, mascara, pai] {
            const gid_t grupos[] = {gid, erp};
            if (::setgroups(2, grupos) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(126);
            // ended with the test, also where it waits at a step for a line that never comes (set
            // once it is the person: a change of account clears it)
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != pai) ::_exit(126);
            ::umask(mascara);
        });
        p.Processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.Processo.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=InicioFilho.*")});
        ASSERT_TRUE(p.Processo.waitForStarted(10000));
    }
    // Waits for the line of the person's program that begins so (or its end), putting the schema in
    // each database it asks for meanwhile; false when it did not come.
    // A start that ended saying it could not tell whether another was at work (a machine whose locks
    // come and go by thousands) is started again, as its box tells, a few times, where the line waited
    // for is not its end.
    bool Espera(TPessoa &p, const QByteArray &linha, qint64 prazoMs = 240000)
    {
        QElapsedTimer relogio;
        relogio.start();
        for (;;) {
            Le(p);
            if (p.Saida.contains("\n" + linha)) return true;
            if (p.Processo.state() == QProcess::NotRunning || relogio.elapsed() > prazoMs) {
                p.Saida += p.Processo.readAllStandardOutput();
                if (p.Processo.state() == QProcess::NotRunning && !p.Saida.contains("\n" + linha) && linha != "ENCERRADO" &&
                    p.Saida.contains("\nDE NOVO\n") && p.Antes.count("\nDE NOVO\n") < 3 && relogio.elapsed() <= prazoMs) {
                    std::cerr << "the start could not tell whether another was at work: started again, as told\n";
                    p.Antes += p.Saida;
                    p.Saida.clear();
                    p.Pedido = 0;
                    Inicia(p, p.Criado, p.Mascara, p.Trabalho);
                    continue;
                }
                return p.Saida.contains("\n" + linha);
            }
            p.Processo.waitForReadyRead(100);
        }
    }
    // What the person's program said so far, the schema put in each database it asked for meanwhile.
    // A request of a program that has ended (killed while it waited) is left: another start may make
    // that database by now. Each schema put in is noted with its moments (Escritas).
    void Le(TPessoa &p)
    {
        p.Saida += p.Processo.readAllStandardOutput();
        for (qsizetype i = p.Saida.indexOf("\nESQUEMA ", p.Pedido); i >= 0; i = p.Saida.indexOf("\nESQUEMA ", p.Pedido)) {
            const qsizetype fim = p.Saida.indexOf('\n', i + 1);
            if (fim < 0) break;
            p.Pedido = fim;
            if (p.Morta || p.Processo.state() == QProcess::NotRunning) continue;
            const QString conexao = QString::fromUtf8(p.Saida.mid(i + 9, fim - i - 9));
            // The server keeps the pages of a file it has open (anyone attached, or an ended start's
            // attachment not dropped yet): a schema written under it would be read half from the file
            // as it was and half from the new one (a table found missing, and its creation refused on
            // the columns that are there). Written once the server has let go of it.
            QDeadlineTimer prazo(120000);
            while (AbertoNoServidor(conexao.section(QLatin1Char(':'), 1)) && !prazo.hasExpired()) QThread::msleep(10);
            EXPECT_FALSE(prazo.hasExpired()) << "the server never let go of " << conexao.toStdString();
            const qint64 inicio = AgoraNs();
            TestErp::PoeEsquemaPronto(conexao);
            Escritas.push_back({inicio, AgoraNs(), conexao.section(QLatin1Char(':'), 1)});
            Segue(p);
        }
    }
    // Whether a server has the database file open: it holds the file's lock while it does.
    static bool AbertoNoServidor(const QString &arquivo)
    {
        const int fd = ::open(QFile::encodeName(arquivo).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        const bool aberto = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return aberto;
    }
    static qint64 AgoraNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    // When the test wrote a built schema over a database file the server had just made, and which.
    struct TEscrita {
        qint64 Inicio = 0;
        qint64 Fim = 0;
        QString Arquivo;
    };
    std::vector<TEscrita> Escritas;
    void Segue(TPessoa &p)
    {
        p.Processo.write("SEGUE\n");
        p.Processo.waitForBytesWritten(10000);
    }
    // The last message the person's program showed: its title and its text.
    static std::pair<QString, QString> UltimaMensagem(const TPessoa &p)
    {
        const qsizetype i = p.Saida.lastIndexOf("\nTEXTO ");
        if (i < 0) return {};
        const QString linha = QString::fromUtf8(p.Saida.mid(i + 7, p.Saida.indexOf('\n', i + 1) - i - 7));
        return {linha.section(QLatin1Char('\t'), 0, 0),
                linha.section(QLatin1Char('\t'), 1).replace(QStringLiteral("\\r"), QStringLiteral("\r")).replace(QStringLiteral("\\n"), QStringLiteral("\n"))};
    }
    // The person's program ran to its end and left the installation whole.
    void TerminaInteira(TPessoa &p)
    {
        // a whole build, as long as the machine's load makes it
        ASSERT_TRUE(Espera(p, "INICIO CONCLUIDO", 900000)) << p.Saida.toStdString();
        ASSERT_TRUE(p.Processo.waitForFinished(60000)) << p.Saida.toStdString();
        EXPECT_FALSE(p.Saida.contains("\nENCERRADO")) << p.Saida.toStdString();
        EXPECT_TRUE(p.Saida.contains("\nMENSAGEM Verificação do banco de dados executada com sucesso!\nINICIO CONCLUIDO\n"))
            << p.Saida.toStdString();
        ConfereInteira();
    }
    static bool MostrouSenhas(const TPessoa &p) { return p.Saida.contains("\nMENSAGEM Usuários padrão criados com senha própria."); }
    QString ArquivoTrava() const { return PastaNova + QStringLiteral("ERPCRIACAO.LCK"); }
    QString NomeErp() const
    {
        const group *g = ::getgrgid(Erp);
        return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(Erp);
    }

    gid_t Erp = 0;
    TPessoa Primeira, Segunda, Terceira;
    std::unique_ptr<TestFb::TPrivateServer> FServidor;
    std::unique_ptr<QTemporaryDir> FPasta;
};

// While the first person's start creates the databases (the main one made, the others not yet), a
// second person starts the program: the lock file the first made is the folder's group's, and the
// second is told that another terminal seems to be creating them, and ends touching nothing. The
// first ends whole, and only it shows the default users' passwords. So too where the lock file was
// made by an earlier start of root's, and where someone removed it from the folder while the first
// held it.
struct TDuasPessoas {
    const char *Nome;
    enum { SoPessoas, DepoisDeRoot, TravaRemovida } Caso;
};

void PrintTo(const TDuasPessoas &c, std::ostream *os) { *os << c.Nome; }

class InicioDuasPessoas : public InicioPessoasDoErp, public testing::WithParamInterface<TDuasPessoas> {};

TEST_P(InicioDuasPessoas, ASecondPersonWhileTheFirstCreatesIsToldSoAndTouchesNothing)
{
    const auto caso = GetParam().Caso;
    if (caso == TDuasPessoas::DepoisDeRoot) {
        // root installed the databases here once; the main one went since (the others stay)
        Servicos->Responde(true);
        ASSERT_TRUE(LeConfiguracaoComoDito(QStringLiteral("001")));
        Modulos.reset();
        ASSERT_TRUE(QFileInfo::exists(ArquivoTrava()));
        ASSERT_TRUE(QFile::remove(PastaNova + QStringLiteral("ERP.FDB")));
    }
    ASSERT_NO_FATAL_FAILURE(Inicia(Primeira, QStringLiteral("ERP.FDB")));
    ASSERT_TRUE(Espera(Primeira, "PARADA")) << Primeira.Saida.toStdString();
    ASSERT_TRUE(Primeira.Saida.contains("\nCRIADO ERP.FDB\n")) << Primeira.Saida.toStdString();
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(ArquivoTrava()).constData(), &st), 0);
    EXPECT_EQ(st.st_gid, Erp);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0660)) << std::oct << st.st_mode;
    if (caso == TDuasPessoas::TravaRemovida) {
        ASSERT_TRUE(QFile::remove(ArquivoTrava()));
    }
    const QByteArray principal = Cabecalho(PastaNova + QStringLiteral("ERP.FDB"), true);
    ASSERT_EQ(principal.size(), 4096);

    ASSERT_NO_FATAL_FAILURE(Inicia(Segunda));
    Espera(Segunda, "ENCERRADO", 120000);
    const auto [titulo, texto] = UltimaMensagem(Segunda);
    EXPECT_EQ(titulo, QStringLiteral("Banco de dados incompleto")) << Segunda.Saida.toStdString();
    EXPECT_EQ(texto, QStringLiteral("O banco de dados ") + QStringLiteral("127.0.0.1/%1:%2").arg(Servidor->Port).arg(PastaNova) +
                         QStringLiteral("ERP.FDB não será construído agora, e outro terminal parece estar criando os bancos de dados "
                                        "neste momento.\r\nAguarde até que o programa termine de iniciar naquele terminal e inicie "
                                        "o programa de novo neste terminal."))
        << Segunda.Saida.toStdString();
    EXPECT_TRUE(Segunda.Saida.contains("\nENCERRADO Banco de dados incompleto: ERP.FDB\n")) << Segunda.Saida.toStdString();
    EXPECT_FALSE(Segunda.Saida.contains("\nESQUEMA ")) << Segunda.Saida.toStdString();
    EXPECT_FALSE(Existe("ERPIMG.FDB") && caso != TDuasPessoas::DepoisDeRoot);
    EXPECT_EQ(Cabecalho(PastaNova + QStringLiteral("ERP.FDB"), true), principal);

    Segue(Primeira);
    ASSERT_NO_FATAL_FAILURE(TerminaInteira(Primeira));
    EXPECT_TRUE(MostrouSenhas(Primeira)) << Primeira.Saida.toStdString();
    EXPECT_FALSE(MostrouSenhas(Segunda)) << Segunda.Saida.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pessoas, InicioDuasPessoas,
                         testing::Values(TDuasPessoas{"InAFolderWithoutTheSetgidBit", TDuasPessoas::SoPessoas},
                                         TDuasPessoas{"AfterAStartByRoot", TDuasPessoas::DepoisDeRoot},
                                         TDuasPessoas{"WithTheLockFileRemovedWhileTheFirstCreates", TDuasPessoas::TravaRemovida}),
                         [](const testing::TestParamInfo<TDuasPessoas> &i) { return std::string(i.param.Nome); });

// A first person's start cut once the main database is created (its creation file written under a
// hardened system's umask, 077), and the next start another person's, whose CONFIG.INI may name the
// server by another text of the loopback: that start reads the creation file and finishes the
// installation whole, with its forced writes on.
struct TCortePessoa {
    const char *Nome;
    bool Localhost;  // the second person's CONFIG.INI names the server "localhost/" for "127.0.0.1/"
};

void PrintTo(const TCortePessoa &c, std::ostream *os) { *os << c.Nome; }

class InicioCortePessoa : public InicioPessoasDoErp, public testing::WithParamInterface<TCortePessoa> {};

TEST_P(InicioCortePessoa, ACreationCutByOnePersonIsFinishedWholeByAnother)
{
    ASSERT_NO_FATAL_FAILURE(Inicia(Primeira, QStringLiteral("ERP.FDB"), 077));
    ASSERT_TRUE(Espera(Primeira, "PARADA")) << Primeira.Saida.toStdString();
    FilhoPid = Primeira.Processo.processId();
    Primeira.Processo.kill();
    ASSERT_TRUE(Primeira.Processo.waitForFinished(30000));
    ASSERT_TRUE(QFileInfo::exists(Controle()));
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(Controle()).constData(), &st), 0);
    EXPECT_EQ(st.st_gid, Erp);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640)) << std::oct << st.st_mode;
    if (GetParam().Localhost) {
        QFile config(TempFile(QStringLiteral("CONFIG.INI")));
        ASSERT_TRUE(config.open(QIODevice::ReadWrite));
        QByteArray texto = config.readAll();
        ASSERT_TRUE(texto.contains("127.0.0.1/"));
        texto.replace("127.0.0.1/", "localhost/");
        ASSERT_TRUE(config.seek(0));
        ASSERT_EQ(config.write(texto), texto.size());
    }
    // the server lets go of the cut start's attachments
    ASSERT_NO_FATAL_FAILURE(EsperaAnexosDoFilhoSairem());
    ASSERT_NO_FATAL_FAILURE(Inicia(Segunda));
    ASSERT_NO_FATAL_FAILURE(TerminaInteira(Segunda));
    EXPECT_TRUE(MostrouSenhas(Segunda)) << Segunda.Saida.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pessoas, InicioCortePessoa,
                         testing::Values(TCortePessoa{"UnderUmask077", false}, TCortePessoa{"ByLocalhost", true}),
                         [](const testing::TestParamInfo<TCortePessoa> &i) { return std::string(i.param.Nome); });

// A program folder the ERP's people share, as the README has it for the logs (root:<erp> 2775): the
// first person's start, under a hardened umask (077), made TMP, SRV, SRV/LOG and SRV/UTILIT, and the
// terminal's SQL log in SRV/LOG, that person's alone, and every other person's start then ended "Erro
// ao criar a pasta: …/SRV/LOG". What the start makes there takes the folder's group and that group's
// rights whatever the umask: the others' starts go on, their lines in the same log. So too under 022
// and 002.
class InicioPastaDoGrupo : public InicioPessoasDoErp, public testing::WithParamInterface<mode_t> {};

TEST_P(InicioPastaDoGrupo, WhatTheFirstPersonsStartMakesThereServesTheOthers)
{
    const mode_t mascara = GetParam();
    ASSERT_EQ(::chmod(QFile::encodeName(TempPath()).constData(), 02775), 0);
    for (const char *p : {"SRV", "TMP"}) ASSERT_TRUE(QDir(TempFile(QString::fromLatin1(p))).removeRecursively()) << p;
    {
        QFile config(TempFile(QStringLiteral("CONFIG.INI")));
        ASSERT_TRUE(config.open(QIODevice::Append));
        config.write(Rtl::ToCp1252(LinhaConfig(QStringLiteral("001"), QStringLiteral("GRAVALOG"), QStringLiteral("SIM"))) + "\r\n");
    }
    // the terminal's SQL logs in SRV/LOG (a start across midnight writes two days'), all of their sizes
    const auto tamanhoLog = [this] {
        qint64 t = 0;
        for (const QFileInfo &f : QDir(TempFile(QStringLiteral("SRV/LOG"))).entryInfoList({QStringLiteral("T00LOGSQL*.TXT")}, QDir::Files))
            t += f.size();
        return t;
    };
    ASSERT_NO_FATAL_FAILURE(Inicia(Primeira, {}, mascara));
    ASSERT_NO_FATAL_FAILURE(TerminaInteira(Primeira));
    QStringList feitos = {QStringLiteral("TMP"), QStringLiteral("SRV"), QStringLiteral("SRV/LOG"), QStringLiteral("SRV/UTILIT")};
    for (const QFileInfo &f : QDir(TempFile(QStringLiteral("SRV/LOG"))).entryInfoList(QDir::Files)) feitos << QStringLiteral("SRV/LOG/") + f.fileName();
    ASSERT_GT(feitos.size(), 4) << "no SQL log";
    for (const QString &f : feitos) {
        struct stat st{};
        ASSERT_EQ(::lstat(QFile::encodeName(TempFile(f)).constData(), &st), 0) << f.toStdString();
        EXPECT_EQ(st.st_uid, Primeira.Uid) << f.toStdString();
        EXPECT_EQ(st.st_gid, Erp) << f.toStdString();
        const mode_t doGrupo = S_ISDIR(st.st_mode) ? S_ISGID | S_IRWXG : S_IRGRP | S_IWGRP;
        EXPECT_EQ(st.st_mode & doGrupo, doGrupo) << f.toStdString() << " " << std::oct << st.st_mode;
        EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << f.toStdString() << " " << std::oct << st.st_mode;
    }
    for (TPessoa *p : {&Segunda, &Terceira}) {
        const qint64 antes = tamanhoLog();
        ASSERT_NO_FATAL_FAILURE(Inicia(*p, {}, mascara));
        ASSERT_TRUE(Espera(*p, "INICIO CONCLUIDO")) << p->Saida.toStdString();
        ASSERT_TRUE(p->Processo.waitForFinished(60000)) << p->Saida.toStdString();
        // nothing to say: no folder to make, no log it cannot write
        for (const char *l : {"\nENCERRADO", "\nCAIXA ", "\nMENSAGEM "}) EXPECT_FALSE(p->Saida.contains(l)) << l << p->Saida.toStdString();
        EXPECT_GT(tamanhoLog(), antes) << "no line of this person's in the terminal's SQL log";
    }
}

INSTANTIATE_TEST_SUITE_P(Pessoas, InicioPastaDoGrupo, testing::Values(mode_t(077), mode_t(022), mode_t(002)),
                         [](const testing::TestParamInfo<mode_t> &i) { return "Umask0" + std::to_string((i.param >> 3) & 7) + std::to_string(i.param & 7); });

// A lock file the person cannot use: a folder at its name, or a file an older start of root's left
// with root's own group. The start that would create the databases never goes on without the lock: it
// names the file and what to run, and creates nothing. Once that is run, the next start installs
// them whole.
struct TSemTravaPessoa {
    const char *Nome;
    bool Pasta;  // a folder at the name; else root's file with root's group
};

void PrintTo(const TSemTravaPessoa &c, std::ostream *os) { *os << c.Nome; }

class InicioSemTravaPessoa : public InicioPessoasDoErp, public testing::WithParamInterface<TSemTravaPessoa> {};

TEST_P(InicioSemTravaPessoa, AStartThatCannotHaveTheLockSaysWhatToRunAndCreatesNothing)
{
    const QByteArray trava = QFile::encodeName(ArquivoTrava());
    if (GetParam().Pasta) {
        ASSERT_EQ(::mkdir(trava.constData(), 0755), 0);
    } else {
        const int fd = ::open(trava.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_EQ(::chown(trava.constData(), 0, 0), 0);
        ASSERT_EQ(::chmod(trava.constData(), 0660), 0);
        // The program's own file follows the folder: a new one of the person's and the folder's group
        // takes its name, and the start installs them whole at once.
        ASSERT_NO_FATAL_FAILURE(Inicia(Primeira));
        ASSERT_NO_FATAL_FAILURE(TerminaInteira(Primeira));
        EXPECT_FALSE(Primeira.Saida.contains("\nTEXTO Banco de dados incompleto")) << Primeira.Saida.toStdString();
        struct stat st{};
        ASSERT_EQ(::lstat(trava.constData(), &st), 0);
        EXPECT_EQ(st.st_uid, Primeira.Uid);
        EXPECT_EQ(st.st_gid, Erp);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0660)) << std::oct << st.st_mode;
        return;
    }
    ASSERT_NO_FATAL_FAILURE(Inicia(Primeira));
    ASSERT_TRUE(Espera(Primeira, "ENCERRADO")) << Primeira.Saida.toStdString();
    const auto aspas = [](const QString &c) { return QLatin1Char('\'') + c + QLatin1Char('\''); };
    const QString pasta = PastaNova;
    const QString comando = GetParam().Pasta ? QStringLiteral("mv ") + aspas(ArquivoTrava()) + QLatin1Char(' ') +
                                                   aspas(ArquivoTrava() + QStringLiteral(".outro"))
                                             : QStringLiteral("chgrp ") + NomeErp() + QLatin1Char(' ') + aspas(ArquivoTrava()) +
                                                   QStringLiteral(" && chmod 660 ") + aspas(ArquivoTrava());
    const QString conserto =
        GetParam().Pasta
            ? QStringLiteral("não é um arquivo comum; há uma pasta, uma ligação ou outro arquivo nesse nome), e sem ele outro terminal "
                             "poderia criar os bancos de dados ao mesmo tempo que este.\r\nTire-o desse nome, por exemplo: ") +
                  comando
            : QString::fromLocal8Bit(std::strerror(EACCES)) +
                  QStringLiteral("), e sem ele outro terminal poderia criar os bancos de dados ao mesmo tempo que este.\r\nEle deve ser "
                                 "do grupo da pasta (") +
                  NomeErp() + QStringLiteral(", o das contas do ERP) e só do dono e do grupo; como root, execute: ") + comando +
                  QStringLiteral("\r\nPara que o que for criado na pasta fique sempre com o grupo dela, execute também: chmod g+s ") +
                  aspas(pasta);
    const auto [titulo, texto] = UltimaMensagem(Primeira);
    EXPECT_EQ(titulo, QStringLiteral("Banco de dados incompleto")) << Primeira.Saida.toStdString();
    EXPECT_EQ(texto, QStringLiteral("O banco de dados 127.0.0.1/%1:%2ERP.FDB não será criado agora: o arquivo de trava ")
                             .arg(Servidor->Port)
                             .arg(PastaNova) +
                         ArquivoTrava() + QStringLiteral(" não pode ser usado por este usuário (") + conserto +
                         QStringLiteral("\r\nDepois inicie o programa de novo neste terminal."))
        << Primeira.Saida.toStdString();
    ASSERT_TRUE(Primeira.Processo.waitForFinished(60000));
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        EXPECT_FALSE(Existe(n)) << n;
    EXPECT_FALSE(QFileInfo::exists(Controle()));

    // what it says to run, run as root, and the next start installs them whole
    QProcess sh;
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), comando});
    ASSERT_TRUE(sh.waitForFinished(30000));
    ASSERT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
    Primeira.Saida.clear();
    Primeira.Pedido = 0;
    ASSERT_NO_FATAL_FAILURE(Inicia(Primeira));
    ASSERT_NO_FATAL_FAILURE(TerminaInteira(Primeira));
}

// The ERP group's number changed (groupmod -g) once the first person had installed the databases:
// the folder, and the lock file the first person made there, keep the old number. A second person's
// start that updates the databases is told the folder's group is gone, with what to run; once that is
// run as it says, the next start updates them, and no second box asks for anything about the lock file
// (the program's own file follows the folder).
TEST_F(InicioPessoasDoErp, AfterTheGroupsNumberChangedTheFirstBoxsAdviceIsAllThatIsNeeded)
{
    ASSERT_NO_FATAL_FAILURE(Inicia(Primeira));
    ASSERT_NO_FATAL_FAILURE(TerminaInteira(Primeira));
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(ArquivoTrava()).constData(), &st), 0);
    ASSERT_EQ(st.st_uid, Primeira.Uid);
    ASSERT_EQ(st.st_gid, Erp);
    // an older version: the next start updates the databases, under the starts' lock
    TestFb::Exec(Servidor->Connection(PastaNova + QStringLiteral("ERP.FDB")),
                 {QStringLiteral("UPDATE PAR SET DATACONTROLEVERSAO = DATACONTROLEVERSAO - 1")}, Servidor->Password);
    // groupmod -g: the people's processes get the group's new number; the ERP's working folder (not
    // the box's subject) is given it beside
    const gid_t antigo = Erp;
    gid_t novo = Erp + 1;
    while (::getgrgid(novo) || ::getpwuid(novo) || novo == Primeira.Uid || novo == Segunda.Uid || novo == Terceira.Uid) ++novo;
    Erp = novo;
    QDirIterator it(TempPath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList trabalho{TempPath()};
    while (it.hasNext()) trabalho << it.next();
    for (const QString &c : trabalho) {
        struct stat t{};
        const QByteArray n = QFile::encodeName(c);
        if (::lstat(n.constData(), &t) == 0 && t.st_gid == antigo) {
            ASSERT_EQ(::lchown(n.constData(), uid_t(-1), novo), 0) << c.toStdString();
            if (!S_ISLNK(t.st_mode)) {
                ASSERT_EQ(::chmod(n.constData(), t.st_mode & 07777), 0);
            }
        }
    }

    ASSERT_NO_FATAL_FAILURE(Inicia(Segunda));
    ASSERT_TRUE(Espera(Segunda, "ENCERRADO")) << Segunda.Saida.toStdString();
    ASSERT_TRUE(Segunda.Processo.waitForFinished(60000));
    const auto [titulo, texto] = UltimaMensagem(Segunda);
    ASSERT_EQ(titulo, QStringLiteral("Pasta dos bancos de dados inacessível")) << Segunda.Saida.toStdString();
    // what it says to run as root, with the group's name (here its number) in place of <grupo>
    const QString pasta = QLatin1Char('\'') + PastaNova.chopped(1) + QLatin1Char('\'');
    const QString chgrp = QStringLiteral("chgrp <grupo> ") + pasta;
    ASSERT_TRUE(texto.contains(chgrp)) << texto.toStdString();
    QProcess sh;
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), QString(chgrp).replace(QStringLiteral("<grupo>"), QString::number(novo))});
    ASSERT_TRUE(sh.waitForFinished(30000));
    ASSERT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();

    Segunda.Saida.clear();
    Segunda.Pedido = 0;
    ASSERT_NO_FATAL_FAILURE(Inicia(Segunda));
    ASSERT_TRUE(Espera(Segunda, "INICIO CONCLUIDO", 900000)) << Segunda.Saida.toStdString();
    ASSERT_TRUE(Segunda.Processo.waitForFinished(60000)) << Segunda.Saida.toStdString();
    EXPECT_FALSE(Segunda.Saida.contains("\nENCERRADO")) << Segunda.Saida.toStdString();
    EXPECT_FALSE(Segunda.Saida.contains("\nTEXTO Banco de dados incompleto")) << Segunda.Saida.toStdString();
    EXPECT_TRUE(Segunda.Saida.contains("\nMENSAGEM Nova versão constatada!")) << Segunda.Saida.toStdString();
    const QDate versao = QDate::fromString(VersaoCompilada(), QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT EXTRACT(DAY FROM DATACONTROLEVERSAO) || '/' || EXTRACT(MONTH FROM DATACONTROLEVERSAO) || '/' || "
                                 "EXTRACT(YEAR FROM DATACONTROLEVERSAO) FROM PAR")).at(0),
              versao.toString(QStringLiteral("d/M/yyyy")));
}

INSTANTIATE_TEST_SUITE_P(Pessoas, InicioSemTravaPessoa,
                         testing::Values(TSemTravaPessoa{"AFolderAtTheLockFilesName", true},
                                         TSemTravaPessoa{"ALockFileRootLeftWithItsOwnGroup", false}),
                         [](const testing::TestParamInfo<TSemTravaPessoa> &i) { return std::string(i.param.Nome); });

// An earlier start cut once it had created the main database left its creation file readable by its
// owner alone (root's, of an older program, written under umask 077): the person's start cannot read
// it and says so, with what to run; it never takes the unbuilt database for a whole installation nor
// touches it. Once that is run, the next start finishes the installation whole.
TEST_F(InicioPessoasDoErp, ACreationFileThePersonCannotReadIsToldAndNeverTakenForNone)
{
    const QString principal = PastaNova + QStringLiteral("ERP.FDB");
    ErpSchema::CriaBancoFirebird(Servidor->Connection(principal), QStringLiteral("SYSDBA"), Servidor->Password);
    AnotaCriacao();
    const QByteArray controle = QFile::encodeName(Controle());
    ASSERT_EQ(::chown(controle.constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(controle.constData(), 0600), 0);
    const QByteArray cabecalho = Cabecalho(principal, true);
    ASSERT_EQ(cabecalho.size(), 4096);

    ASSERT_NO_FATAL_FAILURE(Inicia(Primeira));
    ASSERT_TRUE(Espera(Primeira, "ENCERRADO")) << Primeira.Saida.toStdString();
    EXPECT_FALSE(Primeira.Saida.contains("deseja criá-lo agora?")) << Primeira.Saida.toStdString();
    const auto aspas = [](const QString &c) { return QLatin1Char('\'') + c + QLatin1Char('\''); };
    const QString comando =
        QStringLiteral("chgrp ") + NomeErp() + QLatin1Char(' ') + aspas(Controle()) + QStringLiteral(" && chmod 660 ") + aspas(Controle());
    const auto [titulo, texto] = UltimaMensagem(Primeira);
    EXPECT_EQ(titulo, QStringLiteral("Banco de dados incompleto")) << Primeira.Saida.toStdString();
    EXPECT_EQ(texto, QStringLiteral("O arquivo ") + Controle() +
                         QStringLiteral(", em que um início anterior anota os bancos de dados que criou e não concluiu, não pode ser "
                                        "lido por este usuário (") +
                         QString::fromLocal8Bit(std::strerror(EACCES)) +
                         QStringLiteral("), e os bancos de dados não serão criados nem concluídos por este início.\r\nEle deve ser do "
                                        "grupo da pasta (") +
                         NomeErp() + QStringLiteral(", o das contas do ERP); como root, execute: ") + comando +
                         QStringLiteral("\r\nDepois inicie o programa de novo neste terminal."))
        << Primeira.Saida.toStdString();
    ASSERT_TRUE(Primeira.Processo.waitForFinished(60000));
    EXPECT_EQ(Cabecalho(principal, true), cabecalho);
    EXPECT_FALSE(Existe("ERPIMG.FDB"));
    EXPECT_FALSE(Existe("ERPLOG.FDB"));

    QProcess sh;
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), comando});
    ASSERT_TRUE(sh.waitForFinished(30000));
    ASSERT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
    Primeira.Saida.clear();
    Primeira.Pedido = 0;
    ASSERT_NO_FATAL_FAILURE(Inicia(Primeira));
    ASSERT_NO_FATAL_FAILURE(TerminaInteira(Primeira));
}

// A series of starts as the ERP's people make them on one new installation, in each way the folder may
// be laid out: two or three people of one group, under one umask, start the server or a client
// terminal one after the other, or one while another waits at a step of its build (each database
// made, its schema put in, its forced writes switched: the start says so and waits for the test
// there); half of them are killed at a step of their own build; then the first person starts the
// server terminal once more. The steps, people and order are drawn from a seed the test tells, and
// no moment hangs on the machine's speed: a seed's round goes the same way on any machine, under any
// load. Whatever the steps: no two starts build at once (from one's first step of a build to its end,
// no step of another's), none meets a fault or is told to remove a database, each ends or is told
// why, and the installation ends whole, its forced writes on, the SUPERVISOR's password one a start
// showed. The suite runs one round of the row's own seed, chosen for the moments that matter (a start
// killed in its build, a client terminal's start during a build, and in the first person's folder
// another person's start), and fails where it no longer meets one. On request: TV_SERIE_SEMENTE runs
// a told seed again ("nova": one drawn now), TV_SERIE_VEZES that many rounds, TV_SERIE_DESDE from
// that round on.
struct TSerie {
    const char *Nome;
    enum TPasta { DoMotor, DoMotorSemSetgid, DaPrimeira } Pasta;
    mode_t Mascara;
    unsigned Semente;
};

void PrintTo(const TSerie &c, std::ostream *os) { *os << c.Nome; }

class InicioSeriePessoas : public InicioPessoasDoErp, public testing::WithParamInterface<TSerie> {
protected:
    // One start of a round. The moments are steps of a build ("OBRA"), where the start that builds
    // waits for the test: whatever the machine's speed, each round goes the same way.
    struct TInicio {
        const TPessoa *Quem = nullptr;
        bool Cliente = false;
        int NoPasso = 0;  // started at this step of the build under way, which waits until it ends; 0: once no start is running
        int Morte = 0;    // killed at this step of its own build; 0: never
        std::unique_ptr<TPessoa> P = std::make_unique<TPessoa>();
        bool Iniciou = false;
        qint64 IniciouNs = 0;  // the steady clock as it was started
        qint64 MorteNs = 0;  // the steady clock right before the kill
        int Passos = 0;      // steps of a build it said
        int NaObraDe = -1;   // the start that waited in its build while this one ran
        int NoPassoDe = 0;   // at which of that one's steps
    };
    // A new folder for the round's installation, laid out as the row says, and CONFIG.INI of both
    // terminals naming it.
    void NovaPasta(int volta)
    {
        const passwd *motor = ::getpwnam("firebird");
        ASSERT_NE(motor, nullptr);
        PastaNova = FPasta->path() + QStringLiteral("/dados-%1/").arg(volta);
        const QByteArray d = QFile::encodeName(PastaNova);
        ASSERT_EQ(::mkdir(d.constData(), 0700), 0);
        switch (GetParam().Pasta) {
        case TSerie::DoMotor:
        case TSerie::DoMotorSemSetgid:
            ASSERT_EQ(::chown(d.constData(), motor->pw_uid, Erp), 0);
            break;
        case TSerie::DaPrimeira:
            ASSERT_EQ(::chown(d.constData(), Primeira.Uid, motor->pw_gid), 0);
            break;
        }
        ASSERT_EQ(::chmod(d.constData(), GetParam().Pasta == TSerie::DoMotorSemSetgid ? 0770 : 02770), 0);
        EscreveConfigServidor(QStringLiteral("ERP.FDB"), Servidor->Port, PastaNova, QStringLiteral("T00"));
        QFile servidor(TempFile(QStringLiteral("CONFIG.INI")));
        ASSERT_TRUE(servidor.open(QIODevice::ReadOnly));
        QByteArray cliente = servidor.readAll();
        ASSERT_TRUE(cliente.contains("T00"));
        cliente.replace("T00", "T01");
        const QString pasta = TempFile(QStringLiteral("cliente"));
        QDir().mkpath(pasta);
        const QByteArray c = QFile::encodeName(pasta);
        ASSERT_EQ(::chown(c.constData(), 0, Erp), 0);
        ASSERT_EQ(::chmod(c.constData(), 02770), 0);
        QFile config(pasta + QStringLiteral("/CONFIG.INI"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(config.write(cliente), cliente.size());
        config.close();
        // the group's to read whatever the test's umask, as the server terminal's is
        ASSERT_EQ(::chmod(QFile::encodeName(config.fileName()).constData(), 0660), 0);
    }
    // Every password the start showed for SUPERVISOR.
    static QStringList SenhasMostradas(const TPessoa &p)
    {
        QStringList r;
        for (const QByteArray &linha : p.Saida.split('\n'))
            if (linha.startsWith("TEXTO "))
                for (const QString &l : QString::fromUtf8(linha).section(QLatin1Char('\t'), 1).split(QStringLiteral("\\r\\n")))
                    if (l.startsWith(QStringLiteral("SUPERVISOR: "))) r << l.section(QStringLiteral(": "), 1);
        return r;
    }
    // The moment of the first line `o` of the run ("OBRA", "FIM"), 0 where none.
    static qint64 Momento(const TPessoa &p, const QByteArray &o)
    {
        const qsizetype i = p.Saida.indexOf("\n" + o + ' ');
        if (i < 0) return 0;
        return p.Saida.mid(i + o.size() + 2, p.Saida.indexOf('\n', i + 1) - i - o.size() - 2).toLongLong();
    }
    // The steps a first build makes at least (each database made, its schema put in, its forced writes
    // switched): a kill or another start is drawn at one of them.
    static constexpr int PassosDeUmaObra = 6;
    // The moments a round met.
    struct TMomentos {
        bool MortaNaObra = false;    // a start killed after its build began
        bool ClienteNaObra = false;  // a client terminal's start while another start built
        bool OutraNaPasta = false;   // another person's start at the server terminal in the first person's folder
    };
    // One round; from its draws alone where `volta` comes before `desde` (TV_SERIE_DESDE: to run a
    // told round again with its seed).
    void Volta(int volta, std::mt19937 &sorte, std::map<QString, int> &finais, int desde, TMomentos &momentos)
    {
        const mode_t mascara = GetParam().Mascara;
        std::vector<const TPessoa *> pessoas{&Primeira, &Segunda};
        if (volta % 2 == 1) pessoas.push_back(&Terceira);
        const auto entre = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(sorte); };
        std::vector<TInicio> inicios(pessoas.size() + 2);
        for (size_t n = 0; n < inicios.size(); ++n) {
            TInicio &i = inicios[n];
            i.Quem = pessoas[size_t(entre(0, int(pessoas.size()) - 1))];
            i.Cliente = entre(1, 10) <= 3;
            if (n > 0 && entre(0, 1) == 1) i.NoPasso = entre(1, PassosDeUmaObra);
            if (entre(0, 1) == 1) i.Morte = entre(1, PassosDeUmaObra);
            i.P->Uid = i.Quem->Uid;
            i.P->Gid = i.Quem->Gid;
        }
        if (volta < desde) return;
        // then the first person starts the server terminal once more
        TInicio &ultimo = inicios.emplace_back();
        ultimo.Quem = &Primeira;
        ultimo.P->Uid = Primeira.Uid;
        ultimo.P->Gid = Primeira.Gid;
        ASSERT_NO_FATAL_FAILURE(NovaPasta(volta));
        Escritas.clear();
        const QString cliente = TempFile(QStringLiteral("cliente"));
        // One start runs at a time: the one last started; those below it wait at a step of their build.
        std::vector<size_t> correndo;
        size_t proximo = 0;
        const auto inicia = [&](size_t n) {
            TInicio &i = inicios[n];
            if (!correndo.empty()) {
                i.NaObraDe = int(correndo.back());
                i.NoPassoDe = inicios[correndo.back()].Passos;
            }
            i.IniciouNs = AgoraNs();
            i.Iniciou = true;
            correndo.push_back(n);
            Inicia(*i.P, {}, mascara, i.Cliente ? cliente : TempPath());
        };
        // The running start is done: the one below goes on from its step.
        const auto acabou = [&] {
            correndo.pop_back();
            if (!correndo.empty()) Segue(*inicios[correndo.back()].P);
        };
        QDeadlineTimer prazo(900000);  // a whole build, as long as the machine's load makes it
        while (!correndo.empty() || proximo < inicios.size()) {
            if (correndo.empty()) {
                ASSERT_NO_FATAL_FAILURE(inicia(proximo++));
                prazo = QDeadlineTimer(900000);
                continue;
            }
            TInicio &i = inicios[correndo.back()];
            Le(*i.P);
            if (const int passos = int(i.P->Saida.count("\nOBRA ")); passos > i.Passos) {
                i.Passos = passos;  // it waits there
                prazo = QDeadlineTimer(900000);
                if (i.Morte == passos) {
                    const qint64 pid = i.P->Processo.processId();
                    i.MorteNs = AgoraNs();
                    i.P->Morta = true;
                    ::kill(static_cast<pid_t>(pid), SIGKILL);
                    ASSERT_TRUE(i.P->Processo.waitForFinished(30000));
                    i.P->Saida += i.P->Processo.readAllStandardOutput();
                    // the server lets go of its attachments before anything goes on
                    FilhoPid = pid;
                    ASSERT_NO_FATAL_FAILURE(EsperaAnexosDoFilhoSairem());
                    acabou();
                } else if (proximo < inicios.size() && inicios[proximo].NoPasso == passos) {
                    ASSERT_NO_FATAL_FAILURE(inicia(proximo++));
                } else {
                    Segue(*i.P);
                }
                continue;
            }
            if (i.P->Processo.state() == QProcess::NotRunning) {
                i.P->Saida += i.P->Processo.readAllStandardOutput();
                acabou();
                continue;
            }
            ASSERT_FALSE(prazo.hasExpired()) << "a start neither ended nor reached a step\n" << i.P->Saida.toStdString();
            i.P->Processo.waitForReadyRead(100);
        }
        const bool concluiu = ultimo.P->Saida.contains("\nINICIO CONCLUIDO\n") && ultimo.P->Processo.exitStatus() == QProcess::NormalExit;

        // the round as it went, told
        std::string relato;
        for (size_t n = 0; n < inicios.size(); ++n) {
            const TInicio &i = inicios[n];
            std::string linha = "round " + std::to_string(volta) + ": start " + std::to_string(n) + ", person " +
                                std::to_string(i.Quem == &Primeira ? 1 : i.Quem == &Segunda ? 2 : 3) + (i.Cliente ? " client" : " server");
            if (i.NaObraDe >= 0)
                linha += ", at step " + std::to_string(i.NoPassoDe) + " of start " + std::to_string(i.NaObraDe) + "'s build";
            if (i.Passos) linha += ", " + std::to_string(i.Passos) + " steps of a build";
            const qsizetype f = i.P->Saida.indexOf("\nFALHA ");
            linha += i.MorteNs                                       ? ", killed at its step " + std::to_string(i.Morte)
                     : i.P->Saida.contains("\nINICIO CONCLUIDO\n") ? ", whole"
                     : f >= 0 ? ", failed: " + i.P->Saida.mid(f + 7, i.P->Saida.indexOf('\n', f + 1) - f - 7).toStdString()
                              : ", told: " + UltimaMensagem(*i.P).first.toStdString();
            std::cerr << linha << "\n";
            relato += "--- " + linha + "\n" + i.P->Saida.toStdString();
        }
        SCOPED_TRACE(relato);
        for (const TInicio &i : inicios) {
            const qint64 obra = Momento(*i.P, "OBRA");
            if (i.MorteNs != 0 && obra != 0 && obra < i.MorteNs) momentos.MortaNaObra = true;
            if (GetParam().Pasta == TSerie::DaPrimeira && i.Quem != &Primeira && !i.Cliente && i.MorteNs == 0 &&
                UltimaMensagem(*i.P).first == QStringLiteral("Pasta dos bancos de dados inacessível"))
                momentos.OutraNaPasta = true;
            // started and ended while the other waited in its build, between its first step and its end
            if (i.Cliente && i.NaObraDe >= 0 && i.NoPassoDe > 0) momentos.ClienteNaObra = true;
        }
        ASSERT_TRUE(concluiu) << "the first person's last start did not end whole";
        QStringList senhas;
        for (size_t a = 0; a < inicios.size(); ++a) {
            const TPessoa &p = *inicios[a].P;
            for (const char *falha : {"Contate o suporte", "Ocorreu um problema", "apague", "Apague", "remova", "duplicate",
                                      "already exists", "Table unknown", "AddressSanitizer", "runtime error"})
                EXPECT_FALSE(p.Saida.contains(falha)) << falha;
            const qint64 fim = inicios[a].MorteNs ? inicios[a].MorteNs : Momento(p, "FIM");
            // A client terminal attached while the test wrote a built schema over a file the server had
            // open (no start ever does that) may read that file short: the server's error for it, and
            // that alone, is the test's own doing.
            const qsizetype falha = p.Saida.indexOf("\nFALHA ");
            const bool falhou = falha >= 0;
            const QByteArray erro = falhou ? p.Saida.mid(falha + 7) : QByteArray();
            const bool naEscrita = inicios[a].Cliente && falhou && std::any_of(Escritas.cbegin(), Escritas.cend(), [&](const TEscrita &e) {
                                       return e.Inicio < (fim ? fim : AgoraNs()) && e.Fim > inicios[a].IniciouNs &&
                                              erro.contains(QStringLiteral("I/O error during \"read\" operation for file \"%1\"")
                                                                  .arg(e.Arquivo)
                                                                  .toUtf8()) &&
                                              erro.contains("File size is less than expected");
                                   });
            EXPECT_TRUE(!falhou || naEscrita) << "start " << a;
            if (inicios[a].MorteNs == 0) {
                EXPECT_EQ(p.Processo.exitStatus(), QProcess::NormalExit);
                const bool concluido = p.Saida.contains("\nINICIO CONCLUIDO\n");
                EXPECT_TRUE(concluido || p.Saida.contains("\nENCERRADO ") || falhou) << "start " << a;
                ++finais[concluido ? QStringLiteral("INICIO CONCLUIDO")
                         : falhou  ? QStringLiteral("the file read short, while the test wrote a schema under the server")
                                   : UltimaMensagem(p).first];
            }
            senhas << SenhasMostradas(p);
            // one build at a time
            const qint64 obra = Momento(p, "OBRA");
            if (obra == 0) continue;
            ASSERT_NE(fim, 0) << "start " << a;
            for (size_t b = 0; b < inicios.size(); ++b) {
                if (b == a) continue;
                const QByteArray &outra = inicios[b].P->Saida;
                for (qsizetype i = outra.indexOf("\nOBRA "); i >= 0; i = outra.indexOf("\nOBRA ", i + 1)) {
                    const qint64 m = outra.mid(i + 6, outra.indexOf('\n', i + 1) - i - 6).toLongLong();
                    EXPECT_FALSE(m > obra && m < fim) << "start " << b << " built while start " << a << " did";
                }
            }
        }
        ConfereInteira();
        const QString guardada = Sql(QStringLiteral("SELECT SENHA FROM USR WHERE NOME = 'SUPERVISOR'")).at(0);
        const QString chave = Variaveis().ChaveSenha;
        EXPECT_TRUE(std::any_of(senhas.cbegin(), senhas.cend(),
                                [&](const QString &s) { return EmbaralhaSenha(guardada, chave) == EmbaralhaSenha(s, chave); }))
            << senhas.join(QLatin1Char(' ')).toStdString();
    }
};

TEST_P(InicioSeriePessoas, StartsOfSeveralPeopleAtAnyMomentBuildOneAtATimeAndLeaveTheInstallationWhole)
{
    const int voltas = std::max(1, qEnvironmentVariableIntValue("TV_SERIE_VEZES"));
    const QString pedida = qEnvironmentVariable("TV_SERIE_SEMENTE");
    const bool propria = pedida.isEmpty() && voltas == 1 && qEnvironmentVariableIsEmpty("TV_SERIE_DESDE");
    const unsigned semente = pedida == QStringLiteral("nova") || (pedida.isEmpty() && !propria) ? std::random_device{}()
                             : pedida.isEmpty()                                                ? GetParam().Semente
                                                                                               : unsigned(pedida.toULong());
    RecordProperty("TV_SERIE_SEMENTE", std::to_string(semente));
    std::cerr << "TV_SERIE_SEMENTE=" << semente << "\n";
    std::mt19937 sorte(semente);
    std::map<QString, int> finais;
    const int desde = qEnvironmentVariableIntValue("TV_SERIE_DESDE");
    TMomentos momentos;
    for (int volta = 0; volta < voltas; ++volta) {
        SCOPED_TRACE("round " + std::to_string(volta) + " of TV_SERIE_SEMENTE=" + std::to_string(semente));
        ASSERT_NO_FATAL_FAILURE(Volta(volta, sorte, finais, desde, momentos));
    }
    for (const auto &[fim, vezes] : finais) std::cerr << vezes << "x " << fim.toStdString() << "\n";
    std::cerr << "moments met: " << (momentos.MortaNaObra ? "a start killed in its build; " : "")
              << (momentos.ClienteNaObra ? "a client terminal's start during a build; " : "")
              << (momentos.OutraNaPasta ? "another person's start in the first person's folder" : "") << "\n";
    // The row's own seed is chosen for them: each round goes the same way on any machine, so a moment
    // it no longer meets is a change of the starts' steps, and the row is to be given another seed.
    if (!propria) return;
    std::string faltam;
    if (!momentos.MortaNaObra) faltam += " a start killed in its build;";
    if (!momentos.ClienteNaObra) faltam += " a client terminal's start during a build;";
    if (!momentos.OutraNaPasta && GetParam().Pasta == TSerie::DaPrimeira) faltam += " another person's start in the first person's folder;";
    EXPECT_EQ(faltam, "") << "the row's seed " << semente << " did not meet:" << faltam;
}

INSTANTIATE_TEST_SUITE_P(Series, InicioSeriePessoas,
                         testing::Values(TSerie{"EnginesFolderWithSetgidUmask022", TSerie::DoMotor, 022, 213},
                                         TSerie{"EnginesFolderWithSetgidUmask077", TSerie::DoMotor, 077, 2031},
                                         TSerie{"EnginesFolderWithoutSetgidUmask022", TSerie::DoMotorSemSetgid, 022, 3994},
                                         TSerie{"EnginesFolderWithoutSetgidUmask077", TSerie::DoMotorSemSetgid, 077, 1246},
                                         TSerie{"FirstPersonsFolderUmask022", TSerie::DaPrimeira, 022, 474},
                                         TSerie{"FirstPersonsFolderUmask077", TSerie::DaPrimeira, 077, 3019}),
                         [](const testing::TestParamInfo<TSerie> &i) { return std::string(i.param.Nome); });

}  // namespace
