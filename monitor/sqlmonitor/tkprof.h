#pragma once
// A server process's trace file: found by its process id in the trace folder,
// shown, emptied down to its header or deleted, and run through tkprof with
// the options of the settings and of the form, whose report it then shows.
#include "monitor/frame/monitorcontext.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace tavo::ora {
class TOracleQuery;
}

namespace tavo::monitor {

class TfmTrace : public QWidget
{
    Q_OBJECT
public:
    explicit TfmTrace(MonitorContext &fmMonitor, QWidget *parent = nullptr);

    QString tracePid;
    QString currTraceFile;

    QLineEdit *edTraceFile;
    QLineEdit *edTraceDIR;
    QLineEdit *edPid;
    QCheckBox *cbAll;
    QToolButton *btOdpri;
    QToolButton *btReload;
    QLineEdit *edSort;
    QToolButton *btSort;
    QLineEdit *edPrint;
    QCheckBox *cbExplain;
    QCheckBox *cbAgregate;
    QCheckBox *cbSys;
    QCheckBox *cbRecord;
    QPushButton *btTkprof;
    QPushButton *btBrisi;
    QPushButton *btZapri;
    QTextEdit *wrTrace;
    ora::TOracleQuery *quDumpDest;

    // The name of the file whose header, up to its first "id:", names the
    // process: the 20 characters after "id:" contain pid, both in upper case.
    // Reads each file only up to there.
    static bool headerNamesPid(const QString &fileName, const QString &pid);

public slots:
    // Run each time the form is brought up for a process: folder, sort list,
    // and the search for the process's file.
    void FormActivate();
    void btOdpriClick();
    void btReloadClick();
    void btSortClick();
    void btTkprofClick();
    void btBrisiClick();

private:
    QString traceFolder();
    void searchTraceFile();
    void loadFile(const QString &fileName);

    MonitorContext &m_fmMonitor;
};

} // namespace tavo::monitor
