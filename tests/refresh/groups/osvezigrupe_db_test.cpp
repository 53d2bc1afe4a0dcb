// The groups and activities import against the stand-in: what the export
// wrote from database A goes into database B, whose group tables start empty
// and whose departments and services have other ids; driven through the
// page's menu item and button.
#include "common/dialoghooks.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/groups/grupe.h"
#include "refresh/groups/osvezigrupe.h"
#include "refresh/frame/result.h"
#include "tests/refresh/rfs_db_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tavo::test {
namespace {

// The tables SetUp empties completely in B. The tenth target, ka055hc0, is not among them: there
// only the rows with HC codes are deleted.
const char *const kTabele[] = {"ka061grp", "ka060ak0", "po061grp", "po061spg", "po065hc0",
                               "po055shc", "ka062nhc", "ka055lab", "ka062nhh"};

// db is database A, the source, and b is database B, the target. A test exports with izvozi, may
// then alter A, B or the files, and imports with uvozi; the files in save() are the link between
// the two steps.
class OsveziGrupeDb : public RfsTwoDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RfsTwoDbTest::SetUp());
        fm->omogociMenije(true);
        // A fixed clock makes the day at the head of the log entry a constant, so the tests can
        // compare the log text exactly.
        fm->Sedaj = [] { return QDateTime(QDate(2026, 3, 2), QTime(10, 0)); };
        for (const auto &d : refresh::grupneDatoteke())
            ASSERT_TRUE(QFile::copy(QString(TAVO_RFS_PREDLOGE) + "/" + d.ime, save() + d.ime)) << d.ime;
        // A: the inactive department's activity moves to an active one.
        ASSERT_EQ(superOn(db, "UPDATE darv.ka060ak0 SET sifra031 = 32 WHERE code_060 = 'A30'"), "");
        // B: no groups, activities or items; departments and services under other ids.
        QString sql = "DELETE FROM darv.ka055hc0 WHERE code_055 LIKE 'HC%'; "
                      "UPDATE darv.kr031org SET sifra031 = sifra031 + 500; "
                      "UPDATE darv.ka011nhc SET sifra011 = sifra011 + 5000; ";
        for (const char *t : kTabele)
            sql += QString("DELETE FROM darv.%1; ").arg(t);
        // The trace table is emptied last in the batch, after the deletes and updates that may
        // fire triggers themselves. What sled() finds later therefore comes from the import or
        // from a test's own statements.
        ASSERT_EQ(superOn(b, sql + "TRUNCATE darv.bt_sled"), "");
        // Neither entry names activities, so both groups are exported with all of theirs. A test
        // that wants another selection sets seznam before calling izvozi.
        seznam = {"###", "G01 STORITVE", "###", "H01 STORITVE"};
        // The result viewer: its lines are kept, the form closed.
        common::setModalResponder([this](QDialog &d) {
            // Other dialogs are rejected without a trace. The text of a later result form replaces
            // that of an earlier one, and uvozi does not clear it, so shown can still hold the
            // lines of a previous import.
            if (auto *r = qobject_cast<refresh::TfmResult *>(&d))
                shown = r->meResult->toPlainText().split('\n');
            d.reject();
        });
    }

    // Exports the list from A.
    void izvozi()
    {
        // The list must be on disk before the menu item is triggered, because opening the page
        // loads it into the memo from which the export is prepared.
        writeFile(save() + "xg_grupe.str", seznam);
        // An earlier uvozi leaves the form on B, so every export has to switch back to A first.
        naBazo(db);
        messages.clear();
        // Script mode leaves out the closing message, so whatever is in messages after the click
        // is an error. It is switched off again below because the import tests expect their own
        // closing message.
        fm->p_autoPrepare = true;
        fm->findChild<QAction *>("mmGrupeaktivnosti")->trigger();
        fm->btPrGrupe->click();
        fm->p_autoPrepare = false;
        ASSERT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    }

    // Imports into B through the menu item and the button.
    void uvozi()
    {
        naBazo(b);
        fm->p_rfsShrani = true;
        // Cleared for each import, so the message counts in the tests belong to the last run
        // alone.
        messages.clear();
        auto *a = fm->findChild<QAction *>("mmOsveziGrupe");
        ASSERT_NE(a, nullptr);
        a->trigger();
        ASSERT_EQ(fm->pcRFS->currentWidget(), fm->tabOsveziGrupe);
        fm->btOsveziGrupe->click();
    }

    // The imported rows by their codes, as one text per table.
    QString vsebina(const StandinDatabase &d, const QString &table)
    {
        // Ids differ between A and B, so the queries show parents by their codes and sort by code;
        // equal texts then mean equal content. Long texts are compared by md5. The LEFT JOIN keeps
        // activities without a department, which an inner join would drop from both sides
        // unnoticed.
        static const QHash<QString, QString> q{
            {"ka061grp", "SELECT string_agg(concat_ws('|', code_061, desc_061, level231, empty061, type_061, stat_061, "
                         "sifra038, datumipl, user_ipl), ';' ORDER BY code_061) FROM darv.ka061grp "
                         "WHERE code_061 IN ('G01', 'H01')"},
            {"ka060ak0", "SELECT string_agg(concat_ws('|', a.code_060, o.code_031, a.opis_060, a.traj_060, a.tr_tp060, "
                         "md5(a.info_060), a.datumipl, a.user_ipl), ';' ORDER BY a.code_060) FROM darv.ka060ak0 a "
                         "LEFT JOIN darv.kr031org o ON o.sifra031 = a.sifra031 "
                         "WHERE a.code_060 IN ('A10', 'A1', 'A20', 'A30')"},
            {"po061grp", "SELECT string_agg(g.code_061 || '|' || a.code_060, ';' ORDER BY g.code_061, a.code_060) "
                         "FROM darv.po061grp p JOIN darv.ka061grp g USING (sifra061) JOIN darv.ka060ak0 a USING (sifra060) "
                         "WHERE g.code_061 IN ('G01', 'H01')"},
            {"po061spg", "SELECT string_agg(concat_ws('|', g.code_061, o.code_031, p.ordr_061, p.perf_061, p.labg_061, "
                         "p.datumipl), ';' ORDER BY g.code_061, o.code_031) FROM darv.po061spg p "
                         "JOIN darv.ka061grp g USING (sifra061) JOIN darv.kr031org o USING (sifra031) "
                         "WHERE g.code_061 IN ('G01', 'H01')"},
            {"ka055hc0", "SELECT string_agg(concat_ws('|', code_055, desc_055, konc_055, sifra000, md5(info_055), "
                         "crit_055, cotxl055, datumipl), ';' ORDER BY code_055) FROM darv.ka055hc0 "
                         "WHERE code_055 IN ('HC1', 'HC2', 'HC3', 'HC4', 'HC5')"},
            {"po065hc0", "SELECT string_agg(concat_ws('|', g.code_061, h.code_055, p.ordin065, p.card_065), ';' "
                         "ORDER BY g.code_061, h.code_055) FROM darv.po065hc0 p JOIN darv.ka061grp g USING (sifra061) "
                         "JOIN darv.ka055hc0 h USING (sifra055) WHERE g.code_061 IN ('G01', 'H01')"},
            {"po055shc", "SELECT string_agg(n.code_055 || '|' || h.code_055 || '|' || p.ordin055, ';' "
                         "ORDER BY n.code_055, h.code_055) FROM darv.po055shc p "
                         "JOIN darv.ka055hc0 h ON h.sifra055 = p.sifra055 JOIN darv.ka055hc0 n ON n.sifra055 = p.sifna055 "
                         "WHERE n.code_055 IN ('HC1', 'HC2')"},
            {"ka062nhc", "SELECT string_agg(concat_ws('|', a.code_060, s.code_011, n.kol1_062, n.obv__110, n.datumipl), "
                         "';' ORDER BY a.code_060, s.code_011) FROM darv.ka062nhc n JOIN darv.ka060ak0 a USING (sifra060) "
                         "JOIN darv.ka011nhc s USING (sifra011) WHERE a.code_060 IN ('A10', 'A1', 'A20', 'A30')"},
            {"ka055lab", "SELECT string_agg(concat_ws('|', h.code_055, l.izvid055, l.ref__055, l.refmi055, l.tol__055, "
                         "l.stdec055, l.sifra, l.sifra069, l.datumipl), ';' ORDER BY h.code_055) FROM darv.ka055lab l "
                         "JOIN darv.ka055hc0 h USING (sifra055) WHERE h.code_055 LIKE 'HC%' AND l.izvid055 = 'D'"},
            {"ka062nhh", "SELECT string_agg(concat_ws('|', h.code_055, s.code_011, n.kol1_062, n.datumipl, n.user_ipl), "
                         "';' ORDER BY h.code_055, s.code_011) FROM darv.ka062nhh n JOIN darv.ka055hc0 h USING (sifra055) "
                         "JOIN darv.ka011nhc s USING (sifra011) WHERE h.code_055 IN ('HC1', 'HC3')"},
        };
        return superOn(d, q.value(table));
    }

    // The counts of the page, row by row ("vseh/novih/popr/napak").
    QStringList stevci() const
    {
        QStringList out;
        // The rows stand in the order of the import's passes, and the tests rely on the index: 1
        // is the activities, 7 the services of activities. A field the page left blank stays
        // blank, so two rows read and two new give "2/2//".
        for (const char *row : {"Grupe", "Akt", "061", "055K", "061S", "065", "055S", "062", "Lab", "Nhh"}) {
            QStringList v;
            for (const char *col : {"Vseh", "Novih", "Popr", "Nap"})
                v << fm->findChild<QLineEdit *>(QString("ed%1%2").arg(row, col))->text();
            out << v.join("/");
        }
        return out;
    }

    // Builds the summary the import is expected to write, from ten rows in the order of stevci().
    // "2/2/0/" becomes the numbers 2, 2 and 0 with a tab after each, so the blank error column
    // still has its place.
    QString povzetek(const QStringList &rows)
    {
        static const char *const names[] = {"GRUPE      ", "AKTIVNOSTI ", "PO061GRP ", "HC-ji      \t", "PO061SPG ",
                                            "PO065HC0 ",   "PO055SHC ",   "KA062NHC ", "KA055LAB ",     "KA062NHH "};
        QString s = "\r\n" + QString(16, ' ') + "tabela\t             vseh\tnovih\tpopr\tnapak\r\n" + QString(16, ' ')
                    + QString(94, '-') + "\r\n";
        for (int i = 0; i < 10; ++i)
            s += QString(16, ' ') + names[i] + "\t" + rows[i].split('/').join('\t') + "\r\n";
        return s;
    }

    static QString beri(const QString &path)
    {
        QFile f(path);
        // The marker keeps a file that was not written apart from one that is empty, and shows up
        // plainly in the failure text.
        return f.open(QIODevice::ReadOnly) ? platform::fromAnsi(f.readAll()) : QString("<missing>");
    }

    // The names of the triggers that left a trace in B. string_agg over no rows gives NULL, which
    // coalesce turns into an empty text: no trigger fired.
    QString sled() { return superOn(b, "SELECT coalesce(string_agg(DISTINCT trigger_ime, ','), '') FROM darv.bt_sled"); }
    QString vklopljeni()
    {
        // One letter per trigger on the nine listed tables: PostgreSQL stores O for a trigger that
        // is on and D for one that is off. "OOOOOOOOO" thus means all nine are on, and one left
        // off would show as a D in its place.
        return superOn(b, "SELECT string_agg(tgenabled::text, '' ORDER BY tgname) FROM pg_trigger t "
                          "JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                          "WHERE n.nspname = 'darv' AND tgname LIKE 'bt%' AND NOT tgisinternal "
                          "AND c.relname IN ('ka061grp','ka060ak0','po061spg','ka055hc0','po065hc0','po055shc',"
                          "'ka062nhc','ka055lab','ka062nhh')");
    }
    // One item per recorded run, its kind followed by its error mark: "GRUPEN" is a run without
    // errors, "GRUPED" one with failed or skipped rows. A run that an exception ended adds
    // nothing.
    QString zgodovina() { return superOn(b, "SELECT coalesce(string_agg(vrstarfs || napakerfs, ','), '') FROM tavo_util.tavo_rfs"); }

    QStringList seznam;
    QStringList shown;
};

TEST_F(OsveziGrupeDb, FirstImportBringsEveryRowWithBsIds)
{
    izvozi();
    uvozi();
    // Comparing the whole list also proves that no statement failed, since a failure would have
    // added its own question.
    EXPECT_EQ(messages, QStringList{"KONEC osveževanja GRUP !"});
    EXPECT_EQ(shown, QStringList{});
    for (const char *t : {"ka061grp", "ka060ak0", "po061grp", "po061spg", "ka055hc0", "po065hc0", "po055shc",
                          "ka062nhc", "ka055lab", "ka062nhh"})
        EXPECT_EQ(vsebina(b, t), vsebina(db, t)) << t;
    // New ids from getSequence, parents by code: B's departments and services.
    EXPECT_EQ(superOn(b, "SELECT count(*) FROM darv.ka061grp WHERE sifra061 < 1000"), "0");
    // BIO has id 31 in A and 31 + 500 = 531 in B. Finding 531 shows that the department was looked
    // up by its code and A's id was not copied.
    EXPECT_EQ(superOn(b, "SELECT sifra031 FROM darv.ka060ak0 WHERE code_060 = 'A10'"), "531");
    // Both item services refer to S200, id 1102 in A and 1102 + 5000 = 6102 in B, hence one
    // distinct value.
    EXPECT_EQ(superOn(b, "SELECT string_agg(DISTINCT sifra011::text, ',') FROM darv.ka062nhh"), "6102");
    // A note of this length does not fit the exchange file, which holds a marker instead; the text
    // itself comes from the long text store beside it. All 300 characters must arrive.
    EXPECT_EQ(superOn(b, "SELECT length(info_060) FROM darv.ka060ak0 WHERE code_060 = 'A20'"), "300");

    // The page leaves a counter without hits blank, while the written summary prints 0 for the
    // changed rows. That is why the same run is expected as "2/2//" here and as "2/2/0/" below.
    const QStringList counts{"2/2//", "4/4//", "5/5//", "5/5//", "2/2//", "3/3//", "2/2//", "3/3//", "3/3//", "2/2//"};
    EXPECT_EQ(stevci(), counts);
    const QString summary = povzetek({"2/2/0/", "4/4/0/", "5/5/0/", "5/5/0/", "2/2/0/", "3/3/0/", "2/2/0/",
                                      "3/3/0/", "3/3/0/", "2/2/0/"});
    // The summary goes to two places: alone into the work file, and behind the day and a title
    // into the system log.
    EXPECT_EQ(beri(work() + "/napGrupe.txt"), summary + "\r\n");
    EXPECT_EQ(beri(home() + "/log/TAVO_SYS.LOG"), "02.03.2026 REFRESH GRUPE : " + summary + "\r\n");
    EXPECT_EQ(zgodovina(), "GRUPEN");
    // Every trigger was off while its table was written, and is on again.
    EXPECT_EQ(sled(), "");
    EXPECT_EQ(vklopljeni(), "OOOOOOOOO");
    // The button and the menu must be usable again once the run is over.
    EXPECT_TRUE(fm->btOsveziGrupe->isEnabled());
    EXPECT_TRUE(fm->mmOsvezevanje->menuAction()->isEnabled());
}

TEST_F(OsveziGrupeDb, SecondImportChangesWhatItsRulesSay)
{
    izvozi();
    uvozi();
    // The first import has to be complete, as the counts below are meant against a B that already
    // holds every row.
    ASSERT_EQ(messages, QStringList{"KONEC osveževanja GRUP !"});
    // A: a group one second later, a laboratory row older, an item service
    // with another user at the same date.
    ASSERT_EQ(superOn(db, "UPDATE darv.ka061grp SET datumipl = datumipl + interval '1 second', desc_061 = 'Nov opis' "
                          "WHERE code_061 = 'G01'; "
                          "UPDATE darv.ka061grp SET desc_061 = 'Ni novejša' WHERE code_061 = 'H01'; "
                          "UPDATE darv.ka055lab SET datumipl = '2014-01-01', ref__055 = 'nova meja' WHERE sifra055 = 802; "
                          "UPDATE darv.ka062nhh SET user_ipl = 'MIHA', kol1_062 = 2.5 WHERE sifra062 = 6401; "
                          "UPDATE darv.ka060ak0 SET opis_060 = 'Isti datum' WHERE code_060 = 'A1'"),
              "");
    // Exports into the same ten files again, which still hold the rows of the first export; the
    // totals below show that these were replaced and not added to.
    izvozi();
    uvozi();
    EXPECT_EQ(messages, QStringList{"KONEC osveževanja GRUP !"});
    // The rules differ by table. Groups need a newer date, so G01 counts and H01 does not. All
    // five items are rewritten although A changed none. The laboratory row is taken although its
    // date went back, and the item service because its user differs at the same date.
    EXPECT_EQ(stevci(), (QStringList{"2//1/", "4///", "5///", "5//5/", "2///", "3///", "2///", "3///", "3//1/",
                                     "2//1/"}));
    // H01 got a new text in A but kept its date, so B must still have the old one. The CASE puts
    // the old text into A's side, and the other columns are compared as they are.
    EXPECT_EQ(vsebina(b, "ka061grp"), superOn(db, "SELECT string_agg(concat_ws('|', code_061, "
                                                  "CASE code_061 WHEN 'H01' THEN 'Hematološke preiskave' ELSE desc_061 END, "
                                                  "level231, empty061, type_061, stat_061, sifra038, datumipl, user_ipl), "
                                                  "';' ORDER BY code_061) FROM darv.ka061grp WHERE code_061 IN ('G01', 'H01')"));
    // Activities follow the date as well: the text changed in A under an unchanged date does not
    // reach B.
    EXPECT_EQ(superOn(b, "SELECT opis_060 FROM darv.ka060ak0 WHERE code_060 = 'A1'"), "Krvni sladkor");
    EXPECT_EQ(vsebina(b, "ka055lab"), vsebina(db, "ka055lab"));
    EXPECT_EQ(vsebina(b, "ka062nhh"), vsebina(db, "ka062nhh"));
    EXPECT_EQ(zgodovina(), "GRUPEN,GRUPEN");
}

TEST_F(OsveziGrupeDb, MissingParentsSkipTheRowAndMarkTheRun)
{
    izvozi();
    // B: BIO no longer active, S100 unknown.
    ASSERT_EQ(superOn(b, "UPDATE darv.kr031org SET stat_031 = '0' WHERE code_031 = 'BIO'; "
                         "DELETE FROM darv.ka011nhc WHERE code_011 = 'S100'"),
              "");
    answerYes = true;
    uvozi();
    // Skipped rows ask nothing, and the closing message is left out as well; the run reports
    // through the result form instead.
    EXPECT_EQ(messages, QStringList{});
    // A10 and A1 (BIO) skipped; their group links miss them; their service
    // links miss both parents, a line each, in the parents' order.
    const QStringList lines{"Ni oddelka BIO",    "Ni oddelka BIO",    "Ni aktivnosti A10", "Ni aktivnosti A1",
                            "Ni aktivnosti A10", "Ni aktivnosti A10", "Ni storitve S100",  "Ni aktivnosti A1",
                            "Ni storitve S100",  ""};
    // Traced by pass: two activities without BIO, three group links to A10 or A1, then two service
    // links with two lines each, nine lines in all. Just this beginning is compared, as more text
    // may follow.
    EXPECT_EQ(shown.mid(0, lines.size()), lines) << shown.join("|").toStdString();
    // A skipped row counts as read and as an error but not as new: of four activities two are new
    // and two fail, of five group links two are new and three fail.
    EXPECT_EQ(stevci().mid(0, 4), (QStringList{"2/2//", "4/2//2", "5/2//3", "5/5//"}));
    // Each of the two skipped service links lacks both parents and wrote two lines, yet counts as
    // one error: three read, one new, two errors.
    EXPECT_EQ(stevci()[7], "3/1//2");
    // The group's link to the inactive department still comes.
    EXPECT_EQ(superOn(b, "SELECT count(*) FROM darv.po061spg p JOIN darv.kr031org o USING (sifra031) "
                         "WHERE o.code_031 = 'BIO'"),
              "1");
    // Skipped rows alone are enough to mark the run with D, even though no statement failed.
    EXPECT_EQ(zgodovina(), "GRUPED");
}

TEST_F(OsveziGrupeDb, FailedStatementAsksAndNoStopsReadingRows)
{
    izvozi();
    // SetUp emptied this table in B, so the column can be narrowed without a conflict. The four
    // descriptions to come are all longer than five characters, which makes each of their inserts
    // fail.
    ASSERT_EQ(superOn(b, "ALTER TABLE darv.ka060ak0 ALTER COLUMN opis_060 TYPE varchar(5)"), "");
    answerYes = false;
    uvozi();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("AKTIVNOSTI:")) << messages[0].toStdString();
    ASSERT_FALSE(shown.isEmpty());
    // The text of the question is also the first line of the result form.
    EXPECT_EQ(shown[0], messages[0]);
    // Nothing after the first failure was read; every pass switched its trigger.
    EXPECT_EQ(stevci(), (QStringList{"2/2//", "1/1//1", "///", "///", "///", "///", "///", "///", "///", "///"}));
    // No trigger may fire or stay off after the answer No either, so the later passes must switch
    // theirs back on although they read no rows.
    EXPECT_EQ(sled(), "");
    EXPECT_EQ(vklopljeni(), "OOOOOOOOO");
    EXPECT_EQ(zgodovina(), "GRUPED");
    // The log entry is written for a run broken off by No as well. The summary begins with a line
    // break, hence the end of line right behind the title.
    EXPECT_TRUE(beri(home() + "/log/TAVO_SYS.LOG").startsWith("02.03.2026 REFRESH GRUPE : \r\n"));

    // Yes goes on with the next row.
    ASSERT_EQ(superOn(b, "DELETE FROM darv.ka061grp"), "");
    // The groups imported by the first run were deleted just above, so that this run finds them
    // missing and inserts them again.
    answerYes = true;
    uvozi();
    // One question for each of the four activities. Links whose activity is missing are skipped
    // without asking and add nothing here.
    EXPECT_EQ(messages.size(), 4) << messages.join("|").toStdString();
    // A row is counted as new before its insert is known to succeed, so the four failed activities
    // stand in both columns.
    EXPECT_EQ(stevci()[1], "4/4//4");
    EXPECT_EQ(stevci()[0], "2/2//");
}

TEST_F(OsveziGrupeDb, ErrorsEndingTheImportLeaveTriggersOnAndBUntouched)
{
    izvozi();
    // A missing file: nothing is read.
    ASSERT_TRUE(QFile::rename(save() + "xgk62nhh.dbf", save() + "drugo.dbf"));
    uvozi();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("ERROR:60")) << messages[0].toStdString();
    // All ten files are opened before the first pass, so with one missing not even the groups are
    // written.
    EXPECT_EQ(superOn(b, "SELECT count(*) FROM darv.ka061grp"), "0");
    // The import ended before its record was written, so the history shows no run at all, not one
    // marked with D.
    EXPECT_EQ(zgodovina(), "");
    ASSERT_TRUE(QFile::rename(save() + "drugo.dbf", save() + "xgk62nhh.dbf"));

    // A number field that is no number ends the import in its pass.
    {
        dbf::TXBase e;
        e.setFilename(save() + "xgk61grp.dbf");
        e.Open();
        e.GotoBOF();
        // The damage is in the first record of the groups file, so the exception comes in the
        // first pass, while the trigger of that table is switched off.
        e.PutFieldByName("SIFRA038", "x38");
        e.Post();
        // The file must be closed before the import opens it through the form's own engine.
        e.Close();
    }
    uvozi();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("x38")) << messages[0].toStdString();
    // The trigger has to come back on along the way of the exception too; otherwise B would go on
    // working without it.
    EXPECT_EQ(vklopljeni(), "OOOOOOOOO");
    EXPECT_EQ(zgodovina(), "");
    EXPECT_TRUE(fm->btOsveziGrupe->isEnabled());
}

// Rows of the groups file changed after the export: DATUMIPL in neither date form.
TEST_F(OsveziGrupeDb, ADateInNeitherFormIsNeverNewerAndFailsItsInsert)
{
    izvozi();
    uvozi();
    ASSERT_EQ(messages, QStringList{"KONEC osveževanja GRUP !"});
    // Leaves G01 in B and takes H01 out, so the one run goes both ways: an existing row that needs
    // a date comparison and a new row that needs an insert.
    ASSERT_EQ(superOn(b, "DELETE FROM darv.ka061grp WHERE code_061 = 'H01'"), "");
    {
        dbf::TXBase e;
        e.setFilename(save() + "xgk61grp.dbf");
        e.Open();
        for (e.GotoBOF(); !e.Eof(); e.GotoNext()) {
            // Read as a date, this would be later than the one in B and G01 would be updated. The
            // changed description makes such an update visible.
            e.PutFieldByName("DATUMIPL", "2099-01-01");
            e.PutFieldByName("DESC_061", "Spremenjeno");
            e.Post();
        }
        e.Close();
    }
    uvozi();
    // G01 is in B: not newer, left. H01 is not: its insert fails at the date.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("GRUPE:")) << messages[0].toStdString();
    // Two rows read. H01 counts as new and as an error, and the blank third column shows that G01
    // was not updated.
    EXPECT_EQ(stevci()[0], "2/1//1");
    EXPECT_EQ(superOn(b, "SELECT desc_061 FROM darv.ka061grp WHERE code_061 = 'G01'"), "Laboratorijske storitve");
}

// In another installation the trigger switches name its user, as its tables do.
TEST_F(OsveziGrupeDb, TriggerSwitchesFollowTheInstallation)
{
    izvozi();
    naBazo(b);
    // Set after the export, which must still read A under the usual user, and put back right after
    // the click so that nothing later runs under this name.
    fm->currUserAsDarv = "NI_TAKEGA";
    messages.clear();
    fm->findChild<QAction *>("mmOsveziGrupe")->trigger();
    fm->btOsveziGrupe->click();
    fm->currUserAsDarv = "DARV";
    // That user has no such trigger (DARV has), so the switch went to it.
    ASSERT_GE(messages.size(), 1);
    EXPECT_EQ(messages[0], "ORA-04080: trigger 'BTKA061GRP' does not exist") << messages.join("|").toStdString();
    // The triggers of DARV must be untouched by switches meant for the other user.
    EXPECT_EQ(vklopljeni(), "OOOOOOOOO");
}

TEST_F(OsveziGrupeDb, PruningDeletesOnlyTheLinksTheFilesDropped)
{
    izvozi();
    uvozi();
    ASSERT_EQ(messages, QStringList{"KONEC osveževanja GRUP !"});
    // A: G01 loses A1 while H01 gains it; H01 loses its department links and
    // HC4; G01 gains department HEM.
    ASSERT_EQ(superOn(db, "DELETE FROM darv.po061grp WHERE idpo_061 = 6102; "
                          "INSERT INTO darv.po061grp VALUES (6110, 602, 702, '2015-03-14', 'ANA'); "
                          "DELETE FROM darv.po061spg WHERE sifra061 = 602; "
                          "INSERT INTO darv.po061spg VALUES (6210, 601, 32, '2', 'N', 'L1', '2015-03-12', 'ANA'); "
                          "DELETE FROM darv.po065hc0 WHERE idpo_065 = 6503"),
              "");
    izvozi();
    uvozi();
    // Links are pruned as pairs of group and activity. A1 is still in the file, for H01, but G01's
    // own link to it is gone; H01 keeps its other three and gains A1.
    EXPECT_EQ(vsebina(b, "po061grp"), "G01|A10;H01|A1;H01|A10;H01|A20;H01|A30");
    // H01 has no department row in the file: its links stay.
    EXPECT_EQ(superOn(b, "SELECT string_agg(g.code_061 || o.code_031, ',' ORDER BY g.code_061, o.code_031) FROM darv.po061spg p "
                         "JOIN darv.ka061grp g USING (sifra061) JOIN darv.kr031org o USING (sifra031)"),
              "G01BIO,G01HEM,H01HEM");
    // H01 still has rows in this file, HC1 and HC3, so its link to HC4 counts as dropped and is
    // deleted.
    EXPECT_EQ(superOn(b, "SELECT string_agg(h.code_055, ',' ORDER BY h.code_055) FROM darv.po065hc0 p "
                         "JOIN darv.ka055hc0 h USING (sifra055)"),
              "HC1,HC3");

    // An entry naming activities exported only those links: G01's A1 link in
    // B (put back) stays, while A10 is still held.
    ASSERT_EQ(superOn(b, "INSERT INTO darv.po061grp SELECT 9999, g.sifra061, a.sifra060, NULL, 'X' "
                         "FROM darv.ka061grp g, darv.ka060ak0 a WHERE g.code_061 = 'G01' AND a.code_060 = 'A1'"),
              "");
    // G01 now names one activity, and H01 is not exported at all. The list must be set before
    // izvozi, which writes it to disk.
    seznam = {"###", "G01", "A10"};
    izvozi();
    uvozi();
    // The file holds just G01's link to A10 and cannot tell whether A has others. Pruning by it
    // would delete A1 merely because it was not asked for, so a group with named activities keeps
    // its links.
    EXPECT_EQ(superOn(b, "SELECT string_agg(a.code_060, ',' ORDER BY a.code_060) FROM darv.po061grp p "
                         "JOIN darv.ka061grp g USING (sifra061) JOIN darv.ka060ak0 a USING (sifra060) "
                         "WHERE g.code_061 = 'G01'"),
              "A1,A10");
}

} // namespace
} // namespace tavo::test
