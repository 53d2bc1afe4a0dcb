#pragma once
// Exceptions of the common units: a message for the user, as the old
// platform's exception objects carried one.
#include <QString>

#include <stdexcept>

namespace tavo::common {

class Exception : public std::runtime_error
{
public:
    explicit Exception(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// An operation stopped on purpose; the caller's handler decides what to show.
class EAbort : public Exception
{
public:
    using Exception::Exception;
};

} // namespace tavo::common
