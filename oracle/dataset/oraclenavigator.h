#pragma once
// TOracleNavigator: the button bar that moves through a dataset, edits its rows and
// runs its query by example. A click's errors are shown (or handed to ErrorHandler);
// a Before handler can stop a click with Abort().
#include "oracle/dataset/oracledataset.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

class QToolButton;

namespace tavo::ora {

class TOracleNavigator : public QWidget {
    Q_OBJECT
public:
    enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh,
                        nbEnterQBE, nbExecuteQBE };
    using TButtonSet = QSet<TNavigateBtn>;
    static TButtonSet AllButtons();

    explicit TOracleNavigator(QWidget *parent = nullptr);

    TOracleDataSet *DataSet() const { return dataSet_; }
    void SetDataSet(TOracleDataSet *dataSet);
    TButtonSet VisibleButtons() const { return visible_; }
    void SetVisibleButtons(const TButtonSet &buttons);
    QToolButton *Button(TNavigateBtn button) const { return buttons_[button]; }
    // The buttons' hints in button order (a form's own language); missing ones stay.
    void SetHints(const QStringList &hints);
    // Deleting asks "Delete record?" first.
    bool ConfirmDelete() const { return confirmDelete_; }
    void SetConfirmDelete(bool on) { confirmDelete_ = on; }

    // What a click on the button does (also when the button is disabled: callers check).
    void BtnClick(TNavigateBtn button);

    std::function<void(TNavigateBtn)> BeforeAction;   // may Abort()
    std::function<void(TNavigateBtn)> OnClick;        // after the action
    // Hooks in place of the message boxes, for hosts and tests.
    std::function<bool(const QString &question)> ConfirmHandler;
    std::function<void(const QString &message)> ErrorHandler;

signals:
    void errorOccurred(const QString &message);

private:
    void updateButtons();

    QPointer<TOracleDataSet> dataSet_;
    QToolButton *buttons_[nbExecuteQBE + 1] = {};
    TButtonSet visible_;
    bool confirmDelete_ = true;
    QList<QMetaObject::Connection> connections_;
};

} // namespace tavo::ora
