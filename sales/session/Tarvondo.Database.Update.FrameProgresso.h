#pragma once
// One table's progress in the download window: its title, the step's current message and a bar.
#include <QFrame>

class QLabel;
class QProgressBar;
class QWidget;

class TFrameDatabaseUpdateProgresso : public QFrame {
    Q_OBJECT

public:
    explicit TFrameDatabaseUpdateProgresso(QWidget *AOwner);

    int LastTopPosition() const { return y() + height() + 10; }
    // Shows the message and lets the window repaint (a click on the close button is handled here).
    void SetMensagemProgresso(const QString &aMensagem);
    void AvancarProgresso();
    // A new total resets the bar to 0; the same total keeps its position.
    void SetProgressoTotal(int aTotal);

    QLabel *LabelTitulo;
    QLabel *labelMensagem;
    QProgressBar *Progresso;

private:
    void AtualizarVisibilidadeProgresso();
    int FPasso = 0;  // the bar's step; 0 until the bar is first used
};
