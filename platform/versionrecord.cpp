/*
 * Finds one named ELF section in a program file and parses its text into a version record.
 * readVersionSection loads the whole file, checks the ELF identification and picks the 32-bit or
 * 64-bit header layout for findSection, which walks the section headers through the bounds-checked
 * Image. readVersionRecord then checks the magic line and splits the rest into name=value lines. A
 * failure on the way ends in an empty byte array, which the magic check turns into nullopt.
 */
#include "platform/versionrecord.h"

#include <QFile>
#include <QStringList>

#include <elf.h>

#include <cstring>

namespace tavo::platform {

namespace {

const char kSectionName[] = ".tavo_version";
const QByteArray kMagic("TAVOVER1\n");

// Bounds-checked reads of a possibly damaged file image.
class Image
{
public:
    explicit Image(QByteArray data) : m_data(std::move(data)) {}
    template <typename T>
    bool read(quint64 offset, T &out) const
    {
        // The offset is tested first so that the subtraction cannot wrap; offset + sizeof(T) could
        // overflow for a huge offset taken from the file.
        if (offset > quint64(m_data.size()) || quint64(m_data.size()) - offset < sizeof(T))
            return false;
        std::memcpy(&out, m_data.constData() + offset, sizeof(T));
        return true;
    }
    QByteArray slice(quint64 offset, quint64 size) const
    {
        if (offset > quint64(m_data.size()) || quint64(m_data.size()) - offset < size)
            return {};
        return m_data.mid(qsizetype(offset), qsizetype(size));
    }
    QByteArray cString(quint64 offset, quint64 limit) const
    {
        QByteArray s;
        // A string counts only when its zero byte comes before limit and inside the image. Running
        // into either end gives the empty array, which matches no section name.
        for (quint64 i = offset; i < limit && i < quint64(m_data.size()); ++i) {
            if (m_data[qsizetype(i)] == '\0')
                return s;
            s += m_data[qsizetype(i)];
        }
        return {};
    }
    qsizetype size() const { return m_data.size(); }

private:
    QByteArray m_data;
};

template <typename Ehdr, typename Shdr>
QByteArray findSection(const Image &img)
{
    Ehdr eh;
    if (!img.read(0, eh) || eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0)
        return {};
    Shdr strtab;
    if (eh.e_shstrndx >= eh.e_shnum || !img.read(eh.e_shoff + quint64(eh.e_shstrndx) * sizeof(Shdr), strtab))
        return {};
    // Widened to 64 bits, so a 32-bit offset plus size cannot wrap round.
    const quint64 strEnd = quint64(strtab.sh_offset) + strtab.sh_size;
    for (quint64 i = 0; i < eh.e_shnum; ++i) {
        Shdr sh;
        if (!img.read(eh.e_shoff + i * sizeof(Shdr), sh))
            return {};
        // A SHT_NOBITS section takes no space in the file, so its offset and size name no bytes to
        // slice.
        if (sh.sh_type == SHT_NOBITS || sh.sh_name >= strtab.sh_size)
            continue;
        if (img.cString(quint64(strtab.sh_offset) + sh.sh_name, strEnd) == kSectionName)
            return img.slice(sh.sh_offset, sh.sh_size);
    }
    return {};
}

} // namespace

QByteArray readVersionSection(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const Image img(f.readAll());
    unsigned char ident[EI_NIDENT];
    if (!img.read(0, ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != ELFDATA2LSB)
        return {};
    if (ident[EI_CLASS] == ELFCLASS64)
        return findSection<Elf64_Ehdr, Elf64_Shdr>(img);
    if (ident[EI_CLASS] == ELFCLASS32)
        return findSection<Elf32_Ehdr, Elf32_Shdr>(img);
    return {};
}

std::optional<VersionRecord> readVersionRecord(const QString &fileName)
{
    QByteArray data = readVersionSection(fileName);
    // Cut at the first zero byte, so that padding after the text does not end up in the last
    // value.
    if (const qsizetype z = data.indexOf('\0'); z >= 0)
        data.truncate(z);
    if (!data.startsWith(kMagic))
        return std::nullopt;
    VersionRecord rec;
    bool haveTranslation = false;
    const QStringList lines = QString::fromUtf8(data.mid(kMagic.size())).split(u'\n');
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        // Drops lines without "=" (-1) and lines with an empty name (0).
        if (eq <= 0)
            continue;
        const QString name = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (name == u"Translation") {
            // "llll cccc": language and code page in hexadecimal; the first one counts.
            const QStringList parts = value.split(u' ', Qt::SkipEmptyParts);
            bool ok1 = false, ok2 = false;
            if (!haveTranslation && parts.size() == 2) {
                const uint lang = parts[0].toUInt(&ok1, 16);
                const uint cp = parts[1].toUInt(&ok2, 16);
                if (ok1 && ok2 && lang <= 0xFFFF && cp <= 0xFFFF) {
                    rec.language = quint16(lang);
                    rec.codePage = quint16(cp);
                    haveTranslation = true;
                }
            }
        } else {
            rec.strings.insert(name, value);
        }
    }
    // String entries alone do not make a record; one well-formed translation line is required.
    if (!haveTranslation)
        return std::nullopt;
    return rec;
}

} // namespace tavo::platform
