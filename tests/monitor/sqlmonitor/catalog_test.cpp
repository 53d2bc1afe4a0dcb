// The SQL monitor's catalogue pages against the stand-in, with sessions and statements of
// the test's own: open cursors, the SQL area and its limits, the library and object caches,
// hit ratios, the dictionary with its preview, and the parameters.
#include "tests/monitor/monitor_fixture.h"

#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/shared/dialogs.h"
#include "monitor/sqlmonitor/opencur.h"
#include "monitor/sqlmonitor/pregled.h"
#include "monitor/sqlmonitor/sistem.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace tavo;
using namespace tavo::test;
using monitor::TfmSistem;

namespace {

// Drives the SQL monitor form through its widgets and compares each page's dataset with activity
// that the tests create on connections apart from the monitor's own. openSistem logs the monitor
// on and builds the form, so it has to come before any use of fm. From there a test picks a page,
// sets its filters, clicks the page's refresh button where needed and reads the rows through
// column. ctx carries the monitor's session and the default user into the form, and messages
// collects the texts that are reported.
class CatalogTest : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
    }
    void TearDown() override
    {
        // The form works on ctx and its session, so it goes before the base class tears the
        // fixture down.
        fm.reset();
        MonitorTest::TearDown();
    }
    void openSistem(const QString &user = QStringLiteral("SYSTEM"))
    {
        logOn(ctx.osOracle, user);
        fm = std::make_unique<TfmSistem>(ctx);
        fm->resize(1400, 900);
        fm->show();
        fm->FormActivate();
    }
    // Returns one field of all records as trimmed text. A closed dataset gives an empty list too,
    // so an empty result alone does not tell a page without rows from one that is not open.
    static QStringList column(ora::TOracleDataSet &ds, const QString &field)
    {
        QStringList out;
        if (!ds.Active())
            return out;
        ds.QueryAllRecords();
        const int f = ds.FieldByName(field).Index();
        for (int r = 0; r < ds.BufferCount(); ++r)
            out << ds.BufferText(r, f).trimmed();
        return out;
    }
    Pg darvPg() const { return Pg(db.conninfo("DARV", StandinDatabase::password("DARV").toUpper())); }

    monitor::MonitorContext ctx;
    std::unique_ptr<TfmSistem> fm;
    MessageLog messages;
};

TEST_F(CatalogTest, OpenCursorsByTextAndUserAndTheUserFilters)
{
    // Has to be set before the form is opened, which takes it as the start value of the three user
    // filters.
    ctx.currBaseUser = "DARV";
    openSistem();
    EXPECT_EQ(fm->edKazalciUpor->text(), "DARV");
    EXPECT_EQ(fm->edHitUpor->text(), "DARV");
    EXPECT_EQ(fm->edObjUpor->text(), "DARV");
    EXPECT_EQ(fm->cbTip->currentText(), "TABLE");

    ora::TOracleSession s2;
    logOn(s2, "DARV");
    ora::TOracleDataSet open2;
    open2.SetSession(&s2);
    open2.SetReadOnly(true);
    // Fetches two rows at a time from a triple cross join: opening does not read the statement to
    // its end, so its cursor stays open for the page to find.
    open2.SetReadBuffer(2);
    open2.SetSQL("select a.sifra007 from darv.ka007par a, darv.ka007par b, darv.ka007par c");
    open2.Open();

    fm->pcGlavni->setCurrentWidget(fm->pgKazalci.tab);
    fm->edKazalciTekst->setText("SELECT A.SIFRA007");
    fm->pgKazalci.btOsvezi->click();
    // The filter is in capitals and the statement in small letters, so the match ignores case; one
    // row means one cursor.
    EXPECT_EQ(column(*fm->pgKazalci.qu, "USERNAME"), QStringList{"DARV"});
    fm->edKazalciUpor->setText("PLOMEK");
    fm->pgKazalci.btOsvezi->click();
    EXPECT_TRUE(column(*fm->pgKazalci.qu, "USERNAME").isEmpty());
    // Quotes and wildcards are values: they only narrow.
    fm->edKazalciUpor->setText("%' or '1'='1");
    fm->pgKazalci.btOsvezi->click();
    EXPECT_TRUE(column(*fm->pgKazalci.qu, "USERNAME").isEmpty());

    // Leaving a user filter copies its text into the other two.
    fm->activateWindow();
    // The edits get their focus events in an active window, and the copying hangs on leaving the
    // edit.
    ASSERT_TRUE(QTest::qWaitForWindowActive(fm.get()));
    fm->edKazalciUpor->setFocus();
    fm->edKazalciUpor->setText("PLOMEK");
    fm->edKazalciTekst->setFocus();
    EXPECT_EQ(fm->edHitUpor->text(), "PLOMEK");
    EXPECT_EQ(fm->edObjUpor->text(), "PLOMEK");

    // The count button asks for the open cursors of all sessions.
    QSignalSpy asks(&ctx, &monitor::MonitorContext::showChildRequested);
    fm->btPrestej->click();
    ASSERT_EQ(asks.count(), 1);
    std::unique_ptr<monitor::TfmOpenCur> cur(qobject_cast<monitor::TfmOpenCur *>(asks.first().first().value<QWidget *>()));
    ASSERT_TRUE(cur);
    EXPECT_EQ(cur->currSID, 0);
    EXPECT_EQ(cur->currType, "ALL");
}

TEST_F(CatalogTest, SqlAreaLimitsAndTheMemo)
{
    Pg pg = darvPg();
    ASSERT_TRUE(pg.ok());
    // 1,200 runs lie above the page's start limit of 1,000 executions and 5 runs below it, so the
    // first list holds just one of the two statements.
    for (int i = 0; i < 1200; ++i)
        pg.query("select count(*) as tavo_mnogo from darv.ka007par where sifra007 > 0");
    for (int i = 0; i < 5; ++i)
        pg.query("select count(sifra007) as tavo_malo from darv.ka007par");
    // A statement running for the first time: no executions yet.
    Pg first = darvPg();
    // PQsendQuery returns without waiting, so the statement can run while the form works on
    // another connection.
    ASSERT_EQ(PQsendQuery(first.raw(), "select pg_sleep(3) as tavo_prvic"), 1);

    openSistem();
    fm->pcGlavni->setCurrentWidget(fm->pgSQLArea.tab);
    EXPECT_EQ(fm->edIzvajanj->text(), "1000");
    EXPECT_EQ(fm->edNalaganj->text(), "0");
    auto texts = [&] { return column(*fm->pgSQLArea.qu, "TEXT"); };
    auto listed = [&](const char *marker) {
        for (const QString &t : texts())
            if (t.contains(QLatin1String(marker)))
                return true;
        return false;
    };
    EXPECT_TRUE(listed("tavo_mnogo"));
    EXPECT_FALSE(listed("tavo_malo"));
    for (const QString &t : texts())
        EXPECT_FALSE(t.contains("v$", Qt::CaseInsensitive)) << t.toStdString();
    // indexOf with a regular expression needs a match of the whole string, hence the .* at both
    // ends. Locate then makes that row current, and the memo follows it.
    ASSERT_TRUE(fm->pgSQLArea.qu->Locate("TEXT", texts().at(int(texts().indexOf(QRegularExpression(".*tavo_mnogo.*"))))));
    EXPECT_EQ(fm->meSQLText->toPlainText(), fm->pgSQLArea.qu->FieldByName("SQL_TEXT_CEL").AsString());
    EXPECT_TRUE(fm->meSQLText->toPlainText().contains("darv.ka007par"));

    // Below 1 or not a number: 1, silently.
    for (const char *exec : {"0", "abc"}) {
        messages.texts.clear();
        fm->edIzvajanj->setText(exec);
        fm->pgSQLArea.btOsvezi->click();
        EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(' ').toStdString();
        EXPECT_TRUE(listed("tavo_mnogo")) << exec;
        EXPECT_TRUE(listed("tavo_malo")) << exec;
        EXPECT_FALSE(listed("tavo_prvic")) << exec;
    }
    // 1 load in 5 runs is 20 %, in 1,200 runs under 1 %: a real, not an integer, ratio.
    fm->edIzvajanj->setText("1");
    // Integer division would turn 1 / 5 into 0 and drop tavo_malo as well. As a real number it
    // gives 20, above the limit of 10, while 1 / 1200 gives about 0.08.
    fm->edNalaganj->setText("10");
    fm->pgSQLArea.btOsvezi->click();
    EXPECT_TRUE(listed("tavo_malo"));
    EXPECT_FALSE(listed("tavo_mnogo"));
    // A negative or unreadable loads limit becomes 10, unlike the executions limit, which falls
    // back to 1.
    EXPECT_EQ(TfmSistem::loadsLimit("-5"), 10);
    EXPECT_EQ(TfmSistem::loadsLimit("x"), 10);
    // The search narrows by text.
    fm->edNalaganj->setText("0");
    fm->edSQLTekst->setText("select count(sifra007) as tavo_ma");
    fm->pgSQLArea.btOsvezi->click();
    EXPECT_EQ(texts().size(), 1);
    // Reading until null waits for the sleep to end and leaves the connection idle; each result
    // has to be cleared.
    while (PGresult *r = PQgetResult(first.raw()))
        PQclear(r);
}

TEST_F(CatalogTest, ObjectCacheLibraryCacheAndHitRatios)
{
    // PostgreSQL may inline a simple function written in language sql, and an inlined call does
    // not show in its function statistics; a plpgsql function is not inlined.
    super("create function darv.tavo_dvakrat(n numeric) returns numeric language plpgsql as 'begin return n * 2; end'");
    super("alter function darv.tavo_dvakrat(numeric) owner to darv");
    Pg pg = darvPg();
    ASSERT_TRUE(pg.ok());
    pg.query("select sys.ora_logon('ana', 'machine1', 'TERM1', 'FAKTURE.EXE')");
    for (int i = 0; i < 20; ++i)
        pg.query("select darv.tavo_dvakrat(21), (select count(*) from darv.ka007par)");

    openSistem();
    fm->pcGlavni->setCurrentWidget(fm->pgPredpomnjenjeObj.tab);
    fm->cbTip->setCurrentText("ALL");
    // The session's statistics reach the server once it is idle.
    QStringList names;
    // Each round refreshes the page and reads it again, for up to 15 seconds; the last list of
    // names is printed on failure.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        fm->pgPredpomnjenjeObj.btOsvezi->click();
        names = column(*fm->pgPredpomnjenjeObj.qu, "NAME");
        return names.contains("TAVO_DVAKRAT") && names.contains("KA007PAR");
    }, 15000)) << names.join(' ').toStdString();
    EXPECT_FALSE(column(*fm->pgPredpomnjenjeObj.qu, "OWNER").contains("SYS"));
    for (const QString &e : column(*fm->pgPredpomnjenjeObj.qu, "EXEC"))
        EXPECT_GT(e.toInt(), 0);
    fm->edObjUpor->setText("SYS");
    fm->pgPredpomnjenjeObj.btOsvezi->click();
    const QStringList owners = column(*fm->pgPredpomnjenjeObj.qu, "OWNER");
    EXPECT_FALSE(owners.isEmpty());
    // Every row must belong to SYS. The check above is needed because on an empty list 0 equals 0.
    EXPECT_EQ(owners.count("SYS"), owners.size());
    fm->edObjUpor->clear();
    fm->cbTip->setCurrentText("FUNCTION");
    fm->pgPredpomnjenjeObj.btOsvezi->click();
    EXPECT_EQ(column(*fm->pgPredpomnjenjeObj.qu, "NAME"), QStringList{"TAVO_DVAKRAT"});

    // The library cache: Oracle's namespaces, no ratio without gets.
    fm->pcGlavni->setCurrentWidget(fm->pgPredpomnenje.tab);
    // Showing the page is enough to fill it, without a click on refresh.
    const QStringList ns = column(*fm->pgPredpomnenje.qu, "NAMESPACE");
    EXPECT_EQ(ns.mid(0, 4), (QStringList{"SQL AREA", "TABLE/PROCEDURE", "BODY", "TRIGGER"}));
    const int pipe = int(ns.indexOf("PIPE"));
    ASSERT_GE(pipe, 0);
    EXPECT_EQ(column(*fm->pgPredpomnenje.qu, "GETHITRATIO").at(pipe), "");
    EXPECT_FALSE(column(*fm->pgPredpomnenje.qu, "GETHITRATIO").at(1).isEmpty());

    // Hit ratios of sessions that read blocks, narrowed by program.
    fm->edHitUpor->clear();
    fm->pcGlavni->setCurrentWidget(fm->pgHitRazmerje.tab);
    EXPECT_FALSE(column(*fm->pgHitRazmerje.qu, "HIT_RATIO").isEmpty());
    fm->edHitProgram->setText("FAKT");
    fm->pgHitRazmerje.btOsvezi->click();
    const QStringList programs = column(*fm->pgHitRazmerje.qu, "PROGRAM");
    ASSERT_EQ(programs, QStringList{"FAKTURE.EXE"});
    EXPECT_FALSE(column(*fm->pgHitRazmerje.qu, "HIT_RATIO").first().isEmpty());
}

TEST_F(CatalogTest, DictionaryColumnsPreviewAndParameters)
{
    openSistem();
    fm->pcGlavni->setCurrentWidget(fm->pgSlovar.tab);
    EXPECT_TRUE(fm->cbTabela->isChecked());
    EXPECT_FALSE(fm->dbgKolone->isVisible());
    fm->edSlovarFilter->setText("v$sess");
    fm->pgSlovar.btOsvezi->click();
    const QStringList names = column(*fm->pgSlovar.qu, "TABLENAME");
    ASSERT_TRUE(names.contains("V$SESSION"));
    for (const QString &n : names)
        EXPECT_TRUE(n.startsWith("V$SESS")) << n.toStdString();
    ASSERT_TRUE(fm->pgSlovar.qu->Locate("TABLENAME", "V$SESSION"));
    EXPECT_TRUE(fm->pgSlovar.qu->FieldByName("COMMENTS").AsString().startsWith("Sessions of this database"));
    // The column list follows the current row of the dictionary, so Locate alone is enough to
    // switch it to V$SESSION.
    EXPECT_EQ(column(*fm->quKolone, "COLUMNNAME").mid(0, 3), (QStringList{"SADDR", "SID", "SERIAL#"}));
    fm->cbKolone->click();
    EXPECT_TRUE(fm->dbgKolone->isVisible());
    // The dictionary lists itself, with its columns.
    fm->edSlovarFilter->setText("DICT");
    fm->pgSlovar.btOsvezi->click();
    ASSERT_TRUE(fm->pgSlovar.qu->Locate("TABLENAME", "DICT"));
    EXPECT_EQ(column(*fm->quKolone, "COLUMNNAME"), (QStringList{"TABLE_NAME", "COMMENTS"}));
    // No helper of the compat schema is listed; comments are searched with "Tabela" off.
    fm->edSlovarFilter->setText("ORA_");
    fm->pgSlovar.btOsvezi->click();
    EXPECT_TRUE(column(*fm->pgSlovar.qu, "TABLENAME").isEmpty());
    fm->cbTabela->click();
    // The leading % lets the words stand anywhere in the comment.
    fm->edSlovarFilter->setText("%rollback segment catalog");
    fm->pgSlovar.btOsvezi->click();
    EXPECT_TRUE(column(*fm->pgSlovar.qu, "TABLENAME").contains("DBA_ROLLBACK_SEGS"));

    // A double click previews the view, modally.
    int previewed = -1;
    // Acts for the user while the dialog is open. previewed stays at -1 if no dialog comes or its
    // dataset is closed, and the check for more than 0 then fails; a dialog of another type makes
    // the cast throw.
    const common::ModalResponder old = common::setModalResponder([&](QDialog &d) {
        auto &p = dynamic_cast<monitor::TfmPregled &>(d);
        previewed = p.quPregled->Active() ? p.quPregled->RecordCount() : -1;
    });
    fm->cbTabela->click();
    fm->edSlovarFilter->setText("V$PARAMETER");
    fm->pgSlovar.btOsvezi->click();
    ASSERT_EQ(column(*fm->pgSlovar.qu, "TABLENAME"), QStringList{"V$PARAMETER"});
    const QRect r = fm->pgSlovar.dbg->visualRect(fm->pgSlovar.dbg->model()->index(0, 0));
    QTest::mouseClick(fm->pgSlovar.dbg->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(fm->pgSlovar.dbg->viewport(), Qt::LeftButton, {}, r.center());
    // The preview has ended by now. The former responder goes back so that later dialogs do not
    // reach this lambda, which refers to a local variable.
    common::setModalResponder(old);
    EXPECT_GT(previewed, 0);

    fm->pcGlavni->setCurrentWidget(fm->pgParameteri.tab);
    fm->edParIme->setText("db_block");
    fm->pgParameteri.btOsvezi->click();
    // NAME and VALUE are read separately and matched by position, which holds as the page is not
    // refreshed in between.
    const int at = int(column(*fm->pgParameteri.qu, "NAME").indexOf("db_block_size"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(column(*fm->pgParameteri.qu, "VALUE").at(at), "8192");
}

TEST_F(CatalogTest, WithoutDictionaryRightsThePagesReport)
{
    openSistem("MONUSER");
    // Drops what logging on and opening the form may have reported, so that the next text comes
    // from the page.
    messages.texts.clear();
    fm->pcGlavni->setCurrentWidget(fm->pgPredpomnenje.tab);
    ASSERT_FALSE(messages.texts.isEmpty());
    EXPECT_TRUE(messages.texts.last().startsWith("ORA-00942")) << messages.texts.last().toStdString();
    messages.texts.clear();
    fm->pcGlavni->setCurrentWidget(fm->pgParameteri.tab);
    fm->pgParameteri.btOsvezi->click();
    // Either outcome will do: the page opens, or it reports why not.
    EXPECT_TRUE(fm->pgParameteri.qu->Active() || !messages.texts.isEmpty());
    EXPECT_TRUE(fm->isVisible());
}

} // namespace
