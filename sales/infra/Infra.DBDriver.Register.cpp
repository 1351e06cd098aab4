/*
 * Maps a database driver to the generator of its SQL statements, behind one lock that both
 * registration and look-up take. The map is built with its Firebird entries on first use, so
 * callers need no set-up step.
 */
#include "Infra.DBDriver.Register.h"

#include "Infra.DML.Generator.Firebird.h"
#include "Rtl.Exception.h"
#include <map>
#include <mutex>

namespace {

struct TRegistry {
    std::mutex Lock;
    std::map<TDBDriver, IDMLGeneratorCommandPtr> Map;
};

TRegistry &Registry()
{
    // Initialised once even when threads race here, and never deleted, so it stays usable while
    // other static objects are destroyed at exit.
    static TRegistry *registry = [] {
        auto *r = new TRegistry();
        // The start-up registration: the registry never exists without it.
        r->Map[TDBDriver::Firebird] = TDMLGeneratorFirebid::New();
        r->Map[TDBDriver::FirebirdEmbedded] = TDMLGeneratorFirebid::New();
        return r;
    }();
    return *registry;
}

}  // namespace

void TDBDriverRegister::RegisterDriver(TDBDriver ADriver, IDMLGeneratorCommandPtr ADML)
{
    TRegistry &r = Registry();
    std::lock_guard guard(r.Lock);
    r.Map[ADriver] = std::move(ADML);
}

IDMLGeneratorCommandPtr TDBDriverRegister::GetDMLGeneratorCommand(TDBDriver ADriver)
{
    TRegistry &r = Registry();
    std::lock_guard guard(r.Lock);
    auto it = r.Map.find(ADriver);
    // A null generator counts as not registered, so callers do not receive a null pointer.
    if (it == r.Map.end() || !it->second) {
        const QString name = DBDriverToString(ADriver);
        throw Exception(QStringLiteral("O driver %1 não está registrado. Adicione a unit \"Infra.DML.Generator.%1\" "
                                       "na cláusula Uses do seu projeto!")
                            .arg(name));
    }
    return it->second;
}
