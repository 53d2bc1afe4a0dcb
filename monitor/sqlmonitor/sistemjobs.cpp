// The SQL monitor's job pages: "Opravila" (the DBMS_JOB queue and the jobs running now;
// its button removes a job or kills a running job's session) and "Opravila-Scheduler"
// (scheduler jobs, the current job's run log and the jobs running now).
#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/shared/dialogs.h"
#include "monitor/sqlmonitor/sistem.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace tavo::monitor {

namespace {

// The caption is the user's only sign in the page of what btJob will do, so it must change
// together with p_killJob; setJobMode does both.
const QString kRemoveCaption = QStringLiteral("Končaj opravilo(REMOVE)");
const QString kKillCaption = QStringLiteral("Zaustavi delujoči process (KILL SESSION)");

// The trimmed text of a field in the current row, or an empty string when the dataset is closed,
// has no rows or lacks the column. Callers count on this: an empty SID makes killSession do
// nothing, and an empty job name gives an empty run log.
QString currentText(ora::TOracleDataSet *ds, const QString &field)
{
    if (!ds->Active() || ds->IsEmpty())
        return {};
    ora::TField *f = ds->FindField(field);
    return f ? f->AsString().trimmed() : QString();
}

} // namespace

// Builds both job pages, the scheduler's through the call at the end. The button btJob is made
// without a caption, which comes from setJobMode; a click in either list sets the mode that fits
// that list.
void TfmSistem::buildJobs()
{
    tabOpravila = new QWidget;
    tabOpravila->setObjectName(QStringLiteral("tabOpravila"));
    quJobs = new ora::TOracleDataSet(this);
    quJobs->setObjectName(QStringLiteral("quJobs"));
    quJobs->SQL() = QStringList{
        QStringLiteral("select JOB, LOG_USER, PRIV_USER, SCHEMA_USER, LAST_DATE, LAST_SEC, THIS_DATE, THIS_SEC,"),
        QStringLiteral("NEXT_DATE, NEXT_SEC, TOTAL_TIME, BROKEN, INTERVAL, FAILURES, WHAT, NLS_ENV"),
        QStringLiteral("from dba_jobs")};
    quJobsRunning = new ora::TOracleDataSet(this);
    quJobsRunning->setObjectName(QStringLiteral("quJobsRunning"));
    // The joins add what the jobs view itself lacks: SERIAL#, which btJobClick needs next to SID
    // to kill the session, and the server process id.
    quJobsRunning->SQL() = QStringList{
        QStringLiteral("select jr.job, s.sid, s.serial#, p.spid, jr.last_date, jr.last_sec, jr.this_date, jr.this_sec"),
        QStringLiteral("from dba_jobs_running jr, v$session s, v$process p"),
        QStringLiteral("where jr.sid = s.sid and s.paddr = p.addr")};
    dsJobs = new ora::TOracleDataModel(this);
    dsJobsRunning = new ora::TOracleDataModel(this);
    for (auto [qu, ds] : {std::pair{quJobs, dsJobs}, std::pair{quJobsRunning, dsJobsRunning}}) {
        qu->SetSession(&m_fmMonitor.osOracle);
        qu->SetReadOnly(true);
        ds->SetDataSet(qu);
    }
    dbgJobs = new TThemedDBGrid(tabOpravila);
    dbgJobs->setObjectName(QStringLiteral("dbgJobs"));
    dbgJobs->SetDataSource(dsJobs);
    dbgJobsRunning = new TThemedDBGrid(tabOpravila);
    dbgJobsRunning->setObjectName(QStringLiteral("dbgJobsRunning"));
    dbgJobsRunning->SetDataSource(dsJobsRunning);
    // Hidden until jobsRefresh finds a running job.
    dbgJobsRunning->setVisible(false);
    btOsveziJobs = new QPushButton(QStringLiteral("&Osveži"), tabOpravila);
    btOsveziJobs->setObjectName(QStringLiteral("btOsveziJobs"));
    btJob = new QPushButton(tabOpravila);
    btJob->setObjectName(QStringLiteral("btJob"));

    auto *top = new QHBoxLayout;
    top->addWidget(btOsveziJobs);
    top->addStretch();
    top->addWidget(btJob);
    auto *lay = new QVBoxLayout(tabOpravila);
    lay->addLayout(top);
    lay->addWidget(dbgJobs, 3);
    lay->addWidget(dbgJobsRunning, 1);
    insertPage(tabOpravila, QStringLiteral("Opravila"));

    connect(btOsveziJobs, &QPushButton::clicked, this, &TfmSistem::jobsRefresh);
    // The list clicked last decides the button's action, not the one that has a current row, since
    // both lists can have one at the same time.
    connect(dbgJobs, &QAbstractItemView::clicked, this, [this] { setJobMode(false); });
    connect(dbgJobsRunning, &QAbstractItemView::clicked, this, [this] { setJobMode(true); });
    connect(btJob, &QPushButton::clicked, this, &TfmSistem::btJobClick);
    buildScheduler();
}

void TfmSistem::buildScheduler()
{
    tabScheduler = new QWidget;
    tabScheduler->setObjectName(QStringLiteral("tabScheduler"));
    quSchedJobs = new ora::TOracleDataSet(this);
    quSchedJobs->setObjectName(QStringLiteral("quSchedJobs"));
    quSchedJobs->SQL() = QStringList{
        QStringLiteral("select owner, job_name, comments, job_type, job_action, schedule_type, start_date,"),
        QStringLiteral("last_start_date, last_run_duration, next_run_date, nls_env, repeat_interval, enabled,"),
        QStringLiteral("run_count, failure_count, nls_env"),
        QStringLiteral("from dba_scheduler_jobs where owner not in ('SYS','ORACLE_OCM')")};
    quSchedLog = new ora::TOracleDataSet(this);
    quSchedLog->setObjectName(QStringLiteral("quSchedLog"));
    quSchedLog->SQL() = QStringList{
        QStringLiteral("select LOG_ID, LOG_DATE, OWNER, JOB_NAME, STATUS, ERROR#, REQ_START_DATE, ACTUAL_START_DATE,"),
        QStringLiteral("RUN_DURATION, CPU_USED from DBA_SCHEDULER_JOB_RUN_DETAILS"),
        QStringLiteral("where owner not in ('SYS','ORACLE_OCM') and JOB_NAME = :JOB_NAME"),
        QStringLiteral("order by LOG_DATE desc")};
    // Set by schedulerLogRefresh before each opening; the log is selected by the job's name alone.
    quSchedLog->DeclareVariable(QStringLiteral("JOB_NAME"), ora::otString);
    quSchedRunning = new ora::TOracleDataSet(this);
    quSchedRunning->setObjectName(QStringLiteral("quSchedRunning"));
    quSchedRunning->SQL() = QStringList{
        QStringLiteral("select jr.owner, jr.job_name, jr.running_instance, jr.session_id, s.serial#, p.spid,"),
        QStringLiteral("jr.elapsed_time, jr.cpu_used"),
        QStringLiteral("from dba_scheduler_running_jobs jr, v$session s, v$process p"),
        QStringLiteral("where jr.session_id = s.sid and s.paddr = p.addr and owner not in ('SYS','ORACLE_OCM')"),
        QStringLiteral("order by owner, job_name")};
    dsSchedJobs = new ora::TOracleDataModel(this);
    dsSchedLog = new ora::TOracleDataModel(this);
    dsSchedRunning = new ora::TOracleDataModel(this);
    dbgSchedJobs = new TThemedDBGrid(tabScheduler);
    dbgSchedLog = new TThemedDBGrid(tabScheduler);
    dbgSchedRunning = new TThemedDBGrid(tabScheduler);
    // The common settings run over one table, so the datasets, models and grids must all exist
    // before it is filled. A further list needs its row here, or it stays without a session and a
    // data source.
    const struct {
        ora::TOracleDataSet *qu;
        ora::TOracleDataModel *ds;
        TThemedDBGrid *dbg;
        const char *name;
    } lists[] = {{quSchedJobs, dsSchedJobs, dbgSchedJobs, "dbgSchedJobs"},
                 {quSchedLog, dsSchedLog, dbgSchedLog, "dbgSchedLog"},
                 {quSchedRunning, dsSchedRunning, dbgSchedRunning, "dbgSchedRunning"}};
    for (const auto &l : lists) {
        l.qu->SetSession(&m_fmMonitor.osOracle);
        l.qu->SetReadOnly(true);
        l.ds->SetDataSet(l.qu);
        l.dbg->setObjectName(QString::fromLatin1(l.name));
        l.dbg->SetDataSource(l.ds);
    }
    // The run log follows the current job.
    quSchedJobs->AfterScroll = [this](ora::TOracleDataSet &) { schedulerLogRefresh(); };
    btOsveziScheduler = new QPushButton(QStringLiteral("&Osveži"), tabScheduler);
    btOsveziScheduler->setObjectName(QStringLiteral("btOsveziScheduler"));

    auto *top = new QHBoxLayout;
    top->addWidget(btOsveziScheduler);
    top->addStretch();
    auto *lay = new QVBoxLayout(tabScheduler);
    lay->addLayout(top);
    lay->addWidget(dbgSchedJobs, 2);
    lay->addWidget(dbgSchedLog, 2);
    lay->addWidget(dbgSchedRunning, 1);
    insertPage(tabScheduler, QStringLiteral("Opravila-Scheduler"));

    connect(btOsveziScheduler, &QPushButton::clicked, this, &TfmSistem::schedulerRefresh);
}

// Both lists are closed first and opened in one guarded block, jobs before running jobs. An
// exception from the first opening skips the second, and the lower grid is then hidden because its
// dataset stays closed.
void TfmSistem::jobsRefresh()
{
    quJobs->Close();
    quJobsRunning->Close();
    guarded([&] {
        quJobs->Open();
        quJobsRunning->Open();
    });
    // The button's mode is left alone. If the last running job has ended while the mode is still
    // "kill", btJobClick finds no SID and killSession does nothing.
    dbgJobsRunning->setVisible(quJobsRunning->Active() && !quJobsRunning->IsEmpty());
}

void TfmSistem::setJobMode(bool kill)
{
    p_killJob = kill;
    btJob->setText(kill ? kKillCaption : kRemoveCaption);
}

// Acts on the current row of the list that the mode names.
void TfmSistem::btJobClick()
{
    if (p_killJob) {
        // The last argument makes killSession ask first. The lists are read again whatever the
        // answer or outcome, as the job may have ended meanwhile.
        killSession(currentText(quJobsRunning, QStringLiteral("SID")),
                    currentText(quJobsRunning, QStringLiteral("SERIAL#")), true);
        jobsRefresh();
        return;
    }
    // A closed or empty list and a null job number all end here, before any text is built.
    ora::TField *field = quJobs->Active() && !quJobs->IsEmpty() ? quJobs->FindField(QStringLiteral("JOB")) : nullptr;
    if (!field || field->IsNull())
        return;
    // The number as an integer: nothing but digits reaches the block's text.
    const QString job = QString::number(field->AsInteger());
    // quDynamic is shared with killSession, so the old statement has to go first. For job 42 the
    // text is "begin dbms_job.broken(42,true); dbms_job.remove(42); end;": the job is marked
    // broken, which keeps the queue from starting it, and then removed.
    quDynamic->SQL().clear();
    quDynamic->SQL() << QStringLiteral("begin dbms_job.broken(") + job + QStringLiteral(",true); dbms_job.remove(") + job
                            + QStringLiteral("); end;");
    try {
        quDynamic->Execute();
    } catch (const ora::EOracleError &) {
        // On a failure the lists are not read again, so the row stays current for another try.
        ShowMessage(QStringLiteral("DELETING OF JOB ") + job + QStringLiteral(" UNSUCCESSFULY"));
        return;
    }
    // The refresh comes before the message, so the list behind it no longer shows the job. The
    // message uses the text taken earlier, because the field's dataset has been closed and
    // reopened by then.
    jobsRefresh();
    ShowMessage(job + QStringLiteral(" IS DELETED"));
}

// The log depends on the current job, so the jobs open before it. Each list has its own guard, so
// one that can't be opened does not keep the running jobs from being read.
void TfmSistem::schedulerRefresh()
{
    for (ora::TOracleDataSet *ds : {quSchedJobs, quSchedLog, quSchedRunning})
        ds->Close();
    guarded([&] { quSchedJobs->Open(); });
    // Needed besides the scroll handler, so that the log is brought in line even if opening the
    // jobs caused no scroll.
    schedulerLogRefresh();
    guarded([&] { quSchedRunning->Open(); });
}

// Without an open job list the log stays closed. With an open but empty one it is still opened:
// the empty name is NULL to Oracle, "JOB_NAME = NULL" is true for no row, and the grid shows its
// columns without rows.
void TfmSistem::schedulerLogRefresh()
{
    quSchedLog->Close();
    if (!quSchedJobs->Active())
        return;
    quSchedLog->SetVariable(QStringLiteral("JOB_NAME"), currentText(quSchedJobs, QStringLiteral("JOB_NAME")));
    guarded([&] { quSchedLog->Open(); });
}

} // namespace tavo::monitor
