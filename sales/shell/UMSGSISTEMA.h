#pragma once
// The notice form "Aviso sistema tarvondo": one picture filling the form, centred; Escape closes it.
#include <QDialog>

class QLabel;

// Gives a notice form its name, caption and the centred picture that fills it.
QLabel *FormDeFigura(QDialog &form, const QString &nome, const QString &titulo);

class TFMSGSISTEMA : public QDialog {
    Q_OBJECT
public:
    explicit TFMSGSISTEMA(QWidget *AOwner = nullptr);
    QLabel *Image1;  // the picture; a plain panel until one is set
};
