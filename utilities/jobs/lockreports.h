#pragma once
// The text reports of the lock history: pure routines over the rows the
// history grid fetched, so the lock form and its tests share them.
#include <QString>
#include <QStringList>

#include <QHash>

#include <set>
#include <utility>
#include <vector>

namespace tavo::utilities {

// One history row as the reports read it: the request date as text, the
// request and the server's response.
struct TLockLogRow
{
    QString date, mess, resp;
};

// The text of a kind code in the print list (empty for an unknown one).
QString lockKindText(const QString &code);

// From a request text: the last field (between its last two "#") and the
// field before it; empty texts where there are not enough "#".
void ParseLockTail(const QString &mess, QString &last, QString &beforeLast);

// The print list: header, a line of 220 "-", one line per row.
QStringList lockPrintList(const std::vector<TLockLogRow> &rows);

// The locks still open after the rows, with the first competing request of
// each. The table holds 2000 entries; a lock arriving when all are in use
// is not entered, and a last line tells how many were left out.
class TOpenLocks
{
public:
    static constexpr int kEntries = 2000;
    TOpenLocks();
    void add(const QString &date, const QString &mess);
    QStringList lines() const;
    int leftOut() const { return m_leftOut; }

private:
    struct Entry
    {
        QString date, conn, user, value, compConn, compUser, compDate;
    };
    bool open(const Entry &e) const { return e.compConn.isEmpty() && e.compUser.isEmpty() && e.compDate.isEmpty(); }
    std::vector<Entry> m_entries = std::vector<Entry>(kEntries);
    int m_last = 1;   // 1-based bound of the scans
    int m_leftOut = 0;
    // The entries (1-based) holding each value and the free ones, so that a
    // row looks only at the entries the scan in entry order would act on.
    QHash<QString, std::set<int>> m_byValue;
    std::set<int> m_free;
};

// The per-minute statistic: minute, three tabs, count; an empty line after
// every tenth; then an empty line, 42 "_" and the sum.
QStringList lockStatistic(const std::vector<std::pair<QString, qlonglong>> &minutes);

} // namespace tavo::utilities
