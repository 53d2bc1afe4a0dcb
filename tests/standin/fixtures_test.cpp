// The business and tools schemas the programs expect on the server: DARV,
// TAVO_UTIL, PLOMEK with their packages, tables and routines.
#include "standin_database.h"
#include "tests/standin/pg.h"

#include <gtest/gtest.h>

using namespace tavo::test;

namespace {

// Runs the statements that client programs send against the ready-made DARV, TAVO_UTIL and PLOMEK
// objects and checks the rows, messages and error codes that come back. Each test has its own
// StandinDatabase and opens sessions with as(). Several tests hold two sessions at once, to tell
// what belongs to one session, such as package state, from what all share, such as sequence
// numbers and the status of the rollback segments.
class StandinFixtures : public ::testing::Test {
protected:
    StandinDatabase db;
    // Reports a failed log-on without ending the test, and returns the connection in either case.
    std::unique_ptr<Pg> as(const char *user) const
    {
        auto c = std::make_unique<Pg>(db.conninfo(user, StandinDatabase::password(user)));
        EXPECT_TRUE(c->ok()) << c->error();
        return c;
    }
};

TEST_F(StandinFixtures, MurqUsersMarksAdministratorsAndTheLogOnCheckQueryRuns)
{
    ASSERT_TRUE(db.ok());
    auto c = as("MONUSER");
    // The monitor's access check, as the driver sends it (package call as schema owner$pkg).
    const std::string check = "select ctid, USER__ID, USERNAME, USERPSWD, USERDEF1, USERDEF2, USERLACC, USERACCC, USERENAB, "
                              "USERADMI, \"darv$pcktavolog\".USERISVALID(USERDEF1) as UserIsValid from DARV.MURQ_USERS "
                              "where UPPER(USERNAME)=UPPER($1)";
    // The name is given as a user might type it; admin is the USERADMI value expected for it.
    struct Case {
        const char *user;
        const char *admin;
    };
    // The mixed spelling matters: 'darv' and 'monuser' find their rows only because the query
    // applies UPPER to both sides.
    for (const Case &k : {Case{"darv", "1"}, Case{"TAVO_UTIL", "1"}, Case{"MONADMIN", "1"}, Case{"monuser", "0"}}) {
        const auto rows = c->query(check, {k.user});
        ASSERT_EQ(rows.size(), 1u) << k.user;
        // Counted from 0 in the select list, cell 9 is USERADMI and cell 10 is UserIsValid.
        EXPECT_EQ(*rows[0][9], k.admin) << k.user;
        EXPECT_EQ(*rows[0][10], "T") << k.user;
    }
    // PLOMEK can log on to the database but has no row in MURQ_USERS, so the check gives no row at
    // all rather than a '0'.
    EXPECT_TRUE(c->query(check, {"PLOMEK"}).empty());
}

TEST_F(StandinFixtures, GetSequenceNumbersAreNotGivenBackByARollback)
{
    ASSERT_TRUE(db.ok());
    auto c = as("DARV");
    // The start value is not assumed; the test compares each number only with the ones drawn
    // before it.
    const long first = std::stol(c->value("SELECT darv.getsequence('KG000SS0')"));
    c->query("BEGIN");
    const long inTx = std::stol(c->value("SELECT darv.getsequence('KG000SS0')"));
    c->query("ROLLBACK");
    const long after = std::stol(c->value("SELECT darv.getsequence('KG000SS0')"));
    // If the rollback gave numbers back, 'after' could equal inTx. Drawing 5, then 6 inside the
    // transaction, must be followed by something above 6.
    EXPECT_GT(inTx, first);
    EXPECT_GT(after, inTx);
    // Another session gets its own numbers; a table without a sequence of its own too.
    auto other = as("PLOMEK");
    // Both sessions draw from the same sequence, so PLOMEK's number lies above the last one DARV
    // got.
    EXPECT_GT(std::stol(other->value("SELECT darv.getsequence('KG000SS0')")), after);
    // An unknown table name must not raise an error, and its numbers have to rise from call to
    // call too.
    const long a = std::stol(other->value("SELECT darv.getsequence('NO_SUCH_TABLE')"));
    EXPECT_GT(std::stol(other->value("SELECT darv.getsequence('NO_SUCH_TABLE')")), a);
}

TEST_F(StandinFixtures, GetUserReturnsWhatInitParamSetInTheSameSession)
{
    ASSERT_TRUE(db.ok());
    auto c = as("DARV");
    // This session never calls initparam, so it shows later that DARV's calls do not reach it.
    auto other = as("TAVO_UTIL");
    EXPECT_EQ(c->value("SELECT \"darv$pcklogparam\".getuser()"), "DARV"); // not initialised: the user
    c->query("BEGIN");
    // The name is passed in lower case and comes back as VLK, so it is folded on the way.
    c->query("SELECT \"darv$pcklogparam\".initparam($1)", {"vlk"});
    c->query("ROLLBACK");
    // Package state is the session's, and outlives a rollback.
    EXPECT_EQ(c->value("SELECT \"darv$pcklogparam\".getuser()"), "VLK");
    // A second call replaces the name that the first one set.
    c->query("SELECT \"darv$pcklogparam\".initparam('ANA')");
    EXPECT_EQ(c->value("SELECT \"darv$pcklogparam\".getuser()"), "ANA");
    EXPECT_EQ(other->value("SELECT \"darv$pcklogparam\".getuser()"), "TAVO_UTIL");
    EXPECT_EQ(other->value("SELECT \"darv$pcklogparam\".canuselargerb()"), "D");
    // The package's row in ALL_OBJECTS, as the workbench checks it before InitParam.
    EXPECT_EQ(other->value("SELECT string_agg(object_type || ':' || status, ',' ORDER BY object_type) FROM all_objects "
                           "WHERE owner = 'DARV' AND object_name = 'PCKLOGPARAM'"),
              "PACKAGE:VALID,PACKAGE BODY:VALID");
}

TEST_F(StandinFixtures, Pr107ParGivesParameterValuesByKey)
{
    ASSERT_TRUE(db.ok());
    auto c = as("PLOMEK");
    EXPECT_EQ(c->value("SELECT VAL1_107 FROM DARV.PR107PAR WHERE ATTR_007 = $1 AND STAT_107 = '1'", {"aiCity"}),
              "1000 Ljubljana");
    // Counting matters here, since value() returns the first row without complaint when there are
    // several.
    EXPECT_EQ(c->value("SELECT count(*) FROM DARV.PR107PAR WHERE ATTR_007 = 'aiOrganization'"), "1");
}

TEST_F(StandinFixtures, ScriptStoreHasItsOptionalColumnsIndexAndFilterFunction)
{
    ASSERT_TRUE(db.ok());
    auto c = as("DARV");
    EXPECT_EQ(c->value("select count(*) from all_tab_columns where owner='TAVO_UTIL' and table_name='TAVO_EXS' "
                       "and column_name in ('SCRIPT_OWNER','SCRIPT_DATE')"),
              "2");
    EXPECT_EQ(c->value("SELECT data_type FROM all_tab_columns WHERE owner = 'TAVO_UTIL' AND table_name = 'TAVO_EXS' "
                       "AND column_name = 'SCRIPT_CONT'"),
              "LONG");
    EXPECT_EQ(c->value("SELECT count(*) FROM all_objects WHERE owner = 'TAVO_UTIL' AND object_name = 'TAVO_EX1' "
                       "AND object_type = 'INDEX'"),
              "1");
    // The first line takes 27 characters with its line end, so the marker starts at offset 5027. A
    // filter that read only the first few thousand characters would miss it.
    const std::string longText = "CREATE TABLE x (a NUMBER)\r\n" + std::string(5000, ' ') + "-- marker Zeta\r\n";
    // Both rows belong to S1 and differ in their counter, which the cases below use to name the
    // rows found.
    c->query("insert into TAVO_UTIL.TAVO_EXS (script_name,script_counter,script_stat,script_cont,script_err,script_owner,"
             "script_date) values ('S1', 1, 'N', $1, null, 'DARV', localtimestamp(0)), ('S1', 2, 'N', 'DROP TABLE x', "
             "null, 'DARV', localtimestamp(0))",
             {longText});
    struct Case {
        const char *filter;
        const char *counters;
    };
    // 'zeta' finds 'Zeta', so case is ignored, and the % in 'CREATE%NUMBER' works as a wildcard.
    // TABLE occurs in both scripts and gives "1,2". For 'nothing' string_agg runs over no rows and
    // returns NULL, which value() turns into "".
    for (const Case &k : {Case{"zeta", "1"}, Case{"DROP", "2"}, Case{"TABLE", "1,2"}, Case{"CREATE%NUMBER", "1"},
                          Case{"nothing", ""}}) {
        EXPECT_EQ(c->value("SELECT string_agg(script_counter::text, ',' ORDER BY script_counter) FROM TAVO_UTIL.TAVO_EXS "
                           "exs WHERE script_name = 'S1' AND tavo_util.getMemoFiltExs(exs.ctid::text, $1) = 'T'",
                           {k.filter}),
                  k.counters)
            << k.filter;
    }
    // A well-formed row id without a row, and below it text that is no row id, must both answer
    // 'F'. An error would abort the whole query that uses the function as a filter.
    EXPECT_EQ(c->value("SELECT tavo_util.getmemofiltexs('(999,1)', 'x')"), "F");
    EXPECT_EQ(c->value("SELECT tavo_util.getmemofiltexs('not a rowid', 'x')"), "F");
}

TEST_F(StandinFixtures, ToolTablesExistWithTheirColumns)
{
    ASSERT_TRUE(db.ok());
    auto c = as("MONUSER");
    // The columns are listed in column_id order, so a table with the right columns in another
    // order fails as well.
    struct Case {
        const char *table;
        const char *columns;
    };
    for (const Case &k : {
             Case{"TAVO_INSTALATIONS", "USERINDEX,INSTANCE,USER_DARV,PASS_DARV,USER_PLOMEK,PASS_PLOMEK,LASTSCRIPTSTATUS,"
                                       "LASTSCRIPTDATE,USERNAME,FULLNAME,LASTSCRIPTERRORS"},
             Case{"TAVO_INST_USERS", "USERNAME,USERINDEX"},
             Case{"VELKORASYS", "SYSSPREM,SYSVRED,SYSOPIS"},
             Case{"TAVO_HIST", "HIST_ZPST,HIST_UKAZ,HIST_USER"},
             Case{"TAVO_RFS", "DATUMRFS,USER_RFS,VRSTARFS,NAPAKERFS,IZVAJARFS"},
         }) {
        EXPECT_EQ(c->value("SELECT string_agg(column_name, ',' ORDER BY column_id) FROM all_tab_columns "
                           "WHERE owner = 'TAVO_UTIL' AND table_name = $1",
                           {k.table}),
                  k.columns)
            << k.table;
    }
    // The tools' tables are written by every administrator's session.
    c->query("insert into tavo_util.tavo_rfs (datumrfs,user_rfs,vrstarfs,napakerfs,izvajarfs) values "
             "(localtimestamp(0), 'MONUSER', 'SKS', 'N', 12)");
    // Without a column list the values go in by position: HIST_ZPST, HIST_UKAZ, HIST_USER.
    c->query("insert into tavo_util.tavo_hist values (0, '0', 'MONUSER')");
    EXPECT_EQ(c->value("SELECT count(*) FROM tavo_util.tavo_inst_users WHERE username = 'DARV'"), "1");
    // MONUSER must be able to read PLOMEK's table; without the right the query would raise an
    // error instead of giving 0.
    EXPECT_EQ(c->value("SELECT count(*) FROM plomek.plomba"), "0");
}

TEST_F(StandinFixtures, ActivateLargeRbSwitchesTheRollbackSegmentsAndBack)
{
    ASSERT_TRUE(db.ok());
    auto c = as("TAVO_UTIL");
    // Lists each segment with its status in segment_id order, so one comparison shows the whole
    // switch.
    auto state = [&] {
        return c->value("SELECT string_agg(segment_name || ':' || status, ',' ORDER BY segment_id) FROM dba_rollback_segs");
    };
    // Goes from the name to the number in v$rollname and on to v$rollstat. An offline segment
    // yields no row, so the count is 0 or 1.
    const std::string largeOnline =
        "select count(*) from v$rollstat where usn in (select usn from v$rollname where name = 'LARGERB')";
    EXPECT_EQ(state(), "SYSTEM:ONLINE,RBS01:ONLINE,RBS02:ONLINE,RBS03:ONLINE,RBS04:ONLINE,LARGERB:OFFLINE");
    EXPECT_EQ(c->value(largeOnline), "0");

    auto user = as("MONADMIN"); // any session with EXECUTE on the procedure switches it
    // Bringing LARGERB online takes RBS01 to RBS04 offline in the same call; SYSTEM stays online
    // throughout.
    user->query("SELECT tavo_util.activateLARGERB('LARGERB', 'ONLINE')");
    EXPECT_EQ(state(), "SYSTEM:ONLINE,RBS01:OFFLINE,RBS02:OFFLINE,RBS03:OFFLINE,RBS04:OFFLINE,LARGERB:ONLINE");
    EXPECT_EQ(c->value(largeOnline), "1");
    // The two names left are the online segments, SYSTEM and LARGERB.
    EXPECT_EQ(c->value("SELECT count(*) FROM v$rollname"), "2");

    // The segment name is accepted in lower case too, and OFFLINE brings the four ordinary
    // segments back.
    user->query("SELECT tavo_util.activateLARGERB('largerb', 'OFFLINE')");
    EXPECT_EQ(state(), "SYSTEM:ONLINE,RBS01:ONLINE,RBS02:ONLINE,RBS03:ONLINE,RBS04:ONLINE,LARGERB:OFFLINE");
    EXPECT_EQ(c->value(largeOnline), "0");

    EXPECT_EQ(user->failure("SELECT tavo_util.activateLARGERB('NO_SUCH', 'ONLINE')").message,
              "ORA-01534: rollback segment 'NO_SUCH' doesn't exist");
    // rfind with position 0 returns 0 only if the message starts with this prefix; the rest of the
    // text is left open.
    EXPECT_EQ(user->failure("SELECT tavo_util.activateLARGERB('LARGERB', 'SIDEWAYS')").message.rfind("ORA-20001: ", 0), 0u);
    // The catalog itself is not writable by users.
    EXPECT_EQ(user->failure("SELECT sys.ora_set_rollback_segment('LARGERB', 'ONLINE')").sqlstate, "42501");
}

} // namespace
