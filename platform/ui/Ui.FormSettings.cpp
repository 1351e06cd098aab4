/*
 * Stores form values and window placement in ini files. GravaConfigForm and LeConfigForm both
 * derive the file and the section from the form's objectName, so a form must have the same name in
 * each run to find its values again. Values are parsed and reformatted before they are written,
 * and parsed again on reading, with a fallback for what does not convert. Placement takes file and
 * section from the caller; ArquivoPosicaoForms builds a path for that file.
 */
#include "Ui.FormSettings.h"

#include "Rtl.DateTime.h"
#include "Rtl.IniFiles.h"
#include "Rtl.SysUtils.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <QWidget>
#include <optional>

namespace Ui {

namespace {

QString ArquivoForm(const QString &pasta, const QWidget &form)
{
    return QDir(pasta).filePath(form.objectName() + QStringLiteral(".DEF"));
}

std::optional<TDateTime> LeHora(const QString &texto)
{
    const QString t = Rtl::Trim(texto);
    // The whole text must match a format, so a time without seconds fails the first and is caught
    // by the second. The result is a fraction of a day: "6:00" is 21600000 / 86400000 = 0.25.
    for (const char *f : {"h:m:s", "h:m"}) {
        const QTime h = QTime::fromString(t, QString::fromLatin1(f));
        if (h.isValid())
            return (h.msecsSinceStartOfDay()) / 86400000.0;
    }
    return std::nullopt;
}

// Minutes are "nn" here, since "mm" stands for the month in this notation; "8:5" is stored as
// "08:05:00".
QString HoraTexto(TDateTime t) { return Rtl::FormatDateTime(QStringLiteral("hh:nn:ss"), t); }

}  // namespace

QString ArquivoPosicaoForms(const QString &pasta)
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // Only the last extension is dropped: "app.v2.exe" gives "FORMSapp.v2.DEF".
    const QString base = exe.suffix().isEmpty() ? exe.fileName() : exe.completeBaseName();
    return QDir(pasta).filePath(QStringLiteral("FORMS") + base + QStringLiteral(".DEF"));
}

void SalvaPosicaoForm(const QString &arquivo, const QWidget &form, const QString &secao)
{
    TIniFile ini(arquivo);
    const bool maximizado = form.isMaximized();
    ini.WriteBool(secao, QStringLiteral("Maximized"), maximizado);
    if (maximizado)
        return;
    // For a window, x and y include the frame while width and height leave it out; move and resize
    // in CarregaPosicaoForm measure the same way.
    ini.WriteInteger(secao, QStringLiteral("Left"), form.x());
    ini.WriteInteger(secao, QStringLiteral("Top"), form.y());
    ini.WriteInteger(secao, QStringLiteral("Width"), form.width());
    ini.WriteInteger(secao, QStringLiteral("Height"), form.height());
}

void CarregaPosicaoForm(const QString &arquivo, QWidget &form, const QString &secao)
{
    const TIniFile ini(arquivo);
    const bool maximizado = ini.ReadBool(secao, QStringLiteral("Maximized"), false);
    const int x = ini.ReadInteger(secao, QStringLiteral("Left"), form.x());
    const int y = ini.ReadInteger(secao, QStringLiteral("Top"), form.y());
    const int w = ini.ReadInteger(secao, QStringLiteral("Width"), form.width());
    const int h = ini.ReadInteger(secao, QStringLiteral("Height"), form.height());
    // The normal place is set before maximising, so that the window has it to return to when
    // restored.
    form.move(x, y);
    form.resize(w, h);
    if (maximizado)
        form.setWindowState(form.windowState() | Qt::WindowMaximized);
}

bool GravaConfigForm(const QString &pasta, const QWidget &form, const QString &chave, const QString &valor, int tipo)
{
    try {
        TIniFile ini(ArquivoForm(pasta, form));
        const QString secao = form.objectName();
        // The numbers are those of TTipoConfig, and the switch in LeConfigForm must stay in step
        // with them.
        switch (tipo) {
        case 0:
            ini.WriteString(secao, chave, valor);
            break;
        case 1:
            // The conversion runs before the write is called, so a text that throws leaves the key
            // untouched; the catch below turns the exception into false. The other converting
            // kinds work the same way.
            ini.WriteInteger(secao, chave, Rtl::StrToInt(Rtl::Trim(valor)));
            break;
        case 2:
            ini.WriteFloat(secao, chave, Rtl::StrToFloat(Rtl::Trim(valor)));
            break;
        case 3:
            ini.WriteString(secao, chave, Rtl::DateToStr(Rtl::StrToDate(Rtl::Trim(valor))));
            break;
        case 4: {
            const auto h = LeHora(valor);
            if (!h)
                return false;
            ini.WriteString(secao, chave, HoraTexto(*h));
            break;
        }
        case 5:
            ini.WriteString(secao, chave, Rtl::DateTimeToStr(Rtl::StrToDateTime(Rtl::Trim(valor))));
            break;
        case 6: {
            // Takes True or False in any case, else a whole number where anything but 0 is true;
            // other texts throw in StrToInt.
            const QString v = Rtl::Trim(valor);
            bool b = false;
            if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                b = true;
            else if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                b = false;
            else
                b = Rtl::StrToInt(v) != 0;
            ini.WriteBool(secao, chave, b);
            break;
        }
        default:
            return false;
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QString LeConfigForm(const QString &pasta, const QWidget &form, const QString &chave, int tipo)
{
    const TIniFile ini(ArquivoForm(pasta, form));
    const QString secao = form.objectName();
    const QString texto = ini.ReadString(secao, chave, QString());
    switch (tipo) {
    case 0:
        return texto;
    case 1:
        return QString::number(ini.ReadInteger(secao, chave, 0));
    case 2:
        return Rtl::FloatToStr(ini.ReadFloat(secao, chave, 0));
    case 3: {
        TDateTime d = 0;
        // The fallback is computed at each call, so a missing date reads differently on another
        // day.
        return Rtl::DateToStr(Rtl::TryStrToDate(Rtl::Trim(texto), d) ? d : Rtl::Date());
    }
    case 4: {
        const auto h = LeHora(texto);
        return HoraTexto(h ? *h : Rtl::Now());
    }
    case 5: {
        TDateTime d = 0;
        return Rtl::DateTimeToStr(Rtl::TryStrToDateTime(Rtl::Trim(texto), d) ? d : Rtl::Now());
    }
    case 6:
        // Written as a word, which GravaConfigForm accepts back for this kind.
        return Rtl::BoolToStr(ini.ReadBool(secao, chave, false), true);
    default:
        return {};
    }
}

}  // namespace Ui
