#pragma once
// The updater's own window: the day's SQL log in a read-only memo.
#include <QString>
#include <QWidget>
#include <functional>

class QPlainTextEdit;

class TF_ARQUIVOSForm : public QWidget {
public:
    // `arquivoLog` names the day's SQL log; `aviso` shows a message (text, caption).
    TF_ARQUIVOSForm(std::function<QString()> arquivoLog, std::function<void(const QString &, const QString &)> aviso,
                    QWidget *parent = nullptr);
    // Show handler: the log's whole content, or a message when there is none today.
    void FORMSHOW();

    QPlainTextEdit *MEMOHISTORICO;

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::function<QString()> FArquivoLog;
    std::function<void(const QString &, const QString &)> FAviso;
};

// The day's SQL log: servidor + "LOG\\" + terminal + "LOGSQL" + YYYYMMDD + ".TXT".
QString ArquivoLogSQLDoDia(const QString &pastaServidor, const QString &terminal);
