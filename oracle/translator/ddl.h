#pragma once
// Oracle DDL forms PostgreSQL runs once reworded: storage clauses dropped, ALTER TABLE's
// parenthesised lists split, sequence options renamed.
#include "oracle/translator/rewriter.h"

namespace tavo::ora::tr {

enum class DdlForm { None, Plain, CreateTable, AlterTable, DropTable, CreateIndex, CreateView, Sequence, Truncate, Rename, Comment };

void rewriteDdl(Rewriter &rw, DdlForm form);

// FOR UPDATE [OF t.col, ...] [NOWAIT | WAIT n | SKIP LOCKED] of a query, reworded for
// PostgreSQL; true when the query has one (it locks rows).
bool rewriteForUpdate(Rewriter &rw);

} // namespace tavo::ora::tr
