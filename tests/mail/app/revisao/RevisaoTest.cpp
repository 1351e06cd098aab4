// The mail program's windows as a user meets them: what each shows at the size it opens with.
#include "CorreioAppFixture.h"

#include "DBGridVyr.h"
#include "EditData.h"
#include "PdfLeitura.h"
#include "Report.Canvas.h"
#include "Report.Saida.h"
#include "UAutSenha.h"
#include "UCORREIO.h"
#include "UCORREIOLOC.h"
#include "UCORREIOVER.h"
#include "UUSRLOC.h"
#include "U_MSG.h"
#include "uLocalizaPadrao.h"
#include "U_FUNCOES.Grade.h"
#include "UiTest.h"
#include "uAutorizacao.h"
#include "uVariaveis.h"
#include "LinhaTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

class Revisao : public CorreioAppTest {
protected:
    void SetUp() override
    {
        CorreioAppTest::SetUp();
        if (HasFatalFailure()) return;
        Principal({QStringLiteral("INSERT INTO PRM (EMPCODIGO, GRUNOME, FORMULARIO, TIPOACESSO, IMPRESSAO, EXCEL) "
                                  "VALUES (1, 'G1', 'FCORREIO', 'TOTAL', 'SIM', 'SIM')")});
        Variaveis().GrupoUsuario = QStringLiteral("G1");
    }
};

// The titles of a grid's columns as they show, left to right.
QStringList Titulos(const TDBGridVyr &grid)
{
    const QHeaderView *h = grid.horizontalHeader();
    QStringList r;
    for (int v = 0; v < h->count(); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            r << grid.model()->headerData(h->logicalIndex(v), Qt::Horizontal).toString();
    return r;
}

// The search windows list their own columns only (never the user's password), the date whole
// also on the current row, which is bold.
TEST_F(Revisao, SearchGridsShowTheirOwnColumnsAndTheDateWhole)
{
    TMensagemTeste m;
    m.Usuario = QStringLiteral("ANA");
    Semeia(m);
    Log({QStringLiteral("UPDATE CORREIO SET DATA = CURRENT_DATE, DEUSRNOME = 'ANA'")});
    TestUi::TModalScript script;
    script.On<TFCORREIOLOC>([](TFCORREIOLOC &f) {
        EXPECT_EQ(Titulos(*f.DBGrid1), (QStringList{QStringLiteral("Data"), QStringLiteral("Remetente"),
                                                     QStringLiteral("Destinatario"), QStringLiteral("Titulo"),
                                                     QStringLiteral("Observações"), QStringLiteral("Controle")}));
        EXPECT_EQ(f.DBGrid1->DataSet()->RecordCount(), 1);
        QFont negrito = f.DBGrid1->font();
        negrito.setBold(true);
        EXPECT_GT(f.DBGrid1->columnWidth(IndiceColunaGrid(*f.DBGrid1, QStringLiteral("DATA"))), QFontMetrics(negrito).horizontalAdvance(QStringLiteral("14/12/2026")) + 6);
        int total = f.DBGrid1->verticalHeader()->width();
        for (int c = 0; c < f.DBGrid1->model()->columnCount(); ++c)
            if (!f.DBGrid1->isColumnHidden(c)) total += f.DBGrid1->columnWidth(c);
        EXPECT_LE(total, f.DBGrid1->viewport()->width() + f.DBGrid1->verticalHeader()->width());  // no sideways scrolling
        f.close();
    });
    Ui::ShowModal(*new TFCORREIOLOC);
    script.On<TFUSRLOC>([](TFUSRLOC &f) {
        EXPECT_EQ(Titulos(*f.DBGrid1), (QStringList{QStringLiteral("Nome"), QStringLiteral("Grupo")}));
        EXPECT_EQ(f.DBGrid1->DataSet()->RecordCount(), 2);
        f.close();
    });
    Ui::ShowModal(*new TFUSRLOC);
}

// The composer opens in its own light blue, with every button of the text bar on screen.
TEST_F(Revisao, ComposerColourAndEveryTextBarButtonShown)
{
    QPointer<TFCORREIO> f = new TFCORREIO;
    f->show();
    ASSERT_TRUE(TestUi::WaitFor([&] { return f->isVisible(); }));
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*f, QPoint(500, 190)), Ui::Color(16311512)));
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*f, QPoint(880, 400)), Ui::Color(16311512)));
    for (QWidget *w : std::initializer_list<QWidget *>{f->ToolButtonNovo, f->ToolButtonAbrir, f->ToolButtonSalvar,
                                                       f->ToolButtonColar, f->ToolButtonCopiar, f->ToolButtonRecortar,
                                                       f->ToolButtonNegrito, f->ToolButtonItalico, f->ToolButtonSublinhado,
                                                       f->ColorBoxCor, f->ToolButtonAliEsq, f->ToolButtonAliCen,
                                                       f->ToolButtonJustificado, f->btnFonte}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(f->ToolBar1->rect().contains(w->geometry()));
    }
    delete f.data();
}

// The reader's header captions share one font, the date's included.
TEST_F(Revisao, ReaderHeaderCaptionsShareOneFont)
{
    TFCORREIOVER leitor;
    leitor.show();
    const auto *hora = leitor.painelHeader->findChild<QLabel *>(QStringLiteral("Label3"));
    ASSERT_TRUE(hora);
    ASSERT_TRUE(leitor.EDITDATA->EditLabel());
    EXPECT_EQ(leitor.EDITDATA->EditLabel()->text(), QStringLiteral("Data "));
    EXPECT_EQ(leitor.EDITDATA->EditLabel()->font(), hora->font());
}

// In the reader Esc closes nothing and Enter presses only the button that has the focus: a key
// pressed while reading never acknowledges the message nor empties the tray window.
TEST_F(Revisao, ReaderKeysEnterOnlyOnTheFocusedButtonEscNothing)
{
    Semeia(QStringLiteral("PRIMEIRA"), QStringLiteral("um"));
    Semeia(QStringLiteral("SEGUNDA"), QStringLiteral("dois"));
    TFCORREIOVER leitor;
    Carrega(leitor, QStringLiteral("1 = 1"));
    leitor.show();
    leitor.activateWindow();
    ASSERT_TRUE(TestUi::WaitFor([&] { return leitor.isActiveWindow(); }));
    leitor.redtOBSERVACOES2->setFocus();
    for (const int tecla : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) TestLinha::Rodar(tecla, [&] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(tecla));
        EXPECT_TRUE(leitor.isVisible());
        EXPECT_EQ(Controles(leitor).size(), 2u);
    });
    EXPECT_EQ(UmValorLog(QStringLiteral("SELECT COUNT(*) FROM CORREIO WHERE IDLIDA = 'LIDA'")), QStringLiteral("0"));
    // Return, then the keypad's Enter, each acknowledges one message.
    size_t restantes = 2;
    for (const TestUi::TTeclaEnter &t : TestUi::TeclasEnter) TestLinha::Rodar(t.Nome, [&] {
        ASSERT_TRUE(TestUi::TeclaNoFoco(*leitor.BOTAOCIENTE, t.Key, t.Mods));
        --restantes;
        EXPECT_EQ(Controles(leitor).size(), restantes);
        EXPECT_EQ(UmValorLog(QStringLiteral("SELECT COUNT(*) FROM CORREIO WHERE IDLIDA = 'LIDA'")),
                  QString::number(2 - restantes));
    });
}

// The authorisation dialog: the request centred in its memo, the company and the form's name in
// the status bar, every panel inside the window.
TEST_F(Revisao, AuthorisationDialogCentresTheRequestAndShowsEveryPanel)
{
    Variaveis().DadosEmpresa.NOMERAZAO = QStringLiteral("QUVA PECAS LTDA");
    TestUi::TModalScript script;
    script.On<TFAutSenha>([](TFAutSenha &f) {
        EXPECT_EQ(f.statBarEmp->Panels.at(1).Text, QStringLiteral("1-QUVA PECAS LTDA"));
        EXPECT_EQ(f.statBarEmp->Panels.at(3).Text, QStringLiteral("FCORREIO"));
        for (int i = 0; i < 4; ++i)
            EXPECT_LE(f.statBarEmp->PanelRect(i).right(), f.statBarEmp->width()) << i;
        // The first red pixel of the short request lies well inside the memo: the line is centred.
        const QImage img = f.memoTexto->viewport()->grab().toImage();
        int esquerda = img.width();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < esquerda; ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90) esquerda = x;
            }
        ASSERT_LT(esquerda, img.width());
        EXPECT_GT(esquerda, img.width() / 5);
        f.BotaoCANCELAR->click();
    });
    EXPECT_FALSE(SolicitaAutorizacao(TTipoAutorizacao::taExlusao, QStringLiteral("FCORREIO"),
                                     QStringLiteral("Excluir correio interno X"), QStringLiteral(" Excluido correio interno X"),
                                     {}, 0, {}, clBtnFace, false, {}, {}));
    ASSERT_FALSE(Servicos->Mensagens().empty());
    EXPECT_EQ(Servicos->Mensagens().back().Texto, QStringLiteral("Autorização não concedida para esta operação"));
}

// The message dialog wraps a long title in its title strip instead of cutting it at both ends.
TEST_F(Revisao, MessageDialogWrapsALongTitle)
{
    const QString titulo = QStringLiteral("Falha ao gravar o correio interno do usuario no banco de dados de log do sistema");
    bool visto = false;
    DefineRoteiroMensagem([&](TF_MSG &f) {
        visto = true;
        QApplication::processEvents();
        const QRect area = f.labelTitulo->contentsRect();
        const QRect precisa = f.labelTitulo->fontMetrics().boundingRect(area, int(Qt::AlignCenter | Qt::TextWordWrap), titulo);
        EXPECT_TRUE(area.contains(precisa)) << precisa.width() << "x" << precisa.height() << " in " << area.width() << "x"
                                            << area.height();
        while (f.TimerContagem->isActive()) f.TimerContagemTimer();
        f.BotaoOK->click();
    });
    MensagemDialogo(QStringLiteral("Texto"), titulo, {TBotaoMensagem::bmOK}, QLatin1Char('E'), 0, clBtnFace, false);
    DefineRoteiroMensagem(nullptr);
    EXPECT_TRUE(visto);
}

// The standard search form: "Mostrar inativos" beside the search text, whole and clear of it,
// whatever the type of the field searched.
TEST_F(Revisao, SearchFormInactiveBoxClearOfTheSearchText)
{
    TFormLocalizaPadrao f;
    f.DefineCampos({{QStringLiteral("NOME"), QStringLiteral("Nome"), tcTexto, QStringLiteral("NOME")},
                    {QStringLiteral("CADASTRO"), QStringLiteral("Cadastro"), tcDate, QStringLiteral("CADASTRO")},
                    {QStringLiteral("LIMITE"), QStringLiteral("Limite"), tcDecimal, QStringLiteral("LIMITE")}});
    f.resize(800, 600);
    for (const char *campo : {"Nome", "Cadastro", "Limite"}) TestLinha::Rodar(campo, [&] {
        const int i = f.cbbCampos->findText(QString::fromLatin1(campo));
        ASSERT_GE(i, 0);
        f.cbbCampos->setCurrentIndex(i);
        emit f.cbbCampos->activated(i);
        const QRect caixa = f.checkMostrarInativos->geometry();
        EXPECT_FALSE(caixa.intersects(f.EditPesquisa->geometry()));
        EXPECT_GE(caixa.width(), f.checkMostrarInativos->sizeHint().width());
        EXPECT_LE(f.checkMostrarInativos->mapTo(&f, QPoint(caixa.width(), 0)).x(), 800);
    });
    EXPECT_EQ(f.EditPesquisa->TipoCampo(), tcDecimal);
}

// A list report's column never runs over its neighbours or off the page: a text wider than its
// tab is cut to the tab, whatever its alignment.
TEST(RevisaoLista, ATextWiderThanItsColumnIsCutToIt)
{
    using namespace Report;
    QTemporaryDir pasta;
    for (const TAlinhamento a : {TAlinhamento::Direita, TAlinhamento::Esquerda, TAlinhamento::Centro}) TestLinha::Rodar(static_cast<int>(a), [&] {
        TCanvas c(PapelA4(), TOrientacao::Paisagem);
        c.DefineTamanho(8);
        c.DefineTab(1, 10, TAlinhamento::Esquerda, kSemLinhas, 0, 0);
        c.DefineTab(kAposAnterior, 10, a, kSemLinhas, 0, 0);
        c.DefineTab(kAposAnterior, 10, TAlinhamento::Esquerda, kSemLinhas, 0, 0);
        const double limite = c.LarguraTabCm(10) - c.LarguraTextoCm(QStringLiteral("-"));  // a blank on each side
        const double inicio = c.LarguraTabCm(10) + 1, fim = inicio + c.LarguraTabCm(10);
        c.ImprimeTab(QStringLiteral("17"));
        c.ImprimeTab(QStringLiteral("PEDIDO DO CLIENTE AUTO PECAS"));
        c.ImprimeTab(QStringLiteral("25/11/2026"));
        c.NovaLinha();
        c.Termina();
        const QString arquivo = pasta.filePath(QStringLiteral("lista.pdf"));
        ASSERT_TRUE(GravaPdf(c, arquivo, QStringLiteral("lista")));
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const auto palavras = PdfPalavras(f.readAll());
        const TPdfPalavra *controle = AcharPalavra(palavras, QStringLiteral("17"));
        const TPdfPalavra *data = AcharPalavra(palavras, QStringLiteral("25/11/2026"));
        ASSERT_TRUE(controle && data);
        double esquerda = 1e9, direita = -1e9;  // of the cut title, in millimetres
        for (const TPdfPalavra &p : palavras) {
            if (&p == controle || &p == data) continue;
            esquerda = std::min(esquerda, p.XMin);
            direita = std::max(direita, p.XMax);
        }
        EXPECT_GE(esquerda, inicio * 10 - 0.3);
        EXPECT_LE(direita, fim * 10 + 0.3);
        EXPECT_LE(direita - esquerda, limite * 10 + 0.3);
        EXPECT_TRUE(AcharPalavra(palavras, QStringLiteral("PEDIDO")));
    });
}

}  // namespace
