// Translated statements run for real on the stand-in: each rewrite must give what Oracle
// would give, on a database cloned from the template, through plain libpq.
#include "oracle/translator/translator.h"
#include "standin_database.h"
#include "tests/oracle/translator/pg_helpers.h"

#include <QFile>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace tavo::ora::tr;
using tavo::test::StandinDatabase;

namespace {

using Conn = tavo::test::PgConn;
using Result = tavo::test::PgResult;
using tavo::test::outcome;

// Each test gets a fresh fixture, and with it its own StandinDatabase, a session as DARV and a
// translation context. run() sends Oracle text through translate() and then to the server; value()
// sends PostgreSQL text as it is, to prepare data or check the catalog behind the translator's
// back. Both use the same session and return outcome()'s string, so an expectation is one string
// that covers rows, counts and errors alike.
class TranslatorDb : public ::testing::Test {
protected:
    // The ASSERTs matter here: a fatal failure in SetUp keeps googletest from running the test
    // body, so no test works on a missing connection or package.
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        // The session is DARV's, so the unqualified tables the tests create are found again as
        // darv.t_emp and the like. reset() swaps the handle and keeps PQfinish as its deleter.
        conn.reset(PQconnectdb(db.conninfo(QStringLiteral("DARV"), StandinDatabase::password(QStringLiteral("DARV"))).c_str()));
        ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
        // A second, superuser session that lives until the end of SetUp. The package goes in
        // through it and is committed before DARV's session looks for it.
        Conn super(PQconnectdb(db.superConninfo().c_str()), &PQfinish);
        ASSERT_EQ(PQstatus(super.get()), CONNECTION_OK);
        // A package of DARV as the server keeps it: schema owner$pkg holding its functions.
        Result r(PQexec(super.get(),
                        "CREATE SCHEMA darv$pckt AUTHORIZATION darv;"
                        "CREATE FUNCTION darv$pckt.canuse() RETURNS integer LANGUAGE sql AS 'SELECT 1';"
                        "CREATE FUNCTION darv$pckt.twice(x numeric) RETURNS numeric LANGUAGE sql AS 'SELECT x * 2';"
                        "GRANT USAGE ON SCHEMA darv$pckt TO PUBLIC;"),
                 &PQclear);
        // The four commands go as one simple query, which the server runs as a single transaction.
        // PQexec returns the last result, or the error that stopped the rest, so this one check
        // covers them all.
        ASSERT_EQ(PQresultStatus(r.get()), PGRES_COMMAND_OK) << PQresultErrorMessage(r.get());
        // Lower case, as PostgreSQL folds unquoted names; the schema darv$pckt above is stored
        // that way too.
        ctx.currentSchema = QStringLiteral("darv");
        // Answers from the live catalog: owner darv and name pckt are joined to darv$pckt and
        // looked up as a schema. The comparison is case-sensitive, so both parts must arrive in
        // lower case, even for a statement that writes DARV.PCKT. The lambda holds this and uses
        // conn, so ctx must not be used after the fixture is gone.
        ctx.isPackage = [this](const QString &owner, const QString &name) {
            const std::string ns = (owner + u'$' + name).toStdString();
            const char *params[] = {ns.c_str()};
            Result q(PQexecParams(conn.get(), "SELECT 1 FROM pg_namespace WHERE nspname = $1", 1, nullptr, params,
                                  nullptr, nullptr, 0),
                     &PQclear);
            // Schema names are unique, so there is one row or none. A failed query, for example
            // inside an aborted transaction, also has no rows and reads as "not a package".
            return PQntuples(q.get()) == 1;
        };
    }

    // Translates and runs one statement with text binds by name (nullopt = NULL).
    std::string run(const char *oracle, std::vector<std::pair<const char *, std::optional<std::string>>> binds = {})
    {
        const Translation t = translate(QString::fromUtf8(oracle), ctx);
        // A refused statement never reaches the server, and last, lastResult and lastPosition keep
        // the values of the run before. A failure message that prints last.sql next to an "ORA-"
        // result therefore shows the previous statement.
        if (!t.ok)
            return "ORA-" + std::to_string(t.oraCode);
        // One entry for each name in t.binds, in that order, since the server takes parameters by
        // position. The pointers lead into the strings of binds, which is taken by value and so
        // outlives the call below.
        std::vector<const char *> values;
        for (const QString &name : t.binds) {
            // Stays null, which libpq sends as NULL, when the caller gives nullopt or does not
            // give the name at all.
            const char *v = nullptr;
            for (const auto &b : binds) {
                // The match is exact, so callers write NAME for :name. If a caller gives a name
                // twice, the last value wins; names the statement does not use are ignored.
                if (name == QLatin1String(b.first))
                    v = b.second ? b.second->c_str() : nullptr;
            }
            values.push_back(v);
        }
        const std::string sql = t.sql.toStdString();
        // No parameter types are given, so the server infers them from the statement; values and
        // results travel as text. This protocol accepts a single command, so a translation must
        // not expand into several statements.
        Result r(PQexecParams(conn.get(), sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
                 &PQclear);
        // Kept even if the server reports an error: the tests print last.sql, read last.locks and
        // map error positions back through last.originalOffset().
        last = t;
        lastResult = outcome(r.get());
        // The server counts positions from 1, while originalOffset() is given an offset from 0.
        // Success, or an error without a position, gives -1.
        if (const char *pos = PQresultErrorField(r.get(), PG_DIAG_STATEMENT_POSITION))
            lastPosition = std::stoi(pos) - 1;
        else
            lastPosition = -1;
        return lastResult;
    }

    // Unlike run(), this accepts several statements separated by semicolons; the result is that of
    // the last one, or of the one that failed.
    std::string value(const char *sql)
    {
        Result r(PQexec(conn.get(), sql), &PQclear);
        return outcome(r.get());
    }

    // Must stay declared before conn: members are destroyed in reverse order, so the session is
    // closed before the database object goes.
    StandinDatabase db;
    Conn conn{nullptr, &PQfinish};
    TranslationContext ctx;
    Translation last;
    std::string lastResult;
    // Offset from 0 into last.sql, the translated text, not into the Oracle text.
    int lastPosition = -1;
};

TEST_F(TranslatorDb, OracleDdlMakesPostgresTypes)
{
    // A DDL command has no row count, so outcome() gives a bare "#". The Oracle storage clauses
    // are there to be dropped; PostgreSQL would reject them.
    ASSERT_EQ(run("create table t_emp (id number(10) not null, name varchar2(30 byte), salary number(10,2), "
                  "hired date default sysdate, note clob, pic blob, raw_id raw(16), rid rowid, big long, "
                  "serial# number, constraint t_emp_pk primary key (id) using index tablespace users pctfree 10) "
                  "tablespace users pctfree 10 storage (initial 64k) nologging"),
              "#");
    // Reads the types the server really stored; attnum > 0 leaves out the system columns. DATE
    // becomes timestamp(0) because an Oracle DATE carries a time to the second.
    EXPECT_EQ(value("SELECT string_agg(attname || ' ' || format_type(atttypid, atttypmod), ',' ORDER BY attnum) "
                    "FROM pg_attribute WHERE attrelid = 'darv.t_emp'::regclass AND attnum > 0"),
              "id numeric(10,0),name character varying(30),salary numeric(10,2),"
              "hired timestamp(0) without time zone,note text,pic bytea,raw_id bytea,rid text,big text,serial# numeric");
    EXPECT_EQ(run("alter table t_emp add (extra varchar2(10), extra2 date)"), "#");
    EXPECT_EQ(run("alter table t_emp modify (extra varchar2(20) default 'x', name not null)"), "#");
    // extra was added with 10 characters and must now show 20, still nullable; name keeps its
    // length of 30 and gains NOT NULL. The order by attname puts extra first.
    EXPECT_EQ(value("SELECT format_type(atttypid, atttypmod) || ' ' || attnotnull FROM pg_attribute "
                    "WHERE attrelid = 'darv.t_emp'::regclass AND attname IN ('extra', 'name') ORDER BY attname"),
              "character varying(20) false;character varying(30) true");
    // The maxvalue is beyond 9223372036854775807, the highest a PostgreSQL sequence can hold, so
    // it cannot be passed on unchanged.
    EXPECT_EQ(run("create sequence t_emp_seq start with 100 maxvalue 9999999999999999999999999999 nocache nocycle noorder"), "#");
    // A void call returns one row with one empty field, which outcome() prints as an empty string
    // instead of the "#" of a command.
    EXPECT_EQ(run("create or replace noforce view v_emp as select id, name from t_emp with read only"), ""); // the server's sys.ora_create_view
    EXPECT_EQ(run("create bitmap index t_emp_i on t_emp (name) tablespace users compute statistics"), "#");
    EXPECT_EQ(run("rename v_emp to v_emp2"), "#");
    EXPECT_EQ(run("truncate table t_emp reuse storage"), "#");
    EXPECT_EQ(run("drop table t_emp cascade constraints purge"), "#");
    EXPECT_EQ(value("SELECT count(*) FROM pg_class WHERE relname IN ('t_emp', 'v_emp2')"), "0");
}

TEST_F(TranslatorDb, RewritesRunForReal)
{
    ASSERT_EQ(run("create table t_emp (id number(10) primary key, name varchar2(30), salary number(10,2), "
                  "hired date, serial# number)"),
              "#");
    // The start value fixes the ids of the rows below: the three inserts take 100, 101 and 102.
    ASSERT_EQ(run("create sequence t_emp_seq start with 100 nocache"), "#");
    const std::string uid = value("SELECT oid FROM pg_roles WHERE rolname = 'darv'");
    // Read through conn, the session run() uses too; another connection would have another backend
    // pid.
    const std::string pid = value("SELECT pg_backend_pid()");

    // expect is a std::string because two of the expected values, uid and pid, are known only at
    // run time.
    struct Step {
        const char *name;
        const char *oracle;
        std::vector<std::pair<const char *, std::optional<std::string>>> binds;
        std::string expect;
    };
    // The steps share one table and sequence, so their order matters. The inserts leave 100 Ana
    // with salary 1000.50, 101 Bor with a NULL salary and 102 with a NULL name; hence currval is
    // 102 and the next nextval 103. In bindUsedTwice, LO = 100 gives salary > -900, which Ana
    // alone meets, since a comparison with NULL is not true.
    const std::vector<Step> steps = {
        {"insertWithBinds", "insert into t_emp (id, name, salary, hired, serial#) "
                            "values (t_emp_seq.nextval, :name, :sal, to_date(:d, 'yyyy-mm-dd'), :s)",
         {{"NAME", "Ana"}, {"SAL", "1000.5"}, {"D", "2001-02-03"}, {"S", "7"}}, "#1"},
        {"insertNullBind", "insert into t_emp (id, name, salary) values (t_emp_seq.nextval, :name, :sal)",
         {{"NAME", "Bor"}, {"SAL", std::nullopt}}, "#1"},
        {"emptyStringIsNull", "insert into t_emp (id, name) values (t_emp_seq.nextval, '')", {}, "#1"},
        {"currval", "select t_emp_seq.currval from dual", {}, "102"},
        {"nextvalColumn", "select t_emp_seq.nextval from dual", {}, "103"},
        {"bindUsedTwice", "select id from t_emp where id >= :lo and salary > :lo - 1000 order by id", {{"LO", "100"}}, "100"},
        {"whereEmptyStringFindsNothing", "select count(*) from t_emp where name = ''", {}, "0"},
        {"nullName", "select count(*) from t_emp where name is null", {}, "1"},
        {"hashColumn", "select serial#, SERIAL# from t_emp where id = 100", {}, "7|7"},
        {"quotedUpperNames", "select \"NAME\" from \"DARV\".\"T_EMP\" where \"ID\" = 100", {}, "Ana"},
        {"hintsDropped", "select /*+ INDEX(t_emp) */ count(*) --+ ordered\n from t_emp", {}, "3"},
        {"qQuote", "select q'[it's]' || :x from dual", {{"X", "!"}}, "it's!"},
        {"bindInsideStringIsText", "select ':x' from dual where :y = 1", {{"Y", "1"}}, ":x"},
        {"sysdate", "select count(*) from t_emp where hired < sysdate - 365", {}, "1"},
        {"sysdateIsADate", "select to_char(trunc(sysdate), 'HH24:MI:SS') from dual", {}, "00:00:00"},
        {"systimestamp", "select count(*) from dual where systimestamp > to_date('2000-01-01', 'yyyy-mm-dd')", {}, "1"},
        {"user", "select user from dual", {}, "DARV"},
        {"uid", "select uid from dual", {}, uid},
        {"userenvSession", "select userenv('SESSIONID') from dual", {}, pid},
        {"userenvSchema", "select count(*) from dual where userenv('SCHEMAID') = uid", {}, "1"},
        {"minus", "select id from t_emp minus select id from t_emp where id > 100", {}, "100"},
        {"castOracleTypes", "select cast('12.5' as number(5,1)), cast('2001-02-03' as date) from dual", {},
         "12.5|2001-02-03 00:00:00"},
        {"packageWithOwner", "select DARV.PCKT.CanUse largeRB from dual", {}, "1"},
        {"packageOfOwnSchema", "select pckt.twice(:x) from dual", {{"X", "21"}}, "42"},
        {"packageInWhere", "select count(*) from t_emp where salary > pckt.CanUse", {}, "1"},
        {"forUpdateOfColumn", "select e.name from t_emp e where e.id = :id for update of e.name nowait", {{"ID", "100"}}, "Ana"},
    };
    for (const Step &s : steps)
        EXPECT_EQ(run(s.oracle, s.binds), s.expect) << s.name << ": " << last.sql.toStdString();

    // ROWID read back and used to find the row again.
    const std::string rid = run("select rowid from t_emp where id = 101");
    // A row address looks like "(0,2)". An error would start with "!", so this stops the test
    // before such text is bound as a ROWID.
    ASSERT_EQ(rid.substr(0, 1), "(") << value("SELECT id FROM t_emp");
    EXPECT_EQ(run("update t_emp set salary = :s where rowid = :rid", {{"S", "5"}, {"RID", rid}}), "#1");
    // The bound 5 comes back as 5.00 because the column is number(10,2).
    EXPECT_EQ(run("select salary from t_emp where id = 101"), "5.00");
    EXPECT_EQ(run("select name from t_emp where rowid = :rid", {{"RID", run("select rowid from t_emp where id = 100")}}), "Ana");

    // LOCK TABLE takes its lock inside the transaction the driver keeps.
    EXPECT_EQ(value("BEGIN"), "#");
    // PostgreSQL refuses LOCK TABLE outside a transaction block, so the BEGIN before it is
    // required.
    EXPECT_EQ(run("lock table t_emp in exclusive mode nowait"), "#");
    EXPECT_TRUE(last.locks);
    EXPECT_EQ(value("COMMIT"), "#");
}

TEST_F(TranslatorDb, QueryFormsRunForReal)
{
    for (const char *ddl : {"create table q_dept (id number primary key, name varchar2(10))",
                            "create table q_emp (id number primary key, name varchar2(10), dept number, mgr number)",
                            "create view q_v_emp as select id, name, dept from q_emp",
                            "create view q_v_dept as select id, name from q_dept",
                            "create view q_v_tree as select id, name, mgr from q_emp"}) {
        // Views are made by the server's sys.ora_create_view, a call returning void.
        ASSERT_EQ(run(ddl), std::string_view(ddl).starts_with("create view") ? "" : "#") << ddl;
    }
    // The rows are shaped for the cases: department 3 has no employees and Eva has no department,
    // for the outer joins; the managers form a tree with Ana over Bor and Cene, Dana under Bor and
    // Eva under Cene. The insert order counts too, as it gives Ana the address (0,1) and Bor
    // (0,2). "#5" is the count of the second INSERT.
    ASSERT_EQ(value("INSERT INTO darv.q_dept VALUES (1, 'dev'), (2, 'ops'), (3, 'empty');"
                    "INSERT INTO darv.q_emp VALUES (10, 'Ana', 1, NULL), (11, 'Bor', 1, 10), (12, 'Cene', 2, 10),"
                    " (13, 'Dana', 1, 11), (14, 'Eva', NULL, 12)"),
              "#5");
    // Order matters again: the cases up to the ROWID update rely on the rows as inserted, and
    // later ones change them. q_copy gets two rows before one is deleted, and the MERGE updates 14
    // and inserts 15, which makes its count 2. In outerJoinConstantOnTheOuterSide the marked LIKE
    // belongs to the join, so ops keeps a row with NULL instead of dropping out.
    const struct {
        const char *name;
        const char *oracle;
        const char *expect;
    } cases[] = {
        {"outerJoin", "select d.name, e.name from q_dept d, q_emp e where d.id = e.dept(+) and d.id > 1 order by 1, 2",
         "empty|~;ops|Cene"},
        {"outerJoinConstantOnTheOuterSide",
         "select d.name, e.name from q_dept d, q_emp e where d.id = e.dept(+) and e.name(+) like 'B%' order by 1, 2",
         "dev|Bor;empty|~;ops|~"},
        {"outerJoinMarkOnTheLeft", "select d.name, count(e.id) from q_emp e, q_dept d where e.dept(+) = d.id group by d.name order by 1",
         "dev|3;empty|0;ops|1"},
        {"twoOuterJoinsChained",
         "select e.name, m.name, d.name from q_emp e, q_emp m, q_dept d where e.mgr = m.id(+) and m.dept = d.id(+) order by 1",
         "Ana|~|~;Bor|Ana|dev;Cene|Ana|dev;Dana|Bor|dev;Eva|Cene|ops"},
        {"outerJoinOfViews", "select d.name, e.name from q_v_dept d, q_v_emp e where e.dept(+) = d.id and d.id = 3", "empty|~"},
        {"outerJoinInsideSubquery",
         "select name from q_dept where id = (select max(d.id) from q_dept d, q_emp e where d.id = e.dept(+) and e.id is null)", "empty"},
        {"rownumLimit", "select count(*) from q_emp where rownum <= 2", "2"},
        {"rownumLess", "select count(*) from q_emp where dept = 1 and rownum < 3", "2"},
        {"rownumEqualsOne", "select name from (select name from q_emp order by name desc) where rownum = 1", "Eva"},
        {"rownumBind", "select id from (select id from q_emp order by id) where rownum <= :n", "10;11;12"},
        {"rownumSelected", "select rownum, name from (select name from q_emp order by name) where rownum < 3", "1|Ana;2|Bor"},
        {"rownumTwoTables", "select count(*) from (select e.id from q_emp e, q_dept d where e.dept = d.id and rownum <= 2)", "2"},
        // A plain ROWNUM limit is a LIMIT of the level, so ROWID still reads the table's row address;
        // ordering, DISTINCT and a set operator cut the rows in a subquery that carries it on.
        {"rowidUnderRownum", "select rowid from q_emp where rownum < 3", "(0,1);(0,2)"},
        {"rowidAndAllColumnsUnderRownumEqualsOne", "select rowid, e.* from q_emp e where rownum = 1", "(0,1)|10|Ana|1|~"},
        // The worksheet's LIVE form of "select * from q_emp where rownum < 3".
        {"liveQueryWithALimit", "select xxx.*,rowid from q_emp xxx where rownum < 3", "10|Ana|1|~|(0,1);11|Bor|1|10|(0,2)"},
        {"rowidUnderRownumOrdered", "select e.rowid, name from q_emp e where rownum < 3 order by name desc", "(0,2)|Bor;(0,1)|Ana"},
        {"rownumBeforeDistinct", "select distinct dept from q_emp where rownum < 3", "1"},
        {"rownumInTheLaterBranchOfAUnion", "select id from q_dept where id < 3 union all select id from q_emp where rownum < 2",
         "1;2;10"},
        // Last of these: the updated row gets a new address.
        {"rowidOfTheFirstRowInAnUpdate",
         "update q_emp set name = name where rowid = (select rowid from q_emp where rownum = 1)", "#1"},
        {"connectBy",
         "select lpad(' ', 2 * (level - 1)) || name, level from q_emp start with mgr is null connect by prior id = mgr",
         "Ana|1;  Bor|2;    Dana|3;  Cene|2;    Eva|3"},
        {"connectByPriorOnTheRight", "select name from q_emp e connect by e.mgr = prior e.id start with e.id = 12", "Cene;Eva"},
        {"connectByWhere", "select name, level from q_emp where dept = 1 start with id = 10 connect by prior id = mgr",
         "Ana|1;Bor|2;Dana|3"},
        // CONNECT BY over a row source other than a table.
        {"connectByLevelOverDual", "select level from dual connect by level <= 5", "1;2;3;4;5"},
        {"connectByOverAView", "select name, level from q_v_tree start with mgr is null connect by prior id = mgr",
         "Ana|1;Bor|2;Dana|3;Cene|2;Eva|3"},
        {"connectByOverAnInlineView",
         "select x.name, level from (select id, name, mgr from q_emp where id <> 13) x start with id = 10 connect by prior id = mgr",
         "Ana|1;Bor|2;Cene|2;Eva|3"},
        {"connectByNocycleOverAView",
         "select name from q_v_tree start with id = 12 connect by nocycle prior mgr = id", "Cene;Ana"},
        {"minus", "select dept from q_emp minus select id from q_dept where id > 1", "~;1"},
        {"decodeManyPairs",
         "select decode(id, 10, 'a', 11, 'b', 12, 'c', 13, 'd', 'z') || decode(dept, null, 'N', 1, 'one', '-') from q_emp order by id",
         "aone;bone;c-;done;zN"},
        {"copyByRownum", "create table q_copy as select * from q_emp where rownum < 3", "#2"},
        {"deleteByRownum", "delete from q_copy where rownum <= 1", "#1"},
        {"updateByRownum", "update q_emp e set name = lower(name) where e.dept = 2 and rownum < 2", "#1"},
        {"nvlOfLiterals", "select nvl('', 'x') || nvl('a', 'b') || nvl(null, 5) from dual", "xa5"},
        {"forUpdateNowait", "select name from q_emp where id = 10 for update nowait", "Ana"},
        // MERGE as Oracle scripts write it: the target's alias on the SET targets and the INSERT columns.
        {"mergeThroughTheTargetsAlias",
         "merge into q_emp e using (select 14 id, 'EVA' name, 3 dept from dual union all select 15, 'Fran', 2 from dual) s "
         "on (e.id = s.id) when matched then update set e.name = s.name, q_emp.dept = s.dept "
         "when not matched then insert (e.id, e.name, dept) values (s.id, s.name, s.dept)",
         "#2"},
        {"mergedRows", "select id || ' ' || name || ' ' || dept from q_emp where id > 12 order by id", "13 Dana 1;14 EVA 3;15 Fran 2"},
    };
    for (const auto &c : cases) {
        // Each case is given N, though few use it: run() looks up just the names the translation
        // lists.
        EXPECT_EQ(run(c.oracle, {{"N", "3"}}), c.expect) << c.name << ": " << last.sql.toStdString();
    }
}

// The worksheet's Explain: EXPLAIN PLAN into the plan table, read back as a tree.
TEST_F(TranslatorDb, ExplainPlanFillsThePlanTable)
{
    // The module's SQL is loaded through a superuser session into this test's own database.
    Conn super(PQconnectdb(db.superConninfo().c_str()), &PQfinish);
    QFile f(tavo::test::moduleSql());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    // The byte array from readAll() lives until the end of this full expression, so its pointer
    // stays valid during PQexec. The check below expects a plain command as the script's last
    // statement.
    Result r(PQexec(super.get(), f.readAll().constData()), &PQclear);
    ASSERT_EQ(PQresultStatus(r.get()), PGRES_COMMAND_OK) << PQresultErrorMessage(r.get());
    ASSERT_EQ(run("create table plan_t (statement_id varchar2(30), timestamp date, remarks varchar2(80), operation varchar2(30), "
                  "options varchar2(255), object_node varchar2(128), object_owner varchar2(30), object_name varchar2(30), "
                  "object_instance number, object_type varchar2(30), optimizer varchar2(255), search_columns number, "
                  "id number, parent_id number, position number, cost number, cardinality number, bytes number)"),
              "#");
    ASSERT_EQ(run("create table q_big (id number primary key, name varchar2(10))"), "#");
    ASSERT_EQ(run("create table q_small (id number, big_id number)"), "#");
    // :n gets no value here, so run() binds it as NULL. The result is the empty string of a void
    // call, not a row count; the plan itself is read from plan_t afterwards.
    EXPECT_EQ(run("EXPLAIN PLAN SET STATEMENT_ID = 'x' INTO plan_t FOR select b.name, count(*) from q_big b, q_small s "
                  "where s.big_id = b.id(+) and b.name = :n group by b.name order by 1"),
              "");
    // Each level is indented by six spaces: the root at level 1 by 6, its children by 12. The cost
    // is added for id 0 alone.
    const std::string tree = run("select substr( rtrim(lpad('  ',6*level)||operation||decode(id,0,'  Cost='||position)) || ' '||rtrim(options)"
                                 " ||' '|| object_name ,1,300) zaporedje FROM plan_t connect by prior id=parent_id start with id=0");
    // 29 characters are the 6 spaces of level 1 plus the 23 of "SELECT STATEMENT  Cost="; the
    // comparison stops before the cost, which depends on the planner.
    EXPECT_EQ(tree.substr(0, 29), "      SELECT STATEMENT  Cost=") << tree;
    EXPECT_NE(tree.find("TABLE ACCESS FULL Q_SMALL"), std::string::npos) << tree;
    EXPECT_NE(tree.find(";            "), std::string::npos) << tree; // children indented under their parents
    // Every row except the root needs a parent_id, or CONNECT BY would not reach it from id 0.
    EXPECT_EQ(value("SELECT count(*) FROM darv.plan_t WHERE statement_id = 'x' AND id > 0 AND parent_id IS NULL"), "0");
}

TEST_F(TranslatorDb, ServerErrorPositionsPointIntoTheOriginal)
{
    ASSERT_EQ(run("create table t_pos (id number, name varchar2(10))"), "#");
    // The misspelt nmae stands after seven spaces on the third line, so at column 8. The hint and
    // SYSDATE before it are rewritten, so its offset in the translated text differs from the one
    // here.
    const char *oracle = "select /*+ RULE */ id,\n       sysdate, :b,\n       nmae\n  from t_pos";
    const std::string r = run(oracle, {{"B", "x"}});
    // 42703 is PostgreSQL's code for an undefined column; six characters cover the "!" and the
    // five of the code.
    ASSERT_EQ(r.substr(0, 6), "!42703") << r;
    ASSERT_GE(lastPosition, 0);
    int line = 0, col = 0;
    // Two steps: originalOffset() takes the server's position back to the Oracle text, and
    // lineAndColumn() turns that offset into a line and column, both counted from 1.
    lineAndColumn(QString::fromUtf8(oracle), last.originalOffset(lastPosition), &line, &col);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(col, 8);
}

TEST_F(TranslatorDb, UnreadableTextGetsTheServersError)
{
    // The unclosed quote must pass through translate() to the server, whose syntax error 42601
    // comes back; a refusal by the translator would read "ORA-" instead.
    EXPECT_EQ(run("select 'abc from dual").substr(0, 6), "!42601");
    EXPECT_EQ(value("SELECT 1"), "1"); // the session goes on
}

} // namespace
