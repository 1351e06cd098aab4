#pragma once
// What the start-up needs of the ERP schema updater, which lives above this layer: the program hands
// an implementation over before the start-up runs.
#include <QString>
#include <memory>

// A database as its creation left it: its default character set and, for one without a character
// set, whether it holds anything someone made or set in it (an object, a grant, a setting: the
// updater keeps the kinds it looks for in one list).
struct TEstadoBancoCriado {
    QString ConjuntoCaracteres;
    bool TemObjetos = false;
};

// How a creation ended; a failure has been told to the person.
enum class TCriacaoBanco {
    Criado,
    NadaFeito,     // the server made no file (something stood at the name, or it could not be reached or refused)
    ArquivoFeito,  // the server had made the file: what it wrote stands at the name
};

class IAtualizadorEsquema {
public:
    virtual ~IAtualizadorEsquema() = default;
    // Creates an empty database file at the location prefix `caminho` (BDADOSPATH) named `nomeBanco`;
    // with `semEscritaForcada` its forced writes are off while it is being built, and whoever asked
    // switches them on once it is.
    virtual TCriacaoBanco CriaBanco(const QString &caminho, const QString &nomeBanco, bool semEscritaForcada) = 0;
    // Switches the forced writes of the database `nomeBanco` at `caminho` on; raises Exception with
    // the server's message when it cannot. With `tempoLimiteS` above 0 a server that does not answer
    // within that many seconds counts as one that cannot; 0 waits as long as the client library does.
    virtual void LigaEscritaForcada(const QString &caminho, const QString &nomeBanco, int tempoLimiteS) = 0;
    // Switches them off, for a database about to be built; raises Exception with the server's message
    // when it cannot.
    virtual void DesligaEscritaForcada(const QString &caminho, const QString &nomeBanco) = 0;
    // What the database `nomeBanco` at `caminho` holds; raises Exception with the server's message
    // when it cannot be read.
    virtual TEstadoBancoCriado ExaminaBanco(const QString &caminho, const QString &nomeBanco) = 0;
    // Shows the splash window, creating it when there is none.
    virtual void MostraSplash() = 0;
    // Brings the schema of the three databases up to date.
    virtual void VERIFICA_TABELAS1() = 0;
    // Writes the rows a database cannot do without, but for the default users.
    virtual void CRIA_REGISTROS_PADROES() = 0;
    // On the server terminal only: the default users when USR has no row, with passwords of their
    // own, shown to the person at this terminal before they are stored, and stored only once that
    // person closed what showed them. False when an end of the program came first: nothing stored.
    virtual bool CriaUsuariosPadrao() = 0;
};

void DefineAtualizadorEsquema(std::shared_ptr<IAtualizadorEsquema> atualizador);
// The updater handed over; raises Exception "schema updater not built" when there is none.
IAtualizadorEsquema &AtualizadorEsquema();
