// The comparison of two structure scripts, called directly: the entries a
// reference and a current script give, line breaks, the list's limit and
// texts that are not scripts at all.
#include "workbench/schema/cmpstrucompare.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tavo::test {
namespace {

using workbench::compareStructures;
using workbench::TStruCompare;

// Both texts go into compareStructures as arguments and come back inside the entries, so the
// expected strings below spell them out and must change together with these two.
const QString kMissing = QStringLiteral("DOES NOT EXISTS");
const QString kNotEqual = QStringLiteral("NOT EQUAL");

// Ends the last line with br as well, so an object's body has a break after its final line. The
// lengths a procedure entry reports count those breaks.
QString script(const QStringList &lines, const QString &br = QStringLiteral("\r\n"))
{
    return lines.join(br) + br;
}

// One line per entry, as type|name|text. A CR LF inside a text becomes the two characters \n,
// which keeps it apart from the real line feed between entries.
std::string entries(const TStruCompare &r)
{
    QStringList out;
    for (const auto &e : r.entries)
        out << e.type + u'|' + e.name + u'|' + QString(e.text).replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    return out.join(u'\n').toStdString();
}

// Column names that no other line of the table contains (the search for a
// changed line looks for its first word anywhere in the current body).
const QStringList kReference = {
    "###PROCEDURE#P1#", "procedure p1 is", "begin", "  null;", "end;",
    "###TABLE#T1#", "A NUMBER(8,2) NOT NULL", "NAME VARCHAR2(10)", "QTY NUMBER", "WHEN DATE", "#CON", "PK_T1 P A",
    "SYS_C001 C A IS NOT NULL", "#IND", "PK_T1 A UNIQUE", "T1_NAME NAME",
    "###TABLE#T2#", "X NUMBER", "###INDEX#T1_NAME#", "T1 NAME", "###END##"};

// One row of the table: current is compared with kReference, and expected is the result in the
// form entries() gives. An empty expected means that no difference is reported.
struct Case
{
    const char *what;
    QStringList current;
    const char *expected;
};

TEST(StructureCompare, CasesAgainstOneReference)
{
    const QStringList same = kReference;
    // Edits a copy of the reference, one pair after the other. A null second text removes the
    // line, and a second text holding CR LF inserts further lines, since script() joins with the
    // same break. The first text must equal a whole line of the list: indexOf gives -1 otherwise,
    // which is no valid index.
    auto with = [](std::initializer_list<std::pair<const char *, const char *>> edits, QStringList l = kReference) {
        for (const auto &[from, to] : edits) {
            const int i = int(l.indexOf(QString::fromUtf8(from)));
            if (to)
                l[i] = QString::fromUtf8(to);
            else
                l.removeAt(i);
        }
        return l;
    };
    // The comparison is one-sided: what the reference has and the current script lacks is
    // reported, additions are not. A procedure is reported by its length in characters, breaks
    // included: (15+2)+(5+2)+(7+2)+(4+2) = 39 for the reference, and 41 once "  null;" with 7
    // characters becomes "  x := 1;" with 9. Index and constraint lines of a table carry the
    // prefixes IDX: and CNS:.
    const Case cases[] = {
        {"same", same, ""},
        {"a dropped table", with({{"###TABLE#T2#", nullptr}, {"X NUMBER", nullptr}}), "TABLE|T2|DOES NOT EXISTS"},
        {"a changed column", with({{"NAME VARCHAR2(10)", "NAME VARCHAR2(20)"}}),
         "TABLE|T1|NAME VARCHAR2(10)  -->  NAME VARCHAR2(20)"},
        {"two dropped columns", with({{"QTY NUMBER", nullptr}, {"WHEN DATE", nullptr}}),
         "TABLE|T1|QTY  DOES NOT EXISTS\\nWHEN  DOES NOT EXISTS"},
        {"a changed index", with({{"T1_NAME NAME", "T1_NAME A"}}), "TABLE|T1|IDX:T1_NAME NAME  -->  T1_NAME A"},
        {"a changed constraint", with({{"PK_T1 P A", "PK_T1 P NAME"}}), "TABLE|T1|CNS:PK_T1 P A  -->  PK_T1 P NAME"},
        {"a changed procedure", with({{"  null;", "  x := 1;"}}), "PROCEDURE|P1|NOT EQUAL 39  41"},
        {"an added column and object",
         with({{"WHEN DATE", "WHEN DATE\r\nD NUMBER"}, {"###END##", "###TABLE#T3#\r\nQ NUMBER\r\n###END##"}}), ""},
        {"a key index without UNIQUE, a system name changed",
         with({{"PK_T1 A UNIQUE", "PK_T1 A"}, {"SYS_C001 C A IS NOT NULL", "SYS_C777 C A IS NOT NULL"}}), ""},
        {"a changed index object", with({{"T1 NAME", "T1 NAME,A"}}), "INDEX|T1_NAME|T1 NAME\\n  -->  T1 NAME,A\\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(entries(compareStructures(script(kReference), script(c.current), kMissing, kNotEqual)), c.expected)
            << c.what;
}

TEST(StructureCompare, LineBreaksOfTheReference)
{
    // The column loses its precision here, so one changed line is expected whichever break is
    // used.
    const QStringList current = {"###TABLE#T#", "A NUMBER", "B DATE", "###END##"};
    const QStringList reference = {"###TABLE#T#", "A NUMBER(3)", "B DATE", "###END##"};
    const std::string expected = "TABLE|T|A NUMBER(3)  -->  A NUMBER";
    // CR alone: cut at CR; then a CR LF comparison is cut at CR LF again.
    EXPECT_EQ(entries(compareStructures(script(reference, "\r"), script(current, "\r"), kMissing, kNotEqual)), expected);
    // Has to follow the CR comparison: it shows that the break found for one pair of scripts does
    // not stick for the next.
    EXPECT_EQ(entries(compareStructures(script(reference), script(current), kMissing, kNotEqual)), expected);
}

TEST(StructureCompare, AtMostFiveHundredEntries)
{
    QStringList reference;
    // One table more than the list holds, all of them absent from the current script, so each
    // would give an entry.
    for (int i = 1; i <= 501; ++i)
        reference << QString("###TABLE#T%1#").arg(i) << "A NUMBER";
    reference << "###END##";
    const TStruCompare r = compareStructures(script(reference), script({"###END##"}), kMissing, kNotEqual);
    EXPECT_TRUE(r.tooMany);
    // Stops the test here if the size is wrong, because last() must not be called on an empty
    // list.
    ASSERT_EQ(r.entries.size(), 500);
    // Entries keep the order of the reference, so the one left out is T501.
    EXPECT_EQ(r.entries.last().name, "T500");
    // Takes out the header alone. The column line under it then belongs to T500, which leaves 500
    // missing objects: exactly the limit, and that is not yet too many.
    reference.removeAt(reference.indexOf("###TABLE#T501#"));
    EXPECT_FALSE(compareStructures(script(reference), script({"###END##"}), kMissing, kNotEqual).tooMany);
}

TEST(StructureCompare, TextsThatAreNotScripts)
{
    const QString current = script({"###TABLE#T#", "A NUMBER", "###END##"});
    // Here the reference varies and the current script stays the same. The header without a break
    // is passed as it is, because script() would add one.
    const struct
    {
        const char *what;
        QString reference;
        const char *expected;
    } cases[] = {
        {"no header", script({"TABLE T", "A NUMBER"}), ""},
        {"a header without a line break", "###TABLE#U#", "TABLE|U|DOES NOT EXISTS"},
        // Whatever they give, the walk ends.
        {"stray # lines", script({"#", "##", "###", "#X#", "###TABLE#T#", "A NUMBER", "#"}),
         "||NOT EQUAL 4  10\n||NOT EQUAL 5  10\nTABLE|T| DOES NOT EXISTS"},
        {"empty", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(entries(compareStructures(c.reference, current, kMissing, kNotEqual)), c.expected) << c.what;
}

} // namespace
} // namespace tavo::test
