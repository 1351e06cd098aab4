/*
 * Carries one authorised sale between the code that fills it and the code that reads it, holding
 * values without computing or checking them. Setters may be called in any order, and a field left
 * alone keeps its zero or empty start value. Status and motive are labelled enumerations, so one
 * field serves both the typed value and its text.
 */
#pragma once
// One authorisation detail of a return line as the backend answers it: a sale from which the product may
// come back, with its fiscal document, taxes and the quantity authorised.
#include "Erp.RMA.Enums.h"
#include "Rtl.DateTime.h"

#include <QString>

class TRmaDetalheItemAutorizacao {
public:
    TRmaDetalheItemAutorizacao() = default;
    TRmaDetalheItemAutorizacao(const TRmaDetalheItemAutorizacao &) = default;
    TRmaDetalheItemAutorizacao &operator=(const TRmaDetalheItemAutorizacao &) = default;
    // Virtual so that a derived detail can be deleted through a pointer to this class. Because the
    // copy operations are declared, no move operations are generated and a move copies instead.
    virtual ~TRmaDetalheItemAutorizacao() = default;

    int EmpCodigo() const { return FEmpCodigo; }
    void SetEmpCodigo(int value) { FEmpCodigo = value; }
    int Id() const { return FId; }
    void SetId(int value) { FId = value; }
    int ItemAutorizacaoID() const { return FItemAutorizacaoID; }
    void SetItemAutorizacaoID(int value) { FItemAutorizacaoID = value; }
    TDateTime DataDocFiscal() const { return FDataDocFiscal; }
    void SetDataDocFiscal(TDateTime value) { FDataDocFiscal = value; }
    int NumeroDocFiscal() const { return FNumeroDocFiscal; }
    void SetNumeroDocFiscal(int value) { FNumeroDocFiscal = value; }
    // Model and series are text, so leading zeros survive: "001" stays different from "1". The
    // document number is an integer and cannot keep them.
    const QString &ModeloDocFiscal() const { return FModeloDocFiscal; }
    void SetModeloDocFiscal(const QString &value) { FModeloDocFiscal = value; }
    const QString &SerieDocFiscal() const { return FSerieDocFiscal; }
    void SetSerieDocFiscal(const QString &value) { FSerieDocFiscal = value; }
    int ControleSaida() const { return FControleSaida; }
    void SetControleSaida(int value) { FControleSaida = value; }
    int NumeroItemSaida() const { return FNumeroItemSaida; }
    void SetNumeroItemSaida(int value) { FNumeroItemSaida = value; }
    double QuantidadeAutorizada() const { return FQuantidadeAutorizada; }
    void SetQuantidadeAutorizada(double value) { FQuantidadeAutorizada = value; }
    // Reads and writes FQuantidadePendente; the accessor and the field have different names for
    // the same quantity. It is stored separately and does not follow changes to the authorised
    // quantity.
    double QuantidadeNaoAtendida() const { return FQuantidadePendente; }
    void SetQuantidadeNaoAtendida(double value) { FQuantidadePendente = value; }
    double ValorUnitario() const { return FValorUnitario; }
    void SetValorUnitario(double value) { FValorUnitario = value; }
    const QString &IcmsCST() const { return FIcmsCST; }
    void SetIcmsCST(const QString &value) { FIcmsCST = value; }
    // Base, rate and value are independent: setting a base of 100 and a rate of 18 leaves
    // IcmsValor at 0 until it is set too. The ST trio behaves the same way.
    double IcmsBase() const { return FIcmsBase; }
    void SetIcmsBase(double value) { FIcmsBase = value; }
    double IcmsAliquota() const { return FIcmsAliquota; }
    void SetIcmsAliquota(double value) { FIcmsAliquota = value; }
    double IcmsValor() const { return FIcmsValor; }
    void SetIcmsValor(double value) { FIcmsValor = value; }
    const QString &CFOP() const { return FCFOP; }
    void SetCFOP(const QString &value) { FCFOP = value; }
    double ValorFrete() const { return FValorFrete; }
    void SetValorFrete(double value) { FValorFrete = value; }
    double IcmsSTValor() const { return FIcmsSTValor; }
    void SetIcmsSTValor(double value) { FIcmsSTValor = value; }
    double IcmsSTAliquota() const { return FIcmsSTAliquota; }
    void SetIcmsSTAliquota(double value) { FIcmsSTAliquota = value; }
    double IcmsSTBase() const { return FIcmsSTBase; }
    void SetIcmsSTBase(double value) { FIcmsSTBase = value; }
    int ControleItemSaida() const { return FControleItemSaida; }
    void SetControleItemSaida(int value) { FControleItemSaida = value; }
    const TLabelledEnum<TRmaStatusAutorizacao> &StatusAutorizacao() const { return FStatusAutorizacao; }
    // Accepts a text as well through the converting constructor: "AUTORIZADA" becomes ordinal 3. A
    // text that matches nothing becomes 255, and asking that value for its label raises
    // ERangeError. The copy takes the label context along with the value.
    void SetStatusAutorizacao(const TLabelledEnum<TRmaStatusAutorizacao> &value) { FStatusAutorizacao = value; }
    const QString &Observacao() const { return FObservacao; }
    void SetObservacao(const QString &value) { FObservacao = value; }
    const TLabelledEnum<TRmaMotivoAutorizacao> &Motivo() const { return FMotivo; }
    void SetMotivo(const TLabelledEnum<TRmaMotivoAutorizacao> &value) { FMotivo = value; }

private:
    int FEmpCodigo = 0;
    int FId = 0;
    int FItemAutorizacaoID = 0;
    // A date never set reads as 0, so callers must treat zero apart from a real document date.
    TDateTime FDataDocFiscal = 0;
    int FNumeroDocFiscal = 0;
    QString FModeloDocFiscal;
    QString FSerieDocFiscal;
    int FControleSaida = 0;
    int FNumeroItemSaida = 0;
    double FQuantidadeAutorizada = 0;
    double FQuantidadePendente = 0;
    double FValorUnitario = 0;
    QString FIcmsCST;
    double FIcmsBase = 0;
    double FIcmsAliquota = 0;
    double FIcmsValor = 0;
    QString FCFOP;
    double FValorFrete = 0;
    double FIcmsSTValor = 0;
    double FIcmsSTAliquota = 0;
    double FIcmsSTBase = 0;
    int FControleItemSaida = 0;
    // Starts unbound at ordinal 0, Pendente. Reading the label through the const getter still
    // binds it, since the wrapper's type and context fields are mutable.
    TLabelledEnum<TRmaStatusAutorizacao> FStatusAutorizacao;
    QString FObservacao;
    // Starts as CriteriosAtendidos, so a fresh detail combines a pending status with a
    // met-criteria motive; read the motive only after it has been filled.
    TLabelledEnum<TRmaMotivoAutorizacao> FMotivo;
};
