#pragma once
// The download of the catalogue and commercial tables from the backend into the local file: a worker
// thread that runs the chain of steps, each step described as data (path, tables, statement, columns,
// texts) and run by one common algorithm, with progress and end reports delivered on the main thread.
//
// The thread works on an attachment of its own to the local file, made from the session's
// configuration of that file and closed at the end of the run, so it never shares a connection or a
// transaction with the main thread. Replies go to a temporary file and are decoded row by row into
// batches of at most 5000 rows: no table is ever held whole in memory.
#include "Http.Response.h"
#include "Rtl.DateTime.h"
#include "Tarvondo.Sincronizacao.Enums.h"

#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class IRequest;
class QIODevice;
class TDadosSessao;
class TDbEngineAbstract;
class TDataSet;
class TField;

using TProgressoAtualizacao =
    std::function<void(TTabelaSincronismo, const QString &, int, bool, TEstagioSincronismo)>;

// How a step reads a data-set field before binding it. Numero is for a number column that the
// backend may send as a number or as a text: a number field goes as its number (its text would
// carry the decimal comma, which the database does not read), a text field as its text.
enum class TTipoCampoPasso { Inteiro, Texto, Flutuante, Data, DataHora, Memo, Numero };

struct TColunaPasso {
    QString Coluna;  // the column and its named parameter
    QString Campo;   // the data-set field it is read from
    TTipoCampoPasso Tipo;
};

// The texts of a step, in the order the common algorithm uses them.
struct TTextosPasso {
    QString Verificando, Consultando, NaoPossivel, Lendo, Salvando, PorLinha, Lote, UltimoLote, Sucesso,
        PrefixoFalha;
};

// What the step does besides the common algorithm.
enum class TRegraPasso { Nenhuma, Produtos, Estoque, Clientes };

struct TPassoDownload {
    QString Caminho;                // backend path
    TTabelaSincronismo Tabela;
    QString TabelaContagem;         // local table of the row estimate
    QStringList Sql;                // the UPDATE OR INSERT statement, line by line
    std::vector<TColunaPasso> Colunas;
    QString CampoLinha;             // field shown in the per-row text
    bool SemLimiteTempo = true;     // false: the request wrapper's own time-out stays
    TTextosPasso Textos;
    TRegraPasso Regra = TRegraPasso::Nenhuma;
};

// Every data-set step, by its table.
const std::map<TTabelaSincronismo, TPassoDownload> &PassosDownload();
const TPassoDownload &PassoDownload(TTabelaSincronismo aTabela);

// An in-memory table for a data set the backend sends, set up for loading only (no change log);
// the caller owns it. CarregarMemTable fills it from a reply body in the download stream, at most
// 9,999,999 rows; a body that is not such a stream raises EDataSetStreamError and leaves it closed.
// The download steps themselves read their replies row by row instead.
std::unique_ptr<TDataSet> CriarMemTable();
void CarregarMemTable(TDataSet &aTabela, QIODevice &aCorpo);

// Kept for the callers that build literals; the download binds its values raw.
QString DuplicarApostrofos(const QString &aTexto);

// "dd/mm/yyyy hh:nn:ss", as the header "X-DataHora-Sincronismo" carries it both ways.
QString FormatarDataHoraSincronismo(TDateTime aValor);
// EConvertError when the text is not in that form.
TDateTime LerDataHoraSincronismo(const QString &aTexto);

class IQueryEngine;
// When the newest successful download of the table began (SINCRONISMOS), 0 when none did; runs on q.
TDateTime InicioUltimaSincronizacaoComSucesso(IQueryEngine &q, TTabelaSincronismo aTabela);

class TAtualizacaoBancoLocal : public QThread {
public:
    static constexpr int TamanhoLote = 5000;

    // Reads PAR.ULT_ATU through the session's engine; the thread starts only with Atualizar.
    explicit TAtualizacaoBancoLocal(TDadosSessao &aSessao);
    ~TAtualizacaoBancoLocal() override;

    void Atualizar();  // starts the run once; later calls do nothing
    void SetOnProgressoAtualizacao(TProgressoAtualizacao Value) { FOnProgressoAtualizacao = std::move(Value); }
    void SetProcOnFinish(std::function<void()> aProc) { FProcOnFinish = std::move(aProc); }
    void SetProcOnTerminate(std::function<void(const QString &)> aProc) { FProcOnTerminate = std::move(aProc); }
    bool ThreadTerminou() const { return FTerminou; }

    bool NotificarTerminoAoUsuario() const { return FNotificarTerminoAoUsuario; }
    void SetNotificarTerminoAoUsuario(bool v) { FNotificarTerminoAoUsuario = v; }
    TDateTime DataUltimaAtualizacao() const { return FDataUltimaAtualizacao; }
    // How the run ended (TextoSucesso, TextoErros, TextoSemEspaco or TextoLimiteArquivo), once it has; what its window
    // tells, and what the main window tells of a run that ended behind it.
    QString MensagemTermino() const { return FMensagemTermino; }

    // Which items of the chain run (all by default): tests and the benchmark run a part of it.
    void SetSomente(std::vector<QString> aCaminhos) { FSomente = std::move(aCaminhos); }

    static const QString TextoSucesso;
    static const QString TextoErros;
    static const QString TextoSemEspaco;  // the chain stopped on a disk with no room left
    static const QString TextoLimiteArquivo;  // the chain stopped at the largest file the program may write

    // Why a file could not grow: a full disk (or quota), or the system's limit on the size of files.
    enum class TSemEspaco { Nao, Disco, Limite };

protected:
    void run() override;

private:
    void Execute();
    void CarregarQuantidades();
    int EstimarQuantidadeRegistros(const QString &aTabela);
    TDateTime ObterUltimaSincronizacao(TTabelaSincronismo aTabela, int aQuantidade);
    void CarregarDataUltimaAtualizacao();
    // aEsperar false: a per-row report, handed over without waiting (see NoPrincipal).
    void NotificarProgresso(bool aEsperar = true);
    void NoPrincipal(std::function<void()> aProc, bool aEsperar = true);
    void EnviarRelatosDeLinha();
    void Entregar();
    bool Roda(const QString &aCaminho) const;
    void LigarAoFim(IRequest &r);
    void SairSeInterrompido();

    void ExecutarPasso(const TPassoDownload &aPasso);
    void IniciarPasso(TTabelaSincronismo aTabela, const QString &aStatus);
    void ConcluirPasso(TTabelaSincronismo aTabela, TDateTime aInicio, qint64 aTotal, const QString &aStatus);
    void FalharPasso(TTabelaSincronismo aTabela, TDateTime aInicio, const QString &aStatus);
    void PassoSemResposta(const QString &aStatus);
    // Notes why a write found no room, if it did not; true then.
    bool AnotarSemEspaco(TSemEspaco aFalta);
    qint64 GravarLinhas(const TPassoDownload &aPasso, class IDataSetDecoder &aDecoder);
    void InserirSincronismo(TTabelaSincronismo aTabela, TDateTime aInicio, TDateTime aTermino, qint64 aTotal,
                            TStatusSincronismo aStatus);
    void AtualizarParametros();
    void AtualizarLimites();
    // The JSON steps: the request of aCaminho, or null after a reply other than 200 (already reported).
    IResponsePtr ConsultarJson(const QString &aCaminho, const QString &aNaoPossivel, bool aComData, TDateTime aDesde);
    void CarimboConclusao();
    void AplicarMarkupCliente();

    TDadosSessao &FSessao;
    TProgressoAtualizacao FOnProgressoAtualizacao;
    QString FStatus;
    TTabelaSincronismo FTabela = TTabelaSincronismo::Produtos;
    int FProgressoTotal = 0;
    bool FAvancarProgresso = false;
    TEstagioSincronismo FEstagio = TEstagioSincronismo::EmAndamento;
    std::function<void()> FProcOnFinish;
    std::function<void(const QString &)> FProcOnTerminate;
    std::map<QString, int> FQuantidades;  // estimate by local table
    bool FErros = false;
    bool FSemEspaco = false;  // the chain stopped because the disk had no room left
    bool FLimiteArquivo = false;  // ... at the file-size limit
    int FFalhasSemExcecao = 0;  // steps not answered with 200
    bool FAtualizouClientes = false;
    std::atomic<bool> FNotificarTerminoAoUsuario{false};
    TDateTime FDataUltimaAtualizacao = 0;
    QString FMensagemTermino;  // set before the end callbacks, read after them on the main thread
    std::atomic<bool> FIniciada{false};
    std::atomic<bool> FTerminou{false};
    std::vector<QString> FSomente;
    std::shared_ptr<TDbEngineAbstract> FBanco;  // the thread's own attachment, during the run

    struct TRelatoProgresso {
        TTabelaSincronismo Tabela;
        QString Status;
        int Total;
        bool Avancar;
        TEstagioSincronismo Estagio;
    };
    static constexpr size_t MaximoRelatosDeLinha = 256;  // per-row reports queued as one group
    std::vector<TRelatoProgresso> FRelatosDeLinha;  // this thread's per-row reports not yet queued

    // Reports and end callbacks on their way to the main thread, in order.
    std::mutex FFilaMutex;
    std::condition_variable FFilaEntregue;
    std::deque<std::function<void()>> FFila;
    quint64 FEnfileirados = 0, FEntregues = 0;
    bool FEntregaAgendada = false;
    bool FEntregando = false;  // main thread only
    std::exception_ptr FErroRelato;  // raised by a report that was not waited for
    std::unique_ptr<QObject> FContextoPrincipal;  // lives on the main thread; last, so freed first
};
