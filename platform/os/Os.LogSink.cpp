#include "Os.LogSink.h"

#include "Os.Entradas.h"

#include <spdlog/details/os.h>
#include <spdlog/pattern_formatter.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace fs = std::filesystem;

namespace Os {

std::string NomeRotacionado(const std::string &arquivo, uint64_t n)
{
    const fs::path p(arquivo);
    return p.stem().string() + "." + std::to_string(n) + p.extension().string();
}

namespace {

// Rotated files of that log in the folder open at `pasta`, by number, each by its name there.
std::map<uint64_t, std::string> Rotacionados(int pasta, const std::string &arquivo)
{
    std::map<uint64_t, std::string> r;
    const fs::path base(arquivo);
    const std::string prefixo = base.stem().string() + ".";
    const std::string sufixo = base.extension().string();
    const int fd = ::fcntl(pasta, F_DUPFD_CLOEXEC, 0);
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0) ::close(fd);
        return r;
    }
    while (const dirent *e = ::readdir(dir)) {
        const std::string nome = e->d_name;
        if (nome.size() <= prefixo.size() + sufixo.size() || nome.compare(0, prefixo.size(), prefixo) != 0 ||
            nome.compare(nome.size() - sufixo.size(), sufixo.size(), sufixo) != 0)
            continue;
        const std::string meio = nome.substr(prefixo.size(), nome.size() - prefixo.size() - sufixo.size());
        if (meio.empty() || !std::all_of(meio.begin(), meio.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        r.emplace(std::stoull(meio), nome);
    }
    ::closedir(dir);
    return r;
}

QString Nome(const fs::path &p) { return QFile::decodeName(p.c_str()); }

// The rotation folder, made where nothing stands, opened never through a link at its name; -1 with
// errno otherwise. Made new in a folder its group shares, it is the group's as the log is.
int AbrirPastaRotacao(const fs::path &pasta)
{
    constexpr int modo = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(pasta.c_str(), modo);
    if (fd < 0 && errno == ENOENT) {
        if (!pasta.parent_path().empty()) CriarPastas(Nome(pasta.parent_path()));
        const bool nova = ::mkdir(pasta.c_str(), 0777) == 0;
        if (!nova && errno != EEXIST) return -1;
        fd = ::open(pasta.c_str(), modo);
        if (fd >= 0 && nova) {
            const int erro = errno;
            ComoAPastaDoGrupo(fd, Nome(pasta.parent_path()));
            errno = erro;
        }
    }
    return fd;
}

// Where the first byte from i on that may begin an escape sits (one below 0x20, 0x7F, 0xC2 or 0xE2),
// the size of the text when there is none.
size_t ProximoCandidato(std::string_view texto, size_t i)
{
#ifdef __SSE2__
    const auto candidatos = [&](size_t p) {  // a bit for each of the 16 bytes at p that may begin one
        const __m128i ate1f = _mm_set1_epi8(0x1F), del = _mm_set1_epi8(0x7F), c2 = _mm_set1_epi8(static_cast<char>(0xC2)),
                      e2 = _mm_set1_epi8(static_cast<char>(0xE2));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(texto.data() + p));
        const __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, ate1f), v), _mm_cmpeq_epi8(v, del)),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, c2), _mm_cmpeq_epi8(v, e2)));
        return static_cast<unsigned>(_mm_movemask_epi8(m));
    };
    for (; i + 16 <= texto.size(); i += 16)
        if (const unsigned bits = candidatos(i)) return i + static_cast<size_t>(__builtin_ctz(bits));
    if (i < texto.size() && texto.size() >= 16) {
        // The short end: the last 16 bytes at once, those before i left out.
        const size_t p = texto.size() - 16;
        const unsigned bits = candidatos(p) >> (i - p);
        return bits ? i + static_cast<size_t>(__builtin_ctz(bits)) : texto.size();
    }
#endif
    for (; i < texto.size(); ++i) {
        const auto c = static_cast<unsigned char>(texto[i]);
        if (c < 0x20 || c == 0x7F || c == 0xC2 || c == 0xE2) return i;
    }
    return texto.size();
}

}  // namespace

bool EscaparControles(std::string_view texto, std::string &saida)
{
    static const char digitos[] = "0123456789abcdef";
    const auto controle = [&](size_t i) -> size_t {  // the length of the sequence to escape at i, 0 for none
        const auto c = static_cast<unsigned char>(texto[i]);
        if (c < 0x20 || c == 0x7F) return 1;
        const auto seguinte = [&](size_t k) { return i + k < texto.size() ? static_cast<unsigned char>(texto[i + k]) : 0u; };
        if (c == 0xC2 && seguinte(1) >= 0x80 && seguinte(1) <= 0x9F) return 2;                          // U+0080 to U+009F
        if (c == 0xE2 && seguinte(1) == 0x80 && (seguinte(2) == 0xA8 || seguinte(2) == 0xA9)) return 3;  // U+2028, U+2029
        return 0;
    };
    // Every line of the program passes here, nearly all with nothing to escape: they are read sixteen
    // bytes at a time where the processor can, and byte by byte only where an escape may begin.
    size_t i = 0;
    while ((i = ProximoCandidato(texto, i)) < texto.size() && controle(i) == 0) ++i;
    if (i == texto.size()) return false;
    saida.assign(texto.substr(0, i));
    while (i < texto.size()) {
        const size_t n = controle(i);
        if (n == 0) {
            saida.push_back(texto[i++]);
            continue;
        }
        const auto c = static_cast<unsigned char>(texto[i]);
        if (c == '\n') saida += "\\n";
        else if (c == '\r') saida += "\\r";
        else if (c == '\t') saida += "\\t";
        else if (n == 1) (saida += "\\x") += {digitos[c >> 4], digitos[c & 15]};
        else {
            const unsigned u = n == 2 ? static_cast<unsigned char>(texto[i + 1]) : 0x2000u + (static_cast<unsigned char>(texto[i + 2]) - 0x80u);
            (saida += "\\u") += {digitos[(u >> 12) & 15], digitos[(u >> 8) & 15], digitos[(u >> 4) & 15], digitos[u & 15]};
        }
        i += n;
    }
    return true;
}

template <class Mutex>
TFolderRotatingSink<Mutex>::TFolderRotatingSink(TLogRotacao config) : FConfig(std::move(config))
{
    this->set_formatter(std::make_unique<spdlog::pattern_formatter>("%Y-%m-%d %H:%M:%S.%e [%l] %v"));
    Abrir();
}

template <class Mutex>
TFolderRotatingSink<Mutex>::~TFolderRotatingSink()
{
    Fechar();
}

template <class Mutex>
void TFolderRotatingSink<Mutex>::Fechar()
{
    if (FArquivo) std::fclose(FArquivo);
    FArquivo = nullptr;
    FAberto = false;
}

template <class Mutex>
bool TFolderRotatingSink<Mutex>::Abrir()
{
    Fechar();
    const std::string &arquivo = FConfig.Arquivo;
    const fs::path pasta = fs::path(arquivo).parent_path();
    if (!pasta.empty()) CriarPastas(Nome(pasta));
    // Never through a link at the name (one to a private file of this user's, put there by anyone who
    // may write the folder), nor into a file that has another name as well. Nor does the open wait: a
    // FIFO someone made at the name would hold it (and the program) until a reader came.
    constexpr int modo = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(arquivo.c_str(), modo | O_CREAT | O_EXCL, 0666);
    // Made new in a program folder the people of a group share: the group's to write, whatever this
    // person's umask, so that the next person's lines go on in it.
    if (fd >= 0) ComoAPastaDoGrupo(fd, Nome(pasta.empty() ? fs::path(".") : pasta));
    else if (errno == EEXIST) fd = ::open(arquivo.c_str(), modo);
    std::string motivo;
    struct stat st {};
    if (fd < 0) {
        // ENXIO: a FIFO that nobody reads
        motivo = errno == ELOOP ? "a link stands at its name" : errno == ENXIO ? "not a plain file" : std::strerror(errno);
    } else if (::fstat(fd, &st) != 0) {
        motivo = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
        motivo = S_ISREG(st.st_mode) ? "the file has another name as well" : "not a plain file";
    } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || !(FArquivo = ::fdopen(fd, "a"))) {
        motivo = std::strerror(errno);
    }
    if (!FArquivo) {
        if (fd >= 0) ::close(fd);
        FAberto = false;
        FFalha = "Failed opening file " + arquivo + " for writing: " + motivo;
        FProximaTentativa = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        return false;
    }
    FTamanho = static_cast<uint64_t>(st.st_size);
    FLimite = FConfig.TamanhoMaximo;
    FAberto = true;
    FFalha.clear();
    return true;
}

template <class Mutex>
void TFolderRotatingSink<Mutex>::Gravar(const spdlog::memory_buf_t &linha)
{
    if (!FAberto && (std::chrono::steady_clock::now() < FProximaTentativa || !Abrir())) return;
    errno = 0;
    if (std::fwrite(linha.data(), 1, linha.size(), FArquivo) != linha.size()) {
        LinhasPerdidas(errno);
        Fechar();
        FProximaTentativa = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        return;
    }
    FTamanho += linha.size();
}

template <class Mutex>
void TFolderRotatingSink<Mutex>::sink_it_(const spdlog::details::log_msg &msg)
{
    spdlog::memory_buf_t linha;
    std::string escapado;
    if (EscaparControles(std::string_view(msg.payload.data(), msg.payload.size()), escapado)) {
        spdlog::details::log_msg copia(msg);
        copia.payload = spdlog::string_view_t(escapado.data(), escapado.size());
        this->formatter_->format(copia, linha);
    } else {
        this->formatter_->format(msg, linha);
    }
    if (FAberto && FTamanho > 0 && FTamanho + linha.size() > FLimite) Rodar();
    Gravar(linha);
}

template <class Mutex>
void TFolderRotatingSink<Mutex>::flush_()
{
    errno = 0;
    if (FAberto && std::fflush(FArquivo) != 0) LinhasPerdidas(errno);
}

template <class Mutex>
void TFolderRotatingSink<Mutex>::LinhasPerdidas(int codigo)
{
    if (FPerdaAvisada || !FAvisoPerda) return;
    FPerdaAvisada = true;
    FAvisoPerda(codigo);
}

template <class Mutex>
void TFolderRotatingSink<Mutex>::AoPerderLinhas(std::function<void(int codigo)> aviso)
{
    std::lock_guard<Mutex> guard(this->mutex_);
    FAvisoPerda = std::move(aviso);
}

template <class Mutex>
void TFolderRotatingSink<Mutex>::Rodar()
{
    const fs::path pasta(FConfig.PastaRotacao);
    const std::string nome = fs::path(FConfig.Arquivo).filename().string();
    Fechar();
    // Into the folder at that name only, never one a link there leads to: the files moved and those
    // taken away are the log's own.
    const int fdPasta = AbrirPastaRotacao(pasta);
    std::error_code ec;
    if (fdPasta < 0) ec = std::error_code(errno, std::generic_category());
    auto antigos = fdPasta < 0 ? std::map<uint64_t, std::string>() : Rotacionados(fdPasta, nome);
    const uint64_t n = antigos.empty() ? 1 : antigos.rbegin()->first + 1;
    const std::string novo = NomeRotacionado(nome, n);
    const fs::path destino = pasta / novo;
    if (!ec && ::renameat(AT_FDCWD, FConfig.Arquivo.c_str(), fdPasta, novo.c_str()) != 0)
        ec = std::error_code(errno, std::generic_category());
    if (ec) {
        if (fdPasta >= 0) ::close(fdPasta);
        // The lines stay in the file, which grows on; the next attempt after another full size.
        Abrir();
        FLimite = FTamanho + FConfig.TamanhoMaximo;
        EscreverErro("Falha ao mover o log para " + destino.string() + ": " + ec.message());
        return;
    }
    antigos.emplace(n, novo);
    while (static_cast<int>(antigos.size()) > std::max(0, FConfig.ArquivosMantidos)) {
        ::unlinkat(fdPasta, antigos.begin()->second.c_str(), 0);
        antigos.erase(antigos.begin());
    }
    ::close(fdPasta);
    Abrir();
}

template <class Mutex>
void TFolderRotatingSink<Mutex>::EscreverErro(const std::string &mensagem)
{
    std::string escapada;
    const std::string &texto = EscaparControles(mensagem, escapada) ? escapada : mensagem;
    spdlog::details::log_msg msg("logger", spdlog::level::err, texto);
    spdlog::memory_buf_t linha;
    this->formatter_->format(msg, linha);
    Gravar(linha);
}

template <class Mutex>
void TFolderRotatingSink<Mutex>::ErroProprio(const std::string &mensagem)
{
    std::lock_guard<Mutex> guard(this->mutex_);
    EscreverErro(mensagem);
}

template <class Mutex>
bool TFolderRotatingSink<Mutex>::Aberto()
{
    std::lock_guard<Mutex> guard(this->mutex_);
    return FAberto;
}

template <class Mutex>
std::string TFolderRotatingSink<Mutex>::FalhaAbertura()
{
    std::lock_guard<Mutex> guard(this->mutex_);
    return FFalha;
}

template class TFolderRotatingSink<std::mutex>;
template class TFolderRotatingSink<spdlog::details::null_mutex>;

}  // namespace Os
