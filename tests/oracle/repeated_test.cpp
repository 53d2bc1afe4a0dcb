// Statements a session runs again and again: the cached translation, the plain run of a
// query whose rows came whole before, and the statements kept prepared on the server
// must leave Oracle's transactions and results as the first run has them.
#include "oracle_fixture.h"

using namespace tavo::ora;
using tavo::test::OracleTest;

namespace {

class Repeated : public OracleTest {
protected:
    void SetUp() override
    {
        OracleTest::SetUp();
        s = logon();
        exec(*s, "create table t_rep (id number(5) primary key, name varchar2(20))");
        exec(*s, "insert into t_rep values (1, 'one')");
        s->Commit();
    }
    std::unique_ptr<TOracleSession> s;
};

TEST_F(Repeated, PlainQueriesOpenNoTransactionAndStatementRollbackStillWorks)
{
    TOracleQuery q;
    q.SetSession(s.get());
    q.SetSQL("select name from t_rep where id = :id");
    q.DeclareVariable("id", otInteger);
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        q.SetVariable("id", 1);
        q.Execute();
        EXPECT_EQ(q.FieldAsString(0), "one");
        EXPECT_FALSE(s->InTransaction());
    }
    // Nothing holds the table: another session's DDL needs every lock on it.
    EXPECT_EQ(superValue("set lock_timeout = '20s'; alter table darv.t_rep add extra integer"), "");

    TOracleQuery ins;
    ins.SetSession(s.get());
    ins.SetSQL("insert into t_rep (id, name) values (:id, :name)");
    ins.DeclareVariable("id", otInteger);
    ins.DeclareVariable("name", otString);
    for (const auto &[id, name] : {std::pair{2, "two"}, std::pair{3, "three"}}) {
        ins.SetVariable("id", id);
        ins.SetVariable("name", name);
        ins.Execute();
    }
    EXPECT_TRUE(s->InTransaction());
    // A failing run of the same statement undoes only itself.
    ins.SetVariable("id", 2);
    EXPECT_EQ(oraCode([&] { ins.Execute(); }), 1);
    EXPECT_TRUE(s->InTransaction());
    for (const int id : {1, 2, 3}) {
        q.SetVariable("id", id);
        q.Execute();
        EXPECT_FALSE(q.Eof()) << id;
    }
    s->Rollback();
    EXPECT_FALSE(s->InTransaction());
    EXPECT_EQ(value(*s, "select count(*) from t_rep"), "1");
}

TEST_F(Repeated, AQueryThatWritesStartsATransactionEveryRun)
{
    superValue("create function darv.f_rep(p integer) returns integer language sql as "
               "$$ insert into darv.t_rep values (p, 'f') returning p $$; alter function darv.f_rep owner to darv");
    TOracleQuery q;
    q.SetSession(s.get());
    q.SetSQL("select f_rep(:id) from dual");
    q.DeclareVariable("id", otInteger);
    for (int id = 10; id < 13; ++id) {
        SCOPED_TRACE(id);
        q.SetVariable("id", id);
        q.Execute();
        EXPECT_EQ(q.FieldAsInteger(0), id);
        EXPECT_TRUE(s->InTransaction());
        s->Rollback();
        EXPECT_EQ(value(*s, "select count(*) from t_rep"), "1");
    }
    q.SetVariable("id", 20);
    q.Execute();
    s->Commit();
    EXPECT_EQ(superValue("select count(*) from darv.t_rep"), "2");
}

// A query whose runs so far wrote nothing, and this time does.
TEST_F(Repeated, AQueryThatWritesOnlyNowStartsATransactionAndWritesOnce)
{
    superValue("create function darv.f_maybe(p integer) returns integer language plpgsql as "
               "$$ begin if p > 0 then insert into darv.t_rep values (p, 'm'); end if; return p; end $$; "
               "alter function darv.f_maybe owner to darv");
    TOracleQuery q;
    q.SetSession(s.get());
    q.SetSQL("select f_maybe(:id) from dual");
    q.DeclareVariable("id", otInteger);
    for (int run = 0; run < 3; ++run) {
        q.SetVariable("id", 0);
        q.Execute();
        EXPECT_EQ(q.FieldAsInteger(0), 0);
        EXPECT_FALSE(s->InTransaction());
    }
    q.SetVariable("id", 30);
    q.Execute();
    EXPECT_EQ(q.FieldAsInteger(0), 30);
    EXPECT_TRUE(s->InTransaction());
    EXPECT_EQ(value(*s, "select count(*) from t_rep where id = 30"), "1");
    EXPECT_EQ(superValue("select count(*) from darv.t_rep where id = 30"), "0");
    s->Rollback();
    EXPECT_EQ(value(*s, "select count(*) from t_rep"), "1");
}

TEST_F(Repeated, RowsBeyondTheFirstFetchStillComeInBlocks)
{
    TOracleQuery q;
    q.SetSession(s.get());
    q.SetReadBuffer(5);
    q.SetSQL("select id from t_rep order by id");
    q.Execute();   // one row: the next run needs no cursor
    q.Execute();
    EXPECT_EQ(q.RowsProcessed(), 1);
    exec(*s, "insert into t_rep (id) select g from generate_series(2, 23) g");
    s->Commit();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        q.Execute();
        EXPECT_EQ(q.RowsProcessed(), 5);
        int expected = 1;
        for (; !q.Eof(); q.Next())
            ASSERT_EQ(q.FieldAsInteger(0), expected++);
        EXPECT_EQ(expected, 24);
        EXPECT_EQ(q.RowsProcessed(), 23);
    }
}

// A block's routine and the casts of its binds follow the bind types: the same text
// with other types is translated anew.
TEST_F(Repeated, ATranslationIsNotReusedForOtherBindTypes)
{
    TOracleQuery q;
    q.SetSession(s.get());
    q.SetSQL("begin\n  :r := :a;\nend;");
    q.DeclareVariable("r", otString);
    q.DeclareVariable("a", otInteger);
    for (int run = 0; run < 2; ++run) {
        q.SetVariable("a", 7);
        q.Execute();
        EXPECT_EQ(q.GetVariable("r").toString(), "7");
    }
    q.DeleteVariable("a");
    q.DeclareVariable("a", otString);
    q.SetVariable("a", "007");
    q.Execute();
    EXPECT_EQ(q.GetVariable("r").toString(), "007");
    q.DeleteVariable("a");
    q.DeclareVariable("a", otInteger);
    q.SetVariable("a", 8);
    q.Execute();
    EXPECT_EQ(q.GetVariable("r").toString(), "8");
}

// The server re-parses a prepared statement when an object it uses changes, not when a
// new one comes in front of it on the search path.
TEST_F(Repeated, AnObjectCreatedInFrontIsSeenByTheNextRun)
{
    superValue("create view public.v_rep as select 'public'::text as who; grant select on public.v_rep to public");
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(value(*s, "select who from v_rep"), "public") << run;
    superValue("create view darv.v_rep as select 'own'::text as who; grant select on darv.v_rep to darv");
    EXPECT_EQ(value(*s, "select who from v_rep"), "own");
    EXPECT_EQ(value(*s, "select who from v_rep"), "own");
    superValue("drop view darv.v_rep");
    EXPECT_EQ(value(*s, "select who from v_rep"), "public");
}

} // namespace

namespace {

// A NUMBER read as a double is the nearest double to the server's decimal text, short
// texts and long alike.
TEST_F(Repeated, NumbersComeBackAsTheNearestDouble)
{
    TOracleQuery q;
    q.SetSession(s.get());
    q.SetSQL("select to_number(:t) from dual");
    q.DeclareVariable("t", otString);
    for (const char *text : {"0.1", "-1250.50", "0.3", "123456789012345", "999999999999999.9", "1234567890123456789",
                             "0.142857142857142857", "-0.000001", "7"}) {
        q.SetVariable("t", QString::fromLatin1(text));
        q.Execute();
        EXPECT_EQ(q.Field(0).toDouble(), QByteArray(text).toDouble()) << text;
        EXPECT_EQ(q.FieldAsFloat(0), QByteArray(text).toDouble()) << text;
    }
}

} // namespace
