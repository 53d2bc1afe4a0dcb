// The "Analize" forms, opened from the main window's menu, against the stand-in:
// the free space and segments of a tablespace, table analysis, object memory.
#include "tests/monitor/monitor_fixture.h"

#include "monitor/analyses/analyze.h"
#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/analyses/freespace.h"
#include "monitor/analyses/memobj.h"
#include "monitor/frame/monitor.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/dataset/sqlscan.h"
#include "oracle/oraclequery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>

#include <memory>

using namespace tavo;
using namespace tavo::test;
using monitor::TfmMonitor;

namespace {

// Prepares a table with known contents and answers message boxes without a user, keeping their
// text. A test first creates its extra objects, logs on with start(), gets a form with open(),
// then works its widgets and compares the data sets, the labels and the collected texts.
class AnalysisTest : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        // The responder holds a pointer to this fixture, so TearDown has to put the former one
        // back before the fixture goes. OK is preferred to Yes; without a click the box would wait
        // for a user.
        m_old = common::setMessageResponder([this](common::TMessageForm &f) {
            texts << f.message()->text();
            if (QPushButton *ok = f.button(common::mbOK))
                ok->click();
            else if (QPushButton *b = f.button(common::mbYes))
                b->click();
        });
        // A DARV table of 5,000 rows with a two-column index and a LOB column.
        super("CREATE TABLE darv.tanal (a numeric, b varchar(30), c bytea)");
        // Column c is NULL in each row, yet the column alone is enough for the LOB segment the
        // tests look for. The 5,000 rows reappear as NUM_ROWS.
        super("INSERT INTO darv.tanal SELECT g, 'row ' || g, NULL FROM generate_series(1, 5000) g");
        super("CREATE INDEX tanal_ab ON darv.tanal (a, b)");
        super("ALTER TABLE darv.tanal OWNER TO darv");
    }
    void TearDown() override
    {
        // The form goes first, while the database and the responder are still there for anything
        // it does on closing.
        fm.reset();
        common::setMessageResponder(m_old);
        if (db.ok()) {
            Pg pg(db.superConninfo());
            // Roles belong to the whole PostgreSQL cluster and would outlive the test database.
            // The prefixes are the ones the tests use for their users; a test with a new prefix
            // has to add it here.
            for (const QString &u : {user(QStringLiteral("U")), user(QStringLiteral("F"))}) {
                // PostgreSQL folds unquoted names to lower case, so the role has to be looked up
                // that way. DROP OWNED comes first because a role that still owns objects cannot
                // be dropped. The existence check covers the tests that create neither user.
                const std::string role = u.toLower().toStdString();
                pg.tryQuery("DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = '" + role
                            + "') THEN DROP OWNED BY " + role + " CASCADE; DROP ROLE " + role + "; END IF; END $$");
            }
        }
        MonitorTest::TearDown();
    }
    // Adding the database name keeps runs on different databases from using the same role: "U" and
    // a database "t7" give UT7.
    QString user(const QString &prefix) const { return prefix + db.databaseName().toUpper(); }
    void start(const Logon &logon)
    {
        // Queued before the window is shown, so the logon is ready when the window asks for it.
        script.queue << logon;
        fm = std::make_unique<TfmMonitor>(TAVO_MON_FILE);
        fm->show();
        // Keeps the event loop running until the logon has been asked for. A failed ASSERT leaves
        // only this helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return script.shown > 0; }));
        ASSERT_TRUE(fm->ctx.osOracle.Connected()) << texts.join(u'\n').toStdString();
    }
    template <class Form>
    Form *open(QAction *item)
    {
        // The form is expected to be the active MDI window once the menu item returns. If it is of
        // another class, the cast gives null, which most callers check before use.
        item->trigger();
        return qobject_cast<Form *>(fm->mdiArea->activeSubWindow()->widget());
    }
    static QStringList column(ora::TOracleDataSet &ds, const QString &field)
    {
        QStringList out;
        if (!ds.Active())
            return out;
        // Walking the rows moves the data set's current record, on which the forms act, so it is
        // put back at the end. A closed data set gives an empty list.
        const int keep = ds.RecNo();
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(field).AsString();
        ds.SetRecNo(keep);
        return out;
    }
    // By position instead of by name. This one leaves the data set behind its last row, so a
    // caller has to move to a row before reading fields.
    static QStringList column(ora::TOracleDataSet &ds, int field)
    {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.Fields(field).AsString();
        return out;
    }
    void runAs(const QString &user, const QString &statement)
    {
        // A session of its own keeps the statement apart from the form's logon. The query is
        // declared after the session and is therefore destroyed before it.
        ora::TOracleSession s;
        logOn(s, user);
        ora::TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL(statement);
        q.Execute();
    }

    LogonScript script;
    std::unique_ptr<TfmMonitor> fm;
    // Collects over the whole test, and the checks compare the full list; clear it where earlier
    // messages should not count.
    QStringList texts;

private:
    common::MessageResponder m_old;
};

TEST_F(AnalysisTest, FreeSpaceListsTheSegmentsOfATablespace)
{
    // A tablespace the test fills has no free space left.
    const QString filler = user(QStringLiteral("F"));
    // 1,000 rows of 200 characters come to about 200,000 bytes, well over the 65,536 of this
    // tablespace. The table names no tablespace; it counts there through its owner's default.
    super("SELECT sys.ora_ddl($$CREATE TABLESPACE TS_FILLED DATAFILE 'filled.dbf' SIZE 64K$$)");
    super(("SELECT sys.ora_ddl('CREATE USER " + filler + " IDENTIFIED BY PW1 DEFAULT TABLESPACE TS_FILLED')").toStdString());
    super(("CREATE TABLE " + filler + ".big AS SELECT g, repeat('x', 200) AS b FROM generate_series(1, 1000) g").toStdString());
    super(("ALTER TABLE " + filler + ".big OWNER TO " + filler).toStdString());

    start(as(QStringLiteral("SYSTEM")));
    auto *f = open<monitor::TfmFreeSpace>(fm->mnTableSpace);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->parentWidget()->isMaximized());
    ASSERT_TRUE(f->quFree->Active());
    ASSERT_TRUE(f->quFree->Locate(QStringLiteral("TABLESPACE"), QStringLiteral("TS_FILLED")));
    // No free space shows as an empty field, not as 0.
    EXPECT_EQ(f->quFree->FieldByName(QStringLiteral("FREESPACE")).AsString(), QString());
    ASSERT_TRUE(f->quFree->Locate(QStringLiteral("TABLESPACE"), QStringLiteral("USERS")));
    EXPECT_FALSE(f->quFree->FieldByName(QStringLiteral("FREESPACE")).AsString().isEmpty());

    // Owner DARV, largest first: the table, then its index; bytes with digit groups.
    f->edLastnik->setText(QStringLiteral("DARV"));
    // setText() does not emit editingFinished, so the test emits it as leaving the box would.
    emit f->edLastnik->editingFinished();
    ora::TOracleDataSet &segm = *f->quSegm;
    ASSERT_TRUE(segm.Active());
    // Kept as the order by size, to show below that choosing "Imenu" alone changes nothing.
    const QStringList names = column(segm, QStringLiteral("SEGMENT_NAME"));
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.mid(0, 2), QStringList({QStringLiteral("TANAL"), QStringLiteral("TANAL_AB")}));
    segm.First();
    EXPECT_TRUE(segm.FieldByName(QStringLiteral("BYTES")).AsString().contains(u','));
    EXPECT_TRUE(column(segm, QStringLiteral("SEGMENT_TYPE")).contains(QStringLiteral("LOBSEGMENT")));

    // "Imenu" takes effect at the next refresh.
    f->rbImenu->click();
    EXPECT_EQ(column(segm, QStringLiteral("SEGMENT_NAME")), names);
    f->btOsvezi->click();
    QStringList byName = column(segm, QStringLiteral("SEGMENT_NAME"));
    // Comparing with a sorted copy checks the order without fixing which other segments the schema
    // holds.
    QStringList sorted = byName;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(byName, sorted);

    // The type and the owner narrow the list; "%" and "_" in the owner box are pattern text only.
    f->cbTip->setCurrentText(QStringLiteral("INDEX"));
    const QStringList types = column(segm, QStringLiteral("SEGMENT_TYPE"));
    ASSERT_FALSE(types.isEmpty());
    EXPECT_EQ(QSet<QString>(types.begin(), types.end()), QSet<QString>({QStringLiteral("INDEX")}));
    f->cbTip->setCurrentText(QStringLiteral("ALL"));
    // Part of a name is enough: "PLOM" finds the segments of PLOMEK.
    f->edLastnik->setText(QStringLiteral("PLOM"));
    emit f->edLastnik->editingFinished();
    const QStringList owners = column(segm, QStringLiteral("OWNER"));
    ASSERT_FALSE(owners.isEmpty());
    EXPECT_EQ(QSet<QString>(owners.begin(), owners.end()), QSet<QString>({QStringLiteral("PLOMEK")}));
    // An apostrophe must reach the query as data. The list stays usable and simply finds no such
    // owner.
    f->edLastnik->setText(QStringLiteral("D'A"));
    emit f->edLastnik->editingFinished();
    EXPECT_TRUE(segm.IsEmpty());

    // Clicks: a LOB segment names its table and column, an index its columns, a table nothing.
    f->edLastnik->setText(QStringLiteral("DARV"));
    emit f->edLastnik->editingFinished();
    texts.clear();
    // The name of a LOB segment is not chosen by the test, so it is looked up in the dictionary.
    const QString lob = QString::fromStdString(Pg(db.superConninfo()).value(
        "SELECT segment_name FROM sys.dba_lobs WHERE owner = 'DARV' AND table_name = 'TANAL'"));
    ASSERT_TRUE(segm.Locate(QStringLiteral("SEGMENT_NAME"), lob));
    // The handler works on the current row, which is why a Locate precedes each call.
    f->dbgSegmCellClick();
    ASSERT_TRUE(segm.Locate(QStringLiteral("SEGMENT_NAME"), QStringLiteral("TANAL_AB")));
    f->dbgSegmCellClick();
    ASSERT_TRUE(segm.Locate(QStringLiteral("SEGMENT_NAME"), QStringLiteral("TANAL")));
    f->dbgSegmCellClick();
    // Three clicks give two messages, since the table's own segment reports nothing. The spacing
    // is part of the check: three blanks before "(C)", four before "(A B )", and a blank after
    // each index column.
    EXPECT_EQ(texts, QStringList({QStringLiteral("Tabela: TANAL   (C)"), QStringLiteral("Tabela: TANAL    (A B )")}));

    // Unchecked "Segmenti" closes the list.
    f->cbSegmenti->click();
    // The check box, too, is only looked at on refresh.
    f->btOsvezi->click();
    EXPECT_FALSE(segm.Active());
}

// Follows one table through analysis, deletion of its statistics and a second analysis, then tries
// a name that needs quotes and a table that no longer exists.
TEST_F(AnalysisTest, TableAnalysisGathersAndDeletesStatistics)
{
    start(as(QStringLiteral("SYSTEM")));
    auto *a = open<monitor::TfmAnalyze>(fm->mnTabele);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->laBlok->text(), QStringLiteral("Dolžina bloka: 8192"));
    a->btOsvezi->click();
    const QStringList owners = column(*a->quTabela, QStringLiteral("OWNER"));
    EXPECT_GE(QSet<QString>(owners.begin(), owners.end()).size(), 3);

    a->edLastnik->setText(QStringLiteral("DARV"));
    a->btOsvezi->click();
    ora::TOracleDataSet &ds = *a->quTabela;
    // With more than one row, the later checks that TANAL is still current show that the form
    // returned to the row after reloading.
    ASSERT_GT(ds.RecordCount(), 1);
    ASSERT_TRUE(ds.Locate(QStringLiteral("TABLE_NAME"), QStringLiteral("TANAL")));
    a->dbgTabelaCellClick();
    // An empty date means the table has no statistics yet; the same field must be filled after the
    // analysis.
    EXPECT_EQ(a->edDatum->text(), QString());
    a->btIzvedi->click();
    EXPECT_TRUE(texts.isEmpty()) << texts.join(u'\n').toStdString();
    EXPECT_EQ(a->laProgress->text(), QString());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("TABLE_NAME")).AsString(), QStringLiteral("TANAL"));
    EXPECT_EQ(a->details.value(QStringLiteral("NUM_ROWS"))->text(), QStringLiteral("5000"));
    EXPECT_FALSE(a->details.value(QStringLiteral("BLOCKS"))->text().isEmpty());
    EXPECT_GT(a->details.value(QStringLiteral("AVG_ROW_LEN"))->text().toInt(), 0);
    EXPECT_FALSE(a->edDatum->text().isEmpty());

    a->btBrisi->click();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("TABLE_NAME")).AsString(), QStringLiteral("TANAL"));
    // Deleted statistics show as empty text. That differs from the "0" which an analysed table
    // without rows gives further down.
    EXPECT_EQ(a->details.value(QStringLiteral("NUM_ROWS"))->text(), QString());
    EXPECT_EQ(a->details.value(QStringLiteral("AVG_ROW_LEN"))->text(), QString());
    EXPECT_EQ(a->edDatum->text(), QString());
    a->btIzvedi->click();
    EXPECT_EQ(a->details.value(QStringLiteral("NUM_ROWS"))->text(), QStringLiteral("5000"));

    // A name that is not a plain upper-case name is quoted and analysed.
    super("CREATE TABLE darv.\"MY TAB\" (x integer)");
    super("ALTER TABLE darv.\"MY TAB\" OWNER TO darv");
    a->edTabela->setText(QStringLiteral("MY"));
    a->btOsvezi->click();
    ASSERT_TRUE(ds.Locate(QStringLiteral("TABLE_NAME"), QStringLiteral("MY TAB")));
    // No cell is clicked here: the button works on the row that Locate made current.
    a->btIzvedi->click();
    EXPECT_TRUE(texts.isEmpty()) << texts.join(u'\n').toStdString();
    EXPECT_EQ(a->details.value(QStringLiteral("NUM_ROWS"))->text(), QStringLiteral("0"));
    EXPECT_FALSE(a->edDatum->text().isEmpty());

    // A table dropped after the list was read.
    super("DROP TABLE darv.\"MY TAB\"");
    a->btIzvedi->click();
    // The message box shows CR LF as a line break.
    EXPECT_EQ(texts, QStringList({QStringLiteral("SQL NAPAKA:ANALYZE TABLE DARV.\"MY TAB\" ESTIMATE STATISTICS\n"
                                                 "NIMATE PRAVICE ZA IZVAJANJE STATISTIK")}));

    // Upper-case letters, digits, "_", "$" and "#" stay unquoted in these cases; a blank or a
    // lower-case letter calls for quotes. A quote inside the name is doubled, so A"B becomes
    // "A""B".
    const struct {
        QString name, written;
    } names[] = {
        {QStringLiteral("DARV"), QStringLiteral("DARV")},
        {QStringLiteral("T_1$#"), QStringLiteral("T_1$#")},
        {QStringLiteral("MY TAB"), QStringLiteral("\"MY TAB\"")},
        {QStringLiteral("lower"), QStringLiteral("\"lower\"")},
        {QStringLiteral("A\"B"), QStringLiteral("\"A\"\"B\"")},
    };
    for (const auto &n : names)
        EXPECT_EQ(ora::sqlName(n.name), n.written);
}

TEST_F(AnalysisTest, AnalysisWithoutTheRightIsRefused)
{
    const QString u = user(QStringLiteral("U"));
    super(("SELECT sys.ora_ddl('CREATE USER " + u + " IDENTIFIED BY PW1')").toStdString());
    // Enough to log on and see the table in the list, but not to analyse it, so the refusal comes
    // from the statement itself.
    super(("SELECT sys.ora_ddl('GRANT CREATE SESSION, SELECT ANY DICTIONARY TO " + u + "')").toStdString());
    // An administrator of the business application may use the monitor.
    super(("INSERT INTO darv.murq_users (user__id, username, useradmi) VALUES (990001, '" + u + "', 1)").toStdString());
    start(Logon{u, QStringLiteral("PW1"), db.alias()});
    auto *a = open<monitor::TfmAnalyze>(fm->mnTabele);
    a->edLastnik->setText(QStringLiteral("DARV"));
    a->edTabela->setText(QStringLiteral("TANAL"));
    a->btOsvezi->click();
    // Exactly one row proves that the user can see the table; otherwise the message below could
    // have another cause.
    ASSERT_EQ(a->quTabela->RecordCount(), 1) << texts.join(u'\n').toStdString();
    a->btIzvedi->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("SQL NAPAKA:ANALYZE TABLE DARV.TANAL ESTIMATE STATISTICS\n"
                                                 "NIMATE PRAVICE ZA IZVAJANJE STATISTIK")}));
    // After a refusal the progress text must be cleared as it is after a success, and no
    // statistics may appear.
    EXPECT_EQ(a->laProgress->text(), QString());
    EXPECT_EQ(a->details.value(QStringLiteral("NUM_ROWS"))->text(), QString());
}

TEST_F(AnalysisTest, ObjectMemory)
{
    runAs(QStringLiteral("DARV"), QStringLiteral("CREATE OR REPLACE PROCEDURE PROC1 IS\nBEGIN\n  NULL;\nEND;"));
    // Shares its beginning with PROC1 and so shows that this form matches the whole name, where
    // the table form accepts "MY" for MY TAB.
    runAs(QStringLiteral("DARV"), QStringLiteral("CREATE OR REPLACE PROCEDURE PROC10 IS\nBEGIN\n  NULL;\nEND;"));
    // The call to an unknown procedure leaves a compile error, which the form must report as a
    // size above 0.
    runAs(QStringLiteral("DARV"), QStringLiteral("CREATE OR REPLACE PROCEDURE PROCBAD IS\nBEGIN\n  no_such_call;\nEND;"));
    runAs(QStringLiteral("DARV"), QStringLiteral("CREATE OR REPLACE PACKAGE PKMEM IS\n  PROCEDURE p;\nEND;"));
    runAs(QStringLiteral("DARV"), QStringLiteral("CREATE OR REPLACE PACKAGE BODY PKMEM IS\n  PROCEDURE p IS\n  BEGIN\n"
                                                 "    NULL;\n  END;\nEND;"));
    start(as(QStringLiteral("SYSTEM")));
    auto *m = open<monitor::TfmMemObj>(fm->mnSpominObjekti);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->edUser->text(), QStringLiteral("SYSTEM"));
    // The grid stays hidden until the first refresh.
    EXPECT_TRUE(m->dbgObj->isHidden());

    m->edUser->setText(QStringLiteral("DARV"));
    m->edName->setText(QStringLiteral("PROC1"));
    m->btOsvezi->click();
    EXPECT_FALSE(m->dbgObj->isHidden());
    ora::TOracleDataSet &ds = *m->quObj;
    ASSERT_EQ(column(ds, QStringLiteral("NAME")), QStringList({QStringLiteral("PROC1")}));
    ds.First();
    // The expected size is the bytes of all lines plus one for each break between them: four lines
    // add 3.
    const QString source = QString::fromStdString(Pg(db.superConninfo()).value(
        "SELECT sum(octet_length(text)) + count(*) - 1 FROM sys.dba_source WHERE owner = 'DARV' AND name = 'PROC1'"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("SOURCE_SIZE")).AsString(), source);
    EXPECT_GT(ds.FieldByName(QStringLiteral("CODE_SIZE")).AsInteger(), 0);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ERROR_SIZE")).AsInteger(), 0);

    m->edName->setText(QStringLiteral("PROCBAD"));
    m->btOsvezi->click();
    ds.First();
    EXPECT_GT(ds.FieldByName(QStringLiteral("ERROR_SIZE")).AsInteger(), 0);

    // Empty boxes lift both filters, so objects of at least three owners must appear.
    m->edUser->clear();
    m->edName->clear();
    m->btOsvezi->click();
    const QStringList owners = column(ds, 0);
    EXPECT_GE(QSet<QString>(owners.begin(), owners.end()).size(), 3);
    // The type is applied by the refresh that follows. PKMEM exists as a package and as a body,
    // and only the body may remain.
    m->cbType->setCurrentText(QStringLiteral("PACKAGE BODY"));
    m->btOsvezi->click();
    const QStringList types = column(ds, QStringLiteral("TYPE"));
    EXPECT_TRUE(column(ds, QStringLiteral("NAME")).contains(QStringLiteral("PKMEM")));
    EXPECT_EQ(QSet<QString>(types.begin(), types.end()), QSet<QString>({QStringLiteral("PACKAGE BODY")}));
}

} // namespace
