/*
 * Holds a query's rows in memory and lets a caller move through, edit, filter and post them.
 * Open() builds a statement from the SQL, the master link and the criteria, runs it and fills a
 * buffer that later fetches extend, on demand or from a background thread. Moves and inserts first
 * settle a pending edit, so at most one row is being edited. Changes reach the server row by row
 * through the ROWID, at once or, when cached, in an apply step followed by commit or cancel.
 * Signals keep models in step, and a master's moves reopen its open details.
 */
#include "oracle/dataset/oracledataset.h"

#include "oracle/dataset/sqlscan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavo::ora {
namespace {

// Later blocks grow so that reading a long result costs few round trips.
constexpr int kLargestBlock = 10000;

// Raised when a statement that looks for a row by its ROWID finds none, in lockCurrent(),
// postRow() and deleteRow().
const QString kChangedByOther = QStringLiteral(
    "Record has been changed or deleted by another user; refresh the data and try again");

TOracleType bindType(TOracleType fieldType)
{
    switch (fieldType) {
    case otInteger:
    case otFloat:
    case otDate:
    case otBLOB:
        return fieldType;
    default:
        return otString;
    }
}

// An empty string counts as null, as it does in Oracle, so clearing a field and setting it to null
// are the same.
bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

} // namespace

// Stops the running operation by exception; the data model's guard takes EAbort as a quiet refusal
// and shows no message.
void Abort() { throw EAbort(); }

// ---------------------------------------------------------------------------------
// TField

void TField::SetVisible(bool on)
{
    if (visible_ == on)
        return;
    visible_ = on;
    // Visibility decides which columns a model has, so the change is announced as a full reset.
    if (dataSet_->emitting())
        emit dataSet_->dataSetReset();
}

// Estimates a width in characters when none was set: a number of precision 8 and scale 2 gives 8 +
// 2 = 10, one without scale gives 9. The label's length is the lower bound and 64 the upper; an
// explicit width skips both.
int TField::DisplayWidth() const
{
    if (displayWidth_ > 0)
        return displayWidth_;
    int width = 0;
    switch (info_.type) {
    case otInteger:
    case otFloat:
        width = info_.precision > 0 ? info_.precision + (info_.scale > 0 ? 2 : 1) : 10;
        break;
    case otDate:
        width = dataSet_->Session() ? int(dataSet_->Session()->NlsDateFormat().size()) + 2 : 10;
        break;
    default:
        width = info_.size > 0 ? info_.size : 20;
        break;
    }
    return std::clamp(width, int(DisplayLabel().size()), 64);
}

bool TField::IsRowId() const { return dataSet_->rowIdField_ == index_; }

bool TField::IsNull() const
{
    if (dataSet_->state_ == dsQBE)
        return dataSet_->QBECriterion(info_.name).isEmpty();
    return isNullValue(dataSet_->BufferValue(dataSet_->current_, index_));
}

// Gives the criterion in query-by-example mode, otherwise the current row's value, with empty text
// as an invalid variant. cellOf() keeps numbers as text, so 12.50 in an otFloat field becomes the
// double 12.5 here; text that does not parse is returned as it is.
QVariant TField::Value() const
{
    if (dataSet_->state_ == dsQBE) {
        const QString c = dataSet_->QBECriterion(info_.name);
        return c.isEmpty() ? QVariant() : QVariant(c);
    }
    const QVariant v = dataSet_->BufferValue(dataSet_->current_, index_);
    if (isNullValue(v))
        return {};
    if (info_.type == otFloat && v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        return ok ? QVariant(d) : v;
    }
    return v;
}

QString TField::AsString() const
{
    if (dataSet_->state_ == dsQBE)
        return dataSet_->QBECriterion(info_.name);
    return dataSet_->BufferText(dataSet_->current_, index_);
}

// Rounds rather than cuts: 2.6 gives 3. A string is tried as a whole number first, so that a long
// one keeps all its digits, and then as a double; text that is neither gives 0.
qlonglong TField::AsInteger() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::Double)
        return qRound64(v.toDouble());
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qlonglong i = v.toString().trimmed().toLongLong(&ok);
        return ok ? i : qRound64(v.toString().trimmed().toDouble());
    }
    return v.toLongLong();
}

// Accepts a decimal comma, so 3,5 gives 3.5. Text that is not a number gives 0.
static double AsFloatOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().replace(u',', u'.').toDouble();
    return v.toDouble();
}

double TField::AsFloat() const { return AsFloatOf(Value()); }

QDateTime TField::AsDateTime() const { return Value().toDateTime(); }

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

// Looks for the oldest value known: the copy kept for cached updates, then the one saved when the
// edit began, then the value itself. If A was loaded, B posted to the cache and C is being typed,
// it gives A.
QVariant TField::OldValue() const
{
    const TOracleDataSet &ds = *dataSet_;
    if (ds.state_ == dsInactive || ds.rows_.empty())
        return {};
    const auto &row = *ds.rows_[ds.current_];
    if (!row.original.isEmpty())
        return row.original.value(index_);
    if (ds.editSaved_ && ds.state_ == dsEdit)
        return ds.editSaved_->values.value(index_);
    return row.values.value(index_);
}

void TField::SetValue(const QVariant &value) { dataSet_->setFieldValue(index_, value); }

void TField::SetAsString(const QString &value) { SetValue(value.isEmpty() ? QVariant() : QVariant(value)); }

// ---------------------------------------------------------------------------------
// TOracleDataSet: opening and reading

TOracleDataSet::TOracleDataSet(QObject *parent) : QObject(parent) {}

// Unlinks in both directions, so that neither a detail nor the master keeps a pointer to this
// object, and ends the loader thread before the cursor it reads is closed.
TOracleDataSet::~TOracleDataSet()
{
    for (TOracleDataSet *d : details_)
        d->master_ = nullptr;
    if (master_)
        master_->details_.removeAll(this);
    stopLoader();
    // An exception must not leave a destructor, so a failing close is swallowed.
    try {
        exec_.Close();
    } catch (const EOracleError &) {
    }
}

// A new text closes the dataset first. Lines are split at LF and a trailing CR is cut, so text
// with either line ending is accepted.
void TOracleDataSet::SetSQL(const QString &text)
{
    Close();
    sql_ = text.split(QLatin1Char('\n'));
    for (QString &line : sql_)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
}

void TOracleDataSet::setState(TDataSetState s)
{
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged(s);
}

void TOracleDataSet::checkActive() const
{
    if (state_ == dsInactive)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Builds the text to run and collects its extra binds. A detail link on DEPTNO and a range
// criterion on SAL wrap the SQL as a subquery with WHERE DEPTNO = :TAVO_M1 AND SAL BETWEEN
// :TAVO_Q1 AND :TAVO_Q2, the names quoted. Without conditions the SQL is returned as written; an
// unreadable criterion throws.
QString TOracleDataSet::statementText(QList<QPair<QString, QVariant>> *binds) const
{
    QStringList conditions;
    if (master_ && !detailFields_.isEmpty()) {
        const QStringList details = detailFields_.split(u';', Qt::SkipEmptyParts);
        const QStringList masters = masterFields_.split(u';', Qt::SkipEmptyParts);
        // Detail and master fields are paired by position; what the longer list has in surplus is
        // ignored.
        for (int i = 0; i < details.size() && i < masters.size(); ++i) {
            const QString name = QStringLiteral("TAVO_M%1").arg(i + 1);
            conditions << quotedName(details[i].trimmed().toUpper()) + QStringLiteral(" = :") + name;
            // A closed or empty master, or an unknown field, leaves the bind null. Since = null is
            // never true, the detail then opens without rows.
            QVariant v;
            if (master_->Active() && !master_->IsEmpty())
                if (TField *f = master_->FindField(masters[i].trimmed()))
                    v = f->Value();
            binds->append({name, v});
        }
    }
    int n = 0;
    for (const auto &[fieldName, criterion] : qbe_) {
        QbeCondition c;
        QString error;
        if (!parseQbeCriterion(criterion, &c, &error))
            throw EDatabaseError(QStringLiteral("%1: %2").arg(fieldName, error));
        QString column = quotedName(fieldName);
        // The types are looked up among the open fields and among those Close() has set aside,
        // because ExecuteQBE() closes the dataset before it builds the statement again.
        if (c.op.endsWith(QLatin1String("LIKE"))) {
            // Oracle compares a number with a pattern through its text.
            for (const auto *list : {&fields_, &spareFields_})
                for (const auto &f : *list)
                    if (f && f->FieldName() == fieldName && (f->DataType() == otInteger || f->DataType() == otFloat))
                        column = QStringLiteral("to_char(%1)").arg(quotedName(fieldName));
        }
        // The number n runs on across the criteria, so no two of them share a bind name.
        QStringList names;
        for (const QString &v : c.values) {
            const QString name = QStringLiteral("TAVO_Q%1").arg(++n);
            names << u':' + name;
            binds->append({name, v});
        }
        // endsWith also matches NOT IN, and startsWith matches IS NOT NULL, so negated forms need
        // no branch of their own.
        if (c.op == QLatin1String("BETWEEN"))
            conditions << QStringLiteral("%1 BETWEEN %2 AND %3").arg(column, names.value(0), names.value(1));
        else if (c.op.endsWith(QLatin1String("IN")))
            conditions << QStringLiteral("%1 %2 (%3)").arg(column, c.op, names.join(QLatin1String(", ")));
        else if (c.op.startsWith(QLatin1String("IS")))
            conditions << column + u' ' + c.op;
        else
            conditions << column + u' ' + c.op + u' ' + names.value(0);
    }
    if (conditions.isEmpty())
        return SQLText();
    return QStringLiteral("SELECT * FROM (\n") + SQLText() + QStringLiteral("\n) TAVO_W WHERE ") +
           conditions.join(QLatin1String(" AND "));
}

// The kind of link without detail fields: the query itself names the master's fields as bind
// variables, and each Open() sets them anew. When detail fields are given, statementText() adds
// conditions instead.
void TOracleDataSet::bindFromMaster()
{
    if (!master_ || !detailFields_.isEmpty())
        return;
    for (const QString &raw : masterFields_.split(u';', Qt::SkipEmptyParts)) {
        const QString name = raw.trimmed();
        QVariant v;
        TOracleType type = otString;
        if (master_->Active()) {
            if (TField *f = master_->FindField(name)) {
                type = bindType(f->DataType());
                if (!master_->IsEmpty())
                    v = f->Value();
            }
        }
        // A variable the caller has declared keeps its type; only its value is replaced.
        if (query_.VariableIndex(name) < 0)
            query_.DeclareVariable(name, type);
        query_.SetVariable(name, v);
    }
}

// An error in Execute() leaves the dataset closed. On success the signals go out only after
// fields, rows and position are all set, because the model reads all three in its reset.
void TOracleDataSet::Open()
{
    if (Active())
        return;
    fire(BeforeOpen);
    bindFromMaster();
    errorLine_ = errorPosition_ = 0;
    QList<QPair<QString, QVariant>> extra;
    const QString text = statementText(&extra);
    wrapperLines_ = extra.isEmpty() ? 0 : 1;

    // The statement runs in exec_, apart from query_, so the binds added for master and criteria
    // do not pile up among the caller's variables.
    exec_.SetSession(query_.Session());
    exec_.SetSQL(text);
    exec_.DeleteVariables();
    for (int i = 0; i < query_.VariableCount(); ++i) {
        const QString name = query_.VariableName(i);
        exec_.DeclareVariable(name, query_.VariableType(i));
        exec_.SetVariable(name, query_.GetVariable(name));
    }
    for (const auto &[name, value] : extra) {
        exec_.DeclareVariable(name, otString);
        exec_.SetVariable(name, value);
    }
    exec_.SetReadBuffer(readBuffer_);
    exec_.SetDebug(query_.Debug());
    try {
        exec_.Execute();
    } catch (const EOracleError &e) {
        errorLine_ = e.ErrorLine() > wrapperLines_ ? e.ErrorLine() - wrapperLines_ : e.ErrorLine();
        errorPosition_ = e.ErrorPosition();
        throw;
    }
    DriverCursor *cursor = exec_.Cursor();
    // DML, DDL and blocks run through a dataset too: the statement has done
    // its work and the dataset simply stays closed.
    if (!cursor)
        return;

    // Field settings (labels, visibility, read-only, required) outlive a reopen.
    std::vector<std::unique_ptr<TField>> previous = std::move(spareFields_);
    spareFields_.clear();
    fields_.clear();
    rowIdField_ = -1;
    for (int i = 0; i < cursor->fieldCount(); ++i) {
        const FieldInfo &info = cursor->field(i);
        std::unique_ptr<TField> f;
        // A field already taken leaves a null entry, so a second column of the same name gets a
        // field of its own.
        for (auto &old : previous)
            if (old && old->info_.name == info.name) {
                f = std::move(old);
                break;
            }
        const bool fresh = !f;
        if (fresh)
            f.reset(new TField(this, i, info));
        // Position and type follow the new cursor while the object stays the same, so a TField
        // pointer held elsewhere remains good if its column is still selected.
        f->index_ = i;
        f->info_ = info;
        // Only the first ROWID column identifies rows. It is hidden just when its field is
        // created, so a later SetVisible(true) outlives a reopen.
        if (rowIdField_ < 0 && info.name.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0) {
            rowIdField_ = i;
            if (fresh)
                f->visible_ = false;
        }
        fields_.push_back(std::move(f));
    }
    for (auto &old : previous)
        if (old)
            spareFields_.push_back(std::move(old));

    rows_.clear();
    deleted_.clear();
    applied_.clear();
    // The first block has come with Execute(), so appendBlock() needs no fetch; nextBlock_ is the
    // size for the next fetchBlock(0).
    nextBlock_ = readBuffer_;
    appendBlock(*cursor);
    current_ = 0;
    bof_ = true;
    eof_ = rows_.empty();
    modified_ = false;
    reopenWithMaster_ = false;
    setState(dsBrowse);
    if (emitting())
        emit dataSetReset();
    if (backgroundFetch_)
        startLoader();
    fire(AfterOpen);
    scrolled();
}

// Cancels an open edit instead of posting it, drops the buffer with its cached updates, and closes
// the open details. The field objects are set aside for the next Open().
void TOracleDataSet::Close()
{
    // Cleared even when the dataset is closed already, so an explicit Close() also ends a detail's
    // wait for its master.
    reopenWithMaster_ = false;
    if (!Active())
        return;
    if (state_ == dsEdit || state_ == dsInsert)
        Cancel();
    // Leaving by setState() instead of CancelQBE() keeps the criteria just typed for the next
    // Open().
    if (state_ == dsQBE)
        setState(dsBrowse);
    fire(BeforeClose);
    // The thread reads through the same cursor, so it must have ended before the cursor closes.
    stopLoader();
    exec_.Close();
    rows_.clear();
    deleted_.clear();
    applied_.clear();
    editSaved_.reset();
    for (auto &f : fields_)
        spareFields_.push_back(std::move(f));
    fields_.clear();
    rowIdField_ = -1;
    current_ = 0;
    bof_ = eof_ = true;
    setState(dsInactive);
    if (emitting())
        emit dataSetReset();
    fire(AfterClose);
    for (TOracleDataSet *d : details_)
        if (d->Active()) {
            // The flag is set after the call because Close() clears it; masterScrolled() uses it
            // to reopen the detail once the master is open again.
            d->Close();
            d->reopenWithMaster_ = true;
        }
}

// Returns to the record number, not to the record: when rows came or went above it, another one is
// current. A changed row is posted first, while pending cached updates refuse the refresh because
// Close() would drop them.
void TOracleDataSet::Refresh()
{
    checkActive();
    CheckBrowseMode();
    if (UpdatesPending())
        throw EDatabaseError(QStringLiteral("Apply or cancel the cached updates before refreshing"));
    const int recNo = RecNo();
    Close();
    Open();
    if (recNo > 1)
        SetRecNo(recNo);
}

QVariant TOracleDataSet::cellOf(DriverCursor &cursor, int row, int column) const
{
    if (cursor.isNull(row, column))
        return {};
    // A NUMBER keeps its exact decimal text; the double comes when asked for.
    if (cursor.field(column).type == otFloat)
        return cursor.text(row, column);
    return cursor.value(row, column);
}

std::unique_ptr<TOracleDataSet::Row> TOracleDataSet::rowOf(DriverCursor &cursor, int r) const
{
    auto row = std::make_unique<Row>();
    const int columns = cursor.fieldCount();
    row->values.reserve(columns);
    for (int c = 0; c < columns; ++c)
        row->values.append(cellOf(cursor, r, c));
    return row;
}

// Copies the cursor's present block into the buffer and gives its row count. With 100 rows at
// capacity 100, a block of 25 reserves max(125, 200) = 200.
int TOracleDataSet::appendBlock(DriverCursor &cursor)
{
    const int n = cursor.blockRows();
    // Grown geometrically: reserving just this block's rows would move every row pointer
    // read so far once per block.
    if (rows_.capacity() < rows_.size() + size_t(n))
        rows_.reserve(std::max(rows_.size() + size_t(n), 2 * rows_.capacity()));
    for (int r = 0; r < n; ++r)
        rows_.push_back(rowOf(cursor, r));
    return n;
}

// ---------------------------------------------------------------------------------
// Background fetching. The thread reads a block under the session's call lock (so it
// takes turns with every other call of the session, a commit's draining included) and
// hands the rows over; the dataset's thread adds them between events.

struct TOracleDataSet::Loader {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable ready;
    // Guarded by mutex, as done is; finished rows wait here until the dataset's thread swaps them
    // out.
    std::vector<std::unique_ptr<Row>> pending;
    // Means that nothing more will be delivered; takeLoaded() then joins the thread and drops the
    // loader.
    bool done = false;
    // Atomic because it is raised and tested without holding the mutex.
    std::atomic<bool> stop{false};
};

// While loader_ exists, its thread alone fetches from the cursor and fetchBlock() takes the rows
// from it. Nothing starts when a loader is there already or the cursor is used up.
void TOracleDataSet::startLoader()
{
    DriverCursor *cursor = exec_.Cursor();
    TOracleSession *session = exec_.Session();
    if (loader_ || !cursor || !session || cursor->exhausted())
        return;
    loader_ = std::make_unique<Loader>();
    Loader *l = loader_.get();
    // A copy that grows inside the thread, so that nextBlock_ is touched only by the dataset's own
    // thread.
    int block = nextBlock_;
    l->thread = std::thread([this, l, cursor, session, block]() mutable {
        for (;;) {
            std::vector<std::unique_ptr<Row>> batch;
            bool more = false;
            if (!l->stop) {
                try {
                    TOracleSession::Call call(*session, &exec_);
                    if (!cursor->exhausted() && cursor->fetch(block) > 0) {
                        // The rows are copied while the session lock is still held, since the next
                        // fetch replaces the cursor's block.
                        batch.reserve(cursor->blockRows());
                        for (int r = 0; r < cursor->blockRows(); ++r)
                            batch.push_back(rowOf(*cursor, r));
                        more = !cursor->exhausted();
                    }
                } catch (const EOracleError &) {
                    // The next read in the dataset's own thread meets the error again.
                }
            }
            block = std::min(block * 2, kLargestBlock);
            {
                std::lock_guard<std::mutex> lock(l->mutex);
                for (auto &row : batch)
                    l->pending.push_back(std::move(row));
                // Rows and done change under one lock, so whoever sees done also gets the last
                // rows.
                if (!more || l->stop)
                    l->done = true;
            }
            l->ready.notify_all();
            // Queued, because buffer and signals belong to the dataset's thread. A late call that
            // finds no loader returns at once.
            QMetaObject::invokeMethod(this, [this] { takeLoaded(); }, Qt::QueuedConnection);
            if (!more || l->stop)
                return;
        }
    });
}

// Runs in the dataset's thread. It swaps the pending rows out under the lock but appends and
// announces them without it, so slow views do not hold up the loader. True means that rows were
// added.
bool TOracleDataSet::takeLoaded()
{
    if (!loader_)
        return false;
    std::vector<std::unique_ptr<Row>> rows;
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(loader_->mutex);
        rows.swap(loader_->pending);
        done = loader_->done;
    }
    if (done) {
        // The join must come before the reset: after setting done, the thread still uses the
        // Loader to notify waiters and test stop.
        if (loader_->thread.joinable())
            loader_->thread.join();
        loader_.reset();
    }
    const int first = int(rows_.size());
    for (auto &row : rows)
        rows_.push_back(std::move(row));
    const int last = int(rows_.size()) - 1;
    if (last >= first && emitting())
        emit rowsAppended(first, last);
    // Sent after the append, so a listener finds the last delivered rows in the buffer.
    if (done)
        emit fetchFinished();
    return last >= first;
}

// Blocks until rows have come or the loader is done. The lock's scope ends before takeLoaded(),
// which takes the same mutex and may destroy the loader.
bool TOracleDataSet::waitForLoaded()
{
    {
        std::unique_lock<std::mutex> lock(loader_->mutex);
        Loader *l = loader_.get();
        l->ready.wait(lock, [l] { return !l->pending.empty() || l->done; });
    }
    return takeLoaded();
}

// Waits for a fetch already under way instead of breaking it off, since the thread tests stop only
// between blocks.
void TOracleDataSet::stopLoader()
{
    if (!loader_)
        return;
    loader_->stop = true;
    loader_->thread.join();
    {
        // A stop may fall between the thread's last two tests, so that it ends without setting
        // done; takeLoaded() needs done to drop the loader.
        std::lock_guard<std::mutex> lock(loader_->mutex);
        loader_->done = true;
    }
    // The rows already read are good; the rest stay in the cursor.
    takeLoaded();
}

// Works on an open dataset too. Switching off keeps the rows read so far, and later fetches go on
// from the same cursor on demand.
void TOracleDataSet::SetBackgroundFetch(bool on)
{
    backgroundFetch_ = on;
    if (!on)
        stopLoader();
    else if (Active())
        startLoader();
}

// Adds the next block and tells whether rows came. Zero or less asks for nextBlock_, which doubles
// each time: from 25 to 50 to 100, up to kLargestBlock.
bool TOracleDataSet::fetchBlock(int rows)
{
    if (loader_) {
        // The rows come from the loader, in order.
        while (loader_)
            if (waitForLoaded())
                return true;
        // Reached only when the loader is gone and its last delivery brought no rows.
        return false;
    }
    DriverCursor *cursor = exec_.Cursor();
    if (!cursor || cursor->exhausted() || !exec_.Session())
        return false;
    if (rows <= 0) {
        rows = nextBlock_;
        nextBlock_ = std::min(nextBlock_ * 2, kLargestBlock);
    }
    const int first = int(rows_.size());
    {
        // The session lock ends with this scope, before the rows are announced, so slots do not
        // run under it.
        TOracleSession::Call call(*exec_.Session(), &exec_);
        if (cursor->fetch(rows) == 0)
            return false;
    }
    appendBlock(*cursor);
    const int last = int(rows_.size()) - 1;
    if (last >= first && emitting())
        emit rowsAppended(first, last);
    return last >= first;
}

// Does not wait for a running loader, so false may mean none yet; AllRecordsFetched() tells
// whether the end is reached.
bool TOracleDataSet::FetchMore(int rows)
{
    if (state_ == dsInactive || state_ == dsQBE)
        return false;
    if (loader_)
        return takeLoaded();   // what has come so far; the view asks again later
    return fetchBlock(rows);
}

// A loader counts as not finished and is tested first, because its thread may be using the cursor
// at that moment.
bool TOracleDataSet::AllRecordsFetched() const
{
    if (loader_)
        return false;
    const DriverCursor *cursor = exec_.Cursor();
    return !cursor || cursor->exhausted();
}

void TOracleDataSet::QueryAllRecords()
{
    checkActive();
    while (fetchBlock(0)) {
    }
}

// ---------------------------------------------------------------------------------
// Navigation

void TOracleDataSet::scrolled()
{
    fire(AfterScroll);
    // While signals are held back the details wait as well; EnableControls() lets them follow
    // once, however many moves were made.
    if (!emitting()) {
        scrolledWhileDisabled_ = true;
        return;
    }
    // The loop runs over a copy, because a handler called during a detail's reopen could link or
    // unlink details.
    for (TOracleDataSet *d : QList<TOracleDataSet *>(details_))
        d->masterScrolled();
}

// Reads this detail again for the master's new current row. One that was closed on its own stays
// closed, while one closed along with its master has reopenWithMaster_ set and opens again.
void TOracleDataSet::masterScrolled()
{
    if (!Active() && !reopenWithMaster_)
        return;
    if (master_ && !master_->Active()) {
        Close();
        reopenWithMaster_ = true;
        return;
    }
    if (Active()) {
        CheckBrowseMode();
        // Changes cached for the master's previous row would go with the reopen: they
        // go into the session's transaction instead, where commit or rollback finds them.
        if (UpdatesPending()) {
            if (Session())
                Session()->ApplyUpdates({this}, false);
            // Only clears the change marks in the buffer; nothing is committed at the server here.
            CommitUpdates();
        }
        Close();
    }
    Open();
}

// Expects an index already checked against the buffer. BeforeScroll comes while the old row is
// still current; the signal and scrolled(), with the details, come after the change.
void TOracleDataSet::moveTo(int row, bool events)
{
    if (row == current_ && !events)
        return;
    if (events)
        fire(BeforeScroll);
    current_ = row;
    if (emitting())
        emit currentChanged(row);
    if (events)
        scrolled();
}

// Goes to a buffer index, reading blocks until it exists. Past the end it stops at the last row,
// below zero at the first.
void TOracleDataSet::MoveTo(int row)
{
    checkActive();
    // An untouched new row goes when another row is chosen: rows below it move up.
    if (state_ == dsInsert && !modified_ && row > current_)
        --row;
    // With an untouched new row at 2 and a target of 5, this call removes the new row, and the
    // target, by now 4, is still the record that was chosen.
    CheckBrowseMode();
    while (row >= int(rows_.size()) && fetchBlock(0)) {
    }
    if (rows_.empty())
        return;
    row = std::clamp(row, 0, int(rows_.size()) - 1);
    if (row == current_)
        return;
    moveTo(row, true);
    bof_ = false;
    eof_ = false;
}

void TOracleDataSet::First()
{
    checkActive();
    CheckBrowseMode();
    if (!rows_.empty() && current_ != 0)
        moveTo(0, true);
    bof_ = true;
    eof_ = rows_.empty();
}

// eof_ turns true only when a step fails, not on reaching the last row, so a loop that runs until
// the end flag still visits that row.
void TOracleDataSet::Next()
{
    checkActive();
    CheckBrowseMode();
    if (current_ + 1 < int(rows_.size()) || fetchBlock(0)) {
        moveTo(current_ + 1, true);
        bof_ = false;
        eof_ = false;
    } else {
        eof_ = true;
    }
}

void TOracleDataSet::Prior()
{
    checkActive();
    CheckBrowseMode();
    if (current_ > 0) {
        moveTo(current_ - 1, true);
        bof_ = false;
        eof_ = false;
    } else {
        bof_ = true;
    }
}

// Reads the rest of the result first. Unlike Next(), it sets eof_ on arriving at the last row.
void TOracleDataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    QueryAllRecords();
    if (!rows_.empty() && current_ != int(rows_.size()) - 1)
        moveTo(int(rows_.size()) - 1, true);
    eof_ = true;
    bof_ = rows_.empty();
}

// The comma expression steps first and then tests the flag: with two rows left, MoveBy(5) moves
// twice, fails on the third step and gives 2. Moves towards the start are counted as negative.
int TOracleDataSet::MoveBy(int distance)
{
    checkActive();
    int moved = 0;
    while (distance > 0 && !(Next(), eof_)) {
        --distance;
        ++moved;
    }
    while (distance < 0 && !(Prior(), bof_)) {
        ++distance;
        --moved;
    }
    return moved;
}

void TOracleDataSet::SetRecNo(int recNo) { MoveTo(recNo - 1); }

// Searches from the first row, not from the current one, and reads further blocks until a match or
// the end. Several fields, as in ID;NAME, need a list with as many values. Without a match the
// current row stays.
bool TOracleDataSet::Locate(const QString &fieldNames, const QVariant &values, TLocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    QList<int> columns;
    for (const QString &name : fieldNames.split(u';', Qt::SkipEmptyParts))
        columns << FieldByName(name.trimmed()).Index();
    QVariantList wanted = values.typeId() == QMetaType::QVariantList ? values.toList() : QVariantList{values};
    if (wanted.size() != columns.size())
        throw EDatabaseError(QStringLiteral("Locate needs one value per field"));
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto matches = [&](int row) {
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant &want = wanted[i];
            // A null among the wanted values matches only a null field.
            if (isNullValue(want)) {
                if (!isNullValue(rows_[row]->values[columns[i]]))
                    return false;
                continue;
            }
            const QString have = BufferText(row, columns[i]);
            QString w = want.typeId() == QMetaType::QDateTime && Session() ? Session()->FormatDate(want.toDateTime())
                                                                            : want.toString();
            const TOracleType type = fields_[columns[i]]->DataType();
            // Numbers compare by value, so 5 finds 5.00; with loPartialKey they compare as text,
            // so 5 also finds 50.
            if ((type == otInteger || type == otFloat) && !(options & loPartialKey)) {
                if (isNullValue(rows_[row]->values[columns[i]]) || AsFloatOf(rows_[row]->values[columns[i]]) != AsFloatOf(want))
                    return false;
                continue;
            }
            if ((options & loPartialKey) ? !have.startsWith(w, cs) : have.compare(w, cs) != 0)
                return false;
        }
        return true;
    };
    for (int row = 0;; ++row) {
        if (row >= int(rows_.size()) && !fetchBlock(0))
            return false;
        if (matches(row)) {
            if (row != current_)
                moveTo(row, true);
            bof_ = eof_ = false;
            return true;
        }
    }
}

// ---------------------------------------------------------------------------------
// Fields and the buffer

TField &TOracleDataSet::Fields(int index)
{
    if (index < 0 || index >= int(fields_.size()))
        throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(index));
    return *fields_[index];
}

TField *TOracleDataSet::FindField(const QString &name)
{
    for (auto &f : fields_)
        if (f->info_.name.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField &TOracleDataSet::FieldByName(const QString &name)
{
    if (TField *f = FindField(name))
        return *f;
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

// Out of range gives an invalid value instead of an error, so fields can be read on an empty
// dataset, where current_ is 0.
QVariant TOracleDataSet::BufferValue(int row, int field) const
{
    if (row < 0 || row >= int(rows_.size()) || field < 0 || field >= int(fields_.size()))
        return {};
    return rows_[row]->values.value(field);
}

// Numbers kept as text pass through unchanged, so 1.10 stays 1.10; only true doubles are limited
// to 15 digits. A date without a session falls back to the ISO form.
QString TOracleDataSet::fieldText(int field, const QVariant &v) const
{
    if (isNullValue(v))
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return Session() ? Session()->FormatDate(v.toDateTime()) : v.toDateTime().toString(Qt::ISODate);
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return fields_[field]->DataType() == otBLOB ? QString::fromLatin1(v.toByteArray().toHex())
                                                    : QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

QString TOracleDataSet::BufferText(int row, int field) const
{
    if (field < 0 || field >= int(fields_.size()))
        return {};
    return fieldText(field, BufferValue(row, field));
}

TUpdateStatus TOracleDataSet::BufferStatus(int row) const
{
    if (row < 0 || row >= int(rows_.size()))
        return usUnmodified;
    return rows_[row]->status;
}

// The setters of TField end here. In query-by-example mode the value becomes the field's
// criterion, and an empty text removes it; otherwise the dataset must be in edit or insert mode.
void TOracleDataSet::setFieldValue(int field, const QVariant &value)
{
    TField &f = *fields_[field];
    if (state_ == dsQBE) {
        const QString text = value.toString().trimmed();
        // Removing before adding leaves at most one criterion per field.
        qbe_.removeIf([&](const QPair<QString, QString> &c) { return c.first == f.FieldName(); });
        if (!text.isEmpty())
            qbe_.append({f.FieldName(), text});
        if (emitting())
            emit rowChanged(0);
        return;
    }
    if (state_ != dsEdit && state_ != dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (f.readOnly_ || field == rowIdField_)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f.FieldName()));
    Row &row = *rows_[current_];
    QVariant v = value;
    if ((f.DataType() == otFloat || f.DataType() == otInteger) && v.typeId() == QMetaType::QString) {
        // The decimal comma of the system's number format is taken as well as the point.
        QString text = v.toString().trimmed();
        // 1,5 becomes 1.5, while 1.234,5 stays as typed because it contains both signs.
        if (text.count(u',') == 1 && !text.contains(u'.'))
            text.replace(u',', u'.');
        v = text;
    }
    row.values[field] = isNullValue(v) ? QVariant() : v;
    // Rows from the cursor carry no flags until their first change. postRow() sends only the
    // flagged columns.
    if (row.changed.size() != row.values.size())
        row.changed = QList<bool>(row.values.size(), false);
    row.changed[field] = true;
    modified_ = true;
    if (emitting())
        emit rowChanged(current_);
}

// ---------------------------------------------------------------------------------
// Editing

void TOracleDataSet::SetReadOnly(bool on)
{
    if (on && (state_ == dsEdit || state_ == dsInsert))
        Cancel();
    readOnly_ = on;
    // Sent although the state is the same, so that controls ask CanModify() again; setState()
    // would stay silent.
    if (emitting())
        emit stateChanged(state_);
}

bool TOracleDataSet::tableOf(QString *table) const
{
    if (!updatingTable_.isEmpty()) {
        *table = updatingTable_;
        return true;
    }
    QString alias;
    return updatingTableOf(SQLText(), table, &alias);
}

// The ROWID is needed as well as a table, because locks, updates and deletes find their row by it.
bool TOracleDataSet::CanModify() const
{
    QString table;
    return Active() && !readOnly_ && rowIdField_ >= 0 && tableOf(&table);
}

void TOracleDataSet::checkModifiable() const
{
    checkActive();
    if (readOnly_)
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify this dataset: its query selects no ROWID of one table"));
}

// Locks the row at the server before an edit. NOWAIT makes a row held by another session fail at
// once instead of blocking the program. The lock belongs to the transaction, so it outlives the
// local query object.
void TOracleDataSet::lockCurrent()
{
    QString table;
    tableOf(&table);
    const Row &row = *rows_[current_];
    TOracleQuery q;
    q.SetSession(Session());
    q.SetDebug(Debug());
    q.SetSQL(QStringLiteral("SELECT * FROM %1 WHERE rowid = :TAVO_ROWID FOR UPDATE NOWAIT").arg(table));
    q.DeclareVariable(QStringLiteral("TAVO_ROWID"), otString);
    q.SetVariable(QStringLiteral("TAVO_ROWID"), row.values[rowIdField_]);
    q.Execute();
    DriverCursor *c = q.Cursor();
    if (!c || c->blockRows() == 0)
        throw EDatabaseError(kChangedByOther);
    // A row changed in the cache differs from the database by intent.
    if (lockingMode_ != lmCheckImmediate || row.status != usUnmodified)
        return;
    Refreshed now;
    bool differs = false;
    for (int col = 0; col < c->fieldCount(); ++col) {
        TField *f = FindField(c->field(col).name);
        if (!f || f->index_ == rowIdField_)
            continue;
        const QVariant v = cellOf(*c, 0, col);
        // Compared as text, so an equal value held in another variant type is no difference.
        if (fieldText(f->index_, v) != fieldText(f->index_, row.values[f->index_]))
            differs = true;
        now.append({f->index_, v});
    }
    if (differs) {
        // The fresh values are taken over before the throw, so a second Edit() compares against
        // them and can succeed.
        applyRefreshed(*rows_[current_], now);
        if (emitting())
            emit rowChanged(current_);
        throw EDatabaseError(QStringLiteral("Record has been changed by another user; the current values are shown"));
    }
}

// On an empty dataset this becomes an insert. A refused lock throws before the copy is made and
// the state changes, so the dataset stays in browse mode.
void TOracleDataSet::Edit()
{
    checkActive();
    if (state_ == dsEdit || state_ == dsInsert)
        return;
    if (state_ == dsQBE)
        throw EDatabaseError(QStringLiteral("Dataset is in query-by-example mode"));
    checkModifiable();
    if (rows_.empty()) {
        Insert();
        return;
    }
    fire(BeforeEdit);
    const Row &row = *rows_[current_];
    // A row inserted only in the cache does not exist at the server, so there is nothing to lock.
    if ((lockingMode_ == lmLockImmediate || lockingMode_ == lmCheckImmediate) && row.status != usInserted)
        lockCurrent();
    // A full copy of the row: Cancel() puts it back, and Post() takes the original values for
    // cached updates from it.
    editSaved_ = std::make_unique<Row>(row);
    modified_ = false;
    setState(dsEdit);
    fire(AfterEdit);
}

// Puts an empty row before the current one: with row 3 current, the new row takes index 3 and the
// old one moves to 4.
void TOracleDataSet::Insert()
{
    checkModifiable();
    if (state_ == dsQBE)
        throw EDatabaseError(QStringLiteral("Dataset is in query-by-example mode"));
    CheckBrowseMode();
    fire(BeforeInsert);
    fire(BeforeScroll);
    auto row = std::make_unique<Row>();
    row->values = QList<QVariant>(int(fields_.size()));
    row->changed = QList<bool>(int(fields_.size()), false);
    row->status = usInserted;
    const int at = rows_.empty() ? 0 : current_;
    rows_.insert(rows_.begin() + at, std::move(row));
    current_ = at;
    bof_ = eof_ = false;
    editSaved_.reset();
    modified_ = false;
    if (emitting()) {
        emit rowInserted(at);
        emit currentChanged(at);
    }
    // The state changes before OnNewRecord fires, because setFieldValue() refuses values outside
    // edit and insert mode.
    setState(dsInsert);
    takeMasterValues();
    fire(OnNewRecord);
    fire(AfterInsert);
    scrolled();
}

void TOracleDataSet::takeMasterValues()
{
    // A new detail row belongs to the master's current row.
    if (!master_ || !master_->Active() || master_->IsEmpty() || master_->State() == dsQBE)
        return;
    const QStringList masters = masterFields_.split(u';', Qt::SkipEmptyParts);
    const QStringList details = detailFields_.split(u';', Qt::SkipEmptyParts);
    Row &row = *rows_[current_];
    for (int i = 0; i < masters.size(); ++i) {
        TField *from = master_->FindField(masters[i].trimmed());
        TField *to = FindField(details.isEmpty() ? masters[i].trimmed() : details.value(i).trimmed());
        if (!from || !to || to->index_ == rowIdField_)
            continue;
        // Written directly instead of through setFieldValue(), so modified_ stays false and
        // CheckBrowseMode() still drops a row holding nothing but master values. The changed flag
        // sends them once the row is posted.
        row.values[to->index_] = from->Value();
        row.changed[to->index_] = true;
        if (emitting())
            emit rowChanged(current_);
    }
}

// Like Insert(), but the rest of the result is read first; rows fetched later would otherwise land
// below the new one.
void TOracleDataSet::Append()
{
    checkModifiable();
    CheckBrowseMode();
    QueryAllRecords();
    fire(BeforeInsert);
    fire(BeforeScroll);
    auto row = std::make_unique<Row>();
    row->values = QList<QVariant>(int(fields_.size()));
    row->changed = QList<bool>(int(fields_.size()), false);
    row->status = usInserted;
    rows_.push_back(std::move(row));
    current_ = int(rows_.size()) - 1;
    bof_ = false;
    eof_ = true;
    editSaved_.reset();
    modified_ = false;
    if (emitting()) {
        emit rowInserted(current_);
        emit currentChanged(current_);
    }
    setState(dsInsert);
    takeMasterValues();
    fire(OnNewRecord);
    fire(AfterInsert);
    scrolled();
}

// Sends the flagged columns of one row: with NAME and SAL changed, an update sets them from
// :TAVO_P1 and :TAVO_P2. The returned values are handed back without touching the buffer, since
// Post() takes them at once but ApplyUpdates() holds them for CommitUpdates().
TOracleDataSet::Refreshed TOracleDataSet::postRow(const Row &row, bool insert)
{
    QString table;
    tableOf(&table);
    TOracleQuery q;
    q.SetSession(Session());
    q.SetDebug(Debug());
    QStringList columns, params;
    int n = 0;
    for (int i = 0; i < int(fields_.size()); ++i) {
        if (i == rowIdField_ || !row.changed.value(i))
            continue;
        const QString name = QStringLiteral("TAVO_P%1").arg(++n);
        columns << quotedName(fields_[i]->FieldName());
        params << u':' + name;
        q.DeclareVariable(name, bindType(fields_[i]->DataType()));
        q.SetVariable(name, row.values[i]);
    }
    if (insert) {
        if (columns.isEmpty())
            q.SetSQL(QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING rowid, *").arg(table));
        else
            q.SetSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING rowid, *")
                         .arg(table, columns.join(QLatin1String(", ")), params.join(QLatin1String(", "))));
    } else {
        if (columns.isEmpty())
            return {};
        QStringList sets;
        for (int i = 0; i < columns.size(); ++i)
            sets << columns[i] + QStringLiteral(" = ") + params[i];
        q.SetSQL(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = :TAVO_ROWID RETURNING rowid, *")
                     .arg(table, sets.join(QLatin1String(", "))));
        q.DeclareVariable(QStringLiteral("TAVO_ROWID"), otString);
        q.SetVariable(QStringLiteral("TAVO_ROWID"), row.values[rowIdField_]);
    }
    q.Execute();
    DriverCursor *c = q.Cursor();
    if (!c || c->blockRows() == 0)
        throw EDatabaseError(kChangedByOther);
    // The row as the database holds it now: its new ROWID first, then its columns.
    Refreshed refreshed;
    refreshed.append({rowIdField_, cellOf(*c, 0, 0)});
    // The table's columns are matched by name, because the query may select fewer of them or in
    // another order.
    for (int col = 1; col < c->fieldCount(); ++col)
        if (TField *f = FindField(c->field(col).name); f && f->index_ != rowIdField_)
            refreshed.append({f->index_, cellOf(*c, 0, col)});
    return refreshed;
}

void TOracleDataSet::deleteRow(const Row &row)
{
    QString table;
    tableOf(&table);
    TOracleQuery q;
    q.SetSession(Session());
    q.SetDebug(Debug());
    q.SetSQL(QStringLiteral("DELETE FROM %1 WHERE rowid = :TAVO_ROWID").arg(table));
    q.DeclareVariable(QStringLiteral("TAVO_ROWID"), otString);
    q.SetVariable(QStringLiteral("TAVO_ROWID"), row.values[rowIdField_]);
    q.Execute();
    if (q.RowsProcessed() == 0)
        throw EDatabaseError(kChangedByOther);
}

void TOracleDataSet::applyRefreshed(Row &row, const Refreshed &refreshed)
{
    for (const auto &[field, value] : refreshed)
        if (field >= 0 && field < row.values.size())
            row.values[field] = value;
}

// The required fields and the server's answer come before the state change, so an exception leaves
// the user in the same mode with the values typed.
void TOracleDataSet::Post()
{
    if (state_ == dsQBE) {
        ExecuteQBE();
        return;
    }
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    fire(BeforePost);
    Row &row = *rows_[current_];
    for (const auto &f : fields_)
        if (f->required_ && isNullValue(row.values[f->index_]))
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
    const bool insert = state_ == dsInsert;
    if (cachedUpdates_) {
        // The original is kept at the first change only, so a row edited twice still goes back to
        // its loaded values. A new row keeps usInserted, even when it is edited again.
        if (!insert && row.status == usUnmodified && modified_) {
            row.original = editSaved_->values;
            row.status = usModified;
        }
    } else {
        if (insert || modified_) {
            // The returned values show what defaults and triggers made of the row, and give a new
            // row its ROWID.
            applyRefreshed(row, postRow(row, insert));
            row.status = usUnmodified;
            row.changed = QList<bool>(row.values.size(), false);
            if (commitOnPost_ && Session())
                Session()->Commit();
        }
    }
    editSaved_.reset();
    modified_ = false;
    setState(dsBrowse);
    if (emitting())
        emit rowChanged(current_);
    fire(AfterPost);
}

// The index stays, so the row below becomes current, or the one above after the last: of five
// rows, removing index 4 takes current_ to 3. rowRemoved goes out before currentChanged, so a
// model's count is right when the new index arrives.
void TOracleDataSet::removeRow(int row)
{
    rows_.erase(rows_.begin() + row);
    if (emitting())
        emit rowRemoved(row);
    if (current_ >= int(rows_.size()))
        current_ = std::max(0, int(rows_.size()) - 1);
    eof_ = rows_.empty() || eof_;
    bof_ = rows_.empty() || bof_;
    if (emitting())
        emit currentChanged(current_);
}

// An edit gets its saved copy back. A new row is taken out, which makes another record current, so
// only that case ends in scrolled().
void TOracleDataSet::Cancel()
{
    if (state_ == dsQBE) {
        CancelQBE();
        return;
    }
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    fire(BeforeCancel);
    if (state_ == dsEdit) {
        if (editSaved_)
            *rows_[current_] = *editSaved_;
        editSaved_.reset();
        modified_ = false;
        setState(dsBrowse);
        if (emitting())
            emit rowChanged(current_);
        fire(AfterCancel);
        return;
    }
    modified_ = false;
    setState(dsBrowse);
    removeRow(current_);
    fire(AfterCancel);
    scrolled();
}

// Settles the open state before another operation: a changed row is posted, an untouched one
// cancelled, and an example record left. A failing post throws and so stops the caller's move.
void TOracleDataSet::CheckBrowseMode()
{
    if (state_ == dsEdit || state_ == dsInsert) {
        if (modified_)
            Post();
        else
            Cancel();
    } else if (state_ == dsQBE) {
        CancelQBE();
    }
}

void TOracleDataSet::Delete()
{
    checkModifiable();
    if (state_ == dsQBE)
        throw EDatabaseError(QStringLiteral("Dataset is in query-by-example mode"));
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (state_ == dsEdit)
        Cancel();
    if (rows_.empty())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    fire(BeforeDelete);
    Row &row = *rows_[current_];
    if (cachedUpdates_) {
        // A cached insert was never sent and simply goes. Other rows are kept with their index,
        // for the DELETE in ApplyUpdates() and for CancelUpdates().
        if (row.status != usInserted) {
            auto kept = std::make_unique<Row>(row);
            kept->status = usDeleted;
            deleted_.emplace_back(current_, std::move(kept));
        }
    } else {
        deleteRow(row);
        if (commitOnPost_ && Session())
            Session()->Commit();
    }
    removeRow(current_);
    fire(AfterDelete);
    scrolled();
}

// ---------------------------------------------------------------------------------
// Cached updates

void TOracleDataSet::SetCachedUpdates(bool on)
{
    if (cachedUpdates_ == on)
        return;
    if (!on && UpdatesPending())
        throw EDatabaseError(QStringLiteral("Apply or cancel the cached updates first"));
    cachedUpdates_ = on;
}

// An open insert counts even when untouched, an open edit only once a value was set.
bool TOracleDataSet::UpdatesPending() const
{
    if (!cachedUpdates_)
        return false;
    if (!deleted_.empty() || (state_ == dsEdit && modified_) || state_ == dsInsert)
        return true;
    for (const auto &r : rows_)
        if (r->status != usUnmodified)
            return true;
    return false;
}

TUpdateStatus TOracleDataSet::UpdateStatus() const { return BufferStatus(current_); }

// Sends the cached changes but leaves the marks in the buffer until CommitUpdates(), so the same
// updates can be sent again after a failure or a rollback.
void TOracleDataSet::ApplyUpdates()
{
    if (!Active() || !cachedUpdates_)
        return;
    CheckBrowseMode();
    applied_.clear();
    try {
        // Deletions go first, so that a new row may take a unique key that a deleted one held.
        for (const auto &d : deleted_)
            deleteRow(*d.second);
        for (const auto &r : rows_) {
            if (r->status == usModified)
                applied_.push_back({r.get(), postRow(*r, false)});
            else if (r->status == usInserted)
                applied_.push_back({r.get(), postRow(*r, true)});
        }
    } catch (...) {
        // Results of a run that broke off must not reach the buffer through a later
        // CommitUpdates().
        applied_.clear();
        throw;
    }
}

// Takes over the values held from ApplyUpdates() and clears the marks. applied_ points into the
// buffer, so those rows must still be there when this runs.
void TOracleDataSet::CommitUpdates()
{
    if (!Active())
        return;
    for (const Applied &a : applied_)
        applyRefreshed(*a.row, a.refreshed);
    applied_.clear();
    deleted_.clear();
    for (int i = 0; i < int(rows_.size()); ++i) {
        Row &r = *rows_[i];
        if (r.status == usUnmodified && r.original.isEmpty())
            continue;
        r.status = usUnmodified;
        r.original.clear();
        r.changed = QList<bool>(r.values.size(), false);
        if (emitting())
            emit rowChanged(i);
    }
}

void TOracleDataSet::CancelUpdates()
{
    if (!Active())
        return;
    if (state_ == dsEdit || state_ == dsInsert || state_ == dsQBE)
        Cancel();
    // Rows live behind pointers, so this address stays the same while the buffer is rearranged and
    // shows at the end whether another record became current.
    const Row *wasCurrent = rows_.empty() ? nullptr : rows_[current_].get();
    if (wasCurrent && wasCurrent->status == usInserted)
        wasCurrent = nullptr;   // it goes
    applied_.clear();
    // Runs backwards, so an erased row does not shift those still to be visited.
    for (int i = int(rows_.size()) - 1; i >= 0; --i) {
        Row &r = *rows_[i];
        if (r.status == usInserted) {
            rows_.erase(rows_.begin() + i);
            continue;
        }
        if (r.status == usModified) {
            r.values = r.original;
            r.original.clear();
            r.status = usUnmodified;
        }
        r.changed.clear();
    }
    // Newest first, because each index was noted after the earlier removals. Deleting C and then D
    // from A B C D notes 2 and 2; D goes back at 2, then C at 2 before it.
    for (auto it = deleted_.rbegin(); it != deleted_.rend(); ++it) {
        it->second->status = usUnmodified;
        // Taking out inserted rows can leave the buffer shorter than the noted index.
        const int at = std::min(it->first, int(rows_.size()));
        rows_.insert(rows_.begin() + at, std::move(it->second));
    }
    deleted_.clear();
    current_ = std::clamp(current_, 0, std::max(0, int(rows_.size()) - 1));
    bof_ = eof_ = rows_.empty();
    if (emitting())
        emit dataSetReset();
    // Details follow only when another row became current; their own cached changes
    // are theirs to cancel.
    if ((rows_.empty() ? nullptr : rows_[current_].get()) != wasCurrent)
        scrolled();
}

// ---------------------------------------------------------------------------------
// Master-detail

void TOracleDataSet::SetMaster(TOracleDataSet *master)
{
    if (master == master_)
        return;
    // Walks up from the new master; meeting this dataset there would mean a ring in which one move
    // reopens details without end.
    for (TOracleDataSet *m = master; m; m = m->master_)
        if (m == this)
            throw EDatabaseError(QStringLiteral("Circular master-detail link"));
    if (master_)
        master_->details_.removeAll(this);
    master_ = master;
    if (master_)
        master_->details_.append(this);
}

// ---------------------------------------------------------------------------------
// Query by example

void TOracleDataSet::EnterQBE()
{
    checkActive();
    CheckBrowseMode();
    // The criteria the shown rows were read with, for CancelQBE() and for a query that fails.
    qbeInForce_ = qbe_;
    setState(dsQBE);
    if (emitting())
        emit dataSetReset();
}

void TOracleDataSet::ExecuteQBE()
{
    checkActive();
    // The criteria are read before the query runs, so an unreadable one leaves the
    // user in the example record to correct it.
    QList<QPair<QString, QVariant>> probe;
    statementText(&probe);
    setState(dsBrowse);
    Close();
    try {
        Open();
    } catch (...) {
        // Criteria the server refuses (a text against a number): the rows of the
        // criteria in force come back, and the user stays in the example record.
        const auto attempted = qbe_;
        qbe_ = qbeInForce_;
        // A failure of this second open is swallowed, so the caller gets the first error; the
        // dataset then stays closed.
        try {
            Open();
        } catch (const EOracleError &) {
        } catch (const EDatabaseError &) {
        }
        // The typed criteria come back only after the reopen, ready to be corrected, while
        // qbeInForce_ still holds the old ones for a cancel.
        qbe_ = attempted;
        if (Active()) {
            setState(dsQBE);
            if (emitting())
                emit dataSetReset();
        }
        throw;
    }
}

// The rows stayed in the buffer during the mode, so no query runs here.
void TOracleDataSet::CancelQBE()
{
    if (state_ != dsQBE)
        return;
    qbe_ = qbeInForce_;
    setState(dsBrowse);
    if (emitting())
        emit dataSetReset();
}

// Only empties the criteria; the rows shown change with the next Open().
void TOracleDataSet::ClearQBE()
{
    qbe_.clear();
    if (state_ == dsQBE && emitting())
        emit rowChanged(0);
}

QString TOracleDataSet::QBECriterion(const QString &fieldName) const
{
    for (const auto &[name, criterion] : qbe_)
        if (name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return criterion;
    return {};
}

bool TOracleDataSet::QBEActive() const { return !qbe_.isEmpty(); }

// ---------------------------------------------------------------------------------
// Controls

void TOracleDataSet::DisableControls() { ++disableCount_; }

// Calls nest: only the one matching the first DisableControls() acts, and a surplus call is
// ignored. One reset stands for all that changed meanwhile, and the details follow once if there
// was a scroll.
void TOracleDataSet::EnableControls()
{
    if (disableCount_ == 0 || --disableCount_ > 0)
        return;
    emit dataSetReset();
    emit stateChanged(state_);
    if (scrolledWhileDisabled_) {
        scrolledWhileDisabled_ = false;
        for (TOracleDataSet *d : QList<TOracleDataSet *>(details_))
            d->masterScrolled();
    }
}

} // namespace tavo::ora
