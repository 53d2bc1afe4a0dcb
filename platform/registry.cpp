/*
 * Keeps a registry-like store of keys and typed values in one JSON file. Reads load the whole file
 * and pick out a value; writes pass an edit to modify, which locks the folder, loads the file
 * again, applies the edit and replaces the file. Keys form a flat object indexed by normalised
 * path, so the hierarchy exists only in the text of the paths. Reads treat an unreadable store as
 * empty, whereas writes refuse it and set the error text.
 */
#include "platform/registry.h"

#include "platform/folderlock.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace tavo::platform {

namespace {

// The file: {"keys": {"<lower-case path>": {"path": "<as created>",
//                      "values": {"<lower-case name>": {"name": ..., "sz"|"dword": ...}}}}}
QString norm(const QString &key)
{
    // Each lookup and insert must use this form, or the same key would be stored twice:
    // "/Software/Demo/" and "software\demo" both give "software\demo". Doubled separators inside
    // the path are kept.
    QString k = key;
    k.replace(u'/', u'\\');
    while (k.startsWith(u'\\'))
        k.remove(0, 1);
    while (k.endsWith(u'\\'))
        k.chop(1);
    return k.toLower();
}

struct Store
{
    // A missing file leaves this true with no keys, so the first write can create the store. False
    // means a file is there but could not be read or parsed; modify then stops rather than
    // overwrite it.
    bool ok = true;
    QJsonObject keys;
};

Store readStore(const QString &fileName)
{
    Store s;
    QFile f(fileName);
    if (!f.exists())
        return s;
    if (!f.open(QIODevice::ReadOnly)) {
        s.ok = false;
        return s;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject()) {
        s.ok = false;
        return s;
    }
    s.keys = doc.object().value(QStringLiteral("keys")).toObject();
    return s;
}

QJsonObject valueOf(const Store &s, const QString &key, const QString &name)
{
    // toObject gives an empty object for anything absent, so a missing key, a missing value and an
    // unreadable store all end as an empty result.
    return s.keys.value(norm(key)).toObject().value(QStringLiteral("values")).toObject().value(name.toLower()).toObject();
}

// Runs edit on the loaded keys and saves them. The edit returns false when it changed nothing; the
// file is then left alone and the call still counts as a success.
template <typename Edit>
bool modify(const QString &fileName, QString &error, Edit edit)
{
    error.clear();
    // The lock is held until the function returns. Reading before taking it would let two writers
    // start from the same content, and the later one would drop the other's change.
    const FolderLock lock(QFileInfo(fileName).absolutePath());
    Store s = readStore(fileName);
    if (!s.ok) {
        error = QStringLiteral("cannot read the registry store %1").arg(fileName);
        return false;
    }
    if (!edit(s.keys))
        return true;
    QJsonObject root;
    root.insert(QStringLiteral("keys"), s.keys);
    QSaveFile out(fileName);
    // Without this, QSaveFile could fall back to writing into the store itself, and a failure
    // halfway would damage it.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
        error = out.errorString();
        return false;
    }
    // Set while the new file is still empty, so the values go into a file already limited to its
    // owner.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray data = QJsonDocument(root).toJson();
    // If commit is not reached or fails, QSaveFile discards its temporary file and the old store
    // stays.
    if (out.write(data) != data.size() || !out.commit()) {
        error = out.errorString();
        return false;
    }
    return true;
}

void ensureKey(QJsonObject &keys, const QString &key)
{
    const QString k = norm(key);
    // An existing entry keeps its values and the spelling of its first creation. Only the named
    // key is entered; its parents get no entry of their own.
    if (keys.contains(k))
        return;
    QJsonObject entry;
    QString path = key;
    path.replace(u'/', u'\\');
    entry.insert(QStringLiteral("path"), path);
    entry.insert(QStringLiteral("values"), QJsonObject());
    keys.insert(k, entry);
}

bool setValue(QJsonObject &keys, const QString &key, const QString &name, const QString &type,
              const QJsonValue &data)
{
    ensureKey(keys, key);
    QJsonObject entry = keys.value(norm(key)).toObject();
    QJsonObject values = entry.value(QStringLiteral("values")).toObject();
    // Starting from an empty object drops the former type: an integer written over a text leaves
    // only "dword", and readString then finds nothing.
    QJsonObject v;
    v.insert(QStringLiteral("name"), name);
    v.insert(type, data);
    // JSON objects are copied out by value, so the change must be put back level by level: value,
    // values, entry, keys.
    values.insert(name.toLower(), v);
    entry.insert(QStringLiteral("values"), values);
    keys.insert(norm(key), entry);
    return true;
}

} // namespace

QString RegistryStore::defaultFile()
{
    // windowsDir also creates the folder, which QSaveFile would not do.
    return windowsDir() + QStringLiteral("/registry.json");
}

RegistryStore::RegistryStore(QString fileName) : m_fileName(std::move(fileName)) {}

bool RegistryStore::keyExists(const QString &key) const
{
    return readStore(m_fileName).keys.contains(norm(key));
}

bool RegistryStore::valueExists(const QString &key, const QString &name) const
{
    // setValue stores at least a name and its data, so an empty object can only mean that the
    // value is absent.
    return !valueOf(readStore(m_fileName), key, name).isEmpty();
}

QStringList RegistryStore::valueNames(const QString &key) const
{
    QStringList out;
    const QJsonObject values =
        readStore(m_fileName).keys.value(norm(key)).toObject().value(QStringLiteral("values")).toObject();
    // The stored name keeps the spelling of the last write; the order follows the lower-case
    // names, not the order of creation.
    for (const QJsonValue v : values)
        out << v.toObject().value(QStringLiteral("name")).toString();
    return out;
}

std::optional<QString> RegistryStore::readString(const QString &key, const QString &name) const
{
    const QJsonObject v = valueOf(readStore(m_fileName), key, name);
    // A value of the other type counts as absent, while a stored empty text is returned as an
    // empty text.
    if (!v.contains(QStringLiteral("sz")))
        return std::nullopt;
    return v.value(QStringLiteral("sz")).toString();
}

std::optional<qint64> RegistryStore::readInteger(const QString &key, const QString &name) const
{
    const QJsonObject v = valueOf(readStore(m_fileName), key, name);
    if (!v.contains(QStringLiteral("dword")))
        return std::nullopt;
    return qint64(v.value(QStringLiteral("dword")).toDouble());
}

bool RegistryStore::createKey(const QString &key)
{
    return modify(m_fileName, m_lastError, [&](QJsonObject &keys) {
        // Creating a key that exists succeeds without rewriting the file.
        if (keys.contains(norm(key)))
            return false;
        ensureKey(keys, key);
        return true;
    });
}

bool RegistryStore::writeString(const QString &key, const QString &name, const QString &value)
{
    return modify(m_fileName, m_lastError,
                  [&](QJsonObject &keys) { return setValue(keys, key, name, QStringLiteral("sz"), value); });
}

bool RegistryStore::writeInteger(const QString &key, const QString &name, qint64 value)
{
    return modify(m_fileName, m_lastError, [&](QJsonObject &keys) {
        // JSON numbers are doubles, so integers are exact up to 2^53 in size; 32-bit values fit
        // easily.
        return setValue(keys, key, name, QStringLiteral("dword"), double(value));
    });
}

bool RegistryStore::deleteValue(const QString &key, const QString &name)
{
    return modify(m_fileName, m_lastError, [&](QJsonObject &keys) {
        const QString k = norm(key);
        QJsonObject entry = keys.value(k).toObject();
        QJsonObject values = entry.value(QStringLiteral("values")).toObject();
        // Leaving here also keeps the inserts below from creating an entry for a key that does not
        // exist. Removing the last value leaves the key in place.
        if (!values.contains(name.toLower()))
            return false;
        values.remove(name.toLower());
        entry.insert(QStringLiteral("values"), values);
        keys.insert(k, entry);
        return true;
    });
}

bool RegistryStore::deleteKey(const QString &key)
{
    return modify(m_fileName, m_lastError, [&](QJsonObject &keys) {
        const QString k = norm(key);
        bool changed = false;
        // keys() returns a separate list, so entries can be removed during the loop.
        for (const QString &name : keys.keys()) {
            // The added separator limits the match to real subkeys: deleting "a\b" also removes
            // "a\b\c" but not "a\bc".
            if (name == k || name.startsWith(k + u'\\')) {
                keys.remove(name);
                changed = true;
            }
        }
        return changed;
    });
}

} // namespace tavo::platform
