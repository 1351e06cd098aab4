// The main window's header and footer as first seen, on the smallest screen the program meets and a
// common laptop one.
#include "../menu/MenuFixture.h"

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
    for (int largura : {1024, 1366}) {
        SCOPED_TRACE(largura);
        m.resize(largura, 740);
        QApplication::processEvents();
        ASSERT_EQ(cabecalho->width(), largura);
        for (QLabel *l : {m.vUser, m.vNome, cabecalho->findChild<QLabel *>(QStringLiteral("vNomeEmpresa"))}) {
            SCOPED_TRACE(l->objectName().toStdString());
            EXPECT_EQ(l->geometry().right(), largura - 9) << "up to the header's edge";
            EXPECT_EQ(l->toolTip(), l->text());
        }
    }
    // A common address fits whole on a 1366 pixels wide screen.
    EXPECT_GE(m.vUser->width(), m.vUser->fontMetrics().horizontalAdvance(email));
    EXPECT_EQ(m.vNomeEmpresa(), empresa);
}

TEST_F(MenuTest, TheManualDownloadButtonIsNotABlankBox)
{
    TF_MENU &m = Iniciado();
    EXPECT_FALSE(m.ImagemAtualizar->text().isEmpty());
    EXPECT_GE(m.ImagemAtualizar->width(), m.ImagemAtualizar->sizeHint().width());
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
