// The database's files from the main window's menu against the stand-in: the list
// of data files, pg_control and WAL segments, the batch scripts written from it,
// and the cold-backup check (also as the "-b" start).
#include "tests/monitor/monitor_fixture.h"

#include "common/dialoghooks.h"
#include "monitor/users/backup.h"
#include "monitor/frame/monitor.h"
#include "monitor/analyses/oraused.h"
#include "oracle/dataset/oracledataset.h"
#include "platform/codepage.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tavo;
using namespace tavo::test;
using monitor::TfmBackup;
using monitor::TfmMonitor;
using monitor::TfmOraUsed;

namespace {

// Drives the file list form and the cold-backup form inside a live TfmMonitor and checks what they
// write or report. SetUp installs a responder that stores message texts in texts and presses OK,
// so that a message box does not block a test; TearDown takes it out again. A test prepares the
// database first, then calls start, which logs on and empties texts, and then reaches the form in
// front through active. OraUsedLines needs none of this and calls the static line builders
// directly.
class FilesTest : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        m_old = common::setMessageResponder([this](common::TMessageForm &f) {
            texts << f.message()->text();
            if (QPushButton *ok = f.button(common::mbOK))
                ok->click();
        });
        // A database cloned from the template gets its predefined data files as the instance's
        // own storage DDL would make them.
        super("SELECT sys.ora_make_predefined_files()");
    }
    void TearDown() override
    {
        // The window goes while the responder is still installed, so a message raised during its
        // closing is answered too. The responder captures this and must be out before the fixture
        // is destroyed.
        fm.reset();
        common::setMessageResponder(m_old);
        MonitorTest::TearDown();
    }
    void start(const QStringList &arguments = {})
    {
        // The log-on answer is queued before the window exists, because the window may ask for it
        // as soon as it starts.
        script.queue << as(QStringLiteral("SYSTEM"));
        fm = std::make_unique<TfmMonitor>(TAVO_MON_FILE, arguments);
        fm->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return script.shown > 0; }));
        // Messages of the start itself are dropped, so a test can compare texts with the exact
        // list its own steps should produce.
        texts.clear();
    }
    template <class Form>
    Form *active()
    {
        // The cast gives null when a form of another class is in front. A sub-window must already
        // be active.
        return qobject_cast<Form *>(fm->mdiArea->activeSubWindow()->widget());
    }

    LogonScript script;
    std::unique_ptr<TfmMonitor> fm;
    QStringList texts;
    QTemporaryDir dir;

private:
    common::MessageResponder m_old;
};

TEST_F(FilesTest, TheListAndItsScripts)
{
    start();
    fm->mnOracleDatoteke->trigger();
    auto *f = active<TfmOraUsed>();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->quFiles->Active());
    QStringList kinds;
    int count = 0;
    // The walk also counts the rows; both scripts below must have exactly one line for each.
    for (f->quFiles->First(); !f->quFiles->Eof(); f->quFiles->Next()) {
        const QString path = f->quFiles->FieldByName(QStringLiteral("NAME")).AsString();
        kinds << f->quFiles->FieldByName(QStringLiteral("VRSTA")).AsString();
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        ++count;
    }
    EXPECT_TRUE(kinds.contains(QStringLiteral("DataFile")));
    EXPECT_TRUE(kinds.contains(QStringLiteral("ControlFile")));
    EXPECT_TRUE(kinds.contains(QStringLiteral("LogFile")));

    // The verify script: filled once, then the user's.
    f->btVerPripraviClick();
    // The size check also rules out a trailing line break, which split would turn into one more,
    // empty, element.
    const QStringList verify = f->meFiles->toPlainText().split(u'\n');
    EXPECT_EQ(verify.size(), count);
    EXPECT_TRUE(verify[0].startsWith(QStringLiteral("DBVERF80 FILE=")));
    f->meFiles->setPlainText(QStringLiteral("edited"));
    f->btVerPripraviClick();
    EXPECT_EQ(f->meFiles->toPlainText(), QStringLiteral("edited"));

    // The copy script is made anew; saved with CR LF where the dialog says, the folder kept.
    f->edDest->setText(QStringLiteral("/backup"));
    f->btSavePripraviClick();
    const QStringList copy = f->meSave->toPlainText().split(u'\n');
    EXPECT_EQ(copy.size(), count);
    QString suggested;
    const QString target = dir.filePath(QStringLiteral("SaveFils.BAT"));
    // The hook answers in place of the file dialog and keeps the name the form proposed, which
    // comes without the .BAT extension.
    common::FileDialogHook old = common::setFileDialogHook([&](const common::FileDialogRequest &r) {
        suggested = r.proposedName;
        return target;
    });
    f->btSaveShrani->click();
    EXPECT_EQ(suggested, QStringLiteral("SaveFils"));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The editor separates lines with LF only. Two lines a and b must reach the disk as a CR LF b
    // CR LF, the last line ended as well.
    EXPECT_EQ(platform::fromAnsi(saved.readAll()), copy.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    EXPECT_EQ(fm->ctx.currMonInitDir, dir.path() + u'/');
    // Cancelled: nothing written.
    common::setFileDialogHook([](const common::FileDialogRequest &) { return QString(); });
    // With the box cleared the script is the one saved as RestFils; the empty path from the hook
    // stands for a cancelled dialog.
    f->cbSaveRest->setChecked(false);
    f->btSaveShrani->click();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("RestFils.BAT"))));

    // A script that cannot be written is reported, and its folder is not
    // kept as the folder of the next save: a full device, a folder in place
    // of the file.
    const QString folder = dir.filePath(QStringLiteral("sub/RestFils.BAT"));
    // mkpath makes RestFils.BAT itself a folder, so opening that path for writing has to fail.
    ASSERT_TRUE(QDir().mkpath(folder));
    // The two targets fail at different moments: /dev/full can be opened but refuses the data with
    // "no space left", while the folder cannot be opened at all. With two buttons this makes four
    // attempts.
    for (const QString &target : {QStringLiteral("/dev/full"), folder}) {
        for (QPushButton *shrani : {f->btVerShrani, f->btSaveShrani}) {
            texts.clear();
            common::setFileDialogHook([&](const common::FileDialogRequest &) { return target; });
            shrani->click();
            EXPECT_EQ(texts, QStringList{QStringLiteral("Unable to write to ") + target});
            // The folder is still that of the successful save above, not /dev/ or the sub folder.
            EXPECT_EQ(fm->ctx.currMonInitDir, dir.path() + u'/');
        }
    }
    // The hooks capture locals by reference, so the earlier one is put back before the test
    // returns.
    common::setFileDialogHook(old);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(active<TfmOraUsed>(), f);
}

TEST(OraUsedLines, VerifyAndCopyLines)
{
    using File = TfmOraUsed::File;
    // A log file gets BLOCKSIZE=512, a data file ends in a blank instead. The LOGFILE name stops
    // at the first dot of the path, so /ora/data.old/users01.dbf gives data.err, and it is cut to
    // 20 characters, as the third row shows.
    const struct {
        File file;
        QString line;
    } verify[] = {
        {{QStringLiteral("LogFile"), QStringLiteral("D:\\ORA\\REDO01.LOG")},
         QStringLiteral("DBVERF80 FILE=D:\\ORA\\REDO01.LOG LOGFILE=REDO01.err BLOCKSIZE=512")},
        {{QStringLiteral("DataFile"), QStringLiteral("/ora/data.old/users01.dbf")},
         QStringLiteral("DBVERF80 FILE=/ora/data.old/users01.dbf LOGFILE=data.err ")},
        {{QStringLiteral("DataFile"), QStringLiteral("C:\\ORA\\A_VERY_LONG_DATA_FILE_NAME_01.DBF")},
         QStringLiteral("DBVERF80 FILE=C:\\ORA\\A_VERY_LONG_DATA_FILE_NAME_01.DBF LOGFILE=A_VERY_LONG_DATA_FIL.err ")},
    };
    for (const auto &c : verify)
        EXPECT_EQ(TfmOraUsed::verifyLine(QStringLiteral("DBVERF80"), c.file), c.line);

    // One name is longer than 20 characters, and two differ only in case and folder, so they would
    // meet in one target folder.
    const QList<File> files = {{QStringLiteral("DataFile"), QStringLiteral("C:\\ORA\\A_VERY_LONG_DATA_FILE_NAME_01.DBF")},
                               {QStringLiteral("DataFile"), QStringLiteral("/d1/users01.dbf")},
                               {QStringLiteral("DataFile"), QStringLiteral("/d2/USERS01.dbf")}};
    // The long name is cut to its first 20 characters and loses its extension. USERS01.dbf counts
    // as equal to users01.dbf and becomes USERS01_2.dbf, so the second copy does not overwrite the
    // first.
    EXPECT_EQ(TfmOraUsed::copyLines(files, QStringLiteral("c:\\save"), true),
              QStringList({QStringLiteral("copy C:\\ORA\\A_VERY_LONG_DATA_FILE_NAME_01.DBF c:\\save\\A_VERY_LONG_DATA_FIL"),
                           QStringLiteral("copy /d1/users01.dbf c:\\save\\users01.dbf"),
                           QStringLiteral("copy /d2/USERS01.dbf c:\\save\\USERS01_2.dbf")}));
    // With false, source and target change places but the shortened and numbered names stay the
    // same, so a restore finds what the copy wrote. A folder that already ends in a backslash gets
    // no second one.
    EXPECT_EQ(TfmOraUsed::copyLines(files, QStringLiteral("c:\\save\\"), false),
              QStringList({QStringLiteral("copy c:\\save\\A_VERY_LONG_DATA_FIL C:\\ORA\\A_VERY_LONG_DATA_FILE_NAME_01.DBF"),
                           QStringLiteral("copy c:\\save\\users01.dbf /d1/users01.dbf"),
                           QStringLiteral("copy c:\\save\\USERS01_2.dbf /d2/USERS01.dbf")}));
    // A folder written with slashes is joined with a slash.
    EXPECT_EQ(TfmOraUsed::copyLines(files.mid(1, 1), QStringLiteral("/home/x/saveOra"), true),
              QStringList({QStringLiteral("copy /d1/users01.dbf /home/x/saveOra/users01.dbf")}));
    // Without a folder the line is the bare source path, with no copy command.
    EXPECT_EQ(TfmOraUsed::copyLines(files.mid(1, 1), QString(), true), QStringList({QStringLiteral("/d1/users01.dbf")}));
}

TEST_F(FilesTest, ColdBackupCheckFindsEveryFile)
{
    start();
    fm->mnShranjevanje->trigger();
    auto *b = active<TfmBackup>();
    ASSERT_NE(b, nullptr);
    ASSERT_GT(b->sgFIle->rowCount(), 6);
    // The form deletes itself after the check, so a guarded pointer is needed to see it go; b must
    // not be used after that.
    QPointer<TfmBackup> alive(b);
    b->btBackup->click();
    EXPECT_FALSE(fm->ctx.osOracle.Connected());
    EXPECT_EQ(texts, QStringList({QStringLiteral("All database files were found; nothing was copied.")}));
    // Deletion may wait for the event loop, hence the wait instead of a direct check.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }));
    EXPECT_FALSE(fm->mnUpravljalec->isEnabled());
}

TEST_F(FilesTest, AMissingFileStopsTheCheck)
{
    // The tablespace must exist before the form opens, so that its file is among the rows listed.
    super("SELECT sys.ora_ddl($$CREATE TABLESPACE TS_GONE DATAFILE 'gone.dbf' SIZE 64K$$)");
    const QString gone = QString::fromStdString(
        Pg(db.superConninfo()).value("SELECT file_name FROM sys.dba_data_files WHERE tablespace_name = 'TS_GONE'"));
    start();
    fm->mnShranjevanje->trigger();
    auto *b = active<TfmBackup>();
    // Column 1 of the grid holds the path and column 0 the result of the check.
    int row = -1;
    for (int r = 0; r < b->sgFIle->rowCount(); ++r)
        if (b->sgFIle->item(r, 1)->text() == gone)
            row = r;
    ASSERT_GE(row, 0);
    // The file is removed only after it has been listed; the check then meets a row whose file is
    // gone.
    ASSERT_TRUE(QFile::remove(gone));
    // The rows as the check left them, read before the form goes.
    QStringList stats;
    common::setMessageResponder([&](common::TMessageForm &f) {
        texts << f.message()->text();
        for (int r = 0; r < b->sgFIle->rowCount(); ++r)
            stats << b->sgFIle->item(r, 0)->text();
        f.button(common::mbOK)->click();
    });
    b->btBackup->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("Backup must be started on Oracle Server!")}));
    // The check goes from top to bottom and ends at the first file not found. With row 2, rows 0
    // and 1 read OK, row 2 reads not exists and the later ones stay empty.
    for (int r = 0; r < stats.size(); ++r) {
        const QString want = r < row ? QStringLiteral("OK") : r == row ? QStringLiteral("not exists") : QString();
        EXPECT_EQ(stats[r], want) << r;
    }
}

TEST_F(FilesTest, TheColdBackupStartEndsWithItsForm)
{
    start({QStringLiteral("-b")});
    QSignalSpy closed(fm.get(), &TfmMonitor::formClosed);
    auto *b = active<TfmBackup>();
    ASSERT_NE(b, nullptr);
    // Pending events are handled first, so a window that closes itself right after the start would
    // be noticed here.
    QCoreApplication::processEvents();
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_TRUE(fm->isVisible());
    b->btIzhod->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !closed.isEmpty(); }));
}

} // namespace
