#pragma once
// TfmPipes: the database pipes of the business application's server
// processes and their clients, and the removal of one left behind.
#include "oracle/dataset/oracledataset.h"
#include "workbench/frame/maincontext.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace tavo::utilities {

class TfmPipes : public QWidget
{
    Q_OBJECT
public:
    explicit TfmPipes(workbench::TMainContext &main, QWidget *parent = nullptr);
    static TfmPipes *open(workbench::TMainContext &main);

    workbench::TMainContext &main;
    QTableView *DBGrid1 = nullptr;
    QLineEdit *edUser = nullptr, *edPipe = nullptr;
    QCheckBox *cbOnlyHanging = nullptr;
    QRadioButton *rbUser = nullptr, *rbPipe = nullptr, *rbSize = nullptr;
    QPushButton *btRefresh = nullptr, *btDelete = nullptr, *btKonec = nullptr;
    ora::TOracleDataSet quPipes;
    QString nizNoRights, nizDeletePipe;

    void ApplyCaptions();
    void FormCreate();
    void btRefreshClick();
    void btDeleteClick();
    void btKonecClick();
};

} // namespace tavo::utilities
