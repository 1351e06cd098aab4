#pragma once
// The mail benchmarks' databases on a server of their own: USR in the main database, CORREIO with
// SEQ_CORREIOCONTROLE and its numbering trigger in the log database, and the data modules over them.
#include "BenchSupport.h"
#include "Fb.Connection.h"
#include "Rtl.Cp1252.h"
#include "uAjustesBanco.h"
#include "uComponentesDB.h"
#include "uModulosDados.h"
#include "uVariaveis.h"
#include <algorithm>
#include <chrono>
#include <memory>

inline const char *const CorreioBench =
    "CREATE TABLE CORREIO (TR VARCHAR(45), EMPCODIGO INTEGER, CONTROLE INTEGER NOT NULL PRIMARY KEY, "
    "TITULO VARCHAR(100), TIPOCORREIO VARCHAR(20), DATA DATE, HORA VARCHAR(08), PRIORIDADE VARCHAR(08), "
    "PROVERDATAHORA TIMESTAMP DEFAULT CURRENT_TIMESTAMP, QTDEVEZESIGNOROU SMALLINT, OBSERVACOES BLOB SUB_TYPE 1, "
    "OBSERVACOES2 BLOB SUB_TYPE 0, DEUSRNOME VARCHAR(20), PARAUSRNOME VARCHAR(20), PARAUSRGRUPO VARCHAR(20), "
    "USUARIO VARCHAR(20), RESOURCEHASH VARCHAR(50), IDLIDA VARCHAR(08), IDDATA DATE, IDHORA VARCHAR(08))";

struct TBenchCorreio {
    TBenchServer Server;
    QTemporaryDir Trabalho;
    std::unique_ptr<TModulosDados> Modulos;

    // `usuarios` active users USR1.. of group `grupo` in the main database, CORREIO with its numbering in
    // the log database, CONFIG.INI and the data modules.
    TBenchCorreio(int usuarios, const QString &grupo)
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
        for (int i = 1; i <= usuarios; ++i)
            principal->ExecSQL(QStringLiteral("INSERT INTO USR VALUES (%1, 1, 'USR%1', '%2', 'ATIVO')").arg(i).arg(grupo));
        principal->Commit();
        auto log = conecta(QStringLiteral("ERPLOG.FDB"));
        log->ExecSQL(QString::fromLatin1(CorreioBench));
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

// One benchmark iteration per run of f on an emptied CORREIO; `linhas` rows written per run.
template <class F>
void MedeCorreio(benchmark::State &state, TBenchCorreio &bench, int linhas, F f)
{
    for (auto _ : state) {
        state.PauseTiming();
        bench.Limpa();
        state.ResumeTiming();
        f();
    }
    state.counters["rows"] = linhas;
}

// Best of five runs of f on an emptied CORREIO, in milliseconds.
template <class F>
double MelhorCorreio(TBenchCorreio &bench, F f)
{
    double melhor = 1e300;
    for (int i = 0; i < BenchCurto::Vezes(5); ++i) {
        bench.Limpa();
        const auto t0 = std::chrono::steady_clock::now();
        f();
        melhor = std::min(melhor, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return melhor;
}
