/*
 * Keeps one process-wide settings record and fills it from an INI file. The overload without
 * arguments finds the file in the user's configuration folder, narrows that folder's permissions
 * and passes the path on; the other narrows the file's own before reading it. Values read replace
 * those in the shared record, so a second load starts from what the first left.
 */
#include "uAjustesBanco.h"

#include "Rtl.IniFiles.h"
#include "uVariaveis.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr QFileDevice::Permissions Outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Any group or other bit replaces the whole mode with `dono`: a file at 0644 becomes 0600, while
// one at 0400 has no such bit and stays.
void SoDoUsuario(const QString &caminho, QFileDevice::Permissions dono)
{
    if (QFile::permissions(caminho) & Outros)
        QFile::setPermissions(caminho, dono);
}

}  // namespace

QString TAjustesBanco::Pasta() const { return PastaTrabalho.isEmpty() ? QDir::currentPath() : PastaTrabalho; }

TAjustesBanco &AjustesBanco()
{
    static TAjustesBanco a;
    return a;
}

void CarregaAjustesBanco(const QString &arquivo)
{
    if (QFileInfo::exists(arquivo))
        SoDoUsuario(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const TIniFile ini(arquivo);
    const QString secao = QStringLiteral("Banco");
    TAjustesBanco &a = AjustesBanco();
    a.SenhaAdministrador = ini.ReadString(secao, QStringLiteral("SenhaAdministrador"), a.SenhaAdministrador);
    a.ChaveSenha = ini.ReadString(secao, QStringLiteral("ChaveSenha"), a.ChaveSenha);
    // Copied after the key is read, so the session record also gets the held key when the file
    // gives none.
    Variaveis().ChaveSenha = a.ChaveSenha;
    a.TempoLimiteServidorMs = ini.ReadInteger(secao, QStringLiteral("TempoLimiteServidor"), a.TempoLimiteServidorMs);
    a.ProcessoErp = ini.ReadString(secao, QStringLiteral("ProcessoErp"), a.ProcessoErp);
}

QString ArquivoAjustesBanco()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Ostravelkin/Ostravelkin.ini");
}

void CarregaAjustesBanco()
{
    const QString arquivo = ArquivoAjustesBanco();
    if (QFileInfo::exists(arquivo))
        SoDoUsuario(QFileInfo(arquivo).absolutePath(),
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    CarregaAjustesBanco(arquivo);
}
