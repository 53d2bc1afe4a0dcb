#pragma once
// Base64 of texts for the long-text store: the text's Windows-1250 bytes,
// 45 bytes (60 characters) to a line, every line ended by CR LF.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

namespace tavo::dbf {

QString Base64EncodeText(const QString &text);
QString Base64DecodeText(const QString &base64);
// Reads the stream from its start, 45 bytes to a line.
QStringList Base64EncodeStream(QIODevice &stream);
// Base64 of up to 45 bytes, padded with "=" to a multiple of four.
QString Base64EncodeLine(const char *bytes, int count);
// Decodes from the start, skipping characters outside the alphabet and stopping
// at the first "="; yields at most (last non-"=" position) * 3 / 4 bytes.
QByteArray Base64DecodeLine(const QString &line);
// 1-based position of the n-th character that differs from character, counted
// from the start for n > 0 and from the end for n < 0 (0 counts as 1); 0 when none.
int PosOfOther(QChar character, const QString &text, int n);

} // namespace tavo::dbf
