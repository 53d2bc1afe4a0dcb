// tavo_sql's services and commands against the stand-in: tool tables and
// parameters, the server version, dynamic statements, the last-version list,
// the sessions without the restricted-session right and the set-up checks of
// the monitoring and table-length tools.
#include "oracle/oracleerror.h"
#include "tests/utilities/tmon_tables.h"
#include "tests/workbench/workbench_db.h"
#include "utilities/frame/commands.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

using tavo::workbench::TfmMain;

namespace tavo::test {
namespace {

class CommandsTest : public WorkbenchDbTest
{
};

TEST_F(CommandsTest, ToolTablesAndBusinessParameters)
{
    TfmMain &fm = logOn("DARV");
    EXPECT_TRUE(fm.ctx.TableExists("DARV", "PR107PAR"));
    EXPECT_TRUE(fm.ctx.TableExists("TAVO_UTIL", "VELKORASYS"));
    EXPECT_FALSE(fm.ctx.TableExists("DARV", "NOSUCH"));
    EXPECT_FALSE(fm.ctx.TableExists("darv", "PR107PAR"));
    EXPECT_FALSE(fm.ctx.TableExists("DARV", "PR107%"));

    // The current value, not the older row with the same key.
    EXPECT_EQ(fm.ctx.GetParam107("aiCity"), "1000 Ljubljana");
    EXPECT_EQ(fm.ctx.GetParam107("aiOrganizationBPI"), "TESTBPI");
    EXPECT_EQ(fm.ctx.GetParam107("aiMissing"), "");
    EXPECT_EQ(fm.ctx.GetParam107("x' or '1'='1"), "");

    fm.ctx.meVhod = QStringList{"old"};
    fm.ctx.userVhodniParametri();
    const QString stars(48, '*');
    EXPECT_EQ(fm.ctx.meVhod, (QStringList{stars, "TESTNA ORGANIZACIJA D.O.O.", "Testna ulica 1,1000 Ljubljana",
                                          "01 123 45 67", stars, "", "", ""}));

    QString value = "stale", opis = "stale";
    fm.ctx.BeriParameter("VERZIJA", value, opis);
    EXPECT_EQ(value, "10");
    EXPECT_EQ(opis, "Verzija Oracla");
    fm.ctx.BeriParameter("NOSUCH", value, opis);
    EXPECT_EQ(value, "");
    EXPECT_EQ(opis, "");

    // Without the parameter table: the header has its eight lines all the same.
    superExec("ALTER TABLE darv.pr107par RENAME TO pr107par_old");
    fm.ctx.userVhodniParametri();
    EXPECT_EQ(fm.ctx.meVhod, (QStringList{stars, "", ",", "", stars, "", "", ""}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(CommandsTest, ServerVersionFromTheBannerOrTheCompatibleParameter)
{
    TfmMain &fm = logOn("DARV");
    const QString compatible = value(fm.ctx.osOracle, "select value from v$parameter where name = 'compatible'");
    ASSERT_GE(compatible.size(), 3);
    // DARV's own views named like the dictionary's stand in front of them.
    const struct
    {
        const char *banner;      // the view's text; nullptr: the real dictionary view
        bool parameterFails;
        QString all, result, dod;
    } cases[] = {
        {nullptr, false, "10.2.0.1.0", "10", "."},
        {"'Oracle Database 10g Release 10.2.0.4.0 - Production'", false, "10.2.0.4.0", "10", "."},
        {"'Oracle8i Enterprise Edition Release 8.1.7.0.0 - Production'", false, "8.1.7.0.0", "8", "1"},
        {"'Oracle9i Release  9.2.0.8.0'", false, "9.2.0.8.0", "9", "2"},
        {"'Oracle without a release'", false, compatible, compatible.left(1), compatible.mid(2, 1)},
        {"(1/0)::text", false, compatible, compatible.left(1), compatible.mid(2, 1)},
        {"(1/0)::text", true, "8.xxx", "8", "0"},
    };
    for (const auto &c : cases) {
        superExec("SET client_min_messages = warning; "
                  "DROP VIEW IF EXISTS darv.\"v$version\"; DROP VIEW IF EXISTS darv.\"v$parameter\"");
        if (c.banner)
            superExec(QString("CREATE VIEW darv.\"v$version\" AS SELECT %1 AS banner; "
                              "GRANT SELECT ON darv.\"v$version\" TO darv")
                          .arg(c.banner));
        if (c.parameterFails)
            superExec("CREATE VIEW darv.\"v$parameter\" AS SELECT 'compatible'::text AS name, (1/0)::text AS value; "
                      "GRANT SELECT ON darv.\"v$parameter\" TO darv");
        QString dod;
        const QString result = fm.ctx.getOracleVersion(fm.ctx.osOracle, dod);
        const std::string label = c.banner ? c.banner : "stand-in";
        EXPECT_EQ(result, c.result) << label;
        EXPECT_EQ(dod, c.dod) << label;
        EXPECT_EQ(fm.ctx.ORACLEVersionAll, c.all) << label;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(CommandsTest, DynamicStatementReportsItsErrorAndLeavesTheTransactionAlone)
{
    TfmMain &fm = logOn("DARV");
    ASSERT_TRUE(fm.ctx.execDyn("create table dyn_t (x number)"));
    EXPECT_FALSE(fm.ctx.execDyn("insert into no_such_table values (1)"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ORA-00942")) << messages[0].toStdString();

    messages.clear();
    EXPECT_TRUE(fm.ctx.execDyn("insert into dyn_t values (1)"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(fm.ctx.osOracle.InTransaction());
    fm.ctx.osOracle.Rollback();
    EXPECT_EQ(value(fm.ctx.osOracle, "select count(*) from dyn_t"), "0");
}

TEST_F(CommandsTest, LastVersionIsAllowedByAWholeEntryOfAnExecutedScript)
{
    superExec("INSERT INTO tavo_util.tavo_exs (script_name, script_counter, script_stat, script_cont) VALUES "
              "('V1', 1, 'X', 'select 1 from dual'), ('V1', 2, 'X', 'select 2 from dual'), "
              "('V2', 1, 'E', 'bad'), ('V3', 1, NULL, 'not run')");
    TfmMain &fm = logOn("DARV");
    const struct
    {
        const char *list;
        bool allowed;
    } cases[] = {
        {"V1,", true}, {"V0,V1,", true}, {"V0, V1,", true}, {"V1", false}, {"V2,", false}, {"V3,", false},
        {"V11,", false}, {"XV1,", false}, {"", false}, {"'),(',V1,", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fm.ctx.IsLastVersionAllowed(c.list), c.allowed) << c.list;
}

TEST_F(CommandsTest, SessionsWithoutTheRestrictedRightAreListed)
{
    TfmMain &fm = logOn("TAVO_UTIL");
    ora::TOracleSession clerk, dba;
    clerk.LogOn("PLOMEK", StandinDatabase::password("PLOMEK"), db.alias());
    dba.LogOn("DARV", StandinDatabase::password("DARV"), db.alias());

    const QString text = fm.ctx.ListUnrestrictedSessions("K");
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_TRUE(text.endsWith("\r\n"));
    QStringList users;
    for (const QString &line : text.split("\r\n", Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(' ');
        ASSERT_GE(parts.size(), 4) << line.toStdString();
        users << parts[0];
    }
    // TAVO_UTIL is of the group ZDR and holds RESTRICTED SESSION itself; a
    // DBA holds it only through its role. (The server's own processes may
    // be listed too.)
    EXPECT_TRUE(users.contains("DARV")) << text.toStdString();
    EXPECT_TRUE(users.contains("PLOMEK")) << text.toStdString();
    EXPECT_FALSE(users.contains("TAVO_UTIL")) << text.toStdString();

    // The menu shows the same list.
    fm.action("mmShowSession")->trigger();
    EXPECT_EQ(messages, QStringList{text});

    // A user without the dictionary's DBA views sees the server's refusal.
    messages.clear();
    TfmMain &plain = logOn("PLOMEK");
    EXPECT_THROW(plain.ctx.ListUnrestrictedSessions("K"), ora::EOracleError);
    plain.action("mmShowSession")->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ORA-")) << messages[0].toStdString();
}

TEST_F(CommandsTest, MonitorAndTableLengthOpenOnlyWhenTheirTablesAreSetUp)
{
    TfmMain &fm = logOn("DARV");
    int monitor = 0, tableLength = 0;
    fm.setFormCommand("mmMonitor", [&] { ++monitor; });
    fm.setFormCommand("mmTableLength", [&] { ++tableLength; });

    const struct
    {
        const char *create; // a further TAVO_UTIL table, or nullptr
        bool monitorOpens, tableLengthOpens;
    } steps[] = {
        {nullptr, false, false},       {"tmon_a", false, false},     {"tmon_b", true, false},
        {"tavo_dt_a", true, false},    {"tavo_dt_b", true, false},   {"tavo_dt_c", true, true},
        {"tavo_dt_d", true, false},
    };
    for (const auto &s : steps) {
        if (s.create)
            superExec(QString("CREATE TABLE tavo_util.%1 (x integer)").arg(s.create));
        const std::string label = s.create ? s.create : "none";
        messages.clear();
        const int m = monitor, t = tableLength;
        fm.action("mmMonitor")->trigger();
        EXPECT_EQ(monitor - m, s.monitorOpens ? 1 : 0) << label;
        EXPECT_EQ(messages, s.monitorOpens ? QStringList{} : QStringList{"Potrebna je nastavitev"}) << label;
        messages.clear();
        fm.action("mmTableLength")->trigger();
        EXPECT_EQ(tableLength - t, s.tableLengthOpens ? 1 : 0) << label;
        EXPECT_EQ(messages, s.tableLengthOpens ? QStringList{} : QStringList{"INIT NEEDED"}) << label;
    }
}

// The commands of the menu bar and tool bar in their order on the screen.
QList<QAction *> commandsOf(TfmMain &fm)
{
    QList<QAction *> commands;
    std::function<void(const QList<QAction *> &)> walk = [&](const QList<QAction *> &actions) {
        for (QAction *a : actions) {
            if (a->menu())
                walk(a->menu()->actions());
            else if (!a->isSeparator() && !a->objectName().isEmpty())
                commands << a;
        }
    };
    walk(fm.menuBar()->actions());
    walk(fm.tbMain->actions());
    return commands;
}

// A tool window opens large enough to use (the grant form at the height its
// layout has) and inside the work area: below the main window's bars, on the
// screen. The About window is centred on the screen.
void expectToolWindow(TfmMain &fm, const QWidget &w, const std::string &command)
{
    if (w.objectName() == u"fmAbout")
        return;
    const std::string form = command + " " + w.objectName().toStdString();
    EXPECT_GE(w.width(), 600) << form;
    if (w.objectName().startsWith(u"fmGrantAll"))
        EXPECT_EQ(w.height(), 252) << form;
    else
        EXPECT_GE(w.height(), 400) << form;
    const QRect frame = w.frameGeometry(), area = fm.workArea();
    // A window whose controls need more room than the screen has starts at
    // the area's corner.
    const bool fits = frame.width() <= area.width() && frame.height() <= area.height();
    EXPECT_TRUE(fits ? area.contains(frame) : frame.topLeft() == area.topLeft())
        << form << " at " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_GE(frame.top(), fm.tbMain->mapToGlobal(QPoint(0, fm.tbMain->height())).y()) << form;
}

QList<QWidget *> visibleWindows()
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            windows << w;
    return windows;
}

// A fresh log-on: every enabled command answers its click with a window, a
// popup, a dialog or a message (a few change the main window itself); every
// disabled one says in its hint that it is not available.
TEST_F(CommandsTest, EveryEnabledCommandOpensSomethingAndTheOthersSayWhy)
{
    int connectDialogs = 0;
    const auto answerLogOn = [&connectDialogs](workbench::TfmConnect &d) {
        ++connectDialogs;
        d.edUser->setText("DARV");
        d.edPassword->setText(StandinDatabase::password("DARV"));
        d.btConnect->click();
    };
    {
        // Before the first log-on the commands of the session are disabled,
        // and so is one that is not built, whatever its designed state.
        workbench::TfmMain offline("");
        EXPECT_FALSE(offline.action("tbErrors")->isEnabled());
        EXPECT_TRUE(offline.action("tbConnect")->isEnabled());
    }
    // The system parameters' item shows only where their table exists.
    superExec("CREATE TABLE tavo_util.sistemski_parametri (param_partner varchar(20), param_ime varchar(50), "
              "param_tip varchar(1), param_nabor varchar(2000), param_vnos_vrednosti varchar(10), "
              "param_vred1 varchar(2000), param_vred2 varchar(2000), param_vred3 varchar(2000), param_memo text, "
              "datumipl timestamp(0), user_ipl varchar(30)); "
              "GRANT SELECT, INSERT, UPDATE, DELETE ON tavo_util.sistemski_parametri TO PUBLIC");
    // The cube's item shows only with a cube company.
    setting("CURR_CUBECOMPANY", "VLK");
    TfmMain &fm = logOn("DARV");
    ASSERT_TRUE(fm.action("mmSistemskiParametri")->isVisible());
    ASSERT_TRUE(fm.action("mmKocka")->isVisible());
    // Shown in this build, as their forms work.
    ASSERT_TRUE(fm.action("Project1")->isVisible());
    ASSERT_TRUE(fm.action("mmAnalyzeTable")->isVisible());
    // Not built: hidden as designed.
    EXPECT_FALSE(fm.action("mmInstalations")->isVisible());
    EXPECT_FALSE(fm.action("mmSQLUtil")->isVisible());
    // The utility forms come in as the program's start wires them.
    utilities::wireCommands(fm);
    fm.show();
    // The window list needs a form to list.
    fm.action("mmAbout")->trigger();
    ASSERT_EQ(visibleWindows().size(), 2);

    // Commands whose effect is on the main window or the session.
    const QStringList ownEffect{"tbMin", "mmDisconnect", "mmExit", "tbExit"};
    // Messages of the commands a fresh log-on answers with a message.
    const QMap<QString, QString> knownMessage{
        {"mmMonitor", "Potrebna je nastavitev"},
        {"mmTableLength", "INIT NEEDED"},
    };
    const QString notAvailable = "Not available in this version of the program";
    // The form (its object name's start) a command opens.
    const QMap<QString, QString> opensForm{
        {"Project1", "fmProject"},
        {"mmRefreshTables", "fmRefresh"},
        {"mmTabStru", "fmTableStru"},
        {"tbStructures", "fmTableStru"},
        {"mmLock", "fmLock"},
        {"mmPipe", "fmPipes"},
        {"mmVelkoraLOGactivities", "fmShowLog"},
        {"mmShowVELKORAlog", "fmTavoLog"},
        {"mmSistem", "fmSysCheck"},
        {"mmSistemskiParametri", "fmSistemskiParametri"},
        {"mmShowOraclesfile", "fmBeriFile"},
        {"mmKocka", "fmKocka"},
        {"mmRepairtables", "fmRepairTable"},
        {"mmAnalyzeTable", "fmAly"},
    };
    QStringList formsOpened;

    int clicked = 0;
    for (QAction *a : commandsOf(fm)) {
        const std::string name = a->objectName().toStdString();
        if (!a->isVisible())
            continue;
        if (!a->isEnabled()) {
            EXPECT_TRUE(a->toolTip().endsWith(notAvailable)) << name << ": " << a->toolTip().toStdString();
            EXPECT_EQ(a->statusTip(), a->toolTip()) << name;
            EXPECT_FALSE(fm.commandAvailable(a->objectName())) << name;
            continue;
        }
        EXPECT_TRUE(fm.commandAvailable(a->objectName())) << name;
        if (ownEffect.contains(a->objectName()))
            continue;
        ++clicked;
        const QList<QWidget *> before = visibleWindows();
        messages.clear();
        const int dialogsBefore = connectDialogs;
        QStringList modals;
        // A modal form the command opens is closed from inside its loop.
        QTimer::singleShot(0, &fm, [&] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                modals << m->objectName();
                expectToolWindow(fm, *m, name);
                m->close();
            }
        });
        workbench::setConnectResponder(answerLogOn);
        a->trigger();
        workbench::setConnectResponder({});
        QCoreApplication::processEvents();

        QList<QWidget *> opened;
        for (QWidget *w : visibleWindows())
            if (!before.contains(w))
                opened << w;
        const bool answered = !opened.isEmpty() || !messages.isEmpty() || !modals.isEmpty() ||
                              connectDialogs > dialogsBefore;
        EXPECT_TRUE(answered) << name << " did nothing visible";
        if (knownMessage.contains(a->objectName())) {
            EXPECT_EQ(messages, QStringList{knownMessage[a->objectName()]}) << name;
        }
        for (const QString &m : messages)
            EXPECT_NE(m, notAvailable) << name;
        if (opensForm.contains(a->objectName())) {
            formsOpened << a->objectName();
            const QString form = opensForm[a->objectName()];
            const bool found = std::any_of(opened.begin(), opened.end(),
                                           [&](QWidget *w) { return w->objectName().startsWith(form); }) ||
                               std::any_of(modals.begin(), modals.end(),
                                           [&](const QString &m) { return m.startsWith(form); });
            EXPECT_TRUE(found) << name << " did not open " << form.toStdString() << " ("
                               << messages.join('|').toStdString() << ")";
        }
        for (QWidget *w : opened)
            if (w->windowType() != Qt::Popup)
                expectToolWindow(fm, *w, name);
        for (QWidget *w : opened) {
            if (w->windowType() == Qt::Popup) {
                w->hide();
            } else {
                w->setAttribute(Qt::WA_DeleteOnClose);
                w->close();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(fm.ctx.osOracle.Connected()) << name;
    }
    EXPECT_GT(clicked, 0);
    QStringList formCommands = opensForm.keys();
    formsOpened.sort();
    EXPECT_EQ(formsOpened, formCommands);

    // With its tables set up the monitoring item opens its form.
    superExec(kTmonParam);
    superExec("CREATE TABLE tavo_util.tmon_b (x integer)");
    {
        const QList<QWidget *> before = visibleWindows();
        messages.clear();
        fm.action("mmMonitor")->trigger();
        QCoreApplication::processEvents();
        QWidget *monitor = nullptr;
        for (QWidget *w : visibleWindows())
            if (!before.contains(w) && w->objectName() == u"fmTavoMonitor")
                monitor = w;
        ASSERT_NE(monitor, nullptr) << messages.join('|').toStdString();
        monitor->setAttribute(Qt::WA_DeleteOnClose);
        monitor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The commands that act on the main window itself.
    const bool pictureShown = fm.paMain->isVisible();
    fm.action("tbMin")->trigger();
    EXPECT_NE(fm.paMain->isVisible(), pictureShown);
    fm.action("mmDisconnect")->trigger();
    EXPECT_FALSE(fm.ctx.osOracle.Connected());
    EXPECT_FALSE(fm.action("mmWorkSheet")->isEnabled());
    fm.action("mmExit")->trigger();
    EXPECT_TRUE(fm.formClosed);
    TfmMain &again = logOn("DARV");
    again.action("tbExit")->trigger();
    EXPECT_TRUE(again.formClosed);
}

TEST_F(CommandsTest, LargeRollbackSegmentSwitchIsSilentInACommandRun)
{
    TfmMain &fm = logOn("DARV");
    fm.ctx.currLargeRBName = "LARGERB";
    fm.ctx.declRunParam = true;
    fm.action("mmActivateLargeRB")->trigger();
    EXPECT_TRUE(fm.action("mmActivateLargeRB")->isChecked());
    EXPECT_EQ(value(fm.ctx.osOracle, "select status from dba_rollback_segs where segment_name = 'LARGERB'"), "ONLINE");
    fm.action("mmActivateLargeRB")->trigger();
    EXPECT_FALSE(fm.action("mmActivateLargeRB")->isChecked());
    EXPECT_EQ(value(fm.ctx.osOracle, "select status from dba_rollback_segs where segment_name = 'LARGERB'"), "OFFLINE");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

} // namespace
} // namespace tavo::test
