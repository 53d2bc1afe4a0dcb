#pragma once
// TfmRefresh: the table refresh generator. It writes a PL/SQL block (or a
// stored procedure) that brings a destination table in line with a source
// table by a unique key, shows it or runs it on a second session of its own
// in a worker thread while it follows the block's progress through the
// database pipe REFRESH on the main session; refresh script files run
// several such refreshes one after another.
#include "workbench/frame/maincontext.h"
#include "workbench/refresh/refreshgen.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMimeData;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace tavo::ora {
class TOracleQuery;
class TOracleSession;
} // namespace tavo::ora

namespace tavo::workbench {

class TfmRefresh : public QMainWindow
{
    Q_OBJECT
public:
    // Executes the form's block on its second session off the GUI thread and
    // hands the outcome back to the form by a queued call.
    class TExecSqlThread : public QThread
    {
    public:
        explicit TExecSqlThread(TfmRefresh *form);
        bool sqlNapaka = false;
        QString sqlErr;

    protected:
        void run() override;

    private:
        TfmRefresh *m_form;
    };

    // script: a refresh script run while the form is created (runSkripta).
    explicit TfmRefresh(TMainContext &main, const QString &script = {}, QWidget *parent = nullptr);
    ~TfmRefresh() override;

    // The main window's command: a new form, shown without blocking.
    static TfmRefresh *open(TMainContext &main);
    // The interpreter's REFRESH: a new form that runs the script while it is
    // created, then shown without blocking.
    static TfmRefresh *openWithScript(TMainContext &main, const QString &script);

    // --- public fields
    QString runSkripta;
    bool SQLNapaka = false;
    QString SQLErr;
    bool commitStat = false;
    bool runScript = false;
    // The lines of the script being run.
    QStringList Skripte;

    // --- controls
    QTabWidget *pcRefresh = nullptr;
    QWidget *tsRefresh = nullptr, *tsOptions = nullptr, *tsErrors = nullptr, *tsSQLBlock = nullptr,
            *tsScriptErrors = nullptr, *tsHelp = nullptr;
    QComboBox *cbUserSource = nullptr, *cbTableSource = nullptr, *cbDBLDest = nullptr, *cbUserDest = nullptr,
              *cbTableDest = nullptr, *cbSeqName = nullptr;
    QListWidget *lbUnique = nullptr, *lbDestColType = nullptr;
    QTableWidget *sgSelCol = nullptr;
    QCheckBox *cbUpdate = nullptr, *cbDelete = nullptr, *cbPipe = nullptr, *cbSequence = nullptr, *cbProc = nullptr,
              *cbErrorON = nullptr;
    QWidget *paSequence = nullptr;
    QLineEdit *edSeqField = nullptr, *edProcedure = nullptr;
    QLabel *laStatus = nullptr, *laCounter = nullptr, *laUpdated = nullptr, *laInserted = nullptr, *laDeleted = nullptr;
    QPlainTextEdit *meErr = nullptr, *meBlock = nullptr, *meScriptErr = nullptr, *meHelp = nullptr;
    QPushButton *btRefresh = nullptr, *btSkript = nullptr, *btRunSkript = nullptr, *btCommit = nullptr,
                *btRollback = nullptr, *btExit = nullptr;
    QTimer *tmColumns = nullptr;

    // --- sessions and datasets
    std::unique_ptr<ora::TOracleSession> osOracleThread;
    std::unique_ptr<ora::TOracleQuery> quUser, quTabele, quCol, quPKeyColumn, quLinks, quSequence, quDyn, spReadPipe;

    // --- generation
    // The choices the controls hold, with the pipe as given.
    refreshgen::Choices choices(bool pipe) const;
    // Checks and writes the block; with run, runs it. False (after the
    // messages) when nothing was generated.
    bool buildRefreshParts(bool pipe, bool run);
    void writeRefreshBlock(const QStringList &lines, bool run);
    void btRefreshClick();
    void btSkriptClick();

    // --- run
    void runRefreshSQL();
    void readRefreshPipe();
    void showPipeMessage(const QString &text);
    void showRefreshError(const QString &text);
    void setRefreshButtons();
    void clearCounters();
    void btCommitClick();
    void btRollbackClick();
    // A run is in progress: starts, scripts and closing are refused.
    bool running() const { return m_thread != nullptr; }

    // --- inputs
    void loadColumns();
    void cbUserSourceChange();
    void cbTableSourceChange();
    void cbDBLDestChange();
    void cbUserDestChange();
    void cbTableDestExit();
    void sgSelColClick(int row, int column);
    void lbUniqueDblClick();
    void cbSequenceClick();
    void cbProcClick();
    // What a drag of a grid row carries; the key list and the field box
    // accept only this.
    QMimeData *columnDragData(int row) const;

    // --- scripts
    void btRunSkriptClick();
    void runRefreshScript(const QString &fileName);

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void prepareSecondSession();
    QString readPipeOnce();
    // Loads the columns now when their timer is still running, or, in a
    // script section, when the source table changed since they were loaded
    // (a section works on its own table's columns).
    void ensureColumns();
    void markField(const QString &name);
    void setUniqueList(const QStringList &entries);
    void runScriptSection();
    // Stops a run at the program's end: the block is broken off, the worker
    // waited for.
    void breakRun();
    void setRunControls(bool on);

    TMainContext &m_main;
    TExecSqlThread *m_thread = nullptr;
    bool m_workerDone = false;
    bool m_stop = false;
    bool m_closeAfterRun = false;
    QString m_columnsOf;
    // The current script section's UNIQUE and FIELDS values, applied again
    // when its own table's columns are loaded after them.
    bool m_inSection = false;
    QStringList m_sectionUnique, m_sectionFields;
    bool m_sectionHasUnique = false;
};

} // namespace tavo::workbench
