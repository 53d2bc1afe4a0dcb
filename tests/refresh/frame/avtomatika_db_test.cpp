// TAVO_RFS's unattended runs against the stand-in: the one-line run, "@"
// scripts with CONNECT, tags, SQL and LARGERB lines, the per-installation
// loop, a failed CONNECT, REPLIKACIJA and the run history.
#include "tests/refresh/rfs_db_fixture.h"

#include "common/dialoghooks.h"
#include "common/settings.h"
#include "platform/inifile.h"
#include "platform/keyfile.h"
#include "refresh/dbf/xbase1.h"

namespace tavo::test {
namespace {

using refresh::TfmConnectOn;
using refresh::TfmRFS;

// Shared steps for runs with nobody at the keyboard. A test prepares settings, passwords and a
// script file, and run() then drives the window through its start and the whole script in one
// call. The window is handed back still alive, so its fields, title and visibility can be read
// after the run has closed it.
class Avtomatika : public RfsDbTest
{
protected:
    // The fallback password of a CONNECT code, scrambled as the settings keep it.
    void fallback(int code, const QString &password)
    {
        // The entry carries the code in its name, so code 3 gives CURR_GESLO3. Section and entry
        // name also go into kriptiraj, so they must be the same ones the text is written under.
        const QString key = QStringLiteral("CURR_GESLO%1").arg(code);
        ASSERT_TRUE(platform::IniFile(iniPath()).writeString(
            "RFS", key, common::TKript::toStored(common::TKript::kriptiraj("RFS", key, password))));
    }

    // A window started with params, past its log-on, its run started as the
    // timer would.
    std::unique_ptr<TfmRFS> run(const QStringList &params)
    {
        // Activation does the log-on and arms the timer, so an answer to the log-on must be set up
        // before this is called. The checks here are EXPECT because gtest's ASSERT macros cannot
        // be used in a function that returns a value.
        auto fm = makeForm(params);
        showAndActivate(*fm);
        EXPECT_TRUE(fm->osOracle.Connected());
        EXPECT_TRUE(fm->tiAutoStart->isActive());
        // Called directly instead of waiting for the event loop, so the script has finished when
        // run() returns. The timer has to be off afterwards, or the same run could start again.
        fm->tiAutoStartTimer();
        EXPECT_FALSE(fm->tiAutoStart->isActive());
        return fm;
    }

    // Asked through the superuser, so the answer does not depend on the log-on or the rights of
    // the script's user.
    QString segment() { return super("SELECT status FROM sys.dba_rollback_segs WHERE segment_name = 'LARGERB'"); }

    static inline const QString kPassword = QStringLiteral("GESLO2024");
};

TEST_F(Avtomatika, OneLineRunWritesTheFilesAndCloses)
{
    iniForThisDatabase();
    // The closing slash matters, because file names are appended to the folder as they are.
    const QString folder = home() + "/izvoz/";
    ASSERT_TRUE(QDir().mkpath(folder));
    answerLogin(StandinDatabase::password("DARV"));
    // The fifth parameter is the target folder; the two empty ones only hold their places. No
    // script means no CONNECT line, hence the log-on answered as DARV above.
    auto fm = run({"PREPARE", "SKS,OBR", "", "", folder});
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_FALSE(fm->isVisible());
    EXPECT_TRUE(fm->p_autoPrepare);
    for (const char *file : {"KA000HED", "KG000SS0", "KA900REP", "KA901RAT", "KA902RPR"})
        EXPECT_TRUE(QFile::exists(folder + file + ".DBF")) << file;
    // Reading the table back shows that the run wrote records and not just an empty file.
    dbf::TXBase t;
    t.setFilename(folder + "KA000HED.DBF");
    t.Open();
    EXPECT_GT(t.RecordCount(), 0u);
    // The folder parameter must replace the usual rfs folder, not add a second copy there.
    EXPECT_FALSE(QFile::exists(home() + "/rfs/KA000HED.DBF"));
}

TEST_F(Avtomatika, ScriptLogsOnWithTheCodeAndRunsItsLines)
{
    const QString user = scriptUser("A", kPassword);
    iniForThisDatabase();
    // User and alias are written in lower case on purpose: the log-on must still end up under the
    // user name as scriptUser gave it, which is checked after each run.
    writeScript("skripta.txt", {"CONNECT " + user.toLower() + " 3 " + db.alias().toLower(),
                                "# SQL \"insert into t values ('komentar')\"",
                                "/T1_SQL \"insert into t values ('t1')\"",
                                "/T3_SQL \"insert into t values ('t3')\"",
                                "/T1SQL \"insert into t values ('brez')\"",
                                // Tags of ten characters, and of eleven, which read as none.
                                "/T123456789_SQL \"insert into t values ('t10')\"",
                                "/T1234567890_SQL \"insert into t values ('t11')\"",
                                "SQL \"insert into t values ('a')\"",
                                "SQL \"insert into ni_tabele values ('x')\"",
                                "NEZNAN ukaz",
                                "SQL \"insert into t values ('b')\""});
    // The code's fallback password logs on; then a stored password wins over it.
    const struct
    {
        const char *include;
        bool stored;
        // Rows pile up over both cases, as the table is not emptied between them. The first run
        // leaves a, b, t1 and t10; T3 is not listed, /T1SQL lacks the underscore, and the
        // eleven-character tag fails although it is listed. The second adds only a and b, so ALL
        // does not bring in the tagged lines.
        const char *expected;
    } cases[] = {
        {"T1,T2,T123456789,T1234567890", false, "a,b,t1,t10"},
        {"ALL", true, "a,a,b,b,t1,t10"},
    };
    for (const auto &c : cases) {
        // In the second case the fallback is wrong, so the log-on can succeed only with the
        // password stored for this alias and user.
        fallback(3, c.stored ? "NAPACNO" : kPassword);
        if (c.stored) {
            ASSERT_TRUE(common::TKript::shraniGeslo(db.alias(), user, "", kPassword));
        }
        messages.clear();
        autoLogins = 0;
        awaitAutoLogin();
        auto fm = run({"@skripta.txt", "NULL", "NULL", c.include});
        EXPECT_EQ(autoLogins, 1) << c.include;
        EXPECT_EQ(fm->osOracle.LogonUsername(), user);
        // committed line by line, the failing line reported and passed over
        EXPECT_EQ(rows(user), c.expected) << c.include;
        // Exactly one message: the failing SQL line is reported, while the unknown command NEZNAN
        // passes without one.
        EXPECT_EQ(messages, QStringList{"NAPAKA pri izvajanju: insert into ni_tabele values ('x')"});
        EXPECT_FALSE(fm->isVisible());
        EXPECT_EQ(fm->windowTitle(), fm->pOrgMainCaption + "       " + user + "@" + db.alias());
        // The title names user and alias after CONNECT, and the password must not slip in with
        // them.
        EXPECT_FALSE(fm->windowTitle().contains(kPassword));
        EXPECT_TRUE(fm->pAutomatika);
    }
}

TEST_F(Avtomatika, LargeRbSwitchedOnIsOffAgainHoweverTheScriptEnds)
{
    const QString user = scriptUser("L", kPassword);
    iniForThisDatabase();
    fallback(1, kPassword);
    const QString connect = "CONNECT " + user + " 1 " + db.alias();
    // The script itself copies the segment's status into its table, which records the state in the
    // middle of the run. segment() can only tell the state after it.
    const QString status =
        "SQL \"insert into t select status from sys.dba_rollback_segs where segment_name = 'LARGERB'\"";
    const struct
    {
        QStringList lines;
        QStringList messages;
        bool closed;
    } cases[] = {
        {{connect, "LARGERB ON", status}, {}, true},
        // an empty item (a general table without a structure file) ends the
        // run in the error box before the next one
        {{connect, "LARGERB ON", status, "REFRESH ,SKS", "SQL \"insert into t values ('po napaki')\""},
         {"Cannot open file \"" + home() + "/rfs/.str\". No such file or directory"},
         false},
        // switched off by the script itself: once only
        {{connect, "LARGERB ON", "LARGERB OFF", status}, {}, true},
    };
    // Totals after each case, since all three write to the same table. The second case adds one
    // ONLINE and no 'po napaki', which shows that the lines after the error did not run. The third
    // adds OFFLINE, which rows() lists first although it was inserted last.
    const char *expected[] = {"ONLINE", "ONLINE,ONLINE", "OFFLINE,ONLINE,ONLINE"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        writeScript("lrb.txt", cases[i].lines);
        messages.clear();
        awaitAutoLogin();
        auto fm = run({"@lrb.txt"});
        EXPECT_EQ(messages, cases[i].messages) << i;
        // Only the run that ended in the error box leaves the window open; the other two close it.
        EXPECT_EQ(fm->isVisible(), !cases[i].closed) << i;
        // Checked in the database as well as in the menu item, so that the two cannot drift apart
        // unnoticed.
        EXPECT_EQ(segment(), "OFFLINE") << i;
        EXPECT_FALSE(fm->mmActivateLargeRB->isChecked()) << i;
        EXPECT_EQ(rows(user), expected[i]) << i;
    }
}

TEST_F(Avtomatika, EachInstallationRunsTheScriptAsItsOwnUsers)
{
    const QString u1 = scriptUser("I1", "PRVO1234"), u2 = scriptUser("I2", "DRUGO567");
    iniForThisDatabase();
    const QString key = platform::loadKeys().textKey;
    // Index 2 is inserted before index 1, so finding u1 in first place later proves the order
    // comes from userindex and not from insertion. One password is stored encrypted and the other
    // plain, and both must be read correctly.
    ASSERT_EQ(super("DELETE FROM tavo_util.tavo_instalations; "
                    "INSERT INTO tavo_util.tavo_instalations (userindex, instance, user_darv, pass_darv, user_plomek, "
                    "pass_plomek) VALUES "
                    "(2, '" + db.alias() + "', '" + u2 + "', 'DRUGO567', 'PLOMEK', ''), "
                    "(1, '" + db.alias() + "', '" + u1 + "', '" + common::TKript::ADEncryptString("PRVO1234", key)
                    + "', 'PLOMEK', '')"),
              "");
    // This file marks the alias as one with several installations and must exist before the window
    // starts.
    QFile f(work() + "/vecInstalacij");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((db.alias() + "=TRUE\r\n").toLatin1());
    f.close();
    // A general table of each installation's DARV user, imported from one file.
    const QString folder = home() + "/mu/";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(super("GRANT SELECT ON sys.dba_tab_columns TO " + u1 + ", " + u2), "");
    {
        QFile str(folder + "T.str");
        ASSERT_TRUE(str.open(QIODevice::WriteOnly));
        // The structure names the table under DARV, yet each pass must write to its own user's T,
        // as the log lines checked below show.
        str.write("TABELA=DARV.T\r\nSTRUKTURA\r\nA,U,VARCHAR2,20,,,,\r\n");
        str.close();
        dbf::TXBase t;
        ASSERT_TRUE(t.DBFCreate(folder + "T.DBF", {"POPRAVI=C1", "A=C20"}));
        // Closed if creation left it open, because the same object is then pointed at the file and
        // opened again.
        if (t.Active())
            t.Close();
        t.setFilename(folder + "T.DBF");
        t.Open();
        t.AppendBlank();
        t.PutFieldByName("POPRAVI", "*");
        t.PutFieldByName("A", "uvoz");
        t.Post();
        t.Close();
    }
    // X is neither installation's password, so the passes can succeed only with the users and
    // passwords from the table. Inserting user records who was really logged on.
    writeScript("MU_skripta.txt", {"CONNECT DARV X " + db.alias(), "SQL \"insert into t values (user)\"", "REFRESH T"});
    answerLogin(StandinDatabase::password("DARV"));
    auto fm = run({"@MU_skripta.txt", "NULL", "NULL", "ALL", folder});
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_TRUE(fm->currMoreInstall);
    // An ASSERT, because the entries read next mean something only if both installations were
    // loaded.
    ASSERT_EQ(fm->p_iMUStevecVseh, 2);
    EXPECT_EQ(fm->bUserDarv[0][0], u1);
    EXPECT_EQ(fm->bUserDarv[0][1], "PRVO1234");
    EXPECT_EQ(fm->bUserDarv[1][1], "DRUGO567");
    // The first row comes from the script's SQL line and the second from the imported DBF, so both
    // kinds of line ran under this installation's user.
    EXPECT_EQ(rows(u1), u1 + ",uvoz");
    EXPECT_EQ(rows(u2), u2 + ",uvoz");
    // one run log per installation, named after its DARV user
    for (const QString &u : {u1, u2}) {
        QFile log(folder + "RFS_" + u + ".LOG");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << u.toStdString();
        // The line must close the file and carry this user both as the one logged on and as the
        // table's owner. One record was inserted; the update and error counts stay blank.
        EXPECT_TRUE(log.readAll().endsWith("  REFRESH: " + u.toLatin1() + "  " + u.toLatin1() + ".T  INS:1  UPD:  ERR:\r\n"));
    }
    EXPECT_FALSE(QFile::exists(folder + "TAVO_SYS.LOG"));
    EXPECT_FALSE(fm->isVisible());
    // the log-on of the start is put back
    EXPECT_EQ(fm->currUser, "DARV");
    EXPECT_EQ(fm->currPassword, StandinDatabase::password("DARV"));
}

TEST_F(Avtomatika, FailedConnectShowsTheLogOnFormAndTheRunGoesOn)
{
    const QString user = scriptUser("C", kPassword);
    iniForThisDatabase();
    const struct
    {
        // First a wrong password for a known alias, then the right password for an alias that does
        // not exist.
        QString password, alias;
    } cases[] = {{"NAPACNO99", db.alias()}, {kPassword, "NI_BAZE"}};
    for (const auto &c : cases) {
        // Each script inserts the first two letters of the alias it tried, so the final row check
        // can tell that both runs went on after their failed CONNECT.
        writeScript("con.txt", {"CONNECT " + user + " " + c.password + " " + c.alias,
                                "SQL \"insert into t values ('" + c.alias.left(2) + "')\""});
        messages.clear();
        int shown = 0;
        QStringList captions;
        // Stands in for the person at the log-on form and is called for each modal dialog. The
        // cast makes the test fail if some other dialog turns up.
        common::setModalResponder([&](QDialog &d) {
            auto *f = qobject_cast<TfmConnectOn *>(&d);
            ASSERT_NE(f, nullptr);
            ++shown;
            captions << d.windowTitle() << d.parentWidget()->windowTitle();
            // The alias is chosen anew because the second case's does not exist; with the good
            // password typed in, the click then logs on.
            f->cbDatabases->setCurrentText(db.alias());
            f->edPassword->setText(kPassword);
            f->btConnect->click();
        });
        auto fm = run({"@con.txt"});
        // at the start and at the script's CONNECT
        EXPECT_EQ(shown, 2) << c.alias.toStdString();
        // One message for two showings of the form: only the script's CONNECT is a refused
        // attempt.
        EXPECT_EQ(messages, QStringList{"NEDOVOLJEN DOSTOP"});
        EXPECT_FALSE(fm->isVisible());
        captions << fm->windowTitle();
        // Neither the password tried nor the one typed into the form may appear in a message or a
        // window title.
        for (const QString &text : messages + captions)
            EXPECT_FALSE(text.contains(c.password) || text.contains(kPassword)) << text.toStdString();
    }
    EXPECT_EQ(rows(user), "NI," + db.alias().left(2));
}

TEST_F(Avtomatika, ReplikacijaSwitchesFoldersAndLoadsTheDatabasesLastRuns)
{
    StandinDatabase db2;
    ASSERT_TRUE(db2.ok());
    // Writes to whichever database it is given, over a connection of its own. A failed connection
    // also ends as false, since libpq then never reports PGRES_COMMAND_OK.
    const auto history = [](StandinDatabase &d, const QString &values) {
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(d.superConninfo().c_str()), &PQfinish);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(
            PQexec(c.get(), ("INSERT INTO tavo_util.tavo_rfs VALUES " + values).toUtf8().constData()), &PQclear);
        return PQresultStatus(r.get()) == PGRES_COMMAND_OK;
    };
    // An error-free SKS run exists only in the first database. Once the script has moved to the
    // second, SKS must count as never run, which proves the list is replaced and not added to.
    ASSERT_TRUE(history(db, "('2026-01-05 10:00', 'DARV', 'SKS', 'N', 5)"));
    // DARV.KA001 has a clean run on 1 February and a failed one on 3 February, so the earlier date
    // must win. OBR has only a failed run and gets no entry, which leaves a list of one.
    ASSERT_TRUE(history(db2, "('2026-02-01 08:15', 'DARV', 'DARV.KA001', 'N', 5), "
                             "('2026-02-03 09:00', 'DARV', 'DARV.KA001', 'D', 5), "
                             "('2026-02-02 07:30', 'DARV', 'OBR', 'D', 5)"));
    iniForThisDatabase({"CURR_REPL_SAVE_DIR=" + home() + "/repl/", "CURR_REPL_DIR_LOG=" + home() + "/repl/log/"});
    const QString pw = StandinDatabase::password("DARV");
    writeScript("repl.txt", {"CONNECT DARV " + pw + " " + db.alias(), "REPLIKACIJA",
                             "CONNECT DARV " + pw + " " + db2.alias(), "REPLIKACIJA"});
    awaitAutoLogin();
    auto fm = run({"@repl.txt"});
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(fm->osOracle.LogonDatabase(), db2.alias());
    EXPECT_TRUE(fm->p_replikacija);
    EXPECT_EQ(fm->currSaveDir, home() + "/repl/");
    EXPECT_EQ(fm->currDirLog, home() + "/repl/log/");
    ASSERT_EQ(fm->p_refrZadnji, 1);
    // A kind without an entry in the list gives 1.1.1900, as the next two checks show.
    EXPECT_EQ(fm->najdizadnjiRefresh("DARV.KA001"), "01.02.2026 08:15");
    EXPECT_EQ(fm->najdizadnjiRefresh("OBR"), "1.1.1900");
    EXPECT_EQ(fm->najdizadnjiRefresh("SKS"), "1.1.1900");
}

// --- run history ---

TEST_F(RfsDbTest, HistoryRowHasTheServerMinuteKindFlagAndDuration)
{
    auto fm = loggedOn();
    fm->p_rfsShrani = true;
    QDateTime now(QDate(2026, 3, 1), QTime(23, 59, 10));
    // The window's clock is tied to this variable by reference, so moving the variable on is all
    // it takes to let time pass.
    fm->Sedaj = [&now] { return now; };
    fm->uraStart();
    // 23:59:10 plus 95 seconds is 00:00:45 on the next day, so the duration must also come out
    // right across midnight.
    now = now.addSecs(95);
    fm->shranivTAVORFS("DARV.KA001", "N");
    // The history row must be committed by the call itself, with no transaction left open behind
    // it.
    EXPECT_FALSE(fm->osOracle.InTransaction());
    // The date must be the server's: the window's clock stands at a fixed day and would miss the
    // range. Seconds are cut to 00, which can put the value almost a minute back, hence the two
    // minutes allowed.
    EXPECT_EQ(super("SELECT user_rfs || '|' || vrstarfs || '|' || napakerfs || '|' || izvajarfs || '|' "
                    "|| to_char(datumrfs, 'SS') || '|' "
                    "|| (datumrfs BETWEEN localtimestamp - interval '2 minutes' AND localtimestamp) "
                    "FROM tavo_util.tavo_rfs"),
              "DARV|DARV.KA001|N|95|00|true");

    // runs with errors never count as the last error-free run
    fm->shranivTAVORFS("DARV.KA001", "D");
    // SKS gets only a run with errors, so it must still read as never run.
    fm->shranivTAVORFS("SKS", "D");
    fm->preberiZadnjeRefreshe();
    EXPECT_EQ(fm->najdizadnjiRefresh("DARV.KA001"),
              super("SELECT to_char(max(datumrfs), 'DD.MM.YYYY HH24:MI') FROM tavo_util.tavo_rfs WHERE napakerfs = 'N'"));
    EXPECT_EQ(fm->najdizadnjiRefresh("SKS"), "1.1.1900");
}

TEST_F(RfsDbTest, WithoutTheHistoryTableNothingIsRecorded)
{
    auto fm = loggedOn();
    // Dropped after the first log-on, so only a new log-on can find out that the table is gone.
    ASSERT_EQ(super("DROP TABLE tavo_util.tavo_rfs"), "");
    answerLogin(StandinDatabase::password("DARV"));
    // Switched on by hand, so that finding it off after the log-on proves the log-on cleared it.
    fm->p_rfsShrani = true;
    fm->Prijava1->trigger();
    ASSERT_TRUE(fm->osOracle.Connected());
    EXPECT_FALSE(fm->p_rfsShrani);
    fm->p_refrZadnji = 1;
    // A made-up entry shows whether the list is touched: reading the history without its table
    // must leave it as it is and raise no message.
    fm->p_aRefrZadnji[0] = {"SKS", "01.01.2026 10:00"};
    fm->shranivTAVORFS("SKS", "N");
    fm->preberiZadnjeRefreshe();
    EXPECT_EQ(fm->najdizadnjiRefresh("SKS"), "01.01.2026 10:00");
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
} // namespace tavo::test
