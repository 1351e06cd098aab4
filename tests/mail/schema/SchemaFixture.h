#pragma once
// Three ERP databases (main, pictures, log) for the updater's tests, with a database layer that
// counts and records the statements it runs.
#include "ErpSchema.Db.h"
#include "FbTestDb.h"
#include "Fb.Connection.h"
#include "TempDir.h"
#include "Rtl.Exception.h"
#include "U_ARQUIVOS.h"
#include <QStringList>
#include <ostream>
#include <functional>
#include <map>
#include <set>
#include <memory>

inline void PrintTo(const QStringList &l, std::ostream *os) {
    *os << "[";
    for (const auto &s : l) *os << "\n  \"" << s.toStdString() << '"';
    *os << "]";
}

// Passes everything on to a real layer, counting and recording the statements run.
class TBancoContado : public ErpSchema::IErpBanco {
public:
    explicit TBancoContado(ErpSchema::IErpBanco &real) : FReal(real) {}
    QString NomeBanco(ErpSchema::TBanco b) const override { return FReal.NomeBanco(b); }
    Fb::TFbResult AbreQuery(const QString &banco, const QString &sql) override {
        ++Consultas;
        return FReal.AbreQuery(banco, sql);
    }
    Fb::TFbResult Pesquisa(const QString &banco, const QString &sql) override {
        ++Consultas;
        return FReal.Pesquisa(banco, sql);
    }
    void Executa(const QString &banco, const ErpSchema::TExecutor &e, const QString &sql) override {
        if (Falha && Falha(sql)) throw Exception(QStringLiteral("falha simulada"));
        Comandos.append(sql);
        Executores.append(e.Texto());
        FReal.Executa(banco, e, sql);
    }
    void GravaLogSQL(const QString &t) override {
        Log.append(t);
        FReal.GravaLogSQL(t);
    }
    void Zera() {
        Comandos.clear();
        Executores.clear();
        Log.clear();
        Consultas = 0;
    }

    QStringList Comandos, Executores, Log;
    int Consultas = 0;
    std::function<bool(const QString &)> Falha;  // true: the statement fails before reaching the database

private:
    ErpSchema::IErpBanco &FReal;
};

// column "TABLE.COLUMN" -> its type and nullability as the catalogue keeps them
using TCatalogoTeste = std::map<QString, QString>;

struct TBancosTeste {
    QString Principal, Imagens, Log;
    QString Senha;  // server only
};

// Opens one attachment with the options the tests use.
std::unique_ptr<Fb::TFbConnection> AbreConexao(const QString &conn, const QString &senha);
// The user columns of a database, with their types, from the catalogue.
TCatalogoTeste LeCatalogoTeste(const QString &conn, const QString &senha = {});
// The catalogue the schema data describes for one database (tables as created, by their last visit).
TCatalogoTeste CatalogoEsperado(ErpSchema::TBanco banco, bool comAdicoes);
// The differences between two catalogues, as "key: a | b" lines.
QStringList Diferencas(const TCatalogoTeste &a, const TCatalogoTeste &b);
// Describes a type text as LeCatalogoTeste does.
QString DescreveTipo(const ErpSchema::TTipoCatalogo &t);

class SchemaTest : public TempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new updater over the three databases (a fresh layer each time, as a new start would).
    TF_ARQUIVOS &Novo();
    void Exec(ErpSchema::TBanco banco, const std::vector<QString> &sql);
    // Builds the databases once per process with `constroi` and gives every later test a copy of
    // what it built (server databases are built every time).
    void Modelo(const QString &nome, const std::function<void()> &constroi);
    // Lets go of every attachment to the databases.
    virtual void Fecha();
    QString Conn(ErpSchema::TBanco banco) const;
    // The distinct trimmed values of a select's first column.
    std::set<QString> Nomes(ErpSchema::TBanco banco, const QString &sql);
    // Every object the lists name is in the databases: indexes, a numbered key per table, foreign
    // keys, sequences, exceptions, procedures and the stock view.
    void ConfereObjetos();

    TBancosTeste FBancos;
    std::unique_ptr<ErpSchema::TErpBancoFb> FReal;
    std::unique_ptr<TBancoContado> FBanco;
    std::unique_ptr<TF_ARQUIVOS> FArq;
    QStringList FStatus;
    bool FServidor = false;
    bool FCriaBancos = true;  // false: SetUp only names the databases (the test makes them)
};
