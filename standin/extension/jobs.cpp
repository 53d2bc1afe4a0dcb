// The job queue's processes (DBMS_JOB): a launcher started with the server starts a
// coordinator for each database; a committed SUBMIT starts its database's coordinator when
// none runs. A coordinator looks for due jobs every second and starts a worker for each, no
// more at once than job_queue_processes allows. A worker is a session of the job's
// PRIV_USER: it runs Oracle's block around WHAT through the translator and records the
// outcome; the catalog functions of the compat schema (sys.ora_job_*) do the bookkeeping.
//
// A worker holds the job's advisory lock for the whole run, so a change of a running job
// from another session fails at once (ORA-00054). A worker that dies (a killed session)
// leaves THIS_DATE set: its coordinator counts that run as a failure.
//
// PostgreSQL reports errors by longjmp: no C++ object with a destructor lives across a call
// that may raise.
extern "C" {
#include "postgres.h"

#include "access/xact.h"
#include "executor/spi.h"
#include "fmgr.h"
#include "miscadmin.h"
#include "pgstat.h"
#include "postmaster/bgworker.h"
#include "storage/ipc.h"
#include "storage/latch.h"
#include "storage/proc.h"
#include "storage/shmem.h"
#include "storage/spin.h"
#include "tcop/pquery.h"
#include "tcop/tcopprot.h"
#include "utils/portal.h"
#include "utils/builtins.h"
#include "utils/memutils.h"
#include "utils/snapmgr.h"
#include "utils/timestamp.h"
#include "utils/wait_event.h"

PG_FUNCTION_INFO_V1(ora_job_wakeup);
PGDLLEXPORT void tavo_job_launcher(Datum);
PGDLLEXPORT void tavo_job_coordinator(Datum);
PGDLLEXPORT void tavo_job_worker(Datum);
}

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kMaxCoordinators = 256;
constexpr int kMaxWorkersPerDb = 36;   // J000 .. J035
constexpr long kPollMs = 1000;

struct Coordinator {
    Oid db;      // InvalidOid: free
    int pid;     // 0 while starting
};

struct JobShared {
    slock_t mutex;
    Coordinator coords[kMaxCoordinators];
};

JobShared *jobs = nullptr;
char libraryName[BGW_MAXLEN];

// What a worker is given: its database, its user, its job and its slot (J000 ...).
struct WorkerArgs {
    Oid db;
    Oid role;
    int32 job;
    int32 slot;
};

// bgw_type is what pg_stat_activity shows as backend_type.
void fillWorker(BackgroundWorker &w, const char *function, const char *name, const char *type)
{
    memset(&w, 0, sizeof w);
    w.bgw_flags = BGWORKER_SHMEM_ACCESS | BGWORKER_BACKEND_DATABASE_CONNECTION;
    w.bgw_start_time = BgWorkerStart_RecoveryFinished;
    w.bgw_restart_time = BGW_NEVER_RESTART;
    strlcpy(w.bgw_library_name, libraryName, BGW_MAXLEN);
    strlcpy(w.bgw_function_name, function, BGW_MAXLEN);
    strlcpy(w.bgw_name, name, BGW_MAXLEN);
    strlcpy(w.bgw_type, type, BGW_MAXLEN);
}

// Starts the coordinator of a database unless one runs or is starting.
void startCoordinator(Oid db)
{
    if (!jobs || !libraryName[0])
        return;
    int free = -1;
    SpinLockAcquire(&jobs->mutex);
    for (int i = 0; i < kMaxCoordinators; ++i) {
        if (jobs->coords[i].db == db) {
            SpinLockRelease(&jobs->mutex);
            return;
        }
        if (free < 0 && jobs->coords[i].db == InvalidOid)
            free = i;
    }
    if (free >= 0) {
        jobs->coords[free].db = db;
        jobs->coords[free].pid = 0;
    }
    SpinLockRelease(&jobs->mutex);
    if (free < 0)
        return;
    BackgroundWorker w;
    fillWorker(w, "tavo_job_coordinator", "tavo_ora job coordinator", "tavo_ora job coordinator");
    w.bgw_main_arg = ObjectIdGetDatum(db);
    w.bgw_notify_pid = 0;
    if (!RegisterDynamicBackgroundWorker(&w, nullptr)) {
        SpinLockAcquire(&jobs->mutex);
        jobs->coords[free].db = InvalidOid;
        SpinLockRelease(&jobs->mutex);
    }
}

void forgetCoordinator(int, Datum arg)
{
    const Oid db = DatumGetObjectId(arg);
    SpinLockAcquire(&jobs->mutex);
    for (int i = 0; i < kMaxCoordinators; ++i)
        if (jobs->coords[i].db == db && jobs->coords[i].pid == MyProcPid)
            jobs->coords[i].db = InvalidOid;
    SpinLockRelease(&jobs->mutex);
}

// One statement through SPI in a transaction of its own; the first row's first column as
// text (palloc'd in the caller's context), or NULL.
char *runOne(const char *sql, int nargs = 0, Oid *types = nullptr, Datum *values = nullptr)
{
    MemoryContext caller = CurrentMemoryContext;
    char *out = nullptr;
    SetCurrentStatementStartTimestamp();
    StartTransactionCommand();
    SPI_connect();
    PushActiveSnapshot(GetTransactionSnapshot());
    pgstat_report_activity(STATE_RUNNING, sql);
    const int rc = SPI_execute_with_args(sql, nargs, types, values, nullptr, false, 0);
    if (rc >= 0 && SPI_tuptable && SPI_processed > 0) {
        char *v = SPI_getvalue(SPI_tuptable->vals[0], SPI_tuptable->tupdesc, 1);
        if (v) {
            MemoryContext old = MemoryContextSwitchTo(caller);
            out = pstrdup(v);
            MemoryContextSwitchTo(old);
        }
    }
    SPI_finish();
    PopActiveSnapshot();
    CommitTransactionCommand();
    pgstat_report_activity(STATE_IDLE, nullptr);
    return out;
}

struct Running {
    int32 job;
    int32 slot;
    BackgroundWorkerHandle *handle;
};

} // namespace

void tavo_jobs_shmem_request()
{
    RequestAddinShmemSpace(MAXALIGN(sizeof(JobShared)));
}

void tavo_jobs_shmem_startup()
{
    bool found = false;
    jobs = static_cast<JobShared *>(ShmemInitStruct("tavo_ora job queue", sizeof(JobShared), &found));
    if (!found) {
        SpinLockInit(&jobs->mutex);
        for (Coordinator &c : jobs->coords)
            c = Coordinator{InvalidOid, 0};
    }
}

// At preload: the launcher, started with the server. The module's own path (as preloaded)
// names it for the workers.
void tavo_jobs_init()
{
    if (!process_shared_preload_libraries_in_progress || !shared_preload_libraries_string)
        return;
    const char *s = shared_preload_libraries_string;
    while (*s) {
        while (*s == ' ' || *s == ',')
            ++s;
        const char *e = s;
        while (*e && *e != ',')
            ++e;
        int n = int(e - s);
        while (n > 0 && s[n - 1] == ' ')
            --n;
        if (n > 0 && n < BGW_MAXLEN && (n >= 8 && (strncmp(s + n - 8, "tavo_ora", 8) == 0))) {
            memcpy(libraryName, s, n);
            libraryName[n] = '\0';
        } else if (n > 11 && n < BGW_MAXLEN && strncmp(s + n - 11, "tavo_ora.so", 11) == 0) {
            memcpy(libraryName, s, n);
            libraryName[n] = '\0';
        }
        s = e;
    }
    if (!libraryName[0])
        return;
    BackgroundWorker w;
    fillWorker(w, "tavo_job_launcher", "tavo_ora job launcher", "tavo_ora job launcher");
    RegisterBackgroundWorker(&w);
}

// The launcher: a coordinator for every database that takes connections; those without jobs
// end at once.
extern "C" void tavo_job_launcher(Datum)
{
    pqsignal(SIGTERM, die);
    BackgroundWorkerUnblockSignals();
    BackgroundWorkerInitializeConnection("postgres", nullptr, 0);
    pgstat_report_appname("tavo_ora job launcher");
    Oid dbs[kMaxCoordinators];
    int n = 0;
    SetCurrentStatementStartTimestamp();
    StartTransactionCommand();
    SPI_connect();
    PushActiveSnapshot(GetTransactionSnapshot());
    if (SPI_execute("SELECT oid FROM pg_catalog.pg_database WHERE datallowconn AND NOT datistemplate", true, 0) ==
        SPI_OK_SELECT) {
        for (uint64 i = 0; i < SPI_processed && n < kMaxCoordinators; ++i) {
            bool isnull = false;
            const Datum d = SPI_getbinval(SPI_tuptable->vals[i], SPI_tuptable->tupdesc, 1, &isnull);
            if (!isnull)
                dbs[n++] = DatumGetObjectId(d);
        }
    }
    SPI_finish();
    PopActiveSnapshot();
    CommitTransactionCommand();
    for (int i = 0; i < n; ++i)
        startCoordinator(dbs[i]);
    proc_exit(0);
}

extern "C" void tavo_job_coordinator(Datum arg)
{
    const Oid db = DatumGetObjectId(arg);
    pqsignal(SIGTERM, die);
    BackgroundWorkerUnblockSignals();
    BackgroundWorkerInitializeConnectionByOid(db, InvalidOid, 0);
    SpinLockAcquire(&jobs->mutex);
    for (Coordinator &c : jobs->coords)
        if (c.db == db && c.pid == 0)
            c.pid = MyProcPid;
    SpinLockRelease(&jobs->mutex);
    before_shmem_exit(forgetCoordinator, arg);
    pgstat_report_appname("tavo_ora job coordinator");

    // A database without the compat schema's queue has nothing for us.
    char *has = runOne("SELECT to_regclass('sys.ora_job') IS NOT NULL");
    if (!has || strcmp(has, "t") != 0)
        proc_exit(0);

    Running running[kMaxWorkersPerDb];
    int nrunning = 0;
    int idle = 0;
    for (;;) {
        CHECK_FOR_INTERRUPTS();
        // Workers that ended: a run that left THIS_DATE set died, and counts as a failure.
        for (int i = nrunning - 1; i >= 0; --i) {
            pid_t pid;
            if (GetBackgroundWorkerPid(running[i].handle, &pid) != BGWH_STOPPED)
                continue;
            Oid types[1] = {INT4OID};
            Datum values[1] = {Int32GetDatum(running[i].job)};
            runOne("SELECT sys.ora_job_finish(j.job, j.this_date, false, NULL, false, 0) FROM sys.ora_job j "
                   "WHERE j.job = $1 AND j.this_date IS NOT NULL",
                   1, types, values);
            pfree(running[i].handle);
            running[i] = running[--nrunning];
        }
        // Due jobs, within job_queue_processes.
        char *list = runOne(
            "SELECT coalesce((SELECT value FROM sys.ora_parameter WHERE name = 'job_queue_processes'), '0') || ';' "
            "|| (SELECT count(*) FROM sys.ora_job) || ';' "
            "|| coalesce(string_agg(j.job || ':' || r.oid, ',' ORDER BY j.next_date, j.job), '') "
            "FROM sys.ora_job j JOIN pg_catalog.pg_roles r ON r.rolname = lower(j.priv_user) "
            "WHERE NOT j.broken AND j.this_date IS NULL AND j.next_date <= statement_timestamp()::timestamp(0)");
        int limit = 0, queued = 0;
        const char *p = list ? list : "0;0;";
        if (sscanf(p, "%d;%d;", &limit, &queued) != 2)
            limit = queued = 0;
        limit = Min(limit, kMaxWorkersPerDb);
        p = strchr(p, ';');
        p = p ? strchr(p + 1, ';') : nullptr;
        p = p ? p + 1 : "";
        while (*p && nrunning < limit) {
            int job = 0;
            unsigned int role = 0;
            if (sscanf(p, "%d:%u", &job, &role) != 2)
                break;
            const char *next = strchr(p, ',');
            p = next ? next + 1 : "";
            bool busy = false;
            for (int i = 0; i < nrunning; ++i)
                busy = busy || running[i].job == job;
            if (busy)
                continue;
            int slot = 0;
            for (bool taken = true; taken; ++slot) {
                taken = false;
                for (int i = 0; i < nrunning; ++i)
                    taken = taken || running[i].slot == slot;
                if (!taken)
                    break;
            }
            BackgroundWorker w;
            char name[BGW_MAXLEN];
            snprintf(name, sizeof name, "tavo_ora job worker J%03d", slot);
            fillWorker(w, "tavo_job_worker", name, "tavo_ora job worker");
            WorkerArgs args{db, Oid(role), job, slot};
            memcpy(w.bgw_extra, &args, sizeof args);
            w.bgw_notify_pid = MyProcPid;
            BackgroundWorkerHandle *handle = nullptr;
            if (!RegisterDynamicBackgroundWorker(&w, &handle))
                break;
            running[nrunning++] = Running{job, slot, handle};
        }
        if (list)
            pfree(list);
        // An empty queue for a minute: the coordinator ends (a SUBMIT starts it again).
        idle = (queued == 0 && nrunning == 0) ? idle + 1 : 0;
        if (idle >= 60)
            proc_exit(0);
        (void)WaitLatch(MyLatch, WL_LATCH_SET | WL_TIMEOUT | WL_EXIT_ON_PM_DEATH, kPollMs, PG_WAIT_EXTENSION);
        ResetLatch(MyLatch);
    }
}

extern "C" void tavo_job_worker(Datum)
{
    WorkerArgs args;
    memcpy(&args, MyBgworkerEntry->bgw_extra, sizeof args);
    pqsignal(SIGTERM, die);
    BackgroundWorkerUnblockSignals();
    BackgroundWorkerInitializeConnectionByOid(args.db, args.role, 0);
    char host[256] = "localhost";
    gethostname(host, sizeof host - 1);
    char program[NAMEDATALEN];
    snprintf(program, sizeof program, "oracle@%.30s (J%03d)", host, args.slot);
    pgstat_report_appname(program);

    Oid itype[1] = {INT4OID};
    Datum ival[1] = {Int32GetDatum(args.job)};
    // The job's lock for the whole run: changes from other sessions are refused meanwhile.
    if (char *locked = runOne("SELECT pg_advisory_lock(sys.ora_job_lock_key(), $1)::text", 1, itype, ival))
        pfree(locked);
    char *start = runOne("SELECT s.started::text || chr(1) || s.schema_user || chr(1) || s.job_interval || chr(1) "
                         "|| s.what FROM sys.ora_job_start($1) s WHERE s.started IS NOT NULL",
                         1, itype, ival);
    if (!start)
        proc_exit(0); // removed, broken or running meanwhile
    char *fields[4] = {start, nullptr, nullptr, nullptr};
    for (int i = 1; i < 4; ++i) {
        char *sep = strchr(fields[i - 1], '\1');
        if (!sep)
            proc_exit(1);
        *sep = '\0';
        fields[i] = sep + 1;
    }
    const char *started = fields[0];
    const char *schema = fields[1];
    const char *interval = fields[2];
    const char *what = fields[3];
    const TimestampTz t0 = GetCurrentTimestamp();

    // The job's schema first on the search path, then the compat schema.
    {
        Oid t[1] = {TEXTOID};
        Datum v[1] = {CStringGetTextDatum(schema)};
        runOne("SELECT set_config('search_path', quote_ident(lower($1)) || ', sys, oracle, public, pg_catalog', false)",
               1, t, v);
    }

    volatile bool ok = true;
    MemoryContext keep = CurrentMemoryContext;
    PG_TRY();
    {
        // INTERVAL, just before the run, gives the next date the block starts with.
        Oid t2[2] = {INT4OID, TEXTOID};
        Datum v2[2] = {Int32GetDatum(args.job), CStringGetTextDatum(interval)};
        char *next = runOne("SELECT coalesce(to_char(n, 'YYYY-MM-DD HH24:MI:SS'), '') "
                            "FROM sys.ora_job_eval($2) n, sys.ora_job_set_next($1, n)",
                            2, t2, v2);
        Oid t3[3] = {INT4OID, TEXTOID, TEXTOID};
        Datum v3[3] = {Int32GetDatum(args.job), CStringGetTextDatum(what), CStringGetTextDatum(next ? next : "")};
        // What the block leaves, should it leave nothing: the interval's date, not broken.
        if (char *set = runOne("SELECT sys.ora_job_result(nullif($3, '')::timestamp, false)::text", 3, t3, v3))
            pfree(set);
        SetCurrentStatementStartTimestamp();
        StartTransactionCommand();
        SPI_connect();
        PushActiveSnapshot(GetTransactionSnapshot());
        char *text = nullptr;
        if (SPI_execute_with_args("SELECT sys.ora_translate(sys.ora_job_block($1, $2, nullif($3, '')::timestamp))", 3,
                                  t3, v3, nullptr, false, 1) == SPI_OK_SELECT
            && SPI_processed == 1) {
            char *v = SPI_getvalue(SPI_tuptable->vals[0], SPI_tuptable->tupdesc, 1);
            MemoryContext old = MemoryContextSwitchTo(TopMemoryContext);
            text = v ? pstrdup(v) : nullptr;
            MemoryContextSwitchTo(old);
        }
        SPI_finish();
        PopActiveSnapshot();
        CommitTransactionCommand();
        if (!text)
            elog(ERROR, "the job's block was not translated");
        // The block may commit: it runs outside any transaction block, from a portal of its
        // own as a client's CALL does, which keeps the statements' snapshots across a commit.
        SetCurrentStatementStartTimestamp();
        StartTransactionCommand();
        pgstat_report_activity(STATE_RUNNING, what);
        Portal portal = CreatePortal("tavo_job", true, true);
        portal->visible = false;
        portal->status = PORTAL_READY; // no query of its own: it only holds the snapshots
        MarkPortalActive(portal);
        ActivePortal = portal;
        SPI_connect_ext(SPI_OPT_NONATOMIC);
        SPIExecuteOptions options;
        memset(&options, 0, sizeof options);
        options.allow_nonatomic = true;
        SPI_execute_extended(text, &options);
        SPI_finish();
        if (portal->portalSnapshot && ActiveSnapshotSet() && portal->portalSnapshot == GetActiveSnapshot())
            PopActiveSnapshot();
        portal->portalSnapshot = nullptr;
        ActivePortal = nullptr;
        MarkPortalDone(portal);
        PortalDrop(portal, false);
        CommitTransactionCommand();
        pgstat_report_activity(STATE_IDLE, nullptr);
    }
    PG_CATCH();
    {
        MemoryContextSwitchTo(keep);
        ActivePortal = nullptr;
        EmitErrorReport();
        FlushErrorState();
        AbortOutOfAnyTransaction();
        ok = false;
    }
    PG_END_TRY();

    const double seconds = double(GetCurrentTimestamp() - t0) / 1000000.0;
    char secs[64];
    snprintf(secs, sizeof secs, "%.3f", seconds);
    Oid t4[4] = {INT4OID, TEXTOID, BOOLOID, TEXTOID};
    Datum v4[4] = {Int32GetDatum(args.job), CStringGetTextDatum(started), BoolGetDatum(ok), CStringGetTextDatum(secs)};
    runOne("SELECT sys.ora_job_finish($1, $2::timestamp, $3, "
           "nullif(current_setting('tavo.job_next_date', true), '')::timestamp, "
           "coalesce(current_setting('tavo.job_broken', true), 'N') = 'Y', $4::numeric)",
           4, t4, v4);
    proc_exit(0);
}

// sys.ora_job_wakeup(): the database's coordinator, started when none runs (a committed
// SUBMIT calls it).
extern "C" Datum ora_job_wakeup([[maybe_unused]] PG_FUNCTION_ARGS)
{
    startCoordinator(MyDatabaseId);
    PG_RETURN_VOID();
}
