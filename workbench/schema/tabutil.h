#pragma once
// TfmtableUtil: row counts and last changes of an owner's tables, and the
// rows of all tables of the business schemas.
#include "workbench/frame/maincontext.h"

#include <QMainWindow>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tavo::workbench {

class TfmtableUtil : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfmtableUtil(TMainContext &main, QWidget *parent = nullptr);

    QLineEdit *edOwner = nullptr, *edTable = nullptr, *edRecc = nullptr;
    QPushButton *btRefresh = nullptr, *btExit = nullptr, *btVseh = nullptr;
    QTabWidget *pcPages = nullptr;
    QWidget *tsReccounts = nullptr, *tsLastUpdates = nullptr;
    QPlainTextEdit *meReccounts = nullptr, *meLastUpdates = nullptr;
    QString errNumber;

    void btRefreshClick();
    void reccounts();
    void lastUpdates();
    void btVsehClick();
    // A count line: the name, three tabs and the count in 10 characters.
    static QString countLine(const QString &table, qlonglong count);

private:
    TMainContext &m_main;
};

} // namespace tavo::workbench
