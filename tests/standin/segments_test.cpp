// Segments, LOBs, object sizes and ANALYZE TABLE statistics of the stand-in:
// DBA_SEGMENTS with real bytes under the tablespace the table is placed in,
// DBA_LOBS, DBA_OBJECT_SIZE, and the statistics catalog behind DBA_TABLES.
#include "standin_database.h"
#include "tests/standin/pg.h"

#include <gtest/gtest.h>

using namespace tavo::test;

namespace {

// Compares the segment, LOB, statistics and object size views with what PostgreSQL itself reports
// for the same objects. SetUp fills darv.tseg with 3000 rows as superuser, indexes it and hands it
// to DARV; SYSTEM then runs ANALYZE TABLE and reads the views through value(). The statistics test
// also creates a user of its own to check the privilege needed. That user belongs to the server
// rather than the database, so TearDown drops it.
class StandinSegments : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        super = std::make_unique<Pg>(db.superConninfo());
        system = std::make_unique<Pg>(db.conninfo("SYSTEM", StandinDatabase::password("SYSTEM")));
        ASSERT_TRUE(system->ok()) << system->error();
        // bytea counts as a BLOB and text as a LONG, so only column c may lead to a LOB segment.
        super->query("CREATE TABLE darv.tseg (a numeric, b varchar(30), c bytea, l text)");
        // c stays NULL in every row: the LOB segment must be listed even though no LOB value is
        // stored.
        super->query("INSERT INTO darv.tseg SELECT g, 'row ' || g, NULL, NULL FROM generate_series(1, 3000) g");
        super->query("CREATE INDEX tseg_ab ON darv.tseg (a, b)");
        // Changing the table's owner takes the index along, so both appear under DARV.
        super->query("ALTER TABLE darv.tseg OWNER TO darv");
    }
    void TearDown() override
    {
        // Without a database SetUp has stopped early and super is still null.
        if (!db.ok())
            return;
        const std::string role = user();
        // Only one of the tests creates the user, hence the EXISTS check. Its privileges go first,
        // since they would block DROP ROLE.
        super->tryQuery("DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = '" + role
                        + "') THEN DROP OWNED BY " + role + " CASCADE; DROP ROLE " + role + "; END IF; END $$");
    }
    std::string user() const { return "u" + db.databaseName().toStdString(); }
    std::string value(const std::string &sql) const { return system->value(sql); }
    // Takes the connection as an argument because refusals are checked for SYSTEM and for the
    // extra user.
    std::string analyzeError(const Pg &c, const std::string &statement) const
    {
        return c.failure("SELECT sys.ora_ddl($1)", {statement}).message;
    }

    StandinDatabase db;
    std::unique_ptr<Pg> super;
    std::unique_ptr<Pg> system;
};

TEST_F(StandinSegments, SegmentsAndLobsOfATable)
{
    // The names of the LOB segment and its index are looked up in DBA_LOBS rather than assumed. A
    // segment placed in another tablespace than USERS would drop out of the list and fail the
    // comparison.
    EXPECT_EQ(value("SELECT string_agg(segment_type, ',' ORDER BY segment_type) FROM dba_segments "
                    "WHERE owner = 'DARV' AND (segment_name IN ('TSEG', 'TSEG_AB') OR segment_name IN "
                    "(SELECT segment_name FROM dba_lobs WHERE table_name = 'TSEG' UNION SELECT index_name FROM dba_lobs "
                    "WHERE table_name = 'TSEG'))"
                    " AND tablespace_name = 'USERS'"),
              "INDEX,LOBINDEX,LOBSEGMENT,TABLE");
    // bytes must be the real size of the table's main file, and blocks the same size in pages of
    // 8192 bytes.
    EXPECT_EQ(value("SELECT bytes = pg_relation_size('darv.tseg') AND blocks = bytes / 8192 FROM dba_segments "
                    "WHERE owner = 'DARV' AND segment_name = 'TSEG'"),
              "t");
    // One LOB row: the BLOB column (LONG has none), named as the table's LOB segment.
    EXPECT_EQ(value("SELECT string_agg(column_name, ',') FROM dba_lobs WHERE owner = 'DARV' AND table_name = 'TSEG'"), "C");
    // The segment name in DBA_LOBS must lead to exactly one LOBSEGMENT row, so the two views can
    // be joined.
    EXPECT_EQ(value("SELECT count(*) FROM dba_lobs l JOIN dba_segments s ON s.segment_name = l.segment_name "
                    "AND s.segment_type = 'LOBSEGMENT' WHERE l.table_name = 'TSEG'"),
              "1");
    EXPECT_EQ(value("SELECT count(*) FROM dba_segments WHERE segment_type = 'ROLLBACK' AND segment_name = 'RBS01'"), "1");
}

TEST_F(StandinSegments, AnalyzeRecordsDeletesAndRefuses)
{
    // concat_ws leaves out NULLs, so a table without statistics gives "". Block count and row
    // length appear only as words when above 0, which keeps their exact values out of the test:
    // "3000 blocks len 0 0 dated".
    auto figures = [&] {
        return value("SELECT concat_ws(' ', num_rows, CASE WHEN blocks > 0 THEN 'blocks' END, CASE WHEN avg_row_len > 0 "
                     "THEN 'len' END, empty_blocks, chain_cnt, CASE WHEN last_analyzed IS NOT NULL THEN 'dated' END) "
                     "FROM dba_tables WHERE owner = 'DARV' AND table_name = 'TSEG'");
    };
    system->query("SELECT sys.ora_ddl('ANALYZE TABLE DARV.TSEG ESTIMATE STATISTICS')");
    EXPECT_EQ(figures(), "3000 blocks len 0 0 dated");
    // Every column must be dated, including c and l, which hold nothing but NULL.
    EXPECT_EQ(value("SELECT count(*) FROM dba_tab_columns WHERE owner = 'DARV' AND table_name = 'TSEG' "
                    "AND last_analyzed IS NULL"),
              "0");
    system->query("SELECT sys.ora_ddl('ANALYZE TABLE DARV.TSEG DELETE STATISTICS')");
    EXPECT_EQ(figures(), "");
    // max() is NULL, and so "", only if no column has a date left.
    EXPECT_EQ(value("SELECT max(last_analyzed) FROM dba_tab_columns WHERE owner = 'DARV' AND table_name = 'TSEG'"), "");
    system->query("SELECT sys.ora_ddl('ANALYZE TABLE DARV.TSEG COMPUTE STATISTICS')");
    EXPECT_EQ(figures(), "3000 blocks len 0 0 dated");

    // An analysed empty table dates its columns too; a name that is not plain upper case is quoted.
    super->query("CREATE TABLE darv.\"MY TAB\" (x integer)");
    super->query("ALTER TABLE darv.\"MY TAB\" OWNER TO darv");
    system->query("SELECT sys.ora_ddl($1)", {"ANALYZE TABLE DARV.\"MY TAB\" COMPUTE STATISTICS"});
    // The row count must be 0 and not NULL; a NULL would make the whole concatenation NULL and
    // value() return "".
    EXPECT_EQ(value("SELECT num_rows || ' ' || (last_analyzed IS NOT NULL)::int FROM dba_tables WHERE table_name = 'MY TAB'"),
              "0 1");
    EXPECT_EQ(value("SELECT count(last_analyzed) FROM dba_tab_columns WHERE table_name = 'MY TAB'"), "1");

    super->query("CREATE VIEW darv.vseg AS SELECT a FROM darv.tseg");
    // A view exists but cannot be analysed, and gets another message than a name that does not
    // exist.
    EXPECT_EQ(analyzeError(*system, "ANALYZE TABLE DARV.VSEG ESTIMATE STATISTICS"), "ORA-01702: a view is not appropriate here");
    EXPECT_EQ(analyzeError(*system, "ANALYZE TABLE DARV.NOSUCH ESTIMATE STATISTICS"),
              "ORA-00942: table or view does not exist");

    // Neither owner nor ANALYZE ANY: refused, though the dictionary is readable.
    const std::string u = user();
    system->query("SELECT sys.ora_ddl($1)", {"CREATE USER " + u + " IDENTIFIED BY pw1"});
    system->query("SELECT sys.ora_ddl($1)", {"GRANT CREATE SESSION, SELECT ANY DICTIONARY TO " + u});
    // The password was given unquoted as pw1 and is folded to upper case, so the log-on needs PW1.
    Pg other(db.conninfo(QString::fromStdString(u), QStringLiteral("PW1")));
    ASSERT_TRUE(other.ok()) << other.error();
    EXPECT_EQ(analyzeError(other, "ANALYZE TABLE DARV.TSEG ESTIMATE STATISTICS"), "ORA-01031: insufficient privileges");
    // The new privilege has to work in the session that is already open, since 'other' does not
    // reconnect.
    system->query("SELECT sys.ora_ddl($1)", {"GRANT ANALYZE ANY TO " + u});
    other.query("SELECT sys.ora_ddl('ANALYZE TABLE DARV.TSEG DELETE STATISTICS')");
    // The statistics computed above were still there, so the empty result shows that this user's
    // delete took effect.
    EXPECT_EQ(figures(), "");
}

TEST_F(StandinSegments, ObjectSizesOfUnits)
{
    auto darv = std::make_unique<Pg>(db.conninfo("DARV", StandinDatabase::password("DARV")));
    ASSERT_TRUE(darv->ok());
    darv->query("SELECT sys.ora_ddl($1)", {"CREATE OR REPLACE PROCEDURE PSIZE1 IS\nBEGIN\n  NULL;\nEND;"});
    // The body calls something that does not exist. The unit must be stored all the same, with its
    // errors recorded, because query() fails the test if the statement raises an error.
    darv->query("SELECT sys.ora_ddl($1)", {"CREATE OR REPLACE PROCEDURE PSIZE2 IS\nBEGIN\n  no_such_call;\nEND;"});
    // The source size is the bytes of all lines plus one line break between each two, so n lines
    // add n - 1. A unit without errors has error size 0.
    EXPECT_EQ(value("SELECT (source_size = (SELECT sum(octet_length(text)) + count(*) - 1 FROM dba_source "
                    "WHERE owner = 'DARV' AND name = 'PSIZE1'))::int || ' ' || (code_size > 0)::int || ' ' || error_size || ' ' || "
                    "parsed_size FROM dba_object_size WHERE owner = 'DARV' AND name = 'PSIZE1'"),
              "1 1 0 0");
    // The second condition rules out that both sides agree merely because no error was recorded.
    EXPECT_EQ(value("SELECT error_size = (SELECT sum(octet_length(text)) FROM dba_errors WHERE owner = 'DARV' "
                    "AND name = 'PSIZE2') AND error_size > 0 FROM dba_object_size WHERE owner = 'DARV' AND name = 'PSIZE2'"),
              "t");
    // Tables are listed too, with 0 for source and code.
    EXPECT_EQ(value("SELECT source_size || ' ' || code_size FROM dba_object_size WHERE owner = 'DARV' AND name = 'TSEG'"),
              "0 0");
    // Looks for objects without a size row of the same owner, name and type; there must be none in
    // the whole database.
    EXPECT_EQ(value("SELECT count(*) FROM dba_objects o WHERE NOT EXISTS (SELECT FROM dba_object_size s "
                    "WHERE s.owner = o.owner AND s.name = o.object_name AND s.type = o.object_type)"),
              "0");
}

} // namespace
