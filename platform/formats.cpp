/*
 * Writes and reads dates, times and numbers in one fixed set of formats. Text that does not fit
 * gives an invalid date or a false ok flag.
 */
#include "platform/formats.h"

#include <QLocale>
#include <QRegularExpression>

namespace tavo::platform::formats {

QString shortDateFormat()
{
    return QStringLiteral("dd.MM.yyyy");
}

QString longTimeFormat()
{
    return QStringLiteral("HH:mm:ss");
}

QString dateToStr(const QDate &d)
{
    return d.toString(shortDateFormat());
}

QString timeToStr(const QTime &t)
{
    return t.toString(longTimeFormat());
}

QString dateTimeToStr(const QDateTime &dt)
{
    const QString date = dateToStr(dt.date());
    if (dt.time() == QTime(0, 0))
        return date;
    return date + u' ' + timeToStr(dt.time());
}

QDate strToDate(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{1,4})\\s*$"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return {};
    int year = m.captured(3).toInt();
    // One or two digits mean a year from 1950 to 2049: 49 gives 2049, 50 gives 1950. Longer years
    // stand as written.
    if (m.captured(3).size() <= 2)
        year += year < 50 ? 2000 : 1900;
    return QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
}

QDateTime strToDateTime(const QString &s)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\S+)(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return {};
    const QDate d = strToDate(m.captured(1));
    if (!d.isValid())
        return {};
    QTime t(0, 0);
    if (m.hasCaptured(2) && !m.captured(2).isEmpty()) {
        // Without seconds the fourth capture is empty and toInt makes it 0, so "8:05" reads as
        // 08:05:00.
        t = QTime(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        if (!t.isValid())
            return {};
    }
    return QDateTime(d, t);
}

QString floatToStr(double v)
{
    QString s = QString::number(v, 'g', 15);
    s.replace(u'.', kDecimalSeparator);
    return s;
}

double strToFloat(const QString &s, bool *ok)
{
    QString t = s.trimmed();
    t.replace(kDecimalSeparator, u'.');
    // A point counts as the decimal sign too, not as a thousands separator: "1.5" equals "1,5",
    // while "1.234,5" becomes "1.234.5" and fails.
    return QLocale::c().toDouble(t, ok);
}

} // namespace tavo::platform::formats
