// The bind routines and the statement runner of the group-type imports
// against the stand-in.
#include "refresh/grupe.h"
#include "refresh/rfsui.h"
#include "tests/refresh/rfs/rfs_db_fixture.h"

#include <QLineEdit>

namespace tavo::test {
namespace {

class RfsGrupeDb : public RfsDbTest
{
};

TEST_F(RfsGrupeDb, BindsCountsAsksAndLogs)
{
    ASSERT_EQ(super("CREATE TABLE darv.rfs_izv (a numeric PRIMARY KEY, b numeric, c numeric); "
                    "ALTER TABLE darv.rfs_izv OWNER TO darv"),
              "");
    auto fm = loggedOn();
    auto &q = fm->quInsert;
    q.SetSQL("insert into darv.rfs_izv (a, b, c) values (:a, :b, :c)");
    q.DeclareVariable("a", ora::otInteger);
    q.DeclareVariable("b", ora::otInteger);
    q.DeclareVariable("c", ora::otFloat);
    refresh::TMemo memo;
    QLineEdit box;
    int errors = 0;
    bool goOn = true;

    refresh::nastaviInt(q, "a", "1");
    refresh::nastaviInt(q, "b", "");
    refresh::nastaviFloat(q, "c", "2,5");
    EXPECT_EQ(refresh::izvediInStej(q, "GRUPE", errors, memo, goOn, box), 0);
    // Committed: another session sees the row.
    EXPECT_EQ(super("SELECT a || '/' || coalesce(b::text, 'null') || '/' || c FROM darv.rfs_izv"), "1/null/2.5");
    EXPECT_TRUE(messages.isEmpty());

    // A duplicate key: counted, asked, logged; Yes goes on.
    EXPECT_EQ(refresh::izvediInStej(q, "GRUPE", errors, memo, goOn, box), 1);
    EXPECT_TRUE(goOn);
    EXPECT_EQ(box.text(), "1");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("GRUPE:")) << messages[0].toStdString();
    ASSERT_EQ(memo.Lines().size(), 1);
    EXPECT_EQ(memo.Lines()[0], messages[0]);

    // No clears go-on, in an unattended run too; the session still works.
    fm->pAutomatika = true;
    answerYes = false;
    EXPECT_EQ(refresh::izvediInStej(q, "AKTIVNOSTI", errors, memo, goOn, box), 2);
    EXPECT_FALSE(goOn);
    EXPECT_EQ(box.text(), "2");
    EXPECT_EQ(messages.size(), 2);
    EXPECT_TRUE(memo.Lines().value(1).startsWith("AKTIVNOSTI:"));
    refresh::nastaviInt(q, "a", "2");
    EXPECT_EQ(refresh::izvediInStej(q, "GRUPE", errors, memo, goOn, box), 2);
    EXPECT_EQ(super("SELECT count(*) FROM darv.rfs_izv"), "2");

    // Texts that are not numbers reach the caller.
    EXPECT_THROW(refresh::nastaviInt(q, "a", "1x"), std::exception);
    EXPECT_THROW(refresh::nastaviFloat(q, "c", "2.5.1"), std::exception);
}

} // namespace
} // namespace tavo::test
