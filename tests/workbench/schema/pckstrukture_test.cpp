// The structure script package TAVO_UTIL.PCKSTRUKTURE through the access
// layer, as the schema comparison calls it: the layout of tables, units,
// sequences and indexes, the type and name filters, and the script kept
// across commits.
#include "oracle/oraclepackage.h"
#include "oracle/oraclequery.h"
#include "standin_database.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tavo::test {
namespace {

// Calls the package the way a client does: one call prepares a script, and further calls fetch it
// line by line in the same session.
class PckStruktureTest : public ::testing::Test
{
protected:
    // ASSERT leaves SetUp at once if the database did not start, so no logon is tried against it.
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        s.LogOn("DARV", StandinDatabase::password("DARV"), db.alias());
        pck.SetSession(&s);
        pck.SetPackageName("TAVO_UTIL.PCKSTRUKTURE");
    }
    void exec(const QString &sql)
    {
        ora::TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL(sql);
        q.Execute();
    }
    // The user, name pattern and type select the objects. The end of the lines is the text "NULL",
    // which is not added to the list, while ###END## is a line of the script itself and is.
    QStringList script(const QString &user, const QString &name, const QString &type)
    {
        pck.CallProcedure("GETALLSTRUCTURE", {user, name, type});
        QStringList lines;
        for (QString l = pck.CallStringFunction("GETFROMTABLE"); l != "NULL"; l = pck.CallStringFunction("GETFROMTABLE")) {
            lines << l;
            // Ends the loop if the closing "NULL" does not come; the test then fails on the
            // content instead of hanging.
            if (lines.size() > 1000)
                break;
        }
        return lines;
    }

    // Members are destroyed in reverse order, so the package goes before the session and the
    // session before the database it is logged on to.
    StandinDatabase db;
    ora::TOracleSession s;
    ora::TOraclePackage pck;
};

TEST_F(PckStruktureTest, ScriptLayout)
{
    exec("create table ps_par (a number(8,2) not null, b varchar2(10) default 'x', constraint pk_ps_par primary key (a))");
    exec("create table ps_chi (k number, p number(8,2), constraint ps_chi_fk foreign key (p) references ps_par"
         " on delete cascade, constraint ps_chi_ck check (k > 0))");
    exec("create index ps_chi_kp on ps_chi (k, p)");
    exec("create sequence ps_seq increment by 5 cache 20");
    exec("create or replace procedure ps_proc is\nbegin\n  null;\nend;");

    // Tables come in name order, not in order of creation. A constraint line has the name, the
    // type letter and the columns, then for R the referenced key with its delete rule, and for C
    // the condition.
    EXPECT_EQ(script("DARV", "PS_%", "TABLE").join('\n').toStdString(),
              "###TABLE#PS_CHI#\n"
              "K NUMBER\n"
              "P NUMBER(8,2)\n"
              "#CON\n"
              "PS_CHI_CK C K k > 0\n"
              "PS_CHI_FK R P PK_PS_PAR CASCADE\n"
              "#IND\n"
              "PS_CHI_KP K,P\n"
              "###TABLE#PS_PAR#\n"
              "A NUMBER(8,2) NOT NULL\n"
              "B VARCHAR2(10) DEFAULT 'x'\n"
              "#CON\n"
              "PK_PS_PAR P A\n"
              "#IND\n"
              "PK_PS_PAR A UNIQUE\n"
              "###END##");
    // The trailing blank of "TRIGGER " and an empty type (all) both work.
    EXPECT_EQ(script("DARV", "PS_%", "TRIGGER "), QStringList{"###END##"});
    const QStringList all = script("DARV", "PS_%", "");
    EXPECT_EQ(all.first(), "###INDEX#PS_CHI_KP#") << all.join('|').toStdString();
    // As an object of its own, an index gives its table and then the columns. Inside the table's
    // script above, the line begins with the index name instead.
    EXPECT_EQ(all[all.indexOf("###INDEX#PS_CHI_KP#") + 1], "PS_CHI K,P");
    const int proc = int(all.indexOf("###PROCEDURE#PS_PROC#"));
    ASSERT_GE(proc, 0) << all.join('|').toStdString();
    // Compared in lower case, so the check covers the lines and their indentation but not the case
    // in which the source is returned.
    EXPECT_EQ(all.mid(proc + 1, 4).join('|').toLower(), "procedure ps_proc is|begin|  null;|end;");
    const int seq = int(all.indexOf("###SEQUENCE#PS_SEQ#"));
    ASSERT_GE(seq, 0);
    // The increment 5 and the cache size 20 come from the create statement, the other four lines
    // are defaults.
    EXPECT_EQ(all.mid(seq + 1, 6), QStringList({"MIN_VALUE 1", "MAX_VALUE 9223372036854775807", "INCREMENT_BY 5",
                                                "CYCLE_FLAG N", "ORDER_FLAG N", "CACHE_SIZE 20"}));
    EXPECT_EQ(all.last(), "###END##");

    // The prepared script outlives a commit; read past the end it stays "NULL".
    pck.CallProcedure("GETALLSTRUCTURE", {"DARV", "PS_PAR", "TABLE"});
    EXPECT_EQ(pck.CallStringFunction("GETFROMTABLE"), "###TABLE#PS_PAR#");
    s.Commit();
    EXPECT_EQ(pck.CallStringFunction("GETFROMTABLE"), "A NUMBER(8,2) NOT NULL");
    // The script of PS_PAR has 8 lines. Two are read above, and these 6 calls take B, #CON, the
    // key, #IND, the key's index and ###END##, so the next call is the first one past the end.
    for (int i = 0; i < 6; ++i)
        pck.CallStringFunction("GETFROMTABLE");
    EXPECT_EQ(pck.CallStringFunction("GETFROMTABLE"), "NULL");
    EXPECT_EQ(pck.CallStringFunction("GETFROMTABLE"), "NULL");
}

} // namespace
} // namespace tavo::test
