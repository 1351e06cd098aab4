#pragma once
// What the repositories need of the session: the engine of the local file and the stock unscrambler.
// The session implements it; the repositories hold it without owning it.
#include <QString>

class TDbEngineAbstract;

class ISessaoRepositorios {
public:
    virtual ~ISessaoRepositorios() = default;
    // The engine of "tarvondo.dat"; read again at every step that needs it.
    virtual TDbEngineAbstract *RepositorioLocal() = 0;
    // The key the backend scrambles the stock values with.
    virtual QString ChaveCriptografia() = 0;
    virtual QString Descriptografar(const QString &aTexto, const QString &aChave) = 0;
};
