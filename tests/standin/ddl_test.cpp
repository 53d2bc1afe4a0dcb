// Emulated Oracle DDL through sys.ora_ddl: users, roles, system privileges,
// SYSDBA, restricted session, ALTER SYSTEM SET and the refusals with their ORA codes.
#include "standin_database.h"
#include "tests/standin/pg.h"

#include <gtest/gtest.h>

using namespace tavo::test;

namespace {

// GoogleTest builds a new fixture object for each test, so no test shares its db member with
// another. Most statements go through sys.ora_ddl by way of ddl or ddlError, and the effect is
// then read from the dictionary views or tried with a new log-on.
class StandinDdl : public ::testing::Test {
protected:
    StandinDatabase db;
    // Users are cluster-wide roles: each test names its own after its database.
    std::string name(const char *prefix) const { return prefix + db.databaseName().toStdString(); }
    // toupper is undefined for negative values, which a plain char can hold; hence the cast.
    std::string upper(std::string s) const
    {
        for (auto &ch : s)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    }
    // For the accounts whose password StandinDatabase knows. A failed log-on is recorded as a test
    // failure, but the connection is still returned; use logOn where a refusal is expected.
    std::unique_ptr<Pg> as(const char *user) const
    {
        auto c = std::make_unique<Pg>(db.conninfo(user, StandinDatabase::password(user)));
        EXPECT_TRUE(c->ok()) << c->error();
        return c;
    }
    // The statement travels as a parameter, so quotes inside it need no escaping.
    static void ddl(const Pg &c, const std::string &statement) { c.query("SELECT sys.ora_ddl($1)", {statement}); }
    static std::string ddlError(const Pg &c, const std::string &statement)
    {
        return c.failure("SELECT sys.ora_ddl($1)", {statement}).message;
    }
    // Expects nothing about the outcome: the caller checks ok(), since many tests want the log-on
    // refused.
    std::unique_ptr<Pg> logOn(const std::string &user, const std::string &password) const
    {
        return std::make_unique<Pg>(db.conninfo(QString::fromStdString(user), QString::fromStdString(password)));
    }
    void TearDown() override
    {
        // Roles outlive the test database: drop what the test made.
        if (!db.ok())
            return;
        Pg super(db.superConninfo());
        // These must be the prefixes the tests pass to name(). A role made under another prefix
        // would stay in the cluster after the test.
        for (const char *prefix : {"u", "r"}) {
            const std::string role = name(prefix);
            // PostgreSQL refuses to drop a role that still owns objects or holds grants, so DROP
            // OWNED comes first. The name is compared exactly in rolname but stands unquoted in
            // the DROP, where it folds to lower case, so it has to be lower case to begin with.
            super.tryQuery("DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = '" + role
                           + "') THEN DROP OWNED BY " + role + " CASCADE; DROP ROLE " + role + "; END IF; END $$");
        }
    }
};

TEST_F(StandinDdl, CreatedUserLogsOnWithACaseInsensitivePasswordUntilDropped)
{
    ASSERT_TRUE(db.ok());
    auto system = as("SYSTEM");
    const std::string u = name("u");
    ddl(*system, "CREATE USER " + u + " IDENTIFIED BY secret1 DEFAULT TABLESPACE users TEMPORARY TABLESPACE temp");
    // Without CREATE SESSION the log-on is refused as PostgreSQL refuses a role without LOGIN.
    auto refused = logOn(u, "SECRET1");
    EXPECT_FALSE(refused->ok());
    // The text is checked too, so that a wrong password or an unreachable server does not pass for
    // the expected refusal.
    EXPECT_NE(refused->error().find("not permitted to log in"), std::string::npos) << refused->error();

    ddl(*system, "GRANT CREATE SESSION TO " + u);
    // The password is stored upper-cased; the driver upper-cases what the user types.
    for (const std::string typed : {"secret1", "SECRET1", "Secret1"}) {
        auto c = logOn(u, upper(typed));
        EXPECT_TRUE(c->ok()) << typed << ": " << c->error();
        if (c->ok()) {
            EXPECT_EQ(c->value("SELECT username FROM user_users"), upper(u));
        }
    }
    EXPECT_FALSE(logOn(u, "secret1")->ok()); // only the upper-cased form is the password
    // Unquoted names are kept in upper case, so users and temp come back as USERS and TEMP.
    EXPECT_EQ(system->value("SELECT default_tablespace || '/' || temporary_tablespace FROM dba_users WHERE username = $1",
                            {upper(u)}),
              "USERS/TEMP");

    // Double quotes do not keep the case of a password: "Other2" is stored as OTHER2, and the old
    // one stops working at once.
    ddl(*system, "ALTER USER " + u + " IDENTIFIED BY \"Other2\"");
    EXPECT_TRUE(logOn(u, "OTHER2")->ok());
    EXPECT_FALSE(logOn(u, "SECRET1")->ok());

    ddl(*system, "DROP USER " + u);
    EXPECT_EQ(system->value("SELECT count(*) FROM dba_users WHERE username = $1", {upper(u)}), "0");
    EXPECT_FALSE(logOn(u, "OTHER2")->ok());
}

TEST_F(StandinDdl, DropUserRefusesAConnectedUserButNotOneWhoseLogOffReturned)
{
    ASSERT_TRUE(db.ok());
    auto system = as("SYSTEM");
    const std::string u = name("u");
    // The client's log-off returns before the server process has gone: a drop right after it
    // must not see the ending session as connected (this raced before).
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // Each round makes the user again under the same name, which depends on the drop at the
        // end of the round before.
        ddl(*system, "CREATE USER " + u + " IDENTIFIED BY secret1");
        ddl(*system, "GRANT CREATE SESSION TO " + u);
        auto session = logOn(u, "SECRET1");
        ASSERT_TRUE(session->ok()) << session->error();
        // The first round also proves that a live session blocks the drop. The other four go
        // straight from log-on to log-off, which gives the race further chances to show.
        if (round == 0) {
            EXPECT_EQ(ddlError(*system, "DROP USER " + u),
                      "ORA-01940: cannot drop a user that is currently connected");
        }
        session.reset();
        // The error is returned as a value, so a failed drop is reported with its message and its
        // round.
        PgError err;
        EXPECT_TRUE(system->tryQuery("SELECT sys.ora_ddl($1)", {"DROP USER " + u}, &err).has_value()) << err.message;
    }
}

// One user passes through a chain of rights: DBA, then a role with SELECT ANY DICTIONARY alone,
// then neither, and at last no right to log on. The order matters, because each step takes away
// the earlier source of a right before the next one is tested.
TEST_F(StandinDdl, RoleAndPrivilegeGrantsShowInTheDictionaryAndTakeEffect)
{
    ASSERT_TRUE(db.ok());
    auto system = as("SYSTEM");
    const std::string u = name("u"), r = name("r");
    ddl(*system, "CREATE USER " + u + " IDENTIFIED BY pw");
    ddl(*system, "GRANT CONNECT TO " + u);
    ddl(*system, "GRANT DBA TO " + u + " WITH ADMIN OPTION");
    // The rows are sorted by role name, so the text does not depend on the order of the grants.
    // WITH ADMIN OPTION shows on DBA and not on CONNECT.
    EXPECT_EQ(system->value("SELECT string_agg(granted_role || ':' || admin_option, ',' ORDER BY granted_role) "
                            "FROM dba_role_privs WHERE grantee = $1",
                            {upper(u)}),
              "CONNECT:NO,DBA:YES");
    {
        // DBA through the role: the user now reads the session views.
        auto c = logOn(u, "PW");
        // The checks in this block need a working session, so ASSERT ends the test here. The block
        // closes the connection before the rights change, and the next check logs on afresh.
        ASSERT_TRUE(c->ok()) << c->error();
        EXPECT_EQ(c->value("SELECT count(*) FROM v$session WHERE sid = pg_backend_pid()"), "1");
        // With the admin option the user grants the role on.
        ddl(*c, "CREATE ROLE " + r);
        ddl(*c, "GRANT SELECT ANY DICTIONARY, CREATE TABLE TO " + r);
    }
    // The privileges were granted in the opposite order; the query sorts them.
    EXPECT_EQ(system->value("SELECT string_agg(privilege, ',' ORDER BY privilege) FROM dba_sys_privs WHERE grantee = $1",
                            {upper(r)}),
              "CREATE TABLE,SELECT ANY DICTIONARY");
    EXPECT_EQ(system->value("SELECT count(*) FROM dba_roles WHERE role = $1", {upper(r)}), "1");

    // DBA goes first, so that the new role is the one source left for reading V$SESSION. The role
    // was created by this user and outlives the loss of DBA.
    ddl(*system, "REVOKE DBA FROM " + u);
    ddl(*system, "GRANT " + r + " TO " + u);
    {
        // SELECT ANY DICTIONARY through the new role still opens V$SESSION.
        auto c = logOn(u, "PW");
        ASSERT_TRUE(c->ok()) << c->error();
        EXPECT_EQ(c->value("SELECT count(*) FROM v$session WHERE sid = pg_backend_pid()"), "1");
        // The counterpart to the line above: ALTER SYSTEM came with DBA and must be gone, or the
        // view might still be open because of DBA.
        EXPECT_EQ(c->value("SELECT count(*) FROM session_privs WHERE privilege = 'ALTER SYSTEM'"), "0");
    }
    ddl(*system, "REVOKE " + r + " FROM " + u);
    {
        auto c = logOn(u, "PW");
        ASSERT_TRUE(c->ok()) << c->error();
        // With no right left, the view is reported as not existing rather than as forbidden.
        EXPECT_EQ(c->failure("SELECT * FROM v$session").message, "ORA-00942: table or view does not exist");
    }
    // Revoking CONNECT takes CREATE SESSION away: the next log-on is refused.
    ddl(*system, "REVOKE CONNECT FROM " + u);
    EXPECT_FALSE(logOn(u, "PW")->ok());
    ddl(*system, "DROP ROLE " + r);
    EXPECT_EQ(system->value("SELECT count(*) FROM dba_roles WHERE role = $1", {upper(r)}), "0");
}

TEST_F(StandinDdl, RefusalsCarryOraclesErrors)
{
    ASSERT_TRUE(db.ok());
    auto system = as("SYSTEM");
    auto clerk = as("PLOMEK");
    const std::string u = name("u");
    // The user must exist before the cases run: one expects a name conflict with it, and others
    // need a valid grantee to get as far as their own error.
    ddl(*system, "CREATE USER " + u + " IDENTIFIED BY pw");
    // who points to a connection owned by system or clerk above, which live until the end of the
    // test.
    struct Case {
        const Pg *who;
        std::string statement;
        std::string error;
    };
    // Names and words from the statement come back in upper case in the messages: many is reported
    // as MANY, nobody_ as NOBODY_. The first group runs as SYSTEM and fails on the content of the
    // statement, except for SYSDBA, which SYSTEM may not grant. The last group runs as PLOMEK,
    // with statements refused for lack of rights.
    const std::vector<Case> cases = {
        {system.get(), "CREATE USER " + u + " IDENTIFIED BY x", "ORA-01920: user name '" + upper(u) + "' conflicts with another user or role name"},
        {system.get(), "CREATE USER nobody_" + u, "ORA-00924: missing BY keyword"},
        {system.get(), "DROP USER nobody_" + u, "ORA-01918: user 'NOBODY_" + upper(u) + "' does not exist"},
        {system.get(), "GRANT no_such_role TO " + u, "ORA-01919: role 'NO_SUCH_ROLE' does not exist"},
        {system.get(), "GRANT CONNECT TO nobody_" + u, "ORA-01917: user or role 'NOBODY_" + upper(u) + "' does not exist"},
        {system.get(), "REVOKE DBA FROM " + u, "ORA-01951: ROLE 'DBA' not granted to '" + upper(u) + "'"},
        {system.get(), "CREATE ROLE dba", "ORA-01921: role name 'DBA' conflicts with another user or role name"},
        {system.get(), "ALTER SYSTEM KILL SESSION 'x'", "ORA-00026: missing or invalid session ID"},
        {system.get(), "ALTER SYSTEM SET compatible = '9.2.0'", "ORA-02095: specified initialization parameter cannot be modified"},
        {system.get(), "ALTER SYSTEM SET job_queue_processes = many", "ORA-00096: invalid value MANY for parameter job_queue_processes, must be a number"},
        {system.get(), "ALTER SYSTEM FLUSH THE WORLD", "ORA-00900: invalid SQL statement"},
        {system.get(), "SELECT 1 FROM dual", "ORA-00900: invalid SQL statement"},
        {system.get(), "GRANT SYSDBA TO " + u, "ORA-01031: insufficient privileges"}, // only AS SYSDBA
        {clerk.get(), "CREATE USER x_" + u + " IDENTIFIED BY pw", "ORA-01031: insufficient privileges"},
        {clerk.get(), "GRANT DBA TO PLOMEK", "ORA-01031: insufficient privileges"},
        {clerk.get(), "ALTER USER " + u + " IDENTIFIED BY hacked", "ORA-01031: insufficient privileges"},
        {clerk.get(), "ALTER SYSTEM ENABLE RESTRICTED SESSION", "ORA-01031: insufficient privileges"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ddlError(*c.who, c.statement), c.error) << c.statement;
    // Nothing of the refused statements took effect.
    EXPECT_EQ(system->value("SELECT count(*) FROM dba_role_privs WHERE grantee = 'PLOMEK' AND granted_role = 'DBA'"), "0");
    // Had the refused ALTER SYSTEM gone through, 9.2.0 would stand here.
    EXPECT_EQ(system->value("SELECT value FROM v$parameter WHERE name = 'compatible'"), "10.2.0.1.0");
}

TEST_F(StandinDdl, TemporaryTablesCannotStandInForTheCatalogInsideTheChecks)
{
    ASSERT_TRUE(db.ok());
    auto clerk = as("PLOMEK");
    // Temporary tables come first in an unqualified lookup unless the path says otherwise:
    // fake catalogs claiming PLOMEK holds DBA with the admin option and every right.
    clerk->query("CREATE TEMP TABLE pg_auth_members AS SELECT r.oid AS roleid, u.oid AS member, 0::oid AS grantor, "
                 "true AS admin_option FROM pg_catalog.pg_roles r, pg_catalog.pg_roles u "
                 "WHERE u.rolname = 'plomek'");
    clerk->query("CREATE TEMP TABLE pg_roles AS SELECT *, true AS x FROM pg_catalog.pg_roles");
    // The pg_temp prefix names the copy explicitly. After this, an unqualified pg_roles that finds
    // the copy would see the caller as a superuser.
    clerk->query("UPDATE pg_temp.pg_roles SET rolsuper = true");
    // Three ways in are tried against the same fake tables: granting a role, creating one, and
    // reading a protected view.
    EXPECT_EQ(ddlError(*clerk, "GRANT DBA TO plomek"), "ORA-01031: insufficient privileges");
    EXPECT_EQ(ddlError(*clerk, "CREATE ROLE r" + db.databaseName().toStdString()), "ORA-01031: insufficient privileges");
    EXPECT_EQ(clerk->failure("SELECT * FROM v$session").message, "ORA-00942: table or view does not exist");
    // Read from another session, which does not see PLOMEK's temporary tables, so the count comes
    // from the real catalog.
    auto system = as("SYSTEM");
    EXPECT_EQ(system->value("SELECT count(*) FROM dba_role_privs WHERE grantee = 'PLOMEK' AND granted_role = 'DBA'"), "0");
}

TEST_F(StandinDdl, ObjectGrantsOpenTablesAndPackagesToOthers)
{
    ASSERT_TRUE(db.ok());
    auto darv = as("DARV");
    auto clerk = as("PLOMEK");
    darv->query("CREATE TABLE darv.grant_probe (a integer)");
    // A package is represented by a schema named after owner and package, here darv$pckprobe, with
    // its routines as functions inside. The grants further down name the package as DARV.PCKPROBE,
    // and the call has to open through that.
    darv->query("SELECT sys.ora_package_schema('DARV', 'PCKPROBE')");
    // PostgreSQL normally lets everybody execute a new function, so the refused call below shows
    // that this default is switched off for packages.
    darv->query("CREATE FUNCTION \"darv$pckprobe\".answer() RETURNS integer LANGUAGE sql RETURN 42");
    const std::string select = "SELECT count(*) FROM darv.grant_probe";
    const std::string call = "SELECT \"darv$pckprobe\".answer()";
    // Nothing is open before a grant, routines included.
    EXPECT_EQ(clerk->failure(select).sqlstate, "42501");
    EXPECT_EQ(clerk->failure(call).sqlstate, "42501");
    // PLOMEK does not own the table and cannot let himself in.
    EXPECT_EQ(ddlError(*clerk, "GRANT SELECT ON darv.grant_probe TO plomek"), "ORA-01031: insufficient privileges");

    // Without an owner the name is looked up among the caller's own tables; the next grant gives
    // the owner, in upper case. Both forms must reach the right object.
    ddl(*darv, "GRANT SELECT ON grant_probe TO plomek");
    ddl(*darv, "GRANT EXECUTE ON DARV.PCKPROBE TO PLOMEK");
    EXPECT_EQ(clerk->value(select), "0");
    EXPECT_EQ(clerk->value(call), "42");
    // The grant covers SELECT and nothing more; 42501 is PostgreSQL's code for insufficient
    // privilege.
    EXPECT_EQ(clerk->failure("INSERT INTO darv.grant_probe VALUES (1)").sqlstate, "42501");
    // A package made again keeps its grant.
    darv->query("DROP FUNCTION \"darv$pckprobe\".answer()");
    // Dropping a function drops its own grants with it, so the call below works only if the right
    // is applied again to the new one. The answer 43 instead of 42 shows that the new function
    // ran.
    darv->query("CREATE FUNCTION \"darv$pckprobe\".answer() RETURNS integer LANGUAGE sql RETURN 43");
    EXPECT_EQ(clerk->value(call), "43");

    // After the two revokes both statements must fail as they did at the start, including the call
    // to the function created after the grant.
    ddl(*darv, "REVOKE SELECT ON darv.grant_probe FROM plomek");
    ddl(*darv, "REVOKE EXECUTE ON darv.pckprobe FROM plomek");
    EXPECT_EQ(clerk->failure(select).sqlstate, "42501");
    EXPECT_EQ(clerk->failure(call).sqlstate, "42501");
    EXPECT_EQ(ddlError(*darv, "GRANT SELECT ON darv.no_such_table TO plomek"), "ORA-00942: table or view does not exist");
    // EXECUTE on a table has an error of its own, apart from the one for a missing object.
    EXPECT_EQ(ddlError(*darv, "GRANT EXECUTE ON darv.grant_probe TO plomek"),
              "ORA-02224: EXECUTE privilege not allowed for tables");
}

TEST_F(StandinDdl, LaterFormsPlugInThroughTheHandlerTable)
{
    ASSERT_TRUE(db.ok());
    Pg super(db.superConninfo());
    // Keeps what the handler was given, so the test can compare both arguments afterwards.
    super.query("CREATE TABLE sys.probe_calls (statement text, words text[])");
    // A handler takes the statement text and its words, in that order, and returns nothing.
    super.query("CREATE FUNCTION sys.probe_analyze(p_statement text, p_tokens text[]) RETURNS void LANGUAGE sql "
                "AS $$ INSERT INTO sys.probe_calls VALUES (p_statement, p_tokens) $$");
    // The probe takes the place of the compat schema's own ANALYZE handler in this database.
    super.query("INSERT INTO sys.ora_ddl_handler VALUES ('ANALYZE', 'sys.probe_analyze(text, text[])'), "
                "('ANALYZE TABLE', 'sys.probe_analyze(text, text[])') "
                "ON CONFLICT (keywords) DO UPDATE SET handler = EXCLUDED.handler");
    auto darv = as("DARV");
    ddl(*darv, "analyze table darv.murq_users compute statistics;");
    // The statement arrives exactly as typed, with its semicolon. The words are in upper case, the
    // dot between owner and table is a word of its own, and the final semicolon is not among them.
    EXPECT_EQ(super.value("SELECT statement || ' | ' || array_to_string(words, ' ') FROM sys.probe_calls"),
              "analyze table darv.murq_users compute statistics; | ANALYZE TABLE DARV . MURQ_USERS COMPUTE STATISTICS");
    // A statement that matches no known form ends as invalid SQL.
    EXPECT_EQ(ddlError(*darv, "AUDIT SESSION"), "ORA-00900: invalid SQL statement");
}

TEST_F(StandinDdl, AlterIndexRebuildReindexes)
{
    ASSERT_TRUE(db.ok());
    Pg super(db.superConninfo());
    // The superuser makes the table and then hands it to darv; in PostgreSQL an index follows the
    // owner of its table, so DARV may rebuild it below.
    for (const char *sql : {"CREATE TABLE darv.t_ix (id integer)", "CREATE INDEX t_ix_id ON darv.t_ix (id)",
                            "ALTER TABLE darv.t_ix OWNER TO darv", "INSERT INTO darv.t_ix SELECT generate_series(1, 100)"})
        super.query(sql);
    // REINDEX writes the index to a new file while its name stays, so a changed file node is the
    // visible trace of a rebuild.
    const std::string before = super.value("SELECT pg_relation_filenode('darv.t_ix_id')");
    auto darv = as("DARV");
    // The name has no owner and must be found in DARV's own schema. ONLINE and NOLOGGING have to
    // be accepted along with REBUILD.
    ddl(*darv, "ALTER INDEX t_ix_id REBUILD ONLINE NOLOGGING");
    const std::string once = super.value("SELECT pg_relation_filenode('darv.t_ix_id')");
    EXPECT_NE(once, before);   // a new file: the index was built again
    auto system = as("SYSTEM");
    ddl(*system, "ALTER INDEX darv.t_ix_id REBUILD TABLESPACE users");
    // Compared with the number after the first rebuild, not the original one, so this proves a
    // second rebuild, made by SYSTEM on another user's index.
    EXPECT_NE(super.value("SELECT pg_relation_filenode('darv.t_ix_id')"), once);
    // Three different refusals: no right to the index, no such index, and an option that is not
    // supported.
    EXPECT_EQ(ddlError(*as("PLOMEK"), "ALTER INDEX darv.t_ix_id REBUILD"), "ORA-01031: insufficient privileges");
    EXPECT_EQ(ddlError(*darv, "ALTER INDEX no_such_ix REBUILD"), "ORA-01418: specified index does not exist");
    EXPECT_EQ(ddlError(*darv, "ALTER INDEX t_ix_id UNUSABLE"),
              "ORA-02243: invalid ALTER INDEX or ALTER MATERIALIZED VIEW option");
}

TEST_F(StandinDdl, LockedAndExpiredAccountsCannotLogOn)
{
    ASSERT_TRUE(db.ok());
    auto system = as("SYSTEM");
    const std::string u = name("u");
    // The account is locked from the start, and the grant that follows must not open it.
    ddl(*system, "CREATE USER " + u + " IDENTIFIED BY pw PROFILE clerks ACCOUNT LOCK");
    ddl(*system, "GRANT CONNECT TO " + u);
    // Reads the view again on each call. Joined to text, the boolean appears as true or false, not
    // as the t or f of a plain boolean column.
    auto status = [&] {
        return system->value("SELECT account_status || '/' || profile || '/' || (lock_date IS NOT NULL) FROM dba_users "
                             "WHERE username = $1",
                             {upper(u)});
    };
    EXPECT_EQ(status(), "LOCKED/CLERKS/true");
    EXPECT_FALSE(logOn(u, "PW")->ok()); // CREATE SESSION does not open a locked account
    // Unlocking also clears lock_date, which is why the last part turns to false; the profile
    // stays CLERKS through all the changes.
    ddl(*system, "ALTER USER " + u + " ACCOUNT UNLOCK");
    EXPECT_EQ(status(), "OPEN/CLERKS/false");
    EXPECT_TRUE(logOn(u, "PW")->ok());
    // An expired password shuts the user out altogether: there is no prompt for a new one, so
    // somebody else has to set it.
    ddl(*system, "ALTER USER " + u + " PASSWORD EXPIRE");
    EXPECT_EQ(status(), "EXPIRED/CLERKS/false");
    EXPECT_FALSE(logOn(u, "PW")->ok());
    // A new password lifts the expiry by itself, without a separate unlock.
    ddl(*system, "ALTER USER " + u + " IDENTIFIED BY fresh");
    EXPECT_EQ(status(), "OPEN/CLERKS/false");
    EXPECT_TRUE(logOn(u, "FRESH")->ok());
}

TEST_F(StandinDdl, UsersChangeTheirOwnPasswordOnly)
{
    ASSERT_TRUE(db.ok());
    auto system = as("SYSTEM");
    const std::string u = name("u");
    ddl(*system, "CREATE USER " + u + " IDENTIFIED BY first");
    ddl(*system, "GRANT CONNECT TO " + u);
    auto c = logOn(u, "FIRST");
    ASSERT_TRUE(c->ok()) << c->error();
    // The session opened with the old password goes on working, and is used once more below.
    ddl(*c, "ALTER USER " + u + " IDENTIFIED BY second");
    EXPECT_TRUE(logOn(u, "SECOND")->ok());
    // The right to one's own account ends at the password: a change of tablespace is refused even
    // though the user names himself.
    EXPECT_EQ(ddlError(*c, "ALTER USER " + u + " DEFAULT TABLESPACE system"), "ORA-01031: insufficient privileges");
}

TEST_F(StandinDdl, SysdbaIsMembershipOfOraSysdba)
{
    ASSERT_TRUE(db.ok());
    auto sys = as("SYS");
    // From here on current_user is ora_sysdba, so the next query looks at that role and finds it
    // to be a superuser.
    sys->query("SET ROLE ora_sysdba");
    EXPECT_EQ(sys->value("SELECT rolsuper FROM pg_roles WHERE rolname = current_user"), "t");
    const std::string u = name("u");
    // Connected AS SYSDBA, SYS grants SYSDBA; the grantee may then SET ROLE.
    ddl(*sys, "CREATE USER " + u + " IDENTIFIED BY pw");
    // A system privilege and SYSDBA in one statement. SYSTEM is refused this grant in the test of
    // the refusals above; here it works because of the SET ROLE.
    ddl(*sys, "GRANT CREATE SESSION, SYSDBA TO " + u);
    auto c = logOn(u, "PW");
    ASSERT_TRUE(c->ok()) << c->error();
    c->query("SET ROLE ora_sysdba");
    auto clerk = as("PLOMEK");
    // PLOMEK is no member of the role, so PostgreSQL itself refuses the switch.
    EXPECT_EQ(clerk->failure("SET ROLE ora_sysdba").sqlstate, "42501");
    ddl(*sys, "REVOKE SYSDBA FROM " + u);
    // The revoke is checked in a new session: the older one has already switched to the role. The
    // user can still log on, since CREATE SESSION was not revoked.
    auto again = logOn(u, "PW");
    EXPECT_EQ(again->failure("SET ROLE ora_sysdba").sqlstate, "42501");
}

TEST_F(StandinDdl, RestrictedSessionAdmitsOnlyHoldersOfRestrictedSession)
{
    ASSERT_TRUE(db.ok());
    auto system = as("SYSTEM");
    // SYSTEM's own connection stays open while logins are restricted, and later lifts the
    // restriction.
    ddl(*system, "ALTER SYSTEM ENABLE RESTRICTED SESSION");
    EXPECT_EQ(system->value("SELECT logins FROM v$instance"), "RESTRICTED");
    // logOn rather than as, because as would count the expected refusal as a failure. The user
    // name is in lower case, while the password is looked up under the upper-case name.
    auto clerk = logOn("plomek", StandinDatabase::password("PLOMEK").toStdString());
    EXPECT_FALSE(clerk->ok());
    // The refusal is PostgreSQL's own for a role without the right to connect to the database, not
    // one about the password.
    EXPECT_NE(clerk->error().find("permission denied for database"), std::string::npos) << clerk->error();
    EXPECT_TRUE(as("DARV")->ok()); // a DBA holds RESTRICTED SESSION
    ddl(*system, "ALTER SYSTEM DISABLE RESTRICTED SESSION");
    EXPECT_EQ(system->value("SELECT logins FROM v$instance"), "ALLOWED");
    // The same user gets in again, so the restriction left nothing behind.
    EXPECT_TRUE(as("PLOMEK")->ok());
}

TEST_F(StandinDdl, AlterSystemSetChangesTheOracleParameter)
{
    ASSERT_TRUE(db.ok());
    auto system = as("SYSTEM");
    ddl(*system, "alter system set job_queue_processes=4");
    // ismodified tells a parameter changed by ALTER SYSTEM from one that still has its first
    // value.
    EXPECT_EQ(system->value("SELECT value || ':' || ismodified FROM v$parameter WHERE name = 'job_queue_processes'"),
              "4:SYSTEM_MOD");
    // Oracle names and names of PostgreSQL settings, such as max_connections, are looked up in the
    // same view, and each must have a value that is not empty.
    for (const char *p : {"compatible", "db_block_size", "db_block_buffers", "user_dump_dest", "log_archive_start",
                          "max_connections", "shared_preload_libraries"})
        EXPECT_FALSE(system->value("SELECT value FROM v$parameter WHERE name = $1", {p}).empty()) << p;
    // The dump directory follows the instance, so the expected path is built from its directory
    // instead of being fixed here.
    EXPECT_EQ(system->value("SELECT value FROM v$parameter WHERE name = 'user_dump_dest'"),
              StandinDatabase::instanceDir().toStdString() + "/udump");
    EXPECT_EQ(system->value("SELECT value FROM v$parameter WHERE name = 'db_name'"), upper(db.databaseName().toStdString()));
}

} // namespace
