#pragma once
// The session of a run of the sales program: work area, logged-in user and saved logins, company,
// program and device identification, sales parameters and texts of PAR, service addresses, the
// forcing flags of the next download, the scrambler key, the PDF viewer, the engine of the local
// file and the repository aggregate. The main window owns it; everybody else holds a reference.
//
// Threads: the main thread makes and uses it; the download thread reads the engine, the user's
// credentials, the backend address and the forcing flags, and writes the flags and (on a re-login)
// the user's credentials. Those go through the guarded members below.
#include "Erp.Relatorio.PDFController.h"
#include "Infra.Configuracoes.h"
#include "Infra.DBEngine.h"
#include "Tarvondo.Database.h"
#include "Tarvondo.Entidades.Sessao.h"
#include "Tarvondo.Entidates.DAOs.h"
#include "Tarvondo.Models.Usuario.h"
#include "Tarvondo.Servicos.h"

#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class IRequest;

// One saved login: the e-mail address and its user, owned by the session.
struct TUsuarioSalvo {
    QString Email;
    std::unique_ptr<TUsuario> Usuario;
};
using TUsuariosSalvos = std::vector<TUsuarioSalvo>;

// What the backend requests need of the user, copied under the session's lock.
struct TCredenciais {
    QString Email;
    QString Senha;
    QString AccessToken;
};

class TDadosSessao : public ISessaoRepositorios, public ISessaoForcarAtualizacao {
public:
    class TDadosEmpresa {
    public:
        explicit TDadosEmpresa(const QString &aWorkspace) : fWorkspace(aWorkspace) {}
#define TV_TEXTO(Nome)                                          \
    const QString &Nome() const { return f##Nome; }             \
    void Set##Nome(const QString &value) { f##Nome = value; }
        TV_TEXTO(RazaoSocial)
        TV_TEXTO(EmpFantasia)
        TV_TEXTO(EmpCodigo)
        TV_TEXTO(EmpCNPJ)
        TV_TEXTO(EmpRegime)
        TV_TEXTO(EmpIE)
        TV_TEXTO(EmpIM)
        TV_TEXTO(EmpCNAE)
        TV_TEXTO(EmpLogradouro)
        TV_TEXTO(EmpNumero)
        TV_TEXTO(EmpBairro)
        TV_TEXTO(EmpCEP)
        TV_TEXTO(EmpCidade)
        TV_TEXTO(EmpCidCodigo)
        TV_TEXTO(EmpUF)
        TV_TEXTO(EmpDDD)
        TV_TEXTO(EmpTelefone1)
        TV_TEXTO(EmpDDD2)
        TV_TEXTO(EmpTelefone2)
        TV_TEXTO(EmpEmail)
#undef TV_TEXTO
        // The program folder + "LOGOEMP.BMP" for work area "001", else "LOGOEMP<area>.BMP".
        QString LogotipoEmpresa() const;

    private:
        QString fWorkspace;
        QString fRazaoSocial, fEmpFantasia, fEmpCodigo, fEmpCNPJ, fEmpRegime, fEmpIE, fEmpIM, fEmpCNAE,
            fEmpLogradouro, fEmpNumero, fEmpBairro, fEmpCEP, fEmpCidade, fEmpCidCodigo, fEmpUF, fEmpDDD,
            fEmpTelefone1, fEmpDDD2, fEmpTelefone2, fEmpEmail;
    };

    class TDadosSistema {
    public:
        TDadosSistema();
        // "App: <name> - <version>", fixed when made.
        const QString &Nome() const { return FNome; }
        const QString &Versao() const { return FVersao; }
        // "Dispositivo: <OS> - <host> - <user>", at each read.
        QString IdentificacaoDispositivo() const;
        QString EnderecoIP() const { return {}; }
        QString EnderecoIPBorda() const { return {}; }

    private:
        QString FNome;
        QString FVersao;
    };

    class TParametrosTarvondo {
    public:
#define TV_PROP(Tipo, Nome, Inicial)                       \
    Tipo Nome() const { return F##Nome; }                  \
    void Set##Nome(Tipo value) { F##Nome = value; }        \
                                                           \
private:                                                   \
    Tipo F##Nome = Inicial;                                \
                                                           \
public:
        TV_PROP(double, PercentualDescontoAvista, 0)
        TV_PROP(double, PercentualDescontoAprazo, 0)
        TV_PROP(double, PercentualDescontoAvistaVarejo, 0)
        TV_PROP(double, PercentualDescontoAprazoVarejo, 0)
        TV_PROP(double, DifMaxPercPer, 0)
        TV_PROP(double, ValorMinimoFaturamento, 0)
        TV_PROP(double, ValorMinimoParaDescontoAtacado, 0)
        TV_PROP(double, ValorMinimoParaDescontoMensalistaAtacado, 0)
        TV_PROP(double, ValorMaximoCupom, 0)
        TV_PROP(double, ValorAlertaCupom, 0)
        TV_PROP(int, QuantidadeMaximaItensCupom, 0)
        TV_PROP(QString, ColunasPrecoCliente, {})
        TV_PROP(bool, EnviarPedidoAssincrono, false)
        TV_PROP(QString, Liberar_Garantia_Cliente, {})
        TV_PROP(QString, Liberar_Devolucao_Cliente, {})
        TV_PROP(QString, Liberar_Garantia_Representante, {})
        TV_PROP(QString, Liberar_Devolucao_Representante, {})
        TV_PROP(int, SaldoEstoqueHabilitarReserva, 0)
        TV_PROP(QString, Desativar_Consulta_Online, {})
#undef TV_PROP
    };

    // Touches no database and sends nothing. Without a settings store the program's own is used.
    explicit TDadosSessao(const QString &aworkspace, std::shared_ptr<TConfiguracoesApp> aConfiguracoes = nullptr);
    ~TDadosSessao() override;
    TDadosSessao(const TDadosSessao &) = delete;
    TDadosSessao &operator=(const TDadosSessao &) = delete;

    const QString &Workspace() const { return fWorkspace; }
    TDadosEmpresa &Empresa() { return *FEmpresa; }
    void SetEmpresa(std::unique_ptr<TDadosEmpresa> value);
    // The session's user; replacing it frees the one held so far.
    TUsuario &Usuario() { return *FUsuario; }
    void SetUsuario(std::unique_ptr<TUsuario> value);
    TDadosSistema &DadosSistema() { return *FDadosSistema; }
    void SetDadosSistema(std::unique_ptr<TDadosSistema> value);
    TParametrosTarvondo &ParametrosTarvondo() { return *FParametrosTarvondo; }
    void SetParametrosTarvondo(std::unique_ptr<TParametrosTarvondo> value);

    const QString &MensagemOrcamento() const { return FMensagemOrcamento; }
    void SetMensagemOrcamento(const QString &v) { FMensagemOrcamento = v; }
    const QString &MensagemPrimeiroPedidoCliente() const { return FMensagemPrimeiroPedidoCliente; }
    void SetMensagemPrimeiroPedidoCliente(const QString &v) { FMensagemPrimeiroPedidoCliente = v; }
    const QString &MensagemCliente_Preco_Fora_Estado() const { return FMensagemCliente_Preco_Fora_Estado; }
    void SetMensagemCliente_Preco_Fora_Estado(const QString &v) { FMensagemCliente_Preco_Fora_Estado = v; }
    const QString &MensagemSobre_Frete_Cliente() const { return FMensagemSobre_Frete_Cliente; }
    void SetMensagemSobre_Frete_Cliente(const QString &v) { FMensagemSobre_Frete_Cliente = v; }
    const QString &MensagemRequisitos_Sistema() const { return FMensagemRequisitos_Sistema; }
    void SetMensagemRequisitos_Sistema(const QString &v) { FMensagemRequisitos_Sistema = v; }

    // The engine of "tarvondo.dat", made on first read and kept for the session's life.
    TDbEngineAbstract *RepositorioLocal() override;
    IDAOEntidadesPtr DAOEntidades();
    QString UrlBackend() const { return FServicos.UrlBackend(); }
    QString UrlRegistro() const { return FServicos.UrlRegistro(); }
    QString UrlAuthentication() const { return FServicos.UrlAuthentication(); }
    QString ChaveCriptografia() override { return FServicos.ChaveCriptografia(); }
    QString Descriptografar(const QString &aTexto, const QString &aChave) override;
    // Service addresses and built-in keys beyond the three bases.
    const TServicos &Servicos() const { return FServicos; }

    bool ForcarAtualizacaoGeralProdutos() const { return FForcarAtualizacaoGeralProdutos; }
    void SetForcarAtualizacaoGeralProdutos(bool value) override { FForcarAtualizacaoGeralProdutos = value; }
    bool ForcarAtualizacaoGeralEstoque() const { return FForcarAtualizacaoGeralEstoque; }
    void SetForcarAtualizacaoGeralEstoque(bool value) { FForcarAtualizacaoGeralEstoque = value; }
    bool ForcarAtualizacaoGeralSimilares() const { return FForcarAtualizacaoGeralSimilares; }
    void SetForcarAtualizacaoGeralSimilares(bool value) { FForcarAtualizacaoGeralSimilares = value; }
    bool ForcarAtualizacaoGeralClientes() const { return FForcarAtualizacaoGeralClientes; }
    void SetForcarAtualizacaoGeralClientes(bool value) { FForcarAtualizacaoGeralClientes = value; }

    void SetPDFController(IPDFControllerPtr aPDFController) { FPDFController = std::move(aPDFController); }
    IPDFControllerPtr GetPDFController() const { return FPDFController; }

    // Login and saved users.
    bool AcessarApp(const QString &aEmail, const QString &aSenha, bool aSalvarLogin, const TUsuario *aUsuarioSalvo);
    // Appends every row of USUARIO at each call; the list and its users stay the session's.
    const TUsuariosSalvos &ObterUsuariosSalvos();
    // aToken is the one-time code: digits only, or the call is refused before anything is sent.
    bool ResetarSenhaUsuario(const QString &aEmail, const QString &aSenha, const QString &aToken);
    bool AlterarSenhaUsuario(const QString &aEmail, const QString &aSenhaAtual, const QString &aNovaSenha);

    // The user's e-mail, password and token, read together.
    TCredenciais Credenciais() const;
    // What a login writes into the user, in one step.
    void RegistrarLogin(const QString &aToken, int aId, bool aValidado);
    void RegistrarSenha(const QString &aSenha);

    // Engine of a database file; a blank name means "tarvondo.dat". A relative name is a file in the
    // program folder.
    TDbEngineAbstract *ObterBanco(const QString &aNome);
    // The configuration of "tarvondo.dat", for a worker that opens an attachment of its own.
    IDbEngineConfigPtr ConfiguracaoBancoLocal();

private:
    IDbEngineConfigPtr ObterConfiguracaoBanco(const QString &aNome);
    bool EfetuarLogin(const QString &aEmail, const QString &aSenha);
    void GravarUsuario();
    bool PrecisaRevalidar() const;
    void IdentificarUsuario();
    void RegistrarAcesso();
    static bool TokenValido(const QString &aToken);
    void AtualizarUltimoAcesso();
    IRequest &ObterRequisicaoAutenticacao();
    bool TrocarSenha(const QString &aRecurso, const QByteArray &aCorpo, const QString &aEmail, const QString &aSenhaNova);

    std::map<QString, IDbEngineConfigPtr> FSessionConfigDatabase;
    std::map<QString, std::shared_ptr<TDbEngineAbstract>> FSessionDatabases;
    std::mutex FBancosLock;
    std::unique_ptr<TDadosSistema> FDadosSistema;
    QString fWorkspace;
    std::unique_ptr<TDadosEmpresa> FEmpresa;
    std::unique_ptr<TUsuario> FUsuario;
    mutable std::mutex FUsuarioLock;
    std::unique_ptr<TUsuariosSalvos> FUsuariosSalvos;
    bool FSalvarLogin = false;
    IDAOEntidadesPtr FRepositoriosEntidades;
    std::unique_ptr<TParametrosTarvondo> FParametrosTarvondo;
    IPDFControllerPtr FPDFController;
    QString FMensagemOrcamento, FMensagemPrimeiroPedidoCliente, FMensagemCliente_Preco_Fora_Estado,
        FMensagemSobre_Frete_Cliente, FMensagemRequisitos_Sistema;
    std::atomic<bool> FForcarAtualizacaoGeralProdutos{false};
    std::atomic<bool> FForcarAtualizacaoGeralClientes{false};
    std::atomic<bool> FForcarAtualizacaoGeralEstoque{false};
    std::atomic<bool> FForcarAtualizacaoGeralSimilares{false};
    std::shared_ptr<IRequest> FRequestChangePassword;
    TServicos FServicos;

public:
    // Wrong current passwords typed in the password change during this run and the wait they add up
    // to (seconds): kept here so that reopening the window gives no fresh guesses.
    struct TTentativasSenha {
        int Erros = 0;
        int Tempo = 0;
    };
    TTentativasSenha &TentativasSenha() { return FTentativasSenha; }

private:
    TTentativasSenha FTentativasSenha;
};
