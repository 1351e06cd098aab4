// The ERP schema updater's table steps through a Firebird server on loopback, as the mail program
// reaches the ERP databases. Targets: databases already up to date <= 2 s per run (a start: new
// attachments, then the eight steps), fresh databases <= 15 s. Each figure is printed beside its
// target as a ratio (below 1 is within the target).
#include "BenchSupport.h"
#include "ErpSchema.Db.h"
#include "Fb.Connection.h"
#include "U_ARQUIVOS.h"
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

    TServidor() {
        // the server runs as the firebird user, which must reach its folder inside this one
        QFile::setPermissions(Pasta.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                                | QFileDevice::ExeGroup);
        const QString script = QStringLiteral(TV_SOURCE_DIR "/scripts/firebird-server.sh");
        const QByteArray cmd = (QStringLiteral("bash '") + script + QStringLiteral("' start '") + Pasta.path()
                                + QStringLiteral("' >/dev/null")).toUtf8();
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
        const QByteArray cmd = (QStringLiteral("bash '") + QStringLiteral(TV_SOURCE_DIR "/scripts/firebird-server.sh")
                                + QStringLiteral("' stop '") + Pasta.path() + QStringLiteral("' >/dev/null")).toUtf8();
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

double Segundos(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Razao(benchmark::State &state, double total, double alvo) {
    const double media = total / double(state.iterations());
    state.counters["s_per_run"] = media;
    state.counters["target_s"] = alvo;
    state.counters["ratio"] = media / alvo;
}

void BM_TabelasAtualizadas(benchmark::State &state) {
    if (!Servidor().Ok) {
        state.SkipWithError("no loopback Firebird server");
        return;
    }
    Executa(QStringLiteral("ATUAL"));  // creates
    Executa(QStringLiteral("ATUAL"));  // the columns only added to existing tables
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Executa(QStringLiteral("ATUAL"));
        total += Segundos(t0);
    }
    Razao(state, total, 2.0);
}
BENCHMARK(BM_TabelasAtualizadas)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BancosNovos(benchmark::State &state) {
    if (!Servidor().Ok) {
        state.SkipWithError("no loopback Firebird server");
        return;
    }
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const QString base = QStringLiteral("NOVO%1").arg(++n);
        const auto t0 = std::chrono::steady_clock::now();
        Executa(base);
        total += Segundos(t0);
    }
    Razao(state, total, 15.0);
}
BENCHMARK(BM_BancosNovos)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) { return RunBenchmarks(argc, argv); }
