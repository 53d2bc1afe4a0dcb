// CLOB and BLOB values through TLOBLocator: a statement returns the column into a
// locator, the value is then written and read whole; LONG columns read whole.
#include "oracle/loblocator.h"
#include "tests/standin/dict/dict_fixture.h"

using namespace tavo;
using namespace tavo::test;

namespace {

// Gives the LOB tests a logged-on session and a new table with a CLOB, a BLOB and a LONG column.
// Queries and locators share that session, so a test sees its own uncommitted rows.
class Lobs : public DictTest {
protected:
    void SetUp() override
    {
        DictTest::SetUp();
        s = logon();
        exec(*s, "create table t_xml (id number primary key, typ varchar2(10), xml clob, pic blob, note long)");
    }
    // Inserts or updates row id with an empty LOB and returns its locator through the
    // statement's RETURNING ... INTO, as the XML import does.
    void fill(ora::TLOBLocator &lob, const QString &sql, int id)
    {
        // The variables are bound by name: the insert names :id before :typ and the update the
        // other way round, and both must work. Nothing is committed here, so the caller can write
        // through the locator before its own Commit.
        ora::TOracleQuery q;
        q.SetSession(s.get());
        q.SetSQL(sql);
        q.DeclareVariable(QStringLiteral("ID"), ora::otInteger);
        q.DeclareVariable(QStringLiteral("TYP"), ora::otString);
        q.DeclareVariable(QStringLiteral("LOB"), lob.LOBType());
        q.SetVariable(QStringLiteral("ID"), id);
        q.SetVariable(QStringLiteral("TYP"), QStringLiteral("XSD"));
        q.SetComplexVariable(QStringLiteral("LOB"), &lob);
        q.Execute();
    }
    std::unique_ptr<ora::TOracleSession> s;
};

// Builds exactly n UTF-16 units of XML-like lines; the last line may be cut short. The first line
// is 17 units but 20 bytes in UTF-8, since its three accented letters take two bytes each, so a
// mix-up of characters and bytes shows as a wrong length.
QString longText(int n)
{
    QString text;
    text.reserve(n);
    for (int i = 0; text.size() < n; ++i)
        text += QStringLiteral("<r n=\"%1\">čšž</r>\n").arg(i);
    text.truncate(n);
    return text;
}

TEST_F(Lobs, ClobWrittenAfterReturningIntoRoundTrips)
{
    const QString text = longText(100000);
    ora::TLOBLocator lob(s.get(), ora::otCLOB);
    EXPECT_FALSE(lob.IsAssigned());
    fill(lob, QStringLiteral("insert into t_xml (id, typ, xml) values (:id, :typ, empty_clob()) returning xml into :lob"), 1);
    ASSERT_TRUE(lob.IsAssigned());
    EXPECT_EQ(lob.Size(), 0);
    lob.SetAsString(text);
    s->Commit();
    EXPECT_EQ(lob.Size(), 100000);
    EXPECT_EQ(lob.AsString(), text);
    EXPECT_EQ(value(*s, "select length(xml) || ' ' || typ from t_xml where id = 1"), "100000 XSD");
    ora::TOracleQuery q;
    q.SetSession(s.get());
    q.SetSQL("select xml from t_xml where id = 1");
    q.Execute();
    EXPECT_EQ(q.FieldAsString(0), text);

    // Rewritten as the update does it: emptied, returned, written again.
    ora::TLOBLocator again(s.get(), ora::otCLOB);
    fill(again, QStringLiteral("update t_xml set typ = :typ, xml = empty_clob() where id = :id returning xml into :lob"), 1);
    again.SetAsString(QStringLiteral("<short/>"));
    again.SetAsString(QStringLiteral("<shorter/>")); // the locator follows its row
    s->Commit();
    EXPECT_EQ(value(*s, "select xml from t_xml where id = 1"), "<shorter/>");
    again.Free();
    EXPECT_FALSE(again.IsAssigned());
    // A freed locator points at no value, so reading it must raise an error instead of returning
    // empty text.
    EXPECT_NE(oraError([&] { again.AsString(); }).find("ORA-22275"), std::string::npos);
}

TEST_F(Lobs, BlobKeepsEveryByte)
{
    QByteArray bytes;
    // 70000 bytes run through the 256 byte values 273 times and then through 0 to 111. Zero bytes
    // occur, so the length has to be passed to Write.
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(i % 256));
    ora::TLOBLocator lob(s.get(), ora::otBLOB);
    fill(lob, QStringLiteral("insert into t_xml (id, typ, pic) values (:id, :typ, empty_blob()) returning pic into :lob"), 2);
    lob.Write(bytes.constData(), bytes.size());
    s->Commit();
    EXPECT_EQ(lob.Size(), bytes.size());
    EXPECT_EQ(lob.AsBytes(), bytes);
    EXPECT_EQ(value(*s, "select length(pic) from t_xml where id = 2"), "70000");
}

TEST_F(Lobs, LongColumnReadsWhole)
{
    const QString text = longText(100000);
    ora::TOracleQuery q;
    q.SetSession(s.get());
    q.SetSQL("insert into t_xml (id, note) values (3, :note)");
    // The text travels as a LONG bind, with no locator, and is read back in the same transaction.
    q.DeclareVariable(QStringLiteral("NOTE"), ora::otLong);
    q.SetVariable(QStringLiteral("NOTE"), text);
    q.Execute();
    q.SetSQL("select note from t_xml where id = 3");
    q.Execute();
    EXPECT_EQ(q.FieldAsString(0), text);
}

} // namespace
