// The master-detail browser against the stand-in, opened by the main
// window's command: variables of the master query, the primary-key link of
// the details, editing through ROWID, and query-set files.
#include "common/dialoghooks.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "standin_database.h"
#include "tests/workbench/workbench_db.h"
#include "tests/workbench/workbench_env.h"
#include "workbench/frame/mainwindow.h"
#include "workbench/schema/mastdeta.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using tavo::workbench::TfmMasterDetail;

namespace tavo::test {

// Shows a list as {A|B}. A function of the same form stands in tabletools_test.cpp, and inline
// lets both definitions be linked into one program.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral("|")).toStdString() << '}';
}

namespace {

// Covers the static text functions, which need no form and no database. The 42 bytes compared at
// the end are exactly the first written block, up to and including its # line.
TEST(MasterDetailText, VariablesAndSets)
{
    QStringList names;
    bool bad = false;
    ASSERT_TRUE(TfmMasterDetail::parseVariables(
        "select * from t where name like :sname and year >= :IYEAR\r\n and other like :SNAME", &names, &bad));
    // Names come back in upper case and in order of first appearance. :sname and :SNAME are one
    // variable, so three places in the query give two names.
    EXPECT_EQ(names, QStringList({"SNAME", "IYEAR"}));
    EXPECT_FALSE(TfmMasterDetail::parseVariables("select to_char(sysdate, 'HH24:MI') from dual", &names, &bad));
    // The flag tells the two refusals apart: it is set for the colon in the time mask and clear
    // for too many variables.
    EXPECT_TRUE(bad);
    EXPECT_FALSE(TfmMasterDetail::parseVariables("select :SA, :SB, :SC, :SD from dual", &names, &bad));
    // The flag was true from the call before, so this also shows that a call resets it.
    EXPECT_FALSE(bad);

    // A file that ends early is read as far as it goes.
    const auto set = TfmMasterDetail::readSet("DARV\r\n\r\nT1\r\nSELECT\r\n*\r\nFROM DARV.T1\r\n#\r\nDARV\r\nT1\r\nT2\r\nSEL");
    // A block is the owner, the master table, the table and then the query's lines up to a line
    // with #. The first level has no master, hence the empty second line in the text.
    EXPECT_EQ(set[0].owner, "DARV");
    EXPECT_EQ(set[0].query, "SELECT\r\n*\r\nFROM DARV.T1\r\n");
    EXPECT_EQ(set[1].master, "T1");
    EXPECT_EQ(set[1].table, "T2");
    // The last line had neither a break nor a closing #. It still counts as query text and gets
    // its CR LF.
    EXPECT_EQ(set[1].query, "SEL\r\n");
    // Levels the file does not reach stay empty, and an empty owner is what marks them.
    EXPECT_TRUE(set[2].owner.isEmpty());
    // A stored text ending with a line break is followed by an empty line.
    EXPECT_EQ(TfmMasterDetail::writeSet(set).left(42),
              QByteArray("DARV\r\n\r\nT1\r\nSELECT\r\n*\r\nFROM DARV.T1\r\n\r\n#\r\n"));
}

// Gives the tests three linked tables, a way to open the form, and two views of the data: column()
// reads a data set of the form, committed() asks the server over a connection of its own.
class MasterDetailTest : public WorkbenchDbTest
{
protected:
    // The base class has to be set up first, since logOn, exec and fm come from it. MD_P has a key
    // of two columns that MD_C repeats, and MD_G points to MD_C by ID, which makes a chain of
    // three levels.
    void SetUp() override
    {
        WorkbenchDbTest::SetUp();
        logOn("DARV");
        exec("create table md_p (a number(5), b number(5), name varchar2(20), year number(4), primary key (a, b))");
        exec("create table md_c (id number(5) primary key, a number(5), b number(5), txt varchar2(20))");
        exec("create table md_g (g_id number(5) primary key, id number(5), note varchar2(20))");
        exec("insert into md_p values (1, 1, 'ANA', 1999)");
        // The row the tests move to: key (1, 2) has the details 11 and 12, and 11 has the note
        // g100. The row (1, 1) has just the detail 10, so a detail that fails to follow shows at
        // once.
        exec("insert into md_p values (1, 2, 'ALE', 2005)");
        exec("insert into md_p values (2, 1, 'BOJAN', 2010)");
        exec("insert into md_c values (10, 1, 1, 'c10')");
        exec("insert into md_c values (11, 1, 2, 'c11')");
        exec("insert into md_c values (12, 1, 2, 'c12')");
        exec("insert into md_g values (100, 11, 'g100')");
        // Without this commit the rows would be invisible to other connections, such as the one
        // committed() opens.
        fm->ctx.osOracle.Commit();
    }
    // The file dialog hook holds a reference to a local variable of the test and must not outlive
    // it. The forms go before the base class takes down what they work on; a QPointer is null if
    // its form is already gone.
    void TearDown() override
    {
        common::setFileDialogHook({});
        for (const QPointer<QWidget> &w : std::as_const(forms))
            if (w)
                delete w.data();
        WorkbenchDbTest::TearDown();
    }
    // The command returns no form, so the new one is found by comparing the top-level windows
    // before and after it. The form is noted in forms, and TearDown deletes it. With no form found
    // there is nothing to refer to, so the exception ends the test.
    TfmMasterDetail &openForm()
    {
        const QWidgetList before = QApplication::topLevelWidgets();
        fm->action("mmMasterDetail")->trigger();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!before.contains(w))
                if (auto *m = qobject_cast<TfmMasterDetail *>(w)) {
                    forms << m;
                    return *m;
                }
        throw std::runtime_error("no master-detail form");
    }
    // Reads one field of all rows from first to last. A data set that is not open gives an empty
    // list, the same as one without rows, so tests check Active() separately where that matters.
    static QStringList column(ora::TOracleDataSet &d, const QString &field)
    {
        QStringList values;
        if (!d.Active())
            return values;
        // The row is remembered and restored below because details follow the current row: a
        // master left at its end would change what the next check of a detail reads.
        const int at = d.RecNo();
        for (d.First(); !d.Eof(); d.Next())
            values << d.FieldByName(field).AsString();
        if (at > 0)
            d.SetRecNo(at);
        return values;
    }
    // Runs the query on a fresh superuser connection, which cannot see what the form's session has
    // not committed. It returns the first field of the first row, or the server's error text, so
    // that a failing query shows up in the comparison.
    QString committed(const QString &sql)
    {
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(db.superConninfo().c_str()), &PQfinish);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
        return PQresultStatus(r.get()) == PGRES_TUPLES_OK ? QString::fromUtf8(PQgetvalue(r.get(), 0, 0))
                                                          : QString::fromUtf8(PQresultErrorMessage(r.get()));
    }
    // Level 2 on MD_P's key: C follows the master row.
    void detailOnP(TfmMasterDetail &m, const QString &query)
    {
        m.tbD2->trigger();
        EXPECT_TRUE(m.cbMaster->isVisible());
        m.cbMaster->setCurrentIndex(0);
        m.masterChosen();
        // The condition is built from the primary key of the chosen master: the columns A and B
        // give A=:A and B=:B. The query passed in must use the same variable names to follow the
        // master row.
        EXPECT_EQ(m.currWherePogoj, "WHERE A=:A and B=:B");
        // Checked before the choice below, because a combo box that is not editable ignores a text
        // it does not contain.
        EXPECT_GE(m.cbTabela->findText("MD_C"), 0);
        m.cbTabela->setCurrentText("MD_C");
        m.meMastQuery->setPlainText(query);
        m.btMastExecute->click();
    }

    QList<QPointer<QWidget>> forms;
};

TEST_F(MasterDetailTest, MasterVariablesNarrowTheRows)
{
    TfmMasterDetail &m = openForm();
    EXPECT_TRUE(m.objectName().startsWith("fmMasterDetail"));
    m.tbD1->trigger();
    EXPECT_EQ(m.cbUser->currentText(), "DARV");
    // SNAME stands twice in the query but must give one input box.
    m.meMastQuery->setPlainText("select name, year from md_p\nwhere name like :SNAME and year >= :IYEAR\n"
                                "  and name like :SNAME\norder by name");
    m.btMastExecute->click();
    ASSERT_TRUE(m.quD[0]->Active()) << messages.join('|').toStdString();
    EXPECT_EQ(m.aQVariables, QStringList({"SNAME", "IYEAR"}));
    // The label is the variable without its first letter, and that letter picks the start value:
    // SNAME gives NAME with %, IYEAR gives YEAR with 0. Both start values let all rows through, so
    // the first opening shows the three names.
    EXPECT_EQ(m.laGet[0]->text(), "NAME:");
    EXPECT_EQ(m.edGet[0]->text(), "%");
    EXPECT_EQ(m.laGet[1]->text(), "YEAR:");
    EXPECT_EQ(m.edGet[1]->text(), "0");
    EXPECT_TRUE(m.paBottom->isVisible());
    EXPECT_EQ(column(*m.quD[0], "NAME"), QStringList({"ALE", "ANA", "BOJAN"}));
    // Each value removes a different row: A% drops BOJAN and 2000 drops ANA with 1999, which
    // leaves ALE with 2005.
    m.edGet[0]->setText("A%");
    m.edGet[1]->setText("2000");
    m.btRefresh->click();
    EXPECT_EQ(column(*m.quD[0], "NAME"), QStringList({"ALE"}));

    // A colon in a time mask, and a fourth variable: a message, nothing opens.
    for (const char *query : {"select to_char(sysdate, 'HH24:MI') t from dual", "select :SA, :SB, :SC, :SD from dual"}) {
        // Cleared in each round, so the check after the loop sees the message of the second query
        // alone.
        messages.clear();
        m.tbD1->trigger();
        m.meMastQuery->setPlainText(query);
        m.btMastExecute->click();
        EXPECT_EQ(messages.size(), 1) << query;
        EXPECT_FALSE(m.quD[0]->Active()) << query;
    }
    EXPECT_EQ(messages, QStringList{"A master query takes at most three variables!"});
}

TEST_F(MasterDetailTest, DetailsFollowTheKeyAndEditThroughRowid)
{
    TfmMasterDetail &m = openForm();
    m.tbD1->trigger();
    m.cbTabela->setCurrentText("MD_P");
    m.BtKoloneClick();
    // The query is generated from the chosen table, with * on the second line as long as no column
    // is picked. The first level gets no WHERE line.
    EXPECT_EQ(m.meMastQuery->toPlainText(), "SELECT\n*\nFROM DARV.MD_P");
    // Column clicks build the select list.
    m.sgMastColClick(3);
    // Columns count from 0 in table order, so 3 is YEAR and 1 is B. A click adds a column at the
    // end or takes it out again: the list follows the order of the clicks, and * returns once it
    // is empty.
    m.sgMastColClick(1);
    EXPECT_EQ(m.meMastQuery->toPlainText().split('\n')[1], "YEAR,B");
    m.sgMastColClick(3);
    EXPECT_EQ(m.meMastQuery->toPlainText().split('\n')[1], "B");
    m.sgMastColClick(1);
    EXPECT_EQ(m.meMastQuery->toPlainText().split('\n')[1], "*");
    // The order by fixes which row is number 2 further down: (1, 2).
    m.meMastQuery->setPlainText("SELECT\n*\nFROM DARV.MD_P\norder by a, b");
    m.btMastExecute->click();
    ASSERT_TRUE(m.quD[0]->Active());
    // This query selects no ROWID, so the data cannot be edited and the grid offers no editing
    // either.
    EXPECT_FALSE(m.quD[0]->CachedUpdates());
    EXPECT_EQ(m.dbgD[0]->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Selecting rowid is what makes this level editable. The text is column 1 of the model, and
    // the order by id puts 11 in row 0 and 12 in row 1.
    detailOnP(m, "select id, txt, rowid from darv.md_c\nwhere A=:A and B=:B\norder by id");
    ASSERT_TRUE(m.quD[1]->Active()) << messages.join('|').toStdString();
    EXPECT_TRUE(m.quD[1]->CachedUpdates());
    EXPECT_EQ(column(*m.quD[1], "ID"), QStringList{"10"});
    // Moving the master is enough: the detail is read again for A=1, B=2 without another call.
    m.quD[0]->SetRecNo(2);
    EXPECT_EQ(column(*m.quD[1], "ID"), QStringList({"11", "12"}));

    // An edit through ROWID: seen by another session after Commit only.
    EXPECT_FALSE(m.spCommit->isEnabled());
    ASSERT_TRUE(m.models[1]->setData(m.models[1]->index(0, 1), "edited"));
    EXPECT_TRUE(m.spCommit->isEnabled());
    m.spCommit->click();
    EXPECT_EQ(committed("select txt from darv.md_c where id = 11"), "edited");
    ASSERT_TRUE(m.models[1]->setData(m.models[1]->index(1, 1), "undone"));
    m.spRollback->click();
    // Checked twice: the other connection would miss a change that was posted but not committed,
    // while the query in the form's own session below would see it.
    EXPECT_EQ(committed("select txt from darv.md_c where id = 12"), "c12");
    EXPECT_EQ(value(fm->ctx.osOracle, "select txt from md_c where id = 12"), "c12");
}

TEST_F(MasterDetailTest, QuerySetsSaveLoadAndReopen)
{
    const QString file = m_root.path() + "/set.mdq";
    {
        // The inner block holds the whole life of the first form. It is closed before the file is
        // read and before a second form is opened.
        TfmMasterDetail &m = openForm();
        m.tbD1->trigger();
        m.cbTabela->setCurrentText("MD_P");
        m.meMastQuery->setPlainText("SELECT\n*\nFROM DARV.MD_P\norder by a, b");
        m.btMastExecute->click();
        detailOnP(m, "SELECT\n*\nFROM DARV.MD_C\nWHERE A=:A and B=:B\norder by id");
        m.tbD3->trigger();
        // The second entry stands for the table of level 2. MD_C has a key of one column, hence
        // WHERE ID=:ID.
        m.cbMaster->setCurrentIndex(1);
        m.masterChosen();
        EXPECT_EQ(m.currWherePogoj, "WHERE ID=:ID");
        m.cbTabela->setCurrentText("MD_G");
        m.BtKoloneClick();
        // From the second level on, the generated query ends with the condition from the master's
        // key.
        EXPECT_EQ(m.meMastQuery->toPlainText(), "SELECT\n*\nFROM DARV.MD_G\nWHERE ID=:ID");
        m.btMastExecute->click();
        ASSERT_TRUE(m.quD[2]->Active()) << messages.join('|').toStdString();
        // One move runs through both links: row 2 is (1, 2), its first detail is 11, and that one
        // has the note g100.
        m.quD[0]->SetRecNo(2);
        EXPECT_EQ(column(*m.quD[2], "NOTE"), QStringList{"g100"});
        common::setFileDialogHook([&file](const common::FileDialogRequest &) { return file; });
        m.tbSave->trigger();
        m.close();
    }
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The editor breaks lines with LF alone, the file has CR LF and is written in the ANSI code
    // page. Each level names its owner, and the second and third name the table above them as
    // master.
    EXPECT_EQ(saved.readAll(), platform::toAnsi("DARV\r\n\r\nMD_P\r\nSELECT\r\n*\r\nFROM DARV.MD_P\r\norder by a, b\r\n#\r\n"
                                                "DARV\r\nMD_P\r\nMD_C\r\nSELECT\r\n*\r\nFROM DARV.MD_C\r\n"
                                                "WHERE A=:A and B=:B\r\norder by id\r\n#\r\n"
                                                "DARV\r\nMD_C\r\nMD_G\r\nSELECT\r\n*\r\nFROM DARV.MD_G\r\nWHERE ID=:ID\r\n#\r\n"));
    // The context keeps the file's name without the folder, and that is enough for the next form
    // to find it again.
    EXPECT_EQ(fm->ctx.CurrentMDQLast, "set.mdq");

    // A new form reopens the last set, all three levels.
    TfmMasterDetail &again = openForm();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(again.quD[i]->Active()) << i << messages.join('|').toStdString();
    again.quD[0]->SetRecNo(2);
    EXPECT_EQ(column(*again.quD[1], "ID"), QStringList({"11", "12"}));
    EXPECT_EQ(column(*again.quD[2], "NOTE"), QStringList{"g100"});

    // A level without an owner is skipped.
    writeFile(file, "DARV\r\n\r\nMD_P\r\nSELECT * FROM DARV.MD_P\r\n#\r\n\r\nMD_P\r\nMD_C\r\nSELECT * FROM DARV.MD_C\r\n#\r\n");
    common::setFileDialogHook([&file](const common::FileDialogRequest &) { return file; });
    // Loading replaces the whole set. Level 2 has an empty owner and level 3 is absent from the
    // file, so both end up closed although they were open before.
    again.tbLoad->trigger();
    EXPECT_TRUE(again.quD[0]->Active());
    EXPECT_FALSE(again.quD[1]->Active());
    EXPECT_FALSE(again.quD[2]->Active());
}

} // namespace
} // namespace tavo::test
