#pragma once
// Oracle names as tool forms put them into statements: whether a name a user
// typed is a valid Oracle name, and a dictionary name quoted.
#include <QRegularExpression>
#include <QString>

namespace tavo::utilities {

// A valid Oracle name: a letter, then letters, digits, _, $ or #, at most
// 30 characters.
inline bool veljavnoOracleIme(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
    return re.match(name).hasMatch();
}

// A name from the dictionary, quoted.
inline QString navedenoIme(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace tavo::utilities
