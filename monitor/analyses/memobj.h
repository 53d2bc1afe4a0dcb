#pragma once
// Memory of objects: source, parsed, code and error sizes from dba_object_size,
// filtered by owner, name and type.
#include "monitor/frame/monitorcontext.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
} // namespace tavo::ora

namespace tavo::monitor {

class TThemedDBGrid;

class TfmMemObj : public QWidget
{
    Q_OBJECT
public:
    explicit TfmMemObj(MonitorContext &fmMonitor, QWidget *parent = nullptr);

    ora::TOracleDataSet *quObj;
    ora::TOracleDataModel *dsObj;
    TThemedDBGrid *dbgObj;
    QLineEdit *edUser;
    QLineEdit *edName;
    QComboBox *cbType;
    QPushButton *btOsvezi;

public slots:
    void btOsveziClick();

private:
    MonitorContext &m_fmMonitor;
};

} // namespace tavo::monitor
