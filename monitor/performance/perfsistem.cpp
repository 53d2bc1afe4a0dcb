/*
 * Shows an Oracle instance's load on four pages: sessions by a chosen statistic, the SQL area,
 * buffer use by object, and PGA memory. The constructor builds pages and statements without
 * querying; FormCreate must follow, since it reads the statistics file and fills the session page.
 * Picking the session, buffer or PGA tab reruns that page's queries, while the SQL page waits for
 * its Refresh button. The chosen statistics travel as a comma-framed text, nizStat, from the file
 * into the session queries, and cChangeFilter decides whether the listed sessions are also summed
 * up.
 */
#include "monitor/performance/perfsistem.h"

#include "common/dialoghooks.h"
#include "monitor/performance/choosestat.h"
#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/shared/dialogs.h"
#include "monitor/shared/edits.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "platform/formats.h"
#include "platform/paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

namespace tavo::monitor {

namespace {

// An integer edit as the platform's conversion reads it; the conversion error
// is shown and nothing returned when the text is not one.
std::optional<int> intOf(const QLineEdit *edit)
{
    // toInt also refuses a number outside the int range, so 99999999999 is reported like a word
    // would be. The message quotes the text untrimmed, as the user sees it.
    bool ok = false;
    const int n = edit->text().trimmed().toInt(&ok);
    if (!ok) {
        ShowMessage(QStringLiteral("'") + edit->text() + QStringLiteral("' is not a valid integer value"));
        return std::nullopt;
    }
    return n;
}

// A limit of the SQL area: the integer in the edit, or nothing when it is not one.
std::optional<int> quietIntOf(const QLineEdit *edit)
{
    // Silent on purpose of use: callers run while the user is still typing, or replace a missing
    // value with a default of their own.
    bool ok = false;
    const int n = edit->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Hands the same edit back, so that it can wrap the creation of an edit within one expression.
QLineEdit *readOnly(QLineEdit *edit)
{
    edit->setReadOnly(true);
    return edit;
}

// Gives an empty text for a closed or empty data set and for an unknown field, so callers can fill
// edits without checking first. For the session list, an empty SID therefore means that there is
// no current session.
QString fieldText(ora::TOracleDataSet *ds, const QString &name)
{
    if (!ds->Active() || ds->IsEmpty())
        return {};
    ora::TField *f = ds->FindField(name);
    return f ? f->AsString().trimmed() : QString();
}

// Rulers of the report: hashes frame its column heading, and dashes end each statement.
const QString kHashes(97, u'#');
const QString kDashes(84, u'-');

} // namespace

TfmPerfSistem::TfmPerfSistem(MonitorContext &fmMonitor, QWidget *parent)
    : QWidget(parent), pcPerf(new QTabWidget(this)), tsSession(new QWidget), tsSQLArea(new QWidget),
      tsDBBlockBuffers(new QWidget), tsPGA(new QWidget), tsHidden(new QWidget), m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("fmPerfSistem"));
    setWindowTitle(kDesignCaption);
    pcPerf->setObjectName(QStringLiteral("pcPerf"));
    tsSession->setObjectName(QStringLiteral("tsSession"));
    tsSQLArea->setObjectName(QStringLiteral("tsSQLArea"));
    tsDBBlockBuffers->setObjectName(QStringLiteral("tsDBBlockBuffers"));
    tsPGA->setObjectName(QStringLiteral("tsPGA"));
    tsHidden->setObjectName(QStringLiteral("tsHidden"));
    // The pages are filled before they become tabs. The builders create the data sets and grids
    // that the destructor and closeEvent use without a null check, so each builder has to run
    // here.
    buildSessionPage();
    buildSQLAreaPage();
    buildBufferPage();
    buildPGAPage();
    pcPerf->addTab(tsSession, QStringLiteral("Session"));
    pcPerf->addTab(tsSQLArea, QStringLiteral("TabSQLArea"));
    pcPerf->addTab(tsDBBlockBuffers, QStringLiteral("DB_BLOCK_BUFFERS"));
    pcPerf->addTab(tsPGA, QStringLiteral("PGA"));
    pcPerf->addTab(tsHidden, QString());
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(pcPerf);
    resize(1000, 700);

    // Creation: the hidden page first, so that any page the user picks is a change.
    pcPerf->setTabVisible(pcPerf->indexOf(tsHidden), false);
    // This happens before currentChanged is connected below, so building the window does not set
    // off a page refresh and its queries.
    pcPerf->setCurrentWidget(tsHidden);
    cChangeFilter = QStringLiteral("0");
    connect(pcPerf, &QTabWidget::currentChanged, this, &TfmPerfSistem::pageChanged);
}

TfmPerfSistem::~TfmPerfSistem()
{
    // Grids, models and data sets belong to the window's object tree and are deleted after this
    // body, in an order not controlled here. Detaching the grids first means that none still
    // refers to a model being destroyed.
    for (TThemedDBGrid *g : {dbgSession, dbgSessStat, dbgSummary, dbgSQLArea, dbgBH, dbgPGA})
        g->SetDataSource(nullptr);
}

void TfmPerfSistem::FormCreate()
{
    m_fmMonitor.applyDebug(this);
    // The statistics come first: the refresh below sorts by the entry that readStat selects in
    // cbOrder and limits the details to nizStat. An error in readStat passes to the caller, and
    // the refresh is then not reached.
    readStat();
    edOwner->setText(m_fmMonitor.currUser);
    btRefreshClick();
}

void TfmPerfSistem::FormActivate()
{
    m_fmMonitor.applyDebug(this);
}

// Builds the session list, the I/O figures and statistics of the selected session, and the summary
// over the listed sessions. It only prepares statements; btRefreshClick and showSessionDetails
// bind and open them.
void TfmPerfSistem::buildSessionPage()
{
    auto *bar = new QHBoxLayout;
    edUpor = labelled(bar, QStringLiteral("User:"), "edUpor");
    edOSUpor = labelled(bar, QStringLiteral("OSUser:"), "edOSUpor");
    edProg = labelled(bar, QStringLiteral("Prog:"), "edProg");
    edProcSess = labelled(bar, QStringLiteral("Percent session >="), "edProcSess", QStringLiteral("0"));
    // Filter edits show and bind their text in upper case.
    for (QLineEdit *e : {edUpor, edOSUpor, edProg})
        upperCaseEdit(e);
    auto *lbOrder = new QLabel(QStringLiteral("Order: "));
    cbOrder = new QComboBox;
    cbOrder->setObjectName(QStringLiteral("cbOrder"));
    cbOrder->setMinimumContentsLength(30);
    lbOrder->setBuddy(cbOrder);
    bar->addWidget(lbOrder);
    bar->addWidget(cbOrder);
    btLoadStat = new QPushButton(QStringLiteral("Load Statistics"));
    btLoadStat->setObjectName(QStringLiteral("btLoadStat"));
    btRefresh = new QPushButton(QStringLiteral("Refresh"));
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btRefresh->setDefault(true);
    btRefresh->setAutoDefault(true);
    bar->addWidget(btLoadStat);
    bar->addWidget(btRefresh);

    quSession = new ora::TOracleDataSet(this);
    quSession->setObjectName(QStringLiteral("quSession"));
    // The text 'ALL' switches a filter off. The statistic bound to :stat supplies the VALUE column
    // and the descending order, so changing the entry in cbOrder changes both at the next refresh.
    quSession->SQL() = QStringList{
        QStringLiteral("select substr(username,1,17) USERNAME, substr(sess.SID,1,6) SID, substr(osUser,1,17) OSUSER,"),
        QStringLiteral("USER#, PROGRAM, LOGON_TIME, stat.VALUE"),
        QStringLiteral("from v$session sess, v$sesstat stat"),
        QStringLiteral("where not username is null and"),
        QStringLiteral("(:upor='ALL' or upper(username) like :upor) and"),
        QStringLiteral("(:OSupor='ALL' or upper(OSUser) like :OSUpor) and"),
        QStringLiteral("(:prog='ALL' or upper(program) like :prog) and"),
        QStringLiteral("stat.sid=sess.sid and stat.statistic#=:stat"),
        QStringLiteral("order by stat.value desc")};
    for (const char *v : {"upor", "OSupor", "prog"})
        quSession->DeclareVariable(QString::fromLatin1(v), ora::otString);
    quSession->DeclareVariable(QStringLiteral("stat"), ora::otInteger);
    dsSession = new ora::TOracleDataModel(this);
    dsSession->SetDataSet(quSession);
    dbgSession = new TThemedDBGrid;
    dbgSession->setObjectName(QStringLiteral("dbgSession"));
    dbgSession->SetDataSource(dsSession);

    quSessIO = new ora::TOracleDataSet(this);
    quSessIO->setObjectName(QStringLiteral("quSessIO"));
    quSessIO->SQL() = QStringList{QStringLiteral("select * from v$sess_io"), QStringLiteral("where sid= :sess_sid")};
    quSessIO->DeclareVariable(QStringLiteral("sess_sid"), ora::otInteger);
    auto *io = new QGridLayout;
    // Puts a caption and a read-only edit into the given row of the grid layout and returns the
    // edit; row 6 below takes the spare height, which keeps the six rows together at the top.
    auto ioEdit = [io](const QString &caption, const char *name, int row) {
        auto *label = new QLabel(caption);
        auto *edit = readOnly(new QLineEdit);
        edit->setObjectName(QString::fromLatin1(name));
        label->setBuddy(edit);
        io->addWidget(label, row, 0);
        io->addWidget(edit, row, 1);
        return edit;
    };
    edLogonTime = ioEdit(QStringLiteral("Logon Time:"), "edLogonTime", 0);
    edBlockGets = ioEdit(QStringLiteral("Block Gets:"), "edBlockGets", 1);
    edConsistentGets = ioEdit(QStringLiteral("Consistent Gets:"), "edConsistentGets", 2);
    edPhysicalReads = ioEdit(QStringLiteral("Physical Reads:"), "edPhysicalReads", 3);
    edBlockChanges = ioEdit(QStringLiteral("Block Changes:"), "edBlockChanges", 4);
    edConsistentChanges = ioEdit(QStringLiteral("Consistent Changes:"), "edConsistentChanges", 5);
    io->setRowStretch(6, 1);
    // The I/O edits follow the opening of the data set, not a separate call. If the session has
    // ended meanwhile, the result is empty and fieldText blanks the five edits.
    quSessIO->AfterOpen = [this](ora::TOracleDataSet &ds) {
        edBlockGets->setText(fieldText(&ds, QStringLiteral("BLOCK_GETS")));
        edConsistentGets->setText(fieldText(&ds, QStringLiteral("CONSISTENT_GETS")));
        edPhysicalReads->setText(fieldText(&ds, QStringLiteral("PHYSICAL_READS")));
        edBlockChanges->setText(fieldText(&ds, QStringLiteral("BLOCK_CHANGES")));
        edConsistentChanges->setText(fieldText(&ds, QStringLiteral("CONSISTENT_CHANGES")));
    };
    // The logon time is already in the session list, so it follows the current row without another
    // query.
    quSession->AfterScroll = [this](ora::TOracleDataSet &ds) {
        edLogonTime->setText(fieldText(&ds, QStringLiteral("LOGON_TIME")));
    };

    // A share of the system value, in percent; 0 when the session has none. The
    // filter repeats the expression: a select-list name is not known to WHERE.
    const QString share =
        QStringLiteral("round(decode(sess.value,0,1,sess.value)/decode(sys.value,0,1,sys.value)*100,2)*decode(sess.value,0,0,1)");
    quSessStat = new ora::TOracleDataSet(this);
    quSessStat->setObjectName(QStringLiteral("quSessStat"));
    // With a session value of 50 and a system value of 2000, the share is round(50/2000*100,2) =
    // 2.5. A zero divisor is replaced by 1, and the last factor turns the share of a zero session
    // value back into 0. The statistic list is searched with commas around the number, so
    // statistic 2 is not found inside ",12,45,".
    quSessStat->SQL() = QStringList{
        QStringLiteral("select substr(sys.name,1,35) \"Statistic Name\", sys.value \"System Value\","),
        QStringLiteral("sess.value \"Session Value\", ") + share + QStringLiteral(" proc"),
        QStringLiteral("from v$sesstat sess, v$sysstat sys"),
        QStringLiteral("where sess.sid=:sess_sid and sys.statistic#=sess.statistic#"),
        QStringLiteral("and instr(:nizStat,','||sys.statistic#||',')>0"),
        QStringLiteral("and ") + share + QStringLiteral(">=:procent")};
    quSessStat->DeclareVariable(QStringLiteral("sess_sid"), ora::otInteger);
    quSessStat->DeclareVariable(QStringLiteral("nizStat"), ora::otString);
    quSessStat->DeclareVariable(QStringLiteral("procent"), ora::otInteger);
    // Starts at 0, the initial text of edProcSess, so that by default no statistic is dropped for
    // a small share.
    quSessStat->SetVariable(QStringLiteral("procent"), 0);
    dsSessStat = new ora::TOracleDataModel(this);
    dsSessStat->SetDataSet(quSessStat);
    dbgSessStat = new TThemedDBGrid;
    dbgSessStat->setObjectName(QStringLiteral("dbgSessStat"));
    dbgSessStat->SetDataSource(dsSessStat);

    quSummary = new ora::TOracleDataSet(this);
    quSummary->setObjectName(QStringLiteral("quSummary"));
    // The inner select adds up each statistic over the sessions named in :cSidi, and the alias
    // sess lets the share expression serve here unchanged. The SIDs are matched between commas
    // too, so session 1 does not bring in session 11.
    quSummary->SQL() = QStringList{
        QStringLiteral("select substr(sys.name,1,35) \"Statistic Name\", sys.value \"System Value\","),
        QStringLiteral("sess.value \"Sum.Value\", ") + share + QStringLiteral(" proc"),
        QStringLiteral("from (select statistic#, sum(value) value from v$sesstat"),
        QStringLiteral("      where instr(:cSidi,','||sid||',')>0 group by statistic#) sess, v$sysstat sys"),
        QStringLiteral("where sys.statistic#=sess.statistic#"),
        QStringLiteral("and instr(:nizStat,','||sys.statistic#||',')>0"),
        QStringLiteral("and ") + share + QStringLiteral(">=:procent")};
    quSummary->DeclareVariable(QStringLiteral("cSidi"), ora::otString);
    quSummary->DeclareVariable(QStringLiteral("nizStat"), ora::otString);
    quSummary->DeclareVariable(QStringLiteral("procent"), ora::otInteger);
    dsSummary = new ora::TOracleDataModel(this);
    dsSummary->SetDataSet(quSummary);
    dbgSummary = new TThemedDBGrid;
    dbgSummary->setObjectName(QStringLiteral("dbgSummary"));
    dbgSummary->SetDataSource(dsSummary);
    dbgSummary->setVisible(false);

    // Panel and grid are hidden separately: updateSummaryFlag hides the panel as soon as the
    // filters are empty, while btRefreshClick shows both when there is a summary.
    paSummary = new QWidget;
    paSummary->setObjectName(QStringLiteral("paSummary"));
    auto *sumBar = new QHBoxLayout;
    edProcSum = labelled(sumBar, QStringLiteral("Percent summary >="), "edProcSum", QStringLiteral("0"));
    sumBar->addStretch(1);
    auto *sumLay = new QVBoxLayout(paSummary);
    sumLay->setContentsMargins(0, 0, 0, 0);
    sumLay->addLayout(sumBar);
    sumLay->addWidget(dbgSummary);
    paSummary->setVisible(false);

    quStatList = new ora::TOracleQuery(this);
    quStatList->setObjectName(QStringLiteral("quStatList"));
    // Turns the chosen numbers into names for cbOrder; a number that this server does not have
    // simply yields no row.
    quStatList->SQL() = QStringList{QStringLiteral("select statistic#,name from v$sysstat"),
                                    QStringLiteral("where instr(:statistike,','||statistic#||',')>0")};
    quStatList->DeclareVariable(QStringLiteral("statistike"), ora::otString);

    // The four data sets serve display only, so they are opened read-only on the monitor's shared
    // session.
    for (ora::TOracleDataSet *ds : {quSession, quSessIO, quSessStat, quSummary}) {
        ds->SetSession(&m_fmMonitor.osOracle);
        ds->SetReadOnly(true);
    }
    quStatList->SetSession(&m_fmMonitor.osOracle);

    auto *middle = new QHBoxLayout;
    middle->addWidget(dbgSession, 3);
    middle->addLayout(io, 1);
    auto *lay = new QVBoxLayout(tsSession);
    lay->addLayout(bar);
    lay->addLayout(middle, 2);
    lay->addWidget(dbgSessStat, 2);
    lay->addWidget(paSummary, 2);

    connect(btLoadStat, &QPushButton::clicked, this, &TfmPerfSistem::btLoadStatClick);
    connect(btRefresh, &QPushButton::clicked, this, &TfmPerfSistem::btRefreshClick);
    connect(dbgSession, &QAbstractItemView::clicked, this, &TfmPerfSistem::showSessionDetails);
    // Typing only updates the flag and, when the filters are empty, hides the panel; the session
    // list itself waits for a refresh.
    for (QLineEdit *e : {edUpor, edOSUpor, edProg, edProcSum})
        connect(e, &QLineEdit::textChanged, this, &TfmPerfSistem::updateSummaryFlag);
    // A valid limit is bound at once, so the next click on a session already uses it without a
    // refresh. The quiet conversion keeps a half-typed or emptied edit from raising a message at
    // each keystroke; the last valid limit then stays bound.
    connect(edProcSess, &QLineEdit::textChanged, this, [this] {
        updateSummaryFlag();
        if (const std::optional<int> p = quietIntOf(edProcSess))
            quSessStat->SetVariable(QStringLiteral("procent"), *p);
    });
}

// Builds the page of cached statements: the filters, the list and the full text of the selected
// statement. The list stays hidden until btSQLRefreshClick shows it, and btReportClick relies on
// that to tell whether there is something to report.
void TfmPerfSistem::buildSQLAreaPage()
{
    auto *bar = new QHBoxLayout;
    edSearch = labelled(bar, QStringLiteral("Search:"), "edSearch");
    edExecFrom = labelled(bar, QStringLiteral("Exec : "), "edExecFrom", QStringLiteral("1"));
    edExecTo = new QLineEdit(QStringLiteral("99999999"));
    edExecTo->setObjectName(QStringLiteral("edExecTo"));
    bar->addWidget(new QLabel(QStringLiteral("-")));
    bar->addWidget(edExecTo);
    edLoads = labelled(bar, QStringLiteral("Loads>="), "edLoads", QStringLiteral("0"));
    bar->addWidget(new QLabel(QStringLiteral("%")));
    edRPerExec = labelled(bar, QStringLiteral("R.Per.Exec>"), "edRPerExec", QStringLiteral("100"));
    cbSort = new QComboBox;
    cbSort->setObjectName(QStringLiteral("cbSort"));
    cbSort->addItems(kSQLAreaSorts);
    bar->addWidget(cbSort);
    chAll = new QCheckBox(QStringLiteral("All"));
    chAll->setObjectName(QStringLiteral("chAll"));
    bar->addWidget(chAll);
    btSQLRefresh = new QPushButton(QStringLiteral("&Refresh"));
    btSQLRefresh->setObjectName(QStringLiteral("btSQLRefresh"));
    btSQLRefresh->setDefault(true);
    btSQLRefresh->setAutoDefault(true);
    bar->addWidget(btSQLRefresh);
    auto *buttons = new QHBoxLayout;
    btFirstQuery = new QPushButton(QStringLiteral("Time of first query"));
    btFirstQuery->setObjectName(QStringLiteral("btFirstQuery"));
    btFirstQuery->setToolTip(QStringLiteral("Time of first query"));
    btActiveSQL = new QPushButton(QStringLiteral("Current active SQL statements"));
    btActiveSQL->setObjectName(QStringLiteral("btActiveSQL"));
    // The button was never given an action: it stays in its place, disabled, and says so.
    btActiveSQL->setToolTip(QStringLiteral("Current active SQL statements: Ni na voljo v tej različici programa"));
    btActiveSQL->setEnabled(false);
    btClipboard = new QPushButton(QStringLiteral("Vstavi v Clipboard"));
    btClipboard->setObjectName(QStringLiteral("btClipboard"));
    btClipboard->setToolTip(QStringLiteral("Vstavi v Clipboard"));
    btReport = new QPushButton(QStringLiteral("Report"));
    btReport->setObjectName(QStringLiteral("btReport"));
    btReport->setToolTip(QStringLiteral("Report"));
    for (QPushButton *b : {btFirstQuery, btActiveSQL, btClipboard, btReport})
        buttons->addWidget(b);
    buttons->addStretch(1);

    quSQLArea = new ora::TOracleDataSet(this);
    quSQLArea->setObjectName(QStringLiteral("quSQLArea"));
    const QString rPerExec =
        QStringLiteral("round(decode(disk_reads,0,1,disk_reads)/decode(executions,0,1,executions))");
    // Reads per execution are rounded: 1000 disk reads in 8 executions give 125, which passes a
    // limit of 100. The load limit is a percentage of the executions: 2 loads in 50 executions
    // pass a limit of 4, as 200 >= 200, but not one of 5. Statements that mention a V$ view, such
    // as this window's own, are left out. The order by line must stay at index kSQLAreaOrderLine,
    // because btSQLRefreshClick replaces that line.
    quSQLArea->SQL() = QStringList{
        QStringLiteral("select substr(sql_text,1,50) TEXT, to_char(executions,'99,999,999') EXEC,"),
        rPerExec + QStringLiteral(" r_per_exec,"),
        QStringLiteral("to_char(disk_reads,'99,999,999,999') disk_reads,"),
        QStringLiteral("to_char(rows_processed,'9,999,999,999') ROWS_PROC,"),
        QStringLiteral("to_char(buffer_gets,'99,999,999,999') buffer_gets,"),
        QStringLiteral("to_char(parse_calls,'99,999,999') PARSE_C,"),
        QStringLiteral("to_char(loads,'99,999,999') LOADS,"),
        QStringLiteral("sql_text SQL_TEXT_CEL, hash_value"),
        QStringLiteral("from v$sqlarea"),
        QStringLiteral("where (:text = 'CEL_TEXT' or upper(sql_text) like upper(:text))"),
        QStringLiteral("and (not lower(sql_text) like '%v$%')"),
        QStringLiteral("and executions>=:exec and executions<=:execDo"),
        // As a product: a statement not yet executed never divides by zero.
        QStringLiteral("and loads*100>=:proc*executions"),
        QStringLiteral("and ") + rPerExec + QStringLiteral(" >:RPerExec"),
        QStringLiteral("and loads<>0"),
        QStringLiteral("and executions<>0"),
        QStringLiteral("order by R_PER_EXEC desc")};
    quSQLArea->DeclareVariable(QStringLiteral("text"), ora::otString);
    for (const char *v : {"exec", "execDo", "proc", "RPerExec"})
        quSQLArea->DeclareVariable(QString::fromLatin1(v), ora::otInteger);
    quSQLArea->SetSession(&m_fmMonitor.osOracle);
    quSQLArea->SetReadOnly(true);
    dsSQLArea = new ora::TOracleDataModel(this);
    dsSQLArea->SetDataSet(quSQLArea);
    dbgSQLArea = new TThemedDBGrid;
    dbgSQLArea->setObjectName(QStringLiteral("dbgSQLArea"));
    dbgSQLArea->SetDataSource(dsSQLArea);
    dbgSQLArea->setVisible(false);
    // Lets eventFilter see the grid's keys, since the clicked signal covers only the mouse.
    dbgSQLArea->installEventFilter(this);
    meSQL = new QPlainTextEdit;
    meSQL->setObjectName(QStringLiteral("meSQL"));
    meSQL->setReadOnly(true);

    quSQLText = new ora::TOracleQuery(this);
    quSQLText->setObjectName(QStringLiteral("quSQLText"));
    // V$SQLTEXT holds a statement cut into numbered pieces, which makes sense only when read in
    // piece order. The second query does the same on the view that keeps the line breaks, and
    // fullStatementText walks both in step.
    quSQLText->SQL() = QStringList{QStringLiteral("select sql_text from v$sqltext where hash_value=:hash "),
                                   QStringLiteral("order by piece")};
    quSQLTextNL = new ora::TOracleQuery(this);
    quSQLTextNL->setObjectName(QStringLiteral("quSQLTextNL"));
    quSQLTextNL->SQL() =
        QStringList{QStringLiteral("select sql_text from v$sqltext_with_newlines where hash_value=:hash "),
                    QStringLiteral("order by piece")};
    quFirstLoad = new ora::TOracleQuery(this);
    quFirstLoad->setObjectName(QStringLiteral("quFirstLoad"));
    quFirstLoad->SQL() = QStringList{QStringLiteral("select min(first_load_time) from v$sqlarea")};
    for (ora::TOracleQuery *q : {quSQLText, quSQLTextNL, quFirstLoad})
        q->SetSession(&m_fmMonitor.osOracle);
    // A hash value can exceed 2147483647, the top of a signed 32-bit integer; a double holds it
    // exactly.
    quSQLText->DeclareVariable(QStringLiteral("hash"), ora::otFloat);
    quSQLTextNL->DeclareVariable(QStringLiteral("hash"), ora::otFloat);

    auto *lay = new QVBoxLayout(tsSQLArea);
    lay->addLayout(bar);
    lay->addLayout(buttons);
    lay->addWidget(dbgSQLArea, 3);
    lay->addWidget(meSQL, 2);

    connect(btSQLRefresh, &QPushButton::clicked, this, &TfmPerfSistem::btSQLRefreshClick);
    connect(btFirstQuery, &QPushButton::clicked, this, &TfmPerfSistem::btFirstQueryClick);
    connect(btClipboard, &QPushButton::clicked, this, &TfmPerfSistem::btClipboardClick);
    connect(btReport, &QPushButton::clicked, this, &TfmPerfSistem::btReportClick);
    connect(dbgSQLArea, &QAbstractItemView::clicked, this, &TfmPerfSistem::showStatementText);
}

// Builds the page that counts the cached blocks of one owner's objects. The total number of
// buffers is read and bound at each refresh, so the statement below cannot be opened before
// btBHRefreshClick has supplied it.
void TfmPerfSistem::buildBufferPage()
{
    auto *bar = new QHBoxLayout;
    edFaktor = labelled(bar, QStringLiteral("Faktor:"), "edFaktor", QStringLiteral("0,05"));
    edDBBlockBuffers = readOnly(labelled(bar, QStringLiteral("DB_BLOCK_BUFFERS :"), "edDBBlockBuffers"));
    edDBBlockSize = readOnly(labelled(bar, QStringLiteral("DB_BLOCK_SIZE:"), "edDBBlockSize"));
    edOwner = labelled(bar, QStringLiteral("Owner: "), "edOwner");
    btBHRefresh = new QPushButton(QStringLiteral("&Refresh"));
    btBHRefresh->setObjectName(QStringLiteral("btBHRefresh"));
    btBHRefresh->setDefault(true);
    btBHRefresh->setAutoDefault(true);
    bar->addWidget(btBHRefresh);

    quParameter = new ora::TOracleQuery(this);
    quParameter->setObjectName(QStringLiteral("quParameter"));
    quParameter->SetSession(&m_fmMonitor.osOracle);
    quBH = new ora::TOracleDataSet(this);
    quBH->setObjectName(QStringLiteral("quBH"));
    // An object is listed when it holds more than the given fraction of the buffers: with 1000
    // buffers and a factor of 0.05 it needs more than 50 blocks. An object with 250 blocks then
    // shows 250*100/1000 = 25 percent.
    quBH->SQL() = QStringList{
        QStringLiteral("select o.owner, o.object_type, substr(o.object_name,1,60) object,"),
        QStringLiteral("count(b.objd) used_buffers,"),
        QStringLiteral("round(decode(count(b.objd),0,0,count(b.objd)*100/:vseh),2) percent"),
        QStringLiteral("from v$bh b, dba_objects o"),
        QStringLiteral("where o.owner=:OWNER and b.objd = o.object_id"),
        QStringLiteral("group by o.owner, o.object_type, substr(o.object_name,1,60)"),
        QStringLiteral("having count(b.objd) > (select to_number(value*:faktor) from v$parameter"),
        QStringLiteral("                        where name = 'db_block_buffers')"),
        QStringLiteral("order by used_buffers desc")};
    quBH->DeclareVariable(QStringLiteral("OWNER"), ora::otString);
    quBH->DeclareVariable(QStringLiteral("faktor"), ora::otFloat);
    quBH->DeclareVariable(QStringLiteral("vseh"), ora::otInteger);
    quBH->SetSession(&m_fmMonitor.osOracle);
    quBH->SetReadOnly(true);
    dsBH = new ora::TOracleDataModel(this);
    dsBH->SetDataSet(quBH);
    dbgBH = new TThemedDBGrid;
    dbgBH->setObjectName(QStringLiteral("dbgBH"));
    dbgBH->SetDataSource(dsBH);

    auto *lay = new QVBoxLayout(tsDBBlockBuffers);
    lay->addLayout(bar);
    lay->addWidget(dbgBH);
    connect(btBHRefresh, &QPushButton::clicked, this, &TfmPerfSistem::btBHRefreshClick);
}

// Builds the session memory list, its totals and a panel of instance-wide figures. The panel
// starts hidden and is shown by btPGARefreshClick once its view has been read.
void TfmPerfSistem::buildPGAPage()
{
    auto *bar = new QHBoxLayout;
    edPGAMemory = readOnly(labelled(bar, QStringLiteral("PGA memory:"), "edPGAMemory"));
    edPrijavljenih = readOnly(labelled(bar, QStringLiteral("Prijavljenih:"), "edPrijavljenih"));
    edNad = labelled(bar, QStringLiteral("Nad :"), "edNad", QStringLiteral("10"));
    bar->addWidget(new QLabel(QStringLiteral("M")));
    edNadCount = readOnly(new QLineEdit);
    edNadCount->setObjectName(QStringLiteral("edNadCount"));
    edNadSum = readOnly(new QLineEdit);
    edNadSum->setObjectName(QStringLiteral("edNadSum"));
    bar->addWidget(edNadCount);
    bar->addWidget(edNadSum);
    btPGARefresh = new QPushButton(QStringLiteral("&Osveži"));
    btPGARefresh->setObjectName(QStringLiteral("btPGARefresh"));
    btPGARefresh->setDefault(true);
    btPGARefresh->setAutoDefault(true);
    bar->addWidget(btPGARefresh);

    paPGA = new QWidget;
    paPGA->setObjectName(QStringLiteral("paPGA"));
    auto *panel = new QHBoxLayout(paPGA);
    panel->setContentsMargins(0, 0, 0, 0);
    edPGAAggregate = readOnly(labelled(panel, QStringLiteral("PGA aggregate:"), "edPGAAggregate"));
    edPGAAuto = readOnly(labelled(panel, QStringLiteral("PGA Auto:"), "edPGAAuto"));
    edPGAMax = readOnly(labelled(panel, QStringLiteral("PGA max:"), "edPGAMax"));
    paPGA->setVisible(false);

    quPGA = new ora::TOracleDataSet(this);
    quPGA->setObjectName(QStringLiteral("quPGA"));
    // The order uses the qualified stat.value, which is the number. The alias value is formatted
    // text and would sort character by character.
    quPGA->SQL() = QStringList{
        QStringLiteral("select substr(sess.username,1,20) username, to_char(stat.value,'999,999,999') value,"),
        QStringLiteral("substr(sess.osuser,1,20) osUser, sess.logon_time, substr(sess.program,1,20) program,"),
        QStringLiteral("sess.machine, sess.schemaname"),
        QStringLiteral("from v$sesstat stat, v$session sess"),
        QStringLiteral("where statistic#=20 and sess.sid=stat.sid and stat.value>0"),
        QStringLiteral("order by stat.value desc")};
    quPGA->SetSession(&m_fmMonitor.osOracle);
    quPGA->SetReadOnly(true);
    dsPGA = new ora::TOracleDataModel(this);
    dsPGA->SetDataSet(quPGA);
    dbgPGA = new TThemedDBGrid;
    dbgPGA->setObjectName(QStringLiteral("dbgPGA"));
    dbgPGA->SetDataSource(dsPGA);
    quPGASum = new ora::TOracleQuery(this);
    quPGASum->setObjectName(QStringLiteral("quPGASum"));
    // The limit is in decimal millions: 10 in the edit means values above 10000000. A limit of 0
    // covers the sessions with a value above zero, the same bound as in the list above.
    quPGASum->SQL() = QStringList{QStringLiteral("select to_char(sum(value),'999,999,999') value,count(*) vseh  from v$sesstat"),
                                  QStringLiteral(" where statistic#=20 and value>:nadMB*1000000 ")};
    quPGASum->DeclareVariable(QStringLiteral("nadMB"), ora::otInteger);
    quPGAStat = new ora::TOracleQuery(this);
    quPGAStat->setObjectName(QStringLiteral("quPGAStat"));
    quPGAStat->SQL() = QStringList{QStringLiteral("SELECT name,to_char(value,'999,999,999') value  FROM V$PGASTAT")};
    for (ora::TOracleQuery *q : {quPGASum, quPGAStat})
        q->SetSession(&m_fmMonitor.osOracle);

    auto *lay = new QVBoxLayout(tsPGA);
    lay->addLayout(bar);
    lay->addWidget(paPGA);
    lay->addWidget(dbgPGA);
    connect(btPGARefresh, &QPushButton::clicked, this, &TfmPerfSistem::btPGARefreshClick);
}

// Reads the leading number both from lines of a statistics file and from the entries of cbOrder: "
// 12  some name" gives "12". A line that starts with anything else, or is empty, gives an empty
// text.
QString TfmPerfSistem::statisticNumber(const QString &line)
{
    int i = 0;
    while (i < line.size() && line.at(i) == u' ')
        ++i;
    const int start = i;
    // isDigit also accepts the digits of other scripts; the bound of 128 keeps the result to
    // ASCII, as it goes into a list that SQL compares with plain numbers.
    while (i < line.size() && line.at(i).isDigit() && line.at(i).unicode() < 128)
        ++i;
    return line.mid(start, i - start);
}

// Pads the number to three places so that the names line up: 12 gives " 12  name". statisticNumber
// must be able to read the number back, so the number has to stay in front. The name is inserted
// last, and a percent sign in it is therefore not taken for a placeholder.
QString TfmPerfSistem::statisticEntry(qlonglong number, const QString &name)
{
    return QStringLiteral("%1  %2").arg(number, 3).arg(name);
}

// The first line of the file is a comment, and the lines after it are statistics. A file with the
// lines "My set", "12 abc" and "  45 def" gives the comment "My set" and the result ",12,45,". A
// missing name, an unreadable file or an empty one gives "," alone, which matches no statistic.
void TfmPerfSistem::readStatistics(const QString &fileDir, const QString &fileName, QString &result, QString &komentar)
{
    result = QStringLiteral(",");
    komentar.clear();
    if (fileName.isEmpty())
        return;
    QFile f(platform::mapWindowsPath(fileDir + fileName));
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Splitting at the newline alone serves files with either kind of line end; the carriage
    // return that may remain is cut off below.
    QStringList lines = platform::fromAnsi(f.readAll()).split(u'\n');
    // The line end of the last line is no further line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (lines.isEmpty())
        return;
    komentar = lines.first();
    // A line's statistic is the number it starts with, of any length; the name
    // after it is for the reader of the file.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A blank line or one without a leading number is skipped, so it cannot put an empty entry
        // into the list. The comma after each number closes its frame and opens the next one.
        const QString number = statisticNumber(lines.at(i));
        if (!number.isEmpty())
            result += number + u',';
    }
}

// Reloads the chosen set from its file and rebuilds the order list from the names on the server.
// nizStat changes before the query runs, and the box is cleared before it too, so after a failed
// query the box is empty while nizStat already holds the new set.
void TfmPerfSistem::readStat()
{
    readStatistics(m_fmMonitor.currDir, m_fmMonitor.currStat, nizStat, nizKomentar);
    cbOrder->clear();
    quStatList->Close();
    // nizStat brings its own commas already; the extra ones make no match, because a number has to
    // stand between them.
    quStatList->SetVariable(QStringLiteral("statistike"), QStringLiteral(",") + nizStat + QStringLiteral(","));
    QStringList entries;
    // The entries are collected first and added after the loop, so an error halfway does not leave
    // part of a list in the box.
    for (quStatList->Execute(); !quStatList->Eof(); quStatList->Next())
        entries << statisticEntry(quStatList->FieldAsInteger(0), quStatList->FieldAsString(1));
    quStatList->Close();
    cbOrder->addItems(entries);
    // With no entry there is no selection, and btRefreshClick then falls back to a fixed statistic
    // number.
    cbOrder->setCurrentIndex(entries.isEmpty() ? -1 : 0);
}

void TfmPerfSistem::btLoadStatClick()
{
    {
        // The dialog works on this window by reference and lives only within the block, so it is
        // gone before the views are refreshed. If its creation step fails, it is not shown and
        // nothing is refreshed.
        TfmChooseStat fmChooseStat(m_fmMonitor, *this, this);
        if (!guarded([&] { fmChooseStat.FormCreate(); }))
            return;
        common::showModal(fmChooseStat);
    }
    showSessionDetails();
    guarded([&] { readStat(); });
}

// Keeps cChangeFilter in step with the three name filters: "0" when they are empty, "1" when one
// has text and the summary is yet to be computed. btRefreshClick sets "X" once the summary is
// open, and the next edit brings it back to "1".
void TfmPerfSistem::updateSummaryFlag()
{
    if (edUpor->text().isEmpty() && edOSUpor->text().isEmpty() && edProg->text().isEmpty()) {
        cChangeFilter = QStringLiteral("0");
        paSummary->setVisible(false);
    } else {
        cChangeFilter = QStringLiteral("1");
    }
}

// Reloads the session list with the current filters and keeps the selected session where it can.
// With a name filter it also sums the statistics over the listed sessions, and it ends by loading
// the details of the current one. An error in opening the list or the summary ends the method
// before the details.
void TfmPerfSistem::btRefreshClick()
{
    // Both limits are converted before the list is closed, so a wrong number leaves the previous
    // rows on screen.
    const std::optional<int> procent = intOf(edProcSess);
    if (!procent)
        return;
    // The summary limit is read only when a name filter is set; without one its edit is hidden,
    // and a bad value there must not stop the refresh.
    std::optional<int> procentSum;
    if (cChangeFilter != QLatin1String("0") && !(procentSum = intOf(edProcSum)))
        return;
    quSessStat->SetVariable(QStringLiteral("procent"), *procent);

    // The SID has to be taken before Close, which drops the rows; Locate uses it afterwards to
    // return to the same session.
    const QString sid = quSession->Active() ? fieldText(quSession, QStringLiteral("SID")) : QString();
    quSession->Close();
    // An empty edit binds 'ALL' and switches the filter off. "SCOTT" becomes "SCOTT%", a match at
    // the start, while a program "SQL" becomes "%SQL%" and may stand anywhere. A user who types
    // ALL binds "ALL%", so it cannot be mistaken for the switch.
    auto orAll = [](const QString &text, const QString &value) { return text.isEmpty() ? QStringLiteral("ALL") : value; };
    quSession->SetVariable(QStringLiteral("upor"), orAll(edUpor->text(), edUpor->text() + u'%'));
    quSession->SetVariable(QStringLiteral("OSupor"), orAll(edOSUpor->text(), edOSUpor->text() + u'%'));
    quSession->SetVariable(QStringLiteral("prog"), orAll(edProg->text(), u'%' + edProg->text() + u'%'));
    // The entry in the box starts with its statistic number, and that is what the query sorts by;
    // with no entry, statistic 1 is used.
    const QString order = statisticNumber(cbOrder->currentText());
    quSession->SetVariable(QStringLiteral("stat"), order.isEmpty() ? 1 : order.toInt());
    if (!guarded([&] {
            quSession->Open();
            if (!sid.isEmpty())
                quSession->Locate(QStringLiteral("SID"), sid);
        }))
        return;

    if (cChangeFilter != QLatin1String("0")) {
        paSummary->setVisible(true);
        // Every listed session, each SID between two commas.
        QString cSidi = QStringLiteral(",");
        // Reading through the list may move the current row, so its number is kept and set again;
        // the details loaded at the end must belong to the row that Locate found.
        const int current = quSession->RecNo();
        quSession->QueryAllRecords();
        const int sidField = quSession->FieldByName(QStringLiteral("SID")).Index();
        // The rows are read from the buffer, not by scrolling, so AfterScroll does not run for
        // each session. Sessions 7 and 12 give ",7,12,". The buffer has to be complete here, or
        // the sum would miss sessions.
        for (int r = 0; r < quSession->BufferCount(); ++r)
            cSidi += quSession->BufferText(r, sidField).trimmed() + u',';
        if (current > 0)
            quSession->SetRecNo(current);
        // The summary is closed before it gets new values, because they take effect at the next
        // Open.
        if (!guarded([&] {
                quSummary->Close();
                quSummary->SetVariable(QStringLiteral("cSidi"), cSidi);
                quSummary->SetVariable(QStringLiteral("procent"), *procentSum);
                quSummary->SetVariable(QStringLiteral("nizStat"), nizStat);
                quSummary->Open();
            }))
            return;
        dbgSummary->setVisible(true);
        cChangeFilter = QStringLiteral("X");
    } else {
        // Without a name filter the sum would cover the full session list, so the old summary is
        // dropped and its grid hidden.
        quSummary->Close();
        dbgSummary->setVisible(false);
    }
    showSessionDetails();
}

// Loads the I/O figures and the statistics of the current session. It runs after a click in the
// list, after each completed refresh and after the statistics dialog, and depends on quSession
// standing on the wanted row. Without a current session it returns and leaves the details
// untouched.
void TfmPerfSistem::showSessionDetails()
{
    const QString sid = fieldText(quSession, QStringLiteral("SID"));
    if (sid.isEmpty())
        return;
    edLogonTime->setText(fieldText(quSession, QStringLiteral("LOGON_TIME")));
    guarded([&] {
        // Both data sets are closed before either is opened, so after an error the two cannot show
        // different sessions side by side.
        for (ora::TOracleDataSet *ds : {quSessIO, quSessStat}) {
            ds->Close();
            ds->SetVariable(QStringLiteral("sess_sid"), sid.toInt());
        }
        // nizStat is bound at each load, which is how a newly chosen set of statistics reaches
        // this grid. The percent limit was bound earlier, by the refresh or by typing.
        quSessStat->SetVariable(QStringLiteral("nizStat"), nizStat);
        quSessIO->Open();
        quSessStat->Open();
    });
}

// Turns the filter edits into a valid range, writes the corrected values back so that the user
// sees what was used, and reopens the list. Wrong input is replaced here, not reported as on the
// session page.
void TfmPerfSistem::btSQLRefreshClick()
{
    meSQL->setVisible(true);
    dbgSQLArea->setVisible(true);
    // Unless All is checked, statements containing this text are left out. The condition is put in
    // front of order by on the same line, so it has to end with a blank.
    const QString extra = chAll->isChecked() ? QString() : QStringLiteral(" and instr(sql_text,'NESTED_TABLE_GET_REFS')=0   ");
    const std::optional<int> fromEdit = quietIntOf(edExecFrom);
    const std::optional<int> toEdit = quietIntOf(edExecTo);
    // The range is forced to 1 <= from <= to: "0" as the lower end becomes 1, and 10 to 5 becomes
    // 10 to 10. An upper end that is missing or not positive becomes 99999999.
    const int from = fromEdit && *fromEdit >= 1 ? *fromEdit : 1;
    int to = toEdit && *toEdit > 0 ? *toEdit : 99999999;
    if (to < from)
        to = from;
    edExecFrom->setText(QString::number(from));
    edExecTo->setText(QString::number(to));
    const std::optional<int> loadsEdit = quietIntOf(edLoads);
    // Zero is a valid limit and switches the load filter off; a negative or unreadable one becomes
    // 10.
    const int loads = loadsEdit && *loadsEdit >= 0 ? *loadsEdit : 10;
    edLoads->setText(QString::number(loads));
    const std::optional<int> rPerExecEdit = quietIntOf(edRPerExec);
    if (!rPerExecEdit)
        edRPerExec->setText(QStringLiteral("0"));
    // The ordering is one of the list's columns, never text of the user's.
    const QString sort = kSQLAreaSorts.contains(cbSort->currentText()) ? cbSort->currentText() : kSQLAreaSorts.first();

    quSQLArea->Close();
    // The line is replaced as a whole, so conditions of earlier refreshes do not pile up. It is
    // changed while the data set is closed and takes effect at Open.
    quSQLArea->SQL()[kSQLAreaOrderLine] = extra + QStringLiteral("order by ") + sort + QStringLiteral(" desc");
    // The search matches the start of the statement: "select" binds "select%". A percent sign
    // typed in front finds the text anywhere. The value CEL_TEXT, bound for an empty edit,
    // switches the search off; typed by a user it would be "CEL_TEXT%" and act as a search.
    quSQLArea->SetVariable(QStringLiteral("text"),
                           edSearch->text().isEmpty() ? QStringLiteral("CEL_TEXT") : edSearch->text() + u'%');
    quSQLArea->SetVariable(QStringLiteral("exec"), from);
    quSQLArea->SetVariable(QStringLiteral("execDo"), to);
    quSQLArea->SetVariable(QStringLiteral("proc"), loads);
    quSQLArea->SetVariable(QStringLiteral("RPerExec"), rPerExecEdit.value_or(0));
    if (guarded([&] { quSQLArea->Open(); }))
        showStatementText();
}

// Returns the current statement in full. Up to 100 characters the text in the list is used as it
// is, which saves two queries; a longer one is put together from its pieces by hash value. The
// report calls this for each row, and showStatementText for the selected one.
QString TfmPerfSistem::fullStatementText()
{
    if (!quSQLArea->Active() || quSQLArea->IsEmpty())
        return {};
    const QString whole = quSQLArea->FieldByName(QStringLiteral("SQL_TEXT_CEL")).AsString();
    if (whole.size() <= 100)
        return whole;
    const double hash = quSQLArea->FieldByName(QStringLiteral("HASH_VALUE")).AsFloat();
    QString result;
    // Closing first ends a cursor that an earlier error may have left open. Both queries get the
    // same hash and are then read in parallel, one piece of each per turn.
    for (ora::TOracleQuery *q : {quSQLText, quSQLTextNL}) {
        q->Close();
        q->SetVariable(QStringLiteral("hash"), hash);
        q->Execute();
    }
    // The pieces without line breaks lead; a piece with line breaks gets what
    // follows its last break's text in the plain piece.
    while (!quSQLText->Eof()) {
        const QString plain = quSQLText->FieldAsString(0);
        // The plain pieces set the number of turns. If the other view runs out first, the
        // remaining turns add nothing to the text.
        QString nl = quSQLTextNL->Eof() ? QString() : quSQLTextNL->FieldAsString(0);
        int crs = 0;
        int lastCr = -1;
        // Counts the carriage returns and, as it runs backwards, keeps the position of the last
        // one in the piece.
        for (int i = int(nl.size()) - 1; i >= 0; --i) {
            if (nl.at(i) == u'\r') {
                ++crs;
                if (lastCr < 0)
                    lastCr = i;
            }
        }
        if (crs > 0) {
            // The text after the last break, skipping carriage return and line feed. For "select
            // a\r\nfrom t wher" the break is at 8, and the tail from 10 on is "from t wher".
            const QString tail = nl.mid(lastCr + 2, 100);
            int found = 0;   // 1-based position in plain, 0 none
            // Searches from the right, so the last occurrence wins. It starts one place before the
            // end, because a tail that closes the plain piece has nothing after it to add. In
            // "select a from t where", 21 characters long, the search for the 11 characters above
            // starts at 10 and matches there.
            for (int p = int(plain.size() - tail.size()); p >= 1; --p) {
                if (plain.mid(p - 1, tail.size()) == tail) {
                    found = p;
                    break;
                }
            }
            if (found > 0) {
                // What the plain piece still holds behind the tail: here from index 9+11 = 20, the
                // final "e", which completes "where".
                QString rest = plain.mid(found - 1 + tail.size(), 100);
                // If that rest is shorter than the number of breaks, blanks fill the difference,
                // at most six: 3 breaks and a rest of 1 character give 2 blanks. The negative or
                // zero result of a longer rest adds none.
                const int blanks = std::min(crs - int(rest.size()), 6);
                if (blanks > 0)
                    rest += QString(blanks, u' ');
                nl += rest;
            }
        }
        result += nl;
        quSQLText->Next();
        // Checked separately, since this cursor may have ended before the plain one.
        if (!quSQLTextNL->Eof())
            quSQLTextNL->Next();
    }
    quSQLText->Close();
    quSQLTextNL->Close();
    return result;
}

// A failed query leaves the previous text in the memo, because the text is set only after it has
// been read completely.
void TfmPerfSistem::showStatementText()
{
    guarded([&] { meSQL->setPlainText(fullStatementText()); });
}

bool TfmPerfSistem::eventFilter(QObject *watched, QEvent *event)
{
    // The release is used because the grid moves its row on the press; by then the data set stands
    // on the new row and its text can be read. The event is passed on, so the grid's own handling
    // stays as it was.
    if (watched == dbgSQLArea && event->type() == QEvent::KeyRelease) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            showStatementText();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// FIRST_LOAD_TIME is a text of the form year-month-day/time, so its minimum as text is also the
// earliest time.
void TfmPerfSistem::btFirstQueryClick()
{
    guarded([&] {
        quFirstLoad->Execute();
        const QString first = quFirstLoad->Eof() ? QString() : quFirstLoad->FieldAsString(0);
        quFirstLoad->Close();
        ShowMessage(QStringLiteral("FIRST LOAD TIME : ") + first);
    });
}

void TfmPerfSistem::btClipboardClick()
{
    QApplication::clipboard()->setText(meSQL->toPlainText());
}

// Writes the filters as the edits show them now, then walks the whole list. Each statement gets a
// line of its figures, its full text and a ruler. The walk moves the current row, because
// fullStatementText reads from there, and ends on the first row.
QStringList TfmPerfSistem::reportLines()
{
    QStringList lines{
        QStringLiteral("Search in text    : ") + edSearch->text(),
        QStringLiteral("Executions between: ") + edExecFrom->text() + QStringLiteral(" - ") + edExecTo->text(),
        QStringLiteral("Loads >           : ") + edLoads->text(),
        QStringLiteral("Sort on           : ") + cbSort->currentText(),
        kHashes,
        QStringLiteral("       EXEC R_PER_EXEC  DISK_READS        ROWS_PROC       BUFFER_GETS       PARSE_C         LOADS"),
        kHashes,
        QString()};
    // These names must be columns of quSQLArea, in the order of the heading line above.
    static const char *const columns[] = {"EXEC", "R_PER_EXEC", "DISK_READS", "ROWS_PROC", "BUFFER_GETS", "PARSE_C", "LOADS"};
    for (quSQLArea->First(); !quSQLArea->Eof(); quSQLArea->Next()) {
        QStringList values;
        for (const char *c : columns)
            values << quSQLArea->FieldByName(QString::fromLatin1(c)).AsString();
        lines << values.join(QStringLiteral(" , ")) << fullStatementText() << kDashes;
    }
    quSQLArea->First();
    return lines;
}

void TfmPerfSistem::btReportClick()
{
    // The grid is hidden until the first refresh, and closing the window closes the data set; in
    // both cases there is nothing to write.
    if (dbgSQLArea->isHidden() || !quSQLArea->Active())
        return;
    // The report is put together before a file name is asked for, so a server error ends it
    // without bothering the user with the dialog.
    QStringList lines;
    if (!guarded([&] { lines = reportLines(); }))
        return;
    const QString file = common::askFileName(this, {.save = true,
                                                    .directory = platform::mapWindowsPath(m_fmMonitor.currDir),
                                                    .filter = QStringLiteral("rep (*.rep)"),
                                                    .defaultSuffix = QStringLiteral("rep")});
    // Without a chosen file name nothing is written.
    if (file.isEmpty())
        return;
    writeAnsiLines(file, lines);
}

// Reads the buffer count and block size from the server, shows them and then lists the objects
// above the chosen share. The factor is converted first, so a wrong one is reported before
// anything is queried.
void TfmPerfSistem::btBHRefreshClick()
{
    bool ok = false;
    const double faktor = platform::formats::strToFloat(edFaktor->text(), &ok);
    if (!ok) {
        ShowMessage(QStringLiteral("'") + edFaktor->text() + QStringLiteral("' is not a valid floating point value"));
        return;
    }
    guarded([&] {
        // Reads one instance parameter as text, empty when there is no such row. The name is built
        // into the statement, so it has to be a fixed name, as in the two calls below.
        auto parameter = [this](const char *name) {
            quParameter->Close();
            quParameter->SQL() = QStringList{QStringLiteral("select value from v$parameter where name='")
                                             + QString::fromLatin1(name) + QStringLiteral("'")};
            quParameter->Execute();
            const QString value = quParameter->Eof() ? QString() : quParameter->FieldAsString(0);
            quParameter->Close();
            return value;
        };
        const QString buffers = parameter("db_block_buffers");
        const QString size = parameter("db_block_size");
        nDBBlockBuffers = buffers.trimmed().toInt();
        nDBBlockSize = size.trimmed().toInt();
        // The value is the divisor of the percent column. A parameter that is missing, zero or not
        // a number converts to 0 and would make the query divide by zero, so 100 is used instead.
        if (nDBBlockBuffers == 0)
            nDBBlockBuffers = 100;
        // The edits show the parameters as the server returned them, not the replacement divisor.
        edDBBlockBuffers->setText(buffers);
        edDBBlockSize->setText(size);
        quBH->Close();
        quBH->SetVariable(QStringLiteral("OWNER"), edOwner->text());
        quBH->SetVariable(QStringLiteral("faktor"), faktor);
        quBH->SetVariable(QStringLiteral("vseh"), nDBBlockBuffers);
        quBH->Open();
    });
}

// Refreshes the session list, the totals above the limit and those of all sessions with a value
// above zero, and then tries the instance-wide panel. The first part has to succeed; the panel is
// optional and its failure is not reported.
void TfmPerfSistem::btPGARefreshClick()
{
    // An empty limit counts as 0, while other text that is no integer is reported and ends the
    // refresh.
    const std::optional<int> nad = edNad->text().isEmpty() ? std::optional<int>(0) : intOf(edNad);
    if (!nad)
        return;
    // Hidden at the start, so that figures of an earlier refresh do not stay visible when this one
    // fails.
    paPGA->setVisible(false);
    const bool ok = guarded([&] {
        quPGA->Close();
        quPGA->Open();
        // Runs the one sum query for a given limit and writes both results; it is called twice,
        // with the user's limit and with 0. to_char pads the sum with blanks, which are trimmed
        // for the edit.
        auto totals = [this](int nadMB, QLineEdit *sum, QLineEdit *count) {
            quPGASum->Close();
            quPGASum->SetVariable(QStringLiteral("nadMB"), nadMB);
            quPGASum->Execute();
            sum->setText(quPGASum->Eof() ? QString() : quPGASum->FieldAsString(QStringLiteral("value")).trimmed());
            count->setText(quPGASum->Eof() ? QString() : quPGASum->FieldAsString(QStringLiteral("vseh")));
            quPGASum->Close();
        };
        totals(*nad, edNadSum, edNadCount);
        totals(0, edPGAMemory, edPrijavljenih);
    });
    if (!ok)
        return;
    // V$PGASTAT is missing before Oracle 9: its panel stays hidden then.
    try {
        // The view returns many figures by name; the three that have an edit are picked out and
        // the others skipped.
        for (quPGAStat->Execute(); !quPGAStat->Eof(); quPGAStat->Next()) {
            const QString name = quPGAStat->FieldAsString(0);
            const QString value = quPGAStat->FieldAsString(1).trimmed();
            if (name == QLatin1String("aggregate PGA target parameter"))
                edPGAAggregate->setText(value);
            else if (name == QLatin1String("aggregate PGA auto target"))
                edPGAAuto->setText(value);
            else if (name == QLatin1String("maximum PGA allocated"))
                edPGAMax->setText(value);
        }
        quPGAStat->Close();
        // Reached only when the rows were read without an error, so the panel is not shown half
        // filled.
        paPGA->setVisible(true);
    } catch (const ora::EOracleError &) {
        // Closes the statement after the error, so that the next refresh can execute it again.
        quPGAStat->Close();
    } catch (const ora::EDatabaseError &) {
        quPGAStat->Close();
    }
}

// Brings a page up to date when it is picked. The SQL area is left out, so its list and filters
// stay as they were until the user refreshes them. The pages are compared by widget, so the order
// of the tabs does not matter.
void TfmPerfSistem::pageChanged(int index)
{
    QWidget *page = pcPerf->widget(index);
    if (page == tsSession)
        btRefreshClick();
    else if (page == tsDBBlockBuffers)
        btBHRefreshClick();
    else if (page == tsPGA)
        btPGARefreshClick();
}

void TfmPerfSistem::closeEvent(QCloseEvent *event)
{
    // Closing the window ends the open result sets on the shared session.
    for (ora::TOracleDataSet *ds : {quSession, quSessIO, quSessStat, quSummary, quSQLArea, quBH, quPGA})
        ds->Close();
    QWidget::closeEvent(event);
}

} // namespace tavo::monitor
