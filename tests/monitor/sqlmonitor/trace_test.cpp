// The trace form from the session page's "&Analiziraj": the process's trace
// file found by the id in its header, tkprof's command line and report, and
// emptying or deleting the file; the sort form from the trace form.
#include "tests/monitor/monitor_fixture.h"

#include "common/dialoghooks.h"
#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/sqlmonitor/sistem.h"
#include "monitor/sqlmonitor/tkprof.h"
#include "monitor/sqlmonitor/tkpsort.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace tavo;
using namespace tavo::test;
using monitor::TfmSistem;
using monitor::TfmTrace;

namespace {

// The first "id:" of this text sits in "Unix process pid: ", with the pid right behind it, inside
// the twenty characters the form's search looks at. The pid in the path on the first line comes
// earlier and so does not count. For "123" the characters after "id:" begin " 123, image:". The
// text ends with the process line, so a test can append trace lines to it and later compare the
// kept header byte for byte.
QByteArray header(const QString &pid)
{
    return ("/u01/app/oracle/admin/tavo/udump/tavo_ora_" + pid.toLatin1()
            + ".trc\nOracle8 Enterprise Edition Release 8.0.5.0.0 - Production\nORACLE_HOME = /u01/app/oracle\n"
              "System name:\tLinux\nInstance name: tavo\nRedo thread mounted by this instance: 1\n"
              "Oracle process number: 9\nUnix process pid: "
            + pid.toLatin1() + ", image: postgres\n");
}

// Drives the session page and its trace form through their own widgets. The tests change ctx while
// the forms exist and expect the next activation or click to follow the change, so ctx has to
// outlive fm; declared before it, it is destroyed after it.
class TraceTest : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        logOn(ctx.osOracle, "SYSTEM");
        ASSERT_TRUE(QDir().mkpath(traceDir()));
        ctx.currTraceDir = traceDir();
        fm = std::make_unique<TfmSistem>(ctx);
        // selectRow clicks a row by its position on the screen, so the window must be shown and be
        // large enough to have the wanted session row in view.
        fm->resize(1200, 900);
        fm->show();
    }
    void TearDown() override
    {
        // The form works on ctx's session and the base's database, so it goes before the base
        // takes its own set-up down.
        fm.reset();
        MonitorTest::TearDown();
    }
    QString traceDir() const { return m_root.path() + QStringLiteral("/udump"); }
    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = traceDir() + u'/' + name;
        QFile f(path);
        // Truncate lets a test replace a file under the same path, as the m.trc and t.trc tests
        // do. The file closes when f goes out of scope, so the bytes are on disk before the form
        // looks for them.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        // The marker tells a file that cannot be opened from one that is empty; a comparison with
        // expected bytes then fails visibly.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // The session list's row of sid, or -1.
    int rowOf(int sid)
    {
        // Connections opened by a test are newer than the form shown in SetUp, so the page is
        // activated again before its list is searched.
        fm->FormActivate();
        ora::TOracleDataSet &list = *fm->quSession;
        // BufferCount covers the fetched records, so the whole list is fetched first; otherwise a
        // session further down could be missed.
        list.QueryAllRecords();
        const int f = list.FieldByName("SID").Index();
        int row = -1;
        for (int r = 0; r < list.BufferCount(); ++r)
            if (list.BufferText(r, f) == QString::number(sid))
                row = r;
        // A missing session fails the test here, but -1 is still returned, as EXPECT does not
        // leave the method.
        EXPECT_GE(row, 0);
        return row;
    }
    void selectRow(int row)
    {
        fm->FormActivate();
        // The click goes to the centre of the row's first cell, in the viewport's coordinates,
        // which is what visualRect returns. It makes the row current the way a user would.
        const QRect r = fm->dbgSession->visualRect(fm->dsSession->index(row, 0));
        QTest::mouseClick(fm->dbgSession->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    // The trace form for the session row of sid, opened by the page's button.
    TfmTrace *analyse(int sid) { return analyseRow(rowOf(sid)); }
    TfmTrace *analyseRow(int row)
    {
        selectRow(row);
        fm->btAnaliziraj->click();
        // Null when the click created no trace form, hence the ASSERT_TRUE after the calls. Once a
        // form exists, later calls return the same one, because the page keeps a single trace
        // window.
        return fm->findChild<TfmTrace *>();
    }

    monitor::MonitorContext ctx;
    std::unique_ptr<TfmSistem> fm;
    // Collects the texts of the message boxes and answers their questions with Yes, unless a test
    // sets another answer.
    MessageLog messages{common::mbYes};
};

TEST_F(TraceTest, AnalizirajFindsTheSessionsFileByTheIdInItsHeader)
{
    // A real second server session, so that the list has a row whose process id the test knows.
    // The session's SID and its process id are the same number here, which is why pid() serves for
    // both.
    Pg other(db.conninfo("DARV", StandinDatabase::password("DARV").toUpper()));
    ASSERT_TRUE(other.ok()) << other.error();
    const QString pid = QString::number(other.pid());
    const QString file = write("tavo_ora_" + pid + ".trc", header(pid) + "*** SESSION ID:(9.3) 2026.12.18\n");
    // A second trace file with another process id: the search must leave it alone and report no
    // ambiguity.
    write("tavo_ora_1.trc", header("1"));

    TfmTrace *tr = analyse(other.pid());
    ASSERT_TRUE(tr);
    EXPECT_TRUE(tr->isVisible());
    EXPECT_TRUE(tr->isWindow());
    EXPECT_EQ(tr->windowTitle(), "TkProf pregled");
    EXPECT_EQ(tr->edPid->text(), pid);
    EXPECT_EQ(tr->edTraceDIR->text(), traceDir());
    EXPECT_EQ(tr->edTraceFile->text(), "tavo_ora_" + pid + ".trc");
    EXPECT_FALSE(tr->cbAll->isChecked());
    // currTraceFile holds the full path, while the edit field above shows the bare file name.
    EXPECT_EQ(tr->currTraceFile, file);
    EXPECT_TRUE(tr->wrTrace->toPlainText().contains("*** SESSION ID:(9.3)"));
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();

    // Closing hides it; the next analysis brings the same window back.
    tr->btZapri->click();
    EXPECT_FALSE(tr->isVisible());
    EXPECT_EQ(analyse(other.pid()), tr);
    EXPECT_TRUE(tr->isVisible());
    // The count proves that the second analysis reused the hidden window; comparing the pointers
    // alone would not rule out an additional child.
    EXPECT_EQ(fm->findChildren<TfmTrace *>().size(), 1);

    // Without a folder in the settings, the server's user_dump_dest.
    ctx.currTraceDir.clear();
    ora::TOracleQuery q;
    q.SetSession(&ctx.osOracle);
    q.SetSQL("select value from v$parameter where name='user_dump_dest'");
    q.Execute();
    const QString dest = q.FieldAsString(0);
    messages.texts.clear();
    tr->FormActivate();
    EXPECT_EQ(tr->edTraceDIR->text(), dest);
}

// Each pid is searched in files that differ in one respect: a.trc and b.trc are plain headers,
// c.trc has no "id:", and in d.trc the letters "id" are bytes 4094 and 4095 with the colon at
// 4096, so a search that reads 4096 bytes at a time must join two reads to see it.
TEST_F(TraceTest, SearchMatchesThePidInTheTwentyCharactersAfterTheFirstId)
{
    write("a.trc", header("123"));
    write("b.trc", header("45"));
    // The process id further on, but no "id:" at all: never a match.
    write("c.trc", "Unix process 12\n" + QByteArray(5000, 'x') + "12\n");
    // The first "id:" beyond the first read, cut by it.
    write("d.trc", QByteArray(4094, 'y') + "id: 777, image: x\n");
    // The same header as b.trc under another extension. Case "45" still yields b.trc without a
    // message, which shows that e.txt is no candidate; as one it would make two matches.
    write("e.txt", header("45"));
    // Which session row opens the form does not matter here, as the loop puts its own value into
    // tracePid.
    TfmTrace *tr = analyseRow(0);
    ASSERT_TRUE(tr);
    const struct
    {
        const char *pid;
        const char *file; // empty: none taken
        // Whether the "all files" box is checked after the search: it is when no single file was
        // found, leaving the choice to the user.
        bool all;
        const char *message;
    } cases[] = {
        {"12", "a.trc", false, ""},
        {"45", "b.trc", false, ""},
        {"777", "d.trc", false, ""},
        {"99", "", true, ""},
        {"", "", true, ""},   // no process id names no file
        {"  ", "", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pid);
        messages.texts.clear();
        // The result of the case before is wiped first, so that a search which changes nothing
        // cannot pass on old values.
        tr->edTraceFile->clear();
        tr->cbAll->setChecked(false);
        tr->tracePid = c.pid;
        // Activation repeats the search with the current tracePid, without going through the
        // session list again.
        tr->FormActivate();
        EXPECT_EQ(tr->edTraceFile->text(), c.file);
        EXPECT_EQ(tr->cbAll->isChecked(), c.all);
        EXPECT_EQ(messages.texts.join("|"), c.message);
    }
    // A second header naming 1234 also holds 12.
    write("f.trc", header("1234"));
    messages.texts.clear();
    tr->cbAll->setChecked(false);
    tr->tracePid = "12";
    tr->FormActivate();
    EXPECT_TRUE(tr->cbAll->isChecked());
    EXPECT_EQ(messages.texts, QStringList{"Obstaja več TRACE datotek za vnešeni PID:  \n\nA.TRC, F.TRC"});

    // "Vse trace dat." checked: the open dialog picks the file.
    QString askedIn;
    // The hook answers in place of the file dialog and records the folder it was asked to open in.
    // It refers to local variables, so the former hook is put back right after the click.
    const common::FileDialogHook old = common::setFileDialogHook([&](const common::FileDialogRequest &r) {
        askedIn = r.directory;
        return traceDir() + "/b.trc";
    });
    tr->btOdpri->click();
    common::setFileDialogHook(old);
    EXPECT_EQ(askedIn, traceDir());
    EXPECT_EQ(tr->currTraceFile, traceDir() + "/b.trc");
    EXPECT_TRUE(tr->wrTrace->toPlainText().contains("pid: 45,"));

    // A folder that is not there: the system's message, the form stays.
    messages.texts.clear();
    // The folder is set in the settings and the box is unchecked, so activation searches again and
    // meets the missing folder.
    ctx.currTraceDir = traceDir() + "/none";
    tr->cbAll->setChecked(false);
    tr->FormActivate();
    EXPECT_EQ(messages.texts, QStringList{traceDir() + "/none: No such file or directory"});
    EXPECT_TRUE(tr->isVisible());
}

// tkprof that cannot run says beside its message which file or program is
// missing; without a trace file it is not started at all.
TEST_F(TraceTest, TkprofSaysWhichFileOrProgramIsMissing)
{
    const QString trc = write("m.trc", header("4244"));
    const QString failed = "napaka pri izvrševanju programa TKPROF !";
    // Despite its name, currTkprofDir takes the path of the report file, not of a folder.
    ctx.currTkprofDir = m_root.path() + "/report.prf";
    // A program that succeeds and does nothing: the messages of the first two cases therefore
    // cannot come from a program that failed.
    ctx.currTkprofEXE = "true";
    TfmTrace *tr = analyseRow(0);
    ASSERT_TRUE(tr);
    ASSERT_TRUE(tr->currTraceFile.isEmpty());
    const struct
    {
        const char *label;
        // The steps run in table order and build on each other. The second case makes m.trc the
        // current file and removes it; the third writes it again under the same path, so that only
        // the program is missing.
        std::function<void()> arrange;
        QString message;
    } cases[] = {
        {"no file chosen", [] {}, failed + "\nTrace datoteka ni izbrana."},
        {"file chosen, then gone",
         [&] {
             tr->cbAll->setChecked(false);
             tr->tracePid = "4244";
             tr->FormActivate();
             ASSERT_EQ(tr->currTraceFile, trc);
             ASSERT_TRUE(QFile::remove(trc));
         },
         failed + "\nTrace datoteka " + trc + " ne obstaja."},
        {"no program",
         [&] {
             write("m.trc", header("4244"));
             ctx.currTkprofEXE = m_root.path() + "/no-tkprof";
         },
         failed + "\nNe morem štartati procesa. (" + m_root.path() + "/no-tkprof)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        c.arrange();
        // The marker shows whether the pane was touched: after a failed run it must still hold
        // what it held before.
        tr->wrTrace->setPlainText("<kept>");
        messages.texts.clear();
        tr->btTkprof->click();
        EXPECT_EQ(messages.texts, QStringList{c.message});
        EXPECT_EQ(tr->wrTrace->toPlainText(), "<kept>");
    }
}

// A shell script takes the place of tkprof. It notes its arguments one per line, writes fixed
// texts into the report and record files, and ends with the exit code found in a file. The table
// then checks what the form passes for each setting and which of the two files it shows.
TEST_F(TraceTest, TkprofCommandLineAndReport)
{
    write("s.trc", header("4242"));
    const QString out = m_root.path() + "/report.prf";
    const QString rec = m_root.path() + "/record.sql";
    const QString argsFile = m_root.path() + "/args";
    const QString codeFile = m_root.path() + "/code";
    const QString stub = m_root.path() + "/tkprof.sh";
    {
        // The block closes the script before it is run; Linux refuses to execute a file that is
        // still open for writing.
        QFile f(stub);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + argsFile.toUtf8()
                 + "'\necho report > '" + out.toUtf8() + "'\necho 'select 1 from dual;' > '" + rec.toUtf8()
                 + "'\nexit $(cat '" + codeFile.toUtf8() + "')\n"));
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    ctx.currTkprofEXE = stub;
    ctx.currTkprofDir = out;
    ctx.currTkprofRecord = rec;
    // These three make up the explain argument: U, P and ALIAS become "explain=U/P@ALIAS".
    ctx.currUser = "U";
    ctx.currPassword = "P";
    ctx.currServer = "ALIAS";
    TfmTrace *tr = analyseRow(0);
    ASSERT_TRUE(tr);
    // The row's process has no file here, so the search left "Vse trace dat." checked.
    EXPECT_TRUE(tr->cbAll->isChecked());
    tr->cbAll->setChecked(false);
    tr->tracePid = "4242";
    tr->FormActivate();
    const QString trc = traceDir() + "/s.trc";
    ASSERT_EQ(tr->currTraceFile, trc);

    const struct
    {
        // "ALL" adds no print argument, "25" adds "print=25", and "abc" is refused before anything
        // starts. The sort list is taken from the settings, not typed into the form.
        const char *print, *sort;
        // States of the form's boxes. With record on, neither explain nor sort is passed and the
        // pane shows the recorded statements. sys and agregate work the other way round: an
        // argument, "sys=no" or "aggregate=no", appears when the box is not checked.
        bool explain, record, sys, agregate;
        // Exit code of the script. With 3 the arguments are passed and a report is written, yet
        // the form reports the failure and leaves the pane alone.
        int code;
        QStringList args; // empty: nothing ran
        const char *message, *pane;
    } cases[] = {
        {"ALL", "", false, false, true, true, 0, {trc, out}, "", "report"},
        {"25", "", false, false, true, true, 0, {trc, out, "print=25"}, "", "report"},
        {"abc", "", false, false, true, true, 0, {}, "Vtipkaj številko ali izberi VSE", "<kept>"},
        {"ALL", "PRSCPU,EXECPU", true, true, true, true, 0, {trc, out, "record=" + rec}, "", "select 1 from dual;"},
        {"ALL", "PRSCPU,EXECPU", true, false, true, true, 0,
         {trc, out, "explain=U/P@ALIAS", "sort=(PRSCPU,EXECPU)"}, "", "report"},
        {"ALL", "", false, false, false, false, 0, {trc, out, "sys=no", "aggregate=no"}, "", "report"},
        {"ALL", "", false, false, true, true, 3, {trc, out}, "napaka pri izvrševanju programa TKPROF !", "<kept>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.print) + " " + c.sort + " " + std::to_string(c.code));
        // Without this, arguments left by the case before would look like a run in the case where
        // nothing may start.
        QFile::remove(argsFile);
        QFile code(codeFile);
        ASSERT_TRUE(code.open(QIODevice::WriteOnly | QIODevice::Truncate));
        code.write(QByteArray::number(c.code));
        // Closing flushes the number; the script reads the file while code is still in scope.
        code.close();
        ctx.currTkprofSort = c.sort;
        tr->edPrint->setText(c.print);
        tr->cbExplain->setChecked(c.explain);
        tr->cbRecord->setChecked(c.record);
        tr->cbSys->setChecked(c.sys);
        tr->cbAgregate->setChecked(c.agregate);
        tr->wrTrace->setPlainText("<kept>");
        messages.texts.clear();
        tr->btTkprof->click();
        EXPECT_EQ(messages.texts.join("|"), c.message);
        if (c.args.isEmpty())
            EXPECT_FALSE(QFile::exists(argsFile));
        else
            EXPECT_EQ(QString::fromUtf8(read(argsFile)).split('\n', Qt::SkipEmptyParts), c.args);
        // Trimmed because echo ends its text with a newline.
        EXPECT_EQ(tr->wrTrace->toPlainText().trimmed(), c.pane);
    }
}

// A session that ended after the list was read has no process id left: no
// trace file is its own, and "Briši" reaches none, neither another
// process's file nor the one shown for the session analysed before.
TEST_F(TraceTest, ASessionThatEndedFindsNoFileAndBrisiTouchesNone)
{
    Pg live(db.conninfo("DARV", StandinDatabase::password("DARV").toUpper()));
    Pg gone(db.conninfo("DARV", StandinDatabase::password("DARV").toUpper()));
    ASSERT_TRUE(live.ok() && gone.ok());
    const QString pid = QString::number(live.pid());
    const QString liveFile = write("tavo_ora_" + pid + ".trc", header(pid) + "PARSING IN CURSOR #1\n");
    const QString otherFile = write("tavo_ora_1.trc", header("1") + "PARSING IN CURSOR #2\n");
    // Analysing the live session first gives the form a current file, so the test can show that it
    // is dropped when the next analysis finds none.
    TfmTrace *tr = analyse(live.pid());
    ASSERT_TRUE(tr);
    ASSERT_EQ(tr->currTraceFile, liveFile);

    // The row is chosen while the session is still alive; the page is not activated again
    // afterwards, so the list keeps a row whose process is gone.
    selectRow(rowOf(gone.pid()));
    Pg super(db.superConninfo());
    // The second argument makes the server wait up to 10000 ms for the process to end, and "t"
    // confirms it, so the click cannot come too early.
    ASSERT_EQ(super.value("select pg_terminate_backend($1::int, 10000)", {std::to_string(gone.pid())}), "t");
    messages.texts.clear();
    fm->btAnaliziraj->click();
    EXPECT_EQ(tr->edPid->text(), "");
    EXPECT_EQ(tr->edTraceFile->text(), "");
    EXPECT_TRUE(tr->cbAll->isChecked());
    EXPECT_EQ(tr->currTraceFile, "");
    EXPECT_EQ(tr->wrTrace->toPlainText(), "");
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();

    const QByteArray liveText = read(liveFile), otherText = read(otherFile);
    // The version decides what the button does: "8" empties the file, "I" deletes it. Questions
    // are answered with Yes here, so it is the missing current file that keeps both files intact,
    // not a refusal.
    for (const char *version : {"8", "I"}) {
        SCOPED_TRACE(version);
        ctx.oracleVersionDod = version;
        tr->btBrisi->click();
        EXPECT_EQ(read(liveFile), liveText);
        EXPECT_EQ(read(otherFile), otherText);
    }
}

TEST_F(TraceTest, EmptyingKeepsTheHeaderAndDeletingRemovesTheFile)
{
    const QByteArray head = header("4243");
    const QString file = write("t.trc", head + "*** SESSION ID:(9.3) 2026.12.18\nPARSING IN CURSOR #1\n");
    TfmTrace *tr = analyseRow(0);
    ASSERT_TRUE(tr);
    tr->cbAll->setChecked(false);
    tr->tracePid = "4243";
    tr->FormActivate();
    ASSERT_EQ(tr->currTraceFile, file);

    ctx.oracleVersionDod = "8";
    // First answered No: the question is asked and the file stays as it was.
    messages.answer = common::mbNo;
    tr->btBrisi->click();
    EXPECT_EQ(messages.texts, QStringList{"Izprazni Trace datoteko (obdrži glavo)?"});
    EXPECT_TRUE(read(file).endsWith("PARSING IN CURSOR #1\n"));
    messages.answer = common::mbYes;
    tr->btBrisi->click();
    // After the header come CR, LF and a zero byte. The length is given because a plain literal
    // would end at the zero byte.
    EXPECT_EQ(read(file), head + QByteArray("\r\n\0", 3));
    EXPECT_FALSE(tr->wrTrace->toPlainText().contains("SESSION ID"));

    // Without a line naming the process, the pane is written as it is.
    write("t.trc", "no header here\n");
    // Neither the file nor the pane has a process line now, so there is no header to cut at and
    // the pane's text replaces the file's.
    tr->wrTrace->setPlainText("pane text");
    tr->btBrisi->click();
    EXPECT_EQ(read(file), "pane text");

    ctx.oracleVersionDod = "I";
    messages.texts.clear();
    tr->btBrisi->click();
    EXPECT_EQ(messages.texts, QStringList{"Briši Trace datoteko ?"});
    EXPECT_FALSE(QFile::exists(file));
    messages.texts.clear();
    // The file is already gone, but the path is still current: the question comes again, followed
    // by the failure.
    tr->btBrisi->click();
    EXPECT_EQ(messages.texts, (QStringList{"Briši Trace datoteko ?", "Delete failed!"}));
}

TEST_F(TraceTest, SortButtonStoresTheListInTheMainWindowAndTheForm)
{
    TfmTrace *tr = analyseRow(0);
    ASSERT_TRUE(tr);
    ctx.currTkprofSort = "EXECNT";
    tr->FormActivate();
    EXPECT_EQ(tr->edSort->text(), "EXECNT");
    // Closing without saving comes first, as it must leave "EXECNT" for the second round. The
    // other way round, the sort form would open with "EXECNT,FCHROW" and the check inside would
    // fail.
    for (bool save : {false, true}) {
        const common::ModalResponder old = common::setModalResponder([&](QDialog &d) {
            // The cast to a reference throws if a different dialog comes up, so a wrong form
            // cannot pass unnoticed.
            auto &f = dynamic_cast<monitor::TfmTkprofSort &>(d);
            f.show();
            EXPECT_EQ(f.edSort->text(), "EXECNT");
            f.box("FCHROW")->click();
            (save ? f.btShrani : f.btZapri)->click();
        });
        tr->btSort->click();
        common::setModalResponder(old);
        EXPECT_EQ(ctx.currTkprofSort, save ? "EXECNT,FCHROW" : "EXECNT");
        EXPECT_EQ(tr->edSort->text(), ctx.currTkprofSort);
    }
}

// A session traced with "&Začni" writes its trace file into a dump folder of the test's own
// (user_dump_dest of the test's database: the instance's folder holds every database's files),
// the form finds and shows it, and our tkprof formats it through "&TKPROF".
class TracedSessionTest : public TraceTest
{
protected:
    void SetUp() override
    {
        TraceTest::SetUp();
        ASSERT_TRUE(dump.isValid());
        // The server writes here as its own user.
        QFile::setPermissions(dump.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                               | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                               | QFileDevice::WriteOther | QFileDevice::ExeOther);
        // The value is changed in the test's own database, through the superuser, before a session
        // is traced.
        super("UPDATE sys.ora_parameter SET value = '" + dump.path().toStdString()
              + "' WHERE name = 'user_dump_dest'");
        // An empty setting sends the form to user_dump_dest, the folder set just above.
        ctx.currTraceDir.clear();
        ctx.currTkprofEXE = QStringLiteral(TKPROF_FILE);
        ctx.currTkprofDir = m_root.path() + "/report.prf";
        ctx.currTkprofRecord = m_root.path() + "/record.sql";
    }
    QString sessionValue(const QString &sql)
    {
        // Runs on the form's own session and gives the first column of the first row, or an empty
        // string when there is no row.
        ora::TOracleQuery q;
        q.SetSession(&ctx.osOracle);
        q.SetSQL(sql);
        q.Execute();
        return q.Eof() ? QString() : q.FieldAsString(0);
    }
    void trace(int sid, bool on)
    {
        selectRow(rowOf(sid));
        messages.texts.clear();
        messages.answer = common::mbYes;
        (on ? fm->btZacni : fm->btUstavi)->click();
        // The second message is the result. value(1) gives an empty string when there is none, so
        // a missing message fails the comparison instead of ending the test.
        EXPECT_EQ(messages.texts.value(1), on ? "TRACE ACTIVATED" : "TRACE STOPED");
    }
    // Runs tkprof from the form; the pane's text.
    QString tkprof(TfmTrace *tr, const QString &print, bool explain, bool aggregate, bool record)
    {
        tr->edPrint->setText(print);
        tr->cbExplain->setChecked(explain);
        tr->cbAgregate->setChecked(aggregate);
        tr->cbRecord->setChecked(record);
        tr->cbSys->setChecked(true);
        // A run that fails leaves the marker, so "<kept>" as the returned text means that no
        // report was shown.
        tr->wrTrace->setPlainText("<kept>");
        messages.texts.clear();
        tr->btTkprof->click();
        return tr->wrTrace->toPlainText();
    }
    // The listed statements of a report: the part before the overall totals.
    static QString listed(const QString &report) { return report.left(report.indexOf("OVERALL TOTALS")); }

    QTemporaryDir dump;
};

TEST_F(TracedSessionTest, TracedSessionWritesItsFileAndTkprofFormatsIt)
{
    Pg s2(db.conninfo("DARV", StandinDatabase::password("DARV").toUpper()));
    ASSERT_TRUE(s2.ok()) << s2.error();
    const QString pid = QString::number(s2.pid());
    // Tracing must be on before the statements run. The query runs twice and the update once,
    // which the counts, the sort order and the recorded list below rely on.
    trace(s2.pid(), true);
    const std::string query = "select username from darv.murq_users where user__id > 0 order by 1";
    const std::string update = "update darv.murq_users set userdef2 = userdef2 where user__id = 1";
    s2.query(query);
    s2.query(query);
    s2.query(update);

    TfmTrace *tr = analyse(s2.pid());
    ASSERT_TRUE(tr);
    EXPECT_EQ(tr->edPid->text(), pid);
    const QString file = dump.path() + "/" + db.databaseName() + "_ora_" + pid + ".trc";
    ASSERT_EQ(tr->currTraceFile, file) << messages.texts.join("|").toStdString();
    const QString text = tr->wrTrace->toPlainText();
    const qsizetype pidLine = text.indexOf("Unix process pid: " + pid + ", image: ");
    ASSERT_GE(pidLine, 0) << text.toStdString();
    // No "id:" may come before the process line, or the form's search would look for the pid in
    // the wrong twenty characters.
    EXPECT_FALSE(text.left(pidLine).contains("id:"));
    const QString serial = sessionValue("select serial# from v$session where sid = " + pid);
    EXPECT_TRUE(text.contains("*** SESSION ID:(" + pid + "." + serial + ") ")) << text.toStdString();
    // Each statement with V$SQL's hash value, the query twice.
    for (const auto &[sql, times] : {std::pair{query, 2}, std::pair{update, 1}}) {
        SCOPED_TRACE(sql);
        // Captures the user id and the hash value. The statement is escaped to be matched
        // literally, and len must equal its length.
        const QRegularExpression parsing("PARSING IN CURSOR #\\d+ len=" + QString::number(sql.size())
                                         + " dep=0 uid=(\\d+) oct=\\d+ lid=\\d+ tim=\\d+ hv=(\\d+) ad='[0-9A-F]+'\n"
                                         + QRegularExpression::escape(QString::fromStdString(sql)) + "\nEND OF STMT\n");
        auto it = parsing.globalMatch(text);
        int n = 0;
        QString hv;
        while (it.hasNext()) {
            const auto m = it.next();
            hv = m.captured(2);
            EXPECT_EQ(m.captured(1), sessionValue("select user_id from dba_users where username = 'DARV'"));
            ++n;
        }
        EXPECT_EQ(n, times) << text.toStdString();
        EXPECT_EQ(sessionValue("select count(*) from v$sql where hash_value = " + hv), "1");
    }
    EXPECT_TRUE(text.contains(QRegularExpression("STAT #\\d+ id=\\d+ cnt=4 pid=\\d+ pos=1 obj=\\d+ op='TABLE ACCESS FULL MURQ_USERS \\(cr=")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("STAT #\\d+ id=1 cnt=0 pid=0 pos=1 obj=\\d+ op='UPDATE MURQ_USERS ")));
    EXPECT_TRUE(text.contains(QRegularExpression("EXEC #\\d+:c=\\d+,e=\\d+,p=\\d+,cr=\\d+,cu=0,mis=0,r=1,dep=0,")));
    EXPECT_TRUE(text.contains("XCTEND rlbk=0, rd_only=0"));

    // Our tkprof on the file, through the form.
    ctx.currTkprofSort = "EXECNT";
    QString r = tkprof(tr, "ALL", false, true, false);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
    const QString q = QString::fromStdString(query), u = QString::fromStdString(update);
    EXPECT_GE(listed(r).indexOf(q), 0) << r.toStdString();
    // Sorted by executions, the query with two comes before the update with one.
    EXPECT_LT(listed(r).indexOf(q), listed(r).indexOf(u));
    EXPECT_TRUE(listed(r).contains("TABLE ACCESS FULL MURQ_USERS (cr="));
    // print=1 leaves one statement, counted by the heading of its table of calls.
    EXPECT_EQ(listed(tkprof(tr, "1", false, true, false)).count("\ncall     count"), 1);
    // Without aggregation the two runs of the query are listed separately.
    EXPECT_EQ(listed(tkprof(tr, "ALL", false, false, false)).count("\n" + q + "\n"), 2);
    EXPECT_EQ(tkprof(tr, "ALL", false, true, true), q + ";\n" + q + ";\n" + u + ";\n");
    // explain=: a wrong password is noted without itself; the right one gives the plans.
    ctx.currUser = "DARV";
    ctx.currServer = db.alias();
    ctx.currPassword = "Wrong9pw";
    r = tkprof(tr, "ALL", true, true, false);
    EXPECT_TRUE(r.contains("error connecting to database using: DARV@" + db.alias() + "\nORA-01017")) << r.toStdString();
    // Compared without regard to case, so that a password turned to upper or lower case would be
    // found as well.
    EXPECT_FALSE(r.contains("WRONG9PW", Qt::CaseInsensitive));
    ctx.currPassword = StandinDatabase::password("DARV");
    r = tkprof(tr, "ALL", true, true, false);
    EXPECT_TRUE(r.contains("Rows     Execution Plan")) << r.toStdString();
    EXPECT_TRUE(r.contains("TABLE ACCESS (FULL) OF 'MURQ_USERS'"));
    // A sort key tkprof does not know, typed in the settings: it refuses, the form says so.
    ctx.currTkprofSort = "EXECNT,NOSUCH";
    EXPECT_EQ(tkprof(tr, "ALL", false, true, false), "<kept>");
    EXPECT_EQ(messages.texts, QStringList{"napaka pri izvrševanju programa TKPROF !"});

    // Emptying keeps the header; the traced session's next statement follows it.
    ctx.oracleVersionDod = "8";
    messages.texts.clear();
    tr->btBrisi->click();
    const QByteArray emptied = read(file);
    const qsizetype pidAt = emptied.indexOf("Unix process pid: " + pid.toUtf8() + ", image: ");
    EXPECT_GT(pidAt, 0);
    // The line end of the process line is the first of the last four bytes, LF CR LF and zero, so
    // nothing else follows the header.
    EXPECT_EQ(emptied.indexOf('\n', pidAt), emptied.size() - 4);
    EXPECT_TRUE(emptied.endsWith(QByteArray("\n\r\n\0", 4)));
    EXPECT_FALSE(emptied.contains("PARSING"));
    s2.query(update);
    const QByteArray after = read(file);
    EXPECT_TRUE(after.startsWith(emptied));
    EXPECT_TRUE(after.mid(emptied.size()).startsWith("PARSING IN CURSOR #1 ")) << after.toStdString();
    // The unknown key set above would make tkprof refuse again.
    ctx.currTkprofSort.clear();
    r = tkprof(tr, "ALL", false, true, false);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
    EXPECT_TRUE(listed(r).contains("\n" + u + "\n")) << r.toStdString();
    EXPECT_FALSE(listed(r).contains(q));

    // A file deleted meanwhile: the next statement starts a new one, with its header.
    ASSERT_TRUE(QFile::remove(file));
    s2.query(query);
    EXPECT_TRUE(read(file).startsWith("Dump file " + file.toUtf8() + "\n"));

    // After "&Ustavi" the session's statements no longer reach the file.
    trace(s2.pid(), false);
    // Taken after tracing was switched off, so whatever the switch itself may write is not counted
    // against the later statements.
    const QByteArray before = read(file);
    s2.query("select 4242 as after_stop");
    s2.query(update);
    EXPECT_EQ(read(file), before);
}

} // namespace
