// Object privileges of the stand-in: DBA_TAB_PRIVS over the ACLs and the catalog of
// the privileges PostgreSQL lacks, Oracle's ALL per kind, and the refusals.
#include "standin_database.h"
#include "tests/standin/pg.h"

#include <gtest/gtest.h>

using namespace tavo::test;

namespace {

// Sends Oracle GRANT and REVOKE statements as DARV through sys.ora_ddl and reads the outcome as
// superuser from sys.dba_tab_privs. SetUp creates a grantee role and a table, sequence and index
// in DARV's schema; the tests add views, procedures and packages. ddl() expects success, error()
// expects a refusal and returns its message, and privs() lists what the role holds on one object.
// Roles belong to the whole server, not to one database, so TearDown has to drop the role.
class StandinObjectPrivs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        super = std::make_unique<Pg>(db.superConninfo());
        darv = std::make_unique<Pg>(db.conninfo("DARV", StandinDatabase::password("DARV")));
        ASSERT_TRUE(darv->ok()) << darv->error();
        super->query("SELECT sys.ora_ddl('CREATE ROLE " + role() + "')");
        super->query("CREATE TABLE darv.op_t (a integer)");
        // The superuser created the table and would own it; DARV must be the owner for its grants
        // to work and to be listed under DARV.
        super->query("ALTER TABLE darv.op_t OWNER TO darv");
        super->query("CREATE SEQUENCE darv.op_s");
        super->query("ALTER SEQUENCE darv.op_s OWNER TO darv");
        super->query("CREATE INDEX op_i ON darv.op_t (a)");
    }
    void TearDown() override
    {
        // When the database is not available, SetUp ends before super is set, so it must not be
        // used here.
        if (!db.ok())
            return;
        const std::string r = role();
        // DROP ROLE fails while the role still holds privileges, hence DROP OWNED first. The role
        // may be gone already, because RefusalsAndCleanUp drops it.
        super->tryQuery("DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = '" + r + "') THEN DROP OWNED BY " + r
                        + " CASCADE; DROP ROLE " + r + "; END IF; END $$");
    }
    // Built from the database name, to keep it apart from the roles of tests on other databases of
    // the same server.
    std::string role() const { return "r" + db.databaseName().toStdString(); }
    std::string roleUpper() const
    {
        std::string s = role();
        // The dictionary shows the role in upper case. The cast is needed because toupper is
        // undefined for negative char values.
        for (auto &c : s)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    // The statement travels as a parameter, so quotes inside it need no escaping.
    void ddl(const std::string &statement) const { darv->query("SELECT sys.ora_ddl($1)", {statement}); }
    std::string error(const std::string &statement) const
    {
        return darv->failure("SELECT sys.ora_ddl($1)", {statement}).message;
    }
    // Gives the names in alphabetical order, or "" when the role holds nothing on the object.
    std::string privs(const std::string &object) const
    {
        return super->value("SELECT string_agg(privilege, ',' ORDER BY privilege) FROM sys.dba_tab_privs WHERE owner = 'DARV' "
                            "AND table_name = '" + object + "' AND grantee = '" + roleUpper() + "'");
    }

    // Members are destroyed in reverse order, so both connections close before the database object
    // goes.
    StandinDatabase db;
    std::unique_ptr<Pg> super;
    std::unique_ptr<Pg> darv;
};

TEST_F(StandinObjectPrivs, AllOfEachKindAndItsRevoke)
{
    ddl("GRANT ALL ON op_t TO " + role());
    EXPECT_EQ(privs("OP_T"), "ALTER,DEBUG,DELETE,FLASHBACK,INDEX,INSERT,ON COMMIT REFRESH,QUERY REWRITE,REFERENCES,SELECT,UPDATE");
    // Taking one privilege out of ALL must leave the other ten. The REVOKE ALL that follows must
    // work although ALTER is already gone.
    ddl("REVOKE ALTER ON op_t FROM " + role());
    EXPECT_EQ(privs("OP_T"), "DEBUG,DELETE,FLASHBACK,INDEX,INSERT,ON COMMIT REFRESH,QUERY REWRITE,REFERENCES,SELECT,UPDATE");
    ddl("REVOKE ALL ON op_t FROM " + role());
    EXPECT_EQ(privs("OP_T"), "");

    ddl("GRANT ALL ON op_s TO " + role());
    EXPECT_EQ(privs("OP_S"), "ALTER,SELECT");
    // SELECT is a PostgreSQL privilege, ALTER and INDEX are not; all three must show the same
    // grant option and grantor.
    ddl("GRANT SELECT, ALTER, INDEX ON op_t TO " + role() + " WITH GRANT OPTION");
    EXPECT_EQ(super->value("SELECT string_agg(privilege || ':' || grantable || ':' || grantor, ',' ORDER BY privilege) "
                           "FROM sys.dba_tab_privs WHERE table_name = 'OP_T' AND grantee = '" + roleUpper() + "'"),
              "ALTER:YES:DARV,INDEX:YES:DARV,SELECT:YES:DARV");

    // Stored units: a procedure, and a package as one row.
    ddl("CREATE OR REPLACE PROCEDURE op_p IS BEGIN NULL; END;");
    ddl("CREATE OR REPLACE PACKAGE op_k IS PROCEDURE a; PROCEDURE b; END;");
    ddl("CREATE OR REPLACE PACKAGE BODY op_k IS PROCEDURE a IS BEGIN NULL; END; PROCEDURE b IS BEGIN NULL; END; END;");
    ddl("GRANT ALL ON op_p TO " + role());
    ddl("GRANT EXECUTE ON op_k TO " + role() + ", PUBLIC");
    EXPECT_EQ(privs("OP_P"), "DEBUG,EXECUTE");
    // One EXECUTE for two procedures: a row for each routine would read "EXECUTE,EXECUTE". The
    // grant to PUBLIC has another grantee and is not counted.
    EXPECT_EQ(privs("OP_K"), "EXECUTE");
    // No owner's own rights; names upper case.
    EXPECT_EQ(super->value("SELECT count(*) FROM sys.dba_tab_privs WHERE owner = 'DARV' AND grantee = 'DARV'"), "0");
}

TEST_F(StandinObjectPrivs, RefusalsAndCleanUp)
{
    EXPECT_EQ(error("GRANT EXECUTE ON op_t TO " + role()), "ORA-02224: EXECUTE privilege not allowed for tables");
    EXPECT_EQ(error("GRANT INSERT ON op_s TO " + role()), "ORA-02205: only SELECT and ALTER privileges are valid for sequences");
    // The index exists, but it is no object for grants, so the message is that of a missing table.
    EXPECT_EQ(error("GRANT SELECT ON op_i TO " + role()), "ORA-00942: table or view does not exist");
    EXPECT_EQ(error("GRANT ALTER ON op_t TO nosuchrole"), "ORA-01917: user or role 'NOSUCHROLE' does not exist");
    // Nothing has been granted to the role yet in this test.
    EXPECT_EQ(error("REVOKE INDEX ON op_t FROM " + role()), "ORA-01927: cannot REVOKE privileges you did not grant");
    super->query("CREATE VIEW darv.op_v AS SELECT a FROM darv.op_t");
    super->query("ALTER VIEW darv.op_v OWNER TO darv");
    EXPECT_EQ(error("GRANT ALTER ON op_v TO " + role()), "ORA-02204: ALTER, INDEX and EXECUTE not allowed for views");

    // The grantor's right holds for the recorded-only privileges too.
    Pg plomek(db.conninfo("PLOMEK", StandinDatabase::password("PLOMEK")));
    // PLOMEK does not own the table. PostgreSQL has no ALTER privilege to check by itself, so the
    // refusal has to come from ora_ddl.
    EXPECT_EQ(plomek.failure("SELECT sys.ora_ddl($1)", {"GRANT ALTER ON darv.op_t TO " + role()}).message,
              "ORA-01031: insufficient privileges");

    // Rows go with their object and their grantee.
    ddl("GRANT ALTER, INDEX ON op_t TO " + role());
    EXPECT_EQ(privs("OP_T"), "ALTER,INDEX");
    super->query("DROP TABLE darv.op_t CASCADE");
    // Counts the whole catalog, so no recorded privilege on any object may be left.
    EXPECT_EQ(super->value("SELECT count(*) FROM sys.ora_object_privilege"), "0");
    super->query("CREATE TABLE darv.op_t2 (a integer)");
    super->query("ALTER TABLE darv.op_t2 OWNER TO darv");
    // The role still holds this grant when it is dropped, and the drop has to clear it.
    ddl("GRANT ALTER ON op_t2 TO " + role());
    super->query("SELECT sys.ora_ddl('DROP ROLE " + role() + "')");
    EXPECT_EQ(super->value("SELECT count(*) FROM sys.dba_tab_privs WHERE table_name = 'OP_T2'"), "0");
}

} // namespace
