/*
 * Checks the table list that ErpTabelas returns and the functions that read its text form. The
 * tests go from the whole to the detail: totals over the list, single entries, then each table's
 * creation columns against the checks that run on an existing table. The last ones give
 * hand-written text to the type reader, the conversion rule and the list parser. The expected
 * counts are fixed numbers, so a change to the schema's data has to be repeated here.
 */
#include "ErpSchema.Data.h"
#include "Rtl.Exception.h"
#include "LinhaTest.h"
#include <QSet>
#include <gtest/gtest.h>
#include <map>

using namespace ErpSchema;

namespace {

// Returns the first entry with that name in list order; `passo` 0 accepts any step, and a step is
// needed to tell the two OLF entries apart. A missing table throws, so callers use the result
// without a check. The reference points into the list ErpTabelas returns and relies on that list
// outliving the call.
const TTabela &Tabela(const QString &nome, int passo = 0) {
    for (const auto &t : ErpTabelas())
        if (t.Nome == nome && (passo == 0 || t.Passo == passo)) return t;
    throw Exception(QStringLiteral("sem tabela ") + nome);
}

// Turns the checks into text such as "W:CODIGOCOMPRA", in their stored order, so that one
// comparison covers kind, column and position. Whatever is neither an addition nor a width check
// gets "K:".
std::vector<QString> Ordem(const TTabela &t) {
    std::vector<QString> v;
    for (const auto &c : t.Verificacoes)
        v.push_back(QLatin1String(c.Tipo == TTipoVerificacao::Adiciona ? "A:" : c.Tipo == TTipoVerificacao::Largura ? "W:" : "K:") + c.Coluna);
    return v;
}

}  // namespace

TEST(ErpSchemaData, CountsOfTablesColumnsAndChecks) {
    const auto &tabs = ErpTabelas();
    ASSERT_EQ(tabs.size(), 306u);  // OLF is visited by two steps
    QSet<QString> nomes;
    std::map<int, int> porPasso;
    size_t colunas = 0, adicoes = 0, larguras = 0, tipos = 0;
    QSet<QString> comAdicoes;
    for (const auto &t : tabs) {
        nomes.insert(t.Nome);
        ++porPasso[t.Passo];
        colunas += t.Colunas.size();
        for (const auto &v : t.Verificacoes) {
            // The set counts tables with at least one added column, by name, while the counter
            // counts the columns themselves.
            if (v.Tipo == TTipoVerificacao::Adiciona) { ++adicoes; comAdicoes.insert(t.Nome); }
            else if (v.Tipo == TTipoVerificacao::Largura) ++larguras;
            else ++tipos;
        }
    }
    // One less than the 306 entries, because the set holds OLF once.
    EXPECT_EQ(nomes.size(), 305);
    EXPECT_EQ(colunas, 5429u);
    EXPECT_EQ(adicoes, 865u);
    EXPECT_EQ(comAdicoes.size(), 132);
    EXPECT_EQ(larguras, 4u);
    EXPECT_EQ(tipos, 15u);
    // The steps add up to the 306 entries. Comparing whole maps also fails on a step number not
    // listed here.
    const std::map<int, int> esperado{{1, 30}, {2, 31}, {3, 28}, {4, 13}, {5, 40}, {6, 22}, {7, 79}, {8, 63}};
    EXPECT_EQ(porPasso, esperado);
    EXPECT_EQ(tabs.front().Nome, QStringLiteral("PAR"));
    EXPECT_EQ(tabs.back().Nome, QStringLiteral("PARF100"));
}

TEST(ErpSchemaData, OnlyLogImgAndCorreioLiveOutsideTheMainDatabase) {
    std::map<QString, TBanco> fora;
    for (const auto &t : ErpTabelas())
        if (t.Banco != TBanco::Principal) fora[t.Nome] = t.Banco;
    // Compared as a whole, so a table that moves out of the main database fails here just as one
    // that moves back does.
    const std::map<QString, TBanco> esperado{
        {QStringLiteral("LOG"), TBanco::Log}, {QStringLiteral("IMG"), TBanco::Imagens}, {QStringLiteral("CORREIO"), TBanco::Log}};
    EXPECT_EQ(fora, esperado);
}

TEST(ErpSchemaData, SpotValues) {
    const auto &par = Tabela(QStringLiteral("PAR"));
    EXPECT_EQ(par.Colunas.front().Nome, QStringLiteral("TR"));
    EXPECT_EQ(par.Colunas.front().Tipo, QStringLiteral("VARCHAR(45)"));
    ASSERT_NE(par.Coluna(QStringLiteral("DIASREAVISOCOB")), nullptr);
    EXPECT_EQ(par.Coluna(QStringLiteral("DIASREAVISOCOB"))->Tipo, QStringLiteral("SMALLINT DEFAULT 7"));
    EXPECT_EQ(par.Coluna(QStringLiteral("TEXTO2VIABOLETO")), nullptr);  // only added when missing

    const auto &seq = Tabela(QStringLiteral("SEQ"));
    ASSERT_EQ(seq.Colunas.size(), 5u);
    EXPECT_EQ(seq.Colunas[2].Nome, QStringLiteral("IDSEQ"));
    EXPECT_EQ(seq.Colunas[2].Tipo, QStringLiteral("VARCHAR(12) NOT NULL"));

    const auto &mde = Tabela(QStringLiteral("MDE"));
    EXPECT_EQ(mde.Coluna(QStringLiteral("NATOPERACAO"))->Tipo, QStringLiteral("varchar(60) COLLATE WIN_PTBR"));
    EXPECT_EQ(mde.Criacao.Texto(), QStringLiteral("Q:F_DM.TMP"));

    EXPECT_EQ(Tabela(QStringLiteral("LOG")).Criacao.Texto(), QStringLiteral("Q:dmLog.LOG"));
    EXPECT_EQ(Tabela(QStringLiteral("IMG")).Alteracao.Texto(), QStringLiteral("Q:dmBase.TMP"));
    EXPECT_EQ(Tabela(QStringLiteral("TRV")).Criacao.Texto(), QStringLiteral("T:TR"));
    EXPECT_EQ(Tabela(QStringLiteral("TOCOMSGPREFRM")).Criacao.Texto(), QStringLiteral("Q:F_DM.TOCOMSGPRE"));
    EXPECT_EQ(Tabela(QStringLiteral("EMPSPED")).AposCriacao, QStringLiteral("EMPSPED"));
    // The look-up takes the bare name, while the stored name keeps the quotes it needs in SQL.
    EXPECT_NE(Tabela(QStringLiteral("MENU")).Coluna(QStringLiteral("ACTION")), nullptr);
    EXPECT_EQ(Tabela(QStringLiteral("MENU")).Coluna(QStringLiteral("ACTION"))->Nome, QStringLiteral("\"ACTION\""));

    // the width check of PROCC sits between CONTROLE and USRNOME; that of PWP after PROCODIGO
    const std::vector<QString> procc{QStringLiteral("A:CONTROLE"), QStringLiteral("W:CODIGOCOMPRA"),
                                     QStringLiteral("A:USRNOME"), QStringLiteral("A:DATAHORA")};
    EXPECT_EQ(Ordem(Tabela(QStringLiteral("PROCC"))), procc);
    const std::vector<QString> pwp{QStringLiteral("A:PROCODIGO"), QStringLiteral("W:CHAVEPED")};
    EXPECT_EQ(Ordem(Tabela(QStringLiteral("PWP"))), pwp);
    const auto &w = Tabela(QStringLiteral("PFENOTIF")).Verificacoes.at(0);
    EXPECT_EQ(w.Largura, 50);
    EXPECT_EQ(w.Executor->Texto(), QStringLiteral("Q:F_DM.PROCC"));

    // per-column executors
    const auto &cfev = Tabela(QStringLiteral("CFEV"));
    EXPECT_EQ(cfev.Verificacoes.at(0).Executor->Texto(), QStringLiteral("Q:F_DM.CFEV"));
    EXPECT_EQ(cfev.Verificacoes.at(3).Executor->Texto(), QStringLiteral("Q:F_DM.TMP"));
    // Without the step both calls would return the same first entry and the comparison would prove
    // nothing.
    EXPECT_EQ(Tabela(QStringLiteral("OLF"), 3).Colunas.size(), Tabela(QStringLiteral("OLF"), 6).Colunas.size());
}

TEST(ErpSchemaData, ColumnsAddedNotNullSayHowTheyAreFilled) {
    std::map<QString, TPreenche> preenche;
    for (const auto &t : ErpTabelas())
        for (const auto &v : t.Verificacoes)
            if (v.Tipo == TTipoVerificacao::Adiciona && TipoDoTexto(v.TipoTexto).NotNull)
                preenche[t.Nome + QLatin1Char('.') + v.Coluna] = v.Preenche;
    // The size is checked before the look-ups below, since operator[] on a map inserts a key it
    // does not find.
    EXPECT_EQ(preenche.size(), 22u);
    EXPECT_EQ(preenche[QStringLiteral("CONPER.EMPCODIGO")], TPreenche::Empresa);
    EXPECT_EQ(preenche[QStringLiteral("PROAPLANOMOD.EMPCODIGO")], TPreenche::Empresa);
    EXPECT_EQ(preenche[QStringLiteral("MVSI.CONTROLE")], TPreenche::Numera);
    EXPECT_EQ(preenche[QStringLiteral("IMG.ID")], TPreenche::Numera);
    EXPECT_EQ(preenche[QStringLiteral("PCCR.ID")], TPreenche::Numera);
    EXPECT_EQ(preenche[QStringLiteral("CFOP.CRTCODIGO")], TPreenche::Nenhum);
    EXPECT_EQ(preenche[QStringLiteral("PFEIMGURL.IMGCODIMAGEM")], TPreenche::Nenhum);
    int numera = 0;
    for (const auto &[k, p] : preenche) numera += p == TPreenche::Numera;
    EXPECT_EQ(numera, 7);
}

TEST(ErpSchemaData, EveryColumnHasOneTypeInBothLists) {
    // The creation and the add list agree on each column (canonical types), nullability aside.
    int soNaAdicao = 0;
    for (const auto &t : ErpTabelas()) {
        // A type text that cannot be read is reported with its table and column, and the loop goes
        // on to the next one.
        for (const auto &c : t.Colunas) EXPECT_NO_THROW(TipoDoTexto(c.Tipo)) << t.Nome.toStdString() << " " << c.Nome.toStdString();
        for (const auto &v : t.Verificacoes) {
            if (v.Tipo == TTipoVerificacao::Largura) {
                // A width check needs its column in the creation list too, with the same length,
                // or a new table and a widened one would differ. It has no second type to compare,
                // hence the `continue`.
                const auto *c = t.Coluna(v.Coluna);
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(TipoDoTexto(c->Tipo).Length, v.Largura);
                continue;
            }
            const auto *c = t.Coluna(NomeCatalogo(v.Coluna));
            // Columns known to the add list alone are counted, not failed; the total below keeps
            // another from slipping in unnoticed.
            if (!c) { ++soNaAdicao; continue; }
            const auto a = TipoDoTexto(v.TipoTexto), b = TipoDoTexto(c->Tipo);
            EXPECT_TRUE(a.MesmoTipo(b)) << t.Nome.toStdString() << "." << v.Coluna.toStdString();
            // A column that is NOT NULL in one list has to be so in the other.
            EXPECT_EQ(a.NotNull, b.NotNull) << t.Nome.toStdString() << "." << v.Coluna.toStdString();
        }
    }
    EXPECT_EQ(soNaAdicao, 7);  // PAR (2), GRC, ANOMOD, PROAPL, PROAPLANOMOD, DENFI
    const auto &mvs = Tabela(QStringLiteral("MVS"));
    EXPECT_EQ(mvs.Coluna(QStringLiteral("TPPOPCCAPELIDO"))->Tipo, QStringLiteral("VARCHAR(25)"));
    EXPECT_EQ(Tabela(QStringLiteral("NFEI")).Coluna(QStringLiteral("PFCPST"))->Tipo, QStringLiteral("NUMERIC(6,4)"));
    EXPECT_EQ(Tabela(QStringLiteral("CONPER")).Coluna(QStringLiteral("EMPCODIGO"))->Tipo, QStringLiteral("INTEGER NOT NULL"));
}

TEST(ErpSchemaData, TypeTexts) {
    // `ft` and `sub` are Firebird's field type and subtype codes. A NUMERIC takes the code of the
    // integer that stores it: 3 digits give 7 as for smallint, 6 give 8 as for INTEGER, and 13
    // give 16. The subtype then tells NUMERIC (1) from DECIMAL (2), and the scale is kept
    // positive.
    struct Caso { const char *texto; int ft, sub, len, prec, scale; bool nn; };
    const Caso casos[] = {
        {"VARCHAR(03)", 37, 0, 3, 0, 0, false},
        {"VARCHAR (20)NOT NULL", 37, 0, 20, 0, 0, true},
        {"varchar(60) COLLATE WIN_PTBR", 37, 0, 60, 0, 0, false},
        {"INTEGER NOT NULL", 8, 0, 0, 0, 0, true},
        {"smallint", 7, 0, 0, 0, 0, false},
        {"NUMERIC(3,2)", 7, 1, 0, 3, 2, false},
        {"NUMERIC(6,4)", 8, 1, 0, 6, 4, false},
        {"NUMERIC (13,2)", 16, 1, 0, 13, 2, false},
        {"decimal(13,2) DEFAULT 0", 16, 2, 0, 13, 2, false},
        {"TIMESTAMP DEFAULT CURRENT_TIMESTAMP", 35, 0, 0, 0, 0, false},
        {"BLOB SUB_TYPE 1 SEGMENT SIZE 80", 261, 1, 0, 0, 0, false},
        {"BLOB SUB_TYPE 0", 261, 0, 0, 0, 0, false},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.texto, [&] {
        const auto t = TipoDoTexto(QString::fromLatin1(c.texto));
        EXPECT_EQ(t.FieldType, c.ft) << c.texto;
        EXPECT_EQ(t.SubType, c.sub) << c.texto;
        EXPECT_EQ(t.Length, c.len) << c.texto;
        EXPECT_EQ(t.Precision, c.prec) << c.texto;
        EXPECT_EQ(t.Scale, c.scale) << c.texto;
        EXPECT_EQ(t.NotNull, c.nn) << c.texto;
    });
    // NOT NULL is removed even with no space before it.
    EXPECT_EQ(TipoSemNotNull(QStringLiteral("VARCHAR(60)NOT NULL")), QStringLiteral("VARCHAR(60)"));
    EXPECT_THROW(TipoDoTexto(QStringLiteral("FLOATY")), Exception);
}

TEST(ErpSchemaData, InPlaceConversions) {
    struct Caso { const char *de, *para; bool ok; };
    // A conversion passes when no stored value could stop fitting. NUMERIC(6,2) to NUMERIC(6,4)
    // fails though the precision is equal: four digits before the point become two. NUMERIC(6,4)
    // to NUMERIC(13,2) fails the other way, as it loses decimals.
    const Caso casos[] = {
        {"INTEGER", "VARCHAR(25)", true},      {"VARCHAR(8)", "VARCHAR(20)", true},
        {"VARCHAR(20)", "VARCHAR(8)", false},  {"NUMERIC(6,4)", "NUMERIC(13,2)", false},
        {"NUMERIC(13,2)", "NUMERIC(6,4)", false}, {"NUMERIC(6,2)", "NUMERIC(6,4)", false},
        {"NUMERIC(5,2)", "NUMERIC(13,2)", true}, {"NUMERIC(13,4)", "NUMERIC(13,2)", false},
        {"NUMERIC(6,4)", "NUMERIC(10,4)", true}, {"NUMERIC(13,2)", "NUMERIC(9,2)", false},
        {"NUMERIC(13,3)", "NUMERIC(13,4)", false}, {"VARCHAR(25)", "INTEGER", false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(ConversivelEmLugar(TipoDoTexto(QString::fromLatin1(c.de)), TipoDoTexto(QString::fromLatin1(c.para))), c.ok)
            << c.de << " -> " << c.para;
}

TEST(ErpSchemaData, MalformedTextNamesTheLine) {
    EXPECT_THROW(LeErpTabelas(QStringLiteral("C\tX\tINTEGER\n")), Exception);  // column before any table
    try {
        LeErpTabelas(QStringLiteral("T\t1\tX\tMAIN\tT:X\tT:X\nW\tA\tdez\tQ:F_DM.PROCC\n"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Linha 2")));
    }
    EXPECT_THROW(LeErpTabelas(QStringLiteral("T\t1\tX\tOUTRO\tT:X\tT:X\n")), Exception);
    // A "Q:" executor needs both parts around the dot, as in "Q:F_DM.TMP"; "T:X" above has just
    // one name.
    EXPECT_THROW(TExecutor::Parse(QStringLiteral("Q:TMP")), Exception);
    // The comment line yields no table. In the last line the two tabs in a row leave the executor
    // field empty, so NUMERA is still read as the fill rule and Executor holds no value.
    const auto t = LeErpTabelas(QStringLiteral("# comentário\nT\t2\tX\tLOG\tQ:dmLog.X\tT:X\nC\tA\tINTEGER\nA\tB\tINTEGER NOT NULL\t\tNUMERA\n"));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].Banco, TBanco::Log);
    EXPECT_EQ(t[0].Verificacoes[0].Preenche, TPreenche::Numera);
    EXPECT_FALSE(t[0].Verificacoes[0].Executor.has_value());
}
