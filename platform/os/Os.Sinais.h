#pragma once
// Asks to end the program on SIGTERM, SIGINT and SIGHUP (a desktop logout, `kill`, Ctrl+C) the way
// the user would, instead of the default kill. The handler only writes the signal's number to a pipe;
// the callback runs later on the thread that installed it, from its event loop.
#include <functional>

namespace Os {

// Replaces whatever handles the three signals now; a second call replaces the callback. The callback
// runs once, for the first signal: the end is under way at any later one.
void AoReceberSinalDeFim(std::function<void(int)> aoReceber);
// Passes a signal that another handler took on to the callback; safe in a signal handler and on any
// thread. Does nothing before AoReceberSinalDeFim.
void AnotarSinalDeFim(int sinal);
// A signal to end has arrived: true at once, before the callback runs, so that a call that blocks
// the thread of the callback can stop. Safe on any thread.
bool FimSolicitado();
// Runs aoSolicitar once, on a thread of its own, as soon as a signal to end arrives (at once there
// if one already has): for what must not wait until the callback's thread is free. A second call
// replaces it.
void AoSolicitarFim(std::function<void()> aoSolicitar);

// A write past the largest file the process may write (`ulimit -f`, `fsize` in limits.conf) fails
// with EFBIG, as one on a full disk fails, instead of ending the program at once with no word
// (SIGXFSZ's default). The signal is taken by a handler that does nothing rather than ignored: a
// program started from here gets the default back at its exec.
void FalharGravacaoAlemDoLimite();

}  // namespace Os
