// Statements and blocks as the tools send them, run through the access layer on the
// stand-in: each once failed there although Oracle runs it.
#include "oracle_fixture.h"
#include "oracle/oracleerror.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tavo::ora;
using tavo::test::OracleTest;

namespace {

// Each test gets a new session `s` in its own database, sends its text through exec, value or
// block, and compares what comes back as text. `block` declares the binds from the values it is
// given, runs the text and hands back one bind. Where it matters what is committed, a second
// session from logon() looks at the same tables, since it cannot see pending work of `s`. Errors
// arrive as EOracleError: oraCode turns them into their number, and the pipe test catches them
// itself to keep the message.
class FormsStatements : public OracleTest {
protected:
    void SetUp() override
    {
        // The base checks the database first: logon connects through its alias.
        OracleTest::SetUp();
        s = logon();
    }

    // Runs a block with text binds; returns the named bind's value afterwards.
    QString block(const QString &sql, const QList<QPair<QString, QVariant>> &binds, const QString &out = {},
                  TOracleType outType = otString)
    {
        // A query of its own for each call, so no bind or type is left over from the block before.
        TOracleQuery q;
        q.SetSession(s.get());
        q.SetSQL(sql);
        for (const auto &[name, v] : binds) {
            // An int goes in as otInteger, any other value as otString: {"CONN", 7} is a number,
            // {"IME", "tavo_rm_pipe"} a text. Dates would go in as text too.
            q.DeclareVariable(name, v.typeId() == QMetaType::Int ? otInteger : otString);
            q.SetVariable(name, v);
        }
        // The returned bind is declared without a value, so it suits a bind the block assigns. One
        // that also carries a value in goes in `binds` instead, and the block copies it to `out`.
        if (!out.isEmpty())
            q.DeclareVariable(out, outType);
        q.Execute();
        // A variable without a value turns into empty text, so an empty result cannot tell NULL
        // from "no bind asked for".
        return out.isEmpty() ? QString() : q.GetVariable(out).toString();
    }

    // A member of the derived class is destroyed before those of the base, so the session logs off
    // while `db` is still there.
    std::unique_ptr<TOracleSession> s;
};

TEST_F(FormsStatements, RemovePipeReturnsItsStatusInABlock)
{
    exec(*s, "select dbms_pipe.create_pipe('tavo_rm_pipe') from dual");
    // The bind is named in capitals and written `:ime` in the text: names match whatever their
    // case. The function's status passes through a PL/SQL variable before it reaches the out bind.
    EXPECT_EQ(block("declare s integer; begin s := DBMS_PIPE.REMOVE_PIPE(:ime); :r := s; end;", {{"IME", "tavo_rm_pipe"}}, "R"),
              "0");
    // The pipe is already gone here. Removing one that does not exist is no error and gives 0 as
    // well.
    EXPECT_EQ(value(*s, "select DBMS_PIPE.REMOVE_PIPE('tavo_rm_pipe') stanje from dual"), "0");
}

TEST_F(FormsStatements, CreatePipeRefusedWhenTheInstanceHasNoRoomLeft)
{
    // The instance's pipes are few: the one that does not fit is refused with an error, and the
    // instance's pipe calls go on answering.
    QStringList made;
    QString refused;
    // Stops at the first refusal; 40 is just the bound that ends the loop if none comes.
    for (int i = 0; i < 40 && refused.isEmpty(); ++i) {
        // The database name keeps the pipes of databases on the same instance apart, because the
        // pipes are the instance's and not the database's.
        const QString name = QString("TAVO_FULL_%1_%2").arg(i).arg(db.databaseName().toUpper());
        try {
            exec(*s, "select dbms_pipe.create_pipe('" + name + "', 8192, false) from dual");
            // Reached when the create succeeded, so `made` lists exactly the pipes that must be
            // removed below.
            made << name;
        } catch (const EOracleError &e) {
            refused = e.Message();
        }
    }
    // Also fails when all 40 were created, since `refused` is then still empty.
    EXPECT_TRUE(refused.startsWith("ORA-04031: ")) << refused.toStdString();
    // With fewer than 30 made, the refusal came at i = 29 or before.
    EXPECT_LT(made.size(), 30);
    // Status 1 is the timeout, here after no wait at all: the call was answered, not refused.
    EXPECT_EQ(value(*s, "select dbms_pipe.receive_message('TAVO_FULL_NONE', 0) from dual"), "1");
    for (const QString &name : made)
        exec(*s, "select dbms_pipe.remove_pipe('" + name + "') from dual");
    // Works only if the removals above gave their room back.
    exec(*s, "select dbms_pipe.create_pipe('TAVO_FULL_AGAIN', 8192, false) from dual");
    EXPECT_EQ(value(*s, "select dbms_pipe.remove_pipe('TAVO_FULL_AGAIN') from dual"), "0");
}

TEST_F(FormsStatements, PipeItemsUnpackedIntoVariablesOfTheirType)
{
    const QString pipe = "TAVO_FS_PIPE_" + db.databaseName().toUpper();
    // The table stays empty; the block below takes the types of two variables from its columns
    // with %type.
    exec(*s, "create table t_fs_pipe (n number(5), d date)");
    // Six items go into one message: text, number, date, number, date and a bind. The receiver has
    // to unpack them in this order, as each unpack takes the next item and its variable must fit
    // that item's type.
    EXPECT_EQ(block("begin dbms_pipe.pack_message('step 3 of 7'); dbms_pipe.pack_message(42.5);\n"
                    "  dbms_pipe.pack_message(to_date('03.02.2001 04:05:06', 'DD.MM.YYYY HH24:MI:SS'));\n"
                    "  dbms_pipe.pack_message(7);\n"
                    "  dbms_pipe.pack_message(to_date('09.10.2011 12:30', 'DD.MM.YYYY HH24:MI'));\n"
                    "  dbms_pipe.pack_message(:t); :r := dbms_pipe.send_message(:pipe); end;",
                    {{"T", "bind"}, {"PIPE", pipe}}, "R"),
              "0");
    // The same text runs twice, once with a message waiting and once without. Each unpack target
    // is declared in another way: a plain type, a number with a scale, a column's %type, or a
    // bind.
    const char *receive = "declare\n"
                          "  stanje integer;\n"
                          "  tekst varchar2(100);\n"
                          "  n number(5,1);\n"
                          "  d date;\n"
                          "  m t_fs_pipe.n%type;\n"
                          "  e t_fs_pipe.d%type;\n"
                          "begin\n"
                          "  stanje := dbms_pipe.receive_message(:pipe, 0.1);\n"
                          "  if stanje = 0 then\n"
                          "    dbms_pipe.unpack_message(tekst);\n"
                          "    DBMS_PIPE.UNPACK_MESSAGE(n);\n"
                          "    dbms_pipe.unpack_message(d);\n"
                          "    dbms_pipe.unpack_message(m);\n"
                          "    dbms_pipe.unpack_message(e);\n"
                          "    dbms_pipe.unpack_message(:b);\n"
                          "  end if;\n"
                          "  :r := stanje || '|' || tekst || '|' || (n + 1) || '|' || to_char(d, 'DD.MM.YYYY HH24:MI:SS') || '|' ||\n"
                          "        (m * 2) || '|' || to_char(trunc(e), 'DD.MM.YYYY') || '|' || :b;\n"
                          "end;";
    // Arithmetic and formatting show that the variables hold real numbers and dates: 42.5 + 1 is
    // 43.5, 7 * 2 is 14, and trunc drops the 12:30 of the last date. B goes in empty and comes out
    // as the text that was packed from a bind.
    EXPECT_EQ(block(receive, {{"PIPE", pipe}, {"B", ""}}, "R"), "0|step 3 of 7|43.5|03.02.2001 04:05:06|14|09.10.2011|bind");
    // Nothing waiting: the timeout's status, the variables stay empty.
    EXPECT_EQ(block(receive, {{"PIPE", pipe}, {"B", ""}}, "R"), "1||||||");
}

TEST_F(FormsStatements, InstrWithNumberPositionAndToCharWithNlsInABlock)
{
    // The search starts at position 3, so the 'b' at 2 is passed over and the one at 5 is found.
    // The position is a NUMBER variable, not an integer literal, and the month's name comes from
    // the third argument, whatever the session's language.
    EXPECT_EQ(block("declare n number := 3; r integer;\n"
                    "begin r := instr('abcabc', 'b', n);\n"
                    "  :r := r || ' ' || to_char(to_date('03.02.2001', 'DD.MM.YYYY'), 'DD MON', 'NLS_DATE_LANGUAGE=AMERICAN');\n"
                    "end;",
                    {}, "R"),
              "5 03 FEB");
}

TEST_F(FormsStatements, DdlThroughExecuteImmediateOfAVariableIsCommitted)
{
    // Sees committed work alone, and so tells a real commit from a flag that merely says so.
    auto other = logon();
    exec(*s, "create table t_fs_dyn0 (x number)");
    exec(*s, "insert into t_fs_dyn0 (x) values (1)");
    // Without pending work here, the checks after the DDL would prove nothing.
    ASSERT_TRUE(s->InTransaction());
    // Oracle commits the DDL and what was pending before it.
    block("declare v varchar2(100) := 'create table t_fs_dyn (x number)'; begin execute immediate v; end;", {});
    EXPECT_FALSE(s->InTransaction());
    // A count of 0 instead of an error: the new table exists for the other session too.
    EXPECT_EQ(value(*other, "select count(*) from t_fs_dyn"), "0");
    // The row inserted before the block was committed with the DDL.
    EXPECT_EQ(value(*other, "select count(*) from t_fs_dyn0"), "1");
    // DML through a variable stays the session's own until it commits.
    block("declare v varchar2(100) := 'insert into t_fs_dyn (x) values (2)'; begin execute immediate v; end;", {});
    EXPECT_TRUE(s->InTransaction());
    EXPECT_EQ(value(*other, "select count(*) from t_fs_dyn"), "0");
    // Takes the inserted row back before the next DDL, which would commit it.
    s->Rollback();
    // The text in a bind.
    block("begin execute immediate :ddl; end;", {{"DDL", "drop table t_fs_dyn"}});
    EXPECT_FALSE(s->InTransaction());
    // ORA-00942, the table is gone for the other session, so the drop was committed as well.
    EXPECT_EQ(oraCode([&] { value(*other, "select count(*) from t_fs_dyn"); }), 942);
}

TEST_F(FormsStatements, BindAsOutArgumentOfAProcedure)
{
    exec(*s, "create or replace procedure p_fs_out(p_a number, p_b out varchar2) is begin p_b := 'got ' || p_a; end;");
    exec(*s, "create or replace package pk_fs_out is procedure closeall(p_a number, p_b in out varchar2); end;");
    exec(*s, "create or replace package body pk_fs_out is procedure closeall(p_a number, p_b in out varchar2) is "
             "begin p_b := p_b || ' closed ' || p_a; end; end;");
    // The bind itself stands in the OUT position, without a variable between, and receives 'got '
    // and the number 7 as text.
    EXPECT_EQ(block("begin p_fs_out(:conn, :sporocilo); end;", {{"CONN", 7}}, "SPOROCILO"), "got 7");
    // No bind is asked for, so the result is empty in any case: this checks that the call runs
    // with an IN OUT bind and an owner before the package.
    EXPECT_EQ(block("begin DARV.PK_FS_OUT.CLOSEALL(:conn, :sporocilo); end;", {{"CONN", 8}, {"SPOROCILO", "all"}}),
              QString());
    // The bind carries 'all' in, is changed by the call and is read again in the same block, so
    // the later statement must see the new value.
    EXPECT_EQ(block("begin DARV.PK_FS_OUT.CLOSEALL(:conn, :sporocilo); :r := :sporocilo; end;",
                    {{"CONN", 8}, {"SPOROCILO", "all"}}, "R"),
              "all closed 8");
}

TEST_F(FormsStatements, ServerFileReadLineByLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The server reads the file as its own user.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    QFile f(dir.filePath("alert.log"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("first line\nsecond line\n");
    // Closing writes out what the file object still buffers, before the server opens the file.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // A command without rows gives an empty string, a failure a text starting with "<error>". The
    // row makes the directory known to utl_file.
    ASSERT_EQ(superValue(QStringLiteral("INSERT INTO utl_file.utl_file_dir (dir, dirname) VALUES ('%1', 'TAVO_FS_DIR')").arg(dir.path())),
              QString());
    const char *read = "declare\n"
                       "  h utl_file.file_type;\n"
                       "  l varchar2(3000);\n"
                       "begin\n"
                       "  h := utl_file.fopen(:d, :f, 'r', 3000);\n"
                       "  utl_file.get_line(h, l);\n"
                       "  utl_file.get_line(h, l, 6);\n"
                       "  utl_file.fclose(h);\n"
                       "  :r := l;\n"
                       "end;";
    // The second call takes at most 6 characters, so "second line" is cut to "second"; the first
    // line was overwritten in `l`.
    EXPECT_EQ(block(read, {{"D", dir.path()}, {"F", "alert.log"}}, "R"), "second");
    // Past the end: NO_DATA_FOUND, as in Oracle.
    const char *toEnd = "declare h utl_file.file_type; l varchar2(100); n integer := 0;\n"
                        "begin h := utl_file.fopen(:d, :f, 'r');\n"
                        "  loop begin utl_file.get_line(h, l); n := n + 1; exception when no_data_found then exit; end; end loop;\n"
                        "  utl_file.fclose(h); :r := n; end;";
    // Two lines counted: the newline at the end of the file does not begin a third. The handler
    // inside the loop turns the end of the file into its exit.
    EXPECT_EQ(block(toEnd, {{"D", dir.path()}, {"F", "alert.log"}}, "R"), "2");
}

TEST_F(FormsStatements, DeleteWithoutFrom)
{
    exec(*s, "create table t_fs (id number)");
    exec(*s, "insert into t_fs values (1)");
    exec(*s, "insert into t_fs values (2)");
    exec(*s, "delete t_fs where id = 2");
    // No row has id 3. The statement has to be accepted with a hint and an owner where FROM would
    // stand.
    exec(*s, "delete /*+ RULE */ darv.t_fs where id = 3");
    // Row 1 is left, so count and highest id are both 1.
    EXPECT_EQ(value(*s, "select count(*) || '/' || max(id) from t_fs"), "1/1");
}

// Both clocks are read in one statement: at 12:00:07.8 SYSDATE must say 07, where rounding gives
// 08. Twenty rounds make a lucky pass unlikely, about one in a million if half of them would fail.
TEST_F(FormsStatements, SysdateIsTheCurrentSecondCutNotRounded)
{
    // Rounded, SYSDATE was the next second in about half of all statements.
    for (int k = 0; k < 20; ++k)
        ASSERT_EQ(value(*s, "select count(*) from dual where to_char(sysdate, 'SS') = to_char(systimestamp, 'SS') "
                            "and sysdate <= systimestamp"),
                  "1")
            << k;
}

TEST_F(FormsStatements, NumberConcatenatedAsOracleWritesIt)
{
    exec(*s, "create table t_fs (n number(10,2), i number(5), f number)");
    exec(*s, "insert into t_fs values (2.50, 7, -0.125)");
    // Trailing zeros go and so does the zero before the point: 1.50 becomes 1.5, 0.5 becomes .5,
    // 1/4 becomes .25 and 2.000 becomes 2, even with a declared scale.
    EXPECT_EQ(value(*s, "select 'n ' || 1.50 || ' ' || 0.5 || ' ' || (1/4) || ' ' || cast(2.000 as number(5,2)) from dual"),
              "n 1.5 .5 .25 2");
    // The same for columns with a scale, without decimals and without any declared precision. The
    // NULL before count(*) adds nothing.
    EXPECT_EQ(value(*s, "select n || '|' || i || '|' || f || '|' || null || count(*) from t_fs group by n, i, f"),
              "2.5|7|-.125|1");
    // The rule holds for a PL/SQL variable and for a computed value: 10.10 gives 10.1, doubled
    // 20.2.
    EXPECT_EQ(block("declare v number := 10.10; begin :r := 'v=' || v || ', w=' || (v * 2); end;", {}, "R"), "v=10.1, w=20.2");
}

TEST_F(FormsStatements, FunctionWithoutParenthesesFromDual)
{
    exec(*s, "create or replace function f_fs return number is begin return 42; end;");
    EXPECT_EQ(value(*s, "select f_fs from dual"), "42");
    EXPECT_EQ(value(*s, "select f_fs + 1 x from dual"), "43");
    // The name ends at a comma here, and DUAL has an alias.
    EXPECT_EQ(value(*s, "select 1 + f_fs, dummy from dual d"), "43");
    // A name after an expression is its alias, also when a function has that name.
    EXPECT_EQ(value(*s, "select 7 f_fs from dual"), "7");
    // A name that is neither column nor function keeps ORA-00904.
    EXPECT_EQ(oraCode([&] { value(*s, "select no_such_thing from dual"); }), 904);
}

TEST_F(FormsStatements, JobSubmittedIntoABinaryInteger)
{
    // The job's number passes through a binary_integer OUT argument. Variable and bind share the
    // name `j` without disturbing each other. The start is a day ahead, so the job is still listed
    // when it is looked up.
    const QString job = block("declare j binary_integer; begin dbms_job.submit(j, 'null;', sysdate + 1); :j := j; end;", {}, "J",
                              otInteger);
    EXPECT_GT(job.toInt(), 0);
    EXPECT_EQ(value(*s, "select what from user_jobs where job = " + job), "null;");
}

} // namespace
