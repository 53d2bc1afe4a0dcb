// The SQL monitor's transaction and lock pages, the open cursors, the rollback
// transactions and the table preview, against the stand-in with sessions of the
// test's own: session 2 (the access layer, as DARV) changes a row and holds it,
// session 3 (raw libpq) waits for it.
#include "tests/monitor/monitor_fixture.h"

#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/frame/monitor.h"
#include "monitor/sqlmonitor/opencur.h"
#include "monitor/sqlmonitor/pregled.h"
#include "monitor/analyses/rbstran.h"
#include "monitor/sqlmonitor/sistem.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using namespace tavo;
using namespace tavo::test;
using monitor::TfmMonitor;
using monitor::TfmSistem;

namespace {

using Rows = QList<QStringList>;

// A record ends with "##" and its fields are parted by "#*". Missing fields are filled up to
// seven, so "A#*B##" gives A, B and five empty ones, while text without a record end yields
// nothing.
TEST(ShowlockRecords, RecordsFieldsAndLimits)
{
    // The order of fields is that of the lock grid's columns: lockRow() relies on the SID at index
    // 2 and the ROWID at index 4.
    const QStringList emp = {"SCOTT", "EMP", "23", "120", "(0,7)", "SCOTT", "12345"};
    const QString one = emp.join("#*") + "##";
    QString many;
    Rows manyRows;
    // Each turn adds a record, so the loop ends once the text has passed 20000 characters. The
    // expected rows are collected alongside, and a record lost or cut anywhere in the long text
    // shows up.
    for (int i = 0; many.size() <= 20000; ++i) {
        const QStringList r = {"USER" + QString::number(i), "T", QString::number(i), "1", "", "DARV", "7"};
        many += r.join("#*") + "##";
        manyRows << r;
    }
    const struct {
        const char *what;
        QString text;
        Rows rows;
    } cases[] = {
        {"one record", one, {emp}},
        {"two records, fields right-trimmed", one + "A  #*B#*1#*2#*#*O #*9##", {emp, {"A", "B", "1", "2", "", "O", "9"}}},
        {"empty", "", {}},
        {"no record end", emp.join("#*"), {}},
        {"short record", "A#*B##", {{"A", "B", "", "", "", "", ""}}},
        {"every record of a long text", many, manyRows},
    };
    for (const auto &c : cases)
        EXPECT_EQ(monitor::showlockRecords(c.text), c.rows) << c.what;
}

// Fixture whose tests combine openMonitor(), holdRow() and waitOnRow() as needed. holdRow() must
// come before waitOnRow(), which waits for a blocked lock, and it also fills sid2, by which the
// tests find the holder in the pages.
class LocksTest : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        super("create table darv.zaklep (id numeric primary key, ime varchar(20))");
        // Row 2 starts as "vrstica 2". The lock page is later expected to show this committed text
        // and not the holder's pending change.
        super("insert into darv.zaklep select g, 'vrstica ' || g from generate_series(1, 3) g");
        super("alter table darv.zaklep owner to darv");
    }
    void TearDown() override
    {
        MonitorTest::TearDown();
    }

    // The main window logged on as SYSTEM, with the SQL monitor open from its menu.
    void openMonitor()
    {
        // The logon answer is queued before the window exists, because the window asks for it by
        // itself once shown.
        script.queue << as("SYSTEM");
        fm = std::make_unique<TfmMonitor>(TAVO_MON_FILE);
        fm->resize(1400, 1000);
        fm->show();
        // The menu entry is triggered after the connection stands, since the SQL monitor's pages
        // query through that session.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fm->ctx.osOracle.Connected(); }));
        fm->mnSistem->trigger();
        // The SQL monitor is created inside the main window, so it is fetched from the object tree
        // and not made here.
        sistem = fm->findChild<TfmSistem *>();
        ASSERT_TRUE(sistem);
    }
    // Session 2 changes row 2 and holds it.
    void holdRow()
    {
        logOn(s2, "DARV");
        // The session finds its own SID by its audit id. This is done before the update, so the
        // update remains the session's latest statement for the pages to show.
        sid2 = value2("select sid from v$session where audsid = userenv('SESSIONID')");
        // No commit follows: the row lock lasts until s2 rolls back or is killed.
        run2("update darv.zaklep set ime = 'drugo' where id = 2");
    }
    // Session 3 starts the same change and waits.
    void waitOnRow()
    {
        s3 = std::make_unique<Pg>(db.conninfo("DARV", StandinDatabase::password("DARV").toUpper()));
        ASSERT_TRUE(s3->ok()) << s3->error();
        // PQsendQuery returns at once. A blocking call would hang the test here, since the lock is
        // released later by this same thread.
        ASSERT_EQ(PQsendQuery(s3->raw(), "update darv.zaklep set ime = 'tretje' where id = 2"), 1);
        Pg su(db.superConninfo());
        // Sending the statement does not mean that it waits yet. The test goes on once the server
        // lists an ungranted lock for this pid, so the pages are certain to find a waiter.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return su.value("select count(*) from pg_locks where pid = $1 and not granted",
                            {std::to_string(s3->pid())})
                != "0";
        }));
    }
    // Does not commit, so changes and their locks stay with s2. Errors leave as EOracleError,
    // which the kill test uses to learn that the session is gone.
    void run2(const QString &sql)
    {
        ora::TOracleQuery q;
        q.SetSession(&s2);
        q.SetSQL(sql);
        q.Execute();
    }
    // Answers the first field of the first row, as text.
    QString value2(const QString &sql)
    {
        ora::TOracleQuery q;
        q.SetSession(&s2);
        q.SetSQL(sql);
        q.Execute();
        return q.FieldAsString(0);
    }
    // The lists for different fields of one dataset run in parallel, so an index found in one
    // picks the same record in another. Indexes count from 0, whereas SetRecNo() counts from 1.
    static QStringList column(ora::TOracleDataSet &ds, const QString &field)
    {
        QStringList out;
        if (!ds.Active())
            return out;
        ds.QueryAllRecords();
        const int f = ds.FieldByName(field).Index();
        for (int r = 0; r < ds.BufferCount(); ++r)
            out << ds.BufferText(r, f).trimmed();
        return out;
    }
    static void clickRow(monitor::TThemedDBGrid *grid, int row, bool twice = false)
    {
        const QRect r = grid->visualRect(grid->model()->index(row, 0));
        if (twice)
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        else
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    // item() is null for a cell that was not filled; such cells become empty strings, so each row
    // has the full number of columns and can be indexed freely.
    Rows lockRows() const
    {
        Rows out;
        for (int r = 0; r < sistem->sgLock->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < sistem->sgLock->columnCount(); ++c)
                row << (sistem->sgLock->item(r, c) ? sistem->sgLock->item(r, c)->text() : QString());
            out << row;
        }
        return out;
    }
    // A session may be listed for a table and for a row in it. With withRowid true a row matches
    // when its ROWID is filled (false != true), with false when it is empty (true != false). The
    // first match counts; -1 means none.
    int lockRow(const QString &sid, bool withRowid) const
    {
        const Rows rows = lockRows();
        for (int r = 0; r < rows.size(); ++r)
            if (rows[r][2] == sid && rows[r][4].isEmpty() != withRowid)
                return r;
        return -1;
    }

    LogonScript script;
    std::unique_ptr<TfmMonitor> fm;
    // Belongs to fm's object tree and is not deleted here; valid while fm lives.
    TfmSistem *sistem = nullptr;
    monitor::MonitorContext fm_ctx;   // for forms tested without the main window
    ora::TOracleSession s2;
    QString sid2;
    // Raw libpq, because this session has to send a statement without waiting for its result.
    std::unique_ptr<Pg> s3;
    MessageLog messages{common::mbYes};
};

TEST_F(LocksTest, TransactionPagesListTheHolderAndShowItsStatement)
{
    openMonitor();
    holdRow();
    waitOnRow();
    auto &seje = sistem->pgTransakcijeSeje;
    sistem->pcGlavni->setCurrentWidget(seje.tab);
    ASSERT_TRUE(sistem->quTransakcijeSeje->Active());
    // CONN holds the session's SID, so the holder's record is found by sid2. The position is
    // raised by one for SetRecNo().
    const int row = int(column(*sistem->quTransakcijeSeje, "CONN").indexOf(sid2));
    ASSERT_GE(row, 0);
    sistem->quTransakcijeSeje->SetRecNo(row + 1);
    EXPECT_EQ(sistem->quTransakcijeSeje->FieldByName("USED").AsInteger(), 1);
    // Seconds since the change: a zone error would show hours.
    const double sec = sistem->quTransakcijeSeje->FieldByName("SEC").AsFloat();
    EXPECT_GE(sec, 0);
    EXPECT_LT(sec, 120);
    // ADDR is part of the query but is not shown to the user.
    EXPECT_EQ(sistem->quTransakcijeSeje->FieldByName("ADDR").Visible(), false);

    // A row click shows the statement and stops the page's refresh.
    seje.cbOsvezi->click();
    EXPECT_TRUE(seje.ti->isActive());
    clickRow(seje.dbg, row);
    EXPECT_TRUE(seje.me->isVisible());
    EXPECT_TRUE(seje.me->toPlainText().contains("zaklep", Qt::CaseInsensitive)) << seje.me->toPlainText().toStdString()
;
    EXPECT_FALSE(seje.cbOsvezi->isChecked());

    // Track bar 3 gives 3 seconds; an unchecked tick runs nothing.
    seje.tb->setValue(3);
    EXPECT_EQ(seje.ti->interval(), 3000);
    // The dataset is closed first so that a tick which ran the query would be noticed: it would be
    // active again. The box is still unchecked from the row click.
    sistem->quTransakcijeSeje->Close();
    sistem->transactionTick(seje);
    EXPECT_FALSE(sistem->quTransakcijeSeje->Active());
    // Leaving the page stops its timer and unchecks the box.
    seje.cbOsvezi->click();
    ASSERT_TRUE(seje.ti->isActive());
    // Focus changes take effect in an active window. Without this wait the grid would not really
    // gain and lose the focus, and leaving the page could go unnoticed.
    fm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fm.get()));
    seje.dbg->setFocus();
    sistem->pcGlavni->setCurrentWidget(sistem->tabSeje);
    sistem->edUpor->setFocus();
    EXPECT_FALSE(seje.ti->isActive());
    EXPECT_FALSE(seje.cbOsvezi->isChecked());

    auto &obj = sistem->pgAktTran;
    sistem->pcGlavni->setCurrentWidget(obj.tab);
    const QStringList conns = column(*sistem->quAktTran, "CONN");
    const int orow = int(conns.indexOf(sid2));
    ASSERT_GE(orow, 0);
    // The second page names the locked object, so it is matched by session first and then checked
    // for the table.
    EXPECT_EQ(column(*sistem->quAktTran, "OBJECTNAME").at(orow), "ZAKLEP");
}

TEST_F(LocksTest, LockPageListsHolderAndWaiterAndKillsTheHolder)
{
    openMonitor();
    holdRow();
    waitOnRow();
    const QString sid3 = QString::number(s3->pid());
    sistem->pcGlavni->setCurrentWidget(sistem->tabZaklenjeno);
    EXPECT_TRUE(sistem->cbSamoCakajoci->isChecked());
    EXPECT_TRUE(sistem->tiLock->isActive());
    EXPECT_EQ(sistem->tiLock->interval(), 10000);
    EXPECT_EQ(sistem->sgLock->horizontalHeaderItem(6)->text(), "SQLTXTID");
    // Both sessions are looked up by their row lock, not their table lock, because the ROWIDs are
    // compared below.
    const int waiter = lockRow(sid3, true), holder = lockRow(sid2, true);
    ASSERT_GE(waiter, 0);
    ASSERT_GE(holder, 0);
    const QStringList h = lockRows()[holder];
    EXPECT_EQ(h[0], "DARV");
    EXPECT_EQ(h[1], "ZAKLEP");
    EXPECT_EQ(h[5], "DARV");
    // Holder and waiter must show the same ROWID: it is one row that they contend for.
    EXPECT_EQ(lockRows()[waiter][4], h[4]);
    EXPECT_FALSE(h[6].isEmpty());

    // A click shows the locked row and the holder's statement.
    QTest::mouseClick(sistem->sgLock->viewport(), Qt::LeftButton, {},
                      sistem->sgLock->visualRect(sistem->sgLock->model()->index(holder, 0)).center());
    EXPECT_TRUE(sistem->pnLock->isVisible());
    ASSERT_TRUE(sistem->quLockRow->Active());
    EXPECT_EQ(sistem->quLockRow->FieldByName("ID").AsInteger(), 2);
    // The page reads through another session, so it sees the committed text, not the "drugo" that
    // s2 has not committed.
    EXPECT_EQ(sistem->quLockRow->FieldByName("IME").AsString(), "vrstica 2");
    EXPECT_TRUE(column(*sistem->quLockSQL, "SQL_TEXT").join("").contains("zaklep", Qt::CaseInsensitive));

    // Unchecked, the holder's table is listed too, without a ROWID; its click opens no row.
    sistem->cbSamoCakajoci->click();
    const int table = lockRow(sid2, false);
    ASSERT_GE(table, 0);
    EXPECT_EQ(lockRows()[table][1], "ZAKLEP");
    EXPECT_FALSE(sistem->pnLock->isVisible());
    // Calls the click handler directly with a row that has no ROWID, so there is no single record
    // to look up.
    sistem->sgLockClick(table);
    EXPECT_FALSE(sistem->quLockRow->Active());

    // Track bar: the interval follows, and the list is read at once.
    sistem->tbLock->setValue(3);
    EXPECT_EQ(sistem->tiLock->interval(), 3000);

    // The kill ends the holder: the waiter's change goes through, the holder hears of it.
    sistem->cbSamoCakajoci->click();
    const int again = lockRow(sid2, true);
    ASSERT_GE(again, 0);
    sistem->sgLock->setCurrentCell(again, 0);
    messages.texts.clear();
    sistem->btPrekiniSejoLock->click();
    EXPECT_EQ(messages.texts, (QStringList{"KILL SESSION :" + sid2, "SESSION WAS KILLED"}));
    PGresult *r = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // PQisBusy judges by what has already been read, so the socket has to be read on each
        // turn; without this call the wait would run out.
        PQconsumeInput(s3->raw());
        return !PQisBusy(s3->raw());
    }, 10000));
    r = PQgetResult(s3->raw());
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
    PQclear(r);
    // libpq ends a command with a null result. Reading up to it leaves the connection free for a
    // further command, and each result needs its own PQclear.
    while ((r = PQgetResult(s3->raw())))
        PQclear(r);
    int code = 0;
    try {
        // A killed session learns of it at its next call, so a harmless query is sent to collect
        // ORA-00028.
        run2("select 1 from dual");
    } catch (const ora::EOracleError &e) {
        code = e.ErrorCode();
    }
    EXPECT_EQ(code, 28);

    // The same row again: that session has gone.
    messages.texts.clear();
    sistem->btPrekiniSejoLock->click();
    EXPECT_EQ(messages.texts.last(), "KILLING SESSION NOT COMPLETED");
}

// A table whose name needs quotes: the click reads the locked row of that table, not of the
// table its first word names (the second word would be taken as an alias) whose row has the
// same address.
TEST_F(LocksTest, LockRowOfATableWhoseNameNeedsQuotes)
{
    super("create table darv.\"zaklep dva\" (id numeric primary key, ime varchar(20))");
    super("insert into darv.\"zaklep dva\" select g, 'drugi ' || g from generate_series(1, 3) g");
    super("alter table darv.\"zaklep dva\" owner to darv");
    openMonitor();
    logOn(s2, "DARV");
    sid2 = value2("select sid from v$session where audsid = userenv('SESSIONID')");
    // The access layer takes the name in Oracle's upper case, while the raw connection below needs
    // the lower case stored in the database. waitOnRow() cannot be used, as its statement names
    // the other table.
    run2("update \"ZAKLEP DVA\" set ime = 'drugo' where id = 2");
    s3 = std::make_unique<Pg>(db.conninfo("DARV", StandinDatabase::password("DARV").toUpper()));
    ASSERT_TRUE(s3->ok()) << s3->error();
    ASSERT_EQ(PQsendQuery(s3->raw(), "update darv.\"zaklep dva\" set ime = 'tretje' where id = 2"), 1);
    Pg su(db.superConninfo());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return su.value("select count(*) from pg_locks where pid = $1 and not granted", {std::to_string(s3->pid())})
            != "0";
    }));

    sistem->pcGlavni->setCurrentWidget(sistem->tabZaklenjeno);
    const int holder = lockRow(sid2, true);
    ASSERT_GE(holder, 0);
    EXPECT_EQ(lockRows()[holder][1], "ZAKLEP DVA");
    EXPECT_EQ(lockRows()[holder][5], "DARV");
    QTest::mouseClick(sistem->sgLock->viewport(), Qt::LeftButton, {},
                      sistem->sgLock->visualRect(sistem->sgLock->model()->index(holder, 0)).center());
    // A wrongly quoted name could fail with an error message instead of reading the wrong table,
    // so silence is checked too.
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
    EXPECT_TRUE(sistem->pnLock->isVisible());
    ASSERT_TRUE(sistem->quLockRow->Active());
    EXPECT_EQ(sistem->quLockRow->RecordCount(), 1);
    EXPECT_EQ(sistem->quLockRow->FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(sistem->quLockRow->FieldByName("IME").AsString(), "drugi 2");
    // Releases the row, which lets the waiting update of session 3 finish.
    s2.Rollback();
}

TEST_F(LocksTest, OpenCursorsOfASessionAndOfAll)
{
    openMonitor();
    logOn(s2, "DARV");
    sid2 = value2("select sid from v$session where audsid = userenv('SESSIONID')");
    // The join gives 3^4 = 81 rows but the read buffer takes 2 at a time, so the cursor still has
    // rows to fetch and stays open while the page is examined.
    ora::TOracleDataSet open2;
    open2.SetSession(&s2);
    open2.SetReadOnly(true);
    open2.SetReadBuffer(2);
    open2.SetSQL("select a.id, b.ime from darv.zaklep a, darv.zaklep b, darv.zaklep c, darv.zaklep d");
    open2.Open();

    // A double click in the session list opens the session's cursors.
    sistem->pcGlavni->setCurrentWidget(sistem->tabSeje);
    sistem->btRefresh->click();
    const int row = int(column(*sistem->quSession, "SID").indexOf(sid2));
    ASSERT_GE(row, 0);
    // The spy is set before both clicks, so the count of 1 also shows that the single click opens
    // no window of its own.
    QSignalSpy req(&fm->ctx, &monitor::MonitorContext::showChildRequested);
    clickRow(sistem->dbgSession, row);
    clickRow(sistem->dbgSession, row, true);
    EXPECT_EQ(req.count(), 1);
    auto *cur = fm->findChild<monitor::TfmOpenCur *>();
    ASSERT_TRUE(cur);
    EXPECT_EQ(cur->currType, "OPEN");
    EXPECT_EQ(cur->windowTitle(), "Odprti kazalci    Session:" + sid2);
    auto texts = [&] { return column(*cur->quOpenCur, "SQL_TEXT"); };
    // Refreshes through the button and returns the new list, so each call is a complete query with
    // that filter.
    auto filtered = [&](const QString &f) {
        cur->edFilter->setText(f);
        cur->btOsvezi->click();
        return texts();
    };
    const QStringList selects = filtered("select");
    ASSERT_FALSE(selects.isEmpty());
    EXPECT_TRUE(selects.first().startsWith("select a.id", Qt::CaseInsensitive)) << selects.first().toStdString();
    EXPECT_TRUE(filtered("update").isEmpty());
    // Filter text is a bind value only.
    EXPECT_TRUE(filtered("%' or '1'='1").isEmpty());

    // Caption and list stand after a switch to another child and back.
    fm->mnOProgramu->trigger();
    QMdiSubWindow *curFrame = qobject_cast<QMdiSubWindow *>(cur->parentWidget());
    ASSERT_TRUE(curFrame);
    EXPECT_NE(fm->mdiArea->activeSubWindow(), curFrame);
    // The last filter left an empty list, and the button is not pressed after this change. Finding
    // entries below therefore shows that activating the window reads the list again.
    cur->edFilter->setText("select");
    fm->mdiArea->setActiveSubWindow(curFrame);
    EXPECT_EQ(cur->windowTitle(), "Odprti kazalci    Session:" + sid2);
    EXPECT_FALSE(texts().isEmpty());

    // A closed dataset's cursor goes (once the session has moved on).
    open2.Close();
    // No id is below 0, so the statement gives the session something new to do without changing or
    // locking a row.
    run2("update darv.zaklep set ime = ime where id < 0");
    cur->btOsvezi->click();
    EXPECT_TRUE(texts().isEmpty());

    // All sessions: counts per session, the total, the caption.
    open2.Open();
    auto *all = new monitor::TfmOpenCur(fm->ctx);
    // Set before showChild(), because the mode decides the caption, the tab and which list is
    // read.
    all->currType = "ALL";
    fm->ctx.showChild(all);
    EXPECT_EQ(all->windowTitle(), "Open Cursors");
    EXPECT_EQ(all->pcOpenCur->currentWidget(), all->tsAll);
    EXPECT_GE(all->edCount->text().toInt(), 2);
    const int at = int(column(*all->quAllCur, "SID").indexOf(sid2));
    ASSERT_GE(at, 0);
    EXPECT_GE(column(*all->quAllCur, "COUNT").at(at).toInt(), 1);
    // A QPointer turns null when its object is destroyed. The wait keeps events running, so a
    // deletion deferred until after the close is caught as well.
    QPointer<monitor::TfmOpenCur> guard(all);
    all->btZapriAll->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }));
}

TEST_F(LocksTest, RollbackSegmentsWithTheirTransactions)
{
    openMonitor();
    // The change is made before the page opens, so the page's first reading already contains the
    // transaction.
    holdRow();
    fm->mnRBSTran->trigger();
    auto *rbs = fm->findChild<monitor::TfmRBSTran *>();
    ASSERT_TRUE(rbs);
    EXPECT_EQ(rbs->windowTitle(), "RBS-transakcije");
    ASSERT_TRUE(rbs->quRBS->Active());
    const QStringList segs = column(*rbs->quRBS, "ROLLBACK_SEG");
    const QStringList pids = column(*rbs->quRBS, "ORACLE_PID");
    const QStringList trans = column(*rbs->quRBS, "TRANSACTION");
    for (const char *online : {"RBS01", "RBS02", "RBS03", "RBS04", "SYSTEM"})
        EXPECT_TRUE(segs.contains(QString::fromLatin1(online))) << online;
    EXPECT_FALSE(segs.contains("LARGERB")); // offline
    Pg su(db.superConninfo());
    // The holder's segment is worked out independently from the dictionary views, because which
    // segment a transaction gets is not fixed.
    const QString mine = QString::fromStdString(su.value(
        "select r.name from sys.\"v$transaction\" t join sys.\"v$session\" s on s.saddr = t.ses_addr "
        "join sys.\"v$rollname\" r on r.usn = t.xidusn where s.sid = $1",
        {sid2.toStdString()}));
    const int at = int(pids.indexOf(sid2));
    ASSERT_GE(at, 0);
    EXPECT_EQ(segs.at(at), mine);
    EXPECT_TRUE(trans.contains("NO_TRANSACTION"));
    // Checks both directions for each segment: an idle one has no process, and one with a
    // transaction names its process.
    for (int i = 0; i < segs.size(); ++i)
        EXPECT_EQ(trans.at(i) == "NO_TRANSACTION", pids.at(i).isEmpty()) << segs.at(i).toStdString();
}

TEST_F(LocksTest, PreviewFetchesOnlyTheFirstRows)
{
    // The table has to be far larger than one fetch, or the whole of it would be read at opening
    // and the comparison with 100000 would mean nothing.
    super("create table darv.veliko as select g as id, md5(g::text) as tekst from generate_series(1, 100000) g");
    logOn(fm_ctx.osOracle, "SYSTEM");
    monitor::TfmPregled pregled(fm_ctx);
    EXPECT_EQ(pregled.windowTitle(), "PREGLED");
    pregled.quPregled->SQL() = QStringList{"select * from darv.veliko"};
    pregled.quPregled->Open();
    pregled.show();
    EXPECT_GT(pregled.quPregled->RecordCount(), 0);
    EXPECT_LT(pregled.quPregled->RecordCount(), 100000);
    EXPECT_FALSE(pregled.quPregled->AllRecordsFetched());
    EXPECT_TRUE(pregled.btZapri->isDefault());
}

TEST_F(LocksTest, WithoutDictionaryRightsThePagesReportAndStayUsable)
{
    logOn(fm_ctx.osOracle, "MONUSER");
    TfmSistem fmSistem(fm_ctx);
    fmSistem.show();
    fmSistem.FormActivate();
    // Cleared after activation, so that the messages checked below come from the page change
    // alone.
    messages.texts.clear();
    fmSistem.pcGlavni->setCurrentWidget(fmSistem.tabZaklenjeno);
    ASSERT_FALSE(messages.texts.isEmpty());
    // Oracle reports a view that the user may not read as one that does not exist, hence ORA-00942
    // for missing rights.
    EXPECT_TRUE(messages.texts.last().startsWith("ORA-00942")) << messages.texts.last().toStdString();
    // After the failed query the grid keeps one blank row and does not shrink to none; the click
    // below is made on it.
    EXPECT_EQ(fmSistem.sgLock->rowCount(), 1);
    messages.texts.clear();
    fmSistem.pcGlavni->setCurrentWidget(fmSistem.pgTransakcijeSeje.tab);
    ASSERT_FALSE(messages.texts.isEmpty());
    EXPECT_TRUE(messages.texts.last().startsWith("ORA-00942")) << messages.texts.last().toStdString();
    // A lock row without a table or ROWID opens nothing.
    fmSistem.sgLock->setItem(0, 0, new QTableWidgetItem("X"));
    fmSistem.sgLockClick(0);
    EXPECT_FALSE(fmSistem.quLockRow->Active());
    EXPECT_FALSE(fmSistem.pnLock->isVisible());
}

} // namespace
