#pragma once
// Installation of the tools' server objects: the install script run statement
// by statement on the main session, as TAVO_UTIL.
#include "monitor/frame/monitorcontext.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavo::ora {
class TOracleQuery;
}

namespace tavo::monitor {

class TfmInstall : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kIntro =
        QStringLiteral("Instalacija  Monitorjevih tables, pravic and procedur  je potrebna samo pri prvem instaliranju !");

    explicit TfmInstall(MonitorContext &fmMonitor, QWidget *parent = nullptr);

    ora::TOracleQuery *quDynamic;
    QLineEdit *edUporabnik;
    QLineEdit *edDatoteka;
    QPlainTextEdit *meMessage;
    QPlainTextEdit *meStatement;
    QPushButton *btInstalacija;
    QPushButton *btIzhod;

public slots:
    void FormActivate();
    void btInstalacijaClick();

private:
    // Errors of the unit a CREATE statement made, when it compiled with errors.
    QString unitErrors(const QString &statement);

    MonitorContext &m_fmMonitor;
};

} // namespace tavo::monitor
