/*
 * Builds the program's main window from one table of menu entries and tool buttons, and ties those
 * entries by name to handlers that open the tool forms on one shared context. The constructor
 * creates the actions, wires the handlers and then loads settings and command line; the first
 * activation of the window logs on to Oracle and, if a run was asked for, carries it out. Whether
 * a command can be used follows from two things, a registered handler and the state of the
 * session, and is recomputed in one place when either changes. Tool windows are found again by the
 * prefix of their object names, which feeds the pop-up lists of open windows. Closing ends the
 * session once, and a flag set at that moment stops later activations from logging on again.
 */
#include "workbench/frame/mainwindow.h"
#include "workbench/plsql/checkver.h"
#include "workbench/plsql/errors.h"
#include "workbench/scripts/execscr.h"
#include "workbench/scripts/partsql.h"
#include "workbench/worksheet/worksheet.h"

#include "common/exceptions.h"
#include "common/ifileinfo.h"
#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "workbench/frame/about.h"
#include "workbench/schema/allgrant.h"
#include "workbench/schema/cmpstru.h"
#include "workbench/plsql/editpl.h"
#include "workbench/schema/mastdeta.h"
#include "workbench/plsql/plstru.h"
#include "workbench/scripts/projects.h"
#include "workbench/schema/tabstru.h"
#include "workbench/refresh/refresh.h"
#include "workbench/schema/tabutil.h"
#include "workbench/schema/valistruhost.h"
#include "workbench/frame/connect.h"
#include "workbench/frame/setup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCollator>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace tavo::workbench {

namespace {

// The kind decides where buildFrame puts the entry and which text the caption becomes: a label for
// menus and items, a tool tip for buttons. It also matters for enabling, since a Menu needs no
// handler of its own.
enum class Kind { Menu, Item, Separator, Button };

// The menu bar and tool bar: parent menu (empty: the bar), name, English and
// Slovenian captions (buttons: hints), whether SetMainControls switches it
// with the session, whether it is hidden at start.
struct ItemDef
{
    Kind kind;
    // Must name a Menu row that stands earlier in the table, because buildFrame looks the menu up
    // while it walks the rows. An Item whose parent is not found lands on the bar itself; a
    // Separator has no such fallback and needs a real parent.
    const char *parent;
    // The key under which action() finds the entry again, so it has to be unique in the table.
    // Handlers, visibility switches and the special cases in applyCommandStates all use this
    // string.
    const char *name;
    const char *english;
    const char *slovenian;
    // Items below a menu that has this set leave it false: the disabled menu already keeps them
    // out of reach. A true value alone does not enable an entry, which needs a handler as well.
    bool session;
    // Starting state only. FormActivate and tbConnectClick later show some of these entries,
    // depending on the server and the session.
    bool hidden;
};

// clang-format off
const ItemDef kItems[] = {
    {Kind::Menu, "", "mmConnDisc", "&Connect/Setup", "&Prijava/Odjava", false, false},
    {Kind::Item, "mmConnDisc", "mmConnect", "&Connect", "Prijava", false, false},
    {Kind::Item, "mmConnDisc", "mmDisconnect", "&Disconnect", "Odjava", false, false},
    {Kind::Item, "mmConnDisc", "mmSetup", "Setup", "Nastavitve", false, false},
    {Kind::Item, "mmConnDisc", "mmUserComments", "User Comments", "Komentarji", false, false},
    {Kind::Menu, "", "mmWorkSheet", "&WorkSheet", "P&oizvedbe", true, false},
    {Kind::Item, "mmWorkSheet", "mmNormal", "&Normal", "Klasične", false, false},
    {Kind::Item, "mmWorkSheet", "mmMasterDetail", "Master-Detail", "Oče/otrok", false, false},
    {Kind::Item, "mmWorkSheet", "mmScript", "&Script", "Skripta", false, false},
    {Kind::Menu, "", "mmProject", "&Version", "&Verzije", true, false},
    // "Project" and "Analyze table" are shown: the menu is the only way to
    // their forms.
    {Kind::Item, "mmProject", "Project1", "Project", "Projekt", false, false},
    {Kind::Item, "mmProject", "mmVersionCheck", "Version Check", "Verzije", false, false},
    {Kind::Item, "mmProject", "mmInstalations", "Instalations", "Instalacije", false, true},
    {Kind::Item, "", "mmEditPL", "Edit P&L ", "&Urejevalnik", true, false},
    {Kind::Item, "", "mmExecScript", "execute &Script", "&Skripte", true, false},
    {Kind::Menu, "", "mmStructures", "Stru&ctures", "S&trukture", true, false},
    {Kind::Item, "mmStructures", "mmTabStru", "&Tables", "Tabele", false, false},
    {Kind::Item, "mmStructures", "mmPLSQLStru", "PL/SQL blocks", "PL/SQL bloki", false, false},
    {Kind::Item, "mmStructures", "mmGrantRevokerights", "Grant/Revoke rigjts", "Pravice", false, false},
    {Kind::Item, "", "mmStatus", "&Errors", "&Napake", true, false},
    {Kind::Menu, "", "mmCompare", "&Utilities", "Ra&zno", true, false},
    {Kind::Item, "mmCompare", "mmActivateLargeRB", "Large RB Online", "Velik RB Online", false, false},
    {Kind::Item, "mmCompare", "mmVelkoraLOGactivities", "Velkora LOG activities", "Prijava/Odjava", false, false},
    {Kind::Item, "mmCompare", "mmShowVELKORAlog", "Show VELKORA log", "Prikaži VELKORA log", false, false},
    {Kind::Item, "mmCompare", "mmShowOraclesfile", "Show Oracle's file", "Prikaži Oracle datoteko", false, false},
    {Kind::Item, "mmCompare", "mmPipe", "Pipes", "Pipe", false, false},
    {Kind::Item, "mmCompare", "mmSistemskiParametri", "System Params", "Sistemski parametri", false, true},
    {Kind::Item, "mmCompare", "mmRestrictedEnable", "Restricted Session ON", "Omejitev prijav na Oracle", false, false},
    {Kind::Item, "mmCompare", "mmRestrictedDisable", "Restricted Session OFF", "Sprostitev prijav na Oracle", false, false},
    {Kind::Item, "mmCompare", "mmShowSession", "Show Unrestricted sessions", "Prikaz nedovoljenih prijav", false, false},
    {Kind::Item, "mmCompare", "mmLongLogin", "Show logins under...", "Predolge prijave", false, false},
    {Kind::Item, "mmCompare", "mmRefreshTables", "Refresh &Tables", "Osveževanje tabel", false, false},
    {Kind::Item, "mmCompare", "mmCompare2", "C&ompare", "Primerjava struktur", false, false},
    {Kind::Item, "mmCompare", "mmChecktables", "C&heck tables", "Preveri tabele", false, false},
    {Kind::Item, "mmCompare", "mmRepairtables", "&Repair table", "Popravi Tabelo", false, false},
    {Kind::Item, "mmCompare", "mmConstraints", "Search for disabled constraints", "Iskanje ukinjenih konstraintov", false, false},
    {Kind::Item, "mmCompare", "mmSearchfordisabledtriggers", "Search for disabled triggers", "Iskanje ukinjenih triggerjev", false, false},
    {Kind::Item, "mmCompare", "mmSQLUtil", "&SQLUtil", "Razni programi", false, true},
    {Kind::Item, "mmCompare", "mmTablesreccount", "Tables-reccount", "Tabele-pomožni progami", false, false},
    {Kind::Item, "mmCompare", "mmSistem", "Oracle-view ", "Oracle-pregled", false, false},
    {Kind::Item, "mmCompare", "mmGenerateProc", "Generate Replace procedure", "generiraj Replace proceduro", false, false},
    {Kind::Separator, "mmCompare", "mmInstalationsSeparator", "", "", false, false},
    {Kind::Item, "mmCompare", "mmInstalationsformoreusers", "Instalations for more users", "Več uporabnikov-hosting", false, true},
    {Kind::Menu, "", "mmLockAudit", "System Jobs", "Sistemska opravila", false, false},
    {Kind::Item, "mmLockAudit", "mmLock", "Lock", "Zaklepanje", false, false},
    {Kind::Item, "mmLockAudit", "mmAudit", "Auditing", "Auditing", false, false},
    {Kind::Item, "mmLockAudit", "mmKocka", "Cube", "Kocka", false, true},
    {Kind::Item, "mmLockAudit", "mmMonitor", "Monitor", "Monitor", false, false},
    {Kind::Item, "mmLockAudit", "mmTableLength", "Table's length", "Dolžine tabel", false, false},
    {Kind::Item, "mmLockAudit", "mmAnalyzeTable", "Analyze table", "Analyze table", false, false},
    {Kind::Item, "", "mmAbout", "About", "Pomoč", false, false},
    {Kind::Item, "", "mmExit", "E&xit", "&Konec", false, false},

    {Kind::Button, "", "tbConnect", "Connect to Database", "Prijava", false, false},
    {Kind::Button, "", "tbWorkSheet", "Work Sheet", "Poizvedbe", true, false},
    {Kind::Button, "", "tbMasterDetail", "Master/Detail Form", "Poizvedbe-Oče/otrok", false, false},
    {Kind::Button, "", "tbWSPart", "WorkSheet-SCRIPT", "Poizvedbe-skripta", true, false},
    {Kind::Button, "", "tbEditPL", "Edit PL/SQL Script", "Urejevalnik PL/SQL skript", true, false},
    {Kind::Button, "", "tbOpenProject", "Version", "Verzije", true, false},
    {Kind::Button, "", "tbExecScript", "Execute Script", "Izvajanje Skript", true, false},
    {Kind::Button, "", "tbErrors", "Errors", "Pregled napak", true, false},
    {Kind::Button, "", "tbStructures", "Table Structures", "Strukture tabel,podatki,odvisnosti,indeksi", true, false},
    {Kind::Button, "", "tbPLBlocks", "PL/SQL structures", "Strukture PL/SQL blokov", true, false},
    {Kind::Button, "", "tbMin", "Minimize/Maximize Main Form", "Zmanjševanje glavne forme", false, false},
    {Kind::Button, "", "tbOkna", "Select Window", "Prikaz odprtih oken", false, false},
    {Kind::Button, "", "ToolButton4", "ToolButton4", "ToolButton4", false, false},
    {Kind::Button, "", "tbExit", "Exit", "Izhod iz programa", false, false},
};
// clang-format on

// Captions of the tool buttons (their hints are in the table).
QString buttonText(const QString &name)
{
    // Two buttons have fixed texts; the others lose their prefix, so tbWorkSheet is shown as
    // "WorkSheet". These texts do not change with the language, only the hints do.
    if (name == u"tbConnect")
        return QStringLiteral("Conn");
    if (name == u"ToolButton4")
        return QStringLiteral("Setup");
    return name.startsWith(u"tb") ? name.mid(2) : name;
}

// Just an OK button, so the answer carries nothing and is dropped. Questions call IMessageDlg
// directly.
void showMessage(const QString &text, common::TMsgDlgType type = common::mtCustom)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

// Shared by the hint of a command without a handler and by the message of runFormCommand, so both
// say the same.
QString notAvailableText(bool slovenian)
{
    return slovenian ? QStringLiteral("Ni na voljo v tej različici programa")
                     : QStringLiteral("Not available in this version of the program");
}

} // namespace

// The order matters: the language source before anything can show a message, the actions before
// the handlers that look them up, and FormCreate last, because it applies captions and states to
// the finished set of commands.
TfmMain::TfmMain(const QString &programFile, const QStringList &params, QWidget *parent)
    : QMainWindow(parent), m_programFile(programFile)
{
    // tbOknaClick recognises the main window by this name and leaves it out of its list.
    setObjectName(QStringLiteral("fmMain"));
    // The message boxes of every form speak the program's language.
    common::setMessageLanguageSource([this] { return ctx.currLanguage; });
    // Creates the actions; setCommand asserts that the action it is given exists.
    buildFrame();
    // Worksheets: the menu item opens one, the tool button lists them first.
    setCommand(QStringLiteral("mmNormal"), [this] { TfmWorkSheet::open(ctx); });
    // The prefix is compared with the start of the forms' object names. With no such window open
    // the button opens one at once; otherwise a list appears with "New" as its last entry.
    setWindowKind(QStringLiteral("tbWorkSheet"), QStringLiteral("WorkSheet"),
                  [this](QObject *) { TfmWorkSheet::open(ctx); });
    // Script sheets, likewise.
    setCommand(QStringLiteral("mmScript"), [this] { TfmSQLPart::open(ctx); });
    setWindowKind(QStringLiteral("tbWSPart"), QStringLiteral("fmSQLPart"), [this](QObject *) { TfmSQLPart::open(ctx); });
    // The script runner; SCRIPT runs it in its automatic mode.
    setCommand(QStringLiteral("mmExecScript"), [this] { TfmScript::open(ctx); });
    setWindowKind(QStringLiteral("tbExecScript"), QStringLiteral("fmScript"), [this](QObject *) { TfmScript::open(ctx); });
    // The arguments come from a command line of a run. QStringList::value gives an empty string
    // for a missing position, so a line with too few arguments still reaches the form instead of
    // failing here.
    setRunCommand(QStringLiteral("SCRIPT"), [this](const QStringList &args) {
        TfmScript::runAutomatic(ctx, args.value(0), args.value(1));
    });
    // The invalid objects and compile errors; ERRORS drives the list.
    setCommand(QStringLiteral("mmStatus"), [this] { TfmErrors::open(ctx); });
    setWindowKind(QStringLiteral("tbErrors"), QStringLiteral("fmErrors"), [this](QObject *) { TfmErrors::open(ctx); });
    // Registers a way to get the list, not the list itself: the errors form is opened when a run
    // first asks for it.
    setRunErrorList([this]() -> IRunErrorList * { return TfmErrors::open(ctx); });
    // Projects.
    setCommand(QStringLiteral("Project1"), [this] { TfmProject::open(ctx); });
    // The version check; VERSION runs it unattended.
    setCommand(QStringLiteral("mmVersionCheck"), [this] { TfmCheckVersion::open(ctx); });
    // The button's caption says versions, and it opens the same form as the menu item
    // mmVersionCheck, not the project form.
    setCommand(QStringLiteral("tbOpenProject"), [this] { TfmCheckVersion::open(ctx); });
    setRunCommand(QStringLiteral("VERSION"), [this](const QStringList &args) {
        TfmCheckVersion::runAutomatic(ctx, args.value(0), args.value(1), args.value(2));
    });
    setRunCommand(QStringLiteral("IZVEDISQL"), [this](const QStringList &args) {
        TfmSQLPart::runUnattended(ctx, args.value(0), args.value(1));
    });
    // PL/SQL editors: the tool button lists the open ones first.
    setCommand(QStringLiteral("mmEditPL"), [this] { TfmEditPL::open(ctx); });
    setWindowKind(QStringLiteral("tbEditPL"), QStringLiteral("fmEdit"), [this](QObject *) { TfmEditPL::open(ctx); });
    setCommand(QStringLiteral("mmPLSQLStru"), [this] { TfmplSQLStru::open(ctx); });
    setCommand(QStringLiteral("tbPLBlocks"), [this] { TfmplSQLStru::open(ctx); });
    setCommand(QStringLiteral("mmTablesreccount"), [this] { (new TfmtableUtil(ctx))->show(); });
    // The table structure browser: the tool button lists the open ones first.
    setCommand(QStringLiteral("mmTabStru"), [this] { TfmTableStru::open(ctx); });
    setWindowKind(QStringLiteral("tbStructures"), QStringLiteral("fmTableStru"),
                  [this](QObject *) { TfmTableStru::open(ctx); });
    setCommand(QStringLiteral("mmGrantRevokerights"), [this] { TfmGrantAll::open(ctx); });
    setCommand(QStringLiteral("mmMasterDetail"), [this] { TfmMasterDetail::open(ctx); });
    setWindowKind(QStringLiteral("tbMasterDetail"), QStringLiteral("fmMasterDetail"),
                  [this](QObject *) { TfmMasterDetail::open(ctx); });
    setRunCommand(QStringLiteral("GRANT"), [this](const QStringList &args) {
        TfmGrantAll::runAutomatic(ctx, args.value(0), args.value(1));
    });
    // Schema comparison; COMPARE runs it unattended.
    setCommand(QStringLiteral("mmCompare2"), [this] { (new TfmCmpStru(ctx))->show(); });
    // Three arguments are passed on by position; the form itself gives them their meaning.
    setRunCommand(QStringLiteral("COMPARE"), [this](const QStringList &args) {
        TfmCmpStru::runAutomatic(ctx, args.value(0), args.value(1), args.value(2));
    });
    // Structure validation; CHECK_TABLES runs it unattended.
    setCommand(QStringLiteral("mmChecktables"), [this] { openValiStru(ctx); });
    setRunCommand(QStringLiteral("CHECK_TABLES"), [this](const QStringList &args) { runCheckTables(ctx, args); });
    // The table refresh generator; REFRESH opens it on a refresh script.
    setCommand(QStringLiteral("mmRefreshTables"), [this] { TfmRefresh::open(ctx); });
    setRunCommand(QStringLiteral("REFRESH"), [this](const QStringList &args) {
        // The script's name is a path of the old system: mapped like every
        // other file argument of a run.
        TfmRefresh::openWithScript(ctx, cmdline::argumentPath(args.value(0)));
    });
    // The monitoring and table-length items check their tables first.
    setCommand(QStringLiteral("mmMonitor"), [this] { runFormCommand(QStringLiteral("mmMonitor")); });
    setCommand(QStringLiteral("mmTableLength"), [this] { runFormCommand(QStringLiteral("mmTableLength")); });
    // Tool forms wire their commands above; from here on the commands show
    // their state (FormCreate applies it with the captions).
    m_commandsReady = true;
    FormCreate(params);
}

TfmMain::~TfmMain()
{
    // The application outlives the window: destroying it changes the focus window after
    // this destructor has run, and the slot must not see the forms' list gone by then.
    disconnect(qApp, &QGuiApplication::focusWindowChanged, this, &TfmMain::noteActiveWindow);
    // The installed function captures this window. It is taken out so that a message box shown
    // later cannot call into a destroyed object.
    common::setMessageLanguageSource({});
}

// Walks kItems once to create the actions, then wires the commands the window handles itself.
// Captions are English at first; ApplyMainCaptions replaces them when the language is known.
void TfmMain::buildFrame()
{
    resize(900, 560);
    tbMain = addToolBar(QStringLiteral("paMainToolBar"));
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setMovable(false);

    paMain = new QWidget(this);
    paMain->setObjectName(QStringLiteral("paMain"));
    auto *lay = new QVBoxLayout(paMain);
    lay->setContentsMargins(0, 0, 0, 0);
    Slika = new QLabel(paMain);
    Slika->setObjectName(QStringLiteral("Slika"));
    Slika->setScaledContents(true);
    // An explicit minimum overrides the label's own size hint, so whatever picture it shows cannot
    // keep the window from being made smaller.
    Slika->setMinimumSize(1, 1);
    Slika->setStyleSheet(QStringLiteral("background-color: #1f3f6f;"));
    lay->addWidget(Slika);
    setCentralWidget(paMain);

    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("mmMain"));
    for (const ItemDef &d : kItems) {
        const QString name = QString::fromUtf8(d.name);
        const QString parentName = QString::fromUtf8(d.parent);
        // Works during the walk because a menu's action has been named and reparented before the
        // rows below it are reached.
        QMenu *parentMenu = parentName.isEmpty() ? nullptr : menu(parentName);
        QAction *a = nullptr;
        switch (d.kind) {
        case Kind::Menu: {
            auto *m = new QMenu(QString::fromUtf8(d.english), this);
            // The plain name is left for the action, so the QMenu gets a suffix: mmProject is the
            // action, mmProjectMenu the menu it opens. menu() goes from the first to the second.
            m->setObjectName(name + QStringLiteral("Menu"));
            a = bar->addMenu(m);
            break;
        }
        case Kind::Item:
            a = parentMenu ? parentMenu->addAction(QString::fromUtf8(d.english))
                           : bar->addAction(QString::fromUtf8(d.english));
            break;
        // Relies on a parent menu; a separator row with an empty parent would dereference a null
        // pointer here.
        case Kind::Separator:
            a = parentMenu->addSeparator();
            break;
        case Kind::Button:
            a = tbMain->addAction(buttonText(name));
            a->setToolTip(QString::fromUtf8(d.english));
            break;
        }
        a->setObjectName(name);
        // Qt parents a new action to the menu or bar that created it, while action() searches
        // direct children of the window only. Without this step no lookup by name would find the
        // action. It stays in its menu or bar, since being listed there does not depend on the
        // parent.
        a->setParent(this);
        if (d.hidden)
            a->setVisible(false);
    }
    // Kept at hand because FormActivate switches it together with the entry for several
    // installations that follows it.
    mmInstalationsSeparator = action(QStringLiteral("mmInstalationsSeparator"));
    action(QStringLiteral("mmActivateLargeRB"))->setCheckable(true);
    action(QStringLiteral("mmActivateLargeRB"))->setToolTip(QStringLiteral("Large RB ONLINE, other public RB OFFLINE"));
    // The context gets a reference to the same action; the window remains its owner through
    // setParent.
    ctx.mmActivateLargeRB = action(QStringLiteral("mmActivateLargeRB"));
    // The mark shows that a log-on is pending: tbConnectClick sets it before the dialog and clears
    // it once a session is there.
    action(QStringLiteral("tbConnect"))->setCheckable(true);

    // Right-click menu of the window.
    popMain = new QMenu(this);
    popMain->setObjectName(QStringLiteral("popMain"));
    popMain->addAction(QStringLiteral("ORACLE:"));
    popMain->addSeparator();
    // The three entries start empty and are filled by tbConnectClick, so they describe the latest
    // log-on.
    miVersion = popMain->addAction(QString());
    miVersion->setObjectName(QStringLiteral("miVersion"));
    miServer = popMain->addAction(QString());
    miServer->setObjectName(QStringLiteral("miServer"));
    miUser = popMain->addAction(QString());
    miUser->setObjectName(QStringLiteral("miUser"));

    pmOkna = new QMenu(this);
    pmOkna->setObjectName(QStringLiteral("pmOkna"));
    // Feeds m_recentForms, from which programForms takes its order.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &TfmMain::noteActiveWindow);
    // Installed on the application, because tool windows are created in many places and their Show
    // events would not pass through this window.
    qApp->installEventFilter(this);

    tiCloseForm = new QTimer(this);
    tiCloseForm->setObjectName(QStringLiteral("tiCloseForm"));
    // One second. The timer would repeat, but its handler stops it first, so one start leads to
    // one close.
    tiCloseForm->setInterval(1000);
    connect(tiCloseForm, &QTimer::timeout, this, &TfmMain::tiCloseFormTimer);

    // Menus show their items' hints: a command not available says so there.
    for (QMenu *m : findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        m->setToolTipsVisible(true);

    // Open work is settled before the dialog, as in mmConnectClick, but the remembered password is
    // kept. Qt has already toggled the checkable button by the time this runs, hence the reset
    // when no dialog follows.
    setCommand(QStringLiteral("tbConnect"), [this] {
        if (settleMainTransaction())
            tbConnectClick();
        else
            action(QStringLiteral("tbConnect"))->setChecked(false);   // still logged on as before
    });
    setCommand(QStringLiteral("mmConnect"), [this] { mmConnectClick(); });
    setCommand(QStringLiteral("mmDisconnect"), [this] { mmDisconnectClick(); });
    setCommand(QStringLiteral("mmAbout"), [this] { mmAboutClick(); });
    setCommand(QStringLiteral("mmSetup"), [this] { mmSetupClick(false); });
    setCommand(QStringLiteral("ToolButton4"), [this] { mmSetupClick(true); });
    // The check mark is the switch's own state, not the user's click.
    setCommand(QStringLiteral("mmActivateLargeRB"), [this] {
        QAction *item = action(QStringLiteral("mmActivateLargeRB"));
        // Qt toggles the item before it emits triggered. Undoing that lets mmActivateLargeRBClick
        // read the state as it was before the click and flip it only after the database has
        // accepted the change.
        item->setChecked(!item->isChecked());
        mmActivateLargeRBClick();
    });
    setCommand(QStringLiteral("tbMin"), [this] { ShrinkMainForm(false); });
    setCommand(QStringLiteral("tbOkna"), [this] { tbOknaClick(); });
    setCommand(QStringLiteral("mmRestrictedEnable"), [this] { mmRestrictedEnableClick(); });
    setCommand(QStringLiteral("mmRestrictedDisable"), [this] { mmRestrictedDisableClick(); });
    setCommand(QStringLiteral("mmShowSession"), [this] { mmShowSessionClick(); });
    setCommand(QStringLiteral("mmExit"), [this] { close(); });
    setCommand(QStringLiteral("tbExit"), [this] { close(); });
}

// Finds actions by object name among the window's direct children. An unknown name gives null, and
// callers that use names from the table rely on buildFrame having created them all.
QAction *TfmMain::action(const QString &name) const
{
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

// Null both for an unknown name and for an action that opens no menu.
QMenu *TfmMain::menu(const QString &name) const
{
    QAction *a = action(name);
    return a ? a->menu() : nullptr;
}

// Sets the start values, then loads settings, then takes the command line, and only then applies
// captions, because each of these can depend on the one before. It runs at the end of the
// constructor, before the window is shown and before there is a session.
void TfmMain::FormCreate(const QStringList &params)
{
    ctx.workSheetStevec = 0;
    // The window is not shown yet, so the layout is forced to compute its geometry now; otherwise
    // the height of paMain read below would not be its laid-out height.
    if (QLayout *l = layout())
        l->activate();
    // Both heights are kept for ShrinkMainForm. Their difference is the height of everything but
    // the picture, that is the menu bar and the tool bar.
    visinaCela = height();
    visinaSlika = paMain->height();
    ctx.currLargeRB = QStringLiteral("0");
    ctx.currMoreInstall = false;
    ctx.bSaveLoginData = ctx.bUseLoginData = ctx.bClearLoginData = ctx.bHaveToSaveLoginData = false;
    ctx.p_newLine = QStringLiteral("\r");
    // Marks that the first activation is still to come. FormActivate starts a run only while this
    // is set, and clears it afterwards.
    ctx.prvicNaFormi = true;
    Slika->show();

    ctx.readSettings();
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 1024, 768);
    // Zero counts as not set, and a place too low for the screen is pulled up. On a screen 768
    // high the limit is 768 - 110 = 658, so a stored 700 becomes 658 and a stored 300 is kept.
    if (ctx.currMinTop == 0 || ctx.currMinTop > screen.height() - 110)
        ctx.currMinTop = screen.height() - 110;
    // The same for the left edge, with the window's own width taken off: 1024 - 900 - 35 = 89 for
    // a window 900 wide on a screen 1024 wide.
    if (ctx.currMinLeft == 0 || ctx.currMinLeft > screen.width() - width() - 35)
        ctx.currMinLeft = screen.width() - width() - 35;

    ctx.takeCommandLine(params);
    ctx.pAutoG = false;
    // Before the captions: a LANGUAGE line decides them.
    preScanCommandLine();
    ctx.datasetStevec = 0;
    // A run parameter starting with @MU_, in upper or lower case, asks for a run over several
    // installations. If their list cannot be opened, currMoreInstall becomes false and
    // FormActivate takes the path of a single run.
    if (ctx.runParamType.toUpper().startsWith(QStringLiteral("@MU_"))) {
        ctx.meVhod.clear();
        QFile f(platform::fileInFolder(ctx.currWorkDir, TMainContext::kVecInstalacijFile));
        ctx.currMoreInstall = f.open(QIODevice::ReadOnly);
        // The pair \r\n stands first in the pattern so that it counts as one break and gives no
        // empty line in between. A break at the end of the file still leaves one empty last entry:
        // "A\r\nB\r\n" gives "A", "B" and "".
        if (ctx.currMoreInstall)
            ctx.meVhod = platform::fromAnsi(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    }

    ApplyMainCaptions();
    ctx.mainString = windowTitle();
    // Only the menu item goes; the REFRESH command of a run stays registered and works in both
    // languages.
    if (ctx.slovenian())
        action(QStringLiteral("mmRefreshTables"))->setVisible(false);
    // Forced, so this call shrinks the window and cannot act as the other half of the toggle.
    if (ctx.currMinimizedMain == u"D")
        ShrinkMainForm(true);
}

// Writes the captions of the current language over the existing ones, so it needs all actions to
// exist and ctx.currLanguage to be final for the moment.
void TfmMain::ApplyMainCaptions()
{
    const bool slo = ctx.slovenian();
    for (const ItemDef &d : kItems) {
        if (d.kind == Kind::Separator)
            continue;
        QAction *a = action(QString::fromUtf8(d.name));
        const QString text = QString::fromUtf8(slo ? d.slovenian : d.english);
        if (d.kind == Kind::Button)
            a->setToolTip(text);
        else
            a->setText(text);
    }
    // Must follow the loop: the loop has just overwritten the button hints, and this puts back the
    // "not available" hint on buttons without a handler.
    applyCommandStates();
    ctx.ApplyMessageTexts();
    ctx.p_verzijaPLSQL = common::TIFileInfo(m_programFile).versionCaption();
}

// Activation comes as an event on every return to the window, not just the first time. The base
// class goes first so that FormActivate, which may open a modal dialog, finds Qt's own handling
// done.
bool TfmMain::event(QEvent *e)
{
    const bool r = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return r;
}

// Qt sends Show to a widget just before it appears, so a window placed here does not jump visibly.
// The event is only observed and goes on to its receiver.
bool TfmMain::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Show && watched->isWidgetType())
        placeToolWindow(static_cast<QWidget *>(watched));
    return QMainWindow::eventFilter(watched, e);
}

// The part of the screen below the tool bar, in global coordinates, where tool windows are laid
// out.
QRect TfmMain::workArea() const
{
    const QRect screenArea = screen()->availableGeometry();
    // QRect::bottom is the last row inside the rectangle, so one is added to get the first free
    // row.
    const int barsBottom = mapToGlobal(QPoint(0, tbMain->geometry().bottom() + 1)).y();
    QRect area = screenArea;
    // Keeps the top on the screen when the window is partly outside it: with a screen from 0 to
    // 767, a tool bar ending at 120 gives 120, one ending at -50 gives 0.
    area.setTop(std::clamp(barsBottom, screenArea.top(), screenArea.bottom()));
    return area;
}

// Runs for the Show event of any widget in the program, child widgets included, so the first test
// has to sort out nearly everything. Windows that pass are laid out in a cascade below the tool
// bar.
void TfmMain::placeToolWindow(QWidget *w)
{
    // Only windows of their own, once; message boxes and forms that place
    // themselves (centred on the screen, a saved place) keep their place.
    static const char *const kPlaced = "tavoPlaced";
    const Qt::WindowType type = w->windowType();
    if (!w->isWindow() || w == this || (type != Qt::Window && type != Qt::Dialog) || w->property(kPlaced).toBool())
        return;
    // Set before the next test, so a window that keeps its own place is also marked as done and is
    // not moved when it is shown again later.
    w->setProperty(kPlaced, true);
    // WA_Moved tells that the form has set its position itself. While the main window is not
    // visible there is no tool bar position to measure from.
    if (w->testAttribute(Qt::WA_Moved) || !isVisible())
        return;
    const QRect area = workArea();
    const int step = fontMetrics().height() + 8;
    // The window's own frame (title bar, borders) counts as its size.
    const QSize frame = w->frameGeometry().size() - w->size();
    // boundedTo can only reduce: a window that fits keeps its size, a larger one is cut to the
    // area less its frame.
    w->resize(w->size().boundedTo(area.size() - frame));
    const QSize size = w->size() + frame;
    // Each placed window goes one step further right and down. With a step of 24 and m_cascade at
    // 2 the offset is 48 in both directions.
    QPoint at = area.topLeft() + QPoint(step, step) * m_cascade;
    // If the window would stick out on the right or at the bottom, the cascade starts again in the
    // corner. The counter is then raised from 0 to 1, so the next window is one step off this one.
    // The + 1 turns the inclusive edges of QRect into limits that can be compared with sums of
    // sizes.
    if (at.x() + size.width() > area.right() + 1 || at.y() + size.height() > area.bottom() + 1) {
        m_cascade = 0;
        at = area.topLeft();
    }
    ++m_cascade;
    w->move(at);
}

void TfmMain::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Showing the window again, after it was hidden for example, must not queue another first
    // activation.
    if (m_shown)
        return;
    m_shown = true;
    // Without a window manager (or one that keeps the focus elsewhere) the
    // window may never be told it is active; the first activation must run
    // all the same.
    QTimer::singleShot(0, this, [this] {
        // Runs once the event loop is reached. If a real activation came first, it has either
        // finished and cleared prvicNaFormi or is still inside its log-on dialog with m_inActivate
        // set, and nothing is done here.
        if (ctx.prvicNaFormi && !m_inActivate && !formClosed)
            FormActivate();
    });
}

// Runs on each activation: logs on if there is no session, renews the title and rereads the macro
// file. The run from the command line is the one part tied to the first time.
void TfmMain::FormActivate()
{
    // The log-on dialog's own modal loop would activate the window again.
    if (m_inActivate || formClosed)
        return;
    m_inActivate = true;
    // Clears the flag on all ways out, the early returns below and exceptions included. A flag
    // left set would block later activations for good.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_inActivate};

    // Also applies after mmDisconnectClick: the next time the window becomes active without a
    // session, the log-on dialog opens again.
    if (!ctx.osOracle.Connected())
        tbConnectClick();
    // The log-on can close the window, when the user ends the program or the dictionary cannot be
    // read. closeEvent has then set formClosed, and neither a title nor a run makes sense any
    // more.
    if (formClosed)
        return;

    QString suffix;
    if (ctx.aliJeVecInstacijNaTrenutniInstanci(ctx.connServer)) {
        // The server having several installations is not enough; their list must also be readable
        // in this session before the suffix and the menu entry appear.
        const bool readable = ctx.osOracle.Connected() && ctx.installationsReadable();
        if (readable)
            suffix = QStringLiteral("  (MULTIUSER)");
        action(QStringLiteral("mmInstalationsformoreusers"))->setVisible(readable);
        mmInstalationsSeparator->setVisible(readable);
    }
    setWindowTitle(ctx.nizMain + QStringLiteral("  ") + ctx.connUser + u'@' + ctx.connServer +
                   QStringLiteral("  Oracle:") + ctx.ORACLEVersionAll + suffix + ctx.p_verzijaPLSQL);

    // All three conditions are needed: a run was asked for, it has not been started yet, and there
    // is a session to run on. A run may close the window itself, which is why formClosed is tested
    // again after it.
    if (!ctx.runParamType.isEmpty() && ctx.prvicNaFormi && ctx.osOracle.Connected()) {
        if (ctx.currMoreInstall) {
            IzvediVecInstalacij();
        } else {
            ctx.currUserIndex = -1;
            IzvediCeloSkripto();
        }
        if (formClosed)
            return;
    }

    // Cleared after the run, not before: code called by the run can still tell that this is the
    // first activation.
    ctx.prvicNaFormi = false;

    // Emptied first, so a file that is missing or cannot be opened leaves no macros from the last
    // reading. As this happens on each activation, changes made to the file in another program
    // count as soon as the user comes back.
    ctx.currMacros.clear();
    // The macro file is written in the Windows code page.
    const QString macroFile = cmdline::argumentPath(ctx.currMacroFile);
    if (!macroFile.isEmpty() && QFile::exists(macroFile)) {
        QFile f(macroFile);
        if (f.open(QIODevice::ReadOnly))
            ctx.currMacros = platform::fromAnsi(f.readAll());
    }

    // From here on mmActivateLargeRBClick confirms a successful switch in a message box again;
    // while this flag is set it keeps quiet.
    ctx.declRunParam = false;
    action(QStringLiteral("mmKocka"))->setVisible(!ctx.currCubeCompany.isEmpty());
}

// The one way to a session for the button, the menu item, and the first activation: dialog, rights
// check, possibly a second log-on for an audit run, then the state of the commands. It does not
// ask about open work; callers that may have a live session do that first through
// settleMainTransaction.
void TfmMain::tbConnectClick()
{
    QAction *tbConnect = action(QStringLiteral("tbConnect"));
    // Read before the dialog runs, because the context's password may be different afterwards and
    // the audit log-on below compares against the earlier one.
    const QString rememberedPassword = ctx.connPassword;
    tbConnect->setChecked(true);
    {
        TfmConnect dlg(ctx, this);
        dlg.doaOracle = &ctx.osOracle;
        dlg.connForm = this;
        // For an automatic log-on the dialog's timer is started and its connect button is
        // disabled, so the user cannot set off a second attempt beside it.
        if (ctx.pAutoG) {
            dlg.tiAuto->start();
            dlg.cbConnect->setEnabled(false);
        }
        dlg.FSaveLoginData = ctx.bHaveToSaveLoginData;
        dlg.failQuietly = m_installationLogOn;
        dlg.execute();
        // The dialog is gone at the end of this block, so its failure text is copied for the
        // handling of an installation's log-on below.
        m_logOnFailure = dlg.failure;
    }
    // Both requests hold for one dialog; the next log-on starts without them.
    ctx.bHaveToSaveLoginData = false;
    ctx.pAutoG = false;
    // Tested before the rights check, so that no query is sent for a user who wants to leave.
    if (ctx.terminateRequested) {
        close();
        return;
    }

    // Rights check: the dictionary must be readable.
    try {
        // Only success or failure counts, the rows are not read. The catch covers a session that
        // is not connected as well as one without the rights.
        ora::TOracleQuery quSelAnyDict;
        quSelAnyDict.SetSession(&ctx.osOracle);
        quSelAnyDict.SetSQL(QStringLiteral("select * from all_tables"));
        quSelAnyDict.Execute();
        quSelAnyDict.Close();
    } catch (const ora::EOracleError &e) {
        // An installation's log-on of a run is only skipped.
        if (m_installationLogOn) {
            // The dialog's own text wins if there is one. Otherwise a live session means that the
            // rights are missing, and without a session the Oracle message is kept.
            if (m_logOnFailure.isEmpty())
                m_logOnFailure = ctx.osOracle.Connected() ? ctx.nizMissingRights : e.Message();
            // Not reached: nothing of the row's run may go to this session.
            try {
                ctx.osOracle.LogOff();
            } catch (const ora::EOracleError &) {
            }
            // Brings the menus in line with the session just logged off, since this return skips
            // the call further down.
            SetMainControls(false);
            return;
        }
        showMessage(ctx.nizMissingRights, common::mtError);
        close();
        return;
    }

    bool connected = ctx.osOracle.Connected();
    // Needed before the audit branch, which decides by this value: N ends the program, Z leads to
    // a second log-on.
    if (connected)
        ctx.p_hostAudit = ctx.FindAuditDatabase(ctx.connUser);
    if (connected && ctx.p_ScriptAudit && !m_installationLogOn) {
        // An audit run works on the audit tables only: without them there is
        // nothing to do; behind the link it logs on to their database.
        if (ctx.p_hostAudit == u"N") {
            close();
            return;
        }
        if (ctx.p_hostAudit == u"Z") {
            ctx.connPassword = (!rememberedPassword.isEmpty() && ctx.connUser == ctx.p_hostAuditUpor)
                                   ? rememberedPassword
                                   : m_codes.fallback[4];
            ctx.connUser = ctx.p_hostAuditUpor;
            ctx.connServer = ctx.p_hostAuditHost;
            tbConnect->setChecked(true);
            ctx.pAutoG = true;
            {
                // The second dialog runs with the user and server just set and starts its timer
                // unconditionally. Its result is not taken from the dialog but read from the
                // session below.
                TfmConnect dlg(ctx, this);
                dlg.doaOracle = &ctx.osOracle;
                dlg.connForm = this;
                dlg.tiAuto->start();
                dlg.cbConnect->setEnabled(false);
                dlg.execute();
            }
            ctx.pAutoG = false;
            if (ctx.terminateRequested) {
                close();
                return;
            }
        }
        // The second dialog may have replaced the session or left none, so the earlier answer no
        // longer holds.
        connected = ctx.osOracle.Connected();
    }
    SetMainControls(connected);
    if (connected) {
        tbConnect->setChecked(false);
        ctx.ORACLEVersion = ctx.getOracleVersion(ctx.osOracle, ctx.ORACLEVersionDod);
    }
    ctx.NastaviUserIPL();
    miVersion->setText(QStringLiteral("Version : ") + ctx.ORACLEVersionAll + u'(' + ctx.ORACLEVersionDod + u')');
    miServer->setText(QStringLiteral("Server  : ") + ctx.connServer.toUpper());
    miUser->setText(QStringLiteral("User    : ") + ctx.connUser.toUpper());
    bool sistemski = false;
    // An error in this check counts as "no such table": the menu item stays hidden and the log-on
    // goes on.
    try {
        sistemski = connected && ctx.TableExists(QStringLiteral("TAVO_UTIL"), QStringLiteral("SISTEMSKI_PARAMETRI"));
    } catch (const ora::EOracleError &) {
    }
    action(QStringLiteral("mmSistemskiParametri"))->setVisible(sistemski);
    // The installation of the user now logged on (a run's installation
    // log-ons keep the row they were made for).
    if (connected && ctx.currMoreInstall && !m_installationLogOn)
        ctx.najdiglavnegaUserja();
}

// Returns true when nothing stands in the way of a new log-on: no transaction was open, or it was
// ended as the user chose. False means that it is still open and the caller must not go on to the
// dialog.
bool TfmMain::settleMainTransaction()
{
    // The log-on dialog logs the session off before it logs on again, and a
    // log-off commits: work still open on the main session (a worksheet's
    // insert, say) is neither committed unasked nor lost without a word.
    if (!ctx.osOracle.InTransaction())
        return true;
    try {
        // Only Yes commits; whatever else the box returns rolls the work back.
        if (common::IMessageDlg(TfmWorkSheet::commitQuestion(ctx.slovenian()), common::mtConfirmation, common::mbYesNo, 0) == common::mrYes)
            ctx.osOracle.Commit();
        else
            ctx.osOracle.Rollback();
    } catch (const ora::EOracleError &e) {
        // No log-on follows: the user sees the failure and chooses anew.
        showMessage(e.Message(), common::mtError);
        return false;
    }
    return true;
}

// The menu item starts without a remembered password, unlike the tool button, so an audit log-on
// that follows has none to reuse either.
void TfmMain::mmConnectClick()
{
    if (!settleMainTransaction())
        return;
    ctx.connPassword.clear();
    tbConnectClick();
}

void TfmMain::mmDisconnectClick()
{
    // A worksheet's statement still runs on the session: logging off would
    // pull the session from under it.
    if (TfmWorkSheet::callRunningOn(&ctx.osOracle)) {
        showMessage(TfmWorkSheet::callRunningMessage(ctx.slovenian()), common::mtWarning);
        return;
    }
    try {
        ctx.osOracle.LogOff();
    } catch (const ora::EOracleError &e) {
        showMessage(e.Message(), common::mtError);
    }
    // Also reached after a failed log-off: the error has been shown, and the session commands are
    // switched off in either case.
    SetMainControls(false);
}

// The form gets the main window itself, not just the context. It is a local object and lives until
// execute returns.
void TfmMain::mmSetupClick(bool autoSave)
{
    TFmSetup form(*this, this);
    form.autoSave = autoSave;
    form.execute();
}

void TfmMain::mmAboutClick()
{
    // Without a parent the form is a window of its own and nobody would delete it, so it deletes
    // itself on closing.
    auto *about = new TfmAbout(nullptr);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->show();
}

// Switches to the opposite of what the check mark shows: checked goes OFFLINE, unchecked goes
// ONLINE. Callers must therefore set the mark to the present state first, as the click handler and
// FormClose do.
void TfmMain::mmActivateLargeRBClick()
{
    QAction *item = action(QStringLiteral("mmActivateLargeRB"));
    const bool quiet = ctx.declRunParam;
    const QString mode = item->isChecked() ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE");
    // The default stands when the query fails or gives no row, so a database without this package
    // does not block the switch. Another answer ends the method without a message and leaves the
    // mark as it was.
    QString allowed = QStringLiteral("D");
    try {
        ora::TOracleQuery q;
        q.SetSession(&ctx.osOracle);
        q.SetSQL(QStringLiteral("select DARV.PCKLogParam.CanUseLargeRB largeRB from dual"));
        q.Execute();
        if (!q.Eof())
            allowed = q.FieldAsString(QStringLiteral("LARGERB"));
    } catch (const ora::EOracleError &) {
    }
    if (allowed.toUpper() != u"D")
        return;
    try {
        // The segment's name is a setting: it goes in as a value, never as text
        // of the block.
        ora::TOracleQuery quTemporary;
        quTemporary.SetSession(&ctx.osOracle);
        quTemporary.SetSQL(QStringLiteral("begin\nTAVO_UTIL.activateLARGERB(:segment, :mode);\nend;"));
        quTemporary.DeclareVariable(QStringLiteral("segment"), ora::otString);
        quTemporary.SetVariable(QStringLiteral("segment"), ctx.currLargeRBName);
        quTemporary.DeclareVariable(QStringLiteral("mode"), ora::otString);
        quTemporary.SetVariable(QStringLiteral("mode"), mode);
        quTemporary.Execute();
    } catch (const ora::EOracleError &) {
        // Shown even when declRunParam is set; that flag silences only the success message.
        showMessage(ctx.nizErrorRB + u' ' + ctx.currLargeRBName + u' ' + mode, common::mtError);
        return;
    }
    // Flipped here and not earlier, so the mark stays true to the database if the call fails.
    item->setChecked(!item->isChecked());
    if (!quiet)
        showMessage(ctx.currLargeRBName + QStringLiteral(" :") + mode);
}

void TfmMain::mmRestrictedEnableClick()
{
    // Asked first because the change concerns everyone who logs on to this database, not just this
    // session.
    if (TMainContext::sporocilo(QStringLiteral("Si prepričan, da želiš preprečiti prijave na bazo?")))
        ctx.SetRestrictedSession(QStringLiteral("ENABLE"));
}

void TfmMain::mmRestrictedDisableClick()
{
    if (TMainContext::sporocilo(QStringLiteral("Si prepričan, da želiš omogočiti vsem uporabnikom prijavo na bazo?")))
        ctx.SetRestrictedSession(QStringLiteral("DISABLE"));
}

void TfmMain::mmShowSessionClick()
{
    try {
        ctx.ListUnrestrictedSessions(QStringLiteral("P"));
    } catch (const ora::EOracleError &e) {
        showMessage(e.Message(), common::mtError);
    }
}

// The program's forms as the window lists show them: visible top-level
// windows, not popups or tool tips; the most recently active first (the
// order they lie on the screen), then the rest by name, numbers in names
// counted as numbers (WorkSheet_2 before WorkSheet_10).
QList<QWidget *> TfmMain::programForms()
{
    QList<QWidget *> forms;
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget *w : all) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && type != Qt::Popup && type != Qt::ToolTip)
            forms << w;
    }
    // Forms destroyed since the last call are left as null entries. They go first, so that
    // positions in the list count living forms only.
    m_recentForms.removeAll(nullptr);
    QCollator order;
    order.setNumericMode(true);
    // A form not in the list gets the list's size, one more than the highest index. With three
    // recent forms these rank 0 to 2 and all others 3, so the others come last and are ordered
    // among themselves by name.
    const auto rank = [this](QWidget *w) {
        const qsizetype at = m_recentForms.indexOf(w);
        return at < 0 ? m_recentForms.size() : at;
    };
    // Stable, so forms with equal rank and equal names keep the order in which Qt lists them.
    std::stable_sort(forms.begin(), forms.end(), [&](QWidget *a, QWidget *b) {
        const qsizetype ra = rank(a), rb = rank(b);
        if (ra != rb)
            return ra < rb;
        return order.compare(a->objectName(), b->objectName()) < 0;
    });
    return forms;
}

void TfmMain::noteActiveWindow(QWindow *window)
{
    // No focus window means that another program has the focus; the order of our own forms stays
    // as it is.
    if (!window)
        return;
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget *w : all) {
        // A widget that has no native window yet has a null handle and cannot match. Removing
        // before prepending keeps a form in the list once, at the front.
        if (w->windowHandle() == window) {
            m_recentForms.removeAll(w);
            m_recentForms.prepend(w);
            return;
        }
    }
}

// Returns true when no window with this prefix is open, which tells the caller to create one.
// False means that the list has been popped up and the user's choice arrives later through
// WindowItemClick or NewWindowItemClick.
bool TfmMain::ShowWindowsOfKind(const QString &prefix, int x)
{
    // Handles waiting events first, so that a form just being closed or shown is judged by its new
    // state.
    QCoreApplication::processEvents();
    // Also deletes the entries of the previous list with their connections, so no old index can
    // reach the newly filled aTrenOkna.
    pmOkna->clear();
    trenOkna = 0;
    aTrenOkna.clear();
    const QList<QWidget *> forms = programForms();
    for (QWidget *w : forms) {
        if (!w->objectName().startsWith(prefix) || trenOkna >= kMaxListedWindows)
            continue;
        QAction *entry = pmOkna->addAction(w->windowTitle());
        entry->setObjectName(w->objectName());
        // A copy for the lambda: trenOkna moves on, while the entry must keep pointing to its own
        // position in aTrenOkna.
        const int index = trenOkna;
        connect(entry, &QAction::triggered, this, [this, index] { WindowItemClick(index); });
        ++trenOkna;
        aTrenOkna << w;
    }
    if (trenOkna == 0)
        return true;
    QAction *newEntry = pmOkna->addAction(QStringLiteral("New"));
    newEntry->setObjectName(QStringLiteral("New"));
    connect(newEntry, &QAction::triggered, this, [this, newEntry] { NewWindowItemClick(newEntry); });
    // popup returns at once, without waiting for a choice. The place is the button's left edge and
    // 50 pixels below the window's top.
    pmOkna->popup(pos() + QPoint(x, 50));
    return false;
}

// Lists the program's windows of all kinds except the main one. It shares the menu and the index
// list with ShowWindowsOfKind, so whichever ran last owns their content. There is no "New" entry,
// and without windows nothing pops up.
void TfmMain::tbOknaClick()
{
    QCoreApplication::processEvents();
    pmOkna->clear();
    trenOkna = 0;
    aTrenOkna.clear();
    const QList<QWidget *> forms = programForms();
    for (QWidget *w : forms) {
        if (w->objectName() == u"fmMain" || trenOkna >= kMaxListedWindows)
            continue;
        QAction *entry = pmOkna->addAction(w->windowTitle());
        entry->setObjectName(w->objectName());
        const int index = trenOkna;
        connect(entry, &QAction::triggered, this, [this, index] { WindowItemClick(index); });
        ++trenOkna;
        aTrenOkna << w;
    }
    if (trenOkna > 0)
        pmOkna->popup(pos() + QPoint(400, 50));
}

// The index is a position in aTrenOkna as filled for the list now on screen. One outside it gives
// null, and nothing happens.
void TfmMain::WindowItemClick(int index)
{
    QWidget *w = aTrenOkna.value(index);
    if (!w)
        return;
    // show alone would leave a minimised window minimised; for the others it is enough and keeps a
    // maximised window maximised.
    if (w->isMinimized())
        w->showNormal();
    else
        w->show();
    w->raise();
    w->activateWindow();
    w->setFocus();
}

void TfmMain::NewWindowItemClick(QAction *entry)
{
    // Holds the opener of the tool button clicked last, stored by setWindowKind before the list
    // appears. The entry is passed on as the sender.
    if (lastPMFunction)
        lastPMFunction(entry);
}

// Gives 0 for an unknown name or an action not on the tool bar, so a list would then open at the
// window's left edge.
int TfmMain::toolBarLeft(const QString &button) const
{
    QAction *a = action(button);
    QWidget *w = a ? tbMain->widgetForAction(a) : nullptr;
    return w ? w->x() : 0;
}

// Connects the handler and records the command as handled, which is what makes it available at
// all. A second call for the same name adds a handler and does not replace the first, so both
// would run.
void TfmMain::setCommand(const QString &command, std::function<void()> handler)
{
    QAction *a = action(command);
    Q_ASSERT(a && !a->menu());
    connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    m_handledCommands.insert(command);
    // Has no effect during the constructor, where m_commandsReady is still false; for a command
    // wired later it updates the state at once.
    applyCommandStates();
}

// Tells whether a handler is registered, not whether the command is enabled now: without a session
// it can be true for a greyed entry.
bool TfmMain::commandAvailable(const QString &command) const
{
    return m_handledCommands.contains(command);
}

// Gives a tool button its two-way behaviour. With two editors open, a click lists both plus "New";
// with none open, it creates one directly. atButton places the list under another button than the
// command's own.
void TfmMain::setWindowKind(const QString &command, const QString &prefix,
                            std::function<void(QObject *sender)> newWindow, const QString &atButton)
{
    QAction *a = action(command);
    const QString button = atButton.isEmpty() ? command : atButton;
    setCommand(command, [this, a, prefix, button, newWindow = std::move(newWindow)] {
        // Stored before the list is shown, because "New" is chosen only after this handler has
        // returned.
        lastPMFunction = newWindow;
        if (ShowWindowsOfKind(prefix, toolBarLeft(button)))
            newWindow(a);
    });
}

// Unlike setCommand this touches no action: runFormCommand looks the opener up when the command is
// used. A second registration for the same name replaces the first.
void TfmMain::setFormCommand(const QString &command, std::function<void()> open)
{
    m_formCommands.insert(command, std::move(open));
}

// Checks that the tool's tables are installed before it looks for a form, so a missing
// installation is reported first.
void TfmMain::runFormCommand(const QString &command)
{
    try {
        // Two tables are the minimum here, so one gives the message and three pass; the
        // table-length check below wants exactly three.
        if (command == u"mmMonitor" && ctx.countToolTables(QStringLiteral("TMON_%")) < 2) {
            showMessage(QStringLiteral("Potrebna je nastavitev"));
            return;
        }
        if (command == u"mmTableLength" && ctx.countToolTables(QStringLiteral("TAVO_DT_%")) != 3) {
            showMessage(QStringLiteral("INIT NEEDED"));
            return;
        }
    } catch (const ora::EOracleError &e) {
        showMessage(e.Message(), common::mtError);
        return;
    }
    // The tables are there but this build has no form for them.
    if (const auto open = m_formCommands.value(command))
        open();
    else
        showMessage(notAvailableText(ctx.slovenian()), common::mtInformation);
}

// The designed state ends with the first call, and neither value set here brings it back.
void TfmMain::SetMainControls(bool connected)
{
    m_sessionState = connected ? SessionState::On : SessionState::Off;
    applyCommandStates();
}

// Recomputes all entries from the table, the registered handlers and the session state. Nothing
// depends on the previous state, so it can be called after any change and in any order.
void TfmMain::applyCommandStates()
{
    // While the constructor is still wiring, commands without a handler yet would be given the
    // "not available" hint.
    if (!m_commandsReady)
        return;
    const bool slo = ctx.slovenian();
    for (const ItemDef &d : kItems) {
        if (d.kind == Kind::Separator)
            continue;
        const QString name = QString::fromUtf8(d.name);
        QAction *a = action(name);
        // A menu counts as handled since it only opens. For example tbExit stays enabled without a
        // session, while tbErrors, which has a handler too, is switched off by the session test
        // that follows.
        bool enabled = d.kind == Kind::Menu || m_handledCommands.contains(name);
        // Designed state: before the first log-on the PL/SQL structures
        // button is enabled with the commands that need no session.
        if (d.session && !(m_sessionState == SessionState::On ||
                           (name == u"tbPLBlocks" && m_sessionState == SessionState::Designed)))
            enabled = false;
        // Disabled whatever its handler or the session would allow.
        if (name == u"mmSQLUtil")
            enabled = false;
        a->setEnabled(enabled);
        if (d.kind == Kind::Menu)
            continue;
        const QString caption = QString::fromUtf8(slo ? d.slovenian : d.english);
        // The hint is the plain caption plus the notice: "&Repair table" becomes "Repair table:
        // Not available in this version of the program" as long as no handler is registered.
        if (!m_handledCommands.contains(name)) {
            const QString hint = caption.trimmed().remove(u'&') + QStringLiteral(": ") + notAvailableText(slo);
            a->setToolTip(hint);
            a->setStatusTip(hint);
        } else if (!a->statusTip().isEmpty()) {
            // Wired since its hint was set: back to its own hint.
            a->setStatusTip(QString());
            a->setToolTip(d.kind == Kind::Button ? caption : QString());
        }
    }
}

// A toggle between the full window and the bars alone; with force it shrinks in any case. It needs
// the two heights measured in FormCreate.
void TfmMain::ShrinkMainForm(bool force)
{
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 1024, 768);
    // isVisibleTo asks whether the picture area would show if the window did, so the answer is
    // right even before the window has been shown.
    if (paMain->isVisibleTo(this) || force) {
        paMain->hide();
        setMinimumHeight(0);
        // What remains is the height of the bars and one pixel: a full height of 560 with a
        // picture area of 500 gives 61.
        resize(width(), visinaCela - visinaSlika + 1);
        move(ctx.currMinLeft, ctx.currMinTop);
    } else {
        resize(width(), visinaCela);
        paMain->show();
        // The shrunk window sits near the bottom, so the full one may not fit there. At y = 658
        // with a height of 560 on a screen of 768 it is moved up to 768 - 560 - 30 = 178.
        if (y() + height() > screen.height())
            move(x(), screen.height() - height() - 30);
    }
}

void TfmMain::contextMenuEvent(QContextMenuEvent *e)
{
    popMain->popup(e->globalPos());
}

void TfmMain::reportStoredLoginError(const QString &message)
{
    showMessage(message, common::mtError);
}

// Clears stored log-in data if that was asked for. A failure is reported but does not keep the
// window open: the result is true either way.
bool TfmMain::FormCloseQuery()
{
    if (ctx.bClearLoginData) {
        try {
            ctx.ClearLoginData();
        } catch (const common::Exception &e) {
            reportStoredLoginError(e.message());
        }
    }
    return true;
}

void TfmMain::FormClose()
{
    // Set first, because the steps below can show a message, and an activation during that must
    // not open the log-on dialog again.
    formClosed = true;
    tiCloseForm->stop();
    // A command run left the large rollback segment online: switch it back.
    if (ctx.currLargeRB == u"D") {
        ctx.currLargeRB = QStringLiteral("N");
        // Checked stands for ONLINE, which makes the call below choose OFFLINE. It has to happen
        // before the log-off, as it needs the session.
        action(QStringLiteral("mmActivateLargeRB"))->setChecked(true);
        mmActivateLargeRBClick();
    }
    if (ctx.osOracle.Connected()) {
        try {
            ctx.osOracle.LogOff();
        } catch (const ora::EOracleError &) {
            // The program ends; there is nobody left to tell.
        }
    }
}

void TfmMain::closeEvent(QCloseEvent *e)
{
    // A close that arrives after FormClose has begun is simply accepted, so the session is not
    // logged off twice and closed() is not emitted again.
    if (formClosed || !FormCloseQuery()) {
        e->accept();
        return;
    }
    FormClose();
    e->accept();
    emit closed();
}

void TfmMain::tiCloseFormTimer()
{
    // Stopped before closing, since closing can show a message whose event loop would let the
    // timer fire again.
    tiCloseForm->stop();
    close();
}

} // namespace tavo::workbench
