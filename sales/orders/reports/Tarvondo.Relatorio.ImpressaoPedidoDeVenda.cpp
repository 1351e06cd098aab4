/*
 * Lays out one sales order as a printed report. Imprimir keeps a pointer to the order, loads the
 * report settings and hands the generator the name of _GerarImpressaoA4, which prints the blocks
 * from top to bottom. Whether the order has a sending date decides the title, the number label,
 * the date and the closing message. The blocks write through the same report object, so font, bold
 * and colours set by one stay in force until another changes them. The customer block is static
 * and takes the report as a parameter, so another report can print it too.
 */
#include "Tarvondo.Relatorio.ImpressaoPedidoDeVenda.h"

#include "EditVyr.h"
#include "Rtl.DateTime.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Pedido.Model.h"
#include "Tarvondo.Sessao.h"
#include "U_FUNCOES.h"

#include <algorithm>
#include <optional>

// Imprimir looks the settings up by this text, so changing it makes the print stop finding the row
// stored under the old key.
const QString TImpressaoPedidoDeVenda::Descricao = QStringLiteral("Tarvondo.Relatorio.ImpressaoPedidoDeVenda");

namespace {
// The width is a minimum: 42 with 7 digits gives 0000042, while 12345 with 3 digits stays 12345.
QString Zeros(int aValor, int aDigitos) { return QStringLiteral("%1").arg(aValor, aDigitos, 10, QLatin1Char('0')); }

// Letters and digits, zeros in front up to 14, as 00.000.000/0000-00.
QString FormatarCnpj(const QString &aCnpj)
{
    // Punctuation already in the stored value is dropped first, so masked and unmasked input give
    // the same result: 1234567000195 has 13 characters, becomes 01234567000195 and prints as
    // 01.234.567/0001-95.
    QString s;
    for (QChar c : aCnpj)
        if (c.isLetterOrNumber()) s += c;
    // Padding never cuts: characters beyond the 14th would all land in the last group, after the
    // dash.
    s = s.rightJustified(14, QLatin1Char('0'));
    return s.left(2) + QLatin1Char('.') + s.mid(2, 3) + QLatin1Char('.') + s.mid(5, 3) + QLatin1Char('/') +
           s.mid(8, 4) + QLatin1Char('-') + s.mid(12);
}
}  // namespace

void TImpressaoPedidoDeVenda::ImprimirCliente(TRelatorioBase &aBase, const TCliente *aCliente)
{
    // Stands in for a null customer, so the block below can read its fields without testing the
    // pointer each time.
    static const TCliente semCliente;
    const TCliente &c = aCliente ? *aCliente : semCliente;
    constexpr double tamanho = 9;
    aBase.R().PularLinhas(0);
    aBase.Titulo(QStringLiteral("CLIENTE"));
    aBase.R().FontePadrao();
    aBase.R().SetTamanhoFonte(tamanho).Negrito();
    // A long name or address stops at its cell and at the right margin instead of running over the
    // next label or off the page. A cell of n characters is n + 1 wide; usado counts those widths.
    const int porLinha = aBase.CaracteresPorLinha(tamanho);
    // Shared by the two lambdas below. Text written in this block without going through them would
    // not be counted, and later cells on that line would be cut too late.
    int usado = 0;
    auto cel = [&](int largura, const QString &texto, TRelatorioBase::TQuebra quebra,
                   TRelatorioBase::TAlinhamento alinhamento = TRelatorioBase::AlinhaEsquerda) {
        // With 100 characters per line, label 12, cell 60 and label 8 use 13 + 61 + 9 = 83, so a
        // 40-wide cell keeps min(40, 16) = 16 characters. The floor of 0 matters because
        // QString::left returns the whole text for a negative count.
        const int cabe = std::max(0, std::min(largura, porLinha - usado - 1));
        aBase.Cel(largura, texto.left(cabe), quebra, alinhamento);
        usado = quebra == TRelatorioBase::NovaLinha ? 0 : usado + largura + 1;
    };
    // Labels are not cut, only counted, so their widths must leave room for the values that
    // follow.
    auto rotulo = [&](int largura, const QString &texto) {
        aBase.Rotulo(largura, texto);
        usado += largura + 1;
    };
    rotulo(12, QStringLiteral("Nome/Razão:"));
    cel(60, c.NomeRazao(), TRelatorioBase::NovaLinha);
    aBase.R().Negrito();
    rotulo(12, QStringLiteral("Cadastro:"));
    aBase.R().Normal();
    cel(10, QString::number(c.IdCliente().Codigo), TRelatorioBase::Direita, TRelatorioBase::AlinhaDireita);
    // Worked out before the document is chosen because it also picks the address form further
    // down.
    const bool cpfValido = TEditVyr::ValidarDocumento(c.Cpf(), TEditVyr::mdCPF);
    // A valid CNPJ wins over a valid CPF, and only one of them is printed.
    if (TEditVyr::ValidarDocumento(c.Cnpj(), TEditVyr::mdCNPJ)) {
        aBase.R().Negrito();
        rotulo(5, QStringLiteral("CNPJ:"));
        aBase.R().Normal();
        cel(28, FormatarCnpj(c.Cnpj()), TRelatorioBase::NovaLinha);
    } else if (cpfValido) {
        aBase.R().Negrito();
        rotulo(4, QStringLiteral("CPF:"));
        aBase.R().Normal();
        cel(28, MascaraCPF(c.Cpf()), TRelatorioBase::NovaLinha);
    }
    auto campo = [&](int wRotulo, const QString &textoRotulo, int wValor, const QString &valor, TRelatorioBase::TQuebra quebra) {
        aBase.R().Negrito();
        rotulo(wRotulo, textoRotulo);
        aBase.R().Normal();
        cel(wValor, valor, quebra);
    };
    // Depends on the CPF alone, not on the document printed above: a customer with both numbers
    // valid shows the CNPJ but gets the short form, with city and state only.
    if (!cpfValido) {
        campo(12, QStringLiteral("Logradouro:"), 60, c.EnderecoCompleto(), TRelatorioBase::Direita);
        campo(8, QStringLiteral("Bairro:"), 40, c.Bairro(), TRelatorioBase::NovaLinha);
        campo(12, QStringLiteral("Cidade:"), 40, c.Cidade(), TRelatorioBase::Direita);
        campo(3, QStringLiteral("UF:"), 2, c.UF(), TRelatorioBase::Direita);
        campo(4, QStringLiteral("CEP:"), 9, c.CEP(), TRelatorioBase::NovaLinha);
        campo(12, QStringLiteral("Telefone 1"), 14, c.Telefone1(), TRelatorioBase::Direita);
        campo(12, QStringLiteral("Telefone 2"), 14, c.Telefone2(), TRelatorioBase::NovaLinha);
    } else {
        campo(12, QStringLiteral("Cidade:"), 40, c.Cidade(), TRelatorioBase::Direita);
        campo(2, QStringLiteral("UF:"), 2, c.UF(), TRelatorioBase::NovaLinha);
    }
    aBase.R().PularLinhas(0);
}

// A sending date of zero means the order has not been sent yet.
bool TImpressaoPedidoDeVenda::PedidoEnviado() const { return FPedidoDeVenda->DataEnvio() > 0; }

QString TImpressaoPedidoDeVenda::TituloRelatorio() const
{
    return PedidoEnviado() ? QStringLiteral("PEDIDO DE VENDA") : QStringLiteral("ORÇAMENTO");
}

void TImpressaoPedidoDeVenda::Imprimir(const TPedidoDeVenda &aPedido)
{
    const TConfigPadrao padrao{QStringLiteral("A4"), 7, TOrientacaoPapel::Retrato};
    // Must come before TituloRelatorio, which reads the order through this pointer. The order is
    // not copied, so it has to stay alive while the report is being generated.
    FPedidoDeVenda = &aPedido;
    const QString titulo = TituloRelatorio();
    TConfiguracaoRelatorio *cfg = CarregarConfiguracaoRelatorio(Descricao, padrao);
    // The layout method is passed as text, so the compiler will not notice a rename; this string
    // and the Q_INVOKABLE method have to change together.
    FRelatorio->Gerar(this, cfg, QStringLiteral("_GerarImpressaoA4"), 7, 1, titulo, QString());
}

// The order of these calls is the order on the page, and ImprimirTotais also relies on the font
// left by ImprimirItens.
void TImpressaoPedidoDeVenda::_GerarImpressaoA4()
{
    ImprimirNumero();
    ImprimirCliente(*this, FPedidoDeVenda->Cliente());
    ImprimirDetalhes();
    ImprimirCabecalhoProdutos();
    ImprimirItens();
    ImprimirTotais();
    ImprimirObservacoes();
}

void TImpressaoPedidoDeVenda::ImprimirNumero()
{
    const TPedidoDeVenda &p = *FPedidoDeVenda;
    const bool enviado = PedidoEnviado();
    R().SetTamanhoFonte(10).Negrito();
    Rotulo(15, enviado ? QStringLiteral("Nº PEDIDO: ") : QStringLiteral("Nº ORÇAMENTO: "));
    R().Normal();
    // Seller 12 with order 345 prints as 012-0000345.
    Cel(11, Zeros(p.CodigoVendedor(), 3) + QLatin1Char('-') + Zeros(p.IdPedido().NumeroPedido, 7));
    Cel(30, QString());
    R().Negrito();
    Rotulo(6, QStringLiteral("Data: "));
    R().Normal();
    // A quotation carries the day it is printed, so printing it again on another day changes the
    // date; a sent order keeps its sending date.
    Cel(11, Rtl::DateToStr(enviado ? p.DataEnvio() : Rtl::Date()), NovaLinha);
    if (p.MvsControle() > 0) {
        R().SetTamanhoFonte(10).Negrito();
        Rotulo(15, QStringLiteral("Nº PEDIDO ERP: "));
        R().Normal();
        Cel(11, Zeros(p.MvsControle(), 7), NovaLinha);
    }
}

void TImpressaoPedidoDeVenda::ImprimirDetalhes()
{
    const TPedidoDeVenda &p = *FPedidoDeVenda;
    const QString titulo = TituloRelatorio();
    Titulo(QStringLiteral("DETALHES DO ") + titulo);
    R().SetFonte(QStringLiteral("ARIAL")).SetTamanhoFonte(10).Negrito().SetCorFonte(13);
    R().TextoCentralizado(QStringLiteral("Andamento do ") + titulo.toLower(), false, {});
    if (!p.DataAtualizacaoStatus().isEmpty()) {
        // Leaves the heading's colour and font for this one line; the heading's font is set again
        // after it because the status band relies on it.
        R().CorFonteConfigurada();
        R().FontePadrao();
        R().Normal().SetTamanhoFonte(9);
        R().TextoCentralizado(QStringLiteral("Atualizado em: ") + p.DataAtualizacaoStatus(), false, {});
        R().SetFonte(QStringLiteral("ARIAL")).SetTamanhoFonte(10).Negrito();
    }
    struct TFaixa {
        int Fundo;          // colour code, or -1 with RGB
        int R, G, B;
        int Fonte;
        QString Texto;
    };
    constexpr int branco = 3, preto = 0;
    const QString &status = p.Status();
    // Stays empty for a status not listed below, and then no band is printed.
    std::optional<TFaixa> faixa;
    // The first match wins, so the order of the tests matters. An order with protocol 50 and
    // MvsControle 0 shows as being processed even if its status is already "Criado"; the status
    // text counts only after these two tests.
    if (p.DataEnvio() == 0)
        faixa = TFaixa{1, 0, 0, 0, branco, QStringLiteral("EM DIGITAÇÃO")};
    else if (p.ProtocoloEnvio() > 0 && p.MvsControle() == 0)
        faixa = TFaixa{0, 0, 0, 0, branco, QStringLiteral("PEDIDO ENVIADO - EM PROCESSAMENTO")};
    else if (status == QLatin1String("Criado"))
        faixa = TFaixa{15, 0, 0, 0, preto, QStringLiteral("PEDIDO RECEBIDO - AGUARDANDO SEPARAÇÃO")};
    else if (status == QLatin1String("EmAnalise"))
        faixa = TFaixa{5, 0, 0, 0, branco, QStringLiteral("EM ANÁLISE")};
    else if (status == QLatin1String("EmSeparacao"))
        faixa = TFaixa{-1, 128, 128, 255, preto, QStringLiteral("EM SEPARAÇÃO")};
    else if (status == QLatin1String("Conferido"))
        faixa = TFaixa{-1, 236, 118, 0, preto, QStringLiteral("EMBALADO - PREPARANDO PARA ENVIO")};
    else if (status == QLatin1String("Efetivado"))
        faixa = TFaixa{-1, 0, 255, 0, preto, QStringLiteral("EFETIVADO - PREPARANDO PARA ENVIO")};
    else if (status == QLatin1String("Faturado"))
        faixa = TFaixa{-1, 0, 0, 255, branco, QStringLiteral("NOTA FISCAL EMITIDA - PRONTO PARA ENVIO")};
    else if (status == QLatin1String("Cancelado"))
        faixa = TFaixa{11, 0, 0, 0, preto, titulo + QStringLiteral(" CANCELADO")};
    if (faixa) {
        // Zero is a colour code in use here, so only a negative value selects the RGB fields.
        if (faixa->Fundo >= 0)
            R().SetCorFundo(faixa->Fundo);
        else
            R().SetCorFundoRGB(faixa->R, faixa->G, faixa->B);
        R().SetCorFonte(faixa->Fonte).TextoCentralizado(faixa->Texto, true, {}).PularLinhas(0);
    }
    // Replaces the band's font and background colours before the detail lines, which would
    // otherwise inherit them.
    R().CorFonteConfigurada().SetCorFundoRGB(0, -1, -1);
    R().FontePadrao();
    R().SetTamanhoFonte(9);
    auto linha = [&](const QString &rotulo, const QString &valor) {
        R().Negrito();
        Rotulo(16, rotulo);
        R().Normal();
        Cel(30, valor, NovaLinha);
    };
    linha(QStringLiteral("Tipo pedido:"), QString::number(p.TipoPedido().Ordinal()));
    linha(QStringLiteral("Cond. pagamento:"), p.CondicaoPagamento());
    // The payment form may be null, and its line is then left out altogether.
    if (p.FormaPagamento()) linha(QStringLiteral("Forma pagamento:"), p.FormaPagamento()->Descricao());
    linha(QStringLiteral("Vendedor:"), FSessao.Usuario().NomeVendedor());
    R().PularLinhas(0);
}

void TImpressaoPedidoDeVenda::ImprimirCabecalhoProdutos()
{
    // These widths are repeated cell by cell in ImprimirItens; changing one here without the other
    // moves the values away from their headings.
    static const TColunaTabela colunas[] = {{9, "Código", ""},  {20, "Código fábrica", ""}, {30, "Descrição", ""},
                                            {3, "Und", ""},     {9, "Qtde", "pedido"},       {12, "Valor", "unitário"},
                                            {12, "Valor", "total"}};
    CabecalhoProdutos(colunas, static_cast<int>(std::size(colunas)), 8);
}

void TImpressaoPedidoDeVenda::ImprimirItens()
{
    constexpr int inferior = 5;
    // Set before the loop, so an order without items still leaves this font for the totals.
    R().FontePadrao();
    R().Normal().SetTamanhoFonte(8);
    for (const auto &item : FPedidoDeVenda->Itens()) {
        // The product may be null. Both codes come from the item itself, so the row can still be
        // identified while description and unit stay blank.
        const TProduto *produto = item->Produto();
        Cel(9, QString::number(item->IdProduto().Codigo), Direita, AlinhaEsquerda, inferior);
        Cel(20, item->IdProduto().CodigoFabrica, Direita, AlinhaEsquerda, inferior);
        // Cut to the cell's own width of 30.
        Cel(30, produto ? produto->Descricao().left(30) : QString(), Direita, AlinhaEsquerda, inferior);
        Cel(3, produto ? produto->Unidade() : QString(), Direita, AlinhaEsquerda, inferior);
        Cel(9, TRelatorioUtils::ACV(item->Quantidade(), 3), Direita, AlinhaDireita, inferior);
        Cel(12, TRelatorioUtils::ACV(item->PrecoUnitario(), 4), Direita, AlinhaDireita, inferior);
        Cel(12, TRelatorioUtils::ACV(item->TotalLiquido(), 2), NovaLinha, AlinhaDireita, inferior);
    }
}

void TImpressaoPedidoDeVenda::ImprimirTotais()
{
    // Only bold is set here; typeface and size 8 carry over from ImprimirItens.
    R().Negrito();
    Cel(89, QStringLiteral("Total dos produtos: "), Direita, AlinhaDireita);
    Cel(12, TRelatorioUtils::ACV(FPedidoDeVenda->TotalLiquido().ToDouble(), 2), NovaLinha, AlinhaDireita);
    Cel(89, QStringLiteral("Valor total sem considerar frete e impostos."), Direita, AlinhaDireita);
    R().PularLinhas(0);
}

void TImpressaoPedidoDeVenda::ImprimirObservacoes()
{
    const TPedidoDeVenda &p = *FPedidoDeVenda;
    // The two notes are joined before trimming, so notes holding only spaces count as none.
    const bool temObservacao = !Rtl::Trim(p.Observacao1() + p.Observacao2()).isEmpty();
    // A quotation goes on even without notes, because its standard message is printed under this
    // heading.
    if (PedidoEnviado() && !temObservacao) return;
    R().PularLinhas(0);
    R().Negrito().TextoCentralizado(QStringLiteral("OBSERVAÇÕES"), false, {}).LinhaHorizontal().PularLinhas(0);
    const QString arial = QStringLiteral("ARIAL");
    constexpr double aqui = IRelatorio::ValorNaoInformado;
    if (!PedidoEnviado()) R().TextoComFonte(FSessao.MensagemOrcamento(), arial, aqui, 9).PularLinhas(0);
    if (temObservacao) {
        R().TextoComFonte(p.Observacao1(), arial, aqui, 9).PularLinhas(0);
        R().TextoComFonte(p.Observacao2(), arial, aqui, 9).PularLinhas(0);
    }
}
