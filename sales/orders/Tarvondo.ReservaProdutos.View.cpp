/*
 * Lists the rows of REP that are still reserved and lets a seller release the external ones.
 * Showing the window runs the query whose data set feeds the grid, and moving between rows decides
 * whether the release button is enabled. A click releases the current row at the backend, then
 * locally, and the list is queried again whatever the outcome. The query owns the data set the
 * grid points at, so the grid has to let go of it before the query is replaced or destroyed.
 */
#include "Tarvondo.ReservaProdutos.View.h"

#include "AjusteColunasGrid.h"
#include "DBGridVyr.h"
#include "Infra.QueryEngine.h"
#include "Tarvondo.ReservaProduto.Baixa.h"
#include "Tarvondo.Sessao.h"
#include "U_FUNCOES.Grade.h"
#include "U_FUNCOES.Internet.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Wide enough for the customer's full name beside the other columns.
constexpr int Largura = 984;

// The fill of a reservation's row by its kind; other kinds keep the grid's own look.
bool CorTipo(const QString &aTipo, TColor &aCor)
{
    // TColor keeps red in its lowest byte: 0x0080FF is red FF, green 80, blue 00, an orange. For
    // another kind aCor stays untouched and the false result tells the painter to skip the row.
    if (aTipo == QLatin1String("ENCOMENDA")) aCor = 0x0080FF;
    else if (aTipo == QLatin1String("INTERNO")) aCor = 0xBCBC78;
    else if (aTipo == QLatin1String("EXTERNO")) aCor = 0xFF8000;
    else return false;
    return true;
}

}  // namespace

TFormReservaProduto::TFormReservaProduto(QWidget *aOwner, TDadosSessao &aSessao)
    : TJanelaPedido(aOwner, QStringLiteral("FormReservaProduto"), QStringLiteral("Reservas"), Largura + 16, 460), FSessao(aSessao)
{
    LabelPedidos = Ui::Caption(this, QStringLiteral("LabelPedidos"), QStringLiteral("Minhas Reservas / Encomendas"), 8, 8, FonteTitulo());

    DBGridRep = Ui::Place(Ui::Make<TDBGridVyr>(this, QStringLiteral("DBGridRep")), 8, 36, Largura, 340);
    DBGridRep->SetReadOnly(true);
    DBGridRep->SetAllowNewRecord(false);
    DBGridRep->SetCorColunaOrdenada(12320767);
    DesenhaLinhaGrid(*DBGridRep, true, clSkyBlue, clTeal, true);
    // Each column as wide as its title or widest value, the customer's name taking the room left.
    ManterColunasAjustadas(*DBGridRep, QStringLiteral("NOMERAZAO"));
    // The grid may repaint while it has no open data set, as during a reload, hence the checks
    // before TIPO is read.
    DBGridRep->OnDesenhaCelula = [this](TCelulaGrid &c) {
        TDataSet *ds = DBGridRep->DataSet();
        TField *tipo = ds && ds->Active() ? ds->FindField(QStringLiteral("TIPO")) : nullptr;
        TColor cor = 0;
        if (!tipo || !CorTipo(tipo->AsString(), cor)) return;
        c.Fundo = Rtl::ColorToQColor(cor);
        c.Fonte.setBold(false);
    };

    // The same three colours as in CorTipo, written in decimal: 33023 is 0x0080FF, 12369016 is
    // 0xBCBC78 and 16744448 is 0xFF8000. Change both places together or the legend no longer
    // matches the rows.
    Legendas(this, 8, 385, {{"Encomenda", 33023}, {"Reserva feito interno", 12369016}, {"Reserva feito externo", 16744448}});

    BOTAOBAIXAR = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BOTAOBAIXAR"), QStringLiteral("&Baixar reserva feita externo")), 8, 416, 220, 32);
    BOTAOCANCELA = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BOTAOCANCELA"), QStringLiteral("&Fechar")), Largura - 108, 416, 116, 32);
    BOTAOBAIXAR->setEnabled(false);
    connect(BOTAOBAIXAR, &QPushButton::clicked, this, [this] { BOTAOBAIXARClick(); });
    connect(BOTAOCANCELA, &QPushButton::clicked, this, [this] { close(); });
}

// The query member is released before the base class destroys the child widgets, so without this
// the grid would outlive the data set it points at.
TFormReservaProduto::~TFormReservaProduto() { DBGridRep->SetDataSet(nullptr); }

void TFormReservaProduto::CarregarReservas()
{
    // Detached first because the next assignment drops the previous query together with the data
    // set the grid still shows.
    DBGridRep->SetDataSet(nullptr);
    FQueryPesquisarRep = TQueryEngine::New(FSessao.RepositorioLocal());
    // The inner joins leave out a reservation whose customer or product has no row in the local
    // tables.
    FQueryPesquisarRep->Reset()
        .Add(QStringLiteral("SELECT REP.*,"))
        .Add(QStringLiteral("CLI.NOMERAZAO,"))
        .Add(QStringLiteral("PRO.PRO_FAB"))
        .Add(QStringLiteral("FROM REP"))
        .Add(QStringLiteral("INNER JOIN CLI ON (CLI.CODIGO = REP.CADCODIGO)"))
        .Add(QStringLiteral("INNER JOIN PRO ON (PRO.CODIGO = REP.PROCODIGO) "))
        .Add(QStringLiteral("WHERE CONTROLE IS NOT NULL"))
        .Add(QStringLiteral("AND REP.STATUS = :STATUS"))
        .Add(QStringLiteral("ORDER BY NOMERAZAO, PRO_FAB"));
    // MarcarReservaBaixada changes this status to BAIXADO, which is why a released row is gone
    // after the next load.
    FQueryPesquisarRep->Params().ParamByName(QStringLiteral("STATUS")).SetAsString(QStringLiteral("RESERVADO"));
    FQueryPesquisarRep->Open();
    TDataSet &ds = FQueryPesquisarRep->DataSet();
    ds.SetAfterScroll([this](TDataSet &) { AtualizarBotaoBaixar(); });
    DBGridRep->SetDataSet(&ds);
    // Each reload adds the six columns again, so those of the previous load have to go first.
    DBGridRep->ClearColumns();
    const std::pair<const char *, const char *> colunas[] = {
        {"DATA", "Data"}, {"PRO_FAB", "Produto"}, {"QTDERESERVADA", "Qtde"},
        {"TIPO", "Tipo"}, {"NOMERAZAO", "Cliente"}, {"CONTROLE", "Controle"},
    };
    for (const auto &[campo, titulo] : colunas)
        DBGridRep->AddColumn(QString::fromLatin1(campo))->SetTitle(QString::fromUtf8(titulo));
    DBGridRep->ColumnByFieldName(QStringLiteral("TIPO"))->SetAlignment(Qt::AlignCenter);
    AjustarColunas(*DBGridRep);
    LabelPedidos->setText(ds.RecordCount() == 1 ? QStringLiteral("Minha Reserva / Encomenda")
                                                : QStringLiteral("Minhas Reservas / Encomendas"));
    LabelPedidos->adjustSize();
    // The scroll handler was attached after Open, so the state for the first row, or for an empty
    // list, is set here.
    AtualizarBotaoBaixar();
}

// Enables the release only on a current row of kind EXTERNO; with no query yet, a closed data set
// or no rows the button is disabled.
void TFormReservaProduto::AtualizarBotaoBaixar()
{
    TDataSet *ds = FQueryPesquisarRep ? &FQueryPesquisarRep->DataSet() : nullptr;
    BOTAOBAIXAR->setEnabled(ds && ds->Active() && !ds->IsEmpty() &&
                            ds->FieldByName(QStringLiteral("TIPO")).AsString() == QLatin1String("EXTERNO"));
}

// Keeps the failure text instead of showing it on the spot, because the locals of the guarded
// block must be destroyed first: the wait cursor goes, then recarga reloads the list. The reload
// therefore also happens when there is no connection or the user is not a Vendedor, cases in which
// nothing is released.
void TFormReservaProduto::BOTAOBAIXARClick()
{
    QString falha;
    Ui::Guarded([this, &falha] {
        struct TRecarga {
            TFormReservaProduto *Form;
            // An exception leaving a destructor would end the program, so the reload has a guard
            // of its own.
            ~TRecarga() { Ui::Guarded([this] { Form->CarregarReservas(); }); }
        } recarga{this};
        Ui::TCursorEspera espera;
        try {
            if (TemConexaoInternet() && FSessao.Usuario().Tipo().Value() == TTipoUsuario::Vendedor) BaixarReserva();
        } catch (...) {
            falha = Ui::ExceptionMessage(std::current_exception());
        }
    });
    // After the list is back and the cursor restored, in the error box a refused booking shows.
    if (!falha.isEmpty()) Ui::Messages().Show({Ui::mtError, QString(), falha});
}

// Works on the grid's current row. A refusal by the backend throws out of here, so neither the
// local update nor the success message is reached and BOTAOBAIXARClick reports the reason.
void TFormReservaProduto::BaixarReserva()
{
    TDataSet &ds = FQueryPesquisarRep->DataSet();
    const int controle = ds.FieldByName(QStringLiteral("CONTROLE")).AsInteger();
    const QString produto = ds.FieldByName(QStringLiteral("PRO_FAB")).AsString();
    BaixarReservaNaPlataforma(FSessao, controle, ds.FieldByName(QStringLiteral("VENCODIGO")).AsInteger(),
                              QStringLiteral("Não foi possível baixar do produto. Motivo: "));
    MarcarReservaBaixada(FSessao, controle);
    Ui::TMessage m;
    m.Type = Ui::mtInformation;
    m.Caption = QStringLiteral(" Reserva baixada");
    m.Text = QStringLiteral("Reserva baixada com sucesso.\r\nProduto: ") + produto;
    Ui::Messages().Show(m);
}
