// The log-on form: who may log on, normally and as SYSDBA, and what it leaves
// in the main window's fields.
#include "tests/monitor/monitor_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

using namespace tavo;
using namespace tavo::test;
using monitor::MonitorContext;
using monitor::TfmConnectOn;

namespace {

// Types credentials into TfmConnectOn and checks both its verdict and the MonitorContext it was
// given. The forms are short-lived, one for each attempt, while ctx lives as long as the test, so
// its session and user fields carry over from one attempt to the next. Refusals are read from
// messages.texts, which collects across attempts until a test clears it. The last test works
// without the fixture, on an alias file of its own.
class LogonTest : public MonitorTest
{
protected:
    // One attempt through the form; returns whether the form accepted it.
    bool attempt(const Logon &l)
    {
        TfmConnectOn f(ctx);
        typeLogon(f, l);
        // Both signs must agree: the dialog's result and the form's own flag.
        return f.result() == QDialog::Accepted && f.lConnect;
    }
    MonitorContext ctx;
};

TEST_F(LogonTest, AdministratorsAndExemptUsersOnly)
{
    const QString refused = QStringLiteral("NEDOVOLJEN DOSTOP\n\n");
    // The cases run in order on one ctx, so a refused one often follows an accepted one and must
    // also end the session it inherited.
    const struct
    {
        Logon logon;
        bool admitted;
        QString message; // beginning of the one message shown, empty for none
    } cases[] = {
        {as("DARV"), true, ""},
        {as("MONADMIN"), true, ""},
        // USERADMI 0, and a user the table does not know.
        {as("MONUSER"), false, refused + "Uporabnik MONUSER nima pravice za dostop."},
        {as("PLOMEK"), false, refused + "Uporabnik PLOMEK nima pravice za dostop."},
        // The exemption compares the upper-cased name.
        {{"system", StandinDatabase::password("SYSTEM"), db.alias()}, true, ""},
        {as("TAVO_SERVIS"), true, ""},
        {{"DARV", "WRONG", db.alias()}, false, refused + "ORA-01017"},
        // SYSDBA: SYSTEM holds it; DARV does not.
        {as("SYSTEM", true), true, ""},
        {as("DARV", true), false, refused + "ORA-01031"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.logon.user.toStdString() + (c.logon.sysdba ? " as SYSDBA" : ""));
        // Without this the single message expected below would be counted together with those of
        // earlier cases.
        messages.texts.clear();
        EXPECT_EQ(attempt(c.logon), c.admitted);
        EXPECT_EQ(ctx.osOracle.Connected(), c.admitted);
        // The mode follows the check box even when the log-on is refused, so a normal attempt
        // after a SYSDBA one has to set it back.
        EXPECT_EQ(ctx.osOracle.ConnectAs(), c.logon.sysdba ? ora::caSYSDBA : ora::caNormal);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
        } else {
            ASSERT_EQ(messages.texts.size(), 1);
            // Only the beginning is compared, because the server's own error text follows the ORA
            // number.
            EXPECT_TRUE(messages.texts.first().startsWith(c.message)) << messages.texts.first().toStdString();
        }
        if (c.admitted) {
            // The name is kept as typed: "system" is admitted through its upper-case form but
            // stays in lower case here.
            EXPECT_EQ(ctx.currUser, c.logon.user);
            EXPECT_EQ(ctx.logUser, c.logon.user);
            EXPECT_EQ(ctx.currServer, db.alias());
            EXPECT_EQ(ctx.currPassword, c.logon.password);
        }
    }
}

TEST_F(LogonTest, RefusalKeepsTheFormOpenAndLeavesTheEarlierUserInPlace)
{
    // A successful log-on comes first, so that there is a session and a user for the refused
    // attempt to disturb.
    ASSERT_TRUE(attempt(as("DARV")));
    TfmConnectOn f(ctx);
    typeLogon(f, as("MONUSER"));
    EXPECT_FALSE(f.lConnect);
    EXPECT_NE(f.result(), QDialog::Accepted);
    // The earlier session went down as the attempt started.
    EXPECT_FALSE(ctx.osOracle.Connected());
    EXPECT_EQ(ctx.currUser, "DARV");
    EXPECT_EQ(ctx.logUser, "DARV");
    // The typed password was taken as the connection came up, before the check.
    EXPECT_EQ(ctx.currPassword, StandinDatabase::password("MONUSER"));
}

TEST_F(LogonTest, SysdbaForAUserGrantedIt)
{
    // Roles belong to the whole PostgreSQL server, not to one database, so the process number
    // keeps test runs side by side from meeting in one name.
    const QString u = QStringLiteral("MON_SD_%1").arg(getpid());
    // Cleaning up in a destructor also covers an ASSERT that leaves the test early.
    struct Cleanup
    {
        std::string conninfo;
        std::string role;
        ~Cleanup()
        {
            Pg pg(conninfo);
            // PostgreSQL refuses to drop a role that still owns objects or holds privileges, so
            // DROP OWNED comes first. The test for existence covers a run that ended before the
            // user was created.
            pg.tryQuery("DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = '" + role
                        + "') THEN DROP OWNED BY " + role + " CASCADE; DROP ROLE " + role + "; END IF; END $$");
        }
    } cleanup{db.superConninfo(), u.toLower().toStdString()};
    {
        ora::TOracleSession system;
        // Oracle lets only a SYSDBA session grant SYSDBA, so an ordinary log-on as SYSTEM would
        // not do.
        system.SetConnectAs(ora::caSYSDBA);
        system.LogOn("SYSTEM", StandinDatabase::password("SYSTEM"), db.alias());
        for (const QString &sql : {"CREATE USER " + u + " IDENTIFIED BY pw1", "GRANT CREATE SESSION TO " + u,
                                   "GRANT SYSDBA TO " + u}) {
            ora::TOracleQuery q;
            q.SetSession(&system);
            q.SetSQL(sql);
            q.Execute();
        }
    }
    // Not yet an administrator of the business application: the check applies to SYSDBA too.
    EXPECT_FALSE(attempt({u, "pw1", db.alias(), true}));
    ASSERT_EQ(messages.texts.size(), 1);
    // The text is about the missing right, not ORA-01031, which shows that the database itself had
    // accepted the user as SYSDBA.
    EXPECT_EQ(messages.texts.first(), "NEDOVOLJEN DOSTOP\n\nUporabnik " + u + " nima pravice za dostop.");

    // The same credentials are used again below; this row, with useradmi 1, is all that changes
    // between refusal and admission.
    super("INSERT INTO darv.murq_users (user__id, username, userdef1, userenab, useradmi) VALUES (90, '" + u.toStdString()
          + "', 'SD', 1, 1)");
    EXPECT_TRUE(attempt({u, "pw1", db.alias(), true}));
    EXPECT_TRUE(ctx.osOracle.Connected());
}

TEST_F(LogonTest, TheCheckReadsNoPasswordColumn)
{
    // With the column gone, a check that named it would fail and refuse MONADMIN.
    super("ALTER TABLE darv.murq_users DROP COLUMN userpswd");
    EXPECT_TRUE(attempt(as("MONADMIN")));
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
}

TEST_F(LogonTest, AFailingValidityCallRefuses)
{
    // MONADMIN is normally admitted, so the refusal below can only come from this exception. Its
    // text must reach the user after the usual heading.
    super("CREATE OR REPLACE FUNCTION \"darv$pcktavolog\".userisvalid(p_userdef1 varchar) RETURNS varchar "
          "LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'ORA-20001: pckTavoLog ni na voljo'; END $$");
    EXPECT_FALSE(attempt(as("MONADMIN")));
    EXPECT_FALSE(ctx.osOracle.Connected());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts.first(), "NEDOVOLJEN DOSTOP\n\nORA-20001: pckTavoLog ni na voljo");
    // The exempt users do not depend on it.
    EXPECT_TRUE(attempt(as("SYSTEM")));
}

TEST_F(LogonTest, ActivationFillsTheFormFromTheMainWindow)
{
    ctx.currUser = "darv";
    ctx.currPassword = "secret";
    ctx.currServer = db.alias().toLower();
    TfmConnectOn f(ctx);
    // The form is not shown; activation is called directly and is what copies the fields.
    f.FormActivate();
    EXPECT_EQ(f.edUser->text(), "darv");
    EXPECT_EQ(f.edPassword->text(), "secret");
    EXPECT_EQ(f.edPassword->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(f.cbSysdba->isChecked());
    // Aliases are matched without case.
    EXPECT_EQ(f.cbDatabases->currentText(), db.alias());

    ctx.currServer = "NO_SUCH_ALIAS";
    f.FormActivate();
    // An unknown alias must also clear the choice left by the first activation, so that no wrong
    // database stays selected.
    EXPECT_EQ(f.cbDatabases->currentIndex(), -1);
    EXPECT_EQ(f.cbDatabases->currentText(), "");
}

TEST_F(LogonTest, AutoConnectLogsOnWhenThePasswordIsKnown)
{
    ctx.currUser = "DARV";
    ctx.currServer = db.alias();
    TfmConnectOn f(ctx);
    // The flag alone does not start a log-on: the first activation finds no password and does
    // nothing, the second one finds it and connects without a click.
    f.autoConnect = true;
    f.FormActivate();
    EXPECT_FALSE(ctx.osOracle.Connected()); // no password yet
    ctx.currPassword = StandinDatabase::password("DARV");
    f.FormActivate();
    EXPECT_TRUE(ctx.osOracle.Connected());
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

// An alias list with an entry the client cannot read still offers the others.
TEST(LogonAliases, ABrokenEntryLeavesTheRest)
{
    QTemporaryDir tns;
    QFile f(tns.path() + "/tnsnames.ora");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
    // The middle entry leaves two brackets open, so the reader has to find its way back at the
    // start of the next alias.
    f.write("ZETA = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h)(PORT=1))(CONNECT_DATA=(SERVICE_NAME=z)))\n"
            "BROKEN = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h)(PORT=1)(CONNECT_DATA=(SERVICE_NAME=b))\n"
            "alpha = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h)(PORT=1))(CONNECT_DATA=(SERVICE_NAME=a)))\n");
    // Closing writes out the buffered text before the form reads the file.
    f.close();
    // The variable must be set before the form is built, since it tells the client where to look
    // for tnsnames.ora.
    ScopedEnv env("TNS_ADMIN", QFile::encodeName(tns.path()));
    MonitorContext ctx;
    ctx.currServer = "ZETA";
    TfmConnectOn form(ctx);
    form.FormActivate();
    QStringList listed;
    for (int i = 0; i < form.cbDatabases->count(); ++i)
        listed << form.cbDatabases->itemText(i);
    // The list is sorted without regard to case: alpha comes before ZETA, although the file has
    // them the other way round and a plain character comparison would put capitals first.
    EXPECT_EQ(listed, QStringList({"alpha", "ZETA"}));
    EXPECT_EQ(form.cbDatabases->currentText(), "ZETA");
}

} // namespace
