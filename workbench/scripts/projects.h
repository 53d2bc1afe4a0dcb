#pragma once
// TfmProject: the PL/SQL source files of one project (TAVO_UTIL.TAVO_PL),
// with the folder aliases of the project DIRECTORY that keep a project
// portable between machines. It adds files from disk, removes rows, opens a
// file in the editor (compiled or not), compiles the whole project in order,
// searches the files for a text and opens the script generator and the
// error, grant and version tools.
#include "workbench/frame/maincontext.h"

#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QString>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
class TOracleFieldMapper;
class TOracleQuery;
} // namespace tavo::ora

namespace tavo::workbench {

class TfmProject : public QMainWindow
{
    Q_OBJECT
public:
    // Rows at this position or further from zero are neither compiled nor
    // put into scripts.
    static constexpr int kMaxPosition = 100;
    // Failures after which "Compile All Scripts" stops.
    static constexpr int kMaxFailures = 6;
    static constexpr int kDirectoryPosition = -1000;
    static inline const QString kDirectory = QStringLiteral("DIRECTORY");
    static inline const QString kDrive = QStringLiteral("#DRIVE");

    explicit TfmProject(TMainContext &main, QWidget *parent = nullptr);
    ~TfmProject() override;

    // The menu's command: the form shown without blocking; it frees itself
    // when closed.
    static TfmProject *open(TMainContext &main);

    // --- controls
    QLabel *laProject = nullptr, *laType = nullptr, *laName = nullptr, *laSearch = nullptr;
    QComboBox *cbActiveProject = nullptr, *cbType = nullptr;
    QLineEdit *edName = nullptr, *edSearch = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QTableView *dbgProject = nullptr;
    QMenu *pmProject = nullptr;
    QAction *miFindPath = nullptr;
    QPlainTextEdit *meComment = nullptr, *meFileCont = nullptr;
    QToolButton *tbInsert = nullptr, *tbDelete = nullptr, *tbCompile = nullptr, *btCompileAll = nullptr,
                *tbEdit = nullptr, *tbErrors = nullptr, *tbGenerate = nullptr, *tbGrants = nullptr,
                *tbCheckVersion = nullptr, *tbExit = nullptr;

    // --- fields
    QString activeFile;
    bool nadaljuj = false;
    QString nizActiveProject, nizActiveType, nizDefine, nizChooseType, nizEdit;
    // The aliases of the project DIRECTORY (upper case) and the drive text
    // that replaces a leading "#DRIVE" in their paths.
    QList<QPair<QString, QString>> dirBuf;
    QString dirDrive;
    int dirStevec() const { return int(dirBuf.size()); }

    std::unique_ptr<ora::TOracleDataSet> quTAVO_PL;

    // --- folders
    void loadAliases();
    // The real folder of a stored folder: the path of its alias, else the
    // folder upper-cased.
    QString pretvoriDirektorij(const QString &folder) const;
    // The stored form of a real folder: the alias whose path is that folder
    // (compared on this machine's form of both, ignoring case), else the
    // folder upper-cased.
    QString prenosniDirektorij(const QString &folder) const;
    // 1-based position of the last folder separator in niz, -1 without one.
    static int desnaPozicija(const QString &niz);
    // The file of the current row as stored ("folder\NAME.SQL"), and where
    // it is on this machine.
    QString fileOfCurrentRow() const;
    static QString localFile(const QString &file);
    // The file's text (Windows-1250); false after telling which file could
    // not be read.
    static bool readFile(const QString &file, QString *text);

    // --- events
    void cbActiveProjectChange();
    void cbTypeChange();
    void edNameChange();
    void reopen();
    void dbgProjectCellClick();
    void tbInsertClick();
    void tbDeleteClick();
    void miFindPathClick();
    // Opens the current row's file in a new editor, compiled at once when
    // compile is set.
    void openInEditor(bool compile);
    void btCompileAllClick();
    void BitBtn1Click();
    void tbGenerateClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void setTexts();
    bool inDirectory() const;
    // Sends the cached changes and commits; the server's refusal is shown
    // and the changes stay pending.
    void applyWithCommit();
    void newRecord();
    void updateRecord();

    TMainContext &m_main;
    std::unique_ptr<ora::TOracleQuery> quDyn, quDir, quProjects;
    ora::TOracleDataModel *projectModel = nullptr;
    ora::TOracleFieldMapper *mapper = nullptr;
    // While a batch of rows is inserted, one apply follows the batch.
    bool m_batch = false;
};

} // namespace tavo::workbench
