#pragma once
// Profile files with the rules of the old platform's profile-file functions:
// section and key names compared without case, values taken raw (blanks at
// either end trimmed, no quoting, no escapes), an absent key gives the
// caller's default and a present empty one the empty text. Every call opens
// the file, does its work and closes it, so a value written by one part of a
// program is seen by the next reader. Files are in Windows-1250 with CR LF
// line ends; a write replaces or adds exactly one line and keeps every other
// byte of the file, malformed lines included. Writes go through a temporary
// file renamed over the original, so a failed write leaves the file as it was.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tavo::platform {

class IniFile
{
public:
    explicit IniFile(QString fileName);

    const QString &fileName() const { return m_fileName; }

    QString readString(const QString &section, const QString &key, const QString &def) const;
    // Integer value; a value that is not a whole number gives def.
    int readInteger(const QString &section, const QString &key, int def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;

    // False when the file cannot be written (it is then left as it was) or
    // when the text cannot be carried by a line of the file (see canHold).
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList readSections() const;
    // Key names of a section, in file order.
    QStringList readSection(const QString &section) const;
    QList<QPair<QString, QString>> readSectionValues(const QString &section) const;

    bool deleteKey(const QString &section, const QString &key);
    bool eraseSection(const QString &section);

    // Why the last write of this object failed (empty after a success).
    const QString &lastError() const { return m_lastError; }

    // True when value written to a key reads back unchanged: no CR, LF or
    // NUL, no blank or tab at either end, every character in Windows-1250.
    static bool canHold(const QString &value);

private:
    QString m_fileName;
    QString m_lastError;
};

} // namespace tavo::platform
