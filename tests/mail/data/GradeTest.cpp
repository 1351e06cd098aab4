/*
 * Tests the saving of screen settings and the look and sorting of grids. The first group writes
 * window places and form values to INI-style files and reads them back, with the configuration
 * folder pointed at a temporary directory. The second shows a small data set through a model in a
 * table view, then checks column layouts, sorting by title and cell colours. Colours are read as
 * pixels from a picture of the viewport. The folder setting is shared by the whole process, so it
 * is set before each test and cleared after it.
 */
#include "Ds.DataSetModel.h"
#include "Rtl.SysUtils.h"
#include "TempDir.h"
#include "U_FUNCOES.Grade.h"
#include "LinhaTest.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QWidget>

class ConfiguracoesTela : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Needs the temporary folder, so it follows the base set-up.
        DefinePastaConfiguracao(TempPath());
    }
    void TearDown() override { DefinePastaConfiguracao(QString()); }
    // Only the file name is used, because the file is looked up in the temporary folder. The
    // result is raw bytes, so line ends and character encoding are checked too.
    QByteArray Bytes(const QString &arquivo) const { return ReadFile(QFileInfo(arquivo).fileName()); }
};

TEST_F(ConfiguracoesTela, SettingsLiveInTheUsersConfigurationFolder)
{
    // Undoes the folder chosen in SetUp, so that the default place is worked out from the
    // environment.
    DefinePastaConfiguracao(QString());
    const QString pasta = PastaConfiguracao();
    EXPECT_EQ(pasta, qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Ostravelkin"));
    EXPECT_TRUE(QFileInfo(pasta).isDir());
    // The name of the running program is part of the file name: a program called app would use
    // FORMSapp.DEF.
    EXPECT_EQ(QFileInfo(ArquivoPosicaoForms()).fileName(),
              QStringLiteral("FORMS") + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(".DEF"));
}

TEST_F(ConfiguracoesTela, PlacementIsWrittenAndReadBack)
{
    QWidget form;
    form.move(10, 20);
    form.resize(300, 200);
    SalvaPosicaoForm(form, QStringLiteral("FPESQUISA"));
    EXPECT_EQ(Bytes(ArquivoPosicaoForms()),
              QByteArray("[FPESQUISA]\r\nMaximized=0\r\nLeft=10\r\nTop=20\r\nWidth=300\r\nHeight=200\r\n"));

    // Maximised: only the flag, so that the last normal place stays.
    form.setWindowState(Qt::WindowMaximized);
    // Writes to the section that already exists: Maximized turns to 1, and the four numbers of the
    // first save must survive.
    SalvaPosicaoForm(form, QStringLiteral("FPESQUISA"));
    EXPECT_EQ(Bytes(ArquivoPosicaoForms()),
              QByteArray("[FPESQUISA]\r\nMaximized=1\r\nLeft=10\r\nTop=20\r\nWidth=300\r\nHeight=200\r\n"));

    QWidget outro;
    outro.resize(50, 60);
    CarregaPosicaoForm(outro, QStringLiteral("FPESQUISA"));
    // The stored normal place is applied even though the form is also set to maximised, so it has
    // a sensible place to return to.
    EXPECT_EQ(outro.pos(), QPoint(10, 20));
    EXPECT_EQ(outro.size(), QSize(300, 200));
    EXPECT_TRUE(outro.windowState().testFlag(Qt::WindowMaximized));

    QWidget novo;  // a section never written: the form keeps its place
    novo.move(7, 8);
    novo.resize(70, 80);
    CarregaPosicaoForm(novo, QStringLiteral("FOUTRO"));
    EXPECT_EQ(novo.pos(), QPoint(7, 8));
    EXPECT_EQ(novo.size(), QSize(70, 80));
    EXPECT_FALSE(novo.windowState().testFlag(Qt::WindowMaximized));
}

TEST_F(ConfiguracoesTela, FormSettingsByKind)
{
    QWidget form;
    // The object name gives both the name of the file, FCORREIOLOC.DEF, and the section inside it.
    form.setObjectName(QStringLiteral("FCORREIOLOC"));
    // Tipo is 0 for text, 1 integer, 2 real, 3 date, 4 time, 5 date and time, 6 boolean. Lido can
    // differ from Valor: " 42 " loses its blanks, a date and time at midnight comes back as the
    // date alone, and a boolean is stored as 1 or 0 but read as True or False.
    const struct {
        const char *Chave;
        const char *Valor;
        int Tipo;
        const char *Lido;
    } casos[] = {
        {"Texto", "Olá; mundo", 0, "Olá; mundo"},
        {"Inteiro", " 42 ", 1, "42"},
        {"Real", "1234,5", 2, "1234,5"},
        {"Data", "16/03/2021", 3, "16/03/2021"},
        {"Hora", "15:51:16", 4, "15:51:16"},
        {"DataHora", "16/03/2021 15:51:16", 5, "16/03/2021 15:51:16"},
        {"Meianoite", "16/03/2021 00:00:00", 5, "16/03/2021"},
        {"Logico", "True", 6, "True"},
        {"Falso", "0", 6, "False"},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Chave, [&] {
        EXPECT_TRUE(GravaConfigForm(form, QString::fromLatin1(c.Chave), QString::fromUtf8(c.Valor), c.Tipo));
        EXPECT_EQ(LeConfigForm(form, QString::fromLatin1(c.Chave), c.Tipo), QString::fromUtf8(c.Lido));
    });
    // The accented letter is the single byte e1, so the file is in a one-byte encoding and not
    // UTF-8. The keys keep the order in which they were written.
    EXPECT_EQ(Bytes(TempFile(QStringLiteral("FCORREIOLOC.DEF"))),
              QByteArray("[FCORREIOLOC]\r\nTexto=Ol\xe1; mundo\r\nInteiro=42\r\nReal=1234,5\r\nData=16/03/2021\r\n"
                         "Hora=15:51:16\r\nDataHora=16/03/2021 15:51:16\r\nMeianoite=16/03/2021\r\nLogico=1\r\nFalso=0\r\n"));

    // Each value fails the check of its own kind, and 9 is not a known kind. The call answers
    // false and does not raise.
    for (const auto &[valor, tipo] : std::vector<std::pair<const char *, int>>{
             {"abc", 1}, {"1,2,3", 2}, {"31/02/2021", 3}, {"25:61", 4}, {"ontem", 5}, {"talvez", 6}, {"x", 9}})
        EXPECT_FALSE(GravaConfigForm(form, QStringLiteral("Ruim"), QString::fromLatin1(valor), tipo)) << valor;
}

TEST_F(ConfiguracoesTela, MissingKeysGiveTheDefaults)
{
    QWidget form;
    form.setObjectName(QStringLiteral("FNOVO"));
    EXPECT_EQ(LeConfigForm(form, QStringLiteral("X"), 0), QString());
    EXPECT_EQ(LeConfigForm(form, QStringLiteral("X"), 1), QStringLiteral("0"));
    EXPECT_EQ(LeConfigForm(form, QStringLiteral("X"), 2), QStringLiteral("0"));
    // A missing date gives today, not an empty text.
    EXPECT_EQ(LeConfigForm(form, QStringLiteral("X"), 3), Rtl::DateToStr(Rtl::Date()));
    EXPECT_EQ(LeConfigForm(form, QStringLiteral("X"), 6), QStringLiteral("False"));
    // The time moves on between two calls, so only its length is checked: hh:mm:ss has 8
    // characters.
    EXPECT_EQ(LeConfigForm(form, QStringLiteral("X"), 4).size(), 8);
    EXPECT_FALSE(QFileInfo::exists(TempFile(QStringLiteral("FNOVO.DEF")))) << "reading writes nothing";
}

// --- grids ------------------------------------------------------------------------------------

class Grades : public ConfiguracoesTela {
protected:
    void SetUp() override
    {
        ConfiguracoesTela::SetUp();
        // The order of the fields is also the order of the columns, so the tests use 0 for
        // CONTROLE, 1 for ASSUNTO, 2 for USUARIO and 3 for LIDO.
        Dados.AddFieldDef(QStringLiteral("CONTROLE"), TFieldType::ftInteger)
            .AddFieldDef(QStringLiteral("ASSUNTO"), TFieldType::ftString, 40)
            .AddFieldDef(QStringLiteral("USUARIO"), TFieldType::ftString, 20)
            .AddFieldDef(QStringLiteral("LIDO"), TFieldType::ftBoolean);
        Dados.CreateDataSet();
        // The subjects are out of order on purpose, so both sort directions change the rows.
        // USUARIO runs the other way from CONTROLE: U3, U2, U1.
        const char *assuntos[] = {"b", "c", "a"};
        for (int i = 0; i < 3; ++i) {
            Dados.Append();
            Dados.Fields(0).SetAsInteger(i + 1);
            Dados.Fields(1).SetAsString(QString::fromLatin1(assuntos[i]));
            Dados.Fields(2).SetAsString(QStringLiteral("U%1").arg(3 - i));
            Dados.Fields(3).SetAsBoolean(i == 1);
            Dados.Post();
        }
        // Appending leaves the cursor on the last record, so it is moved back before the grid is
        // attached.
        Dados.First();
        Monta(Grade, Modelo);
    }
    // Takes the grid and model as parameters so that a test can put a second grid on the same data
    // set.
    void Monta(QTableView &g, TDataSetModel &m)
    {
        m.SetDataSet(&Dados);
        m.AttachView(&g);
        g.resize(400, 150);
    }
    // Walks the rows in the current order of the data set, so the result shows which index is in
    // force.
    QStringList Ordem()
    {
        QStringList r;
        for (int i = 0; i < Dados.RecordCount(); ++i) {
            TDataSet::TRowScope s(Dados, i);
            r << Dados.FieldByName(QStringLiteral("ASSUNTO")).AsString();
        }
        return r;
    }
    // Samples one pixel at mid-height, about 3 pixels inside the right edge, to keep away from
    // text in the middle of the cell. In a cell 100 wide that starts at 0, the centre is 49 and
    // the sample is at 49 + 47 = 96.
    QColor Celula(int linha, int coluna)
    {
        const QRect r = Grade.visualRect(Grade.model()->index(linha, coluna));
        return Grade.viewport()->grab().toImage().pixelColor(r.center() + QPoint(r.width() / 2 - 3, 0));
    }
    // Declared before the model and the grid, and so destroyed after them; the model keeps
    // pointing at this data set.
    TDataSet Dados;
    TDataSetModel Modelo;
    QTableView Grade;
};

TEST_F(Grades, ColumnLayoutIsWrittenAndReadBack)
{
    QHeaderView *h = Grade.horizontalHeader();
    h->resizeSection(0, 50);
    h->resizeSection(1, 220);
    // Works on visual positions: the order on screen becomes 2, 0, 1, 3. CONTROLE is therefore
    // saved with Posicao=1 although it is still column 0 of the model.
    h->moveSection(2, 0);  // USUARIO first
    h->setSectionHidden(3, true);
    SalvaColunasGrid(Grade, QStringLiteral("GRIDCORREIOLOC.COL"));
    const QByteArray bytes = ReadFile(QStringLiteral("GRIDCORREIOLOC.COL"));
    EXPECT_TRUE(bytes.startsWith("[Colunas]\r\nQuantidade=4\r\n[Coluna0]\r\nCampo=CONTROLE\r\nTitulo=CONTROLE\r\n"
                                 "Largura=50\r\nPosicao=1\r\nVisivel=1\r\n"))
        << bytes.constData();

    // A fresh grid with its own model, so the widths and positions checked below can only come
    // from the file.
    QTableView outra;
    TDataSetModel modelo;
    Monta(outra, modelo);
    QWidget form;
    CarregaColunasGrid(form, outra, QStringLiteral("GRIDCORREIOLOC.COL"));
    QHeaderView *o = outra.horizontalHeader();
    EXPECT_EQ(o->sectionSize(0), 50);
    EXPECT_EQ(o->sectionSize(1), 220);
    EXPECT_EQ(o->logicalIndex(0), 2);
    EXPECT_EQ(o->logicalIndex(1), 0);
    EXPECT_TRUE(o->isSectionHidden(3));

    SalvaColunasGrid(outra, QStringLiteral("DE_NOVO.COL"));
    EXPECT_EQ(ReadFile(QStringLiteral("DE_NOVO.COL")), bytes) << "read back exactly";
}

TEST_F(Grades, LayoutOfAnotherColumnSetIsIgnored)
{
    // The file describes three columns and the grid has four, so neither loader may apply any of
    // it, not even the width 11 for the first column. A file that does not exist changes nothing
    // either.
    WriteFile(QStringLiteral("TRES.COL"), "[Colunas]\r\nQuantidade=3\r\n[Coluna0]\r\nLargura=11\r\n[Coluna1]\r\n"
                                          "Largura=12\r\n[Coluna2]\r\nLargura=13\r\n");
    const int antes = Grade.horizontalHeader()->sectionSize(0);
    QWidget form;
    CarregaColunasGrid(form, Grade, QStringLiteral("TRES.COL"));
    CarregaLayoutGrid(Grade, QStringLiteral("TRES.COL"));
    CarregaColunasGrid(form, Grade, QStringLiteral("NAO_EXISTE.COL"));
    EXPECT_EQ(Grade.horizontalHeader()->sectionSize(0), antes);

    // One column for a one-column grid: the search forms' loader wants more than one.
    TDataSet um;
    um.AddFieldDef(QStringLiteral("A"), TFieldType::ftInteger);
    um.CreateDataSet();
    TDataSetModel m(&um);
    QTableView g;
    m.AttachView(&g);
    WriteFile(QStringLiteral("UM.COL"), "[Colunas]\r\nQuantidade=1\r\n[Coluna0]\r\nCampo=A\r\nLargura=33\r\n");
    CarregaColunasGrid(form, g, QStringLiteral("UM.COL"));
    EXPECT_NE(g.horizontalHeader()->sectionSize(0), 33);
    // The other loader accepts the same file, so the check that the width is not 33 has to come
    // before this call.
    CarregaLayoutGrid(g, QStringLiteral("UM.COL"));
    EXPECT_EQ(g.horizontalHeader()->sectionSize(0), 33);
}

TEST_F(Grades, TitleClicksSortAscendingDescendingAscendingAndColourTheColumn)
{
    OrdenaGridTitulo(Grade, 1);
    EXPECT_EQ(Ordem(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    OrdenaGridTitulo(Grade, 1);
    EXPECT_EQ(Ordem(), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    // The descending order uses an index named after the field with _INV added, while the
    // ascending one is set through the field names.
    EXPECT_EQ(Dados.IndexName(), QStringLiteral("ASSUNTO_INV"));
    OrdenaGridTitulo(Grade, 1);
    EXPECT_EQ(Ordem(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(Celula(1, 1), QColor(0xFF, 0xFF, 0xBB));
    EXPECT_NE(Celula(1, 2), QColor(0xFF, 0xFF, 0xBB));

    OrdenaGridTitulo(Grade, 2);
    EXPECT_EQ(Dados.IndexFieldNames(), QStringLiteral("USUARIO"));
    EXPECT_EQ(Celula(1, 2), QColor(0xFF, 0xFF, 0xBB));
    // Sorting by another column must also take the colour off the previous one.
    EXPECT_EQ(Celula(1, 1), Grade.palette().color(QPalette::Base)) << "only the sorted column is yellow";
}

TEST_F(Grades, ColumnIndexByField)
{
    EXPECT_EQ(IndiceColunaGrid(Grade, QStringLiteral("usuario")), 2);
    // An unknown field gives 0, the same answer as for the first column, so a caller cannot tell
    // the two apart.
    EXPECT_EQ(IndiceColunaGrid(Grade, QStringLiteral("NADA")), 0);
    // Colours set this way add up: painting USUARIO leaves CONTROLE red.
    PintaColunaGrid(Grade, QStringLiteral("CONTROLE"), clRed, true);
    PintaColunaGrid(Grade, QStringLiteral("USUARIO"), clLime, true);
    EXPECT_EQ(Celula(1, 0), QColor(255, 0, 0));
    EXPECT_EQ(Celula(1, 2), QColor(0, 255, 0));
}

TEST_F(Grades, ZebraRowsAndTheCurrentRow)
{
    DesenhaLinhaGrid(Grade, true, clSkyBlue, clTeal, true);
    // Row 0 is record 1, which is odd, but the colour of the current row wins over the stripe. Row
    // 1 is record 2 and stays white; row 2 is record 3 and gets the stripe.
    Dados.First();
    EXPECT_EQ(Celula(0, 1), QColor(0xA6, 0xCA, 0xF0)) << "current row";
    EXPECT_EQ(Celula(1, 1), QColor(Qt::white));
    EXPECT_EQ(Celula(2, 1), QColor(0xE0, 0xDD, 0xE1)) << "odd record number";
}

TEST_F(ConfiguracoesTela, MemoColumnsGrowToTheirText)
{
    TDataSet d;
    d.AddFieldDef(QStringLiteral("ID"), TFieldType::ftInteger).AddFieldDef(QStringLiteral("TEXTO"), TFieldType::ftMemo);
    d.CreateDataSet();
    d.Append();
    d.Fields(0).SetAsInteger(1);
    d.Fields(1).SetAsString(QStringLiteral("Um texto de correio bem mais largo que a coluna"));
    d.Post();
    TDataSetModel m(&d);
    QTableView g;
    m.AttachView(&g);
    g.resize(900, 100);
    // Starts far too narrow, so that any growth must come from the drawing.
    g.setColumnWidth(1, 20);
    DesenhaLinhaGrid(g, true, clSkyBlue, clTeal, true);
    // The view is never shown, so the grab forces it to paint, and the event loop then handles
    // whatever is still queued. The width is read only after both.
    g.viewport()->grab();
    QCoreApplication::processEvents();
    // The expected width is that of the text plus 8 pixels, and the check allows 2 less.
    const int esperado = g.fontMetrics().horizontalAdvance(QStringLiteral("Um texto de correio bem mais largo que a coluna")) + 8;
    EXPECT_GE(g.columnWidth(1), esperado - 2);
    EXPECT_GT(g.columnWidth(1), 20);
}
