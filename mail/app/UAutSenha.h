#pragma once
// The dialog "Autorizações especiais": an authoriser picks their name, types their password and,
// when asked, a justification; a grant is logged (LOG row, alert mail) before the dialog closes
// with OK. The entry points of a protected operation live here too, beside the dialog they open.
#include "uAutorizacao.h"
#include "uTelaPadrao.h"
#include <QPointer>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QPushButton;

class TFAutSenha : public TFormTelaPadrao {
    Q_OBJECT
public:
    explicit TFAutSenha(QWidget *parent = nullptr);
    ~TFAutSenha() override;

    ILogAutorizacao *FAutorizacao = nullptr;  // the request answered; not owned

    QGroupBox *GrpTexto;
    QTextEdit *memoTexto;  // a plain memo that can centre its text
    QLabel *lbl1;
    QComboBox *editNOME;
    QLabel *lbl2;
    QLineEdit *editSENHA;
    QGroupBox *GroupBox1;
    QPlainTextEdit *memoOBSERVACAO;
    QPushButton *BotaoCONFORMAR;
    QPushButton *BotaoCANCELAR;
    QLabel *LblDATA;

    void GravaLogAutorizacao();
    void BotaoCONFORMARClick();
    void BotaoCANCELARClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void statBarEmpDrawPanel(QPainter &canvas, int painel, const QRect &rect) override;

private:
    void FormShow();
    void CarregaAutorizadores();
    // A refusal of "&Autorizar": the message, the focus back.
    void Recusa(const QString &texto, QWidget *foco);
};

// The dialog while a request shows it.
extern QPointer<TFAutSenha> FAutSenha;

// Shows the dialog for the request (other windows disabled when desabilitaJanelas); true on a grant.
bool MostraAutSenha(ILogAutorizacao &a, bool desabilitaJanelas);

// The entry point of a protected operation: true when a grant is logged for the occurrence, the
// user is exempt for the form, or an authoriser consents now; a refusal is always told. The ninth
// argument is not consulted.
bool SolicitaAutorizacao(TTipoAutorizacao tipo, const QString &form, const QString &textoAutorizacao,
                         const QString &textoOcorrencia, const QString &controleOrigem, TDateTime dataOrigem,
                         const QString &horaOrigem, TColor cor, bool naoConsultado, const QString &paraUsrGrupo,
                         const QString &paraUsrNome);
