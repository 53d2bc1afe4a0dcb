// Every rewrite of the translator, run for real through the access layer against the
// stand-in's fixture data: the statement must not only translate but give Oracle's answer.
#include "oracle/oraclepackage.h"
#include "oracle_fixture.h"

#include <QDate>
#include <unistd.h>

using namespace tavo::ora;
using tavo::test::OracleTest;
using tavo::test::StandinDatabase;

namespace {

// Runs Oracle statements through a logged-on session and compares what comes back, mostly as text,
// with Oracle's answer. SetUp logs on and commits a two-row table, t_tr, and a sequence, s_tr; the
// tests then read or change these through the fixture's value and exec or through a TOracleQuery
// of their own. SetUp creates these objects without dropping any first, so a test must start in a
// schema that lacks them. Expected values such as counts, prices and sequence numbers rest on
// those two rows and on the sequence's start.
class TranslationRun : public OracleTest {
protected:
    void SetUp() override
    {
        OracleTest::SetUp();
        s = logon();
        // Row 2 has no birth date, and note and raw_bytes stay NULL in both rows. The sequence
        // starts at 5 rather than 1, so a NEXTVAL of 5 proves that START WITH was carried over.
        for (const char *sql : {
                 "create table t_tr (id number(5) primary key, name varchar2(20), price number(10,2), born date, "
                 "note clob, raw_bytes raw(16), serial# number(3))",
                 "insert into t_tr (id, name, price, born, serial#) values (1, 'one', 1.5, to_date('01.02.2003', 'DD.MM.YYYY'), 7)",
                 "insert into t_tr (id, name, price, born, serial#) values (2, 'two', 2.25, null, 8)",
                 "create sequence s_tr start with 5 increment by 5",
             })
            exec(*s, sql);
        // Commits the rows so that a later Rollback in a test undoes just that test's own changes,
        // and so that no transaction is open when the test begins.
        s->Commit();
    }

    // Owned by the fixture. Queries get the bare pointer through s.get(), so they must not outlive
    // it; as locals of a test body they are gone before the fixture is.
    std::unique_ptr<TOracleSession> s;
};

TEST_F(TranslationRun, StatementsGiveOracleAnswers)
{
    // These two answers depend on the run: the year for SYSDATE and SYSTIMESTAMP, the session id
    // for USERENV.
    const QString year = QString::number(QDate::currentDate().year());
    const QString sid = QString::number(s->SessionId());
    // The cases run in order in one session, and CURRVAL has a value only after NEXTVAL has run,
    // so those two must keep their order. The INSTR positions are sums or decimals on purpose: 1.5
    // + 1.5 starts the search at 3, and the next 'b' in 'abcabc' is at 5. In the last case ',.'
    // makes the comma the decimal sign and the dot the group sign; the leading blank is the place
    // of the sign.
    struct Case {
        const char *name;
        QString sql;
        QString expected;   // first column of the first row
    } cases[] = {
        {"quotes and comments hide binds", "select ':a' || q'[it's :b]' from dual -- :c", ":ait's :b"},
        {"q-quote with other delimiters", "select q'{x}' || Q'<y>' || q'!z!' from dual", "xyz"},
        {"empty string is NULL", "select count(*) from t_tr where '' is null", "2"},
        {"sysdate", "select to_char(sysdate, 'YYYY') from dual", year},
        {"sysdate arithmetic in days", "select count(*) from dual where sysdate - 1 < sysdate", "1"},
        {"systimestamp", "select to_char(systimestamp, 'YYYY') from dual", year},
        {"user", "select user from dual", "DARV"},
        {"uid", "select count(*) from dual where uid > 0", "1"},
        {"userenv", "select userenv('SESSIONID') from dual", sid},
        {"hint dropped", "select /*+ FULL(t) INDEX(t x) */ count(*) from t_tr t", "2"},
        {"line hint dropped", "select --+ RULE\n count(*) from t_tr", "2"},
        {"quoted upper-case names fold", "select \"NAME\" from \"DARV\".\"T_TR\" where \"ID\" = 1", "one"},
        {"name with #", "select serial# from t_tr where id = 2", "8"},
        {"sequence NEXTVAL", "select s_tr.nextval from dual", "5"},
        {"sequence CURRVAL with owner", "select darv.s_tr.currval from dual", "5"},
        {"MINUS", "select id from t_tr minus select 1 from dual", "2"},
        {"cast to Oracle types", "select cast('12' as number(5)) + 1 from dual", "13"},
        {"date column as text", "select born from t_tr where id = 1", "01.02.03"},
        {"package function without parentheses", "select DARV.PCKLogParam.CanUseLargeRB largeRB from dual", "D"},
        {"package function of own schema", "select pckLogParam.getUser from dual", "DARV"},
        {"dictionary view", "select count(*) from user_tables where table_name = 'T_TR'", "1"},
        {"V$SESSION of this session", "select count(*) from v$session where sid = userenv('SESSIONID')", "1"},
        {"INSTR with NUMBER position", "select instr('abcabc', 'b', 1.5 + 1.5) from dual", "5"},
        {"INSTR with NUMBER occurrence", "select instr('abcabcabc', 'c', 1.0, 2.0) from dual", "6"},
        {"TO_CHAR of a date with NLS", "select to_char(to_date('03.02.2001', 'DD.MM.YYYY'), 'DD MON YYYY', "
                                       "'NLS_DATE_LANGUAGE = AMERICAN') from dual", "03 FEB 2001"},
        {"TO_CHAR of a number with NLS", "select to_char(1234.5, '9G999D99', 'NLS_NUMERIC_CHARACTERS = '',.''') from dual",
         " 1.234,50"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString got;
        // An Oracle error becomes the value compared, so a refused statement fails its own case
        // with the ORA text shown and the cases after it still run.
        try {
            got = value(*s, c.sql);
        } catch (const EOracleError &e) {
            got = e.Message();
        }
        EXPECT_EQ(got, c.expected) << c.sql.toStdString();
    }
    // Month names are English only: another language is refused where the format names them.
    EXPECT_EQ(oraCode([&] { value(*s, "select to_char(sysdate, 'DD MON', 'NLS_DATE_LANGUAGE=SLOVENIAN') from dual"); }), 12702);
    // The same language setting passes here because DD.MM.YYYY holds digits alone and needs no
    // month name.
    EXPECT_EQ(value(*s, "select to_char(to_date('03.02.2001', 'DD.MM.YYYY'), 'DD.MM.YYYY', 'NLS_DATE_LANGUAGE=SLOVENIAN') from dual"),
              "03.02.2001");
    // Neither the queries, NEXTVAL among them, nor the refused statement may leave a transaction
    // open.
    EXPECT_FALSE(s->InTransaction());
}

// SYS's user id is 0 (SYSDBA's too); everyone else's is the role's oid. UID, the user views,
// V$SESSION and OBJ$ must agree, or the tools' joins on them find nothing.
TEST_F(TranslationRun, UserIdsAgreeAndSysIsZero)
{
    // DARV's id is read at run time because the server hands out a role's oid when the role is
    // created. The role name is lower case in pg_roles although the logon uses upper case.
    const struct {
        const char *user;
        TConnectAs as;
        QString uid;
    } logons[] = {
        {"SYS", caNormal, "0"},
        {"SYS", caSYSDBA, "0"},
        {"DARV", caNormal, superValue("SELECT oid FROM pg_roles WHERE rolname = 'darv'")},
    };
    for (const auto &l : logons) {
        // The suffix tells the two SYS logons apart in a failure message.
        SCOPED_TRACE(std::string(l.user) + (l.as == caSYSDBA ? " as SYSDBA" : ""));
        auto u = logon(l.user, l.as);
        const QString sid = QString::number(u->SessionId());
        EXPECT_EQ(value(*u, "select uid from dual"), l.uid);
        EXPECT_EQ(value(*u, "select userenv('SCHEMAID') from dual"), l.uid);
        EXPECT_EQ(value(*u, "select user_id from dba_users where username = user"), l.uid);
        EXPECT_EQ(value(*u, "select count(*) from all_users where user_id = uid"), "1");
        EXPECT_EQ(value(*u, "select user_id from user_users"), l.uid);
        // Both columns must equal the uid, so SYS gives "0/0".
        EXPECT_EQ(value(*u, "select user# || '/' || schema# from v$session where sid = userenv('SESSIONID')"),
                  l.uid + "/" + l.uid);
        // At least one object must join to the user. For DARV the table made in SetUp is enough.
        EXPECT_NE(value(*u, "select count(*) from sys.obj$ o, dba_users u "
                            "where o.owner# = u.user_id and u.username = user"),
                  "0");
        // The worksheet finds its own session this way.
        EXPECT_EQ(value(*u, "select sid FROM gv$session \n   WHERE user#=uid and status='ACTIVE'  and last_call_et=0"),
                  sid);
    }
}

TEST_F(TranslationRun, RowidFindsTheRowAgain)
{
    TOracleQuery q;
    q.SetSession(s.get());
    // The address is read as text and later bound as an ordinary string, so its text form must be
    // accepted back in a comparison with ROWID.
    q.SetSQL("select rowid, name from t_tr where id = 2");
    q.Execute();
    const QString rid = q.FieldAsString(0);
    ASSERT_FALSE(rid.isEmpty());
    TOracleQuery u;
    u.SetSession(s.get());
    u.SetSQL("update t_tr set name = :n where rowid = :rid");
    u.DeclareVariable("n", otString);
    u.DeclareVariable("rid", otString);
    u.SetVariable("n", "TWO");
    u.SetVariable("rid", rid);
    u.Execute();
    // Exactly one row: 0 would mean that the address was not recognised, 2 that the condition was
    // lost.
    EXPECT_EQ(u.RowsProcessed(), 1);
    EXPECT_EQ(value(*s, "select name from t_tr where id = 2"), "TWO");
}

// ROWID under a ROWNUM limit, as the worksheet's LIVE mode adds it to a limited query: each
// row's address is the one the table has, and an update by it changes that one row.
TEST_F(TranslationRun, RowidUnderARownumLimit)
{
    // The reference addresses are read by key, without ROWNUM, and the limited queries below are
    // measured against them.
    const QString one = value(*s, "select rowid from t_tr where id = 1");
    const QString two = value(*s, "select rowid from t_tr where id = 2");
    ASSERT_FALSE(one.isEmpty());
    TOracleQuery q;
    q.SetSession(s.get());
    // The limit of fewer than 5 lies above the two rows, so both must come back, row 1 first.
    q.SetSQL("select rowid from t_tr where rownum < 5");
    q.Execute();
    QStringList rowids;
    for (; !q.Eof(); q.Next())
        rowids << q.FieldAsString(0);
    EXPECT_EQ(rowids, QStringList({one, two}));
    EXPECT_EQ(value(*s, "select rowid || ' ' || t.name from t_tr t where rownum = 1"), one + " one");
    TOracleQuery u;
    u.SetSession(s.get());
    // The inner query yields the address of row 1 alone, so its price goes from 1.5 to 2.5 while
    // row 2 keeps 2.25.
    u.SetSQL("update t_tr set price = price + 1 where rowid = (select rowid from t_tr where rownum = 1)");
    u.Execute();
    EXPECT_EQ(u.RowsProcessed(), 1);
    EXPECT_EQ(value(*s, "select price from t_tr where id = 1"), "2.5");
    EXPECT_EQ(value(*s, "select price from t_tr where id = 2"), "2.25");
    s->Rollback();
}

TEST_F(TranslationRun, DdlWithOracleTypesAndEmulatedDdl)
{
    exec(*s, "create table t_types (a varchar2(10 byte), b number(6,2), c date default sysdate, d long, e clob, "
             "f raw(4), g number, h char(2))");
    // Leaves out c, which the SYSDATE default must fill, and f, which stays NULL. 1234.56 uses all
    // six digits of number(6,2).
    exec(*s, "insert into t_types (a, b, d, e, g, h) values ('x', 1234.56, 'long text', 'clob text', 42, 'ab')");
    TOracleQuery q;
    q.SetSession(s.get());
    q.SetSQL("select a, b, c, d, e, g, h from t_types");
    q.Execute();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldSize(0), 10);
    EXPECT_EQ(q.FieldAsString(1), "1234.56");
    EXPECT_EQ(q.FieldType(2), otDate);
    EXPECT_FALSE(q.FieldIsNull(2));
    EXPECT_EQ(q.FieldAsString(3), "long text");
    EXPECT_EQ(q.FieldAsString(4), "clob text");
    EXPECT_EQ(q.FieldAsInteger(5), 42);
    // number(6,2) leaves four digits before the decimal point; 12345.6 needs five, hence
    // ORA-01438.
    EXPECT_EQ(oraCode([&] { exec(*s, "insert into t_types (b) values (12345.6)"); }), 1438);
    // A LONG bind carries a long text whole.
    TOracleQuery ins;
    ins.SetSession(s.get());
    ins.SetSQL("insert into t_types (a, d) values ('long', :d)");
    ins.DeclareVariable("d", otLong);
    // The two non-ASCII letters stand at the very end, so a text cut short or wrongly encoded
    // there fails the comparison.
    const QString text = QString(100000, QLatin1Char('x')) + QString::fromUtf8("žđ");
    ins.SetVariable("d", text);
    ins.Execute();
    EXPECT_EQ(value(*s, "select d from t_types where a = 'long'"), text);
    // RAW and BLOB values go in and out as bytes, zero bytes included.
    const QByteArray bytes("\x00\x01\xff\x7f'\\", 6);
    // The explicit length of 6 keeps the leading zero byte, where a plain C string would already
    // end.
    TOracleQuery raw;
    raw.SetSession(s.get());
    raw.SetSQL("update t_tr set raw_bytes = :b where id = 1");
    raw.DeclareVariable("b", otBLOB);
    raw.SetVariable("b", bytes);
    raw.Execute();
    raw.SetSQL("select raw_bytes from t_tr where id = 1");
    // The SELECT has no :b, so the variable declared for the UPDATE is removed before the query
    // object is used again.
    raw.DeleteVariables();
    raw.Execute();
    EXPECT_EQ(raw.FieldType(0), otBLOB);
    EXPECT_EQ(raw.Field(0).toByteArray(), bytes);

    // A user made through the server's DDL emulation can log on, with its password in any case.
    const QString user = QStringLiteral("TR_U%1").arg(getpid());
    // The process id in the name keeps test processes that share a server from creating the same
    // user.
    auto sys = logon("SYSTEM");
    exec(*sys, "create user " + user + " identified by Secret1");
    TOracleSession u;
    EOracleError refused(0, QString());
    // The password is right apart from its case, so the refusal must be for the missing privilege
    // (1045) and not for the password (1017).
    EXPECT_EQ(oraCode([&] { u.LogOn(user, "secret1", db.alias()); }, &refused), 1045);
    EXPECT_EQ(refused.Message(), "ORA-01045: user " + user + " lacks CREATE SESSION privilege; logon denied");
    exec(*sys, "grant create session to " + user);
    u.LogOn(user, "SECRET1", db.alias());
    EXPECT_EQ(value(u, "select user from dual"), user);
    u.LogOff();
    exec(*sys, "drop user " + user + " cascade");
    // A user that no longer exists gets the same 1017 as a wrong password, as in Oracle.
    EXPECT_EQ(oraCode([&] { u.LogOn(user, "secret1", db.alias()); }), 1017);
}

TEST_F(TranslationRun, PackageCallsThroughTOraclePackage)
{
    TOraclePackage p;
    p.SetSession(s.get());
    p.SetPackageName("DARV.PCKLOGPARAM");
    // Sets package state that the next two reads must see. Without this call getUser gives the
    // logged-on user, DARV, as the translation cases above expect.
    p.CallProcedure("InitParam", {"VLK"});
    EXPECT_EQ(p.CallStringFunction("GETUSER"), "VLK");
    // The same value read by a plain query shows that package calls and SQL share one state within
    // the session.
    EXPECT_EQ(value(*s, "select darv.pckLogParam.getUser from dual"), "VLK");
}

} // namespace
