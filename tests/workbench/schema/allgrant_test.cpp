// Grant and revoke of rights on an owner's objects against the stand-in:
// the direct block, the block through the owner's DODELIPRAVICE, the checks
// before anything runs and the automatic mode of the GRANT command.
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "standin_database.h"
#include "tests/workbench/run_fixture.h"
#include "tests/workbench/workbench_db.h"
#include "tests/workbench/workbench_env.h"
#include "workbench/schema/allgrant.h"
#include "workbench/frame/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

using tavo::workbench::TfmGrantAll;

namespace tavo::test {

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral("|")).toStdString() << '}';
}

namespace {

class GrantTest : public WorkbenchDbTest
{
protected:
    void TearDown() override
    {
        for (const QPointer<QWidget> &w : std::as_const(forms))
            if (w)
                delete w.data();
        WorkbenchDbTest::TearDown();
    }
    QString super(const QString &sql)
    {
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(db.superConninfo().c_str()), &PQfinish);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            return QString::fromUtf8(PQresultErrorMessage(r.get()));
        return QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
    }
    // ZDR's rights on the test's table and procedure.
    QString zdrRights()
    {
        return super("select exists (select from pg_class c join pg_namespace n on n.oid = c.relnamespace,"
                     " aclexplode(c.relacl) a where n.nspname = 'darv' and c.relname = 'gr_t1'"
                     " and a.grantee = 'zdr'::regrole and a.privilege_type = 'SELECT')::text || ',' ||"
                     " exists (select from pg_proc p join pg_namespace n on n.oid = p.pronamespace,"
                     " aclexplode(p.proacl) a where n.nspname = 'darv' and p.proname = 'gr_p1'"
                     " and a.grantee = 'zdr'::regrole and a.privilege_type = 'EXECUTE')::text");
    }
    // The grant form the menu item opens.
    TfmGrantAll &openForm()
    {
        const QWidgetList before = QApplication::topLevelWidgets();
        fm->action("mmGrantRevokerights")->trigger();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!before.contains(w))
                if (auto *g = qobject_cast<TfmGrantAll *>(w)) {
                    forms << g;
                    return *g;
                }
        throw std::runtime_error("no grant form");
    }
    void makeObjects()
    {
        logOn("DARV");
        exec("create table gr_t1 (a number)");
        exec("create table \"GR BLANK\" (a number)");
        exec("create or replace procedure gr_p1 is begin null; end;");
        exec("grant all on gr_t1 to zdr");
        exec("grant select on \"GR BLANK\" to zdr");
        exec("grant execute on gr_p1 to zdr");
        fm->ctx.osOracle.Commit();
    }

    QList<QPointer<QWidget>> forms;
};

TEST_F(GrantTest, RevokeWithTheDirectBlock)
{
    makeObjects();
    ASSERT_EQ(zdrRights(), "true,true");
    fm->ctx.currOwner = "DARV";
    TfmGrantAll &g = openForm();
    EXPECT_TRUE(g.objectName().startsWith("fmGrantAll"));
    EXPECT_EQ(g.edOwner->text(), "DARV");
    EXPECT_EQ(g.edTip->text(), "TABLE,PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY");
    g.edFilter->setText("GR%");
    g.rbRevoke->setChecked(true);
    g.btGrantee->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // The table and the procedure lose their rights; the name that needs
    // quotes fails and is listed.
    EXPECT_EQ(zdrRights(), "false,false");
    EXPECT_EQ(g.laAction->text(), "ERRORS");
    EXPECT_EQ(g.meError->toPlainText(), "GR BLANK\n");
    EXPECT_TRUE(g.meError->isVisible());

    // A right never granted cannot be revoked.
    try {
        exec("revoke select on gr_t1 from zdr");
        ADD_FAILURE() << "revoked what was not granted";
    } catch (const ora::EOracleError &e) {
        EXPECT_EQ(e.ErrorCode(), 1927) << e.Message().toStdString();
    }

    // Grant again, only the table: OK.
    g.rbGrant->setChecked(true);
    g.edFilter->setText("GR_T1");
    g.btGrantee->click();
    EXPECT_EQ(g.laAction->text(), "OK");
    EXPECT_FALSE(g.meError->isVisible());
    EXPECT_EQ(zdrRights(), "true,false");
}

struct BadInput
{
    const char *owner, *grantee, *rights;
};

TEST_F(GrantTest, InvalidValuesRunNothing)
{
    makeObjects();
    fm->ctx.currOwner = "DARV";
    TfmGrantAll &g = openForm();
    g.edFilter->setText("GR%");
    g.rbRevoke->setChecked(true);
    const BadInput cases[] = {
        {"DARV", "ZDR; DROP USER X", "ALL"},
        {"DARV", "ZDR", "ALL; X"},
        {"NOSUCHOWNER", "ZDR", "ALL"},
        {"DARV' OR 'X", "ZDR", "ALL"},
    };
    for (const BadInput &c : cases) {
        messages.clear();
        g.edOwner->setText(c.owner);
        g.edUporabnik->setText(c.grantee);
        g.edPravice->setText(c.rights);
        g.btGrantee->click();
        EXPECT_EQ(messages.size(), 1) << c.owner << c.grantee << c.rights;
        EXPECT_EQ(g.laAction->text(), "");
    }
    EXPECT_EQ(zdrRights(), "true,true");
}

TEST_F(GrantTest, ThroughTheOwnersProcedure)
{
    makeObjects();
    exec("revoke all on gr_t1 from zdr");
    fm->ctx.osOracle.Commit();
    logOn("TAVO_UTIL");
    fm->ctx.currOwner = "DARV";
    TfmGrantAll &g = openForm();
    g.edFilter->setText("GR_T1");
    g.btGrantee->click();
    EXPECT_EQ(g.laAction->text(), "OK") << g.meError->toPlainText().toStdString() << messages.join('|').toStdString();
    EXPECT_EQ(zdrRights(), "true,true");
    // Granted with DARV's rights: DARV is the grantor.
    EXPECT_EQ(super("select string_agg(distinct g.rolname, ',') from pg_class c join pg_namespace n on n.oid = "
                    "c.relnamespace, aclexplode(c.relacl) a join pg_roles g on g.oid = a.grantor join pg_roles r on "
                    "r.oid = a.grantee where n.nspname = 'darv' and c.relname = 'gr_t1' and r.rolname = 'zdr'"),
              "darv");
}

TEST_F(GrantTest, AnOwnerWithoutTheProcedureIsNamed)
{
    // PLOMEK has no DODELIPRAVICE: the block that calls it cannot compile.
    logOn("TAVO_UTIL");
    fm->ctx.currOwner = "PLOMEK";
    TfmGrantAll &g = openForm();
    g.edOwner->setText("PLOMEK");
    g.btGrantee->click();
    EXPECT_EQ(g.laAction->text(), "ERRORS");
    EXPECT_EQ(g.meError->toPlainText(), "PROCEDURE PLOMEK.DODELIPRAVICE NE OBSTAJA !") << messages.join('|').toStdString();
}

TEST_F(GrantTest, AutomaticModeRunsOnceAndCloses)
{
    makeObjects();
    exec("revoke all on gr_t1 from zdr");
    exec("revoke execute on gr_p1 from zdr");
    fm->ctx.osOracle.Commit();
    ASSERT_EQ(zdrRights(), "false,false");
    // As the GRANT command runs it (even with failures among the objects).
    TfmGrantAll::runAutomatic(fm->ctx, "DARV", "ZDR");
    // Oracle commits a GRANT run by EXECUTE IMMEDIATE; the stand-in leaves
    // it in the session's transaction, so it is committed here.
    fm->ctx.osOracle.Commit();
    EXPECT_EQ(zdrRights(), "true,true") << messages.join('|').toStdString();
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TfmGrantAll *>(w) && w->isVisible());
}

// The GRANT command of an unattended run opens the form in automatic mode:
// it runs once, closes, and the run goes on.
TEST_F(RunTest, GrantCommandRunsTheFormOnce)
{
    superExec("create table darv.gr_run (a numeric)");
    TfmMain &fm = start({commandFile({"CONNECT DARV " + pw("DARV"), "GRANT DARV ZDR", "OWNER REACHED"})});
    EXPECT_EQ(fm.ctx.currOwner, "REACHED") << messages.join('|').toStdString();
    ASSERT_TRUE(fm.ctx.osOracle.Connected());
    const QString granted = value(fm.ctx.osOracle, "select has_table_privilege('zdr', 'darv.gr_run', 'SELECT') from dual");
    EXPECT_EQ(granted, "TRUE");
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TfmGrantAll *>(w) && w->isVisible());
}

} // namespace
} // namespace tavo::test
