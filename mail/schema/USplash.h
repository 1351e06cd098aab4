#pragma once
// The borderless splash shown while the schema is checked: a picture and, along the bottom, the
// status line with what is being checked. One per process, created by the start-up.
#include "Ui.LinhaStatus.h"
#include <QString>
#include <QWidget>

class TFSplash : public QWidget {
public:
    explicit TFSplash(QWidget *parent = nullptr);

    // The picture of the program's folder: imgSplash.png kept in proportion, else LOGOEMP.BMP
    // stretched, else none.
    void FormCreate(const QString &pasta);
    // Replaces the picture with the database picture ImgSplashBD.jpg when the folder has it.
    void MostraImagemBanco(const QString &pasta);
    // Sets the status line and lets the window repaint and take input, a few dozen times a second.
    void DefineStatus(const QString &texto);
    QString Status() const;  // the whole text, as set

    QLabel *Image1;
    Ui::TLinhaStatus *StatusBar1;

private:
    bool Carrega(const QString &arquivo, bool proporcional);
};

// The process's splash; null until CriaSplash.
TFSplash *FSplash();
// The splash, created (not shown) when there is none; it lives until the program ends.
TFSplash &CriaSplash(const QString &pasta);
