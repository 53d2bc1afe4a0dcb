#pragma once
// TfmTavoMonitor: the monitoring job (TAVO_UTIL.TAVO_MONITOR every five
// minutes), its tablespace thresholds in TAVO_UTIL.TMON_PARAM, and what the
// job stored: warnings, transactions and long queries.
#include "oracle/dataset/oracledataset.h"
#include "oracle/dataset/oraclefieldmapper.h"
#include "utilities/frame/jobcontrol.h"
#include "workbench/frame/maincontext.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace tavo::ora {
class TOracleNavigator;
}

namespace tavo::utilities {

// The first run of the job for a server clock at date (dd.MM.yyyy), hour and
// minute: the next whole five minutes, carried into the next hour and day;
// written as "dd.MM.yyyy hh:mi". Empty when the date is none.
QString naslednjihPetMinut(const QString &datum, int ura, int minuta);

class TfmTavoMonitor : public QWidget
{
    Q_OBJECT
public:
    explicit TfmTavoMonitor(workbench::TMainContext &main, QWidget *parent = nullptr);

    // A new form, shown without blocking (the menu item's work).
    static TfmTavoMonitor *open(workbench::TMainContext &main);

    workbench::TMainContext &main;
    TJobControl job;
    ora::TOracleDataSet quParam, quWarnings, quTrans, quLongQU;
    ora::TOracleFieldMapper mapper;

    QTabWidget *pcDT = nullptr;
    QWidget *tabWarnings = nullptr, *TabGlavni = nullptr, *TabPTrans = nullptr, *TabPQU = nullptr;
    // Settings.
    QLineEdit *dbeFailures = nullptr;
    QPushButton *btStart = nullptr, *btStop = nullptr, *btJobRefresh = nullptr;
    QLineEdit *DBEdit3 = nullptr, *DBEdit4 = nullptr, *DBEdit5 = nullptr;
    ora::TOracleNavigator *onParam = nullptr;
    // Warnings.
    QTableView *DBGrid3 = nullptr;
    QComboBox *cbTip = nullptr;
    QLineEdit *edDatumOD = nullptr;
    QCheckBox *cbBrisani = nullptr;
    QPushButton *btRFWarnings = nullptr;
    // Transactions.
    QTableView *DBGrid1 = nullptr;
    QPlainTextEdit *DBMemo1 = nullptr;
    QPushButton *btRefreshTrans = nullptr;
    // Long queries.
    QTableView *dbgLongQU = nullptr;
    QPlainTextEdit *DBMemo2 = nullptr;
    QRadioButton *rbQU = nullptr, *rbExecutions = nullptr, *rbRowsperexec = nullptr, *rbBufferGets = nullptr,
                 *rbRowsProcessed = nullptr;
    QLineEdit *edPogoj = nullptr;
    QPushButton *btOsveziDQ = nullptr, *btKonec = nullptr;

    void FormActivate();
    void btStartClick();
    void btStopClick();
    void btJobRefreshClick();
    void btRFWarningsClick();
    void btRefreshTransClick();
    void btOsveziDQClick();

protected:
    bool event(QEvent *e) override;
};

} // namespace tavo::utilities
