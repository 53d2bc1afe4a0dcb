// Appending and scanning 1,000,000 records of 10 fields through TXBase, against
// a plain sequential write and read of a file of the same size in the same run.
// Run by hand: bench_xbase [--records=N] [--dir=FOLDER] [google benchmark flags]
#include "refresh/dbf/xbase1.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using tavo::dbf::TXBase;

namespace {

long long g_records = 1000000;
QString g_dir;
// Seconds by measurement name. Each call of record overwrites the value before it, so a benchmark
// with three iterations leaves its last one for the summary in main.
std::map<std::string, double> g_seconds;

const QStringList kFields = {"SIFRA=C20", "NAZIV=C30", "ZNESEK=N12,2", "KOLICINA=N10,3", "DATUM=D",
                             "AKTIVEN=L",  "OZNAKA=C5", "STEVILO=N8",  "OPIS=C10",      "POPRAVI=C1"};
const QString kNames[] = {"SIFRA", "NAZIV", "ZNESEK", "KOLICINA", "DATUM", "AKTIVEN", "OZNAKA", "STEVILO", "OPIS", "POPRAVI"};
// Eight values for ten fields: SIFRA takes the running number and STEVILO takes i % 1000. The dots
// fall where the field definitions want them: "1234.50" set right in N12,2 has its dot at 0-based
// position 9, and "12.125" in N10,3 at position 6.
const QString kValues[] = {"Naziv zapisa", "1234.50", "12.125", "20240131", "T", "ABC", "opis", " "};

QString dbfPath() { return g_dir + "/bench.DBF"; }
QString plainPath() { return g_dir + "/plain.bin"; }

qint64 dbfSize()
{
    return QFileInfo(dbfPath()).size();
}

void record(const char *name, double seconds) { g_seconds[name] = seconds; }

// Creating and opening the file stay outside t0, so the recorded seconds cover the appends and the
// close. The library's own time covers the whole loop body.
void BM_DbfAppend(benchmark::State &state)
{
    for (auto _ : state) {
        TXBase db;
        db.DBFCreate(dbfPath(), kFields);
        db.setFilename(dbfPath());
        db.Open();
        const auto t0 = std::chrono::steady_clock::now();
        for (long long i = 0; i < g_records; ++i) {
            db.AppendBlank();
            // Names and values as a caller holds them: QStrings made once.
            db.PutFieldByName(kNames[0], QString::number(i));
            db.PutFieldByName(kNames[1], kValues[0]);
            db.PutFieldByName(kNames[2], kValues[1]);
            db.PutFieldByName(kNames[3], kValues[2]);
            db.PutFieldByName(kNames[4], kValues[3]);
            db.PutFieldByName(kNames[5], kValues[4]);
            db.PutFieldByName(kNames[6], kValues[5]);
            db.PutFieldByName(kNames[7], static_cast<int>(i % 1000));
            db.PutFieldByName(kNames[8], kValues[6]);
            db.PutFieldByName(kNames[9], kValues[7]);
            db.Post();
        }
        // Close is timed too, because the last posted record is still held back and is written
        // here together with the header date.
        db.Close();
        record("append", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    // g_records is the work of one iteration; the flag makes the library multiply it by the
    // iterations before dividing by the time.
    state.counters["records/s"] = benchmark::Counter(double(g_records), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DbfScanMoves(benchmark::State &state)
{
    for (auto _ : state) {
        TXBase db;
        db.setFilename(dbfPath());
        const auto t0 = std::chrono::steady_clock::now();
        db.Open();
        long long n = 0;
        for (db.GotoBOF(); !db.Eof(); db.GotoNext())
            ++n;
        db.Close();
        record("scan", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        // The rate is worked out from g_records, so it means something only when the scan visited
        // exactly that many records.
        if (n != g_records)
            state.SkipWithError("record count differs");
    }
    state.counters["records/s"] = benchmark::Counter(double(g_records), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DbfScanFields(benchmark::State &state)
{
    for (auto _ : state) {
        TXBase db;
        db.setFilename(dbfPath());
        const auto t0 = std::chrono::steady_clock::now();
        db.Open();
        qsizetype chars = 0;
        for (db.GotoBOF(); !db.Eof(); db.GotoNext())
            for (const QString &name : kNames)
                chars += db.GetFieldByName(name).size();
        db.Close();
        // The sum of the text lengths is used nowhere else; this keeps the compiler from dropping
        // the work that produced it.
        benchmark::DoNotOptimize(chars);
        record("scan+fields", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["records/s"] = benchmark::Counter(double(g_records), benchmark::Counter::kIsIterationInvariantRate);
}

// The same scan as a reader of numbers and raw text does it: field numbers looked up
// once, numbers read as numbers, text as the bytes the record holds.
void BM_DbfScanFieldsRaw(benchmark::State &state)
{
    for (auto _ : state) {
        TXBase db;
        db.setFilename(dbfPath());
        const auto t0 = std::chrono::steady_clock::now();
        db.Open();
        int numbers[10];
        bool numeric[10];
        for (int i = 0; i < 10; ++i) {
            numbers[i] = db.GetFieldNumberFromName(kNames[i]);
            // With kFields this is true for ZNESEK, KOLICINA and STEVILO; the date and the logical
            // field are read as raw bytes like the text fields.
            numeric[i] = db.GetFieldType(numbers[i]) == tavo::dbf::TFieldType::xbfNumber;
        }
        double sum = 0;
        qsizetype bytes = 0;
        for (db.GotoBOF(); !db.Eof(); db.GotoNext())
            for (int i = 0; i < 10; ++i)
                if (numeric[i])
                    sum += db.GetFieldNumByNumber(numbers[i]);
                else
                    bytes += db.GetFieldRaw(numbers[i]).size();
        db.Close();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(bytes);
        record("scan+raw fields", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["records/s"] = benchmark::Counter(double(g_records), benchmark::Counter::kIsIterationInvariantRate);
}

// The floor of the header rule: per record, one positioned write of the records and one of
// the header, nothing else (what an append must at least cost).
void BM_TwoWritesFloor(benchmark::State &state)
{
    // 106 is the record length that kFields gives: one deletion byte plus 20+30+12+10+8+1+5+8+10+1
    // = 105. The header is 32 bytes, ten descriptors of 32 and one terminator, 353 in all. Both
    // must be changed by hand when kFields changes.
    const qint64 len = 106, headerLen = 32 * 11 + 1;
    std::vector<char> records(size_t(2 * len), ' ');
    std::vector<char> header(32, 0);
    for (auto _ : state) {
        const int fd = ::open(QFile::encodeName(plainPath()).constData(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        const auto t0 = std::chrono::steady_clock::now();
        for (long long i = 0; i < g_records; ++i) {
            // From the second record on, a write covers the previous record and the new one, the
            // way AppendBlank joins a held-back record with the blank one. For i = 5 that is 212
            // bytes at 353 + 4 * 106 = 777.
            const qint64 at = headerLen + (i == 0 ? 0 : (i - 1) * len);
            const ssize_t n = i == 0 ? len : 2 * len;
            if (::pwrite(fd, records.data(), size_t(n), at) != n || ::pwrite(fd, header.data(), 32, 0) != 32)
                state.SkipWithError("write failed");
        }
        ::close(fd);
        record("two writes", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["records/s"] = benchmark::Counter(double(g_records), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlainWrite(benchmark::State &state)
{
    // Taken from the DBF file that BM_DbfAppend left behind. Without that file the size is 0 and
    // the loop below writes nothing.
    const qint64 size = dbfSize();
    std::vector<char> buf(64 * 1024, 'x');
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int fd = ::open(QFile::encodeName(plainPath()).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (qint64 done = 0; done < size;) {
            // The last block is cut to what is left, so the plain file gets exactly the size of
            // the DBF file.
            const qint64 n = std::min<qint64>(qint64(buf.size()), size - done);
            if (::write(fd, buf.data(), size_t(n)) != n)
                state.SkipWithError("write failed");
            done += n;
        }
        ::close(fd);
        record("plain write", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["bytes"] = double(size);
}

void BM_PlainRead(benchmark::State &state)
{
    // Reads the file that BM_PlainWrite left, in blocks of the same 64 KB, until read returns 0 at
    // the end.
    std::vector<char> buf(64 * 1024);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int fd = ::open(QFile::encodeName(plainPath()).constData(), O_RDONLY);
        qint64 total = 0;
        for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;)
            total += n;
        ::close(fd);
        benchmark::DoNotOptimize(total);
        record("plain read", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

} // namespace

// Benchmarks run in the order they are registered, and the order matters: the append makes the
// file that the scans read and whose size the plain write copies, and the plain write leaves the
// file for the plain read. BM_TwoWritesFloor uses the plain file too, but the plain write
// truncates it first.
BENCHMARK(BM_DbfAppend)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwoWritesFloor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DbfScanMoves)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DbfScanFields)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DbfScanFieldsRaw)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        // The two options of this program are taken out here, and the other arguments, the program
        // name included, go on to the library. 10 and 6 are the lengths of the prefixes.
        if (std::strncmp(argv[i], "--records=", 10) == 0)
            g_records = std::atoll(argv[i] + 10);
        else if (std::strncmp(argv[i], "--dir=", 6) == 0)
            g_dir = QString::fromLocal8Bit(argv[i] + 6);
        else
            rest.push_back(argv[i]);
    }
    // Lives until main returns and then removes its folder; its path is used only when no --dir
    // was given.
    QTemporaryDir tmp;
    if (g_dir.isEmpty())
        g_dir = tmp.path();
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter can leave some of these out. The names are asked with count because
    // operator[] would insert a 0 and the ratios would divide by it.
    if (g_seconds.count("append") && g_seconds.count("plain write") && g_seconds.count("scan")
        && g_seconds.count("plain read")) {
        std::printf("\nrecords: %lld, file: %lld bytes\n", g_records, static_cast<long long>(dbfSize()));
        std::printf("append   %10.0f records/s  ratio to plain write: %.1f\n", g_records / g_seconds["append"],
                    g_seconds["append"] / g_seconds["plain write"]);
        std::printf("scan     %10.0f records/s  ratio to plain read:  %.2f\n", g_records / g_seconds["scan"],
                    g_seconds["scan"] / g_seconds["plain read"]);
        if (g_seconds.count("scan+fields"))
            std::printf("scan reading all 10 fields %.0f records/s  ratio to plain read:  %.2f\n",
                        g_records / g_seconds["scan+fields"], g_seconds["scan+fields"] / g_seconds["plain read"]);
        if (g_seconds.count("scan+raw fields"))
            std::printf("scan reading all 10 fields raw or as numbers %.0f records/s  ratio to plain read:  %.2f\n",
                        g_records / g_seconds["scan+raw fields"], g_seconds["scan+raw fields"] / g_seconds["plain read"]);
    }
    // Removed by name, since a folder given with --dir outlives tmp. This comes after the summary,
    // which still asks for the file size.
    QFile::remove(dbfPath());
    QFile::remove(plainPath());
    return 0;
}
