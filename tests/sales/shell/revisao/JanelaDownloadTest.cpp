// The download window as the start-up shows it.
#include "../../session/DownloadFixture.h"
#include "Tarvondo.Database.Update.View.h"
#include "Ui.Messages.h"

#include <QCheckBox>
#include <QLabel>

// Shows the update window on the fixture's session and checks that the date label starts level
// with the check box and is wide enough for its text; the class adds nothing to DownloadTest but a
// suite name.
class JanelaDownloadTest : public DownloadTest {};

TEST_F(JanelaDownloadTest, TheDateStandsInLineWithTheChecksOffTheEdge)
{
    TAtualizacaoBancoLocal t(Sessao());
    t.SetSomente({QStringLiteral("nada")});
    TFormDatabaseUpdate form(nullptr, Sessao(), t, true);
    form.show();
    const QLabel *data = form.labelDataUltimaAtualizacao;
    EXPECT_EQ(data->text(), QStringLiteral("Última atualização de dados em: Nenhuma atualização"));
    // Both positions are mapped to the form, as the controls may have different parents.
    // contentsRect counts the label's margin: a label at 10 with a margin of 4 starts at 14.
    const int esquerdaData = data->mapTo(&form, data->contentsRect().topLeft()).x();
    const int esquerdaCaixa = form.CheckBoxForcarAtualizacaoGeralProdutos->mapTo(&form, QPoint()).x();
    EXPECT_EQ(esquerdaData, esquerdaCaixa);
    EXPECT_GE(data->width(), data->sizeHint().width());
}
