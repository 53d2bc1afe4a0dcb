/*
 * Reaches a LOB through its table, column and ROWID, with an ordinary select or update for each
 * access. lobReturning() prepares the statement that fills a locator, by making it return the
 * ROWID in place of the LOB column. Assign() then stores the address, and until that has happened
 * reads and writes raise ORA-22275. No value is cached, so each look at it runs a query.
 */
#include "oracle/loblocator.h"

#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"

#include <QRegularExpression>

namespace tavo::ora {
namespace {

// Items of a comma-separated list, split outside parentheses and quotes.
QStringList splitTop(const QString &list)
{
    // In "nvl(A, B), C" the first comma is at depth 1, so the items are "nvl(A, B)" and " C";
    // blanks are left to the caller.
    QStringList items;
    int depth = 0, start = 0;
    QChar quote;
    for (int i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            items << list.mid(start, i - start);
            start = i + 1;
        }
    }
    items << list.mid(start);
    return items;
}

[[noreturn]] void invalidLocator()
{
    throw EOracleError(22275, QStringLiteral("ORA-22275: invalid LOB locator specified"));
}

} // namespace

// The names in lobVariables must be upper case and without the colon. Wherever the statement does
// not fit, it comes back unchanged with no variables.
LobReturning lobReturning(const QString &sql, const QStringList &lobVariables)
{
    LobReturning r;
    r.sql = sql;
    if (lobVariables.isEmpty())
        return r;
    static const QRegularExpression target(
        QStringLiteral("^\\s*(?:insert\\s+into|update)\\s+([A-Za-z0-9_$#.\"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression returning(
        QStringLiteral("\\breturn(?:ing)?\\s+(.+?)\\s+into\\s+(.+?)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto t = target.match(sql);
    const auto m = returning.match(sql);
    if (!t.hasMatch() || !m.hasMatch())
        return r;
    QStringList columns = splitTop(m.captured(1));
    const QStringList into = splitTop(m.captured(2));
    // Columns and variables are paired by position, so lists of different length cannot be
    // matched.
    if (columns.size() != into.size())
        return r;
    for (int i = 0; i < into.size(); ++i) {
        QString name = into[i].trimmed();
        if (name.startsWith(u':'))
            name.remove(0, 1);
        name = name.toUpper();
        if (!lobVariables.contains(name))
            continue;
        r.variables << name;
        r.columns << columns[i].trimmed();
        // For "returning ID, XML__003 into :ID, :XML__003" the list becomes "ID, rowid"; the real
        // column name has just been saved in r.columns.
        columns[i] = QStringLiteral(" rowid");
    }
    if (r.variables.isEmpty())
        return r;
    r.table = t.captured(1);
    r.sql = sql.left(m.capturedStart(1)) + columns.join(u',') + QStringLiteral(" into ") + m.captured(2);
    return r;
}

// A type other than otBLOB is treated as otCLOB.
TLOBLocator::TLOBLocator(TOracleSession *session, TOracleType type, QObject *parent)
    : QObject(parent), session_(session), type_(type == otBLOB ? otBLOB : otCLOB)
{
}

void TLOBLocator::Assign(const QString &table, const QString &column, const QString &rowId)
{
    table_ = table;
    column_ = column;
    rowId_ = rowId;
}

void TLOBLocator::Free()
{
    table_.clear();
    column_.clear();
    rowId_.clear();
}

void TLOBLocator::needRow() const
{
    // session_ is a QPointer and turns null when the session is destroyed, so a locator that
    // outlives it raises an error instead of using a dead object.
    if (!session_ || rowId_.isEmpty())
        invalidLocator();
}

QVariant TLOBLocator::read() const
{
    needRow();
    TOracleQuery q;
    q.SetSession(session_);
    // Names cannot be bind variables, so table and column go into the text and must already be
    // valid SQL; the ROWID is bound.
    q.SetSQL(QStringLiteral("select %1 from %2 where rowid = :r").arg(column_, table_));
    q.DeclareVariable(QStringLiteral("R"), otString);
    q.SetVariable(QStringLiteral("R"), rowId_);
    q.Execute();
    if (q.Eof())
        invalidLocator(); // the row is gone
    return q.Field(0);
}

void TLOBLocator::write(const QVariant &value)
{
    needRow();
    TOracleQuery q;
    q.SetSession(session_);
    // The row moves when it is written: the locator follows it.
    q.SetSQL(QStringLiteral("update %1 set %2 = :v where rowid = :r returning rowid into :r").arg(table_, column_));
    q.DeclareVariable(QStringLiteral("V"), type_);
    // R goes in as the old ROWID and comes back as the new one.
    q.DeclareVariable(QStringLiteral("R"), otString);
    q.SetVariable(QStringLiteral("V"), value);
    q.SetVariable(QStringLiteral("R"), rowId_);
    q.Execute();
    if (q.VariableIsNull(QStringLiteral("R")))
        invalidLocator(); // no row any more
    // Reached only after a successful update; if Execute raises, the old ROWID is kept.
    rowId_ = q.GetVariable(QStringLiteral("R")).toString();
}

bool TLOBLocator::IsNull() const
{
    // A locator without a row raises ORA-22275 here; it does not count as NULL.
    const QVariant v = read();
    return !v.isValid() || v.isNull();
}

// Fetches the whole value just to measure it.
qint64 TLOBLocator::Size() const
{
    const QVariant v = read();
    if (!v.isValid() || v.isNull())
        return 0;
    return type_ == otBLOB ? v.toByteArray().size() : v.toString().size();
}

QString TLOBLocator::AsString() const
{
    // A BLOB is decoded as UTF-8, matching what SetAsString stores; a NULL value gives an empty
    // string.
    const QVariant v = read();
    if (type_ == otBLOB)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

void TLOBLocator::SetAsString(const QString &text)
{
    write(type_ == otBLOB ? QVariant(text.toUtf8()) : QVariant(text));
}

QByteArray TLOBLocator::AsBytes() const
{
    const QVariant v = read();
    return type_ == otBLOB ? v.toByteArray() : v.toString().toUtf8();
}

void TLOBLocator::SetAsBytes(const QByteArray &bytes)
{
    // For a CLOB the bytes must be UTF-8 text, since they are decoded before being stored.
    write(type_ == otBLOB ? QVariant(bytes) : QVariant(QString::fromUtf8(bytes)));
}

void TLOBLocator::Write(const char *buffer, qint64 count)
{
    // The bytes are copied, so the buffer need only last for the call; count must fit in an int.
    SetAsBytes(QByteArray(buffer, int(count)));
}

} // namespace tavo::ora
