// The SQL worksheet against the stand-in: statements in worker threads,
// Break, errors with their marker, compile errors and DBMS_OUTPUT, the
// transaction buttons and the live result, the ring of statements with the
// history table, and the worksheets' names.
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/dataset/oraclefieldmapper.h"
#include "oracle/oraclequery.h"
#include "standin_database.h"
#include "tests/workbench/workbench_db.h"
#include "tests/workbench/workbench_env.h"
#include "tests/workbench/worksheet/worksheet_fixture.h"
#include "workbench/frame/maincontext.h"
#include "workbench/worksheet/worksheet.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

using tavo::workbench::TfmWorkSheet;
using tavo::workbench::TMainContext;

namespace tavo::test {

// Prints a list as {a|b}, so a failed comparison of messages shows the texts in one line.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral("|")).toStdString() << '}';
}

namespace {

// --- the statement text, without a database

struct PrepareCase
{
    // The text as it stands in the editor, in UTF-8, and below it what has to be left of it to
    // send.
    const char *text;
    const char *statement;
};

// Stripping goes line by line until the first line that is neither blank nor a comment, and from
// there the text stays as it is. So a comment after the first word and a bracketed one in front
// are kept, and text of blanks or comments alone becomes empty.
TEST(WorkSheetText, PrepareStripsLeadingBlanksAndCommentLines)
{
    const PrepareCase cases[] = {
        {"select 1 from dual", "select 1 from dual"},
        {"  -- note\r\nselect 1 from dual", "select 1 from dual"},
        {"--a\r\n\r\n  --b\r\n   update t set a=1", "update t set a=1"},
        {"   \r\n  \r\n", ""},
        {"-- only\r\n-- comments", ""},
        {"select 1 -- kept\r\nfrom dual", "select 1 -- kept\r\nfrom dual"},
        {"/* bracketed */ select 1 from dual", "/* bracketed */ select 1 from dual"},
        {"\tselect 1", "\tselect 1"},   // a tab ends the blanks
    };
    for (const auto &c : cases)
        EXPECT_EQ(TfmWorkSheet::prepareStatement(QString::fromUtf8(c.text)).text, QString::fromUtf8(c.statement))
            << c.text;
}

// The position counts from 1, so position 6 gives five blanks before the twelve stars of the table
// name. In "a+bad(1)" the word ends at the bracket, giving three stars, and a word of 40 letters
// is cut at 19.
TEST(WorkSheetText, MarkerCoversTheFailingWordAtMost19Characters)
{
    EXPECT_EQ(TfmWorkSheet::markerLine("from nosuch_table t", 6), QString(5, u' ') + QString(12, u'*'));
    EXPECT_EQ(TfmWorkSheet::markerLine("a+bad(1)", 3), "  ***");
    EXPECT_EQ(TfmWorkSheet::markerLine("x " + QString(40, u'q'), 3), "  " + QString(19, u'*'));
}

// Server positions refer to the stripped statement, and the marker needs them in editor terms. One
// comment line was removed, so the line grows by one; two blanks were removed in front of
// "select", so only on the statement's first line the column grows by two, from 8 to 10.
TEST(WorkSheetText, ErrorPlaceFollowsTheStrippedLines)
{
    const QString editor = "-- c\r\n  select a\r\n  from nosuch";
    const auto s = TfmWorkSheet::prepareStatement(editor);
    // Line 2, column 8 of the statement sent is "nosuch" on editor line 3.
    int line = 2, position = 8;
    TfmWorkSheet::placeInEditor(s, editor, &line, &position);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(position, 8);
    // Line 1 moves by the blanks stripped in front of it.
    line = 1, position = 8;
    TfmWorkSheet::placeInEditor(s, editor, &line, &position);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(position, 10);
}

// Hours appear once they are reached, the minutes drop out below one minute when milliseconds are
// shown, and milliseconds take three digits: 5042 ms is 5 s and 42 ms, hence "05:042".
TEST(WorkSheetText, ElapsedTime)
{
    EXPECT_EQ(TfmWorkSheet::elapsedText(5042, true), "05:042");
    EXPECT_EQ(TfmWorkSheet::elapsedText(65000, false), "01:05");
    EXPECT_EQ(TfmWorkSheet::elapsedText(3600000 + 2 * 60000 + 3000 + 7, true), "01:02:03:007");
}

// --- against the stand-in

class WorkSheetTest : public WorkSheetFixture
{
protected:
    // Messages but the one of a server whose catalog of stored units the
    // user cannot read.
    QStringList otherMessages() const
    {
        QStringList m = messages;
        // Removed so that a test can insist on no other message whether or not the catalog is
        // readable.
        m.removeAll("SELECT ANY DICTIONARY privileg is missing");
        return m;
    }
    bool hasCatalog()
    {
        // Looks for the catalog's own table in the list of objects, so the answer is the same
        // whatever the table contains.
        return value("select count(*) from all_objects where object_name = 'OBJ$' and owner = 'SYS'") != "0";
    }
    // Waits until the server runs a statement of the worksheets' session
    // (no signal exists for that).
    bool waitActive()
    {
        // Needs its own connection, because the worksheets' session is busy with the very
        // statement being waited for.
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(db.superConninfo().c_str()), &PQfinish);
        if (PQstatus(c.get()) != CONNECTION_OK)
            return false;
        const QByteArray sql = QStringLiteral("select 1 from pg_stat_activity where pid = %1 and state = 'active'")
                                   .arg(ctx.osOracle.SessionId())
                                   .toUtf8();
        // Up to 1000 looks with 10 ms between them, so it gives up after roughly ten seconds and
        // returns false, which the callers assert on.
        for (int i = 0; i < 1000; ++i) {
            std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.constData()), &PQclear);
            if (PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1)
                return true;
            QThread::msleep(10);
        }
        return false;
    }
    static QString errors(TfmWorkSheet &w) { return w.meRespError->toPlainText(); }
    static QString output(TfmWorkSheet &w) { return w.meRespSQL->toPlainText(); }
};

// Shows that opening happens off the GUI thread and that the grid starts with part of the rows.
// The query takes at least 0.4 s, long enough for a timer in the GUI thread to prove that it kept
// running.
TEST_F(WorkSheetTest, QueryOpensInAWorkerThreadWhileTheWindowKeepsWorking)
{
    ora::TOracleQuery fill;
    fill.SetSession(&ctx.osOracle);
    fill.SetSQL("create table ws_rows (n number)");
    fill.Execute();
    fill.SetSQL("insert into ws_rows (n) select g from generate_series(1, 1000) g");
    fill.Execute();
    // Committed so that the rows are not pending work when the worksheet opens.
    ctx.osOracle.Commit();
    TfmWorkSheet &w = *sheet();
    QThread *openedIn = nullptr;
    // The hook notes the thread it is called in, which is the one that opens the data set. It is
    // read only after run() has waited for the hand-over.
    w.quDynWork->BeforeOpen = [&openedIn](ora::TOracleDataSet &) { openedIn = QThread::currentThread(); };
    int ticks = 0;
    // At 10 ms a free event loop could tick about 40 times during the sleep. Asking for 5 leaves
    // room for a slow machine and still fails if the thread is blocked.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(10);
    run(w, "  -- the first rows\r\nselect n, n*2 b, 'r'||n c from "
           "ws_rows, (select pg_sleep(0.4) from dual) s");
    EXPECT_NE(openedIn, nullptr);
    EXPECT_NE(openedIn, QThread::currentThread());
    EXPECT_GE(ticks, 5) << "the GUI thread was blocked";
    EXPECT_EQ(w.pcResp->currentWidget(), w.TabRespGrid) << errors(w).toStdString();
    EXPECT_GE(w.dataModel->rowCount(), 100);
    EXPECT_LT(w.dataModel->rowCount(), 1000);   // the rest come as the grid scrolls
    EXPECT_EQ(w.dataModel->data(w.dataModel->index(0, 2)).toString(), "r1");
    EXPECT_FALSE(w.spExe->isChecked());
    EXPECT_FALSE(w.lError);
}

// Without Break the statement would sleep 30 seconds or more, so ending within one second proves
// the cancel. The next statement then shows that the session is still usable.
TEST_F(WorkSheetTest, BreakStopsASlowStatementAndTheNextOneRuns)
{
    TfmWorkSheet &w = *sheet();
    w.setEditorText("update murq_users set username = username where pg_sleep(30) is not null");
    QSignalSpy done(&w, &TfmWorkSheet::executionFinished);
    w.spExe->click();
    ASSERT_TRUE(w.running());
    EXPECT_TRUE(w.spExe->isChecked());
    EXPECT_EQ(w.spExe->toolTip(), "Break");
    // The break has to come while the server works on the statement; earlier there would be no
    // running call to cancel.
    ASSERT_TRUE(waitActive());
    QElapsedTimer t;
    t.start();
    w.spExe->click();   // the pressed button breaks
    ASSERT_TRUE(done.wait(5000));
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_TRUE(errors(w).contains("ORA-01013")) << errors(w).toStdString();
    EXPECT_EQ(w.pcResp->currentWidget(), w.TabRespError);
    EXPECT_EQ(w.spExe->toolTip(), "Execute");
    run(w, "select 'next' from dual");
    EXPECT_EQ(w.pcResp->currentWidget(), w.TabRespGrid) << errors(w).toStdString();
    EXPECT_EQ(w.dataModel->data(w.dataModel->index(0, 0)).toString(), "next");
}

// All worksheets opened on the main context share one session, so a cancel sent without checking
// whose call is running would stop another worksheet's statement.
TEST_F(WorkSheetTest, BreakCancelsOnlyThisWorksheetsCall)
{
    TfmWorkSheet &slow = *sheet();
    TfmWorkSheet &other = *sheet();
    slow.setEditorText("select count(*) from dual where pg_sleep(2) is not null");
    QSignalSpy slowDone(&slow, &TfmWorkSheet::executionFinished);
    slow.executeFromKeyboard();
    // The other worksheet's Break, once the slow call runs on the shared
    // session, finds nothing of its own to stop.
    ASSERT_TRUE(waitActive());
    // Puts the button in the state that a click on a pressed button leaves and calls its handler,
    // which is the Break path, although this worksheet runs nothing.
    other.spExe->setChecked(false);
    other.spExeClick();
    ASSERT_TRUE(slowDone.wait(10000));
    // A cancelled call would have ended on the error page; the grid page proves that the slow
    // query finished.
    EXPECT_EQ(slow.pcResp->currentWidget(), slow.TabRespGrid) << errors(slow).toStdString();
}

// The first half checks the error text built from statement, marker and server message, the second
// how the first word decides between a grid result and a plain statement.
TEST_F(WorkSheetTest, ErrorMarkerAndClassification)
{
    TfmWorkSheet &w = *sheet();
    run(w, "select *\r\n  from nosuch_table");
    const QStringList lines = errors(w).split('\n');
    // Two lines of statement, one marker line and at least one line of message.
    ASSERT_GE(lines.size(), 4) << errors(w).toStdString();
    EXPECT_EQ(lines[0], "select *");
    EXPECT_EQ(lines[1], "  from nosuch_table");
    // "nosuch_table" starts in column 8 of the second line, so seven blanks come before its twelve
    // stars.
    EXPECT_EQ(lines[2], "       ************");
    EXPECT_TRUE(errors(w).contains("ORA-00942")) << errors(w).toStdString();
    EXPECT_TRUE(w.lError);

    // The first real word decides: a query behind comment lines fills the
    // grid, a bracketed one runs as a statement.
    run(w, "-- one\r\n  -- two\r\nselect 7 from dual");
    EXPECT_EQ(w.pcResp->currentWidget(), w.TabRespGrid) << errors(w).toStdString();
    EXPECT_TRUE(w.lSelect);
    run(w, "(select 7 from dual)");
    EXPECT_FALSE(w.lSelect);
    EXPECT_EQ(w.zadnjiEkran, "MEMO");
}

// Sends real key events, so the editor's own key handling and the worksheet's shortcuts are tested
// together.
TEST_F(WorkSheetTest, KeysOfTheEditor)
{
    TfmWorkSheet &w = *sheet();
    // The window has to be shown for the editor to take the focus and the keys.
    w.show();
    w.setEditorText(QString());
    w.meWork->setFocus();
    QTest::keyClicks(w.meWork, "select 'a'");
    QTest::keyClick(w.meWork, Qt::Key_Return);
    QTest::keyClicks(w.meWork, "from dual");
    EXPECT_EQ(w.editorText(), "select 'a'\r\nfrom dual");   // lines end in CR LF
    // One spy serves both runs, since each wait() returns at the next signal and not at one
    // already counted.
    QSignalSpy done(&w, &TfmWorkSheet::executionFinished);
    QTest::keyClick(w.meWork, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(w.editorText(), "select 'a'\r\nfrom dual");   // no line break from Ctrl+Enter
    EXPECT_EQ(w.pcResp->currentWidget(), w.TabRespGrid) << errors(w).toStdString();

    w.setEditorText("select 'b' from dual");
    QTest::keyClick(w.meWork, Qt::Key_F9);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(w.dataModel->data(w.dataModel->index(0, 0)).toString(), "b");
    // By now the ring holds two statements, 'a' and then 'b'. Ctrl+P steps back to the first,
    // Ctrl+N forward to the second, and Ctrl+D empties the editor.
    QTest::keyClick(w.meWork, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(w.editorText(), "select 'a'\r\nfrom dual");
    QTest::keyClick(w.meWork, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(w.editorText(), "select 'b' from dual");
    QTest::keyClick(w.meWork, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(w.editorText(), "");
}

// F9 on a busy worksheet must not run two statements at once: it stops the first, takes its
// hand-over and only then starts the second.
TEST_F(WorkSheetTest, F9AgainStopsTheRunningStatementFirst)
{
    TfmWorkSheet &w = *sheet();
    w.setEditorText("update murq_users set username = username where pg_sleep(30) is not null");
    QSignalSpy done(&w, &TfmWorkSheet::executionFinished);
    w.executeFromKeyboard();
    ASSERT_TRUE(w.running());
    QElapsedTimer t;
    t.start();
    w.setEditorText("select 'second' from dual");
    w.executeFromKeyboard();
    // No event loop has run since the second F9, so the signal counted here was sent from inside
    // that call.
    EXPECT_EQ(done.count(), 1);   // the first one's hand-over, at once
    ASSERT_TRUE(done.wait(10000));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(w.dataModel->data(w.dataModel->index(0, 0)).toString(), "second") << errors(w).toStdString();
    EXPECT_FALSE(w.running());
}

// Text without a statement has to leave the worksheet as it was: no worker started, the button not
// pressed and no entry in the ring, whose position stays 0.
TEST_F(WorkSheetTest, EmptyTextRunsNothing)
{
    TfmWorkSheet &w = *sheet();
    for (const char *text : {"   \r\n  \r\n", "-- a\r\n-- b"}) {
        run(w, text);
        EXPECT_FALSE(w.running());
        EXPECT_FALSE(w.spExe->isChecked());
        EXPECT_EQ(w.iSQLUkazi, 0);
    }
}

// The same output goes to different panes by outcome. A block that succeeds shows it in the output
// pane; one that fails shows it after the error, so lines printed before the failure are not lost.
TEST_F(WorkSheetTest, OutputLinesGoToTheOutputOrTheErrorPane)
{
    TfmWorkSheet &w = *sheet();
    run(w, "begin\r\n  dbms_output.put_line('first');\r\n  dbms_output.put_line('second');\r\nend;");
    EXPECT_EQ(w.pcResp->currentWidget(), w.TabRespSQL) << errors(w).toStdString();
    EXPECT_TRUE(output(w).endsWith("first\nsecond")) << output(w).toStdString();

    run(w, "begin\r\n  dbms_output.put_line('before');\r\n"
           "  raise_application_error(-20001, 'stop here');\r\nend;");
    EXPECT_EQ(w.pcResp->currentWidget(), w.TabRespError);
    EXPECT_TRUE(errors(w).contains("ORA-20001")) << errors(w).toStdString();
    EXPECT_TRUE(errors(w).endsWith("before")) << errors(w).toStdString();
}

// The catalog of stored units is read after every statement but an UPDATE.
// The test gives the database fixed SYS.OBJ$ and SYS.ERROR$ rows (in place of the
// stand-in's views) as a failed compilation leaves them.
TEST_F(WorkSheetTest, CompileErrorsOfTheUnitCompiledLast)
{
    {
        superExec("drop view if exists sys.error$, sys.obj$;"
                  "create table sys.obj$ (\"obj#\" integer, name varchar(30), \"type#\" integer, "
                  "\"owner#\" integer, mtime timestamp(0));"
                  "create table sys.error$ (\"obj#\" integer, line integer, \"position#\" integer, text varchar(400));"
                  "grant select on sys.obj$, sys.error$ to public;"
                  "insert into sys.obj$ select 1, 'WS_A', 7, oid::integer, localtimestamp + interval '1 hour' "
                  "  from pg_roles where rolname = 'darv';"
                  "insert into sys.obj$ select 2, 'WS_B', 8, oid::integer, localtimestamp + interval '1 hour' "
                  "  from pg_roles where rolname = 'darv';"
                  "insert into sys.obj$ select 3, 'WS_0OLD', 7, oid::integer, localtimestamp - interval '1 day' "
                  "  from pg_roles where rolname = 'darv';"
                  "insert into sys.error$ values (1, 3, 5, 'PLS-00103: Encountered the symbol \";\"'),"
                  "  (1, 1, 11, 'PLS-00201: identifier ''X'' must be declared'), (2, 1, 1, 'of another unit'),"
                  "  (3, 1, 1, 'compiled before the statement')");
    }
    TfmWorkSheet &w = *sheet();
    // The block itself succeeds; the planted rows alone make the worksheet report compile errors.
    run(w, "begin\r\n  dbms_output.put_line('compiled');\r\nend;");
    EXPECT_EQ(w.pcResp->currentWidget(), w.TabRespError);
    // Each error is a line/position pair followed by its text, in order of line, and the block's
    // own output comes last. Nothing of WS_B or WS_0OLD may appear.
    EXPECT_EQ(errors(w), "1/11\nPLS-00201: identifier 'X' must be declared\n3/5\nPLS-00103: Encountered the symbol \";\"\n"
                         "compiled");
    EXPECT_TRUE(w.lError);
    EXPECT_TRUE(otherMessages().isEmpty()) << otherMessages().join('|').toStdString();

    // An UPDATE never looks.
    run(w, "update murq_users set username = username where 1 = 0");
    EXPECT_EQ(w.pcResp->currentWidget(), w.TabRespSQL);
    EXPECT_TRUE(output(w).endsWith("0 rows processed")) << output(w).toStdString();
    EXPECT_FALSE(w.lError);
}

// The same road against the stand-in's own catalog: a real unit that fails to compile.
TEST_F(WorkSheetTest, CreateProcedureWithAnErrorListsItsCompileErrors)
{
    // Here the server has to record the failed compilation itself, so the test is pointless
    // without a readable catalog and stops.
    ASSERT_TRUE(hasCatalog());
    TfmWorkSheet &w = *sheet();
    run(w, "create or replace procedure ws_bad is\r\nbegin\r\n  ws_missing_var := 1;\r\nend;");
    EXPECT_EQ(w.pcResp->currentWidget(), w.TabRespError);
    // The undeclared name stands on the third line of the text sent, so the first error has to
    // begin with "3/".
    EXPECT_TRUE(errors(w).startsWith("3/")) << errors(w).toStdString();
    EXPECT_TRUE(w.lError);
    EXPECT_EQ(value("select status from user_objects where object_name = 'WS_BAD'"), "INVALID");

    // Mended, it compiles and the error pane stays empty.
    run(w, "create or replace procedure ws_bad is\r\n  ws_missing_var number;\r\nbegin\r\n  ws_missing_var := 1;\r\nend;");
    EXPECT_EQ(w.pcResp->currentWidget(), w.TabRespSQL) << errors(w).toStdString();
    EXPECT_FALSE(w.lError);
    EXPECT_EQ(value("select status from user_objects where object_name = 'WS_BAD'"), "VALID");
}

// A missing catalog costs one message but not the statement's result, and an UPDATE, which does
// not look at the catalog, brings no message at all.
TEST_F(WorkSheetTest, UnreadableCatalogIsToldOncePerStatement)
{
    // DARV reads every table (SELECT ANY TABLE): the catalog goes instead.
    if (hasCatalog())
        superExec("drop view if exists sys.error$, sys.obj$");
    TfmWorkSheet &w = *sheet();
    w.mmEchoON->setChecked(true);
    run(w, "begin\r\n  dbms_output.put_line('out');\r\nend;");
    EXPECT_EQ(messages, QStringList{"SELECT ANY DICTIONARY privileg is missing"});
    // The statement's output is shown as usual: done line, echo, output.
    EXPECT_EQ(w.pcResp->currentWidget(), w.TabRespSQL);
    // With echo on, each line of the statement comes back behind a ">", and an empty line
    // separates it from the block's output.
    EXPECT_EQ(output(w), "\n>begin\n>  dbms_output.put_line('out');\n>end;\n\nout");
    messages.clear();
    run(w, "update murq_users set username = username where 1 = 0");
    EXPECT_TRUE(messages.isEmpty());
}

// Follows the transaction buttons through two kinds of pending work: a statement already run on
// the server, and grid edits still held in the client.
TEST_F(WorkSheetTest, InsertOpensATransactionThatCommitAndRollbackEnd)
{
    TfmWorkSheet &w = *sheet();
    run(w, "create table ws_t (a number, b varchar2(10))");
    run(w, "insert into ws_t values (1, 'one')");
    EXPECT_TRUE(output(w).contains("1 rows processed")) << output(w).toStdString() << errors(w).toStdString();
    EXPECT_TRUE(w.btCommit->isEnabled());
    EXPECT_TRUE(ctx.osOracle.InTransaction());
    // The question is put with the database alias in lower case.
    EXPECT_TRUE(w.jeVTransakciji(db.alias().toLower()));
    w.btRollback->click();
    EXPECT_FALSE(w.btCommit->isEnabled());
    // This reads through the worksheet's own session, which would see its own uncommitted row, so
    // a count of 0 proves that the rollback took place.
    EXPECT_EQ(value("select count(*) from ws_t"), "0");

    run(w, "insert into ws_t values (2, 'two')");
    w.btCommit->click();
    EXPECT_FALSE(ctx.osOracle.InTransaction());
    EXPECT_EQ(value("select count(*) from ws_t"), "1");

    // A live result: edits wait for Commit, then they are in the table.
    run(w, "select rowid, a, b from ws_t");
    ASSERT_TRUE(w.quDynWork->CachedUpdates());
    ASSERT_EQ(w.pcResp->currentWidget(), w.TabRespGrid) << errors(w).toStdString();
    // Field numbers and grid columns are separate countings, so the column is looked up by field
    // and not assumed.
    const int col = w.dataModel->columnOfField(w.quDynWork->FieldByName("B").Index());
    ASSERT_TRUE(w.dataModel->setData(w.dataModel->index(0, col), "changed")) << w.dataModel->lastError().toStdString();
    EXPECT_TRUE(w.btCommit->isEnabled());
    // Even the session that holds the edit still reads the old value, which shows that the edit
    // has not been sent to the server yet.
    EXPECT_EQ(value("select b from ws_t"), "two");
    w.btCommit->click();
    EXPECT_EQ(value("select b from ws_t"), "changed");
    EXPECT_TRUE(otherMessages().isEmpty()) << otherMessages().join('|').toStdString();
}

// Closing asks once about the worksheet's uncommitted work on the main
// session, a statement it ran or its grid edits: Yes commits, No rolls back,
// so nothing of it is left for the next form's commit. Read from another
// session, which sees only what was committed.
TEST_F(WorkSheetTest, ClosingCommitsOrRollsBackTheWorksheetsWork)
{
    TfmWorkSheet &setup = *sheet();
    run(setup, "create table ws_c (a number, b varchar2(10))");
    // Leaves nothing pending from the setup, so the questions counted below belong to the
    // worksheet of each case.
    setup.btCommit->click();
    ora::TOracleSession reader;
    reader.LogOn("DARV", StandinDatabase::password("DARV"), db.alias());
    ora::TOracleQuery q;
    q.SetSession(&reader);
    // The query belongs to the second session and is reused for every check; both uses select a
    // single row, so the first field can be read without testing for the end.
    const auto committed = [&q](const QString &sql) {
        q.SetSQL(sql);
        q.Execute();
        return q.FieldAsString(0);
    };
    struct Case
    {
        bool gridEdit;   // else an insert run in the editor
        bool yes;
    };
    // All four combinations of the kind of work and the answer. Each runs in a fresh worksheet, as
    // closing is what is being tested.
    for (const Case c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(std::string(c.gridEdit ? "grid edit, " : "insert, ") + (c.yes ? "Yes" : "No"));
        // Puts the table back to the single row (1, 'one'), whatever the case before committed.
        for (const char *reset : {"delete from ws_c", "insert into ws_c values (1, 'one')"}) {
            q.SetSQL(reset);
            q.Execute();
        }
        // Without this commit the worksheet's session would not see the reset, and the open delete
        // would hold locks that its work could run into.
        reader.Commit();
        TfmWorkSheet &w = *sheet();
        if (c.gridEdit) {
            run(w, "select rowid, a, b from ws_c where a = 1");
            const int col = w.dataModel->columnOfField(w.quDynWork->FieldByName("B").Index());
            ASSERT_TRUE(w.dataModel->setData(w.dataModel->index(0, col), "edited"));
        } else {
            run(w, "insert into ws_c values (2, 'two')");
            ASSERT_TRUE(ctx.osOracle.InTransaction());
        }
        ASSERT_TRUE(w.btCommit->isEnabled());
        messages.clear();
        // The fixture's answer would reject a box without OK, so each case presses Yes or No
        // itself. The case is captured by value because the responder stays installed after the
        // loop round ends.
        common::setMessageResponder([this, c](common::TMessageForm &f) {
            messages << f.message()->text();
            f.button(c.yes ? common::mbYes : common::mbNo)->click();
        });
        w.close();
        EXPECT_EQ(messages, QStringList{"Commit current transaction"});
        // No transaction may be left after either answer, or the next form's commit would carry
        // this worksheet's work with it.
        EXPECT_FALSE(ctx.osOracle.InTransaction());
        // Row 2 exists only after an insert answered with Yes, and row 1 is changed only after a
        // grid edit answered with Yes; the other cases must find the table as it was reset.
        EXPECT_EQ(committed("select count(*) from ws_c where a = 2"), c.yes && !c.gridEdit ? "1" : "0");
        EXPECT_EQ(committed("select b from ws_c where a = 1"), c.yes && c.gridEdit ? "edited" : "one");
    }
    // Nothing pending: no question, and the main session stays logged on.
    messages.clear();
    // A worksheet that has only read counts as having nothing to commit.
    TfmWorkSheet &idle = *sheet();
    run(idle, "select a from ws_c");
    idle.close();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(ctx.osOracle.Connected());
}

// Closing a busy worksheet has to end its 30-second call early, finish the worker and delete the
// window, and the shared session must survive this.
TEST_F(WorkSheetTest, ClosingWhileAStatementRunsWaitsForIt)
{
    // Closing leads to the window's deletion, and this pointer turns null when that happens, so it
    // can be checked without touching a deleted object.
    QPointer<TfmWorkSheet> w = sheet();
    w->setEditorText("select count(*) from dual where pg_sleep(30) is not null");
    w->executeFromKeyboard();
    ASSERT_TRUE(w->running());
    QElapsedTimer t;
    t.start();
    w->close();
    // The deletion is only posted at close. No event loop is running that would carry it out, so
    // the deferred deletes are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isNull());
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(value("select 'alive' from dual"), "alive");
}

// The session is shared, so logging off from an idle worksheet would pull it from under the one
// that is running. The refusal is checked together with the busy query finishing undisturbed.
TEST_F(WorkSheetTest, DisconnectIsRefusedWhileAnotherWorksheetsCallRuns)
{
    TfmWorkSheet &busy = *sheet();
    TfmWorkSheet &w = *sheet();
    busy.setEditorText("select count(*) from dual where pg_sleep(1) is not null");
    QSignalSpy done(&busy, &TfmWorkSheet::executionFinished);
    busy.executeFromKeyboard();
    // No wait is needed before this: the call counts as running from the moment
    // executeFromKeyboard() returns.
    w.mmDisconnect->trigger();
    EXPECT_TRUE(ctx.osOracle.Connected());
    ASSERT_EQ(otherMessages().size(), 1);
    EXPECT_TRUE(otherMessages()[0].contains("another window")) << otherMessages()[0].toStdString();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(busy.pcResp->currentWidget(), busy.TabRespGrid) << errors(busy).toStdString();
}

// The command works in either case and with or without an owner in front of the table, and gives
// one row for each column, so row 1 is the second column, NAME.
TEST_F(WorkSheetTest, DescListsTheColumns)
{
    TfmWorkSheet &w = *sheet();
    run(w, "create table ws_d (id number(5), name varchar2(20))");
    for (const char *text : {"desc ws_d", "DESC darv.ws_d"}) {
        run(w, text);
        ASSERT_EQ(w.pcResp->currentWidget(), w.TabRespGrid) << errors(w).toStdString();
        ASSERT_EQ(w.dataModel->rowCount(), 2) << text;
        EXPECT_EQ(w.dataModel->data(w.dataModel->index(1, 0)).toString(), "NAME");
    }
    // Only the short form is known to the worksheet; the long word describes nothing and leaves
    // the grid empty.
    run(w, "describe ws_d");
    EXPECT_EQ(w.dataModel->rowCount(), 0);
}

// The ring has positions 1 to 100 and wraps around. The first half checks how stored history is
// laid into it, the second how new statements fill it and how Previous and Next walk across the
// wrap.
TEST_F(WorkSheetTest, RingKeepsTheLast100AndLoadsTheHistory)
{
    // History: counter row 0 says slot 3 is the newest.
    ora::TOracleQuery q;
    q.SetSession(&ctx.osOracle);
    q.SetSQL("insert into tavo_util.tavo_hist (hist_zpst, hist_ukaz, hist_user) values (:z, :u, 'DARV')");
    q.DeclareVariable("z", ora::otInteger);
    q.DeclareVariable("u", ora::otString);
    const QList<QPair<int, QString>> rows = {{0, "3"}, {1, "h1"}, {2, "h2"}, {3, "h3"}, {4, "h4"}, {5, ""}};
    for (const auto &[z, u] : rows) {
        q.SetVariable("z", z);
        // An empty text is stored as null, which stands for a free slot.
        q.SetVariable("u", u.isEmpty() ? QVariant() : QVariant(u));
        q.Execute();
    }
    ctx.osOracle.Commit();

    TfmWorkSheet &w = *sheet();
    // The history is turned so that its newest slot lands on position 100: slot 3 goes to 100,
    // slot 2 to 99 and slot 1 to 98. Slot 4 follows the newest in the circle, so it is the oldest
    // and goes to position 1.
    EXPECT_EQ(w.aSQLUkazi[100], "h3");
    EXPECT_EQ(w.aSQLUkazi[98], "h1");
    EXPECT_EQ(w.aSQLUkazi[1], "h4");
    EXPECT_EQ(w.iSQLUkazi, 0);
    w.spBackClick();
    EXPECT_EQ(w.editorText(), "h2");   // from position 0 Previous shows slot 99
    // Takes the browsing position back to the start, so that Next goes to position 1 and not on
    // from the entry just shown.
    w.iSkokSQLUkazi = 0;
    w.spNextClick();
    EXPECT_EQ(w.editorText(), "h4");

    // 101 statements: the last one lands in slot 1 again; the same text
    // twice in a row is stored once.
    for (int i = 1; i <= 101; ++i)
        run(w, QString("select %1 from dual").arg(i));
    run(w, "select 101 from dual");
    EXPECT_EQ(w.iSQLUkazi, 1);
    EXPECT_EQ(w.aSQLUkazi[1], "select 101 from dual");
    EXPECT_EQ(w.aSQLUkazi[100], "select 100 from dual");
    w.spNextClick();
    EXPECT_EQ(w.editorText(), "select 2 from dual");   // slot 2 is now the oldest
    // Browsing starts from the newest entry at position 1, and Previous has to wrap backwards to
    // position 100.
    w.iSkokSQLUkazi = 1;
    w.spBackClick();
    EXPECT_EQ(w.editorText(), "select 100 from dual");
}

// A counter row that does not read as a number is set to the slot before
// the first free one, then the ring loads; with other work pending on the
// session the repair waits (it commits) and the ring stays empty.
TEST_F(WorkSheetTest, DamagedHistoryCounterIsRepaired)
{
    ora::TOracleQuery q;
    q.SetSession(&ctx.osOracle);
    q.SetSQL("insert into tavo_util.tavo_hist (hist_zpst, hist_ukaz, hist_user) values (:z, :u, 'DARV')");
    q.DeclareVariable("z", ora::otInteger);
    q.DeclareVariable("u", ora::otString);
    // The counter "x?" cannot be read and slot 3 is the first free one, so the repaired counter
    // has to be 2, although slot 4 is in use.
    const QList<QPair<int, QString>> rows = {{0, "x?"}, {1, "h1"}, {2, "h2"}, {3, ""}, {4, "h4"}};
    for (const auto &[z, u] : rows) {
        q.SetVariable("z", z);
        q.SetVariable("u", u.isEmpty() ? QVariant() : QVariant(u));
        q.Execute();
    }
    // Not committed yet: work pending on the session.
    TfmWorkSheet &waiting = *sheet();
    EXPECT_TRUE(waiting.aSQLUkazi[100].isEmpty());
    EXPECT_TRUE(ctx.osOracle.InTransaction());
    // Discards the rows, which are then inserted again and committed, so the second worksheet
    // finds the same damage with nothing pending.
    ctx.osOracle.Rollback();

    for (const auto &[z, u] : rows) {
        q.SetVariable("z", z);
        q.SetVariable("u", u.isEmpty() ? QVariant() : QVariant(u));
        q.Execute();
    }
    ctx.osOracle.Commit();
    TfmWorkSheet &w = *sheet();
    EXPECT_EQ(value("select hist_ukaz from tavo_util.tavo_hist where hist_user = 'DARV' and hist_zpst = 0"), "2");
    // With the counter at 2, slot 2 lands on position 100 and slot 1 on 99. Position 1 gets the
    // slot after the newest, the free slot 3, and is therefore empty.
    EXPECT_EQ(w.aSQLUkazi[100], "h2");
    EXPECT_EQ(w.aSQLUkazi[99], "h1");
    EXPECT_EQ(w.aSQLUkazi[1], "");
    EXPECT_TRUE(otherMessages().isEmpty()) << otherMessages().join('|').toStdString();
}

// Numbers come from a counter in the shared context. Closing the second worksheet takes it back to
// 1, so the next one opened is WorkSheet_2 again.
TEST_F(WorkSheetTest, NamesAndNumbersOfWorksheets)
{
    TfmWorkSheet &one = *sheet();
    TfmWorkSheet &two = *sheet();
    EXPECT_EQ(one.objectName(), "WorkSheet_1");
    EXPECT_EQ(two.objectName(), "WorkSheet_2");
    EXPECT_EQ(one.windowTitle(), "WorkSheet  (DARV@" + db.alias() + ")");
    two.close();
    EXPECT_EQ(ctx.workSheetStevec, 1);
    EXPECT_EQ(sheet()->objectName(), "WorkSheet_2");
}

TEST_F(WorkSheetTest, SlovenianTexts)
{
    // The language has to be set and the texts applied before the worksheet is opened, since its
    // captions are checked as they stand right after opening.
    ctx.currLanguage = "SLO";
    ctx.ApplyMessageTexts();
    TfmWorkSheet &w = *sheet();
    EXPECT_TRUE(w.windowTitle().startsWith("SQL Poizvedbe  (DARV@"));
    EXPECT_EQ(w.spExe->toolTip(), "izvedi");
    EXPECT_EQ(w.mmEchoON->text(), "Eho VKLOPLJEN");
    EXPECT_EQ(w.btCommit->text(), ctx.nizCommit);
    EXPECT_EQ(w.mmUtilities->title(), "Dodatki");
    EXPECT_EQ(w.mmLargeRBOnline->text(), "LARGERB ONLINE");
    EXPECT_EQ(w.mmHelp->text(), "Pomoč");
}

// The two help buttons exclude each other and swap the page's text. The contents are checked by
// pattern, so wording can change as long as every hint keeps its entry and its example.
TEST_F(WorkSheetTest, HelpPageShowsTheHintsOrTheSelectExamples)
{
    TfmWorkSheet &w = *sheet();
    EXPECT_EQ(w.mmUtilities->title(), "&Utilities");
    EXPECT_EQ(w.mmLargeRBOnline->text(), "Large RB ONLINE");
    EXPECT_EQ(w.mmHelp->text(), "&Help ");
    w.mmHelp->trigger();
    ASSERT_EQ(w.pcResp->currentWidget(), w.TabHelp);
    EXPECT_TRUE(w.meHelp->isReadOnly());
    EXPECT_TRUE(w.shHelpHint->isChecked());
    EXPECT_FALSE(w.spSelExp->isChecked());
    // Every hint has its own entry and an example that uses it.
    const QString hints = w.meHelp->toPlainText();
    for (const char *hint :
         {"FULL", "INDEX", "INDEX_ASC", "INDEX_COMBINE", "INDEX_DESC", "INDEX_FFS", "ORDERED", "CACHE", "NOCACHE"}) {
        const QString h = QString::fromLatin1(hint);
        // An entry is the name at the start of a line, followed by a bracket or the line's end, so
        // INDEX is not satisfied by INDEX_ASC. In the example the word boundaries do the same, as
        // an underscore counts as part of a word.
        EXPECT_TRUE(hints.contains(QRegularExpression("(^|\\n)" + h + "(\\(|\\n)"))) << hint;
        EXPECT_TRUE(hints.contains(QRegularExpression("SELECT /\\*\\+[^*]*\\b" + h + "\\b[^*]*\\*/"))) << hint;
    }

    w.spSelExp->click();
    const QString examples = w.meHelp->toPlainText();
    EXPECT_TRUE(w.spSelExp->isChecked());
    EXPECT_FALSE(w.shHelpHint->isChecked());
    for (const char *part : {"START WITH", "CONNECT BY PRIOR", "LEVEL", "HAVING COUNT(*)", "Cartesian", "(+) ="})
        EXPECT_TRUE(examples.contains(QString::fromLatin1(part))) << part;
    w.shHelpHint->click();
    // Going back has to give exactly the first text, so switching neither adds to the page nor
    // loses anything.
    EXPECT_EQ(w.meHelp->toPlainText(), hints);
    EXPECT_EQ(w.pcResp->currentWidget(), w.TabHelp);
}

// A click on a column title binds the memo under the grid to that column; it
// follows the current row, edits a live result like the grid does, and a
// second click or the next statement hides and unbinds it.
TEST_F(WorkSheetTest, ColumnMemoUnderTheGrid)
{
    TfmWorkSheet &w = *sheet();
    run(w, "create table ws_m (a number, note varchar2(200))");
    run(w, "insert into ws_m values (1, 'first line')");
    run(w, "insert into ws_m values (2, 'second')");
    w.btCommit->click();
    QHeaderView *titles = w.dbgSelect->horizontalHeader();
    // The click goes to the middle of the title, clear of its edges, where the mouse would resize
    // the column instead.
    const auto clickTitle = [&](int column) {
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2,
                                 titles->height() / 2));
    };

    run(w, "select a, note from ws_m order by a");
    ASSERT_EQ(w.pcResp->currentWidget(), w.TabRespGrid) << errors(w).toStdString();
    EXPECT_TRUE(w.dbmMemo->isHidden());
    const int note = w.dataModel->columnOfField(w.quDynWork->FieldByName("NOTE").Index());
    clickTitle(note);
    ASSERT_FALSE(w.dbmMemo->isHidden());
    EXPECT_EQ(w.dbmMemo->toPlainText(), "first line");
    EXPECT_TRUE(w.dbmMemo->isReadOnly());   // not a live result
    // Only the current row is moved; the memo has to follow without another click.
    w.dbgSelect->setCurrentIndex(w.dataModel->index(1, note));
    EXPECT_EQ(w.dbmMemo->toPlainText(), "second");
    clickTitle(note);
    // Hiding is not enough: the link must be gone and the text empty, or the hidden memo would
    // still be tied to a field.
    EXPECT_TRUE(w.dbmMemo->isHidden());
    EXPECT_EQ(w.dbmMemoLink->MappedField(w.dbmMemo), "");
    EXPECT_EQ(w.dbmMemo->toPlainText(), "");

    // Another column, then a new statement unbinds it.
    clickTitle(w.dataModel->columnOfField(w.quDynWork->FieldByName("A").Index()));
    // The second row is still the current one, so binding column A shows its value, 2.
    EXPECT_EQ(w.dbmMemo->toPlainText(), "2");
    // This time the rowid is selected, which makes the result live. The memo must come back
    // unbound, because the fields it was linked to belong to the previous result.
    run(w, "select rowid, a, note from ws_m order by a");
    EXPECT_TRUE(w.dbmMemo->isHidden());
    EXPECT_EQ(w.dbmMemoLink->MappedField(w.dbmMemo), "");

    // On a live result the memo edits the field; Commit puts it in the table.
    const int liveNote = w.dataModel->columnOfField(w.quDynWork->FieldByName("NOTE").Index());
    clickTitle(liveNote);
    ASSERT_FALSE(w.dbmMemo->isHidden());
    EXPECT_EQ(w.dbmMemo->toPlainText(), "first line");
    // Showing a field in the memo is not an edit, so there must be nothing to commit before the
    // typing starts.
    EXPECT_FALSE(w.btCommit->isEnabled());
    w.dbmMemo->selectAll();
    QTest::keyClicks(w.dbmMemo, "from the memo");
    EXPECT_TRUE(w.btCommit->isEnabled());
    // The typed text reaches the grid's cell at once, while the table keeps the old value until
    // Commit.
    EXPECT_EQ(w.dataModel->data(w.dataModel->index(0, liveNote)).toString(), "from the memo");
    EXPECT_EQ(value("select note from ws_m where a = 1"), "first line");
    w.btCommit->click();
    EXPECT_EQ(value("select note from ws_m where a = 1"), "from the memo");
    EXPECT_TRUE(otherMessages().isEmpty()) << otherMessages().join('|').toStdString();
}

} // namespace
} // namespace tavo::test

namespace tavo::test {
namespace {

// Through the main window's commands: the worksheet menu item, the window
// list of the tool button, and the main window's view of their transactions.
class WorkSheetMainTest : public WorkbenchDbTest
{
protected:
    // The worksheets run on the main window's session, so they have to go before the base class
    // destroys that window. They are gathered first, because closing changes the list of windows,
    // and held by guarded pointers, because closing may already delete them.
    void TearDown() override
    {
        QList<QPointer<TfmWorkSheet>> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<TfmWorkSheet *>(w))
                open << s;
        for (const QPointer<TfmWorkSheet> &s : std::as_const(open))
            if (s) {
                s->close();
                delete s.data();
            }
        WorkbenchDbTest::TearDown();
    }
    // Looks among the application's top-level windows by object name, and gives null when there is
    // none, which callers assert on.
    static TfmWorkSheet *find(const QString &name)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name)
                return qobject_cast<TfmWorkSheet *>(w);
        return nullptr;
    }
    QStringList listed() const
    {
        // The tool button's command fills the window list, so it is triggered before each reading;
        // the menu it opens is hidden again afterwards.
        fm->action("tbWorkSheet")->trigger();
        QStringList names;
        for (QAction *a : fm->pmOkna->actions())
            names << a->objectName();
        fm->pmOkna->hide();
        names.sort();   // the list's order is the windows' activation order
        return names;
    }
};

// Checks that the main window and its worksheets agree on three things: which windows exist,
// whether the shared session has open work, and whether a call is running on it.
TEST_F(WorkSheetMainTest, WindowListNumberingAndTransactions)
{
    workbench::TfmMain &m = logOn("DARV");
    m.action("mmNormal")->trigger();
    m.action("mmNormal")->trigger();
    EXPECT_EQ(listed(), (QStringList{"New", "WorkSheet_1", "WorkSheet_2"}));

    TfmWorkSheet *two = find("WorkSheet_2");
    ASSERT_NE(two, nullptr);
    two->setEditorText("insert into murq_log (log_id) values (987654)");
    QSignalSpy done(two, &TfmWorkSheet::executionFinished);
    two->executeFromKeyboard();
    ASSERT_TRUE(done.wait(10000));
    // The insert was run in a worksheet, yet the main window's context has to report it, since
    // both use the same session.
    EXPECT_TRUE(m.ctx.SessionInTransaction()) << two->meRespError->toPlainText().toStdString();
    two->btRollback->click();
    EXPECT_FALSE(m.ctx.SessionInTransaction());

    // The main window's Disconnect waits for a worksheet's running call.
    TfmWorkSheet *one = find("WorkSheet_1");
    ASSERT_NE(one, nullptr);
    one->setEditorText("select count(*) from dual where pg_sleep(1) is not null");
    QSignalSpy oneDone(one, &TfmWorkSheet::executionFinished);
    one->executeFromKeyboard();
    messages.clear();
    m.action("mmDisconnect")->trigger();
    EXPECT_TRUE(m.ctx.osOracle.Connected());
    EXPECT_EQ(messages, QStringList{TfmWorkSheet::callRunningMessage(false)});
    ASSERT_TRUE(oneDone.wait(10000));
    EXPECT_EQ(one->pcResp->currentWidget(), one->TabRespGrid) << one->meRespError->toPlainText().toStdString();

    two->close();
    delete two;
    EXPECT_EQ(listed(), (QStringList{"New", "WorkSheet_1"}));
    // The number freed by the closed worksheet is given out again.
    m.action("mmNormal")->trigger();
    EXPECT_NE(find("WorkSheet_2"), nullptr);
}

// A new log-on, from the main window's Connect or from the worksheet's own
// File > Connect, first asks about what a worksheet left open on the main
// session: the main window's log-off would commit it unasked, and a worksheet
// moving to its own session would leave it behind for the next commit.
TEST_F(WorkSheetMainTest, ConnectAsksAboutTheMainSessionsOpenWork)
{
    workbench::TfmMain &m = logOn("DARV");
    // The table is made in a session of its own and committed, so the main session starts with
    // nothing pending.
    execAs("DARV", StandinDatabase::password("DARV"),
           {"create table ws_conn (a number)", "insert into ws_conn values (1)"});
    ora::TOracleSession reader;
    reader.LogOn("DARV", StandinDatabase::password("DARV"), db.alias());
    const auto committed = [&reader](int a) {
        return value(reader, QString("select count(*) from ws_conn where a = %1").arg(a));
    };
    // The assertion leaves only this lambda when the wait fails; the checks after each call have
    // to catch the consequence.
    const auto runIn = [](TfmWorkSheet &w, const QString &sql) {
        w.setEditorText(sql);
        QSignalSpy done(&w, &TfmWorkSheet::executionFinished);
        w.executeFromKeyboard();
        ASSERT_TRUE(done.wait(10000));
    };
    struct Case
    {
        const char *command;   // of the main window; null: the worksheet's File > Connect
        bool pending;          // else the worksheet only read
        bool yes;
    };
    // Covers the main window's menu item and tool button and the worksheet's own item, with Yes,
    // No and nothing pending. In the last kind the answer is never used, because no question may
    // come.
    for (const Case c : {Case{"mmConnect", true, true}, Case{"mmConnect", true, false}, Case{"tbConnect", true, false},
                         Case{"mmConnect", false, false}, Case{nullptr, true, true}, Case{nullptr, true, false},
                         Case{nullptr, false, false}}) {
        SCOPED_TRACE(std::string(c.command ? c.command : "worksheet's Connect") +
                     (c.pending ? (c.yes ? ", insert, Yes" : ", insert, No") : ", nothing pending"));
        // Removes the row that an earlier case may have committed. The row with 1 is never touched
        // and shows at the end that only the pending work was affected.
        ora::TOracleQuery reset;
        reset.SetSession(&reader);
        reset.SetSQL("delete from ws_conn where a = 2");
        reset.Execute();
        reader.Commit();
        m.action("mmNormal")->trigger();
        TfmWorkSheet *w = find("WorkSheet_1");
        ASSERT_NE(w, nullptr);
        runIn(*w, c.pending ? "insert into ws_conn values (2)" : "select a from ws_conn");
        ASSERT_EQ(m.ctx.osOracle.InTransaction(), c.pending) << w->meRespError->toPlainText().toStdString();

        messages.clear();
        common::setMessageResponder([this, c](common::TMessageForm &f) {
            messages << f.message()->text();
            f.button(c.yes ? common::mbYes : common::mbNo)->click();
        });
        // Logs on as the same user again, so the table is reachable afterwards whichever session
        // the worksheet ends up on.
        workbench::setConnectResponder([](workbench::TfmConnect &d) {
            d.edUser->setText("DARV");
            d.edPassword->setText(StandinDatabase::password("DARV"));
            d.btConnect->click();
        });
        if (c.command)
            m.action(c.command)->trigger();
        else
            w->mmConnect->trigger();
        workbench::setConnectResponder({});
        // The case's responder presses Yes or No, buttons another box may not have, so a plain
        // rejection takes over for the rest of the round.
        common::setMessageResponder([this](common::TMessageForm &f) {
            messages << f.message()->text();
            f.reject();
        });

        EXPECT_EQ(messages, c.pending ? QStringList{"Commit current transaction"} : QStringList{});
        ASSERT_TRUE(m.ctx.osOracle.Connected());
        EXPECT_FALSE(m.action("tbConnect")->isChecked());
        // The main window's commands log the shared session on again and the worksheet stays on
        // it; the worksheet's own command moves it to its private session.
        EXPECT_EQ(w->currDataBase, c.command ? &m.ctx.osOracle : w->tmpDataBase.get());
        EXPECT_FALSE(m.ctx.osOracle.InTransaction());
        EXPECT_EQ(committed(2), c.pending && c.yes ? "1" : "0");
        EXPECT_EQ(committed(1), "1");
        // Deleted at the end of each round, so that the next worksheet is again called WorkSheet_1
        // and find() cannot return an old one.
        w->close();
        delete w;
    }
}

// The worksheet's item runs the main window's switch and shows the main
// window's check mark, also after the switch was used elsewhere.
TEST_F(WorkSheetMainTest, LargeRollbackSegmentItemRunsTheMainWindowsSwitch)
{
    workbench::TfmMain &m = logOn("DARV");
    m.ctx.currLargeRBName = "LARGERB";
    QAction *mainItem = m.action("mmActivateLargeRB");
    // Asks the server for the segment's state, so the check marks are compared with what really
    // happened and not just with each other.
    const auto status = [&] {
        return value(m.ctx.osOracle, "select status from dba_rollback_segs where segment_name = 'LARGERB'");
    };
    m.action("mmNormal")->trigger();
    TfmWorkSheet *w = find("WorkSheet_1");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->mmLargeRBOnline->isChecked());

    w->mmLargeRBOnline->trigger();
    EXPECT_TRUE(mainItem->isChecked());
    EXPECT_TRUE(w->mmLargeRBOnline->isChecked());
    EXPECT_EQ(status(), "ONLINE");
    EXPECT_EQ(messages, QStringList{"LARGERB :ONLINE"});

    // A segment the server does not know: the switch fails and both marks stay.
    messages.clear();
    // The name is read at each switch, so changing it in the context is enough to make the next
    // one fail.
    m.ctx.currLargeRBName = "NOSUCH";
    w->mmLargeRBOnline->trigger();
    EXPECT_TRUE(mainItem->isChecked());
    EXPECT_TRUE(w->mmLargeRBOnline->isChecked());
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(status(), "ONLINE");

    // Switched off in the main window: the worksheet shows it when activated.
    m.ctx.currLargeRBName = "LARGERB";
    // The worksheet updates its mark on activation, so another window has to be active first;
    // otherwise activating the worksheet below would change nothing.
    m.show();
    m.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
    mainItem->trigger();
    EXPECT_FALSE(mainItem->isChecked());
    EXPECT_EQ(status(), "OFFLINE");
    // The mark is still the old one here, which shows that the activation below, and not the main
    // window's switch, brings it up to date.
    EXPECT_TRUE(w->mmLargeRBOnline->isChecked());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_FALSE(w->mmLargeRBOnline->isChecked());
}

} // namespace
} // namespace tavo::test
