/*
 * Converts text between QString and Windows-1250 bytes, and tells beforehand whether a text
 * survives that conversion unchanged.
 */
#include "codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tavo::platform {

namespace {
constexpr const char *kCodePage = "windows-1250";
}

QByteArray toAnsi(const QString &text)
{
    QStringEncoder enc(kCodePage);
    return enc.encode(text);
}

QString fromAnsi(const QByteArray &bytes)
{
    QStringDecoder dec(kCodePage);
    return dec.decode(bytes);
}

QString fromAnsi(const char *data, qsizetype size)
{
    return fromAnsi(QByteArray::fromRawData(data, size));
}

bool representableInAnsi(const QString &text)
{
    QStringEncoder enc(kCodePage, QStringEncoder::Flag::Stateless);
    const QByteArray b = enc.encode(text);
    if (enc.hasError())
        return false;
    // Decoding the bytes again also catches a character the encoder replaced without reporting an
    // error.
    return fromAnsi(b) == text;
}

} // namespace tavo::platform
