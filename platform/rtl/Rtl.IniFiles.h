#pragma once
// TIniFile as Windows writes it: sections and keys kept in file order, no quoting or escaping,
// CP1252 on disk with CRLF line ends, every write goes to disk at once, a missing file reads as defaults.
// A file an editor saved with a UTF-8 byte-order mark reads without it, as UTF-8 where it is valid
// UTF-8; one saved as UTF-16 ("Unicode") reads by its mark; a write keeps the form it was read in.
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <optional>

#include "Rtl.Exception.h"

// A write that cannot reach the disk: "Unable to write to <file>".
class EIniFileException : public Exception { using Exception::Exception; };

class TIniFile {
public:
    explicit TIniFile(const QString &fileName);
    const QString &FileName() const { return FFileName; }

    // Mode for a file that a write creates (an existing file keeps its mode). Default: 0644.
    // The file is replaced through a temporary file that never has a wider mode than this.
    void SetCreatePermissions(QFileDevice::Permissions perms);

    QString ReadString(const QString &section, const QString &ident, const QString &def) const;
    int ReadInteger(const QString &section, const QString &ident, int def) const;  // StrToIntDef rules
    bool ReadBool(const QString &section, const QString &ident, bool def) const;   // any non-zero integer is true
    double ReadFloat(const QString &section, const QString &ident, double def) const;
    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);
    void WriteBool(const QString &section, const QString &ident, bool value);  // "1" / "0"
    void WriteFloat(const QString &section, const QString &ident, double value);

    bool SectionExists(const QString &section) const;  // a section with no keys counts as missing
    bool ValueExists(const QString &section, const QString &ident) const;
    QStringList ReadSections() const;  // names in file order, each once
    QStringList ReadSection(const QString &section) const;  // key names in file order, each once
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &ident);

private:
    QString FFileName;
    QFileDevice::Permissions FCreatePerms;
};
