#pragma once
// The cold-backup check: every file of the database, and whether each exists
// where the server keeps it, as seen from this machine, with the session
// disconnected. It copies nothing.
#include "monitor/frame/monitorcontext.h"

#include <QWidget>

class QPushButton;
class QTableWidget;

namespace tavo::monitor {

class TfmBackup : public QWidget
{
    Q_OBJECT
public:
    explicit TfmBackup(MonitorContext &fmMonitor, QWidget *parent = nullptr);

    QTableWidget *sgFIle;
    QPushButton *btBackup;
    QPushButton *btIzhod;

public slots:
    void btBackupClick();

private:
    MonitorContext &m_fmMonitor;
};

} // namespace tavo::monitor
