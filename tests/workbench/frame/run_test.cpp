// Unattended runs against the stand-in: the program started with a command
// line or a command file logs on by itself, drives the registered forms and
// closes (or stays open) as its commands decide.
#include "tests/workbench/run_fixture.h"

#include <QAction>
#include <QTimer>

namespace tavo::test {
namespace {

// The words come as separate arguments, with no command file and no CONNECT, yet the run is
// expected to log on as DARV by itself before the handler is called.
TEST_F(RunTest, ScriptOnTheCommandLineRunsTheModalFormThenCloses)
{
    // The folder is made as Sql while the command line says C:\SQL. The handler must receive
    // home() + "/Sql", so the drive is mapped to home() and the name takes the spelling found on
    // disk.
    ASSERT_TRUE(QDir(home()).mkpath("Sql"));
    QStringList got;
    bool formClosed = false;
    TfmMain &fm = start({"SCRIPT", "MYSCRIPT", "C:\\SQL"}, [&](TfmMain &w) {
        w.setRunCommand("SCRIPT", [&](const QStringList &args) {
            got = args;
            QDialog form;
            // The timer can only fire inside the event loop of exec(), so it must be set before
            // that call. Without it the modal form would wait for a user and the test would hang.
            QTimer::singleShot(0, &form, &QDialog::accept);
            form.exec();
            formClosed = true;
        });
    });
    EXPECT_EQ(logOns, QStringList{"DARV@" + db.alias()});
    EXPECT_EQ(got, (QStringList{"MYSCRIPT", home() + "/Sql"}));
    EXPECT_TRUE(formClosed);
    EXPECT_EQ(fm.ctx.currentScript, "MYSCRIPT");
    EXPECT_TRUE(closesByItself());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(RunTest, UserCodeAndAliasLogOnWithTheStoredOrTheFallbackPassword)
{
    // One user gets a stored password for this alias and the other gets none, so the cases below
    // can tell the two sources of a password apart.
    const QString withStored = makeUser("S"), without = makeUser("F");
    ASSERT_TRUE(common::TKript::shraniGeslo(db.alias(), withStored, "", userPw(withStored)));
    struct Case
    {
        QString user, code, fallback1;
        bool connects;
    } cases[] = {
        {withStored, "1", "wrong", true},       // the stored password wins
        {without, "1", userPw(without), true},  // none stored: fallback 1
        {without, "2", userPw(without), false}, // an empty fallback fails as a wrong password does
    };
    for (const Case &c : cases) {
        const std::string label = (c.user + " " + c.code).toStdString();
        // Fallback 1 is set in every case, also in the one that logs on with code 2. That case
        // therefore shows that code 2 does not borrow the password of code 1.
        fallback(1, c.fallback1);
        // Both lists belong to the fixture and keep growing from run to run, so what the previous
        // case left must go before the next start.
        logOns.clear();
        messages.clear();
        TfmMain &fm = start({c.user, c.code, db.alias()});
        if (c.connects) {
            EXPECT_EQ(logOns, QStringList{c.user + "@" + db.alias()}) << label << messages.join("|").toStdString();
            EXPECT_EQ(user(), c.user) << label;
            EXPECT_TRUE(closesByItself()) << label;
            EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        } else {
            EXPECT_TRUE(logOns.isEmpty()) << label;
            // This has to be an ASSERT, because first() on an empty list is not allowed.
            ASSERT_FALSE(messages.isEmpty()) << label;
            EXPECT_TRUE(messages.first().startsWith("ACCESS DENIED \r\n\r\nORA-01017")) << messages.first().toStdString();
            EXPECT_TRUE(fm.formClosed) << label; // the rights check ends a start without a session
        }
        fm.close();
    }
}

TEST_F(RunTest, CommandFileLogsOnFromItsFirstAndThirdLines)
{
    QStringList seen;
    // Three CONNECT lines are given, but only the first and the third may show up in logOns. The
    // one for NOBODY leaves neither a log-on nor a message.
    start({commandFile({"CONNECT DARV " + pw("DARV"), "CONNECT NOBODY X", "CONNECT TAVO_UTIL " + pw("TAVO_UTIL"),
                                      "LANGUAGE SLO", "   OWNER NOPE", "OWNER CUST1", "SHOWLOG KIND"})},
                        [&](TfmMain &w) {
                            // Slovenian from the start: the pre-scan ran before the captions.
                            EXPECT_EQ(w.action("mmConnect")->text(), "Prijava");
                            EXPECT_EQ(w.ctx.nizMain, "PL/SQL urejevalnik");
                            // The handler notes the session's user and the owner at the moment its
                            // line runs, which shows that the CONNECT and OWNER lines above it had
                            // already taken effect.
                            w.setRunCommand("SHOWLOG", [&](const QStringList &args) {
                                seen << args.join('|') << user() << w.ctx.currOwner;
                            });
                        });
    EXPECT_EQ(logOns, (QStringList{"DARV@" + db.alias(), "TAVO_UTIL@" + db.alias()}));
    EXPECT_EQ(seen, (QStringList{"KIND", "TAVO_UTIL", "CUST1"}));
    EXPECT_TRUE(closesByItself());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(RunTest, VersionRenamesTheCheckedFileAndChecksTablesWithoutWaiting)
{
    ASSERT_TRUE(QDir(home()).mkpath("ver"));
    writeFile(home() + "/ver/X.VER", "new");
    // An older X.COP is already there, so the rename of X.VER has to replace an existing file and
    // not just create one.
    writeFile(home() + "/ver/X.COP", "old");
    writeFile(home() + "/ver/y.ver", "other");
    QStringList calls;
    TfmMain &fm = start({commandFile({"CONNECT DARV " + pw("DARV"), "VERSION C:\\VER\\X DARV", "CHECK_TABLES NULL CUST",
                                      "OWNER AFTER", "VERSION C:\\VER\\Y"})},
                        [&](TfmMain &w) {
                            w.setRunCommand("VERSION", [&](const QStringList &args) {
                                calls << "VERSION " + args.join('|');
                                // The handler plays the check itself: it passes X.VER and fails
                                // y.ver. The run reads VersionOK afterwards to decide whether the
                                // file is renamed.
                                w.ctx.VersionOK = args.first().endsWith("X.VER");
                            });
                            w.setRunCommand("CHECK_TABLES", [&](const QStringList &args) {
                                calls << "CHECK_TABLES " + args.join('|') + " " + w.ctx.currOwner;
                            });
                        });
    // Missing arguments arrive as empty strings and ALL is added to VERSION. C:\VER\Y finds y.ver
    // despite its case, and NULL becomes an empty first argument. CHECK_TABLES still sees owner
    // DARV, since OWNER AFTER comes later in the file.
    EXPECT_EQ(calls, (QStringList{"VERSION " + home() + "/ver/X.VER|DARV|ALL", "CHECK_TABLES |CUST| DARV",
                                  "VERSION " + home() + "/ver/y.ver||ALL"}));
    EXPECT_EQ(fm.ctx.currOwner, "AFTER");
    EXPECT_FALSE(QFile::exists(home() + "/ver/X.VER"));
    QFile copy(home() + "/ver/X.COP");
    // X.COP must now hold "new", the content X.VER had, which proves a rename over the old copy.
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "new");
    // The failed check keeps its file and the program open.
    EXPECT_TRUE(QFile::exists(home() + "/ver/y.ver"));
    EXPECT_EQ(QDir(home() + "/ver").entryList(QDir::Files), (QStringList{"X.COP", "y.ver"}));
    EXPECT_TRUE(staysOpen());
}

TEST_F(RunTest, EachAliasOfInstanceTxtGetsAPassAndTheLastImportDecides)
{
    StandinDatabase db2;
    ASSERT_TRUE(db2.ok());
    // The empty line between the two aliases must not count as a pass; exactly two passes are
    // expected below.
    writeFile(progDir() + "/instance.txt", (db.alias() + "\r\n\r\n" + db2.alias() + "\r\n").toUtf8());
    const QString loader = progDir() + "/imp";
    // The loader script appends its arguments to a log, counts the lines and exits with 3 when the
    // count equals the number in the .fail file. With 1 in that file the first call fails and the
    // second succeeds; with 2 it is the other way round.
    writeFile(loader, "#!/bin/sh\necho \"$@\" >> \"$0.log\"\nn=$(wc -l < \"$0.log\")\n"
                      "[ \"$n\" -eq \"$(cat \"$0.fail\")\" ] && exit 3\nexit 0\n");
    QFile(loader).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setting("CURR_LOADER", loader);
    for (int failing : {1, 2}) {
        writeFile(loader + ".fail", QByteArray::number(failing));
        // The script counts its calls by the lines of this log, so the log must be gone before
        // each round or the count would not begin at 1.
        QFile::remove(loader + ".log");
        messages.clear();
        QStringList passes;
        TfmMain &fm = start({commandFile({"CONNECT DARV " + pw("DARV"), "SHOWLOG X", "IMPORT \"file=a b.dmp\""})},
                            [&](TfmMain &w) { w.setRunCommand("SHOWLOG", recorder(passes)); });
        EXPECT_EQ(passes, (QStringList{"X@" + db.alias(), "X@" + db2.alias()})) << failing;
        // One message per round is right, since just one of the two imports fails. The command
        // arrives in upper case and without its quotes.
        EXPECT_EQ(messages, QStringList{"NAPAČEN LOAD UKAZ: " + loader + " FILE=A B.DMP"}) << failing;
        QFile log(loader + ".log");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll(), "FILE=A B.DMP\nFILE=A B.DMP\n");
        // A failed first import is reported but forgotten once the second succeeds, so the program
        // closes. When the second fails, it stays open.
        if (failing == 1)
            EXPECT_TRUE(closesByItself());
        else
            EXPECT_TRUE(staysOpen());
        fm.close();
    }
}

TEST_F(RunTest, AnImportProgramThatCannotStartStopsTheRun)
{
    setting("CURR_LOADER", progDir() + "/no_such_loader");
    // Unlike a loader that runs and returns an error code, one that cannot be started ends the
    // list, so the OWNER line after it must not take effect.
    TfmMain &fm = start({commandFile({"CONNECT DARV " + pw("DARV"), "IMPORT X", "OWNER NOTREACHED"})});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("Ne morem štartati procesa.")) << messages.first().toStdString();
    EXPECT_NE(fm.ctx.currOwner, "NOTREACHED");
    EXPECT_TRUE(staysOpen());
}

TEST_F(RunTest, LargeSegmentIsOnlineForEachLineAndOfflineAtTheEnd)
{
    QStringList states;
    // Here fm is the fixture's pointer, not the local reference declared further down. The handler
    // calls this lambda while start() is still running, before that reference is bound.
    const auto status = [this] {
        return value(fm->ctx.osOracle, "select status from dba_rollback_segs where segment_name = 'LARGERB'");
    };
    // The first LARGERB line names the segment and the second does not, yet the segment must be
    // online for the SHOWLOG line after each of them.
    TfmMain &fm = start({commandFile({"CONNECT DARV " + pw("DARV"), "LARGERB ON LARGERB", "SHOWLOG A", "LARGERB ON",
                                      "SHOWLOG B"})},
                        [&](TfmMain &w) { w.setRunCommand("SHOWLOG", [&](const QStringList &) { states << status(); }); });
    EXPECT_EQ(states, (QStringList{"ONLINE", "ONLINE"}));
    EXPECT_EQ(status(), "OFFLINE");
    EXPECT_EQ(fm.ctx.currLargeRB, "N");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(closesByItself());
}

TEST_F(RunTest, LastVersionCheckWritesTheErrorFileAndEndsTheList)
{
    TfmMain &fm = start({commandFile({"CONNECT DARV " + pw("DARV"), "LASTVERSIONCHECK V1,V2", "OWNER NOTREACHED"})});
    QFile err(home() + "/prenos/tavo_sql.err");
    ASSERT_TRUE(err.open(QIODevice::ReadOnly));
    EXPECT_EQ(err.readAll(), "V1,V2\r\n");
    EXPECT_NE(fm.ctx.currOwner, "NOTREACHED");
    EXPECT_TRUE(closesByItself());

    // Not written: shown, and the program stays open.
    fm.close();
    err.remove();
    QDir(home() + "/prenos").removeRecursively();
    // A plain file in the place of the folder makes it impossible to create tavo_sql.err below it.
    writeFile(home() + "/prenos", "a file where the folder should be");
    messages.clear();
    TfmMain &again = start({commandFile({"CONNECT DARV " + pw("DARV"), "LASTVERSIONCHECK V1", "OWNER NOTREACHED"})});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(home() + "/prenos/tavo_sql.err")) << messages.first().toStdString();
    // The list ends here just as it does when the file was written; only staying open tells the
    // two outcomes apart.
    EXPECT_NE(again.ctx.currOwner, "NOTREACHED");
    EXPECT_TRUE(staysOpen());
}

TEST_F(RunTest, StoredLoginIsSavedReadAndClearedOnRequest)
{
    const QString u = makeUser("L");
    setting("CURR_SHRANI", "YRI4", common::ini::kMonitor);
    setting("CURR_USER", u);
    // The CONNECT line below names only the user, so the password has to come from this store.
    ASSERT_TRUE(common::TKript::shraniGeslo(db.alias(), u, "", userPw(u)));
    start({commandFile({"SAVELOGINDATA", "CONNECT " + u})}).close();
    EXPECT_EQ(logOns, QStringList{u + "@" + db.alias()}) << messages.join('|').toStdString();
    {
        // A fresh context can only know these values from what the first run saved, not from that
        // run's memory.
        workbench::TMainContext ctx;
        ctx.ReadLoginData();
        EXPECT_EQ(ctx.connUser, u);
        EXPECT_EQ(ctx.connPassword, userPw(u));
        EXPECT_EQ(ctx.connServer, db.alias());
    }

    setting("CURR_SHRANI", "N", common::ini::kMonitor);
    // The setting now names a different user, so a log-on as u in the second run can only come
    // from the saved login data.
    setting("CURR_USER", "TAVO_UTIL");
    logOns.clear();
    TfmMain &fm = start({commandFile({"USELOGINDATA", "CONNECT", "CLEARLOGINDATA"})});
    EXPECT_EQ(logOns, QStringList{u + "@" + db.alias()});
    EXPECT_TRUE(closesByItself());
    workbench::TMainContext ctx;
    // ReadLoginData leaves the field alone when nothing is saved. NOBODY surviving the call
    // therefore proves that CLEARLOGINDATA worked; otherwise u would replace it.
    ctx.connUser = "NOBODY";
    ctx.ReadLoginData();
    EXPECT_EQ(ctx.connUser, "NOBODY");
    Q_UNUSED(fm);
}

TEST_F(RunTest, AnUnreadableCommandFileIsNamedAndNothingRuns)
{
    TfmMain &fm = start({"@" + progDir() + "/none.cmd"});
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first(), "The command file cannot be read: " + progDir() + "/none.cmd");
    // The session is there although no command was read, so the failure to read the file does not
    // prevent the log-on.
    EXPECT_TRUE(fm.ctx.osOracle.Connected());
    EXPECT_TRUE(staysOpen());
}

TEST_F(RunTest, AFormCommandWithoutItsFormSaysSoAndKeepsTheProgramOpen)
{
    // No handler is registered for SHOWLOG here. The run reports that and carries on, so OWNER
    // REACHED still takes effect.
    TfmMain &fm = start({commandFile({"CONNECT DARV " + pw("DARV"), "SHOWLOG A", "OWNER REACHED"})});
    EXPECT_EQ(messages, QStringList{"SHOWLOG: not available in this build"});
    EXPECT_EQ(fm.ctx.currOwner, "REACHED");
    EXPECT_TRUE(staysOpen());
}

class AuditRunTest : public RunTest
{
protected:
    // DARV's link TAVOAUDT to the audit database as the user auditor, who
    // owns there as many AUD_ tables as asked.
    void auditLink(StandinDatabase &audit, const QString &auditor, int tables)
    {
        ora::TOracleSession darv;
        darv.LogOn("DARV", pw("DARV"), db.alias());
        // Two links are made to the same user and database, one under the fixed name and one named
        // after the audit database's alias.
        for (const QString &link : {QStringLiteral("TAVOAUDT"), audit.alias()}) {
            ora::TOracleQuery q;
            q.SetSession(&darv);
            q.SetSQL(QString("create database link %1 connect to %2 identified by \"%3\" using '%4'")
                         .arg(link, auditor, userPw(auditor), audit.alias()));
            q.Execute();
        }
        // An ASSERT in this lambda leaves only the lambda. A failed statement is recorded as a
        // failure, but auditLink goes on with the next one.
        const auto run = [](const std::string &conninfo, const QString &sql) {
            // The smart pointers release the connection and the result even when an ASSERT returns
            // early, the result before the connection.
            std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(conninfo.c_str()), &PQfinish);
            ASSERT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
            std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
            ASSERT_TRUE(PQresultStatus(r.get()) == PGRES_COMMAND_OK || PQresultStatus(r.get()) == PGRES_TUPLES_OK)
                << PQresultErrorMessage(r.get());
        };
        // The user must exist before the loop can connect as him. He creates the tables himself so
        // that he owns them.
        run(audit.superConninfo(), "SELECT sys.ora_ensure_user('" + auditor + "')");
        for (int i = 1; i <= tables; ++i)
            run(audit.conninfo(auditor, userPw(auditor)), QString("CREATE TABLE aud_z%1 (x numeric)").arg(i));
    }
};

TEST_F(AuditRunTest, AuditCodeEndsTheSessionOnTheAuditDatabaseAsTheLinksUser)
{
    StandinDatabase audit;
    ASSERT_TRUE(audit.ok());
    const QString auditor = makeUser("A");
    auditLink(audit, auditor, 6);
    fallback(5, userPw(auditor));
    {
        workbench::TMainContext ctx;
        // The CONNECT line below carries the code A in place of a password, so DARV's password is
        // saved beforehand for USELOGINDATA to pick up.
        ctx.SaveLoginData("DARV", pw("DARV"), db.alias());
    }
    TfmMain &fm = start({commandFile({"USELOGINDATA", "CONNECT DARV A " + db.alias()})});
    EXPECT_EQ(logOns, (QStringList{"DARV@" + db.alias(), auditor + "@" + audit.alias()}))
        << messages.join("|").toStdString();
    EXPECT_EQ(user(), auditor);
    EXPECT_EQ(fm.ctx.connServer, audit.alias());
    // The count goes through the program's own session. Finding the six tables made on the audit
    // database shows that the session really moved there.
    EXPECT_EQ(value(fm.ctx.osOracle, "select count(*) from user_tables where table_name like 'AUD_%'"), "6");
    EXPECT_TRUE(closesByItself());
    fm.close();
    superExec("DROP OWNED BY " + auditor.toLower() + " CASCADE");
}

TEST_F(AuditRunTest, AuditCodeWithoutAuditTablesClosesTheProgram)
{
    const QString u = makeUser("N");
    fallback(1, userPw(u));
    // The log-on itself succeeds with fallback 1, but this user owns no AUD_ tables, so the
    // program closes before the OWNER line.
    TfmMain &fm = start({commandFile({"CONNECT " + u + " A1 " + db.alias(), "OWNER NOTREACHED"})});
    EXPECT_EQ(logOns, QStringList{u + "@" + db.alias()});
    EXPECT_EQ(fm.ctx.p_hostAudit, "N");
    EXPECT_TRUE(fm.formClosed);
    EXPECT_NE(fm.ctx.currOwner, "NOTREACHED");
}

TEST_F(AuditRunTest, ConnectToTavoauditWithoutTheLinkEndsTheProgram)
{
    // auditLink is not called in this test, so DARV has no link TAVOAUDT. The second CONNECT must
    // end the run with the owner still X and without another entry in logOns.
    TfmMain &fm = start({commandFile({"CONNECT DARV " + pw("DARV"), "OWNER X",
                                      "CONNECT DARV " + pw("DARV") + " TAVOAUDT", "OWNER NOTREACHED"})});
    EXPECT_TRUE(fm.formClosed);
    EXPECT_EQ(fm.ctx.currOwner, "X");
    EXPECT_EQ(logOns, QStringList{"DARV@" + db.alias()});
}

} // namespace
} // namespace tavo::test

namespace tavo::test {
namespace {

TEST_F(RunTest, ResultNamesCarryTheTaxNumberOnlyAsPlainCharacters)
{
    // The value contains slashes and dots that could form a path. Each of the four becomes an
    // underscore, so 12/../34 appears in the file names as 12____34.
    superExec("UPDATE darv.pr107par SET val1_107 = '12/../34' WHERE attr_007 = 'aiOrganizationBPI'");
    ASSERT_TRUE(QDir(home()).mkpath("Rez"));
    QStringList calls;
    TfmMain &fm = start({commandFile({"CONNECT DARV " + pw("DARV"), "COMPARE C:\\REZ\\A.STR C:\\REZ\\B.STR",
                                      "SISTEM C:\\REZ\\X.TXT", "SISTEM", "IZVEDISQL C:\\REZ\\Q.SQL"})},
                        [&](TfmMain &w) {
                            for (const char *command : {"COMPARE", "SISTEM", "IZVEDISQL"})
                                w.setRunCommand(command, [&calls, command](const QStringList &args) {
                                    // The command is captured by value because the loop variable
                                    // changes, while calls is shared by the three handlers so that
                                    // their order is kept.
                                    calls << QString(command) + " " + args.join('|');
                                });
                        });
    const QString rez = home() + "/Rez/";
    // COMPARE puts its result in home(). SISTEM takes the folder of its argument, or home() when
    // it has none, and IZVEDISQL writes next to its script.
    EXPECT_EQ(calls, (QStringList{"COMPARE " + rez + "A.STR|" + rez + "B.STR|" + home() + "/DF12____34!.txt",
                                  "SISTEM " + rez + "SI12____34|" + rez + "SH12____34",
                                  "SISTEM " + home() + "/SI12____34|" + home() + "/SH12____34",
                                  "IZVEDISQL " + rez + "Q.SQL|" + rez + "QU12____34.txt"}));
    // The report header of the comparison names the organisation.
    EXPECT_EQ(fm.ctx.meVhod.value(0), QString(48, u'*'));
    EXPECT_TRUE(closesByItself());
}

// An error list that compiles one object a pass.
class CountingErrorList : public workbench::IRunErrorList
{
public:
    explicit CountingErrorList(int invalid) : m_invalid(invalid) {}
    void listInvalid(const QString &owner) override { calls << "list " + owner; }
    int invalidCount() const override { return m_invalid; }
    void compileAll() override
    {
        calls << "compile";
        // Each pass repairs one object, so the starting number decides whether three passes are
        // enough.
        --m_invalid;
    }
    void closeList() override { calls << "close"; }
    QStringList calls;

private:
    int m_invalid;
};

TEST_F(RunTest, ErrorsCompilesUpToThreeTimesAndClosesAnEmptyList)
{
    // Starting from 2, two passes reach 0 and the list is closed. Starting from 4, three passes
    // leave 1, so the list and the program stay open. AUDIT is not taken as an owner: the list is
    // still asked for DARV.
    struct Case
    {
        QString line;
        int invalid;
        QStringList calls;
        bool closes;
    } cases[] = {
        {"ERRORS", 2, {"list DARV", "compile", "compile", "close"}, true},
        {"ERRORS AUDIT", 0, {"list DARV", "close"}, true},
        {"ERRORS PLOMEK", 4, {"list PLOMEK", "compile", "compile", "compile"}, false},
    };
    for (const Case &c : cases) {
        // The run gets a plain pointer to this local object and the test keeps ownership, so the
        // list has to outlive the window, which is closed at the end of each turn.
        CountingErrorList list(c.invalid);
        TfmMain &fm = start({commandFile({"CONNECT DARV " + pw("DARV"), c.line})},
                            [&](TfmMain &w) { w.setRunErrorList([&list] { return &list; }); });
        EXPECT_EQ(list.calls, c.calls) << c.line.toStdString();
        EXPECT_EQ(c.closes ? closesByItself() : staysOpen(), true) << c.line.toStdString();
        fm.close();
    }
}

} // namespace
} // namespace tavo::test
