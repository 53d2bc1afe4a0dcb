// The worksheet's own log-on, Explain, statistics, files and macros against
// the stand-in, through the worksheet's own menu items and buttons.
#include "common/dialoghooks.h"
#include "common/imessagedlg.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "standin_database.h"
#include "tests/workbench/workbench_env.h"
#include "tests/workbench/worksheet/worksheet_fixture.h"
#include "workbench/frame/connect.h"
#include "workbench/frame/maincontext.h"
#include "workbench/worksheet/worksheet.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

#include <libpq-fe.h>

#include <memory>

using tavo::workbench::TfmConnect;
using tavo::workbench::TfmWorkSheet;
using tavo::workbench::TMainContext;

namespace tavo::test {
namespace {

// Adds a worksheet log-on driven through the connect dialog and a check of server processes from
// outside the application, so tests can tell the worksheet's own session from the main one.
class WorkSheetSessionTest : public WorkSheetFixture
{
protected:
    void TearDown() override
    {
        // The hook a test installs captures that test's locals by reference, so it is dropped here
        // before the worksheets are closed.
        common::setFileDialogHook({});
        WorkSheetFixture::TearDown();
    }
    static QString cell(TfmWorkSheet &w)
    {
        return w.dataModel->rowCount() ? w.dataModel->data(w.dataModel->index(0, 0)).toString() : "<none>";
    }
    bool backendAlive(int pid)
    {
        // A separate superuser connection asks, so the answer does not depend on the session being
        // checked, which may already be logged off.
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(db.superConninfo().c_str()), &PQfinish);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(
            PQexec(c.get(), QString("select 1 from pg_stat_activity where pid = %1").arg(pid).toUtf8().constData()),
            &PQclear);
        return PQntuples(r.get()) > 0;
    }
    // Logs the worksheet on by itself as user.
    void ownLogOn(TfmWorkSheet &w, const QString &user, const QString &password)
    {
        // Capturing by reference is enough: the dialog is answered while trigger() runs, and the
        // responder is removed before this function returns.
        workbench::setConnectResponder([&](TfmConnect &d) {
            d.edUser->setText(user);
            d.edPassword->setText(password);
            d.btConnect->click();
        });
        w.mmConnect->trigger();
        workbench::setConnectResponder({});
    }
};

// Proves the separation from both sides: the transaction and the process belong to the worksheet's
// session alone, and ending either worksheet's connection leaves the main session logged on.
TEST_F(WorkSheetSessionTest, OwnLogOnRunsInItsOwnBackendAndClosingLogsOnlyItOff)
{
    TfmWorkSheet &w = *sheet();
    EXPECT_TRUE(w.tmpDataBase->objectName().startsWith("ORA_TMP"));
    // A marker value: the worksheet's log-on has to leave the shared context's password empty,
    // which is checked below.
    ctx.connPassword = "kept?";
    ownLogOn(w, "TAVO_UTIL", StandinDatabase::password("TAVO_UTIL"));
    ASSERT_TRUE(w.tmpDataBase->Connected()) << messages.join('|').toStdString();
    EXPECT_EQ(w.currDataBase, w.tmpDataBase.get());
    EXPECT_EQ(ctx.connPassword, "");
    EXPECT_TRUE(w.windowTitle().endsWith("(TAVO_UTIL@" + db.alias() + ")")) << w.windowTitle().toStdString();
    EXPECT_TRUE(w.paTools->isEnabled());

    run(w, "select user from dual");
    EXPECT_EQ(cell(w), "TAVO_UTIL");
    run(w, "create table ws_own (x number)");
    run(w, "insert into ws_own (x) values (1)");
    // The pending insert has to show on the worksheet's session and not on the main one. Together
    // with the different session ids, this proves that the statements did not run on the shared
    // session.
    EXPECT_TRUE(w.tmpDataBase->InTransaction());
    EXPECT_FALSE(ctx.osOracle.InTransaction());
    EXPECT_TRUE(w.btCommit->isEnabled());
    EXPECT_NE(w.tmpDataBase->SessionId(), ctx.osOracle.SessionId());

    // Disconnect logs off the worksheet's own session only.
    TfmWorkSheet &other = *sheet();
    other.mmDisconnect->trigger();
    EXPECT_TRUE(ctx.osOracle.Connected());
    EXPECT_FALSE(other.paTools->isEnabled());

    // The process id is read before closing, since afterwards the session has none to ask for.
    // Clearing messages leaves only the closing question to compare.
    const int pid = w.tmpDataBase->SessionId();
    messages.clear();
    w.close();
    // Its open insert is asked about (the box answers with its default).
    EXPECT_EQ(messages, QStringList{"Commit current transaction"});
    EXPECT_FALSE(backendAlive(pid));
    EXPECT_TRUE(ctx.osOracle.Connected());
    EXPECT_TRUE(backendAlive(ctx.osOracle.SessionId()));
}

// Covers both ways a log-on can fail to happen, a wrong password and leaving the dialog. After the
// wrong password the worksheet points at the main session again but its tools stay disabled.
TEST_F(WorkSheetSessionTest, AFailedOrCancelledOwnLogOnNeverLogsTheMainSessionOff)
{
    TfmWorkSheet &w = *sheet();
    ownLogOn(w, "TAVO_UTIL", "wrong");
    EXPECT_FALSE(w.tmpDataBase->Connected());
    EXPECT_TRUE(ctx.osOracle.Connected());
    EXPECT_FALSE(w.paTools->isEnabled());
    EXPECT_EQ(w.currDataBase, &ctx.osOracle);
    // Leaving the dialog by its exit button must not set terminateRequested when a worksheet
    // opened it.
    workbench::setConnectResponder([](TfmConnect &d) { d.btExit->click(); });
    w.mmConnect->trigger();
    workbench::setConnectResponder({});
    EXPECT_TRUE(ctx.osOracle.Connected());
    EXPECT_FALSE(ctx.terminateRequested);
}

// Runs Explain three times: with no transaction open, with an insert pending, and as a user who
// may not empty the plan table. None of them may leave a transaction that was not there before.
TEST_F(WorkSheetSessionTest, ExplainShowsThePlanAndRefusesAnOpenTransaction)
{
    TfmWorkSheet &w = *sheet();
    run(w, "create table ws_a (id number primary key, b_id number)");
    run(w, "create table ws_b (id number primary key, name varchar2(10))");
    w.setEditorText("select a.id, b.name\r\nfrom ws_a a, ws_b b\r\nwhere a.b_id = b.id");
    w.spExplain->click();
    EXPECT_EQ(w.pcResp->currentWidget(), w.tabExplain);
    const QStringList plan = w.meExplain->toPlainText().split('\n');
    ASSERT_GE(plan.size(), 3) << w.meExplain->toPlainText().toStdString() << messages.join('|').toStdString();
    // Depth is shown by indentation: six blanks before the root of the plan and at least twelve
    // before the step under it.
    EXPECT_TRUE(plan[0].startsWith("      SELECT STATEMENT  Cost=")) << plan[0].toStdString();
    EXPECT_TRUE(plan[1].startsWith("            ")) << plan[1].toStdString();
    EXPECT_TRUE(w.meExplain->toPlainText().contains("WS_A")) << w.meExplain->toPlainText().toStdString();
    EXPECT_FALSE(ctx.osOracle.InTransaction());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    run(w, "insert into ws_b (id, name) values (1, 'x')");
    // The button is switched off by hand so that finding it enabled afterwards proves that the
    // refusal itself switches the transaction buttons on.
    w.btCommit->setEnabled(false);
    w.setEditorText("select * from ws_b");
    w.spExplain->click();
    EXPECT_EQ(messages, QStringList{"FIRST CLOSE CURRENT TRANSACTION!"});
    EXPECT_TRUE(w.btCommit->isEnabled());
    EXPECT_TRUE(w.btRollback->isEnabled());
    EXPECT_TRUE(ctx.osOracle.InTransaction());
    // Ends the insert, so the log-on below finds nothing pending and asks nothing.
    w.btRollback->click();

    // Without the right to empty the plan table.
    messages.clear();
    ownLogOn(w, "PLOMEK", StandinDatabase::password("PLOMEK"));
    w.setEditorText("select * from dual");
    w.spExplain->click();
    EXPECT_EQ(messages, QStringList{"ERROR ON:TRUNCATE TABLE TAVO_UTIL.TAVO_PLAN_TABLE"});
    EXPECT_FALSE(w.currDataBase->InTransaction());
}

// Follows the statistics page through three states: shown and kept in front of results, toggled
// off, and switched off by the worksheet when the figures cannot be read.
TEST_F(WorkSheetSessionTest, StatisticsShowTheDifferencesOrSwitchOffOnce)
{
    TfmWorkSheet &w = *sheet();
    // The session's own sid, read at creation.
    EXPECT_EQ(QString::number(w.ORACLESid), [&] {
        ora::TOracleQuery q;
        q.SetSession(&ctx.osOracle);
        q.SetSQL("select sid from v$session where audsid = userenv('SESSIONID')");
        q.Execute();
        return q.Eof() ? QString("<none>") : q.FieldAsString(0);
    }());
    w.mmStatisticsScreenON->trigger();
    EXPECT_TRUE(w.mmStatisticsScreenON->isChecked());
    EXPECT_EQ(w.pcResp->currentWidget(), w.tabSesStat);
    // A query normally brings the grid page to the front; with the statistics on, their page has
    // to stay current.
    run(w, "select count(*) from all_objects");
    EXPECT_EQ(w.pcResp->currentWidget(), w.tabSesStat);
    for (QLabel *l : w.laStat) {
        // The text must parse as a number as well as not be negative, because toLongLong gives 0
        // for text it cannot read and that alone would pass the first check.
        bool number = false;
        EXPECT_GE(l->text().toLongLong(&number), 0) << l->text().toStdString();
        EXPECT_TRUE(number) << l->text().toStdString();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // Toggled off while shown: back to the last result's page.
    w.mmStatisticsScreenON->trigger();
    EXPECT_EQ(w.pcResp->currentWidget(), w.TabRespGrid);

    // Renaming the view makes the next reading fail. Two statements follow but one message is
    // expected: the first failure disables the menu items, so the second run no longer tries, and
    // its result still reaches the grid.
    superExec("ALTER VIEW sys.\"v$sess_io\" RENAME TO \"v$sess_io_gone\"");
    run(w, "select 1 from dual");
    run(w, "select 2 from dual");
    EXPECT_EQ(messages, QStringList{"Error on statistic!"});
    EXPECT_FALSE(w.mmStatistics->isEnabled());
    EXPECT_FALSE(w.mmStatisticsScreenON->isEnabled());
    EXPECT_FALSE(w.mmStatisticsScreenON->isChecked());
    EXPECT_EQ(cell(w), "2");
}

TEST_F(WorkSheetSessionTest, OwnLogOnAsSysFindsItsOwnSid)
{
    // SYS's USER# and UID are both 0: the sid lookup must still find this session.
    TfmWorkSheet &w = *sheet();
    ownLogOn(w, "SYS", StandinDatabase::password("SYS"));
    ASSERT_TRUE(w.tmpDataBase->Connected()) << messages.join('|').toStdString();
    // Compares with the id of the worksheet's own session; a lookup by user number alone could not
    // single it out for SYS.
    EXPECT_EQ(w.ORACLESid, w.tmpDataBase->SessionId());
    run(w, "select uid from dual");
    EXPECT_EQ(cell(w), "0");
}

TEST_F(WorkSheetSessionTest, FilesKeepTheirEncodings)
{
    TfmWorkSheet &w = *sheet();
    const QString editorFile = progDir() + "/q.sql";
    const QString outputFile = progDir() + "/out.txt";
    // The hook reads this variable at each call, so the test picks the file for the next dialog by
    // assigning it. An empty answer stands for a cancelled dialog.
    QString answer = editorFile;
    int asked = 0;
    common::setFileDialogHook([&](const common::FileDialogRequest &r) {
        ++asked;
        EXPECT_EQ(r.defaultSuffix, "sql");
        return answer;
    });
    w.setEditorText("select 'čšž' from dual\r\nwhere 1=1");
    // The focus decides which pane is saved: the editor here, the output pane further down.
    w.meWork->setFocus();
    ASSERT_TRUE(w.mmSave->isEnabled());
    w.mmSave->trigger();
    QFile f(editorFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The saved bytes are in the ANSI code page and end in a line break that the editor text did
    // not have. That is why the text loaded again below is one CR LF longer than the text typed.
    EXPECT_EQ(f.readAll(), platform::toAnsi("select 'čšž' from dual\r\nwhere 1=1\r\n"));
    f.close();
    EXPECT_TRUE(w.windowTitle().endsWith("  FILE:" + editorFile.toLower()));

    // The output pane as UTF-16LE without a byte-order mark.
    ctx.currUnicode = true;
    w.meRespSQL->setPlainText("Ω1");
    w.meRespSQL->setFocus();
    answer = outputFile;
    w.mmSaveAs->trigger();
    QFile o(outputFile);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end. The eight bytes are four units: the letter, the digit, CR and LF.
    EXPECT_EQ(o.readAll(), QByteArray("\xA9\x03\x31\x00\x0D\x00\x0A\x00", 8));

    // Open loads the file and names it in the caption.
    answer = editorFile;
    w.setEditorText("something else");
    w.mmOpen->trigger();
    EXPECT_EQ(w.editorText(), "select 'čšž' from dual\r\nwhere 1=1\r\n");
    EXPECT_EQ(w.currentFile, editorFile);

    // A cancelled dialog writes nothing; a character the code page lacks is refused.
    w.spClearMemo->click();
    EXPECT_EQ(w.currentFile, "");
    answer.clear();
    w.setEditorText("x");
    w.meWork->setFocus();
    EXPECT_FALSE(w.mmSaveClick());
    answer = progDir() + "/bad.sql";
    // The letter sits on the second line, and the message has to name that line. The absent file
    // shows that a refused save leaves nothing half written behind.
    w.setEditorText("ok line\r\nselect 'Ω' from dual");
    messages.clear();
    EXPECT_FALSE(w.mmSaveClick());
    EXPECT_FALSE(QFile::exists(answer));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("Line 2 ")) << messages.first().toStdString();
}

// Drives key macros with hand-made key events and a settable clock, so the hold time is exact and
// the test does not have to wait.
TEST_F(WorkSheetSessionTest, MacroKeysAndThePopUp)
{
    // A line starting with # defines a macro for that key and one starting with / a named macro
    // for the pop-up; the lines after it are its text. The :? is replaced by the clipboard's text,
    // here "emp".
    ctx.currMacros = "#q\r\nselect * from :?\r\n/Named\r\nline1\r\nline2\r\n";
    TfmWorkSheet &w = *sheet();
    TfmWorkSheet &second = *sheet();
    for (TfmWorkSheet *s : {&w, &second}) {
        // Only the named macro gets a menu entry; the key macro does not appear there.
        ASSERT_EQ(s->pmWorkMacros->actions().size(), 1);
        EXPECT_EQ(s->pmWorkMacros->actions().first()->text(), "Named");
    }
    QApplication::clipboard()->setText("emp");
    QDateTime now = QDateTime::fromString("2026-01-01T10:00:00.000", Qt::ISODateWithMs);
    // The clock returns the local variable by reference, so moving now forward moves the
    // worksheet's time.
    w.macroClock = [&now] { return now; };
    const auto press = [&](const QString &text, bool repeat) {
        QKeyEvent e(QEvent::KeyPress, text == "q" ? Qt::Key_Q : Qt::Key_X, Qt::NoModifier, text, repeat);
        QApplication::sendEvent(w.meWork, &e);
    };
    const auto release = [&](const QString &text) {
        QKeyEvent e(QEvent::KeyRelease, text == "q" ? Qt::Key_Q : Qt::Key_X, Qt::NoModifier, text, false);
        QApplication::sendEvent(w.meWork, &e);
    };
    w.setEditorText(QString());
    // A tap types the key.
    press("q", false);
    release("q");
    EXPECT_EQ(w.editorText(), "q");
    // Held past 0.26 s the keyboard's repeat expands it.
    w.setEditorText(QString());
    // The key is held back while it is undecided. The repeat at 200 ms is too early and types
    // nothing, the one at 300 ms is past the limit and expands the macro, and the one at 400 ms
    // and the release add nothing more.
    press("q", false);
    now = now.addMSecs(200);
    press("q", true);
    EXPECT_EQ(w.editorText(), "");
    now = now.addMSecs(100);
    press("q", true);
    now = now.addMSecs(100);
    press("q", true);
    release("q");
    EXPECT_EQ(w.editorText(), "select * from emp");
    // Another key after a pending one types both.
    w.setEditorText(QString());
    // The pending q must not be lost or overtaken: it is typed before the x.
    press("q", false);
    press("x", false);
    release("x");
    EXPECT_EQ(w.editorText(), "qx");

    // The pop-up types the named macro on a line of its own.
    w.setEditorText(QString());
    // Even in an empty editor the macro starts with a line break and ends with one, so it never
    // joins the text around it.
    second.pmWorkMacros->actions().first()->trigger();
    EXPECT_EQ(second.editorText(), "\r\nline1\r\nline2\r\n");
}

} // namespace
} // namespace tavo::test
