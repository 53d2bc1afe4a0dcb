// A refresh of the SQL monitor's session list with 80 further sessions on the
// instance, against the same queries through raw libpq in the same run. Run by
// hand with TAVO_STANDIN_DIR set (and QT_QPA_PLATFORM=offscreen without a display).
#include "monitor/frame/monitorcontext.h"
#include "monitor/sqlmonitor/sistem.h"
#include "oracle/dataset/oracledataset.h"
#include "standin_database.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

using namespace tavo;

namespace {

constexpr int kSessions = 80;

std::unique_ptr<monitor::MonitorContext> ctx;
std::unique_ptr<monitor::TfmSistem> fm;
PGconn *raw = nullptr;

// The list as the server runs it: the same columns, filters and order.
const char *kRawList =
    "select substr(username,1,25) i_username, sid, substr(osuser,1,25) i_osuser, logon_time, terminal, "
    "substr(program,1,50) i_program, taddr, substr(machine,1,20) i_machine, substr(module,1,20) i_module, status, "
    "sys.rawtohex(saddr) saddr, \"serial#\", audsid, sys.rawtohex(paddr) paddr, \"user#\", command, lockwait, server, "
    "\"schema#\", substr(schemaname,1,10) i_schemaname, process, type, sys.rawtohex(sql_address) sql_address, "
    "sql_hash_value, sys.rawtohex(prev_sql_addr) prev_sql_addr, prev_hash_value, module_hash, action, action_hash, "
    "client_info, fixed_table_sequence, \"row_wait_obj#\", \"row_wait_file#\", \"row_wait_row#\", last_call_et "
    "from sys.\"v$session\" where not username is null and ($1 = 'ALL' or (status = 'ACTIVE' and last_call_et <> 0)) "
    "and ($2 = 'ALL' or upper(username) like $2) and ($3 = 'ALL' or upper(osuser) like $3) "
    "and ($4 = 'ALL' or upper(program) like $4) order by sid";
const char *kRawSessIo = "select * from sys.\"v$sess_io\" where sid = $1";
const char *kRawAllSessInfo =
    "select sys.name \"Statistic Name\", sys.value \"System Value\", sess.value \"Session Value\" "
    "from sys.\"v$sesstat\" sess, sys.\"v$sysstat\" sys where sess.sid = $1 and sys.\"statistic#\" = sess.\"statistic#\"";

size_t readAll(PGresult *r)
{
    size_t bytes = 0;
    for (int i = 0; i < PQntuples(r); ++i)
        for (int c = 0; c < PQnfields(r); ++c)
            bytes += PQgetisnull(r, i, c) ? 0 : std::strlen(PQgetvalue(r, i, c));
    return bytes;
}

// Runs a query and returns the first column of its first row.
std::string rawQuery(const char *sql, std::vector<const char *> params, size_t *bytes, int *rows = nullptr)
{
    PGresult *r = PQexecParams(raw, sql, int(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        std::cerr << PQresultErrorMessage(r);
    *bytes += readAll(r);
    if (rows)
        *rows = PQntuples(r);
    std::string first = PQntuples(r) > 0 ? PQgetvalue(r, 0, 1) : "";
    PQclear(r);
    return first;
}

void rawSessionList(benchmark::State &state)
{
    for (auto _ : state) {
        size_t bytes = 0;
        int rows = 0;
        rawQuery(kRawList, {"ALL", "ALL", "ALL", "ALL"}, &bytes, &rows);
        benchmark::DoNotOptimize(bytes);
        state.counters["rows"] = rows;
    }
}

// The list and its two detail queries for the first row, as a refresh reads them.
void rawRefresh(benchmark::State &state)
{
    for (auto _ : state) {
        size_t bytes = 0;
        int rows = 0;
        const std::string sid = rawQuery(kRawList, {"ALL", "ALL", "ALL", "ALL"}, &bytes, &rows);
        rawQuery(kRawSessIo, {sid.c_str()}, &bytes);
        rawQuery(kRawAllSessInfo, {sid.c_str()}, &bytes);
        benchmark::DoNotOptimize(bytes);
        state.counters["rows"] = rows;
    }
}

// The list alone (its lines and binds as the form's refresh leaves them, without
// the form's details following its row): opened and read to its last row.
void sistemSessionList(benchmark::State &state)
{
    ora::TOracleDataSet list;
    list.SetSession(&ctx->osOracle);
    list.SetReadOnly(true);
    list.SQL() = fm->quSession->SQL();
    for (int i = 0; i < fm->quSession->VariableCount(); ++i) {
        const QString name = fm->quSession->VariableName(i);
        list.DeclareVariable(name, fm->quSession->VariableType(i));
        list.SetVariable(name, fm->quSession->GetVariable(name));
    }
    for (auto _ : state) {
        list.Close();
        list.Open();
        list.QueryAllRecords();
        state.counters["rows"] = list.RecordCount();
    }
}

// What the Refresh button does (list with the SID kept, details of the row),
// with every row of the list read.
void sistemRefresh(benchmark::State &state)
{
    for (auto _ : state) {
        fm->btRefreshClick();
        fm->quSession->QueryAllRecords();
        state.counters["rows"] = fm->quSession->RecordCount();
    }
}

BENCHMARK(rawSessionList)->Unit(benchmark::kMillisecond);
BENCHMARK(sistemSessionList)->Unit(benchmark::kMillisecond);
BENCHMARK(rawRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(sistemRefresh)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    test::StandinDatabase database;
    if (!database.ok()) {
        std::cerr << "needs a stand-in instance: TAVO_STANDIN_DIR\n";
        return 1;
    }
    // The further sessions, each with the identity a client gives at log-on.
    std::vector<PGconn *> others;
    const char *users[] = {"DARV", "TAVO_UTIL", "PLOMEK"};
    for (int i = 0; i < kSessions; ++i) {
        const QString user = QString::fromLatin1(users[i % 3]);
        PGconn *c = PQconnectdb(database.conninfo(user, test::StandinDatabase::password(user).toUpper()).c_str());
        if (PQstatus(c) != CONNECTION_OK) {
            std::cerr << PQerrorMessage(c);
            return 1;
        }
        const std::string os = "user" + std::to_string(i), term = "PC-" + std::to_string(i),
                          prog = "PROG" + std::to_string(i % 7) + ".EXE";
        const char *p[] = {os.c_str(), term.c_str(), prog.c_str()};
        PQclear(PQexecParams(c, "select sys.ora_logon($1, 'machine', $2, $3)", 3, nullptr, p, nullptr, nullptr, 0));
        others.push_back(c);
    }
    raw = PQconnectdb(database.conninfo("SYSTEM", test::StandinDatabase::password("SYSTEM").toUpper()).c_str());
    if (PQstatus(raw) != CONNECTION_OK) {
        std::cerr << PQerrorMessage(raw);
        return 1;
    }
    ctx = std::make_unique<monitor::MonitorContext>();
    ctx->osOracle.SetConnectAs(ora::caNormal);
    ctx->osOracle.LogOn(QStringLiteral("SYSTEM"), test::StandinDatabase::password("SYSTEM"), database.alias());
    fm = std::make_unique<monitor::TfmSistem>(*ctx);
    fm->show();
    fm->FormActivate();
    benchmark::RunSpecifiedBenchmarks();
    fm.reset();
    ctx.reset();
    PQfinish(raw);
    for (PGconn *c : others)
        PQfinish(c);
    benchmark::Shutdown();
    return 0;
}
