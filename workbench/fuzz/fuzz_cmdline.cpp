// libFuzzer target for tavo_sql's command line: the input is the command file
// named after "@" (read as the run reads it) and, split at blanks, the four
// parameters of a command line; every command line goes through the
// tokenizer. The parts must come from the line: no longer than it upper-cased.
#include "workbench/frame/cmdline.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using namespace tavo::workbench::cmdline;

namespace {

QString commandFile()
{
    static const QString path = [] {
        const QString p = QStringLiteral("/dev/shm/tavo_fuzz_cmd_%1.txt").arg(::getpid());
        std::atexit([] { QFile::remove(QStringLiteral("/dev/shm/tavo_fuzz_cmd_%1.txt").arg(::getpid())); });
        return p;
    }();
    return path;
}

void split(const QString &line)
{
    const CommandParts c = SplitCommandLine(line);
    // Upper-casing may lengthen a text ("ß" is "SS"): the bound is the upper-cased line.
    const qsizetype bound = line.toUpper().size();
    for (const QString *part : {&c.command, &c.p1, &c.p2, &c.p3})
        if (part->size() > bound)
            std::abort();
    QString rest = line, parameter;
    for (int i = 0; i < 8 && vzemiEnParameter(rest, parameter); ++i)
        if (rest.size() > 100)
            std::abort(); // the tokenizer looks at 100 characters only
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile f(commandFile());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(bytes);
    }
    const CommandList fromFile = commandList({u'@' + commandFile()}, QStringLiteral("1234"), true);
    if (!fromFile.fromFile || !fromFile.readable)
        std::abort();
    for (const QString &line : fromFile.lines)
        split(line);

    const QStringList params = QString::fromLatin1(bytes.left(400)).split(u' ').mid(0, 4);
    if (params.value(0).startsWith(u'@'))
        return 0; // a file name: not the fuzzer's to choose
    const CommandList oneLine = commandList(params, QStringLiteral("1234"), true);
    if (oneLine.fromFile || oneLine.lines.size() > 1)
        std::abort();
    for (const QString &line : oneLine.lines)
        split(line);
    return 0;
}
