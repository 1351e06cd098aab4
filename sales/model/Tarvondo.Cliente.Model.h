/*
 * Holds a customer's identity, address, contacts, discounts and payment types in memory, apart
 * from any database row. LerCliente fills it through the setters and later readers use the
 * getters. Nothing is validated or derived, so each property returns just what was last set, and
 * changing one writes nothing back to the table.
 */
#pragma once
// The customer as the catalogue repositories read it from CLI.
#include "Rtl.DateTime.h"

#include <QString>

// Wraps the code so that a plain integer does not convert by accident: ObterPorId(7) does not
// compile, while ObterPorId(TIdCliente{7}) does.
struct TIdCliente {
    int Codigo = 0;
};

// A plain data object: a new one has every field zero, empty or false.
class TCliente {
public:
    // Like the text getters, returns a reference into this object; copy the value if it must
    // outlive the customer or a later call of the setter.
    const TIdCliente &IdCliente() const { return FIdCliente; }
    void SetIdCliente(const TIdCliente &value) { FIdCliente = value; }
    // Cnpj and Cpf are separate texts with no rule between them here: both may be filled or both
    // empty, so a caller needing one document must check each.
    const QString &Cnpj() const { return FCnpj; }
    void SetCnpj(const QString &value) { FCnpj = value; }
    const QString &NomeRazao() const { return FNomeRazao; }
    void SetNomeRazao(const QString &value) { FNomeRazao = value; }
    // Free text, not a TRmaRegimeCliente; code that needs the enumeration has to parse it and
    // handle a result of 255.
    const QString &RegimeTributario() const { return FRegimeTributario; }
    void SetRegimeTributario(const QString &value) { FRegimeTributario = value; }
    const QString &EnderecoCompleto() const { return FEnderecoCompleto; }
    void SetEnderecoCompleto(const QString &value) { FEnderecoCompleto = value; }
    const QString &Bairro() const { return FBairro; }
    void SetBairro(const QString &value) { FBairro = value; }
    const QString &Cidade() const { return FCidade; }
    void SetCidade(const QString &value) { FCidade = value; }
    const QString &UF() const { return FUF; }
    void SetUF(const QString &value) { FUF = value; }
    const QString &Telefone1() const { return FTelefone1; }
    void SetTelefone1(const QString &value) { FTelefone1 = value; }
    const QString &Telefone2() const { return FTelefone2; }
    void SetTelefone2(const QString &value) { FTelefone2 = value; }
    const QString &Celular() const { return FCelular; }
    void SetCelular(const QString &value) { FCelular = value; }
    TDateTime DataUltimaCompra() const { return FDataUltimaCompra; }
    void SetDataUltimaCompra(TDateTime value) { FDataUltimaCompra = value; }
    const QString &DescricaoGrupo() const { return FDescricaoGrupo; }
    void SetDescricaoGrupo(const QString &value) { FDescricaoGrupo = value; }
    const QString &Status() const { return FStatus; }
    void SetStatus(const QString &value) { FStatus = value; }
    // Suggested and limiting percentages are stored side by side without comparison: a discount of
    // 12 with a limit of 10 is accepted, so the caller must apply the limit. The repository passes
    // the column values on unscaled.
    double PercentualDescontoAvista() const { return FPercentualDescontoAvista; }
    void SetPercentualDescontoAvista(double value) { FPercentualDescontoAvista = value; }
    double PercentualDescontoAprazo() const { return FPercentualDescontoAprazo; }
    void SetPercentualDescontoAprazo(double value) { FPercentualDescontoAprazo = value; }
    double LimitePercentualDescontoAvista() const { return FLimitePercentualDescontoAvista; }
    void SetLimitePercentualDescontoAvista(double value) { FLimitePercentualDescontoAvista = value; }
    double LimitePercentualDescontoAprazo() const { return FLimitePercentualDescontoAprazo; }
    void SetLimitePercentualDescontoAprazo(double value) { FLimitePercentualDescontoAprazo = value; }
    // A new object starts with false, so retail sale stays refused until a loader sets it.
    bool PermiteVendaVarejo() const { return FPermiteVendaVarejo; }
    void SetPermiteVendaVarejo(bool value) { FPermiteVendaVarejo = value; }
    const QString &Cpf() const { return FCpf; }
    void SetCpf(const QString &value) { FCpf = value; }
    const QString &CEP() const { return FCEP; }
    void SetCEP(const QString &value) { FCEP = value; }
    // The two payment type codes are independent integers; 0 is also the start value, so it does
    // not show whether a code was ever set.
    int TipoPagamentoViaCliente() const { return FTipoPagamentoViaCliente; }
    void SetTipoPagamentoViaCliente(int value) { FTipoPagamentoViaCliente = value; }
    int TipoPagamentoViaRepresentante() const { return FTipoPagamentoViaRepresentante; }
    void SetTipoPagamentoViaRepresentante(int value) { FTipoPagamentoViaRepresentante = value; }

private:
    TIdCliente FIdCliente;
    QString FCnpj;
    QString FNomeRazao;
    QString FRegimeTributario;
    QString FEnderecoCompleto;
    QString FBairro;
    QString FCidade;
    QString FUF;
    QString FTelefone1;
    QString FTelefone2;
    QString FCelular;
    // Zero until set, which a reader must not take for an actual last purchase.
    TDateTime FDataUltimaCompra = 0;
    QString FDescricaoGrupo;
    QString FStatus;
    double FPercentualDescontoAvista = 0;
    double FPercentualDescontoAprazo = 0;
    // A limit of 0 is also what an unfilled object holds, so zero alone does not tell a forbidden
    // discount from a limit that was not loaded.
    double FLimitePercentualDescontoAvista = 0;
    double FLimitePercentualDescontoAprazo = 0;
    bool FPermiteVendaVarejo = false;
    QString FCpf;
    QString FCEP;
    int FTipoPagamentoViaCliente = 0;
    int FTipoPagamentoViaRepresentante = 0;
};
