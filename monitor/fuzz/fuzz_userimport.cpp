// libFuzzer target for the user list import file of the user administration:
// the file as the import splits it, its header and every user line.
#include "monitor/users/admin.h"
#include "platform/codepage.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

using tavo::monitor::TfmAdmin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList lines = tavo::platform::fromAnsi(reinterpret_cast<const char *>(data), qsizetype(size)).split(u'\n');
    for (QString &l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    const TfmAdmin::ImportHeader h = TfmAdmin::readHeader(lines);
    if (!h.found)
        return 0;
    if (h.firstUserLine < 1 || h.firstUserLine > lines.size())
        std::abort();
    for (int i = h.firstUserLine; i < lines.size(); ++i) {
        QString name, password;
        bool hasPassword = false;
        TfmAdmin::splitUserLine(lines[i], name, password, hasPassword);
        if (hasPassword == password.isEmpty() || name.contains(u'/') || password.contains(u'/'))
            std::abort();
    }
    return 0;
}
