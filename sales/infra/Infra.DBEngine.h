/*
 * Stateless factories used in sequence: the configuration from CreateConfig is the first argument
 * of New or Create.
 */
#pragma once
// Making engines and configurations.
#include "Infra.DBEngine.Abstract.h"

enum class TTypeConfig { EnvironmentVariable, IniFile, Memory };

class TDBConfigFactory {
public:
    static IDbEngineConfigPtr CreateConfig(TTypeConfig AType, const QString &APrefixVariable = {});
};

class TDBEngineFactory {
public:
    static IDbEnginePtr New(IDbEngineConfigPtr ADbConfig, const QString &ASuffixDBName = {});
    // For callers that need the abstract class, as TQueryEngineAbstract does.
    static std::shared_ptr<TDbEngineAbstract> Create(IDbEngineConfigPtr ADbConfig, const QString &ASuffixDBName = {});
};
