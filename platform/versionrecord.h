#pragma once
// The version record that the build embeds in each program (ELF section
// .tavo_version, see cmake/TavoVersion.cmake), read back from a file: what
// the old platform's version resource held.
#include <QMap>
#include <QString>

#include <optional>

namespace tavo::platform {

struct VersionRecord
{
    // The first translation entry: language and code page.
    quint16 language = 0;
    quint16 codePage = 0;
    // String entries by their full name, "StringFileInfo\<key>\<name>".
    QMap<QString, QString> strings;

    // "StringFileInfo\" + key + "\" + name; the empty text when absent.
    QString query(const QString &path) const { return strings.value(path); }
};

// The record of the file, or nothing when the file cannot be read, is not an
// ELF file, or holds no record. Never throws on a damaged file.
std::optional<VersionRecord> readVersionRecord(const QString &fileName);

// The raw bytes of the record section, empty when there is none.
QByteArray readVersionSection(const QString &fileName);

} // namespace tavo::platform
