/*
 * Shows a product's application text in a dialog that blocks selection, the context menu and Ctrl
 * shortcuts. The caller sets wOrigem after construction and before showing, because FormShow fills
 * the fields only for the origin "FPRO". The text comes from the main window and is rendered as
 * RTF or as plain text, depending on its content. Key events of both text boxes pass through
 * eventFilter before the boxes see them.
 */
#include "UPROAPL.h"

#include "Ds.DataSet.h"
#include "EditVyr.h"
#include "Rtf.Reader.h"
#include "Tarvondo.TelaPrincipal.h"
#include "Ui.Controls.h"
#include "Ui.Messages.h"

#include <QKeyEvent>
#include <QTabWidget>
#include <QPalette>
#include <QTextEdit>
#include <QVBoxLayout>

QPointer<TFPROAPL> FPROAPL;

namespace {

// The key code a copy attempt arrives with besides Ctrl (Ctrl+B as a character).
constexpr char16_t CodigoTecla2 = 2;

}  // namespace

TFPROAPL::TFPROAPL(ITelaPrincipal &aTela, QWidget *aOwner) : QDialog(aOwner ? aOwner : aTela.Janela()), FTela(aTela)
{
    setObjectName(QStringLiteral("FPROAPL"));
    setWindowTitle(QStringLiteral("FPROAPL"));
    // Closing deletes the object, so it must be created with new; FPROAPL then becomes null by
    // itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    resize(900, 560);

    auto *layout = new QVBoxLayout(this);
    QWidget *topo = Ui::Make<QWidget>(this, QStringLiteral("PanelTopo"));
    topo->setFixedHeight(56);
    layout->addWidget(topo);
    auto campo = [topo](const QString &nome, const QString &rotulo, int x, int w) {
        auto *e = new TEditVyr(topo);
        e->SetName(nome);
        e->SetRedimensionar(false);
        e->SetLabelPosition(lpAbove);
        e->EditLabel()->SetCaption(rotulo);
        e->SetBounds(x, 24, w, 24);
        e->setEnabled(false);
        return e;
    };
    EditPROCodigo = campo(QStringLiteral("EditPROCodigo"), QStringLiteral("*Produto"), 8, 100);
    EditPROCodigoFab = campo(QStringLiteral("EditPROCodigoFab"), QString(), 116, 180);
    EditPRODescricao = campo(QStringLiteral("EditPRODescricao"), QString(), 304, 560);

    PageControl1 = Ui::Make<QTabWidget>(this, QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);
    auto texto = [this](const QString &nome) {
        auto *t = new QTextEdit;
        t->setObjectName(nome);
        t->setReadOnly(true);
        // Neither selection nor a context menu: nothing can leave the text.
        t->setTextInteractionFlags(Qt::NoTextInteraction);
        // Keeps the box reachable by click and Tab, so that key presses arrive at the event
        // filter.
        t->setFocusPolicy(Qt::StrongFocus);
        t->setContextMenuPolicy(Qt::NoContextMenu);
        // Mouse events in a scroll area land on its viewport, which has a menu policy of its own.
        t->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
        t->installEventFilter(this);
        return t;
    };
    EDITPROAPLICACAO = texto(QStringLiteral("EDITPROAPLICACAO"));
    QPalette fundo = EDITPROAPLICACAO->palette();
    fundo.setColor(QPalette::Base, Ui::Color(14024703));
    EDITPROAPLICACAO->setPalette(fundo);
    redtAplicacao = texto(QStringLiteral("redtAplicacao"));
    PageControl1->addTab(EDITPROAPLICACAO, QStringLiteral("&1 - Visualização"));
    PageControl1->addTab(redtAplicacao, QStringLiteral("&2 - Visualização"));
    FPROAPL = this;
}

void TFPROAPL::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, such as restoring a minimized window, and
    // must not reload the text or switch the tab.
    if (!e->spontaneous()) FormShow();
}

void TFPROAPL::FormShow()
{
    PageControl1->setCurrentIndex(0);
    if (wOrigem != QLatin1String("FPRO")) return;
    if (TDataSet *pro = FTela.PRO(); pro && !pro->IsEmpty()) {
        EditPROCodigo->SetText(pro->FieldByName(QStringLiteral("CODIGO")).AsString());
        EditPROCodigoFab->SetText(pro->FieldByName(QStringLiteral("PRO_FAB")).AsString());
        EditPRODescricao->SetText(pro->FieldByName(QStringLiteral("PRO_DES")).AsString());
    }
    const QString aplicacao = FTela.EDITAPLICACAO();
    // The bytes serve only the RTF check and reader. Plain text is set from the original string,
    // so characters outside Latin-1 are not lost.
    const QByteArray rtf = aplicacao.toLatin1();
    if (Rtf::EhRtf(rtf)) Rtf::LerRtf(rtf, *EDITPROAPLICACAO->document());
    else EDITPROAPLICACAO->setPlainText(aplicacao);
}

bool TFPROAPL::eventFilter(QObject *o, QEvent *e)
{
    // Qt sends ShortcutOverride before the KeyPress of the same key, so both are caught to stop a
    // shortcut at either stage.
    if ((o == EDITPROAPLICACAO || o == redtAplicacao)
        && (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride)) {
        auto *k = static_cast<QKeyEvent *>(e);
        const bool codigo2 = k->text().size() == 1 && k->text()[0].unicode() == CodigoTecla2;
        // The message appears as soon as Ctrl goes down, before any letter. It is tied to
        // KeyPress, or the preceding ShortcutOverride would show it twice.
        if (k->key() == Qt::Key_Control || codigo2) {
            if (e->type() == QEvent::KeyPress) Ui::ShowMessage(QStringLiteral("Não é permitido copiar"));
            return true;
        }
        // No shortcut with Ctrl (copy, select all) reaches the text.
        if (k->modifiers() & Qt::ControlModifier) {
            // In Ctrl+C, Ctrl has already brought up the message, so the C is dropped silently
            // here. Accepting the override keeps Qt from running it as a shortcut.
            e->accept();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
