#pragma once
#include "Erp.Relatorio.Configuracao.Model.h"

#include <memory>

class IConfiguracaoRelatorioDAO {
public:
    virtual ~IConfiguracaoRelatorioDAO() = default;
    // The settings row of a report, made from the defaults on its first print; none when no row can
    // be read. The caller owns the result.
    virtual std::unique_ptr<TConfiguracaoRelatorio> ObterConfiguracao(const QString &aDescricao,
                                                                      const TConfigPadrao &aPadrao) = 0;
};
using IConfiguracaoRelatorioDAOPtr = std::shared_ptr<IConfiguracaoRelatorioDAO>;
