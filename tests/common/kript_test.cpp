/*
 * Exercises TKript from the scrambler up: scrambling a password by alias and user and reading it
 * back, keeping it in the BAZA_ sections of the settings file, and the separate DES functions that
 * take their key from the caller. Each test runs once for each of the three programs, because the
 * settings path is looked up by program and empty text is decrypted differently. The fixture
 * writes the key file before the test body runs.
 */
#include "common/kript.h"

#include "common/exceptions.h"
#include "common/hostprogram.h"
#include "common/settings.h"
#include "platform/codepage.h"
#include "platform/inifile.h"
#include "tests/platform/scoped_env.h"

#include <QFile>

using tavo::common::EAbort;
using tavo::common::Program;
using tavo::common::TKript;
using tavo::platform::IniFile;

namespace {

// Keys chosen so that known passwords scramble into values a settings line
// cannot carry: for alias ORCL and user DARV, position 1 of "1ECRET" becomes
// a blank, position 2 of any password with "E" there becomes CR, and the
// padding at position 15 becomes a blank.
const QByteArray kKeyFile = "[KEYS]\r\nMIXING_TEXT=ABCDEFGHIJKLMNO\r\n"
                            "OFFSETS=11,6,-69,4,5,6,7,8,9,10,11,12,13,14,15\r\nTEXT_KEY=Key12345\r\n";

class KriptTest : public tavo::test::FoldersFixture, public ::testing::WithParamInterface<Program>
{
protected:
    void SetUp() override
    {
        tavo::common::setHostProgram(GetParam());
        // The expected code points and the control characters in later tests follow from this key
        // file, so changing kKeyFile changes them.
        QFile f(winDir() + "/tavo.key");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kKeyFile);
    }
    void TearDown() override { tavo::common::setHostProgram(Program::Workbench); }
    QString iniPath() const { return tavo::common::monitorIniPath(GetParam()); }
    IniFile ini() const { return IniFile(iniPath()); }
    QByteArray bytes() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_P(KriptTest, ScramblerFollowsTheAlgorithm)
{
    // Five letters give fifteen characters: the rest is padding, scrambled as well and removed
    // again on the way back. The result is TIGER because passwords are raised to upper case, while
    // alias and user may be given in either case.
    const ushort expected[] = {0x4f, 0x03, 0x5c, 0x5a, 0x52, 0x35, 0x2c, 0x32,
                               0x30, 0x24, 0x33, 0x24, 0x37, 0x35, 0x2b};
    const QString s = TKript::kriptiraj("TEST", "SCOTT", "tiger");
    ASSERT_EQ(s.size(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(s[i].unicode(), expected[i]) << "position " << i + 1;
    EXPECT_EQ(TKript::deKriptiraj("test", "scott", s), "TIGER");
    EXPECT_EQ(TKript::kriptiraj("TEST", "SCOTT", ""), "");
    EXPECT_EQ(TKript::deKriptiraj("TEST", "SCOTT", ""), "");
}

TEST_P(KriptTest, ScramblerRoundTripsForEveryKindOfArgument)
{
    // back is the password in upper case, cut to fifteen characters: the twenty letters a to t
    // come back as A to O. Leading blanks survive, and an empty password scrambles to an empty
    // string, not to fifteen characters of padding.
    const struct
    {
        QString alias, user, password, back;
    } cases[] = {
        {"ORCL", "DARV", "Secret", "SECRET"},
        {"ORCL", "DARV", "abcdefghijklmnopqrst", "ABCDEFGHIJKLMNO"},
        {"", "DARV", "pw", "PW"},                 // empty alias
        {"ORCL", "", "pw", "PW"},                 // empty key text
        {"ORCL", "A", "pw", "PW"},                // one-character user
        {"X", "", "", ""},
        {"ORCL", "DARV", "geslo čšž", "GESLO ČŠŽ"},
        {"ORCL", "DARV", "  lead", "  LEAD"},
    };
    for (const auto &c : cases) {
        const QString s = TKript::kriptiraj(c.alias, c.user, c.password);
        EXPECT_EQ(s.size(), c.password.isEmpty() ? 0 : 15);
        EXPECT_EQ(TKript::deKriptiraj(c.alias, c.user, s), c.back) << c.password.toStdString();
    }
}

TEST_P(KriptTest, StoredPasswordsAreFoundWhateverTheCase)
{
    ASSERT_TRUE(TKript::shraniGeslo("orcl", "darv", "", "Secret"));
    EXPECT_TRUE(ini().valueExists("BAZA_ORCL", "darv"));
    EXPECT_EQ(TKript::vzemiGeslo("ORCL", "DARV"), "SECRET");
    EXPECT_EQ(TKript::vzemiGeslo("orcl", "Darv"), "SECRET");
    ASSERT_TRUE(TKript::shraniGeslo("ORCL", "PLOMEK", "", "abcdefghijklmnopqrst"));
    EXPECT_EQ(TKript::vzemiGeslo("ORCL", "PLOMEK"), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(TKript::vzemiGeslo("ORCL", "NOBODY"), "");
    EXPECT_EQ(TKript::vzemiGeslo("OTHER", "DARV"), "");
}

TEST_P(KriptTest, StarLeavesTheFileByteIdentical)
{
    ASSERT_TRUE(TKript::shraniGeslo("ORCL", "DARV", "", "x1"));
    // Taken after the first save, so the file exists and any rewrite shows, not just a changed
    // password. A star returns true and adds no entry, even for NEW, which has none.
    const QByteArray before = bytes();
    EXPECT_TRUE(TKript::shraniGeslo("ORCL", "DARV", "", "*"));
    EXPECT_TRUE(TKript::shraniGeslo("ORCL", "NEW", "", "*"));
    EXPECT_TRUE(TKript::shraniGesla("ORCL", "*", "*", "*"));
    EXPECT_EQ(bytes(), before);
}

TEST_P(KriptTest, EmptyPasswordIsStoredEmptyAndMeansNoPassword)
{
    ASSERT_TRUE(TKript::shraniGeslo("ORCL", "DARV", "", "x1"));
    ASSERT_TRUE(TKript::shraniGeslo("ORCL", "DARV", "", ""));
    // vzemiGeslo answers an empty string for a missing entry as well, so only the file can show
    // that the empty password was stored; the default "absent" tells the two apart.
    EXPECT_TRUE(ini().valueExists("BAZA_ORCL", "DARV"));
    EXPECT_EQ(ini().readString("BAZA_ORCL", "DARV", "absent"), "");
    EXPECT_EQ(TKript::vzemiGeslo("ORCL", "DARV"), "");
    ASSERT_TRUE(TKript::shraniGesla("ORCL", "", "", ""));
    EXPECT_EQ(ini().readString("BAZA_ORCL", "TAVO_UTIL", "absent"), "");
}

TEST_P(KriptTest, EmptyUserFallsBackToTheCurrentUserThenToStars)
{
    // The third argument stands in for an empty user, and five stars stand in when it is empty
    // too.
    ASSERT_TRUE(TKript::shraniGeslo("ORCL", "", "SYSTEM", ""));
    EXPECT_TRUE(ini().valueExists("BAZA_ORCL", "SYSTEM"));
    ASSERT_TRUE(TKript::shraniGeslo("ORCL", "", "", ""));
    EXPECT_TRUE(ini().valueExists("BAZA_ORCL", "*****"));
    // A password stored under the fallback name reads back by that name.
    ASSERT_TRUE(TKript::shraniGeslo("ORCL", "", "system", "manager"));
    EXPECT_EQ(TKript::vzemiGeslo("ORCL", "SYSTEM"), "MANAGER");
    ASSERT_TRUE(TKript::shraniGeslo("", "", "", "pw"));
    EXPECT_EQ(TKript::vzemiGeslo("", "*****"), "PW");
}

TEST_P(KriptTest, ShraniGeslaWritesTheSchemasOtherThanStar)
{
    // The passwords belong to DARV, TAVO_UTIL and PLOMEK in that order; the star in the middle
    // leaves TAVO_UTIL without an entry.
    ASSERT_TRUE(TKript::shraniGesla("orcl", "darvpw", "*", "plomekpw"));
    EXPECT_EQ(ini().readSection("BAZA_ORCL"), (QStringList{"DARV", "PLOMEK"}));
    EXPECT_EQ(TKript::vzemiGeslo("ORCL", "DARV"), "DARVPW");
    EXPECT_EQ(TKript::vzemiGeslo("ORCL", "PLOMEK"), "PLOMEKPW");
    EXPECT_EQ(TKript::vzemiGeslo("ORCL", "TAVO_UTIL"), "");
}

TEST_P(KriptTest, StoredValuesAreFifteenCharactersUnlessALineCannotCarryThem)
{
    const QString aliases[] = {"ORCL", "PROD", "T1"};
    const QString users[] = {"DARV", "TAVO_UTIL", "SYSTEM", "PLOMEK"};
    const QString passwords[] = {"a", "Secret", "manager", "1ECRET", "abcdefghijklmnopqrst", "ŠČŽ"};
    int encoded = 0;
    for (const auto &a : aliases)
        for (const auto &u : users)
            for (const auto &p : passwords) {
                ASSERT_TRUE(TKript::shraniGeslo(a, u, "", p));
                const QString v = ini().readString("BAZA_" + a, u, "");
                // A length other than fifteen means the stored form was encoded: it must carry the
                // marker, and the raw value must be one that IniFile cannot hold.
                if (v.size() != 15) {
                    ++encoded;
                    EXPECT_TRUE(v.startsWith(TKript::kEncodedMarker)) << v.toStdString();
                    EXPECT_FALSE(IniFile::canHold(TKript::kriptiraj(a, u, p)));
                }
                EXPECT_EQ(TKript::vzemiGeslo(a, u), p.toUpper().left(15));
            }
    // Proves that the encoded branch was reached; ORCL, DARV and 1ECRET is one such combination.
    EXPECT_GT(encoded, 0);
}

TEST_P(KriptTest, ValuesWithCarriageReturnOrLeadingBlankRoundTrip)
{
    const QString raw = TKript::kriptiraj("ORCL", "DARV", "1ECRET");
    ASSERT_EQ(raw[0], u' ');
    ASSERT_EQ(raw[1], u'\r');
    ASSERT_TRUE(TKript::shraniGeslo("ORCL", "DARV", "", "1ECRET"));
    const QString stored = ini().readString("BAZA_ORCL", "DARV", "");
    EXPECT_TRUE(stored.startsWith(TKript::kEncodedMarker));
    EXPECT_EQ(TKript::fromStored(stored), raw);
    EXPECT_EQ(TKript::vzemiGeslo("ORCL", "DARV"), "1ECRET");
    // The settings file still has one line per key.
    EXPECT_EQ(bytes().count('\r'), bytes().count('\n'));
}

TEST_P(KriptTest, OldValuesWhoseTrailingBlankTheFileDroppedStillRead)
{
    // Written as the old programs wrote it: the raw value, trailing blank and all.
    QString raw;
    QString password;
    for (const QString candidate : {"PASS1", "TIGER", "SCOTT", "X", "DEMO"}) {
        raw = TKript::kriptiraj("ORCL", "DARV", candidate);
        // Looks for a password whose value ends in a blank. A trimmed length of 14 out of 15 means
        // that just this one blank went. The candidates are in upper case because they are
        // compared with vzemiGeslo's result.
        if (raw.endsWith(u' ') && IniFile::canHold(raw.trimmed()) && raw.trimmed().size() == 14) {
            password = candidate;
            break;
        }
    }
    ASSERT_FALSE(password.isEmpty());
    QFile f(iniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[BAZA_ORCL]\r\nDARV=" + tavo::platform::toAnsi(raw) + "\r\n");
    f.close();
    EXPECT_EQ(TKript::vzemiGeslo("ORCL", "DARV"), password);
}

TEST_P(KriptTest, HandEditedValuesReadWithoutFailing)
{
    QString raw;
    QString password;
    for (const QString candidate : {"manager", "change_on_install", "tiger", "x", "demo"}) {
        raw = TKript::kriptiraj("ORCL", "SYSTEM", candidate);
        // Needs a value that still fits on a line with five more characters behind it, since it is
        // written without encoding. Reading must ignore what follows the fifteenth character.
        if (IniFile::canHold(raw + "EXTRA")) {
            password = candidate.toUpper().left(15);
            break;
        }
    }
    ASSERT_FALSE(password.isEmpty());
    ASSERT_TRUE(ini().writeString("BAZA_ORCL", "SYSTEM", raw + "EXTRA"));
    EXPECT_EQ(TKript::vzemiGeslo("ORCL", "SYSTEM"), password);
    // For damaged values only the limit of fifteen characters and the absence of an exception are
    // required, not a certain text.
    for (const QString v : {"x", "{B64}not base64!", "{B64}AAAA", "clear text"}) {
        ASSERT_TRUE(ini().writeString("BAZA_ORCL", "SYSTEM", v));
        EXPECT_LE(TKript::vzemiGeslo("ORCL", "SYSTEM").size(), 15);
    }
}

TEST_P(KriptTest, DesRoundTripsWindows1250Text)
{
    const QString text = QStringLiteral("Geslo čšž 123 – ok");
    const QString enc = TKript::ADEncryptString(text, "Key12345");
    EXPECT_NE(enc, text);
    EXPECT_EQ(enc.size() % 4, 0);
    bool ok = false;
    EXPECT_EQ(TKript::ADDecryptString(enc, "Key12345", &ok), text);
    EXPECT_TRUE(ok);
    // The key is trimmed before its length is checked.
    EXPECT_EQ(TKript::ADDecryptString(enc, "  Key12345 ", &ok), text);
    EXPECT_EQ(TKript::ADEncryptString(text, " Key12345  "), enc);
}

TEST_P(KriptTest, DesIsPlainEcbDes)
{
    // The classic DES test vector: key 133457799BBCDFF1, block 0123456789ABCDEF.
    QString keyLatin;
    // Key characters are taken by their code, 0xF1 as U+00F1, while the block passes through the
    // Windows code page, so the two need different conversions here.
    for (char c : QByteArray::fromHex("133457799BBCDFF1"))
        keyLatin += QChar(quint8(c));
    const QString block = tavo::platform::fromAnsi(QByteArray::fromHex("0123456789ABCDEF"));
    const QByteArray enc = QByteArray::fromBase64(TKript::ADEncryptString(block, keyLatin).toLatin1());
    ASSERT_EQ(enc.size(), 16); // the block and one block of padding
    EXPECT_EQ(enc.left(8).toHex(), "85e813540f0ab405");
}

TEST_P(KriptTest, KeysOfAnotherLengthAreRefused)
{
    // The blanks around 1234567 do not count, so it has seven characters and not eleven.
    for (const QString key : {"Key1234", "Key123456", "", "  1234567  "}) {
        try {
            TKript::ADEncryptString("x", key);
            ADD_FAILURE() << "no exception for key " << key.toStdString();
        } catch (const EAbort &e) {
            EXPECT_EQ(e.message(), "TADSI encryption key must be 8 chars/bytes!");
        }
        // This text decodes to exactly eight bytes, one DES block, so the exception comes from the
        // key.
        EXPECT_THROW(TKript::ADDecryptString("AAAAAAAAAAA=", key), EAbort);
    }
}

TEST_P(KriptTest, TextThatDoesNotDecryptComesBackAsItWas)
{
    const QString wrongKeyText = TKript::ADEncryptString("password", "Other123");
    // These fail at different stages: some are not Base64, QUJD gives three bytes and so no whole
    // block, and QUJDREVGR0g= gives a whole block of eight that was not encrypted with this key.
    const QStringList values = {"manager", "abc=", "QUJD", "QUJDREVGR0g=", "not base64 at all!", "žžžžžžžž",
                                wrongKeyText};
    for (const QString &v : values) {
        // Starts as true so that the call has to clear it; ok is what tells a caller that the text
        // came back undecrypted.
        bool ok = true;
        EXPECT_EQ(TKript::ADDecryptString(v, "Key12345", &ok), v);
        EXPECT_FALSE(ok) << v.toStdString();
    }
}

TEST_P(KriptTest, EmptyTextDecryptsPerProgram)
{
    bool ok = false;
    // The workbench checks the key even when the text is empty; the other two accept empty text
    // whatever the key. Empty text counts as decrypted in all three.
    if (GetParam() == Program::Workbench) {
        EXPECT_THROW(TKript::ADDecryptString("", "short"), EAbort);
        EXPECT_EQ(TKript::ADDecryptString("", "Key12345", &ok), "");
    } else {
        EXPECT_EQ(TKript::ADDecryptString("", "short", &ok), "");
    }
    EXPECT_TRUE(ok);
}

INSTANTIATE_TEST_SUITE_P(Programs, KriptTest,
                         ::testing::Values(Program::Workbench, Program::Monitor, Program::Refresh),
                         [](const auto &info) {
                             // These end the test names, where GoogleTest accepts letters, digits
                             // and underscores.
                             switch (info.param) {
                             case Program::Workbench: return std::string("tavo_sql");
                             case Program::Monitor: return std::string("TAVO_MON");
                             case Program::Refresh: return std::string("TAVO_RFS");
                             }
                             return std::string();
                         });

} // namespace
