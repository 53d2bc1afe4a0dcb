/*
 * Reads a file's version record once, in the constructor, and derives shorter version and date
 * texts from the stored strings on request. Without a record the version fields hold kNoFileInfo,
 * and the version methods recognise that state by testing FsProductVersion. The modification time
 * is not stored but read again at each call.
 */
#include "common/ifileinfo.h"

#include "platform/formats.h"
#include "platform/versionrecord.h"

#include <QFileInfo>
#include <QStringList>

namespace tavo::common {

TIFileInfo::TIFileInfo(const QString &AFileName) : FsFileName(AFileName)
{
    // The order must match names[] below, because both arrays are paired by index.
    QString *const fields[] = {&FsCompanyName,    &FsFileDescription,  &FsFileVersion, &FsInternalName,
                               &FsLegalCopyright, &FsLegalTrademarks, &FsOriginalFilename,
                               &FsProductName,    &FsProductVersion,   &FsComments};
    const auto record = platform::readVersionRecord(AFileName);
    if (!record) {
        for (QString *f : fields)
            *f = kNoFileInfo;
        return;
    }
    // Language 0x0409 with code page 1252 (0x04E4) gives "040904E4": eight upper-case hex digits,
    // zero-filled.
    const QString key =
        QStringLiteral("%1").arg(quint32(record->language) * 65536u + record->codePage, 8, 16, QChar(u'0')).toUpper();
    static const char *const names[] = {"CompanyName",      "FileDescription", "FileVersion", "InternalName",
                                        "LegalCopyright",   "LegalTrademarks", "OriginalFilename",
                                        "ProductName",      "ProductVersion",  "Comments"};
    for (size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = record->query(QStringLiteral("StringFileInfo\\") + key + u'\\' + QLatin1String(names[i]));
}

QString TIFileInfo::versionParts(std::initializer_list<int> positions) const
{
    if (FsProductVersion == kNoFileInfo)
        return kNoFileInfo;
    const QStringList parts = FsFileVersion.split(u'.');
    QStringList picked;
    for (int p : positions)
        if (p < parts.size())
            picked << parts[p];
    return picked.join(u'.');
}

QString TIFileInfo::aiVersion() const
{
    // Tested here as well, since the marker would otherwise come back as both major and minor and
    // be joined to itself.
    if (FsProductVersion == kNoFileInfo)
        return kNoFileInfo;
    const QString major = versionParts({0});
    const QString minor = versionParts({1});
    if (major.isEmpty() || minor.isEmpty())
        return {};
    // Pads but never cuts: "3" becomes "03", "123" stays.
    return major + u'.' + minor.rightJustified(2, u'0');
}

QString TIFileInfo::aiRelease() const
{
    return versionParts({2});
}

QString TIFileInfo::aiBuild() const
{
    return versionParts({3});
}

QDateTime TIFileInfo::aiFileDate() const
{
    // A file that does not exist gives an invalid date.
    return QFileInfo(FsFileName).lastModified();
}

QString TIFileInfo::aiFileDateString() const
{
    return platform::formats::dateToStr(aiFileDate().date());
}

QString TIFileInfo::aiFileTimeString() const
{
    return platform::formats::timeToStr(aiFileDate().time());
}

QString TIFileInfo::versionCaption() const
{
    return QStringLiteral("     Ver.%1 (%2) ").arg(aiFileVersion(), aiFileDateString());
}

} // namespace tavo::common
