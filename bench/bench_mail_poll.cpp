// One turn of the new-mail poll through the mail program's data layer on a loopback server: 20,000
// CORREIO rows of other users, 60 pending for the user, a reader already holding 1,000 rows (the 60
// among them, as on every turn after the first). Target: at most 1.5 times the two bare statements
// (count and rows, on commands of the same attachment) in the same run; the ratio is printed.
#include "BenchSupport.h"
#include "ErpSchema.Data.h"
#include "Fb.Connection.h"
#include "Rtl.Cp1252.h"
#include "UCORREIOVER.h"
#include "UComandoSQL.h"
#include "U_MENU.h"
#include "uAjustesBanco.h"
#include "uModulosDados.h"
#include "uVariaveis.h"
#include "u_DmLog.h"
#include <QApplication>
#include <QFile>
#include <chrono>
#include <memory>

namespace {

// Sets up a Firebird server holding the mail table once, then times two ways of finding a user's
// pending mail: the SQL texts of TF_MENU opened directly, and TF_MENU::BuscaNovas run against a
// reader that already holds the rows. Both benchmarks reach the server, the modules and the reader
// through Ambiente(), so the first one to run pays for the set-up before its timed loop begins.
// TRelatorio picks the two timings out of the results as they are reported, and main prints their
// ratio after the run.
const QString Usuario = QStringLiteral("ANA");

// Members are destroyed in reverse order: the reader first, then the modules, the folder, and last
// the server that their connections lead to.
struct TAmbiente {
    TBenchServer Servidor;
    QTemporaryDir Trabalho;
    std::unique_ptr<TModulosDados> Modulos;
    std::unique_ptr<TFCORREIOVER> Leitor;

    TAmbiente()
    {
        Fb::TFbConnectOptions o;
        o.Server = QStringLiteral("127.0.0.1");
        o.Port = Servidor.Port;
        o.UserName = QStringLiteral("SYSDBA");
        o.Password = Servidor.Password;
        o.OpenOrCreate = true;
        // Both database files have to exist before the program's own connections open them further
        // down; OpenOrCreate lets this short-lived connection create them.
        for (const char *n : {"ERP.FDB", "ERPLOG.FDB"}) {
            o.Database = Servidor.DataPath(QString::fromLatin1(n));
            Fb::TFbConnection c(o);
            c.Open();
        }
        o.Database = Servidor.DataPath(QStringLiteral("ERPLOG.FDB"));
        Fb::TFbConnection log(o);
        log.ExecSQL(CriaCorreio());
        // %1 stands twice in the text and one arg() fills both, giving for example CORREIO_IDLIDA
        // ON CORREIO (IDLIDA).
        for (const char *c : {"PARAUSRNOME", "IDLIDA", "PROVERDATAHORA", "QTDEVEZESIGNOROU"})
            log.ExecSQL(QStringLiteral("CREATE INDEX CORREIO_%1 ON CORREIO (%1)").arg(QString::fromLatin1(c)));
        // 20,000 rows of others, 940 read rows of the user, 60 pending
        log.ExecSQL(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 21000) DO BEGIN "
            "INSERT INTO CORREIO (CONTROLE, EMPCODIGO, TITULO, PRIORIDADE, PROVERDATAHORA, OBSERVACOES, USUARIO, "
            "PARAUSRNOME, IDLIDA) VALUES (:I, 1, 'Aviso ' || :I, 'NORMAL', DATEADD(-5 MINUTE TO CURRENT_TIMESTAMP), "
            "'Texto da mensagem', 'BETO', IIF(:I <= 20000, 'OUTRO' || MOD(:I, 50), 'ANA'), "
            "IIF(:I <= 20940, 'LIDA', 'NAO LIDA')); I = I + 1; END END"));

        // The program's working folder and settings.
        AjustesBanco().PastaTrabalho = Trabalho.path();
        // The password goes through the settings object; the ini written below carries just the
        // database name and its path.
        AjustesBanco().SenhaAdministrador = Servidor.Password;
        const QString caminho = QStringLiteral("127.0.0.1/%1:%2/").arg(Servidor.Port).arg(Servidor.DataPath(QString()).chopped(1));
        QFile ini(Trabalho.filePath(QStringLiteral("CONFIG.INI")));
        ini.open(QIODevice::WriteOnly);
        ini.write(Rtl::ToCp1252(Linha(QStringLiteral("BDADOS"), QStringLiteral("ERP.FDB")) +
                                Linha(QStringLiteral("BDADOSPATH"), caminho)));
        // QFile buffers its writes, so closing here puts the whole text on disk before the modules
        // are built.
        ini.close();
        Modulos = std::make_unique<TModulosDados>();
        TVariaveis &v = Variaveis();
        v.BancoDados = QStringLiteral("ERP.FDB");
        v.BancoLog = QStringLiteral("ERPLOG.FDB");
        v.CaminhoBanco = caminho;
        v.NomeUsuario = Usuario;
        // Opened now so that the cost of connecting stays out of the timed loops.
        for (const QString &b : {v.BancoDados, v.BancoLog}) dmLog()->GetConnection(b)->Open();
        Leitor = std::make_unique<TFCORREIOVER>();
        // the reader holds the user's 1,000 rows, the pending ones among them
        auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, dmLog()->GetConnection(v.BancoLog));
        // Rows 20001 to 21000 belong to ANA: 940 are read and the last 60, from 20941 on, are
        // pending.
        cmd->Add(QStringLiteral("SELECT * FROM CORREIO WHERE PARAUSRNOME = 'ANA' ORDER BY CONTROLE")).Open(true);
        TDataSet &ds = *cmd->DataSet();
        for (ds.First(); !ds.Eof(); ds.Next()) Leitor->CORREIOCDS.AppendCopyOf(ds);
    }
    // A negative width pads the key on the right to 10 characters, so the value starts at the 21st
    // character for both BDADOS and BDADOSPATH.
    static QString Linha(const QString &chave, const QString &valor)
    {
        return QStringLiteral("001      %1 %2\r\n").arg(chave, -10).arg(valor);
    }
    // Takes the column names and types from the ERP schema, so the table follows that definition;
    // an empty text comes back if the schema has no CORREIO.
    static QString CriaCorreio()
    {
        for (const auto &t : ErpSchema::ErpTabelas())
            if (t.Nome == QLatin1String("CORREIO")) {
                QStringList colunas;
                for (const auto &c : t.Colunas) colunas << c.Nome + QLatin1Char(' ') + c.Tipo;
                return QStringLiteral("CREATE TABLE CORREIO (%1)").arg(colunas.join(QStringLiteral(", ")));
            }
        return {};
    }
};

TAmbiente &Ambiente()
{
    static TAmbiente a;
    return a;
}

void BM_BareStatements(benchmark::State &state)
{
    TAmbiente &a = Ambiente();
    // Ambiente() must have run by now, since it sets the BancoLog name read here and opens that
    // connection.
    TSQLConnection *c = dmLog()->GetConnection(Variaveis().BancoLog);
    int linhas = 0;
    for (auto _ : state) {
        auto conta = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, c);
        for (const QString &l : TF_MENU::SqlPendentes(Usuario)) conta->Add(l);
        conta->Open(true);
        // The count has to be read first because the text of the second statement is built from
        // it.
        const int n = conta->DataSet()->Fields(0).AsInteger();
        auto novas = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, c);
        for (const QString &l : TF_MENU::SqlNovas(Usuario, n)) novas->Add(l);
        novas->Open(true);
        linhas = novas->DataSet()->RecordCount();
    }
    state.counters["linhas"] = linhas;  // the 60 pending
    (void)a;
}

void BM_PollTurn(benchmark::State &state)
{
    TAmbiente &a = Ambiente();
    for (auto _ : state) benchmark::DoNotOptimize(TF_MENU::BuscaNovas(*a.Leitor, Usuario));
    // A turn that added or dropped rows would give the next turn different work, so the timing
    // stands only if the reader still has its 1,000 rows.
    if (a.Leitor->CORREIOCDS.RecordCount() != 1000) state.SkipWithError("the reader's rows changed");
}

BENCHMARK(BM_BareStatements)->Unit(benchmark::kMillisecond)->MinTime(BenchCurto::TempoMinimo(3));
BENCHMARK(BM_PollTurn)->Unit(benchmark::kMillisecond)->MinTime(BenchCurto::TempoMinimo(3));

// Prints each run and keeps the two figures for the poll's ratio to the bare statements (target: 1.5 or less).
class TRelatorio : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            // This is a starts-with test: the library appends settings such as the minimum time to
            // the reported name, so an equality test would not match.
            if (r.benchmark_name().rfind("BM_BareStatements", 0) == 0) FBase = r.GetAdjustedRealTime();
            if (r.benchmark_name().rfind("BM_PollTurn", 0) == 0) FTurno = r.GetAdjustedRealTime();
        }
    }
    void Imprime() const
    {
        // A figure stays 0 when a command-line filter leaves its benchmark out, and then no ratio
        // is printed.
        if (FBase > 0 && FTurno > 0)
            std::printf("bench_mail_poll: poll turn / bare statements = %.2f (target <= 1.5)\n", FTurno / FBase);
    }

private:
    double FBase = 0, FTurno = 0;
};

}  // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform name while QApplication is constructed, so it is set before that; no
    // display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TRelatorio relatorio;
    benchmark::RunSpecifiedBenchmarks(&relatorio);
    relatorio.Imprime();
    benchmark::Shutdown();
    return 0;
}
