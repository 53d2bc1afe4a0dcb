#pragma once
// TStringGridModel: the cells of a string grid (row 0 is the fixed header
// row, which the grid's view hides: the column titles are its header). Rows
// are filled as a whole and shown at once, so a grid of many thousands of
// rows does not pay for one item object per cell.
#include <QAbstractTableModel>
#include <QStringList>

namespace tavo::utilities {

class TStringGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    TStringGridModel(int columns, QObject *parent = nullptr) : QAbstractTableModel(parent), m_columns(columns) {}

    void setHeaders(const QStringList &headers);
    // Replaces every row (each padded to the columns).
    void setRows(QList<QStringList> rows);
    const QList<QStringList> &rows() const { return m_rows; }
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    int m_columns;
    QStringList m_headers;
    QList<QStringList> m_rows;
};

} // namespace tavo::utilities
