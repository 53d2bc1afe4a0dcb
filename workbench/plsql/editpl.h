#pragma once
// TfmEditPL: the workbench's editor of SQL and PL/SQL source files. One file
// at a time, the last 25 files remembered, stored templates, table structures,
// the closing twin of a block keyword, a second file to copy from, and the
// compile of the whole text against the main session with its errors placed
// on their editor lines.
#include "workbench/shared/macrokeys.h"
#include "workbench/frame/maincontext.h"
#include "workbench/shared/formdecls.h"

#include <QDateTime>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tavo::workbench {

class TfmEditPL : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int kMaxHistory = 25;
    static constexpr int kMaxErrors = 100;

    explicit TfmEditPL(TMainContext &main, QWidget *parent = nullptr);
    ~TfmEditPL() override;

    // A new editor, named "fmEditPL_<n>", shown without blocking; it frees
    // itself when closed.
    static TfmEditPL *open(TMainContext &main);

    // --- controls
    QToolButton *spLoad = nullptr, *spNew = nullptr, *spSave = nullptr, *spSaveAs = nullptr, *spFindEQ = nullptr,
                *spCompile = nullptr, *spErrors = nullptr, *spDataBase = nullptr, *spExit = nullptr;
    QLineEdit *edStatus = nullptr;
    QCheckBox *cbTranslate = nullptr;
    QsciScintilla *mePLSQL = nullptr;
    QStatusBar *sbEdit = nullptr;
    QLabel *sbLine = nullptr, *sbFile = nullptr;
    QListWidget *lbHistFile = nullptr;
    QAction *miHistFileDelete = nullptr;
    // Error pane.
    QWidget *paError = nullptr;
    QPlainTextEdit *meError = nullptr;
    QLabel *laError = nullptr, *laStErr = nullptr, *laAllErr = nullptr;
    QToolButton *spbNazaj = nullptr, *spbNaprej = nullptr, *spDebug = nullptr;
    QPushButton *btErrCodeNr = nullptr, *btCloseErrorScreen = nullptr;
    // Tools panel.
    QWidget *paTools = nullptr;
    QStackedWidget *pcTools = nullptr;
    QWidget *tsStructure = nullptr, *tsTemplate = nullptr, *tsFile = nullptr;
    QToolButton *spUtilStructure = nullptr, *spUtilTemplate = nullptr, *spUtilFile = nullptr, *spUtilBack = nullptr;
    QComboBox *lcbUsers = nullptr, *lcbTables = nullptr;
    QToolButton *spInsert = nullptr;
    QTableWidget *sgColumns = nullptr;
    QPushButton *btConstraints = nullptr, *btRef = nullptr;
    QLineEdit *edTemplate = nullptr, *edDesc = nullptr;
    QPushButton *btFindTpl = nullptr;
    QTableView *dbgTemplate = nullptr;
    QPlainTextEdit *meTemplate = nullptr;
    QPushButton *btNew = nullptr, *btUpdate = nullptr, *btCopy = nullptr, *btCancel = nullptr, *btSaveTemplate = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QsciScintilla *meCompare = nullptr;
    QStatusBar *sbCompare = nullptr;
    QLabel *sbCompareFile = nullptr, *sbCompareLine = nullptr;

    // --- state
    QString CurrentFile, currFName;
    QStringList currCont;   // the lines at the last load or save
    struct THistEntry
    {
        QString name, folder, stamp;
    };
    QList<THistEntry> aDatoteke;
    int SirinaLeft = 480, SirinaAll = 620, pozicijaLeft = 0;
    QString lastnik;
    struct TNapaka
    {
        QString object;
        int line = 0, position = 0;
        QString text;
    };
    QList<TNapaka> ListaNapak;
    int stNapak = 0, trenutnaNapaka = 1;
    bool AutoCompile = false;
    // The macro menu of the editor pane, and the clock of the held macro keys.
    QMenu *pmMacros = nullptr;
    std::function<QDateTime()> macroClock = [] { return QDateTime::currentDateTime(); };
    // Where the translated text of a failed compile with cbTranslate goes:
    // this file in the working folder.
    static inline const QString kTranslatedFile = QStringLiteral("editpl_zamenjave.sql");
    QString nizNoActive, nizLine, nizFile, neObstaja, nizVTrans, nizSaveChanges;

    // --- files
    bool naloziFile(const QString &imeF);
    bool OpenFile();
    void spLoadClick();
    void spNewClick();
    // False when nothing was written (no current file, or the write failed).
    bool spSaveClick();
    bool spSaveAsClick();
    void lbHistFileDblClick(int index);
    void miHistFileDeleteClick();
    // The editor text as lines, and setting it (CR LF line ends).
    QStringList editorLines() const;
    QString editorText() const;
    void setEditorText(const QString &text);
    // Inserts text at the caret: a CR is a line break, a NUL ends it.
    void insertAtCaret(const QString &text);

    // --- recent files (PL_SQL.INI, section EDITPL)
    static QString historyFile();
    void readHistory();
    void writeHistory();
    void sortHistory();
    void addToHistory(const QString &name, const QString &folder);
    // A value "name/folder/stamp": the name up to the first "/", the stamp
    // after the last, the folder between; false for a value without both.
    static bool parseHistoryValue(const QString &value, THistEntry *entry);
    // The folder and name joined by one separator.
    static QString joinPath(const QString &folder, const QString &name);
    static QString stampNow();

    // --- block twin finder
    // From just after the selection (line, index) on, the keyword closing
    // the block that word opens: its line, index and length; false when the
    // word is not one that opens a block or the text ends first.
    static bool findTwin(const QStringList &lines, int line, int index, const QString &word, int *foundLine,
                         int *foundIndex, int *length);
    void spFindEQClick();

    // --- compile
    struct TBlock
    {
        QString text;        // the non-blank lines, CR LF ended
        int offset = 0;      // non-blank editor lines before the block
        int triggerHeader = 0;
        int lines = 0;       // non-blank lines of the block
    };
    // The blocks between lines holding "/" in column 1 (not "/*").
    static QList<TBlock> cutBlocks(const QStringList &lines);
    // The owner named in the first two lines (the last word before the
    // first "."), else def.
    static QString ownerOf(const QStringList &lines, const QString &def);
    void spCompileClick();
    void showError(int delta);
    // The unit a CREATE statement makes (upper case unless quoted); empty
    // for any other statement.
    static QString unitName(const QString &block);
    // The text of a failed execution's message box.
    static QString exceptionText(int code, const QString &message);

    // --- tools panel
    void spDataBaseClick();
    void lcbUsersChosen();
    void lcbTablesChosen();
    void spInsertClick();
    void btFindTplClick();
    void btNewClick();
    void btUpdateClick();
    void btCancelClick();
    void btSaveTemplateClick();
    void btCopyClick();

signals:
    // The editor has closed (the projects form waits for it).
    void nadaljuj();
    // A compile has ended ("OK" or "NOK" in edStatus).
    void compileFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildForm();
    void setTexts();
    void takeSnapshot();
    bool askToSave();
    bool writeTo(const QString &file);
    void refreshCaption();
    void updateStatus();
    void readBlockErrors(int triggerHeader, const QDateTime &since, int offset);
    void templateBrowseState();

    TMainContext &m_main;
    std::unique_ptr<ora::TOracleQuery> quDyn, quCas, quErrors, quTables, quColumns, quTplSave;
    std::unique_ptr<ora::TOracleDataSet> quTemplate;
    ora::TOracleDataModel *templateModel = nullptr;
    bool m_closing = false;
    TMacroKeyState m_macroKeys;
    // The unit the block being compiled makes: errors of other units
    // compiled in the same second are not its errors.
    QString m_blockObject;
};

} // namespace tavo::workbench
