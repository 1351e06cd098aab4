/*
 * Builds a statement line by line, runs it on a given connection and holds the rows for reading or
 * editing. Add fills the text, Params then reads the markers from it, and Open or Exec copies both
 * into the data sets the constructor made. In client data set mode the rows pass from the query
 * through the provider into the client data set; in simple mode one object does it all. Both
 * RetornaAutoIncremento methods use the same text and data sets, so they replace whatever the
 * caller had prepared.
 */
#include "UComandoSQL.h"

#include "Fb.SqlScanner.h"
#include "Rtl.DateTime.h"
#include "Rtl.SysUtils.h"
#include "uComponentesDB.h"
#include "uDmBase.h"

#include <set>

namespace {

// Provider names only need to be unique among the commands alive: a counter after the time.
QString NomeProvider()
{
    // The counter lives on between calls, so two names made in the same millisecond still differ.
    static uint64_t seq = 0;
    return QStringLiteral("DSP") + Rtl::FormatDateTime(QStringLiteral("yyyymmddhhnnsszzz"), Rtl::Now()) +
           QLatin1Char('_') + QString::number(++seq);
}

class TComandoSQLImpl final : public IComandoSQL {
public:
    // The connection is kept as a plain pointer, is not freed here and has to outlive the command.
    // With dcsFDQuery no data set is created and all the pointers stay null, so methods test the
    // type before using one.
    TComandoSQLImpl(TDataSetComandoSQL tipo, TSQLConnection *conexao)
        : vDataSetType(tipo), FConexao(conexao)
    {
        if (tipo == TDataSetComandoSQL::dcsClientDataSet) {
            vQuery = std::make_unique<TSQLQuery>(QString());
            vQuery->SetSQLConnection(conexao);
            vProvider = std::make_unique<TDataSetProvider>(NomeProvider(), vQuery.get());
            vProvider->UseQuoteChar = true;
            vClientDataSet = std::make_unique<TClientDataSet>(QString());
            vClientDataSet->SetProvider(vProvider.get());
        } else if (tipo == TDataSetComandoSQL::dcsSimpleDataSet) {
            vSimpleDataSet = std::make_unique<TSimpleDataSet>(QString());
            vSimpleDataSet->SetConnection(conexao);
        }
    }

    ~TComandoSQLImpl() override
    {
        // Taken down from the consumer to the source. The members' own reverse order would free
        // the provider before the client data set that points to it.
        vClientDataSet.reset();
        vProvider.reset();
        vQuery.reset();
        vSimpleDataSet.reset();
    }

    IComandoSQL &Reset() override
    {
        Close();
        return Clear();
    }

    IComandoSQL &Clear() override
    {
        vComandoSQL.clear();
        vParams.Clear();
        return *this;
    }

    IComandoSQL &Add(const QString &Str) override
    {
        vComandoSQL.append(Str);
        return *this;
    }

    IComandoSQL &Open(bool AReturn) override
    {
        if (vDataSetType == TDataSetComandoSQL::dcsFDQuery)
            return *this;
        // Taken before the attempt: a lost link ends the caller's transaction with it.
        const QString bancoTransacao = TConexoes::GetInstance().BancoComTransacao(FConexao);
        try {
            Abre(AReturn);
        } catch (const std::exception &e) {
            if (!ConexaoPerdida(e, true))
                throw ErroPesquisa(e);
            // Inside the caller's transaction its earlier work is gone: opening again on a new
            // link would let the caller go on and commit half of it.
            if (!bancoTransacao.isEmpty())
                PerdeTransacaoDoChamador(bancoTransacao, FConexao, MensagemErro(e));
            // One silent reconnection and one more try; a failing connect is what the caller gets.
            if (FConexao) {
                // These calls stand outside the inner try, so an error here reaches the caller
                // without the SQL text ErroPesquisa adds.
                FConexao->Close();
                FConexao->Open();
            }
            try {
                // The text and parameters are still held here, so the same statement runs again. A
                // second failure is reported even if the connection was lost once more.
                Abre(AReturn);
            } catch (const std::exception &e2) {
                throw ErroPesquisa(e2);
            }
        }
        return *this;
    }

    IComandoSQL &Exec() override
    {
        if (vDataSetType == TDataSetComandoSQL::dcsSimpleDataSet)
            throw Exception(QStringLiteral("Método Exec não implementado para SimpleDataSet."));
        if (vDataSetType != TDataSetComandoSQL::dcsClientDataSet)
            return *this;
        // Zeroed first, so a failed statement does not leave the count of the one before it.
        FRowsAffected = 0;
        try {
            vQuery->Close();
            vQuery->SetText(SQLCommand());
            // Copied after the text, so the statement runs with the command's own list. Unlike
            // Open, a failure here is not tried again; its kind and code go to the caller.
            vQuery->Params() = vParams;
            FRowsAffected = static_cast<int>(vQuery->ExecSQL());
        } catch (const std::exception &e) {
            throw EErroBanco(QStringLiteral("Erro ao executar Query: ") + vQuery->Name() + QStringLiteral("\r\n") +
                                 QStringLiteral("Excessão: ") + MensagemErro(e) + QStringLiteral("\r\n") +
                                 QStringLiteral("SQL: ") + SQLCommand(),
                             Tipo(e), Codigo(e));
        }
        return *this;
    }

    IComandoSQL &Close() override
    {
        if (vDataSetType == TDataSetComandoSQL::dcsClientDataSet) {
            vQuery->Close();
            vClientDataSet->Close();
        } else if (vDataSetType == TDataSetComandoSQL::dcsSimpleDataSet) {
            vSimpleDataSet->Close();
        }
        return *this;
    }

    IComandoSQL &IndexFieldNames(const QString &Fields) override
    {
        if (TDataSet *ds = Cache())
            ds->SetIndexFieldNames(Fields);
        return *this;
    }

    TDataSet *DataSet() override
    {
        switch (vDataSetType) {
        case TDataSetComandoSQL::dcsClientDataSet:
            // Follows the last open that succeeded: after Open(true) the rows are in the query,
            // after Open(false) in the client data set. Fetch the pointer again after an Open in
            // the other mode.
            return vReturn ? static_cast<TDataSet *>(vQuery.get()) : vClientDataSet.get();
        case TDataSetComandoSQL::dcsSimpleDataSet:
            return vSimpleDataSet.get();
        default:
            return nullptr;
        }
    }

    IComandoSQL &ProviderFlags(const QString &FieldName, TProviderFlags flags) override
    {
        if (vDataSetType == TDataSetComandoSQL::dcsClientDataSet) {
            // Set on both sides, because the provider builds its update statements from the
            // query's fields while the caller works with those of the client data set.
            vClientDataSet->FieldByName(FieldName).SetProviderFlags(flags);
            vQuery->FieldByName(FieldName).SetProviderFlags(flags);
        } else if (vDataSetType == TDataSetComandoSQL::dcsSimpleDataSet) {
            vSimpleDataSet->FieldByName(FieldName).SetProviderFlags(flags);
        }
        return *this;
    }

    bool ApplyUpdates() override
    {
        TClientDataSet *cds = Cache();
        if (!cds)
            return false;
        cds->SetUpdateMode(TUpdateMode::upWhereKeyOnly);
        // No errors are tolerated, so the first row that fails stops the write. The result counts
        // errors, hence 0 means success.
        return cds->ApplyUpdates(0) == 0;
    }

    bool Refresh() override
    {
        TClientDataSet *cds = Cache();
        if (!cds)
            return false;
        cds->Refresh();
        return true;
    }

    bool UpdatesPending() override
    {
        TClientDataSet *cds = Cache();
        // A set that is not open counts as having nothing pending.
        return cds && cds->Active() && cds->UpdatesPending();
    }

    IComandoSQL &CancelUpdates() override
    {
        TClientDataSet *cds = Cache();
        if (cds && cds->Active())
            cds->CancelUpdates();
        return *this;
    }

    bool FindKey(const QVariantList &values) override
    {
        TClientDataSet *cds = Cache();
        if (!cds || !cds->Active())
            return false;
        return cds->FindKey(values);
    }

    Fb::TFbParams &Params() override
    {
        const QString texto = SQLCommand();
        // Once the list is filled, lines added later bring no new parameters. Finish the text
        // before the first call, or Clear and build it again.
        if (!texto.contains(QLatin1Char(':')) || !vParams.IsEmpty())
            return vParams;
        std::set<QString> vistos;
        // Names are compared in upper case and the first spelling is kept: WHERE A = :Id OR B =
        // :ID gives one parameter, Id.
        for (const QString &nome : Fb::ScanParamNames(texto))
            if (vistos.insert(nome.toUpper()).second)
                vParams.Add(nome);
        return vParams;
    }

    QString SQLCommand() override { return vComandoSQL.join(QStringLiteral("\r\n")); }

    int RowsAffected() override { return FRowsAffected; }

    int RetornaAutoIncremento(const QString &ANomeGenerator) override
    {
        Reset();
        // RDB$DATABASE holds a single row, so GEN_ID runs once and moves the generator by 1.
        // Firebird generators stand outside transactions: a rollback does not give the value back.
        Add(QStringLiteral("SELECT GEN_ID(") + ANomeGenerator + QStringLiteral(",1) AS CONTROLE FROM RDB$DATABASE"));
        Open(false);
        return DataSet()->FieldByName(QStringLiteral("CONTROLE")).AsInteger();
    }

    int RetornaAutoIncremento(const QString &ANomeGenerator, const QString &ATableDest,
                              const QString &AFieldDest) override
    {
        // Ends only when a value is free. With the generator at 41 and rows 42 and 43 already in
        // the table, it draws 42, 43 and 44 and returns 44.
        for (;;) {
            const int valor = RetornaAutoIncremento(ANomeGenerator);
            Reset();
            Add(QStringLiteral("SELECT COUNT(*) AS QTDE"));
            Add(QStringLiteral("FROM ") + ATableDest);
            Add(QStringLiteral("WHERE ") + AFieldDest + QStringLiteral(" = :FIELDVALUE"));
            // Called after the three lines are in, since this call creates FIELDVALUE from the
            // marker.
            Params().ParamByName(QStringLiteral("FIELDVALUE")).SetAsInteger(valor);
            Open(false);
            if (DataSet()->FieldByName(QStringLiteral("QTDE")).AsInteger() <= 0)
                return valor;
        }
    }

private:
    EErroBanco ErroPesquisa(const std::exception &e)
    {
        return EErroBanco(QStringLiteral("Erro ao pesquisar no banco de dados: \r\nExcessão: ") + MensagemErro(e) +
                              QStringLiteral("\r\n") + QStringLiteral("SQL: ") + SQLCommand(),
                          Tipo(e), Codigo(e));
    }

    void Abre(bool AReturn)
    {
        if (vDataSetType == TDataSetComandoSQL::dcsClientDataSet) {
            // Closing both sets discards the rows of the previous open, with any edits not yet
            // applied.
            vQuery->Close();
            vClientDataSet->Close();
            vQuery->SetText(SQLCommand());
            vQuery->Params() = vParams;
            vQuery->Open();
            // Opening the client data set pulls the rows through the provider; for plain reading
            // it stays closed.
            if (!AReturn) {
                vClientDataSet->Open();
                vClientDataSet->SetUpdateMode(TUpdateMode::upWhereKeyOnly);
            }
            // Set last, so a failed open does not change which set DataSet returns.
            vReturn = AReturn;
        } else {
            vSimpleDataSet->Close();
            vSimpleDataSet->SetCommandText(SQLCommand());
            vSimpleDataSet->Params() = vParams;
            vSimpleDataSet->Open();
            vSimpleDataSet->SetUpdateMode(TUpdateMode::upWhereKeyOnly);
        }
    }

    // The data set that holds the rows for editing.
    TClientDataSet *Cache()
    {
        // A TSimpleDataSet is a client data set too, so the editing methods treat both types
        // alike. They have to expect null for dcsFDQuery.
        if (vDataSetType == TDataSetComandoSQL::dcsClientDataSet)
            return vClientDataSet.get();
        if (vDataSetType == TDataSetComandoSQL::dcsSimpleDataSet)
            return vSimpleDataSet.get();
        return nullptr;
    }

    static Fb::TFbErrorKind Tipo(const std::exception &e)
    {
        Fb::TFbErrorKind k;
        int64_t c;
        TipoErro(e, k, c);
        return k;
    }
    static int64_t Codigo(const std::exception &e)
    {
        Fb::TFbErrorKind k;
        int64_t c;
        TipoErro(e, k, c);
        return c;
    }

    bool vReturn = false;
    Fb::TFbParams vParams;
    QStringList vComandoSQL;
    TDataSetComandoSQL vDataSetType;
    TSQLConnection *FConexao;
    std::unique_ptr<TSQLQuery> vQuery;
    std::unique_ptr<TClientDataSet> vClientDataSet;
    std::unique_ptr<TDataSetProvider> vProvider;
    std::unique_ptr<TSimpleDataSet> vSimpleDataSet;
    int FRowsAffected = 0;
};

}  // namespace

IComandoSQLPtr TComandoSQL::New(TDataSetComandoSQL ADataSetType, TSQLConnection *AConnection, unsigned)
{
    return std::make_shared<TComandoSQLImpl>(ADataSetType, AConnection);
}
