// Runs per installation against the stand-in: installations made for real
// (their own users, tables and register rows), each logged on to in turn, the
// command file rewritten for it, its outcome recorded in the register.
#include "common/exceptions.h"
#include "tests/workbench/run_fixture.h"

#include <QAction>

namespace tavo::test {
namespace {

// Fixture for command files that run once per registered installation. A test fills the register,
// starts the program with a file from muFile() and then compares recorded calls, register rows and
// messages.
class MultiRunTest : public RunTest
{
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        // The working directory belongs to the whole process, so the old one is remembered here
        // and restored in TearDown for the tests that follow.
        m_cwd = QDir::currentPath();
        QDir::setCurrent(progDir());
        // Marks this alias as having several installations; without the mark the same command file
        // runs just once, in the ordinary way.
        writeFile(progDir() + "/vecInstalacij", (db.alias() + "=TRUE\r\n").toUtf8());
        // The register holds the test's installations only.
        superExec("DELETE FROM tavo_util.tavo_inst_users; DELETE FROM tavo_util.tavo_instalations");
    }
    void TearDown() override
    {
        RunTest::TearDown();
        QDir::setCurrent(m_cwd);
    }
    // Writes the lines in the ANSI code page with CRLF ends and returns the argument that starts
    // the program with that file.
    QString muFile(const QStringList &lines)
    {
        writeFile(progDir() + "/MU_run.cmd", platform::toAnsi(lines.join("\r\n") + "\r\n"));
        return "@MU_run.cmd";
    }
    // Logs on anew for each call and so sees committed data only. It uses SYSTEM because it has to
    // read tables of several installations' users.
    QString asSystem(const QString &sql)
    {
        ora::TOracleSession s;
        s.LogOn("SYSTEM", pw("SYSTEM"), db.alias());
        return value(s, sql);
    }
    QString connectLine() const { return "CONNECT DARV " + pw("DARV") + " " + db.alias(); }

    QString m_cwd;
};

TEST_F(MultiRunTest, EachInstallationRunsAsItsOwnUsersAndRecordsItsStatus)
{
    // Installations one and two can be reached, three has a wrong password, four an unknown alias
    // and five a user name containing a quote. Each failure must leave the others unaffected.
    const Installation one = makeInstallation(1, db.alias());
    const Installation two = makeInstallation(2, db.alias());
    const Installation three = makeInstallation(3, db.alias(), "wrongpw");
    const Installation four = makeInstallation(4, "NOSUCHALIAS");
    superExec("INSERT INTO tavo_util.tavo_instalations (userindex, instance, user_darv, pass_darv, user_plomek, "
              "pass_plomek) VALUES (5, '" + db.alias() + "', 'X'' OR 1=1', 'p', 'PZ5', 'p')");
    QStringList scripts;
    TfmMain &fm = start({muFile({connectLine(), "SCRIPT S1 C:\\SQL"})}, [&](TfmMain &w) {
        w.setRunCommand("SCRIPT", [&](const QStringList &args) {
            scripts << args.first() + " " + user();
            ora::TOracleQuery q;
            q.SetSession(&w.ctx.osOracle);
            // The table has no owner in front, so the row lands in the logged-on user's own MU_T
            // and shows whose session ran the script.
            q.SetSQL("insert into MU_T (WHO, KDAJ) values (user, sysdate)");
            q.Execute();
            // Needed because the checks read through another session.
            w.ctx.osOracle.Commit();
            // Makes the second run count as failed although it went through to the end, which
            // should give "E" in place of "X".
            if (w.ctx.currUserIndex == 2)
                w.ctx.pExecuteScriptNapaka = true;
        });
    });
    EXPECT_TRUE(fm.ctx.currMoreInstall);
    EXPECT_EQ(scripts, (QStringList{"S1 " + one.darv, "S1 " + two.darv}));
    // One row, written by the owner of the table: a run under the wrong user would change either
    // the count or the name.
    for (const Installation &i : {one, two})
        EXPECT_EQ(asSystem("select count(*) || ':' || max(WHO) from " + i.darv + ".MU_T"), "1:" + i.darv);
    EXPECT_EQ(asSystem("select count(*) from " + three.darv + ".MU_T"), "0");
    EXPECT_EQ(asSystem("select nvl(lastscriptstatus, '-') || decode(trunc(lastscriptdate), trunc(sysdate), ' today', "
                       "' ' || to_char(lastscriptdate)) from tavo_util.tavo_instalations where userindex = 1"),
              "X today");
    EXPECT_EQ(asSystem("select lastscriptstatus || decode(trunc(lastscriptdate), trunc(sysdate), ' today') "
                       "from tavo_util.tavo_instalations where userindex = 2"),
              "E today");
    // The three installations not reached keep an empty status, so a failed log-on cannot be
    // mistaken for a run.
    EXPECT_EQ(asSystem("select count(*) from tavo_util.tavo_instalations where lastscriptstatus is not null"), "2");

    // One message names the installations not reached, without passwords.
    ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
    const QStringList lines = messages.first().split("\r\n");
    // A heading and one line for each of the three failures, all in a single message.
    ASSERT_EQ(lines.size(), 4) << messages.first().toStdString();
    EXPECT_EQ(lines[0], "Installations not reached:");
    // Index, alias and user come first, then the server's error.
    EXPECT_TRUE(lines[1].startsWith("3 " + db.alias() + " " + three.darv + ": ORA-01017")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("4 NOSUCHALIAS " + four.darv + ": ORA-12154")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("5 " + db.alias() + " X' OR 1=1/PZ5: ")) << lines[3].toStdString();
    EXPECT_FALSE(messages.first().contains("wrongpw", Qt::CaseInsensitive));
    EXPECT_FALSE(messages.first().contains(userPw(one.darv)));
    // The program stays open, with the start's user and alias restored.
    EXPECT_TRUE(staysOpen());
    // The runs logged on as other users; afterwards ctx must again hold what the program was
    // started with.
    EXPECT_EQ(fm.ctx.connUser, "DARV");
    EXPECT_EQ(fm.ctx.connServer, db.alias());
}

TEST_F(MultiRunTest, CommandsOfAnInstallationsRunUseItsUsers)
{
    const Installation one = makeInstallation(1, db.alias());
    const Installation two = makeInstallation(2, db.alias());
    // Registers S1 as already run for the first installation's owner. The script is therefore
    // expected in the second run only.
    superExec("INSERT INTO tavo_util.tavo_exs (script_name, script_counter, script_stat, script_owner) "
              "VALUES ('S1', 1, 'X', '" + one.darv + "')");
    QStringList calls;
    // The switch is read in the session that made it.
    execAs("SYSTEM", pw("SYSTEM"), {"GRANT SELECT ANY DICTIONARY TO " + one.darv, "GRANT SELECT ANY DICTIONARY TO " + two.darv});
    const auto status = [this] {
        return value(fm->ctx.osOracle, "select status from dba_rollback_segs where segment_name = 'LARGERB'");
    };
    // Stands in for the form with invalid objects. It notes which owner is listed and that the
    // list is closed, and reports none invalid so that the run goes on.
    struct Errors : workbench::IRunErrorList
    {
        QStringList &calls;
        explicit Errors(QStringList &c) : calls(c) {}
        void listInvalid(const QString &owner) override { calls << "ERRORS " + owner; }
        int invalidCount() const override { return 0; }
        void compileAll() override {}
        void closeList() override { calls << "close"; }
    } errors(calls);
    start({muFile({connectLine(), "SCRIPT S1 C:\\SQL", "LARGERB ON LARGERB", "GRANT DARV ZDR",
                                 "ERRORS DARV", "ERRORS PLOMEK", "COMPARE A B", "CHECK_TABLES", "SHOWLOG X"})},
                        [&](TfmMain &w) {
                            for (const char *c : {"SCRIPT", "GRANT", "COMPARE", "CHECK_TABLES", "SHOWLOG"})
                                w.setRunCommand(c, [&calls, &status, c](const QStringList &args) {
                                    calls << QString(c) + " " + args.join('|') + " " + status();
                                });
                            w.setRunErrorList([&errors] { return &errors; });
                        });
    // DARV and PLOMEK in the file become each installation's own users. The second GRANT name is
    // the first with its first letter replaced by G, so ABC would give GBC. COMPARE, CHECK_TABLES
    // and SHOWLOG have handlers but leave no entry: they do not run per installation.
    EXPECT_EQ(calls, (QStringList{"GRANT " + one.darv + "|G" + one.darv.mid(1) + " ONLINE", "ERRORS " + one.darv,
                                  "close", "ERRORS " + one.plomek, "close",
                                  // The first run set the segment OFFLINE again at its end.
                                  "SCRIPT S1|" + home() + "/SQL OFFLINE",
                                  "GRANT " + two.darv + "|G" + two.darv.mid(1) + " ONLINE", "ERRORS " + two.darv,
                                  "close", "ERRORS " + two.plomek, "close"}))
        << calls.join("\n").toStdString();
    // The second run, too, took the segment OFFLINE at its end.
    EXPECT_EQ(status(), "OFFLINE");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(staysOpen());
}

TEST_F(MultiRunTest, AConnectLineOfAnInstallationThatFailsIsNamedAtTheEnd)
{
    const Installation one = makeInstallation(1, db.alias());
    const Installation two = makeInstallation(2, db.alias());
    // Only the second user's password is wrong, so the run for installation 1 starts and fails at
    // its CONNECT PLOMEK line.
    superExec("UPDATE tavo_util.tavo_instalations SET pass_plomek = 'wrong' WHERE userindex = 1");
    QStringList users;
    TfmMain &fm = start({muFile({connectLine(), "OWNER X", "CONNECT PLOMEK", "GRANT DARV ZDR"})}, [&](TfmMain &w) {
        w.setRunCommand("GRANT", [&](const QStringList &) { users << user(); });
    });
    // The GRANT after the failed CONNECT did not run for installation 1; it ran for installation
    // 2, as that installation's PLOMEK user.
    EXPECT_EQ(users, QStringList{two.plomek});
    ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
    EXPECT_TRUE(messages.first().startsWith("Installations not reached:\r\n1 " + db.alias() + " " + one.plomek +
                                            ": ORA-01017"))
        << messages.first().toStdString();
    // A run broken off at a CONNECT records no status at all, neither "X" nor "E". nvl turns the
    // null into "-" so that it can be compared.
    EXPECT_EQ(asSystem("select nvl(max(lastscriptstatus), '-') from tavo_util.tavo_instalations where userindex = 1"),
              "-");
    EXPECT_EQ(asSystem("select lastscriptstatus from tavo_util.tavo_instalations where userindex = 2"), "X");
    EXPECT_TRUE(staysOpen());
    Q_UNUSED(fm);
}

TEST_F(MultiRunTest, AFailedCommandOfAnInstallationsRunRecordsE)
{
    makeInstallation(1, db.alias());
    makeInstallation(2, db.alias());
    makeInstallation(3, db.alias());
    // The import fails for the first installation only; the third one's form
    // stops its run with an error.
    const QString loader = progDir() + "/imp";
    // Each call adds a line to a log beside the script. The first call finds one line and exits
    // with 3; the second and third find more and exit with 0.
    writeFile(loader, "#!/bin/sh\necho x >> \"$0.log\"\n[ \"$(wc -l < \"$0.log\")\" -eq 1 ] && exit 3\nexit 0\n");
    // A newly written file is not executable, and the program has to be able to start it.
    QFile(loader).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setting("CURR_LOADER", loader);
    start({muFile({connectLine(), "IMPORT X", "SISTEM"})}, [&](TfmMain &w) {
        w.setRunCommand("SISTEM", [&](const QStringList &) {
            if (w.ctx.currUserIndex == 3)
                throw common::Exception("never");
        });
    });
    QStringList statuses;
    for (int i = 1; i <= 3; ++i)
        statuses << asSystem(QString("select lastscriptstatus from tavo_util.tavo_instalations where userindex = %1").arg(i));
    // The first "E" comes from the loader's exit code, the last from the exception. The "X"
    // between them shows that one failure does not carry over to the next run.
    EXPECT_EQ(statuses, (QStringList{"E", "X", "E"}));
    EXPECT_EQ(messages, (QStringList{"NAPAČEN LOAD UKAZ: " + loader + " X", "never"}));
}

TEST_F(MultiRunTest, TheInstallationOfTheLoggedOnUserIsFound)
{
    const Installation one = makeInstallation(1, db.alias());
    const Installation two = makeInstallation(2, "OTHER", {}, true);
    const QString clerk = makeUser("B1");
    // The clerk is neither of the installation's two main users and is found through this row
    // alone.
    superExec("INSERT INTO tavo_util.tavo_inst_users (username, userindex) VALUES ('" + clerk + "', 1)");
    TfmMain &fm = start({});
    // Set by hand, because no command file is given here.
    fm.ctx.currMoreInstall = true;
    struct Case
    {
        // The three ways a user can relate to the register: listed as a further user, being one of
        // the installation's own users, or not known. DARV comes last so that its -1 and empty
        // texts also prove that the values of the case before are cleared.
        QString user;
        int index;
        QString instance, darv, darvPw, plomek, plomekPw;
    } cases[] = {
        {clerk, 1, db.alias(), one.darv, userPw(one.darv), one.plomek, userPw(one.plomek)},
        {two.plomek, 2, "OTHER", two.darv, userPw(two.darv), two.plomek, userPw(two.plomek)},
        {"DARV", -1, "", "", "", "", ""},
    };
    for (const Case &c : cases) {
        answerLogOns(c.user);
        workbench::setConnectResponder([&](TfmConnect &d) {
            d.edUser->setText(c.user);
            d.edPassword->setText(c.user == "DARV" ? pw("DARV") : userPw(c.user));
            d.btConnect->click();
        });
        fm.action("mmConnect")->trigger();
        // Stops if the log-on did not switch users; the checks below would otherwise describe the
        // previous one.
        ASSERT_EQ(user(), c.user);
        EXPECT_EQ(fm.ctx.currUserIndex, c.index) << c.user.toStdString();
        EXPECT_EQ(fm.ctx.currInstanceAs, c.instance) << c.user.toStdString();
        EXPECT_EQ(fm.ctx.currUserAsDarv, c.darv) << c.user.toStdString();
        EXPECT_EQ(fm.ctx.currPassAsDarv, c.darvPw) << c.user.toStdString();
        EXPECT_EQ(fm.ctx.currUserAsPlomek, c.plomek) << c.user.toStdString();
        EXPECT_EQ(fm.ctx.currPassAsPlomek, c.plomekPw) << c.user.toStdString();
    }
}

TEST_F(MultiRunTest, WithoutTheMarkerFileOrARegisterNothingRunsPerInstallation)
{
    makeInstallation(1, db.alias());
    QStringList calls;
    // No vecInstalacij: the file is an ordinary command file.
    QFile::remove(progDir() + "/vecInstalacij");
    TfmMain &plain = start({muFile({connectLine(), "SHOWLOG X"})},
                           [&](TfmMain &w) { w.setRunCommand("SHOWLOG", recorder(calls)); });
    // The handler ran once, under the start's alias, and the program then closes by itself as
    // after any ordinary command file.
    EXPECT_FALSE(plain.ctx.currMoreInstall);
    EXPECT_EQ(calls, QStringList{"X@" + db.alias()});
    EXPECT_TRUE(closesByItself());

    // A register that cannot be read: the error, and nothing runs.
    writeFile(progDir() + "/vecInstalacij", (db.alias() + "=TRUE\r\n").toUtf8());
    // Renaming makes the register unreadable while the marker file still announces several
    // installations.
    superExec("ALTER TABLE tavo_util.tavo_instalations RENAME TO tavo_instalations_x");
    calls.clear();
    messages.clear();
    TfmMain &fm = start({muFile({connectLine(), "SHOWLOG X"})},
                        [&](TfmMain &w) { w.setRunCommand("SHOWLOG", recorder(calls)); });
    EXPECT_TRUE(fm.ctx.currMoreInstall);
    // With the mark set the file must not fall back to an ordinary run when the register fails;
    // nothing runs and the window stays open with the error.
    EXPECT_TRUE(calls.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("ORA-00942")) << messages.first().toStdString();
    EXPECT_TRUE(staysOpen());
    superExec("ALTER TABLE tavo_util.tavo_instalations_x RENAME TO tavo_instalations");
}

} // namespace
} // namespace tavo::test
