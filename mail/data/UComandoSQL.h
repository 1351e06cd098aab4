#pragma once
// A self-contained SQL command: its own text, named parameters and data sets on the connection of
// a database, so that a caller runs a parameterised statement without touching the shared SQL text
// or the query sets of the data modules. Main thread only; a command is not shared between threads.
#include "Ds.Types.h"
#include "Fb.Params.h"
#include <QString>
#include <QVariantList>
#include <memory>

class TDataSet;
class TSQLConnection;

enum class TDataSetComandoSQL { dcsClientDataSet, dcsSimpleDataSet, dcsFDQuery };

class IComandoSQL {
public:
    virtual ~IComandoSQL() = default;
    virtual IComandoSQL &Reset() = 0;  // Close, then Clear
    virtual IComandoSQL &Clear() = 0;  // empties the text and the parameters
    virtual IComandoSQL &Add(const QString &Str) = 0;
    // AReturn true: the rows are read from the query itself and nothing is cached; false: they go
    // into the client data set, which can be edited and applied. A lost connection is connected
    // again once, without asking, and the open repeated; while the caller holds a transaction on
    // the connection it raises EConexaoPerdida instead and runs nothing again.
    virtual IComandoSQL &Open(bool AReturn) = 0;
    virtual IComandoSQL &Exec() = 0;
    virtual IComandoSQL &Close() = 0;
    virtual IComandoSQL &IndexFieldNames(const QString &Fields) = 0;
    virtual TDataSet *DataSet() = 0;  // nullptr for dcsFDQuery
    virtual IComandoSQL &ProviderFlags(const QString &FieldName, TProviderFlags flags) = 0;
    // Writes the changes, rows located by their key fields only; true when none failed.
    virtual bool ApplyUpdates() = 0;
    virtual bool Refresh() = 0;
    virtual bool UpdatesPending() = 0;
    virtual IComandoSQL &CancelUpdates() = 0;
    virtual bool FindKey(const QVariantList &values) = 0;
    // Parsed from the text on first use when the text has a ':' and the list is empty.
    virtual Fb::TFbParams &Params() = 0;
    virtual QString SQLCommand() = 0;  // lines joined by CR LF
    virtual int RowsAffected() = 0;
    // The next value of a generator (one value consumed per call).
    virtual int RetornaAutoIncremento(const QString &ANomeGenerator) = 0;
    // The first value of the generator not yet present in ATableDest.AFieldDest.
    virtual int RetornaAutoIncremento(const QString &ANomeGenerator, const QString &ATableDest,
                                      const QString &AFieldDest) = 0;
};
using IComandoSQLPtr = std::shared_ptr<IComandoSQL>;

class TComandoSQL {
public:
    // AConnection: the connection of the database to use (TdmBase::GetConnection).
    // vSleepCreateDSP is accepted for the callers' sake; provider names are unique without a pause.
    static IComandoSQLPtr New(TDataSetComandoSQL ADataSetType, TSQLConnection *AConnection,
                              unsigned vSleepCreateDSP = 1);
};
