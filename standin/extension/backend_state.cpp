// Per-backend state in shared memory, kept by executor hooks and a transaction callback:
// the cursors a session has open (a top-level executor between its start and its end; a
// DECLAREd cursor until it is closed, also after a commit made it hold its rows), the rows
// the open transaction changed and when it changed the first, the last statement that read
// or changed data, and the session's statistics (statements, rows, buffer hits and reads,
// dirtied and written blocks, CPU time) summed over its top-level statements. Other sessions read it through the views of the compat schema
// (V$OPEN_CURSOR, V$TRANSACTION, ...), which check the caller's dictionary right first.
//
// The hooks are installed only when the module is preloaded (shared_preload_libraries):
// the slots live in shared memory that must be asked for at server start. Each backend
// writes only its own slot, under the slot's spinlock; readers copy a slot under it.
//
// PostgreSQL reports errors by longjmp: nothing here keeps a C++ object with a destructor
// alive across a call that may raise.
extern "C" {
#include "postgres.h"

#include "access/parallel.h"
#include "access/transam.h"
#include "access/xact.h"
#include "common/hashfn.h"
#include "executor/executor.h"
#include "executor/instrument.h"
#include "fmgr.h"
#include "funcapi.h"
#include "mb/pg_wchar.h"
#include "miscadmin.h"
#include "nodes/parsenodes.h"
#include "storage/backendid.h"
#include "storage/fd.h"
#include "storage/ipc.h"
#include "storage/shmem.h"
#include "storage/spin.h"
#include "tcop/pquery.h"
#include "tcop/utility.h"
#include "utils/builtins.h"
#include "utils/portal.h"
#include "utils/timestamp.h"
#include "utils/tuplestore.h"

PG_FUNCTION_INFO_V1(ora_backend_cursors);
PG_FUNCTION_INFO_V1(ora_backend_state);
PG_FUNCTION_INFO_V1(ora_backend_stats);
PG_FUNCTION_INFO_V1(ora_process_memory);
}

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

void tavo_jobs_shmem_request();
void tavo_jobs_shmem_startup();
void tavo_statement_text(const char *source, int location, int length, const char **text, int *len);
uint32 tavo_statement_hash(uint64 queryId, const char *text, int len);

namespace {

constexpr int kMaxCursors = 50;     // Oracle's default OPEN_CURSORS
constexpr int kTextChars = 60;      // characters of a cursor's statement kept
constexpr int kTextBytes = kTextChars * 4 + 1;

struct CursorEntry {
    uint64 id;                 // the executor's QueryDesc, or a number of its own once held
    uint32 hash;               // the statement's hash, as V$SQL.HASH_VALUE
    bool held;                 // a WITH HOLD cursor that outlived its transaction
    char portal[NAMEDATALEN];  // its cursor name when it may be held
    char text[kTextBytes];
};

// What a session's top-level statements did, summed since it started.
struct SessionStats {
    int64 calls;               // statements started (a utility statement counts as one)
    int64 rows;                // rows fetched or changed
    int64 blksHit;             // shared and local buffer hits
    int64 blksRead;
    int64 blksDirtied;
    int64 blksWritten;
    int64 cpuMicros;           // user and system CPU time
};

struct BackendSlot {
    slock_t mutex;
    int pid;                   // 0: free
    SessionStats stats;
    int64 rowsChanged;         // rows the open transaction inserted, updated or deleted
    TimestampTz firstChange;   // start of the statement that made the first change; 0: none
    uint32 lastHash;           // last top-level statement that read or changed data
    char lastText[kTextBytes];
    int ncursors;
    CursorEntry cursors[kMaxCursors];
};

// The slots follow the header in the same allocation, one per backend id.
struct SharedState {
    int nslots;
};

BackendSlot *slotAt(SharedState *st, int i)
{
    return reinterpret_cast<BackendSlot *>(reinterpret_cast<char *>(st) + MAXALIGN(sizeof(SharedState))) + i;
}

SharedState *state = nullptr;
BackendSlot *mine = nullptr;
int nesting = 0;               // executor and utility depth of this backend
int heldCursors = 0;           // entries of this backend kept past their executor
uint64 heldSeq = 0;

shmem_request_hook_type prevShmemRequest = nullptr;
shmem_startup_hook_type prevShmemStartup = nullptr;
ExecutorStart_hook_type prevExecutorStart = nullptr;
ExecutorRun_hook_type prevExecutorRun = nullptr;
ExecutorFinish_hook_type prevExecutorFinish = nullptr;
ExecutorEnd_hook_type prevExecutorEnd = nullptr;
ProcessUtility_hook_type prevProcessUtility = nullptr;

Size stateSize()
{
    return add_size(MAXALIGN(sizeof(SharedState)), mul_size(MaxBackends, sizeof(BackendSlot)));
}

void shmemRequest()
{
    if (prevShmemRequest)
        prevShmemRequest();
    RequestAddinShmemSpace(stateSize());
    tavo_jobs_shmem_request();
}

void shmemStartup()
{
    if (prevShmemStartup)
        prevShmemStartup();
    LWLockAcquire(AddinShmemInitLock, LW_EXCLUSIVE);
    bool found = false;
    state = static_cast<SharedState *>(ShmemInitStruct("tavo_ora backend state", stateSize(), &found));
    if (!found) {
        state->nslots = MaxBackends;
        for (int i = 0; i < MaxBackends; ++i) {
            SpinLockInit(&slotAt(state, i)->mutex);
            slotAt(state, i)->pid = 0;
            slotAt(state, i)->ncursors = 0;
        }
    }
    tavo_jobs_shmem_startup();
    LWLockRelease(AddinShmemInitLock);
}

void releaseSlot(int, Datum)
{
    if (!mine)
        return;
    SpinLockAcquire(&mine->mutex);
    mine->pid = 0;
    mine->ncursors = 0;
    SpinLockRelease(&mine->mutex);
    mine = nullptr;
}

// This backend's slot, taken at its first statement. Parallel workers keep none: their
// statements are their leader's.
BackendSlot *slot()
{
    if (mine)
        return mine;
    if (!state || MyBackendId == InvalidBackendId || MyBackendId > state->nslots || IsParallelWorker())
        return nullptr;
    BackendSlot *s = slotAt(state, MyBackendId - 1);
    SpinLockAcquire(&s->mutex);
    s->pid = MyProcPid;
    s->rowsChanged = 0;
    s->firstChange = 0;
    s->lastHash = 0;
    s->lastText[0] = '\0';
    s->ncursors = 0;
    memset(&s->stats, 0, sizeof s->stats);
    SpinLockRelease(&s->mutex);
    before_shmem_exit(releaseSlot, 0);
    mine = s;
    return s;
}

// Whether a statement reads or changes objects of the database's own (tables, views) rather
// than the server's catalogs only, as a client's bookkeeping queries do.
bool readsData(const QueryDesc *qd)
{
    ListCell *lc;
    foreach (lc, qd->plannedstmt->rtable) {
        const auto *rte = static_cast<RangeTblEntry *>(lfirst(lc));
        if (rte->rtekind == RTE_RELATION && rte->relid >= FirstNormalObjectId)
            return true;
    }
    return false;
}

void removeAt(BackendSlot *s, int i)
{
    if (s->cursors[i].held)
        --heldCursors;
    --s->ncursors;
    if (i != s->ncursors)
        memcpy(&s->cursors[i], &s->cursors[s->ncursors], sizeof(CursorEntry));
}

// Held cursors whose portal is gone (CLOSE, or the end of the session's use of it).
void pruneHeld(BackendSlot *s)
{
    if (heldCursors == 0)
        return;
    SpinLockAcquire(&s->mutex);
    for (int i = s->ncursors - 1; i >= 0; --i)
        if (s->cursors[i].held && !GetPortalByName(s->cursors[i].portal))
            removeAt(s, i);
    SpinLockRelease(&s->mutex);
}

// The counters a top-level call is measured by: read before and after it, the difference
// goes to the session's statistics. Two getrusage calls per statement.
struct Usage {
    BufferUsage buffers;
    int64 cpuMicros;
};

Usage usageNow()
{
    Usage u;
    u.buffers = pgBufferUsage;
    struct rusage r;
    getrusage(RUSAGE_SELF, &r);
    u.cpuMicros = int64(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000 + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
    return u;
}

void addUsage(const Usage &before, int64 calls, int64 rows)
{
    BackendSlot *s = slot();
    if (!s)
        return;
    const Usage after = usageNow();
    const BufferUsage &a = after.buffers;
    const BufferUsage &b = before.buffers;
    SpinLockAcquire(&s->mutex);
    s->stats.calls += calls;
    s->stats.rows += rows;
    s->stats.blksHit += (a.shared_blks_hit - b.shared_blks_hit) + (a.local_blks_hit - b.local_blks_hit);
    s->stats.blksRead += (a.shared_blks_read - b.shared_blks_read) + (a.local_blks_read - b.local_blks_read);
    s->stats.blksDirtied +=
        (a.shared_blks_dirtied - b.shared_blks_dirtied) + (a.local_blks_dirtied - b.local_blks_dirtied);
    s->stats.blksWritten +=
        (a.shared_blks_written - b.shared_blks_written) + (a.local_blks_written - b.local_blks_written);
    s->stats.cpuMicros += after.cpuMicros - before.cpuMicros;
    SpinLockRelease(&s->mutex);
}

void tvExecutorStart(QueryDesc *qd, int eflags)
{
    if (prevExecutorStart)
        prevExecutorStart(qd, eflags);
    else
        standard_ExecutorStart(qd, eflags);
    if (nesting > 0 || (eflags & EXEC_FLAG_EXPLAIN_ONLY))
        return;
    BackendSlot *s = slot();
    if (!s)
        return;
    pruneHeld(s);
    const char *text;
    int len;
    tavo_statement_text(qd->sourceText, qd->plannedstmt->stmt_location, qd->plannedstmt->stmt_len, &text, &len);
    const uint32 hash = tavo_statement_hash(qd->plannedstmt->queryId, text, len);
    const int cut = pg_mbcharcliplen(text, len, kTextChars);
    const Portal portal = ActivePortal;
    const bool holdable = portal && portal->name && portal->name[0] && (portal->cursorOptions & CURSOR_OPT_HOLD);
    const bool data = readsData(qd);
    SpinLockAcquire(&s->mutex);
    ++s->stats.calls;
    if (data) {
        s->lastHash = hash;
        memcpy(s->lastText, text, cut);
        s->lastText[cut] = '\0';
    }
    if (s->ncursors < kMaxCursors) {
        CursorEntry &e = s->cursors[s->ncursors++];
        e.id = uint64(uintptr_t(qd));
        e.hash = hash;
        e.held = false;
        e.portal[0] = '\0';
        if (holdable)
            strlcpy(e.portal, portal->name, NAMEDATALEN);
        memcpy(e.text, text, cut);
        e.text[cut] = '\0';
    }
    SpinLockRelease(&s->mutex);
}

void tvExecutorRun(QueryDesc *qd, ScanDirection direction, uint64 count, bool executeOnce)
{
    const uint64 before = qd->estate ? qd->estate->es_processed : 0;
    const bool top = nesting == 0 && mine;
    const Usage usage = top ? usageNow() : Usage{};
    ++nesting;
    PG_TRY();
    {
        if (prevExecutorRun)
            prevExecutorRun(qd, direction, count, executeOnce);
        else
            standard_ExecutorRun(qd, direction, count, executeOnce);
    }
    PG_CATCH();
    {
        --nesting;
        PG_RE_THROW();
    }
    PG_END_TRY();
    --nesting;
    if (!qd->estate)
        return;
    const uint64 changed = qd->estate->es_processed - before;
    if (top)
        addUsage(usage, 0, int64(changed));
    if (qd->operation == CMD_SELECT)
        return;
    if (changed == 0)
        return;
    if (BackendSlot *s = slot()) {
        SpinLockAcquire(&s->mutex);
        if (s->firstChange == 0)
            s->firstChange = GetCurrentStatementStartTimestamp();
        s->rowsChanged += int64(changed);
        SpinLockRelease(&s->mutex);
    }
}

void tvExecutorFinish(QueryDesc *qd)
{
    // AFTER triggers run here.
    const bool top = nesting == 0 && mine;
    const Usage usage = top ? usageNow() : Usage{};
    ++nesting;
    PG_TRY();
    {
        if (prevExecutorFinish)
            prevExecutorFinish(qd);
        else
            standard_ExecutorFinish(qd);
    }
    PG_CATCH();
    {
        --nesting;
        PG_RE_THROW();
    }
    PG_END_TRY();
    --nesting;
    if (top)
        addUsage(usage, 0, 0);
}

void tvExecutorEnd(QueryDesc *qd)
{
    if (mine) {
        const uint64 id = uint64(uintptr_t(qd));
        SpinLockAcquire(&mine->mutex);
        for (int i = 0; i < mine->ncursors; ++i) {
            CursorEntry &e = mine->cursors[i];
            if (e.held || e.id != id)
                continue;
            // A WITH HOLD cursor whose rows a commit is putting aside stays open.
            const Portal p = e.portal[0] ? GetPortalByName(e.portal) : nullptr;
            if (p && p->holdStore && p->status != PORTAL_FAILED) {
                e.held = true;
                e.id = ~uint64(0) - heldSeq++;
                ++heldCursors;
            } else {
                removeAt(mine, i);
            }
            break;
        }
        SpinLockRelease(&mine->mutex);
    }
    if (prevExecutorEnd)
        prevExecutorEnd(qd);
    else
        standard_ExecutorEnd(qd);
}

void tvProcessUtility(PlannedStmt *pstmt, const char *queryString, bool readOnlyTree, ProcessUtilityContext context,
                      ParamListInfo params, QueryEnvironment *queryEnv, DestReceiver *dest, QueryCompletion *qc)
{
    // A cursor's query and a prepared statement's are the statement itself; what a
    // CALL, DO or other utility runs inside is not.
    const Node *stmt = pstmt->utilityStmt;
    const bool nests = !IsA(stmt, DeclareCursorStmt) && !IsA(stmt, ExecuteStmt);
    // A top-level utility statement (a CALL of a block, DDL) is one call of the session,
    // with all the work done inside it.
    const bool top = nests && nesting == 0 && slot();
    const Usage usage = top ? usageNow() : Usage{};
    if (nests)
        ++nesting;
    PG_TRY();
    {
        if (prevProcessUtility)
            prevProcessUtility(pstmt, queryString, readOnlyTree, context, params, queryEnv, dest, qc);
        else
            standard_ProcessUtility(pstmt, queryString, readOnlyTree, context, params, queryEnv, dest, qc);
    }
    PG_CATCH();
    {
        if (nests)
            --nesting;
        PG_RE_THROW();
    }
    PG_END_TRY();
    if (nests)
        --nesting;
    // A FETCH from an open cursor is work of the statement that opened it, not a new one.
    if (top)
        addUsage(usage, IsA(stmt, FetchStmt) ? 0 : 1, IsA(stmt, FetchStmt) && qc ? int64(qc->nprocessed) : 0);
    if (IsA(stmt, ClosePortalStmt) && mine)
        pruneHeld(mine);
}

// The end of a transaction ends what it had open, but for the cursors it holds.
void xactCallback(XactEvent event, void *)
{
    if (!mine)
        return;
    switch (event) {
    case XACT_EVENT_COMMIT:
    case XACT_EVENT_ABORT:
    case XACT_EVENT_PREPARE:
    case XACT_EVENT_PARALLEL_COMMIT:
    case XACT_EVENT_PARALLEL_ABORT:
        break;
    default:
        return;
    }
    SpinLockAcquire(&mine->mutex);
    mine->rowsChanged = 0;
    mine->firstChange = 0;
    for (int i = mine->ncursors - 1; i >= 0; --i)
        if (!mine->cursors[i].held)
            removeAt(mine, i);
    SpinLockRelease(&mine->mutex);
    if (event == XACT_EVENT_ABORT || event == XACT_EVENT_PARALLEL_ABORT)
        nesting = 0;
}

// Copies one slot under its lock; false when it is free.
bool copySlot(int i, BackendSlot *out)
{
    BackendSlot *s = slotAt(state, i);
    SpinLockAcquire(&s->mutex);
    const bool used = s->pid != 0;
    if (used) {
        out->pid = s->pid;
        out->stats = s->stats;
        out->rowsChanged = s->rowsChanged;
        out->firstChange = s->firstChange;
        out->lastHash = s->lastHash;
        memcpy(out->lastText, s->lastText, sizeof s->lastText);
        out->ncursors = s->ncursors;
        memcpy(out->cursors, s->cursors, sizeof(CursorEntry) * s->ncursors);
    }
    SpinLockRelease(&s->mutex);
    return used;
}

} // namespace

void tavo_backend_state_init()
{
    if (!process_shared_preload_libraries_in_progress)
        return;
    prevShmemRequest = shmem_request_hook;
    shmem_request_hook = shmemRequest;
    prevShmemStartup = shmem_startup_hook;
    shmem_startup_hook = shmemStartup;
    prevExecutorStart = ExecutorStart_hook;
    ExecutorStart_hook = tvExecutorStart;
    prevExecutorRun = ExecutorRun_hook;
    ExecutorRun_hook = tvExecutorRun;
    prevExecutorFinish = ExecutorFinish_hook;
    ExecutorFinish_hook = tvExecutorFinish;
    prevExecutorEnd = ExecutorEnd_hook;
    ExecutorEnd_hook = tvExecutorEnd;
    prevProcessUtility = ProcessUtility_hook;
    ProcessUtility_hook = tvProcessUtility;
    RegisterXactCallback(xactCallback, nullptr);
}

bool tavo_backend_state_ready()
{
    return state != nullptr;
}

// A statement's own text in the string it came in: its part of a multi-statement string, a
// DECLAREd cursor's query without "DECLARE name ... FOR". The cursors here and the SQL trace
// show and hash the same text.
void tavo_statement_text(const char *source, int location, int length, const char **text, int *len)
{
    const char *src = source ? source : "";
    int n = int(strlen(src));
    if (location >= 0 && location <= n) {
        src += location;
        n = length > 0 && length <= n - location ? length : n - location;
    }
    auto skipSpace = [&] {
        while (n > 0 && isspace(static_cast<unsigned char>(*src))) {
            ++src;
            --n;
        }
    };
    skipSpace();
    if (n > 8 && pg_strncasecmp(src, "declare", 7) == 0 && !IS_HIGHBIT_SET(src[7]) && !isalnum(static_cast<unsigned char>(src[7]))) {
        // Words up to FOR: the name and the cursor's options.
        const char *p = src + 7;
        int m = n - 7;
        while (m > 0) {
            while (m > 0 && isspace(static_cast<unsigned char>(*p))) {
                ++p;
                --m;
            }
            const char *w = p;
            while (m > 0 && !isspace(static_cast<unsigned char>(*p))) {
                ++p;
                --m;
            }
            if (p - w == 3 && pg_strncasecmp(w, "for", 3) == 0) {
                src = p;
                n = m;
                skipSpace();
                break;
            }
        }
    }
    *text = src;
    *len = n;
}

// V$SQL.HASH_VALUE of a statement: the low 32 bits of its query id, else a hash of its text.
uint32 tavo_statement_hash(uint64 queryId, const char *text, int len)
{
    if (queryId != 0)
        return uint32(queryId & 0xFFFFFFFFu);
    return len > 0 ? uint32(hash_bytes(reinterpret_cast<const unsigned char *>(text), len)) : 0;
}

// sys.ora_backend_cursors_raw() -> (pid, hash_value, sql_text, held): every slot's open
// cursors. Empty when the module is not preloaded.
extern "C" Datum ora_backend_cursors(PG_FUNCTION_ARGS)
{
    InitMaterializedSRF(fcinfo, 0);
    auto *rsinfo = reinterpret_cast<ReturnSetInfo *>(fcinfo->resultinfo);
    if (!state)
        PG_RETURN_VOID();
    auto *copy = static_cast<BackendSlot *>(palloc(sizeof(BackendSlot)));
    for (int i = 0; i < state->nslots; ++i) {
        if (!copySlot(i, copy))
            continue;
        for (int c = 0; c < copy->ncursors; ++c) {
            const CursorEntry &e = copy->cursors[c];
            Datum values[4];
            bool nulls[4] = {false, false, false, false};
            values[0] = Int32GetDatum(copy->pid);
            values[1] = Int64GetDatum(int64(e.hash));
            values[2] = CStringGetTextDatum(e.text);
            values[3] = BoolGetDatum(e.held);
            tuplestore_putvalues(rsinfo->setResult, rsinfo->setDesc, values, nulls);
        }
    }
    pfree(copy);
    PG_RETURN_VOID();
}

// sys.ora_backend_state_raw() -> (pid, rows_changed, first_change, last_hash, last_text) per
// session.
extern "C" Datum ora_backend_state(PG_FUNCTION_ARGS)
{
    InitMaterializedSRF(fcinfo, 0);
    auto *rsinfo = reinterpret_cast<ReturnSetInfo *>(fcinfo->resultinfo);
    if (!state)
        PG_RETURN_VOID();
    auto *copy = static_cast<BackendSlot *>(palloc(sizeof(BackendSlot)));
    for (int i = 0; i < state->nslots; ++i) {
        if (!copySlot(i, copy))
            continue;
        Datum values[5];
        bool nulls[5] = {false, copy->firstChange == 0, false, copy->lastHash == 0, copy->lastHash == 0};
        values[0] = Int32GetDatum(copy->pid);
        values[1] = Int64GetDatum(copy->rowsChanged);
        values[2] = TimestampTzGetDatum(copy->firstChange);
        values[3] = Int64GetDatum(int64(copy->lastHash));
        values[4] = CStringGetTextDatum(copy->lastText);
        tuplestore_putvalues(rsinfo->setResult, rsinfo->setDesc, values, nulls);
    }
    pfree(copy);
    PG_RETURN_VOID();
}

// sys.ora_backend_stats_raw() -> (pid, calls, rows, blks_hit, blks_read, blks_dirtied,
// blks_written, cpu_micros) per session.
extern "C" Datum ora_backend_stats(PG_FUNCTION_ARGS)
{
    InitMaterializedSRF(fcinfo, 0);
    auto *rsinfo = reinterpret_cast<ReturnSetInfo *>(fcinfo->resultinfo);
    if (!state)
        PG_RETURN_VOID();
    auto *copy = static_cast<BackendSlot *>(palloc(sizeof(BackendSlot)));
    for (int i = 0; i < state->nslots; ++i) {
        if (!copySlot(i, copy))
            continue;
        const SessionStats &st = copy->stats;
        Datum values[8] = {Int32GetDatum(copy->pid),      Int64GetDatum(st.calls),    Int64GetDatum(st.rows),
                           Int64GetDatum(st.blksHit),     Int64GetDatum(st.blksRead), Int64GetDatum(st.blksDirtied),
                           Int64GetDatum(st.blksWritten), Int64GetDatum(st.cpuMicros)};
        bool nulls[8] = {};
        tuplestore_putvalues(rsinfo->setResult, rsinfo->setDesc, values, nulls);
    }
    pfree(copy);
    PG_RETURN_VOID();
}

// sys.ora_process_memory(pid) -> the private memory of a process in bytes (RssAnon of
// /proc/pid/status), or NULL when it cannot be read. The callers pass the pids of this
// server's backends (pg_stat_activity).
extern "C" Datum ora_process_memory(PG_FUNCTION_ARGS)
{
    const int32 pid = PG_GETARG_INT32(0);
    if (pid <= 0)
        PG_RETURN_NULL();
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    FILE *f = AllocateFile(path, "r");
    if (!f)
        PG_RETURN_NULL();
    char line[256];
    long long kb = -1;
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, "RssAnon:", 8) == 0) {
            kb = strtoll(line + 8, nullptr, 10);
            break;
        }
    }
    FreeFile(f);
    if (kb < 0)
        PG_RETURN_NULL();
    PG_RETURN_INT64(int64(kb) * 1024);
}
