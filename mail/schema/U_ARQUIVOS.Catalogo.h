#pragma once
// The catalogue of one database as the updater's probes ask it, read with one select per kind of
// object when first asked instead of one select per object: a run over an up-to-date schema asks
// thousands of such questions and changes nothing. The answers are those of the probes of the
// same names (TF_ARQUIVOS); an answer the catalogue read cannot give is left to the probe.
#include "ErpSchema.Db.h"
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <set>
#include <utility>

class TCatalogoSondagens {
public:
    TCatalogoSondagens(ErpSchema::IErpBanco &banco, QString nomeBanco);

    // `tabelaSql` as the column probe puts it after FROM (a plain name, or one in double quotes);
    // none when no such table is in the catalogue (the probe's own select says why).
    std::optional<bool> ExisteCampo(const QString &campo, const QString &tabelaSql);
    // The column's NOT NULL flag is set; both names exactly as stored.
    bool CampoNotNull(const QString &campo, const QString &tabela);
    bool ExisteSequencia(const QString &nome);
    bool ExisteTrigger(const QString &nome, const QString &tabela);
    bool ExisteIndice(const QString &tabela, const QString &indice);
    // A key (primary, foreign or unique) whose index has its columns.
    bool ExisteChave(const QString &nome);
    // The names, trimmed, as the probes compare them.
    const QStringList &Procedures();
    const QStringList &Views();

    // A statement that ran on this database, applied to the answers already read: true when its
    // whole effect on them is known (sequences, triggers, keys, indexes, a column added or its
    // NOT NULL set, DML); false for any other statement, after which no answer may come from here.
    bool Aplica(const QString &sql);

private:
    using TPar = std::pair<QString, QString>;
    ErpSchema::IErpBanco &FBanco;
    QString FNome;
    // table -> column -> its NOT NULL flag, names as stored
    std::optional<std::map<QString, std::map<QString, bool>>> FCampos;
    std::optional<std::set<QString>> FSequencias, FChaves;
    std::optional<std::set<TPar>> FTriggers, FIndices;
    std::optional<QStringList> FProcedures, FViews;

    const std::map<QString, std::map<QString, bool>> &Campos();
    std::set<QString> Nomes(const QString &sql);
    std::set<TPar> Pares(const QString &sql);
    QStringList Lista(const QString &sql);
};
