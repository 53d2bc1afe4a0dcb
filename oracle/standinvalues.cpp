#include "oracle/standinvalues.h"

#include <QLocale>
#include <charconv>
#include <QTimeZone>
#include <cstring>

namespace tavo::ora::standin {

QString oraName(const char *pgName)
{
    const QString name = QString::fromUtf8(pgName);
    for (const QChar c : name)
        if (c.isUpper())
            return name;   // a quoted mixed-case name stays as written
    return name.toUpper();
}

FieldInfo fieldInfo(const PGresult *r, int column)
{
    FieldInfo f;
    f.name = oraName(PQfname(r, column));
    const Oid type = PQftype(r, column);
    const int mod = PQfmod(r, column);
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
        f.type = otInteger;
        break;
    case kNumeric:
        if (mod >= 4) {
            f.precision = ((mod - 4) >> 16) & 0xffff;
            f.scale = (mod - 4) & 0xffff;
        }
        f.type = (f.precision > 0 && f.precision <= 9 && f.scale == 0) ? otInteger : otFloat;
        break;
    case kFloat4:
    case kFloat8:
        f.type = otFloat;
        break;
    case kDate:
    case kTimestamp:
    case kTimestampTz:
        f.type = otDate;
        break;
    case kBytea:
        f.type = otBLOB;
        break;
    case kRefcursor:
        f.type = otCursor;
        break;
    default:
        f.type = otString;
        if ((type == kVarchar || type == kBpchar) && mod >= 4)
            f.size = mod - 4;
        break;
    }
    return f;
}

// "2000-01-31 12:34:56[.ffffff][+zz]" as PostgreSQL writes dates in DateStyle ISO.
bool parseIsoTimestamp(const char *s, int len, QDate *date, QTime *time)
{
    auto digits = [&](int at, int n) {
        int v = 0;
        for (int i = at; i < at + n; ++i) {
            if (i >= len || s[i] < '0' || s[i] > '9')
                return -1;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    if (len < 10 || s[4] != '-' || s[7] != '-')
        return false;
    *date = QDate(digits(0, 4), digits(5, 2), digits(8, 2));
    *time = QTime(0, 0);
    if (len >= 19 && s[10] == ' ')
        *time = QTime(digits(11, 2), digits(14, 2), digits(17, 2));
    return date->isValid() && time->isValid();
}

QDateTime parseIsoTimestamp(const char *s, int len)
{
    // A date in the machine's own zone. Through QTimeZone rather than Qt::LocalTime:
    // local time makes the C library look at /etc/localtime for every value when TZ
    // is not set, which costs more than the whole fetch.
    // A zone that never changes its offset (Etc/UTC, ...) as that fixed offset: the same
    // times, without a look-up in the zone's transition table for every value (7 times the
    // cost of the fixed offset).
    thread_local const QTimeZone zone = [] {
        const QTimeZone system = QTimeZone::systemTimeZone();
        const QDateTime early(QDate(1800, 1, 1), QTime(0, 0), Qt::UTC);
        if (system.hasTransitions() && system.nextTransition(early).atUtc.isValid())
            return system;
        return QTimeZone(system.offsetFromUtc(early));
    }();
    QDate d;
    QTime t;
    return parseIsoTimestamp(s, len, &d, &t) ? QDateTime(d, t, zone) : QDateTime();
}

QString numberText(const char *s, int len)
{
    // Oracle shows no trailing zeros of the scale: 1250.50 is 1250.5.
    if (memchr(s, '.', size_t(len)) && !memchr(s, 'e', size_t(len)) && !memchr(s, 'E', size_t(len))) {
        while (len > 0 && s[len - 1] == '0')
            --len;
        if (len > 0 && s[len - 1] == '.')
            --len;
    }
    return QString::fromLatin1(s, len);
}

// Oracle has no empty string: a text the server made empty ('' from rtrim, a value
// stored past the driver) is NULL, as Oracle would have it.
bool nullValue(const PGresult *r, int row, int column, const FieldInfo &f)
{
    if (PQgetisnull(r, row, column))
        return true;
    return PQgetlength(r, row, column) == 0 && (f.type == otString || f.type == otLong || f.type == otCLOB);
}

// "-123.45" as the server writes a NUMERIC, up to 15 digits: the integer of its digits
// over a power of ten, both exact, rounded once (as a full decimal conversion rounds).
// Anything else is left to the general conversion.
bool plainDecimal(const char *s, int len, double *out)
{
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    int i = len > 0 && s[0] == '-' ? 1 : 0;
    const bool negative = i == 1;
    qint64 mantissa = 0;
    int digits = 0, decimals = 0, intDigits = 0;
    bool point = false;
    for (; i < len; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            if (++digits > 15)
                return false;
            mantissa = mantissa * 10 + (c - '0');
            decimals += point ? 1 : 0;
            intDigits += point ? 0 : 1;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (intDigits == 0 || (point && decimals == 0))
        return false;
    const double d = double(mantissa) / kPow10[decimals];
    *out = negative ? -d : d;
    return true;
}

QVariant typedValue(const PGresult *r, int row, int column, const FieldInfo &f)
{
    if (nullValue(r, row, column, f))
        return {};
    const char *s = PQgetvalue(r, row, column);
    switch (f.type) {
    case otInteger: {
        const int len = PQgetlength(r, row, column);
        qlonglong v = 0;
        const auto parsed = std::from_chars(s, s + len, v);
        if (parsed.ec == std::errc() && parsed.ptr == s + len)
            return v;
        bool ok = false;
        v = QByteArray::fromRawData(s, len).toLongLong(&ok);
        if (ok)
            return v;
        return QByteArray(s).toDouble();
    }
    case otFloat: {
        const int len = PQgetlength(r, row, column);
        double d = 0;
        if (plainDecimal(s, len, &d))
            return d;
        return QByteArray::fromRawData(s, len).toDouble();
    }
    case otDate: {
        const QDateTime dt = parseIsoTimestamp(s, PQgetlength(r, row, column));
        return dt.isValid() ? QVariant(dt) : QVariant(QString::fromUtf8(s));
    }
    case otBLOB: {
        size_t n = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(s), &n);
        QByteArray out(reinterpret_cast<const char *>(bytes), int(n));
        PQfreemem(bytes);
        return out;
    }
    default:
        if (PQftype(r, column) == kBool)
            return QString::fromLatin1(s[0] == 't' ? "TRUE" : "FALSE");
        return QString::fromUtf8(s, PQgetlength(r, row, column));
    }
}

QByteArray bindText(const BindValue &b)
{
    const QVariant &v = b.value;
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return v.toBool() ? "1" : "0";
    case QMetaType::QByteArray:
        if (b.type == otBLOB) {
            const QByteArray raw = v.toByteArray();
            return "\\x" + raw.toHex();
        }
        return v.toByteArray();
    default:
        return v.toString().toUtf8();
    }
}

Oid declaredOid(TOracleType t)
{
    switch (t) {
    case otInteger:
        return kInt8;
    case otFloat:
        return kNumeric;
    case otDate:
        return kTimestamp;
    case otBLOB:
        return kBytea;
    case otCursor:
        return kRefcursor;
    default:
        return kText;
    }
}

QString quoteLiteral(const QString &s)
{
    QString q = s;
    q.replace('\'', "''");
    return '\'' + q + '\'';
}

QString quoteIdent(const QString &s)
{
    QString q = s;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

} // namespace tavo::ora::standin
