#pragma once
// CFGREL in the local file, read in the caller's transaction or in one of its own.
#include "Tarvondo.Relatorio.Configuracao.DAO.h"

class TDadosSessao;
class TDataSet;

class TConfigurcaoRelatorioDAOFirebird : public IConfiguracaoRelatorioDAO {
public:
    explicit TConfigurcaoRelatorioDAOFirebird(TDadosSessao &aSessao) : FSessao(aSessao) {}
    static IConfiguracaoRelatorioDAOPtr New(TDadosSessao &aSessao);

    std::unique_ptr<TConfiguracaoRelatorio> ObterConfiguracao(const QString &aDescricao,
                                                              const TConfigPadrao &aPadrao) override;

private:
    std::unique_ptr<TConfiguracaoRelatorio> MontarConfiguracao(const TDataSet &aDados);
    TDadosSessao &FSessao;
};
