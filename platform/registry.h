#pragma once
// The current user's registry: keys named by their registry path
// ("Software\QTVVelkora\Tavo_Sql\LoginData"), compared without case, each
// holding named text and integer values. Kept in one file in the
// Windows-directory folder (mode 0600); every call reads or writes the file.
#include <QString>
#include <QStringList>

#include <optional>

namespace tavo::platform {

class RegistryStore
{
public:
    // Windows-directory folder + "/registry.json".
    static QString defaultFile();

    explicit RegistryStore(QString fileName = defaultFile());

    bool keyExists(const QString &key) const;
    bool valueExists(const QString &key, const QString &name) const;
    QStringList valueNames(const QString &key) const;

    std::optional<QString> readString(const QString &key, const QString &name) const;
    std::optional<qint64> readInteger(const QString &key, const QString &name) const;

    // Each creates the key when missing; false when the store cannot be written
    // (it then stays as it was; lastError says why).
    bool createKey(const QString &key);
    bool writeString(const QString &key, const QString &name, const QString &value);
    bool writeInteger(const QString &key, const QString &name, qint64 value);
    bool deleteValue(const QString &key, const QString &name);
    // Removes the key with every key below it.
    bool deleteKey(const QString &key);

    const QString &lastError() const { return m_lastError; }

private:
    QString m_fileName;
    QString m_lastError;
};

} // namespace tavo::platform
