// "Create script" of the schema comparison for 2,000 tables (about 60,000
// lines): from the button until the script is shown, against raw libpq making
// the same package calls line by line (a prepared GETFROMTABLE call each), in
// the same run. Run by hand with TAVO_STANDIN_DIR set, with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true on a
// shared machine.
#include "tests/workbench/form_bench.h"
#include "workbench/schema/cmpstru.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <iostream>

using tavo::workbench::TfmCmpStru;

namespace {

tavo::workbench::TMainContext *ctx = nullptr;
PGconn *raw = nullptr;

void rawFetch(benchmark::State &state)
{
    int lines = 0;
    for (auto _ : state) {
        PQclear(PQexec(raw, "SELECT \"tavo_util$pckstrukture\".getallstructure('DARV', 'BT%', 'TABLE')"));
        lines = 0;
        for (;;) {
            PGresult *r = PQexecPrepared(raw, "next", 0, nullptr, nullptr, nullptr, 0);
            if (PQresultStatus(r) != PGRES_TUPLES_OK) {
                state.SkipWithError(PQresultErrorMessage(r));
                PQclear(r);
                break;
            }
            const std::string line = PQgetvalue(r, 0, 0);
            PQclear(r);
            if (line == "NULL")
                break;
            ++lines;
        }
    }
    state.counters["lines"] = lines;
}

void formFetch(benchmark::State &state)
{
    auto *f = new TfmCmpStru(*ctx);
    f->edUser->setText(QStringLiteral("DARV"));
    f->edName->setText(QStringLiteral("BT%"));
    f->cbType->setCurrentText(QStringLiteral("TABLE"));
    for (auto _ : state) {
        f->btCreateScriptClick();
        state.counters["lines"] = double(f->meTemp->document()->blockCount());
    }
    delete f;
}

BENCHMARK(rawFetch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(formFetch)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

void check(PGresult *r)
{
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
        std::cerr << PQresultErrorMessage(r);
    PQclear(r);
}

int main(int argc, char **argv)
{
    tavo::test::FormBench bench(argc, argv);
    if (!bench.logOn())
        return 1;
    ctx = bench.ctx();
    raw = bench.raw();
    // The script of 2,000 tables of 24 columns with a key and an index:
    // about 30 lines each. The stand-in's package reads the dictionary views
    // table by table (about half a second a table here, over 25 minutes for
    // 2,000), which is server work the same on both sides; so in this
    // database the package builds its script from the lines of one real
    // table, repeated under 2,000 names, and both sides measure preparing
    // and fetching the 60,000 lines.
    check(PQexec(raw, "CREATE TABLE bt1 (id numeric(8) PRIMARY KEY, a1 numeric, a2 varchar(10), a3 numeric(8,2), "
                      "a4 timestamp(0), a5 numeric, a6 numeric, a7 numeric, a8 numeric, a9 numeric, a10 numeric, "
                      "a11 numeric, a12 numeric, a13 numeric, a14 numeric, a15 numeric, a16 numeric, a17 numeric, "
                      "a18 numeric, a19 numeric, a20 numeric, a21 numeric, a22 numeric, a23 numeric)"));
    check(PQexec(raw, "CREATE INDEX bt1_i ON bt1 (a1, a2)"));
    const std::string super = bench.database().superConninfo();
    PGconn *su = PQconnectdb(super.c_str());
    check(PQexec(su, "CREATE TABLE darv.bench_script AS "
                     "SELECT t, n, replace(line, 'BT1', 'BT' || t) AS line "
                     "FROM (SELECT row_number() OVER () AS n, l AS line "
                     "      FROM \"tavo_util$pckstrukture\".script('DARV', 'BT1', 'TABLE') l) one "
                     "CROSS JOIN generate_series(1, 2000) t WHERE line <> '###END##' "
                     "UNION ALL SELECT 2001, 1, '###END##'"));
    check(PQexec(su, "GRANT SELECT ON darv.bench_script TO PUBLIC"));
    check(PQexec(su, "CREATE OR REPLACE FUNCTION \"tavo_util$pckstrukture\".script(p_user varchar, p_name varchar, "
                     "p_type varchar) RETURNS SETOF text LANGUAGE sql STABLE AS "
                     "'SELECT line FROM darv.bench_script ORDER BY t, n'"));
    PQfinish(su);
    check(PQprepare(raw, "next", "SELECT \"tavo_util$pckstrukture\".getfromtable()", 0, nullptr));
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
