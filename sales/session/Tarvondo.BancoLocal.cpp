/*
 * Builds the settings of the embedded database file and makes an early attachment to it on a
 * background thread. IniciarMotor drops its attachment at once, while TAberturaAntecipada keeps
 * it, or the error it met, under FMutex. Its other methods join the thread before they look at
 * either result.
 */
#include "Tarvondo.BancoLocal.h"

#include "Fb.Error.h"
#include "Infra.DBEngine.Error.h"
#include "Infra.DBEngine.h"
#include "Infra.SysInfo.h"

#include <QFileInfo>

namespace BancoLocal {

IDbEngineConfigPtr NovaConfiguracao(const QString &aNome)
{
    IDbEngineConfigPtr cfg = TDBConfigFactory::CreateConfig(TTypeConfig::Memory);
    // fAppPath is joined as it stands, so it must already end with a separator.
    const QString arquivo = QFileInfo(aNome).isRelative() ? SystemInfo.fAppPath + aNome : aNome;
    cfg->Driver(TDBDriver::FirebirdEmbedded)
        .User(QStringLiteral("sysdba"))
        .Database(arquivo)
        .CharSet(QStringLiteral("WIN1252"))
        .BuildDatabase(true)
        .VendorLib(SystemInfo.fAppPath + QStringLiteral("repositorio/fbclient.dll"));
    return cfg;
}

std::jthread IniciarMotor()
{
    IDbEngineConfigPtr cfg = NovaConfiguracao(Nome);
    cfg->BuildDatabase(false);
    if (!QFileInfo::exists(cfg->Database())) return {};
    return std::jthread([cfg] {
        // An exception that left the thread function would end the process.
        try {
            TDBEngineFactory::Create(cfg)->Connect();
        } catch (...) {
        }
    });
}

TAberturaAntecipada::TAberturaAntecipada()
{
    IDbEngineConfigPtr cfg = NovaConfiguracao(Nome);
    cfg->BuildDatabase(false);
    // With no thread started, FBanco and FErro stay empty: the question answers false and Soltar
    // does nothing.
    if (!QFileInfo::exists(cfg->Database())) return;
    FFio = std::jthread([this, cfg] {
        try {
            auto banco = TDBEngineFactory::Create(cfg);
            banco->Connect();
            std::lock_guard l(FMutex);
            FBanco = std::move(banco);
        } catch (...) {
            std::lock_guard l(FMutex);
            FErro = std::current_exception();
        }
    });
}

TAberturaAntecipada::~TAberturaAntecipada() { Soltar(); }

bool TAberturaAntecipada::ArquivoDeOutroPrograma()
{
    // Joined before locking, because the thread needs FMutex to store its result; waiting with it
    // held would deadlock.
    if (FFio.joinable()) FFio.join();
    std::lock_guard l(FMutex);
    return FErro && BancoLocal::ArquivoDeOutroPrograma(FErro);
}

void TAberturaAntecipada::Soltar()
{
    if (FFio.joinable()) FFio.join();
    std::shared_ptr<TDbEngineAbstract> banco;
    {
        std::lock_guard l(FMutex);
        // Moving it out leaves FBanco empty, so the destructor's call after an explicit Soltar
        // finds nothing to disconnect.
        banco = std::move(FBanco);
    }
    if (!banco) return;
    try {
        banco->Disconnect();
    } catch (...) {
    }
}

// The pointer must hold an exception, since rethrowing a null one is undefined; the member
// function checks FErro first.
bool ArquivoDeOutroPrograma(const std::exception_ptr &erro)
{
    // isc_already_opened: "Database already opened with engine instance, incompatible with current".
    constexpr int64_t jaAberto = 335545107;
    try {
        std::rethrow_exception(erro);
    } catch (const Fb::EFbError &e) {
        // One failure can carry several codes, so the whole list is searched.
        for (const Fb::TFbErrorItem &i : e.Items())
            if (i.Code == jaAberto) return true;
    } catch (const EDBEngineException &e) {
        for (int i = 0; i < e.ErrorCount(); ++i)
            if (e.GetErrors(i).ErrorCode() == jaAberto) return true;
    } catch (...) {
    }
    return false;
}

}  // namespace BancoLocal
