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
    QString ProcessoErp = QStringLiteral("ERP.exe");  // the ERP's program: the mail program stays while it runs

    QString Pasta() const;  // PastaTrabalho or the current folder
};

TAjustesBanco &AjustesBanco();

// Reads a settings file (section [Banco], keys SenhaAdministrador, ChaveSenha and
// TempoLimiteServidor, ProcessoErp); a missing file or key keeps the value held. The session record takes the
// scrambler key read. A file that others may read is made the user's alone (0600) first: it holds
// secrets.
void CarregaAjustesBanco(const QString &arquivo);
// The program's settings file: <user configuration folder>/Ostravelkin/Ostravelkin.ini.
QString ArquivoAjustesBanco();
// Reads the program's settings file, its folder made the user's alone (0700) when the file is
// there; the start-up does so before its first connection.
void CarregaAjustesBanco();
