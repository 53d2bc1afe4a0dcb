// The schema comparison form against the stand-in: scripts made through
// TAVO_UTIL.PCKSTRUKTURE and saved, real schema changes compared, the
// difference file and the print, COMPARE unattended, and its failures.
#include "common/dialoghooks.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "tests/workbench/run_fixture.h"
#include "tests/workbench/workbench_db.h"
#include "workbench/schema/cmpstru.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

using tavo::workbench::TfmCmpStru;

namespace tavo::test {
namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

class CmpStruTest : public WorkbenchDbTest
{
protected:
    void SetUp() override
    {
        WorkbenchDbTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Stands in for the file dialogs: each request is recorded as "filter|directory" and takes
        // the next queued answer. With no answer left it returns an empty name.
        m_oldHook = common::setFileDialogHook([this](const common::FileDialogRequest &r) {
            requests << r.filter + u'|' + r.directory;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    void TearDown() override
    {
        // The hooks go first: the dialog hook captures this fixture, and the preview hook may hold
        // a reference to a local of a test that has already ended. The form is deleted before the
        // base class tears down the rest, because it was opened from the main window.
        common::setFileDialogHook(m_oldHook);
        workbench::setReportPreviewHook({});
        delete form.data();
        WorkbenchDbTest::TearDown();
    }
    TfmCmpStru &open()
    {
        // The menu action returns no form, so the new one is found by comparing the top-level
        // windows before and after the trigger.
        const QWidgetList before = QApplication::topLevelWidgets();
        fm->action("mmCompare2")->trigger();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!before.contains(w))
                if (auto *f = qobject_cast<TfmCmpStru *>(w))
                    form = f;
        if (!form)
            throw std::runtime_error("no form");
        return *form;
    }
    // The script of DARV's CMP_ objects, saved through the dialog to file.
    void makeScript(TfmCmpStru &f, const QString &file)
    {
        f.spCreate->click();
        f.edUser->setText("DARV");
        f.edName->setText("CMP_%");
        f.cbType->setCurrentText("ALL");
        f.btCreateScript->click();
        // Queued before the click, because the hook takes the answer while the click is being
        // handled.
        answers << file;
        f.spSave->click();
    }
    // The rows of the difference grid as "type|name|text", so a test can compare the whole grid at
    // once.
    static QStringList grid(TfmCmpStru &f)
    {
        QStringList rows;
        for (int r = 0; r < f.sgError->rowCount(); ++r)
            rows << f.sgError->item(r, 0)->text() + u'|' + f.sgError->item(r, 1)->text() + u'|' +
                        f.sgError->item(r, 2)->text();
        return rows;
    }

    QTemporaryDir dir;
    // The answers are used up in the order they were queued, one for each dialog.
    QStringList answers, requests;
    // Becomes null if the form is destroyed earlier, so the delete in TearDown cannot hit it
    // twice.
    QPointer<TfmCmpStru> form;

private:
    common::FileDialogHook m_oldHook;
};

TEST_F(CmpStruTest, ReferenceAgainstAChangedSchema)
{
    logOn("DARV");
    // The folder the dialogs must start in; the check on requests below expects it.
    fm->ctx.CurrentCheckInitDir = dir.path() + "/";
    exec("create table cmp_gone (a number)");
    exec("create table cmp_t (id number(8) not null, name varchar2(10), qty number, price number(8,2),"
         " constraint pk_cmp_t primary key (id))");
    exec("create index cmp_t_name on cmp_t (name)");
    exec("create or replace procedure cmp_proc is\nbegin\n  null;\nend;");
    TfmCmpStru &f = open();
    EXPECT_EQ(f.windowTitle(), "Compare structure  (DARV@" + fm->ctx.connServer + ")");
    EXPECT_EQ(f.edUser->text(), "DARV");
    EXPECT_EQ(f.cbType->currentText(), "TABLE");
    EXPECT_FALSE(f.spSave->isEnabled());
    // No page yet: the tool bar stays at the top under the menu.
    EXPECT_FALSE(f.pcCmp->isVisible());
    EXPECT_LT(f.spCreate->mapTo(&f, QPoint(0, 0)).y(), 3 * f.spCreate->height());

    const QString reference = dir.path() + "/ref.sfg";
    makeScript(f, reference);
    // The text on the form ends at the end marker, while the saved file has one more line end
    // after it.
    EXPECT_TRUE(f.meTemp->toPlainText().startsWith("###INDEX#")) << f.meTemp->toPlainText().toStdString();
    EXPECT_TRUE(f.meTemp->toPlainText().endsWith("###END##"));
    const QByteArray saved = readAll(reference);
    EXPECT_TRUE(saved.contains("###TABLE#CMP_T#\r\nID NUMBER(8) NOT NULL\r\n")) << saved.toStdString();
    EXPECT_TRUE(saved.endsWith("###END##\r\n"));
    EXPECT_FALSE(f.pcCmp->isVisible());
    EXPECT_FALSE(f.spSave->isEnabled());
    EXPECT_EQ(requests, QStringList{"SFG (*.sfg)|" + dir.path() + "/"});

    // One change of each kind: a table dropped, a column widened, two dropped and one added, an
    // index moved to another column and a procedure body made longer.
    exec("drop table cmp_gone");
    exec("alter table cmp_t modify (name varchar2(20))");
    exec("alter table cmp_t drop column qty");
    exec("alter table cmp_t drop column price");
    exec("alter table cmp_t add (extra number)");
    exec("drop index cmp_t_name");
    exec("create index cmp_t_name on cmp_t (id)");
    exec("create or replace procedure cmp_proc is\nbegin\n  null; null;\nend;");
    const QString current = dir.path() + "/cur.sfg";
    makeScript(f, current);

    // The source button takes the reference and the destination button the current script. Swapped
    // answers would turn round the two sides of every arrow below.
    answers << reference << current;
    f.spCompare->click();
    EXPECT_EQ(f.laKind->text(), "COMPARE STRUCTURE");
    f.btSource->click();
    f.btDest->click();
    EXPECT_EQ(f.edfSource->text(), "ref.sfg");
    EXPECT_EQ(f.edFileDest->text(), "cur.sfg");
    f.btCompare->click();
    // The grid shows the first line of a difference and adds dots when more follow. The two
    // numbers for CMP_PROC agree with the source lengths, counting two characters for each line
    // end: 23 + 7 + 9 + 6 = 45, and the second " null;" adds 6 to make 51. The moved index shows
    // up twice, as an INDEX entry and as an IDX line of its table.
    EXPECT_EQ(grid(f), QStringList({"INDEX|CMP_T_NAME|CMP_T NAME .....",
                                    "PROCEDURE|CMP_PROC|NOT EQUAL 45  51",
                                    "TABLE|CMP_GONE|DOES NOT EXISTS",
                                    "TABLE|CMP_T|NAME VARCHAR2(10)  -->  NAME VARCHAR2(20) .....",
                                   }))
        << grid(f).join('\n').toStdString();
    ASSERT_EQ(f.bError.size(), 4);
    EXPECT_EQ(f.bError[0].text.toStdString(), "CMP_T NAME\r\n  -->  CMP_T ID\r\n");
    // The added column EXTRA is not in the list: the expected lines start from what the reference
    // holds.
    EXPECT_EQ(f.bError[3].text.toStdString(), "NAME VARCHAR2(10)  -->  NAME VARCHAR2(20)\r\nQTY  DOES NOT EXISTS\r\n"
                                "PRICE  DOES NOT EXISTS\r\nIDX:CMP_T_NAME NAME  -->  CMP_T_NAME ID");
    // Grid rows and bError share their index, so row 3 must show the full text of entry 3. The
    // edit returns plain line feeds, hence the replacement.
    f.sgError->selectRow(3);
    EXPECT_EQ(f.meError->toPlainText(), QString(f.bError[3].text).replace("\r\n", "\n"));
    EXPECT_TRUE(f.btSaveDiff->isEnabled());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // The difference file and the print show the same lines.
    fm->ctx.meVhod = QStringList{"HEADER 1", "HEADER 2"};
    QStringList printed;
    workbench::setReportPreviewHook([&printed](const QString &title, const QStringList &lines) {
        printed = lines;
        printed.prepend(title);
    });
    f.sbPrint->click();
    const QString diff = dir.path() + "/diff.dfr";
    answers << diff;
    f.btSaveDiff->click();
    // The file ends with a line end, so the split leaves an empty last element. It is cut off
    // before the comparison with the print, whose first element is the title added by the hook.
    const QStringList written = platform::fromAnsi(readAll(diff)).split("\r\n");
    EXPECT_EQ(written.mid(0, 4), QStringList({"HEADER 1", "HEADER 2", "INDEX CMP_T_NAME  ", "      CMP_T NAME"}));
    EXPECT_TRUE(written.contains("TABLE CMP_T  "));
    EXPECT_TRUE(written.contains("      QTY  DOES NOT EXISTS"));
    EXPECT_EQ(written.last(), "");
    EXPECT_EQ(printed.first(), "DIFFRENCES");
    EXPECT_EQ(printed.mid(1), written.mid(0, written.size() - 1));
    EXPECT_FALSE(f.btSaveDiff->isEnabled());
}

TEST_F(CmpStruTest, EmptyPanesAndARevokedPackage)
{
    logOn("DARV");
    TfmCmpStru &f = open();
    f.spCompare->click();
    f.btCompare->click();
    // Both sides are empty here, but only the destination is reported: it is checked first and
    // stops the comparison.
    EXPECT_EQ(messages, QStringList{"DESTINATION IS EMPTY"});
    messages.clear();
    // Set directly, without a file, to get past the first check; the end marker alone is enough to
    // count as not empty.
    f.destText = "###END##\r\n";
    f.btCompare->click();
    EXPECT_EQ(messages, QStringList{"SOURCE IS EMPTY"});
    messages.clear();

    // Without this right the package call made by the button fails on the server. The error must
    // arrive as a single ORA- message and leave nothing to save.
    superExec("REVOKE EXECUTE ON FUNCTION \"tavo_util$pckstrukture\".getallstructure(varchar, varchar, varchar) FROM PUBLIC");
    f.spCreate->click();
    f.btCreateScript->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ORA-")) << messages[0].toStdString();
    EXPECT_EQ(f.laStatus->text(), "CREATING");
    EXPECT_FALSE(f.spSave->isEnabled());
}

// Adds nothing to RunTest; it only gives the unattended comparisons a suite name of their own.
class CompareRunTest : public RunTest
{
};

TEST_F(CompareRunTest, UnattendedWritesDifferencesOnlyWhenFound)
{
    execAs("DARV", pw("DARV"), {"create table cmp_auto (a number)"});
    // The C:\REZ paths of the command file end up in this folder under the test's home, although
    // its name is written in different case.
    ASSERT_TRUE(QDir(home()).mkpath("Rez"));
    const QString rez = home() + "/Rez/";
    // A reference with one table the schema does not have.
    writeFile(rez + "REF.SFG", "###TABLE#NO_SUCH_TABLE#\r\nA NUMBER\r\n###END##\r\n");
    start({commandFile({"CONNECT DARV " + pw("DARV"), "COMPARE C:\\REZ\\REF.SFG C:\\REZ\\CUR.SFG C:\\REZ\\D.DFR"})});
    const QByteArray current = readAll(rez + "CUR.SFG");
    EXPECT_TRUE(current.startsWith("###TABLE#")) << current.toStdString() << messages.join('|').toStdString();
    EXPECT_TRUE(current.contains("###TABLE#CMP_AUTO#\r\nA NUMBER\r\n"));
    EXPECT_TRUE(current.endsWith("###END##\r\n"));
    // The name given in the command, D.DFR, does not match this pattern: the differences are
    // expected in a file whose own name begins with DF.
    const QStringList diffs = QDir(rez).entryList({"DF*"});
    ASSERT_EQ(diffs.size(), 1) << QDir(rez).entryList().join('|').toStdString();
    const QByteArray written = readAll(rez + diffs[0]);
    EXPECT_TRUE(written.contains("TABLE NO_SUCH_TABLE  \r\n      DOES NOT EXISTS\r\n")) << written.toStdString();
    // Not even a hidden form may be left behind, so the check does not ask whether it is visible.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfmCmpStru *>(w), nullptr);
}

TEST_F(CompareRunTest, UnattendedWithoutDifferencesWritesNone)
{
    ASSERT_TRUE(QDir(home()).mkpath("Rez"));
    const QString rez = home() + "/Rez/";
    // A reference with only the end marker names no object that could be missing or different, so
    // there is no difference whatever the schema holds. The current script must still be written.
    writeFile(rez + "REF.SFG", "###END##\r\n");
    start({commandFile({"CONNECT DARV " + pw("DARV"), "COMPARE C:\\REZ\\REF.SFG C:\\REZ\\CUR.SFG C:\\REZ\\D.DFR"})});
    EXPECT_TRUE(readAll(rez + "CUR.SFG").endsWith("###END##\r\n"));
    EXPECT_EQ(QDir(rez).entryList({"DF*"}), QStringList());
}

} // namespace
} // namespace tavo::test
