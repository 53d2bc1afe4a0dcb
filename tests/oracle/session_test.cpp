// TOracleSession and TOracleQuery against the stand-in: log-on, binds, Oracle's
// transaction semantics, errors in Oracle's form, the session's date format,
// DBMS_OUTPUT and package calls.
#include "oracle/oraclepackage.h"
#include "oracle_fixture.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <thread>

using namespace tavo::ora;
using tavo::test::OracleTest;
using tavo::test::StandinDatabase;

namespace {

// The tests follow a session's life: log-on, binds and fetching, transactions, errors, blocks, and
// last the session's own settings and its end. Most fixtures log on in SetUp and create one small
// table; where log-on or a session's end is itself the subject, the test makes its sessions.
// Statements go through TOracleQuery, mostly by way of exec and value. A second session shows what
// is committed, and superValue looks at the server directly or creates what the access layer is
// then to use.
class Logon : public OracleTest {};

TEST_F(Logon, PasswordInAnyCaseConnectsAndTagsTheSession)
{
    const QString pw = StandinDatabase::password("DARV");
    // All small, all capitals, and with the first letter small. User and alias are given in small
    // letters as well.
    for (const QString &given : {pw.toLower(), pw.toUpper(), pw.left(1).toLower() + pw.mid(1)}) {
        TOracleSession s;
        s.LogOn("darv", given, db.alias().toLower());
        EXPECT_TRUE(s.Connected());
        EXPECT_FALSE(s.InTransaction());
        // The user's name comes back in capitals although it was given as "darv".
        EXPECT_EQ(value(s, "select user from dual"), "DARV");
        s.LogOff();
        EXPECT_FALSE(s.Connected());
    }
    TOracleSession s;
    s.LogOn("DARV", pw, db.alias());
    // The session's id is the server's process id, so its row can be found from outside.
    const QString app = superValue(QStringLiteral("select application_name from pg_stat_activity where pid = %1").arg(s.SessionId()));
    EXPECT_EQ(app, QCoreApplication::applicationName());
    // V$SESSION shows what the driver told the server at log-on.
    auto sys = logon("SYSTEM");
    // Common end of the queries below; it begins with a space because it is put straight after a
    // column name.
    const QString where = QStringLiteral(" from v$session where sid = %1").arg(s.SessionId());
    EXPECT_EQ(value(*sys, "select program" + where), QCoreApplication::applicationName());
    EXPECT_EQ(value(*sys, "select machine" + where), QSysInfo::machineHostName());
    // The account depends on the machine that runs the test, so it is enough that there is one.
    EXPECT_FALSE(value(*sys, "select osuser" + where).isEmpty());
    EXPECT_EQ(value(*sys, "select username" + where), "DARV");
}

TEST_F(Logon, DebugHandlerSeesTheStatementFirst)
{
    auto s = logon();
    QStringList seen;
    // The handler belongs to the class and not to one query, so it hears of every query with debug
    // on.
    TOracleQuery::SetDebugHandler([&](const TOracleQuery &q) { seen << q.SQLText(); });
    TOracleQuery q;
    q.SetSession(s.get());
    q.SetSQL("select 1 from dual");
    q.Execute();
    // The first statement ran with debug off and must be missing from `seen`.
    q.SetDebug(true);
    q.SetSQL("select 2\nfrom dual");
    q.Execute();
    // Removed while `seen` still exists, as the handler holds a reference to it.
    TOracleQuery::SetDebugHandler(nullptr);
    // The text arrives as it was set, with its line break and before any translation.
    EXPECT_EQ(seen, QStringList({"select 2\nfrom dual"}));
}

TEST_F(Logon, RefusalsGiveOracleErrors)
{
    // One session object takes all four refusals, so a failed log-on must leave it fit for another
    // try.
    TOracleSession s;
    EXPECT_EQ(oraCode([&] { s.LogOn("DARV", "wrong", db.alias()); }), 1017);
    EXPECT_FALSE(s.Connected());
    // An unknown user gives the same error as a wrong password.
    EXPECT_EQ(oraCode([&] { s.LogOn("NOSUCHUSER", "x", db.alias()); }), 1017);
    // ORA-12154, the name cannot be resolved: user and password are right and do not matter here.
    EXPECT_EQ(oraCode([&] { s.LogOn("DARV", StandinDatabase::password("DARV"), "NO_SUCH_ALIAS"); }), 12154);
    s.SetConnectAs(caSYSDBA);
    // ORA-01031: the password is right, but DARV may not connect as SYSDBA.
    EXPECT_EQ(oraCode([&] { s.LogOn("DARV", StandinDatabase::password("DARV"), db.alias()); }), 1031);
    EXPECT_FALSE(s.Connected());
    // Calls on a session that is not connected.
    TOracleQuery q;
    // Setting a session that is not connected is allowed; the error comes with Execute.
    q.SetSession(&s);
    q.SetSQL("select 1 from dual");
    EXPECT_EQ(oraCode([&] { q.Execute(); }), 3114);
}

TEST_F(Logon, SysdbaHasSuperuserRights)
{
    auto s = logon("SYS", caSYSDBA);
    EXPECT_EQ(value(*s, "select current_setting('is_superuser') from dual"), "on");
    // The same user without caSYSDBA: the rights come from the way of connecting, not from the
    // name.
    auto n = logon("SYS");
    EXPECT_EQ(value(*n, "select current_setting('is_superuser') from dual"), "off");
}

TEST_F(Logon, EasyConnectDescriptorAndDefaultDatabase)
{
    const QString pw = StandinDatabase::password("DARV");
    const QString port = QString::number(StandinDatabase::port());
    // Three ways to the same database without its alias: host, port and name; a full descriptor
    // over TCP; and one over IPC, whose key names the server's host setting. The second gives the
    // service name in capitals, which must not matter.
    const QStringList strings = {
        "127.0.0.1:" + port + "/" + db.databaseName(),
        "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=127.0.0.1)(PORT=" + port + "))(CONNECT_DATA=(SERVICE_NAME=" +
            db.databaseName().toUpper() + ")))",
        "(DESCRIPTION=(ADDRESS=(PROTOCOL=IPC)(KEY=" + StandinDatabase::host() + "))(CONNECT_DATA=(SERVICE_NAME=" +
            db.databaseName() + ")))",
    };
    for (const QString &cs : strings) {
        SCOPED_TRACE(cs.toStdString());
        TOracleSession s;
        s.LogOn("DARV", pw, cs);
        EXPECT_EQ(value(s, "select 1 from dual"), "1");
    }
    // An empty connect string takes the database from TWO_TASK.
    qputenv("TWO_TASK", db.alias().toLocal8Bit());
    TOracleSession s;
    s.LogOn("DARV", pw, "");
    // Taken back as soon as the log-on is over, so that no later log-on in this process finds it.
    qunsetenv("TWO_TASK");
    EXPECT_TRUE(s.Connected());
}

// One session and an empty table with a column for each bind type: whole number, text, number with
// decimals and date. The fetch tests fill `id` with a plain sequence, so a lost, doubled or
// misplaced row shows as a wrong number.
class Binds : public OracleTest {
protected:
    void SetUp() override
    {
        OracleTest::SetUp();
        s = logon();
        // The declared types are what the tests read back: number(5) as otInteger, number(8,2) as
        // otFloat, and 30 as the size of the name.
        exec(*s, "create table t_bind (id number(5) primary key, name varchar2(30), sal number(8,2), hired date)");
    }
    std::unique_ptr<TOracleSession> s;
};

TEST_F(Binds, TypedValuesGoInAndComeBack)
{
    TOracleQuery ins;
    ins.SetSession(s.get());
    ins.SetSQL("insert into t_bind (id, name, sal, hired)\nvalues (:id, :name, :sal, :hired)");
    ins.DeclareVariable("id", otInteger);
    // A leading colon and other capitals name the same variable: it is set as "name" below and
    // written `:name` in the statement.
    ins.DeclareVariable(":NAME", otString);
    ins.DeclareVariable("sal", otFloat);
    ins.DeclareVariable("Hired", otDate);
    ins.SetVariable("ID", 1);
    // The text holds a letter outside ASCII and both kinds of quotes, so it would come back
    // changed if encoding or quoting went wrong.
    ins.SetVariable("name", QString::fromUtf8("Čebelica ' \"x\""));
    ins.SetVariable("sal", 1234.5);
    ins.SetVariable("hired", QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    ins.Execute();
    EXPECT_EQ(ins.RowsProcessed(), 1);
    ins.SetVariable("id", 2);
    ins.SetVariable("name", QVariant());     // NULL
    ins.SetVariable("sal", QVariant());
    ins.SetVariable("hired", QVariant());
    ins.Execute();
    // Only id and name are set anew: variables keep their values between runs, so sal and hired go
    // in as NULL again.
    ins.SetVariable("id", 3);
    ins.SetVariable("name", QString(""));     // '' is NULL
    ins.Execute();

    TOracleQuery q;
    q.SetSession(s.get());
    q.SetSQL("select id, name, sal, hired from t_bind where id = :id");
    // The string is compared as a number with the column, as Oracle converts it.
    q.DeclareVariable("id", otString);   // a string against a NUMBER column
    q.SetVariable("id", "1");
    q.Execute();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldName(0), "ID");
    EXPECT_EQ(q.FieldType(0), otInteger);
    EXPECT_EQ(q.FieldType(1), otString);
    EXPECT_EQ(q.FieldSize(1), 30);
    EXPECT_EQ(q.FieldType(2), otFloat);
    EXPECT_EQ(q.FieldType(3), otDate);
    EXPECT_EQ(q.FieldAsInteger("ID"), 1);
    EXPECT_EQ(q.FieldAsString("name"), QString::fromUtf8("Čebelica ' \"x\""));
    EXPECT_DOUBLE_EQ(q.FieldAsFloat("SAL"), 1234.5);
    // As text the number loses its trailing zero: 1234.5, although the column has two decimals.
    EXPECT_EQ(q.FieldAsString("SAL"), "1234.5");
    EXPECT_EQ(q.FieldAsDate("HIRED"), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    q.Next();
    EXPECT_TRUE(q.Eof());

    // A value made empty on the server reads as NULL too.
    q.SetSQL("select rtrim('  ') from dual");
    // The new text has no `:id`. The variables stay with the query when its text changes, so they
    // are removed here and declared again below.
    q.DeleteVariables();
    q.Execute();
    EXPECT_TRUE(q.FieldIsNull(0));
    // NULL shows in two ways: FieldIsNull is true and the value is an invalid QVariant, not an
    // empty string.
    EXPECT_FALSE(q.Field(0).isValid());
    q.SetSQL("select id, name, sal, hired from t_bind where id = :id");
    q.DeclareVariable("id", otString);
    // Row 2 was written with invalid variants, row 3 with '' as its name; both must read the same.
    for (const char *id : {"2", "3"}) {
        q.SetVariable("id", id);
        q.Execute();
        ASSERT_FALSE(q.Eof());
        // Column 0 is the id and has a value.
        for (int c = 1; c < 4; ++c) {
            EXPECT_TRUE(q.FieldIsNull(c)) << id << " column " << c;
            EXPECT_FALSE(q.Field(c).isValid());
        }
    }
}

TEST_F(Binds, NameUsedTwiceAndUntypedContexts)
{
    // The three rows are chosen so that 10 is once an id and once a sal, and one name is NULL.
    exec(*s, "insert into t_bind (id, name, sal) values (1, 'A', 10)");
    exec(*s, "insert into t_bind (id, name, sal) values (10, 'B', 1)");
    exec(*s, "insert into t_bind (id, name, sal) values (3, null, 3)");

    // Binds whose type the server could not tell from the text alone, or whose name stands twice.
    // For `:v` = 10 the row with id 10 and the one with sal 10 both match, which gives 2. A NULL
    // `:n` makes "is null" true for all 3 rows, while 'B' finds one. The last case multiplies the
    // sal of row 3 and gives 6.
    struct Case {
        const char *sql;
        TOracleType type;
        QVariant value;
        const char *expected;
    } cases[] = {
        {"select count(*) from t_bind where id = :v or sal = :v", otInteger, 10, "2"},
        {"select count(*) from t_bind where :n is null or name = :n", otString, QVariant(), "3"},
        {"select count(*) from t_bind where :n is null or name = :n", otString, "B", "1"},
        {"select nvl(:n, 'none') from dual", otString, QVariant(), "none"},
        {"select nvl(:n, 'none') from dual", otString, "given", "given"},
        {"select nvl(:v, 0) + 1 from dual", otInteger, QVariant(), "1"},
        {"select sal * 2 from t_bind where id = :v", otString, "3", "6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        TOracleQuery q;
        q.SetSession(s.get());
        q.SetSQL(c.sql);
        // A case uses either `:v` or `:n`, so the text tells which one to declare.
        q.DeclareVariable(QString(c.sql).contains(":v") ? "v" : "n", c.type);
        q.SetVariable(QString(c.sql).contains(":v") ? "v" : "n", c.value);
        q.Execute();
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldAsString(0), c.expected);
    }
}

TEST_F(Binds, UndeclaredVariableIsRefused)
{
    TOracleQuery q;
    q.SetSession(s.get());
    q.SetSQL("select *\n  from t_bind where id = :missing");
    // ORA-01008, not all variables bound.
    EXPECT_EQ(oraCode([&] { q.Execute(); }), 1008);
    EXPECT_EQ(q.ErrorLine(), 2);
    // Counted from 1 in the second line: the colon of `:missing` is its 26th character.
    EXPECT_EQ(q.ErrorPosition(), 26);
    // A value cannot be set before the variable is declared.
    EXPECT_THROW(q.SetVariable("missing", 1), EOracleError);
}

TEST_F(Binds, RowsAreFetchedOnDemandAndSurviveCommit)
{
    exec(*s, "insert into t_bind (id) select g from generate_series(1, 1000) g");
    s->Commit();
    TOracleQuery q;
    q.SetSession(s.get());
    // Ten rows a block, so the 1000 rows take many fetches.
    q.SetReadBuffer(10);
    q.SetSQL("select id from t_bind order by id");
    q.Execute();
    // Counts the rows fetched so far, not the size of the result.
    EXPECT_EQ(q.RowsProcessed(), 10);
    // A write and a commit while 990 rows are still to come. The cursor has to outlive the end of
    // the transaction, as it does in Oracle.
    exec(*s, "update t_bind set name = 'x' where id = 1");
    s->Commit();
    int expected = 1;
    for (; !q.Eof(); q.Next())
        ASSERT_EQ(q.FieldAsInteger(0), expected++);
    // One past the last id: all 1000 rows came, in order.
    EXPECT_EQ(expected, 1001);
    EXPECT_EQ(q.RowsProcessed(), 1000);
}

TEST_F(Binds, AQueryWhoseLastRowsCameAheadSurvivesDdl)
{
    exec(*s, "insert into t_bind (id) select g from generate_series(1, 30) g");
    s->Commit();
    TOracleQuery q;
    q.SetSession(s.get());
    // 25 of the 30 rows fill the first block, which leaves a short last block of 5.
    q.SetReadBuffer(25);
    q.SetSQL("select id from t_bind order by id");
    q.Execute();   // the last 5 rows are read ahead while the first 25 are read
    exec(*s, "create table t_after (x number)");
    // The portal went with the DDL's commit: nothing may close it again in the
    // transaction another open query holds now.
    TOracleQuery other;
    other.SetSession(s.get());
    other.SetReadBuffer(25);
    other.SetSQL("select id from t_bind order by id desc");
    other.Execute();
    // The first query reads on after the DDL and after the other query's start, and gets all of
    // its 30 rows.
    int expected = 1;
    for (; !q.Eof(); q.Next())
        ASSERT_EQ(q.FieldAsInteger(0), expected++);
    EXPECT_EQ(expected, 31);
    q.Close();
    // The closing above harmed nothing: the session still answers while `other` is in the middle
    // of its rows.
    EXPECT_EQ(value(*s, "select count(*) from t_bind"), "30");
    expected = 30;
    for (; !other.Eof(); other.Next())
        ASSERT_EQ(other.FieldAsInteger(0), expected--);
    // Counted down from 30 to 1, so the second query lost no row either.
    EXPECT_EQ(expected, 0);
}

// A query may outlive its session (a form's queries are freed after the form's session):
// when all its rows are here, whether the whole result came in the first block or its last
// block was fetched, they stay readable, and closing it afterwards touches nothing of the
// freed connection. (A cursor still open on the server: Session.QueriesOutliveTheirSession.)
TEST_F(Binds, AQueryClosedAfterItsSessionIsGone)
{
    // Row g has the date g days after the first of March 2024, so a row's date can be computed
    // from its id.
    exec(*s, "insert into t_bind (id, hired) select g, date '2024-03-01' + g from generate_series(1, 30) g");
    s->Commit();
    // In the first case all 30 rows come at once, 10 are passed and 20 are read after the session
    // is gone. In the second they come in blocks of 10 and all are passed before, so nothing is
    // left to read and the query must simply stay at its end.
    const struct {
        const char *what;
        int readBuffer;
        int readBefore;   // rows read while the session is there
        int lastAfter;    // the last row still readable after it went
    } cases[] = {
        {"whole result in the first block", 50, 10, 30},
        {"last block fetched", 10, 30, 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A session for this round alone, as it is freed in the middle.
        auto session = logon();
        TOracleQuery q;
        q.SetSession(session.get());
        q.SetReadBuffer(c.readBuffer);
        q.SetSQL("select id, hired from t_bind order by id");
        q.Execute();
        for (int i = 0; i < c.readBefore; ++i)
            q.Next();
        // The date as text while the session lives. After ten steps the query stands on row 11.
        const QString shown = q.Eof() ? QString() : q.FieldAsString(1);
        session.reset();
        // The session tells its queries that it goes, so this one holds no pointer to freed
        // memory.
        EXPECT_EQ(q.Session(), nullptr);
        int expected = c.readBefore + 1;
        if (!q.Eof()) {
            // Same text as before: turning a date into text must not need the session, whose date
            // format can no longer be asked.
            EXPECT_EQ(q.FieldAsString(1), shown);
        }
        for (; !q.Eof(); q.Next()) {
            ASSERT_EQ(q.FieldAsInteger(0), expected);
            EXPECT_EQ(q.FieldAsDate(1).date(), QDate(2024, 3, 1).addDays(expected));
            ++expected;
        }
        // 31 in both cases, in the second without a turn of the loop.
        EXPECT_EQ(expected, c.lastAfter + 1);
        q.Close();
    }
    EXPECT_EQ(value(*s, "select count(*) from t_bind"), "30");
}

TEST_F(Binds, ErrorInALaterBlockComesAtItsRowAndSparesPendingWork)
{
    exec(*s, "insert into t_bind (id) select g from generate_series(1, 1000) g");
    s->Commit();
    // The failing fetch is tried with work of the session pending and without, since the error
    // must undo the read but not that work.
    for (const bool pending : {true, false}) {
        SCOPED_TRACE(pending ? "with pending work" : "without pending work");
        if (pending)
            exec(*s, "update t_bind set name = 'kept' where id = 1");
        TOracleQuery q;
        q.SetSession(s.get());
        q.SetReadBuffer(10);
        // Fails at id 500, in a block fetched long after Execute returned.
        q.SetSQL("select 1 / (id - 500) from t_bind order by id");
        int rows = 0;
        // Execute and the loop are both inside, so the error is caught wherever it comes; the
        // bounds on `rows` then tell where that was.
        EXPECT_EQ(oraCode([&] {
                      for (q.Execute(); !q.Eof(); q.Next())
                          ++rows;
                  }),
                  1476);
        // 499 rows stand before the failing one, and at least the first block of 10 must have been
        // handed out.
        EXPECT_LT(rows, 500);
        EXPECT_GE(rows, 10);
        // The error neither ends the session's transaction nor leaves one open where there was
        // none.
        EXPECT_EQ(s->InTransaction(), pending);
        EXPECT_EQ(value(*s, "select count(*) from t_bind where name = 'kept'"), pending ? "1" : "0");
        // Takes the update back, so the second round finds no row named 'kept'.
        s->Rollback();
    }
}

TEST_F(Binds, InterleavedCursorsAndStatementsOnOneSession)
{
    exec(*s, "insert into t_bind (id, sal) select g, g * 2 from generate_series(1, 300) g");
    s->Commit();
    TOracleQuery up, down;
    for (TOracleQuery *q : {&up, &down}) {
        q->SetSession(s.get());
        // Small blocks make the two cursors fetch in turn many times, with other statements
        // between.
        q->SetReadBuffer(7);
    }
    up.SetSQL("select id from t_bind order by id");
    down.SetSQL("select sal from t_bind order by id desc");
    up.Execute();
    down.Execute();
    // One goes up from id 1, the other down from sal 300 * 2 = 600 in steps of 2.
    int expectedUp = 1, expectedDown = 600, i = 0;
    while (!up.Eof() || !down.Eof()) {
        if (!up.Eof()) {
            ASSERT_EQ(up.FieldAsInteger(0), expectedUp++);
            up.Next();
        }
        if (!down.Eof()) {
            ASSERT_EQ(down.FieldAsInteger(0), expectedDown);
            expectedDown -= 2;
            down.Next();
        }
        // Statements of every kind in between.
        if (++i % 50 == 0) {
            // At every 50th round a write and a read of that same row go between the fetches.
            exec(*s, QStringLiteral("update t_bind set name = 'n%1' where id = %1").arg(i));
            EXPECT_EQ(value(*s, QStringLiteral("select name from t_bind where id = %1").arg(i)), QStringLiteral("n%1").arg(i));
            // Rounds 100, 200 and 300 commit. The updates of rounds 50, 150 and 250 stay pending
            // for a while, so the cursors are read both with and without an open transaction of
            // the session.
            if (i % 100 == 0)
                s->Commit();
        }
    }
    // The end values say that both cursors gave all 300 rows.
    EXPECT_EQ(expectedUp, 301);
    EXPECT_EQ(expectedDown, 0);
    s->Commit();
    EXPECT_FALSE(s->InTransaction());
}

// `a` does the work and `b` looks on: what `b` counts is what is committed. The table is made by
// `a`, and its DDL commits at once, so both sessions start with it, empty and with no transaction
// open.
class Transactions : public OracleTest {
protected:
    void SetUp() override
    {
        OracleTest::SetUp();
        a = logon();
        b = logon();
        exec(*a, "create table t_tx (id number(5) primary key, name varchar2(10))");
    }
    QString countIn(TOracleSession &s) { return value(s, "select count(*) from t_tx"); }
    std::unique_ptr<TOracleSession> a, b;
};

TEST_F(Transactions, InsertIsPrivateUntilCommit)
{
    EXPECT_FALSE(a->InTransaction());
    // Reading alone starts no transaction.
    exec(*a, "select * from t_tx");
    EXPECT_FALSE(a->InTransaction());
    exec(*a, "insert into t_tx values (1, 'a')");
    EXPECT_TRUE(a->InTransaction());
    // The session sees its own pending row, while the other still counts none.
    EXPECT_EQ(countIn(*a), "1");
    EXPECT_EQ(countIn(*b), "0");
    a->Commit();
    EXPECT_FALSE(a->InTransaction());
    EXPECT_EQ(countIn(*b), "1");
    exec(*a, "delete from t_tx");
    a->Rollback();
    EXPECT_FALSE(a->InTransaction());
    // The deletion was taken back, so the committed row is still there.
    EXPECT_EQ(countIn(*b), "1");
}

TEST_F(Transactions, FailedStatementUndoesOnlyItself)
{
    exec(*a, "insert into t_tx values (1, 'a')");
    // ORA-00001 from the primary key. PostgreSQL on its own would refuse everything after an error
    // until a rollback; here the transaction has to go on.
    EXPECT_EQ(oraCode([&] { exec(*a, "insert into t_tx values (1, 'dup')"); }), 1);
    // The second kind of failure, a statement that cannot even be parsed against the table, in the
    // same open transaction.
    EXPECT_EQ(oraCode([&] { exec(*a, "select nosuch from t_tx"); }), 904);
    EXPECT_TRUE(a->InTransaction());
    exec(*a, "insert into t_tx values (2, 'b')");
    a->Commit();
    // Rows 1 and 2: the work before and after the two failures was kept.
    EXPECT_EQ(countIn(*b), "2");
    // A failure as the first statement leaves no transaction behind.
    EXPECT_EQ(oraCode([&] { exec(*a, "insert into t_tx values (2, 'dup')"); }), 1);
    EXPECT_FALSE(a->InTransaction());
}

TEST_F(Transactions, DdlCommitsPendingWork)
{
    exec(*a, "insert into t_tx values (1, 'a')");
    exec(*a, "create table t_other (x number)");
    EXPECT_FALSE(a->InTransaction());
    // The insert was committed by the CREATE TABLE; no Commit was called.
    EXPECT_EQ(countIn(*b), "1");
    // Even a failing DDL statement commits first, as Oracle's does.
    exec(*a, "insert into t_tx values (2, 'b')");
    // ORA-00955, the name is taken. The row inserted before it is committed all the same, so `b`
    // counts 2 below.
    EXPECT_EQ(oraCode([&] { exec(*a, "create table t_other (x number)"); }), 955);
    EXPECT_EQ(countIn(*b), "2");
}

TEST_F(Transactions, LogOffCommitsPendingWork)
{
    exec(*a, "insert into t_tx values (1, 'a')");
    // A normal log-off commits, it does not roll back.
    a->LogOff();
    EXPECT_EQ(countIn(*b), "1");
    // Freeing a connected session logs it off the same way.
    exec(*b, "insert into t_tx values (2, 'b')");
    b.reset();
    // Both sessions of the fixture are gone by now, so a new one has to count.
    auto c = logon();
    EXPECT_EQ(countIn(*c), "2");
}

TEST_F(Transactions, SelectForUpdateHoldsItsLockUntilCommit)
{
    exec(*a, "insert into t_tx values (1, 'a')");
    a->Commit();
    TOracleQuery q;
    q.SetSession(a.get());
    q.SetSQL("select * from t_tx where id = 1 for update");
    q.Execute();
    // A query, yet it starts a transaction, because its row lock must last until the session
    // commits.
    EXPECT_TRUE(a->InTransaction());
    // NOWAIT makes the conflict an error, ORA-00054, where the call would otherwise wait for a
    // commit that this same thread has yet to make.
    EXPECT_EQ(oraCode([&] { exec(*b, "select * from t_tx where id = 1 for update nowait"); }), 54);
    // The lock on one row is enough to keep another session from locking the whole table in
    // exclusive mode.
    EXPECT_EQ(oraCode([&] { exec(*b, "lock table t_tx in exclusive mode nowait"); }), 54);
    a->Commit();
    // After the commit the same statement gets the lock.
    exec(*b, "select * from t_tx where id = 1 for update nowait");
    EXPECT_TRUE(b->InTransaction());
}

TEST_F(Transactions, LockTableAloneHoldsItsLockUntilCommit)
{
    // No row is touched: the lock alone has to keep the transaction open, or it would be released
    // as soon as the statement ends.
    exec(*a, "lock table t_tx in exclusive mode nowait");
    EXPECT_TRUE(a->InTransaction());
    EXPECT_EQ(oraCode([&] { exec(*b, "lock table t_tx in exclusive mode nowait"); }), 54);
    a->Commit();
    exec(*b, "lock table t_tx in exclusive mode nowait");
    EXPECT_TRUE(b->InTransaction());
    b->Rollback();
}

TEST_F(Transactions, AQueryLeavesNoTransactionOpenOnTheServer)
{
    exec(*a, "insert into t_tx values (1, 'a')");
    a->Commit();
    exec(*a, "select * from t_tx");
    TOracleQuery open;
    open.SetSession(a.get());
    // DUAL's one row just fills the block, and the query is left open while the DDL runs.
    open.SetReadBuffer(1);
    open.SetSQL("select * from dual");
    open.Execute();
    // Another session's DDL needs every lock on the table: a read transaction left
    // open would make it wait.
    const QString r = superValue("set lock_timeout = '20s'; alter table darv.t_tx add extra integer");
    // Empty for a command that succeeded. Had the ALTER waited for a lock, the timeout would have
    // made it an error text after 20 seconds instead of a test that hangs.
    EXPECT_EQ(r, "");
}

TEST_F(Transactions, AFunctionThatWritesStartsATransaction)
{
    // Made by the superuser and then given to DARV, so that the session calls a function of its
    // own. It inserts a row and returns its argument.
    superValue("create function darv.f_write(p integer) returns integer language sql as "
               "$$ insert into darv.t_tx values (p, 'f') returning p $$; alter function darv.f_write owner to darv");
    EXPECT_EQ(value(*a, "select f_write(7) from dual"), "7");
    // The statement is a SELECT, but what it called has written: whether a transaction starts
    // cannot be told from the text.
    EXPECT_TRUE(a->InTransaction());
    EXPECT_EQ(countIn(*b), "0");
    a->Rollback();
    // The row went with the rollback, so the function's write belonged to the session's
    // transaction.
    EXPECT_EQ(countIn(*a), "0");
}

// Package calls keep Oracle's statement-level atomicity inside an open transaction: a
// failing call undoes its own writes only, and the pending work stays pending.
TEST_F(Transactions, AFailingPackageCallUndoesOnlyItself)
{
    // A package is a schema named owner$package. `add` writes one row, `add_two` writes two and
    // fails between them when the second key exists, and `rows_seen` only reads.
    superValue("create schema \"darv$pcktx\" authorization darv;"
               "create procedure \"darv$pcktx\".add(p integer) language sql as "
               "$$ insert into darv.t_tx values (p, 'p') $$;"
               "create procedure \"darv$pcktx\".add_two(p integer, q integer) language sql as "
               "$$ insert into darv.t_tx values (p, 'p'); insert into darv.t_tx values (q, 'q') $$;"
               "create function \"darv$pcktx\".rows_seen() returns integer language sql as "
               "$$ select count(*)::integer from darv.t_tx $$;"
               "alter procedure \"darv$pcktx\".add owner to darv; alter procedure \"darv$pcktx\".add_two owner to darv;"
               "alter function \"darv$pcktx\".rows_seen owner to darv");
    TOraclePackage pkg;
    pkg.SetSession(a.get());
    pkg.SetPackageName("PCKTX");
    // Rows 1 and 2 are pending before the failing calls, one from a plain statement and one from a
    // package call.
    exec(*a, "insert into t_tx values (1, 'a')");
    pkg.CallProcedure("ADD", {2});
    // Twice, so that a repeated call, which the session may have kept parsed, behaves like the
    // first.
    for (int round = 0; round < 2; ++round) {
        // The second insert is a duplicate: the first one goes with it.
        EXPECT_EQ(oraCode([&] { pkg.CallProcedure("ADD_TWO", {3, 1}); }), 1);
        EXPECT_TRUE(a->InTransaction());
        // Rows 1 and 2. Row 3 of the failed call is gone, though its own insert had succeeded.
        EXPECT_EQ(pkg.CallIntegerFunction("ROWS_SEEN"), 2);
    }
    // Key 3 is free again, which the undone insert would otherwise have taken.
    pkg.CallProcedure("ADD", {3});
    EXPECT_EQ(countIn(*b), "0");
    a->Commit();
    // The row from the plain insert and those of the two good calls, all committed together.
    EXPECT_EQ(countIn(*b), "3");

    // A failing call as the first statement leaves no transaction behind.
    EXPECT_EQ(oraCode([&] { pkg.CallProcedure("ADD_TWO", {4, 1}); }), 1);
    EXPECT_FALSE(a->InTransaction());

    // A read transaction kept open by a cursor: a call that writes still makes the
    // session's transaction, and a rollback takes its row.
    TOracleQuery open;
    open.SetSession(a.get());
    // One row a block leaves the cursor open in front of two more.
    open.SetReadBuffer(1);
    open.SetSQL("select id from t_tx order by id");
    open.Execute();
    EXPECT_EQ(pkg.CallIntegerFunction("ROWS_SEEN"), 3);
    // A call that only reads leaves the session without a transaction, even while the cursor keeps
    // a reading one on the server.
    EXPECT_FALSE(a->InTransaction());
    pkg.CallProcedure("ADD", {5});
    EXPECT_TRUE(a->InTransaction());
    a->Rollback();
    // Row 5 went with the rollback, so the call's write was not committed along with the cursor's
    // reading transaction.
    EXPECT_EQ(countIn(*a), "3");

    // A routine made anew with another result type is still called (its call was
    // kept parsed by the session).
    superValue("drop function \"darv$pcktx\".rows_seen();"
               "create function \"darv$pcktx\".rows_seen() returns text language sql as "
               "$$ select 'rows: ' || count(*) from darv.t_tx $$;"
               "alter function \"darv$pcktx\".rows_seen owner to darv");
    // The function now gives text instead of a number. A call kept from before would expect the
    // old type, so it has to be prepared again.
    EXPECT_EQ(pkg.CallStringFunction("ROWS_SEEN"), "rows: 3");
}

// Gives the tests a table with a primary key and a short text column, enough to provoke a
// duplicate key, a value that is too long and a misspelt name.
class Errors : public OracleTest {
protected:
    void SetUp() override
    {
        OracleTest::SetUp();
        s = logon();
        exec(*s, "create table t_err (id number(5) primary key, name varchar2(10))");
    }
    std::unique_ptr<TOracleSession> s;
};

TEST_F(Errors, MisspeltColumnIsPlacedOnItsLineAndColumn)
{
    TOracleQuery q;
    q.SetSession(s.get());
    q.SetSQL("select id,\n       name\n  from t_err where namex = 1");
    EOracleError e(0, QString());
    EXPECT_EQ(oraCode([&] { q.Execute(); }, &e), 904);
    // The name appears in capitals, as Oracle writes an unquoted one.
    EXPECT_EQ(e.Message(), "ORA-00904: \"NAMEX\": invalid identifier");
    EXPECT_EQ(q.ErrorLine(), 3);
    // In the third line, counted from 1, `namex` begins at character 20.
    EXPECT_EQ(q.ErrorPosition(), 20);
    // The exception carries the line as well as the query, for callers that have only the
    // exception.
    EXPECT_EQ(e.ErrorLine(), 3);
    // The same in DML, behind a bind that the translation renumbers.
    q.SetSQL("update t_err\n   set name = :n\n where id = 1 and   namex = :n");
    q.DeclareVariable("n", otString);
    EXPECT_EQ(oraCode([&] { q.Execute(); }), 904);
    EXPECT_EQ(q.ErrorLine(), 3);
    // The three spaces before `namex` count, which gives 21: the place is in the text as it was
    // set, not in the translated one.
    EXPECT_EQ(q.ErrorPosition(), 21);
}

TEST_F(Errors, CommonServerErrorsInOracleForm)
{
    // Stays pending through all the failures below, and its key makes the second case a duplicate.
    exec(*s, "insert into t_err values (1, 'a')");
    // Besides the number the start of the message is compared, since callers show or search it.
    // The long text has 21 characters for a column of 10. The unterminated string is pinned to its
    // code alone: its expected start fits many messages.
    struct Case {
        const char *sql;
        int code;
        const char *start;
    } cases[] = {
        {"select * from no_such_table", 942, "ORA-00942: table or view does not exist"},
        {"insert into t_err values (1, 'b')", 1, "ORA-00001: unique constraint (DARV."},
        {"select 1/0 from dual", 1476, "ORA-01476: divisor is equal to zero"},
        {"insert into t_err values (2, 'much too long for ten')", 12899, "ORA-12899: value too large for column"},
        {"selec * from dual", 900, "ORA-00900: invalid SQL statement"},
        {"select 'unterminated from dual", 900, "ORA-0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        EOracleError e(0, QString());
        EXPECT_EQ(oraCode([&] { exec(*s, c.sql); }, &e), c.code);
        EXPECT_TRUE(e.Message().startsWith(c.start)) << e.Message().toStdString();
    }
    // None of them harmed the pending insert or the session.
    EXPECT_TRUE(s->InTransaction());
    s->Commit();
    EXPECT_EQ(value(*s, "select count(*) from t_err"), "1");
}

// Two committed rows and no open transaction, so a count of 2 means "nothing happened", and
// InTransaction tells whether the block under test wrote.
class Blocks : public OracleTest {
protected:
    void SetUp() override
    {
        OracleTest::SetUp();
        s = logon();
        exec(*s, "create table t_blk (id number(5) primary key, name varchar2(20))");
        exec(*s, "insert into t_blk values (1, 'one')");
        exec(*s, "insert into t_blk values (2, 'two')");
        s->Commit();
    }
    std::unique_ptr<TOracleSession> s;
};

TEST_F(Blocks, InAndOutBindsOfEveryType)
{
    TOracleQuery q;
    q.SetSession(s.get());
    // `:cnt`, `:twice` and `:half` are only assigned, `:i` is only read and stands twice, and
    // `:txt` and `:d` are read and assigned in one statement. `:gone` goes in with a value and is
    // made empty.
    q.SetSQL("declare\n  n number;\nbegin\n  select count(*) into n from t_blk;\n  :cnt := n;\n"
             "  :twice := :i * 2;\n  :half := :i / 4;\n  :txt := upper(:txt) || '!';\n  :d := :d + 1;\n"
             "  :gone := '';\nend;");
    q.DeclareVariable("cnt", otInteger);
    q.DeclareVariable("twice", otInteger);
    q.DeclareVariable("half", otFloat);
    q.DeclareVariable("i", otInteger);
    q.DeclareVariable("txt", otString);
    q.DeclareVariable("d", otDate);
    q.DeclareVariable("gone", otString);
    // 21 * 2 is 42, and 21 / 4 is 5.25: the division of whole numbers keeps its fraction.
    q.SetVariable("i", 21);
    q.SetVariable("txt", "abc");
    q.SetVariable("d", QDateTime(QDate(2000, 2, 28), QTime(12, 0)));
    q.SetVariable("gone", "x");
    q.Execute();
    EXPECT_EQ(q.GetVariable("cnt").toLongLong(), 2);
    EXPECT_EQ(q.GetVariable("twice").toLongLong(), 42);
    EXPECT_DOUBLE_EQ(q.GetVariable("half").toDouble(), 5.25);
    EXPECT_EQ(q.GetVariable("txt").toString(), "ABC!");
    // One day after 28 February 2000, a leap year, at the same time of day.
    EXPECT_EQ(q.GetVariable("d").toDateTime(), QDateTime(QDate(2000, 2, 29), QTime(12, 0)));
    // '' is NULL in a bind too, and the 'x' that was set does not survive.
    EXPECT_TRUE(q.VariableIsNull("gone"));
    EXPECT_FALSE(s->InTransaction());
}

TEST_F(Blocks, FailingBlockUndoesItselfAndNamesItsLine)
{
    // Pending work from before the block, which must outlive the block's failure.
    exec(*s, "insert into t_blk values (3, 'three')");
    TOracleQuery q;
    q.SetSession(s.get());
    q.SetSQL("begin\n  insert into t_blk values (4, 'four');\n  raise_application_error(-20001, 'Napaka ' || 'bloka');\nend;");
    EOracleError e(0, QString());
    // The block raises -20001; the code is reported without its sign.
    EXPECT_EQ(oraCode([&] { q.Execute(); }, &e), 20001);
    EXPECT_TRUE(e.Message().startsWith("ORA-20001: Napaka bloka")) << e.Message().toStdString();
    // The line of raise_application_error in the block's own text.
    EXPECT_EQ(q.ErrorLine(), 3);
    EXPECT_TRUE(s->InTransaction());
    s->Commit();
    // Rows 1, 2 and 3: the block's insert of row 4 was undone with the block.
    EXPECT_EQ(value(*s, "select count(*) from t_blk"), "3");
    // A compile error is ORA-06550 at its place; nothing runs.
    q.SetSQL("begin\n  insert into t_blk values (5, 'five');\n  n := ;\nend;");
    EXPECT_EQ(oraCode([&] { q.Execute(); }, &e), 6550);
    EXPECT_TRUE(e.Message().startsWith("ORA-06550: line ")) << e.Message().toStdString();
    // The insert in front of the faulty line did not run, so no transaction was started. The
    // commit above had ended the earlier one.
    EXPECT_FALSE(s->InTransaction());
    EXPECT_EQ(value(*s, "select count(*) from t_blk"), "3");
}

TEST_F(Blocks, WritingBlockStartsATransactionAndOutputIsRead)
{
    // Before the block runs, since lines put while the output is disabled are not kept.
    s->DBMS_Output().Enable();
    exec(*s, "begin\n  update t_blk set name = 'ONE' where id = 1;\n  dbms_output.put_line('updated ' || sql%rowcount);\nend;");
    EXPECT_TRUE(s->InTransaction());
    QString line;
    // GetLine leaves `line` alone to be checked only when there was one, hence the ASSERT.
    ASSERT_TRUE(s->DBMS_Output().GetLine(&line));
    EXPECT_EQ(line, "updated 1");
    s->Rollback();
    // The block's update belonged to the session's transaction and went with its rollback.
    EXPECT_EQ(value(*s, "select name from t_blk where id = 1"), "one");
    // A block that only reads starts none; the same block twice reuses its routine.
    for (int i = 0; i < 2; ++i) {
        exec(*s, "declare n number; begin select count(*) into n from t_blk; end;");
        EXPECT_FALSE(s->InTransaction());
    }
}

TEST_F(Blocks, CursorOpenedByTheBlockFeedsAnotherQuery)
{
    // Declared before `q`, so it is destroyed after the query whose bind points to it.
    TOracleQuery rows;
    TOracleQuery q;
    q.SetSession(s.get());
    q.SetSQL("begin\n  open :c for select id, name from t_blk order by id;\nend;");
    q.DeclareVariable("c", otCursor);
    // The bind's value is a query object: the block opens the cursor, and its rows are then read
    // through `rows`, which is not executed itself.
    q.SetComplexVariable("c", &rows);
    // One row a block, so the second row is fetched after the block has ended.
    rows.SetReadBuffer(1);
    q.Execute();
    QStringList names;
    for (; !rows.Eof(); rows.Next())
        names << rows.FieldAsString("NAME");
    EXPECT_EQ(names, QStringList({"one", "two"}));
    EXPECT_FALSE(s->InTransaction());
    // The transaction the cursor needed is gone again: another session's DDL gets its lock.
    EXPECT_EQ(superValue("set lock_timeout = '20s'; alter table darv.t_blk add extra integer"), "");
}

TEST_F(Blocks, BlockThatCommitsCommitsPendingWorkToo)
{
    auto other = logon();
    exec(*s, "insert into t_blk values (10, 'pending')");
    exec(*s, "begin\n  insert into t_blk values (11, 'in block');\n  commit;\nend;");
    EXPECT_FALSE(s->InTransaction());
    // Row 10 from before the block and row 11 from inside it: the block's COMMIT ends the
    // session's whole transaction.
    EXPECT_EQ(value(*other, "select count(*) from t_blk where id >= 10"), "2");
}

TEST_F(Blocks, PutLineConvertsNumbersAndDatesImplicitly)
{
    // Decides how put_line writes the date below.
    exec(*s, "alter session set nls_date_format = 'DD.MM.YYYY'");
    s->DBMS_Output().Enable();
    // put_line is given numbers and a date instead of text. With n = 2.50 the lines are 5, .25,
    // the date, 3 and -.5; the last one is built with put and finished by new_line.
    exec(*s, "declare n number := 2.50; d date := to_date('2001-02-03', 'YYYY-MM-DD'); begin\n"
             "  dbms_output.put_line(n * 2);\n  dbms_output.put_line(n / 10);\n  dbms_output.put_line(d);\n"
             "  dbms_output.put_line(3);\n  dbms_output.put_line(-n / 5);\n  dbms_output.put(n);\n"
             "  dbms_output.new_line;\nend;");
    QStringList lines;
    // Reads until GetLine says there is no further line, which also shows that no extra line was
    // written.
    for (QString line; s->DBMS_Output().GetLine(&line);)
        lines << line;
    EXPECT_EQ(lines, QStringList({"5", ".25", "03.02.2001", "3", "-.5", "2.5"}));
}

TEST_F(Blocks, CallOfAMissingRoutineRefusesTheWholeBlock)
{
    // Oracle compiles the block before it runs any of it: WHEN OTHERS never sees the call.
    const QString block = "begin\n  insert into t_blk values (20, 'x');\n  no_such_proc(1);\n"
                          "exception when others then null;\nend;";
    struct Case {
        QString call, start;
    };
    // An unknown name is PLS-00201 and is repeated with its owner if one was written. A known
    // package without such a routine is PLS-00302 and names the routine alone.
    const Case cases[] = {
        {"no_such_proc(1);", "ORA-06550: line 3, column 3:\nPLS-00201: identifier 'NO_SUCH_PROC' must be declared"},
        {"darv.no_such_proc;", "ORA-06550: line 3, column 3:\nPLS-00201: identifier 'DARV.NO_SUCH_PROC' must be declared"},
        {"dbms_output.no_such_proc('a');", "ORA-06550: line 3, column 3:\nPLS-00302: component 'NO_SUCH_PROC' must be declared"},
    };
    for (const Case &c : cases) {
        TOracleQuery q;
        q.SetSession(s.get());
        q.SetSQL(QString(block).replace("no_such_proc(1);", c.call));
        EOracleError e(0, QString());
        EXPECT_EQ(oraCode([&] { q.Execute(); }, &e), 6550) << c.call.toStdString();
        EXPECT_TRUE(e.Message().startsWith(c.start)) << e.Message().toStdString();
        EXPECT_EQ(q.ErrorLine(), 3);
        // The insert stands in front of the call and would have started a transaction if the block
        // had begun to run.
        EXPECT_FALSE(s->InTransaction());
    }
    EXPECT_EQ(value(*s, "select count(*) from t_blk"), "2");
    // Made by another session, the routine is found by the same text at once.
    auto other = logon();
    exec(*other, "create table t_called (n number)");
    exec(*other, "create procedure no_such_proc(p number) is begin insert into t_called values (p); end;");
    // The text refused in the first case, unchanged: the refusal must not be remembered once the
    // routine exists.
    exec(*s, block);
    s->Commit();
    // The insert and the call both took effect, so the block's handler, which would hide an error,
    // had nothing to catch.
    EXPECT_EQ(value(*s, "select count(*) from t_blk where id = 20"), "1");
    EXPECT_EQ(value(*s, "select count(*) from t_called where n = 1"), "1");
}

TEST_F(Blocks, DdlOfExecuteImmediateCommits)
{
    // Oracle's DDL commits, also when a block runs it: the grant and the work before it are
    // everyone's at once, and stay after a normal log-off.
    exec(*s, "insert into t_blk values (30, 'pending')");
    exec(*s, "begin\n  execute immediate 'grant select on t_blk to plomek';\nend;");
    EXPECT_FALSE(s->InTransaction());
    // Asked from outside the session, so a grant still pending would show as "false".
    EXPECT_EQ(superValue("select has_table_privilege('plomek', 'darv.t_blk', 'select')::text"), "true");
    EXPECT_EQ(superValue("select count(*) from darv.t_blk where id = 30"), "1");
    // Here the work before the DDL is done by the block itself: row 31 must be committed together
    // with the REVOKE.
    exec(*s, "begin\n  insert into t_blk values (31, 'after');\n  execute immediate 'revoke select on t_blk from plomek';\nend;");
    s->LogOff();
    EXPECT_EQ(superValue("select has_table_privilege('plomek', 'darv.t_blk', 'select')::text"), "false");
    // Still there after the log-off, seen over another connection.
    EXPECT_EQ(superValue("select count(*) from darv.t_blk where id = 31"), "1");
}

class Session : public OracleTest {};

TEST_F(Session, DateFormatGovernsDateTextAndImplicitConversion)
{
    auto s = logon();
    exec(*s, "create table t_date (d date)");
    exec(*s, "alter session set nls_date_format=\"DD.MM.YYYY\"");
    EXPECT_EQ(s->NlsDateFormat(), "DD.MM.YYYY");
    const QString today = value(*s, "select to_char(sysdate, 'DD.MM.YYYY') from dual");
    // Without a mask to_char uses the session's format, so it must equal the text made with the
    // same mask written out.
    EXPECT_EQ(value(*s, "select to_char(sysdate) from dual"), today);
    // Day and month without leading zeros are accepted for DD and MM. The text becomes a date on
    // its way into the column.
    exec(*s, "insert into t_date values ('1.1.2000')");
    s->Commit();
    TOracleQuery q;
    q.SetSession(s.get());
    q.SetSQL("select d from t_date where d = '01.01.2000'");
    q.Execute();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldAsDate(0), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    // The field's text follows the session's format too, and is written with the zeros.
    EXPECT_EQ(q.FieldAsString(0), "01.01.2000");

    EXPECT_EQ(oraCode([&] { exec(*s, "alter session set nls_date_format = 'XX'"); }), 1821);
    // The refused format left the earlier one in force.
    EXPECT_EQ(s->NlsDateFormat(), "DD.MM.YYYY");

    // A rollback does not undo ALTER SESSION.
    exec(*s, "alter session set nls_date_format = 'YYYY-MM-DD'");
    s->Rollback();
    // Twice the same date: here the access layer writes the text, in the next line the server's
    // to_char does. Both must follow the new format.
    EXPECT_EQ(value(*s, "select d from t_date"), "2000-01-01");
    EXPECT_EQ(value(*s, "select to_char(d) from t_date"), "2000-01-01");
    // A parameter that has no effect on results is still accepted, where an unknown name gives
    // ORA-02248.
    EXPECT_EQ(oraCode([&] { exec(*s, "alter session set sql_trace = true"); }), 0);
    EXPECT_EQ(oraCode([&] { exec(*s, "alter session set no_such_param = true"); }), 2248);
}

TEST_F(Session, DbmsOutputLines)
{
    auto s = logon();
    s->DBMS_Output().Enable(100000);
    exec(*s, "select dbms_output.put_line('first') from dual");
    exec(*s, "select dbms_output.put_line('second') from dual");
    QString line;
    // Neither of the two answers, so an untouched status would be noticed.
    int status = -1;
    // Get_Line reports through its status, 0 for a line and 1 for none; GetLine says the same with
    // its result. Both take lines from one buffer, in the order they were put, so the next call
    // gets "second".
    s->DBMS_Output().Get_Line(line, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(line, "first");
    ASSERT_TRUE(s->DBMS_Output().GetLine(&line));
    EXPECT_EQ(line, "second");
    EXPECT_FALSE(s->DBMS_Output().GetLine(&line));
    s->DBMS_Output().Get_Line(line, status);
    EXPECT_EQ(status, 1);
}

TEST_F(Session, PackageProceduresAndFunctions)
{
    auto s = logon();
    exec(*s, "create table t_note (txt varchar2(40))");
    // The package is the schema darv$pcktest: two functions that only compute and a procedure that
    // writes. All are handed to DARV, who calls them.
    superValue("create schema \"darv$pcktest\" authorization darv;"
               "create function \"darv$pcktest\".greet(p text) returns text language sql as $$ select 'Hello ' || p $$;"
               "create function \"darv$pcktest\".twice(p numeric) returns numeric language sql as $$ select p * 2 $$;"
               "create procedure \"darv$pcktest\".note(p text) language sql as $$ insert into darv.t_note values (p) $$;"
               "alter function \"darv$pcktest\".greet owner to darv; alter function \"darv$pcktest\".twice owner to darv;"
               "alter procedure \"darv$pcktest\".note owner to darv");
    TOraclePackage pkg;
    pkg.SetSession(s.get());
    pkg.SetPackageName("DARV.PCKTEST");
    EXPECT_EQ(pkg.CallStringFunction("GREET", {"World"}), "Hello World");
    // The routine's name is found in small letters as well.
    EXPECT_EQ(pkg.CallIntegerFunction("twice", {21}), 42);
    // Function calls that wrote nothing leave no transaction open.
    EXPECT_FALSE(s->InTransaction());
    pkg.SetPackageName("pckTest");   // without owner: the session's own
    pkg.CallProcedure("NOTE", {"written"});
    EXPECT_TRUE(s->InTransaction());
    s->Rollback();
    // The row written by the procedure was pending and went with the rollback.
    EXPECT_EQ(value(*s, "select count(*) from t_note"), "0");
    // A missing routine is reported as the compile error a block calling it would give.
    EXPECT_EQ(oraCode([&] { pkg.CallProcedure("NO_SUCH"); }), 6550);
}

TEST_F(Session, OracleWarningsOfTheServerReachTheQuery)
{
    auto s = logon();
    // The function succeeds and returns a value, but raises a server warning whose text has
    // Oracle's form.
    superValue("create function darv.f_warn() returns integer language plpgsql as "
               "$$ begin raise warning 'ORA-24344: success with compilation error'; return 1; end $$");
    TOracleQuery q;
    q.SetSession(s.get());
    q.SetSQL("select f_warn() from dual");
    q.Execute();
    // The number is taken from the text "ORA-24344", and the statement itself still counts as
    // successful.
    EXPECT_EQ(q.WarningCode(), 24344);
    EXPECT_EQ(q.WarningMessage(), "ORA-24344: success with compilation error");
    q.SetSQL("select 1 from dual");
    q.Execute();
    // The next statement on the same query clears the old warning.
    EXPECT_EQ(q.WarningCode(), 0);
}

TEST_F(Session, QueriesOutliveTheirSession)
{
    // Declared before the session, and used long after it is gone.
    TOracleQuery q;
    auto s = logon();
    exec(*s, "create table t_many (x number)");
    exec(*s, "insert into t_many select g from generate_series(1, 100) g");
    q.SetSession(s.get());
    // 5 of 100 rows are here when the session goes, so the rest can no longer be fetched.
    q.SetReadBuffer(5);
    q.SetSQL("select x from t_many order by x");
    q.Execute();
    EXPECT_EQ(q.FieldAsInteger(0), 1);
    s.reset();
    EXPECT_EQ(q.Session(), nullptr);
    // The rows at hand may still be read; the error comes when the loop needs the next block.
    // Ending quietly instead would look like a complete result.
    EXPECT_EQ(oraCode([&] {
                  for (; !q.Eof(); q.Next()) {
                  }
              }),
              3114);
    // Closing has no connection to use and must not raise.
    q.Close();
    EXPECT_EQ(oraCode([&] { q.Execute(); }), 3114);
    q.SetSQL("  ");
    auto t = logon();
    // The query is not lost with its session: given another one, it works again.
    q.SetSession(t.get());
    // Text of blanks alone is an invalid statement, ORA-00900.
    EXPECT_EQ(oraCode([&] { q.Execute(); }), 900);
}

TEST_F(Session, CallsFromSeveralThreadsAreSerialised)
{
    auto s = logon();
    // Has to be on before the threads start to share the session.
    s->SetThreadSafe(true);
    // Counted by all threads at once, hence atomic; it is compared after they have ended.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Four threads with 50 queries each. `t` is captured by value, because the loop changes it
    // while the threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                TOracleQuery q;
                q.SetSession(s.get());
                q.SetSQL("select :n + 1 from dual");
                q.DeclareVariable("n", otInteger);
                // The number is different for every thread and round: thread 2 in round 7 sends
                // 2007 and must get 2008, so an answer meant for another thread is noticed.
                q.SetVariable("n", t * 1000 + i);
                try {
                    q.Execute();
                    if (q.FieldAsInteger(0) != t * 1000 + i + 1)
                        ++failures;
                } catch (const EOracleError &) {
                    ++failures;
                }
            }
        });
    // All threads have to be finished before the count is read and before the session they use is
    // freed.
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
