// The explain module of our tkprof (see explain.h).
#include "standin/tkprof/explain.h"

#include "oracle/oracleerror.h"
#include "oracle/tnsnames.h"

#include <QDir>
#include <QRegularExpression>
#include <QString>

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>

using namespace tavo;

namespace {

using Conn = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Res = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The explain log-on: the alias through the access layer's tnsnames, then libpq as the
// stand-in's driver connects. The note for the report names the user and alias only.
Conn explainLogon(const tkprof::Options &o, std::string *note)
{
    // The names only, without the password, as this text goes into the report: scott@orcl, or just
    // scott when no alias was given.
    const std::string who = o.explainUser + (o.explainAlias.empty() ? "" : "@" + o.explainAlias);
    // Each failed log-on ends here: the note is filled and an empty Conn returned. The deleter
    // must be named even for a null pointer, since a function-pointer deleter has no default; it
    // is not called for null.
    auto refuse = [&](const std::string &message) {
        *note = "error connecting to database using: " + who + "\n" + message + "\nEXPLAIN PLAN option disabled.\n";
        return Conn(nullptr, PQfinish);
    };
    try {
        ora::ConnectTarget t = ora::resolveConnectString(QString::fromStdString(o.explainAlias));
        if (t.ipc && t.port == 0) {
            // Socket files are listed only with QDir::System, and names starting with a dot only
            // with QDir::Hidden; without either flag the list would be empty. The port is the part
            // after the last dot, so .s.PGSQL.5432 gives 5432. With several sockets the last one
            // listed wins.
            const QStringList sockets =
                QDir(t.host).entryList({QStringLiteral(".s.PGSQL.*")}, QDir::System | QDir::Hidden);
            for (const QString &name : sockets)
                if (!name.endsWith(QLatin1String(".lock")))
                    t.port = name.section('.', -1).toInt();
            if (t.port == 0)
                ora::throwOra(12541);
        }
        auto kv = [](const char *key, const QString &value) {
            QString v = value;
            // Backslashes are doubled before quotes are escaped; the other way round, the
            // backslash put before a quote would be doubled too and the quote would end the value
            // early. So a'b becomes a\'b.
            v.replace('\\', "\\\\").replace('\'', "\\'");
            // Both values go into one arg() call, so a %1 or %2 inside a password is left as it
            // is.
            return QStringLiteral("%1='%2' ").arg(QLatin1String(key), v);
        };
        // Passwords are case-insensitive, as in Oracle 10g: the server keeps them upper case.
        const QString conninfo = kv("host", t.host) + kv("port", QString::number(t.port)) +
                                 kv("dbname", t.service.toLower()) +
                                 kv("user", QString::fromStdString(o.explainUser).toLower()) +
                                 kv("password", QString::fromStdString(o.explainPassword).toUpper()) +
                                 kv("application_name", "tkprof") + kv("client_encoding", "UTF8") +
                                 kv("connect_timeout", "10");
        // PQconnectdb gives an object for a failed connection too, which holds the error text; the
        // Conn frees it once the message below has been copied.
        Conn c(PQconnectdb(conninfo.toUtf8().constData()), PQfinish);
        if (PQstatus(c.get()) != CONNECTION_OK)
            throw ora::mapConnectError(QString::fromUtf8(PQerrorMessage(c.get())),
                                       QString::fromStdString(o.explainUser));
        // Plans for any values of the parameters, as Oracle's EXPLAIN PLAN gives them.
        Res r(PQexec(c.get(), "SET plan_cache_mode = force_generic_plan"), PQclear);
        return c;
    } catch (const ora::EOracleError &e) {
        return refuse(e.Message().toStdString());
    }
}

// PQresultStatus reports a null result as a fatal error, so running out of memory or losing the
// connection counts as a failure here too.
bool ok(const PGresult *r)
{
    const ExecStatusType s = PQresultStatus(r);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

// The plan of a non-recursive query or DML statement, in Oracle's names (sys.ora_plan_step);
// a statement with parameters is prepared and explained with NULLs for them.
std::vector<std::string> explainPlan(PGconn *c, const tkprof::Statement &s)
{
    static const QRegularExpression dml(QStringLiteral("^\\s*(SELECT|WITH|INSERT|UPDATE|DELETE)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromStdString(s.text);
    const auto m = dml.match(text);
    // Recursive statements get no plan, nor does text that starts with anything but these five
    // words, a leading comment included.
    if (s.dep != 0 || !m.hasMatch())
        return {};
    static const QRegularExpression param(QStringLiteral("\\$(\\d+)"));
    // The highest number counts, not how often parameters occur: "$2 = a AND $1 = b AND $2 > c"
    // gives 2, and the call below ends in (NULL, NULL).
    int params = 0;
    for (auto it = param.globalMatch(text); it.hasNext();)
        params = std::max(params, it.next().captured(1).toInt());
    // Stays empty when EXPLAIN fails, so that both branches share the one check below.
    std::string json;
    if (params > 0) {
        Res prep(PQexec(c, ("PREPARE tkprof_explain AS " + s.text).c_str()), PQclear);
        if (!ok(prep.get()))
            return {};
        std::string call = "EXPLAIN (FORMAT JSON) EXECUTE tkprof_explain(";
        for (int i = 0; i < params; ++i)
            call += i ? ", NULL" : "NULL";
        call += ")";
        Res r(PQexec(c, call.c_str()), PQclear);
        if (ok(r.get()) && PQntuples(r.get()) == 1)
            json = PQgetvalue(r.get(), 0, 0);
        // The name must be free again before the next statement is prepared under it on this
        // connection.
        Res d(PQexec(c, "DEALLOCATE tkprof_explain"), PQclear);
    } else {
        // EXPLAIN without ANALYZE only plans, so an INSERT, UPDATE or DELETE from the trace
        // changes no data.
        Res r(PQexec(c, ("EXPLAIN (FORMAT JSON) " + s.text).c_str()), PQclear);
        if (ok(r.get()) && PQntuples(r.get()) == 1)
            json = PQgetvalue(r.get(), 0, 0);
    }
    if (json.empty())
        return {};
    // Walks the plan tree from its root at depth 1. The path holds each node's place among its
    // siblings, so ordering by it puts a parent before its children and keeps their order: [1],
    // [1,1], [1,1,1], [1,2]. A node without 'Plans' adds no rows, which ends the recursion.
    const char *steps =
        "WITH RECURSIVE n(node, depth, path) AS ("
        "  SELECT $1::json->0->'Plan', 1, ARRAY[1]"
        "  UNION ALL"
        "  SELECT c.value, n.depth + 1, n.path || c.ord::int"
        "    FROM n, json_array_elements(n.node->'Plans') WITH ORDINALITY AS c(value, ord))"
        "SELECT n.depth, s.operation, s.options, s.object_name FROM n, sys.ora_plan_step(n.node) s ORDER BY n.path";
    // The plan is passed as a parameter, so quotes in it need no escaping.
    const char *values[1] = {json.c_str()};
    Res r(PQexecParams(c, steps, 1, nullptr, values, nullptr, nullptr, 0), PQclear);
    if (!ok(r.get()))
        return {};
    // The heading line comes from the statement's first word; a WITH query is shown as SELECT
    // STATEMENT.
    std::vector<std::string> plan{m.captured(1).toUpper().replace("WITH", "SELECT").toStdString()
                                  + " STATEMENT   MODE: CHOOSE"};
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        // One space per level, so the root step stands one space in from the heading. A full step
        // at depth 2 reads "  TABLE ACCESS (FULL) OF 'EMP'".
        std::string step(size_t(std::atoi(PQgetvalue(r.get(), i, 0))), ' ');
        step += PQgetvalue(r.get(), i, 1);
        if (!PQgetisnull(r.get(), i, 2))
            step += std::string(" (") + PQgetvalue(r.get(), i, 2) + ")";
        if (!PQgetisnull(r.get(), i, 3))
            step += std::string(" OF '") + PQgetvalue(r.get(), i, 3) + "'";
        plan.push_back(step);
    }
    return plan;
}

} // namespace

// Opaque to the program, which only hands the pointer back; deleting it closes the connection
// through PQfinish.
struct tavo::tkprof::ExplainSession {
    Conn conn;
};

extern "C" {

tkprof::ExplainSession *tavo_tkprof_explain_logon(const tkprof::Options *options, std::string *note)
{
    Conn c = explainLogon(*options, note);
    // A null session always comes with a filled note, as explainLogon returns an empty Conn only
    // through refuse.
    return c ? new tkprof::ExplainSession{std::move(c)} : nullptr;
}

void tavo_tkprof_explain_plan(tkprof::ExplainSession *session, const tkprof::Statement *statement,
                              std::vector<std::string> *plan)
{
    *plan = explainPlan(session->conn.get(), *statement);
}

void tavo_tkprof_explain_end(tkprof::ExplainSession *session)
{
    delete session;
}

}
