// tavo_sql's start-up without a database: the installation marker file, the
// date mask check, the stored login, the alias file, captions in both
// languages, the minimised mode, the About window and the main window's going.
#include "common/exceptions.h"
#include "platform/registry.h"
#include "tests/workbench/workbench_env.h"
#include "workbench/frame/about.h"
#include "workbench/frame/maincontext.h"
#include "workbench/frame/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

#include <memory>

using tavo::workbench::TfmAbout;
using tavo::workbench::TfmMain;
using tavo::workbench::TMainContext;

namespace tavo::test {
namespace {

// Adds nothing to WorkbenchEnv. The tests work at two levels: some use a bare TMainContext, on
// which they set or read the settings themselves, others build a TfmMain, whose constructor does
// that work. The window is built but not shown, because showing it would start the log-on.
class StartTest : public WorkbenchEnv
{
};

TEST_F(StartTest, VecInstalacijMarksTheFirstLineThatBeginsWithTheAlias)
{
    // The alias is compared without regard to case, and so is TRUE. Blanks around "=" and a lone
    // "\n" as line end are accepted, as the row with the garbage shows. An alias further inside a
    // line does not count, which is why the text without line breaks gives false.
    const struct
    {
        const char *file; // nullptr: no file
        const char *alias;
        bool marked;
    } cases[] = {
        {nullptr, "PROD", false},
        {"PROD=TRUE\r\n", "PROD", true},
        {"prod=true\r\n", "Prod", true},
        // The first line that begins with the alias decides, whatever follows it.
        {"PRODX=TRUE\r\nPROD=FALSE\r\n", "PROD", true},
        {"PROD=FALSE\r\nPRODX=TRUE\r\n", "PROD", false},
        {"TEST=TRUE\r\n", "PROD", false},
        {"PROD=NO\r\n", "PROD", false},
        {"", "PROD", false},
        // Garbage is read as far as it makes sense.
        {"\xff\xfe garbage\r\n=TRUE\r\n\r\n   \nPROD = true\n", "PROD", true},
        {"no line breaks at all PROD=TRUE", "PROD", false},
        // An empty alias names no instance.
        {"PROD=TRUE\r\n", "", false},
    };
    for (const auto &c : cases) {
        // Removed on each turn, so the row without a file really has none and no row sees the file
        // of the one before.
        QFile::remove(progDir() + "/vecInstalacij");
        if (c.file)
            writeFile(progDir() + "/vecInstalacij", QByteArray(c.file));
        TMainContext ctx;
        // A bare context has not read any settings, so the directory in which the marker file is
        // looked for is set by hand.
        ctx.currWorkDir = progDir();
        EXPECT_EQ(ctx.aliJeVecInstacijNaTrenutniInstanci(c.alias), c.marked)
            << (c.file ? c.file : "(no file)") << " / " << c.alias;
    }
}

TEST_F(StartTest, OnlyPlainDateMasksMayReachTheStatement)
{
    // The mask becomes part of the text of a statement, so only letters, digits, blanks and the
    // usual separators may pass. A quote, a semicolon or a line break could end the mask early and
    // turn the rest into text of the statement. An empty mask is refused as well.
    const struct
    {
        const char *mask;
        bool plain;
    } cases[] = {
        {"DD.MM.YYYY", true},
        {"DD-MON-RR HH24:MI:SS", true},
        {"YYYY/MM/DD", true},
        {"DD.MM.YYYY, Day", true},
        {"", false},
        {"DD.MM.YYYY\"; drop table x; --", false},
        {"DD.MM.YYYY;", false},
        {"DD'MM", false},
        {"DD\nMM", false},
        {"\"DD\"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TMainContext::isDateMaskText(c.mask), c.plain) << c.mask;

    // A refused mask is reported as the server's refusal would be.
    TMainContext ctx;
    // This session is not connected, so the refusal has to come from the check on the text before
    // any server is asked. The format in use stays as it was.
    EXPECT_FALSE(ctx.changeDateFormat(ctx.osOracle, "DD.MM.YYYY\"; drop table x; --"));
    EXPECT_EQ(messages, QStringList{"Wrong DATE FORMAT"});
    EXPECT_EQ(ctx.ShortDateFormat, "DD.MM.YYYY");
}

TEST_F(StartTest, StoredLoginRoundTripsAndHidesUserAndPassword)
{
    TMainContext ctx;
    ctx.SaveLoginData("DARV", "Tajno#1", "PROD");

    QFile store(platform::RegistryStore::defaultFile());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QByteArray raw = store.readAll();
    EXPECT_FALSE(raw.contains("DARV"));
    EXPECT_FALSE(raw.contains("Tajno#1"));
    // The alias is kept readable. Finding it also shows that the file just read is the one written
    // to, without which the two checks above would prove nothing.
    EXPECT_TRUE(raw.contains("PROD"));

    // A second context starts without these values, so whatever it holds after reading must come
    // from the store.
    TMainContext next;
    next.ReadLoginData();
    EXPECT_EQ(next.connUser, "DARV");
    EXPECT_EQ(next.connPassword, "Tajno#1");
    EXPECT_EQ(next.connServer, "PROD");

    // Cleared: the three values are empty and reading changes nothing.
    ctx.ClearLoginData();
    platform::RegistryStore reg;
    // The fallback text separates a value that is missing from one that is there but empty.
    // Clearing keeps the three names and empties them.
    for (const char *name : {"Username", "Password", "Alias"})
        EXPECT_EQ(reg.readString(TMainContext::kLoginDataKey, name).value_or("<absent>"), "") << name;
    TMainContext after;
    // Filled beforehand to show that empty stored values do not overwrite a login that is already
    // set.
    after.connUser = "OLD";
    after.connPassword = "old";
    after.connServer = "OLDDB";
    after.ReadLoginData();
    EXPECT_EQ(after.connUser, "OLD");
    EXPECT_EQ(after.connPassword, "old");
    EXPECT_EQ(after.connServer, "OLDDB");
}

TEST_F(StartTest, StoredLoginKeyOfWrongLengthStopsOnlyTheStoredLoginStep)
{
    // Seven characters, one short of the eight that the message asks for.
    writeKeyFile("Short7x");
    TMainContext ctx;
    // Each of the three steps has to stop with the same abort on its own, so they are run one by
    // one and a step that returns normally counts as a failure.
    for (const auto &step : std::initializer_list<std::function<void()>>{
             [&] { ctx.SaveLoginData("DARV", "x", "PROD"); }, [&] { ctx.ReadLoginData(); },
             [&] { ctx.ClearLoginData(); }}) {
        try {
            step();
            ADD_FAILURE() << "no abort";
        } catch (const common::EAbort &e) {
            EXPECT_EQ(e.message(), "TADSI encryption key must be 8 chars/bytes!");
        }
    }
    // The key is checked before anything is written, so not even an empty store is left behind.
    EXPECT_FALSE(QFile::exists(platform::RegistryStore::defaultFile()));

    // Closing with CLEARLOGINDATA asked for: the message, and the window
    // still closes.
    TfmMain fm("");
    fm.ctx.bClearLoginData = true;
    // Closing runs into the same abort as ClearLoginData above. It has to be caught on the way and
    // shown as a message, or the window could not be closed with a wrong key.
    fm.close();
    EXPECT_TRUE(fm.formClosed);
    EXPECT_EQ(messages, QStringList{"TADSI encryption key must be 8 chars/bytes!"});
}

TEST_F(StartTest, DamagedKeyFileWithStoredPasswordsStartsOnDefaults)
{
    setting("CURR_SHRANI", "YRI4", common::ini::kMonitor);
    setting("CURR_USER", "DARV");
    setting("CURR_SERVER", "PROD");
    setting("CURR_LANGUAGE", "SLO");
    setting("DARV", "ABCDEFGHIJKLMNO", "BAZA_PROD");
    // The key text is too short to be used, while the settings above say that passwords are
    // stored, so the start cannot avoid reading it.
    writeFile(winDir() + "/tavo.key", "[KEYS]\r\nMIXING_TEXT=short\r\n");
    TfmMain fm("");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("damaged")) << messages[0].toStdString();
    EXPECT_EQ(fm.ctx.connUser, "");
    // The file asks for SLO, but the failure comes while the settings are read, and the window
    // falls back to its defaults as a whole. The user is empty too, not half taken over, and the
    // message appears once.
    EXPECT_EQ(fm.ctx.currLanguage, "ANG");
    EXPECT_EQ(fm.ctx.currVELKORADir, progDir() + "/");
}

TEST_F(StartTest, AliasFileGivesConnectStrings)
{
    TMainContext ctx;
    // connectStringFor looks for the alias file in the program directory, which the context knows
    // only after it has read its settings.
    ctx.readSettings();
    EXPECT_EQ(ctx.currVELKORADir, progDir() + "/");
    // No file: every alias is its own connect string.
    EXPECT_EQ(ctx.connectStringFor("PROD"), "PROD");
    EXPECT_EQ(ctx.connectStringFor(""), "");
    // Written after a lookup has already run without it, so the next lookup has to notice the new
    // file. Only the lines under [ALIAS] count: DEV stands under [OTHER] and stays its own connect
    // string. Lines that make no sense are skipped, blanks around a value are cut, so " TESTDB "
    // gives "TESTDB", and the alias is found in either case.
    writeFile(progDir() + "/tnsnames.ini",
              "garbage line\r\n[ALIAS\r\n=NOKEY\r\n[ALIAS]\r\nPROD=127.0.0.1:1521/prod\r\n"
              "\x01\x02 more garbage\r\nTEST = TESTDB \r\n[OTHER]\r\nDEV=elsewhere\r\n");
    const struct
    {
        const char *alias, *connect;
    } cases[] = {{"PROD", "127.0.0.1:1521/prod"}, {"prod", "127.0.0.1:1521/prod"}, {"TEST", "TESTDB"},
                 {"DEV", "DEV"}, {"MISSING", "MISSING"}};
    for (const auto &c : cases)
        EXPECT_EQ(ctx.connectStringFor(c.alias), c.connect) << c.alias;
}

TEST_F(StartTest, CaptionsAndMessagesFollowTheLanguage)
{
    // One row per language, with a sample from each place that is translated: the context's texts,
    // menu captions, tool button hints and the buttons of message boxes. The last column covers a
    // menu item that is shown in the English program and hidden in the Slovenian one.
    const struct
    {
        const char *language;
        const char *nizMain, *mmConnect, *mmCompare, *tbStructuresHint, *mmGenerateProcHint, *tbWorkSheetHint, *nizMissingRights, *yes;
        bool refreshTablesVisible;
    } cases[] = {
        {"ANG", "PL/SQL Editor", "&Connect", "&Utilities",
         "Table Structures", "Generate Replace procedure: Not available in this version of the program", "Work Sheet",
         "CHECK  SELECT ANY DICTIONARY(FROM 10G)  or  SELECT ANY TABLE(TILL 10G)  rights !", "&Yes", true},
        {"SLO", "PL/SQL urejevalnik", "Prijava", "Ra&zno",
         "Strukture tabel,podatki,odvisnosti,indeksi",
         "generiraj Replace proceduro: Ni na voljo v tej različici programa", "Poizvedbe",
         "Preveri  SELECT ANY DICTIONARY(OD 10G)  ali  SELECT ANY TABLE(DO 10G)  pravico !", "&Da", false},
    };
    for (const auto &c : cases) {
        setting("CURR_LANGUAGE", c.language);
        TfmMain fm("");
        EXPECT_EQ(fm.ctx.nizMain, c.nizMain);
        EXPECT_EQ(fm.action("mmConnect")->text(), c.mmConnect);
        EXPECT_EQ(fm.action("mmCompare")->text(), c.mmCompare);
        EXPECT_EQ(fm.action("tbStructures")->toolTip(), c.tbStructuresHint);
        // The utility forms are wired by the program's start, not by the window.
        EXPECT_EQ(fm.action("mmGenerateProc")->toolTip(), c.mmGenerateProcHint);
        EXPECT_EQ(fm.action("tbWorkSheet")->toolTip(), c.tbWorkSheetHint);
        EXPECT_EQ(fm.ctx.nizMissingRights, c.nizMissingRights);
        EXPECT_EQ(fm.action("mmRefreshTables")->isVisible(), c.refreshTablesVisible);
        EXPECT_EQ(fm.windowTitle(), "") << "the caption is set by the first activation";
        // Message boxes speak the program's language.
        QString yes;
        common::setMessageResponder([&](common::TMessageForm &f) {
            yes = f.button(common::mbYes)->text();
            f.button(common::mbYes)->click();
        });
        common::IMessageDlg("?", common::mtConfirmation, common::mbYesNo, 0);
        EXPECT_EQ(yes, c.yes) << c.language;
    }
}

TEST_F(StartTest, CreateTakesTheCommandLineAndDisablesTheSessionCommands)
{
    TfmMain plain("");
    EXPECT_FALSE(plain.ctx.declRunParam);
    EXPECT_TRUE(plain.ctx.prvicNaFormi);
    EXPECT_EQ(plain.ctx.currUserIndex, -1);
    for (const char *name : {"mmWorkSheet", "mmProject", "mmEditPL", "mmExecScript", "mmCompare", "mmStructures",
                             "mmStatus", "tbWorkSheet", "tbWSPart", "tbOpenProject", "tbEditPL", "tbExecScript",
                             "tbErrors", "tbStructures"})
        EXPECT_FALSE(plain.action(name)->isEnabled()) << name;
    // The PL/SQL structures and Master/Detail buttons are designed enabled
    // before any log-on.
    for (const char *name :
         {"tbConnect", "tbMin", "tbExit", "mmConnDisc", "mmLockAudit", "mmAbout", "mmExit", "tbPLBlocks",
          "tbMasterDetail"})
        EXPECT_TRUE(plain.action(name)->isEnabled()) << name;
    // Commands whose forms this build has not are disabled whatever the
    // session, with a hint that says so.
    for (const char *name : {"mmRepairtables"}) {
        EXPECT_FALSE(plain.action(name)->isEnabled()) << name;
        EXPECT_TRUE(plain.action(name)->toolTip().endsWith("Not available in this version of the program")) << name;
    }
    // The item is hidden before any log-on, but the separator next to it stays visible on its own.
    EXPECT_FALSE(plain.action("mmInstalationsformoreusers")->isVisible());
    EXPECT_TRUE(plain.mmInstalationsSeparator->isVisible());

    // The first argument gives the type and the next three its values, each kept exactly as
    // passed. A fifth one is dropped without a message.
    TfmMain withParams("", {"SCRIPT", "MYSCRIPT", "C:\\SQL", "x", "ignored"});
    EXPECT_TRUE(withParams.ctx.declRunParam);
    EXPECT_EQ(withParams.ctx.runParamType, "SCRIPT");
    EXPECT_EQ(withParams.ctx.runParamValue1, "MYSCRIPT");
    EXPECT_EQ(withParams.ctx.runParamValue2, "C:\\SQL");
    EXPECT_EQ(withParams.ctx.runParamValue3, "x");
}

TEST_F(StartTest, MinimisedModeShrinksToTheToolBarAndBack)
{
    setting("CURR_MINIMIZED", "D");
    setting("CURR_MIN_TOP", "40");
    setting("CURR_MIN_LEFT", "30");
    TfmMain fm("");
    // Without a picture height above 0 the small and the full height would be practically the
    // same, and the checks below could not tell the two states apart.
    ASSERT_GT(fm.visinaSlika, 0);
    // The window itself is never shown, so isVisible() would be false in both states. isVisibleTo
    // tells whether the panel would appear if its window did.
    EXPECT_FALSE(fm.paMain->isVisibleTo(&fm));
    EXPECT_EQ(fm.height(), fm.visinaCela - fm.visinaSlika + 1);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The stored left edge is capped so that the window ends 35 pixels before the right edge of
    // the screen. On a screen 1000 wide with a window of 700 the limit is 265 and the stored 30
    // stays; with a window of 950 it would be 15, and 15 is used.
    EXPECT_EQ(fm.ctx.currMinLeft, std::min(30, screen.width() - fm.width() - 35));
    EXPECT_EQ(fm.pos(), QPoint(fm.ctx.currMinLeft, 40));

    fm.action("tbMin")->trigger();
    EXPECT_TRUE(fm.paMain->isVisibleTo(&fm));
    EXPECT_EQ(fm.height(), fm.visinaCela);
    fm.action("tbMin")->trigger();
    EXPECT_FALSE(fm.paMain->isVisibleTo(&fm));
}

TEST_F(StartTest, UnsetMinimisedPositionFollowsTheScreen)
{
    TfmMain fm("");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // With no stored position the window goes near the bottom right corner. On a screen 1080 high
    // the top is 970.
    EXPECT_EQ(fm.ctx.currMinTop, screen.height() - 110);
    EXPECT_EQ(fm.ctx.currMinLeft, screen.width() - fm.width() - 35);
}

TEST_F(StartTest, AboutWindowsAreIndependentAndFreeThemselves)
{
    TfmMain fm("");
    // Collects the open About windows as QPointers, so the test can see each one turn null when it
    // has deleted itself.
    const auto aboutWindows = [] {
        QList<QPointer<TfmAbout>> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *a = qobject_cast<TfmAbout *>(w))
                found << a;
        return found;
    };
    fm.action("mmAbout")->trigger();
    fm.action("mmAbout")->trigger();
    auto windows = aboutWindows();
    ASSERT_EQ(windows.size(), 2);
    TfmAbout *a = windows[0];
    EXPECT_EQ(a->windowTitle(), "About PL-SQL Editor");
    EXPECT_EQ(a->PageControl1->currentWidget(), a->TabVersion);
    ASSERT_EQ(a->TreeView1->topLevelItemCount(), 5);
    // The number of notes under each version in the tree. A note added to the window's text has to
    // be counted here too.
    const int notes[] = {2, 2, 6, 10, 5};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a->TreeView1->topLevelItem(i)->childCount(), notes[i]);
    EXPECT_EQ(a->twStart->topLevelItemCount(), 16);
    EXPECT_EQ(a->twStart->topLevelItem(0)->text(0), "Calling Syntax");
    EXPECT_EQ(a->twStart->topLevelItem(15)->text(0), "Define owner of the objects");
    ASSERT_EQ(a->twDesc->topLevelItemCount(), 5);
    QTreeWidgetItem *tables = a->twDesc->topLevelItem(0);
    ASSERT_EQ(tables->childCount(), 7);
    EXPECT_EQ(tables->child(6)->text(0), "Tavo_util.VELKORASYS  (system parameters)");
    EXPECT_EQ(tables->child(6)->child(0)->text(0), "oracleVersion");

    windows[0]->btExit->click();
    // The window deletes itself through the event loop, which does not run here, so the pending
    // deletion is delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windows[0].isNull());
    // Closing one window must leave the other alone, so the second is still there until it is
    // closed itself.
    ASSERT_FALSE(windows[1].isNull());
    windows[1]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windows[1].isNull());
}

// Destroying the window changes the application's focus window after the main window's own
// destructor has run: by then no such change may reach its slot.
TEST_F(StartTest, TheMainWindowGoingHearsNoFocusWindowChange)
{
    auto fm = std::make_unique<TfmMain>("");
    // Taken before the reset, because the address is needed while the window is being destroyed,
    // when the smart pointer no longer gives it.
    const QObject *window = fm.get();
    // Starts as true, so the test also fails if the function below is never called.
    bool connectedWhileGoing = true;
    // The panel is a child of the window and is deleted by the base class, after the main window's
    // own destructor has finished. Its destroyed signal therefore comes at exactly the moment to
    // be checked.
    QObject::connect(fm->paMain, &QObject::destroyed, [&] {
        // disconnect returns true only if there was a connection to cut, so false means that the
        // window had already let go of the signal.
        connectedWhileGoing = QObject::disconnect(qApp, &QGuiApplication::focusWindowChanged, window, nullptr);
    });
    fm.reset();
    EXPECT_FALSE(connectedWhileGoing);
}

} // namespace
} // namespace tavo::test
