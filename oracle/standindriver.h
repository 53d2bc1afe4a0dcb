#pragma once
// The stand-in driver: Oracle's session semantics over a libpq connection to the
// stand-in server (PostgreSQL with orafce and the compat schema).
//
// Transactions. PostgreSQL opens a transaction block only when the driver sends
// BEGIN. The driver sends it before the first statement that changes or locks
// something, and before a query whose rows are fetched on demand (a cursor lives in
// a transaction; that alone is no Oracle transaction). A query whose rows came whole
// with the first fetch last time, a call or a block run outside a block in the
// server's implicit transaction, their pipeline left open until the answer tells
// whether they wrote: then BEGIN turns that transaction into an open block, otherwise
// it ends. Inside a block every statement runs under a savepoint, so a failing one
// undoes only itself. Whether a query, call or block wrote anything is read from the
// server (pg_current_xact_id_if_assigned), so a function that writes starts a
// transaction as in Oracle. Commit, rollback and DDL first fetch what open cursors
// have left, so those cursors survive them. Statements go out in libpq pipelines: a
// statement with its BEGIN or savepoint is one round trip, and the answer of the
// pipeline before is read after the next is sent.
//
// Statements. A session keeps the translations of the texts it ran (standinstatements.h);
// a text run again is kept prepared on the server, run only after a check that no DDL
// of any session changed the catalog since (sys.ora_ddl_generation).
#include "oracle/driver.h"

namespace tavo::ora {

std::unique_ptr<DriverConnection> createStandinConnection();

} // namespace tavo::ora
