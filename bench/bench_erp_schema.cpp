// The ERP schema updater's table steps through a Firebird server on loopback, as the mail program
// reaches the ERP databases. Targets: databases already up to date <= 2 s per run (a start: new
// attachments, then the eight steps), fresh databases <= 15 s. Each figure is printed beside its
// target as a ratio (below 1 is within the target). "Dados" runs go through the mail program's data
// layer (its modules, executors and probe runs), as the program does; the others straight on
// Firebird attachments.
#include "BenchSupport.h"
#include "ErpSchema.Db.Dados.h"
#include "ErpSchema.Db.h"
#include "Fb.Connection.h"
#include "Rtl.Cp1252.h"
#include "U_ARQUIVOS.h"
#include "uAjustesBanco.h"
#include "uModulosDados.h"
#include "uVariaveis.h"
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct TServidor {
    QTemporaryDir Pasta;
    int Porta = 0;
    QString Senha, Raiz;
    bool Ok = false;

    // A path as one word of the shell, whatever it holds (quotes too).
    static QString Palavra(QString caminho)
    {
        caminho.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        return QLatin1Char('\'') + caminho + QLatin1Char('\'');
    }

    TServidor() {
        // the server runs as the firebird user, which must reach its folder inside this one
        QFile::setPermissions(Pasta.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                                | QFileDevice::ExeGroup);
        const QString script = QStringLiteral(TV_SOURCE_DIR "/scripts/firebird-server.sh");
        const QByteArray cmd = (QStringLiteral("bash ") + Palavra(script) + QStringLiteral(" start ") + Palavra(Pasta.path())
                                + QStringLiteral(" >/dev/null")).toUtf8();
        if (std::system(cmd.constData()) != 0) return;
        QFile f(Pasta.filePath(QStringLiteral("state")));
        if (!f.open(QIODevice::ReadOnly)) return;
        for (const auto &l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            if (l.startsWith(QLatin1String("port="))) Porta = l.mid(5).toInt();
            else if (l.startsWith(QLatin1String("password="))) Senha = l.mid(9);
            else if (l.startsWith(QLatin1String("root="))) Raiz = l.mid(5);
        }
        Ok = Porta > 0;
    }
    ~TServidor() {
        const QByteArray cmd = (QStringLiteral("bash ") + Palavra(QStringLiteral(TV_SOURCE_DIR "/scripts/firebird-server.sh"))
                                + QStringLiteral(" stop ") + Palavra(Pasta.path()) + QStringLiteral(" >/dev/null")).toUtf8();
        [[maybe_unused]] const int rc = std::system(cmd.constData());
    }
    Fb::TFbConnectOptions Opcoes(const QString &arquivo) const {
        Fb::TFbConnectOptions o;
        o.Server = QStringLiteral("127.0.0.1");
        o.Port = Porta;
        o.Database = Raiz + QStringLiteral("/data/") + arquivo;
        o.UserName = QStringLiteral("SYSDBA");
        o.Password = Senha;
        o.OpenOrCreate = true;
        return o;
    }
};

TServidor &Servidor() {
    static TServidor s;
    return s;
}

// One start of the updater on three databases named after `base`: new attachments, the table steps.
void Executa(const QString &base) {
    const auto &s = Servidor();
    ErpSchema::TErpBancoFb banco({base + QStringLiteral(".FDB"), base + QStringLiteral("IMG.FDB"), base + QStringLiteral("LOG.FDB")},
                                 [&s](const QString &nome) { return std::make_unique<Fb::TFbConnection>(s.Opcoes(nome)); });
    TF_ARQUIVOS arquivos(banco);
    arquivos.DefineCodigoEmpresa(QStringLiteral("1"));
    arquivos.VERIFICA_TABELAS1();
}

// Points the mail program's data layer at the three databases named after `base` (CONFIG.INI in
// a work folder, the session globals, the administrator's password).
void ApontaDados(const QString &base) {
    const auto &s = Servidor();
    static QTemporaryDir trabalho;
    const QString nomes[] = {base + QStringLiteral(".FDB"), base + QStringLiteral("IMG.FDB"), base + QStringLiteral("LOG.FDB")};
    const QString caminho = QStringLiteral("127.0.0.1/%1:%2/data/").arg(s.Porta).arg(s.Raiz);
    QFile config(trabalho.filePath(QStringLiteral("CONFIG.INI")));
    if (config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        config.write(Rtl::ToCp1252(QStringLiteral("001      BDADOS     ") + nomes[0] + QStringLiteral("\r\n001      BDADOSPATH ")
                                   + caminho + QStringLiteral("\r\n")));
    config.close();
    AjustesBanco().PastaTrabalho = trabalho.path();
    AjustesBanco().SenhaAdministrador = s.Senha;
    TVariaveis &v = Variaveis();
    v.BancoDados = nomes[0];
    v.BancoImagens = nomes[1];
    v.BancoLog = nomes[2];
    v.CaminhoBanco = caminho;
    v.ServidorBanco = QStringLiteral("127.0.0.1");
    v.PortaBanco = s.Porta;
}

// The same start through the mail program's data layer: its three modules (new attachments), the
// adapter over them, the table steps.
void ExecutaDados(const QString &base) {
    const auto &s = Servidor();
    for (const QString &sufixo : {QStringLiteral(".FDB"), QStringLiteral("IMG.FDB"), QStringLiteral("LOG.FDB")}) {
        Fb::TFbConnection c(s.Opcoes(base + sufixo));  // the layer opens databases, it does not create them
        c.Open();
    }
    ApontaDados(base);
    TModulosDados modulos;
    ErpSchema::TErpBancoDados banco;
    TF_ARQUIVOS arquivos(banco);
    arquivos.DefineCodigoEmpresa(QStringLiteral("1"));
    arquivos.VERIFICA_TABELAS1();
}

double Segundos(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Razao(benchmark::State &state, double total, double alvo) {
    const double media = total / double(state.iterations());
    state.counters["s_per_run"] = media;
    state.counters["target_s"] = alvo;
    state.counters["ratio"] = media / alvo;
}

// False, with the benchmark skipped, when the loopback server did not start.
bool ComServidor(benchmark::State &state) {
    if (!Servidor().Ok) {
        state.SkipWithError("no loopback Firebird server");
        return false;
    }
    return true;
}

// Times each run of `executa` and sets the figures against `alvo` seconds.
template <class F>
void Mede(benchmark::State &state, double alvo, F &&executa) {
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        executa();
        total += Segundos(t0);
    }
    Razao(state, total, alvo);
}

using TExecuta = void (*)(const QString &);

void TabelasAtualizadas(benchmark::State &state, TExecuta executa, const QString &base) {
    if (!ComServidor(state)) return;
    executa(base);  // creates
    executa(base);  // the columns only added to existing tables
    Mede(state, 2.0, [&] { executa(base); });
}

void BancosNovos(benchmark::State &state, TExecuta executa, const QString &prefixo) {
    if (!ComServidor(state)) return;
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const QString base = prefixo + QString::number(++n);
        const auto t0 = std::chrono::steady_clock::now();
        executa(base);
        total += Segundos(t0);
    }
    Razao(state, total, 15.0);
}

void BM_TabelasAtualizadas(benchmark::State &state) { TabelasAtualizadas(state, &Executa, QStringLiteral("ATUAL")); }
void BM_TabelasAtualizadasDados(benchmark::State &state) { TabelasAtualizadas(state, &ExecutaDados, QStringLiteral("DATUAL")); }
void BM_BancosNovos(benchmark::State &state) { BancosNovos(state, &Executa, QStringLiteral("NOVO")); }
void BM_BancosNovosDados(benchmark::State &state) { BancosNovos(state, &ExecutaDados, QStringLiteral("DNOVO")); }
BENCHMARK(BM_TabelasAtualizadas)->Iterations(BenchCurto::Vezes(5))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TabelasAtualizadasDados)->Iterations(BenchCurto::Vezes(5))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BancosNovos)->Iterations(BenchCurto::Vezes(2))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BancosNovosDados)->Iterations(BenchCurto::Vezes(2))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) { return RunBenchmarks(argc, argv); }

// ---- the whole chain, as the mail program's start-up runs it: sequences, tables, the objects
// after them, triggers, procedures, then the default rows. Targets: up to date <= 3 s; a fresh set
// of three databases, created on the server and filled as a first start does, <= 30 s. The
// up-to-date run on the data layer is also printed as a ratio to the same run with one catalogue
// probe per object (run it with --benchmark_filter=CadeiaAtualizadaDados).
#include "ErpAtualizador.h"
#include "ErpPassos.h"
#include "U_ARQUIVOS.Objetos.h"

namespace {

void Cadeia(const QString &base, bool cria) {
    const auto &s = Servidor();
    auto opcoes = [&s](const QString &nome) {
        auto o = s.Opcoes(nome);
        o.OpenOrCreate = false;
        return o;
    };
    ErpSchema::TErpBancoFb banco({base + QStringLiteral(".FDB"), base + QStringLiteral("IMG.FDB"), base + QStringLiteral("LOG.FDB")},
                                 [opcoes](const QString &nome) { return std::make_unique<Fb::TFbConnection>(opcoes(nome)); });
    TF_ARQUIVOS arquivos(banco);
    TVerificaObjetos objetos(arquivos, banco);
    objetos.DefineCodigoEmpresa(QStringLiteral("1"));
    ErpSchema::TAtualizadorErp d(banco, arquivos);
    ErpSchema::LigaPassosObjetos(d, objetos);
    d.DefineConexaoDireta([&banco](const QString &b) -> Fb::TFbConnection & { return banco.Conexao(b); });
    if (cria) {
        const QString caminho = QStringLiteral("127.0.0.1/%1:%2/data/").arg(s.Porta).arg(s.Raiz);
        for (const QString &sufixo : {QStringLiteral(".FDB"), QStringLiteral("IMG.FDB"), QStringLiteral("LOG.FDB")})
            d.CriaBanco(caminho, base + sufixo, QStringLiteral("SYSDBA"), s.Senha);
        d.VERIFICA_TABELAS1();  // right after the creation
    }
    d.VERIFICA_TABELAS1();
    d.CRIA_REGISTROS_PADROES();
}

void BM_CadeiaAtualizada(benchmark::State &state) {
    if (!ComServidor(state)) return;
    Cadeia(QStringLiteral("CADEIA"), true);
    Mede(state, 3.0, [] { Cadeia(QStringLiteral("CADEIA"), false); });
}
BENCHMARK(BM_CadeiaAtualizada)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();

// The same up-to-date chain as the program runs it: on the data layer's modules, executors and
// probe runs (the databases made by the direct chain above). `porObjeto`: the probes ask the
// database one object at a time instead of reading the catalogue once per step.
void CadeiaDados(const QString &base, bool porObjeto = false) {
    ApontaDados(base);
    TModulosDados modulos;
    ErpSchema::TErpBancoDados banco;
    TF_ARQUIVOS arquivos(banco);
    TVerificaObjetos objetos(arquivos, banco);
    objetos.DefineCodigoEmpresa(QStringLiteral("1"));
    ErpSchema::TAtualizadorErp d(banco, arquivos);
    ErpSchema::LigaPassosObjetos(d, objetos);
    d.DefineSondagemPorObjeto(porObjeto);
    d.DefineConexaoDireta([&banco](const QString &b) -> Fb::TFbConnection & { return banco.Conexao(b); });
    d.VERIFICA_TABELAS1();
    d.CRIA_REGISTROS_PADROES();
}

// CADEIAD, built once and brought up to date.
const QString &CadeiaD() {
    static const QString base = [] {
        const QString b = QStringLiteral("CADEIAD");
        Cadeia(b, true);
        CadeiaDados(b);
        return b;
    }();
    return base;
}

double GPorObjeto = 0;  // seconds per up-to-date run with one probe per object

// The baseline: the up-to-date chain asking the catalogue one object at a time.
void BM_CadeiaAtualizadaDadosPorObjeto(benchmark::State &state) {
    if (!ComServidor(state)) return;
    CadeiaD();
    Mede(state, 3.0, [] { CadeiaDados(CadeiaD(), true); });
    GPorObjeto = state.counters["s_per_run"];
}
BENCHMARK(BM_CadeiaAtualizadaDadosPorObjeto)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's chain: the catalogue read once per step; beside the target, the ratio to the
// baseline above ("vs_per_object", below 1 is faster).
void BM_CadeiaAtualizadaDados(benchmark::State &state) {
    if (!ComServidor(state)) return;
    CadeiaD();
    Mede(state, 3.0, [] { CadeiaDados(CadeiaD()); });
    if (GPorObjeto > 0) state.counters["vs_per_object"] = state.counters["s_per_run"] / GPorObjeto;
}
BENCHMARK(BM_CadeiaAtualizadaDados)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CadeiaBancosNovos(benchmark::State &state) {
    if (!ComServidor(state)) return;
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const QString base = QStringLiteral("CRIADO%1").arg(++n);
        const auto t0 = std::chrono::steady_clock::now();
        Cadeia(base, true);
        total += Segundos(t0);
    }
    Razao(state, total, 30.0);
}
BENCHMARK(BM_CadeiaBancosNovos)->Iterations(BenchCurto::Vezes(1))->Unit(benchmark::kMillisecond)->UseRealTime();

// How a first start treats the forced writes of the databases it creates.
enum class TEscrita {
    Programa,  // as the program: created with them off, switched on once built
    Desligada, // off throughout: the floor
    Ligada,    // on throughout: every commit waits on the disk (as the program did before)
};

// A first start on new databases: the three databases created on the server, then `cadeia` (the
// chain and the default rows) on them. Besides the time, the transactions the run left in the main
// database ("tx_per_run"), which show two runs doing the same work.
template <class F>
void PrimeiraPartida(benchmark::State &state, const QString &prefixo, F &&cadeia, TEscrita escrita = TEscrita::Programa) {
    if (!ComServidor(state)) return;
    const auto &s = Servidor();
    const QString caminho = QStringLiteral("127.0.0.1/%1:%2/data/").arg(s.Porta).arg(s.Raiz);
    const QString sufixos[] = {QStringLiteral(".FDB"), QStringLiteral("IMG.FDB"), QStringLiteral("LOG.FDB")};
    int n = 0;
    double transacoes = 0;
    Mede(state, 30.0, [&] {
        const QString base = prefixo + QString::number(++n);
        {
            // The program's creation (the driver's), which leaves the forced writes off.
            ErpSchema::TErpBancoFb banco({}, [](const QString &) -> std::unique_ptr<Fb::TFbConnection> { return nullptr; });
            TF_ARQUIVOS arquivos(banco);
            ErpSchema::TAtualizadorErp d(banco, arquivos);
            for (const QString &sufixo : sufixos) {
                d.CriaBanco(caminho, base + sufixo, QStringLiteral("SYSDBA"), s.Senha);
                if (escrita == TEscrita::Ligada)
                    ErpSchema::EscritaForcadaFirebird(caminho + base + sufixo, QStringLiteral("SYSDBA"), s.Senha, true);
            }
        }
        cadeia(base);
        if (escrita == TEscrita::Programa)
            for (const QString &sufixo : sufixos)
                ErpSchema::EscritaForcadaFirebird(caminho + base + sufixo, QStringLiteral("SYSDBA"), s.Senha, true);
        Fb::TFbConnection c(s.Opcoes(base + QStringLiteral(".FDB")));
        const Fb::TFbResult r = c.OpenQuery(QStringLiteral("SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE"));
        if (!r.Rows.empty()) transacoes += double(r.Rows[0][0].AsInt64());
    });
    state.counters["tx_per_run"] = transacoes / double(state.iterations());
}

double GNovosPorObjeto = 0;  // seconds per first start with one probe per object
double GNovosDireto = 0;     // seconds per first start on direct attachments
double GNovosSemEscrita = 0; // seconds per first start with forced writes off throughout

void BM_PrimeiraPartidaDadosPorObjeto(benchmark::State &state) {
    PrimeiraPartida(state, QStringLiteral("NOVOOBJ"), [](const QString &b) { CadeiaDados(b, true); });
    GNovosPorObjeto = state.counters["s_per_run"];
}
BENCHMARK(BM_PrimeiraPartidaDadosPorObjeto)->Iterations(BenchCurto::Vezes(2))->Unit(benchmark::kMillisecond)->UseRealTime();

// The same first start on direct attachments, without the data layer: what the server's own work
// costs on this machine at the time of the run.
void BM_PrimeiraPartidaDireta(benchmark::State &state) {
    PrimeiraPartida(state, QStringLiteral("NOVODIR"), [](const QString &b) { Cadeia(b, false); });
    GNovosDireto = state.counters["s_per_run"];
}
BENCHMARK(BM_PrimeiraPartidaDireta)->Iterations(BenchCurto::Vezes(2))->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of the program's first start: the same run with the forced writes off throughout.
void BM_PrimeiraPartidaDadosSemEscritaForcada(benchmark::State &state) {
    PrimeiraPartida(state, QStringLiteral("NOVOSEM"), [](const QString &b) { CadeiaDados(b, false); }, TEscrita::Desligada);
    GNovosSemEscrita = state.counters["s_per_run"];
}
BENCHMARK(BM_PrimeiraPartidaDadosSemEscritaForcada)->Iterations(BenchCurto::Vezes(2))->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's first start, beside the 30 s target, the same run with forced writes off throughout
// ("vs_no_forced_writes", target <= 1.2), the baseline with one probe per object ("vs_per_object")
// and the direct attachments ("vs_direct"); below 1 is faster. Run it with
// --benchmark_filter=PrimeiraPartida.
void BM_PrimeiraPartidaDados(benchmark::State &state) {
    PrimeiraPartida(state, QStringLiteral("NOVOPASSO"), [](const QString &b) { CadeiaDados(b, false); });
    if (GNovosSemEscrita > 0) {
        state.counters["vs_no_forced_writes"] = state.counters["s_per_run"] / GNovosSemEscrita;
        state.counters["target_vs_no_forced_writes"] = 1.2;
    }
    if (GNovosPorObjeto > 0) state.counters["vs_per_object"] = state.counters["s_per_run"] / GNovosPorObjeto;
    if (GNovosDireto > 0) state.counters["vs_direct"] = state.counters["s_per_run"] / GNovosDireto;
}
BENCHMARK(BM_PrimeiraPartidaDados)->Iterations(BenchCurto::Vezes(2))->Unit(benchmark::kMillisecond)->UseRealTime();

// The first start as it was, every commit forced to disk (minutes on a busy disk): the figure the
// program's start is rid of ("vs_program", the ratio to the run above).
void BM_PrimeiraPartidaDadosComEscritaForcada(benchmark::State &state) {
    PrimeiraPartida(state, QStringLiteral("NOVOCOM"), [](const QString &b) { CadeiaDados(b, false); }, TEscrita::Ligada);
}
BENCHMARK(BM_PrimeiraPartidaDadosComEscritaForcada)->Iterations(BenchCurto::Vezes(1))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The share of the up-to-date chain that the triggers and the default rows take (their probes
// and reads only), beside the same 3 s target.
void BM_GatilhosERegistrosAtualizados(benchmark::State &state) {
    if (!ComServidor(state)) return;
    const auto &s = Servidor();
    const QString base = QStringLiteral("CADEIA");
    ErpSchema::TErpBancoFb banco({base + QStringLiteral(".FDB"), base + QStringLiteral("IMG.FDB"), base + QStringLiteral("LOG.FDB")},
                                 [&s](const QString &nome) { return std::make_unique<Fb::TFbConnection>(s.Opcoes(nome)); });
    TF_ARQUIVOS arquivos(banco);
    ErpSchema::TAtualizadorErp d(banco, arquivos);
    Mede(state, 3.0, [&d] {
        d.VERIFICA_TRIGGERS();
        d.CRIA_REGISTROS_PADROES();
    });
}
BENCHMARK(BM_GatilhosERegistrosAtualizados)->Iterations(BenchCurto::Vezes(5))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
