#pragma once
// The monitor's working settings: edits the main window's fields and writes
// them to section MONITOR of MONITOR.INI, with the password of the current
// log-on in the password store when asked to.
#include "monitor/frame/monitorcontext.h"
#include "ui_actparam.h"

#include <QWidget>

namespace tavo::ora {
class TOracleQuery;
}

namespace tavo::monitor {

class TfmActive : public QWidget, public Ui::TfmActive
{
    Q_OBJECT
public:
    explicit TfmActive(MonitorContext &fmMonitor, QWidget *parent = nullptr);

    ora::TOracleQuery *quUsers;
    ora::TOracleQuery *quRoles;

public slots:
    void FormActivate();
    void btShraniClick();
    void btIzhodClick();
    void btTkprofSortClick();

private:
    MonitorContext &m_fmMonitor;
};

} // namespace tavo::monitor
