#pragma once
// Oracle DDL forms PostgreSQL runs once reworded: storage clauses dropped, ALTER TABLE's
// parenthesised lists split, sequence options renamed.
#include "oracle/translator/rewriter.h"

namespace tavo::ora::tr {

enum class DdlForm { None, Plain, CreateTable, AlterTable, DropTable, CreateIndex, CreateView, Sequence, Truncate, Rename, Comment, Explain };

void rewriteDdl(Rewriter &rw, DdlForm form);

// FOR UPDATE [OF t.col, ...] [NOWAIT | WAIT n | SKIP LOCKED] of a query (tokens [from, to),
// to < 0: the whole statement), reworded for PostgreSQL; true when it has one (it locks rows).
bool rewriteForUpdate(Rewriter &rw, int from = 0, int to = -1);

} // namespace tavo::ora::tr
