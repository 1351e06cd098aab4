#include "Tarvondo.Database.Update.h"

#include "Ds.Stream.h"
#include "Fb.Error.h"
#include "Http.Errors.h"
#include "Http.Json.h"
#include "Infra.DBEngine.Error.h"
#include "Infra.DBEngine.h"
#include "Infra.QueryEngine.h"
#include "Rtl.Exception.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.AplicacaoPrecoClienteFinal.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.Sessao.h"
#include "Tarvondo.TipoUsuario.Enum.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <climits>
#include <optional>
#include <QTemporaryFile>
#include <string_view>
#include <thread>
#include <spdlog/spdlog.h>

const QString TAtualizacaoBancoLocal::TextoSucesso = QStringLiteral("Atualização concluída com sucesso.");
const QString TAtualizacaoBancoLocal::TextoErros = QStringLiteral("Atualização concluída com erros.");
const QString TAtualizacaoBancoLocal::TextoSemEspaco =
    QStringLiteral("Atualização não concluída: não há espaço livre no disco para gravar os dados. "
                   "Libere espaço em disco e atualize novamente.");
const QString TAtualizacaoBancoLocal::TextoLimiteArquivo =
    QStringLiteral("Atualização não concluída: os dados passam do tamanho máximo de arquivo que este computador "
                   "permite ao programa (limite de tamanho de arquivo, ulimit -f). Liberar espaço em disco não resolve: "
                   "aumente esse limite e atualize novamente.");

namespace {

const QString CabecalhoSincronismo = QStringLiteral("X-DataHora-Sincronismo");

// The run was asked to stop: leaves the step without a log row, as if it had not run.
struct TInterrompido {};

template <typename E>
QString Rotulo(E v)
{
    return TLabelledEnum<E>(v).Label();
}

// Why a file could not grow: a full disk or the user's quota, or the largest file the system lets the
// program write (its file-size limit), which freeing space does not help. Nothing more can be written
// then, so the steps after it would only fail the same way.
using TSemEspaco = TAtualizacaoBancoLocal::TSemEspaco;

TSemEspaco SemEspaco(int codigo)
{
    if (codigo == EFBIG) return TSemEspaco::Limite;
    return codigo == ENOSPC || codigo == EDQUOT ? TSemEspaco::Disco : TSemEspaco::Nao;
}

TSemEspaco SemEspaco(const std::exception &e)
{
    int codigo = 0;
    if (const auto *b = dynamic_cast<const EDBEngineException *>(&e)) codigo = b->SystemCode();
    else if (const auto *f = dynamic_cast<const Fb::EFbError *>(&e)) codigo = f->SystemCode();
    if (const TSemEspaco r = SemEspaco(codigo); r != TSemEspaco::Nao) return r;
    // A write the engine tried again and again, each time written in part: what a file that can no
    // longer grow gives. The system code it carries then is whatever an earlier call left; a limit
    // on the size of files is what cuts a write short where there is one.
    if (std::string_view(e.what()).find("\"write_retry\"") == std::string_view::npos) return TSemEspaco::Nao;
    rlimit limite{};
    return ::getrlimit(RLIMIT_FSIZE, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY ? TSemEspaco::Limite : TSemEspaco::Disco;
}

}  // namespace

std::unique_ptr<TDataSet> CriarMemTable()
{
    auto t = std::make_unique<TDataSet>();
    t->SetLogChanges(false);
    return t;
}

void CarregarMemTable(TDataSet &aTabela, QIODevice &aCorpo)
{
    TCborDecodeLimits limites;
    limites.MaxRows = 9999999;
    try {
        TCborDataSetDecoder::New(aCorpo, limites)->ReadAll(aTabela);
    } catch (...) {
        aTabela.Close();
        throw;
    }
    aTabela.SetLogChanges(false);
}

QString DuplicarApostrofos(const QString &aTexto)
{
    QString r = aTexto;
    return r.replace(QLatin1Char('\''), QStringLiteral("''"));
}

QString FormatarDataHoraSincronismo(TDateTime aValor)
{
    return Rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), aValor);
}

TDateTime InicioUltimaSincronizacaoComSucesso(IQueryEngine &q, TTabelaSincronismo aTabela)
{
    q.Reset()
        .Add(QStringLiteral("SELECT * FROM SINCRONISMOS"))
        .Add(QStringLiteral("WHERE NOMETABELA = :pNomeTabela"))
        .Add(QStringLiteral("AND STATUS = :pStatus"))
        .Add(QStringLiteral("ORDER BY INICIO_EM DESC"))
        .Add(QStringLiteral("ROWS 1"));
    q.Params().ParamByName(QStringLiteral("pNomeTabela")).SetAsString(Rotulo(aTabela));
    q.Params().ParamByName(QStringLiteral("pStatus")).SetAsString(Rotulo(TStatusSincronismo::Sucesso));
    q.Open();
    return q.DataSet().IsEmpty() ? 0 : q.DataSet().FieldByName(QStringLiteral("INICIO_EM")).AsDateTime();
}

TDateTime LerDataHoraSincronismo(const QString &aTexto)
{
    static const QRegularExpression forma(QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4}) (\d{1,2}):(\d{2}):(\d{2})\s*$)"));
    const QRegularExpressionMatch m = forma.match(aTexto);
    if (!m.hasMatch())
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(aTexto));
    auto n = [&](int i) { return m.captured(i).toInt(); };
    return Rtl::EncodeDate(n(3), n(2), n(1)) + Rtl::EncodeTime(n(4), n(5), n(6), 0);
}

TAtualizacaoBancoLocal::TAtualizacaoBancoLocal(TDadosSessao &aSessao)
    : FSessao(aSessao), FContextoPrincipal(std::make_unique<QObject>())
{
    if (QCoreApplication *app = QCoreApplication::instance()) FContextoPrincipal->moveToThread(app->thread());
    CarregarDataUltimaAtualizacao();
}

TAtualizacaoBancoLocal::~TAtualizacaoBancoLocal()
{
    // Normally freed once finished; otherwise the run stops at its next row or step, a call to the
    // backend within a second or so, and the reports it waits for on this thread are served meanwhile.
    requestInterruption();
    while (!wait(10))
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            QCoreApplication::processEvents();
}

void TAtualizacaoBancoLocal::Atualizar()
{
    if (FIniciada.exchange(true)) return;
    start();
}

void TAtualizacaoBancoLocal::CarregarDataUltimaAtualizacao()
{
    IQueryEnginePtr q = TQueryEngine::New(FSessao.RepositorioLocal());
    q->Reset().Add(QStringLiteral("SELECT ULT_ATU FROM PAR")).Open();
    TDataSet &ds = q->DataSet();
    FDataUltimaAtualizacao = ds.IsEmpty() || ds.FieldByName(QStringLiteral("ULT_ATU")).IsNull()
                                 ? 0
                                 : ds.FieldByName(QStringLiteral("ULT_ATU")).AsDateTime();
}

// Everything meant for the main thread goes through one queue, so it arrives in the order it was
// made. A report waits until the main thread has run it and everything before it, and an exception
// raised there comes back to this thread. Per-row reports are the exception: they go in groups and
// without waiting, so that the pace of the window never sets the pace of the download; one that
// fails comes back at the thread's next report, and the batch report, which waits, comes before
// every write. No lock is held while the main thread runs a report or while this thread waits.
void TAtualizacaoBancoLocal::NoPrincipal(std::function<void()> aProc, bool aEsperar)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        aProc();
        return;
    }
    if (aEsperar) EnviarRelatosDeLinha();
    // Groups of per-row reports queued and not yet shown are bounded, whatever the step.
    constexpr quint64 MaximoPendentes = 64;
    std::unique_lock<std::mutex> l(FFilaMutex);
    FFila.push_back(std::move(aProc));
    const quint64 numero = ++FEnfileirados;
    if (!FEntregaAgendada) {
        FEntregaAgendada = true;
        QMetaObject::invokeMethod(FContextoPrincipal.get(), [this] { Entregar(); }, Qt::QueuedConnection);
    }
    const quint64 ate = aEsperar ? numero : (numero > MaximoPendentes ? numero - MaximoPendentes : 0);
    FFilaEntregue.wait(l, [&] { return FEntregues >= ate; });
    if (FErroRelato) std::rethrow_exception(std::exchange(FErroRelato, nullptr));
}

void TAtualizacaoBancoLocal::EnviarRelatosDeLinha()
{
    if (FRelatosDeLinha.empty()) return;
    std::vector<TRelatoProgresso> relatos;
    relatos.reserve(MaximoRelatosDeLinha);  // the next group, grown once
    relatos.swap(FRelatosDeLinha);
    NoPrincipal(
        [this, relatos = std::move(relatos)] {
            for (const TRelatoProgresso &r : relatos)
                FOnProgressoAtualizacao(r.Tabela, r.Status, r.Total, r.Avancar, r.Estagio);
        },
        false);
}

void TAtualizacaoBancoLocal::Entregar()
{
    // A report that pumps events may bring this back here: the loop below goes on in order.
    if (FEntregando) return;
    FEntregando = true;
    for (;;) {
        std::function<void()> proc;
        {
            std::lock_guard<std::mutex> l(FFilaMutex);
            if (FFila.empty()) {
                FEntregaAgendada = false;
                break;
            }
            proc = std::move(FFila.front());
            FFila.pop_front();
        }
        std::exception_ptr erro;
        try {
            proc();
        } catch (...) {
            erro = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> l(FFilaMutex);
            if (erro && !FErroRelato) FErroRelato = erro;
            ++FEntregues;
        }
        FFilaEntregue.notify_all();
    }
    FEntregando = false;
}

void TAtualizacaoBancoLocal::NotificarProgresso(bool aEsperar)
{
    if (isInterruptionRequested()) throw TInterrompido{};
    if (!FOnProgressoAtualizacao) return;
    if (!aEsperar) {
        FRelatosDeLinha.push_back({FTabela, FStatus, FProgressoTotal, FAvancarProgresso, FEstagio});
        if (FRelatosDeLinha.size() >= MaximoRelatosDeLinha) EnviarRelatosDeLinha();
        return;
    }
    NoPrincipal(
        [this, tabela = FTabela, status = FStatus, total = FProgressoTotal, avancar = FAvancarProgresso,
         estagio = FEstagio] { FOnProgressoAtualizacao(tabela, status, total, avancar, estagio); },
        true);
}

// A call of the run ends within a second or so once the run is asked to stop, and a backend that
// sends too little to ever finish fails its step.
void TAtualizacaoBancoLocal::LigarAoFim(IRequest &r)
{
    r.LowSpeedLimit(FSessao.Servicos().TaxaMinimaDownload(), FSessao.Servicos().JanelaTaxaMinimaDownload());
    r.Interruption([this] { return isInterruptionRequested(); });
}

// A step that failed because the run was asked to stop leaves no log row: it did not fail.
void TAtualizacaoBancoLocal::SairSeInterrompido()
{
    if (isInterruptionRequested()) throw TInterrompido{};
}

bool TAtualizacaoBancoLocal::Roda(const QString &aCaminho) const
{
    return FSomente.empty() || std::find(FSomente.begin(), FSomente.end(), aCaminho) != FSomente.end();
}

void TAtualizacaoBancoLocal::run()
{
    try {
        FBanco = TDBEngineFactory::Create(FSessao.ConfiguracaoBancoLocal());
        Execute();
    } catch (const TInterrompido &) {
        spdlog::info("Atualização interrompida.");
    } catch (const std::exception &e) {
        // The estimates, the stamp or a failure row could not be written, or the disk is full: the
        // chain ends here, and the run did not bring everything up to date.
        spdlog::error("Download ended early: {}", e.what());
        FErros = true;
        AnotarSemEspaco(SemEspaco(e));
    }
    FBanco.reset();
    FRelatosDeLinha.clear();
    {
        // A per-row report that failed after the chain had already stopped has nobody to go back to.
        std::lock_guard<std::mutex> l(FFilaMutex);
        FErroRelato = nullptr;
    }
    FMensagemTermino = FLimiteArquivo ? TextoLimiteArquivo
                       : FSemEspaco   ? TextoSemEspaco
                       : FErros || FFalhasSemExcecao ? TextoErros
                                                     : TextoSucesso;
    FTerminou = true;
    FNotificarTerminoAoUsuario = true;
    for (const std::function<void()> &proc : std::vector<std::function<void()>>{
             [&] { if (FProcOnTerminate) FProcOnTerminate(FMensagemTermino); }, [&] { if (FProcOnFinish) FProcOnFinish(); }}) {
        try {
            NoPrincipal(proc);
        } catch (const std::exception &e) {
            spdlog::error("Download end callback failed: {}", e.what());
        }
    }
}

void TAtualizacaoBancoLocal::Execute()
{
    CarregarQuantidades();
    using T = TTabelaSincronismo;
    const std::vector<std::pair<QString, std::function<void()>>> cadeia = {
        {QStringLiteral("/clientes"), [&] { ExecutarPasso(PassoDownload(T::Clientes)); }},
        {QStringLiteral("/parametros"), [&] { AtualizarParametros(); }},
        {QStringLiteral("/produtos"), [&] { ExecutarPasso(PassoDownload(T::Produtos)); }},
        {QStringLiteral("/saldoEstoque"), [&] { ExecutarPasso(PassoDownload(T::EstoqueProdutos)); }},
        {QStringLiteral("/produtosAplicacao"), [&] { ExecutarPasso(PassoDownload(T::ProdutosAplicacao)); }},
        {QStringLiteral("/produtosCodigosOriginais"), [&] { ExecutarPasso(PassoDownload(T::ProdutosCodigosOriginais)); }},
        {QStringLiteral("/produtosCodigosSimilares"), [&] { ExecutarPasso(PassoDownload(T::ProdutosCodigosSimilares)); }},
        {QStringLiteral("/produtosCodigosPartidas"), [&] { ExecutarPasso(PassoDownload(T::ProdutosCodigosPartida)); }},
        {QStringLiteral("/tiposDePagamento"), [&] { ExecutarPasso(PassoDownload(T::FormaPagamento)); }},
        {QStringLiteral("/limitesTipoDePagamento"), [&] { AtualizarLimites(); }},
        {QStringLiteral("/empresas"), [&] { ExecutarPasso(PassoDownload(T::Empresas)); }},
        {QStringLiteral("/variantes"), [&] { ExecutarPasso(PassoDownload(T::Variantes)); }},
        {QStringLiteral("/itensVariantes"), [&] { ExecutarPasso(PassoDownload(T::VariantesI)); }},
        {QStringLiteral("/itensFabricantesVariantes"), [&] { ExecutarPasso(PassoDownload(T::VariantesIFab)); }},
        {QStringLiteral("/itensSubGruposVariantes"), [&] { ExecutarPasso(PassoDownload(T::VariantesIGrps)); }},
        {QStringLiteral("/itensAplicacoesVariantes"), [&] { ExecutarPasso(PassoDownload(T::VariantesIApl)); }},
        {QStringLiteral("/marcas"), [&] { ExecutarPasso(PassoDownload(T::Marca)); }},
        {QStringLiteral("/modelos"), [&] { ExecutarPasso(PassoDownload(T::Modelo)); }},
        {QStringLiteral("/anoModelos"), [&] { ExecutarPasso(PassoDownload(T::AnoMod)); }},
        {QStringLiteral("/aplicacaoProdutos"), [&] { ExecutarPasso(PassoDownload(T::ProApl)); }},
        {QStringLiteral("/produtosAplicacaoAnoModelo"), [&] { ExecutarPasso(PassoDownload(T::ProAplAnoMod)); }},
        {QStringLiteral("PAR"), [&] { CarimboConclusao(); }},
        {QStringLiteral("/grupoProdutos"), [&] { ExecutarPasso(PassoDownload(T::Grp)); }},
        {QStringLiteral("/subGrupoProdutos"), [&] { ExecutarPasso(PassoDownload(T::Grps)); }},
        {QStringLiteral("/reservaProdutos"), [&] { ExecutarPasso(PassoDownload(T::Rep)); }},
    };
    for (const auto &[caminho, passo] : cadeia) {
        if (isInterruptionRequested()) throw TInterrompido{};
        if (Roda(caminho)) passo();
    }
}

void TAtualizacaoBancoLocal::CarregarQuantidades()
{
    for (const char *t : {"CLI", "PRO", "ESTOQUESALDO", "PROCO", "PROCS", "PROPART", "TPP", "TVAR", "TVARI", "TVARIFAB",
                          "TVARIGRPS", "TVARIAPL", "MARCA", "MODELO", "ANOMOD", "PROAPL", "PROAPLANOMOD", "GRP", "GRPS",
                          "REP", "EMP"})
        FQuantidades[QString::fromLatin1(t)] = EstimarQuantidadeRegistros(QString::fromLatin1(t));
}

int TAtualizacaoBancoLocal::EstimarQuantidadeRegistros(const QString &aTabela)
{
    IQueryEnginePtr q = TQueryEngine::New(FBanco.get());
    q->Reset()
        .Add(QStringLiteral("select i.RDB$INDEX_NAME as nomeIndice"))
        .Add(QStringLiteral("FROM RDB$INDICES i"))
        .Add(QStringLiteral("where i.RDB$INDEX_NAME like 'RDB$PRIMARY%'"))
        .Add(QStringLiteral("and i.RDB$RELATION_NAME = :tabela;"));
    q->Params().ParamByName(QStringLiteral("tabela")).SetAsString(aTabela);
    q->Open();
    if (q->DataSet().IsEmpty()) return -1;
    const QString indice = Rtl::Trim(q->DataSet().FieldByName(QStringLiteral("nomeIndice")).AsString());
    q->Reset().Add(QStringLiteral("SET STATISTICS INDEX ") + indice + QLatin1Char(';')).Exec(false);
    q->Reset()
        .Add(QStringLiteral("select"))
        .Add(QStringLiteral("IIF(i.RDB$STATISTICS > 0, cast(1 / i.RDB$STATISTICS as INTEGER), 0) as qtde"))
        .Add(QStringLiteral("FROM RDB$INDICES i"))
        .Add(QStringLiteral("where i.RDB$INDEX_NAME like 'RDB$PRIMARY%'"))
        .Add(QStringLiteral("and i.RDB$RELATION_NAME = :tabela;"));
    q->Params().ParamByName(QStringLiteral("tabela")).SetAsString(aTabela);
    q->Open();
    return q->DataSet().FieldByName(QStringLiteral("qtde")).AsInteger();
}

TDateTime TAtualizacaoBancoLocal::ObterUltimaSincronizacao(TTabelaSincronismo aTabela, int aQuantidade)
{
    using T = TTabelaSincronismo;
    IQueryEnginePtr q = TQueryEngine::New(FBanco.get());
    TDateTime r = InicioUltimaSincronizacaoComSucesso(*q, aTabela);
    if (aQuantidade == 0) r = 0;
    auto existe = [&](const char *a, const char *b) {
        q->Reset().Add(QString::fromLatin1(a)).Add(QString::fromLatin1(b)).Add(QStringLiteral("ROWS 1")).Open();
        return !q->DataSet().IsEmpty();
    };
    switch (aTabela) {
    case T::Produtos: if (FSessao.ForcarAtualizacaoGeralProdutos()) r = 0; break;
    case T::EstoqueProdutos: if (FSessao.ForcarAtualizacaoGeralEstoque()) r = 0; break;
    case T::ProdutosCodigosSimilares: if (FSessao.ForcarAtualizacaoGeralSimilares()) r = 0; break;
    case T::Clientes: if (FSessao.ForcarAtualizacaoGeralClientes()) r = 0; break;
    case T::FormaPagamento: if (existe("SELECT CODIGO FROM TPP", "WHERE QTDEPARCELAS IS NULL")) r = 0; break;
    case T::LimitesTipoPagamento:
        if (existe("SELECT ID FROM TPPTARVONDOVAL", "WHERE AplicarPara IS NULL")) r = 0;
        break;
    default: break;
    }
    return r;
}

void TAtualizacaoBancoLocal::InserirSincronismo(TTabelaSincronismo aTabela, TDateTime aInicio, TDateTime aTermino,
                                                qint64 aTotal, TStatusSincronismo aStatus)
{
    IQueryEnginePtr q = TQueryEngine::New(FBanco.get());
    q->Reset()
        .Add(QStringLiteral("INSERT INTO SINCRONISMOS(NOMETABELA,INICIO_EM,TERMINO_EM,TOTAL_REG,STATUS,DETALHE_STATUS)"))
        .Add(QStringLiteral("VALUES(:NOMETABELA,:INICIO_EM,:TERMINO_EM,:TOTAL_REG,:STATUS,:DETALHE_STATUS)"))
        .Add(QStringLiteral(";"));
    Fb::TFbParams &p = q->Params();
    p.ParamByName(QStringLiteral("NOMETABELA")).SetAsString(Rotulo(aTabela));
    p.ParamByName(QStringLiteral("INICIO_EM")).SetAsDateTime(aInicio);
    p.ParamByName(QStringLiteral("TERMINO_EM")).SetAsDateTime(aTermino);
    p.ParamByName(QStringLiteral("TOTAL_REG")).SetAsInteger(aTotal);
    p.ParamByName(QStringLiteral("STATUS")).SetAsString(Rotulo(aStatus));
    p.ParamByName(QStringLiteral("DETALHE_STATUS")).SetAsString(FStatus);
    q->Exec(false);
}

// How every step begins and ends, in its report and in SINCRONISMOS.
void TAtualizacaoBancoLocal::IniciarPasso(TTabelaSincronismo aTabela, const QString &aStatus)
{
    FStatus = aStatus;
    FTabela = aTabela;
    FAvancarProgresso = false;
    FProgressoTotal = 2;
    FEstagio = TEstagioSincronismo::EmAndamento;
    NotificarProgresso();
}

void TAtualizacaoBancoLocal::ConcluirPasso(TTabelaSincronismo aTabela, TDateTime aInicio, qint64 aTotal,
                                           const QString &aStatus)
{
    FStatus = aStatus;
    InserirSincronismo(aTabela, aInicio, Rtl::Now(), aTotal, TStatusSincronismo::Sucesso);
    FAvancarProgresso = false;
    FEstagio = TEstagioSincronismo::ConcluidoComSucesso;
    NotificarProgresso();
}

// The step failed whether or not its row can be written (a full disk refuses that too): the window
// is told either way, and a row that could not be written ends the chain afterwards.
void TAtualizacaoBancoLocal::FalharPasso(TTabelaSincronismo aTabela, TDateTime aInicio, const QString &aStatus)
{
    FStatus = aStatus;
    FErros = true;
    std::exception_ptr semLinha;
    try {
        InserirSincronismo(aTabela, aInicio, Rtl::Now(), 0, TStatusSincronismo::Erro);
    } catch (const std::exception &) {
        semLinha = std::current_exception();
    }
    FAvancarProgresso = false;
    FEstagio = TEstagioSincronismo::ComErro;
    NotificarProgresso();
    if (semLinha) std::rethrow_exception(semLinha);
}

// A reply other than 200: the step did not run and leaves no log row, but the run is not a success.
void TAtualizacaoBancoLocal::PassoSemResposta(const QString &aStatus)
{
    FStatus = aStatus;
    FAvancarProgresso = false;
    FEstagio = TEstagioSincronismo::NaoConcluido;
    ++FFalhasSemExcecao;
    NotificarProgresso();
}

bool TAtualizacaoBancoLocal::AnotarSemEspaco(TSemEspaco falta)
{
    FSemEspaco = FSemEspaco || falta != TSemEspaco::Nao;
    FLimiteArquivo = FLimiteArquivo || falta == TSemEspaco::Limite;
    return falta != TSemEspaco::Nao;
}

namespace {

bool UsuarioCliente(TDadosSessao &s) { return TTipoUsuarioHelper::EhCliente(s.Usuario().Tipo().Value()); }

// The reply body in a temporary file, so that no table is ever held in memory.
class TCorpoEmArquivo {
public:
    TCorpoEmArquivo()
    {
        if (!FArquivo.open()) throw Exception(QStringLiteral("Não foi possível criar o arquivo temporário do download"));
    }
    void Ligar(IRequest &r)
    {
        r.BodySink([this](const char *d, size_t n) {
            errno = 0;
            if (FArquivo.write(d, static_cast<qint64>(n)) != static_cast<qint64>(n)) Falhar();
        });
    }
    // The system's code of the write that failed, 0 when none did: the request tells only that the
    // reply could not be kept, and a disk with no room for it is a full disk as well.
    int CodigoFalha() const { return FCodigoFalha; }
    void Recomecar()
    {
        errno = 0;
        if (!FArquivo.resize(0) || !FArquivo.seek(0)) Falhar();
    }
    // The body as written: what the buffer still held must reach the file first, and a flush that
    // finds no room (the body small enough to sit whole in the buffer) fails the step as the write
    // would have, never leaving a file that reads back short.
    QIODevice &Ler()
    {
        errno = 0;
        if (!FArquivo.flush() || !FArquivo.seek(0)) Falhar();
        return FArquivo;
    }

private:
    [[noreturn]] void Falhar()
    {
        FCodigoFalha = errno;
        throw Exception(FArquivo.errorString());
    }

    QTemporaryFile FArquivo;
    int FCodigoFalha = 0;
};

}  // namespace

void TAtualizacaoBancoLocal::ExecutarPasso(const TPassoDownload &aPasso)
{
    TDateTime inicio = Rtl::Now();
    std::optional<TCorpoEmArquivo> corpo;
    try {
        IniciarPasso(aPasso.Tabela, aPasso.Textos.Verificando);

        const auto qtd = FQuantidades.find(aPasso.TabelaContagem);
        const TDateTime desde = ObterUltimaSincronizacao(aPasso.Tabela, qtd == FQuantidades.end() ? -1 : qtd->second);

        if (aPasso.Regra == TRegraPasso::Produtos && UsuarioCliente(FSessao) && !FAtualizouClientes)
            throw Exception(QStringLiteral("Para atualizar os produtos é necessário atualizar os dados do cliente."));

        FStatus = aPasso.Textos.Consultando;
        FAvancarProgresso = true;
        NotificarProgresso();

        IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao, [this] { return isInterruptionRequested(); });
        IRequest &r = requisicao->Request();
        if (aPasso.SemLimiteTempo) r.Timeout(-1);
        // No limit on the whole download of a large table, but a backend that stops sending, or
        // sends too little to ever finish, fails the step.
        r.StallTimeout(FSessao.Servicos().LimiteParadaDownload());
        LigarAoFim(r);
        // Nor on its size: a body past the ceiling fails the step before anything of it is read.
        r.MaxBodySize(FSessao.Servicos().LimiteTamanhoDownload());
        r.FallbackCharsetEncoding(QStringLiteral("raw"))
            .Accept(QStringLiteral("*/*"))
            .AddHeader(CabecalhoSincronismo, FormatarDataHoraSincronismo(desde))
            .Resource(aPasso.Caminho);
        corpo.emplace();
        corpo->Ligar(r);
        // The wrapper's one new login and one repeat after a 401, with the body of the 401 dropped
        // from the file before the repeat writes the data set there.
        IResponsePtr resposta = r.Get();
        if (resposta->StatusCode() == 401) {
            const TCredenciais c = FSessao.Credenciais();
            if (requisicao->Autenticar(c.Email, c.Senha)) {
                corpo->Recomecar();
                resposta = r.Get();
            }
        }

        FAvancarProgresso = true;
        NotificarProgresso();

        if (resposta->StatusCode() != 200) {
            PassoSemResposta(aPasso.Textos.NaoPossivel);
            return;
        }
        if (!resposta->HasHeader(CabecalhoSincronismo))
            throw Exception(QStringLiteral("A resposta não trouxe o cabeçalho %1").arg(CabecalhoSincronismo));
        inicio = LerDataHoraSincronismo(resposta->Header(CabecalhoSincronismo));

        FStatus = aPasso.Textos.Lendo;
        FAvancarProgresso = false;
        FProgressoTotal = 1;
        NotificarProgresso();

        std::shared_ptr<IDataSetDecoder> dados = TCborDataSetDecoder::New(corpo->Ler());
        dados->Columns();
        FAvancarProgresso = true;
        NotificarProgresso();

        const qint64 total = GravarLinhas(aPasso, *dados);

        if (aPasso.Regra == TRegraPasso::Produtos && UsuarioCliente(FSessao)) AplicarMarkupCliente();

        ConcluirPasso(aPasso.Tabela, inicio, total, aPasso.Textos.Sucesso);
        if (aPasso.Regra == TRegraPasso::Clientes) FAtualizouClientes = true;
        if (aPasso.Regra == TRegraPasso::Produtos) FSessao.SetForcarAtualizacaoGeralProdutos(false);
        if (aPasso.Regra == TRegraPasso::Estoque) FSessao.SetForcarAtualizacaoGeralEstoque(false);
    } catch (const Exception &e) {
        SairSeInterrompido();
        // Told by the step's own failure: the row of it that a full disk refuses too fails otherwise.
        TSemEspaco falta = SemEspaco(e);
        if (falta == TSemEspaco::Nao && corpo) falta = SemEspaco(corpo->CodigoFalha());
        const bool semEspaco = AnotarSemEspaco(falta);
        FalharPasso(aPasso.Tabela, inicio, aPasso.Textos.PrefixoFalha + e.Message());
        if (semEspaco) throw;
    }
}

namespace {

// Decodes a step's rows on a thread of its own, at most one batch ahead of the writer, so that
// decoding and converting overlap the array executions. Rows come out in order with their values
// ready to bind; a failure comes out at the row where it happened, after the rows before it.
class TLeituraAntecipada {
public:
    struct TLinha {
        std::vector<Fb::TFbValue> Valores;  // one per binding of the step, in order
        QString Rotulo;                     // the field that names the row in its report
        double SomaDescontos = 0;           // the customer rule's sum, first row only
    };
    using TConversor = std::function<void(TDataSet &aLinha, qint64 aNumero, TLinha &aSaida)>;

    TLeituraAntecipada(IDataSetDecoder &aDados, TConversor aConversor, size_t aMaximoAFrente)
        : FDados(aDados), FConversor(std::move(aConversor)), FMaximo(aMaximoAFrente), FFio([this] { Ler(); })
    {
    }
    ~TLeituraAntecipada()
    {
        {
            std::lock_guard<std::mutex> l(FMutex);
            FCancelado = true;
        }
        FEspaco.notify_all();
        FFio.join();
    }

    // The next row, which stays valid until the next call; null after the last; the failure of the
    // reading at its place. The caller may take the row's values over.
    TLinha *Proxima()
    {
        if (FPos >= FAtual.size()) {
            std::unique_lock<std::mutex> l(FMutex);
            // A used block goes back to the reader with its rows' storage, so that rows cost no
            // allocation on either side once the first blocks exist.
            if (!FAtual.empty()) FLivres.push_back(std::exchange(FAtual, {}));
            FDisponivel.wait(l, [&] { return !FBlocos.empty() || FFim; });
            if (FBlocos.empty()) {
                if (FErro) std::rethrow_exception(FErro);
                return nullptr;
            }
            FAtual = std::move(FBlocos.front());
            FBlocos.pop_front();
            FPendentes -= FAtual.size();
            FPos = 0;
            l.unlock();
            FEspaco.notify_all();
        }
        return &FAtual[FPos++];
    }

private:
    static constexpr size_t TamanhoBloco = 256;

    void Ler()
    {
        std::vector<TLinha> bloco = Livre();
        size_t usadas = 0;  // rows of bloco filled for this round
        std::exception_ptr erro;
        try {
            qint64 numero = 0;
            while (!Cancelado() && FDados.Next()) {
                if (usadas == bloco.size()) bloco.emplace_back();
                TLinha &linha = bloco[usadas];
                linha.Valores.clear();
                linha.SomaDescontos = 0;
                FConversor(FDados.Row(), ++numero, linha);
                if (++usadas == TamanhoBloco) {
                    if (!Publicar(bloco)) return;
                    usadas = 0;
                }
            }
        } catch (...) {
            erro = std::current_exception();
        }
        bloco.resize(usadas);  // a row that failed is not one
        if (!bloco.empty() && !Publicar(bloco)) return;
        {
            std::lock_guard<std::mutex> l(FMutex);
            FErro = erro;
            FFim = true;
        }
        FDisponivel.notify_all();
    }

    std::vector<TLinha> Livre()
    {
        std::lock_guard<std::mutex> l(FMutex);
        return LivreComTrava();
    }

    std::vector<TLinha> LivreComTrava()
    {
        std::vector<TLinha> b;
        if (!FLivres.empty()) {
            b = std::move(FLivres.back());
            FLivres.pop_back();
        } else {
            b.reserve(TamanhoBloco);
        }
        return b;
    }

    // Waits for room; false when the reader was cancelled meanwhile. aBloco comes back as a block
    // to fill.
    bool Publicar(std::vector<TLinha> &aBloco)
    {
        {
            std::unique_lock<std::mutex> l(FMutex);
            FEspaco.wait(l, [&] { return FCancelado || FPendentes + aBloco.size() <= FMaximo; });
            if (FCancelado) return false;
            FPendentes += aBloco.size();
            FBlocos.push_back(std::move(aBloco));
            aBloco = LivreComTrava();
        }
        FDisponivel.notify_all();
        return true;
    }

    bool Cancelado()
    {
        std::lock_guard<std::mutex> l(FMutex);
        return FCancelado;
    }

    IDataSetDecoder &FDados;
    TConversor FConversor;
    const size_t FMaximo;
    std::mutex FMutex;
    std::condition_variable FDisponivel, FEspaco;
    std::deque<std::vector<TLinha>> FBlocos;
    std::vector<std::vector<TLinha>> FLivres;  // blocks the writer is done with
    size_t FPendentes = 0;
    bool FFim = false, FCancelado = false;
    std::exception_ptr FErro;
    std::vector<TLinha> FAtual;  // the writer's side
    size_t FPos = 0;
    std::thread FFio;  // last: starts once everything above exists
};

// A number field as its number, exact where the field is exact; any other field as its text.
Fb::TFbValue ValorNumerico(const TField &f)
{
    switch (f.DataType()) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return Fb::TFbValue::FromInt(f.AsLargeInt());
    case TFieldType::ftFloat: return Fb::TFbValue::FromDouble(f.AsFloat());
    case TFieldType::ftCurrency: return Fb::TFbValue::FromCurrency(f.AsCurrency());
    case TFieldType::ftFMTBcd: {
        const TBcd b = f.AsBcd();
        return Fb::TFbValue::FromInt(b.Value, b.Scale);
    }
    default: return Fb::TFbValue::FromString(f.AsString());
    }
}

}  // namespace

qint64 TAtualizacaoBancoLocal::GravarLinhas(const TPassoDownload &aPasso, IDataSetDecoder &aDados)
{
    // Every field the step reads must be there before anything is written.
    const std::vector<TFieldDef> &colunas = aDados.Columns();
    auto indice = [&colunas, &aPasso](const QString &campo) {
        for (size_t i = 0; i < colunas.size(); ++i)
            if (colunas[i].Name.compare(campo, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
        throw Exception(QStringLiteral("Os dados recebidos para a tabela %1 não têm o campo %2")
                            .arg(Rotulo(aPasso.Tabela), campo));
    };
    struct TVinculo {
        int Campo;  // -1: the session's workspace
        TTipoCampoPasso Tipo;
        QString Coluna;
        Fb::TFbParam *Param = nullptr;
    };
    std::vector<TVinculo> vinculos;
    for (const TColunaPasso &c : aPasso.Colunas)
        vinculos.push_back({c.Campo.isEmpty() ? -1 : indice(c.Campo), c.Tipo, c.Coluna});
    const int campoLinha = indice(aPasso.CampoLinha);

    const qint64 declarado = aDados.DeclaredRowCount();
    FStatus = aPasso.Textos.Salvando;
    FAvancarProgresso = false;
    FProgressoTotal = declarado > 0 ? static_cast<int>(std::min<qint64>(declarado, INT_MAX)) : 0;
    NotificarProgresso();

    // A customer user whose suggested discounts changed gets every product again in this run.
    bool compararDescontos = false;
    double somaAntiga = 0;
    if (aPasso.Regra == TRegraPasso::Clientes && UsuarioCliente(FSessao)) {
        IQueryEnginePtr q = TQueryEngine::New(FBanco.get());
        q->Reset()
            .Add(QStringLiteral("SELECT DESCSUGERIDO, DESCSUGERIDOAVISTA"))
            .Add(QStringLiteral("FROM CLI"))
            .Add(QStringLiteral("WHERE CODIGO = :codigo"));
        q->Params().ParamByName(QStringLiteral("codigo")).SetAsInteger(FSessao.Usuario().CodigoCadastro());
        q->Open();
        if (!q->DataSet().IsEmpty())
            somaAntiga = q->DataSet().FieldByName(QStringLiteral("DESCSUGERIDO")).AsFloat() +
                         q->DataSet().FieldByName(QStringLiteral("DESCSUGERIDOAVISTA")).AsFloat();
        compararDescontos = true;
    }

    IQueryEnginePtr q2 = TQueryEngine::New(FBanco.get());
    // The batch's parameter rows, as many as the reply says are left (a few for a small delta),
    // growing when it said too few.
    int linhasLote = 0;
    auto preparar = [&](qint64 feitas) {
        q2->Reset();
        for (const QString &l : aPasso.Sql) q2->Add(l);
        linhasLote = declarado > feitas ? static_cast<int>(std::min<qint64>(declarado - feitas, TamanhoLote)) : 1;
        q2->Params().SetArraySize(linhasLote);
        for (TVinculo &v : vinculos) v.Param = &q2->Params().ParamByName(v.Coluna);
    };
    // `primeira`: the number of the batch's first row in the reply, for a refusal that names its row.
    auto executar = [&](int n, qint64 primeira) {
        q2->Params().SetArraySize(n);
        try {
            q2->Exec(false);
        } catch (const EDBEngineException &e) {
            const int indice = e.ErrorCount() > 0 ? e.GetErrors(0).RowIndex() : -1;
            // A file that could not be written is no fault of the row: it keeps its cause.
            if (indice < 0 || e.SystemCode() != 0) throw;
            QString onde = QStringLiteral("Tabela %1, linha %2").arg(Rotulo(aPasso.Tabela)).arg(primeira + indice);
            for (const TVinculo &v : vinculos)
                if (v.Coluna.compare(e.ObjName(), Qt::CaseInsensitive) == 0) {
                    onde += QStringLiteral(", campo %1").arg(v.Coluna);
                    break;
                }
            throw Exception(onde + QStringLiteral(": ") + e.Message());
        }
    };
    NotificarProgresso();

    // Runs on the reading thread: it touches only the row, the step's description and copies.
    const Fb::TFbValue workspace = Fb::TFbValue::FromString(FSessao.Workspace());
    const TTabelaSincronismo tabela = aPasso.Tabela;
    auto converter = [&vinculos, campoLinha, compararDescontos, workspace, tabela, indice](
                         TDataSet &linha, qint64 numero, TLeituraAntecipada::TLinha &saida) {
        if (compararDescontos && numero == 1)
            saida.SomaDescontos = linha.Fields(indice(QStringLiteral("DESCSUGERIDO"))).AsFloat() +
                                  linha.Fields(indice(QStringLiteral("DESCSUGERIDOAVISTA"))).AsFloat();
        saida.Rotulo = linha.Fields(campoLinha).AsString();
        saida.Valores.reserve(vinculos.size());
        for (const TVinculo &v : vinculos) {
            if (v.Campo < 0) {
                saida.Valores.push_back(workspace);
                continue;
            }
            TField &f = linha.Fields(v.Campo);
            if (f.IsNull()) {
                saida.Valores.emplace_back();
                continue;
            }
            try {
                switch (v.Tipo) {
                case TTipoCampoPasso::Inteiro: saida.Valores.push_back(Fb::TFbValue::FromInt(f.AsLargeInt())); break;
                case TTipoCampoPasso::Texto:
                case TTipoCampoPasso::Memo: saida.Valores.push_back(Fb::TFbValue::FromString(f.AsString())); break;
                case TTipoCampoPasso::Flutuante: saida.Valores.push_back(Fb::TFbValue::FromDouble(f.AsFloat())); break;
                case TTipoCampoPasso::Data:
                    saida.Valores.push_back(Fb::TFbValue::FromDate(Rtl::DateOf(f.AsDateTime())));
                    break;
                case TTipoCampoPasso::DataHora: saida.Valores.push_back(Fb::TFbValue::FromTimestamp(f.AsDateTime())); break;
                case TTipoCampoPasso::Numero: saida.Valores.push_back(ValorNumerico(f)); break;
                }
            } catch (const Exception &e) {
                throw Exception(QStringLiteral("Tabela %1, linha %2, campo %3: %4")
                                    .arg(Rotulo(tabela)).arg(numero).arg(f.FieldName(), e.Message()));
            }
        }
    };

    // The per-row text cut at its "%s" once, rather than searched and copied at every row.
    const QStringList partesPorLinha = aPasso.Textos.PorLinha.split(QStringLiteral("%s"));
    auto textoPorLinha = [&partesPorLinha](const QString &rotulo) {
        if (partesPorLinha.size() == 1) return partesPorLinha.front();
        qsizetype tamanho = rotulo.size() * (partesPorLinha.size() - 1);
        for (const QString &p : partesPorLinha) tamanho += p.size();
        QString t;
        t.reserve(tamanho);
        t += partesPorLinha.front();
        for (qsizetype k = 1; k < partesPorLinha.size(); ++k) {
            t += rotulo;
            t += partesPorLinha[k];
        }
        return t;
    };

    TLeituraAntecipada leitura(aDados, converter, TamanhoLote);
    qint64 total = 0;
    int n = 0;
    while (TLeituraAntecipada::TLinha *proxima = leitura.Proxima()) {
        TLeituraAntecipada::TLinha &linha = *proxima;
        if (compararDescontos && total == 0 && linha.SomaDescontos != somaAntiga)
            FSessao.SetForcarAtualizacaoGeralProdutos(true);
        if (n == 0) preparar(total);
        ++total;
        ++n;
        if (n > linhasLote) {
            linhasLote = std::min(TamanhoLote, linhasLote * 2);
            q2->Params().SetArraySize(linhasLote);
        }
        FStatus = textoPorLinha(linha.Rotulo);
        FAvancarProgresso = true;
        NotificarProgresso(false);
        const int i = n - 1;
        for (size_t k = 0; k < vinculos.size(); ++k) vinculos[k].Param->SetValue(std::move(linha.Valores[k]), i);
        if (n >= TamanhoLote) {
            FStatus = aPasso.Textos.Lote;
            NotificarProgresso();
            executar(n, total - n + 1);
            n = 0;
        }
    }
    if (n > 0) {
        FStatus = aPasso.Textos.UltimoLote;
        NotificarProgresso();
        executar(n, total - n + 1);
    }
    return total;
}

void TAtualizacaoBancoLocal::AplicarMarkupCliente()
{
    IQueryEnginePtr q = TQueryEngine::New(FBanco.get());
    q->Reset().Add(QStringLiteral("SELECT MOSTRAR_PRECO_ABA_PRODUTO, MARKUP_CLIENTE")).Add(QStringLiteral("FROM PAR")).Open();
    if (q->DataSet().IsEmpty()) return;
    if (q->DataSet().FieldByName(QStringLiteral("MOSTRAR_PRECO_ABA_PRODUTO")).AsString() != QLatin1String("VENDA")) return;
    TAplicacaoPrecoClienteFinal(FSessao).AplicarAcrescimo(
        q->DataSet().FieldByName(QStringLiteral("MARKUP_CLIENTE")).AsFloat(), FBanco.get());
}

void TAtualizacaoBancoLocal::CarimboConclusao()
{
    IQueryEnginePtr q = TQueryEngine::New(FBanco.get());
    q->Reset()
        .Add(QStringLiteral("UPDATE PAR SET"))
        .Add(QStringLiteral("ULT_ATU = CURRENT_TIMESTAMP,"))
        .Add(QStringLiteral("ULT_ATU_ERRO = :ULT_ATU_ERRO"))
        .Add(QStringLiteral("RETURNING NEW.ULT_ATU"));
    // A step that got no answer 200 did not bring its table up to date either.
    q->Params().ParamByName(QStringLiteral("ULT_ATU_ERRO"))
        .SetAsString(FErros || FFalhasSemExcecao ? QStringLiteral("SIM") : QStringLiteral("NAO"));
    q->Exec(true);
    if (!q->DataSet().IsEmpty()) FDataUltimaAtualizacao = q->DataSet().Fields(0).AsDateTime();
}

IResponsePtr TAtualizacaoBancoLocal::ConsultarJson(const QString &aCaminho, const QString &aNaoPossivel, bool aComData,
                                                   TDateTime aDesde)
{
    IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao, [this] { return isInterruptionRequested(); });
    IRequest &r = requisicao->Request();
    LigarAoFim(r);
    if (aComData)
        r.AddHeader(CabecalhoSincronismo, FormatarDataHoraSincronismo(aDesde));
    else
        r.Accept(QStringLiteral("application/json"));
    r.Resource(aCaminho);
    IResponsePtr resposta = requisicao->Get();
    FAvancarProgresso = true;
    FProgressoTotal = 2;
    NotificarProgresso();
    if (resposta->StatusCode() != 200) {
        PassoSemResposta(aNaoPossivel);
        return nullptr;
    }
    if (!resposta->HasHeader(CabecalhoSincronismo))
        throw Exception(QStringLiteral("A resposta não trouxe o cabeçalho %1").arg(CabecalhoSincronismo));
    return resposta;
}

void TAtualizacaoBancoLocal::AtualizarParametros()
{
    TDateTime inicio = Rtl::Now();
    try {
        IniciarPasso(TTabelaSincronismo::Parametros, QStringLiteral("Verificando última sincronização de parametros..."));
        FStatus = QStringLiteral("Consultando dados de parametros mais recentes no servidor...");
        FAvancarProgresso = true;
        NotificarProgresso();
        IResponsePtr resposta = ConsultarJson(
            QStringLiteral("/parametros"), QStringLiteral("Não foi possível pesquisar por atualizações de parametros..."),
            false, 0);
        if (!resposta) return;
        inicio = LerDataHoraSincronismo(resposta->Header(CabecalhoSincronismo));
        FStatus = QStringLiteral("Lendo atualização de parametros...");
        FAvancarProgresso = false;
        FProgressoTotal = 1;
        NotificarProgresso();
        const nlohmann::json &json = resposta->JSONObject();
        FAvancarProgresso = true;
        NotificarProgresso();
        FStatus = QStringLiteral("Salvando atualização de parametros...");
        FAvancarProgresso = false;
        NotificarProgresso();

        struct TItem {
            const char *Chave, *Coluna, *Param;
            char Tipo;  // n number, i integer, s string (memo or text)
        };
        static const TItem itens[] = {
            {"perc_desc_avista", "PERC_DESC_AVISTA", "perc_desc_avista", 'n'},
            {"perc_desc_aprazo", "PERC_DESC_PRAZO", "perc_desc_prazo", 'n'},
            {"perc_desc_avista_varejo", "PERC_DESC_AVISTA_VAREJO", "perc_desc_avista_varejo", 'n'},
            {"perc_desc_aprazo_varejo", "PERC_DESC_PRAZO_VAREJO", "perc_desc_prazo_varejo", 'n'},
            {"dif_max_perc_per", "DIF_MAX_PERC_PER", "dif_max_perc_per", 'n'},
            {"vlr_min_faturamento", "VLR_MIN_FATURAMENTO", "vlr_min_faturamento", 'n'},
            {"vlr_min_desc_atacado", "VLR_MIN_DESC_ATACADO", "vlr_min_desc_atacado", 'n'},
            {"vlr_min_desc_men_atacado", "VLR_MIN_DESC_MEN_ATACADO", "vlr_min_desc_men_atacado", 'n'},
            {"vlr_maximo_cupom", "VLR_MAXIMO_CUPOM", "vlr_maximo_cupom", 'n'},
            {"vlr_alerta_cupom", "VLR_ALERTA_CUPOM", "vlr_alerta_cupom", 'n'},
            {"qtde_maxima_item_cupom", "QTDE_MAXIMA_ITEM_CUPOM", "qtde_maxima_item_cupom", 'i'},
            {"mensagem_orcamento", "MSGORCAMENTO", "msgorcamento", 's'},
            {"msg_primeiro_cliente", "MSG_PRIMEIRO_PEDIDO_CLIENTE", "msg_primeiro_cliente", 's'},
            {"msg_cliente_preco_fora_estado", "MSG_CLIENTE_PRECO_FORA_ESTADO", "msg_cliente_preco_fora_estado", 's'},
            {"msg_sobre_frete_cliente", "MSG_SOBRE_FRETE_CLIENTE", "msg_sobre_frete_cliente", 's'},
            {"msg_requisitos_sistema", "MSG_REQUISITOS_SISTEMA", "msg_requisitos_sistema", 's'},
            {"coluna_preco_cliente", "COLUNA_PRECO_CLIENTE", "coluna_preco_cliente", 's'},
            {"envio_ped_tarvondo_assinc", "ENVIO_PED_TARVONDO_ASSINC", "envio_ped_tarvondo_assinc", 's'},
            {"liberar_garantia_cliente", "LIBERAR_GARANTIA_CLIENTE", "liberar_garantia_cliente", 's'},
            {"liberar_devolucao_cliente", "LIBERAR_DEVOLUCAO_CLIENTE", "liberar_devolucao_cliente", 's'},
            {"liberar_garantia_representante", "LIBERAR_GARANTIA_REPRESENTANTE", "liberar_garantia_representante", 's'},
            {"liberar_devolucao_representante", "LIBERAR_DEVOLUCAO_REPRESENTANTE", "liberar_devolucao_representante", 's'},
            {"saldo_produto_habilitar_reserva", "SALDO_PRODUTO_HABILITAR_RESERVA", "saldo_produto_habilitar_reserva", 's'},
        };
        IQueryEnginePtr q = TQueryEngine::New(FBanco.get());
        q->Reset().Add(QStringLiteral("UPDATE PAR SET"));
        const size_t ultimo = std::size(itens) - 1;
        for (size_t i = 0; i <= ultimo; ++i)
            q->Add(QStringLiteral("%1 = :%2%3").arg(QString::fromLatin1(itens[i].Coluna), QString::fromLatin1(itens[i].Param),
                                                   i < ultimo ? QStringLiteral(",") : QString()));
        for (const TItem &it : itens) {
            Fb::TFbParam &p = q->Params().ParamByName(QString::fromLatin1(it.Param));
            if (it.Tipo == 'n') p.SetAsFloat(HttpJson::Number(json, it.Chave, resposta->Url()));
            else if (it.Tipo == 'i') p.SetAsInteger(HttpJson::Integer(json, it.Chave, resposta->Url()));
            else p.SetAsString(HttpJson::Text(json, it.Chave, resposta->Url()));
        }
        q->Exec(false);
        FStatus = QStringLiteral("Salvando parametro...");
        FAvancarProgresso = true;
        NotificarProgresso();
        ConcluirPasso(TTabelaSincronismo::Parametros, inicio, 1, QStringLiteral("Parametros sincronizados com sucesso!"));
    } catch (const Exception &e) {
        SairSeInterrompido();
        // Told by the step's own failure: the row of it that a full disk refuses too fails otherwise.
        const bool semEspaco = AnotarSemEspaco(SemEspaco(e));
        FalharPasso(TTabelaSincronismo::Parametros, inicio, QStringLiteral("Atualização de parametros falhou: ") + e.Message());
        if (semEspaco) throw;
    }
}

void TAtualizacaoBancoLocal::AtualizarLimites()
{
    const QString porLinha = QStringLiteral("Salvando limites de forma de pagamento [%1]...");
    const QString lote = QStringLiteral("Gravando lote de limites de formas de pagamento no banco de dados...");
    TDateTime inicio = Rtl::Now();
    try {
        IniciarPasso(TTabelaSincronismo::LimitesTipoPagamento,
                     QStringLiteral("Verificando última sincronização de limites de formas de pagamento..."));
        const auto qtd = FQuantidades.find(QStringLiteral("TPP"));
        const TDateTime desde =
            ObterUltimaSincronizacao(TTabelaSincronismo::LimitesTipoPagamento, qtd == FQuantidades.end() ? -1 : qtd->second);
        FStatus = QStringLiteral("Consultando dados de limites de formas de pagamento mais recentes no servidor...");
        FAvancarProgresso = true;
        NotificarProgresso();
        IResponsePtr resposta = ConsultarJson(
            QStringLiteral("/limitesTipoDePagamento"),
            QStringLiteral("Não foi possível pesquisar por atualizações de limites de formas de pagamento..."), true, desde);
        if (!resposta) return;
        inicio = LerDataHoraSincronismo(resposta->Header(CabecalhoSincronismo));
        const QString url = resposta->Url();
        const nlohmann::json &faixas = HttpJson::Member(resposta->JSONObject(), "limiteValores", url);
        if (!faixas.is_array()) throw EHttpReply(QStringLiteral("\"limiteValores\" não é uma lista em %1").arg(url), url);
        const int nFaixas = static_cast<int>(faixas.size());
        FStatus = QStringLiteral("Salvando atualização de limites de formas de pagamento...");
        FAvancarProgresso = false;
        FProgressoTotal = nFaixas;
        NotificarProgresso();

        IQueryEnginePtr q = TQueryEngine::New(FBanco.get());
        q->Reset()
            .Add(QStringLiteral("UPDATE OR INSERT INTO TPPTARVONDOVAL("))
            .Add(QStringLiteral("ID, CADCODIGO, VLRINICIAL, VLRFINAL, VLRMINPARCELA, TIPOOPE, APLICARPARA, STATUS"))
            .Add(QStringLiteral(") VALUES ("))
            .Add(QStringLiteral(":ID, :CADCODIGO, :VLRINICIAL, :VLRFINAL, :VLRMINPARCELA, :TIPOOPE, :APLICARPARA, :STATUS"))
            .Add(QStringLiteral(")"));
        NotificarProgresso();
        Fb::TFbParams &p = q->Params();
        for (int i = 0; i < nFaixas; ++i) {
            const nlohmann::json &f = faixas[static_cast<size_t>(i)];
            const int64_t id = HttpJson::Integer(f, "id", url);
            FStatus = porLinha.arg(id);
            FAvancarProgresso = true;
            NotificarProgresso(false);
            p.SetArraySize(i + 1);
            p.ParamByName(QStringLiteral("ID")).SetAsIntegers(i, id);
            p.ParamByName(QStringLiteral("CADCODIGO")).SetAsIntegers(i, HttpJson::Integer(f, "cadCodigo", url));
            p.ParamByName(QStringLiteral("VLRINICIAL")).SetAsFloats(i, HttpJson::Number(f, "valorInicial", url));
            p.ParamByName(QStringLiteral("VLRFINAL")).SetAsFloats(i, HttpJson::Number(f, "valorFinal", url));
            p.ParamByName(QStringLiteral("VLRMINPARCELA")).SetAsFloats(i, HttpJson::Number(f, "valorMinParcela", url));
            p.ParamByName(QStringLiteral("TIPOOPE")).SetAsStrings(i, HttpJson::Text(f, "tipoOperacao", url));
            p.ParamByName(QStringLiteral("APLICARPARA")).SetAsStrings(i, HttpJson::Text(f, "aplicarPara", url));
            p.ParamByName(QStringLiteral("STATUS")).SetAsStrings(i, HttpJson::Text(f, "status", url));
        }
        if (nFaixas > 0) {
            FStatus = lote;
            q->Exec(false);
            FAvancarProgresso = false;
            NotificarProgresso();
        }

        IQueryEnginePtr q2 = TQueryEngine::New(FBanco.get());
        q2->Reset()
            .Add(QStringLiteral("UPDATE OR INSERT INTO TPPTARVONDO("))
            .Add(QStringLiteral("ID, TPPTARVONDOVALID, TPPCODIGO, STATUS"))
            .Add(QStringLiteral(") VALUES ("))
            .Add(QStringLiteral(":ID, :TPPTARVONDOVALID, :TPPCODIGO, :STATUS"))
            .Add(QStringLiteral(")"));
        Fb::TFbParams &p2 = q2->Params();
        int j = 0;
        for (const nlohmann::json &f : faixas) {
            const nlohmann::json &formas = HttpJson::Member(f, "formasPagamento", url);
            if (!formas.is_array()) throw EHttpReply(QStringLiteral("\"formasPagamento\" não é uma lista em %1").arg(url), url);
            FProgressoTotal = static_cast<int>(formas.size());
            NotificarProgresso();
            const int64_t faixa = HttpJson::Integer(f, "id", url);
            for (const nlohmann::json &fp : formas) {
                const int64_t id = HttpJson::Integer(fp, "id", url);
                FStatus = porLinha.arg(id);
                FAvancarProgresso = true;
                NotificarProgresso(false);
                p2.SetArraySize(j + 1);
                p2.ParamByName(QStringLiteral("ID")).SetAsIntegers(j, id);
                p2.ParamByName(QStringLiteral("TPPTARVONDOVALID")).SetAsIntegers(j, faixa);
                p2.ParamByName(QStringLiteral("TPPCODIGO")).SetAsIntegers(j, HttpJson::Integer(fp, "tppCodigo", url));
                p2.ParamByName(QStringLiteral("STATUS")).SetAsStrings(j, HttpJson::Text(fp, "status", url));
                ++j;
            }
        }
        if (j > 0) {
            FStatus = lote;
            FAvancarProgresso = false;
            NotificarProgresso();
            q2->Exec(false);
        }
        ConcluirPasso(TTabelaSincronismo::LimitesTipoPagamento, inicio, nFaixas,
                      QStringLiteral("Limites de formas de pagamento sincronizadas com sucesso!"));
    } catch (const Exception &e) {
        SairSeInterrompido();
        // Told by the step's own failure: the row of it that a full disk refuses too fails otherwise.
        const bool semEspaco = AnotarSemEspaco(SemEspaco(e));
        FalharPasso(TTabelaSincronismo::LimitesTipoPagamento, inicio,
                    QStringLiteral("Atualização de formas de pagamento falhou: ") + e.Message());
        if (semEspaco) throw;
    }
}
