/*
 * Scans the tokens for an "@" standing directly between two names, which marks a remote object.
 */
#include "oracle/translator/links.h"

namespace tavo::ora::tr {

bool namesObjectThroughLink(const Rewriter &rw)
{
    if (!rw.hasOp(u'@'))
        return false;
    for (int i = 1; i + 1 < rw.count(); ++i) {
        if (rw.isOp(i, "@") && rw.isName(i - 1) && rw.isName(i + 1))
            return true;
    }
    return false;
}

} // namespace tavo::ora::tr
