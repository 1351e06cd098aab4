#pragma once
// The mail builder: one CORREIO row of the log database per recipient user, groups resolved to
// their active users when sending, all rows of a call in one transaction of the log database, and
// optionally no second copy of the same content to the same recipient (resource hash).
#include "Rtl.DateTime.h"
#include "Rtl.Graphics.h"
#include "uVariaveis.h"
#include <QPointer>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <memory>

class QTextDocument;

enum class TPrioridadeCorreio { tpAlta, tpNormal, tpBaixa };
// What PRIORIDADE receives: "ALTA", "NORMAL", "BAIXA".
QString TextoPrioridade(TPrioridadeCorreio p);

class TSvcAppCrypto {
public:
    // MD5 as 32 upper-case hexadecimal digits of the text as 7-bit ASCII, each other character '?'.
    static QString MD5(const QString &texto);
    // MD5 of a file's bytes; Exception when it cannot be read.
    static QString MD5Arquivo(const QString &AFileName);
};

class ICorreio;
using ICorreioPtr = std::shared_ptr<ICorreio>;

class ICorreio {
public:
    virtual ~ICorreio() = default;
    virtual ICorreio &TituloEx(const QString &AValue) = 0;
    virtual QString TituloEx() const = 0;
    virtual ICorreio &PrioridadeEx(TPrioridadeCorreio AValue) = 0;
    virtual TPrioridadeCorreio PrioridadeEx() const = 0;
    virtual ICorreio &DeUsrNomeEx(const QString &AValue) = 0;
    virtual QString DeUsrNomeEx() const = 0;
    // Recipient users, names separated by ";".
    virtual ICorreio &ParaUsrNomeEx(const QString &AValue) = 0;
    virtual QString ParaUsrNomeEx() const = 0;
    // Recipient groups, names separated by ";".
    virtual ICorreio &ParaUsrGrupoEx(const QString &AValue) = 0;
    virtual QString ParaUsrGrupoEx() const = 0;
    // Hands in a rich body, which the builder then owns.
    virtual ICorreio &Observacao2Ex(std::unique_ptr<QTextDocument> AValue) = 0;
    // The rich body held; nullptr when there is none yet.
    virtual QTextDocument *Observacao2Ex() const = 0;
    virtual ICorreio &DataHoraEntregaEx(TDateTime AValue) = 0;
    virtual TDateTime DataHoraEntregaEx() const = 0;
    virtual ICorreio &AddLinha(const QString &AValue) = 0;
    // Appends a paragraph and formats the first whole-word occurrence of the text in the body
    // (size, colour, font) and that occurrence's paragraph (alignment). aFontStyle is not applied.
    virtual ICorreio &AddObservacao2(const QString &aTexto, int aFontSize, TAlinhamentoTexto Alinhamento,
                                     TColor aFontColor, const TArrayEstiloFonte &aFontStyle,
                                     const QString &aFontName) = 0;
    virtual int CountLinhasObs2() = 0;
    // Writes the rows; true when the last row written was stored. Failures raise Exception
    // "Não foi possível enviar correio para esta operação." + reason + CR LF + "Aguarde alguns
    // instantes e tente novamente.".
    virtual bool Enviar(bool LimparAposEnvio, bool AUnique) = 0;
};

class TCorreio : public ICorreio {
public:
    // aOwner is kept for the callers' sake: the rich body needs no window.
    explicit TCorreio(QWidget *aOwner = nullptr);
    ~TCorreio() override;
    static ICorreioPtr New(QWidget *aOwner = nullptr);

    ICorreio &TituloEx(const QString &AValue) override;
    QString TituloEx() const override { return FTitulo; }
    ICorreio &PrioridadeEx(TPrioridadeCorreio AValue) override;
    TPrioridadeCorreio PrioridadeEx() const override { return FPrioridade; }
    ICorreio &DeUsrNomeEx(const QString &AValue) override;
    QString DeUsrNomeEx() const override { return FDeUsrNome; }
    ICorreio &ParaUsrNomeEx(const QString &AValue) override;
    QString ParaUsrNomeEx() const override { return FParaUsrNome; }
    ICorreio &ParaUsrGrupoEx(const QString &AValue) override;
    QString ParaUsrGrupoEx() const override { return FParaUsrGrupo; }
    ICorreio &Observacao2Ex(std::unique_ptr<QTextDocument> AValue) override;
    QTextDocument *Observacao2Ex() const override { return FObservacoes2.get(); }
    ICorreio &DataHoraEntregaEx(TDateTime AValue) override;
    TDateTime DataHoraEntregaEx() const override { return FDataHoraEntrega; }
    ICorreio &AddLinha(const QString &AValue) override;
    ICorreio &AddObservacao2(const QString &aTexto, int aFontSize, TAlinhamentoTexto Alinhamento, TColor aFontColor,
                             const TArrayEstiloFonte &aFontStyle, const QString &aFontName) override;
    int CountLinhasObs2() override;
    bool Enviar(bool LimparAposEnvio, bool AUnique) override;

    // The rich body, made on first use.
    QTextDocument &Observacoes2();
    const QStringList &Observacoes() const { return FObservacoes; }

    // The digest that RESOURCEHASH receives for a recipient.
    QString ResourceHash(const QString &paraUsrNome) const;

private:
    bool TemObservacoes2() const;  // a rich body holding at least one line
    bool JaEnviado(const QString &hash) const;
    bool GravaLinha(const QString &paraUsrNome, const QString &paraUsrGrupo, const QString &hash);

    QPointer<QWidget> FOwner;
    TPrioridadeCorreio FPrioridade = TPrioridadeCorreio::tpNormal;
    QString FDeUsrNome = QStringLiteral("ERPQUVA");
    QString FTitulo;
    QString FParaUsrNome;
    QString FParaUsrGrupo;
    QStringList FObservacoes;
    std::unique_ptr<QTextDocument> FObservacoes2;
    TDateTime FDataHoraEntrega = 0;
};
