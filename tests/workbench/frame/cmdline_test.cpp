// The command line without a window: the tokenizer, the command list, result
// file names, path arguments and the password a CONNECT line resolves to.
#include "common/kript.h"
#include "platform/codepage.h"
#include "tests/workbench/workbench_env.h"
#include "workbench/frame/cmdline.h"
#include "workbench/frame/maincontext.h"

#include <QDir>
#include <QMenu>
#include <QTemporaryDir>

using namespace tavo::workbench;
using namespace tavo::workbench::cmdline;

namespace tavo::test {
namespace {

TEST(Tokenizer, SplitsAsTheRunReadsALine)
{
    const QString longWord(98, u'a');
    struct Case
    {
        QString line;
        CommandParts want;
    } cases[] = {
        {"script myScript c:\\sql", {"SCRIPT", "MYSCRIPT", "C:\\SQL", ""}},
        {"IMPORT \"file=a b.dmp  full=y\" x", {"IMPORT", "FILE=A B.DMP  FULL=Y", "X", ""}},
        {"IMPORT \"  lead\"", {"IMPORT", "LEAD", "", ""}},
        // An unclosed quote gives no first parameter; the words follow.
        {"IMPORT \"abc def", {"IMPORT", "", "ABC", "DEF"}},
        // A leading blank: no command at all.
        {"   OWNER X", {"", "", "OWNER", "X"}},
        {"", {"", "", "", ""}},
        {"FROB a b c d e", {"FROB", "A", "B", "C"}},
        {"CHECK_TABLES NULL CUST", {"CHECK_TABLES", "NULL", "CUST", ""}},
        {"OWNER", {"OWNER", "", "", ""}},
        // Only 100 characters after the command count; the word cut there is lost.
        {"OWNER " + longWord + " BBBB", {"OWNER", longWord.toUpper(), "", ""}},
        {"OWNER " + QString(100, u'x') + " Y", {"OWNER", "", "", ""}},
    };
    for (const Case &c : cases) {
        const CommandParts got = SplitCommandLine(c.line);
        EXPECT_EQ(got.command, c.want.command) << c.line.toStdString();
        EXPECT_EQ(got.p1, c.want.p1) << c.line.toStdString();
        EXPECT_EQ(got.p2, c.want.p2) << c.line.toStdString();
        EXPECT_EQ(got.p3, c.want.p3) << c.line.toStdString();
    }
}

TEST(Tokenizer, TakesOneParameterAtATime)
{
    QString rest = "a  b";
    QString p;
    EXPECT_TRUE(vzemiEnParameter(rest, p));
    EXPECT_EQ(p, "A");
    EXPECT_EQ(rest, "b");
    // No blank after the last word: it is lost, and stays as the rest.
    EXPECT_TRUE(vzemiEnParameter(rest, p));
    EXPECT_EQ(p, "");
    EXPECT_EQ(rest, "b");
}

TEST(ResultFileNames, FolderPrefixAndAHarmlessTaxNumber)
{
    struct Case
    {
        QString name, prefix, tax, wantName, wantFolder;
    } cases[] = {
        {"c:\\out\\sistem.txt", "SI", "12345678", "c:\\out\\SI12345678", "c:\\out\\"},
        {"razlike.txt", "DF", "123", "a:\\DF123!.txt", "a:\\"},
        {"\\\\srv\\share\\q.sql", "QU", "", "\\\\srv\\share\\QU", "\\\\srv\\share\\"},
        // A business parameter cannot move the file.
        {"c:\\out\\x", "SI", "..\\..\\etc/passwd Č", "c:\\out\\SI______etc_passwd__", "c:\\out\\"},
        {"c:\\out\\x", "SI", "SI-12_ab", "c:\\out\\SISI-12_ab", "c:\\out\\"},
    };
    for (const Case &c : cases) {
        QString name = c.name, folder;
        MakeResultFileName(name, folder, c.prefix, c.tax);
        EXPECT_EQ(name, c.wantName) << c.name.toStdString();
        EXPECT_EQ(folder, c.wantFolder) << c.name.toStdString();
    }
}

TEST(ArgumentPaths, ExistingComponentsMatchIgnoringCase)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("Sql/Sub"));
    ScopedEnv home("HOME", QFile::encodeName(root.path()));
    EXPECT_EQ(argumentPath("C:\\SQL\\SUB\\NEW.TXT"), root.path() + "/Sql/Sub/NEW.TXT");
    EXPECT_EQ(argumentPath("C:\\SQL\\"), root.path() + "/Sql/");
    EXPECT_EQ(argumentPath("C:\\NONE\\SUB"), root.path() + "/NONE/SUB");
    QFile f(root.path() + "/Sql/Sub/Report.ver");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(argumentPath("C:\\SQL\\SUB\\REPORT.VER"), f.fileName());
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(root.path());
    EXPECT_EQ(argumentPath("SQL\\SUB"), "Sql/Sub");
    QDir::setCurrent(cwd);
}

class CommandListTest : public WorkbenchEnv
{
};

TEST_F(CommandListTest, TheLineOrTheFile)
{
    const QString marker = "1234567";
    EXPECT_EQ(commandList({"DARV", "1", "PROD"}, marker, true).lines, QStringList{"CONNECT DARV 1 PROD "});
    EXPECT_EQ(commandList({"DARV", "1", "PROD"}, marker, false).lines, QStringList{"DARV 1 PROD "});
    // Only a non-empty part of the marker is a code; no marker, no codes.
    EXPECT_EQ(commandList({"DARV", "9", "PROD"}, marker, true).lines, QStringList{"DARV 9 PROD "});
    EXPECT_EQ(commandList({"DARV", "", "PROD"}, marker, true).lines, QStringList{"DARV  PROD "});
    EXPECT_EQ(commandList({"DARV", "1", "PROD"}, "", true).lines, QStringList{"DARV 1 PROD "});
    EXPECT_EQ(commandList({"SCRIPT", "MYSCRIPT", "C:\\SQL"}, marker, true).lines,
              QStringList{"SCRIPT MYSCRIPT C:\\SQL "});
    EXPECT_TRUE(commandList({}, marker, true).lines.isEmpty());

    // The whole name after "@", read as Windows-1250, lines ended either way.
    const QString name = QString(60, u'c') + ".cmd";
    writeFile(progDir() + "/" + name, platform::toAnsi("OWNER ČŠŽ\r\nLANGUAGE SLO\nIMPORT x\r\n"));
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(progDir());
    const CommandList list = commandList({"@" + name.toUpper()}, marker, true);
    QDir::setCurrent(cwd);
    EXPECT_TRUE(list.fromFile);
    EXPECT_TRUE(list.readable);
    EXPECT_EQ(list.lines, (QStringList{"OWNER ČŠŽ", "LANGUAGE SLO", "IMPORT x"}));

    const CommandList missing = commandList({"@" + progDir() + "/none.cmd"}, marker, true);
    EXPECT_FALSE(missing.readable);
    EXPECT_TRUE(missing.lines.isEmpty());
    EXPECT_EQ(missing.fileName, progDir() + "/none.cmd");
}

TEST_F(CommandListTest, CodesAndFallbackPasswordsAreSettings)
{
    setting("CURR_CONNECT_CODES", "1234567");
    setting("CURR_GESLO1", common::TKript::toStored(common::TKript::kriptiraj("PL/SQL", "CURR_GESLO1", "first")));
    setting("CURR_GESLO5", common::TKript::toStored(common::TKript::kriptiraj("PL/SQL", "CURR_GESLO5", "fifth")));
    const ConnectCodes codes = ConnectCodes::read(monitorIni());
    EXPECT_EQ(codes.marker, "1234567");
    EXPECT_EQ(codes.fallback[0], "FIRST");
    EXPECT_EQ(codes.fallback[1], "");
    EXPECT_EQ(codes.fallback[4], "FIFTH");
    // Nothing set: no codes at all.
    setting("CURR_CONNECT_CODES", "");
    EXPECT_EQ(ConnectCodes::read(monitorIni()).marker, "");
}

TEST_F(CommandListTest, PasswordResolution)
{
    ConnectCodes codes;
    codes.marker = "1234567";
    codes.fallback = {"FB1", "FB2", "", "FB4", "FB5"};
    ASSERT_TRUE(common::TKript::shraniGeslo("PROD", "DARV", "", "stored"));
    struct Case
    {
        QString user, pw;
        QString wantPassword, wantUtil;
        bool audit;
    } cases[] = {
        {"DARV", "1", "STORED", "util0", false},   // a stored password wins
        {"PLOMEK", "1", "FB1", "FB1", false},      // else the fallback of the code
        {"PLOMEK", "4", "FB4", "FB4", false},
        {"PLOMEK", "3", "", "", false},            // an empty fallback: no password
        {"PLOMEK", "6", "", "util0", false},       // code 6 leaves it empty
        {"PLOMEK", "7", "util0", "util0", false},  // code 7: the TAVO_UTIL password
        {"PLOMEK", "12", "", "util0", false},      // a longer part of the marker
        {"PLOMEK", "A2", "FB2", "FB2", true},      // audit prefix, then the code
        {"PLOMEK", "A", "old", "util0", true},     // audit alone: nothing else
        {"PLOMEK", "secret", "secret", "secret", false},
        {"PLOMEK", "ABC", "ABC", "ABC", false},
    };
    for (const Case &c : cases) {
        TMainContext ctx;
        ctx.connServer = "PROD";
        ctx.connUser = c.user;
        ctx.connPassword = "old";
        ctx.connPasswordUtil = "util0";
        resolveConnectPassword(ctx, codes, c.pw);
        EXPECT_EQ(ctx.connPassword, c.wantPassword) << c.user.toStdString() << " " << c.pw.toStdString();
        EXPECT_EQ(ctx.connPasswordUtil, c.wantUtil) << c.pw.toStdString();
        EXPECT_EQ(ctx.p_ScriptAudit, c.audit) << c.pw.toStdString();
        EXPECT_FALSE(ctx.bHaveToSaveLoginData);
    }

    // No password: the stored-login requests met before act.
    TMainContext ctx;
    ctx.connUser = "DARV";
    ctx.bSaveLoginData = true;
    resolveConnectPassword(ctx, codes, "");
    EXPECT_TRUE(ctx.bHaveToSaveLoginData);
    ctx.SaveLoginData("SAVED", "pw9", "ALIAS9");
    ctx.bSaveLoginData = false;
    ctx.bHaveToSaveLoginData = false;
    ctx.bUseLoginData = true;
    resolveConnectPassword(ctx, codes, "");
    EXPECT_FALSE(ctx.bHaveToSaveLoginData);
    EXPECT_EQ(ctx.connUser, "SAVED");
    EXPECT_EQ(ctx.connPassword, "pw9");
    EXPECT_EQ(ctx.connServer, "ALIAS9");
}

} // namespace
} // namespace tavo::test

namespace tavo::test {
namespace {

TEST(SchemaSubstitution, RewritesOnlyWhereADelimiterPrecedes)
{
    TMainContext ctx;
    ctx.currUserAsDarv = "DZAS3";
    ctx.currUserAsPlomek = "PZAS3";
    struct Case
    {
        QString tip, in, out;
    } cases[] = {
        {"SKRIPTA", "select * from DARV.T1 where owner='DARV'", "select * from DZAS3.T1 where owner='DZAS3'"},
        // Nothing precedes the first one: it stays; after a blank it changes.
        {"SKRIPTA", "DARV.T1 join DARV.T2", "DARV.T1 join DZAS3.T2"},
        {"SKRIPTA", " DARV.T1", " DZAS3.T1"},
        {"SKRIPTA", "GRANT SELECT ON X TO ZDR", "GRANT SELECT ON X TO GZAS3"},
        {"SKRIPTA", "select * from XDARV.T", "select * from XDARV.T"},
        {"SKRIPTA", "insert into plomek.t values ('plomek')", "insert into PZAS3.t values ('PZAS3')"},
        {"SKRIPTA", "x(darv.a,DARV.b)/darv.c", "x(DZAS3.a,DZAS3.b)/DZAS3.c"},
        // A match right after a previous match is kept (nothing delimits it).
        {"SKRIPTA", " DARV.DARV.T", " DZAS3.DARV.T"},
        {"SKRIPTA", "Select Owner From Dual", "Select Owner From Dual"},
        {"UKAZ", "CONNECT DARV x", "CONNECT DZAS3 x"},
        {"UKAZ", "CONNECT DARV", "CONNECT DARV"},
        {"UKAZ", "GRANT DARV ZDR", "GRANT DZAS3 ZDR"},
        {"UKAZ", "CONNECT PLOMEK pw alias", "CONNECT PZAS3 pw alias"},
        {"UKAZ", "select DARV.T1 from x", "select DARV.T1 from x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ctx.zamenjave(c.in, c.tip), c.out) << c.in.toStdString();
    EXPECT_EQ(TMainContext::zamenjaj("a\tdarv\nDARV\rdarv", "darv", "Q"), "a\tQ\nQ\rQ");
}

} // namespace
} // namespace tavo::test

namespace tavo::test {
namespace {

TEST(MacroFile, LoadsWhatTheRulesGive)
{
    // Text before the first header, a header without text, a header without
    // its key, a caption beyond 50 characters, no file at all.
    const TMainContext::TMacroFile m = TMainContext::parseMacroFile(
        "stray\r\nlines\r\n#a\r\n#b\r\nbee\r\n#\r\nnokey\r\n/" + QString(60, u'c') + "\r\n/empty\r\n");
    EXPECT_EQ(m.keys, (QStringList{"a", "b", ""}));
    EXPECT_EQ(m.keyTexts, (QStringList{"", "bee", "nokey"}));
    EXPECT_EQ(m.captions, (QStringList{QString(50, u'c'), "empty"}));
    EXPECT_EQ(m.texts, (QStringList{"", ""}));
    const TMainContext::TMacroFile none = TMainContext::parseMacroFile(QString());
    EXPECT_TRUE(none.keys.isEmpty() && none.captions.isEmpty());

    // The editors' tables skip a header without its key.
    TMainContext ctx;
    ctx.currMacros = "#a\r\nx\r\n#\r\nnokey\r\n#b\r\ny\r\n";
    QObject owner;
    QMenu menu;
    ctx.preberiMacroTipke(&owner, &menu, [](QAction *) {});
    EXPECT_EQ(ctx.mcKeys, "ab");
    EXPECT_EQ(ctx.mcMacro, (QStringList{"x", "y"}));
    EXPECT_EQ(ctx.nrMacros, 0);
}

} // namespace
} // namespace tavo::test
