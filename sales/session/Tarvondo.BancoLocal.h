#pragma once
// The session's settings of a database file of the program (the local file "tarvondo.dat" above
// all), and the early start of the embedded engine that opens it.
#include "Infra.DBEngine.Contract.h"

#include <QString>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

class TDbEngineAbstract;

namespace BancoLocal {

inline const QString Nome = QStringLiteral("tarvondo.dat");

// A new configuration of the file (a relative name lies in the program's folder): embedded engine,
// user sysdba, WIN1252, created when missing, the client library of the program's folder.
IDbEngineConfigPtr NovaConfiguracao(const QString &aNome);

// The embedded engine's first attachment in a process starts the engine itself, which takes a while
// (it looks for its ICU library among some 240 file names). A throwaway attachment to the local file
// on a thread of its own pays for that while the windows are built and painted; the session's own
// attachment comes later and finds the engine started. Nothing when the file does not exist yet
// (it is never created here); a failure is left to the session's attachment to report. The thread
// is joined when it goes, also when an exception leaves the block that holds it.
std::jthread IniciarMotor();

// The engine's early start as the program makes it: the same throwaway attachment, which also tells
// whether another program holds the local file, and stays until Soltar, so that a program started
// meanwhile finds the file held by this one. Nothing when the file does not exist yet.
class TAberturaAntecipada {
public:
    TAberturaAntecipada();
    ~TAberturaAntecipada();
    TAberturaAntecipada(const TAberturaAntecipada &) = delete;
    TAberturaAntecipada &operator=(const TAberturaAntecipada &) = delete;
    // Waits for the attachment: true when the engine refused it because another program has the
    // file open.
    bool ArquivoDeOutroPrograma();
    // Lets go of the attachment (once made).
    void Soltar();

private:
    std::mutex FMutex;
    std::shared_ptr<TDbEngineAbstract> FBanco;
    std::exception_ptr FErro;
    std::jthread FFio;
};

// The engine's refusal of a file that another program has open (through its own engine instance).
bool ArquivoDeOutroPrograma(const std::exception_ptr &erro);

}  // namespace BancoLocal
