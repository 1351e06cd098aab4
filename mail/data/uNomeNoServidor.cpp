/*
 * Recognises the refusal by two Firebird codes that must both be present, whether in a raw status
 * vector or among the items of an Fb::EFbError, and words it for the user. NomeRecusado shows that
 * text first and then ends the program through EncerraAplicacao, which does not return.
 */
#include "uNomeNoServidor.h"

#include "Fb.Error.h"
#include "uServicosUsuario.h"
#include <ibase.h>

bool NomeRecusadoPeloServidor(const intptr_t *v)
{
    // The codes may come in either order and with others between them, so the whole vector is read
    // before deciding.
    bool conexao = false, conversao = false;
    while (v && *v != isc_arg_end) {
        if (v[0] == isc_arg_gds) {
            conexao = conexao || v[1] == isc_bad_conn_str;
            conversao = conversao || v[1] == isc_transliteration_failed;
        }
        // A cstring argument fills three slots (tag, length, pointer), the others two; a wrong
        // step would take a value for a tag.
        v += v[0] == isc_arg_cstring ? 3 : 2;
    }
    return conexao && conversao;
}

bool NomeRecusadoPeloServidor(const std::exception &e)
{
    const auto *fb = dynamic_cast<const Fb::EFbError *>(&e);
    if (!fb)
        return false;
    bool conexao = false, conversao = false;
    for (const Fb::TFbErrorItem &i : fb->Items()) {
        conexao = conexao || i.Code == isc_bad_conn_str;
        conversao = conversao || i.Code == isc_transliteration_failed;
    }
    return conexao && conversao;
}

QString MotivoNomeRecusado()
{
    return QStringLiteral("o servidor do banco de dados roda com um idioma (locale) sem UTF-8 e não aceita as letras "
                          "acentuadas do nome da pasta dos bancos de dados.\r\nFaça o serviço do Firebird rodar em UTF-8 "
                          "(como root: systemctl edit firebird3.0, acrescente Environment=LANG=C.UTF-8 na seção [Service] e "
                          "reinicie-o com systemctl restart firebird3.0), ou use uma pasta cujo caminho não tenha acentos, e "
                          "inicie o programa de novo.");
}

void NomeRecusado(const QString &banco)
{
    Mensagem(QStringLiteral("Não foi possível abrir o banco de dados ") + banco + QStringLiteral(": ") + MotivoNomeRecusado(),
             QStringLiteral("Servidor do banco de dados"), {TBotaoMensagem::bmOK}, QLatin1Char('E'), 0);
    EncerraAplicacao(QStringLiteral("Nome da pasta recusado pelo servidor: ") + banco);
}
