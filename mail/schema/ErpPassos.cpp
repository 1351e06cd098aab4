/*
 * Binds the object checks to the stages of the chain driver, and uses that chain to build three
 * new databases from nothing. The build first creates the files, then wires connections, checks
 * and driver together, runs the chain and closes the attachments.
 */
#include "ErpPassos.h"
#include "ErpSchema.Db.h"
#include "Fb.Connection.h"

namespace ErpSchema {

// The lambdas hold `o` by reference and ignore the TF_ARQUIVOS they are given. Only the primary
// key step passes on the database name.
void LigaPassosObjetos(TAtualizadorErp &d, TVerificaObjetos &o) {
    d.DefinePasso(TEtapa::Sequencias, [&o](TF_ARQUIVOS &, const QString &) { o.VERIFICA_SEQUENCIAS(); });
    d.DefinePasso(TEtapa::Excecoes, [&o](TF_ARQUIVOS &, const QString &) { o.VERIFICA_EXCECOES(); });
    d.DefinePasso(TEtapa::Views, [&o](TF_ARQUIVOS &, const QString &) { o.VERIFICA_VIEWS(); });
    d.DefinePasso(TEtapa::ChavesPrimarias, [&o](TF_ARQUIVOS &, const QString &banco) { o.VERIFICA_CHAVES_PRIMARIAS(banco, QString()); });
    d.DefinePasso(TEtapa::ChavesEstrangeiras, [&o](TF_ARQUIVOS &, const QString &) { o.VERIFICA_CHAVES_ESTRANGEIRAS(); });
    d.DefinePasso(TEtapa::Indices, [&o](TF_ARQUIVOS &, const QString &) { o.VERIFICA_INDICES(); });
    d.DefinePasso(TEtapa::Procedures, [&o](TF_ARQUIVOS &, const QString &) { o.VERIFICA_PROCEDURES(); });
}

void ConstroiBancosLocais(const QString &principal, const QString &imagens, const QString &log,
                          const std::function<void(const QString &arquivo)> &aposCriar) {
    // All three files exist, and `aposCriar` has run on each, before the chain opens its first
    // connection. An empty `aposCriar` is allowed.
    for (const QString &arquivo : {principal, imagens, log}) {
        CriaBancoFirebird(arquivo, QStringLiteral("SYSDBA"), QString());
        if (aposCriar) aposCriar(arquivo);
    }
    TErpBancoFb banco({principal, imagens, log}, [](const QString &nome) {
        Fb::TFbConnectOptions o;
        o.Database = nome;
        o.UserName = QStringLiteral("SYSDBA");
        return std::make_unique<Fb::TFbConnection>(o);
    });
    // The locals refer to one another, so the order of declaration matters: destruction runs
    // backwards and takes the driver before the objects it uses.
    TF_ARQUIVOS arquivos(banco);
    TVerificaObjetos objetos(arquivos, banco);
    TAtualizadorErp cadeia(banco, arquivos);
    LigaPassosObjetos(cadeia, objetos);
    cadeia.VERIFICA_TABELAS1();
    banco.Fecha();
}

}  // namespace ErpSchema
