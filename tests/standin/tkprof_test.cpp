// Our tkprof program on trace files laid out as the server module writes them: the report,
// its options, its exit codes and what it tolerates (the monitor's emptying, a cut record).
#include "standin/tkprof/tkprof.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Builds trace files from text, feeds them to the tkprof program as a child process and compares
// the report it writes. parsing() and call() each produce one record and sessionTrace() strings
// them into the session most tests share, so the figures expected in the reports follow from the
// arguments given there. run() returns the exit code and leaves the child's stderr in errors,
// which the next run overwrites. Where exact values or an in-memory buffer matter, the tests call
// the tavo::tkprof functions directly instead.
const char *const kHeader = "Dump file /i/udump/tavo_ora_12.trc\n"
                            "Oracle Database 10g Enterprise Edition Release 10.2.0.1.0 - Production\n"
                            "Instance name: tavo\n"
                            "Oracle process number: 3\n"
                            "Unix process pid: 12, image: postgres@h\n\n";

// The len= figure is the byte length of text, which tells a reader where the statement ends even
// if the text itself contains END OF STMT. hv and ad are the same for every statement built here,
// so statements that must be told apart have to differ in their text.
QByteArray parsing(int cursor, const QByteArray &text, int dep, int uid, qint64 tim)
{
    return "PARSING IN CURSOR #" + QByteArray::number(cursor) + " len=" + QByteArray::number(text.size()) + " dep="
           + QByteArray::number(dep) + " uid=" + QByteArray::number(uid) + " oct=3 lid=" + QByteArray::number(uid)
           + " tim=" + QByteArray::number(tim) + " hv=1234 ad='900004D2'\n" + text + "\nEND OF STMT\n";
}

// Elapsed is twice the cpu figure, and each call reads one block from disk, so the disk column of
// a report equals the number of calls. Note that dep comes before mis: call("PARSE", 1, 10, 0, 0,
// 0, 1) gives "PARSE #1:c=10,e=20,p=1,cr=0,cu=0,mis=1,r=0,dep=0,og=1,tim=2000000".
QByteArray call(const char *name, int cursor, int cpu, int rows, int cr, int dep = 0, int mis = 0)
{
    return QByteArray(name) + " #" + QByteArray::number(cursor) + ":c=" + QByteArray::number(cpu)
           + ",e=" + QByteArray::number(cpu * 2) + ",p=1,cr=" + QByteArray::number(cr) + ",cu=0,mis="
           + QByteArray::number(mis) + ",r=" + QByteArray::number(rows) + ",dep=" + QByteArray::number(dep)
           + ",og=1,tim=2000000\n";
}

// The line break is deliberate material for the tests: the report has to list the statement with
// its lines as written.
const QByteArray kQuery = "select username\nfrom darv.murq_users where user__id > $1";
const QByteArray kUpdate = "update darv.murq_users set userdef2 = userdef2 where user__id = 1";
const QByteArray kRecursive = "SELECT 1 FROM pg_catalog.pg_roles";

// A session that runs the query twice, with a recursive statement of SYS inside the first,
// then the update with a lot of CPU and rows.
QByteArray sessionTrace()
{
    QByteArray t = kHeader;
    t += "*** SESSION ID:(12.3) 2026-12-18 02:00:00.000\n\n";
    for (int i = 0; i < 2; ++i) {
        t += parsing(1, kQuery, 0, 16384, 1000000);
        // The last argument is 1 in the first round and 0 in the second, so the two parses add up
        // to one library cache miss.
        t += call("PARSE", 1, 10, 0, 0, 0, 1 - i);
        if (i == 0) {
            // Cursor 2 is parsed while cursor 1 is still in use, so the calls that follow must be
            // credited by cursor number and not to the statement parsed last.
            t += parsing(2, kRecursive, 1, 0, 1000005);
            t += call("PARSE", 2, 1, 0, 0, 1, 1);
            t += call("EXEC", 2, 1, 0, 0, 1);
            t += call("FETCH", 2, 1, 1, 2, 1);
            t += "STAT #2 id=1 cnt=1 pid=0 pos=1 obj=1260 op='TABLE ACCESS FULL PG_AUTHID (cr=2 pr=0 pw=0 time=3 us)'\n";
        }
        t += call("EXEC", 1, 5, 0, 0);
        // Two rounds of 3 rows and 7 consistent reads give the 6 rows and 14 in the query column
        // that the report tests expect.
        t += call("FETCH", 1, 20, 3, 7);
        t += "STAT #1 id=1 cnt=3 pid=0 pos=1 obj=16400 op='TABLE ACCESS BY INDEX ROWID MURQ_USERS (cr=7 pr=1 pw=0 time=50 us)'\n";
        // pid=1 makes this step a child of the step with id=1, which the report shows by indenting
        // it one more space.
        t += "STAT #1 id=2 cnt=3 pid=1 pos=1 obj=16401 op='INDEX RANGE SCAN MURQ_USERS_PK (cr=2 pr=0 pw=0 time=9 us)'\n";
    }
    // Cursor 1 is reused for another statement. From here on its calls belong to the update and no
    // longer to the query.
    t += parsing(1, kUpdate, 0, 16384, 3000000);
    t += call("PARSE", 1, 1, 0, 0, 0, 1);
    t += call("EXEC", 1, 900, 1, 3);
    t += "STAT #1 id=1 cnt=0 pid=0 pos=1 obj=0 op='UPDATE MURQ_USERS (cr=3 pr=0 pw=0 time=80 us)'\n";
    t += "XCTEND rlbk=0, rd_only=0\n";
    return t;
}

class TkprofTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // An existing file of that name is replaced, which the tnsnames.ora test relies on. The QFile
    // closes when the method returns, so the bytes are on disk before a child process opens the
    // path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // Runs tkprof; its exit code, with stderr kept.
    int run(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TKPROF_FILE), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        errors = p.readAllStandardError();
        // A crash becomes -1, a value that no test expects as an exit code.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QTemporaryDir dir;
    QByteArray errors;
};

TEST_F(TkprofTest, ReportInTkprofsLayout)
{
    const QString trc = write("tavo_ora_12.trc", sessionTrace());
    const QString out = dir.filePath("report.prf");
    ASSERT_EQ(run({trc, out}), 0) << errors.toStdString();
    const QByteArray r = read(out);
    EXPECT_TRUE(r.contains("TKPROF: Release")) << r.toStdString();
    EXPECT_TRUE(r.contains("Trace file: " + trc.toUtf8() + "\nSort options: default\n"));
    EXPECT_TRUE(r.contains("count    = number of times OCI procedure was executed"));
    // The query aggregated over its two runs: two parses (one miss), two executes, six rows.
    EXPECT_EQ(r.count(kQuery), 1);
    // The times are microseconds in the trace and seconds with two decimals here, so 20 us of
    // parsing shows as 0.00. Disk is 2 per row because each call carries p=1, and the total row
    // adds up to 6 calls, 6 disk reads, 14 consistent reads and 6 rows.
    EXPECT_TRUE(r.contains(kQuery + "\n\n"
                           "call     count       cpu    elapsed       disk      query    current        rows\n"
                           "------- ------  -------- ---------- ---------- ---------- ----------  ----------\n"
                           "Parse        2      0.00       0.00          2          0          0           0\n"
                           "Execute      2      0.00       0.00          2          0          0           0\n"
                           "Fetch        2      0.00       0.00          2         14          0           6\n"
                           "------- ------  -------- ---------- ---------- ---------- ----------  ----------\n"
                           "total        6      0.00       0.00          6         14          0           6\n\n"
                           "Misses in library cache during parse: 1\n"))
        << r.toStdString();
    EXPECT_TRUE(r.contains("Parsing user id: 16384  \n"));
    // The plan was written twice, once per run, yet it appears once with the 3 rows of a single
    // run, not 6.
    EXPECT_TRUE(r.contains("Rows     Row Source Operation\n"
                           "-------  ---------------------------------------------------\n"
                           "      3  TABLE ACCESS BY INDEX ROWID MURQ_USERS (cr=7 pr=1 pw=0 time=50 us)\n"
                           "      3   INDEX RANGE SCAN MURQ_USERS_PK (cr=2 pr=0 pw=0 time=9 us)\n"));
    EXPECT_TRUE(r.contains("Parsing user id: 0  (recursive depth: 1)"));
    // This is the update's row: one execute with cr=3 and r=1.
    EXPECT_TRUE(r.contains("Execute      1      0.00       0.00          1          3          0           1\n"));
    EXPECT_TRUE(r.contains("OVERALL TOTALS FOR ALL NON-RECURSIVE STATEMENTS"));
    EXPECT_TRUE(r.contains("OVERALL TOTALS FOR ALL RECURSIVE STATEMENTS"));
    // User statements are counted per parse, the query twice and the update once; the internal one
    // is the recursive statement. The unique count below takes each text once: query, recursive
    // statement and update.
    EXPECT_TRUE(r.contains("    3  user  SQL statements in session.\n"
                           "    1  internal SQL statements in session.\n"));
    EXPECT_TRUE(r.contains("       3  unique SQL statements in trace file.\n"));
    EXPECT_TRUE(r.contains("       1  session in tracefile.\n"));
    // Without an extension the report is named .prf, as Oracle's tkprof names it.
    ASSERT_EQ(run({trc, dir.filePath("plain")}), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath("plain.prf")));
}

TEST_F(TkprofTest, OptionsSortPrintAggregateSysRecord)
{
    const QString trc = write("s.trc", sessionTrace());
    const QString out = dir.filePath("r.prf");
    // Sorting is descending by the sum of the named keys, and ties keep the order of the trace.
    // With execpu the figures are 900 for the update, 5 + 5 = 10 for the query and 1 for the
    // recursive statement. With EXECNT the query has 2, and the other two tie at 1 and stay in
    // trace order.
    const struct
    {
        QStringList options;
        QList<QByteArray> order;   // statements listed, in this order
    } cases[] = {
        {{}, {kQuery, kRecursive, kUpdate}},
        {{"sort=(EXECNT)"}, {kQuery, kRecursive, kUpdate}},
        {{"sort=execpu"}, {kUpdate, kQuery, kRecursive}},
        // The sum of the keys: the update's 1 row and 900 us against the query's 6 rows and 10 us.
        {{"sort=(FCHROW,EXEROW)"}, {kQuery, kRecursive, kUpdate}},
        {{"sort=(FCHROW,EXECPU)"}, {kUpdate, kQuery, kRecursive}},
        {{"sort=(EXECNT)", "print=1"}, {kQuery}},
        {{"print=0"}, {}},
        {{"sys=no"}, {kQuery, kUpdate}},
        {{"aggregate=no"}, {kQuery, kRecursive, kQuery, kUpdate}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        ASSERT_EQ(run(QStringList{trc, out} + c.options), 0) << errors.toStdString();
        const QByteArray r = read(out);
        // Cutting at the totals leaves just the part that lists statements.
        const QByteArray body = r.left(r.indexOf("OVERALL TOTALS"));
        qsizetype at = 0;
        int listed = 0;
        for (const QByteArray &s : c.order) {
            const qsizetype found = body.indexOf("\n" + s + "\n\ncall", at);
            EXPECT_GE(found, at) << s.toStdString();
            // Starting one byte past the last hit makes the search order-sensitive and lets the
            // query be found a second time under aggregate=no.
            at = found + 1;
        }
        // The loop above proves that the expected statements are there; this count proves that no
        // others are, as print= and sys=no require.
        for (const QByteArray &s : {kQuery, kRecursive, kUpdate})
            listed += int(body.count("\n" + s + "\n\ncall"));
        EXPECT_EQ(listed, c.order.size()) << body.toStdString();
    }
    // The non-recursive statements as they were parsed, each ended by ";".
    const QString rec = dir.filePath("rec.sql");
    ASSERT_EQ(run({trc, out, "record=" + rec}), 0);
    // The query appears twice because recording follows the parses and does not aggregate; the
    // recursive statement is left out.
    EXPECT_EQ(read(rec), kQuery + ";\n" + kQuery + ";\n" + kUpdate + ";\n");
}

// A trace large enough to be read in parts on several cores adds up as one read would: a
// cursor's calls after another cursor's PARSING line (where a part may begin) count for it.
TEST_F(TkprofTest, LargeTraceReadInPartsAddsUpAsOne)
{
    QByteArray body = sessionTrace();
    // The header and session line are cut off so that they occur once in the big file and each
    // repetition starts at a PARSING line.
    body = body.mid(body.indexOf("PARSING IN CURSOR"));
    // The division rounds down, so one more repetition takes the trace past 9 MiB: a body of 2000
    // bytes would give 4718 + 1 = 4719 repetitions.
    const int reps = int((9 << 20) / body.size()) + 1;
    QByteArray t = kHeader;
    t.reserve(t.size() + qsizetype(reps) * body.size());
    for (int i = 0; i < reps; ++i)
        t += body;
    const QString trc = write("big.trc", t);
    const QString out = dir.filePath("big.prf");
    ASSERT_EQ(run({trc, out}), 0) << errors.toStdString();
    const QByteArray r = read(out);
    // count, disk, query, current, rows of a call row, cpu and elapsed aside.
    auto row = [](const char *name, long long count, long long disk, long long query, long long rows) {
        // Multiline mode lets ^ and $ match at each row, so the whole row must fit. The fixed 0 is
        // the current column, since the trace has cu=0 in each call.
        return QRegularExpression(QString("^%1 +%2 +[0-9.]+ +[0-9.]+ +%3 +%4 +0 +%5$")
                                      .arg(name).arg(count).arg(disk).arg(query).arg(rows),
                                  QRegularExpression::MultilineOption);
    };
    const long long n = reps;
    const QString report = QString::fromUtf8(r);
    // The first three rows are the query's, run twice per repetition; then come the update's
    // execute and the recursive statement's fetch, once per repetition. A call lost or credited to
    // another cursor where two parts meet would change one of these sums.
    for (const QRegularExpression &re : {row("Parse", 2 * n, 2 * n, 0, 0), row("Execute", 2 * n, 2 * n, 0, 0),
                                         row("Fetch", 2 * n, 2 * n, 14 * n, 6 * n), row("Execute", n, n, 3 * n, n),
                                         row("Fetch", n, n, 2 * n, n)})
        EXPECT_TRUE(report.contains(re)) << re.pattern().toStdString() << "\n" << r.left(4000).toStdString();
    EXPECT_EQ(r.count("\n" + kQuery + "\n\ncall"), 1);
    // The plan still shows the 3 rows of one run, however often it was repeated.
    EXPECT_TRUE(r.contains("      3  TABLE ACCESS BY INDEX ROWID MURQ_USERS (cr=7 pr=1 pw=0 time=50 us)\n"));
    EXPECT_TRUE(r.contains(QByteArray::number(3 * n).rightJustified(5) + "  user  SQL statements in session.\n"));
    EXPECT_TRUE(r.contains("       3  unique SQL statements in trace file.\n"));
}

// A statement may quote trace lines; in one longer than a part of a large trace, the parts
// begin at quoted PARSING lines. It is still one statement, as its len= says.
TEST_F(TkprofTest, LargeTraceQuotingParsingLinesIsOneStatement)
{
    // The quoted record is well formed down to its length: "select 'quoted' x" has 17 bytes. A
    // reader that starts in the middle of the text cannot tell it from a real one by its looks.
    const QByteArray line = "PARSING IN CURSOR #1 len=17 dep=0 uid=0 oct=3 lid=0 tim=1 hv=1 ad='1'\n"
                            "select 'quoted' x\nEND OF STMT\n";
    const QByteArray text = "insert into darv.log values ('\n" + line.repeated((9 << 20) / line.size() + 1) + "')";
    QByteArray t = kHeader;
    t += parsing(1, text, 0, 16384, 1000000);
    t += call("EXEC", 1, 5, 7, 3);
    // A second statement after the long text shows that reading resumes at the right place once
    // the text has ended.
    t += parsing(2, kUpdate, 0, 16384, 3000000);
    t += call("EXEC", 2, 900, 1, 3);
    const QString trc = write("quoting.trc", t);
    const QString out = dir.filePath("quoting.prf");
    ASSERT_EQ(run({trc, out}), 0) << errors.toStdString();
    const QByteArray r = read(out);
    // On failure just the tail of the report is printed, because the listed statement alone is
    // over 9 MiB.
    EXPECT_FALSE(r.contains("\nselect 'quoted' x\n\ncall")) << r.right(2000).toStdString();
    EXPECT_TRUE(r.contains(line + "')\n\ncall"));
    EXPECT_TRUE(r.contains("Execute      1      0.00       0.00          1          3          0           7\n"));
    EXPECT_TRUE(r.contains("\n" + kUpdate + "\n\ncall"));
    EXPECT_TRUE(r.contains("       2  user  SQL statements in trace file.\n")) << r.right(2000).toStdString();
    EXPECT_TRUE(r.contains("       2  unique SQL statements in trace file.\n"));
}

TEST_F(TkprofTest, ToleratesTheEmptyingsLineAndACutRecord)
{
    QByteArray t = kHeader;
    // The explicit length is needed because the bytes end in a NUL, which would otherwise be taken
    // for the end of the string and dropped.
    t += QByteArray("\r\n\0", 3);
    t += parsing(1, kUpdate, 0, 16384, 5000000);
    t += call("EXEC", 1, 3, 1, 2);
    // The file ends in the middle of the next statement's text, after a cut call line.
    t += "FETCH #1:c=4,e=";
    // The leading line break ends the cut call line. The record then promises 40 bytes of text but
    // the file stops after 21, so the statement is incomplete and must not be listed.
    t += "\nPARSING IN CURSOR #2 len=40 dep=0 uid=5 oct=3 lid=5 tim=1 hv=2 ad='9'\nselect * from darv.mu";
    const QString trc = write("cut.trc", t);
    const QString out = dir.filePath("cut.prf");
    ASSERT_EQ(run({trc, out}), 0) << errors.toStdString();
    const QByteArray r = read(out);
    EXPECT_TRUE(r.contains("\n" + kUpdate + "\n\ncall")) << r.toStdString();
    EXPECT_FALSE(r.contains("select * from darv.mu"));
    EXPECT_TRUE(r.contains("Execute      1      0.00       0.00          1          2          0           1\n"));
    // The cut FETCH still counts as one call, with its missing figures taken as zero.
    EXPECT_TRUE(r.contains("Fetch        1      0.00       0.00          0          0          0           0\n"));
}

// A trace is outside text: figures too large for their type stay at the largest value
// (sums too), and a cursor number no server writes is no cursor, whatever memory it would
// take to index.
TEST_F(TkprofTest, HugeFiguresAndCursorNumbersStayInBounds)
{
    QByteArray t = kHeader;
    t += parsing(1, kUpdate, 0, 16384, 1000000);
    // c is exactly the largest 64-bit value and e lies beyond it. The next line adds to both, so
    // reading a figure and summing it are each pushed over the limit.
    t += "EXEC #1:c=9223372036854775807,e=99999999999999999999,p=1,cr=0,cu=0,mis=0,r=1,dep=0,og=1,tim=1\n";
    t += "EXEC #1:c=9223372036854775807,e=1,p=1,cr=0,cu=0,mis=0,r=1,dep=0,og=1,tim=2\n";
    t += "EXEC #1:e=5,c=99999999999999999999\n"; // key by key
    // The four cursor numbers differ in how they are too large: 2000000000 still fits a signed
    // 32-bit integer, 3000000000 and 4000000000 fit just an unsigned one, and 99999999999 fits
    // neither.
    t += "PARSE #2000000000:c=1,e=1,p=0,cr=0,cu=0,mis=0,r=0,dep=0,og=1,tim=3\n";
    t += "EXEC #99999999999:c=1,e=1,p=0,cr=0,cu=0,mis=0,r=0,dep=0,og=1,tim=4\n";
    t += "STAT #4000000000 id=1 cnt=1 pid=0 pos=1 obj=0 op='X'\n";
    t += "PARSING IN CURSOR #3000000000 len=8 dep=0 uid=5 oct=3 lid=5 tim=5 hv=2 ad='9'\nselect 1\nEND OF STMT\n";
    const QString trc = write("huge.trc", t);
    tavo::tkprof::Trace trace;
    std::string error;
    ASSERT_TRUE(tavo::tkprof::readTrace(trc.toStdString(), true, false, &trace, &error)) << error;
    // One statement remains: "select 1", parsed on cursor 3000000000, is not taken in.
    ASSERT_EQ(trace.statements.size(), 1u);
    const tavo::tkprof::Calls &e = trace.statements[0].execute;
    // The line with its keys in another order and most of them absent counts as the third execute
    // but adds no rows, hence 1 + 1 + 0 = 2.
    EXPECT_EQ(e.count, 3);
    EXPECT_EQ(e.cpu, INT64_MAX);
    EXPECT_EQ(e.elapsed, INT64_MAX);
    EXPECT_EQ(e.rows, 2);
    tavo::tkprof::Options o;
    // Both sort keys stand at the largest value for this statement, so adding them up would
    // overflow as well.
    ASSERT_TRUE(tavo::tkprof::parseArguments({trc.toStdString(), "huge.prf", "sort=(execpu,exeela)"}, &o, &error));
    EXPECT_NE(tavo::tkprof::report(trace, o, std::string(), {}).find(kUpdate.toStdString()), std::string::npos);

    // The overall totals add the statements' figures up.
    QByteArray two = kHeader;
    // Each statement alone already has the largest possible number of misses, so the total over
    // both has to stay there and not wrap to a negative number.
    for (const QByteArray &text : {kQuery, kUpdate}) {
        two += parsing(1, text, 0, 16384, 1000000);
        two += "PARSE #1:c=1,e=1,p=0,cr=0,cu=0,mis=9223372036854775807,r=0,dep=0,og=1,tim=2\n";
    }
    tavo::tkprof::Trace both;
    ASSERT_TRUE(tavo::tkprof::readTrace(write("two.trc", two).toStdString(), true, false, &both, &error)) << error;
    EXPECT_NE(tavo::tkprof::report(both, o, std::string(), {}).find("Misses in library cache during parse: 9223372036854775807\n"),
              std::string::npos);
}

TEST_F(TkprofTest, ExitCodesAndMessages)
{
    const QString trc = write("t.trc", sessionTrace());
    const QString out = dir.filePath("o.prf");
    // Exit code 1 stands for a wrong command line, 2 for a trace that cannot be opened and 3 for
    // an output or record file that cannot be written. The message quotes the offending value as
    // it was typed.
    const struct
    {
        QStringList args;
        int code;
        const char *message;
    } cases[] = {
        {{trc, out, "sort=(PRSCPU,EXECPU)", "print=25", "sys=no", "aggregate=no"}, 0, ""},
        {{dir.filePath("none.trc"), out}, 2, "could not open trace file"},
        {{trc, dir.filePath("no/such/folder/o.prf")}, 3, "could not write output file"},
        {{trc, out, "record=" + dir.filePath("no/such/r.sql")}, 3, "could not write record file"},
        {{trc, out, "waits=yes"}, 1, "unknown option 'waits'"},
        {{trc, out, "sort=(PRSCPU,FOO)"}, 1, "sort option 'FOO' is invalid"},
        {{trc, out, "print=abc"}, 1, "print option 'abc' is invalid"},
        {{trc, out, "sys=maybe"}, 1, "sys option 'maybe' is invalid"},
        {{trc}, 1, "output file name missing"},
        {{trc, out, "extra"}, 1, "unexpected argument 'extra'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(run(c.args), c.code);
        // The successful case has an empty message, which any stderr contains, so there the exit
        // code alone is checked.
        EXPECT_TRUE(errors.contains(c.message)) << errors.toStdString();
    }
}

// explain= is a module beside the program; a program copied without it still writes the
// report, without plans, and says why.
TEST_F(TkprofTest, WithoutItsExplainModuleTheReportHasNoPlans)
{
    // The copy gets a folder of its own, so that no explain module lies beside it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("alone"));
    const QString program = dir.filePath("alone/tkprof");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TKPROF_FILE), program));
    const QString trc = write("t.trc", sessionTrace());
    const QString out = dir.filePath("o.prf");
    QProcess p;
    // run() starts the program at its built location, so the copy has to be started by hand.
    p.start(program, {trc, out, "explain=darv/Secret7@NOWHERE"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray r = read(out);
    EXPECT_TRUE(r.contains("explain module not loaded: ")) << r.toStdString();
    EXPECT_TRUE(r.contains("EXPLAIN PLAN option disabled."));
    // The report is compared in upper case so that a password written in another case is noticed
    // too.
    EXPECT_FALSE(r.toUpper().contains("SECRET7"));
    EXPECT_TRUE(r.contains("\n" + kUpdate + "\n\ncall"));
}

TEST_F(TkprofTest, ExplainPasswordNeverWrittenOut)
{
    // An alias the tnsnames file does not have: the report says so without the password,
    // and the statements are listed without plans.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // TNS_ADMIN points the program at the test's own tnsnames.ora, so aliases configured on the
    // machine play no part.
    env.insert("TNS_ADMIN", dir.path());
    write("tnsnames.ora", "OTHER = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=127.0.0.1)(PORT=1))(CONNECT_DATA=(SERVICE_NAME=x)))\n");
    const QString trc = write("t.trc", sessionTrace());
    const QString out = dir.filePath("o.prf");
    ASSERT_EQ(run({trc, out, "explain=darv/Secret7@NOWHERE"}, env), 0) << errors.toStdString();
    const QByteArray r = read(out);
    EXPECT_TRUE(r.contains("error connecting to database using: darv@NOWHERE\nORA-12154")) << r.toStdString();
    EXPECT_TRUE(r.contains("EXPLAIN PLAN option disabled."));
    EXPECT_FALSE(r.toUpper().contains("SECRET7"));
    EXPECT_TRUE(r.contains("\n" + kUpdate + "\n\ncall"));
    EXPECT_FALSE(r.contains("Execution Plan"));

    // While it logs on (to a server that accepts and never answers), the process list shows
    // the user and alias but not the password.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at zero, so bind picks a free one and getsockname reads back which; the
    // tnsnames.ora entry is written after that.
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    write("tnsnames.ora", "SILENT = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=127.0.0.1)(PORT="
                              + QByteArray::number(ntohs(addr.sin_port)) + "))(CONNECT_DATA=(SERVICE_NAME=x)))\n");
    // run() waits for the program to end, but this one has to be looked at while it is still
    // logging on.
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TKPROF_FILE), {trc, out, "explain=darv/Secret7@SILENT"});
    ASSERT_TRUE(p.waitForStarted());
    pollfd pfd{listener, POLLIN, 0};
    // A pending connection proves that the program has dealt with its arguments and reached the
    // logon. Reading the process list earlier could catch it before the password is blanked.
    ASSERT_EQ(poll(&pfd, 1, 20000), 1);
    // The connection is accepted and then left silent, which holds the program in its logon while
    // its command line is read.
    const int conn = accept(listener, nullptr, nullptr);
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p.processId()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QByteArray shown = cmdline.readAll();
    // The user and alias are checked as well, since an empty command line would pass the password
    // check by itself.
    EXPECT_TRUE(shown.contains("explain=darv/")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("@SILENT"));
    EXPECT_FALSE(shown.contains("Secret7"));
    // The logon would get no answer, so the program is killed, and waited for before the sockets
    // close.
    p.kill();
    p.waitForFinished();
    close(conn);
    close(listener);

    // The argument vector loses the password at start: only the user and alias stay.
    struct
    {
        // Blanking keeps the length, one space per password character. The last @ starts the
        // alias, so in "u/p@w@A" the three characters p@w are the password. The key matches in
        // either case; without a slash there is no password, and options other than explain= stay
        // untouched.
        const char *arg, *blanked;
    } args[] = {{"explain=u/pw@A", "explain=u/  @A"},
                {"EXPLAIN=u/p@w@A", "EXPLAIN=u/   @A"},
                {"explain=u/pw", "explain=u/  "},
                {"explain=u", "explain=u"},
                {"sort=(a/b@c)", "sort=(a/b@c)"}};
    for (const auto &a : args) {
        // The function writes into its argument, so each case is copied out of its string literal,
        // which must not be modified.
        char buf[64];
        std::strcpy(buf, a.arg);
        tavo::tkprof::blankPassword(buf);
        EXPECT_STREQ(buf, a.blanked);
    }
}

} // namespace
