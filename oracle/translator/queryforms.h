#pragma once
// Oracle's query forms PostgreSQL lacks, rewritten per SELECT after the token rewrites:
// (+) outer joins, ROWNUM limits in WHERE, START WITH / CONNECT BY PRIOR with LEVEL; MERGE's
// SET targets and INSERT columns named through the target's alias.
// A form it cannot rewrite safely is left as it is, so the server's error comes back.
#include "oracle/translator/rewriter.h"

namespace tavo::ora::tr {

void rewriteQueryForms(Rewriter &rw, int from, int to);

} // namespace tavo::ora::tr
