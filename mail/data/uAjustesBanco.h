#pragma once
// Settings of the database layer that are not in CONFIG.INI: the folder the program works in (where
// CONFIG.INI and the error logs lie), the database administrator's password, and the time-out of
// the server reachability test. The password is never logged, shown or put on a command line.
#include <QString>

struct TAjustesBanco {
    QString PastaTrabalho;          // empty: the process's current folder
    QString SenhaAdministrador = QStringLiteral("plumtiger");  // SYSDBA's password
    int TempoLimiteServidorMs = 10000;  // connect time-out of the reachability test

    QString Pasta() const;  // PastaTrabalho or the current folder
};

TAjustesBanco &AjustesBanco();

// Reads the settings file of the program (section [Banco], keys SenhaAdministrador and
// TempoLimiteServidor); a missing file or key keeps the value held.
void CarregaAjustesBanco(const QString &arquivo);
