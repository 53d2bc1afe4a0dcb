#pragma once
// The storage manager: the instance's tablespaces, data files and rollback
// segments in a tree, an overview of each kind, and an edit page per kind whose
// "Izvedi" writes DDL from what changed against the page as it was loaded.
#include "monitor/frame/monitorcontext.h"

#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
class TOracleQuery;
} // namespace tavo::ora

namespace tavo::monitor {

class TThemedDBGrid;

// A field of an edit page's record: empty (no value) when it equals the loaded
// copy, so only changed values reach the statement.
using TField = std::optional<QString>;

struct TaTS
{
    TField Name, Online, ReadOnly, Permanent, IniSize, NextSize, Inc, Min, Unlimited, Value;
};
struct TaDF
{
    TField Name, Online, TableSpace, UseExisting, FileSize, EnableAuto, Increment, Unlimited, Value;
};
struct TaRB
{
    TField Name, Online, TableSpace, IniSize, NextSize, OptSize, MinNum, Max;
};

// A size box with its K and M buttons (one of them down).
struct TSizeBox
{
    QLineEdit *ed = nullptr;
    QToolButton *btK = nullptr;
    QToolButton *btM = nullptr;
    QString unit() const;
    void setUnit(bool kilo);
    void setEnabled(bool on);
};

class TfmStorage : public QWidget
{
    Q_OBJECT
public:
    explicit TfmStorage(MonitorContext &fmMonitor, QWidget *parent = nullptr);

    // The autoextend increment of a data file in blocks as the page shows it:
    // KB from the block size, in MB (whole part) from 1024 KB on.
    static void incrementDisplay(qint64 blocks, qint64 blockSize, QString &value, bool &kilo);

    QString currAction; // "Tablespace", "Datafile", "RollbackSegment"
    QString currNewUpdate; // "New", "Modify"
    QString currName;
    QString currDFNiz;
    QString mCurrTDR, mCurrTDRName;
    qint64 blockSize = 8192;

    QMenu *mnDatoteka, *mnTablespace, *mnDatafile, *mnRollback;
    QAction *mnIzhod, *mnTSKreiranje, *mnTSBrisanje, *mnDFKreiranje, *mnDFBrisanje, *mnRBKreiranje, *mnRBBrisanje;
    QMenu *pmTree;
    QAction *pmCreate, *pmDelete;

    QTreeWidget *tvStorage;
    QTreeWidgetItem *tnTablespaces, *tnDataFiles, *tnRollback;
    QPlainTextEdit *meSQL;
    QStackedWidget *pcPages;
    QWidget *tsEmpty, *tsShow, *tsTablespace, *tsDatafile, *tsRollback;
    TThemedDBGrid *dbgShow;

    // Tablespace page
    QTabWidget *pcTS;
    QLineEdit *edTSName;
    QRadioButton *rbTSOnline, *rbTSOffline, *rbTSPermanent, *rbTSTemporary, *rbTSUnlimited, *rbTSValue;
    QCheckBox *cbTSReadOnly;
    QTableWidget *sgTSFiles;
    QPushButton *btTSDodaj, *btTSIzvedi;
    TSizeBox sbTSInitial, sbTSNext;
    QLineEdit *edTSInc, *edTSMin, *edTSMax;

    // Data file page
    QTabWidget *pcDF;
    QLineEdit *edDFName;
    QComboBox *cbDFTablespace;
    QRadioButton *rbDFNewSize, *rbDFExisting, *rbDFOnline, *rbDFOffline, *rbDFUnlimited, *rbDFValue;
    TSizeBox sbDFSize, sbDFIncrement, sbDFMax;
    QCheckBox *cbDFAuto;
    QPushButton *btDFIzvedi;

    // Rollback segment page
    QTabWidget *pcRB;
    QLineEdit *edRBName;
    QComboBox *cbRBTablespace;
    QRadioButton *rbRBOnline, *rbRBOffline;
    TSizeBox sbRBInitial, sbRBNext, sbRBOpt;
    QLineEdit *edRBMin, *edRBMax;
    QPushButton *btRBIzvedi;

    ora::TOracleQuery *quTemp;
    ora::TOracleQuery *quRead;
    ora::TOracleDataSet *quShow;
    ora::TOracleDataModel *dsShow;

    // Runs a statement through quTemp, shown in meSQL; an error shows the
    // server's message alone and gives false.
    bool runStorageDDL(const QString &statement);
    // The change of an object page: its statement (when there is one to
    // run), then the separate change of its state; on success the shown
    // statement is hidden again. False after the first error.
    bool runChange(const QString &statement, const QString &stateStatement);

public slots:
    void tvStorageClick();
    void pmCreateClick();
    void pmDeleteClick();
    void mnTSKreiranjeClick();
    void mnDFKreiranjeClick();
    void mnRBKreiranjeClick();
    void btTSDodajClick();
    void btTSIzvediClick();
    void btDFIzvediClick();
    void btRBIzvediClick();

private:
    void FormCreate();
    QWidget *buildTablespacePage();
    QWidget *buildDatafilePage();
    QWidget *buildRollbackPage();
    TSizeBox sizeBox(QWidget *parent, const QString &name);
    void fillTree();
    void fillTablespaceLists();
    void showOverview(QTreeWidgetItem *root);
    void loadTablespace(const QString &name);
    void newTablespace();
    void loadDatafile(const QString &name);
    void newDatafile(bool forNewTablespace);
    void loadRollback(const QString &name);
    void newRollback();
    TaTS readTS() const;
    TaDF readDF() const;
    TaRB readRB() const;
    bool checkSizes(std::initializer_list<QLineEdit *> boxes);
    QString kindOf(QTreeWidgetItem *item) const;

    MonitorContext &m_fmMonitor;
    TaTS rTS;
    TaDF rDF;
    TaRB rRB;
    bool m_dfForNewTS = false;
    bool m_dfLoadedWithSize = false;
};

} // namespace tavo::monitor
