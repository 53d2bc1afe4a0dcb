#pragma once
// TfmScript: the script runner. A script file is stored statement by
// statement in TAVO_UTIL.TAVO_EXS (its directives decided on the way), then
// executed row by row, each outcome written back to its row; the form also
// keeps the rows (status, text, deletes), searches them and counts them per
// script. Everything runs on the main session; a statement may run in a
// worker thread while the form waits.
#include "workbench/frame/maincontext.h"
#include "workbench/shared/formdecls.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

namespace tavo::workbench {

class TfmScript : public QMainWindow
{
    Q_OBJECT
public:
    // Runs one statement of the form on the main session off the GUI thread
    // and hands the outcome back to the form by a queued call.
    class TExecSqlThread : public QThread
    {
    public:
        TExecSqlThread(TfmScript *form, const QString &statement);
        QString threadSQLErr;
        bool threadsqlNapaka = false;

    protected:
        void run() override;

    private:
        TfmScript *m_form;
        std::unique_ptr<ora::TOracleQuery> m_query;
    };

    explicit TfmScript(TMainContext &main, QWidget *parent = nullptr);
    ~TfmScript() override;

    // The main window's command: a new form, shown without blocking.
    static TfmScript *open(TMainContext &main);
    // The interpreter's SCRIPT: automatic mode on the script name and folder,
    // shown modally until the form has closed.
    static void runAutomatic(TMainContext &main, const QString &script, const QString &folder);
    void showModal();

    // --- public fields
    bool p_auto = false;
    bool p_napaka = false;
    bool konec = false;
    bool threadNadaljuj = true;
    bool threadsqlNapaka = false;
    QString threadSQLErr;
    QString zadnjaSkripta;
    QString p_zadVnosFilterSkripta;
    bool p_owner = false;
    bool p_scriptDateOwner = false;
    bool brezVprasanja = false;
    QString tekocaScr;
    // The declared variables of the store running.
    int p_stVar = 0;
    static constexpr int kMaxVariables = 20;
    QStringList p_aImeVar, p_aVredVar;
    // The file the script was loaded from (empty: none).
    QString currentFile;

    // --- controls
    QStackedWidget *pcScript = nullptr;
    QWidget *tabEmpty = nullptr, *tabOpenFile = nullptr, *tabExec = nullptr, *TabDeleteMore = nullptr,
            *TabSearch = nullptr, *tabStat = nullptr;
    QWidget *paHeader = nullptr;
    QComboBox *cbAllScripts = nullptr, *cbStat = nullptr;
    QLineEdit *edFilter = nullptr, *edNapaka = nullptr;
    QToolButton *spFltScript = nullptr;
    QToolButton *tbOpenF = nullptr, *tbExecute = nullptr, *tbSearch = nullptr, *tbStat = nullptr, *tbLargeRB = nullptr,
                *tbErrors = nullptr, *tbDeleteMore = nullptr, *tbExit = nullptr;
    QLabel *laLastVer = nullptr, *laLargeRB = nullptr;
    // open-file page
    QLineEdit *edSkripta = nullptr, *edDir = nullptr;
    QPlainTextEdit *meVse = nullptr;
    QPushButton *btOpenFile = nullptr, *btScriptPut = nullptr, *btSaveScript = nullptr;
    // execution page
    QTableView *dbgSkripte = nullptr;
    QToolButton *spExecOne = nullptr, *spExecAllScript = nullptr, *spDelete = nullptr, *spDeleteAll = nullptr,
                *sbNeizvedeno = nullptr;
    QCheckBox *cbStopOnError = nullptr, *cbThread = nullptr, *cbMess = nullptr;
    QPushButton *btStop = nullptr, *btCommit = nullptr, *btRollback = nullptr;
    QComboBox *cbShowType = nullptr;
    QWidget *paStat = nullptr;
    QLabel *laCurrent = nullptr, *laToExecute = nullptr, *laScriptNumber = nullptr, *laErrors = nullptr;
    QPlainTextEdit *meTekocaSkripta = nullptr, *meLong = nullptr, *meErr = nullptr;
    // deletion page
    QListWidget *lbSkripte = nullptr;
    QPushButton *btDelete = nullptr;
    // search page
    QTableView *dbgSearch = nullptr;
    QPlainTextEdit *meFindCont = nullptr, *meFindErr = nullptr;
    QLineEdit *edFindScript = nullptr, *edFindFlt = nullptr, *edFindErr = nullptr;
    QComboBox *cbFIndStat = nullptr;
    QPushButton *btFind = nullptr;
    // statistics page
    QTableWidget *sgStat = nullptr;
    QLineEdit *edStatScript = nullptr;
    QCheckBox *cbN = nullptr, *cbE = nullptr, *cbD = nullptr;
    QPushButton *btStatRefresh = nullptr, *btShowScript = nullptr;
    QTimer *tiClose = nullptr;

    // --- datasets (main session)
    std::unique_ptr<ora::TOracleDataSet> quSkripte, quFind;
    std::unique_ptr<ora::TOracleQuery> quDyn, quCount, quInsEXS, quAllScripts, quFltScripts, quStevecUkazov, quStat,
        quAllFK, quTmp;
    ora::TOracleDataModel *dataSkripte = nullptr, *dataFind = nullptr;

    // --- texts
    QString nizOK, nizNOK, nizOneOK, nizOneNOK, nizMissingFile, nizAll, nizEnterScript, nizNotEmpty, nizRecords,
        nizNoFile, nizErrAdding, nizNotExecuted, nizDeletePermanent, nizNoChosen, nizDeleteChosen, nizNoScript;
    QStringList typeItems() const;
    void setScriptTexts();

    // --- Part: storing
    void btOpenFileClick();
    void btSaveScriptClick();
    void btScriptPutClick();
    // Stores the memo's script under the name in edSkripta; false when it
    // stopped on an error.
    bool shraniVTabelo();
    // The statement text of the current row, whole.
    QString napolniSkriptoIzTabele();
    // Runs the foreign keys of a table on or off; the server's messages of
    // the statements that failed (empty: all went through).
    QString enableDisable(bool enable, const QString &owner, const QString &table);

    // --- execution
    void btRefreshClick();
    void cbAllScriptsClick();
    void cbShowTypeChange();
    void spFltScriptClick();
    void spExecOneClick();
    void spExecAllScriptClick();
    bool ExecScript();
    void btStopClick();
    void btCommitClick();
    void btRollbackClick();
    void tbLargeRBClick();
    void fillScriptList();
    void FormActivate();

    // --- maintenance
    void spDeleteClick();
    void sbNeizvedenoClick();
    void meLongLeft();
    void spDeleteAllClick();
    void deleteKeyInScriptList();
    void tbDeleteMoreClick();
    void btDeleteClick();
    void tbSearchClick();
    void btFindClick();
    void dbgSearchDblClick();
    void tbStatClick();
    void btStatRefreshClick();
    void btShowScriptClick();

    void showPage(QWidget *page);
    // The rows listed: the status of the current one, or empty.
    QString currentStatus() const;

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TExecSqlThread;
    void buildForm();
    void threadDone(TExecSqlThread *thread);
    void showRowText();
    void showFoundRow();
    void gridView(bool on);
    void setRowControls(bool on);
    // Declares and sets the binds the listings share.
    void bindListing(ora::TOracleQuery &q, const QString &script, const QString &stat, bool owner);
    QString filterText() const;
    QString errorFilterText() const;
    void writeBack(const QString &status, const QString &error);
    bool loadScriptFile(const QString &path);
    void runAutomaticSequence();
    int countRows(const QString &script);
    QString runStatement(const QString &text, bool *ok);

    TMainContext &m_main;
    bool m_autoStarted = false;
    bool m_shown = false;
    TExecSqlThread *m_thread = nullptr;
    QMetaObject::Connection m_quitWait;   // the program waits for m_thread before it ends
    QEventLoop *m_wait = nullptr;
    QString m_shownKey;
};

} // namespace tavo::workbench
