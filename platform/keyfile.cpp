/*
 * Supplies the installation's keys through loadKeys, which has createKeyFile make the file when
 * none exists and then reads it back through IniFile. New keys take the same reading path as old
 * ones, so the text built by newKeyFile must pass the checks in loadKeys. Nothing is cached: each
 * call reads the disk again. Failures to create, open or validate the file leave as KeyFileError.
 */
#include "platform/keyfile.h"

#include "platform/inifile.h"
#include "platform/paths.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavo::platform {

namespace {

// newKeyFile writes under these names and loadKeys looks them up; with kSection, kMix or kOffsets
// changed, key files already on disk would count as damaged.
const QString kSection = QStringLiteral("KEYS");
const QString kMix = QStringLiteral("MIXING_TEXT");
const QString kOffsets = QStringLiteral("OFFSETS");
const QString kTextKey = QStringLiteral("TEXT_KEY");
constexpr int kMaxOffset = 40;

QString randomText(int length)
{
    // The look-alikes I, O, l, 0 and 1 are absent. There are no blanks either, so the trimming of
    // profile values cannot shorten the text.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    const int n = int(sizeof(alphabet)) - 1;
    QString s;
    auto *rng = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        s += QChar(alphabet[rng->bounded(n)]);
    return s;
}

QByteArray newKeyFile()
{
    QStringList offs;
    auto *rng = QRandomGenerator::system();
    for (int i = 0; i < 15; ++i) {
        // Zero is drawn again, and the upper bound is exclusive, hence the + 1: offsets run from
        // -40 to 40 without 0.
        int o = 0;
        while (o == 0)
            o = rng->bounded(-kMaxOffset, kMaxOffset + 1);
        offs << QString::number(o);
    }
    const QString text = QStringLiteral(
                             "; Keys of the TAVO tools on this machine. Copy this file unchanged to every\r\n"
                             "; machine that shares MONITOR.INI or the installation register.\r\n"
                             "[%1]\r\n%2=%3\r\n%4=%5\r\n%6=%7\r\n")
                             .arg(kSection, kMix, randomText(15), kOffsets, offs.join(u','), kTextKey,
                                  randomText(8));
    return text.toLatin1();
}

// Writes a complete new file beside the final name and links it into place,
// so a concurrent program sees either no key file or a whole one, and only
// one set of keys ever wins.
void createKeyFile(const QString &path)
{
    const QByteArray finalName = QFile::encodeName(path);
    // mkstemp replaces the X's in this buffer with the name it chose. The file must be in the same
    // folder because a hard link cannot cross file systems.
    QByteArray tmp = finalName + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        throw KeyFileError(QStringLiteral("Cannot create the key file %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    ::fchmod(fd, 0600);
    const QByteArray data = newKeyFile();
    // A short write counts as a failure, and the data is synced before the final name can point to
    // it.
    const bool written = ::write(fd, data.constData(), size_t(data.size())) == data.size() && ::fsync(fd) == 0;
    ::close(fd);
    int linkErr = 0;
    // Unlike a rename, link fails when the final name exists, so it cannot replace another
    // program's keys. errno is saved before unlink can change it.
    if (written && ::link(tmp.constData(), finalName.constData()) != 0)
        linkErr = errno;
    ::unlink(tmp.constData());
    // EEXIST is no error: another program was first, and loadKeys goes on to read that program's
    // keys.
    if (!written || (linkErr != 0 && linkErr != EEXIST))
        throw KeyFileError(QStringLiteral("Cannot create the key file %1").arg(path));
}

} // namespace

KeyFileError::KeyFileError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString KeyFileError::message() const
{
    return QString::fromStdString(what());
}

QString keyFilePath()
{
    return windowsDir() + QStringLiteral("/tavo.key");
}

TavoKeys loadKeys()
{
    const QString path = keyFilePath();
    if (!QFile::exists(path))
        createKeyFile(path);
    QFile f(path);
    // readString has no way to report a failed open, so this trial open tells an unreadable file
    // from a damaged one.
    if (!f.open(QIODevice::ReadOnly))
        throw KeyFileError(QStringLiteral("Cannot read the key file %1").arg(path));
    f.close();

    const IniFile ini(path);
    TavoKeys keys;
    keys.mixingText = ini.readString(kSection, kMix, QString());
    keys.textKey = ini.readString(kSection, kTextKey, QString());
    const QStringList offs = ini.readString(kSection, kOffsets, QString()).split(u',');
    // An absent OFFSETS splits into one empty entry and fails here. The loop then never runs,
    // which keeps offs[i] in range; later, toInt clears valid at the first bad number and ends it.
    bool valid = keys.mixingText.size() == 15 && offs.size() == 15;
    for (int i = 0; valid && i < 15; ++i)
        keys.offsets[size_t(i)] = offs[i].trimmed().toInt(&valid);
    if (!valid)
        throw KeyFileError(QStringLiteral("The key file %1 is damaged").arg(path));
    return keys;
}

} // namespace tavo::platform
