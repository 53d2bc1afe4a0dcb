#pragma once
// Types shared by the access layer and its drivers.
#include <QString>
#include <QVariant>

namespace tavo::ora {

// Variable and field types, as the forms declare them.
enum TOracleType { otString, otInteger, otFloat, otDate, otLong, otCursor, otCLOB, otBLOB };

// How a session logs on.
enum TConnectAs { caNormal, caSYSDBA };

// Metadata of one result column.
struct FieldInfo {
    QString name;         // as Oracle shows it: unquoted names upper case
    TOracleType type = otString;
    int size = 0;         // characters of a VARCHAR2 column, 0 when unlimited
    int precision = 0;    // NUMBER(p,s); 0 when unconstrained
    int scale = 0;
};

// A bind variable as the driver sees it. A NULL value is an invalid QVariant; an empty
// string is NULL too, as in Oracle.
struct BindValue {
    QString name;         // upper case, no colon
    TOracleType type = otString;
    QVariant value;
};

} // namespace tavo::ora
