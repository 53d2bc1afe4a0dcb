#pragma once
// TfmSQLPart: the script sheet. It holds several statements separated by
// lines that begin with "/" and runs them one at a time (the one at the caret
// or a selection) or all from the caret on, in the GUI thread on the main
// session. The command interpreter drives it unattended: it loads a script,
// runs it whole, writes the result memo to a file and closes itself.
#include "workbench/frame/maincontext.h"
#include "workbench/shared/formdecls.h"

#include <QMainWindow>
#include <QString>

#include <memory>

namespace tavo::workbench {

// The statements of a script, over its text with CR LF line ends. Places are
// counted from 1; a caret is the number of characters in front of it (so the
// character right after a caret c is at place c + 1).
namespace scriptsheet {

// The separator next to a place, walking backwards (direction < 0) or
// forwards: backwards, the place after the slash of the nearest CR LF "/"
// ending at or before it (0 at the start of the text); forwards, the place of
// that LF (the length plus one past the end).
int findSeparator(const QString &text, int position, int direction);

// A piece of the text as characters from start (0-based), length long.
struct TSpan
{
    int start = 0;
    int length = 0;
};

// The statement around the caret: from the text after the separator before it
// (a separator line itself belongs to the statement after it) up to the line
// break in front of the next separator. It keeps its leading line break and
// ends with the CR of that line break.
TSpan statementAt(const QString &text, int caret);

// Where one step puts the caret: forwards, right after the slash of the next
// separator; backwards, in front of the line break of the previous one.
// Clamped to the text.
int stepCaret(const QString &text, int caret, int direction);

// What runs: a selection of at least kMinSelection characters as it is,
// otherwise the statement around the caret; left-trimmed, and a trailing CR
// (the sheet's own selection ends with one) dropped.
constexpr int kMinSelection = 18;
QString statementText(const QString &text, int caret, int selectionStart, int selectionLength);

// Caret conversions: QScintilla counts UTF-8 bytes, the script characters.
int charsOfBytes(const QString &text, int bytes);
int bytesOfChars(const QString &text, int chars);

} // namespace scriptsheet

class TfmSQLPart : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfmSQLPart(TMainContext &main, QWidget *parent = nullptr);
    ~TfmSQLPart() override;

    // The main window's script command: a new sheet shown without blocking;
    // it frees itself when closed.
    static TfmSQLPart *open(TMainContext &main);
    // The command interpreter's IZVEDISQL: a sheet in unattended mode on the
    // script file, shown modally until it has written the result file and
    // closed itself.
    static void runUnattended(TMainContext &main, const QString &scriptFile, const QString &resultFile);
    // Shows the sheet modally and returns once it has closed (and is freed).
    void showModal();

    // --- public fields
    bool pAuto = false;
    QString pFile;
    QString pShraniFile;
    bool lIzvediVse = false;
    int lLastPoz = -1;
    QString currentFile;
    QString nizClear, nizCommit, nizEnd;

    // --- controls
    QsciScintilla *mePart = nullptr;
    QWidget *paStrip = nullptr;
    QToolButton *spExe = nullptr, *spBack = nullptr, *spNext = nullptr, *spEdit = nullptr,
                *spClearMemo = nullptr, *spAll = nullptr;
    QStackedWidget *pcPart = nullptr;
    QWidget *tabResult = nullptr, *tabMemo = nullptr;
    QTableView *dgResult = nullptr;
    QToolButton *spShraniVText = nullptr;
    QPlainTextEdit *MeResult = nullptr;
    QPushButton *btCommit = nullptr, *btRollback = nullptr;
    ora::TOracleNavigator *oNavigator = nullptr;
    QMenu *mmFile = nullptr;
    QAction *mmLoad = nullptr, *mmSaveAs = nullptr, *mmNew = nullptr, *mmExecute = nullptr, *mmExit = nullptr;
    QTimer *tiStart = nullptr;

    std::unique_ptr<ora::TOracleDataSet> quDyn;
    ora::TOracleDataModel *dataModel = nullptr;

    // --- texts and modes
    void setScriptSheetTexts();
    void setEditMode(bool on);
    bool editMode() const;

    // --- the statements
    void selectCurrentStatement();
    void executeCurrentStatement();
    // false during an execute-all run when the caret did not move.
    bool stepStatement(int direction);

    // --- commands
    void spExeClick();
    void spBackClick();
    void spNextClick();
    void spEditClick();
    void spClearMemoClick();
    void spAllClick();
    void spShraniVTextClick();
    void mmLoadClick();
    void mmSaveAsClick();
    void mmNewClick();
    void btCommitClick();
    void btRollbackClick();
    void tiStartTimer();
    void FormActivate();

    // The script (CR LF line ends) and setting it; the caret and selection in
    // characters.
    QString scriptText() const;
    void setScriptText(const QString &text);
    int caret() const;
    void setCaret(int chars);
    void selectChars(int start, int length);

    // The result memo as lines.
    QStringList resultLines() const;

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void addResult(const QString &text);
    void clearResult();
    void followTransaction();
    void setTransactionButtons(bool on);
    // Loads a file into the script; false (after the message) when it
    // cannot be read, leaving the script as it was.
    bool loadFile(const QString &path);
    void rememberFile(const QString &path);
    void navigatorClicked(int button);

    TMainContext &m_main;
    bool m_autoStarted = false;
    bool m_shown = false;
    bool m_running = false;
    bool m_closeAfterRun = false;
    int m_stepCaret = 0;   // where the last step put the caret
};

} // namespace tavo::workbench
