// Log-on of the fixture users, the session defaults and the user and role views.
#include "standin_database.h"
#include "tests/standin/pg.h"

#include <gtest/gtest.h>

using namespace tavo::test;

namespace {

// GoogleTest builds a new fixture object for each test, so every test works on its own database
// clone, made before the body runs and dropped after it.
class StandinUsers : public ::testing::Test {
protected:
    StandinDatabase db;
};

TEST_F(StandinUsers, FixtureUsersLogOnWithTheirPasswordsAndSeeTheCompatSchema)
{
    // The database constructor reports trouble with ADD_FAILURE, which does not stop the test
    // body, so each test has to check ok() before it connects.
    ASSERT_TRUE(db.ok());
    for (const char *user : {"SYS", "SYSTEM", "DARV", "TAVO_UTIL", "PLOMEK", "TAVO_SERVIS"}) {
        SCOPED_TRACE(user);
        const QString pw = StandinDatabase::password(user);
        // password() gives an empty string for a user without an entry, so a missing entry stops
        // the test here and not as a puzzling log-on error.
        ASSERT_FALSE(pw.isEmpty());
        Pg c(db.conninfo(user, pw));
        ASSERT_TRUE(c.ok()) << c.error();
        EXPECT_EQ(c.value("SELECT dummy FROM dual"), "X");
        // pg_catalog is named last on purpose: PostgreSQL searches it first when the path leaves
        // it out, and its names would then win over those in sys and oracle.
        EXPECT_EQ(c.value("SELECT current_setting('search_path')"), "\"$user\", sys, oracle, public, pg_catalog");
        // conninfo() logs on with the lower-case role, such as darv, yet the view must report
        // DARV.
        EXPECT_EQ(c.value("SELECT username FROM user_users"), user);
    }
}

TEST_F(StandinUsers, WrongPasswordIsRefusedByRealAuthentication)
{
    ASSERT_TRUE(db.ok());
    Pg c(db.conninfo("DARV", "NOT-THE-PASSWORD"));
    EXPECT_FALSE(c.ok());
    // The message text separates a refused password from other connection failures, such as a
    // wrong port.
    EXPECT_NE(c.error().find("password authentication failed"), std::string::npos) << c.error();
}

TEST_F(StandinUsers, VersionBannerAndRoleGrantsOfTheFixture)
{
    ASSERT_TRUE(db.ok());
    Pg sys(db.conninfo("SYSTEM", StandinDatabase::password("SYSTEM")));
    ASSERT_TRUE(sys.ok()) << sys.error();
    // rfind with start position 0 returns 0 only if the banner begins with this text, so it is a
    // prefix test.
    EXPECT_EQ(sys.value("SELECT banner FROM v$version LIMIT 1").rfind("Oracle Database 10g", 0), 0u);
    const auto grants = sys.query("SELECT grantee || ':' || granted_role FROM dba_role_privs "
                                  "WHERE grantee IN ('DARV', 'PLOMEK') ORDER BY 1");
    std::vector<std::string> got;
    for (const auto &r : grants)
        got.push_back(*r[0]);
    EXPECT_EQ(got, (std::vector<std::string>{"DARV:CONNECT", "DARV:DBA", "DARV:RESOURCE", "PLOMEK:CONNECT",
                                              "PLOMEK:RESOURCE"}));
    EXPECT_EQ(sys.value("SELECT count(*) FROM dba_users WHERE username IN ('SYS', 'SYSTEM', 'DARV', 'TAVO_UTIL', "
                        "'PLOMEK', 'TAVO_SERVIS')"),
              "6");
}

TEST_F(StandinUsers, OrdinaryUserHasOnlyItsOwnPrivileges)
{
    ASSERT_TRUE(db.ok());
    Pg c(db.conninfo("PLOMEK", StandinDatabase::password("PLOMEK")));
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(c.value("SELECT count(*) FROM session_privs WHERE privilege = 'CREATE SESSION'"), "1");
    EXPECT_EQ(c.value("SELECT count(*) FROM session_privs WHERE privilege = 'ALTER SYSTEM'"), "0");
    // 42501 is PostgreSQL's code for insufficient privilege; a view that could not be found would
    // give 42P01 instead.
    EXPECT_EQ(c.failure("SELECT count(*) FROM dba_users").sqlstate, "42501");
}

} // namespace
