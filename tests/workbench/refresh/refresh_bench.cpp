// The table refresh form on 100,000 source rows (a quarter of the matching
// destination rows differ in the tested column A, a tenth of the source is
// missing there, a tenth of the destination is not in the source), from "Start refreshing" to
// "ENDED", against the same row-by-row work as one PL/pgSQL block sent
// through raw libpq in the same run. Both leave their work uncommitted and
// roll it back between iterations. Run by hand with TAVO_STANDIN_DIR set.
#include "tests/workbench/form_bench.h"
#include "workbench/refresh/refresh.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <iostream>
#include <string>

using tavo::workbench::TfmRefresh;

namespace {

constexpr int kRows = 100000;
tavo::workbench::TMainContext *ctx = nullptr;
PGconn *raw = nullptr;

bool exec(const std::string &sql)
{
    PGresult *r = PQexec(raw, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok)
        std::cerr << PQresultErrorMessage(r);
    PQclear(r);
    return ok;
}

void fillTables()
{
    const std::string n = std::to_string(kRows);
    exec("truncate bsrc, bdst");
    exec("insert into bsrc select i, 'a' || i, i from generate_series(1, " + n + ") i");
    // Keys 1..90% of the source, every fourth with another A, and a tenth
    // of extra keys.
    exec("insert into bdst select i, case when i % 4 = 0 then 'old' else 'a' || i end, i from generate_series(1, " +
         std::to_string(kRows * 9 / 10) + ") i");
    exec("insert into bdst select 1000000 + i, 'gone', 0 from generate_series(1, " + std::to_string(kRows / 10) + ") i");
    exec("analyze bsrc; analyze bdst");
}

void rawRefresh(benchmark::State &state)
{
    fillTables();
    for (auto _ : state) {
        exec("begin");
        exec("DO $$ DECLARE r record; d record; st integer := 0; popr integer := 0; ni integer := 0; stdel integer := 0;\n"
             "BEGIN\n"
             "  LOCK TABLE bdst IN EXCLUSIVE MODE NOWAIT;\n"
             "  FOR r IN SELECT * FROM bsrc LOOP\n"
             "    st := st + 1;\n"
             "    SELECT * INTO d FROM bdst WHERE k = r.k FOR UPDATE;\n"
             "    IF FOUND THEN\n"
             "      IF d.a IS DISTINCT FROM r.a THEN\n"
             "        popr := popr + 1;\n"
             "        UPDATE bdst SET a = r.a WHERE k = r.k;\n"
             "      END IF;\n"
             "    ELSE\n"
             "      BEGIN\n"
             "        INSERT INTO bdst VALUES (r.k, r.a, r.b);\n"
             "        ni := ni + 1;\n"
             "      EXCEPTION WHEN OTHERS THEN NULL;\n"
             "      END;\n"
             "    END IF;\n"
             "  END LOOP;\n"
             "  FOR d IN SELECT * FROM bdst FOR UPDATE LOOP\n"
             "    st := st + 1;\n"
             "    PERFORM 1 FROM bsrc WHERE k = d.k FOR UPDATE;\n"
             "    IF NOT FOUND THEN\n"
             "      BEGIN\n"
             "        DELETE FROM bdst WHERE k = d.k;\n"
             "        stdel := stdel + 1;\n"
             "      EXCEPTION WHEN OTHERS THEN NULL;\n"
             "      END;\n"
             "    END IF;\n"
             "  END LOOP;\n"
             "END $$");
        state.PauseTiming();
        exec("rollback");
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}

void formRefresh(benchmark::State &state)
{
    fillTables();
    TfmRefresh f(*ctx);
    f.cbUserSource->setEditText(QStringLiteral("DARV"));
    f.cbTableSource->setEditText(QStringLiteral("BSRC"));
    f.cbUserDest->setEditText(QStringLiteral("DARV"));
    f.cbTableDest->setEditText(QStringLiteral("BDST"));
    f.loadColumns();
    // Only A is tested and set, as only A differs.
    f.sgSelColClick(1, 0);
    f.cbDelete->setChecked(true);
    for (auto _ : state) {
        f.btRefreshClick();
        if (f.laStatus->text() != u"ENDED") {
            state.SkipWithError("the run did not end");
            break;
        }
        state.PauseTiming();
        state.counters["updated"] = f.laUpdated->text().toDouble();
        state.counters["inserted"] = f.laInserted->text().toDouble();
        state.counters["deleted"] = f.laDeleted->text().toDouble();
        f.btRollbackClick();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}

BENCHMARK(rawRefresh)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(formRefresh)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    tavo::test::FormBench bench(argc, argv, [](tavo::common::TMessageForm &f) {
        std::cerr << f.message()->text().toStdString() << '\n';
        if (QPushButton *ok = f.button(tavo::common::mbOK))
            ok->click();
        else
            f.reject();
    });
    if (!bench.logOn())
        return 1;
    ctx = bench.ctx();
    raw = bench.raw();
    exec("create table bsrc (k numeric(8) primary key, a varchar(20), b numeric)");
    exec("create table bdst (k numeric(8) primary key, a varchar(20), b numeric)");
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
