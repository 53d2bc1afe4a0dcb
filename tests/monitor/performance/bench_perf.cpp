// The performance monitor's SQL area refresh and its report over 2,000 statements
// (a third of them longer than 100 characters, so their text is rebuilt from the
// pieces), against raw libpq running the same list and piece queries straight on
// pg_stat_statements in the same run. Run by hand with TAVO_STANDIN_DIR set (and
// QT_QPA_PLATFORM=offscreen without a display).
#include "common/dialoghooks.h"
#include "monitor/frame/monitorcontext.h"
#include "monitor/performance/perfsistem.h"
#include "oracle/dataset/oracledataset.h"
#include "standin_database.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace tavo;

namespace {

constexpr int kStatements = 2000;

std::unique_ptr<monitor::MonitorContext> ctx;
std::unique_ptr<monitor::TfmPerfSistem> fm;
PGconn *raw = nullptr;
std::string dbOid;

// The list as the form asks it, on the statistics themselves.
const char *kRawList =
    "select substr(query,1,50) text, to_char(calls,'99,999,999') exec, "
    "round(greatest(shared_blks_read,1)::numeric/greatest(calls,1)) r_per_exec, "
    "to_char(shared_blks_read,'99,999,999,999') disk_reads, to_char(rows,'9,999,999,999') rows_proc, "
    "to_char(shared_blks_hit,'99,999,999,999') buffer_gets, to_char(plans+calls,'99,999,999') parse_c, "
    "to_char(1,'99,999,999') loads, query, queryid & 4294967295 "
    "from pgss.pg_stat_statements(true) where dbid = $1::oid and upper(query) like '%BENCH_PERF%' "
    "and calls >= 1 and calls <= 99999999 and not lower(query) like '%v$%' "
    "and round(greatest(shared_blks_read,1)::numeric/greatest(calls,1)) > -1 order by 3 desc";
const char *kRawPieces =
    "select substr(q, p * 64 + 1, 64) from (select min(query) q from pgss.pg_stat_statements(true) "
    "where dbid = $1::oid and queryid & 4294967295 = $2::bigint) s, generate_series(0, (length(q) - 1) / 64) p "
    "order by p";
const char *kRawPiecesPlain =
    "select substr(translate(q, E'\\n\\r\\t', '   '), p * 64 + 1, 64) from (select min(query) q "
    "from pgss.pg_stat_statements(true) where dbid = $1::oid and queryid & 4294967295 = $2::bigint) s, "
    "generate_series(0, (length(q) - 1) / 64) p order by p";

PGresult *rawQuery(const char *sql, std::vector<const char *> params)
{
    PGresult *r = PQexecParams(raw, sql, int(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        std::cerr << PQresultErrorMessage(r);
    return r;
}

// The list, then for each statement longer than 100 characters both piece queries.
void rawSqlArea(benchmark::State &state)
{
    for (auto _ : state) {
        size_t bytes = 0;
        PGresult *list = rawQuery(kRawList, {dbOid.c_str()});
        for (int i = 0; i < PQntuples(list); ++i) {
            const char *text = PQgetvalue(list, i, 8);
            if (std::strlen(text) <= 100) {
                bytes += std::strlen(text);
                continue;
            }
            for (const char *pieces : {kRawPiecesPlain, kRawPieces}) {
                PGresult *p = rawQuery(pieces, {dbOid.c_str(), PQgetvalue(list, i, 9)});
                for (int j = 0; j < PQntuples(p); ++j)
                    bytes += std::strlen(PQgetvalue(p, j, 0));
                PQclear(p);
            }
        }
        state.counters["rows"] = PQntuples(list);
        PQclear(list);
        benchmark::DoNotOptimize(bytes);
    }
}

// "&Refresh" and the report button, the file written.
void perfSqlArea(benchmark::State &state)
{
    for (auto _ : state) {
        fm->btSQLRefreshClick();
        fm->btReportClick();
        state.counters["rows"] = fm->quSQLArea->RecordCount();
    }
}

BENCHMARK(rawSqlArea)->Unit(benchmark::kMillisecond);
BENCHMARK(perfSqlArea)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    test::StandinDatabase database;
    if (!database.ok()) {
        std::cerr << "needs a stand-in instance: TAVO_STANDIN_DIR\n";
        return 1;
    }
    raw = PQconnectdb(database.superConninfo().c_str());
    if (PQstatus(raw) != CONNECTION_OK) {
        std::cerr << PQerrorMessage(raw);
        return 1;
    }
    PGresult *oid = PQexec(raw, "select oid from pg_database where datname = current_database()");
    dbOid = PQgetvalue(oid, 0, 0);
    PQclear(oid);
    // 2,000 statements of their own shape (the statistics tell statements apart by
    // the relations and the number of columns they read, not by names or constants);
    // every third one padded past 100 characters and over three lines.
    std::vector<std::string> relations;
    PGresult *rels = PQexec(raw, "select format('%I.%I', n.nspname, c.relname) from pg_class c "
                                 "join pg_namespace n on n.oid = c.relnamespace where c.relkind in ('r', 'v') "
                                 "order by 1");
    for (int i = 0; i < PQntuples(rels); ++i)
        relations.push_back(PQgetvalue(rels, i, 0));
    PQclear(rels);
    int made = 0;
    for (int columns = 1; made < kStatements && columns <= 10; ++columns) {
        for (size_t r = 0; made < kStatements && r < relations.size(); ++r, ++made) {
            std::string sql = "select 1 as bench_perf";
            for (int c = 1; c < columns; ++c)
                sql += ", 1";
            if (made % 3 == 0)
                sql += "\n  -- padding that takes the text past one hundred characters\n";
            sql += " from " + relations[r] + " where false";
            PQclear(PQexec(raw, sql.c_str()));
        }
    }

    QTemporaryDir dir;
    ctx = std::make_unique<monitor::MonitorContext>();
    ctx->osOracle.SetConnectAs(ora::caNormal);
    ctx->osOracle.LogOn(QStringLiteral("SYSTEM"), test::StandinDatabase::password("SYSTEM"), database.alias());
    ctx->currDir = dir.path() + u'/';
    const QString report = dir.path() + QStringLiteral("/bench.rep");
    common::setFileDialogHook([report](const common::FileDialogRequest &) { return report; });
    fm = std::make_unique<monitor::TfmPerfSistem>(*ctx);
    fm->show();
    fm->FormCreate();
    fm->edSearch->setText(QStringLiteral("%BENCH_PERF"));
    fm->edRPerExec->setText(QStringLiteral("-1"));
    benchmark::RunSpecifiedBenchmarks();
    fm.reset();
    ctx.reset();
    PQfinish(raw);
    benchmark::Shutdown();
    return 0;
}
