#pragma once
// TFUSRLOC: the user look-up of the composer. Lists the active users by name or by group prefix on
// F_DM's USR set; whatever row is current when it closes is the answer, also after Esc. Main thread
// only.
#include <QDialog>
#include <QPointer>
#include <QStringList>

class QLineEdit;
class QRadioButton;
class TDBGridVyr;

class TFUSRLOC : public QDialog {
    Q_OBJECT
public:
    explicit TFUSRLOC(QWidget *parent = nullptr);
    ~TFUSRLOC() override;

    QRadioButton *OPCNOM, *OPCGRU;
    QLineEdit *Edit1;
    TDBGridVyr *DBGrid1;

    void FormShow();
    // Runs the search for Edit1's text; an empty text keeps the list.
    void Edit1Exit();

public:
    // Every way out (close, Esc, accept) ends here.
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    bool FMostrado = false;
    QStringList FUltima;  // the last search run
};

extern QPointer<TFUSRLOC> FUSRLOC;

// The SQL of a search: by name or by group, the text as a quoted prefix.
QStringList SqlLocalizaUsuario(bool porGrupo, const QString &texto);
