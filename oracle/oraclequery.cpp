/*
 * Runs one statement and walks through its rows. Execute copies the variables into a bind list,
 * runs the text inside a session Call, writes output values back and attaches any cursor returned.
 * Next then moves row_ through the block held by the cursor and fetches a larger block when it
 * runs out; the field readers look at row_ in that block. A session must be set and variables
 * declared before they are used. Changing the session or text, or executing again, closes the open
 * cursor first.
 */
#include "oracle/oraclequery.h"

#include "oracle/loblocator.h"

#include <mutex>

namespace tavo::ora {
namespace {

// Gives the form in which names are stored and compared: " :Id " becomes "ID". Only one leading
// colon is removed.
QString variableKey(const QString &name)
{
    QString n = name.trimmed();
    if (n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    return n.toUpper();
}

std::mutex &debugMutex()
{
    static std::mutex m;
    return m;
}

// The reference must be used only while debugMutex() is held, as the handler is shared by all
// queries.
TOracleQuery::DebugHandler &debugHandler()
{
    static TOracleQuery::DebugHandler handler;
    return handler;
}

// Code 0 marks a mistake in using this class rather than an Oracle error, so the message has no
// ORA prefix.
[[noreturn]] void noSuch(const QString &what, const QString &name)
{
    throw EOracleError(0, QStringLiteral("%1 '%2' does not exist").arg(what, name));
}

// Later blocks grow so that reading a long result costs few round trips.
constexpr int kLargestBlock = 10000;

} // namespace

TOracleQuery::TOracleQuery(QObject *parent) : QObject(parent) {}

TOracleQuery::~TOracleQuery()
{
    // Close can throw, for instance if the connection drops before the cursor is closed, and an
    // exception leaving a destructor would end the program.
    try {
        Close();
    } catch (const EOracleError &) {
    }
}

void TOracleQuery::SetSession(TOracleSession *session)
{
    // Must come before the assignment, because Close needs the old session to close the cursor on
    // the server.
    if (session != session_)
        Close();
    session_ = session;
}

void TOracleQuery::SetSQL(const QString &text)
{
    Close();
    // Splitting at line feeds and dropping a trailing carriage return gives the same lines for
    // both line-ending styles. An empty text still gives one empty line.
    sql_ = text.split(QLatin1Char('\n'));
    for (QString &line : sql_)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
}

// The pointer leads into variables_, so it must not be kept across adding or deleting a variable.
TOracleQuery::Variable *TOracleQuery::findVariable(const QString &name)
{
    const QString key = variableKey(name);
    for (Variable &v : variables_)
        if (v.name == key)
            return &v;
    return nullptr;
}

const TOracleQuery::Variable *TOracleQuery::findVariable(const QString &name) const
{
    return const_cast<TOracleQuery *>(this)->findVariable(name);
}

void TOracleQuery::DeclareVariable(const QString &name, TOracleType type)
{
    // Declaring a name again changes its type and sets it to NULL but keeps its index and any
    // attached query or locator.
    if (Variable *v = findVariable(name)) {
        v->type = type;
        v->value = QVariant();
        return;
    }
    variables_.append({variableKey(name), type, QVariant(), nullptr});
}

void TOracleQuery::DeleteVariable(const QString &name)
{
    const QString key = variableKey(name);
    variables_.removeIf([&](const Variable &v) { return v.name == key; });
}

void TOracleQuery::DeleteVariables() { variables_.clear(); }

void TOracleQuery::ClearVariables()
{
    for (Variable &v : variables_)
        v.value = QVariant();
}

void TOracleQuery::SetVariable(const QString &name, const QVariant &value)
{
    Variable *v = findVariable(name);
    if (!v)
        noSuch(QStringLiteral("Variable"), name);
    v->value = value;
}

QVariant TOracleQuery::GetVariable(const QString &name) const
{
    const Variable *v = findVariable(name);
    if (!v)
        noSuch(QStringLiteral("Variable"), name);
    return v->value;
}

bool TOracleQuery::VariableIsNull(const QString &name) const
{
    const QVariant v = GetVariable(name);
    // An empty string counts as NULL, as in Oracle.
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

void TOracleQuery::SetComplexVariable(const QString &name, TOracleQuery *cursorQuery)
{
    Variable *v = findVariable(name);
    if (!v)
        noSuch(QStringLiteral("Variable"), name);
    // Held as a plain pointer, so the other query must outlive its use in Execute or be replaced
    // by null first. The locator below is tracked and turns null by itself.
    v->cursorQuery = cursorQuery;
}

void TOracleQuery::SetComplexVariable(const QString &name, TLOBLocator *locator)
{
    Variable *v = findVariable(name);
    if (!v)
        noSuch(QStringLiteral("Variable"), name);
    v->locator = locator;
}

int TOracleQuery::VariableIndex(const QString &name) const
{
    const QString key = variableKey(name);
    for (int i = 0; i < variables_.size(); ++i)
        if (variables_[i].name == key)
            return i;
    return -1;
}

void TOracleQuery::SetDebugHandler(DebugHandler handler)
{
    std::lock_guard<std::mutex> lock(debugMutex());
    debugHandler() = std::move(handler);
}

void TOracleQuery::Execute()
{
    // Everything from the previous run is cleared before anything can fail, so a failed Execute
    // leaves no old rows, warnings or error place behind.
    Close();
    errorLine_ = errorPosition_ = 0;
    warningCode_ = 0;
    warningMessage_.clear();
    rowsProcessed_ = 0;
    if (!session_)
        throwOra(3114);
    if (debug_) {
        // The handler is copied under the lock and called outside it; the mutex is not recursive,
        // so a handler that called SetDebugHandler would otherwise block itself.
        DebugHandler handler;
        {
            std::lock_guard<std::mutex> lock(debugMutex());
            handler = debugHandler();
        }
        if (handler)
            handler(*this);
    }
    // Keeps the order of variables_, since the results are copied back by index.
    QList<BindValue> binds;
    binds.reserve(variables_.size());
    QStringList locatorNames;
    for (const Variable &v : variables_) {
        binds.append({v.name, v.type, v.value});
        if (v.locator)
            locatorNames << v.name;
    }
    // A LOB returned into a locator comes back as its row's ROWID.
    const LobReturning lobs = lobReturning(SQLText(), locatorNames);
    // These variables receive a ROWID, so they are bound as strings and their previous value is
    // not sent.
    for (BindValue &b : binds) {
        if (lobs.variables.contains(b.name)) {
            b.type = otString;
            b.value = QVariant();
        }
    }

    // Stays in force until Execute returns, so handing over the cursors below happens under the
    // same lock.
    TOracleSession::Call call(*session_, this);
    ExecuteResult result;
    try {
        result = call.driver().execute(lobs.sql, binds, readBuffer_);
    } catch (const EOracleError &e) {
        // The place is copied here so that ErrorLine and ErrorPosition still answer after the
        // exception is gone. The variables keep their values, as nothing has been copied back yet.
        errorLine_ = e.ErrorLine();
        errorPosition_ = e.ErrorPosition();
        throw;
    }
    for (int i = 0; i < variables_.size() && i < binds.size(); ++i) {
        Variable &v = variables_[i];
        const int lob = lobs.variables.indexOf(v.name);
        if (lob >= 0 && v.locator) {
            // The locator gets table, column and ROWID, which together name the value; the
            // variable itself stays NULL so that the ROWID does not show up as its content.
            v.locator->Assign(lobs.table, lobs.columns[lob], binds[i].value.toString());
            v.value = QVariant();
        } else if (v.type != otCursor) {
            v.value = binds[i].value;
        }
    }
    // A cursor the block opened goes to the query named for its variable; one nobody
    // reads is closed.
    for (auto &[name, cursor] : result.cursors) {
        Variable *v = findVariable(name);
        // A query cannot receive a cursor through its own variable, so that case is closed like an
        // unclaimed one.
        if (v && v->cursorQuery && v->cursorQuery != this) {
            // A receiving query without a session takes over this one, because it needs a session
            // to fetch further blocks.
            if (!v->cursorQuery->session_)
                v->cursorQuery->session_ = session_;
            v->cursorQuery->attachCursor(std::move(cursor), 0);
        }
        else if (cursor)
            cursor->close();
    }
    rowsProcessed_ = result.rowsProcessed;
    warningCode_ = result.warningCode;
    warningMessage_ = result.warningMessage;
    if (result.cursor)
        attachCursor(std::move(result.cursor), result.rowsProcessed);
}

void TOracleQuery::attachCursor(std::unique_ptr<DriverCursor> cursor, int rowsProcessed)
{
    Close();
    cursor_ = std::move(cursor);
    row_ = 0;
    nextFetch_ = readBuffer_;
    // The cursor arrives with its first block loaded, so an empty block means there are no rows at
    // all.
    eof_ = cursor_->blockRows() == 0;
    rowsProcessed_ = rowsProcessed;
}

void TOracleQuery::Next()
{
    if (eof_ || !cursor_)
        return;
    // With a block of 25 rows, row_ runs from 0 to 24 and the next step leaves the block.
    if (++row_ < cursor_->blockRows())
        return;
    // Saves a round trip when the server has already sent everything. The cursor stays attached,
    // so field names and types can still be read at the end.
    if (cursor_->exhausted()) {
        eof_ = true;
        return;
    }
    // Starting from 25 the later blocks are 50, 100 and so on up to 6400, then 10000.
    nextFetch_ = std::min(nextFetch_ * 2, kLargestBlock);
    if (!session_)
        throwOra(3114);
    int n = 0;
    {
        TOracleSession::Call call(*session_, this);
        n = cursor_->fetch(nextFetch_);
    }
    row_ = 0;
    eof_ = n == 0;
}

void TOracleQuery::Close()
{
    if (!cursor_)
        return;
    eof_ = true;
    // Taken out of the member first, so the query counts as closed even if the Call below throws,
    // and a second Close does nothing. Without a live connection the cursor is just destroyed.
    std::unique_ptr<DriverCursor> cursor = std::move(cursor_);
    if (session_ && session_->Connected()) {
        TOracleSession::Call call(*session_, this);
        cursor->close();
    }
}

int TOracleQuery::RowsProcessed() const { return cursor_ ? cursor_->rowsFetched() : rowsProcessed_; }

int TOracleQuery::FieldCount() const { return cursor_ ? cursor_->fieldCount() : 0; }

int TOracleQuery::checkedField(int index) const
{
    if (!cursor_ || index < 0 || index >= cursor_->fieldCount())
        noSuch(QStringLiteral("Field"), QString::number(index));
    return index;
}

int TOracleQuery::checkedField(const QString &name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        noSuch(QStringLiteral("Field"), name);
    return i;
}

QString TOracleQuery::FieldName(int index) const { return cursor_->field(checkedField(index)).name; }
TOracleType TOracleQuery::FieldType(int index) const { return cursor_->field(checkedField(index)).type; }
int TOracleQuery::FieldSize(int index) const { return cursor_->field(checkedField(index)).size; }

int TOracleQuery::FieldIndex(const QString &name) const
{
    if (!cursor_)
        return -1;
    // With duplicate column names the first one wins; the others can be reached only by index.
    for (int i = 0; i < cursor_->fieldCount(); ++i)
        if (cursor_->field(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TOracleQuery::Field(int index) const
{
    // Checked before the end-of-rows test, so a wrong index raises an error even when there is no
    // current row. Past the last row a valid field reads as NULL.
    checkedField(index);
    if (eof_)
        return {};
    return cursor_->value(row_, index);
}

QVariant TOracleQuery::Field(const QString &name) const { return Field(checkedField(name)); }

bool TOracleQuery::FieldIsNull(int index) const
{
    checkedField(index);
    return eof_ || cursor_->isNull(row_, index);
}

bool TOracleQuery::FieldIsNull(const QString &name) const { return FieldIsNull(checkedField(name)); }

QString TOracleQuery::FieldAsString(int index) const
{
    checkedField(index);
    return eof_ ? QString() : cursor_->text(row_, index);
}

QString TOracleQuery::FieldAsString(const QString &name) const { return FieldAsString(checkedField(name)); }

qlonglong TOracleQuery::FieldAsInteger(int index) const
{
    const QVariant v = Field(index);
    if (v.typeId() == QMetaType::Double)
        return qRound64(v.toDouble());
    return v.toLongLong();
}

qlonglong TOracleQuery::FieldAsInteger(const QString &name) const { return FieldAsInteger(checkedField(name)); }

double TOracleQuery::FieldAsFloat(int index) const { return Field(index).toDouble(); }
double TOracleQuery::FieldAsFloat(const QString &name) const { return FieldAsFloat(checkedField(name)); }

QDateTime TOracleQuery::FieldAsDate(int index) const { return Field(index).toDateTime(); }
QDateTime TOracleQuery::FieldAsDate(const QString &name) const { return FieldAsDate(checkedField(name)); }

void TOracleQuery::BreakExecution()
{
    // Works because Execute, Next and Close pass this same pointer to their Call; another query's
    // running call does not match and goes on.
    if (session_)
        session_->BreakCall(this);
}

} // namespace tavo::ora
