#pragma once
// The program's log: "Logger" + the upper-cased application name + ".log" in the current folder,
// millisecond stamps, every level, full files moved into "RotatedLogs" below the current folder
// (the newest 50 kept); the logger's own errors go into the same file. Becomes spdlog's default
// logger, so every part of the program writes there.
#include <QString>
#include <cstdint>
#include <memory>

namespace spdlog { class logger; }

// "LoggerAPP.TARVONDO.log" for "App.Tarvondo".
QString NomeArquivoLog(const QString &appName);

// pasta: empty for the current folder.
std::shared_ptr<spdlog::logger> ConfigurarLogPrograma(const QString &appName, const QString &pasta = {},
                                                      uint64_t tamanhoMaximo = 5ull * 1024 * 1024);
