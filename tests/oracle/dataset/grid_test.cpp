// The grid model over a dataset: rows on demand as the view scrolls, edits through the
// dataset, the row indicator.
#include "dataset_fixture.h"
#include "oracle/dataset/oracledatamodel.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace tavo::ora;

namespace tavo::test {
namespace {

// Checks that a grid model and a dataset stay in step over live queries. The tests open a dataset
// under a TOracleDataModel, then act from one side, by navigating or editing the dataset or by
// scrolling and typing in the view, and read the result from the other. The model is built before
// Open, so it sees the dataset's opening as well as its later changes. Where followView is called,
// the view's current index and the dataset's current row drive each other. Stored values are read
// back with superValue, which tells an edit held in the dataset from one that was posted.
class GridTest : public DataSetTest {};

TEST_F(GridTest, ShowsFirstRowsFromTheReadBufferAndFetchesTheRestWhenScrolledToTheEnd)
{
    makeLongTable(100000);
    auto ds = dataSet("select id, name from ds_long order by id");
    ds->SetReadBuffer(60);
    TOracleDataModel model(ds.get());
    QTableView view;
    view.setModel(&model);
    view.resize(400, 300);
    view.show();
    ds->Open();
    QApplication::processEvents();

    // Both counts cover the rows fetched so far, not the 100000 in the table: opening reads one
    // buffer of 60, and canFetchMore tells the view that there is more.
    EXPECT_EQ(ds->RecordCount(), 60);
    EXPECT_EQ(model.rowCount(), 60);
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "ID");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "row 1");
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));

    // Each time the view reaches the bottom it asks for the next block.
    int scrolls = 0;
    // The bound on scrolls turns a view that stops getting rows into a failed test instead of an
    // endless loop.
    while (model.canFetchMore(QModelIndex()) && scrolls < 1000) {
        view.scrollToBottom();
        QApplication::processEvents();
        ++scrolls;
    }
    EXPECT_EQ(model.rowCount(), 100000);
    EXPECT_EQ(ds->RecordCount(), 100000);
    // With blocks fixed at 60 rows, the remaining 99940 rows would need 1666 blocks, so a count
    // below 100 shows the growth.
    EXPECT_LT(scrolls, 100);   // blocks grow: a long query costs few round trips
    EXPECT_EQ(model.data(model.index(99999, 1)).toString(), "row 100000");
}

TEST_F(GridTest, BackgroundFetchFillsTheGridWhileTheSessionStaysUsable)
{
    makeLongTable(100000);
    auto ds = dataSet("select id, name from ds_long order by id");
    ds->SetReadBuffer(50);
    ds->SetBackgroundFetch(true);
    TOracleDataModel model(ds.get());
    QSignalSpy finished(ds.get(), &TOracleDataSet::fetchFinished);
    ds->Open();
    // At least 50, not exactly 50: the loader may already have added rows by the time Open
    // returns.
    EXPECT_GE(model.rowCount(), 50);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "row 1");

    // The session takes other calls meanwhile; they wait at most for one block.
    EXPECT_EQ(value(*session, "select count(*) from ds_dept"), "3");
    ds->Next();
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 2);

    // wait() sees only a signal that arrives while it runs. If the fetch ended before this line,
    // it times out and returns false, and the count of 1 then shows that the signal had come.
    ASSERT_TRUE(finished.wait(20000) || finished.count() == 1);
    EXPECT_FALSE(ds->Fetching());
    EXPECT_TRUE(ds->AllRecordsFetched());
    EXPECT_EQ(model.rowCount(), 100000);
    EXPECT_EQ(ds->RecordCount(), 100000);
    // Rows 49 and 50 lie on either side of the seam between the first buffer of 50 and the
    // loader's rows; a lost or doubled row there would shift the IDs that follow. Row 99999 must
    // hold ID 100000.
    for (int row : {49, 50, 51, 12345, 99999})
        EXPECT_EQ(model.data(model.index(row, 0)).toString(), QString::number(row + 1));
}

TEST_F(GridTest, BackgroundFetchYieldsToNavigationAndClose)
{
    makeLongTable(100000);
    // Each round opens a fresh dataset with its own loader: round 0 navigates while it may still
    // be running, round 1 closes under it.
    for (int round = 0; round < 2; ++round) {
        auto ds = dataSet("select id from ds_long order by id");
        ds->SetReadBuffer(20);
        ds->SetBackgroundFetch(true);
        ds->Open();
        if (round == 0) {
            ds->Last();   // waits for the loader's rows, in order
            EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 100000);
            EXPECT_EQ(ds->RecordCount(), 100000);
        } else {
            ds->Close();   // stops the loader; the session goes on
            EXPECT_FALSE(ds->Fetching());
            EXPECT_EQ(value(*session, "select count(*) from ds_long"), "100000");
        }
    }
}

TEST_F(GridTest, IndicatorFollowsTheCurrentRowAndState)
{
    auto ds = dataSet("select rowid, d.* from ds_dept d order by deptno");
    TOracleDataModel model(ds.get());
    ds->Open();
    EXPECT_EQ(model.columnCount(), 2);   // the ROWID is no column
    // The indicator is read through the vertical header under a role of its own, one value for
    // each row.
    auto indicator = [&](int row) { return model.headerData(row, Qt::Vertical, TOracleDataModel::IndicatorRole).toInt(); };
    EXPECT_EQ(indicator(0), TOracleDataModel::inCurrent);
    EXPECT_EQ(indicator(1), TOracleDataModel::inNone);
    ds->Next();
    EXPECT_EQ(indicator(0), TOracleDataModel::inNone);
    EXPECT_EQ(indicator(1), TOracleDataModel::inCurrent);
    ds->Edit();
    EXPECT_EQ(indicator(1), TOracleDataModel::inEdit);
    ds->Cancel();
    ds->Insert();
    // The three departments plus the new row, which takes position 1 and pushes RESEARCH down to 2
    // until the cancel.
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(indicator(1), TOracleDataModel::inInsert);
    ds->Cancel();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "RESEARCH");

    // Choosing a row below an untouched new row lands on the row chosen.
    ds->First();
    // Inserting at row 0 moves SALES from row 2 to row 3. MoveTo(3) drops the untouched row, which
    // leaves rows 0 to 2, so the target has to be shifted back to 2 to stay on SALES.
    ds->Insert();
    ASSERT_EQ(model.data(model.index(3, 1)).toString(), "SALES");
    ds->MoveTo(3);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(ds->FieldByName("DNAME").AsString(), "SALES");
}

// A view that follows the dataset: a cancelled insert goes back to the row it was
// started on, in the dataset and in the view, wherever that row is.
TEST_F(GridTest, CancelledInsertReturnsToItsRowInAFollowingView)
{
    auto ds = dataSet("select rowid, d.* from ds_dept d order by deptno");
    TOracleDataModel model(ds.get());
    QTableView view;
    view.setModel(&model);
    model.followView(&view);
    ds->Open();
    // The first, middle and last of the three rows, since the neighbours a cancel could wrongly
    // land on differ at the ends.
    for (int start : {0, 1, 2}) {
        ds->MoveTo(start);
        const QString name = ds->FieldByName("DNAME").AsString();
        ds->Insert();
        ASSERT_EQ(view.currentIndex().row(), start);
        ds->Cancel();
        EXPECT_EQ(ds->CurrentRow(), start);
        EXPECT_EQ(ds->FieldByName("DNAME").AsString(), name);
        EXPECT_EQ(view.currentIndex().row(), start);
        EXPECT_EQ(model.rowCount(), 3);
    }
}

// Types text into a cell through the view's own editor and commits it with Enter.
void typeIntoCell(QTableView &view, const QModelIndex &index, const QString &text)
{
    // In a following view this also moves the dataset, so an edit pending on another row is posted
    // before the editor opens.
    view.setCurrentIndex(index);
    view.edit(index);
    QLineEdit *editor = nullptr;
    for (QLineEdit *e : view.viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            editor = e;   // closed editors linger until deleted
    // A fatal assertion leaves only this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();   // the delegate commits from the event loop
}

TEST_F(GridTest, EditingThroughTheGridPostsByRowIdAndASecondEditWorks)
{
    auto ds = dataSet("select rowid, e.empno, e.ename, e.sal from ds_emp e order by empno");
    TOracleDataModel model(ds.get());
    QTableView view;
    view.setModel(&model);
    model.followView(&view);
    view.show();
    ds->Open();
    QApplication::processEvents();
    ASSERT_EQ(model.headerData(2, Qt::Horizontal).toString(), "SAL");
    EXPECT_TRUE(model.flags(model.index(1, 2)) & Qt::ItemIsEditable);

    // Column 2 is SAL because the ROWID takes no column: EMPNO is 0, ENAME 1 and SAL 2. Row 1 is
    // employee 7499.
    typeIntoCell(view, model.index(1, 2), "1999");
    EXPECT_EQ(model.lastError(), QString());
    EXPECT_EQ(ds->State(), dsEdit);
    // RecNo counts from 1 while model rows and CurrentRow count from 0, so model row 1 is record
    // 2.
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Vertical, TOracleDataModel::IndicatorRole).toInt(), TOracleDataModel::inEdit);
    // Committing the cell editor only changes the dataset's copy of the row; the table keeps
    // 1600.50 until the post.
    EXPECT_EQ(superValue("select sal from darv.ds_emp where empno = 7499"), "1600.50");

    // Moving to another row in the grid posts the edit.
    view.setCurrentIndex(model.index(3, 0));
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->RecNo(), 4);
    EXPECT_EQ(superValue("select sal from darv.ds_emp where empno = 7499"), "1999.00");

    // The same row again: its new ROWID was read back with the post.
    typeIntoCell(view, model.index(1, 1), "ALLENSON");
    EXPECT_EQ(ds->RecNo(), 2);
    ds->Post();
    // Joined to text the salary reads 1999, without the decimals that the plain column showed
    // above.
    EXPECT_EQ(superValue("select ename || ' ' || sal from darv.ds_emp where empno = 7499"), "ALLENSON 1999");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "ALLENSON");
}

TEST_F(GridTest, RefusedPostKeepsTheGridOnTheEditedRow)
{
    auto ds = dataSet("select rowid, e.empno, e.ename, e.sal from ds_emp e order by empno");
    TOracleDataModel model(ds.get());
    QTableView view;
    view.setModel(&model);
    model.followView(&view);
    QStringList errors;
    QObject::connect(&model, &TOracleDataModel::errorOccurred, [&](const QString &m) { errors << m; });
    view.show();
    ds->Open();
    // A negative salary breaks a check constraint, so the value is accepted in the cell and
    // refused only by the server at the post.
    typeIntoCell(view, model.index(0, 2), "-1");
    // The move to row 2 triggers the post. When that fails, the dataset stays on record 1 and the
    // view has to be brought back to row 0, or the two would show different current rows.
    view.setCurrentIndex(model.index(2, 2));
    QApplication::processEvents();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("ORA-02290"));
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(view.currentIndex().row(), 0);
    // The refused value stays in the cell for correction, while the table still holds 800.00.
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "-1");
    EXPECT_EQ(superValue("select sal from darv.ds_emp where empno = 7369"), "800.00");
}

TEST_F(GridTest, HiddenFieldsAndDisabledControls)
{
    auto ds = dataSet("select rowid, e.empno, e.ename, e.sal from ds_emp e order by empno");
    TOracleDataModel model(ds.get());
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    ds->Open();
    ds->FieldByName("EMPNO").SetVisible(false);
    ds->FieldByName("ENAME").SetDisplayLabel("Name");
    // Four selected fields less the ROWID and the hidden EMPNO leave ENAME and SAL, so ENAME moves
    // up to column 0.
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(ds->FieldByName("ENAME").DisplayWidth(), 30);
    ds->Close();
    ds->Open();   // field settings outlive a reopen
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Name");

    QList<int> movedTo;
    QObject::connect(ds.get(), &TOracleDataSet::currentChanged, [&](int row) { movedTo << row; });
    // Opening and changing field settings may already have reset the model, so only the difference
    // from here on counts.
    const int before = resets;
    ds->DisableControls();
    ds->Last();
    ds->First();
    EXPECT_TRUE(movedTo.isEmpty());
    EXPECT_EQ(resets, before);
    // Moves made while controls were disabled are not replayed one by one; a single reset brings
    // the model up to date.
    ds->EnableControls();
    EXPECT_EQ(resets, before + 1);
    EXPECT_EQ(model.rowCount(), 6);
}

TEST_F(GridTest, ReadOnlyDatasetGivesNoEditableCells)
{
    // The ROWID is selected, as in the tests that edit departments, so the read-only setting is
    // what refuses the change here.
    auto ds = dataSet("select rowid, d.* from ds_dept d");
    ds->SetReadOnly(true);
    TOracleDataModel model(ds.get());
    ds->Open();
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    // The refusal must come before the dataset enters edit state, which the State check below
    // confirms.
    EXPECT_FALSE(model.setData(model.index(0, 1), "X"));
    EXPECT_EQ(ds->State(), dsBrowse);
}

} // namespace
} // namespace tavo::test
