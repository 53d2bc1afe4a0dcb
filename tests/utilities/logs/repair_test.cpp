// The table repair form on really damaged tables. The suite runs a stand-in instance
// of its own (never the one the test run shares): a table's page is overwritten with
// garbage while that instance is stopped (standin/tavo-damage-page), and the form,
// reached through Utilities › Repair table and the validation form's Repair button,
// checks it, finds where reading fails and copies the readable rows around the page.
#include "common/valistru.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "tests/oracle/qstring_print.h"
#include "tests/workbench/workbench_env.h"
#include "utilities/frame/commands.h"
#include "utilities/logs/repair.h"
#include "workbench/frame/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <libpq-fe.h>

#include <memory>

using namespace tavo;
using namespace tavo::test;
using utilities::TfmRepairTable;

namespace {

// A stand-in instance of the suite's own in a short folder under /tmp.
class PrivateInstance
{
public:
    // Each step needs the one before it: init fills the folder, start needs that result, and
    // template needs a running server. The && chain stops at the first failure and leaves ok
    // false, which SetUp turns into a test failure showing the collected output.
    PrivateInstance()
    {
        if (!dir.isValid())
            return;
        // QTemporaryDir creates its folder for the owner alone. Read and search rights for group
        // and others are added here, before init is run on the folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        ok = control({"init", dir.path()}) && control({"start", dir.path()}) && control({"template", dir.path()});
    }
    ~PrivateInstance()
    {
        // This runs before the members are destroyed, so the server is stopped while its folder
        // still exists; QTemporaryDir then removes the folder.
        if (dir.isValid())
            control({"stop", dir.path()});
    }
    // Runs a helper program to its end and reports success only for a normal exit with code 0. Its
    // standard output and then its error text stay in output until the next call, so a failed
    // assertion can print them.
    bool control(const QStringList &args, const QString &program = TAVO_STANDIN_SCRIPT)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVO_BUILD_DIR", TAVO_BUILD_DIR);
        p.setProcessEnvironment(env);
        p.start(program, args);
        // Two minutes instead of Qt's default of 30 seconds.
        p.waitForFinished(120000);
        output = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // standin.env as it is now (the port changes with every start).
    QString env(const QString &key) const
    {
        // An unreadable file or an absent key gives an empty string, and a repeated key gives its
        // last value. The "=" belongs to the match, so PGPORT does not match a line starting with
        // PGPORT_X=. For PGPORT=5433 the key has 6 characters and mid(7) leaves 5433.
        QFile f(dir.path() + "/standin.env");
        QString value;
        if (f.open(QIODevice::ReadOnly | QIODevice::Text))
            for (const QString &line : QString::fromUtf8(f.readAll()).split('\n'))
                if (line.startsWith(key + "="))
                    value = line.mid(key.size() + 1).trimmed();
        return value;
    }
    // Runs SQL straight on the PostgreSQL server, past the Oracle layer the forms use. Success
    // without rows gives an empty string and a failure gives text starting with ERROR, so
    // comparing with "" checks a statement. Several statements in one string run as one
    // transaction and the last one supplies the result; CREATE DATABASE, DROP DATABASE and VACUUM
    // must therefore be passed alone.
    QString super(const QString &db, const QString &sql)
    {
        // A host that starts with a slash is a folder to libpq: the connection uses the Unix
        // socket there, with the port as part of the socket's name. The environment file is read
        // anew for each call because a restart changes the port.
        const QString ci = QString("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                               .arg(dir.path(), env("PGPORT"), db, env("PGUSER"), env("PGPASSWORD"));
        // PQconnectdb normally returns an object even when the connection fails; it holds the
        // error text and still has to be released with PQfinish. The result below is declared
        // later and so is cleared before the connection closes.
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(ci.toUtf8().constData()), &PQfinish);
        if (PQstatus(c.get()) != CONNECTION_OK)
            return "ERROR " + QString::fromUtf8(PQerrorMessage(c.get()));
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            return "ERROR " + QString::fromUtf8(PQresultErrorMessage(r.get()));
        return PQntuples(r.get()) > 0 ? QString::fromUtf8(PQgetvalue(r.get(), 0, 0)) : QString();
    }

    // The socket path is built from this folder's name, and the system limits such paths to
    // roughly a hundred characters, hence the short template.
    QTemporaryDir dir{"/tmp/tvr-XXXXXX"};
    bool ok = false;
    QString output;
};

// The tests share one instance, but each has its own database and its own fixture object. A test
// that damages a table goes in a fixed order: makeTable, measuring the page, damage, then logOn.
// Measuring fails once the page is unreadable, and a logon made before the damage would not
// survive the server's restart on another port.
class RepairTest : public WorkbenchEnv
{
protected:
    static void SetUpTestSuite() { instance = new PrivateInstance; }
    static void TearDownTestSuite()
    {
        delete instance;
        instance = nullptr;
    }
    void SetUp() override
    {
        WorkbenchEnv::SetUp();
        ASSERT_TRUE(instance->ok) << instance->output.toStdString();
        // The counter outlives the fixture objects, so names differ within a run: process 4321
        // makes rep_4321_1, then rep_4321_2. The process number keeps parallel runs apart.
        static int counter = 0;
        database = QString("rep_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        ASSERT_EQ(instance->super("postgres", "CREATE DATABASE " + database + " TEMPLATE tavo_template"), "");
    }
    void TearDown() override
    {
        // topLevelWidgets returns a list of its own, so deleting widgets does not disturb the
        // loop. The forms go before the main window whose actions opened them.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfmRepairTable *>(w) || qobject_cast<common::TfmValiStru *>(w))
                delete w;
        fm.reset();
        // The statement is sent from the postgres database because a session cannot drop the
        // database it is in. FORCE ends sessions still connected, and IF EXISTS covers a SetUp
        // that failed before the creation.
        instance->super("postgres", "DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
        WorkbenchEnv::TearDown();
    }

    // A table of 1000 rows with the key index PK_<name>, vacuumed so that the index
    // alone answers a count; its ids by page.
    void makeTable(const QString &name)
    {
        // With PostgreSQL's default page of 8 KB, about 70 of these rows fit on a page, so the
        // table takes about 15 pages and the pages damaged by the tests lie inside it. The table
        // is created by the superuser and then handed to darv.
        ASSERT_EQ(instance->super(database, QString("CREATE TABLE darv.%1 (id numeric(6) CONSTRAINT pk_%1 PRIMARY KEY, "
                                                    "pad varchar(100)); ALTER TABLE darv.%1 OWNER TO darv; "
                                                    "INSERT INTO darv.%1 SELECT g, repeat('x', 80) FROM "
                                                    "generate_series(1, 1000) g")
                                                .arg(name)),
                  "");
        // A vacuum right after the load may find the loading transaction not yet old
        // enough to mark the pages all-visible: once more until it does.
        for (int i = 0; i < 5 && instance->super(database, "SELECT relallvisible FROM pg_class WHERE relname = '" + name +
                                                               "'") == "0";
             ++i)
            ASSERT_EQ(instance->super(database, "VACUUM (FREEZE, ANALYZE) darv." + name), "");
        // Were no page all-visible, a count through the index would have to visit the table's
        // pages to check its rows, and would fail on the damaged one.
        ASSERT_NE(instance->super(database, "SELECT relallvisible FROM pg_class WHERE relname = '" + name + "'"), "0");
    }
    // A ctid is a pair of page and item, compared in that order. Items start at 1, so (5,0) sorts
    // before the first row of page 5 and the count covers pages 0 to 4.
    QString before(const QString &name, int page)
    {
        return instance->super(database, QString("SELECT count(*) FROM darv.%1 WHERE ctid < '(%2,0)'").arg(name).arg(page));
    }
    // A half-open range: for page 5 it runs from (5,0) up to, but not including, (6,0), so no
    // neighbouring row is counted.
    QString onPage(const QString &name, int page)
    {
        return instance->super(database, QString("SELECT count(*) FROM darv.%1 WHERE ctid >= '(%2,0)' AND ctid < '(%3,0)'")
                                             .arg(name)
                                             .arg(page)
                                             .arg(page + 1));
    }
    // The ids are joined in key order, so the string can be compared directly with one built the
    // same way after the repair.
    QString idsOnPage(const QString &name, int page)
    {
        return instance->super(database, QString("SELECT string_agg(id::text, ',' ORDER BY id) FROM darv.%1 "
                                                 "WHERE ctid >= '(%2,0)' AND ctid < '(%3,0)'")
                                             .arg(name)
                                             .arg(page)
                                             .arg(page + 1));
    }
    // The page number counts from 0, as in ctid, so the same number serves for measuring and for
    // damaging. The table name is passed in upper case with its owner.
    void damage(const QString &name, int page)
    {
        ASSERT_TRUE(instance->control({instance->dir.path(), database, "DARV." + name.toUpper(), QString::number(page)},
                                      TAVO_DAMAGE_TOOL))
            << instance->output.toStdString();
    }
    // The main window logged on as user, its utilities wired as the program's start wires them.
    workbench::TfmMain &logOn(const QString &user)
    {
        // The alias is the database name in upper case and leads to the port the instance has at
        // this moment, so any damage has to be done before this call.
        QFile tns(tnsDir.path() + "/tnsnames.ora");
        EXPECT_TRUE(tns.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream(&tns) << database.toUpper() << " = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=127.0.0.1)(PORT="
                          << instance->env("PGPORT") << "))(CONNECT_DATA=(SERVICE_NAME=" << database << ")))\n";
        tns.close();
        qputenv("TNS_ADMIN", tnsDir.path().toLocal8Bit());
        setting("CURR_SERVER", database.toUpper());
        const QString password = instance->env("PASSWORD_" + user);
        // Fills in and confirms the connect dialog in place of a user. It must be in place before
        // the window is activated, and is cleared afterwards so that it answers no later dialog.
        // User and password are captured by value.
        workbench::setConnectResponder([user, password](workbench::TfmConnect &d) {
            d.edUser->setText(user);
            d.edPassword->setText(password);
            d.btConnect->click();
        });
        fm = std::make_unique<workbench::TfmMain>("");
        fm->FormActivate();
        workbench::setConnectResponder({});
        EXPECT_TRUE(fm->ctx.osOracle.Connected()) << messages.join('|').toStdString();
        utilities::wireCommands(*fm);
        // The current owner is DARV even when the logon is SYS.
        fm->ctx.currOwner = "DARV";
        messages.clear();
        return *fm;
    }
    // Finds the form a command opened by comparing the top-level windows before and after it.
    // Forms already open are passed over, so a second form of the same type is told from the
    // first. The form must still exist when the command returns; if none is new, the result is
    // null.
    template <typename Form>
    Form *opened(const std::function<void()> &command)
    {
        const QWidgetList was = QApplication::topLevelWidgets();
        command();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!was.contains(w))
                if (auto *f = qobject_cast<Form *>(w))
                    return f;
        return nullptr;
    }
    TfmRepairTable *openForm()
    {
        return opened<TfmRepairTable>([this] { fm->action("mmRepairtables")->trigger(); });
    }
    // Runs the query in the main window's own session, with the rights of the logged-on user. The
    // marker for no row keeps an empty result distinct from an empty value; a database error
    // leaves as an exception.
    QString value(const QString &sql)
    {
        ora::TOracleQuery q;
        q.SetSession(&fm->ctx.osOracle);
        q.SetSQL(sql);
        q.Execute();
        return q.Eof() ? QString("<no row>") : q.FieldAsString(0);
    }

    static inline PrivateInstance *instance = nullptr;
    QString database;
    QTemporaryDir tnsDir;
    std::unique_ptr<workbench::TfmMain> fm;
};

TEST(RepairSearch, HalvingFindsTheFirstFailingPosition)
{
    const struct
    {
        // A firstBad of 0 means that no probe fails, and 0 is also the answer expected then. The
        // first probe is the middle, (1 + n) / 2 in whole numbers: 500 for both 1000 and 999, and
        // 1 for 1.
        int n, firstBad, found, firstProbe;
    } cases[] = {{1000, 737, 737, 500}, {1000, 1, 1, 500}, {1000, 0, 0, 500}, {999, 999, 999, 500}, {1, 1, 1, 1}};
    for (const auto &c : cases) {
        QList<int> probes;
        // The predicate fails from firstBad onwards and never before it. Halving depends on that:
        // a success rules out the lower part, a failure the upper.
        const int found = TfmRepairTable::firstFailing(c.n, [&](int m) {
            probes << m;
            return c.firstBad > 0 && m >= c.firstBad;
        });
        EXPECT_EQ(found, c.found) << c.n << " " << c.firstBad;
        EXPECT_EQ(probes.value(0), c.firstProbe) << c.n;
    }
}

TEST_F(RepairTest, DamagedPageIsFoundAndTheRowsAroundItAreSaved)
{
    makeTable("dmg");
    const int k = 5;
    // Taken while the table is still whole; the expected figures below derive from these. With 70
    // rows to a page, for example, 350 rows come before page 5.
    const int rowsBefore = before("dmg", k).toInt(), rowsOnPage = onPage("dmg", k).toInt();
    const QString lostIds = idsOnPage("dmg", k);
    ASSERT_GT(rowsBefore, 0);
    ASSERT_GT(rowsOnPage, 0);
    damage("dmg", k);
    logOn("DARV");

    // Reading the damaged page is Oracle's corrupted block.
    try {
        value("select count(*) from dmg");
        ADD_FAILURE() << "the damaged table was read";
    } catch (const ora::EOracleError &e) {
        EXPECT_EQ(e.ErrorCode(), 1578) << e.Message().toStdString();
    }

    TfmRepairTable *f = openForm();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "Repair table");
    EXPECT_EQ(f->edUser->text(), "DARV");
    // This button is for SYS, as the next test shows, and the tab for row positions stays hidden
    // until a table has been loaded.
    EXPECT_FALSE(f->btFIndErrorRepair->isEnabled());
    EXPECT_FALSE(f->pcRepair->isTabVisible(f->pcRepair->indexOf(f->tabRocno)));
    EXPECT_EQ(value("select count(*) from all_tables where table_name = 'REPAIR_TABLE'"), "0");

    f->edTabela->setText("DMG");
    f->btOsvezi->click();
    EXPECT_EQ(messages, QStringList{});
    EXPECT_TRUE(f->pcRepair->isTabVisible(f->pcRepair->indexOf(f->tabDBMS)));
    EXPECT_TRUE(f->pcRepair->isTabVisible(f->pcRepair->indexOf(f->tabRocno)));
    EXPECT_EQ(f->laTrenutna->text(), "DARV.DMG");
    EXPECT_EQ(f->laPK->text(), "PK_DMG");
    EXPECT_EQ(f->laPKKljuc->text(), " ID");
    EXPECT_EQ(f->edIndexFields->text(), " ID");
    EXPECT_EQ(f->laStatus->text(), "POKVARJENA TABELA");
    // The two flags differ: the table cannot be read through, but its key index can, which is why
    // the count below is still the full 1000.
    EXPECT_FALSE(f->p_tabelaOK);
    EXPECT_TRUE(f->p_pkOK);
    EXPECT_EQ(f->laZapisi->text(), "1000");
    // Creating the new table needs a failing position, and none has been searched for yet.
    EXPECT_FALSE(f->btCreateNew->isEnabled());

    // The first row of the damaged page.
    f->pcRepair->setCurrentWidget(f->tabRocno);
    f->btFindError->click();
    // Positions count from 1, so the first failing one follows the last readable row: with 350
    // rows before the page it is 351.
    EXPECT_EQ(f->laNapaka->text(), QString::fromUtf8("Napaka se začne pri zapisu : ") + QString::number(rowsBefore + 1));
    EXPECT_EQ(f->edRownum->text(), QString::number(rowsBefore + 1));
    ASSERT_TRUE(f->btCreateNew->isEnabled());

    // Without a name, or with a name or position that is not one, nothing runs.
    const struct
    {
        const char *name, *position, *message;
    } refused[] = {{"", "5", "No parameters"},
                   {"X; DROP TABLE DMG", "5", "Invalid name: X; DROP TABLE DMG"},
                   {"DMG_NEW", "5 or 1=1", "Invalid number: 5 or 1=1"}};
    for (const auto &r : refused) {
        f->edNewTable->setText(r.name);
        f->edRownum->setText(r.position);
        f->btCreateNew->click();
        EXPECT_EQ(messages, QStringList{r.message});
        messages.clear();
    }
    // In LIKE the underscore stands for any one character, so the pattern needs at least four and
    // does not match DMG itself.
    EXPECT_EQ(value("select count(*) from all_tables where table_name like 'DMG_%'"), "0");
    // The last refused case left its invalid position in the field.
    f->edRownum->setText(QString::number(rowsBefore + 1));

    // The rows before it move into the new table, none twice and none lost: the
    // delete of the moved rows stops before the damaged page.
    f->edNewTable->setText("DMG_NEW");
    f->btCreateNew->click();
    EXPECT_EQ(messages, QStringList{"End of creating table"});
    EXPECT_EQ(value("select count(*) from dmg_new").toInt(), rowsBefore);
    // The hint sends the count through the key index, since a full scan would stop at the damaged
    // page. With 350 rows moved, 650 remain.
    EXPECT_EQ(value("select /*+ INDEX(DMG PK_DMG) */ count(*) from dmg").toInt(), 1000 - rowsBefore);
    messages.clear();

    // The readable rows after it follow through the key; the damaged page's rows stay.
    f->btAddRec->click();
    EXPECT_EQ(messages, QStringList{"End of copying records"});
    // With 70 rows on the damaged page, the new table now holds 930 and the old one keeps 70.
    EXPECT_EQ(value("select count(*) from dmg_new").toInt(), 1000 - rowsOnPage);
    EXPECT_EQ(value("select /*+ INDEX(DMG PK_DMG) */ count(*) from dmg").toInt(), rowsOnPage);
    // A separate connection sees only committed work, so this also shows that the moves were
    // committed. With sequential and bitmap scans off, the ids can come from the index without
    // reading the damaged page.
    EXPECT_EQ(instance->super(database, "SET enable_seqscan = off; SET enable_bitmapscan = off; "
                                        "SELECT string_agg(id::text, ',' ORDER BY id) FROM darv.dmg"),
              lostIds);

    // The validation form's Repair button opens another repair form.
    auto *vali = opened<common::TfmValiStru>([this] { fm->action("mmChecktables")->trigger(); });
    ASSERT_NE(vali, nullptr) << messages.join('|').toStdString();
    ASSERT_TRUE(vali->btRepair->isEnabled());
    auto *second = opened<TfmRepairTable>([vali] { vali->btRepair->click(); });
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_NE(second, f);
}

TEST_F(RepairTest, SysMarksCheckedBlocksAndLaterScansSkipThem)
{
    makeTable("dmg2");
    const int k = 2;
    const int rowsOnPage = onPage("dmg2", k).toInt();
    damage("dmg2", k);
    logOn("SYS");
    TfmRepairTable *f = openForm();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->btFIndErrorRepair->isEnabled());
    // Opening the form as SYS created both tables; the previous test shows that opening it as DARV
    // does not create REPAIR_TABLE.
    EXPECT_EQ(value("select count(*) from all_tables where owner = 'SYS' and table_name in "
                    "('REPAIR_TABLE', 'ORPHAN_KEY_TABLE')"),
              "2");
    // A second form finds the tables made: the error is ignored.
    ASSERT_NE(openForm(), nullptr);
    EXPECT_EQ(messages, QStringList{});

    f->edUser->setText("DARV");
    f->edTabela->setText("DMG2");
    f->btOsvezi->click();
    EXPECT_EQ(f->laStatus->text(), "POKVARJENA TABELA");
    // Nothing checked yet: nothing to mark.
    f->btFIndErrorRepair->click();
    EXPECT_EQ(f->laNapaka->text(), "0") << messages.join('|').toStdString();

    ora::TOracleQuery check;
    check.SetSession(&fm->ctx.osOracle);
    // The check records the damaged block in REPAIR_TABLE, which the form's fix then works from.
    // The count comes back through the bind variable n, declared before the block runs.
    check.SetSQL("declare n number; begin DBMS_REPAIR.CHECK_OBJECT(schema_name => 'DARV', object_name => 'DMG2', "
                 "corrupt_count => n); :n := n; end;");
    check.DeclareVariable("n", ora::otInteger);
    check.Execute();
    EXPECT_EQ(check.GetVariable("n").toInt(), 1);
    // The recorded block number equals the page number given to the damage tool, both counted from
    // 0.
    EXPECT_EQ(value("select block_id from repair_table where object_name = 'DMG2'"), QString::number(k));

    f->btFix->click();
    EXPECT_EQ(messages, QStringList{});
    EXPECT_EQ(f->laPoprZap->text(), "1");
    EXPECT_EQ(f->laPoprIndex->text(), "");
    EXPECT_EQ(value("select marked_corrupt from repair_table where object_name = 'DMG2'"), "TRUE");
    // Skipped: a full scan reads every row but the damaged page's.
    EXPECT_EQ(value("select count(*) from darv.dmg2").toInt(), 1000 - rowsOnPage);
    // Zero again, but now because the recorded block is already marked.
    f->btFIndErrorRepair->click();
    EXPECT_EQ(f->laNapaka->text(), "0");
}

TEST_F(RepairTest, WithoutKeyIndexOrNamesNothingRuns)
{
    // The unique constraint does give the table an index, but its name has neither the PK_ prefix
    // nor the _PK suffix, so the form must not take it for the key.
    ASSERT_EQ(instance->super(database, "CREATE TABLE darv.nokey (id numeric(6) CONSTRAINT nokey_uk UNIQUE); "
                                        "ALTER TABLE darv.nokey OWNER TO darv; "
                                        "INSERT INTO darv.nokey SELECT generate_series(1, 10)"),
              "");
    makeTable("whole");
    logOn("DARV");
    TfmRepairTable *f = openForm();
    ASSERT_NE(f, nullptr);

    // No PK_ or _PK index: no index, no count, and Add Records lacks its parameters.
    f->edTabela->setText("NOKEY");
    f->btOsvezi->click();
    EXPECT_EQ(f->laTrenutna->text(), "DARV.NOKEY");
    EXPECT_EQ(f->laPK->text(), "");
    EXPECT_EQ(f->laZapisi->text(), "");
    EXPECT_EQ(f->laStatus->text(), "");
    // The new name is filled in so that the missing index is what causes the refusal.
    f->edNewTable->setText("NOKEY_NEW");
    f->btAddRec->click();
    EXPECT_EQ(messages, QStringList{"No parameters"});
    messages.clear();

    // A readable table: no probe fails, nothing to cut at.
    f->edTabela->setText("WHOLE");
    f->btOsvezi->click();
    EXPECT_EQ(f->laStatus->text(), "");
    EXPECT_EQ(f->laZapisi->text(), "1000");
    f->btFindError->click();
    EXPECT_EQ(f->laNapaka->text(), "No error found");
    // Without a failing position the button stays disabled, so a whole table cannot be split.
    EXPECT_FALSE(f->btCreateNew->isEnabled());

    // Names: only identifiers; nothing runs otherwise.
    for (const QString &bad : {QString("T; DROP TABLE X"), QString("WHOLE--")}) {
        f->edTabela->setText(bad);
        f->btOsvezi->click();
        // The list must hold exactly this one message, so no later step reported anything either.
        EXPECT_EQ(messages, QStringList{"Invalid name: " + bad});
        messages.clear();
    }

    // A missing table.
    f->edTabela->setText("NO_SUCH");
    f->btOsvezi->click();
    EXPECT_EQ(messages, QStringList{"Table does not exists"});
    // The labels filled for WHOLE must be gone, so that no action can work on a table other than
    // the one typed.
    EXPECT_EQ(f->laTrenutna->text(), "");
    EXPECT_EQ(f->laPK->text(), "");
}

} // namespace
