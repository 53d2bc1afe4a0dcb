/*
 * Guards one driver connection for use by several threads. Driver work such as commits and output
 * calls runs inside a Call, which holds apiMutex_ and records in caller_ who is running. The break
 * functions take only callMutex_, so they can cancel while another thread is still inside its
 * call. LogOn creates the driver on first use, and LogOff disconnects but keeps it. State readers
 * go through published_ and take no lock.
 */
#include "oracle/oraclesession.h"

#include "oracle/oraclequery.h"

namespace tavo::ora {

void TDBMS_Output::Enable(int bufferSize)
{
    TOracleSession::Call call(session_, this);
    call.driver().enableOutput(bufferSize);
}

void TDBMS_Output::Disable()
{
    TOracleSession::Call call(session_, this);
    call.driver().disableOutput();
}

bool TDBMS_Output::GetLine(QString *line)
{
    TOracleSession::Call call(session_, this);
    return call.driver().getOutputLine(line);
}

void TDBMS_Output::Get_Line(QString &line, int &status)
{
    line.clear();
    // Follows DBMS_OUTPUT: 0 means a line was read, 1 that there was none, in which case line is
    // left to GetLine after being cleared.
    status = GetLine(&line) ? 0 : 1;
}

TOracleSession::TOracleSession(QObject *parent) : QObject(parent), output_(*this) {}

TOracleSession::~TOracleSession()
{
    try {
        LogOff();
    } catch (const EOracleError &) {
        // Nothing can be reported from a destructor; the server rolls back what it could not commit.
    }
}

DriverConnection &TOracleSession::ensureDriver()
{
    if (!driver_) {
        // The pointer is published only after the driver has been fully created, and log-offs
        // leave it in place.
        driver_ = createDriverConnection();
        published_ = driver_.get();
    }
    return *driver_;
}

TOracleSession::Call::Call(TOracleSession &session, const void *caller)
    : session_(session), lock_(session.apiMutex_, std::defer_lock)
{
    // Calls are always serialised: the driver's connection cannot take two at once.
    lock_.lock();
    // If this throws, the destructor of Call does not run, but the member lock_ still releases the
    // mutex, and caller_ has not been touched.
    if (!session_.driver_ || !session_.driver_->connected())
        throwOra(3114);
    std::lock_guard<std::mutex> guard(session_.callMutex_);
    session_.caller_ = caller;
}

TOracleSession::Call::~Call()
{
    // Runs before lock_ is released, so it cannot wipe out the caller of the next thread's call.
    std::lock_guard<std::mutex> guard(session_.callMutex_);
    session_.caller_ = nullptr;
}

void TOracleSession::LogOn()
{
    std::lock_guard<std::recursive_mutex> lock(apiMutex_);
    DriverConnection &d = ensureDriver();
    LogonRequest request;
    request.user = user_;
    request.password = password_;
    request.connectString = database_;
    request.connectAs = connectAs_;
    // A refused log-on leaves by exception, so connectedChanged is emitted only after success.
    d.logon(request);
    emit connectedChanged(true);
}

void TOracleSession::LogOn(const QString &user, const QString &password, const QString &database)
{
    // Stored before the attempt and kept if it fails, so a plain LogOn() tries again with the same
    // values.
    user_ = user;
    password_ = password;
    database_ = database;
    LogOn();
}

void TOracleSession::LogOff()
{
    std::lock_guard<std::recursive_mutex> lock(apiMutex_);
    if (!driver_ || !driver_->connected())
        return;
    driver_->logoff();
    emit connectedChanged(false);
}

// The state readers take no lock: a form may ask while another thread's call runs.
bool TOracleSession::Connected() const
{
    const DriverConnection *d = published_;
    return d && d->connected();
}

void TOracleSession::SetConnected(bool connected)
{
    if (connected == Connected())
        return;
    if (connected)
        LogOn();
    else
        LogOff();
}

void TOracleSession::Commit()
{
    Call call(*this, this);
    call.driver().commit();
}

void TOracleSession::Rollback()
{
    Call call(*this, this);
    call.driver().rollback();
}

bool TOracleSession::InTransaction() const
{
    const DriverConnection *d = published_;
    return d && d->connected() && d->inTransaction();
}

void TOracleSession::BreakExecution()
{
    std::lock_guard<std::mutex> guard(callMutex_);
    // With no call running caller_ is null and nothing is cancelled.
    if (DriverConnection *d = published_; caller_ && d)
        d->cancel();
}

void TOracleSession::BreakCall(const void *caller)
{
    // Held while cancelling: the running call cannot end and another begin meanwhile.
    std::lock_guard<std::mutex> guard(callMutex_);
    if (DriverConnection *d = published_; caller && caller_ == caller && d)
        d->cancel();
}

// The data sets are applied in list order behind a savepoint. If one fails, the work of all of
// them is undone while earlier changes in the transaction remain, and the error is passed on.
void TOracleSession::ApplyUpdates(const QList<TUpdatableDataSet *> &dataSets, bool commit)
{
    auto run = [this](const QString &sql) {
        TOracleQuery q;
        q.SetSession(this);
        q.SetSQL(sql);
        q.Execute();
    };
    run(QStringLiteral("SAVEPOINT tavo_apply_updates"));
    try {
        for (TUpdatableDataSet *ds : dataSets)
            if (ds)
                ds->ApplyUpdates();
    } catch (...) {
        try {
            run(QStringLiteral("ROLLBACK TO SAVEPOINT tavo_apply_updates"));
        } catch (const EOracleError &) {
            // The first error is the one to report.
        }
        throw;
    }
    // Without commit the changes stay in the open transaction, and the data sets are not told to
    // treat them as final.
    if (!commit)
        return;
    Commit();
    // Comes after the server's commit: if Commit throws, the data sets have not yet been told that
    // their changes are permanent.
    for (TUpdatableDataSet *ds : dataSets)
        if (ds)
            ds->CommitUpdates();
}

void TOracleSession::CancelUpdates(const QList<TUpdatableDataSet *> &dataSets)
{
    for (TUpdatableDataSet *ds : dataSets)
        if (ds)
            ds->CancelUpdates();
}

QString TOracleSession::NlsDateFormat() const
{
    const DriverConnection *d = published_;
    return d ? d->dateFormat() : QString();
}

QString TOracleSession::FormatDate(const QDateTime &value) const
{
    const DriverConnection *d = published_;
    // Before the first log-on there is no driver to ask, so a fixed pattern is used: 5 March 2024
    // gives "05.03.24".
    return d ? d->formatDate(value) : value.toString(QStringLiteral("dd.MM.yy"));
}

int TOracleSession::SessionId() const
{
    const DriverConnection *d = published_;
    return d ? d->sessionId() : 0;
}

} // namespace tavo::ora
