#pragma once
// Every path the sales program calls on the distributor's three services, relative to the base
// address of its service (TDadosSessao::UrlBackend, UrlRegistro, UrlAuthentication). "{name}" and
// ":name" are URL segments filled by the request.
#include <QString>

namespace Caminhos {

// Backend, always through IRequisicaoBackend.
inline const QString Pedido = QStringLiteral("/pedido");                          // POST the order file
inline const QString PedidoAssincrono = QStringLiteral("/pedidoAssincrono");      // POST, answers "protocolo"
inline const QString PedidoStatus = QStringLiteral("/pedido/{pedidoId}");         // GET + SufixoStatus
inline const QString PedidoAssincronoStatus = QStringLiteral("/pedidoAssincrono/{protocolo}");  // GET + SufixoStatus
inline const QString SufixoStatus = QStringLiteral("status");
inline const QString ConsultaSaldoEstoque = QStringLiteral("/consultaSaldoEstoque/consultar");
// GET with query parameters answers JSON; the same resource with the suffix and no parameters
// answers the seller's reservations as a data set.
inline const QString ReservaProdutoConsultar = QStringLiteral("/reservaProduto/consultar");
inline const QString ReservaProduto = QStringLiteral("reservaProduto");
inline const QString SufixoConsultar = QStringLiteral("consultar");
inline const QString ReservaProdutoReservar = QStringLiteral("/reservaProduto/reservar");
inline const QString ReservaProdutoBaixar = QStringLiteral("/reservaProduto/baixar");
inline const QString RmaAutorizacao = QStringLiteral("/rma/autorizacao");
inline const QString ClienteCnpj = QStringLiteral("/cliente/cnpj/:cnpj");
inline const QString Cliente = QStringLiteral("/cliente");
inline const QString ImportacaoArquivos = QStringLiteral("/importacao/arquivos");
inline const QString RetornoListaArquivos = QStringLiteral("/retorno/lista_arquivos");  // ?vencodigo=
inline const QString RetornoArquivo = QStringLiteral("/retorno/arquivo");               // ?vencodigo=
inline const QString TermosDeUsoHashMD5 = QStringLiteral("/termosDeUso/hashMD5");
inline const QString TermosDeUso = QStringLiteral("/termosDeUso");
inline const QString AceitarTermoDeUso = QStringLiteral("/aceitarTermoDeUso/{md5}");
inline const QString ReenviarEmailConfirmacao = QStringLiteral("/reenviarEmailConfirmacao");
inline const QString ClienteCriarUsuario = QStringLiteral("/cliente/criarUsuario");
inline const QString IdentificarUsuario = QStringLiteral("/identificarUsuario");
inline const QString RegistrarAcesso = QStringLiteral("/registrarAcesso");

// Registration service (basic authentication, no user token).
inline const QString RegistroClienteCnpj = QStringLiteral("/cliente/cnpj/:cnpj");
inline const QString RegistroClienteUsuarios = QStringLiteral("/cliente/cnpj/:cnpj/usuarios/:cpf");
inline const QString RegistroCliente = QStringLiteral("/cliente");

// Authentication service.
inline const QString AutenticacaoRecoveryPassword = QStringLiteral("/recoveryPassword");
inline const QString AutenticacaoLogin = QStringLiteral("/login");
inline const QString AutenticacaoResetPassword = QStringLiteral("/reset-password");
inline const QString AutenticacaoChangePassword = QStringLiteral("/change-password");

}  // namespace Caminhos
