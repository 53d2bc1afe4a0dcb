// libFuzzer target for the reading of an installation's import log: the
// CREATE TRIGGER statements (wrapped lines joined, nested blocks) that the
// per-installation fixes run again.
#include "platform/codepage.h"
#include "utilities/installations/moreinstall.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

using tavo::utilities::TfmMoreUsers;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString text = tavo::platform::fromAnsi(reinterpret_cast<const char *>(data), qsizetype(size));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(u'\n');
    const QList<TfmMoreUsers::LogTrigger> found = TfmMoreUsers::triggerjiIzLoga(lines);
    if (found.size() > lines.size())
        std::abort();
    for (const TfmMoreUsers::LogTrigger &t : found)
        if (!t.statement.startsWith(t.head) || t.head.contains(u'"') || !t.head.contains(QStringLiteral("CREATE TRIGGER")))
            std::abort();
    return 0;
}
