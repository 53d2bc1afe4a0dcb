#pragma once
// The Oracle client's list of database aliases: tnsnames.ora in the folder named by
// TNS_ADMIN (default: the user's tavo configuration folder), and the connect strings
// the access layer accepts: an alias of that file, an easy-connect
// "[//]host[:port]/service", a whole descriptor "(DESCRIPTION=...)", or empty for the
// default database named by TWO_TASK.
#include <QString>
#include <QStringList>
#include <QList>

namespace tavo::ora {

struct ConnectTarget {
    QString host;        // TCP host, or the socket folder for PROTOCOL=IPC
    int port = 1521;     // for IPC: 0 = the one server socket found in the folder
    QString service;     // SERVICE_NAME or SID
    bool ipc = false;
};

struct TnsEntry {
    QString alias;
    ConnectTarget target;
};

// Parses tnsnames.ora text. An entry that cannot be read (unbalanced brackets, no
// address or service) is skipped; the others are kept.
QList<TnsEntry> parseTnsNames(const QString &text);

// The descriptor "(DESCRIPTION=(ADDRESS=...)(CONNECT_DATA=...))" as a target; false
// when it names no usable address and service.
bool parseDescriptor(const QString &descriptor, ConnectTarget *target);

// Folder holding tnsnames.ora.
QString tnsAdminFolder();

// Aliases of tnsnames.ora in TNS_ADMIN, sorted without regard to case, each once.
QStringList OracleAliases();

// Resolves a connect string; raises ORA-12154 for an unknown alias and ORA-12162
// for an empty string without TWO_TASK or a malformed one.
ConnectTarget resolveConnectString(const QString &connectString);

} // namespace tavo::ora
