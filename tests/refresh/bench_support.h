// What the TAVO_RFS benchmark programs share: the program's folders in a
// temporary root, the start and end of their main, SQL run as the superuser,
// a form logged on as DARV and a reporter that gives the ratio of the
// program's run to its floor.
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
