// "Atualizar dados" on a catalogue of 100,000 products: the whole chain of download steps against a
// loopback backend whose products changed in 5 rows, then the main window's reload of its lists
// (CarregarListas, as its idle handler does after a download), beside the same chain with nothing
// changed. Rounds alternate the two; each figure is the median of its rounds. Printed: the delta's
// time against the unchanged run (target <= 1.10, the few rows cost next to nothing), each part of
// the time (row estimates, requests, writes and log rows, reload), and the peak memory of the reload
// above the memory the process held before it, beside the memory of the lists themselves (target:
// the reload holds no second copy, growth <= 0.5 of the lists).
// Two users: a sales representative, and a customer whose parameters show sale prices with a
// mark-up of 15 %, for whom the products step ends with the mark-up of the catalogue.
#include "BenchCatalogoMenu.h"
#include "BenchHttp.h"
#include "BenchMemoria.h"
#include "BenchSupport.h"

#include "Ds.Stream.h"
#include "Infra.Configuracoes.h"
#include "Infra.SysInfo.h"
#include "Tarvondo.AplicacaoPrecoClienteFinal.h"
#include "Tarvondo.Database.Update.h"
#include "Tarvondo.Database.h"
#include "Tarvondo.Sessao.h"
#include "Tarvondo.TipoUsuario.Enum.h"
#include "EditVyr.h"
#include "U_MENU.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRadioButton>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr int kMudados = 5;

TFieldType Tipo(TTipoCampoPasso t)
{
    switch (t) {
    case TTipoCampoPasso::Inteiro: return TFieldType::ftInteger;
    case TTipoCampoPasso::Flutuante:
    case TTipoCampoPasso::Numero: return TFieldType::ftFloat;
    case TTipoCampoPasso::Data: return TFieldType::ftDate;
    case TTipoCampoPasso::DataHora: return TFieldType::ftDateTime;
    default: return TFieldType::ftString;
    }
}

// A step's data set with rows 1..n (codes and keys equal to the row number).
QByteArray Tabela(const TPassoDownload &p, int n)
{
    TDataSet ds;
    std::vector<TTipoCampoPasso> tipos;
    QStringList campos;
    for (const TColunaPasso &c : p.Colunas) {
        if (c.Campo.isEmpty() || campos.contains(c.Campo, Qt::CaseInsensitive)) continue;
        campos << c.Campo;
        ds.AddFieldDef(c.Campo, Tipo(c.Tipo));
        tipos.push_back(c.Tipo);
    }
    ds.CreateDataSet();
    const TDateTime hoje = Rtl::EncodeDate(2026, 12, 1);
    ds.AppendRows([&](TRowWriter &w) {
        for (int i = 1; i <= n; ++i) {
            for (size_t c = 0; c < tipos.size(); ++c) {
                const int k = static_cast<int>(c);
                switch (tipos[c]) {
                case TTipoCampoPasso::Inteiro: w.SetInt(k, i); break;
                case TTipoCampoPasso::Flutuante:
                case TTipoCampoPasso::Numero: w.SetDouble(k, i * 0.25 + static_cast<double>(c)); break;
                case TTipoCampoPasso::Data:
                case TTipoCampoPasso::DataHora: w.SetDouble(k, hoje); break;
                default: w.SetString(k, QStringLiteral("MUDADO-%1").arg(i)); break;
                }
            }
            w.Post();
        }
    });
    return TCborDataSetEncoder::Encode(ds);
}

// Every path of the chain; the products answer `Mudados()` rows, every other table none.
struct TBackend : TServidorHttpLocal {
    std::map<std::string, std::string> Vazias, ProdutosMudados;
    std::mutex Mutex;
    bool Delta = false;

    TBackend()
    {
        for (const auto &[tabela, p] : PassosDownload()) {
            const std::string caminho = "/tarvondo" + p.Caminho.toStdString();
            Vazias[caminho] = Tabela(p, 0).toStdString();
            if (tabela == TTabelaSincronismo::Produtos) ProdutosMudados[caminho] = Tabela(p, kMudados).toStdString();
            Server.Get(caminho, [this, caminho](const httplib::Request &, httplib::Response &res) {
                std::lock_guard<std::mutex> l(Mutex);
                const auto m = ProdutosMudados.find(caminho);
                res.set_header("X-DataHora-Sincronismo", "12/12/2026 10:00:00");
                res.set_content(Delta && m != ProdutosMudados.end() ? m->second : Vazias[caminho], "application/cbor");
            });
        }
        Server.Get("/tarvondo/parametros", [](const httplib::Request &, httplib::Response &res) {
            nlohmann::json j;
            for (const char *k : {"perc_desc_avista", "perc_desc_aprazo", "perc_desc_avista_varejo", "perc_desc_aprazo_varejo",
                                  "dif_max_perc_per", "vlr_min_faturamento", "vlr_min_desc_atacado", "vlr_min_desc_men_atacado",
                                  "vlr_maximo_cupom", "vlr_alerta_cupom", "qtde_maxima_item_cupom"})
                j[k] = 1;
            for (const char *k : {"mensagem_orcamento", "msg_primeiro_cliente", "msg_cliente_preco_fora_estado",
                                  "msg_sobre_frete_cliente", "msg_requisitos_sistema", "coluna_preco_cliente",
                                  "envio_ped_tarvondo_assinc", "liberar_garantia_cliente", "liberar_devolucao_cliente",
                                  "liberar_garantia_representante", "liberar_devolucao_representante",
                                  "saldo_produto_habilitar_reserva"})
                j[k] = "NAO";
            res.set_header("X-DataHora-Sincronismo", "12/12/2026 10:00:00");
            res.set_content(j.dump(), "application/json");
        });
        Server.Get("/tarvondo/limitesTipoDePagamento", [](const httplib::Request &, httplib::Response &res) {
            res.set_header("X-DataHora-Sincronismo", "12/12/2026 10:00:00");
            res.set_content(R"({"limiteValores": []})", "application/json");
        });
        Ouvir();
    }
    ~TBackend() { Parar(); }
    void SetDelta(bool v)
    {
        std::lock_guard<std::mutex> l(Mutex);
        Delta = v;
    }
};


struct TAmbiente {
    QTemporaryDir Dir;
    std::unique_ptr<TF_MENU> Menu;
    long ListasKb = 0;  // what loading the lists the first time added to the process

    TAmbiente(int porta, bool cliente)
    {
        SystemInfo.fAppPath = Dir.path() + QLatin1Char('/');
        TDependenciasMenu d;
        d.Configuracoes = std::make_shared<TConfiguracoesApp>(Dir.filePath(QStringLiteral("App.Tarvondo.ini")));
        const QString host = QStringLiteral("http://127.0.0.1:%1").arg(porta);
        d.Configuracoes->Gravar(Configuracoes::HostBackend, host);
        d.Configuracoes->Gravar(Configuracoes::HostServicoIP, host);
        d.PastaTrabalho = Dir.path();
        Menu = std::make_unique<TF_MENU>(std::move(d));
        TDadosSessao &s = Menu->Sessao();
        TBancoDeDados(s.RepositorioLocal(), s).VerficarBancoDeDados();
        PreencheCatalogo(*s.RepositorioLocal());
        auto u = std::make_unique<TUsuario>();
        u->SetTipo(cliente ? TTipoUsuario::Cliente : TTipoUsuario::Vendedor);
        u->SetEmail(QStringLiteral("ana@loja.com.br"));
        if (cliente) u->SetCodigoCadastro(7);
        s.SetUsuario(std::move(u));
        if (cliente) {
            // Net, package and promotion prices as a customer's catalogue has them, and the mark-up the
            // price settings window applied once.
            TDbEngineAbstract &b = *s.RepositorioLocal();
            b.ExecSQL(QStringLiteral("INSERT INTO PAR (ID) SELECT 1 FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM PAR)"));
            b.ExecSQL(QStringLiteral("UPDATE PAR SET MOSTRAR_PRECO_ABA_PRODUTO = 'VENDA', MARKUP_CLIENTE = 15"));
            b.ExecSQL(QStringLiteral("UPDATE PRO SET PRECO_LIQ_APRAZO = IIF(MOD(CODIGO, 3) = 0, NULL, PRO_PVN * 0.9), "
                                     "PRO_PACOTE = PRO_PVN * 10, PRECO_PCT_LIQ_APRAZO = IIF(MOD(CODIGO, 2) = 0, PRO_PVN * 9, 0), "
                                     "PRECOPROMOCAO = IIF(MOD(CODIGO, 10) = 0, PRO_PVN * 0.8, NULL)"));
            TAplicacaoPrecoClienteFinal(s).AplicarAcrescimo(15);
        }
        Menu->EditDataIni->SetDate(Rtl::Date() - 30);
        Menu->EditDataFin->SetDate(Rtl::Date());
        Menu->rbTodosPedidos->setChecked(true);
        Menu->show();
        const long antes = Bench::KbDe("VmRSS:");
        Menu->CarregarListas();  // the lists as the user works with them
        QCoreApplication::processEvents();
        ListasKb = Bench::KbDe("VmRSS:") - antes;
    }
};

struct TRodada {
    double Estimativas = 0, Requisicoes = 0, Gravacao = 0, Recarga = 0;
    double Total() const { return Estimativas + Requisicoes + Gravacao + Recarga; }
    double AntesKb = 0, PicoKb = 0;
};

// One "Atualizar dados": the chain to its end, then the reload of the lists.
TRodada Rodar(TAmbiente &a)
{
    TRodada r;
    TDadosSessao &s = a.Menu->Sessao();
    TAtualizacaoBancoLocal t(s);
    QElapsedTimer relogio;
    qint64 primeiro = -1;    // the first report's time: the estimates end there
    qint64 requisicoes = 0;  // from each "querying" report to the one after the reply
    qint64 consultando = -1;
    t.SetOnProgressoAtualizacao([&](TTabelaSincronismo, const QString &m, int, bool, TEstagioSincronismo) {
        const qint64 agora = relogio.nsecsElapsed();
        if (primeiro < 0) primeiro = agora;
        if (consultando >= 0) {
            requisicoes += agora - consultando;
            consultando = -1;
        }
        if (m.startsWith(QStringLiteral("Consultando"))) consultando = agora;
    });
    QEventLoop espera;
    QObject::connect(&t, &QThread::finished, &espera, &QEventLoop::quit);
    relogio.start();
    t.Atualizar();
    if (!t.isFinished()) espera.exec();
    const qint64 fimDownload = relogio.nsecsElapsed();
    r.Estimativas = primeiro / 1e9;
    r.Requisicoes = requisicoes / 1e9;
    r.Gravacao = (fimDownload - primeiro - requisicoes) / 1e9;
    r.AntesKb = Bench::KbDe("VmRSS:");
    Bench::ZeraPico();
    QElapsedTimer recarga;
    recarga.start();
    a.Menu->CarregarListas();
    QCoreApplication::processEvents();  // the grids painted with the new lists
    r.Recarga = recarga.nsecsElapsed() / 1e9;
    r.PicoKb = Bench::KbDe("VmHWM:");
    return r;
}

double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct TCaso {
    const char *Nome;
    std::vector<TRodada> Delta, Nada;
    long ListasKb = 0;
};
// Indexed by the benchmark's argument.
TCaso GCasos[2] = {{"sales representative"}, {"customer, sale prices with a 15 % mark-up"}};
// Made for a case on its first round, gone before the next case and before the application object.
std::unique_ptr<TBackend> GBackend;
std::unique_ptr<TAmbiente> GAmbiente;
int GCasoAmbiente = -1;

void BM_DeltaContraNada(benchmark::State &state)
{
    const int caso = static_cast<int>(state.range(0));
    if (!GBackend) GBackend = std::make_unique<TBackend>();
    if (GCasoAmbiente != caso) {
        GAmbiente.reset();
        malloc_trim(0);  // what the last case freed goes back, so this case's lists are measured afresh
        GAmbiente = std::make_unique<TAmbiente>(GBackend->Port, caso == 1);
        GCasoAmbiente = caso;
    }
    TBackend &backend = *GBackend;
    TAmbiente &ambiente = *GAmbiente;
    TCaso &c = GCasos[caso];
    c.ListasKb = ambiente.ListasKb;
    for (auto _ : state) {
        // The order turns each round, so that neither always follows the other.
        const bool deltaPrimeiro = c.Delta.size() % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const bool delta = (k == 0) == deltaPrimeiro;
            backend.SetDelta(delta);
            (delta ? c.Delta : c.Nada).push_back(Rodar(ambiente));
        }
        state.SetIterationTime(c.Delta.back().Total());
    }
}
BENCHMARK(BM_DeltaContraNada)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchCurto::Vezes(5));

void Imprimir(const TCaso &c)
{
    const std::vector<TRodada> &delta = c.Delta, &nada = c.Nada;
    auto mediana = [](const std::vector<TRodada> &v, double TRodada::*m) {
        std::vector<double> x;
        for (const TRodada &r : v) x.push_back(r.*m);
        return Mediana(x);
    };
    std::vector<double> razoes, total, totalNada;
    for (size_t i = 0; i < delta.size() && i < nada.size(); ++i) {
        razoes.push_back(delta[i].Total() / nada[i].Total());
        total.push_back(delta[i].Total());
        totalNada.push_back(nada[i].Total());
    }
    std::printf("\n%s: medians of %zu rounds (s)\n                                      estimates  requests  writes+log  reload   total\n", c.Nome,
                delta.size());
    for (const auto &[nome, v] : {std::pair{"5 products changed", &delta}, std::pair{"nothing changed   ", &nada}})
        std::printf("  %s                  %8.2f  %8.2f  %10.2f  %6.2f  %6.2f\n", nome, mediana(*v, &TRodada::Estimativas),
                    mediana(*v, &TRodada::Requisicoes), mediana(*v, &TRodada::Gravacao), mediana(*v, &TRodada::Recarga),
                    Mediana(v == &delta ? total : totalNada));
    std::printf("5-row delta %.2f s, nothing changed %.2f s: ratio %.2f (target <= 1.10)\n", Mediana(total), Mediana(totalNada),
                Mediana(razoes));
    std::vector<double> crescimento;
    for (const TRodada &r : delta) crescimento.push_back(r.PicoKb - r.AntesKb);
    const double cresceu = Mediana(crescimento);
    std::printf("reload: peak resident memory %.0f MB above the %.0f MB held before it; the lists take %.0f MB: "
                "growth %.2f of the lists (target <= 0.50, no second copy)\n",
                cresceu / 1024, mediana(delta, &TRodada::AntesKb) / 1024, c.ListasKb / 1024.0,
                cresceu / static_cast<double>(std::max(c.ListasKb, 1L)));
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitSystemInfo();
    RunBenchmarks(argc, argv);
    GAmbiente.reset();
    GBackend.reset();
    for (const TCaso &c : GCasos)
        if (!c.Delta.empty()) Imprimir(c);
    return 0;
}
