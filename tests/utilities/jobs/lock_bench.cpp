// The open-locks report of the lock history over 200,000 TAVO_LOCK rows:
// Refresh (the grid's query) and "List all open Locks" (the scan of every
// row with the grid detached), against raw libpq reading the same rows
// through a server cursor in the same run. Run by hand with
// TAVO_STANDIN_DIR set.
#include "tests/support/rawfetch.h"
#include "tests/workbench/form_bench.h"
#include "utilities/jobs/lock.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

tavo::workbench::TMainContext *ctx = nullptr;
PGconn *raw = nullptr;

const char *kQuery = "select lockdate, lockmess, lockresp, (lockrespdate - lockdate) * 86400 "
                     "from tavo_util.tavo_lock where lockdate > date '2000-01-01' order by lockdate, lockmess desc";

void rawFetch(benchmark::State &state)
{
    for (auto _ : state) {
        size_t bytes = 0;
        state.counters["rows"] = tavo::test::rawFetchAll(raw, kQuery, &bytes);
        benchmark::DoNotOptimize(bytes);
    }
}

void openLocksReport(benchmark::State &state)
{
    tavo::utilities::TfmLock f(*ctx);
    for (QCheckBox *cb : f.cbKinds)
        cb->setChecked(false);
    f.edLDate->setText(QStringLiteral("01.01.2000"));
    for (auto _ : state) {
        f.btLRefresh->click();
        f.btListOpen->click();
        state.counters["lines"] = f.meTmp->document()->blockCount();
    }
}

BENCHMARK(rawFetch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(openLocksReport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    tavo::test::FormBench bench(argc, argv, [](tavo::common::TMessageForm &f) {
        if (QPushButton *ok = f.button(tavo::common::mbOK))
            ok->click();
        else if (QPushButton *yes = f.button(tavo::common::mbYes))
            yes->click();
    });
    if (!bench.databaseReady())
        return 1;
    PGconn *super = PQconnectdb(bench.database().superConninfo().c_str());
    // Locks and unlocks of 5,000 values by 50 connections, one a second.
    PQclear(PQexec(super, "insert into tavo_util.tavo_lock "
                          "select timestamp '2026-01-01' + g * interval '1 second', "
                          "case when g % 3 = 0 then 'O' else 'Z' end || '#LOCK' || (g % 50) || '#USER' || (g % 50) "
                          "|| '#0#RACUN#' || (g % 5000) || '#', 'OK', timestamp '2026-01-01' + g * interval '1 second' "
                          "from generate_series(1, 200000) g"));
    PQclear(PQexec(super, "analyze tavo_util.tavo_lock"));
    PQfinish(super);
    if (!bench.logOn())
        return 1;
    ctx = bench.ctx();
    raw = bench.raw();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
