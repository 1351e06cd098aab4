// Searching the catalogue as a new user tries it: typing a code, Enter per option, the empty-text
// messages and the highlighted application words.
#include "../CatalogoFixture.h"

#include "Tarvondo.Catalogo.h"
#include "LinhaTest.h"

// Drives the catalogue page through its two ways of searching: options that move the current row
// while the user types, and options that rebuild the list when Enter is pressed. A test readies
// the window with Pronto(), picks an option with Opcao, types with Digitar and presses Enter, then
// reads back the list (Codigos), the current row (Atual) and the messages (Textos). Messages pile
// up in FMsg, so it has to be cleared before a step that expects none or exactly one. The last
// test looks at how the application text of the found product is formatted.
TEST_F(CatalogoTest, TypingACodeMovesToTheNearestAndEnterChecksIt)
{
    TF_MENU &m = Pronto();
    EXPECT_EQ(m.ComboBoxOpcPesq->currentText(), Catalogo::CodigoFabrica);
    EXPECT_EQ(Codigos(m), (QStringList{QStringLiteral("100"), QStringLiteral("120"), QStringLiteral("125"), QStringLiteral("130")}))
        << "inactive products hidden";
    EXPECT_TRUE(m.PesquisarProdutosAoDigitar());
    EXPECT_EQ(m.EditProLocaliza1()->toolTip(), QStringLiteral("Digite o código desejado"));
    // The codes are compared as text, not as numbers: "100" sorts before "12" and "120" after it,
    // so the row lands on 120. Compared as numbers, 12 would stop at 100.
    Digitar(m.EditProLocaliza1(), QStringLiteral("12"));
    EXPECT_EQ(Atual(m), QStringLiteral("120")) << "first code not less than \"12\"";
    // Enter asks for a whole code. The nearest row, 120, is not what was typed, so the message
    // comes up although a row is current, and the grid still receives the focus.
    Enter(m.EditProLocaliza1());
    EXPECT_EQ(Textos(), (std::vector<QString>{QStringLiteral("Código do produto não é válido, verifique o código digitado.")}));
    EXPECT_EQ(FMsg->Shown().back().Caption, QStringLiteral("TarvONDO alerta!!!"));
    EXPECT_TRUE(GradeProdutos(m)->hasFocus());

    // The message of the refused code is dropped here, or the check for no messages below would
    // still see it.
    FMsg->Clear();
    Digitar(m.EditProLocaliza1(), QStringLiteral("125"));
    Enter(m.EditProLocaliza1());
    EXPECT_TRUE(Textos().empty());
    EXPECT_EQ(Atual(m), QStringLiteral("125"));

    // "Código Quva" follows typing on CODIGO.
    Opcao(m, Catalogo::CodigoQuva);
    // Changing the option empties the field, so a text typed for one column is not carried over to
    // the next.
    EXPECT_TRUE(m.EditProLocaliza1()->text().isEmpty());
    Digitar(m.EditProLocaliza1(), QStringLiteral("40"));
    EXPECT_EQ(Atual(m), QStringLiteral("130"));
    // Enter stays silent because 40 is a whole CODIGO, just as 125 was a whole code under the
    // former option.
    Enter(m.EditProLocaliza1());
    EXPECT_TRUE(Textos().empty());
}

// These options replace the list, where the ones above only move within it. The cases share one
// window, so each starts from the list the case before left behind.
TEST_F(CatalogoTest, EnterRunsTheStatementOfEachOption)
{
    TF_MENU &m = Pronto();
    // Aplicacao is typed only for DescricaoAplicacao and stays empty in the other cases. Codigos
    // is compared unsorted, so it must be written in the order the list shows.
    struct Caso {
        QString Opcao, Texto, Aplicacao;
        QStringList Codigos;
    };
    // D'AGUA and 9X'1 carry an apostrophe, which must reach the search as text without ending a
    // quoted string. OLEO with GOL finds nothing although GOL alone fits product 100, which shows
    // that both conditions must hold.
    const std::vector<Caso> casos = {
        // Registered in the last 60 days with the text in the description.
        {Catalogo::Novos, QStringLiteral("BOMBA"), {}, {QStringLiteral("120"), QStringLiteral("125")}},
        {Catalogo::ParteDescricao, QStringLiteral("D'AGUA"), {}, {QStringLiteral("100")}},
        {Catalogo::ParteAplicacao, QStringLiteral("G6"), {}, {QStringLiteral("100"), QStringLiteral("125")}},
        // The description starts with the first text, the application contains the second.
        {Catalogo::DescricaoAplicacao, QStringLiteral("BOMBA"), QStringLiteral("GOL"), {QStringLiteral("100")}},
        {Catalogo::DescricaoAplicacao, QStringLiteral("OLEO"), QStringLiteral("GOL"), {}},
        // Codes are stored scrambled; the typed one is compared scrambled.
        {Catalogo::CodigoOriginal, QStringLiteral("9X'1"), {}, {QStringLiteral("100")}},
        {Catalogo::AlternadorPartida, QStringLiteral("AB-1"), {}, {QStringLiteral("120")}},
        {Catalogo::AlternadorPartida, QStringLiteral("AB-2"), {}, {}},
    };
    // The label joins option and text because some options occur in more than one case.
    for (const Caso &c : casos) TestLinha::Rodar((c.Opcao + QLatin1Char(' ') + c.Texto).toStdString(), [&] {
        Opcao(m, c.Opcao);
        // isVisibleTo asks whether the field would show inside the window, so the answer does not
        // depend on the window itself being on screen.
        EXPECT_EQ(m.EditPesquisaAplicacao()->isVisibleTo(&m), c.Opcao == Catalogo::DescricaoAplicacao);
        Digitar(m.EditProLocaliza1(), c.Texto);
        if (c.Opcao == Catalogo::DescricaoAplicacao) {
            Enter(m.EditProLocaliza1());
            Digitar(m.EditPesquisaAplicacao(), c.Aplicacao);
            Enter(m.EditPesquisaAplicacao());
        } else {
            Enter(m.EditProLocaliza1());
        }
        EXPECT_EQ(Codigos(m), c.Codigos);
        // A search by Enter leaves the mark that the default list has to be fetched again, even
        // when it found nothing.
        EXPECT_TRUE(m.RefazerPesquisaPadraoProdutos());
        EXPECT_TRUE(Textos().empty());
    });
    // Back to an option that follows typing: the default list comes back first.
    Opcao(m, Catalogo::Marca);
    EXPECT_FALSE(m.RefazerPesquisaPadraoProdutos());
    // The last case, AB-2, left the list empty, so four rows here can only come from the default
    // list having been loaded again.
    EXPECT_EQ(Codigos(m).size(), 4);
    // Sorted by PRO_MAR first, typing a brand can move to its rows; PRO_FAB orders the products
    // within one brand.
    EXPECT_EQ(m.PRO()->IndexFieldNames(), QStringLiteral("PRO_MAR;PRO_FAB"));
    Digitar(m.EditProLocaliza1(), QStringLiteral("MANN"));
    EXPECT_EQ(Atual(m), QStringLiteral("125"));
}

// The three options that read the description: typed in capitals, they find it in any letter case.
TEST_F(CatalogoTest, PartOfADescriptionIsFoundWhateverTheLetterCaseOfTheCatalogue)
{
    // New ones follow the server's date, as the fixture's do.
    Exec({QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_PVN, PRO_PACOTE, PRO_DTC, STATUS) VALUES "
                         "(60, '160', 'Pastilha de Freio dianteira', 60, 60, '2020-01-01', 'ATIVO')"),
          QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_PVN, PRO_PACOTE, PRO_DTC, STATUS) VALUES "
                         "(70, '170', 'disco de freio', 70, 70, '2020-01-01', 'ATIVO')"),
          QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_APL, PRO_PVN, PRO_PACOTE, PRO_DTC, STATUS) VALUES "
                         "(80, '180', 'Bomba d''água auxiliar', 'Uno Gasolina 1.0', 80, 80, CURRENT_DATE - 5, 'ATIVO')"),
          QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_APL, PRO_PVN, PRO_PACOTE, PRO_DTC, STATUS) VALUES "
                         "(90, '190', 'Bomba d''água', 'Corsa gasolina / Celta álcool', 90, 90, '2020-01-01', 'ATIVO')"),
          QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_APL, PRO_PVN, PRO_PACOTE, PRO_DTC, STATUS) VALUES "
                         "(95, '195', 'Motor de partida', 'Gol Gasolina', 95, 95, CURRENT_DATE - 10, 'ATIVO')"),
          QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_APL, PRO_PVN, PRO_PACOTE, PRO_DTC, STATUS) VALUES "
                         "(97, '197', 'motor do limpador', 'Gol', 97, 97, '2020-01-01', 'ATIVO')")});
    // The window is readied after the inserts, so the page works on a catalogue that already holds
    // these six products.
    TF_MENU &m = Pronto();
    // Accents are ignored along with case: "bomba d'agua" must find 180 and 190, both stored with
    // "água". "partida" with "gol" finds nothing because 195 is "Motor de partida", which contains
    // the word but does not start with it. Product 197 is old yet still found by "motor" and
    // "gol", as only Novos looks at the date.
    const struct {
        QString Opcao;
        const char *Digitado, *Aplicacao;
        QStringList Codigos;
    } casos[] = {
        {Catalogo::ParteDescricao, "freio", "", {QStringLiteral("160"), QStringLiteral("170")}},
        {Catalogo::ParteDescricao, "DE FREIO", "", {QStringLiteral("160"), QStringLiteral("170")}},
        {Catalogo::ParteDescricao, "Dianteira", "", {QStringLiteral("160")}},
        {Catalogo::ParteDescricao, "bomba d'agua", "", {QStringLiteral("100"), QStringLiteral("180"), QStringLiteral("190")}},
        {Catalogo::ParteDescricao, "tambor", "", {}},
        // Registered in the last 60 days: the old motor stays out.
        {Catalogo::Novos, "MOTOR", "", {QStringLiteral("195")}},
        {Catalogo::Novos, "bomba", "", {QStringLiteral("120"), QStringLiteral("125"), QStringLiteral("180")}},
        {Catalogo::Novos, "freio", "", {}},
        // The description starts with the first text, the application contains the second.
        {Catalogo::DescricaoAplicacao, "bomba", "gasolina", {QStringLiteral("180"), QStringLiteral("190")}},
        {Catalogo::DescricaoAplicacao, "BOMBA D'AGUA", "Celta", {QStringLiteral("190")}},
        {Catalogo::DescricaoAplicacao, "motor", "gol", {QStringLiteral("195"), QStringLiteral("197")}},
        {Catalogo::DescricaoAplicacao, "partida", "gol", {}},
    };
    for (const auto &c : casos) TestLinha::Rodar((c.Opcao + QLatin1Char(' ') + QString::fromLatin1(c.Digitado) + QLatin1Char(' ') +
                                                  QString::fromLatin1(c.Aplicacao))
                                                     .toStdString(),
                                                 [&] {
        FMsg->Clear();
        Opcao(m, c.Opcao);
        Digitar(m.EditProLocaliza1(), QString::fromLatin1(c.Digitado));
        // The field itself turns the text into capitals, so "freio" is searched as "FREIO" and
        // must still find "disco de freio". The letter case has to be levelled on the catalogue's
        // side as well.
        EXPECT_EQ(m.EditProLocaliza1()->text(), QString::fromLatin1(c.Digitado).toUpper()) << "typed in capitals";
        Enter(m.EditProLocaliza1());
        if (c.Opcao == Catalogo::DescricaoAplicacao) {
            Digitar(m.EditPesquisaAplicacao(), QString::fromLatin1(c.Aplicacao));
            EXPECT_EQ(m.EditPesquisaAplicacao()->text(), QString::fromLatin1(c.Aplicacao).toUpper()) << "typed in capitals";
            Enter(m.EditPesquisaAplicacao());
        }
        // Sorted before comparing, so this test does not depend on the row order of each option.
        // The expected codes are therefore written in ascending order.
        QStringList achados = Codigos(m);
        achados.sort();
        EXPECT_EQ(achados, c.Codigos);
        EXPECT_TRUE(Textos().empty());
    });
}

// Three blanks count as empty. The refusal also covers CodigoFabrica, which otherwise searches
// while typing, because its check runs on Enter.
TEST_F(CatalogoTest, EmptyTextsAreRefused)
{
    TF_MENU &m = Pronto();
    struct Caso {
        QString Opcao;
        bool Aplicacao;
        const char *Mensagem;
    };
    const std::vector<Caso> casos = {
        {Catalogo::CodigoFabrica, false, "Necessário informar o nome da peça."},
        {Catalogo::ParteDescricao, false, "Necessário informar o nome da peça."},
        {Catalogo::DescricaoAplicacao, true, "Necessário informar a aplicação da peça."},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Opcao.toStdString(), [&] {
        FMsg->Clear();
        Opcao(m, c.Opcao);
        // For DescricaoAplicacao only the second field is filled and only there is Enter pressed.
        // The message must name the application, although this case types nothing in the first
        // field.
        QLineEdit *e = c.Aplicacao ? m.EditPesquisaAplicacao() : m.EditProLocaliza1();
        Digitar(e, QStringLiteral("   "));
        Enter(e);
        EXPECT_EQ(Textos(), (std::vector<QString>{QString::fromUtf8(c.Mensagem)}));
        EXPECT_EQ(FMsg->Shown().back().Caption, QStringLiteral("TarvONDO alerta!!!"));
        // The focus stays on the field to be filled, unlike after an invalid code, which sends it
        // to the grid.
        EXPECT_TRUE(e->hasFocus());
        EXPECT_EQ(Codigos(m).size(), 4) << "nothing searched";
    });
}

TEST_F(CatalogoTest, TheSearchedApplicationWordsStandOut)
{
    TF_MENU &m = Pronto();
    Opcao(m, Catalogo::ParteAplicacao);
    Digitar(m.EditProLocaliza1(), QStringLiteral("GOL"));
    Enter(m.EditProLocaliza1());
    // The text and positions below belong to product 100, so going on with another row would be
    // pointless.
    ASSERT_EQ(Atual(m), QStringLiteral("100"));
    // The timer's handler is called directly, so the test need not wait for the interval to pass.
    m.TimerExibirDadosProdutoTimer();
    QTextEdit *apl = m.EditAplicacao();
    ASSERT_EQ(apl->toPlainText(), QStringLiteral("GOL G5 1.0 / gol g6"));
    // A cursor's charFormat describes the character before it, so the cursor goes to pos + 1 to
    // read the one at pos.
    auto formato = [&](int pos) {
        QTextCursor c(apl->document());
        c.setPosition(pos + 1);
        return c.charFormat();
    };
    // In "GOL G5 1.0 / gol g6" the word starts at 0 and again at 13. Both are marked, so the match
    // ignores case and does not stop at the first one.
    for (int pos : {0, 13}) TestLinha::Rodar(pos, [&] {
        EXPECT_EQ(formato(pos).foreground().color(), QColor(Qt::red));
        EXPECT_EQ(formato(pos).fontWeight(), QFont::Bold);
        EXPECT_EQ(formato(pos).fontPointSize(), 10);
    });
    // Position 4 is the G of "G5", outside the searched word, and keeps the plain format.
    EXPECT_EQ(formato(4).foreground().color(), QColor(Qt::black));
    EXPECT_EQ(formato(4).fontWeight(), QFont::Normal);
    EXPECT_EQ(formato(4).fontPointSize(), 8);
    // A product without application says so.
    m.PRO()->Locate(QStringLiteral("PRO_FAB"), QStringLiteral("125"));
    Opcao(m, Catalogo::CodigoFabrica);
    Digitar(m.EditProLocaliza1(), QStringLiteral("130"));
    Enter(m.EditProLocaliza1());
    m.ExibirDadosProduto();
    EXPECT_EQ(apl->toPlainText(), QStringLiteral("Aplicação não cadastrada ou desatualizada.\nTente realizar a atualização de dados para "
                                                 "obter novas aplicações."));
}
