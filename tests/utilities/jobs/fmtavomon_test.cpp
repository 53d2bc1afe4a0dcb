// The monitoring job form against the stand-in, opened through the main
// window's Monitor item (whose check wants two TMON_ tables): the job's start
// at the next whole five minutes and its removal, the warnings' filters, the
// long queries' orders and the transactions an activation shows.
#include "oracle/dataset/oraclenavigator.h"
#include "tests/utilities/tmon_tables.h"
#include "tests/utilities/utility_fixture.h"
#include "utilities/jobs/fmtavomon.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace tavo::test {
namespace {

using utilities::TfmTavoMonitor;

// What the monitoring procedure writes, and the procedure: transactions open
// longer than five minutes, each with a warning.
const char *const kTmonTables =
    "SET ROLE tavo_util;\n"
    "CREATE TABLE tavo_util.tmon_warning (messtype varchar(20), writedate timestamp(0), readdate timestamp(0),\n"
    "  priority numeric(2), deleted varchar(1), messtxt varchar(2000));\n"
    "CREATE TABLE tavo_util.tmon_trans (sid numeric, username varchar(30), start_time timestamp(0),\n"
    "  tables varchar(2000));\n"
    "CREATE TABLE tavo_util.tmon_longqu (qu varchar(4000), executions numeric, rowsperexec numeric,\n"
    "  buffergets numeric, rowsprocessed numeric);\n"
    "CREATE FUNCTION tavo_util.tavo_monitor() RETURNS void LANGUAGE plpgsql SECURITY DEFINER\n"
    "SET search_path = sys, oracle, public, pg_catalog, pg_temp AS $$\n"
    "DECLARE t record;\n"
    "BEGIN\n"
    "  FOR t IN SELECT pid, usename, xact_start FROM pg_stat_activity\n"
    "           WHERE xact_start < now() - interval '5 minutes' AND datname = current_database() LOOP\n"
    "    INSERT INTO tavo_util.tmon_trans VALUES (t.pid, upper(t.usename), t.xact_start, NULL);\n"
    "    INSERT INTO tavo_util.tmon_warning VALUES ('TRANSAKCIJE', localtimestamp(0), NULL, 1, 'N',\n"
    "      'Odprta transakcija ' || upper(t.usename));\n"
    "  END LOOP;\n"
    "END $$;\n"
    "GRANT SELECT, INSERT, UPDATE, DELETE ON tavo_util.tmon_warning, tavo_util.tmon_trans, tavo_util.tmon_longqu\n"
    "  TO PUBLIC;\n"
    "GRANT EXECUTE ON FUNCTION tavo_util.tavo_monitor() TO PUBLIC;\n"
    "RESET ROLE;\n";

// Rounding goes strictly forward: a time already on a five-minute mark moves to the next one, so
// 10:05 gives 10:10. The carry runs through hour, day, month and year: 31.12.2024 23:58 becomes
// 01.01.2025 00:00, and 23:55 on the leap day becomes 1 March. A date that does not exist, such as
// 31.02.2024, gives an empty text instead of a shifted date.
TEST(NaslednjihPetMinut, TheNextWholeFiveMinutes)
{
    const struct
    {
        const char *datum;
        int ura, minuta;
        const char *expected;
    } cases[] = {
        {"15.03.2024", 10, 0, "15.03.2024 10:05"},  {"15.03.2024", 10, 4, "15.03.2024 10:05"},
        {"15.03.2024", 10, 5, "15.03.2024 10:10"},  {"15.03.2024", 10, 57, "15.03.2024 11:00"},
        {"15.03.2024", 23, 57, "16.03.2024 00:00"}, {"29.02.2024", 23, 55, "01.03.2024 00:00"},
        {"31.12.2024", 23, 58, "01.01.2025 00:00"}, {"31.02.2024", 10, 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(utilities::naslednjihPetMinut(c.datum, c.ura, c.minuta), c.expected)
            << c.datum << " " << c.ura << ":" << c.minuta;
}

class TavoMonitorTest : public UtilityFormsTest
{
protected:
    // The tables must exist before a test opens the form, because the menu item checks for them.
    // The thresholds row goes in last, as its table must be there first; the first test reads its
    // tablespaces through DBEdit3 and edits its ts_malameja.
    void SetUp() override
    {
        UtilityFormsTest::SetUp();
        superExec(kTmonParam);
        superExec(kTmonTables);
        superExec("INSERT INTO tavo_util.tmon_param (ts_tablespaces, ts_malameja, ts_velikameja) "
                  "VALUES ('DARV_INX; DARV_KAT', 10, 100)");
    }
    // Forms are deleted before fm, so none outlives the main window it was opened from.
    // topLevelWidgets returns its list by value, so deleting a form inside the loop does not
    // disturb the iteration.
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfmTavoMonitor *>(w))
                delete w;
        fm.reset();
        superExec("DELETE FROM sys.ora_job WHERE this_pid IS NULL");
        UtilityFormsTest::TearDown();
    }
    TfmTavoMonitor &openForm(const QString &user = "DARV", const QString &password = pw("DARV"))
    {
        logOnAs(user, password);
        return open<TfmTavoMonitor>("mmMonitor");
    }
    // Works out the expected start from the server's clock, not the client's, which may differ.
    // One query returns date, hour and minute together, such as 15.03.2024|10|04, so the three
    // parts belong to the same instant.
    QString serverNext()
    {
        const QStringList now = sup("select to_char(sysdate, 'DD.MM.YYYY|HH24|MI') from dual").split('|');
        return utilities::naslednjihPetMinut(now[0], now[1].toInt(), now[2].toInt());
    }
};

TEST_F(TavoMonitorTest, StartQueuesTheJobAtTheNextFiveMinutesAndItsCreatorStopsIt)
{
    TfmTavoMonitor &f = openForm();
    EXPECT_EQ(f.pcDT->currentWidget(), f.TabGlavni);
    EXPECT_EQ(f.DBEdit3->text(), "DARV_INX; DARV_KAT");
    EXPECT_TRUE(f.job.dbeJob->text().isEmpty());

    // The expected start is taken on both sides of the click, because a five-minute mark may pass
    // in between: a click near 10:05 can have 10:05 before it and 10:10 after it, and the job may
    // carry either.
    const QString before = serverNext();
    f.btStart->click();
    const QString after = serverNext();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    const QString queued = sup("select to_char(next_date, 'DD.MM.YYYY HH24:MI') || '|' || interval || '|' || what "
                               "from all_jobs where upper(what) like '%TAVO_MON%'");
    // The interval is a day divided by 24*12 = 288, which is five minutes.
    EXPECT_TRUE(queued == before + "|sysdate+1/(24*12)|begin TAVO_UTIL.TAVO_MONITOR; end;" ||
                queued == after + "|sysdate+1/(24*12)|begin TAVO_UTIL.TAVO_MONITOR; end;")
        << queued.toStdString() << " " << before.toStdString();
    EXPECT_FALSE(f.job.dbeJob->text().isEmpty());
    EXPECT_EQ(f.job.dbeUser->text(), "DARV");
    EXPECT_EQ(f.dbeFailures->text(), "0");

    // No guard against a second job: each start queues one more.
    f.btStart->click();
    EXPECT_EQ(sup("select count(*) from all_jobs where upper(what) like '%TAVO_MON%'"), "2");

    // Each stop removes one job, so the count goes from 2 to 1 to 0. After the first removal the
    // form has to read the remaining job, or the second click would have nothing to remove.
    f.btStop->click();
    EXPECT_EQ(messages, QStringList{"Ali res ustavljate opravilo?"});
    EXPECT_EQ(sup("select count(*) from all_jobs where upper(what) like '%TAVO_MON%'"), "1");
    f.btStop->click();
    EXPECT_EQ(sup("select count(*) from all_jobs where upper(what) like '%TAVO_MON%'"), "0");
    EXPECT_TRUE(f.job.dbeJob->text().isEmpty());

    // The thresholds row is edited in place.
    f.DBEdit4->clear();
    QTest::keyClicks(f.DBEdit4, "25");
    f.onParam->BtnClick(ora::TOracleNavigator::nbPost);
    EXPECT_EQ(sup("select ts_malameja from tavo_util.tmon_param"), "25");
}

TEST_F(TavoMonitorTest, WithoutTheRightNothingIsQueued)
{
    // A user who may read the dictionary but run no one's procedures.
    const QString u = makeUser("M");
    execAs("SYSTEM", pw("SYSTEM"), {"GRANT SELECT ANY DICTIONARY TO " + u});
    TfmTavoMonitor &f = openForm(u, userPw(u));
    f.btStart->click();
    EXPECT_EQ(messages, QStringList{"Nimate pravice da zaženete opravilo: EXECUTE ANY PROCEDURE"});
    EXPECT_EQ(sup("select count(*) from all_jobs where upper(what) like '%TAVO_MON%'"), "0");
}

TEST_F(TavoMonitorTest, WarningsLongQueriesAndTransactionsAsTheJobStoredThem)
{
    // Only tretje is marked deleted, with D. The priorities 1, 1, 2 and 3 do not follow the dates,
    // so a list in plain date order would not pass.
    superExec("INSERT INTO tavo_util.tmon_warning VALUES "
              "('TS_FREESPACE', '2024-01-10', NULL, 2, 'N', 'prvo'),"
              "('DOLGEPOIZVEDBE', '2024-02-10', NULL, 1, 'N', 'drugo'),"
              "('TRANSAKCIJE', '2024-03-10', NULL, 1, 'D', 'tretje'),"
              "('TS_FREESPACE', '2024-03-15', NULL, 3, 'N', 'četrto');"
              "INSERT INTO tavo_util.tmon_longqu VALUES "
              "('select a from x', 10, 5, 300, 50),"
              "('SELECT B FROM Y', 30, 1, 100, 30),"
              "('update z set c = 1', 20, 9, 200, 10);");
    TfmTavoMonitor &f = openForm();
    const auto warnings = [&f] { return column(f.quWarnings, "MESSTXT").join(','); };

    // The rows come by rising priority, and the two of priority 1 with the older first: drugo of
    // 10 February, tretje of 10 March, then prvo with 2 and četrto with 3. A checked box adds the
    // deleted rows to the others; it does not show them alone.
    f.cbBrisani->setChecked(true);
    f.btRFWarnings->click();
    EXPECT_EQ(warnings(), "drugo,tretje,prvo,četrto");
    f.cbBrisani->setChecked(false);
    f.btRFWarnings->click();
    EXPECT_EQ(warnings(), "drugo,prvo,četrto");
    f.cbTip->setCurrentText("TS_FREESPACE");
    f.btRFWarnings->click();
    EXPECT_EQ(warnings(), "prvo,četrto");
    // The filters add up: the type leaves prvo and četrto, and the start date then drops prvo,
    // written on 10 January.
    f.edDatumOD->setText("01.03.2024");
    f.btRFWarnings->click();
    EXPECT_EQ(warnings(), "četrto");
    f.cbTip->setCurrentText("*");
    f.cbBrisani->setChecked(true);
    f.btRFWarnings->click();
    EXPECT_EQ(warnings(), "tretje,četrto");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    f.edDatumOD->setText("32.13.2024");
    f.btRFWarnings->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ORA-")) << messages[0].toStdString();
    messages.clear();

    // Long queries: the pattern in upper case, each order.
    const auto queries = [&f] { return column(f.quLongQU, "QU").join('|'); };
    // The text order is case-sensitive: capital S sorts before small s, so SELECT B comes before
    // select a.
    f.btOsveziDQ->click();
    EXPECT_EQ(queries(), "SELECT B FROM Y|select a from x|update z set c = 1");
    // A click on a radio button reads the list again without the refresh button. The four number
    // orders run from the highest value down, for instance executions 30, 20, 10, and the columns
    // are filled so that each gives a different sequence. The last button returns to the text
    // order.
    const struct
    {
        QRadioButton *rb;
        const char *order;
    } orders[] = {
        {f.rbExecutions, "SELECT B FROM Y|update z set c = 1|select a from x"},
        {f.rbRowsperexec, "update z set c = 1|select a from x|SELECT B FROM Y"},
        {f.rbBufferGets, "select a from x|update z set c = 1|SELECT B FROM Y"},
        {f.rbRowsProcessed, "select a from x|SELECT B FROM Y|update z set c = 1"},
        {f.rbQU, "SELECT B FROM Y|select a from x|update z set c = 1"},
    };
    for (const auto &o : orders) {
        o.rb->click();
        EXPECT_EQ(queries(), o.order) << o.rb->objectName().toStdString();
    }
    // The lower-case pattern also finds SELECT B FROM Y, so case does not count in the match.
    // DBMemo2 follows the current row, the first one after the refresh.
    f.edPogoj->setText("select%");
    f.btOsveziDQ->click();
    EXPECT_EQ(queries(), "SELECT B FROM Y|select a from x");
    EXPECT_EQ(f.DBMemo2->toPlainText(), "SELECT B FROM Y");

    // An activation shows what the job stored since.
    superExec("INSERT INTO tavo_util.tmon_trans VALUES (77, 'DARV', '2024-03-15 10:00', 'DARV.PR107PAR');"
              "INSERT INTO tavo_util.tmon_warning VALUES ('TRANSAKCIJE', '2024-03-16', NULL, 1, 'N', 'peto')");
    EXPECT_EQ(f.quTrans.RecordCount(), 0);
    // The activation reads the warnings with the filters as they stand, so the invalid date left
    // from above has to be replaced first. The new date also keeps drugo out of the list expected
    // below.
    f.edDatumOD->setText("01.03.2024");
    // Sending the event by hand needs no window system focus, and sendEvent returns after the form
    // has handled it, so the results can be checked at once.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&f, &activate);
    EXPECT_EQ(column(f.quTrans, "SID"), QStringList{"77"});
    EXPECT_EQ(f.DBMemo1->toPlainText(), "DARV.PR107PAR");
    EXPECT_EQ(warnings(), "tretje,peto,četrto");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

} // namespace
} // namespace tavo::test
