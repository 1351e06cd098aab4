#pragma once
// The second, independent connection of the mail program to its main ERP database, used by the
// base and search forms: one connection, two general queries, the module's transaction flag, and
// the SQL builder SQLDMZ that runs its text on them. Connects on first use; statements run in the
// module's transaction when a form holds one open, else each in one of its own. Main thread only.
#include "Ds.DataSet.h"
#include "Fb.Connection.h"
#include "Fb.Params.h"
#include "Rtl.DateTime.h"
#include "Rtl.Sgbd.h"
#include <QString>
#include <QStringList>
#include <memory>


class TZConnection {
public:
    QString Protocol = QStringLiteral("firebird");
    int Port = 3050;
    QString ClientCodepage = QStringLiteral("WIN1252");
    QStringList Properties{QStringLiteral("codepage=WIN1252"), QStringLiteral("controls_cp=GET_ACP")};
    QString HostName;
    QString Database;
    QString User;
    QString Password;  // never logged or shown
    bool AutoCommit = true;

    void Connect();  // the client library's error on failure
    void Disconnect();
    bool Connected() const;
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;
    Fb::TFbConnection &Fb() { return FFb; }

private:
    Fb::TFbConnection FFb;
};

class TZQuery : public TDataSet {
public:
    explicit TZQuery(QString name = {}, bool doModulo = false) : FName(std::move(name)), FDoModulo(doModulo) {}
    const QString &Name() const { return FName; }
    bool DoModulo() const { return FDoModulo; }  // one of the module's own queries
    QStringList &SQL() { return FSQL; }
    Fb::TFbParams &Params() { return FParams; }
    TZConnection *Connection = nullptr;
    bool CachedUpdates = false;
    QStringList Properties;

    void Prepare() {}
    void Open();
    void ExecSQL();
    int RowsAffected() const { return FRowsAffected; }

private:
    QString FName;
    bool FDoModulo;
    QStringList FSQL;
    Fb::TFbParams FParams;
    int FRowsAffected = 0;
};

class TSQL {
public:
    int RegistrosAfetados() const { return FRegistrosAfetados; }
    void Clear() { FComandoSQL.clear(); }
    void Add(const QString &AComando) { FComandoSQL.append(AComando); }
    QString Text() const { return FComandoSQL.join(QStringLiteral("\r\n")); }

    // A number typed in Brazilian form to SQL: "1.234,5" -> "1234.5", blank -> "NULL". Anything
    // that is not a number raises EConvertError, so typed text never becomes part of a statement.
    static QString CV(const QString &AValor);
    static QString CVR(double AValor);               // 0 -> "NULL"
    static QString CD(const QString &AData);          // "dd/mm/yyyy" -> 'yyyy-mm-dd'; no date -> "NULL"
    static QString CDH(TDateTime ADataHora);          // 'yyyy-mm-dd hh:nn:ss'; 0 -> "NULL"

    void Open(TZQuery &AZQuery);
    void Exec(TZQuery &AZQuery);
    void LoadFromFile(const QString &aArquivo);  // a missing file leaves the text as it is

private:
    void Executa(TZQuery &AZQuery, bool abrir);
    QStringList FComandoSQL;
    int FRegistrosAfetados = 0;
};

class TF_DMZ {
public:
    TF_DMZ();
    ~TF_DMZ();
    TF_DMZ(const TF_DMZ &) = delete;
    TF_DMZ &operator=(const TF_DMZ &) = delete;

    TZConnection ZConnection;
    TZQuery TMP{QStringLiteral("TMP"), true};
    TZQuery TRV{QStringLiteral("TRV"), true};
    bool TransacaoAtiva = false;

    // Connects to the main database (CaminhoBanco, ServidorBanco and PortaBanco, BancoDados); a
    // failure is shown and gives false.
    bool ConectaBanco();
    void DesconectaBanco();
    TTipoSGBD ChecaSGBD();
};

// The module and its builder while the module lives; nullptr otherwise.
TF_DMZ *F_DMZ();
TSQL *SQLDMZ();

// Raised where the program aborts silently: the user has already been told.
class EAbortSilencioso : public Exception {
public:
    EAbortSilencioso() : Exception(QStringLiteral("Operation aborted")) {}
};

bool DMZIniciaTransacao();
// A commit that fails is rolled back and raised (ETransacaoNaoConcluida); it never reads as done.
void DMZCommitTransacao();
void DMZRollbackTransacao();

// The SQL log of this connection: PastaServidor + "LOG\" + Terminal + "SQL" + YYYYMMDD + ".log".
QString ArquivoLogSQLDMZ();
