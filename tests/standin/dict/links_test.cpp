// Database links from the test database to a second database of the instance:
// object@link in queries, DML and blocks, the dictionary through a link, the link views,
// a wrong password at first use, and a query through a link opening a transaction.
#include "tests/standin/dict/dict_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

using namespace tavo;
using namespace tavo::test;
using Lines = std::vector<std::string>;

namespace {

class Links : public DictTest {
protected:
    void SetUp() override
    {
        DictTest::SetUp();
        ASSERT_TRUE(remote.ok());
        // Remote objects exist before the link reads them.
        Pg darv(remote.conninfo("DARV", StandinDatabase::password("DARV")));
        ASSERT_TRUE(darv.ok()) << darv.error();
        darv.query("CREATE TABLE darv.remote_items (id numeric(6) PRIMARY KEY, name varchar(20))");
        darv.query("INSERT INTO darv.remote_items VALUES (1, 'one'), (2, 'two'), (3, 'three')");
    }
    QString createLink(ora::TOracleSession &s, const QString &name, const QString &password)
    {
        const QString sql = QStringLiteral("create database link %1 connect to darv identified by \"%2\" using '%3'")
                                .arg(name, password, remote.alias());
        exec(s, sql);
        return sql;
    }
    std::string remoteValue(const std::string &sql)
    {
        Pg super(remote.superConninfo());
        return super.value(sql);
    }

    StandinDatabase remote;
};

TEST_F(Links, QueriesDmlAndDictionaryAnswerFromTheOtherDatabase)
{
    auto s = logon();
    createLink(*s, "TO_REMOTE", StandinDatabase::password("DARV"));
    // A local table of another name: the dictionary through the link must not show it.
    exec(*s, "create table local_only (x number)");

    EXPECT_EQ(value(*s, "select count(*) from darv.remote_items@to_remote"), "3");
    EXPECT_TRUE(s->InTransaction());   // a distributed query opens a transaction
    // Each statement reads the remote data as of itself, as Oracle's does, though the
    // transaction stays open.
    remoteValue("INSERT INTO darv.remote_items VALUES (9, 'nine')");
    EXPECT_EQ(value(*s, "select count(*) from darv.remote_items@to_remote"), "4");
    EXPECT_TRUE(s->InTransaction());
    remoteValue("DELETE FROM darv.remote_items WHERE id = 9");
    EXPECT_EQ(value(*s, "select count(*) from darv.remote_items@to_remote"), "3");
    s->Commit();
    EXPECT_FALSE(s->InTransaction());
    EXPECT_EQ(value(*s, "select name from remote_items@TO_REMOTE where id = 2"), "two");
    s->Rollback();

    EXPECT_EQ(rows(*s, "SELECT owner,table_name FROM  ALL_TABLES@TO_REMOTE WHERE OWNER like 'DARV%' AND "
                       " TABLE_NAME like 'REMOTE%'  order by owner,table_name"),
              (Lines{"DARV|REMOTE_ITEMS"}));
    EXPECT_EQ(value(*s, "select count(*) from all_tables@to_remote where table_name = 'LOCAL_ONLY'"), "0");
    EXPECT_EQ(value(*s, "select count(*) from all_tables where table_name = 'REMOTE_ITEMS'"), "0");
    EXPECT_EQ(rows(*s, "select column_name, data_type from all_tab_columns@to_remote "
                       "where owner = 'DARV' and table_name = 'REMOTE_ITEMS' order by column_id"),
              (Lines{"ID|NUMBER", "NAME|VARCHAR2"}));
    EXPECT_EQ(rows(*s, "select constraint_type from all_constraints@to_remote "
                       "where owner = 'DARV' and table_name = 'REMOTE_ITEMS'"),
              (Lines{"P"}));
    EXPECT_EQ(value(*s, "select count(*) from all_users@to_remote where username = 'DARV'"), "1");
    s->Rollback();

    exec(*s, "update darv.remote_items@to_remote set name = 'TWO' where id = 2");
    EXPECT_EQ(remoteValue("SELECT name FROM darv.remote_items WHERE id = 2"), "two");
    s->Commit();
    EXPECT_EQ(remoteValue("SELECT name FROM darv.remote_items WHERE id = 2"), "TWO");
    exec(*s, "insert into darv.remote_items@to_remote (id, name) values (4, 'four')");
    s->Rollback();
    EXPECT_EQ(remoteValue("SELECT count(*) FROM darv.remote_items"), "3");
}

TEST_F(Links, BlocksReadThroughALinkWithItsRowType)
{
    auto s = logon();
    createLink(*s, "TO_REMOTE", StandinDatabase::password("DARV"));
    exec(*s, "create table items_copy (id number(6), name varchar2(20))");
    exec(*s, "DECLARE\n"
             "  CURSOR cPrava is select * from DARV.REMOTE_ITEMS@TO_REMOTE;\n"
             "  rS DARV.REMOTE_ITEMS@TO_REMOTE%ROWTYPE;\n"
             "  CURSOR cPravaDelete(pId NUMBER) is select * from DARV.REMOTE_ITEMS@TO_REMOTE\n"
             "    where id = pId for update;\n"
             "BEGIN\n"
             "  open cPrava;\n"
             "  LOOP\n"
             "    FETCH cPrava into rS;\n"
             "    EXIT when cPrava%NOTFOUND;\n"
             "    insert into items_copy (id, name) values (rS.id, rS.name);\n"
             "  END LOOP;\n"
             "  close cPrava;\n"
             "  open cPravaDelete(3);\n"
             "  FETCH cPravaDelete INTO rS;\n"
             "  IF cPravaDelete%FOUND THEN\n"
             "    update DARV.REMOTE_ITEMS@TO_REMOTE set name = 'THREE' where id = rS.id;\n"
             "  END IF;\n"
             "  close cPravaDelete;\n"
             "END;");
    s->Commit();
    EXPECT_EQ(rows(*s, "select id || ' ' || name from items_copy order by id"), (Lines{"1 one", "2 two", "3 three"}));
    EXPECT_EQ(remoteValue("SELECT name FROM darv.remote_items WHERE id = 3"), "THREE");
}

TEST_F(Links, LinkViewsShowUserAndHostButNeverThePassword)
{
    auto s = logon();
    const QString password = StandinDatabase::password("DARV");
    createLink(*s, "TO_REMOTE", password);
    EXPECT_EQ(rows(*s, "select db_link, username, host, password from user_db_links"),
              (Lines{"TO_REMOTE|DARV|" + remote.alias().toStdString() + "|"}));
    EXPECT_EQ(rows(*s, "select db_link,userName from ALL_db_links"), (Lines{"TO_REMOTE|DARV"}));
    auto system = pg("SYSTEM");
    EXPECT_EQ(pgRows(*system, "SELECT owner, db_link FROM dba_db_links"), (Lines{"DARV|TO_REMOTE"}));
    // Nothing a user reads holds the password: neither the link views nor the server's own
    // mapping catalogue (which PostgreSQL shows to the mapped role alone).
    auto plomek = pg("PLOMEK");
    const std::string secret = password.toUpper().toStdString();
    for (const char *sql : {"SELECT * FROM all_db_links", "SELECT * FROM user_db_links",
                            "SELECT coalesce(umoptions::text, '') FROM pg_user_mappings"})
        for (const std::string &row : pgRows(*plomek, sql))
            EXPECT_EQ(row.find(secret), std::string::npos) << sql;

    // Another user's private link is not theirs to use or drop.
    auto plomekSession = logon("PLOMEK");
    EXPECT_FALSE(oraError([&] { value(*plomekSession, "select count(*) from darv.remote_items@to_remote"); }).empty());
    EXPECT_EQ(oraError([&] { exec(*plomekSession, "drop database link to_remote"); }), "ORA-02024: database link not found");

    exec(*s, "drop database link to_remote");
    EXPECT_EQ(value(*s, "select count(*) from user_db_links"), "0");
    EXPECT_FALSE(oraError([&] { value(*s, "select count(*) from darv.remote_items@to_remote"); }).empty());
}

TEST_F(Links, PublicLinkServesEveryUserAndNewRemoteTablesComeWithARefresh)
{
    auto system = logon("SYSTEM");
    exec(*system, QStringLiteral("create public database link shared_remote.world connect to darv identified by \"%1\" using '%2'")
                      .arg(StandinDatabase::password("DARV"), remote.alias()));
    EXPECT_EQ(rows(*system, "select owner, db_link, username from all_db_links"), (Lines{"PUBLIC|SHARED_REMOTE.WORLD|DARV"}));
    // PLOMEK reads through it as the link's user, DARV, who owns the table there.
    auto plomek = logon("PLOMEK");
    EXPECT_EQ(value(*plomek, "select count(*) from darv.remote_items@shared_remote.world"), "3");
    plomek->Rollback();

    // A table made there after the link: known once the link's objects are read again.
    Pg darv(remote.conninfo("DARV", StandinDatabase::password("DARV")));
    darv.query("CREATE TABLE darv.made_later (x numeric)");
    EXPECT_FALSE(oraError([&] { value(*plomek, "select count(*) from darv.made_later@shared_remote"); }).empty());
    plomek->Rollback();
    exec(*plomek, "begin sys.ora_link_refresh('SHARED_REMOTE.WORLD'); end;");
    EXPECT_EQ(value(*plomek, "select count(*) from darv.made_later@shared_remote"), "0");
    plomek->Rollback();

    EXPECT_EQ(oraError([&] { exec(*plomek, "drop public database link shared_remote.world"); }).substr(0, 9), "ORA-01031");
    exec(*system, "drop public database link shared_remote.world");
    EXPECT_EQ(value(*system, "select count(*) from all_db_links"), "0");
}

// The passwords of links and users leave no trace an administrator reads: no file of the
// instance's log folders and no statement of V$SQL holds them, after statements that succeed
// and after one that fails.
TEST_F(Links, PasswordsOfLinksAndUsersStayOutOfTheServerLogAndVSql)
{
    auto s = logon();
    auto system = logon("SYSTEM");
    const QString linkPassword = StandinDatabase::password("DARV");
    createLink(*s, "TO_REMOTE", linkPassword);
    EXPECT_EQ(value(*s, "select count(*) from darv.remote_items@to_remote"), "3");   // the link connects
    s->Rollback();
    const QString user = QStringLiteral("PWLOG_%1").arg(QCoreApplication::applicationPid());
    exec(*system, QStringLiteral("create user %1 identified by Created7Secret").arg(user));
    exec(*system, QStringLiteral("alter user %1 identified by \"Altered7Secret\"").arg(user));
    EXPECT_FALSE(oraError([&] { exec(*system, "alter user no_such_user_x identified by Refused7Secret"); }).empty());
    EXPECT_FALSE(oraError([&] { exec(*s, "create database link to_remote connect to darv identified by Twice7Secret "
                                         "using 'X'"); }).empty());
    exec(*system, QStringLiteral("drop user %1").arg(user));

    // (A failure names the statement whose password leaked, not the password.)
    const QList<std::pair<QString, std::string>> secrets{
        {linkPassword, "the link's"}, {"Created7Secret", "CREATE USER's"}, {"Altered7Secret", "ALTER USER's"},
        {"Refused7Secret", "the refused ALTER USER's"}, {"Twice7Secret", "the refused CREATE DATABASE LINK's"}};
    const auto holdsSecret = [&](const QString &text) -> std::string {
        for (const auto &[secret, whose] : secrets)
            if (text.contains(secret, Qt::CaseInsensitive))
                return whose;
        return {};
    };
    for (const std::string &row : rows(*system, "select sql_text from v$sql"))
        EXPECT_EQ(holdsSecret(QString::fromStdString(row)), "") << "a statement of V$SQL";

    const QDir instance(StandinDatabase::instanceDir());
    QStringList files{instance.filePath("server.log")};
    for (const char *folder : {"bdump", "udump", "cdump", "data/log", "data/pg_log"}) {
        QDirIterator it(instance.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    int read = 0;
    for (const QString &path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        ++read;
        EXPECT_EQ(holdsSecret(QString::fromUtf8(f.readAll())), "") << path.toStdString();
    }
    EXPECT_GT(read, 0);   // the server log at least
}

TEST_F(Links, WrongPasswordFailsAtFirstUse)
{
    auto s = logon();
    createLink(*s, "BAD_PASSWORD", QStringLiteral("not_the_password"));   // accepted, as Oracle does
    EXPECT_EQ(oraError([&] { value(*s, "select count(*) from darv.remote_items@bad_password"); }),
              "ORA-01017: invalid username/password; logon denied");
    s->Rollback();
    EXPECT_EQ(oraError([&] { exec(*s, "create database link nowhere connect to darv identified by x using 'NO_SUCH_DB'"); }),
              "ORA-12154: TNS:could not resolve the connect identifier specified");
    EXPECT_EQ(oraError([&] { exec(*s, "create database link bad_password connect to darv identified by x using 'X'"); }),
              "ORA-02011: duplicate database link name");
    // A public link needs CREATE PUBLIC DATABASE LINK.
    auto plomek = logon("PLOMEK");
    EXPECT_EQ(oraError([&] { exec(*plomek, "create public database link pub connect to darv identified by x using 'X'"); })
                  .substr(0, 9),
              "ORA-01031");
}

} // namespace
