// The returns tab as the user sees it: dates and column titles show whole.
#include "../DevolucaoTelaFixture.h"

#include "DBGridVyr.h"
#include "Rtl.DateTime.h"
#include "Rtl.SysUtils.h"
#include "LinhaTest.h"

#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>

using AparenciaDevolucaoTest = DevolucaoTelaTest;

TEST_F(AparenciaDevolucaoTest, TheListsPanelShowsItsDatesWhole)
{
    // The tab's clock on a day of its own: the list shows the returns of the 30 days up to that day,
    // so a return made that day is listed only when the tab follows its clock.
    const TDateTime agora = Rtl::EncodeDate(2026, 6, 15) + Rtl::EncodeTime(10, 0, 0, 0);
    // Has to be set before the first call of Frame(), which hands the clock to the tab when it
    // creates it. The clock stands still, so the dates expected below cannot drift during the
    // test.
    FRelogio = [agora] { return agora; };
    const QString dia = Rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), FRelogio());
    const QString diaExibido = Rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), FRelogio());
    const int n = Devolucao({10});
    // Written straight to the table to give both dates a full time of day with two digits in each
    // part, which makes the text long.
    Exec({QStringLiteral("UPDATE CSD SET DATAINCLUSAO = '%1 23:27:45', DATAENVIO = '%1 23:28:59' WHERE CONTROLE = %2")
              .arg(dia)
              .arg(n)});
    Aberto();
    // The return has a sending date, so the list is switched to all returns before looking for it.
    Clicar(Frame().rbTodos);
    ASSERT_EQ(Numeros(), std::vector<int>{n});
    QWidget *painel = Frame().DBCtrlGridDevolucao->Painel(0);
    ASSERT_NE(painel, nullptr);
    // geometry() counts from the parent widget. The comparisons below need the labels and this
    // panel to share one parent.
    const QRect imagens = painel->findChild<QWidget *>(QStringLiteral("PainelEnviar"))->geometry();

    struct Caso {
        const char *Campo;
        QString Texto;
    };
    // The number is padded with zeros to six digits, so 7 would read 000007. An empty text means
    // that only the presence of some text is checked, not its wording.
    const Caso casos[] = {
        {"CONTROLE", QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'))},
        {"DATAINCLUSAO", diaExibido + QStringLiteral(" 23:27:45")},
        {"TIPODEVOLUCAO", QString()},
        {"DATAENVIO", diaExibido + QStringLiteral(" 23:28:59")},
    };
    // Grows from one field to the next: the fourth field is compared with the six rectangles of
    // the three before it.
    std::vector<QRect> ocupados;
    for (const Caso &c : casos) TestLinha::Rodar(c.Campo, [&] {
        auto *valor = painel->findChild<QLabel *>(QString::fromLatin1(c.Campo));
        auto *titulo = painel->findChild<QLabel *>(QStringLiteral("Titulo") + QString::fromLatin1(c.Campo));
        ASSERT_NE(valor, nullptr);
        ASSERT_NE(titulo, nullptr);
        if (!c.Texto.isEmpty()) {
            EXPECT_EQ(valor->text(), c.Texto);
        }
        EXPECT_FALSE(valor->text().isEmpty());
        EXPECT_LE(QFontMetrics(valor->font()).horizontalAdvance(valor->text()), valor->contentsRect().width());
        EXPECT_LE(QFontMetrics(titulo->font()).horizontalAdvance(titulo->text()), titulo->width());
        // Nothing drawn over another field or the action images.
        for (const QRect &r : {valor->geometry(), titulo->geometry()}) {
            EXPECT_FALSE(r.intersects(imagens));
            for (const QRect &o : ocupados) EXPECT_FALSE(r.intersects(o));
        }
        // Added only after the checks, or each label would be found to overlap itself.
        ocupados.push_back(valor->geometry());
        ocupados.push_back(titulo->geometry());
        // The picture: the columns where the text ends are background, no glyph runs into that edge.
        const QImage img = valor->grab().toImage();
        // Text that is too long runs out on the side away from its alignment. In an image 100
        // wide, a right aligned label is checked at columns 0 to 2 with the background taken from
        // column 99; any other at columns 99 to 97 with the background from column 0.
        const bool direita = valor->alignment() & Qt::AlignRight;
        const QColor fundo = img.pixelColor(direita ? img.width() - 1 : 0, 0);
        for (int i = 0; i < 3; ++i) {
            const int x = direita ? i : img.width() - 1 - i;
            for (int y = 0; y < img.height(); ++y) ASSERT_EQ(img.pixelColor(x, y), fundo) << x << "," << y;
        }
    });
}

TEST_F(AparenciaDevolucaoTest, TheAuthorisationGridsTitlesShowWhole)
{
    // The tab is created but not loaded, as the titles need no rows.
    TDBGridVyr *grade = Frame().DBGridItensAut;
    const QHeaderView *cab = grade->horizontalHeader();
    // The style keeps a margin on each side of a title, so it is counted twice against the
    // section's width.
    const int margem = 2 * cab->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, cab);
    const char *campos[] = {"CFOP", "DATADOCFISCAL", "NUMERODOCFISCAL", "QUANTIDADEAUTORIZADA",
                            "VALORUNITARIO", "STATUS_AUTORIZACAO", "OBSERVACAO"};
    for (const char *campo : campos) TestLinha::Rodar(campo, [&] {
        TCheckColumn *c = grade->ColumnByFieldName(QString::fromLatin1(campo));
        ASSERT_NE(c, nullptr);
        const int secao = grade->SectionOf(c);
        // The section is used as an index in the calls that follow, so a negative one stops the
        // case here.
        ASSERT_GE(secao, 0);
        EXPECT_FALSE(cab->isSectionHidden(secao));
        QFont fonte = cab->font();
        // The model may give a title its own font, for instance a wider one. The header's font
        // counts only when the model gives none.
        const QVariant f = grade->model()->headerData(secao, Qt::Horizontal, Qt::FontRole);
        if (f.isValid()) fonte = f.value<QFont>();
        EXPECT_LE(QFontMetrics(fonte).horizontalAdvance(c->Title()) + margem, cab->sectionSize(secao));
    });
}
