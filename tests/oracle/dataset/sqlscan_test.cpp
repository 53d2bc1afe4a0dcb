// Readings of a dataset's text: the table changes go to, and query-by-example criteria.
#include "oracle/dataset/sqlscan.h"
#include "tests/oracle/qstring_print.h"

#include <gtest/gtest.h>

using namespace tavo::ora;

namespace {

// Checks two text readings that need no server. updatingTableOf returns whether a statement has a
// table to update and gives its name and alias; parseQbeCriterion turns what a user types as a
// filter into an operator and separate values, or refuses it. Both run over tables of inputs, with
// the input added to failure messages.
TEST(SqlScan, UpdatingTableIsTheFirstTableOfTheOutermostFrom)
{
    struct Case {
        const char *sql;
        bool found;
        const char *table;
        const char *alias;
    };
    // A FROM inside brackets, a string literal or a comment does not count. Quoted names keep
    // their quotes and a missing alias is empty. A subquery in the outer FROM, a table behind a
    // database link or no FROM at all gives false.
    const Case cases[] = {
        {"select xxx.*,xxx.rowid from tavo_util.tavo_inst xxx\nwhere inst_desc like :uporabnik", true,
         "tavo_util.tavo_inst", "xxx"},
        {"select rowid,st.* from tavo_util.tavo_stat st  where (:zadnji='N' or not jobNr_X0 is null)", true,
         "tavo_util.tavo_stat", "st"},
        {"SELECT\n*\nFROM DARV.T1\nWHERE A=:A", true, "DARV.T1", ""},
        {"select (select max(x) from other) m, rowid from \"DARV\".\"T2\" order by 1", true, "\"DARV\".\"T2\"", ""},
        {"select 'from x' a, rowid from t -- from y\n", true, "t", ""},
        {"select * from (select * from t) v", false, "", ""},
        {"SELECT * FROM ALL_TABLES@LINK1 WHERE OWNER like :upor", false, "", ""},
        {"select sysdate", false, "", ""},
    };
    for (const Case &c : cases) {
        QString table, alias;
        EXPECT_EQ(updatingTableOf(QString::fromUtf8(c.sql), &table, &alias), c.found) << c.sql;
        // The outputs are compared only on success; for a false result the test demands nothing of
        // them.
        if (c.found) {
            EXPECT_EQ(table, QString::fromUtf8(c.table)) << c.sql;
            EXPECT_EQ(alias, QString::fromUtf8(c.alias)) << c.sql;
        }
    }
}

TEST(SqlScan, QbeCriteriaBecomeOperatorsAndBoundValues)
{
    struct Case {
        const char *criterion;
        const char *op;
        QStringList values;
    };
    // Quotes around a value are removed and doubled ones halved, so 'O''Brien' gives O'Brien. The
    // comma in '20,5' is inside quotes and does not split the list. Text that matches no operator
    // form becomes one whole value compared with =, its quote and dashes included.
    const Case cases[] = {
        {"SMITH", "=", {"SMITH"}},
        {"S%", "LIKE", {"S%"}},
        {"> 100", ">", {"100"}},
        {"!= 'O''Brien'", "<>", {"O'Brien"}},
        {"like 'A%'", "LIKE", {"A%"}},
        {"not like 'A%'", "NOT LIKE", {"A%"}},
        {"in (10, '20,5')", "IN", {"10", "20,5"}},
        {"between 1 and 5", "BETWEEN", {"1", "5"}},
        {"is null", "IS NULL", {}},
        {"not null", "IS NOT NULL", {}},
        {"'; drop table t --", "=", {"'; drop table t --"}},
    };
    for (const Case &c : cases) {
        QbeCondition q;
        QString error;
        ASSERT_TRUE(parseQbeCriterion(QString::fromUtf8(c.criterion), &q, &error)) << c.criterion;
        EXPECT_EQ(q.op, QString::fromUtf8(c.op)) << c.criterion;
        EXPECT_EQ(QStringList(q.values), c.values) << c.criterion;
    }
    QbeCondition q;
    QString error;
    // Refused for a missing upper bound, a list without brackets and an operator without a value.
    EXPECT_FALSE(parseQbeCriterion("between 1", &q, &error));
    EXPECT_FALSE(parseQbeCriterion("in 1, 2", &q, &error));
    EXPECT_FALSE(parseQbeCriterion(">", &q, &error));
}

} // namespace
