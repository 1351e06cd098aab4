#pragma once
// The record lock of the ERP's programs: column TR of a row holds who edits it, as
// user + " " + terminal + " " + dd/mm/yyyy + " " + hh:nn:ss (at most 45 characters). Advisory: only
// programs that call TR respect it. Main thread only.
#include "Rtl.DateTime.h"
#include <QString>

// AParametro "1" locks, "2" unlocks, "3" tests whether the current user and terminal hold the lock.
// ATabela and AInstrucao (a row condition, blank for the whole table) go into the statements as
// written; ANomeBanco blank means the main database.
bool TR(const QString &AParametro, const QString &ATabela, const QString &AInstrucao, const QString &ANomeBanco);

// The stamp of the current user and terminal at a moment.
QString CarimboTR(TDateTime momento);
// Whether a stamp is the current user's at the current terminal: it starts with user, a blank,
// terminal and a blank (as far as the 45 characters reach).
bool TravaPropria(const QString &carimbo);
