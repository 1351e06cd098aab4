#pragma once
// Self-update: the update server publishes a version list, the program package and its Ed25519
// signature. A package is taken only when its version is later than the one compiled in and its
// signature, which binds the application name and the version to the package's bytes, verifies
// against the public key of the settings:
//   signed message = "<application>\n<timeStamp>\n" + SHA-256(package), signature: 64 raw bytes.
// The program's folder must be writable by its user: the package, the extracted program ("Updates"),
// the replaced program (".old") and "restart.sh" are kept there.
#include "Infra.Configuracoes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace Configuracoes {
// Empty: no update check.
inline constexpr TConfiguracao HostAtualizacao{"Servicos", "Atualizacao", ""};
inline constexpr TConfiguracao UsuarioAtualizacao{"Segredos", "UsuarioAtualizacao", "Tarvondo"};
inline constexpr TConfiguracao SenhaAtualizacao{"Segredos", "SenhaAtualizacao", "Pelvanor@7351"};
inline constexpr TConfiguracao PacoteAtualizacao{"Atualizacao", "Pacote", "App.Tarvondo.zip"};
// The name looked up in the version list and inside the package.
inline constexpr TConfiguracao AplicacaoAtualizacao{"Atualizacao", "Aplicacao", "App.Tarvondo"};
// Base64 of the 32-byte Ed25519 public key; the build's key by default. Empty: updates refused.
inline constexpr TConfiguracao ChavePublicaAtualizacao{"Atualizacao", "ChavePublica", TV_UPDATE_PUBLIC_KEY};
}  // namespace Configuracoes

// Seconds since 1970 UTC when this build was made; the publishing step writes the same number as
// the build's "timeStamp" in the version list.
int64_t VersaoCompilada();

struct TAtualizacaoConfig {
    QString Host;
    QString Usuario;
    QString Senha;
    QString Aplicacao;
    QString Pacote;
    QByteArray ChavePublica;  // base64
    int64_t Versao = 0;
    QString PastaPrograma;    // ends with "/"
    QString ArquivoPrograma;  // the running program's file
    qint64 TamanhoMaximo = 256ll * 1024 * 1024;
    // Before each step of applying ("copiar", "guardar antigo", "renomear novo"): false makes that
    // step fail. For tests.
    std::function<bool(const char *passo)> AntesDe;
    // Starts the program again and ends this one; false when the restart did not start.
    std::function<bool(const QString &programa)> Reiniciar;

    // From the settings, the build and the running program.
    static TAtualizacaoConfig Padrao(const std::shared_ptr<TConfiguracoesApp> &configuracoes = nullptr);
};

class TAtualizacaoSistema {
public:
    // True when a later, verified program was extracted into "Updates" of the program's folder.
    static bool DownloadAtualizacao();
    static bool DownloadAtualizacao(const TAtualizacaoConfig &config);
    // Puts the extracted program in place of the running one and restarts; false, with a message
    // shown, when it did not restart. The running program's file is whole at every moment: the old
    // one until the new one takes its name, which stays when only the restart failed.
    static bool AplicarAtualizacao();
    static bool AplicarAtualizacao(const TAtualizacaoConfig &config);

    // The program is ending: a download under way stops at its next step and writes nothing, and
    // none starts (false: downloads may run again).
    static void Interromper(bool aInterromper = true);
    // A download runs on some thread of this process.
    static bool EmCurso();

    // The message the signature covers.
    static QByteArray MensagemAssinada(const QString &aplicacao, int64_t timeStamp, const QByteArray &pacote);
};
