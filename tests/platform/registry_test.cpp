/*
 * Takes a RegistryStore key from missing through written and read back to deleted, and checks the
 * permissions of the JSON file behind it in the fixture's Windows folder. A second test puts
 * unparsable text in that file and expects a write to fail without changing a byte.
 */
#include "platform/registry.h"

#include "tests/platform/scoped_env.h"

#include <QFile>

#include <sys/stat.h>

namespace tp = tavo::platform;

namespace {

class RegistryTest : public tavo::test::FoldersFixture
{
};

TEST_F(RegistryTest, ValuesByKeyPathIgnoringCase)
{
    tp::RegistryStore reg;
    EXPECT_EQ(tp::RegistryStore::defaultFile(), winDir() + "/registry.json");
    const QString key = "Software\\QTVVelkora\\Tavo_Sql\\LoginData";
    EXPECT_FALSE(reg.keyExists(key));
    EXPECT_FALSE(reg.readString(key, "Alias").has_value());

    ASSERT_TRUE(reg.writeString(key, "Alias", "ORCL"));
    // The line break and the trailing space must both survive the round trip through the file.
    ASSERT_TRUE(reg.writeString(key, "Password", "line1\r\nline2 "));
    ASSERT_TRUE(reg.writeInteger(key, "Count", 3));
    // A closing backslash is ignored along with case.
    EXPECT_TRUE(reg.keyExists("software\\qtvvelkora\\TAVO_SQL\\logindata\\"));
    EXPECT_EQ(reg.readString("SOFTWARE\\QTVVelkora\\Tavo_Sql\\LoginData", "alias"), QString("ORCL"));
    EXPECT_EQ(reg.readString(key, "Password"), QString("line1\r\nline2 "));
    EXPECT_EQ(reg.readInteger(key, "Count"), 3);
    // A string value read as an integer gives no value, not 0.
    EXPECT_FALSE(reg.readInteger(key, "Alias").has_value());
    EXPECT_EQ(reg.valueNames(key).size(), 3);

    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(tp::RegistryStore::defaultFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_TRUE(reg.deleteValue(key, "ALIAS"));
    EXPECT_FALSE(reg.valueExists(key, "Alias"));
    ASSERT_TRUE(reg.createKey(key + "\\Sub"));
    // Names the parent of LoginData, so the two checks below show that the whole subtree goes.
    ASSERT_TRUE(reg.deleteKey("Software\\QTVVelkora\\Tavo_Sql"));
    EXPECT_FALSE(reg.keyExists(key));
    EXPECT_FALSE(reg.keyExists(key + "\\Sub"));
}

TEST_F(RegistryTest, ADamagedStoreIsNotOverwritten)
{
    QFile f(tp::RegistryStore::defaultFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not json");
    f.close();
    tp::RegistryStore reg;
    EXPECT_FALSE(reg.writeString("K", "V", "x"));
    EXPECT_FALSE(reg.lastError().isEmpty());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not json"));
}

} // namespace
