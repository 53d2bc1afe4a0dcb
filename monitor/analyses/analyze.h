#pragma once
// Table analysis: tables with their storage parameters and optimizer
// statistics; gathers or deletes the statistics of the selected table.
#include "monitor/frame/monitorcontext.h"

#include <QMap>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
class TOracleQuery;
} // namespace tavo::ora

namespace tavo::monitor {

class TThemedDBGrid;

class TfmAnalyze : public QWidget
{
    Q_OBJECT
public:
    explicit TfmAnalyze(MonitorContext &fmMonitor, QWidget *parent = nullptr);

    ora::TOracleDataSet *quTabela;
    ora::TOracleDataModel *dsTabela;
    ora::TOracleQuery *quDatum;
    ora::TOracleQuery *quBlok;
    ora::TOracleQuery *quAnaliza;
    TThemedDBGrid *dbgTabela;
    QLineEdit *edLastnik;
    QLineEdit *edTabela;
    QPushButton *btOsvezi;
    QPushButton *btIzvedi;
    QPushButton *btBrisi;
    QPushButton *btIzhod;
    QLabel *laBlok;
    QLabel *laProgress;
    QLineEdit *edDatum;
    // The detail boxes by the dba_tables column they show.
    QMap<QString, QLineEdit *> details;

public slots:
    void btOsveziClick();
    void dbgTabelaCellClick();
    // The selected table's constraints, indexes and triggers, modally.
    void dbgTabelaDblClick();
    void btIzvediClick();
    void btBrisiClick();

private:
    void showDetails();
    void readDate();
    void analyze(const QString &action, const QString &status, const QString &hint);

    MonitorContext &m_fmMonitor;
};

} // namespace tavo::monitor
