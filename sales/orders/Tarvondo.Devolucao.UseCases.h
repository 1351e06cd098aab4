#pragma once
// What may happen to a return request, for the returns tab and the return-item window: once sent, a
// return can only be loaded and printed. Keeps no state between calls; main thread only.
#include "Tarvondo.Devolucao.Model.h"
#include "Tarvondo.NovaDevolucao.DTO.h"

#include <memory>

class TDadosSessao;

class IDevolucaoUseCases {
public:
    virtual ~IDevolucaoUseCases() = default;

    // The stored new return; every failure as "Não foi possível gerar uma nova devolução.\r\n" + the reason.
    virtual std::unique_ptr<TDevolucao> NovaDevolucao(TNovaDevolucaoDTO aDTO) = 0;
    virtual std::unique_ptr<TDevolucao> ObterDevolucao(int aControle) = 0;
    // Refused once sent.
    virtual std::unique_ptr<TDevolucao> ObterDevolucaoParaEnvio(int aControle) = 0;
    // Stores the return, sends it, stores the answer; true when the backend accepted it. When the sending
    // raises, only the first store has happened.
    virtual bool EnviarDevolucao(TDevolucao &aDevolucao) = 0;
    virtual bool SalvarDevolucao(TDevolucao &aDevolucao) = 0;
    virtual bool ExcluirDevolucao(int aControle) = 0;
    // Stores the line dated today; once stored it moves into the return's list, otherwise the caller keeps it.
    virtual bool AdicionarItemDevolucao(TDevolucao &aDevolucao, std::unique_ptr<TItemDevolucao> &aItem) = 0;
    virtual bool AlterarItemDevolucao(TDevolucao &aDevolucao, TItemDevolucao &aItem) = 0;
    virtual bool ExcluirItemDevolucao(int aControle, int aControleItem) = 0;
    // Sent or not, through the return print.
    virtual void ImprimirDevolucao(int aControle) = 0;
};
using IDevolucaoUseCasesPtr = std::shared_ptr<IDevolucaoUseCases>;

class TDevolucaoUseCases : public IDevolucaoUseCases {
public:
    explicit TDevolucaoUseCases(TDadosSessao &aSessao) : FSessao(aSessao) {}
    static IDevolucaoUseCasesPtr New(TDadosSessao &aSessao);

    std::unique_ptr<TDevolucao> NovaDevolucao(TNovaDevolucaoDTO aDTO) override;
    std::unique_ptr<TDevolucao> ObterDevolucao(int aControle) override;
    std::unique_ptr<TDevolucao> ObterDevolucaoParaEnvio(int aControle) override;
    bool EnviarDevolucao(TDevolucao &aDevolucao) override;
    bool SalvarDevolucao(TDevolucao &aDevolucao) override;
    bool ExcluirDevolucao(int aControle) override;
    bool AdicionarItemDevolucao(TDevolucao &aDevolucao, std::unique_ptr<TItemDevolucao> &aItem) override;
    bool AlterarItemDevolucao(TDevolucao &aDevolucao, TItemDevolucao &aItem) override;
    bool ExcluirItemDevolucao(int aControle, int aControleItem) override;
    void ImprimirDevolucao(int aControle) override;

private:
    // The stored return; "Devolução nº %d não encontrada." when there is none.
    std::unique_ptr<TDevolucao> CopiaGravada(int aControle);

    TDadosSessao &FSessao;
};
