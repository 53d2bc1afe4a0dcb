// Oracle text -> PostgreSQL text, one rewrite per row, plus the error-position map.
#include "oracle/translator/translator.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tavo::ora::tr;

namespace {

TranslationContext darvContext()
{
    TranslationContext c;
    // Supplies the owner when a package is written without one: pckLogParam.getUser is looked up
    // as darv.pcklogparam and comes out as darv$pcklogparam.getuser().
    c.currentSchema = QStringLiteral("darv");
    // Compares lower-case names exactly, so the translator has to fold a name before it asks. The
    // rows write DARV.PCKLogParam and pckLogParam, and neither would match as typed.
    c.isPackage = [](const QString &owner, const QString &name) {
        return (owner == u"darv" && name == u"pcklogparam") || (owner == u"tavo_util" && name == u"pck_util");
    };
    return c;
}

// One row of the table. The name becomes part of the test's name, and the two texts are UTF-8. The
// binds are the upper-cased names in the order of their $ numbers, so ":b1 ... :C2" gives "B1,C2",
// while a bind used twice is listed once.
struct Case {
    const char *name;
    const char *oracle;
    const char *pg;
    StatementKind kind;
    const char *binds; // comma separated
};

class Rewrite : public ::testing::TestWithParam<Case> {};

// Runs once per row of kCases. Just texts the translator accepts belong there, since a refusal
// ends the test at the first check; refused texts have tests of their own further down. Text with
// an unterminated string or comment still counts as accepted when it is a plain query, and is
// expected back unchanged.
TEST_P(Rewrite, TranslatesAsExpected)
{
    const Case &c = GetParam();
    // The rows hold letters such as Š and €, so the bytes are decoded as UTF-8 before the
    // translator folds case or looks for word ends.
    const Translation t = translate(QString::fromUtf8(c.oracle), darvContext());
    // Stops here on a refusal and prints the Oracle message, as comparing the SQL, kind and binds
    // of a refused text would only bury that message.
    ASSERT_TRUE(t.ok) << t.oraMessage.toStdString();
    EXPECT_EQ(t.sql.toStdString(), c.pg);
    // Compared as int so that a mismatch prints as two numbers.
    EXPECT_EQ(int(t.kind), int(c.kind));
    // An empty list joins to an empty text, so a row without binds holds "" and not a null
    // pointer, which a std::string cannot be compared with. The explainPlan row has none although
    // its output shows $1, because that $1 sits inside a quoted statement.
    EXPECT_EQ(t.binds.join(u',').toStdString(), c.binds);
}

// Some rows follow a rule that is easy to break. "rownum <= 5" gives LIMIT 5, but "rownum < 10"
// gives LIMIT (10) - 1, as LIMIT counts the last row in; the parentheses keep a compound bound
// whole. In rownumOneTable the limit moves into a subquery, because beside count(*) it would cut
// the single result row and not the rows counted. Marks (+) become LEFT JOIN when their terms are
// joined by AND; under OR the text stays as it is. A sequence's maxvalue beyond bigint is cut to
// 9223372036854775807.
const Case kCases[] = {
    // tokens and binds
    {"binds", "select a from t where b = :b1 and c = :C2", "select a from t where b = $1 and c = $2", StatementKind::Query, "B1,C2"},
    {"bindTwice", "select :x, :y from t where a = :X", "select $1, $2 from t where a = $1", StatementKind::Query, "X,Y"},
    {"numericBind", "select * from t where a = :1", "select * from t where a = $1", StatementKind::Query, "1"},
    {"notBindInString", "select ':a', q'[:b]' from t -- :c\n where d = :d /* :e */",
     "select ':a', ':b' from t -- :c\n where d = $1 /* :e */", StatementKind::Query, "D"},
    {"castIsNotBind", "select a::text from t where b = :b", "select a::text from t where b = $1", StatementKind::Query, "B"},
    {"qQuotes", "select q'{it's}', Q'<a>b>', nq'!x!' from dual", "select 'it''s', 'a>b', N'x' from dual", StatementKind::Query, ""},
    {"emptyStringIsNull", "update t set a = '', b = 'x''' where c = ''", "update t set a = NULL, b = 'x''' where c = NULL",
     StatementKind::Dml, ""},
    {"hintsDropped", "select /*+ RULE */ a from t", "select   a from t", StatementKind::Query, ""},
    {"lineHintDropped", "select --+ first_rows\n a from t", "select  \n a from t", StatementKind::Query, ""},
    {"nestedLookingComment", "select a /* x /* y */ from t", "select a   from t", StatementKind::Query, ""},
    {"notEqualCaret", "select 1 from t where a ^= 2", "select 1 from t where a <> 2", StatementKind::Query, ""},
    // names
    {"hashName", "select s.sid, s.serial#, SERIAL# from v$session s", "select s.sid, s.\"serial#\", \"serial#\" from v$session s",
     StatementKind::Query, ""},
    {"quotedUpperFolds", "select \"DARV\".\"T1\".\"ID\", \"Mixed\", \"USER\" from \"DARV\".\"T1\"",
     "select darv.t1.id, \"Mixed\", \"user\" from darv.t1", StatementKind::Query, ""},
    {"nonAsciiFolds", "select ŠIFRA from t", "select šifra from t", StatementKind::Query, ""},
    // words read several characters at a time: '#' and non-ASCII letters before, at and after
    // the eighth, words ending at the text's end
    {"longOddNames", "select ABCDEFGHIJ#K, abcdefg#, s.serial#abcdefgh, abcdefghijŠ, abcdefghŠx, abcdefghij€ from abcdefghijklmnopqrstu",
     "select \"abcdefghij#k\", \"abcdefg#\", s.\"serial#abcdefgh\", abcdefghijš, abcdefghšx, abcdefghij€ from abcdefghijklmnopqrstu",
     StatementKind::Query, ""},
    // pseudo columns and functions
    {"sysdateAlone", "select sysdate from dual", "select sys.ora_sysdate() AS sysdate from dual", StatementKind::Query, ""},
    {"sysdateInExpr", "select a from t where d < sysdate - 1", "select a from t where d < sys.ora_sysdate() - 1",
     StatementKind::Query, ""},
    {"systimestamp", "select systimestamp x from dual", "select statement_timestamp() x from dual", StatementKind::Query, ""},
    {"userAndUid", "select user, uid from dual where user = 'X'",
     "select upper(session_user) AS \"user\", sys.ora_user_id((SELECT oid FROM pg_catalog.pg_roles WHERE rolname = session_user)) AS uid "
     "from dual where upper(session_user) = 'X'",
     StatementKind::Query, ""},
    {"userenv", "select userenv('SESSIONID'), userenv('schemaid') s from dual",
     "select pg_backend_pid(), sys.ora_user_id((SELECT oid FROM pg_catalog.pg_roles WHERE rolname = session_user)) s from dual",
     StatementKind::Query, ""},
    {"rowidSelected", "select rowid, t.rowid r, a from t", "select ctid::text AS rowid, t.ctid::text r, a from t", StatementKind::Query, ""},
    {"rowidOrder", "select a from t order by rowid, t.rowid desc", "select a from t order by ctid, t.ctid desc", StatementKind::Query, ""},
    {"rowidLookup", "update t set a = :a where rowid = :rid", "update t set a = $1 where ctid = $2::tid", StatementKind::Dml, "A,RID"},
    {"sequences", "insert into t values (seq_a.NEXTVAL, darv.seq_b.currval)",
     "insert into t values (nextval('seq_a'), currval('darv.seq_b'))", StatementKind::Dml, ""},
    {"sequenceSelected", "select s.nextval from dual", "select nextval('s') AS nextval from dual", StatementKind::Query, ""},
    {"minus", "select a from t minus select a from u", "select a from t EXCEPT select a from u", StatementKind::Query, ""},
    {"castToOracleType", "select cast(a as number(5)), cast(b as date), cast(c as varchar2(10)) from t",
     "select cast(a as numeric(5)), cast(b as timestamp(0)), cast(c as varchar(10)) from t", StatementKind::Query, ""},
    // packages
    {"packageFunctionNoParens", "select DARV.PCKLogParam.CanUseLargeRB largeRB from dual",
     "select darv$pcklogparam.canuselargerb() largeRB from dual", StatementKind::Query, ""},
    {"packageWithoutOwner", "update x set USER_IPL = pckLogParam.getUser where a = pckLogParam.f(:a)",
     "update x set USER_IPL = darv$pcklogparam.getuser() where a = darv$pcklogparam.f($1)", StatementKind::Dml, "A"},
    {"otherOwnersPackage", "select tavo_util.pck_util.f(1, 2), t.col from t",
     "select tavo_util$pck_util.f(1, 2), t.col from t", StatementKind::Query, ""},
    {"notAPackage", "select x.y.z, a.b from x", "select x.y.z, a.b from x", StatementKind::Query, ""},
    // query forms
    {"decode", "select decode(a, 1, 'x', null, 'n', :b, 'y', 'z') from t",
     "select (CASE WHEN a = 1 THEN 'x' WHEN a IS NULL THEN 'n' WHEN a IS NOT DISTINCT FROM $1 THEN 'y' ELSE 'z' END) from t",
     StatementKind::Query, "B"},
    {"nvlOfLiterals", "select nvl('', 'x'), nvl(a, null), nvl('a', b), nvl(c, 'd') from t",
     "select ('x'), (a), nvl('a'::text, b), nvl(c, 'd') from t", StatementKind::Query, ""},
    {"decodeNested", "select decode(a, 1, decode(b, 2, 'c')) d from t",
     "select (CASE WHEN a = 1 THEN (CASE WHEN b = 2 THEN 'c' END) END) d from t", StatementKind::Query, ""},
    {"outerJoins", "select * from a, b, c where a.x = b.x(+) and b.y = c.y(+) and c.z(+) = 1 and a.k = 2",
     "select * FROM a LEFT JOIN b ON a.x = b.x LEFT JOIN c ON b.y = c.y AND c.z = 1 where a.k = 2", StatementKind::Query, ""},
    {"outerJoinTermsAmongOthers", "select * from a, b where a.k = :k and a.x = b.x(+) and rownum <= 5 and b.y(+) = 'v' and a.m = 3 order by 1",
     "select * FROM a LEFT JOIN b ON a.x = b.x AND b.y = 'v' where a.k = $1 and a.m = 3 order by 1 LIMIT 5", StatementKind::Query, "K"},
    {"outerMarkOnConstantsOnly", "select * from t where t.a(+) = 1 and rownum = 1 and t.b = 2",
     "select * FROM t where t.a = 1 and t.b = 2 LIMIT 1", StatementKind::Query, ""},
    // a subquery in WHERE is a level of its own: its marks stay with it, the outer ones around it move
    {"outerJoinAroundSubquery",
     "select * from a, b where a.x = b.x(+) and a.k in (select k from c, d where c.z = d.z(+) and d.w(+) = :w) and b.v(+) = a.v",
     "select * FROM a LEFT JOIN b ON a.x = b.x AND b.v = a.v where a.k in (select k FROM c LEFT JOIN d ON c.z = d.z AND d.w = $1)",
     StatementKind::Query, "W"},
    {"outerMarkOnlyInSubquery", "select * from a, b where a.k in (select k from c where c.z = b.z(+)) and a.x = 1",
     "select * from a, b where a.k in (select k from c where c.z = b.z(+)) and a.x = 1", StatementKind::Query, ""},
    {"outerJoinOrUntouched", "select * from a, b where a.x = b.x(+) or a.y = 1",
     "select * from a, b where a.x = b.x(+) or a.y = 1", StatementKind::Query, ""},
    {"rownumOneTable", "select count(*) from t where a = 1 and rownum <= :m", "select count(*) FROM (SELECT * FROM t where a = 1 LIMIT $1) t",
     StatementKind::Query, "M"},
    {"rownumJoin", "select a.x from a, b where a.id = b.id and rownum < 10 order by 1",
     "select a.x FROM a CROSS JOIN b where a.id = b.id order by 1 LIMIT (10) - 1", StatementKind::Query, ""},
    {"rownumSelectList", "select rownum, a from t", "select row_number() OVER () AS rownum, a from t", StatementKind::Query, ""},
    {"mergeTargetsWithoutTheAlias",
     "merge into darv.t d using s on (d.id = s.id) when matched then update set d.x = case when s.x > 0 then 1 end, "
     "t.y = s.y when not matched then insert (d.id, y) values (s.id, s.y)",
     "merge into darv.t d using s on (d.id = s.id) when matched then update set x = case when s.x > 0 then 1 end, "
     "y = s.y when not matched then insert (id, y) values (s.id, s.y)",
     StatementKind::Dml, ""},
    {"deleteByRownum", "delete from t where a = 1 and rownum < :n",
     "WITH rownum$rows AS MATERIALIZED (SELECT ctid FROM t WHERE a = 1 LIMIT ($1) - 1) delete from t where ctid = ANY (ARRAY(SELECT "
     "ctid FROM rownum$rows)) AND ctid <= (SELECT max(ctid) FROM rownum$rows)",
     StatementKind::Dml, "N"},
    {"subqueryGetsAName", "select * from (select 1 from dual)", "select * from (select 1 from dual) q$1", StatementKind::Query, ""},
    {"connectBy", "select level, id from p connect by prior id = parent_id start with id = 0",
     "WITH RECURSIVE cb$1$rows AS (SELECT p.*, row_number() OVER () AS cb$row FROM p p), cb$1 AS (SELECT p.*, 1 AS level, "
     "ARRAY[p.cb$row] AS cb$path FROM cb$1$rows p WHERE id = 0 UNION ALL SELECT p.*, cb$1.level + 1, cb$1.cb$path || p.cb$row "
     "FROM cb$1$rows p JOIN cb$1 ON cb$1.id = p.parent_id) SELECT level, id FROM cb$1 p ORDER BY p.cb$path",
     StatementKind::Query, ""},
    {"databaseLinks", "select a.x from darv.t@prod a, u@prod.world b, v@prod",
     "select a.x from lnk$prod$darv.t a, lnk$prod.u b, lnk$prod.v", StatementKind::Query, ""},
    {"suppliedPackages", "select dbms_utility.get_time, dbms_sql.native, dbms_random.value(1, 2) from dual",
     "select dbms_utility.get_time(), 1, dbms_random.value(1, 2) from dual", StatementKind::Query, ""},
    {"explainPlan", "explain plan set statement_id = 'q''1' into tavo_util.tavo_plan_table for select * from t where a = :a",
     "SELECT sys.ora_explain_plan('q''1', 'tavo_util.tavo_plan_table', 'select * from t where a = $1', 1)", StatementKind::Dml, ""},
    // locking
    {"forUpdateOfColumns", "select * from t a, u b where a.x = b.x for update of a.c, a.d, b.e nowait",
     "select * from t a, u b where a.x = b.x for update OF a, b nowait", StatementKind::Query, ""},
    {"forUpdateOfBareColumn", "select * from t for update of c wait 5", "select * from t for update  ", StatementKind::Query, ""},
    {"lockTable", "lock table t in exclusive mode nowait", "lock table t in exclusive mode nowait", StatementKind::Dml, ""},
    // DDL
    {"createTableTypes",
     "create table x (a varchar2(30 byte), b number(10,2), c date default sysdate, d long, e clob, f raw(16), g rowid, "
     "h number, i number(*,0), j blob, k long raw, l char(2 char), m float(126))",
     "create table x (a varchar(30), b numeric(10,2), c timestamp(0) default sys.ora_sysdate(), d text, "
     "e text, f bytea, g text, h numeric, i numeric(38,0), j bytea, k bytea, l char(2), m double precision)",
     StatementKind::Ddl, ""},
    {"createTableStorage",
     "create table x (a number, constraint x_pk primary key (a) using index tablespace idx pctfree 10) "
     "tablespace users pctfree 5 storage (initial 1m next 1m) nologging",
     "create table x (a numeric, constraint x_pk primary key (a) )    ", StatementKind::Ddl, ""},
    {"createTableAs", "create table x tablespace users as select a, sysdate d from t",
     "create table x  as select a, sys.ora_sysdate() d from t", StatementKind::Ddl, ""},
    {"dateLiteralInDdl", "create table x (d date default date '2000-01-01')",
     "create table x (d timestamp(0) default date '2000-01-01')", StatementKind::Ddl, ""},
    {"createIndex", "create bitmap index i on t (a, b) tablespace idx compute statistics",
     "create  index i on t (a, b)  ", StatementKind::Ddl, ""},
    {"createView", "create or replace noforce view v as select a from t with read only",
     "SELECT sys.ora_create_view('create or replace noforce view v as select a from t with read only', "
     "'create or replace  view v as select a from t ')",
     StatementKind::Ddl, ""},
    {"createForceView", "create or replace force view v as select a from t",
     "SELECT sys.ora_ddl('create or replace force view v as select a from t')", StatementKind::EmulatedDdl, ""},
    {"dropTable", "drop table x cascade constraints purge", "drop table x cascade  ", StatementKind::Ddl, ""},
    {"truncate", "truncate table x reuse storage", "truncate table x ", StatementKind::Ddl, ""},
    {"rename", "rename a to b", "ALTER TABLE a RENAME to b", StatementKind::Ddl, ""},
    {"alterAdd", "alter table x add (a number(5), b date)", "alter table x add a numeric(5), ADD  b timestamp(0)", StatementKind::Ddl, ""},
    {"alterModify", "alter table x modify (a varchar2(40) not null, b default 0)",
     "alter table x  ALTER COLUMN a TYPE varchar(40), ALTER COLUMN a SET NOT NULL, ALTER COLUMN b SET DEFAULT 0", StatementKind::Ddl, ""},
    {"alterModifyOne", "alter table x modify a null", "alter table x  ALTER COLUMN a DROP NOT NULL", StatementKind::Ddl, ""},
    {"alterDropList", "alter table x drop (a, b)", "alter table x drop a, DROP  b", StatementKind::Ddl, ""},
    {"alterAddConstraint", "alter table x add constraint fk foreign key (a) references y (a)",
     "alter table x add constraint fk foreign key (a) references y (a)", StatementKind::Ddl, ""},
    {"sequenceOptions", "create sequence s start with 1 maxvalue 9999999999999999999999999999 nocache nocycle noorder",
     "create sequence s start with 1 maxvalue 9223372036854775807 CACHE 1 NO CYCLE ", StatementKind::Ddl, ""},
    {"commentOn", "comment on table x is 'it''s'", "comment on table x is 'it''s'", StatementKind::Ddl, ""},
    // routed to the server's emulation
    {"grant", "GRANT select ON t TO x", "SELECT sys.ora_ddl('GRANT select ON t TO x')", StatementKind::EmulatedDdl, ""},
    {"createUser", "  create user x identified by \"a'b\";  ", "SELECT sys.ora_ddl('create user x identified by \"a''b\"')",
     StatementKind::EmulatedDdl, ""},
    {"disableConstraint", "alter table darv.t disable constraint fk1",
     "SELECT sys.ora_ddl('alter table darv.t disable constraint fk1')", StatementKind::EmulatedDdl, ""},
    {"alterTrigger", "alter trigger t enable", "SELECT sys.ora_ddl('alter trigger t enable')", StatementKind::EmulatedDdl, ""},
    {"alterSystem", "alter system kill session '12,3'", "SELECT sys.ora_ddl('alter system kill session ''12,3''')",
     StatementKind::EmulatedDdl, ""},
    {"analyze", "analyze table t compute statistics", "SELECT sys.ora_ddl('analyze table t compute statistics')",
     StatementKind::EmulatedDdl, ""},
    {"tablespace", "create tablespace ts datafile '/x.dbf' size 10m",
     "SELECT sys.ora_ddl('create tablespace ts datafile ''/x.dbf'' size 10m')", StatementKind::EmulatedDdl, ""},
    {"storedProcedure", "create or replace procedure p is begin null; end;",
     "SELECT sys.ora_ddl('create or replace procedure p is begin null; end')", StatementKind::EmulatedDdl, ""},
    // transaction and session control
    {"commit", "commit work", "COMMIT", StatementKind::Commit, ""},
    {"rollback", "ROLLBACK", "ROLLBACK", StatementKind::Rollback, ""},
    {"rollbackTo", "rollback to savepoint SP1", "ROLLBACK TO SAVEPOINT sp1", StatementKind::Rollback, ""},
    {"savepoint", "savepoint a", "SAVEPOINT a", StatementKind::Savepoint, ""},
    {"alterSession", "alter session set nls_date_format = 'DD.MM.YYYY';",
     "SELECT sys.ora_alter_session('alter session set nls_date_format = ''DD.MM.YYYY''')",
     StatementKind::SessionControl, ""},
    // what the tokenizer cannot read is passed on unchanged
    {"unterminatedString", "select 'abc from t where a = :a", "select 'abc from t where a = :a", StatementKind::Query, ""},
    {"unterminatedComment", "select a /* from t", "select a /* from t", StatementKind::Query, ""},
};

// The row's name replaces gtest's running number, so a failure reads
// Cases/Rewrite.TranslatesAsExpected/decode. gtest takes only letters, digits and underscores here
// and wants each name once, which binds whoever adds a row.
INSTANTIATE_TEST_SUITE_P(Cases, Rewrite, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

// What a block cannot be translated into is refused before anything runs, at its place.
TEST(Translator, BlockConstructsOutsideTheTranslationAreRefused)
{
    const struct {
        const char *block;
        int line, column;
    } cases[] = {
        {"declare\n  pragma autonomous_transaction;\nbegin null; end;", 2, 3},
        {"begin\n  goto x;\nend;", 2, 3},
        {"begin\n  savepoint a;\nend;", 2, 3},
        {"begin\n  null;\n  rollback to savepoint a;\nend;", 3, 3},
        {"declare type r is varray(5) of number;\nbegin null; end;", 1, 19},
        {"begin\n  select a bulk collect into x from t;\nend;", 2, 12},
        {"begin\n  raise nobody_declared_me;\nend;", 2, 9},
        {"begin\n  null;\n", 2, 7},
        {"begin null; end; select 1 from dual", 1, 18},
        {"begin\n  x := 'unterminated;\nend;", 2, 8},
        {"declare\n  n number := 1;\n  function f return number is begin return n; end;\nbegin :r := f; end;", 3, 44},
        {"begin\n  insert into t values (1);\n  commit;\nexception when others then null;\nend;", 3, 3},
        {"declare\n  function f return number is begin commit; return 1; end;\nbegin null; end;", 2, 37},
    };
    for (const auto &c : cases) {
        // Uses the default context, so these refusals depend on neither a catalog nor known bind
        // types.
        const Translation t = translate(QString::fromUtf8(c.block));
        EXPECT_FALSE(t.ok) << c.block;
        // The kind is set even on a refusal, so a caller can still tell that the text was a block.
        EXPECT_EQ(t.kind, StatementKind::Block);
        // ORA-06550 is Oracle's number for a PL/SQL compile error, and the place is part of its
        // message text.
        EXPECT_EQ(t.oraCode, 6550);
        // Checks just the start of the message, because what follows the place differs from one
        // construct to the next.
        EXPECT_TRUE(t.oraMessage.startsWith(QStringLiteral("ORA-06550: line %1, column %2:").arg(c.line).arg(c.column)))
            << c.block << "\n" << t.oraMessage.toStdString();
        // Neither the call nor the routine's definition may be left behind, or a caller that
        // ignores ok could run half a translation.
        EXPECT_TRUE(t.sql.isEmpty() && t.setup.isEmpty());
    }
}

// Texts whose parts the block walker must not take for granted: a cursor attribute outside
// every routine (a trigger's WHEN condition, SQL where "%" is no character). Refused with
// Oracle's error at its place, never a crash.
TEST(Translator, TriggerHeaderErrorsAreTheStatements)
{
    // The place is given as the text that begins there, which is easier to read and to keep right
    // than a number. In the first case the error is at offset 55: the opening parenthesis is at
    // 53, the cursor name c at 54 and "%" at 55. The name before "%" is not part of the error.
    const struct {
        const char *text;
        int code;
        const char *at; // the text from the error's place on
    } cases[] = {
        {"create trigger t after delete on t for each row when (c%isopen) begin null; end;", 911, "%isopen"},
        {"create trigger t after delete on t for each row when (sql%rowcount > 0) begin null; end;", 911, "%rowcount"},
        {"create trigger t before update on t for each row when (c%notfound and new.id > 0) begin null; end;", 911,
         "%notfound"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // A trigger goes through translateStoredUnit, which translates the unit itself, whereas
        // translate() wraps a create procedure text in a call of sys.ora_ddl, as the
        // storedProcedure row shows.
        const Translation t = translateStoredUnit(text, darvContext());
        EXPECT_FALSE(t.ok) << c.text;
        EXPECT_EQ(t.oraCode, c.code) << c.text;
        // Unlike a block's ORA-06550, this message carries no line and column, so errorOffset is
        // what gives the place.
        EXPECT_EQ(t.oraMessage.toStdString(), "ORA-00911: invalid character") << c.text;
        // Cuts the rest of the text to the length of the expected piece, so each case names just
        // the start of what follows the error.
        EXPECT_EQ(text.mid(t.errorOffset).toStdString().substr(0, std::strlen(c.at)), c.at) << c.text;
    }
}

// PostgreSQL's DO block takes no parameters, so a block with binds is split in two: setup creates
// a procedure in pg_temp, and sql calls it with the binds as arguments. The parameters are INOUT
// because a block may assign to a bind, as it does to :n and :s here, and the new values have to
// come back to the caller.
TEST(Translator, BlockBecomesAProcedureWithBindsAsParameters)
{
    TranslationContext ctx;
    // The key is the folded bind name, N for :n. S is left out on purpose: a bind without a known
    // type becomes a text parameter, which the expected header below shows as b$2.
    ctx.bindTypes.insert(QStringLiteral("N"), QStringLiteral("numeric"));
    const Translation t = translate(QStringLiteral("begin\n  :n := :n + 1;\n  :s := 'x';\nend;"), ctx);
    ASSERT_TRUE(t.ok) << t.oraMessage.toStdString();
    // :n stands in the block twice but is listed once, so the call has two arguments and both
    // places in the body read b$1.
    EXPECT_EQ(t.binds, QStringList({QStringLiteral("N"), QStringLiteral("S")}));
    // The routine's name is taken from the result and not spelled out, so the test holds whatever
    // scheme the name follows, as long as sql and setup use the same one.
    EXPECT_EQ(t.sql, QStringLiteral("CALL pg_temp.") + t.routine + QStringLiteral("($1, $2)"));
    // The body is quoted with $ora$, so the quotes in 'x' need no doubling and the text between
    // the two marks stays close to the original.
    EXPECT_TRUE(t.setup.startsWith(QStringLiteral("CREATE OR REPLACE PROCEDURE pg_temp.") + t.routine
                                   + QStringLiteral("(INOUT b$1 numeric, INOUT b$2 text) LANGUAGE plpgsql AS $ora$")))
        << t.setup.toStdString();
    // The body keeps the original's lines.
    EXPECT_TRUE(t.setup.contains(QStringLiteral("begin\n  b$1 := b$1 + 1;\n  b$2 := 'x';\nend;$ora$;")));
    // The block holds no commit, so the flag has to stay off.
    EXPECT_FALSE(t.commits);
    // The same text and types give the same routine; other types another one.
    EXPECT_EQ(translate(QStringLiteral("begin\n  :n := :n + 1;\n  :s := 'x';\nend;"), ctx).routine, t.routine);
    // With the default context N has no known type, so the parameters differ from those above. If
    // both shared one name, a call could meet a procedure made for other types.
    EXPECT_NE(translate(QStringLiteral("begin\n  :n := :n + 1;\n  :s := 'x';\nend;")).routine, t.routine);
}

// PostgreSQL knows RETURNING ... INTO in PL/pgSQL and not in plain SQL, so this single insert
// takes the same road as a block: a procedure in setup, its kind Block, and :id as a parameter
// that brings the new value back.
TEST(Translator, ReturningIntoRunsAsABlock)
{
    const QString oracle = QStringLiteral("insert into t (a) values (:a)\n returning id into :id;");
    const Translation t = translate(oracle);
    ASSERT_TRUE(t.ok) << t.oraMessage.toStdString();
    EXPECT_EQ(t.kind, StatementKind::Block);
    // The bind that receives the value is listed as well, after the one that is read, so the
    // caller can match the call's results with the names.
    EXPECT_EQ(t.binds, QStringList({QStringLiteral("A"), QStringLiteral("ID")}));
    EXPECT_TRUE(t.setup.contains(QStringLiteral("insert into t (a) values (b$1)\n returning id into b$2;")));
    // The position in setup lies behind the procedure's header and behind ":a", which grew to
    // "b$1", so no single fixed shift fits the whole text. The map must lead back to offset 31 of
    // the original, past the 29 characters of the first line, its line end and one blank.
    const int at = int(t.setup.indexOf(QLatin1String("returning")));
    EXPECT_EQ(t.originalOffsetInSetup(at), int(oracle.indexOf(QLatin1String("returning"))));
}

// The translator does not judge expressions: "1 +* 2" passes with ok set, and the error is left
// for the server to find when setup runs. That is why positions in setup, and not just those in
// sql, need a way back.
TEST(Translator, BlockCompileErrorsMapIntoTheOriginal)
{
    const QString oracle = QStringLiteral("begin\n  x := 1 +* 2;\nend;");
    const Translation t = translate(oracle);
    ASSERT_TRUE(t.ok);
    const int at = int(t.setup.indexOf(QLatin1String("+*")));
    // Offset 15 of the original: six characters for "begin" and its line end, then nine for "  x
    // := 1 ".
    EXPECT_EQ(t.originalOffsetInSetup(at), int(oracle.indexOf(QLatin1String("+*"))));
}

// The default context sets no isPackage, and the translator must get by without it. The name is
// not even folded, whereas with darvContext() the same text would become a call of
// darv$pcklogparam.getuser.
TEST(Translator, PackagesNeedTheCatalog)
{
    // Without the catalog callback dotted names stay as they are.
    const Translation t = translate(QStringLiteral("select darv.pckLogParam.getUser from dual"));
    EXPECT_EQ(t.sql, QStringLiteral("select darv.pckLogParam.getUser from dual"));
}

// The kind cannot tell a caller that a statement takes locks, since "for update" is a Query like
// any other select and "lock table" counts as Dml, so the flag is checked on its own.
TEST(Translator, ForUpdateLocks)
{
    EXPECT_TRUE(translate(QStringLiteral("select a from t for update")).locks);
    EXPECT_FALSE(translate(QStringLiteral("select a from t")).locks);
    EXPECT_TRUE(translate(QStringLiteral("lock table t in share mode")).locks);
}

// The server reports a position in the translated text; it must land on the same
// token of the original, at the right line and column.
// Statements with many names: each bind keeps the number of its first place (in any case, also
// past the first few dozen), or gets one per place when bound by position; a package is still
// known among many other dotted names.
TEST(Translator, ManyBindsAndNames)
{
    // The list opens with the two awkward kinds of name, a quoted bind with a blank in it and one
    // with a non-ASCII letter. They take $1 and $2 and come back at the very end.
    QString oracle = QStringLiteral("select :\"q x\", :šifra");
    QString pg = QStringLiteral("select $1, $2");
    QStringList binds = {QStringLiteral("Q X"), QStringLiteral("ŠIFRA")};
    // $1 and $2 are taken, so :b0 becomes $3 and :b79 becomes $82.
    for (int k = 0; k < 80; ++k) {
        oracle += QStringLiteral(", :b%1").arg(k);
        pg += QStringLiteral(", $%1").arg(k + 3);
        binds << QStringLiteral("B%1").arg(k);
    }
    // Every bind returns in upper case and in reverse order, starting with :B79 as $82. Numbers
    // handed out by mere counting would not fit this order, so the names must really be found
    // again, the late ones too.
    for (int k = 79; k >= 0; --k) {
        oracle += QStringLiteral(", :B%1").arg(k);
        pg += QStringLiteral(", $%1").arg(k + 3);
    }
    // Case is ignored inside quotes as well: :"Q x" is the same bind as :"q x" and takes $1 again.
    oracle += QStringLiteral(", :ŠIFRA, :\"Q x\" from dual");
    pg += QStringLiteral(", $2, $1 from dual");
    Translation t = translate(oracle);
    EXPECT_EQ(t.sql, pg);
    // 82 names for 164 places: the second half of the select list must add nothing.
    EXPECT_EQ(t.binds, binds);

    // With binding by position each place gets its own number, even when the name has been seen:
    // :A after :a is $3, not $1. The name list then repeats names, so a caller must go through it
    // by index and not by name.
    TranslationContext byPosition;
    byPosition.bindsByPosition = true;
    t = translate(QStringLiteral("select :a, :B, :A, :b from dual"), byPosition);
    EXPECT_EQ(t.sql, QStringLiteral("select $1, $2, $3, $4 from dual"));
    EXPECT_EQ(t.binds, QStringList({"A", "B", "A", "B"}));

    QString names = QStringLiteral("select ");
    QString expected = names;
    for (int k = 0; k < 70; ++k) {
        // Each round brings a new column path a0.x, a1.x and so on, which must stay as it is, next
        // to the same package call, which must be rewritten each time. arg() replaces both %1 in
        // the piece with the same number.
        names += QStringLiteral("a%1.x, PckLogParam.f(a%1.y), ").arg(k);
        expected += QStringLiteral("a%1.x, darv$pcklogparam.f(a%1.y), ").arg(k);
    }
    // The last call names its owner in capitals and has no parentheses, so it also checks that the
    // lookup still folds names and adds "()" after so many others.
    names += QStringLiteral("DARV.PCKLogParam.g from dual");
    expected += QStringLiteral("darv$pcklogparam.g() from dual");
    EXPECT_EQ(translate(names, darvContext()).sql, expected);
}

// The text mixes rewrites that shorten it, as the dropped hint does, with others that lengthen it,
// such as sysdate becoming sys.ora_sysdate() and '' becoming NULL. Each one shifts whatever
// follows, so a probe passes only if the shifts before it are all accounted for.
TEST(Translator, ErrorPositionsMapBack)
{
    const QString oracle = QStringLiteral("select /*+ RULE */ a,\n  :x, sysdate,\n  SERIAL#, b || '' \n  from t\n where bogus = 1");
    const Translation t = translate(oracle);
    // Pairs of text to look for, first in the translation and then in the original. The first
    // occurrence counts on both sides, so a new probe needs a text that is not found earlier by
    // chance.
    const struct {
        const char *pgNeedle;
        const char *origNeedle;
    } probes[] = {
        {"bogus", "bogus"},
        {"from t", "from t"},
        {"$1", ":x"},
        {"sys.ora_sysdate", "sysdate"},
        {"\"serial#\"", "SERIAL#"},
        {"NULL", "''"},
    };
    for (const auto &p : probes) {
        const int pg = int(t.sql.indexOf(QLatin1String(p.pgNeedle)));
        // indexOf gives -1 for a text that is missing; without this check a rewrite that no longer
        // happens would look like a fault in the map.
        ASSERT_GE(pg, 0) << p.pgNeedle;
        // Also checks the start of replaced text: a position at the "N" of NULL has to lead to the
        // first quote of ''.
        EXPECT_EQ(t.originalOffset(pg), int(oracle.indexOf(QLatin1String(p.origNeedle)))) << p.pgNeedle;
    }
    int line = 0, col = 0;
    lineAndColumn(oracle, t.originalOffset(int(t.sql.indexOf(QLatin1String("bogus")))), &line, &col);
    EXPECT_EQ(line, 5);
    EXPECT_EQ(col, 8);
}

// The WHERE terms an outer join leaves in place keep their places in the original too.
TEST(Translator, ErrorPositionsBesideAnOuterJoin)
{
    // The join term moves from WHERE into FROM and the rownum term turns into a LIMIT at the end,
    // while "bogus = :v" between them stays. Its position must not follow either of the neighbours
    // that moved.
    const QString oracle = QStringLiteral("select * from a, b\n where a.x = b.x(+)\n   and bogus = :v and rownum < 3");
    const Translation t = translate(oracle);
    // Without the rewrite the positions would map back almost by themselves, and the test would
    // prove nothing.
    ASSERT_TRUE(t.sql.contains(QLatin1String("LEFT JOIN"))) << t.sql.toStdString();
    for (const char *needle : {"bogus", "$1"}) {
        const int pg = int(t.sql.indexOf(QLatin1String(needle)));
        ASSERT_GE(pg, 0) << needle;
        // The bind is the one needle spelled differently in the original. The comparison goes
        // through string_view because == on two char pointers compares addresses.
        EXPECT_EQ(t.originalOffset(pg), int(oracle.indexOf(QLatin1String(std::string_view(needle) == "$1" ? ":v" : needle)))) << needle;
    }
}

// The whole statement ends up inside a string literal, yet a position within that literal must
// still map. The leading blanks are dropped, as in the createUser row, so "dba" at offset 26
// behind "SELECT sys.ora_ddl('grant " goes back to offset 8.
TEST(Translator, EmulatedDdlKeepsTheOriginalPosition)
{
    const QString oracle = QStringLiteral("  grant dba to x");
    const Translation t = translate(oracle);
    EXPECT_EQ(t.originalOffset(int(t.sql.indexOf(QLatin1String("dba")))), int(oracle.indexOf(QLatin1String("dba"))));
}

TEST(Translator, LineAndColumn)
{
    int line = 0, col = 0;
    lineAndColumn(QStringLiteral("ab\ncd\r\nef"), 7, &line, &col);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(col, 1);
    lineAndColumn(QStringLiteral("abc"), 0, &line, &col);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(col, 1);
}

} // namespace
