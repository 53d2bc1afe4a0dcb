#pragma once
// Small server utilities of the monitor; its page deletes the stored statistics results
// of one set up to a date. The main window keeps one hidden instance; the statistics
// monitor makes its own when it needs one.
#include "monitor/frame/monitorcontext.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tavo::ora {
class TOracleQuery;
} // namespace tavo::ora

namespace tavo::monitor {

class TfmUtils : public QDialog
{
    Q_OBJECT
public:
    explicit TfmUtils(MonitorContext &fmMonitor, QWidget *parent = nullptr);

    int p_statNR = 0;

    QTabWidget *pcUtils;
    QWidget *tsDelete;
    QLineEdit *edUntil;
    QPushButton *btClearStatistics;
    QPushButton *btExit;
    ora::TOracleQuery *quDelete;

public slots:
    void btClearStatisticsClick();

private:
    MonitorContext &m_fmMonitor;
};

} // namespace tavo::monitor
