#pragma once
// Oracle date format masks (NLS_DATE_FORMAT): checking a mask as Oracle does
// (ORA-01821 for an element it does not know) and formatting a date with it. The
// stand-in server formats dates by DateStyle, so the driver turns date values into
// text itself, by the session's mask.
#include <QDateTime>
#include <QList>
#include <QString>

namespace tavo::ora {

class OracleDateFormat {
public:
    // Raises ORA-01821 when the mask holds an element Oracle does not know.
    explicit OracleDateFormat(const QString &mask);

    QString mask() const { return mask_; }
    QString format(const QDateTime &value) const { return format(value.date(), value.time()); }
    QString format(const QDate &d, const QTime &t) const;
    // Order of day, month and year in the mask ("DMY", "MDY" or "YMD"), for reading
    // dates written in it.
    QString fieldOrder() const;
    // The mask in the form PostgreSQL's to_char takes (RR -> YY).
    QString postgresMask() const;

private:
    struct Element {
        QString code;     // upper-case element, empty for literal text
        int kind;         // index of code in the element table, -1 for literal text
        QString literal;
        int caseStyle;    // 0 upper, 1 capitalised, 2 lower (for names)
        bool fillMode;    // FM in effect: no padding
    };
    QString mask_;
    QList<Element> elements_;
};

} // namespace tavo::ora
