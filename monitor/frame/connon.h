#pragma once
// TAVO_MON's log-on form: logs the main session on, normally or as SYSDBA, and
// admits only the business application's administrators.
#include "monitor/frame/monitorcontext.h"
#include "ui_connon.h"

#include <QDialog>

namespace tavo::ora {
class TOracleQuery;
}

namespace tavo::monitor {

class TfmConnectOn : public QDialog, public Ui::TfmConnectOn
{
    Q_OBJECT
public:
    // Database users that need not be administrators of the business application.
    static inline const QStringList kExemptUsers = {QStringLiteral("SYS"), QStringLiteral("SYSTEM"),
                                                    QStringLiteral("TAVO_SERVIS")};

    explicit TfmConnectOn(MonitorContext &fmMonitor, QWidget *parent = nullptr);

    // Logs on by itself on activation when the password box is filled.
    bool autoConnect = false;
    // The last attempt connected and passed the access check.
    bool lConnect = false;

    ora::TOracleQuery *qryUsers;

public slots:
    void FormActivate();
    void btConnectClick();
    void btExitClick();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Whether the business application marks the session's user an administrator;
    // errors of the query propagate.
    bool isAdministrator(const QString &user);

    MonitorContext &m_fmMonitor;
    // The form was filled at its first activation since it was shown.
    bool m_activated = false;
};

} // namespace tavo::monitor
