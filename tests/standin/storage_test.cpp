// Tablespaces, data files and rollback segments of the stand-in: the DDL through
// sys.ora_ddl with Oracle's refusals, the real files in oradata/<database>/, and
// the free space that the segments placed in a tablespace leave in its files.
#include "standin_database.h"
#include "tests/standin/pg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tavo::test;

namespace {

// Runs tablespace, user and rollback segment statements as SYSTEM and checks them from two sides:
// what the dictionary views report and what stat finds on disk. ddl() executes a statement,
// ddlError() hands back the message of one that must be refused, and value() reads the outcome
// through the same connection. SetUp opens that connection once the database is up. A test that
// creates a user takes its name from user(), because TearDown drops the role of exactly that name
// through a separate superuser connection.
class StandinStorage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        system = std::make_unique<Pg>(db.conninfo("SYSTEM", StandinDatabase::password("SYSTEM")));
        ASSERT_TRUE(system->ok()) << system->error();
    }
    void TearDown() override
    {
        if (!db.ok())
            return;
        Pg super(db.superConninfo());
        const std::string role = user();
        // PostgreSQL keeps roles per server, not per database, so the role would outlive its
        // database. DROP OWNED goes first because DROP ROLE is refused while the role still owns a
        // table, as it does in two of the tests. The existence check covers tests that create no
        // user or stop before they do. The name is compared as written but folded to lower case in
        // the unquoted DROP, so it has to be lower case already.
        super.tryQuery("DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = '" + role
                       + "') THEN DROP OWNED BY " + role + " CASCADE; DROP ROLE " + role + "; END IF; END $$");
    }
    std::string user() const { return "u" + db.databaseName().toStdString(); }
    void ddl(const std::string &statement) const { system->query("SELECT sys.ora_ddl($1)", {statement}); }
    std::string ddlError(const std::string &statement) const
    {
        return system->failure("SELECT sys.ora_ddl($1)", {statement}).message;
    }
    std::string value(const std::string &sql) const { return system->value(sql); }
    // Size of a data file on disk, -1 when it is missing.
    long long fileSize(const std::string &fileName) const
    {
        // The path comes from the dictionary, then the test process itself stats it, so it must
        // see the same file system as the server. The slash in the pattern makes LIKE match the
        // whole last path component: a1.dbf does not match xa1.dbf. A file that is not in the
        // dictionary and one that is not on disk both give -1, which no real size can equal.
        struct stat st;
        const std::string path = value("SELECT file_name FROM dba_data_files WHERE file_name LIKE '%/" + fileName + "'");
        return !path.empty() && stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
    }

    StandinDatabase db;
    // Declared after db and therefore destroyed before it, so the connection closes while the
    // database object still exists.
    std::unique_ptr<Pg> system;
};

TEST_F(StandinStorage, TablespaceWithRealFilesStorageAndState)
{
    // Sizes written "10 M" and "10M" alike.
    ddl("CREATE TABLESPACE ts_a DATAFILE 'a1.dbf' SIZE 10 M AUTOEXTEND ON NEXT 1M MAXSIZE 100M "
        "DEFAULT STORAGE ( INITIAL 64 K NEXT 128K MINEXTENTS 1 MAXEXTENTS UNLIMITED PCTINCREASE 0) PERMANENT");
    EXPECT_EQ(fileSize("a1.dbf"), 10LL * 1048576);
    // 64 K is 65536 and 128K is 131072 bytes; UNLIMITED is stored as the number 2147483645.
    EXPECT_EQ(value("SELECT status || ' ' || contents || ' ' || initial_extent || ' ' || next_extent || ' ' || "
                    "max_extents || ' ' || pct_increase FROM dba_tablespaces WHERE tablespace_name = 'TS_A'"),
              "ONLINE PERMANENT 65536 131072 2147483645 0");
    // These columns count blocks, not bytes: with 8192-byte blocks NEXT 1M is 1048576 / 8192 = 128
    // and MAXSIZE 100M is 12800.
    EXPECT_EQ(value("SELECT autoextensible || ' ' || increment_by || ' ' || maxblocks FROM dba_data_files "
                    "WHERE tablespace_name = 'TS_A'"),
              "YES 128 12800");

    ddl("ALTER TABLESPACE \"TS_A\" OFFLINE NORMAL");
    EXPECT_EQ(value("SELECT status FROM dba_tablespaces WHERE tablespace_name = 'TS_A'"), "OFFLINE");
    ddl("ALTER TABLESPACE TS_A ONLINE");
    // Naming one storage clause must leave the others as they were, hence the check that INITIAL
    // is still 65536.
    ddl("ALTER TABLESPACE TS_A DEFAULT STORAGE ( MAXEXTENTS 7)");
    EXPECT_EQ(value("SELECT max_extents || ' ' || initial_extent FROM dba_tablespaces WHERE tablespace_name = 'TS_A'"),
              "7 65536");

    ddl("ALTER TABLESPACE TS_A ADD DATAFILE 'a2.dbf' SIZE 1024K");
    EXPECT_EQ(fileSize("a2.dbf"), 1048576);
    // RESIZE is given the full path from the dictionary, while the OFFLINE statement further down
    // names the same file by its bare name. Both forms have to find it.
    ddl("ALTER DATABASE DATAFILE '" + value("SELECT file_name FROM dba_data_files WHERE file_name LIKE '%/a2.dbf'")
        + "' RESIZE 20M");
    EXPECT_EQ(fileSize("a2.dbf"), 20LL * 1048576);
    EXPECT_EQ(value("SELECT bytes FROM dba_data_files WHERE file_name LIKE '%/a2.dbf'"), "20971520");

    // The stand-in runs without archiving: a file does not go offline, and stays online.
    EXPECT_EQ(ddlError("ALTER DATABASE DATAFILE 'a2.dbf' OFFLINE"),
              "ORA-01145: offline immediate disallowed unless media recovery enabled");
    EXPECT_EQ(value("SELECT status FROM v$datafile WHERE name LIKE '%/a2.dbf'"), "ONLINE");
    // The first file reports SYSTEM where an ordinary online file reports ONLINE.
    EXPECT_EQ(value("SELECT status FROM v$datafile WHERE \"file#\" = 1"), "SYSTEM");

    ddl("DROP TABLESPACE ts_a");
    EXPECT_EQ(value("SELECT count(*) FROM dba_data_files WHERE tablespace_name = 'TS_A'"), "0");
}

TEST_F(StandinStorage, OracleRefusals)
{
    // The cases need this tablespace for the duplicate name and the duplicate file, and the later
    // part needs it to hold a table.
    ddl("CREATE TABLESPACE ts_b DATAFILE 'b1.dbf' SIZE 1M");
    const struct {
        std::string statement, error;
    } cases[] = {
        {"CREATE TABLESPACE ts_b DATAFILE 'b2.dbf' SIZE 1M", "ORA-01543: tablespace 'TS_B' already exists"},
        {"ALTER TABLESPACE nots ONLINE", "ORA-00959: tablespace 'NOTS' does not exist"},
        {"DROP TABLESPACE nots", "ORA-00959: tablespace 'NOTS' does not exist"},
        {"DROP TABLESPACE system", "ORA-01550: cannot drop system tablespace"},
        {"CREATE TABLESPACE ts_c DATAFILE '/tmp/c1.dbf' SIZE 1M", "ORA-01119: error in creating database file '/tmp/c1.dbf'"},
        {"CREATE TABLESPACE ts_c DATAFILE '../c1.dbf' SIZE 1M", "ORA-01119: error in creating database file '../c1.dbf'"},
        {"CREATE TABLESPACE ts_c DATAFILE 'missing.dbf'", "ORA-01119: error in creating database file 'missing.dbf'"},
        {"CREATE TABLESPACE ts_c DATAFILE 'b1.dbf' SIZE 1M", "ORA-01537: cannot add file 'b1.dbf' - file already part of database"},
        {"CREATE ROLLBACK SEGMENT rbs01", "ORA-01535: rollback segment 'RBS01' already exists"},
        {"DROP ROLLBACK SEGMENT rbs01", "ORA-01545: rollback segment 'RBS01' specified not available"},
        {"CREATE ROLLBACK SEGMENT rb_x TABLESPACE nots", "ORA-00959: tablespace 'NOTS' does not exist"},
    };
    // The cases share one database and run in order. Four of them try to create TS_C, so a refusal
    // that left a half-made tablespace would disturb the ones after it. The messages show
    // tablespace and segment names folded to upper case but file names as typed.
    for (const auto &c : cases)
        EXPECT_EQ(ddlError(c.statement), c.error) << c.statement;
    // A failed CREATE leaves nothing behind.
    EXPECT_EQ(value("SELECT count(*) FROM dba_tablespaces WHERE tablespace_name = 'TS_C'"), "0");

    // A user's table placed in the tablespace keeps it.
    const std::string u = user();
    // The table below names no tablespace. It counts as lying in TS_B because that is its owner's
    // default, so the change of owner is needed: until then the table belongs to the superuser who
    // created it.
    ddl("CREATE USER " + u + " IDENTIFIED BY pw1 DEFAULT TABLESPACE ts_b");
    Pg super(db.superConninfo());
    super.query("CREATE TABLE " + u + ".t (a integer)");
    super.query("ALTER TABLE " + u + ".t OWNER TO " + u);
    EXPECT_EQ(ddlError("DROP TABLESPACE ts_b"), "ORA-01549: tablespace not empty, use INCLUDING CONTENTS option");

    // Only an offline rollback segment goes.
    ddl("CREATE ROLLBACK SEGMENT rb_x TABLESPACE \"RBS\" STORAGE ( INITIAL 100 K NEXT 100 K OPTIMAL NULL  MAXEXTENTS 50)");
    ddl("ALTER ROLLBACK SEGMENT \"RB_X\" ONLINE");
    // Only NEXT changes, to 200 * 1024 = 204800; INITIAL stays at 102400 and MAXEXTENTS at 50, and
    // the segment stays online.
    ddl("ALTER ROLLBACK SEGMENT RB_X STORAGE ( NEXT 200 K)");
    EXPECT_EQ(value("SELECT next_extent || ' ' || initial_extent || ' ' || max_extents || ' ' || status "
                    "FROM dba_rollback_segs WHERE segment_name = 'RB_X'"),
              "204800 102400 50 ONLINE");
    EXPECT_EQ(ddlError("DROP ROLLBACK SEGMENT rb_x"), "ORA-01545: rollback segment 'RB_X' specified not available");
    ddl("ALTER ROLLBACK SEGMENT RB_X OFFLINE");
    ddl("DROP ROLLBACK SEGMENT rb_x");
    EXPECT_EQ(value("SELECT count(*) FROM dba_rollback_segs WHERE segment_name = 'RB_X'"), "0");
}

TEST_F(StandinStorage, UsersNameTablespacesOfTheCatalog)
{
    const std::string u = user();
    const struct {
        std::string clauses, error;
    } cases[] = {
        {" DEFAULT TABLESPACE nots", "ORA-00959: tablespace 'NOTS' does not exist"},
        {" TEMPORARY TABLESPACE nots", "ORA-00959: tablespace 'NOTS' does not exist"},
        {" DEFAULT TABLESPACE temp", "ORA-12910: cannot specify temporary tablespace as default tablespace"},
        {" DEFAULT TABLESPACE users TEMPORARY TABLESPACE users",
         "ORA-12911: permanent tablespace cannot be temporary tablespace"},
    };
    // The same user name serves all four cases, since none of them may create it. The count that
    // follows proves that a refused tablespace clause stops the whole CREATE USER.
    for (const auto &c : cases)
        EXPECT_EQ(ddlError("CREATE USER " + u + " IDENTIFIED BY pw1" + c.clauses), c.error) << c.clauses;
    EXPECT_EQ(value("SELECT count(*) FROM dba_users WHERE username = upper('" + u + "')"), "0");
    ddl("CREATE USER " + u + " IDENTIFIED BY pw1 DEFAULT TABLESPACE darv_pr TEMPORARY TABLESPACE darv_temp");
    // A refused ALTER must not touch the user. The last check sees both effects at once: the
    // default has moved to USERS, the temporary tablespace is still DARV_TEMP.
    EXPECT_EQ(ddlError("ALTER USER " + u + " TEMPORARY TABLESPACE users"),
              "ORA-12911: permanent tablespace cannot be temporary tablespace");
    ddl("ALTER USER " + u + " DEFAULT TABLESPACE users");
    EXPECT_EQ(value("SELECT default_tablespace || ' ' || temporary_tablespace FROM dba_users WHERE username = upper('" + u
                    + "')"),
              "USERS DARV_TEMP");
}

TEST_F(StandinStorage, SegmentsFillTheFilesInOrderAndLeaveTheRestFree)
{
    const std::string u = user();
    // The first file is made small so that a modest table overflows it into the second.
    ddl("CREATE TABLESPACE ts_f DATAFILE 'f1.dbf' SIZE 64K, 'f2.dbf' SIZE 1M");
    ddl("CREATE USER " + u + " IDENTIFIED BY pw1 DEFAULT TABLESPACE ts_f");
    // Before anything is placed in the tablespace, each file has one free row as large as the file
    // itself.
    EXPECT_EQ(value("SELECT string_agg(file_id || ':' || bytes, ',' ORDER BY file_id) FROM dba_free_space "
                    "WHERE tablespace_name = 'TS_F'"),
              value("SELECT string_agg(file_id || ':' || bytes, ',' ORDER BY file_id) FROM dba_data_files "
                    "WHERE tablespace_name = 'TS_F'"));
    Pg super(db.superConninfo());
    super.query("CREATE TABLE " + u + ".t AS SELECT g AS a, repeat('x', 100) AS b FROM generate_series(1, 2000) g");
    super.query("ALTER TABLE " + u + ".t OWNER TO " + u);
    // The table, its TOAST store and that store's index.
    const long long used = std::stoll(super.value(
        "SELECT pg_relation_size(c.oid) + pg_relation_size(c.reltoastrelid) + (SELECT sum(pg_relation_size(indexrelid)) "
        "FROM pg_index WHERE indrelid = c.reltoastrelid) FROM pg_class c WHERE c.oid = '" + u + ".t'::regclass"));
    // The checks below hold only if the table outgrows the first file's 65536 bytes. 2000 rows
    // with 100 characters each guarantee that, and still leave room in the second file.
    ASSERT_GT(used, 64 * 1024);
    // The first file is full and has no row; the second holds the rest.
    EXPECT_EQ(value("SELECT string_agg(file_id::text, ',') FROM dba_free_space WHERE tablespace_name = 'TS_F'"),
              value("SELECT max(file_id)::text FROM dba_data_files WHERE tablespace_name = 'TS_F'"));
    // Free space is the size of both files less what the segments use: if used were 311296,
    // 1114112 - 311296 = 802816 bytes would remain.
    EXPECT_EQ(value("SELECT sum(bytes) FROM dba_free_space WHERE tablespace_name = 'TS_F'"),
              std::to_string(64 * 1024 + 1048576 - used));
    // A temporary tablespace has no free space rows.
    EXPECT_EQ(value("SELECT count(*) FROM dba_free_space WHERE tablespace_name = 'TEMP'"), "0");
}

} // namespace
