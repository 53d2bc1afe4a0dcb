/*
 * Checks IniFile against the exact bytes it leaves on disk. Most tests put raw bytes in place,
 * read or write through IniFile, and compare the file itself, so that line ends, spelling, order
 * and unreadable lines are covered and not just the values read back. The last two go further:
 * threads write to one file at the same time, and random files check that a write disturbs no
 * other key.
 */
#include "platform/inifile.h"

#include "tests/platform/scoped_env.h"

#include <QFile>
#include <QMap>
#include <QRandomGenerator>

#include <sys/stat.h>

#include <thread>
#include <vector>

using tavo::platform::IniFile;

namespace {

// put() and bytes() go around IniFile, so its reading and writing cannot hide each other's errors.
// A failed ASSERT in put() leaves put() alone and not the test that called it, and bytes() gives
// the same empty result for a missing file as for an empty one.
class IniFileTest : public tavo::test::FoldersFixture
{
protected:
    QString path() const { return winDir() + QStringLiteral("/MONITOR.INI"); }
    void put(const QByteArray &bytes) const
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray bytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(IniFileTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt)
{
    IniFile ini(path());
    EXPECT_EQ(ini.readString("MONITOR", "CURR_SHRANI", "N"), "N");
    EXPECT_EQ(ini.readInteger("PL/SQL", "CURR_MIN_TOP", 7), 7);
    EXPECT_FALSE(ini.sectionExists("MONITOR"));
    EXPECT_FALSE(QFile::exists(path()));

    ASSERT_TRUE(ini.writeString("PL/SQL", "CURR_DIR", "x"));
    ASSERT_TRUE(ini.writeString("PL/SQL", "CURR_USER", "DARV"));
    ASSERT_TRUE(ini.writeString("MONITOR", "CURR_SHRANI", "YRI4"));
    // Keys go to the end of their section and a new section to the end of the file, with \r\n as
    // the line end of a new file.
    EXPECT_EQ(bytes(), QByteArray("[PL/SQL]\r\nCURR_DIR=x\r\nCURR_USER=DARV\r\n[MONITOR]\r\nCURR_SHRANI=YRI4\r\n"));
}

TEST_F(IniFileTest, NamesIgnoreCaseAndPlSqlIsAPlainSection)
{
    IniFile ini(path());
    ASSERT_TRUE(ini.writeString("PL/SQL", "Curr_Dir", "a"));
    EXPECT_EQ(ini.readString("pl/sql", "CURR_DIR", "def"), "a");
    ASSERT_TRUE(ini.writeString("pl/sql", "CURR_DIR", "b"));
    // The key is found whatever its case, and the spelling already in the file stays.
    EXPECT_EQ(bytes(), QByteArray("[PL/SQL]\r\nCurr_Dir=b\r\n"));
    EXPECT_EQ(ini.readSections(), QStringList{"PL/SQL"});
}

TEST_F(IniFileTest, PresentEmptyKeyGivesEmptyTextAndValuesAreRaw)
{
    put("[S]\r\nEMPTY=\r\n  SPACED  =  a \"b\" ; c  \r\nQUOTED='x'\r\nEQ=a=b\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readString("S", "EMPTY", "default"), "");
    EXPECT_TRUE(ini.valueExists("S", "EMPTY"));
    // Blanks around the key and the value are cut, while quotes and a semicolon inside the value
    // belong to it.
    EXPECT_EQ(ini.readString("S", "spaced", ""), "a \"b\" ; c");
    EXPECT_EQ(ini.readString("S", "QUOTED", ""), "'x'");
    EXPECT_EQ(ini.readString("S", "EQ", ""), "a=b");
    EXPECT_EQ(ini.readString("S", "ABSENT", "default"), "default");
}

TEST_F(IniFileTest, FirstSectionAndFirstKeyWin)
{
    put("[A]\nK=1\nK=2\n[a]\nK=3\nL=4\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readString("A", "K", ""), "1");
    // The second [a] is not merged into [A], so its L stays out of reach.
    EXPECT_EQ(ini.readString("A", "L", "none"), "none");
}

TEST_F(IniFileTest, MalformedLinesAreSkippedAndKeptByWrites)
{
    // "[unclosed" opens no section, so A=1 below it still belongs to [S].
    const QByteArray before = QByteArrayLiteral(
        "orphan=1\r\n"
        "[S]\r\n"
        "no equals sign here\r\n"
        "[unclosed\r\n"
        "A=1\r\n"
        "\x01\xff\x81\x00garbage=\x90\x9d\r\n"
        "; comment=x\r\n"
        "=novalue\r\n"
        "\r\n"
        "[T]\n"
        "B=2");
    // Guards the data itself: a plain C string would have ended at the zero byte.
    ASSERT_TRUE(before.contains('\0'));
    put(before);
    IniFile ini(path());
    EXPECT_EQ(ini.readString("S", "A", ""), "1");
    EXPECT_EQ(ini.readString("S", "orphan", "-"), "-");
    EXPECT_EQ(ini.readString("S", "; comment", "-"), "-");
    EXPECT_EQ(ini.readString("unclosed", "A", "-"), "-");
    EXPECT_EQ(ini.readString("T", "B", ""), "2");

    ASSERT_TRUE(ini.writeString("S", "NEW", "v"));
    QByteArray expected = before;
    // The new line goes right behind A=1, five bytes long, and not behind the garbage and comment
    // lines that close the section.
    expected.insert(expected.indexOf("A=1\r\n") + 5, "NEW=v\r\n");
    EXPECT_EQ(bytes(), expected);

    ASSERT_TRUE(ini.writeString("S", "A", "changed"));
    expected.replace("A=1\r\n", "A=changed\r\n");
    EXPECT_EQ(bytes(), expected);

    ASSERT_TRUE(ini.writeString("T", "C", "3"));  // last line had no line end
    // The missing line end has to be added first, or the result would read B=2C=3.
    expected += "\r\nC=3\r\n";
    EXPECT_EQ(bytes(), expected);

    ASSERT_TRUE(ini.writeString("U", "D", "4"));
    expected += "[U]\r\nD=4\r\n";
    EXPECT_EQ(bytes(), expected);
}

TEST_F(IniFileTest, ReplacingAValueKeepsTheLineEndOfThatLine)
{
    put("[S]\nA=1\nB=2\n");
    IniFile ini(path());
    ASSERT_TRUE(ini.writeString("S", "A", "x"));
    EXPECT_EQ(bytes(), QByteArray("[S]\nA=x\nB=2\n"));
}

TEST_F(IniFileTest, TextIsWindows1250)
{
    IniFile ini(path());
    ASSERT_TRUE(ini.writeString("RFS", "CURR_OWNER", QStringLiteral("Prekliči šŽ")));
    EXPECT_EQ(bytes(), QByteArray("[RFS]\r\nCURR_OWNER=Prekli\xe8i \x9a\x8e\r\n"));
    EXPECT_EQ(ini.readString("rfs", "curr_owner", ""), QStringLiteral("Prekliči šŽ"));
}

TEST_F(IniFileTest, ValuesALineCannotCarryAreRefusedAndNothingIsWritten)
{
    put("[S]\r\nA=1\r\n");
    IniFile ini(path());
    // A line end would start a new line, and outer blanks would be lost on reading; the last value
    // has no place in Windows-1250.
    for (const QString &bad : {QStringLiteral("a\r\nB=evil"), QStringLiteral("a\nb"), QStringLiteral(" lead"),
                               QStringLiteral("trail\t"), QString(QChar(0)) + "x", QStringLiteral("\u4e2d")}) {
        EXPECT_FALSE(IniFile::canHold(bad)) << bad.toStdString();
        EXPECT_FALSE(ini.writeString("S", "A", bad));
        EXPECT_FALSE(ini.lastError().isEmpty());
    }
    // "]" would close the header early, and "=" would end the key early.
    EXPECT_FALSE(ini.writeString("S]", "A", "1"));
    EXPECT_FALSE(ini.writeString("S", "A=B", "1"));
    EXPECT_FALSE(ini.writeString("S", "", "1"));
    EXPECT_EQ(bytes(), QByteArray("[S]\r\nA=1\r\n"));
    EXPECT_TRUE(IniFile::canHold(QStringLiteral("a b=c;č")));
}

TEST_F(IniFileTest, AFileThatCannotBeWrittenReportsFailureAndLosesNothing)
{
    const QByteArray before = "[S]\r\nA=1\r\n";
    put(before);
    // Replacing a file by renaming needs only the folder's permission, so the file's own mode has
    // to be respected separately.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0444), 0);
    IniFile ini(path());
    EXPECT_FALSE(ini.writeString("S", "A", "2"));
    EXPECT_FALSE(ini.writeString("S", "B", "2"));
    EXPECT_FALSE(ini.lastError().isEmpty());
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(ini.readString("S", "A", ""), "1");

    // /dev/null is no folder, so nothing can be created below it.
    IniFile nowhere(QStringLiteral("/dev/null/MONITOR.INI"));
    EXPECT_FALSE(nowhere.writeString("S", "A", "1"));
}

TEST_F(IniFileTest, WritesKeepTheFilesModeAndLeaveNoTemporaryFiles)
{
    put("[S]\r\nA=1\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0600), 0);
    IniFile ini(path());
    ASSERT_TRUE(ini.writeString("S", "A", "2"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(winDir()).entryList(QDir::Files), QStringList{"MONITOR.INI"});
}

TEST_F(IniFileTest, SectionListingDeletingAndErasing)
{
    put("[EDITPL]\r\nHFILE1=a\r\nhfile1=dup\r\nHFILE2=b\r\n[X]\r\nK=1\r\n");
    IniFile ini(path());
    // hfile1 repeats HFILE1, so it is not listed, and the first spelling wins.
    EXPECT_EQ(ini.readSection("editpl"), (QStringList{"HFILE1", "HFILE2"}));
    const auto values = ini.readSectionValues("EDITPL");
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[1].second, "b");
    ASSERT_TRUE(ini.deleteKey("EDITPL", "hfile2"));
    // Erasing takes the repeated hfile1 line along, though no listing showed it.
    ASSERT_TRUE(ini.eraseSection("editpl"));
    EXPECT_EQ(bytes(), QByteArray("[X]\r\nK=1\r\n"));
}

TEST_F(IniFileTest, IntegersAndFlags)
{
    // "$" marks a hexadecimal number: $1F is 16 + 15 = 31. "4x" is no number at all, so the
    // default is returned.
    put("[S]\r\nN=42\r\nNEG=-3\r\nHEX=$1F\r\nBAD=4x\r\nB0=0\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readInteger("S", "N", 0), 42);
    EXPECT_EQ(ini.readInteger("S", "NEG", 0), -3);
    EXPECT_EQ(ini.readInteger("S", "HEX", 0), 31);
    EXPECT_EQ(ini.readInteger("S", "BAD", 9), 9);
    EXPECT_FALSE(ini.readBool("S", "B0", true));
    EXPECT_TRUE(ini.readBool("S", "N", false));
}

} // namespace

namespace {

// Each thread has its own IniFile, so no lock inside one object could help. Reading, changing and
// writing must be one step per file, or a writer would put back a copy without another's key; 8
// threads with 10 keys must leave 80.
TEST_F(IniFileTest, ConcurrentWritersLoseNoKey)
{
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t)
        writers.emplace_back([this, t] {
            IniFile ini(path());
            for (int k = 0; k < 10; ++k)
                EXPECT_TRUE(ini.writeString("S", QStringLiteral("K%1_%2").arg(t).arg(k), "v"));
        });
    for (auto &w : writers)
        w.join();
    EXPECT_EQ(IniFile(path()).readSection("S").size(), 80);
}

} // namespace

namespace {

// Files of random bytes drawn from what makes lines, sections and keys: a
// write never fails on them, reads back, and changes no other key.
TEST_F(IniFileTest, RandomFilesSurviveAWrite)
{
    const QByteArray alphabet = QByteArrayLiteral("[]=;\r\n \taAsSkK\0\xff\x81\x8a");
    // The fixed seed makes each run draw the same 300 files, so a failure can be repeated.
    QRandomGenerator rng(1234);
    for (int round = 0; round < 300; ++round) {
        QByteArray data;
        const int n = int(rng.bounded(200));
        for (int i = 0; i < n; ++i)
            data += alphabet[int(rng.bounded(alphabet.size()))];
        put(data);
        IniFile ini(path());
        QMap<QString, QList<QPair<QString, QString>>> before;
        for (const QString &s : ini.readSections())
            before[s.toUpper()] = ini.readSectionValues(s);

        ASSERT_TRUE(ini.writeString("S", "K", "value")) << data.toHex().constData();
        EXPECT_EQ(ini.readString("s", "k", ""), "value");
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            auto after = ini.readSectionValues(it.key());
            auto expected = it.value();
            // K in [S] is the one key the write may change or add, so it is taken out on both
            // sides.
            if (it.key() == "S") {
                const auto isK = [](const QPair<QString, QString> &kv) { return kv.first.toUpper() == "K"; };
                expected.removeIf(isK);
                after.removeIf(isK);
            }
            EXPECT_EQ(after, expected) << data.toHex().constData();
        }
    }
}

} // namespace
