#include "Tarvondo.RespostaPlataforma.h"

#include "Ui.Messages.h"

#include <nlohmann/json.hpp>

QString MotivoRecusa(const IResponse &aResposta)
{
    const QByteArray &bytes = aResposta.RawBytes();
    const nlohmann::json corpo = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (corpo.is_object()) {
        const auto erro = corpo.find("error");
        if (erro != corpo.end() && erro->is_string() && !erro->get_ref<const std::string &>().empty())
            return QString::fromStdString(erro->get<std::string>());
    }
    const QString texto = aResposta.StatusText();
    return texto.isEmpty() ? QString::number(aResposta.StatusCode()) : texto;
}

QString MensagemRecusa(const IResponse &aResposta)
{
    return QStringLiteral("Resposta da plataforma: %1").arg(MotivoRecusa(aResposta));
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
