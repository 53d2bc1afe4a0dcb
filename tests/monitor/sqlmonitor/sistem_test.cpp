// The SQL monitor's frame and its page "Seje" against the stand-in, with
// further sessions of the test's own: the list with its filters and sort
// order, the details, killing, SQL trace and the server process id.
#include "tests/monitor/monitor_fixture.h"

#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/frame/monitor.h"
#include "monitor/sqlmonitor/sistem.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>

#include <memory>

using namespace tavo;
using namespace tavo::test;
using monitor::TfmSistem;

namespace {

// A further session of the instance, made over libpq with the identity a
// client program would give at log-on.
class Other
{
public:
    // The log-on takes two steps: libpq connects with the account's password in upper case, then
    // sys.ora_logon hands over the OS user, terminal and program under the fixed machine name. A
    // failed connection is an EXPECT, since a fatal assertion cannot be used in a constructor.
    Other(const StandinDatabase &db, const QString &user, const QString &osUser, const QString &program,
          const QString &terminal = QStringLiteral("TERM1"))
        : pg(db.conninfo(user, StandinDatabase::password(user).toUpper()))
    {
        EXPECT_TRUE(pg.ok()) << pg.error();
        pg.query("select sys.ora_logon($1, 'machine1', $2, $3)",
                 {osUser.toStdString(), terminal.toStdString(), program.toStdString()});
    }
    // The body runs before the member pg is destroyed, so a statement still running is cancelled
    // while the connection is open.
    ~Other() { stop(); }
    // The process id of the server backend serves as the SID, which is why gone() can look the
    // same number up in pg_stat_activity.
    int sid() const { return pg.pid(); }
    // Starts a statement that runs until stopped.
    void start(const std::string &sql)
    {
        // PQsendQuery only sends and does not wait for the result. If it fails, the assertion
        // leaves before running is set, so stop() has nothing to cancel.
        ASSERT_EQ(PQsendQuery(pg.raw(), sql.c_str()), 1) << pg.error();
        running = true;
    }
    void stop()
    {
        if (!running)
            return;
        // PQcancel writes its error text here; neither the text nor the return value is looked at.
        char buf[256];
        PGcancel *c = PQgetCancel(pg.raw());
        PQcancel(c, buf, sizeof buf);
        PQfreeCancel(c);
        // The cancel is only a request. Reading results until PQgetResult returns null waits for
        // the statement's real end, and libpq takes no new command on the connection before that,
        // so start() may be called again afterwards.
        while (PGresult *r = PQgetResult(pg.raw()))
            PQclear(r);
        running = false;
    }

    Pg pg;
    // True from a successful start() until stop(); it makes stop() harmless when called twice or
    // without a start.
    bool running = false;
};

// Each test gets a TfmSistem on a context already logged on as SYSTEM, shown but not yet
// activated: the list stays closed until the test calls FormActivate(). Sessions a test wants in
// the list are opened before that call or before a later refresh.
class SistemTest : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        // The log-on comes before the form is built, so the form finds a connected session in the
        // context.
        logOn(ctx.osOracle, "SYSTEM");
        fm = std::make_unique<TfmSistem>(ctx);
        fm->resize(1200, 900);
        fm->show();
    }
    void TearDown() override
    {
        // The form holds on to the context's session, so it goes before the base class clears up.
        fm.reset();
        MonitorTest::TearDown();
    }

    ora::TOracleDataSet &list() const { return *fm->quSession; }
    int sidField() const { return list().FieldByName("SID").Index(); }
    QStringList column(const QString &field) const
    {
        QStringList out;
        // The loop below sees only buffered rows, so the remaining records are fetched first;
        // otherwise a session further down would look absent.
        list().QueryAllRecords();
        const int f = list().FieldByName(field).Index();
        for (int r = 0; r < list().BufferCount(); ++r)
            out << list().BufferText(r, f);
        return out;
    }
    QStringList sids() const { return column("SID"); }
    // Gives the zero-based position in the buffer, or -1 when the SID is not listed. It reads the
    // rows the form already holds and does not run the query again, so a new session appears only
    // after a refresh.
    int rowOf(int sid) const { return int(sids().indexOf(QString::number(sid))); }
    QString current(const QString &field) const { return list().FieldByName(field).AsString(); }
    // Clicks a row of the session grid, with Ctrl to add it to the selection.
    void clickRow(int sid, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const int row = rowOf(sid);
        ASSERT_GE(row, 0) << "no row for SID " << sid;
        // The buffer position is used as the model row, and visualRect gives viewport coordinates,
        // hence the click goes to the viewport and not to the grid itself.
        const QRect r = fm->dbgSession->visualRect(fm->dsSession->index(row, 0));
        QTest::mouseClick(fm->dbgSession->viewport(), Qt::LeftButton, mods, r.center());
    }
    // Waits until the server shows the session running a statement for a second.
    bool waitRunning(int sid) const
    {
        // Looks up to 200 times with 50 ms between, so it gives up after about ten seconds plus
        // the time of the queries. The separate superuser connection keeps the polling off the
        // monitor's session.
        Pg su(db.superConninfo());
        for (int i = 0; i < 200; ++i) {
            // The size is checked first because std::stoi throws on an empty string. Only when the
            // session is listed as ACTIVE is its elapsed time read and compared with 0.
            if (su.value("select last_call_et from sys.\"v$session\" where sid = $1 and status = 'ACTIVE'",
                         {std::to_string(sid)})
                    .size()
                && std::stoi(su.value("select last_call_et from sys.\"v$session\" where sid = $1",
                                      {std::to_string(sid)}))
                       > 0)
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    bool gone(int sid) const
    {
        // A count of 0 backends with this process id means that the session has really ended on
        // the server, whatever the form's list still shows.
        return Pg(db.superConninfo()).value("select count(*) from pg_stat_activity where pid = $1",
                                            {std::to_string(sid)})
            == "0";
    }

    // Declared before fm, so it is destroyed after it should TearDown not have released the form.
    monitor::MonitorContext ctx;
    std::unique_ptr<TfmSistem> fm;
    // Questions are answered with Yes unless a test changes the answer. The texts add up over a
    // test, so tests clear them before checking the next action.
    MessageLog messages{common::mbYes};
};

TEST_F(SistemTest, FramePagesActivationAndFocusLeave)
{
    QTabWidget *pc = fm->pcGlavni;
    QStringList captions;
    // The empty page counts as an empty caption whatever its tab says, so the comparison with
    // kPageOrder covers its position too.
    for (int i = 0; i < pc->count(); ++i)
        captions << (pc->widget(i) == fm->tabEmpty ? QString() : pc->tabText(i));
    EXPECT_EQ(captions, TfmSistem::kPageOrder);
    EXPECT_FALSE(pc->isTabVisible(pc->indexOf(fm->tabEmpty)));
    // Created on the hidden page, before any refresh.
    EXPECT_EQ(pc->currentWidget(), fm->tabEmpty);
    EXPECT_FALSE(list().Active());
    EXPECT_FALSE(pc->isVisible());
    EXPECT_TRUE(fm->cbImmediate->isChecked());
    EXPECT_FALSE(fm->cbLOG_IPLUSER->isChecked());
    EXPECT_TRUE(fm->btRefresh->isDefault());

    // A further page finds its place after the pages of its caption.
    auto *late = new QWidget, *early = new QWidget;
    // The pages are inserted in the reverse of their final order: "Kazalci" still lands at index 5
    // and "Opravila-Scheduler" stays last, so the place follows from the caption and not from the
    // order of the calls.
    fm->insertPage(late, "Opravila-Scheduler");
    fm->insertPage(early, "Kazalci");
    EXPECT_EQ(pc->indexOf(early), 5);
    EXPECT_EQ(pc->indexOf(late), pc->count() - 1);

    // Raised only after the form was built, so the checks below show that the flag reaches the
    // datasets no later than the activation.
    ctx.debugFlag = true;
    fm->FormActivate();
    EXPECT_TRUE(pc->isVisible());
    EXPECT_EQ(pc->currentWidget(), fm->tabSeje);
    ASSERT_TRUE(list().Active());
    for (ora::TOracleDataSet *ds : {fm->quSession, fm->quSessInfo, fm->quAllSessInfo})
        EXPECT_TRUE(ds->Debug()) << ds->objectName().toStdString();
    EXPECT_TRUE(fm->quDynamic->Debug());
    EXPECT_TRUE(fm->quSessInfo->Active());
    EXPECT_TRUE(fm->quAllSessInfo->Active());

    // Another activation on "Seje" refreshes it again; from another page it returns to "Seje".
    Other darv(db, "DARV", "ana", "FAKTURE.EXE");
    fm->FormActivate();
    EXPECT_GE(rowOf(darv.sid()), 0);
    pc->setCurrentWidget(late);
    fm->FormActivate();
    EXPECT_EQ(pc->currentWidget(), fm->tabSeje);

    // The focus leaving the page closes the details; moving inside it does not.
    fm->activateWindow();
    // Focus changes are delivered only in an active window; without this wait the checks on
    // leaving the page would depend on timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(fm.get()));
    fm->edUpor->setFocus();
    fm->dbgSession->setFocus();
    EXPECT_TRUE(fm->quSessInfo->Active());
    // The tab bar belongs to the tab widget but lies outside the page, so this counts as leaving
    // it. Only the two detail datasets close; the list stays open.
    pc->tabBar()->setFocus();
    EXPECT_FALSE(fm->quSessInfo->Active());
    EXPECT_FALSE(fm->quAllSessInfo->Active());
    EXPECT_TRUE(list().Active());
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();

    // Closing the form: QWidget's destructor moves the focus after the form's own has run
    // (its pages go then), and by then no focus change of the application may reach the
    // form's slot.
    const QObject *form = fm.get();
    // Starts as true so that the test also fails if the lambda is never called.
    bool connectedWhileGoing = true;
    QObject::connect(fm->pcGlavni, &QObject::destroyed, [&] {
        // QObject::disconnect returns true only if it removed a connection, so false here proves
        // that the form had already cut its link to focusChanged when its pages are destroyed.
        connectedWhileGoing = QObject::disconnect(qApp, &QApplication::focusChanged, form, nullptr);
    });
    fm.reset();
    EXPECT_FALSE(connectedWhileGoing);
}

TEST_F(SistemTest, ListShowsOtherSessionsAndTheFiltersNarrowIt)
{
    Other darv(db, "DARV", "ana", "FAKTURE.EXE");
    Other util(db, "TAVO_UTIL", "bojan", "SQLPLUS.EXE");
    fm->FormActivate();
    const int own = ctx.osOracle.SessionId();
    ASSERT_GE(rowOf(darv.sid()), 0);
    ASSERT_GE(rowOf(util.sid()), 0);
    EXPECT_GE(rowOf(own), 0);
    list().Locate("SID", util.sid());
    EXPECT_EQ(current("I_USERNAME"), "TAVO_UTIL");
    EXPECT_EQ(current("I_OSUSER"), "bojan");
    EXPECT_EQ(current("I_PROGRAM"), "SQLPLUS.EXE");
    EXPECT_EQ(current("TERMINAL"), "TERM1");

    // The listed column names which of the three known sessions must appear. The user filters
    // match from the start and the program filter anywhere: "AKTURE" becomes %AKTURE% and finds
    // FAKTURE.EXE. The last case combines two filters that fit different sessions, so none of the
    // three is left.
    const struct
    {
        const char *upor, *osUpor, *prog;
        QList<int> listed;
    } cases[] = {
        {"", "", "", {darv.sid(), util.sid(), own}},
        {"DARV", "", "", {darv.sid()}},
        {"TAVO", "", "", {util.sid()}},
        {"", "BOJ", "", {util.sid()}},
        {"", "", "SQL", {util.sid()}},
        {"", "", "AKTURE", {darv.sid()}},
        {"DARV", "BOJ", "", {}},
    };
    for (const auto &c : cases) {
        fm->edUpor->setText(c.upor);
        fm->edOSUpor->setText(c.osUpor);
        fm->edProg->setText(c.prog);
        fm->btRefresh->click();
        const QStringList listed = sids();
        // Only these three SIDs are compared, so further sessions on the instance do not disturb
        // the test.
        for (int sid : {darv.sid(), util.sid(), own})
            EXPECT_EQ(listed.contains(QString::number(sid)), c.listed.contains(sid))
                << c.upor << "/" << c.osUpor << "/" << c.prog << " SID " << sid;
    }
    // The binds are those of the last case, "DARV", "BOJ" and an empty program: an empty filter is
    // passed as the word ALL and not as an empty string.
    EXPECT_EQ(list().GetVariable("upor").toString(), "DARV%");
    EXPECT_EQ(list().GetVariable("OSupor").toString(), "BOJ%");
    EXPECT_EQ(list().GetVariable("prog").toString(), "ALL");
    fm->edProg->setText("SQL");
    fm->btRefresh->click();
    EXPECT_EQ(list().GetVariable("prog").toString(), "%SQL%");
    EXPECT_EQ(list().GetVariable("active").toString(), "ALL");
    // Typing goes in upper case.
    fm->edUpor->clear();
    // Sent as key presses, since the conversion under test belongs to typing.
    QTest::keyClicks(fm->edUpor, "darv");
    EXPECT_EQ(fm->edUpor->text(), "DARV");
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
}

TEST_F(SistemTest, ActiveListsARunningStatementAndAClickShowsItsText)
{
    Other idle(db, "DARV", "ana", "FAKTURE.EXE");
    Other busy(db, "TAVO_UTIL", "bojan", "SQLPLUS.EXE");
    // A statement whose hash does not fit a signed 32-bit number.
    std::string running;
    // Each round appends another constant to change the text and with it the hash; with extra = 2
    // the statement is "select pg_sleep(60), 0, 1". After 40 rounds without a fitting hash the
    // assertion below fails.
    for (int extra = 0; extra < 40 && running.empty(); ++extra) {
        std::string sql = "select pg_sleep(60)";
        for (int i = 0; i < extra; ++i)
            sql += ", " + std::to_string(i);
        busy.start(sql);
        ASSERT_TRUE(waitRunning(busy.sid()));
        const std::string hash = Pg(db.superConninfo())
                                     .value("select sql_hash_value from sys.\"v$session\" where sid = $1",
                                            {std::to_string(busy.sid())});
        // The hash is read with stoll because the wanted values lie above 2147483647, the largest
        // signed 32-bit number. A statement that fits is left running for the rest of the test;
        // others are stopped so that the connection can take the next one.
        if (std::stoll(hash) > 2147483647LL)
            running = sql;
        else
            busy.stop();
    }
    ASSERT_FALSE(running.empty());

    fm->FormActivate();
    EXPECT_TRUE(fm->dbgAllSessInfo->isVisible());
    EXPECT_FALSE(fm->mePrikaziSQL->isVisible());
    // The click alone refreshes the list and swaps the statistics grid for the statement text; no
    // press of the refresh button is needed.
    fm->cbAktivni->click();
    EXPECT_FALSE(fm->dbgAllSessInfo->isVisible());
    EXPECT_TRUE(fm->mePrikaziSQL->isVisible());
    EXPECT_EQ(list().GetVariable("active").toString(), "ACTIVE");
    // An exact comparison: neither the idle session nor the monitor's own, which runs this very
    // query, may be listed.
    EXPECT_EQ(sids(), QStringList{QString::number(busy.sid())});
    // Read as a floating-point value, which holds every 32-bit number exactly, where a signed
    // 32-bit integer would overflow.
    EXPECT_GT(list().FieldByName("SQL_HASH_VALUE").AsFloat(), 2147483647.0);

    clickRow(busy.sid());
    EXPECT_EQ(fm->mePrikaziSQL->toPlainText().toStdString(), running);

    fm->cbAktivni->click();
    EXPECT_TRUE(fm->dbgAllSessInfo->isVisible());
    EXPECT_GE(rowOf(idle.sid()), 0);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
}

TEST_F(SistemTest, RefreshKeepsTheSelectedSidAndTheDetailsFollowIt)
{
    Other a(db, "DARV", "ana", "FAKTURE.EXE");
    Other b(db, "TAVO_UTIL", "bojan", "SQLPLUS.EXE");
    ctx.currSessionOrder = "SID DESC";
    fm->FormActivate();
    const int own = ctx.osOracle.SessionId();
    // The row in the middle of the three.
    QList<int> three{a.sid(), b.sid(), own};
    std::sort(three.begin(), three.end());
    const int middle = three[1];
    clickRow(middle);
    ASSERT_EQ(current("SID"), QString::number(middle));
    EXPECT_EQ(fm->quSessInfo->GetVariable("sess_sid").toInt(), middle);
    {
        // Changes the number of rows between the click and the refresh, so the selection has to be
        // found again by SID and not by row number.
        Other c(db, "DARV", "cene", "NEW.EXE");
        fm->btRefresh->click();
        EXPECT_EQ(current("SID"), QString::number(middle));
        EXPECT_GE(rowOf(c.sid()), 0);
    }
    EXPECT_EQ(fm->dbgSession->currentIndex().row(), list().CurrentRow());
    EXPECT_TRUE(fm->quSessInfo->Active());
    EXPECT_EQ(fm->quSessInfo->GetVariable("sess_sid").toInt(), middle);
    EXPECT_EQ(fm->quAllSessInfo->GetVariable("sess_sid").toInt(), middle);
    EXPECT_FALSE(fm->edBlockGets->text().isEmpty());
    EXPECT_FALSE(fm->edConsistentGets->text().isEmpty());
    ASSERT_GT(fm->quAllSessInfo->RecordCount(), 0);
    EXPECT_TRUE(fm->quAllSessInfo->FindField("Statistic Name"));
    EXPECT_TRUE(fm->quAllSessInfo->FindField("Session Value"));
    EXPECT_TRUE(fm->quAllSessInfo->FindField("System Value"));

    // A session that is gone leaves the list on its first row.
    const int other = middle == a.sid() ? a.sid() : b.sid();
    clickRow(other);
    // With the timeout of 10000 ms the call waits for the backend to end, so the refresh that
    // follows cannot still find it.
    Pg(db.superConninfo()).query("select pg_terminate_backend($1, 10000)", {std::to_string(other)});
    fm->btRefresh->click();
    EXPECT_EQ(list().RecNo(), 1);
    EXPECT_EQ(rowOf(other), -1);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
}

TEST_F(SistemTest, TitleClickAndTheSortSetting)
{
    Other a(db, "TAVO_UTIL", "bojan", "SQLPLUS.EXE");
    Other b(db, "DARV", "ana", "FAKTURE.EXE");
    fm->FormActivate();
    EXPECT_EQ(list().SQL()[TfmSistem::kLineOrderBy], "ORDER BY SID");

    // Dataset fields and grid columns are numbered separately, so the field index is translated
    // before the header position is worked out.
    const int col = fm->dsSession->columnOfField(list().FieldByName("I_USERNAME").Index());
    ASSERT_GE(col, 0);
    const QHeaderView *h = fm->dbgSession->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      {h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2});
    // The title click sorts by USERNAME although the field is I_USERNAME, and it stores the order
    // in the context, where later refreshes read it.
    EXPECT_EQ(list().SQL()[TfmSistem::kLineOrderBy], "ORDER BY USERNAME");
    EXPECT_EQ(ctx.currSessionOrder, "USERNAME");
    ASSERT_TRUE(list().Active());
    QStringList users = column("I_USERNAME");
    QStringList sorted = users;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(users, sorted);
    // The binds stay as they were.
    EXPECT_EQ(list().GetVariable("upor").toString(), "ALL");

    // An order setting is used only if it consists wholly of known columns, each with an optional
    // ASC or DESC; it is then copied as written, case included. Anything else leaves the line
    // empty, and the list still opens unsorted. LOG_IPLUSER is tried with and without the log
    // join, because the column exists only with it.
    const struct
    {
        const char *setting;
        bool logJoin;
        const char *line;
    } cases[] = {
        {"SID", false, "ORDER BY SID"},
        {"username desc, SID", false, "ORDER BY username desc, SID"},
        {"I_USERNAME ASC", false, "ORDER BY I_USERNAME ASC"},
        {"SERIAL#", false, "ORDER BY SERIAL#"},
        {"LOG_IPLUSER", true, "ORDER BY LOG_IPLUSER"},
        {"LOG_IPLUSER", false, ""},
        {"SID; DROP TABLE X", false, ""},
        {"SID,", false, ""},
        {"NOSUCHCOLUMN", false, ""},
        {"SID DESCENDING", false, ""},
        {"(select 1)", false, ""},
        {"", false, ""},
    };
    for (const auto &c : cases) {
        ctx.currSessionOrder = c.setting;
        fm->cbLOG_IPLUSER->setChecked(c.logJoin);
        fm->btRefresh->click();
        EXPECT_EQ(list().SQL()[TfmSistem::kLineOrderBy], c.line) << c.setting;
        EXPECT_TRUE(list().Active()) << c.setting;
    }
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
}

TEST_F(SistemTest, PrikazUserjaJoinsTheLoginLog)
{
    Other a(db, "DARV", "ana", "FAKTURE.EXE", "PC-RAC-01");
    Other b(db, "TAVO_UTIL", "bojan", "SQLPLUS.EXE", "PC-PRO-03");
    // Row 1 fits session a by station and session number and is still open. Row 2 fits it as well
    // but has an end date, so it must not win. Row 3 has b's session number but another station,
    // so b has to stay without a log user.
    super("insert into darv.murq_log (log_id, log_ipluser, log_station, log_conn, log_datefrom, log_dateto) values "
          "(1, 'ANA', 'PC-RAC-01', " + std::to_string(a.sid()) + ", '2024-03-01 08:00:00', null), "
          "(2, 'OLD', 'PC-RAC-01', " + std::to_string(a.sid()) + ", '2024-02-01 08:00:00', '2024-02-01 16:00:00'), "
          "(3, 'BOJAN', 'PC-OTHER', " + std::to_string(b.sid()) + ", '2024-03-01 08:00:00', null)");
    fm->FormActivate();
    EXPECT_FALSE(list().FindField("LOG_IPLUSER"));
    fm->cbLOG_IPLUSER->click();
    ASSERT_TRUE(list().FindField("LOG_IPLUSER"));
    EXPECT_EQ(list().SQL()[TfmSistem::kLineLogJoin].trimmed().left(15), "left outer join");
    ASSERT_TRUE(list().Locate("SID", a.sid()));
    EXPECT_EQ(current("LOG_IPLUSER"), "ANA");
    EXPECT_EQ(current("LOG_DATEFROM"), "01.03.24");
    ASSERT_TRUE(list().Locate("SID", b.sid()));
    EXPECT_EQ(current("LOG_IPLUSER"), "");
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();

    // Without the log the list fails only while the box is checked.
    super("drop table darv.murq_log");
    fm->btRefresh->click();
    // The failed refresh shows one message and leaves the list closed. Unchecking the box then
    // runs the query without the join, so the list opens again and the message count stays at 1.
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith("ORA-00942")) << messages.texts[0].toStdString();
    EXPECT_FALSE(list().Active());
    fm->cbLOG_IPLUSER->click();
    EXPECT_TRUE(list().Active());
    EXPECT_GE(rowOf(a.sid()), 0);
    EXPECT_EQ(messages.texts.size(), 1);
}

TEST_F(SistemTest, KillOneSession)
{
    // These are sessions of the Oracle layer and not Other objects, because the test later runs a
    // statement on the killed one and checks the error code it gets.
    ora::TOracleSession victim, spared;
    logOn(victim, "DARV");
    logOn(spared, "TAVO_UTIL");
    fm->FormActivate();

    // "No" leaves it alive.
    clickRow(spared.SessionId());
    messages.answer = common::mbNo;
    fm->btPrekiniSejo->click();
    // Only the question is logged: after "No" there is neither a success nor a failure message.
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("KILL SESSION :%1").arg(spared.SessionId())});
    EXPECT_FALSE(gone(spared.SessionId()));

    messages.texts.clear();
    messages.answer = common::mbYes;
    clickRow(victim.SessionId());
    fm->btPrekiniSejo->click();
    EXPECT_EQ(messages.texts, (QStringList{QStringLiteral("KILL SESSION :%1").arg(victim.SessionId()), "SESSION WAS KILLED"}));
    // The statement names the SID and the serial number, and ends in IMMEDIATE because the box is
    // checked by default.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ALTER SYSTEM KILL SESSION '%1,[0-9]+' IMMEDIATE$").arg(victim.SessionId()))
                    .match(fm->quDynamic->SQLText())
                    .hasMatch())
        << fm->quDynamic->SQLText().toStdString();
    EXPECT_TRUE(gone(victim.SessionId()));
    ora::TOracleQuery q;
    q.SetSession(&victim);
    q.SetSQL("select 1 from dual");
    try {
        q.Execute();
        ADD_FAILURE() << "the killed session still runs statements";
    } catch (const ora::EOracleError &e) {
        // Code 28 is ORA-00028, the error Oracle gives a session that has been killed.
        EXPECT_EQ(e.ErrorCode(), 28) << e.Message().toStdString();
    }

    // A session that ended meanwhile: the kill fails.
    messages.texts.clear();
    // The row is selected before the session ends and the list is not refreshed in between, so the
    // button works on a row whose session no longer exists.
    clickRow(spared.SessionId());
    Pg(db.superConninfo()).query("select pg_terminate_backend($1, 10000)", {std::to_string(spared.SessionId())});
    fm->btPrekiniSejo->click();
    EXPECT_EQ(messages.texts, (QStringList{QStringLiteral("KILL SESSION :%1").arg(spared.SessionId()),
                                  "KILLING SESSION NOT COMPLETED"}));

    // Without "Takoj" the statement has no IMMEDIATE; a SID that is not a number never reaches it.
    fm->cbImmediate->setChecked(false);
    messages.texts.clear();
    // Here the serial number is the part that is not a number: the call ends with the failure
    // message and asks no question. An empty SID, below, ends with no message at all.
    fm->killSession("12", "34' IMMEDIATE", false);
    EXPECT_EQ(messages.texts, QStringList{"KILLING SESSION NOT COMPLETED"});
    messages.texts.clear();
    fm->killSession("", "1", true);
    EXPECT_TRUE(messages.texts.isEmpty());
}

// Every selection of more than one row asks the count once, two rows as much as three.
TEST_F(SistemTest, KillThreeSessionsAsksOnce)
{
    for (const int n : {3, 2}) {
        SCOPED_TRACE(n);
        // Declared inside the loop so that each round logs on fresh sessions; those of the round
        // before have been killed.
        ora::TOracleSession s[3];
        for (int i = 0; i < n; ++i)
            logOn(s[i], "DARV");
        fm->cbImmediate->setChecked(false);
        messages.texts.clear();
        fm->FormActivate();
        clickRow(s[0].SessionId());
        for (int i = 1; i < n; ++i)
            clickRow(s[i].SessionId(), Qt::ControlModifier);
        EXPECT_EQ(fm->dbgSession->selectionModel()->selectedRows().size(), n);

        messages.answer = common::mbNo;
        fm->btPrekiniSejo->click();
        EXPECT_EQ(messages.texts, QStringList{QStringLiteral("KILL %1 SESSIONS?").arg(n)});
        for (int i = 0; i < n; ++i)
            EXPECT_FALSE(gone(s[i].SessionId()));

        messages.texts.clear();
        messages.answer = common::mbYes;
        // The rows are not clicked again: the selection has to survive the refused question.
        fm->btPrekiniSejo->click();
        EXPECT_EQ(messages.texts, (QStringList{QStringLiteral("KILL %1 SESSIONS?").arg(n), "SESSIONS WERE KILLED."}));
        // "Takoj" unchecked: no IMMEDIATE.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^ALTER SYSTEM KILL SESSION '[0-9]+,[0-9]+'$"))
                        .match(fm->quDynamic->SQLText())
                        .hasMatch())
            << fm->quDynamic->SQLText().toStdString();
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(gone(s[i].SessionId()));
            ora::TOracleQuery q;
            q.SetSession(&s[i]);
            q.SetSQL("select 1 from dual");
            try {
                q.Execute();
                ADD_FAILURE() << "a killed session still runs statements";
            } catch (const ora::EOracleError &e) {
                EXPECT_EQ(e.ErrorCode(), 28);
            }
        }
    }
}

TEST_F(SistemTest, SqlTraceOnAndOffAndTheServerProcess)
{
    Other a(db, "DARV", "ana", "FAKTURE.EXE");
    fm->FormActivate();
    clickRow(a.sid());
    // As the instance records it for the monitor's session (the trace form reads it there).
    ora::TOracleQuery state;
    state.SetSession(&ctx.osOracle);
    state.SetSQL(QStringLiteral("select sql_trace from v$session where sid = %1").arg(a.sid()));
    // Runs the query anew on each call. If the session is not listed it returns an empty string,
    // which matches neither ENABLED nor DISABLED.
    auto traced = [&] {
        state.Execute();
        const QString s = state.Eof() ? QString() : state.FieldAsString(0);
        state.Close();
        return s;
    };
    ASSERT_EQ(traced(), "DISABLED");

    messages.answer = common::mbNo;
    fm->btZacni->click();
    EXPECT_EQ(messages.texts, QStringList{"Vklop SLEDENJA?"});
    EXPECT_EQ(traced(), "DISABLED");

    messages.texts.clear();
    messages.answer = common::mbYes;
    fm->btZacni->click();
    EXPECT_EQ(messages.texts, (QStringList{"Vklop SLEDENJA?", "TRACE ACTIVATED"}));
    EXPECT_EQ(traced(), "ENABLED");
    messages.texts.clear();
    fm->btUstavi->click();
    EXPECT_EQ(messages.texts, (QStringList{"Izklop SLEDENJA ?", "TRACE STOPED"}));
    EXPECT_EQ(traced(), "DISABLED");

    // The server process behind the row.
    EXPECT_EQ(fm->tracePid(), QString::number(a.sid()));

    // A session that is gone cannot be traced.
    Pg(db.superConninfo()).query("select pg_terminate_backend($1, 10000)", {std::to_string(a.sid())});
    messages.texts.clear();
    fm->btZacni->click();
    EXPECT_EQ(messages.texts, (QStringList{"Vklop SLEDENJA?", "BEGIN OF TRACING NOT SUCCEDED!"}));
    messages.texts.clear();
    fm->btUstavi->click();
    EXPECT_EQ(messages.texts, (QStringList{"Izklop SLEDENJA ?", "END OF TRACING NOT SUCCEDED!"}));

    // What the switch wrote for the session that is gone holds up no later log-on.
    Pg later(db.conninfo("DARV", StandinDatabase::password("DARV").toUpper()) + " options='-c lock_timeout=5000'");
    ASSERT_TRUE(later.ok()) << later.error();
    later.query("select sys.ora_logon('cene', 'machine1', 'TERM2', 'LATER.EXE')");
}

// "Sistem" and the tool button open the monitor maximised, already on "Seje".
TEST_F(MonitorTest, SistemMenuOpensTheSqlMonitor)
{
    // The answer for the log-on dialog is queued before the main window exists, because the dialog
    // comes up without the test calling it.
    LogonScript script;
    script.queue << as("SYSTEM");
    monitor::TfmMonitor main(TAVO_MON_FILE);
    main.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.shown > 0; }));
    ASSERT_TRUE(main.ctx.osOracle.Connected());
    main.mnSistem->trigger();
    auto *fm = main.findChild<TfmSistem *>();
    ASSERT_TRUE(fm);
    EXPECT_EQ(fm->windowTitle(), "SQL MONITOR");
    QMdiSubWindow *frame = main.mdiArea->activeSubWindow();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->widget(), fm);
    EXPECT_TRUE(frame->isMaximized());
    // The list may open only once pending events have been handled, so this waits for it and does
    // not check at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fm->quSession->Active(); }));
    EXPECT_EQ(fm->pcGlavni->currentWidget(), fm->tabSeje);
    main.tbSystem->trigger();
    // The tool button opens a second monitor beside the first and does not bring the existing one
    // to the front.
    EXPECT_EQ(main.findChildren<TfmSistem *>().size(), 2);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
}

TEST(SistemSpid, LeadingZerosAreCut)
{
    const struct
    {
        // Only zeros in front are cut: "1020" keeps its inner and last zero, "0000" keeps one
        // digit so that the result is still a number, and an empty string stays empty.
        const char *spid, *pid;
    } cases[] = {{"000123", "123"}, {"123", "123"}, {"1020", "1020"}, {"0000", "0"}, {"0", "0"}, {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(TfmSistem::cutLeadingZeros(c.spid), c.pid) << c.spid;
}

} // namespace
