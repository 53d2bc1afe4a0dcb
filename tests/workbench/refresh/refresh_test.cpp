// The table refresh form against the stand-in, opened through the main
// window's command: runs on its second session with the progress pipe,
// commit and rollback, failures, the procedure option and refresh scripts.
#include "common/dialoghooks.h"
#include "oracle/oraclequery.h"
#include "standin_database.h"
#include "tests/oracle/qstring_print.h"
#include "tests/support/refresh_blocks.h"
#include "tests/workbench/run_fixture.h"
#include "tests/workbench/workbench_db.h"
#include "workbench/frame/mainwindow.h"
#include "workbench/refresh/refresh.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include <unistd.h>

using tavo::workbench::TfmRefresh;

namespace tavo::test {

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral("|")).toStdString() << '}';
}

namespace {

class RefreshTest : public RunTest
{
protected:
    void TearDown() override
    {
        common::setFileDialogHook({});
        // The forms go before the main window whose session they use.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TfmRefresh *>(w))
                f->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RunTest::TearDown();
    }

    // The form as the menu item opens it, logged on as DARV.
    TfmRefresh *openForm()
    {
        if (!fm)
            logOn("DARV");
        fm->action("mmRefreshTables")->trigger();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TfmRefresh *>(w); f && f->isVisible() && !m_seen.contains(f)) {
                m_seen << f;
                return f;
            }
        ADD_FAILURE() << "no refresh form";
        return nullptr;
    }

    // Statements as DARV on a session of their own, committed.
    void darv(const QStringList &statements) { execAs("DARV", pw("DARV"), statements); }
    QString superValue(const QString &sql)
    {
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(db.superConninfo().c_str()), &PQfinish);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
        EXPECT_EQ(PQresultStatus(r.get()), PGRES_TUPLES_OK) << PQresultErrorMessage(r.get());
        return PQntuples(r.get()) ? QString::fromUtf8(PQgetvalue(r.get(), 0, 0)) : QString("<no row>");
    }
    // Rows of one table the other lacks, both ways.
    QString difference(const QString &a, const QString &b)
    {
        return superValue(QString("SELECT (SELECT count(*) FROM (TABLE darv.%1 EXCEPT TABLE darv.%2) x) || '/' ||"
                                  " (SELECT count(*) FROM (TABLE darv.%2 EXCEPT TABLE darv.%1) y)")
                              .arg(a, b));
    }

    // RSRC with keys 1..sourceRows; RDST with keys 1..destRows (every third
    // A differs) and extra rows 1000.. the source lacks.
    void makeTables(int sourceRows, int destRows, int extra, bool destANotNull = false, bool sourceANull = false)
    {
        darv({"create table rsrc (k number(6) primary key, a varchar2(20), b number)",
              QString("create table rdst (k number(6) primary key, a varchar2(20)%1, b number)")
                  .arg(destANotNull ? " not null" : ""),
              QString("begin\n"
                      "  for i in 1..%1 loop insert into rsrc values (i, %4, i); end loop;\n"
                      "  for i in 1..%2 loop insert into rdst values (i, case when mod(i, 3) = 0 then 'old' else 'a' || i end, i); end loop;\n"
                      "  for i in 1..%3 loop insert into rdst values (1000 + i, 'gone', 0); end loop;\n"
                      "end;")
                  .arg(sourceRows)
                  .arg(destRows)
                  .arg(extra)
                  .arg(sourceANull ? "null" : "'a' || i")});
    }

    // Source RSRC, destination RDST, both of DARV; the columns loaded.
    static void chooseTables(TfmRefresh *f, const QString &source = "RSRC", const QString &dest = "RDST")
    {
        f->cbUserSource->setEditText("DARV");
        f->cbUserDest->setEditText("DARV");
        f->cbTableDest->setEditText(dest);
        QSignalSpy loaded(f->tmColumns, &QTimer::timeout);
        f->cbTableSource->setEditText(source);
        ASSERT_TRUE(loaded.wait(5000));
    }
    static void clickMark(TfmRefresh *f, const QString &column)
    {
        for (int r = 0; r < f->sgSelCol->rowCount(); ++r)
            if (f->sgSelCol->item(r, 1)->text() == column) {
                const QRect cell = f->sgSelCol->visualItemRect(f->sgSelCol->item(r, 0));
                QTest::mouseClick(f->sgSelCol->viewport(), Qt::LeftButton, {}, cell.center());
                return;
            }
        ADD_FAILURE() << "no column " << column.toStdString();
    }
    // Starts a run and records the counter while the state says RUNNING.
    // duringRun, when given, is called once at the first counter shown.
    static QStringList startRecording(TfmRefresh *f, const std::function<void()> &duringRun = {})
    {
        QStringList seen;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (f->laStatus->text() == "RUNNING" && !f->laCounter->text().isEmpty() &&
                (seen.isEmpty() || seen.last() != f->laCounter->text())) {
                if (seen.isEmpty() && duringRun)
                    duringRun();
                seen << f->laCounter->text();
            }
        });
        probe.start(0);
        f->btRefresh->click();
        return seen;
    }
    static QStringList totals(TfmRefresh *f)
    {
        return {f->laStatus->text(), f->laCounter->text(), f->laUpdated->text(), f->laInserted->text(),
                f->laDeleted->text()};
    }

    QList<TfmRefresh *> m_seen;
};

TEST_F(RefreshTest, StartRunsOnTheSecondSessionWithProgressThenCommits)
{
    makeTables(250, 150, 21);
    TfmRefresh *f = openForm();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), "Refresh Tables");
    EXPECT_FALSE(f->btCommit->isEnabled());
    EXPECT_TRUE(f->cbUserSource->findText("DARV") >= 0);
    chooseTables(f);
    // The key comes from the source's primary key, the types alongside.
    ASSERT_EQ(f->lbUnique->count(), 1);
    EXPECT_EQ(f->lbUnique->item(0)->text(), "K NUMBER");
    EXPECT_EQ(f->sgSelCol->rowCount(), 3);
    clickMark(f, "A");
    f->cbDelete->setChecked(true);

    // While it runs, no second start, script or exit gets through.
    bool refused = false;
    const QStringList progress = startRecording(f, [&] {
        const bool buttonsOff = !f->btRefresh->isEnabled() && !f->btSkript->isEnabled() &&
                                !f->btRunSkript->isEnabled() && !f->btExit->isEnabled();
        common::setFileDialogHook([](const common::FileDialogRequest &) -> QString {
            ADD_FAILURE() << "a script was asked for during a run";
            return {};
        });
        f->btRefreshClick();
        f->btSkriptClick();
        f->btRunSkriptClick();
        f->close();
        refused = buttonsOff && f->isVisible() && f->laStatus->text() == "RUNNING";
    });
    EXPECT_TRUE(refused);
    EXPECT_TRUE(progress.contains("101")) << progress.join(',').toStdString();
    // 250 source rows, then 150 + 100 + 21 destination rows in the delete pass.
    EXPECT_EQ(totals(f), (QStringList{"ENDED", "521", "50", "100", "21"}));
    EXPECT_EQ(f->pcRefresh->currentWidget(), f->tsRefresh);
    EXPECT_TRUE(f->meErr->toPlainText().isEmpty()) << f->meErr->toPlainText().toStdString();
    EXPECT_TRUE(f->meBlock->toPlainText().startsWith("DECLARE\n"));
    // Another session did it: the main one still sees the old rows.
    EXPECT_NE(f->osOracleThread->SessionId(), fm->ctx.osOracle.SessionId());
    EXPECT_EQ(value(fm->ctx.osOracle, "select count(*) from rdst where a = 'old' or k > 1000"), "71");
    ASSERT_TRUE(f->btCommit->isEnabled());
    f->btCommit->click();
    EXPECT_EQ(difference("rsrc", "rdst"), "0/0");
    EXPECT_EQ(totals(f), (QStringList{"", "", "", "", ""}));
    EXPECT_FALSE(f->btCommit->isEnabled());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(RefreshTest, ProgramEndBreaksTheRunOffAndClosesTheFormAfterIt)
{
    makeTables(3000, 0, 0);
    TfmRefresh *f = openForm();
    chooseTables(f);
    QPointer<TfmRefresh> form(f);
    startRecording(f, [&] {
        fm->close();
        ASSERT_TRUE(fm->formClosed);
        f->close();
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return form.isNull();
        },
        5000));
    // Broken off mid-way: nothing of it stays.
    EXPECT_EQ(superValue("SELECT count(*) FROM darv.rdst"), "0");
}

TEST_F(RefreshTest, RollbackRestoresTheDestinationAndClearsTheState)
{
    makeTables(120, 100, 5);
    TfmRefresh *f = openForm();
    chooseTables(f);
    f->cbDelete->setChecked(true);
    f->btRefresh->click();
    EXPECT_EQ(f->laStatus->text(), "ENDED");
    EXPECT_EQ(f->laInserted->text(), "20");
    ASSERT_TRUE(f->btRollback->isEnabled());
    f->btRollback->click();
    EXPECT_EQ(totals(f), (QStringList{"", "", "", "", ""}));
    EXPECT_FALSE(f->btRollback->isEnabled());
    EXPECT_EQ(superValue("SELECT count(*) || '/' || count(*) FILTER (WHERE a = 'old') FROM darv.rdst"), "105/33");
}

TEST_F(RefreshTest, ExitLogsTheSecondSessionOffWhichCommitsTheRun)
{
    makeTables(120, 100, 5);
    TfmRefresh *f = openForm();
    chooseTables(f);
    f->cbDelete->setChecked(true);
    f->btRefresh->click();
    EXPECT_EQ(f->laStatus->text(), "ENDED");
    ASSERT_TRUE(f->btCommit->isEnabled());
    // Neither committed nor rolled back: others still see the old rows.
    const QString rows = "SELECT count(*) || '/' || count(*) FILTER (WHERE a = 'gone') FROM darv.rdst";
    EXPECT_EQ(superValue(rows), "105/5");
    QPointer<TfmRefresh> form(f);
    f->btExit->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(form.isNull());
    EXPECT_EQ(superValue(rows), "120/0");
}

TEST_F(RefreshTest, SmallRunWithoutDeletesSendsOnlyTheEndTotals)
{
    makeTables(60, 30, 0);
    TfmRefresh *f = openForm();
    chooseTables(f);
    QStringList progress = startRecording(f);
    EXPECT_EQ(totals(f), (QStringList{"ENDED", "60", "30", "30", "0"}));
    // Only the end message's counter shows while the state still says RUNNING.
    progress.removeAll("60");
    EXPECT_TRUE(progress.isEmpty()) << progress.join(',').toStdString();
}

TEST_F(RefreshTest, FailedInsertsAreListedAndTheRunStillEnds)
{
    // Row 1 is there and gets its B; rows 2..7 lack the A the destination
    // requires.
    makeTables(7, 1, 0, /*destANotNull=*/true, /*sourceANull=*/true);
    superExec("UPDATE darv.rdst SET b = 0");
    TfmRefresh *f = openForm();
    chooseTables(f);
    clickMark(f, "B");
    f->btRefresh->click();
    EXPECT_EQ(totals(f), (QStringList{"ENDED", "7", "1", "0", "0"}));
    EXPECT_EQ(f->pcRefresh->currentWidget(), f->tsErrors);
    const QString errors = f->meErr->toPlainText();
    EXPECT_EQ(errors.count("ERROR ON INSERTING:   "), 6) << errors.toStdString();
    EXPECT_TRUE(errors.startsWith("ERROR ON INSERTING:   2\n    ORA-01400")) << errors.toStdString();
}

TEST_F(RefreshTest, LockedDestinationEndsAtOnceWithTheBusyError)
{
    makeTables(5, 5, 0);
    TfmRefresh *f = openForm();
    chooseTables(f);
    std::unique_ptr<PGconn, decltype(&PQfinish)> other(PQconnectdb(db.superConninfo().c_str()), &PQfinish);
    PQclear(PQexec(other.get(), "BEGIN; LOCK TABLE darv.rdst IN EXCLUSIVE MODE"));
    f->btRefresh->click();
    PQclear(PQexec(other.get(), "ROLLBACK"));
    EXPECT_EQ(f->laStatus->text(), "ERROR");
    EXPECT_EQ(f->pcRefresh->currentWidget(), f->tsErrors);
    const QString errors = f->meErr->toPlainText();
    EXPECT_TRUE(errors.startsWith("ERROR ON REFRESHING TABLE RDST\n" + QString(37, '-') + "\nORA-00054"))
        << errors.toStdString();
}

TEST_F(RefreshTest, ProcedureRunCreatesItAndEndsWithoutMessages)
{
    makeTables(5, 0, 0);
    TfmRefresh *f = openForm();
    chooseTables(f);
    f->pcRefresh->setCurrentWidget(f->tsOptions);
    f->cbProc->click();
    EXPECT_TRUE(f->edProcedure->isVisible());
    f->edProcedure->setText("REFRESH_RDST");
    f->btRefresh->click();
    EXPECT_EQ(f->laStatus->text(), "ENDED");
    EXPECT_EQ(f->laCounter->text(), "");
    EXPECT_EQ(value(fm->ctx.osOracle, "select status from user_objects where object_name = 'REFRESH_RDST'"), "VALID");
    EXPECT_EQ(superValue("SELECT count(*) FROM darv.rdst"), "0");
}

TEST_F(RefreshTest, CreateWritesTheTextAndBadNamesStopIt)
{
    darv({"create table rdst (k number(6) primary key, a varchar2(20), b number)",
          "create table rsrc (k number(6), a varchar2(20), b number)", "create sequence rdst_seq"});
    TfmRefresh *f = openForm();
    chooseTables(f);
    // No primary key on the source: the key comes by dragging a column.
    EXPECT_EQ(f->lbUnique->count(), 0);
    QMimeData *data = f->columnDragData(0);
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(f->lbUnique->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(f->lbUnique->palette().color(QPalette::Base), QColor(Qt::white));
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(f->lbUnique->viewport(), &drop);
    EXPECT_EQ(f->lbUnique->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
    ASSERT_EQ(f->lbUnique->count(), 1);
    EXPECT_EQ(f->lbUnique->item(0)->text(), "K NUMBER");
    // The sequence option finds the destination's sequence; its field by drag.
    f->pcRefresh->setCurrentWidget(f->tsOptions);
    f->cbSequence->click();
    EXPECT_TRUE(f->paSequence->isVisible());
    EXPECT_EQ(f->cbSeqName->currentText(), "RDST_SEQ");
    QDragEnterEvent enterField(QPoint(1, 1), Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(f->edSeqField, &enterField);
    QDropEvent toField(QPointF(1, 1), Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(f->edSeqField, &toField);
    EXPECT_EQ(f->lbUnique->count(), 1);
    EXPECT_EQ(f->edSeqField->text(), "K");
    delete data;

    f->btSkript->click();
    EXPECT_EQ(f->pcRefresh->currentWidget(), f->tsSQLBlock) << messages.join('|').toStdString();
    const QString block = f->meBlock->toPlainText();
    EXPECT_TRUE(block.contains("       iSeq:=f_getSequence;\n")) << block.toStdString();
    EXPECT_TRUE(block.contains("     (iSeq,rS.A,rS.B);")) << block.toStdString();
    EXPECT_TRUE(block.contains("  PROCEDURE f_error(type CHAR,cont CHAR) IS\n")) << block.toStdString();
    EXPECT_EQ(f->laStatus->text(), "");
    EXPECT_EQ(superValue("SELECT count(*) FROM darv.rdst"), "0");

    // A name that is not one is refused before anything is written or run.
    f->meBlock->clear();
    f->cbUserSource->setEditText("DARV;X");
    f->btRefresh->click();
    EXPECT_EQ(messages, QStringList{"Not a valid name: DARV;X"}) << messages.join('|').toStdString();
    f->cbUserSource->setEditText("DARV");
    f->lbUnique->item(0)->setText("K' NUMBER");
    messages.clear();
    f->btSkript->click();
    EXPECT_EQ(messages, QStringList{"Not a valid name: K'"}) << messages.join('|').toStdString();
    EXPECT_EQ(f->laStatus->text(), "");
    EXPECT_TRUE(f->meBlock->toPlainText().isEmpty());
    // Double click removes the entry; without a key nothing is generated.
    f->lbUnique->setCurrentRow(0);
    emit f->lbUnique->itemDoubleClicked(f->lbUnique->item(0));
    EXPECT_EQ(f->lbUnique->count(), 0);
    messages.clear();
    f->btSkript->click();
    EXPECT_EQ(messages, (QStringList{"Primary key on destination table is missing", "Data is Missing !"}));
}

// Link text goes into the owner and table lists' queries after "@" only
// when it is a name: anything else is refused with the generator's message
// and no statement carrying it reaches the server.
TEST_F(RefreshTest, ALinkThatIsNotANameIsRefusedBeforeAnyStatement)
{
    darv({"create table x (a number)", "insert into x values (1)"});
    TfmRefresh *f = openForm();
    const QString typed[] = {"NOLINK; delete from x", "NOLINK where 1=0 union select 'x' from dual --"};
    const QString owners[] = {"DARV", "SYSTEM"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(typed[i].toStdString());
        messages.clear();
        f->cbDBLDest->setEditText(typed[i]);
        EXPECT_EQ(messages, QStringList{"Not a valid name: " + typed[i]});
        EXPECT_EQ(f->cbUserSource->count(), 0);
        // The destination owner's tables are listed over the same link.
        messages.clear();
        f->cbUserDest->setEditText(owners[i]);
        EXPECT_EQ(messages, QStringList{"Not a valid name: " + typed[i]});
    }
    EXPECT_EQ(superValue("SELECT count(*) FROM darv.x"), "1");
    EXPECT_EQ(superValue("SELECT count(*) FROM pgss.pg_stat_statements WHERE query ILIKE '%nolink%'"), "0");

    // Without a link the local owners and tables are listed again.
    messages.clear();
    f->cbDBLDest->setEditText("");
    f->cbUserDest->setEditText("DARV");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_GE(f->cbUserSource->findText("DARV"), 0);
    EXPECT_GE(f->cbTableDest->findText("X"), 0);
}

// The choices of the translator's refresh block test, made in the form: it
// writes exactly that block, and runs it.
TEST_F(RefreshTest, FormWritesAndRunsTheTranslatorsBlock)
{
    darv({"create table rsrc (k1 number(5), k2 varchar2(10), a varchar2(20), b number, id number)",
          "create table rdst (k1 number(5), k2 varchar2(10), a varchar2(20) not null, b number, id number,"
          " constraint rdst_uk unique (k1, k2))",
          "create sequence rdst_seq start with 500 nocache",
          "begin insert into rsrc values (1, 'a', 'x1', 10, null); insert into rsrc values (1, 'b', 'y', 20, null);"
          " insert into rsrc values (2, 'a', 'new', 30, null); insert into rsrc values (3, 'z', null, 40, null);"
          " insert into rdst values (1, 'a', 'old', 1, 7); insert into rdst values (1, 'b', 'y', 20, 8);"
          " insert into rdst values (9, 'q', 'gone', 0, 9); end;"});
    TfmRefresh *f = openForm();
    chooseTables(f);
    for (int row : {0, 1}) {
        std::unique_ptr<QMimeData> data(f->columnDragData(row));
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(f->lbUnique->viewport(), &enter);
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(f->lbUnique->viewport(), &drop);
    }
    f->cbDelete->setChecked(true);
    f->pcRefresh->setCurrentWidget(f->tsOptions);
    f->cbPipe->setChecked(true);
    f->cbSequence->click();
    f->edSeqField->setText("ID");
    f->cbSeqName->setEditText("DARV.RDST_SEQ");
    f->btSkript->click();
    EXPECT_EQ((f->quDyn->SQL().join('\n') + '\n').toStdString(), kRefreshBlockPipe);
    EXPECT_EQ(f->meBlock->toPlainText(), QString::fromLatin1(kRefreshBlockPipe).replace("\r\n", "\n").chopped(1));

    f->btRefresh->click();
    EXPECT_EQ(totals(f), (QStringList{"ENDED", "8", "2", "1", "1"}));
    EXPECT_TRUE(f->meErr->toPlainText().startsWith("ERROR ON INSERTING:   3  z\n    ORA-01400"))
        << f->meErr->toPlainText().toStdString();
    f->btCommit->click();
    EXPECT_EQ(superValue("SELECT string_agg(k1 || k2 || ':' || a || ':' || b || ':' || id, ' ' ORDER BY k1, k2) FROM darv.rdst"),
              "1a:x1:10:7 1b:y:20:8 2a:new:30:500");
}

// Tables with columns of their own. Section one brings T1D's marked column A
// in line and commits; section two leaves its rows to the next section, which
// fails on a missing table and rolls them back with its own; section three runs
// and commits; a section without a destination table is refused; the last one
// is never closed.
const char *const kScript = "#first, lower case\r\n"
                            "owners=darv\r\n"
                            "tables=t1d\r\n"
                            "ownerd=darv\r\n"
                            "tabled=t1s\r\n"
                            "fields=a\r\n"
                            "unique=k number\r\n"
                            "sequence=nothing\r\n"
                            "commit=true\r\n"
                            "#left open\r\n"
                            "OWNERS=DARV\r\n"
                            "TABLES=T4D\r\n"
                            "OWNERD=DARV\r\n"
                            "TABLED=T1S\r\n"
                            "COMMIT=FALSE\r\n"
                            "#missing table\r\n"
                            "OWNERS=DARV\r\n"
                            "TABLES=NOSUCH\r\n"
                            "OWNERD=DARV\r\n"
                            "TABLED=T1S\r\n"
                            "COMMIT=TRUE\r\n"
                            "#second\r\n"
                            "OWNERS=DARV\r\n"
                            "TABLES=T2D\r\n"
                            "OWNERD=DARV\r\n"
                            "TABLED=T2S\r\n"
                            "UNIQUE=ID NUMBER\r\n"
                            "SEQUENCE=SEQCOL  ,  T2_SEQ\r\n"
                            "#no destination table\r\n"
                            "OWNERS=DARV\r\n"
                            "OWNERD=DARV\r\n"
                            "TABLED=T1S\r\n"
                            "#\r\n"
                            "OWNERS=DARV\r\n"
                            "TABLES=T3D\r\n"
                            "OWNERD=DARV\r\n"
                            "TABLED=T1S\r\n";

class RefreshScriptTest : public RefreshTest
{
protected:
    void SetUp() override
    {
        RefreshTest::SetUp();
        darv({"create table t1s (k number primary key, a varchar2(10), b varchar2(10))",
              "create table t1d (k number, a varchar2(10), b varchar2(10))",
              "create table t3d (k number, a varchar2(10))", "create table t4d (k number, a varchar2(10), b varchar2(10))",
              "create table t2s (id number primary key, name varchar2(10), seqcol number)",
              "create table t2d (id number, name varchar2(10), seqcol number)", "create sequence t2_seq start with 900",
              "begin for i in 1..4 loop insert into t1s values (i, 'x' || i, 'b' || i);"
              " insert into t2s values (i, 'n' || i, null); end loop;"
              // Row 1 differs in the marked A and the unmarked B, row 2 in B only.
              " insert into t1d values (1, 'old', 'keep'); insert into t1d values (2, 'x2', 'keep'); end;"});
        ASSERT_TRUE(QDir(home()).mkpath("Rfs"));
        writeFile(home() + "/Rfs/THREE.RFS", kScript);
    }
    void expectScriptOutcome(TfmRefresh *f)
    {
        // Only the marked column is tested and set; new rows come whole.
        EXPECT_EQ(superValue("SELECT string_agg(k || a || b, ',' ORDER BY k) FROM darv.t1d"),
                  "1x1keep,2x2keep,3x3b3,4x4b4");
        // The failed section's rollback took the rows the section before it left open.
        EXPECT_EQ(superValue("SELECT count(*) FROM darv.t4d"), "0");
        EXPECT_EQ(superValue("SELECT string_agg(id || name || seqcol, ',' ORDER BY id) FROM darv.t2d"),
                  "1n1900,2n2901,3n3902,4n4903");
        EXPECT_EQ(superValue("SELECT count(*) FROM darv.t3d"), "0");
        EXPECT_EQ(messages, QStringList{"Data is Missing !"});
        EXPECT_TRUE(f->cbSequence->isChecked());
        EXPECT_EQ(f->edSeqField->text(), "SEQCOL");
        EXPECT_EQ(f->cbSeqName->currentText(), "T2_SEQ");
        EXPECT_TRUE(f->pcRefresh->isTabVisible(f->pcRefresh->indexOf(f->tsScriptErrors)));
        EXPECT_EQ(f->pcRefresh->currentWidget(), f->tsScriptErrors);
        EXPECT_EQ(f->meScriptErr->toPlainText(), "ERROR ON REFRESHING TABLE : NOSUCH");
        EXPECT_TRUE(f->meErr->toPlainText().contains("ERROR ON REFRESHING TABLE NOSUCH\n")) << f->meErr->toPlainText().toStdString();
        EXPECT_FALSE(f->btCommit->isEnabled());
    }
};

TEST_F(RefreshScriptTest, RunSkriptRunsEverySectionOnItsOwnTable)
{
    TfmRefresh *f = openForm();
    fm->ctx.currentRefreshDir = home();
    QString askedIn;
    common::setFileDialogHook([&](const common::FileDialogRequest &r) {
        askedIn = r.directory;
        EXPECT_EQ(r.defaultSuffix, "RFS");
        return home() + "/Rfs/THREE.RFS";
    });
    f->btRunSkript->click();
    EXPECT_EQ(askedIn, home());
    EXPECT_EQ(fm->ctx.currentRefreshDir, home() + "/Rfs/");
    expectScriptOutcome(f);
    // Section one marked A of its own table.
    EXPECT_TRUE(f->runScript);
}

TEST_F(RefreshScriptTest, RefreshCommandRunsTheScriptWhileTheFormIsCreated)
{
    start({"REFRESH", "C:\\RFS\\THREE.RFS"});
    TfmRefresh *f = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<TfmRefresh *>(w); r && r->isVisible())
            f = r;
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->runSkripta.isEmpty());
    expectScriptOutcome(f);
}

// A script's link is the link box's text: one that is not a name is refused
// as typed text is, and neither the lists nor the section's block carry it.
TEST_F(RefreshScriptTest, AScriptsLinkThatIsNotANameRunsNothing)
{
    darv({"create table x (a number)", "insert into x values (1)"});
    writeFile(home() + "/Rfs/LINK.RFS", "#link\r\nOWNERS=DARV\r\nTABLES=T1D\r\nDBLD=NOLINK; delete from x\r\n"
                                        "OWNERD=DARV\r\nTABLED=T1S\r\nUNIQUE=K NUMBER\r\n#\r\n");
    TfmRefresh *f = openForm();
    common::setFileDialogHook([&](const common::FileDialogRequest &) { return home() + "/Rfs/LINK.RFS"; });
    f->btRunSkript->click();
    ASSERT_FALSE(messages.isEmpty());
    for (const QString &m : std::as_const(messages))
        EXPECT_EQ(m, "Not a valid name: NOLINK; DELETE FROM X");
    EXPECT_EQ(superValue("SELECT count(*) FROM darv.x"), "1");
    EXPECT_EQ(superValue("SELECT string_agg(k || a || b, ',' ORDER BY k) FROM darv.t1d"), "1oldkeep,2x2keep");
    EXPECT_EQ(superValue("SELECT count(*) FROM pgss.pg_stat_statements WHERE query ILIKE '%nolink%'"), "0");
}

TEST_F(RefreshScriptTest, UnreadableScriptRunsNothing)
{
    start({"REFRESH", "C:\\RFS\\MISSING.RFS"});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Cannot open file ")) << messages[0].toStdString();
    EXPECT_EQ(superValue("SELECT string_agg(k || a || b, ',' ORDER BY k) FROM darv.t1d"), "1oldkeep,2x2keep");
}

} // namespace
} // namespace tavo::test
