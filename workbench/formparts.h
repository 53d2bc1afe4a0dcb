#pragma once
// Pieces the workbench's forms build alike: tool buttons, a grid showing a
// data set and the numbering of forms opened more than once.
#include "oracle/dataset/oracledatamodel.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QString>
#include <QToolBar>
#include <QToolButton>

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

} // namespace tavo::workbench
