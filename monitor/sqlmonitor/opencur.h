#pragma once
// Open cursors: those of one session (currType "OPEN", currSID), with a text
// filter, or the count per session and in all (any other currType). The opener
// sets both fields before showing the form; each activation refreshes the page
// the type names and sets the caption.
#include "monitor/frame/monitorcontext.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
class TOracleQuery;
} // namespace tavo::ora

namespace tavo::monitor {

class TThemedDBGrid;

class TfmOpenCur : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kDesignCaption = QStringLiteral("Odprti kazalci ");

    explicit TfmOpenCur(MonitorContext &fmMonitor, QWidget *parent = nullptr);
    ~TfmOpenCur() override;

    int currSID = 0;
    QString currType;

    QTabWidget *pcOpenCur;
    QWidget *tsSession;
    QWidget *tsAll;
    // One session.
    ora::TOracleDataSet *quOpenCur;
    ora::TOracleDataModel *dsOpenCur;
    TThemedDBGrid *dbgOpenCur;
    QLineEdit *edFilter;
    QPushButton *btOsvezi;
    QPushButton *btZapri;
    // All sessions.
    ora::TOracleDataSet *quAllCur;
    ora::TOracleDataModel *dsAllCur;
    TThemedDBGrid *dbgAllCur;
    ora::TOracleQuery *quCount;
    QLineEdit *edCount;
    QPushButton *btOsveziAll;
    QPushButton *btZapriAll;

public slots:
    void FormActivate();
    void btOsveziClick();
    void btOsveziAllClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    MonitorContext &m_fmMonitor;
};

} // namespace tavo::monitor
