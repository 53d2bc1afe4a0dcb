/*
 * Checks how Windows-style paths become ones this system can use: drive and share prefixes
 * replaced, paths split at their last slash, the two program folders found, and names matched on
 * disk regardless of case. The first two tests are tables of strings and touch no files. The
 * others run on FoldersFixture, whose environment variables name the folders and whose temporary
 * root holds the files they create.
 */
#include "platform/paths.h"

#include "tests/platform/scoped_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace tp = tavo::platform;

namespace {

TEST(MapWindowsPath, Table)
{
    const QString home = QDir::homePath();
    const QString tmp = QDir::tempPath();
    const struct
    {
        QString in, out;
    } cases[] = {
        {"c:\\temp\\tkprof.prf", tmp + "/tkprof.prf"},
        {"C:\\TEMP\\tk_rec.prf", tmp + "/tk_rec.prf"},
        {"c:\\temp\\", tmp + "/"},
        {"d:\\velkora\\rfs\\", home + "/velkora/rfs/"},
        {"d:\\velkora\\repl\\log\\", home + "/velkora/repl/log/"},
        {"a:\\sistem.txt", home + "/sistem.txt"},
        {"c:/prenos/tavo_sql.err", home + "/prenos/tavo_sql.err"},
        {"d:\\", home + "/"},
        {"\\\\server\\share\\x.sql", home + "/server/share/x.sql"},
        {"scripts\\a.sql", "scripts/a.sql"},
        {"/var/tmp/x", "/var/tmp/x"},
        {"~/velkora", home + "/velkora"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tp::mapWindowsPath(c.in), c.out) << c.in.toStdString();
}

TEST(SplitPath, AtTheLastSlashOfEitherKind)
{
    const struct
    {
        QString in, folder, name;
    } cases[] = {
        {"C:\\a\\b.sta", "C:\\a\\", "b.sta"},
        {"b.sta", "", "b.sta"},
        {"/home/u/x/b.sta", "/home/u/x/", "b.sta"},
        {"c:\\mixed/dir\\f", "c:\\mixed/dir\\", "f"},
        {"dir/", "dir/", ""},
    };
    for (const auto &c : cases) {
        const auto s = tp::splitPath(c.in);
        EXPECT_EQ(s.folder, c.folder) << c.in.toStdString();
        EXPECT_EQ(s.fileName, c.name) << c.in.toStdString();
    }
}

class FoldersTest : public tavo::test::FoldersFixture
{
};

TEST_F(FoldersTest, EnvironmentNamesTheFolders)
{
    EXPECT_EQ(tp::windowsDir(), winDir());
    EXPECT_EQ(tp::programDir(), progDir());
}

TEST_F(FoldersTest, WindowsDirDefaultsToTheConfigFolderAndIsCreated)
{
    // Set but empty, which has to count as not set. Both guards put the previous values back when
    // the test ends.
    tavo::test::ScopedEnv noWin("TAVO_WINDIR", "");
    tavo::test::ScopedEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(m_root.path() + "/cfg"));
    EXPECT_EQ(tp::windowsDir(), m_root.path() + "/cfg/tavo");
    EXPECT_TRUE(QDir(m_root.path() + "/cfg/tavo").exists());
}

TEST_F(FoldersTest, ProgramDirDefaultsToTheExecutablesFolder)
{
    tavo::test::ScopedEnv noProg("TAVO_PROGDIR", "");
    EXPECT_EQ(tp::programDir(), QCoreApplication::applicationDirPath());
}

TEST_F(FoldersTest, FileNamesIgnoreCaseWhenOnlyAnotherCaseExists)
{
    // With no such file in any case, the name comes back as asked, so a caller can create it.
    EXPECT_EQ(tp::fileInFolder(progDir(), "MONITOR.INI"), progDir() + "/MONITOR.INI");
    QFile f(progDir() + "/monitor.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(tp::fileInFolder(progDir(), "MONITOR.INI"), progDir() + "/monitor.ini");
}

TEST_F(FoldersTest, WholePathsIgnoreCaseComponentByComponent)
{
    const QString base = progDir();
    ASSERT_TRUE(QDir().mkpath(base + "/Proj/lib"));
    ASSERT_TRUE(QDir().mkpath(base + "/proj2"));
    // A sibling differing only in case that does not hold the file.
    ASSERT_TRUE(QDir().mkpath(base + "/PROJ/LIB"));
    // Only Proj/lib holds the file. PROJ/LIB matches the request exactly but is empty, so the
    // lookup must not settle for the first folder that fits.
    QFile f(base + "/Proj/lib/p1.sql");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Changes the temporary root's own components too, so the last check needs corrections above
    // progDir().
    const QString upper = base.toUpper();
    const struct
    {
        QString in, out;
    } cases[] = {
        {base + "/PROJ/LIB/P1.SQL", base + "/Proj/lib/p1.sql"},
        {base + "/Proj/lib/p1.sql", base + "/Proj/lib/p1.sql"},
        {base + "/PROJ/LIB/", base + "/PROJ/LIB/"},
        {base + "/PROJ/NONE/P1.SQL", base + "/PROJ/NONE/P1.SQL"},
        {base + "/PROJ2", base + "/proj2"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tp::existingPathIgnoringCase(c.in), c.out) << c.in.toStdString();
    // Every component of the folder, not only the last ones.
    if (upper != base) {
        EXPECT_EQ(tp::existingPathIgnoringCase(upper + "/PROJ/LIB/P1.SQL"), base + "/Proj/lib/p1.sql");
    }
}

} // namespace
