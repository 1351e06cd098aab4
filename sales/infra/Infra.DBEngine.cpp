/*
 * Chooses the configuration class for the requested kind and builds engines. New returns what
 * Create makes, so both give a TDbEngineFireDAC whatever the driver, which that class's
 * constructor then tells apart.
 */
#include "Infra.DBEngine.h"

#include "Infra.DBConfig.EnvironmentVar.h"
#include "Infra.DBConfig.IniFile.h"
#include "Infra.DBConfig.Memory.h"
#include "Infra.DBEngine.FireDAC.h"

IDbEngineConfigPtr TDBConfigFactory::CreateConfig(TTypeConfig AType, const QString &APrefixVariable)
{
    switch (AType) {
    case TTypeConfig::EnvironmentVariable: return TDBConfigEnvironmentVar::New(APrefixVariable);
    case TTypeConfig::IniFile: return TDBConfigIniFile::New(APrefixVariable);
    case TTypeConfig::Memory: break;
    }
    // Memory, and also a value outside the enumeration, ends here.
    return TDBConfigMemory::New(APrefixVariable);
}

IDbEnginePtr TDBEngineFactory::New(IDbEngineConfigPtr ADbConfig, const QString &ASuffixDBName)
{
    return Create(std::move(ADbConfig), ASuffixDBName);
}

std::shared_ptr<TDbEngineAbstract> TDBEngineFactory::Create(IDbEngineConfigPtr ADbConfig, const QString &ASuffixDBName)
{
    return std::make_shared<TDbEngineFireDAC>(std::move(ADbConfig), ASuffixDBName);
}
