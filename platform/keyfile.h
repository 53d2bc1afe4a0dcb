#pragma once
// The installation's secrets: the password scrambler's mixing text and
// offsets and the key of the text encryption. They live in one file in the
// Windows-directory folder (mode 0600), shared by all three programs; the
// first program that needs it and finds none makes it with random values.
// Machines that share MONITOR.INI or the installation register must share
// this file too.
#include <QString>

#include <array>
#include <stdexcept>

namespace tavo::platform {

struct TavoKeys
{
    QString mixingText;            // 15 characters
    std::array<int, 15> offsets{}; // entries 1 to 15 at indexes 0 to 14
    QString textKey;               // 8 letters and digits
};

class KeyFileError : public std::runtime_error
{
public:
    explicit KeyFileError(const QString &message);
    QString message() const;
};

// Windows-directory folder + "/tavo.key".
QString keyFilePath();

// Reads the key file, making it first when there is none. Throws KeyFileError
// when it cannot be made or is not a valid key file (an unreadable or damaged
// file is never replaced: its keys may be the ones the stored values need).
TavoKeys loadKeys();

} // namespace tavo::platform
