#pragma once
// Small libpq helpers for the stand-in server suites: a connection that fails the
// test with the server's message, and queries returning text cells.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavo::test {

using Row = std::vector<std::optional<std::string>>;

struct PgError {
    std::string sqlstate;
    std::string message;
};

class Pg {
public:
    explicit Pg(const std::string &conninfo) : conn_(PQconnectdb(conninfo.c_str()), &PQfinish)
    {
        PQsetNoticeProcessor(conn_.get(), [](void *, const char *) {}, nullptr);
    }
    bool ok() const { return PQstatus(conn_.get()) == CONNECTION_OK; }
    std::string error() const { return PQerrorMessage(conn_.get()); }
    PGconn *raw() const { return conn_.get(); }
    int pid() const { return PQbackendPID(conn_.get()); }

    // Runs sql with text parameters; on failure records the error and returns nullopt.
    std::optional<std::vector<Row>> tryQuery(const std::string &sql, const std::vector<std::string> &params = {},
                                             PgError *err = nullptr) const
    {
        std::vector<const char *> values;
        for (const auto &p : params)
            values.push_back(p.c_str());
        std::unique_ptr<PGresult, decltype(&PQclear)> r(
            PQexecParams(conn_.get(), sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
            &PQclear);
        const auto st = PQresultStatus(r.get());
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            if (err) {
                const char *state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
                const char *msg = PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY);
                err->sqlstate = state ? state : "";
                err->message = msg ? msg : PQerrorMessage(conn_.get());
            }
            return std::nullopt;
        }
        std::vector<Row> rows;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            Row row;
            for (int j = 0; j < PQnfields(r.get()); ++j)
                row.push_back(PQgetisnull(r.get(), i, j) ? std::nullopt
                                                         : std::optional<std::string>(PQgetvalue(r.get(), i, j)));
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // Runs sql and fails the test on an error.
    std::vector<Row> query(const std::string &sql, const std::vector<std::string> &params = {}) const
    {
        PgError err;
        auto rows = tryQuery(sql, params, &err);
        EXPECT_TRUE(rows.has_value()) << sql << "\n-> " << err.sqlstate << " " << err.message;
        return rows.value_or(std::vector<Row>{});
    }

    // The single value of a one-row, one-column query ("" for NULL or no row).
    std::string value(const std::string &sql, const std::vector<std::string> &params = {}) const
    {
        const auto rows = query(sql, params);
        if (rows.empty() || rows[0].empty() || !rows[0][0])
            return {};
        return *rows[0][0];
    }

    // The error a statement must raise.
    PgError failure(const std::string &sql, const std::vector<std::string> &params = {}) const
    {
        PgError err;
        auto rows = tryQuery(sql, params, &err);
        EXPECT_FALSE(rows.has_value()) << "expected an error from: " << sql;
        return err;
    }

private:
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn_;
};

} // namespace tavo::test
