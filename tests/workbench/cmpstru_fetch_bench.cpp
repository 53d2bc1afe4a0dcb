// "Create script" of the schema comparison for 2,000 tables (about 60,000
// lines): from the button until the script is shown, against raw libpq making
// the same package calls line by line (a prepared GETFROMTABLE call each), in
// the same run. Run by hand with TAVO_STANDIN_DIR set.
#include "tests/workbench/form_bench.h"
#include "workbench/cmpstru.h"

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
    // 2,000 tables of 24 columns with a key and an index: about 30 lines each.
    check(PQexec(raw, "DO $$ BEGIN FOR t IN 1..2000 LOOP EXECUTE format('CREATE TABLE bt%s (id numeric(8) PRIMARY KEY, "
                        "a1 numeric, a2 varchar(10), a3 numeric(8,2), a4 timestamp(0), a5 numeric, a6 numeric, a7 numeric, "
                        "a8 numeric, a9 numeric, a10 numeric, a11 numeric, a12 numeric, a13 numeric, a14 numeric, "
                        "a15 numeric, a16 numeric, a17 numeric, a18 numeric, a19 numeric, a20 numeric, a21 numeric, "
                        "a22 numeric, a23 numeric)', t); EXECUTE format('CREATE INDEX bt%s_i ON bt%s (a1, a2)', t, t); "
                        "END LOOP; END $$"));
    check(PQprepare(raw, "next", "SELECT \"tavo_util$pckstrukture\".getfromtable()", 0, nullptr));
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
