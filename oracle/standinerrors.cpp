// Server errors in Oracle's form: the error fields, their place in the statement as
// the user wrote it, a block's failing line, and calls of units kept INVALID.
#include "oracle/standinconnection.h"
#include "oracle/standinvalues.h"

#include <QRegularExpression>
#include <cstring>

namespace tavo::ora::standin {

ServerError serverError(const PGresult *r)
{
    auto field = [&](int code) {
        const char *v = PQresultErrorField(r, code);
        return v ? QString::fromUtf8(v) : QString();
    };
    ServerError e;
    e.sqlstate = field(PG_DIAG_SQLSTATE);
    e.message = field(PG_DIAG_MESSAGE_PRIMARY);
    if (e.message.isEmpty())
        e.message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    e.detail = field(PG_DIAG_MESSAGE_DETAIL);
    e.schema = field(PG_DIAG_SCHEMA_NAME);
    e.table = field(PG_DIAG_TABLE_NAME);
    e.column = field(PG_DIAG_COLUMN_NAME);
    e.constraint = field(PG_DIAG_CONSTRAINT_NAME);
    e.position = field(PG_DIAG_STATEMENT_POSITION).toInt();
    e.internalQuery = field(PG_DIAG_INTERNAL_QUERY);
    e.internalPosition = field(PG_DIAG_INTERNAL_POSITION).toInt();
    return e;
}

int StandinConnection::firstError(const std::vector<Result> &results) const
{
    for (size_t i = 0; i < results.size(); ++i) {
        const ExecStatusType st = PQresultStatus(results[i].get());
        if (st == PGRES_FATAL_ERROR || st == PGRES_NONFATAL_ERROR)
            return int(i);
    }
    return -1;
}

EOracleError StandinConnection::errorOf(const PGresult *r, const tr::Translation *t, const QString *text, int prefix)
{
    const ServerError se = serverError(r);
    lastSqlState_ = se.sqlstate;
    lastServerMessage_ = se.message;
    const char *context = PQresultErrorField(r, PG_DIAG_CONTEXT);
    lastParamInput_ = context ? std::strstr(context, "portal parameter $") != nullptr
                              : se.sqlstate == QLatin1String("42883") && se.position > 0;
    EOracleError e = mapServerError(se);
    int position = se.position;
    // Where the statement carries the one the server ran as it stands (the translated
    // DDL handed to a server function), the place inside that one is the place in ours.
    if (t && position <= 0 && se.internalPosition > 0 && !se.internalQuery.isEmpty()) {
        const int at = int(t->sql.indexOf(se.internalQuery));
        if (at >= 0)
            position = at + prefix + se.internalPosition;
    }
    if (t && text && position > 0) {
        const int pgOffset = position - 1 - prefix;
        if (pgOffset >= 0) {
            int line = 0, column = 0;
            tr::lineAndColumn(*text, t->originalOffset(pgOffset), &line, &column);
            e.setPlace(line, column);
        }
    }
    return e;
}

EOracleError StandinConnection::blockError(const PGresult *r, const tr::Translation &t, const QString &text)
{
    Q_UNUSED(t);
    Q_UNUSED(text);
    // A run-time error inside the block's routine: its PL/pgSQL context names the line of
    // the original text, as Oracle's "ORA-06512: at line N" does.
    const ServerError se = serverError(r);
    lastSqlState_ = se.sqlstate;
    lastServerMessage_ = se.message;
    EOracleError e = mapServerError(se);
    const char *context = PQresultErrorField(r, PG_DIAG_CONTEXT);
    if (context) {
        static const QRegularExpression lineRe(QStringLiteral("pg_temp[^\\n]* line (\\d+)"));
        const auto m = lineRe.match(QString::fromUtf8(context));
        if (m.hasMatch()) {
            const int line = m.captured(1).toInt();
            e = EOracleError(e.ErrorCode(), e.Message() + QStringLiteral("\nORA-06512: at line %1").arg(line), line, 0);
        }
    }
    return e;
}

QString StandinConnection::invalidUnitType(const QString &owner, const QString &unit, bool package)
{
    BindValue b[3] = {{"OWNER", otString, owner}, {"UNIT", otString, unit}, {"PACKAGE", otString, package ? "1" : "0"}};
    const std::vector<const BindValue *> params{&b[0], &b[1], &b[2]};
    const QByteArray sql =
        "SELECT object_type FROM sys.all_objects WHERE status = 'INVALID' AND owner = upper($1::text) "
        "AND object_name = upper($2::text) AND object_type = ANY (CASE WHEN $3::text = '1' "
        "THEN ARRAY['PACKAGE', 'PACKAGE BODY'] ELSE ARRAY['PROCEDURE', 'FUNCTION'] END) ORDER BY object_type LIMIT 1";
    // Within a transaction a failed look-up must not end it.
    const bool guarded = pgTxnOpen();
    std::vector<Step> steps;
    if (guarded)
        steps.push_back({kSavepoint});
    steps.push_back({sql, &params, false});
    if (guarded)
        steps.push_back({kRelease});
    std::vector<Result> r = run(steps);
    if (firstError(r) >= 0) {
        if (guarded)
            run({{kRollbackTo}, {kRelease}});
        return {};
    }
    const PGresult *found = r[guarded ? 1 : 0].get();
    return PQntuples(found) > 0 ? QString::fromUtf8(PQgetvalue(found, 0, 0)) : QString();
}

// PostgreSQL knows no routine of a unit kept INVALID: the "does not exist" of its call
// becomes Oracle's word on an invalid unit, where the catalog has one of that name.
std::optional<EOracleError> StandinConnection::invalidUnitError(const EOracleError &e, bool inBlock, const QString &text)
{
    // A call without arguments (F_BAD, not F_BAD()) reaches the server as a column.
    static const QRegularExpression called(
        QStringLiteral("^(?:function|procedure) (?:\"?([^\\s(\".]+)\"?\\.)?\"?([^\\s(\".]+)\"?\\("));
    static const QRegularExpression asColumn(QStringLiteral("^column ()\"([^\\s(\".]+)\" does not exist"));
    QRegularExpressionMatch m;
    if (lastSqlState_ == QLatin1String("42883"))
        m = called.match(lastServerMessage_);
    else if (lastSqlState_ == QLatin1String("42703"))
        m = asColumn.match(lastServerMessage_);
    else
        return std::nullopt;
    if (!m.hasMatch())
        return std::nullopt;
    const QString schema = m.captured(1);
    QString owner = schema.isEmpty() ? context_.currentSchema : schema, unit = m.captured(2);
    const bool package = schema.contains(u'$');   // OWNER.PKG is the schema owner$pkg
    if (package) {
        owner = schema.section(u'$', 0, 0);
        unit = schema.section(u'$', 1);
    }
    const QString type = invalidUnitType(owner, unit, package);
    if (type.isEmpty())
        return std::nullopt;
    const QString shown = owner.toUpper() + u'.' + unit.toUpper();
    const int line = e.ErrorLine();
    if (type == QLatin1String("PACKAGE BODY")) {
        QString message = oraText(4063, QStringLiteral("package body \"%1\" has errors").arg(shown));
        if (inBlock) {
            message += u'\n' + oraText(6508, QStringLiteral("PL/SQL: could not find program unit being called: \"%1\"").arg(shown));
            if (line > 0)
                message += QStringLiteral("\nORA-06512: at line %1").arg(line);
        }
        return EOracleError(4063, message, line, 0);
    }
    if (!inBlock)
        return EOracleError(6575, oraText(6575, QStringLiteral("Package or function %1 is in an invalid state").arg(unit.toUpper())),
                            e.ErrorLine(), e.ErrorPosition());
    // Oracle places it at the call: the unit's name on the failing line.
    int column = 0;
    if (line > 0) {
        const QString lineText = text.section(u'\n', line - 1, line - 1);
        const QRegularExpression at(QStringLiteral("\\b(?:%1\\s*\\.\\s*)?%2\\b")
                                        .arg(QRegularExpression::escape(owner), QRegularExpression::escape(unit)),
                                    QRegularExpression::CaseInsensitiveOption);
        const auto am = at.match(lineText);
        column = am.hasMatch() ? int(am.capturedStart()) + 1 : 1;
    }
    const QString where = line > 0 ? QStringLiteral("line %1, column %2:\n").arg(line).arg(column) : QString();
    return EOracleError(6550, oraText(6550, where + QStringLiteral("PLS-00905: object %1 is invalid").arg(shown)), line, column);
}

} // namespace tavo::ora::standin
