/*
 * Composes, shows, deletes and lists internal messages, one message per form. Entering Controle
 * releases the lock and clears the form; leaving it decides between a new message, with WINCLUSAO
 * true, and a stored one, which is locked and loaded but cannot be saved again. Searches put their
 * rows in dmLog's shared CORREIOCDS set, which the loading of the fields and the report then read,
 * so the set must be opened right before them. FTravado holds the number locked by the form.
 * TComposicaoCorreio opens the form already filled for answers and forwards, and then the requests
 * that waited.
 */
#include "UCORREIO.h"

#include "EditData.h"
#include "EditVyr.h"
#include "Rtf.Reader.h"
#include "Rtf.Writer.h"
#include "Rtl.Exception.h"
#include "Rtl.DateTime.h"
#include "Rtl.IniFiles.h"
#include "Rtl.SysUtils.h"
#include "UComandoSQL.h"
#include "UCORREIOLOC.h"
#include "UUSRLOC.h"
#include "U_REL.h"
#include "U_DM.h"
#include "Ui.Modal.h"
#include "UAutSenha.h"
#include "U_FUNCOES.Permissao.h"
#include "U_FUNCOES.Formularios.h"
#include "U_FUNCOES.TR.h"
#include "U_FUNCOES.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include "u_DmLog.h"
#include "uAjustesBanco.h"
#include "uComponentesDB.h"
#include "uServicosUsuario.h"
#include "uTelaPadrao.h"
#include "uVariaveis.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QPixmap>
#include <QFontDialog>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <utility>

// The form deletes itself on closing; a QPointer turns null by itself then, so Aberto can test it
// without touching freed memory.
QPointer<TFCORREIO> FCORREIO;

namespace {

const QString Tabela = QStringLiteral("CORREIO");

// The form's colour, 16311512.
constexpr TColor CorCorreio = 0xF8E4D8;

// The number goes into the condition unquoted, so callers pass only text that ControleValido has
// accepted.
QString CondicaoControle(const QString &controle) { return QStringLiteral("CONTROLE = ") + controle; }

void CorCampo(QWidget *w, TColor cor)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, Ui::Color(cor));
    w->setPalette(p);
}

void Caixa(const QString &texto, const QString &titulo, Ui::TMsgDlgType tipo)
{
    Ui::TMessage m;
    m.Type = tipo;
    m.Caption = titulo;
    m.Text = texto;
    Ui::Messages().Show(m);
}

// A platform question captioned "Confirma", Yes the default; true for Yes.
bool Confirma(const QString &texto)
{
    Ui::TMessage m;
    m.Type = Ui::mtConfirmation;
    m.Caption = QStringLiteral("Confirma");
    m.Text = texto;
    m.Buttons = Ui::mbYesNo;
    m.Default = Ui::mbYes;
    return Ui::Messages().Show(m) == Ui::mrYes;
}

// The first row of a parameterised select on the main database; false when there is none.
bool LinhaPrincipal(const QString &sql, const QString &valor, QString *status = nullptr)
{
    // The statement must name its parameter :NOME, whatever table it reads.
    auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, dmLog()->GetConnection(Variaveis().BancoDados));
    cmd->Add(sql);
    cmd->Params().ParamByName(QStringLiteral("NOME")).SetAsString(valor);
    cmd->Open(true);
    TDataSet &ds = *cmd->DataSet();
    if (ds.IsEmpty())
        return false;
    // STATUS is read only on request: the recipient check asks for it, the group check does not.
    if (status)
        *status = ds.FieldByName(QStringLiteral("STATUS")).AsString();
    return true;
}

// The caption sits at top and the field 16 pixels below it, so top is the position of the pair. A
// max of 0 leaves the length at Qt's default.
QLineEdit *Edit(QWidget *pai, const QString &nome, const QString &titulo, int left, int top, int width, int max = 0)
{
    Ui::Caption(pai, QStringLiteral("Label") + nome, titulo, left, top);
    auto *e = Ui::Place(Ui::Make<QLineEdit>(pai, nome), left, top + 16, width, 21);
    e->setFont(Ui::WindowsFont(QStringLiteral("Courier New"), 8));
    if (max > 0)
        e->setMaxLength(max);
    // Upper case as typed.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
        const QString u = t.toUpper();
        if (u != t) {
            // setText puts the caret at the end, which would disturb typing in the middle of a
            // word, so the position is saved and restored. setText does not emit textEdited, so
            // this handler is not entered again.
            const int pos = e->cursorPosition();
            e->setText(u);
            e->setCursorPosition(pos);
        }
    });
    return e;
}

}  // namespace

TFCORREIO::TFCORREIO(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCORREIO"));
    setWindowTitle(QStringLiteral("FCORREIO - Correios interno"));
    // No caller frees the form: closing does. Code that runs after the form has closed must go
    // through FCORREIO, not a raw pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(889, 594);
    Ui::FillBackground(this, Ui::Color(CorCorreio));

    PAINELOPCOES = Ui::Place(Ui::Panel(this, QStringLiteral("PAINELOPCOES"), Ui::Color(CorCorreio)), 769, 0, 120, 594);
    const auto botao = [this](const QString &nome, const QString &texto, int top) {
        return Ui::Place(Ui::Make<QPushButton>(PAINELOPCOES, nome, texto), 8, top, 104, 33);
    };
    BOTAOGRAVAR = botao(QStringLiteral("BOTAOGRAVAR"), QStringLiteral("&Gravar"), 8);
    BOTAOCANCELAR = botao(QStringLiteral("BOTAOCANCELAR"), QStringLiteral("&Cancelar"), 48);
    BOTAOEXCLUIR = botao(QStringLiteral("BOTAOEXCLUIR"), QStringLiteral("&Excluir"), 88);
    BOTAOLOCALIZAR = botao(QStringLiteral("BOTAOLOCALIZAR"), QStringLiteral("&Localizar"), 128);
    BOTAOLISTAGEM = botao(QStringLiteral("BOTAOLISTAGEM"), QStringLiteral("Lis&tagem"), 168);

    auto *dados = Ui::Place(Ui::Make<QWidget>(this, QStringLiteral("Dados")), 0, 0, 769, 594);
    EDITCONTROLE = Edit(dados, QStringLiteral("EDITCONTROLE"), QStringLiteral("Controle"), 8, 8, 90, 10);
    // Digits only, pasted text included: the number goes into statements.
    EDITCONTROLE->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), EDITCONTROLE));
    EDITCONTROLE->setToolTip(QStringLiteral("Informe o codigo desejado ou deixe este campo em branco para que\r\no "
                                            "próprio sistema defina um novo código baseado na tabela de numeradores."));
    Ui::Caption(dados, QStringLiteral("LabelCBPRIORIDADE"), QStringLiteral("Prioridade do correio interno"), 106, 8);
    CBPRIORIDADE = Ui::Place(Ui::Make<QComboBox>(dados, QStringLiteral("CBPRIORIDADE")), 106, 24, 160, 21);
    CBPRIORIDADE->addItems({QStringLiteral("ALTA"), QStringLiteral("BAIXA"), QStringLiteral("NORMAL"),
                            QStringLiteral("TELEFONE")});
    // The user can type a priority outside the list, which is why the event filter calls
    // ValidaComboBox when the field is left.
    CBPRIORIDADE->setEditable(true);
    EDITPARAUSRNOME = Edit(dados, QStringLiteral("EDITPARAUSRNOME"), QStringLiteral("Para"), 8, 50, 330, 100);
    SpeedButton1 = Ui::Place(Ui::Make<QPushButton>(dados, QStringLiteral("SpeedButton1"), QStringLiteral("...")), 340, 66, 23, 21);
    EDITPARAUSRGRUPO = Edit(dados, QStringLiteral("EDITPARAUSRGRUPO"), QStringLiteral("Grupo"), 372, 50, 330, 100);
    SpeedButton2 = Ui::Place(Ui::Make<QPushButton>(dados, QStringLiteral("SpeedButton2"), QStringLiteral("...")), 704, 66, 23, 21);
    EDITTITULO = Edit(dados, QStringLiteral("EDITTITULO"), QStringLiteral("Tilulo"), 8, 92, 694, 60);
    EDITDEUSRNOME = Edit(dados, QStringLiteral("EDITDEUSRNOME"), QStringLiteral("Recebeu"), 8, 134, 200);
    Ui::Caption(dados, QStringLiteral("LabelEditData"), QStringLiteral("Data"), 216, 134);
    EditData = Ui::Make<TEditData>(dados, QStringLiteral("EditData"));
    EditData->SetBounds(216, 150, 90, 21);
    Ui::Caption(dados, QStringLiteral("LabelEDITHORA"), QStringLiteral("Hora"), 314, 134);
    EDITHORA = Ui::Make<TEditVyr>(dados, QStringLiteral("EDITHORA"));
    EDITHORA->SetBounds(314, 150, 70, 21);
    EDITHORA->SetEditMask(QStringLiteral("!90:00:00;1;_"));
    // These two are not built by Edit, so they get its font here.
    for (QLineEdit *e : {static_cast<QLineEdit *>(EditData), static_cast<QLineEdit *>(EDITHORA)})
        e->setFont(Ui::WindowsFont(QStringLiteral("Courier New"), 8));
    EDITIDLIDA = Edit(dados, QStringLiteral("EDITIDLIDA"), QStringLiteral("Status"), 392, 134, 90);
    EDITIDDATA = Edit(dados, QStringLiteral("EDITIDDATA"), QStringLiteral("Data"), 490, 134, 90);
    EDITIDHORA = Edit(dados, QStringLiteral("EDITIDHORA"), QStringLiteral("Hora"), 588, 134, 70);
    EDITUSUARIO = Edit(dados, QStringLiteral("EDITUSUARIO"), QStringLiteral("Usuário"), 8, 176, 200);
    for (QLineEdit *e : {EDITDEUSRNOME, static_cast<QLineEdit *>(EditData), static_cast<QLineEdit *>(EDITHORA), EDITIDLIDA,
                         EDITIDDATA, EDITIDHORA, EDITUSUARIO}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);  // shown, not on the way of the keys
    }
    // A click on a look-up button leaves the focus in the current field, so the click alone runs
    // no enter or leave rule.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton2->setFocusPolicy(Qt::NoFocus);
    auto *grupo = Ui::Place(Ui::Make<QGroupBox>(dados, QStringLiteral("GroupBox1"), QStringLiteral("Menssagem")), 8, 220, 753, 366);
    redtOBSERVACOES2 = Ui::Place(Ui::Make<QTextEdit>(grupo, QStringLiteral("redtOBSERVACOES2")), 8, 48, 737, 310);
    redtOBSERVACOES2->setFont(Ui::WindowsFont(QStringLiteral("Courier New"), 10));
    redtOBSERVACOES2->setAcceptRichText(true);
    redtOBSERVACOES2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    redtOBSERVACOES2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Comes after the body is created, because the toolbar connects its buttons straight to it.
    CriaBarraTexto(grupo);

    // Only these six fields pass through eventFilter. A new input field needs to be added here,
    // and to Teclas, to take part in the key navigation.
    for (QWidget *w : std::initializer_list<QWidget *>{EDITCONTROLE, CBPRIORIDADE, EDITPARAUSRNOME, EDITPARAUSRGRUPO,
                                                      EDITTITULO, redtOBSERVACOES2}) {
        w->installEventFilter(this);
    }
    // This chain is more than the order for Tab: Teclas moves with focusNextPrevChild, so Enter
    // and the arrow keys follow it as well.
    setTabOrder(EDITCONTROLE, CBPRIORIDADE);
    setTabOrder(CBPRIORIDADE, EDITPARAUSRNOME);
    setTabOrder(EDITPARAUSRNOME, EDITPARAUSRGRUPO);
    setTabOrder(EDITPARAUSRGRUPO, EDITTITULO);
    setTabOrder(EDITTITULO, redtOBSERVACOES2);
    // Handlers may throw, and an exception must not leave a Qt slot, so each one runs inside
    // Ui::Guarded.
    connect(BOTAOGRAVAR, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BOTAOGRAVARClick(); }); });
    connect(BOTAOCANCELAR, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BOTAOCANCELARClick(); }); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { LocalizaUsuario(false); }); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { LocalizaUsuario(true); }); });
    connect(BOTAOLOCALIZAR, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BOTAOLOCALIZARClick(); }); });
    connect(BOTAOEXCLUIR, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BOTAOEXCLUIRClick(); }); });
    connect(BOTAOLISTAGEM, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BOTAOLISTAGEMClick(); }); });
}

TFCORREIO::~TFCORREIO() = default;

void TFCORREIO::CriaBarraTexto(QWidget *grupo)
{
    ToolBar1 = Ui::Place(Ui::Make<QToolBar>(grupo, QStringLiteral("ToolBar1")), 8, 16, 737, 30);
    // The form's small font: in the default one the last buttons fall behind the overflow arrow.
    ToolBar1->setFont(Ui::WindowsFont(QStringLiteral("Tahoma"), 8));
    // The buttons take no focus, so the caret and the selection stay in the body while a format is
    // applied.
    const auto botao = [this](const QString &nome, const QString &texto, bool alterna = false) {
        auto *b = Ui::Make<QToolButton>(ToolBar1, nome);
        b->setText(texto);
        b->setToolTip(texto);
        b->setCheckable(alterna);
        b->setFocusPolicy(Qt::NoFocus);
        ToolBar1->addWidget(b);
        return b;
    };
    ToolButtonNovo = botao(QStringLiteral("ToolButtonNovo"), QStringLiteral("Novo"));
    ToolButtonAbrir = botao(QStringLiteral("ToolButtonAbrir"), QStringLiteral("Abrir"));
    ToolButtonSalvar = botao(QStringLiteral("ToolButtonSalvar"), QStringLiteral("Salvar"));
    ToolBar1->addSeparator();
    ToolButtonColar = botao(QStringLiteral("ToolButtonColar"), QStringLiteral("Colar"));
    ToolButtonCopiar = botao(QStringLiteral("ToolButtonCopiar"), QStringLiteral("Copiar"));
    ToolButtonRecortar = botao(QStringLiteral("ToolButtonRecortar"), QStringLiteral("Recortar"));
    ToolBar1->addSeparator();
    ToolButtonNegrito = botao(QStringLiteral("ToolButtonNegrito"), QStringLiteral("N"), true);
    ToolButtonItalico = botao(QStringLiteral("ToolButtonItalico"), QStringLiteral("I"), true);
    ToolButtonSublinhado = botao(QStringLiteral("ToolButtonSublinhado"), QStringLiteral("S"), true);
    QFont f = ToolButtonNegrito->font();
    f.setBold(true);
    ToolButtonNegrito->setFont(f);
    f.setBold(false);
    f.setItalic(true);
    ToolButtonItalico->setFont(f);
    f.setItalic(false);
    f.setUnderline(true);
    ToolButtonSublinhado->setFont(f);
    ToolBar1->addSeparator();
    ColorBoxCor = Ui::Make<QComboBox>(ToolBar1, QStringLiteral("ColorBoxCor"));
    ColorBoxCor->setFocusPolicy(Qt::NoFocus);
    const std::pair<const char *, TColor> cores[] = {
        {"Black", clBlack}, {"Maroon", clMaroon}, {"Green", clGreen}, {"Olive", clOlive},   {"Navy", clNavy},
        {"Purple", clPurple}, {"Teal", clTeal}, {"Gray", clGray},     {"Silver", clSilver}, {"Red", clRed},
        {"Lime", clLime},   {"Yellow", clYellow}, {"Blue", clBlue},   {"Fuchsia", clFuchsia}, {"Aqua", clAqua},
        {"White", clWhite}};
    // The colour is stored as item data, and ColorBoxCorSelect reads it from there; the English
    // name is only the label. Black has to stay first, because CorpoSimples selects index 0.
    for (const auto &[nome, cor] : cores) {
        QPixmap amostra(12, 12);
        amostra.fill(Ui::Color(cor));
        ColorBoxCor->addItem(QIcon(amostra), QString::fromLatin1(nome), Ui::Color(cor));
    }
    ToolBar1->addWidget(ColorBoxCor);
    ToolButtonAliEsq = botao(QStringLiteral("ToolButtonAliEsq"), QStringLiteral("Esquerda"));
    ToolBar1->addSeparator();
    ToolButtonAliCen = botao(QStringLiteral("ToolButtonAliCen"), QStringLiteral("Centro"));
    ToolButtonJustificado = botao(QStringLiteral("ToolButtonJustificado"), QStringLiteral("Direita"));
    ToolBar1->addSeparator();
    btnFonte = botao(QStringLiteral("btnFonte"), QStringLiteral("Fonte"));

    QTextEdit *corpo = redtOBSERVACOES2;
    connect(ToolButtonNovo, &QToolButton::clicked, this, [this] { ToolButtonNovoClick(); });
    connect(ToolButtonAbrir, &QToolButton::clicked, this, [this] { Ui::Guarded([this] { ToolButtonAbrirClick(); }); });
    connect(ToolButtonSalvar, &QToolButton::clicked, this, [this] { Ui::Guarded([this] { ToolButtonSalvarClick(); }); });
    connect(ToolButtonColar, &QToolButton::clicked, corpo, &QTextEdit::paste);
    connect(ToolButtonCopiar, &QToolButton::clicked, corpo, &QTextEdit::copy);
    connect(ToolButtonRecortar, &QToolButton::clicked, corpo, &QTextEdit::cut);
    // One handler serves the three, since it reads the state of them all. It hangs on clicked,
    // which setChecked does not emit, so CorpoSimples can reset the buttons without formatting
    // anything.
    for (QToolButton *b : {ToolButtonNegrito, ToolButtonItalico, ToolButtonSublinhado})
        connect(b, &QToolButton::clicked, this, [this] { EstiloClick(); });
    // activated comes only from a choice by the user. With currentIndexChanged, the reset to Black
    // in CorpoSimples would recolour the text.
    connect(ColorBoxCor, &QComboBox::activated, this, [this] { ColorBoxCorSelect(); });
    // The centre and right buttons as the toolbar has always had them: the last one aligns right.
    connect(ToolButtonAliEsq, &QToolButton::clicked, corpo, [corpo] { corpo->setAlignment(Qt::AlignLeft); });
    connect(ToolButtonAliCen, &QToolButton::clicked, corpo, [corpo] { corpo->setAlignment(Qt::AlignHCenter); });
    connect(ToolButtonJustificado, &QToolButton::clicked, corpo, [corpo] { corpo->setAlignment(Qt::AlignRight); });
    connect(btnFonte, &QToolButton::clicked, this, [this] { Ui::Guarded([this] { btnFonteClick(); }); });
}

namespace {

// The file chosen in an RTF dialog shown modally; empty when cancelled.
QString ArquivoRtf(QWidget *pai, const QString &nome, QFileDialog::AcceptMode modo)
{
    QFileDialog d(pai);
    d.setObjectName(nome);
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(modo);
    // Opening needs a file that exists; saving also accepts a new name.
    d.setFileMode(modo == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    d.setNameFilter(QStringLiteral("Arquivos RichText (*.rtf)"));
    // A name typed without an extension gets one: "recado" becomes "recado.rtf".
    d.setDefaultSuffix(QStringLiteral("rtf"));
    if (Ui::ShowModal(d) != QDialog::Accepted)
        return {};
    // value(0) gives an empty string for an empty list, which callers treat like a cancelled
    // dialog.
    return d.selectedFiles().value(0);
}

}  // namespace

void TFCORREIO::ToolButtonNovoClick()
{
    // clear removes the text but not the format at the caret, hence the second call.
    redtOBSERVACOES2->clear();
    CorpoSimples();
}

void TFCORREIO::ToolButtonAbrirClick()
{
    const QString arquivo = ArquivoRtf(this, QStringLiteral("dlgOpen1"), QFileDialog::AcceptOpen);
    if (arquivo.isEmpty())
        return;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível abrir o arquivo ") + arquivo);
    Rtf::LerRtf(f.readAll(), *redtOBSERVACOES2->document());
}

void TFCORREIO::ToolButtonSalvarClick()
{
    const QString arquivo = ArquivoRtf(this, QStringLiteral("dlgSave1"), QFileDialog::AcceptSave);
    if (arquivo.isEmpty())
        return;
    QFile f(arquivo);
    // write reports an error as -1, and flush brings out errors of data still buffered, such as a
    // full disk. Without flush such a failure would surface only when f is destroyed, with no
    // message.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Rtf::GravaRtf(*redtOBSERVACOES2->document())) < 0 ||
        !f.flush())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
}

// A merge changes only the properties set in f and keeps the others. With a selection it formats
// that text; without one it sets what is typed next.
void TFCORREIO::AplicaFormato(const QTextCharFormat &f)
{
    QTextCursor c = redtOBSERVACOES2->textCursor();
    if (c.hasSelection())
        c.mergeCharFormat(f);
    else
        redtOBSERVACOES2->mergeCurrentCharFormat(f);
}

void TFCORREIO::EstiloClick()
{
    QTextCharFormat f;
    f.setFontWeight(ToolButtonNegrito->isChecked() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(ToolButtonItalico->isChecked());
    f.setFontUnderline(ToolButtonSublinhado->isChecked());
    AplicaFormato(f);
}

void TFCORREIO::ColorBoxCorSelect()
{
    QTextCharFormat f;
    // Only the foreground is set, so weight, italics and font survive the merge.
    f.setForeground(ColorBoxCor->currentData().value<QColor>());
    QTextCursor c = redtOBSERVACOES2->textCursor();
    if (c.hasSelection()) {
        c.mergeCharFormat(f);
        return;
    }
    // Nothing selected: the whole text and what comes next.
    QTextCursor todo(redtOBSERVACOES2->document());
    todo.select(QTextCursor::Document);
    todo.mergeCharFormat(f);
    redtOBSERVACOES2->mergeCurrentCharFormat(f);
}

void TFCORREIO::btnFonteClick()
{
    QFontDialog d(redtOBSERVACOES2->textCursor().charFormat().font(), this);
    d.setObjectName(QStringLiteral("FontDialog1"));
    d.setOption(QFontDialog::DontUseNativeDialog);
    if (Ui::ShowModal(d) != QDialog::Accepted)
        return;
    // setFont fills in every font property, so the chosen font also replaces bold, italics and
    // underline. The colour is not part of it and stays.
    QTextCharFormat f;
    f.setFont(d.selectedFont());
    AplicaFormato(f);
}

void TFCORREIO::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Show events can come again, for instance when the window is restored, and FormShow must not
    // reset the fields then. The flag goes up before the call, so a failure in FormShow does not
    // make it run twice.
    if (!FMostrado) {
        FMostrado = true;
        Ui::Guarded([this] { FormShow(); });
    }
}

void TFCORREIO::FormShow()
{
    // Deleting, finding and listing make sense only for the form opened by itself; an answer or a
    // forward hides them.
    const bool novo = !Respondendo && !Encaminhando;
    for (QWidget *b : {BOTAOEXCLUIR, BOTAOLOCALIZAR, BOTAOLISTAGEM})
        b->setVisible(novo);
    if (Respondendo) {
        for (QLineEdit *e : {EDITPARAUSRNOME, EDITPARAUSRGRUPO, EDITTITULO}) {
            e->setEnabled(false);
            CorCampo(e, cl3DLight);
        }
        SpeedButton1->hide();
        SpeedButton2->hide();
        // The focus goes to the body and the caret to its start, ahead of the text the form was
        // opened with. Controle must not get the focus here: entering it clears the recipient,
        // title and body already filled in.
        redtOBSERVACOES2->setFocus();
        redtOBSERVACOES2->moveCursor(QTextCursor::Start);
    } else {
        for (QLineEdit *e : {EDITPARAUSRNOME, EDITPARAUSRGRUPO, EDITTITULO}) {
            e->setEnabled(true);
            CorCampo(e, clWindow);
        }
        // Follows the loop, which has just painted this field white like the others.
        CorCampo(EDITPARAUSRNOME, clYellow);
        SpeedButton1->show();
        SpeedButton2->show();
        if (Encaminhando) {
            // As with an answer, the focus avoids Controle so that the forwarded title and text
            // are kept.
            EDITPARAUSRNOME->setFocus();
        } else {
            EDITCONTROLE->setFocus();
            EDITUSUARIO->setText(Variaveis().NomeUsuario);
        }
    }
    // Posted rather than called: ModoTelefone can open a modal look-up, and that has to wait until
    // the showing of this form has finished.
    QApplication::postEvent(this, new QEvent(TFormTelaPadrao::TipoMensagem(WM_USER_300)));
}

void TFCORREIO::setVisible(bool visible)
{
    // showEvent raises FMostrado inside QDialog::setVisible. Down before the call and up after it
    // therefore means that this call was the first showing.
    const bool primeira = visible && !FMostrado;
    QDialog::setVisible(visible);
    // Showing ends by focusing the field chosen above, and entering Controle clears the form: the
    // new message's date and time go on after that.
    if (primeira && FMostrado)
        Ui::Guarded([this] { DataHoraAtuais(); });
}

// Runs before the posted ModoTelefone, which may replace NORMAL with TELEFONE; in the other order
// the telephone priority would be lost.
void TFCORREIO::DataHoraAtuais()
{
    EditData->SetDate(Rtl::Date());
    EDITHORA->SetText(Rtl::FormatDateTime(Rtl::BrazilianFormat().LongTimeFormat, Rtl::Now()));
    CBPRIORIDADE->setCurrentText(QStringLiteral("NORMAL"));
}

void TFCORREIO::customEvent(QEvent *e)
{
    if (e->type() == TFormTelaPadrao::TipoMensagem(WM_USER_300)) {
        Ui::Guarded([this] { ModoTelefone(); });
        return;
    }
    QDialog::customEvent(e);
}

// Fills the form for telephone notes when LIGACAO is true in Telefone.ini. A missing file is
// created with false, so the mode stays off until the setting is changed.
void TFCORREIO::ModoTelefone()
{
    TIniFile ini(QDir(AjustesBanco().Pasta()).filePath(QStringLiteral("Telefone.ini")));
    if (!QFileInfo::exists(ini.FileName()))
        ini.WriteBool(QStringLiteral("TELEFONE"), QStringLiteral("LIGACAO"), false);
    // An answer or a forward keeps its recipient: the operator's set-up is for new notes only.
    if (Respondendo || Encaminhando)
        return;
    if (!ini.ReadBool(QStringLiteral("TELEFONE"), QStringLiteral("LIGACAO"), false))
        return;
    CBPRIORIDADE->setCurrentText(QStringLiteral("TELEFONE"));
    // The title has to be set before the body gets the focus below, because eventFilter makes the
    // body read-only while the title is blank.
    EDITTITULO->setText(QStringLiteral("Recado da telefonista"));
    QTextCharFormat f;
    f.setFontPointSize(14);
    f.setForeground(Ui::Color(clBlue));
    // Formats what the body holds and, with the merge that follows, the text typed next; an empty
    // body would not keep the format from the cursor merge alone.
    QTextCursor c(redtOBSERVACOES2->document());
    c.select(QTextCursor::Document);
    c.mergeCharFormat(f);
    redtOBSERVACOES2->mergeCurrentCharFormat(f);
    LocalizaUsuario(false);
    // The look-up ends by moving one field on from the recipient, so the focus is brought to the
    // body afterwards.
    redtOBSERVACOES2->setFocus();
}

void TFCORREIO::LocalizaUsuario(bool grupo)
{
    FUSRLOC = new TFUSRLOC;
    Ui::ShowModal(*FUSRLOC);
    // Whatever row is current when the look-up closes, also after Esc.
    TClientDataSet &usr = F_DM()->ClientDataSet(QStringLiteral("USRCDS"));
    QLineEdit *campo = grupo ? EDITPARAUSRGRUPO : EDITPARAUSRNOME;
    // With no row to take, the field keeps what it had.
    if (usr.Active() && !usr.IsEmpty())
        campo->setText(usr.FieldByName(grupo ? QStringLiteral("GRUNOME") : QStringLiteral("NOME")).AsString());
    campo->setFocus();
    // As if confirmed by the user: Enter moves on.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(campo, &enter);
}

// Returns true only for a key that Teclas has used, which keeps it from the field. Focus events
// run the rules of the field and still reach it.
bool TFCORREIO::eventFilter(QObject *o, QEvent *e)
{
    // No body without a title.
    if (o == redtOBSERVACOES2 && e->type() == QEvent::FocusIn)
        redtOBSERVACOES2->setReadOnly(Rtl::Trim(EDITTITULO->text()).isEmpty());
    // A window switch (a message box, another program, the list of a box) neither enters nor leaves
    // a field.
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
        const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
        const bool entra = e->type() == QEvent::FocusIn;
        // Without this test, closing a message box over Controle would count as entering it and
        // wipe the form, and opening the priority list would validate a choice not made yet.
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) {
            if (o == EDITCONTROLE)
                Ui::Guarded([this, entra] { entra ? EDITCONTROLEEnter() : EDITCONTROLEExit(); });
            else if (o == CBPRIORIDADE && entra)
                AbreComboBox(*CBPRIORIDADE);
            else if (o == CBPRIORIDADE)
                Ui::Guarded([this] { ValidaComboBox(CBPRIORIDADE); });
        }
    }
    if (e->type() == QEvent::KeyPress && Teclas(o, static_cast<QKeyEvent *>(e)->key()))
        return true;
    return QDialog::eventFilter(o, e);
}

// Returns whether the key is used up. The body has no branch here, so Enter, Tab and the arrows
// keep their normal meaning while writing.
bool TFCORREIO::Teclas(QObject *o, int k)
{
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    bool avanca = false, volta = false, fecha = false, engole = false;
    if (o == EDITCONTROLE) {
        avanca = k == Qt::Key_Down || enter || k == Qt::Key_Tab;
        fecha = k == Qt::Key_Escape;
    } else if (o == EDITTITULO) {
        avanca = k == Qt::Key_Down || enter || k == Qt::Key_Tab;
        volta = k == Qt::Key_Up || k == Qt::Key_Escape;
    } else if (o == EDITPARAUSRNOME || o == EDITPARAUSRGRUPO) {
        avanca = k == Qt::Key_Down || enter;
        volta = k == Qt::Key_Up;
        // Escape is consumed without effect in the recipient fields; passed on, it would reach
        // QDialog and close the form.
        engole = k == Qt::Key_Escape;
    } else if (o == CBPRIORIDADE) {
        // Up and Down are not listed, so they go on choosing an item in the box.
        avanca = enter || k == Qt::Key_Tab;
        volta = k == Qt::Key_Escape;
    }
    if (fecha)
        close();
    else if (avanca || volta)
        focusNextPrevChild(avanca);
    // Any of the four means the field must not see the key. In Controle, Escape gives fecha and
    // closes the form; in the title it gives volta and moves back one field.
    return avanca || volta || fecha || engole;
}

// Can be called at any time: with no lock held it does nothing, so callers need not check first.
void TFCORREIO::LiberaTrava()
{
    if (FTravado.isEmpty())
        return;
    const QString controle = FTravado;
    // Emptied before the calls, so that if one of them throws, the form does not try to release
    // the same lock again. The number is copied first because both calls need it.
    FTravado.clear();
    if (TR(QStringLiteral("3"), Tabela, CondicaoControle(controle), Variaveis().BancoLog))
        TR(QStringLiteral("2"), Tabela, CondicaoControle(controle), Variaveis().BancoLog);
}

// FTravado is set only when the lock was granted, so a number in it means that this form holds
// that lock. It keeps a single number, so an earlier lock has to be released before this call.
bool TFCORREIO::Trava(const QString &controle)
{
    if (!TR(QStringLiteral("1"), Tabela, CondicaoControle(controle), Variaveis().BancoLog))
        return false;
    FTravado = controle;
    return true;
}

void TFCORREIO::LimpaEdits()
{
    // The search also finds the line edit inside the editable priority box. It is skipped by its
    // parent, and the box gets its default at the end.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (e->parent() != CBPRIORIDADE)
            e->clear();
    // The masked date and time keep their text through a plain clear.
    EditData->SetText(QString());
    EDITHORA->SetText(QString());
    redtOBSERVACOES2->clear();
    CorpoSimples();
    CBPRIORIDADE->setCurrentText(QStringLiteral("NORMAL"));
}

void TFCORREIO::CorpoSimples()
{
    // A cleared or plain body keeps the format at the caret, which a rich body shown before left
    // there: the next message, and what the user types, would take its underline, colour or weight.
    redtOBSERVACOES2->setCurrentCharFormat(QTextCharFormat());
    for (QToolButton *b : {ToolButtonNegrito, ToolButtonItalico, ToolButtonSublinhado})
        b->setChecked(false);
    ColorBoxCor->setCurrentIndex(0);  // "Black", the colour of plain text
}

// Runs when Controle gets the focus, and is also called directly after a save, a cancel or a
// deletion, since setFocus raises no event if the field has the focus already. A second run does
// no harm: the lock is gone and the fields are empty.
void TFCORREIO::EDITCONTROLEEnter()
{
    LiberaTrava();
    // Saving, cancelling and deleting stay off until leaving Controle has settled which message
    // the form is about.
    BOTAOGRAVAR->setEnabled(false);
    BOTAOCANCELAR->setEnabled(false);
    BOTAOEXCLUIR->setEnabled(false);
    BOTAOLOCALIZAR->setEnabled(true);
    LimpaEdits();
    // The writer of the next message.
    EDITUSUARIO->setText(Variaveis().NomeUsuario);
}

void TFCORREIO::EDITCONTROLEExit()
{
    BOTAOGRAVAR->setEnabled(true);
    BOTAOCANCELAR->setEnabled(true);
    const QString controle = Rtl::Trim(EDITCONTROLE->text());
    if (controle.isEmpty()) {
        // Blank means a new message, whose number is drawn during the save.
        WINCLUSAO = true;
        return;
    }
    if (!ControleValido(controle)) {
        // Only reached when set from code: the validator keeps typing and pasting to digits.
        WINCLUSAO = false;
        EDITCONTROLE->setFocus();
        return;
    }
    // Zero also covers a message this user may not see, or one of another company. The question
    // appears all the same, and the save then refuses the typed number as in use.
    if (PESQUISACODIGO() == 0) {
        if (Confirma(QStringLiteral("Controle não encontrado, deseja incluir?"))) {
            WINCLUSAO = true;
        } else {
            WINCLUSAO = false;
            // Going back to Controle runs its enter rule, which clears the refused number.
            EDITCONTROLE->setFocus();
        }
        return;
    }
    // The fields are loaded only under the lock. With WINCLUSAO false, BOTAOGRAVARClick refuses to
    // save, so a stored message can be read or deleted but not changed.
    if (Trava(controle)) {
        ATUALIZAEDITS();
        BOTAOEXCLUIR->setEnabled(true);
        WINCLUSAO = false;
        EDITTITULO->setFocus();
    } else {
        // The lock was not granted: returning to the field clears the number, and nothing of the
        // message has been shown.
        EDITCONTROLE->setFocus();
    }
}

int TFCORREIO::PESQUISACODIGO()
{
    const int n = PesquisaCorreioVisivel(EDITCONTROLE->text());
    // A repeated number only warns. The count is returned as it is, and the caller goes on with
    // the current row.
    if (n > 1)
        Caixa(QStringLiteral("Controle repetido na tabela"), QStringLiteral("Alerta"), Ui::mtWarning);
    return n;
}

// Expects CORREIOCDS open on the wanted row, as PESQUISACODIGO leaves it; it does not search by
// itself.
void TFCORREIO::ATUALIZAEDITS()
{
    TClientDataSet &cds = dmLog()->ClientDataSet(QStringLiteral("CORREIOCDS"));
    const auto campo = [&cds](const char *nome) { return cds.FieldByName(QString::fromLatin1(nome)).AsString(); };
    EDITCONTROLE->setText(campo("CONTROLE"));
    EDITPARAUSRNOME->setText(campo("PARAUSRNOME"));
    EDITPARAUSRGRUPO->setText(campo("PARAUSRGRUPO"));
    CBPRIORIDADE->setCurrentText(campo("PRIORIDADE"));
    EDITTITULO->setText(campo("TITULO"));
    EDITDEUSRNOME->setText(campo("DEUSRNOME"));
    const TDateTime data = cds.FieldByName(QStringLiteral("DATA")).AsDateTime();
    // A date that is not above zero is shown as blank instead of as a day.
    if (data > 0)
        EditData->SetDate(data);
    else
        EditData->SetText(QString());
    EDITHORA->SetText(campo("HORA"));
    EDITIDLIDA->setText(campo("IDLIDA"));
    const TDateTime lida = cds.FieldByName(QStringLiteral("IDDATA")).AsDateTime();
    EDITIDDATA->setText(lida > 0 ? Rtl::FormatDateTime(Rtl::BrazilianFormat().ShortDateFormat, lida) : QString());
    EDITIDHORA->setText(campo("IDHORA"));
    EDITUSUARIO->setText(campo("USUARIO"));
    // The body in memory: no file passes through a shared folder.
    const TField &rico = cds.FieldByName(QStringLiteral("OBSERVACOES2"));
    // Done before the body is loaded, so that formatting left by the previous message does not
    // reach a plain one.
    CorpoSimples();
    if (!rico.IsNull())
        Rtf::LerRtf(rico.AsBytes(), *redtOBSERVACOES2->document());
    else
        redtOBSERVACOES2->setPlainText(campo("OBSERVACOES"));
}

void TFCORREIO::Recusa(QLineEdit *campo, const QString &texto, bool mensagemPrograma)
{
    // The field is red while the message is up, then takes the tooltip colour and the focus, which
    // marks where to correct.
    CorCampo(campo, clRed);
    if (mensagemPrograma)
        Mensagem(texto, QStringLiteral("Alerta"), {TBotaoMensagem::bmOK}, QLatin1Char('I'));
    else
        Caixa(texto, QStringLiteral("Alerta"), Ui::mtWarning);
    campo->setFocus();
    CorCampo(campo, clInfoBk);
}

// Applies to a single recipient only: an unknown name and an inactive user are refused with
// different messages. A group is not held to this, as MembrosGrupo takes its inactive members too.
bool TFCORREIO::DestinatarioValido()
{
    QString status;
    if (!LinhaPrincipal(QStringLiteral("SELECT * FROM USR WHERE NOME = :NOME"), EDITPARAUSRNOME->text(), &status)) {
        Recusa(EDITPARAUSRNOME, QStringLiteral("Verifique se o nome do destinatário foi preenchido corretamente."), true);
        return false;
    }
    // Trimmed, so blanks that pad the stored value do not hide INATIVO.
    if (Rtl::Trim(status) == QLatin1String("INATIVO")) {
        Recusa(EDITPARAUSRNOME, QStringLiteral("Verifique se o nome do destinatário esta inativo."), true);
        return false;
    }
    return true;
}

bool TFCORREIO::GrupoValido()
{
    if (LinhaPrincipal(QStringLiteral("SELECT * FROM GRU WHERE NOME = :NOME"), EDITPARAUSRGRUPO->text()))
        return true;
    Recusa(EDITPARAUSRGRUPO, QStringLiteral("Verifique se o grupo foi digitado corretamente."), false);
    return false;
}

// The checks run from permission to field contents, each refusal leaving the message on the form.
// Only when all have passed are the rows written and the form cleared for the next message.
void TFCORREIO::BOTAOGRAVARClick()
{
    if (!VerificaPermissao(Variaveis().GrupoUsuario, QStringLiteral("FCORREIO"), true, false, true, false)) {
        BOTAOGRAVAR->setFocus();
        return;
    }
    // True only for a message being composed; a stored one loaded through Controle or the look-up
    // stops here.
    if (!WINCLUSAO) {
        Caixa(QStringLiteral("Não pode ser alterar a menssagem!"), QStringLiteral("Aviso"), Ui::mtInformation);
        BOTAOGRAVAR->setFocus();
        return;
    }
    const QString para = Rtl::Trim(EDITPARAUSRNOME->text());
    const QString grupo = Rtl::Trim(EDITPARAUSRGRUPO->text());
    if (para.isEmpty() && grupo.isEmpty()) {
        Recusa(EDITPARAUSRNOME, QStringLiteral("O campo para, deve ser preenchido!"), false);
        return;
    }
    if (Rtl::Trim(EDITTITULO->text()).isEmpty()) {
        Recusa(EDITTITULO, QStringLiteral("O campo titulo deve ser preenchido!"), false);
        return;
    }
    // Each filled field is checked on its own first, so when both are filled a wrong name is
    // reported before the clash between the two.
    if (!para.isEmpty() && !DestinatarioValido())
        return;
    if (!grupo.isEmpty() && !GrupoValido())
        return;
    if (!para.isEmpty() && !grupo.isEmpty()) {
        CorCampo(EDITPARAUSRNOME, clRed);
        CorCampo(EDITPARAUSRGRUPO, clRed);
        Caixa(QStringLiteral("Atenção os campos para e grupo não podem ser preenchido juntos!"), QStringLiteral("Alerta"),
              Ui::mtWarning);
        // Both fields are emptied, so the user has to choose again between one recipient and a
        // group.
        EDITPARAUSRNOME->clear();
        EDITPARAUSRGRUPO->clear();
        EDITPARAUSRNOME->setFocus();
        CorCampo(EDITPARAUSRNOME, clInfoBk);
        CorCampo(EDITPARAUSRGRUPO, clInfoBk);
        return;
    }
    // Off during the save, so that a second click cannot write the message twice. Each failure
    // path below has to switch it on again.
    BOTAOGRAVAR->setEnabled(false);
    BOTAOLOCALIZAR->setEnabled(true);
    TCorreioComposto c;
    c.Controle = Rtl::Trim(EDITCONTROLE->text());
    c.Prioridade = CBPRIORIDADE->currentText();
    c.Titulo = EDITTITULO->text();
    // The body is stored twice: as RTF to show it again with its formatting, and as plain text for
    // the listing and the search.
    c.Corpo = Rtf::GravaRtf(*redtOBSERVACOES2->document());
    c.Texto = Rtf::TextoPlano(*redtOBSERVACOES2->document());
    try {
        if (grupo.isEmpty())
            GravaCorreioComposto(c, {para}, QString());
        else
            GravaCorreioComposto(c, MembrosGrupo(grupo), grupo);
    } catch (const EControleEmUso &e) {
        // Only the number typed by the user ends up here; clashes of drawn numbers are settled
        // inside GravaCorreioComposto. Nothing was written, and the form keeps its contents.
        Caixa(e.Message(), QStringLiteral("Alerta"), Ui::mtWarning);
        BOTAOGRAVAR->setEnabled(true);
        BOTAOGRAVAR->setFocus();
        return;
    } catch (...) {
        // The button is restored before the error travels on to the Ui::Guarded around the click.
        BOTAOGRAVAR->setEnabled(true);
        throw;
    }
    // The message just written is no longer a new one. Leaving Controle sets the flag again for
    // the next.
    WINCLUSAO = false;
    EDITCONTROLE->clear();
    EDITCONTROLE->setFocus();
    EDITCONTROLEEnter();
}

// Abandons the message but keeps the form open, back at an empty Controle.
void TFCORREIO::BOTAOCANCELARClick()
{
    LiberaTrava();
    EDITCONTROLE->setFocus();
    EDITCONTROLEEnter();
}

void TFCORREIO::BOTAOEXCLUIRClick()
{
    // Only a message locked by this form can be deleted, which rules out one still being composed.
    if (FTravado.isEmpty())
        return;
    if (!VerificaPermissao(Variaveis().GrupoUsuario, QStringLiteral("FCORREIO"), true, false, false, false)) {
        Caixa(QStringLiteral("O usuário que está logado no sistema, não tem permissão para excluir!"), QStringLiteral("Aviso"),
              Ui::mtInformation);
        BOTAOGRAVAR->setFocus();
        return;
    }
    // The status is the one loaded under the lock. A message marked LIDA is refused before any
    // confirmation or authorisation is asked for.
    if (Rtl::Trim(EDITIDLIDA->text()) == QLatin1String("LIDA")) {
        Mensagem(QStringLiteral("Mensagens lidas não podem ser excluídas!"), QString(), {TBotaoMensagem::bmOK},
                 QLatin1Char('I'));
        return;
    }
    if (!Confirma(QStringLiteral("Confirma a exclusão do registro?"))) {
        // Answering No gives the message up altogether: entering Controle releases its lock and
        // clears the form.
        EDITCONTROLE->setFocus();
        return;
    }
    BOTAOEXCLUIR->setEnabled(false);
    const QString titulo = EDITTITULO->text();
    // The last gate before the deletion. It may open the authorisation dialog, so the button stays
    // off meanwhile and comes back if consent is refused, with the message still loaded and
    // locked.
    if (!SolicitaAutorizacao(TTipoAutorizacao::taExlusao, QStringLiteral("FCORREIO"),
                             QStringLiteral("Excluir correio interno ") + titulo,
                             QStringLiteral(" Excluido correio interno ") + titulo, QString(), 0, QString(), clBtnFace,
                             false, QString(), QString())) {
        BOTAOEXCLUIR->setEnabled(true);
        return;
    }
    // Through the query API: a link lost here is told and reconnected like any other statement
    // (deleting again is harmless). The number on the form is digits only.
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("DELETE FROM CORREIO "));
    // Takes the number from FTravado and not from the field, so the row deleted is the one that
    // was locked.
    AdicionaComandoSQL(QStringLiteral("WHERE CONTROLE = ") + FormataNumeroSQL(FTravado));
    dmLog()->ExecQuery(dmLog()->Query(QStringLiteral("CORREIO")), Variaveis().BancoLog, true);
    FTravado.clear();  // the lock went with the row
    // FTravado has to be empty by now, because entering Controle calls LiberaTrava, which would
    // otherwise try to unlock a deleted row.
    EDITCONTROLE->setFocus();
    EDITCONTROLEEnter();
}

void TFCORREIO::BOTAOLOCALIZARClick()
{
    // A button pressed by its shortcut does not take the focus by itself. Moving it first makes
    // Controle run its leave rule now, instead of after the chosen message is loaded.
    BOTAOLOCALIZAR->setFocus();
    // That leave rule may just have locked and loaded a typed number, or a message may have been
    // open before. Either is let go, since only one lock is kept.
    if (!FTravado.isEmpty()) {
        LiberaTrava();
        LimpaEdits();
    }
    FCORREIOLOC = new TFCORREIOLOC;
    Ui::ShowModal(*FCORREIOLOC);
    TClientDataSet &cds = dmLog()->ClientDataSet(QStringLiteral("CORREIOCDS"));
    // The look-up hands over its choice as the current row of the shared set; an empty or closed
    // set means none.
    const QString controle =
        cds.Active() && !cds.IsEmpty() ? cds.FieldByName(QStringLiteral("CONTROLE")).AsString() : QString();
    // setText bypasses the validator, so the number is checked again before it goes into a
    // statement.
    EDITCONTROLE->setText(controle);
    // Opened again under the visibility rule: the row becomes current for ATUALIZAEDITS.
    if (!ControleValido(controle) || PESQUISACODIGO() == 0)
        return;
    if (Trava(controle)) {
        ATUALIZAEDITS();
        // These are switched on here because this path does not pass through the leave rule of
        // Controle, which does it for a typed number.
        BOTAOGRAVAR->setEnabled(true);
        BOTAOCANCELAR->setEnabled(true);
        BOTAOEXCLUIR->setEnabled(true);
        WINCLUSAO = false;
        EDITTITULO->setFocus();
    } else {
        EDITCONTROLE->setFocus();
    }
}

void TFCORREIO::BOTAOLISTAGEMClick()
{
    if (!VerificaPermissao(Variaveis().GrupoUsuario, QStringLiteral("FCORREIO"), false, true, true, false)) {
        BOTAOLISTAGEM->setFocus();
        return;
    }
    BOTAOLISTAGEM->setEnabled(false);
    // Switches the button on again however the method ends, an early return or an exception
    // included.
    const auto reabilita = qScopeGuard([this] { BOTAOLISTAGEM->setEnabled(true); });
    Ui::TCursorEspera espera;
    const TVariaveis &v = Variaveis();
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT * FROM CORREIO "));
    if (!UsuarioVeTodoCorreio(v.NomeUsuario)) {
        const QString usuario = Rtl::QuotedStr(v.NomeUsuario);
        // The period includes both ends: on 31 March it runs from 1 March to 31 March.
        const TDateTime hoje = Rtl::Date();
        AdicionaComandoSQL(QStringLiteral("WHERE (PARAUSRNOME = ") + usuario + QStringLiteral(" OR DEUSRNOME = ") + usuario +
                           QStringLiteral(")"));
        AdicionaComandoSQL(QStringLiteral("AND DATA  BETWEEN ") + FormataDataSQL(Rtl::DateToStr(hoje - 30)) +
                           QStringLiteral(" AND ") + FormataDataSQL(Rtl::DateToStr(hoje)));
        AdicionaComandoSQL(QStringLiteral("AND EMPCODIGO =") + FormataNumeroSQL(v.CodigoEmpresa));
    } else {
        // Users who see every message get the whole company's list, without the 30-day limit.
        AdicionaComandoSQL(QStringLiteral("WHERE EMPCODIGO =") + FormataNumeroSQL(v.CodigoEmpresa));
    }
    AdicionaComandoSQL(QStringLiteral("ORDER BY DATA, TITULO"));
    // Opened before the report starts, because Relatorio prints whatever rows CORREIOCDS holds.
    dmLog()->OpenQuery(&dmLog()->Query(QStringLiteral("CORREIO")), &dmLog()->ClientDataSet(QStringLiteral("CORREIOCDS")),
                       true, v.BancoLog, true, -1);
    F_REL->GeraRelatorio(this, QStringLiteral("FCORREIO - LISTAGEM DE CORREIO INTERNO"), QStringLiteral("Relatorio"), 8,
                         0, QString(), QString());
}

void TFCORREIO::CabecPag()
{
    // The widths repeat those of the columns in Relatorio and have to change together with them,
    // or the titles no longer stand over their data.
    const std::pair<int, const char *> titulos[] = {{10, "Controle"},   {30, "Titulo"},   {10, "Data"},
                                                   {10, "Prioridade"}, {20, "Emitente"}, {20, "Destinatario"},
                                                   {60, "Menssagem"}};
    // Only the last title gets 1, as the last column of a row does in Relatorio. The test compares
    // pointers, which works because titulo is the array's own entry; a title added or removed
    // changes the index 6.
    for (const auto &[largura, titulo] : titulos)
        ImprimeColuna(largura, QString::fromLatin1(titulo), titulo == titulos[6].second ? 1 : 0, kColunaAposAnterior, 0,
                      kTodasLinhasRel, 0, 0);
}

void TFCORREIO::Relatorio()
{
    CabecPag();
    TClientDataSet &cds = dmLog()->ClientDataSet(QStringLiteral("CORREIOCDS"));
    const auto campo = [&cds](const char *nome) { return cds.FieldByName(QString::fromLatin1(nome)).AsString(); };
    // A page started inside a row (its line feed or its text) is only seen before the row's last
    // line feed clears the engine's flag: kept here so that the next row brings the titles.
    bool paginaNova = false;
    for (cds.First(); !cds.Eof(); cds.Next()) {
        // Keeps the window responding during a long list. BOTAOLISTAGEM is disabled meanwhile, so
        // the listing cannot be started again from inside itself.
        QCoreApplication::processEvents();
        if (F_REL->WNovaPagina || std::exchange(paginaNova, false))
            CabecPag();
        const TDateTime data = cds.FieldByName(QStringLiteral("DATA")).AsDateTime();
        ImprimeColuna(10, campo("CONTROLE"), 0, kColunaAposAnterior, 0, kSemLinhasRel, 0, 0);
        ImprimeColuna(30, campo("TITULO"), 0, kColunaAposAnterior, 0, kSemLinhasRel, 0, 0);
        // A missing date still prints its ten positions as blanks, so the columns after it stay in
        // place.
        ImprimeColuna(10, data > 0 ? Rtl::DateToStr(data) : QString(), 0, kColunaAposAnterior, 0, kSemLinhasRel, 0, 0);
        ImprimeColuna(10, campo("PRIORIDADE"), 0, kColunaAposAnterior, 0, kSemLinhasRel, 0, 0);
        ImprimeColuna(20, campo("DEUSRNOME"), 0, kColunaAposAnterior, 0, kSemLinhasRel, 0, 0);
        ImprimeColuna(20, campo("PARAUSRNOME"), 1, kColunaAposAnterior, 0, kSemLinhasRel, 0, 0);
        const QString texto = Rtl::Trim(campo("OBSERVACOES"));
        if (!texto.isEmpty()) {
            // The engine's flag is read before the text, after it and after the line feed, and any
            // sighting is kept: a page begun by the text would be forgotten if only the last
            // reading counted.
            paginaNova = F_REL->WNovaPagina;
            ImprimeMemo(texto, FonteCorpo(), 1, TamanhoFontePadrao());
            paginaNova = paginaNova || F_REL->WNovaPagina;
            NovaLinha(0);
            paginaNova = paginaNova || F_REL->WNovaPagina;
        }
    }
}

// Closing, accepting and rejecting a QDialog all end here, so no way out keeps the lock. The guard
// around the release lets the form close even when it fails.
void TFCORREIO::done(int r)
{
    Ui::Guarded([this] { LiberaTrava(); });
    QDialog::done(r);
}

// Closed, it is only waiting to be freed.
bool TComposicaoCorreio::Aberto() { return !FCORREIO.isNull() && FCORREIO->isVisible(); }

// Only queues the request; Abre shows the queued ones in the order they came.
void TComposicaoCorreio::Adia(const TRespostaCorreio &resposta)
{
    // Asked for twice, opened once.
    if (std::find(FAdiadas.begin(), FAdiadas.end(), resposta) == FAdiadas.end())
        FAdiadas.push_back(resposta);
}

// Mostra returns when its form is closed. Requests queued while it was up, or while a later one is
// up, are then shown one after another.
void TComposicaoCorreio::Abre(const TRespostaCorreio &resposta)
{
    Mostra(resposta);
    // Aberto is tested each time, so a form left visible stops the loop, and the rest waits in the
    // queue for the next Abre.
    while (!FAdiadas.empty() && !Aberto()) {
        // A copy, because pop_front destroys the element that a reference would point to.
        TRespostaCorreio proxima = FAdiadas.front();
        FAdiadas.pop_front();
        // Its reader gone meanwhile: over the window of the first one.
        if (!proxima.Sobre || !proxima.Sobre->isVisible())
            proxima.Sobre = resposta.Sobre;
        Mostra(proxima);
    }
}

void TComposicaoCorreio::Mostra(const TRespostaCorreio &resposta)
{
    // A dialog of the reader's window: without one it would belong to no window of the program, and a
    // reader that stays on top (telephone notes) would cover it while it holds the keyboard.
    QWidget *sobre = resposta.Sobre && resposta.Sobre->isVisible() ? resposta.Sobre->window() : nullptr;
    FCORREIO = new TFCORREIO(sobre);
    // Both flags are set before the form is shown, since FormShow reads them to choose the focus
    // and the fields to lock.
    FCORREIO->Respondendo = resposta.Respondendo;
    FCORREIO->Encaminhando = resposta.Encaminhando;
    // An answer or a forward starts outside Controle, so its leave rule does not run to set this;
    // without it the save would be refused.
    FCORREIO->WINCLUSAO = true;
    FCORREIO->EDITPARAUSRNOME->setText(resposta.Para);
    FCORREIO->EDITTITULO->setText(resposta.Titulo);
    // The text arrives as plain text and takes the default format. It survives the showing only
    // because FormShow keeps the focus off Controle for answers and forwards.
    FCORREIO->redtOBSERVACOES2->setPlainText(resposta.Corpo);
    Ui::ShowModal(*FCORREIO);
}
