// Feeds arbitrary bytes, as the body of a refusal, to the reading of its reason, and checks it against
// the whole body parsed into a document: the same reason, never more than the lines and characters a
// box shows, no control character but a line break, never a crash or a hang.
#include "Http.Response.h"
#include "Tarvondo.MotivoRecusa.h"

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace {

void Conferir(const QString &aMotivo)
{
    if (aMotivo.size() > MaximoMotivo + 1) std::abort();
    qsizetype quebras = 0;
    for (qsizetype i = 0; i < aMotivo.size(); ++i) {
        if (aMotivo.at(i) == QLatin1Char('\r') && i + 1 < aMotivo.size() && aMotivo.at(i + 1) == QLatin1Char('\n')) ++i;
        const QChar c = aMotivo.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) ++quebras;
        else if (c.category() == QChar::Other_Control) std::abort();
    }
    if (quebras >= MaximoLinhasMotivo) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray corpo(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const TResponse resposta(QStringLiteral("http://127.0.0.1/x"), 409, QStringLiteral("Conflict"),
                             {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}}, corpo, QString());
    const QString recusa = MotivoRecusa(resposta);
    const QString plataforma = MotivoDaPlataforma(resposta);
    Conferir(recusa);
    Conferir(plataforma);

    const nlohmann::json doc = nlohmann::json::parse(data, data + size, nullptr, false);
    QString erro;
    if (doc.is_object()) {
        const auto it = doc.find("error");
        if (it != doc.end() && it->is_string()) erro = QString::fromStdString(it->get<std::string>());
    }
    const QString esperado = ResumirMotivo(erro.isEmpty() ? QStringLiteral("Conflict") : erro, resposta);
    if (recusa != esperado) std::abort();
    if (!doc.is_discarded() && plataforma != esperado) std::abort();
    return 0;
}
