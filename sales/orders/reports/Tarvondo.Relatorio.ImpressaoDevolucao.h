#pragma once
// A return request on one A4 landscape PDF, with the authorised invoice lines once the backend has
// answered.
//
//     TImpressaoDevolucao impressao(sessao);
//     impressao.Imprimir(devolucao);   // returns once the viewer is closed; failures raise
#include "Tarvondo.Relatorios.Base.h"

class TDevolucao;

class TImpressaoDevolucao : public TRelatorioBase {
    Q_OBJECT
public:
    using TRelatorioBase::TRelatorioBase;
    static const QString Descricao;  // the settings row's key

    void Imprimir(const TDevolucao &aControle);
    Q_INVOKABLE void _GerarImpressaoA4();

private:
    bool DevolucaoEnviada() const;
    static QString TituloRelatorio() { return QStringLiteral("DEVOLUÇÃO"); }
    void ImprimirNumero();
    void ImprimirDetalhes();
    void ImprimirCabecalhoProdutos();
    void ImprimirItens();
    // The reason of an unavailable product cut into lines that fit between its left edge and the margin.
    QStringList LinhasObservacao(const QString &aObservacao);

    const TDevolucao *FDevolucao = nullptr;
    QString FRegime;
};
