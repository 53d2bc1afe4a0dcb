#pragma once
// The SQL monitor: a page control over the instance's dynamic performance and
// dictionary views. The frame keeps its pages in their fixed order (a page
// that is not part of the program yet is simply not there) with the hidden
// empty page among them; the first page, "Seje", lists the sessions with their
// filters and details and kills or traces them.
#include "monitor/monitorcontext.h"
#include "ui_sistem.h"

#include <QStringList>
#include <QWidget>

#include <functional>

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
class TOracleQuery;
} // namespace tavo::ora

namespace tavo::monitor {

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
    void dbgSessionTitleClick(int column);
    void dbgSessionCellClick();

private:
    void FormCreate();
    void buildSeje();
    void quSessionAfterScroll();
    void refreshDetails();
    void showSessInfo();
    void sqlTrace(bool on);
    void pageFocusChanged(QWidget *old, QWidget *now);
    QStringList sessionColumns() const;
    // Runs a database action; an error is shown with the access layer's message.
    bool guarded(const std::function<void()> &action);

    MonitorContext &m_fmMonitor;
    QStringList m_sessionViewColumns; // V$SESSION's columns, read once
    bool m_refreshing = false;
};

} // namespace tavo::monitor
