// The main window: creation, the first log-on, logging on again and off, the
// connection-dependent commands, the server's version and the "Gesla" item.
#include "tests/monitor/monitor_fixture.h"

#include "common/dialoghooks.h"
#include "common/ifileinfo.h"
#include "common/kript.h"
#include "common/valistru.h"
#include "monitor/frame/about.h"
#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/frame/gesla.h"
#include "monitor/users/grants.h"
#include "monitor/analyses/memobj.h"
#include "monitor/frame/actparam.h"
#include "monitor/frame/monitor.h"
#include "monitor/performance/perfsistem.h"
#include "monitor/sqlmonitor/sistem.h"
#include "monitor/sqlmonitor/tkprof.h"
#include "oracle/dataset/oracledataset.h"
#include "platform/inifile.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QTableWidget>
#include <QWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tavo;
using namespace tavo::test;
using monitor::MonitorContext;
using monitor::TfmMonitor;

namespace {

// Each test builds its own window and its own LogonScript. The script's queue holds the answers
// for the log-on forms still to come; with nothing queued the form counts as cancelled and no
// session opens.
class MainWindowTest : public MonitorTest
{
protected:
    // Shows the window and waits until its first activation has run.
    void start(TfmMonitor &fm, LogonScript &script)
    {
        // show() alone doesn't log on: the form runs from the window's first activation, so the
        // event loop has to turn until the script has seen it. The ASSERT leaves only this helper,
        // which is why startAs wraps the call in ASSERT_NO_FATAL_FAILURE.
        fm.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return script.shown > 0; }));
    }
    // Shows the window logged on as the user, past the first log-on form.
    void startAs(TfmMonitor &fm, LogonScript &script, const QString &user)
    {
        // The answer has to be queued before start(), because the log-on form is shown and
        // answered while start() is still waiting.
        script.queue << as(user);
        ASSERT_NO_FATAL_FAILURE(start(fm, script));
        // A refused log-on leaves its reason in the collected messages, so they are printed when
        // the session is missing.
        ASSERT_TRUE(fm.ctx.osOracle.Connected()) << messages.texts.join('|').toStdString();
    }
    // The commands that follow the connection.
    static QList<QAction *> connectionCommands(TfmMonitor &fm)
    {
        // "Monitoring" is hidden, and Qt reports a hidden action disabled.
        return {fm.mnUporabniki, fm.mnOdjava, fm.mnPravice->menuAction(), fm.mnSplosno->menuAction(), fm.mnSistem,
                fm.mnAnalize->menuAction(), fm.mnUpravljalec, fm.tbSystem, fm.tbStorage,
                fm.tbRights, fm.tbUsers};
    }
    // Checks both groups in one go: the connection commands must all be in the given state, while
    // log-on, settings, debug, About and exit must stay enabled with or without a session.
    static void expectCommands(TfmMonitor &fm, bool enabled)
    {
        // EXPECT lets the loop go on after a mismatch, so one run names every command in the wrong
        // state by its object name.
        for (QAction *a : connectionCommands(fm))
            EXPECT_EQ(a->isEnabled(), enabled) << a->objectName().toStdString();
        // The rest never depend on it.
        for (QAction *a : {fm.mnPrijava, fm.mnNastavitve, fm.mnDebug, fm.mnOProgramu, fm.mnIzhod,
                           fm.tbConnect, fm.tbExit})
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    }
};

TEST_F(MainWindowTest, CancellingTheFirstLogonEndsTheProgram)
{
    LogonScript script;
    TfmMonitor fm(TAVO_MON_FILE);
    // The spy has to be connected before start(), since the window closes itself while start() is
    // still waiting for the script.
    QSignalSpy closed(&fm, &TfmMonitor::formClosed);
    start(fm, script);
    EXPECT_EQ(script.shown, 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(fm.isVisible());
    EXPECT_FALSE(fm.ctx.osOracle.Connected());
}

TEST_F(MainWindowTest, ARefusedFirstLogonEndsTheProgramToo)
{
    LogonScript script;
    // MONUSER is turned away with the program's own message about the missing right. A wrong
    // password, by contrast, gives a message that carries an ORA- text.
    script.queue << as("MONUSER");
    TfmMonitor fm(TAVO_MON_FILE);
    QSignalSpy closed(&fm, &TfmMonitor::formClosed);
    start(fm, script);
    EXPECT_EQ(closed.count(), 1);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts.first(), "NEDOVOLJEN DOSTOP\n\nUporabnik MONUSER nima pravice za dostop.");
}

TEST_F(MainWindowTest, CaptionAndCommandsFollowTheConnection)
{
    LogonScript script;
    script.queue << as("SYSTEM");
    TfmMonitor fm(TAVO_MON_FILE);
    // No session exists before the window is shown, so the connection commands must already be
    // disabled by the constructor.
    expectCommands(fm, false);
    const QString design = TfmMonitor::kDesignCaption + common::TIFileInfo(TAVO_MON_FILE).versionCaption();
    // At this point the context already holds the caption with the file version, while the window
    // title is still the bare design caption. The title takes over the longer text only with the
    // log-on.
    EXPECT_EQ(fm.ctx.currFormCaption, design);
    EXPECT_EQ(fm.windowTitle(), TfmMonitor::kDesignCaption);

    start(fm, script);
    EXPECT_TRUE(fm.isVisible());
    EXPECT_EQ(fm.windowTitle(), design + "    (SYSTEM@" + db.alias() + ")");
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
    expectCommands(fm, true);
    // The version is kept as single characters, not as a number: "1" and "." are the first and
    // third characters of a value such as 10.2.0.4. ReadOracleVersion below goes through more
    // values.
    EXPECT_EQ(fm.ctx.OracleVersion, "1");
    EXPECT_EQ(fm.ctx.oracleVersionDod, ".");

    // Logging off from the menu must undo the whole state of a session: the connection, the
    // enabled commands and the user part of the title.
    fm.mnOdjava->trigger();
    EXPECT_FALSE(fm.ctx.osOracle.Connected());
    expectCommands(fm, false);
    // Without a session the caption names none.
    EXPECT_EQ(fm.windowTitle(), design);

    // Logging on again through the tool button, this time refused: the caption
    // takes what the fields now hold and the version falls back.
    script.queue << as("MONUSER");
    fm.tbConnect->trigger();
    EXPECT_EQ(script.shown, 2);
    EXPECT_FALSE(fm.ctx.osOracle.Connected());
    expectCommands(fm, false);
    // "8" and "0" are the values readOracleVersion gives when it has no usable session, so the "1"
    // of the earlier session must not survive the refusal.
    EXPECT_EQ(fm.ctx.OracleVersion, "8");
    EXPECT_EQ(fm.ctx.oracleVersionDod, "0");
    // The title names SYSTEM, the last user who got in, and not the refused MONUSER. After a
    // log-off, by contrast, the title had no user part at all.
    EXPECT_EQ(fm.windowTitle(), design + "    (SYSTEM@" + db.alias() + ")");

    // A refusal must not block a later attempt: the menu item logs on as DARV, and commands, title
    // and version all follow the new session.
    script.queue << as("DARV");
    fm.mnPrijava->trigger();
    EXPECT_TRUE(fm.ctx.osOracle.Connected());
    expectCommands(fm, true);
    EXPECT_EQ(fm.windowTitle(), design + "    (DARV@" + db.alias() + ")");
    EXPECT_EQ(fm.ctx.OracleVersion, "1");
}

TEST_F(MainWindowTest, LogonAgainStartsWithoutThePassword)
{
    LogonScript script;
    script.queue << as("DARV");
    TfmMonitor fm(TAVO_MON_FILE);
    start(fm, script);
    // The context still holds the password after the log-on. An empty field in the next form
    // therefore comes from the form itself and not from a value that was lost.
    ASSERT_EQ(fm.ctx.currPassword, StandinDatabase::password("DARV"));
    // The start value differs from the expected empty text, so the check at the end also fails if
    // the responder never ran.
    QString shownPassword = "-";
    // This responder takes the place of the script's for one log-on only. The earlier one is kept
    // in inner and put back right after the trigger, because the lambda refers to local variables.
    const common::ModalResponder inner = common::setModalResponder([&](QDialog &d) {
        auto &f = dynamic_cast<monitor::TfmConnectOn &>(d);
        // The activation code is called by hand, so that the fields are read in the state the user
        // would find them in.
        f.FormActivate();
        shownPassword = f.edPassword->text();
        EXPECT_EQ(f.edUser->text(), "DARV");
        f.btExit->click();
    });
    fm.mnPrijava->trigger();
    common::setModalResponder(inner);
    EXPECT_EQ(shownPassword, "");
    // Leaving the form keeps the earlier session.
    EXPECT_TRUE(fm.ctx.osOracle.Connected());
}

// A user at the program's first log-on form, shown and answered as on screen: the
// form and each of its message boxes become the active window in turn, as a window
// manager activates them.
class FirstLogonTest : public MainWindowTest
{
protected:
    // Runs what the user does while the log-on form is open, then waits for the form to close.
    void atFirstLogon(TfmMonitor &fm, const std::function<void(monitor::TfmConnectOn &)> &user)
    {
        // Set at the very end of the responder, so the wait below ends only when the user's part
        // and the closing of the form are both over.
        bool closed = false;
        const common::ModalResponder old = common::setModalResponder([&](QDialog &d) {
            auto &f = dynamic_cast<monitor::TfmConnectOn &>(d);
            // An ASSERT returns from the function it stands in. Inside this lambda, called on the
            // spot, a failed activation skips only the user's part; the lines after it still close
            // the form and set the flag.
            [&] {
                ASSERT_TRUE(activate(f));
                user(f);
            }();
            // A successful log-on has already closed the form. In the other cases it is left by
            // its exit button, so that it can't stay open and hold up the test.
            if (f.isVisible())
                f.btExit->click();
            closed = true;
        });
        // Each message box is read once it is the active window, then closed with OK.
        const common::MessageResponder oldResponder = common::setMessageResponder([&](common::TMessageForm &box) {
            // Activation is checked before the click because the tests depend on the focus moving
            // from the form to the box and back again.
            EXPECT_TRUE(activate(box));
            messages.texts << box.message()->text();
            box.button(common::mbOK)->click();
        });
        fm.show();
        // EXPECT and not ASSERT: after a timeout the two responders below must still be restored,
        // since both lambdas refer to variables of this call.
        EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }));
        common::setMessageResponder(oldResponder);
        common::setModalResponder(old);
    }
    // A window becomes active only some time after the request, so the event loop runs until Qt
    // reports it as active. The result is false if that doesn't happen within qWaitFor's time
    // limit.
    static bool activate(QWidget &w)
    {
        w.activateWindow();
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; });
    }
};

// The settings propose the alias and the user, as the demo's start writes them: only the
// password is typed.
TEST_F(FirstLogonTest, TheSettingsProposeTheAliasAndTheUser)
{
    // The file must be complete and closed before the window is constructed, because the
    // constructor is what reads the settings.
    QFile ini(progDir() + "/MONITOR.INI");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[MONITOR]\r\nCURR_USER=DARV\r\nCURR_SERVER=" + db.alias() + "\r\n").toLatin1());
    ini.close();
    TfmMonitor fm(TAVO_MON_FILE);
    atFirstLogon(fm, [&](monitor::TfmConnectOn &f) {
        EXPECT_EQ(f.edUser->text(), "DARV");
        EXPECT_EQ(f.cbDatabases->currentText(), db.alias());
        // The settings bring the alias and the user but no password, so the field is empty and has
        // to be typed.
        EXPECT_EQ(f.edPassword->text(), "");
        // The password is what is left to type.
        EXPECT_TRUE(f.edPassword->hasFocus());
        f.edPassword->setText(StandinDatabase::password("DARV"));
        f.btConnect->click();
    });
    EXPECT_TRUE(fm.ctx.osOracle.Connected());
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
}

// A refused attempt leaves what the user typed: the form becomes active again after its
// message, and typing the right password over the wrong one logs on.
TEST_F(FirstLogonTest, ARefusedAttemptKeepsWhatWasTyped)
{
    TfmMonitor fm(TAVO_MON_FILE);
    atFirstLogon(fm, [&](monitor::TfmConnectOn &f) {
        // Without settings no alias is proposed and the box has no selection, so the user's part
        // has to choose one before connecting.
        EXPECT_EQ(f.cbDatabases->currentIndex(), -1);
        f.edUser->setText("DARV");
        f.edPassword->setText("WRONG");
        f.cbDatabases->setCurrentIndex(f.cbDatabases->findText(db.alias()));
        f.btConnect->click();
        // The message box closed: the form is the active window again.
        ASSERT_TRUE(activate(f));
        // User and alias must survive the refusal as well, since the second attempt below enters
        // nothing but the password.
        EXPECT_EQ(f.edUser->text(), "DARV");
        EXPECT_EQ(f.cbDatabases->currentText(), db.alias());
        // The refused password is selected, so that typing replaces it.
        EXPECT_TRUE(f.edPassword->hasFocus());
        EXPECT_EQ(f.edPassword->selectedText(), "WRONG");
        f.edPassword->setText(StandinDatabase::password("DARV"));
        f.btConnect->click();
    });
    EXPECT_TRUE(fm.ctx.osOracle.Connected());
    EXPECT_EQ(fm.ctx.currUser, "DARV");
    // Exactly one message for two attempts: the refusal reported itself and the log-on that
    // followed was silent.
    ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join("|").toStdString();
    // Only the start is compared, up to the Oracle code for a wrong user name or password; the
    // rest of the text comes from the database.
    EXPECT_TRUE(messages.texts.first().startsWith("NEDOVOLJEN DOSTOP\n\nORA-01017")) << messages.texts.first().toStdString();
}

TEST_F(MainWindowTest, GeslaAfterALogonAsASchemaUserOnly)
{
    // The item appears with the first log-on as DARV or TAVO_UTIL and then stays. DARV followed by
    // MONADMIN still shows it, MONADMIN followed by TAVO_UTIL brings it in with the second log-on,
    // and SYSTEM followed by MONADMIN never does.
    const struct
    {
        QString first, second;
        bool afterFirst, afterSecond;
    } cases[] = {
        {"DARV", "MONADMIN", true, true},
        {"TAVO_UTIL", "DARV", true, true},
        {"MONADMIN", "TAVO_UTIL", false, true},
        {"SYSTEM", "MONADMIN", false, false},
    };
    // Every pair gets a new window, because an item shown once stays shown and would falsify the
    // next case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first.toStdString() + " then " + c.second.toStdString());
        LogonScript script;
        script.queue << as(c.first);
        TfmMonitor fm(TAVO_MON_FILE);
        // Hidden until a log-on has decided about it, so a true afterFirst can only come from the
        // log-on.
        EXPECT_FALSE(fm.mnGesla->isVisible());
        start(fm, script);
        ASSERT_TRUE(fm.ctx.osOracle.Connected());
        EXPECT_EQ(fm.mnGesla->isVisible(), c.afterFirst);
        script.queue << as(c.second);
        fm.mnPrijava->trigger();
        ASSERT_TRUE(fm.ctx.osOracle.Connected());
        EXPECT_EQ(fm.mnGesla->isVisible(), c.afterSecond);
    }
}

TEST(MonitorContextTest, GeslaUserNames)
{
    // The whole name is compared, without regard to case. DAR, UTIL, the empty name and the pair
    // joined by a comma would pass a search inside a list of names, and must not.
    const struct
    {
        const char *user;
        bool gesla;
    } cases[] = {{"DARV", true}, {"darv", true}, {"tavo_util", true}, {"Tavo_Util", true},
                 {"DAR", false}, {"UTIL", false}, {"", false}, {"DARV,TAVO_UTIL", false}};
    for (const auto &c : cases)
        EXPECT_EQ(MonitorContext::isGeslaUser(c.user), c.gesla) << c.user;
}

TEST_F(MainWindowTest, ReadOracleVersion)
{
    // The window is never shown here, so its own session isn't logged on. What is read must come
    // from the session passed to readOracleVersion.
    TfmMonitor fm(TAVO_MON_FILE);
    ora::TOracleSession darv;
    logOn(darv, "DARV");
    const struct
    {
        const char *compatible, *version, *dod;
    } cases[] = {
        {"9.2.0", "9", "2"}, {"10.2.0.4", "1", "."}, {"8.1.7", "8", "1"}, {"8.i", "8", "I"}, {"7", "7", ""},
    };
    for (const auto &c : cases) {
        // The parameter is changed in the database before each read, so a value remembered from
        // the previous case would show up as a mismatch.
        super(std::string("UPDATE sys.ora_parameter SET value = '") + c.compatible + "' WHERE name = 'compatible'");
        // A question mark is no possible result of these cases, so an output parameter that was
        // not written is noticed, also where an empty dod is expected.
        QString dod = "?";
        EXPECT_EQ(fm.readOracleVersion(darv, dod), c.version) << c.compatible;
        EXPECT_EQ(dod, c.dod) << c.compatible;
        EXPECT_EQ(fm.ctx.OracleVersionAll, c.compatible);
        // The query belongs to the window and is used again for every session, so each call has to
        // close it behind itself.
        EXPECT_FALSE(fm.quVersion->Cursor()) << "left open";
    }

    // No right to the parameter view, and no connection at all: the fallback, silently.
    ora::TOracleSession monuser, none;
    // Only monuser is logged on; none stays without a connection, so that the loop covers a
    // refused query as well as a missing session.
    logOn(monuser, "MONUSER");
    for (ora::TOracleSession *s : {&monuser, &none}) {
        QString dod = "?";
        EXPECT_EQ(fm.readOracleVersion(*s, dod), "8");
        EXPECT_EQ(dod, "0");
        // The full version falls back too. Otherwise the value of the last successful read, "7",
        // would remain beside the new short one.
        EXPECT_EQ(fm.ctx.OracleVersionAll, "8.xxx");
        EXPECT_FALSE(fm.quVersion->Cursor());
    }
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(MainWindowTest, CreationReadsTheSettingsAndTheCommandLine)
{
    // All entries are written before a window exists, because its constructor reads them.
    // CURR_SHRANI is the one that changes from case to case.
    platform::IniFile ini(common::monitorIniPath(common::Program::Monitor));
    ini.writeString("MONITOR", "CURR_SERVER", "PROD");
    ini.writeString("MONITOR", "CURR_USER", "DARV");
    ini.writeString("MONITOR", "CURR_SESSION_ORDER", "USERNAME");
    // The password goes in as "tajno" and is expected back as "TAJNO": the store keeps passwords
    // in upper case.
    common::TKript::shraniGeslo("PROD", "DARV", "", "tajno");

    // The stored password is loaded only when CURR_SHRANI is exactly YRI4; neither the lower-case
    // spelling nor N will do. The backup switch is accepted in either case but only as the first
    // argument, so "-X -B" doesn't set it.
    const struct
    {
        const char *shrani;
        QStringList args;
        const char *password;
        bool backup;
    } cases[] = {
        {"YRI4", {"-b"}, "TAJNO", true},
        {"YRI4", {"-B", "x"}, "TAJNO", true},
        {"yri4", {"-X", "-B"}, "", false},
        {"N", {}, "", false},
    };
    for (const auto &c : cases) {
        ini.writeString("MONITOR", "CURR_SHRANI", c.shrani);
        TfmMonitor fm(TAVO_MON_FILE, c.args);
        EXPECT_EQ(fm.ctx.currServer, "PROD");
        EXPECT_EQ(fm.ctx.currUser, "DARV");
        EXPECT_EQ(fm.ctx.currSessionOrder, "USERNAME");
        // Neither of these two values was written to the settings, so they are the defaults of the
        // context.
        EXPECT_EQ(fm.ctx.currTkprofEXE, "tkprof80");
        EXPECT_EQ(fm.ctx.currSQLVersion, "VLKEXE33.SQL");
        EXPECT_EQ(fm.ctx.currPassword, c.password) << c.shrani;
        EXPECT_EQ(fm.ctx.lBackupForce, c.backup);
        EXPECT_FALSE(fm.ctx.debugFlag);
    }
}

TEST(MonitorContextTest, FileDirName)
{
    // The path is cut after the last slash or backslash, whichever comes later, and the separator
    // stays with the directory. A name of 120 characters is shortened to 100 when a directory
    // stands before it, but a path without a separator is returned uncut.
    const struct
    {
        QString path, name, dir;
    } cases[] = {
        {"C:\\a\\b.sta", "b.sta", "C:\\a\\"},
        {"b.sta", "b.sta", ""},
        {"/home/x/stat/b.sta", "b.sta", "/home/x/stat/"},
        {"c:\\a/b\\c.sta", "c.sta", "c:\\a/b\\"},
        {"C:\\a\\", "", "C:\\a\\"},
        {"C:\\" + QString(120, 'n'), QString(100, 'n'), "C:\\"},
        {QString(120, 'n'), QString(120, 'n'), ""},
    };
    for (const auto &c : cases) {
        // Both outputs start with a value no case expects, so that an empty result has to be
        // written and can't simply be left over.
        QString name = "?", dir = "?";
        MonitorContext::FileDirName(c.path, name, dir);
        EXPECT_EQ(name, c.name) << c.path.toStdString();
        EXPECT_EQ(dir, c.dir) << c.path.toStdString();
    }
}

TEST_F(MainWindowTest, DebugSwitchShowsTheStatementsOfFormsOpenedAfterIt)
{
    LogonScript script;
    script.queue << as("SYSTEM");
    TfmMonitor fm(TAVO_MON_FILE);
    start(fm, script);
    fm.mnDebug->trigger();
    EXPECT_TRUE(fm.mnDebug->isChecked());
    EXPECT_TRUE(fm.ctx.debugFlag);
    // Dropped here so that the count below covers only what opening the settings form reports.
    messages.texts.clear();
    fm.mnNastavitve->trigger();
    auto *active = fm.findChild<monitor::TfmActive *>();
    ASSERT_TRUE(active);
    EXPECT_TRUE(active->quUsers->Debug());
    // One message for each statement the form runs when it opens: first the users, then the roles.
    ASSERT_EQ(messages.texts.size(), 2) << messages.texts.join("|").toStdString();
    EXPECT_TRUE(messages.texts[0].startsWith("select username from dba_users")) << messages.texts[0].toStdString();
    EXPECT_TRUE(messages.texts[1].startsWith("select role from dba_roles")) << messages.texts[1].toStdString();

    fm.mnDebug->trigger();
    EXPECT_FALSE(fm.ctx.debugFlag);
    messages.texts.clear();
    // The open form takes over the changed switch at its next activation, which is called directly
    // here. Its statements run again, this time without a message.
    active->FormActivate();
    EXPECT_FALSE(active->quUsers->Debug());
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST(MonitorContextTest, TheDebugSwitchReachesQueriesAndDatasetsOfAForm)
{
    MonitorContext ctx;
    QWidget form;
    auto *query = new ora::TOracleQuery(&form);
    // The dataset hangs below a nested widget and not directly on the form, so applyDebug has to
    // search the whole tree of children.
    auto *nested = new QWidget(&form);
    auto *dataSet = new ora::TOracleDataSet(nested);
    // Both directions are tried in this order, because the second pass shows that switching off
    // reaches the objects as well.
    for (const bool on : {true, false}) {
        ctx.debugFlag = on;
        ctx.applyDebug(&form);
        EXPECT_EQ(query->Debug(), on);
        EXPECT_EQ(dataSet->Debug(), on);
    }
}

TEST_F(MainWindowTest, ChildFormsAreMdiChildrenThatGoWhenClosed)
{
    LogonScript script;
    script.queue << as("SYSTEM");
    TfmMonitor fm(TAVO_MON_FILE);
    start(fm, script);
    fm.mnOProgramu->trigger();
    fm.mnNastavitve->trigger();
    ASSERT_EQ(fm.mdiArea->subWindowList().size(), 2);
    auto *about = fm.findChild<monitor::TfmAbout *>();
    ASSERT_TRUE(about);
    EXPECT_EQ(about->windowTitle(), "About");
    EXPECT_EQ(about->lbTitle->text(), "SQL ADMINISTRATOR/MONITOR ");
    EXPECT_EQ(about->lbCompany->text(), "QTV Velkora, Slovenija");
    EXPECT_FALSE(about->imPicture->pixmap().isNull());
    // The pointer turns null once the object is destroyed. Closing only schedules the deletion, so
    // the test waits for it, and about must not be used after the click.
    QPointer<monitor::TfmAbout> guard(about);
    about->btZapri->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }));
    // The frame around the form is an object of its own, so its removal from the work area is
    // awaited separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fm.mdiArea->subWindowList().size() == 1; }));

    auto *active = fm.findChild<monitor::TfmActive *>();
    ASSERT_TRUE(active);
    QPointer<monitor::TfmActive> activeGuard(active);
    active->btIzhod->click();
    // Both conditions stand in one wait, since the form and its frame need not vanish in the same
    // turn of the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeGuard.isNull() && fm.mdiArea->subWindowList().isEmpty(); }));
}

// After a log-on through the log-on form every enabled command of the menu
// and the tool bar answers its click with a form (an MDI child, a window or a
// modal form) or a message; a disabled one that is not a connection command
// says in its hint that it is not available. Hidden items stay hidden.
TEST_F(MainWindowTest, EveryEnabledCommandOpensSomethingAndTheOthersSayWhy)
{
    LogonScript script;
    TfmMonitor fm(TAVO_MON_FILE);
    ASSERT_NO_FATAL_FAILURE(startAs(fm, script, "SYSTEM"));
    // Messages from the log-on would otherwise be mixed with those of the commands.
    messages.texts.clear();

    QList<QAction *> commands;
    // A std::function and not auto, because the lambda calls itself for submenus. Only the end
    // points are collected: an item with a submenu is replaced by its entries, and separators are
    // dropped.
    std::function<void(const QList<QAction *> &)> walk = [&](const QList<QAction *> &actions) {
        for (QAction *a : actions) {
            if (a->menu())
                walk(a->menu()->actions());
            else if (!a->isSeparator())
                commands << a;
        }
    };
    walk(fm.menuBar()->actions());
    walk(fm.tbGlavni->actions());

    for (QAction *hidden : {fm.mnShranjevanje, fm.mnBloki, fm.mnGesla})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    for (QAction *shown : {fm.mnMonitoring, fm.mnAnalizeSistem})
        EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();

    // Commands whose effect is on the main window or the session.
    const QList<QAction *> ownEffect{fm.mnOdjava, fm.mnDebug, fm.mnIzhod, fm.tbExit};
    QStringList modals;
    // Records each modal form by class. A log-on form is also filled in as SYSTEM, because the
    // commands after it still need a session.
    const common::ModalResponder old = common::setModalResponder([&](QDialog &d) {
        modals << d.metaObject()->className();
        if (auto *logon = dynamic_cast<monitor::TfmConnectOn *>(&d))
            typeLogon(*logon, as("SYSTEM"));
    });
    // Lists the visible top-level windows. Taken before and after a click, the two lists differ by
    // what the command opened.
    const auto visibleWindows = [] {
        QList<QWidget *> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                windows << w;
        return windows;
    };

    // The form a command opens, by its class.
    const QMap<QAction *, QString> opensForm{
        {fm.mnSistem, "TfmSistem"},           {fm.tbSystem, "TfmSistem"},
        {fm.mnPerformance, "TfmPerfSistem"},  {fm.mnMonitoring, "TfmMon"},
        {fm.mnAnalizeSistem, "TfmAnalSystem"}, {fm.mnNastavitve, "TfmActive"},
    };
    // An MDI child arrives wrapped in its frame, so the widget inside is compared. Matching the
    // end of the qualified class name together with the "::" keeps TfmMon apart from names that
    // merely contain it.
    const auto isForm = [](QWidget *w, const QString &form) {
        if (auto *frame = qobject_cast<QMdiSubWindow *>(w))
            w = frame->widget();
        return w && QString(w->metaObject()->className()).endsWith("::" + form);
    };
    QList<QAction *> formsOpened;

    QStringList disabled;
    int clicked = 0;
    for (QAction *a : commands) {
        const std::string name = a->objectName().toStdString();
        if (!a->isVisible())
            continue;
        // A command that is disabled despite the session must explain itself, in the tool tip and
        // with the same text in the status bar. Its name is kept for the check at the end.
        if (!a->isEnabled()) {
            disabled << a->objectName();
            EXPECT_TRUE(a->toolTip().endsWith("Ni na voljo v tej različici programa"))
                << name << ": " << a->toolTip().toStdString();
            EXPECT_EQ(a->statusTip(), a->toolTip()) << name;
            continue;
        }
        if (ownEffect.contains(a))
            continue;
        ++clicked;
        // Windows inside the work area are not top-level widgets, so both lists are needed to find
        // everything a command opens.
        const QList<QMdiSubWindow *> childrenBefore = fm.mdiArea->subWindowList();
        const QList<QWidget *> windowsBefore = visibleWindows();
        messages.texts.clear();
        modals.clear();
        a->trigger();
        // Windows and messages that are only posted during the click get their turn before the
        // result is collected.
        QCoreApplication::processEvents();

        QList<QWidget *> opened;
        for (QMdiSubWindow *w : fm.mdiArea->subWindowList())
            if (!childrenBefore.contains(w))
                opened << w;
        for (QWidget *w : visibleWindows())
            if (!windowsBefore.contains(w))
                opened << w;
        // Any one of the three reactions is enough here; the table of forms asks for a particular
        // class further down.
        EXPECT_TRUE(!opened.isEmpty() || !modals.isEmpty() || !messages.texts.isEmpty())
            << name << " did nothing visible";
        if (opensForm.contains(a)) {
            formsOpened << a;
            const QString form = opensForm[a];
            EXPECT_TRUE(std::any_of(opened.begin(), opened.end(), [&](QWidget *w) { return isForm(w, form); }))
                << name << " did not open " << form.toStdString() << " ("
                << messages.texts.join('|').toStdString() << ")";
        }
        // A tool form opens large enough to use and inside the work area;
        // About is a box of a few lines.
        for (QWidget *w : opened) {
            // The cast gives null for windows outside the work area; they and About are exempt
            // from the size check.
            auto *frame = qobject_cast<QMdiSubWindow *>(w);
            if (!frame || qobject_cast<monitor::TfmAbout *>(frame->widget()))
                continue;
            const std::string form = frame->widget()->metaObject()->className();
            EXPECT_GE(frame->width(), TfmMonitor::kMinChildSize.width()) << name << " " << form;
            EXPECT_GE(frame->height(), TfmMonitor::kMinChildSize.height()) << name << " " << form;
            // The frames are children of the viewport, so both rectangles use the same
            // coordinates. The whole frame must lie inside, not just a corner of it.
            EXPECT_TRUE(fm.mdiArea->viewport()->rect().contains(frame->geometry()))
                << name << " " << form << " at " << frame->x() << "," << frame->y();
        }
        for (QWidget *w : opened) {
            // With this attribute closing also deletes the window, so that no form is left over to
            // be found after the next command.
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->close();
        }
        // Runs the deletions that close() only scheduled; the next command then starts from a work
        // area without the old forms.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Each remaining command needs the session. If one loses it, the test stops here under
        // that command's name and not with a series of later failures.
        ASSERT_TRUE(fm.ctx.osOracle.Connected()) << name;
    }
    common::setModalResponder(old);
    // Guards against an empty list of commands, with which the loop would pass without having
    // tested anything.
    EXPECT_GT(clicked, 0);
    // For SYSTEM nothing may be disabled. Comparing with an empty list, and not just its size,
    // prints the names when it fails.
    EXPECT_EQ(disabled, QStringList{});
    // Hidden, disabled or missing commands never reach the check of their form, so this makes sure
    // that each entry of the table was really clicked.
    EXPECT_EQ(formsOpened.size(), opensForm.size());
}

// The forms behind the buttons of the menus' forms open from there: "Load
// Statistics" of Performance, "&Analiziraj" of Sistem's sessions and the sort
// button of the trace form and of the settings.
TEST_F(MainWindowTest, FormsBehindTheButtonsOfTheMenusFormsOpen)
{
    LogonScript script;
    TfmMonitor fm(TAVO_MON_FILE);
    ASSERT_NO_FATAL_FAILURE(startAs(fm, script, "SYSTEM"));
    messages.texts.clear();
    QStringList modals;
    // The responder only notes the class without its namespace and presses nothing, so each list
    // shows which modal form a button asked for.
    const common::ModalResponder old = common::setModalResponder([&](QDialog &d) {
        modals << QString(d.metaObject()->className()).section("::", -1);
    });

    fm.mnPerformance->trigger();
    auto *perf = fm.findChild<monitor::TfmPerfSistem *>();
    ASSERT_TRUE(perf) << messages.texts.join('|').toStdString();
    perf->btLoadStat->click();
    EXPECT_EQ(modals, QStringList{"TfmChooseStat"});

    // Emptied before each button, so that the comparison covers that click alone.
    modals.clear();
    fm.mnSistem->trigger();
    auto *sistem = fm.findChild<monitor::TfmSistem *>();
    ASSERT_TRUE(sistem) << messages.texts.join('|').toStdString();
    sistem->btAnaliziraj->click();
    // The trace form is opened by the button of Sistem but is looked up below the main window, so
    // it has to belong to it.
    auto *trace = fm.findChild<monitor::TfmTrace *>();
    ASSERT_TRUE(trace);
    EXPECT_TRUE(trace->isVisible());
    trace->btSort->click();
    EXPECT_EQ(modals, QStringList{"TfmTkprofSort"});

    modals.clear();
    fm.mnNastavitve->trigger();
    auto *settings = fm.findChild<monitor::TfmActive *>();
    ASSERT_TRUE(settings);
    settings->btTkprofSort->click();
    EXPECT_EQ(modals, QStringList{"TfmTkprofSort"});
    common::setModalResponder(old);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
}

// Every column of a grid is as wide as its title and its widest value, or
// as wide as the limit where a value is wider.
void expectValuesWhole(const QTableView &grid, const char *what)
{
    const QAbstractItemModel *m = grid.model();
    ASSERT_TRUE(m) << what;
    // An empty grid would pass the width check without showing anything, so at least one row is
    // required.
    ASSERT_GT(m->rowCount(), 0) << what;
    // The space a cell leaves beside its text, taken on both sides: with a style margin of 2
    // pixels it comes to 2 * (2 + 1) = 6.
    const int margin = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
    for (int c = 0; c < m->columnCount(); ++c) {
        QString longest;
        int widest = 0;
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString text = m->data(m->index(r, c)).toString();
            // The width is measured with the grid's own font, since the value with the most
            // characters isn't necessarily the widest.
            if (const int w = grid.fontMetrics().horizontalAdvance(text); w > widest) {
                widest = w;
                longest = text;
            }
        }
        // For a widest text of 100 pixels and a margin of 6 the column must have at least 106, or
        // only kMaxFitWidth where that is smaller. The longest text is printed to show which value
        // was cut.
        EXPECT_GE(grid.horizontalHeader()->sectionSize(c), std::min(monitor::TThemedDBGrid::kMaxFitWidth, widest + margin))
            << what << " column " << c << ": " << longest.toStdString();
    }
}

// The grids size their columns to the names and values they show (up to a
// limit), for the dataset grids and the string grids alike.
TEST_F(MainWindowTest, GridsShowTheirLongestValuesWhole)
{
    LogonScript script;
    TfmMonitor fm(TAVO_MON_FILE);
    ASSERT_NO_FATAL_FAILURE(startAs(fm, script, "SYSTEM"));

    fm.mnSistem->trigger();
    auto *sistem = fm.findChild<monitor::TfmSistem *>();
    ASSERT_TRUE(sistem);
    // The session list isn't taken to be open when the trigger returns, so its query is awaited
    // before a row is looked up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sistem->quSession->Active(); }));
    // The program's own session has statistics; the details follow the row.
    ASSERT_TRUE(sistem->quSession->Locate("SID", fm.ctx.osOracle.SessionId()));
    ASSERT_TRUE(sistem->quAllSessInfo->Active());
    expectValuesWhole(*sistem->dbgAllSessInfo, "statistics of the session");
    const struct
    {
        monitor::TfmSistem::TCatalogPage &page;
        const char *name;
    } pages[] = {{sistem->pgParameteri, "Parameteri"}, {sistem->pgSlovar, "Slovar"}, {sistem->pgKazalci, "Kazalci"}};
    for (const auto &p : pages) {
        // Selecting the tab is what opens the page's query; the next line makes sure of it before
        // the grid is measured.
        sistem->pcGlavni->setCurrentWidget(p.page.tab);
        ASSERT_TRUE(p.page.qu->Active()) << p.name << " " << messages.texts.join('|').toStdString();
        expectValuesWhole(*p.page.dbg, p.name);
    }

    fm.mnSpominObjekti->trigger();
    auto *memObj = fm.findChild<monitor::TfmMemObj *>();
    ASSERT_TRUE(memObj);
    // The filter is filled in before the refresh, so the list holds objects of DARV and isn't
    // empty.
    memObj->edUser->setText("DARV");
    memObj->btOsvezi->click();
    expectValuesWhole(*memObj->dbgObj, "Spomin (objekti)");

    fm.mnObjektnePravice->trigger();
    auto *grants = fm.findChild<monitor::TfmObjectGrantee *>();
    ASSERT_TRUE(grants);
    grants->edOwner->setText("DARV");
    grants->btOsvezi->click();
    // This one is a string grid and not a dataset grid. The helper works on the table view and its
    // model, so it takes both kinds.
    expectValuesWhole(*grants->sgGrantee, "Objektne pravice");
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
}

// Forms whose list shows only after the first refresh keep their filters at
// the top meanwhile.
TEST_F(MainWindowTest, FormsOpenWithTheirFiltersOnTop)
{
    LogonScript script;
    TfmMonitor fm(TAVO_MON_FILE);
    ASSERT_NO_FATAL_FAILURE(startAs(fm, script, "SYSTEM"));

    fm.mnSpominObjekti->trigger();
    auto *memObj = fm.findChild<monitor::TfmMemObj *>();
    ASSERT_TRUE(memObj);
    fm.mnKontrolaStruktur->trigger();
    auto *valiStru = fm.findChild<common::TfmValiStru *>();
    ASSERT_TRUE(valiStru);
    const struct
    {
        QWidget *form, *filterButton;
        const char *name;
    } forms[] = {{memObj, memObj->btOsvezi, "Spomin (objekti)"}, {valiStru, valiStru->btRefresh, "Kontrola struktur"}};
    for (const auto &f : forms) {
        // Nothing has been refreshed yet, so the list must still be hidden.
        EXPECT_FALSE(f.form->findChild<QTableView *>()->isVisible()) << f.name;
        // The button's corner is converted to the coordinates of the form. It must begin less than
        // two button heights from the top: for a height of 24 pixels, above 48.
        EXPECT_LT(f.filterButton->mapTo(f.form, QPoint(0, 0)).y(), 2 * f.filterButton->height()) << f.name;
    }

    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
}

// "Gesla" is a dialog of the main window: it stays above it.
TEST_F(MainWindowTest, GeslaStaysAboveTheMainWindow)
{
    LogonScript script;
    // DARV is one of the users for whom the item is shown; without it there would be nothing to
    // trigger.
    script.queue << as("DARV");
    TfmMonitor fm(TAVO_MON_FILE);
    start(fm, script);
    ASSERT_TRUE(fm.mnGesla->isVisible());
    fm.mnGesla->trigger();
    // The window may own more than one instance of this form, so the visible one is picked and not
    // simply the first child.
    monitor::TfmGesla *gesla = nullptr;
    for (auto *g : fm.findChildren<monitor::TfmGesla *>())
        if (g->isVisible())
            gesla = g;
    ASSERT_TRUE(gesla);
    EXPECT_EQ(gesla->windowType(), Qt::Dialog);
    // The native window exists only once the form has been shown, and the next check goes through
    // it.
    ASSERT_TRUE(gesla->windowHandle());
    // The transient parent is what tells the window system to keep the dialog above the main
    // window; being a child object alone would not.
    EXPECT_EQ(gesla->windowHandle()->transientParent(), fm.windowHandle());
    EXPECT_TRUE(fm.geometry().contains(gesla->geometry().center()));
}

} // namespace
