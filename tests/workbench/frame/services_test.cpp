// tavo_sql's services for tool forms and the main window's commands that need
// no database: text helpers, the live-query rewrite, the confirmation box,
// worksheet numbering, the window lists and the captions of every command.
#include "tests/workbench/workbench_env.h"
#include "workbench/frame/maincontext.h"
#include "workbench/frame/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>
#include <vector>

using tavo::workbench::TfmMain;
using tavo::workbench::TMainContext;

namespace tavo::test {
namespace {

// Adds nothing to WorkbenchEnv but a name of its own for these tests and a base for
// WindowListTest. The tests rely on two things from the environment: setting() has to run before
// the TfmMain that is to show its effect is built, and messages holds the texts of the message
// boxes reported so far.
class ServicesTest : public WorkbenchEnv
{
};

TEST_F(ServicesTest, LiveQueryAddsRowidThroughTheAliasOrANewOne)
{
    // Two rewrites are covered. A table that has an alias gets "alias.rowid," straight after
    // SELECT: "select a, b from emp e" becomes "select e.rowid,a, b from emp e". A table without
    // one is given the alias xxx, bare columns and the star are qualified with it, "emp." turns
    // into "xxx.", and ",rowid" goes in before FROM. With "emp, dept" just the first table gets
    // the alias. The case of the keywords and the line breaks of the statement stay as typed.
    const struct
    {
        const char *in, *out;
    } cases[] = {
        {"select a, b from emp e where e.id=1", "select e.rowid,a, b from emp e where e.id=1"},
        {"select * from emp", "select xxx.*,rowid from emp xxx"},
        {"select * from emp, dept", "select xxx.*,rowid from emp xxx, dept"},
        {"select * from emp order by 1", "select xxx.*,rowid from emp xxx order by 1"},
        {"SELECT a, b FROM emp WHERE emp.id = 1 AND emp_id = 2",
         "SELECT xxx.a, xxx.b,rowid FROM emp xxx WHERE xxx.id = 1 AND emp_id = 2"},
        // Names inside literals and longer names stay.
        {"select * from emp where emp.name = 'emp' and emp2.x = emp.x",
         "select xxx.*,rowid from emp xxx where xxx.name = 'emp' and emp2.x = xxx.x"},
        {"select a\r\nfrom emp\r\nwhere emp.a > 0", "select xxx.a,rowid\r\nfrom emp xxx\r\nwhere xxx.a > 0"},
        // A one-letter alias that ends the text is still an alias.
        {"select * from emp e", "select e.rowid,* from emp e"},
        // Left alone: already editable, not a SELECT, already rewritten.
        {"select rowid, a from emp", "select rowid, a from emp"},
        {"select a from emp e where e.ROWID is not null", "select a from emp e where e.ROWID is not null"},
        {"update emp set a = 1", "update emp set a = 1"},
        {"select xxx.a from emp", "select xxx.a from emp"},
        {"select 1", "select 1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TMainContext::postaviLiveQuery(c.in).toStdString(), c.out) << c.in;
    // Checked after the whole table, so it also covers the statements left alone: those come back
    // unchanged without telling the user anything.
    EXPECT_TRUE(messages.isEmpty());

    // A grouped row stands for several table rows and so has no rowid of its own. Unlike the
    // silent cases above, this one returns the text untouched and also tells the user why.
    const QString grouped = "select a, count(*) from emp group by a";
    EXPECT_EQ(TMainContext::postaviLiveQuery(grouped), grouped);
    EXPECT_EQ(messages, QStringList{"SQL stavek z GROUP BY ukazom ne morem pretvoriti v LIVE"});
}

TEST_F(ServicesTest, InsertTemplateUsesAShortClipboardWord)
{
    TMainContext ctx;
    // In the template each ":?" is a mark for the clipboard word. The first mark takes the word
    // with a capital, the next one as it stands: "name" in "p_:? := :?;" gives "p_Name := name;".
    // With newline set, a "\r" goes before and after the text. If the word is empty or too long,
    // just the colon goes and "?" stays for the user to fill in. A zero character ends each
    // result, and since QString compares by length, it has to be in the expected text too.
    const struct
    {
        const char *clipboard;
        bool newline;
        const char *niz;
        QString out;
    } cases[] = {
        {"name", true, "p_:? := :?;", QString("\rp_Name := name;\r") + QChar(0)},
        {"name", false, ":? = :?", QString("Name = name") + QChar(0)},
        {"abcdefghijk", false, "p_:? := :?;", QString("p_? := ?;") + QChar(0)},
        {"", false, "x(:?)", QString("x(?)") + QChar(0)},
        {"tenletters", false, "no marks", QString("no marks") + QChar(0)},
    };
    for (const auto &c : cases) {
        // prepareInsertTemplate takes the word from the clipboard when it is called, so the
        // clipboard has to be set before each call.
        QGuiApplication::clipboard()->setText(c.clipboard);
        EXPECT_EQ(ctx.prepareInsertTemplate(c.newline, c.niz), c.out) << c.clipboard << " " << c.niz;
    }
    // The limit from both sides: eleven characters count as no word and give an empty string, ten
    // are still returned whole.
    QGuiApplication::clipboard()->setText("abcdefghijk");
    EXPECT_EQ(TMainContext::getClipboard(), "");
    QGuiApplication::clipboard()->setText("abcdefghij");
    EXPECT_EQ(TMainContext::getClipboard(), "abcdefghij");
}

TEST_F(ServicesTest, FinalSemicolonGoesExceptAfterABlocksEnd)
{
    // Oracle takes a single SQL statement without its semicolon, but a PL/SQL block needs the one
    // after END. The END may be in either case and may be followed by the block's name, as in "END
    // p;". Only the semicolon itself is taken out, while blanks and line breaks behind it stay:
    // "delete from t ; " keeps the blank before and the blank after it, hence the two blanks in
    // the expected text.
    const struct
    {
        const char *in, *out;
    } cases[] = {
        {"select * from dual;\r\n", "select * from dual\r\n"},
        {"select * from dual;", "select * from dual"},
        {"delete from t ; \r\n\r\n", "delete from t  \r\n\r\n"},
        {"begin\r\n  null;\r\nend;\r\n", "begin\r\n  null;\r\nend;\r\n"},
        {"create procedure p is begin null; END p;\r\n", "create procedure p is begin null; END p;\r\n"},
        // END inside a longer name is no block's end.
        {"select * from weekend;\r\n", "select * from weekend\r\n"},
        {"select * from dual\r\n", "select * from dual\r\n"},
        {"", ""},
        {" \r\n", " \r\n"},
        {";", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TMainContext::f_venPodpicje(c.in), c.out) << c.in;
}

TEST_F(ServicesTest, LineBreaksAndFileNames)
{
    // A "\n" is dropped only where it directly follows a "\r". In the second text the "\n" after
    // "a" has no "\r" before it and stays, while the one at the end goes and leaves both "\r" in
    // place.
    EXPECT_EQ(TMainContext::brezNL("a\r\nb\r\n"), "a\rb\r");
    EXPECT_EQ(TMainContext::brezNL("a\n\rb\r\r\n"), "a\n\rb\r\r");

    // The cut falls behind the last separator, whether slash or backslash, so directory and name
    // joined give the path again. In "c:\a/b\x.sql" the last separator is the backslash before
    // "x.sql", and the earlier slash stays inside the directory.
    const struct
    {
        const char *path, *dir, *name;
    } cases[] = {
        {"c:\\dir\\x.sql", "c:\\dir\\", "x.sql"},
        {"x.sql", "", "x.sql"},
        {"c:\\dir\\", "c:\\dir\\", ""},
        {"/home/u/sql/x.sql", "/home/u/sql/", "x.sql"},
        {"/home/u\\odd/x.sql", "/home/u\\odd/", "x.sql"},
        {"c:\\a/b\\x.sql", "c:\\a/b\\", "x.sql"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        // Both start with text in them, so the rows that expect an empty directory or name also
        // show that old contents are overwritten. Note that the call takes the name before the
        // directory.
        QString name = "stale", dir = "stale";
        TMainContext::FileDirName(c.path, name, dir);
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

TEST_F(ServicesTest, ConfirmationBoxIsEnglishAndAnswersOnlyYes)
{
    // The language is set to Slovenian so that the English title and buttons below mean something:
    // with an English program they would come out the same without any special handling in
    // sporocilo.
    setting("CURR_LANGUAGE", "SLO");
    TfmMain fm("");
    ASSERT_TRUE(fm.ctx.slovenian());
    const struct
    {
        const char *press; // button text, or "" for the close box
        bool result;
    } cases[] = {{"&Yes", true}, {"&No", false}, {"", false}};
    for (const auto &c : cases) {
        QString title, icon;
        QStringList buttons;
        // The responder gets the box in place of the user and runs inside sporocilo. It therefore
        // records what the box shows before it answers, and the checks after the call work on
        // these copies.
        common::setMessageResponder([&](common::TMessageForm &f) {
            title = f.windowTitle();
            EXPECT_EQ(f.dlgType(), common::mtConfirmation);
            for (QPushButton *b : f.findChildren<QPushButton *>())
                buttons << b->text();
            // Rejecting the form stands for the close box. The loop below still runs then, but
            // finds no button with an empty caption to click.
            if (*c.press == 0)
                f.reject();
            for (QPushButton *b : f.findChildren<QPushButton *>())
                if (b->text() == c.press)
                    b->click();
        });
        EXPECT_EQ(TMainContext::sporocilo("Nadaljujem?"), c.result) << c.press;
        EXPECT_EQ(title, "Confirm");
        // The order in which findChildren returns the buttons is not under test, so the captions
        // are sorted before the comparison.
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{"&No", "&Yes"}));
    }
    // Without a responder the box runs modally, as the user sees it.
    common::setMessageResponder({});
    QString modalTitle;
    // The box is answered once its modal loop shows it; a single-shot timer can fire
    // before the box is up, so look for it on every turn of the loop.
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // The cast gives null when no modal widget is up or when it is some other form. The timer
        // then simply tries again on its next turn.
        auto *f = qobject_cast<common::TMessageForm *>(QApplication::activeModalWidget());
        if (!f || !f->isVisible())
            return;
        // Stopped before the click, so that no further tick looks for a box that is already
        // closing.
        answer.stop();
        modalTitle = f->windowTitle();
        f->button(common::mbYes)->click();
    });
    answer.start();
    EXPECT_TRUE(TMainContext::sporocilo("Nadaljujem?"));
    answer.stop();
    EXPECT_EQ(modalTitle, "Confirm");

    // The program's own boxes still speak Slovenian afterwards.
    QString yes;
    // The English captions of sporocilo hold for its own box alone. The same kind of confirmation
    // asked through IMessageDlg has to show "&Da" again, or the language switch has leaked out of
    // sporocilo.
    common::setMessageResponder([&](common::TMessageForm &f) {
        yes = f.button(common::mbYes)->text();
        f.button(common::mbYes)->click();
    });
    common::IMessageDlg("?", common::mtConfirmation, common::mbYesNo, 0);
    EXPECT_EQ(yes, "&Da");
}

TEST_F(ServicesTest, WorksheetNumbersComeBackOnlyFromTheHighest)
{
    // The counter goes back by one only when the closed sheet carries the highest number. After 1
    // and 2 are given out, closing 2 frees it and the next sheet is 2 again. Closing 1 then leaves
    // the counter at 2, so the next is 3. Counting down there too would hand out 2 a second time
    // while that sheet is still open.
    TMainContext ctx;
    EXPECT_EQ(TMainContext::workSheetName(ctx.newWorkSheetNumber()), "WorkSheet_1");
    EXPECT_EQ(ctx.newWorkSheetNumber(), 2);
    ctx.workSheetClosed(2);
    EXPECT_EQ(ctx.newWorkSheetNumber(), 2);
    ctx.workSheetClosed(1);
    EXPECT_EQ(ctx.workSheetStevec, 2);
    EXPECT_EQ(TMainContext::workSheetName(ctx.newWorkSheetNumber()), "WorkSheet_3");
}

// A form that says whether it holds a transaction on one database.
class SheetForm : public QWidget, public workbench::IWorkSheetTransaction
{
public:
    SheetForm(const QString &name, const QString &busyOn)
        : m_busyOn(busyOn)
    {
        // The object name is what makes a form a worksheet for SessionInTransaction: one named
        // "WorkSheet_1" is asked, one named "fmEdit_1" is not, although both implement the same
        // interface.
        setObjectName(name);
    }
    bool jeVTransakciji(const QString &database) const override
    {
        // The question is recorded even in this const method, which is why the list is mutable. An
        // empty list proves that the form was never asked.
        asked << database;
        return database == m_busyOn;
    }
    mutable QStringList asked;

private:
    QString m_busyOn;
};

TEST_F(ServicesTest, SessionInTransactionAsksTheWorksheetsOnly)
{
    TMainContext ctx;
    // Setting the name is enough, as no log-on is needed: SessionInTransaction hands this database
    // name to the worksheets and they answer. The forms are found although they are never shown.
    ctx.osOracle.SetLogonDatabase("PROD");
    SheetForm idle("WorkSheet_1", "TEST"), other("fmEdit_1", "PROD");
    EXPECT_FALSE(ctx.SessionInTransaction());
    EXPECT_EQ(idle.asked, QStringList{"PROD"});
    EXPECT_TRUE(other.asked.isEmpty());

    SheetForm busy("WorkSheet_2", "PROD");
    EXPECT_TRUE(ctx.SessionInTransaction());
    // Now the first sheet answers yes, as it holds its transaction on TEST. With DEV below neither
    // sheet does, so the answer follows the current database and not merely the presence of a busy
    // sheet.
    ctx.osOracle.SetLogonDatabase("TEST");
    EXPECT_TRUE(ctx.SessionInTransaction());
    ctx.osOracle.SetLogonDatabase("DEV");
    EXPECT_FALSE(ctx.SessionInTransaction());
}

// Gives each test a main window whose table structures button opens plain widgets made here. That
// way the lists can be tested without a database, and the fixture sees who asked for a form and
// how many were opened. The forms are recognised by the start of their object name,
// "fmMasterDetail", and listed by their window title.
class WindowListTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        // The environment has to stand before the main window is built, since the window reads its
        // settings on construction. TearDown goes the opposite way: forms, window, environment.
        ServicesTest::SetUp();
        fm = std::make_unique<TfmMain>("");
        // A form kind of our own on the table structures button in place of
        // the browser, enabled as a log-on enables it.
        fm->SetMainControls(true);
        // Cuts every receiver of the button's signal, or the original browser would be opened too.
        // This has to come before setWindowKind, because disconnecting later would also drop any
        // connection made there.
        QObject::disconnect(fm->action("tbStructures"), &QAction::triggered, nullptr, nullptr);
        fm->setWindowKind("tbStructures", "fmMasterDetail", [this](QObject *sender) {
            senders << sender;
            auto *w = new QWidget;
            // A closed form deletes itself. The test of a vanished form depends on this, and it is
            // also why forms keeps QPointers, which turn null when that happens.
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->setObjectName(QString("fmMasterDetail%1").arg(++opened));
            w->setWindowTitle(QString("Master-Detail %1").arg(opened));
            w->show();
            forms.emplace_back(w);
        });
    }
    void TearDown() override
    {
        // A form that has deleted itself has left a null pointer here, and deleting null does
        // nothing.
        for (auto &w : forms)
            delete w;
        forms.clear();
        fm.reset();
        ServicesTest::TearDown();
    }
    QStringList entries() const
    {
        QStringList names;
        for (QAction *a : fm->pmOkna->actions())
            names << a->text();
        return names;
    }
    // Returns the first entry with this text. A text that is not in the menu is reported as a test
    // failure and gives null.
    QAction *entry(const QString &text) const
    {
        for (QAction *a : fm->pmOkna->actions())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }

    std::unique_ptr<TfmMain> fm;
    std::vector<QPointer<QWidget>> forms;
    QList<QObject *> senders;
    // Counts all forms ever opened and never goes down when one closes, so the names and titles
    // made from it do not repeat within a test.
    int opened = 0;
};

TEST_F(WindowListTest, NoneOfTheKindOpensOneAtOnce)
{
    fm->action("tbStructures")->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(senders, QList<QObject *>{fm->action("tbStructures")});
    EXPECT_FALSE(fm->pmOkna->isVisible());
    EXPECT_EQ(fm->trenOkna, 0);
}

TEST_F(WindowListTest, FormsOfTheKindAreListedWithNewAndChosenOneGetsTheFocus)
{
    // Only the first click opens a form, as there is none yet. The next two find one and bring up
    // the list instead, so the count stays at 1.
    fm->action("tbStructures")->trigger();
    fm->action("tbStructures")->trigger();
    fm->action("tbStructures")->trigger();
    ASSERT_EQ(opened, 1);
    // Opens another form of the kind last asked for without going through the menu, the same step
    // that its "New" entry stands for.
    fm->lastPMFunction(nullptr);
    ASSERT_EQ(opened, 2);
    // A form of another kind is not listed.
    QWidget stranger;
    stranger.setObjectName("fmEdit1");
    stranger.show();

    fm->action("tbStructures")->trigger();
    EXPECT_EQ(opened, 2);
    ASSERT_TRUE(fm->pmOkna->isVisible());
    // The most recently active first.
    EXPECT_EQ(entries(), (QStringList{"Master-Detail 2", "Master-Detail 1", "New"}));
    // Counts the listed forms alone. The "New" entry is in the menu but not in this number, and
    // slot 0 of aTrenOkna belongs to the first entry.
    EXPECT_EQ(fm->trenOkna, 2);
    EXPECT_EQ(fm->aTrenOkna.value(0), forms[1]);
    // The list drops down under its button: at the button's x within the tool bar and 50 pixels
    // below the window's top. A few pixels of difference are allowed.
    const QPoint at = fm->pos() + QPoint(fm->tbMain->widgetForAction(fm->action("tbStructures"))->x(), 50);
    EXPECT_LE((fm->pmOkna->pos() - at).manhattanLength(), 4);

    // The first one, minimised, comes back and gets the focus.
    forms[0]->showMinimized();
    entry("Master-Detail 1")->trigger();
    EXPECT_FALSE(forms[0]->isMinimized());
    EXPECT_TRUE(QTest::qWaitForWindowActive(forms[0].data()));
    // The list is made anew on each click, so the form that has just received the focus has moved
    // to the top.
    fm->action("tbStructures")->trigger();
    EXPECT_EQ(entries(), (QStringList{"Master-Detail 1", "Master-Detail 2", "New"}));

    entry("Master-Detail 2")->trigger();
    EXPECT_TRUE(QTest::qWaitForWindowActive(forms[1].data()));

    // "New" opens another of the kind, with the entry as sender.
    fm->action("tbStructures")->trigger();
    // Opening through the list passes the menu entry as sender, while a click with no form open
    // passes the tool button itself, as the first test of this fixture checks.
    QAction *newEntry = entry("New");
    newEntry->trigger();
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(senders.last(), newEntry);

    // A form closed after the list was made is skipped.
    fm->action("tbStructures")->trigger();
    ASSERT_EQ(fm->trenOkna, 3);
    QAction *gone = entry("Master-Detail 3");
    forms[2]->close();
    // Closing only posts the deletion, which would wait for the event loop. Delivering it by hand
    // makes the form really gone before its entry is triggered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(forms[2].isNull());
    // Nothing is compared afterwards: the check is that the entry still in the menu returns
    // without touching the deleted form.
    gone->trigger();
}

TEST_F(WindowListTest, ListOfAllWindowsLeavesOutTheMainWindow)
{
    // The main window goes by its name (showing this one would log on).
    QWidget mainForm;
    mainForm.setObjectName("fmMain");
    mainForm.show();
    // Just the window named "fmMain" is open, and it is not counted, so the list is empty and no
    // menu comes up.
    fm->action("tbOkna")->trigger();
    EXPECT_FALSE(fm->pmOkna->isVisible());
    EXPECT_EQ(fm->trenOkna, 0);

    fm->action("tbStructures")->trigger();
    QWidget other;
    other.setObjectName("fmEdit1");
    other.setWindowTitle("Editor");
    other.show();
    fm->action("tbOkna")->trigger();
    ASSERT_TRUE(fm->pmOkna->isVisible());
    // This list takes forms of different kinds together and has no "New" entry, as there is no one
    // kind to open.
    EXPECT_EQ(entries(), (QStringList{"Editor", "Master-Detail 1"}));
    EXPECT_LE((fm->pmOkna->pos() - (fm->pos() + QPoint(400, 50))).manhattanLength(), 4);
    entry("Editor")->trigger();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
}

TEST_F(WindowListTest, AtMostAHundredWindowsAreListed)
{
    fm->action("tbStructures")->trigger();
    // With the form opened by the click above this makes 101 windows, one more than the list may
    // hold.
    for (int i = 0; i < 100; ++i)
        fm->lastPMFunction(nullptr);
    fm->action("tbStructures")->trigger();
    EXPECT_EQ(fm->trenOkna, TfmMain::kMaxListedWindows);
    EXPECT_EQ(fm->aTrenOkna.size(), 100);
    // The limit applies to the windows only: 100 of them plus "New" make 101 entries, so a full
    // list can still open another form.
    EXPECT_EQ(entries().size(), 101);
    EXPECT_EQ(entries().last(), "New");
    fm->action("tbOkna")->trigger();
    EXPECT_EQ(fm->trenOkna, 100);
}

TEST_F(ServicesTest, EveryCommandHasItsCaptionsInBothLanguages)
{
    // name, English caption (hint for tool buttons), Slovenian caption.
    const struct
    {
        const char *name, *english, *slovenian;
    } items[] = {
        {"mmConnDisc", "&Connect/Setup", "&Prijava/Odjava"},
        {"mmConnect", "&Connect", "Prijava"},
        {"mmDisconnect", "&Disconnect", "Odjava"},
        {"mmSetup", "Setup", "Nastavitve"},
        {"mmUserComments", "User Comments", "Komentarji"},
        {"mmWorkSheet", "&WorkSheet", "P&oizvedbe"},
        {"mmNormal", "&Normal", "Klasične"},
        {"mmMasterDetail", "Master-Detail", "Oče/otrok"},
        {"mmScript", "&Script", "Skripta"},
        {"mmProject", "&Version", "&Verzije"},
        {"Project1", "Project", "Projekt"},
        {"mmVersionCheck", "Version Check", "Verzije"},
        {"mmInstalations", "Instalations", "Instalacije"},
        {"mmEditPL", "Edit P&L ", "&Urejevalnik"},
        {"mmExecScript", "execute &Script", "&Skripte"},
        {"mmStructures", "Stru&ctures", "S&trukture"},
        {"mmTabStru", "&Tables", "Tabele"},
        {"mmPLSQLStru", "PL/SQL blocks", "PL/SQL bloki"},
        {"mmGrantRevokerights", "Grant/Revoke rigjts", "Pravice"},
        {"mmStatus", "&Errors", "&Napake"},
        {"mmCompare", "&Utilities", "Ra&zno"},
        {"mmActivateLargeRB", "Large RB Online", "Velik RB Online"},
        {"mmVelkoraLOGactivities", "Velkora LOG activities", "Prijava/Odjava"},
        {"mmShowVELKORAlog", "Show VELKORA log", "Prikaži VELKORA log"},
        {"mmShowOraclesfile", "Show Oracle's file", "Prikaži Oracle datoteko"},
        {"mmPipe", "Pipes", "Pipe"},
        {"mmSistemskiParametri", "System Params", "Sistemski parametri"},
        {"mmRestrictedEnable", "Restricted Session ON", "Omejitev prijav na Oracle"},
        {"mmRestrictedDisable", "Restricted Session OFF", "Sprostitev prijav na Oracle"},
        {"mmShowSession", "Show Unrestricted sessions", "Prikaz nedovoljenih prijav"},
        {"mmLongLogin", "Show logins under...", "Predolge prijave"},
        {"mmRefreshTables", "Refresh &Tables", "Osveževanje tabel"},
        {"mmCompare2", "C&ompare", "Primerjava struktur"},
        {"mmChecktables", "C&heck tables", "Preveri tabele"},
        {"mmRepairtables", "&Repair table", "Popravi Tabelo"},
        {"mmConstraints", "Search for disabled constraints", "Iskanje ukinjenih konstraintov"},
        {"mmSearchfordisabledtriggers", "Search for disabled triggers", "Iskanje ukinjenih triggerjev"},
        {"mmSQLUtil", "&SQLUtil", "Razni programi"},
        {"mmTablesreccount", "Tables-reccount", "Tabele-pomožni progami"},
        {"mmSistem", "Oracle-view ", "Oracle-pregled"},
        {"mmGenerateProc", "Generate Replace procedure", "generiraj Replace proceduro"},
        {"mmInstalationsformoreusers", "Instalations for more users", "Več uporabnikov-hosting"},
        {"mmLockAudit", "System Jobs", "Sistemska opravila"},
        {"mmLock", "Lock", "Zaklepanje"},
        {"mmAudit", "Auditing", "Auditing"},
        {"mmKocka", "Cube", "Kocka"},
        {"mmMonitor", "Monitor", "Monitor"},
        {"mmTableLength", "Table's length", "Dolžine tabel"},
        {"mmAnalyzeTable", "Analyze table", "Analyze table"},
        {"mmAbout", "About", "Pomoč"},
        {"mmExit", "E&xit", "&Konec"},
    };
    const struct
    {
        const char *name, *english, *slovenian;
    } buttons[] = {
        {"tbConnect", "Connect to Database", "Prijava"},
        {"tbWorkSheet", "Work Sheet", "Poizvedbe"},
        {"tbMasterDetail", "Master/Detail Form", "Poizvedbe-Oče/otrok"},
        {"tbWSPart", "WorkSheet-SCRIPT", "Poizvedbe-skripta"},
        {"tbEditPL", "Edit PL/SQL Script", "Urejevalnik PL/SQL skript"},
        {"tbOpenProject", "Version", "Verzije"},
        {"tbExecScript", "Execute Script", "Izvajanje Skript"},
        {"tbErrors", "Errors", "Pregled napak"},
        {"tbStructures", "Table Structures", "Strukture tabel,podatki,odvisnosti,indeksi"},
        {"tbPLBlocks", "PL/SQL structures", "Strukture PL/SQL blokov"},
        {"tbMin", "Minimize/Maximize Main Form", "Zmanjševanje glavne forme"},
        {"tbOkna", "Select Window", "Prikaz odprtih oken"},
        {"ToolButton4", "ToolButton4", "ToolButton4"},
        {"tbExit", "Exit", "Izhod iz programa"},
    };
    for (const char *language : {"ANG", "SLO"}) {
        // Has to precede the window, which takes its captions while it is being built. A fresh
        // window is therefore made for each language.
        setting("CURR_LANGUAGE", language);
        const bool slo = QString(language) == "SLO";
        TfmMain fm("");
        for (const auto &i : items) {
            QAction *a = fm.action(i.name);
            ASSERT_NE(a, nullptr) << i.name;
            // The whole text is compared, with the ampersands that mark the access keys and any
            // blank at the end, as in "Edit P&L " or "Oracle-view ".
            EXPECT_EQ(a->text(), slo ? i.slovenian : i.english) << i.name << " " << language;
        }
        for (const auto &b : buttons) {
            QAction *a = fm.action(b.name);
            ASSERT_NE(a, nullptr) << b.name;
            // A command not built yet adds to its hint that it is not available.
            EXPECT_TRUE(a->toolTip().startsWith(slo ? b.slovenian : b.english))
                << b.name << " " << language << ": " << a->toolTip().toStdString();
            // An action has a widget in the tool bar only if it was added there, so this tells a
            // real button from an action that merely exists under that name.
            EXPECT_NE(fm.tbMain->widgetForAction(a), nullptr) << b.name;
        }
    }
}

} // namespace
} // namespace tavo::test
