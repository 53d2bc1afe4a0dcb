// The demo's set-up scripts (standin/fixtures/demo/oracle), run as `tavo-standin demo` runs
// them, give a database what the main window's items System Params, Table's length and
// Monitor need: before, the items say the set-up is missing; after, each opens its form with
// the rows the set-up made.
#include "tests/utilities/utility_fixture.h"
#include "common/dialoghooks.h"
#include "utilities/jobs/fmdt.h"
#include "utilities/jobs/fmtavomon.h"
#include "utilities/installations/sistemskiparametri.h"

#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>

namespace tavo::test {
namespace {

class DemoSetupTest : public UtilityFormsTest
{
protected:
    void TearDown() override
    {
        common::setModalResponder({});
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<utilities::TFmDolTabel *>(w) || qobject_cast<utilities::TfmTavoMonitor *>(w))
                delete w;
        UtilityFormsTest::TearDown();
    }
    // Each script in name order, as the user its name ends in (NN_USER.sql), through the
    // install script's installer.
    void runDemoSetup()
    {
        const QDir dir(QStringLiteral(TAVO_DEMO_SETUP_DIR));
        const QStringList scripts = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        ASSERT_FALSE(scripts.isEmpty());
        for (const QString &name : scripts) {
            const QString user = QFileInfo(name).completeBaseName().section(u'_', 1);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TAVO_INSTALL_USER"), user);
            env.insert(QStringLiteral("TAVO_INSTALL_PASSWORD"), StandinDatabase::password(user));
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(TAVO_INSTALL_PROGRAM), {dir.filePath(name), db.alias()});
            ASSERT_TRUE(p.waitForFinished(300000)) << name.toStdString();
            ASSERT_EQ(p.exitCode(), 0) << name.toStdString() << ": " << p.readAllStandardError().toStdString();
        }
    }
};

TEST_F(DemoSetupTest, SystemParamsTableLengthAndMonitorOpenWithTheirRows)
{
    logOnAs("DARV", pw("DARV"));
    EXPECT_FALSE(fm->action("mmSistemskiParametri")->isVisible());
    fm->action("mmTableLength")->trigger();
    fm->action("mmMonitor")->trigger();
    EXPECT_EQ(messages, (QStringList{"INIT NEEDED", "Potrebna je nastavitev"}));

    runDemoSetup();
    logOnAs("DARV", pw("DARV"));

    // System Params: the template partner's definitions, and a partner with its values.
    QStringList setup, partner;
    common::setModalResponder([&](QDialog &d) {
        auto *f = qobject_cast<utilities::TfmSistemskiParametri *>(&d);
        ASSERT_NE(f, nullptr);
        setup = column(f->quSisPar, "PARAM_IME");
        f->edPartner->setText("0001");
        f->btVnosOsvezi->click();
        partner = column(f->quSisPar, "PARAM_VRED1");
        f->Button1->click();
    });
    ASSERT_TRUE(fm->action("mmSistemskiParametri")->isVisible());
    fm->action("mmSistemskiParametri")->trigger();
    EXPECT_EQ(setup.size(), 5) << setup.join('|').toStdString();
    EXPECT_EQ(partner.size(), 5);
    EXPECT_TRUE(partner.contains("EUR")) << partner.join('|').toStdString();

    // Table's length: its parameters, and five weekly counts of every table with rows.
    auto &dt = open<utilities::TFmDolTabel>("mmTableLength");
    EXPECT_EQ(dt.DBEdit3->text(), "DARV,PLOMEK");
    dt.edDatumOD->setText(QDate::currentDate().addDays(-40).toString("d.M.yyyy"));
    dt.edDatumDo->setText(QDate::currentDate().addDays(1).toString("d.M.yyyy"));
    dt.edTabela->setText("*");
    dt.btOsvezi->click();
    ASSERT_GT(dt.sgRez->rowCount(), 2);
    ASSERT_NE(dt.sgRez->item(1, 2), nullptr);
    EXPECT_EQ(dt.sgRez->item(1, 2)->text(), "5");

    // Monitor: the thresholds, and the warning of the job's first run about the small
    // tablespace USERS.
    auto &mon = open<utilities::TfmTavoMonitor>("mmMonitor");
    EXPECT_EQ(mon.DBEdit3->text(), "USERS;DARV_PR;SYSTEM");
    mon.btRFWarnings->click();
    EXPECT_TRUE(column(mon.quWarnings, "MESSTYPE").contains("TS_FREESPACE"))
        << column(mon.quWarnings, "MESSTXT").join('|').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

} // namespace
} // namespace tavo::test
