#pragma once
// The older notice form of the sales program: three lines of text on a yellow ground; Enter,
// Escape or a click anywhere closes it.
#include <QDialog>

class QLabel;

class TF_MSG : public QDialog {
    Q_OBJECT
public:
    explicit TF_MSG(QWidget *AOwner = nullptr);

    QLabel *Label1, *Label2, *Label3;

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
};
