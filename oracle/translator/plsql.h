#pragma once
// PL/SQL anonymous blocks -> a PL/pgSQL procedure in pg_temp whose INOUT parameters are the
// block's binds. The body keeps the original's lines (added declarations and bookkeeping go on
// existing lines), so PL/pgSQL's "line N" is the line of the original text.
#include "oracle/translator/rewriter.h"

namespace tavo::ora::tr {

void translateBlock(Rewriter &rw, const QString &text, const TranslationContext &ctx, Translation &r);
void translateUnit(Rewriter &rw, const QString &text, const TranslationContext &ctx, Translation &r);

} // namespace tavo::ora::tr
