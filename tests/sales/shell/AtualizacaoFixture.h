/*
 * Builds both ends of an update inside one process. PublicarEm scripts three answers on an
 * HttpPeer (list, package, signature), and ConfigTeste makes settings that point at that same peer
 * and carry the public half of the same TChaves, so a download can succeed only while both ends
 * share peer, keys and stamp. AtualizacaoTest joins them: it lays out prog/ with an old program,
 * sends the default spdlog logger to FLog and counts restarts. Answers have to be scripted before
 * the updater runs, and tests vary one of them by scripting its path again after Publicar.
 */
#pragma once
// The self-update against a loopback update server: a key pair of the test's own, packages made
// with libzip, a program folder in a temporary folder, the log caught in memory and the restart
// counted instead of done.
#include "HttpPeer.h"
#include "TempDir.h"
#include "Tarvondo.AtualizacaoAplicacao.h"
#include "Ui.Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <openssl/evp.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sstream>
#include <zip.h>

namespace AtualizacaoTeste {

// Raw 32-byte Ed25519 halves, neither PEM nor DER. ConfigTeste hands the public one on as Base64,
// while Assinar takes the private one as it is.
struct TChaves {
    QByteArray Publica, Privada;
};

inline TChaves NovasChaves()
{
    // Has to start as null: EVP_PKEY_keygen allocates the key only then, and would otherwise write
    // into whatever the pointer names.
    EVP_PKEY *pk = nullptr;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &pk);
    EVP_PKEY_CTX_free(ctx);
    TChaves k;
    // Both an input and an output: the room in the buffer going in, the bytes written coming out.
    // That is why it is set to 32 again before the second call.
    size_t n = 32;
    k.Publica.resize(32);
    k.Privada.resize(32);
    EVP_PKEY_get_raw_public_key(pk, reinterpret_cast<unsigned char *>(k.Publica.data()), &n);
    n = 32;
    EVP_PKEY_get_raw_private_key(pk, reinterpret_cast<unsigned char *>(k.Privada.data()), &n);
    EVP_PKEY_free(pk);
    return k;
}

inline QByteArray Assinar(const QByteArray &privada, const QByteArray &mensagem)
{
    EVP_PKEY *pk = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char *>(privada.constData()), 32);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    // Ed25519 does its own hashing, so the digest stays null, and OpenSSL signs with it only in
    // the one-shot EVP_DigestSign, not in update and final steps.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, pk);
    QByteArray sig(64, 0);
    size_t n = 64;
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &n,
                   reinterpret_cast<const unsigned char *>(mensagem.constData()), static_cast<size_t>(mensagem.size()));
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pk);
    return sig;
}

// A zip made by libzip in a temporary file.
inline QByteArray Zip(const std::vector<std::pair<std::string, QByteArray>> &entradas)
{
    // The folder goes away with this object on return, after readAll has taken the bytes into
    // memory.
    QTemporaryDir d;
    const QByteArray caminho = QFile::encodeName(d.filePath(QStringLiteral("p.zip")));
    int erro = 0;
    zip_t *z = zip_open(caminho.constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    for (const auto &[nome, dados] : entradas) {
        // The last argument, 0, leaves the buffer with the caller. libzip reads it only in
        // zip_close, so `entradas` has to stay alive and unchanged until then.
        zip_source_t *s = zip_source_buffer(z, dados.constData(), static_cast<zip_uint64_t>(dados.size()), 0);
        zip_file_add(z, nome.c_str(), s, ZIP_FL_ENC_UTF_8);
    }
    zip_close(z);
    QFile f(d.filePath(QStringLiteral("p.zip")));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// `updates` is pasted in as raw JSON, which lets a test pass a malformed entry: "[]" gives
// {"other":1,"updates":[]}. The extra member makes the reader pick "updates" by name.
inline std::string Lista(const std::string &updates) { return R"({"other":1,"updates":)" + updates + "}"; }
// The stamp goes in without quotes and so becomes a JSON number. Nothing is escaped, so `app` must
// hold no quote or backslash.
inline std::string Entrada(const std::string &app, const std::string &stamp)
{
    return R"({"application":")" + app + R"(","timeStamp":)" + stamp + "}";
}

inline const QByteArray Programa = "#!/bin/sh\necho velho\n";
inline const QByteArray ProgramaNovo = "#!/bin/sh\necho novo\n";
// The stamp of the installed program. Tests count from it: Versao + 1 is an update, Versao itself
// is not.
inline constexpr int64_t Versao = 1700000000;

// The settings of an update from that server, checked with that key, for the program
// "App.Tarvondo" in `pasta` (ending with "/"), built at the stamp `Versao`; the restart is not set.
inline TAtualizacaoConfig ConfigTeste(const HttpPeer &servidor, const TChaves &chaves, const QString &pasta)
{
    TAtualizacaoConfig c;
    c.Host = QString::fromStdString(servidor.BaseUrl());
    c.Usuario = QStringLiteral("Tarvondo");
    c.Senha = QStringLiteral("Pelvanor@7351");
    c.Aplicacao = QStringLiteral("App.Tarvondo");
    c.Pacote = QStringLiteral("App.Tarvondo.zip");
    c.ChavePublica = chaves.Publica.toBase64();
    c.Versao = Versao;
    c.PastaPrograma = pasta;
    // Plain joining: "prog/" gives "prog/App.Tarvondo", while "prog" would name "progApp.Tarvondo"
    // beside the folder.
    c.ArquivoPrograma = pasta + QStringLiteral("App.Tarvondo");
    return c;
}

// The server publishes a list with one entry, a package and its signature over the stamp given.
inline void PublicarEm(HttpPeer &servidor, const TChaves &chaves, int64_t stamp, const QByteArray &pacote,
                       std::optional<int64_t> stampAssinado = {})
{
    servidor.Script("GET", "/downloads/appsUpdate.json", {{200, Lista("[" + Entrada("App.Tarvondo", std::to_string(stamp)) + "]"), "application/json"}});
    servidor.Script("GET", "/downloads/App.Tarvondo.zip", {{200, pacote.toStdString(), "application/zip"}});
    // The signature covers name, stamp and package bytes together. With `stamp` Versao + 1 and
    // `stampAssinado` Versao - 100, package and signature are both genuine yet do not belong to
    // the published entry.
    const QByteArray sig = Assinar(chaves.Privada, TAtualizacaoSistema::MensagemAssinada(
                                                       QStringLiteral("App.Tarvondo"), stampAssinado.value_or(stamp), pacote));
    servidor.Script("GET", "/downloads/App.Tarvondo.zip.sig", {{200, sig.toStdString(), "application/octet-stream"}});
}

class AtualizacaoTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        QDir().mkpath(TempFile(QStringLiteral("prog")));
        WriteFile(QStringLiteral("prog/App.Tarvondo"), Programa);
        QFile::setPermissions(TempFile(QStringLiteral("prog/App.Tarvondo")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Kept so that TearDown can put it back. The new sink holds a reference to FLog, which
        // dies with the fixture, so that logger must not stay the default one afterwards.
        FLogAnterior = spdlog::default_logger();
        auto log = std::make_shared<spdlog::logger>("t", std::make_shared<spdlog::sinks::ostream_sink_mt>(FLog));
        spdlog::set_default_logger(log);
    }
    void TearDown() override { spdlog::set_default_logger(FLogAnterior); }

    TAtualizacaoConfig Config()
    {
        TAtualizacaoConfig c = ConfigTeste(Peer, Chaves, TempFile(QStringLiteral("prog/")));
        // Tests search the captured log for this exact text to prove that the password is not
        // written there.
        c.Senha = QStringLiteral("Senha#Secreta9");
        // ReiniciarOk is read when the restart is asked for, not when Config() runs, and the
        // counter rises even if the answer is false.
        c.Reiniciar = [this](const QString &) { ++Reinicios; return ReiniciarOk; };
        return c;
    }
    // Publishes a list with one entry, a package and its signature over the stamp given.
    void Publicar(int64_t stamp, const QByteArray &pacote, std::optional<int64_t> stampAssinado = {})
    {
        PublicarEm(Peer, Chaves, stamp, pacote, stampAssinado);
    }
    // Files an earlier update left.
    void Anteriores()
    {
        QDir().mkpath(TempFile(QStringLiteral("prog/Updates")));
        WriteFile(QStringLiteral("prog/Updates/App.Tarvondo"), "anterior");
        WriteFile(QStringLiteral("prog/App.Tarvondo.zip"), "pacote anterior");
    }
    // Compares whole contents, so a file cut short or replaced fails just as a missing one does.
    // The installed program is checked as well.
    void AnterioresIntactos()
    {
        EXPECT_EQ(ReadFile(QStringLiteral("prog/Updates/App.Tarvondo")), QByteArray("anterior"));
        EXPECT_EQ(ReadFile(QStringLiteral("prog/App.Tarvondo.zip")), QByteArray("pacote anterior"));
        EXPECT_EQ(ReadFile(QStringLiteral("prog/App.Tarvondo")), Programa);
    }
    // Matches the whole path, so a request for "App.Tarvondo.zip.sig" does not count as one for
    // "App.Tarvondo.zip".
    int Pedidos(const std::string &path)
    {
        int n = 0;
        for (const auto &r : Peer.Requests()) n += r.Path == path;
        return n;
    }

    HttpPeer Peer;
    TChaves Chaves = NovasChaves();
    std::ostringstream FLog;
    std::shared_ptr<spdlog::logger> FLogAnterior;
    int Reinicios = 0;
    bool ReiniciarOk = true;
};

}  // namespace AtualizacaoTeste
