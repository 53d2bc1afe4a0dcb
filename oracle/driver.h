#pragma once
// The driver interface under TOracleSession, TOracleQuery, TOraclePackage and the
// datasets. The one driver today is the stand-in driver over libpq
// (standindriver.h); a driver over the Oracle client library, loaded at run time,
// can be registered beside it without touching the classes above.
//
// Every call may raise EOracleError. Calls of one connection are serialised by the
// session; cancel() alone may be called from any thread at any time.
#include "oracle/oracletypes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tavo::ora {

// A query's rows, fetched on demand in blocks. The block rows stay valid until the
// next fetch or close. One thread reads a cursor at a time.
class DriverCursor {
public:
    virtual ~DriverCursor() = default;
    virtual int fieldCount() const = 0;
    virtual const FieldInfo &field(int column) const = 0;
    // Replaces the current block with up to maxRows further rows; returns how many came.
    // 0 means the cursor is exhausted.
    virtual int fetch(int maxRows) = 0;
    virtual bool exhausted() const = 0;
    virtual int blockRows() const = 0;
    virtual bool isNull(int row, int column) const = 0;
    // The value typed by the field's type: QString, qlonglong, double, QDateTime, QByteArray.
    virtual QVariant value(int row, int column) const = 0;
    // The value as Oracle converts it to text (dates by the session's format).
    virtual QString text(int row, int column) const = 0;
    // Rows fetched so far, over all blocks.
    virtual int rowsFetched() const = 0;
    virtual void close() = 0;
};

struct LogonRequest {
    QString user;
    QString password;
    QString connectString;   // alias, easy connect, descriptor, or empty (TWO_TASK)
    TConnectAs connectAs = caNormal;
};

struct ExecuteResult {
    int rowsProcessed = 0;
    std::unique_ptr<DriverCursor> cursor;   // set for a statement that returns rows
    // Cursors a block opened into otCursor binds, by bind name (upper case).
    std::vector<std::pair<QString, std::unique_ptr<DriverCursor>>> cursors;
    // A warning the statement succeeded with (ORA-24344 for a unit compiled with errors).
    int warningCode = 0;
    QString warningMessage;
};

class DriverConnection {
public:
    virtual ~DriverConnection() = default;

    virtual void logon(const LogonRequest &request) = 0;
    // A normal log-off: pending work is committed first.
    virtual void logoff() = 0;
    virtual bool connected() const = 0;

    // Runs one statement or PL/SQL block in Oracle's text; binds are read, and a block's
    // out values written back. firstFetch: rows a query or returned cursor fetches with
    // the call itself.
    virtual ExecuteResult execute(const QString &oracleText, QList<BindValue> &binds, int firstFetch) = 0;
    // Calls a stored procedure or function of a package (or standalone when package is
    // empty); a function's result comes back, a procedure gives an invalid QVariant.
    virtual QVariant callStored(const QString &package, const QString &routine, const QVariantList &args) = 0;

    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;

    // Cancels the call in progress, if any; safe from any thread.
    virtual void cancel() = 0;

    virtual void enableOutput(int bufferSize) = 0;
    virtual void disableOutput() = 0;
    // Next DBMS_OUTPUT line; false when none is left.
    virtual bool getOutputLine(QString *line) = 0;

    virtual QString dateFormat() const = 0;
    virtual QString formatDate(const QDateTime &value) const = 0;
    // Server-side id of the session (Oracle's SID), 0 when not connected.
    virtual int sessionId() const = 0;
};

// Drivers by name. "standin" is registered by the library itself; TAVO_ORACLE_DRIVER
// chooses another for the whole program.
using DriverFactory = std::function<std::unique_ptr<DriverConnection>()>;
void registerDriver(const QString &name, DriverFactory factory);
std::unique_ptr<DriverConnection> createDriverConnection(const QString &name = QString());

} // namespace tavo::ora
