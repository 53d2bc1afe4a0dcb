// What the preloaded tavo_ora keeps per backend, as the views show it to a DBA: rows a
// transaction changed, open cursors (a DECLAREd one without its DECLARE, a WITH HOLD one past
// its commit until CLOSE), statement text in pieces, and the refusal without dictionary rights.
#include "standin_database.h"
#include "tests/standin/pg.h"

#include <gtest/gtest.h>

using namespace tavo::test;

namespace {

class BackendState : public ::testing::Test {
protected:
    StandinDatabase db;
    std::unique_ptr<Pg> logOn(const char *user)
    {
        auto c = std::make_unique<Pg>(db.conninfo(user, StandinDatabase::password(user)));
        EXPECT_TRUE(c->ok()) << c->error();
        return c;
    }
};

TEST_F(BackendState, TransactionRowsAndOpenCursors)
{
    ASSERT_TRUE(db.ok());
    auto dba = logOn("SYSTEM");
    auto s = logOn("DARV");
    const std::string sid = std::to_string(s->pid());
    s->query("CREATE TABLE darv.stanje (id integer, v text)");
    s->query("INSERT INTO darv.stanje SELECT g, 'x' FROM generate_series(1, 5) g");
    s->query("BEGIN");
    s->query("UPDATE darv.stanje SET v = 'y' WHERE id <= 3");
    EXPECT_EQ(dba->value("SELECT t.used_urec FROM v$transaction t JOIN v$session s ON s.saddr = t.ses_addr "
                         "WHERE s.sid = $1", {sid}),
              "3");
    EXPECT_EQ(dba->value("SELECT t.start_time ~ '^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$' FROM v$transaction t "
                         "JOIN v$session s ON s.saddr = t.ses_addr WHERE s.sid = $1", {sid}),
              "t");
    s->query("DECLARE kurzor CURSOR WITH HOLD FOR SELECT id FROM darv.stanje ORDER BY id");
    const std::string cursors = "SELECT count(*) FROM v$open_cursor WHERE sid = $1 AND sql_text = "
                                "'SELECT id FROM darv.stanje ORDER BY id'";
    EXPECT_EQ(dba->value(cursors, {sid}), "1");
    s->query("COMMIT");
    // The transaction ended; the held cursor stays until it is closed.
    EXPECT_EQ(dba->value("SELECT count(*) FROM v$transaction t JOIN v$session s ON s.saddr = t.ses_addr "
                         "WHERE s.sid = $1", {sid}),
              "0");
    EXPECT_EQ(dba->value(cursors, {sid}), "1");
    s->query("CLOSE kurzor");
    s->query("SELECT count(*) FROM darv.stanje"); // the session moves on from its last statement
    EXPECT_EQ(dba->value("SELECT count(*) FROM v$open_cursor WHERE sid = $1 AND sql_text LIKE 'SELECT id FROM%'",
                         {sid}),
              "0");
}

TEST_F(BackendState, StatementTextInPiecesByHash)
{
    ASSERT_TRUE(db.ok());
    auto dba = logOn("SYSTEM");
    const std::string sql = "SELECT sifra007 AS tavo_kosi\n\t, count(*) AS stevilo_vrstic_v_tabeli_kljucev\nFROM "
                            "darv.ka007par GROUP BY sifra007";
    dba->query(sql);
    // The marker split, so that this lookup does not find itself.
    const std::string hash = dba->value("SELECT hash_value FROM v$sql WHERE sql_text LIKE '%tavo_' || 'kosi%'");
    ASSERT_FALSE(hash.empty());
    const auto pieces = dba->query("SELECT piece, sql_text FROM v$sqltext_with_newlines WHERE hash_value = $1 "
                                   "ORDER BY piece", {hash});
    ASSERT_EQ(pieces.size(), 2u);
    std::string whole;
    for (const auto &p : pieces)
        whole += *p[1];
    EXPECT_EQ(*pieces[0][0], "0");
    EXPECT_EQ(pieces[0][1]->size(), 64u);
    const std::string text = dba->value("SELECT sql_text FROM v$sql WHERE hash_value = $1", {hash});
    EXPECT_EQ(whole, text);
    EXPECT_NE(whole.find('\n'), std::string::npos);
    const std::string blanks = dba->value("SELECT string_agg(sql_text, '' ORDER BY piece) FROM v$sqltext "
                                          "WHERE hash_value = $1", {hash});
    EXPECT_EQ(blanks.find('\n'), std::string::npos);
    EXPECT_EQ(blanks.find('\t'), std::string::npos);
    EXPECT_EQ(blanks.size(), text.size());
}

TEST_F(BackendState, WithoutDictionaryRightsTheViewsDoNotExist)
{
    ASSERT_TRUE(db.ok());
    auto user = logOn("MONUSER");
    for (const char *view : {"v$transaction", "v$locked_object", "v$lock", "v$open_cursor", "v$sqltext",
                             "v$librarycache", "v$db_object_cache"})
        EXPECT_EQ(user->failure(std::string("SELECT count(*) FROM ") + view).sqlstate, "42P01") << view;
}

} // namespace
