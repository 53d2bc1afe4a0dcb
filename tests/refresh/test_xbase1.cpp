/*
 * Tests TXBase, which creates, reads and changes dBASE III tables. A table is made from lines such
 * as "NAME=C20", named with setFilename and opened; after that the calls work on one current
 * record. Changes to it reach the file on Post or, with AutoUpDate on, on a move, an append or a
 * close. DebugErr decides how errors show: off, grave ones throw EXBaseException and slight ones
 * pass silently; on, they go to ShowMessage, which the fixture collects in messages. The last
 * tests open damaged images and files whose writer was killed.
 */
#include "refresh/dbf/xbase1.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavo::dbf;

namespace {

// An unreadable file gives an empty array, so comparing its content fails instead of the helper
// itself.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Reads a fixture of hex digits in which lines starting with "#" are remarks. The other lines are
// joined and their blanks removed before decoding, so the layout of the digits is free.
QByteArray hexFixture(const QString &name)
{
    const QByteArray text = readBytes(QStringLiteral(TAVO_DBF_FIXTURES "/") + name);
    QByteArray hex;
    for (const QByteArray &line : text.split('\n'))
        if (!line.startsWith('#'))
            hex += line;
    return QByteArray::fromHex(hex.simplified().replace(' ', ""));
}

class XBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        configure(db);
    }

    // Fixes what would differ from run to run: the date written into the header, and where
    // messages go. Tests that compare header bytes or messages need it on each TXBase they use.
    void configure(TXBase &x)
    {
        x.Today = [] { return QDate(2024, 3, 5); };
        x.ShowMessage = [this](const QString &m) { messages << m; };
    }

    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

    // Creates name.DBF from the lines, opens it in db and appends the rows,
    // each row giving the fields in order.
    void makeTable(const QString &name, const QStringList &fields, const QList<QStringList> &rows = {})
    {
        // The table must be closed when this is called, because setFilename is refused while a
        // file is open. Tests that make a second table close the first one before.
        ASSERT_TRUE(db.DBFCreate(path(name), fields));
        db.setFilename(path(name));
        db.Open();
        for (const QStringList &row : rows) {
            db.AppendBlank();
            // Field numbers start at 1, list indexes at 0. A row may be shorter than the field
            // list; the fields left over stay blank. Afterwards the last row is the current
            // record.
            for (int i = 0; i < row.size(); ++i)
                db.PutFieldByNumber(i + 1, row[i]);
            db.Post();
        }
    }

    // The current record's bytes, delete flag first.
    QByteArray recordBytes()
    {
        QByteArray b(db.RecordLength(), '\0');
        // Cut to the number of bytes really read, so a short read shows up as a short array and
        // not as trailing zeros.
        b.resize(db.DBFReadRecordToBuffer(b.data(), static_cast<int>(b.size())));
        return b;
    }

    QTemporaryDir dir;
    QStringList messages;
    TXBase db; // last: it may report to messages while it closes
};

// ------------------------------------------------------------ creating

TEST_F(XBaseTest, CreatedFileMatchesTheHexFixture)
{
    ASSERT_TRUE(db.DBFCreate(path("exch"), {"POPRAVI=C1", "NAME=C20"}));
    const QByteArray bytes = readBytes(path("exch.DBF"));
    // 97 = 32 for the header, 2 * 32 for the field descriptors and 1 for the terminator. The
    // record length of 22 below is 1 for the delete flag plus 1 plus 20.
    EXPECT_EQ(bytes.size(), 97);
    EXPECT_EQ(bytes.toHex(' '), hexFixture("create_two_fields.hex").toHex(' '));

    db.setFilename(path("exch"));
    db.Open();
    EXPECT_EQ(db.FieldCount(), 2);
    EXPECT_EQ(db.RecordLength(), 22);
    EXPECT_EQ(db.RecordCount(), 0u);
    // An empty table stands on record 1, one past its count of 0, and that is what Eof reports.
    EXPECT_EQ(db.Recno(), 1u);
    EXPECT_TRUE(db.Eof());
}

// One field line for DBFCreate and the name, type, length and decimals that must be read back from
// the created file.
struct FieldLineCase
{
    const char *line;
    const char *name;
    char type;
    int length;
    int decimals;
};

TEST_F(XBaseTest, FieldLinesGiveTypesLengthsAndDecimals)
{
    // Decimals are cut to the length minus 2: N2,1 keeps 0, and N20,19 first shrinks to length 18
    // and then keeps 16. Lengths for C are held between 1 and 255. D, L and M have fixed lengths
    // of 8, 1 and 10. An unknown type letter gives C with length 8, an empty definition C with
    // length 10. A line without "=" is taken whole as the definition and named FIELD0. Names are
    // trimmed, put in upper case and cut to 10 characters.
    const FieldLineCase cases[] = {
        {"X=N2,1", "X", 'N', 2, 0},           {"X=N20,19", "X", 'N', 18, 16},
        {"X=Q5", "X", 'C', 8, 0},             {"X=", "X", 'C', 10, 0},
        {"X=D", "X", 'D', 8, 0},              {"X=L5", "X", 'L', 1, 0},
        {"X=M", "X", 'M', 10, 0},             {"X=c300", "X", 'C', 255, 0},
        {"X=C0", "X", 'C', 1, 0},             {"X=N10,-2", "X", 'N', 10, 0},
        {"x=n12,2", "X", 'N', 12, 2},         {"X=N12,", "X", 'N', 12, 0},
        {"X=N12,x", "X", 'N', 12, 0},         {"X= C 12 ", "X", 'C', 12, 0},
        {"X=C12,3", "X", 'C', 12, 0},         {"X=N,2", "X", 'N', 10, 2},
        {"C15", "FIELD0", 'C', 15, 0},        {" longfieldname1 =C5", "LONGFIELDN", 'C', 5, 0},
        {"X=2.5", "X", 'C', 8, 0},
    };
    for (const FieldLineCase &c : cases) {
        SCOPED_TRACE(c.line);
        TXBase x;
        configure(x);
        ASSERT_TRUE(x.DBFCreate(path("f"), {QString::fromLatin1(c.line)}));
        x.setFilename(path("f"));
        x.Open();
        ASSERT_EQ(x.FieldCount(), 1);
        EXPECT_EQ(x.GetFieldName(1), QString::fromLatin1(c.name));
        EXPECT_EQ(x.GetFieldTypeChar(1), QLatin1Char(c.type));
        EXPECT_EQ(x.GetFieldSize(1), c.length);
        EXPECT_EQ(x.GetFieldDecimals(1), c.decimals);
        EXPECT_EQ(x.RecordLength(), c.length + 1);
        // The next round creates the same file again, which is refused while some table holds it
        // open.
        x.Close();
    }
}

TEST_F(XBaseTest, CreateRefusesWhatTheEngineCannotOpen)
{
    QStringList many;
    for (int i = 0; i < 129; ++i)
        many << QStringLiteral("F%1=C1").arg(i);
    try {
        db.DBFCreate(path("many"), many);
        FAIL() << "129 fields were accepted";
    } catch (const EXBaseException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ERROR:62 *\rDBFCreate       : TOO MANY FIELDS    # 129\r on File ")
                                   + path("many.DBF"));
    }
    // The limits are checked before the file is made, so a refusal leaves nothing on the disk.
    EXPECT_FALSE(QFileInfo::exists(path("many.DBF")));

    // 19 fields of 255 and the delete flag make 19 * 255 + 1 = 4846 bytes, the number in the
    // message below.
    QStringList wide;
    for (int i = 0; i < 19; ++i)
        wide << QStringLiteral("F%1=C255").arg(i);
    EXPECT_THROW(db.DBFCreate(path("wide"), wide), EXBaseException);
    EXPECT_FALSE(QFileInfo::exists(path("wide.DBF")));

    db.setDebugErr(true);
    // With DebugErr on the same refusal is a message and a false result, so a caller must look at
    // the return value.
    EXPECT_FALSE(db.DBFCreate(path("wide"), wide));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("ERROR:63 *\rDBFCreate       : RECORD TOO LONG    # 4846")));

    // The limits themselves are fine.
    many.removeLast();
    ASSERT_TRUE(db.DBFCreate(path("max"), many));
    db.setFilename(path("max"));
    db.Open();
    EXPECT_EQ(db.FieldCount(), 128);
}

TEST_F(XBaseTest, NamesFindFilesWhateverTheirCase)
{
    // An empty name becomes WORK, outer blanks go, and the extension is added when there is none.
    // The dot in ".config" belongs to a folder and must not be taken for the start of an
    // extension.
    EXPECT_EQ(TXBase::StandardDBFName(""), QStringLiteral("WORK.DBF"));
    EXPECT_EQ(TXBase::StandardDBFName("  a  "), QStringLiteral("a.DBF"));
    EXPECT_EQ(TXBase::StandardDBFName("a.dbf"), QStringLiteral("a.dbf"));
    EXPECT_EQ(TXBase::StandardDBFName("/home/u/.config/tavo/x"), QStringLiteral("/home/u/.config/tavo/x.DBF"));
    EXPECT_EQ(TXBase::MemoFileName("/home/u/.config/x.dbf"), QStringLiteral("/home/u/.config/x.DBT"));
    EXPECT_EQ(TXBase::MemoFileName("/home/u/.config/x"), QStringLiteral("/home/u/.config/x.DBT"));

    ASSERT_TRUE(db.DBFCreate(path("xg_grupe.dbf"), {"A=C2"}));
    db.setFilename(path("XG_GRUPE"));
    db.Open();
    db.AppendBlank();
    db.PutFieldByName("A", "ok");
    db.Close();
    // Creating under another case replaces the same file instead of adding one.
    ASSERT_TRUE(db.DBFCreate(path("XG_GRUPE.DBF"), {"B=C3"}));
    // A single file under its first spelling: the name is matched against the folder without
    // regard to case before anything is created. Field B and a count of 0 then show that the
    // content was replaced.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"xg_grupe.dbf"});
    db.Open();
    EXPECT_EQ(db.GetFieldName(1), QStringLiteral("B"));
    EXPECT_EQ(db.RecordCount(), 0u);
}

// ------------------------------------------------------------ fields

TEST_F(XBaseTest, PutPadsAndCutsByType)
{
    makeTable("t", {"C=C3", "N=N3", "D=N5,2", "L=L", "DT=D", "M=M"});
    db.AppendBlank();
    struct Case
    {
        const char *field;
        const char *text;
        const char *stored;
    } cases[] = {
        {"C", "12345", "123"}, {"C", "a", "a  "},         {"N", "12345", "345"}, {"N", "7", "  7"},
        {"D", "1.50", " 1.50"}, {"L", "TRUE", "T"},        {"DT", "20240305", "20240305"},
        {"M", "12", "        12"},
    };
    // C keeps the start of a text that is too long and is padded on the right: "12345" gives
    // "123". N keeps the end and is padded on the left: "345". M is aligned like a number.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        db.PutFieldByName(c.field, c.text);
        const int n = db.GetFieldNumberFromName(c.field);
        // Offset 0 is the delete flag, so the fields start at 1. For DT the sizes before it add up
        // to 3 + 3 + 5 + 1 = 12, which puts it at 13.
        int pos = 1;
        for (int i = 1; i < n; ++i)
            pos += db.GetFieldSize(i);
        EXPECT_EQ(recordBytes().mid(pos, db.GetFieldSize(n)), QByteArray(c.stored));
    }
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(db.Modified());
}

TEST_F(XBaseTest, MisplacedDecimalPointIsStoredAndReportedSilently)
{
    makeTable("t", {"N=N5,2"});
    db.AppendBlank();
    // N5,2 expects the point third from the end, and in "  1.5" it is second. The text is stored
    // as given either way; DebugErr just adds the message.
    db.PutFieldByName("N", "1.5");
    EXPECT_EQ(recordBytes().mid(1), QByteArray("  1.5"));
    db.setDebugErr(true);
    db.PutFieldByName("N", "1.5");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("ERROR:21 *\rDECIMAL POINT OUT OF GOOD POSITION  field # 1\r on File ")
                               + path("t.DBF"));
}

TEST_F(XBaseTest, ReadingTrimsTrailingBlanksOnlyAndKeepsWindows1250)
{
    makeTable("t", {"A=C10", "B=C10"});
    db.AppendBlank();
    db.PutFieldByName("A", "  ab  ");
    db.PutFieldByName("B", QString::fromUtf8("čšžČŠŽ"));
    db.Post();
    db.GotoBOF();
    EXPECT_EQ(db.GetFieldByName("A"), QStringLiteral("  ab"));
    EXPECT_EQ(db.GetFieldByName("B"), QString::fromUtf8("čšžČŠŽ"));
    // The offset 11 is the delete flag plus the 10 bytes of A. Each of the six letters is one byte
    // in Windows-1250, and in the file four blanks fill up the ten.
    EXPECT_EQ(recordBytes().mid(11, 6), QByteArray("\xE8\x9A\x9E\xC8\x8A\x8E"));
    db.Close();
    EXPECT_TRUE(readBytes(path("t.DBF")).contains(QByteArray("\xE8\x9A\x9E\xC8\x8A\x8E    ")));
}

// Numbers and bytes read straight from the record say what the text reading says.
TEST_F(XBaseTest, RawAndNumericReadsAgreeWithTheTextReads)
{
    makeTable("raw", {"T=C24", "N=N14,3"});
    // Forms that a number parser may treat differently: signs, leading zeros, an exponent, a group
    // separator, a bare point, no digits, and more digits than a double holds.
    const QStringList texts{"12",     "-12.50",  "  7.125", "007",    "-0",      "+5",     "1e3",
                            "1,000",  "12.",     ".5",      "abc",    "",        "- 1",    "123456789012345678",
                            "9999999999999999.99", QString::fromUtf8("čšž 5")};
    for (const QString &t : texts) {
        SCOPED_TRACE(t.toStdString());
        db.AppendBlank();
        db.PutFieldByName("T", t);
        db.Post();
        const double viaText = [&] {
            QLocale c = QLocale::c();
            // Without this option "1,000" would read as a thousand. Here it is no number, and what
            // is no number counts as 0.
            c.setNumberOptions(QLocale::RejectGroupSeparator);
            bool ok = false;
            const double v = c.toDouble(db.GetFieldByName("T").trimmed(), &ok);
            return ok ? v : 0.0;
        }();
        // Compared exactly, not within a tolerance: the reading from the raw bytes must give the
        // very same double as the way through text.
        EXPECT_EQ(db.GetFieldNumByNumber(1), viaText);
        EXPECT_EQ(db.GetFieldNum("T"), viaText);
        EXPECT_EQ(db.GetFieldIntByNumber(1), db.GetFieldInt("T"));
        QByteArray stored = recordBytes().mid(1, 24);
        // The raw view leaves out the blanks that pad the field, so they are taken off the
        // expected bytes as well.
        while (stored.endsWith(' '))
            stored.chop(1);
        const QByteArrayView raw = db.GetFieldRaw(1);
        EXPECT_EQ(QByteArray(raw.data(), raw.size()), stored);
    }
    // Every byte of the code page reads as the code page's decoder has it, and back.
    db.Close();
    makeTable("cp", {"T=C128"});
    // The upper half of the code page in two records of 64 characters, bytes 128 to 191 and then
    // 192 to 255. The expected text comes from Qt's own decoder.
    for (int half = 0; half < 2; ++half) {
        QByteArray bytes;
        for (int b = 128 + 64 * half; b < 192 + 64 * half; ++b)
            bytes += char(b);
        QStringDecoder dec("windows-1250");
        const QString text = dec.decode(bytes);
        db.AppendBlank();
        db.PutFieldByName("T", text);
        db.Post();
        EXPECT_EQ(db.GetFieldByName("T"), text);
    }
}

// The record posted last reaches the file before anything reads the file, and with the
// next append; a change after it is not taken along.
TEST_F(XBaseTest, APostedLastRecordReachesTheFileBeforeItIsRead)
{
    makeTable("post", {"A=C4"}, {{"one"}});
    db.AppendBlank();
    db.PutFieldByName("A", "two");
    db.Post();
    // The copy is made from the file, so the record just posted has to be there by now. That is
    // checked at the end, where the copy holds 2 records. A record number of 0 copies the whole
    // table.
    ASSERT_TRUE(db.DBFCopyFile(path("copy.DBF"), 0, true));
    db.PutFieldByName("A", "2");
    // Reads the record from the file again, which drops the unposted "2" and must bring back the
    // posted "two".
    db.RefreshRecord();
    EXPECT_EQ(db.GetFieldByName("A"), QStringLiteral("two"));

    db.AppendBlank();
    db.PutFieldByName("A", "thr");
    db.Post();
    // With AutoUpDate off the append below must drop "xxx" but still write the posted "thr".
    db.setAutoUpDate(false);
    db.PutFieldByName("A", "xxx");   // not posted
    db.AppendBlank();
    db.setAutoUpDate(true);
    db.Close();
    db.Open();
    QStringList rows;
    for (; !db.Eof(); db.GotoNext())
        rows << db.GetFieldByName("A");
    // The empty fourth row is the blank record appended while AutoUpDate was off.
    EXPECT_EQ(rows, (QStringList{"one", "two", "thr", ""}));
    db.Close();

    TXBase copy;
    configure(copy);
    copy.setFilename(path("copy"));
    copy.Open();
    ASSERT_EQ(copy.RecordCount(), 2u);
    copy.GotoRecord(2);
    EXPECT_EQ(copy.GetFieldByName("A"), QStringLiteral("two"));
}

TEST_F(XBaseTest, FieldLookupRules)
{
    makeTable("t", {"SIFRA=C5", "NAZIV=C5"}, {{"s1", "n1"}});
    // A name matches as written or wholly in lower case, but "Sifra" in mixed case does not. Text
    // after a blank is ignored, so "NAZIV opis" finds NAZIV, while a mere beginning such as "NAZ"
    // finds nothing.
    EXPECT_EQ(db.GetFieldByName("sifra"), QStringLiteral("s1"));
    EXPECT_EQ(db.GetFieldByName("Sifra"), QString());
    EXPECT_EQ(db.GetFieldByName("NAZIV opis"), QStringLiteral("n1"));
    EXPECT_EQ(db.GetFieldByName("naziv opis"), QStringLiteral("n1"));
    EXPECT_EQ(db.GetFieldNumberFromName("NAZIV"), 2);
    EXPECT_EQ(db.GetFieldNumberFromName("NAZ"), 0);
    db.PutFieldByName("NIC", "x"); // silently nothing
    EXPECT_FALSE(db.Modified());
    EXPECT_TRUE(messages.isEmpty());

    db.setDebugErr(true);
    EXPECT_EQ(db.GetFieldByName("NIC"), QString());
    // One failed read gives two messages: first the name lookup reports 10, then the reading
    // method 13.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], QStringLiteral("ERROR:10 *\rInformation for Debugging ! Field not found \r on File ")
                               + path("t.DBF"));
    EXPECT_EQ(messages[1], QStringLiteral("ERROR:13 *\rGetFieldByName  : FIELD NOT Found \r on File ") + path("t.DBF"));
}

TEST_F(XBaseTest, DescriptorQueriesOutOfRange)
{
    makeTable("t", {"A=N6,2"});
    EXPECT_EQ(db.GetFieldType(1), TFieldType::xbfNumber);
    // Field numbers run from 1 to FieldCount. Outside that range the queries return neutral
    // values, namely an empty text, 0, a blank or xbfUnknown, and with DebugErr off they do so
    // without a message.
    EXPECT_EQ(db.GetFieldName(2), QString());
    EXPECT_EQ(db.GetFieldType(0), TFieldType::xbfUnknown);
    EXPECT_EQ(db.GetFieldTypeChar(9), QLatin1Char(' '));
    EXPECT_EQ(db.GetFieldSize(-1), 0);
    EXPECT_EQ(db.GetFieldDecimals(2), 0);
    EXPECT_EQ(db.GetFieldByNumber(2), QString());
    db.setDebugErr(true);
    db.GetFieldSize(7);
    db.PutFieldByNumber(3, "x");
    EXPECT_EQ(messages, (QStringList{QStringLiteral("ERROR:8 *\rGetFieldSize    : Bad FIELD number   # 7\r on File ") + path("t.DBF"),
                                     QStringLiteral("ERROR:14 *\rUpdateFieldData : Bad FIELD number   # 3\r on File ") + path("t.DBF")}));
}

TEST_F(XBaseTest, NumbersAndDates)
{
    makeTable("t", {"N=N12,2", "M=N12,5", "I=N8", "D=D", "X=C12"});
    db.AppendBlank();
    struct NumCase
    {
        double value;
        const char *text;
    } nums[] = {{1234.5, "1234.50"}, {0.125, "0.13"}, {2.675, "2.67"}, {-0.001, "0.00"}, {-12.345, "-12.35"}, {0, "0.00"}};
    // Halves round away from zero, judged on the value the double really has: 0.125 is exact and
    // gives 0.13, while 2.675 lies slightly below the half and gives 2.67. A result of zero loses
    // its minus sign, as -0.001 shows.
    for (const NumCase &c : nums) {
        SCOPED_TRACE(c.text);
        db.UpdFieldNum("N", c.value);
        EXPECT_EQ(db.GetFieldByName("N").trimmed(), QString::fromLatin1(c.text));
    }
    db.UpdFieldNum5D("M", 1.5);
    EXPECT_EQ(db.GetFieldByName("M"), QStringLiteral("     1.50000"));
    db.UpdFieldNum2D("X", 3.14159);
    EXPECT_EQ(db.GetFieldByName("X"), QStringLiteral("3.14"));
    db.UpdFieldNum("X", 2.5); // a C field has no decimals
    EXPECT_EQ(db.GetFieldByName("X"), QStringLiteral("3"));
    // A NaN is stored as zero, so no text that is not a number gets into the field. The blanks in
    // front stay because reading trims just the end.
    db.UpdFieldNum("N", std::nan(""));
    EXPECT_EQ(db.GetFieldByName("N"), QStringLiteral("        0.00"));

    db.PutFieldByName("I", 42);
    EXPECT_EQ(db.GetFieldInt("I"), 42);
    db.UpdFieldInt("I", -7);
    EXPECT_EQ(db.GetFieldInt("I"), -7);
    db.PutFieldByName("X", "12.5");
    // "12.5" is not a whole number, so the integer reading gives 0 and does not cut it to 12. The
    // reading as a double accepts it.
    EXPECT_EQ(db.GetFieldInt("X"), 0);
    EXPECT_DOUBLE_EQ(db.GetFieldNum("X"), 12.5);
    db.PutFieldByName("X", "abc");
    EXPECT_DOUBLE_EQ(db.GetFieldNum("X"), 0);
    EXPECT_DOUBLE_EQ(db.GetFieldNum("NIC"), 0);
    db.PutFieldByName("X", "1,5");
    EXPECT_DOUBLE_EQ(db.GetFieldNum("X"), 0);

    // The system's formats: day first, "." between the parts.
    db.UpdFieldDat("D", "5.3.2024");
    EXPECT_EQ(db.GetFieldByName("D"), QStringLiteral("20240305"));
    EXPECT_EQ(db.GetFieldDat("D"), QStringLiteral("05.03.2024"));

    struct DateCase
    {
        const char *format;
        QChar sep;
        const char *input;
        const char *stored;
        const char *shown;
    } dates[] = {
        {"dd.MM.yyyy", '.', "5.3.2024", "20240305", "05.03.2024"},
        {"dd.MM.yyyy", '.', "  5.3.2024", "20240305", "05.03.2024"},
        {"MM/dd/yyyy", '/', "3/5/2024", "20240305", "03/05/2024"},
        {"yyyy-MM-dd", '-', "2024-03-05", "20240305", "2024-03-05"},
        {"dd.MM.yyyy", ' ', "32.13.99999", "99991231", "31/12/9999"},
        {"dd.MM.yyyy", '.', "", "00000101", "01.01.0000"},
        {"dd.MM.yyyy", '.', "1..2024", "20240101", "01.01.2024"},
        {"dd.MM.yyyy", '.', "1.2.2024.5", "20240201", "01.02.2024"},
        {"ddd.MM.yy", '.', "5.3.24", "00240305", "05.03.0024"},
        {"#MM.dd.yyyy", '.', "3.5.2024", "20240503", "03.05.2024"},
    };
    for (const DateCase &c : dates) {
        SCOPED_TRACE(c.input);
        // The format affects the input and what GetFieldDat shows. The stored form stays year,
        // month, day in eight digits.
        db.setDateFormat({QString::fromLatin1(c.format), c.sep});
        db.UpdFieldDat("D", QString::fromLatin1(c.input));
        EXPECT_EQ(db.GetFieldByName("D"), QString::fromLatin1(c.stored));
        EXPECT_EQ(db.GetFieldDat("D"), QString::fromLatin1(c.shown));
    }
}

// ------------------------------------------------------------ moving and searching

TEST_F(XBaseTest, MovesAtTheEnds)
{
    makeTable("e", {"A=C1"});
    EXPECT_EQ(db.Recno(), 1u);
    EXPECT_TRUE(db.Eof());
    db.GotoNext();
    EXPECT_TRUE(db.Eof());
    EXPECT_EQ(db.Recno(), 1u);
    // GotoEOF goes to the last record, not past it. In an empty table that is record 0, so Bof
    // becomes true and Eof false.
    db.GotoEOF();
    EXPECT_EQ(db.Recno(), 0u);
    EXPECT_TRUE(db.Bof());
    EXPECT_FALSE(db.Eof());
    db.Close();

    makeTable("r", {"A=C1"}, {{"a"}, {"b"}, {"c"}});
    db.GotoEOF();
    EXPECT_EQ(db.Recno(), 3u);
    EXPECT_FALSE(db.Eof());
    EXPECT_TRUE(db.LastRec());
    EXPECT_EQ(db.GetFieldByName("A"), QStringLiteral("c"));
    db.GotoBOF();
    // Moving back from record 1 stops at position 0, where fields read as empty.
    db.GotoPrev();
    EXPECT_EQ(db.Recno(), 0u);
    EXPECT_TRUE(db.Bof());
    EXPECT_EQ(db.GetFieldByName("A"), QString());
    db.setDebugErr(true);
    // A target beyond the table lands on the count plus 1, here 4, whatever number was asked for.
    // Loops that run until Eof rely on this position.
    db.GotoRecord(5);
    EXPECT_EQ(db.Recno(), 4u);
    EXPECT_TRUE(db.Eof());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("ERROR:3 *\rReadARecord     : OUT OF RANGE   Rec # 5\r on File ") + path("r.DBF"));
}

TEST_F(XBaseTest, SeekRules)
{
    makeTable("s", {"SIFRA=C5"}, {{"A"}, {"B"}, {"A"}, {"C"}});
    db.setSearchField("SIFRA");
    // The search field is set before the table is closed and must still hold after it is opened
    // again.
    db.Close();
    db.Open();
    // True starts at the first record, false goes on behind the current one. The table was just
    // opened and stands on record 1, so the "A" there is passed over and the one in record 3
    // found.
    EXPECT_EQ(db.Seek("A", false), 3); // record 1 is never compared
    EXPECT_EQ(db.Seek("A", true), 1);
    EXPECT_EQ(db.Seek("A", false), 3);
    EXPECT_EQ(db.Seek("a", true), -1); // case-sensitive
    // A failed search leaves the table past its end, on 4 + 1 = 5. A search that goes on from
    // there fails even for "C", which is in record 4.
    EXPECT_EQ(db.Recno(), 5u);
    EXPECT_TRUE(db.Eof());
    EXPECT_EQ(db.Seek("C", false), -1); // past the end: -1 at once
    EXPECT_EQ(db.Seek("A ", true), -1); // the key is not trimmed
    EXPECT_EQ(db.Seek("", true), 5);    // the blank position after the last record
    db.setSearchField("NIC");
    // A field that does not exist reads as empty in each record, so the empty key matches at once
    // and "A" nowhere.
    EXPECT_EQ(db.Seek("", true), 1);
    EXPECT_EQ(db.Seek("A", true), -1);

    db.setSearchField("SIFRA");
    db.GotoBOF();
    db.OnChanging = [](TXBase &, bool &allowed) { allowed = false; };
    EXPECT_EQ(db.Seek("C", false), -1); // a refused move ends the search
    EXPECT_EQ(db.Recno(), 1u);
}

TEST_F(XBaseTest, AutoUpDatePostsOnMovesAndClose)
{
    makeTable("u", {"A=C3"}, {{"one"}, {"two"}});
    db.GotoBOF();
    db.PutFieldByName("A", "uno");
    // The move writes "uno" and Close below writes "dos"; no Post is called. Opening the table
    // again shows that both are in the file.
    db.GotoNext();
    db.PutFieldByName("A", "dos");
    db.Close();
    db.Open();
    EXPECT_EQ(db.GetFieldByName("A"), QStringLiteral("uno"));
    db.GotoNext();
    EXPECT_EQ(db.GetFieldByName("A"), QStringLiteral("dos"));

    db.setAutoUpDate(false);
    db.PutFieldByName("A", "xxx");
    // With AutoUpDate off a move throws the unposted "xxx" away, and coming back reads "dos" from
    // the file.
    db.GotoBOF();
    db.GotoNext();
    EXPECT_EQ(db.GetFieldByName("A"), QStringLiteral("dos"));
    db.PutFieldByName("A", "yyy");
    db.RefreshRecord();
    EXPECT_EQ(db.GetFieldByName("A"), QStringLiteral("dos"));
}

TEST_F(XBaseTest, AppendAfterAnUnpostedRecordKeepsIt)
{
    makeTable("a", {"A=C3"});
    db.AppendBlank();
    db.PutFieldByName("A", "one");
    // The append posts the pending "one" before it makes the new record; otherwise record 1 would
    // remain blank.
    db.AppendBlank();
    db.PutFieldByName("A", "two");
    db.Close();
    db.Open();
    EXPECT_EQ(db.RecordCount(), 2u);
    EXPECT_EQ(db.GetFieldByName("A"), QStringLiteral("one"));
}

TEST_F(XBaseTest, EventsAskAndTell)
{
    makeTable("ev", {"A=C1"}, {{"a"}, {"b"}});
    int appended = 0;
    db.OnAppended = [&](TXBase &sender) {
        EXPECT_EQ(&sender, &db);
        ++appended;
    };
    db.AppendBlank();
    EXPECT_EQ(appended, 1);

    db.GotoBOF();
    // The handler gets the permission by reference, and setting it to false stops the move. The
    // handler must be removed again, or the later steps would be refused too.
    db.OnChanging = [](TXBase &, bool &allowed) { allowed = false; };
    db.GotoNext();
    EXPECT_EQ(db.Recno(), 1u);
    db.OnChanging = nullptr;

    db.OnDeleting = [](TXBase &, bool &allowed) { allowed = false; };
    // A refused deletion changes neither the flag nor Modified. An allowed one sets both, but the
    // flag reaches the file just like other changes, with the next post.
    db.setDeleted(true);
    EXPECT_FALSE(db.Deleted());
    EXPECT_FALSE(db.Modified());
    db.OnDeleting = nullptr;
    db.setDeleted(true);
    EXPECT_TRUE(db.Deleted());
    EXPECT_TRUE(db.Modified());
}

// ------------------------------------------------------------ whole files

TEST_F(XBaseTest, DeletePackAndZap)
{
    makeTable("p", {"A=C2"}, {{"r1"}, {"r2"}, {"r3"}, {"r4"}, {"r5"}});
    for (quint32 r : {2u, 4u}) {
        db.GotoRecord(r);
        db.setDeleted(true);
        db.Post();
    }
    const qint64 size = QFileInfo(path("p.DBF")).size();
    // Returns 5, the number of records before packing, although 3 are left. The table then stands
    // on record 0, so GotoBOF is needed before reading.
    EXPECT_EQ(db.DBFPack(0), 5);
    EXPECT_EQ(db.RecordCount(), 3u);
    EXPECT_EQ(db.Recno(), 0u);
    QStringList left;
    for (db.GotoBOF(); !db.Eof(); db.GotoNext()) {
        left << db.GetFieldByName("A");
        EXPECT_FALSE(db.Deleted());
    }
    EXPECT_EQ(left, (QStringList{"r1", "r3", "r5"}));
    db.Close();
    // Packing moves the remaining records forward and lowers the count in the header. The bytes
    // behind them stay, so the size says nothing about the number of records.
    EXPECT_EQ(QFileInfo(path("p.DBF")).size(), size); // not shortened
    const QByteArray head = readBytes(path("p.DBF")).left(8);
    // The header carries the date of the last change as year within the century, month and day, 24
    // 3 5 from the fixture's Today. The record count follows with its lowest byte first.
    EXPECT_EQ(head.mid(1, 3), QByteArray("\x18\x03\x05"));
    EXPECT_EQ(head.mid(4, 4), QByteArray("\x03\x00\x00\x00", 4));

    db.Open();
    EXPECT_TRUE(db.DBFZap(0));
    EXPECT_EQ(db.RecordCount(), 0u);
    EXPECT_TRUE(db.Eof());
    // Zapping does shorten the file: 33 bytes for header and terminator and 32 for the one
    // descriptor, with no record bytes left.
    EXPECT_EQ(QFileInfo(path("p.DBF")).size(), 33 + 32);
    db.AppendBlank();
    db.PutFieldByName("A", "n1");
    db.Close();
    db.Open();
    EXPECT_EQ(db.RecordCount(), 1u);
    EXPECT_EQ(db.GetFieldByName("A"), QStringLiteral("n1"));
}

TEST_F(XBaseTest, StructuresAndCopies)
{
    makeTable("src", {"POPRAVI=C1", "SIFRA=N6,2", "DATUM=D"}, {{" ", "1.00", "20240101"}, {" ", "2.00", "20240102"}, {" ", "3.00", "20240103"}});
    QStringList s;
    // True pads the names to 10 characters and the numbers to 3 digits, false writes them short.
    // Each call replaces the content of the list, since the second result is not added to the
    // first.
    EXPECT_TRUE(db.DBFExtractStruct(s, true));
    EXPECT_EQ(s, (QStringList{"POPRAVI   =C001,000", "SIFRA     =N006,002", "DATUM     =D008,000"}));
    EXPECT_TRUE(db.DBFExtractStruct(s, false));
    EXPECT_EQ(s, (QStringList{"POPRAVI=C1,0", "SIFRA=N6,2", "DATUM=D8,0"}));

    EXPECT_TRUE(db.DBFCopyStruct(path("empty")));
    {
        TXBase x;
        x.setFilename(path("empty"));
        x.Open();
        QStringList copied;
        EXPECT_TRUE(x.DBFExtractStruct(copied, false));
        EXPECT_EQ(copied, s);
        EXPECT_EQ(x.RecordCount(), 0u);
        EXPECT_EQ(QFileInfo(path("empty.DBF")).size(), 32 * 4 + 1);
    }

    db.GotoRecord(2);
    db.setDeleted(true);
    db.Post();
    // The second argument limits the number of records, with 0 for no limit. The third says
    // whether records marked as deleted are copied, so live.DBF lacks record 2 and all.DBF has it.
    EXPECT_TRUE(db.DBFCopyFile(path("live.DBF"), 0, false));
    EXPECT_TRUE(db.DBFCopyFile(path("all.DBF"), 0, true));
    EXPECT_TRUE(db.DBFCopyFile(path("one.DBF"), 1, true));
    struct Copy
    {
        const char *name;
        QStringList values;
    } copies[] = {{"live.DBF", {"1.00", "3.00"}}, {"all.DBF", {"1.00", "2.00", "3.00"}}, {"one.DBF", {"1.00"}}};
    for (const Copy &c : copies) {
        SCOPED_TRACE(c.name);
        TXBase x;
        configure(x);
        x.setFilename(path(c.name));
        x.Open();
        QStringList got;
        for (; !x.Eof(); x.GotoNext())
            got << x.GetFieldByName("SIFRA").trimmed();
        EXPECT_EQ(got, c.values);
    }
    // The open file cannot be its own copy.
    EXPECT_THROW(db.DBFCopyFile(path("src.DBF"), 0, true), EStreamError);
    EXPECT_EQ(db.RecordCount(), 3u);
}

TEST_F(XBaseTest, OpenFileIsHeldAgainstOtherWriters)
{
    makeTable("l", {"A=C1"}, {{"a"}});
    TXBase other;
    other.setFilename(path("l"));
    // The hold works between two objects in one process as well. Creating a table over the open
    // file gives false and throws nothing, and the "a" read at the end shows that the file was
    // left as it was.
    EXPECT_THROW(other.Open(), EStreamError);
    EXPECT_FALSE(other.Active());
    EXPECT_FALSE(db.DBFCreate(path("l"), {"B=C9"}));
    db.Close();
    other.Open();
    EXPECT_EQ(other.GetFieldByName("A"), QStringLiteral("a"));
}

TEST_F(XBaseTest, OnlyRegularFilesOpen)
{
    // A pipe without a writer would block an ordinary open for reading, and the test would hang
    // instead of failing.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("pipe.DBF")).constData(), 0600), 0);
    db.setFilename(path("pipe.DBF"));
    EXPECT_THROW(db.Open(), EStreamError); // rather than waiting for a writer
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.DBF"));
    db.setFilename(path("folder.DBF"));
    EXPECT_THROW(db.Open(), EStreamError);
    EXPECT_FALSE(db.Active());
}

TEST_F(XBaseTest, ClosedAndOpenStateErrors)
{
    db.setFilename(path("missing"));
    try {
        db.Open();
        FAIL();
    } catch (const EXBaseException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ERROR:60 *\rDBF FILE NOT EXISTING ; OPEN impossible \r on File ")
                                   + path("missing.DBF"));
    }
    EXPECT_FALSE(db.Active());
    // These calls need an open table and throw when DebugErr is off, unlike closing twice or
    // opening twice, which pass silently.
    EXPECT_THROW(db.GotoNext(), EXBaseException);
    EXPECT_THROW(db.AppendBlank(), EXBaseException);
    EXPECT_THROW(db.DBFZap(0), EXBaseException);
    EXPECT_THROW(db.DBFCopyFile(path("c"), 0, true), EXBaseException);
    db.Close(); // error 20, silent

    makeTable("o", {"A=C1"});
    db.Open(); // error 0, silent
    db.setFilename(path("other"));
    // The new name was refused without a message, so the table keeps the old one. Code that sets a
    // name while a file is open goes on working on the old file.
    EXPECT_EQ(db.Filename(), path("o.DBF"));
    db.setDebugErr(true);
    // Three slight errors in turn: opening twice, renaming while open, closing twice. The first
    // Close succeeds, so it leaves no message.
    db.Open();
    db.setFilename(path("other"));
    db.Close();
    db.Close();
    EXPECT_EQ(messages, (QStringList{"ERROR:0 *\rDBF FILE ALREADY OPEN ! \r on File " + path("o.DBF"),
                                     "ERROR:1 *\rFile Open : SetFileName not allowed \r on File " + path("o.DBF"),
                                     "ERROR:20 *\rDBF FILE CLOSED : New Close Impossible ! \r on File " + path("o.DBF")}));
    db.GotoNext(); // error 50 shown, not raised
    EXPECT_TRUE(messages.last().startsWith("ERROR:50 *\rDBase3 FILE NOT OPEN \r on File "));
}

TEST_F(XBaseTest, MemoTexts)
{
    makeTable("memo", {"ID=C2", "TXT=M"});
    db.Close();
    QByteArray dbf = readBytes(path("memo.DBF"));
    // The first byte marks a table that has a memo file. DBFCreate does not write this mark, so
    // the test sets it by hand.
    dbf[0] = char(0x83);
    writeBytes(path("memo.DBF"), dbf);
    // A memo file starts with a block of 512 bytes whose first four hold the number of the next
    // free block, here 1.
    QByteArray dbt(512, '\0');
    dbt[0] = 1;
    writeBytes(path("memo.dbt"), dbt); // found whatever its case

    // 702 characters and the two end marks take 704 bytes, hence two blocks, 1 and 2. The next
    // text therefore goes to block 3, and the header then names 4 as free.
    const QString longText = QString(700, QLatin1Char('x')) + QString::fromUtf8("čž");
    db.Open();
    db.AppendBlank();
    db.UpdateMemoData(2, longText);
    EXPECT_EQ(db.GetFieldByName("TXT"), QStringLiteral("         1"));
    db.AppendBlank();
    // U+0164 is the byte 8D in Windows-1250, which in memo texts is a soft line break. It comes
    // back as a plain carriage return.
    db.UpdateMemoData(2, QString::fromUtf8("short\u0164line"));
    EXPECT_EQ(db.GetFieldByName("TXT"), QStringLiteral("         3"));
    db.Close();

    const QByteArray memo = readBytes(path("memo.dbt"));
    EXPECT_EQ(memo.left(4), QByteArray("\x04\x00\x00\x00", 4));
    EXPECT_EQ(memo.mid(512 + 702, 2), QByteArray("\x1A\x1A"));
    db.Open();
    EXPECT_EQ(db.GetMemoData(db.GetFieldInt("TXT")), longText);
    db.GotoNext();
    EXPECT_EQ(db.GetMemoData(db.GetFieldInt("TXT")), QStringLiteral("short\rline"));
    // A block number beyond the end of the file gives an empty text and no error.
    EXPECT_EQ(db.GetMemoData(400), QString());
    db.Close();

    // A damaged memo header that points far beyond the file writes at its end.
    QByteArray damaged = readBytes(path("memo.dbt"));
    damaged.replace(0, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));
    writeBytes(path("memo.dbt"), damaged);
    db.Open();
    db.UpdateMemoData(2, "tail");
    // The file ends inside block 3, so the text goes to the next whole block, 4. The size below is
    // the start of that block, 4 * 512, plus 4 letters and 2 end marks.
    EXPECT_EQ(db.GetFieldInt("TXT"), 4);
    db.Close();
    EXPECT_EQ(QFileInfo(path("memo.dbt")).size(), 4 * 512 + 6);
}

// ------------------------------------------------------------ damaged files

// A table with two fields and two records, as a byte image to damage.
QByteArray goodImage()
{
    // Version byte and date, then 2 records, a header length of 97 (hex 61) and a record length of
    // 7, lowest bytes first. The 20 zeros fill the header up to 32 bytes.
    QByteArray b = QByteArray::fromHex("03180305"
                                       "02000000"
                                       "6100"
                                       "0700")
                   + QByteArray(20, '\0');
    // A descriptor holds the name from offset 0, the type at 11 and the length at 16. The damage
    // cases below change single bytes by these offsets.
    auto desc = [](const char *name, char type, int len) {
        QByteArray d(32, '\0');
        std::memcpy(d.data(), name, std::strlen(name));
        d[11] = type;
        d[16] = char(len);
        return d;
    };
    // Each record is a blank as delete flag, 2 bytes for A and 4 for B, 7 in all. The image is 97
    // + 2 * 7 = 111 bytes long.
    b += desc("A", 'C', 2) + desc("B", 'N', 4) + QByteArray("\x0D") + QByteArray(" ab   1") + QByteArray(" cd   2");
    return b;
}

TEST_F(XBaseTest, DamagedFilesAreRefusedWithTheirNameAndLeftAlone)
{
    struct Case
    {
        const char *what;
        std::function<void(QByteArray &)> damage;
        const char *code;
    };
    // Each entry breaks one rule and names the error that must result. With a count of 3 the file
    // would need 97 + 3 * 7 = 118 bytes but has 111. The descriptors start at 32 and 64, and the
    // terminator is byte 96. Fields of 2 and 9 with the flag need 12 bytes, more than the record's
    // 7.
    const Case cases[] = {
        {"truncated header", [](QByteArray &b) { b.truncate(20); }, "ERROR:51 "},
        {"truncated descriptors", [](QByteArray &b) { b.truncate(50); }, "ERROR:52 "},
        {"count beyond the file", [](QByteArray &b) { b[4] = 3; }, "ERROR:61 "},
        {"records cut", [](QByteArray &b) { b.chop(3); }, "ERROR:61 "},
        {"missing terminator", [](QByteArray &b) { b[96] = 'X'; }, "ERROR:57 "},
        {"header length too small", [](QByteArray &b) { b[8] = 32; }, "ERROR:57 "},
        {"field length 0", [](QByteArray &b) { b[32 + 16] = 0; }, "ERROR:58 "},
        {"fields past the record", [](QByteArray &b) { b[64 + 16] = 9; }, "ERROR:59 "},
        {"record length too short", [](QByteArray &b) { b[10] = 3; }, "ERROR:59 "},
        {"record length beyond the buffer",
         [](QByteArray &b) {
             QByteArray desc(32, '\0');
             b = b.left(32);
             for (int i = 0; i < 19; ++i) {
                 desc[0] = char('A' + i);
                 desc[11] = 'C';
                 desc[16] = char(255);
                 b += desc;
             }
             b += '\x0D';
             // No records, so the check of the count against the file size passes and the record
             // length alone is at fault. Lengths are split into a low and a high byte: 32 * 20 + 1
             // = 641 is 81 02 in hex.
             b[4] = 0;
             b[8] = char((32 * 20 + 1) & 0xFF);
             b[9] = char((32 * 20 + 1) >> 8);
             b[10] = char(4846 & 0xFF);
             b[11] = char(4846 >> 8);
         },
         "ERROR:59 "},
        {"more than 128 descriptors",
         [](QByteArray &b) {
             QByteArray desc(32, '\0');
             b = b.left(32);
             for (int i = 0; i < 130; ++i) {
                 desc[0] = char('A' + i % 26);
                 desc[11] = 'C';
                 desc[16] = 1;
                 b += desc;
             }
             b += '\x0D';
             b[4] = 0;
             // Header and 130 descriptors make 131 blocks of 32 and the terminator; the record
             // length is 130 fields of 1 and the flag. The sizes agree with each other, so the
             // number of fields is the one thing wrong.
             b[8] = char((32 * 131 + 1) & 0xFF);
             b[9] = char((32 * 131 + 1) >> 8);
             b[10] = char(131);
         },
         "ERROR:56 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray image = goodImage();
        c.damage(image);
        writeBytes(path("bad.DBF"), image);
        TXBase x;
        configure(x);
        x.setFilename(path("bad.DBF"));
        try {
            x.Open();
            ADD_FAILURE() << "opened";
        } catch (const EXBaseException &e) {
            EXPECT_TRUE(e.message().startsWith(QLatin1String(c.code))) << e.what();
            EXPECT_TRUE(e.message().endsWith(QStringLiteral(" on File ") + path("bad.DBF")));
        }
        EXPECT_FALSE(x.Active());
        EXPECT_EQ(x.RecordCount(), 0u);
        // A refused open must not write to the file, neither a new date nor a corrected count.
        EXPECT_EQ(readBytes(path("bad.DBF")), image);
        // Shown, not raised, and still closed.
        x.setDebugErr(true);
        // The list is shared by the cases, so it is emptied to make sure that the message comes
        // from this open.
        messages.clear();
        x.Open();
        EXPECT_FALSE(x.Active());
        EXPECT_FALSE(messages.isEmpty());
    }

    // The undamaged image reads, and so does one with a padding byte after the terminator.
    QByteArray padded = goodImage();
    padded.insert(97, '\0');
    // The header length grows with the inserted byte from 97 to 98. The records are looked for at
    // that length and not directly behind the terminator.
    padded[8] = 98;
    for (const QByteArray &image : {goodImage(), padded}) {
        writeBytes(path("good.DBF"), image);
        TXBase x;
        x.setFilename(path("good.DBF"));
        x.Open();
        EXPECT_EQ(x.FieldCount(), 2);
        EXPECT_EQ(x.GetFieldByName("A"), QStringLiteral("ab"));
        x.GotoNext();
        EXPECT_EQ(x.GetFieldInt("B"), 2);
    }
}

// ------------------------------------------------------------ interrupted runs

TEST_F(XBaseTest, KilledRightAfterAnAppendLeavesACountThatMatches)
{
    ASSERT_TRUE(db.DBFCreate(path("kill"), {"N=N8", "T=C20"}));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child opens the table itself; the parent's db has just created the file and does not
    // hold it open.
    if (child == 0) {
        TXBase x;
        x.setFilename(path("kill"));
        x.Open();
        for (int i = 1; i <= 100; ++i) {
            x.AppendBlank();
            x.PutFieldByName("N", i);
            x.PutFieldByName("T", QStringLiteral("row %1").arg(i));
            x.Post();
        }
        x.AppendBlank();
        // The kill runs no destructor and no Close, so the file holds just what the calls above
        // had already passed to the system. The _exit is reached only if the signal fails, and
        // then the check of the status reports it.
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const QByteArray bytes = readBytes(path("kill.DBF"));
    db.setFilename(path("kill"));
    db.Open();
    ASSERT_EQ(db.RecordCount(), 101u);
    // A record is 1 + 8 + 20 = 29 bytes. The 100 posted rows and the blank one are in the file,
    // with nothing behind them, and the count in the header agrees.
    EXPECT_EQ(bytes.size(), 97 + 101 * 29);
    for (int i = 1; i <= 100; ++i, db.GotoNext())
        ASSERT_EQ(db.GetFieldInt("N"), i);
    EXPECT_EQ(db.GetFieldByName("T"), QString()); // the blank record appended last
}

TEST_F(XBaseTest, KilledAtAnyMomentLeavesAReadableFile)
{
    ASSERT_TRUE(db.DBFCreate(path("k2"), {"N=N8", "T=C20"}));
    // The child reports through this pipe once it has posted 500 records, so the kill falls
    // somewhere in the running loop but not before there is enough to check.
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipefd[0]);
        TXBase x;
        x.setFilename(path("k2"));
        x.Open();
        for (int i = 1;; ++i) {
            x.AppendBlank();
            x.PutFieldByName("N", i);
            x.PutFieldByName("T", QStringLiteral("row %1").arg(i));
            x.Post();
            if (i == 500)
                (void)!::write(pipefd[1], "x", 1);
        }
    }
    ::close(pipefd[1]);
    char c;
    // Waits for the report. The parent has closed its own writing end, so if the child dies early
    // the read returns 0 and the test fails instead of waiting forever.
    ASSERT_EQ(::read(pipefd[0], &c, 1), 1);
    ::close(pipefd[0]);
    kill(child, SIGKILL);
    // Waits until the child is really gone; while it lived it would still hold the file and go on
    // changing it.
    waitpid(child, nullptr, 0);

    const qint64 size = QFileInfo(path("k2.DBF")).size();
    db.setFilename(path("k2"));
    db.Open();
    const qint64 counted = 97 + qint64(db.RecordCount()) * 29;
    EXPECT_GE(db.RecordCount(), 500u);
    // One record more than counted is allowed: an append may have written its bytes but not yet
    // the new count. The other way round, a count beyond the file, would make Open refuse the
    // table.
    EXPECT_TRUE(size == counted || size == counted + 29) << size << " " << counted;
    // i stops at the first record whose N is not its own number, or one past the last. With 500
    // records it ends at 501 when they are complete and at 500 when just the last one is still
    // blank; both pass.
    int i = 1;
    for (; !db.Eof(); db.GotoNext(), ++i)
        if (db.GetFieldInt("N") != i)
            break;
    // Every record but possibly the last (appended, not yet filled) is complete.
    EXPECT_GE(i, int(db.RecordCount()));
}

} // namespace
