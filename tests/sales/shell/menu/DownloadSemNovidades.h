#pragma once
// The backend of the main window's tests with nothing new for any table: every step of a download
// succeeds with no rows, so that a run ends well.
#include "../../session/DownloadFixture.h"

inline void DownloadSemNovidades(BackendPeer &backend)
{
    const auto resposta = [](const QByteArray &corpo, const char *tipo) {
        return HttpReply{200, corpo.toStdString(), tipo, {{"X-DataHora-Sincronismo", "12/12/2026 10:00:00"}}};
    };
    for (const auto &[tabela, passo] : PassosDownload())
        backend.Peer().Script("GET", "/tarvondo" + passo.Caminho.toStdString(), {resposta(Linhas(tabela, {}), "application/cbor")});
    backend.Peer().Script("GET", "/tarvondo/parametros", {resposta(QByteArray::fromStdString(Parametros().dump()), "application/json")});
    backend.Peer().Script("GET", "/tarvondo/limitesTipoDePagamento",
                          {resposta(QByteArrayLiteral(R"({"limiteValores": []})"), "application/json")});
}
