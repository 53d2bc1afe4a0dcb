// The themed grid over a real dataset: the wheel moves the dataset (after
// giving up a pending edit or insert), titles show normal, hot and pressed
// looks, the indicator shows the row's state, and column widths survive a
// reopen.
#include "tests/monitor/monitor_fixture.h"

#include "monitor/shared/cthemeddbgrid.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace tavo;
using namespace tavo::test;
using monitor::TThemedDBGrid;

namespace {

// Sends real Qt events to a themed grid that sits on a data model and an Oracle dataset over a
// table of 100 rows. SetUp links session, dataset, model and grid in that order, so a wheel turn
// in the grid ends as a move of the dataset, and the dataset's position comes back as the grid's
// current row. The tests check both ends of that path: RecNo counts records from 1, while grid
// rows count from 0.
class GridTest : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        super("CREATE TABLE darv.mon_grid (n numeric(5) PRIMARY KEY, t varchar(20))");
        // T is 'x' followed by N and the dataset orders by N, so record 10 holds N 10 and T x10;
        // the tests rely on this match.
        super("INSERT INTO darv.mon_grid SELECT g, 'x' || g FROM generate_series(1, 100) g");
        super("ALTER TABLE darv.mon_grid OWNER TO darv");
        logOn(session, "DARV");
        ds.SetSession(&session);
        ds.SetSQL("select ROWID, N, T from DARV.MON_GRID order by N");
        ds.Open();
        model.SetDataSet(&ds);
        grid.resize(400, 300);
        grid.SetDataSource(&model);
        grid.show();
        QCoreApplication::processEvents();
    }
    // Sends one vertical wheel turn straight to the viewport. sendEvent returns after the event is
    // handled, so the new position can be checked at once. A negative delta moves towards the last
    // record.
    void wheel(int delta, Qt::KeyboardModifiers mods)
    {
        const QPointF at(20, 20);
        QWheelEvent e(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &e);
    }
    QPoint titleCentre(int column) const
    {
        const QHeaderView *h = grid.horizontalHeader();
        return {h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2};
    }

    // Members are destroyed in reverse order, so grid, model and dataset each go before the object
    // they were given.
    ora::TOracleSession session;
    ora::TOracleDataSet ds;
    ora::TOracleDataModel model;
    TThemedDBGrid grid;
};

TEST_F(GridTest, TheWheelMovesTheDataSet)
{
    const int page = grid.VisibleRowCount() - 1;
    // A page must be longer than 2 rows, or the Ctrl cases could not be told from the plain step
    // of 2.
    ASSERT_GT(page, 2);
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                                alt = Qt::AltModifier;
    // The cases follow one another without a reset. A full notch is 120: plain steps 2, Shift 1,
    // Ctrl a page. The two turns of 60 at the end belong together: the first moves nothing, the
    // second completes the notch and moves 2.
    const struct
    {
        int delta;
        Qt::KeyboardModifiers mods;
        int moved;
    } cases[] = {
        {-120, none, 2},      {-120, shift, 1},        {-120, ctrl, page},      {-120, ctrl | alt, page},
        {120, none, -2},      {120, shift, -1},        {120, ctrl, -page},      {120, ctrl | shift, -1},
        {120, ctrl | alt, -2}, {-240, none, 4},        {-60, none, 0},          {-60, none, 2},
    };
    // Starting at 50 leaves room on both sides. The furthest point is 53 plus two pages, after the
    // fourth case, and it has to stay within the 100 records.
    ds.SetRecNo(50);
    for (const auto &c : cases) {
        const int before = ds.RecNo();
        wheel(c.delta, c.mods);
        EXPECT_EQ(ds.RecNo() - before, c.moved) << "delta " << c.delta << " modifiers " << int(c.mods);
        EXPECT_EQ(grid.currentIndex().row(), ds.CurrentRow());
    }
    // At the ends the dataset stops.
    ds.First();
    wheel(120, none);
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Last();
    wheel(-120, ctrl);
    EXPECT_EQ(ds.RecNo(), 100);
}

TEST_F(GridTest, TheWheelGivesUpAPendingEditOrInsertFirst)
{
    ds.SetRecNo(10);
    ds.Edit();
    ds.FieldByName("T").SetAsString("changed");
    EXPECT_EQ(grid.indicatorLook(ds.CurrentRow()), TThemedDBGrid::ilEdit);
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(ds.State(), ora::dsBrowse);
    EXPECT_EQ(ds.RecNo(), 12);
    ds.SetRecNo(10);
    EXPECT_EQ(ds.FieldByName("T").AsString(), "x10");
    // A separate connection reads the stored row, so this shows that nothing was posted, not just
    // that the dataset's copy is back.
    EXPECT_EQ(Pg(db.superConninfo()).value("SELECT t FROM darv.mon_grid WHERE n = 10"), "x10");

    // The cancelled insert leaves the dataset on the row it began on; the move starts there.
    int afterCancel = 0;
    // The handler runs between the cancel and the move, which lets the test see record 10 before
    // the Shift step goes on to 9.
    ds.AfterCancel = [&](ora::TOracleDataSet &d) { afterCancel = d.RecNo(); };
    ds.Insert();
    EXPECT_EQ(grid.indicatorLook(ds.CurrentRow()), TThemedDBGrid::ilInsert);
    wheel(120, Qt::ShiftModifier);
    EXPECT_EQ(ds.State(), ora::dsBrowse);
    EXPECT_EQ(afterCancel, 10);
    EXPECT_EQ(ds.RecNo(), 9);
    EXPECT_EQ(model.rowCount(), ds.RecordCount());
    EXPECT_EQ(Pg(db.superConninfo()).value("SELECT count(*) FROM darv.mon_grid"), "100");
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
}

TEST_F(GridTest, AHiddenGridLeavesTheWheelAlone)
{
    ds.SetRecNo(5);
    grid.hide();
    // The event goes to the viewport directly, so it is the grid's hidden state that has to stop
    // the move.
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(ds.RecNo(), 5);
    grid.show();
    grid.setEnabled(false);
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(ds.RecNo(), 5);
}

TEST_F(GridTest, TitlesShowPressedAndHotLooks)
{
    QSignalSpy clicks(&grid, &TThemedDBGrid::TitleClick);
    QWidget *titles = grid.horizontalHeader()->viewport();
    ASSERT_TRUE(grid.AllowTitleClick());

    QTest::mouseMove(titles, titleCentre(1));
    EXPECT_EQ(grid.titleLook(1), TThemedDBGrid::hlHot);
    EXPECT_EQ(grid.PaintInfo().MouseInCol, 2); // the indicator counts
    EXPECT_EQ(grid.titleLook(0), TThemedDBGrid::hlNormal);

    QTest::mousePress(titles, Qt::LeftButton, {}, titleCentre(1));
    EXPECT_EQ(grid.titleLook(1), TThemedDBGrid::hlPressed);
    EXPECT_TRUE(grid.PaintInfo().ColPressed);
    EXPECT_EQ(grid.PaintInfo().ColPressedIdx, 2);
    grid.grab(); // paints the pressed title and the indicator
    QTest::mouseRelease(titles, Qt::LeftButton, {}, titleCentre(1));
    // The pointer is still over the title, yet the look after a release is normal and not hot.
    EXPECT_EQ(grid.titleLook(1), TThemedDBGrid::hlNormal);
    EXPECT_FALSE(grid.PaintInfo().ColPressed);
    EXPECT_EQ(grid.PaintInfo().ColPressedIdx, -1);
    EXPECT_EQ(grid.Cell(), QPoint(-1, -1));
    ASSERT_EQ(clicks.count(), 1);
    // The signal numbers columns without the indicator: 1 here, where PaintInfo gave 2.
    EXPECT_EQ(clicks.first().first().toInt(), 1);

    // Without AllowTitleClick a held title only looks hot; the click still comes.
    grid.SetAllowTitleClick(false);
    QTest::mouseMove(titles, titleCentre(0));
    QTest::mousePress(titles, Qt::LeftButton, {}, titleCentre(0));
    EXPECT_EQ(grid.titleLook(0), TThemedDBGrid::hlHot);
    EXPECT_FALSE(grid.PaintInfo().ColPressed);
    QTest::mouseRelease(titles, Qt::LeftButton, {}, titleCentre(0));
    EXPECT_EQ(clicks.count(), 2);

    // A press on a border sizes the column and presses nothing.
    grid.SetAllowTitleClick(true);
    const QHeaderView *h = grid.horizontalHeader();
    // The last pixel of column 0 lies in the zone where the header starts a resize.
    const QPoint border(h->sectionViewportPosition(0) + h->sectionSize(0) - 1, h->height() / 2);
    QTest::mousePress(titles, Qt::LeftButton, {}, border);
    EXPECT_TRUE(grid.PaintInfo().ColSizing);
    EXPECT_FALSE(grid.PaintInfo().ColPressed);
    QTest::mouseRelease(titles, Qt::LeftButton, {}, border);
    EXPECT_FALSE(grid.PaintInfo().ColSizing);
}

TEST_F(GridTest, IndicatorGlyphs)
{
    ASSERT_EQ(grid.Indicators().size(), 5);
    for (const QPixmap &g : grid.Indicators())
        EXPECT_FALSE(g.isNull());
    ds.SetRecNo(3);
    EXPECT_EQ(grid.indicatorLook(2), TThemedDBGrid::ilArrow);
    EXPECT_EQ(grid.indicatorLook(3), TThemedDBGrid::ilNone);

    grid.SetMultiSelect(true);
    // Selecting through the selection model leaves the current row at 2, so rows 5 and 7 are
    // selected without being current.
    grid.selectionModel()->select(model.index(5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid.selectionModel()->select(model.index(7, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(grid.indicatorLook(5), TThemedDBGrid::ilMultiDot);
    EXPECT_EQ(grid.indicatorLook(7), TThemedDBGrid::ilMultiDot);
    EXPECT_EQ(grid.indicatorLook(6), TThemedDBGrid::ilNone);
    grid.grab();

    ds.Close();
    EXPECT_EQ(grid.indicatorLook(2), TThemedDBGrid::ilNone);
}

TEST_F(GridTest, ColumnWidthsSurviveAReopen)
{
    grid.horizontalHeader()->resizeSection(1, 177);
    EXPECT_EQ(grid.ColumnWidth("T"), 177);
    ds.Close();
    ds.Open();
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(1), 177);
    // By field, not by place: a statement with the columns swapped keeps T's width.
    ds.SetSQL("select ROWID, T, N from DARV.MON_GRID order by N");
    ds.Open();
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(0), 177);
}

} // namespace

namespace {

TEST_F(GridTest, AnotherDataSourceTakesOverTheGrid)
{
    ora::TOracleDataSet other;
    other.SetSession(&session);
    other.SetSQL("select ROWID, N, T from DARV.MON_GRID where N > 50 order by N");
    other.Open();
    ora::TOracleDataModel otherModel(&other);
    grid.SetDataSource(&otherModel);
    // The first dataset still moves, but the grid must no longer follow it.
    ds.SetRecNo(40);
    EXPECT_EQ(grid.currentIndex().row(), other.CurrentRow());
    wheel(-120, Qt::NoModifier);
    // The second dataset opens on its first record, and a plain notch takes it from 1 to 3.
    EXPECT_EQ(other.RecNo(), 3);
    EXPECT_EQ(ds.RecNo(), 40);
    EXPECT_EQ(grid.indicatorLook(other.CurrentRow()), TThemedDBGrid::ilArrow);
}

} // namespace
