#pragma once
// TFCORREIO: the internal mail composer. A new message to one user or to every member of a group,
// an answer or a forward from the reader, a telephone note on the operator's workstation; a stored
// message typed by number is shown, locked through its TR column, while it stays on the form.
// Main thread only.
#include "UCORREIO.Gravacao.h"
#include "UCORREIOVER.h"
#include <QDialog>
#include <QPointer>
#include <QString>
#include <deque>

class QComboBox;
class QTextCharFormat;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolBar;
class QToolButton;
class QWidget;
class TEditData;
class TEditVyr;

class TFCORREIO : public QDialog {
    Q_OBJECT
public:
    explicit TFCORREIO(QWidget *parent = nullptr);
    ~TFCORREIO() override;

    // The form holds a new message to be written; answering; forwarding.
    bool WINCLUSAO = false;
    bool Respondendo = false;
    bool Encaminhando = false;

    QWidget *PAINELOPCOES;
    QPushButton *BOTAOGRAVAR, *BOTAOCANCELAR, *BOTAOEXCLUIR, *BOTAOLOCALIZAR, *BOTAOLISTAGEM;
    QLineEdit *EDITCONTROLE;
    QComboBox *CBPRIORIDADE;
    QLineEdit *EDITPARAUSRNOME, *EDITPARAUSRGRUPO, *EDITTITULO, *EDITDEUSRNOME;
    TEditData *EditData;
    TEditVyr *EDITHORA;
    QLineEdit *EDITIDLIDA, *EDITIDDATA, *EDITIDHORA, *EDITUSUARIO;
    QPushButton *SpeedButton1, *SpeedButton2;
    QTextEdit *redtOBSERVACOES2;
    QToolBar *ToolBar1;
    QToolButton *ToolButtonNovo, *ToolButtonAbrir, *ToolButtonSalvar, *ToolButtonColar, *ToolButtonCopiar,
        *ToolButtonRecortar, *ToolButtonNegrito, *ToolButtonItalico, *ToolButtonSublinhado, *ToolButtonAliEsq,
        *ToolButtonAliCen, *ToolButtonJustificado, *btnFonte;
    QComboBox *ColorBoxCor;

    // The body's toolbar. "Novo" empties the body and starts its new text plain, whatever look the
    // body shown or opened before had. Open and save ask for the file through dlgOpen1/dlgSave1, the font
    // through FontDialog1 (shown modally, so a script can answer them).
    void ToolButtonNovoClick();
    void ToolButtonAbrirClick();
    void ToolButtonSalvarClick();
    // The toggles' pressed state onto the selection, or onto new text when nothing is selected.
    void EstiloClick();
    void ColorBoxCorSelect();
    void btnFonteClick();

    // The current row of dmLog's CORREIO set onto the controls.
    void ATUALIZAEDITS();
    // Opens the number of EDITCONTROLE on dmLog's CORREIO set, as far as this user may see it;
    // answers the row count.
    int PESQUISACODIGO();

    void EDITCONTROLEEnter();
    void EDITCONTROLEExit();
    void BOTAOGRAVARClick();
    void BOTAOCANCELARClick();
    void BOTAOEXCLUIRClick();
    // The mail search; the message current when it closes is shown and locked.
    void BOTAOLOCALIZARClick();
    // The list of the user's mail of the last 30 days (SUPERVISOR and VYRSISTEMAS: all of the
    // company) through the report engine.
    void BOTAOLISTAGEMClick();
    // The report engine's callbacks, called by name: the column titles, and the body.
    Q_INVOKABLE void CabecPag();
    Q_INVOKABLE void Relatorio();
    // The user look-up for the recipient (SpeedButton1) or the group (SpeedButton2).
    void LocalizaUsuario(bool grupo);
    // The telephone operator's set-up ("Telefone.ini"), for a new message only.
    void ModoTelefone();
    // The number whose lock this form holds; empty when none.
    const QString &ControleTravado() const { return FTravado; }

public:
    // Every way out (close, Esc, accept) ends here.
    void done(int r) override;
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *e) override;
    void customEvent(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormShow();
    // Today's date and time and the normal priority, for the message the form opens on.
    void DataHoraAtuais();
    void LimpaEdits();
    // The body's plain look for new text, the style buttons and the colour box with it.
    void CorpoSimples();
    void LiberaTrava();
    bool Trava(const QString &controle);
    // A refusal of the save: the field marked, the message, the focus back.
    void Recusa(QLineEdit *campo, const QString &texto, bool mensagemPrograma);
    bool DestinatarioValido();
    bool GrupoValido();
    void CriaBarraTexto(QWidget *grupo);
    // The keys that move between the fields or close the form; true when taken.
    bool Teclas(QObject *o, int tecla);
    // Onto the selection when there is one, else onto the attributes of new text.
    void AplicaFormato(const QTextCharFormat &f);

    QString FTravado;
    bool FMostrado = false;
};

// The open composer; null when none.
extern QPointer<TFCORREIO> FCORREIO;

// The reader answers and forwards through the composer, created on demand and freed when it closes.
class TComposicaoCorreio : public IComposicaoCorreio {
public:
    bool Aberto() override;
    void Adia(const TRespostaCorreio &resposta) override;
    // Then, once it has closed, each message put off meanwhile, one at a time.
    void Abre(const TRespostaCorreio &resposta) override;

private:
    void Mostra(const TRespostaCorreio &resposta);
    std::deque<TRespostaCorreio> FAdiadas;
};
