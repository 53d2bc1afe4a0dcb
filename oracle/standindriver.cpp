// The stand-in driver's connection and calls: log-on, pipelines, statements and
// transactions, DBMS_OUTPUT, stored calls; the driver registry.
#include "oracle/standindriver.h"
#include "oracle/standinconnection.h"
#include "oracle/standinvalues.h"

#include "oracle/tnsnames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace tavo::ora {
namespace standin {
namespace {

QString osUser()
{
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString programName()
{
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', -1);
    return name.left(63);
}

QString terminalName()
{
    if (const char *tty = ttyname(STDIN_FILENO))
        return QString::fromLocal8Bit(tty);
    return QSysInfo::machineHostName();
}

} // namespace

QString defaultDateFormat()
{
    // The client's NLS_DATE_FORMAT, as the Oracle client reads it; otherwise the
    // format of the Slovenian territory the tools run in.
    const QString env = qEnvironmentVariable("NLS_DATE_FORMAT");
    return env.isEmpty() ? QStringLiteral("DD.MM.RR") : env;
}

// ---------------------------------------------------------------------------------
// StandinConnection: plumbing

void StandinConnection::noticeReceiver(void *self, const PGresult *r)
{
    // A session terminated while idle: the server's FATAL message arrives as a notice.
    auto *c = static_cast<StandinConnection *>(self);
    const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    if (state && (qstrcmp(state, "57P01") == 0 || qstrcmp(state, "57P02") == 0))
        c->killed_ = true;
    if (state && qstrcmp(state, "01TDL") == 0)
        c->dynamicDdl_ = true;
    // Server code reports Oracle's success-with-info warnings as notices "ORA-nnnnn: ...".
    const char *message = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    if (message && qstrncmp(message, "ORA-", 4) == 0) {
        const QString text = QString::fromUtf8(message);
        static const QRegularExpression oraRe(QStringLiteral("^ORA-(\\d{5}): "));
        const auto m = oraRe.match(text);
        if (m.hasMatch()) {
            c->warningCode_ = m.captured(1).toInt();
            c->warningMessage_ = text;
        }
    }
}

void StandinConnection::closeConnection()
{
    for (StandinCursor *c : cursors_)
        c->detach();
    cursors_.clear();
    {
        std::lock_guard<std::mutex> lock(cancelMutex_);
        if (cancel_)
            PQfreeCancel(cancel_);
        cancel_ = nullptr;
    }
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
    connected_ = false;
    oraTxn_ = linkTxn_ = false;
    savepoints_.clear();
    pendingSyncs_ = 0;
    readAhead_ = {};
    backendPid_ = 0;
    forgetCatalog();
    statements_.takeDroppedNames();   // they went with the server's session
    staleStatements_.clear();
    blockRoutines_.clear();
    txnBlockRoutines_.clear();
}

void StandinConnection::forgetCatalog()
{
    for (Routine &r : routines_)
        for (QByteArray &name : r.prepared)
            staleStatements_.push_back(std::move(name));
    routines_.clear();
    packages_.clear();
    routineKinds_.clear();
    // Translations asked the catalog too (which names are packages).
    statements_.clear();
}

void StandinConnection::transactionEnded(bool committed)
{
    // Routines of blocks made inside a transaction live or die with it.
    if (committed)
        blockRoutines_.unite(txnBlockRoutines_);
    txnBlockRoutines_.clear();
    savepoints_.clear();
}

void StandinConnection::connectionLost()
{
    const bool killed = killed_;
    closeConnection();
    throwOra(killed ? 28 : 3113);
}

void StandinConnection::drainPending()
{
    while (pendingSyncs_ > 0) {
        PGresult *r = PQgetResult(conn_);
        if (!r) {
            if (PQstatus(conn_) == CONNECTION_BAD)
                connectionLost();
            continue;
        }
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync)
            --pendingSyncs_;
    }
}

void StandinConnection::checkAlive()
{
    if (!conn_)
        throwOra(3114);
    settleReadAhead();
    // Pipelines whose answers are still out are read after the next one is sent, so that
    // the server takes both at once.
    // Read what the server may have sent while we were idle: a killed session's
    // FATAL notice tells ORA-00028 from a plain lost connection.
    if (PQconsumeInput(conn_) == 0 || killed_ || PQstatus(conn_) == CONNECTION_BAD) {
        PQisBusy(conn_);
        connectionLost();
    }
    PQisBusy(conn_);
    if (killed_)
        connectionLost();
}

namespace {

// Marks a call the server is working on, so that cancel() may interrupt it.
class ActiveCall {
public:
    ActiveCall(std::mutex &m, bool &flag) : m_(m), flag_(flag)
    {
        std::lock_guard<std::mutex> lock(m_);
        flag_ = true;
    }
    ~ActiveCall()
    {
        std::lock_guard<std::mutex> lock(m_);
        flag_ = false;
    }

private:
    std::mutex &m_;
    bool &flag_;
};

} // namespace

void StandinConnection::sendSteps(const std::vector<Step> &steps, bool sync)
{
    std::vector<QByteArray> storage;
    std::vector<const char *> values;
    std::vector<Oid> types;
    for (const Step &s : steps) {
        const int n = s.binds ? int(s.binds->size()) : 0;
        storage.clear();
        values.assign(n, nullptr);
        types.assign(n, 0);
        storage.reserve(n);
        for (int i = 0; i < n; ++i) {
            const BindValue *b = (*s.binds)[i];
            storage.push_back(bindText(*b));
            // '' is NULL in Oracle, bound or written.
            values[i] = storage.back().isEmpty() ? nullptr : storage.back().constData();
            if (s.typed)
                types[i] = declaredOid(b->type);
        }
        bool sent = true;
        if (s.catalogGuard) {
            const char *generation = generation_.constData();
            sent = PQsendQueryPrepared(conn_, "tavo$catalog", 1, &generation, nullptr, nullptr, 0);
        }
        if (!sent) {
        } else if (s.prepared.isEmpty()) {
            sent = PQsendQueryParams(conn_, s.sql.constData(), n, n ? types.data() : nullptr, n ? values.data() : nullptr,
                                     nullptr, nullptr, 0);
        } else {
            sent = (!s.madeAs || PQsendPrepare(conn_, s.prepared.constData(), s.sql.constData(), n,
                                               s.typed && n ? types.data() : nullptr)) &&
                   PQsendQueryPrepared(conn_, s.prepared.constData(), n, n ? values.data() : nullptr, nullptr, nullptr, 0);
        }
        if (!sent)
            connectionLost();
    }
    if (!(sync ? PQpipelineSync(conn_) : PQsendFlushRequest(conn_) && PQflush(conn_) == 0))
        connectionLost();
}

std::vector<Result> StandinConnection::collect(const std::vector<Step> &steps, bool sync)
{
    auto take = [this] {
        Result r(PQgetResult(conn_));
        if (!r)
            connectionLost();
        // Each statement's results end with a null.
        while (PGresult *extra = PQgetResult(conn_))
            PQclear(extra);
        if (PQresultStatus(r.get()) == PGRES_FATAL_ERROR) {
            const char *state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
            const bool killed = state && (qstrcmp(state, "57P01") == 0 || qstrcmp(state, "57P02") == 0);
            if (killed)
                killed_ = true;
            if (killed || PQstatus(conn_) == CONNECTION_BAD)
                connectionLost();
        }
        return r;
    };
    std::vector<Result> results;
    results.reserve(steps.size());
    for (const Step &step : steps) {
        // A step's answers: the catalog check, the preparation, the statement's own. The
        // first that failed is the step's.
        Result failed;
        if (step.catalogGuard) {
            Result guard = take();
            if (PQresultStatus(guard.get()) != PGRES_TUPLES_OK) {
                const char *state = PQresultErrorField(guard.get(), PG_DIAG_SQLSTATE);
                catalogChanged_ = state && qstrcmp(state, "22012") == 0;
                failed = std::move(guard);
            }
        }
        if (step.madeAs) {
            Result prepared = take();
            if (failed)
                ;
            else if (PQresultStatus(prepared.get()) == PGRES_COMMAND_OK)
                *step.madeAs = step.prepared;
            else
                failed = std::move(prepared);
        }
        Result own = take();
        results.push_back(failed ? std::move(failed) : std::move(own));
    }
    if (!sync)
        return results;
    Result syncResult(PQgetResult(conn_));
    if (!syncResult || PQresultStatus(syncResult.get()) != PGRES_PIPELINE_SYNC)
        connectionLost();
    return results;
}

void StandinConnection::endOpenPipeline(bool keep)
{
    if ((keep && !PQsendQueryParams(conn_, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0)) || !PQpipelineSync(conn_))
        connectionLost();
    ++pendingSyncs_;
    PQflush(conn_);
    pendingTxnOpen_ = keep;
}

Step StandinConnection::statementStep(const tr::Translation &t, const std::vector<const BindValue *> &params,
                                      bool typed, QByteArray *preparedAs)
{
    Step step{QByteArray(), &params, typed};
    if (preparedAs) {
        // A routine's call: the same text each time, parsed once per session.
        step.prepared = *preparedAs;
        if (step.prepared.isEmpty()) {
            step.sql = t.sql.toUtf8();
            step.prepared = "tavo_s" + QByteArray::number(++preparedSeq_);
            step.madeAs = preparedAs;
        }
        return step;
    }
    CachedStatement *st = current_;
    if (!st || &st->translation != &t || st->dropped || st->runs == 0 || generation_.isEmpty()) {
        step.sql = t.sql.toUtf8();
        return step;
    }
    // Run again: the server keeps its parsed form.
    QByteArray &name = st->prepared[typed ? 1 : 0];
    step.prepared = name;
    if (name.isEmpty()) {
        step.sql = t.sql.toUtf8();
        step.prepared = "tavo_s" + QByteArray::number(++preparedSeq_);
        step.madeAs = &name;
    } else {
        // Parsed against the catalog of an earlier generation: checked first.
        step.catalogGuard = true;
    }
    return step;
}

void StandinConnection::dropPreparedStatements()
{
    for (QByteArray &name : statements_.takeDroppedNames())
        staleStatements_.push_back(std::move(name));
    // Out of a transaction: DEALLOCATE cannot fail there and spoil pending work.
    if (staleStatements_.empty() || pgTxnOpen())
        return;
    std::vector<Step> steps;
    for (const QByteArray &name : staleStatements_)
        steps.push_back({"DEALLOCATE " + name});
    staleStatements_.clear();
    run(steps);
}

std::vector<Result> StandinConnection::run(const std::vector<Step> &steps)
{
    checkAlive();
    ActiveCall active(cancelMutex_, callActive_);
    sendSteps(steps);
    drainPending();
    return collect(steps);
}

void StandinConnection::sendAsync(const std::vector<Step> &steps)
{
    settleReadAhead();
    // Statements whose answer nobody needs now (closing a cursor, ending a read-only
    // transaction): sent at once, their answers read before the next call.
    const bool open = pgTxnOpen();
    for (const Step &s : steps)
        if (!PQsendQueryParams(conn_, s.sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
            return;
    if (PQpipelineSync(conn_)) {
        ++pendingSyncs_;
        pendingTxnOpen_ = open;
    }
    PQflush(conn_);
}


bool StandinConnection::wroteAnything(const PGresult *xidResult) const
{
    return xidResult && PQresultStatus(xidResult) == PGRES_TUPLES_OK && PQntuples(xidResult) == 1 &&
           PQgetvalue(xidResult, 0, 0)[0] == 't';
}


void StandinConnection::endIdleTransactionAsync(std::vector<Step> steps)
{
    // A transaction block opened only for reading ends as soon as nothing needs it.
    bool cursorsOpen = false;
    for (StandinCursor *c : cursors_)
        cursorsOpen = cursorsOpen || c->serverOpen();
    bool commit = false;
    if (!oraTxn_ && !cursorsOpen && pgTxnOpen()) {
        steps.push_back({"COMMIT"});
        commit = true;
    }
    if (!steps.empty())
        sendAsync(steps);
    if (commit) {
        pendingTxnOpen_ = false;
        transactionEnded(true);
    }
}

std::vector<Step> StandinConnection::dateFormatSteps() const
{
    const QString order = dateFormat_->fieldOrder();
    // The Oracle mask too, for NLS_SESSION_PARAMETERS and V$PARAMETER.
    std::vector<Step> steps{{"SET DateStyle = 'ISO, " + order.toLatin1() + "'"},
                            {"SET orafce.nls_date_format = " + quoteLiteral(dateFormat_->postgresMask()).toUtf8()},
                            {"SET tavo_nls.nls_date_format = " + quoteLiteral(dateFormat_->mask()).toUtf8()}};
    for (const QString &setting : sessionSettings_)
        steps.push_back({"SELECT sys.ora_alter_session(" + quoteLiteral(setting).toUtf8() + ")"});
    return steps;
}

void StandinConnection::drainCursors()
{
    for (StandinCursor *c : QList<StandinCursor *>(cursors_))
        if (c->serverOpen())
            c->drain();
}

std::vector<Step> StandinConnection::fetchSteps(StandinCursor *cursor, int maxRows, bool guarded) const
{
    const QByteArray fetch = (maxRows > 0 ? "FETCH FORWARD " + QByteArray::number(maxRows) : QByteArray("FETCH ALL")) +
                             " FROM " + cursor->portal();
    // Under a savepoint when work is pending, so that a failing row undoes nothing else;
    // the write check only when none is (pending work needs no word on it).
    std::vector<Step> steps;
    if (guarded)
        steps.push_back({kSavepoint});
    steps.push_back({fetch});
    if (guarded)
        steps.push_back({kRelease});
    else
        steps.push_back(preparedStep(kXidCheck));
    return steps;
}

void StandinConnection::fetchFailed(StandinCursor *cursor, bool guarded)
{
    cursor->setFinished();
    if (guarded) {
        run({{kRollbackTo}, {kRelease}});
        return;
    }
    // Nothing pending: the block held only cursors, which the failure ended.
    for (StandinCursor *c : cursors_)
        c->setFinished();
    transactionEnded(false);
    std::vector<Step> steps{{"ROLLBACK"}};
    if (dateFormatChanged_)
        for (const Step &s : dateFormatSteps())
            steps.push_back(s);
    run(steps);
}

ResultPtr StandinConnection::fetchBlock(StandinCursor *cursor, int maxRows)
{
    const bool guarded = oraTxn_;
    std::vector<Result> res = run(fetchSteps(cursor, maxRows, guarded));
    const int err = firstError(res);
    if (err >= 0) {
        const EOracleError e = errorOf(res[err].get());
        fetchFailed(cursor, guarded);
        throw e;
    }
    if (wroteAnything(res.back().get()))
        oraTxn_ = true;
    return ResultPtr(res[guarded ? 1 : 0].release(), PQclear);
}

void StandinConnection::startReadAhead(StandinCursor *cursor, int rows)
{
    if (!conn_ || readAhead_.cursor)
        return;
    const bool guarded = oraTxn_;
    std::vector<Step> steps = fetchSteps(cursor, rows, guarded);
    sendSteps(steps);
    PQflush(conn_);
    readAhead_ = {cursor, rows, guarded, std::move(steps)};
}

void StandinConnection::settleReadAhead()
{
    if (!readAhead_.cursor)
        return;
    const ReadAhead ra = std::move(readAhead_);
    readAhead_ = {};
    drainPending();   // what was sent before it comes first
    std::vector<Result> res;
    {
        ActiveCall active(cancelMutex_, callActive_);
        res = collect(ra.steps);
    }
    const int err = firstError(res);
    if (err >= 0) {
        const EOracleError e = errorOf(res[err].get());
        fetchFailed(ra.cursor, ra.guarded);
        ra.cursor->receiveAheadError(e);
        return;
    }
    if (wroteAnything(res.back().get()))
        oraTxn_ = true;
    ra.cursor->receiveAhead(ResultPtr(res[ra.guarded ? 1 : 0].release(), PQclear), ra.rows);
}

void StandinConnection::cursorDone(StandinCursor *cursor, bool serverOpen)
{
    if (!conn_)
        return;
    std::vector<Step> steps;
    if (serverOpen && !cursor->portal().isEmpty() && pgTxnOpen())
        steps.push_back({"CLOSE " + cursor->portal()});
    endIdleTransactionAsync(steps);
}

std::unique_ptr<StandinCursor> StandinConnection::makeCursor(QByteArray portal, Result first, bool exhausted,
                                                             int blockRows)
{
    // Every cursor stays known until it closes, also one whose rows are all here: it
    // points back at this connection, and the connection going first must detach it.
    auto cursor = std::make_unique<StandinCursor>(this, portal, ResultPtr(first.release(), PQclear), exhausted, blockRows);
    cursors_.append(cursor.get());
    return cursor;
}

// ---------------------------------------------------------------------------------
// StandinConnection: log-on

void StandinConnection::logon(const LogonRequest &request)
{
    if (conn_)
        logoff();
    ConnectTarget target = resolveConnectString(request.connectString);
    if (target.ipc && target.port == 0) {
        const QStringList sockets = QDir(target.host).entryList({QStringLiteral(".s.PGSQL.*")}, QDir::System | QDir::Hidden);
        for (const QString &name : sockets)
            if (!name.endsWith(QLatin1String(".lock"))) {
                target.port = name.section('.', -1).toInt();
                break;
            }
        if (target.port == 0)
            throwOra(12541);
    }
    auto kv = [](const char *key, const QString &value) {
        QString v = value;
        v.replace('\\', "\\\\").replace('\'', "\\'");
        return QStringLiteral("%1='%2' ").arg(QLatin1String(key), v);
    };
    // Passwords are case-insensitive, as in Oracle 10g: the server stores them upper case.
    const QString conninfo = kv("host", target.host) + kv("port", QString::number(target.port)) +
                             kv("dbname", target.service.toLower()) + kv("user", request.user.toLower()) +
                             kv("password", request.password.toUpper()) + kv("application_name", programName()) +
                             kv("client_encoding", "UTF8") + kv("connect_timeout", "10");
    PGconn *c = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(c));
        PQfinish(c);
        throw mapConnectError(message, request.user);
    }
    conn_ = c;
    connected_ = true;
    killed_ = false;
    oraTxn_ = linkTxn_ = false;
    PQsetNoticeReceiver(conn_, &StandinConnection::noticeReceiver, this);
    {
        std::lock_guard<std::mutex> lock(cancelMutex_);
        cancel_ = PQgetCancel(conn_);
    }
    PQenterPipelineMode(conn_);
    backendPid_ = PQbackendPID(conn_);
    try {
        if (request.connectAs == caSYSDBA) {
            std::vector<Result> r = run({{"SET ROLE ora_sysdba"}});
            if (firstError(r) >= 0) {
                const ServerError se = serverError(r[0].get());
                closeConnection();
                if (se.sqlstate == "42501" || se.sqlstate == "42704")
                    throwOra(1031);
                throw mapServerError(se);
            }
        }
        BindValue id[4] = {{"OSUSER", otString, osUser()},
                           {"MACHINE", otString, QSysInfo::machineHostName()},
                           {"TERMINAL", otString, terminalName()},
                           {"PROGRAM", otString, programName()}};
        const std::vector<const BindValue *> identity{&id[0], &id[1], &id[2], &id[3]};
        std::vector<Step> steps = dateFormatSteps();
        steps.push_back({kPrepareXidCheck});
        steps.push_back({kPrepareUnchangedGuard});
        steps.push_back({"SELECT current_schema()"});
        std::vector<Result> r = run(steps);
        if (firstError(r) >= 0)
            throw errorOf(r[firstError(r)].get());
        context_.currentSchema = QString::fromUtf8(PQgetvalue(r.back().get(), 0, 0));
        context_.isPackage = [this](const QString &owner, const QString &name) { return isPackage(owner, name); };
        context_.routineKind = [this](const QString &schema, const QString &name) { return routineKind(schema, name); };
        // Identity for V$SESSION. A server without the compat schema has no ora_logon.
        r = run({{"SELECT sys.ora_logon($1, $2, $3, $4)", &identity, true}});
        if (firstError(r) >= 0) {
            const ServerError se = serverError(r[0].get());
            if (se.sqlstate != "42883" && se.sqlstate != "3F000")
                throw mapServerError(se);
        }
        // Statements are kept prepared only where the catalog's generation can be checked.
        r = run({{kPrepareCatalogGuard}, {kCatalogGeneration}});
        generation_ = firstError(r) < 0 ? QByteArray(PQgetvalue(r[1].get(), 0, 0)) : QByteArray();
    } catch (...) {
        closeConnection();
        throw;
    }
}

void StandinConnection::logoff()
{
    if (!conn_)
        return;
    // A normal log-off commits, as Oracle's does, and takes every answer still out.
    try {
        checkAlive();
        drainPending();
        if (pgTxnOpen()) {
            std::vector<Result> r = run({{"COMMIT"}});
            if (firstError(r) >= 0) {
                EOracleError e = errorOf(r[0].get());
                closeConnection();
                throw e;
            }
        }
    } catch (const EOracleError &e) {
        closeConnection();
        if (e.ErrorCode() == 28 || e.ErrorCode() == 3113 || e.ErrorCode() == 3114)
            return;
        throw;
    }
    closeConnection();
}

bool StandinConnection::isPackage(const QString &owner, const QString &name)
{
    // OWNER.PKG is the schema owner$pkg; PKG alone is the session's own package or,
    // as a public synonym would find it, any owner's.
    const QString key = owner + '.' + name;
    const auto cached = packages_.constFind(key);
    if (cached != packages_.constEnd())
        return *cached;
    BindValue b[2] = {{"SCHEMA", otString, (owner.isEmpty() ? context_.currentSchema : owner) + '$' + name},
                      {"SUFFIX", otString, owner.isEmpty() ? '$' + name : QString()}};
    const std::vector<const BindValue *> params{&b[0], &b[1]};
    std::vector<Result> r = run({{"SELECT EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = $1::text "
                                  "OR ($2::text IS NOT NULL AND right(nspname, length($2::text)) = $2::text))",
                                  &params, false}});
    const bool found = firstError(r) < 0 && PQgetvalue(r[0].get(), 0, 0)[0] == 't';
    packages_.insert(key, found);
    return found;
}

void StandinConnection::cancel()
{
    std::lock_guard<std::mutex> lock(cancelMutex_);
    if (!callActive_ || !cancel_)
        return;
    char err[256];
    PQcancel(cancel_, err, sizeof err);
}

// ---------------------------------------------------------------------------------
// StandinConnection: statements

std::vector<const BindValue *> StandinConnection::bindsFor(const tr::Translation &t, QList<BindValue> &binds,
                                                            const QString &text)
{
    std::vector<const BindValue *> params;
    params.reserve(t.binds.size());
    for (const QString &name : t.binds) {
        const BindValue *found = nullptr;
        for (const BindValue &b : binds)
            if (b.name.compare(name, Qt::CaseInsensitive) == 0) {
                found = &b;
                break;
            }
        if (!found) {
            // Place the error at the variable, as Oracle does.
            int line = 0, column = 0;
            const int at = text.indexOf(':' + name, 0, Qt::CaseInsensitive);
            if (at >= 0)
                tr::lineAndColumn(text, at, &line, &column);
            throwOra(1008, line, column);
        }
        params.push_back(found);
    }
    return params;
}

ExecuteResult StandinConnection::runQuery(const tr::Translation &t, const std::vector<const BindValue *> &params,
                                          bool typed, const QString &text, int firstFetch)
{
    const bool opened = !pgTxnOpen();
    const QByteArray portal = "tavo_c" + QByteArray::number(++cursorSeq_);
    const QByteArray prefix = "DECLARE " + portal + " NO SCROLL CURSOR FOR ";
    const int fetchRows = firstFetch > 0 ? firstFetch : 1;
    std::vector<Step> steps;
    steps.push_back({opened ? QByteArray("BEGIN") : kSavepoint});
    steps.push_back({prefix + t.sql.toUtf8(), &params, typed});
    steps.push_back({"FETCH FORWARD " + QByteArray::number(fetchRows) + " FROM " + portal});
    if (!opened)
        steps.push_back({kRelease});
    steps.push_back(preparedStep(kXidCheck));
    std::vector<Result> res = run(steps);
    const int err = firstError(res);
    if (err >= 0) {
        EOracleError e = errorOf(res[err].get(), &t, &text, err == 1 ? int(QString::fromUtf8(prefix).size()) : 0);
        std::vector<Step> undo;
        if (opened) {
            transactionEnded(false);
            undo.push_back({"ROLLBACK"});
            if (dateFormatChanged_)
                for (const Step &s : dateFormatSteps())
                    undo.push_back(s);
        } else {
            undo = {{kRollbackTo}, {kRelease}};
        }
        run(undo);
        throw e;
    }
    if (wroteAnything(res.back().get())) {
        oraTxn_ = true;
        if (current_ && &current_->translation == &t)
            current_->wrote = true;
    }
    Result first = std::move(res[2]);
    const bool exhausted = PQntuples(first.get()) < fetchRows;
    ExecuteResult out;
    auto cursor = makeCursor(portal, std::move(first), exhausted);
    if (exhausted)
        endIdleTransactionAsync({{"CLOSE " + portal}});
    else
        startReadAhead(cursor.get(), fetchRows);
    out.rowsProcessed = cursor->rowsFetched();
    out.cursor = std::move(cursor);
    return out;
}

ExecuteResult StandinConnection::runInTransaction(const tr::Translation &t,
                                                  const std::vector<const BindValue *> &params, bool typed,
                                                  const QString &text, bool alwaysStartsTransaction,
                                                  QList<BindValue> *outBinds, int firstFetch, int queryBlock,
                                                  QByteArray *preparedAs)
{
    const bool opened = !pgTxnOpen();
    // The statement's own savepoint cannot wrap a user's SAVEPOINT or ROLLBACK TO:
    // releasing it would destroy the user's savepoint, rolling back to the user's
    // would destroy it. An unknown savepoint is refused before anything is sent.
    const bool userSavepoint = t.kind == tr::StatementKind::Savepoint || t.kind == tr::StatementKind::Rollback;
    const bool guarded = !opened && !userSavepoint;
    const QString savepointName = userSavepoint ? t.sql.section(QLatin1Char(' '), -1).toLower() : QString();
    if (t.kind == tr::StatementKind::Rollback && !savepoints_.contains(savepointName))
        throw EOracleError(1086, oraText(1086, QStringLiteral("savepoint '%1' never established in this session or is invalid")
                                                   .arg(savepointName.toUpper())));
    // Outside a transaction what may change nothing runs in the server's implicit
    // transaction, its write check beside it, the pipeline left open: whether it wrote (or
    // a block opened cursors) decides between keeping that transaction and ending it.
    const bool implicit = opened && !alwaysStartsTransaction && !userSavepoint;
    // A query whose runs never wrote goes with a guard that fails should it write this
    // time, and with its pipeline's end: one round trip, nothing left open. Should it
    // write after all, the server undoes it and it runs again, its transaction kept.
    CachedStatement *statement = current_ && &current_->translation == &t ? current_ : nullptr;
    const bool sealed = implicit && t.kind == tr::StatementKind::Query && statement && !statement->wrote &&
                        statement->runs > 0;
    // Inside a transaction that already holds work, whether the statement wrote changes
    // nothing, and the check reads the server's whole lock table: it is left out, except
    // for a query not yet known to write, which a later run outside a transaction would
    // otherwise take for one that never does.
    const bool pendingWork = guarded && oraTxn_ &&
                             (!statement || statement->wrote || t.kind != tr::StatementKind::Query);
    std::vector<Step> steps;
    if (opened && !implicit)
        steps.push_back({"BEGIN"});
    else if (guarded)
        steps.push_back({kSavepoint});
    steps.push_back(statementStep(t, params, typed, preparedAs));
    if (guarded)
        steps.push_back({kRelease});
    // What always starts a transaction needs no word on whether it wrote.
    if (sealed)
        steps.push_back(preparedStep(kUnchangedGuard));
    else if (!alwaysStartsTransaction && !pendingWork)
        steps.push_back(preparedStep(kXidCheck));
    std::vector<Result> res;
    if (implicit && !sealed) {
        checkAlive();
        ActiveCall active(cancelMutex_, callActive_);
        sendSteps(steps, false);
        drainPending();
        res = collect(steps, false);
    } else {
        res = run(steps);
    }
    const int err = firstError(res);
    if (sealed && err == 1) {
        const char *state = PQresultErrorField(res[1].get(), PG_DIAG_SQLSTATE);
        if (state && qstrcmp(state, "22012") == 0) {
            statement->wrote = true;
            return runInTransaction(t, params, typed, text, alwaysStartsTransaction, outBinds, firstFetch, queryBlock,
                                    preparedAs);
        }
    }
    if (err >= 0) {
        EOracleError e = t.kind == tr::StatementKind::Block ? blockError(res[err].get(), t, text)
                                                             : errorOf(res[err].get(), &t, &text);
        std::vector<Step> undo;
        if (sealed) {
            // Its pipeline ended: the server has undone it.
        } else if (implicit) {
            endOpenPipeline(false);   // the server undoes what the statement did
        } else if (opened) {
            transactionEnded(false);
            undo.push_back({"ROLLBACK"});
            if (dateFormatChanged_)
                for (const Step &s : dateFormatSteps())
                    undo.push_back(s);
        } else if (guarded) {
            undo = {{kRollbackTo}, {kRelease}};
        }
        if (!undo.empty())
            run(undo);
        throw e;
    }
    if (t.kind == tr::StatementKind::Savepoint) {
        savepoints_.removeAll(savepointName);
        savepoints_.append(savepointName);
    } else if (t.kind == tr::StatementKind::Rollback) {
        savepoints_.resize(savepoints_.indexOf(savepointName) + 1);
    }
    const bool wrote = alwaysStartsTransaction || (!sealed && !pendingWork && wroteAnything(res.back().get()));
    if (wrote && statement)
        statement->wrote = true;
    const int at = ((opened && !implicit) || guarded) ? 1 : 0;   // the statement's own result
    const PGresult *r = res[at].get();
    ExecuteResult out;
    const char *tuples = PQcmdTuples(const_cast<PGresult *>(r));
    out.rowsProcessed = tuples && *tuples ? atoi(tuples) : 0;
    std::vector<std::pair<QString, QByteArray>> portals;
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        if (outBinds && t.kind == tr::StatementKind::Block) {
            takeOutValues(t, r, *outBinds, &portals);
        } else {
            // SELECT ... FOR UPDATE: every row is locked at once, as in Oracle, so the
            // rows are all here.
            out.cursor = makeCursor(QByteArray(), std::move(res[at]), true, queryBlock);
            out.rowsProcessed = out.cursor->rowsFetched();
        }
    }
    if (implicit && !sealed)
        endOpenPipeline(wrote || !portals.empty());
    if (wrote)
        oraTxn_ = true;
    // Cursors the block opened live in this transaction: fetch their first rows now.
    std::vector<Step> closes;
    const int fetchRows = firstFetch > 0 ? firstFetch : 1;
    for (const auto &[name, portal] : portals) {
        std::vector<Result> f = run({{"FETCH FORWARD " + QByteArray::number(fetchRows) + " FROM " + portal}});
        if (firstError(f) >= 0)
            throw errorOf(f[0].get());
        const bool exhausted = PQntuples(f[0].get()) < fetchRows;
        out.cursors.emplace_back(name, makeCursor(portal, std::move(f[0]), exhausted));
        if (exhausted)
            closes.push_back({"CLOSE " + portal});
    }
    endIdleTransactionAsync(closes);
    return out;
}

ExecuteResult StandinConnection::runAutocommit(const tr::Translation &t, const std::vector<const BindValue *> &params,
                                               bool typed, const QString &text)
{
    // DDL commits what is pending before and after it.
    drainCursors();
    linkTxn_ = false;
    if (pgTxnOpen()) {
        std::vector<Result> r = run({{"COMMIT"}});
        oraTxn_ = linkTxn_ = false;
        transactionEnded(firstError(r) < 0);
        if (firstError(r) >= 0)
            throw errorOf(r[0].get());
    }
    std::vector<Result> res = run({{t.sql.toUtf8(), &params, typed}});
    forgetCatalog();
    if (firstError(res) >= 0)
        throw errorOf(res[0].get(), &t, &text);
    ExecuteResult out;
    const char *tuples = PQcmdTuples(res[0].get());
    out.rowsProcessed = tuples && *tuples ? atoi(tuples) : 0;
    return out;
}

void StandinConnection::alterSession(const QString &text)
{
    // NLS_DATE_FORMAT is taken before translation; the server checks and keeps
    // the other settings, and tells the new schema when CURRENT_SCHEMA changed.
    static const QRegularExpression alter(QStringLiteral("^\\s*alter\\s+session\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (!alter.match(text).hasMatch())
        throwOra(2248);
    const BindValue statement{QStringLiteral("STATEMENT"), otString, text};
    const std::vector<const BindValue *> params{&statement};
    // Under a savepoint when work is pending: a refused setting undoes nothing else.
    const bool guarded = pgTxnOpen();
    std::vector<Step> steps;
    if (guarded)
        steps.push_back({kSavepoint});
    steps.push_back({"SELECT sys.ora_alter_session($1)", &params, true});
    if (guarded)
        steps.push_back({kRelease});
    std::vector<Result> r = run(steps);
    if (const int failed = firstError(r); failed >= 0) {
        if (guarded)
            run({{kRollbackTo}, {kRelease}});
        throw errorOf(r[failed].get());
    }
    if (guarded) {
        sessionSettings_ << text;
        dateFormatChanged_ = true;
    }
    PGresult *value = r[guarded ? 1 : 0].get();
    if (!PQgetisnull(value, 0, 0)) {
        context_.currentSchema = QString::fromUtf8(PQgetvalue(value, 0, 0));
        forgetCatalog();
    }
}

void StandinConnection::setDateFormat(const QString &mask)
{
    auto fmt = std::make_shared<OracleDateFormat>(mask);   // ORA-01821 for a bad mask
    const auto previous = dateFormat_;
    std::atomic_store(&dateFormat_, std::shared_ptr<const OracleDateFormat>(fmt));
    std::vector<Result> r = run(dateFormatSteps());
    if (firstError(r) >= 0) {
        std::atomic_store(&dateFormat_, previous);
        throw errorOf(r[firstError(r)].get());
    }
    // SET is undone by a rollback of the block it ran in; ALTER SESSION is not.
    if (pgTxnOpen())
        dateFormatChanged_ = true;
}

ExecuteResult StandinConnection::execute(const QString &oracleText, QList<BindValue> &binds, int firstFetch)
{
    checkAlive();
    qsizetype first = 0;
    while (first < oracleText.size() && oracleText[first].isSpace())
        ++first;
    if (first < oracleText.size() && (oracleText[first] == u'a' || oracleText[first] == u'A')) {
        static const QRegularExpression nlsDate(
            QStringLiteral("^\\s*alter\\s+session\\s+set\\s+nls_date_format\\s*=\\s*(['\"])(.*)\\1\\s*;?\\s*$"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const auto m = nlsDate.match(oracleText);
        if (m.hasMatch()) {
            setDateFormat(m.captured(2));
            return {};
        }
    }
    dropPreparedStatements();

    // A text run before with binds of the same types is translated already.
    const QString key = StatementCache::key(oracleText, binds);
    std::shared_ptr<CachedStatement> statement = statements_.find(key);
    if (!statement) {
        tr::TranslationContext context = context_;
        for (const BindValue &b : binds) {
            static const char *const pgTypes[] = {"text", "numeric", "numeric", "timestamp(0)", "text", "refcursor", "text", "bytea"};
            context.bindTypes.insert(b.name.toUpper(), QString::fromLatin1(pgTypes[b.type]));
        }
        if (first == oracleText.size())
            throwOra(900);
        tr::Translation translated = tr::translate(oracleText, context);
        if (!translated.ok) {
            int line = 0, column = 0;
            if (translated.errorOffset >= 0)
                tr::lineAndColumn(oracleText, translated.errorOffset, &line, &column);
            const QString message = translated.oraMessage.isEmpty()
                                        ? oraText(translated.oraCode, oraStandardText(translated.oraCode))
                                        : translated.oraMessage;
            throw EOracleError(translated.oraCode ? translated.oraCode : 900, message, line, column);
        }
        statement = statements_.insert(key, std::move(translated));
    }
    const tr::Translation &t = statement->translation;
    const std::vector<const BindValue *> params = bindsFor(t, binds, oracleText);
    struct Current {
        CachedStatement *&slot;
        ~Current() { slot = nullptr; }
    } current{current_ = statement.get()};

    warningCode_ = 0;
    warningMessage_.clear();
    // An INDEX hint: the statement (or the block holding it) runs without sequential
    // or bitmap heap scans, so that the rows it can reach through the index are read
    // without touching the rest of the table (a count over a table with a damaged
    // page is answered by the index alone). Other hints have no counterpart.
    static const QRegularExpression indexHint(QStringLiteral("/\\*\\+[^*]*\\bINDEX\\s*\\("),
                                              QRegularExpression::CaseInsensitiveOption);
    struct ScanSettings {
        StandinConnection *connection;
        bool indexOnly;
        ~ScanSettings()
        {
            if (!indexOnly)
                return;
            try {
                connection->run({{"RESET enable_seqscan"}, {"RESET enable_bitmapscan"}});
            } catch (...) {
                // A lost connection takes the settings with it.
            }
        }
    } scanSettings{this, oracleText.contains(u"/*+") && indexHint.match(oracleText).hasMatch()};
    if (scanSettings.indexOnly)
        run({{"SET enable_seqscan = off"}, {"SET enable_bitmapscan = off"}});
    auto attempt = [&](bool typed) -> ExecuteResult {
        switch (t.kind) {
        case tr::StatementKind::Query: {
            if (t.locks)
                return runInTransaction(t, params, typed, oracleText, true, nullptr);
            if (t.throughLink) {
                // Runs in the server's own transaction unless work is pending, so the remote
                // snapshot ends with the statement; Oracle's transaction is open all the same.
                ExecuteResult r = runInTransaction(t, params, typed, oracleText, false, nullptr);
                linkTxn_ = true;
                return r;
            }
            // Rows that all came with the first fetch last time need no cursor: the
            // statement runs plain, its rows handed out a fetch at a time.
            const int fetchRows = firstFetch > 0 ? firstFetch : 1;
            if (statement->fitsFirstFetch) {
                ExecuteResult r = runInTransaction(t, params, typed, oracleText, false, nullptr, fetchRows, fetchRows);
                statement->fitsFirstFetch = !r.cursor || r.cursor->exhausted();
                return r;
            }
            ExecuteResult r = runQuery(t, params, typed, oracleText, firstFetch);
            statement->fitsFirstFetch = r.cursor && r.cursor->exhausted();
            return r;
        }
        case tr::StatementKind::Dml:
            return runInTransaction(t, params, typed, oracleText, true, nullptr);
        case tr::StatementKind::Ddl:
        case tr::StatementKind::EmulatedDdl:
            return runAutocommit(t, params, typed, oracleText);
        case tr::StatementKind::Commit:
            commit();
            return {};
        case tr::StatementKind::Rollback: {
            static const QRegularExpression toSavepoint(QStringLiteral("\\bTO\\b"), QRegularExpression::CaseInsensitiveOption);
            if (!toSavepoint.match(t.sql).hasMatch()) {
                rollback();
                return {};
            }
            return runInTransaction(t, params, typed, oracleText, false, nullptr);
        }
        case tr::StatementKind::Savepoint:
            return runInTransaction(t, params, typed, oracleText, true, nullptr);
        case tr::StatementKind::SessionControl:
            alterSession(oracleText);
            return {};
        case tr::StatementKind::Block:
            return runBlock(t, params, typed, oracleText, binds, firstFetch);
        case tr::StatementKind::Other:
            return runInTransaction(t, params, typed, oracleText, false, nullptr);
        }
        return {};
    };
    auto runOnce = [&](bool typed) -> ExecuteResult {
        ExecuteResult r;
        try {
            r = attempt(typed);
        } catch (const EOracleError &) {
            QByteArray &prepared = statement->prepared[typed ? 1 : 0];
            if (catalogChanged_) {
                // The catalog changed since the statement was prepared, and nothing of it
                // ran: it runs again as text, and what the session knew of the catalog goes.
                catalogChanged_ = false;
                forgetCatalog();
                std::vector<Result> g = run({{kCatalogGeneration}});
                generation_ = firstError(g) < 0 ? QByteArray(PQgetvalue(g[0].get(), 0, 0)) : QByteArray();
            } else if (lastSqlState_ == QLatin1String("0A000") && !prepared.isEmpty()) {
                // Its tables changed shape ("cached plan must not change result type"):
                // it is prepared anew.
                staleStatements_.push_back(std::exchange(prepared, QByteArray()));
            } else {
                throw;
            }
            r = attempt(typed);
        }
        ++statement->runs;
        r.warningCode = warningCode_;
        r.warningMessage = warningMessage_;
        return r;
    };
    lastSqlState_.clear();
    lastParamInput_ = false;
    // Binds whose types the server could not infer last time go typed at once.
    if (statement->typedBinds)
        return runOnce(true);
    std::optional<EOracleError> untypedError;
    try {
        return runOnce(false);
    } catch (const EOracleError &e) {
        if (auto invalid = invalidUnitError(e, t.kind == tr::StatementKind::Block, oracleText))
            throw *invalid;
        // Untyped parameters let the server infer a type from the context (a string
        // against a NUMBER column); where the context gives none (":x is null",
        // "nvl(:x, :y)"), the declared types are sent instead; so too where the server
        // inferred a type the value's text does not fit or that leaves no operator
        // ("d - :days" read as date - date). These errors come while the server analyses
        // the statement or takes its parameters, so nothing of it has run.
        const bool untypedRefused = lastParamInput_ ||
            lastSqlState_ == "42P18" || lastSqlState_ == "42725" || lastSqlState_ == "42804";
        if (!untypedRefused || params.empty() || t.kind == tr::StatementKind::Block)
            throw;
        if (lastParamInput_)
            untypedError = e;
    }
    if (!untypedError) {
        ExecuteResult r = runOnce(true);
        statement->typedBinds = true;
        return r;
    }
    // Where the declared type does not help either, the value itself is wrong: its own
    // error is the one to tell ("lots" for a NUMBER is ORA-01722).
    try {
        return runOnce(true);
    } catch (const EOracleError &) {
        throw *untypedError;
    }
}
QVariant StandinConnection::callStored(const QString &package, const QString &routine, const QVariantList &args)
{
    checkAlive();
    // OWNER.PKG is the schema owner$pkg; PKG alone is looked for in the session's own
    // schema first, then in any owner's (as a public synonym would find it).
    const QString key = (package + '.' + routine).toLower();
    auto cached = routines_.find(key);
    if (cached == routines_.end()) {
        QString owner, pkg = package.toLower(), name = routine.toLower();
        if (pkg.contains('.')) {
            owner = pkg.section('.', 0, 0);
            pkg = pkg.section('.', 1);
        } else if (pkg.isEmpty() && name.contains('.')) {
            owner = name.section('.', 0, 0);
            name = name.section('.', 1);
        }
        BindValue b[4] = {{"NAME", otString, name},
                          {"SCHEMA", otString, pkg.isEmpty() ? owner : (owner.isEmpty() ? context_.currentSchema : owner) + '$' + pkg},
                          {"SUFFIX", otString, pkg.isEmpty() ? QString() : '$' + pkg},
                          {"ANYOWNER", otString, (owner.isEmpty() ? "1" : "0")}};
        const std::vector<const BindValue *> params{&b[0], &b[1], &b[2], &b[3]};
        const QByteArray sql =
            "SELECT n.nspname, p.prokind = 'p' FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
            "WHERE p.proname = $1::text AND (n.nspname = $2::text "
            "  OR ($4::text = '1' AND $3::text IS NOT NULL AND right(n.nspname, length($3::text)) = $3::text) "
            "  OR ($3::text IS NULL AND $2::text IS NULL AND pg_function_is_visible(p.oid))) "
            "ORDER BY n.nspname = $2::text DESC, n.nspname LIMIT 1";
        std::vector<Result> r = run({{sql, &params, false}});
        if (firstError(r) >= 0)
            throw errorOf(r[0].get());
        if (PQntuples(r[0].get()) == 0) {
            const QString unitOwner = owner.isEmpty() ? context_.currentSchema : owner;
            const QString unit = pkg.isEmpty() ? name : pkg;
            const QString invalid = invalidUnitType(unitOwner, unit, !pkg.isEmpty());
            const QString unitShown = unitOwner.toUpper() + u'.' + unit.toUpper();
            if (invalid == QLatin1String("PACKAGE BODY"))
                throw EOracleError(4063, oraText(4063, QStringLiteral("package body \"%1\" has errors").arg(unitShown)));
            if (!invalid.isEmpty())
                throw EOracleError(6550, oraText(6550, QStringLiteral("line 1, column 7:\nPLS-00905: object %1 is invalid").arg(unitShown)));
            const QString shown = (package.isEmpty() ? routine : package + '.' + routine).toUpper();
            throw EOracleError(6550, oraText(6550, QStringLiteral("line 1, column 7:\nPLS-00201: identifier '%1' must be declared").arg(shown)));
        }
        cached = routines_.insert(key, {QString::fromUtf8(PQgetvalue(r[0].get(), 0, 0)),
                                        PQgetvalue(r[0].get(), 0, 1)[0] == 't', {}});
    }
    const QString schema = cached->schema;
    const bool procedure = cached->procedure;
    const int arity = int(args.size());
    QList<BindValue> values;
    QStringList placeholders;
    for (int i = 0; i < args.size(); ++i) {
        TOracleType type = otString;
        switch (args[i].typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            type = otInteger;
            break;
        case QMetaType::Double:
            type = otFloat;
            break;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            type = otDate;
            break;
        default:
            break;
        }
        values.append({QStringLiteral("P%1").arg(i + 1), type, args[i]});
        placeholders << QStringLiteral("$%1").arg(i + 1);
    }
    tr::Translation t;
    t.kind = tr::StatementKind::Other;
    t.sql = QStringLiteral("%1 %2.%3(%4)")
                .arg(procedure ? "CALL" : "SELECT", quoteIdent(schema), quoteIdent(routine.toLower().section('.', -1)),
                     placeholders.join(", "));
    std::vector<const BindValue *> params;
    for (const BindValue &v : values)
        params.push_back(&v);
    ExecuteResult r;
    lastSqlState_.clear();
    try {
        r = runInTransaction(t, params, false, t.sql, false, nullptr, 1, 0, &cached->prepared[arity]);
    } catch (const EOracleError &) {
        const bool untypedRefused =
            lastSqlState_ == "42P18" || lastSqlState_ == "42725" || lastSqlState_ == "42804";
        // Looked up again: a lost connection forgets the routines.
        auto again = routines_.find(key);
        const bool prepared = again != routines_.end() && !again->prepared.value(arity).isEmpty();
        if (lastSqlState_ == "0A000" && prepared) {
            // The routine was made anew with another result type ("cached plan must not
            // change result type"): its call is prepared anew.
            staleStatements_.push_back(again->prepared.take(arity));
            r = runInTransaction(t, params, false, t.sql, false, nullptr, 1, 0, &again->prepared[arity]);
        } else if (!untypedRefused || params.empty()) {
            throw;
        } else {
            r = runInTransaction(t, params, true, t.sql, false, nullptr);
        }
    }
    if (procedure || !r.cursor || r.cursor->blockRows() < 1)
        return {};
    return r.cursor->value(0, 0);
}

void StandinConnection::commit()
{
    checkAlive();
    drainCursors();
    if (!pgTxnOpen()) {
        oraTxn_ = linkTxn_ = false;
        return;
    }
    std::vector<Result> r = run({{"COMMIT"}});
    oraTxn_ = linkTxn_ = false;
    dateFormatChanged_ = false;
    sessionSettings_.clear();
    transactionEnded(firstError(r) < 0);
    if (firstError(r) >= 0)
        throw errorOf(r[0].get());
}

void StandinConnection::rollback()
{
    checkAlive();
    drainCursors();
    if (!pgTxnOpen()) {
        oraTxn_ = linkTxn_ = false;
        return;
    }
    std::vector<Step> steps{{"ROLLBACK"}};
    if (dateFormatChanged_)
        for (const Step &s : dateFormatSteps())
            steps.push_back(s);
    std::vector<Result> r = run(steps);
    oraTxn_ = linkTxn_ = false;
    dateFormatChanged_ = false;
    sessionSettings_.clear();
    transactionEnded(false);
    if (firstError(r) >= 0)
        throw errorOf(r[firstError(r)].get());
}

void StandinConnection::enableOutput(int bufferSize)
{
    BindValue size{"SIZE", otInteger, bufferSize};
    const std::vector<const BindValue *> params{&size};
    std::vector<Result> r = run({{"SELECT dbms_output.enable($1::int)", &params, false}});
    if (firstError(r) >= 0)
        throw errorOf(r[0].get());
}

void StandinConnection::disableOutput()
{
    std::vector<Result> r = run({{"SELECT dbms_output.disable()"}});
    if (firstError(r) >= 0)
        throw errorOf(r[0].get());
}

bool StandinConnection::getOutputLine(QString *line)
{
    std::vector<Result> r = run({{"SELECT line, status FROM dbms_output.get_line()"}});
    if (firstError(r) >= 0)
        throw errorOf(r[0].get());
    const PGresult *res = r[0].get();
    if (PQntuples(res) != 1 || atoi(PQgetvalue(res, 0, 1)) != 0)
        return false;
    *line = QString::fromUtf8(PQgetvalue(res, 0, 0));
    return true;
}

} // namespace standin

std::unique_ptr<DriverConnection> createStandinConnection()
{
    return std::make_unique<standin::StandinConnection>();
}

namespace {

QHash<QString, DriverFactory> &drivers()
{
    static QHash<QString, DriverFactory> map = {{QStringLiteral("standin"), &createStandinConnection}};
    return map;
}

std::mutex &driversMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

void registerDriver(const QString &name, DriverFactory factory)
{
    std::lock_guard<std::mutex> lock(driversMutex());
    drivers().insert(name.toLower(), std::move(factory));
}

std::unique_ptr<DriverConnection> createDriverConnection(const QString &name)
{
    QString chosen = name.isEmpty() ? qEnvironmentVariable("TAVO_ORACLE_DRIVER").toLower() : name.toLower();
    if (chosen.isEmpty())
        chosen = QStringLiteral("standin");
    std::lock_guard<std::mutex> lock(driversMutex());
    const auto it = drivers().constFind(chosen);
    if (it == drivers().constEnd())
        throw EOracleError(12560, oraText(12560, QStringLiteral("TNS:protocol adapter error (no driver '%1')").arg(chosen)));
    return (*it)();
}

} // namespace tavo::ora
