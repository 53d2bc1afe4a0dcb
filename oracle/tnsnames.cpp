/*
 * Turns a connect string into a host, port and service. Descriptors are parsed into a tree of
 * bracketed nodes, from which parseDescriptor picks the address and service by key. The alias file
 * is cut into one chunk per entry, and each chunk's right-hand side goes through that same parser.
 * Nothing is cached: the file is read again at each listing of aliases and each alias lookup.
 */
#include "oracle/tnsnames.h"
#include "oracle/oracleerror.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <algorithm>

namespace tavo::ora {
namespace {

// A parenthesised tree: (KEY=value) or (KEY=(...)(...)).
struct Node {
    QString key;
    QString value;
    QList<Node> children;
};

bool parseNode(const QString &s, int &i, Node *out);

void skipSpace(const QString &s, int &i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
}

// Reads one bracketed node at i by recursive descent and leaves i just past its closing bracket,
// so the caller can go on with the next sibling. For "(A=(B=1)(C=2))" the node A gets children B
// and C and an empty value. On failure i stays wherever reading stopped and out may be half
// filled.
bool parseNode(const QString &s, int &i, Node *out)
{
    skipSpace(s, i);
    if (i >= s.size() || s[i] != '(')
        return false;
    ++i;
    const int keyStart = i;
    while (i < s.size() && s[i] != '=' && s[i] != '(' && s[i] != ')')
        ++i;
    if (i >= s.size() || s[i] != '=')
        return false;
    // Keys are stored in upper case because find compares them exactly; values keep their case.
    out->key = s.mid(keyStart, i - keyStart).trimmed().toUpper();
    ++i;
    skipSpace(s, i);
    if (i < s.size() && s[i] == '(') {
        while (true) {
            skipSpace(s, i);
            if (i >= s.size())
                return false;
            if (s[i] == ')') {
                ++i;
                return true;
            }
            Node child;
            if (!parseNode(s, i, &child))
                return false;
            out->children.append(child);
        }
    }
    const int valStart = i;
    while (i < s.size() && s[i] != ')' && s[i] != '(')
        ++i;
    if (i >= s.size() || s[i] != ')')
        return false;
    out->value = s.mid(valStart, i - valStart).trimmed();
    ++i;
    return true;
}

// Depth first, starting with n itself, so the first match in text order wins: of several ADDRESS
// nodes only the first is used. The pointer leads into the tree and is valid only as long as its
// root.
const Node *find(const Node &n, const QString &key)
{
    if (n.key == key)
        return &n;
    for (const Node &c : n.children)
        if (const Node *f = find(c, key))
            return f;
    return nullptr;
}

QString stripComments(const QString &text)
{
    QStringList lines = text.split('\n');
    for (QString &l : lines) {
        const int hash = l.indexOf('#');
        if (hash >= 0)
            l.truncate(hash);
    }
    return lines.join('\n');
}

} // namespace

bool parseDescriptor(const QString &descriptor, ConnectTarget *target)
{
    int i = 0;
    Node root;
    if (!parseNode(descriptor, i, &root))
        return false;
    skipSpace(descriptor, i);
    // Text after the root's closing bracket makes the whole descriptor invalid.
    if (i != descriptor.size())
        return false;
    const Node *address = find(root, "ADDRESS");
    const Node *data = find(root, "CONNECT_DATA");
    if (!address || !data)
        return false;
    // Filled apart from *target, which is therefore untouched when false is returned.
    ConnectTarget t;
    const Node *protocol = find(*address, "PROTOCOL");
    if (protocol && protocol->value.compare("IPC", Qt::CaseInsensitive) == 0) {
        const Node *key = find(*address, "KEY");
        if (!key || key->value.isEmpty())
            return false;
        t.ipc = true;
        t.host = key->value;
        // Without PORT the server's socket in that folder tells it (see ConnectTarget).
        t.port = 0;
        if (const Node *port = find(*address, "PORT")) {
            bool ok = false;
            t.port = port->value.toInt(&ok);
            if (!ok || t.port <= 0 || t.port > 65535)
                return false;
        }
    } else {
        const Node *host = find(*address, "HOST");
        if (!host || host->value.isEmpty())
            return false;
        t.host = host->value;
        // Without PORT the default 1521 of ConnectTarget stays.
        if (const Node *port = find(*address, "PORT")) {
            bool ok = false;
            t.port = port->value.toInt(&ok);
            if (!ok || t.port <= 0 || t.port > 65535)
                return false;
        }
    }
    // SERVICE_NAME wins over SID when both are present.
    const Node *service = find(*data, "SERVICE_NAME");
    if (!service)
        service = find(*data, "SID");
    if (!service || service->value.isEmpty())
        return false;
    t.service = service->value;
    *target = t;
    return true;
}

QList<TnsEntry> parseTnsNames(const QString &text)
{
    // An entry begins on a line whose first character starts a name; continuation
    // lines begin with a blank or a bracket. Cutting there keeps a broken entry from
    // swallowing the ones after it.
    QList<QString> chunks;
    for (const QString &line : stripComments(text).split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QChar c = line[0];
        // Continuation lines ahead of the first entry have nothing to join and are dropped.
        if (!c.isSpace() && c != '(' && c != ')')
            chunks.append(line);
        else if (!chunks.isEmpty())
            chunks.last() += '\n' + line;
    }
    QList<TnsEntry> entries;
    static const QRegularExpression nameRe(QStringLiteral("^[A-Za-z0-9_.$#-]+$"));
    for (const QString &chunk : chunks) {
        // The first '=' ends the alias list; those inside the descriptor come later.
        const int eq = chunk.indexOf('=');
        if (eq <= 0)
            continue;
        ConnectTarget target;
        if (!parseDescriptor(chunk.mid(eq + 1).trimmed(), &target))
            continue;
        // Several names may share one descriptor: "A, B = (...)" gives two entries with the same
        // target. A name that fails the pattern is left out without losing the others.
        for (const QString &name : chunk.left(eq).split(',')) {
            const QString alias = name.trimmed();
            if (nameRe.match(alias).hasMatch())
                entries.append({alias, target});
        }
    }
    return entries;
}

QString tnsAdminFolder()
{
    const QString env = qEnvironmentVariable("TNS_ADMIN");
    if (!env.isEmpty())
        return env;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + "/.config";
    return config + "/tavo";
}

namespace {

QList<TnsEntry> readTnsNames()
{
    QFile f(tnsAdminFolder() + "/tnsnames.ora");
    // A file that cannot be opened counts as an empty list, so looking up an alias then ends in
    // ORA-12154.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return parseTnsNames(QString::fromUtf8(f.readAll()));
}

} // namespace

QStringList OracleAliases()
{
    QStringList aliases;
    for (const TnsEntry &e : readTnsNames()) {
        // Of aliases differing only in case the first spelling in the file is kept, which is also
        // the entry resolveConnectString finds.
        const bool seen = std::any_of(aliases.begin(), aliases.end(),
                                      [&](const QString &a) { return a.compare(e.alias, Qt::CaseInsensitive) == 0; });
        if (!seen)
            aliases.append(e.alias);
    }
    std::sort(aliases.begin(), aliases.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return aliases;
}

// Tries the forms in a fixed order: descriptor, easy connect, then alias. The value of TWO_TASK
// goes through the same steps, so it may take any of these forms.
ConnectTarget resolveConnectString(const QString &connectString)
{
    QString s = connectString.trimmed();
    if (s.isEmpty()) {
        s = qEnvironmentVariable("TWO_TASK").trimmed();
        if (s.isEmpty())
            throwOra(12162);
    }
    ConnectTarget t;
    if (s.startsWith('(')) {
        if (!parseDescriptor(s, &t))
            throwOra(12154);
        return t;
    }
    // Easy connect: [//]host[:port]/service
    static const QRegularExpression easy(QStringLiteral("^(?://)?([^:/\\s]+)(?::(\\d+))?/([^/\\s:]+)$"));
    const auto m = easy.match(s);
    if (m.hasMatch()) {
        t.host = m.captured(1);
        if (!m.captured(2).isEmpty())
            t.port = m.captured(2).toInt();
        t.service = m.captured(3);
        // Also catches digits too many for an int, which toInt turns into 0.
        if (t.port <= 0 || t.port > 65535)
            throwOra(12154);
        return t;
    }
    for (const TnsEntry &e : readTnsNames())
        if (e.alias.compare(s, Qt::CaseInsensitive) == 0)
            return e.target;
    throwOra(12154);
}

} // namespace tavo::ora
