// The script sheet: the statement at the caret over CR LF text, stepping,
// running one statement or all of them on the main session, rows as text,
// the unattended run of a script file, files, and the commit question.
#include "common/dialoghooks.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "platform/codepage.h"
#include "standin_database.h"
#include "tests/workbench/workbench_db.h"
#include "tests/workbench/workbench_env.h"
#include "workbench/scripts/partsql.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using tavo::workbench::TfmSQLPart;
using namespace tavo::workbench::scriptsheet;

namespace tavo::test {
namespace {

// --- the statements of a script, without a window

const QString kScript = "create table t1 (a number)\r\n/\r\ninsert into t1 values (1)\r\n/\r\nselect * from t1";

// One row of the table below: caret, selectionStart and selectionLength are 0-based character
// offsets and counts into text, where CR and LF each count as a character. The last field is the
// expected statement, compared exactly, so the line breaks around a statement must already be
// gone.
struct StatementCase
{
    const char *what;
    QString text;
    int caret;
    int selectionStart;
    int selectionLength;
    const char *statement;
};

// A lone slash at the start of a line ends a statement. The rows pin the edges of that rule: a
// caret on either side of the slash belongs to the statement after it, and a selection counts only
// from 18 characters up.
TEST(ScriptSheetText, StatementAtTheCaretOrTheSelection)
{
    // Offsets: the first slash is at 20 with "select 2" directly behind it from 21, the second at
    // 41 followed by two blanks, and "select 3" starts at 46. Caret 25 is therefore inside the
    // second statement, and size 64 minus 2 is inside the third.
    const QString slash = "select 1 from dual\r\n/select 2 from dual\r\n/  \r\nselect 3 from dual";
    // In kScript the first statement fills offsets 0 to 25, the CR LF 26 and 27, the slash 28 and
    // another CR LF 29 and 30, so insertAt is 31 and slashLine is 28.
    const int insertAt = int(kScript.indexOf("insert"));
    const int slashLine = int(kScript.indexOf("\r\n/")) + 2;   // in front of the first slash
    const StatementCase cases[] = {
        {"no separator, caret inside", "select 1 from dual", 5, 5, 0, "select 1 from dual"},
        {"no separator, caret at the end", "select 1 from dual", 18, 18, 0, "select 1 from dual"},
        {"caret at the start", kScript, 0, 0, 0, "create table t1 (a number)"},
        {"caret in the middle statement", kScript, insertAt + 4, insertAt + 4, 0, "insert into t1 values (1)"},
        {"caret in front of a slash", kScript, slashLine, slashLine, 0, "insert into t1 values (1)"},
        {"caret after a slash", kScript, slashLine + 1, slashLine + 1, 0, "insert into t1 values (1)"},
        {"caret at the end of a script", kScript, int(kScript.size()), int(kScript.size()), 0, "select * from t1"},
        {"text after a slash starts the next statement", slash, 25, 25, 0, "select 2 from dual"},
        {"blank text after a slash", slash, int(slash.size()) - 2, int(slash.size()) - 2, 0, "select 3 from dual"},
        {"selection of 18 characters runs as it is", kScript, insertAt, insertAt, 18, "insert into t1 val"},
        {"selection of 17 characters is ignored", kScript, insertAt, insertAt, 17, "insert into t1 values (1)"},
        {"blank statement", "select 1 from dual\r\n/\r\n   ", 22, 22, 0, ""},
        {"empty script", "", 0, 0, 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(statementText(c.text, c.caret, c.selectionStart, c.selectionLength), QString::fromUtf8(c.statement))
            << c.what;
}

// findSeparator returns the edge of a statement, not the slash itself: backwards the place just
// after the slash (29 + 1 = 30), forwards the place just before it (29 - 1 = 28). Without a
// separator it gives 0 backwards and the size plus 1 forwards, so both results bound the statement
// around the starting place.
TEST(ScriptSheetText, SeparatorsAndSteps)
{
    // Places from 1: the first separator's slash is at place 29.
    EXPECT_EQ(findSeparator(kScript, 40, -1), 30);
    EXPECT_EQ(findSeparator(kScript, 5, -1), 0);
    EXPECT_EQ(findSeparator(kScript, 5, 1), 28);
    // The second slash is at place 59, so a forward search from 60 finds none and reports the end
    // of the text: 77 characters, hence 78.
    EXPECT_EQ(findSeparator(kScript, 60, 1), int(kScript.size()) + 1);
    // A start far beyond the text is accepted and gives the same result as one near its end.
    EXPECT_EQ(findSeparator(kScript, 1000, -1), findSeparator(kScript, int(kScript.size()) - 1, -1));

    // Down from the first statement, twice, then it stays at the end; Up back.
    const auto statement = [](int caret) { return statementText(kScript, caret, caret, 0); };
    // Each step feeds the caret it returned into the next one, so the test also shows that a
    // returned caret lies inside the statement it moved to.
    int caret = 3;
    caret = stepCaret(kScript, caret, 1);
    EXPECT_EQ(statement(caret), "insert into t1 values (1)");
    caret = stepCaret(kScript, caret, 1);
    EXPECT_EQ(statement(caret), "select * from t1");
    // The result goes into a separate variable because the way back up has to begin in the last
    // statement, where caret still stands.
    const int last = stepCaret(kScript, caret, 1);
    EXPECT_EQ(last, int(kScript.size()));
    caret = stepCaret(kScript, caret, -1);
    EXPECT_EQ(statement(caret), "insert into t1 values (1)");
    caret = stepCaret(kScript, caret, -1);
    EXPECT_EQ(statement(caret), "create table t1 (a number)");
    // Stepping up from the first statement has nowhere to go and yields the start of the script.
    EXPECT_EQ(stepCaret(kScript, caret, -1), 0);
}

TEST(ScriptSheetText, CaretsInBytesAndCharacters)
{
    // The two letters are characters 8 and 9 but bytes 8 to 11, so the closing quote is character
    // 10 and byte 12. The whole text has 21 characters and 23 bytes.
    const QString text = "select 'čž' from dual";
    // č and ž take two bytes each in the editor.
    EXPECT_EQ(charsOfBytes(text, 12), 10);
    EXPECT_EQ(bytesOfChars(text, 10), 12);
    EXPECT_EQ(bytesOfChars(text, int(text.size())), int(text.toUtf8().size()));
}

// --- the sheet itself, without a database

class ScriptSheetFormTest : public WorkbenchEnv
{
protected:
    // A closed sheet deletes itself through a deferred delete, which Qt handles only in an event
    // loop or when it is sent explicitly as here. The QPointer turning null proves that the sheet
    // is really gone before the base class tears down.
    void TearDown() override
    {
        if (sheet)
            sheet->close();
        // Freed now, while the context it works on still stands.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(sheet.isNull());
        WorkbenchEnv::TearDown();
    }
    workbench::TMainContext ctx;
    QPointer<TfmSQLPart> sheet;
};

TEST_F(ScriptSheetFormTest, KeysStepOnlyInRunModeAndCountSlovenianLettersOnce)
{
    sheet = new TfmSQLPart(ctx);
    sheet->show();
    // Nobody is logged on, so the user and the database alias on either side of the @ are both
    // empty.
    EXPECT_EQ(sheet->windowTitle(), "WorkSheet-SCRIPT  (@)");
    EXPECT_TRUE(sheet->objectName().startsWith("fmSQLPart"));
    const QString text = "select 'čž' a from dual\r\n/\r\nselect 'ž' b from dual\r\n/\r\nselect 3 c from dual";
    sheet->setScriptText(text);

    // Edit mode (the start): the keys are the editor's own.
    EXPECT_TRUE(sheet->editMode());
    EXPECT_FALSE(sheet->mePart->isReadOnly());
    // A step selects the statement it reaches, so an empty selection is the sign that this key did
    // not step.
    QTest::keyClick(sheet->mePart, Qt::Key_Down);
    EXPECT_FALSE(sheet->mePart->hasSelectedText());

    sheet->setEditMode(false);
    EXPECT_TRUE(sheet->mePart->isReadOnly());
    EXPECT_FALSE(sheet->spClearMemo->isVisibleTo(sheet));
    sheet->setCaret(9);   // after the č and ž of the first statement
    // From here each key press continues from the statement selected by the one before: down to
    // the second, down to the third, then up twice to the first. The selections are trimmed
    // because line breaks around a statement do not matter here.
    QTest::keyClick(sheet->mePart, Qt::Key_Down);
    EXPECT_EQ(sheet->mePart->selectedText().trimmed(), "select 'ž' b from dual");
    QTest::keyClick(sheet->mePart, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(sheet->mePart->selectedText().trimmed(), "select 3 c from dual");
    QTest::keyClick(sheet->mePart, Qt::Key_Up);
    EXPECT_EQ(sheet->mePart->selectedText().trimmed(), "select 'ž' b from dual");
    QTest::keyClick(sheet->mePart, Qt::Key_Up);
    EXPECT_EQ(sheet->mePart->selectedText().trimmed(), "select 'čž' a from dual");
    // Ctrl alone leaves Up and Down to the editor.
    sheet->setCaret(int(text.indexOf("select 3")));
    QTest::keyClick(sheet->mePart, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_FALSE(sheet->mePart->hasSelectedText());

    sheet->spEdit->click();
    EXPECT_TRUE(sheet->editMode());
    EXPECT_TRUE(sheet->spClearMemo->isVisibleTo(sheet));
    // Nothing runs without a statement, and without a session nothing is asked.
    sheet->setScriptText("  \r\n");
    // The script holds only blanks and a line break, so the statement at the caret is empty and
    // the click must leave both the result memo and the message list untouched.
    sheet->spExe->click();
    EXPECT_TRUE(sheet->resultLines().isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(ScriptSheetFormTest, SlovenianTexts)
{
    // The order matters: the language is chosen first, then the message texts are applied to the
    // context, and only then is the sheet built, so its captions can be checked straight after
    // construction.
    ctx.currLanguage = "SLO";
    ctx.ApplyMessageTexts();
    sheet = new TfmSQLPart(ctx);
    EXPECT_EQ(sheet->nizEnd, "KONEC");
    EXPECT_EQ(sheet->nizClear, "Brisanje teksta ?");
    EXPECT_EQ(sheet->nizCommit, "Potrdi transakcijo?");
    EXPECT_EQ(sheet->mmLoad->text(), "Naloži");
    EXPECT_EQ(sheet->spAll->toolTip(), "Izvajanje vseh ukazov");
    EXPECT_TRUE(sheet->windowTitle().startsWith("WorkSheet-SCRIPT"));
}

TEST_F(ScriptSheetFormTest, FilesLoadSaveAndNew)
{
    const QString folder = winDir() + "/scripts";
    QDir().mkpath(folder);
    writeFile(folder + "/one.sql", platform::toAnsi("select 'šč' from dual\r\n/\r\nselect 2 from dual"));
    sheet = new TfmSQLPart(ctx);
    QString answer;
    QList<common::FileDialogRequest> asked;
    // The hook stands in for the file dialog. It holds answer and asked by reference, so changing
    // answer before a trigger decides which file the next dialog returns, and the hook has to be
    // removed before these locals go away.
    common::setFileDialogHook([&](const common::FileDialogRequest &r) {
        asked << r;
        return answer;
    });

    answer = folder + "/one.sql";
    sheet->mmLoad->trigger();
    EXPECT_EQ(sheet->scriptText(), "select 'šč' from dual\r\n/\r\nselect 2 from dual");
    EXPECT_EQ(ctx.CurrentPartInitDir, folder);
    EXPECT_EQ(ctx.CurrentPartFile, "one.sql");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_FALSE(asked[0].save);

    // A file that cannot be read (one that is there but fails on reading,
    // whoever runs the test): the message names it, nothing changes.
    answer = "/proc/self/mem";
    sheet->mmLoad->trigger();
    // ASSERT rather than EXPECT, because the next line indexes the list and must not run when it
    // is empty.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("/proc/self/mem")) << messages[0].toStdString();
    EXPECT_EQ(sheet->scriptText(), "select 'šč' from dual\r\n/\r\nselect 2 from dual");
    EXPECT_EQ(ctx.CurrentPartFile, "one.sql");

    // Save As in Windows-1250; into a folder that cannot be written: a
    // message and the settings stay.
    answer = folder + "/two.sql";
    sheet->mmSaveAs->trigger();
    QFile two(folder + "/two.sql");
    ASSERT_TRUE(two.open(QIODevice::ReadOnly));
    // The raw bytes are compared, so both the code page and the CR LF line ends have to survive
    // the save.
    EXPECT_EQ(two.readAll(), platform::toAnsi(sheet->scriptText()));
    EXPECT_EQ(ctx.CurrentPartFile, "two.sql");
    EXPECT_TRUE(asked.last().save);
    messages.clear();
    answer = folder + "/nosuchdir/three.sql";
    sheet->mmSaveAs->trigger();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(ctx.CurrentPartFile, "two.sql");
    EXPECT_EQ(ctx.CurrentPartInitDir, folder);

    // A new sheet loads the last file; New empties the memory.
    sheet->close();
    // The old sheet must be gone before the pointer is reused, since TearDown can only check the
    // sheet that the pointer holds last.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sheet = new TfmSQLPart(ctx);
    // The new sheet finds its file through the folder and file name kept in the context. That is
    // two.sql, as the failed save to three.sql did not replace it.
    EXPECT_EQ(sheet->scriptText(), "select 'šč' from dual\r\n/\r\nselect 2 from dual");
    sheet->mmNew->trigger();
    EXPECT_EQ(sheet->scriptText(), "");
    EXPECT_EQ(ctx.CurrentPartFile, "");
    // An empty function takes the hook out again, so no later test calls a lambda whose captured
    // variables no longer exist.
    common::setFileDialogHook({});
}

// --- against the stand-in

class ScriptSheetTest : public WorkbenchDbTest
{
protected:
    // The tests here keep only plain pointers to their sheets, so leftovers are found by object
    // name among the top-level windows. They are closed and deleted before the base class takes
    // down its part.
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith("fmSQLPart"))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WorkbenchDbTest::TearDown();
    }

    // The main window's script command, clicked.
    TfmSQLPart *openSheet(workbench::TfmMain &fm)
    {
        QAction *command = fm.action("mmScript");
        EXPECT_TRUE(command->isEnabled());
        command->trigger();
        // The command returns no pointer, so the sheet is looked up among the visible top-level
        // windows. If several were open the last one listed would win, so a test should have one
        // sheet open at a time. The result may be null, which is why callers assert it.
        TfmSQLPart *found = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<TfmSQLPart *>(w); s && s->isVisible())
                found = s;
        EXPECT_NE(found, nullptr);
        return found;
    }
    // The offset counts characters from the first match of at. The search runs over scriptText(),
    // which has CR LF line ends even when the script was set with plain LF, so a pattern that
    // spans lines must contain CR LF.
    static void placeCaret(TfmSQLPart *s, const QString &at, int offset = 0)
    {
        s->setCaret(int(s->scriptText().indexOf(at)) + offset);
    }
    QString memo(TfmSQLPart *s) { return s->resultLines().join('\n'); }
    // Answers questions Yes or No; other boxes OK.
    void answer(bool yes)
    {
        // The yes flag is captured by value because the responder stays installed after this
        // method returns. Each text is recorded before a button is clicked, so tests can check
        // both what was asked and how often.
        common::setMessageResponder([this, yes](common::TMessageForm &f) {
            messages << f.message()->text();
            if (QPushButton *b = f.button(yes ? common::mbYes : common::mbNo))
                b->click();
            else if (QPushButton *ok = f.button(common::mbOK))
                ok->click();
            else
                f.reject();
        });
    }
    // A separate session sees only committed rows, which lets a test tell an open transaction on
    // the main session from a finished one.
    std::unique_ptr<ora::TOracleSession> second()
    {
        auto s = std::make_unique<ora::TOracleSession>();
        s->LogOn("DARV", StandinDatabase::password("DARV"), db.alias());
        return s;
    }
};

TEST_F(ScriptSheetTest, RunsTheStatementAtTheCaret)
{
    auto &fm = logOn("DARV");
    TfmSQLPart *s = openSheet(fm);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "WorkSheet-SCRIPT  (DARV@" + db.alias() + ")");
    s->setScriptText("create table ps_t (a number, b varchar2(10))\n/\ninsert into ps_t values (1, 'one')\n/\n"
                     "select a, b from ps_t");
    placeCaret(s, "create", 3);
    s->spExe->click();
    EXPECT_EQ(memo(s), "Done");
    // The Execute button switches the sheet to run mode, unlike the menu command checked at the
    // end of this test.
    EXPECT_FALSE(s->editMode());

    placeCaret(s, "values");
    s->spExe->click();
    EXPECT_EQ(memo(s), "Done");
    EXPECT_EQ(s->pcPart->currentWidget(), s->tabMemo);
    EXPECT_TRUE(s->btCommit->isEnabled());
    EXPECT_TRUE(s->btRollback->isEnabled());
    auto other = second();
    // The insert is still open on the main session, so the other session counts 0 here and 1 after
    // the commit.
    EXPECT_EQ(value(*other, "select count(*) from ps_t"), "0");
    s->btCommit->click();
    EXPECT_FALSE(s->btCommit->isEnabled());
    EXPECT_EQ(value(*other, "select count(*) from ps_t"), "1");

    // The caret on the separator line runs the statement after it.
    placeCaret(s, "\r\n/\r\nselect", 2);
    s->spExe->click();
    EXPECT_EQ(s->pcPart->currentWidget(), s->tabResult);
    ASSERT_EQ(s->dataModel->rowCount(), 1);
    EXPECT_EQ(s->dataModel->index(0, 1).data().toString(), "one");

    // Rows as text with the configured separator.
    fm.ctx.currDescriptor = "#124";
    // The separator is given as # and a decimal character code: 124 is the vertical bar, hence
    // 1|one. The rows are added below the Done line already in the memo, after a heading line and
    // a line of 80 dashes.
    s->spShraniVText->click();
    EXPECT_EQ(memo(s), "Done\nA   B   \n" + QString(80, '-') + "\n1|one");

    // The menu's Execute: no extra steps, the sheet stays in edit mode.
    s->spEdit->click();
    // The earlier runs left the sheet in run mode, so it goes back to edit mode first. Otherwise
    // the check after the menu command would prove nothing.
    s->setScriptText("drop table ps_t");
    s->mmExecute->trigger();
    EXPECT_EQ(memo(s), "Done");
    EXPECT_TRUE(s->editMode());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(ScriptSheetTest, ExecuteAllGoesOnAfterAFailingStatement)
{
    auto &fm = logOn("DARV");
    fm.ctx.execDyn("create table ps_log (n number)");
    TfmSQLPart *s = openSheet(fm);
    ASSERT_NE(s, nullptr);
    s->setScriptText("insert into ps_log values (1)\n/\ninsert into ps_log values (2)\n/\n"
                     "insert into ps_nosuch values (3)\n/\ninsert into ps_log values (4)\n/\n"
                     "select n from ps_log order by n");
    // Each statement replaces the text in the memo, so the error of the third one is gone by the
    // time the run ends. Every change is recorded to let the test look back at it.
    QStringList seen;
    QObject::connect(s->MeResult, &QPlainTextEdit::textChanged, s, [&] { seen << s->MeResult->toPlainText(); });
    // Running all begins at the statement under the caret, so the insert of 1 is skipped. With the
    // insert of 3 failing, the closing select shows just 2 and 4.
    placeCaret(s, "(2)");
    s->spAll->click();

    EXPECT_EQ(messages, QStringList{"END"});
    const QString block = "ERROR:\n" + QString(53, '-') + "\n";
    // The memo may pass through partial states while it is filled, so the search wants a snapshot
    // that has both the heading and the end of the failed statement.
    const auto error = std::find_if(seen.begin(), seen.end(), [&](const QString &m) { return m.startsWith(block) && m.endsWith("(3)"); });
    ASSERT_NE(error, seen.end()) << seen.join("\n|\n").toStdString();
    EXPECT_TRUE(error->contains("ORA-00942")) << error->toStdString();
    EXPECT_TRUE(error->endsWith("\n\nSTATEMENT:\n" + QString(53, '-') + "\ninsert into ps_nosuch values (3)"))
        << error->toStdString();
    EXPECT_EQ(s->pcPart->currentWidget(), s->tabResult);
    ASSERT_EQ(s->dataModel->rowCount(), 2);
    EXPECT_EQ(s->dataModel->index(0, 0).data().toString(), "2");
    EXPECT_EQ(s->dataModel->index(1, 0).data().toString(), "4");
    EXPECT_FALSE(s->lIzvediVse);
    // Ends the transaction of the two inserts, so that closing the sheet in TearDown has nothing
    // to ask about.
    s->btRollback->click();
}

TEST_F(ScriptSheetTest, BlockOutputAndDdl)
{
    auto &fm = logOn("DARV");
    TfmSQLPart *s = openSheet(fm);
    ASSERT_NE(s, nullptr);
    // The semicolons and line breaks inside the block do not split it; only the slash on its own
    // line does. After setScriptText the first statement is the current one, so no caret is
    // placed.
    s->setScriptText("begin\n  dbms_output.put_line('first');\n  dbms_output.put_line('second');\nend;\n/\n"
                     "create table ps_gone (a number)\n/\ndrop table ps_gone");
    s->spExe->click();
    EXPECT_EQ(memo(s), "first\nsecond");
    s->spNext->click();
    s->spExe->click();
    s->spNext->click();
    s->spExe->click();
    // Done for the drop matters as much as the count below: the count would also be 0 if the table
    // had never been created, but then the drop would have failed.
    EXPECT_EQ(memo(s), "Done");
    EXPECT_EQ(value(fm.ctx.osOracle, "select count(*) from user_tables where table_name = 'PS_GONE'"), "0");
}

TEST_F(ScriptSheetTest, ClosingWithTheSheetsInsertAsksOnce)
{
    auto &fm = logOn("DARV");
    fm.ctx.execDyn("create table ps_c (a number)");
    auto other = second();
    // The order of the answers matters: No comes first and must leave the table empty, then Yes
    // leaves one row. The other way round, the committed row would still be there in the second
    // pass.
    for (const bool yes : {false, true}) {
        TfmSQLPart *s = openSheet(fm);
        ASSERT_NE(s, nullptr);
        s->setScriptText("insert into ps_c values (7)");
        s->spExe->click();
        // Anything reported while opening and running is dropped, so the exact comparison below
        // covers the closing alone.
        messages.clear();
        answer(yes);
        s->mmExit->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(messages, QStringList{"Commit current transaction?"});
        EXPECT_FALSE(fm.ctx.osOracle.InTransaction());
        EXPECT_EQ(value(*other, "select count(*) from ps_c"), yes ? "1" : "0");
    }
}

TEST_F(ScriptSheetTest, UnattendedRunWritesTheResultFileAndCloses)
{
    auto &fm = logOn("DARV");
    fm.ctx.execDyn("create table ps_u (a number, b varchar2(10))");
    fm.ctx.execDyn("insert into ps_u values (1, 'ena')");
    fm.ctx.execDyn("insert into ps_u values (2, 'dva')");
    // The two rows are committed beforehand, so refusing the commit question can only undo what
    // the script itself inserts.
    fm.ctx.osOracle.Commit();
    // Character code 9 is the tab, which is why the rows are expected as 1, tab, ena.
    fm.ctx.currDescriptor = "#9";
    // The command line names the script as on the old platform; the drive is
    // the home folder here.
    ScopedEnv home("HOME", QFile::encodeName(winDir()));
    QDir().mkpath(winDir() + "/run");
    writeFile(winDir() + "/run/skripta.sql",
              platform::toAnsi("select a, b from ps_u order by a\r\n/\r\nselect * from ps_nosuch\r\n/\r\n"
                               "insert into ps_u values (3, 'tri')\r\n/\r\n"
                               "begin dbms_output.put_line('čas'); end;"));
    const QString result = winDir() + "/run/QUTESTBPI.txt";
    // The interpreter's IZVEDISQL; nobody answers, so the commit question at
    // the end is refused.
    fm.ctx.declRunParam = true;
    fm.ctx.runParamType = "IZVEDISQL";
    fm.ctx.runParamValue1 = "d:\\run\\skripta.sql";
    // The call returns only when the whole script has run and the sheet is gone, so the windows
    // and the file can be checked without running any events.
    fm.IzvediCeloSkripto();
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName().startsWith("fmSQLPart"));
    EXPECT_EQ(messages, QStringList{"Commit current transaction?"});
    // This counts on the session that ran the script, which would still see its own open insert.
    // Two rows therefore mean that the insert was rolled back, not merely left uncommitted.
    EXPECT_EQ(value(fm.ctx.osOracle, "select count(*) from ps_u"), "2");

    QFile f(result);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = platform::fromAnsi(f.readAll());
    const QString hashes(80, '#'), bars(80, '_'), dashes(80, '-');
    EXPECT_TRUE(text.startsWith(QString(48, '*') + "\r\nTESTNA ORGANIZACIJA D.O.O.\r\n")) << text.toStdString();
    // Each statement is written between a line of 80 # and a line of 80 underscores, with its
    // outcome below: rows, an error block, Done or the block's output. The failed select does not
    // keep the later statements from running.
    EXPECT_TRUE(text.contains(hashes + "\r\nselect a, b from ps_u order by a\r\n" + bars + "\r\nA   B   \r\n" +
                              dashes + "\r\n1\tena\r\n2\tdva\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(hashes + "\r\nselect * from ps_nosuch\r\n" + bars + "\r\nERROR:\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("STATEMENT:\r\n" + QString(53, '-') + "\r\nselect * from ps_nosuch\r\n"));
    EXPECT_TRUE(text.contains("insert into ps_u values (3, 'tri')\r\n" + bars + "\r\nDone\r\n\r\n" + dashes));
    EXPECT_TRUE(text.contains(bars + "\r\nčas\r\n")) << text.toStdString();

    // A script file that cannot be read: the header and the error, then closed.
    messages.clear();
    // The same QFile object is opened again below, so it is closed first. The old result is
    // removed so that what is read next can only come from the second run.
    f.close();
    QFile::remove(result);
    TfmSQLPart::runUnattended(fm.ctx, winDir() + "/none.sql", result);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString missing = platform::fromAnsi(f.readAll());
    EXPECT_TRUE(missing.startsWith(QString(48, '*'))) << missing.toStdString();
    EXPECT_TRUE(missing.contains("none.sql")) << missing.toStdString();
    // No statement ran, so there is no open transaction and no commit question. The read error
    // goes to the result file instead of a message box.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

} // namespace
} // namespace tavo::test
