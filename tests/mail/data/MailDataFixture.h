#pragma once
// What the tests of the mail database layer share: scripted user services, and a fixture with three
// ERP-like databases (main, pictures, log) on the loopback server reached through a proxy that a
// test can cut, a working folder with CONFIG.INI, and the program's three data modules.
#include "FbTestDb.h"
#include "TcpProxy.h"
#include "TempDir.h"
#include "U_ARQUIVOS.Executores.h"
#include "U_DM.h"
#include "U_FUNCOES.h"
#include "uAjustesBanco.h"
#include "uAtualizadorEsquema.h"
#include "uModulosDados.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// One call of the user services.
struct TChamadaUsuario {
    enum TTipo { Mensagem, CaixaSistema, Bipe, Encerra } Tipo = Mensagem;
    QString Texto;
    QString Titulo;
    TBotoesMensagem Botoes;
    QChar Especie;  // kind of the message ('A', 'E', 'I', 'Q')
    int Tempo = 0;
    TIconeSistema Icone = TIconeSistema::Informacao;
    bool Pergunta() const;  // offers Sim and Não
};

// Answers questions from a script; notices and boxes just get recorded. Ending the process is
// recorded too, and the layer then raises EAplicacaoEncerrada.
class TServicosRoteiro : public IServicosUsuario {
public:
    using TResposta = std::function<bool(const TChamadaUsuario &)>;
    void Responde(bool resposta);
    void Responde(TResposta resposta);

    std::vector<TChamadaUsuario> Chamadas;
    QString FormularioNome, FormularioTitulo;

    std::vector<TChamadaUsuario> Mensagens() const;  // the message dialogs only
    int Bipes() const;
    bool Encerrou() const;
    // The answers not given yet: a start made again is given again those its first try took.
    std::deque<TResposta> Roteiro() const { return FRespostas; }
    void VoltaRoteiro(std::deque<TResposta> respostas) { FRespostas = std::move(respostas); }

    bool Mensagem(const QString &AMensagem, const QString &ATitulo, const TBotoesMensagem &ABotoes, QChar ATipo,
                  int ATempo, TColor ACor, bool AEsmaecer) override;
    void CaixaMensagemSistema(const QString &texto, const QString &titulo, TIconeSistema icone) override;
    void BipeErro() override;
    QString NomeFormularioAtivo() override { return FormularioNome; }
    QString TituloFormularioAtivo() override { return FormularioTitulo; }
    void EncerraProcesso(const QString &motivo) override;

private:
    std::deque<TResposta> FRespostas;
};

// Records what the start-up asks of the schema updater.
class TAtualizadorFalso : public IAtualizadorEsquema {
public:
    QStringList Passos;
    QStringList SemEscritaForcada;  // the databases created with their forced writes off
    std::function<void(const QString &caminho, const QString &nome)> AoCriar;
    // What CRIA_REGISTROS_PADROES writes, as the real one writes the parameter row that the
    // start-up then stores the version in.
    std::function<void()> AoCriarRegistros;
    QString FalhaEm;  // a step that raises
    TEstadoBancoCriado Estado{QStringLiteral("WIN1252"), false};  // what ExaminaBanco answers
    int UsuariosPadrao = 0;  // CriaUsuariosPadrao calls (not steps: every server start makes one)

    TCriacaoBanco CriaBanco(const QString &caminho, const QString &nomeBanco, bool semEscritaForcada) override;
    void LigaEscritaForcada(const QString &caminho, const QString &nomeBanco, int tempoLimiteS) override;
    void DesligaEscritaForcada(const QString &caminho, const QString &nomeBanco) override;
    TEstadoBancoCriado ExaminaBanco(const QString &caminho, const QString &nomeBanco) override;
    void MostraSplash() override;
    void VERIFICA_TABELAS1() override;
    void CRIA_REGISTROS_PADROES() override;
    bool CriaUsuariosPadrao() override
    {
        ++UsuariosPadrao;
        return true;
    }

private:
    void Passo(const QString &p);
};

// A working folder and scripted services; no database.
class MailTest : public TempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // CONFIG.INI in the working folder from lines (CP1252, CR LF).
    void EscreveConfig(const QStringList &linhas);
    // A line of CONFIG.INI: area in 1-3, key in 10-19, value from 21.
    static QString LinhaConfig(const QString &area, const QString &chave, const QString &valor);
    // The lines of a log file of the working folder or elsewhere, CP1252 and CR LF checked.
    static QStringList LeLinhas(const QString &arquivo);
    QString ArquivoLogErro() const;
    // The start-up (LeConfiguracao) as a person runs it. Where it ends saying that it could not tell
    // whether another start is at work, and to start the program again in a few moments (a machine
    // whose locks come and go by thousands lets the kernel's list of them be read whole only now and
    // then), it is started again, as its box tells, a few times at most: the test's log says so, with
    // the box; what that try showed and logged goes from what the test looks at, and the scripted
    // answers it took are given again. Any other end, and the last try's, is the caller's.
    bool LeConfiguracaoComoDito(const QString &area);

    std::shared_ptr<TServicosRoteiro> Servicos;
    // The boxes of the tries LeConfiguracaoComoDito made again, in order.
    QStringList IniciadosDeNovo;
};

class EConexaoPerdida;
// What the caller of a statement hears when its transaction went with the connection.
void EsperaTransacaoPerdida(const EConexaoPerdida &e);

// The user's texts of a lost connection: the notice, and the question while it stays lost.
extern const QString AvisoDesconexao;
extern const QString PerguntaReconexao;

// The databases on the loopback server behind a proxy, and the modules.
class MailDbTest : public MailTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The globals as the start-up leaves them for work area 001, without running it.
    void ConfiguraGlobais();
    // Runs statements straight on a database of the fixture (not through the proxy or the layer).
    void Direto(const QString &banco, const std::vector<QString> &sql) const;
    std::vector<QString> Coluna(const QString &banco, const QString &sql) const;
    int Conta(const QString &banco, const QString &tabela) const;
    // The folder of the three databases, shared by the tests of this program (emptied per test).
    QString CaminhoDados() const;
    // A new folder of the test's own (`modelo` names it, ending in XXXXXX) that the server, running
    // as another user, can create databases in, and that CONFIG.INI can name whatever the checkout's
    // depth (TestFb::ShortDataFolder).
    std::unique_ptr<QTemporaryDir> PastaNoServidor(const QString &modelo) const;
    // CONFIG.INI of work area 001: the main database `banco` in `pasta` on the loopback server at
    // `porta`, the terminal, and the server and temporary folders inside the working folder.
    void EscreveConfigServidor(const QString &banco, int porta, const QString &pasta, const QString &terminal);
    // The first start of the server terminal (T00): a new, empty folder of the server (PastaNova)
    // that CONFIG.INI names with its main database `banco`, and a stand-in isql in the tool folder.
    void PreparaPastaNova(const QString &modelo, const QString &banco);

    // Cuts every link of the proxy once the server runs a statement containing `trecho` for another
    // attachment (the traffic is encrypted, so the proxy cannot pick the request out: the server's
    // monitoring tables can). `consulta` runs a select straight on the database (not through the
    // proxy). The watcher is joined by TearDown, or by EsperaCorte.
    // `depois`, when given, runs after the cut (or once the watcher gives up): it lets go of what
    // held the statement on the server.
    void CortaAoExecutar(std::function<std::vector<QString>(const QString &sql)> consulta, const QString &trecho,
                         std::function<void()> depois = {});
    // The same watcher for any moment the server shows: `acao` runs once the select `sql` answers
    // other than "0", then `depois`.
    void AoVerNoServidor(std::function<std::vector<QString>(const QString &sql)> consulta, const QString &sql,
                         std::function<void()> acao, std::function<void()> depois = {});
    void EsperaCorte();

    std::optional<TestFb::ServerInfo> Servidor;
    std::unique_ptr<TTcpProxy> Proxy;
    std::unique_ptr<TModulosDados> Modulos;
    QString PastaNova;  // with its closing '/'
    std::unique_ptr<QTemporaryDir> FNova;

private:
    std::thread FCorte;
};
