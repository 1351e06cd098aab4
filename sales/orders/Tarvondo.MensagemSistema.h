#pragma once
// The system-message window: a title strip over a read-only rich-text box that shows a longer text
// (the freight rule, the system requirements). Escape closes it.
#include <QDialog>
#include <QString>

class QLabel;
class QTextEdit;

class TMsg_Sistema : public QDialog {
    Q_OBJECT
public:
    explicit TMsg_Sistema(QWidget *AOwner);

    QString LMsg_Sistema;  // the text to show: rich text when it starts with "{\rtf", else plain

    QLabel *LabelMensagem;
    QTextEdit *Mensagem;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();
};
