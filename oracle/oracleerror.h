#pragma once
// The one exception of the Oracle access layer: an ORA code with the message in
// Oracle's own form ("ORA-00942: table or view does not exist") and, when the
// server could place it, the line and column in the statement text as the caller
// gave it (1-based; 0 when unknown).
#include <QString>
#include <stdexcept>
#include <string>

namespace tavo::ora {

class EOracleError : public std::exception {
public:
    EOracleError(int code, const QString &message, int line = 0, int position = 0);

    int ErrorCode() const { return code_; }
    QString Message() const { return message_; }
    int ErrorLine() const { return line_; }
    int ErrorPosition() const { return position_; }
    const char *what() const noexcept override { return what_.c_str(); }

    void setPlace(int line, int position) { line_ = line; position_ = position; }

private:
    int code_;
    QString message_;
    int line_;
    int position_;
    std::string what_;
};

// "ORA-nnnnn: text" for a code and the text Oracle gives it.
QString oraText(int code, const QString &text);
// Oracle's standard text for the codes this layer raises itself.
QString oraStandardText(int code);
// Raises code with its standard text.
[[noreturn]] void throwOra(int code, int line = 0, int position = 0);

// A server error as libpq reports it, mapped onto Oracle's code and message.
struct ServerError {
    QString sqlstate;
    QString message;     // primary message
    QString detail;
    QString schema, table, column, constraint;
    int position = 0;    // 1-based character position in the statement sent, 0 = none
    // An error in a statement the server ran on the statement's behalf (a function's EXECUTE):
    // that statement and the 1-based position in it.
    QString internalQuery;
    int internalPosition = 0;
};
// A message that already begins "ORA-nnnnn: " is taken as it stands; anything else
// goes through the SQLSTATE table.
EOracleError mapServerError(const ServerError &e);
// A refused connection (libpq gives text only) mapped onto the log-on errors.
EOracleError mapConnectError(const QString &libpqMessage, const QString &user);

} // namespace tavo::ora
