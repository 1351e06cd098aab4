#pragma once
// TF_MENU: the main window of the mail program. It lives in the notification area: its start-up
// checks the user and the company and embeds the mail reader, two timers poll CORREIO for new mail
// and telephone notes, and the tray icon brings waiting mail to the screen. Main thread only.
#include "UCORREIOVER.h"
#include "Ui.Tray.h"
#include <QCoreApplication>
#include <QPointer>
#include <functional>
#include <QWidget>
#include <memory>

class QTimer;

class TF_MENU : public QWidget {
    Q_OBJECT
public:
    explicit TF_MENU(QWidget *parent = nullptr);
    ~TF_MENU() override;

    QTimer *timerCorreioGeral;
    QTimer *timerCorreioLigacao;
    QTimer *TimerInicial;
    std::unique_ptr<Ui::ITrayNotifier> TrayIcon1;
    // Ends the message loop once the window closed (tests watch it instead).
    std::function<void()> Encerra = [] { QCoreApplication::exit(0); };

    // The embedded reader (none before the start-up made it) and the telephone reader on screen.
    TFCORREIOVER *Leitor() const { return FCORREIOVER; }
    TFCORREIOVER *LeitorTelefone() const;

    void ForcaExibicao();
    void TimerInicialTimer();
    void timerCorreioGeralTimer();
    void timerCorreioLigacaoTimer();
    void ApplicationEvents1Minimize();
    void ApplicationEvents1Restore();
    void TrayIcon1Click();

    // The new-mail poll's statements for the user, the rows found appended to the reader (its data
    // source left off); false when none was found.
    static bool BuscaNovas(TFCORREIOVER &leitor, const QString &usuario);
    // The statements of the polls, one line each.
    static QStringList SqlPendentes(const QString &usuario);
    static QStringList SqlNovas(const QString &usuario, int pendentes);
    static QStringList SqlTelefone(const QString &usuario);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void Inicia();
    // From the start-up on, showing the window puts it on the screen.
    void PoeNaTela();
    // Hidden into the notification area; minimised where there is none.
    void VaiParaABandeja();
    // Runs a poll's turn; a failure is shown before the turn ends.
    void Turno(const std::function<void()> &passo);
    bool TurnoImpedido() const;
    void NovasMensagens();
    void NotasTelefone();
    TFCORREIOVER *FCORREIOVER = nullptr;
    QPointer<TFCORREIOVER> LCorreioLigacao;
    bool FFalhaNaTela = false;  // a poll's failure is on the screen
    bool FInicioComecou = false;  // the start-up has been entered (it runs once)
};

// The main window while it exists.
TF_MENU *F_MENU();
