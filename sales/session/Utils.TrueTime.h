#pragma once
// Network time by SNTP from the two time servers of the settings, tried in order.
//
// The device clock is never set from it on this system: an unauthenticated UDP answer must not move
// the clock of the machine. UpdateTime reads the network time and hands it to the clock setter.
// The default setter refuses; with it UpdateTime asks no server (the start and every login would
// wait up to the time-out for an answer thrown away), logs once that network time is not used and
// answers false.
#include "Rtl.DateTime.h"

#include <QStringList>
#include <cstdint>
#include <functional>

struct TTrueTimeConfig {
    // Empty: the time servers of the program's settings, read at each call.
    QStringList Servidores;
    int TimeoutMs = 30000;
    // Given the network time (ms since 1970 UTC), sets the clock; true when it did.
    std::function<bool(int64_t utcMs)> AjustarRelogio;
};

class TTrueTime {
public:
    // The network time in local time, or 0 when no server could be used.
    static TDateTime GetDateTime();
    // True when the clock setter took the network time.
    static bool UpdateTime();

    static void Configurar(TTrueTimeConfig aConfig);
    static TTrueTimeConfig Configuracao();
    // The default setter: refuses.
    static bool RecusarAjuste(int64_t utcMs);
};
