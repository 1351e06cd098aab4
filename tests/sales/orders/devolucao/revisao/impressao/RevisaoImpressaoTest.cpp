// The return print as a user reads it: a long refusal reason stays on the page.
#include "../../../reports/RelatorioFixture.h"

#include "Tarvondo.Devolucao.Model.h"
#include "Tarvondo.Relatorio.ImpressaoDevolucao.h"
#include "LinhaTest.h"

class RevisaoImpressaoTest : public RelatorioTest {
protected:
    void SetUp() override
    {
        RelatorioTest::SetUp();
        CriarBanco();
    }
    QByteArray Imprimir(const TDevolucao &d) { return ImprimirNoVisor<TImpressaoDevolucao>(d); }
};

TEST_F(RevisaoImpressaoTest, AnUnavailableProductsReasonOfAnyLengthStaysOnThePage)
{
    // Words of a reason near the 500 characters the backend may send, and a reason that is one long word.
    QStringList palavras;
    for (int i = 0; palavras.join(QLatin1Char(' ')).size() < 480; ++i) palavras << QStringLiteral("MOTIVO%1").arg(i, 3, 10, QLatin1Char('0'));
    const QString longa = palavras.join(QLatin1Char(' '));
    const QString semEspaco = QString(300, QLatin1Char('W'));
    const struct {
        const char *Nome;
        QString Observacao;
    } casos[] = {{"short", QStringLiteral("SEM VENDAS ELEGIVEIS")}, {"words", longa}, {"one word", semEspaco}};
    for (const auto &c : casos) TestLinha::Rodar(c.Nome, [&] {
        auto d = std::make_unique<TDevolucao>();
        d->SetControle(7);
        d->SetCliente(std::make_shared<TCliente>());
        auto item = std::make_unique<TItemDevolucao>();
        item->SetProCodigo(501);
        item->SetQtde(2);
        auto det = std::make_unique<TItemDevolucaoAut>();
        det->SetStatusAutorizacao(TRmaStatusAutorizacao::Indisponivel);
        det->SetObservacao(c.Observacao);
        item->Detalhes().push_back(std::move(det));
        d->Itens().push_back(std::move(item));
        const std::vector<TPdfPalavra> p = PdfPalavras(Imprimir(*d));

        // Every word of the reason, in order, inside the right margin.
        QString lida;
        const TPdfPalavra *rotulo = AcharPalavra(p, QStringLiteral("Observação:"));
        ASSERT_NE(rotulo, nullptr);
        for (const TPdfPalavra &w : p) {
            if (w.YMin < rotulo->YMin - 0.5 || w.XMin < 27) continue;
            if (w.Texto == QStringLiteral("Valor") || w.Texto == QStringLiteral("total")) break;
            lida += (lida.isEmpty() ? QString() : QStringLiteral(" ")) + w.Texto;
            EXPECT_LE(w.XMax, 297 - 10 + 0.05) << w.Texto.toStdString();
        }
        QString esperada = c.Observacao;
        EXPECT_EQ(lida.remove(QLatin1Char(' ')), esperada.remove(QLatin1Char(' ')));
    });
}
