// Opening a 1,000,000-row query in the grid model: time until the first rows can be
// shown and until the last row is there, against raw libpq reading the same rows
// through a server cursor in the same run. Run by hand with TAVO_STANDIN_DIR set.
#include "tests/support/rawfetch.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "standin_database.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <cstring>
#include <iostream>
#include <memory>

using namespace tavo::ora;

namespace {

std::unique_ptr<TOracleSession> session;
PGconn *raw = nullptr;

const char *kQuery = "select id, name, amount, made from t_million order by id";
constexpr int kVisibleRows = 40;   // what a grid shows at once
constexpr int kReadBuffer = 100;

void rawFirstRows(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tavo::test::rawFetchFirstRows(raw, kQuery, kVisibleRows));
}

void rawLastRow(benchmark::State &state)
{
    for (auto _ : state) {
        size_t bytes = 0;
        const int rows = tavo::test::rawFetchAll(raw, kQuery, &bytes);
        benchmark::DoNotOptimize(bytes);
        state.counters["rows"] = rows;
    }
}

// What the grid asks of the model to paint its first screen.
size_t paint(const TOracleDataModel &model, int first, int count)
{
    size_t chars = 0;
    for (int row = first; row < first + count && row < model.rowCount(); ++row)
        for (int c = 0; c < model.columnCount(); ++c)
            chars += size_t(model.data(model.index(row, c)).toString().size());
    return chars;
}

void modelFirstRows(benchmark::State &state)
{
    for (auto _ : state) {
        TOracleDataSet ds;
        ds.SetSession(session.get());
        ds.SetSQL(kQuery);
        ds.SetReadBuffer(kReadBuffer);
        TOracleDataModel model(&ds);
        ds.Open();
        benchmark::DoNotOptimize(paint(model, 0, kVisibleRows));
        state.PauseTiming();
        ds.Close();
        state.ResumeTiming();
    }
}

void modelLastRow(benchmark::State &state)
{
    for (auto _ : state) {
        TOracleDataSet ds;
        ds.SetSession(session.get());
        ds.SetSQL(kQuery);
        ds.SetReadBuffer(kReadBuffer);
        TOracleDataModel model(&ds);
        ds.Open();
        benchmark::DoNotOptimize(paint(model, 0, kVisibleRows));
        // As a view scrolled to the end asks: block after block.
        while (model.canFetchMore(QModelIndex()))
            model.fetchMore(QModelIndex());
        benchmark::DoNotOptimize(paint(model, model.rowCount() - kVisibleRows, kVisibleRows));
        state.counters["rows"] = model.rowCount();
        state.PauseTiming();
        ds.Close();
        state.ResumeTiming();
    }
}

// The same with the background fetch: the first rows show as before, the rest arrive
// while the event loop runs.
void modelLastRowBackground(benchmark::State &state)
{
    for (auto _ : state) {
        TOracleDataSet ds;
        ds.SetSession(session.get());
        ds.SetSQL(kQuery);
        ds.SetReadBuffer(kReadBuffer);
        ds.SetBackgroundFetch(true);
        TOracleDataModel model(&ds);
        ds.Open();
        benchmark::DoNotOptimize(paint(model, 0, kVisibleRows));
        while (ds.Fetching())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        benchmark::DoNotOptimize(paint(model, model.rowCount() - kVisibleRows, kVisibleRows));
        state.counters["rows"] = model.rowCount();
        state.PauseTiming();
        ds.Close();
        state.ResumeTiming();
    }
}

BENCHMARK(rawFirstRows)->Unit(benchmark::kMillisecond);
BENCHMARK(modelFirstRows)->Unit(benchmark::kMillisecond);
BENCHMARK(rawLastRow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(modelLastRow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(modelLastRowBackground)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    tavo::test::StandinDatabase database;
    if (!database.ok()) {
        std::cerr << "needs a stand-in instance: TAVO_STANDIN_DIR\n";
        return 1;
    }
    session = std::make_unique<TOracleSession>();
    session->LogOn("DARV", tavo::test::StandinDatabase::password("DARV"), database.alias());
    raw = PQconnectdb(database.conninfo("darv", tavo::test::StandinDatabase::password("DARV")).c_str());
    if (PQstatus(raw) != CONNECTION_OK) {
        std::cerr << PQerrorMessage(raw);
        return 1;
    }
    PQclear(PQexec(raw, "create table t_million as select g as id, 'name ' || g as name, "
                        "(g * 1.25)::numeric(12,2) as amount, timestamp '2000-01-01' + g * interval '1 minute' as made "
                        "from generate_series(1, 1000000) g"));
    PQclear(PQexec(raw, "create index on t_million (id)"));
    PQclear(PQexec(raw, "analyze t_million"));
    benchmark::RunSpecifiedBenchmarks();
    PQfinish(raw);
    session.reset();
    benchmark::Shutdown();
    return 0;
}
