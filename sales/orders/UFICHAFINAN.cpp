/*
 * Exchanges files with the backend to obtain a customer's financial record. Sending writes the
 * customer's data and the chosen period into a numbered .fin text file in the WPATHEXE folder,
 * passes it to the service, to e-mail or to both, and then moves it to the sent folder. Checking
 * for replies fetches a list of names for the representative, downloads them into the returns
 * folder as .fic files and lists them; a double click or Enter opens one on the desktop. The two
 * halves share only the status widgets: a reply is not matched to the request that asked for it.
 */
#include "UFICHAFINAN.h"

#include "EditVyr.h"
#include "Rtl.Cp1252.h"
#include "Rtl.DateTime.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Caminhos.h"
#include "Tarvondo.Cliente.Model.h"
#include "Tarvondo.EnvioDoPedido.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.RespostaPlataforma.h"
#include "Tarvondo.Sessao.h"
#include "Tarvondo.TelaPrincipal.h"
#include "U_FUNCOES.Gerais.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QUrl>

namespace {

constexpr int DigitosVendedor = 3;
constexpr int TamanhoMaximoNomeRetorno = 100;
const QString TituloTarvondo = QStringLiteral("TarvONDO");
const QString TituloAlerta = QStringLiteral("Tarvondo alerta!!!");

void Aviso(const QString &aTitulo, const QString &aTexto)
{
    Ui::Messages().Show({Ui::mtInformation, aTitulo, aTexto, Ui::Btn(Ui::mbOK), Ui::mbOK});
}

// Date and time as the status lines show them.
QString Agora()
{
    // Read once, so that date and time belong to the same instant even when midnight passes
    // between the two conversions. In this format nn stands for minutes, since mm means the month.
    const TDateTime agora = Rtl::Now();
    return Rtl::DateToStr(agora) + QLatin1Char(' ') + Rtl::FormatDateTime(QStringLiteral("hh:nn:ss"), agora);
}

}  // namespace

TFFICHAFINAN::TFFICHAFINAN(ITelaPrincipal &aTela, const TCliente &aCliente, TDadosSessao &aSessao)
    : QDialog(aTela.Janela()), FTela(aTela), FCliente(aCliente), FSessao(aSessao)
{
    // Mover and AbrirRetorno go through these two members, so another wait or another opener can
    // be set without touching them.
    Esperar = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    Abridor = std::make_shared<TAbridorDesktop>();

    setObjectName(QStringLiteral("FFICHAFINAN"));
    setWindowTitle(QStringLiteral("Ficha financeira"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(898, 510);
    Ui::FillBackground(this, Ui::Color(15790320));

    QFont fonteTitulo = Ui::WindowsFont(QStringLiteral("Tahoma"), 16);
    fonteTitulo.setBold(true);
    LabelPedidos = Ui::Caption(this, QStringLiteral("LabelPedidos"), QStringLiteral("Consulta Ficha Fianceira"), 16, 8, fonteTitulo);

    const QFont fonteCampo = Ui::WindowsFont(QStringLiteral("Courier New"), 16);
    auto campo = [this, &fonteCampo](const QString &nome, const QString &rotulo, int x, int y, int w) {
        auto *e = new TEditVyr(this);
        e->SetName(nome);
        e->SetRedimensionar(false);
        e->setFont(fonteCampo);
        e->SetLabelPosition(lpAbove);
        e->EditLabel()->SetCaption(rotulo);
        e->SetBounds(x, y, w, 30);
        return e;
    };
    EditCODCLI = campo(QStringLiteral("EditCODCLI"), QStringLiteral("Codigo Cliente"), 16, 70, 110);
    EditCODCLI->SetMaxLength(6);
    EditCODNOME = campo(QStringLiteral("EditCODNOME"), QStringLiteral("Nome Cliente:"), 140, 70, 740);
    EditCIDADE = campo(QStringLiteral("EditCIDADE"), QStringLiteral("Cidade:"), 16, 130, 420);
    EditUF = campo(QStringLiteral("EditUF"), QStringLiteral("UF:"), 450, 130, 60);
    EditFONE = campo(QStringLiteral("EditFONE"), QStringLiteral("Fone:"), 524, 130, 356);
    // GravarSolicitacao writes the request from these edits, not from FCliente, so locking them
    // keeps the request on the customer FormShow loaded. The two dates stay open for input.
    for (TEditVyr *e : {EditCODCLI, EditCODNOME, EditCIDADE, EditUF, EditFONE}) e->SetReadOnly(true);
    DateEditPERINI = campo(QStringLiteral("DateEditPERINI"), QStringLiteral("Periodo inicial"), 16, 190, 180);
    DateEditPERFIN = campo(QStringLiteral("DateEditPERFIN"), QStringLiteral("Periodo final"), 210, 190, 180);
    for (TEditVyr *e : {DateEditPERINI, DateEditPERFIN}) {
        e->SetTipoCampo(tcDate);
        e->SetTipoMascara(tmData);
    }

    Panel2 = Ui::Place(Ui::Make<QWidget>(this, QStringLiteral("Panel2")), 0, 230, 898, 220);
    Ui::Caption(Panel2, QStringLiteral("Label7"), QStringLiteral("Status processamento:"), 16, 4);
    memoRETORNO = Ui::Place(Ui::Make<QPlainTextEdit>(Panel2, QStringLiteral("memoRETORNO")), 16, 24, 430, 160);
    memoRETORNO->setReadOnly(true);
    Ui::Caption(Panel2, QStringLiteral("Label8"), QStringLiteral("Retornos:"), 460, 4);
    ListBox1 = Ui::Place(Ui::Make<QListWidget>(Panel2, QStringLiteral("ListBox1")), 460, 24, 420, 160);
    ListBox1->installEventFilter(this);
    WSTATUS = Ui::Place(Ui::Make<QLabel>(Panel2, QStringLiteral("WSTATUS"), QStringLiteral("***")), 16, 190, 864, 24);
    WSTATUS->setWordWrap(true);

    Panel1 = Ui::Place(Ui::Make<QWidget>(this, QStringLiteral("Panel1")), 0, 450, 898, 60);
    ButtonENVIARSOLICITACAO = Ui::Place(
        Ui::Make<QPushButton>(Panel1, QStringLiteral("ButtonENVIARSOLICITACAO"), QStringLiteral("Enviar Solicitação")), 16, 12, 200, 36);
    ButtonVERIFICARRETORNO = Ui::Place(
        Ui::Make<QPushButton>(Panel1, QStringLiteral("ButtonVERIFICARRETORNO"), QStringLiteral("Verificar Retorno")), 230, 12, 200, 36);
    ButtonFECHAR = Ui::Place(Ui::Make<QPushButton>(Panel1, QStringLiteral("ButtonFECHAR"), QStringLiteral("&Fechar")), 740, 12, 140, 36);

    connect(ButtonENVIARSOLICITACAO, &QPushButton::clicked, this, [this] { ButtonENVIARSOLICITACAOClick(); });
    connect(ButtonVERIFICARRETORNO, &QPushButton::clicked, this, [this] { ButtonVERIFICARRETORNOClick(); });
    connect(ButtonFECHAR, &QPushButton::clicked, this, [this] { reject(); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { AbrirRetorno(); });
}

QString TFFICHAFINAN::NomeArquivoSolicitacao(int aCodigoVendedor, int aNumeroEnvio)
{
    // Seller 42 with number 1234 gives r0420001234.fin: the letter, three digits, then seven. The
    // fixed widths let the two numbers be told apart; a four-digit code would shift the rest, so
    // it is refused and not cut.
    const QString vendedor = QString::number(aCodigoVendedor);
    if (vendedor.size() > DigitosVendedor)
        throw Exception(QStringLiteral("Código do vendedor %1 excede %2 dígitos e não pode ser usado no nome do arquivo. "
                                       "Contacte o suporte ao sistema.")
                            .arg(vendedor)
                            .arg(DigitosVendedor));
    return QStringLiteral("r") + ZerosAEsquerda(vendedor, DigitosVendedor)
           + Rtl::FormatLargeInt(QStringLiteral("0000000"), aNumeroEnvio) + QStringLiteral(".fin");
}

bool TFFICHAFINAN::NomeRetornoValido(const QString &aNome)
{
    // The name comes from the backend's list and is appended to the path of the returns folder. A
    // separator or two dots in a row could point outside that folder, so such names are refused
    // whole, even one like a..b. AbrirRetorno applies the same rule before it opens a file.
    if (aNome.isEmpty() || aNome.size() > TamanhoMaximoNomeRetorno) return false;
    if (aNome.contains(QLatin1Char('/')) || aNome.contains(QLatin1Char('\\')) || aNome.contains(QLatin1String("..")))
        return false;
    for (const QChar c : aNome)
        if (c.category() == QChar::Other_Control) return false;
    return true;
}

void TFFICHAFINAN::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TFFICHAFINAN::FormShow()
{
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    EditCODCLI->SetText(QString::number(FCliente.IdCliente().Codigo));
    EditCODNOME->SetText(FCliente.NomeRazao());
    EditUF->SetText(FCliente.UF());
    EditCIDADE->SetText(FCliente.Cidade());
    EditFONE->SetText(FCliente.Telefone1() + QStringLiteral(" / ") + FCliente.Telefone2());
    ButtonENVIARSOLICITACAO->setFocus();
}

bool TFFICHAFINAN::eventFilter(QObject *o, QEvent *e)
{
    if (o == ListBox1 && e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(e)->key();
        // QListWidget leaves Enter to the dialog, where it would press the default button.
        // Returning true ends the key here, for the numeric keypad's Enter as well.
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            AbrirRetorno();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFFICHAFINAN::Status(const QString &aTexto)
{
    // The memo stays hidden until ButtonVERIFICARRETORNOClick shows it again; lines added to it in
    // between are not seen.
    memoRETORNO->hide();
    WSTATUS->setText(aTexto);
}

QString TFFICHAFINAN::GravarSolicitacao()
{
    // Refused before the number is taken: a refusal uses up nothing.
    NomeArquivoSolicitacao(FSessao.Usuario().CodigoVendedor(), 0);
    // The call above passes 0 only for the sake of its length check, and its result is dropped.
    // This one takes a real number, which is used up even if writing the file then fails.
    const QString nome = NomeArquivoSolicitacao(FSessao.Usuario().CodigoVendedor(), TEnvioDoPedido::ProximoNumeroEnvio(FSessao));
    QString texto;
    // The order is the file's format and differs from the form's: UF comes before the city. An
    // empty date still writes its CR LF, so the file has seven lines in fixed places.
    for (TEditVyr *e : {EditCODCLI, EditCODNOME, EditUF, EditCIDADE, EditFONE, DateEditPERINI, DateEditPERFIN})
        texto += e->Text() + QStringLiteral("\r\n");
    QFile arquivo(FTela.WPATHEXE() + nome);
    // The text goes out in Windows-1252, one byte per letter, so ç is E7. flush() is part of the
    // test because write() may only fill QFile's buffer, and a full disk would otherwise show up
    // after the method had reported success.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(Rtl::ToCp1252(texto)) < 0 || !arquivo.flush())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(arquivo.fileName(), arquivo.errorString()));
    return nome;
}

void TFFICHAFINAN::ButtonENVIARSOLICITACAOClick()
{
    // A second click during the requests would write and send another file under a new number.
    ButtonENVIARSOLICITACAO->setEnabled(false);
    memoRETORNO->clear();
    QString nome;
    if (!ExecutarMostrandoFalha([&] { nome = GravarSolicitacao(); })) {
        ButtonENVIARSOLICITACAO->setEnabled(true);
        return;
    }

    bool sucesso = true;
    if (FTela.WCONEXAOSERVICO()) sucesso = EnviarPorServico(nome);
    if (FTela.WCONEXAOEMAIL()) {
        if (Ui::MessageDlg(QStringLiteral("Deseja enviar por e-mail agora?"), Ui::mtConfirmation, Ui::mbYesNo, Ui::mbNo) != Ui::mrYes) {
            ButtonENVIARSOLICITACAO->setEnabled(true);
            ButtonENVIARSOLICITACAO->setFocus();
            return;
        }
        // Only ever clears the flag: with both connections on, both have to succeed, and a sent
        // e-mail does not make up for a failed service.
        if (!EnviarPorEmail(nome)) sucesso = false;
    }

    // The file stays in WPATHEXE after a failure. Another click does not resend it but writes a
    // new one under a new number.
    if (!sucesso) {
        QApplication::beep();
        Aviso(TituloTarvondo, QStringLiteral("ATENÇÃO, erro ocorrido durante o envio do arquivo"));
        ButtonENVIARSOLICITACAO->setEnabled(true);
        return;
    }
    Aviso(TituloTarvondo, QStringLiteral("Solicitação envianda com sucesso, Clique OK "));
    Aviso(TituloTarvondo, QStringLiteral("O Retorno estará disponivel em alguns minutos, clique em verificar retorno em alguns "
                                         "minutos, Clique OK "));
    // Comes last, because both ways of sending take the file from its WPATHEXE path.
    Mover(nome);
}

bool TFFICHAFINAN::EnviarPorServico(const QString &aNome)
{
    // A failed send does not leave this method as an exception: the reason goes to the status line
    // and false to the caller, which can still try e-mail.
    try {
        QFile arquivo(FTela.WPATHEXE() + aNome);
        if (!arquivo.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Não foi possível ler o arquivo: %1").arg(arquivo.errorString()));
        const QByteArray conteudo = arquivo.readAll();
        Ui::TCursorEspera espera;
        IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao);
        requisicao->Request()
            .Resource(Caminhos::ImportacaoArquivos)
            .AddHeader(QStringLiteral("fileName"), aNome)
            .AddFile(QStringLiteral("arquivo"), aNome, conteudo, QStringLiteral("text/plain"));
        IResponsePtr resposta = requisicao->Post();
        // Only 200 means the backend took the file.
        if (resposta->StatusCode() != 200) throw Exception(MotivoRecusa(*resposta));
        Aviso(TituloAlerta, QStringLiteral("Ficha financeira enviada..."));
        return true;
    } catch (...) {
        Status(Agora() + QLatin1Char(' ') + FTela.WPATHEXE() + aNome + QStringLiteral(" erro ao enviar este arquivo. Erro: ")
               + Ui::ExceptionMessage(std::current_exception()));
        ButtonENVIARSOLICITACAO->setEnabled(true);
        return false;
    }
}

bool TFFICHAFINAN::EnviarPorEmail(const QString &aNome)
{
    const std::shared_ptr<TConfiguracoesApp> &cfg = FSessao.Servicos().Configuracoes();
    // Trimmed so that a value of blanks counts as not configured. The message names key, section
    // and file, which is what someone needs to fill it in.
    const QString destino = cfg->Ler(Configuracoes::EmailSuporte).trimmed();
    if (destino.isEmpty()) {
        Ui::ShowMessage(QStringLiteral("O e-mail do suporte não está configurado: chave %1 da seção [%2] em %3.")
                            .arg(QString::fromUtf8(Configuracoes::EmailSuporte.Chave),
                                 QString::fromUtf8(Configuracoes::EmailSuporte.Secao), cfg->Arquivo()));
        return false;
    }
    // Zero is the success code in MAPI; any other value counts as not sent.
    return EnviaEmailMAPI(QString(), destino, QStringLiteral("Tarvondo: ") + FTela.vNomeEmpresa(),
                          QStringLiteral("solicitação ficha financeira via arquivo TXT"), FTela.WPATHEXE() + aNome, true)
           == 0;
}

void TFFICHAFINAN::Mover(const QString &aNome)
{
    const QString origem = FTela.WPATHEXE() + aNome;
    const QString destino = FTela.WPATHENVIADOS() + aNome;
    QDir().mkpath(FTela.WPATHENVIADOS());
    // A file of that name already there is neither replaced nor the request lost for it.
    const bool copiado = !QFile::exists(destino) && QFile::copy(origem, destino);
    Esperar(2000);
    // Copy first, delete after: if the copy failed or the name was taken, the original stays in
    // WPATHEXE. With the default Esperar the pauses around this step add up to three seconds.
    if (copiado) QFile::remove(origem);
    Esperar(1000);
}

std::shared_ptr<IRequisicaoBackend> TFFICHAFINAN::RequisicaoRetorno(
    const QString &aRecurso, const std::vector<std::pair<QString, QString>> &aParametros)
{
    // Used for the list and for each download, so both carry the same file type header. The caller
    // still has to choose the verb and send it, as BaixarRetornos does with Get().
    IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao);
    IRequest &r = requisicao->Request();
    r.Resource(aRecurso).AddHeader(QStringLiteral("X-Tipo-Arquivo"), QStringLiteral("FichaFinanceira"))
        .ContentType(QStringLiteral("text/plain"));
    for (const auto &[nome, valor] : aParametros) r.AddParam(nome, valor);
    return requisicao;
}

void TFFICHAFINAN::ButtonVERIFICARRETORNOClick()
{
    ButtonVERIFICARRETORNO->setEnabled(false);
    memoRETORNO->clear();
    memoRETORNO->show();
    ListBox1->clear();
    ListBox1->show();
    if (!FTela.WCONEXAOSERVICO()) return;
    memoRETORNO->appendPlainText(Agora() + QStringLiteral(" Baixando o(s) retorno(s) ficha financeira..."));
    try {
        // Errors are shown here and go no further, so the button is enabled again below. Replies
        // saved before the error keep their files and their entries in ListBox1.
        BaixarRetornos();
    } catch (...) {
        Status(Agora() + QLatin1Char(' ') + FTela.WPATHEXE() + QStringLiteral(" erro ao receber o retorno dos pedidos. Erro: ")
               + Ui::ExceptionMessage(std::current_exception()));
    }
    ButtonVERIFICARRETORNO->setEnabled(true);
}

void TFFICHAFINAN::BaixarRetornos()
{
    Ui::TCursorEspera espera;
    const QString vendedor = QString::number(FSessao.Usuario().CodigoVendedor());
    IResponsePtr lista = RequisicaoRetorno(Caminhos::RetornoListaArquivos, {{QStringLiteral("vencodigo"), vendedor}})->Get();
    if (lista->StatusCode() == 204) {
        Aviso(TituloAlerta, QStringLiteral("Não há novos arquivos de retorno no momento."));
        return;
    }
    if (lista->StatusCode() != 200) return;

    const QString pasta = FTela.WPATHRETORNOS();
    QDir().mkpath(pasta);
    for (QString nome : lista->Content().split(QLatin1Char('\n'))) {
        // Works for lists with LF and with CR LF: a, CR, LF, b, CR, LF splits into a with its CR,
        // b with its CR and an empty rest, which is skipped. Without the chop, NomeRetornoValido
        // would refuse both names for the CR, a control character.
        if (nome.endsWith(QLatin1Char('\r'))) nome.chop(1);
        if (nome.isEmpty()) continue;
        if (!NomeRetornoValido(nome)) {
            memoRETORNO->appendPlainText(Agora() + QStringLiteral(" Nome de arquivo de retorno recusado: ") + nome);
            continue;
        }
        IResponsePtr retorno = RequisicaoRetorno(Caminhos::RetornoArquivo,
                                                 {{QStringLiteral("vencodigo"), vendedor}, {QStringLiteral("filename"), nome}})
                                   ->Get();
        if (retorno->StatusCode() != 200) {
            // Listed without .fic, the sign by which AbrirRetorno knows that there is no file to
            // open. The loop goes on with the next name.
            ListBox1->addItem(nome);
            continue;
        }
        // A reply named x is stored as x.fic. Truncate replaces an earlier download of the same
        // name, so checking again refreshes it.
        QFile arquivo(pasta + nome + QStringLiteral(".fic"));
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(retorno->RawBytes()) < 0 || !arquivo.flush())
            throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(arquivo.fileName(), arquivo.errorString()));
        ListBox1->addItem(nome + QStringLiteral(".fic"));
    }
    Aviso(TituloAlerta, QStringLiteral("Retorno do(s) pedido(s) baixado com sucesso..."));
}

void TFFICHAFINAN::AbrirRetorno()
{
    QListWidgetItem *item = ListBox1->currentItem();
    if (!item) return;
    const QString nome = item->text();
    // Only replies stored here open; a name that failed to download has no file.
    if (!NomeRetornoValido(nome) || !nome.endsWith(QLatin1String(".fic"))) {
        Aviso(TituloAlerta, QStringLiteral("O retorno %1 não foi baixado e não pode ser aberto. Clique em Verificar Retorno "
                                           "para baixá-lo novamente.")
                                .arg(nome));
        return;
    }
    const QString caminho = FTela.WPATHRETORNOS() + nome;
    if (!QFile::exists(caminho)) {
        Aviso(TituloAlerta, QStringLiteral("O arquivo de retorno %1 não foi encontrado.").arg(caminho));
        return;
    }
    // Said once the desktop has answered, if the window is still there to say it.
    Abridor->Abrir(QUrl::fromLocalFile(caminho), [janela = QPointer<TFFICHAFINAN>(this), caminho] {
        // The callback can run after AbrirRetorno has returned, so it holds caminho by copy and
        // the dialog through QPointer, which turns null when the dialog is destroyed; a plain this
        // would dangle.
        if (!janela) return;
        Ui::Guarded([&caminho] {
            Aviso(TituloAlerta, QStringLiteral("O arquivo de retorno %1 não pôde ser aberto: não há programa instalado para abrir "
                                               "arquivos deste tipo.")
                                    .arg(caminho));
        });
    });
}
