#pragma once
// The updater's steps after the tables: sequences, the stock view, exceptions, primary keys with
// their numbering, foreign keys, indexes and stored procedures. Each step only adds what the
// catalogue lacks (exceptions are rewritten), one statement per transaction; the first error ends
// the step. In the chain: VERIFICA_SEQUENCIAS before the tables; after them VERIFICA_EXCECOES,
// VERIFICA_VIEWS, VERIFICA_CHAVES_PRIMARIAS for the main, pictures and log databases,
// VERIFICA_CHAVES_ESTRANGEIRAS, VERIFICA_INDICES, (the triggers), VERIFICA_PROCEDURES.
#include "ErpObjetos.Data.h"
#include "U_ARQUIVOS.h"
#include <QString>
#include <QStringList>
#include <functional>

class TVerificaObjetos {
public:
    TVerificaObjetos(TF_ARQUIVOS &arquivos, ErpSchema::IErpBanco &banco);

    // The current company (its TEC rows name the tables under period closing).
    void DefineCodigoEmpresa(const QString &codigo) { FCodigoEmpresa = codigo; }
    // The information dialog: text and caption ("Aviso do sistema"), OK alone.
    void DefineMensagem(std::function<void(const QString &texto, const QString &titulo)> m) { FMensagem = std::move(m); }

    void VERIFICA_SEQUENCIAS();
    void VERIFICA_VIEWS();
    // Runs the view text left in the shared SQL text; a failure becomes a message, not an error.
    void CRIA_VIEW(const QString &WNOMEVIEW, const QString &wNomeBanco);

    void VERIFICA_INDICES();
    void VERIFICA_CHAVES_ESTRANGEIRAS();

    void VERIFICA_CHAVES_PRIMARIAS(const QString &wNomeBDados, const QString &vTabelaEspcefica);
    bool TestaCampoNulo(const QString &WCampo, const QString &WTabela, const QString &wNomeBanco);
    void AlteraRestricaoNull(const QString &WCampo, const QString &WTabela, const QString &WFlag,
                             const QString &wNomeBanco);

    void VERIFICA_EXCECOES();
    void VERIFICA_PROCEDURES();
    // Runs the procedure text left in the shared SQL text; a failure becomes a message.
    void CRIA_PROCEDURE(const QString &WNOMEPROCEDURE, const QString &wNomeBanco);
    // The statement that creates a procedure of the list, line by line.
    static QStringList TextoProcedure(const QString &nome);

    // What the steps skipped on purpose (unknown TEC tables).
    const QStringList &Avisos() const { return FAvisos; }

private:
    QString Banco(const QString &wNomeBanco) const;
    void PoeNoTexto(const QStringList &linhas);  // the shared SQL text
    Fb::TFbResult Abre(const QString &banco, const QStringList &linhas);
    void Comando(const QString &banco, const ErpSchema::TExecutor &executor, const QStringList &linhas);
    void Mensagem(const QString &texto);
    void Aviso(const QString &texto);
    // The name a TEC row gives, as the catalogue holds it; empty when no such table.
    QString TabelaDoCatalogo(const QString &nome);
    QStringList GatilhosAtivos(const QString &banco, const QString &tabela, const QString &exceto);
    void Numera(const QString &banco, const QString &tabela, const QString &gatilho);
    void IniciaGerador(const QString &banco, const QString &tabela, const QString &coluna, const QString &gerador);
    void TrocaChave(const QString &banco, const QString &tabela, const QString &colunas);

    TF_ARQUIVOS &FArq;
    ErpSchema::IErpBanco &FBanco;
    QString FCodigoEmpresa;
    std::function<void(const QString &, const QString &)> FMensagem;
    QStringList FAvisos;
};
