/*
 * Exercises loadKeys on a key file in a folder private to each test: made on first use, agreed on
 * by simultaneous callers, read as it stands when present, refused with KeyFileError when damaged.
 * FoldersFixture points TAVO_WINDIR at that folder before a test body runs, so each test starts
 * without a key file. Three of the tests inspect the file or its folder as well as the returned
 * keys.
 */
#include "platform/keyfile.h"

#include "tests/platform/scoped_env.h"

#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

#include <thread>
#include <vector>

namespace tp = tavo::platform;

namespace {

class KeyFileTest : public tavo::test::FoldersFixture
{
};

TEST_F(KeyFileTest, FirstUseMakesAPrivateFileWithRandomKeysThatLaterUsesRead)
{
    EXPECT_EQ(tp::keyFilePath(), winDir() + "/tavo.key");
    const tp::TavoKeys a = tp::loadKeys();
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(tp::keyFilePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(a.mixingText.size(), 15);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{8}$").match(a.textKey).hasMatch()) << a.textKey.toStdString();
    for (int o : a.offsets)
        EXPECT_NE(o, 0);

    const tp::TavoKeys b = tp::loadKeys();
    EXPECT_EQ(a.mixingText, b.mixingText);
    EXPECT_EQ(a.offsets, b.offsets);
    EXPECT_EQ(a.textKey, b.textKey);
}

TEST_F(KeyFileTest, ProgramsStartingTogetherAgreeOnOneSet)
{
    // Sized before the threads start, so each one writes its own element and no reallocation moves
    // it.
    std::vector<tp::TavoKeys> got(8);
    std::vector<std::thread> threads;
    for (auto &k : got)
        threads.emplace_back([&k] { k = tp::loadKeys(); });
    for (auto &t : threads)
        t.join();
    for (const auto &k : got) {
        EXPECT_EQ(k.mixingText, got[0].mixingText);
        EXPECT_EQ(k.textKey, got[0].textKey);
    }
    // The exact listing also fails if a caller leaves a visible temporary or lock file beside the
    // key file.
    EXPECT_EQ(QDir(winDir()).entryList(QDir::Files), QStringList{"tavo.key"});
}

TEST_F(KeyFileTest, ACopiedFileIsUsedAsItStands)
{
    QFile f(winDir() + "/tavo.key");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[KEYS]\r\nMIXING_TEXT=ABCDEFGHIJKLMNO\r\nOFFSETS=1,2,3,4,5,6,7,8,9,10,11,12,13,14,-15\r\nTEXT_KEY=Key12345\r\n");
    f.close();
    const tp::TavoKeys k = tp::loadKeys();
    EXPECT_EQ(k.mixingText, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(k.offsets[14], -15);
    EXPECT_EQ(k.textKey, "Key12345");
}

TEST_F(KeyFileTest, ADamagedFileIsReportedAndNeverReplaced)
{
    // Five characters where a generated file has 15, two offsets, and no TEXT_KEY line.
    const QByteArray damaged = "[KEYS]\r\nMIXING_TEXT=short\r\nOFFSETS=1,2\r\n";
    QFile f(winDir() + "/tavo.key");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(damaged);
    f.close();
    EXPECT_THROW(tp::loadKeys(), tp::KeyFileError);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), damaged);
}

} // namespace
