// PL/SQL blocks translated and run for real on the stand-in through plain libpq, the way the
// driver runs them: setup once, then the CALL with the binds as INOUT values.
#include "oracle/translator/translator.h"
#include "standin_database.h"
#include "tests/oracle/translator/pg_helpers.h"
#include "tests/support/refresh_blocks.h"

#include <QFile>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace tavo::ora::tr;
using tavo::test::exec;
using tavo::test::outcome;
using tavo::test::PgConn;
using tavo::test::PgResult;
using tavo::test::StandinDatabase;

namespace {

using Binds = std::vector<std::pair<const char *, std::optional<std::string>>>;

// Translates PL/SQL and runs the result on a real server, comparing bind values, errors and table
// contents with what Oracle would give. SetUp loads the module's SQL as superuser, connects as
// DARV and fills the translation context, whose callback looks routines up in the catalog over
// that same connection. The tests pass Oracle text to run, which translates it, executes the setup
// and then the call, and they use sql for plain PostgreSQL statements that prepare or check data.
// The last translation and error context stay in members, so a test must read them before its next
// run.
class BlockDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so the tests need not
        // check the connection again.
        ASSERT_TRUE(db.ok());
        PgConn super(PQconnectdb(db.superConninfo().c_str()), &PQfinish);
        ASSERT_EQ(PQstatus(super.get()), CONNECTION_OK);
        QFile f(tavo::test::moduleSql());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        // The module's SQL is loaded again for every test, with superuser rights; "#" is the
        // outcome of a command that returns no rows. The superuser connection closes when SetUp
        // ends.
        ASSERT_EQ(exec(super.get(), f.readAll().toStdString()), "#");
        conn.reset(PQconnectdb(db.conninfo(QStringLiteral("DARV"), StandinDatabase::password(QStringLiteral("DARV"))).c_str()));
        ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
        // Lower case, as PostgreSQL stores names written without quotes.
        ctx.currentSchema = QStringLiteral("darv");
        // Tells the translator what a name is: the catalog's prokind letter, such as 'f' for a
        // function or 'p' for a procedure, or 0 when nothing matches. With an empty schema the
        // schemas of the search path are searched. The lambda holds this and uses conn when it is
        // called, so the connection must be open during a translation. If several routines share
        // the name, the kind comes from the first row.
        ctx.routineKind = [this](const QString &schema, const QString &name) {
            const std::string s = schema.toStdString(), n = name.toStdString();
            const char *params[] = {s.c_str(), n.c_str()};
            PgResult q(PQexecParams(conn.get(),
                                    "SELECT p.prokind FROM pg_proc p JOIN pg_namespace ns ON ns.oid = p.pronamespace "
                                    "WHERE p.proname = $2 AND (ns.nspname = $1 OR ($1 = '' AND ns.nspname = ANY (current_schemas(true))))",
                                    2, nullptr, params, nullptr, nullptr, 0),
                       &PQclear);
            return PQntuples(q.get()) > 0 ? PQgetvalue(q.get(), 0, 0)[0] : char(0);
        };
    }

    // Translates, runs setup and the CALL; returns the CALL's outcome (the binds' values).
    std::string run(const char *oracle, const Binds &binds = {})
    {
        // Kept in a member so that tests can look at binds, kind, commits and setup after the run.
        last = translate(QString::fromUtf8(oracle), ctx);
        // A refused text returns Oracle's message and nothing is sent to the server.
        if (!last.ok)
            return last.oraMessage.toStdString();
        EXPECT_EQ(last.kind, StatementKind::Block);
        // The setup goes first because the call may use what it creates. Its failure gets the
        // prefix "setup ", so it can't be mistaken for an error of the call itself.
        const std::string setup = exec(conn.get(), last.setup.toStdString());
        if (setup != "#")
            return "setup " + setup;
        // One value for each bind, in the translation's order and not the caller's. Names are
        // matched in upper case, and a bind the caller left out goes in as NULL. With binds O, I,
        // IO and the values I=21 and IO=a, the list is NULL, "21", "a". The pointers refer to
        // strings inside the caller's binds, which outlive the call.
        std::vector<const char *> values;
        for (const QString &name : last.binds) {
            const char *v = nullptr;
            for (const auto &b : binds) {
                if (name == QLatin1String(b.first))
                    v = b.second ? b.second->c_str() : nullptr;
            }
            values.push_back(v);
        }
        // No parameter types are passed, so the server takes them from the statement. Values
        // travel as text in both directions.
        PgResult r(PQexecParams(conn.get(), last.sql.toStdString().c_str(), int(values.size()), nullptr, values.data(),
                                nullptr, nullptr, 0),
                   &PQclear);
        // The field is missing when the call succeeds, and context is then emptied so that no
        // earlier error remains in it. The text is copied because it belongs to the result, which
        // is freed on return.
        const char *c = PQresultErrorField(r.get(), PG_DIAG_CONTEXT);
        context = c ? c : "";
        return outcome(r.get());
    }

    // Sends the text untranslated, so it must be PostgreSQL's own SQL. Its outcome, like that of
    // run, is a string: columns joined by '|', rows by ';', NULL as '~', an error as '!' and its
    // SQLSTATE, and '#' with a row count for a command that changes rows.
    std::string sql(const std::string &s) { return exec(conn.get(), s); }

    // Declared before conn because members are destroyed in reverse order: the connection closes
    // before the database object goes.
    StandinDatabase db;
    PgConn conn{nullptr, &PQfinish};
    // A new fixture object is made for each test, so bind types and callbacks set by one test
    // don't reach the next.
    TranslationContext ctx;
    Translation last;
    std::string context;
};

TEST_F(BlockDb, BindsInOutAndInOut)
{
    // Binds are INOUT parameters of the call; these types let :i * 2 be computed as a number and
    // :io be joined as text.
    ctx.bindTypes = {{QStringLiteral("I"), QStringLiteral("numeric")}, {QStringLiteral("O"), QStringLiteral("numeric")},
                     {QStringLiteral("IO"), QStringLiteral("text")}};
    // Results come in the order in which the binds first appear: :o is 21 * 2, :i returns
    // unchanged, and :io gets its 'x'.
    EXPECT_EQ(run("begin\n  :o := :i * 2;\n  :io := :io || 'x';\nend;", {{"I", "21"}, {"IO", "a"}}), "42|21|ax");
    // A bind used twice, as :io is, is listed once.
    EXPECT_EQ(last.binds.join(u',').toStdString(), "O,I,IO");
    // NULL in, NULL out; the empty string is NULL.
    EXPECT_EQ(run("begin :io := nvl(:io, 'was null'); :o := ''; end;", {{"IO", std::nullopt}, {"O", "5"}}), "was null|~");
}

TEST_F(BlockDb, RaiseApplicationErrorGivesItsCodeAndText)
{
    const std::string r = run("begin\n  raise_application_error(-20001, 'x' || 'y');\nend;");
    // P0001 is the SQLSTATE of an error raised by PL/pgSQL code; the Oracle number is found in the
    // message text.
    EXPECT_EQ(r.substr(0, 6), "!P0001");
    EXPECT_NE(r.find("ORA-20001: xy"), std::string::npos) << r;
}

TEST_F(BlockDb, RunTimeErrorNamesTheLineOfTheOriginal)
{
    const std::string r = run("declare\n  n number;\nbegin\n  select 1/0 into n from dual;\nend;");
    EXPECT_EQ(r.substr(0, 6), "!22012") << r;
    EXPECT_NE(context.find("line 4 "), std::string::npos) << context;
    // Lines stay put after a hoisted local subprogram too.
    const std::string r2 = run("declare\n  procedure p is\n  begin\n    null;\n  end;\nbegin\n  p;\n  raise_application_error(-20003, 'at 8');\nend;");
    EXPECT_NE(r2.find("ORA-20003"), std::string::npos) << r2;
    EXPECT_NE(context.find("line 8 "), std::string::npos) << context;
}

TEST_F(BlockDb, RefCursorOutBindIsFetchedByTheCaller)
{
    // Several commands in one text give the outcome of the last, here three inserted rows.
    ASSERT_EQ(sql("CREATE TABLE darv.t_rc (id numeric); INSERT INTO darv.t_rc VALUES (1), (2), (3)"), "#3");
    ctx.bindTypes = {{QStringLiteral("C"), QStringLiteral("refcursor")}};
    // A cursor lives until its transaction ends. Without this BEGIN the call would be a
    // transaction of its own and the portal would be gone before the FETCH.
    ASSERT_EQ(sql("BEGIN"), "#");
    // The bind's value on return is the name of the portal, which the caller then uses to fetch.
    const std::string portal = run("begin\n  open :c for select id from t_rc where id > 1 order by id;\nend;", {{"C", std::nullopt}});
    ASSERT_FALSE(portal.empty());
    ASSERT_NE(portal[0], '!') << portal;
    // The name is quoted because a server-made portal name can contain blanks and signs.
    EXPECT_EQ(sql("FETCH ALL FROM \"" + portal + "\""), "2;3");
    EXPECT_EQ(sql("COMMIT"), "#");
}

TEST_F(BlockDb, CommitAndRollbackInsideTheBlock)
{
    ASSERT_EQ(sql("CREATE TABLE darv.t_tc (id numeric)"), "#");
    // Runs outside an explicit transaction, since PostgreSQL allows COMMIT in a procedure only
    // when the CALL isn't inside a transaction block. Row 1 is committed, row 2 rolled back.
    EXPECT_EQ(run("begin\n  insert into t_tc values (1);\n  commit;\n  insert into t_tc values (2);\n  rollback;\nend;"), "#");
    EXPECT_TRUE(last.commits);
    EXPECT_EQ(sql("SELECT string_agg(id::text, ',') FROM darv.t_tc"), "1");
}

TEST_F(BlockDb, OutputOfAFailingBlockSurvives)
{
    // A function that returns nothing gives one empty value, hence "" and not "#".
    ASSERT_EQ(sql("SELECT dbms_output.enable()"), "");
    const std::string r = run("begin\n  dbms_output.put_line('before');\n  raise_application_error(-20002, 'boom');\nend;");
    EXPECT_NE(r.find("ORA-20002: boom"), std::string::npos) << r;
    // The block's error rolls its transaction back, yet the line written before it must still be
    // there to read.
    EXPECT_EQ(sql("SELECT line FROM dbms_output.get_line()"), "before");
}

TEST_F(BlockDb, ExecuteImmediateTextIsTranslatedByTheServer)
{
    // One date lies in the past and one far in the future, so a count of 1 shows that SYSDATE
    // inside the dynamic text was really evaluated.
    ASSERT_EQ(sql("CREATE TABLE darv.t_ei (d timestamp(0)); INSERT INTO darv.t_ei VALUES ('2000-01-01'), ('2999-01-01')"), "#2");
    ctx.bindTypes = {{QStringLiteral("N"), QStringLiteral("numeric")}};
    // The statement is put together while the block runs, table name included, so it can't be
    // translated along with the block around it; the server has to do that at run time.
    EXPECT_EQ(run("declare\n  n number;\n  t varchar2(30) := 'T_EI';\nbegin\n"
                  "  execute immediate 'select count(*) from ' || t || ' where d < sysdate' into n;\n  :n := n;\nend;",
                  {{"N", std::nullopt}}),
              "1");
    // DDL and binds by position.
    EXPECT_EQ(run("begin\n  execute immediate 'create table t_ei2 (a varchar2(10), b number(5))';\n"
                  "  execute immediate 'insert into t_ei2 values (:a, :a)' using 'x', 7;\nend;"),
              "#");
    // Both placeholders are called :a but take 'x' and 7, which proves that USING fills them by
    // position and not by name.
    EXPECT_EQ(sql("SELECT a || b FROM darv.t_ei2"), "x7");
    // A dynamic block.
    EXPECT_EQ(run("begin\n  execute immediate 'begin delete t_ei2 where b = 7; insert into t_ei2 values (''y'', 8); end;';\nend;"), "#");
    // The dynamic block deleted the row with 7 and added this one.
    EXPECT_EQ(sql("SELECT a || b FROM darv.t_ei2"), "y8");
    // number(5) must have become numeric(5,0), so the dynamic DDL had its types translated too.
    EXPECT_EQ(sql("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = 'darv.t_ei2'::regclass AND attname = 'b'"),
              "numeric(5,0)");
}

TEST_F(BlockDb, UnsupportedConstructIsRefusedAtItsPosition)
{
    ASSERT_EQ(sql("CREATE TABLE darv.t_un (id numeric)"), "#");
    const Translation t = translate(QStringLiteral("declare\n  pragma autonomous_transaction;\nbegin\n  insert into t_un values (1);\nend;"), ctx);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.oraCode, 6550);
    EXPECT_TRUE(t.oraMessage.startsWith(QStringLiteral("ORA-06550: line 2, column 3:"))) << t.oraMessage.toStdString();
    // A refusal leaves both texts empty, so a caller has no half-translated part to send.
    EXPECT_TRUE(t.setup.isEmpty());
    EXPECT_TRUE(t.sql.isEmpty());
    EXPECT_EQ(sql("SELECT count(*) FROM darv.t_un"), "0");
}

// Small blocks, each leaving its answer in :r.
TEST_F(BlockDb, PlsqlConstructs)
{
    // The cases share these rows and run one after another without a rollback, so what one changes
    // the later ones see. whereCurrentOf turns 'c' into 'cc', the merge then changes 2 to 'B' and
    // adds 4, which gives "2aBccd", and deleteWithoutFrom removes row 3. A new case that alters
    // the table belongs after those that rely on the old rows.
    ASSERT_EQ(sql("CREATE TABLE darv.t_pl (id numeric primary key, name varchar(20));"
                  "INSERT INTO darv.t_pl VALUES (1, 'a'), (2, 'b'), (3, 'c')"),
              "#3");
    // Some answers worked out: cursorAttributes opens at id 2, so it adds b1 and c2, and after the
    // failed fetch the row count stays 2. whileLoop steps through 2, 4 and 6 and stops at the
    // first value that isn't below 5. localFunctionAndProcedure makes 5 into 6 and doubles it to
    // 12.
    const struct {
        const char *name;
        const char *block;
        const char *expect;
    } cases[] = {
        {"cursorAttributes",
         "declare cursor c(p number) is select name from t_pl where id >= p order by id; v varchar2(20); s varchar2(100);\n"
         "begin s := case when c%isopen then 'open' else 'closed' end; open c(2);\n"
         "loop fetch c into v; exit when c%notfound; s := s || ',' || v || c%rowcount; end loop;\n"
         "s := s || ',' || c%rowcount; close c; :r := s; end;",
         "closed,b1,c2,2"},
        {"cursorForLoop", "declare cursor c is select id from t_pl order by id; s number := 0;\n"
                          "begin for x in c loop s := s + x.id; end loop; :r := s; end;",
         "6"},
        {"queryForLoop", "declare s varchar2(20) := '-'; begin for x in (select name from t_pl order by id desc) loop s := s || x.name; end loop; :r := s; end;",
         "-cba"},
        {"reverseLoop", "declare s varchar2(20) := '-'; begin for i in reverse 1..3 loop s := s || i; end loop; :r := s; end;", "-321"},
        {"whileLoop", "declare i integer := 0; begin while i < 5 loop i := i + 2; end loop; :r := i; end;", "6"},
        {"sqlRowcount", "begin update t_pl set name = name where id > 1; :r := sql%rowcount; end;", "2"},
        {"noDataFound", "declare v varchar2(20); begin select name into v from t_pl where id = 99; :r := 'found';\n"
                        "exception when no_data_found then :r := sqlcode || ' ' || sqlerrm; end;",
         "100 ORA-01403: no data found"},
        {"tooManyRows", "declare v varchar2(20); begin select name into v from t_pl; exception when too_many_rows then :r := sqlcode; end;",
         "-1422"},
        {"dupValOnIndex", "begin insert into t_pl values (1, 'x'); exception when dup_val_on_index then :r := sqlcode; end;", "-1"},
        {"othersKeepsOracleText", "begin raise_application_error(-20005, 'mine'); exception when others then :r := sqlcode || ':' || sqlerrm; end;",
         "-20005:ORA-20005: mine"},
        {"userException", "declare e exception; begin raise e; exception when e then :r := 'caught ' || sqlcode; end;", "caught 1"},
        {"exceptionInit",
         "declare busy exception; pragma exception_init(busy, -1);\n"
         "begin insert into t_pl values (1, 'again'); exception when busy then :r := 'busy ' || sqlcode; end;",
         "busy -1"},
        {"cursorForUpdateOfColumn",
         "declare cursor c is select * from t_pl where id = 1 for update of name nowait; r t_pl%rowtype;\n"
         "begin open c; fetch c into r; close c; :r := r.name; end;",
         "a"},
        {"nestedBlock", "declare a number := 1; begin declare b number := 2; begin a := a + b; end; :r := a; end;", "3"},
        {"localFunctionAndProcedure",
         "declare function twice(x number) return number is begin return x * 2; end;\n"
         "procedure add1(x in out number) is begin x := x + 1; end;\n"
         "n number := 5; begin add1(n); :r := twice(n); end;",
         "12"},
        {"indexByTable",
         "declare type tt is table of varchar2(10) index by binary_integer; t tt; s varchar2(50) := '-';\n"
         "begin t(1) := 'x'; t(2) := 'y'; t(3) := 'z'; for i in t.first .. t.last loop s := s || t(i); end loop; :r := s || t.count; end;",
         "-xyz3"},
        {"percentType", "declare v t_pl.name%type; r t_pl%rowtype; begin select * into r from t_pl where id = 2; v := r.name; :r := v; end;", "b"},
        {"caseStatement", "declare n number := 2; begin case n when 1 then :r := 'one'; when 2 then :r := 'two'; else :r := 'many'; end case; end;",
         "two"},
        {"whereCurrentOf",
         "declare cursor c is select * from t_pl where id = 3 for update; r t_pl%rowtype;\n"
         "begin open c; fetch c into r; update t_pl set name = 'cc' where current of c; close c;\n"
         "select name into :r from t_pl where id = 3; end;",
         "cc"},
        {"mergeThroughTheTargetsAlias",
         "begin merge into t_pl t using (select 2 id, 'B' name from dual union all select 4, 'd' from dual) s on (t.id = s.id)\n"
         "when matched then update set t.name = s.name when not matched then insert (t.id, t.name) values (s.id, s.name);\n"
         ":r := sql%rowcount; for x in (select name from t_pl order by id) loop :r := :r || x.name; end loop; end;",
         "2aBccd"},
        {"deleteWithoutFrom", "begin delete t_pl where id = 3; :r := sql%rowcount; end;", "1"},
        {"pseudoColumns", "begin :r := user || ',' || to_char(trunc(sysdate), 'HH24'); end;", "DARV,00"},
        {"packagesOfOrafce", "begin dbms_output.put_line('x'); :r := dbms_pipe.unique_session_name() is not null; end;", "true"},
    };
    for (const auto &c : cases) {
        // Text serves all cases, whether the block assigns a string, a number or a boolean.
        ctx.bindTypes = {{QStringLiteral("R"), QStringLiteral("text")}};
        EXPECT_EQ(run(c.block, {{"R", std::nullopt}}), c.expect) << c.name << "\n" << last.setup.toStdString();
    }
}

// The table refresh generator's block for a two-column key, with the sequence, delete and pipe
// options on.
TEST_F(BlockDb, TableRefreshBlock)
{
    ctx.routineKind = nullptr; // resolved through the catalog below
    ctx.routineKind = [this](const QString &schema, const QString &name) {
        const std::string s = schema.toStdString(), n = name.toStdString();
        const char *params[] = {s.c_str(), n.c_str()};
        PgResult q(PQexecParams(conn.get(),
                                "SELECT p.prokind FROM pg_proc p JOIN pg_namespace ns ON ns.oid = p.pronamespace "
                                "WHERE p.proname = $2 AND (ns.nspname = $1 OR ($1 = '' AND ns.nspname = ANY (current_schemas(true))))",
                                2, nullptr, params, nullptr, nullptr, 0),
                   &PQclear);
        return PQntuples(q.get()) > 0 ? PQgetvalue(q.get(), 0, 0)[0] : char(0);
    };
    // The tables are written as Oracle DDL and go through the translator, so the refresh runs on
    // the column types it would meet in use.
    for (const char *ddl : {"create table rsrc (k1 number(5), k2 varchar2(10), a varchar2(20), b number, id number)",
                            "create table rdst (k1 number(5), k2 varchar2(10), a varchar2(20) not null, b number, id number,"
                            " constraint rdst_uk unique (k1, k2))",
                            "create sequence rdst_seq start with 500 nocache"}) {
        // A DDL statement needs just its translated SQL sent; there is no call and there are no
        // binds.
        const Translation t = translate(QString::fromLatin1(ddl), ctx);
        ASSERT_EQ(sql(t.sql.toStdString()), "#") << ddl;
    }
    // The four source rows cover the paths of the refresh: 1a differs from the target, 1b equals
    // it, 2a is new, and 3z has no value for a column that the target declares NOT NULL.
    ASSERT_EQ(sql("INSERT INTO darv.rsrc VALUES (1, 'a', 'x1', 10, NULL), (1, 'b', 'y', 20, NULL),"
                  " (2, 'a', 'new', 30, NULL), (3, 'z', NULL, 40, NULL)"),
              "#4");
    // Row 9q has no partner in the source, so the delete option must remove it. The ids 7 and 8
    // must survive the update.
    ASSERT_EQ(sql("INSERT INTO darv.rdst VALUES (1, 'a', 'old', 1, 7), (1, 'b', 'y', 20, 8), (9, 'q', 'gone', 0, 9)"), "#3");

    ASSERT_EQ(run(tavo::test::kRefreshBlockPipe), "#") << last.setup.toStdString();
    // The rows updated keep their ids, the new row takes 500 from the sequence, and neither 9q nor
    // the failed 3z is there.
    EXPECT_EQ(sql("SELECT string_agg(k1 || k2 || ':' || a || ':' || b || ':' || id, ' ' ORDER BY k1, k2) FROM darv.rdst"),
              "1a:x1:10:7 1b:y:20:8 2a:new:30:500");

    // The messages of the pipe: the empty opening one, the failed insert, the summary.
    std::vector<std::string> messages;
    // A return of 0 means that a message was received, and it must be received before it can be
    // unpacked. The timeout of 0 ends the loop at once when the pipe is empty.
    while (sql("SELECT dbms_pipe.receive_message('REFRESH', 0)") == "0")
        messages.push_back(sql("SELECT dbms_pipe.unpack_message_text()"));
    ASSERT_EQ(messages.size(), 3u);
    // The message about the failed row begins with its key, 3 and z; the Oracle error follows
    // further on.
    EXPECT_EQ(messages[1].substr(0, 12), "# ?+3  z\r\n  ");
    EXPECT_NE(messages[1].find("ORA-01400"), std::string::npos) << messages[1];
    // Both rows that were in the target count as updated (U2), even 1b, whose values were already
    // equal. I1 is 2a and D1 is 9q.
    EXPECT_EQ(messages[2], "#/?S8?U2?I1?D1?");

    // The generator's "Procedure" option: the same text as a stored procedure, run again.
    QString procedure = QString::fromLatin1(tavo::test::kRefreshBlockPipe);
    // The header replaces the first seven characters, the length of the word DECLARE. The block's
    // text must therefore begin with that word, with nothing before it.
    procedure.replace(0, 7, QStringLiteral("CREATE OR REPLACE PROCEDURE refresh_rdst IS"));
    const Translation p = translateStoredUnit(procedure, ctx);
    ASSERT_TRUE(p.ok) << p.oraMessage.toStdString();
    ASSERT_EQ(sql(p.sql.toStdString()), "#");
    ASSERT_EQ(run("begin\n  refresh_rdst;\nend;"), "#");
    // Emptied so that the last message checked below comes from the second run.
    messages.clear();
    while (sql("SELECT dbms_pipe.receive_message('REFRESH', 0)") == "0")
        messages.push_back(sql("SELECT dbms_pipe.unpack_message_text()"));
    ASSERT_FALSE(messages.empty());
    // On the second run 2a is already in the target, so three rows are updated, none is inserted
    // because 3z fails again, and nothing is left to delete.
    EXPECT_EQ(messages.back(), "#/?S7?U3?I0?D0?");
}

// The grant form's direct block: a record type, an index-by table of it, a local function
// running DDL through DBMS_SQL.
TEST_F(BlockDb, GrantBlock)
{
    ASSERT_EQ(sql("CREATE TABLE darv.t_g1 (a numeric); CREATE TABLE darv.t_g2 (a numeric)"), "#");
    // Answers no for whatever name the translator asks about, so no name in the block is taken for
    // a package through this callback.
    ctx.isPackage = [](const QString &, const QString &) { return false; };
    // The block first collects the matching objects in the table tabele and closes the cursor,
    // then builds and runs one GRANT or REVOKE for each. IzvediSQL turns any error into false, so
    // one failure doesn't stop the rest: the object's name is added to Izhod, and the loop gives
    // up after more than 50 failures. :vIzhod returns 'OK' or that list.
    const char *block = R"(DECLARE
  lFilter VARCHAR2(100) := :vFilter;
  akcija VARCHAR2(20) := :vAkcija;
  uporabnik VARCHAR2(20) := :vUporabnik;
  tip VARCHAR2(100) := :vTip;
  pravice VARCHAR2(100) := :vPravice;
  CURSOR cObj IS select * from all_objects where owner = :vLastnik and object_name like upper(lFilter)
     and instr(tip, object_type) > 0 and object_name <> 'PCKSEMAPHORSERVER';
  TYPE tObj IS RECORD (tip VARCHAR2(30), ime VARCHAR2(100));
  TYPE tTabele IS TABLE OF tObj INDEX BY BINARY_INTEGER;
  tabele tTabele;
  r all_objects%ROWTYPE;
  Izhod VARCHAR2(2000) := '';
  napak INTEGER := 0;
  niz VARCHAR2(200);
  toFrom VARCHAR2(10) := ' TO ';
  akc VARCHAR2(10);
  stevilo INTEGER := 0;
  st PLS_INTEGER;
  FUNCTION IzvediSQL(sqlNiz CHAR) RETURN BOOLEAN IS
    c INTEGER;
  BEGIN
    c := DBMS_SQL.OPEN_CURSOR;
    DBMS_SQL.PARSE(c, sqlNiz, DBMS_SQL.V7);
    DBMS_SQL.CLOSE_CURSOR(c);
    RETURN true;
  EXCEPTION WHEN OTHERS THEN
    DBMS_SQL.CLOSE_CURSOR(c);
    RETURN false;
  END;
BEGIN
  akc := upper(akcija);
  IF akc NOT IN ('GRANT', 'REVOKE') THEN
    :vIzhod := 'ACTION IS GRANT OR REVOKE!';
  ELSE
    IF akc = 'REVOKE' THEN toFrom := ' FROM '; END IF;
    OPEN cObj;
    LOOP
      FETCH cObj INTO r;
      EXIT WHEN cObj%NOTFOUND;
      stevilo := stevilo + 1;
      tabele(stevilo).tip := r.object_type;
      tabele(stevilo).ime := r.object_name;
    END LOOP;
    CLOSE cObj;
    FOR st IN 1 .. stevilo LOOP
      IF tabele(st).tip = 'TABLE' THEN
        niz := akc || ' ' || pravice || ' ON ' || tabele(st).ime || toFrom || uporabnik;
      ELSE
        niz := akc || ' EXECUTE ON ' || tabele(st).ime || toFrom || uporabnik;
      END IF;
      IF NOT IzvediSQL(niz) THEN
        napak := napak + 1;
        Izhod := Izhod || tabele(st).ime || chr(13) || chr(10);
        IF napak > 50 THEN
          Izhod := Izhod || ' VEČ KOT 50 NAPAK' || chr(13) || chr(10);
          EXIT;
        END IF;
      END IF;
    END LOOP;
    IF napak = 0 THEN :vIzhod := 'OK'; ELSE :vIzhod := Izhod; END IF;
  END IF;
END;
)";
    // With these values the block runs GRANT SELECT, INSERT ON T_G1 TO PLOMEK and the same for
    // T_G2. VIZHOD is left out, so it goes in as NULL and carries just the answer.
    const Binds binds = {{"VFILTER", "T_G%"}, {"VAKCIJA", "GRANT"}, {"VUPORABNIK", "PLOMEK"},
                         {"VTIP", "TABLE,VIEW"}, {"VPRAVICE", "SELECT, INSERT"}, {"VLASTNIK", "DARV"}};
    const std::string r = run(block, binds);
    // :vIzhod is the last bind to appear in the block, so its value follows the last '|'. Were
    // there no '|', npos + 1 is 0 and the whole outcome would be compared.
    EXPECT_EQ(r.substr(r.rfind('|') + 1), "OK") << r << "\n" << last.setup.toStdString();
    // Checks a different right on each table, so that both grants and both words of the list are
    // shown to have worked.
    EXPECT_EQ(sql("SELECT has_table_privilege('plomek', 'darv.t_g1', 'INSERT'), has_table_privilege('plomek', 'darv.t_g2', 'SELECT')"),
              "t|t");
    // A right that does not exist: the statement fails on the server and the table is listed.
    Binds bad = binds;
    // Index 4 is the VPRAVICE entry, so this line depends on the order in binds above.
    bad[4] = {"VPRAVICE", "FLY"};
    const std::string r2 = run(block, bad);
    // The cursor has no ORDER BY: the two tables may come in either order.
    EXPECT_NE(r2.find("T_G1\r\n"), std::string::npos) << r2;
    EXPECT_NE(r2.find("T_G2\r\n"), std::string::npos) << r2;
}

TEST_F(BlockDb, DbmsSqlParsesOracleTextAndRunsDdlAtOnce)
{
    ctx.bindTypes = {{QStringLiteral("R"), QStringLiteral("numeric")}};
    // The CREATE TABLE has no execute call: PARSE alone must run DDL, or the INSERT parsed next on
    // the same cursor would find no table. The INSERT does wait for execute, whose return value,
    // one row, goes to :r.
    EXPECT_EQ(run("declare\n  c integer := dbms_sql.open_cursor;\n  n integer;\nbegin\n"
                  "  dbms_sql.parse(c, 'create table t_ds (a number(5), d date default sysdate)', dbms_sql.native);\n"
                  "  dbms_sql.parse(c, 'insert into t_ds (a) values (:v)', dbms_sql.native);\n"
                  "  dbms_sql.bind_variable(c, 'v', 42);\n  n := dbms_sql.execute(c);\n"
                  "  dbms_sql.close_cursor(c);\n  :r := n;\nend;",
                  {{"R", std::nullopt}}),
              "1");
    // The insert names just a, so a filled d shows that the SYSDATE default came through with the
    // table.
    EXPECT_EQ(sql("SELECT a, d IS NOT NULL FROM darv.t_ds"), "42|t");
}

TEST_F(BlockDb, ReturningIntoBinds)
{
    ASSERT_EQ(sql("CREATE TABLE darv.t_ri (id numeric, name varchar(10)); CREATE SEQUENCE darv.t_ri_seq START 7"), "#");
    ctx.bindTypes = {{QStringLiteral("NEWID"), QStringLiteral("numeric")}};
    // The binds return in the order N, NEWID, RID. The id is the sequence's first value, 7. The
    // row address has the form (block,row), and the comparison stops after its block number.
    EXPECT_EQ(run("insert into t_ri (id, name) values (t_ri_seq.nextval, :n)\n returning id, rowid into :newid, :rid;",
                  {{"N", "x"}}).substr(0, 7),
              "x|7|(0,");
    // A single statement with RETURNING INTO has no BEGIN, yet it is translated as a block so that
    // its binds can return values.
    EXPECT_EQ(last.kind, StatementKind::Block);
    // Adds to the types already set; NEWID stays in the map, though the next statement doesn't use
    // it.
    ctx.bindTypes.insert(QStringLiteral("ID"), QStringLiteral("numeric"));
    EXPECT_EQ(run("update t_ri set name = 'y' where id = :id returning name into :nm", {{"ID", "7"}}), "7|y");
    // A mistake is reported where the caller wrote it.
    const Translation bad = translate(QStringLiteral("update t_ri set name = 'y'\n returning name into :a, :b bulk"), ctx);
    EXPECT_FALSE(bad.ok);
}

TEST_F(BlockDb, StoredUnitsAreCreatedAndCalled)
{
    ASSERT_EQ(sql("CREATE TABLE darv.t_su (id numeric, note varchar(20))"), "#");
    const Translation p = translateStoredUnit(QStringLiteral(
        "create or replace procedure add_row(p_id in number, p_note varchar2 default 'none', p_count out number) is\n"
        "  function next_id(x number) return number is begin return x + 100; end;\n"
        "begin\n  insert into t_su values (next_id(p_id), p_note);\n  p_count := sql%rowcount;\nend add_row;"),
        ctx);
    ASSERT_TRUE(p.ok) << p.oraMessage.toStdString();
    // The source names no owner, so the schema comes from the context's currentSchema.
    EXPECT_EQ(p.routine, QStringLiteral("darv.add_row"));
    ASSERT_EQ(sql(p.sql.toStdString()), "#") << p.sql.toStdString();
    // Through the server's function, as the DDL emulation uses it.
    const std::string ddl = sql("SELECT sys.ora_plsql_unit('create function darv.twice(n number) return number as begin return n * 2; end;')");
    ASSERT_EQ(sql(ddl), "#") << ddl;
    ctx.bindTypes = {{QStringLiteral("C"), QStringLiteral("numeric")}, {QStringLiteral("T"), QStringLiteral("numeric")}};
    // p_note is skipped by naming p_count and takes its default 'none'. The nested function makes
    // the id 1 + 100 = 101, one row is counted, and twice(21) gives 42.
    EXPECT_EQ(run("begin add_row(1, p_count => :c); :t := twice(21); end;", {{"C", std::nullopt}}), "1|42");
    EXPECT_EQ(sql("SELECT id || note FROM darv.t_su"), "101none");
    // A package: its specification makes the schema, its body the routines there (run as the
    // server's DDL emulation runs them, with the rights to make a schema).
    PgConn super(PQconnectdb(db.superConninfo().c_str()), &PQfinish);
    const Translation spec = translateStoredUnit(QStringLiteral("create or replace package pck_t as\n"
                                                                "  function next_id(x number) return number;\n  procedure log(m varchar2);\nend pck_t;"),
                                                 ctx);
    ASSERT_TRUE(spec.ok) << spec.oraMessage.toStdString();
    ASSERT_EQ(exec(super.get(), spec.sql.toStdString()), "#") << spec.sql.toStdString();
    // log calls next_id, which stands after it in the body and has been declared in the
    // specification.
    const Translation body = translateStoredUnit(
        QStringLiteral("create or replace package body pck_t as\n"
                       "  procedure log(m varchar2) is begin insert into t_su values (next_id(0), m); end;\n"
                       "  function next_id(x number) return number is n number;\n"
                       "  begin select nvl(max(id), 0) + 1 + x into n from t_su; return n; end next_id;\n"
                       "end pck_t;"),
        ctx);
    ASSERT_TRUE(body.ok) << body.oraMessage.toStdString();
    ASSERT_EQ(exec(super.get(), body.sql.toStdString()), "#") << body.sql.toStdString();
    // Set before the calls so that pck_t.log is read as a routine of a package. Both names are
    // compared in lower case.
    ctx.isPackage = [](const QString &owner, const QString &name) { return owner == u"darv" && name == u"pck_t"; };
    // log stores 101 + 1 + 0 = 102 as its id; next_id(10) then finds 102 as the highest and
    // returns 102 + 1 + 10 = 113.
    EXPECT_EQ(run("begin pck_t.log('from package'); :t := darv.pck_t.next_id(10); end;", {{"T", std::nullopt}}), "113");
    EXPECT_EQ(sql("SELECT id || note FROM darv.t_su WHERE id = 102"), "102from package");
    const Translation state = translateStoredUnit(QStringLiteral("create package body p2 as\n  counter number := 0;\nend;"), ctx);
    EXPECT_FALSE(state.ok);
    EXPECT_TRUE(state.oraMessage.startsWith(QStringLiteral("ORA-06550: line 2, column 3:"))) << state.oraMessage.toStdString();

    // Triggers: :NEW and :OLD are the row; INSERTING and friends the event.
    ASSERT_EQ(sql("CREATE TABLE darv.t_tr (id numeric, name varchar(20), changed timestamp(0));"
                  "CREATE TABLE darv.t_tr_log (what varchar(40))"),
              "#");
    // The first trigger renames the new row to n and has a WHEN condition, so its body must use :n
    // where the second uses the default :old.
    for (const char *unit :
         {"create or replace trigger t_tr_bi\n  before insert or update on t_tr\n  referencing new as n\n  for each row\n"
          "  when (n.id > 0)\ndeclare\n  k number;\nbegin\n  :n.name := upper(:n.name);\n  :n.changed := sysdate;\n"
          "  if inserting then k := 1; else k := 2; end if;\nend;",
          "create trigger darv.t_tr_ad after delete on t_tr for each row\n"
          "begin\n  insert into t_tr_log values ('gone ' || :old.name);\nend;"}) {
        const Translation t = translateStoredUnit(QString::fromUtf8(unit), ctx);
        ASSERT_TRUE(t.ok) << t.oraMessage.toStdString();
        ASSERT_EQ(exec(super.get(), t.sql.toStdString()), "#") << t.sql.toStdString();
    }
    EXPECT_EQ(sql("INSERT INTO darv.t_tr (id, name) VALUES (1, 'ana'), (-1, 'bor')"), "#2");
    // The row with id -1 fails the WHEN condition and keeps its lower-case name and empty date. It
    // also sorts first, ahead of ANA.
    EXPECT_EQ(sql("SELECT string_agg(name || (changed IS NOT NULL)::text, ',' ORDER BY id) FROM darv.t_tr"), "borfalse,ANAtrue");
    EXPECT_EQ(sql("DELETE FROM darv.t_tr WHERE id = 1"), "#1");
    // The delete trigger sees the row as stored, so it logs the name already in upper case.
    EXPECT_EQ(sql("SELECT what FROM darv.t_tr_log"), "gone ANA");

    // What it cannot translate is refused with the place.
    const std::string refused = sql("SELECT sys.ora_plsql_unit('create procedure p is\n  pragma autonomous_transaction;\nbegin null; end;')");
    // From the server's function the refusal arrives as an SQL error, with the same position as
    // from the translator called directly.
    EXPECT_NE(refused.find("ORA-06550: line 2, column 3"), std::string::npos) << refused;
}

// The table refresh generator's block for a two-column key, without the pipe, sequence and
// delete options, with a column to test before updating and the errors written to DBMS_OUTPUT.
TEST_F(BlockDb, TableRefreshBlockWithoutPipe)
{
    // In this data 1a differs from the target in column a, while 1b differs in b alone. The
    // outcome "#3" counts the rows of the last insert.
    ASSERT_EQ(sql("CREATE TABLE darv.rsrc (k1 numeric(5), k2 varchar(10), a varchar(20), b numeric, id numeric);"
                  "CREATE TABLE darv.rdst (k1 numeric(5), k2 varchar(10), a varchar(20) NOT NULL, b numeric, id numeric,"
                  " UNIQUE (k1, k2));"
                  "INSERT INTO darv.rsrc VALUES (1, 'a', 'x1', 10, NULL), (1, 'b', 'y', 20, NULL), (2, 'a', 'new', 30, NULL),"
                  " (3, 'z', NULL, 40, NULL);"
                  "INSERT INTO darv.rdst VALUES (1, 'a', 'old', 1, 7), (1, 'b', 'y', 2, 8), (9, 'q', 'gone', 0, 9)"),
              "#3");
    ASSERT_EQ(sql("SELECT dbms_output.enable()"), "");
    const char *block = tavo::test::kRefreshBlockNoPipe;
    ASSERT_EQ(run(block), "#") << last.setup.toStdString();
    std::vector<std::string> lines;
    // Reads the output line by line. When none is left the status is no longer 0, the query
    // returns no row, and the empty outcome ends the loop.
    for (std::string l; (l = sql("SELECT line FROM dbms_output.get_line() WHERE status = 0")) != "";)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u);
    // The first line reports the failed insert of key 3, z together with its Oracle error.
    EXPECT_EQ(lines[0].substr(0, 20), "UNIQUE+  3  z    ORA");
    // Of the four source rows 1a is updated, 2a inserted and 3z fails. Row 1b isn't counted as
    // updated although its b differs, because its a is equal.
    EXPECT_EQ(lines[1], "DARV.RDST  ALL:4  UPDATED:1  INSERTED:1  DELETED:0  ERRORS:1");
    EXPECT_EQ(lines[2], "DARV.RDST  ALL:4  UPDATED:1  INSERTED:1  DELETED:0  ERRORS:1");
    // Without the delete option 9q stays in the target.
    EXPECT_EQ(sql("SELECT string_agg(k1 || k2 || ':' || a, ' ' ORDER BY k1, k2) FROM darv.rdst"), "1a:x1 1b:y 2a:new 9q:gone");
}

} // namespace
