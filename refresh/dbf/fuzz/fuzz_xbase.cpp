// libFuzzer target for the opener and reader of TXBase. The input is written as
// a DBF file (and the same bytes as its memo file); an accepted file is read
// whole, changed, packed and closed, and must open again afterwards. A refused
// file must be left exactly as it was.
#include "refresh/dbf/xbase1.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using tavo::dbf::EStreamError;
using tavo::dbf::EXBaseException;
using tavo::dbf::TFieldType;
using tavo::dbf::TXBase;

namespace {

// One folder per fuzzing process, removed when it exits.
QString folder()
{
    // The static is set up once, so the folder is made and the exit handler registered a single
    // time. atexit takes a plain function, so the handler cannot capture d and builds the path
    // again.
    static const QString dir = [] {
        const QString d = QStringLiteral("/dev/shm/tavo_fuzz_%1").arg(::getpid());
        QDir().mkpath(d);
        std::atexit([] { QDir(QStringLiteral("/dev/shm/tavo_fuzz_%1").arg(::getpid())).removeRecursively(); });
        return d;
    }();
    return dir;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Going on without the new input would test the bytes of an earlier run.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void readAll(TXBase &db)
{
    db.setSearchField(db.GetFieldName(1));
    // The step limit bounds the time one input can take, however many records its header claims.
    int steps = 0;
    for (db.GotoBOF(); !db.Eof() && steps < 4000; db.GotoNext(), ++steps) {
        // Runs from 0 to FieldCount() + 1, so that a number just outside the range on either side
        // is asked for at each record.
        for (int f = 0; f <= db.FieldCount() + 1; ++f) {
            (void)db.GetFieldByNumber(f);
            const QString name = db.GetFieldName(f);
            (void)db.GetFieldByName(name);
            (void)db.GetFieldNum(name);
            if (db.GetFieldType(f) == TFieldType::xbfDate)
                (void)db.GetFieldDat(name);
            // The block number comes from the record's own bytes, so the memo read can be sent
            // anywhere, past the end of the file too.
            if (db.GetFieldType(f) == TFieldType::xbfMemo)
                (void)db.GetMemoData(db.GetFieldInt(name));
            (void)db.GetFieldSize(f);
            (void)db.GetFieldDecimals(f);
            (void)db.GetFieldTypeChar(f);
        }
        (void)db.Deleted();
        // Shorter than many records, so the cut to the caller's size is exercised as well.
        char buf[64];
        (void)db.DBFReadRecordToBuffer(buf, sizeof buf);
    }
    db.GotoEOF();
    db.GotoPrev();
    (void)db.Seek(QString(), true);
    QStringList s;
    db.DBFExtractStruct(s, true);
    db.DBFExtractStruct(s, false);
}

void change(TXBase &db)
{
    db.GotoBOF();
    for (int f = 1; f <= db.FieldCount(); ++f) {
        db.PutFieldByNumber(f, QStringLiteral("12.50"));
        if (db.GetFieldType(f) == TFieldType::xbfDate)
            db.UpdFieldDat(db.GetFieldName(f), QStringLiteral("5.3.2024"));
        if (db.GetFieldType(f) == TFieldType::xbfNumber)
            db.UpdFieldNum(db.GetFieldName(f), -1234.5678);
        if (db.GetFieldType(f) == TFieldType::xbfMemo)
            db.UpdateMemoData(f, QStringLiteral("memo text"));
    }
    // Marks the first record, so that with records present DBFPack has one to drop and must move
    // the later ones up.
    db.setDeleted(true);
    db.Post();
    db.AppendBlank();
    db.PutFieldByNumber(1, QStringLiteral("x"));
    db.DBFPack(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString dbf = folder() + QStringLiteral("/in.DBF");
    const QString dbt = folder() + QStringLiteral("/in.DBT");
    writeFile(dbf, input);
    writeFile(dbt, input);

    TXBase db;
    // A fixed day makes the header date, and so the written bytes, the same on each run of an
    // input.
    db.Today = [] { return QDate(2024, 3, 5); };
    db.setFilename(dbf);
    try {
        db.Open();
    } catch (const EXBaseException &) {
        if (db.Active() || readFile(dbf) != input || readFile(dbt) != input)
            std::abort(); // a refused file must stay closed and untouched
        return 0;
    } catch (const EStreamError &) {
        // Only the closed state is checked on this path; the file contents are not compared.
        if (db.Active())
            std::abort();
        return 0;
    }
    if (!db.Active())
        std::abort();
    try {
        readAll(db);
        change(db);
        readAll(db);
        db.Close();
    } catch (const EXBaseException &) {
    } catch (const EStreamError &) {
    }
    // Still open means that readAll or change threw. The destructor closes the file, and the check
    // by reopening is left out.
    if (db.Active())
        return 0;
    // What the engine wrote it must read again.
    TXBase again;
    again.setFilename(dbf);
    try {
        again.Open();
        readAll(again);
    } catch (const EXBaseException &e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::abort();
    }
    return 0;
}
