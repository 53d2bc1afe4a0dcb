/*
 * Presents a dataset's row buffer to Qt item views and carries edits and moves back to it. The
 * dataset's signals keep a column map and a row count in step with the buffer, and the view's
 * questions are answered from these and the dataset's current state. Edits, moves and fetches
 * started by a view run through one guard, which turns the dataset's exceptions into a false
 * result and a message. In query-by-example mode the model shrinks to a single row of criteria.
 */
#include "oracle/dataset/oracledatamodel.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace tavo::ora {

TOracleDataModel::TOracleDataModel(QObject *parent) : QAbstractTableModel(parent) {}

TOracleDataModel::TOracleDataModel(TOracleDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent)
{
    SetDataSet(dataSet);
}

// Drops the links to the previous dataset before taking the new one, so a signal from the old
// buffer cannot change this model's row count. Null leaves an empty model.
void TOracleDataModel::SetDataSet(TOracleDataSet *dataSet)
{
    for (const auto &c : connections_)
        disconnect(c);
    connections_.clear();
    // The model is emptied in a reset of its own because the null case returns before reset();
    // with a dataset, reset() then builds the real columns.
    beginResetModel();
    dataSet_ = dataSet;
    columns_.clear();
    rows_ = 0;
    endResetModel();
    if (!dataSet)
        return;
    connections_ << connect(dataSet, &TOracleDataSet::dataSetReset, this, &TOracleDataModel::reset)
                 << connect(dataSet, &TOracleDataSet::rowsAppended, this, &TOracleDataModel::onRowsAppended)
                 << connect(dataSet, &TOracleDataSet::rowInserted, this, &TOracleDataModel::onRowInserted)
                 << connect(dataSet, &TOracleDataSet::rowRemoved, this, &TOracleDataModel::onRowRemoved)
                 << connect(dataSet, &TOracleDataSet::rowChanged, this, &TOracleDataModel::onRowChanged)
                 << connect(dataSet, &TOracleDataSet::currentChanged, this, &TOracleDataModel::onCurrentChanged)
                 << connect(dataSet, &TOracleDataSet::stateChanged, this, &TOracleDataModel::onStateChanged);
    reset();
}

// Rebuilds the whole shape. With the fields ROWID, ID, a hidden NOTE and NAME at 0 to 3, columns_
// becomes 1, 3, so view column 1 reads field 3. A closed dataset gives no rows and no columns.
void TOracleDataModel::reset()
{
    beginResetModel();
    columns_.clear();
    rows_ = 0;
    if (dataSet_ && dataSet_->Active()) {
        for (int i = 0; i < dataSet_->FieldCount(); ++i) {
            const TField &f = dataSet_->Fields(i);
            if (f.Visible() && !f.IsRowId())
                columns_ << i;
        }
        // The example record is one row whatever the buffer holds; the reset that ends the mode
        // brings the fetched rows back.
        rows_ = dataSet_->State() == dsQBE ? 1 : dataSet_->BufferCount();
    }
    indicatorRow_ = dataSet_ && dataSet_->Active() ? dataSet_->CurrentRow() : -1;
    endResetModel();
}

void TOracleDataModel::onRowsAppended(int first, int last)
{
    // Rows may still arrive in query-by-example mode; they are not announced to a view that shows
    // one row, and the next reset counts them.
    if (dataSet_->State() == dsQBE)
        return;
    // The rows are already in the buffer when the signal comes. rows_ is raised only between begin
    // and end, so the view sees the old count until then.
    beginInsertRows(QModelIndex(), first, last);
    rows_ = dataSet_->BufferCount();
    endInsertRows();
}

void TOracleDataModel::onRowInserted(int row)
{
    beginInsertRows(QModelIndex(), row, row);
    rows_ = dataSet_->BufferCount();
    endInsertRows();
}

void TOracleDataModel::onRowRemoved(int row)
{
    // The flag spans begin and end because the selection reacts inside them, before the dataset
    // has adjusted and announced its own current row.
    removingRow_ = true;
    beginRemoveRows(QModelIndex(), row, row);
    rows_ = dataSet_->BufferCount();
    endRemoveRows();
    removingRow_ = false;
}

void TOracleDataModel::onRowChanged(int row)
{
    if (row < 0 || row >= rows_)
        return;
    if (!columns_.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

// Remembers the marked row so that its header is redrawn too: a move from row 2 to 5 refreshes
// headers 2 and 5. Both are checked against rows_, since the old row may be gone.
void TOracleDataModel::onCurrentChanged(int row)
{
    const int old = indicatorRow_;
    indicatorRow_ = row;
    if (old >= 0 && old < rows_)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rows_)
        emit headerDataChanged(Qt::Vertical, row, row);
}

void TOracleDataModel::onStateChanged()
{
    if (!dataSet_)
        return;
    const int row = dataSet_->CurrentRow();
    if (row >= 0 && row < rows_)
        emit headerDataChanged(Qt::Vertical, row, row);
}

int TOracleDataModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int TOracleDataModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TOracleDataModel::data(const QModelIndex &index, int role) const
{
    if (!dataSet_ || !index.isValid() || index.row() >= rows_ || index.column() >= columns_.size())
        return {};
    const int field = columns_[index.column()];
    const int row = index.row();
    const TField &f = dataSet_->Fields(field);
    const bool qbe = dataSet_->State() == dsQBE;
    switch (role) {
    case Qt::DisplayRole:
        if (qbe)
            return dataSet_->QBECriterion(f.FieldName());
        // A BLOB shows a marker here instead of the hex text that BufferText() would give; a null
        // one stays empty.
        if (f.DataType() == otBLOB)
            return dataSet_->BufferValue(row, field).isValid() ? QStringLiteral("(BLOB)") : QString();
        return dataSet_->BufferText(row, field);
    case Qt::EditRole:
        return qbe ? dataSet_->QBECriterion(f.FieldName()) : dataSet_->BufferText(row, field);
    case Qt::TextAlignmentRole:
        if (!qbe && (f.DataType() == otInteger || f.DataType() == otFloat))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case UpdateStatusRole:
        return int(dataSet_->BufferStatus(row));
    case FieldIndexRole:
        return field;
    default:
        return {};
    }
}

// Runs a dataset call and tells whether it went through. EAbort counts as a deliberate stop:
// false, but no message and no signal. Oracle and database errors keep their message in lastError_
// and emit it; other exceptions pass through.
bool TOracleDataModel::guarded(const std::function<void()> &action)
{
    try {
        action();
        lastError_.clear();
        return true;
    } catch (const EAbort &) {
        lastError_.clear();
    } catch (const EOracleError &e) {
        lastError_ = e.Message();
        emit errorOccurred(lastError_);
    } catch (const EDatabaseError &e) {
        lastError_ = e.Message();
        emit errorOccurred(lastError_);
    }
    return false;
}

// Writes one cell through the dataset, so its state rules, locking and checks apply. True means
// that no exception was caught, which includes the case of an unchanged text.
bool TOracleDataModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!dataSet_ || !index.isValid() || role != Qt::EditRole || index.column() >= columns_.size())
        return false;
    TOracleDataSet &ds = *dataSet_;
    const int field = columns_[index.column()];
    return guarded([&] {
        // Criteria belong to no buffer row, so the example record skips the move and the start of
        // an edit.
        if (ds.State() != dsQBE) {
            if (ds.CurrentRow() != index.row())
                ds.MoveTo(index.row());
            if (ds.State() == dsBrowse) {
                // An unchanged text is no edit: the row is not locked or posted for it.
                if (value.toString() == ds.BufferText(index.row(), field))
                    return;
                ds.Edit();
            }
        }
        TField &f = ds.Fields(field);
        // SetAsString() turns an empty text into null, so clearing a cell clears the field.
        if (value.typeId() == QMetaType::QString)
            f.SetAsString(value.toString());
        else
            f.SetValue(value);
    });
}

Qt::ItemFlags TOracleDataModel::flags(const QModelIndex &index) const
{
    if (!dataSet_ || !index.isValid() || index.column() >= columns_.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TField &f = dataSet_->Fields(columns_[index.column()]);
    // In the example record every column takes a criterion, read-only and BLOB fields included.
    if (dataSet_->State() == dsQBE || (dataSet_->CanModify() && !f.ReadOnly() && f.DataType() != otBLOB))
        fl |= Qt::ItemIsEditable;
    return fl;
}

QVariant TOracleDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!dataSet_ || !dataSet_->Active())
        return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columns_.size())
            return {};
        if (role == Qt::DisplayRole)
            return dataSet_->Fields(columns_[section]).DisplayLabel();
        if (role == FieldIndexRole)
            return columns_[section];
        return {};
    }
    if (section < 0 || section >= rows_)
        return {};
    // Only the current row carries a mark, except that the one row of the example record is marked
    // whatever the dataset's current row is.
    TIndicator indicator = inNone;
    if (section == dataSet_->CurrentRow() || dataSet_->State() == dsQBE) {
        switch (dataSet_->State()) {
        case dsEdit:
            indicator = inEdit;
            break;
        case dsInsert:
        case dsQBE:
            indicator = inInsert;
            break;
        default:
            indicator = inCurrent;
        }
    }
    if (role == IndicatorRole)
        return int(indicator);
    if (role == Qt::DisplayRole) {
        switch (indicator) {
        case inCurrent:
            return QStringLiteral("\u25B6");
        case inEdit:
            return QStringLiteral("I");
        case inInsert:
            return QStringLiteral("*");
        default:
            return QString();
        }
    }
    return {};
}

bool TOracleDataModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && dataSet_ && dataSet_->Active() && dataSet_->State() != dsQBE &&
           !dataSet_->AllRecordsFetched();
}

void TOracleDataModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    guarded([&] { dataSet_->FetchMore(); });
}

// Call it after the view has been given this model, because setting a model replaces the selection
// model, and after SetDataSet(), because the link from dataset to view is made only for a dataset
// already present.
void TOracleDataModel::followView(QAbstractItemView *view)
{
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, view](const QModelIndex &current, const QModelIndex &) {
                // While a row goes, the view picks a neighbour in its own numbering; the
                // dataset says afterwards which row is current.
                if (removingRow_ || !dataSet_ || !dataSet_->Active() || !current.isValid() ||
                    dataSet_->State() == dsQBE || current.row() == dataSet_->CurrentRow())
                    return;
                if (!guarded([&] { dataSet_->MoveTo(current.row()); })) {
                    // The dataset stayed where it was: so does the view.
                    const QModelIndex back = index(dataSet_->CurrentRow(), current.column());
                    // Queued so that the view finishes its own change of current row before it is
                    // set back.
                    QMetaObject::invokeMethod(view, [view, back] { view->setCurrentIndex(back); }, Qt::QueuedConnection);
                }
            });
    // A reset clears the view's current index; it is put back without touching the selection. In
    // query-by-example mode a current row of 7 becomes min(7, 0) = 0.
    connect(this, &TOracleDataModel::modelReset, view, [this, view] {
        if (dataSet_ && dataSet_->Active() && rows_ > 0)
            view->selectionModel()->setCurrentIndex(index(std::min(dataSet_->CurrentRow(), rows_ - 1), 0),
                                                    QItemSelectionModel::NoUpdate);
    });
    if (dataSet_)
        connect(dataSet_, &TOracleDataSet::currentChanged, view, [this, view](int row) {
            if (row < 0 || row >= rows_)
                return;
            const QModelIndex cur = view->currentIndex();
            // Skipping an equal row ends the circle of view moving dataset moving view.
            if (cur.row() != row)
                view->selectionModel()->setCurrentIndex(index(row, cur.isValid() ? cur.column() : 0),
                                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        });
}

} // namespace tavo::ora
