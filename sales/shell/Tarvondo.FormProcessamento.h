#pragma once
// The busy window: an animation ("loading.gif" from the current folder, when there is one) above
// "Processando...", filling its parent while shown.
#include <QWidget>

class QLabel;
class QMovie;

class TFormProcessamento : public QWidget {
    Q_OBJECT
public:
    explicit TFormProcessamento(QWidget *AOwner);

    QWidget *Panel1;
    QLabel *ACBrGIF1;    // shows the animation; empty without a picture
    QLabel *Label1;
    QMovie *Animacao = nullptr;  // null when "loading.gif" is missing or unreadable

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
};
