#pragma once
// The stand-in driver's connection and cursor classes, shared by its source files:
// standindriver.cpp (connection and calls), standincursor.cpp (rows),
// standinvalues.cpp (values and binds), standinblocks.cpp (PL/SQL blocks) and
// standinerrors.cpp (server errors in Oracle's form). standindriver.h tells how the
// driver keeps Oracle's transactions.
#include "oracle/dateformat.h"
#include "oracle/driver.h"
#include "oracle/oracleerror.h"
#include "oracle/standinstatements.h"
#include "oracle/standinvalues.h"
#include "oracle/translator/translator.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <libpq-fe.h>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tavo::ora::standin {

struct ResultDeleter {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;
using ResultPtr = std::shared_ptr<PGresult>;

// One statement of a pipeline.
struct Step {
    QByteArray sql;
    const std::vector<const BindValue *> *binds = nullptr;
    bool typed = false;   // send declared types instead of letting the server infer them
    // A server-side prepared statement: run by this name; with madeAs set, sql is first
    // prepared under it, and the name goes to *madeAs once the server has it.
    QByteArray prepared;
    QByteArray *madeAs = nullptr;
    // Run a prepared statement only if the catalog is still of the session's generation.
    bool catalogGuard = false;
};

// A statement prepared on the server, run by its name.
inline Step preparedStep(const QByteArray &name)
{
    Step step;
    step.prepared = name;
    return step;
}

// Whether the statement changed or locked something. A transaction id alone is not
// proof: nextval takes one now and then, and a sequence is no transaction in Oracle. Nor
// are the compat schema's dictionary tables that only emulated DDL writes (marked as
// PostgreSQL's user_catalog_table): Oracle commits DDL, also when a block runs it. An
// index is written only with its table, whose lock tells.
// Prepared once per session: it runs after nearly every statement.
inline const QByteArray kChangedCondition =
    "CASE WHEN pg_current_xact_id_if_assigned() IS NULL THEN false ELSE EXISTS ("
    "SELECT 1 FROM pg_locks l JOIN pg_class c ON c.oid = l.relation WHERE l.pid = pg_backend_pid() "
    "AND l.locktype = 'relation' AND l.mode <> 'AccessShareLock' AND c.relkind NOT IN ('S', 'i', 'I') "
    "AND NOT coalesce(c.reloptions @> '{user_catalog_table=true}', false)) END";
inline const QByteArray kPrepareXidCheck = "PREPARE \"tavo$changed\" AS SELECT " + kChangedCondition;
inline const QByteArray kXidCheck = "tavo$changed";
// The same as a guard: a division by zero when the statement before it changed something.
inline const QByteArray kPrepareUnchangedGuard =
    "PREPARE \"tavo$unchanged\" AS SELECT 1 / (NOT " + kChangedCondition + ")::int";
inline const QByteArray kUnchangedGuard = "tavo$unchanged";
// The catalog's generation (counted by the server's DDL trigger), and the check that it is
// still the one given: a division by zero when it is not.
inline const QByteArray kCatalogGeneration = "SELECT last_value FROM sys.ora_ddl_generation";
inline const QByteArray kPrepareCatalogGuard =
    "PREPARE \"tavo$catalog\"(bigint) AS SELECT 1 / (last_value = $1)::int FROM sys.ora_ddl_generation";
inline const QByteArray kSavepoint = "SAVEPOINT tavo_stmt";
inline const QByteArray kRelease = "RELEASE SAVEPOINT tavo_stmt";
inline const QByteArray kRollbackTo = "ROLLBACK TO SAVEPOINT tavo_stmt";

// The server's error fields of a failed result.
ServerError serverError(const PGresult *r);
// The client's NLS_DATE_FORMAT, or the tools' default.
QString defaultDateFormat();

class StandinConnection;

// Rows of a query: a server-side cursor fetched in blocks, or rows already here.
class StandinCursor : public DriverCursor {
public:
    // blockRows > 0: of the rows here, the first block serves that many, the rest later.
    StandinCursor(StandinConnection *conn, QByteArray portal, ResultPtr firstBlock, bool exhausted, int blockRows = 0);
    ~StandinCursor() override;

    int fieldCount() const override { return int(fields_.size()); }
    const FieldInfo &field(int column) const override { return fields_[column]; }
    int fetch(int maxRows) override;
    bool exhausted() const override { return exhausted_ && stash_.empty(); }
    int blockRows() const override { return blockCount_; }
    bool isNull(int row, int column) const override
    {
        return nullValue(block_.get(), blockStart_ + row, column, fields_[column]);
    }
    QVariant value(int row, int column) const override;
    QString text(int row, int column) const override;
    int rowsFetched() const override { return rowsFetched_; }
    void close() override;

    // Called by the connection.
    const QByteArray &portal() const { return portal_; }
    bool serverOpen() const { return conn_ && portalOpen_; }
    void detach()
    {
        conn_ = nullptr;
        exhausted_ = true;
        portalOpen_ = false;
    }
    // Fetches all remaining rows into the client, ending the server cursor.
    void drain();
    // A failed fetch: the portal is of no more use and goes with its transaction.
    void setFinished()
    {
        exhausted_ = true;
        portalOpen_ = false;
    }
    // A block fetched ahead (read-ahead) arrived, or its fetch failed.
    void receiveAhead(ResultPtr block, int asked)
    {
        if (PQntuples(block.get()) < asked)
            exhausted_ = true;
        stash_.push_back({std::move(block), 0});
    }
    void receiveAheadError(const EOracleError &e) { aheadError_ = std::make_unique<EOracleError>(e); }

private:
    void setBlock(ResultPtr r, int start, int count);

    StandinConnection *conn_;
    QByteArray portal_;
    std::vector<FieldInfo> fields_;
    ResultPtr block_;
    int blockStart_ = 0;
    int blockCount_ = 0;
    // Rows already here but not served yet: blocks read ahead, and what drain() fetched.
    struct Stashed {
        ResultPtr rows;
        int pos;
    };
    std::deque<Stashed> stash_;
    struct LastDate {
        QByteArray text;
        QVariant value;
    };
    mutable std::vector<LastDate> lastDates_;
    std::unique_ptr<EOracleError> aheadError_;
    bool exhausted_;       // the server has no more rows for it
    bool portalOpen_;      // the server's cursor still needs closing
    int rowsFetched_ = 0;
};

class StandinConnection : public DriverConnection {
public:
    StandinConnection() : dateFormat_(std::make_shared<OracleDateFormat>(defaultDateFormat())) {}
    ~StandinConnection() override { closeConnection(); }

    void logon(const LogonRequest &request) override;
    void logoff() override;
    bool connected() const override { return connected_; }

    ExecuteResult execute(const QString &oracleText, QList<BindValue> &binds, int firstFetch) override;
    QVariant callStored(const QString &package, const QString &routine, const QVariantList &args) override;

    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return oraTxn_ || linkTxn_; }
    void cancel() override;

    void enableOutput(int bufferSize) override;
    void disableOutput() override;
    bool getOutputLine(QString *line) override;

    QString dateFormat() const override { return currentDateFormat()->mask(); }
    QString formatDate(const QDateTime &value) const override { return currentDateFormat()->format(value); }
    int sessionId() const override { return connected_ ? backendPid_.load() : 0; }

    // For cursors.
    std::shared_ptr<const OracleDateFormat> currentDateFormat() const { return std::atomic_load(&dateFormat_); }
    ResultPtr fetchBlock(StandinCursor *cursor, int maxRows);
    bool readingAhead(const StandinCursor *cursor) const { return readAhead_.cursor == cursor; }
    void startReadAhead(StandinCursor *cursor, int rows);
    void settleReadAhead();
    // A cursor's rows on the server ended: all fetched, or the cursor closes.
    void cursorDone(StandinCursor *cursor, bool serverOpen);
    // A cursor closes: the connection no longer detaches it.
    void forgetCursor(StandinCursor *cursor) { cursors_.removeAll(cursor); }

private:
    std::vector<Result> run(const std::vector<Step> &steps);
    // Sends the steps; with sync, as a pipeline of its own, otherwise left open (the
    // server's implicit transaction goes on) with the answers asked for at once.
    void sendSteps(const std::vector<Step> &steps, bool sync = true);
    std::vector<Result> collect(const std::vector<Step> &steps, bool sync = true);
    // Ends a pipeline left open: keep turns its implicit transaction into an open one
    // (BEGIN), otherwise it ends. Its answer is read before the next call.
    void endOpenPipeline(bool keep);
    // The step that runs a statement of the cache: prepared on the server from its
    // second run on.
    Step statementStep(const tr::Translation &t, const std::vector<const BindValue *> &params, bool typed,
                       QByteArray *preparedAs = nullptr);
    void dropPreparedStatements();
    std::vector<Step> fetchSteps(StandinCursor *cursor, int maxRows, bool guarded) const;
    void fetchFailed(StandinCursor *cursor, bool guarded);
    void sendAsync(const std::vector<Step> &steps);
    void drainPending();
    void checkAlive();
    [[noreturn]] void connectionLost();
    void closeConnection();
    // Whether the server has a transaction block open, or will have once the pipelines
    // still out are done.
    bool pgTxnOpen() const
    {
        return conn_ && (pendingSyncs_ > 0 ? pendingTxnOpen_ : PQtransactionStatus(conn_) != PQTRANS_IDLE);
    }
    bool isPackage(const QString &owner, const QString &name);
    int firstError(const std::vector<Result> &results) const;
    EOracleError errorOf(const PGresult *r, const tr::Translation *t = nullptr, const QString *text = nullptr,
                         int prefix = 0);
    void drainCursors();
    void endIdleTransactionAsync(std::vector<Step> steps = {});
    std::vector<Step> dateFormatSteps() const;
    void setDateFormat(const QString &mask);
    void alterSession(const QString &text);
    bool wroteAnything(const PGresult *xidResult) const;
    std::vector<const BindValue *> bindsFor(const tr::Translation &t, QList<BindValue> &binds, const QString &text);
    ExecuteResult runQuery(const tr::Translation &t, const std::vector<const BindValue *> &params, bool typed,
                           const QString &text, int firstFetch);
    ExecuteResult runInTransaction(const tr::Translation &t, const std::vector<const BindValue *> &params,
                                   bool typed, const QString &text, bool alwaysStartsTransaction,
                                   QList<BindValue> *outBinds, int firstFetch = 1, int queryBlock = 0,
                                   QByteArray *preparedAs = nullptr);
    ExecuteResult runBlock(const tr::Translation &t, const std::vector<const BindValue *> &params, bool typed,
                           const QString &text, QList<BindValue> &binds, int firstFetch);
    void ensureBlockRoutine(const tr::Translation &t, const QString &text);
    void takeOutValues(const tr::Translation &t, const PGresult *row, QList<BindValue> &binds,
                       std::vector<std::pair<QString, QByteArray>> *portals);
    EOracleError blockError(const PGresult *r, const tr::Translation &t, const QString &text);
    QString invalidUnitType(const QString &owner, const QString &unit, bool package);
    std::optional<EOracleError> invalidUnitError(const EOracleError &e, bool inBlock, const QString &text);
    char routineKind(const QString &schema, const QString &name);
    void forgetCatalog();
    void transactionEnded(bool committed);
    ExecuteResult runAutocommit(const tr::Translation &t, const std::vector<const BindValue *> &params, bool typed,
                                const QString &text);
    // A cursor over first; blockRows > 0 serves rows already here in blocks of that many.
    std::unique_ptr<StandinCursor> makeCursor(QByteArray portal, Result first, bool exhausted, int blockRows = 0);
    static void noticeReceiver(void *self, const PGresult *r);

    PGconn *conn_ = nullptr;
    std::mutex cancelMutex_;       // guards cancel_ and callActive_ against cancel() from other threads
    PGcancel *cancel_ = nullptr;
    bool callActive_ = false;
    int pendingSyncs_ = 0;         // pipelines sent without waiting for their answer
    StatementCache statements_;
    CachedStatement *current_ = nullptr;   // the cached statement execute() runs
    int preparedSeq_ = 0;
    // The catalog's generation the prepared statements were made in; empty: none are made.
    QByteArray generation_;
    bool catalogChanged_ = false;   // a prepared statement's check found a newer catalog
    std::vector<QByteArray> staleStatements_;   // prepared statements the server is to forget
    // A block fetched ahead for a cursor: sent, its answer not read yet. Always the last
    // thing sent; everything else sends only after settling it.
    struct ReadAhead {
        StandinCursor *cursor = nullptr;
        int rows = 0;
        bool guarded = false;
        std::vector<Step> steps;
    } readAhead_;
    // Read by other threads without the session's lock (a form asks while a worker's
    // call runs); written only inside calls.
    std::atomic<bool> connected_{false};
    std::atomic<bool> oraTxn_{false};
    // A query through a database link opened Oracle's transaction, with nothing to keep in
    // the server's: postgres_fdw reads the remote side in one snapshot for the whole server
    // transaction, where Oracle reads each statement's remote data as of that statement.
    std::atomic<bool> linkTxn_{false};
    bool killed_ = false;          // the server told us it terminates the session
    bool dynamicDdl_ = false;      // the server told us a block ran DDL through EXECUTE IMMEDIATE
    // ALTER SESSION inside a PostgreSQL transaction: a rollback would undo its SET, so
    // the date format and these statements are made again after one.
    bool dateFormatChanged_ = false;
    QStringList sessionSettings_;
    bool pendingTxnOpen_ = false;  // the server's state once the pipelines still out are done
    QString lastSqlState_;         // of the last server error mapped by errorOf or blockError
    QString lastServerMessage_;    // its message as the server gave it
    // That error came taking a parameter's text, or finding no operator for the statement's
    // own text: in either case before anything ran.
    bool lastParamInput_ = false;
    int warningCode_ = 0;          // the last ORA warning the server sent during a statement
    QString warningMessage_;
    QHash<QString, bool> packages_;
    QStringList savepoints_;       // user savepoints of the open transaction, oldest first
    std::atomic<int> backendPid_{0};
    int cursorSeq_ = 0;
    QList<StandinCursor *> cursors_;   // every cursor made and not closed yet
    std::shared_ptr<const OracleDateFormat> dateFormat_;
    tr::TranslationContext context_;
    struct Routine {
        QString schema;
        bool procedure = false;
        QHash<int, QByteArray> prepared;   // its call's prepared statement by argument count (binds untyped)
    };
    QHash<QString, Routine> routines_;   // "pkg.routine"
    QHash<QString, char> routineKinds_;               // "schema.name" -> prokind, for blocks
    QSet<QString> blockRoutines_;                      // pg_temp routines of blocks made in this session
    QSet<QString> txnBlockRoutines_;                   // ... made in the open transaction (a rollback drops them)

    friend class StandinCursor;
};

} // namespace tavo::ora::standin
