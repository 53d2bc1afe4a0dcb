// The translator's rewrite of object@link to the link's local schema, and the positions
// of errors mapped back to the text as written.
#include "oracle/translator/links.h"
#include "oracle/translator/translator.h"

#include <gtest/gtest.h>

using namespace tavo::ora::tr;

namespace {

struct Case {
    const char *oracle;
    const char *pg;
};

TEST(LinkRewrite, NamesTheLinksSchema)
{
    const Case cases[] = {
        {"select count(*) from darv.t1@lnk", "select count(*) from \"lnk@darv\".t1"},
        {"SELECT owner FROM ALL_TABLES@LNK WHERE owner like :o", "SELECT owner FROM \"lnk@\".ALL_TABLES WHERE owner like $1"},
        {"select * from \"DARV\".\"T1\"@lnk.world x, t2 y", "select * from \"lnk.world@darv\".t1 x, t2 y"},
        {"select a from t@l1 where b in (select b from u@l2)", "select a from \"l1@\".t where b in (select b from \"l2@\".u)"},
        {"update darv.t@lnk set a = 'x@y' where b = 1", "update \"lnk@darv\".t set a = 'x@y' where b = 1"},
        // Not objects through a link: left alone.
        {"select 'a@b', c from t", "select 'a@b', c from t"},
    };
    for (const Case &c : cases) {
        const Translation t = translate(QString::fromUtf8(c.oracle));
        EXPECT_TRUE(t.ok) << c.oracle;
        EXPECT_EQ(t.sql.toStdString(), c.pg) << c.oracle;
    }
}

TEST(LinkRewrite, QueriesThroughALinkStartATransaction)
{
    EXPECT_TRUE(translate(QStringLiteral("select * from t@lnk")).locks);
    EXPECT_FALSE(translate(QStringLiteral("select * from t")).locks);
}

TEST(LinkRewrite, EmulatedDdlKeepsItsOriginalText)
{
    const Translation t = translate(QStringLiteral("create synonym s for darv.t@lnk"));
    EXPECT_EQ(t.kind, StatementKind::EmulatedDdl);
    EXPECT_EQ(t.sql.toStdString(), "SELECT sys.ora_ddl('create synonym s for darv.t@lnk')");
}

TEST(LinkRewrite, PositionsMapBackToTheTextAsWritten)
{
    const QString text = QStringLiteral("select nosuch from darv.t1@lnk where zz = 1");
    const Translation t = translate(text);
    // "zz" in the output maps to "zz" in the original, past the rewritten name.
    const int pgZz = int(t.sql.indexOf(QStringLiteral("zz")));
    EXPECT_EQ(t.originalOffset(pgZz), int(text.indexOf(QStringLiteral("zz"))));
    EXPECT_EQ(t.originalOffset(int(t.sql.indexOf(QStringLiteral("nosuch")))), int(text.indexOf(QStringLiteral("nosuch"))));
    // The table name keeps its own position.
    EXPECT_EQ(t.originalOffset(int(t.sql.indexOf(QStringLiteral(".t1")) + 1)), int(text.indexOf(QStringLiteral("t1"))));
}

TEST(LinkRewrite, BlocksSeeTheLinksSchemaInRowTypesAndCursors)
{
    const QString block = QStringLiteral("DECLARE\n"
                                         "  CURSOR c is select * from DARV.T1@LNK;\n"
                                         "  r DARV.T1@LNK%ROWTYPE;\n"
                                         "BEGIN\n"
                                         "  open c; fetch c into r; close c;\n"
                                         "END;");
    const Translation t = translate(block);
    ASSERT_TRUE(t.ok) << t.oraMessage.toStdString();
    EXPECT_EQ(t.kind, StatementKind::Block);
    EXPECT_TRUE(t.setup.contains(QStringLiteral("\"lnk@darv\".")));
    EXPECT_FALSE(t.setup.contains(u'@' + QStringLiteral("LNK")));
}

} // namespace
