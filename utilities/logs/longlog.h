/*
 * A window that keeps its query as a member, so the grid's model and the refresh work on one
 * dataset.
 */
#pragma once
// TfmLongLogins: the sessions logged on before a given moment.
#include "oracle/dataset/oracledataset.h"
#include "workbench/frame/maincontext.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tavo::utilities {

class TfmLongLogins : public QWidget
{
    Q_OBJECT
public:
    explicit TfmLongLogins(workbench::TMainContext &main, QWidget *parent = nullptr);
    static TfmLongLogins *open(workbench::TMainContext &main);

    QLineEdit *edDatum = nullptr, *edUra = nullptr, *edMin = nullptr;
    QLabel *laDatum = nullptr, *laDateOpoz = nullptr;
    QPushButton *btRefresh = nullptr;
    QTableView *dbLogini = nullptr;
    ora::TOracleDataSet quLongLogins;
    // Chosen by language once, in the constructor, so an open window keeps its wording.
    QString nizNepraviDatum;

    void btRefreshClick();

private:
    // Held by reference, so the context must outlive the window.
    workbench::TMainContext &m_main;
};

} // namespace tavo::utilities
