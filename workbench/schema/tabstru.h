#pragma once
// TfmTableStru: the tables of one owner through the ALL_ views, locally or
// through a database link: table and column search, the current table's
// columns, data (filter, ordering, editing by ROWID), indexes, constraints,
// triggers and the views that mention it; its foreign-key trees and the
// scripts that switch the references to it off and on again; and a list of
// favourite tables with their columns and filters kept in MONITOR.INI.
#include "workbench/frame/maincontext.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;
class QMenu;

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
class TOracleNavigator;
} // namespace tavo::ora

namespace tavo::workbench {

class TfmTableStru : public QWidget
{
    Q_OBJECT
public:
    // The fixed head of the owner list: the business schemas, then the
    // installation's own schema (none in this installation).
    static const QStringList kFixedOwners;
    static inline const QString kInstallationOwner;

    explicit TfmTableStru(TMainContext &main, QWidget *parent = nullptr);
    ~TfmTableStru() override;

    // A new browser, "fmTableStru_<n>", shown without blocking; it frees
    // itself when closed.
    static TfmTableStru *open(TMainContext &main);

    // Every character outside single quotes upper-cased; quotes kept.
    static QString normaliseFilter(const QString &filter);
    // The data select for the marked columns (local: aliased XX with ROWID,
    // a line break after every seventh column; through a link: the bare
    // names), upper-case, each name quoted when it is not a plain one.
    static QString dataSelect(const QStringList &marked, const QString &owner, const QString &table,
                              const QString &link);
    // The reference script's file: the folder prefix, the table's first 8 characters (any path
    // separator in them made "_") and ".SQL".
    static QString scriptFile(const QString &folder, const QString &table);

    // --- header
    QLabel *laOwner = nullptr, *laTable = nullptr, *laCol = nullptr, *laCurrTable = nullptr, *laSelection = nullptr;
    QComboBox *cbUser = nullptr, *cbDBLink = nullptr;
    QLineEdit *edTabela = nullptr, *edKolona = nullptr;
    QCheckBox *cbCol = nullptr;
    QPushButton *btStru = nullptr, *btRefresh = nullptr, *btExit = nullptr;
    QToolButton *SpeedButton1 = nullptr, *spUpdate = nullptr;
    // --- selection panel
    QWidget *paSelected = nullptr;
    QTreeWidget *tvSelected = nullptr;
    QPushButton *btSaveSelected = nullptr;
    QToolButton *spInsert = nullptr, *spDelete = nullptr;
    // --- pages
    QTabWidget *pcTable = nullptr;
    QWidget *tsTables = nullptr, *tsData = nullptr, *tsColumns = nullptr, *tsIndexes = nullptr,
            *tsConstraints = nullptr, *tsTriggers = nullptr, *tsReferences = nullptr, *tsDependencies = nullptr,
            *tsEnable = nullptr, *tsViews = nullptr;
    QTableView *dbgTables = nullptr, *dbgKolone = nullptr, *dbgData = nullptr, *dbgTrigger = nullptr,
               *dbgViews = nullptr;
    QPlainTextEdit *dbmCol = nullptr, *dbCelMemo = nullptr, *DBMemo1 = nullptr, *DBMemo2 = nullptr;
    QLineEdit *edFilter = nullptr;
    QPushButton *btWhere = nullptr;
    ora::TOracleNavigator *OracleNavigator1 = nullptr;
    QComboBox *cbColOrder = nullptr;
    QTableWidget *sgColumns = nullptr, *sgIndex = nullptr, *sgConstraint = nullptr;
    QCheckBox *cbMView = nullptr;
    QTreeWidget *tvRef = nullptr, *tvDep = nullptr;
    QPlainTextEdit *meBrisi = nullptr, *meNazaj = nullptr;
    QCheckBox *cbDrop = nullptr;
    QPushButton *btPrepare = nullptr, *btDisable = nullptr, *btEnable = nullptr;
    QMenu *pmIndex = nullptr, *pmConstraint = nullptr, *pmTrigger = nullptr;
    QAction *pmIdxDrop = nullptr, *pmEnDis = nullptr, *pmConDrop = nullptr, *pmTrigDisable = nullptr,
            *pmTrigEnable = nullptr;

    // --- datasets on the main session
    std::unique_ptr<ora::TOracleDataSet> quTables, quColumns, quData, quTrigg, quViews, quMViews;

    // --- state
    QString currOwner, currTableName;
    QString ctIndexes, ctConstraints, ctTriggers, ctViews, ctReferences, ctDependencies, ctTabCol, ctData;
    // The user of each database link, in the link box's order.
    QStringList bDbaLinks_user;
    int svHeightCelMemo = 89;
    QString statTastGrCol;
    bool p_viewAll = false;
    // The references walk's visited tables.
    QStringList tabTabela;
    QString nizSucc, nizUnSucc, nizDrop, nizCreate, nizDisable, nizEnable, nizBack;

    // --- handlers
    void btStruClick();
    void btRefreshClick();
    void cbUserChange();
    void cbUserExit();
    void cbColClick();
    void cbDBLinkChange();
    void SpeedButton1Click();
    void spUpdateClick();
    void dbgTablesCellClick();
    void pcTableChange();
    void cbColOrderChange();
    void sgColumnsClick();
    void sgColumnsKeyPress(int key);
    void sgColumnsExit();
    void edFilterEnter();
    void btWhereClick();
    void dbgDataTitleClick(int column);
    void cbMViewClick();
    void tvSelectedClick(QTreeWidgetItem *node);
    void spInsertClick();
    void spDeleteClick();
    void btSaveSelectedClick();
    void dbgKoloneDblClick();
    void btPrepareClick();
    void btDisableClick();
    void btEnableClick();
    void cbDropClick();
    void pmEnDisClick();
    void pmConDropClick();
    void pmIdxDropClick();
    void pmTriggerClick(bool enable);
    // Runs one statement on the main session; false after showing the
    // server's message.
    bool execDyn(const QString &niz);
    // Adds a selection entry: table "." owner, with the column list and filter.
    QTreeWidgetItem *addSelected(const QString &text, const QString &columns, const QString &filter);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void setTexts();
    void fillOwners();
    void loadSelected();
    void clearCache();
    QString typedLink() const;
    QString link() const;
    bool linkChecked();
    void setCurrentTable(const QString &table);
    void tableRowChanged();
    void kolonaRowChanged();
    void reloadShownPage();
    void loadPage(QWidget *page);
    void loadColumns(const QString &order);
    void loadData();
    void applyFilter();
    void loadIndexes();
    void loadConstraints();
    void loadTriggers();
    void loadViews();
    void loadReferences();
    void loadDependencies();
    void hideCelMemo();
    QStringList markedColumns() const;
    // The selected top-level entry naming the current table, or null.
    QTreeWidgetItem *currentEntry();
    // Runs a memo line by line, reports the outcome; the lines that failed.
    QStringList runScript(QPlainTextEdit *memo, const QString &caption);
    // False, after saying so, when currOwner may not enter a statement.
    bool ownerChecked();
    void guarded(const std::function<void()> &action);

    TMainContext &m_main;
    bool m_loadingTables = false;
    bool m_lobRetry = false;
    // The data field the cell memo shows, -1 while hidden.
    int m_memoField = -1;
};

} // namespace tavo::workbench
