// A new return request made while the tab's list leaves out today (dates narrowed to older returns,
// the program run past midnight, a customer's name typed to browse): the request is listed and
// selected, and the products picked next go to it, never to the return that happens to be listed first.
#include "../DevolucaoTelaFixture.h"

#include "EditVyr.h"
#include "Rtl.Exception.h"
#include "Tarvondo.Cliente.DAO.h"
#include "Tarvondo.ItemDevolucao.View.h"
#include "LinhaTest.h"

#include <QPushButton>
#include <QRadioButton>
#include <functional>

class NovaSolicitacaoPeriodoTest : public DevolucaoTelaTest {
protected:
    void SetUp() override
    {
        DevolucaoTelaTest::SetUp();
        Exec({QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO) VALUES (346, 'AUTO PECAS ZE')")});
        FRelogio = [this] { return FAgora; };
    }

    // The repository dates a new request by the system's clock; the tab's period follows FAgora.
    static TDateTime Hoje() { return Rtl::DateOf(Rtl::Now()); }
    // A pending return of customer 345 made on that day.
    int Antiga(TDateTime aDia)
    {
        const int n = NovaGravada()->Controle();
        Exec({QStringLiteral("UPDATE CSD SET DATAINCLUSAO = '%1 09:00:00' WHERE CONTROLE = %2")
                  .arg(Rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), aDia))
                  .arg(n)});
        return n;
    }
    // The main window hands over the customer picked and the kind confirmed for it; the new number.
    int NovaPara(int aCliente)
    {
        Frame().SetDadosSolicitacao(Sessao().DAOEntidades()->ClienteDAO()->ObterPorCodigo(aCliente),
                                    TRmaTipoDevolucao::DevolucaoNormal, TRmaRegimeCliente::RegimeNormal);
        return Valor(QStringLiteral("SELECT MAX(CONTROLE) FROM CSD")).toInt();
    }
    TDateTime DiaDaInclusao(int aNumero)
    {
        return Rtl::DateOf(Sessao().DAOEntidades()->DevolucaoDAO()->ObterPorControle(aNumero)->DataInclusao());
    }
    // Enter on a product of the products page, the item window answering 1.
    void AdicionarProduto(int aProduto)
    {
        TestUi::TModalScript script;
        script.On<TFormItemDevolucao>([](TFormItemDevolucao &f) {
            f.EditQUANTIDADE->setText(QStringLiteral("1"));
            TestUi::Acionar(f, QStringLiteral("BOTAOCONFIRMA"));
        });
        Frame().AdicionarProdutoADevolucao(aProduto);
    }
    std::vector<QString> LinhasGravadas() { return Coluna(QStringLiteral("SELECT CSDCONTROLE || ':' || PROCODIGO FROM CSDI ORDER BY CONTROLE")); }

    TDateTime FAgora = Rtl::Now();
};

TEST_F(NovaSolicitacaoPeriodoTest, ANewRequestIsListedSelectedAndGetsTheNextProductWhateverTheListLeftOut)
{
    const TDateTime hoje = Hoje();
    struct TCaso {
        const char *Nome;
        TDateTime Abertura;  // the tab's clock when it is made
        std::function<void()> Usuario;  // what the user did to the list before
        TDateTime DataIni;  // the start of the period afterwards; its end is the request's day
    };
    const TCaso casos[] = {
        {"end date narrowed to older returns", Rtl::Now(),
         [this, hoje] {
             Frame().EditDataFin->SetDate(hoje - 7);
             Clicar(Frame().BotaoFiltrar);
         },
         hoje - 30},
        {"start and end dates narrowed", Rtl::Now(),
         [this, hoje] {
             Frame().EditDataIni->SetDate(hoje - 20);
             Frame().EditDataFin->SetDate(hoje - 5);
             Clicar(Frame().BotaoFiltrar);
         },
         hoje - 20},
        // Opened the evening before: the period ends yesterday.
        {"program run past midnight", hoje - 1 + Rtl::EncodeTime(23, 59, 0, 0), [] {}, hoje - 31},
        {"another customer's name typed", Rtl::Now(),
         [this] { QTest::keyClicks(Frame().EDITPESCLIENTE, QStringLiteral("OFICINA")); }, hoje - 30},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        FFrame.reset();
        Exec({QStringLiteral("DELETE FROM CSDI"), QStringLiteral("DELETE FROM CSD")});
        FTela.OrigensProduto.clear();
        FAgora = c.Abertura;
        const int antiga = Antiga(hoje - 10);
        Aberto();
        c.Usuario();
        ASSERT_EQ(Numeros(), std::vector<int>{antiga});

        const int nova = NovaPara(346);
        EXPECT_EQ(Frame().EditDataIni->Date(), c.DataIni);
        EXPECT_EQ(Frame().EditDataFin->Date(), DiaDaInclusao(nova));
        EXPECT_TRUE(Frame().EDITPESCLIENTE->Text().isEmpty());
        EXPECT_EQ(Numeros(), (std::vector<int>{nova, antiga}));
        EXPECT_EQ(Selecionada(), nova);
        EXPECT_EQ(FTela.Ativa, TPaginaPrincipal::GuiaProdutos);
        EXPECT_EQ(FTela.OrigensProduto, std::vector<TOrigemChamadaProduto>{TOrigemChamadaProduto::SolicitacaoDevolucao});

        AdicionarProduto(10);
        EXPECT_EQ(LinhasGravadas(), std::vector<QString>{QStringLiteral("%1:10").arg(nova)});
        EXPECT_TRUE(Textos().isEmpty()) << Textos().join(QLatin1Char('|')).toStdString();
    });
}

TEST_F(NovaSolicitacaoPeriodoTest, ARequestTheListCannotShowIsToldAndNoProductGoesToTheReturnListedFirst)
{
    const int antiga = Antiga(Hoje() - 1);
    Aberto();
    // A customer the local file does not hold: its request is stored but the list, joined with the
    // customers, cannot show it.
    auto fora = std::make_unique<TCliente>();
    fora->SetIdCliente(TIdCliente{999});
    fora->SetNomeRazao(QStringLiteral("CLIENTE REMOVIDO"));
    try {
        Frame().SetDadosSolicitacao(std::move(fora), TRmaTipoDevolucao::DevolucaoNormal, TRmaRegimeCliente::RegimeNormal);
        ADD_FAILURE() << "the request was taken for the return listed first";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Falha ao selecionar a devolução para adicionar itens. Tente novamente."));
    }
    EXPECT_EQ(Numeros(), std::vector<int>{antiga});
    EXPECT_EQ(FTela.Ativa, TPaginaPrincipal::TabSheetDevolucao);
    EXPECT_TRUE(FTela.OrigensProduto.empty());
    EXPECT_TRUE(LinhasGravadas().empty());
}
