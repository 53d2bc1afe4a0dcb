/*
 * Checks the Base64 line coder and the keyed store for long texts that uses the same encoding in
 * its file. Free functions turn bytes or Windows-1250 text into lines of up to 60 characters and
 * back. The store returns short values unchanged; from 256 characters on it keeps the text under a
 * key and hands out the marker MEMO_SAVEDINFILE, which together with the key later yields the
 * text. Entries stay in memory until SaveFileStringList writes them, so the tests about the file
 * save first and then read through a second store.
 */
#include "refresh/dbf/ibase64.h"
#include "refresh/dbf/longtextstore.h"
#include "refresh/dbf/xbase1.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tavo::dbf;

namespace {

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// in the calling test.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A text of n characters that uses the whole Windows-1250 letter range.
QString sampleText(int n)
{
    // These 28 characters take one byte each in Windows-1250, so a text of n characters is also n
    // bytes to encode. The line counts expected below depend on that.
    const QString letters = QString::fromUtf8("abcčdšžABCČŠŽ 0123456789-ćđĐ");
    QString s;
    for (int i = 0; i < n; ++i)
        s += letters[i % letters.size()];
    return s;
}

TEST(Base64, LinesOfTheRfcAlphabet)
{
    // The first rows end in a group of one, two or three bytes: "Zg==", "Zm8=", "Zm9v". The last
    // two reach the signs "/" and "+": FF FE FD splits into the values 63 63 59 61, and FB EF into
    // 62 62 60.
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"},
                 {"\xFF\xFE\xFD", "//79"}, {"\xFB\xEF", "++8="}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        const QByteArray in(c.in);
        EXPECT_EQ(Base64EncodeLine(in.constData(), static_cast<int>(in.size())), QString::fromLatin1(c.out));
        EXPECT_EQ(Base64DecodeLine(QString::fromLatin1(c.out)), in);
    }
    // Characters outside the alphabet are skipped, the first "=" ends the line.
    EXPECT_EQ(Base64DecodeLine("Zm9v\tYmFy"), QByteArray("foobar"));
    EXPECT_EQ(Base64DecodeLine("Zm8=Zm9v"), QByteArray("fo"));
}

TEST(Base64, PosOfOther)
{
    // The result is the 1-based position of the n-th character that is not "=", counted from the
    // right when n is negative. In "a=b=" with -2 the second such character from the right is the
    // "a", so 1. An n of 0 counts as 1, and 0 comes back when there are too few, as for "ab=="
    // with 3.
    const struct
    {
        const char *text;
        int n;
        int pos;
    } cases[] = {{"ab==", -1, 2}, {"ab==", 1, 1}, {"ab==", 0, 1}, {"ab==", 2, 2}, {"ab==", 3, 0},
                 {"a=b=", -2, 1},  {"====", -1, 0}, {"", 1, 0},   {"=a", 1, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PosOfOther(QLatin1Char('='), QString::fromLatin1(c.text), c.n), c.pos);
    }
}

TEST(Base64, ThousandCharactersMakeTwentyThreeLines)
{
    const QString text = sampleText(1000);
    const QString encoded = Base64EncodeText(text);
    ASSERT_TRUE(encoded.endsWith(QStringLiteral("\r\n")));
    // The closing CR LF goes first, or split would add an empty 24th line. A line holds 45 bytes
    // as 60 characters: 1000 = 22 * 45 + 10, and the 10 bytes left make 16 characters ending in
    // "==".
    const QStringList lines = encoded.chopped(2).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 23);
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(lines[i].size(), 60) << i;
    EXPECT_EQ(lines[22].size(), 16);
    EXPECT_TRUE(lines[22].endsWith(QStringLiteral("==")));
    EXPECT_FALSE(encoded.contains(QLatin1Char('\n') + QString(QLatin1Char('\n'))));
    EXPECT_EQ(Base64DecodeText(encoded), text);
    // Line ends of any kind decode alike.
    EXPECT_EQ(Base64DecodeText(QString(encoded).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))), text);

    QByteArray raw(100, 'q');
    QBuffer stream(&raw);
    stream.open(QIODevice::ReadOnly);
    // The position must not matter: the 30 bytes from here on would fit on a single line.
    stream.seek(70);
    EXPECT_EQ(Base64EncodeStream(stream).size(), 3); // from the stream's start: 45 + 45 + 10
}

TEST(Base64, CharactersOutsideTheCodePageDoNotComeBack)
{
    // Windows-1250 has no Omega, so the first character is lost in encoding. Just the rest is
    // compared, which leaves open what stands in its place.
    const QString text = QString::fromUtf8("Ωmega čaj");
    const QString back = Base64DecodeText(Base64EncodeText(text));
    EXPECT_NE(back, text);
    EXPECT_TRUE(back.endsWith(QString::fromUtf8("mega čaj")));
}

class LongTextTest : public ::testing::Test
{
protected:
    QString memoPath() const { return folder + TLongTextStore::MemoFileName(); }
    QTemporaryDir dir;
    // Needs dir, which is declared above it and so is constructed first. The store gets a function
    // instead of a path, so a test can redirect it by assigning folder.
    QString folder = dir.path() + QLatin1Char('/');
    TLongTextStore store{[this] { return folder; }};
};

TEST_F(LongTextTest, ShortValuesStayInline)
{
    // 255 characters is the longest value handed back as it is; 256 is the shortest that goes into
    // the store.
    const QString v255 = sampleText(255);
    EXPECT_EQ(store.ShraniLongText("K", v255), v255);
    EXPECT_TRUE(store.GetFileStringList().isEmpty());
    const QString v256 = sampleText(256);
    EXPECT_EQ(store.ShraniLongText("K", v256), QStringLiteral("MEMO_SAVEDINFILE"));
    // Stored under "K" and found under "k": keys ignore case. A value other than the marker is
    // returned untouched, and the marker with an unknown key gives an empty text.
    EXPECT_EQ(store.PreberiLongText("k", "MEMO_SAVEDINFILE"), v256);
    EXPECT_EQ(store.PreberiLongText("K", "plain"), QStringLiteral("plain"));
    EXPECT_EQ(store.PreberiLongText("NONE", "MEMO_SAVEDINFILE"), QString());
}

TEST_F(LongTextTest, FileLayoutAndALaterRun)
{
    const QString text = sampleText(1000);
    store.ShraniLongText("GRUPA_1", sampleText(300));
    store.ShraniLongText("GRUPA_2", text);
    store.SaveFileStringList();

    const QByteArray file = readBytes(memoPath());
    const QString encoded = Base64EncodeText(text);
    // An entry is its key, "=", the encoded lines and an empty line. The encoded text already ends
    // in CR LF, so the CR LF added here is that empty line.
    const QByteArray second = "GRUPA_2=" + encoded.toLatin1() + "\r\n";
    EXPECT_TRUE(file.endsWith(second));
    const QList<QByteArray> lines = file.split('\n');
    // The file ends in a line feed, so the last piece of the split is empty and is left out of the
    // check for CR.
    for (const QByteArray &line : lines.first(lines.size() - 1))
        EXPECT_TRUE(line.endsWith('\r'));
    EXPECT_EQ(file.count("\r\n\r\n"), 2); // one empty line closes each entry
    EXPECT_TRUE(file.startsWith("GRUPA_1="));

    // A later run loads the file at first use and finds both.
    TLongTextStore later([this] { return folder; });
    EXPECT_FALSE(later.Exists());
    EXPECT_EQ(later.PreberiLongText("grupa_2", "MEMO_SAVEDINFILE"), text);
    EXPECT_EQ(later.PreberiLongText("GRUPA_1", "MEMO_SAVEDINFILE"), sampleText(300));

    // Storing a key again replaces its entry whole; other entries stay.
    later.ShraniLongText("GRUPA_1", sampleText(400));
    // Stored twice before saving, so the replacement is tested against an entry loaded from the
    // file and against one made in memory. The count of 2 below shows that no old lines stay
    // behind.
    later.ShraniLongText("GRUPA_1", sampleText(500));
    later.SaveFileStringList();
    TLongTextStore third([this] { return folder; });
    EXPECT_EQ(third.PreberiLongText("GRUPA_1", "MEMO_SAVEDINFILE"), sampleText(500));
    EXPECT_EQ(third.PreberiLongText("GRUPA_2", "MEMO_SAVEDINFILE"), text);
    EXPECT_EQ(readBytes(memoPath()).count("\r\n\r\n"), 2);
}

TEST_F(LongTextTest, OnlyTheOpeningLineOfAnEntryNamesAKey)
{
    // 257 bytes leave 32 for the last line, which ends in one "=".
    const QString v = QString(257, QLatin1Char('z'));
    const QStringList b64 = Base64EncodeText(v).chopped(2).split(QStringLiteral("\r\n"));
    const QString tail = b64.last();
    ASSERT_TRUE(tail.endsWith(QLatin1Char('=')) && !tail.endsWith(QStringLiteral("==")));
    // With its "=" the last data line has the form of an opening line "key=" with nothing after
    // it. Looking up that would-be key must find nothing, and storing under it must leave entry A
    // whole.
    const QString lookalike = tail.chopped(1);
    store.ShraniLongText("A", v);
    EXPECT_EQ(store.PreberiLongText(lookalike, "MEMO_SAVEDINFILE"), QString());
    store.ShraniLongText(lookalike, sampleText(260));
    EXPECT_EQ(store.PreberiLongText(lookalike, "MEMO_SAVEDINFILE"), sampleText(260));
    EXPECT_EQ(store.PreberiLongText("A", "MEMO_SAVEDINFILE"), v);
}

TEST_F(LongTextTest, TheFolderOfTheMomentIsUsed)
{
    QDir(dir.path()).mkdir("a");
    QDir(dir.path()).mkdir("b");
    {
        QFile f(dir.path() + "/a/tavomemo.TXT"); // written on the old platform
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("OLD=" + Base64EncodeText(sampleText(300)).toLatin1() + "\r\n");
    }
    folder = dir.path() + "/a/";
    EXPECT_EQ(store.PreberiLongText("old", "MEMO_SAVEDINFILE"), sampleText(300));
    // The entries loaded from a/ stay in memory when the folder changes, so the save into b/
    // carries OLD along with NEW.
    folder = dir.path() + "/b/";
    store.ShraniLongText("NEW", sampleText(280));
    store.SaveFileStringList();
    TLongTextStore inB([this] { return folder; });
    EXPECT_EQ(inB.PreberiLongText("OLD", "MEMO_SAVEDINFILE"), sampleText(300));
    EXPECT_EQ(inB.PreberiLongText("NEW", "MEMO_SAVEDINFILE"), sampleText(280));

    // No file: an empty store; nothing written until there is a store.
    folder = dir.path() + "/none/";
    TLongTextStore empty([this] { return folder; });
    // Nothing has been loaded or stored yet, so this save returns without touching the missing
    // folder. The lookup after it sets up an empty store, and from then on the same call tries to
    // write and throws.
    empty.SaveFileStringList();
    EXPECT_EQ(empty.PreberiLongText("X", "MEMO_SAVEDINFILE"), QString());
    EXPECT_THROW(empty.SaveFileStringList(), EStreamError); // the folder does not exist
}

} // namespace
