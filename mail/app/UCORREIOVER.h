#pragma once
// TFCORREIOVER: the mail reader. Shows the CORREIO rows its owner appends to CORREIOCDS one at a
// time and lets the recipient acknowledge, postpone, answer or forward them. Embedded in the tray
// window, or modal (telephone notes, a message found by the search). Main thread only.
#include "uComponentesDB.h"
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QTextEdit;
class TDBNewNavigator;
class TEditData;
class TEditVyr;

// What the reader hands the composer when answering or forwarding.
struct TRespostaCorreio {
    bool Respondendo = false;
    bool Encaminhando = false;
    QString Para;    // answer only: the author of the message
    QString Titulo;  // "Re: " or "Enc: " and the title
    QString Corpo;   // two empty lines, the "Em ... escreveu:" line and the plain text
    // The reader's window, which the composer opens over while it is on screen: a window manager
    // keeps a dialog above the window it belongs to, also above a reader that stays on top.
    QPointer<QWidget> Sobre;
    // The same answer, from whichever window it was asked.
    bool operator==(const TRespostaCorreio &o) const
    {
        return Respondendo == o.Respondendo && Encaminhando == o.Encaminhando && Para == o.Para && Titulo == o.Titulo &&
               Corpo == o.Corpo;
    }
};

// Told when an answer or forward is asked for while another message is being written.
extern const QString TextoComposicaoOcupada;

// The mail composer as the reader opens it.
class IComposicaoCorreio {
public:
    virtual ~IComposicaoCorreio() = default;
    // Whether the composer is open now.
    virtual bool Aberto() = 0;
    // Keeps an answer or forward asked for while the composer is open, to open once it has closed:
    // the message being written there stays as it is.
    virtual void Adia(const TRespostaCorreio &resposta) = 0;
    // Creates the composer for a new message with these contents and shows it modally.
    virtual void Abre(const TRespostaCorreio &resposta) = 0;
};
// The composer in use (none until the program hands one in).
void DefineComposicaoCorreio(std::shared_ptr<IComposicaoCorreio> composicao);
IComposicaoCorreio *ComposicaoCorreio();

// What the last acknowledge does to the program (the tray window minimises it).
void DefineMinimizaAplicacao(std::function<void()> minimiza);

class TFCORREIOVER : public QDialog {
    Q_OBJECT
public:
    explicit TFCORREIOVER(QWidget *parent = nullptr);
    ~TFCORREIOVER() override;

    QWidget *painelCorreio, *painelHeader, *painelBody, *painelTelefone, *painelFooter;
    TEditVyr *EDITUSUARIO;
    TEditData *EDITDATA;
    TEditVyr *EDITHORA;
    TEditVyr *EDITPRIORIDADE;
    QLabel *lblTITULO;
    QLabel *imgTelefone;
    QTextEdit *redtOBSERVACOES2;
    TDBNewNavigator *DBNewNavigator1;
    QLabel *Label1;
    QPushButton *BOTAOCIENTE, *BOTAODEPOIS, *BOTAORESPONDER, *BOTAOENCAMINHAR;
    QMenu *PopupMenu1;
    QAction *Avisardaqui05min1, *Avisardaqui15min1, *Avisardaqui30min1, *Avisardaqui60min1, *Avisardaqui4horas1,
        *Avisardaqui12horas1;

    // The mail data set: the columns of CORREIO, indexed on CONTROLE; the owner appends to it.
    TSQLQuery CORREIO{QStringLiteral("CORREIO")};
    TDataSetProvider CORREIODSP{QStringLiteral("CORREIODSP"), &CORREIO};
    TClientDataSet CORREIOCDS{QStringLiteral("CORREIOCDS")};
    // The data source: while off, the controls do not follow the data set.
    bool CORREIODSEnabled() const { return FFonteLigada; }
    void SetCORREIODSEnabled(bool v);

    QString WCONTROLE;

    void ATUALIZAEDITS();
    void AdiarLeitura(int minutos);
    void BOTAOCIENTEClick();
    void BOTAODEPOISClick();
    void BOTAORESPONDERClick();
    void BOTAOENCAMINHARClick();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void FormCreate();
    void FormShow();
    void CORREIOCDSAfterScroll();
    void Responde(bool encaminhar);
    // The current row leaves the local set; the reader closes when none is left.
    bool RetiraAtual();
    bool FFonteLigada = true;
};
