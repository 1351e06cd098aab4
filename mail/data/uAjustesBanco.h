#pragma once
// Settings of the database layer that are not in CONFIG.INI: the folder the program works in (where
// CONFIG.INI and the error logs lie), the database administrator's password, the key of the
// password scrambler, and the time-out of the server reachability test. The password and the key
// are never logged, shown or put on a command line.
#include <QString>

struct TAjustesBanco {
    QString PastaTrabalho;          // empty: the process's current folder
    QString SenhaAdministrador = QStringLiteral("plumtiger");  // SYSDBA's password
    QString ChaveSenha = QStringLiteral("Vq&&n4ubG71K96");  // key of the password scrambler
    int TempoLimiteServidorMs = 10000;  // connect time-out of the reachability test

    QString Pasta() const;  // PastaTrabalho or the current folder
};

TAjustesBanco &AjustesBanco();

// Reads the settings file of the program (section [Banco], keys SenhaAdministrador, ChaveSenha and
// TempoLimiteServidor); a missing file or key keeps the value held. The session record takes the
// scrambler key read.
void CarregaAjustesBanco(const QString &arquivo);
