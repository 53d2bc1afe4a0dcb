/*
 * Hands a query's rows to the caller one block at a time. Results wait in stash_, and fetch()
 * makes block_, blockStart_ and blockCount_ a window onto the front one; value() and text() take
 * row numbers relative to that window. With nothing waiting, fetch() asks the connection for more,
 * and once the waiting rows are used up it has the next block requested early. A null conn_ marks
 * a cursor cut off from its connection, whose current window can still be read.
 */
#include "oracle/standinconnection.h"
#include "oracle/standinvalues.h"

#include <cstring>

namespace tavo::ora::standin {

// ---------------------------------------------------------------------------------
// StandinCursor

StandinCursor::StandinCursor(StandinConnection *conn, QByteArray portal, ResultPtr firstBlock, bool exhausted,
                             int blockRows)
    : conn_(conn), portal_(std::move(portal)), exhausted_(exhausted), portalOpen_(!exhausted && !portal_.isEmpty())
{
    const int n = PQnfields(firstBlock.get());
    fields_.reserve(n);
    for (int i = 0; i < n; ++i)
        fields_.push_back(fieldInfo(firstBlock.get(), i));
    const int rows = PQntuples(firstBlock.get());
    if (blockRows > 0 && rows > blockRows) {
        // The result is shared, not split: with 50 rows and blockRows 20 the window covers rows 0
        // to 19 and the stash resumes at 20, so later fetches of 20 return 20 and then 10.
        stash_.push_back({firstBlock, blockRows});
        setBlock(std::move(firstBlock), 0, blockRows);
        return;
    }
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
    // An early request may have failed while another call was settling it. The error is kept for
    // this cursor's next fetch and cleared before the throw, so it is reported once.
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
        // A short block marks the end. If exactly maxRows rows arrive, the end is still unknown
        // and a later fetch finds 0 rows.
        if (PQntuples(r.get()) < maxRows)
            exhausted_ = true;
        stash_.push_back({std::move(r), 0});
    }
    Stashed &front = stash_.front();
    const int n = std::min(maxRows, PQntuples(front.rows.get()) - front.pos);
    // block_ shares ownership of the result, so its rows outlive the pop_front() below.
    setBlock(front.rows, front.pos, n);
    front.pos += n;
    if (front.pos >= PQntuples(front.rows.get()))
        stash_.pop_front();
    if (conn_ && exhausted_ && portalOpen_) {
        // Cleared before the call so that close() does not ask for a second CLOSE of the same
        // portal.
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
        last.text.resize(len); // the buffer of the previous date is reused
        memcpy(last.text.data(), s, size_t(len));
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
        // The server writes booleans as t or f, so they take their text from the typed value.
        if (PQftype(r, column) == kBool)
            return value(row, column).toString();
        return QString::fromUtf8(s, PQgetlength(r, at, column));
    }
}

void StandinCursor::drain()
{
    // Settling comes first because the early block may turn out to be the last, which decides
    // whether anything is left to fetch.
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
        // Cleared before the connection is called, which makes a repeated close(), such as the
        // destructor's, do nothing.
        conn_ = nullptr;
        exhausted_ = true;
        portalOpen_ = false;
        c->cursorDone(this, open);
        c->forgetCursor(this);
    }
}

} // namespace tavo::ora::standin
