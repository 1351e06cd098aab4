/*
 * Both probes read their address from the settings and share one request helper, in which an
 * exception counts as no answer.
 */
#include "U_FUNCOES.Internet.h"

#include "Http.Request.h"
#include "Infra.Configuracoes.h"
#include "Tarvondo.Servicos.h"
#include <QElapsedTimer>

namespace {

constexpr int SemResposta = 9999;

// True when the probe answered 204.
bool Prova(const QString &url, int limite, bool seguir)
{
    try {
        IRequestPtr r = TRequest::New();
        r->BaseURL(url).Resource(QStringLiteral("/generate_204")).Timeout(limite).FollowRedirects(seguir);
        return r->Get()->StatusCode() == 204;
    } catch (...) {
        return false;
    }
}

QString UrlProva()
{
    try {
        return TServicos(TConfiguracoesApp::Padrao()).UrlProvaConexao();
    } catch (...) {
        // Unreadable settings count as no probe host: TemConexaoInternet then answers true, and
        // TempoRespostaInternet reports 9999.
        return QString();
    }
}

}  // namespace

bool TemConexaoInternet()
{
    const QString url = UrlProva();
    return url.isEmpty() || Prova(url, 3000, false);
}

bool TempoRespostaInternet(int &ms)
{
    ms = 0;
    const QString url = UrlProva();
    QElapsedTimer relogio;
    // Started after the settings are read, so only the request is timed.
    relogio.start();
    if (url.isEmpty() || !Prova(url, 5000, true)) {
        ms = SemResposta;
        return true;
    }
    ms = static_cast<int>(relogio.elapsed());
    return ms > 1;
}
