/*
 * Keeps widgets in step with the current row of one dataset, in both directions. Dataset signals
 * lead to Refresh, which has show write field text into the mapped widgets; the user's input leads
 * to userChanged, which starts an edit if it may and assigns the field. Two marks keep these paths
 * from feeding each other: updating_ is set while code writes into a widget, and source_ names the
 * widget whose input is being stored.
 */
#include "oracle/dataset/oraclefieldmapper.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tavo::ora {

TOracleFieldMapper::TOracleFieldMapper(QObject *parent) : QObject(parent) {}

// Drops only the connections made to the previous dataset; mappings and widget connections stay,
// so the same form can be switched to another dataset. With null the final Refresh empties the
// widgets and makes the editors read-only.
void TOracleFieldMapper::SetDataSet(TOracleDataSet *dataSet)
{
    for (const auto &c : connections_)
        disconnect(c);
    connections_.clear();
    dataSet_ = dataSet;
    if (dataSet) {
        auto refresh = [this] { Refresh(); };
        connections_ << connect(dataSet, &TOracleDataSet::dataSetReset, this, refresh)
                     << connect(dataSet, &TOracleDataSet::currentChanged, this, refresh)
                     << connect(dataSet, &TOracleDataSet::stateChanged, this, refresh)
                     << connect(dataSet, &TOracleDataSet::rowChanged, this, [this](int row) {
                            // In query by example the fields hold criteria instead of a buffered
                            // row, so any row number counts.
                            if (dataSet_ && (row == dataSet_->CurrentRow() || dataSet_->State() == dsQBE))
                                Refresh();
                        });
    }
    Refresh();
}

void TOracleFieldMapper::SetAutoEdit(bool on)
{
    autoEdit_ = on;
    Refresh();
}

void TOracleFieldMapper::AddMapping(QWidget *widget, const QString &fieldName, bool upperCase)
{
    mappings_.insert(widget, fieldName);
    if (upperCase)
        upperCase_.insert(widget);
    // By the time destroyed is emitted the widget part is already gone, so the pointer serves only
    // as a key here.
    connect(widget, &QObject::destroyed, this, [this, widget] {
        mappings_.remove(widget);
        upperCase_.remove(widget);
    });
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        // textEdited comes only from the user, not from setText, so this handler needs no
        // updating_ check; textChanged below comes from both.
        connect(line, &QLineEdit::textEdited, this, [this, line](const QString &text) {
            if (upperCase_.contains(line) && text != text.toUpper()) {
                // setText moves the cursor to the end, so its place is restored: typing b inside
                // "AC" gives "AbC" with the cursor at 2, then "ABC", still at 2.
                const int at = line->cursorPosition();
                updating_ = true;
                line->setText(text.toUpper());
                line->setCursorPosition(at);
                updating_ = false;
            }
            userChanged(line, line->text());
        });
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        connect(plain, &QPlainTextEdit::textChanged, this, [this, plain] {
            if (!updating_)
                userChanged(plain, plain->toPlainText());
        });
    } else if (auto *rich = qobject_cast<QTextEdit *>(widget)) {
        connect(rich, &QTextEdit::textChanged, this, [this, rich] {
            if (!updating_)
                userChanged(rich, rich->toPlainText());
        });
    }
    show(widget);
}

void TOracleFieldMapper::RemoveMapping(QWidget *widget)
{
    mappings_.remove(widget);
    upperCase_.remove(widget);
    disconnect(widget, nullptr, this, nullptr);
}

bool TOracleFieldMapper::editable(const QString &fieldName) const
{
    if (!dataSet_ || !dataSet_->Active())
        return false;
    const TDataSetState state = dataSet_->State();
    // Tested before the field's own limits, because read-only fields and the ROWID can take
    // criteria too.
    if (state == dsQBE)
        return true;
    const TField *f = dataSet_->FindField(fieldName);
    if (!f || f->ReadOnly() || f->IsRowId() || !dataSet_->CanModify())
        return false;
    return state == dsEdit || state == dsInsert || autoEdit_;
}

void TOracleFieldMapper::show(QWidget *widget)
{
    const QString name = mappings_.value(widget);
    TField *f = dataSet_ && dataSet_->Active() ? dataSet_->FindField(name) : nullptr;
    const QString text = f ? f->AsString() : QString();
    const bool canEdit = editable(name);
    updating_ = true;
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        // Setting equal text would still move the cursor and drop the selection, so it is skipped.
        if (line->text() != text)
            line->setText(text);
        line->setReadOnly(!canEdit);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        if (plain->toPlainText() != text)
            plain->setPlainText(text);
        plain->setReadOnly(!canEdit);
    } else if (auto *rich = qobject_cast<QTextEdit *>(widget)) {
        if (rich->toPlainText() != text)
            rich->setPlainText(text);
        rich->setReadOnly(!canEdit);
    } else if (auto *label = qobject_cast<QLabel *>(widget)) {
        // A BLOB that Qt cannot decode as a picture shows "(BLOB)", and NULL leaves the label
        // empty. In query by example the criterion text is shown instead.
        if (f && f->DataType() == otBLOB && dataSet_->State() != dsQBE) {
            QPixmap picture;
            label->clear();
            if (!f->IsNull() && picture.loadFromData(f->AsBytes()))
                label->setPixmap(picture);
            else if (!f->IsNull())
                label->setText(QStringLiteral("(BLOB)"));
        } else {
            label->setText(text);
        }
    }
    updating_ = false;
}

void TOracleFieldMapper::Refresh()
{
    // Storing a keystroke can raise dataset signals that end up here; the widget being typed in is
    // passed over so that its text and cursor are not disturbed.
    for (auto it = mappings_.cbegin(); it != mappings_.cend(); ++it)
        if (it.key() != source_)
            show(it.key());
}

void TOracleFieldMapper::userChanged(QWidget *widget, const QVariant &value)
{
    if (!dataSet_ || updating_)
        return;
    const QString name = mappings_.value(widget);
    source_ = widget;
    try {
        TOracleDataSet &ds = *dataSet_;
        if (ds.State() == dsBrowse && autoEdit_)
            ds.Edit();
        TField &f = ds.FieldByName(name);
        if (value.typeId() == QMetaType::QString)
            f.SetAsString(value.toString());
        else
            f.SetValue(value);
        lastError_.clear();
    } catch (const EAbort &) {
        lastError_.clear();
    } catch (const EOracleError &e) {
        lastError_ = e.Message();
    } catch (const EDatabaseError &e) {
        lastError_ = e.Message();
    }
    source_ = nullptr;
    if (!lastError_.isEmpty()) {
        show(widget);   // the control shows what the field holds
        emit errorOccurred(lastError_);
    }
}

bool TOracleFieldMapper::LoadImage(QWidget *label, const QByteArray &bytes)
{
    if (!mappings_.contains(label))
        return false;
    // Takes the same path as typing, so it can start an edit; the bytes reach SetValue because
    // they are not a QString. The label is the source meanwhile and skipped by Refresh, hence the
    // show afterwards.
    userChanged(label, bytes);
    show(label);
    return lastError_.isEmpty();
}

} // namespace tavo::ora
