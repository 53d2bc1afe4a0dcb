#pragma once
// TfmWorkSheet: tavo_sql's interactive SQL window. The user types one
// statement and runs it with F9 or Ctrl+Enter; a query fills the result grid,
// any other statement reports rows processed, compile errors and DBMS_OUTPUT
// lines; an error is shown with the statement and a marker under its place.
// The statement runs in a worker thread (worksheetthreads.h) while the window
// stays responsive; the Execute button is the Break button meanwhile.
#include "workbench/frame/maincontext.h"
#include "workbench/shared/formdecls.h"
#include "workbench/shared/macrokeys.h"

#include <QDateTime>
#include <QMainWindow>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

namespace tavo::workbench {

class TWorkSheetThread;

// The text a statement is run from: the editor text without its leading
// blanks and comment lines, and where in the editor text it begins.
struct TPreparedStatement
{
    QString text;
    int start = 0;
};

class TfmWorkSheet : public QMainWindow, public IWorkSheetTransaction
{
    Q_OBJECT
public:
    // The ring of the last statements: slots 1..kRingSize.
    static constexpr int kRingSize = 100;

    explicit TfmWorkSheet(TMainContext &main, QWidget *parent = nullptr);
    ~TfmWorkSheet() override;

    // The main window's worksheet command: the next number, the form's name
    // "WorkSheet_<n>", shown without blocking; it frees itself when closed.
    static TfmWorkSheet *open(TMainContext &main);

    // --- controls
    QsciScintilla *meWork = nullptr;
    QToolButton *spExe = nullptr, *spBack = nullptr, *spNext = nullptr, *spClearMemo = nullptr;
    QWidget *paTools = nullptr;   // the left tool strip
    QLabel *laTimeTitle = nullptr, *laTime = nullptr;
    QPushButton *btCommit = nullptr, *btRollback = nullptr;
    ora::TOracleNavigator *oNavigator = nullptr;
    QStackedWidget *pcResp = nullptr;
    QWidget *TabRespGrid = nullptr, *TabRespSQL = nullptr, *TabRespError = nullptr, *TabHelp = nullptr;
    QTableView *dbgSelect = nullptr;
    // The column memo under the grid: the current row's value of the column
    // whose title was clicked; hidden and unbound otherwise.
    QPlainTextEdit *dbmMemo = nullptr;
    ora::TOracleFieldMapper *dbmMemoLink = nullptr;
    // The help page: one read-only text, chosen by its two buttons.
    QToolButton *shHelpHint = nullptr, *spSelExp = nullptr;
    QPlainTextEdit *meHelp = nullptr;
    QPlainTextEdit *meRespSQL = nullptr, *meRespError = nullptr;
    QToolButton *spClear = nullptr;
    QTimer *tiCas = nullptr;
    QMenu *mmFile = nullptr, *mmView = nullptr, *mmSetup = nullptr, *mmUtilities = nullptr;
    QAction *mmLargeRBOnline = nullptr, *mmHelp = nullptr;
    QAction *mmDisconnect = nullptr, *mmData = nullptr, *mmOutput = nullptr, *mmQueryAllRecords = nullptr,
            *mmQueryByExample = nullptr, *mmDBMSOutput = nullptr, *mmClearOutputON = nullptr, *mmEchoON = nullptr,
            *mmExit = nullptr;

    // --- history page, statement builders and text tools (worksheettools.cpp)
    QWidget *tabHist = nullptr, *tabProcFunc = nullptr, *tabTabela = nullptr;
    QTableView *dbgHist = nullptr;
    ora::TOracleDataModel *histModel = nullptr;
    QLineEdit *edOwner = nullptr;
    QToolButton *spRefreshHist = nullptr, *spUpdateHist = nullptr, *spDeleteHist = nullptr;
    QToolButton *spSaveHist = nullptr, *btLive = nullptr, *spConvertToAscii = nullptr;
    QLineEdit *edUser = nullptr, *edFilter = nullptr;
    QPushButton *btRefresh = nullptr, *btInsert = nullptr;
    QTreeWidget *tvSQL = nullptr;
    QTreeWidgetItem *tnProc = nullptr, *tnFunc = nullptr, *tnPck = nullptr;
    bool firstTimeFunc = true;
    QTableWidget *sgParams = nullptr;
    QLineEdit *edUserTabela = nullptr, *edFilterTabela = nullptr;
    QComboBox *cbTabela = nullptr;
    QCheckBox *cbLive = nullptr;
    QPushButton *btStavek = nullptr;
    QTableWidget *sgColumns = nullptr;
    QAction *mmHistory = nullptr, *mmPrepareSelect = nullptr, *mmFuncProc = nullptr, *mmCovertDelphiString = nullptr,
            *mmMakeQueryLive = nullptr;
    QString nizErrExp, nizErrStr;

    // --- database components (on currDataBase)
    std::unique_ptr<ora::TOracleDataSet> quDynWork;
    std::unique_ptr<ora::TOracleQuery> quDynQuery, quTmp, quGetTime, quError;
    std::unique_ptr<ora::TOracleDataSet> quHistory;
    std::unique_ptr<ora::TOracleQuery> quUpdateHist, quDeleteHistory, quPutInHistory, quObjekti, quInOut, quPackages,
        quTables, quTabCol;
    ora::TOracleDataModel *dataModel = nullptr;

    // --- state
    ora::TOracleSession *currDataBase = nullptr;
    std::array<QString, kRingSize + 1> aSQLUkazi;   // [0] unused
    int iSQLUkazi = 0;
    int iSkokSQLUkazi = 0;
    int WorkStevec = 0;
    bool lError = false;
    bool lSelect = false, lUpdate = false, lDelete = false, lInsert = false;
    bool pTipkaF9 = false;
    QDateTime dtOra;
    QDateTime currdt;
    QString sCaption, sUserCaption;
    QString zadnjiEkran;

    // --- own session, Explain, statistics, files and macros
    // (worksheetsession.cpp)
    // The worksheet's own session ("ORA_TMP" + the dataset counter), logged
    // on only by File > Connect.
    std::unique_ptr<ora::TOracleSession> tmpDataBase;
    QString ORACLEVersion;
    int ORACLESid = -1;
    QAction *mmConnect = nullptr, *mmOpen = nullptr, *mmSave = nullptr, *mmSaveAs = nullptr,
            *mmStatistics = nullptr, *mmStatisticsScreenON = nullptr;
    QToolButton *spExplain = nullptr;
    QWidget *tabExplain = nullptr, *tabSesStat = nullptr;
    QPlainTextEdit *meExplain = nullptr;
    QLabel *laStatTitle = nullptr;
    std::array<QLabel *, 5> laStat{};   // block gets, consistent gets, physical reads, consistent changes, block changes
    QMenu *pmWorkMacros = nullptr;
    QString currentFile;
    QString nizErrStat, nizErrOn;
    // The clock of the held macro keys (tests set their own).
    std::function<QDateTime()> macroClock = [] { return QDateTime::currentDateTime(); };

    void mmConnectClick();
    void spExplainClick();
    // Runs text on q; false after nizErrOn + text when it fails.
    bool runOnDataset(const QString &text, ora::TOracleQuery &q);
    // The five I/O figures of the worksheet's session; zeros, once told and
    // for good, when they cannot be read.
    std::array<qlonglong, 5> readSessionStats();
    void mmStatisticsScreenONClick();
    void setCurrentFile(const QString &name);
    void mmOpenClick();
    // False when nothing was written.
    bool mmSaveClick();
    bool mmSaveAsClick();
    void pmWorkMacrosClick(QAction *item);
    void insertAtCaret(bool newline, const QString &text);

    // Message texts of the current language.
    QString nizErrHist, nizComCur, nizCloseForm, nizSpExeHint, nizSpExeHintBreak, nizErrDictionary, nizCallRunning;

    // --- texts and commands
    void setWorksheetTexts();
    // F9 / Ctrl+Enter.
    void executeFromKeyboard();
    // A click on the Execute button (it has already toggled).
    void spExeClick();
    void spBackClick();
    void spNextClick();
    void spClearMemoClick();
    void btCommitClick();
    void btRollbackClick();
    void mmDisconnectClick();
    void mmDBMSOutputClick();
    void mmQueryAllRecordsClick();
    void mmQueryByExampleClick();
    // Runs the main window's large-rollback-segment switch and shows its
    // outcome in this worksheet's item.
    void mmLargeRBOnlineClick();
    void mmHelpClick();
    void shHelpHintClick();
    void spSelExpClick();
    // A click on a column title of the result grid binds the column memo to
    // that column, a second one hides and unbinds it.
    void dbgSelectTitleClick(int column);
    void unbindColumnMemo();
    // The texts of the help page.
    static QString optimizerHintsText();
    static QString selectExamplesText();

    // --- history (the owner box edOwner says whose)
    void spSaveHistClick();
    // The history page: refreshed and shown (History menu, Refresh History).
    void showHistory();
    void spUpdateHistClick();
    void spDeleteHistClick();
    // --- procedure-call builder
    void showProcFunc();
    void btRefreshClick();
    void tvSQLClick(QTreeWidgetItem *node);
    void btInsertClick();
    // The call text for the node and the argument rows of the grid.
    QString procedureCallText() const;
    // --- SELECT builder
    void showTabela();
    void fillTables();
    void cbTabelaChange();
    void btStavekClick();
    // The statement for the grid's marks and filters.
    QString selectStatementText() const;
    // --- text tools
    void mmCovertDelphiStringClick();
    // The SQL lines of a string literal copied from program source; false
    // when it holds no CR LF code.
    static bool covertDelphiString(const QString &text, QString *result);
    void spConvertToAsciiClick();
    void btLiveClick();
    // A double click in the result grid: the blob viewer on a BLOB or memo cell.
    void dbgSelectDoubleClick(const QModelIndex &index);
    // Every history and builder component on the session.
    void setToolSession(ora::TOracleSession *session);

    // --- what the hand-over calls
    void showStatementError(int line, int position, const QString &message);
    void showElapsedTime(bool withFraction, const QDateTime &start);
    // Lists the errors of the object compiled last since the given server
    // time; true when there was one. Throws when the catalog cannot be read.
    bool showCompileErrors(const QDateTime &since);
    void setTransactionButtons(bool enabled);
    void finishExecution();
    void showPage(QWidget *page);

    // The panes as lists of lines (a first empty line counts as a line).
    static void addLine(QPlainTextEdit *pane, const QString &line);
    static void addLines(QPlainTextEdit *pane, const QStringList &lines);
    static void clearPane(QPlainTextEdit *pane);
    static bool paneEmpty(const QPlainTextEdit *pane);

    // --- history ring
    void loadHistoryRing();
    void setErrorQuery(const QString &version);

    // The editor text (CR LF line ends) and setting it.
    QString editorText() const;
    void setEditorText(const QString &text);

    // Whether this worksheet holds uncommitted work on the database alias.
    bool jeVTransakciji(const QString &database) const override;
    // Whether a worksheet's statement is running on the session.
    static bool callRunningOn(const ora::TOracleSession *session);
    // What a Disconnect says when it is refused for that.
    static QString callRunningMessage(bool slovenian);
    // The question before open work on a session is committed or rolled back.
    static QString commitQuestion(bool slovenian);
    // Whether this worksheet's statement is running.
    bool running() const { return m_thread != nullptr; }

    // The statement as it is sent: leading blanks and comment lines go.
    static TPreparedStatement prepareStatement(const QString &text);
    static int stripLeadingBlanks(const QString &text, int from);
    // The marker line under an error at position (1-based) of line.
    static QString markerLine(const QString &line, int position);
    // Converts a place in the statement sent into one in the editor text.
    static void placeInEditor(const TPreparedStatement &s, const QString &editor, int *line, int *position);
    // "hh:mm:ss:zzz" as the time label writes it.
    static QString elapsedText(qint64 milliseconds, bool withFraction);

signals:
    // The hand-over of a statement has ended (the worksheet is idle again).
    void executionFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class TSelectThread;
    friend class TSQLThread;

    void buildForm();
    void buildToolPages();
    void setToolTexts();
    // Whether the history shown is the session user's own (Update and Delete
    // change only the session user's rows).
    bool historyIsOwn();
    void runHistoryChange(ora::TOracleQuery &q);
    void startExecution();
    void breakExecution();
    // Cancels this worksheet's running call, waits for its thread and runs
    // its hand-over now.
    void finishRunningCall();
    void threadCallEnded(quint64 serial);
    void raiseExecuteButton();
    void storeInRing();
    void showRingSlot(int slot);
    void resultStateChanged();
    void navigatorClicked(int button);
    void copyLargeRBMark();
    // The parts of worksheetsession.cpp: built after the form, texts of the
    // language, the statistics around a statement, the held macro keys
    // (true: the key is taken).
    void buildSessionFeatures();
    void setSessionTexts();
    void readSid();
    void statisticsBefore();
    void statisticsAfter();
    bool macroKeyPress(QKeyEvent *k);
    void macroKeyRelease(QKeyEvent *k);
    void logOffOwnSession();
    // Asks whether to commit the session's open work (the grid's kept edits
    // among it): Yes commits, No rolls back; nothing open, nothing asked.
    // Throws the error of the commit or rollback.
    void commitOrRollBackOpenWork();
    // The column query of DESC (owner and table as binds).
    static QString columnQuery();
    // Worker thread, before the statement: they touch only the session.
    void enableOutput();
    void serverTime();

    TMainContext &m_main;
    TWorkSheetThread *m_thread = nullptr;
    quint64 m_serial = 0;
    TPreparedStatement m_statement;   // of the running call
    bool m_closing = false;
    bool m_fetchAll = false;             // of the running query
    bool m_enableOutput = false;         // DBMS_OUTPUT on before the running call
    bool m_transactionButtons = false;   // Commit and Rollback offered
    std::array<qlonglong, 5> m_statsBefore{};
    // The held macro key.
    TMacroKeyState m_macroKeys;
};

} // namespace tavo::workbench
