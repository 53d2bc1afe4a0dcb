// The table structure browser against the stand-in, opened through the main
// window's menu item: searches, the Columns and Data pages, the dictionary
// pages, a database link, the selection entries kept in MONITOR.INI, the
// foreign-key trees and the scripts that switch references off and on.
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/dataset/oraclenavigator.h"
#include "tests/oracle/qstring_print.h"
#include "tests/workbench/workbench_db.h"
#include "workbench/schema/tabstru.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>

using tavo::workbench::TfmTableStru;

namespace tavo::test {

namespace {

// Fixture for the browser tests. It keeps the forms a test opened and drives them by real clicks
// and keys, so the form's own handlers run. The static helpers that use ASSERT are void functions:
// a failed ASSERT leaves the helper, not the test that called it, so the lines after the call
// still run.
class TabStruTest : public WorkbenchDbTest
{
protected:
    // The forms go first and the base's part last, so no browser outlives what the base takes
    // down. A form may stand in the list twice, as in the tool button test: the first delete turns
    // both QPointers null, and deleting null does nothing.
    void TearDown() override
    {
        // as_const keeps the range loop from detaching the list.
        for (const QPointer<QWidget> &w : std::as_const(forms))
            delete w.data();
        WorkbenchDbTest::TearDown();
    }
    // Hides the base's value() and binds it to the main window's session. Because of the hiding,
    // the two-argument form needs the WorkbenchDbTest:: prefix inside this class.
    QString value(const QString &sql) { return WorkbenchDbTest::value(fm->ctx.osOracle, sql); }
    TfmTableStru *openForm()
    {
        // Triggering the action returns no form, so the new one is found as the difference between
        // the top-level widgets before and after. The snapshot must come before the trigger. This
        // also makes a second call return the second browser while the first is still open.
        const QWidgetList before = QApplication::topLevelWidgets();
        fm->action("mmTabStru")->trigger();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!before.contains(w))
                if (auto *f = qobject_cast<TfmTableStru *>(w)) {
                    // Registered here, so TearDown deletes the form even when the test stops
                    // early. When no new browser appears the result is null; callers check it
                    // before they use the form.
                    forms << f;
                    return f;
                }
        return nullptr;
    }
    // The search for one table; it becomes the current one.
    static void search(TfmTableStru &f, const QString &table)
    {
        f.edTabela->setText(table);
        f.btStru->click();
        // The box works as a prefix, so the list can hold more than the wanted table: "TS_PAR" may
        // bring longer names too. Locate goes to the exact name, and the form follows the record
        // in currTableName, which the next check relies on.
        ASSERT_TRUE(f.quTables->Locate("TABLE_NAME", table));
        ASSERT_EQ(f.currTableName, table);
    }
    static int rowOf(const QTableWidget *g, int column, const QString &text)
    {
        // Row 0 holds the titles, so the search starts at 1 and a hit is greater than 0. Cells
        // without an item are skipped. With no match the result is -1, which is why callers test
        // for > 0.
        for (int r = 1; r < g->rowCount(); ++r)
            if (g->item(r, column) && g->item(r, column)->text() == text)
                return r;
        return -1;
    }
    static QStringList row(const QTableWidget *g, int r)
    {
        QStringList out;
        // A cell without an item gives an empty string, so the list has as many entries as the
        // grid has columns and compares equal to an expected "".
        for (int c = 0; c < g->columnCount(); ++c)
            out << (g->item(r, c) ? g->item(r, c)->text() : QString());
        return out;
    }
    // Lists the tree in the order a person reads it, parent before children, with two blanks per
    // level. Blanks that belong to a node's own text look the same as depth: the first line is a
    // top-level node, so in "  TS_PAR_PK ..." the two blanks come from the text itself.
    static QStringList treeTexts(const QTreeWidget *t)
    {
        QStringList out;
        // A std::function and not auto, because the lambda calls itself by its name. It captures
        // itself by reference, which holds since it is used only within this call.
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *n, int depth) {
            out << QString(depth * 2, u' ') + n->text(0);
            for (int i = 0; i < n->childCount(); ++i)
                walk(n->child(i), depth + 1);
        };
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            walk(t->topLevelItem(i), 0);
        return out;
    }
    // A mouse click on a selection entry.
    static void clickEntry(TfmTableStru &f, QTreeWidgetItem *entry)
    {
        // The click point is taken from the entry's rectangle in the viewport. An entry scrolled
        // out of view would give a point outside it, and the click would miss.
        f.tvSelected->scrollToItem(entry);
        QTest::mouseClick(f.tvSelected->viewport(), Qt::LeftButton, {}, f.tvSelected->visualItemRect(entry).center());
    }
    // A mouse click on a column title of the Data page.
    static void clickTitle(TfmTableStru &f, int column)
    {
        QHeaderView *h = f.dbgData->horizontalHeader();
        // The middle of the title, in viewport coordinates, so a scrolled header still works: a
        // section at 100 that is 80 wide gives x = 140. Near the section's edge the press could
        // start a resize instead of a click.
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }
    // The space bar on a row's mark cell.
    static void markColumn(TfmTableStru &f, const QString &column)
    {
        const int r = rowOf(f.sgColumns, 1, column);
        ASSERT_GT(r, 0) << column.toStdString();
        f.sgColumns->setFocus();
        // The mark sits in column 0 and the space bar acts on the current cell. It flips the mark,
        // so calling this twice for one column takes the mark away again.
        f.sgColumns->setCurrentCell(r, 0);
        QTest::keyClick(f.sgColumns, Qt::Key_Space);
    }
    void makeMainTable()
    {
        // Nine columns, so the Columns grid has ten rows with its titles. A and B with C1 to C6
        // make the eight marks of the line-break check, and C7 stays unmarked.
        exec("create table TS_MAIN (A number(8,2), B varchar2(10), C1 number, C2 number, C3 number, C4 number, "
             "C5 number, C6 number, C7 number)");
        exec("comment on column TS_MAIN.B is 'the name'");
        // The two values of B differ only in case. A filter that changed the case of quoted text
        // would find the other row, and the checks on the filter would show it.
        exec("insert into TS_MAIN (A, B) values (1.5, 'abc')");
        exec("insert into TS_MAIN (A, B) values (2, 'ABC')");
        fm->ctx.osOracle.Commit();
    }

    // QPointer entries turn null when their form is destroyed, whoever destroys it.
    QList<QPointer<QWidget>> forms;
};

// One walk through a single form, where later blocks use what earlier ones leave: the marks on A
// and B, the row put back to 'abc' and the filter in the box. Moving a block changes what the
// following ones see.
TEST_F(TabStruTest, ColumnsDataFilterAndTitles)
{
    logOn("DARV");
    // The owner is given in lower case, while the owner box must show it as DARV.
    fm->ctx.currOwner = "darv";
    makeMainTable();
    TfmTableStru *f = openForm();
    ASSERT_NE(f, nullptr) << messages.join('|').toStdString();
    EXPECT_EQ(f->windowTitle(), "Table structure  (" + fm->ctx.connUser + "@" + fm->ctx.connServer + ")");
    EXPECT_EQ(f->cbUser->currentText(), "DARV");
    EXPECT_EQ(f->cbUser->itemText(0), "DARV");
    EXPECT_EQ(f->cbUser->itemText(5), "TAVO_AUDIT");
    EXPECT_EQ(f->pcTable->currentWidget(), f->tsTables);

    // Column search: NUMBER(8,2) shows precision and scale.
    f->cbCol->setChecked(true);
    // Part of the name is enough here; the column box narrows the result to A.
    f->edTabela->setText("TS_MA");
    f->edKolona->setText("A");
    f->btStru->click();
    ASSERT_TRUE(f->quColumns->Locate("COLUMN_NAME", "A"));
    // These fields do not carry what Oracle's dictionary columns of the same names hold. For
    // NUMBER(8,2) DATA_LENGTH gives the precision, 8, and DATA_PRECISION gives the scale, 2.
    EXPECT_EQ(f->quColumns->FieldByName("DATA_LENGTH").AsString(), "8");
    EXPECT_EQ(f->quColumns->FieldByName("DATA_PRECISION").AsString(), "2");
    // Unchecking also empties the column box, so the table search that follows starts without the
    // "A".
    f->cbCol->setChecked(false);
    EXPECT_EQ(f->edKolona->text(), "");

    search(*f, "TS_MAIN");
    EXPECT_EQ(f->laCurrTable->text(), "TS_MAIN");
    f->pcTable->setCurrentWidget(f->tsColumns);
    // Row numbers in Column_id order. They are used again after the sort box has been changed and
    // set back, so that order must be in force whenever a or b is used.
    const int a = rowOf(f->sgColumns, 1, "A"), b = rowOf(f->sgColumns, 1, "B");
    ASSERT_GT(a, 0);
    EXPECT_EQ(row(f->sgColumns, 0), QStringList({"Show", "Column name", "Type", "Len", "Prec", "Null", "Comment", "id", "Default"}));
    EXPECT_EQ(row(f->sgColumns, a), QStringList({" ", "A", "NUMBER", "8", "2", "Y", "", "1", ""}));
    // mid(1, 7) leaves out the mark in front and the default at the end. A VARCHAR2 shows its
    // length and an empty precision.
    EXPECT_EQ(row(f->sgColumns, b).mid(1, 7), QStringList({"B", "VARCHAR2", "10", "", "Y", "the name", "2"}));
    EXPECT_EQ(f->sgColumns->rowCount(), 10);
    // The sort box orders the rows again: by type, the one VARCHAR2 comes last.
    f->cbColOrder->setCurrentText("Data_type");
    // NUMBER sorts before VARCHAR2: the eight NUMBER columns fill rows 1 to 8 and B takes row 9.
    EXPECT_EQ(f->sgColumns->item(9, 1)->text(), "B");
    f->cbColOrder->setCurrentText("Column_id");
    EXPECT_EQ(rowOf(f->sgColumns, 1, "B"), b);

    // Marks: the space bar flips, moving by the keyboard does not.
    markColumn(*f, "A");
    markColumn(*f, "B");
    // Marking B left the current cell on row b, so this moves to b + 1. That row's mark must stay
    // blank, and the two marks set before must stay as they are.
    QTest::keyClick(f->sgColumns, Qt::Key_Down);
    EXPECT_EQ(f->sgColumns->item(b + 1, 0)->text(), " ");
    EXPECT_EQ(f->sgColumns->item(a, 0)->text(), "+");
    EXPECT_EQ(f->sgColumns->item(b, 0)->text(), "+");

    // Two marked columns: the Data page names them and the ROWID; a cell edit posts.
    f->pcTable->setCurrentWidget(f->tsData);
    // Showing the page builds and opens the query. The first line of its SQL is the select, and
    // the filter goes into the second, which is what SQL().value(1) reads further down.
    EXPECT_EQ(f->quData->SQL().first(), "SELECT XX.A ,XX.B ,ROWID FROM DARV.TS_MAIN XX");
    ASSERT_TRUE(f->quData->Active()) << messages.join('|').toStdString();
    EXPECT_EQ(f->quData->ReadBuffer(), 50);
    ASSERT_TRUE(f->quData->Locate("B", "abc"));
    auto *model = static_cast<ora::TOracleDataModel *>(f->dbgData->model());
    // The statement selects three values but the grid has two columns: ROWID does not appear in
    // the model. Index 1 is therefore B.
    ASSERT_EQ(model->columnCount(), 2);
    // RecNo counts from 1 and model rows from 0, hence the - 1.
    ASSERT_TRUE(model->setData(model->index(f->quData->RecNo() - 1, 1), "xyz"));
    // The edit is posted through the navigator's button; the count below then asks the server and
    // not the grid.
    f->OracleNavigator1->BtnClick(ora::TOracleNavigator::nbPost);
    EXPECT_EQ(value("select count(*) from ts_main where b = 'xyz'"), "1") << messages.join('|').toStdString();
    // Puts the old value back, since the filter steps below look for 'abc'.
    exec("update ts_main set b = 'abc' where b = 'xyz'");
    fm->ctx.osOracle.Commit();

    // The filter is upper-cased outside its quotes.
    f->edFilter->setText("where b = 'abc'");
    f->btWhere->click();
    // The box itself is rewritten with the normalised text, and the same text becomes the
    // statement's second line. 'abc' keeps its case, so one of the two rows matches.
    EXPECT_EQ(f->edFilter->text(), "WHERE B = 'abc'");
    EXPECT_EQ(f->quData->SQL().value(1), "WHERE B = 'abc'");
    EXPECT_EQ(f->quData->RecordCount(), 1);

    // A bad filter: statement, message, line and position.
    messages.clear();
    f->edFilter->setText("where nosuch = 1");
    f->btWhere->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("SQL :\r\nSELECT XX.A ,XX.B ,ROWID FROM DARV.TS_MAIN XX\r\nWHERE NOSUCH = 1\r\n\r\nORA-00904"))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("\r\nLine : 2  Pos:7")) << messages[0].toStdString();

    // A title click on "WHERE " appends the column; once named, the click shows the memo.
    f->edFilter->setText("");
    // The bad filter is replaced by an empty one and the query opened again, as the title clicks
    // below need the grid with its data.
    f->btWhere->click();
    ASSERT_TRUE(f->quData->Active());
    // Set but not applied: the title click works on the text in the box.
    f->edFilter->setText("WHERE ");
    clickTitle(*f, 1);
    // The two blanks are expected: one ends "WHERE " and the other comes with the appended column.
    EXPECT_EQ(f->edFilter->text(), "WHERE  B=");
    f->edFilter->setText("WHERE B='ABC'");
    f->btWhere->click();
    // The box names B now, so the same click leaves the filter alone and opens the memo with the
    // current row's value. The next click on that title closes it again.
    clickTitle(*f, 1);
    EXPECT_TRUE(f->dbCelMemo->isVisibleTo(f));
    EXPECT_EQ(f->dbCelMemo->toPlainText(), "ABC");
    clickTitle(*f, 1);
    EXPECT_FALSE(f->dbCelMemo->isVisibleTo(f));
    EXPECT_EQ(f->edFilter->text(), "WHERE B='ABC'");

    // Eight marked columns: the Data page's select breaks the line after the seventh, and runs.
    f->pcTable->setCurrentWidget(f->tsColumns);
    // A and B still carry their marks from above, so these six bring the number to eight. Marking
    // A or B here again would unmark them.
    for (const char *c : {"C1", "C2", "C3", "C4", "C5", "C6"})
        markColumn(*f, c);
    f->pcTable->setCurrentWidget(f->tsData);
    EXPECT_EQ(f->quData->SQL().first(),
              "SELECT XX.A ,XX.B ,XX.C1 ,XX.C2 ,XX.C3 ,XX.C4 ,XX.C5 \r\n,XX.C6 ,ROWID FROM DARV.TS_MAIN XX");
    EXPECT_TRUE(f->quData->Active()) << messages.join('|').toStdString();
    // The filter WHERE B='ABC' outlives the change of columns, so one row is left.
    EXPECT_EQ(f->quData->RecordCount(), 1);
}

// Right after opening, the first click on a table shows its data whole:
// the Data page was never shown, so the switch to it hands the focus to its
// first box, the filter, which is no person entering it.
TEST_F(TabStruTest, TheFirstClickOnATableShowsAllItsRows)
{
    logOn("DARV");
    fm->ctx.currOwner = "darv";
    makeMainTable();
    // The expected number is read from the server, and the check against "0" makes sure that "all
    // rows" is more than an empty result.
    const QString rows = value("select count(*) from ts_main");
    ASSERT_NE(rows, "0");
    TfmTableStru *f = openForm();
    ASSERT_NE(f, nullptr) << messages.join('|').toStdString();
    // The form is the active window, as after a person opened it.
    f->activateWindow();
    // Focus events depend on the window being active. Without this wait the page switch might hand
    // no focus to the filter box, and the test would pass without meeting the case it is about.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    // The name boxes show a name of twenty characters whole.
    for (const QLineEdit *box : {f->edTabela, f->edKolona})
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(QString(20, u'X'))) << box->objectName().toStdString();

    f->edTabela->setText("TS_MAIN");
    f->btStru->click();
    // With one table in the list, row 0 used below is surely TS_MAIN.
    ASSERT_EQ(f->quTables->RecordCount(), 1);
    const QModelIndex first = f->dbgTables->model()->index(0, 1);
    QTest::mouseClick(f->dbgTables->viewport(), Qt::LeftButton, {}, f->dbgTables->visualRect(first).center());
    EXPECT_EQ(f->pcTable->currentWidget(), f->tsData);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // The box got the focus through the page switch and must still be empty. A "WHERE " put in by
    // that focus would show here and in the statement's second line.
    EXPECT_EQ(f->edFilter->text(), "");
    EXPECT_EQ(f->quData->SQL().value(1), "");
    ASSERT_TRUE(f->quData->Active());
    EXPECT_EQ(QString::number(f->quData->RecordCount()), rows);

    // A person entering the empty filter box gets the "WHERE " to go on from.
    f->edFilter->clearFocus();
    // The focus is cleared first because setFocus on a box that already has it sends no event. The
    // mouse reason stands for a person's click, unlike the focus from the page switch.
    f->edFilter->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(f->edFilter->text(), "WHERE ");
}

// The functions under test are static and are called without opening a form. An empty list of
// columns means all of them. With a link the select has neither the XX alias nor ROWID, and the
// link's name follows the table after "@". Owner and link come out in upper case.
TEST_F(TabStruTest, DataSelectBreaksAfterTheSeventhColumn)
{
    const QStringList eight{"A", "B", "C", "D", "E", "F", "G", "H"};
    EXPECT_EQ(TfmTableStru::dataSelect(eight, "darv", "T", ""),
              "SELECT XX.A ,XX.B ,XX.C ,XX.D ,XX.E ,XX.F ,XX.G \r\n,XX.H ,ROWID FROM DARV.T XX");
    EXPECT_EQ(TfmTableStru::dataSelect({}, "DARV", "T", ""), "SELECT XX.*,ROWID FROM DARV.T XX");
    EXPECT_EQ(TfmTableStru::dataSelect({"A", "B"}, "DARV", "T", "REM"), "SELECT A,B FROM DARV.T@REM");
    EXPECT_EQ(TfmTableStru::dataSelect({}, "DARV", "T", "REM"), "SELECT * FROM DARV.T@REM");
    // The doubled quote in 'a''b' does not end the literal: both letters keep their case, while
    // the words outside are raised.
    EXPECT_EQ(TfmTableStru::normaliseFilter("where x = 'a''b' and y='c'"), "WHERE X = 'a''b' AND Y='c'");
    // Names that are not plain stay quoted, in their own case.
    EXPECT_EQ(TfmTableStru::dataSelect({"A b", "C\"D"}, "DARV", "../x", ""),
              "SELECT XX.\"A b\" ,XX.\"C\"\"D\" ,ROWID FROM DARV.\"../x\" XX");
    EXPECT_EQ(TfmTableStru::dataSelect({"A b"}, "DARV", "T", "rem"), "SELECT \"A b\" FROM DARV.T@REM");
}

TEST_F(TabStruTest, ScriptFileStaysInItsFolder)
{
    // The rule traced: slash, backslash and line feed become "_", then the name is cut to eight
    // characters. "../../ETC" turns into ".._.._ETC" and then ".._.._ET". For ".." the two dots
    // stay and ".SQL" follows, which gives "...SQL", a plain file name.
    const std::pair<const char *, const char *> cases[]{
        {"TS_PARENT_TABLE", "/c/TS_PAREN.SQL"}, {"T", "/c/T.SQL"},       {"../../ETC", "/c/.._.._ET.SQL"},
        {"A\\B", "/c/A_B.SQL"},                   {"..", "/c/...SQL"},    {"A\nB", "/c/A_B.SQL"},
    };
    for (const auto &[table, file] : cases)
        EXPECT_EQ(TfmTableStru::scriptFile("/c/", table), file) << table;
}

TEST_F(TabStruTest, DictionaryPagesAndTheirPopups)
{
    logOn("DARV");
    fm->ctx.currOwner = "DARV";
    // The constraints are named so that the checks can look them up, one of each kind: a primary
    // key over three columns, a unique key and a check.
    exec("create table TS_PAR (K1 number, K2 number, K3 number, U varchar2(5), Q number, "
         "constraint TS_PAR_PK primary key (K1, K2, K3), constraint TS_PAR_UK unique (U), "
         "constraint TS_PAR_CK check (Q > 0))");
    exec("create table TS_CH (ID number primary key, K1 number, K2 number, K3 number, "
         "constraint TS_CH_FK foreign key (K1, K2, K3) references TS_PAR)");
    exec("create index TS_CH_IX on TS_CH (K2, K1)");
    exec("create or replace trigger TS_PAR_TRG before insert on TS_PAR for each row begin null; end;");
    exec("create view TS_PAR_V as select K1 from TS_PAR");
    // SET ROLE makes darv the owner of the materialized view, though another user runs the
    // statement; RESET ROLE ends that again.
    superExec("SET ROLE darv; CREATE MATERIALIZED VIEW darv.ts_par_mv AS SELECT k1, q FROM darv.ts_par; RESET ROLE");
    TfmTableStru *f = openForm();
    ASSERT_NE(f, nullptr) << messages.join('|').toStdString();
    search(*f, "TS_PAR");

    f->pcTable->setCurrentWidget(f->tsConstraints);
    const QTableWidget *g = f->sgConstraint;
    ASSERT_GT(rowOf(g, 0, "TS_PAR_PK"), 0) << messages.join('|').toStdString();
    EXPECT_EQ(row(g, rowOf(g, 0, "TS_PAR_PK")), QStringList({"TS_PAR_PK", "K1,K2,K3", "PK", "ENABLED"}));
    // A unique key shows its column behind "  -  ", where a primary key shows the bare list.
    EXPECT_EQ(row(g, rowOf(g, 0, "TS_PAR_UK")), QStringList({"TS_PAR_UK", "  -  U", "U", "ENABLED"}));
    // The condition's text comes back from the dictionary, so it is compared in upper case and
    // does not depend on the case in which it was stored.
    EXPECT_EQ(row(g, rowOf(g, 0, "TS_PAR_CK")).mid(1, 2).join('|').toUpper(), "Q > 0|CONS.");

    // The popup disables a constraint: its cell says so, the server agrees.
    g = f->sgConstraint;
    f->sgConstraint->setCurrentCell(rowOf(g, 0, "TS_PAR_CK"), 0);
    // Emitted by hand, this runs what the menu does before it opens, without showing it. The
    // caption depends on the current row, so the cell must be set first: an ENABLED constraint
    // offers "Disable".
    emit f->pmConstraint->aboutToShow();
    EXPECT_EQ(f->pmEnDis->text(), "Disable");
    f->pmEnDis->trigger();
    EXPECT_EQ(g->item(rowOf(g, 0, "TS_PAR_CK"), 3)->text(), "DISABLED");
    EXPECT_EQ(value("select status from all_constraints where constraint_name = 'TS_PAR_CK'"), "DISABLED");

    f->pcTable->setCurrentWidget(f->tsTriggers);
    ASSERT_TRUE(f->quTrigg->Active());
    EXPECT_EQ(f->quTrigg->FieldByName("TRIGGER_NAME").AsString(), "TS_PAR_TRG");
    f->pmTrigDisable->trigger();
    EXPECT_EQ(value("select status from all_triggers where trigger_name = 'TS_PAR_TRG'"), "DISABLED");
    // The page's own record must show the new status as well, not just the server.
    EXPECT_EQ(f->quTrigg->FieldByName("STATUS").AsString(), "DISABLED");

    f->pcTable->setCurrentWidget(f->tsViews);
    EXPECT_TRUE(f->quViews->Locate("VIEW_NAME", "TS_PAR_V"));
    // The switch shows the materialized views that name the table, with their query.
    auto *views = static_cast<ora::TOracleDataModel *>(f->dbgViews->model());
    f->cbMView->click();
    // The grid keeps its model; the switch puts another dataset behind it. That is why the pointer
    // fetched before the click can be used for both states.
    EXPECT_EQ(views->DataSet(), f->quMViews.get());
    ASSERT_TRUE(f->quMViews->Active()) << messages.join('|').toStdString();
    ASSERT_TRUE(f->quMViews->Locate("MVIEW_NAME", "TS_PAR_MV"));
    const QRect mv = f->dbgViews->visualRect(views->index(f->quMViews->RecNo() - 1, 0));
    // The click on the row brings the view's query into the memo; Locate alone moved just the
    // dataset.
    QTest::mouseClick(f->dbgViews->viewport(), Qt::LeftButton, {}, mv.center());
    EXPECT_TRUE(f->DBMemo2->toPlainText().toUpper().contains("TS_PAR"))
        << f->DBMemo2->toPlainText().toStdString() << "|" << f->quMViews->FieldByName("QUERY").AsString().toStdString();
    f->cbMView->click();
    EXPECT_EQ(views->DataSet(), f->quViews.get());
    EXPECT_TRUE(f->quViews->Locate("VIEW_NAME", "TS_PAR_V"));

    // The child: its foreign key, its indexes, the references up to the parent.
    search(*f, "TS_CH");
    f->pcTable->setCurrentWidget(f->tsIndexes);
    // The columns stand in the order of the index, K2 before K1, not in that of the table.
    EXPECT_EQ(row(f->sgIndex, rowOf(f->sgIndex, 0, "TS_CH_IX")), QStringList({"TS_CH_IX", "K2, K1"}));
    // The edit button lets both grids' cells be edited (to copy a text), and back.
    for (bool editing : {true, false}) {
        // The button is a toggle: the first pass turns editing on and the second turns it off,
        // which leaves both grids as they were.
        f->spUpdate->click();
        for (const QTableWidget *g : {f->sgIndex, f->sgConstraint}) {
            EXPECT_EQ(g->selectionBehavior(), editing ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
            EXPECT_EQ(g->editTriggers(), editing ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
        }
    }
    f->pcTable->setCurrentWidget(f->tsConstraints);
    EXPECT_EQ(row(f->sgConstraint, rowOf(f->sgConstraint, 0, "TS_CH_FK")),
              QStringList({"TS_CH_FK", "TS_PAR_PK  -  K1", "Ref.", "ENABLED"}));
    f->pcTable->setCurrentWidget(f->tsReferences);
    // References go up from the child to the key it points to. The dependencies below go the other
    // way, from the parent's key to the tables that use it.
    EXPECT_EQ(treeTexts(f->tvRef), QStringList{"  TS_PAR_PK   TS_PAR (DARV)  K1,K2,K3"});
    search(*f, "TS_PAR");
    f->pcTable->setCurrentWidget(f->tsDependencies);
    EXPECT_EQ(treeTexts(f->tvDep), QStringList({"TS_PAR_PK (DARV)   K1,K2,K3", "  TS_CH"}));

    // Dropping the index reloads the page without it.
    search(*f, "TS_CH");
    f->pcTable->setCurrentWidget(f->tsIndexes);
    // The popup entry acts on the current row, so the cell is set before it is triggered.
    f->sgIndex->setCurrentCell(rowOf(f->sgIndex, 0, "TS_CH_IX"), 0);
    f->pmIdxDrop->trigger();
    EXPECT_EQ(rowOf(f->sgIndex, 0, "TS_CH_IX"), -1);
    // The messages are not cleared anywhere in this test, so this covers all the steps above it.
    EXPECT_EQ(messages, QStringList{});
}

TEST_F(TabStruTest, ReferencesWalkMarksATableMetAgain)
{
    logOn("DARV");
    fm->ctx.currOwner = "DARV";
    exec("create table TS_A (ID number primary key, B_ID number)");
    exec("create table TS_B (ID number primary key, A_ID number, constraint TS_B_A foreign key (A_ID) references TS_A)");
    // Added afterwards, since TS_B does not exist yet when TS_A is created. The two keys now form
    // a ring, which a walk without a check for known tables would follow without end.
    exec("alter table TS_A add constraint TS_A_B foreign key (B_ID) references TS_B");
    TfmTableStru *f = openForm();
    ASSERT_NE(f, nullptr);
    // The full name in the table box: the walk's start is known, so it is marked at once.
    search(*f, "TS_A");
    // The primary keys have no names of their own here, so the names the server gave them are read
    // from the dictionary.
    const QString pkA = value("select constraint_name from all_constraints where table_name = 'TS_A' and constraint_type = 'P'");
    const QString pkB = value("select constraint_name from all_constraints where table_name = 'TS_B' and constraint_type = 'P'");
    f->pcTable->setCurrentWidget(f->tsReferences);
    // The walk from TS_A reaches TS_B, and from there TS_A again. That one gets the "*" and is not
    // followed further. In the second case below TS_A is expanded instead, and the "*" comes one
    // step later, at TS_B.
    EXPECT_EQ(treeTexts(f->tvRef), QStringList({"  " + pkB + "   TS_B (DARV)  ID", "  * " + pkA + "   TS_A (DARV)  ID"}));
    // A prefix in the box: the start is expanded once more.
    f->edTabela->setText("TS_");
    f->btStru->click();
    ASSERT_TRUE(f->quTables->Locate("TABLE_NAME", "TS_A"));
    f->pcTable->setCurrentWidget(f->tsReferences);
    f->btRefresh->click();
    EXPECT_EQ(treeTexts(f->tvRef), QStringList({"  " + pkB + "   TS_B (DARV)  ID", "    " + pkA + "   TS_A (DARV)  ID",
                                                "    * " + pkB + "   TS_B (DARV)  ID"}));
}

// Adds a parent with two child tables and a temporary folder for the script. The form is opened,
// the parent searched and the page for switching references shown before the test starts, so a
// test begins with the Prepare button.
class TabStruScriptTest : public TabStruTest
{
protected:
    void SetUp() override
    {
        TabStruTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        logOn("DARV");
        fm->ctx.currOwner = "DARV";
        // The slash at the end is needed: the file name is put straight behind this text.
        fm->ctx.currCommentsFile = dir.path() + "/";
        // Two key columns, so a script that lost one of them would be noticed.
        exec("create table TS_PARENT_TABLE (K1 number, K2 number, constraint TS_PARENT_PK primary key (K1, K2))");
        // One child cascades and the other, TS_LATE, does not, so the script must carry the delete
        // rule for each key separately. TS_LATE stays empty and can get its key back whatever
        // TS_KID holds.
        exec("create table TS_KID (ID number, K1 number, K2 number, constraint TS_KID_FK foreign key (K1, K2) "
             "references TS_PARENT_TABLE on delete cascade)");
        exec("create table TS_LATE (K1 number, K2 number, constraint TS_LATE_FK foreign key (K1, K2) "
             "references TS_PARENT_TABLE)");
        exec("insert into TS_PARENT_TABLE values (1, 1)");
        exec("insert into TS_KID values (1, 1, 1)");
        fm->ctx.osOracle.Commit();
        f = openForm();
        ASSERT_NE(f, nullptr);
        search(*f, "TS_PARENT_TABLE");
        f->pcTable->setCurrentWidget(f->tsEnable);
        // Leaves the tests with just the messages of their own steps.
        messages.clear();
    }
    // TS_PARENT_TABLE cut to its first eight characters.
    QString file() const { return dir.path() + "/TS_PAREN.SQL"; }
    QString deleteRule() { return value("select delete_rule from all_constraints where constraint_name = 'TS_KID_FK'"); }

    QTemporaryDir dir;
    // Not owned here: openForm registered the form in the list that TearDown deletes.
    TfmTableStru *f = nullptr;
};

TEST_F(TabStruScriptTest, DropScriptKeepsColumnsAndCascadeAndReportsAnyFailure)
{
    // Switches the page from disabling and enabling to dropping and creating; both captions change
    // with it. It comes before Prepare, which writes the script for the kind chosen.
    f->cbDrop->click();
    EXPECT_EQ(f->btDisable->text(), "Drop References");
    EXPECT_EQ(f->btEnable->text(), "Create References");
    ASSERT_TRUE(f->btPrepare->isEnabled());
    // Prepare fills both memos and saves the statements that bring the keys back. It has to run
    // while the keys exist, as a dropped key can no longer be read from the dictionary.
    f->btPrepare->click();
    const QString back =
        "alter table DARV.TS_KID add constraint \"TS_KID_FK\" foreign key(K1,K2) references DARV.TS_PARENT_TABLE on delete cascade\n/\n"
        "alter table DARV.TS_LATE add constraint \"TS_LATE_FK\" foreign key(K1,K2) references DARV.TS_PARENT_TABLE \n/";
    EXPECT_EQ(f->meNazaj->toPlainText(), back);
    EXPECT_EQ(f->meBrisi->toPlainText(), "alter table DARV.TS_KID drop constraint \"TS_KID_FK\"\n/\n"
                                         "alter table DARV.TS_LATE drop constraint \"TS_LATE_FK\"\n/");
    EXPECT_EQ(messages, QStringList{"Script is saved into " + file() + "!"});
    QFile saved(file());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The memo separates lines by a line feed. The file has CR LF, one more line end after the
    // last slash, and UTF-8.
    EXPECT_EQ(saved.readAll(), (QString(back).replace("\n", "\r\n") + "\r\n").toUtf8());

    // Dropped and made again: both columns and the cascade are back.
    messages.clear();
    ASSERT_TRUE(f->btDisable->isEnabled());
    f->btDisable->click();
    EXPECT_EQ(messages, QStringList{"Drop References  SUCCESFULL"});
    EXPECT_EQ(value("select count(*) from all_constraints where constraint_name = 'TS_KID_FK'"), "0");
    EXPECT_TRUE(f->btEnable->isEnabled());
    // With the keys gone there is nothing to prepare a script from, so Prepare and Disable are off
    // until Enable has made the keys again.
    EXPECT_FALSE(f->btPrepare->isEnabled());
    EXPECT_FALSE(f->btDisable->isEnabled());
    messages.clear();
    f->btEnable->click();
    EXPECT_EQ(messages, QStringList{"Create References  SUCCESFULL"});
    EXPECT_EQ(deleteRule(), "CASCADE");
    EXPECT_EQ(value("select count(*) from all_cons_columns where constraint_name = 'TS_KID_FK'"), "2");
    EXPECT_FALSE(f->btEnable->isEnabled());
    ASSERT_TRUE(f->btPrepare->isEnabled());

    // Dropped once more: an orphan goes in, the re-creation of its key fails
    // while the later key is made again, and the outcome names the failure.
    f->btPrepare->click();
    f->btDisable->click();
    // No parent row (9, 9) exists. The insert works because the key is dropped, and it makes the
    // key impossible to create.
    exec("insert into TS_KID values (2, 9, 9)");
    fm->ctx.osOracle.Commit();
    messages.clear();
    f->btEnable->click();
    // One message for the statement that failed and one for the outcome. The run goes on after a
    // failure, which the count for TS_LATE_FK below shows.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith("alter table DARV.TS_KID add constraint")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("\r\nORA-02298")) << messages[0].toStdString();
    EXPECT_EQ(messages[1], "Create References  UNSUCCESFULL");
    EXPECT_EQ(value("select count(*) from all_constraints where constraint_name = 'TS_KID_FK'"), "0");
    EXPECT_EQ(value("select count(*) from all_constraints where constraint_name = 'TS_LATE_FK'"), "1");

    // The failed line stays to be run again; once the orphan is gone the key comes back, cascade and all.
    EXPECT_TRUE(f->btEnable->isEnabled());
    // Just the failed statement is kept. The one for TS_LATE has gone, so the next run does not
    // try to add a key that is already there.
    EXPECT_EQ(f->meNazaj->toPlainText(),
              "alter table DARV.TS_KID add constraint \"TS_KID_FK\" foreign key(K1,K2) references DARV.TS_PARENT_TABLE on delete cascade\n/");
    exec("delete from TS_KID where ID = 2");
    fm->ctx.osOracle.Commit();
    messages.clear();
    f->btEnable->click();
    EXPECT_EQ(messages, QStringList{"Create References  SUCCESFULL"});
    EXPECT_EQ(deleteRule(), "CASCADE");
    EXPECT_EQ(value("select count(*) from all_cons_columns where constraint_name = 'TS_KID_FK'"), "2");
    // No statement is left to run, so the button goes off.
    EXPECT_FALSE(f->btEnable->isEnabled());
}

TEST_F(TabStruScriptTest, ATableNameWithPathCharactersKeepsItsScriptInTheFolder)
{
    exec("create table \"../../PAR\" (K number primary key)");
    exec("create table TS_PKID (K number, constraint TS_PKID_FK foreign key (K) references \"../../PAR\")");
    search(*f, "../../PAR");
    // The data select names the table quoted.
    f->pcTable->setCurrentWidget(f->tsData);
    EXPECT_EQ(f->quData->SQL().first(), "SELECT XX.*,ROWID FROM DARV.\"../../PAR\" XX");
    EXPECT_TRUE(f->quData->Active()) << messages.join('|').toStdString();
    f->pcTable->setCurrentWidget(f->tsEnable);
    f->cbDrop->click();
    // Two levels deep on purpose of the check below: taken as a path from a/b/, the shortened name
    // "../../PA" would lead to PA.SQL in the top folder, where the test can look for it. The
    // folder must exist before Prepare, since saving into a missing one fails.
    ASSERT_TRUE(QDir(dir.path()).mkpath("a/b"));
    // Changed while the form is open, so the folder is read when the script is prepared and not
    // when the form is created.
    fm->ctx.currCommentsFile = dir.path() + "/a/b/";
    messages.clear();
    f->btPrepare->click();
    EXPECT_EQ(f->meNazaj->toPlainText(),
              "alter table DARV.TS_PKID add constraint \"TS_PKID_FK\" foreign key(K) references DARV.\"../../PAR\" \n/");
    // The name traced: "../../PAR" becomes ".._.._PAR", and eight characters of it are ".._.._PA".
    const QString inFolder = dir.path() + "/a/b/.._.._PA.SQL";
    EXPECT_EQ(messages, QStringList{"Script is saved into " + inFolder + "!"});
    EXPECT_TRUE(QFile::exists(inFolder));
    EXPECT_FALSE(QFile::exists(dir.path() + "/PA.SQL"));
    // The quoted name runs: the key is dropped and made again.
    messages.clear();
    f->btDisable->click();
    f->btEnable->click();
    EXPECT_EQ(messages, QStringList({"Drop References  SUCCESFULL", "Create References  SUCCESFULL"}));
    EXPECT_EQ(value("select count(*) from all_constraints where constraint_name = 'TS_PKID_FK'"), "1");
}

TEST_F(TabStruScriptTest, DisableLetsAnOrphanInAndEnableSaysSo)
{
    // The drop box is untouched here, so the script disables the keys and leaves them in the
    // dictionary.
    f->btPrepare->click();
    EXPECT_EQ(f->meBrisi->toPlainText(), "alter table DARV.TS_KID disable constraint \"TS_KID_FK\" \n/\n"
                                         "alter table DARV.TS_LATE disable constraint \"TS_LATE_FK\" \n/");
    messages.clear();
    f->btDisable->click();
    // The outcome is the button's caption, two blanks and the result word.
    EXPECT_EQ(messages, QStringList{"Disable  References  SUCCESFULL"});
    exec("insert into TS_KID values (2, 9, 9)");
    fm->ctx.osOracle.Commit();
    messages.clear();
    f->btEnable->click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains("ORA-02298")) << messages[0].toStdString();
    EXPECT_EQ(messages[1], "Enable References  UNSUCCESFULL");
    // TS_KID_FK comes first and fails, yet the key after it is enabled.
    EXPECT_EQ(value("select status from all_constraints where constraint_name = 'TS_LATE_FK'"), "ENABLED");
}

TEST_F(TabStruScriptTest, AnUnwritableFolderKeepsDisableOff)
{
    // This folder is never created, so the file cannot be opened for writing.
    fm->ctx.currCommentsFile = dir.path() + "/missing/";
    f->btPrepare->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(dir.path() + "/missing/TS_PAREN.SQL: ")) << messages[0].toStdString();
    // Disable waits for a saved script. Otherwise the references could be switched off with no
    // statements on disk to bring them back.
    EXPECT_FALSE(f->btDisable->isEnabled());
}

TEST_F(TabStruTest, SelectionEntriesAreSavedAndReopened)
{
    logOn("DARV");
    fm->ctx.currOwner = "DARV";
    makeMainTable();
    // A stored entry without a dot is a table of the current owner.
    setting("S_STEVILO", "1", common::ini::kSelected);
    // Written before the form is opened, because the entries are there as soon as it is.
    setting("S_TAB1", "TS_MAIN", common::ini::kSelected);
    TfmTableStru *f = openForm();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->tvSelected->topLevelItemCount(), 1);
    // An entry has two children whatever it holds: child 0 carries the marked columns and child 1
    // the filter.
    EXPECT_EQ(f->tvSelected->topLevelItem(0)->childCount(), 2);

    f->edTabela->setText("TS_MAIN");
    f->btStru->click();
    f->spInsert->click();
    ASSERT_EQ(f->tvSelected->topLevelItemCount(), 2);
    QTreeWidgetItem *entry = f->tvSelected->topLevelItem(1);
    // The table comes first and the owner after the dot, the reverse of the order in SQL.
    EXPECT_EQ(entry->text(0), "TS_MAIN.DARV");
    // Marks and the filter go into the selected entry.
    clickEntry(*f, entry);
    EXPECT_EQ(f->tvSelected->currentItem(), entry);
    f->pcTable->setCurrentWidget(f->tsColumns);
    markColumn(*f, "B");
    QFocusEvent leave(QEvent::FocusOut);
    // The marks go into the entry when the grid loses the focus. The event is sent directly, so
    // the step does not depend on which window is active.
    QApplication::sendEvent(f->sgColumns, &leave);
    EXPECT_EQ(entry->child(0)->text(0), "B");
    f->pcTable->setCurrentWidget(f->tsData);
    f->edFilter->setText("where b='abc'");
    f->btWhere->click();
    // Applying the filter also writes it, already normalised, into the selected entry.
    EXPECT_EQ(entry->child(1)->text(0), "WHERE B='abc'");
    // Deleting acts on whole entries only.
    f->tvSelected->setCurrentItem(entry->child(0));
    // The current item is a child, the marks' node, so the button must change nothing; both
    // children are counted to show it.
    f->spDelete->click();
    EXPECT_EQ(entry->childCount(), 2);
    f->btSaveSelected->click();
    const platform::IniFile ini = monitorIni();
    // S_STEVILO holds the number of entries. The keys of an entry end in its number, counted from
    // 1, so tree index 1 is saved under S_TAB2, S_COL2 and S_FILT2.
    EXPECT_EQ(ini.readString("SELECTED", "S_STEVILO", ""), "2");
    EXPECT_EQ(ini.readString("SELECTED", "S_TAB2", ""), "TS_MAIN.DARV");
    EXPECT_EQ(ini.readString("SELECTED", "S_COL2", ""), "B");
    EXPECT_EQ(ini.readString("SELECTED", "S_FILT2", ""), "WHERE B='abc'");

    // A new form: the entry's click restores its filter and marks.
    TfmTableStru *g = openForm();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->tvSelected->topLevelItemCount(), 2);
    // The first entry has no owner in its text and must come out as DARV too. The loop ends on the
    // second, so the filter and marks checked below are that entry's.
    for (int i : {0, 1}) {
        QTreeWidgetItem *e = g->tvSelected->topLevelItem(i);
        clickEntry(*g, e);
        EXPECT_EQ(g->currTableName, "TS_MAIN");
        EXPECT_EQ(g->currOwner, "DARV");
    }
    EXPECT_EQ(g->edFilter->text(), "WHERE B='abc'");
    g->pcTable->setCurrentWidget(g->tsData);
    EXPECT_EQ(g->quData->SQL().first(), "SELECT XX.B ,ROWID FROM DARV.TS_MAIN XX");
    EXPECT_EQ(g->quData->RecordCount(), 1);

    // "Selection ON/OFF" hides the panel and says so in the main window's setting; a double click
    // in the column list adds that row's table and shows the panel again.
    g->SpeedButton1->click();
    EXPECT_FALSE(g->paSelected->isVisibleTo(g));
    // "N" stands for the hidden panel and "D" for the shown one, as the two clicks at the end of
    // the test confirm.
    EXPECT_EQ(fm->ctx.CurrStructureSelected, "N");
    g->pcTable->setCurrentWidget(g->tsTables);
    g->cbCol->setChecked(true);
    g->edTabela->setText("TS_MAIN");
    g->edKolona->setText("B");
    g->btStru->click();
    ASSERT_TRUE(g->quColumns->Active() && !g->quColumns->IsEmpty()) << messages.join('|').toStdString();
    QCoreApplication::processEvents();   // the list, shown now, takes its place
    const QRect cell = g->dbgKolone->visualRect(g->dbgKolone->model()->index(0, 0));
    ASSERT_TRUE(g->dbgKolone->isVisible() && g->dbgKolone->viewport()->rect().contains(cell.center()))
        << cell.x() << "," << cell.y() << " " << g->dbgKolone->viewport()->width() << "x" << g->dbgKolone->viewport()->height();
    QTest::mouseClick(g->dbgKolone->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(g->dbgKolone->viewport(), Qt::LeftButton, {}, cell.center());
    // The table is already in the list twice; a double click adds it once more and does not merge
    // it with the entries there.
    ASSERT_EQ(g->tvSelected->topLevelItemCount(), 3);
    EXPECT_EQ(g->tvSelected->topLevelItem(2)->text(0), "TS_MAIN.DARV");
    EXPECT_TRUE(g->paSelected->isVisibleTo(g));
    g->SpeedButton1->click();
    g->SpeedButton1->click();
    EXPECT_EQ(fm->ctx.CurrStructureSelected, "D");
}

TEST_F(TabStruTest, HostileOwnerTextEntersNoStatement)
{
    logOn("DARV");
    fm->ctx.currOwner = "DARV";
    makeMainTable();
    exec("alter table TS_MAIN add constraint TS_MAIN_CK check (A > 0)");
    exec("create table TS_SECRET (S varchar2(10))");
    exec("insert into TS_SECRET values ('secret')");
    fm->ctx.osOracle.Commit();
    // An entry whose owner part would make the data select read another table.
    setting("S_STEVILO", "1", common::ini::kSelected);
    // The entry is split at its first dot: TS_MAIN is the table and the rest, "DARV.TS_SECRET--",
    // the owner. Put in front of ".TS_MAIN" in the select, it would name TS_SECRET and turn what
    // follows into a comment.
    setting("S_TAB1", "TS_MAIN.DARV.TS_SECRET--", common::ini::kSelected);
    TfmTableStru *f = openForm();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->tvSelected->topLevelItemCount(), 1);
    clickEntry(*f, f->tvSelected->topLevelItem(0));
    EXPECT_EQ(f->currOwner, "DARV.TS_SECRET--");
    messages.clear();
    f->pcTable->setCurrentWidget(f->tsData);
    EXPECT_EQ(messages, QStringList{"Invalid owner: DARV.TS_SECRET--"});
    // The owner is checked before the query is opened, so the dataset stays closed.
    EXPECT_FALSE(f->quData->Active());

    // An owner typed after the constraints were listed: the popup's DDL does not run.
    search(*f, "TS_MAIN");
    f->pcTable->setCurrentWidget(f->tsConstraints);
    const int ck = rowOf(f->sgConstraint, 0, "TS_MAIN_CK");
    ASSERT_GT(ck, 0);
    // Selecting the old text first makes the typed one replace it.
    f->cbUser->lineEdit()->selectAll();
    QTest::keyClicks(f->cbUser->lineEdit(), "darv.ts_main drop constraint ts_main_ck--");
    // Typing changes currOwner at once, in upper case, while the constraint list keeps the rows
    // read for the former owner. The popup entry thus meets an owner that the list was not read
    // with.
    EXPECT_EQ(f->currOwner, "DARV.TS_MAIN DROP CONSTRAINT TS_MAIN_CK--");
    f->sgConstraint->setCurrentCell(ck, 0);
    messages.clear();
    f->pmConDrop->trigger();
    EXPECT_EQ(messages, QStringList{"Invalid owner: DARV.TS_MAIN DROP CONSTRAINT TS_MAIN_CK--"});
    // The message alone does not prove that nothing ran; the constraint still being there does.
    EXPECT_EQ(value("select count(*) from all_constraints where constraint_name = 'TS_MAIN_CK'"), "1");
}

TEST_F(TabStruTest, ToolButtonListsOpenBrowsersAndOpensANewOne)
{
    logOn("DARV");
    // Looks up the open browsers anew at each call, as the button opens them without going through
    // openForm.
    auto browsers = [] {
        QList<TfmTableStru *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TfmTableStru *>(w))
                out << f;
        return out;
    };
    auto *button = qobject_cast<QToolButton *>(fm->tbMain->widgetForAction(fm->action("tbStructures")));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();
    QList<TfmTableStru *> open = browsers();
    ASSERT_EQ(open.size(), 1) << messages.join('|').toStdString();
    // Registered by hand for TearDown, right after the form is found, so a later failed check does
    // not leave it open.
    forms << open.first();
    EXPECT_TRUE(open.first()->objectName().startsWith("fmTableStru_"));
    EXPECT_TRUE(open.first()->isVisible());
    // With one open the button lists it, then "New".
    button->click();
    // The click returns while the menu is still open, so its entries can be read and triggered
    // from here.
    ASSERT_TRUE(fm->pmOkna->isVisible());
    QStringList entries;
    for (QAction *a : fm->pmOkna->actions())
        entries << a->text();
    EXPECT_EQ(entries, QStringList({open.first()->windowTitle(), "New"}));
    fm->pmOkna->actions().last()->trigger();
    // Triggering an action from code does not close the menu, so it is hidden here.
    fm->pmOkna->hide();
    open = browsers();
    ASSERT_EQ(open.size(), 2);
    // The first browser goes into the list a second time; TearDown copes with that.
    for (TfmTableStru *b : open)
        forms << b;
}

TEST_F(TabStruTest, SlovenianCaptions)
{
    logOn("DARV");
    fm->ctx.currLanguage = "SLO";
    // Language and texts are set before the form is opened, since the captions checked below are
    // those it starts with.
    fm->ctx.ApplyMessageTexts();
    TfmTableStru *f = openForm();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->windowTitle().startsWith("TABELE-strukture,podatki...  (")) << f->windowTitle().toStdString();
    const std::pair<QString, QString> texts[]{
        {f->laOwner->text(), "Upor.:"},      {f->laTable->text(), "Tabela:"},         {f->laCol->text(), "Polje:"},
        {f->cbCol->text(), "Iskanje kolon"}, {f->btRefresh->text(), "&Osveži"},       {f->btExit->text(), "&Izhod"},
        {f->btSaveSelected->text(), "&Shrani"}, {f->laSelection->text(), "Izbira"},
        {f->cbDrop->text(), "Tip brisanja"}, {f->btPrepare->text(), "Pripravi skripto"},
        {f->btDisable->text(), "Izklopi reference"}, {f->btEnable->text(), "Vklopi reference"},
        {f->sgIndex->item(0, 0)->text(), "Indeks"}, {f->sgConstraint->item(0, 1)->text(), "Primarni ključ /Vrednost"},
        {f->sgColumns->item(0, 7)->text(), "Zap.št"}, {f->cbMView->text(), "Materlaized View"},
    };
    for (const auto &[shown, expected] : texts)
        EXPECT_EQ(shown, expected);
    QStringList tabs;
    // The index is the page's place in the tab bar, so this checks the order of the pages together
    // with their texts.
    for (int i = 0; i < f->pcTable->count(); ++i)
        tabs << f->pcTable->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Tabele", "P O D A T K I", "Struktura", "Indeksi", "Konstrainti", "Trigerji", "Reference",
                                 "Odvisnosti", "Ukini/Dovoli", "VIEWS"}));
    f->cbDrop->click();
    EXPECT_EQ(f->btDisable->text(), "Briši reference");
    EXPECT_EQ(f->btEnable->text(), "Kreiraj reference");
}

TEST_F(TabStruTest, ALinkReadsColumnsRemotelyAndHidesPages)
{
    StandinDatabase remote;
    ASSERT_TRUE(remote.ok());
    const QString password = StandinDatabase::password("DARV");
    {
        // The table is made on a connection of its own, because exec() works on the other
        // database. The block ends the connection before the browser comes in, and the result,
        // declared last, is cleared before it.
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(remote.conninfo("DARV", password).c_str()), &PQfinish);
        ASSERT_EQ(PQstatus(c.get()), CONNECTION_OK);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(
            PQexec(c.get(), "CREATE TABLE darv.ts_far (far_id numeric(6), far_name varchar(20))"), &PQclear);
        ASSERT_EQ(PQresultStatus(r.get()), PGRES_COMMAND_OK) << PQresultErrorMessage(r.get());
    }
    logOn("DARV");
    fm->ctx.currOwner = "DARV";
    exec(QString("create database link TS_REM connect to darv identified by \"%1\" using '%2'").arg(password, remote.alias()));
    TfmTableStru *f = openForm();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->cbDBLink->findText("TS_REM"), 0) << messages.join('|').toStdString();
    // The owner box is emptied so that the name seen after the link is chosen must have come from
    // choosing it. Taking the link away must then bring back the empty box.
    f->cbUser->setCurrentText("");
    f->cbDBLink->setCurrentText("TS_REM");
    EXPECT_EQ(f->cbUser->currentText(), "DARV");
    // These five pages are hidden while a link is chosen. Data, Columns and the rest are not part
    // of the check.
    for (QWidget *w : {f->tsConstraints, f->tsDependencies, f->tsEnable, f->tsReferences, f->tsViews})
        EXPECT_FALSE(f->pcTable->isTabVisible(f->pcTable->indexOf(w))) << w->objectName().toStdString();
    search(*f, "TS_FAR");
    f->pcTable->setCurrentWidget(f->tsColumns);
    EXPECT_EQ(rowOf(f->sgColumns, 1, "FAR_ID"), 1) << messages.join('|').toStdString();
    // numeric(6) has the scale 0 and shows it, while a text column leaves that cell empty.
    EXPECT_EQ(row(f->sgColumns, 1).mid(1, 4), QStringList({"FAR_ID", "NUMBER", "6", "0"}));

    f->cbDBLink->setCurrentText("");
    EXPECT_EQ(f->cbUser->currentText(), "");
    for (QWidget *w : {f->tsConstraints, f->tsDependencies, f->tsEnable, f->tsReferences, f->tsViews})
        EXPECT_TRUE(f->pcTable->isTabVisible(f->pcTable->indexOf(w)));

    // A typed text that is no link's name never reaches a statement: the search refuses it.
    messages.clear();
    // The text matches no link in the list, so the form treats it as no link chosen and the pages
    // stay visible. The search is where it is refused, with the text named in the message.
    f->cbDBLink->setCurrentText("TS_REM WHERE 1=0 --");
    for (QWidget *w : {f->tsConstraints, f->tsDependencies, f->tsEnable, f->tsReferences, f->tsViews})
        EXPECT_TRUE(f->pcTable->isTabVisible(f->pcTable->indexOf(w)));
    f->btStru->click();
    EXPECT_EQ(messages, QStringList{"Invalid database link: TS_REM WHERE 1=0 --"});
}

} // namespace

} // namespace tavo::test
