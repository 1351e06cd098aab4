// The returns tab offscreen on a local file: deleting, the customer filter, the lines and details of the
// selected return and the keys.
#include "../DevolucaoTelaFixture.h"

#include "../../ApoioPedidos.h"
#include "DBCtrlGrid.h"
#include "DBGridVyr.h"
#include "EditVyr.h"
#include "Rtl.SysUtils.h"
#include "Ui.Controls.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using FrameDevolucaoTest = DevolucaoTelaTest;

TEST_F(FrameDevolucaoTest, DeletingIsRefusedOnceSentAndRemovesLinesAndDetailsAfterTheQuestion)
{
    const int enviada = Devolucao({10});
    MarcarEnviada(enviada);
    Aberto();
    Clicar(Frame().rbTodos);
    // The sent return is refused at once, and so are its lines on the next key. No question is
    // asked in either case.
    Tecla(Frame().DBCtrlGridDevolucao, Qt::Key_Delete);
    Tecla(Frame().DBCtrlGridItens, Qt::Key_Delete);
    // Takes back the sending date and sets the processing date, so that the third refusal is
    // reached instead of the one for sent returns.
    Exec({QStringLiteral("UPDATE CSD SET DATAENVIO = NULL, DATAPROCESSAMENTO = CURRENT_TIMESTAMP WHERE CONTROLE = %1").arg(enviada)});
    // The tab still holds the return with its old dates, and only a new search brings in the
    // change made in the table.
    Frame().PesquisarDevolucao(enviada, true);
    Tecla(Frame().DBCtrlGridItens, Qt::Key_Delete);
    // The exact list also proves that no confirmation question came between the refusals.
    EXPECT_EQ(Textos(), (QStringList{QStringLiteral("Devolução já enviada, exclusão não permitida"),
                                     QStringLiteral("Devolucao já enviada, exclusão de itens não permitida"),
                                     QStringLiteral("Devolucao já processada, exclusão de itens não permitida")}));
    EXPECT_EQ(Linhas(QStringLiteral("CSDI")), 1);

    // An unsent return with a detail: No keeps it, Yes removes it whole.
    Exec({QStringLiteral("DELETE FROM CSDI"), QStringLiteral("DELETE FROM CSD")});
    std::unique_ptr<TDevolucao> d = NovaGravada();
    Linha(*d, 10, 2);
    Linha(*d, 20, 1);
    auto det = std::make_unique<TItemDevolucaoAut>();
    det->SetId(3);
    // The detail belongs to the line of product 10 through that line's number. Product 20 gets no
    // detail, so the two lines can be told apart after the deletion.
    det->SetCsdi_Controle(d->Itens()[0]->Controle());
    d->Itens()[0]->Detalhes().push_back(std::move(det));
    Sessao().DAOEntidades()->DevolucaoDAO()->Atualizar(*d);
    // Choosing another filter also reloads the list, which still showed the rows deleted directly
    // from the tables.
    Clicar(Frame().rbPendentes);
    ASSERT_EQ(Numeros(), std::vector<int>{d->Controle()});

    FMensagens->Clear();
    // Answers are used in the order given: No for the first key press, Yes for the second.
    FMensagens->Answer(Ui::mrNo).Answer(Ui::mrYes);
    Tecla(Frame().DBCtrlGridItens, Qt::Key_Delete);  // the first line
    EXPECT_EQ(Linhas(QStringLiteral("CSDI")), 2);
    Tecla(Frame().DBCtrlGridItens, Qt::Key_Delete);
    ASSERT_EQ(FMensagens->Count(), 2);
    EXPECT_EQ(FMensagens->Shown()[1].Text, QStringLiteral("Confirma a exclusão do item?"));
    EXPECT_EQ(FMensagens->Shown()[1].Caption, QStringLiteral("Confirmação"));
    EXPECT_EQ(FMensagens->Shown()[1].Buttons, Ui::mbYesNo);
    // No is the default button, so a hasty Enter does not delete.
    EXPECT_EQ(FMensagens->Shown()[1].Default, Ui::mbNo);
    EXPECT_EQ(Coluna(QStringLiteral("SELECT PROCODIGO FROM CSDI")), std::vector<QString>{QStringLiteral("20")});
    // The detail went with its line although the user was asked only about the item.
    EXPECT_EQ(Linhas(QStringLiteral("CSDI_AUT")), 0);
    // The return stays selected after losing a line, and the item list is already reduced to the
    // line that is left.
    EXPECT_EQ(Selecionada(), d->Controle());
    EXPECT_EQ(Campo(Frame().DataSetItensDevolucao(), "PROCODIGO"), QStringList{QStringLiteral("20")});

    FMensagens->Clear();
    FMensagens->Answer(Ui::mrNo).Answer(Ui::mrYes);
    // Same pair of answers for the return itself: after No it is still stored, after Yes it goes
    // with its remaining line.
    Tecla(Frame().DBCtrlGridDevolucao, Qt::Key_Delete);
    EXPECT_EQ(Linhas(QStringLiteral("CSD")), 1);
    Tecla(Frame().DBCtrlGridDevolucao, Qt::Key_Delete);
    EXPECT_EQ(Textos(), (QStringList{QStringLiteral("Confirma a exclusão da devolução?"), QStringLiteral("Confirma a exclusão da devolução?")}));
    // Counts cannot be negative, so a sum of 0 means that each of the three tables is empty.
    EXPECT_EQ(Linhas(QStringLiteral("CSD")) + Linhas(QStringLiteral("CSDI")) + Linhas(QStringLiteral("CSDI_AUT")), 0);
    EXPECT_TRUE(Numeros().empty());
    EXPECT_TRUE(Frame().labelDevolucaoNaoEncontrados->isVisible());
}

TEST_F(FrameDevolucaoTest, TheCustomerFilterTakesAnApostropheAndUpperCasesAsTyped)
{
    // The doubled apostrophe is SQL's way of writing one inside a text; the stored name has a
    // single one.
    Exec({QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO) VALUES (346, 'AUTO PEÇAS D''AVILA')")});
    const int a = Devolucao();
    // The same data as the fixture's return, with only the customer changed to 346.
    std::unique_ptr<TDevolucao> outra = [&] {
        TNovaDevolucaoDTO dto = Dto();
        dto.Cliente->SetIdCliente({346});
        return Sessao().DAOEntidades()->DevolucaoDAO()->Inserir(dto);
    }();
    Aberto();
    // The return made last comes first in the list.
    ASSERT_EQ(Numeros(), (std::vector<int>{outra->Controle(), a}));
    Frame().EDITPESCLIENTE->setFocus();
    // The list follows each key without Enter. A S is found inside OFICINA SÃO JOÃO, across the
    // space, but nowhere in AUTO PEÇAS D'AVILA, so the search matches in the middle of a name.
    QTest::keyClicks(Frame().EDITPESCLIENTE, QStringLiteral("a s"));
    EXPECT_EQ(Frame().EDITPESCLIENTE->Text(), QStringLiteral("A S"));
    EXPECT_EQ(Numeros(), std::vector<int>{a});
    EXPECT_EQ(Selecionada(), a);
    Frame().EDITPESCLIENTE->clear();
    // The apostrophe has to reach the query as plain text; a broken query would show up as a
    // message or a wrong list.
    QTest::keyClicks(Frame().EDITPESCLIENTE, QStringLiteral("d'av"));
    EXPECT_EQ(Frame().EDITPESCLIENTE->Text(), QStringLiteral("D'AV"));
    EXPECT_EQ(Numeros(), std::vector<int>{outra->Controle()});
    EXPECT_EQ(Selecionada(), outra->Controle());
    Frame().EDITPESCLIENTE->clear();
    // An empty filter brings back both returns, in the same order as before.
    EXPECT_EQ(Numeros(), (std::vector<int>{outra->Controle(), a}));
    // Failures of handlers are shown only once the event is over, so pending events run before the
    // messages are counted.
    QApplication::processEvents();
    EXPECT_EQ(FMensagens->Count(), 0);
}

TEST_F(FrameDevolucaoTest, DetailsShowTheirTaxCodesAsTextAndEveryLineOfTheReturn)
{
    std::unique_ptr<TDevolucao> d = NovaGravada();
    Linha(*d, 10, 2);
    Linha(*d, 20, 1);
    // The first number is the position of the line that gets the detail: two go to the first line,
    // one to the second. 060 and 00 would lose their zeros as numbers, and ABC and X1 are no
    // numbers at all. A date of 0 means none.
    const struct {
        int Linha;
        const char *Cst, *Cfop;
        TDateTime Data;
    } detalhes[] = {{0, "060", "5411", Rtl::EncodeDate(2026, 2, 3)}, {0, "ABC", "X1", 0}, {1, "00", "6102", 0}};
    for (const auto &x : detalhes) {
        auto det = std::make_unique<TItemDevolucaoAut>();
        det->SetIcmsCST(QString::fromLatin1(x.Cst));
        det->SetCFOP(QString::fromLatin1(x.Cfop));
        det->SetDataDocFiscal(x.Data);
        det->SetQuantidadeAutorizada(2);
        det->SetValorUnitario(10.5);
        det->SetStatusAutorizacao(TRmaStatusAutorizacao::AutorizadaParcialmente);
        // The link to the line is its stored number, which exists because the line was saved
        // before.
        det->SetCsdi_Controle(d->Itens()[x.Linha]->Controle());
        d->Itens()[x.Linha]->Detalhes().push_back(std::move(det));
    }
    Sessao().DAOEntidades()->DevolucaoDAO()->Atualizar(*d);
    Aberto();
    ASSERT_EQ(Selecionada(), d->Controle());
    TDataSet &aut = Frame().DataSetItensAutDevolucao();
    EXPECT_EQ(Campo(aut, "ICMSCST"), (QStringList{QStringLiteral("060"), QStringLiteral("ABC"), QStringLiteral("00")}));
    EXPECT_EQ(Campo(aut, "CFOP"), (QStringList{QStringLiteral("5411"), QStringLiteral("X1"), QStringLiteral("6102")}));
    // A missing date is shown as empty text, not as a day zero.
    EXPECT_EQ(Campo(aut, "DATADOCFISCAL"), (QStringList{QStringLiteral("03/02/2026"), QString(), QString()}));
    // The total is not set above: it comes from the authorised quantity and the unit price, 2 x
    // 10.5 = 21.
    EXPECT_EQ(Campo(aut, "VALORTOTAL"), (QStringList{QStringLiteral("21"), QStringLiteral("21"), QStringLiteral("21")}));
    EXPECT_EQ(Campo(aut, "STATUS_AUTORIZACAO")[0], QStringLiteral("AUTORIZADA_PARCIALMENTE"));
    const QString l1 = QString::number(d->Itens()[0]->Controle());
    const QString l2 = QString::number(d->Itens()[1]->Controle());
    // The list holds the details of both lines, first line first, and is not limited to the
    // current item.
    EXPECT_EQ(Campo(aut, "CSDI_CONTROLE"), (QStringList{l1, l1, l2}));
    EXPECT_EQ(Campo(Frame().DataSetItensDevolucao(), "PROCODIGOFAB"), (QStringList{QStringLiteral("F-10"), QStringLiteral("F-20")}));
    EXPECT_EQ(Campo(Frame().DataSetItensDevolucao(), "QTDE"), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
    // Still on the first item after all these reads, although the third detail belongs to the
    // second.
    EXPECT_EQ(Frame().DataSetItensDevolucao().RecNo(), 1);
    QApplication::processEvents();
    EXPECT_EQ(FMensagens->Count(), 0);
}

TEST_F(FrameDevolucaoTest, KeysMoveBetweenTheSearchesAndEnterFindsALineByMakersCode)
{
    // Three lines, so the product searched for is neither the first nor the last.
    Devolucao({10, 20, 30});
    Aberto();
    // F3 leads to the customer search and F4 to the product search, from the lists as well as from
    // the other field. Tecla sets the focus on the starting control first.
    Tecla(Frame().DBCtrlGridDevolucao, Qt::Key_F3);
    EXPECT_TRUE(Frame().EDITPESCLIENTE->hasFocus());
    Tecla(Frame().EDITPESCLIENTE, Qt::Key_F4);
    EXPECT_TRUE(Frame().EDITPESPRODUTO->hasFocus());
    Tecla(Frame().EDITPESPRODUTO, Qt::Key_F3);
    EXPECT_TRUE(Frame().EDITPESCLIENTE->hasFocus());
    Tecla(Frame().DBCtrlGridItens, Qt::Key_F4);
    EXPECT_TRUE(Frame().EDITPESPRODUTO->hasFocus());
    // Typed in lower case, yet it finds the code stored as F-20.
    QTest::keyClicks(Frame().EDITPESPRODUTO, QStringLiteral("f-20"));
    QTest::keyClick(Frame().EDITPESPRODUTO, Qt::Key_Return);
    TDataSet &itens = Frame().DataSetItensDevolucao();
    EXPECT_EQ(itens.FieldByName(QStringLiteral("PROCODIGOFAB")).AsString(), QStringLiteral("F-20"));
    // Panels count from 0, so the second line is panel 1. The data set and the grid must agree on
    // the current line.
    EXPECT_EQ(Frame().DBCtrlGridItens->PanelIndex(), 1);
    // Enter in the list does nothing while no product waits for a return.
    Tecla(Frame().DBCtrlGridDevolucao, Qt::Key_Return);
    EXPECT_TRUE(FTela.OrigensProduto.empty());
}

