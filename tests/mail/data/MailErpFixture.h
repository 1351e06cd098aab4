#pragma once
// The data layer over ERP tables as the schema data describes them: the main database with USR,
// GRU, PRM, AUT, AUTP and AUTE, the log database with LOG and CORREIO as the updater builds them
// (the ERP's key CONTROLE, EMPCODIGO, numbered by its generator and trigger). The databases are
// made once per test program and emptied per test.
#include "MailDataFixture.h"

class MailErpTest : public MailDbTest {
protected:
    void SetUp() override;

    // A statement straight on the main or the log database.
    void Principal(const std::vector<QString> &sql) const;
    void Log(const std::vector<QString> &sql) const;
    // The first column of a select on the log or the main database ("<null>" for NULL).
    std::vector<QString> ColunaLog(const QString &sql) const;
    std::vector<QString> ColunaPrincipal(const QString &sql) const;
    QString PastaErp() const;
    void Executa(const QString &banco, const std::vector<QString> &sql) const;
    std::vector<QString> Coluna1(const QString &banco, const QString &sql) const;

    // An insert into CORREIO of a row naming this user fails (trigger).
    static QString UsuarioFalha() { return QStringLiteral("FALHA"); }
};
