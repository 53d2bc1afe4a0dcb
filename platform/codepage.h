#pragma once
// The ANSI code page of the old platform: Windows-1250 (Central European).
// Files, DBF records, logs and reports the programs write keep this encoding.
#include <QByteArray>
#include <QString>

namespace tavo::platform {

QByteArray toAnsi(const QString &text);
QString fromAnsi(const QByteArray &bytes);
QString fromAnsi(const char *data, qsizetype size);
// True when every character of text has a Windows-1250 byte.
bool representableInAnsi(const QString &text);

} // namespace tavo::platform
