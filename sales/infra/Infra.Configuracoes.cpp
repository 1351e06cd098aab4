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

void TConfiguracoesApp::Recarregar() const
{
    const QFileInfo info(FArquivo);
    const QDateTime modificado = info.exists() ? info.lastModified() : QDateTime();
    const qint64 tamanho = info.exists() ? info.size() : -1;
    if (FCarregado && modificado == FModificado && tamanho == FTamanho) return;
    FValores.clear();
    for (const QString &secao : FIni.ReadSections())
        for (const QString &chave : FIni.ReadSection(secao))
            FValores.emplace(std::make_pair(secao.toUpper(), chave.toUpper()), FIni.ReadString(secao, chave, QString()));
    FCarregado = true;
    FModificado = modificado;
    FTamanho = tamanho;
}

QString TConfiguracoesApp::Ler(const TConfiguracao &c) const
{
    std::lock_guard guard(FLock);
    Recarregar();
    const auto it = FValores.find({S(c.Secao).toUpper(), S(c.Chave).toUpper()});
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
    FCarregado = false;
}
