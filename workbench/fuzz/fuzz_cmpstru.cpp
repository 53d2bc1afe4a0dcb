// libFuzzer target for the schema comparison's reading of two structure
// scripts: the input is the reference script and the current one, split at
// the first NUL byte; the comparison must end with at most its limit of
// entries whatever the scripts hold.
#include "workbench/schema/cmpstrucompare.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace tavo::workbench;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\0');
    const QString reference = QString::fromLatin1(cut < 0 ? bytes : bytes.left(cut));
    const QString current = cut < 0 ? reference : QString::fromLatin1(bytes.mid(cut + 1));
    const TStruCompare r = compareStructures(reference, current, QStringLiteral("NE OBSTAJA"), QStringLiteral("NI ENAKO"));
    if (r.entries.size() > kMaxStruDiffs)
        std::abort();
    return 0;
}
