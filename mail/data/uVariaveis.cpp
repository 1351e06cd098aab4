/*
 * Keeps the process-wide record and the version date it carries. The record is built on first
 * access, and Limpa() rebuilds it through the same Inicial().
 */
#include "uVariaveis.h"

#include "Rtl.SysUtils.h"
#include "uAjustesBanco.h"
#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString &VersaoDefinida()
{
    static QString versao;
    return versao;
}

QString Versao() { return VersaoDefinida().isEmpty() ? DataArquivoPrograma() : VersaoDefinida(); }

TVariaveis Inicial()
{
    TVariaveis v;
    v.ChaveSenha = AjustesBanco().ChaveSenha;  // a setting, never written here
    v.VersaoSistema = Versao();
    return v;
}

}  // namespace

QString DataArquivoPrograma()
{
    // Before a QCoreApplication exists its path cannot be asked for, so the link in /proc/self/exe
    // gives the program's file.
    QString programa = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (programa.isEmpty())
        programa = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QFileInfo info(programa);
    const QDateTime quando = info.exists() ? info.lastModified() : QDateTime();
    return Rtl::DateToStr(quando.isValid() ? Rtl::FromQDateTime(quando.toLocalTime()) : 0);
}

void TVariaveis::Limpa() { *this = Inicial(); }

void DefineVersaoSistema(const QString &versao)
{
    // The date must be stored first, because Versao() reads it on the next line.
    VersaoDefinida() = versao;
    Variaveis().VersaoSistema = Versao();
}

TVariaveis &Variaveis()
{
    static TVariaveis v = Inicial();
    return v;
}
