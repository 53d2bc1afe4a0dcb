/*
 * Holds a grid's cells as padded rows of text and serves them to a Qt view, which may edit them.
 * Rows are replaced as a whole through setRows, while setCell changes one cell and is also the
 * path for edits coming from the view through setData.
 */
#include "utilities/logs/stringgrid.h"

namespace tavo::utilities {

void TStringGridModel::setHeaders(const QStringList &headers)
{
    m_headers = headers;
    emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

void TStringGridModel::setRows(QList<QStringList> rows)
{
    beginResetModel();
    // Short rows are filled up, so a column below m_columns can be indexed in any row.
    for (QStringList &r : rows)
        while (r.size() < m_columns)
            r << QString();
    m_rows = std::move(rows);
    endResetModel();
}

QString TStringGridModel::cell(int row, int column) const
{
    // Positions outside the grid read as empty text, which lets callers probe a row without
    // checking rowCount first.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns)
        return {};
    return m_rows[row][column];
}

void TStringGridModel::setCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns)
        return;
    m_rows[row][column] = text;
    emit dataChanged(index(row, column), index(row, column));
}

QVariant TStringGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return cell(index.row(), index.column());
}

bool TStringGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    setCell(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags TStringGridModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant TStringGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Titles may be fewer than the columns; the rest are blank.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section < m_headers.size() ? m_headers[section] : QString();
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace tavo::utilities
