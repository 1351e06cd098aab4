/*
 * Shows mail rows from an in-memory set one at a time and writes the recipient's acknowledgement
 * or postponement back to CORREIO in the log database. The constructor builds the controls and
 * opens the set without rows; the owner appends them, and showing the window or scrolling the set
 * copies the current row to the controls and its key to WCONTROLE. Acknowledging and postponing
 * update the table by that key, then drop the row locally and move on to the next or close.
 * Answering and forwarding take their text from the controls and hand it to the registered
 * composer.
 */
#include "UCORREIOVER.h"

#include "DBNewNavigator.h"
#include "EditData.h"
#include "EditVyr.h"
#include "Rtf.Reader.h"
#include "Rtl.Cp1252.h"
#include "Rtl.DateTime.h"
#include "Rtl.SysUtils.h"
#include "U_DM.h"
#include "U_FUNCOES.Formularios.h"
#include "U_FUNCOES.Permissao.h"
#include "U_FUNCOES.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"
#include "u_DmLog.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <optional>

namespace {

// A function-local static is built on first use, so a composer can be handed in even while other
// units are still initialising. The shared pointer keeps it alive until another one replaces it.
std::shared_ptr<IComposicaoCorreio> &Composicao()
{
    static std::shared_ptr<IComposicaoCorreio> c;
    return c;
}

// Empty until DefineMinimizaAplicacao is called. Calling an empty std::function throws, so
// BOTAOCIENTEClick tests it first.
std::function<void()> &Minimiza()
{
    static std::function<void()> m;
    return m;
}

constexpr TColor CorPainelCorreio = 15579546;
constexpr TColor CorPainelBody = 16311512;

// The header's colour for a priority; none for any other (TELEFONE keeps the one shown before).
std::optional<TColor> CorPrioridade(const QString &prioridade)
{
    // The comparison is exact, case included: "Alta" would get no colour.
    if (prioridade == QLatin1String("ALTA")) return clRed;
    if (prioridade == QLatin1String("NORMAL")) return 4227327;
    if (prioridade == QLatin1String("BAIXA")) return 15579546;
    return std::nullopt;
}

// A field that only displays. It is disabled, so the user cannot type in it, yet its text can
// still be read, as Responde does for the author and the time.
TEditVyr *Exibicao(QWidget *parent, const QString &nome, int left, int top, int width)
{
    auto *e = Ui::Make<TEditVyr>(parent, nome);
    e->SetBounds(left, top, width, 21);
    e->setEnabled(false);
    return e;
}

}  // namespace

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to this unit.
const QString TextoComposicaoOcupada =
    QStringLiteral("Existe uma mensagem sendo escrita no correio interno.\r\nConclua ou cancele essa mensagem e feche "
                   "a janela: a nova mensagem será aberta em seguida.");

// Passing null takes the composer away again, after which Responde returns without doing anything.
void DefineComposicaoCorreio(std::shared_ptr<IComposicaoCorreio> composicao) { Composicao() = std::move(composicao); }

// The pointer is not owning: fetch it again for each use rather than keeping it, since a later
// DefineComposicaoCorreio may release the object.
IComposicaoCorreio *ComposicaoCorreio() { return Composicao().get(); }

void DefineMinimizaAplicacao(std::function<void()> minimiza) { Minimiza() = std::move(minimiza); }

TFCORREIOVER::TFCORREIOVER(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCORREIOVER"));
    setWindowTitle(QStringLiteral("FCORREIOVER - Correios internos"));
    // Replaces the dialog's default flags, so the title bar offers maximise and close but no
    // minimise button.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(1005, 571);
    const QFont tahoma = Ui::WindowsFont(QStringLiteral("Tahoma"), 8);
    const QFont negrito = [] {
        QFont f = Ui::WindowsFont(QStringLiteral("Tahoma"), 10);
        f.setBold(true);
        return f;
    }();

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    painelCorreio = Ui::Panel(this, QStringLiteral("painelCorreio"), Ui::Color(CorPainelCorreio));
    raiz->addWidget(painelCorreio);
    auto *col = new QVBoxLayout(painelCorreio);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Header (alTop)
    painelHeader = Ui::Panel(painelCorreio, QStringLiteral("painelHeader"), Ui::Color(clSkyBlue));
    painelHeader->setFixedHeight(41);
    col->addWidget(painelHeader);
    Ui::Caption(painelHeader, QStringLiteral("Label2"), QStringLiteral("Enviado por:"), 8, 12, tahoma);
    EDITUSUARIO = Exibicao(painelHeader, QStringLiteral("EDITUSUARIO"), 80, 9, 180);
    EDITUSUARIO->SetUpperLetterText(true);
    EDITDATA = Ui::Make<TEditData>(painelHeader, QStringLiteral("EDITDATA"));
    EDITDATA->SetBounds(330, 9, 90, 21);
    if (EDITDATA->EditLabel()) {
        EDITDATA->EditLabel()->setFont(tahoma);  // as the header's other captions
        EDITDATA->EditLabel()->SetCaption(QStringLiteral("Data "));
    }
    EDITDATA->setEnabled(false);
    Ui::Caption(painelHeader, QStringLiteral("Label3"), QStringLiteral("Hora"), 440, 12, tahoma);
    EDITHORA = Exibicao(painelHeader, QStringLiteral("EDITHORA"), 470, 9, 70);
    EDITHORA->SetEditMask(QStringLiteral("!90:00:00;1;_"));
    Ui::Caption(painelHeader, QStringLiteral("Label4"), QStringLiteral("Prioridade"), 560, 12, tahoma);
    EDITPRIORIDADE = Exibicao(painelHeader, QStringLiteral("EDITPRIORIDADE"), 620, 9, 100);

    // Body (alClient)
    painelBody = Ui::Panel(painelCorreio, QStringLiteral("painelBody"), Ui::Color(CorPainelBody));
    col->addWidget(painelBody, 1);
    auto *corpo = new QVBoxLayout(painelBody);
    corpo->setContentsMargins(4, 4, 4, 4);
    lblTITULO = Ui::Make<QLabel>(painelBody, QStringLiteral("lblTITULO"));
    lblTITULO->setFont(negrito);
    lblTITULO->setAlignment(Qt::AlignCenter);
    lblTITULO->setWordWrap(true);
    lblTITULO->setTextFormat(Qt::PlainText);  // the sender's title, as written
    corpo->addWidget(lblTITULO);
    auto *linha = new QHBoxLayout;
    corpo->addLayout(linha, 1);
    painelTelefone = Ui::Make<QWidget>(painelBody, QStringLiteral("painelTelefone"));
    painelTelefone->setFixedWidth(100);
    imgTelefone = Ui::Make<QLabel>(painelTelefone, QStringLiteral("imgTelefone"));
    imgTelefone->setText(QStringLiteral("\u260E"));
    imgTelefone->setFont(Ui::WindowsFont(QStringLiteral("Tahoma"), 48));
    imgTelefone->setGeometry(0, 0, 100, 100);
    imgTelefone->setAlignment(Qt::AlignCenter);
    // Hidden until ATUALIZAEDITS meets a TELEFONE message. The layout gives a hidden widget no
    // room, so the body then takes the full width.
    painelTelefone->hide();
    linha->addWidget(painelTelefone);
    redtOBSERVACOES2 = Ui::Make<QTextEdit>(painelBody, QStringLiteral("redtOBSERVACOES2"));
    redtOBSERVACOES2->setReadOnly(true);
    redtOBSERVACOES2->setFont(Ui::WindowsFont(QStringLiteral("Courier New"), 10));
    redtOBSERVACOES2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    redtOBSERVACOES2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    redtOBSERVACOES2->document()->setDocumentMargin(30);
    Ui::FillBackground(redtOBSERVACOES2->viewport(), Ui::Color(clCream));
    linha->addWidget(redtOBSERVACOES2, 1);

    DBNewNavigator1 = Ui::Make<TDBNewNavigator>(painelCorreio, QStringLiteral("DBNewNavigator1"));
    DBNewNavigator1->setFixedHeight(40);
    // Walks the enumeration by value, so it relies on the order of TNavigateBtn: a button added
    // between nbInsert and nbRefresh would be hidden too.
    for (int b = nbInsert; b <= nbRefresh; ++b)
        DBNewNavigator1->Buttons(static_cast<TNavigateBtn>(b))->hide();
    DBNewNavigator1->SetDataSet(&CORREIOCDS);
    col->addWidget(DBNewNavigator1);

    // Footer (alBottom)
    painelFooter = Ui::Panel(painelCorreio, QStringLiteral("painelFooter"), Ui::Color(clBlack));
    painelFooter->setFixedHeight(45);
    col->addWidget(painelFooter);
    Label1 = Ui::Caption(painelFooter, QStringLiteral("Label1"), QString(), 10, 15, negrito);
    Ui::SetTextColor(Label1, Ui::Color(clYellow));
    // Places one footer button. With a width of 120 and steps of 125 the buttons stand 5 pixels
    // apart, and the last one ends at 870 + 120 = 990, inside the initial width of 1005.
    auto botao = [&](const QString &nome, const QString &texto, int left) {
        auto *b = Ui::Make<QPushButton>(painelFooter, nome, texto);
        b->setFont(tahoma);
        Ui::Place(b, left, 8, 120, 30);
        return b;
    };
    BOTAOCIENTE = botao(QStringLiteral("BOTAOCIENTE"), QStringLiteral("Estou &ciente"), 495);
    BOTAODEPOIS = botao(QStringLiteral("BOTAODEPOIS"), QStringLiteral("&Depois"), 620);
    BOTAORESPONDER = botao(QStringLiteral("BOTAORESPONDER"), QStringLiteral("&Responder"), 745);
    BOTAOENCAMINHAR = botao(QStringLiteral("BOTAOENCAMINHAR"), QStringLiteral("&Encaminhar"), 870);
    PopupMenu1 = Ui::Make<QMenu>(this, QStringLiteral("PopupMenu1"));
    // Adds one postponement choice. The slot takes minutos by value because it runs long after
    // this lambda has returned.
    auto item = [&](const QString &nome, const QString &texto, int minutos) {
        QAction *a = PopupMenu1->addAction(texto);
        a->setObjectName(nome);
        connect(a, &QAction::triggered, this, [this, minutos] { Ui::Guarded([&] { AdiarLeitura(minutos); }); });
        return a;
    };
    Avisardaqui05min1 = item(QStringLiteral("Avisardaqui05min1"), QStringLiteral("Avisar daqui 05 min."), 5);
    Avisardaqui15min1 = item(QStringLiteral("Avisardaqui15min1"), QStringLiteral("Avisar daqui 15 min."), 15);
    Avisardaqui30min1 = item(QStringLiteral("Avisardaqui30min1"), QStringLiteral("Avisar daqui 30 min."), 30);
    Avisardaqui60min1 = item(QStringLiteral("Avisardaqui60min1"), QStringLiteral("Avisar daqui 60 min."), 60);
    Avisardaqui4horas1 = item(QStringLiteral("Avisardaqui4horas1"), QStringLiteral("Avisar daqui 4 horas"), 240);
    Avisardaqui12horas1 = item(QStringLiteral("Avisardaqui12horas1"), QStringLiteral("Avisar daqui 12 horas"), 720);

    connect(BOTAOCIENTE, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BOTAOCIENTEClick(); }); });
    connect(BOTAODEPOIS, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BOTAODEPOISClick(); }); });
    connect(BOTAORESPONDER, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BOTAORESPONDERClick(); }); });
    connect(BOTAOENCAMINHAR, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BOTAOENCAMINHARClick(); }); });

    // The provider has to be in place before FormCreate opens the set through it. Scroll events
    // raised by that opening are ignored, because the window is not visible yet.
    CORREIOCDS.SetProvider(&CORREIODSP);
    CORREIOCDS.SetAfterScroll([this](TDataSet &) { CORREIOCDSAfterScroll(); });
    FormCreate();
}

TFCORREIOVER::~TFCORREIOVER() = default;

// Esc closes nothing (the embedded reader would leave the tray window empty) and Enter presses
// only the button that has the focus (the application's rule), never "Estou ciente" from the body.
void TFCORREIOVER::keyPressEvent(QKeyEvent *e)
{
    // Accepting the event without calling the base class keeps QDialog from rejecting on Esc or
    // pressing a default button on Enter. Key_Return is the main key and Key_Enter the one on the
    // keypad, so both are listed.
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        e->accept();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void TFCORREIOVER::FormCreate()
{
    // The columns of CORREIO and no rows: the owner fills the set.
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT CORREIO.*"));
    AdicionaComandoSQL(QStringLiteral("FROM CORREIO"));
    AdicionaComandoSQL(QStringLiteral("ROWS 0"));
    dmLog()->OpenQuery(&CORREIO, &CORREIOCDS, true, Variaveis().BancoLog, true, -1);
    // Whatever order the owner appends rows in, they are read by CONTROLE, and First in FormShow
    // goes to the lowest one.
    CORREIOCDS.SetIndexFieldNames(QStringLiteral("CONTROLE"));
}

// Only sets the flag. Switching it on again does not refresh the controls; that takes a scroll, a
// new show or a call to ATUALIZAEDITS.
void TFCORREIOVER::SetCORREIODSEnabled(bool v) { FFonteLigada = v; }

// Qt also sends this event when a minimised window is restored, so FormShow must bear being run
// more than once; each time it goes back to the first row.
void TFCORREIOVER::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    Ui::Guarded([this] { FormShow(); });
}

void TFCORREIOVER::FormShow()
{
    Label1->setText(Variaveis().NomeUsuario + QStringLiteral(",  Bem-vindo ao ERP "));
    Label1->adjustSize();
    if (CORREIOCDS.Active())
        CORREIOCDS.First();
    // Called even after First, whose scroll refreshes nothing while the data source is off.
    ATUALIZAEDITS();
}

// While the window is hidden or the source is off, the controls and WCONTROLE stay on the row
// shown before. This lets the owner fill the set without a refresh, and its user query, for every
// row.
void TFCORREIOVER::CORREIOCDSAfterScroll()
{
    if (isVisible() && FFonteLigada)
        ATUALIZAEDITS();
}

// Copies the current row to the controls and decides which buttons apply. With the set closed or
// empty it returns at once, leaving the last message and its WCONTROLE in place.
void TFCORREIOVER::ATUALIZAEDITS()
{
    if (!CORREIOCDS.Active() || CORREIOCDS.IsEmpty())
        return;
    TDataSet &ds = CORREIOCDS;
    // The acknowledge and postpone updates find their row by this key, while RetiraAtual deletes
    // the current row of the set. The two must name the same message when a button is pressed.
    WCONTROLE = ds.FieldByName(QStringLiteral("CONTROLE")).AsString();
    const TField &data = ds.FieldByName(QStringLiteral("DATA"));
    EDITDATA->SetText(data.IsNull() ? QString() : Rtl::DateToStr(data.AsDateTime()));
    EDITHORA->SetText(ds.FieldByName(QStringLiteral("HORA")).AsString());
    const QString prioridade = ds.FieldByName(QStringLiteral("PRIORIDADE")).AsString();
    EDITPRIORIDADE->SetText(prioridade);
    EDITUSUARIO->SetText(ds.FieldByName(QStringLiteral("USUARIO")).AsString());
    lblTITULO->setText(ds.FieldByName(QStringLiteral("TITULO")).AsString());

    // The body is read in memory: no file in a folder other terminals may share.
    const TField &rico = ds.FieldByName(QStringLiteral("OBSERVACOES2"));
    // Plain text takes the format at the caret, which a rich body shown before left there.
    redtOBSERVACOES2->setCurrentCharFormat(QTextCharFormat());
    // The body has three sources: the plain OBSERVACOES when the rich column is null, otherwise
    // the rich column read as RTF if its bytes are RTF, or else as Windows-1252 text.
    if (rico.IsNull()) {
        redtOBSERVACOES2->setPlainText(ds.FieldByName(QStringLiteral("OBSERVACOES")).AsString());
    } else {
        redtOBSERVACOES2->clear();
        const QByteArray bytes = rico.AsBytes();
        if (Rtf::EhRtf(bytes))
            Rtf::LerRtf(bytes, *redtOBSERVACOES2->document());
        else
            redtOBSERVACOES2->setPlainText(Rtl::FromCp1252(bytes));
        // Set again after loading, so that a rich body keeps the margin chosen in the constructor.
        redtOBSERVACOES2->document()->setDocumentMargin(30);
    }

    // Only the recipient acknowledges or postpones a message still unread.
    const bool minha = ds.FieldByName(QStringLiteral("PARAUSRNOME")).AsString() == Variaveis().NomeUsuario;
    // Anything other than exactly "LIDA" counts as unread, which agrees with the COALESCE
    // condition of the two updates.
    const bool naoLida = ds.FieldByName(QStringLiteral("IDLIDA")).AsString() != QLatin1String("LIDA");
    BOTAOCIENTE->setEnabled(minha && naoLida);
    BOTAODEPOIS->setEnabled(minha && naoLida);

    if (const auto cor = CorPrioridade(prioridade))
        Ui::FillBackground(painelHeader, Ui::Color(*cor));

    // Answering needs at least one user besides ERPQUVA. The query runs at each refresh and reuses
    // the data module's TMP and TMPCDS, so a caller cannot keep its own rows there across
    // ATUALIZAEDITS.
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT USR.NOME"));
    AdicionaComandoSQL(QStringLiteral("FROM USR"));
    AdicionaComandoSQL(QStringLiteral("WHERE USR.NOME <> ") + Rtl::QuotedStr(QStringLiteral("ERPQUVA")));
    F_DM()->OpenQuery(&F_DM()->TMP(), &F_DM()->TMPCDS(), true, Variaveis().BancoDados, true, -1);
    BOTAORESPONDER->setEnabled(!F_DM()->TMPCDS().IsEmpty());

    painelTelefone->setVisible(prioridade == QLatin1String("TELEFONE"));
}

// Takes the current row out of the local set and returns true when it was the last. With two rows,
// the first call shows the other one and returns false, and the second returns true. The explicit
// refresh makes the next message appear even while the data source is off.
bool TFCORREIOVER::RetiraAtual()
{
    CORREIOCDS.Delete();
    if (!CORREIOCDS.IsEmpty()) {
        ATUALIZAEDITS();
        return false;
    }
    return true;
}

// Marks the message as read in the database first and drops it locally afterwards: if the update
// throws, the message stays on screen and can be acknowledged again.
void TFCORREIOVER::BOTAOCIENTEClick()
{
    const TVariaveis &v = Variaveis();
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("UPDATE CORREIO SET IDLIDA   = ") + Rtl::QuotedStr(QStringLiteral("LIDA")) +
                       QLatin1Char(','));
    AdicionaComandoSQL(QStringLiteral("IDDATA                  = ") + FormataDataSQL(Rtl::DateToStr(Rtl::Date())) +
                       QStringLiteral(", "));
    // In this format "nn" stands for minutes, since "mm" means the month; five past two in the
    // afternoon gives 14:05:00.
    AdicionaComandoSQL(QStringLiteral("IDHORA                  = ") +
                       Rtl::QuotedStr(Rtl::FormatDateTime(QStringLiteral("hh:nn:ss"), Rtl::Now())) + QLatin1Char(' '));
    AdicionaComandoSQL(QStringLiteral("WHERE PARAUSRNOME       = ") + Rtl::QuotedStr(v.NomeUsuario));
    AdicionaComandoSQL(QStringLiteral("AND CONTROLE            = ") + FormataNumeroSQL(WCONTROLE));
    // Read once: acknowledged already (at another terminal, in the other reader) keeps its time.
    AdicionaComandoSQL(QStringLiteral("AND COALESCE(IDLIDA, '') <> ") + Rtl::QuotedStr(QStringLiteral("LIDA")));
    dmLog()->ExecQuery(dmLog()->TMP(), v.BancoLog, true);
    // The row leaves the set even when the update matched nothing, so a message already
    // acknowledged elsewhere disappears here too.
    if (!RetiraAtual())
        return;
    Mensagem(QStringLiteral("No momento você não possui mais mensagens."), QString(), {TBotaoMensagem::bmOK},
             QLatin1Char('I'), 0, clBtnFace, true);
    if (Minimiza())
        Minimiza()();
    close();
}

// popup returns at once; the work happens in AdiarLeitura when a choice is triggered. The menu
// opens at the mouse, also when the button was pressed by keyboard.
void TFCORREIOVER::BOTAODEPOISClick() { PopupMenu1->popup(QCursor::pos()); }

// Postpones the shown message by moving PROVERDATAHORA forward on the server's clock, then drops
// the row from the local set.
void TFCORREIOVER::AdiarLeitura(int minutos)
{
    const TField &ignorou = CORREIOCDS.FieldByName(QStringLiteral("QTDEVEZESIGNOROU"));
    // A null count is taken as 0. Counts from 0 to 4 go on; 5 or more is refused, and the message
    // stays in the reader.
    if ((ignorou.IsNull() ? 0 : ignorou.AsInteger()) >= 5) {
        Mensagem(QStringLiteral("Você excedeu a quantidade máxima de vezes permitida para adiar a leitura."), QString(),
                 {TBotaoMensagem::bmOK}, QLatin1Char('I'), 0, clBtnFace, true);
        return;
    }
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("UPDATE CORREIO SET "));
    // A number added to a timestamp counts days, and a day has 1440 minutes: 720 minutes become
    // 0.5 and 240 about 0.1667.
    AdicionaComandoSQL(QStringLiteral("PROVERDATAHORA  = CURRENT_TIMESTAMP + ") + FormataFloatSQL(minutos / 1440.0) +
                       QLatin1Char(','));
    AdicionaComandoSQL(QStringLiteral("IDLIDA          = ") + Rtl::QuotedStr(QStringLiteral("NAO LIDA")));
    AdicionaComandoSQL(QStringLiteral("WHERE CONTROLE  = ") + FormataNumeroSQL(WCONTROLE));
    // Only the recipient's own row moves, and a message read meanwhile stays read.
    AdicionaComandoSQL(QStringLiteral("AND PARAUSRNOME = ") + Rtl::QuotedStr(Variaveis().NomeUsuario));
    AdicionaComandoSQL(QStringLiteral("AND COALESCE(IDLIDA, '') <> ") + Rtl::QuotedStr(QStringLiteral("LIDA")));
    dmLog()->ExecQuery(dmLog()->TMP(), Variaveis().BancoLog, true);
    // Unlike the last acknowledge, the last postponement closes the reader with no message and
    // without minimising the program.
    if (RetiraAtual())
        close();
}

void TFCORREIOVER::BOTAORESPONDERClick() { Responde(false); }

void TFCORREIOVER::BOTAOENCAMINHARClick() { Responde(true); }

// Builds the answer or forward from what is on screen and gives it to the composer. The database
// row is not touched, so an answered message stays unread until it is acknowledged.
void TFCORREIOVER::Responde(bool encaminhar)
{
    if (!VerificaPermissao(Variaveis().GrupoUsuario, QStringLiteral("FCORREIO"), false, false, true, false))
        return;
    IComposicaoCorreio *composicao = ComposicaoCorreio();
    if (!composicao)
        return;
    TRespostaCorreio r;
    r.Respondendo = !encaminhar;
    r.Encaminhando = encaminhar;
    if (!encaminhar)
        r.Para = EDITUSUARIO->Text();
    // window() is the top-level window: the tray window when the reader is embedded in it, the
    // reader itself when it is modal.
    r.Sobre = window();
    // The prefix is added without looking for an earlier one, so answering "Re: Pedido" gives "Re:
    // Re: Pedido".
    r.Titulo = (encaminhar ? QStringLiteral("Enc: ") : QStringLiteral("Re: ")) + lblTITULO->text();
    // toPlainText drops the formatting of a rich body; only its characters are quoted.
    r.Corpo = QStringLiteral("\r\n\r\nEm ") + EDITDATA->Text() + QLatin1Char(' ') + EDITHORA->Text() +
              QStringLiteral(", ") + EDITUSUARIO->Text() + QStringLiteral(" escreveu:\r\n") +
              redtOBSERVACOES2->toPlainText();
    // A message being written is never lost: it stays, and this one waits for its window to close.
    if (composicao->Aberto()) {
        Mensagem(TextoComposicaoOcupada, QStringLiteral("Aviso"), {TBotaoMensagem::bmOK}, QLatin1Char('I'), 0, clBtnFace,
                 true);
        // The answer is complete by now, so the composer receives the text as it was displayed,
        // even if the reader moves to another message meanwhile.
        composicao->Adia(r);
        return;
    }
    composicao->Abre(r);
}
