/*
 * Asks a time server for the time and either returns it as local time or passes it to the
 * configured clock setter. Both operations take a copy of the configuration, connect to the first
 * usable server and send it one query. The configuration and its "already logged" flag are shared
 * under one mutex, which is not held while the network is used.
 */
#include "Utils.TrueTime.h"

#include "Infra.Configuracoes.h"
#include "Os.Sntp.h"
#include "Tarvondo.Servicos.h"

#include <QDateTime>
#include <mutex>
#include <spdlog/spdlog.h>

namespace {

std::mutex GLock;
TTrueTimeConfig GConfig{{}, 30000, &TTrueTime::RecusarAjuste};
bool GAvisouSemAjuste = false;  // the "not used" line went to the log for this configuration

// A setter other than the refusing default: only then is the network time worth asking for.
bool AjusteConfigurado(const TTrueTimeConfig &config)
{
    if (!config.AjustarRelogio) return false;
    using TSetter = bool (*)(int64_t);
    // target gives null unless the function holds a plain pointer of exactly this type, so a
    // lambda counts as a real setter.
    const TSetter *f = config.AjustarRelogio.target<TSetter>();
    return !(f && *f == &TTrueTime::RecusarAjuste);
}

std::string U(const QString &s) { return s.toStdString(); }

// Steps 1 to 3 of both operations: a client open on the first server that resolves, or a closed one.
void Conectar(Os::TSntpClient &client, const QStringList &servidores)
{
    for (const QString &host : servidores) {
        spdlog::info("Conectando com serviço NTP {}", U(host));
        try {
            if (client.Connected()) {
                spdlog::info("Desconectando do serviço NTP {}", U(client.Host()));
                client.Disconnect();
            }
            client.Connect(host);
            // The choice of server ends here: a query that fails later does not move on to the
            // next host.
            if (client.Connected()) break;
        } catch (const std::exception &e) {
            // A host that fails is logged and the loop goes on; when all fail, the caller sees a
            // closed client.
            spdlog::error("Falha ao conectar com serviço NTP {}. Erro: {}", U(host), e.what());
        }
    }
}

QStringList Servidores(const TTrueTimeConfig &config)
{
    // A list given in the configuration replaces the one in the settings; the two are not merged.
    if (!config.Servidores.isEmpty()) return config.Servidores;
    return TServicos(TConfiguracoesApp::Padrao()).ServidoresNTP();
}

}  // namespace

bool TTrueTime::RecusarAjuste(int64_t) { return false; }

void TTrueTime::Configurar(TTrueTimeConfig aConfig)
{
    // An empty setter becomes the refusing one, so the stored configuration has a callable setter.
    if (!aConfig.AjustarRelogio) aConfig.AjustarRelogio = &TTrueTime::RecusarAjuste;
    std::lock_guard guard(GLock);
    GConfig = std::move(aConfig);
    // A new configuration may log its "not used" line once more.
    GAvisouSemAjuste = false;
}

TTrueTimeConfig TTrueTime::Configuracao()
{
    std::lock_guard guard(GLock);
    // The copy is made before the lock is released, so a Configurar from another thread cannot
    // change it halfway.
    return GConfig;
}

TDateTime TTrueTime::GetDateTime()
{
    const TTrueTimeConfig config = Configuracao();
    Os::TSntpClient client(config.TimeoutMs);
    spdlog::info("Executando função TTrueTime.GetDateTime");
    Conectar(client, Servidores(config));
    if (!client.Connected()) return 0;
    const auto ms = client.Query();
    // No answer gives the same 0 as no connection.
    if (!ms) return 0;
    return Rtl::FromQDateTime(QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime());
}

bool TTrueTime::UpdateTime()
{
    const TTrueTimeConfig config = Configuracao();
    if (!AjusteConfigurado(config)) {
        // Nothing would take the answer: asking would only make the start and every login wait.
        std::lock_guard guard(GLock);
        if (!GAvisouSemAjuste)
            spdlog::info("Hora da rede não consultada: o relógio do dispositivo não é ajustado por este programa.");
        GAvisouSemAjuste = true;
        return false;
    }
    Os::TSntpClient client(config.TimeoutMs);
    spdlog::info("Executando função TTrueTime.UpdateTime");
    Conectar(client, Servidores(config));
    if (!client.Connected()) return false;
    const auto ms = client.Query();
    bool ajustou = false;
    if (ms) {
        try {
            ajustou = config.AjustarRelogio(*ms);
        } catch (const std::exception &) {
            // A setter that throws a standard exception counts as one that refused: the warning is
            // logged and the caller gets false.
            ajustou = false;
        }
    }
    if (ajustou)
        spdlog::info("Hora do dispositivo sincronizada com sucesso.");
    else
        spdlog::warn("Hora do dispositivo não sincronizada.");
    return ajustou;
}
