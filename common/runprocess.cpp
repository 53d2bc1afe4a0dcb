/*
 * Runs a command line as a child process and turns its outcome into a return code or an Exception.
 * RunProcessAndWait splits the text, starts the child on the caller's own input and output, and
 * sits in a local event loop that the child's end or a failed start quits; startError words the
 * failure for the program at hand.
 */
#include "common/runprocess.h"

#include "common/exceptions.h"
#include "common/hostprogram.h"

#include <QEventLoop>
#include <QProcess>

#include <unistd.h>

namespace tavo::common {

namespace {

Exception startError(const QString &commandLine)
{
    if (hostProgram() == Program::Workbench)
        return Exception(QStringLiteral("Ne morem štartati procesa. ") + QStringLiteral("\n\n") + commandLine);
    return Exception(QStringLiteral("Ne morem štartati procesa."));
}

} // namespace

int RunProcessAndWait(const QString &commandLine)
{
    QStringList args = QProcess::splitCommand(commandLine);
    if (args.isEmpty())
        throw startError(commandLine);
    // Taking the program off the list leaves just its arguments: "tkprof a.trc b.prf" gives
    // program "tkprof" and two arguments.
    const QString program = args.takeFirst();

    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    // Runs in the child before the program is loaded. In its own group the child does not get a
    // Ctrl+C typed for the parent's group.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });

    QEventLoop loop;
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });
    process.start(program, args);
    // The end is told by the process's finished signal, never by an exit code
    // that could also mean "still running", so every code (259 too) is a real one.
    if (!failedToStart && process.state() != QProcess::NotRunning)
        loop.exec();
    if (failedToStart)
        throw startError(commandLine);
    if (process.exitStatus() == QProcess::CrashExit)
        throw Exception(QStringLiteral("Dostop do procesa onemogočen."));
    return process.exitCode();
}

} // namespace tavo::common
