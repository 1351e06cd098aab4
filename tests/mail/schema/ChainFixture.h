#pragma once
// The chain driver over the test databases, with stand-ins for the steps another part of the
// updater provides (the exceptions the triggers raise, the key numbering their inserts rely on).
#include "ErpAtualizador.h"
#include "SchemaFixture.h"
#include <memory>

class ChainTest : public SchemaTest {
protected:
    // A driver over a fresh updater (Novo), with messages and password notices recorded.
    ErpSchema::TAtualizadorErp &Driver();
    // Creates the listed tables as the table steps would (their last visit).
    void CriaTabelas(const QStringList &nomes);
    // The exceptions the triggers raise, as the exceptions step defines them.
    void CriaExcecoes();
    // A generator and a numbering trigger for a key column, as the key step makes them.
    void Numera(const QString &tabela, const QString &coluna);
    // Stand-ins for the exceptions step and the key numbering of the main database's tables named.
    void Substitutos(ErpSchema::TAtualizadorErp &d, std::vector<std::pair<QString, QString>> numeradas);
    QString Valor(const QString &sql);  // first column of the first row ("<null>" for NULL)
    int Conta(const QString &sql) { return Valor(sql).toInt(); }

    std::unique_ptr<ErpSchema::TAtualizadorErp> FDriver;
    QStringList FMensagens;
    std::vector<std::vector<ErpSchema::TSenhaCriada>> FAvisos;
};

