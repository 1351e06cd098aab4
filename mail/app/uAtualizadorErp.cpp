/*
 * Adapts the ERP schema updater to the steps the start-up calls. Steps that need the updater build
 * a chain of database, file layer, object checker and driver through Prepara. The table,
 * default-row and default-user steps take it down again through Fecha whether they succeed or
 * throw, while database creation leaves it standing for a later step or the destructor. The
 * forced-write and examination calls skip the chain and go to the server directly with the
 * administrator's login.
 */
#include "uAtualizadorErp.h"
#include "ErpPassos.h"
#include "Fb.Connection.h"
#include "Os.Sinais.h"
#include "USplash.h"
#include "U_FUNCOES.h"
#include "uAjustesBanco.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"
#include <QGuiApplication>

#ifndef OSTRAVELKIN_VERSAO
#error "OSTRAVELKIN_VERSAO (DD/MM/YYYY) comes from the build"
#endif

using namespace ErpSchema;

QString VersaoCompilada() { return QStringLiteral(OSTRAVELKIN_VERSAO); }

namespace {

// Offers only OK and drops the answer, so it suits callbacks that merely inform; the password
// notice calls Mensagem itself because it needs the answer.
void Aviso(const QString &texto, const QString &titulo, QChar tipo) {
    Mensagem(texto, titulo, {TBotaoMensagem::bmOK}, tipo, 0);
}

}  // namespace

TAtualizadorErpPrograma::TAtualizadorErpPrograma() = default;
TAtualizadorErpPrograma::~TAtualizadorErpPrograma() { Fecha(); }

QString TAtualizadorErpPrograma::TextoConexao(const QString &caminho, const QString &nome) {
    const QString banco = caminho + nome;
    return DerivaLocalBanco(banco).TemServidor ? banco : QStringLiteral("127.0.0.1:") + banco;
}

void TAtualizadorErpPrograma::Prepara() {
    // The driver stands for the whole chain: until Fecha runs, further calls keep the same
    // objects, callbacks and company code.
    if (FDriver) return;
    const TVariaveis &v = Variaveis();
    // On the data layer's own connections, executors, shared SQL text and SQL log, as every other
    // statement of the program.
    FBanco = std::make_unique<TErpBancoDados>();
    FArq = std::make_unique<TF_ARQUIVOS>(*FBanco);
    // The splash is looked up at each message, so texts that arrive while there is none are
    // dropped.
    FArq->DefineStatus([](const QString &t) {
        if (TFSplash *s = FSplash()) s->DefineStatus(t);
    });
    FObjetos = std::make_unique<TVerificaObjetos>(*FArq, *FBanco);
    FObjetos->DefineCodigoEmpresa(v.CodigoEmpresa);
    FObjetos->DefineMensagem([](const QString &t, const QString &titulo) { Aviso(t, titulo, QLatin1Char('I')); });
    FDriver = std::make_unique<TAtualizadorErp>(*FBanco, *FArq);
    FDriver->DefineCodigoEmpresa(v.CodigoEmpresa);
    LigaPassosObjetos(*FDriver, *FObjetos);
    // Captures this and uses FBanco, which stays valid because Fecha destroys the driver before
    // the database.
    FDriver->DefineConexaoDireta([this](const QString &b) -> Fb::TFbConnection & { return FBanco->Conexao(b); });
    FDriver->DefineMensagem(Aviso);
    FDriver->DefineCursor([](bool ocupado) {
        // Override cursors need a QGuiApplication. Qt stacks them, so each call with true must be
        // matched by one with false.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return;
        if (ocupado)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
    FDriver->DefineAntesDaCadeia([] {
        if (TFSplash *s = FSplash()) s->MostraImagemBanco(AjustesBanco().Pasta());
    });
}

void TAtualizadorErpPrograma::Fecha() {
    // Reverse order of construction, since the later objects were built on references to the
    // earlier ones. Resetting empty pointers does nothing, so the destructor may follow an earlier
    // Fecha.
    FDriver.reset();
    FObjetos.reset();
    FArq.reset();
    FBanco.reset();
}

TCriacaoBanco TAtualizadorErpPrograma::CriaBanco(const QString &caminho, const QString &nomeBanco, bool semEscritaForcada) {
    Prepara();
    // The user reads the location as configured (BDADOSPATH), not the connection made of it.
    bool arquivoFeito = false;
    // The location is turned into connection text with an empty name because the database name
    // travels as its own argument.
    if (FDriver->CriaBanco(TextoConexao(caminho, QString()), nomeBanco, QStringLiteral("SYSDBA"),
                           AjustesBanco().SenhaAdministrador, caminho, semEscritaForcada, &arquivoFeito))
        return TCriacaoBanco::Criado;
    return arquivoFeito ? TCriacaoBanco::ArquivoFeito : TCriacaoBanco::NadaFeito;
}

void TAtualizadorErpPrograma::LigaEscritaForcada(const QString &caminho, const QString &nomeBanco, int tempoLimiteS) {
    EscritaForcadaFirebird(TextoConexao(caminho, nomeBanco), QStringLiteral("SYSDBA"), AjustesBanco().SenhaAdministrador,
                           true, tempoLimiteS);
}

void TAtualizadorErpPrograma::DesligaEscritaForcada(const QString &caminho, const QString &nomeBanco) {
    EscritaForcadaFirebird(TextoConexao(caminho, nomeBanco), QStringLiteral("SYSDBA"), AjustesBanco().SenhaAdministrador,
                           false);
}

TEstadoBancoCriado TAtualizadorErpPrograma::ExaminaBanco(const QString &caminho, const QString &nomeBanco) {
    const TEstadoBanco e = EstadoBancoFirebird(TextoConexao(caminho, nomeBanco), QStringLiteral("SYSDBA"),
                                               AjustesBanco().SenhaAdministrador);
    return {e.ConjuntoCaracteres, e.TemObjetos};
}

void TAtualizadorErpPrograma::MostraSplash() {
    TFSplash &s = CriaSplash(AjustesBanco().Pasta());
    s.show();
    // Lets the splash paint now; a long step started before control returns to the event loop
    // would otherwise leave it blank.
    QCoreApplication::processEvents();
}

void TAtualizadorErpPrograma::VERIFICA_TABELAS1() {
    Prepara();
    try {
        FDriver->VERIFICA_TABELAS1();
    } catch (...) {
        Fecha();
        throw;
    }
    Fecha();
}

bool TAtualizadorErpPrograma::CriaUsuariosPadrao() {
    Prepara();
    // Only here, on the server terminal, are the passwords told: the default rows of any terminal
    // leave the users to this step.
    bool lidas = true;
    // The callback holds a reference to the local lidas, so the driver must not outlive this call;
    // both paths below run Fecha. If the callback is never invoked, lidas keeps its initial true.
    FDriver->DefineAvisoSenhas([&lidas](const std::vector<TSenhaCriada> &s) {
        QString t = QStringLiteral("Usuários padrão criados com senha própria. Anote-as agora: não serão mostradas novamente.");
        for (const auto &u : s) t += QStringLiteral("\r\n") + u.Usuario + QStringLiteral(": ") + u.Senha;
        // The box closes only through its OK, which answers true. An end of the program (a logout,
        // TERM) closes it with no answer, or comes before it: nobody read them then, and no box shows.
        lidas = !Os::FimSolicitado() && Mensagem(t, QStringLiteral("Aviso"), {TBotaoMensagem::bmOK}, QLatin1Char('A'), 0);
        return lidas;
    });
    try {
        FDriver->CRIA_USUARIOS_PADROES();
    } catch (...) {
        Fecha();
        throw;
    }
    Fecha();
    return lidas;
}

void TAtualizadorErpPrograma::CRIA_REGISTROS_PADROES() {
    Prepara();
    try {
        FDriver->CRIA_REGISTROS_PADROES();
    } catch (...) {
        Fecha();
        throw;
    }
    Fecha();
}
