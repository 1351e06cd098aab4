#pragma once
// Parts of the sample backend that keep state while it runs: the orders it received and the accounts
// it knows. Everything is made up and lives in memory only.
#include "BackendPeer.h"

#include <QString>
#include <functional>
#include <map>

namespace Amostra {

struct TProduto {
    QString Fab;
    double Preco = 0;
    double Estoque = 0;
};

struct TEmpresa {
    int Codigo = 0;
    QString Cnpj;  // with its punctuation, as the catalogue has it
    QString Nome;
    QString Cidade;
};

// Digits of a CNPJ or CPF.
QString Digitos(const QString &texto);

// "/tarvondo/pedido" and "/tarvondo/pedidoAssincrono" with their status routes: an order file read
// back, its items served from the sample stock of the given products, for the given customers.
void ServirPedidos(HttpPeer &peer, std::map<int, TProduto> produtos, std::map<int, QString> clientes);

// The accounts: password change, recovery and reset ("/auth"), the registration service
// ("/registroTarvondo"), a user added by a logged-in one ("/tarvondo/cliente/criarUsuario"), the
// confirmation of a new user's e-mail, and the public CNPJ look-up ("/v1/cnpj"). Mail the services
// would send is written to standard error. A company that signs up is handed to aoRegistrar, so that
// the download of customers carries it.
void ServirContas(BackendPeer &backend, const BackendPeer::Usuario &vendedor, std::vector<TEmpresa> empresas,
                  std::function<void(const TEmpresa &)> aoRegistrar);

}  // namespace Amostra
