/*
 * Turns an Oracle date mask into a list of elements once, in the constructor, and then works from
 * that list alone. Each element carries its own letter case and padding mode, so formatting,
 * finding the field order and writing a PostgreSQL mask are single passes with no state left over
 * between calls. A code's position in the table is also its number in the enum, which ties the
 * constructor to the switch in format(). A bad mask is reported on construction, before a date is
 * formatted.
 */
#include "oracle/dateformat.h"
#include "oracle/oracleerror.h"

#include <QStringList>

namespace tavo::ora {
namespace {

// Longest first, so that HH24 wins over HH and MONTH over MON and MM. The enum
// follows the table.
const QStringList &elementCodes()
{
    // What matters for the order is that a code comes before its own beginnings: DDD, DD, then D.
    // A new code needs an enum entry at the same position, or format() prints the wrong element.
    static const QStringList codes = {
        "SYYYY", "SSSSS", "MONTH", "A.D.", "B.C.", "A.M.", "P.M.", "HH24", "HH12", "IYYY", "RRRR", "YYYY", "Y,YYY",
        "SCC", "DAY", "DDD", "IYY", "MON", "YYY", "AD", "AM", "BC", "CC", "DD", "DY", "FM", "FX", "HH", "IW", "IY",
        "MI", "MM", "PM", "RM", "RR", "SS", "WW", "YY", "D", "I", "J", "Q", "W", "Y"};
    return codes;
}
enum Kind {
    SYYYY, SSSSS, MONTH, ADDOT, BCDOT, AMDOT, PMDOT, HH24, HH12, IYYY, RRRR, YYYY, YCOMMAYYY,
    SCC, DAY, DDD, IYY, MON, YYY, AD, AM, BC, CC, DD, DY, FM, FX, HH, IW, IY,
    MI, MM, PM, RM, RR, SS, WW, YY, D, I, J, Q, W, Y
};

const char *const monthNames[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                  "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char *const dayNames[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
const char *const romanMonths[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};

QString styled(const QString &upper, int style)
{
    // Style 0 relies on the caller passing upper-case text. For MONDAY, style 1 gives Monday and
    // style 2 monday.
    if (style == 0)
        return upper;
    QString s = upper.toLower();
    if (style == 1 && !s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

// Here fill set means no padding, as under FM: 5 with width 2 gives 05, or 5 when fill is set.
// Width is a minimum, so longer numbers are not cut; it must stay within buf.
void num(QString &out, qint64 v, int width, bool fill)
{
    char buf[24];
    int n = 0;
    qint64 x = v < 0 ? -v : v;
    do {
        // Digits are collected last first and read back in reverse below; do-while makes zero give
        // one digit.
        buf[n++] = char('0' + x % 10);
        x /= 10;
    } while (x);
    if (!fill)
        while (n < width)
            buf[n++] = '0';
    if (v < 0)
        out += QLatin1Char('-');
    while (n)
        out += QLatin1Char(buf[--n]);
}

} // namespace

OracleDateFormat::OracleDateFormat(const QString &mask) : mask_(mask)
{
    bool fill = false;
    int i = 0;
    while (i < mask.size()) {
        const QChar c = mask[i];
        if (c == '"') {
            // Quoted text may be empty, but an unclosed quote raises ORA-01821.
            const int end = mask.indexOf('"', i + 1);
            if (end < 0)
                throwOra(1821);
            elements_.append({QString(), -1, mask.mid(i + 1, end - i - 1), 0, fill});
            i = end + 1;
            continue;
        }
        if (c.isSpace() || QStringLiteral("-/,.;:").contains(c)) {
            elements_.append({QString(), -1, QString(c), 0, fill});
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
        // The first two letters decide the case: MONTH is 0, Month is 1, month is 2. Number
        // elements carry a style too, but format() does not use it for them.
        int style = 0;
        if (written.at(0).isLower())
            style = 2;
        else if (written.size() > 1 && written.at(1).isLower())
            style = 1;
        i += found.size();
        // Ordinal and spelled suffixes are accepted but not spelled out.
        for (const char *suffix : {"SPTH", "THSP", "TH", "SP"})
            if (mask.mid(i, int(qstrlen(suffix))).compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0) {
                // The longer suffixes are tried first: taking SP from DDSPTH would leave TH, which
                // is no element and would raise ORA-01821.
                i += int(qstrlen(suffix));
                break;
            }
        if (found == "FM") {
            // FM is a switch and leaves no element of its own: in FMDD FMMM the day is unpadded
            // and the month padded again.
            fill = !fill;
            continue;
        }
        if (found == "FX")
            continue;
        elements_.append({found, int(elementCodes().indexOf(found)), QString(), style, fill});
    }
}

// The date must be valid, because month and weekday less one are used as indexes into the name
// tables.
QString OracleDateFormat::format(const QDate &d, const QTime &t) const
{
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);   // once: each of year(), month() and day() converts again
    QString out;
    out.reserve(mask_.size() + 8);
    for (const Element &e : elements_) {
        const bool f = e.fillMode;
        switch (e.kind) {
        case -1:
            out += e.literal;
            break;
        case YYYY:
        case RRRR:
        case IYYY:
        case SYYYY:
            num(out, year, 4, f);
            break;
        case YCOMMAYYY:
            // The thousands are unpadded and the rest is held at three digits whatever FM says, so
            // 2005 gives 2,005.
            num(out, year / 1000, 1, true);
            out += QLatin1Char(',');
            num(out, year % 1000, 3, false);
            break;
        case YYY:
        case IYY:
            num(out, year % 1000, 3, f);
            break;
        case YY:
        case RR:
        case IY:
            num(out, year % 100, 2, f);
            break;
        case Y:
        case I:
            num(out, year % 10, 1, f);
            break;
        case CC:
        case SCC:
            // A century ends with its round year: 2000 gives 20 and 2001 gives 21.
            num(out, (year + 99) / 100, 2, f);
            break;
        case Q:
            // Months 1 to 3 give 1, and month 4 gives (4 - 1) / 3 + 1 = 2.
            num(out, (month - 1) / 3 + 1, 1, f);
            break;
        case MM:
            num(out, month, 2, f);
            break;
        case MON:
            out += styled(QString::fromLatin1(monthNames[month - 1]).left(3), e.caseStyle);
            break;
        case MONTH: {
            const QString name = styled(QString::fromLatin1(monthNames[month - 1]), e.caseStyle);
            // Nine is the length of SEPTEMBER, so names line up in a column unless FM is in
            // effect.
            out += f ? name : name.leftJustified(9);
            break;
        }
        case RM:
            out += styled(QString::fromLatin1(romanMonths[month - 1]), e.caseStyle);
            break;
        case WW:
            // Weeks here count from 1 January whatever its weekday: days 1 to 7 are week 1 and day
            // 8 starts week 2. W does the same within the month.
            num(out, (d.dayOfYear() - 1) / 7 + 1, 2, f);
            break;
        case IW:
            num(out, d.weekNumber(), 2, f);
            break;
        case W:
            num(out, (day - 1) / 7 + 1, 1, f);
            break;
        case DDD:
            num(out, d.dayOfYear(), 3, f);
            break;
        case DD:
            num(out, day, 2, f);
            break;
        case D:
            // Qt numbers Monday 1 to Sunday 7, so Sunday gives 7 % 7 + 1 = 1 and Monday 2.
            num(out, d.dayOfWeek() % 7 + 1, 1, f);   // Sunday = 1, as in America
            break;
        case DAY: {
            const QString name = styled(QString::fromLatin1(dayNames[d.dayOfWeek() - 1]), e.caseStyle);
            out += f ? name : name.leftJustified(9);
            break;
        }
        case DY:
            out += styled(QString::fromLatin1(dayNames[d.dayOfWeek() - 1]).left(3), e.caseStyle);
            break;
        case J:
            num(out, d.toJulianDay(), 1, true);
            break;
        case HH:
        case HH12:
            // Hours 0 and 12 both show as 12, and 13 shows as 01.
            num(out, t.hour() % 12 == 0 ? 12 : t.hour() % 12, 2, f);
            break;
        case HH24:
            num(out, t.hour(), 2, f);
            break;
        case MI:
            num(out, t.minute(), 2, f);
            break;
        case SS:
            num(out, t.second(), 2, f);
            break;
        case SSSSS:
            num(out, t.msecsSinceStartOfDay() / 1000, 5, f);
            break;
        case AM:
        case PM:
            // The hour decides, not the code written: a mask with AM prints PM at 15:00.
            out += styled(t.hour() < 12 ? "AM" : "PM", e.caseStyle);
            break;
        case AMDOT:
        case PMDOT:
            out += styled(t.hour() < 12 ? "A.M." : "P.M.", e.caseStyle);
            break;
        case AD:
        case BC:
            out += styled(year > 0 ? "AD" : "BC", e.caseStyle);
            break;
        case ADDOT:
        case BCDOT:
            out += styled(year > 0 ? "A.D." : "B.C.", e.caseStyle);
            break;
        // FM and FX are the codes without a case; the constructor does not store them.
        default:
            break;
        }
    }
    return out;
}

QString OracleDateFormat::fieldOrder() const
{
    QString order;
    for (const Element &e : elements_) {
        QChar k;
        // RM is tested as a month before the test for a leading R, which would make it a year. A
        // repeated field counts at its first place only.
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
    // Incomplete masks are settled by their first field: MM/YYYY collects MY and gives MDY. A mask
    // with none of the fields gives DMY.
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
            // Single separators can stand bare; other literal text is quoted so that to_char does
            // not read its letters as elements.
            out += e.literal.size() == 1 && QStringLiteral("-/,.;: ").contains(e.literal) ? e.literal : '"' + e.literal + '"';
            continue;
        }
        QString c = e.code == "RRRR" ? "YYYY" : e.code == "RR" ? "YY" : e.code;
        if (e.caseStyle == 1)
            c = styled(c, 1);
        else if (e.caseStyle == 2)
            c = c.toLower();
        // In PostgreSQL FM acts on one element, not on the rest of the mask, so it is repeated:
        // FMDD.MM becomes FMDD.FMMM.
        out += (e.fillMode ? "FM" : "") + c;
    }
    return out;
}

} // namespace tavo::ora
