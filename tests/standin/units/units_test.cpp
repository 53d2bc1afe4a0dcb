// Stored PL/SQL units against the stand-in: source kept line by line, compile errors
// with line and position, status and LAST_DDL_TIME, ORA-24344 as a warning,
// dependants made INVALID, ALTER ... COMPILE, DROP, FORCE views.
#include "tests/standin/dict/dict_fixture.h"
#include "oracle/oraclepackage.h"

using namespace tavo;
using namespace tavo::test;
using Lines = std::vector<std::string>;

namespace {

// Runs DDL as an Oracle client does and then reads the dictionary views to see what was kept. Two
// outcomes must be told apart: a unit that does not compile is still stored, as INVALID, and its
// statement succeeds with warning 24344, while a refused statement throws. Tests check the first
// through run() and the second through oraError(). Expected rows are written with their columns
// joined by '|'.
class StoredUnits : public DictTest {
protected:
    // Runs a statement; returns the warning it succeeded with (0 = none).
    static int run(ora::TOracleSession &s, const QString &sql)
    {
        // A refused statement leaves through the exception from Execute, so a returned number,
        // 24344 included, means the statement itself went through.
        ora::TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL(sql);
        q.Execute();
        return q.WarningCode();
    }
    // Moves the unit's last DDL time an hour back, so a later compile shows as later
    // without waiting for the clock's next second.
    void backdate(const char *name)
    {
        Pg super(db.superConninfo());
        ASSERT_TRUE(super.ok());
        // The name is put into the SQL as it stands, so callers pass it in upper case, as the
        // dictionary stores it. A package and its body share a name and are both moved.
        super.query(std::string("UPDATE sys.ora_object_time SET last_ddl_time = last_ddl_time - interval '1 hour' "
                                "WHERE classid = 'sys.ora_unit'::regclass AND objid IN "
                                "(SELECT obj::oid FROM sys.ora_unit WHERE name = '") + name + "')");
    }
};

// This specification compiles on its own, so tests can pair a VALID package with the broken body
// below.
const char *const kSpec = "create or replace package pck_calc as\n"
                          "  function twice(n number) return number;\n"
                          "end pck_calc;";
// Line 7 lacks its operand.
const char *const kBrokenBody = "create or replace package body pck_calc as\n"
                                "  function twice(n number) return number is\n"
                                "    r number;\n"
                                "  begin\n"
                                "    r := n * 2;\n"
                                "    -- the doubled value\n"
                                "    r := r +;\n"
                                "    return r;\n"
                                "  end;\n"
                                "end pck_calc;";

TEST_F(StoredUnits, PackageBodyWithAnErrorIsInvalidUntilFixedAndCompiled)
{
    auto s = logon();
    EXPECT_EQ(run(*s, kSpec), 0);
    EXPECT_EQ(run(*s, kBrokenBody), 24344);
    // The position is the column of the token where the parser gave up. In "    r := r +;" the
    // plus sign is column 12 and the semicolon, found where an operand was due, is column 13.
    EXPECT_EQ(rows(*s, "select name, type, line, position, substr(text, 1, 9) from all_errors "
                       "where owner = 'DARV' order by sequence"),
              (Lines{"PCK_CALC|PACKAGE BODY|7|13|PLS-00103"}));
    // Specification and body are separate objects with a status each, so the body's error must not
    // touch the specification.
    EXPECT_EQ(rows(*s, "select object_type, status from all_objects where owner = 'DARV' and object_name = 'PCK_CALC' "
                       "order by object_type"),
              (Lines{"PACKAGE|VALID", "PACKAGE BODY|INVALID"}));
    // What does not compile does not run.
    EXPECT_NE(oraError([&] { value(*s, "select pck_calc.twice(2) from dual"); }), "");

    // Times are compared in whole seconds. Without this step a repair made within the same second
    // as the first compile would show an equal time.
    backdate("PCK_CALC");
    // Both values are 19 characters long and run from year to second with fixed widths, so
    // comparing them as text compares them as times.
    const char *ddlTime = "select to_char(last_ddl_time, 'YYYY-MM-DD:HH24:MI:SS') || ' ' || timestamp from all_objects "
                          "where owner = 'DARV' and object_name = 'PCK_CALC' and object_type = 'PACKAGE BODY'";
    const std::string before = value(*s, ddlTime);
    QString fixed = QString::fromLatin1(kBrokenBody);
    fixed.replace(QStringLiteral("r := r +;"), QStringLiteral("r := r + 0;"));
    EXPECT_EQ(run(*s, fixed), 0);
    // The repaired CREATE has just set the time to now. It is moved back once more so that the
    // ALTER below has to advance it by itself.
    backdate("PCK_CALC");
    EXPECT_EQ(run(*s, "alter package darv.pck_calc compile body"), 0);
    // A successful compile must also clear the errors that the earlier one stored.
    EXPECT_EQ(rows(*s, "select count(*) from user_errors"), (Lines{"0"}));
    EXPECT_EQ(rows(*s, "select object_type, status from all_objects where owner = 'DARV' and object_name = 'PCK_CALC' "
                       "order by object_type"),
              (Lines{"PACKAGE|VALID", "PACKAGE BODY|VALID"}));
    // LAST_DDL_TIME moved on; TIMESTAMP is the same time as text.
    const std::string after = value(*s, ddlTime);
    EXPECT_GT(after, before);
    // Characters 0 to 18 are LAST_DDL_TIME, 19 is the blank between them, and TIMESTAMP starts at
    // 20.
    EXPECT_EQ(after.substr(0, 19), after.substr(20));
    EXPECT_EQ(value(*s, "select pck_calc.twice(21) from dual"), "42");
}

TEST_F(StoredUnits, UnknownColumnsAndTablesAreCompileErrorsAtTheirPlace)
{
    auto s = logon();
    run(*s, "create table t_src (id number, name varchar2(20))");
    // A refused view is placed in its own text, also where the translation moved it.
    for (const char *refused : {"create view v_txt as\nselect nocol from t_src",
                                "create or replace noforce view v_txt as\nselect sysdate d, nocol from t_src"}) {
        // The zeros stay if nothing is thrown, so a view that is wrongly accepted fails the
        // comparison below instead of passing unnoticed.
        int code = 0, line = 0, column = 0;
        try {
            run(*s, refused);
        } catch (const ora::EOracleError &e) {
            code = e.ErrorCode();
            line = e.ErrorLine();
            column = e.ErrorPosition();
        }
        const int at = int(std::string(refused).find("nocol") - std::string(refused).find('\n'));
        EXPECT_EQ((std::vector<int>{code, line, column}), (std::vector<int>{904, 2, at})) << refused;
    }
    EXPECT_EQ(run(*s, "create or replace procedure p_bad(p_id number) is\n"
                      "  v varchar2(20);\n"
                      "begin\n"
                      "  select nosuchcol into v from t_src where id = p_id;\n"
                      "  insert into no_such_table values (p_id);\n"
                      "end;"),
              24344);
    // One compile reports both faults, so it must go on after the first. Columns count from 1 and
    // include the indent: "  select " is 9 characters, which puts the column name at 10, and "
    // insert into " is 14, which puts the table at 15.
    EXPECT_EQ(rows(*s, "select line, position, text from user_errors where name = 'P_BAD' order by sequence"),
              (Lines{"4|10|PL/SQL: ORA-00904: \"NOSUCHCOL\": invalid identifier",
                     "5|15|PL/SQL: ORA-00942: table or view does not exist"}));
    EXPECT_EQ(value(*s, "select status from user_objects where object_name = 'P_BAD'"), "INVALID");
    // Names the unit does not declare: assigned to, or read by a PL/SQL expression (not SQL).
    EXPECT_EQ(run(*s, "create or replace procedure p_undeclared is\nbegin\n  x := 1;\nend;"), 24344);
    EXPECT_EQ(run(*s, "create or replace procedure p_unread is\n"
                      "  n number;\n"
                      "begin\n"
                      "  n := y + 1;\n"
                      "  if nobody > 0 then null; end if;\n"
                      "end;"),
              24344);
    // Outside SQL an unknown name is reported as PLS-00201, not as ORA-00904. In "  n := y + 1;"
    // the y stands in column 8, and in "  if nobody" the name starts in column 6.
    EXPECT_EQ(rows(*s, "select name, line, position, text from all_errors where owner = 'DARV' "
                       "and name in ('P_UNDECLARED', 'P_UNREAD') order by name, sequence"),
              (Lines{"P_UNDECLARED|3|3|PLS-00201: identifier 'X' must be declared",
                     "P_UNREAD|4|8|PLS-00201: identifier 'Y' must be declared",
                     "P_UNREAD|5|6|PLS-00201: identifier 'NOBODY' must be declared"}));
}

TEST_F(StoredUnits, OwnerReadsItsTriggerBodyWithoutDictionaryRights)
{
    auto plomek = logon(QStringLiteral("PLOMEK"));
    run(*plomek, "create table t_own (id number)");
    EXPECT_EQ(run(*plomek, "create or replace trigger t_own_bi\nbefore insert on t_own\nfor each row\n"
                           "begin\n  :new.id := nvl(:new.id, 1);\nend;"),
              0);
    // The body starts at "begin": the heading with its event and FOR EACH ROW is not part of
    // TRIGGER_BODY, while line breaks and indents are kept.
    for (const char *view : {"all_triggers", "user_triggers"})
        EXPECT_EQ(value(*plomek, QStringLiteral("select trigger_body from %1 where trigger_name = 'T_OWN_BI'").arg(view)),
                  "begin\n  :new.id := nvl(:new.id, 1);\nend;")
            << view;
    // Another schema's trigger stays out of sight.
    auto s = logon();
    EXPECT_EQ(value(*s, "select count(*) from all_triggers where trigger_name = 'T_OWN_BI'"), "0");
}

TEST_F(StoredUnits, ViewCompiledByADbaReadsItsOwnersTables)
{
    auto s = logon();
    run(*s, "create table t_vb (id number)");
    EXPECT_EQ(run(*s, "create or replace force view v_vb as select id from t_vb"), 0);
    // This view reads another view as well as the table, so its recompile depends on the state of
    // v_vb.
    EXPECT_EQ(run(*s, "create or replace view v_vb2 as select v.id from v_vb v, t_vb t where t.id = v.id"), 0);
    // Oracle has no ALTER ANY VIEW: a DBA alters another schema's view with ALTER ANY TABLE.
    auto system = logon(QStringLiteral("SYSTEM"));
    // The base view is compiled first and the one built on it second. Both must be VALID after the
    // loop, so neither compile may leave the other view invalid.
    for (const char *view : {"v_vb", "v_vb2"})
        EXPECT_EQ(run(*system, QStringLiteral("alter view darv.%1 compile").arg(view)), 0) << view;
    EXPECT_EQ(rows(*system, "select object_name, status from dba_objects where owner = 'DARV' and object_name like 'V_VB%' "
                            "order by 1"),
              (Lines{"V_VB|VALID", "V_VB2|VALID"}));
    // The table is empty, so 0 is expected; the point is that the owner can still read through
    // both views after another user compiled them.
    EXPECT_EQ(value(*s, "select count(*) from v_vb2"), "0");
    auto plomek = logon(QStringLiteral("PLOMEK"));
    // PLOMEK neither owns the view nor has the DBA's right, so the same statement is refused with
    // an exception and not with a compile warning.
    EXPECT_NE(oraError([&] { run(*plomek, "alter view darv.v_vb compile"); }).find("ORA-01031"), std::string::npos);
}

TEST_F(StoredUnits, TriggerErrorsCountFromItsBody)
{
    auto s = logon();
    run(*s, "create table t_trg (id number, name varchar2(20))");
    const char *trigger = "create or replace trigger t_trg_bi\n"
                          "before insert on t_trg\n"
                          "for each row\n"
                          "begin\n"
                          "  :new.nosuch := upper(:new.name);\n"
                          "end;";
    EXPECT_EQ(run(*s, trigger), 24344);
    EXPECT_EQ(rows(*s, "select type, line, text from user_errors where name = 'T_TRG_BI'"),
              (Lines{"TRIGGER|2|PL/SQL: ORA-00904: \"NOSUCH\": invalid identifier"}));
    // The source is kept even though it did not compile, so that it can be read and mended.
    EXPECT_EQ(value(*s, "select trigger_body from all_triggers where owner = 'DARV' and trigger_name = 'T_TRG_BI'"),
              "begin\n  :new.nosuch := upper(:new.name);\nend;");
    // An invalid trigger refuses the statement that fires it.
    EXPECT_NE(oraError([&] { run(*s, "insert into t_trg values (1, 'x')"); }).find("ORA-04098"), std::string::npos);

    QString fixed = QString::fromLatin1(trigger);
    fixed.replace(QStringLiteral(":new.nosuch"), QStringLiteral(":new.name"));
    EXPECT_EQ(run(*s, fixed), 0);
    run(*s, "insert into t_trg values (1, 'ana')");
    // The query has no WHERE, so it also relies on the refused insert having left no row behind.
    // The trigger turned 'ana' into upper case.
    EXPECT_EQ(value(*s, "select name from t_trg"), "ANA");
    EXPECT_EQ(value(*s, "select status from user_objects where object_name = 'T_TRG_BI'"), "VALID");
    EXPECT_EQ(run(*s, "alter trigger t_trg_bi disable"), 0);
    // Disabled and INVALID are independent: switching a trigger off does not change its compile
    // status.
    EXPECT_EQ(value(*s, "select status from user_objects where object_name = 'T_TRG_BI'"), "VALID");
    EXPECT_EQ(run(*s, "alter trigger darv.t_trg_bi compile"), 0);   // stays disabled
    run(*s, "insert into t_trg values (2, 'bo')");
    // The name is still in lower case, which shows that the trigger did not fire and that
    // compiling it did not enable it again.
    EXPECT_EQ(value(*s, "select name from t_trg where id = 2"), "bo");
    EXPECT_EQ(run(*s, "drop trigger t_trg_bi"), 0);
    EXPECT_EQ(rows(*s, "select count(*) from user_objects where object_name = 'T_TRG_BI'"), (Lines{"0"}));
}

// A cursor attribute in a trigger's WHEN condition (SQL, where "%" is no character) is refused
// with Oracle's error, by CREATE TRIGGER and by the server's translation of the text, and the
// instance's other sessions go on.
TEST_F(StoredUnits, CursorAttributeInATriggerHeaderIsRefused)
{
    // Three connections are needed: the client session that sends the DDL, a bystander that must
    // keep working, and a direct PostgreSQL connection that calls the translation function without
    // the client's help.
    auto s = logon();
    auto other = logon(QStringLiteral("PLOMEK"));
    auto darv = pg("DARV");
    run(*s, "create table t_hdr (id number)");
    for (const char *trigger : {"create trigger t_hdr_ad after delete on t_hdr for each row when (c%isopen) begin null; end;",
                                "create trigger t_hdr_ad after delete on t_hdr for each row when (sql%rowcount > 0) begin null; end;"}) {
        SCOPED_TRACE(trigger);
        EXPECT_EQ(oraError([&] { run(*s, trigger); }), "ORA-00911: invalid character");
        // Unlike an error in a body, this one refuses the whole statement, so no INVALID trigger
        // may be left in the dictionary.
        EXPECT_EQ(value(*s, "select count(*) from user_objects where object_name = 'T_HDR_AD'"), "0");
        PgError err;
        // The same text goes straight to the server function, since a check made in the client
        // alone would not cover this path.
        EXPECT_FALSE(darv->tryQuery("select sys.ora_plsql_unit($1)", {trigger}, &err));
        EXPECT_EQ(err.message, "ORA-00911: invalid character");
        // An answer from the other session shows that the refusal did not take the server down
        // with it; the next check does the same for the session that was refused.
        EXPECT_EQ(value(*other, "select user from dual"), "PLOMEK");
        EXPECT_EQ(value(*s, "select count(*) from t_hdr"), "0");
    }
}

TEST_F(StoredUnits, SourceLinesCompileBackIntoTheSameUnit)
{
    auto s = logon();
    const char *text = "create or replace procedure p_ver(p_out out varchar2) is\n"
                       "  -- TAVO_VERSION 'V01.02'\n"
                       "begin\n"
                       "  p_out := 'v' || to_char(1 + 1);\n"
                       "end p_ver;";
    EXPECT_EQ(run(*s, text), 0);
    const Lines lines = rows(*s, "select text from all_source where owner = 'DARV' and name = 'P_VER' and type = 'PROCEDURE' "
                                 "order by line");
    ASSERT_EQ(lines.size(), 5u);
    // The stored source starts at the unit's keyword. "create or replace" is dropped, and as the
    // keyword stands on the same line, the line numbers do not shift.
    EXPECT_EQ(lines.front(), "procedure p_ver(p_out out varchar2) is");
    EXPECT_EQ(rows(*s, "select name, type, text from all_source where owner = 'DARV' and instr(text, 'TAVO_VERSION') <> 0"),
              (Lines{"P_VER|PROCEDURE|  -- TAVO_VERSION 'V01.02'"}));
    // Dropping the procedure first makes sure that the lines read later come from the second
    // CREATE and are not left over from the first.
    run(*s, "drop procedure p_ver");
    QString again = QStringLiteral("CREATE OR REPLACE ");
    // The lines are joined again with CR LF, as a Windows client sends them. The comparison after
    // the compile then shows that no carriage return stays in the stored lines.
    for (const std::string &l : lines)
        again += QString::fromStdString(l) + QStringLiteral("\r\n");
    EXPECT_EQ(run(*s, again), 0);
    EXPECT_EQ(rows(*s, "select text from all_source where owner = 'DARV' and name = 'P_VER' order by line"), lines);
    ora::TOracleQuery q;
    q.SetSession(s.get());
    q.SetSQL("begin p_ver(:o); end;");
    q.DeclareVariable("O", ora::otString);
    q.Execute();
    // The variable is declared without a value and filled by the call: 'v' joined with to_char(1 +
    // 1) gives "v2".
    EXPECT_EQ(q.GetVariable("O").toString(), QStringLiteral("v2"));
}

TEST_F(StoredUnits, DependantsTurnInvalidAndCompileAgain)
{
    auto s = logon();
    run(*s, "create or replace function f_base(n number) return number is begin return n + 1; end;");
    run(*s, "create or replace procedure p_user(n in out number) is begin n := f_base(n); end;");
    EXPECT_EQ(value(*s, "select status from user_objects where object_name = 'P_USER'"), "VALID");
    // The signature stays the same and just the body changes, yet the caller must still turn
    // INVALID.
    run(*s, "create or replace function f_base(n number) return number is begin return n + 2; end;");
    EXPECT_EQ(value(*s, "select status from user_objects where object_name = 'P_USER'"), "INVALID");
    EXPECT_EQ(run(*s, "alter procedure darv.p_user compile"), 0);
    EXPECT_EQ(value(*s, "select status from user_objects where object_name = 'P_USER'"), "VALID");

    EXPECT_EQ(run(*s, "drop function f_base"), 0);
    EXPECT_EQ(value(*s, "select status from user_objects where object_name = 'P_USER'"), "INVALID");
    // ALTER ... COMPILE reports failure as CREATE does, with the warning and stored errors,
    // because the procedure itself still exists.
    EXPECT_EQ(run(*s, "alter procedure p_user compile"), 24344);
    EXPECT_EQ(rows(*s, "select line, text from user_errors where name = 'P_USER'"),
              (Lines{"1|PLS-00201: identifier 'F_BASE' must be declared"}));
    // Dropping what is no longer there is an exception. There is no object left that could carry a
    // warning.
    EXPECT_NE(oraError([&] { run(*s, "drop function f_base"); }).find("ORA-04043"), std::string::npos);

    // A table's change and its drop make the units that name it INVALID.
    run(*s, "create table t_dep (id number)");
    run(*s, "create or replace procedure p_dep is n number; begin select count(*) into n from t_dep; end;");
    // The procedure counts rows and never reads the new column. Naming the table is enough to make
    // it depend on the change.
    run(*s, "alter table t_dep add (note varchar2(10))");
    EXPECT_EQ(value(*s, "select status from user_objects where object_name = 'P_DEP'"), "INVALID");
    EXPECT_EQ(run(*s, "alter procedure p_dep compile"), 0);
    run(*s, "drop table t_dep");
    EXPECT_EQ(value(*s, "select status from user_objects where object_name = 'P_DEP'"), "INVALID");
    EXPECT_EQ(run(*s, "alter procedure p_dep compile"), 24344);
    // Compiling a unit that does not exist raises an error, in contrast to the warning for one
    // that exists but fails to compile.
    EXPECT_NE(oraError([&] { run(*s, "alter package no_such_pck compile"); }).find("ORA-04043"), std::string::npos);
}

TEST_F(StoredUnits, ViewOverAMissingTableIsRefusedUnlessForced)
{
    auto s = logon();
    // Without FORCE the missing table refuses the statement, and the next check makes sure that no
    // entry was kept.
    EXPECT_NE(oraError([&] { run(*s, "create or replace view v_missing as select id from t_later"); }).find("ORA-00942"),
              std::string::npos);
    EXPECT_EQ(rows(*s, "select count(*) from all_objects where object_name = 'V_MISSING'"), (Lines{"0"}));

    // With FORCE the same query is accepted with the warning. The view is listed as INVALID and
    // its text can be read, but selecting from it fails until it compiles.
    EXPECT_EQ(run(*s, "create or replace force view v_missing as select id from t_later"), 24344);
    EXPECT_EQ(rows(*s, "select object_type, status from all_objects where owner = 'DARV' and object_name = 'V_MISSING'"),
              (Lines{"VIEW|INVALID"}));
    EXPECT_EQ(value(*s, "select text from all_views where owner = 'DARV' and view_name = 'V_MISSING'"), "select id from t_later");
    EXPECT_NE(oraError([&] { value(*s, "select * from v_missing"); }).find("ORA-04063"), std::string::npos);
    run(*s, "create table t_later (id number)");
    run(*s, "insert into t_later values (7)");
    // Once the table exists, compiling is enough; the view does not have to be created again from
    // its text.
    EXPECT_EQ(run(*s, "alter view v_missing compile"), 0);
    EXPECT_EQ(value(*s, "select status from all_objects where owner = 'DARV' and object_name = 'V_MISSING'"), "VALID");
    EXPECT_EQ(value(*s, "select id from v_missing"), "7");

    // An invalid view drops like any other; a plain CREATE VIEW over a forced one takes its place.
    EXPECT_EQ(run(*s, "create or replace force view v_gone as select x from t_never"), 24344);
    EXPECT_EQ(run(*s, "drop view v_gone"), 0);
    EXPECT_EQ(rows(*s, "select count(*) from all_objects where object_name = 'V_GONE'"), (Lines{"0"}));
    EXPECT_EQ(run(*s, "create or replace force view v_gone as select x from t_never"), 24344);
    // The column x now comes from an existing table. One VALID row must remain, so the forced
    // entry may not stay beside the real view, nor may its old text.
    run(*s, "create or replace view v_gone as select id x from t_later");
    EXPECT_EQ(rows(*s, "select object_type, status from all_objects where object_name = 'V_GONE'"), (Lines{"VIEW|VALID"}));
    EXPECT_EQ(value(*s, "select count(*) from all_views where view_name = 'V_GONE' and text like '%t_never%'"), "0");
}

// The worksheet reads compile errors of the session's own units from SYS.OBJ$ and
// SYS.ERROR$ (a DBA's session: SYSTEM).
TEST_F(StoredUnits, ObjAndErrorDollarShowOwnErrorsSinceATime)
{
    auto s = logon(QStringLiteral("SYSTEM"));
    // The time is taken before the compile and cut to whole seconds. The query compares with >=,
    // so a procedure made within that same second is still found.
    const std::string since = value(*s, "select to_char(sysdate, 'YYYY-MM-DD HH24:MI:SS') from dual");
    EXPECT_EQ(run(*s, "create or replace procedure p_sys is\nbegin\n  x := 1;\nend;"), 24344);
    ora::TOracleQuery q;
    q.SetSession(s.get());
    // The join brings each error together with its object. The owner condition limits the result
    // to the session's own schema, and the time condition leaves out objects last changed before
    // the given moment.
    q.SetSQL("select  o.name object, e.line line,e.position# position,e.text text\n"
             " from sys.obj$ o, sys.error$ e\n"
             " where o.obj#=e.obj#\n"
             " and  o.type# in (4,7,8,9,11,12)\n"
             " and o.owner#=userenv('SCHEMAID')\n"
             " and o.mtime >= to_date(:since, 'YYYY-MM-DD HH24:MI:SS')\n"
             " order by o.name,line");
    q.DeclareVariable("SINCE", ora::otString);
    q.SetVariable("SINCE", QString::fromStdString(since));
    q.Execute();
    // The fields are read from the first row, so the test stops here if the query found none.
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldAsString("OBJECT"), QStringLiteral("P_SYS"));
    EXPECT_EQ(q.FieldAsString("LINE"), QStringLiteral("3"));
    EXPECT_FALSE(q.FieldAsString("TEXT").isEmpty());
    // Without SELECT ANY DICTIONARY they are not readable.
    auto plomek = logon(QStringLiteral("PLOMEK"));
    EXPECT_NE(oraError([&] { value(*plomek, "select count(*) from sys.error$"); }), "");
}

TEST_F(StoredUnits, DynamicCreateInABlockIsKeptAsTheClientsIs)
{
    auto s = logon();
    // The faulty CREATE runs inside a block that is itself correct. Its warning must still reach
    // the client as the result of the whole block, and the procedure must be kept with its error.
    EXPECT_EQ(run(*s, "begin\n"
                      "  execute immediate 'create or replace procedure p_dyn is begin x := 1; end;';\n"
                      "end;"),
              24344);
    EXPECT_EQ(rows(*s, "select type, line, status from user_errors, user_objects "
                       "where name = 'P_DYN' and object_name = name"),
              (Lines{"PROCEDURE|1|INVALID"}));
}

// A trigger re-created as a tool does it from the dictionary: "CREATE OR REPLACE TRIGGER "
// + DESCRIPTION + CR LF + TRIGGER_BODY.
TEST_F(StoredUnits, TriggerRecreatedFromItsDescriptionAndBody)
{
    auto s = logon();
    run(*s, "create table t_aud (id number, who varchar2(30))");
    EXPECT_EQ(run(*s, "create or replace trigger t_aud_bi before insert on t_aud for each row\n"
                      "begin\n  :new.who := user;\nend;"),
              0);
    // Both columns come back as one string with '|' between them, which is split again below.
    const Lines dict = rows(*s, "select description, trigger_body from all_triggers "
                                "where table_owner = 'DARV' and trigger_name = 'T_AUD_BI'");
    ASSERT_EQ(dict.size(), 1u);
    const QString row = QString::fromStdString(dict.front());
    // The split is made at the first '|' and everything after it belongs to the body, so a body
    // that contains "||" would stay whole. The description must not contain that character.
    const QString description = row.section(u'|', 0, 0), body = row.section(u'|', 1);
    run(*s, "drop trigger t_aud_bi");
    EXPECT_EQ(run(*s, "CREATE OR REPLACE TRIGGER " + description + "\r\n" + body), 0);
    run(*s, "insert into t_aud (id) values (1)");
    // The insert gave no value for this column, so "DARV" can come from the re-created trigger
    // alone.
    EXPECT_EQ(value(*s, "select who from t_aud"), "DARV");
    EXPECT_EQ(value(*s, "select status from user_objects where object_name = 'T_AUD_BI'"), "VALID");
}

// The heading of a unit or view reaches the server's DDL outside the body's quotes: a
// statement break there is a compile error, never a second statement.
TEST_F(StoredUnits, NoSecondStatementRidesOnAHeading)
{
    auto s = logon();
    run(*s, "create table t_keep (id number)");
    // A view's query with a second statement behind it is refused outright, even with FORCE, which
    // forgives missing tables but not broken syntax.
    EXPECT_NE(oraError([&] { run(*s, "create or replace force view v_x as select 1 x from dual; drop table darv.t_keep"); })
                  .find("ORA-00933"),
              std::string::npos);
    // For a type, and for the trigger after it, the break counts as a compile error, so the result
    // is the warning and not an exception.
    EXPECT_EQ(run(*s, "create or replace type t_obj as object (a number); drop table darv.t_keep; (b number)"), 24344);
    EXPECT_EQ(run(*s, "create or replace trigger t_keep_bi before insert on t_keep; drop table darv.t_keep;\n"
                      "for each row begin null; end;"),
              24344);
    // The table is empty, so the number matters less than the query succeeding: had one of the
    // embedded drops run, there would be no table to count.
    EXPECT_EQ(value(*s, "select count(*) from t_keep"), "0");
    // A well-formed object type is made.
    EXPECT_EQ(run(*s, "create or replace type t_pair as object (a number, b varchar2(10))"), 0);
    EXPECT_EQ(value(*s, "select status from user_objects where object_name = 'T_PAIR' and object_type = 'TYPE'"), "VALID");
}

} // namespace

// ALL_VIEWS.TEXT shows a view's query as written, however the view was made or
// replaced, and no text outlives its view.
TEST_F(StoredUnits, ViewTextIsKeptAsWritten)
{
    auto s = logon();
    run(*s, "create table t_src (id number, name varchar2(20))");
    // A refused view is placed in its own text, also where the translation moved it.
    for (const char *refused : {"create view v_txt as\nselect nocol from t_src",
                                "create or replace noforce view v_txt as\nselect sysdate d, nocol from t_src"}) {
        // The refused statements must leave no V_TXT behind, because the first case of the table
        // below uses CREATE VIEW without OR REPLACE and needs the name to be free.
        int code = 0, line = 0, column = 0;
        try {
            run(*s, refused);
        } catch (const ora::EOracleError &e) {
            code = e.ErrorCode();
            line = e.ErrorLine();
            column = e.ErrorPosition();
        }
        const int at = int(std::string(refused).find("nocol") - std::string(refused).find('\n'));
        EXPECT_EQ((std::vector<int>{code, line, column}), (std::vector<int>{904, 2, at})) << refused;
    }
    // The cases run in order on one view, and some need the state left by the one before: a plain
    // view over a forced one, then a dynamic one over an invalid one. The expected text leaves out
    // the column list, the closing semicolon and WITH READ ONLY, and doubled quotes inside a
    // dynamic statement become single.
    const struct {
        const char *label;
        const char *statement; // makes or replaces V_TXT
        const char *text;      // ALL_VIEWS.TEXT afterwards
        int warning = 0;
    } cases[] = {
        {"client", "create view v_txt as select id\n  from t_src where id > 1;", "select id\n  from t_src where id > 1"},
        {"replaced", "create or replace view v_txt (id) as\nselect id from t_src where name = 'x'",
         "select id from t_src where name = 'x'"},
        {"dynamic", "begin\n  execute immediate 'create or replace view v_txt as select id from t_src "
                    "where decode(id, 1, ''one'', ''many'') = ''one''';\nend;",
         "select id from t_src where decode(id, 1, 'one', 'many') = 'one'"},
        {"forced", "create or replace force view v_txt as select id from t_src where id < 10",
         "select id from t_src where id < 10"},
        {"plain over forced", "create or replace view v_txt as select id from t_src with read only", "select id from t_src"},
        {"forced invalid", "create or replace force view v_txt as select id from t_nowhere", "select id from t_nowhere", 24344},
        {"dynamic over invalid", "begin execute immediate 'create or replace view v_txt as select id from t_src'; end;",
         "select id from t_src"},
        // A script's comment before CREATE is no part of the view.
        {"commented", "-- ids of the source\ncreate or replace view v_txt as select id from t_src where id > 2",
         "select id from t_src where id > 2"},
        {"commented dynamic", "begin\n  execute immediate '/* made here */ create or replace view v_txt as select id from t_src where id = 1';\nend;",
         "select id from t_src where id = 1"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(run(*s, c.statement), c.warning) << c.label;
        // The texts are plain ASCII, so strlen gives the length in characters, line breaks
        // included. "select id from t_src" must come back with 20.
        EXPECT_EQ(rows(*s, "select text, text_length from all_views where owner = 'DARV' and view_name = 'V_TXT'"),
                  (Lines{std::string(c.text) + "|" + std::to_string(strlen(c.text))}))
            << c.label;
        EXPECT_EQ(value(*s, "select text from user_views where view_name = 'V_TXT'"), c.text) << c.label;
    }
    EXPECT_EQ(value(*s, "select status from user_objects where object_name = 'V_TXT'"), "VALID");

    // Dropped with its table, then made again by PostgreSQL's own DDL: no text of the old view.
    run(*s, "create or replace view v_txt as select id from t_src");
    Pg super(db.superConninfo());
    ASSERT_TRUE(super.ok());
    // This drop goes past the Oracle client and takes the view along by CASCADE. The stored text
    // has to go with it, although no DROP VIEW was ever sent.
    super.query("DROP TABLE darv.t_src CASCADE");
    EXPECT_EQ(pgRows(super, "SELECT count(*) FROM sys.ora_view_source"), (Lines{"0"}));
    super.query("CREATE VIEW darv.v_txt AS SELECT 1 AS one");
    // The superuser created the view, so it is handed to darv for USER_VIEWS to list it in that
    // user's session. Its text can come just from PostgreSQL's own definition, as none was stored.
    super.query("ALTER VIEW darv.v_txt OWNER TO darv");
    EXPECT_EQ(value(*s, "select text from user_views where view_name = 'V_TXT'"), "SELECT 1 AS one");
}

// Scripts put a comment before CREATE: the unit is made all the same, its source from its
// keyword on, as Oracle keeps it.
TEST_F(StoredUnits, CommentBeforeCreateIsNoPartOfTheUnit)
{
    auto s = logon();
    run(*s, "create table t_cm (id number)");
    // The package stands before its body because the body needs the specification. Both have the
    // same name, so the queries below also filter by type.
    const struct {
        const char *type;
        const char *name;
        const char *statement;
        const char *firstLine; // of USER_SOURCE
    } cases[] = {
        {"PROCEDURE", "P_CM", "-- keeps the table clean\ncreate or replace procedure p_cm is\nbegin\n  delete from t_cm;\nend;",
         "procedure p_cm is"},
        {"FUNCTION", "F_CM", "/* the count\n   of rows */\n\ncreate function f_cm return number is\n  n number;\n"
                             "begin\n  select count(*) into n from t_cm;\n  return n;\nend;",
         "function f_cm return number is"},
        {"PACKAGE", "PCK_CM", "-- the package header\n/* and a second comment */ create or replace package pck_cm as\n  procedure p;\nend pck_cm;",
         "package pck_cm as"},
        {"PACKAGE BODY", "PCK_CM", "--body\ncreate or replace package body pck_cm as\n  procedure p is begin null; end;\nend pck_cm;",
         "package body pck_cm as"},
        {"TRIGGER", "T_CM_BI", "-- stamps the rows\ncreate or replace trigger t_cm_bi before insert on t_cm for each row\n"
                               "begin\n  :new.id := nvl(:new.id, 0);\nend;",
         "trigger t_cm_bi before insert on t_cm for each row"},
    };
    for (const auto &c : cases) {
        const QString where = QStringLiteral(" where name = '%1' and type = '%2'").arg(QLatin1String(c.name), QLatin1String(c.type));
        // The run is wrapped so that a thrown error appears as text in the failure message and the
        // remaining cases still run; the inner check covers the warning code.
        EXPECT_EQ(oraError([&] { EXPECT_EQ(run(*s, c.statement), 0) << c.type; }), "") << c.type;
        EXPECT_EQ(value(*s, QStringLiteral("select status from user_objects where object_name = '%1' and object_type = '%2'")
                                .arg(QLatin1String(c.name), QLatin1String(c.type))),
                  "VALID")
            << c.type;
        EXPECT_EQ(value(*s, QStringLiteral("select text from user_source") + where + QStringLiteral(" and line = 1")), c.firstLine)
            << c.type;
    }
    run(*s, "insert into t_cm values (null)");
    EXPECT_EQ(value(*s, "select f_cm from dual"), "1");
    // Being listed as VALID is not enough, so the units are also run: the function counts 1 row,
    // the procedure deletes it, and the count falls to 0. The package call shows that the body was
    // found.
    run(*s, "begin p_cm; pck_cm.p; end;");
    EXPECT_EQ(value(*s, "select f_cm from dual"), "0");
}

// A call of a unit kept INVALID reports the unit as Oracle does, not as an unknown name.
TEST_F(StoredUnits, CallOfAnInvalidUnitSaysItIsInvalid)
{
    auto s = logon();
    run(*s, "create or replace procedure p_bad(n number) is begin x := n; end;");
    run(*s, "create or replace function f_bad return number is begin return y; end;");
    run(*s, kSpec);
    EXPECT_EQ(run(*s, kBrokenBody), 24344);
    // The error depends on where the call stands. In a block the position is that of the name, its
    // owner included: in "  null; darv.p_bad(1);" that is column 9. In SQL a standalone function
    // gives ORA-06575. The package's specification is valid, so a block that calls it compiles and
    // fails when it runs, which adds the ORA-06508 and ORA-06512 lines.
    const struct {
        const char *statement;
        const char *error;
    } cases[] = {
        {"begin\n  p_bad(1);\nend;", "ORA-06550: line 2, column 3:\nPLS-00905: object DARV.P_BAD is invalid"},
        {"begin\n  null; darv.p_bad(1);\nend;", "ORA-06550: line 2, column 9:\nPLS-00905: object DARV.P_BAD is invalid"},
        {"begin if f_bad > 0 then null; end if; end;", "ORA-06550: line 1, column 10:\nPLS-00905: object DARV.F_BAD is invalid"},
        {"select f_bad from dual", "ORA-06575: Package or function F_BAD is in an invalid state"},
        {"select pck_calc.twice(2) from dual", "ORA-04063: package body \"DARV.PCK_CALC\" has errors"},
        {"begin dbms_output.put_line(pck_calc.twice(2)); end;",
         "ORA-04063: package body \"DARV.PCK_CALC\" has errors\n"
         "ORA-06508: PL/SQL: could not find program unit being called: \"DARV.PCK_CALC\"\nORA-06512: at line 1"},
        // Unknown names keep their own errors.
        {"select f_none from dual", "ORA-00904: \"F_NONE\": invalid identifier"},
    };
    // The table is created before the row goes in, and the insert is left uncommitted. If a
    // refused call rolled back the transaction, the count after the loop would be 0.
    run(*s, "create table t_work (id number)");
    run(*s, "insert into t_work values (1)");
    for (const auto &c : cases)
        EXPECT_EQ(oraError([&] { run(*s, c.statement); }), c.error) << c.statement;
    // The pending work outlives the refused calls.
    EXPECT_EQ(value(*s, "select count(*) from t_work"), "1");

    ora::TOraclePackage pck;
    pck.SetSession(s.get());
    pck.SetPackageName(QStringLiteral("PCK_CALC"));
    // The function call made through the package class must give the one-line error of the SQL
    // case above, without the lines that a block adds.
    EXPECT_EQ(oraError([&] { pck.CallIntegerFunction(QStringLiteral("TWICE"), {2}); }),
              "ORA-04063: package body \"DARV.PCK_CALC\" has errors");
    ora::TOraclePackage standalone;
    standalone.SetSession(s.get());
    // No package name is set here, so the procedure is called by its own name. Column 7 is the
    // place right after "begin ".
    EXPECT_EQ(oraError([&] { standalone.CallProcedure(QStringLiteral("P_BAD"), {1}); }),
              "ORA-06550: line 1, column 7:\nPLS-00905: object DARV.P_BAD is invalid");

    // Mended, it runs again.
    EXPECT_EQ(run(*s, "create or replace procedure p_bad(n number) is begin insert into t_work values (n); end;"), 0);
    EXPECT_EQ(run(*s, "begin\n  p_bad(2);\nend;"), 0);
    // The row inserted before the refused calls and the one from p_bad(2) make two.
    EXPECT_EQ(value(*s, "select count(*) from t_work"), "2");
}
