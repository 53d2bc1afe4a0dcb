/*
 * Turns lock request texts, whose fields are split by "#", into the lines of three reports. The
 * print list and the minute statistic are single passes that keep nothing between calls. The open
 * locks come from replaying rows into TOpenLocks: add takes one row at a time and lines writes out
 * what is left in the table. Rows must be added in the order of the requests, since a release only
 * acts on a lock entered before it.
 */
#include "utilities/jobs/lockreports.h"

namespace tavo::utilities {

// The whole code must match, so "AI" is found but a lone "A" gives an empty text.
QString lockKindText(const QString &code)
{
    static const std::pair<const char *, const char *> kinds[] = {
        {"Z", "Lock "},           {"O", "Unlock "},         {"D", "Unlock Immediate"}, {"F", "Unlock all"},
        {"S", "Semaphor Check "}, {"P", "Semaphor SHOW"},   {"K", "Semaphor END"},     {"AI", "Notify Interest"},
        {"AB", "Notify Delete"},  {"AE", "Notify Enable"},  {"AD", "Notify Disable"},  {"AS", "Notify SHOW"},
    };
    for (const auto &[c, text] : kinds)
        if (code == QLatin1String(c))
            return QString::fromLatin1(text);
    return {};
}

// Both outputs are cleared first, so an early return leaves them empty. "Z#LOCK12#ANA#T#V#" gives
// "V" as last and "T" as beforeLast.
void ParseLockTail(const QString &mess, QString &last, QString &beforeLast)
{
    last.clear();
    beforeLast.clear();
    const qsizetype end = mess.lastIndexOf(u'#');
    if (end < 0)
        return;
    const qsizetype start = mess.lastIndexOf(u'#', end - 1);
    if (start < 0)
        return;
    last = mess.mid(start + 1, end - start - 1);
    if (start > 0) {
        const qsizetype before = mess.lastIndexOf(u'#', start - 1);
        // With no earlier "#", before is -1 and the field starts at position 0: "Z#A#" gives "Z".
        beforeLast = mess.mid(before + 1, start - before - 1);
    }
}

QStringList lockPrintList(const std::vector<TLockLogRow> &rows)
{
    QStringList out;
    out << QStringLiteral("DATE    \t\t\tTYPE\tCONN\tUSER\tKIND\tVALUE\t\t\t\tRESPONSE") << QString(220, u'-');
    for (const TLockLogRow &r : rows) {
        const QStringList f = r.mess.split(u'#');
        // Fields count from 1; a row with too few of them yields empty texts instead of an index
        // out of range.
        const auto field = [&f](int n) { return n <= f.size() ? f[n - 1] : QString(); };
        const QString pipe = field(2);
        // Drops the leading word of the pipe name, so "LOCK7" and "ALARM7" both leave "7".
        const QString conn = pipe.mid(pipe.startsWith(QStringLiteral("ALA")) ? 5 : 4);
        QString line = r.date + QStringLiteral("\t\t");
        for (const QString &shown : {lockKindText(field(1)), conn, field(3), field(5), field(6)})
            line += shown + QStringLiteral(" \t");
        out << line + QStringLiteral(" \t\t") + r.resp;
    }
    return out;
}

TOpenLocks::TOpenLocks()
{
    for (int i = 1; i <= kEntries; ++i)
        m_free.insert(m_free.end(), i);
}

// If connection 12 locks V in entry 1 and connection 15 then asks for V, entry 1 gets 15 as
// competitor and 15 gets entry 2. Entry 1 no longer counts as open, so later requests neither
// change its competitor nor release it, and it stays in the report.
void TOpenLocks::add(const QString &date, const QString &mess)
{
    const QString kind = mess.left(1);
    if (kind != u"Z" && kind != u"O" && kind != u"D")
        return;
    // Connection and user: the ten characters after "#LOCK" of the text
    // after the first "#" (after its first four characters without one).
    const QString tail = mess.mid(mess.indexOf(u'#') + 1);
    const qsizetype at = tail.indexOf(QStringLiteral("#LOCK"));
    // For "Z#LOCK12#ANA#T#V#" the ten characters are "12#ANA#T#V", giving connection 12 and user
    // ANA. The user stays empty when its closing "#" lies beyond them.
    const QString ten = tail.mid(at >= 0 ? at + 5 : 4, 10);
    const qsizetype hash1 = ten.indexOf(u'#');
    const QString conn = hash1 < 0 ? ten : ten.left(hash1);
    QString user;
    if (hash1 >= 0) {
        const qsizetype hash2 = ten.indexOf(u'#', hash1 + 1);
        if (hash2 >= 0)
            user = ten.mid(hash1 + 1, hash2 - hash1 - 1);
    }
    QString value, before;
    ParseLockTail(mess, value, before);

    if (value.isEmpty())
        return;   // an entry with no value is a free one
    std::set<int> &holders = m_byValue[value];
    if (kind == u"Z") {
        // In entry order: an open entry of this value and connection ends the
        // scan as the target; open entries of this value and another
        // connection before it get this row as their competitor; otherwise the
        // first free entry up to last + 1 is the target.
        int target = 0;
        for (int i : holders) {
            Entry &e = m_entries[i - 1];
            if (!open(e))
                continue;
            if (e.conn == conn) {
                target = i;
                break;
            }
            e.compConn = conn;
            e.compUser = user;
            e.compDate = date;
        }
        if (target == 0) {
            // Entries above m_last are all free, so the lowest free one exceeds this bound only
            // when the table is full.
            const int bound = std::min(m_last + 1, kEntries);
            if (m_free.empty() || *m_free.begin() > bound) {
                ++m_leftOut;
                return;
            }
            target = *m_free.begin();
            m_free.erase(m_free.begin());
            holders.insert(target);
        }
        // The new entry has no competitor and so is open; a repeated lock by the same connection
        // just takes the later date.
        m_entries[target - 1] = Entry{date, conn, user, value, {}, {}, {}};
        m_last = std::max(m_last, target);
        return;
    }
    for (int i : holders) {
        if (i > m_last)
            break;
        Entry &e = m_entries[i - 1];
        if (e.conn == conn && open(e)) {
            e = Entry{};
            // Erasing inside the loop is allowed only because the method returns before the
            // iterator is used again.
            holders.erase(i);
            m_free.insert(i);
            if (i == m_last)
                --m_last;
            return;
        }
    }
}

// Lines follow entry numbers, not dates, because a freed entry is reused by a later lock.
QStringList TOpenLocks::lines() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        if (!e.value.isEmpty())
            out << e.date + QStringLiteral(" \t") + e.user + u'(' + e.conn + QStringLiteral(")  \t") + e.value +
                       QStringLiteral("  \t") + e.compUser + u'(' + e.compConn + QStringLiteral(")  ") + e.compDate;
    if (m_leftOut > 0)
        out << QStringLiteral("LOCKS LEFT OUT (ALL %1 ENTRIES IN USE): %2").arg(kEntries).arg(m_leftOut);
    return out;
}

// With 12 minutes the empty line comes after the tenth, and the sum covers all 12.
QStringList lockStatistic(const std::vector<std::pair<QString, qlonglong>> &minutes)
{
    QStringList out;
    qlonglong sum = 0;
    int n = 0;
    for (const auto &[cas, count] : minutes) {
        out << cas + QStringLiteral("\t\t\t") + QString::number(count);
        sum += count;
        if (++n % 10 == 0)
            out << QString();
    }
    out << QString() << QString(42, u'_') << QStringLiteral("  SKUPAJ : ") + QString::number(sum);
    return out;
}

} // namespace tavo::utilities
