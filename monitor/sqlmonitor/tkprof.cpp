/*
 * Finds the trace file of a database process, shows it, runs TKPROF on it and shows the result in
 * the same text box. FormActivate takes the process id and folder and starts the search, which
 * reads the head of each trace file and opens the one that names the process. If none or several
 * do, the "Vse trace dat." box is checked and the user picks a file. currTraceFile holds the full
 * path that reload, TKPROF and delete work on; edTraceFile shows just the name found by the
 * search.
 */
#include "monitor/sqlmonitor/tkprof.h"

#include "common/dialoghooks.h"
#include "common/exceptions.h"
#include "common/runprocess.h"
#include "monitor/shared/dialogs.h"
#include "monitor/sqlmonitor/tkpsort.h"
#include "oracle/oraclequery.h"
#include "platform/paths.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace tavo::monitor {

namespace {

// strerror answers in the 8-bit encoding of the locale, hence fromLocal8Bit. The error number is
// passed in, since later calls may overwrite errno.
QString systemMessage(int err, const QString &path)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
}

QToolButton *toolButton(const QString &text, const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

} // namespace

TfmTrace::TfmTrace(MonitorContext &fmMonitor, QWidget *parent)
    : QWidget(parent, Qt::Window), edTraceFile(new QLineEdit(this)), edTraceDIR(new QLineEdit(this)),
      edPid(new QLineEdit(this)), cbAll(new QCheckBox(QStringLiteral("Vse trace dat."), this)),
      btOdpri(toolButton(QStringLiteral("..."), QStringLiteral("Odpri trace datoteko"), this)),
      btReload(toolButton(QStringLiteral("R"), QStringLiteral("Ponovno preberi"), this)), edSort(new QLineEdit(this)),
      btSort(toolButton(QStringLiteral("..."), QStringLiteral("TKPROF sortirni parametri"), this)),
      edPrint(new QLineEdit(QStringLiteral("ALL"), this)), cbExplain(new QCheckBox(QStringLiteral("Explain"), this)),
      cbAgregate(new QCheckBox(QStringLiteral("Agregate"), this)), cbSys(new QCheckBox(QStringLiteral("Sys"), this)),
      cbRecord(new QCheckBox(QStringLiteral("Record"), this)), btTkprof(new QPushButton(QStringLiteral("&TKPROF"), this)),
      btBrisi(new QPushButton(QStringLiteral("Briši"), this)), btZapri(new QPushButton(QStringLiteral("&Zapri"), this)),
      wrTrace(new QTextEdit(this)), quDumpDest(new ora::TOracleQuery(this)), m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("TfmTrace"));
    setWindowTitle(QStringLiteral("TkProf pregled"));
    edTraceFile->setReadOnly(true);
    edPid->setReadOnly(true);
    edSort->setReadOnly(true);
    edPrint->setToolTip(QStringLiteral("Number of SQL statements"));
    cbAgregate->setChecked(true);
    btBrisi->setToolTip(QStringLiteral("Briši Trace datoteko"));
    wrTrace->setReadOnly(true);
    wrTrace->setAcceptRichText(false);
    // Trace files and TKPROF reports have long lines and columns that wrapping would break up.
    wrTrace->setLineWrapMode(QTextEdit::NoWrap);
    quDumpDest->setObjectName(QStringLiteral("quDumpDest"));
    quDumpDest->SetSession(&m_fmMonitor.osOracle);
    quDumpDest->SetSQL(QStringLiteral("select value from v$parameter \nwhere name='user_dump_dest'"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Trace dat."), this));
    top->addWidget(edTraceFile, 2);
    top->addWidget(btOdpri);
    top->addWidget(btReload);
    top->addWidget(new QLabel(QStringLiteral("Trace DIR:"), this));
    top->addWidget(edTraceDIR, 2);
    top->addWidget(new QLabel(QStringLiteral("PID:"), this));
    top->addWidget(edPid, 1);
    top->addWidget(cbAll);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Uredi:"), this));
    bottom->addWidget(edSort, 2);
    bottom->addWidget(btSort);
    bottom->addWidget(new QLabel(QStringLiteral("Izpis:"), this));
    bottom->addWidget(edPrint, 1);
    // The casts give the list one element type; without them the compiler cannot deduce it from
    // three different widget classes.
    for (QWidget *w : {static_cast<QWidget *>(cbExplain), static_cast<QWidget *>(cbAgregate),
                       static_cast<QWidget *>(cbSys), static_cast<QWidget *>(cbRecord),
                       static_cast<QWidget *>(btTkprof), static_cast<QWidget *>(btBrisi),
                       static_cast<QWidget *>(btZapri)})
        bottom->addWidget(w);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(wrTrace, 1);
    lay->addLayout(bottom);
    resize(900, 600);

    connect(btOdpri, &QToolButton::clicked, this, &TfmTrace::btOdpriClick);
    connect(btReload, &QToolButton::clicked, this, &TfmTrace::btReloadClick);
    connect(btSort, &QToolButton::clicked, this, &TfmTrace::btSortClick);
    connect(btTkprof, &QPushButton::clicked, this, &TfmTrace::btTkprofClick);
    connect(btBrisi, &QPushButton::clicked, this, &TfmTrace::btBrisiClick);
    connect(btZapri, &QPushButton::clicked, this, &QWidget::close);
}

// A folder set in the context wins, with its drive put before it if there is one. Otherwise the
// server's user_dump_dest is asked. If that fails or has no row, the result is an empty string,
// and searchTraceFile then reports that it cannot list the folder.
QString TfmTrace::traceFolder()
{
    const MonitorContext &m = m_fmMonitor;
    if (!m.currTraceDir.isEmpty())
        // A folder of this machine needs no drive.
        return m.currTraceDisk.isEmpty() ? m.currTraceDir
                                         : platform::mapWindowsPath(m.currTraceDisk + u':' + m.currTraceDir);
    QString value;
    try {
        quDumpDest->Close();
        quDumpDest->Execute();
        value = quDumpDest->Eof() ? QString() : quDumpDest->FieldAsString(0);
        quDumpDest->Close();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    // Only a value with a drive has one to replace.
    if (!m.currTraceDisk.isEmpty() && value.size() >= 2 && value[1] == u':')
        return platform::mapWindowsPath(m.currTraceDisk.left(1) + value.mid(1));
    return value;
}

// tracePid has to be set before this runs. Process id and folder go into their fields first
// because searchTraceFile reads them from there, and the text is cleared before the search, which
// may already load a file.
void TfmTrace::FormActivate()
{
    m_fmMonitor.applyDebug(this);
    edPid->setText(tracePid);
    edTraceDIR->setText(traceFolder());
    if (!m_fmMonitor.currTkprofSort.isEmpty())
        edSort->setText(m_fmMonitor.currTkprofSort);
    wrTrace->clear();
    searchTraceFile();
}

// Reads the file in blocks up to the first "id:" and looks for the process id, in either case, in
// the 20 bytes after it. A file without the marker is read to its end and does not match.
bool TfmTrace::headerNamesPid(const QString &fileName, const QString &pid)
{
    // A session that ended before its process was read has no id; every
    // header would contain an empty one.
    if (pid.trimmed().isEmpty())
        return false;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray marker("id:");
    QByteArray buf;
    qsizetype found = -1;
    while (found < 0) {
        const QByteArray chunk = f.read(4096);
        if (chunk.isEmpty())
            return false;
        // Keep only what a marker cut by the chunk's start may begin with.
        const qsizetype keep = std::min<qsizetype>(buf.size(), marker.size() - 1);
        // The marker has 3 bytes, so 2 are carried over. If one block ends in "pi" and the next
        // begins with "d: 71", the joined buffer holds "pid: 71" and the marker is found.
        buf = buf.right(keep) + chunk;
        found = buf.indexOf(marker);
    }
    QByteArray after = buf.mid(found + marker.size());
    // The marker may lie at the end of a block, so the missing bytes are read on. A file that ends
    // sooner is compared with what there is.
    while (after.size() < 20) {
        const QByteArray chunk = f.read(20 - after.size());
        if (chunk.isEmpty())
            break;
        after += chunk;
    }
    // Latin-1 turns each byte into one character, so odd bytes in a header cannot spoil the
    // comparison.
    return QString::fromLatin1(after.left(20)).toUpper().contains(pid.toUpper());
}

// Looks for the trace file of the process in edPid. With the box checked it does nothing and
// leaves the chosen file as it is; the result decides whether the box gets checked.
void TfmTrace::searchTraceFile()
{
    if (cbAll->isChecked())
        return;
    // The file of the process looked for before is not this one's: neither
    // the reload nor the delete button may reach it.
    edTraceFile->clear();
    currTraceFile.clear();
    const QString folder = edTraceDIR->text();
    // The system's own words for a folder it cannot list.
    if (DIR *d = ::opendir(QFile::encodeName(folder).constData()))
        ::closedir(d);
    else {
        ShowMessage(systemMessage(errno, folder));
        return;
    }
    QDir dir(folder);
    // QDir compares name filters without regard to case unless told otherwise, so files ending in
    // ".TRC" are found as well.
    dir.setNameFilters({QStringLiteral("*.trc")});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name);
    QStringList matches;
    for (const QString &name : dir.entryList())
        if (headerNamesPid(dir.filePath(name), edPid->text()))
            matches << name;
    if (matches.size() == 1) {
        edTraceFile->setText(matches.first());
        cbAll->setChecked(false);
        // With the name filled in and the box unchecked, this opens the file without asking.
        btOdpriClick();
        return;
    }
    // None or several found: from now on btOdpriClick asks for a file, and the search is skipped
    // until the box is unchecked. Only several matches bring a message.
    cbAll->setChecked(true);
    if (matches.size() > 1)
        ShowMessage(QStringLiteral("Obstaja več TRACE datotek za vnešeni PID:  \r\n\r\n")
                    + matches.join(QStringLiteral(", ")).toUpper());
}

// A file that cannot be opened leaves the text shown before in place, so callers that do not want
// it there clear it first.
void TfmTrace::loadFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMessage(fileName + QStringLiteral(": ") + f.errorString());
        return;
    }
    wrTrace->setPlainText(QString::fromUtf8(f.readAll()));
}

// Takes the file found by the search, or asks for one if there is none or the box is checked. A
// cancelled dialog changes nothing, and the earlier file stays current.
void TfmTrace::btOdpriClick()
{
    const QString folder = edTraceDIR->text();
    QString file;
    if (!edTraceFile->text().isEmpty() && !cbAll->isChecked()) {
        file = QDir(folder).filePath(edTraceFile->text());
    } else {
        file = common::askFileName(this, {.directory = folder,
                                          .filter = QStringLiteral("TRC (*.trc)"),
                                          .defaultSuffix = QStringLiteral("trc")});
    }
    if (file.isEmpty())
        return;
    // Set before loading, so the reload button can try again with a file that could not be opened
    // this time.
    currTraceFile = file;
    loadFile(file);
}

void TfmTrace::btReloadClick()
{
    if (!currTraceFile.isEmpty())
        loadFile(currTraceFile);
}

void TfmTrace::btSortClick()
{
    TfmTkprofSort form(m_fmMonitor, this);
    form.edSort->setText(edSort->text());
    common::showModal(form);
    // Taken from the context and not from the form, because btTkprofClick also builds its sort
    // option from there. The field so shows what the next run will use.
    edSort->setText(m_fmMonitor.currTkprofSort);
}

// Checks the input file, builds the command line, waits for the program and shows the file it
// wrote. Each way it can fail ends with a message and leaves the text box as it was.
void TfmTrace::btTkprofClick()
{
    const QString failed = QStringLiteral("napaka pri izvrševanju programa TKPROF !");
    // tkprof without its input file can only fail: say which file is missing
    // instead of running it.
    if (currTraceFile.isEmpty()) {
        ShowMessage(failed + QStringLiteral("\r\nTrace datoteka ni izbrana."));
        return;
    }
    if (!QFile::exists(currTraceFile)) {
        ShowMessage(failed + QStringLiteral("\r\nTrace datoteka ") + currTraceFile + QStringLiteral(" ne obstaja."));
        return;
    }
    const MonitorContext &m = m_fmMonitor;
    const QString output = platform::mapWindowsPath(m.currTkprofDir);
    const QString record = platform::mapWindowsPath(m.currTkprofRecord);
    // Program, input and output come first, then the options. With the boxes as they start, no
    // sort and "10" typed for the number of statements, " print=10 sys=no" follows the output
    // name.
    QString cmd = m.currTkprofEXE + u' ' + currTraceFile + u' ' + output;
    if (cbRecord->isChecked()) {
        // Recording leaves out explain and sort. The file shown at the end is then the recorded
        // one, not the report.
        cmd += QStringLiteral(" record=") + record;
    } else {
        if (cbExplain->isChecked())
            cmd += QStringLiteral(" explain=") + m.currUser + u'/' + m.currPassword + u'@' + m.currServer;
        if (!m.currTkprofSort.isEmpty())
            cmd += QStringLiteral("  sort=(") + m.currTkprofSort + u')';
    }
    // "ALL" adds no option, and TKPROF then lists the statements without a limit. Other text has
    // to be a whole number, or the run is called off before it starts.
    if (edPrint->text() != QStringLiteral("ALL")) {
        bool ok = false;
        edPrint->text().toInt(&ok);
        if (!ok) {
            ShowMessage(QStringLiteral("Vtipkaj številko ali izberi VSE"));
            return;
        }
        cmd += QStringLiteral(" print=") + edPrint->text();
    }
    // TKPROF includes the statements of SYS and aggregates equal ones by default, so both options
    // are written only to turn that off.
    if (!cbSys->isChecked())
        cmd += QStringLiteral(" sys=no");
    if (!cbAgregate->isChecked())
        cmd += QStringLiteral(" aggregate=no");

    int code = -1;
    try {
        code = common::RunProcessAndWait(cmd);
    } catch (const common::Exception &e) {
        // Not started or killed: the same failure as an error code, with the
        // program that could not run.
        ShowMessage(failed + QStringLiteral("\r\n") + e.message() + QStringLiteral(" (") + m.currTkprofEXE
                    + QStringLiteral(")"));
        return;
    }
    if (code != 0) {
        ShowMessage(failed);
        return;
    }
    // Empties the box first: if the result cannot be read, the old trace is not taken for the
    // report.
    wrTrace->clear();
    loadFile(cbRecord->isChecked() ? record : output);
}

// Either deletes the trace file or shortens it to its header, depending on the version text in the
// context. Both ways ask first, each with its own question.
void TfmTrace::btBrisiClick()
{
    if (m_fmMonitor.oracleVersionDod.contains(u'I')) {
        if (MessageDlg(QStringLiteral("Briši Trace datoteko ?"), common::mtConfirmation, common::mbYesNo)
            != common::mrYes)
            return;
        // The path stays in currTraceFile after a successful delete; a reload or a TKPROF run then
        // reports that the file is missing.
        if (currTraceFile.isEmpty() || !QFile::remove(currTraceFile))
            ShowMessage(QStringLiteral("Delete failed!"));
        return;
    }
    if (MessageDlg(QStringLiteral("Izprazni Trace datoteko (obdrži glavo)?"), common::mtConfirmation, common::mbYesNo)
        != common::mrYes)
        return;
    QFile in(currTraceFile);
    if (!in.open(QIODevice::ReadOnly)) {
        ShowMessage(currTraceFile + QStringLiteral(": ") + in.errorString());
        return;
    }
    // The whole content has to be in memory before the file is opened again below, because
    // Truncate empties it at once.
    const QByteArray text = in.readAll();
    in.close();
    QByteArray out;
    // The header up to the line naming the process, its bytes as read; the
    // server appends its next records after it.
    const qsizetype pid = text.indexOf("pid:");
    if (pid >= 0) {
        const qsizetype eol = text.indexOf('\n', pid);
        // eol + 1 takes the line break along: a line feed at position 120 keeps 121 bytes. If the
        // process line is the last and has no line break, one is added.
        out = eol < 0 ? text + "\r\n" : text.left(eol + 1);
        // The length is given because the text contains a zero byte; without it the array would
        // end before that byte and have 2 bytes instead of 3.
        out += QByteArray("\r\n\0", 3);
        wrTrace->setPlainText(QString::fromUtf8(out));
    } else {
        out = wrTrace->toPlainText().toUtf8();
    }
    QFile f(currTraceFile);
    // The write is tried only if the file opened, and fewer bytes accepted than given counts as a
    // failure too.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(out) != out.size())
        ShowMessage(currTraceFile + QStringLiteral(": ") + f.errorString());
}

} // namespace tavo::monitor
