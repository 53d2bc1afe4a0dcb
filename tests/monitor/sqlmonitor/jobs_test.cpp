// The job queue of the stand-in (DBMS_JOB with real job processes) and the SQL monitor's
// pages "Opravila" and "Opravila-Scheduler", against a database of the test's own.
#include "tests/monitor/monitor_fixture.h"

#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/frame/monitor.h"
#include "monitor/sqlmonitor/sistem.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace tavo;
using namespace tavo::test;
using monitor::TfmSistem;

namespace {

// Fixture whose tests queue jobs through the darv session and check the outcome on separate
// superuser connections, so the checks see committed state. Tests that need the page call
// openSistem() after queuing; the others leave fm empty.
class JobsTest : public MonitorTest
{
protected:
    // The table is made by the superuser but handed to DARV, whose jobs insert into it by its bare
    // name. The id column has to stay numeric: the failure test depends on text being rejected
    // there.
    void SetUp() override
    {
        MonitorTest::SetUp();
        super("create table darv.jobrows (id numeric, tekst varchar(40))");
        super("alter table darv.jobrows owner to darv");
        logOn(darv, "DARV");
    }
    void TearDown() override
    {
        // The form goes before the base class tears down. Left to the destructor, it would still
        // be alive, with its open datasets, while MonitorTest::TearDown() runs.
        fm.reset();
        MonitorTest::TearDown();
    }

    // The SQL monitor on the main session, logged on as DARV.
    void openSistem()
    {
        // The logon comes first because the form is built on this context and its pages query
        // through this session. FormActivate() is called by hand, as no main window is there to
        // activate the form.
        logOn(ctx.osOracle, "DARV");
        fm = std::make_unique<TfmSistem>(ctx);
        fm->resize(1400, 900);
        fm->show();
        fm->FormActivate();
    }
    // Queues a job through the access layer; the session commits when asked.
    int submit(ora::TOracleSession &s, const QString &what, const QString &interval, bool commit = true,
               const QString &next = QStringLiteral("sysdate"))
    {
        // The text of next is spliced into the block because it is an expression to be evaluated
        // there, such as sysdate + 1; what and interval travel as bind values. If Execute()
        // throws, the commit and the return are skipped and the caller gets the EOracleError.
        ora::TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL("begin dbms_job.submit(:j, :what, " + next + ", :ival); end;");
        // No value is set for j: the call fills it, and it is read back as the new job's number.
        q.DeclareVariable("j", ora::otInteger);
        q.DeclareVariable("what", ora::otString);
        q.DeclareVariable("ival", ora::otString);
        q.SetVariable("what", what);
        q.SetVariable("ival", interval);
        q.Execute();
        if (commit)
            s.Commit();
        return q.GetVariable("j").toInt();
    }
    // The column argument becomes part of the SELECT, so callers may pass expressions as well as
    // names. With count(*) a job that is gone gives "0" instead of no row, which is how the tests
    // check for absence.
    std::string job(int n, const std::string &column) const
    {
        return Pg(db.superConninfo()).value("select " + column + " from sys.dba_jobs where job = $1",
                                            {std::to_string(n)});
    }
    // The count comes back as text, so callers compare it with "0" or "1" and not with numbers.
    std::string rows(const std::string &tekst) const
    {
        return Pg(db.superConninfo()).value("select count(*) from darv.jobrows where tekst = $1", {tekst});
    }
    static QStringList column(ora::TOracleDataSet &ds, const QString &field)
    {
        QStringList out;
        if (!ds.Active())
            return out;
        // An open dataset may have fetched just its first rows, so the rest is read before
        // BufferCount() bounds the loop.
        ds.QueryAllRecords();
        const int f = ds.FieldByName(field).Index();
        for (int r = 0; r < ds.BufferCount(); ++r)
            out << ds.BufferText(r, f).trimmed();
        return out;
    }
    // The row is the dataset's position as jobRow() gives it, counted from 0. The click goes to
    // the viewport because visualRect() answers in viewport coordinates.
    static void clickRow(monitor::TThemedDBGrid *grid, int row)
    {
        const QRect r = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    // Waits for a job worker to run the job (up to 20 seconds).
    bool waitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, 20000); }
    // Gives -1 when the list lacks the job, hence the tests' checks for >= 0 (listed) and < 0
    // (gone).
    int jobRow(int n) const { return int(column(*fm->quJobs, "JOB").indexOf(QString::number(n))); }

    // Declared before fm, which is built on it: members are destroyed in reverse order, so the
    // context outlives the form even if TearDown() did not reset it.
    monitor::MonitorContext ctx;
    std::unique_ptr<TfmSistem> fm;
    ora::TOracleSession darv;
    MessageLog messages{common::mbYes};
};

// Calls the retry function directly with a fixed start, so no real waiting is needed. The delay is
// 2^(failures - 1) minutes: 4 failures give 8 minutes, and 15 give 16384 minutes, which is 11
// days, 9 hours and 4 minutes, hence January 12 at 09:04.
TEST_F(JobsTest, RetriesBackOffWithinTheIntervalAndBreakAtTheSixteenth)
{
    Pg su(db.superConninfo());
    const struct {
        int failures;
        const char *intervalNext;
        const char *next;
        const char *broken;
    } cases[] = {
        {1, "2030-01-02 00:00:00", "2030-01-01 00:01:00", "false"},
        {2, "2030-01-02 00:00:00", "2030-01-01 00:02:00", "false"},
        {4, "2030-01-02 00:00:00", "2030-01-01 00:08:00", "false"},
        {4, "2030-01-01 00:05:00", "2030-01-01 00:05:00", "false"}, // never later than the interval
        {3, "", "2030-01-01 00:04:00", "false"},                    // a job without an interval
        {15, "2030-02-01 00:00:00", "2030-01-12 09:04:00", "false"},
        {16, "2030-02-01 00:00:00", "2030-01-23 18:08:00", "true"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(su.value("select next_date || ' ' || broken from sys.ora_job_retry($1, '2030-01-01', "
                           "nullif($2, '')::timestamp)",
                           {std::to_string(c.failures), c.intervalNext}),
                  std::string(c.next) + ' ' + c.broken)
            << c.failures << ' ' << c.intervalNext;
}

TEST_F(JobsTest, ASubmittedJobRunsAndThePageListsIt)
{
    // 3/86400 of a day is 3 seconds. The interval also keeps the job in the queue after its run,
    // so its row can still be read below.
    const int n = submit(darv, "insert into jobrows values (job, 'tece');", "sysdate + 3/86400");
    ASSERT_GT(n, 0);
    ASSERT_TRUE(waitFor([&] { return rows("tece") != "0"; }));
    // A row in jobrows shows that the statement took effect; this second wait is for the run to be
    // booked as well, with last_date set and this_date cleared.
    ASSERT_TRUE(waitFor([&] { return !job(n, "last_date").empty() && job(n, "this_date").empty(); }));
    EXPECT_EQ(job(n, "failures"), "0");
    EXPECT_EQ(job(n, "log_user || priv_user || schema_user || broken"), "DARVDARVDARVN");
    // The next date is the interval's, evaluated before the run.
    const int ahead = std::stoi(job(n, "round((next_date - last_date) * 86400)::int"));
    EXPECT_GE(ahead, 2);
    EXPECT_LE(ahead, 4);
    EXPECT_EQ(job(n, "last_sec"), job(n, "to_char(last_date, 'HH24:MI:SS')"));

    openSistem();
    fm->pcGlavni->setCurrentWidget(fm->tabOpravila);
    EXPECT_GE(jobRow(n), 0);
    // With no click on the running jobs, the button stands in its remove mode; the kill test below
    // switches it.
    EXPECT_EQ(fm->btJob->text(), "Končaj opravilo(REMOVE)");
    EXPECT_FALSE(fm->p_killJob);
}

TEST_F(JobsTest, RunningJobIsKilledFromThePageAndCountsAFailure)
{
    // The pipe name carries the database alias, so tests on other databases do not share it.
    // Nothing is sent to the pipe, so the job sits in receive_message, for up to 120 seconds,
    // while the test looks at it and kills it.
    const std::string pipe = "tavo_job_" + db.alias().toLower().toStdString();
    const int n = submit(darv,
                         QString::fromStdString("declare m integer; begin m := dbms_pipe.receive_message('" + pipe +
                                                "', 120); insert into jobrows values (job, 'pipe'); end;"),
                         "sysdate + 1");
    // this_date is set while a job runs. Opening the page earlier could show an empty list of
    // running jobs.
    ASSERT_TRUE(waitFor([&] { return !job(n, "this_date").empty(); }));
    openSistem();
    fm->pcGlavni->setCurrentWidget(fm->tabOpravila);
    ASSERT_TRUE(fm->dbgJobsRunning->isVisible());
    const QStringList sids = column(*fm->quJobsRunning, "SID");
    ASSERT_EQ(sids.size(), 1);
    EXPECT_EQ(column(*fm->quJobsRunning, "JOB"), QStringList{QString::number(n)});
    EXPECT_FALSE(column(*fm->quJobsRunning, "SERIAL#").first().isEmpty());
    EXPECT_EQ(column(*fm->quJobsRunning, "SPID").first(), sids.first());
    // V$SESSION shows the job's session as DARV's, its program a job process's.
    Pg su(db.superConninfo());
    // substr from length - 5 keeps the last six characters of the program name, here "(J000)",
    // whatever stands before them.
    EXPECT_EQ(su.value("select username || ' ' || substr(program, length(program) - 5) from sys.\"v$session\" "
                       "where sid = $1",
                       {sids.first().toStdString()}),
              "DARV (J000)");

    // Removing a running job is refused: it stays.
    fm->quJobs->Locate("JOB", n);
    messages.texts.clear();
    fm->btJob->click();
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("DELETING OF JOB %1 UNSUCCESSFULY").arg(n)});
    EXPECT_EQ(job(n, "job"), std::to_string(n));

    // Clicking in the grid of running jobs is what turns the button from removing to killing, seen
    // in both p_killJob and its caption.
    clickRow(fm->dbgJobsRunning, 0);
    EXPECT_TRUE(fm->p_killJob);
    EXPECT_EQ(fm->btJob->text(), "Zaustavi delujoči process (KILL SESSION)");
    messages.texts.clear();
    fm->btJob->click();
    EXPECT_EQ(messages.texts, (QStringList{"KILL SESSION :" + sids.first(), "SESSION WAS KILLED"}));
    // The kill is asynchronous for the queue: the failure is counted and this_date cleared some
    // time after the page has reported success.
    ASSERT_TRUE(waitFor([&] { return job(n, "failures") == "1" && job(n, "this_date").empty(); }));
    fm->jobsRefresh();
    EXPECT_FALSE(fm->dbgJobsRunning->isVisible());
    // The insert follows the receive in the job's block, so a count of 0 proves that the kill
    // ended the block and not just the wait.
    EXPECT_EQ(rows("pipe"), "0");
}

TEST_F(JobsTest, RemoveModeRemovesOwnJobsOnly)
{
    const QString later = "sysdate + 1";
    ora::TOracleSession plomek;
    logOn(plomek, "PLOMEK");
    // Not yet due: nothing runs them.
    const int own = submit(darv, "null;", later, true, later), other = submit(plomek, "null;", later, true, later);
    openSistem();
    fm->pcGlavni->setCurrentWidget(fm->tabOpravila);
    ASSERT_GE(jobRow(own), 0);
    ASSERT_GE(jobRow(other), 0);
    clickRow(fm->dbgJobs, jobRow(other));
    EXPECT_FALSE(fm->p_killJob);
    messages.texts.clear();
    fm->btJob->click();
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("DELETING OF JOB %1 UNSUCCESSFULY").arg(other)});
    ASSERT_GE(jobRow(other), 0);
    // The position is looked up again, because the list may have been read anew after the refused
    // removal.
    clickRow(fm->dbgJobs, jobRow(own));
    messages.texts.clear();
    fm->btJob->click();
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("%1 IS DELETED").arg(own)});
    // The test does not refresh the page here, so the button itself has to read the list again
    // after a removal.
    EXPECT_LT(jobRow(own), 0);
    EXPECT_GE(jobRow(other), 0);
    // Not a job: Oracle's error.
    int code = 0;
    try {
        ora::TOracleQuery q;
        q.SetSession(&darv);
        q.SetSQL("begin dbms_job.remove(987654); end;");
        q.Execute();
    } catch (const ora::EOracleError &e) {
        code = e.ErrorCode();
    }
    EXPECT_EQ(code, 23421);
}

TEST_F(JobsTest, FailuresCommitsAndTheProcessLimit)
{
    // A WHAT that fails counts a failure and waits a minute.
    const int bad = submit(darv, "insert into jobrows values ('not a number', 'x');", "sysdate + 1");
    ASSERT_TRUE(waitFor([&] { return job(bad, "failures") == "1"; }));
    // The first retry is due 60 seconds after the failure, not a day later as the interval says.
    // The lower bound leaves room for the time lost before this query, the upper one for rounding.
    const int wait = std::stoi(job(bad, "round((next_date - localtimestamp(0)) * 86400)::int"));
    EXPECT_GT(wait, 40);
    EXPECT_LE(wait, 61);
    // last_date records successful runs, and this job has had none.
    EXPECT_EQ(job(bad, "last_date"), "");

    // A SUBMIT not committed is neither seen nor run; a later committed one runs first.
    ora::TOracleSession second;
    logOn(second, "DARV");
    // The last argument leaves the transaction open in darv, so another session is needed to
    // commit a job meanwhile.
    const int pending = submit(darv, "insert into jobrows values (job, 'pending');", "null", false);
    EXPECT_EQ(job(pending, "count(*)"), "0");
    const int committed = submit(second, "insert into jobrows values (job, 'committed');", "null");
    // The number is drawn at SUBMIT, not at commit, so the uncommitted job already holds the lower
    // one.
    EXPECT_GT(committed, pending);
    ASSERT_TRUE(waitFor([&] { return rows("committed") == "1"; }));
    EXPECT_EQ(rows("pending"), "0");
    darv.Commit();
    ASSERT_TRUE(waitFor([&] { return rows("pending") == "1"; }));
    // A job without an interval leaves the queue after its run.
    ASSERT_TRUE(waitFor([&] { return job(pending, "count(*)") == "0"; }));

    // job_queue_processes 0 runs nothing; set back, the job runs.
    ora::TOracleQuery alter;
    alter.SetSession(&second);
    alter.SetSQL("alter system set job_queue_processes = 0");
    alter.Execute();
    submit(second, "insert into jobrows values (job, 'held');", "null");
    // That something does not happen cannot be waited for, so the test gives the workers 2.5
    // seconds in which they would otherwise have taken the job.
    QTest::qWait(2500);
    EXPECT_EQ(rows("held"), "0");
    alter.SetSQL("alter system set job_queue_processes = 2");
    alter.Execute();
    EXPECT_TRUE(waitFor([&] { return rows("held") == "1"; }));
}

// The first case has an interval in the past (ORA-23420), the second a WHAT that does not compile
// (ORA-06550). Both are raised by SUBMIT itself, so neither waits for a worker.
TEST_F(JobsTest, SubmitRefusesWhatDoesNotRun)
{
    const struct {
        const char *what;
        const char *interval;
        int code;
    } cases[] = {
        {"null;", "sysdate - 1", 23420},
        {"begin if then end;", "sysdate + 1", 6550},
    };
    for (const auto &c : cases) {
        int code = 0;
        try {
            submit(darv, c.what, c.interval);
        } catch (const ora::EOracleError &e) {
            code = e.ErrorCode();
        }
        EXPECT_EQ(code, c.code) << c.what;
    }
    // Without this commit a row left behind by a refused SUBMIT would be invisible to the
    // superuser's count, and the check would pass for the wrong reason.
    darv.Commit();
    EXPECT_EQ(Pg(db.superConninfo()).value("select count(*) from sys.dba_jobs"), "0");
}

TEST_F(JobsTest, SchedulerPageListsJobsTheirLogAndRunning)
{
    // A real session is opened so that its pid can serve as the running job's session_id; it must
    // stay open until the page has looked up its SPID and SERIAL#.
    Pg other(db.conninfo("DARV", StandinDatabase::password("DARV").toUpper()));
    ASSERT_TRUE(other.ok());
    const std::string sid = std::to_string(other.pid());
    super("insert into sys.ora_scheduler_job (owner, job_name, job_type, enabled) values "
          "('DARV', 'NOCNI', 'PLSQL_BLOCK', 'TRUE'), ('DARV', 'TEDENSKI', 'PLSQL_BLOCK', 'FALSE'), "
          "('SYS', 'PURGE_LOG', 'PLSQL_BLOCK', 'TRUE'), ('ORACLE_OCM', 'MGMT', 'PLSQL_BLOCK', 'TRUE')");
    super("insert into sys.ora_scheduler_run (log_id, log_date, owner, job_name, status) values "
          "(1, '2030-01-01 01:00', 'DARV', 'NOCNI', 'SUCCEEDED'), (2, '2030-01-02 01:00', 'DARV', 'NOCNI', 'FAILED'), "
          "(3, '2030-01-03 01:00', 'DARV', 'TEDENSKI', 'SUCCEEDED')");
    super("insert into sys.ora_scheduler_running (owner, job_name, running_instance, session_id) values "
          "('DARV', 'NOCNI', 1, " + sid + ")");
    openSistem();
    fm->pcGlavni->setCurrentWidget(fm->tabScheduler);
    const QStringList names = column(*fm->quSchedJobs, "JOB_NAME");
    // Of the four jobs, those of SYS and ORACLE_OCM are left out. TEDENSKI counts although it is
    // disabled.
    EXPECT_EQ(names.size(), 2);
    EXPECT_FALSE(names.contains("PURGE_LOG"));
    EXPECT_FALSE(names.contains("MGMT"));
    fm->quSchedJobs->Locate("JOB_NAME", "NOCNI");
    // The log follows the current job without a separate refresh and lists the newest run first: 2
    // before 1.
    EXPECT_EQ(column(*fm->quSchedLog, "LOG_ID"), (QStringList{"2", "1"}));
    fm->quSchedJobs->Locate("JOB_NAME", "TEDENSKI");
    EXPECT_EQ(column(*fm->quSchedLog, "LOG_ID"), QStringList{"3"});
    EXPECT_EQ(column(*fm->quSchedRunning, "SPID"), QStringList{QString::fromStdString(sid)});
    EXPECT_FALSE(column(*fm->quSchedRunning, "SERIAL#").first().isEmpty());
}

} // namespace

namespace {

TEST_F(JobsTest, RunInTheCallersSessionAndCallsThroughDynamicSql)
{
    // With the first date a day ahead no worker takes the job, so the row found below can come
    // from the explicit RUN alone.
    const int n = submit(darv, "insert into jobrows values (job, 'run');", "sysdate + 1", true, "sysdate + 1");
    ora::TOracleQuery q;
    q.SetSession(&darv);
    q.SetSQL(QStringLiteral("begin dbms_job.run(%1); end;").arg(n));
    q.Execute();
    // The insert was made in darv's own transaction, so it has to be committed before rows() can
    // see it from another connection.
    darv.Commit();
    EXPECT_EQ(rows("run"), "1");
    EXPECT_FALSE(job(n, "last_date").empty());
    // SYS.DBMS_JOB from EXECUTE IMMEDIATE.
    q.SetSQL(QStringLiteral("begin execute immediate 'begin sys.dbms_job.broken(%1, true); end;'; end;").arg(n));
    q.Execute();
    darv.Commit();
    EXPECT_EQ(job(n, "broken"), "Y");
}

} // namespace
