/*
 * Implements a single-line edit that carries its own label, an optional input mask and a value
 * typed as text, number, date or time. Keys and pastes pass through filters and the mask before
 * they reach the line edit, and Change then follows every change of the text. Gaining focus runs
 * DoEnter, which remembers the text, and losing it runs ValidateEdit and DoExit, which check,
 * limit and reformat; a failed check throws and focusOutEvent may take the focus back. Text() is
 * the value under the mask's rules, while QLineEdit::text() is what stands on screen. TextBD and
 * the As... methods turn the value into SQL literals.
 */
#include "EditVyr.h"
#include "Rtl.SysUtils.h"

#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include "uCalendario.h"

#include "ChecaIE.h"
#include "uValidaTelefone.h"
#include "Criptografia.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <limits>

namespace {

const TFormatSettings &FS() { return Rtl::BrazilianFormat(); }

// Builds the decimal part of a number pattern: 2 gives "00", so "0." becomes "0.00". A negative
// count is taken as none.
QString Zeros(int n) { return QString(std::max(n, 0), QLatin1Char('0')); }

// The letters A to Z only; accented letters keep their case.
QString AsciiLower(const QString &s)
{
    QString r = s;
    // Capitals lie 32 below their small letters: 'A' is 65 and becomes 97.
    for (QChar &c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    return r;
}

QChar AsciiUpper(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 32) : c;
}

// The whole trimmed text must be one integer: empty text, digit grouping and values beyond 64 bits
// all throw. Callers therefore remove the thousand separators first, and either test for empty
// text or catch the exception.
int64_t LerInt64(const QString &s)
{
    bool ok = false;
    const qlonglong v = Rtl::Trim(s).toLongLong(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

int32_t LerInt32(const QString &s)
{
    bool ok = false;
    // Text beyond the 32-bit range fails here as well, so Valor reads it as 0 in an integer field.
    const int v = Rtl::Trim(s).toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

// A time of day alone ("hh:nn" or "hh:nn:ss").
TDateTime LerHora(const QString &s)
{
    TDateTime t = 0;
    // The whole part of a TDateTime counts days and the fraction is the time of day, so 06:00 is
    // 0.25. Anything outside 0 up to but not including 1 carries a date and is refused.
    if (!Rtl::TryStrToDateTime(s, t) || t < 0 || t >= 1)
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(s));
    return t;
}

// The digits of a time cut from a field's positions ("hhnn" or "hhnnss"); seconds left blank read as none.
TDateTime HoraDasPartes(const QString &t)
{
    // "0830" becomes "08:30" and "083015" becomes "08:30:15". Callers trim the joined positions
    // first, which is why missing seconds arrive as a four-character text.
    QString h = t.mid(0, 2) + QLatin1Char(':') + t.mid(2, 2);
    if (t.size() > 4) h += QLatin1Char(':') + t.mid(4, 2);
    return LerHora(h);
}

// A time text as a masked field holds it: blank seconds and their separator at the end are no error.
bool TentarHora(const QString &texto, TDateTime &t)
{
    // "08:30:  " is trimmed to "08:30:" and then loses its last separator, leaving "08:30" for
    // LerHora.
    QString s = Rtl::TrimRight(texto);
    if (s.endsWith(Rtl::BrazilianFormat().TimeSeparator)) s.chop(1);
    try {
        t = LerHora(s);
        return true;
    } catch (const EConvertError &) {
        return false;
    }
}

// Whole seconds, as a date-time built from the text's positions keeps them.
TDateTime SegundosInteiros(TDateTime dt)
{
    // A date plus a fraction of a day picks up binary rounding noise. Going through the 86400
    // seconds of a day and back brings equal moments to equal numbers.
    return std::round(dt * 86400.0) / 86400.0;
}

QString SemSeparadorMilhar(const QString &s)
{
    // Turns "1.234,56" into "1234,56"; the parsers used on the result expect a number without
    // grouping.
    QString r = s;
    r.remove(FS().ThousandSeparator);
    return r;
}

}  // namespace

// ---------------------------------------------------------------- TValor

TValor TValor::DataHora(TDateTime v)
{
    TValor r;
    // The type mark is what makes AsString write date and time text; a plain double with the same
    // number would come out as a number.
    r.FTipo = vtDateTime;
    r.FDouble = v;
    return r;
}

double TValor::AsDouble() const
{
    // An empty value and an empty text both count as 0, so limits and sums need no test of their
    // own. Other texts go through Rtl::StrToFloat.
    switch (FTipo) {
    case vtVazio: return 0;
    case vtDouble:
    case vtDateTime: return FDouble;
    case vtInteger:
    case vtInt64: return static_cast<double>(FInt);
    case vtTexto: return FTexto.isEmpty() ? 0 : Rtl::StrToFloat(FTexto);
    }
    return 0;
}

int64_t TValor::AsInt64() const
{
    // Integers and texts are read without passing through a double, which holds whole numbers
    // exactly only up to 2^53. Doubles are rounded to the nearest integer, halves away from zero,
    // so 2.5 gives 3.
    switch (FTipo) {
    case vtInteger:
    case vtInt64: return FInt;
    case vtTexto: return FTexto.isEmpty() ? 0 : LerInt64(FTexto);
    default: break;
    }
    const double d = AsDouble();
    // The bound lies just under the int64 maximum of about 9.223e18, because rounding a larger
    // double has no defined integer result. Written as a negated "less than", the test also
    // catches NaN, for which each comparison is false.
    if (!(std::fabs(d) < 9.2e18)) throw EConvertError(QStringLiteral("Valor fora do intervalo de um inteiro"));
    return static_cast<int64_t>(std::llround(d));
}

QString TValor::AsString() const
{
    switch (FTipo) {
    case vtVazio: return {};
    case vtDouble: return Rtl::FloatToStr(FDouble);
    case vtDateTime: return Rtl::DateTimeToStr(FDouble);
    case vtInteger:
    case vtInt64: return QString::number(FInt);
    case vtTexto: return FTexto;
    }
    return {};
}

bool TValor::operator==(const TValor &o) const
{
    // The type takes part in the comparison: an integer 5 and a double 5 are different values
    // here.
    return FTipo == o.FTipo && FDouble == o.FDouble && FInt == o.FInt && FTexto == o.FTexto;
}

// ---------------------------------------------------------------- foreign keys

QString TCampoFK::DisplayName() const
{
    return FTituloCampo.isEmpty() ? QStringLiteral("TCampoFK") : FTituloCampo;
}

void TCampoFK::Assign(const TCampoFK &source)
{
    if (&source == this) return;
    SetNomeCampo(source.NomeCampo());
    SetTituloCampo(source.TituloCampo());
}

TCampoFK &TCamposFK::Add()
{
    // Each field is allocated on its own, so the reference returned stays valid when later
    // additions make the list grow.
    FItems.push_back(std::make_unique<TCampoFK>(this));
    return *FItems.back();
}

void TChaveEstrangeira::Assign(const TChaveEstrangeira &source)
{
    // Without this test, assigning an object to itself would clear the list before the loop could
    // copy from it.
    if (&source == this) return;
    FCamposRetorno.Clear();
    for (int i = 0; i < source.CamposRetorno().Count(); ++i) FCamposRetorno.Add().Assign(source.CamposRetorno().Items(i));
    FHabilitado = source.Habilitado();
    FTabela = source.Tabela();
    FCampoChave = source.CampoChave();
}

// ---------------------------------------------------------------- label

TBoundLabel::TBoundLabel(TEditVyr *owner, QWidget *parent) : Ui::TCustomBoundLabel(parent), FOwner(owner) {}

void TBoundLabel::SizeChanged()
{
    // The label's place is worked out from its size, so a new caption or font has to move it.
    if (FOwner) FOwner->AjustarPosicaoRotulo();
}

// ---------------------------------------------------------------- construction

TEditVyr::TEditVyr(QWidget *parent) : QLineEdit(parent), FChaveEstrangeira(std::make_unique<TChaveEstrangeira>(this))
{
    FCorOnEnter = clGradientActiveCaption;
    SetupInternalLabel();
    FLabelPosition = lpLeft;
    FLabelSpacing = 6;
    setFont(Ui::WindowsFont(QStringLiteral("Courier New"), 10));
    setFrame(true);
    resize(121, std::max(21, sizeHint().height()));
    FRedimensionar = true;
    FTipoCampo = tcTexto;
    FTipoMascara = tmNenhuma;
    FMudaTabEnter = false;
    FCriptografia = tcrNenhuma;
    FExibirNoGrid = true;
    FSGBD = tBDDesconhecido;
    FGravarNoBD = true;
    FCalculado = false;
    // Qt's own limit stays wide open because FMaxLength is applied to typing and pasting through
    // Espaco. Only a mask narrows it, to the mask's length.
    QLineEdit::setMaxLength(32767);
    // From here on each change of the text runs Change. The guard keeps an exception thrown there
    // from passing through Qt's signal code.
    connect(this, &QLineEdit::textChanged, this, [this] { Ui::Guarded([this] { Change(); }); });
    // Runs after all the defaults above because it reads the type, mask and decimals. It also
    // places the label again, now with its final position and spacing.
    ConfigurarTipoCampo();
    FLastEditText = QLineEdit::text();
}

TEditVyr::~TEditVyr()
{
    // The label belongs to the edit even though it sits on the edit's parent.
    if (FEditLabel) {
        // The member is cleared before the delete, so a call to AjustarPosicaoRotulo while the
        // label is being destroyed finds no label to move.
        TBoundLabel *l = FEditLabel;
        FEditLabel = nullptr;
        delete l;
    }
}

void TEditVyr::SetName(const QString &name)
{
    setObjectName(name);
    if (FEditLabel) FEditLabel->setObjectName(QStringLiteral("Label") + name);
}

void TEditVyr::SetupInternalLabel()
{
    if (FEditLabel) return;
    // The label is a sibling of the edit, not its child, since it has to be drawn outside the
    // edit's rectangle. That is why moving, showing and reparenting the edit must be passed on to
    // it by hand.
    auto *l = new TBoundLabel(this, parentWidget());
    l->setObjectName(QStringLiteral("Label") + objectName());
    l->setFont(Ui::WindowsFont(QStringLiteral("Tahoma"), 10));
    l->adjustSize();
    l->setBuddy(this);
    FEditLabel = l;
    if (parentWidget() && !isHidden()) l->show();
    AjustarPosicaoRotulo();
}

// ---------------------------------------------------------------- label, layout, width

void TEditVyr::AjustarPosicaoRotulo()
{
    if (!FEditLabel) return;
    // geometry() is in the parent's coordinates, the same ones the label moves in, so the computed
    // point can be used directly.
    const QPoint p = Ui::BoundLabelPos(geometry(), FEditLabel->size(), FLabelPosition, FLabelSpacing,
                                       Ui::ScreenAlignment(FAlignment, FBiDiMode));
    FEditLabel->move(p);
}

void TEditVyr::SetLabelPosition(TLabelPosition v)
{
    if (!FEditLabel) return;
    FLabelPosition = v;
    AjustarPosicaoRotulo();
}

void TEditVyr::SetLabelSpacing(int v)
{
    FLabelSpacing = v;
    AjustarPosicaoRotulo();
}

void TEditVyr::SetBounds(int left, int top, int width, int height)
{
    setGeometry(left, top, width, height);
    // Qt holds back move and resize events while a widget is hidden, so the label is placed here
    // without waiting for them.
    AjustarPosicaoRotulo();
}

void TEditVyr::moveEvent(QMoveEvent *e)
{
    QLineEdit::moveEvent(e);
    AjustarPosicaoRotulo();
}

void TEditVyr::resizeEvent(QResizeEvent *e)
{
    QLineEdit::resizeEvent(e);
    AjustarPosicaoRotulo();
}

void TEditVyr::changeEvent(QEvent *e)
{
    QLineEdit::changeEvent(e);
    if (e->type() == QEvent::ParentChange && FEditLabel) {
        // The label follows the edit to its new parent. QWidget::setParent hides the widget it
        // moves, hence the show that follows.
        FEditLabel->setParent(parentWidget());
        if (parentWidget()) FEditLabel->show();
        AjustarPosicaoRotulo();
    }
}

void TEditVyr::SetDisplayFormat(const QString &v)
{
    FDisplayFormat = v;
    update();
}

QString TEditVyr::DisplayText() const
{
    const QString texto = QLineEdit::text();
    const bool numero = FTipoCampo == tcDecimal || FTipoCampo == tcInteiro || FTipoCampo == tcLargeInt;
    // Formatting applies only to a number field that has a format, holds some text and is not
    // being edited. While the user is in the field the raw text is shown, so that the caret
    // matches what is typed.
    if (FDisplayFormat.isEmpty() || !numero || texto.isEmpty() || FEntry.Entered()) return texto;
    try {
        const QString s = SemSeparadorMilhar(Text());
        // Large integers are formatted from an int64, because a double would alter digits above
        // 2^53.
        if (FTipoCampo == tcLargeInt) return Rtl::FormatLargeInt(FDisplayFormat, LerInt64(s));
        return Rtl::FormatFloat(FDisplayFormat, Rtl::StrToFloat(s));
    } catch (const Exception &) {
        return texto;  // not a number (yet): shown as typed
    }
}

void TEditVyr::paintEvent(QPaintEvent *e)
{
    const QString mostrado = DisplayText();
    // When there is nothing to reformat, the normal painting is enough and the twin is never
    // built.
    if (mostrado == QLineEdit::text()) {
        QLineEdit::paintEvent(e);
        return;
    }
    // The edit's own text, caret and selection must stay as they are, so a hidden twin with the
    // same looks draws the formatted value.
    if (!FVitrine) FVitrine = std::make_unique<QLineEdit>();
    QLineEdit &v = *FVitrine;
    v.setFont(font());
    v.setPalette(palette());
    v.setAlignment(alignment());
    v.setLayoutDirection(layoutDirection());
    v.setFrame(hasFrame());
    v.setTextMargins(textMargins());
    v.setEnabled(isEnabled());
    v.setReadOnly(isReadOnly());
    v.resize(size());
    v.setText(mostrado);
    // A value too long for the field is shown from its first character.
    v.setCursorPosition(0);
    // Rendered on a picture of its own first: rendered straight onto this paint's painter it draws
    // nothing, and the field shows blank on screen.
    QPixmap imagem(size() * devicePixelRatio());
    // The picture is made in device pixels: an edit 121 wide at a ratio of 2 gets 242. Setting the
    // ratio lets the drawing keep using the widget's own coordinates.
    imagem.setDevicePixelRatio(devicePixelRatio());
    imagem.fill(Qt::transparent);
    v.render(&imagem, QPoint(), QRegion(), QWidget::DrawChildren);
    QPainter p(this);
    p.drawPixmap(0, 0, imagem);
}

void TEditVyr::setVisible(bool visible)
{
    QLineEdit::setVisible(visible);
    // A label without a parent would open as a window of its own, so it is left alone.
    if (FEditLabel && FEditLabel->parentWidget()) FEditLabel->setVisible(visible);
}

void TEditVyr::SetRedimensionar(bool v)
{
    FRedimensionar = v;
    if (v && !FLoading) AjustarLargura();
}

int TEditVyr::LarguraPorTipoCampo(TTipoCampo t)
{
    // These are widths in characters, which AjustarLargura turns into pixels. 0 means that the
    // type asks for no particular width.
    switch (t) {
    case tcTexto: return 45;
    case tcDecimal: return 15;
    case tcInteiro: return 13;
    case tcDate: return 11;
    case tcDateTime: return 21;
    case tcTime: return 10;
    case tcBoolean: return 2;
    case tcLargeInt: return 25;
    case tcPath: break;
    }
    return 0;
}

void TEditVyr::AjustarLargura()
{
    if (FLoading) return;
    int n = 0;
    // A mask decides the width by itself; otherwise FMaxLength does, and only without one the
    // type's default. An integer field with no limit gets the width of 13 zeros plus six borders.
    // Masks for which LarguraDoTipo gives 0, such as tmHora, leave the width as it is.
    if (FTipoMascara == tmNenhuma) n = FMaxLength > 0 ? FMaxLength : LarguraPorTipoCampo(FTipoCampo);
    else n = LarguraDoTipo(FTipoMascara);
    if (n > 0 && FRedimensionar) {
        const int w = QFontMetrics(font()).horizontalAdvance(QString(n, QLatin1Char('0'))) + 6 * Ui::BorderWidth();
        SetBounds(x(), y(), w, height());
    }
    // Runs even when the width is kept, because the mask may still bring a new caption.
    AtualizarRotulo();
}

void TEditVyr::AtualizarRotulo()
{
    if (FLoading || !FEditLabel) return;
    QString caption = FEditLabel->Caption();
    const QString rotulo = RotuloDoTipo(FTipoMascara);
    if (!rotulo.isEmpty()) caption = rotulo;
    // A leading "*" marks a required field. The test for an existing one keeps repeated calls from
    // adding more, and a field that is not required loses every "*" in its caption.
    if (FRequerido) {
        if (!caption.startsWith(QLatin1Char('*'))) caption.prepend(QLatin1Char('*'));
    } else {
        caption.remove(QLatin1Char('*'));
    }
    FEditLabel->SetCaption(caption);
    AjustarPosicaoRotulo();
    update();
}

void TEditVyr::SetRequerido(bool v)
{
    FRequerido = v;
    if (!FLoading) AtualizarRotulo();
}

void TEditVyr::SetCampoDescricao(bool v)
{
    FCampoDescricao = v;
    // Turning the flag off leaves FRequerido as it is.
    if (v) FRequerido = true;
}

void TEditVyr::SetDefaultTimeStart(bool v)
{
    FDefaultTimeStart = v;
    // The two defaults exclude each other: a date typed without a time gets either 00:00:01 or
    // 23:59:59, so setting one clears the other.
    if (v) FDefaultTimeEnd = false;
}

void TEditVyr::SetDefaultTimeEnd(bool v)
{
    FDefaultTimeEnd = v;
    if (v) FDefaultTimeStart = false;
}

// ---------------------------------------------------------------- type and mask

QString TEditVyr::MascaraDoTipo(TTipoMascara t)
{
    // A mask has up to three parts divided by ";": the pattern, whether Text() keeps the literals
    // (1) or drops them (0), and the character shown for a blank. With 0, a full CPF reads as 11
    // bare digits. In the pattern, 0 demands a digit and 9 allows a blank; a backslash makes the
    // next character a literal.
    switch (t) {
    case tmNenhuma: return {};
    case tmCNPJ: return QStringLiteral("99\\.999\\.999\\/9999\\-99;0; ");
    case tmCPF: return QStringLiteral("999\\.999\\.999\\-99;0; ");
    case tmCEP: return QStringLiteral("99999\\-999;0; ");
    case tmDDD: return QStringLiteral("99;0; ");
    case tmTelefone: return QStringLiteral("9999\\-9999;0; ");
    case tmCelular: return QStringLiteral("99999\\-9999;0; ");
    case tmFoneNaoGeografico: return QStringLiteral("9999\\-999\\-9999;0; ");
    // The ";" before the save-literals field is a field separator: escaped, it would add a literal
    // ";" and a required thirteenth digit that no 12-digit title can fill.
    case tmTituloEleitor: return QStringLiteral("9999\\.9999\\.9999;0; ");
    // The date and time masks keep their literals, because NormalizarDataHora and DateTime cut
    // day, month, year and time from fixed positions that count the separators.
    case tmData: return QStringLiteral("!99/99/9999;1; ");
    case tmDataHora: return QStringLiteral("!99/99/9999 99:99:99;1; ");
    // Hours and minutes are required while the seconds may stay blank, which is what TentarHora
    // and HoraDasPartes allow for.
    case tmHora: return QStringLiteral("!00:00:99;1; ");
    case tmCEI: return QStringLiteral("999\\.999\\.999\\/9999\\-99;0; ");
    case tmCEST: return QStringLiteral("00.000.00;0; ");
    case tmNCM: return QStringLiteral("0000.00.00;0; ");
    case tmUF: return QStringLiteral("ll");
    }
    return {};
}

QString TEditVyr::RotuloDoTipo(TTipoMascara t)
{
    switch (t) {
    case tmCNPJ: return QStringLiteral("CNPJ");
    case tmCPF: return QStringLiteral("CPF");
    case tmCEP: return QStringLiteral("CEP");
    case tmDDD: return QStringLiteral("DDD");
    case tmTelefone: return QStringLiteral("Telefone");
    case tmCelular: return QStringLiteral("Celular");
    case tmFoneNaoGeografico: return QStringLiteral("Telefone");
    case tmTituloEleitor: return QStringLiteral("Título Eleitoral");
    case tmCEI: return QStringLiteral("CEI");
    default: break;
    }
    return {};
}

int TEditVyr::LarguraDoTipo(TTipoMascara t)
{
    switch (t) {
    case tmCNPJ: return 18;
    case tmCPF: return 14;
    case tmCEP: return 9;
    case tmDDD: return 2;
    case tmTelefone: return 12;
    case tmTituloEleitor: return 15;
    case tmData: return 11;
    case tmDataHora: return 21;
    case tmCEI: return 15;
    case tmUF: return 2;
    default: break;
    }
    return 0;
}

void TEditVyr::SetTipoMascara(TTipoMascara v)
{
    FTipoMascara = v;
    // While FLoading is set only the value is stored; neither the mask nor the width is touched.
    if (FLoading) return;
    SetEditMask(MascaraDoTipo(v));
    AjustarLargura();
}

void TEditVyr::SetTipoCampo(TTipoCampo v)
{
    FTipoCampo = v;
    if (FLoading) return;
    ConfigurarTipoCampo();
    AjustarLargura();
}

void TEditVyr::SetCasasDecimais(int v)
{
    FCasasDecimais = v;
    // Rewrites the number with the new count of decimals. It also resets FValorMaximo, so
    // SetValorMaximo has to come after the type and the decimals are set.
    ConfigurarTipoCampo();
}

void TEditVyr::SetValorMaximo(const TValor &v)
{
    if (FTipoCampo == tcInteiro && v.AsDouble() > 2147483647.0)
        throw ERangeError(QStringLiteral("Valor máximo permitido é 2.147.483.647"));
    // As a double this limit rounds up to 2^63, one more than the largest int64, hence ">=".
    // Values already held as integers cannot exceed it and skip the test; otherwise INT64_MAX
    // itself would be refused.
    if (FTipoCampo == tcLargeInt && (v.Tipo() == TValor::vtDouble || v.Tipo() == TValor::vtTexto)
        && v.AsDouble() >= 9223372036854775807.0)
        throw ERangeError(QStringLiteral("Valor máximo permitido é 9.223.372.036.854.775.807"));
    FValorMaximo = v;
}

void TEditVyr::ConfigurarTipoCampo()
{
    // A mask rules alignment and content by itself, so the type's settings apply only to fields
    // without one.
    if (FTipoMascara != tmNenhuma) return;
    switch (FTipoCampo) {
    case tcTexto:
    case tcDate:
    case tcDateTime:
    case tcTime:
        FValorMaximo = TValor(0);
        FBiDiMode = Ui::bdLeftToRight;
        FAlignment = Ui::taLeftJustify;
        AplicarAlinhamento();
        break;
    case tcDecimal:
    case tcInteiro:
    case tcLargeInt: {
        if (FTipoCampo == tcDecimal) {
            FValorMaximo = TValor(0);
            FBiDiMode = Ui::bdLeftToRight;
            FAlignment = Ui::taRightJustify;
        } else {
            FValorMaximo = FTipoCampo == tcInteiro ? TValor(2147483647) : TValor(static_cast<long long>(INT64_MAX));
            FBiDiMode = Ui::bdRightToLeft;
            FAlignment = Ui::taLeftJustify;
        }
        AplicarAlinhamento();
        if (FTipoCampo == tcLargeInt) {
            // Valor() also writes "0" into an empty field, so a number field never stays blank
            // after its type is set.
            const TValor atual = Valor();
            int64_t v = 0;
            try {
                v = atual.AsInt64();
            } catch (const EConvertError &) {
            }
            SetText(Rtl::FormatLargeInt(QStringLiteral("0.") + Zeros(FCasasDecimais), v));
            // The limits work on doubles, so the result is taken over only when it really differs.
            // 9007199254740993 becomes 9007199254740992 as a double, yet both sides of the
            // comparison are rounded alike and v keeps its last digit.
            const double lim = LimitarValor(static_cast<double>(v), false);
            if (lim != static_cast<double>(v))
                v = lim >= 9223372036854775807.0 ? INT64_MAX : lim <= -9223372036854775807.0 ? INT64_MIN
                                                                                             : static_cast<int64_t>(lim);
            FValor = TValor(static_cast<long long>(v));
            SetValor(FValor);
        } else {
            const double atual = Valor().AsDouble();
            SetText(Rtl::FormatFloat(QStringLiteral("0.") + Zeros(FCasasDecimais), atual));
            // The text just written is read back, so FValor holds the number as rounded to the
            // field's decimals and then limited.
            const double v = LimitarValor(Rtl::StrToFloat(NormalizarNumero(Text())), false);
            FValor = TValor(v);
            SetValor(FValor);
        }
        break;
    }
    case tcPath:
    case tcBoolean: break;
    }
}

void TEditVyr::AplicarAlinhamento()
{
    Qt::Alignment a = Qt::AlignVCenter;
    switch (Ui::ScreenAlignment(FAlignment, FBiDiMode)) {
    case Ui::taLeftJustify: a |= Qt::AlignLeft; break;
    case Ui::taRightJustify: a |= Qt::AlignRight; break;
    case Ui::taCenter: a |= Qt::AlignHCenter; break;
    }
    setAlignment(a);
    AjustarPosicaoRotulo();
}

void TEditVyr::SetAlignment(TAlignment v)
{
    FAlignment = v;
    AplicarAlinhamento();
}

void TEditVyr::SetBiDiMode(TBiDiMode v)
{
    FBiDiMode = v;
    AplicarAlinhamento();
}

void TEditVyr::SetColor(TColor v)
{
    FColor = v;
    QPalette p = palette();
    const QColor c = Rtl::ColorToQColor(v);
    // An invalid colour falls back on the application's palette and not on the widget's own, which
    // may still hold an earlier colour such as FCorOnEnter.
    p.setColor(QPalette::Base, c.isValid() ? c : QApplication::palette(this).color(QPalette::Base));
    setPalette(p);
}

// ---------------------------------------------------------------- masked edit

void TEditVyr::SetEditMask(const QString &mask)
{
    Ui::TEditMask m = Ui::TEditMask::Parse(mask);
    // Has to be read while the old mask is still in force, because Text() uses FMask to tell
    // literals from data.
    const QString old = Text();
    FMask = m;
    if (FMask.IsMasked()) {
        QLineEdit::setMaxLength(FMask.Length());
        const QString e = FMask.EditTextOf(old);
        FLastEditText = e;
        QLineEdit::setText(e);
        setCursorPosition(0);
    } else {
        QLineEdit::setMaxLength(32767);
        FLastEditText = old;
        QLineEdit::setText(old);
    }
    // The program refitted the text, not the user, so ValidateEdit must not refuse an unfinished
    // mask because of it.
    FMaskModified = false;
}

QString TEditVyr::Text() const
{
    return FMask.IsMasked() ? FMask.TextOf(QLineEdit::text()) : QLineEdit::text();
}

void TEditVyr::SetText(const QString &text)
{
    const QString t = Ui::ApplyCharCase(text, FCharCase);
    const QString e = FMask.IsMasked() ? FMask.EditTextOf(t) : t;
    // Stored before setText, which runs Change at once: if the text does not fit the mask, Change
    // puts FLastEditText back.
    FLastEditText = e;
    QLineEdit::setText(e);
    // A text written by the program shows from its start (a long one would otherwise show only its
    // end), and a masked field waits for typing there, as the platform edit does.
    setCursorPosition(0);
}

void TEditVyr::SetEditText(const QString &text)
{
    // Unlike SetText, this takes the text as it stands on screen, with the mask's literals in
    // their places, and applies no character case.
    const QString e = FMask.IsMasked() ? FMask.Fit(text) : text;
    FLastEditText = e;
    QLineEdit::setText(e);
}

// Like the platform edit, the limit holds for what the user types or pastes, not for texts the
// program writes (TextBD cuts those).
void TEditVyr::SetMaxLength(int v) { FMaxLength = v; }

int TEditVyr::Espaco() const
{
    if (FMaxLength <= 0) return std::numeric_limits<int>::max();
    // Selected characters will be replaced and so do not count. With a limit of 10, ten characters
    // in the field and three selected, there is room for 3.
    return std::max(0, FMaxLength - static_cast<int>(QLineEdit::text().size() - selectedText().size()));
}

void TEditVyr::SetMaskedEditText(const QString &editText, int cursor)
{
    FLastEditText = editText;
    QLineEdit::setText(editText);
    setCursorPosition(cursor);
    // setText clears Qt's modified flag, so it is raised again afterwards. FMaskModified is what
    // later makes ValidateEdit check the mask.
    setModified(true);
    FMaskModified = true;
}

void TEditVyr::ValidateEdit()
{
    // Only text the user changed is checked, so a partly filled value written by the program can
    // be left without complaint.
    if (!FMask.IsMasked() || !FMaskModified) return;
    const int bad = FMask.FirstInvalid(QLineEdit::text());
    if (bad < 0) return;
    FocarCampo();
    // The caret goes to the first position that breaks the mask. The exception then stops
    // focusOutEvent before DoExit runs.
    setCursorPosition(bad);
    throw Ui::EEditMaskError(Ui::MaskIncompleteMessage());
}

// ---------------------------------------------------------------- events

void TEditVyr::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // FEntry judges from the focus reason whether this is a real entry; if not, neither the
    // selection nor DoEnter happens.
    const bool entrada = FEntry.FocusIn(e->reason());
    if (FVoltando) {
        // Back after a refused exit: the same entry goes on.
        FVoltando = false;
        // DoExit may already have put the normal colour back. DoEnter is not run again, so
        // FOldValue and FMaskOldEditText still hold the text from the first entry.
        SetColor(FCorOnEnter);
        return;
    }
    if (!entrada) return;
    // As the platform edit does on entry, however the focus came (a click then places the caret).
    selectAll();
    Ui::Guarded([this] { DoEnter(); });
}

void TEditVyr::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    if (!FEntry.FocusOut(e->reason())) return;
    // Cleared before the checks, so that the value read after a failure belongs to this exit
    // alone.
    FFocoDeVolta = false;
    try {
        // An incomplete mask is refused first; the checks in DoExit then work on a text that has
        // passed the mask.
        ValidateEdit();
        DoExit();
    } catch (...) {
        const QString msg = Ui::ExceptionMessage(std::current_exception());
        // Taking the focus back here, before the new control has seen it, means that control is
        // never entered (nor left again), as when the form refuses the change of active control.
        if (FFocoDeVolta && Ui::CanFocus(this)) {
            FEntry.StayEntered();
            FVoltando = true;
            setFocus(Qt::OtherFocusReason);
            // If the focus did not come back, the flag must not survive, or the next real entry
            // would skip selectAll and DoEnter.
            if (!hasFocus()) FVoltando = false;
        }
        Ui::ShowExceptionLater(msg);
    }
}

void TEditVyr::keyPressEvent(QKeyEvent *e)
{
    try {
        HandleKey(e);
    } catch (...) {
        e->accept();
        Ui::ShowExceptionLater(Ui::ExceptionMessage(std::current_exception()));
    }
}

// Characters composed by an input method (accents typed with dead keys) go the way typed keys go.
void TEditVyr::inputMethodEvent(QInputMethodEvent *e)
{
    // Text still being composed, or replacing what is already there, is left to Qt; only finished
    // characters take the filtered path.
    if (e->commitString().isEmpty() || !e->preeditString().isEmpty() || e->replacementLength() != 0) {
        QLineEdit::inputMethodEvent(e);
        return;
    }
    e->accept();
    Ui::Guarded([&] {
        for (QChar c : e->commitString()) {
            QChar ch = c;
            if (OnKeyPress) OnKeyPress(this, ch);
            // Both the handler and the filter drop a character by setting it to null. A backspace
            // is left out because TypeChar needs a key event to carry it out in an unmasked field.
            if (!ch.isNull()) KeyPressChar(ch);
            if (!ch.isNull() && ch != QChar(8)) TypeChar(ch, nullptr);
        }
    });
}

void TEditVyr::mouseDoubleClickEvent(QMouseEvent *e)
{
    QLineEdit::mouseDoubleClickEvent(e);
    Ui::Guarded([this] { DblClick(); });
}

void TEditVyr::HandleKey(QKeyEvent *e)
{
    int key = e->key();
    if (OnKeyDown) {
        // The handler receives the key by reference, and setting it to 0 swallows the key before
        // the edit acts on it.
        OnKeyDown(this, key, e->modifiers());
        if (key == 0) {
            e->accept();
            return;
        }
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool escape = key == Qt::Key_Escape;
    if (enter || escape) {
        // The masked edit's Escape abandons the changes made since entry.
        if (escape && FMask.IsMasked() && FMaskModified) {
            // Goes back to the text that DoEnter saved. SetMaskedEditText marks the field as
            // modified, so both flags are lowered afterwards and ValidateEdit lets the user leave.
            SetMaskedEditText(FMask.Fit(FMaskOldEditText), 0);
            FMaskModified = false;
            setModified(false);
        }
        QLineEdit::keyPressEvent(e);
        // The key goes on to the window (default and cancel buttons) after moving the focus.
        e->ignore();
        // With FMudaTabEnter on, Enter moves forward and Escape moves backward.
        if (FMudaTabEnter) focusNextPrevChild(enter);
        return;
    }

    // Shift is left out on purpose of the test below, since capitals and many symbols are typed
    // with it.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!FMask.IsMasked() && !isReadOnly() && e->matches(QKeySequence::Paste)) {
        QString clip = QApplication::clipboard()->text();
        clip.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        // Clipboard text is cut to the room left before it is inserted; line breaks have no place
        // in a single line.
        insert(Ui::ApplyCharCase(clip.left(Espaco()), FCharCase));
        e->accept();
        return;
    }
    if (FMask.IsMasked() && !isReadOnly()) {
        if (e->matches(QKeySequence::Paste)) {
            const QString clip = QApplication::clipboard()->text();
            // Each pasted character is offered to the mask as if typed, so those the mask does not
            // accept are skipped and the others still go in.
            for (QChar c : clip) TypeChar(c, nullptr);
            e->accept();
            return;
        }
        if (e->matches(QKeySequence::Cut) || key == Qt::Key_Delete) {
            // The selection has to be copied before the mask blanks it.
            if (e->matches(QKeySequence::Cut)) copy();
            const int start = hasSelectedText() ? selectionStart() : cursorPosition();
            const auto r = FMask.Delete(QLineEdit::text(), start, static_cast<int>(selectedText().size()));
            if (r.Accepted) SetMaskedEditText(r.EditText, r.Cursor);
            e->accept();
            return;
        }
    }

    QChar ch;
    // Backspace travels as character 8, so OnKeyPress and the decimal filter see it like any other
    // typed character.
    if (key == Qt::Key_Backspace && !mods) ch = QChar(8);
    else if (!mods && !e->text().isEmpty() && e->text()[0].isPrint()) ch = e->text()[0];
    // Arrows, shortcuts and other keys without a printable character keep Qt's normal behaviour
    // and bypass the filters.
    if (ch.isNull()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (OnKeyPress) OnKeyPress(this, ch);
    if (!ch.isNull()) KeyPressChar(ch);
    if (ch.isNull()) {
        e->accept();
        return;
    }
    TypeChar(ch, e);
}

// Applies one character that has passed the filters. The event is null for pasted and composed
// characters; in an unmasked field a backspace is then not possible, because Qt carries it out
// from the event.
void TEditVyr::TypeChar(QChar ch, QKeyEvent *e)
{
    if (isReadOnly()) return;
    if (ch == QChar(8)) {
        if (FMask.IsMasked()) {
            const int start = hasSelectedText() ? selectionStart() : cursorPosition();
            const auto r = FMask.Backspace(QLineEdit::text(), start, static_cast<int>(selectedText().size()));
            if (r.Accepted) SetMaskedEditText(r.EditText, r.Cursor);
            if (e) e->accept();
        } else if (e) {
            QLineEdit::keyPressEvent(e);
        }
        return;
    }
    if (FNumbersOnly && !(ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))) {
        if (e) e->accept();
        return;
    }
    ch = Ui::ApplyCharCase(QString(ch), FCharCase)[0];
    if (FMask.IsMasked()) {
        const int start = hasSelectedText() ? selectionStart() : cursorPosition();
        const auto r = FMask.Type(QLineEdit::text(), start, static_cast<int>(selectedText().size()), ch);
        // A refused character changes nothing, but the event is still accepted below so that it
        // does not travel on to the parent.
        if (r.Accepted) SetMaskedEditText(r.EditText, r.Cursor);
    } else if (Espaco() > 0) {
        insert(QString(ch));
    }
    if (e) e->accept();
}

// Returns the character to type, or null to refuse it. It may differ from the key pressed, so the
// caller must use the result.
QChar TEditVyr::FiltrarTeclaDecimal(const QString &text, int caret, int casas, QChar key, const TFormatSettings &fs)
{
    const QChar bs(8);
    if (text.size() > 13) return {};
    const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    if (!(key == bs || key == QLatin1Char('-') || digit || key == fs.DecimalSeparator || key == fs.ThousandSeparator))
        return {};
    // The thousand separator is typed as the decimal one, so in Brazilian notation the "." key
    // enters ",". The order matters: the next test then also refuses a second separator entered
    // this way.
    if (key == fs.ThousandSeparator) key = fs.DecimalSeparator;
    if (key == fs.DecimalSeparator && text.contains(fs.DecimalSeparator)) return {};
    // A minus already at the start does not block another one here; Change afterwards reduces them
    // to one at the front.
    if (key == QLatin1Char('-') && text.indexOf(QLatin1Char('-'), 1) >= 0) return {};
    const qsizetype p = text.indexOf(fs.DecimalSeparator) + 1;  // from 1; 0: none
    if (p > 0) {
        // In "12,34" with two decimals, p is 3 and the decimals are "34", already full. A digit is
        // refused with the caret at 3 or later, but still accepted before the separator.
        const QString depois = Rtl::Trim(text.mid(p)).left(std::max(casas, 0));
        if (depois.size() >= casas && key != bs && caret >= p) return {};
    }
    return key;
}

void TEditVyr::KeyPressChar(QChar &key)
{
    if (FTipoCampo != tcDecimal) return;
    // Typing replaces the selection, so its start is the position that counts.
    const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
    key = FiltrarTeclaDecimal(Text(), caret, FCasasDecimais, key);
}

void TEditVyr::Change()
{
    if (FMask.IsMasked()) {
        // Whatever bypassed the mask (a context-menu paste, a drop) is undone.
        const QString e = QLineEdit::text();
        // A text is good only if it has the mask's length and Fit leaves it unchanged. Otherwise
        // the last good text comes back, or the empty mask if the stored one has another length.
        // That setText runs Change again, so this run stops without emitting Changed.
        if (e.size() != FMask.Length() || FMask.Fit(e) != e) {
            QLineEdit::setText(FLastEditText.size() == FMask.Length() ? FLastEditText : FMask.EmptyEditText());
            return;
        }
    }
    FLastEditText = QLineEdit::text();
    emit Changed();
    if (FTipoCampo == tcDecimal || FTipoCampo == tcInteiro || FTipoCampo == tcLargeInt) {
        const QString t = Text();
        if (t.contains(QLatin1Char('-'))) {
            QString sem = t;
            sem.remove(QLatin1Char('-'));
            const QString novo = QLatin1Char('-') + sem;
            // "12-3" becomes "-123". SetText runs Change once more, and this comparison ends the
            // recursion because the text is then already in order. The caret goes to the end,
            // since SetText leaves it at the start.
            if (novo != t) {
                SetText(novo);
                setCursorPosition(static_cast<int>(novo.size()));
            }
        }
    }
}

void TEditVyr::DblClick()
{
    emit DblClicked();
    if (!(FTipoCampo == tcDate || FTipoCampo == tcDateTime || FTipoMascara == tmData) || isReadOnly()) return;
    // On the heap: whatever closes the form while the dialog is open takes the dialog with it.
    QPointer<TEditVyr> self(this);
    // exec runs its own event loop, in which the form and this edit may be destroyed. Both guarded
    // pointers are therefore tested before anything is touched again.
    QPointer<TFormCalendario> dlg = new TFormCalendario(this);
    FormCalendario = dlg;
    const int escolha = dlg->exec();
    FormCalendario = nullptr;
    if (!self || !dlg) return;
    const TDateTime d = Rtl::FromQDate(dlg->Date());
    delete dlg;
    // Backing out of the dialog leaves the field as it was; only a chosen day is written.
    if (escolha == QDialog::Accepted) {
        if (FTipoMascara == tmData) SetText(Rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), d));
        else if (FTipoMascara == tmDataHora) SetText(Rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), d));
    }
    // The form comes back to the front with the field, also where no window manager does it.
    window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- entry and exit

void TEditVyr::DoEnter()
{
    // Emitted before the text is remembered, so whatever a handler writes here counts as the
    // starting value and not as a change by the user.
    emit Entered();
    // DoExit puts this colour back once the entry colour is no longer wanted.
    FDefaultColor = FColor;
    FOldValue = Text();
    FMaskOldEditText = QLineEdit::text();
    FMaskModified = false;
    SetColor(FCorOnEnter);
    if (FTipoCampo == tcDecimal || FTipoCampo == tcInteiro || FTipoCampo == tcLargeInt) {
        // The number is edited without grouping, "1.234,56" as "1234,56". SetText drops the
        // selection made on entry, so it is made again.
        SetText(SemSeparadorMilhar(Text()));
        selectAll();
        if (FTipoCampo != tcDecimal) FNumbersOnly = true;
    }
}

QString TEditVyr::RemoverPontuacao(const QString &s)
{
    static const QString kFora = QStringLiteral(" ~`!@#$%^&*()_-+=|\\<>,.?/æ");
    QString r;
    r.reserve(s.size());
    // Removes the listed marks and keeps the rest in order: "111.444.777-35" gives "11144477735".
    for (QChar c : s)
        if (!kFora.contains(c)) r += c;
    return r;
}

bool TEditVyr::ValidarDocumento(const QString &texto, TModoDocumento modo)
{
    const QString s = RemoverPontuacao(texto);
    auto digitos = [&](int n) {
        // isDigit also accepts the digits of other scripts; the comparison with '9' excludes them,
        // because the sums below subtract '0' from the character code.
        for (int i = 0; i < n; ++i)
            if (i >= s.size() || !s[i].isDigit() || s[i].unicode() > '9') return false;
        return true;
    };
    auto d = [&](int i) { return s[i].unicode() - '0'; };
    auto repetido = [&](int n) {
        if (s.size() != n) return false;
        for (int i = 1; i < n; ++i)
            if (s[i] != s[0]) return false;
        return s[0] >= QLatin1Char('0') && s[0] <= QLatin1Char('9');
    };
    if (s.isEmpty()) return false;
    switch (modo) {
    case mdCNPJ: {
        if (s.size() < 14 || !digitos(12)) return false;
        static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        int soma = 0;
        // For 112223330001 the first sum is 102, and 102 mod 11 is 3, giving 11 - 3 = 8. The
        // second sum, including that 8 times 2, is 120, with remainder 10, giving 1. The number
        // must therefore end in 81.
        for (int i = 0; i < 12; ++i) soma += d(i) * w1[i];
        int r = soma % 11;
        const int dv1 = r < 2 ? 0 : 11 - r;
        soma = 0;
        for (int i = 0; i < 12; ++i) soma += d(i) * w2[i];
        soma += dv1 * w2[12];
        r = soma % 11;
        const int dv2 = r < 2 ? 0 : 11 - r;
        return s[12] == QChar('0' + dv1) && s[13] == QChar('0' + dv2);
    }
    case mdCEI: {
        if (repetido(12) || s.size() != 12 || !digitos(12)) return false;
        static const int w[] = {7, 4, 1, 8, 5, 2, 1, 6, 3, 7, 4};
        int soma = 0;
        for (int i = 0; i < 11; ++i) soma += d(i) * w[i];
        // Adds the tens and units digits of the sum and keeps the last digit: a sum of 132 gives 3
        // + 2 = 5 and the check digit 5. A sum of 155 gives 10, so u is 0 and the digit is 0.
        const int u = (soma / 10 % 10 + soma % 10) % 10;
        const int dv = u == 0 ? 0 : 10 - u;
        return d(11) == dv;
    }
    case mdCPF: {
        // One digit repeated eleven times satisfies the check-digit arithmetic, so such numbers
        // have to be refused separately.
        if (s.size() < 11 || repetido(11) || !digitos(9)) return false;
        int soma = 0;
        // The weights run from 10 down to 2. For 111444777 the sum is 162, with remainder 8,
        // giving 3. The second pass uses 11 down to 3 and adds 3 times 2, which makes 204, with
        // remainder 6, giving 5, so the number ends in 35.
        for (int i = 0; i < 9; ++i) soma += d(i) * (10 - i);
        int r = soma % 11;
        const int dv1 = r < 2 ? 0 : 11 - r;
        soma = 0;
        for (int i = 0; i < 9; ++i) soma += d(i) * (11 - i);
        soma += dv1 * 2;
        r = soma % 11;
        const int dv2 = r < 2 ? 0 : 11 - r;
        return s[9] == QChar('0' + dv1) && s[10] == QChar('0' + dv2);
    }
    }
    return false;
}

bool TEditVyr::ValidarUF(const QString &uf)
{
    // The 27 federative units plus "EX", compared without regard to case.
    static const char *const kUFs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "GO", "ES", "MA",
                                       "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI", "RJ", "RN",
                                       "RS", "RO", "RR", "SP", "SC", "SE", "TO", "EX"};
    for (const char *u : kUFs)
        if (uf.compare(QLatin1String(u), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString TEditVyr::PrimeirasMaiusculas(const QString &texto)
{
    // Handles the first word and calls itself for the rest, so "MARIA  DOS SANTOS" gives "Maria
    // dos Santos" with single spaces. The listed particles stay in small letters wherever they
    // stand, even at the start.
    const QString s = Rtl::Trim(texto);
    const qsizetype sp = s.indexOf(QLatin1Char(' '));
    const QString primeira = sp < 0 ? s : Rtl::Trim(s.left(sp));
    const QString resto = sp < 0 ? QString() : Rtl::Trim(s.mid(sp + 1));
    QString palavra;
    const QString minuscula = AsciiLower(primeira);
    static const QStringList kParticulas = {QStringLiteral("do"), QStringLiteral("da"), QStringLiteral("dos"),
                                            QStringLiteral("das"), QStringLiteral("de"), QStringLiteral("e")};
    if (kParticulas.contains(minuscula)) palavra = minuscula;
    else if (!primeira.isEmpty()) palavra = AsciiUpper(primeira[0]) + AsciiLower(primeira.mid(1));
    if (resto.isEmpty()) return palavra;
    return palavra + QLatin1Char(' ') + PrimeirasMaiusculas(resto);
}

QString TEditVyr::NormalizarNumero(const QString &texto, const TFormatSettings &fs)
{
    QString s = Rtl::TrimRight(texto);
    // "1.234,5" becomes "1234,5". The two replacements below matter only for settings in which "."
    // or "," is neither separator: with a blank for thousands and "," for decimals, "12.5" becomes
    // "12,5".
    if (fs.ThousandSeparator != fs.DecimalSeparator) s.remove(fs.ThousandSeparator);
    if (fs.ThousandSeparator != QLatin1Char('.') && fs.DecimalSeparator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), fs.DecimalSeparator);
    if (fs.ThousandSeparator != QLatin1Char(',') && fs.DecimalSeparator != QLatin1Char(','))
        s.replace(QLatin1Char(','), fs.DecimalSeparator);
    // An empty field and a lone minus are texts a user can leave behind; both are made readable as
    // zero.
    if (s.isEmpty()) return QStringLiteral("0");
    if (s == QLatin1String("-")) return QStringLiteral("-0");
    return s;
}

double TEditVyr::LimitarValor(double v, const TValor &minimo, const TValor &maximo, int casas, bool erro)
{
    // An empty limit counts as 0, and equal limits mean no limit at all. With the maximum above
    // the minimum both hold, so an empty minimum with a maximum of 100 turns -5 into 0. A minimum
    // of 10 with a maximum of 0 limits only from below: 5 becomes 10 and 500 stays.
    const double mn = minimo.Vazio() ? 0 : minimo.AsDouble();
    const double mx = maximo.Vazio() ? 0 : maximo.AsDouble();
    double r = v;
    if (mn == mx) {
        r = v;
    } else if (mx > mn) {
        r = v < mn ? mn : v > mx ? mx : v;
    } else if (mx == 0) {
        r = v < mn ? mn : v;
    } else if (mn == 0) {
        r = v > mx ? mx : v;
    }
    // With erro set, a value outside the range is reported instead of being adjusted silently.
    if (erro && r != v) {
        const QString p = QStringLiteral("0.") + Zeros(casas);
        QString msg = QStringLiteral("Valor deve estar entre %d e %d");
        // Each replacement takes the first "%d" still present, so the minimum has to be filled in
        // before the maximum.
        msg.replace(msg.indexOf(QLatin1String("%d")), 2, Rtl::FormatFloat(p, mn));
        msg.replace(msg.indexOf(QLatin1String("%d")), 2, Rtl::FormatFloat(p, mx));
        throw ERangeError(msg);
    }
    return r;
}

double TEditVyr::LimitarValor(double v, bool erro) const
{
    return LimitarValor(v, FValorMinimo, FValorMaximo, FCasasDecimais, erro);
}

void TEditVyr::ChecarLimites()
{
    if (!FChecarAoSair) return;
    // Throws when the number is out of range, but only with FChecarAoSair on. Without it,
    // AplicarLimites brings the value into range: with limits of 0 and 100, 150 becomes 100.
    LimitarValor(Rtl::StrToFloat(NormalizarNumero(Text())), true);
}

void TEditVyr::AplicarLimites()
{
    const double v = LimitarValor(Rtl::StrToFloat(NormalizarNumero(Text())), false);
    FValor = TValor(v);
    SetValor(FValor);
}

void TEditVyr::NormalizarDataHora()
{
    const QString texto = Text();
    // Positions count from 1 in "dd/mm/yyyy hh:nn:ss": day 1, month 4, year 7, hour 12, minutes
    // 15, seconds 18. Joining the parts and trimming them leaves an empty text when nothing was
    // typed.
    auto parte = [&](int from1, int len) { return texto.mid(from1 - 1, len); };
    auto hora = [](const QString &t) { return HoraDasPartes(t); };
    auto data = [](const QString &d) {
        return Rtl::StrToDate(d.mid(0, 2) + QLatin1Char('/') + d.mid(2, 2) + QLatin1Char('/') + d.mid(4, 4));
    };
    try {
        switch (FTipoCampo) {
        case tcDate: {
            const QString d = Rtl::Trim(parte(1, 2) + parte(4, 2) + parte(7, 4));
            if (!d.isEmpty()) SetText(Rtl::DateToStr(data(d)));
            break;
        }
        case tcDateTime: {
            const QString t = Rtl::Trim(parte(12, 2) + parte(15, 2) + parte(18, 2));
            const QString d = Rtl::Trim(parte(1, 2) + parte(4, 2) + parte(7, 4));
            const TDateTime dia = d.isEmpty() ? 0 : data(d);
            TDateTime h = 0;
            if (!t.isEmpty()) h = hora(t);
            else if (FDefaultTimeStart) h = Rtl::EncodeTime(0, 0, 1, 0);
            else if (FDefaultTimeEnd) h = Rtl::EncodeTime(23, 59, 59, 0);
            // Without a date the text stays as typed. The time is written back only under the
            // tmDataHora mask, since other fields show the date alone.
            if (dia > 0) SetText(FTipoMascara == tmDataHora ? Rtl::DateTimeToStr(dia + h) : Rtl::DateToStr(dia));
            break;
        }
        case tcTime: {
            const QString t = Rtl::Trim(parte(1, 2) + parte(4, 2) + parte(7, 2));
            if (!t.isEmpty()) SetText(Rtl::FormatDateTime(FS().LongTimeFormat, hora(t)));
            break;
        }
        default: break;
        }
    } catch (const EConvertError &) {
        // With the exit check off, an unreadable date or time simply stays in the field.
        if (!FChecarAoSair) return;
        const QString mantido = texto;
        SetText(QString());
        // The cleared field holds nothing of the user's: leaving it again must not find an
        // unfinished mask to refuse.
        FMaskModified = false;
        setModified(false);
        FocarCampo();
        throw Exception(QStringLiteral("Atenção! \r\n") + mantido
                        + (FTipoCampo == tcTime ? QStringLiteral(" não é uma hora válida.")
                                                : QStringLiteral(" não é uma data válida.")));
    }
}

void TEditVyr::DoExit()
{
    // Done first, so that the normal colour is back even when a check below throws; focusInEvent
    // sets the entry colour again if the focus returns.
    SetColor(FDefaultColor);

    // A field holding nothing but punctuation and blanks counts as empty and can be left without
    // being checked.
    if (FTipoMascara != tmNenhuma && !Rtl::Trim(RemoverPontuacao(Text())).isEmpty()) {
        auto falha = [this](const QString &msg) {
            FocarCampo();
            throw Exception(msg);
        };
        switch (FTipoMascara) {
        case tmCNPJ:
            if (!ValidarDocumento(Text(), mdCNPJ)) falha(QStringLiteral("Atenção! CNPJ inválido."));
            break;
        case tmCPF:
            if (!ValidarDocumento(Text(), mdCPF)) falha(QStringLiteral("Atenção! CPF inválido."));
            break;
        case tmCEI:
            if (!ValidarDocumento(Text(), mdCEI)) falha(QStringLiteral("Atenção! CEI inválido."));
            break;
        case tmTelefone:
            if (!TValidaTelefone::New()->ValidarNumero(Text(), ttFixo).Telefone()->Valido())
                falha(QStringLiteral("Número de Telefone Fixo inválido."));
            break;
        case tmCelular:
            if (!TValidaTelefone::New()->ValidarNumero(Text(), ttCelular).Telefone()->Valido())
                falha(QStringLiteral("Atenção! Número de Telefone Celular inválido."));
            break;
        case tmFoneNaoGeografico:
            if (!TValidaTelefone::New()->ValidarNumero(Text(), ttNaoGeografico).Telefone()->Valido())
                falha(QStringLiteral("Atenção! Número de Telefone Não Geográfico(0300/0500/0800/0900) inválido."));
            break;
        case tmData:
        case tmDataHora:
        case tmHora: NormalizarDataHora(); break;
        case tmUF:
            if (!ValidarUF(Text())) falha(QStringLiteral("Atenção! Unidade Federativa inválida"));
            break;
        default: break;
        }
    }

    if (FUpperLetterText && FTipoMascara == tmNenhuma) SetText(PrimeirasMaiusculas(Text()));
    if (FTipoCampo == tcDate || FTipoCampo == tcDateTime || FTipoCampo == tcTime) NormalizarDataHora();

    // Handlers see the checked and normalised text, but FAlterado still has its earlier value.
    // Text they write here takes part in the comparison that follows.
    emit Exited();

    // A primary key is never reported as changed.
    FAlterado = Text() != FOldValue && !FChavePrimaria;

    if (FTipoCampo == tcDecimal || FTipoCampo == tcInteiro) {
        try {
            // The check has to come before the adjustment, which would otherwise bring the value
            // into range and leave nothing to report.
            ChecarLimites();
            AplicarLimites();
        } catch (...) {
            selectAll();
            if (Ui::CanFocus(this)) FocarCampo();
            throw;
        }
        if (!Text().isEmpty()) {
            const double v = Rtl::StrToFloat(SemSeparadorMilhar(Text()));
            // Puts the grouping back that DoEnter removed: "1234,5" with two decimals becomes
            // "1.234,50".
            SetText(Rtl::FormatFloat(QStringLiteral("#,###,###,##0.") + Zeros(FCasasDecimais), v));
        }
    } else if (FTipoCampo == tcLargeInt) {
        if (!Text().isEmpty()) {
            // Goes through an int64 and not a double, so that all 19 digits survive.
            const int64_t v = LerInt64(SemSeparadorMilhar(Text()));
            SetText(Rtl::FormatLargeInt(QStringLiteral("#,###,###,###,###,###,##0.") + Zeros(FCasasDecimais), v));
        }
    }
}

// ---------------------------------------------------------------- values

TValor TEditVyr::Valor()
{
    // Reading an empty number field has a side effect: it writes "0" and selects it, so that
    // typing replaces it. This is why the method is not const.
    if ((FTipoCampo == tcDecimal || FTipoCampo == tcInteiro || FTipoCampo == tcLargeInt) && Text().isEmpty()) {
        SetText(QStringLiteral("0"));
        selectAll();
    }
    const QString s = SemSeparadorMilhar(Text());
    try {
        switch (FTipoCampo) {
        case tcDecimal: return TValor(Rtl::StrToFloat(s));
        case tcInteiro: return TValor(static_cast<int>(LerInt32(s)));
        case tcLargeInt: return TValor(static_cast<long long>(LerInt64(s)));
        case tcDate: return TValor(Date());
        case tcDateTime: return TValor::DataHora(DateTime());
        case tcTime: return TValor(Time());
        case tcTexto:
        case tcPath:
        case tcBoolean: return TValor(Text());
        }
    } catch (const Exception &) {
    }
    // Text that cannot be read yields 0 for these types instead of an exception, so callers such
    // as TextBD carry on with a zero.
    if (FTipoCampo == tcDecimal || FTipoCampo == tcInteiro || FTipoCampo == tcDate || FTipoCampo == tcDateTime
        || FTipoCampo == tcLargeInt)
        return TValor(0);
    return TValor(QString());
}

QString TEditVyr::Padrao(bool agrupado) const
{
    // With two decimals this is "0.00", or "#,###,###,##0.00" when grouped. In a pattern "," and
    // "." only mark grouping and decimals; the characters written come from the format settings.
    if (!agrupado) return QStringLiteral("0.") + Zeros(FCasasDecimais);
    if (FTipoCampo == tcLargeInt) return QStringLiteral("#,###,###,###,###,###,##0.") + Zeros(FCasasDecimais);
    return QStringLiteral("#,###,###,##0.") + Zeros(FCasasDecimais);
}

void TEditVyr::SetValor(const TValor &v)
{
    QString novo;
    switch (FTipoCampo) {
    case tcDecimal:
    case tcInteiro:
        FValor = v;
        // Grouping is used only while the field lacks the focus, matching the plain number that
        // DoEnter prepares for editing.
        novo = Rtl::FormatFloat(Padrao(!hasFocus()), v.AsDouble());
        break;
    case tcLargeInt:
        FValor = v;
        novo = Rtl::FormatLargeInt(Padrao(!hasFocus()), v.AsInt64());
        break;
    case tcTexto:
        FValor = v;
        novo = v.AsString();
        break;
    // Date, time, path and boolean fields take nothing from here; the date and time ones have
    // SetDate, SetDateTime and SetTime.
    default: return;
    }
    // Qt does not signal when the text stays the same, so Change is called directly and Changed is
    // emitted either way.
    if (novo == Text()) Change();
    else SetText(novo);
}

// The text of a date-and-time field; a time part made only of blanks and separators (a masked
// field holding a date at midnight) reads as no time.
QString TEditVyr::TextoDataHora() const
{
    const QString t = Text();
    // The date takes the first 10 characters. If what follows is only blanks and separators, it is
    // cut off, so that the parser does not meet a half-empty time.
    if (t.size() > 10) {
        const QString resto = t.mid(10);
        bool vazio = true;
        for (QChar c : resto)
            if (c != QLatin1Char(' ') && c != FS().TimeSeparator) vazio = false;
        if (vazio) return t.left(10);
    }
    return t;
}

TDateTime TEditVyr::Date() const
{
    TDateTime d = 0;
    // Unreadable text gives 0, which TextBD writes as NULL.
    if (FTipoCampo == tcDate) return Rtl::TryStrToDate(Text(), d) ? d : 0;
    if (FTipoCampo == tcDateTime) return Rtl::TryStrToDateTime(TextoDataHora(), d) ? d : 0;
    return 0;
}

void TEditVyr::SetDate(TDateTime v) { SetText(Rtl::DateToStr(v)); }

TDateTime TEditVyr::DateTime() const
{
    TDateTime d = 0;
    if (FTipoCampo == tcDate) return Rtl::TryStrToDate(Text(), d) ? d : 0;
    if (FTipoCampo != tcDateTime) return 0;
    const QString texto = Text();
    auto parte = [&](int from1, int len) { return texto.mid(from1 - 1, len); };
    try {
        const QString ds = Rtl::Trim(parte(1, 2) + parte(4, 2) + parte(7, 4));
        const QString ts = Rtl::Trim(parte(12, 2) + parte(15, 2) + parte(18, 2));
        const TDateTime dia = ds.isEmpty() ? 0
            : Rtl::StrToDate(ds.mid(0, 2) + QLatin1Char('/') + ds.mid(2, 2) + QLatin1Char('/') + ds.mid(4, 4));
        TDateTime h = 0;
        // Uses the same positions and default times as NormalizarDataHora but leaves the field
        // untouched, so the value can be read while the user is still typing.
        if (!ts.isEmpty()) h = HoraDasPartes(ts);
        else if (FDefaultTimeStart) h = Rtl::EncodeTime(0, 0, 1, 0);
        else if (FDefaultTimeEnd) h = Rtl::EncodeTime(23, 59, 59, 0);
        return SegundosInteiros(dia + h);
    } catch (const Exception &) {
        return 0;
    }
}

void TEditVyr::SetDateTime(TDateTime v)
{
    SetText(Rtl::FormatDateTime(FS().ShortDateFormat + QLatin1Char(' ') + FS().LongTimeFormat, v));
}

TDateTime TEditVyr::Time() const
{
    TDateTime t = 0;
    if (FTipoCampo == tcTime) return TentarHora(Text(), t) ? t : 0;
    if (FTipoCampo == tcDateTime) return Rtl::TryStrToDateTime(TextoDataHora(), t) ? Rtl::TimeOf(t) : 0;
    return 0;
}

void TEditVyr::SetTime(TDateTime v) { SetText(Rtl::FormatDateTime(FS().LongTimeFormat, v)); }

void TEditVyr::SetAlterado(bool v)
{
    FAlterado = v;
    // Clearing the flag makes the current text the new reference: DoExit then compares with it and
    // not with the text found on entry.
    if (!v) FOldValue = Text();
}

bool TEditVyr::FunChecaIE(const QString &IE, const QString &sUF) const
{
    // The leading "::" picks the free function; without it the method would call itself without
    // end.
    return ::FunChecaIE(IE, sUF);
}

// ---------------------------------------------------------------- SQL literals

// Quoted for the database in SGBD: MySQL reads a backslash as an escape inside a literal, so it is
// doubled there too, or a text ending in one would run past the closing quote.
QString TEditVyr::Literal(const QString &s) const
{
    if (FSGBD != tBDMySQL) return Rtl::QuotedStr(s);
    QString e = s;
    e.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return Rtl::QuotedStr(e);
}

QString TEditVyr::Cifrar(const QString &s) const
{
    if (FCriptografia == tcrMd5) return Rtl::QuotedStr(GeraMD5(s));
    if (FCriptografia == tcrPropria) return Rtl::QuotedStr(CriptografiaPropria(0, s));
    return Literal(s);
}

QString TEditVyr::TextBD()
{
    switch (FTipoCampo) {
    case tcTexto: {
        QString s = Rtl::Trim(Text());
        // FMaxLength restricts only what the user enters, so text written by the program is cut
        // here to fit the column.
        if (FMaxLength > 0) s = s.left(FMaxLength);
        if (s.isEmpty() && FChavePrimaria) return QStringLiteral("NULL");
        return Cifrar(s);
    }
    case tcPath: {
        QString s = Text();
        // Literal doubles the backslashes for MySQL by itself, so the unencrypted path is passed
        // on as it is. With encryption the doubling has to be in the text before it is encrypted.
        if (FCriptografia == tcrNenhuma) return Literal(s);
        if (FSGBD == tBDMySQL) s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        return Cifrar(s);
    }
    case tcDecimal:
    case tcInteiro:
    case tcLargeInt: {
        const TValor v = Valor();
        QString s;
        bool zero;
        if (FTipoCampo == tcLargeInt) {
            const int64_t i = v.AsInt64();
            zero = i == 0;
            s = Rtl::FormatLargeInt(Padrao(false), i);
        } else {
            const double d = v.AsDouble();
            zero = d == 0;
            s = Rtl::FormatFloat(Padrao(false), d);
        }
        // A zero in a primary key or an enabled foreign key means that no record is referred to.
        if ((FChavePrimaria || FChaveEstrangeira->Habilitado()) && zero) return QStringLiteral("NULL");
        // SQL wants a point: "1234,50" becomes "1234.50". The ungrouped pattern guarantees that no
        // thousand separators are in the way.
        s.replace(FS().DecimalSeparator, QLatin1Char('.'));
        return s;
    }
    case tcDate: {
        const TDateTime d = Date();
        if (d <= 0) return QStringLiteral("NULL");
        // MySQL gets the year first, the other databases the month first.
        return Rtl::QuotedStr(Rtl::FormatDateTime(FSGBD == tBDMySQL ? QStringLiteral("yyyy-mm-dd") : QStringLiteral("mm/dd/yyyy"), d));
    }
    case tcDateTime: {
        const TDateTime d = DateTime();
        if (d <= 0) return QStringLiteral("NULL");
        return Rtl::QuotedStr(Rtl::FormatDateTime(FSGBD == tBDMySQL ? QStringLiteral("yyyy-mm-dd hh:nn:ss")
                                                            : QStringLiteral("mm/dd/yyyy hh:nn:ss"), d));
    }
    case tcTime: {
        const TDateTime t = Time();
        if (t <= 0) return QStringLiteral("NULL");
        return Rtl::QuotedStr(Rtl::FormatDateTime(QStringLiteral("hh:nn:ss"), t));
    }
    case tcBoolean: break;
    }
    return {};
}

// valor is used only by text fields; numbers, dates and times are taken from the field itself. The
// percent signs go inside the quotes, so "Ana" with depois set gives 'Ana%'.
QString TEditVyr::PadraoLike(const QString &valor, bool antes, bool depois)
{
    const QString pct = QStringLiteral("%");
    auto padrao = [&](const QString &v) { return Literal((antes ? pct : QString()) + v + (depois ? pct : QString())); };
    switch (FTipoCampo) {
    case tcTexto:
        // Part of an encrypted text says nothing about part of the original, so the whole
        // encrypted value is returned without percent signs.
        if (FCriptografia != tcrNenhuma) return Cifrar(valor);
        return padrao(valor);
    case tcDecimal:
    case tcInteiro: {
        const double d = Valor().AsDouble();
        if ((FChavePrimaria || FChaveEstrangeira->Habilitado()) && d == 0) return QStringLiteral("NULL");
        QString s = Rtl::FormatFloat(Padrao(false), d);
        s.replace(FS().DecimalSeparator, QLatin1Char('.'));
        return padrao(s);
    }
    case tcDate: {
        TDateTime d = 0;
        if (!Rtl::TryStrToDate(Text(), d)) return QStringLiteral("NULL");
        // Here the year comes first for every database, unlike in TextBD.
        return padrao(Rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), d));
    }
    case tcDateTime: {
        TDateTime d = 0;
        if (!Rtl::TryStrToDateTime(TextoDataHora(), d)) return QStringLiteral("NULL");
        return padrao(Rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), d));
    }
    case tcTime: {
        TDateTime t = 0;
        if (!TentarHora(Text(), t)) return QStringLiteral("NULL");
        return padrao(Rtl::FormatDateTime(QStringLiteral("hh:nn:ss"), t));
    }
    case tcPath:
    case tcBoolean:
    case tcLargeInt: break;
    }
    return {};
}

// For a text field holding "x" the three give 'x%', '%x%' and '%x': begins with, contains and ends
// with.
QString TEditVyr::AsComeca() { return PadraoLike(Text(), false, true); }
QString TEditVyr::AsContem() { return PadraoLike(Text(), true, true); }
QString TEditVyr::AsTermina() { return PadraoLike(Text(), true, false); }
