#pragma once
// TfmValiStru: the server's structure validation (ANALYZE TABLE ... VALIDATE
// STRUCTURE) of one table or of every table of an owner whose name begins with
// a filter, one after the other, with the errors listed. Shared by tavo_sql and
// TAVO_MON; the host program describes itself in TValiStruHost.
#include "common/hostprogram.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
class TOracleQuery;
class TOracleSession;
} // namespace tavo::ora

namespace tavo::common {

struct TValiStruHost
{
    Program program = Program::Workbench;
    ora::TOracleSession *session = nullptr;
    QString language;       // "SLO": Slovenian captions (TAVO_MON always speaks Slovenian)
    QString defaultOwner;   // the owner box's first text
    std::function<void()> openRepair;   // opens the table repair form; none: the button is disabled
};

class TfmValiStru : public QWidget
{
    Q_OBJECT
public:
    // tavo_sql prepares its INVALID_ROWS first (emptied, or created when it
    // cannot be emptied); when both fail no form is made and the server's
    // error (ora::EOracleError) goes to the caller.
    static TfmValiStru *create(const TValiStruHost &host, QWidget *parent = nullptr);
    ~TfmValiStru() override;

    bool pAuto = false;
    bool pKonec = false;
    QString nizKonec;

    QLineEdit *edUser = nullptr, *edTabFilter = nullptr;
    QPushButton *btRefresh = nullptr, *btExit = nullptr, *btRepair = nullptr;
    QWidget *paTables = nullptr, *paButtons = nullptr;
    QTableView *dbgTables = nullptr;
    QLabel *laAnalTable = nullptr;
    QCheckBox *cbCascade = nullptr;
    QPushButton *btAnalSelected = nullptr, *btAnalAll = nullptr, *btStop = nullptr;
    QPlainTextEdit *meNapake = nullptr;
    QTimer *tiStart = nullptr;
    ora::TOracleDataSet *quTables = nullptr, *quNapake = nullptr;
    ora::TOracleQuery *quDyn = nullptr;

    void btRefreshClick();
    void btAnalSelectedClick();
    void btAnalAllClick();
    void btStopClick() { pKonec = true; }
    void tiStartTimer();
    // The statement that validates one table of the owner box's owner.
    QString validateStatement(const QString &table) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit TfmValiStru(const TValiStruHost &host, QWidget *parent);
    bool slovenian() const;
    // Validates one table; false when the form was closed meanwhile.
    bool validate(const QString &table);
    void finish();
    void showTables();

    TValiStruHost m_host;
    ora::TOracleDataModel *m_model = nullptr;
    bool m_closed = false;
};

} // namespace tavo::common
