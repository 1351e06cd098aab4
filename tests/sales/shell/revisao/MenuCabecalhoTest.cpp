// The main window's header and footer as first seen, on the smallest screen the program meets and a
// common laptop one.
#include "../menu/MenuFixture.h"
#include "UiGrab.h"
#include "LinhaTest.h"

#include <QIcon>
#include <QLabel>
#include <QToolButton>

TEST_F(MenuTest, HeaderTextsUseTheRoomUpToTheEdgeAndStayWholeInTheirHint)
{
    const QString email = QStringLiteral("maria.aparecida.santos@autopecasexemplo.com.br");
    const QString empresa = QStringLiteral("AUTO PECAS E DISTRIBUIDORA DE COMPONENTES AUTOMOTIVOS LTDA");
    FUsuario = BackendPeer::Vendedor(S(email));
    FUsuario.Identificacao["razaoSocial"] = S(empresa);
    TF_MENU &m = Iniciado();
    QWidget *cabecalho = m.vUser->parentWidget();
    for (int largura : {1024, 1366}) TestLinha::Rodar(largura, [&] {
        m.resize(largura, 740);
        QApplication::processEvents();
        ASSERT_EQ(cabecalho->width(), largura);
        for (QLabel *l : {m.vUser, m.vNome, cabecalho->findChild<QLabel *>(QStringLiteral("vNomeEmpresa"))}) {
            SCOPED_TRACE(l->objectName().toStdString());
            EXPECT_EQ(l->geometry().right(), largura - 9) << "up to the header's edge";
            EXPECT_EQ(l->toolTip(), l->text());
        }
    });
    // A common address fits whole on a 1366 pixels wide screen.
    EXPECT_GE(m.vUser->width(), m.vUser->fontMetrics().horizontalAdvance(email));
    EXPECT_EQ(m.vNomeEmpresa(), empresa);
}

namespace {
// The header's picture buttons, left to right, and the footer's download button.
std::vector<QToolButton *> Figuras(TF_MENU &m)
{
    std::vector<QToolButton *> r;
    for (QToolButton *b : m.vUser->parentWidget()->findChildren<QToolButton *>())
        if (b->objectName().startsWith(QLatin1String("Imagem"))) r.push_back(b);
    r.push_back(m.ImagemAtualizar);
    return r;
}
}  // namespace

// Each entry wears a picture of the program's icon theme, drawn, its hint telling what it does.
TEST_F(MenuTest, HeaderEntriesAndTheDownloadButtonWearTheirPictures)
{
    TF_MENU &m = Iniciado();
    const std::vector<QToolButton *> figuras = Figuras(m);
    ASSERT_EQ(figuras.size(), 12u);
    for (QToolButton *b : figuras) TestLinha::Rodar(b->objectName().toStdString(), [&] {
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_FALSE(b->toolTip().isEmpty());
        EXPECT_GE(TestUi::TintaDaFigura(*b), b->iconSize().width() * b->iconSize().height() / 32);
        EXPECT_GE(b->width(), b->sizeHint().width());
        EXPECT_GE(b->height(), b->sizeHint().height());
    });
}

// A theme that lacks the pictures leaves no empty box: each entry shows its hint, whole.
TEST_F(MenuTest, WithoutTheirPicturesTheEntriesShowTheirHints)
{
    const QString tema = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("tema-que-nao-existe"));
    UsuarioComTermosAceitos();
    TF_MENU &m = Criar();
    QIcon::setThemeName(tema);
    m.show();
    QApplication::processEvents();
    for (QToolButton *b : Figuras(m)) TestLinha::Rodar(b->objectName().toStdString(), [&] {
        EXPECT_TRUE(b->icon().isNull());
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextOnly);
        EXPECT_EQ(QString(b->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')), b->toolTip());
        const QSize texto = b->fontMetrics().size(0, b->text());
        EXPECT_LE(texto.width(), b->width());
        EXPECT_LE(texto.height(), b->height());
        EXPECT_GT(TestUi::TintaDaFigura(*b), 0);
    });
}

TEST_F(MenuTest, WithANewVersionOfferedTheWindowStillFitsA1024PixelsScreen)
{
    FNovaVersao = true;
    TF_MENU &m = Iniciado();
    ASSERT_TRUE(TestUi::WaitFor([&] { return m.painelNovaVersao->isVisible(); }));
    m.resize(1024, 740);
    QApplication::processEvents();
    EXPECT_EQ(m.width(), 1024);
    // Every control of the footer but the date shows whole; the date keeps its whole text in its hint.
    QWidget *rodape = m.labelDataUltimaAtualizacao->parentWidget();
    for (QWidget *w : rodape->findChildren<QWidget *>()) {
        if (!w->isVisible() || w == m.labelDataUltimaAtualizacao || w == m.painelNovaVersao) continue;
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_GE(w->width(), w->sizeHint().width());
        EXPECT_LE(w->mapTo(&m, QPoint(w->width(), 0)).x(), 1024);
    }
    EXPECT_EQ(m.labelDataUltimaAtualizacao->toolTip(), m.labelDataUltimaAtualizacao->text());
    EXPECT_EQ(m.labelDataUltimaAtualizacao->text(), QStringLiteral("Última atualização de dados em: Nenhuma atualização"));
}
