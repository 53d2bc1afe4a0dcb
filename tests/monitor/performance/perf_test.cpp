// The performance monitor and the statistics chooser against the stand-in, with
// further sessions of the test's own: the ranking and its summary, statistics
// list files, the SQL area with its full text and report, the buffer cache and
// PGA pages.
#include "tests/monitor/monitor_fixture.h"

#include "common/dialoghooks.h"
#include "monitor/performance/choosestat.h"
#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/frame/monitor.h"
#include "monitor/performance/perfsistem.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "platform/codepage.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace tavo;
using namespace tavo::test;
using monitor::TfmChooseStat;
using monitor::TfmPerfSistem;

namespace {

// A file that can't be opened gives the same empty array as an empty file. Tests therefore compare
// the result with non-empty bytes, so a missing file shows up as a mismatch.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this helper alone: a failed open is recorded as a failure, but the
// calling test carries on. The QFile is closed, and so flushed, when it goes out of scope, so the
// bytes are on disk when the call returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A further session of the instance over libpq, tagged as a client program would.
struct Session
{
    // The password is passed in upper case. A failed connection is reported with EXPECT because
    // ASSERT contains a return statement that can't be used in a constructor. The ora_logon call
    // is itself a query, so a session's execute count can stand above the number of loops a test
    // runs.
    Session(const StandinDatabase &db, const QString &user)
        : pg(db.conninfo(user, StandinDatabase::password(user).toUpper()))
    {
        EXPECT_TRUE(pg.ok()) << pg.error();
        pg.query("select sys.ora_logon('perfos', 'machine1', 'TERM1', 'PERF.EXE')");
    }
    // PQcancel merely asks the server to stop. The statement has ended on this connection once
    // PQgetResult returns null, so the results are drained up to that point, and each has to be
    // cleared by the caller.
    void cancel()
    {
        char buf[256];
        PGcancel *c = PQgetCancel(pg.raw());
        PQcancel(c, buf, sizeof buf);
        PQfreeCancel(c);
        while (PGresult *r = PQgetResult(pg.raw()))
            PQclear(r);
    }
    // Sends the statement anew on every pass and waits for its end, so the execute count grows by
    // one each time and the session is idle again when this returns.
    void loop(const std::string &sql, int times)
    {
        for (int i = 0; i < times; ++i)
            pg.query(sql);
    }
    // The connection lives as long as the Session object, so a session stays in the monitor's
    // lists until the end of the test that declared it. Its backend process id is what the monitor
    // shows as SID.
    Pg pg;
};

// The first line is the comment and each later line gives its leading number. The result has a
// comma on both sides of every number: lines starting "  9" and "123" become ",9,123,", and no
// numbers at all leave a single ",".
TEST(StatisticsListFile, ReadsTheNumbersAtTheStartOfEachLine)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *result, *comment;
    } cases[] = {
        {"two.sta", "my choice\r\n  9  session logical reads\r\n123  x\r\n", ",9,123,", "my choice"},
        {"comment.sta", "only a comment\r\n", ",", "only a comment"},
        {"lf.sta", "c\n  4  user commits\n201  execute count", ",4,201,", "c"},
        // Four digits are read whole.
        {"wide.sta", "c\r\n1234  wide\r\n 12  twelve\r\n", ",1234,12,", "c"},
        {"empty.sta", "", ",", ""},
    };
    for (const auto &c : cases) {
        writeFile(folder + QString::fromLatin1(c.name), c.bytes);
        QString result, comment;
        TfmPerfSistem::readStatistics(folder, QString::fromLatin1(c.name), result, comment);
        EXPECT_EQ(result, QString::fromLatin1(c.result)) << c.name;
        EXPECT_EQ(comment, QString::fromLatin1(c.comment)) << c.name;
    }
    // Both outputs start as "x" to show that a missing file overwrites them with the empty results
    // instead of leaving the caller's old values.
    QString result = QStringLiteral("x"), comment = QStringLiteral("x");
    TfmPerfSistem::readStatistics(folder, QStringLiteral("missing.sta"), result, comment);
    EXPECT_EQ(result, ",");
    EXPECT_EQ(comment, "");
    TfmPerfSistem::readStatistics(folder, QString(), result, comment);
    EXPECT_EQ(result, ",");
    // An entry is the number right-aligned to three places, two blanks and the name, so 9 gives "
    // 9  a" and 201 gives "201  b". statisticNumber goes the other way and drops the leading
    // blanks; an empty entry gives an empty number.
    EXPECT_EQ(TfmPerfSistem::statisticEntry(9, "a"), "  9  a");
    EXPECT_EQ(TfmPerfSistem::statisticEntry(201, "b"), "201  b");
    EXPECT_EQ(TfmPerfSistem::statisticNumber(" 12  twelve"), "12");
    EXPECT_EQ(TfmPerfSistem::statisticNumber(""), "");
}

class PerfTest : public MonitorTest
{
protected:
    // The context has to be complete before open(), since the window is built on it. currDir ends
    // in a slash because file names are appended to it directly. currStat is empty until
    // useStatistics names a file.
    void SetUp() override
    {
        MonitorTest::SetUp();
        ASSERT_TRUE(files.isValid());
        ctx.currDir = files.path() + u'/';
        ctx.currStat.clear();
        ctx.currUser = QStringLiteral("SYSTEM");
        logOn(ctx.osOracle, "SYSTEM");
    }
    // The window is destroyed first, while the context's log-on and the base fixture it was opened
    // under still exist; the base is torn down last.
    void TearDown() override
    {
        fm.reset();
        common::setFileDialogHook(m_oldFileHook);
        MonitorTest::TearDown();
    }
    // Creation already reads the statistics list and runs the ranking, so a test has to call
    // useStatistics before this, and sessions it wants in the first ranking have to be connected
    // by then.
    void open()
    {
        fm = std::make_unique<TfmPerfSistem>(ctx);
        fm->resize(1400, 900);
        fm->show();
        fm->FormCreate();
    }
    // A statistics list file of these entries, made the current one.
    void useStatistics(const QByteArray &lines)
    {
        // The first line is the comment that readStatistics skips, so the entries passed in start
        // on the second line. Each needs its own line end.
        writeFile(ctx.currDir + "perf.sta", "test statistics\r\n" + lines);
        ctx.currStat = QStringLiteral("perf.sta");
    }
    // All records are fetched first, as BufferCount covers just the rows already in the buffer.
    // The values are then read by row index and trimmed, because figures may come padded.
    QStringList column(ora::TOracleDataSet &ds, const QString &field) const
    {
        QStringList out;
        ds.QueryAllRecords();
        const int f = ds.FieldByName(field).Index();
        for (int r = 0; r < ds.BufferCount(); ++r)
            out << ds.BufferText(r, f).trimmed();
        return out;
    }
    // Takes the thousands commas out of a formatted figure, so "1,234" gives 1234. Text that is no
    // number gives 0, which the tests for "above 0" then report. The removal works on a copy.
    qlonglong number(const QString &text) const { return QString(text).remove(u',').trimmed().toLongLong(); }
    // The file the next save or open dialogs choose.
    void chooseFile(const QString &path)
    {
        // The path is captured by value, so the hook outlives the argument. It answers every file
        // dialog until the next call replaces it or TearDown puts the earlier hook back.
        common::setFileDialogHook([path](const common::FileDialogRequest &) { return path; });
    }

    QTemporaryDir files;
    monitor::MonitorContext ctx;
    // Declared after the context, so that even without TearDown the window would be destroyed
    // before the context it was given.
    std::unique_ptr<TfmPerfSistem> fm;

private:
    // The initialiser has a side effect: it removes whatever hook was set and keeps it here, so
    // TearDown can restore it.
    common::FileDialogHook m_oldFileHook = common::setFileDialogHook(nullptr);
};

TEST_F(PerfTest, RankingByExecuteCountWithOwnFiguresAndTheSummaryOfTheListed)
{
    useStatistics("  9  session logical reads\r\n201  execute count\r\n");
    Session busy1(db, "DARV"), busy2(db, "DARV"), idle(db, "TAVO_UTIL");
    // The two counts lie far enough apart to fix the order of the top rows: busy2 with 300 comes
    // before busy1 with 150, and the idle session stays below both.
    busy1.loop("select count(*) from pg_class", 150);
    busy2.loop("select count(*) from pg_class", 300);
    open();
    EXPECT_EQ(fm->cbOrder->count(), 2);
    EXPECT_EQ(fm->cbOrder->currentText(), "  9  session logical reads");
    // Index 1 is the second entry of the list file, execute count. The new choice reaches the
    // query's "stat" variable with the refresh.
    fm->cbOrder->setCurrentIndex(1);
    fm->btRefresh->click();
    EXPECT_EQ(fm->quSession->GetVariable("stat").toInt(), 201);

    const QStringList sids = column(*fm->quSession, "SID");
    const QStringList values = column(*fm->quSession, "VALUE");
    // Four is the least possible: the three sessions opened here and the fixture's own log-on as
    // SYSTEM.
    ASSERT_GE(sids.size(), 4);
    EXPECT_EQ(sids[0], QString::number(busy2.pg.pid()));
    EXPECT_EQ(sids[1], QString::number(busy1.pg.pid()));
    EXPECT_GE(number(values[0]), 300);
    EXPECT_GE(number(values[1]), 150);
    EXPECT_LT(number(values[1]), number(values[0]));
    EXPECT_LT(number(values[sids.indexOf(QString::number(idle.pg.pid()))]), 150);
    EXPECT_TRUE(fm->paSummary->isHidden());

    // One user: the summary sums the two listed sessions only.
    fm->edUpor->setText("DARV");
    // cChangeFilter follows the filter's state: typing a user sets "1", the refresh that applies
    // it sets "X", and emptying the field sets "0" and hides the summary panel before any refresh.
    EXPECT_EQ(fm->cChangeFilter, "1");
    fm->btRefresh->click();
    EXPECT_EQ(column(*fm->quSession, "SID"),
              QStringList({QString::number(busy2.pg.pid()), QString::number(busy1.pg.pid())}));
    // The summary gets the listed SIDs in ranking order with a comma at both ends. With process
    // ids 57 for busy2 and 41 for busy1 the value would be ",57,41,".
    EXPECT_EQ(fm->quSummary->GetVariable("cSidi").toString(),
              QStringLiteral(",%1,%2,").arg(busy2.pg.pid()).arg(busy1.pg.pid()));
    EXPECT_EQ(fm->cChangeFilter, "X");
    EXPECT_FALSE(fm->paSummary->isHidden());
    EXPECT_FALSE(fm->dbgSummary->isHidden());
    const QStringList listed = column(*fm->quSession, "VALUE");
    ASSERT_TRUE(fm->quSummary->Locate("Statistic Name", "execute count"));
    // An exact sum can be expected because neither busy session runs anything between the ranking
    // and the summary query.
    EXPECT_EQ(fm->quSummary->FieldByName("Sum.Value").AsInteger(), number(listed[0]) + number(listed[1]));
    EXPECT_EQ(column(*fm->quSummary, "Statistic Name").size(), 2);

    // The current session's share, kept across a refresh.
    fm->quSession->Locate("SID", QString::number(busy1.pg.pid()));
    fm->showSessionDetails();
    fm->btRefresh->click();
    EXPECT_EQ(fm->quSession->FieldByName("SID").AsString().trimmed(), QString::number(busy1.pg.pid()));
    EXPECT_EQ(fm->quSessStat->GetVariable("sess_sid").toInt(), busy1.pg.pid());
    ASSERT_TRUE(fm->quSessStat->Locate("Statistic Name", "execute count"));
    EXPECT_GE(fm->quSessStat->FieldByName("Session Value").AsInteger(), 150);
    EXPECT_FALSE(fm->edConsistentGets->text().isEmpty());

    fm->edUpor->clear();
    EXPECT_EQ(fm->cChangeFilter, "0");
    EXPECT_TRUE(fm->paSummary->isHidden());
    // The panel hides as soon as the filter is emptied, but it takes this refresh to hide the
    // summary grid and close its query.
    fm->btRefresh->click();
    EXPECT_TRUE(fm->dbgSummary->isHidden());
    EXPECT_FALSE(fm->quSummary->Active());
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
}

// With no current list file the order box is empty and the ranking falls back to statistic 1. The
// window opens on the page tsHidden, with the owner field set to the logged-on user.
TEST_F(PerfTest, WithoutAListFileStatisticOneRanksAndBadPercentsRunNothing)
{
    open();
    EXPECT_EQ(fm->cbOrder->count(), 0);
    EXPECT_EQ(fm->cbOrder->currentText(), "");
    EXPECT_EQ(fm->quSession->GetVariable("stat").toInt(), 1);
    EXPECT_TRUE(fm->quSession->Active());
    EXPECT_EQ(fm->pcPerf->currentWidget(), fm->tsHidden);
    EXPECT_EQ(fm->edOwner->text(), "SYSTEM");

    // Closed by hand so that Active() tells whether the refresh got as far as opening the query;
    // creation had left it open.
    fm->quSession->Close();
    fm->edProcSess->setText("x");
    fm->btRefresh->click();
    EXPECT_EQ(messages.texts, QStringList{"'x' is not a valid integer value"});
    EXPECT_FALSE(fm->quSession->Active());
    messages.texts.clear();
    // The session percentage is valid again, so the next message must come from the summary's
    // field. An integer is wanted there, and "1.5" also keeps the ranking closed, so both fields
    // are checked before a query is left open.
    fm->edProcSess->setText("0");
    fm->edProg->setText("PERF");
    fm->edProcSum->setText("1.5");
    fm->btRefresh->click();
    EXPECT_EQ(messages.texts, QStringList{"'1.5' is not a valid integer value"});
    EXPECT_FALSE(fm->quSession->Active());
}

TEST_F(PerfTest, LoadStatisticsOpensTheChooserAndTheMonitorReadsItsChoice)
{
    useStatistics("  9  session logical reads\r\n");
    open();
    ASSERT_EQ(fm->cbOrder->count(), 1);
    const QString file = ctx.currDir + "chosen.sta";
    QStringList chosen;
    int shown = 0;
    // The responder plays the user while the chooser is open inside the button's click(). Another
    // kind of dialog is reported and left alone, since the steps below need the chooser's own
    // controls.
    const common::ModalResponder old = common::setModalResponder([&](QDialog &d) {
        auto *ch = dynamic_cast<TfmChooseStat *>(&d);
        EXPECT_NE(ch, nullptr);
        if (!ch)
            return;
        ++shown;
        // The chooser starts on the current file's choice.
        const QList<QListWidgetItem *> selected = ch->lbStat->selectedItems();
        EXPECT_EQ(selected.size(), 1);
        if (selected.size() == 1) {
            EXPECT_EQ(TfmPerfSistem::statisticNumber(selected.first()->text()), "9");
        }
        // The preselected entry 9 has to go first, or it would be saved along with the two picked
        // here.
        ch->lbStat->clearSelection();
        for (int i : {2, 4}) {
            ch->lbStat->item(i)->setSelected(true);
            chosen << ch->lbStat->item(i)->text();
        }
        chooseFile(file);
        ch->btSave->click();
    });
    fm->btLoadStat->click();
    // The responder captures locals of this test by reference, so it must not stay installed after
    // they are gone.
    common::setModalResponder(old);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ctx.currStat, "chosen.sta");
    // Back in the monitor, the order box holds the entries just chosen.
    QStringList order;
    for (int i = 0; i < fm->cbOrder->count(); ++i)
        order << fm->cbOrder->itemText(i);
    // Both lists are sorted because the test checks which entries arrived, not their order in the
    // box.
    order.sort();
    chosen.sort();
    EXPECT_EQ(order, chosen);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
}

TEST_F(PerfTest, ChooserSavesAndLoadsTheSelection)
{
    open();
    // The chooser is built directly here and not through the monitor's button, so no modal loop
    // runs. currStat is still empty, which is why nothing is selected at the start.
    TfmChooseStat ch(ctx, *fm);
    ch.FormCreate();
    ASSERT_GT(ch.lbStat->count(), 5);
    EXPECT_TRUE(ch.lbStat->selectedItems().isEmpty());

    // Nothing selected: the comment line alone, which reads as no statistic.
    const QString empty = ctx.currDir + "empty.sta";
    chooseFile(empty);
    ch.edComment->setText("nothing");
    ch.btSave->click();
    EXPECT_EQ(readAll(empty), "nothing\r\n");
    EXPECT_EQ(ctx.currStat, "empty.sta");
    QString result, comment;
    TfmPerfSistem::readStatistics(ctx.currDir, ctx.currStat, result, comment);
    EXPECT_EQ(result, ",");

    QStringList chosen;
    // More than five entries were asserted above, so the last index is at least 5 and the three
    // picks are distinct.
    for (int i : {1, 3, ch.lbStat->count() - 1}) {
        ch.lbStat->item(i)->setSelected(true);
        chosen << ch.lbStat->item(i)->text();
    }
    const QString file = ctx.currDir + "three.sta";
    chooseFile(file);
    ch.edComment->setText("three, čšž");
    ch.btSave->click();
    // The file is in the ANSI code page, hence the conversion and the accented letters in the
    // comment. Entries follow in list order and every line, the last one too, ends in CR LF.
    EXPECT_EQ(readAll(file), platform::toAnsi("three, čšž\r\n" + chosen.join("\r\n") + "\r\n"));

    // Selection and comment are emptied so that whatever is there after the load can only have
    // come from the file.
    ch.lbStat->clearSelection();
    ch.edComment->clear();
    chooseFile(file);
    ch.btLoad->click();
    QStringList selected;
    for (QListWidgetItem *item : ch.lbStat->selectedItems())
        selected << item->text();
    selected.sort();
    chosen.sort();
    EXPECT_EQ(selected, chosen);
    EXPECT_EQ(ch.edComment->text(), "three, čšž");
    EXPECT_EQ(ctx.currStat, "three.sta");
    EXPECT_EQ(ctx.currDir, files.path() + u'/');

    // The monitor reads the file the chooser left current.
    fm->readStat();
    EXPECT_EQ(fm->cbOrder->count(), 3);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
}

TEST_F(PerfTest, SqlAreaFindsTheStatementRebuildsItsTextAndWritesTheReport)
{
    // 150 characters over three lines, no literal for the statistics to replace.
    const QString marker = "perf_marker_" + db.databaseName();
    const QString head = "select count(*) as " + marker + "\nfrom pg_class c\nwhere c.relname is not null";
    const QString tail = " and c.relkind is not null";
    // Blanks between head and tail fill the text up to exactly 150 characters, whatever the length
    // of the database name.
    const QString sql = head + QString(150 - head.size() - tail.size(), u' ') + tail;
    ASSERT_EQ(sql.size(), 150);
    Session runner(db, "DARV");
    // 600 runs of the same text put the statement between the limits 500 and 700 set below.
    runner.loop(sql.toStdString(), 600);
    Session sleeper(db, "DARV");
    // PQsendQuery returns without waiting, so this first execution is still running while the test
    // goes on. It is ended by cancel() at the end.
    ASSERT_EQ(PQsendQuery(sleeper.pg.raw(), "select pg_sleep(20) as perf_first_run"), 1);

    open();
    fm->pcPerf->setCurrentWidget(fm->tsSQLArea);
    EXPECT_FALSE(fm->dbgSQLArea->isVisible());
    // The marker is searched in upper case although the statement has it in lower case. The
    // leading "%" is given here and the monitor adds the closing one, so the marker may stand
    // anywhere in the text.
    fm->edSearch->setText("%" + marker.toUpper());
    fm->edExecFrom->setText("500");
    fm->edExecTo->setText("700");
    fm->edRPerExec->setText("-1");
    fm->btSQLRefresh->click();
    EXPECT_TRUE(fm->dbgSQLArea->isVisible());
    // A button without an action is disabled and says so, never a click that does nothing.
    EXPECT_FALSE(fm->btActiveSQL->isEnabled());
    EXPECT_TRUE(fm->btActiveSQL->toolTip().endsWith("Ni na voljo v tej različici programa"));
    ASSERT_EQ(column(*fm->quSQLArea, "EXEC"), QStringList{"600"});
    fm->quSQLArea->First();
    EXPECT_EQ(fm->meSQL->toPlainText(), sql);
    EXPECT_EQ(fm->fullStatementText(), sql);
    QApplication::clipboard()->clear();
    fm->btClipboard->click();
    EXPECT_EQ(QApplication::clipboard()->text(), sql);

    chooseFile(ctx.currDir + "area.rep");
    fm->btReport->click();
    // The report ends its lines in CR LF while the statement has bare LF inside, so splitting on
    // CR LF leaves the three-line statement as the one element lines[9].
    const QStringList lines = QString::fromLatin1(readAll(ctx.currDir + "area.rep")).split("\r\n");
    ASSERT_GE(lines.size(), 12);
    EXPECT_EQ(lines[0], "Search in text    : %" + marker.toUpper());
    EXPECT_EQ(lines[1], "Executions between: 500 - 700");
    EXPECT_EQ(lines[2], "Loads >           : 0");
    EXPECT_EQ(lines[3], "Sort on           : R_PER_EXEC");
    EXPECT_EQ(lines[4], QString(97, u'#'));
    EXPECT_EQ(lines[6], QString(97, u'#'));
    EXPECT_EQ(lines[7], "");
    const QStringList figures = lines[8].split(" , ");
    ASSERT_EQ(figures.size(), 7) << lines[8].toStdString();
    EXPECT_EQ(figures[0].trimmed(), "600");
    EXPECT_EQ(figures[1].trimmed(), "0");
    // The statement keeps its own line breaks.
    EXPECT_EQ(lines[9], sql);
    EXPECT_EQ(lines[10], QString(84, u'-'));
    // Four lines of conditions, the heading between two rules, a blank line, figures, statement
    // and closing rule make eleven; the twelfth element is the empty text after the final CR LF.
    EXPECT_EQ(lines.size(), 12);   // the last line's end
    // Writing the report must leave the grid on the record it was on.
    EXPECT_EQ(fm->quSQLArea->RecNo(), 1);

    // Limits out of order and a running first execution; the list of all
    // statements by parse calls.
    fm->edSearch->clear();
    fm->edExecFrom->setText("500");
    fm->edExecTo->setText("100");
    fm->edLoads->setText("-3");
    fm->edRPerExec->setText("x");
    fm->cbSort->setCurrentText("PARSE_C");
    fm->btSQLRefresh->click();
    // Bad limits are corrected in the fields without a message: the upper limit 100 is raised to
    // the lower 500, loads of -3 become 10 and the unreadable "x" becomes 0.
    EXPECT_EQ(fm->edExecFrom->text(), "500");
    EXPECT_EQ(fm->edExecTo->text(), "500");
    EXPECT_EQ(fm->edLoads->text(), "10");
    EXPECT_EQ(fm->edRPerExec->text(), "0");
    // The sort goes into a fixed line of the SQL, which also carries the exclusion of internal
    // statements. With chAll checked, the same line holds the order clause alone, so its index
    // must match the query's text.
    EXPECT_EQ(fm->quSQLArea->SQL()[TfmPerfSistem::kSQLAreaOrderLine],
              " and instr(sql_text,'NESTED_TABLE_GET_REFS')=0   order by PARSE_C desc");
    fm->edExecFrom->setText("1");
    fm->edExecTo->setText("");
    fm->edLoads->setText("0");
    fm->edRPerExec->setText("-1");
    fm->chAll->setChecked(true);
    fm->btSQLRefresh->click();
    // An empty upper limit is filled with 99999999, in effect no limit. Loads of 0, unlike -3, are
    // accepted as they are.
    EXPECT_EQ(fm->edExecTo->text(), "99999999");
    EXPECT_EQ(fm->quSQLArea->SQL()[TfmPerfSistem::kSQLAreaOrderLine], "order by PARSE_C desc");
    const QStringList parses = column(*fm->quSQLArea, "PARSE_C");
    ASSERT_GE(parses.size(), 2);
    for (int i = 1; i < parses.size(); ++i)
        EXPECT_GE(number(parses[i - 1]), number(parses[i])) << i;
    // Releasing a moving key in the grid shows the current row's statement.
    fm->quSQLArea->SetRecNo(2);
    QTest::keyRelease(fm->dbgSQLArea, Qt::Key_Down);
    EXPECT_EQ(fm->meSQL->toPlainText(), fm->fullStatementText());
    EXPECT_FALSE(fm->meSQL->toPlainText().isEmpty());
    // The text is emptied so that a rebuild by the next key would be seen. Left does not move to
    // another row, and the field must stay empty.
    fm->meSQL->clear();
    QTest::keyRelease(fm->dbgSQLArea, Qt::Key_Left);
    EXPECT_TRUE(fm->meSQL->toPlainText().isEmpty());

    // Quotes and "%" in the search are only ever a bind.
    fm->edSearch->setText("it's 100%");
    fm->btSQLRefresh->click();
    // The monitor adds one "%" at the end and passes the quote through unchanged, so "it's 100%"
    // arrives as "it's 100%%".
    EXPECT_EQ(fm->quSQLArea->GetVariable("text").toString(), "it's 100%%");
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();

    fm->btFirstQuery->click();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith("FIRST LOAD TIME : 20")) << messages.texts[0].toStdString();
    // Ends the sleep early and takes in its results, so the connection is idle before it is
    // closed.
    sleeper.cancel();
}

TEST_F(PerfTest, BufferCacheAndPgaPages)
{
    super("create table darv.perf_cached as select g as n from generate_series(1, 20000) g");
    // These sessions also supply the users DARV and TAVO_UTIL for the PGA page below; SYSTEM is
    // the fixture's own log-on.
    Session reader(db, "DARV");
    Session other(db, "TAVO_UTIL");
    open();

    // Read often just before: the cache is the instance's, shared with other tests.
    reader.loop("select sum(n) from darv.perf_cached", 5);
    // Owner and factor are set before the page is chosen, because switching to it already runs its
    // query. A factor of 0 lets even a small table through.
    fm->edOwner->setText("DARV");
    fm->edFaktor->setText("0");
    fm->pcPerf->setCurrentWidget(fm->tsDBBlockBuffers);
    EXPECT_EQ(fm->edDBBlockSize->text(), "8192");
    EXPECT_GT(fm->nDBBlockBuffers, 100);
    EXPECT_EQ(fm->edDBBlockBuffers->text(), QString::number(fm->nDBBlockBuffers));
    ASSERT_TRUE(fm->quBH->Locate("OBJECT", "PERF_CACHED"));
    EXPECT_GT(fm->quBH->FieldByName("USED_BUFFERS").AsInteger(), 0);
    EXPECT_EQ(fm->quBH->FieldByName("OBJECT_TYPE").AsString(), "TABLE");
    // Above a share of the cache no table of the test is.
    fm->edFaktor->setText("0,5");
    fm->btBHRefresh->click();
    EXPECT_TRUE(fm->quBH->IsEmpty());
    fm->edFaktor->setText("abc");
    fm->btBHRefresh->click();
    EXPECT_EQ(messages.texts, QStringList{"'abc' is not a valid floating point value"});
    messages.texts.clear();

    // With a threshold of 0 every user listed is above it, so the count over the threshold must
    // equal the number of logged-on users. The later 1000 is above them all and gives 0.
    fm->edNad->setText("0");
    fm->pcPerf->setCurrentWidget(fm->tsPGA);
    const QStringList users = column(*fm->quPGA, "USERNAME");
    EXPECT_TRUE(users.contains("DARV"));
    EXPECT_TRUE(users.contains("TAVO_UTIL"));
    EXPECT_TRUE(users.contains("SYSTEM"));
    EXPECT_EQ(fm->edNadCount->text(), QString::number(users.size()));
    EXPECT_EQ(fm->edPrijavljenih->text(), QString::number(users.size()));
    // Two reads of memory that changes: both sums above 0.
    EXPECT_GT(number(fm->edNadSum->text()), 0);
    EXPECT_GT(number(fm->edPGAMemory->text()), 0);
    EXPECT_TRUE(fm->paPGA->isVisible());
    EXPECT_GT(number(fm->edPGAAggregate->text()), 0);
    EXPECT_GT(number(fm->edPGAMax->text()), 0);
    fm->edNad->setText("1000");
    fm->btPGARefresh->click();
    EXPECT_EQ(fm->edNadCount->text(), "0");
    fm->edNad->setText("1.5");
    fm->btPGARefresh->click();
    EXPECT_EQ(messages.texts, QStringList{"'1.5' is not a valid integer value"});
}

// "Performance" opens the monitor maximised; without a log-on its creation
// fails with the access layer's message and nothing opens.
TEST_F(MonitorTest, PerformanceMenuOpensTheMonitor)
{
    LogonScript script;
    script.queue << as("SYSTEM");
    monitor::TfmMonitor main(TAVO_MON_FILE);
    main.show();
    // The log-on dialog comes up from the event loop after show(), so the test has to let events
    // run until the script has answered it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.shown > 0; }));
    ASSERT_TRUE(main.ctx.osOracle.Connected());
    main.mnPerformance->trigger();
    auto *fm = main.findChild<TfmPerfSistem *>();
    ASSERT_TRUE(fm);
    EXPECT_EQ(fm->windowTitle(), "PERFORMANCE  MONITOR");
    QMdiSubWindow *frame = main.mdiArea->activeSubWindow();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->widget(), fm);
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_TRUE(fm->quSession->Active());
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
    frame->close();
    // Closing the subwindow posts its deletion for later, and outside an event loop it has to be
    // delivered explicitly. Without this the old window could outlive the log-off and count among
    // the subwindows below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    main.mnOdjava->trigger();
    ASSERT_FALSE(main.ctx.osOracle.Connected());
    EXPECT_TRUE(main.mnPerformance->isEnabled());
    // The menu item stays enabled after the log-off, so the failure occurs in the monitor's
    // creation. The count before and after shows that no empty subwindow is left behind, and
    // exactly one message is expected.
    const int before = int(main.mdiArea->subWindowList().size());
    main.mnPerformance->trigger();
    EXPECT_EQ(main.mdiArea->subWindowList().size(), before);
    EXPECT_EQ(messages.texts.size(), 1);
}

} // namespace
