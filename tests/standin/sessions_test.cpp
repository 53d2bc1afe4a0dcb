// V$SESSION, V$SQL and the kill: what a DBA sees of other sessions, what an
// ordinary user is refused, and ALTER SYSTEM KILL SESSION on real backends.
#include "standin_database.h"
#include "tests/standin/pg.h"

#include <gtest/gtest.h>
#include <chrono>
#include <thread>

using namespace tavo::test;

namespace {

class StandinSessions : public ::testing::Test {
protected:
    StandinDatabase db;

    std::unique_ptr<Pg> logOn(const char *user, const char *program, const char *machine)
    {
        auto c = std::make_unique<Pg>(db.conninfo(user, StandinDatabase::password(user)));
        EXPECT_TRUE(c->ok()) << c->error();
        c->query("SELECT sys.ora_logon($1, $2, $3, $4)", {std::string("os_") + user, machine, "pts/7", program});
        return c;
    }

    // Starts a statement that keeps running on c until cancelled.
    static void startRunning(Pg &c, const std::string &sql)
    {
        ASSERT_EQ(PQsendQuery(c.raw(), sql.c_str()), 1) << c.error();
    }
    static void cancelRunning(Pg &c)
    {
        PGcancel *cancel = PQgetCancel(c.raw());
        char err[256];
        PQcancel(cancel, err, sizeof err);
        PQfreeCancel(cancel);
        while (PGresult *r = PQgetResult(c.raw()))
            PQclear(r);
    }
    // Waits until the backend of pid runs a statement (pg_stat_activity, read as superuser, says so).
    void waitActive(int pid)
    {
        Pg observer(db.superConninfo());
        for (int i = 0; i < 500; ++i) {
            if (observer.value("SELECT state FROM pg_stat_activity WHERE pid = $1", {std::to_string(pid)}) == "active")
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "backend " << pid << " never became active";
    }
};

TEST_F(StandinSessions, DbaSeesOtherUsersSessionsWithTheirClientIdentity)
{
    ASSERT_TRUE(db.ok());
    auto dba = logOn("DARV", "TAVO_MON.EXE", "ADMINPC");
    auto other = logOn("PLOMEK", "tavo_sql", "CLERKPC");
    const auto rows = dba->query(
        "SELECT sid, username, program, machine, osuser, terminal, status, \"serial#\", \"user#\", schemaname, type "
        "FROM v$session WHERE sid IN ($1, $2) ORDER BY username",
        {std::to_string(dba->pid()), std::to_string(other->pid())});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(*rows[0][1], "DARV");
    EXPECT_EQ(*rows[0][2], "TAVO_MON.EXE");
    EXPECT_EQ(*rows[0][3], "ADMINPC");
    EXPECT_EQ(*rows[0][6], "ACTIVE"); // its own session runs this query
    EXPECT_EQ(*rows[1][1], "PLOMEK");
    EXPECT_EQ(*rows[1][2], "tavo_sql");
    EXPECT_EQ(*rows[1][3], "CLERKPC");
    EXPECT_EQ(*rows[1][4], "os_PLOMEK");
    EXPECT_EQ(*rows[1][5], "pts/7");
    EXPECT_EQ(*rows[1][6], "INACTIVE");
    EXPECT_EQ(*rows[1][9], "PLOMEK");
    EXPECT_EQ(*rows[1][10], "USER");
    // USER# is the user's id in DBA_USERS; SERIAL# is stable for the backend.
    EXPECT_EQ(*rows[1][8], dba->value("SELECT user_id FROM dba_users WHERE username = 'PLOMEK'"));
    EXPECT_EQ(*rows[1][7], dba->value("SELECT \"serial#\" FROM v$session WHERE sid = $1", {std::to_string(other->pid())}));
    // V$PROCESS is found through PADDR, as the monitor reads the server pid.
    EXPECT_EQ(dba->value("SELECT p.spid FROM v$process p, v$session s WHERE p.addr = rawtohex(s.paddr) AND s.sid = $1",
                         {std::to_string(other->pid())}),
              std::to_string(other->pid()));
    // The detail views of the session list.
    EXPECT_EQ(dba->value("SELECT count(*) FROM v$sess_io WHERE sid = $1", {std::to_string(other->pid())}), "1");
    EXPECT_NE(dba->value("SELECT count(*) FROM v$sesstat sess, v$sysstat sys WHERE sess.sid = $1 "
                         "AND sys.\"statistic#\" = sess.\"statistic#\"",
                         {std::to_string(other->pid())}),
              "0");
}

TEST_F(StandinSessions, OrdinaryUserIsRefusedAndNeverSeesAnotherUsersStatement)
{
    ASSERT_TRUE(db.ok());
    auto dba = logOn("DARV", "TAVO_MON.EXE", "ADMINPC");
    auto clerk = logOn("PLOMEK", "tavo_sql", "CLERKPC");
    // A statement of another user that holds a secret literal while it runs.
    startRunning(*dba, "SELECT pg_sleep(60), 'SECRET-TEXT-4711'");
    waitActive(dba->pid());
    for (const char *view : {"v$session", "gv$session", "v$sql", "v$sqlarea", "v$process", "v$sesstat", "v$sess_io"}) {
        SCOPED_TRACE(view);
        const PgError e = clerk->failure(std::string("SELECT * FROM ") + view);
        EXPECT_EQ(e.message, "ORA-00942: table or view does not exist");
    }
    // Nor through PostgreSQL's own views.
    EXPECT_EQ(clerk->value("SELECT count(*) FROM pg_stat_activity WHERE query LIKE '%SECRET' || '-TEXT%'"), "0");
    EXPECT_EQ(clerk->failure("SELECT count(*) FROM pgss.pg_stat_statements").sqlstate, "42501");
    // Nor by calling the functions behind the views.
    EXPECT_EQ(clerk->failure("SELECT * FROM sys.ora_sessions_raw()").message, "ORA-00942: table or view does not exist");
    cancelRunning(*dba);
}

TEST_F(StandinSessions, SqlHashValueOfARunningStatementFindsItInVSql)
{
    ASSERT_TRUE(db.ok());
    Pg super(db.superConninfo());
    ASSERT_TRUE(super.ok()) << super.error();
    // Statements of different shapes until one hash is below and one above 2^31:
    // the hash is the low 32 bits of PostgreSQL's query id, shown by EXPLAIN VERBOSE.
    std::string low, high;
    for (int n = 0; n < 64 && (low.empty() || high.empty()); ++n) {
        std::string sql = "SELECT pg_sleep(60)";
        for (int i = 0; i < n; ++i)
            sql += ", " + std::to_string(i);
        std::string id;
        for (const auto &row : super.query("EXPLAIN (VERBOSE, COSTS OFF) " + sql))
            if (row[0] && row[0]->rfind("Query Identifier: ", 0) == 0)
                id = row[0]->substr(18);
        ASSERT_FALSE(id.empty());
        const auto hash = static_cast<unsigned long long>(std::stoll(id)) & 0xffffffffULL;
        (hash > 2147483647ULL ? high : low) = sql;
    }
    ASSERT_FALSE(low.empty());
    ASSERT_FALSE(high.empty());
    auto dba = logOn("SYSTEM", "TAVO_MON.EXE", "ADMINPC");
    for (const std::string &sql : {low, high}) {
        SCOPED_TRACE(sql);
        auto runner = logOn("TAVO_UTIL", "tavo_sql", "PC2");
        startRunning(*runner, sql);
        waitActive(runner->pid());
        const std::string hash =
            dba->value("SELECT sql_hash_value FROM v$session WHERE sid = $1", {std::to_string(runner->pid())});
        ASSERT_FALSE(hash.empty());
        EXPECT_EQ(std::stoll(hash) > 2147483647LL, sql == high);
        EXPECT_EQ(dba->value("SELECT sql_text FROM v$sql WHERE hash_value = $1", {hash}), sql);
        EXPECT_EQ(dba->value("SELECT count(*) FROM v$sqlarea WHERE hash_value = $1 AND users_executing = 1", {hash}), "1");
        cancelRunning(*runner);
    }
}

TEST_F(StandinSessions, DbaKillsASessionBySidAndSerial)
{
    ASSERT_TRUE(db.ok());
    auto dba = logOn("DARV", "TAVO_MON.EXE", "ADMINPC");
    auto victim = logOn("PLOMEK", "tavo_sql", "CLERKPC");
    const std::string sid = std::to_string(victim->pid());
    const std::string serial = dba->value("SELECT \"serial#\" FROM v$session WHERE sid = $1", {sid});
    ASSERT_FALSE(serial.empty());

    // A wrong SERIAL# names no session: refused, and the victim lives on.
    const std::string wrong = std::to_string(std::stoi(serial) % 65535 + 1);
    EXPECT_EQ(dba->failure("SELECT sys.ora_ddl($1)", {"ALTER SYSTEM KILL SESSION '" + sid + "," + wrong + "'"}).message,
              "ORA-00030: User session ID does not exist.");
    EXPECT_EQ(victim->value("SELECT 1"), "1");

    // An ordinary user may not kill.
    auto clerk = logOn("MONUSER", "tavo_sql", "PC3");
    EXPECT_EQ(clerk->failure("SELECT sys.ora_ddl($1)", {"ALTER SYSTEM KILL SESSION '" + sid + "," + serial + "'"}).message,
              "ORA-01031: insufficient privileges");
    EXPECT_EQ(victim->value("SELECT 1"), "1");

    // Nor kill itself.
    EXPECT_EQ(dba->failure("SELECT sys.ora_ddl($1)", {"ALTER SYSTEM KILL SESSION '" + std::to_string(dba->pid()) + ","
                                                          + dba->value("SELECT \"serial#\" FROM v$session WHERE sid = "
                                                                       "pg_backend_pid()")
                                                          + "' IMMEDIATE"})
                  .message,
              "ORA-00027: cannot kill current session");

    dba->query("SELECT sys.ora_ddl($1)", {"ALTER SYSTEM KILL SESSION '" + sid + "," + serial + "' IMMEDIATE"});
    EXPECT_EQ(dba->value("SELECT count(*) FROM v$session WHERE sid = $1", {sid}), "0");
    // The victim's next call finds its connection gone, with the termination notice.
    PgError e;
    EXPECT_FALSE(victim->tryQuery("SELECT 1", {}, &e).has_value());
    EXPECT_NE(PQstatus(victim->raw()), CONNECTION_OK);
}

TEST_F(StandinSessions, SqlTraceStateIsRecordedPerSession)
{
    ASSERT_TRUE(db.ok());
    auto dba = logOn("DARV", "TAVO_MON.EXE", "ADMINPC");
    auto other = logOn("PLOMEK", "tavo_sql", "CLERKPC");
    const std::string sid = std::to_string(other->pid());
    const std::string serial = dba->value("SELECT \"serial#\" FROM v$session WHERE sid = $1", {sid});
    dba->query("SELECT \"sys$dbms_system\".set_sql_trace_in_session($1, $2, true)", {sid, serial});
    EXPECT_EQ(dba->value("SELECT sql_trace FROM v$session WHERE sid = $1", {sid}), "ENABLED");
    dba->query("SELECT \"sys$dbms_system\".set_sql_trace_in_session($1, $2, false)", {sid, serial});
    EXPECT_EQ(dba->value("SELECT sql_trace FROM v$session WHERE sid = $1", {sid}), "DISABLED");
    EXPECT_EQ(dba->failure("SELECT \"sys$dbms_system\".set_sql_trace_in_session($1, 0, true)", {sid}).message,
              "ORA-00030: User session ID does not exist.");
    EXPECT_EQ(other->failure("SELECT \"sys$dbms_system\".set_sql_trace_in_session($1, $2, true)", {sid, serial}).sqlstate,
              "42501");
}

} // namespace

// The monitor's session list opens on its first row, often a background process: each
// session it lists has its statistics and its I/O row, a background process's counters zero.
TEST_F(StandinSessions, EverySessionOfVSessionHasItsStatisticsAndIoRow)
{
    ASSERT_TRUE(db.ok());
    auto dba = logOn("DARV", "TAVO_MON.EXE", "ADMINPC");
    auto other = logOn("PLOMEK", "tavo_sql", "CLERKPC");
    // One statement: the sessions are read from one snapshot of the server's activity.
    const auto rows = dba->query(
        "SELECT s.type, count(*), "
        "       count(*) FILTER (WHERE (SELECT count(*) FROM v$sesstat t WHERE t.sid = s.sid) "
        "                              = (SELECT count(*) FROM v$statname)), "
        "       count(*) FILTER (WHERE (SELECT count(*) FROM v$sess_io i WHERE i.sid = s.sid) = 1), "
        "       count(*) FILTER (WHERE (SELECT i.block_gets + i.consistent_gets + i.physical_reads + i.block_changes "
        "                                      + i.consistent_changes FROM v$sess_io i WHERE i.sid = s.sid) = 0) "
        "  FROM v$session s GROUP BY s.type ORDER BY s.type");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(*rows[0][0], "BACKGROUND");
    EXPECT_NE(*rows[0][1], "0");
    EXPECT_EQ(*rows[0][2], *rows[0][1]) << "background sessions with all their statistics";
    EXPECT_EQ(*rows[0][3], *rows[0][1]) << "background sessions with their I/O row";
    EXPECT_EQ(*rows[0][4], *rows[0][1]) << "background sessions with zero I/O";
    EXPECT_EQ(*rows[1][0], "USER");
    EXPECT_EQ(*rows[1][2], *rows[1][1]) << "user sessions with all their statistics";
    EXPECT_EQ(*rows[1][3], *rows[1][1]) << "user sessions with their I/O row";
    // The user sessions' own counters stay theirs: the querying session has read blocks.
    EXPECT_NE(dba->value("SELECT consistent_gets + physical_reads FROM v$sess_io WHERE sid = $1",
                         {std::to_string(dba->pid())}),
              "0");
}
