/*
 * Checks what TIFileInfo reports for files whose version record is known: the running test binary,
 * a probe built with another translation, a copy with a fixed date and a text file without a
 * record. The expected strings repeat the version data of these binaries, so a change to that data
 * has to be made here too.
 */
#include "common/ifileinfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tavo::common::TIFileInfo;

namespace {

TEST(TIFileInfo, ReadsEveryFieldOfTheRecord)
{
    const TIFileInfo fi(QCoreApplication::applicationFilePath());
    EXPECT_EQ(fi.FsFileName, QCoreApplication::applicationFilePath());
    EXPECT_EQ(fi.aiCompanyName(), "QTV Velkora");
    EXPECT_EQ(fi.aiFileDescription(), "common tests");
    EXPECT_EQ(fi.aiFileVersion(), "2.3.4.5");
    EXPECT_EQ(fi.aiInternalName(), "test_common");
    EXPECT_EQ(fi.aiLegalCopyright(), "Copyright (C) QTV Velkora");
    EXPECT_EQ(fi.aiLegalTrademarks(), "");
    EXPECT_EQ(fi.aiOriginalFilename(), "test_common");
    EXPECT_EQ(fi.aiProductName(), "TAVO");
    EXPECT_EQ(fi.aiProductVersion(), "2.3.4.5");
    EXPECT_EQ(fi.aiComments(), "built for the tests");
    // The file version is split in three: 2.3 becomes 2.03 with the minor part padded to two
    // digits, then 4 is the release and 5 the build.
    EXPECT_EQ(fi.aiVersion(), "2.03");
    EXPECT_EQ(fi.aiRelease(), "4");
    EXPECT_EQ(fi.aiBuild(), "5");
}

TEST(TIFileInfo, TwoPartVersionInAnotherTranslation)
{
    // Built with language 0424 and code page 04E2: key 042404E2, no Comments entry.
    const TIFileInfo fi(QStringLiteral(VERSION_PROBE));
    EXPECT_EQ(fi.aiFileVersion(), "7.0");
    EXPECT_EQ(fi.aiVersion(), "7.00");
    // 7.0 has no third or fourth part, so these stay empty rather than 0.
    EXPECT_EQ(fi.aiRelease(), "");
    EXPECT_EQ(fi.aiBuild(), "");
    EXPECT_EQ(fi.aiOriginalFilename(), "probe.exe");
    EXPECT_EQ(fi.aiComments(), "");
}

TEST(TIFileInfo, DateAndCaptionText)
{
    QTemporaryDir dir;
    const QString copy = dir.path() + "/program";
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime when(QDate(2024, 3, 7), QTime(14, 5, 9));
    // Set before fi is built, so that date, time and caption have fixed expected texts.
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    const TIFileInfo fi(copy);
    EXPECT_EQ(fi.aiFileDate(), when);
    EXPECT_EQ(fi.aiFileDateString(), "07.03.2024");
    EXPECT_EQ(fi.aiFileTimeString(), "14:05:09");
    EXPECT_EQ(fi.versionCaption(), "     Ver.2.3.4.5 (07.03.2024) ");
}

TEST(TIFileInfo, AFileWithoutRecordSaysNoFileInfo)
{
    QTemporaryDir dir;
    const QString plain = dir.path() + "/plain.txt";
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no version here");
    f.close();
    const TIFileInfo fi(plain);
    for (const QString &v : {fi.aiCompanyName(), fi.aiFileDescription(), fi.aiFileVersion(), fi.aiInternalName(),
                             fi.aiLegalCopyright(), fi.aiLegalTrademarks(), fi.aiOriginalFilename(),
                             fi.aiProductName(), fi.aiProductVersion(), fi.aiComments(), fi.aiVersion(),
                             fi.aiRelease(), fi.aiBuild()})
        EXPECT_EQ(v, "No file info.");
    // Only the start is compared, because the date in brackets is the file's own, here the day of
    // the test run.
    EXPECT_TRUE(fi.versionCaption().startsWith("     Ver.No file info. ("));
}

} // namespace
