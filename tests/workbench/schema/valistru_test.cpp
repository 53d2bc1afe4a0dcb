// Structure validation and the constraints tree in tavo_sql, against the
// stand-in: the menu command, CHECK_TABLES, the cascade check of an index
// that disagrees with its rows, and the editor's "Table construct.".
#include "common/dialoghooks.h"
#include "common/tabconte.h"
#include "common/valistru.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "tests/oracle/qstring_print.h"
#include "tests/workbench/run_fixture.h"
#include "tests/workbench/workbench_db.h"
#include "workbench/plsql/editpl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using tavo::common::TfmTableContent;
using tavo::common::TfmValiStru;

namespace tavo::test {

namespace {

class ValiStruTest : public WorkbenchDbTest
{
protected:
    void TearDown() override
    {
        for (const QPointer<QWidget> &w : std::as_const(forms))
            delete w.data();
        WorkbenchDbTest::TearDown();
    }
    TfmValiStru *openForm()
    {
        const QWidgetList before = QApplication::topLevelWidgets();
        fm->action("mmChecktables")->trigger();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!before.contains(w))
                if (auto *f = qobject_cast<TfmValiStru *>(w)) {
                    forms << f;
                    return f;
                }
        return nullptr;
    }
    static QStringList tables(TfmValiStru &f)
    {
        QStringList out;
        for (f.quTables->First(); !f.quTables->Eof(); f.quTables->Next())
            out << f.quTables->FieldByName("TABLE_NAME").AsString();
        return out;
    }
    // CUSTOMER's expression index no longer agrees with its rows: the
    // IMMUTABLE function it was built with now gives other values.
    void damageCustomerIndex()
    {
        superExec("CREATE FUNCTION darv.vs_f(numeric) RETURNS numeric IMMUTABLE LANGUAGE sql AS 'SELECT $1';"
                  "CREATE INDEX vs_customer_f ON darv.customer (darv.vs_f(id));"
                  "CREATE OR REPLACE FUNCTION darv.vs_f(numeric) RETURNS numeric IMMUTABLE LANGUAGE sql "
                  "AS 'SELECT $1 + 1'");
    }
    void makeTables()
    {
        for (const char *t : {"CUST", "CUSTOMER", "CUST_ADDR", "OTHER_T"})
            exec(QString("create table %1 (id number(8,2))").arg(t));
        exec("insert into customer values (1)");
        exec("insert into customer values (2)");
        fm->ctx.osOracle.Commit();
    }

    QList<QPointer<QWidget>> forms;
};

TEST_F(ValiStruTest, ValidatesTheFilteredTablesAndCascadeFindsTheIndex)
{
    logOn("DARV");
    fm->ctx.currOwner = "DARV";
    makeTables();
    damageCustomerIndex();

    TfmValiStru *f = openForm();
    ASSERT_NE(f, nullptr) << messages.join('|').toStdString();
    EXPECT_EQ(f->windowTitle(), "Validacija Struktur");
    EXPECT_EQ(f->edUser->text(), "DARV");
    EXPECT_FALSE(f->btRepair->isEnabled());
    EXPECT_FALSE(f->paTables->isVisibleTo(f));
    // The filters stay at the top until the list shows.
    EXPECT_LT(f->btRefresh->mapTo(f, QPoint(0, 0)).y(), 2 * f->btRefresh->height());
    EXPECT_EQ(f->validateStatement("T"), "ANALYZE TABLE DARV.T VALIDATE STRUCTURE ");
    f->cbCascade->setChecked(true);
    EXPECT_EQ(f->validateStatement("T"), "ANALYZE TABLE DARV.T VALIDATE STRUCTURE  CASCADE");
    f->cbCascade->setChecked(false);
    // An owner typed after the list was read, or a name that is not a plain one,
    // stays one name in the statement.
    f->edUser->setText("DARV.T CASCADE; DROP TABLE T");
    EXPECT_EQ(f->validateStatement("MY TAB"), "ANALYZE TABLE \"DARV.T CASCADE; DROP TABLE T\".\"MY TAB\" VALIDATE STRUCTURE ");
    f->edUser->setText("DARV");

    f->edTabFilter->setText("CUST");
    f->btRefresh->click();
    EXPECT_TRUE(f->paTables->isVisibleTo(f));
    // The list's statement has no ORDER BY: the rows come in the server's order.
    QStringList listed = tables(*f);
    listed.sort();
    EXPECT_EQ(listed, QStringList({"CUST", "CUSTOMER", "CUST_ADDR"}));

    // Without Cascade the heap alone is checked: all clean, the end text.
    f->btAnalAll->click();
    EXPECT_EQ(f->meNapake->toPlainText(), "");
    EXPECT_EQ(messages, QStringList{"END OF ANALYZING TABLES"});
    EXPECT_EQ(f->laAnalTable->text(), "");
    messages.clear();

    // One table: the grid's current one.
    f->quTables->Locate("TABLE_NAME", "CUST");
    f->btAnalSelected->click();
    EXPECT_EQ(messages, QStringList{"END OF ANALYZING TABLES"});
    messages.clear();

    // With it, the index that lacks its rows' values is named; the loop goes on, and the row the
    // server found is listed in INVALID_ROWS, which the grid shows in place of the tables.
    f->cbCascade->setChecked(true);
    f->btAnalAll->click();
    EXPECT_EQ(f->meNapake->toPlainText(),
              "CUSTOMER 1499 ORA-01499: table/index cross reference failure - see trace file");
    EXPECT_EQ(messages, QStringList{});
    auto *grid = static_cast<ora::TOracleDataModel *>(f->dbgTables->model());
    ASSERT_EQ(grid->DataSet(), f->quNapake);
    EXPECT_FALSE(f->paButtons->isVisibleTo(f));
    ASSERT_EQ(f->quNapake->RecordCount(), 1);
    EXPECT_EQ(f->quNapake->FieldByName("OWNER_NAME").AsString(), "DARV");
    EXPECT_EQ(f->quNapake->FieldByName("TABLE_NAME").AsString(), "CUSTOMER");
    EXPECT_FALSE(f->quNapake->FieldByName("ANALYZE_TIMESTAMP").IsNull());
    const QString rowid = f->quNapake->FieldByName("HEAD_ROWID").AsString();
    EXPECT_EQ(value(fm->ctx.osOracle, "select count(*) from customer where rowid = '" + rowid + "'"), "1") << rowid.toStdString();
    // Refresh brings the tables back.
    f->btRefresh->click();
    EXPECT_EQ(grid->DataSet(), f->quTables);
    EXPECT_TRUE(f->paButtons->isVisibleTo(f));

    // An empty owner lists nothing.
    f->edUser->setText("");
    f->btRefresh->click();
    EXPECT_EQ(messages, QStringList{"Owner is empty!"});
}

class CheckTablesRunTest : public RunTest
{
};

TEST_F(CheckTablesRunTest, RunsUnattendedAndCloses)
{
    execAs("DARV", pw("DARV"),
           {"create table cust (id number)", "create table customer (id number)", "insert into customer values (1)",
            // An INVALID_ROWS of an earlier run: emptied when the form is made.
            "create table invalid_rows (owner_name varchar2(30), table_name varchar2(30),"
            " partition_name varchar2(30), subpartition_name varchar2(30), head_rowid rowid,"
            " analyze_timestamp date)",
            "insert into invalid_rows (owner_name) values ('OLD')"});
    const QWidgetList before = QApplication::topLevelWidgets();
    start({commandFile({"CONNECT DARV " + pw("DARV"), "CHECK_TABLES DARV CUST CASCADE"})});
    QPointer<TfmValiStru> f;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!before.contains(w))
            if (auto *v = qobject_cast<TfmValiStru *>(w))
                f = v;
    ASSERT_TRUE(f) << messages.join('|').toStdString();
    EXPECT_TRUE(f->pAuto);
    EXPECT_EQ(f->edUser->text(), "DARV");
    EXPECT_EQ(f->edTabFilter->text(), "CUST");
    EXPECT_TRUE(f->cbCascade->isChecked());
    EXPECT_EQ(f->tiStart->interval(), 500);
    EXPECT_TRUE(f->tiStart->isActive());
    EXPECT_EQ(value(fm->ctx.osOracle, "select count(*) from invalid_rows"), "0");
    // No invalid rows: the run closes the form without a word.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f || !f->isVisible(); }, 10000));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    delete f.data();
}

// Closing the form or pressing the stop button while the first table is in hand ends the loop
// after it; the stop button leaves the form to finish with its end text.
TEST_F(ValiStruTest, ClosingOrStoppingDuringTheLoopEndsIt)
{
    logOn("DARV");
    fm->ctx.currOwner = "DARV";
    makeTables();
    const struct {
        const char *what;
        bool close;
        QStringList messages;
    } cases[] = {
        {"closed", true, {}},
        {"stopped", false, {"END OF ANALYZING TABLES"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        QPointer<TfmValiStru> f = openForm();
        ASSERT_TRUE(f);
        f->edTabFilter->setText("CUST");
        f->btRefresh->click();
        // The list's first table (the statement has no ORDER BY).
        const QString first = tables(*f).value(0);
        ASSERT_FALSE(first.isEmpty());
        // Every table the loop takes shows its label while pending events run.
        QStringList seen;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, f, [&] {
            const QString label = f->laAnalTable->text();
            if (label.isEmpty() || seen.contains(label))
                return;
            seen << label;
            if (c.close)
                f->close();
            else
                f->btStop->click();
        });
        watch.start();
        f->btAnalAll->click();
        watch.stop();
        EXPECT_EQ(seen, QStringList{first});
        EXPECT_EQ(messages, c.messages);
        if (c.close) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(f);
        } else {
            ASSERT_TRUE(f);
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(f->laAnalTable->text(), "");
            f->close();
        }
    }
}

TEST_F(ValiStruTest, NoFormWhenInvalidRowsCannotBePrepared)
{
    // A view of that name can be neither emptied nor made again.
    logOn("DARV");
    exec("create view invalid_rows as select 1 x from dual");
    EXPECT_EQ(openForm(), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ORA-00955")) << messages[0].toStdString();
}

TEST_F(ValiStruTest, ConstraintsTreeFromTheEditor)
{
    logOn("DARV");
    fm->ctx.currOwner = "DARV";
    exec("create table vs_par (a number, b number, constraint vs_par_pk primary key (a, b))");
    exec("create table vs_tab (k3 number, k1 number, k2 varchar2(10), u number not null, pa number, pb number,"
         " c number, constraint vs_tab_pk primary key (k3, k1, k2), constraint vs_tab_uk unique (u),"
         " constraint vs_tab_fk foreign key (pa, pb) references vs_par on delete cascade,"
         " constraint vs_tab_fk2 foreign key (pb, pa) references vs_par,"
         " constraint vs_tab_ck check (c > 0))");
    exec("create index vs_tab_c on vs_tab (c, pa)");
    exec("create or replace trigger vs_tab_trg before insert on vs_tab for each row begin null; end;");
    exec("create table vs_bare (x number)");

    const QWidgetList before = QApplication::topLevelWidgets();
    fm->action("mmEditPL")->trigger();
    workbench::TfmEditPL *e = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!before.contains(w) && qobject_cast<workbench::TfmEditPL *>(w))
            e = qobject_cast<workbench::TfmEditPL *>(w);
    ASSERT_NE(e, nullptr);
    forms << e;
    e->spDataBase->click();
    e->spUtilStructure->click();
    ASSERT_GE(e->lcbUsers->findText("DARV"), 0);
    e->lcbUsers->setCurrentIndex(e->lcbUsers->findText("DARV"));
    e->lcbUsersChosen();
    QStringList shown;
    auto tree = [&shown](QDialog &d) {
        auto &c = dynamic_cast<TfmTableContent &>(d);
        c.FormActivate();   // a second activation adds nothing twice
        QStringList lines;
        for (int i = 0; i < c.TvTable->topLevelItemCount(); ++i) {
            lines << c.heading(i)->text(0);
            for (int j = 0; j < c.heading(i)->childCount(); ++j)
                lines << u'-' + c.heading(i)->child(j)->text(0);
        }
        shown << lines.join(u'\n');
        c.btExit->click();
    };
    common::setModalResponder(tree);
    e->lcbTables->setCurrentIndex(e->lcbTables->findText("VS_TAB"));
    e->lcbTablesChosen();
    ASSERT_TRUE(e->btConstraints->isEnabled());
    e->btConstraints->click();
    e->lcbTables->setCurrentIndex(e->lcbTables->findText("VS_BARE"));
    e->lcbTablesChosen();
    e->btConstraints->click();
    common::setModalResponder({});
    ASSERT_EQ(shown.size(), 2) << messages.join('|').toStdString();
    // The NOT NULL check has a system name.
    shown[0].replace(QRegularExpression("SYS_C\\d+"), "SYS_C#");
    EXPECT_EQ(shown[0].toStdString(), "primary key \n"
                                      "-DARV.VS_TAB_PK    (K3,K1,K2)\n"
                                      "indices\n"
                                      "-DARV.VS_TAB_C     (C,PA)\n"
                                      "-DARV.VS_TAB_PK     (K3,K1,K2)\n"
                                      "-DARV.VS_TAB_UK     (U)\n"
                                      "referential constraint\n"
                                      "-DARV.VS_TAB_FK      (PA,PB)   VS_PAR_PK  (CASCADE)\n"
                                      "-DARV.VS_TAB_FK2      (PB,PA)   VS_PAR_PK  (NO ACTION)\n"
                                      "unique constraints\n"
                                      "-DARV.VS_TAB_UK  (U)\n"
                                      "check constraint\n"
                                      "-DARV.SYS_C#        \"U\" IS NOT NULL\n"
                                      "-DARV.VS_TAB_CK        c > 0\n"
                                      "triggers\n"
                                      "-DARV.VS_TAB_TRG");
    EXPECT_EQ(shown[1].toStdString(), "primary key \nindices\nreferential constraint\nunique constraints\n"
                                      "check constraint\ntriggers");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

} // namespace
} // namespace tavo::test
