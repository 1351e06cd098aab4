/*
 * Tests the return, user and new-order objects in memory, mostly for who owns what. A return
 * shares its customer through shared_ptr, so use counts and a weak_ptr show who still holds it,
 * while an order takes its customer over by unique_ptr. Refusals are checked by message, with the
 * setter run inside a lambda that Recusa calls. The user test fills one object, clones it and
 * changes the clone to show that the permissions are separate.
 */
#include "Tarvondo.Devolucao.Model.h"
#include "Tarvondo.Models.Usuario.h"
#include "Tarvondo.NovaDevolucao.DTO.h"
#include "Tarvondo.NovoPedido.DTO.h"
#include "Tarvondo.Pedido.Model.h"

#include <gtest/gtest.h>

namespace {

// Decodes the literal as UTF-8, so accented expected messages compare equal to the QString the
// model raises.
QString S(const char *utf8) { return QString::fromUtf8(utf8); }

std::shared_ptr<TCliente> ClienteCodigo(int codigo)
{
    auto c = std::make_shared<TCliente>();
    c->SetIdCliente({codigo});
    return c;
}

// Gives back the message of the refusal, or an empty string when f returns normally, so comparing
// with a non-empty text also fails when nothing was refused. Only Exception is caught; another
// type leaves the helper and fails the test.
QString Recusa(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

}  // namespace

TEST(Devolucao, CustomerIsSharedAndOnlyItsCodeIsFixed)
{
    // Declared outside the block so it can still be asked after the return and outro7 are gone.
    std::weak_ptr<TCliente> watched;
    const auto cliente7 = ClienteCodigo(7);
    {
        TDevolucao devolucao;
        EXPECT_EQ(Recusa([&] { devolucao.SetCliente(nullptr); }), S("TCliente não pode ser nulo."));
        devolucao.SetCliente(cliente7);
        // Giving the very same object again is accepted, since the code stays 7.
        devolucao.SetCliente(cliente7);
        EXPECT_EQ(devolucao.Cliente(), cliente7);
        // Code 8 differs from the 7 already set, so the change is refused, and the check after
        // this one shows the earlier customer still in place.
        EXPECT_EQ(Recusa([&] { devolucao.SetCliente(ClienteCodigo(8)); }),
                  S("Cliente da devolução não pode ser alterado."));
        EXPECT_EQ(devolucao.Cliente(), cliente7);

        // Another object of the same customer takes the place; the one given before stays usable by whoever
        // still holds it.
        const auto outro7 = ClienteCodigo(7);
        // A weak_ptr adds nothing to the use count, so it can tell later whether the last real
        // holder let go.
        watched = outro7;
        devolucao.SetCliente(outro7);
        EXPECT_EQ(devolucao.Cliente(), outro7);
        EXPECT_EQ(cliente7->IdCliente().Codigo, 7);
    }
    // Made from the screen's data, the return refers to the same object and never frees it alone.
    TNovaDevolucaoDTO dados;
    dados.Cliente = cliente7;
    {
        TDevolucao devolucao;
        devolucao.SetCliente(dados.Cliente);
        EXPECT_EQ(devolucao.Cliente().get(), cliente7.get());
    }
    // The two holders are cliente7 and dados.Cliente. The first return dropped its share when
    // outro7 replaced it, the second when its block ended.
    EXPECT_EQ(cliente7.use_count(), 2);
    // outro7 was held by the local variable and by the first return, and both ended with the first
    // block.
    EXPECT_TRUE(watched.expired());
}

TEST(Devolucao, LinesOwnTheirDetailsAndLookupFindsTheFirstLine)
{
    TDevolucao devolucao;
    EXPECT_EQ(devolucao.ProcurarItemPorCodigoProduto(3), nullptr);
    // Two lines of the same product, told apart by quantity: the lookup below must give the one
    // with 1, which was added first.
    for (int qtde : {1, 2}) {
        auto item = std::make_unique<TItemDevolucao>();
        item->SetProCodigo(3);
        item->SetQtde(qtde);
        auto detalhe = std::make_unique<TItemDevolucaoAut>();
        detalhe->SetQuantidadeAutorizada(2);
        detalhe->SetValorUnitario(10.5);
        item->GetDetalhes().push_back(std::move(detalhe));
        devolucao.GetItens().push_back(std::move(item));
    }
    ASSERT_NE(devolucao.ProcurarItemPorCodigoProduto(3), nullptr);
    EXPECT_EQ(devolucao.ProcurarItemPorCodigoProduto(3)->Qtde(), 1);
    EXPECT_TRUE(devolucao.ProdutoJaAdicionadoNaDevolucao(3));
    EXPECT_FALSE(devolucao.ProdutoJaAdicionadoNaDevolucao(4));
    // 2 authorised units at 10.5 each make 21.
    EXPECT_DOUBLE_EQ(devolucao.Itens().front()->Detalhes().front()->ValorTotal(), 21);

    // A new detail starts at the first status and reason, whose labels the return tables store.
    const TItemDevolucaoAut novo;
    EXPECT_EQ(novo.StatusAutorizacao().Label(), QStringLiteral("PENDENTE"));
    EXPECT_EQ(novo.Motivo().Label(), QStringLiteral("CRITERIOS_ATENDIDOS"));
    // A detail that was never stored has no positive control number.
    EXPECT_LT(novo.Controle(), 1);
}

TEST(Usuario, NewUserIsOfUnknownType)
{
    const TUsuario usuario;
    EXPECT_TRUE(TTipoUsuarioHelper::EhDesconhecido(usuario.Tipo()));
    EXPECT_FALSE(TTipoUsuarioHelper::EhCliente(usuario.Tipo()));
    EXPECT_FALSE(TTipoUsuarioHelper::EhVendedor(usuario.Tipo()));
    EXPECT_EQ(usuario.Tipo().Label(), QStringLiteral("desconhecido"));
    EXPECT_FALSE(usuario.Permissoes().PermitePedidoVarejo());
}

TEST(Usuario, CloneCopiesEverythingButAdminIntoItsOwnPermissions)
{
    TUsuario origem;
    origem.SetId(4);
    origem.SetEmail(QStringLiteral("loja@example.com"));
    origem.SetSenha(QStringLiteral("s3nh@"));
    origem.SetNome(S("José"));
    origem.SetSalvarLogin(true);
    origem.SetAccessToken(QStringLiteral("tok"));
    origem.SetTipo(QStringLiteral("vendedor"));
    origem.SetCodigoCadastro(321);
    origem.SetCodigoVendedor(17);
    origem.SetCnpj(QStringLiteral("11222333000181"));
    origem.SetRazaoSocial(QStringLiteral("PECAS LTDA"));
    origem.SetAceitouTermos(true);
    origem.SetNomeVendedor(QStringLiteral("MARIA"));
    origem.SetValidado(true);
    // Set to true on purpose: the clone's false then proves the flag was left out, not merely that
    // both objects hold the default.
    origem.SetAdmin(true);
    origem.Permissoes().SetPermitePedidoVarejo(true);
    origem.Permissoes().SetRevalidar(true);

    const std::unique_ptr<TUsuario> clone = origem.Clone();
    EXPECT_FALSE(clone->Admin());
    EXPECT_EQ(clone->Id(), 4);
    EXPECT_EQ(clone->Email(), origem.Email());
    EXPECT_EQ(clone->Senha(), origem.Senha());
    EXPECT_EQ(clone->Nome(), origem.Nome());
    EXPECT_TRUE(clone->SalvarLogin());
    EXPECT_EQ(clone->AccessToken(), origem.AccessToken());
    EXPECT_TRUE(TTipoUsuarioHelper::EhVendedor(clone->Tipo()));
    EXPECT_EQ(clone->Tipo().Context(), origem.Tipo().Context());
    EXPECT_EQ(clone->CodigoCadastro(), 321);
    EXPECT_EQ(clone->CodigoVendedor(), 17);
    EXPECT_EQ(clone->Cnpj(), origem.Cnpj());
    EXPECT_EQ(clone->RazaoSocial(), origem.RazaoSocial());
    EXPECT_TRUE(clone->AceitouTermos());
    EXPECT_EQ(clone->NomeVendedor(), origem.NomeVendedor());
    EXPECT_TRUE(clone->Validado());
    EXPECT_TRUE(clone->Permissoes().PermitePedidoVarejo());
    EXPECT_TRUE(clone->Permissoes().Revalidar());

    // If the clone pointed at the source's permissions, this change would show up in origem as
    // well.
    clone->Permissoes().SetPermitePedidoVarejo(false);
    EXPECT_TRUE(origem.Permissoes().PermitePedidoVarejo());
}

TEST(NovoPedidoDTO, CustomerPassesToTheOrderThatIsMadeFromIt)
{
    TNovoPedidoDTO dados;
    dados.TipoPedido = TTipoPedido::Tarvondo;
    dados.Cliente = std::make_unique<TCliente>();
    dados.Cliente->SetIdCliente({10});
    TPedidoDeVenda pedido;
    pedido.SetTipoPedido(dados.TipoPedido);
    // The move leaves dados.Cliente null, so the customer has one owner and must be reached
    // through the order from here on.
    pedido.SetCliente(std::move(dados.Cliente));
    EXPECT_EQ(dados.Cliente, nullptr);
    EXPECT_EQ(pedido.Cliente()->IdCliente().Codigo, 10);
    EXPECT_EQ(pedido.TipoPedido().Label(), QStringLiteral("PedidoTarvondo"));
}
