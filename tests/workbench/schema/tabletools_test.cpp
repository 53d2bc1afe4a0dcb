// Table tools of the workbench against the stand-in: the index drop utility,
// the table utilities with the last-script memory, and the table references.
#include "common/dialoghooks.h"
#include "oracle/oraclequery.h"
#include "standin_database.h"
#include "tests/workbench/workbench_db.h"
#include "tests/workbench/workbench_env.h"
#include "workbench/plsql/editpl.h"
#include "workbench/frame/mainwindow.h"
#include "workbench/schema/sqlutl.h"
#include "workbench/schema/tableref.h"
#include "workbench/schema/tabutil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

#include "oracle/dataset/oracledataset.h"

using tavo::workbench::TfmRef;
using tavo::workbench::TfmSQLUtl;
using tavo::workbench::TfmtableUtil;

namespace tavo::test {

// Joins with | between braces, so a failed comparison can be read on one line.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral("|")).toStdString() << '}';
}

namespace {

// A table name and its record count, with the line the record count page shows for them.
struct CountLineCase
{
    const char *table;
    qlonglong count;
    const char *line;
};

// The count is right-aligned to 10 characters after three tabs: 42 gets 8 blanks, 1234567 gets 3.
// A longer number is not cut, and the 11 digits of the last case also need more than 32 bits.
TEST(TableUtilText, CountLines)
{
    const CountLineCase cases[] = {
        {"T", 0, "T\t\t\t         0"},
        {"MURQ_LOG", 42, "MURQ_LOG\t\t\t        42"},
        {"BIG", 1234567, "BIG\t\t\t   1234567"},
        {"HUGE", 12345678901, "HUGE\t\t\t12345678901"},
    };
    for (const CountLineCase &c : cases)
        EXPECT_EQ(TfmtableUtil::countLine(c.table, c.count), QString::fromUtf8(c.line)) << c.table;
}

// Needs just the context and the settings file, so it works without a database and without the
// main window.
class LastVerTest : public WorkbenchEnv
{
protected:
    workbench::TMainContext ctx;
};

// before and after are the whole memory string around one call. written tells whether that call
// may touch the settings file.
struct LastVerCase
{
    const char *before;
    const char *server, *user, *ver;
    const char *after;
    bool written;
};

TEST_F(LastVerTest, OneEntryPerAliasAndUser)
{
    // Twelve entries with the user in lower case, used below to show that a search ignores case
    // and that the neighbours of an entry stay whole.
    const QString dozen = [] {
        QString s;
        for (int i = 1; i <= 12; ++i)
            s += QString("#ALIAS%1/user/script_%1.sql#").arg(i);
        return s;
    }();
    // An entry is #ALIAS/USER/script#, with alias and user in upper case and the script as given.
    // The same script in another case changes nothing. Another script removes the old entry and
    // goes to the end, and entries of other aliases keep their own spelling.
    const LastVerCase cases[] = {
        {"", "base", "darv", "V1.sql", "#BASE/DARV/V1.sql#", true},
        {"#BASE/DARV/V1.SQL#", "base", "darv", "v1.sql", "#BASE/DARV/V1.SQL#", false},
        {"#BASE/DARV/V1.sql##OTHER/x/keep_me.sql#", "BASE", "DARV", "V2.sql", "#OTHER/x/keep_me.sql##BASE/DARV/V2.sql#",
         true},
    };
    for (const LastVerCase &c : cases) {
        ctx.currLastVer = c.before;
        ctx.connServer = c.server;
        ctx.connUser = c.user;
        // A marker value: if it is still there after the call, nothing was written. Comparing with
        // the old string could not tell that from writing the same text again.
        ASSERT_TRUE(monitorIni().writeString(common::ini::kPlSql, "VER_LAST", "untouched"));
        ctx.ShraniLastVer(c.ver);
        EXPECT_EQ(ctx.currLastVer, c.after) << c.before;
        EXPECT_EQ(monitorIni().readString(common::ini::kPlSql, "VER_LAST", ""), c.written ? c.after : "untouched")
            << c.before;
    }
    // Another script between a dozen other entries: they all stay whole.
    ctx.connServer = "ALIAS6";
    // The entries have "user" in lower case, and they are still found.
    ctx.connUser = "USER";
    ctx.currLastVer = dozen;
    ctx.ShraniLastVer("new.sql");
    // The old entry is cut out of the middle and the new one is added at the end, so alias 7 now
    // follows alias 5 directly.
    QString expected = dozen;
    expected.remove("#ALIAS6/user/script_6.sql#");
    EXPECT_EQ(ctx.currLastVer, expected + "#ALIAS6/USER/new.sql#");
    // The reading side gives the script in upper case, whatever the stored spelling, and an empty
    // text for an alias without an entry.
    EXPECT_EQ(ctx.GetLastVer(), "NEW.SQL");
    ctx.connServer = "ALIAS7";
    EXPECT_EQ(ctx.GetLastVer(), "SCRIPT_7.SQL");
    ctx.connServer = "NOWHERE";
    EXPECT_EQ(ctx.GetLastVer(), "");
}

// Adds to the database fixture an answer for message boxes, a reader for the index list, and the
// list of forms to delete afterwards.
class TableToolsTest : public WorkbenchDbTest
{
protected:
    void SetUp() override
    {
        WorkbenchDbTest::SetUp();
        logOn("DARV");
        fm->ctx.currOwner = "DARV";
    }
    // The modal responder refers to local variables of a test and is removed first. Forms are
    // closed, then deleted, while the main window and its session still exist.
    void TearDown() override
    {
        common::setModalResponder({});
        for (const QPointer<QWidget> &w : std::as_const(forms))
            if (w) {
                w->close();
                delete w.data();
            }
        WorkbenchDbTest::TearDown();
    }
    // Notes the text before it answers, so messages holds questions and errors in the order they
    // came. Yes is preferred, then OK; a form with neither is rejected, so that it cannot stay
    // open.
    void answerYes()
    {
        common::setMessageResponder([this](common::TMessageForm &f) {
            messages << f.message()->text();
            if (QPushButton *b = f.button(common::mbYes))
                b->click();
            else if (QPushButton *ok = f.button(common::mbOK))
                ok->click();
            else
                f.reject();
        });
    }
    // Walks the list from its first row and leaves the data set at its end. A closed data set
    // gives an empty list too.
    QStringList listed(TfmSQLUtl &u)
    {
        QStringList names;
        ora::TOracleDataSet &d = *u.quDropIndexes;
        if (!d.Active())
            return names;
        for (d.First(); !d.Eof(); d.Next())
            names << d.FieldByName("INDEX_NAME").AsString();
        return names;
    }
    QString count(const QString &sql) { return value(fm->ctx.osOracle, sql); }

    QList<QPointer<QWidget>> forms;
};

TEST_F(TableToolsTest, IndexDrop)
{
    // The primary key here and the unique constraint further down bring an index each. Those two
    // must survive both drops, hence the final count of 2.
    exec("create table ix_t (a number primary key, b number, c number, d varchar2(5), e number)");
    exec("create index ix_1 on ix_t (b)");
    exec("create index ix_2 on ix_t (c)");
    exec("create index ix_3 on ix_t (d)");
    exec("create index ix_4 on ix_t (e)");
    exec("alter table ix_t add constraint ix_uk unique (b, c)");
    exec("create index \"IX QUOTED\" on ix_t (b, e)");

    auto *u = new TfmSQLUtl(fm->ctx);
    forms << u;
    u->show();
    u->mmDropIndexes->trigger();
    EXPECT_EQ(u->edOwner->text(), "DARV");
    // The expected order has IX QUOTED first, because a blank sorts before an underscore.
    u->edTabFilter->setText("IX_");
    u->btRefresh->click();
    // Constraint-named indexes (the primary and unique keys) are never listed.
    EXPECT_EQ(listed(*u), QStringList({"IX QUOTED", "IX_1", "IX_2", "IX_3", "IX_4"}));

    // Another session drops the third first: one message names it, the
    // first two are gone (a name that needs quotes too), the rest remain.
    {
        // A second session makes the list on the form out of date: IX_2 is still listed but no
        // longer exists when its turn comes.
        ora::TOracleSession other;
        other.LogOn("DARV", StandinDatabase::password("DARV"), db.alias());
        ora::TOracleQuery q;
        q.SetSession(&other);
        q.SetSQL("drop index ix_2");
        q.Execute();
    }
    // The owner box changed after the listing does not redirect the drops.
    u->edOwner->setText("PLOMEK");
    answerYes();
    messages.clear();
    u->btDrop->click();
    // The run stops at the first failure. IX QUOTED and IX_1 were dropped before it, IX_3 and IX_4
    // are not tried, and there is one error message instead of one per remaining index.
    EXPECT_EQ(messages, QStringList({"Are you sure", "ERROR ON DELETING INDEX :IX_2"}));
    EXPECT_EQ(count("select count(*) from all_indexes where owner = 'DARV' and index_name in ('IX QUOTED','IX_1')"),
              "0");
    EXPECT_EQ(count("select count(*) from all_indexes where owner = 'DARV' and index_name in ('IX_3','IX_4')"), "2");
    u->edOwner->setText("DARV");
    // Reads the list again, now without IX_2, so the second run gets through with nothing but its
    // question.
    u->btRefresh->click();
    messages.clear();
    u->btDrop->click();
    EXPECT_EQ(messages, QStringList({"Are you sure"}));
    u->btRefresh->click();
    EXPECT_TRUE(listed(*u).isEmpty());
    EXPECT_EQ(count("select count(*) from all_indexes where owner = 'DARV' and table_name = 'IX_T'"), "2");

    // Every owner's list is not dropped.
    u->edOwner->clear();
    u->btRefresh->click();
    messages.clear();
    u->btDrop->click();
    // The refusal comes in place of the question, so nothing is asked and nothing is dropped.
    // ASSERT protects the access to the first message below.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Choose an owner")) << messages[0].toStdString();
}

TEST_F(TableToolsTest, RecordCountsLastUpdatesAndTheTotal)
{
    exec("create table rc_empty (a number)");
    exec("create table rc_full (a number)");
    exec("insert into rc_full values (1)");
    exec("insert into rc_full values (2)");
    exec("create table \"RC 1\" (a number)");
    exec("insert into \"RC 1\" values (1)");
    // The total is checked later over a separate connection, which sees these rows only once they
    // are committed.
    fm->ctx.osOracle.Commit();
    // Two more tables in DARV with different grants for PLOMEK: one allows insert but not select,
    // the other allows select. They matter when that user lists the tables at the end.
    superExec("create table darv.rc_ins_only (a numeric); grant insert on darv.rc_ins_only to plomek;"
              "create table darv.rc_readable (a numeric); insert into darv.rc_readable values (1),(2),(3);"
              "grant select on darv.rc_readable to plomek");

    // The command opens the form without returning it, so it is looked for among the windows that
    // were not there before.
    const QWidgetList before = QApplication::topLevelWidgets();
    fm->action("mmTablesreccount")->trigger();
    TfmtableUtil *u = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!before.contains(w))
            u = qobject_cast<TfmtableUtil *>(w);
    ASSERT_NE(u, nullptr);
    forms << u;
    EXPECT_EQ(u->edOwner->text(), "DARV");
    // Matches names that begin with RC, the one with a blank included. Counting that table works
    // only if its name is quoted.
    u->edTable->setText("RC");
    u->btRefresh->click();
    EXPECT_EQ(u->meReccounts->toPlainText().split('\n'),
              QStringList({"RC 1\t\t\t         1", "RC_EMPTY\t\t\t         0", "RC_FULL\t\t\t         2",
                           "RC_INS_ONLY\t\t\t         0", "RC_READABLE\t\t\t         3"}));
    // The number is a lower limit, and the limit itself still counts: the table with 1 row stays,
    // the two with 0 go.
    u->edRecc->setText("1");
    u->btRefresh->click();
    EXPECT_EQ(u->meReccounts->toPlainText().split('\n'),
              QStringList({"RC 1\t\t\t         1", "RC_FULL\t\t\t         2", "RC_READABLE\t\t\t         3"}));
    // A text that is no number gives a message. It is the first one of this test, so the
    // comparison also shows that the two listings before were silent.
    u->edRecc->setText("x");
    u->btRefresh->click();
    EXPECT_EQ(messages, QStringList{"Number is incorrect"});

    // The same button serves both pages; the page in front decides what it fills.
    u->pcPages->setCurrentWidget(u->tsLastUpdates);
    u->edOwner->setText("DARV");
    u->edTable->setText("RC_");
    u->btRefresh->click();
    EXPECT_EQ(u->meLastUpdates->toPlainText().split('\n').size(), 5);   // "_" matches the blank too
    EXPECT_TRUE(u->meLastUpdates->toPlainText().contains("RC_FULL\t\t\t"));

    // The total over DARV and PLOMEK, as a superuser counts it.
    std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(db.superConninfo().c_str()), &PQfinish);
    // Gets the table names from the dictionary view and counts them one by one below, so the
    // expected total does not come from the form's own code.
    std::unique_ptr<PGresult, decltype(&PQclear)> r(
        PQexec(c.get(), "select owner, table_name from sys.dba_tables where owner in ('DARV','PLOMEK')"), &PQclear);
    ASSERT_EQ(PQresultStatus(r.get()), PGRES_TUPLES_OK);
    long long total = 0;
    const int tables = PQntuples(r.get());
    for (int i = 0; i < tables; ++i) {
        // The view gives names in upper case and the server stores them in lower case. The quotes
        // are needed for a name with a blank, such as RC 1.
        const QString sql = QString("select count(*) from \"%1\".\"%2\"")
                                .arg(QString::fromUtf8(PQgetvalue(r.get(), i, 0)).toLower(),
                                     QString::fromUtf8(PQgetvalue(r.get(), i, 1)).toLower());
        std::unique_ptr<PGresult, decltype(&PQclear)> n(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
        // A table that cannot be counted adds no rows but is still one of the tables, as tables
        // was taken from the list before.
        if (PQresultStatus(n.get()) == PGRES_TUPLES_OK)
            total += QByteArray(PQgetvalue(n.get(), 0, 0)).toLongLong();
    }
    u->pcPages->setCurrentWidget(u->tsReccounts);
    // Emptied, so that the comparison sees the two lines of the total and nothing left from the
    // listings.
    u->meReccounts->clear();
    messages.clear();
    u->btVseh->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(u->meReccounts->toPlainText().split('\n'),
              QStringList({"Tabel   : " + QString::number(tables), "Zapisov : " + QString::number(total)}));

    // A user who may only insert into a listed table sees its error line;
    // the listing goes on.
    u->close();
    // The second form has to come after this logon, as it works with the session in the context.
    logOn("PLOMEK");
    auto *p = new TfmtableUtil(fm->ctx);
    forms << p;
    p->edOwner->setText("DARV");
    p->edTable->setText("RC_");
    p->btRefresh->click();
    const QStringList lines = p->meReccounts->toPlainText().split('\n');
    // PLOMEK has rights on two of the five tables, so the other three do not appear at all.
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    // The error takes the place of the count in the table's own line, and the next table is still
    // counted.
    EXPECT_TRUE(lines[0].startsWith("RC_INS_ONLY\t\t\tORA-")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "RC_READABLE\t\t\t         3");
}

TEST_F(TableToolsTest, References)
{
    exec("create table rf_top (id number primary key)");
    // The references name no columns, so they point to the primary keys. This key of two columns
    // lets the test see a column list in the tree.
    exec("create table rf_parent (a number, b number, t number references rf_top, primary key (a, b))");
    exec("create table rf_child (id number primary key, pa number, pb number, qa number, qb number, "
         "constraint rf_c1 foreign key (pa, pb) references rf_parent, "
         "constraint rf_c2 foreign key (qa, qb) references rf_parent)");
    exec("create table rf_x (id number primary key, y number)");
    exec("create table rf_y (id number primary key, x number references rf_x)");
    // Closes the circle RF_X, RF_Y, RF_X. It has to be added afterwards, because RF_Y did not
    // exist when RF_X was created.
    exec("alter table rf_x add constraint rf_xy foreign key (y) references rf_y");
    // These keys were created without names, so the names the server chose are looked up for the
    // expected lines.
    const QString parentKey = count("select constraint_name from all_constraints where owner = 'DARV' and "
                                    "table_name = 'RF_PARENT' and constraint_type = 'P'");
    const QString topKey = count("select constraint_name from all_constraints where owner = 'DARV' and "
                                 "table_name = 'RF_TOP' and constraint_type = 'P'");

    TfmRef ref(fm->ctx);
    ref.currUser = "DARV";
    ref.currTable = "RF_CHILD";
    QStringList tree;
    QStringList dependences;
    // Runs while the dialog is shown and plays the user: it shows the references, then the
    // dependences, and leaves by the exit button, which lets showModal return. A dialog of another
    // type makes the cast throw. Both lists are emptied first, as the same responder serves three
    // showings.
    common::setModalResponder([&](QDialog &d) {
        auto &r = dynamic_cast<TfmRef &>(d);
        EXPECT_EQ(r.edTabela->text(), r.currTable);
        r.btPrikazi->click();
        tree.clear();
        // Two blanks are put in front per level, up to two levels. The node's own text begins with
        // two more blanks or with "* ", so an unmarked child starts with four blanks and a marked
        // one with "  * ".
        for (QTreeWidgetItemIterator it(r.tvRef); *it; ++it)
            tree << QString((*it)->parent() ? (*it)->parent()->parent() ? "    " : "  " : "") + (*it)->text(0);
        r.btDep->click();
        dependences.clear();
        for (QTreeWidgetItemIterator it(r.tvRef); *it; ++it)
            dependences << (*it)->text(0);
        r.btExit->click();
    });
    common::showModal(ref);
    // The parent referenced twice: expanded under the first key, marked
    // under the second.
    EXPECT_EQ(tree, QStringList({"  " + parentKey + "   RF_PARENT (DARV)  A,B", "    " + topKey + "   RF_TOP (DARV)  ID",
                                 "* " + parentKey + "   RF_PARENT (DARV)  A,B"}));

    // A cycle ends.
    ref.currTable = "RF_X";
    common::showModal(ref);
    // RF_X leads to RF_Y and that one back to RF_X, which is marked and not expanded again. Two
    // nodes are therefore the whole tree.
    ASSERT_EQ(tree.size(), 2);
    EXPECT_TRUE(tree[0].contains("RF_Y (DARV)  ID"));
    EXPECT_TRUE(tree[1].startsWith("  * ")) << tree[1].toStdString();
    EXPECT_TRUE(tree[1].contains("RF_X (DARV)  ID"));

    ref.currTable = "RF_PARENT";
    common::showModal(ref);
    // The other direction: the key comes first with its columns, then the tables that refer to it.
    // RF_CHILD stands there once per foreign key, so twice.
    EXPECT_EQ(dependences, QStringList({parentKey + " (DARV)   A,B", "RF_CHILD", "RF_CHILD"}));
}

} // namespace
} // namespace tavo::test
