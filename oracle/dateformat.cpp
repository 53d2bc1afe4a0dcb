#include "oracle/dateformat.h"
#include "oracle/oracleerror.h"

#include <QStringList>

namespace tavo::ora {
namespace {

// Longest first, so that HH24 wins over HH and MONTH over MON and MM.
const QStringList &elementCodes()
{
    static const QStringList codes = {
        "SYYYY", "SSSSS", "MONTH", "A.D.", "B.C.", "A.M.", "P.M.", "HH24", "HH12", "IYYY", "RRRR", "YYYY", "Y,YYY",
        "SCC", "DAY", "DDD", "IYY", "MON", "YYY", "AD", "AM", "BC", "CC", "DD", "DY", "FM", "FX", "HH", "IW", "IY",
        "MI", "MM", "PM", "RM", "RR", "SS", "WW", "YY", "D", "I", "J", "Q", "W", "Y"};
    return codes;
}

const char *const monthNames[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                  "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char *const dayNames[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
const char *const romanMonths[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};

QString styled(const QString &upper, int style)
{
    if (style == 0)
        return upper;
    QString s = upper.toLower();
    if (style == 1 && !s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

QString num(qint64 v, int width, bool fill)
{
    return fill ? QString::number(v) : QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

} // namespace

OracleDateFormat::OracleDateFormat(const QString &mask) : mask_(mask)
{
    bool fill = false;
    int i = 0;
    while (i < mask.size()) {
        const QChar c = mask[i];
        if (c == '"') {
            const int end = mask.indexOf('"', i + 1);
            if (end < 0)
                throwOra(1821);
            elements_.append({QString(), mask.mid(i + 1, end - i - 1), 0, fill});
            i = end + 1;
            continue;
        }
        if (c.isSpace() || QStringLiteral("-/,.;:").contains(c)) {
            elements_.append({QString(), QString(c), 0, fill});
            ++i;
            continue;
        }
        QString found;
        for (const QString &code : elementCodes())
            if (mask.mid(i, code.size()).compare(code, Qt::CaseInsensitive) == 0) {
                found = code;
                break;
            }
        if (found.isEmpty())
            throwOra(1821);
        const QString written = mask.mid(i, found.size());
        int style = 0;
        if (written.at(0).isLower())
            style = 2;
        else if (written.size() > 1 && written.at(1).isLower())
            style = 1;
        i += found.size();
        // Ordinal and spelled suffixes are accepted but not spelled out.
        for (const char *suffix : {"SPTH", "THSP", "TH", "SP"})
            if (mask.mid(i, int(qstrlen(suffix))).compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0) {
                i += int(qstrlen(suffix));
                break;
            }
        if (found == "FM") {
            fill = !fill;
            continue;
        }
        if (found == "FX")
            continue;
        elements_.append({found, QString(), style, fill});
    }
}

QString OracleDateFormat::format(const QDateTime &value) const
{
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    for (const Element &e : elements_) {
        const QString &c = e.code;
        const bool f = e.fillMode;
        if (c.isEmpty())
            out += e.literal;
        else if (c == "YYYY" || c == "RRRR" || c == "IYYY" || c == "SYYYY")
            out += num(d.year(), 4, f);
        else if (c == "Y,YYY")
            out += QStringLiteral("%1,%2").arg(d.year() / 1000).arg(d.year() % 1000, 3, 10, QLatin1Char('0'));
        else if (c == "YYY" || c == "IYY")
            out += num(d.year() % 1000, 3, f);
        else if (c == "YY" || c == "RR" || c == "IY")
            out += num(d.year() % 100, 2, f);
        else if (c == "Y" || c == "I")
            out += QString::number(d.year() % 10);
        else if (c == "CC" || c == "SCC")
            out += num((d.year() + 99) / 100, 2, f);
        else if (c == "Q")
            out += QString::number((d.month() - 1) / 3 + 1);
        else if (c == "MM")
            out += num(d.month(), 2, f);
        else if (c == "MON")
            out += styled(QString::fromLatin1(monthNames[d.month() - 1]).left(3), e.caseStyle);
        else if (c == "MONTH") {
            const QString name = styled(QString::fromLatin1(monthNames[d.month() - 1]), e.caseStyle);
            out += f ? name : name.leftJustified(9);
        } else if (c == "RM")
            out += styled(QString::fromLatin1(romanMonths[d.month() - 1]), e.caseStyle);
        else if (c == "WW")
            out += num((d.dayOfYear() - 1) / 7 + 1, 2, f);
        else if (c == "IW")
            out += num(d.weekNumber(), 2, f);
        else if (c == "W")
            out += QString::number((d.day() - 1) / 7 + 1);
        else if (c == "DDD")
            out += num(d.dayOfYear(), 3, f);
        else if (c == "DD")
            out += num(d.day(), 2, f);
        else if (c == "D")
            out += QString::number(d.dayOfWeek() % 7 + 1);   // Sunday = 1, as in America
        else if (c == "DAY") {
            const QString name = styled(QString::fromLatin1(dayNames[d.dayOfWeek() - 1]), e.caseStyle);
            out += f ? name : name.leftJustified(9);
        } else if (c == "DY")
            out += styled(QString::fromLatin1(dayNames[d.dayOfWeek() - 1]).left(3), e.caseStyle);
        else if (c == "J")
            out += QString::number(d.toJulianDay());
        else if (c == "HH" || c == "HH12")
            out += num(t.hour() % 12 == 0 ? 12 : t.hour() % 12, 2, f);
        else if (c == "HH24")
            out += num(t.hour(), 2, f);
        else if (c == "MI")
            out += num(t.minute(), 2, f);
        else if (c == "SS")
            out += num(t.second(), 2, f);
        else if (c == "SSSSS")
            out += num(t.msecsSinceStartOfDay() / 1000, 5, f);
        else if (c == "AM" || c == "PM")
            out += styled(t.hour() < 12 ? "AM" : "PM", e.caseStyle);
        else if (c == "A.M." || c == "P.M.")
            out += styled(t.hour() < 12 ? "A.M." : "P.M.", e.caseStyle);
        else if (c == "AD" || c == "BC")
            out += styled(d.year() > 0 ? "AD" : "BC", e.caseStyle);
        else if (c == "A.D." || c == "B.C.")
            out += styled(d.year() > 0 ? "A.D." : "B.C.", e.caseStyle);
    }
    return out;
}

QString OracleDateFormat::fieldOrder() const
{
    QString order;
    for (const Element &e : elements_) {
        QChar k;
        if (e.code == "DD")
            k = 'D';
        else if (e.code == "MM" || e.code == "MON" || e.code == "MONTH" || e.code == "RM")
            k = 'M';
        else if (e.code.contains('Y') || e.code.startsWith('R'))
            k = 'Y';
        if (!k.isNull() && !order.contains(k))
            order += k;
    }
    if (order == "MDY" || order == "YMD" || order == "DMY")
        return order;
    if (order.startsWith('Y'))
        return "YMD";
    if (order.startsWith('M'))
        return "MDY";
    return "DMY";
}

QString OracleDateFormat::postgresMask() const
{
    QString out;
    for (const Element &e : elements_) {
        if (e.code.isEmpty()) {
            out += e.literal.size() == 1 && QStringLiteral("-/,.;: ").contains(e.literal) ? e.literal : '"' + e.literal + '"';
            continue;
        }
        QString c = e.code == "RRRR" ? "YYYY" : e.code == "RR" ? "YY" : e.code;
        if (e.caseStyle == 1)
            c = styled(c, 1);
        else if (e.caseStyle == 2)
            c = c.toLower();
        out += (e.fillMode ? "FM" : "") + c;
    }
    return out;
}

} // namespace tavo::ora
