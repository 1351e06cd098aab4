#pragma once
// The folder where a run keeps what must not outlive the user's session and must not be reached by
// anyone else (an instance's lock and socket, the database engine's lock files).
#include <QString>

namespace Os {

// The user's runtime folder, when it is a folder of the user's own (PastaPropria); otherwise one made
// for this host under the user's cache folder, with a line in the log; empty when neither is one.
// Never a folder that others can write, such as the temporary folder itself.
QString PastaExecucao();

}  // namespace Os
