#pragma once
// The program's own settings: one ini file in the user's configuration folder, readable and
// writable by that user only (0600). It holds the addresses of every service the program talks to
// and the built-in keys and passwords, each with its built-in value as the default. Nothing here
// writes a value to any log.
#include "Rtl.IniFiles.h"

#include <QString>
#include <array>
#include <map>
#include <string>
#include <memory>
#include <mutex>

// One setting: section, key and the value used while the file does not name it.
struct TConfiguracao {
    const char *Secao;
    const char *Chave;
    const char *Padrao;
};

namespace Configuracoes {
// Hosts: a host name with an optional port ("api.exemplo.com.br", "127.0.0.1:8080"); a value that
// names its scheme ("http://127.0.0.1:8080") keeps it, any other gets the scheme of its service.
inline constexpr TConfiguracao HostBackend{"Servicos", "Backend", ""};
// Empty: the backend host.
inline constexpr TConfiguracao HostRegistro{"Servicos", "Registro", ""};
inline constexpr TConfiguracao HostAutenticacao{"Servicos", "Autenticacao", ""};
inline constexpr TConfiguracao HostServicoIP{"Servicos", "ServicoIP", "ip-api.com"};
// Seconds a look-up of the public IP service may take; every backend request makes one first.
inline constexpr TConfiguracao LimiteServicoIP{"Servicos", "LimiteServicoIP", "3"};
inline constexpr TConfiguracao HostNTP1{"Servicos", "NTP1", "a.st1.ntp.br"};
inline constexpr TConfiguracao HostNTP2{"Servicos", "NTP2", "b.st1.ntp.br"};
// Host answering GET "/generate_204" with 204 when the internet is reachable (plain HTTP unless the
// value names its scheme); empty: no probe, the program takes itself as online.
inline constexpr TConfiguracao HostProvaConexao{"Servicos", "ProvaConexao", "connectivitycheck.gstatic.com"};
// The distributor's own mail domain, refused where customers give their addresses; empty: none.
inline constexpr TConfiguracao DominioEmailProprio{"Email", "DominioProprio", ""};
// Seconds a table download may go without receiving a byte before its step fails; 0: no limit.
inline constexpr TConfiguracao LimiteParadaDownload{"Servicos", "LimiteParadaDownload", "300"};
// MiB a table download may receive before its step fails; far above the largest catalogue's table.
inline constexpr TConfiguracao LimiteTamanhoDownload{"Servicos", "LimiteTamanhoDownload", "2048"};
// Bytes a second a table download must receive on average over JanelaTaxaMinimaDownload seconds
// once its body has begun, else its step fails; 0 in either: no floor. Far below any real link.
inline constexpr TConfiguracao TaxaMinimaDownload{"Servicos", "TaxaMinimaDownload", "1024"};
inline constexpr TConfiguracao JanelaTaxaMinimaDownload{"Servicos", "JanelaTaxaMinimaDownload", "60"};

inline constexpr TConfiguracao ChaveCriptografia{"Segredos", "ChaveCriptografia", ""};
inline constexpr TConfiguracao UsuarioAutenticacaoBasica{"Segredos", "UsuarioAutenticacaoBasica", "QuvaPordax"};
inline constexpr TConfiguracao SenhaAutenticacaoBasica{"Segredos", "SenhaAutenticacaoBasica", "Kelp##4719!"};
inline constexpr TConfiguracao AppKey{"Segredos", "AppKey", ""};
inline constexpr TConfiguracao AppSecret{"Segredos", "AppSecret", ""};
// The database password of the environment configuration source when its variable is blank.
inline constexpr TConfiguracao SenhaPadraoBanco{"Segredos", "SenhaPadraoBanco", "plumtiger"};
}  // namespace Configuracoes

class TConfiguracoesApp {
public:
    // Tightens an existing file that others could read to 0600.
    explicit TConfiguracoesApp(const QString &arquivo);

    // <user configuration folder>/App.Tarvondo/App.Tarvondo.ini
    static QString ArquivoPadrao();
    // The store of the running program on ArquivoPadrao(), made on first use.
    static std::shared_ptr<TConfiguracoesApp> Padrao();

    const QString &Arquivo() const { return FArquivo; }
    // Reads the file again only when it changed since the last read, so callers may ask per row.
    QString Ler(const TConfiguracao &c) const;
    // Creates the file (0600) and its folder (0700) when missing.
    void Gravar(const TConfiguracao &c, const QString &valor);

private:
    void Recarregar() const;  // with FLock held

    QString FArquivo;
    TIniFile FIni;
    mutable std::mutex FLock;
    mutable bool FCarregado = false;
    // What stat said of the file at the last read: modification time (ns), size, inode; all -1 when missing.
    mutable std::array<long long, 3> FEstado{-1, -1, -1};
    mutable std::map<std::string, QString> FValores;  // "SECTION\nKEY" in upper case
    QByteArray FArquivoLocal;  // the file name for stat
};
