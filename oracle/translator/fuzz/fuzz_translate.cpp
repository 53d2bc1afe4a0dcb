// libFuzzer target: any text, as a statement, a block or a stored unit, must translate
// without a crash, and every offset of the result must map back into the text.
#include "oracle/translator/translator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tavo::ora::tr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TranslationContext ctx;
    ctx.currentSchema = QStringLiteral("darv");
    ctx.isPackage = [](const QString &owner, const QString &name) { return owner == u"darv" && name == u"pck"; };
    ctx.routineKind = [](const QString &, const QString &name) { return name == u"proc" ? 'p' : 'f'; };
    for (const Translation &t : {translate(text, ctx), translateStoredUnit(text, ctx)}) {
        for (int k = 0; k < t.sql.size(); ++k) {
            const int o = t.originalOffset(k);
            if (o < 0 || o > text.size())
                std::abort();
        }
        if (!t.ok && (t.errorOffset < 0 || t.errorOffset > text.size()))
            std::abort();
    }
    return 0;
}
