/*
 * Reads and changes DBF tables and their memo files through a single record buffer. OpenFile locks
 * the file, checks its header and loads record 1; the Goto methods write what is pending and
 * refill the buffer, on which the field getters and setters work. WriteARecord holds back a
 * changed last record until the next append or FlushPost, so code that reads the file or changes
 * the buffer must deal with it first. XBaseError reports engine errors and throws from code 50 up;
 * stream failures throw EStreamError. Closing writes what is pending, the header and the memo
 * header.
 */
#include "refresh/dbf/xbase1.h"

#include "platform/codepage.h"
#include "platform/formats.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo::dbf {

namespace {

// The least that ReadAt asks of the file. With records of 106 bytes one system call brings in 1236
// whole records of a forward scan.
constexpr qint64 kReadAheadBytes = 128 * 1024;
constexpr int kMemoBlock = 512;

// A text that ends in "# " gets the caller's number appended in XBaseErrorOn, so the trailing
// blank is part of the rule. The code also decides the outcome: from 50 up it can throw.
QString errorText(int code)
{
    switch (code) {
    case 0: return QStringLiteral("DBF FILE ALREADY OPEN ! ");
    case 1: return QStringLiteral("File Open : SetFileName not allowed ");
    case 2: return QStringLiteral("FillHeaderInfo  : SIZE   Read Field  # ");
    case 3: return QStringLiteral("ReadARecord     : OUT OF RANGE   Rec # ");
    case 4: return QStringLiteral("WriteARecord    : OUT OF RANGE   Rec # ");
    case 5: return QStringLiteral("GotoRecord      : OUT OF RANGE   Rec # ");
    case 6: return QStringLiteral("GetFieldName    : Bad FIELD number   # ");
    case 7: return QStringLiteral("GetFieldType    : Bad FIELD number   # ");
    case 8: return QStringLiteral("GetFieldSize    : Bad FIELD number   # ");
    case 9: return QStringLiteral("GetFieldDecimal : Bad FIELD number   # ");
    case 10: return QStringLiteral("Information for Debugging ! Field not found ");
    case 11: return QStringLiteral("UpdateMEMOData  : Bad FIELD number   # ");
    case 12: return QStringLiteral("GetFieldByNumber: Bad FIELD number   # ");
    case 13: return QStringLiteral("GetFieldByName  : FIELD NOT Found ");
    case 14: return QStringLiteral("UpdateFieldData : Bad FIELD number   # ");
    case 15: return QStringLiteral("PutFieldByNumber: Bad FIELD number   # ");
    case 16: return QStringLiteral("GetMEMOData     : READ FILE    field # ");
    case 17: return QStringLiteral("PutFieldByName  : FIELD NOT Found ");
    case 20: return QStringLiteral("DBF FILE CLOSED : New Close Impossible ! ");
    case 21: return QStringLiteral("DECIMAL POINT OUT OF GOOD POSITION  field # ");
    case 50: return QStringLiteral("DBase3 FILE NOT OPEN ");
    case 51: return QStringLiteral("FillHeaderInfo  : HEADER Read Fail   # ");
    case 52: return QStringLiteral("FillHeaderInfo  : BUFF   Read Field  # ");
    case 53: return QStringLiteral("ReadARecord     : READBUFFER  Record # ");
    case 54: return QStringLiteral("WriteARecord    : WRITE ERROR Record # ");
    case 55: return QStringLiteral("AppendBlank     : WRITE ERROR Record # ");
    // Files outside the engine's limits or not consistent with themselves are
    // refused whole; reading them would run past the descriptor table or the
    // record buffer.
    case 56: return QStringLiteral("FillHeaderInfo  : TOO MANY FIELDS    # ");
    case 57: return QStringLiteral("FillHeaderInfo  : NO TERMINATOR HeaderLen # ");
    case 58: return QStringLiteral("FillHeaderInfo  : BAD FIELD LENGTH field # ");
    case 59: return QStringLiteral("FillHeaderInfo  : BAD RECORD LENGTH    # ");
    case 60: return QStringLiteral("DBF FILE NOT EXISTING ; OPEN impossible ");
    case 61: return QStringLiteral("FillHeaderInfo  : FILE TOO SHORT for Rec # ");
    case 62: return QStringLiteral("DBFCreate       : TOO MANY FIELDS    # ");
    case 63: return QStringLiteral("DBFCreate       : RECORD TOO LONG    # ");
    case 99: return QStringLiteral("COMPILING PROBLEM : SIZE OF Structures  ");
    default: return QStringLiteral("UNKNOWN ERROR ??  # ");
    }
}

bool isAscii(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

// Windows-1250 through tables: the code page's own decoder asked once per byte, and
// the other way round for every character it gives. A character outside the code page
// still goes through the encoder, which decides what stands for it.
struct CodePageTables
{
    char16_t toUnicode[256];
    // One entry for each possible UTF-16 unit, so that a character indexes the table without a
    // range check.
    std::vector<unsigned char> fromUnicode = std::vector<unsigned char>(65536, 0); // 0: not in the table

    CodePageTables()
    {
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString c = b < 0x80 ? QString(QChar(b)) : platform::fromAnsi(&byte, 1);
            // A byte that does not decode to exactly one unit is shown as U+FFFD, and the test
            // below keeps U+FFFD out of the reverse table.
            toUnicode[b] = c.size() == 1 ? c[0].unicode() : u'\xFFFD';
            // Byte 0 is left out because 0 marks a missing entry. When two bytes decode to the
            // same character, the lower one is kept.
            if (b > 0 && c.size() == 1 && c[0].unicode() != 0xFFFD && fromUnicode[c[0].unicode()] == 0)
                fromUnicode[c[0].unicode()] = static_cast<unsigned char>(b);
        }
    }
};

const CodePageTables &codePage()
{
    // Built at the first text that is not pure ASCII; programs that meet only ASCII never pay for
    // it.
    static const CodePageTables tables;
    return tables;
}

// Windows-1250 is ASCII below 0x80; the fast path keeps scans cheap.
QByteArray ansi(const QString &s)
{
    const QChar *c = s.constData();
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && c[i].unicode() < 0x80)
        ++i;
    if (i == n)
        return s.toLatin1();
    const CodePageTables &cp = codePage();
    QByteArray out(n, Qt::Uninitialized);
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t u = c[k].unicode();
        const unsigned char b = u < 0x80 ? static_cast<unsigned char>(u) : cp.fromUnicode[u];
        // One character without an entry sends the whole text to the encoder, and the bytes
        // gathered so far are dropped. U+0000 is excepted, because its byte really is 0.
        if (u != 0 && b == 0)
            return platform::toAnsi(s);
        out[k] = static_cast<char>(b);
    }
    return out;
}

// One byte gives exactly one character, so the text is n long and positions in the record are
// positions in the text.
QString unansi(const char *p, qsizetype n)
{
    if (isAscii(p, n))
        return QString::fromLatin1(p, n);
    const CodePageTables &cp = codePage();
    QString out(n, Qt::Uninitialized);
    QChar *o = out.data();
    for (qsizetype k = 0; k < n; ++k)
        o[k] = QChar(cp.toUnicode[static_cast<unsigned char>(p[k])]);
    return out;
}

// A number as plain digits ("-12.50"): read straight from the bytes. Anything else
// (a sign other than "-", an exponent, text) is left to the locale's reading.
bool plainDecimal(QByteArrayView v, double *out)
{
    // -?digits(.digits)?
    qsizetype i = v.startsWith('-') ? 1 : 0;
    const qsizetype intStart = i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9')
        ++i;
    // At least one digit must stand before the point, and below one after it: "", "-", ".5" and
    // "5." all return false and go to the slower reading.
    if (i == intStart)
        return false;
    if (i < v.size() && v[i] == '.') {
        const qsizetype fracStart = ++i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9')
            ++i;
        if (i == fracStart)
            return false;
    }
    if (i != v.size())
        return false;
    // Up to 15 digits, the integer of all digits and the power of ten are exact, and their
    // quotient is rounded once: the nearest double, as a full decimal conversion gives it.
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // v is not empty here, since a digit was found. "-12.50" gives mantissa 1250 and decimals 2,
    // so 1250 / 100 = 12.5, then the sign.
    const bool negative = v[0] == '-';
    qint64 mantissa = 0;
    int digits = 0, decimals = 0;
    bool fraction = false;
    for (qsizetype k = negative ? 1 : 0; k < v.size(); ++k) {
        if (v[k] == '.') {
            fraction = true;
            continue;
        }
        mantissa = mantissa * 10 + (v[k] - '0');
        decimals += fraction ? 1 : 0;
        // Leading zeros count as digits too. Stopping at the sixteenth keeps the mantissa far
        // inside 64 bits, and the number then goes to from_chars.
        if (++digits > 15)
            break;
    }
    if (digits <= 15) {
        const double d = double(mantissa) / kPow10[decimals];
        *out = negative ? -d : d;
        return true;
    }
    // Sixteen digits or more need a true decimal conversion. A value out of the range of double is
    // reported as an error, and the caller falls back to the locale.
    const auto r = std::from_chars(v.data(), v.data() + v.size(), *out);
    return r.ec == std::errc() && r.ptr == v.data() + v.size();
}

bool plainInteger(QByteArrayView v, qint64 *out)
{
    qsizetype i = v.startsWith('-') ? 1 : 0;
    if (i == v.size())
        return false;
    for (; i < v.size(); ++i)
        if (v[i] < '0' || v[i] > '9')
            return false;
    // The text is all digits by now, so an error here means a value outside 64 bits.
    const auto r = std::from_chars(v.data(), v.data() + v.size(), *out);
    return r.ec == std::errc() && r.ptr == v.data() + v.size();
}

// Cuts blanks and control bytes, zero included, from both ends. The result points into the
// caller's bytes and lives no longer than they do.
QByteArrayView trimmedBytes(QByteArrayView v)
{
    qsizetype a = 0, e = v.size();
    while (a < e && static_cast<unsigned char>(v[a]) <= 0x20)
        ++a;
    while (e > a && static_cast<unsigned char>(v[e - 1]) <= 0x20)
        --e;
    return v.sliced(a, e - a);
}

// Only a to z change; bytes from 0x80 up stay, the same folding that FillHeaderInfo gives the
// stored names.
QByteArray asciiUpper(QByteArray b)
{
    for (char &c : b)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return b;
}

QString trimBlanks(const QString &s)
{
    qsizetype a = 0, e = s.size();
    while (a < e && s[a].unicode() <= 0x20)
        ++a;
    while (e > a && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(a, e - a);
}

QString fileNamePart(const QString &path)
{
    // Without a slash lastIndexOf gives -1, and mid(0) is the whole path.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Put together byte by byte, so neither the host's byte order nor the alignment of p matters.
quint16 le16(const unsigned char *p) { return static_cast<quint16>(p[0] | (p[1] << 8)); }
quint32 le32(const unsigned char *p)
{
    return static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8) | (static_cast<quint32>(p[2]) << 16)
           | (static_cast<quint32>(p[3]) << 24);
}
void putLe16(char *p, quint16 v)
{
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}
void putLe32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Whole reads and writes at a position; a short count means the file ended.
qint64 preadFull(int fd, char *dst, qint64 len, qint64 offset)
{
    qint64 done = 0;
    // pread may deliver less than asked, so it is repeated until len bytes are there or the file
    // ends. An error gives -1 even when some bytes had already arrived.
    while (done < len) {
        const ssize_t r = ::pread(fd, dst + done, static_cast<size_t>(len - done), static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        done += r;
    }
    return done;
}

bool pwriteFull(int fd, const char *src, qint64 len, qint64 offset)
{
    qint64 done = 0;
    while (done < len) {
        const ssize_t r = ::pwrite(fd, src + done, static_cast<size_t>(len - done), static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += r;
    }
    return true;
}

// Reads errno, so it must be called before any other call that may change it.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Opens a file for reading and writing and takes the lock that keeps other
// engines from writing it while it is held.
int openLocked(const QString &path, int extraFlags, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    // The mode counts only when extraFlags holds O_CREAT. O_CLOEXEC keeps a started program from
    // inheriting the descriptor, and the lock with it.
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | extraFlags, 0666);
    if (fd < 0) {
        *error = systemError();
        return -1;
    }
    // The lock belongs to this one opening of the file, so a second open in the same process is
    // refused too. LOCK_NB makes it fail at once rather than wait, and closing the descriptor
    // gives it back.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error = errno == EWOULDBLOCK ? QStringLiteral("The file is in use by another process.") : systemError();
        ::close(fd);
        return -1;
    }
    return fd;
}

// Digits of a fixed-point text: 18 significant digits rounded half away from
// zero to the decimals asked for. Empty when the value cannot be written so.
QString fixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return {};
    char buf[64];
    // One digit before the point and 17 after it make the 18 significant digits. 12.5 becomes
    // "1.25000000000000000e+01": the digits are 125000..., the exponent is 1 and so two digits are
    // whole.
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
    std::string digits;
    const char *p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits.push_back(*p);
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    int intDigits = exponent + 1;
    if (intDigits > 18)
        return {};
    // Puts the missing zeros in front so that one whole digit exists. 0.05 has exponent -2 and
    // intDigits -1, so two zeros are inserted: "005..." with one whole digit.
    if (intDigits < 1) {
        digits.insert(0, static_cast<size_t>(1 - intDigits), '0');
        intDigits = 1;
    }
    const size_t kept = static_cast<size_t>(intDigits + decimals);
    // Rounding looks at the first digit that is cut off, in the 18-digit text and not in the
    // number as typed: 2.675 is held as 2.67499999999999982, so two decimals give 2.67.
    const bool roundUp = kept < digits.size() && digits[kept] >= '5';
    if (digits.size() < kept)
        digits.append(kept - digits.size(), '0');
    else
        digits.resize(kept);
    // The carry runs left through the nines. 9.999 with two decimals keeps "999", which turns into
    // "000"; a "1" is put in front, intDigits grows to 2 and the text is "10.00".
    if (roundUp) {
        int i = static_cast<int>(kept) - 1;
        while (i >= 0 && digits[static_cast<size_t>(i)] == '9')
            digits[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
            digits.insert(0, 1, '1');
            ++intDigits;
        } else {
            ++digits[static_cast<size_t>(i)];
        }
    }
    std::string whole = digits.substr(0, static_cast<size_t>(intDigits));
    const size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? std::string("0") : whole.substr(nz);
    // A negative value that rounds to nothing loses its sign: -0.001 with two decimals is "0.00".
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    std::string out = (value < 0 && !zero) ? "-" : "";
    out += whole;
    if (decimals > 0)
        out += "." + digits.substr(static_cast<size_t>(intDigits));
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

// The fallback stands in for values fixedText cannot write: infinities, NaN and numbers with more
// than 18 whole digits.
QString numberText(double value, int decimals, const char *fallback)
{
    QString s = fixedText(value, decimals);
    if (s.isEmpty())
        s = QString::fromLatin1(fallback);
    return s.left(23);
}

// The order of the date parts is named by the first character of the format.
QChar dateOrder(const QString &shortDateFormat)
{
    // "M/d/yyyy" gives M and "yyyy-MM-dd" gives Y; anything else, an empty format included, counts
    // as day first.
    const QChar u = shortDateFormat.isEmpty() ? QChar() : shortDateFormat[0].toUpper();
    return (u == QLatin1Char('M') || u == QLatin1Char('Y')) ? u : QLatin1Char('D');
}

bool parseInt(const QString &text, qint64 *out)
{
    bool ok = false;
    QLocale c = QLocale::c();
    // Without this option a text such as "1,234" could pass as 1234. On failure *out keeps its old
    // value.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    const qint64 v = c.toLongLong(text, &ok);
    if (ok)
        *out = v;
    return ok;
}

} // namespace

EXBaseException::EXBaseException(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

EStreamError::EStreamError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

// The record buffer gets its largest size once. FillHeaderInfo refuses files with longer records,
// so no record can outgrow it.
TXBase::TXBase()
    : RecordBuffer(MaxRecordLen, ' ')
    , FDateFormat{platform::formats::shortDateFormat(), platform::formats::kDateSeparator}
{
}

TXBase::~TXBase()
{
    if (!FActive)
        return;
    try {
        setActive(false);
    } catch (...) {
        // A destructor must not throw; the files are shut either way.
    }
    // After a normal close both descriptors are -1 already, and this does nothing more.
    ShutFiles();
}

// ---------------------------------------------------------------- names

QString TXBase::StandardDBFName(const QString &Text)
{
    QString name = trimBlanks(Text);
    if (name.isEmpty())
        return QStringLiteral("WORK.DBF");
    // Only the file name counts: folders such as ~/.config hold a dot too.
    if (!fileNamePart(name).contains(QLatin1Char('.')))
        name += QStringLiteral(".DBF");
    return name;
}

QString TXBase::MemoFileName(const QString &dbfName)
{
    // The name is cut at its first dot after the last slash, so "/x/IN.DBF" gives "/x/IN.DBT" and
    // "/x/a.b.DBF" gives "/x/a.DBT". Dots in folder names do not count.
    const qsizetype slash = dbfName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = dbfName.indexOf(QLatin1Char('.'), slash + 1);
    return (dot < 0 ? dbfName : dbfName.left(dot)) + QStringLiteral(".DBT");
}

// An exact match wins; otherwise the first entry in name order that differs only in case. Only the
// file name is matched so, not the folders. Without a match the path comes back unchanged, which
// lets callers create that file.
QString TXBase::FindFileIgnoringCase(const QString &path)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || fi.exists())
        return path;
    const QString name = fi.fileName();
    const QDir dir = fi.dir();
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return path.left(path.size() - name.size()) + entry;
    return path;
}

// Blanks go in front, and a text that is too long keeps its right end: "1234" in 3 gives "234".
QString TXBase::PadLeft(const QString &Text, int CPT)
{
    if (CPT <= 0)
        return {};
    if (Text.size() >= CPT)
        return Text.right(CPT);
    return QString(CPT - Text.size(), QLatin1Char(' ')) + Text;
}

// The counterpart of PadLeft: blanks go behind, and a text that is too long keeps its left end, so
// "1234" in 3 gives "123".
QString TXBase::PadRight(const QString &Text, int CPT)
{
    if (CPT <= 0)
        return {};
    if (Text.size() >= CPT)
        return Text.left(CPT);
    return Text + QString(CPT - Text.size(), QLatin1Char(' '));
}

QDate TXBase::TodayDate() const { return Today ? Today() : QDate::currentDate(); }

void TXBase::DBFSetDateAMJ(quint8 ZAMJ3[3]) const
{
    const QDate d = TodayDate();
    // One byte holds the year without its century: 2024 is stored as 24.
    ZAMJ3[0] = static_cast<quint8>(d.year() % 100);
    ZAMJ3[1] = static_cast<quint8>(d.month());
    ZAMJ3[2] = static_cast<quint8>(d.day());
}

// ---------------------------------------------------------------- errors

void TXBase::XBaseError(int code, qint64 number)
{
    XBaseErrorOn(code, number, FFileName);
}

void TXBase::XBaseErrorOn(int code, qint64 number, const QString &fileName)
{
    QString text = errorText(code);
    if (text.endsWith(QStringLiteral("# ")))
        text += QString::number(number);
    const QString message = QStringLiteral("ERROR:") + QString::number(code) + QStringLiteral(" *\r") + text
                            + QStringLiteral("\r on File ") + fileName;
    // With FDebugErr set the error is only shown and no code throws. A caller must therefore
    // return or repair its state by itself after XBaseError, even for codes from 50 up.
    if (FDebugErr) {
        if (ShowMessage)
            ShowMessage(message);
        else if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QMessageBox::warning(nullptr, QString(), message);
        else
            qWarning("%s", qPrintable(message));
        return;
    }
    // Codes below 50 pass in silence when FDebugErr is off; the caller's return value is then the
    // only sign.
    if (code >= 50)
        throw EXBaseException(message);
}

bool TXBase::DoChanging()
{
    // Without a handler the move is allowed; a handler refuses it by setting the flag to false.
    bool allowed = true;
    if (OnChanging)
        OnChanging(*this, allowed);
    return allowed;
}

bool TXBase::DoDeleting()
{
    bool allowed = true;
    if (OnDeleting)
        OnDeleting(*this, allowed);
    return allowed;
}

// ---------------------------------------------------------------- open / close

void TXBase::setFilename(const QString &name)
{
    // The name is also what error messages and the closing code report, so it may not change while
    // a file is open.
    if (FActive) {
        XBaseError(1, 0);
        return;
    }
    FFileName = StandardDBFName(name);
}

void TXBase::setActive(bool value)
{
    if (value) {
        if (FActive) {
            XBaseError(0, 0);
            return;
        }
        OpenFile();
        return;
    }
    if (!FActive) {
        XBaseError(20, 0);
        return;
    }
    try {
        // The order matters: PostChanges may only mark the last record as held back, and FlushPost
        // then writes it.
        if (FAutoUpdate)
            PostChanges();
        FlushPost();
        // A file that was only read keeps its header date, since nothing is written to it.
        if (FDBFUpdated) {
            DBFSetDateAMJ(Header.LastUpdated);
            if (!WriteHeader())
                throw EStreamError(QStringLiteral("Stream write error \"%1\". %2").arg(FFileName, systemError()));
        }
        // Only the first eight bytes of the memo header are renewed; the rest goes back as it was
        // read when the file was opened.
        if (MemoFile >= 0 && FMemoWritten) {
            char block[kMemoBlock];
            std::memcpy(block, DBTHeader.Raw, kMemoBlock);
            putLe32(block, DBTHeader.NextBlock);
            putLe32(block + 4, DBTHeader.BlockSize);
            if (!pwriteFull(MemoFile, block, kMemoBlock, 0))
                throw EStreamError(QStringLiteral("Stream write error \"%1\". %2").arg(FMemoName, systemError()));
        }
    } catch (...) {
        // The files are shut even when a last write fails, so the caller gets the exception with a
        // closed object and the locks released.
        ShutFiles();
        throw;
    }
    ShutFiles();
}

// Writes nothing: changes still pending are dropped, so setActive saves them first. Closing the
// descriptors releases the locks, and the read-ahead must go so that the next file is not answered
// with bytes of this one.
void TXBase::ShutFiles()
{
    if (DBFile >= 0)
        ::close(DBFile);
    if (MemoFile >= 0)
        ::close(MemoFile);
    DBFile = -1;
    MemoFile = -1;
    FActive = false;
    FModified = false;
    FPostDeferred = false;
    FMemoWritten = false;
    InvalidateReadAhead();
}

void TXBase::OpenFile()
{
    const QString path = FindFileIgnoringCase(FFileName);
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) {
        XBaseError(60, 0);
        return;
    }
    // A pipe or a device would block or never end.
    if (!S_ISREG(st.st_mode))
        throw EStreamError(QStringLiteral("Cannot open file \"%1\". Not a regular file.").arg(path));
    QString why;
    const int fd = openLocked(path, 0, &why);
    if (fd < 0)
        throw EStreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, why));
    DBFile = fd;
    // Set before the checks. A refusal below undoes it through ShutFiles and resetState, whether
    // it comes as a return value or as an exception.
    FActive = true;
    FDBFUpdated = false;
    FModified = false;
    FMemoWritten = false;
    InvalidateReadAhead();
    // A file that cannot be read whole is refused and left closed, untouched.
    try {
        // false comes back only when XBaseError showed the error without throwing; otherwise the
        // exception goes through the catch below.
        if (!FillHeaderInfo()) {
            ShutFiles();
            resetState();
            return;
        }
        FCurrentRecord = 1;
        ReadARecord();
        // Only these two version bytes bring in a memo file. With others MemoFile stays -1, and
        // the memo methods report an error.
        if (Header.VersionNumber == 0x83 || Header.VersionNumber == 0x84) {
            FMemoName = FindFileIgnoringCase(MemoFileName(path));
            MemoFile = openLocked(FMemoName, 0, &why);
            if (MemoFile < 0)
                throw EStreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(FMemoName, why));
            // A memo file shorter than one block leaves zeros here, so NextBlock can be 0;
            // UpdateMemoData raises that to 1.
            std::memset(DBTHeader.Raw, 0, kMemoBlock);
            if (preadFull(MemoFile, DBTHeader.Raw, kMemoBlock, 0) < 0)
                throw EStreamError(QStringLiteral("Stream read error \"%1\". %2").arg(FMemoName, systemError()));
            const auto *raw = reinterpret_cast<const unsigned char *>(DBTHeader.Raw);
            DBTHeader.NextBlock = le32(raw);
            DBTHeader.BlockSize = le32(raw + 4);
        }
    } catch (...) {
        ShutFiles();
        resetState();
        throw;
    }
}

// Back to a table without fields or records, so that nothing of a refused file can be asked for
// afterwards.
void TXBase::resetState()
{
    Header = THeader();
    FieldStruct.clear();
    NumFields = 0;
    FCurrentRecord = 0;
    FModified = false;
    FDBFUpdated = false;
}

bool TXBase::FillHeaderInfo()
{
    unsigned char h[32];
    if (preadFull(DBFile, reinterpret_cast<char *>(h), 32, 0) != 32) {
        XBaseError(51, 32);
        return false;
    }
    Header.VersionNumber = h[0];
    std::memcpy(Header.LastUpdated, h + 1, 3);
    Header.NumRecords = le32(h + 4);
    Header.HeaderLen = le16(h + 8);
    Header.RecordLen = le16(h + 10);
    // The bytes the engine does not interpret are kept, so that WriteHeader can put them back
    // unchanged.
    std::memcpy(Header.Rest, h + 12, 20);

    // Descriptors run up to the terminator or HeaderLen, whichever comes first,
    // so a padding byte after the terminator does not make a field.
    FieldStruct.clear();
    qint64 pos = 32;
    bool terminated = false;
    while (pos < Header.HeaderLen) {
        const int n = static_cast<int>(FieldStruct.size()) + 1;
        unsigned char d[32];
        const qint64 got = preadFull(DBFile, reinterpret_cast<char *>(d), 32, pos);
        if (got < 0) {
            XBaseError(52, n);
            return false;
        }
        // Tested before the length of the read, because the terminator may be the last byte of a
        // file without records and then arrives alone.
        if (got >= 1 && d[0] == 0x0D) {
            terminated = true;
            break;
        }
        // A descriptor that would reach past HeaderLen is not read; the loop ends without a
        // terminator, and the file is refused below.
        if (pos + 32 > Header.HeaderLen)
            break;
        if (got < 32) {
            // Code 2 is only a message in debug mode; 52 is the one that throws.
            XBaseError(2, n);
            XBaseError(52, n);
            return false;
        }
        if (n > MaxFields) {
            XBaseError(56, n);
            return false;
        }
        TField f;
        std::memcpy(f.Name, d, 11);
        for (char &c : f.Name)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        const void *nul = std::memchr(f.Name, 0, 11);
        // A name without a zero among its 11 bytes counts as empty, the same as in FieldNameBytes.
        f.NameLen = static_cast<quint8>(nul ? static_cast<const char *>(nul) - f.Name : 0);
        f.Type = static_cast<char>(d[11]);
        f.Length = d[16];
        f.Decimals = d[17];
        FieldStruct.push_back(f);
        pos += 32;
    }
    if (!terminated) {
        XBaseError(57, Header.HeaderLen);
        return false;
    }
    // Positions count from 1, and the deletion mark has position 1. Fields of 20 and 30 bytes get
    // positions 2 and 22, and the total ends at 52.
    quint32 position = 2;
    for (size_t i = 0; i < FieldStruct.size(); ++i) {
        TField &f = FieldStruct[i];
        if (f.Length == 0) {
            XBaseError(58, static_cast<qint64>(i) + 1);
            return false;
        }
        f.Position = position;
        position += f.Length;
    }
    // position - 1 is the deletion mark plus all field lengths, 51 in the example above. Together
    // with the limit this keeps each field inside the record buffer.
    if (Header.RecordLen != position - 1 || Header.RecordLen > MaxRecordLen) {
        XBaseError(59, Header.RecordLen);
        return false;
    }
    // All records the header counts must be there. The sum is done in 64 bits so that a huge count
    // cannot wrap, and extra bytes after the last record are accepted.
    struct stat st {};
    if (::fstat(DBFile, &st) != 0
        || static_cast<qint64>(st.st_size)
               < static_cast<qint64>(Header.HeaderLen) + static_cast<qint64>(Header.NumRecords) * Header.RecordLen) {
        XBaseError(61, Header.NumRecords);
        return false;
    }
    NumFields = static_cast<int>(FieldStruct.size());
    return true;
}

// ---------------------------------------------------------------- records

bool TXBase::ReadAt(qint64 offset, char *dst, qint64 len)
{
    // Answered from memory only when the whole range lies in the window; a range that is partly
    // inside is read anew.
    if (offset >= FReadAheadStart && offset + len <= FReadAheadStart + FReadAheadLen) {
        std::memcpy(dst, FReadAhead.data() + (offset - FReadAheadStart), static_cast<size_t>(len));
        return true;
    }
    const qint64 want = std::max(len, kReadAheadBytes);
    if (static_cast<qint64>(FReadAhead.size()) < want)
        FReadAhead.resize(static_cast<size_t>(want));
    const qint64 got = preadFull(DBFile, FReadAhead.data(), want, offset);
    // The failed read may have overwritten part of the window, so its old range no longer holds.
    if (got < len) {
        InvalidateReadAhead();
        return false;
    }
    // The window starts at the requested offset, which suits scans that go forward; a move to an
    // earlier record before the window reads the file again.
    FReadAheadStart = offset;
    FReadAheadLen = got;
    std::memcpy(dst, FReadAhead.data(), static_cast<size_t>(len));
    return true;
}

bool TXBase::WriteAt(qint64 offset, const char *src, qint64 len)
{
    if (!pwriteFull(DBFile, src, len, offset)) {
        // A failed write may have changed part of the file, so the window can no longer be taken
        // as equal to it.
        InvalidateReadAhead();
        return false;
    }
    // Keep the read-ahead window equal to the file.
    const qint64 from = std::max(offset, FReadAheadStart);
    const qint64 to = std::min(offset + len, FReadAheadStart + FReadAheadLen);
    // Only the overlap is copied. With a window over bytes 1000 to 1999, a write of 100 bytes at
    // 1950 renews the last 50.
    if (from < to)
        std::memcpy(FReadAhead.data() + (from - FReadAheadStart), src + (from - offset), static_cast<size_t>(to - from));
    return true;
}

// Writes the 32 fixed bytes and leaves the field descriptors alone. AppendBlank calls it after
// each new record, so the count in the file keeps up.
bool TXBase::WriteHeader()
{
    char h[32];
    h[0] = static_cast<char>(Header.VersionNumber);
    std::memcpy(h + 1, Header.LastUpdated, 3);
    putLe32(h + 4, Header.NumRecords);
    putLe16(h + 8, Header.HeaderLen);
    putLe16(h + 10, Header.RecordLen);
    std::memcpy(h + 12, Header.Rest, 20);
    return WriteAt(0, h, 32);
}

qint64 TXBase::RecordOffset(quint32 recno) const
{
    // Records count from 1. With a header of 353 bytes and records of 106, record 3 starts at 353
    // + 2 * 106 = 565. The factors are widened first, since the product can pass 32 bits.
    return static_cast<qint64>(Header.HeaderLen) + static_cast<qint64>(Header.RecordLen) * (static_cast<qint64>(recno) - 1);
}

void TXBase::ReadARecord()
{
    if (FCurrentRecord >= 1 && FCurrentRecord <= Header.NumRecords) {
        FModified = false;
        if (!ReadAt(RecordOffset(FCurrentRecord), RecordBuffer.data(), Header.RecordLen))
            XBaseError(53, FCurrentRecord);
    } else {
        // Outside the records the buffer shows a blank record. Position 0 and the one just after
        // the last record are accepted without an error; any other is reported and moved to the
        // place after the last.
        std::memset(RecordBuffer.data(), ' ', Header.RecordLen);
        if (FCurrentRecord != 0 && FCurrentRecord != Header.NumRecords + 1) {
            XBaseError(3, FCurrentRecord);
            FCurrentRecord = Header.NumRecords + 1;
        }
    }
    FModified = false;
}

void TXBase::WriteARecord()
{
    if (FCurrentRecord >= 1 && FCurrentRecord == Header.NumRecords) {
        // The last record, nearly always the one just appended: it goes to the file with
        // the next append (one write for both records) or before anything else looks at
        // the file or the record buffer.
        FModified = false;
        // The caller may take the record as posted. FDBFUpdated is set already now, so that
        // closing renews the header even if nothing else is written.
        FPostDeferred = true;
        FDBFUpdated = true;
        return;
    }
    FlushPost();
    if (FCurrentRecord >= 1 && FCurrentRecord <= Header.NumRecords) {
        FModified = false;
        if (!WriteAt(RecordOffset(FCurrentRecord), RecordBuffer.data(), Header.RecordLen))
            XBaseError(54, FCurrentRecord);
        else
            FDBFUpdated = true;
    } else {
        XBaseError(4, FCurrentRecord);
    }
    FModified = false;
}

// Writes the held-back record from the buffer to its place. This relies on FCurrentRecord and
// RecordBuffer still being those of that record, so it must run before either changes.
void TXBase::FlushPost()
{
    if (!FPostDeferred)
        return;
    // Cleared before the write, so that a failure that throws is not tried again when the object
    // closes.
    FPostDeferred = false;
    if (!WriteAt(RecordOffset(FCurrentRecord), RecordBuffer.data(), Header.RecordLen))
        XBaseError(54, FCurrentRecord);
}

void TXBase::PostChanges()
{
    // A no-op when closed or unchanged, which lets callers use it without asking first.
    if (FActive && FModified)
        WriteARecord();
}

void TXBase::GotoRecord(quint32 Recnum)
{
    if (!FActive) {
        XBaseError(50, 0);
        return;
    }
    // Without FAutoUpdate an edit that was not posted is lost here, because ReadARecord refills
    // the buffer.
    if (FAutoUpdate && FModified)
        PostChanges();
    FlushPost();
    // Asked only after pending changes are written. When the handler refuses, the current record
    // and the buffer stay as they are, which Seek relies on to notice a refused move.
    if (DoChanging()) {
        FCurrentRecord = Recnum;
        ReadARecord();
    }
}

void TXBase::GotoBOF() { GotoRecord(1); }
// Goes to the last record, not past it; in an empty table that is position 0. GotoNext from the
// last record goes one further, to the blank position.
void TXBase::GotoEOF() { GotoRecord(Header.NumRecords); }
void TXBase::GotoNext() { GotoRecord(FCurrentRecord + 1); }
void TXBase::GotoPrev() { GotoRecord(FCurrentRecord - 1); }

void TXBase::RefreshRecord()
{
    if (!FActive) {
        XBaseError(50, 0);
        return;
    }
    // A held-back record must be written first, or the read would bring back its old contents.
    // Edits that were not posted are discarded.
    FlushPost();
    ReadARecord();
}

void TXBase::AppendBlank()
{
    if (!FActive) {
        XBaseError(50, 0);
        return;
    }
    // A record filled but not posted would be lost when the buffer is blanked.
    if (FAutoUpdate && FModified)
        PostChanges();
    const quint32 old = Header.NumRecords;
    const quint32 recno = old + 1;
    // The last record posted and the new blank one are neighbours in the file: one write.
    const bool withPosted = FPostDeferred && FCurrentRecord == old;
    // The held-back record is either part of the joint write below or there is none, so the mark
    // can go.
    FPostDeferred = false;
    const qint64 len = Header.RecordLen;
    if (withPosted) {
        // First the posted record, then the blank one, copied before RecordBuffer is blanked
        // below.
        FAppendBuffer.resize(static_cast<size_t>(2 * len));
        std::memcpy(FAppendBuffer.data(), RecordBuffer.data(), static_cast<size_t>(len));
        std::memset(FAppendBuffer.data() + len, ' ', static_cast<size_t>(len));
    }
    Header.NumRecords = recno;
    FCurrentRecord = recno;
    std::memset(RecordBuffer.data(), ' ', Header.RecordLen);
    FModified = true;
    // The records first, then the header: a process killed in between leaves a
    // count that still matches the records.
    const bool written = withPosted ? WriteAt(RecordOffset(old), FAppendBuffer.data(), 2 * len)
                                    : WriteAt(RecordOffset(recno), RecordBuffer.data(), len);
    const bool ok = recno != 0 && written && WriteHeader();
    // The blank record is in the file already, so moving on without filling it needs no further
    // write.
    FModified = false;
    if (!ok) {
        // The count goes back, so the table does not claim a record whose write or header update
        // failed.
        Header.NumRecords = old;
        XBaseError(55, recno);
        return;
    }
    FDBFUpdated = true;
    // Called last, when the new record is current and in the file, so a handler can fill its
    // fields.
    if (OnAppended)
        OnAppended(*this);
}

bool TXBase::Deleted() const { return FActive && RecordBuffer[0] == '*'; }

void TXBase::setDeleted(bool value)
{
    // A refusal by the handler gives no error; the mark just stays as it was.
    if (!FActive || !DoDeleting())
        return;
    // The held-back record must reach the file before the buffer changes; a later flush would
    // otherwise write an edit that nobody posted.
    FlushPost();
    RecordBuffer[0] = value ? '*' : ' ';
    FModified = true;
}

int TXBase::DBFReadRecordToBuffer(char *BUFFER, int CPT) const
{
    // Copies no more than the caller's size, the record length or the engine's limit, whichever is
    // least. A negative CPT gives 0 and copies nothing.
    const int n = std::max(0, std::min({CPT, static_cast<int>(Header.RecordLen), MaxRecordLen}));
    if (n > 0)
        std::memcpy(BUFFER, RecordBuffer.data(), static_cast<size_t>(n));
    return n;
}

// ---------------------------------------------------------------- fields

QByteArray TXBase::FieldNameBytes(int fieldNo) const
{
    // The caller must have checked fieldNo against 1 and NumFields; here it indexes the fields
    // directly.
    const TField &f = FieldStruct[static_cast<size_t>(fieldNo - 1)];
    const void *nul = std::memchr(f.Name, 0, 11);
    if (!nul)
        return {};
    return QByteArray(f.Name, static_cast<qsizetype>(static_cast<const char *>(nul) - f.Name));
}

int TXBase::GetFieldNumberFromName(const QString &Text)
{
    // Names are short ASCII nearly always: look them up without allocating.
    char shortName[11];
    QByteArray longName;
    const char *nameData = shortName;
    const QChar *text = Text.constData();
    const qsizetype size = Text.size();
    // Upper case is applied only when the first character is 97 ("a") or higher. "sifra" finds
    // SIFRA, but "Sifra" is compared as it stands and does not match, since stored names are in
    // upper case.
    const bool upper = size > 0 && text[0].unicode() >= 97;
    qsizetype nameLen = 0;
    bool ascii = true;
    // The name ends at the first blank after its first character, so "NAZIV X" looks for NAZIV; a
    // leading blank stays part of the name.
    for (; nameLen < size && !(nameLen > 0 && text[nameLen].unicode() == u' '); ++nameLen) {
        const char16_t c = text[nameLen].unicode();
        if (c >= 0x80 || nameLen >= 11) {
            ascii = false;
            break;
        }
        shortName[nameLen] = upper && c >= u'a' && c <= u'z' ? static_cast<char>(c - u'a' + 'A') : static_cast<char>(c);
    }
    // The slower way for names with other letters or more than 11 characters. It follows the same
    // rules for case and blanks, but on code-page bytes, as the file stores them.
    if (!ascii) {
        longName = ansi(Text);
        if (!longName.isEmpty() && static_cast<unsigned char>(longName[0]) >= 97)
            longName = asciiUpper(longName);
        const qsizetype blank = longName.indexOf(' ', 1);
        if (blank > 0)
            longName.truncate(blank);
        nameData = longName.constData();
        nameLen = longName.size();
    }
    for (int i = 1; i <= NumFields; ++i) {
        const TField &f = FieldStruct[static_cast<size_t>(i - 1)];
        // The lengths are compared first, so a name that is only the beginning of another does not
        // match. With duplicate names the lowest number wins, and an empty text finds a field
        // without a name.
        if (f.NameLen == nameLen && (nameLen == 0 || (f.Name[0] == nameData[0] && std::memcmp(f.Name, nameData, f.NameLen) == 0)))
            return i;
    }
    if (FDebugErr)
        XBaseError(10, 0);
    return 0;
}

// The result points into the record buffer, so it holds only until the next move or write.
// Trailing blanks and control bytes are left out; leading blanks stay, as in right-aligned
// numbers.
QByteArrayView TXBase::GetFieldRaw(int FieldNo)
{
    if (FieldNo < 1 || FieldNo > NumFields) {
        XBaseError(12, FieldNo);
        return {};
    }
    const TField &f = FieldStruct[static_cast<size_t>(FieldNo - 1)];
    const char *p = RecordBuffer.data() + f.Position - 1;
    qsizetype n = f.Length;
    while (n > 0 && static_cast<unsigned char>(p[n - 1]) <= 0x20)
        --n;
    return QByteArrayView(p, n);
}

QString TXBase::GetFieldByNumber(int FieldNum)
{
    const QByteArrayView v = GetFieldRaw(FieldNum);
    return unansi(v.data(), v.size());
}

QString TXBase::GetFieldByName(const QString &FieldName)
{
    const int n = GetFieldNumberFromName(FieldName);
    if (n == 0) {
        XBaseError(13, 0);
        return {};
    }
    return GetFieldByNumber(n);
}

QString TXBase::GetFieldName(int FieldNo)
{
    if (FieldNo < 1 || FieldNo > NumFields) {
        XBaseError(6, FieldNo);
        return {};
    }
    const QByteArray b = FieldNameBytes(FieldNo);
    return unansi(b.constData(), b.size());
}

TFieldType TXBase::GetFieldType(int FieldNo)
{
    if (FieldNo < 1 || FieldNo > NumFields) {
        XBaseError(7, FieldNo);
        return TFieldType::xbfUnknown;
    }
    switch (FieldStruct[static_cast<size_t>(FieldNo - 1)].Type) {
    case 'C': return TFieldType::xbfChar;
    case 'D': return TFieldType::xbfDate;
    case 'N': return TFieldType::xbfNumber;
    case 'L': return TFieldType::xbfLogic;
    case 'M': return TFieldType::xbfMemo;
    default: return TFieldType::xbfUnknown;
    }
}

QChar TXBase::GetFieldTypeChar(int FieldNo)
{
    if (FieldNo < 1 || FieldNo > NumFields) {
        XBaseError(7, FieldNo);
        return QLatin1Char(' ');
    }
    const char t = FieldStruct[static_cast<size_t>(FieldNo - 1)].Type;
    // Decoded through the code page, so a type byte above 0x7F also comes back as a character.
    const QString c = unansi(&t, 1);
    return c.isEmpty() ? QLatin1Char(' ') : c.at(0);
}

int TXBase::GetFieldSize(int FieldNo)
{
    if (FieldNo < 1 || FieldNo > NumFields) {
        XBaseError(8, FieldNo);
        return 0;
    }
    return FieldStruct[static_cast<size_t>(FieldNo - 1)].Length;
}

int TXBase::GetFieldDecimals(int FieldNo)
{
    if (FieldNo < 1 || FieldNo > NumFields) {
        XBaseError(9, FieldNo);
        return 0;
    }
    return FieldStruct[static_cast<size_t>(FieldNo - 1)].Decimals;
}

void TXBase::PutFieldByNumber(int FieldNo, const QString &TEXT)
{
    if (FieldNo < 1 || FieldNo > NumFields) {
        XBaseError(14, FieldNo);
        return;
    }
    const qsizetype n = TEXT.size();
    const QChar *c = TEXT.constData();
    qsizetype ascii = 0;
    while (ascii < n && c[ascii].unicode() < 0x80)
        ++ascii;
    // ASCII text has one byte to a character and can go into the record without a conversion or an
    // allocation.
    if (ascii == n) {
        PutFieldBytes(FieldNo, c, n);
        return;
    }
    // Converted before it is fitted, because the field width counts bytes in the file.
    const QByteArray b = ansi(TEXT);
    PutFieldBytes(FieldNo, b.constData(), b.size());
}

template<typename Char>
void TXBase::PutFieldBytes(int FieldNo, const Char *c, qsizetype n)
{
    // From here on the buffer differs from what was posted, so the held-back record has to be
    // written first.
    FlushPost();
    const TField &f = FieldStruct[static_cast<size_t>(FieldNo - 1)];
    const bool rightAligned = f.Type == 'N' || f.Type == 'M';
    char *field = RecordBuffer.data() + f.Position - 1;
    // Straight into the record, padded or cut to the field (from the left when right-aligned).
    const qsizetype len = f.Length;
    // A text that is too long loses its end, or its beginning when right-aligned: "1234567" leaves
    // "12345" in a C field of 5 and "34567" in an N field of 5. "12" in that N field gets three
    // blanks in front.
    const qsizetype take = std::min(n, len);
    const qsizetype from = rightAligned ? n - take : 0;
    char *to = rightAligned ? field + (len - take) : field;
    std::memset(rightAligned ? field : field + take, ' ', static_cast<size_t>(len - take));
    for (qsizetype i = 0; i < take; ++i) {
        // The QChar variant is called only with ASCII text, so the cast to char loses nothing.
        if constexpr (std::is_same_v<Char, QChar>)
            to[i] = static_cast<char>(c[from + i].unicode());
        else
            to[i] = c[from + i];
    }
    FModified = true;
    if (f.Type == 'N' && f.Decimals > 0) {
        // For N12,2 the point belongs at 12 - 2 - 1 = 9. The data is stored either way, and code
        // 21 is below 50, so a missing point is only a message in debug mode.
        const int point = int(f.Length) - int(f.Decimals) - 1; // 0-based
        if (point < 0 || field[point] != '.')
            XBaseError(21, FieldNo);
    }
}

void TXBase::PutFieldByName(const QString &FieldName, const QString &Data)
{
    const int n = GetFieldNumberFromName(FieldName);
    if (n == 0) {
        XBaseError(17, 0);
        return;
    }
    PutFieldByNumber(n, Data);
}

void TXBase::PutFieldByName(const QString &FieldName, int Data)
{
    const int n = GetFieldNumberFromName(FieldName);
    if (n == 0) {
        XBaseError(17, 0);
        return;
    }
    // 16 bytes are enough: the longest int, -2147483648, has 11 characters. The digits go to the
    // record without a QString in between.
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof digits, Data);
    PutFieldBytes(n, digits, r.ptr - digits);
}

void TXBase::UpdFieldInt(const QString &FieldName, int Data) { PutFieldByName(FieldName, QString::number(Data).left(16)); }

void TXBase::UpdFieldNum(const QString &FieldName, double Data)
{
    const int n = GetFieldNumberFromName(FieldName);
    // With an unknown name the 2 only fills the place: PutFieldByNumber then refuses field 0 and
    // reports code 14.
    const int decimals = n > 0 ? FieldStruct[static_cast<size_t>(n - 1)].Decimals : 2;
    PutFieldByNumber(n, numberText(Data, decimals, "0.00"));
}

void TXBase::UpdFieldNum2D(const QString &FieldName, double Data)
{
    // The number of decimals is fixed here and not taken from the field, unlike in UpdFieldNum;
    // the same goes for the variant with five.
    PutFieldByName(FieldName, numberText(Data, 2, "0.00"));
}

void TXBase::UpdFieldNum5D(const QString &FieldName, double Data)
{
    PutFieldByName(FieldName, numberText(Data, 5, "0.00000"));
}

double TXBase::GetFieldNum(const QString &FieldName)
{
    const int n = GetFieldNumberFromName(FieldName);
    if (n == 0) {
        XBaseError(13, 0);
        return 0;
    }
    return GetFieldNumByNumber(n);
}

double TXBase::GetFieldNumByNumber(int FieldNo)
{
    const QByteArrayView raw = trimmedBytes(GetFieldRaw(FieldNo));
    double plain = 0;
    // An empty field is not a plain number either, so it reaches the test below and gives 0.
    if (plainDecimal(raw, &plain))
        return plain;
    const QString s = trimBlanks(unansi(raw.data(), raw.size()));
    if (s.isEmpty())
        return 0;
    bool ok = false;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    const double v = c.toDouble(s, &ok);
    // Text that is no number, and readings such as infinity or NaN, give 0, so callers get a
    // finite value.
    return ok && std::isfinite(v) ? v : 0;
}

int TXBase::GetFieldInt(const QString &FieldName)
{
    const int n = GetFieldNumberFromName(FieldName);
    if (n == 0) {
        XBaseError(13, 0);
        return 0;
    }
    return GetFieldIntByNumber(n);
}

int TXBase::GetFieldIntByNumber(int FieldNo)
{
    const QByteArrayView raw = trimmedBytes(GetFieldRaw(FieldNo));
    qint64 v = 0;
    // A value outside int gives 0 and is not cut down: "2147483648" reads as 0.
    if (plainInteger(raw, &v))
        return v < INT32_MIN || v > INT32_MAX ? 0 : static_cast<int>(v);
    const QString s = trimBlanks(unansi(raw.data(), raw.size()));
    // A number with a decimal point is no integer for parseInt, so "12.50" gives 0 here, while
    // GetFieldNum gives 12.5.
    if (s.isEmpty() || !parseInt(s, &v) || v < INT32_MIN || v > INT32_MAX)
        return 0;
    return static_cast<int>(v);
}

void TXBase::UpdFieldDat(const QString &FieldName, const QString &Data)
{
    const QChar order = dateOrder(FDateFormat.ShortDateFormat);
    QString s = Data;
    // Leading characters that are not digits become zeros, so that they do not count as separators
    // and shift the parts.
    for (qsizetype i = 0; i < s.size() && !(s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9')); ++i)
        s[i] = QLatin1Char('0');
    qint64 parts[3] = {0, 0, 0};
    int k = 0;
    for (QChar c : s) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // The cap keeps a long run of digits from overflowing, and digits after a third
            // separator are ignored.
            if (k < 3)
                parts[k] = std::min<qint64>(parts[k] * 10 + (c.unicode() - '0'), 100000000);
        } else {
            ++k;
        }
    }
    // Day first is the default order: "5.3.2024" gives the parts 5, 3 and 2024 and is stored as
    // "20240305".
    qint64 day = parts[0], month = parts[1], year = parts[2];
    if (order == QLatin1Char('M')) {
        month = parts[0];
        day = parts[1];
    } else if (order == QLatin1Char('Y')) {
        year = parts[0];
        day = parts[2];
    }
    // Each part is limited by itself: month 0 becomes 1 and month 13 becomes 12. A text without
    // digits ends as "00000101".
    day = std::clamp<qint64>(day, 1, 31);
    month = std::clamp<qint64>(month, 1, 12);
    year = std::clamp<qint64>(year, 0, 9999);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", int(year), int(month), int(day));
    PutFieldByName(FieldName, QString::fromLatin1(buf));
}

QString TXBase::GetFieldDat(const QString &FieldName)
{
    const QString s = GetFieldByName(FieldName);
    // Cut at fixed places from the stored form, year first: "20240305" gives 2024, 03 and 05. An
    // empty field gives only the two separators.
    const QString y = s.mid(0, 4), m = s.mid(4, 2), d = s.mid(6, 2);
    QChar sep = FDateFormat.DateSeparator;
    // Any separator other than these three is replaced by "/".
    if (sep != QLatin1Char('/') && sep != QLatin1Char('-') && sep != QLatin1Char('.'))
        sep = QLatin1Char('/');
    const QChar order = dateOrder(FDateFormat.ShortDateFormat);
    if (order == QLatin1Char('M'))
        return m + sep + d + sep + y;
    if (order == QLatin1Char('Y'))
        return y + sep + m + sep + d;
    return d + sep + m + sep + y;
}

// ---------------------------------------------------------------- search

int TXBase::Seek(const QString &key, bool fromstart)
{
    if (!FActive) {
        XBaseError(50, 0);
        return -1;
    }
    const int field = GetFieldNumberFromName(FSearchField);
    if (field == 0)
        XBaseError(13, 0);
    // The comparison is exact, case included, against the text without trailing blanks. With an
    // unknown search field the empty text is compared.
    auto matches = [&] { return (field ? GetFieldByNumber(field) : QString()) == key; };
    // Otherwise the search begins after the current record, so repeated calls go from one match to
    // the next.
    if (fromstart) {
        GotoBOF();
        if (matches())
            return static_cast<int>(FCurrentRecord);
    }
    while (!Eof()) {
        const quint32 before = FCurrentRecord;
        GotoNext();
        // A refused move would otherwise compare the same record for ever.
        if (FCurrentRecord == before)
            return -1;
        if (matches())
            return static_cast<int>(FCurrentRecord);
    }
    return -1;
}

// ---------------------------------------------------------------- memo

QString TXBase::GetMemoData(int FieldNo)
{
    if (MemoFile < 0 || FieldNo < 0) {
        XBaseError(16, FieldNo);
        return {};
    }
    QByteArray data;
    // FieldNo is used as the block number in the memo file, the number a memo field holds, and not
    // as the number of a field: 3 starts at byte 1536.
    qint64 offset = static_cast<qint64>(FieldNo) * kMemoBlock;
    char block[kMemoBlock];
    for (;;) {
        const qint64 got = preadFull(MemoFile, block, kMemoBlock, offset);
        if (got < 0) {
            XBaseError(16, FieldNo);
            break;
        }
        data.append(block, got);
        // A short block is the end of the file. Two end marks in one block end the reading early;
        // a pair split between two blocks is found below, where all the data is searched.
        if (got < kMemoBlock || std::count(block, block + got, '\x1A') >= 2)
            break;
        offset += kMemoBlock;
    }
    const qsizetype end = data.indexOf("\x1A\x1A");
    if (end >= 0)
        data.truncate(end);
    // Done on the bytes before unansi, which would decode 0x8D as a character of the code page.
    for (char &c : data)
        if (static_cast<unsigned char>(c) == 0x8D)
            c = 0x0D;
    return unansi(data.constData(), data.size());
}

void TXBase::UpdateMemoData(int FieldNo, const QString &Text)
{
    if (FieldNo < 1 || FieldNo > NumFields || MemoFile < 0) {
        XBaseError(11, FieldNo);
        return;
    }
    // Block 0 is the memo header, and a first free block beyond the end of the
    // file (a damaged header) would write a huge sparse file: both start at the
    // first block after what the file holds.
    struct stat st {};
    if (::fstat(MemoFile, &st) != 0)
        throw EStreamError(QStringLiteral("Stream read error \"%1\". %2").arg(FMemoName, systemError()));
    // Rounded up to whole blocks: a file of 1025 bytes fills blocks 0 to 2, so the first one after
    // it is 3.
    const qint64 endBlock = (static_cast<qint64>(st.st_size) + kMemoBlock - 1) / kMemoBlock;
    const quint32 block = static_cast<quint32>(
        std::clamp<qint64>(DBTHeader.NextBlock, 1, std::clamp<qint64>(endBlock, 1, UINT32_MAX - 1)));
    // The field receives the number of the first block as right-aligned text. The record itself is
    // only changed in the buffer and still has to be posted.
    PutFieldByNumber(FieldNo, QString::number(block));
    const QByteArray bytes = ansi(Text) + QByteArray("\x1A\x1A", 2);
    if (!pwriteFull(MemoFile, bytes.constData(), bytes.size(), static_cast<qint64>(block) * kMemoBlock))
        throw EStreamError(QStringLiteral("Stream write error \"%1\". %2").arg(FMemoName, systemError()));
    // The two end marks count as well: 510 bytes of text fill exactly one block, 511 take two. The
    // new value reaches the file when the table is closed.
    DBTHeader.NextBlock = block + static_cast<quint32>((bytes.size() + kMemoBlock - 1) / kMemoBlock);
    FMemoWritten = true;
    FModified = true;
}

// ---------------------------------------------------------------- whole files

bool TXBase::DBFZap(int CPTREC)
{
    if (!FActive) {
        XBaseError(50, 0);
        return false;
    }
    FPostDeferred = false;   // its record goes with the rest
    Header.NumRecords = 0;
    DBFSetDateAMJ(Header.LastUpdated);
    if (!WriteHeader())
        throw EStreamError(QStringLiteral("Stream write error \"%1\". %2").arg(FFileName, systemError()));
    // A positive CPTREC keeps the file long enough for that many records, although the header
    // counts none.
    const qint64 size =
        static_cast<qint64>(Header.HeaderLen) + (CPTREC > 0 ? static_cast<qint64>(CPTREC) * Header.RecordLen : 0);
    // The window may hold records that are about to be cut off.
    InvalidateReadAhead();
    if (::ftruncate(DBFile, static_cast<off_t>(size)) != 0)
        throw EStreamError(QStringLiteral("Stream write error \"%1\". %2").arg(FFileName, systemError()));
    // As after opening the emptied file again; the lock is kept throughout.
    FCurrentRecord = 1;
    // In the emptied table record 1 is the place after the last, so the buffer is blanked without
    // an error.
    ReadARecord();
    FDBFUpdated = true;
    return true;
}

int TXBase::DBFPack(int /*BIDON*/)
{
    if (!FActive) {
        XBaseError(50, 0);
        return 0;
    }
    if (FAutoUpdate && FModified)
        PostChanges();
    FlushPost();
    std::vector<char> rec(Header.RecordLen);
    // kept never runs ahead of the record being read, so a record moves only onto a place that has
    // been read already. Of three records with the second deleted, the third is written to place
    // 2, the count becomes 2 and the result is 3, the records read.
    quint32 read = 0, kept = 0;
    bool dropped = false, failed = false;
    for (quint32 k = 1; k <= Header.NumRecords; ++k) {
        if (!ReadAt(RecordOffset(k), rec.data(), Header.RecordLen)) {
            failed = true;
            break;
        }
        ++read;
        if (rec[0] == '*') {
            dropped = true;
            continue;
        }
        ++kept;
        // Up to the first deleted record each one stands in its place, and nothing is written.
        if (dropped && !WriteAt(RecordOffset(kept), rec.data(), Header.RecordLen)) {
            FCurrentRecord = 0;
            ReadARecord();
            XBaseError(54, kept);
            return static_cast<int>(read);
        }
    }
    // The old position means nothing after the move, so the table stands before the first record
    // with a blank buffer.
    FCurrentRecord = 0;
    ReadARecord();
    if (failed) {
        XBaseError(54, read);
        return static_cast<int>(read);
    }
    // Only the count shrinks; the file keeps its length, and the bytes after the last kept record
    // are no longer counted.
    Header.NumRecords = kept;
    DBFSetDateAMJ(Header.LastUpdated);
    if (!WriteHeader())
        XBaseError(54, 0);
    FDBFUpdated = true;
    return static_cast<int>(read);
}

bool TXBase::DBFExtractStruct(QStringList &DBFFields, bool VFIX)
{
    if (!FActive)
        return false;
    DBFFields.clear();
    for (const TField &f : FieldStruct) {
        const void *nul = std::memchr(f.Name, 0, 11);
        const qsizetype at = nul ? static_cast<const char *>(nul) - f.Name : -1;
        // A name that has no zero, or starts with one, is taken as its first ten bytes.
        const QString name = unansi(f.Name, at <= 0 ? 10 : at);
        const QString type = unansi(&f.Type, 1);
        // The fixed form pads the name and the numbers, as in "SIFRA     =C020,000"; the other
        // gives "SIFRA=C20,0". DBFCreate reads both, since it trims the name and parses the
        // numbers.
        if (VFIX)
            DBFFields << name.leftJustified(10, QLatin1Char(' ')) + QLatin1Char('=') + type
                             + QStringLiteral("%1,%2").arg(f.Length, 3, 10, QLatin1Char('0')).arg(f.Decimals, 3, 10, QLatin1Char('0'));
        else
            DBFFields << name + QLatin1Char('=') + type + QStringLiteral("%1,%2").arg(f.Length).arg(f.Decimals);
    }
    return true;
}

bool TXBase::DBFCopyStruct(const QString &DBFName)
{
    QStringList fields;
    if (!DBFExtractStruct(fields, false))
        return false;
    return DBFCreate(DBFName, fields);
}

bool TXBase::DBFCopyFile(const QString &DBFName, int CPTREC, bool CopyDELETED)
{
    if (!FActive) {
        XBaseError(50, 0);
        return false;
    }
    // The records are copied from the file, so the held-back one has to be there first.
    FlushPost();
    const QString target = FindFileIgnoringCase(DBFName);
    QString why;
    // The lock also refuses the engine's own open file as the target.
    const int out = openLocked(target, O_CREAT, &why);
    if (out < 0)
        throw EStreamError(QStringLiteral("Cannot create file \"%1\". %2").arg(target, why));
    auto fail = [&](const QString &what) {
        // Taken before close, which may change errno.
        const QString err = systemError();
        ::close(out);
        throw EStreamError(QStringLiteral("%1 \"%2\". %3").arg(what, target, err));
    };
    // Emptied only now that the lock is held; O_TRUNC at the opening would have emptied a file
    // that is in use.
    if (::ftruncate(out, 0) != 0)
        fail(QStringLiteral("Cannot create file"));
    // The whole header is copied as bytes, descriptors included. Its record count is still that of
    // the source until the true one is written at offset 4 at the end.
    std::vector<char> head(Header.HeaderLen);
    if (preadFull(DBFile, head.data(), Header.HeaderLen, 0) != Header.HeaderLen)
        fail(QStringLiteral("Stream read error"));
    if (!pwriteFull(out, head.data(), Header.HeaderLen, 0))
        fail(QStringLiteral("Stream write error"));
    std::vector<char> rec(Header.RecordLen);
    quint32 written = 0;
    for (quint32 k = 1; k <= Header.NumRecords; ++k) {
        // A CPTREC below 1 sets no limit. Only written records count, so skipped deleted ones do
        // not use it up.
        if (CPTREC >= 1 && written >= static_cast<quint32>(CPTREC))
            break;
        if (!ReadAt(RecordOffset(k), rec.data(), Header.RecordLen)) {
            ::close(out);
            XBaseError(53, k);
            return true;
        }
        if (!CopyDELETED && rec[0] == '*')
            continue;
        if (!pwriteFull(out, rec.data(), Header.RecordLen,
                        static_cast<qint64>(Header.HeaderLen) + static_cast<qint64>(written) * Header.RecordLen))
            fail(QStringLiteral("Stream write error"));
        ++written;
    }
    char count[4];
    putLe32(count, written);
    if (!pwriteFull(out, count, 4, 4))
        fail(QStringLiteral("Stream write error"));
    ::close(out);
    return true;
}

bool TXBase::DBFCreate(const QString &DBFName, const QStringList &DBFFields)
{
    const QString name = StandardDBFName(DBFName);
    struct Def
    {
        QByteArray name;
        char type;
        int length;
        int decimals;
    };
    std::vector<Def> defs;
    int recordLen = 1;
    for (qsizetype i = 0; i < DBFFields.size(); ++i) {
        const QString &line = DBFFields[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" is all type, and the field is named after its 0-based index: FIELD0,
        // FIELD1 and so on.
        QString fieldName = eq >= 0 ? line.left(eq) : QStringLiteral("FIELD") + QString::number(i);
        QString typePart = eq >= 0 ? line.mid(eq + 1) : line;
        Def d;
        // Ten bytes at most, so that the eleventh byte of the name in the descriptor stays zero
        // and ends it.
        d.name = asciiUpper(ansi(trimBlanks(fieldName))).left(10);
        // The added blank makes sure that there is a first character to look at, even when the
        // type is empty.
        typePart = trimBlanks(typePart) + QLatin1Char(' ');
        const QChar t = typePart[0].toUpper();
        if (t == QLatin1Char('C') || t == QLatin1Char('N') || t == QLatin1Char('D') || t == QLatin1Char('L')
            || t == QLatin1Char('M')) {
            d.type = static_cast<char>(t.unicode());
            typePart.remove(0, 1);
        } else {
            // The text is left whole here, so a definition of "20" becomes a C field of length 20.
            d.type = 'C';
        }
        const qsizetype comma = typePart.indexOf(QLatin1Char(','));
        QString lenText = trimBlanks(comma >= 0 ? typePart.left(comma) : typePart);
        QString decText = comma >= 0 ? trimBlanks(typePart.mid(comma + 1)) : QStringLiteral("0");
        // A missing length means 10; one that is there but cannot be read becomes 8 below.
        if (lenText.isEmpty())
            lenText = QStringLiteral("10");
        if (decText.isEmpty())
            decText = QStringLiteral("0");
        qint64 len = 0, dec = 0;
        if (!parseInt(lenText, &len) || len < INT32_MIN || len > INT32_MAX)
            len = 8;
        if (!parseInt(decText, &dec) || dec < INT32_MIN || dec > INT32_MAX)
            dec = 0;
        // The descriptor keeps the length in one byte, and FillHeaderInfo refuses a length of 0.
        len = std::clamp<qint64>(len, 1, 255);
        if (dec < 0)
            dec = 0;
        switch (d.type) {
        case 'C': dec = 0; break;
        case 'D': len = 8; dec = 0; break;
        case 'L': len = 1; dec = 0; break;
        case 'M': len = 10; dec = 0; break;
        case 'N':
            len = std::min<qint64>(len, 18);
            if (len < 3)
                dec = 0;
            // Leaves room for the point and one digit before it: N5,4 becomes N5,3. A length of 1
            // gives -1 here, which is raised to 0 when the definition is stored.
            dec = std::min<qint64>(dec, len - 2);
            break;
        }
        d.length = static_cast<int>(len);
        d.decimals = static_cast<int>(std::max<qint64>(dec, 0));
        recordLen += d.length;
        defs.push_back(d);
    }
    // Refused before anything is written: the engine could not open the file.
    if (defs.size() > static_cast<size_t>(MaxFields)) {
        XBaseErrorOn(62, static_cast<qint64>(defs.size()), name);
        return false;
    }
    if (recordLen > MaxRecordLen) {
        XBaseErrorOn(63, recordLen, name);
        return false;
    }

    const int fieldCount = static_cast<int>(defs.size());
    // 32 bytes of fixed header, 32 for each field and one for the terminator: ten fields give 353.
    // The record count stays 0 from the filled image.
    const int headerLen = 32 * fieldCount + 33;
    QByteArray image(headerLen, '\0');
    image[0] = 3;
    quint8 date[3];
    DBFSetDateAMJ(date);
    std::memcpy(image.data() + 1, date, 3);
    putLe16(image.data() + 8, static_cast<quint16>(headerLen));
    putLe16(image.data() + 10, static_cast<quint16>(recordLen));
    int offset = 0;
    for (int i = 0; i < fieldCount; ++i) {
        char *p = image.data() + 32 * (i + 1);
        const Def &d = defs[static_cast<size_t>(i)];
        std::memcpy(p, d.name.constData(), static_cast<size_t>(d.name.size()));
        p[11] = d.type;
        // Counted from 0 without the deletion mark. FillHeaderInfo does not read it and works the
        // positions out from the lengths.
        putLe32(p + 12, static_cast<quint32>(offset));
        p[16] = static_cast<char>(d.length);
        p[17] = static_cast<char>(d.decimals);
        std::memset(p + 24, 0xFF, 7);
        offset += d.length;
    }
    image[headerLen - 1] = 0x0D;

    QString why;
    // The lock comes before the truncation, so a table that is open elsewhere is not emptied.
    // Failures from here on are reported by the result alone.
    const int fd = openLocked(FindFileIgnoringCase(name), O_CREAT, &why);
    if (fd < 0)
        return false;
    const bool ok = ::ftruncate(fd, 0) == 0 && pwriteFull(fd, image.constData(), image.size(), 0);
    ::close(fd);
    return ok;
}

} // namespace tavo::dbf
