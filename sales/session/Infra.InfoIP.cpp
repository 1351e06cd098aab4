#include "Infra.InfoIP.h"

#include "Http.Errors.h"
#include "Http.Request.h"
#include "Infra.Configuracoes.h"
#include "Os.Sinais.h"
#include "Tarvondo.Servicos.h"

#include <arpa/inet.h>
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

namespace {

using TInstante = std::chrono::steady_clock::time_point;

std::mutex GLock;
QString GUltimaResposta;
// When each service last failed to answer.
std::map<QString, TInstante> GFalhas;
TMyIP::TRelogio GRelogio;

// Under GLock.
TInstante Agora() { return GRelogio ? GRelogio() : std::chrono::steady_clock::now(); }

bool EmPausa(const QString &aUrl)
{
    std::lock_guard guard(GLock);
    const auto f = GFalhas.find(aUrl);
    return f != GFalhas.end() && Agora() - f->second < std::chrono::milliseconds(TMyIP::PausaAposFalhaMs);
}

void Falhou(const QString &aUrl)
{
    std::lock_guard guard(GLock);
    GFalhas[aUrl] = Agora();
}

QString UltimaResposta()
{
    std::lock_guard guard(GLock);
    return GUltimaResposta;
}

// Walks every token in document order (nested objects and arrays included); after a member name of
// the table the following scalar goes into its field, a later one replacing an earlier one.
class TLeitorIP : public nlohmann::json_sax<nlohmann::json> {
public:
    // The service answers a flat object: an answer nested deeper than this is refused as it opens,
    // so that a million levels cost no more than these.
    static constexpr std::size_t ProfundidadeMaxima = 64;

    explicit TLeitorIP(TIPInfo &info) : FInfo(info) {}

    bool key(string_t &val) override
    {
        FTexto = nullptr;
        FNumero = nullptr;
        if (val == "status") FTexto = &FInfo.status;
        else if (val == "as") FTexto = &FInfo.aAs;
        else if (val == "city") FTexto = &FInfo.city;
        else if (val == "country") FTexto = &FInfo.country;
        else if (val == "countyCode") FTexto = &FInfo.countyCode;
        else if (val == "isp") FTexto = &FInfo.Isp;
        else if (val == "lat") FNumero = &FInfo.lat;
        else if (val == "lon") FNumero = &FInfo.lon;
        else if (val == "org") FTexto = &FInfo.org;
        else if (val == "query") FTexto = &FInfo.IPAddress;
        else if (val == "region") FTexto = &FInfo.region;
        else if (val == "regionName") FTexto = &FInfo.regionName;
        else if (val == "timezone") FTexto = &FInfo.timezone;
        else if (val == "zip") FTexto = &FInfo.zip;
        return true;
    }
    bool null() override { return Texto(QString()); }
    bool boolean(bool v) override { return Texto(v ? QStringLiteral("true") : QStringLiteral("false")); }
    bool number_integer(number_integer_t v) override { return Numero(static_cast<double>(v), QString::number(v)); }
    bool number_unsigned(number_unsigned_t v) override { return Numero(static_cast<double>(v), QString::number(v)); }
    bool number_float(number_float_t v, const string_t &s) override { return Numero(v, QString::fromStdString(s)); }
    bool string(string_t &v) override
    {
        if (FNumero) {
            bool ok = false;
            const double d = QString::fromStdString(v).toDouble(&ok);
            *FNumero = ok ? d : 0;
            Limpar();
            return true;
        }
        return Texto(QString::fromStdString(v));
    }
    bool binary(binary_t &) override { Limpar(); return true; }
    bool start_object(std::size_t) override { return Abrir(); }
    bool end_object() override { return Fechar(); }
    bool start_array(std::size_t) override { return Abrir(); }
    bool end_array() override { return Fechar(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    bool Texto(const QString &v)
    {
        if (FTexto) *FTexto = v;
        else if (FNumero) *FNumero = 0;
        Limpar();
        return true;
    }
    bool Numero(double d, const QString &texto)
    {
        if (FNumero) *FNumero = d;
        else if (FTexto) *FTexto = texto;
        Limpar();
        return true;
    }
    void Limpar()
    {
        FTexto = nullptr;
        FNumero = nullptr;
    }
    bool Abrir()
    {
        Limpar();
        return ++FProfundidade <= ProfundidadeMaxima;
    }
    bool Fechar()
    {
        Limpar();
        --FProfundidade;
        return true;
    }

    TIPInfo &FInfo;
    std::size_t FProfundidade = 0;
    QString *FTexto = nullptr;
    double *FNumero = nullptr;
};

// Reads the text into info; false when it is not JSON (or nests too deep to be the service's).
bool LerJson(const QString &resposta, TIPInfo &info)
{
    info = TIPInfo{};
    const std::string texto = resposta.toStdString();
    TLeitorIP leitor(info);
    if (nlohmann::json::sax_parse(texto, &leitor, nlohmann::json::input_format_t::json, true)) return true;
    info = TIPInfo{};
    return false;
}

}  // namespace

bool TMyIP::EnderecoIPValido(const QString &aTexto)
{
    if (aTexto.isEmpty() || aTexto.size() > 45) return false;
    for (const QChar c : aTexto) {
        const bool ok = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                        (c >= QLatin1Char('A') && c <= QLatin1Char('F')) || c == QLatin1Char('.') || c == QLatin1Char(':');
        if (!ok) return false;
    }
    const QByteArray texto = aTexto.toLatin1();
    unsigned char endereco[16];
    return ::inet_pton(AF_INET, texto.constData(), endereco) == 1 || ::inet_pton(AF_INET6, texto.constData(), endereco) == 1;
}

bool TMyIP::Ler(const QString &aResposta, TIPInfo &info)
{
    if (!LerJson(aResposta, info)) return false;
    return info.status == QLatin1String("success") && EnderecoIPValido(info.IPAddress);
}

bool TMyIP::GetInfo(TIPInfo &info)
{
    const TServicos servicos(TConfiguracoesApp::Padrao());
    return GetInfo(info, servicos.UrlServicoIP(), servicos.LimiteServicoIP());
}

bool TMyIP::GetInfo(TIPInfo &info, const QString &aUrlServico, int aLimiteMs, const std::function<bool()> &aInterrompido)
{
    // Resting after a failure: what it answered last goes into the header meanwhile.
    if (EmPausa(aUrlServico)) return Ler(UltimaResposta(), info);
    try {
        IRequestPtr request = TRequest::New();
        request->BaseURL(aUrlServico).Resource(QStringLiteral("/json")).Timeout(aLimiteMs);
        // Stopped by its caller, and by a signal to end the program, which the thread that waits
        // here may be the one to handle.
        request->Interruption([&aInterrompido] { return Os::FimSolicitado() || (aInterrompido && aInterrompido()); });
        const QString corpo = request->Get()->Content();
        TIPInfo lido;
        if (Ler(corpo, lido)) {
            std::lock_guard guard(GLock);
            GUltimaResposta = corpo;
            GFalhas.erase(aUrlServico);
        } else {
            // As no answer (a proxy's error page, JSON or not, the service's "fail", garbage sent
            // slowly): not kept, so that the last good address stands, and the service rests.
            Falhou(aUrlServico);
        }
    } catch (const EHttpInterrupted &) {
        // Its caller is ending: the service did nothing wrong.
    } catch (const EHttpError &) {
        // No answer: the last one of this run stands, and the service rests a while.
        Falhou(aUrlServico);
    }
    return Ler(UltimaResposta(), info);
}

void TMyIP::LimparUltimaResposta()
{
    std::lock_guard guard(GLock);
    GUltimaResposta.clear();
    GFalhas.clear();
}

void TMyIP::UsarRelogio(TRelogio aRelogio)
{
    std::lock_guard guard(GLock);
    GRelogio = std::move(aRelogio);
}
