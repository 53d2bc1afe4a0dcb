// Date arithmetic in days as Oracle does it (DATE +/- a number of days, also fractional,
// DATE - DATE as a NUMBER of days), exact division of integers, and NVL of untyped
// literals: Oracle statements run through the access layer against the stand-in.
#include "tests/oracle/oracle_fixture.h"

#include <QDateTime>

using namespace tavo::ora;
using tavo::test::OracleTest;

namespace {

// Three rows cover the cases: row 1 has a date with a time of day and a note, row 2 a date at
// midnight and no note, row 3 neither.
class DateArithmetic : public OracleTest {
protected:
    void SetUp() override
    {
        // The base class sets itself up first; the log-on below comes after it.
        OracleTest::SetUp();
        s = logon();
        exec(*s, "create table t_da (id number(5) primary key, d date, note varchar2(10))");
        exec(*s, "insert into t_da values (1, to_date('15.03.2004 10:30:00', 'DD.MM.YYYY HH24:MI:SS'), 'a')");
        exec(*s, "insert into t_da values (2, to_date('01.01.2004', 'DD.MM.YYYY'), null)");
        exec(*s, "insert into t_da values (3, null, null)");
        // Once committed, the rows cannot be lost to a rollback later in the test.
        s->Commit();
    }

    struct Case {
        const char *name;
        QString sql;
        QString expected;   // first column of the first row, as text; an error's message
    };

    // Runs one statement and compares a single text, whether that is the value or the error
    // message, so a case that expects an ORA error sits in the same table as the others.
    void run(const Case &c, const std::function<void(TOracleQuery &)> &bind = {})
    {
        // The cases share one EXPECT line; this puts the name of the failing one into the output.
        SCOPED_TRACE(c.name);
        QString got;
        try {
            TOracleQuery q;
            q.SetSession(s.get());
            q.SetSQL(c.sql);
            // The variables are declared between setting the text and executing it. Without a bind
            // function the default is empty and tests false.
            if (bind)
                bind(q);
            q.Execute();
            // The marker keeps a missing row apart from a row whose first column is NULL or empty.
            got = q.Eof() ? QStringLiteral("<no row>") : q.FieldAsString(0);
        } catch (const EOracleError &e) {
            got = e.Message();
        }
        EXPECT_EQ(got, c.expected) << c.sql.toStdString();
    }

    // The queries get a plain pointer to this session, so it must outlive them; those in the tests
    // are locals and do not reach past it.
    std::unique_ptr<TOracleSession> s;
};

// Carries its own SQL quotes and joins with the string literals on either side at compile time.
#define FMT "'YYYY-MM-DD HH24:MI:SS'"

TEST_F(DateArithmetic, DaysAddAndSubtractAsInOracle)
{
    // The rounding case: 1/7 of a day is 12342.857 seconds, rounded to 12343, or 3:25:43, and
    // added to 10:30:00 that gives 13:55:43. Going back 15 days from 15 March ends on 29 February
    // because 2004 is a leap year. The sysdate case counts 2 because the NULL date of row 3
    // compares as unknown. The systimestamp case allows 0.01 day, about 14 minutes, either way,
    // since it reads the clock twice.
    const Case cases[] = {
        {"date + whole days", "select to_char(d + 7, " FMT ") from t_da where id = 1", "2004-03-22 10:30:00"},
        {"days + date", "select to_char(7 + d, " FMT ") from t_da where id = 1", "2004-03-22 10:30:00"},
        {"date - whole days across February", "select to_char(d - 15, " FMT ") from t_da where id = 1", "2004-02-29 10:30:00"},
        {"an hour as 1/24", "select to_char(d + 1/24, " FMT ") from t_da where id = 1", "2004-03-15 11:30:00"},
        {"a minute as 1/1440", "select to_char(d - 1/1440, " FMT ") from t_da where id = 1", "2004-03-15 10:29:00"},
        {"half a day", "select to_char(d + 0.5, " FMT ") from t_da where id = 1", "2004-03-15 22:30:00"},
        {"fraction rounded to the second", "select to_char(d + 1/7, " FMT ") from t_da where id = 1", "2004-03-15 13:55:43"},
        {"NULL date stays NULL", "select nvl(to_char(d + 1, " FMT "), 'none') from t_da where id = 3", "none"},
        {"trunc(date) - 30", "select to_char(trunc(d) - 30, " FMT ") from t_da where id = 1", "2004-02-14 00:00:00"},
        {"to_date + days", "select to_char(to_date('01.01.2000', 'DD.MM.YYYY') + 31, " FMT ") from dual", "2000-02-01 00:00:00"},
        {"add_months - 1", "select to_char(add_months(d, 1) - 1, " FMT ") from t_da where id = 1", "2004-04-14 10:30:00"},
        {"last_day + 1", "select to_char(last_day(d) + 1, " FMT ") from t_da where id = 1", "2004-04-01 10:30:00"},
        {"interval arithmetic stays", "select to_char(d + interval '2' hour, " FMT ") from t_da where id = 1", "2004-03-15 12:30:00"},
        {"in WHERE against sysdate", "select count(*) from t_da where d > sysdate - 365 * 100", "2"},
        {"sysdate - 1 is a day before", "select count(*) from dual where sysdate - (sysdate - 1) = 1", "1"},
        {"systimestamp + 1 is a DATE a day later", "select count(*) from dual where systimestamp + 1 - sysdate between 0.99 and 1.01", "1"},
    };
    for (const Case &c : cases)
        run(c);
}

TEST_F(DateArithmetic, DateMinusDateIsANumberOfDays)
{
    // From 1 January to 15 March 2004 are 31 + 29 + 14 = 74 days, and 10:30 is 10.5 / 24 = 0.4375
    // of a day. With integer division 7/2 would give 3 and count(*)/4, over three rows, 0.
    const Case cases[] = {
        {"whole and fractional days", "select a.d - b.d from t_da a, t_da b where a.id = 1 and b.id = 2", "74.4375"},
        {"negative", "select b.d - a.d from t_da a, t_da b where a.id = 1 and b.id = 2", "-74.4375"},
        {"to_date - to_date", "select to_date('03.01.2000', 'DD.MM.YYYY') - to_date('01.01.2000 12', 'DD.MM.YYYY HH24') from dual", "1.5"},
        {"same moment", "select sysdate - sysdate from dual", "0"},
        {"hours between", "select (d - trunc(d)) * 24 from t_da where id = 1", "10.5"},
        {"against a NULL", "select nvl(to_char(a.d - b.d), 'none') from t_da a, t_da b where a.id = 1 and b.id = 3", "none"},
        {"months_between is untouched", "select months_between(to_date('01.03.2000', 'DD.MM.YYYY'), to_date('01.01.2000', 'DD.MM.YYYY')) from dual", "2"},
        {"integers divide exactly", "select 7/2 from dual", "3.5"},
        {"count(*) divides exactly", "select count(*)/4 from t_da", "0.75"},
        {"division by zero", "select 1/0 from dual", "ORA-01476: divisor is equal to zero"},
    };
    for (const Case &c : cases)
        run(c);
}

TEST_F(DateArithmetic, BindsAndBlocks)
{
    run({"integer bind", "select to_char(to_date('01.01.2000', 'DD.MM.YYYY') + :n, " FMT ") from dual", "2000-01-11 00:00:00"},
        [](TOracleQuery &q) {
            q.DeclareVariable("n", otInteger);
            q.SetVariable("n", 10);
        });
    // A quarter of a day is six hours. A bind cut to an integer would leave the date at midnight.
    run({"fractional bind", "select to_char(to_date('01.01.2000', 'DD.MM.YYYY') + :n, " FMT ") from dual", "2000-01-01 06:00:00"},
        [](TOracleQuery &q) {
            q.DeclareVariable("n", otFloat);
            q.SetVariable("n", 0.25);
        });
    // Untyped, ":n" would be taken for a date (date - date); its declared type settles it.
    run({"days subtracted from a bind", "select to_char(to_date('01.01.2000', 'DD.MM.YYYY') - :n, " FMT ") from dual", "1999-12-31 18:00:00"},
        [](TOracleQuery &q) {
            q.DeclareVariable("n", otFloat);
            q.SetVariable("n", 0.25);
        });
    // sysdate moves on, so this case checks an order rather than a fixed value.
    run({"whole days subtracted from sysdate", "select count(*) from dual where sysdate - :n < sysdate", "1"},
        [](TOracleQuery &q) {
            q.DeclareVariable("n", otInteger);
            q.SetVariable("n", 3);
        });
    // Here the bind is the date: 3 January 06:00 less midnight of 1 January is 2.25 days.
    run({"date bind minus a date", "select :d - d from t_da where id = 2", "2.25"},
        [](TOracleQuery &q) {
            q.DeclareVariable("d", otDate);
            q.SetVariable("d", QDateTime(QDate(2004, 1, 3), QTime(6, 0)));
        });

    // The same arithmetic inside a PL/SQL block, with results coming back through variables that
    // are declared but given no value. If 1/24 were divided as integers, days would be 2 and the
    // time of day 00:00:00.
    TOracleQuery b;
    b.SetSession(s.get());
    b.SetSQL("declare\n"
             "  v date := to_date('01.01.2000', 'DD.MM.YYYY');\n"
             "  w date;\n"
             "begin\n"
             "  w := v + 1/24 + 2;\n"
             "  :days := w - v;\n"
             "  :txt := to_char(w, 'YYYY-MM-DD HH24:MI:SS');\n"
             "end;");
    b.DeclareVariable("days", otFloat);
    b.DeclareVariable("txt", otString);
    b.Execute();
    // The comparison allows a few units in the last place, so the number has to come back with
    // practically full double precision.
    EXPECT_DOUBLE_EQ(b.GetVariable("days").toDouble(), 2 + 1.0 / 24);
    EXPECT_EQ(b.GetVariable("txt").toString(), "2000-01-03 01:00:00");
}

TEST_F(DateArithmetic, UpdateMovesAStoredDate)
{
    // Not committed: the checks below run in the same session, which sees its own change.
    exec(*s, "update t_da set d = d + 1/24 where id = 1");
    run({"stored an hour later", "select to_char(d, " FMT ") from t_da where id = 1", "2004-03-15 11:30:00"});
    // The date equals its value cut to the minute only if seconds and fractions are zero, so a
    // remainder left by adding 1/24 would make the count 0.
    run({"as a DATE, without fractions", "select count(*) from t_da where id = 1 and d = trunc(d, 'MI')", "1"});
}

TEST_F(DateArithmetic, NvlOfUntypedLiterals)
{
    // An empty string counts as NULL here, so nvl('', 'x') gives x and nvl2('', 'a', 'b') takes
    // its last argument. Concatenating that NULL with '|' leaves just '|'. In the comparison rows
    // 2 and 3 have no note and do not match, which leaves row 1.
    const Case cases[] = {
        {"empty string first", "select nvl('', 'x') from dual", "x"},
        {"NULL first", "select nvl(null, 'x') from dual", "x"},
        {"two strings", "select nvl('a', 'b') from dual", "a"},
        {"nested", "select nvl(nvl('', ''), 'x') from dual", "x"},
        {"nvl2 of an empty string", "select nvl2('', 'a', 'b') from dual", "b"},
        {"column and empty string", "select nvl(note, '') || '|' from t_da where id = 2", "|"},
        {"in a comparison", "select count(*) from t_da where nvl(note, '') = 'a'", "1"},
    };
    for (const Case &c : cases)
        run(c);
    // The variable is declared but never set, so it goes in as NULL with its type known.
    run({"NULL string bind", "select nvl(:s, 'x') from dual", "x"},
        [](TOracleQuery &q) { q.DeclareVariable("s", otString); });
}

} // namespace
