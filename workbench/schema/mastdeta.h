#pragma once
// TfmMasterDetail: a master query and up to two levels of detail queries in
// three stacked grids on the main session. Each detail level is linked to a
// table of an upper level through that table's primary key; the master query
// may hold up to three bind variables typed in the bottom panel. Queries that
// select ROWID are edited in the grids and committed or rolled back; the three
// levels are saved to and loaded from query-set files (.mdq).
#include "workbench/frame/maincontext.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTableWidget;
class QToolButton;

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
} // namespace tavo::ora

namespace tavo::workbench {

class TfmMasterDetail : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int kLevels = 3;
    static constexpr int kMaxVariables = 3;

    explicit TfmMasterDetail(TMainContext &main, QWidget *parent = nullptr);
    ~TfmMasterDetail() override;

    // A new browser, "fmMasterDetail_<n>", shown without blocking.
    static TfmMasterDetail *open(TMainContext &main);

    struct TQuerry
    {
        QString owner, master, table, query;
    };
    // A query-set file's levels; a file that ends early gives what it holds.
    static std::array<TQuerry, kLevels> readSet(const QByteArray &bytes);
    static QByteArray writeSet(const std::array<TQuerry, kLevels> &set);
    // The master query's variables: names (with their I/S letter, upper
    // case) in order of appearance, each once; false (and why in *error)
    // for a letter other than I or S or a fourth variable.
    static bool parseVariables(const QString &text, QStringList *names, bool *badLetter);

    // --- controls
    QAction *tbLoad = nullptr, *tbSave = nullptr, *tbClear = nullptr, *tbGrid = nullptr, *tbD1 = nullptr,
            *tbD2 = nullptr, *tbD3 = nullptr, *tbExit = nullptr;
    QStackedWidget *pages = nullptr;
    QWidget *tsEmpty = nullptr, *tsQuery = nullptr, *tsGrid = nullptr;
    QComboBox *cbUser = nullptr, *cbTabela = nullptr, *cbMaster = nullptr;
    QLabel *laMaster = nullptr;
    QToolButton *BtKolone = nullptr, *spLive = nullptr;
    QPlainTextEdit *meMastQuery = nullptr;
    QTableWidget *sgMastCol = nullptr;
    QPushButton *btMastExecute = nullptr, *tbCloseQuery = nullptr;
    std::array<QTableView *, kLevels> dbgD{};
    std::array<ora::TOracleDataModel *, kLevels> models{};
    QWidget *paBottom = nullptr;
    std::array<QLabel *, kMaxVariables> laGet{};
    std::array<QLineEdit *, kMaxVariables> edGet{};
    QPushButton *btRefresh = nullptr, *spCommit = nullptr, *spRollback = nullptr;

    // --- state
    std::array<std::unique_ptr<ora::TOracleDataSet>, kLevels> quD;
    std::array<TQuerry, kLevels> aQuerry;
    QStringList aQVariables;
    int currAction = 1;
    QString currMastCol = QStringLiteral("*");
    QString currWherePogoj;
    QString nizErrVar, nizTooManyVar;

    void selectLevel(int level);
    void fillTables();
    void BtKoloneClick();
    void sgMastColClick(int row);
    void masterChosen();
    // Execute of the level being edited; false when nothing opened.
    bool btMastExecuteClick();
    void btRefreshClick();
    void spLiveClick();
    void tbCloseQueryClick();
    void spCommitClick();
    void spRollbackClick();
    void tbSaveClick();
    void tbLoadClick();
    void tbClearClick();
    // Reads the set file and sets its levels up.
    void loadSet(const QString &file);

private:
    void fillColumns();
    void closeLevel(int level);
    void updateGrids();
    void editStarted();
    void setUpLevels();

    TMainContext &m_main;
};

} // namespace tavo::workbench
