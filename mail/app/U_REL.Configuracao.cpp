// F_REL as the dialog that edits a report's CFGREL row.
#include "U_REL.h"

#include "Ds.DataSet.h"
#include "Rtl.SysUtils.h"
#include "UComandoSQL.h"
#include "U_DM.h"
#include "U_FUNCOES.Formularios.h"
#include "Ui.Controls.h"
#include "Ui.Messages.h"
#include "uDmBase.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Checks a list's text when the focus leaves it.
class TValidaAoSair : public QObject {
public:
    using QObject::QObject;
    // Only the loss of focus triggers the check. Returning false for every event lets the list go
    // on handling it, so the filter watches and swallows nothing.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::FocusOut) ValidaComboBox(qobject_cast<QWidget *>(o));
        return false;
    }
};

// Builds an editable list whose options are sorted as text, whatever order the caller gave. That
// is why the font sizes carry a leading zero: "09,5" sorts before "10", while "9,5" would land
// after "12".
QComboBox *Lista(QWidget *pai, const QString &nome, QStringList itens)
{
    auto *c = Ui::Make<QComboBox>(pai, nome);
    c->setEditable(true);
    // Without this, pressing Enter on a typed text would add it to the options, because the
    // default policy of an editable QComboBox inserts it.
    c->setInsertPolicy(QComboBox::NoInsert);
    itens.sort();
    c->addItems(itens);
    // The filter is a child of the list it watches, so Qt deletes both together and nobody else
    // has to keep it.
    c->installEventFilter(new TValidaAoSair(c));
    return c;
}

// Gives the word already quoted for SQL, 'SIM' or 'NAO'. The report side compares the stored flags
// with exactly these two words, so a change here must be made there too.
QString SimNao(const QCheckBox *c) { return Rtl::QuotedStr(c->isChecked() ? QStringLiteral("SIM") : QStringLiteral("NAO")); }

}  // namespace

// The same object edits the settings and produces the reports, so the controls are built even when
// the dialog is never shown: GeraRelatorio writes the report's name into editDescricao.
TF_REL::TF_REL(QWidget *parent) : QDialog(parent), Impressoras(ImpressorasDoSistema())
{
    setObjectName(QStringLiteral("F_REL"));
    setWindowTitle(QStringLiteral("Configuração de  Relatórios"));
    auto *raiz = new QVBoxLayout(this);
    auto *campos = new QFormLayout;
    editDescricao = Ui::Make<QLineEdit>(this, QStringLiteral("editDescricao"));
    editDescricao->setMaxLength(100);
    // Sizes are text with a decimal comma, stored in CFGREL as they appear here. Carrega turns
    // them into numbers when a report runs, so "03,5" becomes 3.5.
    QStringList tamanhos = {QStringLiteral("03,0"), QStringLiteral("03,5"), QStringLiteral("03,6"), QStringLiteral("03,7"),
                            QStringLiteral("03,8"), QStringLiteral("03,9"), QStringLiteral("04"),   QStringLiteral("05"),
                            QStringLiteral("06"),   QStringLiteral("07"),   QStringLiteral("08"),   QStringLiteral("09")};
    // Adds "09,1" to "09,9", the tenths between the "09" above and the "10" below.
    for (int i = 1; i <= 9; ++i) tamanhos << QStringLiteral("09,%1").arg(i);
    tamanhos << QStringLiteral("10") << QStringLiteral("11") << QStringLiteral("12");
    cbTamanhoFonte = Lista(this, QStringLiteral("cbTamanhoFonte"), tamanhos);
    cbTamanhoPapel = Lista(this, QStringLiteral("cbTamanhoPapel"),
                           {QStringLiteral("A4"), QStringLiteral("CARTA"), QStringLiteral("OFICIO")});
    cbOrientacao = Lista(this, QStringLiteral("cbOrientacao"), {QStringLiteral("PAISAGEM"), QStringLiteral("RETRATO")});
    cbCorFonte = Lista(this, QStringLiteral("cbCorFonte"),
                       {QStringLiteral("AZUL"), QStringLiteral("PRETO"), QStringLiteral("VERMELHO")});
    editMargem = Ui::Make<QLineEdit>(this, QStringLiteral("editMargem"));
    // Three characters are enough for "0,0" or "1,5"; a margin such as "10,5" cannot be typed.
    editMargem->setMaxLength(3);
    editLocalImp = Ui::Make<QLineEdit>(this, QStringLiteral("editLocalImp"));
    editLocalImp->setMaxLength(60);
    editQtdeCopias = Ui::Make<QSpinBox>(this, QStringLiteral("editQtdeCopias"));
    // The lower limit agrees with Carrega, which raises any stored count below 1 to 1.
    editQtdeCopias->setRange(1, 999);
    campos->addRow(QStringLiteral("Descrição"), editDescricao);
    campos->addRow(QStringLiteral("Tamanho da fonte"), cbTamanhoFonte);
    campos->addRow(QStringLiteral("Tamanho do papel"), cbTamanhoPapel);
    campos->addRow(QStringLiteral("Orientação"), cbOrientacao);
    campos->addRow(QStringLiteral("Cor da fonte"), cbCorFonte);
    campos->addRow(QStringLiteral("Margem"), editMargem);
    campos->addRow(QStringLiteral("Impressora"), editLocalImp);
    campos->addRow(QStringLiteral("Cópias"), editQtdeCopias);
    raiz->addLayout(campos);

    auto *caixas = new QGridLayout;
    // Places box n in a grid of two columns, filled row by row: n = 5 goes to row 2, column 1. The
    // numbers must stay distinct, or two boxes would share a cell.
    const auto caixa = [&](const char *nome, const QString &texto, int n) {
        auto *c = Ui::Make<QCheckBox>(this, QString::fromLatin1(nome), texto);
        caixas->addWidget(c, n / 2, n % 2);
        return c;
    };
    chkExibeDataHora = caixa("chkExibeDataHora", QStringLiteral("Exibir data e hora"), 0);
    chkExibeLogo = caixa("chkExibeLogo", QStringLiteral("Exibir logo"), 1);
    chkExibeCabecEmp = caixa("chkExibeCabecEmp", QStringLiteral("Exibir cabeçalho / nome empresa"), 2);
    chkExibeUsuario = caixa("chkExibeUsuario", QStringLiteral("Exibir usuário"), 3);
    chkOcultaPrevia = caixa("chkOcultaPrevia", QStringLiteral("Desabilita pré-visualização"), 4);
    chkExibeNrPag = caixa("chkExibeNrPag", QStringLiteral("Exibir número de página(s)"), 5);
    chkExibeNomeRel = caixa("chkExibeNomeRel", QStringLiteral("Exibir nome da tela / relatório"), 6);
    chkNaoImpPrev = caixa("chkNaoImpPrev", QStringLiteral("Não permitir imprimir pelo Preview"), 7);
    chkNaoSalvarPrev = caixa("chkNaoSalvarPrev", QStringLiteral("Não permitir salvar pelo Preview"), 8);
    raiz->addLayout(caixas);

    auto *botoes = new QHBoxLayout;
    btnGravar = Ui::Make<QPushButton>(this, QStringLiteral("btnGravar"), QStringLiteral("&Gravar"));
    btnExcluir = Ui::Make<QPushButton>(this, QStringLiteral("btnExcluir"), QStringLiteral("&Excluir"));
    btnLocalizar = Ui::Make<QPushButton>(this, QStringLiteral("btnLocalizar"), QStringLiteral("&Localizar"));
    btnCancelar = Ui::Make<QPushButton>(this, QStringLiteral("btnCancelar"), QStringLiteral("&Cancelar"));
    for (QPushButton *b : {btnGravar, btnExcluir, btnLocalizar, btnCancelar}) botoes->addWidget(b);
    raiz->addLayout(botoes);
    connect(btnGravar, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { btnGravarClick(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Has to come last, since it writes to controls created above.
    LIMPA();
}

// Each showing starts from a blank form, so whatever was put in the fields beforehand, such as the
// name GeraRelatorio leaves in editDescricao, is gone by the time the user sees it.
void TF_REL::showEvent(QShowEvent *e)
{
    LIMPA();
    btnExcluir->setEnabled(false);
    QDialog::showEvent(e);
}

// Puts the fields back to their starting values. It runs on construction, on each showing and
// after a successful save, so it must not depend on the window being visible.
void TF_REL::LIMPA()
{
    editDescricao->clear();
    for (QCheckBox *c : {chkExibeDataHora, chkExibeLogo, chkExibeCabecEmp, chkExibeUsuario, chkOcultaPrevia,
                         chkExibeNrPag, chkExibeNomeRel})
        c->setChecked(false);
    for (QComboBox *c : {cbTamanhoFonte, cbTamanhoPapel, cbOrientacao, cbCorFonte}) {
        c->setCurrentIndex(-1);
        // Needed besides the index: a text typed by hand can stand there while the index is
        // already -1, and setting the same index again would leave that text in place.
        c->setEditText(QString());
    }
    // A written zero differs from a blank: Carrega reads "0,0" as no left margin, but takes an
    // empty MARGEM as 1 cm.
    editMargem->setText(QStringLiteral("0,0"));
    editQtdeCopias->setValue(1);
    editLocalImp->clear();
}

// Checks the required fields, makes sure a row with this name exists, then writes all the settings
// with one UPDATE. The name is the key, so saving under a name already in the table replaces that
// report's settings.
void TF_REL::btnGravarClick()
{
    // The conditions are all evaluated up front, but the loop below stops at the first that holds.
    // The order of the entries therefore decides which message the user sees: with both
    // description and paper size blank, only the description is reported.
    const struct {
        bool Falta;
        QWidget *Controle;
        const char *Texto;
    } recusas[] = {
        {Rtl::Trim(editDescricao->text()).isEmpty(), editDescricao, "Nenhuma descrição para este relatório."},
        {Rtl::Trim(cbTamanhoFonte->currentText()).isEmpty(), cbTamanhoFonte, "Tamanho da fonte não definida."},
        {Rtl::Trim(cbTamanhoPapel->currentText()).isEmpty(), cbTamanhoPapel, "Tamanho do papel não definido."},
        {Rtl::Trim(cbOrientacao->currentText()).isEmpty(), cbOrientacao, "Orientação da página não definida."},
        {Rtl::Trim(cbCorFonte->currentText()).isEmpty(), cbCorFonte, "Cor da fonte não definida."},
    };
    for (const auto &r : recusas)
        if (r.Falta) {
            // The texts are plain char literals with accents, so they must be decoded as UTF-8 to
            // show correctly.
            CaixaMensagemSistema(QString::fromUtf8(r.Texto), QStringLiteral("Mensagem do sistema."), TIconeSistema::Informacao);
            r.Controle->setFocus();
            return;
        }

    // The report engine looks rows up by the name in upper case.
    const QString nome = Rtl::QuotedStr(Rtl::Trim(editDescricao->text()).toUpper());
    // One command object carries the SELECT, the INSERT and the UPDATE in turn, which is why Reset
    // comes before each new statement.
    IComandoSQLPtr cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet,
                                          dmBase()->GetConnection(Variaveis().BancoDados));
    cmd->Add(QStringLiteral("SELECT DESCRICAO FROM CFGREL")).Add(QStringLiteral("WHERE DESCRICAO = ") + nome).Open(true);
    // Only the name is inserted. The UPDATE that follows fills in the other columns, so new and
    // existing rows share one list of columns to maintain.
    if (cmd->DataSet()->IsEmpty())
        cmd->Reset()
            .Add(QStringLiteral("INSERT INTO CFGREL (DESCRICAO)"))
            .Add(QStringLiteral("VALUES("))
            .Add(nome)
            .Add(QStringLiteral(")"))
            .Exec();
    const auto texto = [](const QString &s) { return Rtl::QuotedStr(s); };
    // Font size and margin are written as quoted text with their decimal comma, as Carrega expects
    // to parse them; only the company code and the number of copies go in as numbers. A new
    // setting needs a line here and a matching read in Carrega.
    cmd->Reset()
        .Add(QStringLiteral("UPDATE CFGREL SET"))
        .Add(QStringLiteral("EMPCODIGO       = ") + FormataNumeroSQL(Variaveis().CodigoEmpresa))
        .Add(QStringLiteral(",DESCRICAO      = ") + nome)
        .Add(QStringLiteral(",TAMANHOPAPEL   = ") + texto(cbTamanhoPapel->currentText()))
        .Add(QStringLiteral(",TAMANHOFONTE   = ") + texto(cbTamanhoFonte->currentText()))
        .Add(QStringLiteral(",ORIENTACAO     = ") + texto(cbOrientacao->currentText()))
        .Add(QStringLiteral(",LOCALIMP       = ") + texto(editLocalImp->text()))
        .Add(QStringLiteral(",MARGEM         = ") + texto(editMargem->text()))
        .Add(QStringLiteral(",EXIBEDATAHORA = ") + SimNao(chkExibeDataHora))
        .Add(QStringLiteral(",EXIBELOGO = ") + SimNao(chkExibeLogo))
        .Add(QStringLiteral(",EXIBECABECEMP = ") + SimNao(chkExibeCabecEmp))
        .Add(QStringLiteral(",EXIBEUSUARIO = ") + SimNao(chkExibeUsuario))
        .Add(QStringLiteral(",OCULTAPREVIA = ") + SimNao(chkOcultaPrevia))
        .Add(QStringLiteral(",EXIBENRPAG   = ") + SimNao(chkExibeNrPag))
        .Add(QStringLiteral(",EXIBENOMEREL = ") + SimNao(chkExibeNomeRel))
        .Add(QStringLiteral(",NAOIMPPREV = ") + SimNao(chkNaoImpPrev))
        .Add(QStringLiteral(",NAOSALVARPREV = ") + SimNao(chkNaoSalvarPrev))
        .Add(QStringLiteral(",CORFONTE       = ") + texto(cbCorFonte->currentText()))
        .Add(QStringLiteral(",QTDECOPIAS     = ") + FormataNumeroSQL(QString::number(editQtdeCopias->value())))
        .Add(QStringLiteral("WHERE DESCRICAO = ") + nome)
        .Exec();
    Mensagem(QStringLiteral("Operação realizada com sucesso!"), QStringLiteral("Mensagem do sistema"),
             {TBotaoMensagem::bmOK}, QLatin1Char('I'));
    // Reached only when the statements above did not raise, so after a database error the user's
    // entries are still in the form.
    LIMPA();
}
