/*
 * Runs the session page of a database monitor and switches between its other pages. The
 * constructor builds the pages before it connects the page and focus signals, so building them
 * triggers no refresh. On the session page btRefreshClick rewrites three lines of the session SQL,
 * binds the filters and reopens the list; the row it ends on then drives the detail datasets
 * through refreshDetails. Killing, tracing and the open-cursor window act on sessions from that
 * same list. m_refreshing holds the details back during a reload, and m_focusPage remembers which
 * page to shut down when the focus moves on.
 */
#include "monitor/sqlmonitor/sistem.h"

#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/shared/dialogs.h"
#include "monitor/shared/edits.h"
#include "monitor/sqlmonitor/opencur.h"
#include "monitor/sqlmonitor/tkprof.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oraclequery.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>

namespace tavo::monitor {

// The position in this list is the sort key insertPage uses, so the captions must match the ones
// passed to it exactly. The empty string stands for the hidden page, which is recognised by its
// widget and not by its tab text.
const QStringList TfmSistem::kPageOrder = {
    QStringLiteral("Seje"),
    QStringLiteral("Transakcije - seje"),
    QStringLiteral("Transakcije - objekti"),
    QStringLiteral("Zaklenjeno"),
    QStringLiteral("Kazalci"),
    QStringLiteral("Opravila"),
    QStringLiteral("SQL-področje"),
    QStringLiteral("Predpomnenje"),
    QStringLiteral("HitRazmerje"),
    QStringLiteral("Predpomnjenje OBJ"),
    QStringLiteral("Slovar"),
    QStringLiteral("Parameteri"),
    QString(),
    QStringLiteral("Opravila-Scheduler"),
};

namespace {

// These columns refer to the alias log, so they are valid only together with kLogJoin;
// btRefreshClick switches both by the same check box.
const QString kColumnsWithLog = QStringLiteral(
    "substr(username,1,25) i_USERNAME,log.log_ipluser, log.log_datefrom,SID,substr(osUser,1,25) i_OSUSER,");
const QString kColumnsPlain = QStringLiteral("substr(username,1,25) i_USERNAME,SID,substr(osUser,1,25) i_OSUSER,");
// The outer join keeps sessions that have no log row. The test for an open log entry belongs to
// the join condition: in the where clause it would drop sessions whose matching log rows are all
// closed.
const QString kLogJoin = QStringLiteral(
    " left outer join darv.murq_log log on log.log_station = terminal and log.log_conn = sid and log_dateto is null");

// Result columns of line 1 (with and without the log join) and of lines 2 to 10.
const QStringList kResultWithLog = {"I_USERNAME", "LOG_IPLUSER", "LOG_DATEFROM", "SID", "I_OSUSER"};
const QStringList kResultPlain = {"I_USERNAME", "SID", "I_OSUSER"};
// orderByLine accepts sort terms by these names, so a column added to or renamed in kSessionSql
// has to be changed here as well.
const QStringList kResultRest = {
    "LOGON_TIME", "TERMINAL", "I_PROGRAM", "TADDR", "I_MACHINE", "I_MODULE", "STATUS", "SADDR", "SERIAL#", "AUDSID",
    "PADDR", "USER#", "COMMAND", "LOCKWAIT", "SERVER", "SCHEMA#", "I_SCHEMANAME", "PROCESS", "TYPE", "SQL_ADDRESS",
    "SQL_HASH_VALUE", "PREV_SQL_ADDR", "PREV_HASH_VALUE", "MODULE_HASH", "ACTION", "ACTION_HASH", "CLIENT_INFO",
    "FIXED_TABLE_SEQUENCE", "ROW_WAIT_OBJ#", "ROW_WAIT_FILE#", "ROW_WAIT_ROW#", "LAST_CALL_ET"};

// btRefreshClick and dbgSessionTitleClick replace single entries by index, so the empty strings
// are places to keep, and inserting or removing an entry means adjusting the kLine constants.
// Within one source file such constants are initialised in order of definition, so kColumnsPlain
// has to stay above this list. Each filter is switched off by binding ALL. The active filter also
// leaves out sessions whose last_call_et is 0, those that became active less than a second ago.
const QStringList kSessionSql = {
    QStringLiteral("select "),
    kColumnsPlain,
    QStringLiteral("LOGON_TIME,TERMINAL,substr(PROGRAM,1,50) as i_PROGRAM,TADDR,"),
    QStringLiteral("substr(MACHINE,1,20) as i_MACHINE,substr(MODULE,1,20) as i_MODULE,STATUS,"),
    QStringLiteral("rawToHex(SADDR) as SADDR,SERIAL#,AUDSID,rawToHex(PADDR) as PADDR,USER#,"),
    QStringLiteral("COMMAND,LOCKWAIT,SERVER,SCHEMA#,substr(SCHEMANAME,1,10) as i_SCHEMANAME,"),
    QStringLiteral("PROCESS,TYPE,rawToHex(SQL_ADDRESS) as SQL_ADDRESS,SQL_HASH_VALUE,"),
    QStringLiteral("rawToHex(PREV_SQL_ADDR) as PREV_SQL_ADDR,PREV_HASH_VALUE,MODULE_HASH,"),
    QStringLiteral("ACTION,ACTION_HASH,CLIENT_INFO,FIXED_TABLE_SEQUENCE,"),
    QStringLiteral("ROW_WAIT_OBJ#,ROW_WAIT_FILE#,ROW_WAIT_ROW#,"),
    QStringLiteral("LAST_CALL_ET"),
    QStringLiteral(" from v$session"),
    QString(),
    QStringLiteral(" where not username is null and"),
    QStringLiteral("(:active='ALL' or (status='ACTIVE' and last_call_et<>0)) and"),
    QStringLiteral("(:upor='ALL' or upper(username) like :upor) and"),
    QStringLiteral("(:OSupor='ALL' or upper(OSUser) like :OSUpor) and"),
    QStringLiteral("(:prog='ALL' or upper(program) like :prog)"),
    QString(),
    QStringLiteral("ORDER BY  USERNAME"),
};

// Gives an empty string for a closed or empty dataset and for an unknown column, so callers can
// test the text alone instead of checking the dataset state first.
QString fieldText(ora::TOracleDataSet *ds, const QString &name)
{
    if (!ds->Active() || ds->IsEmpty())
        return {};
    ora::TField *f = ds->FindField(name);
    return f ? f->AsString() : QString();
}

// At least one digit is required, so the empty text fieldText returns when there is no current row
// fails here. Signs, spaces, commas and quotes fail too, which matters because the callers paste
// the value into SQL text.
bool isWholeNumber(const QString &s)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(s).hasMatch();
}

} // namespace

// setupUi comes first because the rest of the body uses the controls it creates. The page builders
// and FormCreate come before the two connects, so tabs being inserted or switched during
// construction do not reach pcGlavniChange.
TfmSistem::TfmSistem(MonitorContext &fmMonitor, QWidget *parent)
    : QWidget(parent), quDynamic(new ora::TOracleQuery(this)), quSession(new ora::TOracleDataSet(this)),
      quSessInfo(new ora::TOracleDataSet(this)), quAllSessInfo(new ora::TOracleDataSet(this)),
      quSQL(new ora::TOracleQuery(this)), quProcess(new ora::TOracleQuery(this)),
      dsSession(new ora::TOracleDataModel(this)), dsAllSessInfo(new ora::TOracleDataModel(this)),
      m_fmMonitor(fmMonitor)
{
    setupUi(this);
    setObjectName(QStringLiteral("fmSistem"));
    // The hidden page has no tab of its own.
    pcGlavni->setTabVisible(pcGlavni->indexOf(tabEmpty), false);

    // quDynamic gets no statement here; killSession and sqlTrace each clear and rewrite its SQL
    // before executing it.
    quDynamic->setObjectName(QStringLiteral("quDynamic"));
    for (ora::TOracleQuery *q : {quDynamic, quSQL, quProcess})
        q->SetSession(&m_fmMonitor.osOracle);
    for (ora::TOracleDataSet *ds : {quSession, quSessInfo, quAllSessInfo}) {
        ds->SetSession(&m_fmMonitor.osOracle);
        ds->SetReadOnly(true);
    }
    buildSeje();
    buildTransactions();
    buildJobs();
    buildCatalog();
    FormCreate();

    connect(pcGlavni, &QTabWidget::currentChanged, this, &TfmSistem::pcGlavniChange);
    connect(qApp, &QApplication::focusChanged, this, &TfmSistem::pageFocusChanged);
}

TfmSistem::~TfmSistem()
{
    // The application outlives the form: QWidget's destructor moves the focus after this
    // one has run, and the slot must not see what is gone by then.
    disconnect(qApp, &QApplication::focusChanged, this, &TfmSistem::pageFocusChanged);
    // The grids let go of their datasets before these go.
    dbgSession->SetDataSource(nullptr);
    dbgAllSessInfo->SetDataSource(nullptr);
    for (TThemedDBGrid *g : {pgTransakcijeSeje.dbg, pgAktTran.dbg, dbgLockRow, dbgLockSQL, dbgJobs, dbgJobsRunning,
                             dbgSchedJobs, dbgSchedLog, dbgSchedRunning, dbgKolone, pgKazalci.dbg, pgSQLArea.dbg,
                             pgPredpomnenje.dbg, pgHitRazmerje.dbg, pgPredpomnjenjeObj.dbg, pgSlovar.dbg,
                             pgParameteri.dbg})
        g->SetDataSource(nullptr);
}

// Places a page by its rank in kPageOrder, whatever order the pages are built in. With "Seje" (0)
// and "Opravila" (5) present, "Kazalci" (4) stops at the first page of higher rank and goes in at
// index 1. A page that ranks after the existing ones is appended.
void TfmSistem::insertPage(QWidget *page, const QString &caption)
{
    const int order = int(kPageOrder.indexOf(caption));
    int at = 0;
    while (at < pcGlavni->count()) {
        const QString other = pcGlavni->widget(at) == tabEmpty ? QString() : pcGlavni->tabText(at);
        if (kPageOrder.indexOf(other) > order)
            break;
        ++at;
    }
    pcGlavni->insertTab(at, page, caption);
}

void TfmSistem::buildSeje()
{
    // The session SQL compares the patterns with upper-cased columns and btRefreshClick binds the
    // text as it stands, so these edits have to deliver capitals.
    for (QLineEdit *e : {edUpor, edOSUpor, edProg})
        upperCaseEdit(e);
    // The selected rows are what btPrekiniSejoClick kills, so several sessions can be ended in one
    // go.
    dbgSession->SetMultiSelect(true);
    dbgSession->SetAllowTitleClick(true);
    dsSession->setObjectName(QStringLiteral("dsSession"));
    dsSession->SetDataSet(quSession);
    dbgSession->SetDataSource(dsSession);
    dsAllSessInfo->setObjectName(QStringLiteral("dsAllSessInfo"));
    dsAllSessInfo->SetDataSet(quAllSessInfo);
    dbgAllSessInfo->SetDataSource(dsAllSessInfo);
    spSeje->setStretchFactor(0, 3);
    spSeje->setStretchFactor(1, 2);

    quSession->setObjectName(QStringLiteral("quSession"));
    quSession->SQL() = kSessionSql;
    for (const char *v : {"active", "upor", "OSupor", "prog"})
        quSession->DeclareVariable(QString::fromLatin1(v), ora::otString);
    // Moving to another row reloads the details, except while btRefreshClick is reopening the
    // list.
    quSession->AfterScroll = [this](ora::TOracleDataSet &) { quSessionAfterScroll(); };

    quSessInfo->setObjectName(QStringLiteral("quSessInfo"));
    quSessInfo->SQL() = QStringList{QStringLiteral("select * from v$sess_io"), QStringLiteral("where sid= :sess_sid")};
    quSessInfo->DeclareVariable(QStringLiteral("sess_sid"), ora::otInteger);
    // Both events lead to the same method: after opening it fills the edits, and after closing
    // fieldText returns empty strings, which clears them.
    quSessInfo->AfterOpen = [this](ora::TOracleDataSet &) { showSessInfo(); };
    quSessInfo->AfterClose = [this](ora::TOracleDataSet &) { showSessInfo(); };

    quAllSessInfo->setObjectName(QStringLiteral("quAllSessInfo"));
    quAllSessInfo->SQL() = QStringList{
        QStringLiteral("select sys.name \"Statistic Name\",sys.value \"System Value\",sess.value \"Session Value\" "
                       "from v$sesstat sess ,v$sysstat sys"),
        QStringLiteral("where sess.sid=:sess_sid and sys.statistic#=sess.statistic# ")};
    quAllSessInfo->DeclareVariable(QStringLiteral("sess_sid"), ora::otInteger);

    quSQL->setObjectName(QStringLiteral("quSQL"));
    quSQL->SQL() = QStringList{QStringLiteral("select sql_text from v$sql"), QStringLiteral("where hash_value=:hashVal")};
    // The hash is an unsigned 32-bit number that can reach 4294967295, more than a signed integer
    // variable holds, hence the float.
    quSQL->DeclareVariable(QStringLiteral("hashVal"), ora::otFloat);

    quProcess->setObjectName(QStringLiteral("quProcess"));
    quProcess->SQL() = QStringList{QStringLiteral("select spid from v$process "), QStringLiteral("where addr=:adresa")};
    // PADDR reaches the form as hex text because the session SQL applies rawToHex, so the address
    // is bound as a string.
    quProcess->DeclareVariable(QStringLiteral("adresa"), ora::otString);

    connect(btRefresh, &QPushButton::clicked, this, &TfmSistem::btRefreshClick);
    // The clicked signal comes from user actions only, so setting the box from code does not run a
    // query.
    connect(cbAktivni, &QCheckBox::clicked, this, &TfmSistem::cbAktivniClick);
    connect(cbLOG_IPLUSER, &QCheckBox::clicked, this, &TfmSistem::btRefreshClick);
    connect(btPrekiniSejo, &QPushButton::clicked, this, &TfmSistem::btPrekiniSejoClick);
    connect(btZacni, &QPushButton::clicked, this, &TfmSistem::btZacniClick);
    connect(btUstavi, &QPushButton::clicked, this, &TfmSistem::btUstaviClick);
    connect(btAnaliziraj, &QPushButton::clicked, this, &TfmSistem::btAnalizirajClick);
    connect(dbgSession, &TThemedDBGrid::TitleClick, this, &TfmSistem::dbgSessionTitleClick);
    connect(dbgSession, &QAbstractItemView::clicked, this, &TfmSistem::dbgSessionCellClick);
    connect(dbgSession, &QAbstractItemView::doubleClicked, this, &TfmSistem::dbgSessionDblClick);
}

void TfmSistem::FormCreate()
{
    pcGlavni->setCurrentIndex(0);
    setJobMode(false);
    // Activation's switch to "Seje" is then a real page change.
    pcGlavni->setCurrentWidget(tabEmpty);
    mePrikaziSQL->setVisible(false);
    dbgAllSessInfo->setVisible(true);
}

// Ends in exactly one refresh of the session page. Selecting a page that is already current emits
// no signal, so in that case the change handler is called directly.
void TfmSistem::FormActivate()
{
    m_fmMonitor.applyDebug(this);
    pgTransakcijeSeje.me->setVisible(false);
    pgAktTran.me->setVisible(false);
    openAll();
    if (pcGlavni->currentWidget() != tabSeje)
        pcGlavni->setCurrentWidget(tabSeje); // the page change refreshes it
    else
        pcGlavniChange();
}

void TfmSistem::openAll()
{
    pcGlavni->setVisible(true);
    // The headings go to columns 0 to 6 in this order, so code that fills sgLock by column number
    // has to keep to it.
    sgLock->setHorizontalHeaderLabels({QStringLiteral("USER"), QStringLiteral("TABLE"), QStringLiteral("CONN."),
                                       QStringLiteral("SECONDS"), QStringLiteral("ROWID"), QStringLiteral("OWNER"),
                                       QStringLiteral("SQLTXTID")});
}

// Refreshes whichever page has come to the front. Pages are compared by widget and not by index,
// because insertPage shifts the indexes. The hidden page matches no branch, so switching to it
// runs no query.
void TfmSistem::pcGlavniChange()
{
    QWidget *page = pcGlavni->currentWidget();
    if (page == tabSeje)
        btRefreshClick();
    else if (page == pgTransakcijeSeje.tab)
        transactionRefresh(pgTransakcijeSeje);
    else if (page == pgAktTran.tab)
        transactionRefresh(pgAktTran);
    else if (page == tabZaklenjeno)
        lockRefresh();
    else if (page == tabOpravila)
        jobsRefresh();
    else if (page == tabScheduler)
        schedulerRefresh();
    else if (page == pgKazalci.tab)
        kazalciRefresh();
    else if (page == pgSQLArea.tab)
        sqlAreaRefresh();
    else if (page == pgPredpomnenje.tab)
        predpomnenjeRefresh();
    else if (page == pgHitRazmerje.tab)
        hitRazmerjeRefresh();
    else if (page == pgPredpomnjenjeObj.tab)
        predpomnjenjeObjRefresh();
    else if (page == pgSlovar.tab)
        slovarRefresh();
    else if (page == pgParameteri.tab)
        parameteriRefresh();
}

// Works out when the user leaves a page by following the keyboard focus. If it goes from a control
// on "Seje" to one on another page, tabSejeExit runs once and the new page is remembered; a move
// within the same page changes nothing.
void TfmSistem::pageFocusChanged(QWidget *old, QWidget *now)
{
    // Only moves inside this form leave a page; another window taking the
    // focus leaves the form as it is.
    if (!m_focusPage && old && isAncestorOf(old))
        m_focusPage = pageOf(old);
    // When the focus leaves the form, m_focusPage is kept, so coming back to the same page does
    // not count as leaving it.
    if (!now || !isAncestorOf(now))
        return;
    QWidget *page = pageOf(now);
    if (m_focusPage && m_focusPage != page) {
        if (m_focusPage == tabSeje)
            tabSejeExit();
        else
            pageExit(m_focusPage);
    }
    // This may be null, for instance when the focus is on the tab bar, which belongs to no page.
    // The next call then derives the page from the widget losing the focus.
    m_focusPage = page;
}

// Finds the page that is the widget itself or one of its ancestors, and returns null for a widget
// outside the pages.
QWidget *TfmSistem::pageOf(QWidget *w) const
{
    for (int i = 0; i < pcGlavni->count(); ++i) {
        QWidget *page = pcGlavni->widget(i);
        if (page == w || page->isAncestorOf(w))
            return page;
    }
    return nullptr;
}

// Only the detail datasets are closed. The session list stays open, so its current row is still
// there for btRefreshClick to return to.
void TfmSistem::tabSejeExit()
{
    quSessInfo->Close();
    quAllSessInfo->Close();
}

QStringList TfmSistem::sessionColumns() const
{
    return (cbLOG_IPLUSER->isChecked() ? kResultWithLog : kResultPlain) + kResultRest;
}

// Turns a stored sort order into a clause, or into an empty string if any term is not accepted.
// Each comma-separated part must be a bare column name with an optional ASC or DESC, and the name
// must be known from the view or the result list. So "sid desc,status" passes, while "sid," fails
// on its empty second part and the whole order is dropped.
QString TfmSistem::orderByLine(const QString &order)
{
    if (order.trimmed().isEmpty())
        return {};
    if (m_sessionViewColumns.isEmpty()) {
        // What V$SESSION has, from the dictionary; read once per form.
        ora::TOracleQuery q;
        q.SetSession(&m_fmMonitor.osOracle);
        q.SetSQL(QStringLiteral("select column_name from all_tab_columns\n"
                                " where owner = 'SYS' and table_name = 'V$SESSION'"));
        q.SetDebug(m_fmMonitor.debugFlag);
        try {
            for (q.Execute(); !q.Eof(); q.Next())
                m_sessionViewColumns << q.FieldAsString(0).toUpper();
        } catch (const ora::EOracleError &) {
            // A read that breaks off halfway must not leave a partial list, because a non-empty
            // list is never read again. Cleared, it is tried again on the next call, and until
            // then only the result columns are accepted.
            m_sessionViewColumns.clear();
        }
    }
    static const QRegularExpression item(
        QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9_#$]*)(\\s+(ASC|DESC))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QStringList result = sessionColumns();
    for (const QString &part : order.split(u',')) {
        const QRegularExpressionMatch m = item.match(part);
        if (!m.hasMatch())
            return {};
        const QString name = m.captured(1).toUpper();
        if (!m_sessionViewColumns.contains(name) && !result.contains(name))
            return {};
    }
    return QStringLiteral("ORDER BY ") + order;
}

// Reloads the session list with the current filters and tries to return to the session that was
// selected before. The column line and the join line are set from the same flag, since the log
// columns cannot be resolved without the join.
void TfmSistem::btRefreshClick()
{
    const bool log = cbLOG_IPLUSER->isChecked();
    quSession->SQL()[kLineColumns] = log ? kColumnsWithLog : kColumnsPlain;
    quSession->SQL()[kLineLogJoin] = log ? kLogJoin : QString();
    quSession->SQL()[kLineOrderBy] = orderByLine(m_fmMonitor.currSessionOrder);

    QString sid;
    // The SID has to be read before Close, as a closed dataset yields no field text.
    if (quSession->Active())
        sid = fieldText(quSession, QStringLiteral("SID"));
    quSession->Close();
    // An empty edit binds ALL, which switches its condition off. User name and OS user match from
    // the start, so "SCO" becomes "SCO%"; the program matches anywhere, so "SQL" becomes "%SQL%".
    auto orAll = [](const QString &text, const QString &value) { return text.isEmpty() ? QStringLiteral("ALL") : value; };
    quSession->SetVariable(QStringLiteral("upor"), orAll(edUpor->text(), edUpor->text() + u'%'));
    quSession->SetVariable(QStringLiteral("OSupor"), orAll(edOSUpor->text(), edOSUpor->text() + u'%'));
    quSession->SetVariable(QStringLiteral("prog"), orAll(edProg->text(), u'%' + edProg->text() + u'%'));
    quSession->SetVariable(QStringLiteral("active"),
                           cbAktivni->isChecked() ? QStringLiteral("ACTIVE") : QStringLiteral("ALL"));

    // The details follow the row the list ends on, not each row on the way.
    m_refreshing = true;
    const bool opened = guarded([&] {
        quSession->Open();
        if (!sid.isEmpty())
            quSession->Locate(QStringLiteral("SID"), sid.toLongLong());
    });
    // The flag is lowered before quSessionAfterScroll is called, because that method returns at
    // once while it is set. The call makes up for the scroll events held back during the reload.
    m_refreshing = false;
    if (opened)
        quSessionAfterScroll();
}

void TfmSistem::quSessionAfterScroll()
{
    if (m_refreshing)
        return;
    refreshDetails();
}

// Reloads both detail datasets for the current session. Each is closed before its variable is set,
// so Open runs with the new SID; with no current row nothing is queried.
void TfmSistem::refreshDetails()
{
    const QString sid = fieldText(quSession, QStringLiteral("SID"));
    if (sid.isEmpty())
        return;
    guarded([&] {
        for (ora::TOracleDataSet *ds : {quSessInfo, quAllSessInfo}) {
            ds->Close();
            ds->SetVariable(QStringLiteral("sess_sid"), sid.toLongLong());
            ds->Open();
        }
    });
}

void TfmSistem::showSessInfo()
{
    edBlockGets->setText(fieldText(quSessInfo, QStringLiteral("BLOCK_GETS")));
    edConsistentGets->setText(fieldText(quSessInfo, QStringLiteral("CONSISTENT_GETS")));
    edPhysicalReads->setText(fieldText(quSessInfo, QStringLiteral("PHYSICAL_READS")));
    edBlockChanges->setText(fieldText(quSessInfo, QStringLiteral("BLOCK_CHANGES")));
    edConsistentChanges->setText(fieldText(quSessInfo, QStringLiteral("CONSISTENT_CHANGES")));
}

// The two controls take turns: the statistics grid shows while all sessions are listed, the SQL
// text while only active ones are. The visible state of the text also decides whether
// dbgSessionCellClick does anything.
void TfmSistem::cbAktivniClick()
{
    dbgAllSessInfo->setVisible(!cbAktivni->isChecked());
    mePrikaziSQL->setVisible(cbAktivni->isChecked());
    btRefreshClick();
}

// Shows the statement the clicked session is running, looked up in v$sql by its hash value. It
// does nothing while the text control is hidden.
void TfmSistem::dbgSessionCellClick()
{
    if (!mePrikaziSQL->isVisible() || !quSession->Active() || quSession->IsEmpty())
        return;
    ora::TField *hash = quSession->FindField(QStringLiteral("SQL_HASH_VALUE"));
    if (!hash)
        return;
    guarded([&] {
        quSQL->Close();
        // The whole unsigned 32-bit value: above 2147483647 too.
        quSQL->SetVariable(QStringLiteral("hashVal"), hash->IsNull() ? QVariant() : QVariant(hash->AsFloat()));
        quSQL->Execute();
        // A null hash is bound as null, and a comparison with null matches no row, so the text is
        // cleared instead of keeping the previous session's statement. If several rows share the
        // hash, the first one is shown.
        mePrikaziSQL->setPlainText(quSQL->Eof() ? QString() : quSQL->FieldAsString(0));
        quSQL->Close();
    });
}

// Opens a separate cursor window for the current session. Both fields are set before showChild,
// because the window chooses its page and its query from them when it is activated.
void TfmSistem::dbgSessionDblClick()
{
    const QString sid = fieldText(quSession, QStringLiteral("SID"));
    if (sid.isEmpty())
        return;
    auto *fmOpenCur = new TfmOpenCur(m_fmMonitor);
    fmOpenCur->currSID = sid.toInt();
    fmOpenCur->currType = QStringLiteral("OPEN");
    m_fmMonitor.showChild(fmOpenCur);
}

void TfmSistem::dbgSessionTitleClick(int column)
{
    const int field = dsSession->fieldOfColumn(column);
    if (field < 0 || !quSession->Active())
        return;
    // The label is read while the dataset is open. An alias such as I_USERNAME loses its prefix,
    // so the sort uses the view's full USERNAME and not the shortened display text.
    QString name = quSession->Fields(field).DisplayLabel().toUpper();
    if (name.startsWith(QStringLiteral("I_")))
        name = name.mid(2);
    quSession->Close();
    quSession->SQL()[kLineOrderBy] = QStringLiteral("ORDER BY ") + name;
    // The order is remembered only once the query has opened with it, so a column that cannot be
    // sorted does not become the stored order. It lives in the monitor context, where the next
    // btRefreshClick picks it up through orderByLine.
    if (guarded([&] { quSession->Open(); }))
        m_fmMonitor.currSessionOrder = name;
}

// Ends the selected sessions, or the current one if none is selected. Several sessions are
// confirmed here with one question; a single one is confirmed by killSession, which names its SID.
void TfmSistem::btPrekiniSejoClick()
{
    if (!quSession->Active() || quSession->IsEmpty())
        return;
    QList<int> rows;
    for (const QModelIndex &i : dbgSession->selectionModel()->selectedRows())
        rows << i.row();
    // Without a selection the row the grid shows as current is the one meant.
    if (rows.isEmpty())
        rows << quSession->CurrentRow();
    std::sort(rows.begin(), rows.end());
    const int n = int(rows.size());
    if (n > 1
        && MessageDlg(QStringLiteral("KILL %1 SESSIONS?").arg(n), common::mtConfirmation, common::mbYesNo)
               != common::mrYes)
        return;
    const int sidField = quSession->FieldByName(QStringLiteral("SID")).Index();
    const int serialField = quSession->FieldByName(QStringLiteral("SERIAL#")).Index();
    // The numbers of all chosen rows are copied before the first kill, so the loop that follows no
    // longer depends on the grid or on the dataset's current row.
    QList<QPair<QString, QString>> sessions;
    for (int row : rows)
        sessions.append({quSession->BufferText(row, sidField), quSession->BufferText(row, serialField)});
    // The last argument is true only for a single session, so a group is not asked about again one
    // by one.
    for (const auto &[sid, serial] : sessions)
        killSession(sid, serial, n < 2);
    if (n > 1)
        ShowMessage(QStringLiteral("SESSIONS WERE KILLED."));
}

// Ends one session, identified by SID and serial number together because Oracle reuses SIDs. SID
// 145 with serial 2301 gives KILL SESSION '145,2301', followed by IMMEDIATE if the box is checked.
// The ask flag governs both the question and the success message, while a failure is reported in
// either case.
void TfmSistem::killSession(const QString &sid, const QString &serial, bool ask)
{
    if (sid.isEmpty())
        return;
    if (ask
        && MessageDlg(QStringLiteral("KILL SESSION :") + sid, common::mtConfirmation, common::mbYesNo)
               != common::mrYes)
        return;
    // Only numbers go into the statement text.
    bool done = isWholeNumber(sid) && isWholeNumber(serial);
    // ALTER SYSTEM takes no bind variables, so the numbers have to be part of the text; this is
    // why the digit check comes first.
    if (done) {
        quDynamic->SQL().clear();
        quDynamic->SQL() << QStringLiteral("ALTER SYSTEM KILL SESSION '") + sid + u',' + serial + u'\''
                                + (cbImmediate->isChecked() ? QStringLiteral(" IMMEDIATE") : QString());
        try {
            quDynamic->Execute();
        } catch (const ora::EOracleError &) {
            done = false;
        }
    }
    if (!done)
        ShowMessage(QStringLiteral("KILLING SESSION NOT COMPLETED"));
    else if (ask)
        ShowMessage(QStringLiteral("SESSION WAS KILLED"));
}

void TfmSistem::btZacniClick()
{
    sqlTrace(true);
}

void TfmSistem::btUstaviClick()
{
    sqlTrace(false);
}

// Reads the process id of the current session and hands it to the trace window. The window is
// looked up among the direct children of the top-level window, so a second click reuses it.
void TfmSistem::btAnalizirajClick()
{
    const QString pid = tracePid();
    // One trace window for the program; closing it only hides it.
    QWidget *owner = window();
    auto *fmTrace = owner->findChild<TfmTrace *>(QString(), Qt::FindDirectChildrenOnly);
    if (!fmTrace)
        fmTrace = new TfmTrace(m_fmMonitor, owner);
    fmTrace->tracePid = pid;
    fmTrace->show();
    fmTrace->raise();
    // Called explicitly so that a window that is already open also takes over the new process id.
    fmTrace->FormActivate();
}

// Switches SQL trace on or off for the current session after a confirmation. For SID 145 and
// serial 2301 the middle line of the block ends in (145,2301,TRUE); when switching on. Without a
// current row both texts are empty, the digit check fails and the failure message appears.
void TfmSistem::sqlTrace(bool on)
{
    if (MessageDlg(on ? QStringLiteral("Vklop SLEDENJA?") : QStringLiteral("Izklop SLEDENJA ?"), common::mtConfirmation,
                   common::mbYesNo)
        != common::mrYes)
        return;
    const QString sid = fieldText(quSession, QStringLiteral("SID"));
    const QString serial = fieldText(quSession, QStringLiteral("SERIAL#"));
    bool done = isWholeNumber(sid) && isWholeNumber(serial);
    if (done) {
        quDynamic->SQL().clear();
        quDynamic->SQL() << QStringLiteral("begin")
                         << QStringLiteral("sys.dbms_system.set_sql_trace_in_session(") + sid + u',' + serial + u','
                                + (on ? QStringLiteral("TRUE") : QStringLiteral("FALSE")) + QStringLiteral(");")
                         << QStringLiteral("end;");
        try {
            quDynamic->Execute();
        } catch (const ora::EOracleError &) {
            done = false;
        }
    }
    if (done)
        ShowMessage(QStringLiteral("TRACE ") + (on ? QStringLiteral("ACTIVATED") : QStringLiteral("STOPED")));
    else
        ShowMessage((on ? QStringLiteral("BEGIN") : QStringLiteral("END")) + QStringLiteral(" OF TRACING NOT SUCCEDED!"));
}

// Stops before the last character, so "000123" becomes "123" and "000" becomes "0". For an empty
// string the limit is -1, the loop does not run and the result is empty.
QString TfmSistem::cutLeadingZeros(const QString &spid)
{
    int i = 0;
    while (i < spid.size() - 1 && spid[i] == u'0')
        ++i;
    return spid.mid(i);
}

// Finds the operating system process id of the current session by looking up its PADDR in
// v$process. The result is empty if no process matches.
QString TfmSistem::tracePid()
{
    QString spid;
    guarded([&] {
        quProcess->Close();
        quProcess->SetVariable(QStringLiteral("adresa"), fieldText(quSession, QStringLiteral("PADDR")));
        quProcess->Execute();
        spid = quProcess->Eof() ? QString() : quProcess->FieldAsString(0);
        quProcess->Close();
    });
    return cutLeadingZeros(spid);
}

} // namespace tavo::monitor
