#include "Infra.Configuracoes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>

namespace {

constexpr QFileDevice::Permissions SoDono = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString S(const char *s) { return QString::fromUtf8(s); }

}  // namespace

TConfiguracoesApp::TConfiguracoesApp(const QString &arquivo) : FArquivo(arquivo), FIni(arquivo)
{
    FIni.SetCreatePermissions(SoDono);
    QFile f(FArquivo);
    constexpr QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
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

QString TConfiguracoesApp::Ler(const TConfiguracao &c) const
{
    return FIni.ReadString(S(c.Secao), S(c.Chave), S(c.Padrao));
}

void TConfiguracoesApp::Gravar(const TConfiguracao &c, const QString &valor)
{
    const QString pasta = QFileInfo(FArquivo).absolutePath();
    if (!QDir(pasta).exists()) {
        QDir().mkpath(pasta);
        QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    FIni.WriteString(S(c.Secao), S(c.Chave), valor);
}
