/*
 * Serves application settings from an INI file through an in-memory map. A read checks the file's
 * state first and reloads the map only when that has changed, so edits made by other processes are
 * picked up; a setting absent from the file yields the default carried by its descriptor. A write
 * goes to the INI object and marks the map stale. One mutex covers both paths.
 */
#include "Infra.Configuracoes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>
#include <sys/stat.h>

namespace {

constexpr QFileDevice::Permissions SoDono = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString S(const char *s) { return QString::fromUtf8(s); }

std::string Chave(const QString &secao, const QString &chave)
{
    return (secao.toUpper() + QLatin1Char('\n') + chave.toUpper()).toStdString();
}

// Must fold to the same key as the overload above: "Rede" and "Porta" give "REDE\nPORTA" in both.
// Only a-z is folded here.
std::string Chave(const TConfiguracao &c)
{
    std::string k = std::string(c.Secao) + '\n' + c.Chave;
    for (char &ch : k)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return k;
}

}  // namespace

TConfiguracoesApp::TConfiguracoesApp(const QString &arquivo)
    : FArquivo(arquivo), FIni(arquivo), FArquivoLocal(QFile::encodeName(arquivo))
{
    FIni.SetCreatePermissions(SoDono);
    QFile f(FArquivo);
    constexpr QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The creation mode covers new files only, so an existing one open to group or others is
    // narrowed here.
    if (f.exists() && (f.permissions() & outros)) f.setPermissions(SoDono);
}

QString TConfiguracoesApp::ArquivoPadrao()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/App.Tarvondo/App.Tarvondo.ini");
}

std::shared_ptr<TConfiguracoesApp> TConfiguracoesApp::Padrao()
{
    static std::mutex lock;
    static std::shared_ptr<TConfiguracoesApp> store;
    std::lock_guard guard(lock);
    if (!store) store = std::make_shared<TConfiguracoesApp>(ArquivoPadrao());
    return store;
}

// The caller holds FLock, since this const method rewrites the cache.
void TConfiguracoesApp::Recarregar() const
{
    struct stat st {};
    // Stays at -1 when stat fails, so a missing file is also a state that can be cached.
    std::array<long long, 3> estado{-1, -1, -1};
    if (::stat(FArquivoLocal.constData(), &st) == 0)
        estado = {static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
                  static_cast<long long>(st.st_size), static_cast<long long>(st.st_ino)};
    if (FCarregado && estado == FEstado) return;
    FValores.clear();
    for (const QString &secao : FIni.ReadSections())
        for (const QString &chave : FIni.ReadSection(secao))
            FValores.emplace(Chave(secao, chave), FIni.ReadString(secao, chave, QString()));
    FCarregado = true;
    // Taken before the read, so a change made during loading differs at the next check and
    // reloads.
    FEstado = estado;
}

QString TConfiguracoesApp::Ler(const TConfiguracao &c) const
{
    std::lock_guard guard(FLock);
    Recarregar();
    const auto it = FValores.find(Chave(c));
    return it != FValores.end() ? it->second : S(c.Padrao);
}

void TConfiguracoesApp::Gravar(const TConfiguracao &c, const QString &valor)
{
    const QString pasta = QFileInfo(FArquivo).absolutePath();
    if (!QDir(pasta).exists()) {
        QDir().mkpath(pasta);
        QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    std::lock_guard guard(FLock);
    FIni.WriteString(S(c.Secao), S(c.Chave), valor);
    // Forces a reload even if the write leaves time, size and inode unchanged.
    FCarregado = false;
}
