#pragma once
// TfmAudit: the audit server of the business application (a job of the job
// queue), the parameter that switches auditing on or off, the audit tables of
// TAVO_AUDIT with each business table's audit trigger, and all audit
// triggers enabled or disabled at once.
#include "utilities/frame/jobcontrol.h"
#include "workbench/frame/maincontext.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tavo::utilities {

class TfmAudit : public QWidget
{
    Q_OBJECT
public:
    explicit TfmAudit(workbench::TMainContext &main, QWidget *parent = nullptr);

    // A new form, shown without blocking (the menu item's work).
    static TfmAudit *open(workbench::TMainContext &main);

    workbench::TMainContext &main;
    TJobControl job;

    QLabel *laFailure = nullptr, *laParam = nullptr, *laEnabledCaption = nullptr, *laDisabledCaption = nullptr;
    QLabel *laEnabledTriggers = nullptr, *laDisabledTriggers = nullptr;
    QComboBox *cbAudit = nullptr;
    QPushButton *btStart = nullptr, *btStop = nullptr, *btJobRefresh = nullptr, *btStopJob = nullptr,
                *btChangeAudit = nullptr, *btRefresh = nullptr, *btExit = nullptr, *btEnableTrigg = nullptr,
                *btDisableTrigg = nullptr;
    QPlainTextEdit *meAudit = nullptr;

    void ApplyCaptions();
    void FormCreate();
    void btStartClick();
    void btStopClick();
    void btJobRefreshClick();
    void btStopJobClick();
    void btChangeAuditClick();
    void btRefreshClick();
    void btEnableTriggClick();
    void btDisableTriggClick();
    void btExitClick();

    // Counts of the audit triggers by status.
    void refreshCounts();

private:
    void readParam();
    void switchTriggers(const QString &action);
};

} // namespace tavo::utilities
