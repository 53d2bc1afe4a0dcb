#pragma once
// The growth report of the table-length job: the counts of the runs of a
// period, grouped by table, as the lines of the overview grid.
#include <QList>
#include <QString>
#include <QStringList>

namespace tavo::utilities {

struct TableCount
{
    QString table;
    qlonglong count = 0;
    QString countText;   // the count as the report writes it
};

// The grid: row 0 the header, then the lines (an empty row where nothing was
// written). rows are ordered by table and run. detail: one line per further
// sample of a table and a total per table; else one total per table.
// minimum: totals whose new rows fall below it are left out (the totals of
// all but the last table of a detail report are never left out and carry no
// average).
QList<QStringList> growthReport(const QList<TableCount> &rows, bool detail, qlonglong minimum);

} // namespace tavo::utilities
