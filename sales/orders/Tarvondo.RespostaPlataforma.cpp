/*
 * Turns refusals and exceptions into what a window can show or test: a text, a flag or a false
 * result.
 */
#include "Tarvondo.RespostaPlataforma.h"

#include "Http.Errors.h"
#include "Ui.Messages.h"

QString MensagemRecusa(const IResponse &aResposta)
{
    return QStringLiteral("Resposta da plataforma: %1").arg(MotivoRecusa(aResposta));
}

IResponsePtr PostarRegistrandoEnvio(IRequisicaoBackend &aRequisicao, bool &aPodeTerChegado)
{
    try {
        return aRequisicao.Post();
    } catch (const EHttpError &e) {
        // Written only for an EHttpError; otherwise the caller's flag keeps its value, so it must
        // be initialised before the call.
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
