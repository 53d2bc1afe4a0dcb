#pragma once
// Pieces the workbench's forms build alike: tool buttons, a grid showing a
// data set, the numbering of forms opened more than once, and the frame and
// transaction buttons the worksheet and the script sheet share.
#include "common/imessagedlg.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/dataset/oraclenavigator.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclesession.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QFontDatabase>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QString>
#include <QToolBar>
#include <QToolButton>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <exception>
#include <initializer_list>

namespace tavo::workbench {

// A tool button named name, its text also its tool tip.
inline QToolButton *toolButton(QWidget *parent, const char *name, const char *text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(text));
    return b;
}

// The same, last on a layout of its parent.
inline QToolButton *toolButton(QWidget *parent, QBoxLayout *into, const char *name, const char *text)
{
    QToolButton *b = toolButton(parent, name, text);
    into->addWidget(b);
    return b;
}

// The same, on a tool bar.
inline QToolButton *toolBarButton(QToolBar *bar, const char *name, const char *text)
{
    QToolButton *b = toolButton(bar, name, text);
    bar->addWidget(b);
    return b;
}

// A page of parent named name with a margin-less column for its contents.
inline QVBoxLayout *columnPage(QWidget *parent, QWidget *&page, const char *name)
{
    page = new QWidget(parent);
    page->setObjectName(QString::fromLatin1(name));
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

// A page holding one fixed-width, unwrapped memo; the page's column is
// returned for what else the page shows.
inline QVBoxLayout *memoPage(QWidget *parent, QWidget *&page, QPlainTextEdit *&memo, const char *pageName,
                             const char *memoName)
{
    QVBoxLayout *l = columnPage(parent, page, pageName);
    memo = new QPlainTextEdit(page);
    memo->setObjectName(QString::fromLatin1(memoName));
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    l->addWidget(memo);
    return l;
}

// The rows of dataSet in view, whose current row follows the data set's. The
// model follows the view before it gets the data set, as the forms' grids
// always have.
inline ora::TOracleDataModel *showInGrid(QAbstractItemView *view, ora::TOracleDataSet *dataSet)
{
    auto *model = new ora::TOracleDataModel(view);
    view->setModel(model);
    model->followView(view);
    model->SetDataSet(dataSet);
    return model;
}

// The grids let go of their data sets, which a form frees before its widgets.
inline void releaseGrids(std::initializer_list<ora::TOracleDataModel *> models)
{
    for (ora::TOracleDataModel *m : models)
        if (m)
            m->SetDataSet(nullptr);
}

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

inline SheetFrame sheetFrame(QMainWindow *form, const char *stripName)
{
    SheetFrame f{};
    f.central = new QWidget(form);
    f.outer = new QVBoxLayout(f.central);
    f.outer->setContentsMargins(2, 2, 2, 2);
    f.split = new QSplitter(Qt::Vertical, f.central);
    f.top = new QWidget(f.split);
    f.topLayout = new QHBoxLayout(f.top);
    f.topLayout->setContentsMargins(0, 0, 0, 0);
    f.strip = new QWidget(f.top);
    f.strip->setObjectName(QString::fromLatin1(stripName));
    f.stripLayout = new QVBoxLayout(f.strip);
    f.stripLayout->setContentsMargins(0, 0, 0, 0);
    return f;
}

// A sheet's statement editor: SQL colouring, Windows line ends, UTF-8; the
// form watches its keys and its mouse.
inline QsciScintilla *sqlEditor(QWidget *parent, const char *name, QObject *watcher)
{
    auto *e = new QsciScintilla(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setLexer(new QsciLexerSQL(e));
    e->setEolMode(QsciScintilla::EolWindows);
    e->setUtf8(true);
    e->installEventFilter(watcher);
    e->viewport()->installEventFilter(watcher);
    return e;
}

// A sheet's navigator of its result and its Commit and Rollback buttons, last
// on the bottom row.
inline void transactionRow(QWidget *parent, QHBoxLayout *bottom, ora::TOracleNavigator *&navigator,
                           QPushButton *&commit, QPushButton *&rollback)
{
    navigator = new ora::TOracleNavigator(parent);
    navigator->setObjectName(QStringLiteral("oNavigator"));
    navigator->SetVisibleButtons({ora::TOracleNavigator::nbInsert, ora::TOracleNavigator::nbDelete,
                                  ora::TOracleNavigator::nbEdit, ora::TOracleNavigator::nbRefresh});
    bottom->addWidget(navigator);
    commit = new QPushButton(QStringLiteral("&Commit"), parent);
    commit->setObjectName(QStringLiteral("btCommit"));
    rollback = new QPushButton(QStringLiteral("&Rollback"), parent);
    rollback->setObjectName(QStringLiteral("btRollback"));
    bottom->addWidget(commit);
    bottom->addWidget(rollback);
}

// A sheet's Commit: the result's cached rows are written, the transaction
// buttons go off (buttonsOff) and the session commits; a failure is shown.
template <class ButtonsOff>
void commitSheet(ora::TOracleSession &session, ora::TOracleDataSet &result, ButtonsOff buttonsOff)
{
    const auto show = [](const QString &message) {
        common::IMessageDlg(message, common::mtError, common::buttonSet(common::mbOK), 0);
    };
    try {
        if (result.Active() && result.CachedUpdates()) {
            result.CheckBrowseMode();
            session.ApplyUpdates({&result}, true);
        }
        buttonsOff();
        session.Commit();
    } catch (const ora::EOracleError &e) {
        show(e.Message());
    } catch (const ora::EDatabaseError &e) {
        show(e.Message());
    }
}

// A sheet's Rollback: the row being edited and the cached rows are dropped,
// then the session's transaction; neither failing is the user's concern.
inline void rollbackSheet(ora::TOracleSession &session, ora::TOracleDataSet &result)
{
    try {
        if (result.Active()) {
            if (result.State() == ora::dsEdit || result.State() == ora::dsInsert)
                result.Cancel();
            if (result.CachedUpdates())
                result.CancelUpdates();
        }
    } catch (const std::exception &) {
    }
    try {
        session.Rollback();
    } catch (const std::exception &) {
    }
}

} // namespace tavo::workbench
