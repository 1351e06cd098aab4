#pragma once
// The chain driver over the test databases, with the objects its triggers and inserts rely on (the
// exceptions, the key numbering) made by the updater's own steps.
#include "ErpAtualizador.h"
#include "SchemaFixture.h"
#include <memory>

class ChainTest : public SchemaTest {
protected:
    // A driver over a fresh updater (Novo), with messages and password notices recorded.
    ErpSchema::TAtualizadorErp &Driver();
    // Creates the listed tables as the table steps would (their last visit).
    void CriaTabelas(const QStringList &nomes);
    // The exceptions the triggers raise, by the exceptions step.
    void CriaExcecoes();
    // The generator, numbering trigger and primary key of main-database tables, by the key step.
    void Numera(const QStringList &tabelas);
    void Fecha() override;
    QString Valor(const QString &sql);  // first column of the first row ("<null>" for NULL)
    int Conta(const QString &sql) { return Valor(sql).toInt(); }

    std::unique_ptr<ErpSchema::TAtualizadorErp> FDriver;
    QStringList FMensagens;
    std::vector<std::vector<ErpSchema::TSenhaCriada>> FAvisos;
};

