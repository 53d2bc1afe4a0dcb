// The audit and analysis job forms against the stand-in: opened through the
// main window's commands, driven through their buttons; the jobs they submit
// run in the stand-in's job queue, awaited by polling with a deadline.
#include "tests/utilities/utility_fixture.h"
#include "utilities/jobs/audit.h"
#include "utilities/jobs/tavoanalyze.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace tavo::test {
namespace {

using utilities::TfmAly;
using utilities::TfmAudit;

// The audited business tables: KUPCI with its trigger, ARTIKLI with its
// trigger switched off, RACUNI with an audit table and no trigger.
const char *const kAuditedTables =
    "CREATE TABLE tavo_audit.aud_kupci (akcija varchar(1), kdaj timestamp(0), uporabnik varchar(30), vrstica varchar(4000),\n"
    "                                    streznik numeric(10));\n"
    "CREATE TABLE tavo_audit.aud_artikli (LIKE tavo_audit.aud_kupci);\n"
    "CREATE TABLE tavo_audit.aud_racuni (LIKE tavo_audit.aud_kupci);\n"
    "ALTER TABLE tavo_audit.aud_kupci OWNER TO tavo_audit;\n"
    "ALTER TABLE tavo_audit.aud_artikli OWNER TO tavo_audit;\n"
    "ALTER TABLE tavo_audit.aud_racuni OWNER TO tavo_audit;\n"
    "GRANT SELECT ON ALL TABLES IN SCHEMA tavo_audit TO PUBLIC;\n"
    "GRANT INSERT, UPDATE ON ALL TABLES IN SCHEMA tavo_audit TO darv;\n"
    "CREATE TABLE darv.kupci (id numeric(10) PRIMARY KEY, naziv varchar(40));\n"
    "CREATE TABLE darv.artikli (id numeric(10) PRIMARY KEY, naziv varchar(40));\n"
    "CREATE TABLE darv.racuni (id numeric(10) PRIMARY KEY, znesek numeric(12, 2));\n"
    "INSERT INTO darv.kupci VALUES (1, 'Kupec 1'), (2, 'Kupec 2');\n"
    "INSERT INTO darv.artikli VALUES (1, 'Artikel 1');\n"
    "INSERT INTO darv.racuni VALUES (1, 10.5);\n"
    "ALTER TABLE darv.kupci OWNER TO darv;\n"
    "ALTER TABLE darv.artikli OWNER TO darv;\n"
    "ALTER TABLE darv.racuni OWNER TO darv;\n"
    "GRANT SELECT, INSERT, UPDATE, DELETE ON darv.kupci, darv.artikli, darv.racuni TO PUBLIC;\n"
    "CREATE TRIGGER audit_kupci AFTER INSERT OR UPDATE OR DELETE ON darv.kupci FOR EACH ROW EXECUTE FUNCTION darv.audit_row();\n"
    "CREATE TRIGGER audit_artikli AFTER INSERT OR UPDATE OR DELETE ON darv.artikli FOR EACH ROW\n"
    "    EXECUTE FUNCTION darv.audit_row();\n"
    "ALTER TABLE darv.artikli DISABLE TRIGGER audit_artikli;\n";

class JobFormsTest : public UtilityFormsTest
{
protected:
    void SetUp() override
    {
        UtilityFormsTest::SetUp();
        // Plain CREATE TABLE statements would fail on tables that are there already, so the set is
        // built only when KUPCI is missing. The test that switches the triggers and changes the
        // Auditing parameter puts them back for that reason.
        if (sup("select count(*) from dba_tables where owner = 'DARV' and table_name = 'KUPCI'") == "0")
            superExec(kAuditedTables);
    }
    // The shutdown message goes first, because the DELETE on the queue spares a job that a process
    // is running. reset_buffer drops whatever the session had packed before, so the message holds
    // SHUTDOWN alone; 5 is the time in seconds the send may wait. Then the forms go before the
    // main window they were opened from.
    void TearDown() override
    {
        // A running audit server is told to stop before its database goes.
        superExec("DO $$ BEGIN IF EXISTS (SELECT FROM sys.ora_job WHERE upper(what) LIKE '%PCKAUDITSERVER%') THEN "
                  "PERFORM dbms_pipe.reset_buffer(); PERFORM dbms_pipe.pack_message('SHUTDOWN'::text); "
                  "PERFORM dbms_pipe.send_message(\"darv$pckauditklient\".pipename(), 5); END IF; END $$");
        qDeleteAll(forms<TfmAudit>());
        qDeleteAll(forms<TfmAly>());
        fm.reset();
        superExec("DELETE FROM sys.ora_job WHERE this_pid IS NULL");
        UtilityFormsTest::TearDown();
    }

    // A user of the test's own; withRight grants EXECUTE ANY PROCEDURE.
    QString jobUser(const QString &suffix, bool withRight, const QStringList &more = {})
    {
        // Each such user may read the dictionary, which the form's job query needs. An entry of
        // more is a grant without its receiver: GRANT ANALYZE ANY becomes GRANT ANALYZE ANY TO and
        // the user's name.
        const QString u = makeUser(suffix);
        QStringList grants{"GRANT SELECT ANY DICTIONARY TO " + u};
        if (withRight)
            grants << "GRANT EXECUTE ANY PROCEDURE TO " + u;
        for (const QString &g : more)
            grants << g + " TO " + u;
        execAs("SYSTEM", pw("SYSTEM"), grants);
        return u;
    }
    // The marker is a LIKE pattern matched against upper-cased text, so it must be in upper case
    // itself. The count covers the jobs of all users and comes back as text.
    QString jobsOf(const QString &marker)
    {
        return sup("select count(*) from dba_jobs where upper(what) like '" + marker + "'");
    }
    // ALL_TRIGGERS shows another owner's triggers to whom may make them.
    void seeDarvTriggers(const QString &user)
    {
        superExec("GRANT TRIGGER ON darv.kupci, darv.artikli TO " + user.toLower());
    }
};

TEST_F(JobFormsTest, AuditServerStartsAsAJobRunsAndStopsThroughItsPipe)
{
    const QString u = jobUser("A", true);
    logOnAs(u);
    // Set before the form opens, because opening it passes the user to the audit package when
    // several installations are on.
    fm->ctx.currMoreInstall = true;
    TfmAudit &f = open<TfmAudit>("mmAudit");
    EXPECT_EQ(f.windowTitle(), "AUDITING");
    // Package state belongs to one session, so it is asked through the main window's session and
    // not through sup.
    EXPECT_EQ(value(fm->ctx.osOracle, "select DARV.PCKAUDITKLIENT.getAuditUser from dual"), u);
    EXPECT_TRUE(f.job.dbeJob->text().isEmpty());

    f.btStart->click();
    EXPECT_EQ(messages, QStringList{"POTRDI ZAGON AUDIT SERVERJA !"});
    EXPECT_EQ(sup("select what from all_jobs where log_user = '" + u + "'"),
              "begin DARV.pckAuditServer.server; end;");
    EXPECT_EQ(f.job.dbeUser->text(), u);
    EXPECT_EQ(f.job.dbeWhat->text(), "begin DARV.pckAuditServer.server; end;");
    const QString jobNo = f.job.dbeJob->text();
    ASSERT_FALSE(jobNo.isEmpty());
    // The queue starts the job in its own time, so the test polls. The SID is read while the job
    // runs and kept, because the row in dba_jobs_running is gone once the server has ended.
    ASSERT_TRUE(within([&] { return sup("select count(*) from dba_jobs_running where job = " + jobNo) == "1"; }));
    const QString sid = sup("select sid from dba_jobs_running where job = " + jobNo);
    EXPECT_EQ(sup("select count(*) from v$session where sid = " + sid), "1");

    // A second start while the job exists: the start error, still one job.
    messages.clear();
    // The question comes before the attempt, so a refused start leaves two messages: the question,
    // then the error.
    f.btStart->click();
    EXPECT_EQ(messages, (QStringList{"POTRDI ZAGON AUDIT SERVERJA !", "Cannot start audit server !"}));
    EXPECT_EQ(jobsOf("%PCKAUDITSERVER.SERVER%"), "1");

    // The stop: the server's session ends and the job (no interval) leaves.
    messages.clear();
    f.btStop->click();
    EXPECT_EQ(messages, QStringList{"POTRDI USTAVITEV AUDIT SERVERJA !"});
    // The job row and the session may vanish at different moments, so each is awaited on its own.
    // The refresh then reads the job row again and finds none.
    ASSERT_TRUE(within([&] { return jobsOf("%PCKAUDITSERVER.SERVER%") == "0"; }));
    ASSERT_TRUE(within([&] { return sup("select count(*) from v$session where sid = " + sid) == "0"; }));
    f.btJobRefresh->click();
    EXPECT_TRUE(f.job.dbeJob->text().isEmpty());

    // With no server the stop block raises: the stop error.
    messages.clear();
    f.btStop->click();
    EXPECT_EQ(messages, (QStringList{"POTRDI USTAVITEV AUDIT SERVERJA !", "Cannot stop audit server !"}));
}

TEST_F(JobFormsTest, StartNeedsTheRightUnlessDarv)
{
    const QString u = jobUser("N", false);
    logOnAs(u);
    EXPECT_FALSE(fm->ctx.currMoreInstall);
    TfmAudit &f = open<TfmAudit>("mmAudit");
    // Outside several installations no audit user is set.
    EXPECT_EQ(value(fm->ctx.osOracle, "select nvl(DARV.PCKAUDITKLIENT.getAuditUser, '-') from dual"), "-");
    // The right is checked before the question is asked: the refusal is the sole message and
    // nothing is queued.
    f.btStart->click();
    EXPECT_EQ(messages, QStringList{"User " + u + " need EXECUTE ANY PROCEDURE privilegee"});
    EXPECT_EQ(jobsOf("%PCKAUDITSERVER.SERVER%"), "0");

    // DARV passes without the query: DBA_SYS_PRIVS is not readable here, and
    // the analysis starts all the same.
    fm.reset();
    logOnAs("DARV", pw("DARV"));
    TfmAly &a = open<TfmAly>("mmAnalyzeTable");
    // This query would fail if it ran, as its view does not exist. A started job with the question
    // as the sole message shows that DARV skips it.
    a.job.quGrant.SetSQL("select count(*) stevilo from no_such_view");
    a.btStart->click();
    EXPECT_EQ(messages, QStringList{"POTRDI ZAGON TAVO_ANALYZE !"});
    EXPECT_EQ(a.job.dbeUser->text(), "DARV");
    EXPECT_EQ(a.job.dbeWhat->text(), "begin TAVO_UTIL.TAVO_ANALYZE; end;");
    ASSERT_TRUE(within([&] { return jobsOf("%TAVO_ANALYZE%") == "0"; }));
}

TEST_F(JobFormsTest, AnalysisJobAnalysesTheDarvTables)
{
    // The stand-in runs ANALYZE with the job user's rights, not the
    // procedure owner's: the user holds ANALYZE ANY.
    const QString u = jobUser("Y", true, {"GRANT ANALYZE ANY"});
    logOnAs(u);
    // A table never analysed gives a dash, so a first analysis counts as a change as well as a
    // later one.
    const QString before = sup("select nvl(to_char(last_analyzed, 'YYYYMMDDHH24MISS'), '-') from dba_tables "
                               "where owner = 'DARV' and table_name = 'KUPCI'");
    TfmAly &f = open<TfmAly>("mmAnalyzeTable");
    EXPECT_EQ(f.windowTitle(), "Analyze");
    // Nothing is read before the first Refresh, start or stop.
    EXPECT_FALSE(f.job.quJobs.Active());
    // A refused question must leave the queue empty. The answer is set back to yes for the rest of
    // the test.
    answerYes = false;
    f.btStart->click();
    EXPECT_EQ(jobsOf("%TAVO_ANALYZE%"), "0");
    answerYes = true;
    messages.clear();
    f.btStart->click();
    EXPECT_EQ(messages, QStringList{"POTRDI ZAGON TAVO_ANALYZE !"});
    EXPECT_TRUE(f.job.quJobs.Active());
    // The analysis runs in the background, so its date is read after the job has left the queue.
    ASSERT_TRUE(within([&] { return jobsOf("%TAVO_ANALYZE%") == "0"; }));
    EXPECT_NE(sup("select nvl(to_char(last_analyzed, 'YYYYMMDDHH24MISS'), '-') from dba_tables "
                  "where owner = 'DARV' and table_name = 'KUPCI'"),
              before);
}

TEST_F(JobFormsTest, StopJobOnlyByItsCreator)
{
    const QString u = jobUser("S", true);
    logOnAs(u);
    // A job of another user, waiting for tomorrow.
    superExec("INSERT INTO sys.ora_job (job, log_user, priv_user, schema_user, next_date, what) VALUES "
              "(nextval('sys.ora_job_seq'), 'TAVO_UTIL', 'TAVO_UTIL', 'TAVO_UTIL', localtimestamp(0) + interval '1 day', "
              "'begin TAVO_UTIL.TAVO_ANALYZE; end;')");
    TfmAly &f = open<TfmAly>("mmAnalyzeTable");
    f.btStopJob->click();   // no row read yet: nothing happens
    EXPECT_TRUE(messages.isEmpty());
    // Until this read the form knows of no job, which is why the click above stayed silent.
    f.btJobRefresh->click();
    EXPECT_EQ(f.job.dbeUser->text(), "TAVO_UTIL");
    // With the row deleted, a fresh read would find no job at all. That the refusal still comes,
    // and TAVO_UTIL stays on show, proves that the creator is taken from the row last read. The
    // check also comes before the question, which is not among the messages.
    superExec("DELETE FROM sys.ora_job");
    f.btStopJob->click();
    EXPECT_EQ(messages, QStringList{"JOB CAN BE STOP ONLY BY USER, WHO CREATE IT !"});
    EXPECT_EQ(f.job.dbeUser->text(), "TAVO_UTIL");   // not refreshed

    // The creator's own waiting job: removed.
    execAs(u, userPw(u), {"declare j number; begin dbms_job.submit(j, 'begin TAVO_UTIL.TAVO_ANALYZE; end;', "
                          "sysdate + 1); commit; end;"});
    // The job was submitted for tomorrow, so it stays queued while the test works on it, and
    // committed, so the form's session can see it.
    f.btJobRefresh->click();
    EXPECT_EQ(f.job.dbeUser->text(), u);
    messages.clear();
    f.btStopJob->click();
    EXPECT_EQ(messages, (QStringList{"STOP THE JOB? ", "JOB STOPPED !"}));
    EXPECT_TRUE(f.job.dbeJob->text().isEmpty());
    EXPECT_EQ(jobsOf("%TAVO_ANALYZE%"), "0");

    // A job removed in between: the removal fails, the row is read again.
    execAs(u, userPw(u), {"declare j number; begin dbms_job.submit(j, 'begin TAVO_UTIL.TAVO_ANALYZE; end;', "
                          "sysdate + 1); commit; end;"});
    f.btJobRefresh->click();
    ASSERT_FALSE(f.job.dbeJob->text().isEmpty());
    // The form still shows the job, so its creator passes the check and the question is asked; the
    // removal then fails for want of the row. The form reads again after a failure too, which
    // empties the fields.
    superExec("DELETE FROM sys.ora_job");
    messages.clear();
    f.btStopJob->click();
    EXPECT_EQ(messages, (QStringList{"STOP THE JOB? ", "JOB IS NOT STOPED !"}));
    EXPECT_TRUE(f.job.dbeJob->text().isEmpty());
}

TEST_F(JobFormsTest, AuditTablesTriggersAndTheirSwitching)
{
    // Another schema with a trigger of the same name: only the listed
    // owner's trigger is switched.
    const QString u = jobUser("T", false, {"GRANT ALTER ANY TRIGGER"});
    const QString schema = u.toLower();
    superExec("CREATE TABLE " + schema + ".artikli (id numeric); ALTER TABLE " + schema + ".artikli OWNER TO " + schema +
              "; CREATE TRIGGER audit_artikli AFTER INSERT ON " + schema +
              ".artikli FOR EACH ROW EXECUTE FUNCTION darv.audit_row(); ALTER TABLE " + schema +
              ".artikli DISABLE TRIGGER audit_artikli");
    // Seeing DARV's triggers and switching them are separate rights: this grant shows them, while
    // ALTER ANY TRIGGER, given above, allows the switch.
    seeDarvTriggers(u);
    logOnAs(u);
    TfmAudit &f = open<TfmAudit>("mmAudit");
    // One line per audit table: its name, the audited table and the trigger with its state. RACUNI
    // ends after the audit table's name, as it has no trigger.
    EXPECT_EQ(f.meAudit->toPlainText(),
              "TAVO_AUDIT.AUD_ARTIKLI\t\tARTIKLI\t\ttrigger:AUDIT_ARTIKLI (DISABLED)\n"
              "TAVO_AUDIT.AUD_KUPCI\t\tKUPCI\t\ttrigger:AUDIT_KUPCI (ENABLED)\n"
              "TAVO_AUDIT.AUD_RACUNI");
    // The one enabled trigger is that of KUPCI. The two disabled are DARV's AUDIT_ARTIKLI and its
    // namesake in the user's own schema, so the counts take in a trigger the text above has no
    // line for.
    EXPECT_EQ(f.laEnabledTriggers->text(), "1");
    EXPECT_EQ(f.laDisabledTriggers->text(), "2");
    EXPECT_EQ(f.cbAudit->currentText(), "FALSE");

    f.btEnableTrigg->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(f.laEnabledTriggers->text(), "3");
    // A count of zero shows as an empty text, not as 0.
    EXPECT_EQ(f.laDisabledTriggers->text(), "");
    EXPECT_EQ(sup("select status from dba_triggers where owner = 'DARV' and trigger_name = 'AUDIT_ARTIKLI'"), "ENABLED");
    // All enabled: nothing to execute, the same counts.
    f.btEnableTrigg->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(f.laEnabledTriggers->text(), "3");

    f.btDisableTrigg->click();
    EXPECT_EQ(f.laDisabledTriggers->text(), "3");
    EXPECT_EQ(f.laEnabledTriggers->text(), "");
    // Brings back the state the tables were created with, KUPCI on and ARTIKLI off, for a later
    // test that finds them in place.
    superExec("ALTER TABLE darv.kupci ENABLE TRIGGER audit_kupci");

    // The parameter: changed and committed; the rows of other names, LogDirPath among them, as they were.
    const auto others = [&] {
        // The rows become one text in a fixed order, so a change in them shows as a difference.
        // The dash replaces a null value, which would otherwise make the whole piece null and drop
        // it from string_agg.
        return sup("select string_agg(sifra107 || ':' || attr_007 || '=' || coalesce(val1_107, '-'), ',' "
                   "order by sifra107) from darv.pr107par where attr_007 <> 'Auditing'");
    };
    const QString untouched = others();
    ASSERT_TRUE(untouched.contains("LogDirPath=")) << untouched.toStdString();
    f.cbAudit->setCurrentText("TRUE");
    f.btChangeAudit->click();
    EXPECT_EQ(sup("select val1_107 from darv.pr107par where attr_007 = 'Auditing'"), "TRUE");
    EXPECT_EQ(others(), untouched);
    superExec("UPDATE darv.pr107par SET val1_107 = 'FALSE' WHERE attr_007 = 'Auditing'");
}

TEST_F(JobFormsTest, TriggerTheUserMayNotAlterStopsTheLoop)
{
    const QString u = jobUser("R", false);
    // The user now sees the triggers but holds no right to alter them, so the switch gets as far
    // as the server and is refused there.
    seeDarvTriggers(u);
    logOnAs(u);
    TfmAudit &f = open<TfmAudit>("mmAudit");
    EXPECT_EQ(f.laDisabledTriggers->text(), "1");
    // A recount would give 1 again and look like no recount, so the label gets a marker text that
    // a new count would overwrite.
    f.laDisabledTriggers->setText("shown");
    f.btEnableTrigg->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ORA-01031")) << messages[0].toStdString();
    EXPECT_EQ(f.laDisabledTriggers->text(), "shown");   // no new counts
    EXPECT_EQ(sup("select status from dba_triggers where owner = 'DARV' and trigger_name = 'AUDIT_ARTIKLI'"),
              "DISABLED");
}

TEST_F(JobFormsTest, UnreadableJobViewShowsTheErrorAndTheFormStays)
{
    const QString u = makeUser("V");   // no dictionary rights: DBA_JOBS is closed
    logOnAs(u);
    TfmAly &f = open<TfmAly>("mmAnalyzeTable");
    f.btJobRefresh->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ORA-01031")) << messages[0].toStdString();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.job.dbeJob->text().isEmpty());
}

TEST_F(JobFormsTest, SlovenianCaptionsAndMessages)
{
    const QString u = jobUser("L", false);
    logOnAs(u);
    // The language has to be set before the form opens, as the captions are checked with nothing
    // done in between.
    fm->ctx.currLanguage = "SLO";
    TfmAudit &f = open<TfmAudit>("mmAudit");
    EXPECT_EQ(f.btStart->text(), "Start AUDITINGA");
    EXPECT_EQ(f.btStop->text(), "Stop AUDITINGA");
    EXPECT_EQ(f.btJobRefresh->text(), "Osveži");
    EXPECT_EQ(f.btStopJob->text(), "Nasilno ustavi");
    EXPECT_EQ(f.laParam->text(), "Audit parameter:");
    EXPECT_EQ(f.btChangeAudit->text(), "Spremeni");
    EXPECT_EQ(f.btRefresh->text(), "&Osveži");
    EXPECT_EQ(f.btExit->text(), "&Izhod");
    EXPECT_EQ(f.job.nizStartError, "AUDIT zagon NEUSPEŠEN !");
    EXPECT_EQ(f.job.nizStopError, "Ustavljanje auditiranja NEUSPEŠNO !");
    EXPECT_EQ(f.job.nizKillMess, "ALI ZARES NASILNO USTAVLJAŠ PROCESS?");
    EXPECT_EQ(f.job.nizKillUser, "PROCESS LAHKO USTAVI SAMO UPORABNIK, KI GA JE KREIRAL !");
    EXPECT_EQ(f.job.nizKillJobYes, "PROCES USTAVLJEN !");
    EXPECT_EQ(f.job.nizKillJobNo, "PROCES NI USTAVLJEN!");
    f.btStart->click();
    EXPECT_EQ(messages, QStringList{"Uporabnik " + u + " potrebuje EXECUTE ANY PROCEDURE pravico"});

    // This form has its own start caption and start error, while the message for the missing right
    // is the same as above; messages is therefore cleared before the click.
    TfmAly &a = open<TfmAly>("mmAnalyzeTable");
    EXPECT_EQ(a.btStart->text(), "&Zaženi analizo");
    EXPECT_EQ(a.btJobRefresh->text(), "Osveži");
    EXPECT_EQ(a.btStopJob->text(), "Nasilno ustavi");
    EXPECT_EQ(a.job.nizStartError, "Zagon analize NEUSPEŠEN !");
    messages.clear();
    a.btStart->click();
    EXPECT_EQ(messages, QStringList{"Uporabnik " + u + " potrebuje EXECUTE ANY PROCEDURE pravico"});
}

} // namespace
} // namespace tavo::test
