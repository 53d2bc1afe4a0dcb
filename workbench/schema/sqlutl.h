#pragma once
// TfmSQLUtl: the indexes of an owner that carry no constraint's name,
// filtered by index and table name, and all of them dropped on request.
#include "workbench/frame/maincontext.h"

#include <QMainWindow>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
} // namespace tavo::ora

namespace tavo::workbench {

class TfmSQLUtl : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfmSQLUtl(TMainContext &main, QWidget *parent = nullptr);
    ~TfmSQLUtl() override;

    QStackedWidget *pcSQLUtil = nullptr;
    QWidget *tsEmpty = nullptr, *tsDropIndexes = nullptr;
    QAction *mmDropIndexes = nullptr, *mmExit = nullptr;
    QLineEdit *edOwner = nullptr, *edIdxFilter = nullptr, *edTabFilter = nullptr;
    QPushButton *btRefresh = nullptr, *btDrop = nullptr;
    QTableView *DBGrid1 = nullptr;
    std::unique_ptr<ora::TOracleDataSet> quDropIndexes;

    void btRefreshClick();
    void btDropClick();

private:
    TMainContext &m_main;
    ora::TOracleDataModel *m_model = nullptr;
    // The owner the list was read for (empty: every owner's indexes).
    QString m_listOwner;
};

} // namespace tavo::workbench
