// The structure comparison on large script pairs: 2,000 and 4,000 tables of
// about 30 lines each, every tenth table with a changed column, beside reading
// the two files plainly. The larger pair should cost about twice the smaller:
// the header search must not make the comparison quadratic. Run by hand.
#include "platform/codepage.h"
#include "workbench/schema/cmpstrucompare.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds one side of a pair. Each table takes 31 lines: a header, 24 columns, #CON with two
// constraints and #IND with two indexes. With the closing ###END##, 2,000 tables make 62,001
// lines. Both sides have the same tables in the same order, so they differ in column widths only.
QString script(int tables, bool changed)
{
    QString s;
    for (int t = 0; t < tables; ++t) {
        s += QStringLiteral("###TABLE#T%1#\r\n").arg(t, 5, 10, QLatin1Char('0'));
        // With changed set, COL5 of tables 0, 10, 20 and so on is NUMBER(9) instead of NUMBER(8):
        // 200 differing tables out of 2,000.
        for (int c = 0; c < 24; ++c)
            s += QStringLiteral("COL%1 NUMBER(%2)%3\r\n")
                     .arg(c)
                     .arg(changed && t % 10 == 0 && c == 5 ? 9 : 8)
                     .arg(c == 0 ? QStringLiteral(" NOT NULL") : QString());
        s += QStringLiteral("#CON\r\nPK_T%1 P COL0\r\nSYS_C%1 C COL0 IS NOT NULL\r\n#IND\r\nPK_T%1 COL0 UNIQUE\r\n"
                            "T%1_I COL1,COL2\r\n")
                 .arg(t);
    }
    return s + QStringLiteral("###END##\r\n");
}

// compare works on the two texts in memory; readFiles reads the same texts back from the two
// files.
struct Pair
{
    QString reference, current;
    QString referenceFile, currentFile;
};

QTemporaryDir &folder()
{
    // Static, so the files last for the whole run and the folder is removed at exit.
    static QTemporaryDir d;
    return d;
}

const Pair &pair(int tables)
{
    // Each size is built once and shared by both benchmarks. A std::map does not move its nodes,
    // so a returned reference stays valid when another size is added.
    static std::map<int, Pair> pairs;
    auto it = pairs.find(tables);
    if (it == pairs.end()) {
        Pair p{script(tables, false), script(tables, true), {}, {}};
        p.referenceFile = folder().path() + QStringLiteral("/r%1.sfg").arg(tables);
        p.currentFile = folder().path() + QStringLiteral("/c%1.sfg").arg(tables);
        for (const auto &[file, text] : {std::pair{p.referenceFile, p.reference}, std::pair{p.currentFile, p.current}}) {
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(tavo::platform::toAnsi(text));
        }
        it = pairs.emplace(tables, std::move(p)).first;
    }
    return it->second;
}

void compare(benchmark::State &state)
{
    // Taken before the loop, so that building the scripts and writing the files is not timed.
    const Pair &p = pair(int(state.range(0)));
    for (auto _ : state) {
        const auto r = tavo::workbench::compareStructures(p.reference, p.current, QStringLiteral("DOES NOT EXISTS"),
                                                          QStringLiteral("NOT EQUAL"));
        benchmark::DoNotOptimize(r.entries.size());
    }
    state.counters["lines"] = double(p.reference.count(QStringLiteral("\r\n")));
}

void readFiles(benchmark::State &state)
{
    const Pair &p = pair(int(state.range(0)));
    for (auto _ : state) {
        for (const QString &file : {p.referenceFile, p.currentFile}) {
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            const QString text = tavo::platform::fromAnsi(f.readAll());
            benchmark::DoNotOptimize(text.size());
        }
    }
}

} // namespace

BENCHMARK(compare)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(readFiles)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
