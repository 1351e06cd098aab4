#pragma once
// The addresses and built-in keys of the services the sales program talks to, read from the
// program's settings at every call.
#include "Infra.Configuracoes.h"

#include <QString>
#include <QStringList>
#include <memory>

class IRequest;

class TServicos {
public:
    explicit TServicos(std::shared_ptr<TConfiguracoesApp> aConfiguracoes);

    // Bases on the backend host, HTTPS unless the setting names its scheme; the bases end without "/".
    // A backend host that is not set raises a message naming the setting.
    QString UrlBackend() const;
    QString UrlRegistro() const;
    QString UrlAuthentication() const;
    // The IP-information service, plain HTTP unless the setting names its scheme.
    QString UrlServicoIP() const;
    // Milliseconds a look-up of the IP service may take. Unreadable or out of 1..600 s: the default.
    int LimiteServicoIP() const;
    // The connectivity probe's base, plain HTTP unless the setting names its scheme; empty when the
    // setting is empty (no probe).
    QString UrlProvaConexao() const;
    // The two time servers, in the order they are tried (blank ones left out).
    QStringList ServidoresNTP() const;

    // Milliseconds a table download may go without a byte; 0: no limit. Unreadable: the default.
    int LimiteParadaDownload() const;
    // Bytes a table download may receive. Unreadable or not positive: the default.
    qint64 LimiteTamanhoDownload() const;
    // The floor rate of a table download: bytes a second, and the seconds it is measured over;
    // 0 in either: no floor. Unreadable: the default.
    qint64 TaxaMinimaDownload() const;
    int JanelaTaxaMinimaDownload() const;

    QString DominioEmailProprio() const;
    QString ChaveCriptografia() const;
    QString UsuarioAutenticacaoBasica() const;
    QString SenhaAutenticacaoBasica() const;
    QString AppKey() const;
    QString AppSecret() const;
    // A request to the registration or authentication service at that base: basic authentication
    // and the application's headers, no user token.
    std::shared_ptr<IRequest> RequisicaoAplicacao(const QString &aBase) const;

    // "https://" + host unless the host already names a scheme; never a trailing "/".
    static QString ComEsquema(const QString &aHost, const QString &aEsquema);

    const std::shared_ptr<TConfiguracoesApp> &Configuracoes() const { return FConfiguracoes; }

private:
    QString Host(const TConfiguracao &c) const;
    std::shared_ptr<TConfiguracoesApp> FConfiguracoes;
};
