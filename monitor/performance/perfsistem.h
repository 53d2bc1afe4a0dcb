#pragma once
// The performance monitor: sessions ranked by one instance statistic with their
// share of the chosen statistics and a summary over the listed sessions, the
// expensive statements of the shared SQL area with their full text and a report
// file, the objects that fill the buffer cache, and PGA memory use. The chosen
// statistics come from the current statistics list file (currDir, currStat).
#include "monitor/frame/monitorcontext.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
class TOracleQuery;
} // namespace tavo::ora

namespace tavo::monitor {

class TThemedDBGrid;

class TfmPerfSistem : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kDesignCaption = QStringLiteral("PERFORMANCE  MONITOR");
    // Line of the SQL area query that holds the extra filter and the ordering.
    static constexpr int kSQLAreaOrderLine = 16;
    static inline const QStringList kSQLAreaSorts = {
        QStringLiteral("R_PER_EXEC"), QStringLiteral("EXEC"),    QStringLiteral("DISK_READS"), QStringLiteral("ROWS_PROC"),
        QStringLiteral("BUFFER_GETS"), QStringLiteral("PARSE_C"), QStringLiteral("LOADS")};

    // Creation fails with the access layer's error when the session is not connected.
    explicit TfmPerfSistem(MonitorContext &fmMonitor, QWidget *parent = nullptr);
    ~TfmPerfSistem() override;

    // Reads a statistics list file: result is the list text of its statistic
    // numbers (",9,123,"; "," for none or an unreadable file), komentar its first line.
    static void readStatistics(const QString &fileDir, const QString &fileName, QString &result, QString &komentar);
    // The number a statistics list line or list entry starts with (after leading
    // blanks), empty when it starts with none.
    static QString statisticNumber(const QString &line);
    // A list entry of a statistic: its number right-aligned in three characters,
    // two blanks, its name.
    static QString statisticEntry(qlonglong number, const QString &name);

    QString nizStat = QStringLiteral(",");
    QString nizKomentar;
    QString cChangeFilter = QStringLiteral("0");
    int nDBBlockBuffers = 0;
    int nDBBlockSize = 0;

    QTabWidget *pcPerf;
    QWidget *tsSession;
    QWidget *tsSQLArea;
    QWidget *tsDBBlockBuffers;
    QWidget *tsPGA;
    QWidget *tsHidden;

    // Session page.
    QLineEdit *edUpor;
    QLineEdit *edOSUpor;
    QLineEdit *edProg;
    QLineEdit *edProcSess;
    QComboBox *cbOrder;
    QPushButton *btLoadStat;
    QPushButton *btRefresh;
    ora::TOracleDataSet *quSession;
    ora::TOracleDataModel *dsSession;
    TThemedDBGrid *dbgSession;
    ora::TOracleDataSet *quSessIO;
    QLineEdit *edLogonTime;
    QLineEdit *edBlockGets;
    QLineEdit *edConsistentGets;
    QLineEdit *edPhysicalReads;
    QLineEdit *edBlockChanges;
    QLineEdit *edConsistentChanges;
    ora::TOracleDataSet *quSessStat;
    ora::TOracleDataModel *dsSessStat;
    TThemedDBGrid *dbgSessStat;
    QWidget *paSummary;
    QLineEdit *edProcSum;
    ora::TOracleDataSet *quSummary;
    ora::TOracleDataModel *dsSummary;
    TThemedDBGrid *dbgSummary;
    ora::TOracleQuery *quStatList;

    // SQL area page.
    QLineEdit *edSearch;
    QLineEdit *edExecFrom;
    QLineEdit *edExecTo;
    QLineEdit *edLoads;
    QLineEdit *edRPerExec;
    QComboBox *cbSort;
    QCheckBox *chAll;
    QPushButton *btSQLRefresh;
    QPushButton *btFirstQuery;
    QPushButton *btActiveSQL;
    QPushButton *btClipboard;
    QPushButton *btReport;
    ora::TOracleDataSet *quSQLArea;
    ora::TOracleDataModel *dsSQLArea;
    TThemedDBGrid *dbgSQLArea;
    QPlainTextEdit *meSQL;
    ora::TOracleQuery *quSQLText;
    ora::TOracleQuery *quSQLTextNL;
    ora::TOracleQuery *quFirstLoad;

    // DB_BLOCK_BUFFERS page.
    QLineEdit *edFaktor;
    QLineEdit *edDBBlockBuffers;
    QLineEdit *edDBBlockSize;
    QLineEdit *edOwner;
    QPushButton *btBHRefresh;
    ora::TOracleQuery *quParameter;
    ora::TOracleDataSet *quBH;
    ora::TOracleDataModel *dsBH;
    TThemedDBGrid *dbgBH;

    // PGA page.
    QLineEdit *edPGAMemory;
    QLineEdit *edPrijavljenih;
    QLineEdit *edNad;
    QLineEdit *edNadCount;
    QLineEdit *edNadSum;
    QWidget *paPGA;
    QLineEdit *edPGAAggregate;
    QLineEdit *edPGAAuto;
    QLineEdit *edPGAMax;
    QPushButton *btPGARefresh;
    ora::TOracleDataSet *quPGA;
    ora::TOracleDataModel *dsPGA;
    TThemedDBGrid *dbgPGA;
    ora::TOracleQuery *quPGASum;
    ora::TOracleQuery *quPGAStat;

    // The statement text of the SQL area's current row: SQL_TEXT_CEL, or for a
    // longer statement its pieces with their line breaks.
    QString fullStatementText();
    // The lines of the SQL area report (from the grid's rows).
    QStringList reportLines();

    // The creation steps: the chosen statistics, the owner, the ranking. Throws
    // the access layer's error when the session is not connected.
    void FormCreate();

public slots:
    void FormActivate();
    void readStat();
    void btLoadStatClick();
    void btRefreshClick();
    void showSessionDetails();
    void btSQLRefreshClick();
    void showStatementText();
    void btFirstQueryClick();
    void btClipboardClick();
    void btReportClick();
    void btBHRefreshClick();
    void btPGARefreshClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSessionPage();
    void buildSQLAreaPage();
    void buildBufferPage();
    void buildPGAPage();
    void updateSummaryFlag();
    void pageChanged(int index);

    MonitorContext &m_fmMonitor;
};

} // namespace tavo::monitor
