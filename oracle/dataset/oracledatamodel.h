#pragma once
// TOracleDataModel: a TOracleDataSet as a table for Qt's item views. Rows are those the
// dataset has read; the view asks for more (canFetchMore/fetchMore) as it scrolls, so
// a long query shows its first rows at once. Editing a cell moves the dataset to the
// row, starts editing and sets the field; the dataset posts when another row becomes
// current (or through the navigator). The ROWID and hidden fields are not columns.
#include "oracle/dataset/oracledataset.h"

#include <QAbstractTableModel>
#include <QPointer>

class QAbstractItemView;

namespace tavo::ora {

class TOracleDataModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The row indicator a grid draws for a row (IndicatorRole of the vertical header).
    enum TIndicator { inNone, inCurrent, inEdit, inInsert };
    enum Role { IndicatorRole = Qt::UserRole + 1, UpdateStatusRole, FieldIndexRole };

    explicit TOracleDataModel(QObject *parent = nullptr);
    explicit TOracleDataModel(TOracleDataSet *dataSet, QObject *parent = nullptr);

    TOracleDataSet *DataSet() const { return dataSet_; }
    void SetDataSet(TOracleDataSet *dataSet);
    // The dataset's field shown in a column, -1 for none.
    int fieldOfColumn(int column) const { return column >= 0 && column < columns_.size() ? columns_[column] : -1; }
    int columnOfField(int field) const { return int(columns_.indexOf(field)); }

    // Keeps a view's current row and the dataset's current row together: moving in the
    // view moves the dataset (posting a pending edit; a refused post keeps the view on
    // the row), moving the dataset moves the view.
    void followView(QAbstractItemView *view);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The message of the last refused edit or move, empty after a good one.
    QString lastError() const { return lastError_; }

signals:
    // An edit or a move the dataset refused (its message); grids show it.
    void errorOccurred(const QString &message);

private:
    void reset();
    void onRowsAppended(int first, int last);
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onRowChanged(int row);
    void onCurrentChanged(int row);
    void onStateChanged();
    bool guarded(const std::function<void()> &action);

    QPointer<TOracleDataSet> dataSet_;
    QList<int> columns_;   // dataset field of each column
    int rows_ = 0;
    int indicatorRow_ = -1;
    bool removingRow_ = false;
    QString lastError_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace tavo::ora
