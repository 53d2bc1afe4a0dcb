// The table-length job form against the stand-in (opened through the main
// window's item, whose check wants exactly three TAVO_DT_ tables), and the
// growth report as a table of cases.
#include "tests/utilities/tmon_tables.h"
#include "tests/utilities/utility_fixture.h"
#include "utilities/jobs/fmdt.h"
#include "utilities/jobs/tablegrowth.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace tavo::test {
namespace {

using utilities::TFmDolTabel;

// The job's other tables and its count procedure: made by the tests, as the
// template has none (the main window's check counts them).
const char *const kDtTables =
    "SET ROLE tavo_util;\n"
    "CREATE TABLE tavo_util.tavo_dt_main (idxofdt numeric(10) PRIMARY KEY, dateofdt timestamp(0));\n"
    "CREATE TABLE tavo_util.tavo_dt_col (idxofdt numeric(10), tableofdt varchar(30), recofdt numeric(12));\n"
    "CREATE TABLE tavo_util.tavo_dt_tables (tableofdt varchar(30));\n"
    "CREATE FUNCTION tavo_util.tavo_dt_count() RETURNS void LANGUAGE plpgsql SECURITY DEFINER\n"
    "SET search_path = sys, oracle, public, pg_catalog, pg_temp AS $$\n"
    "DECLARE v_run numeric; t record; v_n numeric;\n"
    "BEGIN\n"
    "  SELECT coalesce(max(idxofdt), 0) + 1 INTO v_run FROM tavo_util.tavo_dt_main;\n"
    "  INSERT INTO tavo_util.tavo_dt_main VALUES (v_run, localtimestamp(0));\n"
    "  FOR t IN SELECT n.nspname, c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace\n"
    "           WHERE c.relkind = 'r' AND upper(n.nspname) = ANY (string_to_array(upper((SELECT dt_owners FROM\n"
    "                 tavo_util.tmon_param LIMIT 1)), ',')) LOOP\n"
    "    EXECUTE format('SELECT count(*) FROM %I.%I', t.nspname, t.relname) INTO v_n;\n"
    "    INSERT INTO tavo_util.tavo_dt_col VALUES (v_run, upper(t.relname), v_n);\n"
    "  END LOOP;\n"
    "END $$;\n"
    "GRANT SELECT, INSERT, UPDATE, DELETE ON tavo_util.tavo_dt_main, tavo_util.tavo_dt_col,\n"
    "  tavo_util.tavo_dt_tables TO PUBLIC;\n"
    "GRANT EXECUTE ON FUNCTION tavo_util.tavo_dt_count() TO darv;\n"
    "RESET ROLE;\n"
    // DARV runs the job: the name without owner is its own.
    "SET ROLE darv;\n"
    "CREATE FUNCTION darv.tavo_dt_count() RETURNS void LANGUAGE sql RETURN tavo_util.tavo_dt_count();\n"
    "RESET ROLE;\n";

// Builds the report's input from name and count pairs, keeping their order. The text is the bare
// number, so these cases show no thousands separator.
QList<utilities::TableCount> counts(const QList<std::pair<QString, qlonglong>> &rows)
{
    QList<utilities::TableCount> out;
    for (const auto &[t, n] : rows)
        out << utilities::TableCount{t, n, QString::number(n)};
    return out;
}

// In the summary the weeks are the number of a table's samples, the new records are last minus
// first, and the average is their quotient truncated. A with 10, 13, 20 gives 3 weeks, 10 new and
// 10 / 3 = 3; B with 7, 8 gives 1 / 2 = 0.
TEST(GrowthReport, CasesOfTheLines)
{
    using L = QList<QStringList>;
    const QStringList header{"Tabela", "Vseh zapisov", "Vseh tednov", "Novih zapisov", "Povprečno na teden"};
    // Five empty cells, one per column. This row follows the header when there are no runs, and it
    // also comes before the last total in the detail report.
    const QStringList empty(5);
    struct Case
    {
        const char *what;
        // A table's samples stand together, oldest first, since growth is taken from one sample to
        // the next.
        QList<std::pair<QString, qlonglong>> rows;
        // With detail each sample after a table's first gets a line with its growth: A gives 13 -
        // 10 = 3 and 20 - 13 = 7, the name standing only on the first. The table's total follows,
        // and only the last total carries an average, here B's 2 / 2 = 1.
        bool detail;
        // With 5, table A (10 new, average 5) stays and B (1 new, average 0) is left out. The
        // other cases use 0, which keeps even a table without growth.
        qlonglong minimum;
        L grid;
    } cases[] = {
        {"no runs", {}, false, 0, {header, empty}},
        {"one sample", {{"A", 5}}, false, 0, {header, {"A", "5", "1", "0", "0"}}},
        {"summary, average truncated", {{"A", 10}, {"A", 13}, {"A", 20}, {"B", 7}, {"B", 8}}, false, 0,
         {header, {"A", "20", "3", "10", "3"}, {"B", "8", "2", "1", "0"}}},
        {"minimum skips a table", {{"A", 10}, {"A", 20}, {"B", 7}, {"B", 8}}, false, 5,
         {header, {"A", "20", "2", "10", "5"}}},
        {"detail lines, empty row before the last total", {{"A", 10}, {"A", 13}, {"A", 20}, {"B", 7}, {"B", 9}}, true, 0,
         {header,
          {"A", "13", "1", "3", ""},
          {"", "20", "2", "7", ""},
          {"A", "20", "3", "10", ""},
          {"B", "9", "1", "2", ""},
          empty,
          {"B", "9", "2", "2", "1"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(utilities::growthReport(counts(c.rows), c.detail, c.minimum), c.grid) << c.what;
}

// Fixture for the form's tests. Each test first inserts its own tmon_param row and only then calls
// openForm, as the form shows those settings once it is open.
class TableLengthTest : public UtilityFormsTest
{
protected:
    void SetUp() override
    {
        UtilityFormsTest::SetUp();
        superExec(kTmonParam);
        superExec(kDtTables);
    }
    void TearDown() override
    {
        // The forms were opened through the main window, so they are deleted while it still
        // exists. topLevelWidgets returns a list of its own, which deleting a widget does not
        // change under the loop.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TFmDolTabel *>(w))
                delete w;
        fm.reset();
        // A test may end with its daily job still queued, as the one that runs at once does, so
        // the entries are removed here. Those with this_pid set are left alone.
        superExec("DELETE FROM sys.ora_job WHERE this_pid IS NULL");
        UtilityFormsTest::TearDown();
    }
    // The logon is DARV's because the job calls TAVO_DT_COUNT without an owner, and kDtTables
    // creates that function in DARV's schema.
    TFmDolTabel &openForm()
    {
        logOnAs("DARV", pw("DARV"));
        return open<TFmDolTabel>("mmTableLength");
    }
};

TEST_F(TableLengthTest, StartQueuesTheDailyJobAndStopRemovesIt)
{
    // An hour of 24 puts the first run at the coming midnight, so the job stays queued and does
    // not run while the test looks at it.
    superExec("INSERT INTO tavo_util.tmon_param (dt_owners, dt_timefrom) VALUES ('DARV', 24)");
    TFmDolTabel &f = openForm();
    EXPECT_TRUE(f.btStart->isEnabled());
    EXPECT_FALSE(f.btStop->isEnabled());
    EXPECT_EQ(f.DBEdit5->text(), "24");
    f.btStart->click();
    EXPECT_EQ(messages, QStringList{"Starting Job?"});
    // The expected time is computed by the server as well, so both sides use one clock. It is
    // compared to the minute.
    EXPECT_EQ(sup("select to_char(next_date, 'YYYY-MM-DD HH24:MI') || '|' || interval from all_jobs "
                  "where what = 'begin TAVO_DT_COUNT; end;'"),
              sup("select to_char(trunc(sysdate) + 1, 'YYYY-MM-DD HH24:MI') || '|sysdate+1' from dual"));
    EXPECT_FALSE(f.btStart->isEnabled());
    EXPECT_TRUE(f.btStop->isEnabled());
    // Starting only queues the job: no run has been recorded yet.
    EXPECT_EQ(sup("select count(*) from tavo_util.tavo_dt_main"), "0");

    messages.clear();
    f.btStop->click();
    EXPECT_EQ(messages, QStringList{"STOP THE JOB? "});
    // Wider than the exact text used above, so an entry left behind in another spelling would be
    // found too.
    EXPECT_EQ(sup("select count(*) from all_jobs where upper(what) like '%TAVO_DT%'"), "0");
    EXPECT_TRUE(f.btStart->isEnabled());
    EXPECT_FALSE(f.btStop->isEnabled());
}

TEST_F(TableLengthTest, HourPassedRunsAtOnceAndThenDaily)
{
    // Hour 0 is today's midnight, which has already passed, so the job is due as soon as it is
    // queued.
    superExec("INSERT INTO tavo_util.tmon_param (dt_owners, dt_timefrom) VALUES ('DARV', 0)");
    TFmDolTabel &f = openForm();
    f.btStart->click();
    // The job runs outside the test's thread, so its result is polled for up to 60 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sup("select count(*) from tavo_util.tavo_dt_main") == "1"; }, 60000));
    // A second wait, because the run's row alone does not show that last_date is set, and the
    // check of next_date below is measured from it.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return sup("select count(*) from all_jobs where what = 'begin TAVO_DT_COUNT; end;' and last_date is not null") == "1";
    }, 60000));
    // The run covers the tables of the schema in dt_owners, here DARV's, and stores their names in
    // upper case.
    EXPECT_EQ(sup("select count(*) from tavo_util.tavo_dt_col where tableofdt = 'PR107PAR' and recofdt > 0"), "1");
    // The interval sysdate+1 is worked out a moment apart from last_date, so the next run may lie
    // up to a minute (1/24/60 of a day) either side of one day later.
    EXPECT_EQ(sup("select count(*) from all_jobs where what = 'begin TAVO_DT_COUNT; end;' "
                  "and next_date > last_date + 1 - 1/24/60 and next_date < last_date + 1 + 1/24/60"),
              "1");
}

TEST_F(TableLengthTest, ReportOverStoredRunsAndItsInput)
{
    // PR107PAR has no count in run 2 and OTHER has one in run 2 only, so the weeks in the report
    // can be seen to count a table's own samples and not the runs.
    superExec("INSERT INTO tavo_util.tmon_param (dt_owners, dt_view_tables) VALUES ('DARV', 'KA901RAT,PR107PARX');"
              "INSERT INTO tavo_util.tavo_dt_main VALUES (1, '2010-04-20'), (2, '2010-05-10'), (3, '2010-05-20');"
              "INSERT INTO tavo_util.tavo_dt_col VALUES (1, 'KA901RAT', 100), (2, 'KA901RAT', 150), (3, 'KA901RAT', 1300),"
              "(1, 'PR107PAR', 10), (3, 'PR107PAR', 12), (2, 'OTHER', 5)");
    TFmDolTabel &f = openForm();
    // Reads the grid without its header row. A cell without an item counts as empty, so an empty
    // row reads as four bars.
    const auto grid = [&f] {
        QStringList lines;
        for (int r = 1; r < f.sgRez->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 5; ++c)
                cells << (f.sgRez->item(r, c) ? f.sgRez->item(r, c)->text() : QString());
            lines << cells.join('|');
        }
        return lines;
    };
    // "X": the predefined tables; PR107PAR passes inside the longer PR107PARX.
    f.btOsvezi->click();
    // KA901RAT grows from 100 to 1300 over three samples: 1200 new, 1200 / 3 = 400. PR107PAR has
    // two samples: 12 - 10 = 2 new, 2 / 2 = 1. Only the total has a thousands separator.
    EXPECT_EQ(grid(), (QStringList{"KA901RAT|1,300|3|1200|400", "PR107PAR|12|2|2|1"}));
    // The star takes in every counted table, so OTHER appears; with its single sample it has no
    // growth.
    f.edTabela->setText("*");
    f.btOsvezi->click();
    EXPECT_EQ(grid(), (QStringList{"KA901RAT|1,300|3|1200|400", "OTHER|5|1|0|0", "PR107PAR|12|2|2|1"}));
    f.edTabela->setText("X");
    f.btOsvezi->click();
    EXPECT_EQ(grid().size(), 2);
    // A period without runs: header and one empty row.
    f.edDatumOD->setText("1.1.2011");
    f.edDatumDo->setText("1.2.2011");
    f.btOsvezi->click();
    EXPECT_EQ(grid(), QStringList{"||||"});
    // Bad input: nothing reported.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // This period holds runs 2 and 3, so a grid that stays empty below comes from the refused
    // input and not from a lack of data.
    f.edDatumOD->setText("1.5.2010");
    f.edDatumDo->setText("1.6.2010");
    f.edZapisov->setText("abc");
    f.btOsvezi->click();
    EXPECT_EQ(messages, QStringList{"'abc' is not a valid integer value"});
    EXPECT_EQ(grid(), QStringList{"||||"});
    messages.clear();
    // The minimum is emptied first, so that the date is the only bad input left and its message
    // the only one expected.
    f.edZapisov->clear();
    f.edDatumOD->setText("32.13.2010");
    f.btOsvezi->click();
    EXPECT_EQ(messages, QStringList{"'32.13.2010' is not a valid date"});
}

} // namespace
} // namespace tavo::test
