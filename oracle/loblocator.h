#pragma once
// TLOBLocator: a CLOB or BLOB value of one row, read and written whole through the
// session it belongs to. A locator is filled by a statement that returns the column
// into a variable bound to it ("... returning XML__003 into :XML__003" after
// TOracleQuery::SetComplexVariable), and then reads or writes that row's value.
//
// The stand-in keeps a LOB as a text or bytea column of the row: the locator is the
// table, the column and the row's ROWID, which it follows when a write moves the row.
#include "oracle/oracletypes.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace tavo::ora {

class TOracleSession;

class TLOBLocator : public QObject {
    Q_OBJECT
public:
    // type: otCLOB or otBLOB.
    TLOBLocator(TOracleSession *session, TOracleType type, QObject *parent = nullptr);

    TOracleSession *Session() const { return session_; }
    TOracleType LOBType() const { return type_; }

    // Whether the locator points at a row's value (after the statement that filled it).
    bool IsAssigned() const { return !rowId_.isEmpty(); }
    // The value is NULL (a NULL column, or no row).
    bool IsNull() const;
    // Length: characters of a CLOB, bytes of a BLOB (0 for an empty or NULL value).
    qint64 Size() const;

    // The whole value.
    QString AsString() const;
    void SetAsString(const QString &text);
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &bytes);
    // Writes count bytes (BLOB) or count UTF-8 bytes (CLOB) as the whole new value.
    void Write(const char *buffer, qint64 count);

    // Forgets the row (the locator can be filled again).
    void Free();

    // Called by TOracleQuery after a statement returned the row into this locator.
    void Assign(const QString &table, const QString &column, const QString &rowId);

private:
    QVariant read() const;
    void write(const QVariant &value);
    void needRow() const;

    QPointer<TOracleSession> session_;
    TOracleType type_;
    QString table_, column_, rowId_;
};

// A statement that returns LOB columns into locator variables, as the stand-in runs
// it: each such column is returned as the row's ROWID instead (its variable then
// holds the ROWID), and the locator learns the table and column.
struct LobReturning {
    QString sql;                 // the statement to run
    QStringList variables;       // locator variables (upper case) found in RETURNING ... INTO
    QStringList columns;         // their columns, in the same order
    QString table;               // the table the statement changes
};
// Empty variables when the statement has no RETURNING ... INTO naming one of lobVariables.
LobReturning lobReturning(const QString &sql, const QStringList &lobVariables);

} // namespace tavo::ora
