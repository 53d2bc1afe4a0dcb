// The dictionary views over PostgreSQL's catalogs: what each user sees, Oracle's
// type names, DDL times and statistics.
#include "standin_database.h"
#include "tests/standin/pg.h"

#include <gtest/gtest.h>
#include <chrono>
#include <thread>

using namespace tavo::test;

namespace {

// Creates tables as DARV and reads them back through the USER_, ALL_ and DBA_ views, comparing the
// cells as text. Each test has its own StandinDatabase in the fixture and opens sessions with
// as(), which are locals of the test body and so close before the database member is destroyed.
// Visibility is tested with a second, ordinary user, and statistics with a superuser session that
// runs PostgreSQL's own ANALYZE.
class StandinDictionary : public ::testing::Test {
protected:
    StandinDatabase db;
    // A failed log-on is only recorded, because ASSERT_ macros cannot be used in a function that
    // returns a value; the caller still gets the connection.
    std::unique_ptr<Pg> as(const char *user) const
    {
        auto c = std::make_unique<Pg>(db.conninfo(user, StandinDatabase::password(user)));
        EXPECT_TRUE(c->ok()) << c->error();
        return c;
    }
};

TEST_F(StandinDictionary, ColumnsShowOracleTypes)
{
    ASSERT_TRUE(db.ok());
    auto darv = as("DARV");
    // The column types the driver makes of Oracle's DDL types.
    darv->query("CREATE TABLE darv.types_probe (n numeric(12,2), i numeric(5), v varchar(40) NOT NULL, c char(3), "
                "d timestamp(0), t timestamp, l text, b bytea, \"serial#\" integer DEFAULT 7)");
    const auto rows = darv->query(
        "SELECT column_name, data_type, data_length, coalesce(data_precision::text, '-'), coalesce(data_scale::text, '-'), "
        "nullable, coalesce(data_default, '-') FROM user_tab_columns WHERE table_name = 'TYPES_PROBE' ORDER BY column_id");
    // Each line is one row with its cells joined by blanks, and '-' marks NULL. numeric(12,2)
    // gives "N NUMBER 22 12 2 Y -"; timestamp(0) reads as DATE, while timestamp without a
    // precision reads as TIMESTAMP(6).
    const std::vector<std::string> expected = {
        "N NUMBER 22 12 2 Y -",     "I NUMBER 22 5 0 Y -",   "V VARCHAR2 40 - - N -", "C CHAR 3 - - Y -",
        "D DATE 7 - - Y -",         "T TIMESTAMP(6) 11 - - Y -", "L LONG 0 - - Y -",      "B BLOB 4000 - - Y -",
        "SERIAL# NUMBER 22 10 0 Y 7",
    };
    // Must stop the test on a mismatch, since the loop indexes expected by the row number.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string line;
        for (const auto &cell : rows[i])
            line += (line.empty() ? "" : " ") + cell.value_or("NULL");
        EXPECT_EQ(line, expected[i]);
    }
}

TEST_F(StandinDictionary, AllViewsShowWhatTheUserMayUseAndUserViewsItsOwn)
{
    ASSERT_TRUE(db.ok());
    auto darv = as("DARV");
    darv->query("CREATE TABLE darv.private_probe (a integer)");
    darv->query("CREATE TABLE darv.shared_probe (a integer)");
    darv->query("GRANT SELECT ON darv.shared_probe TO plomek");
    auto clerk = as("PLOMEK");
    // The owner and name filters leave out the other tables PLOMEK may see, so the grant alone
    // decides the result.
    EXPECT_EQ(clerk->value("SELECT string_agg(table_name, ',' ORDER BY table_name) FROM all_tables WHERE owner = 'DARV' "
                           "AND table_name LIKE '%PROBE'"),
              "SHARED_PROBE");
    // The column and object views must hide the table as well, or its existence would show there.
    EXPECT_EQ(clerk->value("SELECT count(*) FROM all_tab_columns WHERE owner = 'DARV' AND table_name = 'PRIVATE_PROBE'"),
              "0");
    EXPECT_EQ(clerk->value("SELECT count(*) FROM all_objects WHERE owner = 'DARV' AND object_name = 'PRIVATE_PROBE'"), "0");
    // SHARED_PROBE is missing here despite the grant, because USER_TABLES goes by ownership.
    EXPECT_EQ(clerk->value("SELECT string_agg(table_name, ',') FROM user_tables"), "PLOMBA");
    // A DBA sees everything, ordinary users not the DBA_ views at all.
    EXPECT_EQ(darv->value("SELECT count(*) FROM dba_tables WHERE owner = 'DARV' AND table_name LIKE '%PROBE'"), "2");
    // 42501 is PostgreSQL's insufficient_privilege: the query is refused, not answered with an
    // empty result.
    EXPECT_EQ(clerk->failure("SELECT count(*) FROM dba_objects").sqlstate, "42501");
    // Packages are objects of their owner, not schemas of their own.
    EXPECT_EQ(clerk->value("SELECT count(*) FROM all_users WHERE username LIKE '%$%'"), "0");
}

TEST_F(StandinDictionary, DdlTimesFollowTheTable)
{
    ASSERT_TRUE(db.ok());
    auto darv = as("DARV");
    darv->query("CREATE TABLE darv.time_probe (a integer)");
    // Cells 0, 1 and 2 are the creation time, the last DDL time and the TIMESTAMP text.
    auto times = [&] {
        return darv->query("SELECT created::text, last_ddl_time::text, timestamp FROM user_objects "
                           "WHERE object_name = 'TIME_PROBE'");
    };
    const auto before = times();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(*before[0][0], *before[0][1]);
    // TIMESTAMP is the last DDL time as 'YYYY-MM-DD:HH24:MI:SS'.
    std::string stamp = *before[0][1];
    // Position 10 is the blank between date and time: '2024-01-31 10:20:30' becomes
    // '2024-01-31:10:20:30'.
    stamp[10] = ':';
    EXPECT_EQ(*before[0][2], stamp);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // DDL times have whole seconds
    darv->query("ALTER TABLE darv.time_probe ADD b integer");
    const auto after = times();
    EXPECT_EQ(*after[0][0], *before[0][0]);
    // Comparing as text works because the year comes first and all parts have a fixed width.
    EXPECT_GT(*after[0][1], *before[0][1]);
}

// Statistics are those of ANALYZE TABLE alone: PostgreSQL's own analyze (what autovacuum runs on
// a table that has just been filled, at any moment) neither dates a table nor brings back what
// DELETE STATISTICS removed, in the table's, its columns' or its indexes' view.
TEST_F(StandinDictionary, StatisticsComeOnlyFromAnalyzeTable)
{
    ASSERT_TRUE(db.ok());
    auto darv = as("DARV");
    // ANALYZE from this session takes the place of autovacuum, so the test need not wait for it.
    Pg super(db.superConninfo());
    ASSERT_TRUE(super.ok()) << super.error();
    darv->query("CREATE TABLE darv.stat_probe (a integer, b integer)");
    darv->query("CREATE INDEX stat_probe_a ON darv.stat_probe (a)");
    // a gets 250 distinct values, b only the remainders 0 to 6, which makes 7.
    darv->query("INSERT INTO darv.stat_probe SELECT g, g % 7 FROM generate_series(1, 250) g");
    // Puts table, column and index figures into one string, so a single comparison covers all
    // three views. concat_ws skips a NULL part, so a missing table or index row shortens the text
    // and fails the comparison.
    auto stats = [&] {
        return darv->value("SELECT concat_ws(' | ', "
                           "(SELECT coalesce(num_rows::text, '-') || ' ' || coalesce(blocks::text, '-') || ' ' || "
                           "coalesce(avg_row_len::text, '-') || ' ' || (last_analyzed IS NOT NULL) "
                           "FROM user_tables WHERE table_name = 'STAT_PROBE'), "
                           "(SELECT string_agg(column_name || ' ' || coalesce(num_distinct::text, '-') || ' ' || "
                           "(last_analyzed IS NOT NULL), ', ' ORDER BY column_id) "
                           "FROM user_tab_columns WHERE table_name = 'STAT_PROBE'), "
                           "(SELECT coalesce(num_rows::text, '-') || ' ' || coalesce(distinct_keys::text, '-') || ' ' || "
                           "(last_analyzed IS NOT NULL) FROM user_indexes WHERE index_name = 'STAT_PROBE_A'))");
    };
    const std::string never = "- - - false | A - false, B - false | - - false";
    // The 250 rows need 2 blocks: at 36 bytes each, line pointer included, they take 9000 bytes,
    // more than one block of 8192.
    const std::string analysed = "250 2 32 true | A 250 true, B 7 true | 250 250 true";

    super.query("ANALYZE darv.stat_probe");
    EXPECT_EQ(stats(), never);

    darv->query("SELECT sys.ora_ddl('ANALYZE TABLE DARV.STAT_PROBE COMPUTE STATISTICS')");
    EXPECT_EQ(stats(), analysed);
    // A later automatic analyze leaves the figures of the last ANALYZE TABLE.
    darv->query("INSERT INTO darv.stat_probe SELECT g, g FROM generate_series(251, 400) g");
    // PostgreSQL now counts 400 rows, but the view must stay at 250.
    super.query("ANALYZE darv.stat_probe");
    EXPECT_EQ(darv->value("SELECT num_rows FROM user_tables WHERE table_name = 'STAT_PROBE'"), "250");

    darv->query("SELECT sys.ora_ddl('ANALYZE TABLE DARV.STAT_PROBE DELETE STATISTICS')");
    EXPECT_EQ(stats(), never);
    // The figures PostgreSQL collects after the delete must not fill the emptied views again.
    super.query("ANALYZE darv.stat_probe");
    EXPECT_EQ(stats(), never);

    // Other tables keep their own state.
    darv->query("CREATE TABLE darv.stat_other (a integer)");
    darv->query("INSERT INTO darv.stat_other SELECT generate_series(1, 3)");
    darv->query("SELECT sys.ora_ddl('ANALYZE TABLE DARV.STAT_OTHER COMPUTE STATISTICS')");
    // STAT_PROBE has no statistics left at this point, so this also shows that deleting them twice
    // raises no error.
    darv->query("SELECT sys.ora_ddl('ANALYZE TABLE DARV.STAT_PROBE DELETE STATISTICS')");
    EXPECT_EQ(darv->value("SELECT num_rows || ' ' || (last_analyzed IS NOT NULL) FROM user_tables "
                          "WHERE table_name = 'STAT_OTHER'"),
              "3 true");
}

} // namespace
