/*
 * Holds one product in memory between the repository that fills it and the code that reads it.
 * Setters store what they are given without checking it, and getters return it unchanged; nothing
 * is derived. Keeping related values consistent, such as the promotion's dates, price and minimum
 * quantity, is therefore up to the caller. The text getters and IdProduto return references into
 * the object, so they must not outlive it.
 */
#pragma once
// The product as the catalogue repositories read it from PRO and ESTOQUESALDO.
#include "Rtl.Currency.h"
#include "Rtl.DateTime.h"

#include <QString>

// Both codes travel together, but ObterPorId searches by Codigo and ignores CodigoFabrica. A
// default id has code 0 and an empty factory code.
struct TIdProduto {
    int Codigo = 0;
    QString CodigoFabrica;  // the manufacturer's part code
};

// A plain data object: a new one has every field zero, empty or false.
class TProduto {
public:
    const TIdProduto &IdProduto() const { return FIdProduto; }
    // The id is replaced as a whole. To change one part, copy IdProduto(), alter the copy and set
    // it back.
    void SetIdProduto(const TIdProduto &value) { FIdProduto = value; }
    const QString &Descricao() const { return FDescricao; }
    void SetDescricao(const QString &value) { FDescricao = value; }
    const QString &Unidade() const { return FUnidade; }
    void SetUnidade(const QString &value) { FUnidade = value; }
    const QString &Marca() const { return FMarca; }
    void SetMarca(const QString &value) { FMarca = value; }
    double PrecoTabela() const { return FPrecoTabela; }
    void SetPrecoTabela(double value) { FPrecoTabela = value; }
    // Filled from PRO_EMB and 0 until set, so test it before dividing by it.
    double QtdePacote() const { return FQtdePacote; }
    void SetQtdePacote(double value) { FQtdePacote = value; }
    double PrecoConsumidorCliente() const { return FPrecoConsumidorCliente; }
    void SetPrecoConsumidorCliente(double value) { FPrecoConsumidorCliente = value; }
    double PrecoConsumidorClientePacote() const { return FPrecoConsumidorClientePacote; }
    void SetPrecoConsumidorClientePacote(double value) { FPrecoConsumidorClientePacote = value; }
    // Dates start at 0, which means not set; test for that before showing one.
    TDateTime DataCadastro() const { return FDataCadastro; }
    void SetDataCadastro(TDateTime value) { FDataCadastro = value; }
    TDateTime UltimazAtualizacao() const { return FUltimazAtualizacao; }
    void SetUltimazAtualizacao(TDateTime value) { FUltimazAtualizacao = value; }
    const QString &Ncm() const { return FNcm; }
    void SetNcm(const QString &value) { FNcm = value; }
    const QString &SituacaoTributariaIcms() const { return FSituacaoTributariaIcms; }
    void SetSituacaoTributariaIcms(const QString &value) { FSituacaoTributariaIcms = value; }
    const QString &TipoPromocao() const { return FTipoPromocao; }
    void SetTipoPromocao(const QString &value) { FTipoPromocao = value; }
    // Quantity, dates and price of the promotion are only stored. Whether it applies to a given
    // sale must be worked out by the caller from all of them.
    double QtdeMinimaParaPromocao() const { return FQtdeMinimaParaPromocao; }
    void SetQtdeMinimaParaPromocao(double value) { FQtdeMinimaParaPromocao = value; }
    TDateTime DataInicioPromocao() const { return FDataInicioPromocao; }
    void SetDataInicioPromocao(TDateTime value) { FDataInicioPromocao = value; }
    TDateTime DataFinalPromocao() const { return FDataFinalPromocao; }
    void SetDataFinalPromocao(TDateTime value) { FDataFinalPromocao = value; }
    // Promotion prices are Currency while the other prices are double, so a calculation that mixes
    // them has to mind conversion and rounding.
    Currency PrecoPromocao() const { return FPrecoPromocao; }
    void SetPrecoPromocao(Currency value) { FPrecoPromocao = value; }
    Currency PrecoPromocaoConsumidorCliente() const { return FPrecoPromocaoConsumidorCliente; }
    void SetPrecoPromocaoConsumidorCliente(Currency value) { FPrecoPromocaoConsumidorCliente = value; }
    double PrecoMaximoAprazo() const { return FPrecoMaximoAprazo; }
    void SetPrecoMaximoAprazo(double value) { FPrecoMaximoAprazo = value; }
    double PrecoMaximoAvista() const { return FPrecoMaximoAvista; }
    void SetPrecoMaximoAvista(double value) { FPrecoMaximoAvista = value; }
    bool PrecoEspecialPermitido() const { return FPrecoEspecialPermitido; }
    void SetPrecoEspecialPermitido(bool value) { FPrecoEspecialPermitido = value; }
    bool SaiuDeLinha() const { return FSaiuDeLinha; }
    void SetSaiuDeLinha(bool value) { FSaiuDeLinha = value; }
    // The text of the STATUS column as read; no meaning is given to it here.
    const QString &Status() const { return FStatus; }
    void SetStatus(const QString &value) { FStatus = value; }
    // The readable number, not the scrambled text of the column. A 0 can mean no stock, an empty
    // or non-numeric stock text, or a product whose stock was never set.
    double Estoque() const { return FEstoque; }
    void SetEstoque(double value) { FEstoque = value; }
    double AliquotaInterna() const { return FAliquotaInterna; }
    void SetAliquotaInterna(double value) { FAliquotaInterna = value; }

private:
    TIdProduto FIdProduto;
    QString FDescricao;
    QString FUnidade;
    QString FMarca;
    // The numeric and bool members need their initialisers: without them a local TProduto declared
    // without braces would start with indeterminate values.
    double FPrecoTabela = 0;
    double FQtdePacote = 0;
    double FPrecoConsumidorCliente = 0;
    double FPrecoConsumidorClientePacote = 0;
    TDateTime FDataCadastro = 0;
    TDateTime FUltimazAtualizacao = 0;
    QString FNcm;
    QString FSituacaoTributariaIcms;
    QString FTipoPromocao;
    double FQtdeMinimaParaPromocao = 0;
    TDateTime FDataInicioPromocao = 0;
    TDateTime FDataFinalPromocao = 0;
    // There is no initialiser on the two Currency members, so their zero start relies on
    // Currency's own default construction.
    Currency FPrecoPromocao;
    Currency FPrecoPromocaoConsumidorCliente;
    double FPrecoMaximoAprazo = 0;
    double FPrecoMaximoAvista = 0;
    bool FPrecoEspecialPermitido = false;
    bool FSaiuDeLinha = false;
    QString FStatus;
    double FEstoque = 0;
    double FAliquotaInterna = 0;
};
