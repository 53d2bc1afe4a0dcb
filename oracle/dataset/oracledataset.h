#pragma once
// TOracleDataSet: a query that feeds data-aware controls. Rows are read into a buffer
// block by block as they are needed (or all at once), one of them is current; a row
// that carries its ROWID can be edited, inserted and deleted, directly or through
// cached updates; a detail dataset follows the current row of its master; a
// query-by-example record narrows the query. The grid model, field mapper and
// navigator in this folder are its Qt face.
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "oracle/oracletypes.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tavo::ora {

// A refusal of the dataset itself (wrong state, read-only, required field missing, a
// row another session changed): the message says what went wrong.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString Message() const { return message_; }

private:
    QString message_;
};

// The silent exception: an event handler throws it (Abort()) to stop the operation
// that called it, such as a post; controls swallow it.
class EAbort : public std::exception {
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};
[[noreturn]] void Abort();

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsQBE };
// lmCheckImmediate and lmLockImmediate lock the row when editing starts (ORA-00054
// when another session holds it); the check also compares the row with the database.
// lmLockDelayed and lmNone leave the lock to the update itself.
enum TLockingMode { lmNone, lmCheckImmediate, lmLockImmediate, lmLockDelayed };
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

class TOracleDataSet;

// One column of the open dataset, read and written on the current row.
class TField {
public:
    QString FieldName() const { return info_.name; }
    TOracleType DataType() const { return info_.type; }
    int Size() const { return info_.size; }
    int Precision() const { return info_.precision; }
    int Scale() const { return info_.scale; }
    int Index() const { return index_; }
    TOracleDataSet &DataSet() const { return *dataSet_; }

    QString DisplayLabel() const { return displayLabel_.isEmpty() ? info_.name : displayLabel_; }
    void SetDisplayLabel(const QString &label) { displayLabel_ = label; }
    // Characters a grid column gives the field: its size, or what its type needs.
    int DisplayWidth() const;
    void SetDisplayWidth(int characters) { displayWidth_ = characters; }
    bool Visible() const { return visible_; }
    void SetVisible(bool on);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    // A required field must have a value when a row is posted.
    bool Required() const { return required_; }
    void SetRequired(bool on) { required_ = on; }
    // The ROWID the dataset edits by: never edited by the user, hidden in grids.
    bool IsRowId() const;

    bool IsNull() const;
    QVariant Value() const;   // QString, qlonglong, double, QDateTime, QByteArray; invalid when NULL
    QString AsString() const; // as Oracle writes it (dates by the session's format); LONG text whole
    qlonglong AsInteger() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;
    // The old value of a row changed in cached updates, else the value.
    QVariant OldValue() const;

    // Refused (EDatabaseError) unless the dataset is in edit or insert state (or
    // query-by-example, where the text is the field's criterion).
    void SetValue(const QVariant &value);
    void SetAsString(const QString &value);
    void SetAsInteger(qlonglong value) { SetValue(value); }
    void SetAsFloat(double value) { SetValue(value); }
    void SetAsDateTime(const QDateTime &value) { SetValue(value); }
    void SetAsBytes(const QByteArray &value) { SetValue(value); }
    void Clear() { SetValue(QVariant()); }

private:
    friend class TOracleDataSet;
    TField(TOracleDataSet *dataSet, int index, const FieldInfo &info)
        : dataSet_(dataSet), index_(index), info_(info) {}

    TOracleDataSet *dataSet_;
    int index_;
    FieldInfo info_;
    QString displayLabel_;
    int displayWidth_ = 0;
    bool visible_ = true;
    bool readOnly_ = false;
    bool required_ = false;
};

class TOracleDataSet : public QObject, public TUpdatableDataSet {
    Q_OBJECT
public:
    explicit TOracleDataSet(QObject *parent = nullptr);
    ~TOracleDataSet() override;

    TOracleSession *Session() const { return query_.Session(); }
    void SetSession(TOracleSession *session) { query_.SetSession(session); }

    // The statement as a list of lines; a line can be replaced before the next Open.
    QStringList &SQL() { return sql_; }
    const QStringList &SQL() const { return sql_; }
    void SetSQL(const QString &text);   // closes the dataset
    QString SQLText() const { return sql_.join(QLatin1Char('\n')); }

    // Variables keep their values across Close and Open.
    void DeclareVariable(const QString &name, TOracleType type) { query_.DeclareVariable(name, type); }
    void DeleteVariable(const QString &name) { query_.DeleteVariable(name); }
    void DeleteVariables() { query_.DeleteVariables(); }
    void ClearVariables() { query_.ClearVariables(); }
    void SetVariable(const QString &name, const QVariant &value) { query_.SetVariable(name, value); }
    QVariant GetVariable(const QString &name) const { return query_.GetVariable(name); }
    int VariableCount() const { return query_.VariableCount(); }
    QString VariableName(int index) const { return query_.VariableName(index); }
    TOracleType VariableType(int index) const { return query_.VariableType(index); }
    int VariableIndex(const QString &name) const { return query_.VariableIndex(name); }

    // Opening reads the first ReadBuffer rows; the rest come as they are needed.
    // A failure leaves the dataset closed, with ErrorLine/ErrorPosition in SQL().
    // A statement that yields no rows (DML, DDL, a block) runs and leaves it closed.
    void Open();
    void Close();
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool on) { on ? Open() : Close(); }
    // Reopens with the same variables and returns to the row that was current (by
    // number, as far as the new result reaches).
    void Refresh();
    TDataSetState State() const { return state_; }
    int ErrorLine() const { return errorLine_; }
    int ErrorPosition() const { return errorPosition_; }

    // Navigation. A pending edit is posted before the current row changes.
    void First();
    void Next();
    void Prior();
    void Last();           // reads all rows
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return rows_.empty(); }
    int RecNo() const { return rows_.empty() ? 0 : current_ + 1; }   // 1-based
    void SetRecNo(int recNo);
    // Rows read so far (all rows once AllRecordsFetched).
    int RecordCount() const { return int(rows_.size()); }
    // Moves to the first row whose fields (names separated by ";") hold the values
    // (one value, or a QVariantList for several fields); reads further rows as needed.
    bool Locate(const QString &fieldNames, const QVariant &values, TLocateOptions options = 0);

    int FieldCount() const { return int(fields_.size()); }
    TField &Fields(int index);
    TField &FieldByName(const QString &name);   // EDatabaseError when there is none
    TField *FindField(const QString &name);
    int RowIdField() const { return rowIdField_; }   // -1 when the query has no ROWID

    // Rows read per block from the server (first block; later blocks grow).
    int ReadBuffer() const { return readBuffer_; }
    void SetReadBuffer(int rows) { readBuffer_ = rows > 0 ? rows : 1; }
    void QueryAllRecords();
    bool AllRecordsFetched() const;
    // Reads the next block of rows; false when the query has no more.
    bool FetchMore(int rows = 0);
    // With background fetching, a thread reads the rest of the rows after the first
    // block while the grid stays usable; its blocks take turns with the session's
    // other calls, and the rows reach the dataset (and its grid) between events.
    bool BackgroundFetch() const { return backgroundFetch_; }
    void SetBackgroundFetch(bool on);
    bool Fetching() const { return loader_ != nullptr; }

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on);
    // Whether rows can be changed: open, not read-only, with a ROWID and a table to change.
    bool CanModify() const;
    // The table changes go to; empty means the first table of the query's FROM.
    QString UpdatingTable() const { return updatingTable_; }
    void SetUpdatingTable(const QString &table) { updatingTable_ = table; }
    TLockingMode LockingMode() const { return lockingMode_; }
    void SetLockingMode(TLockingMode mode) { lockingMode_ = mode; }
    // A post that reaches the database is committed at once (unless cached updates hold it).
    bool CommitOnPost() const { return commitOnPost_; }
    void SetCommitOnPost(bool on) { commitOnPost_ = on; }

    // Editing.
    void Edit();
    void Insert();   // a new row before the current one
    void Append();   // a new row after the last one (reads all rows)
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit or insert.
    void CheckBrowseMode();
    bool Modified() const { return modified_; }

    // Cached updates: posts and deletes stay in the buffer until applied.
    bool CachedUpdates() const { return cachedUpdates_; }
    void SetCachedUpdates(bool on);
    bool UpdatesPending() const;
    TUpdateStatus UpdateStatus() const;
    void ApplyUpdates() override;
    void CommitUpdates() override;
    void CancelUpdates() override;

    // Master-detail: the detail reopens whenever its master's current row changes. The
    // master's fields (names separated by ";") feed the detail's variables of the same
    // names or, when DetailFields names the detail's columns, a condition on them. A new
    // detail row takes the master's values in those fields. Cached changes of the
    // detail are applied (not committed) before it reopens for another master row.
    TOracleDataSet *Master() const { return master_; }
    void SetMaster(TOracleDataSet *master);
    QString MasterFields() const { return masterFields_; }
    void SetMasterFields(const QString &fields) { masterFields_ = fields; }
    QString DetailFields() const { return detailFields_; }
    void SetDetailFields(const QString &fields) { detailFields_ = fields; }

    // Query by example: EnterQBE shows an empty record whose fields take criteria
    // (SetAsString); ExecuteQBE reopens the query narrowed by them (a refused criterion
    // leaves the user in the example record); CancelQBE goes back to the criteria in
    // force. The criteria stay until ClearQBE, and apply to every later Open.
    void EnterQBE();
    void ExecuteQBE();
    void CancelQBE();
    void ClearQBE();
    QString QBECriterion(const QString &fieldName) const;
    bool QBEActive() const;

    // While controls are disabled they are not told about changes; enabling tells them
    // to read everything again.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Cancels the dataset's own call if it is the one running (ORA-01013 in the caller).
    void BreakExecution() { exec_.BreakExecution(); }

    bool Debug() const { return query_.Debug(); }
    void SetDebug(bool on) { query_.SetDebug(on); }

    // Events, as the forms attach them. A Before handler may throw EAbort (Abort())
    // to stop the operation.
    using TDataSetNotifyEvent = std::function<void(TOracleDataSet &)>;
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, OnNewRecord, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
    TDataSetNotifyEvent BeforeScroll, AfterScroll;

    // The buffer, for the grid model (rows 0-based).
    int BufferCount() const { return int(rows_.size()); }
    int CurrentRow() const { return current_; }
    QVariant BufferValue(int row, int field) const;
    QString BufferText(int row, int field) const;
    TUpdateStatus BufferStatus(int row) const;
    // Makes a buffered row current (posting a pending edit first).
    void MoveTo(int row);

signals:
    // Open, close, reopen, or controls enabled again: read everything again.
    void dataSetReset();
    void rowsAppended(int first, int last);
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);       // values of a row changed
    void currentChanged(int row);   // another row is current
    void stateChanged(tavo::ora::TDataSetState state);
    // The background fetch has read the last row.
    void fetchFinished();

private:
    friend class TField;
    struct Row {
        QList<QVariant> values;
        QList<QVariant> original;   // as read, for a row changed in cached updates
        QList<bool> changed;        // fields assigned since the row was read or applied
        TUpdateStatus status = usUnmodified;
    };
    using Refreshed = QList<QPair<int, QVariant>>;   // field, value the database holds now
    struct Applied {                // a change sent by ApplyUpdates, not yet committed
        Row *row;
        Refreshed refreshed;
    };

    void fire(const TDataSetNotifyEvent &event) { if (event) event(*this); }
    void setState(TDataSetState s);
    void checkActive() const;
    void checkModifiable() const;
    QVariant cellOf(DriverCursor &cursor, int row, int column) const;
    int appendBlock(DriverCursor &cursor);
    bool fetchBlock(int rows);
    void moveTo(int row, bool events);
    void scrolled();
    void masterScrolled();
    void bindFromMaster();
    QString statementText(QList<QPair<QString, QVariant>> *binds) const;
    QString fieldText(int field, const QVariant &v) const;
    void setFieldValue(int field, const QVariant &value);
    bool tableOf(QString *table) const;
    void lockCurrent();
    Refreshed postRow(const Row &row, bool insert);
    void deleteRow(const Row &row);
    void applyRefreshed(Row &row, const Refreshed &refreshed);
    void removeRow(int row);
    void takeMasterValues();
    std::unique_ptr<Row> rowOf(DriverCursor &cursor, int row) const;
    void startLoader();
    void stopLoader();
    bool takeLoaded();
    bool waitForLoaded();
    bool emitting() const { return disableCount_ == 0; }

    TOracleQuery query_;   // holds the variables
    TOracleQuery exec_;    // runs the statement and owns its cursor
    QStringList sql_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<std::unique_ptr<TField>> spareFields_;   // settings kept across reopening
    std::vector<std::unique_ptr<Row>> rows_;
    std::vector<std::pair<int, std::unique_ptr<Row>>> deleted_;   // cached deletes: position, row
    std::vector<Applied> applied_;
    struct Loader;
    std::unique_ptr<Loader> loader_;
    bool backgroundFetch_ = false;
    int current_ = 0;
    bool eof_ = true, bof_ = true;
    TDataSetState state_ = dsInactive;
    std::unique_ptr<Row> editSaved_;   // the row as it was when editing began
    bool modified_ = false;
    int rowIdField_ = -1;
    int readBuffer_ = 25;
    int nextBlock_ = 25;
    bool readOnly_ = false;
    QString updatingTable_;
    TLockingMode lockingMode_ = lmCheckImmediate;
    bool commitOnPost_ = true;
    bool cachedUpdates_ = false;
    TOracleDataSet *master_ = nullptr;
    QList<TOracleDataSet *> details_;
    QString masterFields_, detailFields_;
    QList<QPair<QString, QString>> qbe_;   // field name, criterion
    QList<QPair<QString, QString>> qbeInForce_;   // the criteria of the rows shown
    bool reopenWithMaster_ = false;
    int disableCount_ = 0;
    bool scrolledWhileDisabled_ = false;
    int errorLine_ = 0, errorPosition_ = 0;
    int wrapperLines_ = 0;   // lines the statement sent has above SQL()
};

} // namespace tavo::ora

Q_DECLARE_METATYPE(tavo::ora::TDataSetState)
