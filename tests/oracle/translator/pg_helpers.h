#pragma once
// Plain libpq helpers of the translator's database tests.
#include "standin_database.h"

#include <QString>
#include <libpq-fe.h>

#include <memory>
#include <string>

namespace tavo::test {

using PgConn = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Rows as "a|b;c|d" (NULL as "~"), "#n" for a command's row count, "!SQLSTATE message" for an error.
inline std::string outcome(PGresult *r)
{
    switch (PQresultStatus(r)) {
    case PGRES_TUPLES_OK: {
        std::string s;
        for (int i = 0; i < PQntuples(r); ++i) {
            if (i)
                s += ';';
            for (int j = 0; j < PQnfields(r); ++j) {
                if (j)
                    s += '|';
                s += PQgetisnull(r, i, j) ? "~" : PQgetvalue(r, i, j);
            }
        }
        return s;
    }
    case PGRES_COMMAND_OK:
        return "#" + std::string(PQcmdTuples(r));
    default: {
        const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        return "!" + std::string(state ? state : "?") + " " + PQresultErrorMessage(r);
    }
    }
}

// The server module's SQL as the instance keeps it (<instance>/lib/tavo_ora.sql, made by
// `tavo-standin start`): it names the instance's own copy of the module, which the server
// reads wherever the build tree is.
inline QString moduleSql()
{
    return StandinDatabase::instanceDir() + QStringLiteral("/lib/tavo_ora.sql");
}

inline std::string exec(PGconn *c, const std::string &sql)
{
    PgResult r(PQexec(c, sql.c_str()), &PQclear);
    return outcome(r.get());
}

} // namespace tavo::test
