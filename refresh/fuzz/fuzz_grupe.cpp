// libFuzzer target for the group transfers' readers of outside text: the
// group list and the palette list of the export pages (their lines as the
// page's memo gives them), and the exchange files' date texts as the imports
// compare and write them.
#include "refresh/dbf/textlines.h"
#include "refresh/groups/grupe.h"
#include "refresh/groups/palete.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

using namespace tavo::refresh;

namespace {

using Reader = void (*)(const QStringList &, std::vector<tipGrupaStr> &, int, QString &, int &);

void readList(Reader read, const QStringList &lines)
{
    std::vector<tipGrupaStr> entries;
    QString codes;
    int count = -1;
    try {
        read(lines, entries, kMaxGrup, codes, count);
    } catch (const std::runtime_error &) {
        if (!entries.empty() || !codes.isEmpty() || count != 0)
            std::abort(); // a refused list leaves nothing behind
        return;
    }
    if (count != int(entries.size()) || count > kMaxGrup || codes.count(u',') < count)
        std::abort();
    for (const tipGrupaStr &e : entries)
        for (const QString &line : lines.mid(0, 8))
            (void)grupaDopusca(e, line.trimmed());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = tavo::dbf::SplitTextLines(text);
    readList(&razcleniGrupe, lines);
    readList(&razcleniPalete, lines);
    for (const QString &line : lines.mid(0, 32)) {
        (void)datumZaDBF(line);
        (void)datumZaPrimerjavo(line);
        (void)vSeznamu(text, line);
    }
    return 0;
}
