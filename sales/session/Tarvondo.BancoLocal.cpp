#include "Tarvondo.BancoLocal.h"

#include "Infra.DBEngine.h"
#include "Infra.SysInfo.h"

#include <QFileInfo>

namespace BancoLocal {

IDbEngineConfigPtr NovaConfiguracao(const QString &aNome)
{
    IDbEngineConfigPtr cfg = TDBConfigFactory::CreateConfig(TTypeConfig::Memory);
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
        try {
            TDBEngineFactory::Create(cfg)->Connect();
        } catch (...) {
        }
    });
}

}  // namespace BancoLocal
