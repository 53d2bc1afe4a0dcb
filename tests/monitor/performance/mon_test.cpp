// The statistics monitor's server side, the deletion of stored results and the
// system analysis, against the stand-in with the install script's objects.
#include "tests/monitor/monitor_fixture.h"

#include "common/dialoghooks.h"
#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/performance/mon.h"
#include "monitor/frame/monitor.h"
#include "monitor/performance/perform.h"
#include "monitor/performance/utils.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/dataset/oraclenavigator.h"
#include "oracle/oraclequery.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QLineSeries>
#include <QTabWidget>

#include <memory>

using namespace tavo;
using namespace tavo::test;
using monitor::TfmAnalSystem;
using monitor::TfmMon;
using monitor::TfmUtils;

namespace {

QByteArray readAllOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates first, so nothing of a longer earlier text stays behind. A failed open marks the test
// as failed but returns from this helper only; the caller goes on.
void writeTo(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class MonServerTest : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        logOn(ctx.osOracle, "SYSTEM");
    }
    // Each call has a connection of its own, apart from the session in ctx. A value found here is
    // therefore committed, and several tests rely on that to prove that a form commits its work.
    std::string value(const std::string &sql) const { return Pg(db.superConninfo()).value(sql); }

    // As a member of the derived fixture it is destroyed before the base's db, so the session
    // object does not outlive the object of the database it is logged on to.
    monitor::MonitorContext ctx;
};

// The hidden "Analize" > "Sistem" opens the analysis; a run of two loops of one
// second is one call whose text has both loops.
TEST_F(MonitorTest, SystemAnalysisRunsTheServerFunctionOnce)
{
    // Must be set up before the main window is shown: it fills in the log-on form, which is modal
    // and would otherwise wait for a user.
    LogonScript script;
    script.queue << as("SYSTEM");
    monitor::TfmMonitor main(TAVO_MON_FILE);
    main.show();
    // shown is counted in the modal responder, which needs the event loop to run, so the test
    // waits here and does not read the count at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.shown > 0; }));
    EXPECT_TRUE(main.mnAnalizeSistem->isVisible());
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
    // Two loops of one second give the headings "LOOP 1 (1 s)" and "LOOP 2 (1 s)". The second is
    // looked for with a line break in front, so it has to begin a line of its own.
    EXPECT_TRUE(text.startsWith("LOOP 1 (1 s)\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nLOOP 2 (1 s)\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("LOOP 3"));
    EXPECT_TRUE(text.contains("  execute count    : "));
    EXPECT_TRUE(text.contains("  waits:\n    ")) << text.toStdString();
    EXPECT_EQ(fm->lbAkcija->text(), "");
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();

    fm->edZanke->setText("abc");
    fm->btIzvedi->click();
    EXPECT_EQ(messages.texts, QStringList{"'abc' is not a valid integer value"});
    // The refused run has also emptied the result, so the text of the two loops cannot be taken
    // for the answer to "abc".
    EXPECT_EQ(fm->meRezultat->toPlainText(), "");
    messages.texts.clear();

    super("drop function tavo_util.tavo_perform");
    fm->edZanke->setText("1");
    fm->btIzvedi->click();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith("ORA-")) << messages.texts[0].toStdString();
    // The label is left at "IZVAJANJE" when the call fails; the run that succeeded above ended
    // with it empty.
    EXPECT_EQ(fm->lbAkcija->text(), "IZVAJANJE");
}

TEST_F(MonServerTest, UtilsDeletesTheResultsOfOneSetUpToADate)
{
    // Set 1 has results before, exactly at, and after the midnight that begins 2 March, and one a
    // second past the next midnight. The row of set 2 has the time of the oldest one, so it would
    // go too if the set number were not part of the condition.
    super("insert into tavo_util.tavo_stat_rez values "
          "(1, '2026-03-01 10:00', '1#1#'), (1, '2026-03-02 00:00:00', '1#5#'), (1, '2026-03-02 23:59:59', '1#2#'), "
          "(1, '2026-03-03 00:00:01', '1#3#'), (2, '2026-03-01 10:00', '1#4#')");
    TfmUtils fm(ctx);
    fm.p_statNR = 1;
    fm.edUntil->setText("abc");
    fm.btClearStatistics->click();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith("ORA-")) << messages.texts[0].toStdString();
    // The form passes "abc" on and the database refuses it, so nothing may be deleted: all five
    // rows are still there.
    EXPECT_EQ(value("select count(*) from tavo_util.tavo_stat_rez"), "5");
    messages.texts.clear();

    // The day itself up to its midnight: "not later than" the date read, so a result of that
    // very midnight goes and one of a second later stays, as do the other set's.
    fm.edUntil->setText("02:03:2026");
    fm.btClearStatistics->click();
    EXPECT_EQ(messages.texts, QStringList{"DELETED!"});
    EXPECT_EQ(value("select string_agg(rezultx1, ' ' order by rezultx1) from tavo_util.tavo_stat_rez"),
              "1#2# 1#3# 1#4#");
    fm.edUntil->setText("03:03:2026");
    fm.btClearStatistics->click();
    // The limit is now midnight of 3 March. 1#2# at 23:59:59 goes, and 1#3# stays because it is
    // one second later.
    EXPECT_EQ(value("select string_agg(rezultx1, ' ' order by rezultx1) from tavo_util.tavo_stat_rez"), "1#3# 1#4#");
}

// The install script's rules: the job is submitted with GET_STATISTIC in upper case,
// its number recorded; the result row holds one line per session.
TEST_F(MonServerTest, StartMonitorSubmitsTheJobAndGetStatisticWritesOneRow)
{
    // Hours 0 to 24 with 30 minutes, on all seven days: the same span holds at whatever time the
    // test runs.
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
    // No Commit of the test stands between Execute and this read from another connection, so the
    // job number has to be committed by the time Execute returns.
    EXPECT_EQ(QString::fromStdString(value("select jobnr_x0 from tavo_util.tavo_stat where statnrx0 = 7")), job);
    EXPECT_EQ(value("select what from sys.dba_jobs where job = " + job.toStdString()),
              "TAVO_UTIL.TAVO_MON.GET_STATISTIC(7);");
    // Within the rush hours the next time is 30 minutes on.
    const int minutes =
        std::stoi(value("select round((nasl__x0 - localtimestamp(0)) * 1440) from tavo_util.tavo_stat where statnrx0 = 7"));
    // A range and not exactly 30, because the clock has moved on between the submission and this
    // read.
    EXPECT_GE(minutes, 1);
    EXPECT_LE(minutes, 30);

    q.SQL() = QStringList{"begin", "  dbms_job.run(" + job + ");", "end;"};
    // The new text has neither :statnr nor :ret, so the variables declared for the former
    // statement are taken away before it runs.
    q.DeleteVariables();
    q.Execute();
    ctx.osOracle.Commit();
    const std::string rez = value("select rezultx1 from tavo_util.tavo_stat_rez where statnrx0 = 7");
    const QStringList lines = QString::fromStdString(rez).split("\r\n");
    // The text ends in a line break, so the split adds an empty last piece and a single session
    // already makes two pieces. The loop runs over all but that one.
    ASSERT_GE(lines.size(), 2) << rez;
    EXPECT_EQ(lines.last(), "");
    for (const QString &line : lines.mid(0, lines.size() - 1))
        EXPECT_TRUE(QRegularExpression("^\\d+#\\d+#\\d+#$").match(line).hasMatch()) << line.toStdString();
}

// Gives the tests a TfmMon with a private folder for its parameter files. The form is made by open
// and not in SetUp, so a test can first put in the definitions that the form is to read.
class MonFormTest : public MonServerTest
{
protected:
    void SetUp() override
    {
        MonServerTest::SetUp();
        ASSERT_TRUE(files.isValid());
        ctx.currMonInitDir = files.path();
        // Both setters hand back the hook that was in place, which TearDown puts back. A test that
        // expects a file or print dialog sets its own hook.
        m_oldFileHook = common::setFileDialogHook(nullptr);
        m_oldPrint = monitor::setPrintDialogHook(nullptr);
        // Questions are answered Yes.
        m_oldResponder = common::setMessageResponder([this](common::TMessageForm &f) {
            // Writes to the same list as the base's responder, which presses OK or its default
            // answer, also OK. A box with only Yes and No would get no click from that one.
            messages.texts << f.message()->text();
            if (QPushButton *yes = f.button(common::mbYes))
                yes->click();
            else if (QPushButton *ok = f.button(common::mbOK))
                ok->click();
        });
    }
    void TearDown() override
    {
        // The form goes first, while ctx and the hooks are still in place. After that the base's
        // message responder comes back, and MessageLog in turn restores the one before it when it
        // is destroyed.
        fm.reset();
        common::setFileDialogHook(m_oldFileHook);
        monitor::setPrintDialogHook(m_oldPrint);
        common::setMessageResponder(m_oldResponder);
        MonServerTest::TearDown();
    }
    // A second call builds the new form and then destroys the old one; a test uses this to have
    // the settings read again. FormCreate is called by hand, after the form is shown.
    void open()
    {
        fm = std::make_unique<TfmMon>(ctx);
        fm->resize(1200, 800);
        fm->show();
        fm->FormCreate();
    }
    // Gives the first row whose cell has exactly this text, or -1. By default it looks in column
    // 3, which has the statistic number in sgSampling. Each row up to the match must have an item
    // in that column.
    int rowOf(QTableWidget *grid, const QString &stat, int column = 3) const
    {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, column)->text() == stat)
                return r;
        return -1;
    }
    // Toggles, since markCell does: a second call for the same statistic takes the mark off again.
    void mark(const QString &stat)
    {
        const int r = rowOf(fm->sgSampling, stat);
        ASSERT_GE(r, 0) << stat.toStdString();
        fm->markCell(fm->sgSampling, r, 0);
    }
    // The numbers come in the order of the grid's rows, not in the order in which they were
    // marked.
    QStringList marked() const
    {
        QStringList out;
        for (int r = 0; r < fm->sgSampling->rowCount(); ++r)
            if (fm->sgSampling->item(r, 0)->text() == "Yes")
                out << fm->sgSampling->item(r, 3)->text();
        return out;
    }
    QList<QPointF> points(int series) const { return fm->series[series]->points(); }
    // Inserts a set that is due every 30 minutes at all hours of all days and has no job yet. The
    // order of the statistics in the list becomes the order of the chart's rows.
    void addDefinition(int nr, const std::string &statistics = "201,4,")
    {
        super("insert into tavo_util.tavo_stat (statnrx0, urarodx0, urardox0, intmr_x0, uranodx0, urandox0, "
              "intmn_x0, stat__x0, dnevi_x0) values ("
              + std::to_string(nr) + ", 0, 24, 30, 0, 0, 0, '" + statistics + "', 'MO,TU,WE,TH,FR,SA,SU')");
    }

    QTemporaryDir files;
    std::unique_ptr<TfmMon> fm;

private:
    common::FileDialogHook m_oldFileHook;
    monitor::PrintDialogHook m_oldPrint;
    common::MessageResponder m_oldResponder;
};

TEST(MonSamples, ValuesLabelsAndSessions)
{
    // Each line is one session: its number, then the values in turn. Statistic 1 over all sessions
    // is 340 + 5 = 345, and statistic 2 is 7 + 3000000000, which does not fit in 32 bits.
    const QString sample = "12#340#7#\r\n13#5#3000000000#\r\n";
    EXPECT_EQ(TfmMon::sampleValue(sample, 1, TfmMon::kAllSessions), 345);
    EXPECT_EQ(TfmMon::sampleValue(sample, 2, TfmMon::kAllSessions), 3000000007LL);
    EXPECT_EQ(TfmMon::sampleValue(sample, 2, 13), 3000000000LL);
    // A session without a line counts as 0, and so does the next case, a line with a session
    // number but no value.
    EXPECT_EQ(TfmMon::sampleValue(sample, 1, 14), 0);
    EXPECT_EQ(TfmMon::sampleValue("0#\r\n", 1, TfmMon::kAllSessions), 0);
    // labDat carries the day of the last label from call to call. "*" matches no day, so the first
    // label gets "01#"; the second is of the same day and shows the time only; the third begins a
    // new day and gets "02#". Seconds are dropped.
    QString labDat = "*";
    EXPECT_EQ(TfmMon::resultLabel("01.03.2026 10:00:00", labDat), "01#10:00");
    EXPECT_EQ(TfmMon::resultLabel("01.03.2026 10:30:15", labDat), "10:30");
    EXPECT_EQ(TfmMon::resultLabel("02.03.2026 09:05:00", labDat), "02#09:05");
    EXPECT_EQ(labDat, "02#");
}

TEST_F(MonFormTest, MarksSamplingOfTheTotalAndTheChart)
{
    open();
    EXPECT_EQ(fm->pcMon->currentWidget(), fm->tsServerView);
    EXPECT_EQ(fm->lbAction->text(), "Action");
    ASSERT_GE(fm->sgSampling->rowCount(), 21);
    for (int r = 0; r < 21; ++r)
        fm->markCell(fm->sgSampling, r, 0);
    // The 21st row is refused with one message and the 20 marks before it stay. Marking those 20
    // rows again then clears them, as a mark toggles.
    EXPECT_EQ(messages.texts, QStringList{"MAX   20  WATCHING POINTS ENABLED"});
    EXPECT_EQ(marked().size(), 20);
    for (int r = 0; r < 20; ++r)
        fm->markCell(fm->sgSampling, r, 0);
    EXPECT_TRUE(marked().isEmpty());
    messages.texts.clear();

    // Nothing chosen: nothing runs.
    fm->btStart->click();
    EXPECT_EQ(messages.texts, QStringList{"Choose at least one parameter!"});
    EXPECT_FALSE(fm->tmSample->isActive());
    messages.texts.clear();

    mark("201");
    // Refused values leave the timer at its last interval.
    const struct
    {
        const char *text, *message;
    } refused[] = {
        {"x", "'x' is not a valid integer value"},
        {"0", "Interval : 0 (at least 2, one second)"},
        {"-4", "Interval : -4 (at least 2, one second)"},
        {"1", "Interval : 1 (at least 2, one second)"},
    };
    for (const auto &r : refused) {
        messages.texts.clear();
        // Setting the text is enough to have it checked, without a button. The unit is half a
        // second: the least value, 2, is the 1000 ms still in force here, and 3 gives 1500 ms
        // further down.
        fm->edInterval->setText(r.text);
        EXPECT_EQ(messages.texts, QStringList{r.message});
        EXPECT_EQ(fm->tmSample->interval(), 1000) << r.text;
    }
    fm->edInterval->setText("3");
    EXPECT_EQ(fm->tmSample->interval(), 1500);
    messages.texts.clear();
    fm->btStart->click();
    EXPECT_TRUE(fm->tmSample->isActive());
    // Stops only the timer and not the monitoring, so the form still reads "MONITORING" and the
    // samples below come from direct calls alone.
    fm->tmSample->stop();
    EXPECT_EQ(fm->lbAction->text(), "MONITORING");
    EXPECT_FALSE(fm->btStart->isEnabled());
    EXPECT_TRUE(fm->btStop->isEnabled());
    EXPECT_EQ(fm->pcMon->currentWidget(), fm->tsChart);
    fm->tmSampleTimer();
    fm->tmSampleTimer();
    // Starting has already taken the first sample, so two calls by hand make three.
    ASSERT_EQ(fm->p_ponovitve, 3);
    EXPECT_EQ(fm->lbCount->text(), "3");
    qint64 before = -1;
    for (int k = 0; k < 3; ++k) {
        // With no session chosen a sample is one line headed 999999 in place of a session number.
        // The count after it has to grow from sample to sample; before starts at -1 so that the
        // first passes whatever it is.
        const QRegularExpressionMatch m = QRegularExpression("^999999#(\\d+)#\r\n$").match(fm->p_bufPonovitve[k]);
        ASSERT_TRUE(m.hasMatch()) << fm->p_bufPonovitve[k].toStdString();
        EXPECT_GT(m.captured(1).toLongLong(), before);
        before = m.captured(1).toLongLong();
    }
    // The chart draws once a row of its list is marked and painted.
    ASSERT_EQ(fm->sgChart->rowCount(), 1);
    EXPECT_FALSE(fm->paSettings->isHidden());
    EXPECT_TRUE(points(0).isEmpty());
    fm->markCell(fm->sgChart, 0, 0);
    fm->btPaint->click();
    ASSERT_EQ(points(0).size(), 3);
    // Points are numbered from 1, so the third sample lies at x = 3.
    EXPECT_EQ(points(0)[2], QPointF(3, double(before)));
    EXPECT_EQ(fm->series[0]->name(), "execute count");
    fm->tmSampleTimer();
    // Once painted, the chart takes each new sample by itself, without another press of the
    // button.
    EXPECT_EQ(points(0).size(), 4);

    fm->edPixels->setText("0");
    fm->btPaint->click();
    ASSERT_EQ(messages.texts.size(), 1);
    // A page of 0 points is refused with a message and the former size of 20 stays.
    EXPECT_EQ(fm->pointsPerPage, 20);
    messages.texts.clear();

    // The 1000th sample stops the sampler.
    fm->p_ponovitve = 998;
    fm->tmSampleTimer();
    EXPECT_EQ(fm->lbAction->text(), "MONITORING");
    fm->tmSampleTimer();
    EXPECT_EQ(fm->p_ponovitve, 1000);
    EXPECT_EQ(fm->lbAction->text(), "STOP MONITORING");
    EXPECT_TRUE(fm->btStart->isEnabled());
    EXPECT_FALSE(fm->tmSample->isActive());
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
}

TEST_F(MonFormTest, ChartPagesSettingsAndClearing)
{
    open();
    // Without a chart list the settings item says what to do first.
    fm->mnSettings->trigger();
    // The item's text is the only answer in this state; it turns into "Settings ON" or "Settings
    // OFF" once there is a chart list.
    EXPECT_EQ(fm->mnSettings->text(), "Define watch parameters and start monitoring");

    mark("201");
    fm->btStart->click();
    fm->tmSample->stop();
    for (int k = 0; k < 4; ++k)
        fm->tmSampleTimer();
    // One sample from the start and four by hand.
    ASSERT_EQ(fm->p_ponovitve, 5);
    fm->markCell(fm->sgChart, 0, 0);
    fm->edPixels->setText("2");
    fm->btPaint->click();
    ASSERT_EQ(points(0).size(), 5);
    // Painting also stores the page size, as typed, in the context's settings.
    EXPECT_EQ(ctx.currMonPix, "2");

    // Five points at two a page: pages 1 to 3, and no page past either end.
    const struct
    {
        QPushButton *button;
        const char *page;
    } steps[] = {{fm->btLastPage, "3"},  {fm->btNextPage, "3"},  {fm->btPriorPage, "2"},
                 {fm->btFirstPage, "1"}, {fm->btPriorPage, "1"}, {fm->btNextPage, "2"}};
    // The steps depend on their order, as each begins on the page the one before left. From page 3
    // the next page is still 3, and from page 1 the prior page is still 1.
    for (const auto &step : steps) {
        step.button->click();
        EXPECT_EQ(fm->lbPage->text(), step.page) << step.button->objectName().toStdString();
    }

    // The settings item toggles the check box and with it the left panel.
    ASSERT_TRUE(fm->chSettings->isChecked());
    fm->mnSettings->trigger();
    EXPECT_FALSE(fm->chSettings->isChecked());
    EXPECT_TRUE(fm->paSettings->isHidden());
    EXPECT_EQ(fm->mnSettings->text(), "Settings ON");
    fm->mnSettings->trigger();
    EXPECT_FALSE(fm->paSettings->isHidden());
    EXPECT_EQ(fm->mnSettings->text(), "Settings OFF");

    // "Clear Graf": nothing drawn until painted again, held samples overwritten from the first.
    fm->mnClearGraf->trigger();
    EXPECT_TRUE(points(0).isEmpty());
    EXPECT_EQ(fm->lbPage->text(), "1");
    fm->tmSampleTimer();
    EXPECT_TRUE(points(0).isEmpty());
    // The counter began again at 0, so the new sample took the first place although five were
    // held. The mark in sgChart has survived: the paint below draws the one point without a new
    // mark.
    EXPECT_EQ(fm->p_ponovitve, 1);
    fm->btPaint->click();
    EXPECT_EQ(points(0).size(), 1);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();

    // "Clear Data" asks, stops the sampler and drops every sample.
    fm->mnClearData->trigger();
    // The fixture answers Yes here. Unlike "Clear Graf", this also empties the buffers and sets
    // the counter to 0.
    EXPECT_EQ(messages.texts, QStringList{"Clearing monitor data?"});
    EXPECT_EQ(fm->lbAction->text(), "STOP MONITORING");
    EXPECT_TRUE(fm->btStart->isEnabled());
    EXPECT_EQ(fm->p_ponovitve, 0);
    EXPECT_TRUE(fm->p_bufPonovitve[0].isEmpty());
    EXPECT_TRUE(points(0).isEmpty());
}

TEST_F(MonFormTest, SixthChartMarkAndPrintOnceInTenSeconds)
{
    open();
    // Six statistics are well within the 20 that may be sampled, and give the chart's list the
    // sixth row needed to pass its own limit of 5.
    for (const char *s : {"0", "1", "4", "9", "12", "201"})
        mark(s);
    fm->btStart->click();
    fm->tmSample->stop();
    ASSERT_EQ(fm->sgChart->rowCount(), 6);
    for (int r = 0; r < 6; ++r)
        fm->markCell(fm->sgChart, r, 0);
    EXPECT_EQ(messages.texts, QStringList{"MAX   5  WATCHING POINTS ENABLED"});
    messages.texts.clear();

    int printed = 0;
    const QString pdf = files.path() + "/chart.pdf";
    // Takes the place of the print dialog: it turns the printer to a PDF file, so no real printer
    // is needed, and true stands for the dialog being accepted.
    monitor::setPrintDialogHook([&](QPrinter &printer) {
        ++printed;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    fm->btPrint->click();
    EXPECT_EQ(messages.texts, QStringList{"PRINT?"});
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(fm->lbPrint->text(), "PRINTING");
    EXPECT_TRUE(QFile::exists(pdf));
    fm->btPrint->click();
    // The second click follows at once and does not print again.
    EXPECT_EQ(printed, 1);
}

TEST_F(MonFormTest, EachSessionSumsTheSessionsAndATypedSessionDrawsItsOwn)
{
    // A second session on the same database, with a known number and at least 40 executed
    // statements to its name. Both are looked for in the samples below.
    Pg other(db.conninfo("DARV", StandinDatabase::password("DARV").toUpper()));
    ASSERT_TRUE(other.ok());
    for (int i = 0; i < 40; ++i)
        other.query("select 1");
    open();
    mark("201");
    fm->chEachSession->setChecked(true);
    fm->btStart->click();
    fm->tmSample->stop();
    const QStringList lines = fm->p_bufPonovitve[0].split("\r\n", Qt::SkipEmptyParts);
    // At least this session and the form's own must have a line. Each has two "#": one after the
    // session number, one after its value.
    ASSERT_GE(lines.size(), 2) << fm->p_bufPonovitve[0].toStdString();
    const QString otherLine = QString::number(other.pid()) + "#";
    qint64 sum = 0;
    bool seen = false;
    for (const QString &line : lines) {
        EXPECT_EQ(line.count(u'#'), 2) << line.toStdString();
        sum += line.section(u'#', 1, 1).toLongLong();
        seen = seen || line.startsWith(otherLine);
    }
    EXPECT_TRUE(seen);
    fm->markCell(fm->sgChart, 0, 0);
    fm->btPaint->click();
    ASSERT_EQ(points(0).size(), 1);
    // The single point is the sum over the lines: "12#340#" and "13#5#" would draw 345.
    EXPECT_EQ(points(0)[0].y(), double(sum));
    fm->btStop->click();

    // A typed session samples that session.
    fm->edSession->setText(QString::number(other.pid()));
    // A typed session and the sampling of each session exclude one another, so the box is cleared
    // and locked as soon as the number is entered.
    EXPECT_FALSE(fm->chEachSession->isChecked());
    EXPECT_FALSE(fm->chEachSession->isEnabled());
    fm->btStart->click();
    fm->tmSample->stop();
    const QRegularExpressionMatch m =
        QRegularExpression("^" + otherLine + "(\\d+)#\r\n$").match(fm->p_bufPonovitve[0]);
    ASSERT_TRUE(m.hasMatch()) << fm->p_bufPonovitve[0].toStdString();
    // The 40 statements run above are the lower bound; the count may be higher. The point drawn
    // has to equal this session's value and not a sum.
    EXPECT_GE(m.captured(1).toLongLong(), 40);
    fm->btPaintClick();
    ASSERT_EQ(points(0).size(), 1);
    EXPECT_EQ(points(0)[0].y(), m.captured(1).toDouble());
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
}

TEST_F(MonFormTest, ParameterFilesRoundTripAndBadLines)
{
    open();
    mark("4");
    mark("201");
    fm->edInterval->setText("6");
    fm->edSession->setText("123");
    const QString file = files.path() + "/watch.mon";
    common::setFileDialogHook([&](const common::FileDialogRequest &) { return file; });
    fm->mnSaveParameters->trigger();
    // One key to a line, each ended by a carriage return and line feed. The statistics come in
    // grid order, and the last has a comma too, without which it would not be read back.
    EXPECT_EQ(readAllOf(file), "INTERVAL:6\r\nSESSION:123\r\nEACH:NO\r\nCHOICE:4,201,\r\n");
    EXPECT_EQ(ctx.currMonInitDir, files.path());
    EXPECT_EQ(ctx.currMonInitFile, "watch.mon");
    // A file that cannot be written is reported and does not become the
    // settings' file: a full device, a folder in place of the file.
    const QString folder = files.path() + "/sub/other.mon";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The two targets fail at different moments: /dev/full can be opened but refuses the data,
    // while a folder cannot be opened for writing at all. Both have to end in the same message.
    for (const QString &target : {QStringLiteral("/dev/full"), folder}) {
        messages.texts.clear();
        common::setFileDialogHook([&](const common::FileDialogRequest &) { return target; });
        fm->mnSaveParameters->trigger();
        EXPECT_EQ(messages.texts, QStringList{"Unable to write to " + target});
        EXPECT_EQ(ctx.currMonInitDir, files.path());
        EXPECT_EQ(ctx.currMonInitFile, "watch.mon");
    }
    messages.texts.clear();

    fm->edInterval->setText("2");
    fm->edSession->clear();
    // Takes the mark of 4 off and the next line sets 9, so the form differs from the file in each
    // field the test then reads. Loading has to replace the marks and not add to them: 9 must be
    // gone.
    mark("4");
    mark("9");
    // Must be set anew: the hook left from the loop refers to the loop's own variable, which no
    // longer exists.
    common::setFileDialogHook([&](const common::FileDialogRequest &) { return file; });
    fm->mnLoadParameters->trigger();
    EXPECT_EQ(fm->edInterval->text(), "6");
    EXPECT_EQ(fm->edSession->text(), "123");
    EXPECT_EQ(marked(), QStringList({"4", "201"}));

    // Any order, exact keys, bad lines skipped; the last number needs its comma.
    writeTo(file, "garbage\r\nEACH:YES\r\ninterval:9\r\nSESSION:\r\nCHOICE:201,abc,4\r\n");
    fm->loadMonParameters(file);
    EXPECT_EQ(fm->edInterval->text(), "6");
    EXPECT_EQ(fm->edSession->text(), "");
    EXPECT_TRUE(fm->chEachSession->isChecked());
    EXPECT_EQ(marked(), QStringList{"201"});
    fm->loadMonParameters(files.path() + "/missing.mon");
    // A missing file clears the marks and brings up no message.
    EXPECT_TRUE(marked().isEmpty());

    // The file of the settings is read at creation.
    writeTo(file, "CHOICE:9,\r\n");
    // The folder and file name kept in ctx by the earlier save lead the new form to this file.
    open();
    EXPECT_EQ(marked(), QStringList{"9"});
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
}

TEST_F(MonFormTest, ServerRoadStartRunStopActivateKill)
{
    addDefinition(5);
    open();
    fm->mnServerSettings->trigger();
    // Definition 5 has no job yet, so the list shows nothing until chActive is clicked.
    EXPECT_TRUE(fm->quDefs->IsEmpty());
    fm->chActive->click();
    ASSERT_TRUE(fm->quDefs->Locate("STATNRX0", 5));
    fm->btServerStart->click();
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
    const std::string job = value("select jobnr_x0 from tavo_util.tavo_stat where statnrx0 = 5");
    ASSERT_NE(job, "");
    // "0" stands for no job: the same column goes back to it when the job is deleted at the end.
    ASSERT_NE(job, "0");
    // The buttons work on the current row, and an action may leave the dataset elsewhere, so the
    // row is located again before each one.
    ASSERT_TRUE(fm->quDefs->Locate("STATNRX0", 5));
    fm->btServerStart->click();
    EXPECT_EQ(messages.texts, QStringList{"STATISTICS IS RUNNING!"});
    messages.texts.clear();

    fm->mnServerView->trigger();
    ASSERT_TRUE(fm->quJobs->Locate("JOB", std::stoi(job)));
    EXPECT_TRUE(fm->quJobs->FieldByName("WHAT").AsString().contains("GET_STATISTIC"));
    EXPECT_EQ(fm->quDefView->FieldByName("STATNRX0").AsInteger(), 5);

    // The job's work, run for real: a result row the chart takes.
    ora::TOracleQuery run;
    run.SetSession(&ctx.osOracle);
    run.SQL() = QStringList{"begin", "  dbms_job.run(" + QString::fromStdString(job) + ");", "end;"};
    run.Execute();
    // Without this commit the new result could still be rolled back; it is made final before the
    // form reads again.
    ctx.osOracle.Commit();
    fm->btJobRefresh->click();
    ASSERT_TRUE(fm->quJobs->Locate("JOB", std::stoi(job)));
    EXPECT_EQ(fm->edStatCount->text(), "1");
    fm->btCopyDatesClick();
    EXPECT_EQ(fm->edGrafFrom->text().size(), 10);
    // The end is put on tomorrow, so a result written today lies before it whatever the hour.
    fm->edGrafTo->setText(QDate::currentDate().addDays(1).toString("dd.MM.yyyy"));
    fm->btGraf->click();
    EXPECT_EQ(fm->p_ponovitve, 1);
    EXPECT_EQ(fm->pcMon->currentWidget(), fm->tsChart);
    ASSERT_EQ(fm->sgChart->rowCount(), 2);
    EXPECT_EQ(fm->sgChart->item(0, 1)->text(), "execute count");
    EXPECT_EQ(fm->sgChart->item(1, 1)->text(), "user commits");
    fm->markCell(fm->sgChart, 0, 0);
    fm->btPaint->click();
    EXPECT_EQ(points(0).size(), 1);

    fm->mnServerView->trigger();
    ASSERT_TRUE(fm->quJobs->Locate("JOB", std::stoi(job)));
    fm->btJobStop->click();
    // Stopping keeps the job and only marks it broken; activating takes that mark back.
    EXPECT_EQ(value("select broken from sys.dba_jobs where job = " + job), "Y");
    ASSERT_TRUE(fm->quJobs->Locate("JOB", std::stoi(job)));
    fm->btJobActivate->click();
    EXPECT_EQ(value("select broken from sys.dba_jobs where job = " + job), "N");
    ASSERT_TRUE(fm->quJobs->Locate("JOB", std::stoi(job)));
    fm->btKillJob->click();
    EXPECT_EQ(messages.texts, QStringList{"DELETE JOB?"});
    EXPECT_EQ(value("select count(*) from sys.dba_jobs where job = " + job), "0");
    // Deleting removes the job but keeps the definition, whose job number returns to 0.
    EXPECT_EQ(value("select jobnr_x0 from tavo_util.tavo_stat where statnrx0 = 5"), "0");
}

// The collecting job writes each session's values in statistic-number order;
// a set listed out of that order still draws each statistic with its own
// values. "user commits" (4) has no per-session counter on this server and is
// 0 in every line; "logons current" (1) is 1 in each session's line.
TEST_F(MonFormTest, StoredResultsOfTwoDaysAndTheirDeletion)
{
    addDefinition(6, "4,1,");
    ora::TOracleQuery job;
    job.SetSession(&ctx.osOracle);
    job.SQL() = QStringList{"begin", "  tavo_util.tavo_mon.get_statistic(6);", "end;"};
    QList<int> sessions;
    for (const char *at : {"2026-03-01 10:00", "2026-03-01 10:30", "2026-03-02 09:05"}) {
        job.Execute();
        ctx.osOracle.Commit();
        // Each run writes a result with the present time, which is then moved to a fixed one. The
        // condition finds just the new row, because those already moved lie before 3 March 2026;
        // the server's clock has to be past that day.
        super(std::string("update tavo_util.tavo_stat_rez set datum_x1 = '") + at
              + "' where statnrx0 = 6 and datum_x1 > '2026-03-03'");
        const QString rez = QString::fromStdString(
            value(std::string("select rezultx1 from tavo_util.tavo_stat_rez where statnrx0 = 6 and datum_x1 = '") + at
                  + "'"));
        ASSERT_TRUE(QRegularExpression("^(\\d+#\\d+#\\d+#\r\n)+$").match(rez).hasMatch()) << rez.toStdString();
        // One line per session, so the number of line breaks is the number of sessions at that
        // run. It is kept because it may differ between runs.
        sessions << int(rez.count("\r\n"));
    }
    open();
    fm->chJobsView->click();
    EXPECT_TRUE(fm->dbgJobs->isHidden());
    ASSERT_TRUE(fm->quDefView->Locate("STATNRX0", 6));
    EXPECT_EQ(fm->edStatFrom->text(), "01.03.2026 10:00");
    EXPECT_EQ(fm->edStatCount->text(), "3");
    fm->btCopyDates->click();
    EXPECT_EQ(fm->edGrafFrom->text(), "01.03.2026");
    EXPECT_EQ(fm->edGrafTo->text(), "02.03.2026");
    fm->edGrafTo->setText("03.03.2026");
    fm->btGraf->click();
    ASSERT_EQ(fm->p_ponovitve, 3);
    // The day is put in front only where it changes: the second result is of the same day as the
    // first and shows its time alone.
    EXPECT_EQ(fm->p_bufPonovitveDat.mid(0, 3), QStringList({"01#10:00", "10:30", "02#09:05"}));
    ASSERT_EQ(fm->sgChart->rowCount(), 2);
    EXPECT_EQ(fm->sgChart->item(0, 1)->text(), "user commits");
    EXPECT_EQ(fm->sgChart->item(1, 1)->text(), "logons current");
    fm->markCell(fm->sgChart, 0, 0);
    fm->markCell(fm->sgChart, 1, 0);
    fm->btPaint->click();
    ASSERT_EQ(points(0).size(), 3);
    ASSERT_EQ(points(1).size(), 3);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(points(0)[k].y(), 0.0);
        // With three sessions the stored lines read like "12#1#0#": statistic 1 first, then 4. The
        // chart's first row is 4 and has to take the second value, 0 in total; its second row
        // takes the first, 1 + 1 + 1 = 3.
        EXPECT_EQ(points(1)[k].y(), double(sessions[k]));
    }

    // The deletion form of the set.
    const common::ModalResponder old = common::setModalResponder([&](QDialog &d) {
        // The cast to a reference throws if some other dialog comes up, so a wrong form cannot
        // pass unnoticed.
        auto &u = dynamic_cast<TfmUtils &>(d);
        EXPECT_EQ(u.windowTitle(), "DELETE STATISTICS");
        EXPECT_EQ(u.p_statNR, 6);
        u.edUntil->setText("02:03:2026");
        u.btClearStatistics->click();
    });
    fm->btClearStat->click();
    common::setModalResponder(old);
    EXPECT_EQ(messages.texts, QStringList{"DELETED!"});
    // The limit is midnight of 2 March, so both results of 1 March go and the one of 09:05 on the
    // 2nd stays. The monitor's own count has followed once the form is closed.
    EXPECT_EQ(value("select count(*) from tavo_util.tavo_stat_rez where statnrx0 = 6"), "1");
    EXPECT_EQ(fm->edStatCount->text(), "1");
}

// A definition typed through the navigator and the edits is in the table once posted.
TEST_F(MonFormTest, DefinitionsPostAppliesAndCommits)
{
    open();
    fm->mnServerSettings->trigger();
    fm->chActive->click();
    EXPECT_TRUE(fm->quDefs->IsEmpty());
    fm->navDefs->BtnClick(ora::TOracleNavigator::nbInsert);
    const struct
    {
        const char *edit, *text;
    } typed[] = {{"edSTATNRX0", "9"}, {"edURARODX0", "7"},  {"edURARDOX0", "9"},       {"edINTMR_X0", "10"},
                 {"edURANODX0", "9"}, {"edURANDOX0", "16"}, {"edINTMN_X0", "60"},      {"edSTAT__X0", "201,"},
                 {"edDNEVI_X0", "mo,tu"}};
    for (const auto &t : typed) {
        auto *edit = fm->findChild<QLineEdit *>(t.edit);
        ASSERT_TRUE(edit) << t.edit;
        edit->setText(t.text);
        // setText does not send textEdited, which Qt keeps for typing by a user, so the signal is
        // sent by hand for the form to take the text as typed.
        emit edit->textEdited(t.text);
    }
    fm->navDefs->BtnClick(ora::TOracleNavigator::nbPost);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
    // Read from another connection, so the post has also committed. The days typed as "mo,tu" are
    // stored in upper case.
    EXPECT_EQ(value("select concat_ws(' ', statnrx0, urarodx0, urardox0, intmr_x0, uranodx0, urandox0, intmn_x0, "
                    "stat__x0, dnevi_x0) from tavo_util.tavo_stat"),
              "9 7 9 10 9 16 60 201, MO,TU");
}

// Up to 1000 stored results become samples.
TEST_F(MonFormTest, MoreThanAThousandResults)
{
    addDefinition(8);
    // One result a minute from 00:01 on, the value being its own number. The last comes 1001
    // minutes after midnight, at 16:41, so all lie within the one day asked for below.
    super("insert into tavo_util.tavo_stat_rez select 8, timestamp '2026-03-01 00:00' + g * interval '1 minute', "
          "'1#' || g || '#\r\n' from generate_series(1, 1001) g");
    open();
    fm->chJobsView->click();
    ASSERT_TRUE(fm->quDefView->Locate("STATNRX0", 8));
    fm->edGrafFrom->setText("01.03.2026");
    fm->edGrafTo->setText("02.03.2026");
    fm->btGraf->click();
    EXPECT_EQ(messages.texts, QStringList{"MORE THAN 1000 STATISTICS!"});
    EXPECT_EQ(fm->p_ponovitve, 1000);
    // The earliest 1000 are kept: the last place has value 1000, and the result numbered 1001 is
    // left out.
    EXPECT_EQ(fm->p_bufPonovitve[999], "1#1000#\r\n");
}

// The hidden "Monitoring" opens the monitor; without its server tables nothing opens.
TEST_F(MonitorTest, MonitoringOpensTheStatisticsMonitor)
{
    LogonScript script;
    script.queue << as("SYSTEM");
    monitor::TfmMonitor main(TAVO_MON_FILE);
    main.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.shown > 0; }));
    EXPECT_TRUE(main.mnMonitoring->isVisible());
    main.mnMonitoring->trigger();
    auto *fm = main.findChild<TfmMon *>();
    ASSERT_TRUE(fm);
    EXPECT_EQ(fm->windowTitle(), "Monitoring");
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
    main.mdiArea->closeAllSubWindows();
    // Carries out deletions put off with deleteLater at once, without a turn of the event loop, so
    // that the closed monitor is out of the way before the next attempt.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    super("drop table tavo_util.tavo_stat cascade");
    main.mnMonitoring->trigger();
    // The failed attempt must leave no half-opened window behind, only the message. ORA-00942 is
    // Oracle's error for a table or view that does not exist.
    EXPECT_TRUE(main.mdiArea->subWindowList().isEmpty());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith("ORA-00942")) << messages.texts[0].toStdString();
}

} // namespace
