// The PL/SQL editor (files, recent files, templates, twin finder, compile)
// and the PL/SQL block browser, reached through the main window's commands.
#include "common/dialoghooks.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "platform/inifile.h"
#include "standin_database.h"
#include "tests/workbench/workbench_db.h"
#include "tests/workbench/workbench_env.h"
#include "workbench/plsql/editpl.h"
#include "workbench/plsql/errors.h"
#include "workbench/frame/mainwindow.h"
#include "workbench/plsql/plstru.h"
#include "workbench/schema/tableref.h"
#include "workbench/worksheet/worksheet.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using tavo::workbench::TfmEditPL;
using tavo::workbench::TfmplSQLStru;

namespace tavo::test {

// Joins the entries with "|" inside braces, so the borders between entries stay visible in the
// output; an empty list prints as {}.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral("|")).toStdString() << '}';
}

namespace {

// --- without a database

struct TwinCase
{
    const char *name;
    QStringList lines;
    // Both count from 0. In "x := (1 + (2 * 3));" the first parenthesis stands in column 5, so its
    // case passes index 6.
    int line, index;   // just after the selected word
    const char *word;
    // Where the twin starts, also counted from 0: for END IF it is the column of END, not of IF.
    int foundLine, foundIndex;   // -1: nothing found
};

// Runs the finder over plain line lists, so no editor window is needed. Each case pins one rule of
// how nested openers and closers are counted.
TEST(EditPLText, TwinFinder)
{
    const TwinCase cases[] = {
        {"IF and END IF on one later line", {"IF a THEN", "  IF b THEN x := 1; END IF;", "END IF;"}, 0, 2, "IF", 2, 0},
        {"END name; is no twin of BEGIN", {"BEGIN", "  null;", "END p1;"}, 0, 5, "BEGIN", -1, -1},
        {"END; closes BEGIN", {"BEGIN", "  BEGIN", "    null;", "  END;", "END ;"}, 0, 5, "BEGIN", 4, 0},
        {"lower-case begin is not a word of the table", {"begin", "end;"}, 0, 5, "begin", -1, -1},
        {"nested LOOPs", {"LOOP", "  LOOP", "    exit;", "  END LOOP;", "END LOOP;"}, 0, 4, "LOOP", 4, 0},
        {"FOR ends with END LOOP", {"FOR i IN 1..2 LOOP", "  null;", "END LOOP;"}, 0, 3, "FOR", 2, 0},
        {"( in a string counts too", {"f(a, '(', b)", "  )"}, 0, 2, "(", 1, 2},
        {"parentheses on one line", {"x := (1 + (2 * 3));"}, 0, 6, "(", 0, 17},
        {"ELSE IF opens another IF", {"IF a THEN", "  null;", "ELSE IF b THEN", "  null;", "END IF;", "END IF;"}, 0, 2,
         "IF", 5, 0},
        {"an IF ending its line is not counted", {"IF a THEN", "x := 1; IF", "END IF;"}, 0, 2, "IF", 2, 0},
        {"OPEN and CLOSE", {"OPEN c1;", "CLOSE c1;"}, 0, 4, "OPEN", -1, -1},
        {"text ends first", {"IF a THEN", "  null;"}, 0, 2, "IF", -1, -1},
    };
    for (const TwinCase &c : cases) {
        // Starts from -1, the table's own mark for nothing found, afresh for every case so that no
        // position carries over from the case before.
        int line = -1, index = -1, length = 0;
        const bool found = TfmEditPL::findTwin(c.lines, c.line, c.index, c.word, &line, &index, &length);
        EXPECT_EQ(found, c.foundLine >= 0) << c.name;
        // Positions are compared only when both sides report a twin; otherwise a wrong result
        // would add two more failures that say nothing new.
        if (found && c.foundLine >= 0) {
            EXPECT_EQ(line, c.foundLine) << c.name;
            EXPECT_EQ(index, c.foundIndex) << c.name;
        }
    }
}

// Covers the pure text helpers: cutting the text at "/" lines, finding the owner and finding the
// unit's name. The line numbers of compile errors are later built on the counts checked here.
TEST(EditPLText, BlocksAndOwner)
{
    const QStringList text = {"create or replace procedure darv.a is",
                              "/* comment in column 1",
                              "*/",
                              "begin",
                              "",
                              "  null;",
                              "  /",
                              "end;",
                              "/",
                              "",
                              "create or replace trigger t1",
                              "before insert on x",
                              "for each row",
                              "begin",
                              "  null;",
                              "end;",
                              "/",
                              "/"};
    const QList<TfmEditPL::TBlock> blocks = TfmEditPL::cutBlocks(text);
    ASSERT_EQ(blocks.size(), 3);
    // Eight lines stand before the separator, but the blank one is not counted, which gives 7. The
    // indented "/" is one of those counted.
    EXPECT_EQ(blocks[0].lines, 7);
    EXPECT_EQ(blocks[0].offset, 0);
    EXPECT_TRUE(blocks[0].text.endsWith("end;\r\n"));
    // Seven non-blank lines of the first block plus its "/" make 8. The blank line after the
    // separator adds nothing.
    EXPECT_EQ(blocks[1].offset, 8);
    // The header is what precedes "begin": the create line, "before insert" and "for each row", so
    // 3.
    EXPECT_EQ(blocks[1].triggerHeader, 3);
    // Two separators in a row give a block with no lines rather than no block at all, so callers
    // must cope with an empty one.
    EXPECT_EQ(blocks[2].lines, 0);
    // The owner comes back in the case it was written in. The second argument is the fallback,
    // returned when the unit's name has no owner before it.
    EXPECT_EQ(TfmEditPL::ownerOf(text, "DEF"), "darv");
    EXPECT_EQ(TfmEditPL::ownerOf({"-- no owner", "create or replace  PROCEDURE PLOMEK.P"}, "DEF"), "PLOMEK");
    EXPECT_EQ(TfmEditPL::ownerOf({"create procedure p", "is"}, "DEF"), "DEF");
    // An owner prefix is dropped and an unquoted name is raised to upper case, as Oracle stores
    // it. A quoted name keeps its case, and a statement that creates nothing yields an empty
    // string.
    EXPECT_EQ(TfmEditPL::unitName("create or replace  PACKAGE BODY darv.pck_x is"), "PCK_X");
    EXPECT_EQ(TfmEditPL::unitName("CREATE FORCE VIEW \"Mixed\" as select 1 x from dual"), "Mixed");
    EXPECT_EQ(TfmEditPL::unitName("create trigger t1 before insert on x"), "T1");
    EXPECT_EQ(TfmEditPL::unitName("grant select on x to y"), "");
    // A statement loses its final semicolon; a block keeps it.
    EXPECT_EQ(TfmEditPL::cutBlocks({"create view v as select 1 x from dual;"})[0].text,
              "create view v as select 1 x from dual\r\n");
}

// The source text is raised to upper case while the owner is put in exactly as given, so "darv"
// stays small. The two blanks after REPLACE are part of the expected text.
TEST(EditPLText, BrowserFirstLine)
{
    EXPECT_EQ(TfmplSQLStru::createLine("PROCEDURE P1(a NUMBER) IS", "DARV"),
              "CREATE OR REPLACE  PROCEDURE DARV.P1(A NUMBER) IS");
    EXPECT_EQ(TfmplSQLStru::createLine("package body  pck_x is", "darv"),
              "CREATE OR REPLACE  PACKAGE BODY  darv.PCK_X IS");
    // A line that already begins with "create" gets neither a second CREATE OR REPLACE nor an
    // owner; only its case changes.
    EXPECT_EQ(TfmplSQLStru::createLine("create trigger t", "DARV"), "CREATE TRIGGER T");
}

// --- files and recent files (no database)

class EditPLFileTest : public WorkbenchEnv
{
protected:
    // The base class sets up first, then the context gets a user name. No session is opened, so
    // these tests must stay with actions that need no database.
    void SetUp() override
    {
        WorkbenchEnv::SetUp();
        ctx.connUser = "DARV";
    }
    // The hook goes first because it captures this fixture. The editors go before the base class
    // tears down the environment they were opened in.
    void TearDown() override
    {
        common::setFileDialogHook({});
        for (const QPointer<TfmEditPL> &e : std::as_const(editors))
            if (e) {
                // The pointer is guarded: should closing already destroy the editor, data()
                // returns null and the delete does nothing.
                e->close();
                delete e.data();
            }
        WorkbenchEnv::TearDown();
    }
    // Each call opens a further editor and records it for TearDown, so a test that needs one
    // editor must keep the reference instead of calling again.
    TfmEditPL &editor()
    {
        editors << TfmEditPL::open(ctx);
        return *editors.last();
    }
    QString file(const QString &name, const QByteArray &text = "select 1 from dual;\r\n")
    {
        const QString path = QDir(m_root.path()).filePath(name);
        writeFile(path, text);
        return path;
    }
    // Makes a new IniFile on each call, so a test can seed the history before the editor reads it
    // and look at it again afterwards.
    platform::IniFile history() { return platform::IniFile(winDir() + "/PL_SQL.INI"); }
    // Gives the section as "key=value" strings in the order read, which lets a test check both an
    // entry's number and its content, as in "HFILE1=new_one.sql/...".
    QStringList historyValues()
    {
        QStringList values;
        for (const auto &[key, value] : history().readSectionValues("EDITPL"))
            values << key + "=" + value;
        return values;
    }
    // Offers the file to the next dialog; counts the dialogs.
    void offer(const QString &path)
    {
        // The path is captured by value, so it outlives the caller's string. An empty path stands
        // for a cancelled dialog. The hook stays in place until the next offer or TearDown.
        common::setFileDialogHook([this, path](const common::FileDialogRequest &) {
            ++dialogs;
            return path;
        });
    }

    workbench::TMainContext ctx;
    QList<QPointer<TfmEditPL>> editors;
    int dialogs = 0;
};

// Follows the history through its limit of 25: listing, replacing the oldest entry, and renewing
// an entry that is already there.
TEST_F(EditPLFileTest, RecentFiles)
{
    const QString folder = QDir(m_root.path()).path() + "/";
    // Twenty-five entries, the oldest in the middle.
    platform::IniFile ini = history();
    // An entry is name/folder/stamp, and the folder ends in its own "/", so two slashes precede
    // the stamp. Entry n gets day n + 1, except 13, which gets day 1: entry 25 with day 26 is the
    // newest and entry 13 the oldest.
    for (int n = 1; n <= 25; ++n)
        ASSERT_TRUE(ini.writeString("EDITPL", QString("HFILE%1").arg(n),
                                    QString("f%1.sql/%2/2020.01.%3 10:00:00")
                                        .arg(n)
                                        .arg(folder)
                                        .arg(n == 13 ? 1 : n + 1, 2, 10, QChar('0'))));
    TfmEditPL &e = editor();
    // The first Load lists them, newest first.
    e.spLoad->click();
    ASSERT_TRUE(e.lbHistFile->isVisible());
    ASSERT_EQ(e.lbHistFile->count(), 25);
    // The list shows the name in upper case without ".sql", filled with blanks before the folder:
    // three characters and nine blanks here. Day 26 puts F25 on top.
    EXPECT_EQ(e.lbHistFile->item(0)->text(), "F25" + QString(9, ' ') + folder);
    // The second opens the dialog: a 26th file replaces the oldest entry.
    offer(file("new_one.sql"));
    e.spLoad->click();
    // One dialog after two clicks proves that the first click only showed the list.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(e.editorText(), "select 1 from dual;\r\n");
    EXPECT_EQ(e.windowTitle(), "new_one.sql");
    QStringList values = historyValues();
    // The count stays at 25: the new file takes HFILE1 and f13.sql, the entry with the oldest
    // stamp, is gone.
    ASSERT_EQ(values.size(), 25);
    EXPECT_TRUE(values[0].startsWith("HFILE1=new_one.sql/" + folder + "/")) << values[0].toStdString();
    EXPECT_FALSE(values.join('|').contains("f13.sql"));

    // A listed file only renews its stamp and moves to the top (the new
    // entry made older, so the two stamps differ).
    ini.writeString("EDITPL", "HFILE1", "new_one.sql/" + folder + "/2020.02.01 10:00:00");
    // The seeded entries are names only, with no files behind them, so the one to be opened has to
    // be written first.
    file("f5.sql", "select 5 from dual\r\n");
    e.spLoad->click();
    ASSERT_TRUE(e.lbHistFile->isVisible());
    // The row is searched by its text because the list is ordered by stamp, not by the number in
    // the key.
    int row = -1;
    for (int i = 0; i < e.lbHistFile->count(); ++i)
        if (e.lbHistFile->item(i)->text().startsWith("F5 "))
            row = i;
    ASSERT_GE(row, 0);
    // The handler counts rows from 1, whereas the list widget counts from 0.
    e.lbHistFileDblClick(row + 1);
    EXPECT_EQ(e.editorText(), "select 5 from dual\r\n");
    EXPECT_EQ(e.CurrentFile, folder + "f5.sql");
    values = historyValues();
    // Still 25 entries: reopening a listed file moves its entry instead of adding a second one.
    EXPECT_EQ(values.size(), 25);
    EXPECT_TRUE(values[0].startsWith("HFILE1=f5.sql/" + folder + "/")) << values[0].toStdString();
}

// Reading skips an entry it cannot split and goes on, but stops at the first number that is
// absent. So HFILE1 is passed over, HFILE2 is taken, and HFILE4 is not reached because there is no
// HFILE3.
TEST_F(EditPLFileTest, DamagedHistoryAndTheLastEntryDeleted)
{
    platform::IniFile ini = history();
    ini.writeString("EDITPL", "HFILE1", "damaged");
    ini.writeString("EDITPL", "HFILE2", "a.sql//tmp/x//2021.01.01 00:00:00");
    ini.writeString("EDITPL", "HFILE4", "after_gap.sql//tmp//2021.01.01 00:00:00");
    TfmEditPL &e = editor();
    e.readHistory();
    ASSERT_EQ(e.aDatoteke.size(), 1);
    EXPECT_EQ(e.aDatoteke[0].name, "a.sql");
    // From "a.sql//tmp/x//2021..." the first slash ends the name and the last one starts the
    // stamp. What lies between, with both its own slashes, is the folder.
    EXPECT_EQ(e.aDatoteke[0].folder, "/tmp/x/");
    // The folder brings its own closing separator, slash or backslash, so joining adds none.
    EXPECT_EQ(TfmEditPL::joinPath("/tmp/x/", "a.sql"), "/tmp/x/a.sql");
    EXPECT_EQ(TfmEditPL::joinPath("C:\\dir\\", "a.sql"), "C:\\dir\\a.sql");

    e.spLoad->click();
    ASSERT_EQ(e.lbHistFile->count(), 1);
    e.lbHistFile->setCurrentRow(0);
    // Must be set before the delete is triggered, since deleting the last entry goes straight on
    // to the file dialog.
    offer({});   // the dialog that follows is cancelled
    e.miHistFileDelete->trigger();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(e.lbHistFile->isVisible());
    // The whole section is emptied, including the damaged entry and the one after the gap, which
    // the list never showed.
    EXPECT_TRUE(historyValues().isEmpty());
    // With no history there is nothing to list, so already the first click opens the dialog.
    e.spLoad->click();
    EXPECT_EQ(dialogs, 2);
}

// Goes through the ways loading and saving can fail, with one successful save between them. A
// failure must leave both the text and the snapshot used for the closing question as they were.
TEST_F(EditPLFileTest, MissingFileAndSaving)
{
    TfmEditPL &e = editor();
    e.setEditorText("kept");
    EXPECT_FALSE(e.naloziFile(m_root.path() + "/nosuch.sql"));
    EXPECT_EQ(messages, QStringList{"File does not exists"});
    EXPECT_EQ(e.editorText(), "kept");
    messages.clear();
    // Nothing has been loaded or saved yet, so there is no current file. Save refuses with a
    // message and does not fall back to the dialog.
    EXPECT_FALSE(e.spSaveClick());
    EXPECT_EQ(messages, QStringList{"NO ACTIVE FILE!  USE \"SAVE AS\" OPTION"});

    // Windows-1250 with CR LF.
    const QString path = m_root.path() + "/out.sql";
    offer(path);
    e.setEditorText(QString::fromUtf8("select 'čž'\nfrom dual"));
    ASSERT_TRUE(e.spSaveAsClick());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compares raw bytes: the lone LF in the editor's text must come out as CR LF, and the two
    // accented letters in the ANSI code page rather than in UTF-8.
    EXPECT_EQ(f.readAll(), platform::toAnsi(QString::fromUtf8("select 'čž'\r\nfrom dual")));
    EXPECT_EQ(e.windowTitle(), "out.sql");

    // A save that cannot write keeps the old snapshot: closing still asks.
    e.setEditorText("changed");
    QFile::setPermissions(m_root.path(), QFile::ReadOwner | QFile::ExeOwner);
    QFile::remove(path);
    // Points at a folder that the test does not create, inside a root that is now read-only, so
    // the save has nowhere to write.
    e.CurrentFile = m_root.path() + "/cannot/out.sql";
    messages.clear();
    EXPECT_FALSE(e.spSaveClick());
    // Write permission is given back before the checks, so the temporary folder can be cleaned up
    // whatever they find.
    QFile::setPermissions(m_root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(messages.size(), 1);
    // currCont is the text as last saved. Had the failed save refreshed it, the two would be equal
    // and closing would drop the change without a question.
    EXPECT_NE(e.currCont, e.editorLines());
}

TEST_F(EditPLFileTest, MacroKeysAndTheMacroMenu)
{
    // A line "#q" starts a macro for the key q and "/Named" one for the menu; the lines after it
    // are its text. The context is filled before the editor opens because the menu is checked
    // right after that, and it holds only the named macro.
    ctx.currMacros = "#q\r\nselect * from :?\r\n/Named\r\nline1\r\nline2\r\n";
    TfmEditPL &e = editor();
    ASSERT_EQ(e.pmMacros->actions().size(), 1);
    EXPECT_EQ(e.pmMacros->actions().first()->text(), "Named");
    // The clipboard text takes the place of ":?" when a macro is inserted, which turns "from :?"
    // into "from emp".
    QApplication::clipboard()->setText("emp");
    QDateTime now = QDateTime::fromString("2026-01-01T10:00:00.000", Qt::ISODateWithMs);
    // Replaces the editor's clock by a local variable, so holding a key is played by moving the
    // time forward and the test neither waits nor depends on the machine's speed.
    e.macroClock = [&now] { return now; };
    const auto key = [&](QEvent::Type type, const QString &text, bool repeat) {
        // Auto-repeat is passed in explicitly, since it is what tells a held key from a second
        // press. sendEvent returns after the event is handled, so the text can be checked at once.
        QKeyEvent k(type, text == "q" ? Qt::Key_Q : Qt::Key_X, Qt::NoModifier, text, repeat);
        QApplication::sendEvent(e.mePLSQL, &k);
    };
    // A tap types the key.
    key(QEvent::KeyPress, "q", false);
    key(QEvent::KeyRelease, "q", false);
    EXPECT_EQ(e.editorText(), "q");
    // Held past 0.2592 s the repeat inserts the macro once.
    e.setEditorText(QString());
    key(QEvent::KeyPress, "q", false);
    // 200 ms after the press is below the 259.2 ms limit, so this repeat inserts nothing, and the
    // pressed "q" is not shown yet either.
    now = now.addMSecs(200);
    key(QEvent::KeyPress, "q", true);
    EXPECT_EQ(e.editorText(), "");
    // Now 300 ms have passed and the macro goes in. The repeat at 400 ms must not insert it again,
    // and the release must not add the "q" that a short tap types.
    now = now.addMSecs(100);
    key(QEvent::KeyPress, "q", true);
    now = now.addMSecs(100);
    key(QEvent::KeyPress, "q", true);
    key(QEvent::KeyRelease, "q", false);
    EXPECT_EQ(e.editorText(), "select * from emp");
    // The menu item: its text on lines of its own.
    e.setEditorText(QString());
    e.pmMacros->actions().first()->trigger();
    EXPECT_EQ(e.editorText(), "\r\nline1\r\nline2\r\n");
}

// --- against the stand-in

class EditPLTest : public WorkbenchDbTest
{
protected:
    // Clears the hook and destroys the windows before the base class takes down the database
    // environment they work with.
    void TearDown() override
    {
        common::setFileDialogHook({});
        for (const QPointer<QWidget> &w : std::as_const(forms))
            if (w) {
                w->close();
                delete w.data();
            }
        WorkbenchDbTest::TearDown();
    }
    // An editor opened by the main window's menu item.
    TfmEditPL &openEditor()
    {
        // The menu action returns no window, so the new editor is found by comparing the top-level
        // widgets before and after. Editors already open are left out, which lets one test open
        // several.
        const QWidgetList before = QApplication::topLevelWidgets();
        fm->action("mmEditPL")->trigger();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!before.contains(w))
                if (auto *e = qobject_cast<TfmEditPL *>(w)) {
                    forms << e;
                    return *e;
                }
        // The function returns a reference and has no null to give, so the absence of a window
        // ends the test by an exception.
        throw std::runtime_error("no editor opened");
    }
    TfmplSQLStru &openBrowser()
    {
        const QWidgetList before = QApplication::topLevelWidgets();
        fm->action("tbPLBlocks")->trigger();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!before.contains(w))
                if (auto *b = qobject_cast<TfmplSQLStru *>(w)) {
                    forms << b;
                    return *b;
                }
        throw std::runtime_error("no browser opened");
    }
    // Compiles by the F9 key in the text control, as a user would. Callers read the status right
    // afterwards, so the compile has to be finished when the key click returns.
    void compile(TfmEditPL &e, const QString &text)
    {
        e.setEditorText(text);
        QTest::keyClick(e.mePLSQL, Qt::Key_F9);
    }
    QString status(const QString &name)
    {
        // The name is compared as stored, so it must be given in upper case. Leaving out the BODY
        // types keeps a package down to the row of its specification.
        return value(fm->ctx.osOracle, "select status from all_objects where owner = 'DARV' and object_name = '" + name +
                                           "' and object_type not like '%BODY'");
    }
    // Counts from 0, whereas the error list counts from 1.
    int caretLine(TfmEditPL &e)
    {
        int line = 0, index = 0;
        e.mePLSQL->getCursorPosition(&line, &index);
        return line;
    }

    QList<QPointer<QWidget>> forms;
};

TEST_F(EditPLTest, CompileListsTheErrorsOfEachBlockAtTheirEditorLines)
{
    // The text mixes blank lines, a good block, and a comment line that begins with an indented
    // "/". All three could throw off the way from a server line back to the editor line.
    logOn("DARV");
    TfmEditPL &e = openEditor();
    EXPECT_TRUE(e.objectName().startsWith("fmEdit"));
    compile(e, "\r\ncreate or replace procedure ed_ok is\r\nbegin\r\n  null;\r\nend;\r\n\r\n/\r\n\r\n"
               "create or replace procedure ed_bad is\r\n"
               "/* a comment\r\n"
               "  / not a separator */\r\n"
               "begin\r\n"
               "\r\n"
               "  ed_nosuch(1);\r\n"
               "end;\r\n/\r\n");
    EXPECT_EQ(e.edStatus->text(), "NOK");
    EXPECT_EQ(status("ED_OK"), "VALID");
    EXPECT_EQ(status("ED_BAD"), "INVALID");
    ASSERT_GE(e.stNapak, 1);
    // The good block must leave no entry, although both blocks were compiled in one run.
    for (const TfmEditPL::TNapaka &n : std::as_const(e.ListaNapak))
        EXPECT_EQ(n.object, "ED_BAD");
    // Server line 5 of the second block; the first block and its "/" are
    // five non-blank lines before it.
    EXPECT_EQ(e.ListaNapak[0].line, 10);
    EXPECT_TRUE(e.meError->toPlainText().startsWith("10/")) << e.meError->toPlainText().toStdString();
    EXPECT_TRUE(e.paError->isVisible());
    // The listed number counts non-blank lines only, so the caret has to be worked out anew: the
    // tenth non-blank line of this text has index 13, with blanks at 0, 5, 7 and 12 skipped.
    EXPECT_EQ(caretLine(e), 13);   // the editor line of "ed_nosuch(1);"
    // Compile errors belong in the error panel; a message box is for other failures.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // Mended, it compiles clean.
    compile(e, "create or replace procedure ed_bad is\r\nbegin\r\n  ed_ok;\r\nend;\r\n/");
    EXPECT_EQ(e.edStatus->text(), "OK");
    EXPECT_EQ(status("ED_BAD"), "VALID");
    EXPECT_FALSE(e.paError->isVisible());

    // Nothing to compile: OK.
    for (const char *text : {"", "/\r\n\r\n/\r\n"}) {
        compile(e, text);
        EXPECT_EQ(e.edStatus->text(), "OK") << text;
    }
    // Enter alone does not compile.
    e.edStatus->clear();
    QTest::keyClick(e.mePLSQL, Qt::Key_Return);
    EXPECT_EQ(e.edStatus->text(), "");
    QTest::keyClick(e.mePLSQL, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(e.edStatus->text(), "OK");

    // "Status of objects" opens the error list beside the editor.
    const QWidgetList before = QApplication::topLevelWidgets();
    e.spErrors->click();
    QWidget *list = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!before.contains(w) && qobject_cast<workbench::TfmErrors *>(w))
            list = w;
    ASSERT_NE(list, nullptr);
    forms << list;
    EXPECT_TRUE(list->isVisible());
}

// An undeclared name is Oracle's PLS-00201 at the name, not a syntax error at the ";".
TEST_F(EditPLTest, UndeclaredVariableIsReportedAtItsPlace)
{
    logOn("DARV");
    TfmEditPL &e = openEditor();
    compile(e, "create or replace procedure ed_undeclared is\r\nbegin\r\n  total := 1;\r\nend;\r\n/");
    EXPECT_EQ(e.edStatus->text(), "NOK");
    ASSERT_EQ(e.stNapak, 1);
    // Line and column count from 1: "total" follows two blanks, hence column 3. The caret line
    // below counts from 0, hence 2.
    EXPECT_EQ(e.meError->toPlainText().toStdString(), "3/3   PLS-00201: identifier 'TOTAL' must be declared");
    EXPECT_EQ(caretLine(e), 2);   // the editor line of "total := 1;"
    // Reads the dictionary directly, so the place and text shown by the editor are checked against
    // what the server recorded.
    EXPECT_EQ(value(fm->ctx.osOracle, "select line || '/' || position || ' ' || text from all_errors "
                                      "where owner = 'DARV' and name = 'ED_UNDECLARED'")
                  .toStdString(),
              "3/3 PLS-00201: identifier 'TOTAL' must be declared");
}

TEST_F(EditPLTest, TriggerErrorsAreShiftedByTheirHeader)
{
    logOn("DARV");
    TfmEditPL &e = openEditor();
    // The trigger needs its table. Stopping here on failure keeps a missing table from looking
    // like a wrong line number.
    compile(e, "create table ed_t (a number)");
    ASSERT_EQ(e.edStatus->text(), "OK") << messages.join('|').toStdString();
    compile(e, "create or replace trigger ed_trg\r\n"
               "before insert on ed_t for each row\r\n"
               "begin\r\n"
               "  ed_nosuch(:new.a);\r\n"
               "end;\r\n");
    EXPECT_EQ(e.edStatus->text(), "NOK") << messages.join('|').toStdString();
    ASSERT_GE(e.stNapak, 1);
    EXPECT_EQ(e.ListaNapak[0].line, 4);
    EXPECT_EQ(caretLine(e), 3);

    // A PCK package's text may speak of triggers: no shift.
    compile(e, "create or replace package pck_ed is\r\n  procedure p;\r\nend;\r\n/\r\n"
               "create or replace package body pck_ed is\r\n"
               "  -- called from the TRIGGER\r\n"
               "  procedure p is\r\n"
               "  begin\r\n"
               "    ed_nosuch(1);\r\n"
               "  end;\r\n"
               "end;\r\n");
    EXPECT_EQ(e.edStatus->text(), "NOK");
    ASSERT_GE(e.stNapak, 1);
    EXPECT_EQ(e.ListaNapak[0].object, "PCK_ED");
    EXPECT_EQ(e.ListaNapak[0].line, 4 + 5);   // four lines before the body, its fifth line
}

TEST_F(EditPLTest, TranslatedForAnotherInstallation)
{
    logOn("DARV");
    // These settings make the name DARV stand for PLOMEK. They are set before the editor opens
    // because its Translate box is expected to be ticked from the start.
    fm->ctx.currMoreInstall = true;
    fm->ctx.currUserAsDarv = "PLOMEK";
    fm->ctx.currUserAsPlomek = "PLOMEK";
    fm->ctx.currWorkDir = m_root.path();
    TfmEditPL &e = openEditor();
    EXPECT_TRUE(e.cbTranslate->isChecked());
    compile(e, "create or replace procedure DARV.ed_tr is\r\nbegin\r\n  ed_nosuch(1);\r\nend;");
    EXPECT_EQ(e.edStatus->text(), "NOK") << messages.join('|').toStdString();
    // The translation replaces the text in the editor itself, not just what is sent to the server.
    EXPECT_TRUE(e.editorText().startsWith("create or replace procedure PLOMEK.ed_tr is"));
    ASSERT_GE(e.stNapak, 1) << messages.join('|').toStdString();
    // The error is found although the unit now belongs to PLOMEK, so the lookup must use the
    // translated owner.
    EXPECT_EQ(e.ListaNapak[0].object, "ED_TR");
    QFile translated(m_root.path() + "/" + TfmEditPL::kTranslatedFile);
    ASSERT_TRUE(translated.open(QIODevice::ReadOnly));
    // The translated text is also written to the work folder, with CR LF line ends.
    EXPECT_TRUE(translated.readAll().startsWith("create or replace procedure PLOMEK.ed_tr is\r\n"));
}

TEST_F(EditPLTest, OpenTransactionBlocksAndFailedBlocksEndNOK)
{
    logOn("DARV");
    workbench::TfmWorkSheet *w = workbench::TfmWorkSheet::open(fm->ctx);
    forms << w;
    // Run from a worksheet and not committed, this leaves the transaction open that the editor
    // must notice. Compiling is DDL, and in Oracle that would commit the row unasked.
    w->setEditorText("insert into murq_log (log_id) values (99)");
    // The spy is attached before the statement starts, so the finishing signal cannot slip past
    // it.
    QSignalSpy done(w, &workbench::TfmWorkSheet::executionFinished);
    w->executeFromKeyboard();
    ASSERT_TRUE(done.wait(10000));
    TfmEditPL &e = openEditor();
    compile(e, "create or replace procedure ed_never is begin null; end;");
    EXPECT_EQ(messages, QStringList{"Open transaction. Compiling is not available!"});
    EXPECT_EQ(value(fm->ctx.osOracle, "select count(*) from all_objects where object_name = 'ED_NEVER'"), "0");
    // Ends the transaction; otherwise the compiles below would be refused as well.
    w->btRollback->click();
    messages.clear();

    // A block that raises ends NOK; with AutoCompile the editor stays open.
    QPointer<TfmEditPL> kept = &e;
    e.AutoCompile = true;
    // A view on an unknown table fails as a statement and leaves no compile errors to list.
    // Oracle's message therefore arrives in a message box, and the status still ends NOK.
    compile(e, "create view ed_v as select * from ed_nosuch_table;");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("ORA-00942")) << messages[0].toStdString();
    EXPECT_EQ(e.edStatus->text(), "NOK");
    EXPECT_TRUE(kept && kept->isVisible());

    // A clean compile closes it, and the opener hears of it.
    TfmEditPL &clean = openEditor();
    QSignalSpy closed(&clean, &TfmEditPL::nadaljuj);
    clean.AutoCompile = true;
    clean.setEditorText("create or replace procedure ed_fine is\r\nbegin\r\n  null;\r\nend;");
    // Makes the text count as saved, so the automatic close does not stop to ask about changes.
    clean.currCont = clean.editorLines();
    clean.spCompile->click();
    // Checks the signal through the spy and does not touch the editor again, since it has closed
    // itself.
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(EditPLTest, TemplatesAndTableStructure)
{
    logOn("DARV");
    TfmEditPL &e = openEditor();
    e.spDataBase->click();
    EXPECT_TRUE(e.paTools->isVisible());
    e.spUtilTemplate->click();
    e.btNew->click();
    e.edTemplate->setText("ED_PARAM");
    e.edDesc->setText("a parameter");
    e.meTemplate->setPlainText("p_:? := :?;");
    e.btSaveTemplate->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // Counts the row through a second session, which sees committed data only.
    auto seenByOthers = [this] {
        StandinDatabase &d = db;
        ora::TOracleSession other;
        other.LogOn("TAVO_UTIL", StandinDatabase::password("TAVO_UTIL"), d.alias());
        return value(other, "select count(*) from tavo_util.tavo_pl_tpl where tpl_sifra = 'ED_PARAM'");
    };
    // Saving a template leaves the commit to the session it shares with the main window: others
    // see 0 rows before the commit and 1 after.
    EXPECT_EQ(seenByOthers(), "0");
    fm->ctx.osOracle.Commit();
    EXPECT_EQ(seenByOthers(), "1");

    // The beginning of a name is enough for the search: "ED_P" finds ED_PARAM.
    e.edTemplate->setText("ED_P");
    e.btFindTpl->click();
    ASSERT_TRUE(e.dbgTemplate->isVisible());
    EXPECT_EQ(e.meTemplate->toPlainText(), "p_:? := :?;");
    QApplication::clipboard()->setText("name");
    e.setEditorText("begin");
    e.mePLSQL->setCursorPosition(0, 5);
    e.btCopy->click();
    // Both ":?" take the clipboard's "name", but the one joined to "p_" gets a capital letter. The
    // template goes on a line of its own after the caret's line.
    EXPECT_EQ(e.editorText(), "begin\r\np_Name := name;\r\n");

    // Structure page: the columns of a table, inserted with the prefix.
    e.spUtilStructure->click();
    const int darv = e.lcbUsers->findText("DARV");
    ASSERT_GE(darv, 0);
    e.lcbUsers->setCurrentIndex(darv);
    // Setting the index from code does not stand for a user's choice here, so the handler is
    // called directly. It has to run before the table list is searched.
    e.lcbUsersChosen();
    const int table = e.lcbTables->findText("MURQ_LOG");
    ASSERT_GE(table, 0);
    e.lcbTables->setCurrentIndex(table);
    e.lcbTablesChosen();
    ASSERT_GE(e.sgColumns->rowCount(), 2);
    EXPECT_EQ(e.sgColumns->item(0, 0)->text(), "LOG_ID");
    // The clipboard serves as the prefix of inserted columns: "r." and LOG_ID give "r.LOG_ID".
    QApplication::clipboard()->setText("r.");
    e.setEditorText("");
    e.sgColumns->selectRow(0);
    e.spInsertClick();
    EXPECT_EQ(e.editorText(), "r.LOG_ID");

    // "Table Ref." opens the references modally for the chosen table.
    QStringList shown;
    // The responder must close the dialog, or the modal call would not return. The cast to a
    // reference throws if some other dialog turns up.
    common::setModalResponder([&shown](QDialog &d) {
        auto &r = dynamic_cast<workbench::TfmRef &>(d);
        shown << r.edUser->text() << r.edTabela->text();
        r.btExit->click();
    });
    e.btRef->click();
    // Removed at once because the responder refers to the local list "shown".
    common::setModalResponder({});
    EXPECT_EQ(shown, QStringList({"DARV", "MURQ_LOG"}));
    EXPECT_TRUE(e.btConstraints->isEnabled());
}

TEST_F(EditPLTest, BlockBrowserHandsUnitsToTheEditor)
{
    logOn("DARV");
    fm->ctx.currOwner = "DARV";
    TfmEditPL &maker = openEditor();
    // Creates one unit for each branch of the tree, plus the table the trigger needs, in a single
    // run of four blocks.
    compile(maker, "create table ed_bt (a number)\r\n/\r\n"
                   "create or replace procedure darv.ed_p1(a number) is\r\nbegin\r\n  null;\r\nend;\r\n/\r\n"
                   "create or replace package ed_pck is\r\n  procedure q; -- UNIQUETEXT\r\nend;\r\n/\r\n"
                   "create or replace trigger ed_bt_trg\r\nbefore insert on ed_bt for each row\r\n"
                   "begin\r\n  :new.a := 1;\r\nend;\r\n");
    ASSERT_EQ(maker.edStatus->text(), "OK") << messages.join('|').toStdString();

    TfmplSQLStru &b = openBrowser();
    EXPECT_TRUE(b.objectName().startsWith("fmplSQLStru"));
    EXPECT_EQ(b.cbUpor->currentText(), "DARV");
    auto names = [](QTreeWidgetItem *root) {
        QStringList n;
        for (int i = 0; i < root->childCount(); ++i)
            n << root->child(i)->text(0);
        return n;
    };
    EXPECT_TRUE(names(b.tnProc).contains("ED_P1"));
    EXPECT_TRUE(names(b.tnpack).contains("ED_PCK"));
    EXPECT_TRUE(names(b.tnTrigger).contains("ED_BT_TRG"));
    // The filter looks into the source text: UNIQUETEXT stands in a comment of the package and in
    // no unit's name.
    b.edFilter->setText("%UNIQUETEXT");
    b.btRefresh->click();
    EXPECT_EQ(names(b.tnpack), QStringList{"ED_PCK"});
    EXPECT_TRUE(names(b.tnProc).isEmpty());
    EXPECT_TRUE(names(b.tnTrigger).isEmpty());
    b.edFilter->setText("%");
    b.btRefresh->click();

    auto click = [&b](QTreeWidgetItem *n) {
        b.tvSQL->expandAll();
        // The item must be in view for the click to reach it (DARV's units
        // may fill more than the tree's height).
        b.tvSQL->scrollToItem(n);
        // A real click at the item's place in the viewport, so the selection runs through the same
        // events as a user's. Collapsed or scrolled-off items have no usable place there.
        QTest::mouseClick(b.tvSQL->viewport(), Qt::LeftButton, {}, b.tvSQL->visualItemRect(n).center());
    };
    // Looked up after the last refresh, because a refresh fills the branches anew and an item
    // fetched earlier could be gone.
    QTreeWidgetItem *p1 = b.tnProc->child(int(names(b.tnProc).indexOf("ED_P1")));
    click(p1);
    EXPECT_TRUE(b.meSource->toPlainText().startsWith("PROCEDURE ED_P1(a number) is") ||
                b.meSource->toPlainText().startsWith("procedure ed_p1(a number) is"))
        << b.meSource->toPlainText().toStdString();
    // A branch is not a unit, so choosing it must empty the source pane instead of leaving the
    // last unit's text there.
    click(b.tnProc);
    EXPECT_TRUE(b.meSource->toPlainText().isEmpty());
    click(p1);
    TfmEditPL *editor = b.SpeedButton1Click();
    forms << editor;
    // The stored source starts at "procedure", so the browser puts CREATE OR REPLACE and the owner
    // in front to make the text compile as it stands.
    EXPECT_EQ(editor->editorLines().first(), "CREATE OR REPLACE  PROCEDURE DARV.ED_P1(A NUMBER) IS");
    editor->spCompile->click();
    EXPECT_EQ(editor->edStatus->text(), "OK") << messages.join('|').toStdString();
    EXPECT_EQ(status("ED_P1"), "VALID");

    click(b.tnTrigger->child(int(names(b.tnTrigger).indexOf("ED_BT_TRG"))));
    // A trigger's source already comes with its CREATE, so it must reach the editor without a
    // second one. The compile below proves that the text handed over is complete.
    EXPECT_TRUE(b.meSource->toPlainText().startsWith("CREATE OR REPLACE TRIGGER ")) << b.meSource->toPlainText().toStdString();
    TfmEditPL *trigger = b.SpeedButton1Click();
    forms << trigger;
    trigger->spCompile->click();
    EXPECT_EQ(trigger->edStatus->text(), "OK") << messages.join('|').toStdString()
                                               << trigger->editorText().toStdString();
    EXPECT_EQ(status("ED_BT_TRG"), "VALID");
}

} // namespace
} // namespace tavo::test
