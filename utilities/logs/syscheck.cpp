/*
 * Checks a backup log, the Oracle settings, disk space, disabled constraints and table sizes, and
 * writes the findings to two text files. A click, or a timer in automatic mode, leads through
 * btSistemClick to pripraviPregled, which runs the steps in order and colours their labels. Lines
 * are gathered in meVhod: preveriShrani fills, saves and clears it first, then the main report is
 * built in it. The steps also share main.quDynSistem, so a query must be closed before the next
 * one uses it.
 */
#include "utilities/logs/syscheck.h"

#include "common/dialoghooks.h"
#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "utilities/frame/jobcontrol.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStorageInfo>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace tavo::utilities {

namespace {

// Holds the replacement for driveInfo as a local static, created at the first call and therefore
// ready whenever it is asked for. It starts empty, which means the real filesystem is read.
DriveInfoFunction &driveFunction()
{
    static DriveInfoFunction f;
    return f;
}

// Red marks a step that is running or a bad verdict, green a good verdict and black a step that
// has ended.
const QColor kRed(Qt::red);
const QColor kGreen(0, 128, 0);
const QColor kNormal(Qt::black);

// Whole MiB with the thousands separator.
QString mib(qint64 bytes)
{
    // Resetting the options brings the group separator back if the default locale leaves it out.
    // The division cuts off: 1572864 bytes, one and a half MiB, show as 1.
    QLocale locale;
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(bytes / 1048576);
}

// The mount point holding a path (its nearest existing folder when the path
// itself does not exist).
QString mountOf(const QString &path)
{
    QFileInfo fi(path);
    // Climbs one folder at a time. The root is its own parent, which ends the loop even when
    // nothing on the way exists. With only /a present, /a/b/x.dbf is judged by /a.
    while (!fi.exists() && fi.absoluteFilePath() != fi.absolutePath())
        fi = QFileInfo(fi.absolutePath());
    return QStorageInfo(fi.absoluteFilePath()).rootPath();
}

// The first of the letters C, D, E whose filesystem holds path; none gives
// a null character.
QChar letterOf(const QString &path)
{
    // An empty path names no drive, so it must not be resolved against the filesystem.
    if (path.isEmpty())
        return {};
    const QString mount = mountOf(path);
    // When two letters lead to the same filesystem the earlier one wins: with C and D on one
    // mount, a file there is reported as C.
    for (QChar letter : {u'C', u'D', u'E'}) {
        const TDriveInfo d = driveInfo(letter);
        if (d.present && mountOf(d.folder) == mount)
            return letter;
    }
    return {};
}

QLabel *label(QWidget *owner, const char *name, const QString &text = {})
{
    auto *l = new QLabel(text, owner);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Applies change to the file name and leaves the folder alone. The parts are joined without a
// separator, so p.folder has to end in its own.
QString withName(const QString &path, const std::function<QString(const QString &)> &change)
{
    const platform::SplitPath p = platform::splitPath(path);
    return p.folder + change(p.fileName);
}

} // namespace

// Returns the function set before, so a caller can put it back later. Passing an empty function
// returns driveInfo to the real filesystem.
DriveInfoFunction setDriveInfoFunction(DriveInfoFunction f)
{
    DriveInfoFunction previous = driveFunction();
    driveFunction() = std::move(f);
    return previous;
}

// Asks the replacement function if one is set, otherwise the storage behind the mapped folder of
// the letter. Callers should test present before they use the sizes, which are read for a ready
// drive only.
TDriveInfo driveInfo(QChar letter)
{
    if (driveFunction())
        return driveFunction()(letter);
    TDriveInfo d;
    d.folder = platform::mapWindowsPath(QString(letter) + QStringLiteral(":\\"));
    const QStorageInfo s(d.folder);
    d.present = s.isValid() && s.isReady();
    if (d.present) {
        // This is the space open to the current user, which can be less than the space that is
        // free.
        d.freeBytes = s.bytesAvailable();
        d.totalBytes = s.bytesTotal();
    }
    return d;
}

// Builds the form and connects its buttons; no check starts here. The timer is only prepared, and
// event starts it in automatic mode.
TfmSysCheck::TfmSysCheck(workbench::TMainContext &main, QWidget *parent) : QDialog(parent, Qt::Window), main(main)
{
    setObjectName(QStringLiteral("fmSysCheck"));
    const bool slo = main.slovenian();
    setWindowTitle(slo ? QStringLiteral("ORACLE - pregled") : QStringLiteral("Oracle check"));
    resize(640, 420);
    auto *lay = new QVBoxLayout(this);
    laNaslov = label(this, "laNaslov", slo ? QStringLiteral("PREGLED SISTEMA,ORACLE BAZE") : QStringLiteral("SISTEM,ORACLE VIEW"));
    lay->addWidget(laNaslov);
    auto *names = new QFormLayout;
    edShrani = new QLineEdit(this);
    edShrani->setObjectName(QStringLiteral("edShrani"));
    edShraniSHR = new QLineEdit(this);
    edShraniSHR->setObjectName(QStringLiteral("edShraniSHR"));
    names->addRow(slo ? QStringLiteral("Shrani v:") : QStringLiteral("Save to:"), edShrani);
    names->addRow(slo ? QStringLiteral("SHRANI.SHR kopiraj v:") : QStringLiteral("save SHRANI.SHR to:"), edShraniSHR);
    lay->addLayout(names);
    auto *steps = new QFormLayout;
    // Creates a step's caption and verdict labels as one form row and stores them through the
    // references, so the members are set before the colour loop below uses them.
    const auto step = [&](QLabel *&l, QLabel *&verdict, const char *name, const char *verdictName,
                          const QString &english, const QString &slovenian) {
        l = label(this, name, slo ? slovenian : english);
        verdict = label(this, verdictName);
        steps->addRow(l, verdict);
    };
    step(laDatotekaShr, laDatotekaShrOpoz, "laDatotekaShr", "laDatotekaShrOpoz", QStringLiteral("Backup file (SHRANI.SHR) "),
         QStringLiteral("Datoteka za iskanje (SHRANI.SHR)"));
    step(laOracle, laOracleOpoz, "laOracle", "laOracleOpoz", QStringLiteral("ORACLE "), QStringLiteral("ORACLE "));
    step(laZasedenost, laZasedenostOpoz, "laZasedenost", "laZasedenostOpoz", QStringLiteral("Disk free space"),
         QStringLiteral("Zasedenost diskov"));
    step(laUkinjeniKonstrainti, laUkinjeniKonstraintiOpoz, "laUkinjeniKonstrainti", "laUkinjeniKonstraintiOpoz",
         QStringLiteral("Disabled constraints"), QStringLiteral("Ukinjeni konstrainti"));
    step(laZapisi, laZapisiOpoz, "laZapisi", "laZapisiOpoz", QStringLiteral("Nr.of records in tables"),
         QStringLiteral("Število zapisov v tabelah"));
    laKonec = label(this, "laKonec");
    steps->addRow(QString(), laKonec);
    lay->addLayout(steps);
    for (QLabel *v : {laDatotekaShrOpoz, laOracleOpoz, laZasedenostOpoz, laUkinjeniKonstraintiOpoz, laZapisiOpoz, laKonec})
        v->setStyleSheet(QStringLiteral("color: green"));
    auto *buttons = new QHBoxLayout;
    btSistem = new QPushButton(slo ? QStringLiteral("&Začni") : QStringLiteral("&Start"), this);
    btSistem->setObjectName(QStringLiteral("btSistem"));
    btKonec = new QPushButton(slo ? QStringLiteral("&Konec") : QStringLiteral("Exit"), this);
    btKonec->setObjectName(QStringLiteral("btKonec"));
    buttons->addWidget(btSistem);
    buttons->addWidget(btKonec);
    lay->addLayout(buttons);
    tiStart = new QTimer(this);
    tiStart->setObjectName(QStringLiteral("tiStart"));
    tiStart->setInterval(100);
    // The timer would repeat every 100 ms, so it is stopped before the run: a message box opened
    // during the check handles events and could otherwise start a second one.
    connect(tiStart, &QTimer::timeout, this, [this] {
        tiStart->stop();
        btSistemClick();
    });
    connect(btSistem, &QPushButton::clicked, this, [this] { btSistemClick(); });
    connect(btKonec, &QPushButton::clicked, this, [this] { close(); });
}

TfmSysCheck *TfmSysCheck::open(workbench::TMainContext &main)
{
    // Closing only hides the form; it lives until the program ends.
    auto *form = new TfmSysCheck(main);
    form->show();
    return form;
}

// Runs the check without a click. pAuto and both file names must be set before the form is shown,
// because the first show event decides whether the timer starts.
void TfmSysCheck::runAutomatic(workbench::TMainContext &main, const QString &report, const QString &copy)
{
    auto *form = new TfmSysCheck(main);
    form->pAuto = true;
    form->edShrani->setText(report);
    form->edShraniSHR->setText(copy);
    common::showModal(*form);
}

// Reacts to the first show or activation, whichever comes first; m_activated keeps the other, and
// later activations, from starting the timer again. The short timer delay lets the window appear
// before the long run begins. The event still goes to QDialog.
bool TfmSysCheck::event(QEvent *e)
{
    if ((e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) && !m_activated) {
        m_activated = true;
        if (pAuto)
            tiStart->start();
    }
    return QDialog::event(e);
}

void TfmSysCheck::btSistemClick()
{
    // One run at a time: two runs would write one memo.
    btSistem->setEnabled(false);
    guarded([this] { pripraviPregled(edShrani->text(), edShraniSHR->text()); });
    // Reached once guarded returns, so the form can be used for another run.
    btSistem->setEnabled(true);
}

// Colours a step label and, unless text is null, changes its wording; an empty text that is not
// null would clear it. The repaint is immediate because the check runs inside one event handler
// and ordinary paint events would wait until its end.
void TfmSysCheck::oznaciKorak(QLabel *label, const QColor &colour, const QString &text)
{
    if (!text.isNull())
        label->setText(text);
    label->setStyleSheet(QStringLiteral("color: ") + colour.name());
    label->repaint();
}

void TfmSysCheck::heading(const QString &text)
{
    meVhod << text << QString(74, u'_');
}

// Reads the Oracle home from the registry store; a missing value gives an empty text, with which
// pripraviPregled goes on.
QString TfmSysCheck::beriOracleHome()
{
    // Read only: a missing key is not made.
    const platform::RegistryStore registry;
    return registry.readString(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE\\HOME0"), QStringLiteral("ORACLE_HOME"))
        .value_or(QString());
}

// Reads one database parameter by name through main.quDynSistem, closing whatever was open there.
// An unknown name and an Oracle error both give an empty text, so a caller cannot tell them apart.
// The variable ime stays declared afterwards.
QString TfmSysCheck::beriParameter(const QString &name)
{
    try {
        main.quDynSistem.Close();
        main.quDynSistem.SetSQL(QStringLiteral("select value from v$parameter where name=:ime"));
        main.quDynSistem.DeclareVariable(QStringLiteral("ime"), ora::otString);
        main.quDynSistem.SetVariable(QStringLiteral("ime"), name);
        main.quDynSistem.Open();
        const QString v = main.quDynSistem.IsEmpty() ? QString() : main.quDynSistem.Fields(0).AsString();
        main.quDynSistem.Close();
        return v;
    } catch (const ora::EOracleError &) {
        return QString();
    }
}

// Adds up the files directly in the folder, hidden ones included, without going into subfolders. A
// missing folder gives 0, and count is reset before it is used.
qint64 TfmSysCheck::velikostDatotek(const QString &folder, int &count)
{
    qint64 total = 0;
    count = 0;
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        total += f.size();
        ++count;
    }
    return total;
}

// Joins with exactly one slash, whatever the parts bring along: /x/ and /prenos give /x/prenos. A
// folder of just / becomes empty first and so gives /prenos.
QString TfmSysCheck::sestaviPot(const QString &folder, const QString &name)
{
    QString f = folder;
    while (f.endsWith(u'/'))
        f.chop(1);
    QString n = name;
    while (n.startsWith(u'/'))
        n.remove(0, 1);
    return f + u'/' + n;
}

// Appends matches to list without clearing it, so several searches can share one list. Folders
// that cannot be read are passed over without a message.
void TfmSysCheck::poisciDatoteke(const QString &folder, const QString &name, bool recursive, QList<TFoundFile> &list)
{
    QDir dir(folder);
    if (!dir.isReadable())
        return;
    // Names compared without case, as the old platform's were.
    for (const QFileInfo &f : dir.entryInfoList({name}, QDir::Files | QDir::Hidden)) {
        const QDateTime written = f.lastModified();
        list << TFoundFile{written.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + u' ' + sestaviPot(folder, f.fileName()),
                           sestaviPot(folder, f.fileName()), written};
    }
    if (!recursive)
        return;
    // Links to folders are not followed; one pointing back up the tree would make the recursion
    // endless.
    for (const QFileInfo &d : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden,
                                                QDir::Name))
        poisciDatoteke(d.absoluteFilePath(), name, true, list);
}

// Writes the lines in the ANSI code page with Windows line ends, replacing an existing file. On
// failure it shows the system's message and returns false, so the callers do not record the file
// name.
bool TfmSysCheck::save(const QString &file, const QStringList &lines)
{
    QFile f(file);
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += platform::toAnsi(line) + "\r\n";
    // The flush belongs to the test: written data may still sit in the buffer, and an error such
    // as a full disk would otherwise surface after success was reported.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        showPlain(f.errorString() + QStringLiteral(": ") + file);
        return false;
    }
    return true;
}

// Finds the newest SHRANI.HST on C and D, appends its lines to the input parameters and saves both
// under the copy's name. The problem flag is local, so a failed backup marks this file's name and
// label, not the name of the main report.
void TfmSysCheck::preveriShrani(const QString &copyName)
{
    // The copy's file name in upper case (the folders are left as they are:
    // here their case matters).
    QString name = withName(copyName, [](const QString &n) { return n.toUpper(); });
    bool problem = false;
    QList<TFoundFile> found;
    poisciDatoteke(driveInfo(u'C').folder, QStringLiteral("SHRANI.HST"), true, found);
    poisciDatoteke(driveInfo(u'D').folder, QStringLiteral("SHRANI.HST"), true, found);
    // Points into found, so the list must not grow from here on. Only a strictly later time
    // replaces the choice; on equal times the first hit stays, and C was searched before D.
    const TFoundFile *newest = nullptr;
    for (const TFoundFile &f : found)
        if (!newest || f.written > newest->written)
            newest = &f;
    main.userVhodniParametri();
    meVhod = main.meVhod;
    QString verdict;
    if (newest) {
        QFile f(newest->path);
        QString text;
        if (f.open(QIODevice::ReadOnly))
            text = platform::fromAnsi(f.readAll());
        // Line ends are made uniform and the last one is dropped, so that splitting leaves no
        // empty entry at the end: two lines that both end in CR LF give two entries.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (text.endsWith(u'\n'))
            text.chop(1);
        // This overwrites the parameters in main.meVhod, which is why pripraviPregled calls
        // userVhodniParametri again before it starts its own report.
        main.meVhod = text.split(u'\n');
        meVhod << main.meVhod;
        verdict = newest->path;
        // The backup log counts as failed as soon as this word, in this exact case, stands
        // anywhere in it.
        if (text.contains(QStringLiteral("NEUSPEŠNO"))) {
            problem = true;
            verdict = newest->path + QStringLiteral("  NAPAKE pri shranjevanjih !");
        }
    } else {
        meVhod << QStringLiteral("SHRANI.HST datoteke ni na C in D disku!");
        verdict = QStringLiteral("NI NASEL");
        problem = true;
    }
    // The mark goes between name and extension: shrani.shr is saved as SHRANI.SHR.txt when all is
    // well and as SHRANI.SHR!.txt after a problem.
    if (problem)
        name += u'!';
    name += QStringLiteral(".txt");
    laDatotekaShrOpoz->setText(verdict);
    laDatotekaShrOpoz->setStyleSheet(problem ? QStringLiteral("color: green; background-color: red")
                                             : QStringLiteral("color: green"));
    laDatotekaShrOpoz->repaint();
    if (save(name, meVhod))
        copyFile = name;
    // The same list serves the main report, which must not begin with the lines of the copy.
    meVhod.clear();
}

// Runs the whole check and writes both files. Each step turns its caption red, adds a heading and
// lines to meVhod, sets its verdict and turns the caption black. A low disk used by Oracle or a
// disabled constraint sets problem, which colours the end label and marks the report's name. An
// exception ends the run before the report is saved.
void TfmSysCheck::pripraviPregled(const QString &reportName, const QString &copyName)
{
    // Cleared first, so after a broken run or a failed save they do not still name the files of an
    // earlier one.
    reportFile.clear();
    copyFile.clear();
    bool problem = false;
    meVhod.clear();
    for (QLabel *v : {laDatotekaShrOpoz, laOracleOpoz, laZasedenostOpoz, laUkinjeniKonstraintiOpoz, laZapisiOpoz, laKonec})
        v->clear();

    oznaciKorak(laDatotekaShr, kRed);
    preveriShrani(copyName);
    oznaciKorak(laDatotekaShr, kNormal);

    main.userVhodniParametri();
    meVhod << main.meVhod;

    const QString home = beriOracleHome().toUpper();
    const QString arhiv = beriParameter(QStringLiteral("log_archive_start"));
    // The first 13 characters of the parameter are dropped and up to 100 of the rest are put
    // behind the Oracle home. A value of 13 characters or fewer leaves the home alone.
    const QString pot = (home + beriParameter(QStringLiteral("standby_archive_dest")).mid(13, 100)).toUpper();
    qint64 arhivSize = 0;
    if (arhiv.toUpper() == u"TRUE") {
        int count = 0;
        arhivSize = velikostDatotek(sestaviPot(driveInfo(u'C').folder, QStringLiteral("prenos")), count);
    }

    heading(QStringLiteral("ORACLE - SPLOŠNO   "));
    oznaciKorak(laOracle, kRed);
    // The drives Oracle uses: the letter of each data file's filesystem, one
    // entry per run of files on one letter, then the Oracle home's.
    QString drives;
    ora::TOracleDataSet &q = main.quDynSistem;
    q.Close();
    // beriParameter declared the variable ime on this dataset; the statements from here on have no
    // such variable, so it is removed.
    q.DeleteVariables();
    q.SetSQL(QStringLiteral("select file_name from dba_data_files order by file_name"));
    q.Open();
    // Files on C, C, D, C give the text with C, D and C, each after two spaces. A file without a
    // letter adds nothing but ends the run, so the same letter after it is entered again.
    QChar previous;
    bool first = true;
    for (q.First(); !q.Eof(); q.Next()) {
        const QChar letter = letterOf(q.Fields(0).AsString());
        if ((first || letter != previous) && !letter.isNull())
            drives += QStringLiteral("  ") + letter;
        previous = letter;
        first = false;
    }
    q.Close();
    const QChar homeLetter = letterOf(platform::mapWindowsPath(home));
    // The two spaces are part of each entry, so the search looks for a whole entry; the disk step
    // below uses the same form.
    if (!homeLetter.isNull() && !drives.contains(QStringLiteral("  ") + homeLetter))
        drives += QStringLiteral("  ") + homeLetter;
    meVhod << QStringLiteral("ORACLE UPORABLJA DISKE: ") + drives << QStringLiteral("ARHIVIRANJE : ") + arhiv
           << QStringLiteral("POT ZA ARHIVIRANJE : ") + pot
           << QStringLiteral("ARHIVIRANJE ZASEDE : ") + mib(arhivSize) + QStringLiteral(" Mb") << QString() << QString()
           << QString();
    oznaciKorak(laOracle, kNormal);
    if (arhiv == u"FALSE")
        oznaciKorak(laOracleOpoz, kRed, QStringLiteral("ARHIVIRANJE NI VKLOPLJENO"));
    else
        oznaciKorak(laOracleOpoz, kGreen, QStringLiteral("VKLOPLJENO"));

    oznaciKorak(laZasedenost, kRed);
    heading(QStringLiteral("ZASEDENOST (DISKI) "));
    QString full;
    for (QChar letter : {u'C', u'D', u'E'}) {
        const TDriveInfo d = driveInfo(letter);
        // An absent drive counts as size 0 and gets no line in the report.
        const qint64 free = d.present ? d.freeBytes / 1048576 : 0;
        const qint64 size = d.present ? d.totalBytes / 1048576 : 0;
        // Low space matters only on a drive Oracle uses: 49 MiB free on D is a problem if D is in
        // drives, while otherwise D is just listed with its sizes.
        if (free < 50 && drives.contains(QStringLiteral("  ") + letter)) {
            problem = true;
            full += QStringLiteral("  ") + letter;
        }
        if (size > 0)
            meVhod << QStringLiteral("DISK ") + letter + QStringLiteral(" :  ") + QStringLiteral("  VELIKOST: ") +
                          mib(d.totalBytes) + QStringLiteral(" Mb") + QStringLiteral("    PROSTO: ") + mib(d.freeBytes) +
                          QStringLiteral(" Mb");
    }
    meVhod << QString() << QString() << QString();
    if (!full.isEmpty())
        oznaciKorak(laZasedenostOpoz, kRed, QStringLiteral("ZASEDENI DISKI ") + full);
    else
        oznaciKorak(laZasedenostOpoz, kGreen, QStringLiteral("OK"));

    heading(QStringLiteral("ZASEDENOST (TABLESPACE) ) "));
    // The free space joins outer too: a tablespace with no free extent left
    // is the one to report, not to lose.
    q.SetSQL(QStringLiteral(
        "select a.tablespace_name  tablespace,  to_char(df.bytes,'999,999.99') velikost,  "
        "to_char(f.freeSpace,'999,999.99') prosto from dba_tablespaces a,(select tablespace_name,"
        "sum(bytes)/(1024*1024) freeSpace  from dba_free_space   group by tablespace_name) f,"
        "(select tablespace_name,sum(bytes)/(1024*1024) bytes from dba_data_files  group by tablespace_name) df  "
        "where a.tablespace_name like 'DARV%' and a.tablespace_name=df.tablespace_name(+)  and  "
        "f.tablespace_name(+)=df.tablespace_name  order by prosto"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        meVhod << q.Fields(0).AsString() + QStringLiteral("    \t") + q.Fields(1).AsString() +
                      QStringLiteral(" velikost(M)\t") + q.Fields(2).AsString() + QStringLiteral(" prosto(M)");
    q.Close();
    meVhod << QString() << QString() << QString();
    oznaciKorak(laZasedenost, kNormal);

    oznaciKorak(laUkinjeniKonstrainti, kRed);
    heading(QStringLiteral("IZKLOPLJENI KOSTRAINTI "));
    // Type R stands for foreign keys. One disabled key is enough for the verdict NOK and for the
    // mark in the report's name.
    q.SetSQL(QStringLiteral("select table_name,constraint_name,r_constraint_name from dba_constraints "
                            "where owner in ('DARV','PLOMEK') and status='DISABLED' and  constraint_type='R' "
                            "order by table_name"));
    q.Open();
    bool disabled = false;
    for (q.First(); !q.Eof(); q.Next()) {
        meVhod << q.Fields(0).AsString() + QStringLiteral("    \t") + q.Fields(1).AsString() + QStringLiteral("    \t") +
                      q.Fields(2).AsString();
        disabled = problem = true;
    }
    q.Close();
    meVhod << QString() << QString() << QString();
    if (disabled)
        oznaciKorak(laUkinjeniKonstraintiOpoz, kRed, QStringLiteral("NOK"));
    else
        oznaciKorak(laUkinjeniKonstraintiOpoz, kGreen, QStringLiteral("OK"));
    oznaciKorak(laUkinjeniKonstrainti, kNormal);

    heading(QStringLiteral("IZVEDENE SKRIPTE "));
    // Grouping lists a script once however many times it was recorded, the highest name first.
    q.SetSQL(QStringLiteral("select script_name from tavo_util.tavo_exs  group by script_name order by script_name desc"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        meVhod << q.Fields(0).AsString();
    q.Close();
    meVhod << QString() << QString() << QString();

    oznaciKorak(laZapisi, kRed);
    heading(QStringLiteral("ŠTEVILO ZAPISOV V TABELAH"));
    std::vector<std::unique_ptr<TTableInfo>> tables;
    q.SetSQL(QStringLiteral("select owner,table_name from dba_tables where owner in ('DARV','PLOMEK')  order by table_name"));
    q.Open();
    // The table list in q is still being read while the rows are counted, so the counts need a
    // dataset of their own; using q would end the outer loop's cursor.
    ora::TOracleDataSet &count = main.quDynSistem1;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString owner = q.Fields(0).AsString(), table = q.Fields(1).AsString();
        auto info = std::make_unique<TTableInfo>();
        info->Name = owner + u'.' + table;
        // The label shows the table now being counted, so a long count does not look like a
        // standstill.
        oznaciKorak(laZapisiOpoz, kGreen, info->Name);
        // Names cannot be bound as variables, so they are put into the statement in double quotes,
        // which keeps their case and odd characters. A quote inside a name is doubled: A"B becomes
        // "A""B".
        const auto quoted = [](const QString &n) { return u'"' + QString(n).replace(u'"', QStringLiteral("\"\"")) + u'"'; };
        count.Close();
        count.SetSQL(QStringLiteral("select count(*) stevec from ") + quoted(owner) + u'.' + quoted(table));
        count.Open();
        info->Count = count.Fields(0).AsInteger();
        count.Close();
        tables.push_back(std::move(info));
    }
    q.Close();
    // Largest count first; among equal counts the first in list order.
    std::stable_sort(tables.begin(), tables.end(), [](const auto &a, const auto &b) { return a->Count > b->Count; });
    for (auto &t : tables) {
        meVhod << t->Name + QStringLiteral("     \t\t\t") + QString::number(t->Count);
        // Releases the entry once its line is written; the vector then holds null pointers and
        // must not be read again.
        t.reset();
    }
    meVhod << QString() << QString() << QString();
    oznaciKorak(laZapisi, kNormal);
    oznaciKorak(laZapisiOpoz, kGreen, QStringLiteral("OK"));

    QString name = reportName;
    // With problem set, the name report leads to report!.txt, otherwise to report.txt, so the
    // outcome can be seen in the folder.
    if (problem)
        name += u'!';
    oznaciKorak(laKonec, problem ? kRed : kGreen, QStringLiteral("KONČANO"));
    name += QStringLiteral(".txt");
    if (save(name, meVhod))
        reportFile = name;
}

} // namespace tavo::utilities
