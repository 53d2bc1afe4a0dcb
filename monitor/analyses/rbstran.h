#pragma once
// Rollback segments with the transactions that use them: each online segment,
// with the session holding an exclusive transaction lock on it where there is
// one, or NO_TRANSACTION.
#include "monitor/frame/monitorcontext.h"

#include <QWidget>

class QPushButton;

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
} // namespace tavo::ora

namespace tavo::monitor {

class TThemedDBGrid;

class TfmRBSTran : public QWidget
{
    Q_OBJECT
public:
    explicit TfmRBSTran(MonitorContext &fmMonitor, QWidget *parent = nullptr);
    ~TfmRBSTran() override;

    ora::TOracleDataSet *quRBS;
    ora::TOracleDataModel *dsRBS;
    TThemedDBGrid *dbgRBS;
    QPushButton *btOsvezi;
    QPushButton *btZapri;

public slots:
    void FormActivate();
    void btOsveziClick();

private:
    MonitorContext &m_fmMonitor;
};

} // namespace tavo::monitor
