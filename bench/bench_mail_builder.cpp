// One message to a group of 500 active users through the mail builder, beside 500 bare INSERTs of
// the same row in one transaction on the same server attachment. Target: the builder at most 2x
// the bare INSERTs. The builder's unique variant (a digest and a look-up per recipient) is printed
// beside them. The benchmark starts a server of its own with scripts/firebird-server.sh.
#include "BenchSupport.h"
#include "Fb.Connection.h"
#include "Rtl.Cp1252.h"
#include "uAjustesBanco.h"
#include "uComponentesDB.h"
#include "uCorreio.h"
#include "uModulosDados.h"
#include "uVariaveis.h"
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kUsuarios = 500;

const char *const Correio =
    "CREATE TABLE CORREIO (TR VARCHAR(45), EMPCODIGO INTEGER, CONTROLE INTEGER NOT NULL PRIMARY KEY, "
    "TITULO VARCHAR(100), TIPOCORREIO VARCHAR(20), DATA DATE, HORA VARCHAR(08), PRIORIDADE VARCHAR(08), "
    "PROVERDATAHORA TIMESTAMP DEFAULT CURRENT_TIMESTAMP, QTDEVEZESIGNOROU SMALLINT, OBSERVACOES BLOB SUB_TYPE 1, "
    "OBSERVACOES2 BLOB SUB_TYPE 0, DEUSRNOME VARCHAR(20), PARAUSRNOME VARCHAR(20), PARAUSRGRUPO VARCHAR(20), "
    "USUARIO VARCHAR(20), RESOURCEHASH VARCHAR(50), IDLIDA VARCHAR(08), IDDATA DATE, IDHORA VARCHAR(08))";

struct TBench {
    TBenchServer Server;
    QTemporaryDir Trabalho;
    std::unique_ptr<TModulosDados> Modulos;

    TBench()
    {
        const auto conecta = [&](const QString &arquivo) {
            Fb::TFbConnectOptions o;
            o.Server = QStringLiteral("localhost");
            o.Port = Server.Port;
            o.Database = Server.DataPath(arquivo);
            o.UserName = QStringLiteral("SYSDBA");
            o.Password = Server.Password;
            o.OpenOrCreate = true;
            return std::make_unique<Fb::TFbConnection>(o);
        };
        auto principal = conecta(QStringLiteral("ERP.FDB"));
        principal->ExecSQL(QStringLiteral("CREATE TABLE USR (ID INTEGER NOT NULL PRIMARY KEY, EMPCODIGO INTEGER, "
                                          "NOME VARCHAR(20) NOT NULL, GRUNOME VARCHAR(20), STATUS VARCHAR(08))"));
        principal->StartTransaction();
        for (int i = 1; i <= kUsuarios; ++i)
            principal->ExecSQL(QStringLiteral("INSERT INTO USR VALUES (%1, 1, 'USR%1', 'G500', 'ATIVO')").arg(i));
        principal->Commit();
        auto log = conecta(QStringLiteral("ERPLOG.FDB"));
        log->ExecSQL(QString::fromLatin1(Correio));
        log->ExecSQL(QStringLiteral("CREATE SEQUENCE SEQ_CORREIOCONTROLE"));
        log->ExecSQL(QStringLiteral("CREATE TRIGGER CORREIO_BI FOR CORREIO BEFORE INSERT AS BEGIN "
                                    "IF (NEW.CONTROLE IS NULL OR NEW.CONTROLE = 0) THEN "
                                    "NEW.CONTROLE = NEXT VALUE FOR SEQ_CORREIOCONTROLE; END"));

        // The data modules read CONFIG.INI of the working folder.
        QDir::setCurrent(Trabalho.path());
        const QString pasta = Server.DataPath(QString());
        QFile f(QStringLiteral("CONFIG.INI"));
        if (!f.open(QIODevice::WriteOnly)) std::exit(1);
        const auto linha = [](const char *chave, const QString &valor) {
            return Rtl::ToCp1252(QStringLiteral("001      ") + QString::fromLatin1(chave).leftJustified(10, QLatin1Char(' ')) +
                                 QLatin1Char(' ') + valor) + "\r\n";
        };
        f.write(linha("BDADOS", QStringLiteral("ERP.FDB")));
        f.write(linha("BDADOSPATH", QStringLiteral("127.0.0.1/%1:%2").arg(Server.Port).arg(pasta)));
        f.write(linha("TERMINAL", QStringLiteral("T01")));
        f.close();
        AjustesBanco().SenhaAdministrador = Server.Password;
        TVariaveis &v = Variaveis();
        v.BancoDados = QStringLiteral("ERP.FDB");
        v.BancoLog = QStringLiteral("ERPLOG.FDB");
        v.BancoImagens = QStringLiteral("ERPIMG.FDB");
        v.CaminhoBanco = QStringLiteral("127.0.0.1/%1:%2").arg(Server.Port).arg(pasta);
        v.ServidorBanco = QStringLiteral("127.0.0.1");
        v.PortaBanco = Server.Port;
        v.CodigoEmpresa = QStringLiteral("1");
        v.NomeUsuario = QStringLiteral("ANA");
        Modulos = std::make_unique<TModulosDados>();
    }

    Fb::TFbConnection &Log() { return Modulos->Log->GetConnection(Variaveis().BancoLog)->Fb(); }
    void Limpa() { Log().ExecSQL(QStringLiteral("DELETE FROM CORREIO")); }
};

TBench &Bench()
{
    static TBench b;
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
void Mede(benchmark::State &state, F f)
{
    for (auto _ : state) {
        state.PauseTiming();
        Bench().Limpa();
        state.ResumeTiming();
        f();
    }
    state.counters["rows"] = kUsuarios;
}

// Best of five runs, in milliseconds.
template <class F>
double Melhor(F f)
{
    double melhor = 1e300;
    for (int i = 0; i < 5; ++i) {
        Bench().Limpa();
        const auto t0 = std::chrono::steady_clock::now();
        f();
        melhor = std::min(melhor, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return melhor;
}

void BM_Insert500(benchmark::State &state) { Mede(state, Insert500); }
void BM_Construtor_Grupo500(benchmark::State &state) { Mede(state, [] { EnviaGrupo(false); }); }
void BM_Construtor_Grupo500_Unico(benchmark::State &state) { Mede(state, [] { EnviaGrupo(true); }); }

BENCHMARK(BM_Insert500)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Construtor_Grupo500)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Construtor_Grupo500_Unico)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
