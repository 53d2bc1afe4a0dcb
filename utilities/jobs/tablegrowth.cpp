/*
 * Turns the counts of successive runs into grid lines in one pass: a change of table name closes
 * the previous table with its total, and the last table is closed after the loop.
 */
#include "utilities/jobs/tablegrowth.h"

namespace tavo::utilities {

QList<QStringList> growthReport(const QList<TableCount> &rows, bool detail, qlonglong minimum)
{
    QList<QStringList> grid{{QStringLiteral("Tabela"), QStringLiteral("Vseh zapisov"), QStringLiteral("Vseh tednov"),
                             QStringLiteral("Novih zapisov"), QStringLiteral("Povprečno na teden")},
                            QStringList(5)};
    int iTrenutnaVrsta = 0;
    const auto grow = [&grid](int row) {
        while (grid.size() <= row)
            grid << QStringList(5);
    };
    const auto emitLine = [&](const QString &name, qlonglong samples, const QString &countText, qlonglong newRows,
                              bool withTest) {
        // Left before the row counter moves, so an omitted total leaves no gap among the lines.
        if (withTest && newRows < minimum)
            return;
        ++iTrenutnaVrsta;
        grow(iTrenutnaVrsta);
        // Taken only after grow, since appending rows can move the list's storage.
        QStringList &line = grid[iTrenutnaVrsta];
        line[0] = name;
        line[1] = countText;
        line[2] = QString::number(samples);
        line[3] = QString::number(newRows);
        // Integer division truncates toward zero, as the report wants.
        if (withTest)
            line[4] = QString::number(samples == 0 ? 0 : newRows / samples);
    };

    QString table = QStringLiteral("*");
    qlonglong samples = 0, first = 0, previous = 0, growth = 0;
    QString countText;
    for (const TableCount &r : rows) {
        if (r.table != table) {
            if (table != u"*")
                emitLine(table, samples, countText, growth, !detail);
            table = r.table;
            samples = 0;
            growth = 0;
            first = r.count;
            countText = r.countText;
        } else {
            growth = r.count - first;
            countText = r.countText;
            // Counts 100, 110 and 130 give a line with 10 under the table's name and one with 20
            // under an empty name; the total compares with the first count and gives 30.
            if (detail)
                emitLine(samples == 1 ? table : QString(), samples, countText, r.count - previous, false);
        }
        previous = r.count;
        ++samples;
    }
    if (table != u"*") {
        // A detail report gets a blank row before its last total: the counter moves once here and
        // again in emitLine.
        if (detail) {
            ++iTrenutnaVrsta;
            grow(iTrenutnaVrsta);
        }
        emitLine(table, samples, countText, growth, true);
    }
    return grid;
}

} // namespace tavo::utilities
