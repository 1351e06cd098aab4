#pragma once
// The payment form as the catalogue repositories read it from TPP.

#include <QString>

struct TIdFormaPagamento {
    int Codigo = 0;
};

// A plain data object: a new one has every field zero, empty or false.
class TFormaPagamento {
public:
    const TIdFormaPagamento &Id() const { return FId; }
    void SetId(const TIdFormaPagamento &value) { FId = value; }
    const QString &Descricao() const { return FDescricao; }
    void SetDescricao(const QString &value) { FDescricao = value; }
    double PercentualDescontoAvista() const { return FPercentualDescontoAvista; }
    void SetPercentualDescontoAvista(double value) { FPercentualDescontoAvista = value; }
    double PercentualDescontoAprazo() const { return FPercentualDescontoAprazo; }
    void SetPercentualDescontoAprazo(double value) { FPercentualDescontoAprazo = value; }
    bool Avista() const { return FAvista; }
    void SetAvista(bool value) { FAvista = value; }

private:
    TIdFormaPagamento FId;
    QString FDescricao;
    double FPercentualDescontoAvista = 0;
    double FPercentualDescontoAprazo = 0;
    bool FAvista = false;
};
