#pragma once
// Preview of a table's or view's rows: a read-only dataset that fetches rows as
// the grid needs them, shown modally. The opener sets the query and opens it.
#include "monitor/frame/monitorcontext.h"

#include <QDialog>

class QPushButton;

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
} // namespace tavo::ora

namespace tavo::monitor {

class TThemedDBGrid;

class TfmPregled : public QDialog
{
    Q_OBJECT
public:
    explicit TfmPregled(MonitorContext &fmMonitor, QWidget *parent = nullptr);
    ~TfmPregled() override;

    ora::TOracleDataSet *quPregled;
    ora::TOracleDataModel *dsPregled;
    TThemedDBGrid *dbgPregled;
    QPushButton *btZapri;
};

} // namespace tavo::monitor
