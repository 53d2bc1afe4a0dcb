// Oracle DDL as schema-creation scripts write it, run statement by statement through the
// access layer: constraints that take over an index, index-organized tables, and the
// session settings scripts make.
#include "tests/standin/dict/dict_fixture.h"

using namespace tavo;
using namespace tavo::test;
using Lines = std::vector<std::string>;

namespace {

// Runs DDL and ALTER SESSION statements through sessions from logon() and compares the dictionary
// rows, query values and error texts that come back. A statement goes in through exec; value hands
// back one result as text, rows gives a line per row, and oraError gives the error text, empty
// when nothing was raised. Each test is one long story: later expectations read the tables,
// indexes and settings that earlier statements left, so moving or removing a statement changes
// what follows. The fixture class adds nothing to DictTest and serves to group the tests.
class SchemaScript : public DictTest {
};

// A schema script in Oracle's order: unique indexes first, the keys added afterwards
// over them (of the same name, of another name, made by USING INDEX), an index-organized
// table with a foreign key, a view and comments over them, data.
TEST_F(SchemaScript, KeysTakeOverTheirIndexesAndIndexOrganizedTablesAreOrdinaryTables)
{
    auto s = logon();
    // Order matters here. sc_a has its key before sc_c and sc_i refer to it, the view comes after
    // its three tables, and the parent row with id 1 goes in before the sc_c row that points at
    // it. Adjacent string literals join into one statement, so a comma missing between two entries
    // would merge them silently.
    const char *script[] = {
        "CREATE TABLE sc_a (id NUMBER(10) NOT NULL, name VARCHAR2(30)) TABLESPACE users",
        "CREATE UNIQUE INDEX sc_a_pk ON sc_a (id) TABLESPACE users",
        "ALTER TABLE sc_a ADD (CONSTRAINT sc_a_pk PRIMARY KEY (id))",
        "CREATE TABLE sc_b (id NUMBER(10), code VARCHAR2(10))",
        "CREATE UNIQUE INDEX sc_b_id_ix ON sc_b (id)",
        "ALTER TABLE sc_b ADD CONSTRAINT sc_b_pk PRIMARY KEY (id) USING INDEX sc_b_id_ix",
        "ALTER TABLE sc_b ADD CONSTRAINT sc_b_code_uk UNIQUE (code) "
        "USING INDEX (CREATE UNIQUE INDEX sc_b_code_ix ON sc_b (code) TABLESPACE users) ENABLE VALIDATE",
        "CREATE TABLE sc_c (id NUMBER(10), a_id NUMBER(10), note VARCHAR2(100), CONSTRAINT sc_c_pk PRIMARY KEY (id)) "
        "ORGANIZATION INDEX COMPRESS 1 PCTTHRESHOLD 20 INCLUDING a_id OVERFLOW TABLESPACE users",
        "ALTER TABLE sc_c ADD CONSTRAINT sc_c_a_fk FOREIGN KEY (a_id) REFERENCES sc_a (id)",
        "CREATE TABLE sc_d (id NUMBER(10), CONSTRAINT sc_d_pk PRIMARY KEY (id) USING INDEX TABLESPACE users) "
        "ORGANIZATION HEAP",
        "CREATE TABLE sc_e (id NUMBER(10))",
        "CREATE UNIQUE INDEX sc_e_ix ON sc_e (id)",
        "ALTER TABLE sc_e ADD PRIMARY KEY (id)",
        // Keys added as a list, as Oracle's sample schemas add them: the key takes its index over.
        "CREATE TABLE sc_i (id NUMBER(10), a_id NUMBER(10))",
        "CREATE UNIQUE INDEX sc_i_pk ON sc_i (id)",
        "ALTER TABLE sc_i ADD (CONSTRAINT sc_i_pk PRIMARY KEY (id), CONSTRAINT sc_i_a_fk FOREIGN KEY (a_id) REFERENCES sc_a (id))",
        // CREATE TABLE's keys: one makes its index by USING INDEX, the next one its own.
        "CREATE TABLE sc_j (id NUMBER(10), code VARCHAR2(10), "
        "CONSTRAINT sc_j_pk PRIMARY KEY (id) USING INDEX (CREATE UNIQUE INDEX sc_j_id_ix ON sc_j (id) TABLESPACE users), "
        "CONSTRAINT sc_j_uk UNIQUE (code) USING INDEX TABLESPACE users)",
        "CREATE VIEW sc_v AS SELECT a.name, b.code, c.note FROM sc_a a, sc_b b, sc_c c "
        "WHERE c.a_id = a.id AND b.id(+) = a.id",
        "COMMENT ON TABLE sc_a IS 'first'",
        "COMMENT ON TABLE sc_b IS 'second'",
        "COMMENT ON COLUMN sc_b.code IS 'code'",
        "COMMENT ON TABLE sc_c IS 'index-organized'",
        "COMMENT ON COLUMN sc_v.note IS 'from sc_c'",
        "INSERT INTO sc_a (id, name) VALUES (1, 'one')",
        "INSERT INTO sc_c (id, a_id, note) VALUES (10, 1, 'ten')",
    };
    // These are EXPECT checks, so a refused statement is reported with its own text and the rest
    // of the script still runs. After such a failure, look at the first one reported; later
    // mismatches may just follow from it.
    for (const char *sql : script)
        EXPECT_EQ(oraError([&] { exec(*s, sql); }), "") << sql;
    s->Commit();
    // sc_a row 1 joins sc_c row 10 through a_id = 1. sc_b is empty, so the outer join b.id(+)
    // keeps the row with a null code, which nvl turns into '-': one/-/ten.
    EXPECT_EQ(value(*s, "select name || '/' || nvl(code, '-') || '/' || note from sc_v"), "one/-/ten");
    EXPECT_EQ(rows(*s, "select table_name || '|' || comments from user_tab_comments "
                       "where table_name in ('SC_A', 'SC_B', 'SC_C') order by 1"),
              (Lines{"SC_A|first", "SC_B|second", "SC_C|index-organized"}));

    // An underscore in LIKE matches any character, so it is escaped; the doubled backslash in C++
    // is a single one in the SQL. SC_E is left out because its key was added without a name, and a
    // generated name cannot be listed here. SC_B_PK shows the case where key and index names
    // differ: it sits on SC_B_ID_IX.
    EXPECT_EQ(rows(*s, "select constraint_name || '|' || constraint_type || '|' || index_name from user_constraints "
                       "where table_name like 'SC\\_%' escape '\\' and constraint_type in ('P', 'U') "
                       "and table_name <> 'SC_E' order by 1"),
              (Lines{"SC_A_PK|P|SC_A_PK", "SC_B_CODE_UK|U|SC_B_CODE_IX", "SC_B_PK|P|SC_B_ID_IX", "SC_C_PK|P|SC_C_PK",
                     "SC_D_PK|P|SC_D_PK", "SC_I_PK|P|SC_I_PK", "SC_J_PK|P|SC_J_ID_IX", "SC_J_UK|U|SC_J_UK"}));
    // The foreign key came second in the same ADD list as the primary key, so this shows that the
    // whole list was applied. REFERENCES sc_a (id) is recorded as the name of the key on that
    // column, SC_A_PK.
    EXPECT_EQ(rows(*s, "select constraint_name || '|' || r_constraint_name from user_constraints "
                       "where table_name = 'SC_I' and constraint_type = 'R'"),
              (Lines{"SC_I_A_FK|SC_A_PK"}));
    // A key without a name still picks up the index already on its column, and the index keeps its
    // own name.
    EXPECT_EQ(value(*s, "select index_name from user_constraints where table_name = 'SC_E' and constraint_type = 'P'"),
              "SC_E_IX");
    // Nine keys and nine indexes: a key that takes over an index must not build a second one
    // beside it. sc_b and sc_j have two keys each, hence two lines each.
    EXPECT_EQ(rows(*s, "select table_name || '|' || index_name || '|' || uniqueness from user_indexes "
                       "where table_name like 'SC\\_%' escape '\\' order by 1"),
              (Lines{"SC_A|SC_A_PK|UNIQUE", "SC_B|SC_B_CODE_IX|UNIQUE", "SC_B|SC_B_ID_IX|UNIQUE", "SC_C|SC_C_PK|UNIQUE",
                     "SC_D|SC_D_PK|UNIQUE", "SC_E|SC_E_IX|UNIQUE", "SC_I|SC_I_PK|UNIQUE", "SC_J|SC_J_ID_IX|UNIQUE",
                     "SC_J|SC_J_UK|UNIQUE"}));
    EXPECT_EQ(value(*s, "select column_name from user_ind_columns where index_name = 'SC_B_ID_IX'"), "ID");
    // iot_type is null for an ordinary table, shown here as '-'. sc_d says ORGANIZATION HEAP and
    // must not be marked IOT just because it has an ORGANIZATION clause.
    EXPECT_EQ(rows(*s, "select table_name || '|' || nvl(iot_type, '-') from all_tables "
                       "where owner = 'DARV' and table_name like 'SC\\_%' escape '\\' order by 1"),
              (Lines{"SC_A|-", "SC_B|-", "SC_C|IOT", "SC_D|-", "SC_E|-", "SC_I|-", "SC_J|-"}));
    // No sc_a row has id 99, so the foreign key works on the index-organized table too. The first
    // nine characters are the error code, which leaves the wording of the message out of the
    // comparison.
    EXPECT_EQ(oraError([&] { exec(*s, "INSERT INTO sc_c (id, a_id) VALUES (11, 99)"); }).substr(0, 9), "ORA-02291");

    // A key over an index that was there before leaves it; one that made its own takes it along.
    exec(*s, "ALTER TABLE sc_b DROP CONSTRAINT sc_b_pk");
    // The key is found by its column list instead of its name. Its index came from a CREATE UNIQUE
    // INDEX inside USING INDEX and counts as an index in its own right, so SC_B_CODE_IX is still
    // expected below.
    exec(*s, "ALTER TABLE sc_b DROP UNIQUE (code)");
    // This key had USING INDEX with just a tablespace, so its index was made for it under the
    // key's name and goes with it.
    exec(*s, "ALTER TABLE sc_d DROP PRIMARY KEY");
    // CASCADE is needed because the foreign keys of sc_c and sc_i refer to this key; Oracle
    // refuses to drop a referenced key without it.
    exec(*s, "ALTER TABLE sc_a DROP CONSTRAINT sc_a_pk CASCADE");
    // Of the nine indexes listed before, SC_D_PK alone is gone. SC_A_PK stays although its key had
    // the same name, because the index was there first.
    EXPECT_EQ(rows(*s, "select index_name from user_indexes where table_name like 'SC\\_%' escape '\\' order by 1"),
              (Lines{"SC_A_PK", "SC_B_CODE_IX", "SC_B_ID_IX", "SC_C_PK", "SC_E_IX", "SC_I_PK", "SC_J_ID_IX", "SC_J_UK"}));
    EXPECT_EQ(value(*s, "select count(*) from user_constraints where table_name in ('SC_A', 'SC_B', 'SC_D') "
                        "and constraint_type in ('P', 'U', 'R')"),
              "0");
    // and the index still works as an index of its own name
    exec(*s, "DROP INDEX sc_b_id_ix");
    // SC_B_CODE_IX is the one that remains. While the key stood on sc_b_id_ix, Oracle would have
    // refused to drop that index.
    EXPECT_EQ(value(*s, "select count(*) from user_indexes where table_name = 'SC_B'"), "1");

    // A key over a non-unique index of its columns takes it over too, and leaves it as it was.
    exec(*s, "CREATE TABLE sc_h (id NUMBER(10))");
    exec(*s, "CREATE INDEX sc_h_ix ON sc_h (id)");
    exec(*s, "ALTER TABLE sc_h ADD CONSTRAINT sc_h_pk PRIMARY KEY (id)");
    EXPECT_EQ(value(*s, "select index_name from user_constraints where constraint_name = 'SC_H_PK'"), "SC_H_IX");
    // Taking the index over must not turn it into a unique one, nor add a unique one next to it.
    EXPECT_EQ(rows(*s, "select index_name || '|' || uniqueness from user_indexes where table_name = 'SC_H'"),
              (Lines{"SC_H_IX|NONUNIQUE"}));
    exec(*s, "INSERT INTO sc_h VALUES (1)");
    // The duplicate is refused although the index is NONUNIQUE, so uniqueness here comes from the
    // key and not from the index.
    EXPECT_EQ(oraError([&] { exec(*s, "INSERT INTO sc_h VALUES (1)"); }).substr(0, 9), "ORA-00001");
    exec(*s, "ALTER TABLE sc_h DROP PRIMARY KEY");
    EXPECT_EQ(rows(*s, "select index_name || '|' || uniqueness from user_indexes where table_name = 'SC_H'"),
              (Lines{"SC_H_IX|NONUNIQUE"}));
    // The same value is accepted once the key is gone, which proves that no uniqueness was left
    // behind on the index.
    exec(*s, "INSERT INTO sc_h VALUES (1)");
    s->Commit();

    // Names still clash where Oracle's do.
    EXPECT_EQ(oraError([&] { exec(*s, "CREATE TABLE sc_a_pk (x NUMBER)"); }),
              "ORA-00955: name is already used by an existing object");
    // Constraint names are unique per owner and not per table: sc_c_pk belongs to sc_c, yet it
    // blocks the name on sc_e, for a key here and for a check in the next case.
    EXPECT_EQ(oraError([&] { exec(*s, "ALTER TABLE sc_e ADD CONSTRAINT sc_c_pk UNIQUE (id)"); }),
              "ORA-02264: name already used by an existing constraint");
    EXPECT_EQ(oraError([&] { exec(*s, "ALTER TABLE sc_e ADD CONSTRAINT sc_c_pk CHECK (id > 0)"); }),
              "ORA-02264: name already used by an existing constraint");
    // The clash is in the second item of the list. The statement must fail as a whole, so sc_e_uk
    // from the first item may not stay; the count further down looks for it.
    EXPECT_EQ(oraError([&] { exec(*s, "ALTER TABLE sc_e ADD (CONSTRAINT sc_e_uk UNIQUE (id), CONSTRAINT sc_c_pk CHECK (id > 0))"); }),
              "ORA-02264: name already used by an existing constraint");
    // Here the clash sits in a table's second key, which also brings its own CREATE UNIQUE INDEX.
    // The table must not be left half made.
    EXPECT_EQ(oraError([&] {
                  exec(*s, "CREATE TABLE sc_g (id NUMBER, code VARCHAR2(9), CONSTRAINT sc_g_pk PRIMARY KEY (id), "
                           "CONSTRAINT sc_c_pk UNIQUE (code) USING INDEX (CREATE UNIQUE INDEX sc_g_ix ON sc_g (code)))");
              }),
              "ORA-02264: name already used by an existing constraint");
    EXPECT_EQ(value(*s, "select count(*) from user_constraints where constraint_name = 'SC_E_UK'"), "0");
    EXPECT_EQ(oraError([&] { exec(*s, "CREATE TABLE sc_g (id NUMBER CONSTRAINT sc_c_pk CHECK (id > 0))"); }),
              "ORA-02264: name already used by an existing constraint");
    // Covers both failed CREATE TABLE statements for sc_g, the one with table-level keys and the
    // one with a check on the column.
    EXPECT_EQ(value(*s, "select count(*) from user_tables where table_name = 'SC_G'"), "0");
    // sc_b lost its primary key earlier, so the missing index is the reason for the refusal and
    // not a second primary key.
    EXPECT_EQ(oraError([&] { exec(*s, "ALTER TABLE sc_b ADD CONSTRAINT sc_b_pk2 PRIMARY KEY (id) USING INDEX no_such_ix"); }),
              "ORA-01418: specified index does not exist");
    EXPECT_EQ(oraError([&] { exec(*s, "CREATE TABLE sc_f (id NUMBER) ORGANIZATION INDEX"); }),
              "ORA-25175: no PRIMARY KEY constraint found");
    // The refusal must leave no heap table behind in place of the index-organized one.
    EXPECT_EQ(value(*s, "select count(*) from user_tables where table_name = 'SC_F'"), "0");
    // The key of sc_d was dropped earlier in this test, so there is none left to drop.
    EXPECT_EQ(oraError([&] { exec(*s, "ALTER TABLE sc_d DROP PRIMARY KEY"); }),
              "ORA-02441: Cannot drop nonexistent primary key");
}

TEST_F(SchemaScript, SessionSettingsTakeEffectOrAreKeptAndBadOnesAreRefused)
{
    {
        // CURRENT_SCHEMA changes how names are looked up, not what the user may read, so PLOMEK
        // needs this grant for the counts below. The block ends the superuser connection before
        // the sessions start.
        Pg super(db.superConninfo());
        super.query("GRANT SELECT ON darv.pr107par TO plomek");
    }
    auto plomek = logon("PLOMEK");
    exec(*plomek, "alter session set current_schema = DARV");
    // An unqualified name is DARV's now, as after a log-on as DARV.
    EXPECT_EQ(value(*plomek, "select count(*) from pr107par"), value(*plomek, "select count(*) from darv.pr107par"));
    // USER stays the user who logged on, whatever schema names are resolved in.
    EXPECT_EQ(value(*plomek, "select user from dual"), "PLOMEK");
    // The quoted form names the same schema and switches back. An unqualified pr107par must then
    // fail again, which also shows that the earlier success came from the setting.
    exec(*plomek, "ALTER SESSION SET CURRENT_SCHEMA = \"PLOMEK\"");
    EXPECT_FALSE(oraError([&] { value(*plomek, "select count(*) from pr107par"); }).empty());

    auto s = logon();

    // Decimal and group characters of TO_CHAR and TO_NUMBER.
    EXPECT_EQ(value(*s, "select to_char(1.5, '9D9') from dual"), " 1.5");
    // The first character is the decimal sign (D), the second the group separator (G).
    exec(*s, "alter session set nls_numeric_characters = ',.'");
    // The leading space is the place kept for a minus sign.
    EXPECT_EQ(value(*s, "select to_char(1.5, '9D9') from dual"), " 1,5");
    // FM removes the padding, and two decimals round .891 to 89.
    EXPECT_EQ(value(*s, "select to_char(1234567.891, 'FM9G999G999D00') from dual"), "1.234.567,89");
    // The text is read with the session's characters: '.' groups and ',' is decimal, giving
    // 1234.5. The number itself is still handed back with a point, so the setting changes the
    // conversion functions and not how value() shows a number.
    EXPECT_EQ(value(*s, "select to_number('1.234,5', '9G999D9') from dual"), "1234.5");
    EXPECT_EQ(value(*s, "select to_char(1234.5, '9999.9') from dual"), " 1234.5");   // '.' is no D
    // A territory brings its own, unless they were set after it.
    exec(*s, "alter session set nls_territory = AMERICA");
    // The territory was set after the explicit ',.' and replaces it, so the point is back.
    EXPECT_EQ(value(*s, "select to_char(1.5, '9D9') from dual"), " 1.5");
    exec(*s, "alter session set nls_territory = 'SLOVENIA'");
    EXPECT_EQ(value(*s, "select to_char(1.5, '9D9') from dual"), " 1,5");

    // Recorded and shown; several in one statement.
    exec(*s, "ALTER SESSION SET NLS_LANGUAGE = 'SLOVENIAN' NLS_SORT = XSLOVENIAN_CI NLS_COMP = 'LINGUISTIC'");
    // From here to the parallel DML line, being accepted is what counts; none of these settings is
    // read back later in the test.
    exec(*s, "alter session set optimizer_mode = first_rows_10");
    exec(*s, "alter session set sql_trace = true");
    exec(*s, "alter session set isolation_level = read committed");
    exec(*s, "alter session set time_zone = 'Europe/Ljubljana'");
    exec(*s, "alter session enable parallel dml");
    // Two of these were not set directly: NLS_DATE_LANGUAGE follows NLS_LANGUAGE, and
    // NLS_NUMERIC_CHARACTERS comes from the territory. The query has no ORDER BY, so the expected
    // lines also fix the order in which the view lists its parameters.
    EXPECT_EQ(rows(*s, "select parameter || '=' || value from nls_session_parameters "
                       "where parameter in ('NLS_LANGUAGE', 'NLS_DATE_LANGUAGE', 'NLS_TERRITORY', 'NLS_SORT', "
                       "'NLS_COMP', 'NLS_NUMERIC_CHARACTERS')"),
              (Lines{"NLS_LANGUAGE=SLOVENIAN", "NLS_TERRITORY=SLOVENIA", "NLS_NUMERIC_CHARACTERS=,.",
                     "NLS_DATE_LANGUAGE=SLOVENIAN", "NLS_SORT=XSLOVENIAN_CI",
                     "NLS_COMP=LINGUISTIC"}));
    exec(*s, "alter session set nls_date_format = 'YYYY-MM-DD'");
    EXPECT_EQ(value(*s, "select value from nls_session_parameters where parameter = 'NLS_DATE_FORMAT'"), "YYYY-MM-DD");
    EXPECT_EQ(value(*s, "select value from v$parameter where name = 'nls_language'"), "SLOVENIAN");
    // Settings kept under names starting with tavo must not show up among Oracle's parameters.
    EXPECT_EQ(value(*s, "select count(*) from v$parameter where name like 'tavo%'"), "0");
    // Another session keeps its own.
    auto other = logon();
    EXPECT_EQ(value(*other, "select value from nls_session_parameters where parameter = 'NLS_LANGUAGE'"), "AMERICAN");

    // A rollback does not undo ALTER SESSION.
    exec(*s, "create table sess_r (x number)");
    // Opens a transaction, so the ALTER SESSION below runs inside it and the rollback has
    // something to undo.
    exec(*s, "insert into sess_r values (1)");
    exec(*s, "alter session set nls_language = 'ITALIAN'");
    s->Rollback();
    EXPECT_EQ(value(*s, "select value from nls_session_parameters where parameter = 'NLS_LANGUAGE'"), "ITALIAN");
    // The decimal comma still comes from the SLOVENIA territory; changing the language to ITALIAN
    // does not touch it, and neither does the rollback.
    EXPECT_EQ(value(*s, "select to_char(1.5, '9D9') from dual"), " 1,5");

    // Through EXECUTE IMMEDIATE as well.
    exec(*s, "begin execute immediate 'alter session set nls_language = GERMAN'; end;");
    EXPECT_EQ(value(*s, "select value from nls_session_parameters where parameter = 'NLS_LANGUAGE'"), "GERMAN");

    // What Oracle refuses, with Oracle's errors; a refusal inside a transaction
    // leaves its work alone.
    exec(*s, "create table sess_t (x number)");
    // Leaves a transaction open with one row in it; the refusals below all run inside it.
    exec(*s, "insert into sess_t values (1)");
    // Each statement is paired with its full message. '..' is refused because decimal and group
    // character would be the same. The optimizer case shows the bad value in upper case and the
    // parameter in lower case.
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
    // An error that aborted or ended the transaction would show up here, or as a lost row in the
    // count after the commit.
    EXPECT_TRUE(s->InTransaction());
    s->Commit();
    EXPECT_EQ(value(*s, "select count(*) from sess_t"), "1");
    // Still the value set through EXECUTE IMMEDIATE: the refused KLINGON did not replace it.
    EXPECT_EQ(value(*s, "select value from nls_session_parameters where parameter = 'NLS_LANGUAGE'"), "GERMAN");
}

} // namespace
