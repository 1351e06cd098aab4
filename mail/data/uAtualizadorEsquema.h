#pragma once
// What the start-up needs of the ERP schema updater, which lives above this layer: the program hands
// an implementation over before the start-up runs.
#include <QString>
#include <memory>

class IAtualizadorEsquema {
public:
    virtual ~IAtualizadorEsquema() = default;
    // Creates an empty database file at the location prefix `caminho` (BDADOSPATH) named `nomeBanco`;
    // with `semEscritaForcada` its forced writes are off while it is being built, and whoever asked
    // switches them on once it is.
    virtual void CriaBanco(const QString &caminho, const QString &nomeBanco, bool semEscritaForcada) = 0;
    // Switches the forced writes of the database `nomeBanco` at `caminho` on; raises Exception with
    // the server's message when it cannot. With `tempoLimiteS` above 0 a server that does not answer
    // within that many seconds counts as one that cannot; 0 waits as long as the client library does.
    virtual void LigaEscritaForcada(const QString &caminho, const QString &nomeBanco, int tempoLimiteS) = 0;
    // Shows the splash window, creating it when there is none.
    virtual void MostraSplash() = 0;
    // Brings the schema of the three databases up to date.
    virtual void VERIFICA_TABELAS1() = 0;
    // Writes the rows a database cannot do without.
    virtual void CRIA_REGISTROS_PADROES() = 0;
};

void DefineAtualizadorEsquema(std::shared_ptr<IAtualizadorEsquema> atualizador);
// The updater handed over; raises Exception "schema updater not built" when there is none.
IAtualizadorEsquema &AtualizadorEsquema();
