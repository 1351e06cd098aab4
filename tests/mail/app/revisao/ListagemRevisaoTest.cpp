// The composer's listing over several pages of messages with texts, read back from the PDF file.
#include "ComposicaoFixture.h"
#include "RelatorioFixture.h"
#include "UCORREIO.h"
#include "LinhaTest.h"

#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace {

class ListagemRevisao : public Relatorio, protected TCaixasRoteiro {};

// Rows whose texts run over the page's end: every page still carries the column titles, and a
// long title stays inside its column, the message's number whole beside it.
TEST_F(ListagemRevisao, TitlesOnEveryPageAndLongTitlesInsideTheirColumn)
{
    Principal(UsuariosComposicao());
    std::vector<QString> sql;
    for (int i = 1; i <= 60; ++i) {
        QString texto = QStringLiteral("Texto %1:").arg(i);
        for (int k = 0; k < (i % 4) * 8; ++k) texto += QStringLiteral(" palavra%1").arg(k);
        sql.push_back(QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME, TITULO, PRIORIDADE, "
                                     "DATA, OBSERVACOES) VALUES (1, %1, 'ANA', 'BETO', 'PEDIDO%1 DO CLIENTE AUTO PECAS SAO "
                                     "JOAO LTDA', 'NORMAL', CURRENT_DATE - %2, '%3')")
                          .arg(i)
                          .arg(i % 20)
                          .arg(texto));
    }
    Log(sql);
    Variaveis().NomeUsuario = QStringLiteral("ANA");
    Variaveis().GrupoUsuario = QStringLiteral("G1");
    QPointer<TFCORREIO> form = new TFCORREIO;
    F_REL->WENVIAREMAIL = QStringLiteral("SIM");
    F_REL->WNOMEARQEMAIL = QStringLiteral("saida.pdf");
    form->BOTAOLISTAGEM->click();
    delete form.data();
    const QByteArray pdf = Le(TempFile(QStringLiteral("saida.pdf")));
    const auto palavras = PdfPalavras(pdf);
    int paginas = 0;
    for (const auto &p : palavras) paginas = std::max(paginas, p.Pagina);
    ASSERT_GE(paginas, 3);
    for (int p = 1; p <= paginas; ++p)
        EXPECT_NE(AcharPalavra(palavras, QStringLiteral("Destinatario"), p), nullptr) << "page " << p;
    // Each row's number and its title's first word, apart and in their order.
    const TPdfPalavra *titulo = AcharPalavra(palavras, QStringLiteral("Titulo"));
    ASSERT_TRUE(titulo);
    for (int i : {1, 17, 60}) TestLinha::Rodar(i, [&] {
        const TPdfPalavra *pedido = AcharPalavra(palavras, QStringLiteral("PEDIDO%1").arg(i));
        ASSERT_TRUE(pedido);
        const auto numero = std::find_if(palavras.begin(), palavras.end(), [&](const TPdfPalavra &p) {
            return p.Texto == QString::number(i) && p.Pagina == pedido->Pagina && std::abs(p.YMin - pedido->YMin) < 0.5;
        });
        ASSERT_NE(numero, palavras.end());
        EXPECT_LT(numero->XMax, pedido->XMin);
        EXPECT_GE(numero->XMin, 9.5);  // inside the page's left margin
    });
}

}  // namespace
