// The invalid-objects list (compile one or all, the status list, drops, the
// compile errors, ERRORS as the interpreter drives it) and the version check
// (markers of an owner's units against a version file, VERSION unattended).
#include "oracle/dataset/oracledataset.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "standin_database.h"
#include "tests/workbench/workbench_db.h"
#include "tests/workbench/workbench_env.h"
#include "workbench/plsql/checkver.h"
#include "workbench/plsql/errors.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>

using tavo::workbench::TfmCheckVersion;
using tavo::workbench::TfmErrors;
namespace vf = tavo::workbench::versionfile;

namespace tavo::test {
namespace {

// Checks the helpers for the version file without a database: a line is type, name, version and
// timestamp, each ended by '#', and a marker is the quoted version that follows TAVO_VERSION in a
// unit's source.
TEST(VersionFile, LinesMarkersAndTypes)
{
    const auto l = vf::parseLine("PROCEDURE#P1#V01.02#2009-11-05:10:22:31#");
    EXPECT_EQ(QStringList({l.type, l.name, l.version, l.timestamp}),
              QStringList({"PROCEDURE", "P1", "V01.02", "2009-11-05:10:22:31"}));
    // Fields that a line lacks come back empty instead of failing, so a cut-off line can still be
    // compared.
    const auto shortLine = vf::parseLine("PROCEDURE#P2");
    EXPECT_EQ(QStringList({shortLine.type, shortLine.name, shortLine.version, shortLine.timestamp}),
              QStringList({"PROCEDURE", "P2", "", ""}));
    // A name is cut to 100 characters: the 150 given here come back as 100, and the surplus fields
    // at the end do no harm.
    EXPECT_EQ(vf::parseLine("T#" + QString(150, 'n') + "#v#t#rest#more").name.size(), 100);
    EXPECT_EQ(vf::formatLine("PACKAGE BODY", "PK", "      ", "ts"), "PACKAGE BODY#PK#      #ts#");

    // The list is matched by whole entries. PACKAGE is not found although the entry PACKAGE BODY
    // begins with it.
    EXPECT_TRUE(vf::typeListed("PROCEDURE,PACKAGE BODY", "PACKAGE BODY"));
    EXPECT_FALSE(vf::typeListed("PROCEDURE,PACKAGE BODY", "PACKAGE"));
    EXPECT_FALSE(vf::typeListed("PROCEDURE,PACKAGE BODY", "VIEW"));

    EXPECT_EQ(vf::sourceMarker("  -- TAVO_VERSION 'V01.02' note"), "V01.02");
    // Without a quoted version the result is not empty: the first six characters, TAVO_V, stand in
    // for it, as long as a real version such as V01.02.
    EXPECT_EQ(vf::sourceMarker("TAVO_VERSION none"), "TAVO_V");
    EXPECT_EQ(vf::triggerMarker("begin\n  -- TAVO_VERSION 'V03.00'\n  null;\nend;"), "V03.00");
    // In a trigger body the quoted version must stand near the word. With 60 more blanks between
    // them the marker counts as absent and the result is empty.
    EXPECT_EQ(vf::triggerMarker("begin null; end; -- TAVO_VERSION" + QString(60, ' ') + "'V04.00'"), "");
}

// An owner of the test's own, with units made in its schema; the main window
// works as SYSTEM.
class UnitsTest : public WorkbenchDbTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because the logons below need the database behind db.alias().
        WorkbenchDbTest::SetUp();
        // The process id keeps parallel runs on one server apart, as roles are shared by all its
        // databases: process 4711 gets EXO4711. The letters are upper case because status()
        // compares the name with the data dictionary as it stands.
        owner = QString("EXO%1").arg(getpid());
        {
            ora::TOracleSession system;
            system.LogOn("SYSTEM", StandinDatabase::password("SYSTEM"), db.alias());
            // The user has to exist before the grant, so the order of the two statements matters.
            for (const QString &s : {"CREATE USER " + owner + " IDENTIFIED BY pw", "GRANT CONNECT, RESOURCE TO " + owner}) {
                ora::TOracleQuery q;
                q.SetSession(&system);
                q.SetSQL(s);
                q.Execute();
            }
        }
        // The main window works as the owner.
        workbench::setConnectResponder([this](workbench::TfmConnect &d) {
            d.edUser->setText(owner);
            d.edPassword->setText("PW");
            d.btConnect->click();
        });
        // The responder above must be in place before the form is activated, since activation
        // brings up the logon dialog that it fills in. It is taken off again afterwards, so that
        // no later dialog is answered with these values.
        fm = std::make_unique<workbench::TfmMain>("");
        fm->FormActivate();
        workbench::setConnectResponder({});
        ASSERT_TRUE(fm->ctx.osOracle.Connected()) << messages.join('|').toStdString();
        // Tests compare the whole message list, so anything gathered during the logon is dropped
        // here.
        messages.clear();
        own.LogOn(owner, "PW", db.alias());
    }
    void TearDown() override
    {
        // Tests may leave their forms open. They are closed while the main window, whose context
        // they were opened from, still exists.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith("fmErrors") || w->objectName().startsWith("fmCheckVersion"))
                w->close();
        // Closing may only schedule a form's deletion, and without a running event loop that would
        // wait. Delivering the deferred deletes here destroys the forms before fm goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        own.LogOff();
        fm.reset();
        // Roles outlive the test database.
        const QString role = owner.toLower();
        // PostgreSQL refuses to drop a role that still owns objects or holds privileges, so DROP
        // OWNED comes first. It works only inside the current database and therefore has to run
        // before the base class tears down. The existence check covers a SetUp that failed before
        // the user was made.
        superExec("DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = '" + role + "') THEN DROP OWNED BY " +
                  role + " CASCADE; DROP ROLE " + role + "; END IF; END $$");
        WorkbenchDbTest::TearDown();
    }
    using TfmMain = workbench::TfmMain;
    // Answers each message box from now on, until another responder replaces it, and records its
    // text in messages. A question gets Yes or No as asked; a box without that button gets OK, and
    // one with neither is rejected, so that no box can block the test.
    void answer(bool yes)
    {
        common::setMessageResponder([this, yes](common::TMessageForm &f) {
            messages << f.message()->text();
            if (QPushButton *b = f.button(yes ? common::mbYes : common::mbNo))
                b->click();
            else if (QPushButton *ok = f.button(common::mbOK))
                ok->click();
            else
                f.reject();
        });
    }
    // Runs one statement in the owner's session and returns its warning code. A unit that is
    // created but does not compile gives 24344 here instead of an exception, which lets tests make
    // broken units on purpose.
    int run(const QString &sql)
    {
        ora::TOracleQuery q;
        q.SetSession(&own);
        q.SetSQL(sql);
        q.Execute();
        return q.WarningCode();
    }
    // Reads through the main window's session, not the one that made the unit. Both names must be
    // in upper case, as they are compared literally.
    QString status(const QString &name, const QString &type)
    {
        return value(fm->ctx.osOracle, "select status from all_objects where owner = '" + owner +
                                           "' and object_name = '" + name + "' and object_type = '" + type + "'");
    }
    // The owner is put into the context before the action is triggered, because the form takes it
    // from there. The visibility check skips a form that is closed but not yet destroyed. The
    // result is null after a recorded failure, so callers assert on it before use.
    TfmErrors *openErrors()
    {
        fm->ctx.currOwner = owner;
        fm->action("mmStatus")->trigger();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TfmErrors *>(w); f && f->isVisible())
                return f;
        ADD_FAILURE() << "no error list";
        return nullptr;
    }
    // Collects the rows as NAME:TYPE in the order shown. It moves the form's own cursor and leaves
    // it on the first row, and tests rely on that: the next compile or drop acts on the first unit
    // listed.
    static QStringList listed(TfmErrors *f)
    {
        QStringList out;
        ora::TOracleDataSet &q = *f->quInvalid;
        for (q.First(); !q.Eof() && !q.IsEmpty(); q.Next())
            out << q.FieldByName("OBJECT_NAME").AsString() + ':' + q.FieldByName("OBJECT_TYPE").AsString().trimmed();
        q.First();
        return out;
    }
    void makeInvalidUnits()
    {
        // The three units that follow use this table, so dropping it later makes them invalid.
        run("create table ex_t (id number)");
        run("create or replace package pk_ex as\n  function f(p ex_t.id%type) return number;\nend pk_ex;");
        run("create or replace package body pk_ex as\n  function f return number is n number;\n  begin\n"
            "    select count(*) into n from ex_t;\n    return n;\n  end;\nend pk_ex;");
        run("create or replace procedure getsequence is n number; begin select count(*) into n from ex_t; end;");
        // FORCE creates the view although ex_later does not exist. It stays invalid until a test
        // creates that table.
        EXPECT_EQ(run("create or replace force view v_ex as select id from ex_later"), 24344);
        // The drop invalidates the units that depend on the table, and creating it again makes
        // them compilable without validating them. Leaving out the second step would make "compile
        // all" fail.
        run("drop table ex_t");
        run("create table ex_t (id number)");
    }

    QString owner;
    // The owner's own session: the units are made there.
    ora::TOracleSession own;
};

TEST_F(UnitsTest, InvalidUnitsAreListedInOrderAndCompiled)
{
    makeInvalidUnits();
    TfmErrors *f = openErrors();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->edOwner->text(), owner);
    EXPECT_EQ(f->windowTitle(), "INVALID OBJECTS");
    EXPECT_EQ(listed(f), (QStringList{"GETSEQUENCE:PROCEDURE", "PK_EX:PACKAGE", "PK_EX:PACKAGE BODY", "V_EX:VIEW"}));

    // Captures the statements that the form's execute query sends, to prove that the package and
    // its body are compiled separately.
    QStringList sent;
    f->quExecute->SetDebug(true);
    ora::TOracleQuery::SetDebugHandler([&](const ora::TOracleQuery &q) { sent << q.SQLText(); });
    // The cursor stands on GETSEQUENCE after listed(), so one step reaches the PK_EX package. The
    // second round starts again from the first row and takes two steps to the body, wherever the
    // first compile left the cursor.
    f->quInvalid->MoveBy(1);
    f->tbCompile->click();
    f->quInvalid->First();
    f->quInvalid->MoveBy(2);
    f->tbCompile->click();
    // The handler holds a reference to the local list sent, so it must be removed before the test
    // ends.
    ora::TOracleQuery::SetDebugHandler({});
    EXPECT_EQ(sent, (QStringList{"ALTER PACKAGE " + owner + ".PK_EX COMPILE PACKAGE",
                                 "ALTER PACKAGE " + owner + ".PK_EX COMPILE BODY"}));
    EXPECT_FALSE(f->lNapaka);

    // With this table the view can compile too, so the run over all units can empty the list.
    run("create table ex_later (id number)");
    f->tbCompileAll->click();
    EXPECT_EQ(listed(f), QStringList{});
    for (const auto &[name, type] : {std::pair{"GETSEQUENCE", "PROCEDURE"}, {"PK_EX", "PACKAGE"},
                                     {"PK_EX", "PACKAGE BODY"}, {"V_EX", "VIEW"}})
        EXPECT_EQ(status(name, type), "VALID") << name << ' ' << type;
    EXPECT_FALSE(f->cbPrekini->isVisibleTo(f));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(UnitsTest, AUnitWithASyntaxErrorStaysInvalidQuietly)
{
    // The semicolon after null is missing, so this unit can never become valid by compiling again.
    EXPECT_EQ(run("create or replace procedure p_bad is\nbegin\n  null\nend;"), 24344);
    run("create or replace procedure p_good is begin null; end;");
    run("create or replace procedure p_dep is begin p_good; end;");
    // Replacing p_good invalidates p_dep, which calls it. That gives one invalid unit that a
    // compile repairs, next to P_BAD, which it cannot.
    run("create or replace procedure p_good is begin null; null; end;");
    TfmErrors *f = openErrors();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(listed(f), (QStringList{"P_BAD:PROCEDURE", "P_DEP:PROCEDURE"}));
    // The cursor is on P_BAD, the first row. The failure shows only in lNapaka and the status; no
    // message box appears.
    f->tbCompile->click();
    EXPECT_TRUE(f->lNapaka);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(status("P_BAD", "PROCEDURE"), "INVALID");

    // "Cancel" shows while the run goes on.
    bool cancelShown = false;
    // A timer with interval 0 fires whenever events are processed, so it sees the button only if
    // the compile run handles events while it works. The flag keeps a single sighting, as the
    // button is hidden again by the end.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { cancelShown = cancelShown || f->cbPrekini->isVisibleTo(f); });
    watch.start(0);
    f->tbCompileAll->click();
    watch.stop();
    EXPECT_TRUE(cancelShown);
    EXPECT_FALSE(f->cbPrekini->isVisibleTo(f));
    EXPECT_EQ(listed(f), QStringList{"P_BAD:PROCEDURE"});
    EXPECT_EQ(status("P_DEP", "PROCEDURE"), "VALID");

    f->tbErrors->click();
    EXPECT_EQ(f->windowTitle(), "ERRORS");
    ASSERT_GE(f->quErrors->RecordCount(), 1);
    EXPECT_EQ(f->quErrors->FieldByName("NAME").AsString(), "P_BAD");
    EXPECT_FALSE(f->quErrors->FieldByName("LINE").AsString().isEmpty());
    EXPECT_FALSE(f->quErrors->FieldByName("POSITION").AsString().isEmpty());
    EXPECT_TRUE(f->quErrors->FieldByName("LINE").Visible());
    EXPECT_FALSE(f->quErrors->FieldByName("SEQUENCE").Visible());
    EXPECT_FALSE(f->meErrorText->toPlainText().isEmpty());
}

TEST_F(UnitsTest, StatusListOrdersFiltersAndDrops)
{
    run("create or replace procedure b_proc is begin null; end;");
    run("create or replace function a_func return number is begin return 1; end;");
    run("create or replace procedure c_bad is begin x; end;");
    TfmErrors *f = openErrors();
    ASSERT_NE(f, nullptr);
    f->tbSP->click();
    EXPECT_EQ(f->windowTitle(), "OBJECTS STATE");
    EXPECT_FALSE(f->tbCompile->isEnabled());
    f->rbName->click();
    EXPECT_EQ(listed(f), (QStringList{"A_FUNC:FUNCTION", "B_PROC:PROCEDURE", "C_BAD:PROCEDURE"}));
    f->rbType->click();
    EXPECT_EQ(listed(f), (QStringList{"A_FUNC:FUNCTION", "B_PROC:PROCEDURE", "C_BAD:PROCEDURE"}));
    // The search looks for the text anywhere in the object name, not in the type: B_PROC stays,
    // while C_BAD goes although its type is PROCEDURE. The filter takes effect on refresh.
    f->edSearch->setText("PROC");
    f->btRefresh->click();
    EXPECT_EQ(listed(f), QStringList{"B_PROC:PROCEDURE"});
    f->edSearch->clear();
    f->cbInvalid->setChecked(true);
    f->btRefresh->click();
    EXPECT_EQ(listed(f), QStringList{"C_BAD:PROCEDURE"});
    EXPECT_TRUE(f->quInvalid->FieldByName("LAST_MODIFICATION").AsString().contains('.'));

    // The filtered list holds one row, so the drop hits C_BAD.
    f->btDropObject->click();
    EXPECT_EQ(messages, QStringList{owner + ".C_BAD PROCEDURE  DROPED"});
    EXPECT_EQ(listed(f), QStringList{"C_BAD:PROCEDURE"});   // not refreshed
    messages.clear();
    // The list still shows the dropped unit, so a second click tries to drop something that is
    // gone and reports the error.
    f->btDropObject->click();
    EXPECT_EQ(messages, QStringList{"ERROR ON DROPPING " + owner + ".C_BAD PROCEDURE"});

    // An owner that does not exist: empty lists, no error.
    messages.clear();
    f->edOwner->setText("NO_SUCH_OWNER' OR 'X'='X");
    f->tbInvalidClick();
    EXPECT_EQ(listed(f), QStringList{});
    f->tbErrorsClick();
    EXPECT_EQ(f->quErrors->RecordCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(UnitsTest, ErrorsCommandCompilesThreeTimes)
{
    makeInvalidUnits();
    run("create table ex_later (id number)");
    // These fields imitate a start with the ERRORS command: the script run reads the command and
    // the owner from them instead of asking.
    fm->ctx.declRunParam = true;
    fm->ctx.runParamType = "ERRORS";
    fm->ctx.runParamValue1 = owner;
    fm->IzvediCeloSkripto();
    // The timer is stopped right after the run, so it cannot fire while the test goes on using the
    // main window.
    fm->tiCloseForm->stop();
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->objectName().startsWith("fmErrors")) << "the list stayed open";
    EXPECT_EQ(status("PK_EX", "PACKAGE BODY"), "VALID");

    // One that stays broken keeps the list open.
    run("create or replace procedure p_broken is begin nothing_here; end;");
    // The same parameters serve a second run. This time P_BROKEN survives the compiles, so the
    // form has to stay open with one unit left.
    fm->IzvediCeloSkripto();
    fm->tiCloseForm->stop();
    TfmErrors *left = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TfmErrors *>(w); f && f->isVisible())
            left = f;
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->invalidCount(), 1);
}

// --- the version check

class VersionTest : public UnitsTest
{
protected:
    // The version check reads the trigger bodies, which a DBA may read.
    void SetUp() override
    {
        UnitsTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // code below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // The base class connected the main window as the owner. It is discarded and the logon
        // repeated as SYSTEM, while own stays the owner's session for making units.
        fm.reset();
        logOn("SYSTEM");
    }
    // Makes five units, four with a marker and PN without one. It can be called again with another
    // version: the units are replaced, and only PV's marker changes.
    void makeMarkedUnits(const QString &procVersion = "V01.02")
    {
        run("create or replace procedure pv is\n  -- TAVO_VERSION '" + procVersion + "'\nbegin\n  null;\nend;");
        run("create or replace package pkv as\n  -- TAVO_VERSION 'V02.00'\n  procedure x;\nend pkv;");
        run("create or replace package body pkv as\n  -- TAVO_VERSION 'V02.01'\n  procedure x is begin null; end;\n"
            "end pkv;");
        // A table has no "create or replace", so it is made only on the first call.
        if (value(own, "select count(*) from user_tables where table_name = 'TV_T'") == "0")
            run("create table tv_t (id number)");
        run("create or replace trigger trv before insert on tv_t for each row\nbegin\n  -- TAVO_VERSION 'V03.00'\n"
            "  null;\nend;");
        run("create or replace procedure pn is begin null; end;");
    }
    TfmCheckVersion *openCheck(const QString &file)
    {
        fm->ctx.currVerOwner = owner;
        fm->ctx.currVerFile = file;
        fm->action("mmVersionCheck")->trigger();
        QCoreApplication::processEvents();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TfmCheckVersion *>(w); f && f->isVisible())
                return f;
        ADD_FAILURE() << "no version check";
        return nullptr;
    }
    // Reads the file as bytes, so the split on CR LF also proves the line ends. The empty piece
    // after the last line end is removed.
    QStringList fileLines(const QString &path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList lines = platform::fromAnsi(f.readAll()).split("\r\n");
        lines.removeAll(QString());
        return lines;
    }
};

TEST_F(VersionTest, VersionFileWrittenComparedAndDifferencesReported)
{
    makeMarkedUnits();
    const QString file = winDir() + "/units.ver";
    TfmCheckVersion *f = openCheck(file);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->edOwner->text(), owner);
    answer(true);
    f->btCrVerFile->click();
    EXPECT_EQ(messages, (QStringList{"Creating New Version File. Are You Sure?", "File is Prepared"}));
    QStringList lines = fileLines(file);
    // Only type, name and version are compared, as the timestamps differ from run to run.
    QStringList heads;
    for (const QString &l : lines)
        heads << l.section('#', 0, 2);
    // The lines are ordered by type, then name. PN has no marker and is written with six blanks,
    // the width of a version.
    EXPECT_EQ(heads, (QStringList{"PACKAGE#PKV#V02.00", "PACKAGE BODY#PKV#V02.01", "PROCEDURE#PN#      ",
                                  "PROCEDURE#PV#V01.02", "TRIGGER#TRV#V03.00"}));

    messages.clear();
    f->btStart->click();
    EXPECT_EQ(messages, QStringList{"Object Versions are Equal"});
    EXPECT_TRUE(f->resultRows().isEmpty());

    // A changed marker: one row with both versions.
    messages.clear();
    // Every unit is replaced, yet only PV is reported: timestamps do not count until the box for
    // them is checked.
    makeMarkedUnits("V01.03");
    f->btStart->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(f->resultRows(), (QList<QStringList>{{"PROCEDURE", "PV", "V01.02", "V01.03"}}));

    // The file's own cases.
    QString ts;
    for (const QString &l : lines)
        if (l.startsWith("PROCEDURE#PV#"))
            ts = vf::parseLine(l).timestamp;
    // Equal versions give a row only when the file's timestamp is later than the database's: the
    // year 2000 passes, 9999 is reported, and PV's earlier stamp passes. PN, unmarked in the
    // database, GHOST with V00.00 and the view give no row. GHOST2 and SHORT are missing units,
    // and TRV, which the file lacks, comes last, making four rows.
    writeFile(file, platform::toAnsi(QStringList{"PACKAGE#PKV#V02.00#2000-01-01:00:00:00#",
                                                 "PACKAGE BODY#PKV#V02.01#9999-01-01:00:00:00#",
                                                 "PROCEDURE#PN#V09.09#x#",
                                                 "PROCEDURE#PV#V01.03#" + ts + "#",
                                                 "PROCEDURE#GHOST#V00.00#x#",
                                                 "PROCEDURE#GHOST2#V01.00#x#",
                                                 "VIEW#SOMEVIEW#V01.00#x#",
                                                 "FUNCTION#SHORT"}
                                         .join("\r\n")));
    f->cbTimestamp->setChecked(true);
    f->btStart->click();
    const auto rows = f->resultRows();
    ASSERT_EQ(rows.size(), 4) << rows.size();
    EXPECT_EQ(rows[0].mid(0, 3), (QStringList{"PACKAGE BODY", "PKV", "9999-01-01:00:00:00"}));
    EXPECT_EQ(rows[1], (QStringList{"PROCEDURE", "GHOST2", "V01.00", "not EXIST"}));
    // The short line reads with an empty version: a unit the database lacks.
    EXPECT_EQ(rows[2], (QStringList{"FUNCTION", "SHORT", "", "not EXIST"}));
    EXPECT_EQ(rows[3], (QStringList{"TRIGGER", "TRV", "not EXIST", "V03.00"}));

    // Show Version: the type only on its first row.
    f->brShowVersion->click();
    const auto shown = f->resultRows();
    ASSERT_EQ(shown.size(), 5);
    // The rows now come from the database, not the file: PN shows its six blanks instead of the
    // file's V09.09.
    EXPECT_EQ(shown[2].mid(0, 3), (QStringList{"PROCEDURE", "PN", "      "}));
    EXPECT_EQ(shown[3].mid(0, 3), (QStringList{"", "PV", "V01.03"}));

    // A file that cannot be written: the error, nothing prepared.
    messages.clear();
    f->edVerFile->setText(winDir() + "/nosuchdir/x.ver");
    f->btCrVerFile->click();
    // The first message is the question, still answered with Yes by the responder set above; the
    // second is the error.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_NE(messages[1], "File is Prepared");

    // Without a file name both commands say what is missing, and the
    // results shown stay; a file that is not there is named with the reason.
    const QString noFile = "No version file given: type its name in \"Version File:\".";
    // Puts the five rows back, so that the loop can tell whether a refused command leaves them
    // alone. The missing name is reported before any question is asked, hence exactly one message.
    f->brShowVersion->click();
    for (QPushButton *command : {f->btStart, f->btCrVerFile}) {
        messages.clear();
        f->edVerFile->setText("");
        command->click();
        EXPECT_EQ(messages, QStringList{noFile}) << command->objectName().toStdString();
        EXPECT_EQ(f->resultRows().size(), 5);
    }
    messages.clear();
    f->edVerFile->setText(winDir() + "/none.ver");
    f->btStart->click();
    EXPECT_EQ(messages, QStringList{winDir() + "/none.ver : No such file or directory"});
}

TEST_F(VersionTest, VersionCommandClosesOnAMatchAndStaysOtherwise)
{
    makeMarkedUnits();
    ScopedEnv home("HOME", QFile::encodeName(winDir()));
    QDir().mkpath(winDir() + "/ver");
    {
        TfmCheckVersion *f = openCheck(winDir() + "/ver/units.VER");
        ASSERT_NE(f, nullptr);
        answer(true);
        f->btCrVerFile->click();
        f->close();
        // The form that wrote the file is destroyed now, so that the checks below see only one
        // opened by the command.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    messages.clear();
    fm->ctx.declRunParam = true;
    fm->ctx.runParamType = "VERSION";
    fm->ctx.runParamValue1 = "d:\\ver\\units";
    fm->ctx.runParamValue2 = owner;
    fm->IzvediCeloSkripto();
    fm->tiCloseForm->stop();
    EXPECT_TRUE(fm->ctx.VersionOK);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->objectName().startsWith("fmCheckVersion"));

    // The file went to .COP: now it cannot be read; the form stays until a
    // person closes it.
    bool stayed = false;
    QTimer watch;
    // The run does not return while the form is open, so this timer plays the person from inside
    // it. It waits for the first message, so the form is closed only after the error was reported,
    // and notes that it was still visible then.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (messages.isEmpty())
            return;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName().startsWith("fmCheckVersion")) {
                stayed = true;
                w->close();
            }
    });
    watch.start(20);
    fm->IzvediCeloSkripto();
    watch.stop();
    fm->tiCloseForm->stop();
    EXPECT_TRUE(stayed);
    // The earlier match had set the flag to true, so this also shows that a failed run resets it.
    EXPECT_FALSE(fm->ctx.VersionOK);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("units.VER", Qt::CaseInsensitive)) << messages[0].toStdString();
}

} // namespace
} // namespace tavo::test
