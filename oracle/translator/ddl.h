#pragma once
// Oracle DDL forms PostgreSQL runs once reworded: storage clauses dropped, ALTER TABLE's
// parenthesised lists split, sequence options renamed.
#include "oracle/translator/rewriter.h"

#include <utility>
#include <vector>

namespace tavo::ora::tr {

enum class DdlForm { None, Plain, CreateTable, AlterTable, DropTable, CreateIndex, CreateView, Sequence, Truncate, Rename, Comment, Explain };

void rewriteDdl(Rewriter &rw, DdlForm form);

// CREATE TABLE's out-of-line primary and unique keys with USING INDEX (CREATE INDEX ...) or
// USING INDEX name: the tokens [first, last] of each, with the comma before it. The server
// adds them to the table it made without them, as ALTER TABLE ... ADD adds one (rewriteDdl
// leaves them out of the CREATE TABLE).
std::vector<std::pair<int, int>> keysOverNamedIndexes(const Rewriter &rw);

// FOR UPDATE [OF t.col, ...] [NOWAIT | WAIT n | SKIP LOCKED] of a query (tokens [from, to),
// to < 0: the whole statement), reworded for PostgreSQL; true when it has one (it locks rows).
bool rewriteForUpdate(Rewriter &rw, int from = 0, int to = -1);

} // namespace tavo::ora::tr
