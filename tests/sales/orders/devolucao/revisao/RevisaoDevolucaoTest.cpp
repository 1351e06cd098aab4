// The returns tab as a user meets it: its numbers, action images and authorisation status shown whole.
#include "../DevolucaoTelaFixture.h"

#include "DBCtrlGrid.h"
#include "DBGridVyr.h"
#include "Enum.h"

#include <QLabel>
#include <QToolButton>

using RevisaoDevolucaoTest = DevolucaoTelaTest;

namespace {
// The first row of the label's picture that holds ink: the background is taken at the corner where the
// text does not reach.
int TopoDoTexto(QLabel *aRotulo)
{
    const QImage img = aRotulo->grab().toImage();
    const bool direita = aRotulo->alignment() & Qt::AlignRight;
    const QColor fundo = img.pixelColor(direita ? 0 : img.width() - 1, 0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != fundo) return y;
    return -1;
}
}  // namespace

TEST_F(RevisaoDevolucaoTest, NumbersStandOnTheRowOfTheirNeighboursAndTheActionImagesShowWhole)
{
    std::unique_ptr<TDevolucao> d = NovaGravada();
    Linha(*d, 10, 1234);
    Aberto();
    struct Caso {
        TDBCtrlGrid *Grade;
        const char *Numero;
        const char *Vizinho;
    };
    const Caso casos[] = {{Frame().DBCtrlGridDevolucao, "CONTROLE", "TIPODEVOLUCAO"}, {Frame().DBCtrlGridItens, "QTDE", "PROCODIGO"}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.Numero);
        QWidget *painel = c.Grade->Painel(0);
        auto *numero = painel->findChild<QLabel *>(QString::fromLatin1(c.Numero));
        auto *vizinho = painel->findChild<QLabel *>(QString::fromLatin1(c.Vizinho));
        ASSERT_TRUE(numero && vizinho);
        ASSERT_FALSE(numero->text().isEmpty());
        ASSERT_FALSE(vizinho->text().isEmpty());
        EXPECT_TRUE(numero->alignment() & Qt::AlignRight);
        EXPECT_EQ(numero->geometry().top(), vizinho->geometry().top());
        const int topo = TopoDoTexto(numero);
        ASSERT_GE(topo, 0);
        EXPECT_NEAR(topo, TopoDoTexto(vizinho), 1);
    }
    QWidget *painel = Frame().DBCtrlGridDevolucao->Painel(0);
    for (const char *nome : {"ImageEnviarDevolucao", "ImageAtualizarDevolucao"}) {
        SCOPED_TRACE(nome);
        QToolButton *b = Imagem(0, nome);
        ASSERT_NE(b, nullptr);
        const QRect r(b->mapTo(painel, QPoint(0, 0)), b->size());
        EXPECT_TRUE(painel->rect().contains(r)) << r.right() << " > " << painel->width();
        EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()), b->width());
    }
}

TEST_F(RevisaoDevolucaoTest, TheAuthorisationStatusShowsWholeInTheCurrentRowsBold)
{
    TDBGridVyr *grade = Frame().DBGridItensAut;
    TCheckColumn *c = grade->ColumnByFieldName(QStringLiteral("STATUS_AUTORIZACAO"));
    ASSERT_NE(c, nullptr);
    QFont negrito = grade->font();
    negrito.setBold(true);
    for (const QString &rotulo : EnumTypeInfo<TRmaStatusAutorizacao>().StartupLabels) {
        SCOPED_TRACE(rotulo.toStdString());
        // The cell's text runs 2 pixels in from either edge.
        EXPECT_LE(QFontMetrics(negrito).horizontalAdvance(rotulo), c->Width() - 4);
    }
}
