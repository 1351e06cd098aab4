/*
 * Declares the interfaces a caller works with and the classes that implement them. A caller takes
 * a validator from New(), hands ValidarNumero a number and its kind, then reads the outcome from
 * Telefone(). Until a first number passes, that outcome is marked invalid.
 */
#pragma once
// Checks a Brazilian telephone number of a given kind and splits it into area code and number.
#include <QString>
#include <memory>

enum TTipoTelefone { ttNenhum, ttCelular, ttFixo, ttNaoGeografico };

// Setter and getter share a name and differ by their argument; the setters return the object
// itself, so calls can be chained.
class ITelefoneValido {
public:
    virtual ~ITelefoneValido() = default;
    virtual ITelefoneValido &Valido(bool aValue) = 0;
    virtual ITelefoneValido &Tipo(TTipoTelefone aValue) = 0;
    virtual ITelefoneValido &CodigoArea(const QString &aValue) = 0;
    virtual ITelefoneValido &NumeroTelefone(const QString &aValue) = 0;
    virtual bool Valido() const = 0;
    virtual TTipoTelefone Tipo() const = 0;
    virtual QString CodigoArea() const = 0;
    virtual QString NumeroTelefone() const = 0;
};

class IValidaTelefone {
public:
    virtual ~IValidaTelefone() = default;
    // A validator keeps its result: a second number starts from what the first one left.
    virtual IValidaTelefone &ValidarNumero(const QString &aNumber, TTipoTelefone aTipo) = 0;
    // Shares the validator's own result object, not a copy: a later ValidarNumero changes what an
    // earlier caller still holds.
    virtual std::shared_ptr<ITelefoneValido> Telefone() const = 0;
};

class TValidaTelefone : public IValidaTelefone {
public:
    class TTelefoneValido : public ITelefoneValido {
    public:
        static std::shared_ptr<ITelefoneValido> New();
        ITelefoneValido &Valido(bool aValue) override;
        ITelefoneValido &Tipo(TTipoTelefone aValue) override;
        ITelefoneValido &CodigoArea(const QString &aValue) override;
        ITelefoneValido &NumeroTelefone(const QString &aValue) override;
        bool Valido() const override { return FValido; }
        TTipoTelefone Tipo() const override { return FTipo; }
        QString CodigoArea() const override { return FCodigoArea; }
        QString NumeroTelefone() const override { return FNumeroTelefone; }

    private:
        bool FValido = false;
        TTipoTelefone FTipo = ttNenhum;
        // Two digits, or a three-digit code without its leading zeros; emptied for
        // ttNaoGeografico.
        QString FCodigoArea;
        // Digits without the area code; for ttNaoGeografico all eleven, prefix included.
        QString FNumeroTelefone;
    };

    static std::shared_ptr<IValidaTelefone> New();
    TValidaTelefone();
    IValidaTelefone &ValidarNumero(const QString &aNumber, TTipoTelefone aTipo) override;
    std::shared_ptr<ITelefoneValido> Telefone() const override { return FTelefoneValido; }

private:
    std::shared_ptr<ITelefoneValido> FTelefoneValido;
};

// The characters "0" to "9" of the text, in order.
QString SomenteNumeros(const QString &texto);
