#include "Tarvondo.RespostaPlataforma.h"

#include "Http.Errors.h"
#include "Ui.Messages.h"

#include <nlohmann/json.hpp>

QString MensagemRecusa(const IResponse &aResposta)
{
    return QStringLiteral("Resposta da plataforma: %1").arg(MotivoRecusa(aResposta));
}

QString MotivoDaPlataforma(const IResponse &aResposta)
{
    const QByteArray &corpo = aResposta.RawBytes();
    const QString texto = aResposta.Content().trimmed();
    if (texto.isEmpty() || nlohmann::json::accept(corpo.constData(), corpo.constData() + corpo.size())) return MotivoRecusa(aResposta);
    return texto;
}

IResponsePtr PostarRegistrandoEnvio(IRequisicaoBackend &aRequisicao, bool &aPodeTerChegado)
{
    try {
        return aRequisicao.Post();
    } catch (const EHttpError &e) {
        aPodeTerChegado = e.RequestSent();
        throw;
    }
}

bool ExecutarMostrandoFalha(const std::function<void()> &aAcao)
{
    try {
        aAcao();
        return true;
    } catch (...) {
        Ui::ShowException(Ui::ExceptionMessage(std::current_exception()));
        return false;
    }
}
