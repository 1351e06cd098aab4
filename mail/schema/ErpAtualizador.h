#pragma once
// The schema update chain over the three ERP databases: sequences, the eight table steps, then
// exceptions, the view, primary keys of each database, foreign keys, indexes, triggers and
// procedures, in that order; the first error ends it. Besides the chain: the default rows, and
// the creation of an empty database file on the server.
#include "ErpSchema.Db.h"
#include "Fb.Error.h"
#include "Rtl.Exception.h"
#include "U_ARQUIVOS.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace Fb { class TFbConnection; }

namespace ErpSchema {

// Steps of the chain that other parts of the updater provide; an empty one is skipped.
enum class TEtapa {
    Sequencias,          // before the tables
    Excecoes,
    Views,
    ChavesPrimarias,     // run once per database: main, pictures, log
    ChavesEstrangeiras,
    Indices,
    Procedures,
};

// A user created with a password of its own, to be told once to whoever ran the creation.
struct TSenhaCriada {
    QString Usuario, Senha;
};

class TAtualizadorErp {
public:
    using TPasso = std::function<void(TF_ARQUIVOS &arquivos, const QString &banco)>;
    // The message dialog: text, title, kind ('I' information, 'E' error).
    using TMensagem = std::function<void(const QString &texto, const QString &titulo, QChar tipo)>;

    TAtualizadorErp(IErpBanco &banco, TF_ARQUIVOS &arquivos);

    void DefinePasso(TEtapa etapa, TPasso passo) { FPassos[etapa] = std::move(passo); }
    bool TemPasso(TEtapa etapa) const;
    // The company whose closing list picks the closed-period triggers.
    void DefineCodigoEmpresa(const QString &codigo) { FCodigoEmpresa = codigo; }
    // Direct statements on a database, for what must not pass through the logged executors.
    void DefineConexaoDireta(std::function<Fb::TFbConnection &(const QString &banco)> f) { FConexao = std::move(f); }
    // Tells the default users' passwords to the person who installs, before they are stored; true
    // once that person closed what showed them. Without it the default rows leave USR as it is (see
    // CRIA_USUARIOS_PADROES).
    void DefineAvisoSenhas(std::function<bool(const std::vector<TSenhaCriada> &)> f) { FAvisoSenhas = std::move(f); }
    void DefineMensagem(TMensagem f) { FMensagem = std::move(f); }
    // Called around the chain (hourglass on, default cursor back after a successful end), and
    // before it to show the database picture on the splash.
    void DefineCursor(std::function<void(bool ocupado)> f) { FCursor = std::move(f); }
    void DefineAntesDaCadeia(std::function<void()> f) { FAntesDaCadeia = std::move(f); }
    // The run's probes ask the database one object at a time, as a probe alone does, instead of
    // answering from the catalogue read once per step (the comparison for both).
    void DefineSondagemPorObjeto(bool sim) { FSondagemPorObjeto = sim; }

    // The entry of the chain.
    void VERIFICA_TABELAS1();
    // The trigger step: the named triggers (25 and 6), then the closed-period triggers.
    void VERIFICA_TRIGGERS();
    void VERIFICA_TRIGGERS1();
    void Verifica_Triggers_TEC();
    // The rows a database cannot do without; the default users only with a teller of their passwords.
    void CRIA_REGISTROS_PADROES();
    // The default users, when USR has no row: each with a password of its own, told before the rows
    // are committed and committed only once the teller answers that they were read, so that a start
    // that ends before or while they are told stores nothing and the next one tells new ones.
    // Nothing without a teller. True when it wrote them.
    bool CRIA_USUARIOS_PADROES();
    // Creates one database file (`aBDadosPATH` + `aBDados`) with the administrator's credentials;
    // says how it went through the message dialog and raises nothing. The messages name the
    // database as `localExibido` + `aBDados` when a location is given (the one the user configured,
    // where `aBDadosPATH` is the connection made of it). With `semEscritaForcada` the new database has
    // its forced writes off, so that building it does not wait on the disk at every commit: whoever
    // made it switches them on (EscritaForcadaFirebird) once it is built. `arquivoFeito`, when given,
    // tells of a failed creation whether the server had made the file (EBancoNaoCriado).
    bool CriaBanco(const QString &aBDadosPATH, const QString &aBDados, const QString &usuario, const QString &senha,
                   const QString &localExibido = QString(), bool semEscritaForcada = true, bool *arquivoFeito = nullptr);

    // The order the chain ran its steps in (names of the steps), for the record.
    const QStringList &Executados() const { return FExecutados; }

private:
    void Passo(TEtapa etapa, const QString &nome, const QString &banco);
    void AposTabelas();
    void CriaGatilho(const QString &nome, const QString &tabela, const QString &texto);
    void Mensagem(const QString &texto, const QString &titulo, QChar tipo);

    IErpBanco &FBanco;
    TF_ARQUIVOS &FArq;
    std::map<TEtapa, TPasso> FPassos;
    QString FCodigoEmpresa = QStringLiteral("1");
    std::function<Fb::TFbConnection &(const QString &)> FConexao;
    std::function<bool(const std::vector<TSenhaCriada> &)> FAvisoSenhas;
    TMensagem FMensagem;
    std::function<void(bool)> FCursor;
    std::function<void()> FAntesDaCadeia;
    bool FSondagemPorObjeto = false;
    QStringList FExecutados;
};

// The counters every new database gets, in the order they are tested.
const QStringList &ContadoresPadrao();
// A new password for a built-in account: ten upper-case letters and digits from the system's
// random source (USR.SENHA holds ten characters; the password edits take upper case).
QString SenhaAleatoria();
// A creation that failed, with the server's message: `ArquivoFeito` once the server had made the
// file (it failed writing it, or went away meanwhile), false where it made none (something already
// stood at the name, or it could not be reached or refused).
class EBancoNaoCriado : public ::Exception {
public:
    EBancoNaoCriado(const QString &mensagem, bool arquivoFeito) : ::Exception(mensagem), FArquivoFeito(arquivoFeito) {}
    bool ArquivoFeito() const { return FArquivoFeito; }

private:
    bool FArquivoFeito;
};

// Creates a database file through the server: dialect 3, pages of 4096 bytes, WIN1252.
// EBancoNaoCriado with the server's message on failure.
void CriaBancoFirebird(const QString &arquivo, const QString &usuario, const QString &senha);
// A database someone else is attached to: its forced writes are not switched. It carries the engine's
// code of an object in use (isc_obj_in_use), by which callers tell it from a switch that failed.
class EBancoEmUso : public Fb::EFbError {
public:
    explicit EBancoEmUso(const QString &arquivo);
};
// The one switch of the forced writes of a database (a synchronous write of every page at each
// commit), on or off; the owner or the administrator only. It switches only where a look from an
// attachment of its own, closed right before the switch, finds no other attachment at all (this
// process's own count as much as another program's): else EBancoEmUso "o banco de dados está em uso
// por outra conexão", nothing switched. Nothing is done where they already are as asked. One that came
// in between the look and a switch off gets them back at once (EBancoEmUso). A switch the server
// fails is looked at and tried once more; then Exception with the server's message (the database may
// not open until every attachment has gone).
// `tempoLimiteS` above 0: a server that does not answer within that many seconds is a failure;
// 0 waits as long as the client library does. Each attachment goes through ConfereAnexo
// (uArquivoAberto) once it is left: EArquivoTrocado as it raises, never tried again.
void EscritaForcadaFirebird(const QString &arquivo, const QString &usuario, const QString &senha, bool ligada,
                            int tempoLimiteS = 0);
// Tests only: EscritaForcadaFirebird calls `f` between its look at the database and the switch.
void DefineEntreOlharETrocar(std::function<void(const QString &arquivo, bool ligada)> f);
// Tests only: EscritaForcadaFirebird calls `f` right after a switch failed, with the try's number
// (1, then 2), before it looks again or gives up.
void DefineAposTrocaFalhar(std::function<void(const QString &arquivo, bool ligada, int tentativa)> f);
// Called with each database right after CriaBancoFirebird made it (tests switch off its forced
// writes there); an empty function, the default, does nothing.
void DefineAposCriarBanco(std::function<void(const QString &arquivo, const QString &senha)> f);

// What someone may make or set in a database, each kind by its name and a query that answers a row
// when the database holds some of it (the relations, routines, grants, mappings, settings ...).
struct TConteudoProprio {
    const char *Tipo;
    const char *Consulta;
};
const std::vector<TConteudoProprio> &ConteudosProprios();

// What a creation left in a database: its default character set ("NONE" when it has none) and, only
// for one without a character set, whether it holds anything of its own, of any kind of
// ConteudosProprios (nothing a creation cut before its character set leaves); no table is read.
// Exception with the server's message when it cannot be read. The attachment goes through ConfereAnexo
// (uArquivoAberto) before anything is read.
struct TEstadoBanco {
    QString ConjuntoCaracteres;
    bool TemObjetos = false;
};
TEstadoBanco EstadoBancoFirebird(const QString &arquivo, const QString &usuario, const QString &senha);
// Tests only: CriaBancoFirebird makes the file first and gives it its character set in a second
// step, calling `f` between the two (the moment the server itself passes inside one creation).
void DefineEntreEtapasDaCriacao(std::function<void(const QString &arquivo)> f);

}  // namespace ErpSchema
