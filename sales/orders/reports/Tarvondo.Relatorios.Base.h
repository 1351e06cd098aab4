#pragma once
// Base of the prints of the sales program. A print is made with the session, given its document
// through its own Imprimir and freed; it draws in a published (Q_INVOKABLE) method that the writer
// finds by name.
#include "Erp.Relatorio.Contract.h"
#include "Tarvondo.Relatorio.Configuracao.DAO.h"

#include <QObject>

class TDadosSessao;

class TRelatorioBase : public QObject {
    Q_OBJECT
public:
    explicit TRelatorioBase(TDadosSessao &aSessao);
    ~TRelatorioBase() override;

    virtual void SetPDFController(const IPDFControllerPtr &aPDFController);
    IRelatorioPtr GetRelatorio() const { return FRelatorio; }

    // Frees the settings held so far and reads those of the description.
    TConfiguracaoRelatorio *CarregarConfiguracaoRelatorio(const QString &aDescricao, const TConfigPadrao &aPadrao);

    // The cells the prints are made of: a plain one, and a label on grey 240.
    enum TQuebra { Direita = 0, NovaLinha = 1 };
    enum TAlinhamento { AlinhaDireita = 0, AlinhaEsquerda = 1 };
    IRelatorio &Cel(int aLargura, const QString &aTexto, TQuebra aQuebra = Direita,
                    TAlinhamento aAlinhamento = AlinhaEsquerda, int aBorda = 0);
    IRelatorio &Rotulo(int aLargura, const QString &aTexto, TQuebra aQuebra = Direita);
    IRelatorio &Titulo(const QString &aTexto);  // centred "ARIAL" 10 bold, a rule and a line break
    // The "PRODUTOS" title and the two head rows of an item table, white on red, in Courier.
    struct TColunaTabela {
        int Largura;
        const char *Linha1;
        const char *Linha2;
    };
    void CabecalhoProdutos(const TColunaTabela *aColunas, int aQuantidade, double aTamanhoFonte);
    IRelatorio &R() { return *FRelatorio; }
    // How many characters of the default family at aTamanho points fit between the page's margins.
    int CaracteresPorLinha(double aTamanho) const;

protected:

    TDadosSessao &FSessao;
    IRelatorioPtr FRelatorio;
    std::unique_ptr<TConfiguracaoRelatorio> FConfiguracao;
    IPDFControllerPtr FPDFController;
    IConfiguracaoRelatorioDAOPtr FConfiguracaoRelatorioDAO;
};

class TRelatorioUtils {
public:
    // The value cut after one decimal more than shown, then in the fixed Brazilian format with
    // thousands separators and exactly aCasasDecimais decimals (0 to 10); empty for a cut value of 0
    // when aLimpo.
    static QString ACV(double aValor, int aCasasDecimais, bool aLimpo = false);
};
