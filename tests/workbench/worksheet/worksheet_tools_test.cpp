// The worksheet's history page, its statement builders, text tools and the
// blob viewer, against the stand-in, through the worksheet's own menus and
// buttons.
#include "common/dialoghooks.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "standin_database.h"
#include "tests/workbench/workbench_env.h"
#include "tests/workbench/worksheet/worksheet_fixture.h"
#include "workbench/worksheet/getpict.h"
#include "workbench/frame/maincontext.h"
#include "workbench/worksheet/worksheet.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <libpq-fe.h>

using tavo::workbench::TfmGetPict;
using tavo::workbench::TfmWorkSheet;
using tavo::workbench::TMainContext;

namespace tavo::test {

// GoogleTest's printing hook for QStringList, so a failed comparison shows {a|b} for the items "a"
// and "b". An empty list prints as {}.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral("|")).toStdString() << '}';
}

namespace {

// --- without a database

TEST(WorkSheetTextTools, CovertDelphiString)
{
    // One string takes the result of call after call, so each success has to replace what the call
    // before left in it.
    QString sql;
    // #$D#$A between two quoted pieces becomes CR LF. Blanks inside the quotes stay, as the two
    // before "from t" show, while the blank after the last quote is dropped.
    ASSERT_TRUE(TfmWorkSheet::covertDelphiString("'select a,b'#$D#$A'  from t'#$A'where a=1' ", &sql));
    EXPECT_EQ(sql, "select a,b\r\n  from t\r\nwhere a=1");
    ASSERT_TRUE(TfmWorkSheet::covertDelphiString("'select 1'#$D#$A'from dual'", &sql));
    EXPECT_EQ(sql, "select 1\r\nfrom dual");
    // The whole text is kept, however long.
    const QString longPiece(30000, u'x');
    // The result is 1 + 2 + 30000 = 30003 characters: the "a", CR LF and the long piece.
    ASSERT_TRUE(TfmWorkSheet::covertDelphiString("'a'#$D#$A'" + longPiece + "'", &sql));
    EXPECT_EQ(sql, "a\r\n" + longPiece);
    // A lone #$A joins no pieces here. The first text above does have one before "where" and still
    // passes, so the refusal concerns a text that has no #$D#$A at all.
    EXPECT_FALSE(TfmWorkSheet::covertDelphiString("'select 1'#$A'from dual'", &sql));
}

TEST(WorkSheetTextTools, Descriptor)
{
    // "#" and a decimal number give the character with that code: 9 is the tab, 59 the semicolon.
    // Text that does not fit this form comes back as it is, including a "#" with no digits after
    // it.
    EXPECT_EQ(TMainContext::pretvoriDescriptor("#9"), "\t");
    EXPECT_EQ(TMainContext::pretvoriDescriptor("#59"), ";");
    EXPECT_EQ(TMainContext::pretvoriDescriptor(","), ",");
    EXPECT_EQ(TMainContext::pretvoriDescriptor("#x"), "#x");
    EXPECT_EQ(TMainContext::pretvoriDescriptor("#"), "#");
}

// --- against the stand-in

class WorkSheetToolsTest : public WorkSheetFixture
{
protected:
    // The owner is set before the base SetUp runs, so whatever that sets up already finds DARV in
    // the context.
    void SetUp() override
    {
        ctx.currOwner = "DARV";
        WorkSheetFixture::SetUp();
    }
    // The hooks are global and those of BlobViewer capture local variables by reference. They are
    // emptied before the base teardown, so nothing closed there can call into a finished test.
    void TearDown() override
    {
        common::setFileDialogHook({});
        common::setModalResponder({});
        WorkSheetFixture::TearDown();
    }
    // What a second session sees (committed data only).
    QString committed(const QString &sql)
    {
        // A connection of its own for each call, so an open transaction of the worksheet stays
        // invisible here. The result is declared after the connection and is therefore freed
        // before it.
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(db.superConninfo().c_str()), &PQfinish);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
        // A server error is returned as text: the comparison in the test then fails and prints the
        // server's message.
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            return QString::fromUtf8(PQresultErrorMessage(r.get()));
        // libpq gives an empty string for NULL, so an empty slot and an empty text look the same;
        // only a missing row is told apart.
        return PQntuples(r.get()) == 0 ? QStringLiteral("<no row>") : QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
    }
    // A slot of DARV's ring as the worksheet's session sees it.
    QString slot(int z)
    {
        // Unlike committed(), this includes changes the worksheet has not committed yet. The
        // delete and update tests compare the two to prove that a change is still pending.
        return value(QString("select hist_ukaz from tavo_util.tavo_hist where hist_user = 'DARV' and hist_zpst = %1")
                         .arg(z));
    }
    // DARV's ring: the counter and the texts of the filled slots.
    void makeRing(int counter, const QList<int> &filled)
    {
        // The old ring goes first, so the helper can be called again for each case of a test.
        superExec("delete from tavo_util.tavo_hist where hist_user = 'DARV'");
        QString sql = QString("insert into tavo_util.tavo_hist values (0, '%1', 'DARV')").arg(counter);
        // Builds one insert of 101 rows: slot 0 with the counter and slots 1 to 100 with a text or
        // NULL. A single arg(z) fills both %1 places, so slot 4 becomes (4, 'stmt 4', 'DARV').
        for (int z = 1; z <= 100; ++z)
            sql += filled.contains(z) ? QString(", (%1, 'stmt %1', 'DARV')").arg(z) : QString(", (%1, NULL, 'DARV')").arg(z);
        superExec(sql);
    }
    // The history page's rows: (SQL column, slot).
    QList<QPair<QString, int>> historyRows(TfmWorkSheet &w)
    {
        // Reads through the dataset, because the slot number is not a column of the grid. This
        // moves the dataset's record, so a test that needs a certain row has to select it
        // afterwards.
        QList<QPair<QString, int>> rows;
        ora::TOracleDataSet &h = *w.quHistory;
        for (int r = 0; r < w.histModel->rowCount(); ++r) {
            // Record numbers start at 1, model rows at 0.
            h.SetRecNo(r + 1);
            rows.append({h.FieldByName("SQL").AsString(), int(h.FieldByName("HIST_ZPST").AsInteger())});
        }
        return rows;
    }
    // Walks the grid row by row and relies on the dataset's record following the current row. Each
    // row passed also loads its text into the editor, so a test must set its own editor text after
    // this call. If the slot is missing, the failure is recorded but the test goes on with the
    // last row selected.
    void selectHistorySlot(TfmWorkSheet &w, int z)
    {
        for (int r = 0; r < w.histModel->rowCount(); ++r) {
            w.dbgHist->setCurrentIndex(w.histModel->index(r, 0));
            if (w.quHistory->FieldByName("HIST_ZPST").AsInteger() == z)
                return;
        }
        ADD_FAILURE() << "no history row for slot " << z;
    }
    static QTreeWidgetItem *child(QTreeWidgetItem *parent, const QString &text)
    {
        // Looks at direct children only and wants the exact text, upper and lower case included.
        // The caller has to check for nullptr.
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        return nullptr;
    }
    static void clickNode(TfmWorkSheet &w, QTreeWidgetItem *node)
    {
        // An item in a collapsed branch has no rectangle to click and one outside the view cannot
        // be hit, hence the expanding and scrolling before its position is asked for.
        w.tvSQL->expandAll();
        w.tvSQL->scrollToItem(node);
        const QRect r = w.tvSQL->visualItemRect(node);
        QTest::mouseClick(w.tvSQL->viewport(), Qt::LeftButton, {}, r.center());
    }
    static void doubleClickCell(TfmWorkSheet &w, int row, int column)
    {
        const QModelIndex i = w.dataModel->index(row, column);
        // Scrolling comes first because visualRect gives viewport coordinates of the current
        // scroll position. The single click then selects the cell before the double click reaches
        // it.
        w.dbgSelect->scrollTo(i);
        const QPoint at = w.dbgSelect->visualRect(i).center();
        QTest::mouseClick(w.dbgSelect->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(w.dbgSelect->viewport(), Qt::LeftButton, {}, at);
    }
    static int columnOf(TfmWorkSheet &w, const QString &field)
    {
        // Goes from the field name to the dataset's field index and from there to the grid column,
        // so the tests do not depend on both being numbered alike.
        return w.dataModel->columnOfField(w.quDynWork->FieldByName(field).Index());
    }
};

TEST_F(WorkSheetToolsTest, SaveMakesTheRingAndThePageListsIt)
{
    // With no rows left for the user, the first save has to create the ring itself: the counter
    // row and 100 slots, 101 rows in all.
    superExec("delete from tavo_util.tavo_hist where hist_user = 'DARV'");
    TfmWorkSheet &w = *sheet();
    w.setEditorText("select 'first' from dual");
    w.spSaveHist->click();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(committed("select count(*) from tavo_util.tavo_hist where hist_user = 'DARV'"), "101");
    EXPECT_EQ(committed("select hist_ukaz from tavo_util.tavo_hist where hist_user = 'DARV' and hist_zpst = 1"),
              "select 'first' from dual");
    EXPECT_EQ(committed("select hist_ukaz from tavo_util.tavo_hist where hist_user = 'DARV' and hist_zpst = 0"), "1");

    // After slot 100 the ring starts at slot 1 again.
    superExec("update tavo_util.tavo_hist set hist_ukaz = '99' where hist_user = 'DARV' and hist_zpst = 0");
    // With the counter at 99 this text goes to slot 100 and the next one, "abc", to slot 1, which
    // leaves the counter at 1. The first statement is overwritten and the row count stays at 101.
    w.setEditorText("select 100\r\nfrom dual");
    w.spSaveHist->click();
    w.setEditorText("abc");   // saved, never listed
    w.spSaveHist->click();
    EXPECT_EQ(committed("select hist_ukaz from tavo_util.tavo_hist where hist_user = 'DARV' and hist_zpst = 100"),
              "select 100\r\nfrom dual");
    EXPECT_EQ(committed("select hist_ukaz from tavo_util.tavo_hist where hist_user = 'DARV' and hist_zpst = 1"), "abc");
    EXPECT_EQ(committed("select hist_ukaz from tavo_util.tavo_hist where hist_user = 'DARV' and hist_zpst = 0"), "1");
    EXPECT_EQ(committed("select count(*) from tavo_util.tavo_hist where hist_user = 'DARV'"), "101");

    superExec("update tavo_util.tavo_hist set hist_ukaz = 'select 2 from dual' where hist_user = 'DARV' and "
              "hist_zpst = 2");
    w.mmHistory->trigger();
    EXPECT_EQ(w.pcResp->currentWidget(), w.tabHist);
    // Slot 1 holds "abc" and is left out. A text of several lines is listed up to its first line
    // feed, so the CR stays and "  ..." follows it.
    const QList<QPair<QString, int>> expected = {{"select 2 from dual", 2}, {"select 100\r  ...", 100}};
    EXPECT_EQ(historyRows(w), expected);
    // The slot number is a field of the dataset but is not shown.
    EXPECT_EQ(w.histModel->columnCount(), 1);
    EXPECT_EQ(w.histModel->headerData(0, Qt::Horizontal).toString(), "SQL");
    // Moving to a row puts its whole text into the editor.
    w.dbgHist->setCurrentIndex(w.histModel->index(1, 0));
    // The editor gets the stored text with its second line, not the shortened one from the list.
    EXPECT_EQ(w.editorText(), "select 100\r\nfrom dual");
    w.dbgHist->setCurrentIndex(w.histModel->index(0, 0));
    EXPECT_EQ(w.editorText(), "select 2 from dual");

    // With an insert open the save only says so.
    run(w, "create table ws_h (n number)");
    // The insert is left uncommitted on purpose: the open transaction is what makes the save
    // refuse.
    run(w, "insert into ws_h values (1)");
    w.setEditorText("select 'not saved' from dual");
    w.spSaveHist->click();
    EXPECT_EQ(messages, QStringList{"FIRST CLOSE CURRENT TRANSACTION!"});
    // The counter still stands at 1, so the refused save has not moved the ring.
    EXPECT_EQ(committed("select hist_ukaz from tavo_util.tavo_hist where hist_user = 'DARV' and hist_zpst = 0"), "1");
}

TEST_F(WorkSheetToolsTest, SaveWithoutTheHistoryTableShowsTheServersError)
{
    // The table has to go before sheet() opens the worksheet, since the missing table is reported
    // on opening. That message is cleared so that the one from the save can be checked alone.
    superExec("drop table tavo_util.tavo_hist");
    TfmWorkSheet &w = *sheet();
    EXPECT_EQ(messages, QStringList{"NO HISTORY TABLE (TAVO_UTIL.TAVO_HIST) DEFINED"});
    messages.clear();
    w.setEditorText("select 1 from dual");
    w.spSaveHist->click();
    ASSERT_EQ(messages.size(), 1);
    // ORA-00942 is Oracle's error for a table or view that does not exist.
    EXPECT_TRUE(messages[0].contains("ORA-00942")) << messages[0].toStdString();
}

// One delete in the ring: the state before it, the slot deleted and the state expected after it.
// The counter names the slot written last, so the newest statement is in that slot.
struct DeleteCase
{
    int counter;
    QList<int> filled;
    int deleted;
    int newCounter;
    // slot -> text after the delete ("" for empty)
    QList<QPair<int, QString>> after;
};

TEST_F(WorkSheetToolsTest, DeleteMovesTheRingDownUncommitted)
{
    QList<int> all;
    for (int z = 1; z <= 100; ++z)
        all << z;
    // Newer statements move down one slot, the slot at the counter empties and the counter steps
    // back. Deleting 3 at counter 7 moves 4 to 7 into 3 to 6, and 2 stays. Deleting 98 at counter
    // 2 runs through the wrap: 99 goes to 98, 100 to 99, 1 to 100 and 2 to 1, while 3, the oldest,
    // stays. From counter 1 the step back leads to 100 in a full ring, but to 0 when slot 1 was
    // the only one filled.
    const DeleteCase cases[] = {
        {7, {1, 2, 3, 4, 5, 6, 7}, 3, 6, {{2, "stmt 2"}, {3, "stmt 4"}, {6, "stmt 7"}, {7, ""}}},
        {2, all, 98, 1, {{97, "stmt 97"}, {98, "stmt 99"}, {99, "stmt 100"}, {100, "stmt 1"}, {1, "stmt 2"}, {2, ""},
                         {3, "stmt 3"}}},
        {7, {1, 2, 3, 4, 5, 6, 7}, 7, 6, {{6, "stmt 6"}, {7, ""}}},
        // The ring wrapped: at counter 1 it goes on from slot 100.
        {1, all, 1, 100, {{1, ""}, {100, "stmt 100"}}},
        {1, {1}, 1, 0, {{1, ""}}},
    };
    TfmWorkSheet &w = *sheet();
    for (const DeleteCase &c : cases) {
        SCOPED_TRACE(QString("counter %1, slot %2").arg(c.counter).arg(c.deleted).toStdString());
        // The case before ended with a rollback, so the new ring is written while the worksheet
        // has no pending change on these rows.
        makeRing(c.counter, c.filled);
        w.mmHistory->trigger();
        selectHistorySlot(w, c.deleted);
        w.spDeleteHist->click();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        // The worksheet's own session already sees the new counter; the check from a second
        // session below must still give the old one.
        EXPECT_EQ(slot(0), QString::number(c.newCounter));
        for (const auto &[z, text] : c.after)
            EXPECT_EQ(slot(z), text.isEmpty() ? QString() : text) << "slot " << z;
        // Not committed: another session still sees the old ring.
        EXPECT_EQ(committed("select hist_ukaz from tavo_util.tavo_hist where hist_user = 'DARV' and hist_zpst = 0"),
                  QString::number(c.counter));
        EXPECT_TRUE(w.btRollback->isEnabled());
        // The page is read again without the deleted statement.
        w.quHistory->Last();
        // Seven filled slots leave 6 rows and a hundred leave 99; the last case leaves an empty
        // page.
        EXPECT_EQ(w.quHistory->RecordCount(), c.filled.size() - 1);
        w.btRollback->click();
        // The rollback brings the old counter back, which shows that moving the texts and changing
        // the counter belong to one transaction.
        EXPECT_EQ(slot(0), QString::number(c.counter));
    }
}

TEST_F(WorkSheetToolsTest, UpdateIsUncommittedAndOnlyForTheOwnHistory)
{
    makeRing(3, {1, 2, 3});
    TfmWorkSheet &w = *sheet();
    w.mmHistory->trigger();
    selectHistorySlot(w, 2);
    // Selecting the slot has just loaded "stmt 2" into the editor, so the new text must be set
    // after it.
    w.setEditorText("select 'changed' from dual");
    w.spUpdateHist->click();
    EXPECT_EQ(slot(2), "select 'changed' from dual");
    EXPECT_EQ(committed("select hist_ukaz from tavo_util.tavo_hist where hist_user = 'DARV' and hist_zpst = 2"),
              "stmt 2");
    EXPECT_TRUE(w.btCommit->isEnabled());
    w.btRollback->click();
    // Rolled back, which also gives the last check of this test a session without an open
    // transaction.
    EXPECT_EQ(slot(2), "stmt 2");

    // Another user's list: shown, but neither changed nor deleted.
    superExec("insert into tavo_util.tavo_hist values (0, '1', 'PLOMEK'), (1, 'plomek stmt', 'PLOMEK')");
    w.edOwner->setText("PLOMEK");
    w.spRefreshHist->click();
    // The list holds one row although two were inserted: slot 0 is the counter and is not listed.
    ASSERT_EQ(w.histModel->rowCount(), 1);
    w.dbgHist->setCurrentIndex(w.histModel->index(0, 0));
    w.spUpdateHist->click();
    w.spDeleteHist->click();
    // One message for each of the two buttons.
    EXPECT_EQ(messages, QStringList({"Only your own history can be changed.", "Only your own history can be changed."}));
    // The selected row of the other user is slot 1 too. An update or delete that took the slot
    // number but the session's own user would show up here.
    EXPECT_EQ(slot(1), "stmt 1");
    // Both clicks were refused without starting a transaction.
    EXPECT_FALSE(ctx.osOracle.InTransaction());
}

TEST_F(WorkSheetToolsTest, ProcedureCallBuilder)
{
    TfmWorkSheet &w = *sheet();
    // The specification is created before the body, which depends on it. P has an IN text, an OUT
    // number and an IN date, so that each way of passing an argument occurs once.
    run(w, "create or replace package ws_pck is\r\n"
           "  procedure p(a in varchar2, b out number, c in date);\r\n"
           "  function f return number;\r\n"
           "end;");
    run(w, "create or replace package body ws_pck is\r\n"
           "  procedure p(a in varchar2, b out number, c in date) is\r\n"
           "  begin\r\n"
           "    b := length(a) + to_number(to_char(c, 'DD'));\r\n"
           "  end;\r\n"
           "  function f return number is\r\n"
           "  begin\r\n"
           "    return 42;\r\n"
           "  end;\r\n"
           "end;");
    run(w, "create or replace procedure ws_proc is\r\nbegin\r\n  null;\r\nend;");
    ASSERT_TRUE(w.meRespError->toPlainText().trimmed().isEmpty()) << w.meRespError->toPlainText().toStdString();

    w.mmFuncProc->trigger();
    EXPECT_EQ(w.pcResp->currentWidget(), w.tabProcFunc);
    EXPECT_EQ(w.edUser->text(), "DARV");
    // The nodes carry the owner in lower case and the object in upper case, and the generated
    // calls take over this spelling.
    QTreeWidgetItem *package = child(w.tnPck, "darv.WS_PCK");
    ASSERT_NE(package, nullptr);
    QTreeWidgetItem *p = child(package, "P");
    QTreeWidgetItem *f = child(package, "F");
    ASSERT_TRUE(p && f);
    QTreeWidgetItem *proc = child(w.tnProc, "darv.WS_PROC");
    ASSERT_NE(proc, nullptr);

    // A procedure without arguments: no grid, "()".
    clickNode(w, proc);
    // isHidden() asks for the grid's own flag, so the answer does not depend on whether the page
    // around it is visible.
    EXPECT_TRUE(w.sgParams->isHidden());
    w.btInsert->click();
    EXPECT_EQ(w.editorText(), "-- darv.WS_PROC\r\nbegin \r\n  darv.WS_PROC();\r\nend;");

    clickNode(w, p);
    ASSERT_EQ(w.sgParams->rowCount(), 3);
    EXPECT_FALSE(w.sgParams->isHidden());
    // Rows follow the order of the arguments from 0, so row 1 is B. The columns used here are
    // name, type, direction and, as column 3, the value typed by the user.
    const QStringList row1 = {w.sgParams->item(1, 0)->text(), w.sgParams->item(1, 1)->text(),
                              w.sgParams->item(1, 2)->text()};
    EXPECT_EQ(row1, QStringList({"B", "number", "OUT"}));
    w.sgParams->item(0, 3)->setText("abc");
    w.sgParams->item(2, 3)->setText("05.02.2020");
    // The text value is put in quotes and the date is wrapped in to_date with its format. The OUT
    // argument cannot take a literal, so it becomes a declared variable that is passed under its
    // own name.
    const QString expected = "-- darv.WS_PCK.P\r\n"
                             "DECLARE \r\n"
                             "  B NUMBER :=0;\r\n"
                             "begin \r\n"
                             "  darv.WS_PCK.P(\r\n"
                             "        A=> 'abc',\r\n"
                             "        B=> B,\r\n"
                             "        C=> to_date('05.02.2020','DD.MM.YYYY'));\r\n"
                             "end;";
    w.btInsert->click();
    EXPECT_EQ(w.editorText(), expected);
    // A second click gives the same text: the builder replaces the editor's content and does not
    // add to it, and the node keeps its name.
    w.btInsert->click();
    EXPECT_EQ(w.editorText(), expected);
    EXPECT_EQ(p->text(0), "P");
    // The block has to run as generated. The body computes 3 for the length of 'abc' plus 5 for
    // the day.
    run(w, w.editorText());
    EXPECT_TRUE(w.meRespError->toPlainText().trimmed().isEmpty()) << w.meRespError->toPlainText().toStdString();

    clickNode(w, f);
    ASSERT_EQ(w.sgParams->rowCount(), 1);
    w.btInsert->click();
    // A function's result has to go somewhere, so the call is wrapped in put_line and the 42 can
    // be found in the text output below.
    EXPECT_EQ(w.editorText(), "-- darv.WS_PCK.F\r\nbegin \r\n  dbms_output.put_line( to_char(darv.WS_PCK.F(  )));\r\nend;");
    run(w, w.editorText());
    EXPECT_TRUE(w.meRespSQL->toPlainText().contains("42")) << w.meRespSQL->toPlainText().toStdString()
                                                           << w.meRespError->toPlainText().toStdString();

    // A node without a dot (a root) reads nothing.
    clickNode(w, w.tnPck);
    // The one row is still that of F, the node clicked before.
    EXPECT_EQ(w.sgParams->rowCount(), 1);

    // A filter that matches nothing empties the tree.
    w.edFilter->setText("NOSUCH");
    w.btRefresh->click();
    EXPECT_EQ(w.tnPck->childCount() + w.tnProc->childCount() + w.tnFunc->childCount(), 0);
}

TEST_F(WorkSheetToolsTest, SelectBuilder)
{
    TfmWorkSheet &w = *sheet();
    // The three long names have 26 characters each; they are there to make the column list wrap
    // further down.
    run(w, "create table ws_sel (kod varchar2(10), znesek number(10,2), datum date, "
           "zelo_dolgo_ime_stolpca_ena varchar2(5), zelo_dolgo_ime_stolpca_dva varchar2(5), "
           "zelo_dolgo_ime_stolpca_tri varchar2(5))");
    run(w, "insert into ws_sel (kod, znesek, datum) values ('ABC', 7, to_date('05.02.2020','DD.MM.YYYY'))");
    run(w, "insert into ws_sel (kod, znesek, datum) values ('XY', 3, to_date('06.02.2020','DD.MM.YYYY'))");
    w.btCommit->click();

    w.mmPrepareSelect->trigger();
    EXPECT_EQ(w.pcResp->currentWidget(), w.tabTabela);
    EXPECT_EQ(w.edUserTabela->text(), "DARV");
    // The filter has to be in place before fillTables() fills the combo box.
    w.edFilterTabela->setText("WS_S");
    w.cbTabela->setFocus();
    w.fillTables();
    const int at = w.cbTabela->findText("WS_SEL");
    // findText() returns -1 when the table is not in the list.
    ASSERT_GE(at, 0);
    w.cbTabela->setCurrentIndex(at);
    ASSERT_EQ(w.sgColumns->rowCount(), 6);
    EXPECT_FALSE(w.sgColumns->isHidden());

    EXPECT_TRUE(w.cbLive->isChecked());
    w.btStavek->click();
    // For a live statement the table gets the alias xxx and rowid is added, which is what lets the
    // grid edit the result. Without the check mark a plain * is enough.
    EXPECT_EQ(w.editorText(), "select \r\nxxx.*,rowid\r\n from DARV.WS_SEL xxx");
    w.cbLive->setChecked(false);
    w.btStavek->click();
    EXPECT_EQ(w.editorText(), "select \r\n*\r\n from DARV.WS_SEL");

    // Every column marked: the items wrap at 90 characters.
    w.cbLive->setChecked(true);
    for (int r = 0; r < 6; ++r) {
        const QRect rect = w.sgColumns->visualItemRect(w.sgColumns->item(r, 0));
        QTest::mouseClick(w.sgColumns->viewport(), Qt::LeftButton, {}, rect.center());
        EXPECT_EQ(w.sgColumns->item(r, 0)->text(), "+");
    }
    w.btStavek->click();
    // The first line is exactly 90 characters long: 7 + 11 + 10 + 31 + 31 with the commas counted.
    // The third long name therefore opens the next line, with its comma in front.
    EXPECT_EQ(w.editorText(), "select \r\n"
                              "xxx.kod,xxx.znesek,xxx.datum,xxx.zelo_dolgo_ime_stolpca_ena,xxx.zelo_dolgo_ime_stolpca_dva\r\n"
                              ",xxx.zelo_dolgo_ime_stolpca_tri,rowid\r\n"
                              " from DARV.WS_SEL xxx");
    // A second click takes the mark away.
    for (int r = 3; r < 6; ++r)
        QTest::mouseClick(w.sgColumns->viewport(), Qt::LeftButton, {},
                          w.sgColumns->visualItemRect(w.sgColumns->item(r, 0)).center());
    // Column 8 takes the condition for a column. The form of the text decides the operator: %
    // gives like, a leading > is kept as typed, and a plain date is compared through to_char.
    w.sgColumns->item(0, 8)->setText("AB%");
    w.sgColumns->item(1, 8)->setText(">5");
    w.sgColumns->item(2, 8)->setText("05.02.2020");
    w.btStavek->click();
    const QString live = "select \r\n"
                         "xxx.kod,xxx.znesek,xxx.datum,rowid\r\n"
                         " from DARV.WS_SEL xxx\r\n"
                         "where KOD like 'AB%' and ZNESEK>5 and to_char(DATUM,'DD.MM.YYYY')='05.02.2020'";
    EXPECT_EQ(w.editorText(), live);

    // The live statement runs and its grid takes an edit.
    run(w, live);
    ASSERT_EQ(w.pcResp->currentWidget(), w.TabRespGrid) << w.meRespError->toPlainText().toStdString();
    // Of the two rows only ABC with 7 meets all three conditions.
    ASSERT_EQ(w.dataModel->rowCount(), 1);
    EXPECT_TRUE(w.quDynWork->CachedUpdates());
    // With cached updates the edit stays in the dataset until the commit button writes it, so the
    // second session is asked only after that click.
    ASSERT_TRUE(w.dataModel->setData(w.dataModel->index(0, columnOf(w, "KOD")), "ABD"));
    w.btCommit->click();
    EXPECT_EQ(committed("select kod from darv.ws_sel where znesek = 7"), "ABD");
}

TEST_F(WorkSheetToolsTest, TextToolsFromTheMenus)
{
    TfmWorkSheet &w = *sheet();
    w.setEditorText("'select kod'#$D#$A'from ws_x'");
    w.mmCovertDelphiString->trigger();
    EXPECT_EQ(w.editorText(), "select kod\r\nfrom ws_x");
    // A line feed without its CR is refused, and the editor must keep the text it had.
    w.setEditorText("'select kod'#$A'from ws_x'");
    w.mmCovertDelphiString->trigger();
    EXPECT_EQ(messages, QStringList{"String is not DELPHI Query like string"});
    EXPECT_EQ(w.editorText(), "'select kod'#$A'from ws_x'");

    // The query has its own alias e, so that is used and e.rowid goes in front of the columns.
    w.setEditorText("select e.ename from emp e");
    w.mmMakeQueryLive->trigger();
    EXPECT_EQ(w.editorText(), "select e.rowid,e.ename from emp e");
    // Without an alias the table gets xxx, the column is prefixed with it and rowid goes to the
    // end.
    w.setEditorText("select a from t");
    w.btLive->click();
    EXPECT_EQ(w.editorText(), "select xxx.a,rowid from t xxx");

    // Results as text, tab-separated; every row from the first.
    ctx.currDescriptor = "#9";
    run(w, "select n, 'r' || n as t from generate_series(1, 150) n order by n");
    ASSERT_EQ(w.pcResp->currentWidget(), w.TabRespGrid) << w.meRespError->toPlainText().toStdString();
    // The record is moved off the first row to prove that the output does not begin at the current
    // one.
    w.quDynWork->SetRecNo(5);
    w.spConvertToAscii->click();
    EXPECT_EQ(w.pcResp->currentWidget(), w.TabRespSQL);
    const QStringList lines = w.meRespSQL->toPlainText().split('\n');
    // Three heading lines come before the 150 rows, so row n is in lines[n + 2] and row 150 in
    // lines[152]. The names in the heading are followed by three blanks, not by the separator.
    ASSERT_EQ(lines.size(), 3 + 150);
    EXPECT_EQ(lines[0], ">>>");
    EXPECT_EQ(lines[1], "N   T   ");
    EXPECT_EQ(lines[2], QString(80, u'-'));
    EXPECT_EQ(lines[3], "1\tr1");
    EXPECT_EQ(lines[152], "150\tr150");
}

TEST_F(WorkSheetToolsTest, BlobViewer)
{
    // A real BMP made in memory. Its bytes are kept in bmp for the whole test, so the last check
    // can compare the stored column with them.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bmp;
    {
        QBuffer b(&bmp);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&b, "BMP"));
    }
    TfmWorkSheet &w = *sheet();
    run(w, "create table ws_blob (id number, txt clob, pic blob)");
    superExec(QString("insert into darv.ws_blob values (1, 'first text', decode('%1', 'hex'))")
                  .arg(QString::fromLatin1(bmp.toHex())));

    // The dialog is modal and is closed again before the double click returns, so the responder
    // copies its state here for the checks that follow.
    struct Seen
    {
        int opened = 0;
        bool image = false, picture = false, memoReadOnly = false;
        QString memo;
    } seen;
    // An extra step that runs inside the open dialog; each part of the test sets its own, or none.
    std::function<void(TfmGetPict &)> act;
    common::setModalResponder([&](QDialog &d) {
        // The cast to a reference throws if some other dialog opens, so a wrong form cannot pass
        // unnoticed.
        auto &f = dynamic_cast<TfmGetPict &>(d);
        ++seen.opened;
        seen.image = f.pImage;
        seen.picture = f.DBImage->isVisible() && !f.DBImage->pixmap().isNull();
        seen.memo = f.DBMemo->toPlainText();
        seen.memoReadOnly = f.DBMemo->isReadOnly();
        if (act)
            act(f);
        // Without this click the modal dialog would stay open and the test would not go on.
        f.btExit->click();
    });

    // Without ROWID: shown only; Load says why not.
    run(w, "select id, txt, pic from ws_blob");
    ASSERT_EQ(w.dataModel->rowCount(), 1) << w.meRespError->toPlainText().toStdString();
    doubleClickCell(w, 0, columnOf(w, "ID"));
    // A double click on an ordinary column opens no viewer.
    EXPECT_EQ(seen.opened, 0);
    act = [](TfmGetPict &f) { f.LoadButton->click(); };
    doubleClickCell(w, 0, columnOf(w, "TXT"));
    ASSERT_EQ(seen.opened, 1);
    EXPECT_FALSE(seen.image);
    EXPECT_EQ(seen.memo, "first text");
    EXPECT_TRUE(seen.memoReadOnly);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("ROWID")) << messages[0].toStdString();
    // Cleared so that Load is not clicked again when the picture opens.
    act = nullptr;
    doubleClickCell(w, 0, columnOf(w, "PIC"));
    ASSERT_EQ(seen.opened, 2);
    EXPECT_TRUE(seen.image);
    EXPECT_TRUE(seen.picture);

    // A live result: a text file (Windows-1250) goes into the CLOB column.
    QTemporaryDir dir;
    const QString textFile = dir.filePath("note.txt");
    // The file holds Windows-1250 bytes while the text is compared as Unicode at the end, so
    // loading has to convert it. The three accented letters would show a missing conversion.
    writeFile(textFile, platform::toAnsi(QString::fromUtf8("čšž line one\r\nline two")));
    const QString notPicture = dir.filePath("fake.bmp");
    // Only the extension is that of a picture, so the refusal has to come from the content.
    writeFile(notPicture, "not a picture at all");
    QString offered;
    // Hands out the offered file once and then forgets it. An empty name stands for a cancelled
    // dialog, so a Load that no step has prepared changes nothing.
    common::setFileDialogHook([&](const common::FileDialogRequest &r) {
        const QString f = offered;
        offered.clear();
        return r.filter.contains("*.txt") || r.filter.contains("*.bmp") ? f : QString();
    });
    // The rowid in the select list makes the result live, and with it the viewer's text becomes
    // editable.
    run(w, "select id, txt, pic, rowid from ws_blob");
    ASSERT_TRUE(w.quDynWork->CachedUpdates());
    messages.clear();
    act = [&](TfmGetPict &f) {
        EXPECT_FALSE(f.DBMemo->isReadOnly());
        f.LoadButton->click();   // cancelled: nothing changes
        EXPECT_EQ(f.DBMemo->toPlainText(), "first text");
        offered = textFile;
        f.LoadButton->click();
    };
    doubleClickCell(w, 0, columnOf(w, "TXT"));
    EXPECT_EQ(seen.opened, 3);
    act = [&](TfmGetPict &f) {
        offered = notPicture;
        f.LoadButton->click();
    };
    doubleClickCell(w, 0, columnOf(w, "PIC"));
    // Exactly one message for this whole part: neither the cancelled Load nor the text file
    // reported anything.
    EXPECT_EQ(messages, QStringList{"The file is not a picture."});
    w.btCommit->click();
    EXPECT_EQ(committed("select txt from darv.ws_blob where id = 1"), QString::fromUtf8("čšž line one\r\nline two"));
    // The commit wrote the text, but the refused file has left the picture's bytes as they were.
    EXPECT_EQ(committed("select encode(pic, 'hex') from darv.ws_blob where id = 1"), QString::fromLatin1(bmp.toHex()));
}

} // namespace
} // namespace tavo::test
