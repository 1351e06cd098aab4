#pragma once
// The device's public IP address (and the location data that come with it) from a public
// IP-information service: a plain GET of "<service>/json" answering a flat JSON object. The last
// answer that read as an address is kept for the run, so a failed query falls back on it.
//
// Every backend request looks the address up first, so a service that does not answer must not
// hold them: a look-up has a short limit of its own, its caller can stop it, so does a signal to end
// the program, and after one that got no answer (or one that Ler does not take) that service is not
// asked again for PausaAposFalhaMs (the last answer stands meanwhile).
#include <QString>
#include <chrono>
#include <functional>

struct TIPInfo {
    QString status;
    QString aAs;
    QString city;
    QString country;
    QString countyCode;
    QString Isp;
    double lat = 0;
    double lon = 0;
    QString org;
    QString IPAddress;
    QString region;
    QString regionName;
    QString timezone;
    QString zip;
};

class TMyIP {
public:
    static constexpr int PausaAposFalhaMs = 5 * 60 * 1000;
    static constexpr int LimitePadraoMs = 3000;

    // Asks the service of the program's settings, within its limit.
    static bool GetInfo(TIPInfo &info);
    // True when the service found the address ("status" is "success") and "query" is an IPv4 or
    // IPv6 address; an answer that Ler does not take counts as no answer: it is not kept and the
    // service rests.
    // aLimiteMs bounds the whole call; aInterrompido, asked during it, stops it when true (that
    // is no failure of the service).
    static bool GetInfo(TIPInfo &info, const QString &aUrlServico, int aLimiteMs = LimitePadraoMs,
                        const std::function<bool()> &aInterrompido = {});
    // Reads an answer text as GetInfo does, without asking anybody.
    static bool Ler(const QString &aResposta, TIPInfo &info);
    // An address literal and nothing else: what may go into a header.
    static bool EnderecoIPValido(const QString &aTexto);
    // Forgets the last answer and the failures, as at the end of the process.
    static void LimparUltimaResposta();
    // The clock that the rest after a failure is counted on; empty: the steady clock.
    using TRelogio = std::function<std::chrono::steady_clock::time_point()>;
    static void UsarRelogio(TRelogio aRelogio);
};
