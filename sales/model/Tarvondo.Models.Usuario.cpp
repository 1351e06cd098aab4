/*
 * Copies a user field by field, since the class forbids copy construction; a field added to
 * TUsuario needs a line here or the clone keeps its default.
 */
#include "Tarvondo.Models.Usuario.h"

std::unique_ptr<TUsuario> TUsuario::Clone() const
{
    auto clone = std::make_unique<TUsuario>();
    clone->FId = FId;
    clone->FCodigoCadastro = FCodigoCadastro;
    clone->FCodigoVendedor = FCodigoVendedor;
    clone->FNomeVendedor = FNomeVendedor;
    clone->FEmail = FEmail;
    clone->FSenha = FSenha;
    clone->FNome = FNome;
    clone->FSalvarLogin = FSalvarLogin;
    clone->FTipo = FTipo;
    clone->FCnpj = FCnpj;
    clone->FRazaoSocial = FRazaoSocial;
    clone->FAccessToken = FAccessToken;
    clone->FAceitouTermos = FAceitouTermos;
    clone->FValidado = FValidado;
    // Copied flag by flag, so a new permission needs its own line too.
    clone->FPermissoes.SetPermitePedidoVarejo(FPermissoes.PermitePedidoVarejo());
    clone->FPermissoes.SetRevalidar(FPermissoes.Revalidar());
    return clone;
}
