#pragma once
// The raw libpq side of the fetch benchmarks: the same rows read straight through a
// server cursor, to compare the access layer and the forms against.
#include <libpq-fe.h>
#include <algorithm>
#include <cstring>
#include <string>

namespace tavo::test {

// Bytes of the first rows of r (what a reader must at least look at).
inline size_t touchRows(const PGresult *r, int rows)
{
    size_t bytes = 0;
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < PQnfields(r); ++c)
            bytes += PQgetisnull(r, i, c) ? 0 : std::strlen(PQgetvalue(r, i, c));
    return bytes;
}

// Opens query as a cursor, fetches one read buffer and looks at the visible rows.
inline size_t rawFetchFirstRows(PGconn *raw, const char *query, int visibleRows)
{
    PQclear(PQexec(raw, "begin"));
    PQclear(PQexec(raw, (std::string("declare c no scroll cursor for ") + query).c_str()));
    PGresult *r = PQexec(raw, "fetch 100 from c");
    const size_t bytes = touchRows(r, std::min(PQntuples(r), visibleRows));
    PQclear(r);
    PQclear(PQexec(raw, "commit"));
    return bytes;
}

// Fetches the rest of the open cursor c; returns the row count, bytes seen in *bytes.
inline int rawFetchCursor(PGconn *raw, size_t *bytes)
{
    int rows = 0;
    *bytes = 0;
    for (;;) {
        PGresult *r = PQexec(raw, "fetch 10000 from c");
        const int n = PQntuples(r);
        *bytes += touchRows(r, n);
        PQclear(r);
        rows += n;
        if (n < 10000)
            break;
    }
    return rows;
}

// Fetches every row of query through a cursor; returns the row count, bytes seen in *bytes.
inline int rawFetchAll(PGconn *raw, const char *query, size_t *bytes)
{
    PQclear(PQexec(raw, "begin"));
    PQclear(PQexec(raw, (std::string("declare c no scroll cursor for ") + query).c_str()));
    const int rows = rawFetchCursor(raw, bytes);
    PQclear(PQexec(raw, "commit"));
    return rows;
}

} // namespace tavo::test
