// The order windows as a user reads them: long names, large values, every caption whole.
#include "../../forms/FormsFixture.h"
#include "DBGridVyr.h"
#include "EditVyr.h"
#include "Tarvondo.CondPagtoCliente.View.h"
#include "Tarvondo.Pedido.Model.h"
#include "Tarvondo.ReservaProdutos.View.h"
#include "UPED.h"
#include "UPEDITENS.h"
#include "UPEDMANUT.h"
#include "UPedidoFinalizacao.h"
#include "UTermoEnvioPedido.h"
#include "LinhaTest.h"
#include "TelaTeste.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace {
const QString NomeLongo = QStringLiteral("COMERCIO DE PECAS E ACESSORIOS AUTOMOTIVOS IRMAOS FERREIRA LTDA");

// A part sold by the piece.
TProduto Peca(int aCodigo, const QString &aFabricante, const QString &aDescricao, double aPreco)
{
    TProduto pr;
    pr.SetIdProduto(TIdProduto{aCodigo, aFabricante});
    pr.SetDescricao(aDescricao);
    pr.SetUnidade(QStringLiteral("PC"));
    pr.SetPrecoTabela(aPreco);
    return pr;
}

// The part of a widget that its ancestors up to the window leave visible, in the window's coordinates.
QRect Visivel(const QWidget *w)
{
    const QWidget *janela = w->window();
    QRect r(w->mapTo(janela, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p && p != janela; p = p->parentWidget())
        r &= QRect(p->mapTo(janela, QPoint(0, 0)), p->size());
    return r & janela->rect();
}

// Every caption on show is whole: its text fits its label and the label lies inside the window.
void CaptionsInteiras(QWidget &aJanela)
{
    for (QLabel *l : aJanela.findChildren<QLabel *>()) {
        if (!l->isVisibleTo(&aJanela) || l->text().isEmpty() || l->wordWrap() || l->text().contains(QLatin1Char('\n'))) continue;
        const std::string nome = S(l->objectName() + QStringLiteral(" '") + l->text() + QLatin1Char('\''));
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width()) << nome;
        EXPECT_EQ(Visivel(l).size(), l->size()) << nome;
    }
}
}  // namespace

class JanelasTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        Responder("GET", "/consultaSaldoEstoque/consultar", 200, nlohmann::json::array({{{"estoquedisponivel", 12345}}}));
        Responder("GET", "/reservaProduto/consultar", 200, nlohmann::json::array());
    }
    // An order of a customer with a long name, four items of large values.
    std::unique_ptr<TPedidoDeVenda> PedidoGrande()
    {
        auto dto = Dto();
        dto.Cliente->SetNomeRazao(NomeLongo);
        auto p = Sessao().DAOEntidades()->PedidoDeVendaDAO()->Inserir(dto);
        for (int i : {10, 20, 30, 40}) Item(*p, i, 12345, 1234.567, 1234.567, Dia(12));
        return p;
    }
};

TEST_F(JanelasTest, OrderListOfACustomerShowsWholeTitlesAndLegend)
{
    auto p = PedidoGrande();
    Exec({QStringLiteral("UPDATE PED SET PED_ACRES = 123456, PED_PER = 'RETIRAR', PED_DATENV = '2026-12-11 10:00:00', "
                         "PED_STATUS = 'Cancelado' WHERE CONTROLE = %1").arg(p->IdPedido().Controle)});
    auto c = Cliente();
    c->SetNomeRazao(NomeLongo);
    TFormPedido f(nullptr, Sessao());
    f.SetCliente(c.get());
    Mostrar(f);
    CaptionsInteiras(f);
    // Each column shows its whole title and its whole value.
    QHeaderView *cab = f.DBGridPED->horizontalHeader();
    TDataSet *ds = f.DBGridPED->DataSet();
    ASSERT_TRUE(ds && !ds->IsEmpty());
    for (int i = 0; i < f.DBGridPED->ColumnCount(); ++i) {
        TCheckColumn *col = f.DBGridPED->Columns(i);
        SCOPED_TRACE(S(col->Title()));
        EXPECT_LE(cab->fontMetrics().horizontalAdvance(col->Title()) + 8, col->Width());
        if (col->FieldName() == QLatin1String("PED_CLIN")) continue;  // the name stands above the list too
        const QString valor = ds->FieldByName(col->FieldName()).DisplayText();
        QFont negrito = f.DBGridPED->font();
        negrito.setBold(true);
        EXPECT_LE(QFontMetrics(negrito).horizontalAdvance(valor) + 6, col->Width()) << S(valor);
    }
}

TEST_F(JanelasTest, MaintenanceShowsTheStartOfTheCustomersName)
{
    auto p = PedidoGrande();
    TFPEDMANUT f(nullptr, Sessao(), *p);
    Mostrar(f);
    CaptionsInteiras(f);
    EXPECT_EQ(f.editCliente->text(), NomeLongo);
    EXPECT_EQ(f.editCliente->cursorPosition(), 0);
}

TEST_F(JanelasTest, OtherOrderWindowsShowWholeCaptions)
{
    auto p = PedidoGrande();
    {
        TProduto pr = Peca(10, QStringLiteral("F-10-ABCDEFGHIJKLMNO"),
                           QStringLiteral("PASTILHA DE FREIO DIANTEIRA CERAMICA PREMIUM"), 12345.678);
        pr.SetMarca(QStringLiteral("BOSCH DO BRASIL"));
        pr.SetQtdePacote(12);
        TFormPedidoItem f(nullptr, pr, *p, Sessao());
        Mostrar(f);
        SCOPED_TRACE("item");
        CaptionsInteiras(f);
    }
    {
        // Special price limits, and a suggested-price promotion running today.
        TProduto pr = Peca(20, QStringLiteral("F-20"), QStringLiteral("DISCO"), 12345.678);
        pr.SetPrecoEspecialPermitido(true);
        pr.SetPrecoMaximoAprazo(11111.111);
        pr.SetPrecoMaximoAvista(10000.5);
        TFormPedidoItem especial(nullptr, pr, *p, Sessao());
        Mostrar(especial);
        SCOPED_TRACE("item, special price");
        ASSERT_TRUE(especial.painelDesconto->isVisible());
        CaptionsInteiras(especial);
        pr.SetTipoPromocao(QStringLiteral("PRECO SUGERIDO"));
        // The item window reads the machine's date.
        pr.SetDataInicioPromocao(Rtl::Date() - 11);
        pr.SetDataFinalPromocao(Rtl::Date() + 19);
        pr.SetPrecoPromocao(Currency::FromDouble(9999.99));
        pr.SetQtdeMinimaParaPromocao(1000);
        TFormPedidoItem promocao(nullptr, pr, *p, Sessao());
        Mostrar(promocao);
        SCOPED_TRACE("item, promotion");
        ASSERT_TRUE(promocao.painelPromocao->isVisible());
        CaptionsInteiras(promocao);
    }
    {
        TFormPedidoFinalizacao f(nullptr, *p, Sessao());
        Mostrar(f);
        SCOPED_TRACE("finishing");
        CaptionsInteiras(f);
    }
    {
        // The seller with a list of carriers, choosing delivery by carrier.
        Sessao().Usuario().SetCodigoVendedor(4);
        TFormPedidoFinalizacao f(nullptr, *p, Sessao());
        Mostrar(f);
        f.ComboBoxFormasEntrega->setCurrentIndex(2);
        QApplication::processEvents();
        SCOPED_TRACE("finishing, carrier");
        CaptionsInteiras(f);
        Sessao().Usuario().SetCodigoVendedor(5);
    }
    {
        TFormCondPagtoCliente f(nullptr, Sessao(), *p->Cliente());
        Mostrar(f);
        SCOPED_TRACE("condition");
        CaptionsInteiras(f);
    }
    {
        Sessao().SetMensagemPrimeiroPedidoCliente(QStringLiteral("Termos."));
        TFormTermoEnvioPedido f(nullptr, Sessao());
        Mostrar(f);
        SCOPED_TRACE("terms");
        CaptionsInteiras(f);
    }
    {
        TFormReservaProduto f(nullptr, Sessao());
        Mostrar(f);
        SCOPED_TRACE("reservations");
        CaptionsInteiras(f);
    }
    Mensagens();
}

TEST_F(JanelasTest, ThePriceShowsWhenTheItemWindowOpens)
{
    auto p = PedidoGrande();
    TProduto pr = Peca(10, QStringLiteral("F-10"), QStringLiteral("PASTILHA"), 1000);
    TFormPedidoItem f(nullptr, pr, *p, Sessao());
    Mostrar(f);
    ASSERT_TRUE(f.EditQUANTIDADE->hasFocus());
    ASSERT_EQ(f.EditVLRUNITARIO->DisplayText(), QStringLiteral("R$ 925,000"));
    // The field as the window paints it: a light box with dark text in it.
    const QImage janela = f.grab().toImage();
    const QRect campo(f.EditVLRUNITARIO->mapTo(&f, QPoint(0, 0)), f.EditVLRUNITARIO->size());
    int escuros = 0, claros = 0;
    for (int y = campo.top() + 3; y < campo.bottom() - 3; ++y)
        for (int x = campo.left() + 3; x < campo.right() - 3; ++x) {
            const int g = qGray(janela.pixel(x, y));
            escuros += g < 100;
            claros += g > 245;
        }
    EXPECT_GT(escuros, 30);
    EXPECT_GT(claros, campo.width() * campo.height() / 2);
}

// Run by the test below on a screen of its own: the order window, wider than a small screen at
// 125 % or 150 %, keeps its two buttons on the screen, drawn and apart; on a screen it fits it keeps
// its size and their places.
TEST_F(JanelasTest, OrderListOnTheScreenGiven)
{
    if (!TelaTeste::NaTelaDeTeste()) GTEST_SKIP() << "only on the screens of OrderListFitsTheScreensPeopleUse";
    auto c = Cliente();
    TFormPedido f(nullptr, Sessao());
    f.SetCliente(c.get());
    const QSize construida = f.size();
    Mostrar(f);
    const QRect livre = f.screen()->availableGeometry();
    EXPECT_TRUE(livre.contains(f.frameGeometry()));
    if (construida.grownBy(f.windowHandle()->frameMargins()).width() <= livre.width()) {
        EXPECT_EQ(f.size(), construida);
        EXPECT_EQ(f.BOTAOCANCELA->pos(), QPoint(876, 520));
    }
    for (QPushButton *b : {f.BOTAOCONFIRMA, f.BOTAOCANCELA}) {
        EXPECT_TRUE(livre.contains(TelaTeste::NaTela(*b))) << S(b->text());
        EXPECT_TRUE(TelaTeste::NaTela(f).contains(TelaTeste::NaTela(*b))) << S(b->text());
        EXPECT_TRUE(TelaTeste::Desenhado(f, *b)) << S(b->text());
    }
    EXPECT_FALSE(TelaTeste::NaTela(*f.BOTAOCONFIRMA).intersects(TelaTeste::NaTela(*f.BOTAOCANCELA)));
}

TEST(JanelasTelas, OrderListFitsTheScreensPeopleUse)
{
    for (const auto &[tela, escala] : {std::pair{"1280x1024", "1.25"}, std::pair{"1280x1024", "1.5"}, std::pair{"1920x1080", "1"}})
        TestLinha::Rodar(std::string(tela) + " at " + escala, [&] {
            const auto r = TelaTeste::Rodar(QStringLiteral("JanelasTest.OrderListOnTheScreenGiven"), QString::fromLatin1(tela),
                                            QString::fromLatin1(escala));
            EXPECT_TRUE(r.Passou) << r.Saida.toStdString();
        });
}
