/*
 * Lists log-on and log-off records in a grid and closes records whose Oracle session no longer
 * exists. The constructor builds the widgets and ties four queries to one session, then FormCreate
 * fills in titles and defaults. Showing runs quTerminate, which hands its rows to cursorQuery;
 * they are read into a local table, summed where asked, and given to the grid in one call. The
 * check lists again first, then reads connection, user and log-on time back out of the grid cells,
 * so filling, checking and clicking must agree on the column numbers.
 */
#include "utilities/logs/showlog.h"

#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "utilities/frame/jobcontrol.h"
#include "utilities/logs/stringgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tavo::utilities {

namespace {

// Column indexes run from 0 to 16. The title arrays in FormCreate must hold this many entries, and
// column 16, whose title is blank, carries the LOG_COUNTER value that btCheckClick passes to
// logOut.
constexpr int kColumns = 17;

// The record's columns that fill grid columns 10 to 14.
const char *const kStatistics[5] = {"LOG_BLOCK_GETS", "LOG_BLOCK_CHANGES", "LOG_CONSISTENT_GETS",
                                    "LOG_CONSISTENT_CHANGES", "LOG_PHYSICAL_READS"};

QLineEdit *edit(QWidget *owner, const char *name)
{
    auto *e = new QLineEdit(owner);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// A line edit that reports a click (the not-logged-on box fills itself).
class ClickEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    // Set after construction; while it is empty, a click does what it does in a plain line edit.
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // The base class goes first, so its own handling of the click is done before the callback
        // changes the text.
        QLineEdit::mousePressEvent(e);
        if (onClick)
            onClick();
    }
};

// A whole number of a summed cell; a cell that is none raises.
qlonglong wholeNumber(const QString &text)
{
    // The conversion also fails for an empty text, a fraction such as 3.5 and a number outside 64
    // bits, so these raise too; btShowClick catches the exception record by record.
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument("not a whole number");
    return n;
}

} // namespace

// Creates the widgets, prepares the queries, connects the handlers and calls FormCreate last,
// because that writes to grid, btCheck and edDatum.
TfmShowLog::TfmShowLog(workbench::TMainContext &main, QWidget *parent) : QWidget(parent, Qt::Window), main(main)
{
    setObjectName(QStringLiteral("fmShowLog"));
    setWindowTitle(QStringLiteral("Prijava/Odjava"));
    resize(1000, 600);
    auto *lay = new QVBoxLayout(this);
    sgTerminate = new QTableView(this);
    sgTerminate->setObjectName(QStringLiteral("sgTerminate"));
    grid = new TStringGridModel(kColumns, sgTerminate);
    sgTerminate->setModel(grid);
    sgTerminate->verticalHeader()->hide();
    // Row 0 stands for the hidden header and row 1 is an empty data row, so records start at index
    // 1 and the view has one blank line before the first listing.
    grid->setRows({QStringList(), QStringList()});
    sgTerminate->setRowHidden(0, true);
    lay->addWidget(sgTerminate, 1);

    auto *bottom = new QGridLayout;
    edIpl = edit(this, "edIpl");
    cbUser = new QCheckBox(QStringLiteral("Sum"), this);
    cbUser->setObjectName(QStringLiteral("cbUser"));
    cbUser->setToolTip(QStringLiteral("Sumarno po uporabniku"));
    edPostaja = edit(this, "edPostaja");
    cbPostaja = new QCheckBox(QStringLiteral("Sum"), this);
    cbPostaja->setObjectName(QStringLiteral("cbPostaja"));
    cbPostaja->setToolTip(QStringLiteral("sumarno po postaji"));
    edModul = edit(this, "edModul");
    edDatum = edit(this, "edDatum");
    cbEQ = new QCheckBox(QStringLiteral("#"), this);
    cbEQ->setObjectName(QStringLiteral("cbEQ"));
    cbSort = new QComboBox(this);
    cbSort->setObjectName(QStringLiteral("cbSort"));
    cbSort->setEditable(true);
    cbSort->addItems({QStringLiteral("UPORABNIK"), QStringLiteral("POSTAJA"), QStringLiteral("DATUMOD"),
                      QStringLiteral("DATUMDO"), QStringLiteral("MODUL")});
    cbSort->setCurrentText(QStringLiteral("UPORABNIK"));
    // Held in a local of the derived type because the member edDolgo is a plain QLineEdit pointer,
    // through which onClick could not be set.
    auto *dolgo = new ClickEdit(this);
    dolgo->setObjectName(QStringLiteral("edDolgo"));
    dolgo->setToolTip(QStringLiteral("Prikaz nedejavnih uporabnikov"));
    dolgo->onClick = [this] { edDolgoClick(); };
    edDolgo = dolgo;
    int col = 0;
    // One call fills one layout column, label above field above the optional extra, and moves col
    // on. The six calls take columns 0 to 5, the group box takes 6 and the buttons 7.
    const auto labelled = [&](const QString &text, QWidget *w, QWidget *extra = nullptr) {
        bottom->addWidget(new QLabel(text, this), 0, col);
        bottom->addWidget(w, 1, col);
        if (extra)
            bottom->addWidget(extra, 2, col);
        ++col;
    };
    labelled(QStringLiteral("Uporabnik (IPL) :"), edIpl, cbUser);
    labelled(QStringLiteral("Postaja: "), edPostaja, cbPostaja);
    labelled(QStringLiteral("Modul:"), edModul);
    labelled(QStringLiteral("Datum od: "), edDatum, cbEQ);
    labelled(QStringLiteral("Sortiranje:"), cbSort);
    labelled(QStringLiteral("Neprijav.OD:"), edDolgo);
    auto *satus = new QGroupBox(QStringLiteral("Satus"), this);
    auto *sl = new QVBoxLayout(satus);
    // The group box is the parent of the radio buttons, which makes them exclusive: checking one
    // clears the others, so btShowClick finds a single status.
    const auto radio = [&](const char *name, const char *text) {
        auto *r = new QRadioButton(QString::fromUtf8(text), satus);
        r->setObjectName(QString::fromLatin1(name));
        sl->addWidget(r);
        return r;
    };
    rbX = radio("rbX", "sistemsko odjavljeni");
    rbK = radio("rbK", "nasilno odjavljeni");
    rbO = radio("rbO", "normalno odjavljeni");
    rbP = radio("rbP", "prijavljeni");
    rbVsi = radio("rbVsi", "vsi");
    rbVsi->setChecked(true);
    bottom->addWidget(satus, 0, col++, 3, 1);
    btShow = new QPushButton(QStringLiteral("&Prikaži"), this);
    btShow->setObjectName(QStringLiteral("btShow"));
    btShow->setDefault(true);
    btCheck = new QPushButton(QStringLiteral("&Preveri prijavljene"), this);
    btCheck->setObjectName(QStringLiteral("btCheck"));
    btClose = new QPushButton(QStringLiteral("Zapri"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    bottom->addWidget(btShow, 0, col);
    bottom->addWidget(btCheck, 1, col);
    bottom->addWidget(btClose, 2, col);
    lay->addLayout(bottom);

    // The queries share one session, so the cursor that quTerminate opens can be read through
    // cursorQuery, and the Commit in btCheckClick covers what quLogOut did.
    for (ora::TOracleQuery *q : {&quTerminate, &cursorQuery, &quLogOut, &quJeLogiran})
        q->SetSession(&main.osOracle);
    quTerminate.SetSQL(QStringLiteral(
        "begin\n"
        "darv.pckTavoLog.getTerminate(:terminate,:dateFrom,:userIpl,:postaja,:modul,:notEQ,:ord,:curs);\n"
        "end;"));
    for (const char *v : {"terminate", "dateFrom", "userIpl", "postaja", "modul", "notEQ", "ord"})
        quTerminate.DeclareVariable(QString::fromLatin1(v), ora::otString);
    quTerminate.DeclareVariable(QStringLiteral("curs"), ora::otCursor);
    // Ties the procedure's cursor argument to cursorQuery: after quTerminate.Execute the rows are
    // read from cursorQuery, not from quTerminate.
    quTerminate.SetComplexVariable(QStringLiteral("curs"), &cursorQuery);
    // logOut is a function, so PL/SQL needs a target for its result; the block takes it in the
    // local rez and passes nothing back.
    quLogOut.SetSQL(QStringLiteral("declare\n"
                                   "  rez VARCHAR2(100);\n"
                                   "begin\n"
                                   "  rez:=darv.pckTavoLog.logOut(:stevec,:status);\n"
                                   "end;"));
    quLogOut.DeclareVariable(QStringLiteral("stevec"), ora::otInteger);
    quLogOut.DeclareVariable(QStringLiteral("status"), ora::otString);
    // Oracle gives the number of an ended session to a new one, so the log-on time is compared as
    // well. Its text must be day.month.year with a 24-hour time down to the second, as the to_date
    // mask demands.
    quJeLogiran.SetSQL(QStringLiteral("select count(*) obstaja from v$session\n"
                                      "where sid=:povezava and  userName=:userName and\n"
                                      "           logon_time=to_date(:datum,'DD.MM.YYYY HH24:MI:SS')"));
    for (const char *v : {"povezava", "userName", "datum"})
        quJeLogiran.DeclareVariable(QString::fromLatin1(v), ora::otString);

    // The handlers that reach the database run inside guarded; those for closing and for the two
    // sum boxes change widgets only and are called directly.
    connect(btShow, &QPushButton::clicked, this, [this] { guarded([this] { btShowClick(); }); });
    connect(btCheck, &QPushButton::clicked, this, [this] { guarded([this] { btCheckClick(); }); });
    connect(btClose, &QPushButton::clicked, this, [this] { btCloseClick(); });
    connect(cbUser, &QCheckBox::clicked, this, [this] { cbUserClick(); });
    connect(cbPostaja, &QCheckBox::clicked, this, [this] { cbPostajaClick(); });
    connect(sgTerminate, &QTableView::clicked, this,
            [this](const QModelIndex &i) { guarded([this, row = i.row()] { sgTerminateClick(row); }); });

    FormCreate();
}

TfmShowLog *TfmShowLog::open(workbench::TMainContext &main)
{
    // Closing only hides the form; it lives until the program ends.
    auto *form = new TfmShowLog(main);
    form->show();
    return form;
}

// Sets the texts that depend on the language and the starting date. The constructor's captions are
// already Slovenian, so btCheck is changed for the other language only.
void TfmShowLog::FormCreate()
{
    const bool slo = main.slovenian();
    const char *const english[] = {"Cnt", "User", "OSuser", "Station", "DateFrom", "DateTO", "Stat", "Module(Ver)",
                                   "Time", "LoginFrom", "Block_gets", "Block_chg", "Cons_gets", "Cons_chg",
                                   "Phy_reads", "Log_conn", ""};
    const char *const slovenian[] = {"Štev", "Upor", "OSupor", "Postaja", "DatumOD", "DatumDO", "Stat", "Modul(Ver)",
                                     "Trajanje", "LoginFrom", "Block_gets", "Block_chg", "Cons_gets", "Cons_chg",
                                     "Phy_reads", "Povezava", ""};
    QStringList headers;
    for (int c = 0; c < kColumns; ++c)
        headers << QString::fromUtf8(slo ? slovenian[c] : english[c]);
    grid->setHeaders(headers);
    nNoConnection = slo ? QStringLiteral("POVEZAVA NI AKTIVNA") : QStringLiteral("CONNECTION CHANGED");
    if (!slo)
        btCheck->setText(QStringLiteral("Check connections"));
    // The first listing therefore asks for records from today on, until the user enters another
    // date.
    edDatum->setText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
}

QString TfmShowLog::cell(int row, int column) const
{
    return grid->cell(row, column);
}

void TfmShowLog::setCell(int row, int column, const QString &text)
{
    grid->setCell(row, column, text);
}

// Turns the inputs into the procedure's arguments, runs it and walks the cursor once. Without
// summing, each record becomes a row; with summing, a run of consecutive records with the same
// user or station is folded into one row. The grid is replaced at the end, or with the rows read
// so far when an exception interrupts the walk.
void TfmShowLog::btShowClick()
{
    // X means one row per record, U one row per user and P one row per station. Should both boxes
    // be checked, the user wins.
    QString mode = QStringLiteral("X");
    if (cbUser->isChecked() || cbPostaja->isChecked())
        mode = cbUser->isChecked() ? QStringLiteral("U") : QStringLiteral("P");
    // The chain ends in A, which stands for rbVsi and also for no button checked. The P here is a
    // record status and has nothing to do with the P of mode.
    QString status = rbX->isChecked()   ? QStringLiteral("X")
                     : rbK->isChecked() ? QStringLiteral("K")
                     : rbO->isChecked() ? QStringLiteral("O")
                     : rbP->isChecked() ? QStringLiteral("P")
                                        : QStringLiteral("A");
    // A date in edDolgo overrides the other choices: with rbP and cbPostaja checked, the procedure
    // still gets status ?, the rows are summed per user, and edDolgo replaces edDatum as dateFrom.
    // The boxes on the form keep their state.
    if (!edDolgo->text().isEmpty()) {
        status = QStringLiteral("?");
        mode = QStringLiteral("U");
    }
    // An empty field is sent as the word ALL, other text with a percent sign behind it: AB becomes
    // AB%, and a wildcard the user typed is passed on unchanged.
    const auto pattern = [](const QLineEdit *e) {
        return e->text().isEmpty() ? QStringLiteral("ALL") : e->text() + u'%';
    };
    quTerminate.SetVariable(QStringLiteral("terminate"), status);
    quTerminate.SetVariable(QStringLiteral("dateFrom"), edDolgo->text().isEmpty() ? edDatum->text() : edDolgo->text());
    quTerminate.SetVariable(QStringLiteral("userIpl"), pattern(edIpl));
    quTerminate.SetVariable(QStringLiteral("postaja"), pattern(edPostaja));
    quTerminate.SetVariable(QStringLiteral("modul"), pattern(edModul));
    quTerminate.SetVariable(QStringLiteral("notEQ"), cbEQ->isChecked() ? QStringLiteral("D") : QStringLiteral("N"));
    // The box is editable, so this may be text outside its list. The order matters for the sums,
    // since the loop below folds neighbouring records only.
    quTerminate.SetVariable(QStringLiteral("ord"), cbSort->currentText());
    quTerminate.Execute();

    // The rows are built apart and shown at once (row 0 is the header row).
    QList<QStringList> rows{QStringList(kColumns, QString())};
    const auto cellOf = [&rows](int r, int c) -> const QString & { return rows[r][c]; };
    const auto put = [&rows](int r, int c, const QString &text) { rows[r][c] = text; };
    // Start values meant to differ from a real name, so that the first record opens a row in the
    // summed modes too.
    QString lastUser = QStringLiteral("********"), lastStation = QStringLiteral("********");
    int row = 0;
    int count = 0;
    // The cursor's columns, looked up once.
    const auto field = [this](const char *name) { return cursorQuery.FieldIndex(QString::fromLatin1(name)); };
    // An index lookup by name for every field of every record would cost time in a long listing,
    // so the loop works with numbers.
    const int fUser = field("LOG_IPLUSER"), fOs = field("LOG_OSUSER"), fStation = field("LOG_STATION"),
              fFrom = field("LOG_DATEFROM"), fTo = field("LOG_DATETO"), fStatus = field("LOG_TERMINATE"),
              fModule = field("LOG_MODULE"), fVersion = field("LOG_VERSION"), fTime = field("LOG_TIME"),
              fLogin = field("LOG_LOGINFROM"), fConn = field("LOG_CONN"), fCounter = field("LOG_COUNTER");
    int fStat[5];
    for (int i = 0; i < 5; ++i)
        fStat[i] = field(kStatistics[i]);
    // Keeps at least one data row, blank when nothing was found, as the constructor does. Row 0 is
    // hidden again after the model reset, so this does not hang on what the view keeps across it.
    const auto show = [&] {
        if (rows.size() < 2)
            rows << QStringList(kColumns, QString());
        grid->setRows(rows);
        sgTerminate->setRowHidden(0, true);
    };
    try {
        for (; !cursorQuery.Eof(); cursorQuery.Next()) {
            const QString recStatus = cursorQuery.FieldAsString(fStatus);
            // Records with status P are left out of sums. They are skipped before lastUser and
            // lastStation are touched, so they neither count nor split a group.
            if (mode != u"X" && recStatus == u"P")
                continue;
            const QString user = cursorQuery.FieldAsString(fUser);
            const QString station = cursorQuery.FieldAsString(fStation);
            // Only the previous record's key is compared. Users A, A, B, A in cursor order give
            // three rows, with counts 2, 1 and 1.
            const bool newRow = mode == u"X" || (mode == u"U" && user != lastUser) ||
                                (mode == u"P" && station != lastStation);
            if (newRow) {
                count = 1;
                lastUser = user;
                lastStation = station;
                ++row;
                // Appended right after row was raised, so row is the index of the last entry in
                // rows; put and cellOf depend on that.
                rows << QStringList(kColumns, QString());
                put(row, 0, QStringLiteral("1"));
                put(row, 4, cursorQuery.FieldAsString(fFrom));
                put(row, 5, cursorQuery.FieldAsString(fTo));
                put(row, 8, cursorQuery.FieldAsString(fTime));
                put(row, 9, cursorQuery.FieldAsString(fLogin));
                put(row, 15, cursorQuery.FieldAsString(fConn));
                put(row, 16, cursorQuery.FieldAsString(fCounter));
                // Fields that would describe just one record of a group stay empty in the summed
                // modes. Other methods build on this: without a status in column 6 a click does
                // nothing, and without a user in column 1 btCheckClick returns at once.
                if (mode == u"X") {
                    put(row, 1, user);
                    put(row, 2, cursorQuery.FieldAsString(fOs));
                    put(row, 3, station);
                    put(row, 6, recStatus);
                    put(row, 7, cursorQuery.FieldAsString(fModule) + QStringLiteral("  ") +
                                    cursorQuery.FieldAsString(fVersion));
                } else if (mode == u"U") {
                    put(row, 1, user);
                    put(row, 2, cursorQuery.FieldAsString(fOs));
                } else {
                    put(row, 3, station);
                }
            } else {
                ++count;
            }
            if (recStatus == u"P") {
                for (int c = 10; c <= 14; ++c)
                    put(row, c, QString());
            } else if (mode == u"X" || count == 1) {
                // The first record of a group is copied as text, without a number check; a bad
                // value shows up when the next record is added to it.
                for (int i = 0; i < 5; ++i)
                    put(row, 10 + i, cursorQuery.FieldAsString(fStat[i]));
            } else {
                // A cell that is no whole number (edited, or empty) spoils this
                // record's sum only: its row is named, the next record goes on.
                try {
                    // All numbers are converted before the first put, so a failure leaves the row
                    // as it was. With count 1 and time 30 in the row, a record with time 12 makes
                    // them 2 and 42, and column 5 takes that record's end date, while column 4
                    // keeps the first one's start.
                    const qlonglong cnt = wholeNumber(cellOf(row, 0)) + 1;
                    const qlonglong time = wholeNumber(cellOf(row, 8)) + wholeNumber(cursorQuery.FieldAsString(fTime));
                    qlonglong stats[5];
                    for (int i = 0; i < 5; ++i)
                        stats[i] = wholeNumber(cellOf(row, 10 + i)) + wholeNumber(cursorQuery.FieldAsString(fStat[i]));
                    put(row, 0, QString::number(cnt));
                    put(row, 5, cursorQuery.FieldAsString(fTo));
                    put(row, 8, QString::number(time));
                    for (int i = 0; i < 5; ++i)
                        put(row, 10 + i, QString::number(stats[i]));
                } catch (const std::invalid_argument &) {
                    showPlain(QString::number(row));
                }
            }
        }
    } catch (...) {
        // What was filled so far stays.
        show();
        // Passed on after the partial rows are shown, so the caller still learns of the failure;
        // btCheckClick then stops before it closes any record.
        throw;
    }
    cursorQuery.Close();
    show();
}

// Looks for a live session matching the row's connection, user and log-on time. It reads columns
// 15, 2 and 9, so the row must come from a listing that filled them; a row summed per station has
// no column 2.
bool TfmShowLog::jeLogiran(int row)
{
    quJeLogiran.SetVariable(QStringLiteral("povezava"), cell(row, 15));
    quJeLogiran.SetVariable(QStringLiteral("userName"), cell(row, 2));
    quJeLogiran.SetVariable(QStringLiteral("datum"), cell(row, 9));
    quJeLogiran.Execute();
    // A count query returns exactly one row, so the field can be read without testing for the end.
    const bool exists = quJeLogiran.FieldAsInteger(0) != 0;
    quJeLogiran.Close();
    return exists;
}

// Lists the records again, asks the server about each row's session and marks those without one as
// K, in the grid and through logOut.
void TfmShowLog::btCheckClick()
{
    // An empty first user means there is no listing to check, or one summed per station.
    if (cell(1, 1).isEmpty())
        return;
    // These settings must precede btShowClick, which reads them from the widgets. While edDolgo is
    // empty, they give one row per record with status P, with the columns jeLogiran needs.
    rbP->setChecked(true);
    cbUser->setChecked(false);
    cbPostaja->setChecked(false);
    btShowClick();
    bool closed = false;
    for (int row = 1; row < grid->rowCount(); ++row) {
        // Passes over the blank row that stands in for an empty listing; it has neither user nor
        // counter.
        if (cell(row, 1).isEmpty() && cell(row, 16).isEmpty())
            continue;
        if (jeLogiran(row))
            continue;
        setCell(row, 6, QStringLiteral("K"));
        // Column 16 is shown as text, so the counter is turned back into a number for the integer
        // variable.
        quLogOut.SetVariable(QStringLiteral("stevec"), cell(row, 16).toLongLong());
        quLogOut.SetVariable(QStringLiteral("status"), QStringLiteral("K"));
        quLogOut.Execute();
        // Remembered so that one commit after the loop covers the whole batch; an exception inside
        // the loop leaves the method before it.
        closed = true;
    }
    // The grid says "K": the server's records say so too, for every session.
    if (closed)
        main.osOracle.Commit();
}

// Tells the user when the session of a clicked status P row is gone. Neither the grid nor the
// record is changed; that is left to btCheckClick.
void TfmShowLog::sgTerminateClick(int row)
{
    if (row < 1 || cell(row, 6) != u"P")
        return;
    if (!jeLogiran(row))
        showPlain(nNoConnection);
}

// Fills in the day 365 days ago on a click into the empty field and keeps a date that is there.
// Emptying the field again turns the override in btShowClick off.
void TfmShowLog::edDolgoClick()
{
    if (edDolgo->text().isEmpty())
        edDolgo->setText(QDate::currentDate().addDays(-365).toString(QStringLiteral("dd.MM.yyyy")));
}

// Keeps the two sum boxes from being checked together; both may be off. The clicked signal is not
// sent by setChecked, so this handler and cbPostajaClick do not call each other.
void TfmShowLog::cbUserClick()
{
    if (cbUser->isChecked())
        cbPostaja->setChecked(false);
}

void TfmShowLog::cbPostajaClick()
{
    if (cbPostaja->isChecked())
        cbUser->setChecked(false);
}

void TfmShowLog::btCloseClick()
{
    close();
}

} // namespace tavo::utilities
