// Built-in functions where Oracle's empty string (NULL) changes the answer, and
// background processes in V$SESSION.
#include "standin_database.h"
#include "tests/standin/pg.h"

#include <gtest/gtest.h>

using namespace tavo::test;

// Evaluates single expressions and v$session queries in a session opened directly, to check how
// replace() treats NULL arguments and which sessions carry a user name.
TEST(StandinFunctions, ReplaceWithNullRemovesTheSearchText)
{
    StandinDatabase db;
    ASSERT_TRUE(db.ok());
    Pg c(db.conninfo("DARV", StandinDatabase::password("DARV")));
    ASSERT_TRUE(c.ok()) << c.error();
    const struct {
        const char *expr;
        const char *expected; // "" for NULL
    } cases[] = {
        {"replace('a b c', ' ', NULL)", "abc"},
        {"replace('a b c', ' ')", "abc"},
        {"replace('a b c', ' ', '-')", "a-b-c"},
        {"replace('abc', NULL, 'x')", "abc"},
        {"replace(NULL, 'a', 'x')", ""},
    };
    // value() returns "" for NULL, so the last case cannot tell NULL from an empty string.
    for (const auto &k : cases)
        EXPECT_EQ(c.value(std::string("SELECT ") + k.expr), k.expected) << k.expr;
}

TEST(StandinFunctions, BackgroundProcessesHaveNoUserName)
{
    StandinDatabase db;
    ASSERT_TRUE(db.ok());
    Pg c(db.conninfo("SYSTEM", StandinDatabase::password("SYSTEM")));
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(c.value("SELECT count(*) FROM sys.\"v$session\" WHERE type = 'BACKGROUND' AND username IS NOT NULL"), "0");
    // The session's own row, found by its backend pid, must have a name, so the zero above does
    // not come from a view without names.
    EXPECT_EQ(c.value("SELECT username FROM sys.\"v$session\" WHERE sid = pg_backend_pid()"), "SYSTEM");
}
