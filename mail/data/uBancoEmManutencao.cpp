/*
 * Tells a connection refused by a database shutdown from other failures, and ends the program with
 * instructions for it. The first function only classifies the exception; the second builds the
 * message and does not return.
 */
#include "uBancoEmManutencao.h"

#include "Fb.Error.h"
#include "U_FUNCOES.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"
#include <ibase.h>

bool BancoEmManutencao(const std::exception &e)
{
    const auto *fb = dynamic_cast<const Fb::EFbError *>(&e);
    if (!fb)
        return false;
    // One failure can carry several status codes, so a shutdown code counts at whatever position
    // it stands.
    for (const Fb::TFbErrorItem &i : fb->Items())
        if (i.Code == isc_shutdown || i.Code == isc_shutinprog)
            return true;
    return false;
}

void EmManutencao(const QString &nome)
{
    const TVariaveis &v = Variaveis();
    const QString banco = v.CaminhoBanco + nome;
    // As the engine's tools name it from this terminal.
    const QString conexao = DerivaLocalBanco(banco).TemServidor ? banco : QStringLiteral("127.0.0.1:") + banco;
    Mensagem(QStringLiteral("O banco de dados ") + banco +
                 QStringLiteral(" está em manutenção: foi desligado (gfix -shut) e o servidor não aceita conexões a ele "
                                "agora.\r\nSó o dono do banco de dados ou o SYSDBA pode colocá-lo de volta em uso, com:\r\n"
                                "gfix -online ") +
                 conexao + QStringLiteral("\r\nDepois disso, inicie o programa de novo neste terminal."),
             QStringLiteral("Banco de dados em manutenção"), {TBotaoMensagem::bmOK}, QLatin1Char('E'), 0);
    EncerraAplicacao(QStringLiteral("Banco de dados em manutenção: ") + nome);
}
