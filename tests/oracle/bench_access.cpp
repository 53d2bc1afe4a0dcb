// Speed of the access layer against raw libpq on the same stand-in database, and of
// translating a 2 KB statement. Run by hand with TAVO_STANDIN_DIR set (scripts/test.sh
// shows how an instance is started).
#include "oracle/oraclepackage.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "oracle/standinstatements.h"
#include "oracle/translator/translator.h"
#include "standin_database.h"
#include "tests/support/rawfetch.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <iostream>
#include <memory>

using namespace tavo::ora;

namespace {

tavo::test::StandinDatabase *db = nullptr;
std::unique_ptr<TOracleSession> session;
PGconn *raw = nullptr;

// Ten columns of mixed types. layerFetch() counts to ten by itself, so a change of this list has
// to be made there too.
const char *kFetch = "select id, n1, n2, s1, s2, s3, d1, d2, i1, i2 from t_bench";

void rawFetch(benchmark::State &state)
{
    for (auto _ : state) {
        // PQexec() returns only when the whole result is in client memory, so the loops below read
        // from memory. Adding up the lengths makes the benchmark touch each value, as a real
        // reader would.
        PGresult *r = PQexec(raw, kFetch);
        size_t bytes = 0;
        const int rows = PQntuples(r), cols = PQnfields(r);
        for (int i = 0; i < rows; ++i)
            for (int c = 0; c < cols; ++c)
                bytes += PQgetisnull(r, i, c) ? 0 : strlen(PQgetvalue(r, i, c));
        // Keeps the compiler from removing the loops, whose sum is otherwise unused.
        benchmark::DoNotOptimize(bytes);
        PQclear(r);
        state.counters["rows"] = rows;
    }
}

// The same rows through a server cursor in blocks, as the layer reads them: the
// floor for fetching on demand.
void rawCursorFetch(benchmark::State &state)
{
    for (auto _ : state) {
        size_t bytes = 0;
        const int rows = tavo::test::rawFetchAll(raw, kFetch, &bytes);
        benchmark::DoNotOptimize(bytes);
        state.counters["rows"] = rows;
    }
}

void layerFetch(benchmark::State &state)
{
    // The first argument picks how fields are read: 1 takes each as text, 0 only asks for the
    // value and whether it is valid. The second is the read buffer passed to the query.
    const bool asText = state.range(0) == 1;
    TOracleQuery q;
    q.SetSession(session.get());
    q.SetSQL(kFetch);
    q.SetReadBuffer(int(state.range(1)));
    // The query is set up outside the loop, so only running it and walking its rows are timed.
    // Rows are read inside the loop because the layer fetches them as Next() advances.
    for (auto _ : state) {
        q.Execute();
        int rows = 0;
        size_t sum = 0;
        for (; !q.Eof(); q.Next(), ++rows)
            for (int c = 0; c < 10; ++c)
                if (asText)
                    sum += size_t(q.FieldAsString(c).size());
                else
                    sum += q.Field(c).isValid() ? 1 : 0;
        benchmark::DoNotOptimize(sum);
        state.counters["rows"] = rows;
    }
}

// The smallest exchange with the server, as the base line for layerRoundTrip().
void rawRoundTrip(benchmark::State &state)
{
    for (auto _ : state) {
        PGresult *r = PQexec(raw, "select 1");
        benchmark::DoNotOptimize(PQgetvalue(r, 0, 0));
        PQclear(r);
    }
}

void layerRoundTrip(benchmark::State &state)
{
    TOracleQuery q;
    q.SetSession(session.get());
    q.SetSQL("select 1 from dual");
    for (auto _ : state) {
        q.Execute();
        benchmark::DoNotOptimize(q.FieldAsInteger(0));
    }
}

void layerRoundTripWithBind(benchmark::State &state)
{
    TOracleQuery q;
    q.SetSession(session.get());
    q.SetSQL("select name from t_small where id = :id");
    q.DeclareVariable("id", otInteger);
    for (auto _ : state) {
        // The bind is declared once but set in each round, so the cost of setting it is part of
        // the time. The id 3 exists, since t_small holds 1 to 10.
        q.SetVariable("id", 3);
        q.Execute();
        benchmark::DoNotOptimize(q.FieldAsString(0));
    }
}

// A small PL/SQL block with an in-out bind: its routine is made once per session, so
// each run is one CALL.
void layerSmallBlock(benchmark::State &state)
{
    TOracleQuery q;
    q.SetSession(session.get());
    q.SetSQL("begin\n  :n := :n + 1;\nend;");
    q.DeclareVariable("n", otInteger);
    // Set once only. The block's in-out bind carries the number on from run to run.
    q.SetVariable("n", 0);
    for (auto _ : state) {
        q.Execute();
        benchmark::DoNotOptimize(q.GetVariable("n"));
    }
}

// A package function that reads the next line of a session's list and moves on (as a
// script fetch's GETFROMTABLE does), called once per line: raw as one prepared
// statement, through TOraclePackage with no transaction open (0) and inside a
// transaction the session opened by writing (1), where each call keeps a failure to
// itself.
void rawPackageCall(benchmark::State &state)
{
    for (auto _ : state) {
        // Uses the statement main() prepared on this connection under the name next_line; a
        // prepared statement is known only to the connection that made it.
        PGresult *r = PQexecPrepared(raw, "next_line", 0, nullptr, nullptr, nullptr, 0);
        benchmark::DoNotOptimize(PQgetvalue(r, 0, 0));
        PQclear(r);
    }
}

void layerPackageCall(benchmark::State &state)
{
    TOracleQuery write;
    write.SetSession(session.get());
    // Argument 1 opens a transaction by a write that leaves the data as it was. With 0 the calls
    // start with no transaction open.
    if (state.range(0)) {
        write.SetSQL("update t_small set name = name where id = 1");
        write.Execute();
    }
    TOraclePackage pkg;
    pkg.SetSession(session.get());
    pkg.SetPackageName("PCKBENCH");
    for (auto _ : state)
        benchmark::DoNotOptimize(pkg.CallStringFunction("NEXT_LINE"));
    // Ends the transaction and releases the row lock of the update, so the next benchmark starts
    // from the same state.
    session->Rollback();
}

QString statement2k()
{
    QString sql = "SELECT /*+ RULE */ a.owner, a.table_name, a.num_rows, nvl(b.comments, '') comm, sysdate, user\n"
                  "  FROM all_tables a, all_tab_comments b\n WHERE a.owner = :owner AND b.owner (+) = a.owner\n";
    int i = 0;
    // Adds conditions until the text has at least 2048 characters, so it ends slightly above that.
    // Each %1 in a line takes the same number: the first gives :t0, 'X0%' and 0. The percent sign
    // after %1 in the literal remains as the LIKE wildcard.
    while (sql.size() < 2048)
        sql += QStringLiteral("   AND (a.table_name = :t%1 OR a.table_name LIKE 'X%1%' || :t%1 OR a.num_rows > %1)\n").arg(i++);
    return sql;
}

// The same text again, through a session's statement cache: a look-up.
void translate2kCached(benchmark::State &state)
{
    const QString sql = statement2k();
    QList<BindValue> binds;
    for (int i = 0; i < 12; ++i)
        binds.append({QStringLiteral("T%1").arg(i), otString, QStringLiteral("X")});
    standin::StatementCache cache;
    // Filled once before the loop, so each timed look-up finds its entry. Building the key from
    // the text and the binds is inside the loop, because a caller would have to do that each time.
    cache.insert(standin::StatementCache::key(sql, binds), tavo::ora::tr::translate(sql));
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.find(standin::StatementCache::key(sql, binds)));
    state.counters["chars"] = double(sql.size());
}

void translate2k(benchmark::State &state)
{
    const QString sql = statement2k();
    tavo::ora::tr::TranslationContext ctx;
    ctx.currentSchema = "darv";
    // Answers no without asking a database, so the time is that of the translation alone.
    ctx.isPackage = [](const QString &, const QString &) { return false; };
    for (auto _ : state)
        benchmark::DoNotOptimize(tavo::ora::tr::translate(sql, ctx));
    state.counters["chars"] = double(sql.size());
}

BENCHMARK(rawFetch)->Unit(benchmark::kMillisecond);
BENCHMARK(rawCursorFetch)->Unit(benchmark::kMillisecond);
// Three runs: values with a buffer of 100, text with 100, and text with 10000. The first pair
// shows the cost of text, the second pair that of the buffer size.
BENCHMARK(layerFetch)->Args({0, 100})->Args({1, 100})->Args({1, 10000})->Unit(benchmark::kMillisecond);
BENCHMARK(rawRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(layerRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(layerRoundTripWithBind)->Unit(benchmark::kMicrosecond);
BENCHMARK(layerSmallBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(rawPackageCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(layerPackageCall)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(translate2k)->Unit(benchmark::kMicrosecond);
BENCHMARK(translate2kCached)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Takes the benchmark library's own options out of argv before anything else runs.
    benchmark::Initialize(&argc, argv);
    tavo::test::StandinDatabase database;
    if (!database.ok()) {
        std::cerr << "needs a stand-in instance: TAVO_STANDIN_DIR\n";
        return 1;
    }
    db = &database;
    session = std::make_unique<TOracleSession>();
    session->LogOn("DARV", tavo::test::StandinDatabase::password("DARV"), database.alias());
    // Logs on as the same user as session, so both sides read the same tables with the same
    // rights.
    raw = PQconnectdb(database.conninfo("darv", tavo::test::StandinDatabase::password("DARV")).c_str());
    if (PQstatus(raw) != CONNECTION_OK) {
        std::cerr << PQerrorMessage(raw);
        return 1;
    }
    // Made through the layer, in Oracle's types and functions. The 100000 rows are computed from
    // g: for 250, n1 is 312.5, i1 is 50 and i2 is 750.
    for (const char *sql :
         {"create table t_bench (id number(9), n1 number(12,2), n2 number, s1 varchar2(30), s2 varchar2(30), "
          "s3 varchar2(60), d1 date, d2 date, i1 number(5), i2 number(9))",
          "insert into t_bench select g, g * 1.25, g / 7, 'name ' || g, 'second ' || g, rpad('x', 40, 'y'), "
          "sysdate - mod(g, 1000), sysdate, mod(g, 100), g * 3 from generate_series(1, 100000) g",
          "create table t_small (id number(5) primary key, name varchar2(20))",
          "insert into t_small select g, 'n' || g from generate_series(1, 10) g"}) {
        TOracleQuery q;
        q.SetSession(session.get());
        q.SetSQL(sql);
        q.Execute();
    }
    // Until this commit the raw connection can't see the new tables, and its analyze below would
    // fail.
    session->Commit();
    PQclear(PQexec(raw, "analyze t_bench"));
    // Creating a schema for another user is done by the superuser. Its name joins the user darv
    // and the package pckbench with a dollar sign, and TOraclePackage is later given PCKBENCH as
    // the package.
    PGconn *su = PQconnectdb(database.superConninfo().c_str());
    PQclear(PQexec(su, "create schema \"darv$pckbench\" authorization darv; "
                       "create function \"darv$pckbench\".next_line() returns varchar language plpgsql as $$ "
                       "declare v integer := coalesce(nullif(current_setting('darv.pckbench_next', true), ''), '0')::integer; "
                       "begin perform set_config('darv.pckbench_next', (v + 1)::text, false); "
                       "return 'line ' || v; end $$; "
                       "alter function \"darv$pckbench\".next_line() owner to darv"));
    PQfinish(su);
    // Has to follow the creation of the function, because PostgreSQL resolves the name when it
    // prepares the statement.
    PQclear(PQprepare(raw, "next_line", "select \"darv$pckbench\".next_line()", 0, nullptr));
    benchmark::RunSpecifiedBenchmarks();
    PQfinish(raw);
    // session is a global and would outlive database, which is local to main(). Resetting it here
    // closes the connection while the database object still exists.
    session.reset();
    benchmark::Shutdown();
    return 0;
}
