// What the TAVO_RFS benchmark programs share: the program's folders in a
// temporary root, their whole main, SQL run as the superuser, prepared
// statements run over libpq, a form logged on as DARV, the rate counter and a
// reporter that gives the ratio of the program's run to its floor.
#pragma once

#include "refresh/dbf/xbase1.h"
#include "refresh/frame/mainwindow.h"
#include "standin_database.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavo::test::bench {

// The program, Windows and home folders and a save folder inside one
// temporary root; built before the QApplication, which reads them.
class Folders
{
public:
    Folders()
    {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        for (const char *sub : {"program", "windows", "home", "save"})
            QDir().mkpath(root_.path() + "/" + sub);
        setenv("TAVO_PROGDIR", QFile::encodeName(root_.path() + "/program").constData(), 1);
        setenv("TAVO_WINDIR", QFile::encodeName(root_.path() + "/windows").constData(), 1);
        setenv("HOME", QFile::encodeName(root_.path() + "/home").constData(), 1);
    }
    QString saveDir() const { return root_.path() + "/save/"; }

private:
    QTemporaryDir root_;
};

inline bool superSql(const StandinDatabase &database, const char *sql)
{
    std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(database.superConninfo().c_str()), &PQfinish);
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql), &PQclear);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        std::cerr << PQresultErrorMessage(r.get());
        return false;
    }
    return true;
}

// One prepared statement run with text parameters (a null one is NULL); the
// first value of its first row (empty when none). ok, when given, tells
// whether the statement succeeded.
inline std::string prepared(PGconn *c, const char *name, std::initializer_list<const char *> params,
                            bool *ok = nullptr)
{
    std::vector<const char *> p(params);
    PGresult *r = PQexecPrepared(c, name, int(p.size()), p.data(), nullptr, nullptr, 0);
    const ExecStatusType s = PQresultStatus(r);
    if (ok)
        *ok = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    std::string v = s == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
    return v;
}

// The rate of rows each iteration handles.
inline void countRows(benchmark::State &state, int rows)
{
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}

// The main form, past its first showing, logged on as DARV and saving to saveDir.
inline std::unique_ptr<refresh::TfmRFS> darvForm(const StandinDatabase &database, const QString &saveDir)
{
    auto form = std::make_unique<refresh::TfmRFS>(QString());
    form->p_prvicNaFormi = false;
    form->osOracle.LogOn("DARV", StandinDatabase::password("DARV"), database.alias());
    form->currSaveDir = saveDir;
    return form;
}

// Console output as usual, keeping the time per iteration of the program's
// benchmark and of its floor for the closing ratio line.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter(std::string program, std::string floor) : program_(std::move(program)), floor_(std::move(floor)) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With repetitions the median stands for the runs (the other
        // aggregates, such as the deviation, are no times of a run).
        for (const Run &r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median)
                continue;
            if (r.run_name.function_name == program_ && (median || !programMedian_)) {
                programSeconds_ = r.GetAdjustedRealTime();
                programMedian_ = median;
            } else if (r.run_name.function_name == floor_ && (median || !floorMedian_)) {
                floorSeconds_ = r.GetAdjustedRealTime();
                floorMedian_ = median;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio(const char *label, double goal) const
    {
        if (programSeconds_ > 0 && floorSeconds_ > 0)
            std::cout << label << ": " << programSeconds_ / floorSeconds_ << " (goal: at most " << goal << ")\n";
    }

private:
    std::string program_, floor_;
    double programSeconds_ = 0, floorSeconds_ = 0;
    bool programMedian_ = false, floorMedian_ = false;
};

// A benchmark program's frame: the folders, the application, Google
// Benchmark's own arguments and the stand-in database, in that order; at the
// end (after the program's form, made later, is gone) Google Benchmark shuts
// down before the database, the application and the folders go.
class Program
{
public:
    Program(int &argc, char **argv) : app_(argc, argv)
    {
        benchmark::Initialize(&argc, argv);
        database_ = std::make_unique<StandinDatabase>();
    }
    ~Program() { benchmark::Shutdown(); }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Does a stand-in instance answer? Says what is missing when not.
    bool ok() const
    {
        if (database_->ok())
            return true;
        std::cerr << "needs a stand-in instance: TAVO_STANDIN_DIR\n";
        return false;
    }
    StandinDatabase &database() { return *database_; }
    QString saveDir() const { return folders_.saveDir(); }

    // Runs the benchmarks and closes with the ratio of program to floor.
    void run(const char *program, const char *floor, const char *label, double goal)
    {
        RatioReporter reporter(program, floor);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.printRatio(label, goal);
    }

private:
    Folders folders_;
    QApplication app_;
    std::unique_ptr<StandinDatabase> database_;
};

// A benchmark: its name and its function.
struct Bench
{
    const char *name;
    void (*run)(benchmark::State &);
};

// How both benchmarks of a program are timed: a fixed number of iterations,
// or (with none) for at least minSeconds.
struct Timing
{
    int iterations = 0;
    double minSeconds = 0;
};

// A benchmark program's main: the frame; the program's data and its form
// from setUp (none: it has said why, and the program fails); the program's
// benchmark and its floor, timed alike; the ratio of the two.
template <class SetUp>
int benchmarkMain(int argc, char **argv, SetUp setUp, Bench program, Bench floor, Timing timing, const char *label,
                  double goal)
{
    Program frame(argc, argv);
    if (!frame.ok())
        return 1;
    const std::unique_ptr<refresh::TfmRFS> form = setUp(frame);
    if (!form)
        return 1;
    for (const Bench &b : {program, floor}) {
        auto *registered = benchmark::RegisterBenchmark(b.name, b.run)->Unit(benchmark::kMillisecond)->UseRealTime();
        if (timing.iterations > 0)
            registered->Iterations(timing.iterations);
        else
            registered->MinTime(timing.minSeconds);
    }
    frame.run(program.name, floor.name, label, goal);
    return 0;
}

// A new exchange file of fields at path, left open (and empty) on file.
inline void novaDatoteka(dbf::TXBase &file, const QString &path, const QStringList &fields)
{
    file.DBFCreate(path, fields);
    if (file.Active())
        file.Close();
    file.setFilename(path);
    file.Open();
}

} // namespace tavo::test::bench
