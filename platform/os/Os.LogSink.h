#pragma once
// A spdlog file sink that moves a full file into a folder of its own and keeps the newest ones there
// (spdlog's rotating sink renames beside the file). Lines are never lost to a rotation that fails: the
// file grows on and the failure is written into it. A file that cannot be opened drops lines and is
// tried again a second later; nothing here throws to the logger. The file and the rotation folder are
// never taken through a link at their names (the program's folder may be shared with other users):
// such a name counts as one that cannot be opened.
#include <cstdio>
#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace Os {

struct TLogRotacao {
    std::string Arquivo;       // "LoggerAPP.TARVONDO.log"
    std::string PastaRotacao;  // "RotatedLogs": rotated files go there
    uint64_t TamanhoMaximo = 5ull * 1024 * 1024;
    int ArquivosMantidos = 50;
};

template <class Mutex>
class TFolderRotatingSink : public spdlog::sinks::base_sink<Mutex> {
public:
    explicit TFolderRotatingSink(TLogRotacao config);
    ~TFolderRotatingSink() override;
    TFolderRotatingSink(const TFolderRotatingSink &) = delete;
    TFolderRotatingSink &operator=(const TFolderRotatingSink &) = delete;
    // Writes a line of the logger's own (an error of the logger) into the same file.
    void ErroProprio(const std::string &mensagem);
    // Whether the file took lines when last tried; why not (the system's words) when it did not.
    bool Aberto();
    std::string FalhaAbertura();
    // Called once, at the first line that an open file does not take (a full disk, a file already
    // past the system's limit on the size of files), with the system's code: the lines after it are
    // lost too, and nothing else tells. It runs under the sink's lock and must not log.
    void AoPerderLinhas(std::function<void(int codigo)> aviso);
    const std::string &Arquivo() const { return FConfig.Arquivo; }

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override;
    void flush_() override;

private:
    bool Abrir();
    void Fechar();
    void Gravar(const spdlog::memory_buf_t &linha);
    void Rodar();
    void EscreverErro(const std::string &mensagem);
    void LinhasPerdidas(int codigo);

    TLogRotacao FConfig;
    std::FILE *FArquivo = nullptr;
    uint64_t FTamanho = 0;
    uint64_t FLimite = 0;  // rotate when a line would pass it
    bool FAberto = false;
    std::string FFalha;
    std::chrono::steady_clock::time_point FProximaTentativa{};
    std::function<void(int)> FAvisoPerda;
    bool FPerdaAvisada = false;
};

using TFolderRotatingSinkMt = TFolderRotatingSink<std::mutex>;
using TFolderRotatingSinkSt = TFolderRotatingSink<spdlog::details::null_mutex>;

// A line of the log is one event: control characters and line breaks of a message (a peer's text among
// them) are written escaped ("\n", "\x1b", "\u2028"), so that no message can start a line that reads
// as the program's own. False, and nothing written, when the text has none.
bool EscaparControles(std::string_view texto, std::string &saida);

// Name of the n-th rotated file of a log file: "LoggerX.log" -> "LoggerX.<n>.log".
std::string NomeRotacionado(const std::string &arquivo, uint64_t n);

}  // namespace Os
