/*
 * Shows the terms held by the session in a modal window and turns the user's answer into a bool.
 * The constructor builds the layout and ties the accept button to the check box; the text is
 * loaded when the window is shown. TTermoEnvioPedidoJanela creates the window for one question and
 * reads the dialog result.
 */
#include "UTermoEnvioPedido.h"

#include "Rtf.Reader.h"
#include "Rtl.Cp1252.h"
#include "Tarvondo.Sessao.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

// The last argument is unnamed and has no effect: true and false build the same window.
TFormTermoEnvioPedido::TFormTermoEnvioPedido(QWidget *AOwner, TDadosSessao &ASessao, bool) : QDialog(AOwner), FSessao(ASessao)
{
    setObjectName(QStringLiteral("FormTermoEnvioPedido"));
    setWindowTitle(QStringLiteral("Termo de Envio Primeiro Pedido Via Tarvondo"));
    // The starting size is also the smallest, so the text and the panel can't be squeezed below
    // it.
    setMinimumSize(800, 450);
    resize(800, 450);
    Ui::FillBackground(this, Ui::Color(clWhite));
    const QFont fonte = Ui::WindowsFont(QStringLiteral("Tahoma"), 10);

    // Title strip on top, the text filling the rest, the acceptance panel at the bottom.
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(8, 8, 8, 8);
    QFont titulo = Ui::WindowsFont(QStringLiteral("Tahoma"), 14);
    titulo.setBold(true);
    LabelTitulo = Ui::Make<QLabel>(this, QStringLiteral("LabelTitulo"), QStringLiteral("Termo de Envio Primeiro Pedido Via Tarvondo"));
    LabelTitulo->setFont(titulo);
    LabelTitulo->setAlignment(Qt::AlignCenter);
    coluna->addWidget(LabelTitulo);

    TermoEnvio = Ui::Make<QTextEdit>(this, QStringLiteral("TermoEnvio"));
    TermoEnvio->setReadOnly(true);
    TermoEnvio->setFont(fonte);
    TermoEnvio->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The stretch of 1 gives the spare height to the text; the title and the panel have none.
    coluna->addWidget(TermoEnvio, 1);

    painelAceitarTermo = Ui::Make<QWidget>(this, QStringLiteral("painelAceitarTermo"));
    auto *linha = new QHBoxLayout(painelAceitarTermo);
    linha->setContentsMargins(0, 6, 0, 0);
    CheckBoxTermoEnvio = Ui::Make<QCheckBox>(painelAceitarTermo, QStringLiteral("CheckBoxTermoEnvio"),
                                             QStringLiteral("Eu li e concordo com os termos de envio de pedido."));
    BotaoCancelar = Ui::Make<QPushButton>(painelAceitarTermo, QStringLiteral("BotaoCancelar"), QStringLiteral("&Cancelar"));
    BotaoAceitar = Ui::Make<QPushButton>(painelAceitarTermo, QStringLiteral("BotaoAceitar"), QStringLiteral("&Aceitar"));
    for (QWidget *w : std::initializer_list<QWidget *>{CheckBoxTermoEnvio, BotaoCancelar, BotaoAceitar}) w->setFont(fonte);
    for (QPushButton *b : {BotaoCancelar, BotaoAceitar}) b->setMinimumSize(110, 32);
    // Has to agree with the unticked box at the start, because toggled is emitted on a change
    // only.
    BotaoAceitar->setEnabled(false);
    linha->addWidget(CheckBoxTermoEnvio, 1);
    linha->addWidget(BotaoCancelar);
    linha->addWidget(BotaoAceitar);
    coluna->addWidget(painelAceitarTermo);
    painelAceitarTermo->setVisible(true);

    // The signal's bool is passed on as the enabled state, so removing the tick disables the
    // button again.
    connect(CheckBoxTermoEnvio, &QCheckBox::toggled, BotaoAceitar, &QPushButton::setEnabled);
    connect(BotaoAceitar, &QPushButton::clicked, this, &QDialog::accept);
    // Escape and the window's close button also end a QDialog as rejected, with no further
    // connection.
    connect(BotaoCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// The text is read from the session on each show, not in the constructor, so a message that
// changed in between is picked up.
void TFormTermoEnvioPedido::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    Ui::Guarded([this] { FormShow(); });
}

// The session's text is converted to Windows-1252 bytes for the reader, which writes directly into
// the editor's own document.
void TFormTermoEnvioPedido::FormShow()
{
    // Rich text when the stored text is RTF, plain text otherwise.
    Rtf::LerRtf(Rtl::ToCp1252(FSessao.MensagemPrimeiroPedidoCliente()), *TermoEnvio->document());
}

// The window has no parent and is gone when the call returns. Only the accepted result gives true.
bool TTermoEnvioPedidoJanela::Aceitar(TDadosSessao &aSessao)
{
    TFormTermoEnvioPedido termo(nullptr, aSessao, false);
    return Ui::ShowModal(termo) == QDialog::Accepted;
}
