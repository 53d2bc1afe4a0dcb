#pragma once
// TfmShowLog: the log-on and log-off records of the business application,
// read through the server's cursor one row per record or summed per user or
// per station, and the closing of records whose Oracle session is gone.
#include "oracle/oraclequery.h"
#include "workbench/frame/maincontext.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace tavo::utilities {

class TStringGridModel;

class TfmShowLog : public QWidget
{
    Q_OBJECT
public:
    explicit TfmShowLog(workbench::TMainContext &main, QWidget *parent = nullptr);
    static TfmShowLog *open(workbench::TMainContext &main);

    workbench::TMainContext &main;
    QString nNoConnection;

    QTableView *sgTerminate = nullptr;
    TStringGridModel *grid = nullptr;
    QLineEdit *edIpl = nullptr, *edPostaja = nullptr, *edModul = nullptr, *edDatum = nullptr, *edDolgo = nullptr;
    QCheckBox *cbUser = nullptr, *cbPostaja = nullptr, *cbEQ = nullptr;
    QComboBox *cbSort = nullptr;
    QRadioButton *rbX = nullptr, *rbK = nullptr, *rbO = nullptr, *rbP = nullptr, *rbVsi = nullptr;
    QPushButton *btShow = nullptr, *btCheck = nullptr, *btClose = nullptr;

    ora::TOracleQuery quTerminate, cursorQuery, quLogOut, quJeLogiran;

    void FormCreate();
    void btShowClick();
    bool jeLogiran(int row);
    void btCheckClick();
    void sgTerminateClick(int row);
    void edDolgoClick();
    void cbUserClick();
    void cbPostajaClick();
    void btCloseClick();

    // The cell text of the grid (empty for a cell never set).
    QString cell(int row, int column) const;

private:
    void setCell(int row, int column, const QString &text);
};

} // namespace tavo::utilities
