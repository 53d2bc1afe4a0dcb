// The installation of the server objects from "&Prijava/Nastavitve" › "Instalacija":
// the script's statements and their trimming, the run as TAVO_UTIL with its
// questions, and the refusals.
#include "tests/monitor/monitor_fixture.h"

#include "monitor/frame/install.h"
#include "monitor/frame/installscript.h"
#include "monitor/frame/monitor.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tavo;
using namespace tavo::test;
using monitor::TfmInstall;
using monitor::TfmMonitor;

namespace {

// Checks how an installation script is cut into statements and how TfmInstall runs them. The first
// test calls the two text functions alone; the others write a script into a temporary folder that
// SetUp makes the current one, because the form looks for VLKEXE33.SQL by its bare name. They then
// call start to log on and open the form, press its button, and compare the collected messages
// with what a separate superuser connection finds in the database. Questions without an OK button
// get the reply held in answer, which a test may change between runs.
TEST(InstallScript, TrimStatement)
{
    // Line breaks, blanks and semicolons are stripped from the end, repeatedly, so ") ; ;" becomes
    // ")". A text closing with END, or END and a name, keeps its semicolon because PL/SQL needs
    // it. END must be a whole word: legend and end_date do not count. Tabs at the outer edges
    // stay.
    const struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("CREATE TABLE t (a number);"), QStringLiteral("CREATE TABLE t (a number)")},
        {QStringLiteral("CREATE TABLE t (a number) ; ;\r\n"), QStringLiteral("CREATE TABLE t (a number)")},
        {QStringLiteral("BEGIN\n  NULL;\nEND;"), QStringLiteral("BEGIN\n  NULL;\nEND;")},
        {QStringLiteral("BEGIN NULL; END x;\n"), QStringLiteral("BEGIN NULL; END x;")},
        {QStringLiteral("BEGIN NULL; end\tpck_a ;"), QStringLiteral("BEGIN NULL; end\tpck_a ;")},
        {QStringLiteral("BEGIN NULL; END\n;"), QStringLiteral("BEGIN NULL; END\n;")},
        {QStringLiteral("UPDATE t SET a = legend;"), QStringLiteral("UPDATE t SET a = legend")},
        {QStringLiteral("UPDATE t SET a = end_date;"), QStringLiteral("UPDATE t SET a = end_date")},
        {QStringLiteral("\n\r\n  SELECT 1 FROM dual;\n"), QStringLiteral("SELECT 1 FROM dual")},
        {QStringLiteral("\tSELECT 1 FROM dual\t"), QStringLiteral("\tSELECT 1 FROM dual\t")},
        {QStringLiteral(" \n "), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(monitor::trimStatement(c.in), c.out) << c.in.toStdString();
    // A line holding only a slash ends a statement, even with a blank before it. Two slashes in a
    // row give an empty statement between them, lines inside a statement are joined with LF, and
    // the last one needs no slash: A, empty, B and C together, D.
    EXPECT_EQ(monitor::scriptStatements(QStringLiteral("A\r\n /\r\n/\r\nB\nC\n/\nD")),
              QStringList({QStringLiteral("A"), QString(), QStringLiteral("B\nC"), QStringLiteral("D")}));
}

class InstallTest : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        // The responder reads answer when a message appears, so a changed value holds from the
        // next question on.
        m_old = common::setMessageResponder([this](common::TMessageForm &f) {
            texts << f.message()->text();
            if (QPushButton *ok = f.button(common::mbOK))
                ok->click();
            else
                f.button(answer)->click();
        });
        // The current folder belongs to the whole process, so the old one is kept and set again in
        // TearDown, before the temporary folder is removed.
        m_folder = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override
    {
        QDir::setCurrent(m_folder);
        fm.reset();
        common::setMessageResponder(m_old);
        MonitorTest::TearDown();
    }
    TfmInstall *start(const QString &user)
    {
        script.queue << as(user);
        fm = std::make_unique<TfmMonitor>(TAVO_MON_FILE);
        fm->show();
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.shown > 0; }));
        fm->mnInstalacija->trigger();
        // What the log-on and the opening of the form reported is dropped; only the messages of
        // the run count.
        texts.clear();
        return qobject_cast<TfmInstall *>(fm->mdiArea->activeSubWindow()->widget());
    }
    void writeScript(const QString &text)
    {
        QFile f(dir.filePath(QStringLiteral("VLKEXE33.SQL")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toLatin1());
    }
    // Every call opens its own connection, so it sees only what the installation has committed.
    // Counts come back as text and are compared as "0" or "1".
    QString value(const std::string &sql) const { return QString::fromStdString(Pg(db.superConninfo()).value(sql)); }

    LogonScript script;
    std::unique_ptr<TfmMonitor> fm;
    QStringList texts;
    common::TMsgDlgBtn answer = common::mbYes;
    QTemporaryDir dir;

private:
    common::MessageResponder m_old;
    QString m_folder;
};

// Five statements with different fates: a DROP of a table that does not exist, an empty one from
// the doubled slash, a valid procedure, a CREATE that fails on its type, and a last one without a
// closing slash.
const QString kScript = QStringLiteral("DROP TABLE inst_missing;\n/\n/\n"
                                       "CREATE OR REPLACE PROCEDURE inst_p IS\nBEGIN\n  NULL;\nEND inst_p;\n/\n"
                                       "CREATE TABLE inst_bad (a no_such_type);\n/\n"
                                       "CREATE TABLE inst_last (a number);\n");

TEST_F(InstallTest, OnlyTavoUtilWithTheFile)
{
    // The script is present, so the refusal can only come from the user.
    writeScript(kScript);
    TfmInstall *f = start(QStringLiteral("SYSTEM"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->edUporabnik->text(), QStringLiteral("SYSTEM"));
    EXPECT_EQ(f->edDatoteka->text(), QStringLiteral("VLKEXE33.SQL"));
    f->btInstalacija->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("CONNECT AS TAVO_UTIL USER (with DBA rights)")}));
    EXPECT_FALSE(f->btInstalacija->isEnabled());
    // The message alone would not prove that nothing ran; the procedure must be absent as well.
    EXPECT_EQ(value("SELECT count(*) FROM pg_proc WHERE proname = 'inst_p'"), QStringLiteral("0"));
}

TEST_F(InstallTest, MissingFile)
{
    // No script is written here, and the current folder is a fresh temporary one.
    TfmInstall *f = start(QStringLiteral("TAVO_UTIL"));
    f->btInstalacija->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("FILE VLKEXE33.SQL DOESN'T EXISTS")}));
}

TEST_F(InstallTest, YesRunsEverythingAndNoStops)
{
    writeScript(kScript);
    // The form closes itself after the run, so it is held by a guarded pointer that turns null
    // with it.
    QPointer<TfmInstall> f = start(QStringLiteral("TAVO_UTIL"));
    f->btInstalacija->click();
    // The missing table's DROP passes without a question; the failing CREATE asks.
    EXPECT_EQ(texts, QStringList({QStringLiteral("SQL ERROR!  Continue? "), QStringLiteral("INSTALATION INCOMPLETE")}));
    EXPECT_EQ(value("SELECT status FROM sys.dba_objects WHERE owner = 'TAVO_UTIL' AND object_name = 'INST_P'"),
              QStringLiteral("VALID"));
    // This table comes after the failing statement, so its presence proves that Yes went on to the
    // end.
    EXPECT_EQ(value("SELECT count(*) FROM pg_tables WHERE tablename = 'inst_last'"), QStringLiteral("1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.isNull(); }));

    // The table of the first run is removed; otherwise its presence after the second run would say
    // nothing about where that run stopped.
    super("DROP TABLE tavo_util.inst_last");
    answer = common::mbNo;
    fm->mnInstalacija->trigger();
    // The first form is gone, so the menu has to bring up a new one for the second run.
    f = qobject_cast<TfmInstall *>(fm->mdiArea->activeSubWindow()->widget());
    texts.clear();
    f->btInstalacija->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("SQL ERROR!  Continue? "), QStringLiteral("INSTALATION INCOMPLETE")}));
    // With No the run ends at the failing CREATE and the statement after it is not reached.
    EXPECT_EQ(value("SELECT count(*) FROM pg_tables WHERE tablename = 'inst_last'"), QStringLiteral("0"));
}

TEST_F(InstallTest, AUnitWithCompileErrorsIsAFailure)
{
    // Oracle stores a procedure that does not compile and only marks it invalid. The installation
    // must still treat that as an error and ask.
    writeScript(QStringLiteral("CREATE OR REPLACE PROCEDURE inst_e IS\nBEGIN\n  no_such_call;\nEND;\n/\n"
                               "CREATE TABLE inst_after (a number)\n/\n"));
    TfmInstall *f = start(QStringLiteral("TAVO_UTIL"));
    f->btInstalacija->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("SQL ERROR!  Continue? "), QStringLiteral("INSTALATION INCOMPLETE")}));
    // The default reply is Yes, so the statement after the broken unit is carried out.
    EXPECT_EQ(value("SELECT count(*) FROM pg_tables WHERE tablename = 'inst_after'"), QStringLiteral("1"));
}

TEST_F(InstallTest, ACleanScriptEndsAndRunsAgain)
{
    writeScript(QStringLiteral("DROP TABLE inst_clean;\n/\nCREATE TABLE inst_clean (a number);\n/\n"));
    TfmInstall *f = start(QStringLiteral("TAVO_UTIL"));
    f->btInstalacija->click();
    // The DROP fails here because the table is not there yet, but it counts neither as a question
    // nor as an incomplete run.
    EXPECT_EQ(texts, QStringList({QStringLiteral("END OF INSTALATION")}));
    fm->mnInstalacija->trigger();
    f = qobject_cast<TfmInstall *>(fm->mdiArea->activeSubWindow()->widget());
    texts.clear();
    f->btInstalacija->click();
    // This time the DROP really removes the table; without it the CREATE would fail on an existing
    // name.
    EXPECT_EQ(texts, QStringList({QStringLiteral("END OF INSTALATION")}));
}

TEST_F(InstallTest, TheShippedScriptRunsTwiceWithEveryUnitValid)
{
    // The copy takes the name the form expects. QFile::copy does not overwrite, which is no
    // obstacle in an empty folder.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVO_INSTALL_SCRIPT), dir.filePath(QStringLiteral("VLKEXE33.SQL"))));
    // A fresh database: the units of the script gone, so that the first run makes them.
    for (const char *sql : {"DROP FUNCTION tavo_util.showlock", "DROP PACKAGE tavo_util.tavo_sys"}) {
        // Each DROP gets its own session as the owner of the units, closed again at the end of the
        // pass.
        ora::TOracleSession s;
        logOn(s, QStringLiteral("TAVO_UTIL"));
        ora::TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL(QString::fromLatin1(sql));
        q.Execute();
    }
    // If a unit were left over, the first run would replace it instead of creating it, and the
    // test would not cover a new database.
    ASSERT_EQ(value("SELECT count(*) FROM sys.dba_objects WHERE owner = 'TAVO_UTIL' AND object_name IN ('SHOWLOCK', "
                    "'TAVO_SYS')"),
              QStringLiteral("0"));
    TfmInstall *f = start(QStringLiteral("TAVO_UTIL"));
    f->btInstalacija->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("END OF INSTALATION")}));
    fm->mnInstalacija->trigger();
    f = qobject_cast<TfmInstall *>(fm->mdiArea->activeSubWindow()->widget());
    texts.clear();
    f->btInstalacija->click();
    // The second run meets units that already exist and must replace them without an error.
    EXPECT_EQ(texts, QStringList({QStringLiteral("END OF INSTALATION")}));
    // The pieces' units, the package bodies among them, all there and valid.
    EXPECT_EQ(value("SELECT string_agg(object_type, ',' ORDER BY object_type) FROM sys.dba_objects WHERE owner = "
                    "'TAVO_UTIL' AND object_name IN ('SHOWLOCK', 'TAVO_SYS')"),
              QStringLiteral("FUNCTION,PACKAGE,PACKAGE BODY"));
    // This looks at every unit of these types that TAVO_UTIL owns, so one that the script made
    // invalid indirectly is found too.
    EXPECT_EQ(value("SELECT count(*) FROM sys.dba_objects WHERE owner = 'TAVO_UTIL' AND object_type IN ('PROCEDURE', "
                    "'FUNCTION', 'PACKAGE', 'PACKAGE BODY', 'TRIGGER', 'TYPE') AND status <> 'VALID'"),
              QStringLiteral("0"));
}

} // namespace
