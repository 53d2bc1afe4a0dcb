#pragma once
// The system's regional formats as the programs knew them: short date
// dd.MM.yyyy, long time HH:mm:ss, decimal comma. One table for every program
// and test, whatever the machine's locale says.
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace tavo::platform::formats {

inline constexpr QChar kDateSeparator = u'.';
inline constexpr QChar kTimeSeparator = u':';
inline constexpr QChar kDecimalSeparator = u',';
inline constexpr QChar kThousandSeparator = u'.';

// Qt format patterns of the system's short date and long time.
QString shortDateFormat();
QString longTimeFormat();

QString dateToStr(const QDate &d);
QString timeToStr(const QTime &t);
// Short date and long time; the time is left out when it is midnight.
QString dateTimeToStr(const QDateTime &dt);

// Reads a date in the short date format (day and month may have one digit);
// an invalid QDate when the text is not one.
QDate strToDate(const QString &s);
// Reads "date" or "date time" (time with or without seconds).
QDateTime strToDateTime(const QString &s);

// Shortest text that reads back as the same value (at most 15 significant
// digits), with the decimal comma.
QString floatToStr(double v);
// Reads a number written with the decimal comma (a decimal point is taken
// too); ok is false when the text is not a number.
double strToFloat(const QString &s, bool *ok = nullptr);

} // namespace tavo::platform::formats
