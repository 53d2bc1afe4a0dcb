#pragma once
// The statistics chooser: every instance statistic in a multi-select list, those
// of the current statistics list file selected; saves the selection with a
// comment as a statistics list file, or loads one. The performance monitor opens
// it modally and reads the current file again afterwards.
#include "monitor/frame/monitorcontext.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace tavo::ora {
class TOracleQuery;
} // namespace tavo::ora

namespace tavo::monitor {

class TfmPerfSistem;

class TfmChooseStat : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kDesignCaption = QStringLiteral("fmChooseStat");

    TfmChooseStat(MonitorContext &fmMonitor, TfmPerfSistem &fmPerfSistem, QWidget *parent = nullptr);

    // Lists the statistics and selects those of the current file; throws the
    // access layer's error when they cannot be read.
    void FormCreate();
    // Selects the entries of a statistics list file, and takes its comment.
    void selectFromList(const QString &fileDir, const QString &fileName);

    QListWidget *lbStat;
    QLineEdit *edComment;
    QPushButton *btSave;
    QPushButton *btLoad;
    QPushButton *btClose;
    ora::TOracleQuery *quStat;

public slots:
    void btSaveClick();
    void btLoadClick();

private:
    MonitorContext &m_fmMonitor;
    TfmPerfSistem &m_fmPerfSistem;
};

} // namespace tavo::monitor
