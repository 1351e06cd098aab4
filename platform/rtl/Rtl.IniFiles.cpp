/*
 * Reads and edits ini files as plain lists of lines. Nothing is cached: each read loads the file
 * again, so a change made elsewhere shows at the next call. A write takes the process-wide lock,
 * loads the lines, edits the few it concerns and saves the whole file, so comments and the order
 * of other lines survive. The text form that Load reports must be handed on to Save. Readers take
 * no lock; they rely on Save swapping the file in by a rename.
 */
#include "Rtl.IniFiles.h"

#include "Rtl.Cp1252.h"
#include "Rtl.SysUtils.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TLines = QStringList;

// The file's lines; how its text was held (CP1252, or UTF-8 after an editor's byte-order mark) in
// `form`, for a write to keep.
TLines Load(const QString &fileName, Rtl::TTextFileForm *form = nullptr)
{
    // Set before the file is opened, so a file that does not exist yet is created as CP1252.
    if (form) *form = Rtl::TTextFileForm::Cp1252;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = Rtl::FromTextFile(f.readAll(), form);
    // Both line ends are accepted here; Save writes CRLF for each line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    TLines lines = text.split(QLatin1Char('\n'));
    // Text that ends in a line end splits into one extra empty item; left in, it would add a blank
    // line at each save.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();  // the final line end
    return lines;
}

bool SectionName(const QString &line, QString &name)
{
    const QString t = Rtl::TrimLeft(line);
    if (!t.startsWith(QLatin1Char('['))) return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    // Without a closing bracket the name is the rest of the line; text after the bracket is
    // ignored, so "[ Db ] x" names "Db".
    name = Rtl::Trim(t.mid(1, close < 0 ? -1 : close - 1));
    return true;
}

bool KeyValue(const QString &line, QString &key, QString &value)
{
    const QString t = Rtl::TrimLeft(line);
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('['))) return false;
    // Splits at the first '=', so "a=b=c" is key "a" with value "b=c". A line without '=' is no
    // entry.
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0) return false;
    key = Rtl::TrimRight(t.left(eq));
    value = Rtl::Trim(t.mid(eq + 1));
    return true;
}

// Read-modify-write of a file is one step for every TIniFile of the process (threads included).
std::mutex &WriteLock()
{
    // A function-local static is built on first use, and that is thread-safe, so the lock also
    // works for objects created during program start.
    static std::mutex m;
    return m;
}

bool Same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The first section of that name: [header line, end) where end is the next header or the end.
bool FindSection(const TLines &lines, const QString &section, qsizetype &header, qsizetype &end)
{
    QString name;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!SectionName(lines[i], name) || !Same(name, section)) continue;
        header = i;
        // The outputs are set only when the section is found, so callers must test the result
        // before using them. The inner loop overwrites name, which no longer matters once the
        // match is made.
        end = i + 1;
        while (end < lines.size() && !SectionName(lines[end], name)) ++end;
        return true;
    }
    return false;
}

// Line of the first entry of that key in the first section of that name, or -1.
qsizetype FindKey(const TLines &lines, const QString &section, const QString &ident, QString *value = nullptr)
{
    qsizetype header, end;
    // A later section of the same name is not searched, so its keys stay hidden behind the first.
    if (!FindSection(lines, section, header, end)) return -1;
    QString key, v;
    for (qsizetype i = header + 1; i < end; ++i)
        if (KeyValue(lines[i], key, v) && Same(key, ident)) {
            if (value) *value = v;
            return i;
        }
    return -1;
}

mode_t ModeOf(QFileDevice::Permissions p)
{
    // Qt keeps separate flags for owner and user; either one sets the owner bit. The default
    // permissions of TIniFile come out as 0644.
    mode_t m = 0;
    if (p & (QFileDevice::ReadOwner | QFileDevice::ReadUser)) m |= S_IRUSR;
    if (p & (QFileDevice::WriteOwner | QFileDevice::WriteUser)) m |= S_IWUSR;
    if (p & (QFileDevice::ExeOwner | QFileDevice::ExeUser)) m |= S_IXUSR;
    if (p & QFileDevice::ReadGroup) m |= S_IRGRP;
    if (p & QFileDevice::WriteGroup) m |= S_IWGRP;
    if (p & QFileDevice::ExeGroup) m |= S_IXGRP;
    if (p & QFileDevice::ReadOther) m |= S_IROTH;
    if (p & QFileDevice::WriteOther) m |= S_IWOTH;
    if (p & QFileDevice::ExeOther) m |= S_IXOTH;
    return m;
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write(2) may take fewer bytes than offered, so the loop goes on from where it stopped; a
        // signal that interrupts it is no failure.
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Replaces the file as a whole: a crash leaves the old file or the new one, never half of one.
// The temporary file is created by open(2) with the final mode (a new file's creation mode,
// or the mode an existing file already has), so no moment shows the contents more widely.
void Save(const QString &fileName, mode_t createMode, const TLines &lines, Rtl::TTextFileForm form)
{
    QString text;
    for (const QString &l : lines) text.append(l).append(QLatin1String("\r\n"));
    const QByteArray bytes = Rtl::ToTextFile(text, form);

    QString target = fileName;
    const QFileInfo info(fileName);
    // A rename onto a link would replace the link itself, so the file it points to becomes the
    // target and the link stays.
    if (info.isSymLink() && info.exists()) target = info.canonicalFilePath();
    const QByteArray path = QFile::encodeName(target);
    mode_t mode = createMode;
    struct stat st{};
    const bool existed = ::stat(path.constData(), &st) == 0;
    if (existed) mode = st.st_mode & 07777;

    const auto fail = [&] { throw EIniFileException(QStringLiteral("Unable to write to ") + fileName); };
    QByteArray tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The temporary file lies beside the target because rename works only within one file
        // system. O_EXCL refuses a name already in use, such as one left by a crash, and the next
        // attempt number is tried.
        tmp = path + ".tmp" + QByteArray::number(::getpid()) + "_" + QByteArray::number(attempt);
        fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // Errors other than a taken name, such as a missing directory, would repeat at each
        // attempt, so they end it at once.
        if (fd < 0 && errno != EEXIST) fail();
    }
    if (fd < 0) fail();
    // A new file gets the creation mode as narrowed by the umask; an existing one keeps exactly its own.
    const bool ok = WriteAll(fd, bytes) && (!existed || ::fchmod(fd, mode) == 0) && ::fsync(fd) == 0;
    // close comes first in the condition, so the descriptor is released whatever happened before,
    // and its own error still stops the rename. The data was synced earlier, so the name does not
    // move to contents that have not reached the disk. On failure the temporary file is removed
    // and the old file stays.
    if (::close(fd) != 0 || !ok || ::rename(tmp.constData(), path.constData()) != 0) {
        ::unlink(tmp.constData());
        fail();
    }
}

}  // namespace

TIniFile::TIniFile(const QString &fileName)
    : FFileName(fileName),
      FCreatePerms(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser |
                   QFileDevice::ReadGroup | QFileDevice::ReadOther)
{
}

void TIniFile::SetCreatePermissions(QFileDevice::Permissions perms) { FCreatePerms = perms; }

QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &def) const
{
    QString value;
    // The default stands in for a missing key only; a key with nothing after '=' returns empty
    // text.
    if (FindKey(Load(FFileName), section, ident, &value) < 0)
        return def;
    // Windows drops one pair of quotes that encloses the whole value.
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        return value.mid(1, value.size() - 2);
    return value;
}

int TIniFile::ReadInteger(const QString &section, const QString &ident, int def) const
{
    // The empty default is no valid integer, so a missing key, an empty value and a malformed one
    // all end in def.
    return Rtl::StrToIntDef(ReadString(section, ident, QString()), def);
}

bool TIniFile::ReadBool(const QString &section, const QString &ident, bool def) const
{
    // Text such as "True" is no integer, so it gives def.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString &section, const QString &ident, double def) const
{
    return Rtl::StrToFloatDef(ReadString(section, ident, QString()), def);
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    // The mutex is not recursive: code that holds it must work with Load and Save and not call
    // another writing method.
    const std::lock_guard lock(WriteLock());
    Rtl::TTextFileForm form = Rtl::TTextFileForm::Cp1252;
    TLines lines = Load(FFileName, &form);
    const qsizetype at = FindKey(lines, section, ident);
    if (at >= 0) {
        // Keep the key as the file spells it; only the value changes.
        QString key, old;
        // Leading blanks and those around '=' are not kept: "  Port = 1" is written back as
        // "Port=2".
        KeyValue(lines[at], key, old);
        lines[at] = key + QLatin1Char('=') + value;
    } else {
        qsizetype header, end;
        if (FindSection(lines, section, header, end)) {
            // The new key goes below the last non-blank line of the section, so blank lines before
            // the next header stay where they separate the two. The loop stops at the header,
            // which keeps an empty section intact.
            qsizetype after = end;
            while (after > header + 1 && Rtl::Trim(lines[after - 1]).isEmpty()) --after;
            lines.insert(after, ident + QLatin1Char('=') + value);
        } else {
            lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            lines.append(ident + QLatin1Char('=') + value);
        }
    }
    Save(FFileName, ModeOf(FCreatePerms), lines, form);
}

void TIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    WriteString(section, ident, Rtl::FloatToStr(value));
}

bool TIniFile::SectionExists(const QString &section) const { return !ReadSection(section).isEmpty(); }

bool TIniFile::ValueExists(const QString &section, const QString &ident) const
{
    // A key with an empty value counts as existing.
    return FindKey(Load(FFileName), section, ident) >= 0;
}

QStringList TIniFile::ReadSections() const
{
    QStringList out;
    QString name;
    // When names differ only in case, the first spelling is the one listed.
    for (const QString &l : Load(FFileName))
        if (SectionName(l, name) && !out.contains(name, Qt::CaseInsensitive)) out.append(name);
    return out;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    const TLines lines = Load(FFileName);
    QStringList out;
    qsizetype header, end;
    if (!FindSection(lines, section, header, end)) return out;
    QString key, value;
    for (qsizetype i = header + 1; i < end; ++i)
        if (KeyValue(lines[i], key, value) && !out.contains(key, Qt::CaseInsensitive)) out.append(key);
    return out;
}

void TIniFile::EraseSection(const QString &section)
{
    const std::lock_guard lock(WriteLock());
    Rtl::TTextFileForm form = Rtl::TTextFileForm::Cp1252;
    TLines lines = Load(FFileName, &form);
    qsizetype header, end;
    // With nothing to remove the file is not written, so a missing file is not created.
    if (!FindSection(lines, section, header, end)) return;
    // Comments and blank lines up to the next header go too. A later section of the same name then
    // becomes the first and shows in reads.
    lines.remove(header, end - header);
    Save(FFileName, ModeOf(FCreatePerms), lines, form);
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    const std::lock_guard lock(WriteLock());
    Rtl::TTextFileForm form = Rtl::TTextFileForm::Cp1252;
    TLines lines = Load(FFileName, &form);
    const qsizetype at = FindKey(lines, section, ident);
    if (at < 0) return;
    // Removes the first entry of that key; a duplicate further down the section becomes the one
    // that is read.
    lines.removeAt(at);
    Save(FFileName, ModeOf(FCreatePerms), lines, form);
}
