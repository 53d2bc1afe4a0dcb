// The trace form's search for a process's file over 500 traces of 2 MB, against reading the
// first 4 KB of each (the goal: under 2 times). The files are made here, each with Oracle's
// header naming its process; the searched process has none, so every file is looked at and
// none is loaded. Run by hand (QT_QPA_PLATFORM=offscreen without a display); no instance needed.
#include "monitor/frame/monitorcontext.h"
#include "monitor/sqlmonitor/tkprof.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace tavo;

namespace {

std::unique_ptr<QTemporaryDir> dir;
std::unique_ptr<monitor::MonitorContext> ctx;
std::unique_ptr<monitor::TfmTrace> form;

void makeTraces()
{
    dir = std::make_unique<QTemporaryDir>();
    const QByteArray filler = QByteArray(1023, 'x') + '\n';
    for (int i = 0; i < 500; ++i) {
        QFile f(dir->filePath(QStringLiteral("tavo_ora_%1.trc").arg(10000 + i)));
        f.open(QIODevice::WriteOnly);
        f.write("Dump file /u01/udump/tavo_ora_" + QByteArray::number(10000 + i)
                + ".trc\nOracle Database 10g Enterprise Edition Release 10.2.0.1.0 - Production\n"
                  "Instance name: tavo\nOracle process number: 12\nUnix process pid: "
                + QByteArray::number(10000 + i) + ", image: postgres@h\n\n");
        for (int k = 0; k < 2048; ++k)
            f.write(filler);
    }
}

void Read4KOfEach(benchmark::State &state)
{
    char buf[4096];
    for (auto _ : state) {
        size_t bytes = 0;
        for (const QString &name : QDir(dir->path()).entryList({QStringLiteral("*.trc")}, QDir::Files)) {
            QFile f(dir->filePath(name));
            if (f.open(QIODevice::ReadOnly))
                bytes += size_t(f.read(buf, sizeof buf));
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void FormSearch(benchmark::State &state)
{
    for (auto _ : state) {
        form->cbAll->setChecked(false);
        form->tracePid = QStringLiteral("999999");
        form->FormActivate();
    }
    if (!form->cbAll->isChecked())
        state.SkipWithError("the search took a file");
}

BENCHMARK(Read4KOfEach)->Unit(benchmark::kMillisecond);
BENCHMARK(FormSearch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    makeTraces();
    ctx = std::make_unique<monitor::MonitorContext>();
    ctx->currTraceDir = dir->path();
    form = std::make_unique<monitor::TfmTrace>(*ctx);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    form.reset();
    ctx.reset();
    dir.reset();
    return 0;
}
