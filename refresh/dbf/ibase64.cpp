/*
 * Turns text into Base64 lines and back by way of its code-page bytes. Encoding goes from
 * Base64EncodeText through a buffer and Base64EncodeStream to Base64EncodeLine; decoding splits
 * the text into lines and decodes each by itself. No bits are carried from line to line, which
 * works because 45 is a multiple of three, so a full line ends on a whole group.
 */
#include "refresh/dbf/ibase64.h"

#include "platform/codepage.h"
#include "refresh/dbf/textlines.h"

#include <QBuffer>

namespace tavo::dbf {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kLineBytes = 45;

int alphabetIndex(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 26;
    if (u >= '0' && u <= '9')
        return u - '0' + 52;
    if (u == '+')
        return 62;
    if (u == '/')
        return 63;
    return -1;
}

} // namespace

// Decoding uses it to leave the padding out: for "QQ==" with "=" and n = -1 the result is 2.
int PosOfOther(QChar character, const QString &text, int n)
{
    if (n == 0)
        n = 1;
    int seen = 0;
    if (n > 0) {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i] != character && ++seen == n)
                return static_cast<int>(i) + 1;
    } else {
        for (qsizetype i = text.size() - 1; i >= 0; --i)
            if (text[i] != character && ++seen == -n)
                return static_cast<int>(i) + 1;
    }
    return 0;
}

QString Base64EncodeLine(const char *bytes, int count)
{
    QString out;
    out.reserve((count + 2) / 3 * 4);
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    int i = 0;
    for (; i + 2 < count; i += 3) {
        // Three bytes make 24 bits, read off as four groups of six: "Man" gives "TWFu".
        const unsigned v = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
        out += QLatin1Char(kAlphabet[(v >> 18) & 63]);
        out += QLatin1Char(kAlphabet[(v >> 12) & 63]);
        out += QLatin1Char(kAlphabet[(v >> 6) & 63]);
        out += QLatin1Char(kAlphabet[v & 63]);
    }
    // One byte left over fills two characters, the second with four zero bits at its end: "A"
    // gives "QQ" and the padding makes it "QQ==".
    if (count - i == 1) {
        const unsigned v = b[i] << 16;
        out += QLatin1Char(kAlphabet[(v >> 18) & 63]);
        out += QLatin1Char(kAlphabet[(v >> 12) & 63]);
    } else if (count - i == 2) {
        const unsigned v = (b[i] << 16) | (b[i + 1] << 8);
        out += QLatin1Char(kAlphabet[(v >> 18) & 63]);
        out += QLatin1Char(kAlphabet[(v >> 12) & 63]);
        out += QLatin1Char(kAlphabet[(v >> 6) & 63]);
    }
    while (out.size() % 4 != 0)
        out += QLatin1Char('=');
    return out;
}

QByteArray Base64DecodeLine(const QString &line)
{
    // The position of the last character that is not "=" gives the length: "QQ==" has 2, and 2 * 3
    // / 4 is 1 byte.
    const qsizetype outLen = static_cast<qsizetype>(PosOfOther(QLatin1Char('='), line, -1)) * 3 / 4;
    QByteArray out;
    out.reserve(outLen);
    unsigned bits = 0;
    int nbits = 0;
    for (QChar c : line) {
        if (c == QLatin1Char('='))
            break;
        const int v = alphabetIndex(c);
        if (v < 0)
            continue;
        // Old bits run out at the top of the word; at most the lowest 12 are still needed.
        bits = (bits << 6) | static_cast<unsigned>(v);
        nbits += 6;
        if (nbits >= 8) {
            nbits -= 8;
            out += static_cast<char>((bits >> nbits) & 0xFF);
        }
    }
    if (out.size() > outLen)
        out.truncate(outLen);
    return out;
}

QStringList Base64EncodeStream(QIODevice &stream)
{
    QStringList lines;
    stream.seek(0);
    for (;;) {
        const QByteArray block = stream.read(kLineBytes);
        if (block.isEmpty())
            break;
        lines << Base64EncodeLine(block.constData(), static_cast<int>(block.size()));
    }
    return lines;
}

QString Base64EncodeText(const QString &text)
{
    // The buffer works on this array, so it must live as long as stream does.
    QByteArray bytes = platform::toAnsi(text);
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    QString out;
    for (const QString &line : Base64EncodeStream(stream))
        out += line + QStringLiteral("\r\n");
    return out;
}

QString Base64DecodeText(const QString &base64)
{
    QString out;
    for (const QString &line : SplitTextLines(base64))
        out += platform::fromAnsi(Base64DecodeLine(line));
    return out;
}

} // namespace tavo::dbf
