// The SQLSTATE -> ORA table and date masks, without a server.
#include "oracle/dateformat.h"
#include "oracle/oracleerror.h"
#include "tests/oracle/qstring_print.h"

#include <gtest/gtest.h>

using namespace tavo::ora;

// Checks how PostgreSQL failures are turned into Oracle errors and how Oracle date masks are read,
// all on plain values. Statement errors go through mapServerError, which starts from the SQLSTATE
// and takes details from the message and other fields; refused connections go through
// mapConnectError, which has only text. OracleDateFormat parses a mask when constructed, then
// formats dates, reports the order of day, month and year, or gives the PostgreSQL mask.
TEST(ErrorMap, SqlStatesGiveOracleCodesAndMessages)
{
    // Names are taken from the message, with or without quotes, and put in upper case: column
    // t.namex gives "T.NAMEX". For the damaged page, block 5 is copied and the last part of the
    // path, 16390, becomes the file number. A message that already starts with an ORA code keeps
    // its code and text under either state.
    struct Case {
        const char *state;
        const char *message;
        int code;
        const char *text;
    } cases[] = {
        {"42P01", "relation \"nosuch\" does not exist", 942, "ORA-00942: table or view does not exist"},
        {"42703", "column \"namex\" does not exist", 904, "ORA-00904: \"NAMEX\": invalid identifier"},
        {"42703", "column t.namex does not exist", 904, "ORA-00904: \"T.NAMEX\": invalid identifier"},
        {"28P01", "password authentication failed", 1017, "ORA-01017: invalid username/password; logon denied"},
        {"57P01", "terminating connection due to administrator command", 28, "ORA-00028: your session has been killed"},
        {"57014", "canceling statement due to user request", 1013, "ORA-01013: user requested cancel of current operation"},
        {"55P03", "could not obtain lock", 54, "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"},
        {"40P01", "deadlock detected", 60, "ORA-00060: deadlock detected while waiting for resource"},
        {"22012", "division by zero", 1476, "ORA-01476: divisor is equal to zero"},
        {"XX001", "invalid page in block 5 of relation base/16384/16390", 1578,
         "ORA-01578: ORACLE data block corrupted (file # 16390, block # 5)"},
        {"22P02", "invalid input syntax for type numeric: \"x\"", 1722, "ORA-01722: invalid number"},
        {"42601", "syntax error at or near \"FORM\"", 900, "ORA-00900: invalid SQL statement"},
        {"P0001", "ORA-20001: Napaka v paketu", 20001, "ORA-20001: Napaka v paketu"},
        {"XX000", "ORA-01031: insufficient privileges", 1031, "ORA-01031: insufficient privileges"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        ServerError se;
        se.sqlstate = c.state;
        se.message = c.message;
        const EOracleError e = mapServerError(se);
        EXPECT_EQ(e.ErrorCode(), c.code);
        EXPECT_EQ(e.Message(), c.text);
    }
}

TEST(ErrorMap, ConstraintErrorsNameOwnerAndConstraint)
{
    ServerError se;
    se.sqlstate = "23505";
    se.message = "duplicate key value violates unique constraint \"t_pk\"";
    se.schema = "darv";
    se.constraint = "t_pk";
    // Owner and constraint come from the separate schema and constraint fields, in upper case, not
    // from the message.
    EXPECT_EQ(mapServerError(se).Message(), "ORA-00001: unique constraint (DARV.T_PK) violated");
    se.sqlstate = "23503";
    se.message = "update or delete on table \"p\" violates foreign key constraint \"c_fk\" on table \"c\"";
    se.constraint = "c_fk";
    EXPECT_EQ(mapServerError(se).ErrorCode(), 2292);
    // Both foreign key failures share state 23503, so the wording decides: an update or delete on
    // the parent gives 2292, an insert or update on the child gives 2291.
    se.message = "insert or update on table \"c\" violates foreign key constraint \"c_fk\"";
    EXPECT_EQ(mapServerError(se).ErrorCode(), 2291);
}

TEST(ErrorMap, RefusedConnections)
{
    EXPECT_EQ(mapConnectError("FATAL:  password authentication failed for user \"darv\"", "darv").ErrorCode(), 1017);
    EXPECT_EQ(mapConnectError("FATAL:  role \"x\" is not permitted to log in", "x").ErrorCode(), 1045);
    EXPECT_EQ(mapConnectError("FATAL:  permission denied for database \"d\"", "x").ErrorCode(), 1035);
    EXPECT_EQ(mapConnectError("FATAL:  database \"nod\" does not exist", "x").ErrorCode(), 12514);
    EXPECT_EQ(mapConnectError("connection to server at \"127.0.0.1\", port 1 failed: Connection refused", "x").ErrorCode(),
              12541);
}

TEST(DateFormat, FormatsOracleMasks)
{
    // One-digit day and month show whether zeros are padded, and an afternoon hour separates HH24
    // (14) from HH (02 PM).
    const QDateTime dt(QDate(2000, 1, 5), QTime(14, 7, 9));
    // MONTH is padded to nine characters, so JANUARY is followed by two blanks plus the one in the
    // mask; FM drops padding and leading zeros. Day D counts from Sunday, which makes Wednesday 4.
    struct Case {
        const char *mask;
        const char *text;
    } cases[] = {
        {"DD.MM.YYYY", "05.01.2000"},
        {"DD.MM.RR", "05.01.00"},
        {"DD-MON-RR", "05-JAN-00"},
        {"dd-Mon-yyyy hh24:mi:ss", "05-Jan-2000 14:07:09"},
        {"FMDD.MM.YYYY", "5.1.2000"},
        {"YYYY-MM-DD HH:MI:SS AM", "2000-01-05 02:07:09 PM"},
        {"\"Dne\" DD. MONTH YYYY", "Dne 05. JANUARY   2000"},
        {"DY DAY D DDD J", "WED WEDNESDAY 4 005 2451549"},
        {"Q WW IW", "1 01 01"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OracleDateFormat(c.mask).format(dt), c.text) << c.mask;
}

TEST(DateFormat, RefusesUnknownElementsWith01821)
{
    // An unknown element, a stray letter after a valid one, a quote that is never closed, and an
    // unknown element after a valid one.
    for (const char *mask : {"XX", "DD.MM.YYYYX", "\"open", "DD/ZZ"}) {
        try {
            // The constructor itself must throw. ADD_FAILURE does not end the test, so the
            // remaining masks are still tried.
            OracleDateFormat f(mask);
            ADD_FAILURE() << mask << " accepted";
        } catch (const EOracleError &e) {
            EXPECT_EQ(e.ErrorCode(), 1821) << mask;
            EXPECT_EQ(e.Message(), "ORA-01821: date format not recognized");
        }
    }
}

TEST(DateFormat, FieldOrderAndServerMask)
{
    EXPECT_EQ(OracleDateFormat("DD.MM.YYYY").fieldOrder(), "DMY");
    EXPECT_EQ(OracleDateFormat("MM/DD/RR").fieldOrder(), "MDY");
    // Time elements add nothing to the order; MI in particular is not taken for a month.
    EXPECT_EQ(OracleDateFormat("YYYY-MM-DD HH24:MI").fieldOrder(), "YMD");
    EXPECT_EQ(OracleDateFormat("DD.MM.RR").postgresMask(), "DD.MM.YY");
    // In Oracle one FM holds for the rest of the mask, while in PostgreSQL it affects only the
    // element after it, so it is repeated before each. RR and RRRR become YY and YYYY.
    EXPECT_EQ(OracleDateFormat("fmDD. Month RRRR").postgresMask(), "FMDD. FMMonth FMYYYY");
}
