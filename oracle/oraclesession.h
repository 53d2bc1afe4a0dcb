#pragma once
// TOracleSession: one database session, with Oracle's transaction semantics, over the
// driver chosen for the program (the stand-in driver today).
#include "oracle/driver.h"
#include "oracle/oracleerror.h"
#include "oracle/oracletypes.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

namespace tavo::ora {

class TOracleSession;

// A dataset whose changes can be cached and applied later (TOracleDataSet, in
// oracle/dataset/); the session applies several of them in one transaction.
class TUpdatableDataSet {
public:
    virtual ~TUpdatableDataSet() = default;
    // Sends the cached changes; they stay cached until CommitUpdates or CancelUpdates.
    virtual void ApplyUpdates() = 0;
    // Forgets the cached changes once they are applied and committed.
    virtual void CommitUpdates() = 0;
    // Drops the cached changes, restoring the rows as they were read.
    virtual void CancelUpdates() = 0;
};

// The session's DBMS_OUTPUT package.
class TDBMS_Output {
public:
    explicit TDBMS_Output(TOracleSession &session) : session_(session) {}
    void Enable(int bufferSize = 20000);
    void Disable();
    // Next line of the buffer; false when none is left.
    bool GetLine(QString *line);
    // As the package has it: status 0 with a line, 1 when none is left.
    void Get_Line(QString &line, int &status);

private:
    TOracleSession &session_;
};

class TOracleSession : public QObject {
    Q_OBJECT
public:
    explicit TOracleSession(QObject *parent = nullptr);
    // Logs off (which commits), as the component does when it is freed.
    ~TOracleSession() override;

    QString LogonUsername() const { return user_; }
    void SetLogonUsername(const QString &user) { user_ = user; }
    QString LogonPassword() const { return password_; }
    void SetLogonPassword(const QString &password) { password_ = password; }
    QString LogonDatabase() const { return database_; }
    void SetLogonDatabase(const QString &database) { database_ = database; }
    TConnectAs ConnectAs() const { return connectAs_; }
    void SetConnectAs(TConnectAs as) { connectAs_ = as; }

    void LogOn();
    void LogOn(const QString &user, const QString &password, const QString &database);
    // A normal log-off: pending work is committed.
    void LogOff();
    bool Connected() const;
    void SetConnected(bool connected);

    void Commit();
    void Rollback();
    bool InTransaction() const;

    // Cancels whatever call of this session is running (ORA-01013 in the caller);
    // callable from any thread. A component cancels only its own call through
    // BreakCall(itself).
    void BreakExecution();
    void BreakCall(const void *caller);

    // Calls of several threads are serialised whatever this flag says (one connection
    // cannot take two calls at once); the flag is kept because forms set it.
    bool ThreadSafe() const { return threadSafe_; }
    void SetThreadSafe(bool on) { threadSafe_ = on; }

    TDBMS_Output &DBMS_Output() { return output_; }

    // Applies the cached changes of the datasets in one go: all of them or, on an
    // error, none (rolled back to the state before the call, the error raised). With
    // commit, the session then commits and the datasets forget their applied changes.
    void ApplyUpdates(const QList<TUpdatableDataSet *> &dataSets, bool commit);
    void CancelUpdates(const QList<TUpdatableDataSet *> &dataSets);

    QString NlsDateFormat() const;
    QString FormatDate(const QDateTime &value) const;
    // The server's id of the session (Oracle's SID), 0 when not connected.
    int SessionId() const;

    // One call into the driver: serialises with other threads and records which
    // component runs it, so that BreakCall cancels only that component's call.
    class Call {
    public:
        Call(TOracleSession &session, const void *caller);
        ~Call();
        Call(const Call &) = delete;
        Call &operator=(const Call &) = delete;
        DriverConnection &driver() { return *session_.driver_; }

    private:
        TOracleSession &session_;
        std::unique_lock<std::recursive_mutex> lock_;
    };

signals:
    void connectedChanged(bool connected);

private:
    DriverConnection &ensureDriver();

    QString user_, password_, database_;
    TConnectAs connectAs_ = caNormal;
    bool threadSafe_ = true;
    std::unique_ptr<DriverConnection> driver_;
    std::atomic<DriverConnection *> published_{nullptr};   // driver_, for the lock-free readers
    mutable std::recursive_mutex apiMutex_;
    std::mutex callMutex_;
    const void *caller_ = nullptr;
    TDBMS_Output output_;
};

} // namespace tavo::ora
