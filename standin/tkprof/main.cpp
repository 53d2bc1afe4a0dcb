// tkprof for the stand-in's trace files, with Oracle's command form:
//   tkprof tracefile outputfile [explain=user/password@alias] [sort=(key,...)|sort=key]
//          [print=n] [aggregate=yes|no] [sys=yes|no] [record=file]
// Exit 0 on success; 1 for a bad command line, 2 for a trace file it cannot read, 3 for an
// output or record file it cannot write.
#include "tkprof.h"
#include "explain.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

using namespace tavo;

namespace {

// Printed after the error for a bad command line. The sort names must match kSortKeys in
// tkprof.cpp, which decides what is accepted.
const char *const kUsage =
    "Usage: tkprof tracefile outputfile [explain= ] [sort= ] [print= ] [aggregate= ] [sys= ] [record= ]\n"
    "  explain=user/password@connectstring\n"
    "  print=integer    List only the first 'integer' SQL statements.\n"
    "  aggregate=yes|no\n"
    "  sys=no           TKPROF does not list SQL statements run as user SYS.\n"
    "  record=filename  Record non-recursive statements found in the trace file.\n"
    "  sort=option      Set of zero or more of the following sort options:\n"
    "    prscnt  prscpu  prsela  prsdsk  prsqry  prscu  prsmis\n"
    "    execnt  execpu  exeela  exedsk  exeqry  execu  exerow  exemis\n"
    "    fchcnt  fchcpu  fchela  fchdsk  fchqry  fchcu  fchrow\n";

// The explain module beside the program (explain.h), loaded when explain= is given.
struct Explain {
    // decltype takes the types from explain.h without referring to the functions themselves, so
    // the program links without the module, yet a changed signature there changes these pointers
    // too.
    decltype(&tavo_tkprof_explain_logon) logon = nullptr;
    decltype(&tavo_tkprof_explain_plan) plan = nullptr;
    decltype(&tavo_tkprof_explain_end) end = nullptr;
    // Set only after load() succeeded, so a session that is not null means all three pointers are
    // usable.
    tkprof::ExplainSession *session = nullptr;

    ~Explain()
    {
        if (session)
            end(session);
    }

    bool load(std::string *error)
    {
        char self[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
        // readlink adds no terminating NUL and cuts a long path without an error, so a result that
        // fills the buffer is refused as possibly incomplete.
        if (n <= 0 || size_t(n) >= sizeof self) {
            *error = "the program's folder is not known";
            return false;
        }
        std::string path(self, size_t(n));
        // Keeps the folder with its slash: /opt/bin/tkprof becomes /opt/bin/, then
        // /opt/bin/tkprof_explain.so. With a slash in the name, dlopen does not search the library
        // path.
        path.erase(path.rfind('/') + 1);
        path += "tkprof_explain.so";
        // RTLD_NOW resolves the module's symbols here, so a missing one fails the load rather than
        // ending the program halfway through the report.
        void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module) {
            logon = reinterpret_cast<decltype(logon)>(dlsym(module, "tavo_tkprof_explain_logon"));
            plan = reinterpret_cast<decltype(plan)>(dlsym(module, "tavo_tkprof_explain_plan"));
            end = reinterpret_cast<decltype(end)>(dlsym(module, "tavo_tkprof_explain_end"));
        }
        // After a failed dlopen all three are still null, so this one check covers a missing
        // module and a missing function.
        if (!logon || !plan || !end) {
            const char *why = dlerror();
            *error = why ? why : "cannot load " + path;
            return false;
        }
        return true;
    }
};

bool writeFile(const std::string &path, const std::string &text)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It comes first
    // in the condition so that the file is closed after a short write too.
    return std::fclose(f) == 0 && written;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        // Copied before the blanking, which overwrites argv in place.
        args.emplace_back(argv[i]);
        // Others can read the process list: the password leaves it at once.
        tkprof::blankPassword(argv[i]);
    }
    tkprof::Options o;
    std::string error;
    if (!tkprof::parseArguments(args, &o, &error)) {
        std::fprintf(stderr, "tkprof: %s\n%s", error.c_str(), kUsage);
        return 1;
    }
    tkprof::Trace trace;
    if (!tkprof::readTrace(o.traceFile, o.aggregate, !o.recordFile.empty(), &trace, &error)) {
        std::fprintf(stderr, "tkprof: %s\n", error.c_str());
        return 2;
    }
    std::string note;
    // Declared before the explainer that refers to it and kept until main returns, since report()
    // asks for plans while it runs.
    Explain ex;
    // A failed load or log-on does not stop the run: its note goes into the report's heading, the
    // plans are left out and the exit code is unaffected.
    if (o.explain) {
        if (ex.load(&error))
            ex.session = ex.logon(&o, &note);
        else
            note = "explain module not loaded: " + error + "\nEXPLAIN PLAN option disabled.\n";
    }
    // The password is needed no longer.
    std::fill(o.explainPassword.begin(), o.explainPassword.end(), '\0');
    // Left empty without a session; report() tests for that and skips the plans.
    tkprof::Explainer explain;
    if (ex.session)
        explain = [&](const tkprof::Statement &s) {
            std::vector<std::string> plan;
            ex.plan(ex.session, &s, &plan);
            return plan;
        };
    if (!writeFile(o.outputFile, tkprof::report(trace, o, note, explain))) {
        std::fprintf(stderr, "tkprof: could not write output file %s\n", o.outputFile.c_str());
        return 3;
    }
    // Written after the report, so a failure here still leaves the finished report in place.
    if (!o.recordFile.empty()) {
        std::string record;
        for (const std::string &s : trace.record)
            record += s + ";\n";
        if (!writeFile(o.recordFile, record)) {
            std::fprintf(stderr, "tkprof: could not write record file %s\n", o.recordFile.c_str());
            return 3;
        }
    }
    return 0;
}
