#pragma once
// TEditVyr: the single-line data-entry field of both programs. A masked edit with a caption label,
// a field type that decides how its text reads as a value and as an SQL literal, a mask kind for
// document and phone numbers, dates and state codes, numeric bounds and the checks that run when
// the user leaves it.
#include "Rtl.DateTime.h"
#include "Rtl.Exception.h"
#include "Rtl.Graphics.h"
#include "Rtl.Sgbd.h"
#include "Rtl.SysUtils.h"
#include "Ui.BoundLabel.h"
#include "Ui.EditMask.h"
#include "Ui.Focus.h"
#include "Ui.Types.h"

#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

using Ui::TAlignment;
using Ui::TBiDiMode;
using Ui::TEditCharCase;
using Ui::TLabelPosition;
using Ui::lpAbove;
using Ui::lpBelow;
using Ui::lpLeft;
using Ui::lpRight;

enum TTipoCampo { tcTexto, tcPath, tcDecimal, tcInteiro, tcDate, tcDateTime, tcTime, tcBoolean, tcLargeInt };
enum TTipoMascara {
    tmNenhuma, tmCNPJ, tmCPF, tmCEP, tmDDD, tmTelefone, tmCelular, tmFoneNaoGeografico, tmTituloEleitor,
    tmData, tmDataHora, tmHora, tmCEI, tmCEST, tmNCM, tmUF
};
enum TTipoCriptografia { tcrNenhuma, tcrMd5, tcrPropria };
enum TRestricaoLGPD { rlNaoSeAplica, rlDadoPessoal, rlDadoSensivel };
enum TTipoOfuscamento { toNaoSeAplica, toParcial, toTotal };

// The value of a field: nothing, a double, a 32-bit or 64-bit integer, a date-time or a text.
class TValor {
public:
    enum TTipo { vtVazio, vtDouble, vtInteger, vtInt64, vtDateTime, vtTexto };

    TValor() = default;
    TValor(double v) : FTipo(vtDouble), FDouble(v) {}
    TValor(int v) : FTipo(vtInteger), FInt(v) {}
    TValor(long v) : FTipo(vtInt64), FInt(v) {}
    TValor(long long v) : FTipo(vtInt64), FInt(v) {}
    TValor(const QString &v) : FTipo(vtTexto), FTexto(v) {}
    TValor(const char16_t *v) : TValor(QString::fromUtf16(v)) {}
    static TValor DataHora(TDateTime v);

    TTipo Tipo() const { return FTipo; }
    bool Vazio() const { return FTipo == vtVazio; }
    // Numbers and date-times as a double; a text read with the Brazilian settings (EConvertError);
    // nothing reads 0.
    double AsDouble() const;
    int64_t AsInt64() const;  // doubles rounded half away from zero
    QString AsString() const;
    bool operator==(const TValor &o) const;

private:
    TTipo FTipo = vtVazio;
    double FDouble = 0;
    int64_t FInt = 0;
    QString FTexto;
};

class TEditVyr;
class TComboBoxVyr;
class TChaveEstrangeira;
class TCamposFK;

// One column returned by a foreign-key look-up.
class TCampoFK {
public:
    explicit TCampoFK(TCamposFK *collection) : FCollection(collection) {}
    TCamposFK *Collection() const { return FCollection; }

    const QString &NomeCampo() const { return FNomeCampo; }
    void SetNomeCampo(const QString &v) { if (v != FNomeCampo) FNomeCampo = v; }
    const QString &TituloCampo() const { return FTituloCampo; }
    void SetTituloCampo(const QString &v) { if (v != FTituloCampo) FTituloCampo = v; }
    TTipoCampo TipoCampo() const { return FTipoCampo; }
    void SetTipoCampo(TTipoCampo v) { FTipoCampo = v; }
    TTipoMascara TipoMascara() const { return FTipoMascara; }
    void SetTipoMascara(TTipoMascara v) { FTipoMascara = v; }
    // The controls that receive the column's value; not owned, forgotten when they go.
    TEditVyr *EditReceptor() const { return FEditReceptor; }
    void SetEditReceptor(TEditVyr *v) { FEditReceptor = v; }
    TComboBoxVyr *ComboBoxReceptor() const { return FComboBoxReceptor; }
    void SetComboBoxReceptor(TComboBoxVyr *v) { FComboBoxReceptor = v; }
    bool OcultarNoGrid() const { return FOcultarNoGrid; }
    void SetOcultarNoGrid(bool v) { FOcultarNoGrid = v; }
    bool PadraoPesquisa() const { return FPadraoPesquisa; }
    void SetPadraoPesquisa(bool v) { FPadraoPesquisa = v; }
    // TituloCampo, or the item's class name when that is empty.
    QString DisplayName() const;
    // Copies NomeCampo and TituloCampo only.
    void Assign(const TCampoFK &source);

private:
    TCamposFK *FCollection;
    QString FNomeCampo;
    QString FTituloCampo;
    TTipoCampo FTipoCampo = tcTexto;
    TTipoMascara FTipoMascara = tmNenhuma;
    QPointer<TEditVyr> FEditReceptor;
    TComboBoxVyr *FComboBoxReceptor = nullptr;
    bool FOcultarNoGrid = false;
    bool FPadraoPesquisa = false;
};

// The columns returned by a foreign-key look-up, owned by their TChaveEstrangeira.
class TCamposFK {
public:
    explicit TCamposFK(TChaveEstrangeira *owner) : FOwner(owner) {}
    TCamposFK(const TCamposFK &) = delete;
    TCamposFK &operator=(const TCamposFK &) = delete;
    TChaveEstrangeira *Owner() const { return FOwner; }
    TCampoFK &Add();
    int Count() const { return static_cast<int>(FItems.size()); }
    TCampoFK &Items(int i) const { return *FItems.at(static_cast<size_t>(i)); }
    void SetItems(int i, const TCampoFK &value) { Items(i).Assign(value); }
    void Clear() { FItems.clear(); }

private:
    TChaveEstrangeira *FOwner;
    std::vector<std::unique_ptr<TCampoFK>> FItems;
};

// How a field refers to another table; forms read it, the control only uses Habilitado.
class TChaveEstrangeira {
public:
    explicit TChaveEstrangeira(QObject *owner = nullptr) : FOwner(owner), FCamposRetorno(this) {}
    TChaveEstrangeira(const TChaveEstrangeira &) = delete;
    TChaveEstrangeira &operator=(const TChaveEstrangeira &) = delete;
    QObject *Owner() const { return FOwner; }

    const QString &Tabela() const { return FTabela; }
    void SetTabela(const QString &v) { FTabela = v; }
    const QString &CampoChave() const { return FCampoChave; }
    void SetCampoChave(const QString &v) { FCampoChave = v; }
    TCamposFK &CamposRetorno() { return FCamposRetorno; }
    const TCamposFK &CamposRetorno() const { return FCamposRetorno; }
    bool Habilitado() const { return FHabilitado; }
    void SetHabilitado(bool v) { FHabilitado = v; }
    const QString &FiltroSQL() const { return FFiltroSQL; }
    void SetFiltroSQL(const QString &v) { FFiltroSQL = v; }
    const QString &AliasTabela() const { return FAliasTabela; }
    void SetAliasTabela(const QString &v) { FAliasTabela = v; }
    bool ExibirNoGrid() const { return FExibirNoGrid; }
    void SetExibirNoGrid(bool v) { FExibirNoGrid = v; }
    // The form class that maintains the referenced table (created through its invokable constructor).
    const QMetaObject *ClassFormManut() const { return FClassFormManut; }
    void SetClassFormManut(const QMetaObject *v) { FClassFormManut = v; }
    const QString &EmpID() const { return FEmpID; }
    void SetEmpID(const QString &v) { FEmpID = v; }
    bool ExibirNaPesquisa() const { return FExibirNaPesquisa; }
    void SetExibirNaPesquisa(bool v) { FExibirNaPesquisa = v; }
    const QString &CampoMultiEmpresa() const { return FCampoMultiEmpresa; }
    void SetCampoMultiEmpresa(const QString &v) { FCampoMultiEmpresa = v; }
    bool MultiEmpresa() const { return FMultiEmpresa; }
    void SetMultiEmpresa(bool v) { FMultiEmpresa = v; }

    // Copies the return fields (item by item), Habilitado, Tabela and CampoChave; nothing else.
    void Assign(const TChaveEstrangeira &source);

private:
    QObject *FOwner;
    QString FTabela;
    QString FCampoChave;
    TCamposFK FCamposRetorno;
    bool FHabilitado = false;
    QString FFiltroSQL;
    QString FAliasTabela;
    bool FExibirNoGrid = true;
    const QMetaObject *FClassFormManut = nullptr;
    QString FEmpID;
    bool FExibirNaPesquisa = false;
    QString FCampoMultiEmpresa;
    bool FMultiEmpresa = false;
};

// The caption label of a TEditVyr: whenever it sizes itself anew, the edit places it again.
class TBoundLabel : public Ui::TCustomBoundLabel {
public:
    TBoundLabel(TEditVyr *owner, QWidget *parent);
    TEditVyr *Owner() const { return FOwner; }

protected:
    void SizeChanged() override;

private:
    QPointer<TEditVyr> FOwner;
};

class TEditVyr : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditVyr(QWidget *parent = nullptr);
    ~TEditVyr() override;

    // The component name; the label is named "Label" followed by it.
    QString Name() const { return objectName(); }
    void SetName(const QString &name);

    // --- Label, layout, width
    TBoundLabel *EditLabel() const { return FEditLabel; }  // null once destroyed
    void SetupInternalLabel();
    TLabelPosition LabelPosition() const { return FLabelPosition; }
    void SetLabelPosition(TLabelPosition v);
    int LabelSpacing() const { return FLabelSpacing; }
    void SetLabelSpacing(int v);
    void SetBounds(int left, int top, int width, int height);
    void SetWidth(int w) { SetBounds(x(), y(), w, height()); }
    bool Redimensionar() const { return FRedimensionar; }
    void SetRedimensionar(bool v);
    // While loading, the writers of TipoCampo, TipoMascara, Redimensionar and Requerido only store.
    void BeginLoad() { FLoading = true; }
    void EndLoad() { FLoading = false; }
    bool Loading() const { return FLoading; }

    // --- Type, mask and checks
    TTipoCampo TipoCampo() const { return FTipoCampo; }
    void SetTipoCampo(TTipoCampo v);
    TTipoMascara TipoMascara() const { return FTipoMascara; }
    void SetTipoMascara(TTipoMascara v);
    int CasasDecimais() const { return FCasasDecimais; }
    void SetCasasDecimais(int v);
    const TValor &ValorMinimo() const { return FValorMinimo; }
    void SetValorMinimo(const TValor &v) { FValorMinimo = v; }
    const TValor &ValorMaximo() const { return FValorMaximo; }
    // Refuses a bound beyond the type's range ("Valor máximo permitido é ..."), keeping the old one.
    void SetValorMaximo(const TValor &v);
    bool ChecarAoSair() const { return FChecarAoSair; }
    void SetChecarAoSair(bool v) { FChecarAoSair = v; }
    bool UpperLetterText() const { return FUpperLetterText; }
    void SetUpperLetterText(bool v) { FUpperLetterText = v; }
    bool Requerido() const { return FRequerido; }
    void SetRequerido(bool v);
    bool MudaTabEnter() const { return FMudaTabEnter; }
    void SetMudaTabEnter(bool v) { FMudaTabEnter = v; }
    bool DefaultTimeStart() const { return FDefaultTimeStart; }
    void SetDefaultTimeStart(bool v);
    bool DefaultTimeEnd() const { return FDefaultTimeEnd; }
    void SetDefaultTimeEnd(bool v);

    // --- SQL
    TTipoCriptografia Criptografia() const { return FCriptografia; }
    void SetCriptografia(TTipoCriptografia v) { FCriptografia = v; }
    TTipoSGBD SGBD() const { return FSGBD; }
    void SetSGBD(TTipoSGBD v) { FSGBD = v; }
    bool ChavePrimaria() const { return FChavePrimaria; }
    void SetChavePrimaria(bool v) { FChavePrimaria = v; }
    TChaveEstrangeira &ChaveEstrangeira() { return *FChaveEstrangeira; }
    const TChaveEstrangeira &ChaveEstrangeira() const { return *FChaveEstrangeira; }
    void SetChaveEstrangeira(const TChaveEstrangeira &v) { FChaveEstrangeira->Assign(v); }

    // --- Stored for the form
    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &v) { FFieldName = v; }
    bool CampoDescricao() const { return FCampoDescricao; }
    void SetCampoDescricao(bool v);
    bool GravarNoBD() const { return FGravarNoBD; }
    void SetGravarNoBD(bool v) { FGravarNoBD = v; }
    bool ExibirNoGrid() const { return FExibirNoGrid; }
    void SetExibirNoGrid(bool v) { FExibirNoGrid = v; }
    bool Calculado() const { return FCalculado; }
    void SetCalculado(bool v) { FCalculado = v; }
    bool ManterNaTela() const { return FManterNaTela; }
    void SetManterNaTela(bool v) { FManterNaTela = v; }
    TRestricaoLGPD RestricaoLGPD() const { return FRestricaoLGPD; }
    void SetRestricaoLGPD(TRestricaoLGPD v) { FRestricaoLGPD = v; }
    TTipoOfuscamento Ofuscamento() const { return FOfuscamento; }
    void SetOfuscamento(TTipoOfuscamento v) { FOfuscamento = v; }

    // --- The masked edit
    QString EditMask() const { return FMask.MaskText(); }
    // Ui::EEditMaskError for a mask text that cannot be read; the edit keeps its mask then.
    void SetEditMask(const QString &mask);
    const Ui::TEditMask &Mask() const { return FMask; }
    // The text as forms read it: with a mask, as its save-literals field says.
    QString Text() const;
    void SetText(const QString &text);
    // The text on screen, blanks and literals included.
    QString EditText() const { return QLineEdit::text(); }
    void SetEditText(const QString &text);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int v);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode v);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase v) { FCharCase = v; }
    bool NumbersOnly() const { return FNumbersOnly; }
    void SetNumbersOnly(bool v) { FNumbersOnly = v; }
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TColor CorOnEnter() const { return FCorOnEnter; }
    void SetCorOnEnter(TColor v) { FCorOnEnter = v; }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool v) { setReadOnly(v); }
    // A number mask ("R$ ,0.000;-R$ ,0.000") that a number field's value is shown with while the
    // field is not being edited; empty shows the text itself. Text() stays the plain value.
    const QString &DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &v);
    // What the field shows now.
    QString DisplayText() const;

    // --- Typed values and literals
    TValor Valor();
    void SetValor(const TValor &v);
    TDateTime Date() const;
    void SetDate(TDateTime v);
    TDateTime DateTime() const;
    void SetDateTime(TDateTime v);
    TDateTime Time() const;
    void SetTime(TDateTime v);
    QString TextBD();
    QString AsComeca();
    QString AsContem();
    QString AsTermina();
    const QString &OldValue() const { return FOldValue; }
    QString NewValue() const { return Text(); }
    bool Alterado() const { return FAlterado; }
    void SetAlterado(bool v);

    // Whether IE is a valid state registration for the state code sUF.
    bool FunChecaIE(const QString &IE, const QString &sUF) const;

    // The steps that run when the field is left, in order; a failed check raises with its message
    // after asking for the focus back (see FocoDeVolta).
    void DoExit();
    // The steps that run when the field is entered.
    void DoEnter();
    // Whether the last failed exit asked for the focus back.
    bool FocoDeVolta() const { return FFocoDeVolta; }

    // The form's key handlers run before the control's own (a handler may change or clear the key).
    std::function<void(TEditVyr *, QChar &)> OnKeyPress;
    std::function<void(TEditVyr *, int &, Qt::KeyboardModifiers)> OnKeyDown;

    // --- Pure rules, open to tests and forms
    static QString MascaraDoTipo(TTipoMascara t);
    static QString RotuloDoTipo(TTipoMascara t);  // empty: the caption stays
    static int LarguraDoTipo(TTipoMascara t);     // characters; 0: the width stays
    static int LarguraPorTipoCampo(TTipoCampo t); // characters; 0: the width stays
    static QString PrimeirasMaiusculas(const QString &s);
    static QString RemoverPontuacao(const QString &s);
    enum TModoDocumento { mdCNPJ = 0, mdCEI = 1, mdCPF = 2 };
    static bool ValidarDocumento(const QString &s, TModoDocumento modo);
    static QString NormalizarNumero(const QString &s, const TFormatSettings &fs = Rtl::BrazilianFormat());
    // v clamped into [min, max] by the rules of unset and zero bounds; ERangeError when asked.
    static double LimitarValor(double v, const TValor &min, const TValor &max, int casas, bool erro);
    // The key a decimal field lets through for a key typed with the caret at `caret` (null: refused).
    static QChar FiltrarTeclaDecimal(const QString &text, int caret, int casas, QChar key,
                                     const TFormatSettings &fs = Rtl::BrazilianFormat());
    static bool ValidarUF(const QString &uf);

signals:
    void Entered();
    void Exited();
    void Changed();
    void DblClicked();

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

public:
    void setVisible(bool visible) override;

private:
    friend class TBoundLabel;
    void AjustarPosicaoRotulo();
    void AjustarLargura();
    void AtualizarRotulo();
    void ConfigurarTipoCampo();
    void AplicarAlinhamento();
    void Change();
    void DblClick();
    void KeyPressChar(QChar &key);
    void HandleKey(QKeyEvent *e);
    void TypeChar(QChar ch, QKeyEvent *e);
    void ValidateEdit();
    void NormalizarDataHora();
    void ChecarLimites();
    void AplicarLimites();
    double LimitarValor(double v, bool erro) const;
    void FocarCampo() { FFocoDeVolta = true; }
    int Espaco() const;  // characters the user may still type
    void SetMaskedEditText(const QString &editText, int cursor);
    QString Padrao(bool agrupado) const;
    QString Cifrar(const QString &s) const;
    QString Literal(const QString &s) const;
    QString PadraoLike(const QString &valor, bool antes, bool depois);
    QString TextoDataHora() const;

    QPointer<TBoundLabel> FEditLabel;
    TLabelPosition FLabelPosition = lpLeft;
    int FLabelSpacing = 6;
    int FCasasDecimais = 0;
    TValor FValor;
    TValor FValorMinimo;
    TValor FValorMaximo;
    bool FChecarAoSair = false;
    TTipoCampo FTipoCampo = tcTexto;
    TColor FDefaultColor = clWindow;
    TColor FCorOnEnter = clGradientActiveCaption;
    QString FFieldName;
    bool FChavePrimaria = false;
    bool FRequerido = false;
    bool FCampoDescricao = false;
    std::unique_ptr<TChaveEstrangeira> FChaveEstrangeira;
    TTipoMascara FTipoMascara = tmNenhuma;
    bool FUpperLetterText = false;
    bool FRedimensionar = true;
    bool FMudaTabEnter = false;
    TTipoCriptografia FCriptografia = tcrNenhuma;
    bool FGravarNoBD = true;
    bool FExibirNoGrid = true;
    TTipoSGBD FSGBD = tBDDesconhecido;
    QString FOldValue;
    bool FAlterado = false;
    bool FCalculado = false;
    bool FManterNaTela = false;
    bool FDefaultTimeEnd = false;
    bool FDefaultTimeStart = false;
    TRestricaoLGPD FRestricaoLGPD = rlNaoSeAplica;
    TTipoOfuscamento FOfuscamento = toNaoSeAplica;

    // The masked edit underneath.
    Ui::TEditMask FMask;
    QString FMaskOldEditText;
    bool FMaskModified = false;
    QString FLastEditText;
    int FMaxLength = 0;
    TAlignment FAlignment = Ui::taLeftJustify;
    TBiDiMode FBiDiMode = Ui::bdLeftToRight;
    TEditCharCase FCharCase = Ui::ecNormal;
    bool FNumbersOnly = false;
    TColor FColor = clWindow;
    bool FLoading = false;
    QString FDisplayFormat;
    // Draws the formatted value the way the field draws its own text.
    std::unique_ptr<QLineEdit> FVitrine;

    Ui::TEntryTracker FEntry;
    bool FFocoDeVolta = false;
    bool FVoltando = false;
};
