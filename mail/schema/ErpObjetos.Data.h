#pragma once
// The schema objects beyond tables and columns that the updater carries, as data: secondary
// indexes (ErpIndices.Text.cpp), foreign keys (ErpChaves.Text.cpp), named exceptions
// (ErpExcecoes.Text.cpp) and the stored procedures by name.
#include "ErpSchema.Data.h"
#include <QString>
#include <QStringList>
#include <vector>

namespace ErpSchema {

struct TIndice {
    QString Tabela;
    TBanco Banco = TBanco::Principal;
    TExecutor Executor;
    QString Sufixo;  // I01 .. I09
    QString Tipo;    // empty, "UNIQUE" or "DESCENDING"
    QStringList Colunas;

    QString Nome() const { return Tabela + Sufixo; }
    QString Comando() const;  // CREATE [UNIQUE|DESCENDING] INDEX name ON table (cols)
};

struct TChaveEstrangeira {
    QString Tabela;
    TExecutor Executor;
    QString Numero;  // FK01 .. FK15
    QStringList Colunas;
    QString Referencia;
    QStringList ColunasReferencia;
    QStringList Acoes;  // lines that follow the statement ("ON UPDATE CASCADE")

    QString Nome() const { return Tabela + Numero; }
    QString Comando() const;  // ALTER TABLE ... FOREIGN KEY(...)  REFERENCES R(...)
};

struct TExcecao {
    QString Nome;
    QString Mensagem;
};

// In visiting order; parsed once. Exception naming the line when the data is malformed.
const std::vector<TIndice> &ErpIndices();
const std::vector<TChaveEstrangeira> &ErpChaves();
const std::vector<TExcecao> &ErpExcecoes();
// The stored procedures, in the order they are checked.
const QStringList &ErpProcedures();

std::vector<TIndice> LeErpIndices(const QString &text);
std::vector<TChaveEstrangeira> LeErpChaves(const QString &text);
std::vector<TExcecao> LeErpExcecoes(const QString &text);

}  // namespace ErpSchema
