#pragma once
// The database's files (data files, control files, redo log members) and two
// batch scripts written from them for the administrator to review and save:
// DB_VERIFY of every file, and a copy of every file to or from a backup folder.
// The form runs nothing.
#include "monitor/frame/monitorcontext.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
} // namespace tavo::ora

namespace tavo::monitor {

class TThemedDBGrid;

class TfmOraUsed : public QWidget
{
    Q_OBJECT
public:
    struct File
    {
        QString kind; // "DataFile", "ControlFile", "LogFile"
        QString path;
    };

    explicit TfmOraUsed(MonitorContext &fmMonitor, QWidget *parent = nullptr);

    // After the last "\" or "/", at most 20 characters.
    static QString shortName(const QString &path);
    // DB_VERIFY line of one file.
    static QString verifyLine(const QString &program, const File &file);
    // Copy lines of the files: save (path to DEST) or restore (DEST to path), the bare path
    // without DEST. Files with the same short name get "_2", "_3", ... before the extension,
    // alike in both directions.
    static QStringList copyLines(const QList<File> &files, const QString &dest, bool save);

    ora::TOracleDataSet *quFiles;
    ora::TOracleDataModel *dsFiles;
    QTabWidget *pcGlavni;
    TThemedDBGrid *dbgFiles;
    QPlainTextEdit *meFiles;
    QLineEdit *edDBV;
    QPushButton *btVerPripravi, *btVerShrani;
    QPlainTextEdit *meSave;
    QLineEdit *edDest;
    QCheckBox *cbSaveRest;
    QPushButton *btSavePripravi, *btSaveShrani;

public slots:
    void FormActivate();
    void btVerPripraviClick();
    void btSavePripraviClick();
    void btVerShraniClick();
    void btSaveShraniClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QList<File> files();
    void saveMemo(QPlainTextEdit *memo, const QString &suggested);

    MonitorContext &m_fmMonitor;
};

} // namespace tavo::monitor
