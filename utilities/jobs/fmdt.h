#pragma once
// TFmDolTabel: the daily job that counts the rows of the business tables
// (TAVO_DT_COUNT), its parameters in TAVO_UTIL.TMON_PARAM, and the growth of
// the tables between two dates from the stored counts.
#include "utilities/frame/jobcontrol.h"
#include "workbench/frame/maincontext.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace tavo::ora {
class TOracleNavigator;
}

namespace tavo::utilities {

class TFmDolTabel : public QWidget
{
    Q_OBJECT
public:
    explicit TFmDolTabel(workbench::TMainContext &main, QWidget *parent = nullptr);

    // A new form, shown without blocking (the menu item's work).
    static TFmDolTabel *open(workbench::TMainContext &main);

    workbench::TMainContext &main;
    TJobControl job;
    ora::TOracleDataSet quParam;
    bool p_jobIsRunning = false;
    int iTrenutnaVrsta = 0;

    QTabWidget *pcDT = nullptr;
    QPushButton *btStart = nullptr, *btStop = nullptr, *btJobRefresh = nullptr, *btOsvezi = nullptr,
                *btExit = nullptr;
    QLineEdit *DBEdit3 = nullptr, *DBEdit5 = nullptr, *DBEdit6 = nullptr, *DBEdit4 = nullptr;
    QComboBox *DBComboBox1 = nullptr;
    QPlainTextEdit *DBMemo1 = nullptr;
    ora::TOracleNavigator *onParam = nullptr;
    QTableWidget *sgRez = nullptr;
    QLineEdit *edDatumOD = nullptr, *edDatumDo = nullptr, *edTabela = nullptr, *edZapisov = nullptr;
    QString nizStartJobYN;

    void ApplyCaptions();
    void RefreshJob();
    void btStartClick();
    void btStopClick();
    void btJobRefreshClick();
    void btOsveziClick();
    void btExitClick();

private:
    void showParam();
    void editParam(const QString &field, const QString &text);
    QList<QLabel *> m_labels;
    bool m_showing = false;
};

} // namespace tavo::utilities
