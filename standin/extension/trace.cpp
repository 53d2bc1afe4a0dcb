// SQL trace: a session switched on by DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION writes Oracle's
// trace records (PARSING IN CURSOR, PARSE, EXEC, FETCH, STAT, XCTEND) for each statement it
// runs, top-level and recursive, to <instance>_ora_<pid>.trc in user_dump_dest, where the
// monitor finds it by the process id in its header and tkprof formats it.
//
// The switch is a flag in a shared slot per backend, set by the caller at once (not at its
// commit); the target reads it when its next statement starts, so an untraced backend pays
// one flag test per statement and per transaction end. Only a traced backend instruments its
// plans (for the STAT lines), times its calls and keeps its file open. The file is opened
// with O_APPEND: when the monitor empties it down to the header, the next records follow the
// header; when it deletes it, the next statement makes a new file with a new header.
//
// PostgreSQL reports errors by longjmp: nothing here keeps a C++ object with a destructor
// alive across a call that may raise; writing the file never raises.
extern "C" {
#include "postgres.h"

#include "access/parallel.h"
#include "access/xact.h"
#include "executor/executor.h"
#include "executor/instrument.h"
#include "fmgr.h"
#include "lib/stringinfo.h"
#include "miscadmin.h"
#include "nodes/nodeFuncs.h"
#include "optimizer/planner.h"
#include "parser/parsetree.h"
#include "port/atomics.h"
#include "storage/backendid.h"
#include "storage/ipc.h"
#include "storage/proc.h"
#include "storage/procarray.h"
#include "storage/shmem.h"
#include "storage/spin.h"
#include "tcop/utility.h"
#include "utils/builtins.h"
#include "utils/lsyscache.h"
#include "utils/memutils.h"
#include "utils/timestamp.h"

PG_FUNCTION_INFO_V1(ora_trace_switch);
}

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <unistd.h>

void tavo_statement_text(const char *source, int location, int length, const char **text, int *len);
uint32 tavo_statement_hash(uint64 queryId, const char *text, int len);

namespace {

constexpr int kInstanceBytes = 64;

struct TraceSlot {
    pg_atomic_uint32 tracedPid; // the backend's pid while its trace is on; 0: off
    slock_t mutex;              // guards the rest
    int sid;
    int serial;
    char instance[kInstanceBytes];
    char dir[MAXPGPATH];
};

struct TraceState {
    int nslots;
};

TraceState *shared = nullptr;

TraceSlot *slotAt(int i)
{
    return reinterpret_cast<TraceSlot *>(reinterpret_cast<char *>(shared) + MAXALIGN(sizeof(TraceState))) + i;
}

Size sharedSize()
{
    return add_size(MAXALIGN(sizeof(TraceState)), mul_size(MaxBackends, sizeof(TraceSlot)));
}

shmem_request_hook_type prevShmemRequest = nullptr;
shmem_startup_hook_type prevShmemStartup = nullptr;
planner_hook_type prevPlanner = nullptr;
ExecutorStart_hook_type prevExecutorStart = nullptr;
ExecutorRun_hook_type prevExecutorRun = nullptr;
ExecutorFinish_hook_type prevExecutorFinish = nullptr;
ExecutorEnd_hook_type prevExecutorEnd = nullptr;
ProcessUtility_hook_type prevProcessUtility = nullptr;

// This backend's trace, while it is on.
bool active = false;
int depth = 0;                 // executor and utility nesting while active
int fd = -1;
char path[MAXPGPATH];
int traceSid = 0;
int traceSerial = 0;
char traceInstance[kInstanceBytes];
StringInfo out = nullptr;      // records of the call being traced, written at its end
bool explicitBlock = false;    // the client began the transaction (BEGIN)
uint32 declareHash = 0;        // V$SQL's hash of the DECLARE whose query starts now
Oid lastUser = InvalidOid;     // Oracle user id of the last parsing user
int lastUid = 0;

constexpr int kMaxDepth = 32;
struct PendingParse {
    bool planned;
    int64 cpu, ela;
    int64 reads, gets;
};
PendingParse pending[kMaxDepth];

constexpr int kMaxCursors = 64;
struct Cursor {
    const void *key;           // the QueryDesc, or the utility statement while it runs
    SubTransactionId subxact;  // an error in it ends the cursor without ExecutorEnd
    int number;
    int dep;
    bool select;
    bool silent;               // no text to show (a SQL-standard function body): counted, not written
    int64 cpu, ela;            // DML: the whole execution, summed over its calls
    int64 reads, gets;
};
Cursor cursors[kMaxCursors];
int ncursors = 0;

int64 nowMicros()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return int64(tv.tv_sec) * 1000000 + tv.tv_usec;
}

int64 cpuMicros()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return int64(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000 + ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
}

int64 bufferReads()
{
    return pgBufferUsage.shared_blks_read + pgBufferUsage.local_blks_read;
}

int64 bufferGets()
{
    return pgBufferUsage.shared_blks_hit + pgBufferUsage.local_blks_hit;
}

void writeAll(const char *data, size_t len)
{
    while (fd >= 0 && len > 0) {
        const ssize_t n = write(fd, data, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a full disk loses trace records, never the session's work
        data += n;
        len -= size_t(n);
    }
}

void flush()
{
    if (out && out->len > 0) {
        writeAll(out->data, size_t(out->len));
        resetStringInfo(out);
    }
}

// A header line that could be taken for the process line: the monitor finds a trace file
// by the first "id:" in it, which must be the one of "Unix process pid:".
void headerLine(StringInfo s, const char *line)
{
    if (!strstr(line, "id:"))
        appendStringInfo(s, "%s\n", line);
}

void formatTime(char *buf, size_t n)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm tm;
    const time_t secs = tv.tv_sec;
    localtime_r(&secs, &tm);
    const size_t k = strftime(buf, n, "%Y-%m-%d %H:%M:%S", &tm);
    snprintf(buf + k, n - k, ".%03d", int(tv.tv_usec / 1000));
}

// Oracle's Unix header, then the session line.
void writeHeader()
{
    struct utsname u;
    if (uname(&u) != 0)
        memset(&u, 0, sizeof u);
    char line[MAXPGPATH + 128];
    StringInfoData s;
    initStringInfo(&s);
    snprintf(line, sizeof line, "Dump file %s", path);
    headerLine(&s, line);
    headerLine(&s, "Oracle Database 10g Enterprise Edition Release 10.2.0.1.0 - Production");
    headerLine(&s, "With the Partitioning, OLAP and Data Mining options");
    char home[MAXPGPATH];
    strlcpy(home, my_exec_path, sizeof home);
    get_parent_directory(home);
    snprintf(line, sizeof line, "ORACLE_HOME = %s", home);
    headerLine(&s, line);
    snprintf(line, sizeof line, "System name:\t%s", u.sysname);
    headerLine(&s, line);
    snprintf(line, sizeof line, "Node name:\t%s", u.nodename);
    headerLine(&s, line);
    snprintf(line, sizeof line, "Release:\t%s", u.release);
    headerLine(&s, line);
    snprintf(line, sizeof line, "Version:\t%s", u.version);
    headerLine(&s, line);
    snprintf(line, sizeof line, "Machine:\t%s", u.machine);
    headerLine(&s, line);
    snprintf(line, sizeof line, "Instance name: %s", traceInstance);
    headerLine(&s, line);
    headerLine(&s, "Redo thread mounted by this instance: 1");
    snprintf(line, sizeof line, "Oracle process number: %d", int(MyBackendId));
    headerLine(&s, line);
    appendStringInfo(&s, "Unix process pid: %d, image: postgres@%s\n\n", MyProcPid, u.nodename);
    char when[64];
    formatTime(when, sizeof when);
    appendStringInfo(&s, "*** SESSION ID:(%d.%d) %s\n\n", traceSid, traceSerial, when);
    writeAll(s.data, size_t(s.len));
    pfree(s.data);
}

// Opens the file, or opens it anew when it was deleted or replaced since.
void ensureFile()
{
    struct stat onDisk, open;
    if (fd >= 0 && stat(path, &onDisk) == 0 && fstat(fd, &open) == 0 && onDisk.st_ino == open.st_ino
        && onDisk.st_dev == open.st_dev)
        return;
    if (fd >= 0)
        close(fd);
    fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (fstat(fd, &open) == 0 && open.st_size == 0) {
        // Oracle's mode: the server's group (Oracle's dba group) reads trace files, nobody
        // else: they hold the statements' text.
        fchmod(fd, 0640);
        writeHeader();
    }
}

void stopTrace()
{
    active = false;
    depth = 0;
    ncursors = 0;
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// At the start of a top-level statement: whether this backend's trace is on (the one flag
// test an untraced backend pays).
void refresh()
{
    if (!shared || MyBackendId == InvalidBackendId || MyBackendId > shared->nslots || IsParallelWorker())
        return;
    TraceSlot *s = slotAt(MyBackendId - 1);
    const bool on = pg_atomic_read_u32(&s->tracedPid) == uint32(MyProcPid);
    if (!on) {
        if (active)
            stopTrace();
        return;
    }
    if (!active) {
        SpinLockAcquire(&s->mutex);
        traceSid = s->sid;
        traceSerial = s->serial;
        strlcpy(traceInstance, s->instance, sizeof traceInstance);
        char tail[32];
        snprintf(tail, sizeof tail, "_ora_%d.trc", MyProcPid);
        strlcpy(path, s->dir, sizeof path);
        strlcat(path, "/", sizeof path);
        strlcat(path, s->instance, sizeof path);
        strlcat(path, tail, sizeof path);
        SpinLockRelease(&s->mutex);
        if (!out) {
            MemoryContext old = MemoryContextSwitchTo(TopMemoryContext);
            out = makeStringInfo();
            MemoryContextSwitchTo(old);
        }
        memset(pending, 0, sizeof pending);
        ncursors = 0;
        depth = 0;
        active = true;
    }
    ensureFile();
}

Cursor *findCursor(const void *key)
{
    for (int i = ncursors - 1; i >= 0; --i)
        if (cursors[i].key == key)
            return &cursors[i];
    return nullptr;
}

// The lowest cursor number not in use, as Oracle reuses a closed cursor's slot.
Cursor *openCursor(const void *key)
{
    if (ncursors == kMaxCursors)
        return nullptr;
    int number = 1;
    for (bool taken = true; taken; ) {
        taken = false;
        for (int i = 0; i < ncursors; ++i)
            if (cursors[i].number == number) {
                taken = true;
                ++number;
                break;
            }
    }
    Cursor *c = &cursors[ncursors++];
    memset(c, 0, sizeof *c);
    c->key = key;
    c->subxact = GetCurrentSubTransactionId();
    c->number = number;
    c->dep = depth;
    return c;
}

void closeCursor(Cursor *c)
{
    const int i = int(c - cursors);
    --ncursors;
    if (i != ncursors)
        cursors[i] = cursors[ncursors];
}

// Oracle's user id of the parsing user: 0 for SYS and the instance's superuser, whose work
// is the server's own, else the role's oid as DBA_USERS shows it.
int oracleUid()
{
    const Oid user = GetUserId();
    if (user != lastUser) {
        lastUser = user;
        lastUid = int(user);
        if (superuser_arg(user)) {
            lastUid = 0;
        } else if (char *name = GetUserNameFromId(user, true)) {
            if (strcmp(name, "sys") == 0)
                lastUid = 0;
            pfree(name);
        }
    }
    return lastUid;
}

// Oracle's command number of a statement, from its first word.
int commandType(const char *text, int len)
{
    int i = 0;
    while (i < len && isspace(static_cast<unsigned char>(text[i])))
        ++i;
    char word[16];
    int n = 0;
    while (i < len && n < int(sizeof word) - 1 && isalpha(static_cast<unsigned char>(text[i])))
        word[n++] = char(toupper(static_cast<unsigned char>(text[i++])));
    word[n] = '\0';
    static const struct {
        const char *word;
        int oct;
    } types[] = {{"SELECT", 3}, {"WITH", 3},  {"INSERT", 2}, {"UPDATE", 6},  {"DELETE", 7},    {"CREATE", 1},
                 {"DROP", 12},  {"ALTER", 15}, {"LOCK", 26},  {"CALL", 47},   {"DO", 47},       {"GRANT", 17},
                 {"REVOKE", 18}, {"ANALYZE", 62}, {"TRUNCATE", 85}, {"MERGE", 189}};
    for (const auto &t : types)
        if (strcmp(word, t.word) == 0)
            return t.oct;
    return 0;
}

// The statement's text as the cursors of the backend state have it, without the blanks and
// semicolon after it.
void statementText(const char *source, int location, int length, const char **text, int *len)
{
    tavo_statement_text(source, location, length, text, len);
    while (*len > 0 && (isspace(static_cast<unsigned char>((*text)[*len - 1])) || (*text)[*len - 1] == ';'))
        --*len;
}

// PARSING IN CURSOR with the text, then the PARSE call.
void writeParse(const Cursor *c, const char *text, int len, uint32 hv, const PendingParse &p)
{
    const int uid = oracleUid();
    const int64 tim = nowMicros();
    appendStringInfo(out,
                     "PARSING IN CURSOR #%d len=%d dep=%d uid=%d oct=%d lid=%d tim=" INT64_FORMAT
                     " hv=%u ad='%X%07X'\n",
                     c->number, len, c->dep, uid, commandType(text, len), uid, tim, hv, 9u, hv & 0x0FFFFFFFu);
    appendBinaryStringInfo(out, text, len);
    appendStringInfo(out,
                     "\nEND OF STMT\nPARSE #%d:c=" INT64_FORMAT ",e=" INT64_FORMAT ",p=" INT64_FORMAT
                     ",cr=" INT64_FORMAT ",cu=0,mis=%d,r=0,dep=%d,og=1,tim=" INT64_FORMAT "\n",
                     c->number, p.cpu, p.ela, p.reads, p.gets, p.planned ? 1 : 0, c->dep, tim);
}

void writeCall(const char *call, const Cursor *c, int64 cpu, int64 ela, int64 reads, int64 gets, uint64 rows)
{
    appendStringInfo(out,
                     "%s #%d:c=" INT64_FORMAT ",e=" INT64_FORMAT ",p=" INT64_FORMAT ",cr=" INT64_FORMAT
                     ",cu=0,mis=0,r=" UINT64_FORMAT ",dep=%d,og=1,tim=" INT64_FORMAT "\n",
                     call, c->number, cpu, ela, reads, gets, rows, c->dep, nowMicros());
}

// ---- STAT lines: the executed plan under Oracle's operation names --------------------------

struct StatWalk {
    const Cursor *cursor;
    EState *estate;
    int nextId;
    int parent;
    int position;
};

const char *relName(EState *estate, Index scanrelid, char *buf, size_t n, Oid *relid)
{
    buf[0] = '\0';
    *relid = InvalidOid;
    if (scanrelid == 0 || scanrelid > Index(list_length(estate->es_range_table)))
        return buf;
    const RangeTblEntry *rte = rt_fetch(scanrelid, estate->es_range_table);
    if (rte->rtekind != RTE_RELATION)
        return buf;
    *relid = rte->relid;
    if (char *name = get_rel_name(rte->relid)) {
        strlcpy(buf, name, n);
        pfree(name);
    }
    return buf;
}

void indexName(Oid index, char *buf, size_t n)
{
    buf[0] = '\0';
    if (char *name = get_rel_name(index)) {
        strlcpy(buf, name, n);
        pfree(name);
    }
}

void upper(char *s)
{
    for (; *s; ++s)
        *s = char(pg_toupper(static_cast<unsigned char>(*s)));
}

void statLine(StatWalk *w, int id, int parent, int position, Oid obj, const char *op, const Instrumentation *in)
{
    const double rows = in ? in->ntuples : 0;
    const int64 gets = in ? in->bufusage.shared_blks_hit + in->bufusage.local_blks_hit : 0;
    const int64 reads = in ? in->bufusage.shared_blks_read + in->bufusage.local_blks_read : 0;
    const int64 writes = in ? in->bufusage.shared_blks_written + in->bufusage.local_blks_written : 0;
    const int64 us = in ? int64(in->total * 1000000.0) : 0;
    appendStringInfo(out,
                     "STAT #%d id=%d cnt=%.0f pid=%d pos=%d obj=%u op='%s (cr=" INT64_FORMAT " pr=" INT64_FORMAT
                     " pw=" INT64_FORMAT " time=" INT64_FORMAT " us)'\n",
                     w->cursor->number, id, rows, parent, position, obj, op, gets, reads, writes, us);
}

bool statNode(PlanState *ps, StatWalk *w);

bool statChild(PlanState *ps, void *context)
{
    return statNode(ps, static_cast<StatWalk *>(context));
}

bool statNode(PlanState *ps, StatWalk *w)
{
    if (!ps)
        return false;
    Instrumentation *in = ps->instrument;
    if (in)
        InstrEndLoop(in);
    const Plan *plan = ps->plan;
    char rel[NAMEDATALEN], idx[NAMEDATALEN];
    Oid relid = InvalidOid;
    const char *op = nullptr, *options = "";
    bool object = false;       // the relation's name follows
    bool indexChild = false;   // an INDEX RANGE SCAN line under a table access by index
    Oid index = InvalidOid;
    switch (nodeTag(plan)) {
    case T_SeqScan:
        op = "TABLE ACCESS";
        options = "FULL";
        relName(w->estate, reinterpret_cast<const Scan *>(plan)->scanrelid, rel, sizeof rel, &relid);
        object = true;
        break;
    case T_IndexScan:
        op = "TABLE ACCESS";
        options = "BY INDEX ROWID";
        relName(w->estate, reinterpret_cast<const Scan *>(plan)->scanrelid, rel, sizeof rel, &relid);
        object = indexChild = true;
        index = reinterpret_cast<const IndexScan *>(plan)->indexid;
        break;
    case T_BitmapHeapScan:
        op = "TABLE ACCESS";
        options = "BY INDEX ROWID";
        relName(w->estate, reinterpret_cast<const Scan *>(plan)->scanrelid, rel, sizeof rel, &relid);
        object = true;
        break;
    case T_IndexOnlyScan:
        op = "INDEX";
        options = "RANGE SCAN";
        index = reinterpret_cast<const IndexOnlyScan *>(plan)->indexid;
        indexName(index, rel, sizeof rel);
        relid = index;
        object = true;
        break;
    case T_BitmapIndexScan:
        op = "INDEX";
        options = "RANGE SCAN";
        index = reinterpret_cast<const BitmapIndexScan *>(plan)->indexid;
        indexName(index, rel, sizeof rel);
        relid = index;
        object = true;
        break;
    case T_NestLoop:
    case T_HashJoin:
    case T_MergeJoin: {
        const JoinType jt = reinterpret_cast<const Join *>(plan)->jointype;
        op = nodeTag(plan) == T_NestLoop ? "NESTED LOOPS" : nodeTag(plan) == T_HashJoin ? "HASH JOIN" : "MERGE JOIN";
        options = jt == JOIN_LEFT || jt == JOIN_RIGHT || jt == JOIN_FULL ? "OUTER"
                  : jt == JOIN_ANTI                                      ? "ANTI"
                  : jt == JOIN_SEMI                                      ? "SEMI"
                                                                         : "";
        break;
    }
    case T_Sort:
    case T_IncrementalSort:
        op = "SORT";
        options = "ORDER BY";
        break;
    case T_Unique:
        op = "SORT";
        options = "UNIQUE";
        break;
    case T_Agg: {
        const AggStrategy st = reinterpret_cast<const Agg *>(plan)->aggstrategy;
        op = st == AGG_HASHED ? "HASH" : "SORT";
        options = st == AGG_PLAIN ? "AGGREGATE" : "GROUP BY";
        break;
    }
    case T_Limit:
        op = "COUNT";
        options = "STOPKEY";
        break;
    case T_SubqueryScan:
    case T_CteScan:
        op = "VIEW";
        break;
    case T_Append:
    case T_MergeAppend:
        op = "UNION-ALL";
        break;
    case T_WindowAgg:
        op = "WINDOW";
        options = "SORT";
        break;
    case T_ModifyTable: {
        const auto *mt = reinterpret_cast<const ModifyTable *>(plan);
        op = mt->operation == CMD_INSERT ? "INSERT" : mt->operation == CMD_UPDATE ? "UPDATE"
             : mt->operation == CMD_DELETE ? "DELETE" : "MERGE";
        relName(w->estate, mt->nominalRelation, rel, sizeof rel, &relid);
        object = true;
        break;
    }
    case T_Result:
        op = plan->lefttree ? "FILTER" : "FAST DUAL";
        break;
    case T_Hash:
        op = "HASH";
        break;
    case T_Material:
        op = "BUFFER";
        options = "SORT";
        break;
    case T_FunctionScan:
        op = "COLLECTION ITERATOR";
        options = "PICKLER FETCH";
        break;
    case T_ValuesScan:
        op = "FAST DUAL";
        break;
    case T_Gather:
    case T_GatherMerge:
        op = "PX COORDINATOR";
        break;
    default:
        op = "OPERATION";
        break;
    }
    char text[3 * NAMEDATALEN + 64];
    if (object) {
        upper(rel);
        snprintf(text, sizeof text, "%s%s%s %s", op, *options ? " " : "", options, rel);
    } else {
        snprintf(text, sizeof text, "%s%s%s", op, *options ? " " : "", options);
    }
    const int id = ++w->nextId;
    statLine(w, id, w->parent, w->position, relid, text, in);
    const int savedParent = w->parent, savedPosition = w->position;
    w->parent = id;
    w->position = 0;
    if (indexChild) {
        indexName(index, idx, sizeof idx);
        upper(idx);
        snprintf(text, sizeof text, "INDEX RANGE SCAN %s", idx);
        ++w->position;
        statLine(w, ++w->nextId, id, w->position, index, text, in);
    }
    // Children in Oracle's order; each one's position counts among its siblings.
    bool (*child)(PlanState *, void *) = [](PlanState *node, void *ctx) -> bool {
        auto *walk = static_cast<StatWalk *>(ctx);
        ++walk->position;
        return statChild(node, walk);
    };
    // The walker's C declaration takes a function without a prototype.
    planstate_tree_walker(ps, reinterpret_cast<bool (*)()>(reinterpret_cast<void (*)()>(child)), w);
    w->parent = savedParent;
    w->position = savedPosition;
    return false;
}

void writeStat(const Cursor *c, QueryDesc *qd)
{
    if (!qd->planstate || !qd->estate)
        return;
    StatWalk w{c, qd->estate, 0, 0, 1};
    statNode(qd->planstate, &w);
}

// ---- hooks ---------------------------------------------------------------------------------

PlannedStmt *tvPlanner(Query *parse, const char *queryString, int cursorOptions, ParamListInfo boundParams)
{
    if (depth == 0)
        refresh();
    if (!active) {
        return prevPlanner ? prevPlanner(parse, queryString, cursorOptions, boundParams)
                           : standard_planner(parse, queryString, cursorOptions, boundParams);
    }
    const int64 c0 = cpuMicros(), t0 = nowMicros(), r0 = bufferReads(), g0 = bufferGets();
    PlannedStmt *p = prevPlanner ? prevPlanner(parse, queryString, cursorOptions, boundParams)
                                 : standard_planner(parse, queryString, cursorOptions, boundParams);
    if (active && depth < kMaxDepth) {
        PendingParse &pp = pending[depth];
        pp.planned = true;
        pp.cpu += cpuMicros() - c0;
        pp.ela += nowMicros() - t0;
        pp.reads += bufferReads() - r0;
        pp.gets += bufferGets() - g0;
    }
    return p;
}

void tvExecutorStart(QueryDesc *qd, int eflags)
{
    if (depth == 0)
        refresh();
    if (!active || (eflags & EXEC_FLAG_EXPLAIN_ONLY)) {
        if (prevExecutorStart)
            prevExecutorStart(qd, eflags);
        else
            standard_ExecutorStart(qd, eflags);
        return;
    }
    qd->instrument_options |= INSTRUMENT_ROWS | INSTRUMENT_BUFFERS | INSTRUMENT_TIMER;
    const int64 c0 = cpuMicros(), t0 = nowMicros(), r0 = bufferReads(), g0 = bufferGets();
    if (prevExecutorStart)
        prevExecutorStart(qd, eflags);
    else
        standard_ExecutorStart(qd, eflags);
    Cursor *c = openCursor(qd);
    if (!c)
        return;
    const char *text;
    int len;
    statementText(qd->sourceText, qd->plannedstmt->stmt_location, qd->plannedstmt->stmt_len, &text, &len);
    PendingParse none{};
    PendingParse &pp = depth < kMaxDepth ? pending[depth] : none;
    c->silent = len == 0;
    // A cursor's query is listed in V$SQL as its DECLARE statement.
    const uint32 hv = declareHash ? declareHash : tavo_statement_hash(qd->plannedstmt->queryId, text, len);
    declareHash = 0;
    if (!c->silent)
        writeParse(c, text, len, hv, pp);
    pp = PendingParse{};
    c->select = qd->operation == CMD_SELECT;
    const int64 cpu = cpuMicros() - c0, ela = nowMicros() - t0, reads = bufferReads() - r0, gets = bufferGets() - g0;
    if (c->select) {
        if (!c->silent)
            writeCall("EXEC", c, cpu, ela, reads, gets, 0);
    } else {
        c->cpu = cpu;
        c->ela = ela;
        c->reads = reads;
        c->gets = gets;
    }
    flush();
}

void tvExecutorRun(QueryDesc *qd, ScanDirection direction, uint64 count, bool executeOnce)
{
    Cursor *c = active ? findCursor(qd) : nullptr;
    if (!c) {
        if (prevExecutorRun)
            prevExecutorRun(qd, direction, count, executeOnce);
        else
            standard_ExecutorRun(qd, direction, count, executeOnce);
        return;
    }
    const int64 c0 = cpuMicros(), t0 = nowMicros(), r0 = bufferReads(), g0 = bufferGets();
    ++depth;
    PG_TRY();
    {
        if (prevExecutorRun)
            prevExecutorRun(qd, direction, count, executeOnce);
        else
            standard_ExecutorRun(qd, direction, count, executeOnce);
    }
    PG_CATCH();
    {
        --depth;
        PG_RE_THROW();
    }
    PG_END_TRY();
    --depth;
    // The cursor may have been forgotten by a nested commit.
    c = active ? findCursor(qd) : nullptr;
    if (!c)
        return;
    const int64 cpu = cpuMicros() - c0, ela = nowMicros() - t0, reads = bufferReads() - r0, gets = bufferGets() - g0;
    if (c->select) {
        if (!c->silent)
            writeCall("FETCH", c, cpu, ela, reads, gets, qd->estate->es_processed); // counted per run
        flush();
    } else {
        c->cpu += cpu;
        c->ela += ela;
        c->reads += reads;
        c->gets += gets;
    }
}

void tvExecutorFinish(QueryDesc *qd)
{
    Cursor *c = active ? findCursor(qd) : nullptr;
    if (!c) {
        if (prevExecutorFinish)
            prevExecutorFinish(qd);
        else
            standard_ExecutorFinish(qd);
        return;
    }
    const int64 c0 = cpuMicros(), t0 = nowMicros(), r0 = bufferReads(), g0 = bufferGets();
    ++depth;
    PG_TRY();
    {
        if (prevExecutorFinish)
            prevExecutorFinish(qd);
        else
            standard_ExecutorFinish(qd);
    }
    PG_CATCH();
    {
        --depth;
        PG_RE_THROW();
    }
    PG_END_TRY();
    --depth;
    c = active ? findCursor(qd) : nullptr;
    if (c && !c->select) {
        c->cpu += cpuMicros() - c0;
        c->ela += nowMicros() - t0;
        c->reads += bufferReads() - r0;
        c->gets += bufferGets() - g0;
    }
}

void tvExecutorEnd(QueryDesc *qd)
{
    Cursor *c = active ? findCursor(qd) : nullptr;
    // Catalog names only while the transaction is sound (not in an abort's portal cleanup).
    if (c && !c->silent && IsTransactionState()) {
        if (!c->select)
            writeCall("EXEC", c, c->cpu, c->ela, c->reads, c->gets, qd->estate ? qd->estate->es_processed : 0);
        writeStat(c, qd);
        flush();
    }
    if (c)
        closeCursor(c);
    if (prevExecutorEnd)
        prevExecutorEnd(qd);
    else
        standard_ExecutorEnd(qd);
}

// Statements that are the client's handling of a cursor or a transaction, not a statement
// of their own: their queries are traced where they run.
bool ownStatement(const Node *stmt)
{
    switch (nodeTag(stmt)) {
    case T_DeclareCursorStmt:
    case T_FetchStmt:
    case T_ClosePortalStmt:
    case T_ExecuteStmt:
    case T_PrepareStmt:
    case T_DeallocateStmt:
    case T_TransactionStmt:
    case T_VariableSetStmt:
    case T_VariableShowStmt:
    case T_DiscardStmt:
        return false;
    default:
        return true;
    }
}

void tvProcessUtility(PlannedStmt *pstmt, const char *queryString, bool readOnlyTree, ProcessUtilityContext context,
                      ParamListInfo params, QueryEnvironment *queryEnv, DestReceiver *dest, QueryCompletion *qc)
{
    if (depth == 0)
        refresh();
    const Node *stmt = pstmt->utilityStmt;
    if (active && IsA(stmt, TransactionStmt)) {
        const TransactionStmtKind kind = reinterpret_cast<const TransactionStmt *>(stmt)->kind;
        if (kind == TRANS_STMT_BEGIN || kind == TRANS_STMT_START)
            explicitBlock = true;
    }
    const bool own = active && ownStatement(stmt);
    if (active && IsA(stmt, DeclareCursorStmt))
        declareHash = uint32(pstmt->queryId & 0xFFFFFFFFu);
    Cursor *c = own ? openCursor(pstmt) : nullptr;
    int64 c0 = 0, t0 = 0, r0 = 0, g0 = 0;
    if (c) {
        const char *text;
        int len;
        statementText(queryString, pstmt->stmt_location, pstmt->stmt_len, &text, &len);
        PendingParse parsed{};
        parsed.planned = true;
        writeParse(c, text, len, tavo_statement_hash(pstmt->queryId, text, len), parsed);
        flush();
        c0 = cpuMicros();
        t0 = nowMicros();
        r0 = bufferReads();
        g0 = bufferGets();
    }
    if (own)
        ++depth;
    PG_TRY();
    {
        if (prevProcessUtility)
            prevProcessUtility(pstmt, queryString, readOnlyTree, context, params, queryEnv, dest, qc);
        else
            standard_ProcessUtility(pstmt, queryString, readOnlyTree, context, params, queryEnv, dest, qc);
    }
    PG_CATCH();
    {
        if (own && depth > 0)
            --depth;
        declareHash = 0;
        PG_RE_THROW();
    }
    PG_END_TRY();
    if (own && depth > 0)
        --depth;
    declareHash = 0;
    // A CALL that committed inside has forgotten its cursor with the transaction.
    if (c && active && (c = findCursor(pstmt))) {
        writeCall("EXEC", c, cpuMicros() - c0, nowMicros() - t0, bufferReads() - r0, bufferGets() - g0,
                  qc ? qc->nprocessed : 0);
        flush();
        closeCursor(c);
    }
}

// XCTEND at the end of a transaction the session began or that changed data; a single
// reading statement's own transaction is no call of the client's.
void xactCallback(XactEvent event, void *)
{
    if (!active)
        return;
    const bool commit = event == XACT_EVENT_COMMIT || event == XACT_EVENT_PARALLEL_COMMIT;
    const bool abort = event == XACT_EVENT_ABORT || event == XACT_EVENT_PARALLEL_ABORT;
    if (!commit && !abort)
        return;
    const bool wrote = TransactionIdIsValid(GetTopTransactionIdIfAny());
    const bool began = explicitBlock;
    explicitBlock = false;
    if (wrote || began) {
        char line[64];
        const int n = snprintf(line, sizeof line, "XCTEND rlbk=%d, rd_only=%d\n", abort ? 1 : 0, wrote ? 0 : 1);
        if (out && out->len > 0)
            flush();
        writeAll(line, size_t(n));
    } else if (out) {
        flush();
    }
    // The transaction's executors are gone, normally or by the abort.
    ncursors = 0;
    if (abort) {
        depth = 0;
        memset(pending, 0, sizeof pending);
        if (out)
            resetStringInfo(out);
    }
}

// Cursors of a subtransaction that failed never reach ExecutorEnd.
void subxactCallback(SubXactEvent event, SubTransactionId mySubid, SubTransactionId, void *)
{
    if (!active || event != SUBXACT_EVENT_ABORT_SUB)
        return;
    for (int i = ncursors - 1; i >= 0; --i)
        if (cursors[i].subxact >= mySubid)
            closeCursor(&cursors[i]);
}

void shmemRequest()
{
    if (prevShmemRequest)
        prevShmemRequest();
    RequestAddinShmemSpace(sharedSize());
}

void shmemStartup()
{
    if (prevShmemStartup)
        prevShmemStartup();
    LWLockAcquire(AddinShmemInitLock, LW_EXCLUSIVE);
    bool found = false;
    shared = static_cast<TraceState *>(ShmemInitStruct("tavo_ora sql trace", sharedSize(), &found));
    if (!found) {
        shared->nslots = MaxBackends;
        for (int i = 0; i < MaxBackends; ++i) {
            pg_atomic_init_u32(&slotAt(i)->tracedPid, 0);
            SpinLockInit(&slotAt(i)->mutex);
        }
    }
    LWLockRelease(AddinShmemInitLock);
}

} // namespace

void tavo_trace_init()
{
    if (!process_shared_preload_libraries_in_progress)
        return;
    prevShmemRequest = shmem_request_hook;
    shmem_request_hook = shmemRequest;
    prevShmemStartup = shmem_startup_hook;
    shmem_startup_hook = shmemStartup;
    prevPlanner = planner_hook;
    planner_hook = tvPlanner;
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
    RegisterSubXactCallback(subxactCallback, nullptr);
}

// sys.ora_trace_switch(pid, sid, serial, on, dir, instance): switches the trace of the
// backend with that pid on or off; it takes effect when that backend's next statement
// starts. False when no backend of this server has the pid (or the module is not preloaded).
extern "C" Datum ora_trace_switch(PG_FUNCTION_ARGS)
{
    const int pid = PG_GETARG_INT32(0);
    const int sid = PG_GETARG_INT32(1);
    const int serial = PG_GETARG_INT32(2);
    const bool on = PG_GETARG_BOOL(3);
    char *dir = text_to_cstring(PG_GETARG_TEXT_PP(4));
    char *instance = text_to_cstring(PG_GETARG_TEXT_PP(5));
    if (!shared)
        PG_RETURN_BOOL(false);
    // The name becomes part of a file name: letters, digits, "_" and "$" only, lower case.
    for (char *p = instance; *p; ++p) {
        *p = char(pg_tolower(static_cast<unsigned char>(*p)));
        if (!isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '$')
            ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE), errmsg("invalid instance name for a trace file")));
    }
    if (strlen(instance) >= size_t(kInstanceBytes) || strlen(dir) >= size_t(MAXPGPATH - kInstanceBytes - 32))
        ereport(ERROR, (errcode(ERRCODE_NAME_TOO_LONG), errmsg("trace file name too long")));
    PGPROC *proc = BackendPidGetProc(pid);
    if (!proc || proc->backendId == InvalidBackendId || proc->backendId > shared->nslots)
        PG_RETURN_BOOL(false);
    TraceSlot *s = slotAt(proc->backendId - 1);
    SpinLockAcquire(&s->mutex);
    s->sid = sid;
    s->serial = serial;
    strlcpy(s->instance, instance, sizeof s->instance);
    strlcpy(s->dir, dir, sizeof s->dir);
    SpinLockRelease(&s->mutex);
    pg_memory_barrier();
    pg_atomic_write_u32(&s->tracedPid, on ? uint32(pid) : 0u);
    PG_RETURN_BOOL(true);
}
