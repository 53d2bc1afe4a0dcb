// Our tkprof program on a trace of about 200 MB, against a plain buffered read of the same
// file in the same run (the goal: under 4 times the read). The trace is made here in the
// layout the server module writes: 2,000 statements of 80 to 300 characters, each run many
// times with its parse, execute, two fetches and two plan lines. Run by hand:
//   bench_tkprof [--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true]
// With BENCH_TKPROF_BEFORE naming another tkprof program (an earlier build), its runs are
// added as *_Before, for a before/after comparison in the same run.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare this; posix_spawn below hands it to the child as its
// environment.
extern char **environ;

namespace {

// These three are set by makeTrace before the benchmarks run, and then only read by them; main
// removes the files at the end.
std::string dir;
std::string trace;
long long traceBytes = 0;

void makeTrace()
{
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/bench_tkprof.XXXXXX";
    dir = mkdtemp(tmpl);
    trace = dir + "/tavo_ora_4242.trc";
    FILE *f = std::fopen(trace.c_str(), "w");
    std::fputs("Dump file /i/udump/tavo_ora_4242.trc\nOracle Database 10g Enterprise Edition Release 10.2.0.1.0 - "
               "Production\nInstance name: tavo\nUnix process pid: 4242, image: postgres@h\n\n"
               "*** SESSION ID:(4242.7) 2026-12-18 02:00:00.000\n\n",
               f);
    std::vector<std::string> texts;
    // The column number makes each text different; the padding runs from 0 to 219 blanks and then
    // starts again, so i = 219 adds 219 and i = 220 none.
    for (int i = 0; i < 2000; ++i) {
        std::string t = "select a.col" + std::to_string(i) + ", b.name from darv.table_" + std::to_string(i % 97)
                        + " a join darv.murq_users b on b.user__id = a.user__id where a.id > $1";
        t += std::string(size_t(i % 220), ' ') + " order by 1";
        texts.push_back(t);
    }
    long long tim = 1797560000000000LL;
    // A fixed seed gives the same sequence, and so the same trace content, in each run. The
    // arithmetic is unsigned, where overflow wraps around by definition.
    unsigned seed = 7;
    // The size is tested before a block is written, so the file ends a little past 209,715,200
    // bytes with its last block complete.
    while (std::ftell(f) < 200LL * 1024 * 1024) {
        seed = seed * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after short cycles, so the text and the
        // cursor number are taken from higher ones.
        const std::string &t = texts[(seed >> 8) % texts.size()];
        const int cur = 1 + int((seed >> 4) % 5);
        tim += 137;
        std::fprintf(f, "PARSING IN CURSOR #%d len=%zu dep=%d uid=18478 oct=3 lid=18478 tim=%lld hv=%u ad='9%07X'\n%s\nEND OF STMT\n",
                     cur, t.size(), int(seed % 3 == 0), tim, seed, seed & 0x0FFFFFFFu, t.c_str());
        // The multiplier and the increment are both odd, so the lowest bit of seed flips each
        // round and mis goes 0, 1, 0, 1.
        std::fprintf(f, "PARSE #%d:c=%u,e=%u,p=0,cr=%u,cu=0,mis=%u,r=0,dep=0,og=1,tim=%lld\n", cur, seed % 300,
                     seed % 310, seed % 40, seed % 2, tim);
        std::fprintf(f, "EXEC #%d:c=%u,e=%u,p=0,cr=0,cu=0,mis=0,r=0,dep=0,og=1,tim=%lld\n", cur, seed % 50, seed % 55, tim);
        for (int k = 0; k < 2; ++k)
            std::fprintf(f, "FETCH #%d:c=%u,e=%u,p=%u,cr=%u,cu=0,mis=0,r=%u,dep=0,og=1,tim=%lld\n", cur, seed % 90,
                         seed % 95, seed % 4, seed % 60, seed % 100, tim);
        // The two plan lines form a tree: id 1 has pid 0 and is the root, id 2 names it as its
        // parent through pid=1.
        std::fprintf(f, "STAT #%d id=1 cnt=%u pid=0 pos=1 obj=0 op='SORT ORDER BY (cr=%u pr=0 pw=0 time=%u us)'\n", cur,
                     seed % 100, seed % 60, seed % 80);
        std::fprintf(f, "STAT #%d id=2 cnt=%u pid=1 pos=1 obj=18496 op='TABLE ACCESS FULL MURQ_USERS (cr=%u pr=0 pw=0 time=%u us)'\n",
                     cur, seed % 100, seed % 60, seed % 70);
        if (seed % 11 == 0)
            std::fputs("XCTEND rlbk=0, rd_only=1\n", f);
    }
    // The size really written, not the target, is what the benchmarks use for their throughput.
    traceBytes = std::ftell(f);
    std::fclose(f);
}

void PlainBufferedRead(benchmark::State &state)
{
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        FILE *f = std::fopen(trace.c_str(), "rb");
        size_t n, total = 0, lines = 0;
        while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
            total += n;
            // One byte of each chunk is looked at, so this counts chunks that end in a newline.
            // Scanning for lines would add work to what is meant as the cost of reading.
            lines += buf[n - 1] == '\n';
        }
        std::fclose(f);
        benchmark::DoNotOptimize(total + lines);
    }
    state.SetBytesProcessed(state.iterations() * traceBytes);
}

// Each iteration starts the program as a child process and waits for it, so process start and
// report writing are in the wall time. The benchmark's CPU column covers this process, not the
// child.
void Run(const char *program, const std::vector<std::string> &extra, benchmark::State &state)
{
    const std::string out = dir + "/report.prf";
    for (auto _ : state) {
        // argv points into these strings, so the list must be complete before the pointers are
        // taken: a later insert could move the strings.
        std::vector<std::string> args{program, trace, out};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid;
        // posix_spawn returns the error number itself, and takes program as a path without
        // searching PATH.
        if (posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("tkprof did not start");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal has no exit code and counts as failed as well.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("tkprof failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * traceBytes);
}

// The arguments reach the program without a shell, so the parentheses need no quoting.
const std::vector<std::string> kSortedPrinted{"sort=(PRSCPU,EXECPU,FCHCPU)", "print=25", "sys=no"};

void Tkprof(benchmark::State &state) { Run(TKPROF_FILE, {}, state); }
void TkprofSortedPrinted(benchmark::State &state) { Run(TKPROF_FILE, kSortedPrinted, state); }

BENCHMARK(PlainBufferedRead)->Unit(benchmark::kMillisecond);
BENCHMARK(Tkprof)->Unit(benchmark::kMillisecond);
BENCHMARK(TkprofSortedPrinted)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The trace must exist before the benchmarks run, since they take its path and size from the
    // globals.
    makeTrace();
    if (const char *before = std::getenv("BENCH_TKPROF_BEFORE")) {
        benchmark::RegisterBenchmark("Tkprof_Before", [before](benchmark::State &state) { Run(before, {}, state); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("TkprofSortedPrinted_Before",
                                     [before](benchmark::State &state) { Run(before, kSortedPrinted, state); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // rmdir removes an empty directory only, so both files go first. The report may be missing
    // when a filter left just the plain read; the result of remove is not looked at.
    std::remove((dir + "/report.prf").c_str());
    std::remove(trace.c_str());
    rmdir(dir.c_str());
    return 0;
}
