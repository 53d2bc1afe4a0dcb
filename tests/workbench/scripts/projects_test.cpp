// Projects: folder aliases, adding files, compiling one or all files,
// searching the files, the rows' own rules, and the script generator, all
// through the form the main window's Project item opens.
#include "common/dialoghooks.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oraclequery.h"
#include "standin_database.h"
#include "tests/workbench/workbench_db.h"
#include "tests/workbench/workbench_env.h"
#include "workbench/scripts/crscript.h"
#include "workbench/plsql/editpl.h"
#include "workbench/scripts/projects.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <libpq-fe.h>

using tavo::workbench::TfmCreateScript;
using tavo::workbench::TfmEditPL;
using tavo::workbench::TfmProject;

namespace tavo::test {
namespace {

// Each test gets a fresh folder, a main window logged on as DARV and a second session in `other`.
// Rows and files are put in place behind the form's back, and results are read through other
// connections, so an expectation on stored data holds only if the form has really committed its
// work.
class ProjectsTest : public WorkbenchDbTest
{
protected:
    void SetUp() override
    {
        WorkbenchDbTest::SetUp();
        // A failed ASSERT in SetUp makes GoogleTest skip the test body but still run TearDown, so
        // TearDown has to cope with a setup that ended here.
        ASSERT_TRUE(files.isValid());
        root = files.path();
        logOn("DARV");
        other.LogOn("DARV", StandinDatabase::password("DARV"), db.alias());
    }
    void TearDown() override
    {
        // The hooks go first: the tests' lambdas capture locals by reference, and those are gone
        // by now. A form that asked for a file or a dialog while closing would otherwise call into
        // dead variables.
        common::setFileDialogHook({});
        common::setModalResponder({});
        closeAll<TfmEditPL>();
        closeAll<TfmProject>();
        // topLevelWidgets() returns a list of its own, so closing windows inside the loop does not
        // disturb the iteration. These tools are found by object name because the test does not
        // include their classes.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith("fmErrors") || w->objectName().startsWith("fmCheckVersion") ||
                w->objectName().startsWith("fmGrantAll"))
                w->close();
        // Runs the deletions that closing may have posted, so that such forms are gone before the
        // sessions below them log off.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        other.LogOff();
        WorkbenchDbTest::TearDown();
    }
    // Hidden forms are left out, so a form that was closed but not yet destroyed does not count as
    // open. The order of the result is not defined; callers must not take the first entry for the
    // oldest one.
    template <class T> static QList<T *> visible()
    {
        QList<T *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<T *>(w); f && f->isVisible())
                out << f;
        return out;
    }
    template <class T> static void closeAll()
    {
        for (T *f : visible<T>())
            f->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void row(const QString &project, const QString &type, int position, const QString &name, const QString &dir)
    {
        // The values are pasted into the statement unescaped, so they must not contain a single
        // quote. Backslashes are stored as they stand. The two-argument arg() calls fill their
        // places in one pass, which is why the number has a call of its own between them.
        superExec(QString("insert into tavo_util.tavo_pl (project, type, position, name, description, file_dir) "
                          "values ('%1', '%2', %3, '%4', 'd', '%5')")
                      .arg(project, type)
                      .arg(position)
                      .arg(name, dir));
    }
    // A source file under the test's folder (folder relative, "/" separated).
    void source(const QString &folder, const QString &file, const QByteArray &text)
    {
        // mkpath also creates missing parents and succeeds if the folder exists, so several files
        // can go into one folder. A failed ASSERT leaves only this helper; the calling test runs
        // on.
        ASSERT_TRUE(QDir().mkpath(root + '/' + folder));
        writeFile(root + '/' + folder + '/' + file, text);
    }
    // The broken form is correct in syntax but calls a routine that does not exist:
    // procedure("bad1", true) has the body no_such_routine_bad1(1). The object is therefore still
    // created, with status INVALID, which the tests can tell from a file that was never run.
    static QByteArray procedure(const QString &name, bool broken = false)
    {
        return ("create or replace procedure " + name + " is\r\nbegin\r\n  " +
                (broken ? "no_such_routine_" + name + "(1)" : QString("null")) + ";\r\nend;\r\n")
            .toUtf8();
    }
    // The aliases: #DRIVE is the test's folder, #LIB a folder below it.
    void aliases()
    {
        row("DIRECTORY", "ALL", -1000, "#DRIVE", root);
        // #LIB is defined by means of #DRIVE, so resolving it takes two steps: #LIB gives
        // #DRIVE\PROJ\LIB, and that gives the test's folder followed by \PROJ\LIB.
        row("DIRECTORY", "ALL", -1000, "#LIB", "#DRIVE\\PROJ\\LIB");
    }

    TfmProject &openProject(const QString &project, const QString &type)
    {
        // The form picks up its project and type from the context as it opens, so both must be set
        // before the action is triggered.
        fm->ctx.CurrentActiveProject = project;
        fm->ctx.CurrentActiveType = type;
        // The forms already open are noted first, so that the new one can be told from them. The
        // returned reference is good only until that form is closed and deleted.
        const QList<TfmProject *> before = visible<TfmProject>();
        fm->action("Project1")->trigger();
        for (TfmProject *f : visible<TfmProject>())
            if (!before.contains(f))
                return *f;
        throw std::runtime_error("no project form");
    }
    // Makes a row of the grid current, as a click on it does.
    static void selectRow(TfmProject &f, int rowNo)
    {
        QTableView *g = f.dbgProject;
        int column = 0;
        // A hidden column has no visible rectangle to click in, so the first shown one is used.
        // The grid must have at least one.
        while (g->isColumnHidden(column))
            ++column;
        const QModelIndex at = g->model()->index(rowNo, column);
        // The row has to be inside the viewport before its rectangle is taken, or the click would
        // land outside the grid's visible part.
        g->scrollTo(at);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
    }
    // What another session sees: the first column of every row, ";" between.
    QString stored(const QString &sql)
    {
        // A new connection for each call sees committed data only, so an edit still cached in the
        // form or held in an open transaction does not show up here.
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(db.superConninfo().c_str()), &PQfinish);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
        // The server's error text is returned in place of the rows, so a failed query shows its
        // reason in the comparison that fails. An empty result and a single NULL both come back as
        // an empty string.
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            return QString::fromUtf8(PQresultErrorMessage(r.get()));
        QStringList rows;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            rows << QString::fromUtf8(PQgetvalue(r.get(), i, 0));
        return rows.join(';');
    }
    QString status(const QString &unit)
    {
        // The name is compared as it is, so `unit` must be given in upper case. A unit that was
        // never created yields "<no row>".
        return value(other, "select status from all_objects where owner = 'DARV' and object_name = '" + unit + "'");
    }
    void answer(common::TMsgDlgBtn button)
    {
        // Stays installed until another responder replaces it. A message without the wanted button
        // is answered with OK, or else rejected, so that no box stays open and blocks the test.
        common::setMessageResponder([this, button](common::TMessageForm &f) {
            messages << f.message()->text();
            if (QPushButton *b = f.button(button))
                b->click();
            else if (QPushButton *ok = f.button(common::mbOK))
                ok->click();
            else
                f.reject();
        });
    }

    QTemporaryDir files{QDir::tempPath() + "/tvprjXXXXXX"};
    QString root;
    ora::TOracleSession other;
};

TEST_F(ProjectsTest, AliasesResolveAndFilesAreFoundWhateverTheirCase)
{
    aliases();
    // More aliases than the old table held: every one is kept.
    superExec("insert into tavo_util.tavo_pl (project, type, position, name, file_dir) "
              "select 'DIRECTORY', 'ALL', -1000, '#A' || g, 'C:\\A' || g from generate_series(1, 120) g");
    source("proj/lib", "p1.sql", "-- through the alias\r\n");
    // Where file names are case sensitive this is a second folder, differing from proj/lib only in
    // case and without p1.sql. Taking the first folder that matches in any case would therefore
    // miss the file.
    source("Proj/Lib", "unused.sql", "");
    row("P", "PROCEDURE", 1, "P1", "#lib");
    row("P", "PROCEDURE", 2, "P1", (root + "\\PROJ\\LIB").toUpper());
    TfmProject &f = openProject("P", "PROCEDURE");
    EXPECT_EQ(f.windowTitle(), "PROJECT  (DARV@" + fm->ctx.connServer + ")");
    // aliases() adds 2 rows and the insert above 120, which makes 122; the expected value is one
    // less than that number.
    EXPECT_EQ(f.dirStevec(), 121);

    const QString lib = (root + "\\PROJ\\LIB").toUpper();
    // Results come back in upper case, aliases match in any case, and an unknown alias is returned
    // as it was given.
    const struct
    {
        QString stored, real;
    } resolved[] = {
        {"#LIB", lib},
        {"#lib", lib},
        {"#A120", "C:\\A120"},
        {"#NONE", "#NONE"},
        {"c:\\src", "C:\\SRC"},
    };
    for (const auto &c : resolved)
        EXPECT_EQ(f.pretvoriDirektorij(c.stored), c.real) << c.stored.toStdString();
    // The way back accepts either kind of slash, any case and a trailing separator. Only a whole
    // folder is replaced by an alias: root/other lies below #DRIVE, yet it stays a full path and
    // is merely put in upper case.
    const struct
    {
        QString real, stored;
    } portable[] = {
        {root + "/Proj/Lib", "#LIB"},
        {root + "\\proj\\lib\\", "#LIB"},
        {"c:/a7", "#A7"},
        {root + "/other", (root + "/other").toUpper()},
        {"", ""},
    };
    for (const auto &c : portable)
        EXPECT_EQ(f.prenosniDirektorij(c.real), c.stored) << c.real.toStdString();
    // The last backslash is at index 11 counted from 0, so 12 is where the file name begins.
    // Without any separator the answer is -1, not 0.
    EXPECT_EQ(TfmProject::desnaPozicija("D:\\Proj\\Lib\\P1.sql"), 12);
    EXPECT_EQ(TfmProject::desnaPozicija("/a/b.sql"), 3);
    EXPECT_EQ(TfmProject::desnaPozicija("P1.sql"), -1);

    // Both rows name .../LIB/P1.SQL; the file on disk is .../lib/p1.sql.
    ASSERT_EQ(f.quTAVO_PL->RecordCount(), 2);
    for (int r = 0; r < 2; ++r) {
        selectRow(f, r);
        EXPECT_EQ(f.meFileCont->toPlainText(), "-- through the alias\n") << r;
        // activeFile keeps the upper-case name built from the row, even though the file that was
        // read has a lower-case name on disk.
        EXPECT_EQ(f.activeFile, lib + "\\P1.SQL");
    }
    // Moving clears the file's text; a row whose file is missing shows none.
    superExec("update tavo_util.tavo_pl set name = 'GONE' where position = 2");
    // The update above went past the form, so the rows must be read again; a change of the name
    // filter does that, and "%" lets every name through.
    f.edName->setText("%");
    // Row 0 is shown first so that there is text to lose. Otherwise an empty box on row 1 would
    // prove nothing.
    selectRow(f, 0);
    EXPECT_FALSE(f.meFileCont->toPlainText().isEmpty());
    selectRow(f, 1);
    EXPECT_TRUE(f.meFileCont->toPlainText().isEmpty());
}

TEST_F(ProjectsTest, AddingFilesStoresPortableRows)
{
    aliases();
    source("Proj/Lib", "A1.sql", procedure("a1"));
    source("Proj/Lib", "Second.sql", procedure("second"));
    fm->ctx.CurrentEditInitDir = root;
    int asked = 0;
    QString startFolder;
    // Stands in for the file dialog and returns two chosen files at once, separated by a line
    // feed.
    common::setFileDialogHook([&](const common::FileDialogRequest &r) {
        ++asked;
        startFolder = r.directory;
        return root + "/Proj/Lib/A1.sql\n" + root + "/Proj/Lib/Second.sql";
    });
    TfmProject &f = openProject("", "PROCEDURE");
    f.tbInsert->click();
    // Only the project is missing here, so only that part appears. The message is put together
    // from the missing parts; with the type missing too, it names both, as the Slovenian test
    // shows. The dialog must not open before this check, hence asked stays 0.
    EXPECT_EQ(messages, QStringList{"DEFINE ACTIVE PROJECT  "});
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(stored("select count(*) from tavo_util.tavo_pl where project <> 'DIRECTORY'"), "0");

    messages.clear();
    f.cbActiveProject->setEditText("newproj");
    EXPECT_EQ(f.cbActiveProject->currentText(), "NEWPROJ");
    EXPECT_EQ(fm->ctx.CurrentActiveProject, "NEWPROJ");
    f.tbInsert->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(startFolder, root);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // concat_ws skips NULLs, so a NULL comment_long would drop out of the string unseen; coalesce
    // turns it into "-". The rows show that the name loses its extension but keeps its case, and
    // that the folder is stored as #LIB.
    EXPECT_EQ(stored("select concat_ws(',', project, type, position, name, description, file_dir, "
                     "coalesce(comment_long, '-')) from tavo_util.tavo_pl where project = 'NEWPROJ' order by name"),
              "NEWPROJ,PROCEDURE,1,A1,desc,#LIB,-;NEWPROJ,PROCEDURE,1,Second,desc,#LIB,-");
    EXPECT_FALSE(f.quTAVO_PL->UpdatesPending());
}

TEST_F(ProjectsTest, RowsOfTheDirectoryAndTheGridsChanges)
{
    aliases();
    row("P", "PROCEDURE", 1, "R1", root + "/proj/lib");
    row("P", "PROCEDURE", 2, "R2", "C:\\X");
    // The type ALL does not filter: both rows are of type PROCEDURE and are still listed. An empty
    // type is different and lists no rows.
    TfmProject &f = openProject("P", "ALL");

    // "Find path" writes the row's folder back in its portable form.
    ASSERT_EQ(f.quTAVO_PL->RecordCount(), 2);
    selectRow(f, 0);
    EXPECT_TRUE(f.miFindPath->isEnabled());
    f.miFindPath->trigger();
    EXPECT_EQ(stored("select file_dir from tavo_util.tavo_pl where name = 'R1'"), "#LIB");

    // A NAME longer than its column: the server's refusal is shown, the
    // change stays pending and the other row keeps its values.
    messages.clear();
    // Grid columns and dataset fields are numbered separately, so the column of NAME is looked up
    // through the model instead of being assumed.
    const int nameColumn = f.dbgProject->model()->columnCount() > 0
                               ? static_cast<ora::TOracleDataModel *>(f.dbgProject->model())
                                     ->columnOfField(f.quTAVO_PL->FieldByName("NAME").Index())
                               : -1;
    ASSERT_GE(nameColumn, 0);
    ASSERT_TRUE(f.dbgProject->model()->setData(f.dbgProject->model()->index(0, nameColumn), QString(40, 'N')));
    // setData only changes the row in the grid; leaving the row is what sends it to the server and
    // brings the refusal.
    selectRow(f, 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ORA-")) << messages[0].toStdString();
    EXPECT_TRUE(f.quTAVO_PL->UpdatesPending());
    EXPECT_EQ(stored("select name || ':' || file_dir from tavo_util.tavo_pl where project = 'P' order by position"),
              "R1:#LIB;R2:C:\\X");
    // The refused name would otherwise stay pending and get in the way of the delete that follows.
    f.quTAVO_PL->CancelUpdates();

    // Deleting applies at once.
    f.quTAVO_PL->Last();
    f.tbDelete->click();
    EXPECT_EQ(stored("select count(*) from tavo_util.tavo_pl where project = 'P'"), "1");

    // In the project DIRECTORY the type is ALL, "Find path" does not apply,
    // and a new row is an alias.
    f.cbActiveProject->setEditText("DIRECTORY");
    EXPECT_EQ(f.cbType->currentText(), "ALL");
    EXPECT_EQ(fm->ctx.CurrentActiveType, "ALL");
    EXPECT_FALSE(f.miFindPath->isEnabled());
    f.quTAVO_PL->Insert();
    EXPECT_EQ(f.quTAVO_PL->FieldByName("POSITION").AsInteger(), -1000);
    f.quTAVO_PL->FieldByName("NAME").SetAsString("src");
    f.quTAVO_PL->FieldByName("FILE_DIR").SetAsString("d:\\sources\\src");
    // A position that does not fit is set on purpose. Posting puts it back to -1000, adds the
    // missing "#" to the name and turns the folder to upper case.
    f.quTAVO_PL->FieldByName("POSITION").SetAsInteger(5);
    f.quTAVO_PL->Post();
    EXPECT_EQ(stored("select concat_ws(',', project, type, position, file_dir) from tavo_util.tavo_pl "
                     "where name = '#src'"),
              "DIRECTORY,ALL,-1000,D:\\SOURCES\\SRC");
}

TEST_F(ProjectsTest, CompileAllStartsAtTheCurrentRowAndStopsAfterSixFailures)
{
    const QStringList names{"PJ_M100", "PJ_FIRST", "PJ_SECOND", "PJ_99", "PJ_100"};
    // The positions lie on both sides of the limits: 99 is still compiled in the run below, 100 is
    // not.
    const QList<int> positions{-100, 1, 1, 99, 100};
    for (int i = 0; i < names.size(); ++i) {
        source("src", names[i].toLower() + ".sql", procedure(names[i].toLower()));
        row("OK", "PROCEDURE", positions[i], names[i], root + "\\SRC");
    }
    TfmProject &f = openProject("OK", "");
    f.btCompileAll->click();
    EXPECT_EQ(messages, QStringList{"Choose Type"});
    messages.clear();
    f.cbType->setEditText("procedure");
    EXPECT_EQ(fm->ctx.CurrentActiveType, "PROCEDURE");
    ASSERT_EQ(f.quTAVO_PL->RecordCount(), 5);
    // Row 2, counted from 0, is PJ_SECOND. The run takes it and PJ_99; PJ_M100 and PJ_FIRST come
    // before the starting row, and PJ_100 is left out although it comes after it.
    selectRow(f, 2);
    f.btCompileAll->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    for (const QString &n : names)
        EXPECT_EQ(status(n), n == "PJ_SECOND" || n == "PJ_99" ? "VALID" : "<no row>") << n.toStdString();
    // An editor stays open only for a file that failed.
    EXPECT_TRUE(visible<TfmEditPL>().isEmpty());

    // Seven broken files: six fail, each opened in an editor with its
    // errors, the seventh is not tried.
    for (int i = 1; i <= 7; ++i) {
        source("bad", QString("bad%1.sql").arg(i), procedure(QString("bad%1").arg(i), true));
        row("BAD", "PROCEDURE", i, QString("BAD%1").arg(i), root + "\\BAD");
    }
    f.cbActiveProject->setEditText("BAD");
    // No row is selected after the change of project, so the run starts at the first one, BAD1.
    f.btCompileAll->click();
    ASSERT_EQ(messages.size(), 1);
    // The failed files come in one message, parted by carriage returns; empty parts are dropped so
    // that a trailing one does not count as a seventh entry.
    QStringList listed = messages[0].split('\r', Qt::SkipEmptyParts);
    ASSERT_EQ(listed.size(), 6);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_TRUE(listed[i - 1].endsWith(QString("\\BAD%1.SQL").arg(i))) << listed[i - 1].toStdString();
        EXPECT_EQ(status(QString("BAD%1").arg(i)), "INVALID");
    }
    EXPECT_EQ(status("BAD7"), "<no row>");
    const QList<TfmEditPL *> editors = visible<TfmEditPL>();
    ASSERT_EQ(editors.size(), 6);
    for (TfmEditPL *e : editors) {
        EXPECT_EQ(e->edStatus->text(), "NOK");
        EXPECT_GT(e->stNapak, 0);
    }
    // The six editors must be gone here, or the check for open editors at the end of the test
    // would find them.
    closeAll<TfmEditPL>();

    // A file that cannot be read: named in a message, and the run stops.
    messages.clear();
    row("MISS", "PROCEDURE", 1, "PJ_ABSENT", root + "\\SRC");
    row("MISS", "PROCEDURE", 2, "PJ_AFTER", root + "\\SRC");
    source("src", "pj_after.sql", procedure("pj_after"));
    f.cbActiveProject->setEditText("MISS");
    f.btCompileAll->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("PJ_ABSENT.SQL")) << messages[0].toStdString();
    // PJ_AFTER would compile, so its absence shows that the run ended at the unreadable file. The
    // allowance of six failures is for files that compile with errors, not for this case.
    EXPECT_EQ(status("PJ_AFTER"), "<no row>");
    EXPECT_TRUE(visible<TfmEditPL>().isEmpty());
}

TEST_F(ProjectsTest, CompileCurrentScriptOpensCompilesAndCloses)
{
    source("src", "pj_clean.sql", procedure("pj_clean"));
    row("ONE", "PROCEDURE", 1, "PJ_CLEAN", root + "\\SRC");
    TfmProject &f = openProject("ONE", "PROCEDURE");
    f.tbCompile->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(visible<TfmEditPL>().isEmpty());
    EXPECT_EQ(status("PJ_CLEAN"), "VALID");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // The tools beside the project, and Exit.
    const struct
    {
        QToolButton *button;
        const char *form;
    } tools[] = {{f.tbErrors, "fmErrors"}, {f.tbGrants, "fmGrantAll"}, {f.tbCheckVersion, "fmCheckVersion"}};
    // The tools are left open; TearDown closes them by the same name prefixes.
    for (const auto &t : tools) {
        t.button->click();
        bool shown = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            shown = shown || (w->isVisible() && w->objectName().startsWith(t.form));
        EXPECT_TRUE(shown) << t.form;
    }
    messages.clear();

    // Edit/Compile only opens the file.
    f.tbEdit->click();
    const QList<TfmEditPL *> editors = visible<TfmEditPL>();
    ASSERT_EQ(editors.size(), 1);
    EXPECT_EQ(editors[0]->windowTitle(), (root + "\\SRC\\PJ_CLEAN.SQL").toUpper());
    // editorText() keeps the file's CR LF line ends, whereas toPlainText() of the project's file
    // box gives plain line feeds.
    EXPECT_EQ(editors[0]->editorText(), QString::fromUtf8(procedure("pj_clean")));
    // The QPointer turns null when the form is destroyed. `f` would dangle then and must not be
    // used after Exit.
    const QPointer<TfmProject> form(&f);
    f.tbExit->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_F(ProjectsTest, SearchAsksPerFileAndWaitsForTheEditor)
{
    source("s", "s1.sql", "-- has the Needle\r\n");
    source("s", "s2.sql", "-- nothing here\r\n");
    source("s", "s3.sql", "-- NEEDLE again\r\n");
    source("s", "s4.sql", "-- needle once more\r\n");
    for (int i = 1; i <= 4; ++i)
        row("S", "PROCEDURE", i, QString("S%1").arg(i), root + "\\S");
    TfmProject &f = openProject("S", "PROCEDURE");
    QTest::keyClicks(f.edSearch, "needle");
    EXPECT_EQ(f.edSearch->text(), "NEEDLE");

    int questionsWhenClosed = -1;
    QPointer<TfmEditPL> opened;
    // The first question is answered Yes and the second Cancel. S2 lacks the word and is never
    // asked about, and S4 has it but lies behind the Cancel, which leaves S1 and S3.
    common::setMessageResponder([&](common::TMessageForm &m) {
        messages << m.message()->text();
        if (messages.size() == 1) {
            // Yes: the search goes on only when the editor has closed.
            QTimer::singleShot(0, [&] {
                const QList<TfmEditPL *> editors = visible<TfmEditPL>();
                if (editors.size() == 1) {
                    opened = editors[0];
                    questionsWhenClosed = int(messages.size());
                    editors[0]->close();
                }
            });
            m.button(common::mbYes)->click();
        } else {
            m.button(common::mbCancel)->click();
        }
    });
    f.BitBtn1->click();
    EXPECT_EQ(messages, QStringList({"EDIT : S1", "EDIT : S3"}));
    EXPECT_EQ(questionsWhenClosed, 1);
    EXPECT_TRUE(f.nadaljuj);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(opened.isNull());
    EXPECT_TRUE(visible<TfmEditPL>().isEmpty());

    // A file that cannot be read stops the search.
    answer(common::mbNo);
    messages.clear();
    QFile::remove(root + "/s/s2.sql");
    f.BitBtn1->click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], "EDIT : S1");
    EXPECT_TRUE(messages[1].contains("S2.SQL")) << messages[1].toStdString();
}

TEST_F(ProjectsTest, GeneratedScriptJoinsTheFilesWithSlashLines)
{
    source("g", "g1.sql", "line a\r\nline b\r\n");
    source("g", "g2.sql", "x \xe8\r\ny");   // Windows-1250, no final line break
    source("g", "g3.sql", "far away\r\n");
    row("GEN", "PROCEDURE", 1, "G1", root + "\\G");
    row("GEN", "PROCEDURE", 2, "G2", root + "\\G");
    row("GEN", "PROCEDURE", 150, "G3", root + "\\G");
    ASSERT_TRUE(QDir().mkpath(root + "/out/Q.SQL"));   // a folder where the file would go
    TfmProject &f = openProject("GEN", "PROCEDURE");

    QString text;
    // Runs in place of the user once the dialog is opened. The cast holds because the script
    // dialog is the only one opened while this responder is set.
    common::setModalResponder([&](QDialog &d) {
        auto &g = static_cast<TfmCreateScript &>(d);
        EXPECT_EQ(g.windowTitle(), "CREATE SCRIPT");
        text = g.meCreate->toPlainText();
        g.dlScript->setCurrentIndex(g.dirModel->index(root + "/out"));
        // The dialog stays open after each Create, so one visit covers three cases: no name, a
        // name that can be written, and Q, which fails because a folder named Q.SQL is in the way.
        g.btCreate->click();
        g.edName->setText("P");
        g.btCreate->click();
        g.edName->setText("Q");
        g.btCreate->click();
        g.btClose->click();
    });
    f.tbGenerate->click();
    // G1 ends with a line break and gets no blank line before its slash; G2 has none, so one is
    // added. G3, at position 150, is left out.
    EXPECT_EQ(text, QString::fromUtf8("line a\nline b\n/\nx č\ny\n/"));
    ASSERT_EQ(messages.size(), 3) << messages.join('|').toStdString();
    EXPECT_EQ(messages[0], "DEFINE SCRIPT NAME!");
    EXPECT_EQ(messages[1], "SCRIPT IS PREPARED");
    EXPECT_TRUE(messages[2].startsWith(root + "/out/Q.SQL")) << messages[2].toStdString();
    QFile written(root + "/out/P.SQL");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file is written back in Windows-1250 with CR LF line ends, so č is again the byte e8. It
    // also ends with a line break after the last slash, which the text box does not show.
    EXPECT_EQ(written.readAll(), QByteArray("line a\r\nline b\r\n/\r\nx \xe8\r\ny\r\n/\r\n"));

    // A file that cannot be read ends the text with what came before it.
    QFile::remove(root + "/g/g2.sql");
    messages.clear();
    common::setModalResponder([&](QDialog &d) { text = static_cast<TfmCreateScript &>(d).meCreate->toPlainText(); });
    f.tbGenerate->click();
    EXPECT_EQ(text, "line a\nline b\n/");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("G2.SQL")) << messages[0].toStdString();

    // Without a type: packages, functions, procedures, triggers, then the
    // rest, each file once; the grid is left on the last pass.
    superExec("delete from tavo_util.tavo_pl where project = 'GEN'");
    // Neither the list nor the positions 1 to 5 follow the expected order, so the order of the
    // script can come only from the types.
    const QList<QPair<QString, QString>> typed{
        {"T1", "TRIGGER"}, {"R1", "ALL"}, {"PR1", "PROCEDURE"}, {"PK1", "PACKAGE"}, {"F1", "FUNCTION"}};
    for (int i = 0; i < typed.size(); ++i) {
        source("g", typed[i].first.toLower() + ".sql", typed[i].first.toUtf8());
        row("GEN", typed[i].second, i + 1, typed[i].first, root + "\\G");
    }
    f.cbType->setEditText("");
    EXPECT_EQ(f.quTAVO_PL->RecordCount(), 0);
    messages.clear();
    // The responder set for the previous case is still installed and fills `text` again.
    f.tbGenerate->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(text, "PK1\n/\nF1\n/\nPR1\n/\nT1\n/\nR1\n/");
    EXPECT_EQ(f.quTAVO_PL->RecordCount(), 5);
}

TEST_F(ProjectsTest, SlovenianTexts)
{
    // The language must be set before the form is opened, since the title and hints checked here
    // are those it opens with.
    fm->ctx.currLanguage = "SLO";
    TfmProject &f = openProject("", "");
    EXPECT_EQ(f.windowTitle(), "PROJEKTI");
    EXPECT_EQ(f.tbInsert->toolTip(), "Dodaj v projekt");
    f.tbInsert->click();
    EXPECT_EQ(messages, QStringList{"DEFINIRAJ AKTIVNI PROJEKT  AKTIVNI TIP  "});
}

} // namespace
} // namespace tavo::test
