// The script runner on a script of 5,000 small statements: storing it in
// TAVO_EXS (an insert and a commit per stored row) and executing it (the
// statement, the status written back and a commit per row), against raw libpq
// doing the same per-statement work in the same run. Run by hand with
// TAVO_STANDIN_DIR set.
#include "tests/workbench/form_bench.h"
#include "oracle/dataset/oracledataset.h"
#include "workbench/scripts/execscr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>
#include <vector>

using tavo::workbench::TfmScript;

namespace {

constexpr int kStatements = 5000;
tavo::workbench::TMainContext *ctx = nullptr;
PGconn *raw = nullptr;

void exec(const char *sql)
{
    PQclear(PQexec(raw, sql));
}

QString scriptText()
{
    QString text;
    for (int i = 1; i <= kStatements; ++i)
        text += QStringLiteral("insert into bench_t values (%1)\r\n/\r\n").arg(i);
    return text;
}

void clearTables(const char *script)
{
    exec((std::string("delete from tavo_util.tavo_exs where script_name = '") + script + "'").c_str());
    exec("truncate bench_t");
}

// The raw side of storing: each statement inserted with its binds and
// committed on its own.
void storeRaw(const char *script)
{
    for (int i = 1; i <= kStatements; ++i) {
        const std::string counter = std::to_string(i);
        const std::string text = "insert into bench_t values (" + counter + ")";
        const char *values[] = {script, counter.c_str(), text.c_str(), "DARV"};
        PQclear(PQexecParams(raw,
                             "insert into tavo_util.tavo_exs (script_name, script_counter, script_stat, "
                             "script_cont, script_err, script_owner, script_date) values ($1, $2, 'N', $3, null, "
                             "$4, localtimestamp(0))",
                             4, nullptr, values, nullptr, nullptr, 0));
    }
}

void rawStore(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        clearTables("RAWBENCH");
        state.ResumeTiming();
        storeRaw("RAWBENCH");
    }
    state.counters["rows"] = kStatements;
}

void formStore(benchmark::State &state)
{
    TfmScript f(*ctx);
    f.meVse->setPlainText(scriptText());
    for (auto _ : state) {
        state.PauseTiming();
        clearTables("FORMBENCH");
        f.edSkripta->setText(QStringLiteral("FORMBENCH"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.shraniVTabelo());
    }
    state.counters["rows"] = kStatements;
}

// The raw side of executing: the rows read, then per row the statement, the
// status written back by the row's id and a commit.
void rawExecute(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        exec("truncate bench_t");
        exec("update tavo_util.tavo_exs set script_stat = 'N' where script_name = 'RAWBENCH'");
        state.ResumeTiming();
        PGresult *rows = PQexec(raw, "select ctid, script_cont from tavo_util.tavo_exs where script_name = 'RAWBENCH' "
                                     "and script_stat = 'N' order by script_counter");
        for (int r = 0; r < PQntuples(rows); ++r) {
            exec("begin");
            exec(PQgetvalue(rows, r, 1));
            const char *values[] = {PQgetvalue(rows, r, 0)};
            PQclear(PQexecParams(raw,
                                 "update tavo_util.tavo_exs set script_stat = 'X', script_err = null where ctid = $1::tid",
                                 1, nullptr, values, nullptr, nullptr, 0));
            exec("commit");
        }
        state.counters["rows"] = PQntuples(rows);
        PQclear(rows);
    }
}

void formExecute(benchmark::State &state)
{
    TfmScript f(*ctx);
    f.cbStopOnError->setChecked(false);
    for (auto _ : state) {
        state.PauseTiming();
        exec("truncate bench_t");
        exec("update tavo_util.tavo_exs set script_stat = 'N' where script_name = 'FORMBENCH'");
        ctx->currentScript = QStringLiteral("FORMBENCH");
        f.cbAllScripts->setEditText(QStringLiteral("FORMBENCH"));
        state.ResumeTiming();
        f.spExecAllScriptClick();
    }
    state.counters["rows"] = kStatements;
}

BENCHMARK(rawStore)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(formStore)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(rawExecute)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(formExecute)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    // No one sits at the boxes: each is answered with OK, or closed.
    tavo::test::FormBench bench(argc, argv, [](tavo::common::TMessageForm &f) {
        if (QPushButton *ok = f.button(tavo::common::mbOK))
            ok->click();
        else
            f.reject();
    });
    if (!bench.logOn([](tavo::workbench::TMainContext &ctx) {
            ctx.ApplyMessageTexts();
        }))
        return 1;
    ctx = bench.ctx();
    raw = bench.raw();
    exec("create table bench_t (n numeric)");
    // Both scripts stored before any run, so that the runs may come in any order: on this
    // shared machine the figures are only comparable with repetitions interleaved
    // (--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true), as a burst of
    // load between the raw and the form's runs moves their ratio by 2x.
    storeRaw("RAWBENCH");
    storeRaw("FORMBENCH");
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
