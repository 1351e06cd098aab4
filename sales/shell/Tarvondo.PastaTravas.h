#pragma once
// The folder of the embedded engine's lock files. The system's belongs to the engine's own account,
// and one that others can write would let them into the local file's locks: the folder is always one
// of the user's own.
#include <QString>

namespace PastaTravas {

// The names of the folders made for a run in the temporary folder begin so; then come the run's
// process id, "-" and six random characters.
inline constexpr char Prefixo[] = "App.Tarvondo-firebird-";
// The file in such a folder on which its run holds a lock for as long as it lives: a later start
// tells a live run's folder by it, never by the program's name.
inline constexpr char ArquivoDaTrava[] = "execucao.trava";

// Removes the folders of runs that are gone from the temporary folder, then puts the engine's lock
// folder in FIREBIRD_LOCK: the environment's own when it is a folder of the user's own and not one
// made for another run; else the runtime folder's; else one made new for this run in the temporary
// folder, whose path is returned, to be removed at the run's end (empty otherwise), its lock held
// until then. A folder chosen here never reaches the environment of the programs this run starts.
QString Escolher();

// What would keep the engine from its shared tables (the lock table above all, 1 MiB each, mapped
// and touched as soon as the engine starts, so that a file that cannot have that size ends the
// program by a signal): a limit on the size of files below it, or a lock folder without room for
// them. The person's words, to show before the engine starts; empty when nothing does.
QString Impedimento();

// Removes from the temporary folder the folders made for runs that are gone (no process holds the
// lock on the folder's file, nor an engine its lock files there). Only this user's own folders: never
// a link, another user's folder or anything else that carries such a name.
void RemoverDeExecucoesEncerradas();

// The lock folder made for this run (none: empty), removed when the run ends: at the end of the
// object's life, or on a quick end (std::quick_exit) that skips it. One at a time.
class TPastaDaExecucao {
public:
    explicit TPastaDaExecucao(QString aCaminho);
    ~TPastaDaExecucao();
    TPastaDaExecucao(const TPastaDaExecucao &) = delete;
    TPastaDaExecucao &operator=(const TPastaDaExecucao &) = delete;

private:
    static void Remover();
};

}  // namespace PastaTravas
