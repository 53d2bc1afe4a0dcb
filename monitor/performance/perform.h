#pragma once
// System analysis: runs the tools' server function TAVO_UTIL.TAVO_PERFORM for a number of
// loops at an interval and shows the text it returns.
#include "monitor/frame/monitorcontext.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavo::ora {
class TOracleQuery;
} // namespace tavo::ora

namespace tavo::monitor {

class TfmAnalSystem : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kDesignCaption = QStringLiteral("ANALIZA SISTEMA");

    explicit TfmAnalSystem(MonitorContext &fmMonitor, QWidget *parent = nullptr);

    QLineEdit *edZanke;
    QLineEdit *edInterval;
    QLabel *lbAkcija;
    QPushButton *btIzvedi;
    QPushButton *btZapri;
    QPlainTextEdit *meRezultat;
    ora::TOracleQuery *quPerform;

public slots:
    void FormActivate();
    void btIzvediClick();

private:
    MonitorContext &m_fmMonitor;
};

} // namespace tavo::monitor
