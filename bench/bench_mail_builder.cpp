// One message to a group of 500 active users through the mail builder, beside 500 bare INSERTs of
// the same row in one transaction on the same server attachment. Target: the builder at most 2x
// the bare INSERTs. The builder's unique variant (a digest and a look-up per recipient) is printed
// beside them. The benchmark starts a server of its own with scripts/firebird-server.sh.
#include "BenchCorreio.h"
#include "uCorreio.h"
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kUsuarios = 500;

TBenchCorreio &Bench()
{
    static TBenchCorreio b(kUsuarios, QStringLiteral("G500"));
    return b;
}

void EnviaGrupo(bool unico)
{
    TCorreio m;
    m.TituloEx(QStringLiteral("Aviso a todos")).ParaUsrGrupoEx(QStringLiteral("G500"));
    m.AddLinha(QStringLiteral("Inventário amanhã às 8h."));
    m.Enviar(true, unico);
}

void Insert500()
{
    static const QString sql = QStringLiteral(
        "INSERT INTO CORREIO (EMPCODIGO, TITULO, DATA, HORA, OBSERVACOES, DEUSRNOME, PARAUSRNOME, PARAUSRGRUPO, "
        "PRIORIDADE, IDLIDA, USUARIO, RESOURCEHASH) VALUES (:EMPCODIGO, :TITULO, :DATA, :HORA, :OBSERVACOES, "
        ":DEUSRNOME, :PARAUSRNOME, :PARAUSRGRUPO, :PRIORIDADE, :IDLIDA, :USUARIO, :RESOURCEHASH)");
    Fb::TFbConnection &c = Bench().Log();
    c.StartTransaction();
    for (int i = 1; i <= kUsuarios; ++i) {
        Fb::TFbParams p;
        p.Add(QStringLiteral("EMPCODIGO")).SetAsInteger(1);
        p.Add(QStringLiteral("TITULO")).SetAsString(QStringLiteral("Aviso a todos"));
        p.Add(QStringLiteral("DATA")).SetAsDate(Rtl::Date());
        p.Add(QStringLiteral("HORA")).SetAsString(QStringLiteral("10:00:00"));
        p.Add(QStringLiteral("OBSERVACOES")).SetAsString(QStringLiteral("Inventário amanhã às 8h.\r\n"));
        p.Add(QStringLiteral("DEUSRNOME")).SetAsString(QStringLiteral("ERPQUVA"));
        p.Add(QStringLiteral("PARAUSRNOME")).SetAsString(QStringLiteral("USR%1").arg(i));
        p.Add(QStringLiteral("PARAUSRGRUPO")).SetAsString(QStringLiteral("G500"));
        p.Add(QStringLiteral("PRIORIDADE")).SetAsString(QStringLiteral("NORMAL"));
        p.Add(QStringLiteral("IDLIDA")).SetAsString(QStringLiteral("NAO LIDA"));
        p.Add(QStringLiteral("USUARIO")).SetAsString(QStringLiteral("ANA"));
        p.Add(QStringLiteral("RESOURCEHASH")).SetAsString(QString());
        c.Execute(sql, p);
    }
    c.Commit();
}

template <class F>
void Mede(benchmark::State &state, F f) { MedeCorreio(state, Bench(), kUsuarios, f); }

template <class F>
double Melhor(F f) { return MelhorCorreio(Bench(), f); }

void BM_Insert500(benchmark::State &state) { Mede(state, Insert500); }
void BM_Construtor_Grupo500(benchmark::State &state) { Mede(state, [] { EnviaGrupo(false); }); }
void BM_Construtor_Grupo500_Unico(benchmark::State &state) { Mede(state, [] { EnviaGrupo(true); }); }

BENCHMARK(BM_Insert500)->Unit(benchmark::kMillisecond)->MinTime(BenchCurto::TempoMinimo(2.0));
BENCHMARK(BM_Construtor_Grupo500)->Unit(benchmark::kMillisecond)->MinTime(BenchCurto::TempoMinimo(2.0));
BENCHMARK(BM_Construtor_Grupo500_Unico)->Unit(benchmark::kMillisecond)->MinTime(BenchCurto::TempoMinimo(2.0));

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Bench();  // the server, the tables and the modules before any timing
    const int r = RunBenchmarks(argc, argv);
    const double base = Melhor(Insert500);
    const double grupo = Melhor([] { EnviaGrupo(false); });
    const double unico = Melhor([] { EnviaGrupo(true); });
    std::printf("500 bare INSERTs: %.1f ms; builder to a group of 500: %.1f ms = %.2fx (target 2x or less); "
                "with AUnique: %.1f ms = %.2fx\n", base, grupo, grupo / base, unico, unico / base);
    return r;
}
