// The activity log, the application log and the system check report against
// the stand-in: opened through the main window's commands (or its command
// file), driven through their controls.
#include "common/dialoghooks.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "tests/utilities/utility_fixture.h"
#include "utilities/logs/showlog.h"
#include "utilities/logs/stringgrid.h"
#include "utilities/logs/syscheck.h"
#include "utilities/logs/tavolog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QTableView>

#include <sys/stat.h>
#include <unistd.h>

namespace tavo::test {
namespace {

using utilities::TfmShowLog;
using utilities::TfmSysCheck;
using utilities::TfmTavoLog;

// Fills the log tables, log files and drive folders with known data, opens the forms by command
// and compares what their grids, labels and files show. LogFormsTest supplies record() for
// activity rows and readers for the grid. AppLogTest adds a log folder registered with the server,
// and SysCheckTest two pretended drives and a registry entry. Data is put in place before the form
// reads it, mostly with a click on its button. Hooks for file dialogs, modal dialogs and drives
// are process-wide, so TearDown clears them after each test.
class LogFormsTest : public UtilityFormsTest
{
protected:
    void TearDown() override
    {
        // Forms go first because they work on the context inside fm, which is destroyed further
        // down.
        qDeleteAll(forms<TfmShowLog>());
        qDeleteAll(forms<TfmSysCheck>());
        qDeleteAll(forms<TfmTavoLog>());
        // The hooks can refer to locals of the finished test or to the fixture itself, so none may
        // outlive it.
        common::setFileDialogHook({});
        common::setModalResponder({});
        utilities::setDriveInfoFunction({});
        fm.reset();
        UtilityFormsTest::TearDown();
    }
    // The date in the form the boxes use. Negative days lie in the past: today(-100) is 100 days
    // ago.
    static QString today(int days = 0) { return QDate::currentDate().addDays(days).toString("dd.MM.yyyy"); }
    // A record of the activity log (the day's times, statistics n..n+4).
    void record(int id, const QString &user, const QString &station, const QString &status, const QString &from,
                const QString &to, const QString &time, int n, const QString &os = "OS", const QString &conn = "1",
                const QString &login = "01.01.2020 10:00:00")
    {
        // An empty end time becomes NULL through nullif, and an empty duration is written as the
        // bare word NULL. The call with many arguments fills %2 to %10 in one go, so its order
        // must follow the numbers. The statistics then take %11 to %15.
        superExec(QString("INSERT INTO darv.murq_log (log_id, log_ipluser, log_osuser, log_station, log_conn, log_module, "
                          "log_version, log_datefrom, log_dateto, log_terminate, log_time, log_loginfrom, log_block_gets, "
                          "log_block_changes, log_consistent_gets, log_consistent_changes, log_physical_reads) VALUES "
                          "(%1, '%2', '%3', '%4', %5, 'FIN', '1.0', to_timestamp('%6', 'DD.MM.YYYY HH24:MI'), "
                          "to_timestamp(nullif('%7', ''), 'DD.MM.YYYY HH24:MI'), '%8', %9, '%10', %11, %12, %13, %14, %15)")
                      .arg(id)
                      .arg(user, os, station, conn, from, to, status, time.isEmpty() ? "NULL" : time, login)
                      .arg(n)
                      .arg(n + 1)
                      .arg(n + 2)
                      .arg(n + 3)
                      .arg(n + 4));
    }
    static QStringList row(const TfmShowLog &f, int r)
    {
        QStringList cells;
        // Seventeen columns make a complete row. Column 0 is the number of records, 6 the status,
        // 8 the time, 10 to 14 the statistics, 15 the connection and 16 the record's key.
        for (int c = 0; c < 17; ++c)
            cells << f.cell(r, c);
        return cells;
    }
    static QStringList column(const TfmShowLog &f, int c)
    {
        QStringList cells;
        // Starts below the header, so index 0 of the result is grid row 1.
        for (int r = 1; r < f.grid->rowCount(); ++r)
            cells << f.cell(r, c);
        return cells;
    }
};

TEST_F(LogFormsTest, ActivityRowsAndSums)
{
    const QString d = today();
    record(1, "ANA", "P1", "O", d + " 08:00", d + " 09:00", "60", 1);
    record(2, "ANA", "P2", "K", d + " 10:00", d + " 11:00", "30", 10);
    record(3, "BOJAN", "P1", "P", d + " 08:30", "", "", 100);
    record(4, "BOJAN", "P1", "X", d + " 09:30", d + " 09:35", "5", 20);
    // Lies 100 days before the start date that the form proposes, so it stays out until the search
    // for long absent users.
    record(5, "CIRIL", "P2", "O", today(-100) + " 08:00", today(-100) + " 09:00", "10", 30);
    logOnAs("DARV", pw("DARV"));
    TfmShowLog &f = open<TfmShowLog>("mmVelkoraLOGactivities");
    EXPECT_EQ(f.windowTitle(), "Prijava/Odjava");
    EXPECT_EQ(f.edDatum->text(), d);
    EXPECT_EQ(f.grid->headerData(15, Qt::Horizontal, Qt::DisplayRole).toString(), "Log_conn");

    // One row per record; a logged-on one with empty statistics.
    f.btShow->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(column(f, 1), (QStringList{"ANA", "ANA", "BOJAN", "BOJAN"}));
    // An unsummed row counts 1, and module and version share one cell. The statistics run from 1
    // to 5 because record() was given n = 1.
    EXPECT_EQ(row(f, 1), (QStringList{"1", "ANA", "OS", "P1", d + " 08:00:00", d + " 09:00:00", "O", "FIN  1.0", "60",
                                      "01.01.2020 10:00:00", "1", "2", "3", "4", "5", "1", "1"}));
    // Record 3 has status "P", so its statistics stay hidden although the table holds 100 to 104.
    EXPECT_EQ(row(f, 3).mid(10, 5), QStringList(5, ""));
    EXPECT_EQ(f.cell(3, 6), "P");

    // Sum per user: logged-on records skipped; count, last logout, total
    // time and statistics summed; the first record's log-on, login, SID, key.
    f.cbUser->click();
    f.btShow->click();
    EXPECT_EQ(f.grid->rowCount(), 3);
    // ANA's two records: 60 + 30 = 90 minutes, and 1 + 10 = 11 up to 5 + 14 = 19. Station, status
    // and module stay empty, as they may differ within the sum.
    EXPECT_EQ(row(f, 1), (QStringList{"2", "ANA", "OS", "", d + " 08:00:00", d + " 11:00:00", "", "", "90",
                                      "01.01.2020 10:00:00", "11", "13", "15", "17", "19", "1", "1"}));
    // BOJAN's logged-on record is left out, so the sum starts at 09:30 and not at 08:30.
    EXPECT_EQ(row(f, 2).mid(0, 9), (QStringList{"1", "BOJAN", "OS", "", d + " 09:30:00", d + " 09:35:00", "", "", "5"}));

    // Sum per station: a station in two separate runs of the order is two rows.
    f.cbPostaja->click();
    // The two sum boxes exclude each other: ticking one clears the other.
    EXPECT_FALSE(f.cbUser->isChecked());
    f.btShow->click();
    // A sum ends when the station changes from one record to the next. In user order the stations
    // come as P1, P2, P1, which makes three rows.
    EXPECT_EQ(column(f, 3), (QStringList{"P1", "P2", "P1"}));
    EXPECT_EQ(column(f, 1), QStringList(3, ""));
    EXPECT_EQ(column(f, 2), QStringList(3, ""));
    // Sorting by station brings equal stations together: P1 now sums records 1 and 4, and P2 has
    // record 2.
    f.cbSort->setCurrentText("POSTAJA");
    f.btShow->click();
    EXPECT_EQ(column(f, 3), (QStringList{"P1", "P2"}));
    EXPECT_EQ(column(f, 0), (QStringList{"2", "1"}));

    // Not logged on since: user sums of status "?" whatever the boxes say.
    f.cbPostaja->click();
    f.rbP->setChecked(true);
    f.cbSort->setCurrentText("UPORABNIK");
    // CIRIL was last seen 100 days ago, which is before this limit of 50. He is found although the
    // start date still says today.
    f.edDolgo->setText(today(-50));
    f.btShow->click();
    EXPECT_EQ(column(f, 1), QStringList{"CIRIL"});
    f.edDolgo->clear();
    // Clicking the empty box proposes the day 365 days back. It is cleared again afterwards, as a
    // filled box would keep the form in this search.
    QTest::mouseClick(f.edDolgo, Qt::LeftButton);
    EXPECT_EQ(f.edDolgo->text(), today(-365));
    f.edDolgo->clear();

    // Sum per user with "prijavljeni": every record skipped; no record at all:
    // the header and one empty row.
    f.cbUser->click();
    f.btShow->click();
    // The grid keeps one row under the header even without data, so a row count of 2 can mean no
    // records.
    EXPECT_EQ(f.grid->rowCount(), 2);
    EXPECT_EQ(row(f, 1), QStringList(17, ""));
    f.rbVsi->setChecked(true);
    // The quote has to reach the query as data. If it ended the text early, a database error would
    // show up in messages.
    f.edIpl->setText("A'%");
    f.btShow->click();
    EXPECT_EQ(row(f, 1), QStringList(17, ""));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // A summed cell that is no whole number: its record's sum fails with
    // the row's number, the next record goes on.
    superExec("UPDATE darv.murq_log SET log_time = NULL WHERE log_id = 2");
    // ANA now has three records in order: 60, no time, and 7.
    record(6, "ANA", "P3", "O", d + " 12:00", d + " 12:30", "7", 1);
    f.edIpl->clear();
    f.btShow->click();
    // The message is the number of the grid row being summed. Record 2 adds neither to the count,
    // which is 2, nor to the time, 60 + 7 = 67.
    EXPECT_EQ(messages, QStringList{"1"});
    EXPECT_EQ(f.cell(1, 0), "2");
    EXPECT_EQ(f.cell(1, 8), "67");
}

TEST_F(LogFormsTest, CheckAgainstRealSessions)
{
    const QString u = makeUser("S");
    // Held by a pointer so that the session can be ended in the middle of the test.
    auto live = std::make_unique<ora::TOracleSession>();
    live->LogOn(u, userPw(u), db.alias());
    const QString sid = sup("select sid from v$session where username = '" + u + "'");
    const QString logon = sup("select to_char(logon_time, 'DD.MM.YYYY HH24:MI:SS') from v$session where username = '" + u + "'");
    ASSERT_FALSE(sid.isEmpty());
    const QString d = today();
    // No session has this user and number, so the record looks like a program that died without
    // logging off.
    record(1, "DEAD", "P1", "P", d + " 08:00", "", "", 1, "NOBODY", "999999");
    // User, session number and logon time are taken from the server, so this record matches the
    // session that is really open.
    record(2, "LIVE", "P2", "P", d + " 08:00", "", "", 1, u, sid, logon);
    logOnAs("DARV", pw("DARV"));
    TfmShowLog &f = open<TfmShowLog>("mmVelkoraLOGactivities");
    f.btShow->click();
    ASSERT_EQ(column(f, 1), (QStringList{"DEAD", "LIVE"}));
    // Row 2 is the live session, and a match brings no message. The dead one in row 1 does.
    f.sgTerminateClick(2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    f.sgTerminateClick(1);
    EXPECT_EQ(messages, QStringList{"CONNECTION CHANGED"});
    messages.clear();

    // The check: the dead record closed with "K" (for every session), the
    // live one left alone.
    f.cbUser->click();
    f.btCheck->click();
    // The check switches the form to logged-on records, clears the sum box and fills the grid
    // again, here still with the record it has just closed.
    EXPECT_TRUE(f.rbP->isChecked());
    EXPECT_FALSE(f.cbUser->isChecked());
    EXPECT_EQ(column(f, 6), (QStringList{"K", "P"}));
    // Rows come back joined by commas, in the order of the keys.
    EXPECT_EQ(sup("select log_terminate from darv.murq_log order by log_id"), "K,P") << messages.join('|').toStdString();

    // The live session ends: a click names it, the check closes it.
    live.reset();
    // The server removes an ended session with a delay, so the test waits until it is gone from
    // v$session. Checking at once could still find it alive.
    ASSERT_TRUE(within([&] { return sup("select count(*) from v$session where username = '" + u + "'") == "0"; }));
    f.btShow->click();
    // The check left the form on logged-on records, so the one already closed with "K" is no
    // longer listed.
    ASSERT_EQ(column(f, 1), QStringList{"LIVE"});
    f.sgTerminateClick(1);
    EXPECT_EQ(messages, QStringList{"CONNECTION CHANGED"});
    f.btCheck->click();
    EXPECT_EQ(column(f, 6), QStringList{"K"});
    EXPECT_EQ(sup("select log_terminate from darv.murq_log order by log_id"), "K,K");

    // In Slovenian.
    messages.clear();
    record(3, "GONE", "P2", "P", d + " 08:00", "", "", 1, "NOBODY", "999998");
    // Set before the form is opened, because the new form is the one whose titles are checked. The
    // old form is deleted to make way for it.
    fm->ctx.currLanguage = "SLO";
    delete &f;
    TfmShowLog &s = open<TfmShowLog>("mmVelkoraLOGactivities");
    EXPECT_EQ(s.grid->headerData(15, Qt::Horizontal, Qt::DisplayRole).toString(), "Povezava");
    s.btShow->click();
    // The new form starts with all records again, so closed ones show too. Sorted by user, GONE
    // takes row 2 although it was inserted last.
    ASSERT_EQ(column(s, 1), (QStringList{"DEAD", "GONE", "LIVE"}));
    s.sgTerminateClick(2);
    EXPECT_EQ(messages, QStringList{"POVEZAVA NI AKTIVNA"});
}

// Without a drive function every letter is the home folder, with its
// filesystem's figures.
TEST_F(LogFormsTest, DefaultDrivesAreTheHomeFolder)
{
    for (QChar letter : {u'C', u'D', u'E'}) {
        const utilities::TDriveInfo d = utilities::driveInfo(letter);
        EXPECT_TRUE(d.present) << letter.toLatin1();
        // Canonical paths are compared, so a link or a different spelling of the same folder does
        // not matter.
        EXPECT_EQ(QDir(d.folder).canonicalPath(), QDir(home()).canonicalPath()) << d.folder.toStdString();
        EXPECT_EQ(d.totalBytes, QStorageInfo(home()).bytesTotal());
        EXPECT_GT(d.freeBytes, 0);
    }
}

// --- the application log

class AppLogTest : public LogFormsTest
{
protected:
    void SetUp() override
    {
        LogFormsTest::SetUp();
        // The database name keeps the folder apart from those of tests on other databases.
        m_folder = StandinDatabase::instanceDir() + "/applog_" + db.databaseName();
        QDir().mkpath(m_folder);
        ::chmod(m_folder.toLocal8Bit().constData(), 0777);
        // The server reads files just from registered folders, so without this row it could not
        // open the log.
        superExec("INSERT INTO utl_file.utl_file_dir (dir, dirname) VALUES ('" + m_folder + "', 'APPLOG')");
        // The log folder of this test replaces the one the instance registers.
        superExec("DELETE FROM darv.pr107par WHERE attr_007 = 'LogDirPath'");
        superExec("INSERT INTO darv.pr107par (sifra107, attr_007, val1_107, stat_107) VALUES (9001, 'LogDirPath', '" +
                  m_folder + "', '1')");
    }
    void TearDown() override
    {
        QDir(m_folder).removeRecursively();
        LogFormsTest::TearDown();
    }
    void logFile(const QString &year, const QString &month, const QStringList &lines)
    {
        // Kind, year and month make up the name, and the boxes of the form must say the same for
        // the file to be found.
        QFile f(m_folder + "/LONG" + year + month + ".LOG");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((lines.join('\n') + '\n').toUtf8());
        f.close();
        ::chmod(f.fileName().toLocal8Bit().constData(), 0644);
    }
    static QStringList gridRow(const TfmTavoLog &f, int r)
    {
        QStringList cells;
        for (int c = 0; c < 3; ++c)
            cells << f.prikaz->cell(r, c);
        return cells;
    }
    QString m_folder;
};

TEST_F(AppLogTest, ReadInPiecesListedSavedAndMissing)
{
    // 300 records of two description lines each, after two lines of no record:
    // the server answers in several pieces.
    QStringList lines{"preamble one", "preamble two"};
    // Record 300 gets day 300 % 28 + 1 = 21 and minute 0, record 1 day 2 and minute 1. The second
    // description line of record 300 is left empty on purpose, for the check of the saved file.
    for (int i = 1; i <= 300; ++i)
        lines << QString("##%1 10:%2:00/USER%3/ACTION %3/ignored").arg(i % 28 + 1, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')).arg(i)
              << QString("first line of %1").arg(i) << (i == 300 ? QString() : QString("čšž %1").arg(i));
    // A header that stops after the user, to show that missing pieces do not disturb the rest.
    lines << "##05 11:00:00/ONLYUSER";
    const QString year = QDate::currentDate().toString("yyyy"), month = QDate::currentDate().toString("MM");
    logFile(year, month, lines);
    logOnAs("DARV", pw("DARV"));
    // Blanks around the names and an empty entry: the list must come out as three trimmed kinds.
    fm->ctx.currShowLogType = " LONG, LOCK ,,PLOM";
    TfmTavoLog &f = open<TfmTavoLog>("mmShowVELKORAlog");
    EXPECT_EQ(f.windowTitle(), "Show VELKORA Log File     pot: " + m_folder.toUpper());
    EXPECT_EQ(f.cbKind->count(), 3);
    EXPECT_EQ(f.cbKind->currentText(), "LONG");
    EXPECT_EQ(f.edMonth->text(), month);
    EXPECT_EQ(f.edYear->text(), year);
    EXPECT_TRUE(f.Memo1->isHidden());

    f.btRefresh->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // 300 records, the short one at the end and the header row make 302.
    ASSERT_EQ(f.prikaz->rowCount(), 302);
    // The last record in row 1; a header without its "/" pieces.
    EXPECT_EQ(gridRow(f, 1), (QStringList{" 05." + month + "." + year + "  11:00:00", "  ONLYUSER", "  "}));
    EXPECT_EQ(gridRow(f, 2), (QStringList{" 21." + month + "." + year + "  10:00:00", "  USER300", "  ACTION 300"}));
    EXPECT_EQ(gridRow(f, 301), (QStringList{" 02." + month + "." + year + "  10:01:00", "  USER1", "  ACTION 1"}));
    for (int r = 1; r < f.prikaz->rowCount(); ++r)
        ASSERT_FALSE(gridRow(f, r).join('|').contains("preamble")) << r;
    // The last grid row is the oldest record. Selecting it fills the description pane, where the
    // preamble lines must not turn up either.
    f.sgPrikaz->selectRow(301);
    EXPECT_EQ(f.meOpis->toPlainText(), "first line of 1\nčšž 1\n");

    // Saved: the header row first, no empty description lines, CR LF, the
    // old platform's code page.
    QString chosen = m_folder + "/saved.txt";
    // The path is captured by reference, so changing it later redirects the next save without a
    // new hook.
    common::setFileDialogHook([&](const common::FileDialogRequest &r) {
        EXPECT_TRUE(r.save);
        return chosen;
    });
    f.btSave->click();
    QFile saved(chosen);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.startsWith("Date\tUser\tAction\r\n 05." + month.toLatin1() + "." + year.toLatin1() +
                                 "  11:00:00\t  ONLYUSER\t  \r\n 21."));
    // The empty second line of record 300 is left out, so the next thing is record 299 with day
    // 299 % 28 + 1 = 20.
    EXPECT_TRUE(bytes.contains("\tfirst line of 300\r\n 20."));
    EXPECT_TRUE(bytes.contains("\t" + platform::toAnsi("čšž 1") + "\r\n"));
    EXPECT_FALSE(bytes.contains("\t\r\n"));
    // A folder that is not there: the file error.
    chosen = m_folder + "/no/such/folder.txt";
    f.btSave->click();
    // The failed save gives one message that ends with the path.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().endsWith(chosen)) << messages.first().toStdString();
    messages.clear();

    // A month with no file: the message, the grid as it was.
    f.edMonth->setText("01");
    f.edYear->setText("1990");
    f.btRefresh->click();
    EXPECT_EQ(messages, QStringList{"Check existence of file ! (PR107PAR-LogDirPath  or in INITxxx.ORA : UTL_FILE_DIR=xxxxx "});
    // The failed read must leave the records already shown in place.
    EXPECT_EQ(f.prikaz->rowCount(), 302);
    EXPECT_EQ(gridRow(f, 1)[1], "  ONLYUSER");
    // The duration: a number or "0".
    f.edTraja->setText("1.5");
    // Setting the text does not leave the field, so the exit handler is called directly. "1.5" is
    // no whole number and becomes "0".
    f.edTrajaExit();
    EXPECT_EQ(f.edTraja->text(), "0");

    // No "##" line at all: row 1 and the description pane empty.
    logFile("1991", "02", {"no record", "at all"});
    f.edMonth->setText("02");
    f.edYear->setText("1991");
    messages.clear();
    f.btRefresh->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // Reading succeeds but finds no record, so the old 302 rows shrink to the header and one empty
    // row.
    EXPECT_EQ(f.prikaz->rowCount(), 2);
    EXPECT_EQ(gridRow(f, 1), QStringList(3, ""));
    EXPECT_TRUE(f.meOpis->toPlainText().isEmpty());
}

TEST_F(AppLogTest, ShowlogCommandReadsAtItsFirstActivation)
{
    const QString year = QDate::currentDate().toString("yyyy"), month = QDate::currentDate().toString("MM");
    logFile(year, month, {"##03 09:00:00/ANA/PRIJAVA/", "opis"});
    int rows = 0;
    QString kind;
    // Runs while the modal form is open and closes it, or start would not return. Row count and
    // kind are copied out for checking afterwards.
    common::setModalResponder([&](QDialog &d) {
        auto &f = static_cast<TfmTavoLog &>(d);
        rows = f.prikaz->rowCount();
        kind = f.cbKind->currentText();
        // The flag is already used up at this point, so a later activation would not read the file
        // again.
        EXPECT_FALSE(f.autoStart);
        d.close();
    });
    start({commandFile({"CONNECT DARV " + pw("DARV"), "SHOWLOG LONG"})}, [](TfmMain &w) { utilities::wireCommands(w); });
    EXPECT_EQ(kind, "LONG");
    // The header and one record. If the responder had not run, this would still be 0.
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// --- the system check report

class SysCheckTest : public LogFormsTest
{
protected:
    void SetUp() override
    {
        LogFormsTest::SetUp();
        // The two drives are folders on different filesystems: C below the home folder, D in
        // shared memory. The process number keeps parallel runs from sharing D.
        m_c = home() + "/drive_c";
        m_d = QString("/dev/shm/tavo_d_%1").arg(getpid());
        QDir().mkpath(m_c);
        QDir().mkpath(m_d);
        utilities::setDriveInfoFunction([this](QChar letter) {
            // The drives are asked during a run: Start is off meanwhile.
            if (m_form)
                m_startDuringRun << m_form->btSistem->isEnabled();
            utilities::TDriveInfo d;
            // Other letters are reported as not present. Both drives get the same made-up figures,
            // 40 of 2000 Mb free, so the report does not depend on the machine.
            if (letter == u'C' || letter == u'D') {
                d.present = true;
                d.folder = letter == u'C' ? m_c : m_d;
                d.freeBytes = 40 * 1048576LL;
                d.totalBytes = 2000 * 1048576LL;
            }
            return d;
        });
        // The report derives the archive path from this entry, so it must exist before a run.
        platform::RegistryStore().writeString("HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE\\HOME0", "ORACLE_HOME",
                                              home() + "/oracle");
    }
    void TearDown() override
    {
        // Drive D lies outside the home folder and has to be removed separately.
        QDir(m_d).removeRecursively();
        LogFormsTest::TearDown();
    }
    void history(const QString &folder, const QString &name, const QString &text, const QDateTime &written)
    {
        QDir().mkpath(folder);
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(platform::toAnsi(text));
        f.close();
        // Qt sets a file time on an open file. The file was closed first so that the text is
        // already written, since a later write would replace the time set here.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    static QStringList fileLines(const QString &name)
    {
        QFile f(name);
        // A missing file comes back as a line with its name, which makes the failed comparison
        // explain itself.
        if (!f.open(QIODevice::ReadOnly))
            return {"<missing " + name + ">"};
        QString text = platform::fromAnsi(f.readAll());
        EXPECT_TRUE(text.endsWith("\r\n"));
        // Drops the last CR LF, so that splitting does not add an empty line at the end.
        text.chop(2);
        return text.split("\r\n");
    }
    QString m_c, m_d;
    TfmSysCheck *m_form = nullptr;
    QList<bool> m_startDuringRun;
};

TEST_F(SysCheckTest, ReportDrivesKeysCountsAndTheHistoryCopy)
{
    // The data files lie on the root filesystem, as drive C's folder.
    ASSERT_EQ(QStorageInfo(m_c).rootPath(), QStorageInfo(StandinDatabase::instanceDir()).rootPath());
    // Conditions for the test itself: the report tells the disks Oracle uses by their filesystem.
    // If D shared it with C, "ORACLE UPORABLJA DISKE" could not name C alone.
    ASSERT_NE(QStorageInfo(m_d).rootPath(), QStorageInfo(m_c).rootPath());
    // SC_P stays empty, so the rows of SC_C can be inserted just because their foreign key is
    // disabled before.
    execAs("DARV", pw("DARV"),
           {"create table SC_P (ID number primary key)", "create table SC_C (ID number, P number, "
                                                         "constraint SC_C_FK foreign key (P) references SC_P (ID))",
            "alter table SC_C disable constraint SC_C_FK", "create table SC_A (ID number)", "create table SC_B (ID number)",
            "insert into SC_A values (1)", "insert into SC_A values (2)", "insert into SC_B values (1)",
            "insert into SC_B values (2)", "insert into SC_C values (1, 1)", "insert into SC_C values (2, 1)",
            "insert into SC_C values (3, 1)"});
    history(m_c + "/a/b", "SHRANI.HST", "shranjevanje OK\r\n", QDateTime::currentDateTime().addDays(-2));
    // Newer than the copy on C, with the name in small letters and a failure in the text, so it
    // should win and be marked.
    history(m_d + "/x", "shrani.hst", "shranjevanje NEUSPEŠNO\r\nkonec\r\n", QDateTime::currentDateTime().addDays(-1));

    logOnAs("DARV", pw("DARV"));
    TfmSysCheck &f = open<TfmSysCheck>("mmSistem");
    EXPECT_EQ(f.windowTitle(), "Oracle check");
    f.edShrani->setText(home() + "/out/si1");
    f.edShraniSHR->setText(home() + "/out/sh1");
    QDir().mkpath(home() + "/out");
    m_form = &f;
    f.btSistem->click();
    // Later runs are not to be recorded, so the pointer is taken back.
    m_form = nullptr;
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(f.btSistem->isEnabled());
    // Without this check an empty list would pass the next line without proving anything.
    ASSERT_FALSE(m_startDuringRun.isEmpty());
    EXPECT_FALSE(m_startDuringRun.contains(true));

    // The copy: the newest history file, "!" for its failure.
    EXPECT_EQ(f.copyFile, home() + "/out/SH1!.txt");
    EXPECT_EQ(f.laDatotekaShrOpoz->text(), m_d + "/x/shrani.hst  NAPAKE pri shranjevanjih !");
    EXPECT_TRUE(f.laDatotekaShrOpoz->styleSheet().contains("background-color: red"));
    const QStringList copy = fileLines(f.copyFile);
    // Eight lines of heading and the two lines of the history file.
    ASSERT_EQ(copy.size(), 10);
    EXPECT_EQ(copy[0], QString(48, '*'));
    EXPECT_EQ(copy.mid(8), (QStringList{"shranjevanje NEUSPEŠNO", "konec"}));

    // The report.
    EXPECT_EQ(f.reportFile, home() + "/out/si1!.txt");
    const QStringList report = fileLines(f.reportFile);
    const QString text = report.join('\n');
    EXPECT_TRUE(text.contains("ORACLE - SPLOŠNO   \n" + QString(74, '_') + "\nORACLE UPORABLJA DISKE:   C\n"
                              "ARHIVIRANJE : FALSE\nPOT ZA ARHIVIRANJE : " + (home() + "/oracle").toUpper() + "\\ARCH\n"
                              "ARHIVIRANJE ZASEDE : 0 Mb\n\n\n\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("ZASEDENOST (DISKI) \n" + QString(74, '_') +
                              "\nDISK C :    VELIKOST: 2,000 Mb    PROSTO: 40 Mb\n"
                              "DISK D :    VELIKOST: 2,000 Mb    PROSTO: 40 Mb\n\n\n\n"))
        << text.toStdString();
    EXPECT_EQ(f.laZasedenostOpoz->text(), "ZASEDENI DISKI   C");
    EXPECT_EQ(f.laOracleOpoz->text(), "ARHIVIRANJE NI VKLOPLJENO");
    EXPECT_TRUE(text.contains("IZKLOPLJENI KOSTRAINTI \n" + QString(74, '_') + "\nSC_C    \tSC_C_FK    \t"));
    EXPECT_EQ(f.laUkinjeniKonstraintiOpoz->text(), "NOK");
    const qsizetype c = text.indexOf("DARV.SC_C     \t\t\t3"), a = text.indexOf("DARV.SC_A     \t\t\t2"),
                    b = text.indexOf("DARV.SC_B     \t\t\t2");
    // Tables are listed by falling count and then by name: 3 rows, then A before B with 2 each. As
    // c must be above 0 and the others above c, all three were found.
    EXPECT_TRUE(c > 0 && c < a && a < b) << text.toStdString();
    EXPECT_EQ(f.laKonec->text(), "KONČANO");
    EXPECT_TRUE(f.laKonec->styleSheet().contains(QColor(Qt::red).name()));

    // Without any history file: "NI NASEL" and the line of it.
    QDir(m_c + "/a").removeRecursively();
    QDir(m_d + "/x").removeRecursively();
    f.btSistem->click();
    EXPECT_EQ(f.laDatotekaShrOpoz->text(), "NI NASEL");
    EXPECT_EQ(fileLines(f.copyFile).last(), "SHRANI.HST datoteke ni na C in D disku!");
    // A single good one: no "!".
    history(m_c + "/a", "SHRANI.HST", "OK\r\n", QDateTime::currentDateTime());
    f.btSistem->click();
    EXPECT_EQ(f.copyFile, home() + "/out/SH1.txt");
    EXPECT_EQ(f.laDatotekaShrOpoz->text(), m_c + "/a/SHRANI.HST");
}

TEST_F(SysCheckTest, UnreadableTableEndsTheRunAfterTheCopy)
{
    const QString u = makeUser("R");
    // The user can see in the dictionary that DARV's tables exist, but may not read them, so
    // listing works and counting fails.
    execAs("SYSTEM", pw("SYSTEM"), {"GRANT SELECT ANY DICTIONARY TO " + u});
    execAs("DARV", pw("DARV"), {"create table SC_SECRET (ID number)"});
    logOnAs(u);
    TfmSysCheck &f = open<TfmSysCheck>("mmSistem");
    QDir().mkpath(home() + "/out");
    f.edShrani->setText(home() + "/out/si2");
    f.edShraniSHR->setText(home() + "/out/sh2");
    f.btSistem->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("ORA-")) << messages.first().toStdString();
    // It was a table's count that failed.
    EXPECT_TRUE(f.laZapisiOpoz->text().startsWith("DARV.")) << f.laZapisiOpoz->text().toStdString();
    // The report name is set by a run that got to its end, so it stays empty here, and no
    // half-written report is left behind.
    EXPECT_TRUE(f.reportFile.isEmpty());
    EXPECT_FALSE(QFile::exists(home() + "/out/si2.txt") || QFile::exists(home() + "/out/si2!.txt"));
    // The history copy was finished before the counting. Its "!" comes from there being no history
    // file.
    EXPECT_TRUE(QFile::exists(home() + "/out/SH2!.txt"));
    // The failed run must release the button too.
    EXPECT_TRUE(f.btSistem->isEnabled());
}

TEST_F(SysCheckTest, SistemCommandWritesBothFilesAtItsFirstActivation)
{
    QDir().mkpath(home() + "/rep");
    QStringList written;
    common::setModalResponder([&](QDialog &d) {
        auto &f = static_cast<TfmSysCheck &>(d);
        EXPECT_TRUE(f.pAuto);
        // The run starts by itself and may go on after the dialog shows. The report name appears
        // at its end, so waiting for it means both files are done.
        EXPECT_TRUE(within([&] { return !f.reportFile.isEmpty(); }));
        written << f.reportFile << f.copyFile;
        d.close();
    });
    // The path's folder is turned into home/rep, not into the pretended drive C. The file name
    // x.txt is not used: both files get names of their own.
    start({commandFile({"CONNECT DARV " + pw("DARV"), "SISTEM c:\\rep\\x.txt"})},
          [](TfmMain &w) { utilities::wireCommands(w); });
    // Both names must be there before they are indexed. This also fails if the responder was not
    // reached.
    ASSERT_EQ(written.size(), 2) << messages.join('|').toStdString();
    EXPECT_TRUE(written[0].startsWith(home() + "/rep/SITESTBPI")) << written[0].toStdString();
    EXPECT_TRUE(written[1].startsWith(home() + "/rep/SHTESTBPI")) << written[1].toStdString();
    EXPECT_TRUE(QFile::exists(written[0]));
    EXPECT_TRUE(QFile::exists(written[1]));
}

} // namespace
} // namespace tavo::test
