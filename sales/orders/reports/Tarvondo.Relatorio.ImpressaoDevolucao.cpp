/*
 * Prints a goods return as a landscape report: number and date, customer, status details and a
 * table of the items with the answers given for them. Imprimir stores the return, loads the
 * settings and calls Gerar, which calls back _GerarImpressaoA4 by name; the sections are then
 * drawn from top to bottom through the shared writer. All sections read FDevolucao, so they work
 * only after Imprimir has set it. Each section sets the fonts and colours it needs, since the one
 * before may have changed them.
 */
#include "Tarvondo.Relatorio.ImpressaoDevolucao.h"

#include "Rtl.DateTime.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Devolucao.Model.h"
#include "Pdf.FPDF.h"
#include "Tarvondo.Relatorio.FPDF.Base.h"
#include "Tarvondo.Relatorio.ImpressaoPedidoDeVenda.h"
#include "Tarvondo.Sessao.h"

const QString TImpressaoDevolucao::Descricao = QStringLiteral("Tarvondo.Relatorio.ImpressaoDevolucao");

namespace {
// The item table, 16 columns.
constexpr TRelatorioBase::TColunaTabela Colunas[] = {{8, "Código", ""},       {20, "Código fábrica", ""}, {25, "Descrição", ""},
                               {5, "CST", "CSOSN"},     {4, "CFOP", ""},            {4, "Unid", ""},
                               {9, "Qtde", "envio"},    {10, "Valor", "unitário"},  {10, "Valor", "total"},
                               {10, "Base", "cálc.icms"}, {10, "Valor", "icms"},    {8, "Alíquota", "icms"},
                               {10, "Qtde", "autorizada"}, {8, "NFe", "Numero"},    {10, "NFe", "Data"},
                               {26, "Status", ""}};
// ImprimirItens writes the same 16 widths out by hand, so a width changed in the table above has
// to be changed there too, both in linhaSimples and in the detail rows.
constexpr int NumColunas = static_cast<int>(std::size(Colunas));
// Codes of TextoBorda: 5 becomes "B", a line below the cell, and 0 draws no border.
constexpr int BordaInferior = 5, SemBorda = 0;
// Where and how small the reason of an unavailable product is written.
constexpr double XObservacao = 27.5, TamanhoObservacao = 5;

bool Indisponivel(const TItemDevolucaoAut &d) { return d.StatusAutorizacao() == QStringLiteral("INDISPONIVEL"); }
// A detail answered for an invoice line: it has a CFOP, or the product is unavailable.
bool Autorizado(const TItemDevolucaoAut &d) { return !d.CFOP().isEmpty() || Indisponivel(d); }
// The description stops at its cell, so it never runs over the fiscal code beside it.
QString DescricaoNaCelula(const QString &aDescricao) { return aDescricao.left(30).left(Colunas[2].Largura); }
}  // namespace

QStringList TImpressaoDevolucao::LinhasObservacao(const QString &aObservacao)
{
    // A reason longer than the page goes on in further lines, broken between words where it can.
    auto *escritor = dynamic_cast<TRelatorioFPDF *>(&R());
    // Only the FPDF writer can measure text; with another writer the reason stays one unbroken
    // line.
    if (!escritor)
        return {aObservacao};
    Pdf::TFPDFExt &doc = escritor->Documento();
    const QString familia = doc.FontFamily(), estilo = doc.FontStyle();
    const double tamanho = doc.FontSizePt();
    // Measured in the same font and size that ImprimirItens passes to TextoComFonte; if the two
    // differ, the breaks no longer fit the page.
    doc.SetFont(QStringLiteral("ARIAL"), QString(), TamanhoObservacao);
    // The room from the reason's fixed X to the right margin: on a page 297 wide with a right
    // margin of 10 it is 297 - 10 - 27.5 = 259.5.
    const double largura = doc.GetPageWidth() - doc.RightMargin() - XObservacao;
    QStringList linhas;
    QString linha;
    // Words are added while the line still fits; the first one that does not fit closes the line
    // and starts the next.
    for (const QString &palavra : aObservacao.split(QLatin1Char(' '))) {
        QString tentativa = linha.isEmpty() ? palavra : linha + QLatin1Char(' ') + palavra;
        if (doc.GetStringWidth(tentativa) <= largura) {
            linha = tentativa;
            continue;
        }
        if (!linha.isEmpty())
            linhas << linha;
        // A word wider than the line is cut where the line ends.
        linha = palavra;
        while (doc.GetStringWidth(linha) > largura) {
            // The whole word is known to be too wide, so the search starts one character shorter
            // and goes down until the piece fits. What is left stays in linha, and the following
            // words can join it.
            qsizetype n = linha.size() - 1;
            while (n > 1 && doc.GetStringWidth(linha.left(n)) > largura) --n;
            linhas << linha.left(n);
            linha = linha.mid(n);
        }
    }
    // An empty reason still gives one empty line, so the result is never an empty list.
    if (!linha.isEmpty() || linhas.isEmpty())
        linhas << linha;
    // The font was changed on the document itself, past the writer, so it is put back here for the
    // text that follows.
    doc.SetFont(familia, estilo, tamanho);
    return linhas;
}

// A send date of 0 means not sent.
bool TImpressaoDevolucao::DevolucaoEnviada() const { return FDevolucao->DataEnvio() > 0; }

// Keeps only the address of aControle. That is enough because Gerar draws before it returns, but
// the sections must not be called once the return is gone.
void TImpressaoDevolucao::Imprimir(const TDevolucao &aControle)
{
    // Used when the report has no settings row yet: A4, font size 7, landscape. Later prints
    // follow the stored row.
    const TConfigPadrao padrao{QStringLiteral("A4"), 7, TOrientacaoPapel::Paisagem};
    FDevolucao = &aControle;
    const QString titulo = TituloRelatorio();
    TConfiguracaoRelatorio *cfg = CarregarConfiguracaoRelatorio(Descricao, padrao);
    // The name is text, so the compiler does not check it: if the method is renamed without this
    // string, GerarPDF finds nothing and returns without output.
    FRelatorio->Gerar(this, cfg, QStringLiteral("_GerarImpressaoA4"), 7, 0, titulo, QString());
}

void TImpressaoDevolucao::_GerarImpressaoA4()
{
    ImprimirNumero();
    TImpressaoPedidoDeVenda::ImprimirCliente(*this, FDevolucao->Cliente().get());
    ImprimirDetalhes();
    ImprimirCabecalhoProdutos();
    ImprimirItens();
}

void TImpressaoDevolucao::ImprimirNumero()
{
    // A return not sent yet shows the same label and today's date as a sent one.
    R().FontePadrao();
    R().SetTamanhoFonte(10).Negrito();
    Rotulo(15, QStringLiteral("Nº DEVOLUÇÃO: "));
    R().Normal();
    // Padded with zeros to 7 digits: 123 prints as 0000123, and a longer number is printed whole.
    Cel(11, QStringLiteral("%1").arg(FDevolucao->Controle(), 7, 10, QLatin1Char('0')));
    Rotulo(6, QStringLiteral("Data: "));
    Cel(11, Rtl::DateToStr(Rtl::Date()), NovaLinha);
}

void TImpressaoDevolucao::ImprimirDetalhes()
{
    const TDevolucao &d = *FDevolucao;
    const QString titulo = TituloRelatorio();
    Titulo(QStringLiteral("DETALHES DA ") + titulo);
    // 13 is the blue of the writer's colour table.
    R().SetFonte(QStringLiteral("ARIAL")).SetTamanhoFonte(10).Negrito().SetCorFonte(13);
    R().TextoCentralizado(QStringLiteral("Andamento do ") + titulo.toLower(), false, {});
    // The update line appears only once the return is processed. It switches to Courier 9, so the
    // heading font is set again afterwards for the status band.
    if (d.DataProcessamento() != 0) {
        R().CorFonteConfigurada();
        R().FontePadrao();
        R().Normal().SetTamanhoFonte(9);
        R().TextoCentralizado(QStringLiteral("Atualizado em: ") + d.Data_Atualizacao_Status(), false, {});
        R().SetFonte(QStringLiteral("ARIAL")).SetTamanhoFonte(10).Negrito();
    }
    // Indexes into the writer's colour table, valid for both fill and text.
    constexpr int prata = 1, branco = 3, preto = 0;
    // The send date is tested first: without it the return is still being typed, whatever the
    // processing date says. Sent but with no processing date means in process, and both dates mean
    // processed.
    if (d.DataEnvio() == 0)
        R().SetCorFundo(prata).SetCorFonte(branco).TextoCentralizado(QStringLiteral("EM DIGITAÇÃO"), true, {});
    else if (d.DataProcessamento() == 0)
        R().SetCorFundo(preto).SetCorFonte(branco).TextoCentralizado(
            QStringLiteral("DEVOLUCAO ENVIADO - EM PROCESSAMENTO"), true, {});
    else
        R().SetCorFundo(preto).SetCorFonte(branco).TextoCentralizado(QStringLiteral("DEVOLUCAO ENVIADO - E PROCESSADA"),
                                                                    true, {});
    R().PularLinhas(0);
    // Undoes the white text and the band's fill; without this the lines below would be white on
    // white.
    R().CorFonteConfigurada().SetCorFundoRGB(0, -1, -1);
    R().FontePadrao();
    R().SetTamanhoFonte(9);

    R().Negrito();
    Rotulo(18, QStringLiteral("Tipo devolução:"));
    R().Normal();
    Cel(30, d.TipoDevolucao(), NovaLinha);

    // The code arrives as text. One outside 1 to 4 leaves the field blank, and clearing FRegime
    // keeps the text of an earlier print from showing.
    const QString &regime = d.RegimeCliente();
    if (regime == QLatin1String("1"))
        FRegime = QStringLiteral("1=Simples Nacional");
    else if (regime == QLatin1String("2"))
        FRegime = QStringLiteral("2=Simples Nacional, excesso sublimite de receita bruta");
    else if (regime == QLatin1String("3"))
        FRegime = QStringLiteral("3=Regime Normal");
    else if (regime == QLatin1String("4"))
        FRegime = QStringLiteral("4=Simples Nacional - Microempreendedor Individual - MEI");
    else
        FRegime.clear();
    R().Negrito();
    Rotulo(18, QStringLiteral("Regime tributação:"));
    R().SetCorFonte(13);
    Cel(60, FRegime, NovaLinha);
    R().CorFonteConfigurada();

    R().Negrito();
    Rotulo(18, QStringLiteral("Vendedor:"));
    R().Normal();
    // The seller is that of the logged-in user, not one stored with the return.
    Cel(30, FSessao.Usuario().NomeVendedor(), NovaLinha);
    R().PularLinhas(0);
}

void TImpressaoDevolucao::ImprimirCabecalhoProdutos() { CabecalhoProdutos(Colunas, NumColunas, 7); }

// Prints one row per item, or one per detail once any detail of the return has been answered, and
// adds up the totals of the detail rows.
void TImpressaoDevolucao::ImprimirItens()
{
    R().FontePadrao();
    R().Normal().SetTamanhoFonte(7);
    double total = 0;
    // One authorised detail anywhere lays the whole table out by invoice line.
    bool autorizado = false;
    for (const auto &item : FDevolucao->Itens())
        for (const auto &det : item->Detalhes())
            if (Autorizado(*det)) autorizado = true;

    // A row for an item without an answer: code, factory code, description and quantity, with the
    // other cells left empty. Empty cells are still drawn so that the bottom line runs across all
    // 16 columns.
    auto linhaSimples = [&](const TItemDevolucao &item) {
        Cel(8, QString::number(item.ProCodigo()), Direita, AlinhaEsquerda, BordaInferior);
        Cel(20, item.ProCodigoFab(), Direita, AlinhaEsquerda, BordaInferior);
        Cel(25, DescricaoNaCelula(item.Descricao()), Direita, AlinhaEsquerda, BordaInferior);
        for (int w : {5, 4, 4}) Cel(w, QString(), Direita, AlinhaDireita, BordaInferior);
        Cel(9, TRelatorioUtils::ACV(item.Qtde(), 0), Direita, AlinhaDireita, BordaInferior);
        const int vazias[] = {10, 10, 10, 10, 8, 10, 8, 10, 26};
        // Only the ninth and last of these cells ends the row.
        for (int i = 0; i < 9; ++i)
            Cel(vazias[i], QString(), i == 8 ? NovaLinha : Direita, AlinhaDireita, BordaInferior);
    };
    // Zero and negative amounts are left blank, so an unanswered value does not print as 0,00.
    auto valor = [](double v, int casas) { return v > 0 ? TRelatorioUtils::ACV(v, casas) : QString(); };

    for (const auto &item : FDevolucao->Itens()) {
        // In a table laid out by detail, an item without details still gets its simple row and
        // adds nothing to the total.
        if (!autorizado || item->Detalhes().empty()) {
            linhaSimples(*item);
            continue;
        }
        bool primeira = true;
        for (const auto &det : item->Detalhes()) {
            // An unavailable product with a reason gets no bottom line on its row; the rule is
            // drawn below the reason instead, so the two read as one block.
            const bool comObservacao = !det->Observacao().isEmpty() && Indisponivel(*det);
            const int borda = comObservacao ? SemBorda : BordaInferior;
            Cel(8, QString::number(item->ProCodigo()), Direita, AlinhaEsquerda, borda);
            Cel(20, item->ProCodigoFab(), Direita, AlinhaEsquerda, borda);
            Cel(25, DescricaoNaCelula(item->Descricao()), Direita, AlinhaEsquerda, borda);
            Cel(5, det->IcmsCST(), Direita, AlinhaDireita, borda);
            Cel(4, det->CFOP(), Direita, AlinhaDireita, borda);
            Cel(4, item->Unidade(), Direita, AlinhaDireita, borda);
            // The quantity sent belongs to the item and is shown on its first detail only. An item
            // of 10 answered as 6 and 4 shows 10, then a blank, beside the authorised 6 and 4.
            Cel(9, primeira ? TRelatorioUtils::ACV(item->Qtde(), 0) : QString(), Direita, AlinhaDireita, borda);
            Cel(10, valor(det->ValorUnitario(), 4), Direita, AlinhaDireita, borda);
            Cel(10, valor(det->ValorTotal(), 2), Direita, AlinhaDireita, borda);
            // Adds the value itself, not the printed text, so it does not depend on what valor
            // leaves blank.
            total += det->ValorTotal();
            Cel(10, valor(det->IcmsBase(), 2), Direita, AlinhaDireita, borda);
            Cel(10, valor(det->IcmsValor(), 2), Direita, AlinhaDireita, borda);
            Cel(8, valor(det->IcmsAliquota(), 2), Direita, AlinhaDireita, borda);
            Cel(10, det->QuantidadeAutorizada() > 0 ? Rtl::FloatToStr(det->QuantidadeAutorizada()) : QString(), Direita,
                AlinhaDireita, borda);
            Cel(8, det->NumeroDocFiscal() >= 1 ? QString::number(det->NumeroDocFiscal()) : QString(), Direita,
                AlinhaDireita, borda);
            Cel(10, det->DataDocFiscal() > 0 ? Rtl::DateToStr(det->DataDocFiscal()) : QString(), Direita,
                AlinhaDireita, borda);
            Cel(26, det->StatusAutorizacao().Label(), NovaLinha, AlinhaEsquerda, borda);
            primeira = false;
            if (comObservacao) {
                // The label does not move the position, so the first line of the reason goes on
                // the same line, at XObservacao.
                R().PularLinhas(0).Negrito().Texto(QStringLiteral("Observação: ")).SetCorFonte(13);
                const QStringList linhas = LinhasObservacao(det->Observacao());
                for (qsizetype i = 0; i < linhas.size(); ++i) {
                    // The break comes before each further line and not after it, which leaves the
                    // position on the last line written.
                    if (i > 0) R().PularLinhas(0);
                    R().TextoComFonte(linhas[i], QStringLiteral("ARIAL"), XObservacao, TamanhoObservacao);
                }
                // Moves below the reason, draws the line left out of the row and returns to the
                // configured colour for the next row.
                R().PularLinhas(0).LinhaHorizontal().CorFonteConfigurada();
            }
        }
    }

    R().Negrito();
    // Counting one extra hyphen per cell as LarguraCelula does, the eight columns before the total
    // take 85 + 8 = 93 hyphens, and this cell takes 92 + 1 = 93. The sum therefore stands under
    // the "Valor total" column; a change to those widths needs a change here.
    Cel(92, QStringLiteral("Valor total dos produtos aceitos: "), Direita, AlinhaDireita);
    Cel(10, TRelatorioUtils::ACV(total, 2), NovaLinha, AlinhaDireita);
    R().PularLinhas(0);
}
