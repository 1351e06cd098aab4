#include "U_MENU.h"

#include "Rtl.SysUtils.h"
#include "UCORREIOVER.h"
#include "UComandoSQL.h"
#include "USplash.h"
#include "U_ARQUIVOS.Executores.h"
#include "U_DM.h"
#include "U_FUNCOES.Banco.h"
#include "U_FUNCOES.Formularios.h"
#include "U_FUNCOES.Gerais.h"
#include "U_FUNCOES.h"
#include "Ui.Application.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"
#include "uAjustesBanco.h"
#include "uComponentesDB.h"
#include "uDmBase.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"
#include "u_DmLog.h"

#include <QScopeGuard>
#include <QApplication>
#include <QCloseEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

TF_MENU *GF_MENU = nullptr;

const QString Titulo = QStringLiteral("<<< C O R R E I O  I N T E R N O >>>");
const QString UsuarioEspecial = QStringLiteral("JURVA");

// Ends the start-up with an "Alerta" message and the program.
[[noreturn]] void EncerraComAlerta(const QString &texto)
{
    Mensagem(texto, QStringLiteral("Alerta"), {TBotaoMensagem::bmOK}, QLatin1Char('A'), 0, clBtnFace, true);
    EncerraAplicacao(texto);
}

const QString FimAplicativo = QStringLiteral("\r\nO aplicativo de correio interno será finalizado.");

QStringList CondicoesUsuario(const QString &usuario)
{
    return {QStringLiteral("WHERE PARAUSRNOME = ") + Rtl::QuotedStr(usuario),
            QStringLiteral("AND IDLIDA = ") + Rtl::QuotedStr(QStringLiteral("NAO LIDA")),
            QStringLiteral("AND COALESCE(EXPIRADO,'') <> ") + Rtl::QuotedStr(QStringLiteral("SIM"))};
}

// A poll's statement on a command of its own: the shared CORREIO set of dmLog stays with whoever
// opened it (the search, the composer and the listing read it after their modal loops).
IComandoSQLPtr AbreComando(const QStringList &linhas)
{
    const QString banco = Variaveis().BancoLog;
    for (;;) {
        TSQLConnection *conexao = dmLog()->GetConnection(banco);
        auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, conexao);
        for (const QString &l : linhas)
            cmd->Add(l);
        GravaLogSQL(cmd->SQLCommand());
        try {
            cmd->Open(true);
            return cmd;
        } catch (const EAplicacaoEncerrada &) {
            throw;
        } catch (const std::exception &) {
            // Still connected: the statement itself failed.
            if (!conexao || conexao->Connected())
                throw;
        }
        // The link is gone and the command's own reconnection failed: the user is told and asked,
        // as for every statement of the program; the other poll skips its turns meanwhile.
        TReconexaoGuard guarda;
        AvisaDesconexao();
        ReconectaComPergunta([banco] {
            TSQLConnection *c = dmLog()->GetConnection(banco);
            if (c && !c->Connected())
                c->Open();
            return c && c->Connected();
        });
    }
}

// Appends to the reader every row of `origem` whose CONTROLE it does not hold yet.
void Acrescenta(TDataSet &origem, TFCORREIOVER &leitor)
{
    TClientDataSet &destino = leitor.CORREIOCDS;
    for (origem.First(); !origem.Eof(); origem.Next()) {
        const int controle = origem.FieldByName(QStringLiteral("CONTROLE")).AsInteger();
        if (!destino.Locate(QStringLiteral("CONTROLE"), QVariantList{controle}, TLocateOption::loCaseInsensitive))
            ClonaRegistro(origem, destino);
    }
    destino.First();
}

}  // namespace

TF_MENU *F_MENU() { return GF_MENU; }

TFCORREIOVER *TF_MENU::LeitorTelefone() const { return LCorreioLigacao.data(); }

TF_MENU::TF_MENU(QWidget *parent) : QWidget(parent)
{
    GF_MENU = this;
    setObjectName(QStringLiteral("F_MENU"));
    setWindowTitle(Titulo);
    resize(1008, 561);
    setMinimumSize(1008, 561);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // The program lives on with every window hidden; it ends only through closing this one.
    QApplication::setQuitOnLastWindowClosed(false);
    // Shown at start only for its show event and start-up timer: the start-up sends it away 100 ms
    // later, so until then it stays off the screen, where it would be an empty grey window.
    setAttribute(Qt::WA_DontShowOnScreen);

    timerCorreioGeral = new QTimer(this);
    timerCorreioGeral->setObjectName(QStringLiteral("timerCorreioGeral"));
    timerCorreioGeral->setInterval(3000);
    timerCorreioLigacao = new QTimer(this);
    timerCorreioLigacao->setObjectName(QStringLiteral("timerCorreioLigacao"));
    timerCorreioLigacao->setInterval(1000);
    TimerInicial = new QTimer(this);
    TimerInicial->setObjectName(QStringLiteral("TimerInicial"));
    TimerInicial->setInterval(100);
    connect(timerCorreioGeral, &QTimer::timeout, this, [this] { timerCorreioGeralTimer(); });
    connect(timerCorreioLigacao, &QTimer::timeout, this, [this] { timerCorreioLigacaoTimer(); });
    connect(TimerInicial, &QTimer::timeout, this, [this] {
        try {
            TimerInicialTimer();
        } catch (const EAplicacaoEncerrada &) {
            // the services were told to end the program
        }
    });

    TrayIcon1 = Ui::NewTrayNotifier();
    TrayIcon1->SetIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    TrayIcon1->SetToolTip(Ui::ApplicationTitle());
    TrayIcon1->OnClick = [this] { Ui::Guarded([this] { TrayIcon1Click(); }); };
    // The balloon's click is the icon's (on X11 a press on the icon while a balloon is up is both).
    TrayIcon1->OnBalloonClick = [this] { Ui::Guarded([this] { TrayIcon1Click(); }); };

    DefineMinimizaAplicacao([this] {
        if (TrayIcon1->Available())
            ApplicationEvents1Minimize();
        else
            showMinimized();
    });
}

TF_MENU::~TF_MENU()
{
    TrayIcon1->SetVisible(false);
    DefineMinimizaAplicacao({});
    if (GF_MENU == this)
        GF_MENU = nullptr;
}

void TF_MENU::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Shown again while the start runs (a window system without a window manager maps the window
    // back as it builds, its splash letting events through): the start is already under way.
    if (!FInicioComecou && !Variaveis().InicializacaoConcluida)
        TimerInicial->start();
}

void TF_MENU::TimerInicialTimer()
{
    // The start runs once: never again from this window, nor inside another's in this process.
    static bool emCurso = false;
    TimerInicial->stop();
    if (FInicioComecou || emCurso)
        return;
    FInicioComecou = true;
    emCurso = true;
    const auto fim = qScopeGuard([] { emCurso = false; });
    VaiParaABandeja();
    PoeNaTela();
    TrayIcon1->SetVisible(true);
    try {
        Inicia();
    } catch (const EAplicacaoEncerrada &) {
        // The start ended the program (it has exited already, but where tests let it go on).
        FInicioComecou = false;
        throw;
    } catch (...) {
        // Nothing may go on half started: the tray icon without a reader.
        const QString motivo = Ui::ExceptionMessage(std::current_exception());
        Mensagem(motivo, QString(), {TBotaoMensagem::bmOK}, QLatin1Char('E'), 0, clBtnFace, true);
        FInicioComecou = false;
        EncerraAplicacao(motivo);
    }
}

void TF_MENU::PoeNaTela()
{
    if (!testAttribute(Qt::WA_DontShowOnScreen))
        return;
    // Without a notification area the window stays, minimised: it reaches the screen only now.
    const bool visivel = isVisible();
    if (visivel)
        hide();
    setAttribute(Qt::WA_DontShowOnScreen, false);
    if (visivel)
        show();
}

void TF_MENU::Inicia()
{
    TVariaveis &v = Variaveis();
    if (!ArquivoConfigExiste()) {
        BipeErro();
        CaixaMensagemSistema(QStringLiteral("Arquivo CONFIG.INI não encontrado"), QStringLiteral("Erro"),
                             TIconeSistema::Erro);
        EncerraAplicacao(QStringLiteral("Arquivo CONFIG.INI não encontrado"));
    }
    if (!LeConfiguracao(v.AreaTrabalho))
        EncerraAplicacao(QStringLiteral("Configuração não lida"));
    // The schema check is over: its splash would otherwise stay on the screen all day.
    if (TFSplash *splash = FSplash())
        splash->close();
    if (v.ConexaoBanco != v.CaminhoBanco + v.BancoDados)
        EncerraComAlerta(QStringLiteral("Conexão do banco de dados inválida.") + FimAplicativo);

    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT USR.*"));
    AdicionaComandoSQL(QStringLiteral("FROM USR"));
    AdicionaComandoSQL(QStringLiteral("WHERE NOME = ") + Rtl::QuotedStr(v.NomeUsuario));
    AdicionaComandoSQL(QStringLiteral("AND GRUNOME = ") + Rtl::QuotedStr(v.GrupoUsuario));
    F_DM()->OpenQuery(&F_DM()->Query(QStringLiteral("USR")), &F_DM()->ClientDataSet(QStringLiteral("USRCDS")), true,
                      v.BancoDados, true, -1);
    TClientDataSet &usr = F_DM()->ClientDataSet(QStringLiteral("USRCDS"));
    const QString falhaUsuario = QStringLiteral("Falha no processo de validação do usuário.") + FimAplicativo;
    if (usr.IsEmpty())
        EncerraComAlerta(falhaUsuario);
    if (EmbaralhaSenha(usr.FieldByName(QStringLiteral("SENHA")).AsString(), v.ChaveSenha) !=
        EmbaralhaSenha(v.SenhaUsuario, v.ChaveSenha))
        EncerraComAlerta(falhaUsuario);

    // The company code is bound as a whole number: typed text never becomes part of the statement.
    const QString falhaEmpresa = QStringLiteral("Falha no processo de verificação da empresa.") + FimAplicativo;
    bool numero = false;
    const int codigo = v.CodigoEmpresa.trimmed().toInt(&numero);
    if (!numero)
        EncerraComAlerta(falhaEmpresa);
    auto emp = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, F_DM()->GetConnection(v.BancoDados));
    emp->Add(QStringLiteral("SELECT EMP.*")).Add(QStringLiteral("FROM EMP")).Add(QStringLiteral("WHERE EMP.CODIGO = :CODIGO"));
    emp->Params().ParamByName(QStringLiteral("CODIGO")).SetAsInteger(codigo);
    GravaLogSQL(emp->SQLCommand());
    emp->Open(true);
    TDataSet &e = *emp->DataSet();
    if (e.IsEmpty())
        EncerraComAlerta(falhaEmpresa);
    auto campo = [&e](const char *nome) { return e.FieldByName(QString::fromLatin1(nome)).AsString(); };
    v.CodigoEmpresa = campo("CODIGO");
    TDadosEmpresa &d = v.DadosEmpresa;
    d.NOMERAZAO = campo("NOMERAZAO");
    d.NOMEFANTASIA = campo("NOMEFANTASIA");
    d.CNPJ = campo("CNPJ");
    d.CRT = campo("CRT");
    d.IE = campo("IE");
    d.IM = campo("IM");
    d.CNAE = campo("CNAE");
    d.LOGRADOURO = campo("LOGRADOURO");
    d.NUMERO = campo("NUMERO");
    d.BAIRRO = campo("BAIRRO");
    d.CEP = campo("CEP");
    d.CIDADE = campo("CIDADE");
    d.CIDCODIGO = campo("CIDCODIGO");
    d.UF = campo("UF");
    d.DDD = campo("DDD");
    d.TELEFONE1 = campo("TELEFONE1");
    d.DDD2 = campo("DDD");
    d.TELEFONE2 = campo("TELEFONE2");
    d.EMAIL = campo("EMAIL");

    if (!FCORREIOVER) {
        FCORREIOVER = new TFCORREIOVER(this);
        FCORREIOVER->setWindowFlags(Qt::Widget);
        layout()->addWidget(FCORREIOVER);
    }
    timerCorreioGeral->start();
    timerCorreioLigacao->start();
    setWindowTitle(Titulo);
    v.InicializacaoConcluida = true;
}

void TF_MENU::ForcaExibicao()
{
    if (!FCORREIOVER)
        return;
    if (FCORREIOVER->CORREIOCDS.RecordCount() >= 1) {
        TrayIcon1->SetVisible(false);
        // Out of the minimised state before it is mapped: a window mapped minimised is minimised again by
        // the window manager once it is up.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        FCORREIOVER->show();
        ForcaPrimeiroPlano(*this);
        timerCorreioGeral->stop();
    } else {
        TrayIcon1->ShowBalloon(QStringLiteral("Aviso"), QStringLiteral("Você não possui novas mensagens."),
                               Ui::TBalloonIcon::Info);
    }
}

void TF_MENU::TrayIcon1Click()
{
    // A telephone note's reader, come up by itself, waits for the user: sent away from the screen
    // (minimised), it is what the click brings back.
    if (TFCORREIOVER *telefone = LeitorTelefone(); telefone && telefone->isVisible()) {
        ForcaPrimeiroPlano(*telefone);
        return;
    }
    ForcaExibicao();
}

void TF_MENU::VaiParaABandeja()
{
    // Hidden, never minimised as well: a window the program minimised keeps the window system's hint
    // to map it minimised, and the window manager, reading it as the tray brings the window back,
    // minimises it again (into the tray).
    if (TrayIcon1->Available())
        hide();
    else
        setWindowState(windowState() | Qt::WindowMinimized);
}

void TF_MENU::ApplicationEvents1Minimize()
{
    if (TrayIcon1->Available())
        hide();
    TrayIcon1->SetVisible(true);
    if (Variaveis().InicializacaoConcluida)
        timerCorreioGeral->start();
}

void TF_MENU::ApplicationEvents1Restore() { timerCorreioGeral->stop(); }

void TF_MENU::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange)
        return;
    const auto antes = static_cast<QWindowStateChangeEvent *>(e)->oldState();
    const bool minimizado = windowState() & Qt::WindowMinimized;
    if (minimizado && !(antes & Qt::WindowMinimized))
        ApplicationEvents1Minimize();
    else if (!minimizado && (antes & Qt::WindowMinimized))
        ApplicationEvents1Restore();
}

void TF_MENU::closeEvent(QCloseEvent *e)
{
    // Only an ERP of this user keeps the mail program: on a shared terminal others run theirs.
    if (ProcessoEmExecucao(AjustesBanco().ProcessoErp, true)) {
        e->ignore();
        VaiParaABandeja();
        ApplicationEvents1Minimize();
        return;
    }
    TrayIcon1->SetVisible(false);
    e->accept();
    if (Encerra)
        Encerra();
}

QStringList TF_MENU::SqlPendentes(const QString &usuario)
{
    return QStringList{QStringLiteral("SELECT count(*) AS QTDEPENDENTE FROM CORREIO")} + CondicoesUsuario(usuario);
}

QStringList TF_MENU::SqlNovas(const QString &usuario, int pendentes)
{
    const int limite = usuario == UsuarioEspecial ? 100 : 50;
    return QStringList{QStringLiteral("SELECT * FROM CORREIO")} + CondicoesUsuario(usuario) +
           QStringList{QStringLiteral("AND ( (CURRENT_TIME >= PROVERDATAHORA) OR"),
                       QStringLiteral("      (COALESCE(QTDEVEZESIGNOROU,0) >= 5) OR"),
                       QStringLiteral("      (%1 <= %2)").arg(limite).arg(pendentes), QStringLiteral("     ) ")};
}

QStringList TF_MENU::SqlTelefone(const QString &usuario)
{
    return {QStringLiteral("SELECT * FROM CORREIO"),
            QStringLiteral("WHERE PARAUSRNOME = ") + Rtl::QuotedStr(usuario) + QStringLiteral(" AND IDLIDA = ") +
                Rtl::QuotedStr(QStringLiteral("NAO LIDA")),
            QStringLiteral("AND PRIORIDADE = 'TELEFONE'"),
            QStringLiteral("AND ( (CURRENT_TIME >= PROVERDATAHORA) OR"),
            QStringLiteral("      (COALESCE(QTDEVEZESIGNOROU,0) >= 5)"),
            QStringLiteral("     ) ")};
}

void TF_MENU::Turno(const std::function<void()> &passo)
{
    try {
        passo();
    } catch (const EAplicacaoEncerrada &) {
        // the program is ending: nothing more to tell
    } catch (...) {
        // Told while the turn's timer is still off, and no other turn runs meanwhile: however long
        // the server stays away, one notice at a time; the timer comes back once it is read.
        const QString motivo = Ui::ExceptionMessage(std::current_exception());
        FFalhaNaTela = true;
        const auto limpa = qScopeGuard([this] { FFalhaNaTela = false; });
        Ui::ShowException(motivo);
    }
}

bool TF_MENU::TurnoImpedido() const
{
    const TVariaveis &v = Variaveis();
    return FFalhaNaTela || !dmBase() || TConexoes::GetInstance().ReconexaoEmAndamento() ||
           dmBase()->TransacaoAtiva(v.BancoDados) || dmBase()->TransacaoAtiva(v.BancoLog);
}

void TF_MENU::timerCorreioGeralTimer()
{
    timerCorreioGeral->stop();
    timerCorreioGeral->setInterval(300000);
    Turno([this] { NovasMensagens(); });
    if (FCORREIOVER) {
        FCORREIOVER->SetCORREIODSEnabled(true);
        if (FCORREIOVER->isVisible())
            Ui::Guarded([this] { FCORREIOVER->ATUALIZAEDITS(); });
    }
    timerCorreioGeral->start();
}

void TF_MENU::NovasMensagens()
{
    if (TurnoImpedido() || !FCORREIOVER)
        return;
    const QString usuario = Variaveis().NomeUsuario;
    if (!BuscaNovas(*FCORREIOVER, usuario))
        return;
    if (FCORREIOVER->CORREIOCDS.RecordCount() >= 50 && usuario != UsuarioEspecial)
        ForcaExibicao();
    else if (TrayIcon1->Visible())
        TrayIcon1->ShowBalloon(QStringLiteral("Correio Quva"),
                               QStringLiteral("Você possui novas mensagens no correio interno da Quva."),
                               Ui::TBalloonIcon::Info);
}

bool TF_MENU::BuscaNovas(TFCORREIOVER &leitor, const QString &usuario)
{
    int pendentes = 0;
    {
        IComandoSQLPtr conta = AbreComando(SqlPendentes(usuario));
        pendentes = conta->DataSet()->FieldByName(QStringLiteral("QTDEPENDENTE")).AsInteger();
    }
    IComandoSQLPtr novas = AbreComando(SqlNovas(usuario, pendentes));
    TDataSet &ds = *novas->DataSet();
    if (ds.IsEmpty())
        return false;
    leitor.SetCORREIODSEnabled(false);
    Acrescenta(ds, leitor);
    return true;
}

void TF_MENU::timerCorreioLigacaoTimer()
{
    timerCorreioLigacao->stop();
    timerCorreioLigacao->setInterval(120000);
    Turno([this] { NotasTelefone(); });
    timerCorreioLigacao->start();
}

void TF_MENU::NotasTelefone()
{
    if (LCorreioLigacao || TurnoImpedido())
        return;
    std::unique_ptr<TFCORREIOVER> leitor;
    {
        IComandoSQLPtr cmd = AbreComando(SqlTelefone(Variaveis().NomeUsuario));
        TDataSet &ds = *cmd->DataSet();
        if (ds.IsEmpty())
            return;
        leitor = std::make_unique<TFCORREIOVER>(this);
        leitor->setWindowFlag(Qt::WindowStaysOnTopHint);
        Acrescenta(ds, *leitor);
    }
    LCorreioLigacao = leitor.get();
    struct TLimpa {
        QPointer<TFCORREIOVER> &Campo;
        ~TLimpa() { Campo = nullptr; }
    } limpa{LCorreioLigacao};
    leitor->painelCorreio->setVisible(true);
    // Modal to this window, not to the whole program: the icon in the notification area, a window of
    // its own, still takes the click that brings the reader back once it is minimised.
    leitor->setWindowModality(Qt::WindowModal);
    Ui::ShowModal(*leitor);
}
