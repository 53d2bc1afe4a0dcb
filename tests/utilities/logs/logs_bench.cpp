// The activity grid from a 100,000-record cursor and the application log of
// 50,000 records, against raw libpq making the same calls and fetches in the
// same run. Run by hand with TAVO_STANDIN_DIR set.
#include "tests/support/rawfetch.h"
#include "tests/workbench/form_bench.h"
#include "utilities/logs/showlog.h"
#include "utilities/logs/stringgrid.h"
#include "utilities/logs/tavolog.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <sys/stat.h>

namespace {

// Times two forms against plain libpq doing the same work, so the difference shows what the forms
// add. main prepares everything first: a log file of this month, the folder's registration, the
// activity records and the logon. It then sets the two connections and the year and month that the
// benchmarks read as globals. Raw and form variants are registered in pairs and report their row,
// record or byte counts, by which one can see that both did the whole work.
tavo::workbench::TMainContext *ctx = nullptr;
// Borrowed from the bench object in main and valid while that lives; nothing here closes it.
PGconn *raw = nullptr;

void rawActivity(benchmark::State &state)
{
    for (auto _ : state) {
        // The cursor that the procedure opens lives only inside a transaction, so call and fetch
        // share one, and the commit ends it.
        PQclear(PQexec(raw, "begin"));
        PQclear(PQexec(raw, "call \"darv$pcktavolog\".getterminate('A', '01.01.2000', 'ALL', 'ALL', 'ALL', 'N', "
                            "'UPORABNIK', 'c')"));
        size_t bytes = 0;
        const int rows = tavo::test::rawFetchCursor(raw, &bytes);
        PQclear(PQexec(raw, "commit"));
        benchmark::DoNotOptimize(bytes);
        state.counters["rows"] = rows;
    }
}

void activityGrid(benchmark::State &state)
{
    tavo::utilities::TfmShowLog f(*ctx);
    // The start date lies before the first generated record, so all 100,000 are in range.
    f.edDatum->setText(QStringLiteral("01.01.2000"));
    for (auto _ : state) {
        f.btShow->click();
        // The header counts as a grid row and is taken off.
        state.counters["rows"] = f.grid->rowCount() - 1;
    }
}

QString gYear, gMonth;

void rawAppLog(benchmark::State &state)
{
    const std::string call = "select \"darv$pckosnutil\".tavo_showlog('" + gYear.toStdString() + "', '" +
                             gMonth.toStdString() + "', 'LONG', '', 0)";
    for (auto _ : state) {
        std::string text;
        // The server hands out the text piece by piece, one per call of the same statement, until
        // it answers with an end mark.
        for (;;) {
            PGresult *r = PQexec(raw, call.c_str());
            // A failed call gives no row and is read as the end, so an error cannot make the loop
            // run forever.
            const std::string piece = PQntuples(r) == 1 ? PQgetvalue(r, 0, 0) : "END";
            PQclear(r);
            if (piece == "END" || piece == "NOK")
                break;
            text += piece;
        }
        benchmark::DoNotOptimize(text.size());
        state.counters["bytes"] = double(text.size());
    }
}

void appLog(benchmark::State &state)
{
    auto *f = new tavo::utilities::TfmTavoLog(*ctx);
    f->edYear->setText(gYear);
    f->edMonth->setText(gMonth);
    for (auto _ : state) {
        f->btRefresh->click();
        state.counters["records"] = f->prikaz->rowCount() - 1;
    }
    delete f;
}

// Three fixed iterations, as one pass already moves the complete data. Benchmarks run in the order
// registered, so a raw figure stands next to its form's.
BENCHMARK(rawActivity)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(activityGrid)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(rawAppLog)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(appLog)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    tavo::test::FormBench bench(argc, argv);
    if (!bench.databaseReady())
        return 1;
    tavo::test::StandinDatabase &database = bench.database();
    gYear = QDate::currentDate().toString(QStringLiteral("yyyy"));
    gMonth = QDate::currentDate().toString(QStringLiteral("MM"));
    // The database name in the folder name keeps runs on different databases apart.
    const QString folder = tavo::test::StandinDatabase::instanceDir() + QStringLiteral("/applog_bench_") + database.databaseName();
    QDir().mkpath(folder);
    ::chmod(folder.toLocal8Bit().constData(), 0777);
    {
        QFile log(folder + QStringLiteral("/LONG") + gYear + gMonth + QStringLiteral(".LOG"));
        if (!log.open(QIODevice::WriteOnly))
            return 1;
        QByteArray text;
        // Record 61 becomes "##06 10:01:00/USER61/ACTION 61/", as 61 % 28 + 1 is 6 and 61 % 60 is
        // 1. The day stays within 28, so it fits every month.
        for (int i = 0; i < 50000; ++i)
            text += QStringLiteral("##%1 10:%2:00/USER%3/ACTION %3/\nfirst line of record %3\nsecond line\n")
                        .arg(i % 28 + 1, 2, 10, QChar(u'0'))
                        .arg(i % 60, 2, 10, QChar(u'0'))
                        .arg(i)
                        .toUtf8();
        log.write(text);
        log.close();
        ::chmod(log.fileName().toLocal8Bit().constData(), 0644);
    }
    PGconn *super = PQconnectdb(database.superConninfo().c_str());
    // The old LogDirPath entry is deleted first, so the new folder is the one the server finds.
    PQclear(PQexec(super, ("insert into utl_file.utl_file_dir (dir, dirname) values ('" + folder.toStdString() +
                           "', 'BENCH'); delete from darv.pr107par where attr_007 = 'LogDirPath'; insert into darv.pr107par (sifra107, attr_007, val1_107, stat_107) values "
                           "(9001, 'LogDirPath', '" + folder.toStdString() + "', '1')").c_str()));
    PQclear(PQexec(super, "insert into darv.murq_log (log_id, log_ipluser, log_osuser, log_station, log_conn, log_module, "
                          "log_version, log_datefrom, log_dateto, log_terminate, log_time, log_loginfrom, log_block_gets, "
                          "log_block_changes, log_consistent_gets, log_consistent_changes, log_physical_reads) "
                          "select g, 'USER' || (g % 500), 'os', 'P' || (g % 40), g, 'FIN', '1.0', "
                          "timestamp '2026-01-01' + g * interval '1 minute', timestamp '2026-01-01' + g * interval '2 minute', "
                          "'O', 60, '01.01.2026 10:00:00', g, g, g, g, g from generate_series(1, 100000) g"));
    // Gives the planner statistics for the freshly filled table instead of leaving that to a
    // background run during the timing.
    PQclear(PQexec(super, "analyze darv.murq_log"));
    PQfinish(super);
    if (!bench.logOn())
        return 1;
    ctx = bench.ctx();
    raw = bench.raw();
    // The raw connection needs the schemas on its path for names that its calls leave unqualified.
    PQclear(PQexec(raw, "set search_path = darv, sys, oracle, public, pg_catalog"));
    benchmark::RunSpecifiedBenchmarks();
    QDir(folder).removeRecursively();
    return 0;
}
