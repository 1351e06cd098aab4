// The returns tab in the main window maximised on small and common screens.
#include "../../shell/clientes/ClientesMenuFixture.h"
#include "Vista.h"

#include "DBGridVyr.h"
#include "EditVyr.h"
#include "Tarvondo.Devolucao.DAO.h"
#include "Tarvondo.Devolucao.Model.h"
#include "Tarvondo.Entidates.DAOs.h"
#include "Tarvondo.NovaDevolucao.DTO.h"
#include "LinhaTest.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QToolButton>

class AbaDevolucaoTest : public ClientesMenuTest {
protected:
    // A stored return of customer 345 with one line of the longest values a line holds.
    void DevolucaoComLinha(TF_MENU &m)
    {
        Exec({QStringLiteral("UPDATE CLI SET NOMERAZAO = 'AUTO MECANICA E COMERCIO DE PECAS SAO JOAO DA BOA VISTA LTDA' "
                             "WHERE CODIGO = 345"),
              QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_PVN, STATUS) VALUES (123456, "
                             "'WMX-0986AF0134/BKW22', 'JOGO DE PASTILHAS DE FREIO DIANTEIRO CERAMICA COM SENSOR ABS', 10, 'ATIVO')")});
        TNovaDevolucaoDTO dto;
        dto.Tipo = TRmaTipoDevolucao::DevolucaoGarantia;
        dto.RegimeCliente = TRmaRegimeCliente::RegimeNormal;
        dto.Cliente = std::make_shared<TCliente>();
        dto.Cliente->SetIdCliente(TIdCliente{345});
        dto.Sistema = QStringLiteral("App.Tarvondo 2.4.1");
        auto dao = m.Sessao().DAOEntidades();
        const int controle = dao->DevolucaoDAO()->Inserir(dto)->Controle();
        TItemDevolucao l;
        l.SetProCodigo(123456);
        l.SetProCodigoFab(QStringLiteral("WMX-0986AF0134/BKW22"));
        l.SetDescricao(QStringLiteral("JOGO DE PASTILHAS DE FREIO DIANTEIRO CERAMICA COM SENSOR ABS"));
        l.SetUnidade(QStringLiteral("JG"));
        l.SetQtde(12345);
        dao->ItemDevolucaoDAO()->Inserir(controle, l);
    }
};

namespace {
// The controls the user works with, in the frame and its body.
QList<QWidget *> Controles(TFrameDevolucao &f)
{
    QList<QWidget *> r;
    for (QWidget *pai : {static_cast<QWidget *>(&f), f.PainelCorpo})
        for (QObject *o : pai->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            // An edit's bound label without a caption shows nothing.
            auto *l = qobject_cast<QLabel *>(w);
            if (w && w->isVisibleTo(&f) && w != f.PainelCorpo && !(l && l->text().isEmpty())) r << w;
        }
    return r;
}
}  // namespace

TEST_F(AbaDevolucaoTest, EveryControlOfTheTabShowsWholeAndApartOnSmallAndCommonScreens)
{
    TF_MENU &m = Iniciado();
    DevolucaoComLinha(m);
    TFrameDevolucao &f = Frame(m);
    struct Tela {
        int Largura, Altura;
    };
    for (const Tela t : {Tela{1024, 768}, Tela{1280, 1024}}) TestLinha::Rodar(std::to_string(t.Largura) + "x" + std::to_string(t.Altura), [&] {
        m.resize(t.Largura, t.Altura);
        m.AtivarTabSheeet(TPaginaPrincipal::TabSheetDevolucao);
        f.BotaoAtualizarStatusDevolucao->show();  // as after "Enviados" with returns listed
        QApplication::processEvents();
        QWidget *pagina = m.TabSheetDevolucao;
        ASSERT_TRUE(f.PainelCorpo->isVisible());
        EXPECT_EQ(f.geometry(), pagina->rect());

        // The tab's own controls: in sight whole, none over another, captions whole.
        const QList<QWidget *> controles = Controles(f);
        ASSERT_GE(controles.size(), 20);
        for (QWidget *w : controles) {
            const std::string nome = w->objectName().toStdString();
            EXPECT_EQ(Vista::Visivel(w, pagina).size(), w->size()) << nome;
            if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap()) {
                EXPECT_TRUE(Vista::Inteiro(l, pagina)) << nome << " '" << l->text().toStdString() << "'";
            }
            if (auto *b = qobject_cast<QAbstractButton *>(w)) {
                EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&'))), b->width()) << nome;
            }
            const QRect r(w->mapTo(pagina, QPoint(0, 0)), w->size());
            for (QWidget *o : controles) {
                if (o != w && o != f.labelDevolucaoNaoEncontrados && w != f.labelDevolucaoNaoEncontrados) {
                    EXPECT_FALSE(r.intersects(QRect(o->mapTo(pagina, QPoint(0, 0)), o->size())))
                        << nome << " / " << o->objectName().toStdString();
                }
            }
        }
        // The details take the height left below the lines, down to the page's bottom.
        const QRect aut(f.DBGridItensAut->mapTo(pagina, QPoint(0, 0)), f.DBGridItensAut->size());
        EXPECT_GT(aut.bottom(), pagina->height() - 20);

        // The maker's code, what the line search finds, shows whole.
        auto *codigo = f.DBCtrlGridItens->Painel(0)->findChild<QLabel *>(QStringLiteral("PROCODIGOFAB"));
        EXPECT_EQ(codigo->text(), QStringLiteral("WMX-0986AF0134/BKW22"))
            << codigo->fontMetrics().horizontalAdvance(QStringLiteral("WMX-0986AF0134/BKW22")) << " in " << codigo->width();
        // A row of the list and of the lines: each value whole, or ending in "…" with the whole text
        // as its hint; the action images whole; no text over another.
        for (TDBCtrlGrid *grade : {f.DBCtrlGridDevolucao, f.DBCtrlGridItens}) {
            QWidget *painel = grade->Painel(0);
            SCOPED_TRACE(grade->objectName().toStdString());
            QList<QLabel *> textos;
            for (QLabel *l : painel->findChildren<QLabel *>())
                if (l->isVisibleTo(painel) && !l->text().isEmpty()) textos << l;
            ASSERT_GE(textos.size(), 8);
            for (QLabel *l : textos) {
                const std::string nome = l->objectName().toStdString() + " '" + l->text().toStdString() + "'";
                EXPECT_TRUE(Vista::Inteiro(l, grade)) << nome;
                if (l->text().endsWith(QChar(0x2026))) {
                    EXPECT_TRUE(l->toolTip().startsWith(l->text().chopped(1))) << nome;
                }
                for (QLabel *o : textos) {
                    if (o != l) {
                        EXPECT_FALSE(Vista::AreaDoTexto(l, painel).intersects(Vista::AreaDoTexto(o, painel)))
                            << nome << " / " << o->objectName().toStdString();
                    }
                }
            }
            for (QToolButton *b : painel->findChildren<QToolButton *>())
                EXPECT_EQ(Vista::Visivel(b, grade).size(), b->size()) << b->objectName().toStdString();
        }
    });
}

TEST_F(AbaDevolucaoTest, TabWalksTheTabsControlsRoundAndNeverRestsOnAPicture)
{
    TF_MENU &m = Iniciado();
    DevolucaoComLinha(m);
    TFrameDevolucao &f = Frame(m);
    m.resize(1280, 1024);
    m.AtivarTabSheeet(TPaginaPrincipal::TabSheetDevolucao);
    QApplication::processEvents();
    ASSERT_TRUE(f.PainelCorpo->isVisible());
    f.rbPendentes->setFocus(Qt::TabFocusReason);
    std::vector<std::string> visitados;
    for (int i = 0; i < 40; ++i) {
        QWidget *atual = QApplication::focusWidget();
        ASSERT_NE(atual, nullptr);
        visitados.push_back(atual->objectName().toStdString());
        // Header and footer icons are pictures: no focus frame on them, no stop on them.
        EXPECT_FALSE(qobject_cast<QToolButton *>(atual) && !f.isAncestorOf(atual)) << atual->objectName().toStdString();
        QTest::keyClick(atual, Qt::Key_Tab);
        if (QApplication::focusWidget() == f.rbPendentes) break;
    }
    // Round the tab and back to the start, through the searches and the grids.
    EXPECT_EQ(QApplication::focusWidget(), f.rbPendentes) << ::testing::PrintToString(visitados);
    for (QWidget *w : std::initializer_list<QWidget *>{f.EditDataIni, f.BotaoFiltrar, f.EDITPESCLIENTE, f.DBCtrlGridDevolucao,
                                                       f.EDITPESPRODUTO, f.DBCtrlGridItens, f.DBGridItensAut}) {
        EXPECT_NE(std::find(visitados.begin(), visitados.end(), w->objectName().toStdString()), visitados.end())
            << w->objectName().toStdString() << " in " << ::testing::PrintToString(visitados);
    }
}
