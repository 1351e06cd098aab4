#include "uVariaveis.h"

#include "Rtl.SysUtils.h"
#include "uAjustesBanco.h"
#include <QCoreApplication>
#include <QFileInfo>

namespace {

TVariaveis Inicial()
{
    TVariaveis v;
    v.ChaveSenha = AjustesBanco().ChaveSenha;  // a setting, never written here
    v.VersaoSistema = DataArquivoPrograma();
    return v;
}

}  // namespace

QString DataArquivoPrograma()
{
    QString programa = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (programa.isEmpty())
        programa = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QFileInfo info(programa);
    const QDateTime quando = info.exists() ? info.lastModified() : QDateTime();
    return Rtl::DateToStr(quando.isValid() ? Rtl::FromQDateTime(quando.toLocalTime()) : 0);
}

void TVariaveis::Limpa() { *this = Inicial(); }

TVariaveis &Variaveis()
{
    static TVariaveis v = Inicial();
    return v;
}
