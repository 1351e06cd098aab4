/*
 * Lets the user choose whether the product list shows purchase or sale prices, and apply a markup
 * over the purchase price. The choice and the markup live in the PAR table: they are loaded when
 * the dialog is shown and saved on each choice and again on closing. FPercentualAplicado holds the
 * markup in force, apart from the number being typed, which counts only after it has been applied.
 */
#include "Tarvondo.ConfigPreco.View.h"

#include "EditVyr.h"
#include "Infra.QueryEngine.h"
#include "Tarvondo.AplicacaoPrecoClienteFinal.h"
#include "Tarvondo.DialogoFixo.h"
#include "Tarvondo.DAO.Parametros.h"
#include "Tarvondo.Sessao.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Formularios.h"
#include "Ui.Messages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

using Tarvondo::DAO::P;

namespace {
// These texts are the stored values of MOSTRAR_PRECO_ABA_PRODUTO. If Venda were changed here, rows
// already saved with the old text would load as purchase price.
const QString Venda = QStringLiteral("VENDA");
const QString Compra = QStringLiteral("COMPRA");
}  // namespace

TFormConfigPreco::TFormConfigPreco(QWidget *AOwner, TDadosSessao &aSessao) : QDialog(AOwner), FSessao(aSessao)
{
    const auto [fonte, negrito] = DialogoFixo(*this, QStringLiteral("FormConfigPreco"), QStringLiteral("Configuração de preço"), 440, 250);
    LabelPergunta = Ui::Caption(this, QStringLiteral("LabelPergunta"),
                                QStringLiteral("Como deseja mostrar os preços na listagem de produtos?"), 16, 14, negrito);
    rbMostrarPrecoCompra = Ui::Place(Ui::Make<QRadioButton>(this, QStringLiteral("rbMostrarPrecoCompra"),
                                                            QStringLiteral("Mostrar preço de compra")), 24, 46, 390, 24);
    rbMostrarPrecoVenda = Ui::Place(Ui::Make<QRadioButton>(this, QStringLiteral("rbMostrarPrecoVenda"),
                                                           QStringLiteral("Mostrar preço venda")), 24, 76, 390, 24);
    rbMostrarPrecoCompra->setChecked(true);

    editPercentualAcrescimo = new TEditVyr(this);
    editPercentualAcrescimo->SetName(QStringLiteral("editPercentualAcrescimo"));
    editPercentualAcrescimo->SetTipoCampo(tcDecimal);
    editPercentualAcrescimo->SetCasasDecimais(2);
    editPercentualAcrescimo->SetLabelPosition(lpAbove);
    // The dialog sees the edit's key presses first; eventFilter picks out the navigation keys.
    editPercentualAcrescimo->installEventFilter(this);
    botaoAplicarAcrescimo = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("botaoAplicarAcrescimo"),
                                                            QStringLiteral("&Aplicar acréscimo")), 156, 200, 150, 32);
    botaoCancelar = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("botaoCancelar"), QStringLiteral("Sair")),
                              316, 200, 108, 32);
    for (QWidget *w : std::initializer_list<QWidget *>{rbMostrarPrecoCompra, rbMostrarPrecoVenda, editPercentualAcrescimo,
                                                       editPercentualAcrescimo->EditLabel(), botaoAplicarAcrescimo, botaoCancelar})
        w->setFont(fonte);
    // A number's edit carries its label on the right, over it: the edit ends where the label does,
    // so that the whole label is in the window.
    editPercentualAcrescimo->EditLabel()->SetCaption(QStringLiteral("Aplicar acréscimo em % sobre o preço de compra"));
    const int larguraRotulo = editPercentualAcrescimo->EditLabel()->width();
    // The right edge lands at 24 plus the label's width. A label of 270 puts the edit at 174,
    // ending at 294; one narrower than 120 leaves it at 24.
    editPercentualAcrescimo->SetBounds(24 + std::max(0, larguraRotulo - 120), 136, 120, 24);
    // Sized to their captions, as auto-sized buttons are: a click beside the caption is no click.
    rbMostrarPrecoCompra->adjustSize();
    rbMostrarPrecoVenda->adjustSize();
    // Matches the purchase option checked above, until showEvent brings in the stored choice.
    MostrarAcrescimo(false);

    // Uses clicked and not toggled, because setChecked in CarregarConfiguracao emits toggled but
    // not clicked: loading the settings thus does not write them back.
    connect(rbMostrarPrecoCompra, &QRadioButton::clicked, this, [this] {
        Ui::Guarded([this] {
            SalvarConfiguracao();
            MostrarAcrescimo(false);
        });
    });
    connect(rbMostrarPrecoVenda, &QRadioButton::clicked, this, [this] {
        Ui::Guarded([this] {
            SalvarConfiguracao();
            MostrarAcrescimo(true);
        });
    });
    connect(botaoAplicarAcrescimo, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { botaoAplicarAcrescimoClick(); }); });
    connect(botaoCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Edit, label and button go together: the markup can be entered only while sale prices are chosen.
// The label needs its own call here, as the edit's visibility is set separately.
void TFormConfigPreco::MostrarAcrescimo(bool aVisivel)
{
    editPercentualAcrescimo->setVisible(aVisivel);
    editPercentualAcrescimo->EditLabel()->setVisible(aVisivel);
    botaoAplicarAcrescimo->setVisible(aVisivel);
}

// Loading here and not in the constructor means that a dialog shown again starts from the stored
// values, dropping a number typed but not applied.
void TFormConfigPreco::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    Ui::Guarded([this] { CarregarConfiguracao(); });
}

void TFormConfigPreco::CarregarConfiguracao()
{
    IQueryEnginePtr q = TQueryEngine::New(FSessao.RepositorioLocal());
    q->Reset().Add(QStringLiteral("SELECT * FROM PAR")).Open();
    TDataSet &par = q->DataSet();
    // Remembered as the markup in force; SalvarConfiguracao writes this value back, not the
    // content of the edit.
    FPercentualAplicado = par.FieldByName(QStringLiteral("MARKUP_CLIENTE")).AsFloat();
    editPercentualAcrescimo->SetValor(FPercentualAplicado);
    // Only the exact text VENDA selects sale prices; an empty or unknown value falls back to
    // purchase prices.
    const bool venda = par.FieldByName(QStringLiteral("MOSTRAR_PRECO_ABA_PRODUTO")).AsString() == Venda;
    (venda ? rbMostrarPrecoVenda : rbMostrarPrecoCompra)->setChecked(true);
    MostrarAcrescimo(venda);
}

// Writes both settings at once from the radio buttons and FPercentualAplicado. The update has no
// WHERE clause, since PAR is treated as a table of one row, just as loading reads the record it
// opens on.
void TFormConfigPreco::SalvarConfiguracao()
{
    IQueryEnginePtr q = TQueryEngine::New(FSessao.RepositorioLocal());
    q->Reset()
        .Add(QStringLiteral("UPDATE PAR SET"))
        .Add(QStringLiteral("MARKUP_CLIENTE = :MARKUP_CLIENTE,"))
        .Add(QStringLiteral("MOSTRAR_PRECO_ABA_PRODUTO = :MOSTRAR_PRECO_ABA_PRODUTO"));
    // Changing the price option after typing a number does not store that number: with 10 in force
    // and 15 typed, 10 is written until the markup is applied.
    P(*q, "MARKUP_CLIENTE").SetAsFloat(FPercentualAplicado);
    P(*q, "MOSTRAR_PRECO_ABA_PRODUTO").SetAsString(rbMostrarPrecoCompra->isChecked() ? Compra : Venda);
    q->Exec(false);
}

// Both accept and reject end up here, so leaving through "Sair" also saves the chosen option. It
// does not undo anything.
void TFormConfigPreco::done(int r)
{
    Ui::Guarded([this] { SalvarConfiguracao(); });
    QDialog::done(r);
}

// Checks the typed markup, applies it, and only then takes it over as the one in force. The final
// accept goes through done, which writes the new percentage to PAR. If applying raises, accept is
// not reached: the dialog stays open and FPercentualAplicado keeps its old value.
void TFormConfigPreco::botaoAplicarAcrescimoClick()
{
    if (!rbMostrarPrecoCompra->isChecked() && !rbMostrarPrecoVenda->isChecked()) {
        Ui::Warning(QStringLiteral("Atenção"), QStringLiteral("Escolha uma opção para mostrar o preço."));
        return;
    }
    const double percentual = editPercentualAcrescimo->Valor().AsDouble();
    // Zero is refused like a negative number, so this button cannot set the markup back to 0.
    if (percentual == 0) {
        Ui::Warning(QStringLiteral("Atenção"), QStringLiteral("Define o valor do acréscimo antes de salvar."));
        return;
    }
    if (percentual < 0) {
        Ui::Warning(QStringLiteral("Atenção"), QStringLiteral("O acréscimo não pode ser negativo."));
        return;
    }
    {
        // Disabled before the work starts, so that a second click cannot begin another run.
        botaoAplicarAcrescimo->setEnabled(false);
        // The destructor enables the button again on either way out of the block, including when
        // applying the markup raises.
        struct TReabilitar {
            QPushButton *Botao;
            ~TReabilitar() { Botao->setEnabled(true); }
        } reabilitar{botaoAplicarAcrescimo};
        Ui::TCursorEspera espera;
        TAplicacaoPrecoClienteFinal(FSessao).AplicarAcrescimo(percentual);
        // Must come after AplicarAcrescimo: set earlier, a failed run would still have its
        // percentage saved when the dialog closes.
        FPercentualAplicado = percentual;
        Ui::Messages().Show({Ui::mtInformation, QStringLiteral("Dados salvo"),
                             QStringLiteral("Configuração de preços salva com sucesso."), Ui::Btn(Ui::mbOK), Ui::mbOK});
    }
    accept();
}

// Hands Enter, the up and down arrows and Escape in the markup edit to the program's keyboard
// navigation. Other keys, and events of other objects, take the normal path.
bool TFormConfigPreco::eventFilter(QObject *o, QEvent *e)
{
    if (o == editPercentualAcrescimo && e->type() == QEvent::KeyPress) {
        // The cast relies on the KeyPress test just made; other event types are not QKeyEvent
        // objects.
        const int tecla = static_cast<QKeyEvent *>(e)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Down || tecla == Qt::Key_Up
            || tecla == Qt::Key_Escape) {
            Ui::NavegaTeclado(*editPercentualAcrescimo, tecla, false, false);
            // Returning true ends the event here. Otherwise the key could go on to the dialog,
            // where Enter may press a button and Escape closes the window.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
