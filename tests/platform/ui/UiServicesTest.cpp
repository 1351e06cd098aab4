#include "CaixasReais.h"
#include "Rtl.Exception.h"
#include "UiTest.h"
#include "Ui.Application.h"
#include "Ui.Figuras.h"
#include "Ui.BoundLabel.h"
#include "Ui.Focus.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTreeView>
#include <QPushButton>
#include <QToolButton>
#include <QFontInfo>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(MessageService, ScriptedServiceRecordsAndAnswersInOrder)
{
    auto scripted = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService scope(scripted);
    scripted->Answer(Ui::mrNo).Answer(Ui::mrRetry);

    EXPECT_EQ(Ui::MessageDlg(u"Gravar?"_s, Ui::mtConfirmation, Ui::mbYesNo), Ui::mrNo);
    EXPECT_EQ(Ui::MessageDlg(u"Falhou"_s, Ui::mtError, Ui::mbRetryCancel), Ui::mrRetry);
    // With the queue empty the default button answers: the first of OK, Yes, ..., Retry present.
    EXPECT_EQ(Ui::MessageDlg(u"De novo"_s, Ui::mtWarning, Ui::mbRetryCancel), Ui::mrRetry);
    EXPECT_EQ(Ui::MessageDlg(u"Sair"_s, Ui::mtConfirmation, Ui::mbYesNo, Ui::mbNo), Ui::mrNo);
    Ui::ShowMessage(u"Pronto"_s);

    ASSERT_EQ(scripted->Count(), 5);
    EXPECT_EQ(scripted->Shown()[0].Type, Ui::mtConfirmation);
    EXPECT_EQ(scripted->Shown()[0].Buttons, Ui::mbYesNo);
    EXPECT_EQ(scripted->Shown()[2].Default, Ui::mbRetry);
    EXPECT_EQ(scripted->Shown()[4].Type, Ui::mtCustom);
    EXPECT_EQ(scripted->LastText(), u"Pronto"_s);
}

TEST(MessageService, ScopeRestoresTheServiceItReplaced)
{
    auto outer = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService a(outer);
    {
        auto inner = std::make_shared<Ui::TScriptedMessageService>();
        Ui::TScopedMessageService b(inner);
        Ui::ShowMessage(u"dentro"_s);
        EXPECT_EQ(inner->Count(), 1);
    }
    Ui::ShowMessage(u"fora"_s);
    EXPECT_EQ(outer->Count(), 1);
    EXPECT_EQ(outer->LastText(), u"fora"_s);
}

TEST(MessageService, FailuresOfEventHandlersAreShownOnceBackInTheLoop)
{
    auto scripted = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService scope(scripted);
    Ui::Guarded([] { throw Exception(u"Atenção! falhou"_s); });
    Ui::Guarded([] { throw std::runtime_error("plain"); });
    Ui::Guarded([] {});
    EXPECT_EQ(scripted->Count(), 0);  // nothing modal inside the handler
    QCoreApplication::processEvents();
    ASSERT_EQ(scripted->Count(), 2);
    EXPECT_EQ(scripted->Shown()[0].Type, Ui::mtError);
    EXPECT_EQ(scripted->Shown()[0].Text, u"Atenção! falhou"_s);
    EXPECT_EQ(scripted->Shown()[1].Text, u"plain"_s);
}

// Where no window manager hands the keyboard back, the box does: the window behind it is active
// again with its field focused, so that leaving the field is seen.
TEST(MessageService, TheWindowBehindABoxIsActiveAgainOnceItCloses)
{
    QWidget janela;
    QLineEdit campo(&janela);
    janela.show();
    QApplication::setActiveWindow(&janela);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    campo.setFocus(Qt::OtherFocusReason);
    auto roteiro = std::make_shared<Ui::TScriptedMessageService>();
    TestUi::TCaixasReais caixas(roteiro);
    Ui::TScopedMessageService scope(std::shared_ptr<Ui::IMessageService>(&caixas, [](Ui::IMessageService *) {}));
    Ui::ShowMessage(u"Pronto"_s);
    EXPECT_EQ(caixas.Fechadas(), 1);
    EXPECT_EQ(roteiro->LastText(), u"Pronto"_s);
    EXPECT_TRUE(TestUi::WaitFor([&] { return QApplication::activeWindow() == &janela; }));
    EXPECT_TRUE(campo.hasFocus());
}

// A program that is ending opens no box: one would hold the end that the user or the desktop asked
// for. Each message is still asked of the service, and answers as a box closed without a click.
TEST(MessageService, NoBoxOpensOnceTheProgramIsEnding)
{
    static std::atomic<bool> terminando{false};
    terminando = false;
    Ui::SilenceMessagesWhen([] { return terminando.load(); });
    struct TSemSilencio {
        ~TSemSilencio() { Ui::SilenceMessagesWhen(nullptr); }
    } semSilencio;
    auto roteiro = std::make_shared<Ui::TScriptedMessageService>();
    TestUi::TCaixasReais caixas(roteiro);
    Ui::TScopedMessageService scope(std::shared_ptr<Ui::IMessageService>(&caixas, [](Ui::IMessageService *) {}));
    Ui::ShowMessage(u"Antes do fim"_s);
    ASSERT_EQ(caixas.Fechadas(), 1);

    terminando = true;
    Ui::ShowException(u"A chamada a http://127.0.0.1:9/auth/login foi interrompida"_s);
    Ui::MessageDlg(u"Deseja atualizar os dados agora?"_s, Ui::mtConfirmation, Ui::mbYesNo, Ui::mbYes);
    EXPECT_EQ(roteiro->Count(), 3);
    ASSERT_EQ(caixas.Fechadas(), 1) << "a box opened during the end";
    EXPECT_EQ(Ui::TQtMessageService().Show({Ui::mtConfirmation, {}, u"Sair?"_s, Ui::mbYesNo, Ui::mbYes}), Ui::mrCancel);
}

TEST(BoundLabel, PlacementBySideAlignmentAndSpacing)
{
    const QRect edit(100, 50, 121, 21);
    const QSize label(40, 13);
    const struct {
        Ui::TLabelPosition Pos;
        Ui::TAlignment Align;
        QPoint Expected;
    } cases[] = {
        {Ui::lpAbove, Ui::taLeftJustify, {100, 50 - 13 - 6}},
        {Ui::lpAbove, Ui::taRightJustify, {100 + 121 - 40, 31}},
        {Ui::lpAbove, Ui::taCenter, {100 + (121 - 40) / 2, 31}},
        {Ui::lpBelow, Ui::taLeftJustify, {100, 50 + 21 + 6}},
        {Ui::lpLeft, Ui::taLeftJustify, {100 - 40 - 6, 50 + (21 - 13) / 2}},
        {Ui::lpRight, Ui::taRightJustify, {100 + 121 + 6, 54}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Pos) * 10 + static_cast<int>(c.Align));
        EXPECT_EQ(Ui::BoundLabelPos(edit, label, c.Pos, 6, c.Align), c.Expected);
    }
    // Halving truncates toward zero when the label is taller than the edit.
    EXPECT_EQ(Ui::BoundLabelPos(QRect(0, 0, 10, 10), QSize(5, 13), Ui::lpLeft, 0, Ui::taLeftJustify), QPoint(-5, -1));
    // A right-to-left edit that is left-justified shows its text on the right.
    EXPECT_EQ(Ui::ScreenAlignment(Ui::taLeftJustify, Ui::bdRightToLeft), Ui::taRightJustify);
    EXPECT_EQ(Ui::ScreenAlignment(Ui::taLeftJustify, Ui::bdLeftToRight), Ui::taLeftJustify);
}

TEST(BoundLabel, SizesItselfToItsCaption)
{
    Ui::TCustomBoundLabel l;
    l.SetCaption(u"Nome"_s);
    const int w = l.width();
    l.SetCaption(u"Nome completo do cliente"_s);
    EXPECT_GT(l.width(), w);
}

TEST(Fonts, WindowsFamiliesMapToTheirLiberationTwins)
{
    const struct {
        QString Windows;
        QString Here;
    } cases[] = {
        {u"Courier New"_s, u"Liberation Mono"_s}, {u"courier new"_s, u"Liberation Mono"_s},
        {u"Courier"_s, u"Liberation Mono"_s},     {u"Times New Roman"_s, u"Liberation Serif"_s},
        {u"Arial"_s, u"Liberation Sans"_s},       {u"Tahoma"_s, u"Liberation Sans"_s},
        {u"Segoe UI"_s, u"Liberation Sans"_s},    {u"MS Sans Serif"_s, u"Liberation Sans"_s},
        {u"Verdana"_s, u"DejaVu Sans"_s},         {u"Liberation Sans"_s, u"Liberation Sans"_s},
    };
    for (const auto &c : cases) EXPECT_EQ(Ui::FontFamilyFor(c.Windows), c.Here) << c.Windows.toStdString();

    const QFont f = Ui::WindowsFont(u"Courier New"_s, 10);
    EXPECT_EQ(f.pixelSize(), 13);
    EXPECT_EQ(QFontInfo(f).family(), u"Liberation Mono"_s);  // installed, not a fallback
    EXPECT_EQ(QFontInfo(Ui::WindowsFont(u"Tahoma"_s, 8)).pixelSize(), 11);
    // Courier New is monospaced at 0.6 em: ten zeros at 13 px are 78 px wide as on Windows.
    EXPECT_EQ(QFontMetrics(f).horizontalAdvance(QString(10, u'0')), 80);
}

TEST(Focus, EntryAndExitIgnoreWindowActivationAndPopups)
{
    Ui::TEntryTracker t;
    EXPECT_TRUE(t.FocusIn(Qt::ActiveWindowFocusReason));   // the window's first control
    EXPECT_FALSE(t.FocusOut(Qt::ActiveWindowFocusReason)); // a message box opened
    EXPECT_FALSE(t.FocusIn(Qt::ActiveWindowFocusReason));  // and closed: no new entry
    EXPECT_FALSE(t.FocusOut(Qt::PopupFocusReason));
    EXPECT_FALSE(t.FocusIn(Qt::PopupFocusReason));
    EXPECT_TRUE(t.FocusOut(Qt::TabFocusReason));
    EXPECT_FALSE(t.FocusOut(Qt::MouseFocusReason));        // not entered: nothing to leave
    EXPECT_TRUE(t.FocusIn(Qt::MouseFocusReason));
    EXPECT_TRUE(t.FocusOut(Qt::OtherFocusReason));
    t.StayEntered();                                       // a refused exit takes the focus back
    EXPECT_FALSE(t.FocusIn(Qt::OtherFocusReason));
    EXPECT_TRUE(t.Entered());
}

}  // namespace

// Set up as the programs are (the tests' main prepares the application as they do), in the C locale.
TEST(Aplicacao, QtsStandardButtonsSpeakPortuguese)
{
    QDialogButtonBox caixa(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    EXPECT_EQ(caixa.button(QDialogButtonBox::Save)->text(), QStringLiteral("Salvar"));
    EXPECT_EQ(caixa.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(caixa.button(QDialogButtonBox::Close)->text(), QStringLiteral("Fechar"));
}

// What the type column of a file dialog reads for a folder beside a file.
TEST(Aplicacao, TheFileDialogsTypeColumnNamesAFolderInPortuguese)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    ASSERT_TRUE(QDir(pasta.path()).mkdir(u"retornos"_s));
    QFile arquivo(pasta.filePath(u"leia.txt"_s));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("texto\n");
    arquivo.close();

    QFileDialog d(nullptr, u"Abrir"_s, pasta.path());
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setViewMode(QFileDialog::Detail);
    d.show();
    auto *lista = d.findChild<QTreeView *>(u"treeView"_s);
    ASSERT_TRUE(lista);
    ASSERT_TRUE(lista->isVisible());
    QAbstractItemModel *modelo = lista->model();
    // The row of a name, once the dialog has read the folder.
    const auto linha = [&](const QString &nome) {
        for (int i = 0; i < modelo->rowCount(lista->rootIndex()); ++i)
            if (modelo->index(i, 0, lista->rootIndex()).data().toString() == nome) return i;
        return -1;
    };
    ASSERT_TRUE(TestUi::WaitFor([&] { return linha(u"retornos"_s) >= 0 && linha(u"leia.txt"_s) >= 0; }));
    int tipo = -1;
    for (int c = 0; c < modelo->columnCount(lista->rootIndex()); ++c)
        if (modelo->headerData(c, Qt::Horizontal).toString() == u"Tipo"_s) tipo = c;
    ASSERT_GE(tipo, 0) << "no column \"Tipo\"";
    EXPECT_FALSE(lista->isColumnHidden(tipo));
    const auto tipoDe = [&](const QString &nome) { return modelo->index(linha(nome), tipo, lista->rootIndex()).data().toString(); };
    EXPECT_TRUE(TestUi::WaitFor([&] { return tipoDe(u"retornos"_s) == u"Pasta"_s; })) << tipoDe(u"retornos"_s).toStdString();
    EXPECT_NE(tipoDe(u"leia.txt"_s), u"Pasta"_s);
}

// A picture button shows the theme's picture over its caption; a picture the theme lacks leaves the
// caption alone, or the hint when there is no caption: never an empty box.
TEST(Figuras, APictureOverItsCaptionOrTheCaptionAlone)
{
    struct Caso {
        const char *Icone, *Legenda;
        bool ComFigura;
        Qt::ToolButtonStyle Estilo;
        const char *Texto;
    };
    const Caso casos[] = {
        {"document-send", "Enviar", true, Qt::ToolButtonTextUnderIcon, "Enviar"},
        {"document-send", "", true, Qt::ToolButtonIconOnly, ""},
        {"figura-que-o-tema-nao-tem", "Enviar", false, Qt::ToolButtonTextOnly, "Enviar"},
        {"figura-que-o-tema-nao-tem", "", false, Qt::ToolButtonTextOnly, "Enviar pedido"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.Icone) + " '" + c.Legenda + "'");
        QToolButton b;
        b.setToolTip(QStringLiteral("Enviar pedido"));
        Ui::Figura(&b, QString::fromLatin1(c.Icone), QString::fromLatin1(c.Legenda), QSize(24, 24));
        EXPECT_EQ(!b.icon().isNull(), c.ComFigura);
        EXPECT_EQ(b.toolButtonStyle(), c.Estilo);
        EXPECT_EQ(b.text(), QString::fromLatin1(c.Texto));
    }
    EXPECT_EQ(QIcon::themeName(), QString::fromLatin1(Ui::TemaIcones));
}
