// The routines the group-type transfers share: the group list, the date
// forms, blank fill and the ten exchange files with their templates.
#include "refresh/dbf/xbase1.h"
#include "refresh/groups/grupe.h"
#include "tests/refresh/rfs_fixture.h"

#include <QDir>
#include <QFile>

namespace tavo::test {
namespace {

using refresh::tipGrupaStr;

// One parser case: lines is the input, entries and codeList are what razcleniGrupe must hand back.
// The expected count has no field of its own, as the test takes it from entries.
struct ListCase
{
    const char *name;
    QStringList lines;
    QString codeList;
    QList<tipGrupaStr> entries;
};

// Turns the entries into one text so that a mismatch prints readably: {"G01", true, "A10,B20,"}
// becomes "G01+S[A10,B20,]", with the closing comma of the activities still visible.
QString show(const std::vector<tipGrupaStr> &v)
{
    QStringList out;
    for (const auto &e : v)
        out << e.grupa + (e.storitve ? "+S" : "") + "[" + e.aktivnosti + "]";
    return out.join(" ");
}

QString show(const QList<tipGrupaStr> &v)
{
    return show(std::vector<tipGrupaStr>(v.begin(), v.end()));
}

TEST(RfsGrupeList, ParsesTheGrammar)
{
    // Codes and activities are lists in which a comma also follows the last item. In the second
    // case the code ends at the blank ("G02 x" gives G02), and X99 after POLJA is not taken as an
    // activity of H01.
    const ListCase cases[] = {
        {"empty", {}, "", {}},
        {"entries, services, activities, POLJA",
         {"###", " G01 STORITVE ", "A10", "", "B20", "###", "H01", "POLJA", "X99", "###", "G02 x", "C1"},
         "G01,H01,G02,",
         {{"G01", true, "A10,B20,"}, {"H01", false, ""}, {"G02", false, "C1,"}}},
        {"first line without ###", {"G05 STORITVE", "###", "G06"}, "G05,G06,", {{"G05", true, ""}, {"G06", false, ""}}},
        {"header glued to STORITVE", {"###", "G01STORITVE"}, "G01STORITVE,", {{"G01STORITVE", true, ""}}},
        {"last entry without code dropped", {"###", "G01", "###", ""}, "G01,", {{"G01", false, ""}}},
        {"lower-case storitve is no mark", {"###", "G01 storitve"}, "G01,", {{"G01", false, ""}}},
    };
    for (const ListCase &c : cases) {
        // The outputs start with stale values, so the empty case passes only if the parser itself
        // clears the vector, the code list and the count.
        std::vector<tipGrupaStr> entries{{"OLD", true, "X,"}};
        QString codes = "old";
        int count = -1;
        refresh::razcleniGrupe(c.lines, entries, refresh::kMaxGrup, codes, count);
        EXPECT_EQ(show(entries), show(c.entries)) << c.name;
        EXPECT_EQ(codes, c.codeList) << c.name;
        EXPECT_EQ(count, int(c.entries.size())) << c.name;
    }
}

TEST(RfsGrupeList, RefusesMoreThanTheLimit)
{
    QStringList lines;
    // Two lines per entry: 200 lines make 100 entries, one more than the 99 accepted at the end of
    // this test.
    for (int i = 1; i <= 100; ++i)
        lines << "###" << QString("G%1").arg(i);
    std::vector<tipGrupaStr> entries;
    QString codes;
    int count = 0;
    try {
        refresh::razcleniGrupe(lines, entries, refresh::kMaxGrup, codes, count);
        ADD_FAILURE() << "a list of 100 entries was taken";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("99")) << e.what();
    }
    // A refused list must not leave the first 99 entries behind for a caller that catches the
    // exception.
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(count, 0);
    // Takes off "G100" and the "###" before it, which leaves exactly 99 entries, the highest count
    // allowed.
    lines.removeLast();
    lines.removeLast();
    refresh::razcleniGrupe(lines, entries, refresh::kMaxGrup, codes, count);
    EXPECT_EQ(count, 99);
}

TEST(RfsGrupeList, CodesMatchAsWholeItems)
{
    // "B" does occur inside "AB,C,", so a plain substring search would wrongly find it; the
    // comparison has to respect the commas.
    EXPECT_FALSE(refresh::vSeznamu("AB,C,", "B"));
    EXPECT_TRUE(refresh::vSeznamu("AB,C,", "C"));
    EXPECT_FALSE(refresh::grupaDopusca({"G", false, "A10,"}, "A1"));
    EXPECT_TRUE(refresh::grupaDopusca({"G", false, "A10,"}, "A10"));
    // An entry without activities restricts nothing: an empty list admits any activity instead of
    // none.
    EXPECT_TRUE(refresh::grupaDopusca({"G", false, ""}, "A1"));
}

TEST(RfsGrupeDates, ExchangeFormAndComparisonKey)
{
    // The time is dropped when it is exactly midnight; one second later it stays. A date with no
    // time and the same date at midnight therefore give the same eight digits.
    const struct
    {
        const char *in, *dbf;
    } toDbf[] = {
        {"12.03.2015 14:05:00", "12032015 14:05:00"},
        {"12.03.2015 00:00:00", "12032015"},
        {"12.03.2015 00:00:01", "12032015 00:00:01"},
        {"12.03.2015", "12032015"},
        {"", ""},
    };
    for (const auto &c : toDbf)
        EXPECT_EQ(refresh::datumZaDBF(c.in), c.dbf) << c.in;

    // Both the dotted and the eight-digit form must give the same key, since a file date is
    // compared with a database date. With the year first, plain text order is date order; an empty
    // date leaves just the two dots.
    const struct
    {
        const char *in, *key;
    } keys[] = {
        {"12.03.2015 14:05:00", "2015.03.12 14:05:00"},
        {"12032015 14:05:00", "2015.03.12 14:05:00"},
        {"12.03.2015 00:00:00", "2015.03.12"},
        {"12032015", "2015.03.12"},
        {"12.03.2015", "2015.03.12"},
        {"", ".."},
    };
    for (const auto &c : keys)
        EXPECT_EQ(refresh::datumZaPrimerjavo(c.in), c.key) << c.in;
    // Keys order as the dates do, an empty date first.
    EXPECT_LT(refresh::datumZaPrimerjavo(""), refresh::datumZaPrimerjavo("01011900"));
    EXPECT_LT(refresh::datumZaPrimerjavo("31122014 23:59:59"), refresh::datumZaPrimerjavo("01012015"));
    // The key without a time is the beginning of the key with one, and the shorter text sorts
    // first, so midnight comes before one second past it.
    EXPECT_LT(refresh::datumZaPrimerjavo("12032015"), refresh::datumZaPrimerjavo("12.03.2015 00:00:01"));
}

TEST(RfsGrupeTexts, BlankFillAndZero)
{
    // The width is a minimum: "AB" gets three blanks to reach 5, while the six characters of
    // "ABCDEF" are not cut.
    EXPECT_EQ(refresh::dopolniPresledke("AB", 5), "AB   ");
    EXPECT_EQ(refresh::dopolniPresledke("ABCDEF", 5), "ABCDEF");
    EXPECT_EQ(refresh::nicCePrazno(""), "0");
    EXPECT_EQ(refresh::nicCePrazno("12"), "12");
}

class RfsGrupeFiles : public RfsTest
{
protected:
    // QFile::copy does not overwrite, so this works once per save directory. A failed ASSERT
    // leaves this helper but not the test that called it.
    void copyTemplates()
    {
        ASSERT_TRUE(QDir().mkpath(save()));
        for (const auto &d : refresh::grupneDatoteke())
            ASSERT_TRUE(QFile::copy(QString(TAVO_RFS_PREDLOGE) + "/" + d.ime, save() + d.ime)) << d.ime;
    }
};

TEST_F(RfsGrupeFiles, TemplatesHoldTheListedFields)
{
    copyTemplates();
    // The width follows the date form a file carries: eight digits, a blank and eight characters
    // of time make 17; the two dots of the other form make 19.
    const struct
    {
        const char *file;
        int datumipl;
    } widths[] = {{"xgk61grp.dbf", 17}, {"xgo61grp.dbf", 19}, {"xgk62nhh.dbf", 17}};
    for (const auto &w : widths) {
        dbf::TXBase e;
        e.setFilename(save() + w.file);
        e.Open();
        EXPECT_EQ(e.RecordCount(), 0u);
        EXPECT_EQ(e.GetFieldSize(e.GetFieldNumberFromName("DATUMIPL")), w.datumipl) << w.file;
        EXPECT_EQ(e.GetFieldName(1), "POPRAVI") << w.file;
    }
}

TEST_F(RfsGrupeFiles, MissingTemplateLeavesTheOthersUntouched)
{
    copyTemplates();
    auto fm = makeForm();
    fm->currSaveDir = save();
    ASSERT_TRUE(refresh::odpriGrupeDBF(*fm, true));
    // This row is the witness: if the second opening emptied files before finding that one is
    // missing, G01 would be gone when the file is read back below.
    fm->taDBF.AppendBlank();
    fm->taDBF.PutFieldByName("CODE_061", "G01");
    fm->taDBF.Post();
    fm->taDBF.Close();
    ASSERT_TRUE(QFile::remove(save() + "xgk62nhh.dbf"));
    try {
        refresh::odpriGrupeDBF(*fm, true);
        ADD_FAILURE() << "opened without xgk62nhh.dbf";
    } catch (const dbf::EXBaseException &e) {
        EXPECT_TRUE(e.message().contains("ERROR:60")) << e.message().toStdString();
    }
    // The table holds pointers to the form's engine members. All are closed here, whatever state
    // the failed opening left them in, before another engine reads the file.
    for (const auto &d : refresh::grupneDatoteke())
        (fm.get()->*d.engine).Close();
    dbf::TXBase e;
    e.setFilename(save() + "xgk61grp.dbf");
    e.Open();
    ASSERT_EQ(e.RecordCount(), 1u);
    e.GotoBOF();
    EXPECT_EQ(e.GetFieldByName("CODE_061"), "G01");
}

} // namespace
} // namespace tavo::test
