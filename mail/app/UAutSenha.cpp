/*
 * Asks an authoriser for name and password before an operation goes on, and logs the grant.
 * SolicitaAutorizacao fills a TLogAutorizacao and, unless the grant already exists or the user is
 * exempt, MostraAutSenha runs the dialog with a pointer to that record. Showing the dialog fills
 * it from the record and the authoriser tables; the authorise button runs its checks and, when
 * they pass, writes the log and accepts. Each SQL text is built by appending lines to a common
 * command, so LimpaComandoSQL must come before the first line of every statement.
 */
#include "UAutSenha.h"

#include "Rtl.SysUtils.h"
#include "U_ARQUIVOS.Executores.h"
#include "U_DM.h"
#include "U_FUNCOES.Gerais.h"
#include "U_FUNCOES.h"
#include "Ui.Fonts.h"
#include "Ui.Formularios.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QValidator>

// A QPointer turns null when the dialog is destroyed, so the global never points to a deleted one.
QPointer<TFAutSenha> FAutSenha;

namespace {

// Typed letters become capitals, as the edits of the ERP's forms do.
class TMaiusculas : public QValidator {
public:
    using QValidator::QValidator;
    // Changes the input in place and accepts it, so a lower-case letter is converted and not
    // rejected. The length limit comes from setMaxLength on the edit.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// These names need no AUTP row for the form: BotaoCONFORMARClick skips only that check for them
// and still tests registration, status and password. CarregaAutorizadores leaves them out of the
// list, so they have to be typed.
bool NomeLivre(const QString &nome)
{
    return nome == QLatin1String("SUPERVISOR") || nome == QLatin1String("VYRSISTEMAS");
}

// The company code enters the SQL text without quotes, so it is first formatted as a number.
QString EmpresaSQL() { return FormataNumeroSQL(Variaveis().CodigoEmpresa); }

}  // namespace

// Builds and connects the controls only. The request is not known yet: MostraAutSenha sets
// FAutorizacao after construction, and FormShow fills in what depends on it.
TFAutSenha::TFAutSenha(QWidget *parent) : TFormTelaPadrao(parent)
{
    setObjectName(QStringLiteral("FAutSenha"));
    setWindowTitle(QStringLiteral("Autorizações especiais"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(624, 390);  // room for the four panels of the status bar
    DesabilitaNavegacaoAuto = true;  // Enter and Esc belong to the controls' own handlers

    GrpTexto = Ui::Place(Ui::Make<QGroupBox>(this, QStringLiteral("GrpTexto"), QStringLiteral("Solicitação de autorização")),
                         4, 4, 616, 120);
    memoTexto = Ui::Place(Ui::Make<QTextEdit>(GrpTexto, QStringLiteral("memoTexto")), 8, 20, 600, 92);
    memoTexto->setAcceptRichText(false);
    memoTexto->setReadOnly(true);
    memoTexto->setFont([] {
        QFont f = Ui::WindowsFont(QStringLiteral("Courier New"), 10);
        f.setBold(true);
        return f;
    }());
    Ui::SetTextColor(memoTexto, Qt::red);
    memoTexto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    lbl1 = Ui::Caption(this, QStringLiteral("lbl1"), QStringLiteral("Autorizador:"), 12, 136);
    editNOME = Ui::Place(Ui::Make<QComboBox>(this, QStringLiteral("editNOME")), 100, 132, 250, 22);
    editNOME->setEditable(true);
    editNOME->setInsertPolicy(QComboBox::InsertAlphabetically);
    editNOME->lineEdit()->setMaxLength(20);
    editNOME->lineEdit()->setValidator(new TMaiusculas(editNOME));

    lbl2 = Ui::Caption(this, QStringLiteral("lbl2"), QStringLiteral("Senha:"), 12, 166);
    editSENHA = Ui::Place(Ui::Make<QLineEdit>(this, QStringLiteral("editSENHA")), 100, 162, 150, 22);
    editSENHA->setMaxLength(16);
    editSENHA->setEchoMode(QLineEdit::Password);
    editSENHA->setToolTip(QStringLiteral("Digite senha."));
    editSENHA->setValidator(new TMaiusculas(editSENHA));

    GroupBox1 = Ui::Place(Ui::Make<QGroupBox>(this, QStringLiteral("GroupBox1"), QStringLiteral("Justificativa")),
                          4, 192, 616, 150);
    memoOBSERVACAO = Ui::Place(Ui::Make<QPlainTextEdit>(GroupBox1, QStringLiteral("memoOBSERVACAO")), 8, 20, 600, 88);
    BotaoCONFORMAR = Ui::Place(Ui::Make<QPushButton>(GroupBox1, QStringLiteral("BotaoCONFORMAR"), QStringLiteral("&Autorizar")),
                               412, 114, 95, 28);
    BotaoCANCELAR = Ui::Place(Ui::Make<QPushButton>(GroupBox1, QStringLiteral("BotaoCANCELAR"), QStringLiteral("&Cancelar")),
                              513, 114, 95, 28);
    connect(memoOBSERVACAO, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText below emits textChanged again; that second pass finds the text already in
        // capitals and returns, which ends the recursion.
        const QString t = memoOBSERVACAO->toPlainText();
        if (t == t.toUpper())
            return;
        // Replacing the whole text sends the cursor to the start, so its position is saved and put
        // back. Typing b after A gives "Ab" with the cursor at 2; the text becomes "AB" and the
        // cursor returns to 2.
        QTextCursor c = memoOBSERVACAO->textCursor();
        const int pos = c.position();
        memoOBSERVACAO->setPlainText(t.toUpper());
        c = memoOBSERVACAO->textCursor();
        c.setPosition(qMin(pos, static_cast<int>(t.size())));
        memoOBSERVACAO->setTextCursor(c);
    });

    LblDATA = Ui::Place(Ui::Make<QLabel>(this, QStringLiteral("LblDATA")), 4, 346, 616, 18);
    LblDATA->setAlignment(Qt::AlignCenter);

    // The second panel keeps the text the base class gave it, read before the assignment replaces
    // the list. The base constructor must therefore have made at least two panels.
    statBarEmp->Panels = {{QStringLiteral("Empresa: "), 70, Qt::AlignRight, true, false},
                          {statBarEmp->Panels.at(1).Text, 400, Qt::AlignLeft, false, true},
                          {QStringLiteral("Id. Autorização"), 100, Qt::AlignLeft, false, false},
                          {QString(), 50, Qt::AlignLeft, false, true}};

    // An editable combo receives keys through its inner line edit, a separate widget, so both are
    // watched. A field added here must also be added to campo in eventFilter, or its keys pass
    // through unhandled.
    for (QWidget *w : {static_cast<QWidget *>(memoTexto), static_cast<QWidget *>(editNOME),
                       static_cast<QWidget *>(editNOME->lineEdit()), static_cast<QWidget *>(editSENHA),
                       static_cast<QWidget *>(memoOBSERVACAO)})
        w->installEventFilter(this);

    connect(BotaoCONFORMAR, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BotaoCONFORMARClick(); }); });
    connect(BotaoCANCELAR, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BotaoCANCELARClick(); }); });
}

TFAutSenha::~TFAutSenha() = default;

void TFAutSenha::showEvent(QShowEvent *e)
{
    TFormTelaPadrao::showEvent(e);
    Ui::Guarded([this] { FormShow(); });
}

void TFAutSenha::FormShow()
{
    // With no request attached, the dialog opens unfilled and the authorise button does nothing.
    if (!FAutorizacao)
        return;
    const bool quebra = FAutorizacao->GetQuebrarLinhaTextoAutorizacao();
    memoTexto->setLineWrapMode(quebra ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    if (!quebra)
        memoTexto->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoTexto->setPlainText(FAutorizacao->GetTextoAutorizacao());
    // Alignment belongs to the text blocks, so it is merged over the whole document once the text
    // is in place. Wrapped text is centred and unwrapped text stays at the left.
    QTextCursor c(memoTexto->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat b;
    b.setAlignment(quebra ? Qt::AlignHCenter : Qt::AlignLeft);
    c.mergeBlockFormat(b);
    if (statBarEmp->Panels.size() > 3)
        statBarEmp->Panels[3].Text = FAutorizacao->GetForm();
    statBarEmp->update();
    editNOME->setCurrentText(QString());
    editSENHA->clear();
    CarregaAutorizadores();
    // Adding items to an empty combo selects the first one, so the name is cleared again and the
    // user has to choose.
    editNOME->setCurrentText(QString());
    LblDATA->setText(QStringLiteral("  Usuário logado sistema :  ") + Variaveis().NomeUsuario + QStringLiteral("    ") +
                     Rtl::DateToStr(Rtl::Date()) + QStringLiteral("   ") +
                     Rtl::FormatDateTime(Rtl::BrazilianFormat().LongTimeFormat, Rtl::Now()));
    editNOME->setFocus();
}

// Lists the names that hold a permission for this form in the current company. The list is a
// convenience and not the check: the combo accepts typed names, so BotaoCONFORMARClick tests the
// permission again.
void TFAutSenha::CarregaAutorizadores()
{
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT AUT.NOME AS NOMEAUT"));
    AdicionaComandoSQL(QStringLiteral("FROM AUT"));
    AdicionaComandoSQL(QStringLiteral(
        "INNER JOIN AUTP ON (( AUTP.AUTCODIGO = AUT.CODIGO ) AND ( AUTP.EMPCODIGO = AUT.EMPCODIGO ))"));
    // A NULL compared with <> is not true and would drop the row; COALESCE turns it into 0, so an
    // authoriser with no status is still listed.
    AdicionaComandoSQL(QStringLiteral("WHERE COALESCE(AUT.STATUS,0) <> ") + Rtl::QuotedStr(QStringLiteral("INATIVO")));
    AdicionaComandoSQL(QStringLiteral("AND AUTP.FORMULARIO = ") + Rtl::QuotedStr(FAutorizacao->GetForm()));
    AdicionaComandoSQL(QStringLiteral("AND AUT.NOME NOT IN ('SUPERVISOR','VYRSISTEMAS')"));
    // Authorisers of the company at work only.
    AdicionaComandoSQL(QStringLiteral("AND AUT.EMPCODIGO = ") + EmpresaSQL());
    TF_DM &dm = *F_DM();
    dm.OpenQuery(&dm.TMP(), &dm.TMPCDS(), true, QString(), true, -1);
    QStringList nomes;
    TSQLQuery &q = dm.TMP();
    for (q.First(); !q.Eof(); q.Next())
        nomes << q.FieldByName(QStringLiteral("NOMEAUT")).AsString();
    // The query has no ORDER BY, so the names are put in order here.
    nomes.sort();
    editNOME->clear();
    editNOME->addItems(nomes);
}

void TFAutSenha::statBarEmpDrawPanel(QPainter &canvas, int painel, const QRect &rect)
{
    TFormTelaPadrao::statBarEmpDrawPanel(canvas, painel, rect);
    // Only the fourth panel, index 3, gets extra drawing: the form identifier in bold, over what
    // the base class painted.
    if (painel != 3 || !FAutorizacao)
        return;
    QFont f = canvas.font();
    f.setBold(true);
    canvas.setFont(f);
    canvas.setPen(Qt::black);
    canvas.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, FAutorizacao->GetForm());
}

bool TFAutSenha::eventFilter(QObject *o, QEvent *e)
{
    // Only the fields move with the keys: a button keeps Enter, and other windows (a message over
    // this one) keep theirs.
    const auto campo = [&] {
        return o == memoTexto || o == editNOME || o == editNOME->lineEdit() || o == editSENHA || o == memoOBSERVACAO;
    };
    if (e->type() == QEvent::KeyPress && campo()) {
        const int tecla = static_cast<QKeyEvent *>(e)->key();
        // The combo's own edit stands for the combo (the focus chain goes on from it).
        QWidget *controle = qobject_cast<QWidget *>(o);
        // The name and the justification keep their arrows; the others move with them too.
        const bool semSetas = controle == editNOME || controle == editNOME->lineEdit() || controle == memoOBSERVACAO;
        const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
        const bool move = enter || tecla == Qt::Key_Escape ||
                          (!semSetas && (tecla == Qt::Key_Up || tecla == Qt::Key_Down));
        if (controle && move) {
            // The key goes to the navigation and returning true ends its journey: Enter adds no
            // line break to the justification, and Esc in a field does not reach the dialog to
            // close it.
            Ui::NavegaTeclado(*controle, tecla, false, semSetas);
            return true;
        }
    }
    return TFormTelaPadrao::eventFilter(o, e);
}

// Reports the reason, then puts the focus on the field to correct. The dialog stays open for
// another try.
void TFAutSenha::Recusa(const QString &texto, QWidget *foco)
{
    Mensagem(texto, QStringLiteral("Alerta"), {TBotaoMensagem::bmOK}, QLatin1Char('I'), 0, clBtnFace, true);
    foco->setFocus();
}

// Checks run in this order: name, status, password, justification, permission for the form. Each
// failure returns before SetObservacao, so the request stays unchanged until all of them pass.
void TFAutSenha::BotaoCONFORMARClick()
{
    if (!FAutorizacao)
        return;
    const QString nome = editNOME->currentText();
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT * FROM AUT"));
    // The name may be typed freely; QuotedStr doubles an apostrophe inside it, so D'AGUA becomes
    // 'D''AGUA' and stays one literal.
    AdicionaComandoSQL(QStringLiteral("WHERE NOME = ") + Rtl::QuotedStr(nome));
    AdicionaComandoSQL(QStringLiteral("AND EMPCODIGO = ") + EmpresaSQL());
    AbreSQLTabela(QStringLiteral("AUT"), QString());
    TSQLQuery &aut = F_DM()->Query(QStringLiteral("AUT"));
    // A query that did not open is treated like one with no rows.
    if (!aut.Active() || aut.IsEmpty())
        return Recusa(QStringLiteral("Nome do autorizador não cadastrado"), editNOME);
    if (Rtl::Trim(aut.FieldByName(QStringLiteral("STATUS")).AsString()) == QLatin1String("INATIVO"))
        return Recusa(QStringLiteral("Autorizador inativo"), editNOME);
    const QString guardada = aut.FieldByName(QStringLiteral("SENHA")).AsString();
    // The stored value goes through EmbaralhaSenha with the session key and the result is compared
    // with the typed text. The comparison is case-sensitive, and the edit's validator has already
    // made the typed letters capitals.
    if (EmbaralhaSenha(guardada, Variaveis().ChaveSenha) != editSENHA->text())
        return Recusa(QStringLiteral("Senha inválida"), editSENHA);
    if (FAutorizacao->GetJustificar()) {
        const QString j = memoOBSERVACAO->toPlainText();
        if (TextoEmBranco(j))
            return Recusa(QStringLiteral("Campo Justificativa deve ser preenchido."), memoOBSERVACAO);
        // Outer spaces do not count: after trimming, 14 characters are refused and 15 pass.
        if (Rtl::Trim(j).size() < 15)
            return Recusa(QStringLiteral("Campo Justificativa deve ser preenchido com mínimo 15 carácteres."),
                          memoOBSERVACAO);
    }
    if (!NomeLivre(nome)) {
        const QString codigo = aut.FieldByName(QStringLiteral("CODIGO")).AsString();
        LimpaComandoSQL();
        // The permission row must match authoriser, form and company together; a permission for
        // another form or company is not enough.
        AdicionaComandoSQL(QStringLiteral("SELECT * FROM AUTP WHERE AUTCODIGO = ") + FormataNumeroSQL(codigo) +
                           QStringLiteral(" AND FORMULARIO=") + Rtl::QuotedStr(FAutorizacao->GetForm()));
        AdicionaComandoSQL(QStringLiteral("AND EMPCODIGO = ") + EmpresaSQL());
        AbreSQLTabela(QStringLiteral("AUTP"), QString());
        TSQLQuery &autp = F_DM()->Query(QStringLiteral("AUTP"));
        if (!autp.Active() || autp.IsEmpty()) {
            CaixaMensagemSistema(QStringLiteral("Autorizador não tem permissão para esta operação"),
                                 QStringLiteral("Alerta"), TIconeSistema::Aviso);
            editNOME->setFocus();
            return;
        }
    }
    // The justification goes into the request before the log is written, because the log routine
    // receives that same request.
    FAutorizacao->SetObservacao(memoOBSERVACAO->toPlainText());
    GravaLogAutorizacao();
}

// The :: selects the free function, which this method's name would otherwise hide. accept() comes
// last, so if writing the log throws, the dialog is not accepted and nothing is granted.
void TFAutSenha::GravaLogAutorizacao()
{
    ::GravaLogAutorizacao(*FAutorizacao, editNOME->currentText(), memoOBSERVACAO->toPlainText());
    accept();
}

void TFAutSenha::BotaoCANCELARClick() { reject(); }

// Returns true only when the dialog was accepted; cancelling or closing it gives false. The dialog
// keeps just a pointer to the request, which must stay alive for the whole modal run.
bool MostraAutSenha(ILogAutorizacao &a, bool desabilitaJanelas)
{
    auto *dialogo = new TFAutSenha(nullptr);
    FAutSenha = dialogo;
    dialogo->DesabilitaJanelas = desabilitaJanelas;
    dialogo->FAutorizacao = &a;
    Ui::FillBackground(dialogo, Ui::Color(a.GetCorFundo()));
    int resultado = QDialog::Rejected;
    try {
        resultado = Ui::ShowModal(*dialogo);
    } catch (...) {
        // The dialog has no parent to delete it, so this path releases it too before passing the
        // exception on.
        delete dialogo;
        throw;
    }
    delete dialogo;  // closing releases it; the global follows (QPointer)
    return resultado == QDialog::Accepted;
}

bool SolicitaAutorizacao(TTipoAutorizacao tipo, const QString &form, const QString &textoAutorizacao,
                         const QString &textoOcorrencia, const QString &controleOrigem, TDateTime dataOrigem,
                         const QString &horaOrigem, TColor cor, bool naoConsultado, const QString &paraUsrGrupo,
                         const QString &paraUsrNome)
{
    (void)naoConsultado;
    TLogAutorizacao a;
    a.SetTipoAutorizacao(tipo);
    a.SetForm(form);
    a.SetTextoAutorizacao(textoAutorizacao);
    a.SetTextoOcorrencia(textoOcorrencia);
    a.SetControleOrigem(controleOrigem);
    a.SetDataOrigem(dataOrigem);
    a.SetHoraOrigem(horaOrigem);
    a.SetCorFundo(cor);
    a.GetCorreio().ParaUsrGrupoEx(paraUsrGrupo).ParaUsrNomeEx(paraUsrNome);
    // Two cases are granted without a dialog: an authorisation given before and a user exempt for
    // this form. The request must be filled by now, since the first test reads it.
    if (AutorizacaoJaConcedida(a))
        return true;
    if (UsuarioIsentoAutorizacao(form, 0))
        return true;
    if (MostraAutSenha(a, true))
        return true;
    // Reached only after the dialog was refused, so the notice of denial is not sent for the early
    // grants.
    AvisaAutorizacaoNegada();
    return false;
}
