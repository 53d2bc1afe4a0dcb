// The alias list and connect strings, without a server.
#include "oracle/oracleerror.h"
#include "tests/oracle/qstring_print.h"
#include "oracle/tnsnames.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavo::ora;

namespace {

// Points TNS_ADMIN at a temporary directory, so that the alias list and the resolving of connect
// strings depend on the tnsnames.ora a test puts there and not on the machine's own. A test calls
// write() before it resolves anything; one that doesn't call it runs without a file. Refusals are
// compared by Oracle error number through codeOf().
class TnsAdmin : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        previous_ = qgetenv("TNS_ADMIN");
        qputenv("TNS_ADMIN", dir_.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("TNS_ADMIN", previous_); }
    void write(const QByteArray &text)
    {
        QFile f(dir_.path() + "/tnsnames.ora");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir dir_;
    QByteArray previous_;
};

// Returns the Oracle error number, or 0 when f throws nothing. Exceptions of other types pass
// through and fail the test.
int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EOracleError &e) {
        return e.ErrorCode();
    }
    return 0;
}

} // namespace

TEST_F(TnsAdmin, AliasesSortedWithoutCaseEachOnceBrokenEntrySkipped)
{
    // BROKEN leaves two parentheses open, so the reader has to find its way back at the next
    // entry. Alpha and alpha2 share one descriptor, NOSERVICE names neither a service nor a SID,
    // and ZETA repeats zeta in another case.
    write("# instances\n"
          "zeta = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h1)(PORT=1521))(CONNECT_DATA=(SERVICE_NAME=z)))\n"
          "BROKEN = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h2)(PORT=1521)\n"
          "  (CONNECT_DATA=(SERVICE_NAME=b))\n"
          "Alpha, alpha2 =\n"
          "  (DESCRIPTION =\n"
          "    (ADDRESS = (PROTOCOL = TCP)(HOST = h3)(PORT = 1600))  # comment\n"
          "    (CONNECT_DATA = (SID = ORCL))\n"
          "  )\n"
          "NOSERVICE = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h4)(PORT=1))(CONNECT_DATA=(SERVER=DEDICATED)))\n"
          "ZETA = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h5)(PORT=1521))(CONNECT_DATA=(SERVICE_NAME=z2)))\n"
          "beta = (DESCRIPTION=(ADDRESS=(PROTOCOL=IPC)(KEY=/tmp/sock))(CONNECT_DATA=(SERVICE_NAME=demo)))\n");
    EXPECT_EQ(OracleAliases(), QStringList({"Alpha", "alpha2", "beta", "zeta"}));

    // Lookup ignores case, and a SID is delivered in the same field as a service name.
    const ConnectTarget a = resolveConnectString("ALPHA");
    EXPECT_EQ(a.host, "h3");
    EXPECT_EQ(a.port, 1600);
    EXPECT_EQ(a.service, "ORCL");
    const ConnectTarget b = resolveConnectString("beta");
    // An IPC address has no host; its KEY is delivered in host and ipc tells the two apart.
    EXPECT_TRUE(b.ipc);
    EXPECT_EQ(b.host, "/tmp/sock");
    // The first entry of a name counts.
    EXPECT_EQ(resolveConnectString("Zeta").service, "z");
    EXPECT_EQ(codeOf([] { resolveConnectString("BROKEN"); }), 12154);
    EXPECT_EQ(codeOf([] { resolveConnectString("NOSERVICE"); }), 12154);
    EXPECT_EQ(codeOf([] { resolveConnectString("nosuch"); }), 12154);
}

TEST_F(TnsAdmin, NoFileGivesNoAliases)
{
    EXPECT_TRUE(OracleAliases().isEmpty());
    EXPECT_EQ(codeOf([] { resolveConnectString("X"); }), 12154);
}

TEST_F(TnsAdmin, EasyConnectDescriptorAndTwoTask)
{
    write("DEF = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=dh)(PORT=7))(CONNECT_DATA=(SERVICE_NAME=ds)))\n");
    // The second case has no port and gets Oracle's usual 1521. The third is a full descriptor,
    // which needs no entry in the file.
    struct Case {
        const char *text;
        const char *host;
        int port;
        const char *service;
    } cases[] = {
        {"db1:1522/orcl", "db1", 1522, "orcl"},
        {"//db2/svc", "db2", 1521, "svc"},
        {"(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=x)(PORT=9))(CONNECT_DATA=(SERVICE_NAME=y)))", "x", 9, "y"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const ConnectTarget t = resolveConnectString(c.text);
        EXPECT_EQ(t.host, c.host);
        EXPECT_EQ(t.port, c.port);
        EXPECT_EQ(t.service, c.service);
    }
    EXPECT_EQ(codeOf([] { resolveConnectString("(DESCRIPTION=(ADDRESS=(HOST=x)"); }), 12154);
    // 99999 is above 65535, the highest TCP port.
    EXPECT_EQ(codeOf([] { resolveConnectString("h:99999/s"); }), 12154);

    const QByteArray saved = qgetenv("TWO_TASK");
    // An empty connect string falls back to TWO_TASK, whose value is itself looked up as an alias.
    // Without it, a string of blanks gives 12162 and not 12154.
    qputenv("TWO_TASK", "def");
    EXPECT_EQ(resolveConnectString("").host, "dh");
    qunsetenv("TWO_TASK");
    EXPECT_EQ(codeOf([] { resolveConnectString("  "); }), 12162);
    if (!saved.isEmpty())
        qputenv("TWO_TASK", saved);
}
