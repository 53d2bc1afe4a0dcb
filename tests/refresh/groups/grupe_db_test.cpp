// The bind routines and the statement runner of the group-type imports
// against the stand-in.
#include "oracle/oraclequery.h"
#include "platform/formats.h"
#include "refresh/groups/grupe.h"
#include "refresh/frame/rfsui.h"
#include "tests/refresh/rfs_db_fixture.h"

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

TEST_F(RfsGrupeDb, WritesDecimalColumnsAsTheirNumbers)
{
    // Each decimal as floatToStr writes its value: the plain decimals the
    // server gives read straight, the others (more than 15 digits, beyond the
    // fixed form, a scale of zeros) through the number.
    const struct
    {
        const char *value, *text;
    } cases[] = {
        {"0", "0"},
        {"0.5", "0,5"},
        {"-1250.50", "-1250,5"},
        {"0.0001", "0,0001"},
        {"0.00001", "1e-05"},
        {"123456789012345", "123456789012345"},
        {"1234567890123456", "1.23456789012346e+15"},
        {"1000000000000000", "1e+15"},
        {"0.123456789012345678", "0,123456789012346"},
        {"2.000", "2"},
    };
    auto fm = loggedOn();
    QStringList columns;
    for (const auto &c : cases)
        columns << QString("cast(%1 as number) c%2").arg(c.value).arg(columns.size());
    ora::TOracleQuery q;
    q.SetSession(&fm->osOracle);
    q.SetSQL("select " + columns.join(", ") + " from dual");
    q.Execute();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        ASSERT_EQ(q.FieldType(i), ora::otFloat) << cases[i].value;
        EXPECT_EQ(refresh::besediloStolpcaSt(q, i), QString::fromUtf8(cases[i].text).replace(u'.', u',')) << cases[i].value;
        EXPECT_EQ(refresh::besediloStolpcaSt(q, i), platform::formats::floatToStr(q.FieldAsFloat(i))) << cases[i].value;
    }
}

} // namespace
} // namespace tavo::test
