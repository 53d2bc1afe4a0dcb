#include "oracle/standindriver.h"

#include "oracle/dateformat.h"
#include "oracle/oracleerror.h"
#include "oracle/tnsnames.h"
#include "oracle/translator/translator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTimeZone>
#include <libpq-fe.h>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tavo::ora {
namespace {

// PostgreSQL type oids the driver reads.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kFloat4 = 700,
              kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTimestamp = 1114,
              kTimestampTz = 1184, kNumeric = 1700, kRefcursor = 1790;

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
};

QString oraName(const char *pgName)
{
    const QString name = QString::fromUtf8(pgName);
    for (const QChar c : name)
        if (c.isUpper())
            return name;   // a quoted mixed-case name stays as written
    return name.toUpper();
}

FieldInfo fieldInfo(const PGresult *r, int column)
{
    FieldInfo f;
    f.name = oraName(PQfname(r, column));
    const Oid type = PQftype(r, column);
    const int mod = PQfmod(r, column);
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
        f.type = otInteger;
        break;
    case kNumeric:
        if (mod >= 4) {
            f.precision = ((mod - 4) >> 16) & 0xffff;
            f.scale = (mod - 4) & 0xffff;
        }
        f.type = (f.precision > 0 && f.precision <= 9 && f.scale == 0) ? otInteger : otFloat;
        break;
    case kFloat4:
    case kFloat8:
        f.type = otFloat;
        break;
    case kDate:
    case kTimestamp:
    case kTimestampTz:
        f.type = otDate;
        break;
    case kBytea:
        f.type = otBLOB;
        break;
    case kRefcursor:
        f.type = otCursor;
        break;
    default:
        f.type = otString;
        if ((type == kVarchar || type == kBpchar) && mod >= 4)
            f.size = mod - 4;
        break;
    }
    return f;
}

// "2000-01-31 12:34:56[.ffffff][+zz]" as PostgreSQL writes dates in DateStyle ISO.
bool parseIsoTimestamp(const char *s, int len, QDate *date, QTime *time)
{
    auto digits = [&](int at, int n) {
        int v = 0;
        for (int i = at; i < at + n; ++i) {
            if (i >= len || s[i] < '0' || s[i] > '9')
                return -1;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    if (len < 10 || s[4] != '-' || s[7] != '-')
        return false;
    *date = QDate(digits(0, 4), digits(5, 2), digits(8, 2));
    *time = QTime(0, 0);
    if (len >= 19 && s[10] == ' ')
        *time = QTime(digits(11, 2), digits(14, 2), digits(17, 2));
    return date->isValid() && time->isValid();
}

QDateTime parseIsoTimestamp(const char *s, int len)
{
    // A date in the machine's own zone. Through QTimeZone rather than Qt::LocalTime:
    // local time makes the C library look at /etc/localtime for every value when TZ
    // is not set, which costs more than the whole fetch.
    thread_local const QTimeZone zone = QTimeZone::systemTimeZone();
    QDate d;
    QTime t;
    return parseIsoTimestamp(s, len, &d, &t) ? QDateTime(d, t, zone) : QDateTime();
}

QString numberText(const char *s, int len)
{
    // Oracle shows no trailing zeros of the scale: 1250.50 is 1250.5.
    if (memchr(s, '.', size_t(len)) && !memchr(s, 'e', size_t(len)) && !memchr(s, 'E', size_t(len))) {
        while (len > 0 && s[len - 1] == '0')
            --len;
        if (len > 0 && s[len - 1] == '.')
            --len;
    }
    return QString::fromLatin1(s, len);
}

// Oracle has no empty string: a text the server made empty ('' from rtrim, a value
// stored past the driver) is NULL, as Oracle would have it.
bool nullValue(const PGresult *r, int row, int column, const FieldInfo &f)
{
    if (PQgetisnull(r, row, column))
        return true;
    return PQgetlength(r, row, column) == 0 && (f.type == otString || f.type == otLong || f.type == otCLOB);
}

QVariant typedValue(const PGresult *r, int row, int column, const FieldInfo &f)
{
    if (nullValue(r, row, column, f))
        return {};
    const char *s = PQgetvalue(r, row, column);
    switch (f.type) {
    case otInteger: {
        bool ok = false;
        const qlonglong v = QByteArray::fromRawData(s, int(qstrlen(s))).toLongLong(&ok);
        if (ok)
            return v;
        return QByteArray(s).toDouble();
    }
    case otFloat:
        return QByteArray::fromRawData(s, int(qstrlen(s))).toDouble();
    case otDate: {
        const QDateTime dt = parseIsoTimestamp(s, PQgetlength(r, row, column));
        return dt.isValid() ? QVariant(dt) : QVariant(QString::fromUtf8(s));
    }
    case otBLOB: {
        size_t n = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(s), &n);
        QByteArray out(reinterpret_cast<const char *>(bytes), int(n));
        PQfreemem(bytes);
        return out;
    }
    default:
        if (PQftype(r, column) == kBool)
            return QString::fromLatin1(s[0] == 't' ? "TRUE" : "FALSE");
        return QString::fromUtf8(s, PQgetlength(r, row, column));
    }
}

QByteArray bindText(const BindValue &b)
{
    const QVariant &v = b.value;
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return v.toBool() ? "1" : "0";
    case QMetaType::QByteArray:
        if (b.type == otBLOB) {
            const QByteArray raw = v.toByteArray();
            return "\\x" + raw.toHex();
        }
        return v.toByteArray();
    default:
        return v.toString().toUtf8();
    }
}

Oid declaredOid(TOracleType t)
{
    switch (t) {
    case otInteger:
        return kInt8;
    case otFloat:
        return kNumeric;
    case otDate:
        return kTimestamp;
    case otBLOB:
        return kBytea;
    case otCursor:
        return kRefcursor;
    default:
        return kText;
    }
}

ServerError serverError(const PGresult *r)
{
    auto field = [&](int code) {
        const char *v = PQresultErrorField(r, code);
        return v ? QString::fromUtf8(v) : QString();
    };
    ServerError e;
    e.sqlstate = field(PG_DIAG_SQLSTATE);
    e.message = field(PG_DIAG_MESSAGE_PRIMARY);
    if (e.message.isEmpty())
        e.message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    e.detail = field(PG_DIAG_MESSAGE_DETAIL);
    e.schema = field(PG_DIAG_SCHEMA_NAME);
    e.table = field(PG_DIAG_TABLE_NAME);
    e.column = field(PG_DIAG_COLUMN_NAME);
    e.constraint = field(PG_DIAG_CONSTRAINT_NAME);
    e.position = field(PG_DIAG_STATEMENT_POSITION).toInt();
    e.internalQuery = field(PG_DIAG_INTERNAL_QUERY);
    e.internalPosition = field(PG_DIAG_INTERNAL_POSITION).toInt();
    return e;
}

QString quoteLiteral(const QString &s)
{
    QString q = s;
    q.replace('\'', "''");
    return '\'' + q + '\'';
}

QString quoteIdent(const QString &s)
{
    QString q = s;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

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

QString defaultDateFormat()
{
    // The client's NLS_DATE_FORMAT, as the Oracle client reads it; otherwise the
    // format of the Slovenian territory the tools run in.
    const QString env = qEnvironmentVariable("NLS_DATE_FORMAT");
    return env.isEmpty() ? QStringLiteral("DD.MM.RR") : env;
}

class StandinConnection;

// Rows of a query: a server-side cursor fetched in blocks, or rows already here.
class StandinCursor : public DriverCursor {
public:
    StandinCursor(StandinConnection *conn, QByteArray portal, ResultPtr firstBlock, bool exhausted);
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
    bool inTransaction() const override { return oraTxn_; }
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
    void cursorDone(StandinCursor *cursor, bool serverOpen);
    void forgetCursor(StandinCursor *cursor) { cursors_.removeAll(cursor); }

private:
    std::vector<Result> run(const std::vector<Step> &steps);
    void sendSteps(const std::vector<Step> &steps);
    std::vector<Result> collect(size_t count);
    std::vector<Step> fetchSteps(StandinCursor *cursor, int maxRows, bool guarded) const;
    void fetchFailed(StandinCursor *cursor, bool guarded);
    void sendAsync(const std::vector<Step> &steps);
    void drainPending();
    void checkAlive();
    [[noreturn]] void connectionLost();
    void closeConnection();
    bool pgTxnOpen() const { return conn_ && !txnEnding_ && PQtransactionStatus(conn_) != PQTRANS_IDLE; }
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
                                   QList<BindValue> *outBinds, int firstFetch = 1);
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
    std::unique_ptr<StandinCursor> makeCursor(QByteArray portal, Result first, bool exhausted);
    static void noticeReceiver(void *self, const PGresult *r);

    PGconn *conn_ = nullptr;
    std::mutex cancelMutex_;       // guards cancel_ and callActive_ against cancel() from other threads
    PGcancel *cancel_ = nullptr;
    bool callActive_ = false;
    int pendingSyncs_ = 0;         // pipelines sent without waiting for their answer
    // A block fetched ahead for a cursor: sent, its answer not read yet. Always the last
    // thing sent; everything else sends only after settling it.
    struct ReadAhead {
        StandinCursor *cursor = nullptr;
        int rows = 0;
        bool guarded = false;
        size_t steps = 0;
    } readAhead_;
    // Read by other threads without the session's lock (a form asks while a worker's
    // call runs); written only inside calls.
    std::atomic<bool> connected_{false};
    std::atomic<bool> oraTxn_{false};
    bool killed_ = false;          // the server told us it terminates the session
    bool dateFormatChanged_ = false;
    bool txnEnding_ = false;       // a COMMIT was sent without waiting for it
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
    QList<StandinCursor *> cursors_;
    std::shared_ptr<const OracleDateFormat> dateFormat_;
    tr::TranslationContext context_;
    QHash<QString, QPair<QString, bool>> routines_;   // "pkg.routine" -> schema, is procedure
    QHash<QString, char> routineKinds_;               // "schema.name" -> prokind, for blocks
    QSet<QString> blockRoutines_;                      // pg_temp routines of blocks made in this session
    QSet<QString> txnBlockRoutines_;                   // ... made in the open transaction (a rollback drops them)

    friend class StandinCursor;
};

// ---------------------------------------------------------------------------------
// StandinCursor

StandinCursor::StandinCursor(StandinConnection *conn, QByteArray portal, ResultPtr firstBlock, bool exhausted)
    : conn_(conn), portal_(std::move(portal)), exhausted_(exhausted), portalOpen_(!exhausted && !portal_.isEmpty())
{
    const int n = PQnfields(firstBlock.get());
    fields_.reserve(n);
    for (int i = 0; i < n; ++i)
        fields_.push_back(fieldInfo(firstBlock.get(), i));
    const int rows = PQntuples(firstBlock.get());
    setBlock(std::move(firstBlock), 0, rows);
}

StandinCursor::~StandinCursor() { close(); }

void StandinCursor::setBlock(ResultPtr r, int start, int count)
{
    block_ = std::move(r);
    blockStart_ = start;
    blockCount_ = count;
    rowsFetched_ += count;
}

int StandinCursor::fetch(int maxRows)
{
    if (maxRows <= 0)
        maxRows = 1;
    if (stash_.empty() && conn_ && conn_->readingAhead(this))
        conn_->settleReadAhead();
    if (aheadError_) {
        const EOracleError e = *aheadError_;
        aheadError_.reset();
        blockCount_ = 0;
        throw e;
    }
    if (stash_.empty()) {
        if (exhausted_ || !conn_) {
            blockCount_ = 0;
            return 0;
        }
        ResultPtr r = conn_->fetchBlock(this, maxRows);
        if (PQntuples(r.get()) < maxRows)
            exhausted_ = true;
        stash_.push_back({std::move(r), 0});
    }
    Stashed &front = stash_.front();
    const int n = std::min(maxRows, PQntuples(front.rows.get()) - front.pos);
    setBlock(front.rows, front.pos, n);
    front.pos += n;
    if (front.pos >= PQntuples(front.rows.get()))
        stash_.pop_front();
    if (conn_ && exhausted_ && portalOpen_) {
        portalOpen_ = false;
        conn_->cursorDone(this, true);
    } else if (conn_ && !exhausted_ && stash_.empty()) {
        // The server makes the next block while the caller reads this one.
        conn_->startReadAhead(this, maxRows);
    }
    return n;
}

QVariant StandinCursor::value(int row, int column) const
{
    const PGresult *r = block_.get();
    const int at = blockStart_ + row;
    if (fields_[column].type != otDate || PQgetisnull(r, at, column))
        return typedValue(r, at, column, fields_[column]);
    // Dates repeat down a column (a default, a day's rows): the last one is kept.
    if (lastDates_.size() != fields_.size())
        lastDates_.resize(fields_.size());
    LastDate &last = lastDates_[column];
    const char *s = PQgetvalue(r, at, column);
    const int len = PQgetlength(r, at, column);
    if (last.text.size() != len || memcmp(last.text.constData(), s, size_t(len)) != 0) {
        last.text = QByteArray(s, len);
        last.value = typedValue(r, at, column, fields_[column]);
    }
    return last.value;
}

QString StandinCursor::text(int row, int column) const
{
    const PGresult *r = block_.get();
    const int at = blockStart_ + row;
    if (PQgetisnull(r, at, column))
        return {};
    const char *s = PQgetvalue(r, at, column);
    switch (fields_[column].type) {
    case otInteger:
    case otFloat:
        return PQftype(r, column) == kNumeric ? numberText(s, PQgetlength(r, at, column))
                                              : QString::fromLatin1(s, PQgetlength(r, at, column));
    case otDate: {
        // Straight from the server's text to the session's format: no time-zone work.
        QDate d;
        QTime t;
        if (!parseIsoTimestamp(s, PQgetlength(r, at, column), &d, &t))
            return QString::fromUtf8(s);
        return conn_ ? conn_->currentDateFormat()->format(d, t) : OracleDateFormat(defaultDateFormat()).format(d, t);
    }
    default:
        if (PQftype(r, column) == kBool)
            return value(row, column).toString();
        return QString::fromUtf8(s, PQgetlength(r, at, column));
    }
}

void StandinCursor::drain()
{
    if (conn_ && conn_->readingAhead(this))
        conn_->settleReadAhead();
    if (!conn_)
        return;
    if (!exhausted_) {
        // Rows still unread stay where they are; the rest follows them.
        ResultPtr rest = conn_->fetchBlock(this, 0);
        stash_.push_back({std::move(rest), 0});
        exhausted_ = true;
    }
    // Also when the last block came ahead: the commit or rollback that follows
    // closes the portal, so nothing may close it again in the next transaction.
    portalOpen_ = false;
}

void StandinCursor::close()
{
    if (conn_) {
        StandinConnection *c = conn_;
        const bool open = portalOpen_;
        conn_ = nullptr;
        exhausted_ = true;
        portalOpen_ = false;
        c->cursorDone(this, open);
        c->forgetCursor(this);
    }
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
    oraTxn_ = false;
    savepoints_.clear();
    pendingSyncs_ = 0;
    readAhead_ = {};
    txnEnding_ = false;
    backendPid_ = 0;
    forgetCatalog();
    blockRoutines_.clear();
    txnBlockRoutines_.clear();
}

void StandinConnection::forgetCatalog()
{
    routines_.clear();
    packages_.clear();
    routineKinds_.clear();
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
    txnEnding_ = false;
}

void StandinConnection::checkAlive()
{
    if (!conn_)
        throwOra(3114);
    settleReadAhead();
    drainPending();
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

void StandinConnection::sendSteps(const std::vector<Step> &steps)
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
        if (!PQsendQueryParams(conn_, s.sql.constData(), n, n ? types.data() : nullptr, n ? values.data() : nullptr,
                               nullptr, nullptr, 0))
            connectionLost();
    }
    if (!PQpipelineSync(conn_))
        connectionLost();
}

std::vector<Result> StandinConnection::collect(size_t count)
{
    std::vector<Result> results;
    results.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        PGresult *r = PQgetResult(conn_);
        if (!r)
            connectionLost();
        results.emplace_back(r);
        // Each statement's results end with a null.
        while (PGresult *extra = PQgetResult(conn_))
            PQclear(extra);
        if (PQresultStatus(r) == PGRES_FATAL_ERROR) {
            const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            const bool killed = state && (qstrcmp(state, "57P01") == 0 || qstrcmp(state, "57P02") == 0);
            if (killed)
                killed_ = true;
            if (killed || PQstatus(conn_) == CONNECTION_BAD)
                connectionLost();
        }
    }
    Result sync(PQgetResult(conn_));
    if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC)
        connectionLost();
    return results;
}

std::vector<Result> StandinConnection::run(const std::vector<Step> &steps)
{
    checkAlive();
    ActiveCall active(cancelMutex_, callActive_);
    sendSteps(steps);
    return collect(steps.size());
}

void StandinConnection::sendAsync(const std::vector<Step> &steps)
{
    settleReadAhead();
    // Statements whose answer nobody needs now (closing a cursor, ending a read-only
    // transaction): sent at once, their answers read before the next call.
    for (const Step &s : steps)
        if (!PQsendQueryParams(conn_, s.sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
            return;
    if (PQpipelineSync(conn_))
        ++pendingSyncs_;
    PQflush(conn_);
}

int StandinConnection::firstError(const std::vector<Result> &results) const
{
    for (size_t i = 0; i < results.size(); ++i) {
        const ExecStatusType st = PQresultStatus(results[i].get());
        if (st == PGRES_FATAL_ERROR || st == PGRES_NONFATAL_ERROR)
            return int(i);
    }
    return -1;
}

EOracleError StandinConnection::errorOf(const PGresult *r, const tr::Translation *t, const QString *text, int prefix)
{
    const ServerError se = serverError(r);
    lastSqlState_ = se.sqlstate;
    lastServerMessage_ = se.message;
    const char *context = PQresultErrorField(r, PG_DIAG_CONTEXT);
    lastParamInput_ = context ? std::strstr(context, "portal parameter $") != nullptr
                              : se.sqlstate == QLatin1String("42883") && se.position > 0;
    EOracleError e = mapServerError(se);
    int position = se.position;
    // Where the statement carries the one the server ran as it stands (the translated
    // DDL handed to a server function), the place inside that one is the place in ours.
    if (t && position <= 0 && se.internalPosition > 0 && !se.internalQuery.isEmpty()) {
        const int at = int(t->sql.indexOf(se.internalQuery));
        if (at >= 0)
            position = at + prefix + se.internalPosition;
    }
    if (t && text && position > 0) {
        const int pgOffset = position - 1 - prefix;
        if (pgOffset >= 0) {
            int line = 0, column = 0;
            tr::lineAndColumn(*text, t->originalOffset(pgOffset), &line, &column);
            e.setPlace(line, column);
        }
    }
    return e;
}

bool StandinConnection::wroteAnything(const PGresult *xidResult) const
{
    return xidResult && PQresultStatus(xidResult) == PGRES_TUPLES_OK && PQntuples(xidResult) == 1 &&
           PQgetvalue(xidResult, 0, 0)[0] == 't';
}

// Whether the statement changed or locked something. A transaction id alone is not
// proof: nextval takes one now and then, and a sequence is no transaction in Oracle.
// Prepared once per session: it runs after nearly every statement.
const QByteArray kPrepareXidCheck =
    "PREPARE \"tavo$changed\" AS SELECT CASE WHEN pg_current_xact_id_if_assigned() IS NULL THEN false ELSE EXISTS ("
    "SELECT 1 FROM pg_locks l JOIN pg_class c ON c.oid = l.relation WHERE l.pid = pg_backend_pid() "
    "AND l.locktype = 'relation' AND l.mode <> 'AccessShareLock' AND c.relkind <> 'S') END";
const QByteArray kXidCheck = "EXECUTE \"tavo$changed\"";
const QByteArray kSavepoint = "SAVEPOINT tavo_stmt";
const QByteArray kRelease = "RELEASE SAVEPOINT tavo_stmt";
const QByteArray kRollbackTo = "ROLLBACK TO SAVEPOINT tavo_stmt";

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
        txnEnding_ = true;
        transactionEnded(true);
    }
}

std::vector<Step> StandinConnection::dateFormatSteps() const
{
    const QString order = dateFormat_->fieldOrder();
    return {{"SET DateStyle = 'ISO, " + order.toLatin1() + "'"},
            {"SET orafce.nls_date_format = " + quoteLiteral(dateFormat_->postgresMask()).toUtf8()}};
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
    // Under a savepoint when work is pending, so that a failing row undoes nothing else.
    std::vector<Step> steps;
    if (guarded)
        steps.push_back({kSavepoint});
    steps.push_back({fetch});
    if (guarded)
        steps.push_back({kRelease});
    steps.push_back({kXidCheck});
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
    const std::vector<Step> steps = fetchSteps(cursor, rows, guarded);
    sendSteps(steps);
    PQflush(conn_);
    readAhead_ = {cursor, rows, guarded, steps.size()};
}

void StandinConnection::settleReadAhead()
{
    if (!readAhead_.cursor)
        return;
    const ReadAhead ra = readAhead_;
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
    cursors_.removeAll(cursor);
    std::vector<Step> steps;
    if (serverOpen && !cursor->portal().isEmpty() && pgTxnOpen())
        steps.push_back({"CLOSE " + cursor->portal()});
    endIdleTransactionAsync(steps);
}

std::unique_ptr<StandinCursor> StandinConnection::makeCursor(QByteArray portal, Result first, bool exhausted)
{
    auto cursor = std::make_unique<StandinCursor>(this, portal, ResultPtr(first.release(), PQclear), exhausted);
    if (!exhausted)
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
    oraTxn_ = false;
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
    } catch (...) {
        closeConnection();
        throw;
    }
}

void StandinConnection::logoff()
{
    if (!conn_)
        return;
    // A normal log-off commits, as Oracle's does.
    try {
        checkAlive();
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
    steps.push_back({kXidCheck});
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
    if (wroteAnything(res.back().get()))
        oraTxn_ = true;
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
                                                  QList<BindValue> *outBinds, int firstFetch)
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
    std::vector<Step> steps;
    if (opened)
        steps.push_back({"BEGIN"});
    else if (guarded)
        steps.push_back({kSavepoint});
    steps.push_back({t.sql.toUtf8(), &params, typed});
    if (guarded)
        steps.push_back({kRelease});
    steps.push_back({kXidCheck});
    std::vector<Result> res = run(steps);
    const int err = firstError(res);
    if (err >= 0) {
        EOracleError e = t.kind == tr::StatementKind::Block ? blockError(res[err].get(), t, text)
                                                             : errorOf(res[err].get(), &t, &text);
        std::vector<Step> undo;
        if (opened) {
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
    if (alwaysStartsTransaction || wroteAnything(res.back().get()))
        oraTxn_ = true;
    const int at = (opened || guarded) ? 1 : 0;   // the statement's own result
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
            out.cursor = makeCursor(QByteArray(), std::move(res[at]), true);
            out.rowsProcessed = out.cursor->rowsFetched();
        }
    }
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

void StandinConnection::takeOutValues(const tr::Translation &t, const PGresult *r, QList<BindValue> &binds,
                                      std::vector<std::pair<QString, QByteArray>> *portals)
{
    // The CALL's row holds the INOUT parameters, one column per bind in $n order.
    if (PQntuples(r) != 1)
        return;
    for (int c = 0; c < PQnfields(r) && c < t.binds.size(); ++c) {
        for (BindValue &b : binds) {
            if (b.name.compare(t.binds[c], Qt::CaseInsensitive) != 0)
                continue;
            if (b.type == otCursor) {
                b.value = QVariant();
                if (!PQgetisnull(r, 0, c))
                    portals->emplace_back(b.name, quoteIdent(QString::fromUtf8(PQgetvalue(r, 0, c))).toUtf8());
                break;
            }
            const QVariant v = typedValue(r, 0, c, fieldInfo(r, c));
            switch (b.type) {
            case otInteger:
                b.value = v.isValid() ? QVariant(v.typeId() == QMetaType::Double ? qRound64(v.toDouble()) : v.toLongLong())
                                      : QVariant();
                break;
            case otFloat:
                b.value = v.isValid() ? QVariant(v.toDouble()) : QVariant();
                break;
            case otDate:
                b.value = v.isValid() ? QVariant(v.toDateTime()) : QVariant();
                break;
            case otBLOB:
                b.value = v;
                break;
            default:
                b.value = v.isValid() && v.typeId() != QMetaType::QString ? QVariant(v.toString()) : v;
                break;
            }
            break;
        }
    }
}

EOracleError StandinConnection::blockError(const PGresult *r, const tr::Translation &t, const QString &text)
{
    Q_UNUSED(t);
    Q_UNUSED(text);
    // A run-time error inside the block's routine: its PL/pgSQL context names the line of
    // the original text, as Oracle's "ORA-06512: at line N" does.
    const ServerError se = serverError(r);
    lastSqlState_ = se.sqlstate;
    lastServerMessage_ = se.message;
    EOracleError e = mapServerError(se);
    const char *context = PQresultErrorField(r, PG_DIAG_CONTEXT);
    if (context) {
        static const QRegularExpression lineRe(QStringLiteral("pg_temp[^\\n]* line (\\d+)"));
        const auto m = lineRe.match(QString::fromUtf8(context));
        if (m.hasMatch()) {
            const int line = m.captured(1).toInt();
            e = EOracleError(e.ErrorCode(), e.Message() + QStringLiteral("\nORA-06512: at line %1").arg(line), line, 0);
        }
    }
    return e;
}

char StandinConnection::routineKind(const QString &schema, const QString &name)
{
    const QString key = schema + '.' + name;
    const auto cached = routineKinds_.constFind(key);
    if (cached != routineKinds_.constEnd())
        return *cached;
    BindValue b[2] = {{"SCHEMA", otString, schema.isEmpty() ? QString() : schema}, {"NAME", otString, name}};
    const std::vector<const BindValue *> params{&b[0], &b[1]};
    std::vector<Result> r = run({{"SELECT p.prokind FROM pg_proc p JOIN pg_namespace ns ON ns.oid = p.pronamespace "
                                  "WHERE p.proname = $2::text AND (ns.nspname = $1::text OR ($1::text IS NULL "
                                  "AND ns.nspname = ANY (current_schemas(true)))) LIMIT 1",
                                  &params, false}});
    const char kind = firstError(r) < 0 && PQntuples(r[0].get()) > 0 ? PQgetvalue(r[0].get(), 0, 0)[0] : char(0);
    routineKinds_.insert(key, kind);
    return kind;
}

void StandinConnection::ensureBlockRoutine(const tr::Translation &t, const QString &text)
{
    if (t.setup.isEmpty() || blockRoutines_.contains(t.routine) || txnBlockRoutines_.contains(t.routine))
        return;
    // The routine and its local subprograms are several statements: the simple protocol,
    // outside the pipeline. Inside a transaction a savepoint keeps a failure to itself.
    settleReadAhead();
    drainPending();
    const bool inTxn = pgTxnOpen();
    const QByteArray sql = inTxn ? "SAVEPOINT tavo_setup;\n" + t.setup.toUtf8() + ";\nRELEASE SAVEPOINT tavo_setup"
                                 : t.setup.toUtf8();
    PQexitPipelineMode(conn_);
    {
        std::lock_guard<std::mutex> lock(cancelMutex_);
        callActive_ = true;
    }
    Result res(PQexec(conn_, sql.constData()));
    {
        std::lock_guard<std::mutex> lock(cancelMutex_);
        callActive_ = false;
    }
    if (PQstatus(conn_) == CONNECTION_BAD) {
        if (const char *state = PQresultErrorField(res.get(), PG_DIAG_SQLSTATE))
            killed_ = killed_ || qstrcmp(state, "57P01") == 0;
        connectionLost();
    }
    if (PQresultStatus(res.get()) == PGRES_FATAL_ERROR) {
        // A compile error: placed in the block's own text, as Oracle's ORA-06550 is.
        const ServerError se = serverError(res.get());
        EOracleError mapped = mapServerError(se);
        int line = 0, column = 0;
        const int prefix = inTxn ? int(QStringLiteral("SAVEPOINT tavo_setup;\n").size()) : 0;
        if (se.position > 0 && se.position - 1 - prefix >= 0)
            tr::lineAndColumn(text, t.originalOffsetInSetup(se.position - 1 - prefix), &line, &column);
        if (inTxn) {
            Result undo(PQexec(conn_, "ROLLBACK TO SAVEPOINT tavo_setup; RELEASE SAVEPOINT tavo_setup"));
        }
        PQenterPipelineMode(conn_);
        if (se.sqlstate.startsWith(QLatin1String("57")))   // cancelled, not a compile error
            throw mapped;
        const QString where = line > 0 ? QStringLiteral("line %1, column %2:\n").arg(line).arg(column) : QString();
        throw EOracleError(6550, oraText(6550, where + mapped.Message()), line, column);
    }
    PQenterPipelineMode(conn_);
    (inTxn ? txnBlockRoutines_ : blockRoutines_).insert(t.routine);
}

ExecuteResult StandinConnection::runBlock(const tr::Translation &t, const std::vector<const BindValue *> &params,
                                          bool typed, const QString &text, QList<BindValue> &binds, int firstFetch)
{
    if (!t.commits) {
        ensureBlockRoutine(t, text);
        return runInTransaction(t, params, typed, text, false, &binds, firstFetch);
    }
    // PostgreSQL refuses COMMIT inside a CALL made within a transaction block: pending
    // work is committed first and the CALL runs on its own.
    drainCursors();
    if (pgTxnOpen()) {
        std::vector<Result> r = run({{"COMMIT"}});
        oraTxn_ = false;
        transactionEnded(firstError(r) < 0);
        if (firstError(r) >= 0)
            throw errorOf(r[0].get());
    }
    ensureBlockRoutine(t, text);
    std::vector<Result> res = run({{t.sql.toUtf8(), &params, typed}, {kXidCheck}});
    if (firstError(res) >= 0)
        throw blockError(res[0].get(), t, text);
    oraTxn_ = false;
    ExecuteResult out;
    std::vector<std::pair<QString, QByteArray>> portals;   // gone with the block's own commit
    if (PQresultStatus(res[0].get()) == PGRES_TUPLES_OK)
        takeOutValues(t, res[0].get(), binds, &portals);
    return out;
}

ExecuteResult StandinConnection::runAutocommit(const tr::Translation &t, const std::vector<const BindValue *> &params,
                                               bool typed, const QString &text)
{
    // DDL commits what is pending before and after it.
    drainCursors();
    if (pgTxnOpen()) {
        std::vector<Result> r = run({{"COMMIT"}});
        oraTxn_ = false;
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
    // NLS_DATE_FORMAT is taken before translation; CURRENT_SCHEMA is the other
    // setting the tools use.
    static const QRegularExpression schema(
        QStringLiteral("^\\s*alter\\s+session\\s+set\\s+current_schema\\s*=\\s*\"?([A-Za-z0-9_$#]+)\"?\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = schema.match(text);
    if (!m.hasMatch())
        throwOra(2248);
    const QString name = m.captured(1).toLower();
    const QByteArray sql = "SET search_path = " + quoteIdent(name).toUtf8() + ", sys, oracle, public, pg_catalog";
    std::vector<Result> r = run({{sql}});
    if (firstError(r) >= 0)
        throw errorOf(r[0].get());
    context_.currentSchema = name;
    forgetCatalog();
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
    static const QRegularExpression nlsDate(
        QStringLiteral("^\\s*alter\\s+session\\s+set\\s+nls_date_format\\s*=\\s*(['\"])(.*)\\1\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = nlsDate.match(oracleText);
    if (m.hasMatch()) {
        setDateFormat(m.captured(2));
        return {};
    }

    tr::TranslationContext context = context_;
    for (const BindValue &b : binds) {
        static const char *const pgTypes[] = {"text", "numeric", "numeric", "timestamp(0)", "text", "refcursor", "text", "bytea"};
        context.bindTypes.insert(b.name.toUpper(), QString::fromLatin1(pgTypes[b.type]));
    }
    if (oracleText.trimmed().isEmpty())
        throwOra(900);
    const tr::Translation t = tr::translate(oracleText, context);
    if (!t.ok) {
        int line = 0, column = 0;
        if (t.errorOffset >= 0)
            tr::lineAndColumn(oracleText, t.errorOffset, &line, &column);
        const QString message = t.oraMessage.isEmpty() ? oraText(t.oraCode, oraStandardText(t.oraCode)) : t.oraMessage;
        throw EOracleError(t.oraCode ? t.oraCode : 900, message, line, column);
    }
    const std::vector<const BindValue *> params = bindsFor(t, binds, oracleText);

    warningCode_ = 0;
    warningMessage_.clear();
    auto attempt = [&](bool typed) -> ExecuteResult {
        switch (t.kind) {
        case tr::StatementKind::Query:
            if (t.locks)
                return runInTransaction(t, params, typed, oracleText, true, nullptr);
            return runQuery(t, params, typed, oracleText, firstFetch);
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
    auto withWarning = [&](ExecuteResult r) {
        r.warningCode = warningCode_;
        r.warningMessage = warningMessage_;
        return r;
    };
    lastSqlState_.clear();
    lastParamInput_ = false;
    std::optional<EOracleError> untypedError;
    try {
        return withWarning(attempt(false));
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
    if (!untypedError)
        return withWarning(attempt(true));
    // Where the declared type does not help either, the value itself is wrong: its own
    // error is the one to tell ("lots" for a NUMBER is ORA-01722).
    try {
        return withWarning(attempt(true));
    } catch (const EOracleError &) {
        throw *untypedError;
    }
}

QString StandinConnection::invalidUnitType(const QString &owner, const QString &unit, bool package)
{
    BindValue b[3] = {{"OWNER", otString, owner}, {"UNIT", otString, unit}, {"PACKAGE", otString, package ? "1" : "0"}};
    const std::vector<const BindValue *> params{&b[0], &b[1], &b[2]};
    const QByteArray sql =
        "SELECT object_type FROM sys.all_objects WHERE status = 'INVALID' AND owner = upper($1::text) "
        "AND object_name = upper($2::text) AND object_type = ANY (CASE WHEN $3::text = '1' "
        "THEN ARRAY['PACKAGE', 'PACKAGE BODY'] ELSE ARRAY['PROCEDURE', 'FUNCTION'] END) ORDER BY object_type LIMIT 1";
    // Within a transaction a failed look-up must not end it.
    const bool guarded = pgTxnOpen();
    std::vector<Step> steps;
    if (guarded)
        steps.push_back({kSavepoint});
    steps.push_back({sql, &params, false});
    if (guarded)
        steps.push_back({kRelease});
    std::vector<Result> r = run(steps);
    if (firstError(r) >= 0) {
        if (guarded)
            run({{kRollbackTo}, {kRelease}});
        return {};
    }
    const PGresult *found = r[guarded ? 1 : 0].get();
    return PQntuples(found) > 0 ? QString::fromUtf8(PQgetvalue(found, 0, 0)) : QString();
}

// PostgreSQL knows no routine of a unit kept INVALID: the "does not exist" of its call
// becomes Oracle's word on an invalid unit, where the catalog has one of that name.
std::optional<EOracleError> StandinConnection::invalidUnitError(const EOracleError &e, bool inBlock, const QString &text)
{
    // A call without arguments (F_BAD, not F_BAD()) reaches the server as a column.
    static const QRegularExpression called(
        QStringLiteral("^(?:function|procedure) (?:\"?([^\\s(\".]+)\"?\\.)?\"?([^\\s(\".]+)\"?\\("));
    static const QRegularExpression asColumn(QStringLiteral("^column ()\"([^\\s(\".]+)\" does not exist"));
    QRegularExpressionMatch m;
    if (lastSqlState_ == QLatin1String("42883"))
        m = called.match(lastServerMessage_);
    else if (lastSqlState_ == QLatin1String("42703"))
        m = asColumn.match(lastServerMessage_);
    else
        return std::nullopt;
    if (!m.hasMatch())
        return std::nullopt;
    const QString schema = m.captured(1);
    QString owner = schema.isEmpty() ? context_.currentSchema : schema, unit = m.captured(2);
    const bool package = schema.contains(u'$');   // OWNER.PKG is the schema owner$pkg
    if (package) {
        owner = schema.section(u'$', 0, 0);
        unit = schema.section(u'$', 1);
    }
    const QString type = invalidUnitType(owner, unit, package);
    if (type.isEmpty())
        return std::nullopt;
    const QString shown = owner.toUpper() + u'.' + unit.toUpper();
    const int line = e.ErrorLine();
    if (type == QLatin1String("PACKAGE BODY")) {
        QString message = oraText(4063, QStringLiteral("package body \"%1\" has errors").arg(shown));
        if (inBlock) {
            message += u'\n' + oraText(6508, QStringLiteral("PL/SQL: could not find program unit being called: \"%1\"").arg(shown));
            if (line > 0)
                message += QStringLiteral("\nORA-06512: at line %1").arg(line);
        }
        return EOracleError(4063, message, line, 0);
    }
    if (!inBlock)
        return EOracleError(6575, oraText(6575, QStringLiteral("Package or function %1 is in an invalid state").arg(unit.toUpper())),
                            e.ErrorLine(), e.ErrorPosition());
    // Oracle places it at the call: the unit's name on the failing line.
    int column = 0;
    if (line > 0) {
        const QString lineText = text.section(u'\n', line - 1, line - 1);
        const QRegularExpression at(QStringLiteral("\\b(?:%1\\s*\\.\\s*)?%2\\b")
                                        .arg(QRegularExpression::escape(owner), QRegularExpression::escape(unit)),
                                    QRegularExpression::CaseInsensitiveOption);
        const auto am = at.match(lineText);
        column = am.hasMatch() ? int(am.capturedStart()) + 1 : 1;
    }
    const QString where = line > 0 ? QStringLiteral("line %1, column %2:\n").arg(line).arg(column) : QString();
    return EOracleError(6550, oraText(6550, where + QStringLiteral("PLS-00905: object %1 is invalid").arg(shown)), line, column);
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
                                        PQgetvalue(r[0].get(), 0, 1)[0] == 't'});
    }
    const QString schema = cached->first;
    const bool procedure = cached->second;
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
        r = runInTransaction(t, params, false, t.sql, false, nullptr);
    } catch (const EOracleError &) {
        const bool untypedRefused =
            lastSqlState_ == "42P18" || lastSqlState_ == "42725" || lastSqlState_ == "42804";
        if (!untypedRefused || params.empty())
            throw;
        r = runInTransaction(t, params, true, t.sql, false, nullptr);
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
        oraTxn_ = false;
        return;
    }
    std::vector<Result> r = run({{"COMMIT"}});
    oraTxn_ = false;
    dateFormatChanged_ = false;
    transactionEnded(firstError(r) < 0);
    if (firstError(r) >= 0)
        throw errorOf(r[0].get());
}

void StandinConnection::rollback()
{
    checkAlive();
    drainCursors();
    if (!pgTxnOpen()) {
        oraTxn_ = false;
        return;
    }
    std::vector<Step> steps{{"ROLLBACK"}};
    if (dateFormatChanged_)
        for (const Step &s : dateFormatSteps())
            steps.push_back(s);
    std::vector<Result> r = run(steps);
    oraTxn_ = false;
    dateFormatChanged_ = false;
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

} // namespace

std::unique_ptr<DriverConnection> createStandinConnection()
{
    return std::make_unique<StandinConnection>();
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
