// Calls that end from outside: BreakExecution from another thread, a session killed
// by the server, a connection that drops.
#include "oracle_fixture.h"

#include <QElapsedTimer>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <atomic>
#include <future>
#include <thread>
#include <unistd.h>

using namespace tavo::ora;
using tavo::test::OracleTest;
using tavo::test::StandinDatabase;

namespace {

// A call is held up in pg_sleep on a second thread, waitActive polls until the server reports it
// running, and the test thread then breaks it or kills its session. A break or kill that came too
// early would test something else, so this order matters. The dropped connection needs no second
// thread of the test's own: the session logs on through Relay, whose cut() closes the sockets
// between two calls.
class Interrupts : public OracleTest {
protected:
    // Waits until the server runs a statement for the session (no signal exists for that).
    bool waitActive(int sid)
    {
        // A thousand rounds with 10 ms between them: the wait gives up after some ten seconds, and
        // the caller's ASSERT_TRUE ends the test.
        for (int i = 0; i < 1000; ++i) {
            // Asked over a connection of its own, because the session's is taken by the call being
            // waited for. The session's id is the server's process id.
            const QString st = superValue(QStringLiteral("select state from pg_stat_activity where pid = %1").arg(sid));
            if (st == "active")
                return true;
            QThread::msleep(10);
        }
        return false;
    }
};

TEST_F(Interrupts, BreakExecutionCancelsOnlyTheRunningCall)
{
    auto s = logon();
    // Two queries on one session, to show that a query's break reaches its own call and not its
    // neighbour's.
    TOracleQuery longQuery, other;
    longQuery.SetSession(s.get());
    other.SetSession(s.get());
    longQuery.SetSQL("select pg_sleep(60) from dual");
    other.SetSQL("select 1 from dual");

    QElapsedTimer clock;
    // Gives the error's number, or 0 if the sleep runs to its end.
    auto outcome = std::async(std::launch::async, [&] {
        try {
            longQuery.Execute();
        } catch (const EOracleError &e) {
            return e.ErrorCode();
        }
        return 0;
    });
    // A break before the statement runs would find nothing to cancel, and the sleep would then
    // last its full minute.
    ASSERT_TRUE(waitActive(s->SessionId()));
    // The session's state is readable while the call runs (were it not, the query would
    // run its full minute and succeed).
    EXPECT_TRUE(s->Connected());
    EXPECT_FALSE(s->InTransaction());
    EXPECT_FALSE(s->NlsDateFormat().isEmpty());
    // Another component on the same session cancels nothing of this call.
    other.BreakExecution();
    // Looks without waiting: the call is still running after the other query's break.
    EXPECT_EQ(outcome.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    // Started here so that the figure below measures the cancelling alone.
    clock.start();
    longQuery.BreakExecution();
    EXPECT_EQ(outcome.get(), 1013);
    std::cout << "[ figures  ] cancelled after " << clock.elapsed() << " ms\n";
    // A cancel has no place in the statement's text, so no line is given.
    EXPECT_EQ(longQuery.ErrorLine(), 0);
    // The session goes on, and a cancelled statement in a transaction undoes only itself.
    exec(*s, "create table t_brk (x number)");
    exec(*s, "insert into t_brk values (1)");
    auto second = std::async(std::launch::async, [&] {
        return oraCode([&] { exec(*s, "insert into t_brk select 2 from dual where pg_sleep(60) is not null"); });
    });
    ASSERT_TRUE(waitActive(s->SessionId()));
    // Through the session this time, not through a query: it reaches the call although the query
    // object is hidden inside exec.
    s->BreakExecution();
    EXPECT_EQ(second.get(), 1013);
    // The first insert is still pending; the commit below then leaves one row, not two.
    EXPECT_TRUE(s->InTransaction());
    s->Commit();
    EXPECT_EQ(value(*s, "select count(*) from t_brk"), "1");
    // With no call running, a break is a no-op.
    s->BreakExecution();
    EXPECT_EQ(value(*s, "select 2 from dual"), "2");
}

TEST_F(Interrupts, KilledSessionReports00028ThenNotConnected)
{
    auto s = logon();
    exec(*s, "create table t_kill (x number)");
    exec(*s, "insert into t_kill values (1)");
    // The second argument makes the server wait up to 10000 ms for the process to end, so "t"
    // means it is gone and the next call meets a dead connection.
    ASSERT_EQ(superValue(QStringLiteral("select pg_terminate_backend(%1, 10000)").arg(s->SessionId())), "t");
    EOracleError e(0, QString());
    // The first call after the kill reports the kill itself. From then on the session counts as
    // not connected, and later calls get 3114.
    EXPECT_EQ(oraCode([&] { exec(*s, "select 1 from dual"); }, &e), 28);
    EXPECT_EQ(e.Message(), "ORA-00028: your session has been killed");
    EXPECT_FALSE(s->Connected());
    EXPECT_FALSE(s->InTransaction());
    EXPECT_EQ(oraCode([&] { exec(*s, "select 1 from dual"); }), 3114);
    EXPECT_NO_THROW(s->LogOff());
    // The killed session's pending work is gone; log-on again works.
    auto t = logon();
    // The table is there because its DDL was committed; the inserted row was pending and is lost.
    EXPECT_EQ(value(*t, "select count(*) from t_kill"), "0");
    // Without arguments, the session logs on again with what it was given before.
    s->LogOn();
    EXPECT_TRUE(s->Connected());
}

TEST_F(Interrupts, SessionKilledDuringACallReports00028)
{
    auto s = logon();
    // Taken before the other thread starts to use the session.
    const int sid = s->SessionId();
    auto outcome = std::async(std::launch::async, [&] { return oraCode([&] { exec(*s, "select pg_sleep(60) from dual"); }); });
    ASSERT_TRUE(waitActive(sid));
    ASSERT_EQ(superValue(QStringLiteral("select pg_terminate_backend(%1, 10000)").arg(sid)), "t");
    // The waiting call itself must end with the kill's error, not the next one.
    EXPECT_EQ(outcome.get(), 28);
    EXPECT_FALSE(s->Connected());
}

// A TCP relay between the driver and the server that can be cut, as a network failure
// would cut it: the server sends no farewell.
class Relay {
public:
    explicit Relay(int serverPort) : serverPort_(serverPort)
    {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still 0 in the zeroed address, so the system picks a free one, and
        // getsockname reads back which.
        bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(listen_, 4);
        // Started last, when the listening socket and its port are ready for the loop.
        thread_ = std::thread([this] { loop(); });
    }
    ~Relay()
    {
        // The loop sees the flag within one poll, at most about 20 ms when idle. The listening
        // socket is closed after the join, as the loop polls it until then.
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    int port() const { return port_; }
    // Waits until the loop has closed the sockets and taken the flag back, so the connection is
    // already down when this returns.
    void cut() { cut_ = true; while (cut_) QThread::msleep(1); }

private:
    void loop()
    {
        // Client and server socket of each connection. Only the loop's thread touches the list, so
        // it needs no lock.
        std::vector<std::pair<int, int>> pairs;
        while (!stop_) {
            // Built anew each round: the listener is entry 0, and pair k has entries 2k + 1 and 2k
            // + 2.
            std::vector<pollfd> fds{{listen_, POLLIN, 0}};
            for (auto &p : pairs) {
                fds.push_back({p.first, POLLIN, 0});
                fds.push_back({p.second, POLLIN, 0});
            }
            poll(fds.data(), fds.size(), 20);
            if (cut_) {
                for (auto &p : pairs) {
                    shutdown(p.first, SHUT_RDWR);
                    ::close(p.first);
                    ::close(p.second);
                }
                pairs.clear();
                cut_ = false;
                // The entries in `fds` belong to sockets just closed; a new round builds the list
                // again.
                continue;
            }
            if (fds[0].revents & POLLIN) {
                const int client = accept(listen_, nullptr, nullptr);
                const int server = socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(uint16_t(serverPort_));
                ::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a);
                pairs.emplace_back(client, server);
                // The new pair has no entry in `fds` yet and is polled from the next round on.
                continue;
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                // Entries 3 and 4 both give 1, the second pair; the data then goes to the other
                // socket of that pair.
                const auto &p = pairs[(i - 1) / 2];
                const int from = fds[i].fd, to = from == p.first ? p.second : p.first;
                char buf[65536];
                const ssize_t n = read(from, buf, sizeof buf);
                if (n > 0)
                    (void)!write(to, buf, size_t(n));
            }
        }
        for (auto &p : pairs) {
            ::close(p.first);
            ::close(p.second);
        }
    }

    int serverPort_;
    int listen_ = -1;
    int port_ = 0;
    // Both flags are set by the test's thread and read by the loop's.
    std::atomic<bool> stop_{false};
    std::atomic<bool> cut_{false};
    std::thread thread_;
};

TEST_F(Interrupts, DroppedConnectionReports03113Then03114)
{
    // Declared before the session and so destroyed after it: the relay is still there when the
    // session goes.
    Relay relay(StandinDatabase::port());
    TOracleSession s;
    s.LogOn("DARV", StandinDatabase::password("DARV"),
            QStringLiteral("127.0.0.1:%1/%2").arg(relay.port()).arg(db.databaseName()));
    // Shows that calls pass through the relay, so that the failure below comes from the cut.
    EXPECT_EQ(value(s, "select 1 from dual"), "1");
    relay.cut();
    EOracleError e(0, QString());
    // The cut is noticed by the next call, which reports the lost connection once; after it the
    // session is simply not connected.
    EXPECT_EQ(oraCode([&] { exec(s, "select 1 from dual"); }, &e), 3113);
    EXPECT_EQ(e.Message(), "ORA-03113: end-of-file on communication channel");
    EXPECT_FALSE(s.Connected());
    // A commit on the lost session must be an error too, or the caller would believe its work was
    // saved.
    EXPECT_EQ(oraCode([&] { s.Commit(); }), 3114);
}

} // namespace
