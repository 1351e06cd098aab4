#pragma once
// TIniFile as Windows writes it: sections and keys kept in file order, no quoting or escaping,
// CP1252 on disk with CRLF line ends, every write goes to disk at once, a missing file reads as defaults.
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <optional>

class TIniFile {
public:
    explicit TIniFile(const QString &fileName);
    const QString &FileName() const { return FFileName; }

    // Mode for a file that a write creates (an existing file keeps its mode). Default: 0644.
    void SetCreatePermissions(QFileDevice::Permissions perms);

    QString ReadString(const QString &section, const QString &ident, const QString &def) const;
    int ReadInteger(const QString &section, const QString &ident, int def) const;  // StrToIntDef rules
    bool ReadBool(const QString &section, const QString &ident, bool def) const;   // any non-zero integer is true
    double ReadFloat(const QString &section, const QString &ident, double def) const;
    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);
    void WriteBool(const QString &section, const QString &ident, bool value);  // "1" / "0"
    void WriteFloat(const QString &section, const QString &ident, double value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const;  // key names in file order
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &ident);

private:
    QString FFileName;
    QFileDevice::Permissions FCreatePerms;
};
