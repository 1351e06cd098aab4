/*
 * Shows one message text, rich or plain, in a read-only box under a coloured title strip. The
 * caller puts the text into LMsg_Sistema before showing the window; a later change appears only at
 * the next show event, which loads the text again and centres the window.
 */
#include "Tarvondo.MensagemSistema.h"

#include "Rtf.Reader.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

TMsg_Sistema::TMsg_Sistema(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("Msg_Sistema"));
    resize(714, 440);
    Ui::FillBackground(this, Ui::Color(0xDBDBDB));
    const QFont fonte = Ui::WindowsFont(QStringLiteral("Tahoma"), 21);

    // The strip on top (alTop) and the text box filling the rest within 10-pixel margins.
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    LabelMensagem = Ui::Make<QLabel>(this, QStringLiteral("LabelMensagem"), QStringLiteral("Mensagem do Sistema"));
    LabelMensagem->setFont(fonte);
    LabelMensagem->setAlignment(Qt::AlignCenter);
    Ui::FillBackground(LabelMensagem, Ui::Color(0x3A2CED));
    coluna->addWidget(LabelMensagem);

    auto *margem = new QVBoxLayout;
    margem->setContentsMargins(10, 10, 10, 10);
    Mensagem = Ui::Make<QTextEdit>(this, QStringLiteral("Mensagem"));
    Mensagem->setReadOnly(true);
    Mensagem->setFrameShape(QFrame::NoFrame);
    Mensagem->setFont(fonte);
    Mensagem->document()->setDefaultFont(fonte);
    Mensagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    margem->addWidget(Mensagem);
    coluna->addLayout(margem, 1);
}

void TMsg_Sistema::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    Ui::Guarded([this] { FormShow(); });
}

void TMsg_Sistema::FormShow()
{
    // The RTF test and the RTF reader both work on bytes, while plain text goes into the box
    // straight from the string.
    const QByteArray bytes = LMsg_Sistema.toUtf8();
    if (Rtf::EhRtf(bytes))
        // The box reads a text that starts as rich text as rich text; RTF itself is ASCII.
        Rtf::LerRtf(bytes, *Mensagem->document());
    else
        Mensagem->setPlainText(LMsg_Sistema);
    // The parent's centre less half this window's size gives the top left corner: for a centre of
    // (960, 540), the 714 by 440 window moves to (604, 321).
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
}
