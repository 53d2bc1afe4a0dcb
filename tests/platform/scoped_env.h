/*
 * Overrides environment variables for the length of a scope, and on top of that gives tests a
 * fixture whose folders the platform code takes for its own. Teardown restores the variables
 * before the temporary root is deleted.
 */
#pragma once
// A private Windows-directory folder and program folder for one test, so no
// test touches the user's settings or another test's files.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace tavo::test {

class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name)
    {
        // Copied, because the setenv below may invalidate what getenv returned. A variable that
        // was unset leaves m_old empty, and the destructor then unsets it again.
        if (const char *old = std::getenv(name))
            m_old = QByteArray(old);
        setenv(name, value.constData(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->constData(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    // Only the pointer is kept, so the name must outlive this object, as a string literal does.
    const char *m_name;
    std::optional<QByteArray> m_old;
};

class FoldersFixture : public ::testing::Test
{
protected:
    QString winDir() const { return m_root.path() + QStringLiteral("/windows"); }
    QString progDir() const { return m_root.path() + QStringLiteral("/program"); }

    QTemporaryDir m_root;
    bool m_made = QDir().mkpath(m_root.path() + QStringLiteral("/windows"))
        && QDir().mkpath(m_root.path() + QStringLiteral("/program"));
    ScopedEnv m_win{"TAVO_WINDIR", QFile::encodeName(m_root.path() + QStringLiteral("/windows"))};
    ScopedEnv m_prog{"TAVO_PROGDIR", QFile::encodeName(m_root.path() + QStringLiteral("/program"))};
};

} // namespace tavo::test
