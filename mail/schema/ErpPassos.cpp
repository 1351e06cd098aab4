#include "ErpPassos.h"

namespace ErpSchema {

void LigaPassosObjetos(TAtualizadorErp &d, TVerificaObjetos &o) {
    d.DefinePasso(TEtapa::Sequencias, [&o](TF_ARQUIVOS &, const QString &) { o.VERIFICA_SEQUENCIAS(); });
    d.DefinePasso(TEtapa::Excecoes, [&o](TF_ARQUIVOS &, const QString &) { o.VERIFICA_EXCECOES(); });
    d.DefinePasso(TEtapa::Views, [&o](TF_ARQUIVOS &, const QString &) { o.VERIFICA_VIEWS(); });
    d.DefinePasso(TEtapa::ChavesPrimarias, [&o](TF_ARQUIVOS &, const QString &banco) { o.VERIFICA_CHAVES_PRIMARIAS(banco, QString()); });
    d.DefinePasso(TEtapa::ChavesEstrangeiras, [&o](TF_ARQUIVOS &, const QString &) { o.VERIFICA_CHAVES_ESTRANGEIRAS(); });
    d.DefinePasso(TEtapa::Indices, [&o](TF_ARQUIVOS &, const QString &) { o.VERIFICA_INDICES(); });
    d.DefinePasso(TEtapa::Procedures, [&o](TF_ARQUIVOS &, const QString &) { o.VERIFICA_PROCEDURES(); });
}

}  // namespace ErpSchema
