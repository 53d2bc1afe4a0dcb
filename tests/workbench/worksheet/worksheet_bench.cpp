// A worksheet query streaming 1,000,000 rows of 5 columns: time until the
// first rows show in the grid (the worker thread opens the query, the
// hand-over binds the grid) and until the grid has fetched the last row,
// against raw libpq reading the same rows through a server cursor in the
// same run. Run by hand with TAVO_STANDIN_DIR set.
#include "tests/workbench/form_bench.h"
#include "tests/support/rawfetch.h"
#include "oracle/dataset/oracledatamodel.h"
#include "workbench/worksheet/worksheet.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstring>

using tavo::workbench::TfmWorkSheet;

namespace {

tavo::workbench::TMainContext *ctx = nullptr;
PGconn *raw = nullptr;

const char *kQuery = "select id, name, amount, made, code from t_million";
constexpr int kVisibleRows = 40;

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

size_t paint(const tavo::ora::TOracleDataModel &model, int first, int count)
{
    size_t chars = 0;
    for (int row = first; row < first + count && row < model.rowCount(); ++row)
        for (int c = 0; c < model.columnCount(); ++c)
            chars += size_t(model.data(model.index(row, c)).toString().size());
    return chars;
}

// F9 in a worksheet, waiting in the event loop for the hand-over.
void runQuery(TfmWorkSheet &w)
{
    QEventLoop loop;
    QObject::connect(&w, &TfmWorkSheet::executionFinished, &loop, &QEventLoop::quit);
    w.executeFromKeyboard();
    if (w.running())
        loop.exec();
}

void worksheetFirstRows(benchmark::State &state)
{
    TfmWorkSheet w(*ctx);
    w.setEditorText(kQuery);
    for (auto _ : state) {
        runQuery(w);
        benchmark::DoNotOptimize(paint(*w.dataModel, 0, kVisibleRows));
        state.counters["rows"] = w.dataModel->rowCount();
    }
}

void worksheetLastRow(benchmark::State &state)
{
    TfmWorkSheet w(*ctx);
    w.setEditorText(kQuery);
    for (auto _ : state) {
        runQuery(w);
        benchmark::DoNotOptimize(paint(*w.dataModel, 0, kVisibleRows));
        // As the grid asks when it is scrolled to the end: block after block.
        while (w.dataModel->canFetchMore(QModelIndex()))
            w.dataModel->fetchMore(QModelIndex());
        benchmark::DoNotOptimize(paint(*w.dataModel, w.dataModel->rowCount() - kVisibleRows, kVisibleRows));
        state.counters["rows"] = w.dataModel->rowCount();
    }
}

BENCHMARK(rawFirstRows)->Unit(benchmark::kMillisecond);
BENCHMARK(worksheetFirstRows)->Unit(benchmark::kMillisecond);
BENCHMARK(rawLastRow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(worksheetLastRow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    tavo::test::FormBench bench(argc, argv);
    if (!bench.logOn())
        return 1;
    ctx = bench.ctx();
    raw = bench.raw();
    PQclear(PQexec(raw, "create table t_million as select g as id, 'name ' || g as name, "
                        "(g * 1.25)::numeric(12,2) as amount, timestamp '2000-01-01' + g * interval '1 minute' as made, "
                        "'C' || (g % 97) as code from generate_series(1, 1000000) g"));
    PQclear(PQexec(raw, "analyze t_million"));
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
