// libFuzzer target for our tkprof's trace-file reader and its report: the
// input is a trace file, read with and without aggregation and recording and
// reported sorted and printed as the command line may ask.
#include "standin/tkprof/tkprof.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace tavo::tkprof;

namespace {

const std::string &traceFile()
{
    static const std::string path = [] {
        const std::string p = "/dev/shm/tavo_fuzz_trc_" + std::to_string(::getpid()) + ".trc";
        std::atexit([] { std::remove(("/dev/shm/tavo_fuzz_trc_" + std::to_string(::getpid()) + ".trc").c_str()); });
        return p;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(traceFile().c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const bool variant = size > 0 && (data[size - 1] & 1);

    Options o;
    std::string error;
    if (!parseArguments({traceFile(), "out.prf", variant ? "sort=(exeela,fchrow,prscnt)" : "sort=prsela",
                         variant ? "print=3" : "aggregate=no", variant ? "sys=no" : "record=rec.sql"},
                        &o, &error))
        std::abort();
    Trace trace;
    if (!readTrace(o.traceFile, o.aggregate, !o.recordFile.empty(), &trace, &error))
        std::abort();
    const std::string text = report(trace, o, std::string(), Explainer());
    if (text.empty())
        std::abort();
    return 0;
}
