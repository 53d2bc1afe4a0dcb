// A small PL/SQL block run 10,000 times in one session through the access layer, against a
// one-row query through the same layer: what a block run once per row (an import) costs.
// Run by hand with TAVO_STANDIN_DIR set (scripts/test.sh shows how an instance is started).
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "standin_database.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <iostream>
#include <memory>

using namespace tavo::ora;

namespace {

std::unique_ptr<TOracleSession> session;

void smallBlock(benchmark::State &state)
{
    TOracleQuery q;
    q.SetSession(session.get());
    q.SetSQL("begin\n  :n := :n + 1;\n  select name into :name from t_small where id = mod(:n, 10) + 1;\nend;");
    q.DeclareVariable("N", otInteger);
    q.DeclareVariable("NAME", otString);
    q.SetVariable("N", 0);
    for (auto _ : state) {
        q.Execute();
        benchmark::DoNotOptimize(q.GetVariable("NAME"));
    }
    if (q.GetVariable("N").toLongLong() != qlonglong(state.iterations()))
        state.SkipWithError("the block did not run every time");
}

void oneRowQuery(benchmark::State &state)
{
    TOracleQuery q;
    q.SetSession(session.get());
    q.SetSQL("select name from t_small where id = :id");
    q.DeclareVariable("ID", otInteger);
    int i = 0;
    for (auto _ : state) {
        q.SetVariable("ID", i++ % 10 + 1);
        q.Execute();
        benchmark::DoNotOptimize(q.FieldAsString(0));
    }
}

BENCHMARK(smallBlock)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(oneRowQuery)->Iterations(10000)->Unit(benchmark::kMicrosecond);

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
    for (const char *sql : {"create table t_small (id number(5) primary key, name varchar2(20))",
                            "insert into t_small select g, 'n' || g from generate_series(1, 10) g"}) {
        TOracleQuery q;
        q.SetSession(session.get());
        q.SetSQL(sql);
        q.Execute();
    }
    session->Commit();
    benchmark::RunSpecifiedBenchmarks();
    session.reset();
    benchmark::Shutdown();
    return 0;
}
