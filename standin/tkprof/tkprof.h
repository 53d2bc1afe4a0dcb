#pragma once
// Our tkprof: reads a stand-in trace file (PARSING IN CURSOR, PARSE, EXEC, FETCH, STAT,
// XCTEND, as the server module writes them) and writes the report in Oracle tkprof's layout,
// with Oracle's options: sort, print, aggregate, sys, record and explain.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavo::tkprof {

struct Options {
    std::string traceFile;
    std::string outputFile;
    std::vector<std::string> sortKeys;   // upper case, each one of the 22
    long print = -1;                     // statements listed; -1: all
    bool aggregate = true;
    bool sys = true;
    std::string recordFile;              // empty: none
    bool explain = false;
    std::string explainUser, explainPassword, explainAlias;
};

// Parses the command line after the program name. False with a message for an unknown
// option, a sort key outside tkprof's, a bad value or missing file names.
bool parseArguments(const std::vector<std::string> &args, Options *options, std::string *error);

// Blanks the password of an "explain=user/password@alias" argument in place, so that the
// process list no longer shows it.
void blankPassword(char *argument);

struct Calls {
    int64_t count = 0, cpu = 0, elapsed = 0, disk = 0, query = 0, current = 0, rows = 0, misses = 0;
    void add(const Calls &o);
};

struct RowSource {
    int id = 0, parent = 0;
    int64_t rows = 0;
    std::string operation;
};

struct Statement {
    std::string text;
    int dep = 0;
    int uid = 0;
    uint32_t hv = 0;
    Calls parse, execute, fetch;
    std::vector<RowSource> rowSource;  // the last set of STAT lines
    int order = 0;                     // first appearance
};

struct Trace {
    std::vector<Statement> statements;
    std::vector<std::string> record;   // non-recursive statements in the order they were parsed
    int64_t lines = 0;
    int sessions = 0;
    int64_t userCalls = 0, internalCalls = 0;  // statements parsed, by depth
    int64_t firstTim = -1, lastTim = -1;
};

// Reads the trace; the non-recursive statements are kept in order only with record. False
// when it cannot be opened or read.
bool readTrace(const std::string &path, bool aggregate, bool record, Trace *trace, std::string *error);

// A statement's plan lines as "depth<TAB>operation" (explain=), or empty when it has none.
using Explainer = std::function<std::vector<std::string>(const Statement &)>;

// The report text.
std::string report(const Trace &trace, const Options &options, const std::string &explainNote,
                   const Explainer &explain);

// Sort value of a statement for one key (the sum over the keys orders the report).
int64_t sortValue(const Statement &s, const std::string &key);

} // namespace tavo::tkprof
