// The trace writer of tavo_ora: DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION switches a session's
// trace at its next statement (not at the caller's commit); the session then writes its
// statements, top-level and recursive, a cursor's fetches, transaction ends, and survives
// its own errors, also many caught ones.
#include "standin_database.h"
#include "tests/standin/pg.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavo::test;

namespace {

struct Parsed {
    int dep;
    std::string text;
};

class TraceWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(dump.isValid());
        // The server writes here as its own user.
        QFile::setPermissions(dump.path(), QFileDevice::Permissions(0x7777));
        Pg(db.superConninfo())
            .query("UPDATE sys.ora_parameter SET value = $1 WHERE name = 'user_dump_dest'", {dump.path().toStdString()});
    }
    std::unique_ptr<Pg> logOn(const char *user)
    {
        auto c = std::make_unique<Pg>(db.conninfo(user, StandinDatabase::password(user)));
        EXPECT_TRUE(c->ok()) << c->error();
        return c;
    }
    QString file(int pid) const
    {
        return dump.path() + "/" + db.databaseName() + "_ora_" + QString::number(pid) + ".trc";
    }
    QByteArray read(int pid) const
    {
        QFile f(file(pid));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The statements of the file, in order, with their depth.
    std::vector<Parsed> parsed(int pid) const
    {
        std::vector<Parsed> out;
        static const QRegularExpression re(
            "PARSING IN CURSOR #\\d+ len=(\\d+) dep=(\\d+) uid=\\d+ oct=\\d+ lid=\\d+ tim=\\d+ hv=\\d+ ad='[0-9A-F]+'\n");
        const QByteArray t = read(pid);
        const QString text = QString::fromUtf8(t);
        for (auto it = re.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const QByteArray body = text.mid(m.capturedEnd()).toUtf8().left(m.captured(1).toInt());
            out.push_back({m.captured(2).toInt(), body.toStdString()});
        }
        return out;
    }
    static bool has(const std::vector<Parsed> &p, int dep, const std::string &text)
    {
        return std::any_of(p.begin(), p.end(), [&](const Parsed &x) { return x.dep == dep && x.text == text; });
    }
    StandinDatabase db;
    QTemporaryDir dump;
};

TEST_F(TraceWriter, SwitchRecordsAndErrors)
{
    auto dba = logOn("SYSTEM");
    auto s = logOn("DARV");
    const std::string sid = std::to_string(s->pid());
    const std::string serial = dba->value("SELECT \"serial#\" FROM v$session WHERE sid = $1::integer", {sid});
    s->query("SELECT 'before the switch'");

    // The switch holds while the caller's transaction is still open.
    dba->query("BEGIN");
    dba->query("SELECT \"sys$dbms_system\".set_sql_trace_in_session($1, $2, true)", {sid, serial});
    s->query("SELECT 'first after the switch'");
    EXPECT_TRUE(has(parsed(s->pid()), 0, "SELECT 'first after the switch'")) << read(s->pid()).toStdString();
    dba->query("COMMIT");
    EXPECT_FALSE(read(s->pid()).contains("before the switch"));
    EXPECT_EQ(QFile(file(s->pid())).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther), 0);

    // Recursive statements of a routine, one level deeper than its call.
    s->query("CREATE FUNCTION darv.trace_count() RETURNS bigint LANGUAGE plpgsql AS "
             "$$ BEGIN RETURN (SELECT count(*) FROM darv.murq_users); END $$");
    s->query("SELECT darv.trace_count()");
    auto p = parsed(s->pid());
    EXPECT_TRUE(has(p, 0, "SELECT darv.trace_count()"));
    EXPECT_TRUE(has(p, 1, "(SELECT count(*) FROM darv.murq_users)")) << read(s->pid()).toStdString();
    EXPECT_TRUE(has(p, 0, "CREATE FUNCTION darv.trace_count() RETURNS bigint LANGUAGE plpgsql AS "
                          "$$ BEGIN RETURN (SELECT count(*) FROM darv.murq_users); END $$"));

    // A cursor: its query without DECLARE, a FETCH line per fetch, the plan when it closes,
    // the rollback.
    s->query("BEGIN");
    s->query("DECLARE c CURSOR FOR SELECT user__id FROM darv.murq_users ORDER BY 1");
    s->query("FETCH 2 FROM c");
    s->query("FETCH 2 FROM c");
    s->query("CLOSE c");
    s->query("ROLLBACK");
    QByteArray t = read(s->pid());
    const qsizetype at = t.indexOf("\nSELECT user__id FROM darv.murq_users ORDER BY 1\nEND OF STMT\n");
    ASSERT_GT(at, 0) << t.toStdString();
    const QByteArray cursor = t.mid(at);
    EXPECT_EQ(cursor.count(",r=2,dep=0,"), 2) << cursor.toStdString();
    // Its hash value is V$SQL's for the DECLARE that ran it.
    const qsizetype hv = t.lastIndexOf(" hv=", at);
    EXPECT_EQ(t.mid(hv + 4, t.indexOf(' ', hv + 4) - hv - 4).toStdString(),
              dba->value("SELECT hash_value FROM v$sql WHERE sql_text = 'DECLARE c CURSOR FOR SELECT user__id FROM "
                         "darv.murq_users ORDER BY 1'"));
    EXPECT_LT(cursor.indexOf("STAT #"), cursor.indexOf("XCTEND rlbk=1, rd_only=1"));

    // An error rolls back; many errors caught inside a block leave the session traced.
    s->query("BEGIN");
    EXPECT_FALSE(s->tryQuery("SELECT 1 / (user__id - user__id) FROM darv.murq_users"));
    s->query("ROLLBACK");
    s->query("DO $$ BEGIN FOR i IN 1..200 LOOP BEGIN PERFORM count(*) / (i - i) FROM darv.murq_users; EXCEPTION WHEN others THEN NULL; END; "
             "END LOOP; END $$");
    // A cursor that fails before its query starts leaves its DECLARE's hash to nobody.
    EXPECT_FALSE(s->tryQuery("DECLARE d CURSOR WITH HOLD FOR SELECT 1 / 0"));
    s->query("SELECT 'still traced'");
    t = read(s->pid());
    const qsizetype still = t.lastIndexOf("\nSELECT 'still traced'\n");
    const qsizetype stillHv = t.lastIndexOf(" hv=", still);
    EXPECT_EQ(t.mid(stillHv + 4, t.indexOf(' ', stillHv + 4) - stillHv - 4).toStdString(),
              dba->value("SELECT hash_value FROM v$sql WHERE sql_text = 'SELECT $1'"));
    p = parsed(s->pid());
    EXPECT_TRUE(has(p, 0, "SELECT 1 / (user__id - user__id) FROM darv.murq_users"));
    EXPECT_EQ(std::count_if(p.begin(), p.end(),
                            [](const Parsed &x) {
                                return x.dep == 1 && x.text.find("count(*) / (i - i) FROM darv.murq_users") != std::string::npos;
                            }),
              200);
    EXPECT_TRUE(has(p, 0, "SELECT 'still traced'"));
    EXPECT_EQ(s->value("SELECT 'alive'"), "alive");

    // Switched off, nothing more reaches the file; another session never wrote one.
    dba->query("SELECT \"sys$dbms_system\".set_sql_trace_in_session($1, $2, false)", {sid, serial});
    t = read(s->pid());
    s->query("SELECT 'after the stop'");
    EXPECT_EQ(read(s->pid()), t);
    EXPECT_FALSE(QFile::exists(file(dba->pid())));
}

} // namespace
