#pragma once
// The list-choice field of the forms: a combo box with a sorted item list, a value cut to a
// maximum length, the value as a quoted SQL text, and a required flag shown on the form's caption
// label of the field.
#include <QComboBox>
#include <QLabel>
#include <QPointer>

#include "Ui.Types.h"

class TComboBoxVyr : public QComboBox {
    Q_OBJECT
public:
    // The placement shared with the edit control.
    using TLabelPosition = Ui::TLabelPosition;
    static constexpr TLabelPosition lpAbove = Ui::lpAbove;
    static constexpr TLabelPosition lpBelow = Ui::lpBelow;
    static constexpr TLabelPosition lpLeft = Ui::lpLeft;
    static constexpr TLabelPosition lpRight = Ui::lpRight;
    enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

    // loading: created while a form description is read (as the controls of an embedded frame):
    // list-only with upper-case items.
    explicit TComboBoxVyr(QWidget *parent = nullptr, bool loading = false);
    ~TComboBoxVyr() override;

    QLabel *EditLabel() const { return FEditLabel; }
    void SetupInternalLabel();
    TLabelPosition LabelPosition() const { return FLabelPosition; }
    void SetLabelPosition(TLabelPosition v);
    int LabelSpacing() const { return FLabelSpacing; }
    void SetLabelSpacing(int v);
    QLabel *LabelTitulo() const { return FLabelTitulo; }
    void SetLabelTitulo(QLabel *v) { FLabelTitulo = v; }
    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &v) { FFieldName = v; }
    bool Redimensionar() const { return FRedimensionar; }
    void SetRedimensionar(bool v);
    bool Requerido() const { return FRequerido; }
    void SetRequerido(bool v);
    bool ExibirNoGrid() const { return FExibirNoGrid; }
    void SetExibirNoGrid(bool v) { FExibirNoGrid = v; }
    bool GravarNoBD() const { return FGravarNoBD; }
    void SetGravarNoBD(bool v) { FGravarNoBD = v; }

    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle v);
    bool UpperCase() const { return FUpperCase; }
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int v);
    bool Loading() const { return FLoading; }
    void EndLoading() { FLoading = false; }  // the form description has been read

    QString Value() const;
    void SetValue(const QString &v);
    QString TextBD() const;

    void SetBounds(int left, int top, int width, int height);

signals:
    // The form's change and select events.
    void Change();
    void Select();

protected:
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void AjustarLarguraCombo();
    void AtualizarMarcaRequerido();
    void PosicionarLabel();
    void DoSelect();
    void OrdenarItens();

    QPointer<QLabel> FEditLabel;  // owned, positioned only, never shown; may be destroyed by others
    TLabelPosition FLabelPosition = lpLeft;
    int FLabelSpacing = 3;
    QString FFieldName;
    bool FRedimensionar = false;
    bool FRequerido = false;
    QPointer<QLabel> FLabelTitulo;
    bool FExibirNoGrid = false;
    bool FGravarNoBD = false;
    TComboBoxStyle FStyle = csDropDown;
    bool FUpperCase = false;
    int FMaxLength = 0;
    bool FLoading = false;
    bool FOrdenando = false;
    bool FEstavaVazio = false;
    QString FTextoAntes;
};
