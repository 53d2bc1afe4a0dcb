// The cost of tavo_ora's executor hooks: 20,000 one-row statements through raw libpq against
// the instance in TAVO_STANDIN_DIR (tavo_ora preloaded) and against one in
// TAVO_STANDIN_PLAIN_DIR made without the module (TAVO_ORA_SQL=/nonexistent tavo-standin init
// and start), in the same run. Run by hand.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

// One benchmark iteration runs this many statements, so the reported time is that of the whole
// batch: 50 ms would be 2.5 microseconds a statement.
constexpr int kStatements = 20000;

// Splits each line at its first '=', so a value may contain further ones. A line without '=' is
// skipped, and a file that cannot be opened gives an empty map.
std::map<std::string, std::string> readEnv(const std::string &dir)
{
    std::map<std::string, std::string> env;
    std::ifstream f(dir + "/standin.env");
    for (std::string line; std::getline(f, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return env;
}

// Returns null both when the variable is unset and when the log-on fails. Otherwise the caller
// owns the connection and must end it with PQfinish.
PGconn *connect(const char *variable)
{
    const char *dir = std::getenv(variable);
    if (!dir)
        return nullptr;
    auto env = readEnv(dir);
    const std::string conninfo = "host=" + std::string(dir) + " port=" + env["PGPORT"] + " user=" + env["PGUSER"] +
                                 " password=" + env["PGPASSWORD"] + " dbname=postgres";
    PGconn *c = PQconnectdb(conninfo.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        // libpq hands back an object even for a failed connection, and it has to be freed too.
        PQfinish(c);
        return nullptr;
    }
    // A temporary table belongs to this session and goes with it, so nothing is left behind in the
    // instance.
    PQclear(PQexec(c, "CREATE TEMP TABLE t AS SELECT g AS id, md5(g::text) AS v FROM generate_series(1, 1000) g"));
    PQclear(PQexec(c, "CREATE INDEX ON t (id)"));
    PQclear(PQexec(c, "ANALYZE t"));
    PQclear(PQprepare(c, "one", "SELECT v FROM t WHERE id = $1", 1, nullptr));
    return c;
}

void oneRowStatements(benchmark::State &state, const char *variable)
{
    PGconn *c = connect(variable);
    if (!c) {
        state.SkipWithError("instance not reachable");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kStatements; ++i) {
            // Walks the ids 1 to 1000 and starts over: i = 999 asks for 1000, i = 1000 for 1
            // again. Each one exists, so one row is the right answer.
            const std::string id = std::to_string(i % 1000 + 1);
            const char *values[1] = {id.c_str()};
            PGresult *r = PQexecPrepared(c, "one", 1, values, nullptr, nullptr, 0);
            if (PQntuples(r) != 1)
                state.SkipWithError("no row");
            PQclear(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * kStatements);
    PQfinish(c);
}

void WithTavoOra(benchmark::State &state) { oneRowStatements(state, "TAVO_STANDIN_DIR"); }
void WithoutTavoOra(benchmark::State &state) { oneRowStatements(state, "TAVO_STANDIN_PLAIN_DIR"); }

} // namespace

BENCHMARK(WithoutTavoOra)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(WithTavoOra)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
