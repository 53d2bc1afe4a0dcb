#pragma once
// TfmTavoLog: the business application's log file of a month, asked from
// the server piece after piece, split into records (a header line and its
// description), listed and saved as text.
#include "oracle/oraclequery.h"
#include "workbench/frame/maincontext.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace tavo::utilities {

class TStringGridModel;

class TfmTavoLog : public QDialog
{
    Q_OBJECT
public:
    explicit TfmTavoLog(workbench::TMainContext &main, QWidget *parent = nullptr);
    // A new form shown without blocking; it frees itself when closed.
    static TfmTavoLog *open(workbench::TMainContext &main);
    // The SHOWLOG command: kind set, automatic mode, shown modally.
    static void runAutomatic(workbench::TMainContext &main, const QString &kind);

    workbench::TMainContext &main;
    bool autoStart = false;
    QString nizDecrease;
    // Description of each record row (index = grid row; 0 unused). The list
    // grows with the records: nothing is cut.
    QStringList aOpisi;
    int lnOpisi = 1;

    QComboBox *cbKind = nullptr;
    QLineEdit *edYear = nullptr, *edMonth = nullptr, *edFilter = nullptr, *edTraja = nullptr;
    QPushButton *btRefresh = nullptr, *btSave = nullptr, *btExit = nullptr;
    QPlainTextEdit *Memo1 = nullptr, *meOpis = nullptr;
    QTableView *sgPrikaz = nullptr;
    TStringGridModel *prikaz = nullptr;
    ora::TOracleQuery quBeri;

    void FormCreate();
    void FormActivate();
    void btRefreshClick();
    void sgPrikazClick();
    void btSaveClick();
    void edTrajaExit();
    void btExitClick();

protected:
    bool event(QEvent *e) override;

private:
    bool m_activated = false;
};

} // namespace tavo::utilities
