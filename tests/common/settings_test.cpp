/*
 * Checks how the settings of three host programs pass between structs and INI files: the defaults
 * when no file exists, the values that survive a write and a read, the order of the keys on disk
 * and the rules of single keys. The tests open a file with monitorIni(), fill it through write()
 * or with raw strings, and compare what the structs' read() returns. Where the key order matters,
 * keyOrder() reads the file as plain text. The host program is set through a free function and
 * outlives a test, so the fixture resets it.
 */
#include "common/settings.h"

#include "common/kript.h"
#include "platform/paths.h"
#include "tests/platform/scoped_env.h"

#include <QFile>

using namespace tavo::common;
using tavo::platform::IniFile;

namespace {

// The tests count on starting without INI files: the defaults test reads them as missing, and the
// order tests expect only the keys they wrote themselves.
class SettingsTest : public tavo::test::FoldersFixture
{
protected:
    // RfsSettingsAndFallbackPasswords switches the host program to Refresh; without this reset a
    // later test would run under whatever an earlier one had chosen.
    void TearDown() override { setHostProgram(Program::Workbench); }
    // Key names of the file in file order, "SECTION/KEY".
    QStringList keyOrder(const QString &path) const
    {
        // A file that cannot be opened gives an empty list, so the comparison with a list of
        // expected keys fails.
        QStringList out;
        QFile raw(path);
        if (!raw.open(QIODevice::ReadOnly))
            return out;
        QString section;
        for (const QByteArray &line : raw.readAll().split('\n')) {
            // Trimming also takes off the CR of a CR LF line end; left in place, it would make the
            // cut below turn "[PL/SQL]" into "PL/SQL]".
            const QString l = QString::fromLatin1(line).trimmed();
            // "[PL/SQL]" has 8 characters, so mid(1, 6) leaves PL/SQL, and "CURR_DIR=/src/pl"
            // below it is listed as PL/SQL/CURR_DIR. The key ends at the first '=', so a value may
            // hold more of them. Blank lines match neither branch.
            if (l.startsWith('['))
                section = l.mid(1, l.size() - 2);
            else if (l.contains('='))
                out << section + "/" + l.left(l.indexOf('='));
        }
        return out;
    }
};

// The workbench has its own file in the Windows directory, while the monitor and the refresh
// program share one in the program folder. They keep apart there by section, MONITOR and RFS.
TEST_F(SettingsTest, EachProgramFindsItsFile)
{
    EXPECT_EQ(monitorIniPath(Program::Workbench), winDir() + "/MONITOR.INI");
    EXPECT_EQ(monitorIniPath(Program::Monitor), progDir() + "/MONITOR.INI");
    EXPECT_EQ(monitorIniPath(Program::Refresh), progDir() + "/MONITOR.INI");
}

// Nothing is written before these reads, so each expected value is the fallback that read()
// supplies for an absent key.
TEST_F(SettingsTest, AMissingFileReadsAsDefaultsInEveryProgram)
{
    const MonitorSettings m = MonitorSettings::read(monitorIni(Program::Monitor));
    EXPECT_EQ(m.currShrani, "N");
    EXPECT_EQ(m.currServer, "");
    // Despite the name, this field holds the path of a file, not of a folder.
    EXPECT_EQ(m.currTkprofDir, QDir::tempPath() + "/tkprof.prf");
    EXPECT_EQ(m.currTkprofRecord, QDir::tempPath() + "/tk_rec.prf");
    EXPECT_EQ(m.currTkprofEXE, "tkprof80");
    EXPECT_EQ(m.currSessionOrder, "SID");

    const WorkbenchSettings w = WorkbenchSettings::read(monitorIni(Program::Workbench));
    EXPECT_EQ(w.currentDateFormat, "DD.MM.YYYY");
    EXPECT_EQ(w.CurrStructureSelected, "D");
    // The list is one comma-separated string with no blanks after the commas; the blank inside
    // PACKAGE BODY belongs to the type name.
    EXPECT_EQ(w.currVerType, "PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER");
    EXPECT_EQ(w.currForceOCI, "No");
    EXPECT_EQ(w.currLargeRBName, "LARGERB");
    EXPECT_EQ(w.currCubeLink, "KOCKA");
    EXPECT_EQ(w.currDescriptor, ",");
    EXPECT_EQ(w.currMacroFile, "TAVO_SQL.MCR");
    EXPECT_EQ(w.currEditPLFont, "Ms Sans Serif");
    EXPECT_EQ(w.currMinimizedMain, "N");
    EXPECT_EQ(w.currMinTop, 0);
    // The default is a folder with its trailing slash, built from the program folder and not a
    // fixed text.
    EXPECT_EQ(w.currCommentsFile, progDir() + "/");
    EXPECT_EQ(w.currShowLogType, "LONG");
    EXPECT_EQ(w.currLoader, "IMP80");
    EXPECT_EQ(w.currLanguage, "ANG");
    EXPECT_FALSE(w.currUnicode);
    EXPECT_EQ(w.currCharset, "EASTEUROPE_CHARSET");
    EXPECT_EQ(w.currShrani, "N");

    const RfsSettings r = RfsSettings::read(monitorIni(Program::Refresh));
    EXPECT_EQ(r.currSaveDir, QDir::homePath() + "/velkora/rfs/");
    EXPECT_EQ(r.currDirLog, QDir::homePath() + "/velkora/");
    EXPECT_EQ(r.currReplSaveDir, QDir::homePath() + "/velkora/repl/");
    EXPECT_EQ(r.currReplDirLog, QDir::homePath() + "/velkora/repl/log/");
    EXPECT_FALSE(r.currReplikacija);
    EXPECT_FALSE(r.currSamoPreverjanje);
    EXPECT_EQ(r.currLargeRBName, "LARGERB");
    EXPECT_EQ(r.currShrani, "N");

    // Reading must not create a file. Two checks cover three programs, because the refresh program
    // uses the monitor's path.
    EXPECT_FALSE(QFile::exists(monitorIniPath(Program::Workbench)));
    EXPECT_FALSE(QFile::exists(monitorIniPath(Program::Monitor)));
}

// Round trip through one file. Where the defaults test states a default, the value set here
// differs from it, so a key lost in either direction shows up as a mismatch.
TEST_F(SettingsTest, WhatTheSetupWritesTheStartUpReadsBack)
{
    WorkbenchSettings w;
    // Only the working copy is set: write() takes CURR_DIR from it, and read() fills both it and
    // CurrentEditInitDir from that key.
    w.TmpCurrentEditInitDir = "/src/pl";
    w.currentDateFormat = "YYYY-MM-DD";
    w.CurrentPartFile = "part.sql";
    w.CurrentPartInitDir = "/part";
    w.CurrentMDQInitDir = "/mdq";
    w.CurrentMDQLast = "last.mdq";
    w.CurrentCheckInitDir = "/check";
    w.CurrentActiveProject = "PRJ";
    w.CurrentActiveType = "T";
    w.currentScript = "S1";
    w.currentScriptDir = "/scripts";
    w.currentRefreshDir = "/refresh";
    w.CurrStructureSelected = "N";
    w.CurrentUserIpl = "IPL";
    // Already in upper case, because read() raises the user name; "darv" would not come back as
    // written. The same holds for currLargeRBName.
    w.connUser = "DARV";
    w.connServer = "ORCL";
    w.currVerOwner = "OWNER1";
    w.currLastVer = "#ORCL/DARV/5#";
    w.currVerFile = "ver.txt";
    w.currVerType = "PROCEDURE,TRIGGER";
    w.currForceOCI = "Yes";
    w.currLargeRBName = "BIGRB";
    // This exact value also makes read() look for stored passwords. The table compares no password
    // field, so the outcome of that search does not matter here.
    w.currShrani = "YRI4";
    // Must come back as the same two characters, not translated into something else.
    w.currDescriptor = "#9";
    w.currMacroFile = "M.MCR";
    w.currEditPLFont = "Courier";
    w.currMinimizedMain = "D";
    w.currMinTop = 120;
    w.currCommentsFile = "/comments/";
    w.currShowLogType = "LONG,SHORT";
    // One key feeds two fields on reading, currOwner and currOwnerFile, so the table has two rows
    // for it.
    w.currOwner = "DARV";
    w.currLoader = "imp";
    w.currLanguage = "SLO";
    w.currMinLeft = 33;
    w.currEditWidth = 800;
    w.currEditHeight = 600;
    w.currVELKORADir = "/tns";
    w.currUnicode = true;
    w.currCharset = "DEFAULT_CHARSET";
    w.currCubeCompany = "C1";
    IniFile f = monitorIni(Program::Workbench);
    ASSERT_TRUE(w.write(f));

    const WorkbenchSettings r = WorkbenchSettings::read(f);
    // Numbers and the flag are turned into text so that one row type serves all fields; true
    // becomes "1" on both sides. A label without a section means PL/SQL.
    const struct
    {
        const char *what;
        QString written, read;
    } table[] = {
        {"CURR_DIR", w.TmpCurrentEditInitDir, r.CurrentEditInitDir},
        {"CURR_DIR (working copy)", w.TmpCurrentEditInitDir, r.TmpCurrentEditInitDir},
        {"CURR_DATE_FORMAT", w.currentDateFormat, r.currentDateFormat},
        {"CURR_PART_FILE", w.CurrentPartFile, r.CurrentPartFile},
        {"CURR_PART_DIR", w.CurrentPartInitDir, r.CurrentPartInitDir},
        {"CURR_MDQ_DIR", w.CurrentMDQInitDir, r.CurrentMDQInitDir},
        {"CURR_MDQ_LAST", w.CurrentMDQLast, r.CurrentMDQLast},
        {"CURR_CHECK_DIR", w.CurrentCheckInitDir, r.CurrentCheckInitDir},
        {"CURR_PROJECT", w.CurrentActiveProject, r.CurrentActiveProject},
        {"CURR_TYPE", w.CurrentActiveType, r.CurrentActiveType},
        {"CURR_SCRIPT", w.currentScript, r.currentScript},
        {"CURR_SCRIPT_DIR", w.currentScriptDir, r.currentScriptDir},
        {"CURR_REFRESH_DIR", w.currentRefreshDir, r.currentRefreshDir},
        {"CURR_STRU_SELECTED", w.CurrStructureSelected, r.CurrStructureSelected},
        {"CURR_USERIPL", w.CurrentUserIpl, r.CurrentUserIpl},
        {"CURR_USER", w.connUser, r.connUser},
        {"CURR_SERVER", w.connServer, r.connServer},
        {"VER_OWNER", w.currVerOwner, r.currVerOwner},
        {"VER_LAST", w.currLastVer, r.currLastVer},
        {"VER_FILE", w.currVerFile, r.currVerFile},
        {"VER_TYPE", w.currVerType, r.currVerType},
        {"CURR_FORCE_OCI", w.currForceOCI, r.currForceOCI},
        {"CURR_LARGERB", w.currLargeRBName, r.currLargeRBName},
        {"MONITOR/CURR_SHRANI", w.currShrani, r.currShrani},
        {"CURR_DESCRIPTOR", w.currDescriptor, r.currDescriptor},
        {"CURR_MACRO_FILE", w.currMacroFile, r.currMacroFile},
        {"CURR_EDITPL_FONT", w.currEditPLFont, r.currEditPLFont},
        {"CURR_MINIMIZED", w.currMinimizedMain, r.currMinimizedMain},
        {"CURR_MIN_TOP", QString::number(w.currMinTop), QString::number(r.currMinTop)},
        {"CURR_COMMENT_DIR", w.currCommentsFile, r.currCommentsFile},
        {"CURR_SHOWLOGTYPE", w.currShowLogType, r.currShowLogType},
        {"CURR_OWNER", w.currOwner, r.currOwner},
        {"CURR_OWNER (file)", w.currOwner, r.currOwnerFile},
        {"CURR_LOADER", w.currLoader, r.currLoader},
        {"CURR_LANGUAGE", w.currLanguage, r.currLanguage},
        {"CURR_MIN_LEFT", QString::number(w.currMinLeft), QString::number(r.currMinLeft)},
        {"CURR_EDIT_WIDTH", QString::number(w.currEditWidth), QString::number(r.currEditWidth)},
        {"CURR_EDIT_HEIGHT", QString::number(w.currEditHeight), QString::number(r.currEditHeight)},
        {"ALIAS/CURR_VELKORA_DIR", w.currVELKORADir, r.currVELKORADir},
        {"CURR_UNICODE", QString::number(w.currUnicode), QString::number(r.currUnicode)},
        {"CURR_CHARSET", w.currCharset, r.currCharset},
        {"CURR_CUBECOMPANY", w.currCubeCompany, r.currCubeCompany},
    };
    // EXPECT instead of ASSERT lets one run report every field that differs, each with its label.
    for (const auto &row : table)
        EXPECT_EQ(row.read, row.written) << row.what;

    // The file was new, so its order is the order in which write() puts the keys. A missing, extra
    // or moved key fails the comparison. CURR_CUBELINK is not in the list: read() knows it, but
    // write() leaves it out.
    const QStringList expectedOrder = {
        "PL/SQL/CURR_DIR", "PL/SQL/CURR_PART_DIR", "PL/SQL/CURR_MDQ_DIR", "PL/SQL/CURR_MDQ_LAST",
        "PL/SQL/CURR_PART_FILE", "PL/SQL/CURR_CHECK_DIR", "PL/SQL/CURR_PROJECT", "PL/SQL/CURR_TYPE",
        "PL/SQL/CURR_SCRIPT", "PL/SQL/CURR_SCRIPT_DIR", "PL/SQL/CURR_REFRESH_DIR", "PL/SQL/VER_OWNER",
        "PL/SQL/VER_LAST", "PL/SQL/VER_FILE", "PL/SQL/VER_TYPE", "PL/SQL/CURR_MACRO_FILE",
        "PL/SQL/CURR_EDITPL_FONT", "PL/SQL/CURR_FORCE_OCI", "PL/SQL/CURR_DATE_FORMAT", "PL/SQL/CURR_USERIPL",
        "PL/SQL/CURR_USER", "PL/SQL/CURR_SERVER", "PL/SQL/CURR_MIN_TOP", "PL/SQL/CURR_MIN_LEFT",
        "PL/SQL/CURR_LANGUAGE", "PL/SQL/CURR_COMMENT_DIR", "PL/SQL/CURR_LARGERB", "PL/SQL/CURR_SHOWLOGTYPE",
        "PL/SQL/CURR_DESCRIPTOR", "PL/SQL/CURR_STRU_SELECTED", "PL/SQL/CURR_LOADER", "PL/SQL/CURR_OWNER",
        "PL/SQL/CURR_CUBECOMPANY", "PL/SQL/CURR_EDIT_WIDTH", "PL/SQL/CURR_EDIT_HEIGHT", "PL/SQL/CURR_PASSWORD",
        "PL/SQL/CURR_PASSWORDUTIL", "PL/SQL/CURR_MINIMIZED", "PL/SQL/CURR_CHARSET", "PL/SQL/CURR_UNICODE",
        "ALIAS/CURR_VELKORA_DIR", "MONITOR/CURR_SHRANI"};
    EXPECT_EQ(keyOrder(f.fileName()), expectedOrder);
    // Both password keys get the fixed mask, although this test never set a password.
    EXPECT_EQ(f.readString("PL/SQL", "CURR_PASSWORD", ""), "xxxxx");
    EXPECT_EQ(f.readString("PL/SQL", "CURR_PASSWORDUTIL", ""), "xxxxx");
    EXPECT_EQ(f.readString("PL/SQL", "CURR_UNICODE", ""), "Y");
}

// Raw strings are written here to give read() values that write() would not produce, such as
// lower-case names and text in a number.
TEST_F(SettingsTest, ReadRulesOfSingleKeys)
{
    IniFile f = monitorIni(Program::Workbench);
    ASSERT_TRUE(f.writeString("PL/SQL", "CURR_USER", "darv"));
    ASSERT_TRUE(f.writeString("PL/SQL", "CURR_LARGERB", "bigrb"));
    ASSERT_TRUE(f.writeString("PL/SQL", "CURR_UNICODE", "n"));
    // The whole text has to be a number: "12px" reads as 0, not as 12.
    ASSERT_TRUE(f.writeString("PL/SQL", "CURR_MIN_TOP", "12px"));
    ASSERT_TRUE(f.writeString("PL/SQL", "CURR_EDIT_WIDTH", ""));
    ASSERT_TRUE(f.writeString("PL/SQL", "CURR_DATE_FORMAT", ""));
    ASSERT_TRUE(f.writeString("PL/SQL", "CURR_CUBELINK", "SKLADISCE"));
    WorkbenchSettings w = WorkbenchSettings::read(f);
    EXPECT_EQ(w.currCubeLink, "SKLADISCE");
    EXPECT_EQ(w.connUser, "DARV");
    EXPECT_EQ(w.currVerOwner, "DARV");  // VER_OWNER absent: the user just read
    EXPECT_EQ(w.currLargeRBName, "BIGRB");
    EXPECT_TRUE(w.currUnicode);         // only "N" clears it
    EXPECT_EQ(w.currMinTop, 0);         // not a number
    EXPECT_EQ(w.currEditWidth, 0);
    EXPECT_EQ(w.currentDateFormat, ""); // present and empty: not the default

    // The earlier "n" left the flag set; the capital letter written over it clears it, which shows
    // that the comparison depends on case.
    ASSERT_TRUE(f.writeString("PL/SQL", "CURR_UNICODE", "N"));
    EXPECT_FALSE(WorkbenchSettings::read(f).currUnicode);

    IniFile rf = monitorIni(Program::Refresh);
    // An absent key reads as false, as the defaults test shows, but a lower-case "n" reads as
    // true.
    ASSERT_TRUE(rf.writeString("RFS", "CURR_REPLIKACIJA", "n"));
    ASSERT_TRUE(rf.writeString("RFS", "CURR_SAMO_PREVERJANJE", "D"));
    ASSERT_TRUE(rf.writeString("RFS", "CURR_SERVER", "orcl"));
    // Section and key are found whatever their case. The refresh program takes this value from the
    // PL/SQL section, not from its own.
    ASSERT_TRUE(rf.writeString("pl/sql", "curr_largerb", "rb1"));
    const RfsSettings r = RfsSettings::read(rf);
    EXPECT_TRUE(r.currReplikacija);
    EXPECT_TRUE(r.currSamoPreverjanje);
    EXPECT_EQ(r.currServer, "ORCL");
    EXPECT_EQ(r.currLargeRBName, "RB1");
}

// CURR_SHRANI in the MONITOR section decides for all three structs whether read() fetches
// passwords from the store. With one shared file, a single change of that key can be checked
// against each of them.
TEST_F(SettingsTest, OnlyExactlyYri4FetchesTheStoredPassword)
{
    // All three programs share one file when the program folder is the Windows directory.
    tavo::test::ScopedEnv sameFolder("TAVO_PROGDIR", QFile::encodeName(winDir()));
    IniFile f = monitorIni(Program::Workbench);
    // The rest of the test makes sense only if the programs really share the file, so it stops
    // here otherwise.
    ASSERT_EQ(f.fileName(), monitorIniPath(Program::Monitor));
    ASSERT_TRUE(f.writeString("MONITOR", "CURR_USER", "SYSTEM"));
    ASSERT_TRUE(f.writeString("MONITOR", "CURR_SERVER", "ORCL"));
    ASSERT_TRUE(f.writeString("PL/SQL", "CURR_USER", "darv"));
    ASSERT_TRUE(f.writeString("PL/SQL", "CURR_SERVER", "ORCL"));
    ASSERT_TRUE(f.writeString("RFS", "CURR_USER", "PLOMEK"));
    // Lower case on purpose: read() raises the server name, and the password stored under ORCL is
    // still found.
    ASSERT_TRUE(f.writeString("RFS", "CURR_SERVER", "orcl"));
    // One call stores three passwords for the server. Further down, the first two come back in the
    // workbench's two fields and the third in the refresh program's.
    ASSERT_TRUE(TKript::shraniGesla("ORCL", "dpw", "upw", "ppw"));
    ASSERT_TRUE(TKript::shraniGeslo("ORCL", "SYSTEM", "", "manager"));

    // Differs from the accepted value only in case. The passwords are already in the store, so the
    // empty results come from this key and not from an empty store.
    ASSERT_TRUE(f.writeString("MONITOR", "CURR_SHRANI", "yri4"));
    EXPECT_EQ(MonitorSettings::read(f).currPassword, "");
    EXPECT_EQ(WorkbenchSettings::read(f).connPassword, "");
    EXPECT_EQ(RfsSettings::read(f).currPassword, "");

    ASSERT_TRUE(f.writeString("MONITOR", "CURR_SHRANI", "YRI4"));
    // Stored as "manager" but returned in upper case, as are the other three.
    EXPECT_EQ(MonitorSettings::read(f).currPassword, "MANAGER");
    const WorkbenchSettings w = WorkbenchSettings::read(f);
    EXPECT_EQ(w.connPassword, "DPW");
    EXPECT_EQ(w.connPasswordUtil, "UPW");
    EXPECT_EQ(RfsSettings::read(f).currPassword, "PPW");
}

TEST_F(SettingsTest, MonitorSettingsFormWritesItsKeysInOrderWithTheMask)
{
    IniFile f = monitorIni(Program::Monitor);
    // Starts from the defaults, so fields not set below, such as currTkprofDir, are written with
    // their default and compared at the end.
    MonitorSettings m = MonitorSettings::read(f);
    m.currUser = "SYSTEM";
    // Neither "N" nor "YRI4": write() must store "N" in its place, not the text as it stands.
    m.currShrani = "maybe";
    m.currServer = "ORCL";
    m.currMonPix = "100";
    m.currSessionOrder = "USERNAME";
    m.currPassword = "secret";
    ASSERT_TRUE(m.write(f));
    // All 18 keys are expected, including those for which the test set no value.
    EXPECT_EQ(keyOrder(f.fileName()),
              (QStringList{"MONITOR/CURR_USER", "MONITOR/CURR_SHRANI", "MONITOR/CURR_PASSWORD",
                           "MONITOR/CURR_BASE_USER", "MONITOR/CURR_ROLE", "MONITOR/CURR_SERVER",
                           "MONITOR/CURR_MON_DIR", "MONITOR/CURR_MON_FILE", "MONITOR/CURR_MON_PIX",
                           "MONITOR/CURR_TRACE_DISK", "MONITOR/CURR_TRACE_DIR", "MONITOR/CURR_TKPROF_TMP",
                           "MONITOR/CURR_TKPROF_RECORD", "MONITOR/CURR_TKPROF_SORT", "MONITOR/CURR_TKPROF_EXE",
                           "MONITOR/CURR_SESSION_ORDER", "MONITOR/CURR_DIR", "MONITOR/CURR_STAT"}));
    // "secret" must not reach the file; the mask stands in its place.
    EXPECT_EQ(f.readString("MONITOR", "CURR_PASSWORD", ""), "xxxxx");
    EXPECT_EQ(f.readString("MONITOR", "CURR_SHRANI", ""), "N");
    const MonitorSettings r = MonitorSettings::read(f);
    EXPECT_EQ(r.currUser, "SYSTEM");
    EXPECT_EQ(r.currMonPix, "100");
    EXPECT_EQ(r.currSessionOrder, "USERNAME");
    EXPECT_EQ(r.currTkprofDir, m.currTkprofDir);
}

// Covers what the refresh program writes, what it leaves to the other sections, and how its
// numbered passwords are read.
TEST_F(SettingsTest, RfsSettingsAndFallbackPasswords)
{
    IniFile f = monitorIni(Program::Refresh);
    RfsSettings r = RfsSettings::read(f);
    r.currUser = "DARV";
    r.currServer = "ORCL";
    r.currSaveDir = "/data/rfs/";
    r.currReplikacija = true;
    ASSERT_TRUE(r.write(f));
    EXPECT_EQ(f.readString("RFS", "CURR_PASSWORD", ""), "xxxxx");
    // The flags of this section are stored as D and N, unlike CURR_UNICODE, which is stored as Y.
    EXPECT_EQ(f.readString("RFS", "CURR_REPLIKACIJA", ""), "D");
    EXPECT_EQ(f.readString("RFS", "CURR_SAMO_PREVERJANJE", ""), "N");
    // read() takes these two values from other sections, but write() must not put them back, since
    // they belong to other programs' settings.
    EXPECT_FALSE(f.valueExists("PL/SQL", "CURR_LARGERB"));
    EXPECT_FALSE(f.valueExists("MONITOR", "CURR_SHRANI"));

    // Set before the password is encrypted and read back, so both happen under the same program;
    // TearDown sets it back.
    setHostProgram(Program::Refresh);
    // The section and the key name also go into the encryption, so keep them equal to the place
    // where the value is written.
    ASSERT_TRUE(f.writeString("RFS", "CURR_GESLO2", TKript::toStored(TKript::kriptiraj("RFS", "CURR_GESLO2", "fb2"))));
    ASSERT_TRUE(f.writeString("RFS", "CURR_GESLO3", ""));
    const RfsSettings back = RfsSettings::read(f);
    EXPECT_EQ(back.currSaveDir, "/data/rfs/");
    EXPECT_TRUE(back.currReplikacija);
    // The index is the key's number less one: CURR_GESLO2 lands in [1], in upper case. CURR_GESLO1
    // is absent and CURR_GESLO3 is empty, and both give an empty string.
    EXPECT_EQ(back.fallbackPasswords[0], "");
    EXPECT_EQ(back.fallbackPasswords[1], "FB2");
    EXPECT_EQ(back.fallbackPasswords[2], "");
}

} // namespace
