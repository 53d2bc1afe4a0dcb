#pragma once
// TfmplSQLStru: the stored procedures, functions, packages, package bodies
// and triggers of one owner in a tree, filtered by name and by a text of
// their source; the source of the one clicked, saved to a file or handed to
// the PL/SQL editor as a CREATE OR REPLACE text ready to compile.
#include "workbench/frame/maincontext.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavo::ora {
class TOracleQuery;
}

namespace tavo::workbench {

class TfmEditPL;

class TfmplSQLStru : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfmplSQLStru(TMainContext &main, QWidget *parent = nullptr);
    ~TfmplSQLStru() override;

    // A new browser, named "fmplSQLStru_<n>", shown without blocking.
    static TfmplSQLStru *open(TMainContext &main);

    QComboBox *cbUpor = nullptr;
    QLineEdit *edObjekt = nullptr, *edFilter = nullptr;
    QPushButton *btRefresh = nullptr, *btExit = nullptr;
    QTreeWidget *tvSQL = nullptr;
    QTreeWidgetItem *tnProc = nullptr, *tnFunc = nullptr, *tnpack = nullptr, *tnPackB = nullptr, *tnTrigger = nullptr;
    QPlainTextEdit *meSource = nullptr;
    QToolButton *spButton = nullptr, *SpeedButton1 = nullptr;
    QStringList zacLista;

    void btRefreshClick();
    void tvSQLClick(QTreeWidgetItem *node);
    void spButtonClick();
    // The editor opened with the source (null when there is none).
    TfmEditPL *SpeedButton1Click();
    // The first line as the editor gets it: CREATE OR REPLACE, the type
    // word(s), the owner and the rest, upper-cased but for the owner.
    static QString createLine(const QString &first, const QString &owner);

private:
    TMainContext &m_main;
    std::unique_ptr<ora::TOracleQuery> quObjekti, quSource, quTrigger;
};

} // namespace tavo::workbench
