// The statistics monitor's server side, the deletion of stored results and the
// system analysis, against the stand-in with the install script's objects.
#include "monitor_fixture.h"

#include "monitor/monitor.h"
#include "monitor/perform.h"
#include "monitor/utils.h"
#include "oracle/oraclequery.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace tavo;
using namespace tavo::test;
using monitor::TfmAnalSystem;
using monitor::TfmUtils;

namespace {

class MonServerTest : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        logOn(ctx.osOracle, "SYSTEM");
    }
    // Opens a new connection on each call, so it reads committed data only and sees nothing that
    // the session in ctx still holds open.
    std::string value(const std::string &sql) const { return Pg(db.superConninfo()).value(sql); }

    monitor::MonitorContext ctx;
};

// The hidden "Analize" > "Sistem" opens the analysis; a run of two loops of one
// second is one call whose text has both loops.
TEST_F(MonitorTest, SystemAnalysisRunsTheServerFunctionOnce)
{
    LogonScript script;
    script.queue << as("SYSTEM");
    monitor::TfmMonitor main(TAVO_MON_FILE);
    main.show();
    // The count rises inside the modal responder, so this wait turns the event loop until the
    // log-on form has come up. The script has to exist before the main window, as it takes the
    // user's place at that form.
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.shown > 0; }));
    EXPECT_FALSE(main.mnAnalizeSistem->isVisible());
    ASSERT_TRUE(main.fmUtils);
    EXPECT_FALSE(main.fmUtils->isVisible());
    main.mnAnalizeSistem->trigger();
    auto *fm = main.findChild<TfmAnalSystem *>();
    ASSERT_TRUE(fm);
    EXPECT_EQ(fm->windowTitle(), "ANALIZA SISTEMA");
    EXPECT_EQ(fm->lbAkcija->text(), "XXXXXXXXXXXXXX");

    fm->edZanke->setText("2");
    fm->edInterval->setText("1");
    fm->btIzvedi->click();
    const QString text = fm->meRezultat->toPlainText();
    EXPECT_TRUE(text.startsWith("LOOP 1 (1 s)\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nLOOP 2 (1 s)\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("LOOP 3"));
    EXPECT_TRUE(text.contains("  execute count    : "));
    EXPECT_TRUE(text.contains("  waits:\n    ")) << text.toStdString();
    EXPECT_EQ(fm->lbAkcija->text(), "");
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();

    fm->edZanke->setText("abc");
    // Text that is not a number is refused in a message box, and the result of the run before does
    // not stay in view.
    fm->btIzvedi->click();
    EXPECT_EQ(messages.texts, QStringList{"'abc' is not a valid integer value"});
    EXPECT_EQ(fm->meRezultat->toPlainText(), "");
    messages.texts.clear();

    // With the function gone the call fails on the server. The label still reads "IZVAJANJE"
    // afterwards, whereas a run that succeeds leaves it empty.
    super("drop function tavo_util.tavo_perform");
    fm->edZanke->setText("1");
    fm->btIzvedi->click();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith("ORA-")) << messages.texts[0].toStdString();
    EXPECT_EQ(fm->lbAkcija->text(), "IZVAJANJE");
}

TEST_F(MonServerTest, UtilsDeletesTheResultsOfOneSetUpToADate)
{
    super("insert into tavo_util.tavo_stat_rez values "
          "(1, '2026-03-01 10:00', '1#1#'), (1, '2026-03-02 23:59:59', '1#2#'), (1, '2026-03-03 00:00:01', '1#3#'), "
          "(2, '2026-03-01 10:00', '1#4#')");
    TfmUtils fm(ctx);
    fm.p_statNR = 1;
    // The database's own error shows for an unreadable date, and all four rows stay.
    fm.edUntil->setText("abc");
    fm.btClearStatistics->click();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith("ORA-")) << messages.texts[0].toStdString();
    EXPECT_EQ(value("select count(*) from tavo_util.tavo_stat_rez"), "4");
    messages.texts.clear();

    // The day itself up to its midnight: "not later than" the date read.
    fm.edUntil->setText("02:03:2026");
    fm.btClearStatistics->click();
    EXPECT_EQ(messages.texts, QStringList{"DELETED!"});
    // Only 1#1# of 1 March at 10:00 has gone. 1#4# has the same time but belongs to set 2.
    EXPECT_EQ(value("select string_agg(rezultx1, ' ' order by rezultx1) from tavo_util.tavo_stat_rez"),
              "1#2# 1#3# 1#4#");
    fm.edUntil->setText("03:03:2026");
    fm.btClearStatistics->click();
    EXPECT_EQ(value("select string_agg(rezultx1, ' ' order by rezultx1) from tavo_util.tavo_stat_rez"), "1#3# 1#4#");
}

// The install script's rules: the job is submitted with GET_STATISTIC in upper case,
// its number recorded; the result row holds one line per session.
TEST_F(MonServerTest, StartMonitorSubmitsTheJobAndGetStatisticWritesOneRow)
{
    // The first span covers hours 0 to 24 and all seven days are listed, so the outcome does not
    // depend on when the test runs.
    super("insert into tavo_util.tavo_stat (statnrx0, urarodx0, urardox0, intmr_x0, uranodx0, urandox0, intmn_x0, "
          "stat__x0, dnevi_x0) values (7, 0, 24, 30, 0, 0, 0, '201,4,', 'MO,TU,WE,TH,FR,SA,SU')");
    ora::TOracleQuery q;
    q.SetSession(&ctx.osOracle);
    q.SQL() = QStringList{"begin", "  tavo_util.tavo_mon.start_monitor(:statnr,:ret);", "end;"};
    q.DeclareVariable("statnr", ora::otInteger);
    q.DeclareVariable("ret", ora::otInteger);
    q.SetVariable("statnr", 7);
    q.Execute();
    const QString job = q.GetVariable("ret").toString();
    EXPECT_EQ(QString::fromStdString(value("select jobnr_x0 from tavo_util.tavo_stat where statnrx0 = 7")), job);
    EXPECT_EQ(value("select what from sys.dba_jobs where job = " + job.toStdString()),
              "TAVO_UTIL.TAVO_MON.GET_STATISTIC(7);");
    // Within the rush hours the next time is 30 minutes on.
    const int minutes =
        std::stoi(value("select round((nasl__x0 - localtimestamp(0)) * 1440) from tavo_util.tavo_stat where statnrx0 = 7"));
    EXPECT_GE(minutes, 1);
    EXPECT_LE(minutes, 30);

    q.SQL() = QStringList{"begin", "  dbms_job.run(" + job + ");", "end;"};
    q.DeleteVariables();
    q.Execute();
    // value reads through another connection and would not find the row before this commit.
    ctx.osOracle.Commit();
    const std::string rez = value("select rezultx1 from tavo_util.tavo_stat_rez where statnrx0 = 7");
    const QStringList lines = QString::fromStdString(rez).split("\r\n");
    // Every line ends in a line break, so the split leaves an empty last piece: one session gives
    // two pieces. The loop below leaves that piece out and expects the session and two values, for
    // 201 and 4.
    ASSERT_GE(lines.size(), 2) << rez;
    EXPECT_EQ(lines.last(), "");
    for (const QString &line : lines.mid(0, lines.size() - 1))
        EXPECT_TRUE(QRegularExpression("^\\d+#\\d+#\\d+#$").match(line).hasMatch()) << line.toStdString();
}

} // namespace
