#pragma once
// Supervisor authorisation of a protected operation: the request object, the look-ups for an
// earlier grant and for an exemption, and the logging of a grant (LOG row and alert mail).
#include "Rtl.DateTime.h"
#include "Rtl.Graphics.h"
#include "uCorreio.h"
#include <QString>
#include <memory>

class QWidget;

enum class TTipoAutorizacao {
    taExlusao, taInclusao, taAlteracao, taAtualizacao, taBaixa, taBloqueio, taCancelamento, taLiberacao,
};
// "Exclusão", "Inclusão", ... as the log and the alert mail write it.
QString TextoTipoAutorizacao(TTipoAutorizacao t);

class ILogAutorizacao;
using ILogAutorizacaoPtr = std::shared_ptr<ILogAutorizacao>;

class ILogAutorizacao {
public:
    virtual ~ILogAutorizacao() = default;
    virtual TTipoAutorizacao GetTipoAutorizacao() const = 0;
    virtual QString GetForm() const = 0;
    virtual ILogAutorizacao &Operacao(int AValue) = 0;
    virtual int Operacao() const = 0;
    virtual QString GetTextoAutorizacao() const = 0;
    virtual QString GetTextoOcorrencia() const = 0;
    virtual bool GetQuebrarLinhaTextoAutorizacao() const = 0;
    virtual TCorreio &GetCorreio() const = 0;
    virtual QString GetObservacao() const = 0;
    virtual QString GetControleOrigem() const = 0;
    virtual TDateTime GetDataOrigem() const = 0;
    virtual QString GetHoraOrigem() const = 0;
    virtual TColor GetCorFundo() const = 0;
    virtual QString GetTipoAutorizacaoStr() const = 0;
    virtual bool GetJustificar() const = 0;
    virtual bool GetGravarLOG() const = 0;
    virtual void SetTipoAutorizacao(TTipoAutorizacao AValue) = 0;
    virtual void SetForm(const QString &AValue) = 0;
    virtual void SetTextoAutorizacao(const QString &AValue) = 0;
    virtual void SetTextoOcorrencia(const QString &AValue) = 0;
    virtual void SetQuebrarLinhaTextoAutorizacao(bool AValue) = 0;
    virtual void SetCorreio(std::shared_ptr<TCorreio> AValue) = 0;
    virtual void SetObservacao(const QString &AValue) = 0;
    virtual void SetControleOrigem(const QString &AValue) = 0;
    virtual void SetDataOrigem(TDateTime AValue) = 0;
    virtual void SetHoraOrigem(const QString &AValue) = 0;
    virtual void SetCorFundo(TColor AValue) = 0;
    virtual void SetJustificar(bool AValue) = 0;
    virtual void SetGravarLOG(bool AValue) = 0;
    // True when the operation may go on: a grant already logged (only with GravarLOG), else, when
    // PedirAutorizacao, an exemption or the dialog's consent. A refusal is told only with ExibirMsg.
    virtual bool Solicitar(bool ExibirMsg, bool bEsmaecer, bool PedirAutorizacao) = 0;
};

class TLogAutorizacao : public ILogAutorizacao {
public:
    explicit TLogAutorizacao(QWidget *aOwner = nullptr);
    static ILogAutorizacaoPtr New(QWidget *aOwner = nullptr);

    TTipoAutorizacao GetTipoAutorizacao() const override { return FTipoAutorizacao; }
    QString GetForm() const override { return FForm; }
    ILogAutorizacao &Operacao(int AValue) override;
    int Operacao() const override { return FOperacao; }
    QString GetTextoAutorizacao() const override { return FTextoAutorizacao; }
    QString GetTextoOcorrencia() const override { return FTextoOcorrencia; }
    bool GetQuebrarLinhaTextoAutorizacao() const override { return FQuebrarLinhaTextoAutorizacao; }
    TCorreio &GetCorreio() const override { return *FCorreio; }
    QString GetObservacao() const override { return FObservacao; }
    QString GetControleOrigem() const override { return FControleOrigem; }
    TDateTime GetDataOrigem() const override { return FDataOrigem; }
    QString GetHoraOrigem() const override { return FHoraOrigem; }
    TColor GetCorFundo() const override { return FCorFundo; }
    QString GetTipoAutorizacaoStr() const override { return TextoTipoAutorizacao(FTipoAutorizacao); }
    bool GetJustificar() const override { return FJustificar; }
    bool GetGravarLOG() const override { return FGravarLOG; }
    void SetTipoAutorizacao(TTipoAutorizacao AValue) override { FTipoAutorizacao = AValue; }
    void SetForm(const QString &AValue) override { FForm = AValue; }
    void SetTextoAutorizacao(const QString &AValue) override { FTextoAutorizacao = AValue; }
    void SetTextoOcorrencia(const QString &AValue) override { FTextoOcorrencia = AValue; }
    void SetQuebrarLinhaTextoAutorizacao(bool AValue) override { FQuebrarLinhaTextoAutorizacao = AValue; }
    void SetCorreio(std::shared_ptr<TCorreio> AValue) override;
    void SetObservacao(const QString &AValue) override { FObservacao = AValue; }
    void SetControleOrigem(const QString &AValue) override { FControleOrigem = AValue; }
    void SetDataOrigem(TDateTime AValue) override { FDataOrigem = AValue; }
    void SetHoraOrigem(const QString &AValue) override { FHoraOrigem = AValue; }
    void SetCorFundo(TColor AValue) override { FCorFundo = AValue; }
    void SetJustificar(bool AValue) override { FJustificar = AValue; }
    void SetGravarLOG(bool AValue) override { FGravarLOG = AValue; }
    bool Solicitar(bool ExibirMsg, bool bEsmaecer, bool PedirAutorizacao) override;

private:
    TTipoAutorizacao FTipoAutorizacao = TTipoAutorizacao::taExlusao;
    QString FForm;
    int FOperacao = 0;
    QString FTextoAutorizacao;
    QString FObservacao;
    QString FControleOrigem;
    TDateTime FDataOrigem = 0;
    QString FHoraOrigem;
    TColor FCorFundo = 0x00F8E4D8;
    QString FTextoOcorrencia;
    bool FJustificar = false;
    std::shared_ptr<TCorreio> FCorreio;
    bool FGravarLOG = true;
    bool FQuebrarLinhaTextoAutorizacao = true;
};

// A grant with the same form and occurrence text already in LOG: by record key when there is one
// and no date, else by date and time.
bool AutorizacaoJaConcedida(const ILogAutorizacao &a);
// The user is listed in AUTE for the form (and, when operacao > 0, for that operation code).
bool UsuarioIsentoAutorizacao(const QString &form, int operacao);
// Logs a grant by `autorizador` in LOG and sends the alert mail when the request names recipients,
// both in one transaction of the log database (the caller's, when one is open): a failed alert
// leaves no grant behind.
void GravaLogAutorizacao(ILogAutorizacao &a, const QString &autorizador, const QString &justificativa);
// Shows "Autorização não concedida para esta operação".
void AvisaAutorizacaoNegada();
