#pragma once
// The process-wide registry from driver to DML generator. The Firebird generator is registered for
// Firebird and FirebirdEmbedded before the registry is first used.
#include "Infra.DBEngine.Contract.h"
#include "Infra.DML.Contracts.h"

class TDBDriverRegister {
public:
    // Adds the entry, or replaces the generator of a driver that has one.
    static void RegisterDriver(TDBDriver ADriver, IDMLGeneratorCommandPtr ADML);
    // Exception "O driver X não está registrado. ..." for a driver without a generator.
    static IDMLGeneratorCommandPtr GetDMLGeneratorCommand(TDBDriver ADriver);
};
