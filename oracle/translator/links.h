#pragma once
// Objects named through a database link ([owner.]object@link[.domain]), which the rewriter
// turns into the link's local schema (lnk$<link>[$<owner>]).
#include "oracle/translator/rewriter.h"

namespace tavo::ora::tr {

// Does the statement name an object through a database link? Such a query opens the
// session's transaction, as Oracle's distributed queries do.
bool namesObjectThroughLink(const Rewriter &rw);

} // namespace tavo::ora::tr
