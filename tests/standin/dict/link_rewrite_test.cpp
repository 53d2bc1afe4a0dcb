// What the translator makes of objects named through a database link: the link's local
// schema (lnk$<link>[$<owner>], as the stand-in's link DDL makes it), in queries, DML and
// the row types and cursors of blocks; a query through a link starts a transaction.
#include "oracle/translator/translator.h"

#include <gtest/gtest.h>

using namespace tavo::ora::tr;

namespace {

TEST(LinkRewrite, NamesTheLinksLocalSchema)
{
    const struct {
        const char *oracle;
        const char *pg;
    } cases[] = {
        {"select count(*) from darv.t1@lnk", "select count(*) from lnk$lnk$darv.t1"},
        {"SELECT owner FROM ALL_TABLES@LNK WHERE owner like :o", "SELECT owner FROM lnk$lnk.all_tables WHERE owner like $1"},
        {"select * from \"DARV\".\"T1\"@lnk.world x", "select * from lnk$lnk$darv.t1 x"},
        {"update darv.t@lnk set a = 'x@y' where b = 1", "update lnk$lnk$darv.t set a = 'x@y' where b = 1"},
    };
    for (const auto &c : cases) {
        const Translation t = translate(QString::fromUtf8(c.oracle));
        EXPECT_TRUE(t.ok) << c.oracle;
        EXPECT_EQ(t.sql.toStdString(), c.pg) << c.oracle;
    }
}

TEST(LinkRewrite, QueriesThroughALinkAreMarked)
{
    EXPECT_TRUE(translate(QStringLiteral("select * from t@lnk")).throughLink);
    EXPECT_TRUE(translate(QStringLiteral("select a from t where b in (select b from u@lnk)")).throughLink);
    EXPECT_FALSE(translate(QStringLiteral("select * from t")).throughLink);
    EXPECT_FALSE(translate(QStringLiteral("select 'x@lnk' from t")).throughLink);
}

TEST(LinkRewrite, BlocksSeeTheLinksSchemaInRowTypesAndCursors)
{
    const Translation t = translate(QStringLiteral("DECLARE\n"
                                                   "  CURSOR c is select * from DARV.T1@LNK;\n"
                                                   "  r DARV.T1@LNK%ROWTYPE;\n"
                                                   "BEGIN\n"
                                                   "  open c; fetch c into r; close c;\n"
                                                   "END;"));
    ASSERT_TRUE(t.ok) << t.oraMessage.toStdString();
    EXPECT_EQ(t.kind, StatementKind::Block);
    EXPECT_EQ(t.setup.count(QStringLiteral("lnk$lnk$darv.t1")), 2) << t.setup.toStdString();
    EXPECT_FALSE(t.setup.contains(u'@')) << t.setup.toStdString();
}

} // namespace
