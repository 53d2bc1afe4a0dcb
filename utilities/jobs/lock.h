#pragma once
// TfmLock: the semaphore (lock) server of the business application, run as
// a job of the job queue: its start and stop, the semaphores and alarms it
// holds, the erasing of one connection's semaphores, the locking parameters
// and the instance's job queue processes, and the history of the server's
// requests with its three reports.
#include "oracle/dataset/oracledataset.h"
#include "utilities/frame/jobcontrol.h"
#include "utilities/jobs/lockreports.h"
#include "workbench/frame/maincontext.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableView;

namespace tavo::ora {
class TOracleDataModel;
}

namespace tavo::utilities {

class TfmLock : public QWidget
{
    Q_OBJECT
public:
    explicit TfmLock(workbench::TMainContext &main, QWidget *parent = nullptr);
    static TfmLock *open(workbench::TMainContext &main);

    workbench::TMainContext &main;
    TJobControl job;

    bool p_semaphorNew = false;
    bool p_jobFailure = false;
    QWidget *p_lastTab = nullptr;
    QString nizJobFailure;

    // --- top panel
    QLabel *laJobFailure = nullptr;
    QPushButton *btStart = nullptr, *btStop = nullptr, *btJobRefresh = nullptr, *btStopJob = nullptr;

    QTabWidget *pcList = nullptr;
    QWidget *tabList = nullptr, *tabHist = nullptr, *tabParam = nullptr, *tabMemo = nullptr;

    // --- current actions
    QTableView *dbgList = nullptr;
    QLineEdit *edConn = nullptr, *edUpor = nullptr, *edTip = nullptr, *edContent = nullptr;
    QLabel *laUpor = nullptr, *laVseh = nullptr, *laVsehCaption = nullptr;
    QRadioButton *rbSemaphor = nullptr, *rbAlarm = nullptr;
    QPushButton *btList = nullptr, *btRefresh = nullptr, *btExit = nullptr, *btCloseConn = nullptr,
                *btCheckResults = nullptr;
    ora::TOracleDataSet quSem, quAlm;

    // --- locking parameters
    QComboBox *cbLockingMode = nullptr, *cbLockEnabled = nullptr, *cbAlarmEnabled = nullptr;
    QPushButton *btSaveParam = nullptr, *btChangeJob = nullptr;
    QLineEdit *edJob = nullptr;

    // --- results
    QPlainTextEdit *meTmp = nullptr;
    QPushButton *btNazaj = nullptr;

    // --- action history
    QRadioButton *rbLSemaphor = nullptr, *rbLAlarm = nullptr;
    QStackedWidget *pcCB = nullptr;
    QWidget *tabS = nullptr, *tabA = nullptr;
    // The kind boxes in the order of the kinds (semaphore page, then alarm page).
    QList<QCheckBox *> cbKinds;
    QLineEdit *edLConn = nullptr, *edLType = nullptr, *edLValue = nullptr, *edLDate = nullptr, *edLTraja = nullptr;
    QPushButton *btLRefresh = nullptr, *spPrint = nullptr, *btLogDelete = nullptr, *btTruncateTable = nullptr,
                *btListOpen = nullptr, *btDetStat = nullptr;
    QTableView *dbgLog = nullptr;
    QLineEdit *edDateDelete = nullptr, *edDatum = nullptr, *edOdUra = nullptr, *edOdMin = nullptr,
              *edDoUra = nullptr, *edDoMin = nullptr, *edNr = nullptr;
    QRadioButton *rbVecje = nullptr, *rbManjse = nullptr;
    QCheckBox *cbAlarm = nullptr, *cbSemaphor = nullptr;
    ora::TOracleDataSet quLog;
    ora::TOracleDataModel *logModel = nullptr;

    // Yes/No question (the common dialog under "SLO", else the standard one).
    bool AskYesNo(const QString &text);
    // A notice with the single button Yes.
    void ShowNotice(const QString &text);

    void ApplyCaptions();
    void FormCreate();
    void RefreshJob();
    void btStartClick();
    void btStopClick();
    void btStopJobClick();
    void btRefreshClick();
    void RefreshSemAlm();
    void btListClick();
    void btCloseConnClick();
    void rbSemaphorClick();
    void btCheckResultsClick();
    void pcListChange();
    void btSaveParamClick();
    void btChangeJobClick();
    void btExitClick();

    void btLRefreshClick();
    void dbgLogDblClick();
    void btLogDeleteClick();
    void btTruncateTableClick();
    void spPrintClick();
    void btListOpenClick();
    void btDetStatClick();
    void rbLSemaphorClick();
    void btNazajClick();

private:
    void readParams();
    // p_jobFailure from the job row read last.
    void readFailure();
    bool historyReady();
    void showResults(const QStringList &lines);
    QString semaphorTable() const;
    qlonglong countOf(const QString &sql);
};

} // namespace tavo::utilities
