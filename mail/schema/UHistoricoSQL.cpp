/*
 * Shows the current day's SQL log in a read-only memo. The constructor only builds the widgets and
 * keeps two callbacks; the file is read from showEvent through FORMSHOW, so the window has no
 * content until it is shown. ArquivoLogSQLDoDia composes a path of the kind the first callback
 * supplies.
 */
#include "UHistoricoSQL.h"
#include "Rtl.Cp1252.h"
#include <QDate>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TF_ARQUIVOSForm::TF_ARQUIVOSForm(std::function<QString()> arquivoLog,
                                 std::function<void(const QString &, const QString &)> aviso, QWidget *parent)
    : QWidget(parent, Qt::Window), FArquivoLog(std::move(arquivoLog)), FAviso(std::move(aviso)) {
    setObjectName(QStringLiteral("F_ARQUIVOS"));
    setWindowTitle(QStringLiteral("F_ARQUIVOS"));
    resize(485, 240);
    auto *l = new QVBoxLayout(this);
    auto *g = new QGroupBox(QStringLiteral("Histórico de comandos SQL"), this);
    g->setObjectName(QStringLiteral("GroupBox1"));
    l->addWidget(g);
    auto *gl = new QVBoxLayout(g);
    MEMOHISTORICO = new QPlainTextEdit(g);
    MEMOHISTORICO->setObjectName(QStringLiteral("MEMOHISTORICO"));
    MEMOHISTORICO->setReadOnly(true);
    MEMOHISTORICO->setFont(QFont(QStringLiteral("Courier New")));
    MEMOHISTORICO->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    gl->addWidget(MEMOHISTORICO);
}

void TF_ARQUIVOSForm::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    FORMSHOW();
}

// The path is asked for again at each show, so a window reopened after midnight can pick up the
// new day's file. An unset callback gives an empty name and takes the same route as a missing
// file.
void TF_ARQUIVOSForm::FORMSHOW() {
    QFile f(FArquivoLog ? FArquivoLog() : QString());
    if (f.fileName().isEmpty() || !f.exists() || !f.open(QIODevice::ReadOnly)) {
        if (FAviso) FAviso(QStringLiteral("Histórico de comandos SQL esta vazio!"), QStringLiteral("Aviso"));
        return;
    }
    MEMOHISTORICO->setPlainText(Rtl::FromCp1252(f.readAll()));
}

// Nothing is inserted before LOG, so the folder must bring its own trailing separator.
QString ArquivoLogSQLDoDia(const QString &pastaServidor, const QString &terminal) {
    return pastaServidor + QStringLiteral("LOG\\") + terminal + QStringLiteral("LOGSQL")
        + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".TXT");
}
