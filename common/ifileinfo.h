#pragma once
// Version information and date of a file: the version record the build
// embedded in it (platform/versionrecord.h) and its modification time.
#include <QDateTime>
#include <QString>

namespace tavo::common {

class TIFileInfo
{
public:
    static inline const QString kNoFileInfo = QStringLiteral("No file info.");

    explicit TIFileInfo(const QString &AFileName);

    QString aiCompanyName() const { return FsCompanyName; }
    QString aiFileDescription() const { return FsFileDescription; }
    QString aiFileVersion() const { return FsFileVersion; }
    QString aiInternalName() const { return FsInternalName; }
    QString aiLegalCopyright() const { return FsLegalCopyright; }
    QString aiLegalTrademarks() const { return FsLegalTrademarks; }
    QString aiOriginalFilename() const { return FsOriginalFilename; }
    QString aiProductName() const { return FsProductName; }
    QString aiProductVersion() const { return FsProductVersion; }
    QString aiComments() const { return FsComments; }

    // "major.minor" with the minor part at least two digits ("2.3.4.5" -> "2.03").
    QString aiVersion() const;
    QString aiRelease() const;
    QString aiBuild() const;
    QDateTime aiFileDate() const;
    QString aiFileDateString() const;
    QString aiFileTimeString() const;

    // "     Ver.%s (%s) " with the file version and the file date.
    QString versionCaption() const;

    QString FsFileName;
    QString FsCompanyName;
    QString FsFileDescription;
    QString FsFileVersion;
    QString FsInternalName;
    QString FsLegalCopyright;
    QString FsLegalTrademarks;
    QString FsOriginalFilename;
    QString FsProductName;
    QString FsProductVersion;
    QString FsComments;

private:
    // The file version's parts at the given positions, joined by ".".
    QString versionParts(std::initializer_list<int> positions) const;
};

} // namespace tavo::common
