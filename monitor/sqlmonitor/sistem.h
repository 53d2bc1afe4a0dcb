#pragma once
// The SQL monitor: a page control over the instance's dynamic performance and
// dictionary views. The frame keeps its pages in their fixed order (a page
// that is not part of the program yet is simply not there) with the hidden
// empty page among them; the first page, "Seje", lists the sessions with their
// filters and details and kills or traces them.
#include "monitor/frame/monitorcontext.h"
#include "ui_sistem.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTableWidget;
class QTimer;

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
class TOracleQuery;
} // namespace tavo::ora

namespace tavo::monitor {

class TThemedDBGrid;

// The records of TAVO_UTIL.SHOWLOCK's text: each ends with "##", its fields are
// separated by "#*" (USER, TABLE, CONN., SECONDS, ROWID, OWNER, SQLTXTID). Each
// row has seven fields, right-trimmed; missing ones are empty. After each field
// at most the next 100 characters of a record are read. Every record of the
// text is kept, however long it is; a text without "##" gives none.
QList<QStringList> showlockRecords(const QString &text);

// A page of transactions ("Transakcije - seje", "Transakcije - objekti"): a list
// refreshed by its button, its timer while "Osveži" is checked, and the page
// change; a row click shows the row's statement and stops the auto refresh.
struct TTransactionPage
{
    QWidget *tab = nullptr;
    ora::TOracleDataSet *qu = nullptr;
    ora::TOracleDataModel *ds = nullptr;
    TThemedDBGrid *dbg = nullptr;
    QPlainTextEdit *me = nullptr;   // the clicked row's statement
    QPushButton *btOsvezi = nullptr;
    QCheckBox *cbOsvezi = nullptr;
    QSlider *tb = nullptr;          // seconds between refreshes
    QPushButton *btPrekiniSejo = nullptr;
    QTimer *ti = nullptr;
};

class TfmSistem : public QWidget, public Ui::TfmSistem
{
    Q_OBJECT
public:
    // Captions of pcGlavni's pages in their order; the empty caption is the
    // hidden page tabEmpty.
    static const QStringList kPageOrder;
    // Lines of quSession replaced before every refresh (counted from 0).
    enum { kLineColumns = 1, kLineLogJoin = 12, kLineOrderBy = 19 };

    explicit TfmSistem(MonitorContext &fmMonitor, QWidget *parent = nullptr);
    ~TfmSistem() override;

    // Puts a page at its place in the fixed order among the pages present.
    void insertPage(QWidget *page, const QString &caption);

    // Makes the page control visible.
    void openAll();

    // Kills one session: ALTER SYSTEM KILL SESSION 'sid,serial' [IMMEDIATE]
    // through quDynamic. With ask, "KILL SESSION :sid" must be answered Yes and
    // success is announced. Nothing happens without a SID.
    void killSession(const QString &sid, const QString &serial, bool ask);

    // The server process id of the current session row (V$PROCESS by its
    // PADDR) without leading zeros; a value of zeros only keeps its last digit.
    QString tracePid();
    static QString cutLeadingZeros(const QString &spid);

    // The ORDER BY line a sort setting gives: "ORDER BY " + setting when each
    // of its comma-separated items is a column name, optionally followed by
    // ASC or DESC, of V$SESSION or of the list's result; otherwise empty.
    QString orderByLine(const QString &order);

    ora::TOracleQuery *quDynamic;
    ora::TOracleDataSet *quSession;
    ora::TOracleDataSet *quSessInfo;
    ora::TOracleDataSet *quAllSessInfo;
    ora::TOracleQuery *quSQL;
    ora::TOracleQuery *quProcess;
    ora::TOracleDataModel *dsSession;
    ora::TOracleDataModel *dsAllSessInfo;

    // Transactions and locks.
    TTransactionPage pgTransakcijeSeje;   // over quTransakcijeSeje
    TTransactionPage pgAktTran;           // over quAktTran
    ora::TOracleDataSet *quTransakcijeSeje = nullptr;
    ora::TOracleDataSet *quAktTran = nullptr;
    ora::TOracleQuery *quSQLText = nullptr;   // statement pieces by hash
    QWidget *tabZaklenjeno = nullptr;
    QPushButton *btOsveziLock = nullptr;
    QCheckBox *cbOsveziLock = nullptr;
    QCheckBox *cbSamoCakajoci = nullptr;
    QSlider *tbLock = nullptr;
    QPushButton *btPrekiniSejoLock = nullptr;
    QTimer *tiLock = nullptr;
    QTableWidget *sgLock = nullptr;
    QWidget *pnLock = nullptr;            // the locked row and its statement
    ora::TOracleQuery *quLock = nullptr;      // the showlock block
    ora::TOracleDataSet *quLockRow = nullptr;
    ora::TOracleDataModel *dsLockRow = nullptr;
    TThemedDBGrid *dbgLockRow = nullptr;
    ora::TOracleDataSet *quLockSQL = nullptr;
    ora::TOracleDataModel *dsLockSQL = nullptr;
    TThemedDBGrid *dbgLockSQL = nullptr;

    // Jobs.
    QWidget *tabOpravila = nullptr;
    ora::TOracleDataSet *quJobs = nullptr;
    ora::TOracleDataModel *dsJobs = nullptr;
    TThemedDBGrid *dbgJobs = nullptr;
    ora::TOracleDataSet *quJobsRunning = nullptr;
    ora::TOracleDataModel *dsJobsRunning = nullptr;
    TThemedDBGrid *dbgJobsRunning = nullptr;
    QPushButton *btOsveziJobs = nullptr;
    QPushButton *btJob = nullptr;          // remove the job, or kill its session
    bool p_killJob = false;
    QWidget *tabScheduler = nullptr;
    ora::TOracleDataSet *quSchedJobs = nullptr;
    ora::TOracleDataModel *dsSchedJobs = nullptr;
    TThemedDBGrid *dbgSchedJobs = nullptr;
    ora::TOracleDataSet *quSchedLog = nullptr;
    ora::TOracleDataModel *dsSchedLog = nullptr;
    TThemedDBGrid *dbgSchedLog = nullptr;
    ora::TOracleDataSet *quSchedRunning = nullptr;
    ora::TOracleDataModel *dsSchedRunning = nullptr;
    TThemedDBGrid *dbgSchedRunning = nullptr;
    QPushButton *btOsveziScheduler = nullptr;

    // Catalogue pages: each has one list and "&Osveži".
    struct TCatalogPage
    {
        QWidget *tab = nullptr;
        ora::TOracleDataSet *qu = nullptr;
        ora::TOracleDataModel *ds = nullptr;
        TThemedDBGrid *dbg = nullptr;
        QPushButton *btOsvezi = nullptr;
    };
    TCatalogPage pgKazalci, pgSQLArea, pgPredpomnenje, pgHitRazmerje, pgPredpomnjenjeObj, pgSlovar, pgParameteri;
    QLineEdit *edKazalciTekst = nullptr, *edKazalciUpor = nullptr;
    QPushButton *btPrestej = nullptr;
    QLineEdit *edSQLTekst = nullptr, *edIzvajanj = nullptr, *edNalaganj = nullptr;
    QPlainTextEdit *meSQLText = nullptr;   // SQL_TEXT_CEL of the current row
    QLineEdit *edHitUpor = nullptr, *edHitProgram = nullptr;
    QLineEdit *edObjUpor = nullptr, *edObjekt = nullptr;
    QComboBox *cbTip = nullptr;
    QLineEdit *edSlovarFilter = nullptr;
    QCheckBox *cbTabela = nullptr, *cbKolone = nullptr;
    ora::TOracleDataSet *quKolone = nullptr;
    ora::TOracleDataModel *dsKolone = nullptr;
    TThemedDBGrid *dbgKolone = nullptr;
    QLineEdit *edParIme = nullptr, *edParTekst = nullptr;

    // The limits of "SQL-področje": executions (below 1 or not a number: 1) and the load
    // percentage (negative or not a number: 10).
    static int executionsLimit(const QString &text);
    static int loadsLimit(const QString &text);

public slots:
    void FormActivate();
    void pcGlavniChange();
    // The keyboard focus left the page "Seje": its detail datasets close.
    void tabSejeExit();
    void btRefreshClick();
    void cbAktivniClick();
    void btPrekiniSejoClick();
    void btZacniClick();
    void btUstaviClick();
    void btAnalizirajClick();
    void dbgSessionTitleClick(int column);
    void dbgSessionCellClick();
    // Opens the open cursors of the session row.
    void dbgSessionDblClick();

    // Transactions and locks.
    void transactionRefresh(TTransactionPage &page);
    void transactionTick(TTransactionPage &page);
    void transactionOsveziClick(TTransactionPage &page);
    void transactionTrackChange(TTransactionPage &page);
    void transactionCellClick(TTransactionPage &page);
    void transactionKill(TTransactionPage &page);
    void lockRefresh();
    void tiLockTimer();
    void cbOsveziLockClick();
    void tbLockChange();
    void sgLockClick(int row);
    void btPrekiniSejoLockClick();

    // Jobs.
    void jobsRefresh();
    void setJobMode(bool kill);
    void btJobClick();
    void schedulerRefresh();

    // Catalogue pages.
    void kazalciRefresh();
    void btPrestejClick();
    void sqlAreaRefresh();
    void predpomnenjeRefresh();
    void hitRazmerjeRefresh();
    void predpomnjenjeObjRefresh();
    void slovarRefresh();
    void koloneRefresh();
    void dbgSlovarDblClick();
    void parameteriRefresh();
    // A user filter was left: the other two take its text.
    void userFilterExit(QLineEdit *edit);

private:
    void FormCreate();
    void buildSeje();
    void buildTransactions();
    void buildTransactionPage(TTransactionPage &page, ora::TOracleDataSet *qu, const QString &caption,
                              const QString &name);
    void buildLocks();
    void buildJobs();
    void buildCatalog();
    void catalogPage(TCatalogPage &page, const QString &name, const QString &caption, const QStringList &sql);
    void buildScheduler();
    void schedulerLogRefresh();
    // Leaving a transaction or lock page stops its timer and unchecks "Osveži".
    void pageExit(QWidget *page);
    // The statement of a hash, its pieces joined by one blank.
    QString statementText(const QVariant &hash);
    void quSessionAfterScroll();
    void refreshDetails();
    void showSessInfo();
    void sqlTrace(bool on);
    void pageFocusChanged(QWidget *old, QWidget *now);
    // The page of pcGlavni holding a widget, or none.
    QWidget *pageOf(QWidget *w) const;
    QStringList sessionColumns() const;

    MonitorContext &m_fmMonitor;
    QStringList m_sessionViewColumns; // V$SESSION's columns, read once
    bool m_refreshing = false;
    QPointer<QWidget> m_focusPage; // the page the keyboard focus was last on
};

} // namespace tavo::monitor
