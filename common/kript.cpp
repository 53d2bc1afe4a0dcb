/*
 * Keeps scrambled passwords in the settings file and, separately, encrypts texts with DES. Saving
 * runs a password through kriptiraj and toStored before writing; vzemiGeslo reads the value back
 * through fromStored and deKriptiraj. Both directions meet in scramble, which needs the same user
 * and alias to undo its work. ADEncryptString and ADDecryptString take their key from the caller
 * and do not touch the password store.
 */
#include "common/kript.h"

#include "common/exceptions.h"
#include "common/hostprogram.h"
#include "common/settings.h"
#include "platform/codepage.h"
#include "platform/inifile.h"

#include <nettle/des.h>

namespace tavo::common {

namespace {

constexpr int kLength = 15;

QString upperEach(QString s)
{
    // One code unit stays one code unit ("ß" stays), so lengths never change.
    for (QChar &c : s)
        c = c.toUpper();
    return s;
}

QString section(const QString &instanca)
{
    return QStringLiteral("BAZA_") + instanca;
}

} // namespace

QString TKript::scramble(const platform::TavoKeys &keys, bool encode, const QString &instanca,
                         const QString &kljuc, const QString &niz)
{
    if (niz.isEmpty())
        return {};
    // Key text: the user name backwards, each character followed by one of the
    // alias. An empty alias adds nothing; an empty key text counts as a blank.
    QString keyText;
    // i counts from one at the end of the name, and i modulo the alias length picks the alias
    // character. User "ABC" with alias "XY" gives C Y, B X, A Y, so "CYBXAY"; three copies make 18
    // characters, cut to "CYBXAYCYBXAYCYB".
    for (qsizetype i = kljuc.size(); i >= 1; --i) {
        keyText += kljuc[i - 1];
        if (!instanca.isEmpty())
            keyText += instanca[i % instanca.size()];
    }
    if (keyText.isEmpty())
        keyText = QStringLiteral(" ");
    // Repeated as often as needed (five times whenever the key text has three
    // or more characters).
    QString k;
    while (k.size() < kLength)
        k += keyText;
    // Upper-casing makes the key independent of the case in which user and alias are given.
    k = upperEach(k.left(kLength));

    // Only encoding changes the text first, so a password comes back in upper case. When decoding,
    // the characters are scrambled units and must stay as they are.
    const QString s = encode ? upperEach(niz.left(kLength).leftJustified(kLength, u' ')) : niz.left(kLength);
    QString out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 1; i <= s.size(); ++i) {
        const quint16 x = k[i - 1].unicode() ^ keys.mixingText[i - 1].unicode();
        // The index runs 1 to 14 and then 0 for the fifteenth character.
        const int o = keys.offsets[size_t(i % kLength)];
        const quint16 c = s[i - 1].unicode();
        // Decoding undoes the steps in reverse order, modulo 65536. With c 0x41, o 3 and x 0x10,
        // encoding gives 0x44 ^ 0x10 = 0x54; decoding gives 0x44 - 3 = 0x41.
        const quint16 r = encode ? quint16(quint16(c + o) ^ x) : quint16((c ^ x) - o);
        out[i - 1] = QChar(r);
    }
    if (!encode) {
        // Padding cannot be told from blanks that ended the password, so both go.
        qsizetype n = out.size();
        while (n > 0 && out[n - 1] == u' ')
            --n;
        out.truncate(n);
    }
    return out;
}

QString TKript::kriptiraj(const QString &instanca, const QString &kljuc, const QString &niz)
{
    // Tested before loadKeys, so an empty text needs no keys.
    if (niz.isEmpty())
        return {};
    return scramble(platform::loadKeys(), true, instanca, kljuc, niz);
}

QString TKript::deKriptiraj(const QString &instanca, const QString &kljuc, const QString &niz)
{
    if (niz.isEmpty())
        return {};
    return scramble(platform::loadKeys(), false, instanca, kljuc, niz);
}

QString TKript::toStored(const QString &scrambled)
{
    if (platform::IniFile::canHold(scrambled))
        return scrambled;
    QByteArray units;
    for (QChar c : scrambled) {
        // High byte first, the order in which fromStored joins the pairs. The 30 bytes become 40
        // Base64 characters, 45 with the marker.
        units += char(c.unicode() >> 8);
        units += char(c.unicode() & 0xFF);
    }
    return kEncodedMarker + QString::fromLatin1(units.toBase64());
}

QString TKript::fromStored(const QString &stored)
{
    // The length test comes first, so a 15-character scrambled value that happens to begin with
    // the marker is taken literally.
    if (stored.size() != kLength && stored.startsWith(kEncodedMarker)) {
        const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kEncodedMarker.size()).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // Anything but exactly 30 decoded bytes falls through and is treated as plain stored text.
        if (decoded && decoded.decoded.size() == 2 * kLength) {
            QString s;
            for (qsizetype i = 0; i < decoded.decoded.size(); i += 2)
                s += QChar(quint16((quint8(decoded.decoded[i]) << 8) | quint8(decoded.decoded[i + 1])));
            return s;
        }
    }
    // Padding an empty text would turn "no password" into 15 blanks, which would then be
    // unscrambled into characters.
    if (stored.isEmpty())
        return stored;
    return stored.left(kLength).leftJustified(kLength, u' ');
}

QString TKript::vzemiGeslo(const QString &instanca, const QString &upor)
{
    const platform::IniFile ini(monitorIniPath(hostProgram()));
    const QString value = ini.readString(section(instanca), upor, QString());
    // shraniGeslo writes an empty value for an empty password, so a missing key and an empty
    // password read the same.
    if (value.isEmpty())
        return {};
    return deKriptiraj(instanca, upor, fromStored(value));
}

bool TKript::shraniGeslo(const QString &instanca, const QString &upor, const QString &uporTren,
                         const QString &geslo)
{
    if (geslo == u"*")
        return true;
    QString key = upor;
    if (key.isEmpty())
        key = uporTren;
    if (key.isEmpty())
        key = QStringLiteral("*****");
    // Scrambled under the key name it is stored by, so vzemiGeslo of that name
    // reads it back also when upor was empty.
    const QString value = geslo.isEmpty() ? QString() : toStored(kriptiraj(instanca, key.toUpper(), geslo));
    platform::IniFile ini(monitorIniPath(hostProgram()));
    return ini.writeString(section(instanca.toUpper()), key, value);
}

bool TKript::shraniGesla(const QString &instanca, const QString &sDarv, const QString &sTavoUtil,
                         const QString &sPlomek)
{
    const QString alias = instanca.toUpper();
    platform::IniFile ini(monitorIniPath(hostProgram()));
    bool ok = true;
    const std::pair<QString, const QString &> entries[] = {
        {QStringLiteral("DARV"), sDarv}, {QStringLiteral("TAVO_UTIL"), sTavoUtil}, {QStringLiteral("PLOMEK"), sPlomek}};
    for (const auto &[key, value] : entries) {
        if (value == u"*")
            continue;
        const QString stored = value.isEmpty() ? QString() : toStored(kriptiraj(alias, key, value));
        // The write stands left of && so that it still runs after an earlier entry has failed.
        ok = ini.writeString(section(alias), key, stored) && ok;
    }
    return ok;
}

namespace {

QByteArray desKey(const QString &key)
{
    const QString k = key.trimmed();
    // The length is that of the trimmed key, so blanks around eight characters do no harm.
    if (k.size() != 8)
        throw EAbort(QStringLiteral("TADSI encryption key must be 8 chars/bytes!"));
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = char(k[i].unicode() & 0xFF);
    return bytes;
}

struct des_ctx makeCipher(const QByteArray &key)
{
    struct des_ctx ctx;
    // Weak keys are accepted, as the old cipher accepted them.
    des_set_key(&ctx, reinterpret_cast<const uint8_t *>(key.constData()));
    return ctx;
}

} // namespace

QString TKript::ADEncryptString(const QString &StringToEncrypt, const QString &Key)
{
    const struct des_ctx ctx = makeCipher(desKey(Key));
    QByteArray data = platform::toAnsi(StringToEncrypt);
    // Between 1 and 8 bytes are added, each holding the count: 5 bytes get three of value 3, and 8
    // bytes get a whole extra block. Decryption can therefore always read a count from the last
    // byte.
    const int pad = DES_BLOCK_SIZE - int(data.size() % DES_BLOCK_SIZE);
    data.append(pad, char(pad));
    QByteArray out(data.size(), '\0');
    des_encrypt(&ctx, size_t(data.size()), reinterpret_cast<uint8_t *>(out.data()),
                reinterpret_cast<const uint8_t *>(data.constData()));
    return QString::fromLatin1(out.toBase64());
}

QString TKript::ADDecryptString(const QString &StringToDencrypt, const QString &Key, bool *decrypted)
{
    if (decrypted)
        *decrypted = true;
    // In Workbench an empty text goes on to desKey, so a key of the wrong length still throws
    // EAbort; the other programs return before the key is looked at.
    if (StringToDencrypt.isEmpty() && hostProgram() != Program::Workbench)
        return {};
    const struct des_ctx ctx = makeCipher(desKey(Key));
    if (StringToDencrypt.isEmpty())
        return {};
    const auto fail = [&] {
        if (decrypted)
            *decrypted = false;
        return StringToDencrypt;
    };
    // Checked before toLatin1, which replaces characters it cannot represent. Base64 text is pure
    // ASCII.
    bool latin = true;
    for (QChar c : StringToDencrypt)
        latin = latin && c.unicode() < 0x80;
    if (!latin)
        return fail();
    const auto b64 = QByteArray::fromBase64Encoding(StringToDencrypt.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // des_decrypt works on whole 8-byte blocks, and plain.back() below needs at least one byte.
    if (!b64 || b64.decoded.isEmpty() || b64.decoded.size() % DES_BLOCK_SIZE != 0)
        return fail();
    QByteArray plain(b64.decoded.size(), '\0');
    des_decrypt(&ctx, size_t(plain.size()), reinterpret_cast<uint8_t *>(plain.data()),
                reinterpret_cast<const uint8_t *>(b64.decoded.constData()));
    const int pad = quint8(plain.back());
    // The range test also keeps the loop inside the buffer, which holds at least 8 bytes.
    if (pad < 1 || pad > DES_BLOCK_SIZE)
        return fail();
    for (int i = 1; i <= pad; ++i)
        if (quint8(plain[plain.size() - i]) != pad)
            return fail();
    plain.chop(pad);
    return platform::fromAnsi(plain);
}

} // namespace tavo::common
