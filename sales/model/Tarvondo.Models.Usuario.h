/*
 * Holds a user's identity, login, seller and company data, with the permission flags in a nested
 * object. The values are independent: setting one neither checks nor changes another. Clone is the
 * way to duplicate a user, and it gives a separate object, so later changes to one do not reach
 * the other.
 */
#pragma once
// The user of the sales program: the one logged in, held by the session, and each saved login of USUARIO.
#include "Tarvondo.TipoUsuario.Enum.h"

#include <QString>
#include <memory>

class TUsuario {
public:
    // Stored inside the user by value, so a reference obtained from Permissoes() is valid only
    // while that user exists.
    class TPermissoes {
    public:
        bool PermitePedidoVarejo() const { return FPermitePedidoVarejo; }
        void SetPermitePedidoVarejo(bool value) { FPermitePedidoVarejo = value; }
        bool Revalidar() const { return FRevalidar; }
        void SetRevalidar(bool value) { FRevalidar = value; }

    private:
        // Both flags start false, so a new user has neither until it is set.
        bool FPermitePedidoVarejo = false;
        bool FRevalidar = false;
    };

    TUsuario() = default;
    // The deleted copy also keeps implicit moves from being generated, so a user is handed over by
    // pointer, as Clone does.
    TUsuario(const TUsuario &) = delete;
    TUsuario &operator=(const TUsuario &) = delete;
    virtual ~TUsuario() = default;

    // A new user with every value of this one but Admin, which the clone does not inherit.
    std::unique_ptr<TUsuario> Clone() const;

    int Id() const { return FId; }
    void SetId(int value) { FId = value; }
    const QString &Email() const { return FEmail; }
    void SetEmail(const QString &value) { FEmail = value; }
    // Returned exactly as it was set; Clone carries it over as well.
    const QString &Senha() const { return FSenha; }
    void SetSenha(const QString &value) { FSenha = value; }
    const QString &Nome() const { return FNome; }
    void SetNome(const QString &value) { FNome = value; }
    bool SalvarLogin() const { return FSalvarLogin; }
    void SetSalvarLogin(bool value) { FSalvarLogin = value; }
    const QString &AccessToken() const { return FAccessToken; }
    void SetAccessToken(const QString &value) { FAccessToken = value; }
    const TLabelledEnum<TTipoUsuario> &Tipo() const { return FTipo; }
    void SetTipo(const TLabelledEnum<TTipoUsuario> &value) { FTipo = value; }
    int CodigoCadastro() const { return FCodigoCadastro; }
    void SetCodigoCadastro(int value) { FCodigoCadastro = value; }
    int CodigoVendedor() const { return FCodigoVendedor; }
    void SetCodigoVendedor(int value) { FCodigoVendedor = value; }
    const QString &Cnpj() const { return FCnpj; }
    void SetCnpj(const QString &value) { FCnpj = value; }
    const QString &RazaoSocial() const { return FRazaoSocial; }
    void SetRazaoSocial(const QString &value) { FRazaoSocial = value; }
    bool AceitouTermos() const { return FAceitouTermos; }
    void SetAceitouTermos(bool value) { FAceitouTermos = value; }
    // The user's own permissions; never replaced by another object.
    TPermissoes &Permissoes() { return FPermissoes; }
    // A const user gives read-only access to its permissions; changing a flag needs the non-const
    // overload.
    const TPermissoes &Permissoes() const { return FPermissoes; }
    const QString &NomeVendedor() const { return FNomeVendedor; }
    void SetNomeVendedor(const QString &value) { FNomeVendedor = value; }
    bool Validado() const { return FValidado; }
    void SetValidado(bool value) { FValidado = value; }
    bool Admin() const { return FAdmin; }
    void SetAdmin(bool value) { FAdmin = value; }

private:
    int FId = 0;
    QString FEmail;
    QString FSenha;
    QString FNome;
    bool FSalvarLogin = false;
    QString FAccessToken;
    // Has no initial value here, so a new user starts with whatever TLabelledEnum's default
    // constructor gives.
    TLabelledEnum<TTipoUsuario> FTipo;
    int FCodigoCadastro = 0;
    int FCodigoVendedor = 0;
    QString FCnpj;
    QString FRazaoSocial;
    bool FAceitouTermos = false;
    TPermissoes FPermissoes;
    QString FNomeVendedor;
    bool FValidado = false;
    // A clone starts from this default, so it reads false even when its source is true; code that
    // needs the value must set it after cloning.
    bool FAdmin = false;
};
