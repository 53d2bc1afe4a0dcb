// The script runner: the text rules of a script, storing it in TAVO_EXS with
// its directives, executing the rows (tolerated errors, Break on error, the
// thread, retries, foreign keys on and off, PL/SQL files), the automatic mode
// of SCRIPT, and the maintenance, search and statistics of the stored rows.
#include "oracle/dataset/oracledataset.h"
#include "platform/codepage.h"
#include "standin_database.h"
#include "tests/oracle/qstring_print.h"
#include "tests/workbench/workbench_db.h"
#include "tests/workbench/workbench_env.h"
#include "workbench/scripts/execscr.h"
#include "workbench/scripts/scriptstore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using tavo::workbench::TfmScript;
namespace ss = tavo::workbench::scriptstore;

namespace tavo::test {
namespace {

// --- text rules, without a database

TEST(ScriptStoreText, CuttingIntoBlocks)
{
    // The lines cover each way a block can end. A comment in the first column is dropped and an
    // indented one stays in its block. A slash behind blanks ends the block and takes the rest of
    // its line with it. A line opening a block comment also ends one, here with nothing collected.
    const QStringList lines{"-- dropped",        "create table a (n number)", "   -- kept", "  /  rest is lost",
                            "/* a comment line", "x", "/", "tail without a slash"};
    // Each kept line gets its own CR LF. The empty second entry comes from the block comment line
    // that follows straight after the slash, so callers have to expect empty blocks. The tail is
    // missing, as no slash or comment line closes it.
    EXPECT_EQ(ss::cutBlocks(lines),
              (QStringList{"create table a (n number)\r\n   -- kept\r\n", "", "x\r\n"}));
    EXPECT_EQ(ss::trimControl(" \t\r\nabc \r\n"), "abc");
}

// The directive word is accepted in either case and the name comes back in upper case, so later
// lookups can compare names as they are.
TEST(ScriptStoreText, DeclarationsAndReferences)
{
    QString name, value;
    // A quoted value ends at its closing quote and the tail behind it is lost. Without quotes, as
    // in the second call, the value runs on with its inner blanks.
    ASSERT_TRUE(ss::parseDeclare("#declare VAR_A \"the value\" tail", &name, &value));
    EXPECT_EQ(name, "VAR_A");
    EXPECT_EQ(value, "the value");
    ASSERT_TRUE(ss::parseDeclare("#DECLARE   var_b plain text", &name, &value));
    EXPECT_EQ(name, "VAR_B");
    EXPECT_EQ(value, "plain text");
    // One letter short of the directive word, the line is an ordinary statement and the call
    // returns false.
    EXPECT_FALSE(ss::parseDeclare("#DECLAR x", &name, &value));

}

TEST(ScriptStoreText, VariableReferences)
{
    // Twenty-two declarations of VAR_A, each naming the variable twice, as a
    // script of that many "#DECLARE VAR_A :VAR_A::VAR_A:" blocks leaves them.
    const QStringList doubling(22, QStringLiteral(":VAR_A::VAR_A:"));
    // The name repeats because each declaration is applied in turn. A pass turns one 7-character
    // reference into two, so n passes add 7 * (2^n - 1) characters: 57,337 after 13 passes and
    // 114,681 after 14. Without a limit, 22 passes would build a text of over 29 million
    // characters.
    const QStringList doublingNames(22, QStringLiteral("VAR_A"));
    // The limit counts growth, not the length of the value: ":VAR_L:" has 7 characters that go
    // away, so a value 7 longer than the limit adds exactly the limit. The two cases using it
    // stand on either side of that edge.
    const QString longest(ss::kMaxInsertedText + 7, u'x');
    const struct
    {
        const char *what;
        QString text;
        QStringList names, values;
        std::optional<QString> expected;
    } cases[] = {
        {"the references ignore case once \":VAR_\" is written", "select :var_a: from :VAR_A:",
         {"VAR_A", "VAR_S"}, {"t1", ":VAR_S:x"}, "select t1 from t1"},
        {"without \":VAR_\" as written nothing is replaced", "select :var_a: from dual",
         {"VAR_A", "VAR_S"}, {"t1", ":VAR_S:x"}, "select :var_a: from dual"},
        {"a value holding its own reference goes in once", ":VAR_S:", {"VAR_A", "VAR_S"}, {"t1", ":VAR_S:x"},
         ":VAR_S:x"},
        {"a value naming a later variable gets its value", "select :VAR_A: from dual", {"VAR_A", "VAR_B"},
         {":VAR_B:.t", "darv"}, "select darv.t from dual"},
        {"a value naming an earlier variable keeps the reference", "select :VAR_B: from dual", {"VAR_A", "VAR_B"},
         {"darv", ":VAR_A:.t"}, "select :VAR_A:.t from dual"},
        {"a second declaration of a name finds its references gone", ":VAR_A:", {"VAR_A", "VAR_A"}, {"one", "two"},
         "one"},
        {"values may add the most there is room for", ":VAR_L:", {"VAR_L"}, {longest}, longest},
        {"one character more is refused", ":VAR_L:", {"VAR_L"}, {longest + u'x'}, std::nullopt},
        {"values doubling the references with every variable are refused", "select ':VAR_A:' from dual",
         doublingNames, doubling, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QString> result = ss::replaceVariables(c.text, c.names, c.values);
        // On failure the length is printed and not the text, which may run to the limit of
        // inserted characters.
        EXPECT_EQ(result.has_value(), c.expected.has_value()) << (result ? result->size() : 0);
        // Both sides must hold a value before they are dereferenced: refused cases expect none,
        // and a failed check above does not end the round.
        if (result && c.expected) {
            EXPECT_EQ(*result, *c.expected);
        }
    }
}

TEST(ScriptStoreText, ConditionsFilesAndToleratedErrors)
{
    ss::TIfDirective d;
    // The digit after the word is the count, the lines up to the end marker are the query, and
    // what follows is the statement. The end marker is accepted in lower case.
    ASSERT_TRUE(ss::parseIf("#IFNOT2\r\nselect 1 rezultat from dual\r\n#endif\r\ninsert into t values (1)", &d));
    EXPECT_TRUE(d.negate);
    EXPECT_EQ(d.count, 2);
    EXPECT_EQ(d.query, "select 1 rezultat from dual");
    EXPECT_EQ(d.statement, "insert into t values (1)");
    // Without a digit the count is 1. Without an end marker the query stays empty, though the call
    // still returns true, so a true result alone does not promise a query to run.
    ASSERT_TRUE(ss::parseIf("#IF x\r\nselect 1 from dual", &d));
    EXPECT_FALSE(d.negate);
    EXPECT_EQ(d.count, 1);
    EXPECT_EQ(d.query, "");
    EXPECT_FALSE(ss::parseIf("insert", &d));

    // The slash line goes together with the line break before it and the text after it. The select
    // in the next check, with its slash at the very end, comes back unchanged.
    EXPECT_EQ(ss::f_pocistiNiz("create procedure p is begin null; end;\r\n/\r\nrest"),
              "create procedure p is begin null; end;");
    EXPECT_EQ(ss::f_pocistiNiz("select 1 from dual;\r\n/"), "select 1 from dual;\r\n/");

    // What is tolerated hangs on the text of the statement alone, not on the error it gave.
    // Dropping an index or a constraint may fail, and so may dropping a table named tmp_, but not
    // dropping any other table or creating one.
    const struct
    {
        const char *statement;
        bool tolerated;
    } cases[] = {{"drop index x_i", true},       {"alter table t drop constraint c", true},
                 {"drop table tmp_x", true},     {"drop table x", false},
                 {"drop table tmp_x drop index", true}, {"create table x (n number)", false}};
    for (const auto &c : cases)
        EXPECT_EQ(ss::DopustnaNapaka(c.statement), c.tolerated) << c.statement;

    ss::TConstraintDirective cd;
    // An owner written before the dot wins over the default one, and blanks after the marker are
    // skipped. Owner and table come back in upper case, as the dictionary holds unquoted names;
    // the second call shows the default owner raised to upper case too.
    ASSERT_TRUE(ss::parseConstraintDirective("#ENABLE# darv.ex_p", "scott", &cd));
    EXPECT_TRUE(cd.enable);
    EXPECT_EQ(cd.owner, "DARV");
    EXPECT_EQ(cd.table, "EX_P");
    ASSERT_TRUE(ss::parseConstraintDirective("#DISABLE#ex_p", "scott", &cd));
    EXPECT_FALSE(cd.enable);
    EXPECT_EQ(cd.owner, "SCOTT");
    // Unlike #DECLARE and #ENDIF, this marker must be in upper case. In lower case the line is not
    // a directive and would go on as a plain statement.
    EXPECT_FALSE(ss::parseConstraintDirective("#enable#ex_p", "scott", &cd));
    EXPECT_EQ(ss::plsqlFile("#PL/SQL#  c:\\sql\\p.sql "), "c:\\sql\\p.sql");
}

// --- against the stand-in

class ScriptRunnerTest : public WorkbenchDbTest
{
protected:
    // The forms have to go before the base class tears down, as they work on the main window's
    // context and its session.
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith("fmScript"))
                w->close();
        // Deferred deletions wait for an event loop that a test does not return to, so they are
        // delivered here by name of the event type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WorkbenchDbTest::TearDown();
    }
    // The main window's command, clicked.
    TfmScript *openForm(workbench::TfmMain &fm)
    {
        fm.action("mmExecScript")->trigger();
        // Only a visible form counts, so one that was closed but not yet deleted is passed over.
        // With two forms open the first found would be returned, which is why a test that opens
        // several closes each before the next.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TfmScript *>(w); f && f->isVisible())
                return f;
        // This failure does not stop the test. The null returned has to be caught by the caller's
        // own assertion before the form is used.
        ADD_FAILURE() << "no script form";
        return nullptr;
    }
    // From this call on each message box is recorded first and then answered. If the wanted button
    // is missing, Yes is tried, then OK, and last the box is rejected, so that no box is left
    // waiting. The choice is captured by value because the responder outlives the call.
    void answer(bool yes)
    {
        common::setMessageResponder([this, yes](common::TMessageForm &f) {
            messages << f.message()->text();
            if (QPushButton *b = f.button(yes ? common::mbYes : common::mbNo))
                b->click();
            else if (QPushButton *y = f.button(common::mbYes))
                y->click();
            else if (QPushButton *ok = f.button(common::mbOK))
                ok->click();
            else
                f.reject();
        });
    }
    // The rows of a script: counter|status|text|error, one entry each.
    QStringList rows(const QString &script)
    {
        // The rows are read on the main context's own session, which also sees what it has not
        // committed yet. A row listed here is therefore no proof of a commit.
        QStringList out;
        ora::TOracleQuery q;
        q.SetSession(&fm->ctx.osOracle);
        // The owner is the second key because two installations may hold the same script name and
        // counter; without it the order of such rows would be open.
        q.SetSQL("select script_counter, script_stat, script_cont, script_err from tavo_util.tavo_exs "
                 "where script_name = :s order by script_counter, script_owner");
        q.DeclareVariable("s", ora::otString);
        q.SetVariable("s", script);
        q.Execute();
        // A null error reads as an empty string, so the entry of a row without an error ends in a
        // bare bar.
        for (; !q.Eof(); q.Next())
            out << q.FieldAsString(0) + '|' + q.FieldAsString(1) + '|' + q.FieldAsString(2) + '|' + q.FieldAsString(3);
        return out;
    }
    // Rows of one storing: one date, as the statistics group by it.
    void storeRows(const QString &script, const QStringList &texts, const QString &owner = "DARV")
    {
        // Counters start at 1 in the order of the list, as the tests address single rows by them.
        // All rows start as N, the status of a statement not executed.
        for (int i = 0; i < texts.size(); ++i) {
            QString t = texts[i];
            // The text goes into a quoted literal, so its own quotes are doubled.
            t.replace('\'', "''");
            // Text and owner are filled in by one call with two arguments. With separate calls, a
            // percent sign and digit inside the statement text could be taken for the owner's
            // place.
            superExec(QString("insert into tavo_util.tavo_exs (script_name, script_counter, script_stat, script_cont, "
                              "script_owner, script_date) values ('%1', %2, 'N', '%3', '%4', '2026-01-02 10:00:00')")
                          .arg(script)
                          .arg(i + 1)
                          .arg(t, owner));
        }
    }
    // Lists a stored script on the execution page as the header's combo does.
    void list(TfmScript *f, const QString &script)
    {
        // Setting the text of a combo does not emit the signal of a user's choice, so the handler
        // is called directly.
        f->cbAllScripts->setEditText(script);
        f->cbAllScriptsClick();
    }
};

TEST_F(ScriptRunnerTest, StoringCutsTheScriptAndDecidesItsDirectives)
{
    auto &fm = logOn("DARV");
    TfmScript *f = openForm(fm);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->p_scriptDateOwner);
    EXPECT_EQ(f->laLargeRB->text(), "OFFLINE");
    f->tbOpenF->click();
    f->edSkripta->setText("STORE1");
    // Conditions and cleaning are decided while storing, not while executing. The queries with
    // "1=0" count 0, so #IF drops its insert and #IFNOT keeps it. The 2 in #IF2 is the number of
    // blocks it governs: its own insert of 3 and the following block's insert of 4 both go. COMMIT
    // is stored, while ROLL, EXIT and the declarations leave no row.
    f->meVse->setPlainText("-- dropped comment\n"
                           "create table ex_a (n number)\n"
                           "   -- kept comment\n"
                           "  /  the rest is lost\n"
                           "COMMIT\n/\n"
                           "ROLL\n/\n"
                           "EXIT;\n/\n"
                           "#DECLARE VAR_T \"ex_a\"\n/\n"
                           "#DECLARE VAR_S :VAR_S:x\n/\n"
                           "#IF\nselect count(*) rezultat from dual where 1=0\n#ENDIF\ninsert into :VAR_T: values (1)\n/\n"
                           "#IFNOT\nselect count(*) rezultat from dual where 1=0\n#ENDIF\ninsert into :var_t: values (2)\n/\n"
                           "#IF2\nselect count(*) rezultat from dual where 1=0\n#ENDIF\ninsert into ex_a values (3)\n/\n"
                           "insert into ex_a values (4)\n/\n"
                           "insert into ex_a values (5)\n"
                           "/* a block comment line ends the block */\n"
                           "insert into :var_t: values (6) -- :VAR_T: :VAR_S:\n/\n"
                           "#IF\nselect * from ex_nosuch\n#ENDIF\ninsert into ex_a values (7)\n/\n"
                           "#IF\nselect 1 from dual\n#ENDIF\ninsert into ex_a values (8)\n/\n"
                           "left over without a slash\n");
    // A click on a disabled button does nothing, so this is checked first; otherwise the failure
    // would only show as missing rows.
    ASSERT_TRUE(f->btScriptPut->isEnabled());
    f->btScriptPut->click();
    // Counters number the stored rows without gaps, not the blocks of the text. Row 3 keeps
    // ":var_t:" because its block has no ":VAR_" in upper case, while row 5 has one and gets all
    // its references replaced. The insert of 7 is missing because its condition's query fails,
    // which counts as not met and gives no message. The insert of 8 shows that the query's column
    // needs no special name.
    EXPECT_EQ(rows("STORE1"), (QStringList{"1|N|create table ex_a (n number)\r\n   -- kept comment|",
                                           "2|N|COMMIT|",
                                           "3|N|insert into :var_t: values (2)|",
                                           "4|N|insert into ex_a values (5)|",
                                           "5|N|insert into ex_a values (6) -- ex_a :VAR_S:x|",
                                           "6|N|insert into ex_a values (8)|"}));
    EXPECT_EQ(value(fm.ctx.osOracle, "select count(*) from tavo_util.tavo_exs where script_name = 'STORE1' and "
                                     "script_owner = 'DARV' and script_date is not null"),
              "6");
    EXPECT_EQ(f->pcScript->currentWidget(), f->tabExec);
    EXPECT_EQ(f->cbAllScripts->currentText(), "STORE1");
    EXPECT_EQ(f->laLastVer->text(), "STORE1");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // Stored once only; without a name nothing is stored.
    f->tbOpenF->click();
    // The button is enabled by hand so that the click reaches the check for rows already stored
    // under this name.
    f->btScriptPut->setEnabled(true);
    f->btScriptPut->click();
    EXPECT_EQ(messages, QStringList{"SCRIPT IS NOT EMPTY :6 RECORDS"});
    messages.clear();
    // The name is emptied in the context as well as in the field, so that neither can supply one.
    fm.ctx.currentScript.clear();
    f->edSkripta->clear();
    f->btScriptPut->click();
    EXPECT_EQ(messages, QStringList{"ENTER ACTIVE SCRIPT"});

    // A 21st variable stops the store with a message naming its block.
    messages.clear();
    QString many;
    for (int i = 1; i <= 21; ++i)
        many += QString("#DECLARE VAR_%1 v\n/\n").arg(i);
    f->edSkripta->setText("STORE2");
    f->meVse->setPlainText("select 1 from dual\n/\n" + many + "select 2 from dual\n/\n");
    f->btScriptPut->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("#DECLARE VAR_21 v")) << messages[0].toStdString();
    // The stop does not take back what was stored before it: the first select stays, and the one
    // after the declarations is never reached.
    EXPECT_EQ(rows("STORE2"), QStringList{"1|N|select 1 from dual|"});

    // Values that double the references with every variable stop the store
    // at the block that uses them, with a message naming it.
    messages.clear();
    // Twenty declarations stay within the number allowed, so it is the length that stops this
    // store. The declarations themselves pass; the growth only happens at the first block that
    // uses the variable.
    QString doubling;
    for (int i = 1; i <= 20; ++i)
        doubling += "#DECLARE VAR_A :VAR_A::VAR_A:\n/\n";
    f->edSkripta->setText("STORE3");
    f->meVse->setPlainText("select 1 from dual\n/\n" + doubling + "select ':VAR_A:' from dual\n/\nselect 2 from dual\n/\n");
    f->btScriptPut->click();
    EXPECT_EQ(messages, QStringList{"VARIABLES ADD OVER 100000 CHARACTERS TO BLOCK:\r\nselect ':VAR_A:' from dual\r\n"});
    EXPECT_EQ(rows("STORE3"), QStringList{"1|N|select 1 from dual|"});
}

TEST_F(ScriptRunnerTest, AMultiInstallationRunStoresTheInstallationsSchemas)
{
    auto &fm = logOn("DARV");
    fm.ctx.currMoreInstall = true;
    // Each installation has its own schema names. The statement's "darv." and "plomek." are
    // written in lower case and still become DARV_2 and PLOMEK_2 on storing.
    fm.ctx.currUserAsDarv = "DARV_2";
    fm.ctx.currUserAsPlomek = "PLOMEK_2";
    // This row has the same script name under another owner. If the check for an existing script
    // ignored the owner, the store below would be refused.
    storeRows("MULTI", {"select 1 from dual"}, "OTHER");
    TfmScript *f = openForm(fm);
    ASSERT_NE(f, nullptr);
    f->edSkripta->setText("MULTI");
    f->meVse->setPlainText("select * from darv.t, plomek.u\n/\n");
    f->btScriptPut->click();
    // Another installation's rows of the same name do not count.
    EXPECT_EQ(rows("MULTI"), (QStringList{"1|N|select * from DARV_2.t, PLOMEK_2.u|", "1|N|select 1 from dual|"}));
}

TEST_F(ScriptRunnerTest, ExecuteAllToleratesSomeDropsAndBreaksOnOthers)
{
    auto &fm = logOn("DARV");
    // The order matters: two drops whose failure is tolerated come first, then one that is not,
    // then an insert that tells whether the run went on.
    const QStringList script{"create table ex_t (n number)", "drop index ex_missing_idx", "drop table tmp_ex_missing",
                             "drop table ex_missing", "insert into ex_t values (1)"};
    storeRows("RUN1", script);
    TfmScript *f = openForm(fm);
    ASSERT_NE(f, nullptr);
    answer(true);
    list(f, "RUN1");
    f->spExecAllScript->click();
    EXPECT_TRUE(fm.ctx.pExecuteScriptNapaka);
    EXPECT_TRUE(f->p_napaka);
    // Only the failure that breaks the run brings up a box. The two tolerated ones pass without a
    // word.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ERROR:\r\n\r\ndrop table ex_missing")) << messages[0].toStdString();
    QStringList r = rows("RUN1");
    ASSERT_EQ(r.size(), 5);
    EXPECT_EQ(r[0], "1|X|create table ex_t (n number)|");
    // A tolerated failure is marked X like a success but keeps its error text, so the status alone
    // does not tell the two apart. Row 4 gets E, and row 5 stays N because the run broke off
    // before it.
    EXPECT_TRUE(r[1].startsWith("2|X|drop index ex_missing_idx|ORA-")) << r[1].toStdString();
    EXPECT_TRUE(r[2].startsWith("3|X|drop table tmp_ex_missing|ORA-00942")) << r[2].toStdString();
    EXPECT_TRUE(r[3].startsWith("4|E|drop table ex_missing|ORA-00942")) << r[3].toStdString();
    EXPECT_EQ(r[4], "5|N|insert into ex_t values (1)|");

    // Without Break on error: the run goes on, reports and commits.
    messages.clear();
    // Only the failed row is set back. Rows 1 to 3 stay X and are not run again; the create table
    // would fail the second time.
    superExec("update tavo_util.tavo_exs set script_stat = 'N' where script_name = 'RUN1' and script_counter = 4");
    f->cbStopOnError->setChecked(false);
    f->spExecAllScript->click();
    EXPECT_EQ(messages, QStringList{"SCRIPTS EXECUTED NOK"});
    // The flag ends up false although row 4 failed again: without Break on error a failing row
    // shows in its status and in the end message, not here.
    EXPECT_FALSE(fm.ctx.pExecuteScriptNapaka);
    r = rows("RUN1");
    EXPECT_TRUE(r[3].startsWith("4|E|")) << r[3].toStdString();
    EXPECT_EQ(r[4], "5|X|insert into ex_t values (1)|");
    EXPECT_FALSE(fm.ctx.osOracle.InTransaction());
    // A second session sees committed data only, so finding the row there proves the commit.
    ora::TOracleSession other;
    other.LogOn("DARV", StandinDatabase::password("DARV"), db.alias());
    EXPECT_EQ(value(other, "select count(*) from ex_t"), "1");
}

// With no script loaded, "Execute script" and "Execute All" say so: an
// empty list is no script with nothing left to run, and no run is no success.
TEST_F(ScriptRunnerTest, WithoutAScriptTheCommandsSaySo)
{
    auto &fm = logOn("DARV");
    fm.ctx.currentScript.clear();
    // A script is in the table but not chosen, so a command that ran something by mistake would
    // change the status checked below.
    storeRows("RUN2", {"create table ex_none (n number)"});
    TfmScript *f = openForm(fm);
    ASSERT_NE(f, nullptr);
    answer(true);
    const QString noScript =
        "No script is loaded: open a script from a file or choose one in the list of scripts.";
    f->tbExecute->click();
    EXPECT_EQ(messages, QStringList{noScript});
    messages.clear();
    f->spExecAllScript->click();
    EXPECT_EQ(messages, QStringList{noScript});
    EXPECT_EQ(rows("RUN2"), QStringList{"1|N|create table ex_none (n number)|"});

    // Once a script is chosen the list shows it, without a word.
    messages.clear();
    list(f, "RUN2");
    f->tbExecute->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(f->quSkripte->RecordCount(), 1);
}

TEST_F(ScriptRunnerTest, ThreadRunsOffTheGuiThreadAndTheFormStays)
{
    auto &fm = logOn("DARV");
    // The first statement holds the server for two seconds, long enough to look at the form while
    // it runs. The second row is left for the run of all rows further down.
    storeRows("SLOW", {"select count(*) from dual where pg_sleep(2) is not null", "#PL/SQL# /nonexistent/p.sql"});
    TfmScript *f = openForm(fm);
    ASSERT_NE(f, nullptr);
    list(f, "SLOW");
    f->cbThread->setChecked(true);
    // The ticks come from the GUI thread's timer. If the statement blocked that thread none would
    // arrive; two seconds have room for about twenty, and asking for five leaves slack on a loaded
    // machine.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(100);
    // Each value starts as the opposite of what is expected, so the checks also fail if the timer
    // below never fires.
    bool closed = true, waiting = false, disabled = false;
    // The probe has to be set up before the click, because the click returns only when the
    // statement is done. At 500 ms the two-second statement is still in hand, so closing must be
    // refused and the commands must be disabled.
    QTimer::singleShot(500, f, [&] {
        waiting = !f->threadNadaljuj;
        disabled = !f->spExecAllScript->isEnabled();
        closed = f->close();
    });
    f->spExecOne->click();
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(disabled);
    EXPECT_FALSE(closed);
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->spExecAllScript->isEnabled());
    EXPECT_EQ(messages, QStringList{"SCRIPT EXECUTED OK"});
    // In the thread a successful row gets this text in its error column, where the tests that do
    // not tick the box expect the column empty.
    EXPECT_EQ(rows("SLOW").value(0), "1|X|select count(*) from dual where pg_sleep(2) is not null|NO ERRORS");

    // A missing PL/SQL file fails its row in the thread as without it.
    messages.clear();
    f->cbStopOnError->setChecked(false);
    f->spExecAllScript->click();
    EXPECT_EQ(rows("SLOW").value(1), "2|E|#PL/SQL# /nonexistent/p.sql|/nonexistent/p.sql  DOESN'T  EXISTS !");
    EXPECT_EQ(messages, QStringList{"SCRIPTS EXECUTED NOK"});
}

TEST_F(ScriptRunnerTest, ForeignKeysOffAndOnAndPlsqlFiles)
{
    auto &fm = logOn("DARV");
    fm.ctx.execDyn("create table ex_p (id number primary key)");
    fm.ctx.execDyn("create table ex_c (id number, pid number, constraint ex_c_fk foreign key (pid) references ex_p)");
    const QString proc = winDir() + "/ex_proc.sql";
    writeFile(proc, "create or replace procedure ex_proc is\r\nbegin\r\n  null;\r\nend;\r\n/\r\n");
    // The directives name the referenced table EX_P, yet the key belongs to EX_C: they act on the
    // foreign keys that point at the table. With the key off, the insert of parent 99, which does
    // not exist, goes through. That orphan then makes the #ENABLE# fail.
    storeRows("KEYS", {"#DISABLE#EX_P", "insert into ex_c values (1, 99)", "#ENABLE#darv.ex_p", "#PL/SQL#" + proc,
                       "#PL/SQL#" + winDir() + "/missing.sql"});
    TfmScript *f = openForm(fm);
    ASSERT_NE(f, nullptr);
    list(f, "KEYS");
    // Rows 3 and 5 are meant to fail. With Break on error the run would end at row 3 and the
    // PL/SQL files would not be reached.
    f->cbStopOnError->setChecked(false);
    f->spExecAllScript->click();
    QStringList r = rows("KEYS");
    ASSERT_EQ(r.size(), 5);
    EXPECT_EQ(r[0], "1|X|#DISABLE#EX_P|");
    EXPECT_EQ(r[1], "2|X|insert into ex_c values (1, 99)|");
    EXPECT_TRUE(r[2].startsWith("3|E|#ENABLE#darv.ex_p|ORA-02298")) << r[2].toStdString();
    EXPECT_EQ(r[3], "4|X|#PL/SQL#" + proc + "|");
    EXPECT_EQ(r[4], "5|E|#PL/SQL#" + winDir() + "/missing.sql|" + winDir() + "/missing.sql  DOESN'T  EXISTS !");
    EXPECT_EQ(value(fm.ctx.osOracle, "select status from all_objects where object_name = 'EX_PROC'"), "VALID");
    EXPECT_EQ(value(fm.ctx.osOracle, "select status from all_constraints where constraint_name = 'EX_C_FK'"),
              "DISABLED");

    // With the orphan gone the key comes back.
    fm.ctx.execDyn("delete from ex_c");
    // Back to N, so that the next run takes the row up again.
    superExec("update tavo_util.tavo_exs set script_stat = 'N' where script_name = 'KEYS' and script_counter = 3");
    f->spExecAllScript->click();
    EXPECT_EQ(rows("KEYS").value(2), "3|X|#ENABLE#darv.ex_p|");
    EXPECT_EQ(value(fm.ctx.osOracle, "select status from all_constraints where constraint_name = 'EX_C_FK'"),
              "ENABLED");
}

TEST_F(ScriptRunnerTest, DiscardedStateIsRetriedOnceAndSnapshotsFourTimes)
{
    auto &fm = logOn("DARV");
    // Drawing from a sequence is not undone when the statement fails, so each sequence counts the
    // attempts made at its block.
    fm.ctx.execDyn("create sequence ex_s1");
    fm.ctx.execDyn("create sequence ex_s2");
    // Both blocks raise ORA-20001 and carry the other code only in the message, so the retry has
    // to recognise the text. The first block fails while its sequence gives 1 and passes at 2. The
    // second would need 100 draws and so fails at every attempt.
    storeRows("RETRY", {"begin if ex_s1.nextval < 2 then raise_application_error(-20001, 'ORA-04068: existing state "
                        "of packages has been discarded'); end if; end;",
                        "begin if ex_s2.nextval < 100 then raise_application_error(-20001, 'ORA-01555: snapshot too "
                        "old'); end if; end;"});
    TfmScript *f = openForm(fm);
    ASSERT_NE(f, nullptr);
    list(f, "RETRY");
    f->cbStopOnError->setChecked(false);
    f->spExecAllScript->click();
    const QStringList r = rows("RETRY");
    ASSERT_EQ(r.size(), 2);
    // The second attempt succeeded, so the row is X and the error of the first attempt is not
    // kept.
    EXPECT_TRUE(r[0].startsWith("1|X|")) << r[0].toStdString();
    EXPECT_TRUE(r[0].endsWith("|")) << r[0].toStdString();
    EXPECT_TRUE(r[1].startsWith("2|E|")) << r[1].toStdString();
    EXPECT_TRUE(r[1].contains("ORA-01555")) << r[1].toStdString();
    // One attempt and four retries draw 1 to 5, so this query gets 6. A different number of
    // retries moves the value by as much.
    EXPECT_EQ(value(fm.ctx.osOracle, "select ex_s2.nextval from dual"), "6");
}

TEST_F(ScriptRunnerTest, AutomaticModeAsScriptDrivesIt)
{
    auto &fm = logOn("DARV");
    // The parameters name d:\scr while the file lies in Scr below the directory set as HOME, so
    // the run has to find it despite the drive letter and the different case.
    ScopedEnv home("HOME", QFile::encodeName(winDir()));
    QDir().mkpath(winDir() + "/Scr");
    writeFile(winDir() + "/Scr/auto1.sql",
              "create table ex_auto (n number)\r\n/\r\ninsert into ex_auto values (1)\r\n/\r\n");
    fm.ctx.declRunParam = true;
    fm.ctx.runParamType = "SCRIPT";
    fm.ctx.runParamValue1 = "auto1";
    fm.ctx.runParamValue2 = "d:\\scr";
    // Set to true beforehand, so that the false expected after the run shows that the run itself
    // cleared it.
    fm.ctx.pExecuteScriptNapaka = true;
    fm.IzvediCeloSkripto();
    // The run would close the program next; the test goes on.
    fm.tiCloseForm->stop();
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName().startsWith("fmScript"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_FALSE(fm.ctx.pExecuteScriptNapaka);
    EXPECT_EQ(rows("AUTO1"), (QStringList{"1|X|create table ex_auto (n number)|", "2|X|insert into ex_auto values (1)|"}));
    EXPECT_EQ(value(fm.ctx.osOracle, "select count(*) from ex_auto"), "1");

    // The same name again: closed after a second, nothing executed.
    QElapsedTimer clock;
    clock.start();
    fm.IzvediCeloSkripto();
    fm.tiCloseForm->stop();
    // The limit is a little under the full second to allow for the timer's tolerance.
    EXPECT_GE(clock.elapsed(), 900);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName().startsWith("fmScript"));
    // Still one row: the second call found the script already stored and did not run its insert
    // again.
    EXPECT_EQ(value(fm.ctx.osOracle, "select count(*) from ex_auto"), "1");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(ScriptRunnerTest, RowsAreToggledResetDeletedAndReadBackWhole)
{
    auto &fm = logOn("DARV");
    const QString longText = "select '" + QString(4980, 'x') + "' from dual";
    // 8 characters before the filler, 1,880 of it and 11 after make 1,899, the longest text still
    // shown from the list. The assertion after it guards this sum, as the check of the limit below
    // depends on it.
    const QString text1899 = "select '" + QString(1880, 'y') + "' from dual";
    ASSERT_EQ(text1899.size(), 1899);
    storeRows("MAINT", {"select 1 from dual", "select 2 from dual", text1899, longText});
    superExec("update tavo_util.tavo_exs set script_stat = 'X' where script_name = 'MAINT' and script_counter = 1");
    superExec("update tavo_util.tavo_exs set script_stat = 'E' where script_name = 'MAINT' and script_counter in (2, 3)");
    TfmScript *f = openForm(fm);
    ASSERT_NE(f, nullptr);
    list(f, "MAINT");
    ASSERT_TRUE(f->quSkripte->Active());
    EXPECT_EQ(f->meLong->toPlainText(), "select 1 from dual");
    // The button toggles, but not back to where it began: a row that was X becomes D, and the
    // second click makes it N, so it would be executed again.
    f->spDelete->click();
    EXPECT_EQ(rows("MAINT").value(0), "1|D|select 1 from dual|");
    f->spDelete->click();
    EXPECT_EQ(rows("MAINT").value(0), "1|N|select 1 from dual|");

    // From 1,900 characters on the text is read again by itself, whole; a
    // shorter one is shown as the list read it.
    superExec("update tavo_util.tavo_exs set script_cont = script_cont || ' ' where script_name = 'MAINT' "
              "and script_counter in (3, 4)");
    // Rows 3 and 4 got a trailing blank behind the list's back. Row 4 is long enough to be read
    // again and shows the blank; row 3, one character under the limit, still shows the list's copy
    // without it.
    f->quSkripte->Last();
    EXPECT_EQ(f->meLong->toPlainText(), longText + ' ');
    f->quSkripte->Prior();
    EXPECT_EQ(f->meLong->toPlainText(), text1899);
    // An edit saved on leaving the text.
    f->quSkripte->First();
    // The focus events are sent by hand, so the test does not depend on the window really having
    // the keyboard focus. Leaving the field is what saves the edit; no button is pressed.
    QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
    QCoreApplication::sendEvent(f->meLong, &in);
    f->meLong->setPlainText("select 11 from dual");
    QCoreApplication::sendEvent(f->meLong, &out);
    EXPECT_EQ(rows("MAINT").value(0), "1|N|select 11 from dual|");

    // Only the E rows listed: only they go.
    answer(true);
    f->cbShowType->setEditText("E - ERRORS");
    f->cbShowTypeChange();
    // The command works on the rows the filter lists. Rows 2 and 3 are E and go; row 1, now N, and
    // row 4 stay.
    f->spDeleteAll->click();
    const QStringList left = rows("MAINT");
    ASSERT_EQ(left.size(), 2);
    EXPECT_TRUE(left[0].startsWith("1|"));
    EXPECT_TRUE(left[1].startsWith("4|"));
}

// A whole script goes by its own name: DK2 stays when DK is deleted with the last type item
// and the button, or with the Delete key in the script list.
TEST_F(ScriptRunnerTest, DeletingAWholeScriptLeavesTheOneItsNameBegins)
{
    auto &fm = logOn("DARV");
    const struct {
        const char *what;
        bool key;
        QStringList messages;
    } cases[] = {
        {"all types, button", false, {"DELETE (PERMANENT)?"}},
        {"Delete key", true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts from an empty table, because the round before leaves the rows of DK2.
        superExec("delete from tavo_util.tavo_exs");
        storeRows("DK", {"select 1 from dual", "select 2 from dual"});
        storeRows("DK2", {"select 3 from dual", "select 4 from dual"});
        TfmScript *f = openForm(fm);
        ASSERT_NE(f, nullptr);
        list(f, "DK");
        ASSERT_EQ(f->quSkripte->RecordCount(), 2);
        answer(true);
        messages.clear();
        if (c.key) {
            // Listing the script only set the combo's text. The key is meant for a chosen entry,
            // so the entry is selected first.
            f->cbAllScripts->setCurrentIndex(f->cbAllScripts->findText("DK"));
            ASSERT_EQ(f->cbAllScripts->currentText(), "DK");
            // The key asks nothing, as the case's empty message list shows, while the button asks
            // for confirmation.
            QTest::keyClick(f->cbAllScripts, Qt::Key_Delete);
            EXPECT_EQ(f->cbShowType->currentText().left(4), "A - ");
        } else {
            f->cbShowType->setCurrentIndex(f->cbShowType->count() - 1);
            f->cbShowTypeChange();
            ASSERT_TRUE(f->cbShowType->currentText().startsWith("A - "));
            f->spDeleteAll->click();
        }
        EXPECT_EQ(messages, c.messages);
        EXPECT_TRUE(rows("DK").isEmpty());
        EXPECT_EQ(rows("DK2"), (QStringList{"1|N|select 3 from dual|", "2|N|select 4 from dual|"}));
        EXPECT_EQ(f->cbAllScripts->findText("DK"), -1);
        EXPECT_NE(f->cbAllScripts->findText("DK2"), -1);
        // The form has to be gone before the next round, or openForm could hand back this one.
        f->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ScriptRunnerTest, SeveralInstallationsTouchOnlyTheUsersRows)
{
    auto &fm = logOn("DARV");
    fm.ctx.currWorkDir = progDir();
    // A line with the database alias and TRUE in this file of the working directory marks the
    // database as holding several installations. The form then sets p_owner and limits itself to
    // the user's own rows.
    writeFile(progDir() + "/vecInstalacij", (db.alias() + " TRUE\r\n").toUtf8());
    // SHARED exists under both owners with different row counts, 2 and 3, so a count tells whose
    // rows were touched. THEIRS belongs to the other owner alone and must not be offered in the
    // list.
    storeRows("SHARED", {"select 1 from dual", "select 2 from dual"});
    storeRows("SHARED", {"select 1 from dual", "select 2 from dual", "select 3 from dual"}, "OTHER");
    storeRows("THEIRS", {"select 1 from dual"}, "OTHER");
    superExec("update tavo_util.tavo_exs set script_stat = 'X'");
    TfmScript *f = openForm(fm);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->p_owner);
    QStringList names;
    for (int i = 0; i < f->cbAllScripts->count(); ++i)
        names << f->cbAllScripts->itemText(i);
    EXPECT_EQ(names, QStringList{"SHARED"});
    list(f, "SHARED");
    EXPECT_EQ(f->quSkripte->RecordCount(), 2);

    answer(true);
    f->sbNeizvedeno->click();
    f->btCommitClick();
    // All six rows were X. Two set back are the user's own; without the owner in the condition it
    // would be all five of SHARED.
    EXPECT_EQ(value(fm.ctx.osOracle, "select count(*) from tavo_util.tavo_exs where script_stat = 'N'"), "2");

    f->tbDeleteMore->click();
    ASSERT_EQ(f->lbSkripte->count(), 1);
    f->lbSkripte->item(0)->setSelected(true);
    f->btDelete->click();
    EXPECT_EQ(value(fm.ctx.osOracle, "select count(*) from tavo_util.tavo_exs where script_owner = 'DARV'"), "0");
    // The other owner keeps three rows of SHARED and one of THEIRS, although a script named SHARED
    // was deleted.
    EXPECT_EQ(value(fm.ctx.osOracle, "select count(*) from tavo_util.tavo_exs where script_owner = 'OTHER'"), "4");
}

TEST_F(ScriptRunnerTest, SearchAndStatistics)
{
    auto &fm = logOn("DARV");
    storeRows("ST_A", {"select 1 from dual", "select 2 from dual", "select 3 from dual"});
    storeRows("ST_B", {"select 'needle' from dual", "select 5 from dual"});
    superExec("update tavo_util.tavo_exs set script_stat = 'X' where script_name = 'ST_A' and script_counter < 3");
    superExec("update tavo_util.tavo_exs set script_stat = 'X' where script_name = 'ST_B'");
    superExec("insert into tavo_util.tavo_exs (script_name, script_counter, script_stat, script_cont, script_owner, "
              "script_date) values ('ST_C', 1, 'Q', 'select 6 from dual', 'DARV', '2026-01-02 10:00:00')");
    TfmScript *f = openForm(fm);
    ASSERT_NE(f, nullptr);

    f->tbSearch->click();
    EXPECT_EQ(f->pcScript->currentWidget(), f->TabSearch);
    // The stored text has the word in lower case, so the search must ignore case.
    f->edFindFlt->setText("NEEDLE");
    f->cbFIndStat->setCurrentIndex(4);   // all statuses
    f->btFind->click();
    ASSERT_EQ(f->quFind->RecordCount(), 1);
    EXPECT_EQ(f->meFindCont->toPlainText(), "select 'needle' from dual");
    // The double click leads from the hit to its place in the script: the execution page opens
    // with ST_B loaded and the found row current.
    f->dbgSearchDblClick();
    EXPECT_EQ(f->pcScript->currentWidget(), f->tabExec);
    EXPECT_EQ(f->quSkripte->FieldByName("SCRIPT_NAME").AsString(), "ST_B");
    EXPECT_EQ(f->quSkripte->FieldByName("SCRIPT_COUNTER").AsInteger(), 1);

    f->edStatScript->setText("ST_");
    f->tbStat->click();
    // A cell without an item reads as empty text, so the checks need no test for null.
    const auto cell = [f](int r, int c) { return f->sgStat->item(r, c) ? f->sgStat->item(r, c)->text() : QString(); };
    // One row of headings and one for each of the two scripts with known statuses.
    ASSERT_EQ(f->sgStat->rowCount(), 3);
    EXPECT_EQ(cell(0, 3), "OK");
    QStringList scripts{cell(1, 0), cell(2, 0)};
    scripts.sort();
    EXPECT_EQ(scripts, (QStringList{"ST_A", "ST_B"}));   // the unknown status Q is skipped
    // The order of the two scripts is not fixed, so the row of ST_A is looked up. The rows are 1
    // and 2, so 3 - a is the other one.
    const int a = cell(1, 0) == "ST_A" ? 1 : 2;
    EXPECT_EQ(cell(a, 3), "2");
    EXPECT_EQ(cell(a, 4), "1");
    EXPECT_EQ(cell(3 - a, 3), "2");
    // A count of zero is left blank and not shown as 0.
    EXPECT_EQ(cell(3 - a, 4), "");

    // Only scripts with statements not executed.
    f->cbN->setChecked(true);
    f->btStatRefresh->click();
    ASSERT_EQ(f->sgStat->rowCount(), 2);
    // ST_A has its third statement still at N; ST_B is all X and drops out.
    EXPECT_EQ(cell(1, 0), "ST_A");
    f->sgStat->setCurrentCell(1, 0);
    f->btShowScript->click();
    EXPECT_EQ(f->pcScript->currentWidget(), f->tabExec);
    EXPECT_EQ(fm.ctx.currentScript, "ST_A");
    // The header's status filter ("ALL") then takes the place of the type.
    EXPECT_EQ(f->quSkripte->RecordCount(), 3);
}

} // namespace
} // namespace tavo::test
