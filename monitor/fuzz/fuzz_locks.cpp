// libFuzzer target for the lock page's reading of the lock report the server
// package returns: every record becomes one row of exactly seven fields.
#include "monitor/sqlmonitor/sistem.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QStringList> rows = tavo::monitor::showlockRecords(text);
    if (rows.size() > text.size() / 2)
        std::abort();
    for (const QStringList &row : rows)
        if (row.size() != 7)
            std::abort();
    return 0;
}
