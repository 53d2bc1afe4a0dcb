#pragma once
// Free space of the tablespaces, and the segments stored in the selected one
// (largest first or by name), with the table of an index or LOB segment on a
// click. Reads the dictionary only.
#include "monitor/frame/monitorcontext.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
class TOracleQuery;
} // namespace tavo::ora

namespace tavo::monitor {

class TThemedDBGrid;

class TfmFreeSpace : public QWidget
{
    Q_OBJECT
public:
    // Lines of quSegm; the last one is the ordering.
    static const QStringList kSegmSql;

    explicit TfmFreeSpace(MonitorContext &fmMonitor, QWidget *parent = nullptr);

    ora::TOracleDataSet *quFree;
    ora::TOracleDataSet *quSegm;
    ora::TOracleDataModel *dsFree;
    ora::TOracleDataModel *dsSegm;
    ora::TOracleQuery *quInfo;
    TThemedDBGrid *dbgFree;
    TThemedDBGrid *dbgSegm;
    QComboBox *cbTip;
    QRadioButton *rbDolzini;
    QRadioButton *rbImenu;
    QCheckBox *cbSegmenti;
    QLineEdit *edLastnik;
    QPushButton *btOsvezi;
    QPushButton *btZapri;

public slots:
    void FormActivate();
    void refreshSegments();
    void dbgSegmCellClick();

private:
    MonitorContext &m_fmMonitor;
};

} // namespace tavo::monitor
