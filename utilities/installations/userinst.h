/*
 * Declares a window that holds its own dataset, the controls bound to it and the copying between
 * them. The dataset is a member by value and lives as long as the window, while the main context
 * is held by reference and must outlive it.
 */
#pragma once
// TfmInstUsers: the register of customer installations (TAVO_UTIL.TAVO_INST).
#include "oracle/dataset/oracledataset.h"
#include "workbench/frame/maincontext.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tavo::ora {
class TOracleNavigator;
}

namespace tavo::utilities {

class TfmInstUsers : public QWidget
{
    Q_OBJECT
public:
    explicit TfmInstUsers(workbench::TMainContext &main, QWidget *parent = nullptr);
    static TfmInstUsers *open(workbench::TMainContext &main);

    ora::TOracleDataSet quInst;
    QLineEdit *edUpor = nullptr;
    QPushButton *btRefresh = nullptr;
    ora::TOracleNavigator *DBNavigator1 = nullptr;
    QLineEdit *DBEdit1 = nullptr, *DBEdit2 = nullptr, *DBEdit3 = nullptr, *DBEdit4 = nullptr, *DBEdit5 = nullptr;
    QTabWidget *pcInstalations = nullptr;
    QWidget *tsFiles = nullptr, *tsInit = nullptr, *tsOS = nullptr, *tsSave = nullptr, *tsHints = nullptr;
    QPlainTextEdit *meFiles = nullptr, *meInit = nullptr, *meOS = nullptr, *meSave = nullptr, *meHints = nullptr;

    void btRefreshClick();
    void pcInstalationsChange(int index);

private:
    void showRow();
    bool editing() const;

    workbench::TMainContext &m_main;
    QList<QWidget *> m_bound;
    // True while text is being copied between the row and the controls; showRow and the change
    // handlers do nothing then.
    bool m_showing = false;
};

} // namespace tavo::utilities
