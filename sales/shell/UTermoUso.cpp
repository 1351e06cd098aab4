/*
 * Loads the terms document each time the dialog is shown and lets it be accepted once it is on
 * screen. FormShow takes the local file, fetching it first when it is missing, parses its RTF into
 * the text view and sets FCarregado. That flag and the tick box together enable the accept button,
 * whose click has TValidacaoTermosDeUso record the acceptance before the dialog closes with mrOk.
 * A refusal is shown as a warning and leaves the dialog open.
 */
#include "UTermoUso.h"

#include "Rtf.Reader.h"
#include "Rtl.Exception.h"
#include "Rtl.Graphics.h"
#include "Tarvondo.ValidacaoTermoDeUso.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

TFormTermoUso::TFormTermoUso(QWidget *aOwner, bool aNecessarioAceitar, TDadosSessao &aSessao)
    : QDialog(aOwner), FSessao(aSessao), FNecessarioAceitar(aNecessarioAceitar)
{
    setObjectName(QStringLiteral("FormTermoUso"));
    setWindowTitle(QStringLiteral("Tarvondo - Termo de Uso"));
    resize(784, 483);
    setMinimumSize(800, 450);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    auto *titulo = Ui::Make<QLabel>(this, QStringLiteral("labelTitulo"), QStringLiteral("Termo de Uso"));
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setMinimumHeight(40);
    titulo->setAutoFillBackground(true);
    Ui::FillBackground(titulo, Ui::Color(3812589));
    Ui::SetTextColor(titulo, Ui::Color(clWhite));
    l->addWidget(titulo);

    TermoUso = Ui::Make<QTextEdit>(this, QStringLiteral("TermoUso"));
    TermoUso->setReadOnly(true);
    TermoUso->setFrameShape(QFrame::NoFrame);
    TermoUso->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TermoUso->setFont(Ui::WindowsFont(QStringLiteral("Courier New"), 10));
    TermoUso->document()->setDocumentMargin(10);
    l->addWidget(TermoUso, 1);

    painelAceitarTermo = Ui::Make<QWidget>(this, QStringLiteral("painelAceitarTermo"));
    auto *p = new QHBoxLayout(painelAceitarTermo);
    CheckBoxTermoUso = Ui::Make<QCheckBox>(painelAceitarTermo, QStringLiteral("CheckBoxTermoUso"),
                                           QStringLiteral("Eu li e concordo com os termos e condições de uso."));
    auto *cancelar = Ui::Make<QPushButton>(painelAceitarTermo, QStringLiteral("BotaoCancelar"), QStringLiteral("&Cancelar"));
    BotaoAceitar = Ui::Make<QPushButton>(painelAceitarTermo, QStringLiteral("BotaoAceitar"), QStringLiteral("&Aceitar"));
    BotaoAceitar->setEnabled(false);
    // Enter while reading accepts once that is allowed; it never refuses the terms (which ends the program).
    BotaoAceitar->setDefault(true);
    p->addWidget(CheckBoxTermoUso);
    p->addStretch(1);
    p->addWidget(cancelar);
    p->addWidget(BotaoAceitar);
    l->addWidget(painelAceitarTermo);
    // Without the need to accept, the tick box and both buttons disappear together, since they all
    // sit on this panel.
    painelAceitarTermo->setVisible(FNecessarioAceitar);

    // The clicked signal comes from the user's action only; a tick set by code would need its own
    // call to CheckBoxTermoUsoClick.
    connect(CheckBoxTermoUso, &QCheckBox::clicked, this, [this] { CheckBoxTermoUsoClick(); });
    connect(BotaoAceitar, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BotaoAceitarClick(); }); });
    connect(cancelar, &QPushButton::clicked, this, [this] { done(Ui::mrCancel); });
}

void TFormTermoUso::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Ui::Guarded([this] { FormShow(); });
}

void TFormTermoUso::FormShow()
{
    const QString arquivo = TValidacaoTermosDeUso::ArquivoTermo();
    // A file already present is used as it stands. When fetching leaves no file, the open below
    // fails and throws before FCarregado is set, so the button stays disabled.
    if (!QFile::exists(arquivo)) TValidacaoTermosDeUso(FSessao).ObterTermoDeUso();
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Cannot open file \"%1\".").arg(arquivo));
    Rtf::LerRtf(f.readAll(), *TermoUso->document());
    FCarregado = true;
    // Loading changes one of the two conditions of the accept button, so its state is worked out
    // again here.
    CheckBoxTermoUsoClick();
}

void TFormTermoUso::CheckBoxTermoUsoClick()
{
    // Terms never shown cannot be accepted.
    BotaoAceitar->setEnabled(FCarregado && CheckBoxTermoUso->isChecked());
}

void TFormTermoUso::BotaoAceitarClick()
{
    TValidacaoTermosDeUso termos(FSessao);
    // Only a true result closes with mrOk. On false the tick stays set and the button enabled, so
    // the user can try again or cancel.
    if (termos.AceitarTermo()) {
        done(Ui::mrOk);
        return;
    }
    Ui::Messages().Show({Ui::mtWarning, QString(),
                         QStringLiteral("O aceite do termo de uso não foi registrado: ") + termos.MotivoRecusa(),
                         Ui::Btn(Ui::mbOK), Ui::mbOK});
}
