#pragma once
// TfmCheckVersion: the version markers ("TAVO_VERSION" ... 'Vnn.nn') of an
// owner's stored units against a version file: compares them, writes a new
// file from the database, or lists them. The interpreter's VERSION runs the
// comparison unattended and reads VersionOK.
#include "workbench/frame/maincontext.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace tavo::ora {
class TOracleQuery;
}

namespace tavo::workbench {

namespace versionfile {

// One line of a version file: type, name, version, timestamp, split at the
// first four "#", each part cut to 100 characters; missing parts are empty.
struct TLine
{
    QString type, name, version, timestamp;
};
TLine parseLine(const QString &line);
QString formatLine(const QString &type, const QString &name, const QString &version, const QString &timestamp);
// Whether type is in the comma-separated list.
bool typeListed(const QString &list, const QString &type);
// The marker of a source line: six characters from the V of the first "'V",
// else the line's first six.
QString sourceMarker(const QString &line);
// The marker of a trigger body: within the 50 characters from the first
// TAVO_VERSION, six from the V of the first "'V"; empty without one.
QString triggerMarker(const QString &body);

} // namespace versionfile

class TfmCheckVersion : public QMainWindow
{
    Q_OBJECT
public:
    static inline const QString kDefaultTypes = QStringLiteral("PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER");
    static inline const QString kNoVersion = QStringLiteral("      ");

    struct TEntry
    {
        QString type, name, version, state, timestamp;
    };

    explicit TfmCheckVersion(TMainContext &main, QWidget *parent = nullptr);
    ~TfmCheckVersion() override;

    // The menu's command: shown without blocking.
    static TfmCheckVersion *open(TMainContext &main);
    // The interpreter's VERSION: automatic mode, shown modally until closed.
    static void runAutomatic(TMainContext &main, const QString &file, const QString &owner, const QString &objects);
    void showModal();

    // --- public fields
    QString pUser, pFile, pObjects;
    bool pAuto = false;
    bool vseOK = false;
    bool firstTime = true;
    // The version table of the last operation.
    std::vector<TEntry> aVerzije;

    // --- texts
    QString nizPreparing, nizNotExist, nizCreating, nizPrepared, nizEqual, nizSure;
    // No version file named (in English unless the language is Slovenian).
    QString nizNoFile;

    // --- controls
    QLineEdit *edOwner = nullptr, *edVerFile = nullptr, *edType = nullptr;
    QPushButton *btStart = nullptr, *btCrVerFile = nullptr, *brShowVersion = nullptr, *btExit = nullptr;
    QCheckBox *cbTimestamp = nullptr;
    QLabel *laStat = nullptr;
    QTableWidget *sgRes = nullptr;
    QTimer *tiEnd = nullptr;

    std::unique_ptr<ora::TOracleQuery> quObjekti, quVerObjekti, quVerTrigger;

    void setVersionTexts();
    void FormActivate();
    // Builds the version table; false (after the message) when the
    // dictionary cannot be read.
    bool buildVersionTable();
    // Compares with the file; true when there was no difference.
    bool btStartClick();
    // Whether a version file is named; says so when not.
    bool fileNamed();
    void btCrVerFileClick();
    void brShowVersionClick();

    // The result rows shown (four columns each).
    QList<QStringList> resultRows() const;

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void buildForm();
    void resetGrid();
    void addResult(const QStringList &row);
    QString typeList() const;
    QString filePath() const;

    TMainContext &m_main;
    bool m_shown = false;
};

} // namespace tavo::workbench
