// RESTRICTEDLOGIN in an unattended run, with a live session of a user who
// may not stay. Runs alone (resource lock): restricting a database moves its
// CONNECT right.
#include "tests/workbench/run_fixture.h"

#include <QPushButton>

namespace tavo::test {
namespace {

TEST_F(RunTest, RestrictedLoginStopAsksUntilYesThenEndsTheList)
{
    ora::TOracleSession clerk;
    clerk.LogOn("PLOMEK", pw("PLOMEK"), db.alias());
    int questions = 0;
    common::setMessageResponder([&](common::TMessageForm &f) {
        messages << f.message()->text();
        if (QPushButton *yes = f.button(common::mbYes))
            (++questions < 2 ? f.button(common::mbNo) : yes)->click();
        else
            f.button(common::mbOK)->click();
    });
    TfmMain &fm = start({commandFile({"CONNECT TAVO_UTIL " + pw("TAVO_UTIL"), "RESTRICTEDLOGIN ENABLE STOP",
                                      "OWNER NOTREACHED"})});
    ASSERT_EQ(messages.size(), 2) << messages.join('|').toStdString();
    for (const QString &m : messages) {
        EXPECT_TRUE(m.startsWith("There are non restricted sessions!  Terminate script execution?\r\n\r\n"))
            << m.toStdString();
        EXPECT_TRUE(m.contains("PLOMEK")) << m.toStdString();
    }
    EXPECT_EQ(value(fm.ctx.osOracle, "select logins from v$instance"), "ALLOWED");
    EXPECT_NE(fm.ctx.currOwner, "NOTREACHED");
    EXPECT_TRUE(closesByItself());
}

} // namespace
} // namespace tavo::test
