// libFuzzer target for TAVO_RFS's unattended run: the input is an "@" script
// (read as the run reads it, Windows-1250) whose every line is cut into the
// command and its arguments, and, split at blanks, a command line whose first
// four parameters make the one command of a run without a script.
#include "platform/codepage.h"
#include "refresh/dbf/textlines.h"
#include "refresh/frame/mainwindow.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

using tavo::refresh::TfmRFS;

namespace {

void cut(const QString &line)
{
    QString command, a1, a2, a3;
    TfmRFS::razcleniUkaz(line, command, a1, a2, a3);
    if (command.contains(u' '))
        std::abort();
    // Upper-casing may lengthen a text ("ß" is "SS"): the bound is the upper-cased line.
    const qsizetype bound = line.toUpper().size();
    for (const QString *a : {&a1, &a2, &a3})
        if (a->size() > bound)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = tavo::platform::fromAnsi(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &line : tavo::dbf::SplitTextLines(text))
        cut(line);
    const QStringList params = text.left(400).split(u' ');
    cut(params.value(0) + u' ' + params.value(1) + u' ' + params.value(2) + u' ' + params.value(3));
    return 0;
}
