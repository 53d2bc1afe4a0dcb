// TAVO_RFS against the stand-in: the log-on flow and its form, the run
// history probe, the installation of the logged-on user, trigger switching,
// the large rollback segment switch, the log package and generated exchange
// files.
#include "common/dialoghooks.h"
#include "refresh/frame/connon.h"
#include "refresh/frame/exchangedbf.h"
#include "tests/refresh/rfs_db_fixture.h"
#include "tests/refresh/rfs_fixture.h"

#include "common/kript.h"
#include "platform/inifile.h"
#include "refresh/dbf/xbase1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>

#include <libpq-fe.h>

namespace tavo::test {
namespace {

using refresh::TfmConnectOn;
using refresh::TfmRFS;

// --- first activation and log-on ---

// After a log-on through the log-on form every enabled menu command answers
// its click with a page, a modal form or a message; none is disabled.
TEST_F(RfsDbTest, EveryEnabledMenuCommandOpensSomething)
{
    iniForThisDatabase();
    // The answer has to be in place before the activation, because the log-on form opens modally
    // inside showAndActivate.
    answerLogin(StandinDatabase::password("DARV"));
    auto fm = makeForm();
    showAndActivate(*fm);
    ASSERT_TRUE(fm->osOracle.Connected()) << messages.join("|").toStdString();
    messages.clear();

    QList<QAction *> commands;
    // Collects the leaves of the menu tree depth first. The function is held in a std::function
    // because it calls itself by name for each submenu.
    std::function<void(const QList<QAction *> &)> walk = [&](const QList<QAction *> &actions) {
        for (QAction *a : actions) {
            if (a->menu())
                walk(a->menu()->actions());
            else if (!a->isSeparator())
                commands << a;
        }
    };
    walk(fm->menuBar()->actions());

    // Commands whose effect is on the window or the session itself.
    const QList<QAction *> ownEffect{fm->mmActivateLargeRB, fm->mmKonec};
    // Modal forms are counted; the log-on form is answered, the others closed.
    // A tool form opens large enough to use, over the main window.
    int modals = 0;
    // Replaces the responder that answered the first log-on. From here on each modal form raises
    // the counter, which is how the loop below sees that a command opened one.
    common::setModalResponder([&modals, &fm](QDialog &d) {
        ++modals;
        auto *f = qobject_cast<TfmConnectOn *>(&d);
        if (!f) {
            const std::string form = d.metaObject()->className();
            EXPECT_GE(d.width(), 600) << form;
            EXPECT_GE(d.height(), 400) << form;
            EXPECT_TRUE(fm->geometry().contains(d.geometry().center())) << form;
            d.reject();
            return;
        }
        f->edPassword->setText(StandinDatabase::password("DARV"));
        f->btConnect->click();
        // A form still visible after the click means the log-on was refused. It is closed so that
        // the command returns, and the connection check in the loop then reports the failure under
        // the command's name.
        if (f->isVisible())
            f->btExit->click();
    });
    // The page an import or preparation command shows.
    const QMap<QString, QString> showsPage{
        {"mmOsveziObr", "tabOsveziOBR"},
        {"mmPripraviObrazci", "tabPripravaObr"},
        {"mmOsveziParametri", "tabOsveziParametri"},
        {"mmPripraviParametri", "tabPripravaParametri"},
        {"mmAnalizemedpodatkovOsv", "tabOsveziAnaMedHC"},
        {"AnalizemedpodatkovPrip", "tabPrAnaMedHC"},
        {"mmOsveziGrupe", "tabOsveziGrupe"},
        {"mmGrupeaktivnosti", "tabPrGrupe"},
        {"mmGrupe023", "TabOsvezi023"},
        {"mmpriprGrupe0231", "tabPripr023"},
        {"mmOsveziPalete", "tabOsvPal"},
        {"mmPrPalete", "tabPrPalete"},
    };
    QStringList pagesShown;
    QStringList disabled;
    int clicked = 0;
    for (QAction *a : commands) {
        const std::string name = a->objectName().toStdString();
        if (!a->isVisible())
            continue;
        if (!a->isEnabled()) {
            disabled << a->objectName();
            continue;
        }
        if (ownEffect.contains(a))
            continue;
        ++clicked;
        // Start from the empty page with no messages and a note of the modal count, so that
        // whatever differs afterwards was caused by this one command.
        fm->showPage(fm->TabNull);
        messages.clear();
        const int modalsBefore = modals;
        a->trigger();
        QCoreApplication::processEvents();
        const bool answered = fm->pcRFS->currentWidget() != fm->TabNull || modals > modalsBefore ||
                              !messages.isEmpty();
        EXPECT_TRUE(answered) << name << " did nothing visible";
        if (showsPage.contains(a->objectName())) {
            pagesShown << a->objectName();
            EXPECT_EQ(fm->pcRFS->currentWidget()->objectName(), showsPage[a->objectName()]) << name;
            EXPECT_TRUE(messages.isEmpty()) << name << ": " << messages.join('|').toStdString();
        }
        // Ends the test at the command that lost the session; the ones after it would fail only as
        // a consequence.
        ASSERT_TRUE(fm->osOracle.Connected()) << name;
    }
    // Guards against an empty walk, where the loop would check nothing and still pass.
    EXPECT_GT(clicked, 3);
    EXPECT_EQ(disabled, QStringList{});
    pagesShown.sort();
    // The keys of a QMap come out in ascending order, hence the sort. A command of the table that
    // is hidden or missing from the menus never reaches pagesShown and shows up here as a
    // difference.
    EXPECT_EQ(pagesShown, showsPage.keys());
}

// The first activation does the whole start: log-on form, connection, caption, menus, run history
// probe and log package. The values the form proposed were noted while it was open, since it is
// gone by the time they are compared.
TEST_F(RfsDbTest, FirstActivationLogsOnAndEnablesTheMenus)
{
    iniForThisDatabase();
    answerLogin(StandinDatabase::password("DARV"));
    auto fm = makeForm();
    showAndActivate(*fm);
    // The settings propose the user and the alias: only the password is left to type.
    EXPECT_EQ(loginUser, "DARV");
    EXPECT_EQ(loginDatabase, db.alias());
    EXPECT_EQ(loginFocus, "edPassword");
    ASSERT_TRUE(fm->osOracle.Connected());
    EXPECT_TRUE(fm->isVisible());
    EXPECT_FALSE(fm->p_prvicNaFormi);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(fm->windowTitle(), fm->pOrgMainCaption + "       " + db.alias());
    EXPECT_TRUE(fm->mmOsvezevanje->menuAction()->isEnabled());
    EXPECT_TRUE(fm->mmPriprava->menuAction()->isEnabled());
    EXPECT_TRUE(fm->p_rfsShrani);
    EXPECT_FALSE(fm->currMoreInstall);
    EXPECT_EQ(fm->currInstanceAs, db.alias());
    EXPECT_EQ(fm->currUserAsDarv, "DARV");
    EXPECT_TRUE(fm->p_autoConnect);
    // the log package was initialised for this tool
    ora::TOracleQuery q;
    // The query runs on the form's own session, the one for which the log-on initialised the
    // package.
    q.SetSession(&fm->osOracle);
    q.SetSQL("select darv.pckLogParam.getUser from dual");
    q.Execute();
    EXPECT_EQ(q.FieldAsString(0), "VLK");
    // "Shrani nastavitev" was not ticked: no file changes
    EXPECT_EQ(platform::IniFile(iniPath()).readString("RFS", "CURR_PASSWORD", "<none>"), "<none>");
}

// A refusal leaves the form open for another try, so both attempts run inside a single modal call.
// Leaving it unconnected during the first activation closes the main window as well; after a later
// log-on the window would stay.
TEST_F(RfsDbTest, WithoutSettingsAWrongPasswordEndsTheProgram)
{
    int attempts = 0;
    common::setModalResponder([&](QDialog &d) {
        auto *f = qobject_cast<TfmConnectOn *>(&d);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->edUser->text(), "");
        EXPECT_EQ(f->cbDatabases->currentIndex(), -1);  // no alias in the settings
        f->cbDatabases->setCurrentText(db.alias());
        ASSERT_EQ(f->cbDatabases->currentText(), db.alias());
        f->edUser->setText("DARV");
        for (const char *password : {"napacno", "tudi napacno"}) {
            f->edPassword->setText(password);
            f->btConnect->click();
            ++attempts;
            EXPECT_TRUE(f->isVisible());
            // What was typed stays for the next attempt, the refused password selected.
            EXPECT_EQ(f->edUser->text(), "DARV");
            EXPECT_EQ(f->cbDatabases->currentText(), db.alias());
            EXPECT_EQ(f->edPassword->selectedText(), password);
            EXPECT_EQ(f->focusWidget(), f->edPassword);
        }
        f->btExit->click();
    });
    auto fm = makeForm();
    // With no settings file the save folder is a default below the home folder. It does not exist
    // yet, which brings up the question that heads the messages.
    EXPECT_EQ(fm->currSaveDir, home() + "/velkora/rfs/");
    showAndActivate(*fm);
    EXPECT_EQ(attempts, 2);
    EXPECT_FALSE(fm->osOracle.Connected());
    EXPECT_FALSE(fm->isVisible());
    // The order shows the sequence of the start: the folder question comes before the log-on form,
    // then follows one refusal for each password.
    EXPECT_EQ(messages, QStringList({"Direktorij " + home() + "/velkora/rfs/ ne obstaja!       Generiraj ?",
                                     "NEDOVOLJEN DOSTOP", "NEDOVOLJEN DOSTOP"}));
    // The question was answered with yes, so the folder has been created although the log-on
    // failed.
    EXPECT_TRUE(QFileInfo(home() + "/velkora/rfs").isDir());
    EXPECT_TRUE(fm->windowTitle().startsWith(fm->pOrgMainCaption));
    EXPECT_FALSE(QFile::exists(iniPath()));
}

// Ticked, "Shrani nastavitev" writes the settings and the password store; left
// clear, both keep what they held.
TEST_F(RfsDbTest, ShraniNastavitevStoresTheSettingsAndThePassword)
{
    const QString user = shortPasswordUser();
    // In the ticked row the settings get a fixed mask in place of the password, and the real one
    // goes to the password store in upper case. The other row expects what the loop put there
    // beforehand: the alias in lower case, DARV, no password key and the old store entry.
    const struct {
        bool shrani;
        QString server, iniUser, iniPassword, stored;
    } cases[] = {
        {true, db.alias(), user, "xxxxx", kShortPassword.toUpper()},
        {false, db.alias().toLower(), "DARV", "<none>", "STARO1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shrani);
        // Settings and store are reset for each row; without this the second row would find what
        // the first one saved.
        iniForThisDatabase();
        ASSERT_TRUE(common::TKript::shraniGeslo(db.alias(), user, QString(), "STARO1"));
        answerLogin(kShortPassword, c.shrani);
        auto fm = makeForm();
        // Set after makeForm, because the settings it reads propose DARV.
        fm->currUser = user;
        showAndActivate(*fm);
        ASSERT_TRUE(fm->osOracle.Connected());
        const platform::IniFile ini(iniPath());
        EXPECT_EQ(ini.readString("RFS", "CURR_SERVER", ""), c.server);
        EXPECT_EQ(ini.readString("RFS", "CURR_USER", ""), c.iniUser);
        EXPECT_EQ(ini.readString("RFS", "CURR_PASSWORD", "<none>"), c.iniPassword);
        EXPECT_EQ(ini.readString("RFS", "CURR_SAVE_DIR", ""), home() + "/rfs/");
        EXPECT_EQ(common::TKript::vzemiGeslo(db.alias(), user), c.stored);
    }
}

// With this CURR_SHRANI value in the MONITOR section the stored password is fetched as soon as the
// form is made, before any activation, and is then proposed in the log-on form.
TEST_F(RfsDbTest, StoredPasswordIsTakenWithTheShraniCode)
{
    const QString user = shortPasswordUser();
    iniForThisDatabase({"[MONITOR]", "CURR_SHRANI=YRI4"});
    // Overwrites the user that iniForThisDatabase wrote. The store is keyed by alias and user, so
    // both must match the entry saved next.
    platform::IniFile(iniPath()).writeString("RFS", "CURR_USER", user);
    ASSERT_TRUE(common::TKript::shraniGeslo(db.alias(), user, "", kShortPassword));
    QString shownPassword;
    common::setModalResponder([&](QDialog &d) {
        auto *f = qobject_cast<TfmConnectOn *>(&d);
        shownPassword = f->edPassword->text();
        // without an automatic log-on the form waits for the user
        EXPECT_FALSE(f->tiAuto->isActive());
        f->btConnect->click();
    });
    auto fm = makeForm();
    // The password comes back in upper case, whatever case it was stored in.
    EXPECT_EQ(fm->currPassword, kShortPassword.toUpper());
    showAndActivate(*fm);
    EXPECT_EQ(shownPassword, kShortPassword.toUpper());
    EXPECT_TRUE(fm->osOracle.Connected());
}

// With pautoG set and a password at hand the log-on form starts its timer and connects without a
// click. The flag holds for one log-on only and is false afterwards, so the next log-on waits for
// the user again.
TEST_F(RfsDbTest, LogOnFormConnectsByItselfWhenAskedTo)
{
    auto fm = loggedOn();
    fm->osOracle.LogOff();
    fm->currPassword = StandinDatabase::password("DARV");
    fm->pautoG = true;  // as a script's CONNECT leaves it
    bool timerStarted = false;
    common::setModalResponder([&](QDialog &d) {
        auto *f = qobject_cast<TfmConnectOn *>(&d);
        timerStarted = f->tiAuto->isActive();
        // The responder takes the place of the user, so nothing handles timer events while it
        // runs. This inner loop lets tiAuto fire and ends when the form finishes.
        QEventLoop loop;
        QObject::connect(f, &QDialog::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);  // a bound, not a measurement
        // If the form has already closed, its finished signal has passed and the loop would only
        // end at the time limit.
        if (f->isVisible())
            loop.exec();
    });
    fm->Prijava1->trigger();
    EXPECT_TRUE(timerStarted);
    EXPECT_TRUE(fm->osOracle.Connected());
    EXPECT_FALSE(fm->pautoG);
    EXPECT_TRUE(fm->fmConnectOn->lConnect);
}

// The counterpart: pautoG alone does not start the timer when the password is empty, and the form
// waits for input.
TEST_F(RfsDbTest, AutomaticLogOnNeedsAPassword)
{
    auto fm = loggedOn();
    fm->currPassword.clear();
    fm->pautoG = true;
    // Starts as true so that the test also fails if the log-on form never opens and the responder
    // does not run.
    bool timerStarted = true;
    common::setModalResponder([&](QDialog &d) {
        auto *f = qobject_cast<TfmConnectOn *>(&d);
        timerStarted = f->tiAuto->isActive();
        f->btExit->click();
    });
    fm->Prijava1->trigger();
    EXPECT_FALSE(timerStarted);
}

// Unlike at the first activation, a refused log-on does not close the window. The old session is
// gone, though, so the menus that need one are switched off.
TEST_F(RfsDbTest, FailedLaterLogOnLeavesTheProgramRunningWithoutMenus)
{
    auto fm = loggedOn();
    // Enables the menus first, so that finding them disabled at the end proves that the failed
    // log-on did it.
    fm->omogociMenije(true);
    answerLogin("napacno");
    fm->Prijava1->trigger();
    EXPECT_EQ(messages, QStringList{"NEDOVOLJEN DOSTOP"});
    EXPECT_FALSE(fm->osOracle.Connected());
    EXPECT_FALSE(fm->fmConnectOn->lConnect);
    EXPECT_FALSE(fm->mmOsvezevanje->menuAction()->isEnabled());
    EXPECT_FALSE(fm->mmPriprava->menuAction()->isEnabled());
}

// Whether runs are recorded depends on the rights of the user who has just connected, so
// p_rfsShrani has to be worked out again at each log-on and not only at the first.
TEST_F(RfsDbTest, RunHistoryProbeDecidesAtEveryConnect)
{
    // Takes away the right everybody has, so that the answer depends on the user. An empty result
    // from super means that the statement succeeded.
    ASSERT_EQ(super("REVOKE ALL ON tavo_util.tavo_rfs FROM PUBLIC"), "");
    const struct
    {
        const char *user;
        bool recorded;
    } cases[] = {{"DARV", true}, {"PLOMEK", false}, {"TAVO_UTIL", true}};
    auto fm = loggedOn();
    for (const auto &c : cases) {
        fm->currUser = c.user;
        // Preset to the opposite of the expected value; a log-on that skipped the probe would
        // leave it and fail.
        fm->p_rfsShrani = !c.recorded;
        answerLogin(StandinDatabase::password(c.user));
        fm->Prijava1->trigger();
        ASSERT_TRUE(fm->osOracle.Connected()) << c.user;
        EXPECT_EQ(fm->p_rfsShrani, c.recorded) << c.user;
    }
}

// --- several installations ---

TEST_F(RfsDbTest, MarkedInstanceLoadsTheInstallationOfTheLoggedOnUser)
{
    iniForThisDatabase();
    ASSERT_EQ(super("UPDATE tavo_util.tavo_instalations SET username = 'DARV', instance = 'DRUGA', "
                    "user_darv = 'DARV_2', user_plomek = 'PLOMEK_2' WHERE userindex = 1"),
              "");
    QFile f(work() + "/vecInstalacij");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The alias is written in lower case and the value has a word before true: the alias is
    // matched without regard to case, and the value need not be exactly TRUE.
    f.write(("TEST=FALSE\r\n" + db.alias().toLower() + "=multi true\r\n").toLatin1());
    f.close();
    answerLogin(StandinDatabase::password("DARV"));
    auto fm = makeForm();
    showAndActivate(*fm);
    ASSERT_TRUE(fm->osOracle.Connected());
    EXPECT_TRUE(fm->currMoreInstall);
    EXPECT_EQ(fm->windowTitle(), fm->p_nizMain + "  DARV@" + db.alias() + "  (MULTIUSER) ");
    EXPECT_EQ(fm->meMU->Lines().size(), 2);
    EXPECT_EQ(fm->currInstanceAs, "DRUGA");
    EXPECT_EQ(fm->currUserAsDarv, "DARV_2");
    EXPECT_EQ(fm->currUserAsPlomek, "PLOMEK_2");
    // The effect on a statement: the schema prefix darv. is exchanged for the installation's own,
    // while the rest of the text keeps its case.
    EXPECT_EQ(fm->zamenjave(" darv.t", "SQL"), " DARV_2.t");
}

// The instance is marked, but the dropped column makes the register query fail. The error is shown
// once, the log-on stands, the activation runs to its end, and DARV and PLOMEK remain as schema
// names.
TEST_F(RfsDbTest, RegisterThatCannotBeReadLeavesTheDefaults)
{
    iniForThisDatabase();
    ASSERT_EQ(super("ALTER TABLE tavo_util.tavo_instalations DROP COLUMN username"), "");
    QFile f(work() + "/vecInstalacij");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((db.alias() + "=TRUE\r\n").toLatin1());
    f.close();
    answerLogin(StandinDatabase::password("DARV"));
    auto fm = makeForm();
    showAndActivate(*fm);
    ASSERT_TRUE(fm->osOracle.Connected());
    EXPECT_TRUE(fm->isVisible());
    EXPECT_FALSE(fm->p_prvicNaFormi);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ORA-")) << messages[0].toStdString();
    EXPECT_TRUE(fm->currMoreInstall);
    EXPECT_EQ(fm->currUserAsDarv, "DARV");
    EXPECT_EQ(fm->currUserAsPlomek, "PLOMEK");
    EXPECT_TRUE(fm->p_autoConnect);
}

// A script name beginning with MU_ sets declRunParam, yet several installations are assumed only
// when the alias is marked in vecInstalacij, which does not exist here.
TEST_F(RfsDbTest, MuPrefixAloneDoesNotMakeAMultiInstallationRun)
{
    iniForThisDatabase();
    QFile script(work() + "/MU_skripta.txt");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // One line keeps the script from being empty; an empty script would stop the start before the
    // log-on.
    script.write("# nic\r\n");
    script.close();
    answerLogin(StandinDatabase::password("DARV"));
    auto fm = makeForm({"@MU_skripta.txt"});
    EXPECT_TRUE(fm->declRunParam);
    showAndActivate(*fm);
    ASSERT_TRUE(fm->osOracle.Connected());
    EXPECT_FALSE(fm->currMoreInstall);
    EXPECT_TRUE(fm->p_autoConnect);
}

// --- log package ---

TEST_F(RfsDbTest, LogPackageErrorsAreIgnored)
{
    auto fm = loggedOn();
    fm->currUserAsDarv = "NI_TAKEGA";
    fm->initLogParam();  // the substituted schema does not exist
    EXPECT_TRUE(messages.isEmpty());
    fm->currUserAsDarv = "DARV";
    fm->initLogParam();
    ora::TOracleQuery q;
    q.SetSession(&fm->osOracle);
    q.SetSQL("select darv.pckLogParam.getUser from dual");
    q.Execute();
    EXPECT_EQ(q.FieldAsString(0), "VLK");
}

// --- trigger switching ---

class Triggers : public RfsDbTest
{
protected:
    // Two triggers on one table, so that switching has to go through a list. Only the insert
    // trigger shows its effect in the data; the other is followed through its status. The grant to
    // PUBLIC lets PLOMEK insert as well.
    void SetUp() override
    {
        RfsDbTest::SetUp();
        // The trigger stamps B; a row without the stamp was written while it was off.
        ASSERT_EQ(super("SET ROLE darv; "
                        "CREATE TABLE darv.rfs_trg (a numeric(10), b varchar(10)); "
                        "CREATE FUNCTION darv.rfs_trg_f() RETURNS trigger LANGUAGE plpgsql AS "
                        "$$BEGIN NEW.b := 'SPROZEN'; RETURN NEW; END$$; "
                        "CREATE TRIGGER bt_rfs_trg BEFORE INSERT ON darv.rfs_trg FOR EACH ROW "
                        "EXECUTE FUNCTION darv.rfs_trg_f(); "
                        "CREATE TRIGGER bt_rfs_trg2 BEFORE UPDATE ON darv.rfs_trg FOR EACH ROW "
                        "EXECUTE FUNCTION darv.rfs_trg_f(); "
                        "GRANT SELECT, INSERT ON darv.rfs_trg TO PUBLIC; RESET ROLE"),
                  "");
    }

    // Returns SPROZEN if the insert trigger ran and a dash if it was off. The row is found again
    // by a, so each call in a test needs a number of its own.
    QString insertAndRead(TfmRFS &fm, int a)
    {
        ora::TOracleQuery q;
        q.SetSession(&fm.osOracle);
        q.SetSQL(QStringLiteral("insert into darv.rfs_trg (a) values (%1)").arg(a));
        q.Execute();
        fm.osOracle.Commit();
        q.SetSQL(QStringLiteral("select nvl(b, '-') from darv.rfs_trg where a = %1").arg(a));
        q.Execute();
        return q.FieldAsString(0);
    }

    // Sorted by trigger name, so the first status belongs to BT_RFS_TRG and the second to
    // BT_RFS_TRG2.
    QString statuses() { return super("SELECT string_agg(status, ',' ORDER BY trigger_name) FROM sys.dba_triggers "
                                      "WHERE table_name = 'RFS_TRG'"); }
};

// brezProzilcev switches the table's triggers off, runs the work and switches them on again,
// however the work ends. Three endings are tried: a foreign exception, a database error and a
// normal return. Both exceptions reach the caller.
TEST_F(Triggers, OffDuringTheWorkAndOnAgainAfterAnError)
{
    auto fm = loggedOn();
    // Without replication brezProzilcev leaves the triggers alone, and the work would run with
    // them on.
    fm->currReplikacija = true;
    EXPECT_EQ(statuses(), "ENABLED,ENABLED");
    QString during, statusDuring;
    EXPECT_THROW(fm->brezProzilcev("DARV", "RFS_TRG",
                                   [&] {
                                       // Status and inserted row are noted inside the work, as the
                                       // triggers are on again by the time brezProzilcev is left.
                                       statusDuring = statuses();
                                       during = insertAndRead(*fm, 1);
                                       throw std::runtime_error("napaka med uvozom");
                                   }),
                 std::runtime_error);
    EXPECT_EQ(statusDuring, "DISABLED,DISABLED");
    EXPECT_EQ(during, "-");
    EXPECT_EQ(statuses(), "ENABLED,ENABLED");
    EXPECT_EQ(insertAndRead(*fm, 2), "SPROZEN");

    // a database error ends the work the same way
    EXPECT_THROW(fm->brezProzilcev("DARV", "RFS_TRG",
                                   [&] {
                                       ora::TOracleQuery q;
                                       q.SetSession(&fm->osOracle);
                                       q.SetSQL("insert into darv.ni_tabele values (1)");
                                       q.Execute();
                                   }),
                 ora::EOracleError);
    EXPECT_EQ(statuses(), "ENABLED,ENABLED");

    // and a normal end
    fm->brezProzilcev("DARV", "RFS_TRG", [&] { during = insertAndRead(*fm, 3); });
    EXPECT_EQ(during, "-");
    EXPECT_EQ(statuses(), "ENABLED,ENABLED");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

// A trigger that cannot be switched back on (renamed while it was off) does
// not keep the others off: each is tried, and the one error names it.
TEST_F(Triggers, EveryTriggerIsSwitchedBackOnAndEachRefusalIsTold)
{
    // Each of the two triggers is the broken one once. Whichever is switched first, one of the
    // rounds has the failure ahead of the good trigger and so shows that the loop carries on after
    // an error.
    for (const char *renamed : {"bt_rfs_trg", "bt_rfs_trg2"}) {
        SCOPED_TRACE(renamed);
        const QString other = QString(renamed) == "bt_rfs_trg" ? "BT_RFS_TRG2" : "BT_RFS_TRG";
        const QString status = QStringLiteral("SELECT status FROM sys.dba_triggers WHERE table_name = 'RFS_TRG' "
                                              "AND trigger_name = '%1'").arg(other);
        // The names were read when the triggers went off, so after the rename the old name cannot
        // be switched on any more.
        const auto renameDuringWork = [&] {
            ASSERT_EQ(super(QStringLiteral("ALTER TRIGGER %1 ON darv.rfs_trg RENAME TO %1_x").arg(renamed)), "");
        };
        // The renamed trigger is still disabled, so it has to be enabled as well as named back;
        // otherwise the next round would not start with both on.
        const auto renameBack = [&] {
            ASSERT_EQ(super(QStringLiteral("ALTER TRIGGER %1_x ON darv.rfs_trg RENAME TO %1; "
                                           "ALTER TABLE darv.rfs_trg ENABLE TRIGGER %1").arg(renamed)),
                      "");
        };
        auto fm = loggedOn();
        fm->currReplikacija = true;

        // A normal end of the work raises the one error.
        try {
            fm->brezProzilcev("DARV", "RFS_TRG", renameDuringWork);
            // Reached only if no exception came; the refused trigger must not go unnoticed after a
            // normal end.
            ADD_FAILURE() << "no error";
        } catch (const ora::EOracleError &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("DARV.%1: ORA-").arg(QString(renamed).toUpper())))
                << e.Message().toStdString();
            // The colon matters: BT_RFS_TRG is the beginning of BT_RFS_TRG2, so in the second
            // round the bare name would be found inside the other one.
            EXPECT_FALSE(e.Message().contains(other + ':')) << e.Message().toStdString();
        }
        EXPECT_EQ(super(status), "ENABLED");
        renameBack();

        // An error of the work is raised; the refusal is shown.
        messages.clear();
        // Only one exception can leave the call. The error of the work has precedence, and the
        // refused trigger is reported as a message so that neither is lost.
        EXPECT_THROW(fm->brezProzilcev("DARV", "RFS_TRG",
                                       [&] {
                                           renameDuringWork();
                                           throw std::runtime_error("napaka med uvozom");
                                       }),
                     std::runtime_error);
        EXPECT_EQ(super(status), "ENABLED");
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QString(renamed).toUpper())) << messages[0].toStdString();
        renameBack();
        EXPECT_EQ(statuses(), "ENABLED,ENABLED");
    }
}

// Either of two flags is enough: currReplikacija, set in the tests above, or p_replikacija alone
// as here. With both off the insert still fires the trigger.
TEST_F(Triggers, SwitchedOnlyInReplication)
{
    auto fm = loggedOn();
    QString during;
    fm->brezProzilcev("DARV", "RFS_TRG", [&] { during = insertAndRead(*fm, 1); });
    EXPECT_EQ(during, "SPROZEN");
    // a REPLIKACIJA line of a script switches it on for the run
    fm->p_replikacija = true;
    fm->prozilciTabele("DARV", "RFS_TRG", "DISABLE");
    EXPECT_EQ(statuses(), "DISABLED,DISABLED");
    fm->prozilciTabele("DARV", "RFS_TRG", "ENABLE");
    EXPECT_EQ(statuses(), "ENABLED,ENABLED");
}

// Two different refusals: a trigger list that cannot be read is shown and passed over, so the
// import still runs, but a trigger that is listed and cannot be switched raises an error.
TEST_F(Triggers, AnotherUsersTriggersNeedTheRight)
{
    // PLOMEK may insert but cannot read DBA_TRIGGERS: the list query's text is
    // shown and the work runs with the triggers on.
    auto fm = loggedOn("PLOMEK");
    fm->currReplikacija = true;
    QString during;
    fm->brezProzilcev("DARV", "RFS_TRG", [&] { during = insertAndRead(*fm, 1); });
    EXPECT_EQ(during, "SPROZEN");
    ASSERT_EQ(messages.size(), 1);  // the list is read once, when the triggers go off
    EXPECT_TRUE(messages[0].contains("dba_triggers")) << messages[0].toStdString();

    // with the list readable, switching another user's trigger is refused
    ASSERT_EQ(super("GRANT SELECT ON sys.dba_triggers TO plomek"), "");
    messages.clear();
    // Called directly, without the work around it, so the refusal of the first DISABLE reaches the
    // test, and no trigger has changed its status.
    EXPECT_THROW(fm->prozilciTabele("DARV", "RFS_TRG", "DISABLE"), ora::EOracleError);
    EXPECT_EQ(statuses(), "ENABLED,ENABLED");
}

// The parameter import has a fixed set of three triggers on different tables. One that does not
// exist must neither stop the others from being switched nor produce a message.
TEST_F(Triggers, ParameterTriggersAreOnAgainWhateverEndsTheImport)
{
    // Without BTKA007PAR its switch fails and is passed over; the other two
    // are switched all the same.
    ASSERT_EQ(super("DROP TRIGGER btka007par ON darv.ka007par"), "");
    auto fm = loggedOn();
    // BTPR107PAR stamps the date of a row written without one.
    const auto insert = [&](int id) {
        ora::TOracleQuery q;
        q.SetSession(&fm->osOracle);
        q.SetSQL(QStringLiteral("insert into darv.pr107par (sifra107, attr_007) values (%1, 'X')").arg(id));
        q.Execute();
        fm->osOracle.Commit();
        q.SetSQL(QStringLiteral("select nvl(to_char(datumipl, 'YYYY'), '-') from darv.pr107par where sifra107 = %1")
                     .arg(id));
        q.Execute();
        return q.FieldAsString(0);
    };
    const auto statuses = [&] {
        return super("SELECT string_agg(trigger_name || '=' || status, ',' ORDER BY trigger_name) "
                     "FROM sys.dba_triggers WHERE trigger_name IN ('BTKA007PAR', 'BTPR107PAR', 'BTPR207EXT')");
    };
    // Confirms the starting point: the dropped trigger is missing from the list and the other two
    // are on.
    ASSERT_EQ(statuses(), "BTPR107PAR=ENABLED,BTPR207EXT=ENABLED");
    QString during, statusDuring;
    EXPECT_THROW(fm->brezProzilcevParametrov([&] {
        statusDuring = statuses();
        during = insert(901);
        throw std::runtime_error("napaka");
    }),
                 std::runtime_error);
    EXPECT_EQ(statusDuring, "BTPR107PAR=DISABLED,BTPR207EXT=DISABLED");
    EXPECT_EQ(during, "-");
    EXPECT_EQ(statuses(), "BTPR107PAR=ENABLED,BTPR207EXT=ENABLED");
    // With the trigger on again the row gets a date, so the year comes back instead of the dash.
    // The year itself is not compared, as it depends on the day of the run.
    EXPECT_NE(insert(902), "-");
    EXPECT_TRUE(messages.isEmpty());
}

// --- large rollback segment ---

TEST_F(RfsDbTest, LargeRollbackSegmentSwitch)
{
    auto fm = loggedOn();
    const auto status = [&] {
        return super("SELECT status FROM sys.dba_rollback_segs WHERE segment_name = 'LARGERB'");
    };
    ASSERT_EQ(status(), "OFFLINE");
    fm->mmActivateLargeRB->trigger();
    EXPECT_EQ(status(), "ONLINE");
    EXPECT_TRUE(fm->mmActivateLargeRB->isChecked());
    EXPECT_EQ(fm->mmActivateLargeRB->text(), "LargeRB ON");
    fm->mmActivateLargeRB->trigger();
    EXPECT_EQ(status(), "OFFLINE");
    EXPECT_FALSE(fm->mmActivateLargeRB->isChecked());
    EXPECT_EQ(messages, QStringList({"LARGE RB is ONLINE", "LARGE RB is OFFLINE"}));

    // an unknown segment: the error message, the check mark stays
    messages.clear();
    // The segment is offline at this point, so the click tries to bring an unknown one online and
    // fails; the menu command must stay unchecked.
    fm->currLargeRBName = "NI_SEGMENTA";
    fm->mmActivateLargeRB->trigger();
    EXPECT_EQ(messages, QStringList{"ERROR ON PUTING LARGE RB ONLINE"});
    EXPECT_FALSE(fm->mmActivateLargeRB->isChecked());

    // with run parameters no success message
    auto unattended = makeForm({"LARGERB", "ON"});
    // Leaves out the log-on of the first activation; the session is opened directly on the next
    // line.
    unattended->p_prvicNaFormi = false;
    unattended->osOracle.LogOn("DARV", StandinDatabase::password("DARV"), db.alias());
    messages.clear();
    unattended->mmActivateLargeRBClick();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(status(), "ONLINE");
}

// --- generated exchange files ---

TEST_F(RfsDbTest, GenerirajDbfMapsTheColumns)
{
    auto fm = loggedOn();
    fm->currSaveDir = home() + "/rfs/";
    ASSERT_TRUE(QDir().mkpath(fm->currSaveDir));
    ora::TOracleQuery q;
    q.SetSession(&fm->osOracle);
    q.SetSQL("create table rfs_gen (sifra number(10), znesek number(10,2), kolicina number, naziv varchar2(40), "
             "opis varchar2(300), datum date, besedilo clob, dolgo_ime_stolpca varchar2(5))");
    q.Execute();

    ASSERT_TRUE(refresh::generirajDBF(*fm, "DARV", "RFS_GEN"));
    // The generator must leave the table closed, as the test opens the same file through its own
    // object.
    EXPECT_FALSE(fm->taDBF.Active());
    dbf::TXBase t;
    t.setFilename(home() + "/rfs/RFS_GEN.DBF");
    t.Open();
    ASSERT_NO_FATAL_FAILURE(expectFields(t, {
        {"POPRAVI", 'C', 1},  {"SIFRA", 'C', 11},    {"ZNESEK", 'C', 12}, {"KOLICINA", 'C', 22},
        {"NAZIV", 'C', 40},   {"OPIS", 'C', 255},    {"DATUM", 'C', 19},  {"BESEDILO", 'M', 10},
        {"DOLGO_IME_", 'C', 5},
    }));
    // the widest negative values fit
    t.AppendBlank();
    // Ten digits and the sign fill the 11 places of SIFRA exactly, and eight digits, point, two
    // decimals and sign fill the 12 of ZNESEK. One place less would cut the value.
    t.PutFieldByName("SIFRA", "-9999999999");
    t.PutFieldByName("ZNESEK", "-99999999.99");
    t.Post();
    t.GotoBOF();
    EXPECT_EQ(t.GetFieldByName("SIFRA"), "-9999999999");
    EXPECT_EQ(t.GetFieldByName("ZNESEK"), "-99999999.99");
    t.Close();

    // a table the user cannot see: POPRAVI alone
    ASSERT_TRUE(refresh::generirajDBF(*fm, "DARV", "NI_TABELE"));
    t.setFilename(home() + "/rfs/NI_TABELE.DBF");
    t.Open();
    EXPECT_EQ(t.FieldCount(), 1);
    t.Close();
    // PR908CXR carries CODE_055 after its columns
    ASSERT_TRUE(refresh::generirajDBF(*fm, "DARV", "PR908CXR"));
    t.setFilename(home() + "/rfs/PR908CXR.DBF");
    t.Open();
    const int columns = super("SELECT count(*) FROM sys.all_tab_columns WHERE owner = 'DARV' AND table_name = 'PR908CXR'").toInt();
    // The two extra fields are POPRAVI in front and CODE_055 at the end. Fields are numbered from
    // 1, so FieldCount is also the number of the last one.
    ASSERT_EQ(t.FieldCount(), columns + 2);
    EXPECT_EQ(t.GetFieldName(t.FieldCount()), "CODE_055");
    EXPECT_EQ(t.GetFieldSize(t.FieldCount()), 10);
}

} // namespace
} // namespace tavo::test
