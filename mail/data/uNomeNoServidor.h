#pragma once
// The database server converts a file's name to its own locale's characters: one started under a
// locale without UTF-8 (a service on a machine that names no locale runs under C) cannot take a
// folder named with accented letters, and refuses every attachment there ("Invalid connection
// string", "Cannot transliterate character between character sets"). The same server under a UTF-8
// locale takes it.
#include <QString>
#include <cstdint>
#include <exception>

// True when a Firebird status vector, or a failure of the program's own connections, is that refusal.
bool NomeRecusadoPeloServidor(const intptr_t *status);
bool NomeRecusadoPeloServidor(const std::exception &e);

// Why, and what to do, for the person who reads it (after "Motivo: ").
QString MotivoNomeRecusado();

// The start's attachment to `banco` (as CONFIG.INI locates it) refused so: said, and the program ends.
[[noreturn]] void NomeRecusado(const QString &banco);
