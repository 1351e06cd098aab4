#pragma once
// Restarts the program: "restart.sh" in the program's folder waits (at most 30 s) until the process
// that wrote it has ended, then starts the program again in the folder given (the one it ran in, so
// that its log and working folders stay where they were). Run as "/bin/sh <script>" through the
// process runner, detached.
#include <QString>
#include <cstdint>
#include <functional>

class TReiniciaApp {
public:
    // Writes and starts the script; ends the program (encerrar) only when it started. False, with
    // the program left running, when it could not be written or started.
    static bool Executar(const QString &programa, const QString &pasta, int64_t pidAtual,
                         const std::function<void()> &encerrar);
    static QString TextoScript(const QString &programa, const QString &pasta, int64_t pidAtual);
    // 'text' for sh: every ' becomes '\''.
    static QString AspasSh(const QString &texto);
};
