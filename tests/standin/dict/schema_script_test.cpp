// Oracle DDL as schema-creation scripts write it, run statement by statement through the
// access layer: constraints that take over an index, index-organized tables, and the
// session settings scripts make.
#include "tests/standin/dict/dict_fixture.h"

using namespace tavo;
using namespace tavo::test;
using Lines = std::vector<std::string>;

namespace {

class SchemaScript : public DictTest {
};

TEST_F(SchemaScript, SessionSettingsTakeEffectOrAreKeptAndBadOnesAreRefused)
{
    {
        Pg super(db.superConninfo());
        super.query("GRANT SELECT ON darv.pr107par TO plomek");
    }
    auto plomek = logon("PLOMEK");
    exec(*plomek, "alter session set current_schema = DARV");
    // An unqualified name is DARV's now, as after a log-on as DARV.
    EXPECT_EQ(value(*plomek, "select count(*) from pr107par"), value(*plomek, "select count(*) from darv.pr107par"));
    EXPECT_EQ(value(*plomek, "select user from dual"), "PLOMEK");
    exec(*plomek, "ALTER SESSION SET CURRENT_SCHEMA = \"PLOMEK\"");
    EXPECT_FALSE(oraError([&] { value(*plomek, "select count(*) from pr107par"); }).empty());

    auto s = logon();

    // Decimal and group characters of TO_CHAR and TO_NUMBER.
    EXPECT_EQ(value(*s, "select to_char(1.5, '9D9') from dual"), " 1.5");
    exec(*s, "alter session set nls_numeric_characters = ',.'");
    EXPECT_EQ(value(*s, "select to_char(1.5, '9D9') from dual"), " 1,5");
    EXPECT_EQ(value(*s, "select to_char(1234567.891, 'FM9G999G999D00') from dual"), "1.234.567,89");
    EXPECT_EQ(value(*s, "select to_number('1.234,5', '9G999D9') from dual"), "1234.5");
    EXPECT_EQ(value(*s, "select to_char(1234.5, '9999.9') from dual"), " 1234.5");   // '.' is no D
    // A territory brings its own, unless they were set after it.
    exec(*s, "alter session set nls_territory = AMERICA");
    EXPECT_EQ(value(*s, "select to_char(1.5, '9D9') from dual"), " 1.5");
    exec(*s, "alter session set nls_territory = 'SLOVENIA'");
    EXPECT_EQ(value(*s, "select to_char(1.5, '9D9') from dual"), " 1,5");

    // Recorded and shown; several in one statement.
    exec(*s, "ALTER SESSION SET NLS_LANGUAGE = 'SLOVENIAN' NLS_SORT = XSLOVENIAN_CI NLS_COMP = 'LINGUISTIC'");
    exec(*s, "alter session set optimizer_mode = first_rows_10");
    exec(*s, "alter session set sql_trace = true");
    exec(*s, "alter session set isolation_level = read committed");
    exec(*s, "alter session set time_zone = 'Europe/Ljubljana'");
    exec(*s, "alter session enable parallel dml");
    EXPECT_EQ(rows(*s, "select parameter || '=' || value from nls_session_parameters "
                       "where parameter in ('NLS_LANGUAGE', 'NLS_DATE_LANGUAGE', 'NLS_TERRITORY', 'NLS_SORT', "
                       "'NLS_COMP', 'NLS_NUMERIC_CHARACTERS')"),
              (Lines{"NLS_LANGUAGE=SLOVENIAN", "NLS_TERRITORY=SLOVENIA", "NLS_NUMERIC_CHARACTERS=,.",
                     "NLS_DATE_LANGUAGE=SLOVENIAN", "NLS_SORT=XSLOVENIAN_CI",
                     "NLS_COMP=LINGUISTIC"}));
    exec(*s, "alter session set nls_date_format = 'YYYY-MM-DD'");
    EXPECT_EQ(value(*s, "select value from nls_session_parameters where parameter = 'NLS_DATE_FORMAT'"), "YYYY-MM-DD");
    EXPECT_EQ(value(*s, "select value from v$parameter where name = 'nls_language'"), "SLOVENIAN");
    EXPECT_EQ(value(*s, "select count(*) from v$parameter where name like 'tavo%'"), "0");
    // Another session keeps its own.
    auto other = logon();
    EXPECT_EQ(value(*other, "select value from nls_session_parameters where parameter = 'NLS_LANGUAGE'"), "AMERICAN");

    // Through EXECUTE IMMEDIATE as well.
    exec(*s, "begin execute immediate 'alter session set nls_language = GERMAN'; end;");
    EXPECT_EQ(value(*s, "select value from nls_session_parameters where parameter = 'NLS_LANGUAGE'"), "GERMAN");

    // What Oracle refuses, with Oracle's errors; a refusal inside a transaction
    // leaves its work alone.
    exec(*s, "create table sess_t (x number)");
    exec(*s, "insert into sess_t values (1)");
    const struct {
        const char *sql, *error;
    } refused[] = {
        {"alter session set no_such_param = 1", "ORA-02248: invalid option for ALTER SESSION"},
        {"alter session set nls_language = 'KLINGON'",
         "ORA-12705: Cannot access NLS data files or invalid environment specified"},
        {"alter session set nls_numeric_characters = '..'",
         "ORA-12705: Cannot access NLS data files or invalid environment specified"},
        {"alter session set nls_sort = NO_SORT", "ORA-12705: Cannot access NLS data files or invalid environment specified"},
        {"alter session set current_schema = NO_SUCH_USER", "ORA-01435: user does not exist"},
        {"alter session set optimizer_mode = fastest",
         "ORA-00096: invalid value FASTEST for parameter optimizer_mode, must be from among ALL_ROWS, FIRST_ROWS, "
         "FIRST_ROWS_1, FIRST_ROWS_10, FIRST_ROWS_100, FIRST_ROWS_1000, CHOOSE, RULE"},
        {"alter session set sort_area_size = big", "ORA-02017: integer value required"},
        {"alter session set time_zone = 'Mars/Olympus'", "ORA-01882: timezone region not found"},
        {"alter session close nothing", "ORA-00922: missing or invalid option"},
    };
    for (const auto &r : refused)
        EXPECT_EQ(oraError([&] { exec(*s, r.sql); }), r.error) << r.sql;
    EXPECT_TRUE(s->InTransaction());
    s->Commit();
    EXPECT_EQ(value(*s, "select count(*) from sess_t"), "1");
    EXPECT_EQ(value(*s, "select value from nls_session_parameters where parameter = 'NLS_LANGUAGE'"), "GERMAN");
}

} // namespace
