#pragma once
// The server terminal's databases at a start: created where they are missing (the person asked
// first), what an earlier start created and did not finish looked at and finished or made again, the
// schema built with their forced writes off and switched on again. Whatever a start leaves unfinished
// is named in the creation file (uCriacaoBancos) for the next start on the server terminal.
//
// The start's order (LeConfiguracao). Every start that creates, finishes or updates the databases
// holds the lock (ERPCRIACAO.LCK, on the server terminal, which reaches the folder) and its marks (an
// idle administrator's attachment to each database) while it works; another start that meets either
// is told and ends.
//  1. Prepara, server terminal: finishing what the creation file names, the lock is taken right after
//     reading it; once the databases were looked at (a cut one taken away), those there are marked
//     and this start takes its turn by the marks (a client terminal may be finishing them). Creating,
//     the lock is taken once the person agrees, and each database is marked as it is made. A whole
//     installation only looks at the lock.
//  2. Prepara, building: forced writes off right before the build's connections open, on again
//     before the start connects its three and before every box; a database's mark is let go for its
//     switch and put back.
//  3. The connections: a client terminal that meets a mark is told and ends; so does one that cannot
//     read the marks, or whose main database has no parameter table yet (a first build cut before it).
// A start that cannot tell whether another is at work (the lock on a lock file removed meanwhile, a
// mark it cannot set, a turn it cannot draw, marks it cannot read) never takes that for nobody: it
// says so and ends.
//  4. TomaAtualizacao, before the notice of a new version (an update, or the end of a build an
//     earlier start left): the server terminal takes the lock where it holds none yet, and marks,
//     taking its turn as in 1; a client terminal marks, and backs off where another comes first.
//  5. Conclui: forced writes on, the marks let go, and the lock once the creation file is gone (or
//     none was named); else the lock goes as the start-up returns, and the next start on the server
//     terminal finishes.
//  6. ConfereEscritaForcada, server terminal, an installation found whole: forced writes someone
//     else left off are kept, and noted in the error log with the command that switches them on.

#include <QString>
#include <functional>
#include <memory>

class TdmBase;
class TBancosCriados;

// The databases one start creates or finishes, from CONFIG.INI read until the start-up's end. While
// it lives, a box that waits for a person and the program's end switch on first whatever forced
// writes this start left off.
class TBancosIniciais {
public:
    TBancosIniciais();
    ~TBancosIniciais();
    TBancosIniciais(const TBancosIniciais &) = delete;
    TBancosIniciais &operator=(const TBancosIniciais &) = delete;

    // On the server terminal: finishes what an earlier start left, creates the databases that are
    // missing (asking first for the main one) and builds the schema in them. `novo` tells whether the
    // main database was created now (its version then still to be recorded). False when the person
    // declines to create it or it does not connect; faults are told and end the process.
    bool Prepara(bool &novo);
    // With none of the program's connections open, before the start-up connects its three
    // databases: an installation this start finishes is still the folder's own files, and has its
    // forced writes on before anything else.
    void AntesDeConectar();
    // The three connected: the server opened the folder's own files of an installation being finished.
    // A client terminal (not `servidor`) whose main database has no parameter table yet (a first
    // build cut before it) is told that the server terminal finishes it, and ends, nothing attached.
    void Conectados(TdmBase &base, bool servidor);
    // Forced writes on for whatever this start left off, before a box that waits for a person.
    void LigaPendentes();
    // The three connected, their version older than the program's: this start is about to update or
    // finish them. The server terminal takes the lock and marks them (another start holding the lock,
    // or before it by the marks, is told and the program ends); a client terminal marks them, and
    // where another start comes first by the marks it lets its own go, is told that the server
    // terminal is at work on the databases and ends, nothing of its own attached.
    void TomaAtualizacao(TdmBase &base, bool servidor);
    // The start-up is done: forced writes on, each failure told; the creation file goes once nothing
    // is left to finish.
    void Conclui();
    // Server terminal, a whole installation this start left as it found it: a database whose forced
    // writes are off (the administrator's choice, or an older program's start) keeps them so, and the
    // error log says so with the command that switches them on.
    void ConfereEscritaForcada();

private:
    std::unique_ptr<TBancosCriados> FCriados;
};

// A connection of the start-up to one of the three databases; a file too small to be one is named,
// with what to do, and the program ends.
void ConectaBanco(TdmBase &base, const QString &nome);
// The same on a client terminal, which never builds beside another start: where one is at work on
// the databases (creating, building, finishing or updating them: the mark it holds on each, the
// administrator's alone counting, or a pictures or log database that cannot be opened beside a main
// one not built yet), the person is told to start again once it has ended, and the program ends with
// nothing of its own attached.
void ConectaBancoCliente(TdmBase &base, const QString &nome);

// A stop point of the start-up's own, for tests: called with a database's name right before a cut
// database is taken away to be made again (`apagado` false), and right after (`apagado` true).
void DefinePassoRefazBanco(std::function<void(const QString &nome, bool apagado)> passo);
// Another, for tests: called each time a failed creation's file is found still held by a server,
// before the start waits a little longer for it to let go.
void DefineEsperaServidorSoltar(std::function<void()> passo);
// Another, for tests: called right after the start has read the databases' creation file.
void DefineAposLerCriacao(std::function<void()> passo);
// Another, for tests: called while a start on a whole installation holds its shared look at the
// databases' lock, before it reads the creation file again.
void DefineNaConferenciaDaInstalacao(std::function<void()> passo);
// Another, for tests: called right before a start that made the databases whole removes the creation
// file, its lock still held.
void DefineAntesDeRemoverCriacao(std::function<void()> passo);
// Another, for tests: called once a start has set every mark it takes its turn by, right before it
// draws its turn number.
void DefineAntesDaVez(std::function<void()> passo);
