// TAVO_RFS's fixed-group exports against the stand-in: the exchange files of
// the four groups read back with the DBF engine and compared with the source
// rows, the filters, the page counters, the long XML texts of the analysis
// definitions and a table that lacks a column.
#include "refresh/dbf/longtextstore.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/exports/exportfixed.h"
#include "standin_database.h"
#include "tests/refresh/rfs_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <libpq-fe.h>

namespace tavo::test {
namespace {

using refresh::TfmRFS;
using refresh::TPripravaFiksnihStrani;
using Rows = QList<QStringList>;

// A test sets the filter boxes of the form, clicks one of its four export buttons and reads the
// resulting DBF files back with the DBF engine. The expected rows are either written out in the
// test or fetched by super() over a separate libpq connection, so that an error in the form's own
// database access cannot hide itself. Messages shown to the operator collect in the inherited
// messages list; an empty list is the sign of a clean export. GoogleTest builds a new fixture
// object per test, so db, fm and the widgets' settings do not carry over from one test to the
// next.
class ExportDbTest : public RfsTest
{
protected:
    // An assertion that fails here ends SetUp, and GoogleTest then skips the test body, so a test
    // may use fm without checking it. The save folder is made first because an export does not
    // create it; a test below relies on that too.
    void SetUp() override
    {
        RfsTest::SetUp();
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(QDir().mkpath(saveDir()));
        fm = makeForm();
        fm->p_prvicNaFormi = false;
        // The form is brought into the logged-on state by hand: session, user, save folder and
        // menus are set here directly, with no login dialog in between. Leaving one out would give
        // the tests a form that is only half logged on.
        fm->osOracle.LogOn("DARV", StandinDatabase::password("DARV"), db.alias());
        fm->currUser = "DARV";
        // The form puts file names straight after currSaveDir, so the slash belongs to the value.
        // saveDir() itself has none, which is why readDbf() and fileBytes() add their own.
        fm->currSaveDir = saveDir() + "/";
        fm->omogociMenije(true);
    }
    void TearDown() override
    {
        fm.reset();
        RfsTest::TearDown();
    }

    QString saveDir() const { return home() + "/rfs"; }

    // Rows of a superuser query as text (NULL as empty); fails the test on an error.
    Rows super(const QString &sql)
    {
        // The connection is declared before the result, so the result is cleared first when both
        // leave scope. No separate check of the connection is needed: PQexec on a failed one gives
        // no usable result, and the status test below then reports it.
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(db.superConninfo().c_str()), &PQfinish);
        // PQexec accepts several statements separated by semicolons, runs them as one transaction
        // unless they say otherwise, and returns the result of the last. The long XML test relies
        // on this to insert two rows in one call.
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
        const auto st = PQresultStatus(r.get());
        // This has to be EXPECT and not ASSERT, because ASSERT returns without a value and this
        // function returns rows. After a failure the caller gets an empty list.
        EXPECT_TRUE(st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) << PQresultErrorMessage(r.get()) << sql.toStdString();
        Rows rows;
        // Statements without a result set, such as INSERT or ALTER TABLE, end here with an empty
        // list and no failure.
        if (st != PGRES_TUPLES_OK)
            return rows;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            QStringList row;
            for (int j = 0; j < PQnfields(r.get()); ++j)
                row << QString::fromUtf8(PQgetvalue(r.get(), i, j));
            rows << row;
        }
        return rows;
    }

    // The given fields of every record of an exchange file, in file order.
    Rows readDbf(const QString &table, const QStringList &fields)
    {
        // The engine is opened on the finished file under its full name. An export must therefore
        // have closed the file, and a file that was not created makes the test fail here instead
        // of passing as empty.
        dbf::TXBase x;
        x.setFilename(saveDir() + "/" + table + ".DBF");
        x.Open();
        Rows rows;
        // Record numbers start at 1 and run up to and including RecordCount(). For a file without
        // records the loop does not run and the result is an empty list.
        for (quint32 r = 1; r <= x.RecordCount(); ++r) {
            x.GotoRecord(r);
            QStringList row;
            for (const QString &f : fields)
                row << x.GetFieldByName(f);
            rows << row;
        }
        x.Close();
        return rows;
    }

    // The raw bytes bypass the engine's decoding. A code page error made in the same way by writer
    // and reader would cancel out in readDbf() but shows here.
    QByteArray fileBytes(const QString &table)
    {
        QFile f(saveDir() + "/" + table + ".DBF");
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << table.toStdString();
        return f.readAll();
    }

    // SQL giving a DATE column as the program writes it: the time only when
    // it is not midnight.
    static QString dateText(const QString &column)
    {
        // The pattern is anchored at the end, so just a trailing midnight goes: 16.03.2023
        // 00:00:00 becomes 16.03.2023, while 01.06.2023 08:00:00 stays whole. A NULL date stays
        // NULL and reaches the caller of super() as an empty text.
        return QStringLiteral("regexp_replace(to_char(%1, 'DD.MM.YYYY HH24:MI:SS'), ' 00:00:00$', '')").arg(column);
    }

    // Members are destroyed in reverse order, so db has to stay above fm: the form with its open
    // session then goes before the database it is connected to.
    StandinDatabase db;
    std::unique_ptr<TfmRFS> fm;
};

// --- SKS ---

TEST_F(ExportDbTest, SksFilesHoldTheSourceRowsInWindows1250)
{
    // The page is left at its defaults, which export the active heads of type S with their values.
    // Since messages is asserted empty first, a failed export is reported by its own text and not
    // by a long row comparison.
    fm->btPripravaSKS->click();
    ASSERT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    // The order of these names has to match the column order of the query below, because rows are
    // compared by position. The leading '*' stands for POPRAVI, which the export fills itself and
    // no source column supplies.
    const QStringList headFields{"POPRAVI", "SIFRA000", "DOL__000", "DESC_000", "PROD1000", "PROD2000", "PROD3000", "PROD4000"};
    const Rows heads = super("SELECT '*', sifra000, coalesce(dol__000::text, ''), coalesce(desc_000, ''), "
                             "coalesce(prod1000, ''), coalesce(prod2000, ''), coalesce(prod3000, ''), coalesce(prod4000, '') "
                             "FROM darv.ka000hed WHERE stat_000 = '1' AND type_000 = 'S' ORDER BY sifra000");
    // The fixed count guards the comparison that follows: if the test data were missing, two empty
    // lists would compare as equal.
    ASSERT_EQ(heads.size(), 5);
    EXPECT_EQ(readDbf("KA000HED", headFields), heads);
    // Columns the export does not carry stay blank.
    EXPECT_EQ(readDbf("KA000HED", {"TYPE_000", "STAT_000", "DATUMIPL", "USER_IPL"}),
              Rows(5, QStringList{"", "", "", ""}));

    // The subquery repeats the rule for heads, so a value whose head is inactive or of another
    // type is not expected, even if the value itself is active.
    const Rows values = super("SELECT '*', sifra000, kljuc000, coalesce(opis_000, ''), coalesce(opis1000, '') "
                              "FROM darv.kg000ss0 WHERE stat_000 = '1' AND sifra000 IN "
                              "(SELECT sifra000 FROM darv.ka000hed WHERE type_000 = 'S' AND stat_000 = '1') "
                              "ORDER BY sifra000, kljuc000");
    ASSERT_EQ(values.size(), 11);
    EXPECT_EQ(readDbf("KG000SS0", {"POPRAVI", "SIFRA000", "KLJUC000", "OPIS_000", "OPIS1000"}), values);
    EXPECT_EQ(fm->edGlav->text(), "5");
    EXPECT_EQ(fm->edVred->text(), "11");

    // Slovenian letters as Windows-1250 bytes: "Čakalne" and "Österreich".
    EXPECT_TRUE(fileBytes("KA000HED").contains(QByteArray("\xC8" "akalne vrste")));
    // A hex escape runs on as long as hex digits follow. Here the letter s ends it, whereas the
    // literal above must be split after \xC8, since the a of "akalne" would be read as part of the
    // number.
    EXPECT_TRUE(fileBytes("KG000SS0").contains(QByteArray("Republik \xD6sterreich")));
    // An export disables its controls while it works; both have to be usable again once it is
    // done.
    EXPECT_TRUE(fm->btPripravaSKS->isEnabled());
    EXPECT_TRUE(fm->mmPriprava->menuAction()->isEnabled());
}

// One form serves all the cases in turn, so each case sets both the filter and the replication
// flag. Leaving one unset would carry over the previous case's value.
TEST_F(ExportDbTest, SksFilterAndReplicationNarrowHeadsAndValues)
{
    struct Case
    {
        QString filter;
        bool replikacija;
        QStringList heads;
        int values;
    };
    // The value counts follow from the heads: Z01 and G34 have three values each, P10 and Z02 two
    // each and X01 one, together 11. Leaving out X01 gives 10, and Z01 with G34 gives 6. In the
    // long list the twenty patterns of six characters take 120 characters, so G34 lies past the
    // 100 that count. An empty filter, or one of just a comma, selects nothing.
    const Case cases[] = {
        {"%", false, {"G34", "P10", "X01", "Z01", "Z02"}, 11},
        {"Z%,P1%,G34", false, {"G34", "P10", "Z01", "Z02"}, 10},
        {" Z01 , G3% ", false, {"G34", "Z01"}, 6},
        {"", false, {}, 0},
        {",", false, {}, 0},
        // Only 100 characters after a "," count; a list cut inside a pattern ends there.
        {"Z01," + QString("XXXX%,").repeated(20) + "G34", false, {"Z01"}, 3},
        // Replication: heads of every type, values of system lists only.
        {"%", true, {"G34", "P10", "P11", "X01", "Z01", "Z02"}, 11},
        {"P1%", true, {"P10", "P11"}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.toStdString() + (c.replikacija ? " repl" : ""));
        fm->edFilterSKS->setText(c.filter);
        fm->p_replikacija = c.replikacija;
        fm->btPripravaSKS->click();
        QStringList heads;
        // Each click replaces the exchange files, so this reads the rows of the current case
        // alone.
        for (const QStringList &r : readDbf("KA000HED", {"SIFRA000"}))
            heads << r[0];
        EXPECT_EQ(heads, c.heads);
        EXPECT_EQ(readDbf("KG000SS0", {"SIFRA000"}).size(), c.values);
        // With no rows these counters show "0". The counter for forms on the OBR page behaves
        // differently and stays empty.
        EXPECT_EQ(fm->edGlav->text(), QString::number(c.heads.size()));
        EXPECT_EQ(fm->edVred->text(), QString::number(c.values));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

// A filter pattern is a bound value, not SQL text.
TEST_F(ExportDbTest, SksPatternIsNotSql)
{
    // Pasted into a quoted LIKE text, this would close the quote and add a condition that is true
    // for every row, so all the heads would be exported. As a bound value it is an odd pattern
    // that no code matches, hence the zero rows expected below.
    fm->edFilterSKS->setText("x' or '1'='1");
    fm->btPripravaSKS->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(readDbf("KA000HED", {"SIFRA000"}).size(), 0);
}

// --- OBR ---

TEST_F(ExportDbTest, ObrFilesGroupFieldsAndTextsUnderTheirForms)
{
    // Three files come out of one click: the forms, their fields and their texts. The detail
    // queries below accept a row only if its form is active too, since a field may still be active
    // under a form that is not.
    fm->btPripraviObr->click();
    ASSERT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    const Rows forms = super("SELECT '*', sifra900::text, coalesce(desc_900, ''), coalesce(left_900::text, ''), "
                             "coalesce(top_900::text, ''), coalesce(relx_900::text, ''), coalesce(rely_900::text, ''), "
                             "coalesce(sifrax03::text, ''), coalesce(code_900, ''), coalesce(class900, ''), "
                             "coalesce(name_900, ''), coalesce(activ900, ''), coalesce(name2900, ''), coalesce(param900, '') "
                             "FROM darv.ka900rep WHERE stat_900 = '1' ORDER BY sifra900");
    ASSERT_EQ(forms.size(), 4);
    EXPECT_EQ(readDbf("KA900REP", {"POPRAVI", "SIFRA900", "DESC_900", "LEFT_900", "TOP_900", "RELX_900", "RELY_900",
                                   "SIFRAX03", "CODE_900", "CLASS900", "NAME_900", "ACTIV900", "NAME2900", "PARAM900"}),
              forms);

    // The EXISTS condition ties each field to an active form. The order is form first and field
    // second, which is also the file order, because the fields of a form are written together.
    const Rows fields = super("SELECT '*', sifra900::text, sifra901::text, coalesce(type_901, ''), "
                              "coalesce(axisx901::text, ''), coalesce(axisy901::text, ''), coalesce(leng_901::text, ''), "
                              "coalesce(pict_901, ''), coalesce(font_901, ''), coalesce(cond_901, ''), "
                              "coalesce(ordin901::text, ''), coalesce(deflt901, ''), coalesce(info901, ''), "
                              "coalesce(desc_901, ''), coalesce(ratid901, '') FROM darv.ka901rat r WHERE stat_901 = '1' "
                              "AND EXISTS (SELECT FROM darv.ka900rep f WHERE f.sifra900 = r.sifra900 AND stat_900 = '1') "
                              "ORDER BY sifra900, sifra901");
    ASSERT_EQ(fields.size(), 5);
    EXPECT_EQ(readDbf("KA901RAT", {"POPRAVI", "SIFRA900", "SIFRA901", "TYPE_901", "AXISX901", "AXISY901", "LENG_901",
                                   "PICT_901", "FONT_901", "COND_901", "ORDIN901", "DEFLT901", "INFO901", "DESC_901",
                                   "RATID901"}),
              fields);

    const Rows texts = super("SELECT '*', sifra900::text, sifra902::text, coalesce(desc_902, ''), coalesce(init_902, ''), "
                             "coalesce(left_902::text, ''), coalesce(top__902::text, ''), coalesce(relx_902::text, ''), "
                             "coalesce(rely_902::text, '') FROM darv.ka902rpr t WHERE stat_902 = '1' "
                             "AND EXISTS (SELECT FROM darv.ka900rep f WHERE f.sifra900 = t.sifra900 AND stat_900 = '1') "
                             "ORDER BY sifra900, sifra902");
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(readDbf("KA902RPR", {"POPRAVI", "SIFRA900", "SIFRA902", "DESC_902", "INIT_902", "LEFT_902", "TOP__902",
                                   "RELX_902", "RELY_902"}),
              texts);
    // Form texts carry no date or user.
    EXPECT_EQ(readDbf("KA902RPR", {"DATUMIPL", "USER_IPL"}), Rows(3, QStringList{"", ""}));

    EXPECT_EQ(fm->ed900PrObr->text(), "4");
    EXPECT_EQ(fm->ed901PrObr->text(), "5");
    EXPECT_EQ(fm->ed902PrObr->text(), "3");
    // This checks the raw byte for the letter Č in the third file as well, since the comparison
    // above runs through the engine's own decoding.
    EXPECT_TRUE(fileBytes("KA902RPR").contains(QByteArray("SPECIALISTI\xC8NI PREGLED")));
}

TEST_F(ExportDbTest, ObrFilterOfFormNumbers)
{
    struct Case
    {
        QString filter;
        QStringList forms;
        int fields, texts;
    };
    // An empty filter means all forms here, unlike on the SKS page, where it selects nothing. Form
    // 44 has neither fields nor texts, so the one field and one text of the third case belong to
    // form 41, and the other four fields and two texts to forms 40 and 42.
    const Case cases[] = {
        {"%", {"40", "41", "42", "44"}, 5, 3},
        {"", {"40", "41", "42", "44"}, 5, 3},
        {" 41 , 44", {"41", "44"}, 1, 1},
        {"43", {}, 0, 0},  // inactive
        {"44", {"44"}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        fm->edFilterObr->setText(c.filter);
        fm->btPripraviObr->click();
        QStringList forms;
        for (const QStringList &r : readDbf("KA900REP", {"SIFRA900"}))
            forms << r[0];
        EXPECT_EQ(forms, c.forms);
        EXPECT_EQ(readDbf("KA901RAT", {"SIFRA900"}).size(), c.fields);
        EXPECT_EQ(readDbf("KA902RPR", {"SIFRA900"}).size(), c.texts);
        // When no form is found the counter box is left empty and does not show "0".
        EXPECT_EQ(fm->ed900PrObr->text(), c.forms.isEmpty() ? QString() : QString::number(c.forms.size()));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

// The list is checked as a whole before rows are read: 40 is a valid form in the first two
// filters, yet its row must not appear. A blank inside a number is refused, while blanks around an
// item are accepted, as the previous test shows.
TEST_F(ExportDbTest, ObrFilterItemThatIsNoNumberStopsBeforeAnyRow)
{
    for (const QString filter : {"40,x", "40,,41", "4 0"}) {
        SCOPED_TRACE(filter.toStdString());
        messages.clear();
        fm->edFilterObr->setText(filter);
        fm->btPripraviObr->click();
        // This is an ASSERT because the next line indexes the list. The list is cleared in each
        // round, so the count covers one click.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Filter: '")) << messages[0].toStdString();
        // KA900REP exists at this point but holds no records, so the filter is refused after the
        // file has been created. The PARAM group differs: there a refused condition leaves no file
        // at all.
        EXPECT_EQ(readDbf("KA900REP", {"SIFRA900"}).size(), 0);
        EXPECT_TRUE(fm->btPripraviObr->isEnabled());
    }
}

// --- PARAM ---

TEST_F(ExportDbTest, ParamFilesHoldDefinitionsValuesAndExtensions)
{
    // One click writes definitions, their values and the extensions of those values. The rows are
    // linked by SIFRA007 between the first two files and by SIFRA107 between the last two.
    fm->btPripravaPar->click();
    ASSERT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    const Rows defs = super("SELECT '*', attr_007, sifra007::text, coalesce(app__007, ''), coalesce(class007, ''), "
                            "coalesce(desc_007, ''), coalesce(depen007, ''), coalesce(pcode007, ''), coalesce(descl007, ''), "
                            + dateText("datumipl") + ", coalesce(user_ipl, '') "
                            "FROM darv.ka007par WHERE stat_007 = '1' ORDER BY sifra007");
    ASSERT_EQ(defs.size(), 3);
    EXPECT_EQ(readDbf("KA007PAR", {"POPRAVI", "ATTR_007", "SIFRA007", "APP__007", "CLASS007", "DESC_007", "DEPEN007",
                                   "PCODE007", "DESCL007", "DATUMIPL", "USER_IPL"}),
              defs);

    // The join drops values whose definition is inactive. The columns found in both tables need
    // the v. prefix, and the value row's own copies are expected, not those of the definition.
    const Rows values = super("SELECT '*', v.sifra007::text, coalesce(v.app__007, ''), coalesce(v.class007, ''), v.attr_007, "
                              "coalesce(depen107, ''), coalesce(wksid107, ''), coalesce(sifrax31::text, ''), "
                              "coalesce(userdef1, ''), coalesce(tip__x31, ''), sifra107::text, coalesce(val1_107, ''), "
                              + dateText("v.datumipl") + ", coalesce(v.user_ipl, '') FROM darv.pr107par v "
                              "JOIN darv.ka007par d ON d.sifra007 = v.sifra007 AND d.stat_007 = '1' "
                              "WHERE stat_107 = '1' ORDER BY v.sifra007, sifra107");
    ASSERT_EQ(values.size(), 5);
    EXPECT_EQ(readDbf("PR107PAR", {"POPRAVI", "SIFRA007", "APP__007", "CLASS007", "ATTR_007", "DEPEN107", "WKSID107",
                                   "SIFRAX31", "USERDEF1", "TIP__X31", "SIFRA107", "VAL1_107", "DATUMIPL", "USER_IPL"}),
              values);
    // The outer parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments. SIFRA207 is listed to show that the export leaves it blank.
    EXPECT_EQ(readDbf("PR207EXT", {"POPRAVI", "SIFRA107", "VAL1_207", "DATUMIPL", "USER_IPL", "SIFRA207"}),
              (Rows{{"*", "7001", "Derčeva ulica 5, 1000 Ljubljana", "01.06.2023 08:00:00", "VLK", ""},
                    {"*", "7005", "Pladenj 2 – A5", "12.09.2023 14:30:00", "ANA", ""}}));
    EXPECT_EQ(fm->ed007PrPar->text(), "3");
    EXPECT_EQ(fm->ed107PrPar->text(), "5");
    EXPECT_EQ(fm->ed207PrPar->text(), "2");
}

// A condition on one level acts on the others. A condition on definitions removes the values of
// those left out, and a condition on values also removes definitions that have no value left, as
// the last two cases show with 703 and 700 alone.
TEST_F(ExportDbTest, ParamFiltersNarrowTheGroups)
{
    struct Case
    {
        QString filter007, filter107;
        bool samoDef;
        QStringList defs;
        QStringList values;
        int exts;
    };
    // Definition 700 has values 7001 and 7002, 701 has 7003, and 703 has 7005 and 7006. The check
    // box of the first case leaves one value for each. Extensions exist for 7001 and 7005 alone,
    // which is why each case expects exactly one. The second and third cases show that a leading
    // "where" is optional.
    const Case cases[] = {
        {"%", "%", true, {"700", "701", "703"}, {"7001", "7003", "7006"}, 1},
        {"where app__007='SYS'", "%", false, {"700"}, {"7001", "7002"}, 1},
        {"app__007='SYS'", "%", false, {"700"}, {"7001", "7002"}, 1},
        // The operator's OR stays inside its brackets: the inactive 702 is not exported.
        {"class007='PARAM' or class007='INFO'", "%", false, {"700", "701"}, {"7001", "7002", "7003"}, 1},
        {"%", "wksid107 is not null", false, {"703"}, {"7005"}, 1},
        {"%", "val1_107 like '%Šiška%'", false, {"700"}, {"7001"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.filter007 + " / " + c.filter107).toStdString());
        fm->edFilterPar->setText(c.filter007);
        fm->edFIlter107->setText(c.filter107);
        fm->cbSamoDef->setChecked(c.samoDef);
        fm->btPripravaPar->click();
        QStringList defs, values;
        for (const QStringList &r : readDbf("KA007PAR", {"SIFRA007"}))
            defs << r[0];
        for (const QStringList &r : readDbf("PR107PAR", {"SIFRA107"}))
            values << r[0];
        EXPECT_EQ(defs, c.defs);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(readDbf("PR207EXT", {"SIFRA107"}).size(), c.exts);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

// A condition that could leave the brackets put around it is refused before
// any file is made; the same characters inside quoted text are the operator's.
TEST_F(ExportDbTest, ParamConditionThatCouldLeaveItsBracketsIsRefused)
{
    // Each row breaks one rule in one of the two filter boxes and leaves the other at "%". The
    // reason is the exact ending of the message, so a condition refused for the wrong reason fails
    // the test.
    const struct
    {
        const char *filter007, *filter107, *why;
    } refused[] = {
        {"x) or (1=1", "%", "zaklepaj brez oklepaja"},
        {"%", "1=1) or (1=1", "zaklepaj brez oklepaja"},
        {"(class007='PARAM'", "%", "oklepaj brez zaklepaja"},
        {"class007='PARAM'; delete from darv.ka007par", "%", "ločilo stavkov (;)"},
        {"class007='PARAM' --", "%", "začetek komentarja (--)"},
        {"%", "wksid107 is null /* or 1=1 */", "začetek komentarja (/*)"},
        {"class007='PARAM", "%", "narekovaj ni zaprt"},
        {"\"CLASS007) or (1=1", "%", "narekovaj ni zaprt"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(std::string(c.filter007) + " / " + c.filter107);
        messages.clear();
        fm->edFilterPar->setText(QString::fromUtf8(c.filter007));
        fm->edFIlter107->setText(QString::fromUtf8(c.filter107));
        fm->btPripravaPar->click();
        // The message quotes the condition that was refused, which is whichever of the two boxes
        // does not hold the plain "%".
        const QString shown = QString::fromUtf8(std::string(c.filter007) == "%" ? c.filter107 : c.filter007);
        EXPECT_EQ(messages, QStringList{"Pogoj \"" + shown + "\" ni sprejet: " + QString::fromUtf8(c.why) + "."});
        // No round of this loop may leave the file behind, so the check holds for each of them.
        // The accepted condition has to come after the loop, since it does create the file.
        EXPECT_FALSE(QFile::exists(saveDir() + "/KA007PAR.DBF"));
        EXPECT_TRUE(fm->mmPriprava->menuAction()->isEnabled());
    }

    // Inside quotes (doubled ones too) they are text; nested brackets are fine.
    messages.clear();
    // The quoted text starts before x and ends after '')', because the doubled quote inside does
    // not close it. The bracket, semicolon, dashes and comment start within are therefore plain
    // text, and the two brackets after it close the two opened at the start. The comparison with
    // that text matches no row, so the result is the same pair as for the simple PARAM or INFO
    // condition.
    fm->edFilterPar->setText("((class007 = 'PARAM' or app__007 = 'x); -- /* '')')) or \"CLASS007\" = 'INFO'");
    fm->edFIlter107->setText("%");
    fm->btPripravaPar->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    QStringList defs;
    for (const QStringList &r : readDbf("KA007PAR", {"SIFRA007"}))
        defs << r[0];
    EXPECT_EQ(defs, (QStringList{"700", "701"}));
}

// This condition has balanced brackets and no forbidden characters, so it passes the form's own
// check and fails in the database. The operator sees the server's message, the menu is enabled
// again and the DBF is closed.
TEST_F(ExportDbTest, ParamConditionTheServerRejectsEndsWithItsError)
{
    fm->edFilterPar->setText("no_such_column = 1");
    fm->btPripravaPar->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("ORA-")) << messages[0].toStdString();
    EXPECT_TRUE(fm->mmPriprava->menuAction()->isEnabled());
    EXPECT_FALSE(fm->taDBF.Active());
}

// --- AHC ---

TEST_F(ExportDbTest, AhcFilesCarryDefinitionsWithTheirHcCodeAndXml)
{
    // The update box is ticked by default, hence the '*' in each row. CODE_055 is not a column of
    // the definition but comes from the HC row that SIFRA055 points to: 55 gives HC_LAB and 56
    // gives HC_RTG. Dates are written here without dots, as in 01032023, and the time follows if
    // there is one.
    fm->btAHCPriprava->click();
    ASSERT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    EXPECT_EQ(readDbf("PR908CXR", {"POPRAVI", "SIFRA908", "SIFRD908", "SIFRA055", "SIFRAX03", "DESC_908", "TYPE_908",
                                   "FILTR908", "DATE_908", "STAT_908", "DATUMIPL", "USER_IPL", "CODE_908", "CODE_055"}),
              (Rows{{"*", "901", "0", "55", "9001", "Poročilo o krvni sliki", "POR", "spol = 'Ž'", "01032023", "1",
                     "15032023 11:45:00", "VLK", "POR", "HC_LAB"},
                    {"*", "902", "901", "55", "9002", "Analiza diagnoz po šifrantu MKB", "AND", "", "02032023", "1",
                     "15032023 11:45:00", "VLK", "AND", "HC_LAB"},
                    {"*", "903", "0", "56", "9003", "Bolniški dnevi", "BOD", "", "", "1", "16032023", "ANA", "BOD",
                     "HC_RTG"}}));
    EXPECT_EQ(readDbf("I_XML_X03", {"POPRAVI", "SIFRAX03", "TYPE_X03", "STAT_X03", "DATUMIPL", "USER_IPL"}),
              (Rows{{"*", "9001", "ANALIZA", "1", "15032023 11:45:00", "VLK"},
                    {"*", "9002", "ANALIZA", "1", "15032023 11:45:00", "VLK"},
                    {"*", "9003", "ANALIZA", "1", "16032023", "ANA"}}));
    EXPECT_EQ(fm->edAHC908->text(), "3");
    EXPECT_EQ(fm->edAHCXML->text(), "3");

    // The whole XML texts are in TAVOMEMO.txt, which the export has saved.
    dbf::TLongTextStore store([this] { return saveDir() + "/"; });
    // The expected texts come from the database and the actual ones from a store of the test's own
    // that reads the same folder. This checks what was saved to disk, not what the form still
    // holds in memory.
    for (const QStringList &r : super("SELECT sifrax03::text, xml__003 FROM darv.i_xml_x03 WHERE sifrax03 IN (9001, 9002, 9003)")) {
        SCOPED_TRACE(r[0].toStdString());
        EXPECT_EQ(store.PreberiLongText(refresh::kljucXmlTeksta(r[0]), dbf::TLongTextStore::Marker()), r[1]);
    }
    // A key that this export has not written reads back as an empty text and raises no error.
    EXPECT_EQ(store.PreberiLongText(refresh::kljucXmlTeksta("9004"), dbf::TLongTextStore::Marker()), QString());
}

// The filter is a list of codes in single quotes, with blanks around it allowed. The update box
// decides between '*' and a blank POPRAVI in both files. A definition is exported when it is
// active and its HC row exists; otherwise it is left out silently.
TEST_F(ExportDbTest, AhcFilterOfQuotedCodesAndTheUpdateBox)
{
    struct Case
    {
        QString filter;
        bool update;
        QStringList codes;
        QString popravi;
    };
    const Case cases[] = {
        {"'POR','BOD'", true, {"POR", "BOD"}, "*"},
        {" 'AND' ", false, {"AND"}, ""},
        {"'RTG'", true, {}, ""},   // its HC row is missing
        {"'STA'", true, {}, ""},   // inactive
        {"%", false, {"POR", "AND", "BOD"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        fm->edAHCFilter->setText(c.filter);
        fm->cbAHCUpdate->setChecked(c.update);
        fm->btAHCPriprava->click();
        QStringList codes;
        for (const QStringList &r : readDbf("PR908CXR", {"CODE_908", "POPRAVI"})) {
            codes << r[0];
            EXPECT_EQ(r[1], c.popravi);
        }
        EXPECT_EQ(codes, c.codes);
        for (const QStringList &r : readDbf("I_XML_X03", {"POPRAVI"}))
            EXPECT_EQ(r[0], c.popravi);
        // Each exported definition brings exactly one XML row, so a definition that is left out
        // must not leave its XML behind.
        EXPECT_EQ(readDbf("I_XML_X03", {"SIFRAX03"}).size(), c.codes.size());
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    // A code without quotes is refused with a message, not treated as a filter that finds nothing.
    fm->edAHCFilter->setText("POR");
    fm->btAHCPriprava->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Filter: 'POR'")) << messages[0].toStdString();
}

TEST_F(ExportDbTest, AhcLongXmlInWindows1250ReadsBackWhole)
{
    // The text is built to exactly 50000 characters. The closing tag and its line feed take 11, so
    // the filler is repeated past 49989, cut there and the tag added. The letters, typographic
    // quotes, dash and euro sign all exist in Windows-1250, so nothing may be lost on the way.
    QString xml = "<analiza koda=\"DOL\">";
    const QString letters = "čćžšđČĆŽŠĐ äöüß „narekovaji“ – €";
    while (xml.size() < 50000 - 11)
        xml += letters;
    xml = xml.left(50000 - 11) + "</analiza>\n";
    ASSERT_EQ(xml.size(), 50000);
    // An apostrophe inside an SQL literal has to be doubled. The present text has none, but the
    // filler can be changed without breaking the statement.
    QString literal = xml;
    literal.replace("'", "''");
    // The definition is active and points to HC row 56, which exists, so the filter 'DOL' finds
    // it. Both rows go in as one transaction.
    super("INSERT INTO darv.i_xml_x03 (sifrax03, type_x03, xml__003, stat_x03, datumipl, user_ipl) VALUES "
          "(9010, 'ANALIZA', '" + literal + "', '1', '2024-01-02 03:04:05', 'VLK');"
          "INSERT INTO darv.pr908cxr (sifra908, sifra055, sifrax03, desc_908, type_908, stat_908, code_908) VALUES "
          "(910, 56, 9010, 'Dolga analiza', 'DOL', '1', 'DOL')");
    // A text of an earlier export under the same key is replaced.
    QFile memo(saveDir() + "/TAVOMEMO.txt");
    ASSERT_TRUE(memo.open(QIODevice::WriteOnly));
    // The first entry has the key of the text about to be exported and must be replaced. The
    // second belongs to something else and must survive when the file is saved again.
    memo.write("XML__0039010=c3RhcmE=\r\n\r\nINFO055X=c3RhcmE=\r\n\r\n");
    memo.close();

    fm->edAHCFilter->setText("'DOL'");
    fm->btAHCPriprava->click();
    ASSERT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(readDbf("I_XML_X03", {"SIFRAX03"}), Rows{{"9010"}});

    // Read back in a later run, as the import would.
    fm.reset();
    // With the form gone, this new store has only the file to read from, so the text must have
    // been completely saved by then.
    dbf::TLongTextStore store([this] { return saveDir() + "/"; });
    EXPECT_EQ(store.PreberiLongText(refresh::kljucXmlTeksta("9010"), dbf::TLongTextStore::Marker()), xml);
    EXPECT_EQ(store.PreberiLongText("INFO055X", dbf::TLongTextStore::Marker()), "stara");
}

// --- shared rules ---

TEST_F(ExportDbTest, SecondExportReplacesTheFiles)
{
    // The first export has to be the larger one. If the second merely wrote over the start of the
    // old files, rows of the other heads would remain and the exact comparison would fail.
    fm->btPripravaSKS->click();
    ASSERT_EQ(readDbf("KA000HED", {"SIFRA000"}).size(), 5);
    fm->edFilterSKS->setText("G34");
    fm->btPripravaSKS->click();
    EXPECT_EQ(readDbf("KA000HED", {"SIFRA000"}), Rows{{"G34"}});
    EXPECT_EQ(readDbf("KG000SS0", {"SIFRA000"}).size(), 3);
}

// A file that cannot be created ends the export after the builder's message;
// nothing is opened or written.
TEST_F(ExportDbTest, ExchangeFileThatCannotBeCreatedEndsTheExport)
{
    // The folder does not exist, and the export must not create it. The message names the file
    // without its extension, because it quotes the name handed to the builder.
    fm->currSaveDir = home() + "/missing/";
    fm->btPripraviObr->click();
    EXPECT_EQ(messages, QStringList{"Neuspešno kreiranje tabele:" + home() + "/missing/KA900REP"});
    EXPECT_FALSE(QDir(home() + "/missing").exists());
    EXPECT_TRUE(fm->ed900PrObr->text().isEmpty());
    EXPECT_TRUE(fm->btPripraviObr->isEnabled());
}

// A DARV table lacking a column a group reads: the group stops with the
// access layer's error, the window goes on and can export again.
TEST_F(ExportDbTest, MissingColumnStopsTheGroupWithTheAccessLayersError)
{
    // Each case drops a column that one group alone reads, so the dropped columns add up over the
    // loop without disturbing the later cases. The buttons are given as pointers to members, since
    // the table describes the class and not a particular form.
    struct Case
    {
        const char *table, *column;
        QPushButton *TPripravaFiksnihStrani::*button;
        // Rows written before the error stay, whole; the row being read
        // leaves no record behind.
        QString file, key;
        QStringList keys;
    };
    // The expected keys show how far a group got. The forms export writes form 40 before it reads
    // that form's fields, so one form remains; the parameters export likewise keeps the first
    // value, whose extension then fails. For KG000SS0 and PR908CXR the row being read is the first
    // of the file itself, so nothing remains.
    const Case cases[] = {
        {"kg000ss0", "opis1000", &TPripravaFiksnihStrani::btPripravaSKS, "KG000SS0", "SIFRA000", {}},
        {"ka901rat", "ratid901", &TPripravaFiksnihStrani::btPripraviObr, "KA900REP", "DESC_900",
         {"Napotnica za specialistični pregled"}},
        {"pr207ext", "val1_207", &TPripravaFiksnihStrani::btPripravaPar, "PR107PAR", "VAL1_107",
         {"Zdravstveni dom Šiška"}},
        {"pr908cxr", "filtr908", &TPripravaFiksnihStrani::btAHCPriprava, "PR908CXR", "CODE_908", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        messages.clear();
        super(QString("ALTER TABLE darv.%1 DROP COLUMN %2").arg(c.table, c.column));
        // unique_ptr offers no ->* operator, so the form is dereferenced first and the member
        // pointer applied to it.
        QPushButton *button = (*fm).*(c.button);
        button->click();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QString(c.column).toUpper())) << messages[0].toStdString();
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(fm->mmPriprava->menuAction()->isEnabled());
        EXPECT_FALSE(fm->taDBF.Active());
        // Both DBF components must be closed after an error. One left open would keep hold of its
        // file, and the next export has to replace it.
        EXPECT_FALSE(fm->taDBF2.Active());
        QStringList keys;
        for (const QStringList &r : readDbf(c.file, {c.key}))
            keys << r[0];
        EXPECT_EQ(keys, c.keys);
    }
    // The session still works.
    messages.clear();
    fm->btPripraviObr->click();
    EXPECT_EQ(messages.size(), 1);  // KA901RAT still lacks its column
    // Form 44 has no fields, so no KA901RAT row is read and the dropped column does not matter.
    // This shows that the session and the form still work after four failed groups.
    fm->edFilterObr->setText("44");
    messages.clear();
    fm->btPripraviObr->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(readDbf("KA900REP", {"SIFRA900"}), Rows{{"44"}});
}

TEST_F(ExportDbTest, MenuItemsShowTheExportPages)
{
    // The first member is the object name of the menu action and the second the page it has to
    // bring up. Renaming an action makes the lookup below return null.
    const std::pair<const char *, QWidget *TPripravaFiksnihStrani::*> items[] = {
        {"mmPripraviSKS", &TPripravaFiksnihStrani::tabPripravaSKS},
        {"mmPripraviObrazci", &TPripravaFiksnihStrani::tabPripravaObr},
        {"mmPripraviParametri", &TPripravaFiksnihStrani::tabPripravaParametri},
        {"AnalizemedpodatkovPrip", &TPripravaFiksnihStrani::tabPrAnaMedHC},
    };
    for (const auto &[name, page] : items) {
        auto *a = fm->mmPriprava->findChild<QAction *>(name);
        // The action is used on the next line, so a null pointer has to stop the test here.
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
        EXPECT_EQ(fm->pcRFS->currentWidget(), (*fm).*page) << name;
    }
    // These defaults are what the unfiltered tests above rely on. If the update box started
    // unticked, for instance, the '*' expected in the AHC files would be blank.
    EXPECT_EQ(fm->edFilterSKS->text(), "%");
    EXPECT_TRUE(fm->cbAHCUpdate->isChecked());
    EXPECT_FALSE(fm->cbSamoDef->isChecked());
}

} // namespace
} // namespace tavo::test
