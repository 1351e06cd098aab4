#pragma once
// The notice form "Comunicado importante": one picture filling the form, centred; Escape closes it.
#include <QDialog>

class QLabel;

class TFMSGSISTEMA1 : public QDialog {
    Q_OBJECT
public:
    explicit TFMSGSISTEMA1(QWidget *AOwner = nullptr);
    QLabel *Image1;  // the picture; a plain panel until one is set
};
