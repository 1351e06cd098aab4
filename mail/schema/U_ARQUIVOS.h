#pragma once
// The ERP schema updater: the catalogue probes and the table steps, which bring the ERP's
// databases up to the tables and columns of ErpTables.tsv. Statements are built in the shared SQL
// text and run one by one, each in a transaction of its own; the first error ends the run, and the
// next run goes on from what the catalogue then shows.
#include "ErpSchema.Data.h"
#include "ErpSchema.Db.h"
#include "U_ARQUIVOS.Catalogo.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

class TF_ARQUIVOS {
public:
    explicit TF_ARQUIVOS(ErpSchema::IErpBanco &banco);

    // The splash status line; none while there is no splash.
    void DefineStatus(std::function<void(const QString &)> status) { FStatus = std::move(status); }
    // The current company code (fills EMPCODIGO of rows that predate the column).
    void DefineCodigoEmpresa(const QString &codigo) { FCodigoEmpresa = codigo; }
    // What runs around the table steps in the chain (sequences before, keys and the rest after).
    void DefineAntesDasTabelas(std::function<void()> f) { FAntesDasTabelas = std::move(f); }
    void DefineAposTabelas(std::function<void()> f) { FAposTabelas = std::move(f); }

    // Probes: one catalogue question each, on the database named (blank: the main one).
    bool EXISTETABELA(const QString &XNOMETABELA, const QString &wNomeBanco);
    bool EXISTECAMPO(const QString &WXCAMPO, const QString &WXTABELA, const QString &wNomeBanco);
    bool TAMANHOCAMPO(const QString &ZCAMPO, const QString &ZTABELA, int ZTAMANHO, int ZESCALA, const QString &ZTIPO,
                      const QString &wNomeBanco);
    bool EXISTEINDICE(const QString &WXTABELA, const QString &WXINDICE, const QString &wNomeBanco);
    bool EXISTECHAVE(const QString &vChave, const QString &wNomeBanco);
    bool EXISTESEQUENCIA(const QString &WXSEQUENCIA, const QString &WXTABELA, const QString &wNomeBanco);
    bool EXISTETRIGGER(const QString &WXTRIGGER, const QString &WXTABELA, const QString &wNomeBanco);
    bool EXISTEPROCEDURE(const QString &XNOMEPROCEDURE, const QString &wNomeBanco);
    bool EXISTEVIEW(const QString &XNOMEVIEW, const QString &wNomeBanco);

    // The chain's table steps: each checks its tables and starts the next; the eighth ends with
    // what follows the tables. VERIFICA_TABELAS1 is the entry.
    void VERIFICA_TABELAS1();
    void VERIFICA_TABELAS2();
    void VERIFICA_TABELAS3();
    void VERIFICA_TABELAS4();
    void VERIFICA_TABELAS5();
    void VERIFICA_TABELAS6();
    void VERIFICA_TABELAS7();
    void VERIFICA_TABELAS8();
    // One step alone, without starting the next.
    void VerificaPasso(int passo);
    void VerificaTabela(const ErpSchema::TTabela &tabela);

    // While on (a chain run), the probes answer from each database's catalogue read once per
    // step (TCatalogoSondagens), kept up to date with the statements of known forms; once any
    // other statement ran, they ask the database again until the next step. Off, the default,
    // every probe asks the database.
    void DefineCatalogoPorPasso(bool ligado);
    void NovoPasso();
    // The catalogue answers for a database; none while the probes must ask it.
    TCatalogoSondagens *Sondagens(const QString &wNomeBanco);
    // Every statement the updater runs passes here, so that no probe answers from before it.
    void Executa(const QString &wNomeBanco, const ErpSchema::TExecutor &executor, const QString &sql);

    // The shared SQL text.
    void LimpaComandoSQL() { FMemoCOMANDO.clear(); }
    void AdicionaComandoSQL(const QString &linha) { FMemoCOMANDO.append(linha); }
    const QStringList &MemoCOMANDO() const { return FMemoCOMANDO; }

    QString WNOMETABELA;
    // What the last runs left undone on purpose (columns left nullable, wider or other-typed columns).
    const QStringList &Avisos() const { return FAvisos; }

private:
    struct TCampo {
        ErpSchema::TTipoCatalogo Tipo;
        int Bytes = 0;  // RDB$FIELD_LENGTH
    };
    using TTabelaCat = std::map<QString, TCampo>;

    QString Banco(const QString &wNomeBanco) const;
    void Status(const QString &texto);
    void Desatualiza();  // no probe answers from the catalogue read until the next step
    void Aviso(const QString &texto);
    Fb::TFbResult AbreComando(const QString &banco);
    void ExecutaComando(const QString &banco, const ErpSchema::TExecutor &executor);
    void Comando(const QString &banco, const ErpSchema::TExecutor &executor, const QStringList &linhas);

    // The catalogue of a database, read once per step, and a table again when asked after its statements.
    const TTabelaCat *Catalogo(const QString &banco, const QString &tabela);
    void RecarregaTabela(const QString &banco, const QString &tabela);
    std::map<QString, TTabelaCat> LeCatalogo(const QString &banco, const QString &tabela);

    void VerificaAdicao(const ErpSchema::TTabela &t, const QString &banco, const ErpSchema::TVerificacao &v);
    void VerificaLargura(const ErpSchema::TTabela &t, const QString &banco, const ErpSchema::TVerificacao &v);
    void VerificaTipo(const ErpSchema::TTabela &t, const QString &banco, const ErpSchema::TVerificacao &v);
    void AdicionaNotNull(const ErpSchema::TTabela &t, const QString &banco, const QString &coluna, const QString &tipo,
                         const ErpSchema::TExecutor &executor, ErpSchema::TPreenche preenche);
    void Numera(const ErpSchema::TTabela &t, const QString &banco, const QString &coluna,
                const ErpSchema::TExecutor &executor);
    // SET NOT NULL when no row lacks a value (true), else a notice (false).
    bool GaranteNotNull(const QString &banco, const ErpSchema::TExecutor &executor, const QString &coluna);
    bool TemNulos(const QString &banco, const QString &tabela, const QString &coluna);
    void CopiaEmpresaParaEmpsped(const ErpSchema::TTabela &t, const QString &banco);

    ErpSchema::IErpBanco &FBanco;
    std::function<void(const QString &)> FStatus;
    std::function<void()> FAntesDasTabelas, FAposTabelas;
    QString FCodigoEmpresa;
    QStringList FMemoCOMANDO;
    QStringList FAvisos;
    std::map<QString, std::map<QString, TTabelaCat>> FCatalogo;  // database -> table -> column
    std::set<QString> FCatalogoLido;
    std::set<std::pair<QString, QString>> FTabelasAlteradas;  // database, table: read again when asked
    bool FCatalogoPorPasso = false, FEscreveuNoPasso = false;
    std::map<QString, std::unique_ptr<TCatalogoSondagens>> FSondagens;  // by database, this step
};

// The company code as an SQL number literal; "NULL" for a blank or non-numeric text.
QString FormataCodigoSQL(const QString &texto);
