// The order and return prints, read back from the PDF the viewer received.
#include "../RelatorioFixture.h"
#include "Rtl.DateTime.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Devolucao.Model.h"
#include "Tarvondo.Pedido.Model.h"
#include "Tarvondo.Relatorio.ImpressaoDevolucao.h"
#include "Tarvondo.Relatorio.ImpressaoPedidoDeVenda.h"
#include "LinhaTest.h"

#include <QImage>

namespace {
// Both numbers have correct check digits, which the prints require before showing them. The CNPJ
// is given without punctuation so that the print has to add it.
const QString CpfValido = QStringLiteral("529.982.247-25");
const QString CnpjValido = QStringLiteral("11222333000181");
// Longer than the 30 characters an order row shows, so the print has to cut it: the text ends at
// "DIANTEIRA CE".
const QString Descricao45 = QStringLiteral("PASTILHA DE FREIO DIANTEIRA CERAMICA PREMIUM X");

// A customer whose two documents are given and may be empty; the rest is fixed, because the tests
// look for these exact texts in the print.
std::unique_ptr<TCliente> Cliente(const QString &cnpj, const QString &cpf)
{
    auto c = std::make_unique<TCliente>();
    c->SetIdCliente({4321});
    c->SetNomeRazao(QStringLiteral("OFICINA DO ZE"));
    c->SetCnpj(cnpj);
    c->SetCpf(cpf);
    c->SetEnderecoCompleto(QStringLiteral("Rua XV, 10"));
    c->SetBairro(QStringLiteral("Velha"));
    c->SetCidade(QStringLiteral("Gaspar"));
    c->SetUF(QStringLiteral("SC"));
    c->SetCEP(QStringLiteral("89110-000"));
    c->SetTelefone1(QStringLiteral("4733330001"));
    c->SetTelefone2(QStringLiteral("4799990002"));
    return c;
}

// The defaults describe an order not sent yet, which prints as a quotation. Each test sets only
// what moves the order on from there.
struct TDadosPedido {
    TDateTime Envio = 0;
    int Protocolo = 0;
    int Mvs = 0;
    const char *Status = "";
    const char *Obs1 = "";
    const char *Obs2 = "";
    QString Cnpj = CnpjValido;
    QString Cpf;
};

// Builds an order with one item. The seller 12 and the order 345 print together as 012-0000345,
// padded to three and seven digits; the 1 in the order's key does not show.
std::unique_ptr<TPedidoDeVenda> Pedido(const TDadosPedido &d)
{
    auto p = std::make_unique<TPedidoDeVenda>();
    p->SetCodigoVendedor(12);
    p->SetIdPedido({1, 345});
    p->SetTipoPedido(TTipoPedido::TarvondoVarejo);
    p->SetCliente(Cliente(d.Cnpj, d.Cpf));
    p->SetCondicaoPagamento(QStringLiteral("A prazo"));
    // Status words are plain ASCII, while the observations can carry accents and so are read as
    // UTF-8.
    p->SetStatus(QString::fromLatin1(d.Status));
    p->SetObservacao1(QString::fromUtf8(d.Obs1));
    p->SetObservacao2(QString::fromUtf8(d.Obs2));
    // Always filled, so that a test can show that the third observation is not printed.
    p->SetObservacao3(QStringLiteral("TERCEIRA"));
    auto item = std::make_unique<TItemPedido>();
    item->SetIdProduto({101, QStringLiteral("FAB-77")});
    auto produto = std::make_unique<TProduto>();
    produto->SetDescricao(Descricao45);
    produto->SetUnidade(QStringLiteral("PC"));
    item->SetProduto(std::move(produto));
    // Two units at 10.5, with the table price equal to the unit price, so no discount enters the
    // total.
    item->SetQuantidade(2);
    item->SetPrecoTabela(10.5);
    item->SetPrecoUnitario(10.5);
    p->Itens().push_back(std::move(item));
    p->SetDataEnvio(d.Envio);
    p->SetProtocoloEnvio(d.Protocolo);
    p->SetMvsControle(d.Mvs);
    return p;
}

// The fill behind a banner: sampled in the gap between its first two words.
QRgb FundoDaFaixa(const QByteArray &pdf, const std::vector<TPdfPalavra> &p, const QString &primeira, const QString &segunda)
{
    // Looks for two neighbouring words, since a single one such as EM can occur elsewhere on the
    // page. The first match wins.
    const TPdfPalavra *a = nullptr, *b = nullptr;
    // Written as i + 1 < size because size() - 1 would wrap around on an empty list.
    for (size_t i = 0; i + 1 < p.size() && !a; ++i)
        if (p[i].Texto == primeira && p[i + 1].Texto == segunda) {
            a = &p[i];
            b = &p[i + 1];
        }
    // A colour no case expects, so a banner that is not found fails the comparison instead of
    // passing by chance.
    if (!a) return qRgb(1, 2, 3);
    // 127 dpi is 5 pixels per millimetre (127 / 25.4), the same factor given to PixelMm below.
    const QImage pg = PdfPagina(pdf, a->Pagina, 127);
    // Halfway between the end of one word and the start of the next, at mid height: there the
    // sample meets the fill and not a letter.
    return PixelMm(pg, (a->XMax + b->XMin) / 2, (a->YMin + a->YMax) / 2, 5);
}
}  // namespace

// Adds the local file to the report fixture, because a real print reads its settings from CFGREL
// and inserts them the first time.
class ImpressaoTest : public RelatorioTest {
protected:
    void SetUp() override
    {
        RelatorioTest::SetUp();
        CriarBanco();
    }
    // One print of the document through the session's viewer; the PDF it received.
    template <typename TImpressao, typename TDocumento>
    QByteArray Imprimir(const TDocumento &aDocumento)
    {
        // A new viewer for each print, so that Chamadas and PDF cannot come from an earlier one in
        // the same test.
        FVisor = std::make_shared<TVisorGravador>();
        // The print object is given only the session, so the viewer has to be placed there first.
        Sessao().SetPDFController(FVisor);
        TImpressao impressao(Sessao());
        // Called for its side effect, which is to put the test's printer, opener and temporary
        // files in the writer; the returned reference is not needed.
        Escritor(impressao);
        impressao.Imprimir(aDocumento);
        // Guards the return value: without a shown viewer the PDF could be empty and the text
        // checks would fail less clearly.
        EXPECT_TRUE(FVisor->Chamadas.contains(QStringLiteral("Exibir")));
        return FVisor->PDF;
    }
    QByteArray ImprimirPedido(const TPedidoDeVenda &p) { return Imprimir<TImpressaoPedidoDeVenda>(p); }
    QByteArray ImprimirDevolucao(const TDevolucao &d) { return Imprimir<TImpressaoDevolucao>(d); }
    std::shared_ptr<TVisorGravador> FVisor;
};

// The state of an order comes from its sent date, protocol, ERP number and status together. Each
// row checks the texts that must appear, those that must not, and the colour behind the banner.
TEST_F(ImpressaoTest, OrderBannersTitlesAndObservations)
{
    // Half a day is added to the date, so the print must drop the time and show only 03/11/2026.
    const TDateTime envio = Rtl::EncodeDate(2026, 11, 3) + 0.5;
    // Empty Faixa1 means that no banner colour is checked, and Fundo is then unused.
    struct Caso {
        const char *Nome;
        TDadosPedido Dados;
        QStringList Presentes;
        QStringList Ausentes;
        QString Faixa1, Faixa2;  // two first words of the banner
        QRgb Fundo;
    };
    // An order without a sent date prints today's date. It is taken once before the cases run, so
    // a run across midnight could differ from the print.
    const QString hoje = Rtl::DateToStr(Rtl::Date());
    // The session's message is printed on the quotation only; a sent order shows its own
    // observations or no such block. The cancelled row samples between VENDA and CANCELADO, a pair
    // that the plain title PEDIDO DE VENDA cannot match.
    const Caso casos[] = {
        {"quotation", {},
         {QStringLiteral("Nº ORÇAMENTO: 012-0000345"), QStringLiteral("Data: ") + hoje, QStringLiteral("DETALHES DO ORÇAMENTO"),
          QStringLiteral("Andamento do orçamento"), QStringLiteral("OBSERVAÇÕES"), QStringLiteral("Orçamento válido por 5 dias.")},
         {QStringLiteral("PEDIDO DE VENDA"), QStringLiteral("Nº PEDIDO ERP")},
         QStringLiteral("EM"), QStringLiteral("DIGITAÇÃO"), qRgb(192, 192, 192)},
        {"sent, with protocol, not imported", {envio, 55, 0, "Criado"},
         {QStringLiteral("Nº PEDIDO: 012-0000345"), QStringLiteral("Data: 03/11/2026"), QStringLiteral("PEDIDO DE VENDA")},
         {QStringLiteral("OBSERVAÇÕES"), QStringLiteral("Nº PEDIDO ERP"), QStringLiteral("válido")},
         QStringLiteral("ENVIADO"), QStringLiteral("-"), qRgb(0, 0, 0)},
        {"processed and invoiced", {envio, 55, 9876, "Faturado", "Entregar pela manhã", ""},
         {QStringLiteral("Nº PEDIDO ERP: 0009876"), QStringLiteral("NOTA FISCAL EMITIDA - PRONTO PARA ENVIO"),
          QStringLiteral("OBSERVAÇÕES"), QStringLiteral("Entregar pela manhã")},
         {QStringLiteral("válido"), QStringLiteral("TERCEIRA")},
         QStringLiteral("NOTA"), QStringLiteral("FISCAL"), qRgb(0, 0, 255)},
        {"cancelled", {envio, 55, 9876, "Cancelado"},
         {QStringLiteral("PEDIDO DE VENDA CANCELADO")}, {},
         QStringLiteral("VENDA"), QStringLiteral("CANCELADO"), qRgb(255, 255, 0)},
        {"status compared exactly", {envio, 55, 9876, "faturado"},
         {QStringLiteral("Andamento do pedido de venda")},
         {QStringLiteral("NOTA FISCAL"), QStringLiteral("CANCELADO")}, {}, {}, 0},
        {"separating", {envio, 55, 9876, "EmSeparacao"}, {QStringLiteral("EM SEPARAÇÃO")}, {},
         QStringLiteral("EM"), QStringLiteral("SEPARAÇÃO"), qRgb(128, 128, 255)},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        auto pedido = Pedido(c.Dados);
        const QByteArray pdf = ImprimirPedido(*pedido);
        const QString texto = PdfTexto(pdf);
        for (const QString &t : c.Presentes) EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
        for (const QString &t : c.Ausentes) EXPECT_FALSE(texto.contains(t)) << t.toStdString();
        // The lower-case "faturado" row names no banner and relies on its absent texts alone.
        if (!c.Faixa1.isEmpty()) {
            const QRgb fundo = FundoDaFaixa(pdf, PdfPalavras(pdf), c.Faixa1, c.Faixa2);
            // QColor ignores the alpha of a QRgb, so only red, green and blue decide. The numbers
            // are printed because a failed colour is hard to read otherwise.
            EXPECT_EQ(QColor(fundo), QColor(c.Fundo)) << qRed(fundo) << "," << qGreen(fundo) << "," << qBlue(fundo);
        }
    });
}

// Checks one whole order print, then a second one without the optional fields, whose labels must
// vanish along with their values.
TEST_F(ImpressaoTest, OrderDetailsItemsAndTotals)
{
    TDadosPedido d;
    auto pedido = Pedido(d);
    auto forma = std::make_unique<TFormaPagamento>();
    forma->SetDescricao(QStringLiteral("BOLETO 28 DIAS"));
    pedido->SetFormaPagamento(std::move(forma));
    pedido->SetDataAtualizacaoStatus(QStringLiteral("02/11/2026 10:00"));
    const QByteArray pdf = ImprimirPedido(*pedido);
    const QString texto = PdfTexto(pdf);
    // Taken from the model and formatted with the prints' own routine, so the test checks that the
    // two agree and does not repeat the sum.
    const QString total = TRelatorioUtils::ACV(pedido->TotalLiquido().ToDouble(), 2);
    // Quantities show three decimals and unit prices four, as in 2,000 and 10,5000. The column
    // titles take two text lines, so they are looked for as two separate strings.
    for (const QString &t : {QStringLiteral("Tipo pedido: 2"), QStringLiteral("Cond. pagamento: A prazo"),
                             QStringLiteral("Forma pagamento: BOLETO 28 DIAS"), QStringLiteral("Vendedor: Ana Vendedora"),
                             QStringLiteral("Atualizado em: 02/11/2026 10:00"), Descricao45.left(30),
                             QStringLiteral("101 FAB-77"), QStringLiteral("2,000 10,5000"),
                             QStringLiteral("Total dos produtos: ") + total,
                             QStringLiteral("Valor total sem considerar frete e impostos."),
                             QStringLiteral("Código Código fábrica Descrição Und Qtde Valor Valor"),
                             QStringLiteral("pedido unitário total")})
        EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
    // Together with the 30 characters found above, this fixes the cut at exactly 30.
    EXPECT_FALSE(texto.contains(Descricao45.left(31)));
    EXPECT_TRUE(PdfInfo(pdf).contains(QStringLiteral("595.276 x 841.89 pts (A4)")));
    // The print itself made this row, so it shows which default orientation an order print hands
    // to the settings.
    EXPECT_EQ(Valor(QStringLiteral("SELECT ORIENTACAO FROM CFGREL WHERE DESCRICAO = 'Tarvondo.Relatorio.ImpressaoPedidoDeVenda'")),
              QStringLiteral("RETRATO"));

    auto semForma = Pedido(d);
    const QString t2 = PdfTexto(ImprimirPedido(*semForma));
    EXPECT_FALSE(t2.contains(QStringLiteral("Forma pagamento:")));
    EXPECT_FALSE(t2.contains(QStringLiteral("Atualizado em:")));
}

// Which document is valid decides the whole block: a CNPJ brings the address and telephones, a CPF
// alone is masked and leaves them out, and with neither the address is printed without a document.
TEST_F(ImpressaoTest, CustomerBlockByDocument)
{
    struct Caso {
        const char *Nome;
        QString Cnpj, Cpf;
        QStringList Presentes, Ausentes;
    };
    // For the person, 982 must be absent because those are digits of the CPF that the mask hides.
    // The invalid numbers differ from the valid ones in the last digit only. That row looks for
    // "CNPJ: 11" and not the bare label, so the selling company's own 99.888.777/0001-66 cannot
    // trip it.
    const Caso casos[] = {
        {"company", CnpjValido, QString(),
         {QStringLiteral("CNPJ: 11.222.333/0001-81"), QStringLiteral("Logradouro: Rua XV, 10"), QStringLiteral("Bairro: Velha"),
          QStringLiteral("CEP: 89110-000"), QStringLiteral("Telefone 1 4733330001"), QStringLiteral("Telefone 2 4799990002")},
         {QStringLiteral("CPF:")}},
        {"person", QString(), CpfValido,
         {QStringLiteral("CPF: ***.***.247-**"), QStringLiteral("Cidade: Gaspar UF:SC")},
         {QStringLiteral("Logradouro:"), QStringLiteral("Telefone 1"), QStringLiteral("11.222.333"), QStringLiteral("982")}},
        {"invalid documents", QStringLiteral("11222333000180"), QStringLiteral("52998224726"),
         {QStringLiteral("Logradouro: Rua XV, 10")}, {QStringLiteral("CPF:"), QStringLiteral("CNPJ: 11")}},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        TDadosPedido d;
        d.Cnpj = c.Cnpj;
        d.Cpf = c.Cpf;
        auto pedido = Pedido(d);
        const QByteArray pdf = ImprimirPedido(*pedido);
        const QString texto = PdfTexto(pdf);
        // The name and the code are common to all cases, whatever the document.
        EXPECT_TRUE(texto.contains(QStringLiteral("Nome/Razão: OFICINA DO ZE Cadastro: 4321"))) << texto.toStdString();
        for (const QString &t : c.Presentes) EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
        for (const QString &t : c.Ausentes) EXPECT_FALSE(texto.contains(t)) << t.toStdString();
        // Text alone cannot show this, as it says nothing of position, so this case also compares
        // the tops of two words.
        if (QLatin1String(c.Nome) == QLatin1String("invalid documents")) {
            // The address continues on the line of the customer code.
            const auto p = PdfPalavras(pdf);
            EXPECT_NEAR(AcharPalavra(p, QStringLiteral("Cadastro:"))->YMin, AcharPalavra(p, QStringLiteral("Logradouro:"))->YMin, 0.01);
        }
    });
}

namespace {
// The factory code follows from the code, so 501 gives F501 and a row can be recognised by either.
std::unique_ptr<TItemDevolucao> ItemDev(int codigo, const QString &descricao, int qtde)
{
    auto i = std::make_unique<TItemDevolucao>();
    i->SetProCodigo(codigo);
    i->SetProCodigoFab(QStringLiteral("F%1").arg(codigo));
    i->SetDescricao(descricao);
    i->SetUnidade(QStringLiteral("UN"));
    i->SetQtde(qtde);
    return i;
}

// Adds one authorisation detail to an item and returns it, so a test can set one more field in the
// same statement. The reference is to the detail itself and not to its place in the list, so
// adding others does not disturb it.
TItemDevolucaoAut &Detalhe(TItemDevolucao &item, const char *cfop, TRmaStatusAutorizacao status, double qtde, double unitario,
                           int nota)
{
    auto d = std::make_unique<TItemDevolucaoAut>();
    d->SetCFOP(QString::fromLatin1(cfop));
    d->SetStatusAutorizacao(status);
    d->SetQuantidadeAutorizada(qtde);
    d->SetValorUnitario(unitario);
    d->SetNumeroDocFiscal(nota);
    // Gives each invoice a date that can be worked out from its number and is valid in the month,
    // with days 1 to 28: 1001 % 28 is 21, so invoice 1001 is dated 22/10/2026. Without an invoice
    // the date stays 0.
    d->SetDataDocFiscal(nota > 0 ? Rtl::EncodeDate(2026, 10, 1 + nota % 28) : 0);
    d->SetIcmsCST(QStringLiteral("000"));
    item.Detalhes().push_back(std::move(d));
    return *item.Detalhes().back();
}

// Without arguments this is a return still being typed, from a customer of regime 3. A sent date
// and then a processed date move it on.
std::unique_ptr<TDevolucao> Devolucao(const char *regime = "3", TDateTime envio = 0, TDateTime processamento = 0)
{
    auto d = std::make_unique<TDevolucao>();
    d->SetControle(55);
    d->SetTipoDevolucao(QStringLiteral("NORMAL"));
    d->SetRegimeCliente(QString::fromLatin1(regime));
    d->SetDataEnvio(envio);
    d->SetDataProcessamento(processamento);
    // Set in every state, so that its absence from a return not yet sent is a decision of the
    // print.
    d->SetData_Atualizacao_Status(QStringLiteral("05/11/2026"));
    d->SetCliente(std::shared_ptr<TCliente>(Cliente(CnpjValido, QString())));
    return d;
}

// Counts whole words only: "3" is not found inside 3001 or F603.
int Ocorrencias(const std::vector<TPdfPalavra> &p, const QString &t)
{
    return static_cast<int>(std::count_if(p.begin(), p.end(), [&](const TPdfPalavra &w) { return w.Texto == t; }));
}
}  // namespace

// Without details there is nothing accepted, so the rows show only code, factory code, description
// and quantity, and the total is 0,00.
TEST_F(ImpressaoTest, ReturnWithoutDetailsPrintsPlainRowsAndZeroTotal)
{
    auto d = Devolucao();
    d->Itens().push_back(ItemDev(501, QStringLiteral("FILTRO DE OLEO"), 3));
    d->Itens().push_back(ItemDev(502, QStringLiteral("VELA"), 4));
    const QByteArray pdf = ImprimirDevolucao(*d);
    const QString texto = PdfTexto(pdf);
    for (const QString &t : {QStringLiteral("Nº DEVOLUÇÃO: 0000055 Data: ") + Rtl::DateToStr(Rtl::Date()),
                             QStringLiteral("DETALHES DA DEVOLUÇÃO"), QStringLiteral("Andamento do devolução"),
                             QStringLiteral("EM DIGITAÇÃO"), QStringLiteral("Tipo devolução: NORMAL"),
                             QStringLiteral("Regime tributação: 3=Regime Normal"), QStringLiteral("Vendedor: Ana Vendedora"),
                             QStringLiteral("501 F501 FILTRO DE OLEO 3"), QStringLiteral("502 F502 VELA 4"),
                             QStringLiteral("Valor total dos produtos aceitos: 0,00"), QStringLiteral("CNPJ: 11.222.333/0001-81")})
        EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
    // The date is filled in by Devolucao, but is not printed before the return is sent.
    EXPECT_FALSE(texto.contains(QStringLiteral("Atualizado em:")));
    // Width and height are swapped against the order print: returns default to landscape.
    EXPECT_TRUE(PdfInfo(pdf).contains(QStringLiteral("841.89 x 595.276 pts (A4)")));
    // The 16 columns span 286 mm from the left margin: "Status" heads the last 26 characters.
    const auto p = PdfPalavras(pdf);
    // Width in millimetres of one character at 7 points when the advance is 0.6 of the size: 4.2
    // points, about 1.482 mm.
    constexpr double c = 0.6 * 7 * 25.4 / 72;
    // The column starts 166 characters in, so the word is expected at 10 + 245.96 + 1, about
    // 256.96 mm.
    EXPECT_NEAR(AcharPalavra(p, QStringLiteral("Status"))->XMin, 10 + (193 - 27) * c + 1, 0.05);
    // 193 characters take about 285.96 mm, which ends at 295.96 and keeps the table just within
    // the 297 mm of a landscape A4.
    EXPECT_NEAR(10 + 193 * c, 296, 0.05);
    // The regime in bold blue.
    const TPdfPalavra *regime = AcharPalavra(p, QStringLiteral("3=Regime"));
    // Again 5 pixels per millimetre, which is why the word's limits are multiplied by 5 below.
    const QImage pg = PdfPagina(pdf, 1, 127);
    // Letters are thin and their edges blend with the paper, so pixels that are clearly blue are
    // counted instead of asking for one exact colour.
    int azuis = 0;
    for (int x = int(regime->XMin * 5); x < int(regime->XMax * 5); ++x)
        for (int y = int(regime->YMin * 5); y < int(regime->YMax * 5); ++y) {
            const QRgb px = pg.pixel(x, y);
            if (qBlue(px) > 200 && qRed(px) < 90 && qGreen(px) < 90) ++azuis;
        }
    // A handful is enough to tell blue text from black, which would give none.
    EXPECT_GT(azuis, 5);
}

// An item authorised from two invoices prints one row for each. Full and partial authorisation
// both count towards the total: 2 x 10 plus 1 x 5.5 gives 25,50.
TEST_F(ImpressaoTest, ReturnAuthorisedFromTwoInvoicesWithUnavailableObservation)
{
    auto d = Devolucao("1", Rtl::EncodeDate(2026, 11, 4), Rtl::EncodeDate(2026, 11, 4));
    auto a = ItemDev(601, QStringLiteral("AMORTECEDOR"), 3);
    Detalhe(*a, "5202", TRmaStatusAutorizacao::Autorizada, 2, 10, 1001);
    Detalhe(*a, "5202", TRmaStatusAutorizacao::AutorizadaParcialmente, 1, 5.5, 1002);
    auto b = ItemDev(602, QStringLiteral("CORREIA"), 1);
    // No invoice, quantity or CFOP, so these cells stay empty and the observation tells why.
    Detalhe(*b, "", TRmaStatusAutorizacao::Indisponivel, 0, 0, 0).SetObservacao(QStringLiteral("Sem vendas elegíveis"));
    d->Itens().push_back(std::move(a));
    d->Itens().push_back(std::move(b));
    const QByteArray pdf = ImprimirDevolucao(*d);
    const QString texto = PdfTexto(pdf);
    // The first row reads "UN 3 10,0000" and the second "UN 5,5000": the requested 3 is not
    // repeated, since a reader adding up the rows would count it twice.
    for (const QString &t : {QStringLiteral("601 F601 AMORTECEDOR 000 5202 UN 3 10,0000 20,00"),
                             QStringLiteral("2 1001 ") + Rtl::DateToStr(Rtl::EncodeDate(2026, 10, 22)) + QStringLiteral(" AUTORIZADA"),
                             QStringLiteral("601 F601 AMORTECEDOR 000 5202 UN 5,5000 5,50"),
                             QStringLiteral("AUTORIZADA_PARCIALMENTE"), QStringLiteral("602 F602 CORREIA 000 UN 1"),
                             QStringLiteral("INDISPONIVEL"), QStringLiteral("Observação: Sem vendas elegíveis"),
                             QStringLiteral("Valor total dos produtos aceitos: 25,50"),
                             QStringLiteral("DEVOLUCAO ENVIADO - E PROCESSADA"), QStringLiteral("Atualizado em: 05/11/2026"),
                             QStringLiteral("Regime tributação: 1=Simples Nacional")})
        EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
    const auto p = PdfPalavras(pdf);
    // One row for each detail of the item, found by its factory code.
    EXPECT_EQ(Ocorrencias(p, QStringLiteral("F601")), 2);
    EXPECT_EQ(Ocorrencias(p, QStringLiteral("3")), 1) << "the requested quantity in the first row only";
}

// One authorised detail is enough to turn the whole return to the detailed layout. The other two
// items must still print, each with what it has.
TEST_F(ImpressaoTest, ReturnModeComesFromAnyAuthorisedDetail)
{
    // Sent but without a processed date, which gives EM PROCESSAMENTO in the banner. Regime 9 has
    // no text of its own.
    auto d = Devolucao("9", Rtl::EncodeDate(2026, 11, 4), 0);
    auto a = ItemDev(701, QStringLiteral("RADIADOR"), 1);
    Detalhe(*a, "5202", TRmaStatusAutorizacao::Autorizada, 1, 99.9, 2001);
    auto b = ItemDev(702, QStringLiteral("BOMBA"), 2);
    Detalhe(*b, "", TRmaStatusAutorizacao::Pendente, 0, 0, 0);
    // Has no detail at all, so its row shows neither CST nor unit, unlike the pending item, whose
    // detail supplies the 000.
    auto c = ItemDev(703, QStringLiteral("SENSOR"), 5);
    d->Itens().push_back(std::move(a));
    d->Itens().push_back(std::move(b));
    d->Itens().push_back(std::move(c));
    const QByteArray pdf = ImprimirDevolucao(*d);
    const QString texto = PdfTexto(pdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("701 F701 RADIADOR 000 5202 UN 1 99,9000 99,90"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("702 F702 BOMBA 000 UN 2")));
    EXPECT_TRUE(texto.contains(QStringLiteral("703 F703 SENSOR 5")));
    // Only the authorised item adds to the total, 1 x 99.9.
    EXPECT_TRUE(texto.contains(QStringLiteral("Valor total dos produtos aceitos: 99,90")));
    EXPECT_TRUE(texto.contains(QStringLiteral("DEVOLUCAO ENVIADO - EM PROCESSAMENTO")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Regime tributação: Vendedor:"))) << "an unknown regime prints empty";
}

// The description has 30 characters and its cell takes 25, so the text must end at Y and not run
// into the next column.
TEST_F(ImpressaoTest, ReturnDescriptionStopsAtItsCell)
{
    auto d = Devolucao();
    auto a = ItemDev(801, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"), 1);
    // A CST that occurs nowhere else on the page, so the search below finds this cell and not some
    // other 000.
    Detalhe(*a, "5949", TRmaStatusAutorizacao::Autorizada, 1, 1, 3001).SetIcmsCST(QStringLiteral("CST9"));
    d->Itens().push_back(std::move(a));
    const auto p = PdfPalavras(ImprimirDevolucao(*d));
    const TPdfPalavra *desc = AcharPalavra(p, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"));
    const TPdfPalavra *cst = AcharPalavra(p, QStringLiteral("CST9"));
    // Both words must exist before their positions are read through the pointers.
    ASSERT_NE(desc, nullptr);
    ASSERT_NE(cst, nullptr);
    // The two words sit on the same row without touching, which shows that the text was cut and
    // not wrapped or overprinted.
    EXPECT_LT(desc->XMax, cst->XMin);
    EXPECT_NEAR(desc->YMin, cst->YMin, 0.01);
}

// Covers the two longest regime texts; 1, 3 and an unknown code are checked in the tests above. A
// new return is printed for each code.
TEST_F(ImpressaoTest, ReturnRegimeTexts)
{
    const std::pair<const char *, const char *> casos[] = {
        {"2", "2=Simples Nacional, excesso sublimite de receita bruta"},
        {"4", "4=Simples Nacional - Microempreendedor Individual - MEI"},
    };
    for (const auto &[regime, texto] : casos) {
        auto d = Devolucao(regime);
        EXPECT_TRUE(PdfTexto(ImprimirDevolucao(*d)).contains(QStringLiteral("Regime tributação: ") + QString::fromUtf8(texto)))
            << regime;
    }
}
