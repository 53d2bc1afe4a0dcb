// Restricted session on and off from the main window's menu, with a real
// log-on attempt of an ordinary user between. The stand-in restricts the one
// database of the test; the suite still runs alone (resource lock), since
// the right it moves is the database's CONNECT right.
#include "oracle/oracleerror.h"
#include "tests/workbench/workbench_db.h"

#include <QAction>

using tavo::workbench::TfmMain;

namespace tavo::test {
namespace {

class RestrictedTest : public WorkbenchDbTest
{
protected:
    // Answers every question with yes or no and every other box with OK.
    void answerQuestions(bool yes)
    {
        common::setMessageResponder([this, yes](common::TMessageForm &f) {
            messages << f.message()->text();
            if (QPushButton *b = f.button(yes ? common::mbYes : common::mbNo))
                b->click();
            else
                f.button(common::mbOK)->click();
        });
    }
    // The error code of an ordinary user's log-on, 0 when it succeeds.
    int clerkLogOn()
    {
        ora::TOracleSession clerk;
        try {
            clerk.LogOn("PLOMEK", StandinDatabase::password("PLOMEK"), db.alias());
            return 0;
        } catch (const ora::EOracleError &e) {
            lastError = e.Message();
            return e.ErrorCode();
        }
    }
    QString lastError;
};

TEST_F(RestrictedTest, OnRefusesOrdinaryLogonsAndOffAllowsThemAgain)
{
    TfmMain &fm = logOn("TAVO_UTIL");
    const QString askOn = "Si prepričan, da želiš preprečiti prijave na bazo?";
    const QString askOff = "Si prepričan, da želiš omogočiti vsem uporabnikom prijavo na bazo?";

    answerQuestions(false);
    fm.action("mmRestrictedEnable")->trigger();
    EXPECT_EQ(messages, QStringList{askOn});
    EXPECT_EQ(clerkLogOn(), 0);

    messages.clear();
    answerQuestions(true);
    fm.action("mmRestrictedEnable")->trigger();
    EXPECT_EQ(messages, QStringList{askOn});
    EXPECT_EQ(clerkLogOn(), 1035) << lastError.toStdString();
    EXPECT_TRUE(lastError.startsWith("ORA-01035")) << lastError.toStdString();
    EXPECT_EQ(value(fm.ctx.osOracle, "select logins from v$instance"), "RESTRICTED");
    // Holders of RESTRICTED SESSION still come in.
    ora::TOracleSession maintainer;
    EXPECT_NO_THROW(maintainer.LogOn("TAVO_UTIL", StandinDatabase::password("TAVO_UTIL"), db.alias()));

    // No leaves it restricted.
    messages.clear();
    answerQuestions(false);
    fm.action("mmRestrictedDisable")->trigger();
    EXPECT_EQ(messages, QStringList{askOff});
    EXPECT_EQ(clerkLogOn(), 1035);

    messages.clear();
    answerQuestions(true);
    fm.action("mmRestrictedDisable")->trigger();
    EXPECT_EQ(messages, QStringList{askOff});
    EXPECT_EQ(clerkLogOn(), 0) << lastError.toStdString();
    EXPECT_EQ(value(fm.ctx.osOracle, "select logins from v$instance"), "ALLOWED");
}

TEST_F(RestrictedTest, UserWithoutTheRightGetsTheErrorText)
{
    setting("CURR_LANGUAGE", "SLO");
    TfmMain &fm = logOn("PLOMEK");
    answerQuestions(true);
    fm.action("mmRestrictedEnable")->trigger();
    ASSERT_EQ(messages.size(), 2);
    // The questions are Slovenian in both languages; the error follows the language.
    EXPECT_EQ(messages[0], "Si prepričan, da želiš preprečiti prijave na bazo?");
    EXPECT_EQ(messages[1], "NAPAKA PRI DOVOLJENJU ZA PRIJAVO!");
    EXPECT_EQ(clerkLogOn(), 0);

    // Only ENABLE and DISABLE ever reach the statement.
    messages.clear();
    EXPECT_FALSE(fm.ctx.SetRestrictedSession("ENABLE RESTRICTED SESSION; --"));
    EXPECT_EQ(messages, QStringList{"NAPAKA PRI DOVOLJENJU ZA PRIJAVO!"});
}

} // namespace
} // namespace tavo::test
