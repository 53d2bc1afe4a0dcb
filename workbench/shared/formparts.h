#pragma once
// Pieces the workbench's forms build alike: tool buttons, a grid showing a
// data set, the numbering of forms opened more than once, and the frame and
// transaction buttons the worksheet and the script sheet share.
#include "workbench/shared/formdecls.h"

#include <QString>

#include <functional>
#include <initializer_list>

class QAbstractItemView;
class QBoxLayout;
class QHBoxLayout;
class QMainWindow;
class QObject;
class QSplitter;
class QToolBar;
class QVBoxLayout;
class QWidget;

namespace tavo::workbench {

// A tool button named name, its text also its tool tip.
QToolButton *toolButton(QWidget *parent, const char *name, const char *text);
// The same, last on a layout of its parent.
QToolButton *toolButton(QWidget *parent, QBoxLayout *into, const char *name, const char *text);
// The same, on a tool bar.
QToolButton *toolBarButton(QToolBar *bar, const char *name, const char *text);

// A page of parent named name with a margin-less column for its contents.
QVBoxLayout *columnPage(QWidget *parent, QWidget *&page, const char *name);

// A page holding one fixed-width, unwrapped memo; the page's column is
// returned for what else the page shows.
QVBoxLayout *memoPage(QWidget *parent, QWidget *&page, QPlainTextEdit *&memo, const char *pageName,
                      const char *memoName);

// The rows of dataSet in view, whose current row follows the data set's. The
// model follows the view before it gets the data set, as the forms' grids
// always have.
ora::TOracleDataModel *showInGrid(QAbstractItemView *view, ora::TOracleDataSet *dataSet);

// The grids let go of their data sets, which a form frees before its widgets.
void releaseGrids(std::initializer_list<ora::TOracleDataModel *> models);

// A new form shown without blocking; from the second one a program opens on,
// each gets its own object name (fmErrors_2, fmErrors_3, ...).
template <class Form, class... Args>
Form *showNumbered(int &opened, Args &...args)
{
    auto *f = new Form(args...);
    if (++opened > 1)
        f->setObjectName(f->objectName() + u'_' + QString::number(opened));
    f->show();
    return f;
}

// The frame of a statement sheet: over a vertical splitter, the top row
// holds a strip of tool buttons (strip, its column stripLayout) left of the
// editor, which the sheet adds; the sheet's pages go below the top row.
struct SheetFrame
{
    QWidget *central;
    QVBoxLayout *outer;
    QSplitter *split;
    QWidget *top;
    QHBoxLayout *topLayout;
    QWidget *strip;
    QVBoxLayout *stripLayout;
};

SheetFrame sheetFrame(QMainWindow *form, const char *stripName);

// A sheet's statement editor: SQL colouring, Windows line ends, UTF-8; the
// form watches its keys and its mouse.
QsciScintilla *sqlEditor(QWidget *parent, const char *name, QObject *watcher);

// A sheet's navigator of its result and its Commit and Rollback buttons, last
// on the bottom row.
void transactionRow(QWidget *parent, QHBoxLayout *bottom, ora::TOracleNavigator *&navigator, QPushButton *&commit,
                    QPushButton *&rollback);

// A sheet's Commit: the result's cached rows are written, the transaction
// buttons go off (buttonsOff) and the session commits; a failure is shown.
void commitSheet(ora::TOracleSession &session, ora::TOracleDataSet &result, const std::function<void()> &buttonsOff);

// A sheet's Rollback: the row being edited and the cached rows are dropped,
// then the session's transaction; neither failing is the user's concern.
void rollbackSheet(ora::TOracleSession &session, ora::TOracleDataSet &result);

} // namespace tavo::workbench
