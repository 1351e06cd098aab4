/*
 * A combo box that keeps its items sorted, places a label of its own beside itself and reports
 * changes through Change or Select. Model signals drive the sorting: the state before the first
 * insertion is noted, then OrdenarItens sorts and puts selection and text back. Moves and resizes
 * take the label along. The maximum length binds what is typed and what Value and TextBD return,
 * not what is shown.
 */
#include "ComboBoxVyr.h"

#include "Ui.BoundLabel.h"
#include "Ui.Fonts.h"
#include "Rtl.SysUtils.h"
#include <QAbstractItemModel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QValidator>
#include <algorithm>

namespace {

// MaxLength limits what the user types; a chosen item or a written value shows whole.
class TLimiteDigitacao : public QValidator {
public:
    explicit TLimiteDigitacao(TComboBoxVyr *combo) : QValidator(combo), FCombo(combo) {}
    State validate(QString &input, int &) const override
    {
        // Invalid makes the line edit refuse the keystroke; text set by code does not pass through
        // the validator.
        return FCombo->MaxLength() > 0 && input.size() > FCombo->MaxLength() ? Invalid : Acceptable;
    }

private:
    TComboBoxVyr *FCombo;
};

}  // namespace

// The label is made first, since the calls after it place and style it. The font is set before
// SetRedimensionar, which works out the width from it.
TComboBoxVyr::TComboBoxVyr(QWidget *parent, bool loading) : QComboBox(parent), FLoading(loading)
{
    SetupInternalLabel();
    FLabelPosition = lpLeft;
    SetLabelSpacing(6);
    FEditLabel->setFont(Ui::WindowsFont(QStringLiteral("Tahoma"), 10));
    setFont(Ui::WindowsFont(QStringLiteral("Courier New"), 10));
    FExibirNoGrid = false;
    SetStyle(csDropDown);
    if (FLoading) {
        SetStyle(csOwnerDrawFixed);
        FUpperCase = true;
    }
    // Adding items neither selects one nor changes the text, as forms expect.
    connect(model(), &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        // Qt selects the first item put into an empty combo. The state is noted before that
        // happens, so that OrdenarItens can undo it.
        if (!FOrdenando && count() == 0 && currentIndex() < 0) {
            FEstavaVazio = true;
            FTextoAntes = currentText();
        }
    });
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { OrdenarItens(); });
    connect(this, &QComboBox::activated, this, [this] { DoSelect(); });
    SetRedimensionar(true);
    FGravarNoBD = true;
}

TComboBoxVyr::~TComboBoxVyr() { delete FEditLabel.data(); }

void TComboBoxVyr::SetupInternalLabel()
{
    if (FEditLabel)
        return;
    FEditLabel = new QLabel;
    FEditLabel->setObjectName(QStringLiteral("SubLabel"));
}

void TComboBoxVyr::SetLabelPosition(TLabelPosition v)
{
    FLabelPosition = v;
    PosicionarLabel();
}

void TComboBoxVyr::SetLabelSpacing(int v)
{
    FLabelSpacing = v;
    PosicionarLabel();
}

void TComboBoxVyr::SetRedimensionar(bool v)
{
    FRedimensionar = v;
    if (v && !FLoading)
        AjustarLarguraCombo();
}

void TComboBoxVyr::SetRequerido(bool v)
{
    FRequerido = v;
    AtualizarMarcaRequerido();
}

void TComboBoxVyr::SetStyle(TComboBoxStyle v)
{
    FStyle = v;
    const bool editavel = v == csDropDown || v == csSimple;
    if (isEditable() != editavel)
        setEditable(editavel);
    if (editavel) {
        // setEditable may just have made a new line edit, so validator and connection are set
        // after it; the unique connection keeps a repeated call from doubling Change.
        lineEdit()->setValidator(new TLimiteDigitacao(this));
        connect(lineEdit(), &QLineEdit::textEdited, this, &TComboBoxVyr::Change, Qt::UniqueConnection);
    }
}

void TComboBoxVyr::SetMaxLength(int v)
{
    // Does not resize the combo: the width follows at the next SetRedimensionar(true).
    FMaxLength = v;
}

QString TComboBoxVyr::Value() const
{
    const QString t = currentText();
    return FMaxLength >= 1 ? t.left(FMaxLength) : t;
}

void TComboBoxVyr::SetValue(const QString &v)
{
    if (count() == 0) {
        if (FStyle == csDropDownList) {
            if (findText(v, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
                addItem(v);
            // The insertion above has already run OrdenarItens, which leaves nothing selected and,
            // with FUpperCase, has put the text in capitals; hence the search for the capitals.
            setCurrentIndex(findText(FUpperCase ? v.toUpper() : v, Qt::MatchFixedString | Qt::MatchCaseSensitive));
        } else if (isEditable()) {
            setEditText(v);
        }
    } else {
        // First a whole match ignoring case, then the first item that begins with the value, case
        // counting: "SP" finds "SP - Capital". An empty value skips the second pass, since every
        // text begins with it. No match clears the selection.
        int i = -1;
        for (int j = 0; j < count() && i < 0; ++j)
            if (itemText(j).compare(v, Qt::CaseInsensitive) == 0)
                i = j;
        if (i < 0 && !v.isEmpty())
            for (int j = 0; j < count() && i < 0; ++j)
                if (itemText(j).startsWith(v, Qt::CaseSensitive))
                    i = j;
        setCurrentIndex(i);
    }
    // Sent even if nothing changed. With focus DoSelect follows, which is a second Change when
    // nothing is connected to Select.
    emit Change();
    if (hasFocus())
        DoSelect();
}

QString TComboBoxVyr::TextBD() const
{
    const QString t = currentText();
    const QString s = FMaxLength <= 0 ? t : Rtl::Trim(t.left(FMaxLength));
    return Rtl::QuotedStr(s);
}

void TComboBoxVyr::SetBounds(int left, int top, int width, int height)
{
    setGeometry(left, top, width, height);
    // Qt holds back the move and resize events of a hidden widget until it is shown, so the label
    // is placed here at once.
    PosicionarLabel();
}

void TComboBoxVyr::moveEvent(QMoveEvent *e)
{
    QComboBox::moveEvent(e);
    PosicionarLabel();
}

void TComboBoxVyr::resizeEvent(QResizeEvent *e)
{
    QComboBox::resizeEvent(e);
    PosicionarLabel();
}

void TComboBoxVyr::AjustarLarguraCombo()
{
    const int n = FMaxLength <= 0 ? 20 : FMaxLength + 3;
    constexpr int bordaSistema = 1;
    const int largura = QFontMetrics(font()).horizontalAdvance(QString(n, QLatin1Char('0'))) + 6 * bordaSistema;
    resize(largura, height());
}

void TComboBoxVyr::AtualizarMarcaRequerido()
{
    if (FLoading || !FLabelTitulo)
        return;
    QLabel *l = FLabelTitulo;
    const QString caption = l->text();
    // The label keeps its right edge: it grows by what it moves, or the caption's end is cut off.
    if (FRequerido) {
        if (!caption.startsWith(QLatin1Char('*'))) {
            const QString marcado = QLatin1Char('*') + caption;
            l->setText(marcado);
            // A label at 100 with width 50 goes to 92 with width 58, its right edge still at 150;
            // a caption wider than that grows past the edge.
            const int largura = std::max(l->width() + 8, l->fontMetrics().horizontalAdvance(marcado));
            l->setGeometry(l->x() - 8, l->y(), largura, l->height());
        }
    } else if (caption.startsWith(QLatin1Char('*'))) {
        l->setText(QString(caption).remove(QLatin1Char('*')));
        l->setGeometry(l->x() + 8, l->y(), std::max(0, l->width() - 8), l->height());
    }
    l->update();
}

void TComboBoxVyr::PosicionarLabel()
{
    if (!FEditLabel)
        return;
    FEditLabel->move(Ui::BoundLabelPos(geometry(), FEditLabel->size(), FLabelPosition, FLabelSpacing, Ui::taLeftJustify));
}

void TComboBoxVyr::DoSelect()
{
    if (isSignalConnected(QMetaMethod::fromSignal(&TComboBoxVyr::Select)))
        emit Select();
    else
        emit Change();
}

void TComboBoxVyr::OrdenarItens()
{
    if (FOrdenando)
        return;
    FOrdenando = true;
    struct TItem {
        QString Texto;
        QVariant Dado;
    };
    // Only the text and the default data role of an item are moved; an icon or another role stays
    // on its row.
    std::vector<TItem> itens;
    for (int i = 0; i < count(); ++i)
        itens.push_back({FUpperCase ? itemText(i).toUpper() : itemText(i), itemData(i)});
    std::stable_sort(itens.begin(), itens.end(), [](const TItem &a, const TItem &b) {
        return a.Texto.compare(b.Texto, Qt::CaseInsensitive) < 0;
    });
    // The selection is kept by text, since its index may hold another item after the writes; among
    // equal texts the first is then selected.
    const QString atual = currentIndex() >= 0 ? itemText(currentIndex()) : QString();
    const bool tinhaAtual = currentIndex() >= 0;
    bool mudou = false;
    for (int i = 0; i < count(); ++i)
        if (itemText(i) != itens[i].Texto || itemData(i) != itens[i].Dado) {
            const QSignalBlocker bloqueio(this);
            setItemText(i, itens[i].Texto);
            setItemData(i, itens[i].Dado);
            mudou = true;
        }
    if (FEstavaVazio) {
        FEstavaVazio = false;
        const QSignalBlocker bloqueio(this);
        // Clearing the index can empty the edit text too, so the noted text is put back after it.
        setCurrentIndex(-1);
        if (isEditable())
            setEditText(FTextoAntes);
    } else if (mudou && tinhaAtual) {
        const QSignalBlocker bloqueio(this);
        setCurrentIndex(findText(FUpperCase ? atual.toUpper() : atual, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    }
    FOrdenando = false;
}
