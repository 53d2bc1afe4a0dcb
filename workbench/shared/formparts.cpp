/*
 * Builds the widgets that several forms share and carries out the commit and rollback of a sheet.
 * The builders give each widget a parent, which owns it, and hand back pointers through the return
 * value or reference parameters; the caller places the pieces and connects the signals. The two
 * transaction functions work on the session and result they are passed and keep nothing between
 * calls. Grids made by showInGrid are to be detached with releaseGrids before their data sets are
 * destroyed.
 */
#include "workbench/shared/formparts.h"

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
#include <QToolBar>
#include <QToolButton>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <exception>

namespace tavo::workbench {

// The name is read as Latin-1 and the text as UTF-8, so only the text may hold characters outside
// ASCII.
QToolButton *toolButton(QWidget *parent, const char *name, const char *text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(text));
    return b;
}

QToolButton *toolButton(QWidget *parent, QBoxLayout *into, const char *name, const char *text)
{
    QToolButton *b = toolButton(parent, name, text);
    into->addWidget(b);
    return b;
}

QToolButton *toolBarButton(QToolBar *bar, const char *name, const char *text)
{
    QToolButton *b = toolButton(bar, name, text);
    bar->addWidget(b);
    return b;
}

QVBoxLayout *columnPage(QWidget *parent, QWidget *&page, const char *name)
{
    page = new QWidget(parent);
    page->setObjectName(QString::fromLatin1(name));
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

QVBoxLayout *memoPage(QWidget *parent, QWidget *&page, QPlainTextEdit *&memo, const char *pageName,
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

ora::TOracleDataModel *showInGrid(QAbstractItemView *view, ora::TOracleDataSet *dataSet)
{
    // The view is the model's parent, so the model lives as long as the view and needs no deletion
    // by the form.
    auto *model = new ora::TOracleDataModel(view);
    view->setModel(model);
    model->followView(view);
    model->SetDataSet(dataSet);
    return model;
}

void releaseGrids(std::initializer_list<ora::TOracleDataModel *> models)
{
    for (ora::TOracleDataModel *m : models)
        if (m)
            m->SetDataSet(nullptr);
}

// The frame is left open: split is not yet in outer, strip is not yet in topLayout and central is
// not yet set on the form. The caller does this in the order its own widgets need.
SheetFrame sheetFrame(QMainWindow *form, const char *stripName)
{
    SheetFrame f{};
    f.central = new QWidget(form);
    f.outer = new QVBoxLayout(f.central);
    f.outer->setContentsMargins(2, 2, 2, 2);
    f.split = new QSplitter(Qt::Vertical, f.central);
    // A widget created with a splitter as its parent becomes one of its panes, so no addWidget is
    // needed.
    f.top = new QWidget(f.split);
    f.topLayout = new QHBoxLayout(f.top);
    f.topLayout->setContentsMargins(0, 0, 0, 0);
    f.strip = new QWidget(f.top);
    f.strip->setObjectName(QString::fromLatin1(stripName));
    f.stripLayout = new QVBoxLayout(f.strip);
    f.stripLayout->setContentsMargins(0, 0, 0, 0);
    return f;
}

QsciScintilla *sqlEditor(QWidget *parent, const char *name, QObject *watcher)
{
    auto *e = new QsciScintilla(parent);
    e->setObjectName(QString::fromLatin1(name));
    // The editor does not take ownership of a lexer set on it; the parent given here frees it.
    e->setLexer(new QsciLexerSQL(e));
    e->setEolMode(QsciScintilla::EolWindows);
    e->setUtf8(true);
    e->installEventFilter(watcher);
    // Mouse events of a scroll area arrive at its viewport and key events at the editor itself, so
    // the watcher needs both filters.
    e->viewport()->installEventFilter(watcher);
    return e;
}

void transactionRow(QWidget *parent, QHBoxLayout *bottom, ora::TOracleNavigator *&navigator, QPushButton *&commit,
                    QPushButton *&rollback)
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

void commitSheet(ora::TOracleSession &session, ora::TOracleDataSet &result, const std::function<void()> &buttonsOff)
{
    const auto show = [](const QString &message) {
        common::IMessageDlg(message, common::mtError, common::buttonSet(common::mbOK), 0);
    };
    try {
        // Only an open result with cached rows has anything to write; the commit below runs in
        // either case.
        if (result.Active() && result.CachedUpdates()) {
            result.CheckBrowseMode();
            session.ApplyUpdates({&result}, true);
        }
        // Reached only when the rows were written: an error above leaves the buttons as they were
        // and the transaction uncommitted.
        buttonsOff();
        session.Commit();
    } catch (const ora::EOracleError &e) {
        show(e.Message());
    } catch (const ora::EDatabaseError &e) {
        show(e.Message());
    }
}

void rollbackSheet(ora::TOracleSession &session, ora::TOracleDataSet &result)
{
    try {
        if (result.Active()) {
            // The open edit is cancelled before the cached rows are dropped.
            if (result.State() == ora::dsEdit || result.State() == ora::dsInsert)
                result.Cancel();
            if (result.CachedUpdates())
                result.CancelUpdates();
        }
    } catch (const std::exception &) {
    }
    // A separate try, so that a failure in the data set's clean-up cannot keep the session from
    // rolling back.
    try {
        session.Rollback();
    } catch (const std::exception &) {
    }
}

} // namespace tavo::workbench
