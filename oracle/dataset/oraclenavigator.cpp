/*
 * Builds a bar of tool buttons and turns a click into a call on the dataset. The TNavigateBtn
 * value is the common index of the looks, the buttons, the hints and the enabled flags. Dataset
 * signals lead to updateButtons, which derives from state and position what can be clicked; clicks
 * lead to BtnClick, which runs the hooks around the action and gathers a failure into one report.
 */
#include "oracle/dataset/oraclenavigator.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QToolButton>

namespace tavo::ora {
namespace {

struct ButtonLook {
    const char *name;
    const char *glyph;
    const char *hint;
};
// Rows must stand in TNavigateBtn order, since the constructor reads kLooks[b]: nbInsert is 4 and
// takes the fifth row, "+". A new button needs a row here, a flag in updateButtons and a case in
// BtnClick.
const ButtonLook kLooks[] = {
    {"nbFirst", "|\u25C0", "First record"},
    {"nbPrior", "\u25C0", "Prior record"},
    {"nbNext", "\u25B6", "Next record"},
    {"nbLast", "\u25B6|", "Last record"},
    {"nbInsert", "+", "Insert record"},
    {"nbDelete", "\u2212", "Delete record"},
    {"nbEdit", "\u25B2", "Edit record"},
    {"nbPost", "\u2714", "Post edit"},
    {"nbCancel", "\u2718", "Cancel edit"},
    {"nbRefresh", "\u21BB", "Refresh data"},
    {"nbEnterQBE", "?", "Enter query by example"},
    {"nbExecuteQBE", "?!", "Execute query by example"},
};

} // namespace

TOracleNavigator::TButtonSet TOracleNavigator::AllButtons()
{
    TButtonSet all;
    // The loops over buttons run up to nbExecuteQBE, which also sizes buttons_, so it has to
    // remain the last enumerator.
    for (int b = nbFirst; b <= nbExecuteQBE; ++b)
        all.insert(TNavigateBtn(b));
    return all;
}

TOracleNavigator::TOracleNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int b = nbFirst; b <= nbExecuteQBE; ++b) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(kLooks[b].name));
        // The glyphs include characters outside Latin-1 and are read as UTF-8; names and hints are
        // plain ASCII.
        button->setText(QString::fromUtf8(kLooks[b].glyph));
        button->setToolTip(QString::fromLatin1(kLooks[b].hint));
        button->setAutoRaise(true);
        layout->addWidget(button);
        // b is captured by value, so the button keeps its own index after the loop moves on.
        connect(button, &QToolButton::clicked, this, [this, b] { BtnClick(TNavigateBtn(b)); });
        buttons_[b] = button;
    }
    layout->addStretch();
    SetVisibleButtons(AllButtons());
}

void TOracleNavigator::SetVisibleButtons(const TButtonSet &buttons)
{
    visible_ = buttons;
    for (int b = nbFirst; b <= nbExecuteQBE; ++b)
        buttons_[b]->setVisible(visible_.contains(TNavigateBtn(b)));
}

void TOracleNavigator::SetHints(const QStringList &hints)
{
    // Stops at the shorter of the two: three hints change First, Prior and Next and leave the
    // rest, and surplus hints are ignored.
    for (int b = nbFirst; b <= nbExecuteQBE && b < hints.size(); ++b)
        buttons_[b]->setToolTip(hints[b]);
}

void TOracleNavigator::SetDataSet(TOracleDataSet *dataSet)
{
    for (const auto &c : connections_)
        disconnect(c);
    connections_.clear();
    dataSet_ = dataSet;
    if (dataSet) {
        // Appended rows matter as well as moves: they can make Next available again on what was
        // the last row. Changes to a row's values are not followed, as no flag depends on them.
        connections_ << connect(dataSet, &TOracleDataSet::stateChanged, this, &TOracleNavigator::updateButtons)
                     << connect(dataSet, &TOracleDataSet::currentChanged, this, &TOracleNavigator::updateButtons)
                     << connect(dataSet, &TOracleDataSet::dataSetReset, this, &TOracleNavigator::updateButtons)
                     << connect(dataSet, &TOracleDataSet::rowsAppended, this, &TOracleNavigator::updateButtons)
                     << connect(dataSet, &TOracleDataSet::rowRemoved, this, &TOracleNavigator::updateButtons)
                     << connect(dataSet, &TOracleDataSet::rowInserted, this, &TOracleNavigator::updateButtons);
    }
    updateButtons();
}

void TOracleNavigator::updateButtons()
{
    TOracleDataSet *ds = dataSet_;
    // The flags below call the dataset only behind this test, so with a null or closed dataset
    // they all come out false.
    const bool active = ds && ds->Active();
    const TDataSetState state = active ? ds->State() : dsInactive;
    const bool browse = state == dsBrowse;
    const bool editing = state == dsEdit || state == dsInsert;
    const bool qbe = state == dsQBE;
    const bool canModify = active && ds->CanModify();
    const bool empty = !active || ds->IsEmpty();
    const bool atFirst = !active || ds->CurrentRow() <= 0;
    // The last buffered row is the end only once everything is fetched. With 25 rows read and more
    // to come, row 24 still leaves Next and Last enabled, and moving on can read further rows.
    const bool atLast = !active || (ds->CurrentRow() >= ds->BufferCount() - 1 && ds->AllRecordsFetched());
    // In TNavigateBtn order, as the loop below indexes it. Insert and Delete stay available during
    // an edit, while the moving buttons wait for browse state. Post and Cancel also serve query by
    // example.
    const bool enabled[] = {
        browse && !atFirst,                 // first
        browse && !atFirst,                 // prior
        browse && !atLast,                  // next
        browse && !atLast,                  // last
        canModify && !qbe,                  // insert
        canModify && !qbe && !empty,        // delete
        canModify && browse && !empty,      // edit
        editing || qbe,                     // post
        editing || qbe,                     // cancel
        browse,                             // refresh
        browse,                             // enter QBE
        qbe,                                // execute QBE
    };
    for (int b = nbFirst; b <= nbExecuteQBE; ++b)
        buttons_[b]->setEnabled(enabled[b]);
}

// The hooks run inside the try block, so an error thrown by BeforeAction or OnClick is reported
// like one from the dataset. When OnClick throws, the action itself has already been done.
void TOracleNavigator::BtnClick(TNavigateBtn button)
{
    TOracleDataSet *ds = dataSet_;
    if (!ds)
        return;
    QString error;
    try {
        if (BeforeAction)
            BeforeAction(button);
        switch (button) {
        case nbFirst:
            ds->First();
            break;
        case nbPrior:
            ds->Prior();
            break;
        case nbNext:
            ds->Next();
            break;
        case nbLast:
            ds->Last();
            break;
        case nbInsert:
            ds->Insert();
            break;
        case nbDelete: {
            if (confirmDelete_) {
                const QString question = QStringLiteral("Delete record?");
                const bool yes = ConfirmHandler ? ConfirmHandler(question)
                                                : QMessageBox::question(this, QString(), question) == QMessageBox::Yes;
                // Declining leaves before OnClick, so that hook does not hear of a delete that was
                // not made.
                if (!yes)
                    return;
            }
            ds->Delete();
            break;
        }
        case nbEdit:
            ds->Edit();
            break;
        case nbPost:
            ds->Post();
            break;
        case nbCancel:
            ds->Cancel();
            break;
        case nbRefresh:
            ds->Refresh();
            break;
        case nbEnterQBE:
            ds->EnterQBE();
            break;
        case nbExecuteQBE:
            ds->ExecuteQBE();
            break;
        }
        if (OnClick)
            OnClick(button);
    } catch (const EAbort &) {
        // An abort is a deliberate stop, so it ends the click without a message.
        return;
    } catch (const EOracleError &e) {
        error = e.Message();
    } catch (const EDatabaseError &e) {
        error = e.Message();
    }
    // Done after a failure too, since an action may have changed the dataset before it threw.
    updateButtons();
    if (error.isEmpty())
        return;
    // The signal goes out before the message box, which blocks here until the user closes it.
    // ErrorHandler replaces only the box, not the signal.
    emit errorOccurred(error);
    if (ErrorHandler)
        ErrorHandler(error);
    else
        QMessageBox::critical(this, QString(), error);
}

} // namespace tavo::ora
