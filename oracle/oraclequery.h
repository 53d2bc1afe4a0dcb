#pragma once
// TOracleQuery: one SQL statement or PL/SQL block with bind variables, run on a
// session; a query's rows are read one at a time (Eof/Next/Field...), fetched from the
// server in blocks as they are needed.
#include "oracle/oraclesession.h"
#include "oracle/oracletypes.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace tavo::ora {

class TLOBLocator;

class TOracleQuery : public QObject {
    Q_OBJECT
public:
    explicit TOracleQuery(QObject *parent = nullptr);
    ~TOracleQuery() override;

    TOracleSession *Session() const { return session_; }
    // A query's open rows belong to its session: changing it closes them.
    void SetSession(TOracleSession *session);

    // The statement text as a list of lines; error lines count in it.
    QStringList &SQL() { return sql_; }
    const QStringList &SQL() const { return sql_; }
    void SetSQL(const QString &text);
    QString SQLText() const { return sql_.join(QLatin1Char('\n')); }

    // Variables: names without the colon, compared without case; a name used twice in
    // the text is one variable. A declared variable starts NULL.
    void DeclareVariable(const QString &name, TOracleType type);
    void DeleteVariable(const QString &name);
    void DeleteVariables();
    void ClearVariables();   // all NULL
    void SetVariable(const QString &name, const QVariant &value);
    QVariant GetVariable(const QString &name) const;
    bool VariableIsNull(const QString &name) const;
    // An otCursor variable: after Execute the query given here reads the rows of the
    // cursor the statement returned.
    void SetComplexVariable(const QString &name, TOracleQuery *cursorQuery);
    // An otCLOB or otBLOB variable that a statement's RETURNING ... INTO fills: after
    // Execute the locator points at that row's value.
    void SetComplexVariable(const QString &name, TLOBLocator *locator);
    int VariableCount() const { return int(variables_.size()); }
    QString VariableName(int index) const { return variables_.at(index).name; }
    TOracleType VariableType(int index) const { return variables_.at(index).type; }
    int VariableIndex(const QString &name) const;

    // Runs the statement; a query is then positioned on its first row.
    void Execute();
    // Rows processed by DML, or rows fetched so far by a query.
    int RowsProcessed() const;

    // Reading a query's rows.
    bool Eof() const { return eof_; }
    void Next();
    void Close();
    int RowCount() const { return RowsProcessed(); }
    int FieldCount() const;
    QString FieldName(int index) const;
    TOracleType FieldType(int index) const;
    int FieldSize(int index) const;
    int FieldIndex(const QString &name) const;   // -1 when there is no such field
    QVariant Field(int index) const;
    QVariant Field(const QString &name) const;
    bool FieldIsNull(int index) const;
    bool FieldIsNull(const QString &name) const;
    QString FieldAsString(int index) const;
    QString FieldAsString(const QString &name) const;
    qlonglong FieldAsInteger(int index) const;
    qlonglong FieldAsInteger(const QString &name) const;
    double FieldAsFloat(int index) const;
    double FieldAsFloat(const QString &name) const;
    QDateTime FieldAsDate(int index) const;
    QDateTime FieldAsDate(const QString &name) const;

    // The warning the last Execute succeeded with (ORA-24344 "success with compilation
    // error" for a stored unit with errors), 0 / empty when none.
    int WarningCode() const { return warningCode_; }
    QString WarningMessage() const { return warningMessage_; }

    // Line (in SQL()) and column of the last error, 0 when unknown.
    int ErrorLine() const { return errorLine_; }
    int ErrorPosition() const { return errorPosition_; }

    // Rows fetched from the server at once (the first block; later blocks grow).
    int ReadBuffer() const { return readBuffer_; }
    void SetReadBuffer(int rows) { readBuffer_ = rows > 0 ? rows : 1; }

    // With Debug on, the host's debug handler sees the statement before it runs.
    bool Debug() const { return debug_; }
    void SetDebug(bool on) { debug_ = on; }
    using DebugHandler = std::function<void(const TOracleQuery &query)>;
    static void SetDebugHandler(DebugHandler handler);

    // Cancels this query's call if it is the one running on the session.
    void BreakExecution();

    // For datasets built on a query: the open cursor, or null.
    DriverCursor *Cursor() const { return cursor_.get(); }

private:
    struct Variable {
        QString name;
        TOracleType type;
        QVariant value;
        TOracleQuery *cursorQuery = nullptr;
        QPointer<TLOBLocator> locator;
    };
    Variable *findVariable(const QString &name);
    const Variable *findVariable(const QString &name) const;
    int checkedField(int index) const;
    int checkedField(const QString &name) const;
    void attachCursor(std::unique_ptr<DriverCursor> cursor, int rowsProcessed);

    QPointer<TOracleSession> session_;   // null again when the session is freed first
    QStringList sql_;
    QList<Variable> variables_;
    std::unique_ptr<DriverCursor> cursor_;
    int row_ = 0;
    bool eof_ = true;
    int nextFetch_ = 0;
    int rowsProcessed_ = 0;
    int errorLine_ = 0;
    int warningCode_ = 0;
    QString warningMessage_;
    int errorPosition_ = 0;
    int readBuffer_ = 25;
    bool debug_ = false;
};

} // namespace tavo::ora
