#pragma once
// The stand-in driver's values: server rows read as Oracle's typed values and texts,
// and bind values written as the server's parameter texts.
#include "oracle/oracletypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <libpq-fe.h>

namespace tavo::ora::standin {

// PostgreSQL type oids the driver reads.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kFloat4 = 700,
              kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTimestamp = 1114,
              kTimestampTz = 1184, kNumeric = 1700, kRefcursor = 1790;

// A server column name as Oracle shows it: upper case unless quoted in mixed case.
QString oraName(const char *pgName);
FieldInfo fieldInfo(const PGresult *r, int column);
// "2000-01-31 12:34:56[.ffffff][+zz]" as PostgreSQL writes dates in DateStyle ISO.
bool parseIsoTimestamp(const char *s, int len, QDate *date, QTime *time);
QDateTime parseIsoTimestamp(const char *s, int len);
// A NUMERIC's text as Oracle shows it.
QString numberText(const char *s, int len);
bool nullValue(const PGresult *r, int row, int column, const FieldInfo &f);
QVariant typedValue(const PGresult *r, int row, int column, const FieldInfo &f);
// The parameter text of a bind value; empty is NULL.
QByteArray bindText(const BindValue &b);
// The type sent for a bind when the server cannot infer one.
Oid declaredOid(TOracleType t);
QString quoteLiteral(const QString &s);
QString quoteIdent(const QString &s);

} // namespace tavo::ora::standin
