#pragma once
// A database put in maintenance with the engine's own tool (gfix -shut single, or -shut full): the
// server refuses attachments to it ("database ... shutdown"), all of them or all but one of its
// owner's or SYSDBA's, until its owner or SYSDBA brings it back with gfix -online. Nothing is wrong
// with its file, and nobody is creating it.
#include <QString>
#include <exception>

// True when a failure of an attachment is that refusal, told by the engine's status codes.
bool BancoEmManutencao(const std::exception &e);

// The start's attachment to the database `nome` of CONFIG.INI refused so: said, with who may bring
// it back and how, and the program ends.
[[noreturn]] void EmManutencao(const QString &nome);
