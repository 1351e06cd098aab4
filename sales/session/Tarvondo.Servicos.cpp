/*
 * Turns the raw settings into the addresses, limits and keys that the rest of the program uses.
 * Nothing is kept between calls: each getter asks the settings store again. The three HTTPS bases
 * go through Host, which picks the host and falls back to the backend's, and then through
 * ComEsquema, which completes the scheme. The numeric limits are parsed and range-checked, and a
 * value that fails gives the setting's built-in default. RequisicaoAplicacao puts the keys into a
 * new request for the registration or authentication service.
 */
#include "Tarvondo.Servicos.h"

#include "Http.Request.h"

#include "Rtl.Exception.h"
#include "Rtl.SysUtils.h"

// The methods dereference FConfiguracoes without a check, so a null argument is replaced here by
// the program's own store.
TServicos::TServicos(std::shared_ptr<TConfiguracoesApp> aConfiguracoes)
    : FConfiguracoes(aConfiguracoes ? std::move(aConfiguracoes) : TConfiguracoesApp::Padrao())
{
}

QString TServicos::ComEsquema(const QString &aHost, const QString &aEsquema)
{
    // Trimmed first, because a blank after the last slash would hide it from the loop below:
    // "servidor// " becomes "servidor".
    QString url = Rtl::Trim(aHost);
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    // Only the presence of "://" is tested, so a host that brings its own scheme keeps it whatever
    // aEsquema says.
    if (!url.contains(QLatin1String("://"))) url = aEsquema + QLatin1String("://") + url;
    return url;
}

QString TServicos::Host(const TConfiguracao &c) const
{
    QString host = Rtl::Trim(FConfiguracoes->Ler(c));
    // The setting is recognised by its address, not by its content, so callers must pass the
    // Configuracoes object itself and not a copy.
    if (host.isEmpty() && &c != &Configuracoes::HostBackend) host = Rtl::Trim(FConfiguracoes->Ler(Configuracoes::HostBackend));
    // The message names the backend key whichever host was asked for, since filling that one in is
    // enough for all three bases.
    if (host.isEmpty())
        throw Exception(QStringLiteral("O endereço do servidor não está configurado: chave %1 da seção [%2] em %3.")
                            .arg(QString::fromUtf8(Configuracoes::HostBackend.Chave),
                                 QString::fromUtf8(Configuracoes::HostBackend.Secao), FConfiguracoes->Arquivo()));
    return host;
}

QString TServicos::UrlBackend() const
{
    // ComEsquema has removed the trailing slashes, so the path can be joined on with exactly one.
    return ComEsquema(Host(Configuracoes::HostBackend), QStringLiteral("https")) + QStringLiteral("/tarvondo");
}

QString TServicos::UrlRegistro() const
{
    return ComEsquema(Host(Configuracoes::HostRegistro), QStringLiteral("https")) + QStringLiteral("/registroTarvondo");
}

QString TServicos::UrlAuthentication() const
{
    return ComEsquema(Host(Configuracoes::HostAutenticacao), QStringLiteral("https")) + QStringLiteral("/auth");
}

QString TServicos::UrlProvaConexao() const
{
    // Read directly and not through Host, which would replace a blank setting by the backend host
    // or raise.
    const QString host = FConfiguracoes->Ler(Configuracoes::HostProvaConexao).trimmed();
    return host.isEmpty() ? QString() : ComEsquema(host, QStringLiteral("http"));
}

QString TServicos::DominioEmailProprio() const { return FConfiguracoes->Ler(Configuracoes::DominioEmailProprio).trimmed(); }

QString TServicos::UrlServicoIP() const
{
    return ComEsquema(FConfiguracoes->Ler(Configuracoes::HostServicoIP), QStringLiteral("http"));
}

int TServicos::LimiteServicoIP() const
{
    bool ok = false;
    const int segundos = Rtl::Trim(FConfiguracoes->Ler(Configuracoes::LimiteServicoIP)).toInt(&ok);
    // toInt clears ok for empty, non-numeric and overflowing text. "30" gives 30000 ms; "0" and
    // "601" give the default.
    if (!ok || segundos < 1 || segundos > 600)
        return QString::fromLatin1(Configuracoes::LimiteServicoIP.Padrao).toInt() * 1000;
    return segundos * 1000;
}

QStringList TServicos::ServidoresNTP() const
{
    QStringList r;
    // The order of this list is the order of the result; with both settings blank the result is
    // empty.
    for (const TConfiguracao *c : {&Configuracoes::HostNTP1, &Configuracoes::HostNTP2}) {
        const QString h = Rtl::Trim(FConfiguracoes->Ler(*c));
        if (!h.isEmpty()) r << h;
    }
    return r;
}

int TServicos::LimiteParadaDownload() const
{
    bool ok = false;
    const int segundos = Rtl::Trim(FConfiguracoes->Ler(Configuracoes::LimiteParadaDownload)).toInt(&ok);
    // Zero passes here, unlike in LimiteServicoIP, because it means no limit. The upper bound,
    // 86400 s, gives 86400000 ms, which still fits an int.
    if (!ok || segundos < 0 || segundos > 24 * 3600)
        return QString::fromLatin1(Configuracoes::LimiteParadaDownload.Padrao).toInt() * 1000;
    return segundos * 1000;
}

qint64 TServicos::LimiteTamanhoDownload() const
{
    constexpr qint64 mib = 1024 * 1024;
    bool ok = false;
    const qint64 megas = Rtl::Trim(FConfiguracoes->Ler(Configuracoes::LimiteTamanhoDownload)).toLongLong(&ok);
    // The setting counts units of 1048576 bytes: "500" gives 524288000. The upper bound works out
    // at 2^40 bytes, well inside qint64.
    if (!ok || megas <= 0 || megas > 1024 * 1024)
        return QString::fromLatin1(Configuracoes::LimiteTamanhoDownload.Padrao).toLongLong() * mib;
    return megas * mib;
}

qint64 TServicos::TaxaMinimaDownload() const
{
    bool ok = false;
    const qint64 bytes = Rtl::Trim(FConfiguracoes->Ler(Configuracoes::TaxaMinimaDownload)).toLongLong(&ok);
    // Zero is valid and switches the floor off; only a negative, oversized or unreadable value
    // falls back to the default.
    if (!ok || bytes < 0 || bytes > 1024 * 1024 * 1024)
        return QString::fromLatin1(Configuracoes::TaxaMinimaDownload.Padrao).toLongLong();
    return bytes;
}

int TServicos::JanelaTaxaMinimaDownload() const
{
    bool ok = false;
    const int segundos = Rtl::Trim(FConfiguracoes->Ler(Configuracoes::JanelaTaxaMinimaDownload)).toInt(&ok);
    // The result stays in seconds, while the two other time limits are returned in milliseconds.
    if (!ok || segundos < 0 || segundos > 24 * 3600)
        return QString::fromLatin1(Configuracoes::JanelaTaxaMinimaDownload.Padrao).toInt();
    return segundos;
}

// These five are handed on as read, without trimming, so a blank at either end stays part of the
// key or password.
QString TServicos::ChaveCriptografia() const { return FConfiguracoes->Ler(Configuracoes::ChaveCriptografia); }
QString TServicos::UsuarioAutenticacaoBasica() const { return FConfiguracoes->Ler(Configuracoes::UsuarioAutenticacaoBasica); }
QString TServicos::SenhaAutenticacaoBasica() const { return FConfiguracoes->Ler(Configuracoes::SenhaAutenticacaoBasica); }
QString TServicos::AppKey() const { return FConfiguracoes->Ler(Configuracoes::AppKey); }
QString TServicos::AppSecret() const { return FConfiguracoes->Ler(Configuracoes::AppSecret); }

std::shared_ptr<IRequest> TServicos::RequisicaoAplicacao(const QString &aBase) const
{
    IRequestPtr request = TRequest::New();
    // The keys are read at this moment; a caller that keeps the request keeps these values even if
    // the settings change later.
    request->BaseURL(aBase)
        .BasicAuthentication(UsuarioAutenticacaoBasica(), SenhaAutenticacaoBasica())
        .AddHeader(QStringLiteral("X-App-Name"), QStringLiteral("Tarvondo"))
        .AddHeader(QStringLiteral("X-Workspace"), QStringLiteral("001"))
        .AddHeader(QStringLiteral("X-App-Key"), AppKey())
        .AddHeader(QStringLiteral("X-App-Secret"), AppSecret());
    return request;
}
