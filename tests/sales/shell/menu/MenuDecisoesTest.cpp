// The main window's decisions that need no window, as tables: the opening download, the connection
// light, the orders statement and filter, and the colours of an order row.
#include "Rtl.DateTime.h"
#include "Rtl.Graphics.h"
#include "U_MENU.h"

#include <gtest/gtest.h>

namespace {
// TDateTime counts days, with the time of day as the fraction, so Dia(11, 23, 59) lies one minute
// before Dia(12).
TDateTime Dia(int d, int h = 0, int m = 0) { return Rtl::EncodeDate(2026, 12, d) + Rtl::EncodeTime(h, m, 0, 0); }
}  // namespace

// What counts is the calendar day, not the hours gone by: 23:59 on the 11th is under ten hours
// before 09:30 on the 12th and is still due, while midnight of the 12th is not.
TEST(MenuDecisoes, OpeningDownloadIsDueWhenStaleFailedOrForced)
{
    const TDateTime agora = Dia(12, 9, 30);
    struct Caso {
        const char *Nome;
        // Zero stands for a date that was never set.
        TDateTime Ultima;
        // Of the texts tried, "SIM" makes a download due again on the same day; "NAO" counts like
        // an empty one.
        const char *Erro;
        // Either flag alone is enough, even after a good download today.
        bool Produtos, Clientes, Esperado;
    } casos[] = {
        {"never downloaded (empty ULT_ATU)", 0, "", false, false, true},
        {"yesterday late", Dia(11, 23, 59), "", false, false, true},
        {"today 08:00", Dia(12, 8, 0), "", false, false, false},
        {"today at midnight", Dia(12), "", false, false, false},
        {"today, last one failed", Dia(12, 8, 0), "SIM", false, false, true},
        {"today, ULT_ATU_ERRO other text", Dia(12, 8, 0), "NAO", false, false, false},
        {"today, full products forced", Dia(12, 8, 0), "", true, false, true},
        {"today, full customers forced", Dia(12, 8, 0), "", false, true, true},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(Menu::DownloadNaAbertura(c.Ultima, QString::fromLatin1(c.Erro), c.Produtos, c.Clientes, agora), c.Esperado)
            << c.Nome;
}

// The rows sit on both sides of each limit: 1 to 39 ms is lime, 40 to 1499 green, 1500 to 5000
// orange and 5001 upwards red. The upper limit of orange is inclusive, unlike those of lime and
// green.
TEST(MenuDecisoes, ConnectionLightByMeasuredTime)
{
    const QColor branco(255, 255, 255), lima(0, 255, 0), verde(0, 128, 0), laranja(236, 118, 0), vermelho(255, 0, 0);
    struct Caso {
        // Without a measurement the time is ignored: 9999 ms is red when measured and white when
        // not. A measured 0 is white as well.
        bool Medido;
        int Ms;
        QColor Cor;
    } casos[] = {
        {true, 0, branco},      {true, 1, lima},       {true, 39, lima},        {true, 40, verde},
        {true, 1499, verde},    {true, 1500, laranja}, {true, 4999, laranja},   {true, 5000, laranja},
        {true, 5001, vermelho}, {true, 9999, vermelho}, {false, 9999, branco},
    };
    for (const Caso &c : casos) EXPECT_EQ(Menu::CorConexao(c.Medido, c.Ms), c.Cor) << c.Ms << (c.Medido ? "" : " not measured");
}

// The statement is compared as a list of lines, so their order and their trailing blanks count
// too.
TEST(MenuDecisoes, OrdersStatementAddsThePeriodOnlyWithBothDates)
{
    using F = Menu::TFiltroPedidos;
    // Dates come already quoted as SQL literals, and a missing one is the word NULL, not an empty
    // string.
    const QString ini = QStringLiteral("'11/12/2026'"), fin = QStringLiteral("'12/12/2026'"), nulo = QStringLiteral("NULL");
    // The WHERE is there in every case, so each optional condition can simply start with AND.
    const QStringList base = {QStringLiteral("SELECT PED.*, "), QStringLiteral("TPP.DESCRICAO AS TPPDESCRICAO"),
                              QStringLiteral("FROM PED "), QStringLiteral("LEFT OUTER JOIN TPP ON (TPP.CODIGO = PED.PED_P01 )"),
                              QStringLiteral("WHERE PED.CONTROLE IS NOT NULL")};
    const QString periodo = QStringLiteral("AND PED.PED_DAT BETWEEN '11/12/2026' AND '12/12/2026'");
    const QString pendentes = QStringLiteral("AND PED.PED_DATENV IS NULL"), enviados = QStringLiteral("AND PED.PED_DATENV IS NOT NULL");
    const QString ordem = QStringLiteral("ORDER BY PED_NUM DESC"), rows0 = QStringLiteral("ROWS 0");
    struct Caso {
        const char *Nome;
        QString Ini, Fin;
        F Filtro;
        // When false, ROWS 0 closes the statement after the ORDER BY, so the query yields no rows;
        // the status filter stays in it.
        bool Completo;
        QStringList Extra;
    } casos[] = {
        {"both dates, pending", ini, fin, F::Pendentes, true, {periodo, pendentes, ordem}},
        {"both dates, sent", ini, fin, F::Enviados, true, {periodo, enviados, ordem}},
        {"both dates, all", ini, fin, F::Todos, true, {periodo, ordem}},
        {"no end date", ini, nulo, F::Enviados, true, {enviados, ordem}},
        {"no start date", nulo, fin, F::Todos, true, {ordem}},
        {"no dates, opened empty", nulo, nulo, F::Pendentes, false, {pendentes, ordem, rows0}},
    };
    for (const Caso &c : casos) EXPECT_EQ(Menu::SqlPedidos(c.Ini, c.Fin, c.Filtro, c.Completo), base + c.Extra) << c.Nome;
}

TEST(MenuDecisoes, CustomerFilterDoublesQuotes)
{
    // The quote is doubled because the name goes inside an SQL string literal, where a single one
    // would end it.
    EXPECT_EQ(Menu::FiltroCliente(QStringLiteral("D'ÁVILA")), QStringLiteral("PED_CLIN LIKE '%D''ÁVILA%'"));
    // Blanks alone give no condition at all, rather than a LIKE that searches for spaces.
    EXPECT_EQ(Menu::FiltroCliente(QStringLiteral("   ")), QString());
}

// The send date is looked at first, then the import, then the status. "Criado" shows this: white
// when unsent, black when sent with protocol 77 and Mvs 0, aqua once Mvs is 901. With both numbers
// set, as for "EmSeparacao", the status decides.
TEST(MenuDecisoes, OrderNumberColoursByStatus)
{
    const TDateTime enviado = Dia(10);
    struct Caso {
        const char *Nome;
        TDateTime Envio;
        const char *Status;
        int Protocolo, Mvs;
        // False means the row keeps its colours; the two colours listed in such a case are fillers
        // and are not compared.
        bool Muda;
        TColor Fundo, Fonte;
    } casos[] = {
        {"unsent with an error", 0, "ErroProcessamento", 0, 0, true, clMaroon, clWhite},
        {"unsent", 0, "Criado", 0, 0, true, clWhite, clBlack},
        {"sent async, not imported", enviado, "Criado", 77, 0, true, clBlack, clWhite},
        {"Criado", enviado, "Criado", 0, 901, true, clAqua, clBlack},
        {"EmAnalise", enviado, "EmAnalise", 0, 901, true, clRed, clWhite},
        {"EmSeparacao", enviado, "EmSeparacao", 77, 901, true, 16744576, clWhite},
        {"Conferido", enviado, "Conferido", 0, 901, true, 30444, clWhite},
        {"Efetivado", enviado, "Efetivado", 0, 901, true, clLime, clBlack},
        {"Faturado", enviado, "Faturado", 0, 901, true, clBlue, clWhite},
        {"Cancelado", enviado, "Cancelado", 0, 901, true, clYellow, clBlack},
        {"other status", enviado, "Outro", 0, 901, false, clWhite, clBlack},
    };
    for (const Caso &c : casos) {
        const Menu::TCoresPedido r = Menu::CoresPedido(c.Envio, QString::fromLatin1(c.Status), c.Protocolo, c.Mvs);
        EXPECT_EQ(r.Muda, c.Muda) << c.Nome;
        if (c.Muda) {
            EXPECT_EQ(r.Fundo, c.Fundo) << c.Nome;
            EXPECT_EQ(r.Fonte, c.Fonte) << c.Nome;
        }
    }
}
