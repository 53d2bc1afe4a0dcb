#include "common/runprocess.h"

#include "common/exceptions.h"
#include "common/hostprogram.h"

#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavo::common;

namespace {

class RunProcessTest : public ::testing::Test
{
protected:
    void TearDown() override { setHostProgram(Program::Workbench); }
    static QString messageOf(const QString &commandLine)
    {
        try {
            RunProcessAndWait(commandLine);
        } catch (const Exception &e) {
            return e.message();
        }
        return QStringLiteral("(no exception)");
    }
};

TEST_F(RunProcessTest, ExitCodesComeBack)
{
    EXPECT_EQ(RunProcessAndWait("true"), 0);
    EXPECT_EQ(RunProcessAndWait("sh -c \"exit 3\""), 3);
    EXPECT_EQ(RunProcessAndWait("sh -c \"exit 255\""), 255);
    // Quoting as the command lines of the old platform: double quotes only.
    EXPECT_EQ(RunProcessAndWait("sh -c \"case $0 in *' '*) exit 5;; esac; exit 1\" \"a b\""), 5);
}

TEST_F(RunProcessTest, AProgramThatCannotStartRaisesTheStartError)
{
    setHostProgram(Program::Workbench);
    EXPECT_EQ(messageOf("/nonexistent/imp80 file=x.dmp"),
              QStringLiteral("Ne morem štartati procesa. \n\n/nonexistent/imp80 file=x.dmp"));
    EXPECT_EQ(messageOf(""), QStringLiteral("Ne morem štartati procesa. \n\n"));
    setHostProgram(Program::Monitor);
    EXPECT_EQ(messageOf("/nonexistent/tkprof80 a b"), QStringLiteral("Ne morem štartati procesa."));
}

TEST_F(RunProcessTest, AKilledProgramRaisesTheAccessError)
{
    EXPECT_EQ(messageOf("sh -c \"kill -9 $$\""), QStringLiteral("Dostop do procesa onemogočen."));
    EXPECT_EQ(messageOf("sh -c \"kill -TERM $$\""), QStringLiteral("Dostop do procesa onemogočen."));
}

TEST_F(RunProcessTest, TheEventLoopRunsWhileWaiting)
{
    // The program waits on a pipe that only a timer of ours opens, after it
    // has fired three times: the call can return only if timers keep firing.
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.path() + "/go");
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks < 3)
            return;
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return; // the program has not opened its end yet
        [[maybe_unused]] const auto n = ::write(fd, "x\n", 2);
        ::close(fd);
        timer.stop();
    });
    timer.start();
    EXPECT_EQ(RunProcessAndWait("sh -c \"read line < $0; exit 4\" " + QString::fromLocal8Bit(fifo)), 4);
    EXPECT_GE(ticks, 3);
}

} // namespace
