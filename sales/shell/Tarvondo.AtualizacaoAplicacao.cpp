/*
 * Finds, downloads, verifies and installs a newer version of the program. DownloadAtualizacao
 * reads the server's list, fetches the package and its signature, and only after the signature
 * matches extracts the program into the Updates folder and notes its hash in GVerificados.
 * AplicarAtualizacao installs nothing whose hash is not noted there, so it needs a successful
 * download in the same run; it then swaps the files by rename and restarts. GInterrompido makes a
 * download give up, and GEmCurso counts the downloads running.
 */
#include "Tarvondo.AtualizacaoAplicacao.h"

#include "Http.Errors.h"
#include "Http.Request.h"
#include "Infra.SysInfo.h"
#include "Os.SystemInfo.h"
#include "Tarvondo.ReiniciaApp.h"
#include "Tarvondo.Servicos.h"
#include "Ui.Messages.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <openssl/evp.h>
#include <spdlog/spdlog.h>
#include <unistd.h>
#include <zip.h>

namespace {

constexpr QFileDevice::Permissions Executavel =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

std::string U(const QString &s) { return s.toStdString(); }

std::atomic<bool> GInterrompido{false};
std::atomic<int> GEmCurso{0};

// SHA-256 of each program extracted from a verified package in this run, by path.
std::mutex GVerificadosLock;
std::map<QString, QByteArray> GVerificados;

QByteArray Sha256(const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256); }

bool Ed25519Verifica(const QByteArray &chave, const QByteArray &mensagem, const QByteArray &assinatura)
{
    // Checked first because the calls below pass the fixed lengths 32 and 64 whatever the arrays
    // hold.
    if (chave.size() != 32 || assinatura.size() != 64) return false;
    EVP_PKEY *pk = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                               reinterpret_cast<const unsigned char *>(chave.constData()), 32);
    if (!pk) return false;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    // Ed25519 takes no separate digest, hence the null type, and is verified in a single call over
    // the whole message. A null ctx yields false, and EVP_MD_CTX_free accepts null.
    const bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pk) == 1 &&
                    EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char *>(assinatura.constData()), 64,
                                     reinterpret_cast<const unsigned char *>(mensagem.constData()),
                                     static_cast<size_t>(mensagem.size())) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pk);
    return ok;
}

// The address of the update server; empty (logged) when it may not be used.
QString BaseSegura(const QString &host)
{
    const QString base = TServicos::ComEsquema(host, QStringLiteral("https"));
    const QUrl url(base);
    const QString h = url.host().toLower();
    // Plain http is accepted only to this machine, where the password does not cross the network.
    const bool loopback = h == QLatin1String("127.0.0.1") || h == QLatin1String("localhost") || h == QLatin1String("::1");
    if (url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && loopback)) return base;
    // The basic-authentication password would travel in the clear.
    spdlog::warn("Atualização: servidor {} recusado; só HTTPS é aceito.", U(url.toDisplayString(QUrl::RemoveUserInfo)));
    return {};
}

IRequestPtr Requisicao(const TAtualizacaoConfig &c, const QString &base, const QString &arquivo)
{
    IRequestPtr r = TRequest::New();
    r->BaseURL(base).Resource(QStringLiteral("/downloads/") + arquivo).BasicAuthentication(c.Usuario, c.Senha);
    return r;
}

// The "timeStamp" of the first entry of the application; nothing for a list without one or malformed.
std::optional<int64_t> VersaoPublicada(const nlohmann::json &lista, const QString &aplicacao)
{
    if (!lista.is_object() || !lista.contains("updates") || !lista["updates"].is_array()) return std::nullopt;
    const std::string nome = aplicacao.toStdString();
    for (const auto &e : lista["updates"]) {
        // One malformed entry ahead of the wanted one ends the search with nothing; only
        // well-formed entries of other applications are skipped.
        if (!e.is_object() || !e.contains("application") || !e["application"].is_string()) return std::nullopt;
        if (e["application"].get<std::string>() != nome) continue;
        if (!e.contains("timeStamp") || !e["timeStamp"].is_number_integer()) return std::nullopt;
        return e["timeStamp"].get<int64_t>();
    }
    return std::nullopt;
}

// The one root entry named exactly `nome`, written to `destino` with the executable bit.
bool Extrair(const QByteArray &pacote, const QString &nome, const QString &destino, qint64 maximo, QByteArray &hash)
{
    zip_error_t erro;
    zip_error_init(&erro);
    // The 0 leaves the bytes owned by pacote: libzip reads them in place, so pacote must live
    // until zip_close.
    zip_source_t *src = zip_source_buffer_create(pacote.constData(), static_cast<zip_uint64_t>(pacote.size()), 0, &erro);
    if (!src) return false;
    zip_t *z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &erro);
    if (!z) {
        // On success the archive takes over src and zip_close releases it; after a failed open it
        // still has to be freed here.
        zip_source_free(src);
        spdlog::warn("Atualização: pacote ilegível: {}", zip_error_strerror(&erro));
        zip_error_fini(&erro);
        return false;
    }
    const QByteArray procurado = nome.toUtf8();
    zip_int64_t indice = -1;
    int achados = 0;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char *e = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        // Whole names are compared, so an entry of the same name inside a folder does not count.
        // The loop goes on past the first match to find duplicates, which would leave it unclear
        // which one to install.
        if (e && procurado == e) {
            indice = i;
            ++achados;
        }
    }
    bool ok = false;
    zip_stat_t st;
    if (achados != 1) {
        spdlog::warn("Atualização: o pacote não tem uma única entrada {}.", U(nome));
    } else if (zip_stat_index(z, static_cast<zip_uint64_t>(indice), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
               st.size > static_cast<zip_uint64_t>(maximo)) {
        spdlog::warn("Atualização: a entrada {} é grande demais.", U(nome));
    } else if (zip_file_t *f = zip_fopen_index(z, static_cast<zip_uint64_t>(indice), 0)) {
        QByteArray dados;
        // st.size has passed the maximo test above, so the package cannot ask for more memory than
        // that.
        dados.resize(static_cast<qsizetype>(st.size));
        const zip_int64_t lidos = zip_fread(f, dados.data(), st.size);
        zip_fclose(f);
        QSaveFile out(destino);
        // The permissions are set before commit(), so the file appears under its name complete and
        // executable. hash is filled only on success.
        ok = lidos == static_cast<zip_int64_t>(st.size) && out.open(QIODevice::WriteOnly) && out.write(dados) == dados.size() &&
             out.setPermissions(Executavel) && out.commit();
        if (ok) hash = Sha256(dados);
        else spdlog::warn("Atualização: não foi possível extrair {}.", U(nome));
    }
    zip_close(z);
    zip_error_fini(&erro);
    return ok;
}

QByteArray LerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The running program stays where it is; ".old" gets a second name of it, or a copy where the
// file system has no second names.
bool GuardarAntigo(const QString &programa, const QString &antigo)
{
    // Both names point to the same file, so the later rename over programa leaves the old contents
    // under antigo. Neither the link nor the copy overwrites, so antigo must be gone beforehand.
    if (::link(QFile::encodeName(programa).constData(), QFile::encodeName(antigo).constData()) == 0) return true;
    return QFile::copy(programa, antigo);
}

// A rename is durable once its folder is.
void SincronizarPasta(const QString &pasta)
{
    const int fd = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool PodeEscrever(const QString &pasta)
{
    static std::atomic<bool> avisado{false};
    // Creating and renaming files in a folder takes both write and search rights on it. exchange()
    // lets only the first refusal of the run be logged.
    if (::access(QFile::encodeName(pasta).constData(), W_OK | X_OK) == 0) return true;
    if (!avisado.exchange(true))
        spdlog::info("Atualização: a pasta do programa {} não pode ser gravada; nada é baixado.", U(pasta));
    return false;
}

}  // namespace

// Passing false lifts the stop again for later downloads.
void TAtualizacaoSistema::Interromper(bool aInterromper) { GInterrompido = aInterromper; }
bool TAtualizacaoSistema::EmCurso() { return GEmCurso > 0; }

QByteArray TAtualizacaoSistema::MensagemAssinada(const QString &aplicacao, int64_t timeStamp, const QByteArray &pacote)
{
    // What is signed is the name, the version and the package's hash: application "app" with
    // timeStamp 1700000000 gives 3 + 1 + 10 + 1 + 32 = 47 bytes. With name and version inside, a
    // signature does not fit another application or version. The signing side must build the same
    // bytes.
    return aplicacao.toUtf8() + '\n' + QByteArray::number(static_cast<qlonglong>(timeStamp)) + '\n' + Sha256(pacote);
}

TAtualizacaoConfig TAtualizacaoConfig::Padrao(const std::shared_ptr<TConfiguracoesApp> &configuracoes)
{
    const auto cfg = configuracoes ? configuracoes : TConfiguracoesApp::Padrao();
    TAtualizacaoConfig c;
    c.Host = cfg->Ler(Configuracoes::HostAtualizacao).trimmed();
    // User and password are not trimmed, as blanks may belong to them.
    c.Usuario = cfg->Ler(Configuracoes::UsuarioAtualizacao);
    c.Senha = cfg->Ler(Configuracoes::SenhaAtualizacao);
    c.Aplicacao = cfg->Ler(Configuracoes::AplicacaoAtualizacao).trimmed();
    c.Pacote = cfg->Ler(Configuracoes::PacoteAtualizacao).trimmed();
    c.ChavePublica = cfg->Ler(Configuracoes::ChavePublicaAtualizacao).trimmed().toLatin1();
    c.Versao = VersaoCompilada();
    c.ArquivoPrograma = Os::ExecutablePath();
    // The closing slash matters: other paths are made by appending to this text.
    c.PastaPrograma = QFileInfo(c.ArquivoPrograma).absolutePath() + QLatin1Char('/');
    // The program comes back in the folder it runs in now: its log and working folders lie below it.
    c.Reiniciar = [pasta = QDir::currentPath()](const QString &programa) {
        return TReiniciaApp::Executar(programa, pasta, QCoreApplication::applicationPid(), [] { QCoreApplication::quit(); });
    };
    return c;
}

bool TAtualizacaoSistema::DownloadAtualizacao() { return DownloadAtualizacao(TAtualizacaoConfig::Padrao()); }

// True only when a newer version was downloaded, verified and extracted; being up to date, a
// refusal, an interruption and an error all return false.
bool TAtualizacaoSistema::DownloadAtualizacao(const TAtualizacaoConfig &c)
{
    if (c.Host.isEmpty() || GInterrompido) return false;
    // The count goes down in the destructor, so every return and exception below is covered.
    struct TEmCurso {
        TEmCurso() { ++GEmCurso; }
        ~TEmCurso() { --GEmCurso; }
    } emCurso;
    const QByteArray chave = QByteArray::fromBase64(c.ChavePublica);
    if (chave.size() != 32) {
        spdlog::warn("Atualização recusada: nenhuma chave pública para verificar o pacote está configurada.");
        return false;
    }
    const QString base = BaseSegura(c.Host);
    if (base.isEmpty() || !PodeEscrever(c.PastaPrograma)) return false;
    try {
        IResponsePtr lista = Requisicao(c, base, QStringLiteral("appsUpdate.json"))->Get();
        if (lista->StatusCode() != 200 || GInterrompido) return false;
        const auto versao = VersaoPublicada(lista->JSONValue(), c.Aplicacao);
        // An equal timeStamp is not newer: 1700000000 published against 1700000000 compiled in
        // ends here.
        if (!versao || *versao <= c.Versao) return false;

        QByteArray pacote;
        IRequestPtr rp = Requisicao(c, base, c.Pacote);
        // The sink gathers the body piece by piece. Throwing from it breaks off the transfer when
        // a stop was asked for; the outer catch turns that into false.
        rp->Timeout(10 * 60 * 1000).MaxBodySize(c.TamanhoMaximo).BodySink([&](const char *d, size_t n) {
            if (GInterrompido) throw std::runtime_error("the program is ending");
            pacote.append(d, static_cast<qsizetype>(n));
        });
        IResponsePtr rPacote;
        try {
            rPacote = rp->Get();
        } catch (const EHttpTooLarge &) {
            spdlog::warn("Atualização: o pacote passa de {} bytes.", c.TamanhoMaximo);
            throw;
        }
        if (rPacote->StatusCode() != 200) return false;
        IResponsePtr rAssinatura = Requisicao(c, base, c.Pacote + QStringLiteral(".sig"))->Get();
        if (rAssinatura->StatusCode() != 200 || GInterrompido) return false;
        // versao comes from the unsigned list but is part of the signed message, so a list that
        // claims another version for this package fails here. Nothing has been written to disk so
        // far.
        if (!Ed25519Verifica(chave, MensagemAssinada(c.Aplicacao, *versao, pacote), rAssinatura->RawBytes())) {
            spdlog::warn("Atualização: a assinatura do pacote {} (versão {}) não confere; o pacote foi descartado.",
                         U(c.Pacote), *versao);
            return false;
        }

        const QString pastaUpdates = c.PastaPrograma + QStringLiteral("Updates");
        if (!QDir().mkpath(pastaUpdates)) return false;
        const QString destino = pastaUpdates + QLatin1Char('/') + c.Aplicacao;
        QByteArray hash;
        if (!Extrair(pacote, c.Aplicacao, destino, c.TamanhoMaximo, hash)) return false;
        {
            // AplicarAtualizacao looks up the same absolute path, and both sides hold the lock.
            std::lock_guard guard(GVerificadosLock);
            GVerificados[QFileInfo(destino).absoluteFilePath()] = hash;
        }
        // Keeping the package is optional: the install uses only the extracted program, so a
        // failure here does not change the result.
        QSaveFile zipGuardado(c.PastaPrograma + c.Pacote);
        if (zipGuardado.open(QIODevice::WriteOnly) && zipGuardado.write(pacote) == pacote.size()) zipGuardado.commit();
        spdlog::info("Atualização: versão {} baixada e verificada.", *versao);
        return true;
    } catch (...) {
        spdlog::warn("Atualização: falha ao consultar o servidor: {}", U(Ui::ExceptionMessage(std::current_exception())));
        return false;
    }
}

bool TAtualizacaoSistema::AplicarAtualizacao() { return AplicarAtualizacao(TAtualizacaoConfig::Padrao()); }

bool TAtualizacaoSistema::AplicarAtualizacao(const TAtualizacaoConfig &c)
{
    // Asks AntesDe before a named step; false counts as a failure of that step and takes its
    // clean-up path. Without the callback every step goes ahead.
    const auto passo = [&](const char *nome) { return !c.AntesDe || c.AntesDe(nome); };
    const auto aviso = [](const QString &texto) {
        spdlog::warn("Atualização: {}", U(texto));
        Ui::MessageDlg(texto, Ui::mtError, Ui::Btn(Ui::mbOK));
        return false;
    };
    const auto falha = [&](const QString &motivo) {
        return aviso(QStringLiteral("Não foi possível aplicar a atualização: %1").arg(motivo));
    };
    const QString novo = c.PastaPrograma + QStringLiteral("Updates/") + c.Aplicacao;
    const QString programa = c.ArquivoPrograma;
    const QString antigo = programa + QStringLiteral(".old");
    const QString temporario = programa + QStringLiteral(".novo");

    QFile fNovo(novo);
    if (!fNovo.open(QIODevice::ReadOnly)) return falha(QStringLiteral("o programa baixado não existe."));
    // The file is read once, and the same bytes are hashed and later written, so a change to it in
    // between does not reach the program.
    const QByteArray dados = fNovo.readAll();
    fNovo.close();
    const QByteArray hash = Sha256(dados);
    {
        std::lock_guard guard(GVerificadosLock);
        const auto it = GVerificados.find(QFileInfo(novo).absoluteFilePath());
        // The map starts empty in each run, so a file left over from an earlier run is refused
        // until it is downloaded again.
        if (it == GVerificados.end() || it->second != hash)
            return falha(QStringLiteral("o programa baixado não confere com o pacote verificado."));
    }

    // Put in place by an earlier try whose restart did not start: only the restart is left.
    if (Sha256(LerArquivo(programa)) != hash) {
        // The copy is whole on disk before the running program's file is touched.
        QFile::remove(temporario);
        QFile tmp(temporario);
        // flush() hands Qt's buffer to the system and fsync() puts it on disk; without them a
        // power cut after the rename could leave the program's name on an incomplete file. The
        // chain stops at the first failure and the temporary file is removed.
        if (!passo("copiar") || !tmp.open(QIODevice::WriteOnly) || tmp.write(dados) != dados.size() || !tmp.flush() ||
            ::fsync(tmp.handle()) != 0 || !tmp.setPermissions(Executavel)) {
            tmp.close();
            QFile::remove(temporario);
            return falha(QStringLiteral("não foi possível copiar o programa novo."));
        }
        tmp.close();
        // The program keeps its name until the new one takes it in one step: there is never a
        // moment without a program to start.
        QFile::remove(antigo);
        if (!passo("guardar antigo") || !GuardarAntigo(programa, antigo)) {
            QFile::remove(temporario);
            return falha(QStringLiteral("não foi possível guardar o programa em uso."));
        }
        // temporario lies in the same folder as programa, so rename() replaces the name
        // atomically, and the running process keeps using the old file. On failure the old program
        // is still in place.
        if (!passo("renomear novo") ||
            ::rename(QFile::encodeName(temporario).constData(), QFile::encodeName(programa).constData()) != 0) {
            QFile::remove(temporario);
            return falha(QStringLiteral("não foi possível pôr o programa novo no lugar."));
        }
        SincronizarPasta(QFileInfo(programa).absolutePath());
        spdlog::info("Atualização aplicada; o programa anterior ficou em {}", U(antigo));
    }
    // A false from here does not mean that nothing changed: the new program is already installed.
    // A further call finds equal hashes, skips the copying and only tries the restart.
    if (!c.Reiniciar || !c.Reiniciar(programa))
        return aviso(QStringLiteral("A atualização foi instalada, mas o programa não pôde ser reiniciado; feche-o e abra-o de novo."));
    return true;
}
