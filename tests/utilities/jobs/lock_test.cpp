// The lock form and the pipes form against the stand-in: opened through the
// main window's commands and driven through their controls. The semaphore
// server runs as a real job; two client sessions lock through its pipes.
// Pipes are cluster-wide: the suite holds the pipes lock.
#include "tests/utilities/utility_fixture.h"
#include "utilities/jobs/lock.h"
#include "utilities/jobs/lockreports.h"
#include "utilities/jobs/pipes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

#include <unistd.h>

namespace tavo::test {
namespace {

using utilities::TfmLock;
using utilities::TfmPipes;

// Logs on, starts the semaphore server as a database job from the lock form, sends it lock
// requests from separate client sessions, and compares the form's grids and memo with what SQL
// finds in the tables. The helpers share m_pipes: request() and the pipes tests add the names they
// use, and TearDown() removes them. TearDown() also stops a server still running, so a test may
// end at a failed ASSERT in mid-course. PipesFormTest derives from this class and inherits that
// cleanup.
class LockFormTest : public UtilityFormsTest
{
protected:
    // The order matters: the server must have left its job before the forms and fm go. Job rows
    // are deleted only where this_pid is null, that is, once no process runs them. The pipes come
    // after that, because the server and the clients use them until they end.
    void TearDown() override
    {
        // A running server is told to end before its database goes.
        superExec("DO $$ BEGIN IF EXISTS (SELECT FROM sys.ora_job WHERE upper(what) LIKE '%PCKSEMAPHORSERVER%' "
                  "AND this_pid IS NOT NULL) THEN PERFORM dbms_pipe.reset_buffer(); "
                  "PERFORM dbms_pipe.pack_message('K#LOCK0#####'::text); "
                  "PERFORM dbms_pipe.send_message(\"darv$pcksemaphor\".pipename(), 5); END IF; END $$");
        // Sending the closing message only queues it, so the running-jobs view is polled until the
        // server has really finished.
        within([this] { return sup("select count(*) from dba_jobs_running") == "0"; });
        qDeleteAll(forms<TfmLock>());
        qDeleteAll(forms<TfmPipes>());
        fm.reset();
        superExec("DELETE FROM sys.ora_job WHERE this_pid IS NULL");
        removePipes(m_pipes);
        UtilityFormsTest::TearDown();
    }

    // A client session of the business application (as DARV).
    std::unique_ptr<ora::TOracleSession> client()
    {
        auto s = std::make_unique<ora::TOracleSession>();
        s->LogOn("DARV", pw("DARV"), db.alias());
        return s;
    }
    // Sends one request through the package and returns its answer, such as OK or ZASEDENO#11. The
    // pipe name is noted beforehand, so it is cleaned up even if the call throws: kind AI with
    // connection 11 gives ALARM11, kind Z gives LOCK11. Repeated names do no harm, since
    // removePipes() matches them as a set. The arguments are spliced between quotes and must not
    // contain one.
    QString request(ora::TOracleSession &s, const QString &kind, int conn, const QString &user, const QString &tip,
                    const QString &value)
    {
        m_pipes << (kind.startsWith('A') ? "ALARM" : "LOCK") + QString::number(conn);
        // The parameter named value hides the fixture's method, hence this->. The last arg() call
        // takes three strings at once, so a percent sign in one of them is not taken for a place
        // marker.
        return this->value(s, QString("select DARV.pckSemaphor.zahteva('%1', %2, '%3', '%4', '%5') from dual")
                                  .arg(kind)
                                  .arg(conn)
                                  .arg(user, tip, value));
    }
    // Walks the whole dataset with the controls detached and leaves it past its last row. A caller
    // that needs a current row afterwards has to position the dataset again.
    static QStringList rows(ora::TOracleDataSet &ds, const QString &field)
    {
        QStringList out;
        ds.DisableControls();
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(field).AsString();
        ds.EnableControls();
        return out;
    }
    QString serverRunning() { return sup("select count(*) from dba_jobs_running"); }
    // Pipes are cluster-wide and only their owner may remove a private one:
    // each is removed as its owner. A dropped owner's pipe stays until the
    // instance ends (the suite keeps one such pipe of a fixed name).
    void removePipes(const QStringList &names)
    {
        // Names are joined with commas and split again in SQL, so a name must not contain one.
        // Each pipe has its own exception block: a pipe that cannot be removed does not stop the
        // loop, and the rollback of that block also undoes its SET ROLE. A public pipe has no
        // owner and is removed without changing role.
        superExec("DO $$ DECLARE p record; BEGIN "
                  "FOR p IN SELECT name, owner FROM dbms_pipe.db_pipes WHERE name = ANY (string_to_array('" +
                  names.join(',') +
                  "', ',')) LOOP BEGIN "
                  "IF p.owner IS NOT NULL THEN EXECUTE format('SET ROLE %I', p.owner); END IF; "
                  "PERFORM dbms_pipe.remove_pipe(p.name); RESET ROLE; "
                  "EXCEPTION WHEN OTHERS THEN NULL; END; END LOOP; END $$");
    }

    // LOCK0 is there from the start because TearDown()'s own closing message names it; request()
    // and pipe() append the others.
    QStringList m_pipes{"LOCK0"};
};

// One long scenario, because each stage lives on the rows of the one before: the requests fill the
// semaphore and alarm tables, erasing and stopping empty them, and the log the server wrote
// meanwhile feeds the history, the reports and the deletions.
TEST_F(LockFormTest, ServerLocksListsErasesStopsAndItsHistory)
{
    logOnAs("DARV", pw("DARV"));
    TfmLock &f = open<TfmLock>("mmLock");
    EXPECT_EQ(f.windowTitle(), "LOCKING");
    EXPECT_TRUE(f.p_semaphorNew);
    EXPECT_TRUE(f.btRefresh->isHidden());
    EXPECT_TRUE(f.job.dbeJob->text().isEmpty());
    EXPECT_EQ(f.pcList->currentWidget(), f.tabList);

    // Before the first Refresh of the history the reports say so.
    f.spPrint->click();
    f.btListOpen->click();
    // The list constructor with a count builds two equal entries, one for each of the two buttons.
    EXPECT_EQ(messages, QStringList(2, "First, prepare data with Refresh button !"));
    messages.clear();

    f.btStart->click();
    EXPECT_EQ(messages, QStringList{"POTRDI ZAGON SEMAFOR SERVERJA !"});
    EXPECT_EQ(f.job.dbeWhat->text(), "begin DARV.pckSemaphorServer.server; end;");
    ASSERT_TRUE(within([&] { return serverRunning() == "1"; }));
    // The session id has to be read while the job runs; after the stop there is no row left to
    // take it from.
    const QString sid = sup("select sid from dba_jobs_running");

    auto a = client(), b = client();
    EXPECT_EQ(request(*a, "Z", 11, "ANA", "RACUN", "100"), "OK");
    EXPECT_EQ(request(*a, "Z", 11, "ANA", "RACUN", "101"), "OK");
    EXPECT_EQ(request(*a, "Z", 11, "ANA", "ARTIKEL", "7"), "OK");
    EXPECT_EQ(request(*b, "Z", 22, "BOJAN", "RACUN", "200"), "OK");
    // Connection 11 already holds RACUN 100, so 22 is refused and the answer carries the holder's
    // number. The refused request gets no semaphore row but does get a row in the history.
    EXPECT_EQ(request(*b, "Z", 22, "BOJAN", "RACUN", "100"), "ZASEDENO#11");
    EXPECT_EQ(request(*a, "AI", 11, "ANA", "RACUN", "200"), "OK");

    messages.clear();
    f.btList->click();
    // Connection 11 holds 100, 101 and 7, connection 22 only 200, so the counts are 3 and 1 and
    // the total is 4.
    EXPECT_EQ(f.meTmp->toPlainText(), "conn:11 : 3\nconn:22 : 1");
    EXPECT_EQ(f.laVseh->text(), "4");
    EXPECT_EQ(rows(f.quSem, "VRED_SEM").size(), 4);
    // Each filter narrows; a connection that is no number lists all.
    const struct
    {
        const char *conn, *user, *tip, *content;
        QStringList values;
    } filters[] = {
        {"22", "", "", "", {"200"}},
        {"1 or 1=1", "", "", "", {"100", "101", "7", "200"}},
        {"", "BO", "", "", {"200"}},
        {"", "", "ART", "", {"7"}},
        {"", "", "", "10", {"100", "101"}},
        {"", "", "", "%'", {}},
    };
    // The list is compared with its order, not only its contents. The last case shows that neither
    // a percent sign nor a quote in the content box has a meaning in SQL: it simply matches
    // nothing.
    for (const auto &c : filters) {
        f.edConn->setText(c.conn);
        f.edUpor->setText(c.user);
        f.edTip->setText(c.tip);
        f.edContent->setText(c.content);
        f.btList->click();
        QStringList got = rows(f.quSem, "VRED_SEM");
        EXPECT_EQ(got, c.values) << c.conn << "|" << c.user << "|" << c.tip << "|" << c.content;
    }
    // The boxes are shared with the alarm list below, so a filter left here would narrow that one
    // too.
    f.edConn->clear();
    f.edUpor->clear();
    f.edTip->clear();
    f.edContent->clear();

    // The alarms: the list and the counts of the alarm table.
    f.btList->click();   // the semaphore list's current row: connection 11
    // A click on a grid row makes it the list's current row.
    f.dbgList->setCurrentIndex(f.dbgList->model()->index(3, 0));
    EXPECT_EQ(f.quSem.FieldByName("CONN_SEM").AsString(), "22");
    f.dbgList->setCurrentIndex(f.dbgList->model()->index(0, 0));
    EXPECT_EQ(f.quSem.FieldByName("CONN_SEM").AsString(), "11");
    f.rbAlarm->setChecked(true);
    EXPECT_TRUE(f.edUpor->isHidden());
    f.btList->click();
    EXPECT_EQ(rows(f.quAlm, "CONN"), QStringList{"11"});
    EXPECT_EQ(f.meTmp->toPlainText(), "conn:11 : 1");
    EXPECT_EQ(f.laVseh->text(), "1");
    f.edConn->setText("22");
    f.btList->click();
    EXPECT_TRUE(rows(f.quAlm, "CONN").isEmpty());
    f.edConn->clear();

    // Erasing takes the semaphore list's row, though the alarms show.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // With the answer no, the question is asked and the four rows stay. With yes, the three
    // semaphores of connection 11 and its alarm go, and 22:200 is left.
    answerYes = false;
    f.btCloseConn->click();
    EXPECT_EQ(sup("select count(*) from darv.tavo_sem"), "4");
    answerYes = true;
    messages.clear();
    f.btCloseConn->click();
    EXPECT_EQ(messages, QStringList{"POTRDI BRISANJE POVEZAVE 11 !"}) << messages.join('|').toStdString();
    EXPECT_EQ(sup("select conn_sem || ':' || vred_sem from darv.tavo_sem"), "22:200");
    EXPECT_EQ(sup("select count(*) from darv.tavo_alm"), "0");

    // The stop ends the job's session.
    messages.clear();
    f.btStop->click();
    EXPECT_EQ(messages, QStringList{"POTRDI USTAVITEV SEMAFOR SERVERJA !"});
    // The job leaves in two steps, each polled for: its session ends, then its row disappears from
    // dba_jobs.
    ASSERT_TRUE(within([&] { return sup("select count(*) from v$session where sid = " + sid) == "0"; }));
    ASSERT_TRUE(within([&] { return sup("select count(*) from dba_jobs") == "0"; }));
    f.btJobRefresh->click();
    EXPECT_TRUE(f.job.dbeJob->text().isEmpty());
    messages.clear();
    // With no job left the question still comes first, and the failure is reported only after it
    // is confirmed.
    f.btStop->click();
    EXPECT_EQ(messages, (QStringList{"POTRDI USTAVITEV SEMAFOR SERVERJA !", "Cannot stop semaphor server !"}));
    messages.clear();

    // --- the history of those requests, as the server logged them (moved
    // into one second of today, so the requests' text orders them)
    EXPECT_EQ(sup("select count(*) from tavo_util.tavo_lock"), "8");
    // Equal times for lock and response make each duration zero, and put all rows into the single
    // minute 10:00 that the statistic counts later.
    superExec("UPDATE tavo_util.tavo_lock SET lockdate = date_trunc('day', localtimestamp) + interval '10 hours', "
              "lockrespdate = date_trunc('day', localtimestamp) + interval '10 hours'");
    f.pcList->setCurrentWidget(f.tabHist);
    EXPECT_TRUE(f.dbgLog->isHidden());
    f.btLRefresh->click();
    EXPECT_FALSE(f.dbgLog->isHidden());
    EXPECT_EQ(rows(f.quLog, "LOCKMESS").size(), 5);   // Z, O, D checked: the five locks
    // Sets all four filters on each call, so nothing carries over from the previous one; the
    // values of the last call stay in the boxes. The result is the number of history rows after
    // the refresh.
    const auto count = [&](const char *conn, const char *type, const char *value, const char *traja) {
        f.edLConn->setText(conn);
        f.edLType->setText(type);
        f.edLValue->setText(value);
        f.edLTraja->setText(traja);
        f.btLRefresh->click();
        return rows(f.quLog, "LOCKMESS").size();
    };
    // The refused request counts as well: connection 22 has the rows for 200 and 100. For the same
    // reason the value 100 is found twice below, once for each connection.
    EXPECT_EQ(count("LOCK22", "", "", "0"), 2);
    EXPECT_EQ(count("", "ARTIKEL", "", "0"), 1);
    EXPECT_EQ(count("", "", "100", "0"), 2);
    EXPECT_EQ(count("", "", "%", "0"), 0);   // a bind value, no pattern
    // Only the ARTIKEL row now lasts five seconds, so a limit of 3 leaves just that one, while 0
    // and an empty box leave all five.
    superExec("UPDATE tavo_util.tavo_lock SET lockrespdate = lockrespdate + interval '5 seconds' "
              "WHERE lockmess LIKE 'Z#LOCK11#ANA#0#ARTIKEL#%'");
    EXPECT_EQ(count("", "", "", "3"), 1);
    EXPECT_EQ(count("", "", "", ""), 5);
    // A click on a grid row makes it the row the double click takes.
    const QStringList logRows = rows(f.quLog, "LOCKMESS");
    // Looks for the first row whose value differs from the top row's, so that the double click
    // cannot pass by taking the wrong row. Counting from zero, field 5 of
    // Z#LOCK22#BOJAN#0#RACUN#200# is 200; the next row has 100, so the search stops at 1.
    int differing = 1;
    while (differing < logRows.size() && logRows[differing].section('#', 5, 5) == logRows[0].section('#', 5, 5))
        ++differing;
    ASSERT_LT(differing, logRows.size());
    f.dbgLog->setCurrentIndex(f.dbgLog->model()->index(0, 0));
    f.quLog.First();
    f.dbgLog->setCurrentIndex(f.dbgLog->model()->index(differing, 0));
    f.dbgLogDblClick();
    EXPECT_EQ(f.edLValue->text(), logRows[differing].section('#', 5, 5));
    // Emptied so that the second double click has to fill the box itself.
    f.edLValue->clear();
    // Double click takes the value of the row.
    f.quLog.First();
    f.dbgLogDblClick();
    EXPECT_EQ(f.edLValue->text(), f.quLog.FieldByName("LOCKMESS").AsString().section('#', 5, 5));
    f.edLValue->clear();
    // Non-numeric duration: the conversion error, nothing opened.
    messages.clear();
    f.edLTraja->setText("x1");
    f.btLRefresh->click();
    EXPECT_EQ(messages, QStringList{"'x1' is not a valid integer value"});
    f.edLTraja->setText("0");
    // No kind checked: every row, alarms and semaphores alike.
    for (QCheckBox *cb : f.cbKinds)
        cb->setChecked(false);
    f.btLRefresh->click();
    EXPECT_EQ(rows(f.quLog, "LOCKMESS").size(), 8);
    // The alarm page's kinds.
    f.rbLAlarm->setChecked(true);
    f.cbKinds[7]->setChecked(true);   // AI
    f.btLRefresh->click();
    EXPECT_EQ(rows(f.quLog, "LOCKMESS"), QStringList{"AI#ALARM11#ANA#0#RACUN#200#"});
    // Brings the five lock rows back into the grid, as both reports below work from the rows it
    // shows. The AI box stays checked but has no effect while the semaphore kinds are chosen.
    f.rbLSemaphor->setChecked(true);
    for (int i = 0; i < 3; ++i)
        f.cbKinds[i]->setChecked(true);
    f.btLRefresh->click();

    // Print list and open locks over the grid's rows.
    messages.clear();
    f.spPrint->click();
    EXPECT_EQ(f.pcList->currentWidget(), f.tabMemo);
    QStringList lines = f.meTmp->toPlainText().split('\n');
    // Header, separator and the five locks. With equal times the message text orders them
    // downwards, so LOCK22 with 200 comes before LOCK22 with 100.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[2], QDate::currentDate().toString("dd.MM.yyyy") + "\t\tLock  \t22 \tBOJAN \tRACUN \t200 \t \t\tOK");
    EXPECT_EQ(lines[3], QDate::currentDate().toString("dd.MM.yyyy") +
                            "\t\tLock  \t22 \tBOJAN \tRACUN \t100 \t \t\tZASEDENO#11");
    f.btNazaj->click();
    EXPECT_EQ(f.pcList->currentWidget(), f.tabList);
    // The history tab is made current before the report, so that a Back that remembered its origin
    // would be told apart from one that goes to the list.
    f.pcList->setCurrentWidget(f.tabHist);
    f.btListOpen->click();
    EXPECT_EQ(f.pcList->currentWidget(), f.tabMemo);
    // B's lock of 100 comes first in the order (LOCK22 before LOCK11), so
    // A's lock of it competes and opens an entry of its own.
    const QString day = QDate::currentDate().toString("dd.MM.yyyy");
    // The report goes by the order of the messages and not by the responses: BOJAN's refused lock
    // of 100 still opens an entry, and ANA's lock of it is named there as the competitor.
    EXPECT_EQ(f.meTmp->toPlainText(), QStringList({day + " \tBOJAN(22)  \t200  \t()  ",
                                                   day + " \tBOJAN(22)  \t100  \tANA(11)  " + day,
                                                   day + " \tANA(11)  \t101  \t()  ",
                                                   day + " \tANA(11)  \t100  \t()  ",
                                                   day + " \tANA(11)  \t7  \t()  "})
                                          .join('\n'));
    f.btNazaj->click();
    EXPECT_EQ(f.pcList->currentWidget(), f.tabList);   // the open-locks report leaves "Back" alone

    // The statistic of the day.
    f.pcList->setCurrentWidget(f.tabHist);
    // From 00:00 to 23:59 the range covers the whole day, so the hour given to the rows above lies
    // within it.
    f.edOdUra->setText("00");
    f.edOdMin->setText("00");
    f.edDoUra->setText("23");
    f.edDoMin->setText("59");
    f.btDetStat->click();
    EXPECT_EQ(f.meTmp->toPlainText(),
              QDate::currentDate().toString("dd.MM.yyyy") + " 10:00\t\t\t8\n\n" + QString(42, '_') + "\n  SKUPAJ : 8");
    // Without the alarms the one AI row drops out, and 8 becomes 7.
    f.cbAlarm->setChecked(false);
    f.btDetStat->click();
    EXPECT_TRUE(f.meTmp->toPlainText().endsWith("  SKUPAJ : 7"));
    f.rbManjse->setChecked(true);
    f.btDetStat->click();
    EXPECT_TRUE(f.meTmp->toPlainText().endsWith("  SKUPAJ : 0"));   // no minute with at most 0
    f.btNazaj->click();
    // Unlike after the open-locks report, Back returns to the history tab the statistic was
    // started from.
    EXPECT_EQ(f.pcList->currentWidget(), f.tabHist);
    messages.clear();
    f.edNr->setText("1'");
    f.btDetStat->click();
    EXPECT_EQ(messages, QStringList{"'1'' is not a valid integer value"});

    // Deleting older rows: a wrong date deletes nothing.
    messages.clear();
    // The question comes before the date is examined, so both messages appear, and the count shows
    // that confirming did not delete anything.
    f.edDateDelete->setText("32.13.2020");
    f.btLogDelete->click();
    EXPECT_EQ(messages, (QStringList{"POTRDI BRISANJE DATOTEKE LOGOV !", "Wrong DATE !"}));
    EXPECT_EQ(sup("select count(*) from tavo_util.tavo_lock"), "8");
    // Rows earlier than the date go; those of the day itself, its midnight included, stay.
    superExec("INSERT INTO tavo_util.tavo_lock VALUES "
              "(current_date - interval '1 second', 'Z#LOCK1#X#0#T#PREJ#', 'OK', current_date - interval '1 second'), "
              "(current_date, 'Z#LOCK1#X#0#T#POLNOC#', 'OK', current_date)");
    f.edDateDelete->setText(QDate::currentDate().toString("dd.MM.yyyy"));
    f.btLogDelete->click();
    // Of the eight rows and the two new ones only yesterday's last second is before the date,
    // which leaves 9. The limit is exclusive: the row at exactly midnight stays.
    EXPECT_EQ(sup("select count(*) from tavo_util.tavo_lock"), "9");
    EXPECT_EQ(sup("select count(*) from tavo_util.tavo_lock where lockmess like '%#PREJ#'"), "0");
    EXPECT_EQ(sup("select count(*) from tavo_util.tavo_lock where lockmess like '%#POLNOC#'"), "1");
    f.edDateDelete->setText(QDate::currentDate().addDays(1).toString("dd.MM.yyyy"));
    f.btLogDelete->click();
    EXPECT_EQ(sup("select count(*) from tavo_util.tavo_lock"), "0");   // committed
    // The deletion also refreshes the grid, so the print that follows finds no rows to list.
    EXPECT_TRUE(rows(f.quLog, "LOCKMESS").isEmpty());
    f.spPrint->click();
    EXPECT_EQ(f.meTmp->toPlainText().split('\n').size(), 2);   // header and separator

    superExec("INSERT INTO tavo_util.tavo_lock VALUES (localtimestamp(0), 'Z#LOCK1#X#0#T#V#', 'OK', localtimestamp(0))");
    messages.clear();
    f.btTruncateTable->click();
    EXPECT_EQ(messages, QStringList{"POTRDI BRISANJE DATOTEKE LOGOV !"});
    EXPECT_EQ(sup("select count(*) from tavo_util.tavo_lock"), "0");
}

// Covers the form when the alarm table is absent: it then works from the table tavosemaphor, which
// the server rewrites on request.
TEST_F(LockFormTest, OldServerPreparesThroughItsTable)
{
    // This must happen before the form is opened, because the form decides between the new and the
    // old way at opening and shows the count of 3 at once.
    superExec("DROP TABLE darv.tavo_alm; INSERT INTO darv.tavosemaphor VALUES "
              "(5, 'X', 'T', localtimestamp(0), '1'), (5, 'X', 'T', localtimestamp(0), '2'), "
              "(6, 'Y', 'T', localtimestamp(0), '3')");
    logOnAs("DARV", pw("DARV"));
    TfmLock &f = open<TfmLock>("mmLock");
    EXPECT_FALSE(f.p_semaphorNew);
    EXPECT_FALSE(f.btRefresh->isHidden());
    // Without a job nothing is asked; the table is still counted.
    EXPECT_EQ(f.laVseh->text(), "3");
    f.btRefresh->click();
    EXPECT_EQ(f.laVseh->text(), "3");
    // No row in the log means that no request went to a server, although the refresh still read
    // the table.
    EXPECT_EQ(sup("select count(*) from tavo_util.tavo_lock"), "0");
    EXPECT_EQ(rows(f.quSem, "VRED_SEM"), (QStringList{"1", "2", "3"}));
    // The alarm button only chooses the request: the grid shows the table.
    f.rbAlarm->setChecked(true);
    f.btList->click();
    EXPECT_EQ(f.meTmp->toPlainText(), "conn:5 : 2\nconn:6 : 1");
    f.rbSemaphor->setChecked(true);

    f.btStart->click();
    ASSERT_TRUE(within([&] { return serverRunning() == "1"; }));
    auto a = client();
    EXPECT_EQ(request(*a, "Z", 31, "ANA", "RACUN", "8"), "OK");
    EXPECT_EQ(request(*a, "Z", 31, "ANA", "RACUN", "9"), "OK");
    // With the job the request goes out; the server rewrote its table.
    f.btRefresh->click();
    // The rows 1, 2 and 3 were put in by hand and the server never held them; after its rewrite
    // only the two locks requested from it remain.
    EXPECT_EQ(f.laVseh->text(), "2");
    EXPECT_EQ(rows(f.quSem, "VRED_SEM"), (QStringList{"8", "9"}));
    EXPECT_EQ(sup("select count(*) from tavo_util.tavo_lock where lockmess like 'P#%'"), "1");

    // A job reporting failures: the label, and no request.
    superExec("UPDATE sys.ora_job SET failures = 2");
    f.btRefresh->click();
    EXPECT_EQ(f.laJobFailure->text(), "SEMAPHOR JOB FAILURE");
    // Still the one P request of the earlier refresh: with failures reported, the form sends no
    // second one.
    EXPECT_EQ(sup("select count(*) from tavo_util.tavo_lock where lockmess like 'P#%'"), "1");
}

TEST_F(LockFormTest, LockingParametersAndJobQueueProcesses)
{
    logOnAs("DARV", pw("DARV"));
    fm->ctx.CurrentUserIpl.clear();
    TfmLock &f = open<TfmLock>("mmLock");
    f.pcList->setCurrentWidget(f.tabParam);
    EXPECT_EQ(f.cbLockingMode->currentText(), "LockingModeNew");
    EXPECT_EQ(f.cbLockEnabled->currentText(), "TRUE");
    EXPECT_EQ(f.cbAlarmEnabled->currentText(), "TRUE");
    EXPECT_EQ(f.edJob->text(), "10");

    // The parameter rows of other names, LogDirPath among them, as they were.
    const auto others = [&] {
        return sup("select string_agg(sifra107 || ':' || attr_007 || '=' || coalesce(val1_107, '-'), ',' "
                   "order by sifra107) from darv.pr107par "
                   "where attr_007 not in ('aiLockingMode', 'LockEnabled', 'AlarmEnabled')");
    };
    const QString untouched = others();
    // Guards the later comparison: two empty snapshots would also be equal.
    ASSERT_TRUE(untouched.contains("LogDirPath=")) << untouched.toStdString();

    f.cbLockingMode->setCurrentText("LockingModeOld");
    f.cbAlarmEnabled->setCurrentText("FALSE");
    f.btSaveParam->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // The names sort with capitals before small letters: AlarmEnabled, LockEnabled, aiLockingMode.
    // That gives FALSE, the untouched TRUE and then the new mode.
    EXPECT_EQ(sup("select val1_107 from darv.pr107par where attr_007 in ('aiLockingMode', 'LockEnabled', "
                  "'AlarmEnabled') order by attr_007"),
              "FALSE,TRUE,LockingModeOld");
    EXPECT_EQ(others(), untouched);
    EXPECT_EQ(value(fm->ctx.osOracle, "select DARV.pckLogParam.getUser from dual"), "XXX");

    // An absent row leaves its box empty; Save still commits the others.
    superExec("DELETE FROM darv.pr107par WHERE attr_007 = 'LockEnabled'");
    // Leaving the page and coming back makes it read the parameters again; without that the box
    // would still show the deleted row's value.
    f.pcList->setCurrentWidget(f.tabList);
    f.pcList->setCurrentWidget(f.tabParam);
    EXPECT_EQ(f.cbLockEnabled->currentText(), "");
    f.cbAlarmEnabled->setCurrentText("TRUE");
    f.btSaveParam->click();
    EXPECT_EQ(sup("select val1_107 from darv.pr107par where attr_007 = 'AlarmEnabled'"), "TRUE");

    // The job queue processes: digits only.
    for (const char *bad : {"abc", "4; drop table x", "-1", ""}) {
        messages.clear();
        f.edJob->setText(bad);
        f.btChangeJob->click();
        EXPECT_EQ(messages.size(), 1) << bad;
        EXPECT_EQ(f.edJob->text(), bad);
    }
    EXPECT_EQ(sup("select value from v$parameter where name = 'job_queue_processes'"), "10");
    messages.clear();
    f.edJob->setText("4");
    f.btChangeJob->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(sup("select value from v$parameter where name = 'job_queue_processes'"), "4");
    EXPECT_EQ(f.edJob->text(), "4");
}

TEST_F(LockFormTest, StopJobOnlyByItsCreator)
{
    logOnAs("DARV", pw("DARV"));
    TfmLock &f = open<TfmLock>("mmLock");
    // The next run is a day ahead, so the job stays waiting and only its owner matters here.
    superExec("INSERT INTO sys.ora_job (job, log_user, priv_user, schema_user, next_date, what) VALUES "
              "(nextval('sys.ora_job_seq'), 'TAVO_UTIL', 'TAVO_UTIL', 'TAVO_UTIL', localtimestamp(0) + interval '1 day', "
              "'begin DARV.pckSemaphorServer.server; end;')");
    f.btJobRefresh->click();
    EXPECT_EQ(f.job.dbeUser->text(), "TAVO_UTIL");
    // Deleting the row behind the form's back shows what the button relies on: it judges by the
    // user already loaded, and a refresh would have emptied that field.
    superExec("DELETE FROM sys.ora_job");
    f.btStopJob->click();
    EXPECT_EQ(messages, QStringList{"JOB CAN BE STOP ONLY BY USER, WHO CREATE IT !"});
    EXPECT_EQ(f.job.dbeUser->text(), "TAVO_UTIL");   // not refreshed
}

TEST_F(LockFormTest, SlovenianCaptions)
{
    setting("CURR_LANGUAGE", "SLO");
    logOnAs("DARV", pw("DARV"));
    // The language has to be in place before the form is opened, as the captions are checked
    // straight after that.
    fm->ctx.currLanguage = "SLO";
    TfmLock &f = open<TfmLock>("mmLock");
    EXPECT_EQ(f.windowTitle(), "ZAKLEPANJE");
    EXPECT_EQ(f.btStart->text(), "Start Semaforjev");
    EXPECT_EQ(f.pcList->tabText(1), "Zgodovina zaklepanj");
    EXPECT_EQ(f.cbKinds[0]->text(), "Zakleni (Z#)");
    EXPECT_EQ(f.cbKinds[12]->text(), "Notify (AA#)");
    f.spPrint->click();
    EXPECT_EQ(messages, QStringList{"Najprej pripravi podatke z gumbom Osveži !"});
}

// --- the reports over fetched rows

TEST(LockReports, PrintListLines)
{
    using utilities::TLockLogRow;
    EXPECT_EQ(utilities::lockPrintList({}),
              (QStringList{"DATE    \t\t\tTYPE\tCONN\tUSER\tKIND\tVALUE\t\t\t\tRESPONSE", QString(220, '-')}));
    // The fourth field of a message is not printed. A kind without a caption, such as AA, leaves
    // its column blank, and so do missing fields, as in K#LOCK3#, or a pipe name without digits.
    const struct
    {
        TLockLogRow row;
        QString line;
    } cases[] = {
        {{"01.02.2026", "Z#LOCK12#ANA#x#RACUN#100#", "OK"}, "01.02.2026\t\tLock  \t12 \tANA \tRACUN \t100 \t \t\tOK"},
        {{"d", "AI#ALARM7#B#x#T#V#", "OK"}, "d\t\tNotify Interest \t7 \tB \tT \tV \t \t\tOK"},
        {{"d", "AA#ALARM7#B#x#T#V#", "OK"}, "d\t\t \t7 \tB \tT \tV \t \t\tOK"},
        {{"d", "K#LOCK3#", ""}, "d\t\tSemaphor END \t3 \t \t \t \t \t\t"},
        {{"d", "D#LOCK9#U#x#T#V#", "R"}, "d\t\tUnlock Immediate \t9 \tU \tT \tV \t \t\tR"},
        {{"d", "AB#ALARM9#U#x#T#V#", "R"}, "d\t\tNotify Delete \t9 \tU \tT \tV \t \t\tR"},
        {{"d", "Z#LOCK#", "R"}, "d\t\tLock  \t \t \t \t \t \t\tR"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(utilities::lockPrintList({c.row}).at(2), c.line) << c.row.mess.toStdString();
}

// Feeds the messages in order and dates them d1, d2 and so on, so an expected line tells which
// message set its date.
QStringList openLocks(const QStringList &messes, int *leftOut = nullptr)
{
    utilities::TOpenLocks t;
    int n = 0;
    for (const QString &m : messes)
        t.add(QString("d%1").arg(++n), m);
    if (leftOut)
        *leftOut = t.leftOut();
    return t.lines();
}

TEST(LockReports, OpenLocks)
{
    // An entry belongs to a connection and a value. An unlock closes only the entry of its own
    // connection, while a repeated lock replaces user and date. A competitor is noted in the
    // holder's entry and gets one of its own; its unlock leaves the note standing. In the last
    // case V3 takes the place freed by V1, so d4 is listed before d2: the lines follow the table,
    // not time.
    const struct
    {
        const char *name;
        QStringList messes, lines;
    } cases[] = {
        {"lock then unlock", {"Z#LOCK1#ANA#0#T#V1#", "O#LOCK1#ANA#0#T#V1#"}, {}},
        {"unlock by another", {"Z#LOCK1#ANA#0#T#V1#", "O#LOCK2#BO#0#T#V1#"}, {"d1 \tANA(1)  \tV1  \t()  "}},
        {"immediate unlock", {"Z#LOCK1#ANA#0#T#V1#", "D#LOCK1#ANA#0#T#V1#"}, {}},
        {"competitor, then the holder's unlock",
         {"Z#LOCK1#ANA#0#T#V1#", "Z#LOCK2#BO#0#T#V1#", "O#LOCK1#ANA#0#T#V1#"},
         {"d1 \tANA(1)  \tV1  \tBO(2)  d2", "d2 \tBO(2)  \tV1  \t()  "}},
        {"competitor, then the newcomer's unlock",
         {"Z#LOCK1#ANA#0#T#V1#", "Z#LOCK2#BO#0#T#V1#", "O#LOCK2#BO#0#T#V1#"},
         {"d1 \tANA(1)  \tV1  \tBO(2)  d2"}},
        {"repeated lock refreshes", {"Z#LOCK1#ANA#0#T#V1#", "Z#LOCK1#EVA#0#T#V1#"}, {"d2 \tEVA(1)  \tV1  \t()  "}},
        {"other kinds ignored", {"S#LOCK1#ANA#0#T#V1#", "AI#ALARM1#ANA#0#T#V1#"}, {}},
        {"user longer than the ten characters", {"Z#LOCK1#ABCDEFGHIJ#0#T#V1#"}, {"d1 \t(1)  \tV1  \t()  "}},
        {"freed entry used again",
         {"Z#LOCK1#A#0#T#V1#", "Z#LOCK1#A#0#T#V2#", "O#LOCK1#A#0#T#V1#", "Z#LOCK1#A#0#T#V3#"},
         {"d4 \tA(1)  \tV3  \t()  ", "d2 \tA(1)  \tV2  \t()  "}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(openLocks(c.messes), c.lines) << c.name;

    // The table never runs past its 2000 entries.
    QStringList many;
    // The values all differ, so each lock needs an entry: 2000 fit, 3 are left out, and a closing
    // line with their number makes 2001 lines.
    for (int i = 0; i < 2003; ++i)
        many << QString("Z#LOCK1#A#0#T#V%1#").arg(i);
    int leftOut = 0;
    const QStringList lines = openLocks(many, &leftOut);
    EXPECT_EQ(leftOut, 3);
    ASSERT_EQ(lines.size(), 2001);
    EXPECT_EQ(lines.last(), "LOCKS LEFT OUT (ALL 2000 ENTRIES IN USE): 3");
    // A freed entry takes the next lock again.
    many << "O#LOCK1#A#0#T#V5#" << "Z#LOCK1#A#0#T#NEW#";
    EXPECT_EQ(openLocks(many, &leftOut).at(5), "d2005 \tA(1)  \tNEW  \t()  ");
    EXPECT_EQ(leftOut, 3);
}

TEST(LockReports, StatisticAndTail)
{
    EXPECT_EQ(utilities::lockStatistic({}), (QStringList{"", QString(42, '_'), "  SKUPAJ : 0"}));
    std::vector<std::pair<QString, qlonglong>> minutes;
    // Counts of 1 to 21 add up to 21 * 22 / 2 = 231. A blank line follows each ten minutes, at
    // index 10 and 21, so the last minute stands at 22 and three closing lines make 26.
    for (int i = 0; i < 21; ++i)
        minutes.emplace_back(QString("01.01.2026 10:%1").arg(i, 2, 10, QChar('0')), i + 1);
    const QStringList lines = utilities::lockStatistic(minutes);
    ASSERT_EQ(lines.size(), 21 + 2 + 3);
    EXPECT_EQ(lines[0], "01.01.2026 10:00\t\t\t1");
    EXPECT_EQ(lines[10], "");
    EXPECT_EQ(lines[21], "");
    EXPECT_EQ(lines[22], "01.01.2026 10:20\t\t\t21");
    EXPECT_EQ(lines.last(), "  SKUPAJ : 231");

    // The value is the text between the last two hash signs, and the second result is the field
    // before it. What follows the last sign is dropped, so a#b#c gives b and a, while V# has only
    // one sign and gives nothing.
    const struct
    {
        const char *mess, *last, *before;
    } tails[] = {{"Z#LOCK1#A#0#T#V#", "V", "T"}, {"V#", "", ""}, {"#V#", "V", ""}, {"", "", ""}, {"a#b#c", "b", "a"}};
    for (const auto &t : tails) {
        QString last, before;
        utilities::ParseLockTail(t.mess, last, before);
        EXPECT_EQ(last, t.last) << t.mess;
        EXPECT_EQ(before, t.before) << t.mess;
    }
}

// --- pipes

class PipesFormTest : public LockFormTest
{
protected:
    // Creates the pipe as the given user, because a private pipe belongs to its creator. The name
    // is noted first, so TearDown() tries to remove it even if creating it fails.
    void pipe(const QString &user, const QString &password, const QString &name, int size, bool priv)
    {
        m_pipes << name;
        execAs(user, password,
               {QString("declare s integer; begin s := dbms_pipe.create_pipe('%1', %2, %3); end;")
                    .arg(name)
                    .arg(size)
                    .arg(priv ? "true" : "false")});
    }
    // Other sessions' pipes can be in the list too, so only names with this run's tag, or the
    // fixed hanging one, are kept. The tag is cut off: ALARM plus tag becomes ALARM, followed by
    // the user, which is empty for a pipe without an owner. The dataset is left at its end.
    QStringList listed(TfmPipes &f)
    {
        QStringList out;
        f.quPipes.DisableControls();
        for (f.quPipes.First(); !f.quPipes.Eof(); f.quPipes.Next()) {
            const QString name = f.quPipes.FieldByName("NAME").AsString();
            if (name.contains(m_tag))
                out << name.section(m_tag, 0, 0) + ":" + f.quPipes.FieldByName("USERNAME").AsString();
            else if (name == kHanging)
                out << "HANGING:" + f.quPipes.FieldByName("USERNAME").AsString();
        }
        f.quPipes.EnableControls();
        return out;
    }
    // The process id keeps parallel runs apart. The closing X matters because names are searched
    // for the tag: T12 would be found inside T123, T12X is not.
    const QString m_tag = QString("T%1X").arg(getpid());
    const QString kHanging = "LOCKTAVOHANGING";
};

TEST_F(PipesFormTest, ListsTheFamiliesAndRemovesALeftPipe)
{
    const QString gone = makeUser("G"), other = makeUser("O"), viewer = makeUser("V");
    execAs("SYSTEM", pw("SYSTEM"), {"GRANT SELECT ANY DICTIONARY TO " + viewer});
    // The hanging pipe: its owner is dropped. An earlier run's is as good
    // (nobody may remove it, nor make it again).
    try {
        // If an earlier run left the pipe, creating it fails. That is accepted only when exactly
        // one such pipe exists and its owner is no longer a user.
        execAs(gone, userPw(gone), {"declare s integer; begin s := dbms_pipe.create_pipe('" + kHanging + "', 8192, true); end;"});
    } catch (const ora::EOracleError &) {
        EXPECT_EQ(sup("select count(*) from v$db_pipes p where name = '" + kHanging +
                      "' and not exists (select 1 from all_users u where u.user_id = p.ownerid)"),
                  "1");
    }
    // The sizes 4096, 8192 and 16384 differ so that sorting by size gives an order unlike that by
    // name.
    pipe(other, userPw(other), "ALARM" + m_tag, 4096, true);
    pipe("SYS", pw("SYS"), "DZASSYS" + m_tag, 8192, true);
    pipe(viewer, userPw(viewer), "DZAS" + m_tag, 16384, false);
    pipe(viewer, userPw(viewer), "OTHER" + m_tag, 8192, false);
    // PostgreSQL refuses to drop a role that still owns objects or holds privileges, hence DROP
    // OWNED first. The name then leaves m_users, as the role no longer exists.
    superExec("DROP OWNED BY " + gone.toLower() + " CASCADE; DROP ROLE " + gone.toLower());
    m_users.removeAll(gone);

    logOnAs(viewer);
    TfmPipes &f = open<TfmPipes>("mmPipe");
    EXPECT_EQ(f.windowTitle(), "Editing Pipes");
    // SYS's pipe and the other families never show; the dropped owner's
    // pipe shows without a user.
    EXPECT_EQ(listed(f), (QStringList{"ALARM:" + other, "DZAS:", "HANGING:"}));
    // A click on a grid row makes it the pipe the buttons work on.
    const int nameField = f.quPipes.FieldByName("NAME").Index();
    int dzas = -1;
    for (int r = 0; r < f.quPipes.BufferCount(); ++r)
        if (f.quPipes.BufferText(r, nameField) == "DZAS" + m_tag)
            dzas = r;
    // The row must not be the first one: after First() a click on row 0 would change nothing and
    // prove nothing.
    ASSERT_GT(dzas, 0);
    f.quPipes.First();
    f.DBGrid1->setCurrentIndex(f.DBGrid1->model()->index(dzas, 0));
    EXPECT_EQ(f.quPipes.FieldByName("NAME").AsString(), "DZAS" + m_tag);
    f.rbSize->setChecked(true);
    f.btRefresh->click();
    // Largest first: 16384, 8192, 4096.
    EXPECT_EQ(listed(f), (QStringList{"DZAS:", "HANGING:", "ALARM:" + other}));
    f.rbUser->setChecked(true);
    f.cbOnlyHanging->setChecked(true);
    f.btRefresh->click();
    EXPECT_EQ(listed(f), (QStringList{"DZAS:", "HANGING:"}));   // a public pipe has no owner either
    f.cbOnlyHanging->setChecked(false);
    f.edUser->setText(other.left(6));
    f.btRefresh->click();
    EXPECT_EQ(listed(f), QStringList{"ALARM:" + other});
    // The text is compared as it stands; were it part of the statement, the condition would list
    // all pipes.
    f.edUser->setText("%' or 1=1 --");
    f.btRefresh->click();
    EXPECT_TRUE(listed(f).isEmpty());
    f.edUser->clear();
    f.edPipe->setText("AL");
    f.btRefresh->click();
    EXPECT_EQ(listed(f), QStringList{"ALARM:" + other});

    // Another user's private pipe: the rights message, the pipe stays.
    ASSERT_TRUE(f.quPipes.Locate("NAME", "ALARM" + m_tag));
    answerYes = false;
    f.btDelete->click();
    EXPECT_EQ(messages, QStringList{"Delete pipe ?"});
    answerYes = true;
    messages.clear();
    f.btDelete->click();
    EXPECT_EQ(messages, (QStringList{"Delete pipe ?", "Rights problem! Connect as SYS user!"}));
    EXPECT_EQ(listed(f), QStringList{"ALARM:" + other});

    // A public pipe that vanished meanwhile: removed without a word.
    f.edPipe->setText("DZAS");
    f.btRefresh->click();
    ASSERT_TRUE(f.quPipes.Locate("NAME", "DZAS" + m_tag));
    // Removes the pipe while the grid still shows it, so the button works on a row whose pipe is
    // gone. The empty list afterwards shows that deleting also refreshed the grid.
    removePipes({"DZAS" + m_tag});
    messages.clear();
    f.btDelete->click();
    EXPECT_EQ(messages, QStringList{"Delete pipe ?"});
    EXPECT_TRUE(listed(f).isEmpty());
}

} // namespace
} // namespace tavo::test
