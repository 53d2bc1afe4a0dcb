// TAVO_MON's structure validation ("Analize › Kontrola struktur") and the
// constraints tree from a double click in the table analysis, against the
// stand-in.
#include "tests/monitor/monitor_fixture.h"

#include "common/dialoghooks.h"
#include "common/tabconte.h"
#include "common/valistru.h"
#include "monitor/analyses/analyze.h"
#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/frame/monitor.h"
#include "oracle/dataset/oracledataset.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace tavo;
using namespace tavo::test;
using monitor::TfmMonitor;

namespace {

// Runs the structure validation and the table analysis in a live TfmMonitor on two small tables
// that SetUp creates. One of them is given an index that no longer agrees with its rows, so
// validation has a real error to find. A test calls start to log on, then open to trigger a menu
// item and get the form it brought up. Messages are answered with OK and collected in texts, which
// start does not empty.
class StructureTest : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        m_old = common::setMessageResponder([this](common::TMessageForm &f) {
            texts << f.message()->text();
            f.button(common::mbOK)->click();
        });
        // Both names contain MCUST, so one filter finds both tables. The primary key supplies the
        // index MCUST_PKEY that the constraints tree must show.
        super("CREATE TABLE darv.mcust (id numeric PRIMARY KEY, v numeric)");
        super("CREATE TABLE darv.mcustomer (id numeric)");
        super("INSERT INTO darv.mcustomer VALUES (1), (2)");
        super("ALTER TABLE darv.mcust OWNER TO darv");
        super("ALTER TABLE darv.mcustomer OWNER TO darv");
        // The order matters here: the index is built while ms_f returns its argument, so it stores
        // 1 and 2. Replacing the function afterwards does not rebuild the index, yet the rows now
        // compute to 2 and 4, and table and index disagree.
        super("CREATE FUNCTION darv.ms_f(numeric) RETURNS numeric IMMUTABLE LANGUAGE sql AS 'SELECT $1'");
        super("CREATE INDEX ms_customer_f ON darv.mcustomer (darv.ms_f(id))");
        super("CREATE OR REPLACE FUNCTION darv.ms_f(numeric) RETURNS numeric IMMUTABLE LANGUAGE sql AS 'SELECT $1 * 2'");
    }
    void TearDown() override
    {
        // The window is destroyed while messages are still answered; only then does the earlier
        // responder return.
        fm.reset();
        common::setMessageResponder(m_old);
        MonitorTest::TearDown();
    }
    void start()
    {
        script.queue << as(QStringLiteral("SYSTEM"));
        fm = std::make_unique<TfmMonitor>(TAVO_MON_FILE);
        fm->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return script.shown > 0; }));
        // A refused log-on shows its reason in the collected messages, so they are printed with
        // the failure.
        ASSERT_TRUE(fm->ctx.osOracle.Connected()) << texts.join(u'\n').toStdString();
    }
    template <class Form>
    Form *open(QAction *item)
    {
        item->trigger();
        return qobject_cast<Form *>(fm->mdiArea->activeSubWindow()->widget());
    }

    LogonScript script;
    std::unique_ptr<TfmMonitor> fm;
    QStringList texts;

private:
    common::MessageResponder m_old;
};

TEST_F(StructureTest, ValidationListsErrorsWithDashes)
{
    start();
    // The owner is set before the form opens, because the form takes it over into edUser.
    fm->ctx.currBaseUser = QStringLiteral("DARV");
    auto *v = open<common::TfmValiStru>(fm->mnKontrolaStruktur);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->edUser->text(), QStringLiteral("DARV"));
    EXPECT_EQ(v->btAnalAll->text(), QStringLiteral("Analiza vseh tabel"));
    EXPECT_EQ(v->nizKonec, QStringLiteral("KONEC ANALIZIRANJA TABEL"));
    EXPECT_EQ(v->btRepair, nullptr);
    // Real key presses are sent to show that the field turns lower case into upper case as the
    // user types.
    QTest::keyClicks(v->edTabFilter, QStringLiteral("mcust"));
    EXPECT_EQ(v->edTabFilter->text(), QStringLiteral("MCUST"));
    v->btRefresh->click();
    ASSERT_EQ(v->quTables->RecordCount(), 2) << texts.join(u'\n').toStdString();
    // In Oracle a table is compared with its indexes only when the validation cascades, and
    // ORA-01499 is the error of that comparison.
    v->cbCascade->setChecked(true);
    // The old text must be gone after the run, which proves that each run starts with an empty
    // error list.
    v->meNapake->setPlainText(QStringLiteral("old"));
    v->btAnalAll->click();
    // Only the damaged table leaves an entry, closed by 53 dashes; MCUST passes without a line.
    EXPECT_EQ(v->meNapake->toPlainText(),
              QStringLiteral("MCUSTOMER 1499 ORA-01499: table/index cross reference failure - see trace file\n") +
                  QString(53, u'-'));
    // Nothing has emptied texts since the start, so this also proves that log-on and refresh were
    // silent.
    EXPECT_EQ(texts, QStringList{QStringLiteral("END OF ANALYZING TABLES")});
    texts.clear();
    ASSERT_TRUE(v->quTables->Locate(QStringLiteral("TABLE_NAME"), QStringLiteral("MCUST")));
    v->btAnalSelected->click();
    // Validating the intact table alone clears the error left by the run over all tables.
    EXPECT_EQ(v->meNapake->toPlainText(), QString());
    EXPECT_EQ(texts, QStringList{QStringLiteral("END OF ANALYZING TABLE")});
}

TEST_F(StructureTest, DoubleClickInTheAnalysisShowsTheConstraints)
{
    start();
    auto *a = open<monitor::TfmAnalyze>(fm->mnTabele);
    ASSERT_NE(a, nullptr);
    a->edLastnik->setText(QStringLiteral("DARV"));
    a->edTabela->setText(QStringLiteral("MCUST"));
    a->btOsvezi->click();
    ASSERT_TRUE(a->quTabela->Locate(QStringLiteral("TABLE_NAME"), QStringLiteral("MCUST")));
    fm->ctx.debugFlag = false;
    QStringList shown;
    // The responder acts in place of the modal loop. It calls FormActivate itself to fill the
    // tree, then reads the dialog while it still exists. The cast to a reference throws if another
    // dialog appears.
    const common::ModalResponder old = common::setModalResponder([&shown](QDialog &d) {
        auto &c = dynamic_cast<common::TfmTableContent &>(d);
        c.FormActivate();
        shown << c.windowTitle() << c.btExit->text();
        // Each leaf is stored as heading, colon, text; the heading "primary key " keeps its
        // trailing blank, which gives "primary key :DARV.MCUST_PKEY    (ID)".
        for (int i = 0; i < c.TvTable->topLevelItemCount(); ++i)
            for (int j = 0; j < c.heading(i)->childCount(); ++j)
                shown << c.heading(i)->text(0) + u':' + c.heading(i)->child(j)->text(0);
    });
    a->dbgTabelaDblClick();
    // The responder holds a reference to shown, so it is taken out as soon as the double click has
    // returned.
    common::setModalResponder(old);
    EXPECT_EQ(shown[0], QStringLiteral("Prikaz indeksov,primarnega ključa,odvisnosti..."));
    EXPECT_EQ(shown[1], QStringLiteral("&Izhod"));
    EXPECT_TRUE(shown.contains(QStringLiteral("primary key :DARV.MCUST_PKEY    (ID)"))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(texts.isEmpty()) << texts.join(u'\n').toStdString();
}

} // namespace
