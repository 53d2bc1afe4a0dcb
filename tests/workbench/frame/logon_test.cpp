// tavo_sql's log-on against the stand-in: the dialog on activation, the
// caption, failures, the alias file, saving the log-on, the installation
// marker, the audit tables' place and the session set-up.
#include "common/kript.h"
#include "oracle/oraclequery.h"
#include "standin_database.h"
#include "tests/workbench/workbench_env.h"
#include "workbench/frame/connect.h"
#include "workbench/frame/mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <libpq-fe.h>

using tavo::workbench::TfmConnect;
using tavo::workbench::TfmMain;

namespace tavo::test {
namespace {

// Shared ground for the log-on tests. A test queues dialog steps with answer(), then activates the
// window; the dialog that opens hands itself to the responder, and afterwards the test reads the
// window, its ctx and the collected messages.
class LogonTest : public WorkbenchEnv
{
protected:
    void SetUp() override
    {
        WorkbenchEnv::SetUp();
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
        // without its database.
        ASSERT_TRUE(db.ok());
        // Alias file and marker file live in the program's folder here.
        setting("CURR_SERVER", db.alias());
        // User and alias become the dialog's proposals. The steps built by type() never touch the
        // alias box, so they depend on CURR_SERVER naming an alias the dialog can select.
        setting("CURR_USER", "DARV");
    }

    // A responder that types user and password and presses Connect; a
    // failed attempt leaves the dialog to the next step (closed by its
    // close box when there is none).
    void answer(QList<std::function<void(TfmConnect &)>> steps)
    {
        // Kept in a member because the responder runs later, when a dialog opens. The list is not
        // used up: each further dialog replays it from its first step until answer() is called
        // again.
        m_steps = std::move(steps);
        workbench::setConnectResponder([this](TfmConnect &d) {
            // Counts dialogs, not attempts: two steps in one dialog still add one.
            ++dialogs;
            for (const auto &step : std::as_const(m_steps)) {
                step(d);
                // A result of 0 means not accepted, so the next step gets its turn. reject() also
                // leaves 0, which is why a step that rejects has to be the last in its list.
                if (d.result() != 0)
                    return;
            }
        });
    }
    static std::function<void(TfmConnect &)> type(const QString &user, const QString &password,
                                                   bool save = false)
    {
        // Captures by value, since the step runs long after type() has returned and its arguments
        // are gone.
        return [=](TfmConnect &d) {
            d.edUser->setText(user);
            d.edPassword->setText(password);
            // Set in both directions, so the outcome does not depend on how the dialog initialised
            // the box.
            d.cbConnect->setChecked(save);
            d.btConnect->click();
        };
    }
    std::function<void(TfmConnect &)> logonAs(const QString &user, bool save = false) const
    {
        return type(user, StandinDatabase::password(user), save);
    }

    // Returns the first field of the first row and ignores the rest, so it suits queries for a
    // single value.
    QString value(ora::TOracleSession &s, const QString &sql)
    {
        ora::TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL(sql);
        q.Execute();
        // The marker text keeps a query without rows apart from one that returns an empty value;
        // an expected "" or "0" cannot be met by a missing row.
        return q.Eof() ? QStringLiteral("<no row>") : q.FieldAsString(0);
    }
    // Does not commit. The audit link test relies on this: its insert has to leave a transaction
    // open in the session.
    void exec(ora::TOracleSession &s, const QString &sql)
    {
        ora::TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL(sql);
        q.Execute();
    }

    // GoogleTest builds a new fixture object for each test, so this member and the dialog counter
    // start afresh every time.
    StandinDatabase db;
    int dialogs = 0;

private:
    QList<std::function<void(TfmConnect &)>> m_steps;
};

TEST_F(LogonTest, FirstActivationLogsOnAndSetsTheCaption)
{
    TfmMain fm("");
    ASSERT_FALSE(fm.ctx.declRunParam);
    QString proposedUser, proposedAlias;
    // This step only reads the proposals. It leaves the result at 0, so the responder goes on to
    // the log-on step within the same dialog.
    answer({[&](TfmConnect &d) {
                proposedUser = d.edUser->text();
                proposedAlias = d.cbDatabases->currentText();
            },
            logonAs("DARV")});
    // Called directly instead of showing the window, so the test does not wait for window system
    // events. ShowingTheWindowActivatesItAndAsksForTheLogon covers the real path.
    fm.FormActivate();

    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(proposedUser, "DARV");
    EXPECT_EQ(proposedAlias, db.alias());
    ASSERT_TRUE(fm.ctx.osOracle.Connected());
    // The caption is put together from user, alias, server version and p_verzijaPLSQL. The double
    // spaces are part of it.
    EXPECT_EQ(fm.windowTitle(),
              "PL/SQL Editor  DARV@" + db.alias() + "  Oracle:10.2.0.1.0" + fm.ctx.p_verzijaPLSQL);
    EXPECT_FALSE(fm.ctx.prvicNaFormi);
    EXPECT_FALSE(fm.ctx.declRunParam);
    EXPECT_TRUE(fm.action("mmWorkSheet")->isEnabled());
    EXPECT_TRUE(fm.action("tbWorkSheet")->isEnabled());
    EXPECT_FALSE(fm.action("tbConnect")->isChecked());
    EXPECT_EQ(fm.miVersion->text(), "Version : 10.2.0.1.0(.)");
    EXPECT_EQ(fm.ctx.ORACLEVersion, "10");
    EXPECT_EQ(fm.miServer->text(), "Server  : " + db.alias());
    EXPECT_EQ(fm.miUser->text(), "User    : DARV");
    EXPECT_EQ(fm.ctx.currOwner, "DARV");
    // "N" stands for no audit tables found. The other outcomes tested below are "L" for tables in
    // this database and "Z" for tables behind the link.
    EXPECT_EQ(fm.ctx.p_hostAudit, "N");
    // The item is hidden while tavo_util.sistemski_parametri does not exist;
    // SystemParamsItemFollowsItsTable creates the table and expects the opposite.
    EXPECT_FALSE(fm.action("mmSistemskiParametri")->isVisible());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // Coming back from another form: no second log-on.
    fm.FormActivate();
    // Still 1, because activation asks for a log-on only while there is no session.
    EXPECT_EQ(dialogs, 1);
    // After Disconnect the next activation asks again.
    fm.action("mmDisconnect")->trigger();
    EXPECT_FALSE(fm.ctx.osOracle.Connected());
    EXPECT_FALSE(fm.action("mmWorkSheet")->isEnabled());
    fm.FormActivate();
    // The same queued steps answered this second dialog, so the count goes from 1 to 2 without
    // another answer().
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(fm.ctx.osOracle.Connected());
}

TEST_F(LogonTest, WrongPasswordKeepsTheDialogOpenAndClosingItEndsTheProgram)
{
    TfmMain fm("");
    bool openAfterFailure = false;
    QString refilled;
    // The first step fails and leaves the dialog open; the second looks at it in that state and
    // accepts nothing. With no step left the dialog closes without a log-on.
    answer({type("DARV", "wrong"), [&](TfmConnect &d) {
                openAfterFailure = d.result() == 0;
                refilled = d.edPassword->text();
            }});
    fm.FormActivate();

    // One message comes from the refused attempt, the other from the main window once the dialog
    // has closed without a session. Their order is checked through the indexes.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith("ACCESS DENIED \r\n\r\nORA-01017: ")) << messages[0].toStdString();
    EXPECT_TRUE(openAfterFailure);
    EXPECT_EQ(refilled, "") << "what was typed is not kept";
    EXPECT_EQ(messages[1], fm.ctx.nizMissingRights);
    EXPECT_FALSE(fm.ctx.osOracle.Connected());
    EXPECT_TRUE(fm.formClosed);
}

TEST_F(LogonTest, ExitEndsTheProgramWithoutTheRightsMessage)
{
    TfmMain fm("");
    // The spy has to exist before the activation, or the signal would be missed. Its count also
    // shows that the window closes once and not twice.
    QSignalSpy ends(&fm, &TfmMain::closed);
    answer({[](TfmConnect &d) { d.btExit->click(); }});
    fm.FormActivate();
    EXPECT_TRUE(fm.formClosed);
    EXPECT_EQ(ends.count(), 1);
    // Leaving by the Exit button is a decision, not a failure, so the missing rights text that
    // follows a dialog closed by its box must not appear.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LogonTest, AliasFileMapsTheChosenAliasToItsConnectString)
{
    // A second database, marked by a table the first one lacks. Whether ONLY_HERE is found tells
    // which of the two the session really reached.
    StandinDatabase other;
    ASSERT_TRUE(other.ok());
    superExec(other, "CREATE TABLE darv.only_here (x int)");
    // The key is the alias shown in the dialog, the value the connect string to use. Here the
    // first database's alias leads to the second database.
    writeFile(progDir() + "/TNSNAMES.INI", "[ALIAS]\r\n" + db.alias().toUtf8() + "=" + other.alias().toUtf8() + "\r\n");

    TfmMain fm("");
    answer({logonAs("DARV")});
    fm.FormActivate();
    ASSERT_TRUE(fm.ctx.osOracle.Connected());
    // Only the connection follows the mapping. The name kept in ctx stays the chosen alias, not
    // the connect string behind it.
    EXPECT_EQ(fm.ctx.connServer, db.alias()) << "the alias is what the program calls the database";
    EXPECT_EQ(value(fm.ctx.osOracle, "select count(*) from all_tables where table_name = 'ONLY_HERE'"), "1");

    // Without a key the alias is its own connect string.
    writeFile(progDir() + "/TNSNAMES.INI", "[ALIAS]\r\nSOMETHING=ELSE\r\n");
    // Reconnects in the same window after the file has changed, so the new content has to take
    // effect without a restart.
    fm.mmConnectClick();
    // The count falls from "1" to "0": the session is now in the first database, which has no such
    // table.
    EXPECT_EQ(value(fm.ctx.osOracle, "select count(*) from all_tables where table_name = 'ONLY_HERE'"), "0");
}

TEST_F(LogonTest, LastAliasNoLongerListedSelectsNothing)
{
    // Replaces the alias set by the fixture with one that is not in the list.
    setting("CURR_SERVER", "GONE_ALIAS");
    TfmMain fm("");
    // Starts at 0, a valid index, so that the -1 expected below can only have been read from the
    // combo box.
    int selected = 0;
    answer({[&](TfmConnect &d) { selected = d.cbDatabases->currentIndex(); }, logonAs("DARV")});
    fm.FormActivate();
    EXPECT_EQ(selected, -1);
    // At least one message, because the test fixes only the first. Closing the dialog without a
    // session may add its own.
    ASSERT_GE(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ACCESS DENIED \r\n\r\nORA-")) << messages[0].toStdString();
    EXPECT_TRUE(fm.formClosed);
}

TEST_F(LogonTest, SavedLogonIsProposedAtTheNextStart)
{
    // Emptied so that the user name found afterwards must have been written by the save and is not
    // the fixture's setting.
    setting("CURR_USER", "");
    {
        // The block ends this window's life before the next one starts, as between two runs of the
        // program.
        TfmMain fm("");
        answer({logonAs("DARV", true)});
        fm.FormActivate();
        ASSERT_TRUE(fm.ctx.osOracle.Connected());
    }
    EXPECT_EQ(monitorIni().readString("PL/SQL", "CURR_USER", "?"), "DARV");
    EXPECT_EQ(monitorIni().readString("PL/SQL", "CURR_SERVER", "?"), db.alias());
    // The store keeps 15 characters, upper case.
    const QString stored = StandinDatabase::password("DARV").toUpper().left(15);
    // The expected text is built by the same rule, upper case and then cut to 15, so the check
    // also holds for a shorter password.
    EXPECT_EQ(common::TKript::vzemiGeslo(db.alias(), "DARV"), stored);

    // User and alias are proposed under both values of the setting; the password is filled in only
    // with YRI4 and stays empty with N.
    for (const char *shrani : {"N", "YRI4"}) {
        setting("CURR_SHRANI", shrani, common::ini::kMonitor);
        TfmMain next("");
        QString user, password, alias;
        answer({[&](TfmConnect &d) {
            user = d.edUser->text();
            password = d.edPassword->text();
            alias = d.cbDatabases->currentText();
            // Nothing more is needed after reading, so the dialog is given up. The result stays 0
            // and no log-on takes place.
            d.reject();
        }});
        next.FormActivate();
        EXPECT_EQ(user, "DARV") << shrani;
        EXPECT_EQ(alias, db.alias()) << shrani;
        EXPECT_EQ(password, QString(shrani) == "YRI4" ? stored : "") << shrani;
    }
}

TEST_F(LogonTest, TavoUtilKeepsItsOwnPassword)
{
    TfmMain fm("");
    answer({logonAs("DARV")});
    fm.FormActivate();
    // Replaces the DARV step; otherwise the next dialog would log on as DARV again.
    answer({logonAs("TAVO_UTIL")});
    fm.mmConnectClick();
    ASSERT_TRUE(fm.ctx.osOracle.Connected());
    EXPECT_EQ(fm.ctx.connUser, "TAVO_UTIL");
    // This user's password goes to a field of its own and not to connPassword, which the check
    // below expects to be empty.
    EXPECT_EQ(fm.ctx.connPasswordUtil, StandinDatabase::password("TAVO_UTIL"));
    // The Connect command emptied connPassword before the dialog; the
    // TAVO_UTIL log-on left it so.
    EXPECT_EQ(fm.ctx.connPassword, "");

    QString proposed;
    answer({[&](TfmConnect &d) {
        proposed = d.edPassword->text();
        d.reject();
    }});
    fm.tbConnectClick();
    // connPassword is empty at this point, so the proposal has to come from connPasswordUtil.
    EXPECT_EQ(proposed, StandinDatabase::password("TAVO_UTIL"));
}

TEST_F(LogonTest, SaveLoginDataStoresTheLogonAfterSuccess)
{
    TfmMain fm("");
    // Set by hand to ask for one save at the next successful log-on. The flag is cleared
    // afterwards, so a later log-on does not store again.
    fm.ctx.bHaveToSaveLoginData = true;
    answer({logonAs("DARV")});
    fm.FormActivate();
    EXPECT_FALSE(fm.ctx.bHaveToSaveLoginData);
    // A new context holds nothing from the window, so the values compared below must have been
    // read back from the store.
    workbench::TMainContext read;
    read.ReadLoginData();
    EXPECT_EQ(read.connUser, "DARV");
    // Compared with the password exactly as typed, unlike the store read by vzemiGeslo, which is
    // compared in upper case and cut to 15 characters.
    EXPECT_EQ(read.connPassword, StandinDatabase::password("DARV"));
    EXPECT_EQ(read.connServer, db.alias());
}

TEST_F(LogonTest, MarkedInstanceWithRegisterShowsMultiuser)
{
    // One NAME=TRUE or NAME=FALSE per line. The first line is there to show that the entry for
    // this alias is found among others.
    writeFile(progDir() + "/vecInstalacij", "OTHER=FALSE\r\n" + db.alias().toUtf8() + "=TRUE\r\n");
    // Marked, with the register readable; then marked without a register.
    for (const bool readable : {true, false}) {
        // The order of the two rounds matters: dropping the register cannot be undone within the
        // test, so the readable case has to run first.
        if (!readable)
            superExec(db, "DROP TABLE tavo_util.tavo_instalations");
        TfmMain fm("");
        // Has to be set before the activation, since the marker file written above lies in this
        // folder.
        fm.ctx.currWorkDir = progDir();
        answer({logonAs("DARV")});
        fm.FormActivate();
        ASSERT_TRUE(fm.ctx.osOracle.Connected());
        const QString head = "PL/SQL Editor  DARV@" + db.alias() + "  Oracle:10.2.0.1.0";
        // The mark in the file alone is not enough. Without a readable register the caption lacks
        // "  (MULTIUSER)" and both menu entries stay hidden.
        EXPECT_EQ(fm.windowTitle(), head + (readable ? "  (MULTIUSER)" : "") + fm.ctx.p_verzijaPLSQL);
        EXPECT_EQ(fm.action("mmInstalationsformoreusers")->isVisible(), readable);
        EXPECT_EQ(fm.mmInstalationsSeparator->isVisible(), readable);
        // The missing register is not reported to the user: the second round also ends without a
        // message.
        EXPECT_TRUE(messages.isEmpty());
    }
}

TEST_F(LogonTest, AuditTablesAreLocalWithMoreThanFive)
{
    TfmMain fm("");
    answer({logonAs("DARV")});
    fm.FormActivate();
    ASSERT_TRUE(fm.ctx.osOracle.Connected());
    for (int i = 1; i <= 5; ++i)
        exec(fm.ctx.osOracle, QString("create table AUD_T%1 (x number)").arg(i));
    // Five tables are still too few. The sixth, created next, tips the result from "N" to "L",
    // which fixes the limit at more than five.
    EXPECT_EQ(fm.ctx.FindAuditDatabase("DARV"), "N");
    exec(fm.ctx.osOracle, "create table AUD_T6 (x number)");
    EXPECT_EQ(fm.ctx.FindAuditDatabase("DARV"), "L");
    // User and host describe a database link. Without one they stay empty even though audit tables
    // were found.
    EXPECT_EQ(fm.ctx.p_hostAuditUpor, "");
    EXPECT_EQ(fm.ctx.p_hostAuditHost, "");
    // The search must not leave a transaction behind in the user's session.
    EXPECT_FALSE(fm.ctx.osOracle.InTransaction());
    // Another user finds DARV's tables too.
    answer({logonAs("TAVO_UTIL")});
    fm.mmConnectClick();
    // Read without calling FindAuditDatabase first: the log-on itself has done the search, for
    // TAVO_UTIL and across DARV's tables.
    EXPECT_EQ(fm.ctx.p_hostAudit, "L");
}

TEST_F(LogonTest, SessionSetUpSetsTheDateFormatAndTheLogParameter)
{
    // The name the log package should report: the configured one if there is one, the log-on user
    // when it is empty or the package body is invalid. The last row has quotes and SQL in the
    // name; it must come back whole, in upper case.
    const struct
    {
        const char *userIpl;
        bool invalidPackage;
        const char *logUser;
    } cases[] = {{"IPLUSER", false, "IPLUSER"}, {"", false, "DARV"}, {"IPLUSER", true, "DARV"},
                 {"x'); drop table darv.pr107par; --", false, "X'); DROP TABLE DARV.PR107PAR; --"}};
    for (const auto &c : cases) {
        // A new database for each case, because the view made for the invalid package would
        // otherwise stay for the cases after it.
        StandinDatabase fresh;
        ASSERT_TRUE(fresh.ok());
        setting("CURR_SERVER", fresh.alias());
        setting("CURR_DATE_FORMAT", "YYYY-MM-DD");
        setting("CURR_USERIPL", c.userIpl);
        if (c.invalidPackage)
            // DARV's own view comes first in its search path: the package's
            // body reads as INVALID for DARV's session.
            superExec(fresh, "CREATE VIEW darv.all_objects AS SELECT owner, object_name, object_type, "
                             "(CASE WHEN object_name = 'PCKLOGPARAM' AND object_type = 'PACKAGE BODY' "
                             "THEN 'INVALID' ELSE status END) AS status FROM sys.all_objects; "
                             "ALTER VIEW darv.all_objects OWNER TO darv");
        TfmMain fm("");
        answer({logonAs("DARV")});
        fm.FormActivate();
        ASSERT_TRUE(fm.ctx.osOracle.Connected());
        EXPECT_EQ(fm.ctx.osOracle.NlsDateFormat(), "YYYY-MM-DD");
        EXPECT_EQ(fm.ctx.ShortDateFormat, "YYYY-MM-DD");
        // 1 March 2024 becomes "2024-03-01", so the mask set for the session also governs how the
        // program writes dates itself.
        EXPECT_EQ(fm.ctx.dateToText(QDateTime(QDate(2024, 3, 1), QTime(0, 0))), "2024-03-01");
        // Asked in the window's own session, where the set-up stored the name.
        EXPECT_EQ(value(fm.ctx.osOracle, "select DARV.PCKLOGPARAM.GETUSER from dual"), c.logUser) << c.userIpl;
        // The table named inside the last case's text is still there, so that text was handled as
        // a value and not run.
        EXPECT_EQ(value(fm.ctx.osOracle, "select count(*) from all_tables where table_name = 'PR107PAR'"), "1");
        EXPECT_FALSE(fm.ctx.osOracle.InTransaction());
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    }
}

TEST_F(LogonTest, RefusedDateFormatsLeaveTheSessionAsItWas)
{
    TfmMain fm("");
    answer({logonAs("DARV")});
    fm.FormActivate();
    ASSERT_TRUE(fm.ctx.osOracle.Connected());
    const QString before = fm.ctx.osOracle.NlsDateFormat();
    // Three kinds of refusal: an element that is no date format, a double quote that would end the
    // quoted mask early, and a semicolon.
    for (const char *mask : {"DD.BLAH.YYYY", "DD.MM.YYYY\" ; alter session set nls_date_format=\"YYYY", "DD;MM"}) {
        // Emptied for each mask, so that exactly one message has to come from each refusal.
        messages.clear();
        EXPECT_FALSE(fm.ctx.changeDateFormat(fm.ctx.osOracle, mask)) << mask;
        EXPECT_EQ(messages, QStringList{"Wrong DATE FORMAT"}) << mask;
        EXPECT_EQ(fm.ctx.osOracle.NlsDateFormat(), before) << mask;
        // Session and program must agree on the format; a refusal that changed only one of them
        // would show up here.
        EXPECT_EQ(fm.ctx.ShortDateFormat, before) << mask;
    }
    // A valid mask still works after the refusals, so they leave nothing behind that blocks a
    // later change.
    EXPECT_TRUE(fm.ctx.changeDateFormat(fm.ctx.osOracle, "DD-MM-YYYY HH24:MI"));
    EXPECT_EQ(fm.ctx.osOracle.NlsDateFormat(), "DD-MM-YYYY HH24:MI");
}

TEST_F(LogonTest, SystemParamsItemFollowsItsTable)
{
    // The grant is needed because DARV logs on and the table belongs to tavo_util.
    superExec(db, "CREATE TABLE tavo_util.sistemski_parametri (x int); "
                  "GRANT SELECT ON tavo_util.sistemski_parametri TO PUBLIC");
    setting("CURR_CUBECOMPANY", "VLK");
    TfmMain fm("");
    answer({logonAs("DARV")});
    fm.FormActivate();
    EXPECT_TRUE(fm.action("mmSistemskiParametri")->isVisible());
    EXPECT_TRUE(fm.action("mmKocka")->isVisible());
}

TEST_F(LogonTest, AuditTablesBehindTheLinkAreFoundOnTheAuditDatabase)
{
    StandinDatabase audit;
    ASSERT_TRUE(audit.ok());
    const QString password = StandinDatabase::password("DARV");
    TfmMain fm("");
    answer({logonAs("DARV")});
    fm.FormActivate();
    ASSERT_TRUE(fm.ctx.osOracle.Connected());
    // TAVOAUDT names the audit database's alias as its host, and the count goes
    // through the link of that name, as an installation sets them up.
    for (const QString &link : {QStringLiteral("TAVOAUDT"), audit.alias()})
        exec(fm.ctx.osOracle, QString("create database link %1 connect to darv identified by \"%2\" using '%3'")
                                  .arg(link, password, audit.alias()));
    for (int i = 1; i <= 6; ++i)
        exec(fm.ctx.osOracle, QString("create table AUD_L%1 (x number)").arg(i));
    // A direct libpq connection, so the tables appear in the audit database without touching the
    // session under test. The unique_ptr closes it with PQfinish on every way out.
    std::unique_ptr<PGconn, decltype(&PQfinish)> auditDarv(PQconnectdb(audit.conninfo("DARV", password).c_str()),
                                                           &PQfinish);
    ASSERT_EQ(PQstatus(auditDarv.get()), CONNECTION_OK);
    const auto createThere = [&](int i) {
        const QString sql = QString("CREATE TABLE darv.aud_z%1 (x numeric)").arg(i);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(auditDarv.get(), sql.toUtf8().constData()), &PQclear);
        // ASSERT leaves only the lambda, not the test; the failure is still recorded.
        ASSERT_EQ(PQresultStatus(r.get()), PGRES_COMMAND_OK) << PQresultErrorMessage(r.get());
    };
    // Five tables, one below the limit. The same limit as for local tables is thus tested on the
    // far side of the link.
    for (int i = 1; i <= 5; ++i)
        createThere(i);
    // Five there: the local six decide; the link's user and host are kept all the same.
    EXPECT_EQ(fm.ctx.FindAuditDatabase("DARV"), "L");
    EXPECT_EQ(fm.ctx.p_hostAuditUpor, "DARV");
    EXPECT_EQ(fm.ctx.p_hostAuditHost, audit.alias());
    EXPECT_FALSE(fm.ctx.osOracle.InTransaction());

    // The sixth remote table changes the answer from "L" to "Z" although the six local ones are
    // still there: the link takes precedence once it has enough.
    createThere(6);
    EXPECT_EQ(fm.ctx.FindAuditDatabase("DARV"), "Z");
    EXPECT_EQ(fm.ctx.p_hostAuditUpor, "DARV");
    EXPECT_EQ(fm.ctx.p_hostAuditHost, audit.alias());
    // The transaction the link query opened is rolled back; one the session
    // had before is left alone.
    EXPECT_FALSE(fm.ctx.osOracle.InTransaction());
    // Opens a transaction through a row that is not committed, to see whether the search that
    // follows leaves it alone.
    exec(fm.ctx.osOracle, "insert into AUD_L1 (x) values (1)");
    ASSERT_TRUE(fm.ctx.osOracle.InTransaction());
    EXPECT_EQ(fm.ctx.FindAuditDatabase("DARV"), "Z");
    EXPECT_TRUE(fm.ctx.osOracle.InTransaction());
    // The row is still visible, so the search did not roll back. InTransaction() alone could not
    // tell this from a new transaction.
    EXPECT_EQ(value(fm.ctx.osOracle, "select count(*) from AUD_L1"), "1");
    // Ends the test's own transaction before the session is used for a new log-on.
    fm.ctx.osOracle.Rollback();

    // The log-on sequence records it.
    answer({logonAs("DARV")});
    fm.mmConnectClick();
    EXPECT_EQ(fm.ctx.p_hostAudit, "Z");
}

} // namespace
} // namespace tavo::test

namespace tavo::test {
namespace {

TEST_F(LogonTest, ShowingTheWindowActivatesItAndAsksForTheLogon)
{
    TfmMain fm("");
    answer({logonAs("DARV")});
    fm.show();
    // Activation arrives as an event after show(), so this waits with the event loop running
    // instead of comparing at once.
    QTRY_COMPARE(dialogs, 1);
    ASSERT_TRUE(fm.ctx.osOracle.Connected());
    // The window is active again once the dialog has closed: nothing more.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(fm.windowTitle().startsWith("PL/SQL Editor  DARV@"));
    fm.close();
    EXPECT_TRUE(fm.formClosed);
    // Closing the window also ends its session.
    EXPECT_FALSE(fm.ctx.osOracle.Connected());
}

TEST_F(LogonTest, AutomaticLogonRunsOnTheTimerAndCannotSave)
{
    TfmMain fm("");
    // Nobody types in this test, so the password has to be in ctx before the dialog opens.
    fm.ctx.connPassword = StandinDatabase::password("DARV");
    fm.ctx.pAutoG = true;
    // Both start with the opposite of what is expected, so a responder that never ran would fail
    // the checks.
    bool saveEnabled = true, timerOn = false;
    // Installed directly and not through answer(), since the responder presses nothing and only
    // waits for the dialog's timer.
    workbench::setConnectResponder([&](TfmConnect &d) {
        ++dialogs;
        saveEnabled = d.cbConnect->isEnabled();
        timerOn = d.tiAuto->isActive();
        EXPECT_EQ(d.tiAuto->interval(), 1000);
        QSignalSpy fired(d.tiAuto, &QTimer::timeout);
        // wait() runs the event loop, which lets the one-second timer fire and the log-on happen
        // while the responder is still active. Five seconds is the upper limit, not the usual
        // duration.
        ASSERT_TRUE(fired.wait(5000));
        EXPECT_FALSE(d.tiAuto->isActive());
    });
    fm.FormActivate();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(saveEnabled);
    EXPECT_TRUE(timerOn);
    EXPECT_TRUE(fm.ctx.osOracle.Connected());
    // Cleared after use, so a later dialog waits for the user again.
    EXPECT_FALSE(fm.ctx.pAutoG);
}

TEST_F(LogonTest, DialogOfAnotherSessionLeavesTheMainWindowAlone)
{
    TfmMain fm("");
    fm.ctx.connUser = "DARV";
    fm.ctx.connServer = db.alias();
    fm.ctx.connPassword = StandinDatabase::password("DARV");
    ora::TOracleSession own;
    QWidget sheet;
    // The first part of the sheet's caption. After the log-on the dialog appends user and alias in
    // brackets to it.
    sheet.setProperty("sCaption", "WorkSheet 1");
    // Opens the dialog the way another form does: with its own session and form instead of the
    // main window's. The responder is replaced for each call.
    const auto open = [&](const std::function<void(TfmConnect &)> &act) {
        TfmConnect d(fm.ctx);
        d.doaOracle = &own;
        d.connForm = &sheet;
        workbench::setConnectResponder(act);
        return d.execute();
    };
    EXPECT_EQ(open([](TfmConnect &d) { d.btExit->click(); }), QDialog::Rejected);
    // Exit in the main window's dialog ends the program; here it only cancels, so no termination
    // may be requested.
    EXPECT_FALSE(fm.ctx.terminateRequested);
    EXPECT_FALSE(own.Connected());

    // Connect is pressed without typing: user, password and alias come from ctx, filled in above.
    EXPECT_EQ(open([](TfmConnect &d) { d.btConnect->click(); }), QDialog::Accepted);
    EXPECT_TRUE(own.Connected());
    EXPECT_FALSE(fm.ctx.osOracle.Connected());
    EXPECT_EQ(sheet.windowTitle(), "WorkSheet 1  (DARV@" + db.alias() + ")");
}

TEST_F(LogonTest, CloseTimerClosesTheWindow)
{
    TfmMain fm("");
    answer({logonAs("DARV")});
    fm.FormActivate();
    // Started by hand; the test is about what the timer does when it fires, not about who starts
    // it.
    fm.tiCloseForm->start();
    QSignalSpy fired(fm.tiCloseForm, &QTimer::timeout);
    ASSERT_TRUE(fired.wait(5000));
    EXPECT_TRUE(fm.formClosed);
    // The timer is stopped as well, so it does not fire again on a closed window.
    EXPECT_FALSE(fm.tiCloseForm->isActive());
}

} // namespace
} // namespace tavo::test

namespace tavo::test {
namespace {

TEST_F(LogonTest, LargeRollbackSegmentSwitchAndItsReturnAtClosing)
{
    // Asks in the window's session, so it can be used only while that window is logged on.
    const auto status = [&](TfmMain &fm) {
        return value(fm.ctx.osOracle, "select status from dba_rollback_segs where segment_name = 'LARGERB'");
    };
    {
        TfmMain fm("");
        answer({logonAs("DARV")});
        fm.FormActivate();
        QAction *item = fm.action("mmActivateLargeRB");
        item->trigger();
        EXPECT_TRUE(item->isChecked());
        EXPECT_EQ(status(fm), "ONLINE");
        EXPECT_EQ(messages, QStringList{"LARGERB :ONLINE"});

        // A segment that does not exist: the error, and the mark stays.
        messages.clear();
        // The item is still checked, so triggering it again tries to take a segment OFFLINE, this
        // time one that does not exist.
        fm.ctx.currLargeRBName = "NOSUCH";
        item->trigger();
        EXPECT_TRUE(item->isChecked());
        EXPECT_EQ(messages, QStringList{"ERROR ON PUTING NOSUCH OFFLINE"});

        // A command run left it online: closing switches it off.
        fm.ctx.currLargeRBName = "LARGERB";
        // Set by hand to the state a command run leaves behind. Closing must see it, put the
        // segment OFFLINE and set the value back to "N".
        fm.ctx.currLargeRB = "D";
        messages.clear();
        fm.close();
        EXPECT_EQ(fm.ctx.currLargeRB, "N");
        EXPECT_FALSE(item->isChecked());
        EXPECT_EQ(messages, QStringList{"LARGERB :OFFLINE"});
    }
    // The window's session ended with the close, so the lasting state is read through a separate
    // one.
    ora::TOracleSession check;
    check.LogOn("DARV", StandinDatabase::password("DARV"), db.alias());
    EXPECT_EQ(value(check, "select status from dba_rollback_segs where segment_name = 'LARGERB'"), "OFFLINE");

    // The business schema refuses: nothing happens, nothing is shown.
    superExec(db, "INSERT INTO darv.pr107par (sifra107, attr_007, val1_107, stat_107) "
                  "VALUES (900, 'CANUSELARGERB', 'N', '1')");
    TfmMain fm("");
    answer({logonAs("DARV")});
    fm.FormActivate();
    messages.clear();
    fm.action("mmActivateLargeRB")->trigger();
    EXPECT_FALSE(fm.action("mmActivateLargeRB")->isChecked());
    EXPECT_EQ(status(fm), "OFFLINE");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LogonTest, SlovenianDialogAndMessages)
{
    setting("CURR_LANGUAGE", "SLO");
    TfmMain fm("");
    QStringList captions;
    answer({[&](TfmConnect &d) {
                // Reads the captions before the failing log-on; the dialog stays open between the
                // two steps.
                captions << d.laUser->text() << d.laPassword->text() << d.laDatabase->text() << d.cbConnect->text()
                         << d.btConnect->text() << d.btExit->text();
            },
            type("DARV", "wrong")});
    fm.FormActivate();
    EXPECT_EQ(captions, (QStringList{"Uporabnik:", "Geslo:", "Baza:", "Shrani:", "Prijava", "Izhod"}));
    // The same two messages as in the English test, refused attempt first and missing rights
    // second, now in Slovenian.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith("NEDOVOLJEN DOSTOP \r\n\r\nORA-01017: ")) << messages[0].toStdString();
    EXPECT_EQ(messages[1], "Preveri  SELECT ANY DICTIONARY(OD 10G)  ali  SELECT ANY TABLE(DO 10G)  pravico !");
}

TEST_F(LogonTest, AuditLinkWithoutReachableTablesFallsBackToTheLocalCount)
{
    // A link row whose host names no link (or is not a link name at all):
    // the count fails, counts 0, and the local tables decide.
    TfmMain fm("");
    answer({logonAs("DARV")});
    fm.FormActivate();
    for (int i = 1; i <= 6; ++i)
        exec(fm.ctx.osOracle, QString("create table AUD_T%1 (x number)").arg(i));
    // The first host is a well-formed link name without a link behind it, the second is not a name
    // at all. Both must end the same way.
    for (const char *host : {"AUDITDB", "AUDITDB where 1=1 --"}) {
        // Writes the dictionary row directly, since the host has to be free text. The delete first
        // keeps it to one row per round.
        superExec(db, QString("DELETE FROM sys.ora_db_link; INSERT INTO sys.ora_db_link (owner, db_link, username, "
                              "host) VALUES ('DARV', 'TAVOAUDT', 'AUDITOR', '%1')")
                          .arg(host));
        EXPECT_EQ(fm.ctx.FindAuditDatabase("DARV"), "L") << host;
        EXPECT_EQ(fm.ctx.p_hostAuditUpor, "AUDITOR");
        // The host is kept as it stands in the row even when the count through it failed.
        EXPECT_EQ(fm.ctx.p_hostAuditHost, host);
        EXPECT_FALSE(fm.ctx.osOracle.InTransaction());
    }
    // Only DARV looks for the link.
    answer({logonAs("TAVO_UTIL")});
    fm.mmConnectClick();
    fm.ctx.FindAuditDatabase("TAVO_UTIL");
    // DARV's link row is still there, so the empty value shows that the search for another user
    // skips it and clears what the earlier search had stored.
    EXPECT_EQ(fm.ctx.p_hostAuditUpor, "");
}

} // namespace
} // namespace tavo::test

namespace tavo::test {
namespace {

TEST_F(LogonTest, ServerVersionFromTheToolsParameterWins)
{
    // A version entered in the tool's own parameter table. It replaces the 10.2.0.1.0 that the
    // other tests get from the server.
    superExec(db, "INSERT INTO tavo_util.velkorasys (syssprem, sysvred, sysopis) "
                  "VALUES ('OracleVersion', '9.2.0.8', 'set by hand')");
    TfmMain fm("");
    answer({logonAs("DARV")});
    fm.FormActivate();
    EXPECT_EQ(fm.ctx.ORACLEVersion, "9");
    // The second part of the split version, shown in brackets in the menu text below.
    EXPECT_EQ(fm.ctx.ORACLEVersionDod, "2");
    EXPECT_EQ(fm.ctx.ORACLEVersionAll, "9.2.0.8");
    EXPECT_EQ(fm.windowTitle(), "PL/SQL Editor  DARV@" + db.alias() + "  Oracle:9.2.0.8" + fm.ctx.p_verzijaPLSQL);
    EXPECT_EQ(fm.miVersion->text(), "Version : 9.2.0.8(2)");
}

} // namespace
} // namespace tavo::test
