#pragma once
// TXBase: reads and writes dBase III tables (.DBF) and their memo files (.DBT)
// directly by file position, one record at a time. The exchange files of
// TAVO_RFS are written and read only through it.
//
// Text goes to and from the file as Windows-1250 bytes. Errors go through one
// reporter: codes below 50 are silent unless DebugErr is on, codes from 50 up
// raise EXBaseException (DebugErr shows them instead). Failures of the file
// system outside the engine's own steps raise EStreamError.
//
// A file that does not agree with itself (too short, no 0x0D after the
// descriptors, more than 128 of them, a field of length 0, a record length
// other than 1 + the field lengths or above 4800) is refused on opening with an
// error from 51 up naming it; it is left untouched and the object stays closed.
// An open file is locked (flock) against other engines, in this process or another.
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace tavo::dbf {

class EXBaseException : public std::runtime_error
{
public:
    explicit EXBaseException(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A file could not be opened, created or written outside the engine's steps.
class EStreamError : public std::runtime_error
{
public:
    explicit EStreamError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

enum class TFieldType { xbfUnknown, xbfChar, xbfDate, xbfNumber, xbfLogic, xbfMemo };

class TXBase;
// Allowed comes in as true; a handler clears it to refuse the change.
using TXBChangeEvent = std::function<void(TXBase &Sender, bool &Allowed)>;
using TXBDeleteEvent = std::function<void(TXBase &Sender, bool &Allowed)>;
using TNotifyEvent = std::function<void(TXBase &Sender)>;

// The short date format (its first letter names the order of the parts) and
// the date separator that UpdFieldDat and GetFieldDat use; the system's by default.
struct TXBaseDateFormat
{
    QString ShortDateFormat;
    QChar DateSeparator;
};

class TXBase
{
public:
    static constexpr int MaxFields = 128;
    static constexpr int MaxRecordLen = 4800;

    TXBase();
    ~TXBase();
    TXBase(const TXBase &) = delete;
    TXBase &operator=(const TXBase &) = delete;

    // --- properties ---
    QString Filename() const { return FFileName; }
    void setFilename(const QString &name);
    bool Active() const { return FActive; }
    void setActive(bool value);
    bool AutoUpDate() const { return FAutoUpdate; }
    void setAutoUpDate(bool value) { FAutoUpdate = value; }
    bool DebugErr() const { return FDebugErr; }
    void setDebugErr(bool value) { FDebugErr = value; }
    bool Deleted() const;
    void setDeleted(bool value);
    quint32 Recno() const { return FCurrentRecord; }
    quint32 RecordCount() const { return Header.NumRecords; }
    int FieldCount() const { return NumFields; }
    bool Bof() const { return FCurrentRecord < 2; }
    bool Eof() const { return FCurrentRecord > Header.NumRecords; }
    bool LastRec() const { return FCurrentRecord == Header.NumRecords; }
    bool Modified() const { return FModified; }
    quint16 RecordLength() const { return Header.RecordLen; }
    QString SearchField() const { return FSearchField; }
    void setSearchField(const QString &name) { FSearchField = name; }

    TXBChangeEvent OnChanging;
    TXBDeleteEvent OnDeleting;
    TNotifyEvent OnAppended;

    // --- operations ---
    void Open() { setActive(true); }
    void Close() { setActive(false); }
    void GotoBOF();
    void GotoEOF();
    void GotoNext();
    void GotoPrev();
    void GotoRecord(quint32 Recnum);
    void RefreshRecord();

    int GetFieldNumberFromName(const QString &Text);
    QString FieldByName(const QString &FieldName) { return GetFieldByName(FieldName); }
    QString GetFieldStr(const QString &FieldName) { return GetFieldByName(FieldName); }
    QString GetFieldByName(const QString &FieldName);
    QString GetFieldByNumber(int FieldNum);
    // The field's bytes as the record holds them (Windows-1250), trailing blanks cut: no
    // conversion and no copy, valid until the record buffer changes.
    QByteArrayView GetFieldRaw(int FieldNo);
    QString GetFieldName(int FieldNo);
    TFieldType GetFieldType(int FieldNo);
    QChar GetFieldTypeChar(int FieldNo);
    int GetFieldSize(int FieldNo);
    int GetFieldDecimals(int FieldNo);

    void PutFieldByName(const QString &FieldName, const QString &Data);
    void PutFieldByName(const QString &FieldName, int Data);
    void UpdFieldStr(const QString &FieldName, const QString &Data) { PutFieldByName(FieldName, Data); }
    void PutFieldByNumber(int FieldNo, const QString &TEXT);
    void UpdFieldInt(const QString &FieldName, int Data);
    void UpdFieldNum(const QString &FieldName, double Data);
    void UpdFieldNum2D(const QString &FieldName, double Data);
    void UpdFieldNum5D(const QString &FieldName, double Data);
    void UpdFieldDat(const QString &FieldName, const QString &Data);
    QString GetFieldDat(const QString &FieldName);
    int GetFieldInt(const QString &FieldName);
    double GetFieldNum(const QString &FieldName);
    // The same by field number, read straight from the record's bytes.
    int GetFieldIntByNumber(int FieldNo);
    double GetFieldNumByNumber(int FieldNo);

    void Insert() { AppendBlank(); }
    void AppendBlank();
    void Post() { PostChanges(); }
    void PostChanges();

    int Seek(const QString &key, bool fromstart);

    // Memo texts live in the .DBT; FieldNo is the block number an M field holds.
    QString GetMemoData(int FieldNo);
    void UpdateMemoData(int FieldNo, const QString &Text);

    int DBFReadRecordToBuffer(char *BUFFER, int CPT) const;
    bool DBFZap(int CPTREC);
    int DBFPack(int BIDON);
    bool DBFExtractStruct(QStringList &DBFFields, bool VFIX);
    bool DBFCopyStruct(const QString &DBFName);
    bool DBFCopyFile(const QString &DBFName, int CPTREC, bool CopyDELETED);
    bool DBFCreate(const QString &DBFName, const QStringList &DBFFields);

    static QString PadLeft(const QString &Text, int CPT);
    static QString PadRight(const QString &Text, int CPT);
    static QString StandardDBFName(const QString &Text);
    void DBFSetDateAMJ(quint8 ZAMJ3[3]) const;

    // --- what the host provides ---
    // Today's date for the header (tests pin it).
    std::function<QDate()> Today;
    // Shows a message when DebugErr is on; by default a message box, or the
    // warning log when the process has no widgets.
    std::function<void(const QString &)> ShowMessage;
    void setDateFormat(const TXBaseDateFormat &format) { FDateFormat = format; }
    TXBaseDateFormat DateFormat() const { return FDateFormat; }

    // The path of an existing file whose name equals the one given, ignoring
    // letter case (the exact name wins); the given path when there is none.
    static QString FindFileIgnoringCase(const QString &path);
    // The memo file that belongs to a DBF path.
    static QString MemoFileName(const QString &dbfName);

private:
    struct THeader
    {
        quint8 VersionNumber = 0;
        quint8 LastUpdated[3] = {0, 0, 0};
        quint32 NumRecords = 0;
        quint16 HeaderLen = 0;
        quint16 RecordLen = 0;
        quint8 Rest[20] = {}; // bytes 12-31, kept as read
    };
    struct TField
    {
        char Name[11] = {};
        quint8 NameLen = 0;   // bytes before the first NUL (none: 0)
        char Type = 0;
        quint32 Position = 0; // 1-based in the record, the delete flag is 1
        quint8 Length = 0;
        quint8 Decimals = 0;
    };
    struct TDBTHeader
    {
        quint32 NextBlock = 0;
        quint32 BlockSize = 0;
        char Raw[512] = {}; // the block as read, written back with the two counts
    };

    void OpenFile();
    bool FillHeaderInfo();
    void ReadARecord();
    void WriteARecord();
    // Writes the last record when its post was left for the next append.
    void FlushPost();
    // Stores bytes already in the code page (or ASCII characters) into a valid field.
    template<typename Char>
    void PutFieldBytes(int FieldNo, const Char *c, qsizetype n);
    bool WriteHeader();
    bool DoChanging();
    bool DoDeleting();
    // Reports an error; returns when it is not raised.
    void XBaseError(int code, qint64 number);
    void XBaseErrorOn(int code, qint64 number, const QString &fileName);
    void ShutFiles();
    void resetState();
    QByteArray FieldNameBytes(int fieldNo) const;
    qint64 RecordOffset(quint32 recno) const;
    bool ReadAt(qint64 offset, char *dst, qint64 len);
    bool WriteAt(qint64 offset, const char *src, qint64 len);
    void InvalidateReadAhead() { FReadAheadLen = 0; }
    QDate TodayDate() const;

    QString FFileName;
    quint32 FCurrentRecord = 0;
    int NumFields = 0;
    bool FActive = false;
    bool FModified = false;
    bool FAutoUpdate = true;
    bool FDebugErr = false;
    THeader Header;
    int DBFile = -1;
    std::vector<TField> FieldStruct;
    std::vector<char> RecordBuffer;
    int MemoFile = -1;
    QString FMemoName;
    TDBTHeader DBTHeader;
    bool FMemoWritten = false;
    bool FDBFUpdated = false;
    bool FPostDeferred = false;   // the current (last) record is posted but not yet written
    std::vector<char> FAppendBuffer;
    QString FSearchField;
    TXBaseDateFormat FDateFormat;

    // Read-ahead window over the DBF file; dropped on every write to it.
    std::vector<char> FReadAhead;
    qint64 FReadAheadStart = 0;
    qint64 FReadAheadLen = 0;
};

} // namespace tavo::dbf
