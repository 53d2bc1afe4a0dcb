// The groups 023 and palette transfers against the stand-in: exported from
// database A through the export pages, imported into database B (other ids)
// through the import pages.
#include "common/dialoghooks.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/groups/grupe.h"
#include "refresh/groups/palete.h"
#include "refresh/frame/result.h"
#include "tests/refresh/rfs_db_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tavo::test {
namespace {

// Shared ground of both transfers. One form serves both databases, and naBazo moves it from one to
// the other; the exchange files in save() carry the data between them. A test exports on A, may
// then change B or the files, imports on B and compares what arrived.
class PrenosDb : public RfsTwoDbTest
{
protected:
    void SetUp() override
    {
        // An ASSERT in the called SetUp leaves only that function. The wrapper makes this one stop
        // as well, before fm is used without having been built.
        ASSERT_NO_FATAL_FAILURE(RfsTwoDbTest::SetUp());
        // A disabled QAction ignores trigger(), and the tests open their pages through the menu
        // items.
        fm->omogociMenije(true);
        fm->p_rfsShrani = true;
        // A fixed clock makes the log lines predictable: the entries are expected to start with
        // 02.03.2026.
        fm->Sedaj = [] { return QDateTime(QDate(2026, 3, 2), QTime(10, 0)); };
        // The exports fill existing files and need the templates in place. QFile::copy does not
        // overwrite, so a file already present in save() fails here.
        for (const auto &d : refresh::datotekeGrup023() + refresh::datotekePalet())
            ASSERT_TRUE(QFile::copy(QString(TAVO_RFS_PREDLOGE) + "/" + d.ime, save() + d.ime)) << d.ime;
        // Answers modal dialogs, which would otherwise wait for a user and hang the test. The text
        // of a result dialog is kept before the dialog is rejected; other dialogs are just closed.
        common::setModalResponder([this](QDialog &d) {
            if (auto *r = qobject_cast<refresh::TfmResult *>(&d))
                shown = r->meResult->toPlainText().split('\n');
            d.reject();
        });
    }

    // Writes the list file, opens the export page from its menu item on A
    // and presses "Pripravi".
    void izvozi(const char *item, const QString &file, const QStringList &list, QPushButton *button)
    {
        // The list must be on disk before the menu item is triggered, because opening the page
        // loads it into the memo that the export reads.
        writeFile(save() + file, list);
        naBazo(db);
        // Cleared after the switch of database, so a test sees just the messages of opening the
        // page and of the run.
        messages.clear();
        fm->findChild<QAction *>(item)->trigger();
        button->click();
    }
    // Opens the import page on B from its menu item and presses "Osveži".
    void uvozi(const char *item, QPushButton *button)
    {
        naBazo(b);
        messages.clear();
        // Without this, a run that opens no result dialog would seem to have shown the text of the
        // run before.
        shown.clear();
        fm->findChild<QAction *>(item)->trigger();
        button->click();
    }

    QStringList vrstice(const char *file, const QStringList &fields)
    {
        QStringList out = dbfRows(save() + file, fields);
        // Sorted so that the tests do not depend on the order in which the export wrote the
        // records.
        out.sort();
        return out;
    }
    static QString beri(const QString &path)
    {
        QFile f(path);
        // The marker keeps a file that was not written apart from an empty one in a failed
        // comparison. The bytes are decoded from the ANSI code page, as the reports contain
        // Slovene letters.
        return f.open(QIODevice::ReadOnly) ? platform::fromAnsi(f.readAll()) : QString("<missing>");
    }
    QStringList boxes(std::initializer_list<QLineEdit *> edits)
    {
        QStringList out;
        for (QLineEdit *e : edits)
            out << e->text();
        return out;
    }

    // Lines of the last result dialog, empty if the import showed none.
    QStringList shown;
};

// --- groups 023 ---

class Grupe023Db : public PrenosDb
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PrenosDb::SetUp());
        // A third group: older in A than in B.
        const QString g3 = "INSERT INTO darv.ka023grp VALUES (2304, 'G3', 'Brisi', 'L', '1', 'ANA', 'ANA', '%1', "
                           "'2015-01-05')";
        // The date decides what the import does with G3: A's copy is from 2015 and B's, inserted
        // next, from 2020, so B's must survive. Items and services in B move up by 5000, so item
        // 801 of A is 5801 there and a link imported by id instead of code would miss its item.
        ASSERT_EQ(superOn(db, g3.arg("2015-03-12")), "");
        // B: G1 missing, G2 older, G3 newer; items and services under other
        // ids; no links.
        ASSERT_EQ(superOn(b, g3.arg("2020-01-01") + "; DELETE FROM darv.ka023grp WHERE code_023 = 'G1'; "
                                                   "UPDATE darv.ka023grp SET datumipl = '2014-01-01', desc_023 = 'Stara' "
                                                   "WHERE code_023 = 'G2'; "
                                                   "UPDATE darv.ka055hc0 SET sifra055 = sifra055 + 5000; "
                                                   "UPDATE darv.ka011nhc SET sifra011 = sifra011 + 5000; "
                                                   "DELETE FROM darv.po011hc0; DELETE FROM darv.po023grp"),
                  "");
    }
    // The blanks around G2 are deliberate: the export has to trim a line before it compares codes.
    void izvozi023(const QStringList &list = {"G1", " G2 ", "G3"})
    {
        izvozi("mmpriprGrupe0231", "XG_023.STR", list, fm->btPripravi023);
    }
    void uvozi023() { uvozi("mmGrupe023", fm->btOsvezi023); }
    QString povezave(const StandinDatabase &d)
    {
        // Describes the links by codes instead of ids, so the texts of A and B can be compared
        // although their ids differ. A NULL card_011 counts as 0 because that is how it travels
        // through the file. Sorting inside string_agg makes the text independent of row order;
        // with no links the aggregate is NULL and the result reads as empty.
        return superOn(d, "SELECT string_agg(x, ';' ORDER BY x) FROM ("
                          "SELECT concat_ws('|', g.code_023, h.code_055, p.ordin011, coalesce(p.card_011, 0), p.inf__011, p.stat_011) x "
                          "FROM darv.po011hc0 p JOIN darv.ka023grp g USING (sifra023) JOIN darv.ka055hc0 h USING (sifra055) "
                          "WHERE g.code_023 IN ('G1', 'G2') UNION ALL "
                          "SELECT concat_ws('|', g.code_023, s.code_011, p.stat_023, p.user_cre) "
                          "FROM darv.po023grp p JOIN darv.ka023grp g USING (sifra023) JOIN darv.ka011nhc s USING (sifra011) "
                          "WHERE g.code_023 IN ('G1', 'G2')) v");
    }
    // Each row lists its counts separated by slashes: "3/1/1/" becomes 3, 1, 1 and an empty last
    // column. The final slash matters, since it produces the tab before the empty error count.
    QString povzetek(const QStringList &rows)
    {
        const QString b16(16, ' ');
        const char *names[] = {"KA023GRP      ", "PO023GRP ", "PO011HC0 "};
        QString s = "\r\n" + b16 + "tabela\t             vseh\tnovih\tpopr\tnapak\r\n" + b16 + QString(94, '-') + "\r\n";
        for (int i = 0; i < 3; ++i)
            s += b16 + names[i] + "\t" + rows[i].split('/').join('\t') + "\r\n";
        return s;
    }
};

TEST_F(Grupe023Db, ExportWritesTheListedGroupsWithTheirLinks)
{
    izvozi023();
    EXPECT_EQ(messages, QStringList{"KONČANA PRIPRAVA GRUP 023!"});
    // A time of day is written behind the date, while midnight leaves the date alone: G1 has
    // 12032015 14:05:00, G2 just 12032015. SIFRA023 holds the ids of A.
    EXPECT_EQ(vrstice("xgk23grp.dbf", {"SIFRA023", "CODE_023", "DESC_023", "USER_CRE", "DATUMIPL", "DATUMCRE"}),
              (QStringList{"2301|G1|Krvne preiskave|ANA|12032015 14:05:00|05012015",
                           "2302|G2|Urinske preiskave|ANA|12032015|05012015", "2304|G3|Brisi|ANA|12032015|05012015"}));
    // Integers as integers, a NULL one as 0; the group without a code not at all.
    EXPECT_EQ(vrstice("xgp11hc0.dbf", {"CODE_023", "SIFRA055", "CODE_055", "ORDIN011", "CARD_011", "STAT_011", "DATUMIPL"}),
              (QStringList{"G1|801|HC1|1|1|1|12032015 14:05:00", "G1|803|HC3|2|0|1|12032015",
                           "G2|804|HC4|1|2|0|12032015"}));
    EXPECT_EQ(vrstice("xgp23grp.dbf", {"CODE_023", "SIFRA011", "CODE_011", "STAT_023", "USER_IPL"}),
              (QStringList{"G1|1101|S100|1|ANA", "G1|1102|S200|1|ANA", "G2|1103|S300|0|ANA"}));

    // Whole codes only; a code with SQL in it is a value.
    for (const QStringList &list : {QStringList{"G"}, QStringList{"1"}, QStringList{"G1' or '1'='1"}, QStringList{}}) {
        // The files still hold the rows of the preceding export on the first pass, so empty
        // results also prove that a run which selects nothing clears them. G would find G1 and G2
        // if codes were matched by prefix, and 1 would find G1 if matched by part.
        izvozi023(list);
        EXPECT_EQ(vrstice("xgk23grp.dbf", {"CODE_023"}), QStringList{}) << list.join(",").toStdString();
        EXPECT_EQ(vrstice("xgp11hc0.dbf", {"CODE_023"}), QStringList{}) << list.join(",").toStdString();
        EXPECT_EQ(vrstice("xgp23grp.dbf", {"CODE_023"}), QStringList{}) << list.join(",").toStdString();
    }

    // "Shrani inicializacijo" writes XG_023.STR; the menu item shows it again.
    fm->meGrupInit023->SetLines({"G7", "G8"});
    fm->btShrInit023->click();
    // Emptied so that the lines found after reopening the page can have come from nowhere but the
    // saved file.
    fm->meGrupInit023->clear();
    fm->findChild<QAction *>("mmpriprGrupe0231")->trigger();
    EXPECT_EQ(fm->meGrupInit023->Lines(), (QStringList{"G7", "G8"}));
    EXPECT_EQ(fm->pcRFS->currentWidget(), fm->tabPripr023);
}

// The three groups cover the three outcomes: G1 is inserted, G2 is older in B and updated, G3 is
// newer in B and left. An id below 2300 shows that G1 did not keep its 2301 from A. An insert
// fills the creation stamp and an update the change stamp, so G1 has no user_ipl and G2 keeps ANA
// as creator.
TEST_F(Grupe023Db, ImportFindsRowsByCodeAndUpdatesOlderGroups)
{
    izvozi023();
    uvozi023();
    EXPECT_EQ(messages, QStringList{"KONEC osveževanja GRUP !"});
    EXPECT_EQ(shown, QStringList{});
    // G1 new with a sequence id, G2 updated and stamped, G3 left.
    EXPECT_EQ(superOn(b, "SELECT string_agg(concat_ws('|', code_023, sifra023 < 2300, desc_023, coalesce(user_ipl, '-'), "
                         "coalesce(datumipl >= current_date - 1, false), user_cre, "
                         "coalesce(datumcre >= current_date - 1, false)), ';' ORDER BY code_023) "
                         "FROM darv.ka023grp WHERE code_023 IN ('G1', 'G2', 'G3')"),
              "G1|t|Krvne preiskave|-|f|VLK|t;G2|f|Urinske preiskave|VLK|t|ANA|f;G3|f|Brisi|ANA|f|ANA|f");
    // Links by code; a NULL integer travels as 0.
    EXPECT_EQ(povezave(b), povezave(db));
    // Three groups are read, one is new and one updated; G3 counts as read alone. Boxes whose
    // count did not arise stay empty and do not show 0.
    EXPECT_EQ(boxes({fm->ed023Vseh, fm->ed023Novih, fm->ed023Popr, fm->ed023Nap, fm->edPo011Vseh, fm->edPo011Novih,
                     fm->edPo011Popr, fm->edPo011Nap, fm->edPo023Vseh, fm->edPo023Novih, fm->edPo023Popr,
                     fm->edPo023Nap}),
              (QStringList{"3", "1", "1", "", "3", "3", "", "", "3", "3", "", ""}));
    // Unlike the boxes, the report writes 0 for updated links, while the error column stays empty.
    const QString summary = povzetek({"3/1/1/", "3/3/0/", "3/3/0/"});
    EXPECT_EQ(beri(work() + "/napGrupe023.txt"), summary + "\r\n");
    // Compared whole, so the log must hold this one entry and nothing else.
    EXPECT_EQ(beri(home() + "/log/TAVO_SYS.LOG"), "02.03.2026 REFRESH GRUPE023 : " + summary + "\r\n");
    // The import must leave no rows behind in this table when it ends.
    EXPECT_EQ(superOn(b, "SELECT count(*) FROM tavo_util.tavo_rfs"), "0");
    EXPECT_TRUE(fm->btOsvezi023->isEnabled());
}

TEST_F(Grupe023Db, MissingItemsAreCountedAndActiveOnesTold)
{
    izvozi023();
    // HC3's link is active, HC4's is not.
    ASSERT_EQ(superOn(b, "DELETE FROM darv.ka055hc0 WHERE code_055 IN ('HC3', 'HC4')"), "");
    uvozi023();
    // The silent skip of HC4 follows from its STAT_011 of 0 in the link file; HC3 has 1 and is
    // reported. The transfer goes on after both, so the closing message still comes.
    EXPECT_EQ(messages, (QStringList{"NAPAKA : NE OBSTAJA HC HC3", "KONEC osveževanja GRUP !"}));
    EXPECT_EQ(fm->edPo011Vseh->text(), "3");
    // Of the three links read, HC1 is the one whose item is still in B.
    EXPECT_EQ(fm->edPo011Novih->text(), "1");
    EXPECT_FALSE(fm->edPo011Nap->text().isEmpty());

    // In a PREPARE run nothing is told.
    ASSERT_EQ(superOn(b, "DELETE FROM darv.po011hc0"), "");
    fm->p_autoPrepare = true;
    uvozi023();
    // The closing message is held back as well, not just the one about HC3.
    EXPECT_EQ(messages, QStringList{});
}

TEST_F(Grupe023Db, NoToAFailedGroupInsertLeavesTheLinkFilesUnread)
{
    izvozi023();
    // Existing names are cut to five characters so that the type change itself succeeds. After it
    // the insert of G1 fails, as Krvne preiskave is longer than the column.
    ASSERT_EQ(superOn(b, "ALTER TABLE darv.ka023grp ALTER COLUMN desc_023 TYPE varchar(5) USING left(desc_023, 5)"), "");
    // Answers No to the question that the failed insert raises, which ends the reading of groups.
    answerYes = false;
    uvozi023();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("GRUPE:")) << messages[0].toStdString();
    EXPECT_EQ(shown.value(0), messages[0]);
    // The failing group is counted as read, new and wrong, so the new count includes the attempt.
    // G2 and G3 are not reached, and the empty link boxes show that those files were not read.
    EXPECT_EQ(boxes({fm->ed023Vseh, fm->ed023Novih, fm->ed023Nap, fm->edPo011Vseh, fm->edPo023Vseh}),
              (QStringList{"1", "1", "1", "", ""}));
    // A run stopped by the answer No still gets its dated log entry.
    EXPECT_TRUE(beri(home() + "/log/TAVO_SYS.LOG").startsWith("02.03.2026 REFRESH GRUPE023 : \r\n"));
    EXPECT_EQ(povezave(b), "");
}

TEST_F(Grupe023Db, BadInputEndsTheTransfer)
{
    izvozi023();
    // A missing template: error 60 before any file is emptied.
    ASSERT_TRUE(QFile::rename(save() + "xgp23grp.dbf", save() + "drugo.dbf"));
    // Asks for G2 alone, so a run that got as far as writing would leave a different group file
    // from the three groups exported before.
    izvozi023({"G2"});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("ERROR:60")) << messages[0].toStdString();
    // The three groups of the first export are still there, so the files were checked before the
    // first one was emptied.
    EXPECT_EQ(vrstice("xgk23grp.dbf", {"CODE_023"}), (QStringList{"G1", "G2", "G3"}));
    // Put back because the import below needs the complete set of files.
    ASSERT_TRUE(QFile::rename(save() + "drugo.dbf", save() + "xgp23grp.dbf"));

    // A number that is no number: the conversion error; the groups stay.
    {
        // Spoils the first link record in place. The inner block ends the life of the table
        // object, and Close releases the file before the import opens it.
        dbf::TXBase e;
        e.setFilename(save() + "xgp11hc0.dbf");
        e.Open();
        e.GotoBOF();
        e.PutFieldByName("ORDIN011", "x1");
        e.Post();
        e.Close();
    }
    uvozi023();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("x1")) << messages[0].toStdString();
    // G1 was missing in B, so its presence shows that the group stage had been committed before
    // the links were converted.
    EXPECT_EQ(superOn(b, "SELECT count(*) FROM darv.ka023grp WHERE code_023 = 'G1'"), "1");
    // The conversion error leaves the import before the report is written.
    EXPECT_FALSE(QFile::exists(work() + "/napGrupe023.txt"));
}

// --- palettes ---

class PaleteDb : public PrenosDb
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PrenosDb::SetUp());
        // A: a palette of the old department. B: no P03, no S400, no STA, P01
        // described otherwise; departments and services under other ids.
        ASSERT_EQ(superOn(db, "INSERT INTO darv.ka116pal VALUES (1605, 'P05', 'Stara paleta', 'N', '1', 33, NULL, 'VLK')"),
                  "");
        // Each change drives one outcome: P03 and S400 have to be added, P05 has to be refused for
        // lack of department STA, and P01 must keep B's own description. The moved ids make a
        // match by id instead of by code fail.
        ASSERT_EQ(superOn(b, "DELETE FROM darv.ka116pal WHERE code_116 = 'P03'; "
                             "DELETE FROM darv.ka011nhc WHERE code_011 = 'S400'; "
                             "DELETE FROM darv.kr031org WHERE code_031 = 'STA'; "
                             "UPDATE darv.ka116pal SET desc_116 = 'Drugače' WHERE code_116 = 'P01'; "
                             "DELETE FROM darv.po116nhc; "
                             "UPDATE darv.kr031org SET sifra031 = sifra031 + 500; "
                             "UPDATE darv.ka011nhc SET sifra011 = sifra011 + 5000"),
                  "");
    }
    // A ### line precedes each palette, and the code is the first word of the line after it: P01
    // STORITVE selects P01. P05 shows that a code may stand alone.
    void izvoziPalete(const QStringList &list = {"###", "P01 STORITVE", "###", "P03 STORITVE", "###", "P05"})
    {
        izvozi("mmPrPalete", "xp_palet.str", list, fm->btPrPal);
    }
    void uvoziPalete() { uvozi("mmOsveziPalete", fm->btOsvPAL); }
    // Same scheme as for the groups, but with two tabs behind the name and a number in the error
    // column, so the rows have no final slash: "3/1/0/1" gives four filled columns.
    QString povzetek(const QStringList &rows)
    {
        const QString b16(16, ' ');
        const char *names[] = {"palete  ", "povez.  ", "storitve"};
        QString s = "\r\n" + b16 + "tabela  \t\tvseh\tnovih\tpopr\tnapak\r\n" + b16 + QString(68, '-') + "\r\n";
        for (int i = 0; i < 3; ++i)
            s += b16 + names[i] + "\t\t" + rows[i].split('/').join('\t') + "\r\n";
        return s;
    }
};

TEST_F(PaleteDb, ExportWritesEachServiceOnce)
{
    izvoziPalete();
    EXPECT_EQ(messages, QStringList{"PRIPRAVA PALET NAREJENA!"});
    EXPECT_EQ(vrstice("xp116pal.dbf", {"CODE_116", "DESC_116", "SERV_116", "CODE_031"}),
              (QStringList{"P01|Paleta biokemije|D|BIO", "P03|Hematološka paleta|D|HEM", "P05|Stara paleta|N|STA"}));
    // S200 belongs to both P01 and P03 and so has two link records here, but a single record in
    // the service file below.
    EXPECT_EQ(vrstice("xp116nhc.dbf", {"CODE_116", "CODE_011"}),
              (QStringList{"P01|S100", "P01|S200", "P03|S200", "P03|S400"}));
    // Numbers are written with a decimal comma and without trailing zeros. As in the group files,
    // midnight is left out of a date: 01.01.2015 against 01.03.2018 08:30:00. A service without an
    // article keeps an empty CODE_010.
    EXPECT_EQ(vrstice("xp011nhc.dbf", {"CODE_011", "CODE_010", "CODE_170", "KOL__011", "COEF_011", "DATOD011",
                                       "DATDO011", "INFO_011"}),
              (QStringList{"S100|ART1|DDV0|1|1,25|01.01.2015|31.12.2030 23:59:00|Odvzem krvi iz vene v laboratoriju.",
                           "S200||DDV0|1||01.01.2015||", "S400||DDV95|2||01.03.2018 08:30:00||Posvet pred preiskavo."}));

    // Whole codes; a list without a code selects no palette without one.
    izvoziPalete({"###", "P0", "###", "P01' or '1'='1"});
    // P0 would find the three palettes if codes were matched by prefix, and the quoted text would
    // select rows if it were pasted into the statement.
    EXPECT_EQ(vrstice("xp116pal.dbf", {"CODE_116"}), QStringList{});

    // "Shrani inicializacijo" writes xp_palet.str; without it the page empties the memo.
    fm->mePalInit->SetLines({"###", "P02"});
    fm->btPrPalShr->click();
    fm->mePalInit->clear();
    fm->findChild<QAction *>("mmPrPalete")->trigger();
    EXPECT_EQ(fm->mePalInit->Lines(), (QStringList{"###", "P02"}));
    // With the list gone, opening the page has to clear the memo; otherwise P02 from the previous
    // opening would remain.
    ASSERT_TRUE(QFile::remove(save() + "xp_palet.str"));
    fm->findChild<QAction *>("mmPrPalete")->trigger();
    EXPECT_EQ(fm->mePalInit->Lines(), QStringList{});
}

TEST_F(PaleteDb, ImportAddsWhatBLacks)
{
    izvoziPalete();
    uvoziPalete();
    EXPECT_EQ(messages, QStringList{});
    // The empty second line is the line break with which the summary begins, so STA is the one
    // problem reported.
    EXPECT_EQ(shown.mid(0, 2), (QStringList{"Ni oddelka STA", ""}));
    // P01 as B had it (its department id is A's, which B knows under another), P03 new with B's department; S400 new, so its link comes in this run.
    EXPECT_EQ(superOn(b, "SELECT string_agg(concat_ws('|', p.code_116, p.desc_116, o.code_031, p.user_ipl), ';' "
                         "ORDER BY p.code_116) FROM darv.ka116pal p LEFT JOIN darv.kr031org o USING (sifra031) "
                         "WHERE p.code_116 IN ('P01', 'P03', 'P05')"),
              "P01|Drugače|ANA;P03|Hematološka paleta|HEM|VLK");
    // The link of P03 to S400 needs both rows that this import adds, so palettes and services must
    // be in place before the links are read.
    EXPECT_EQ(superOn(b, "SELECT string_agg(p.code_116 || '|' || s.code_011, ';' ORDER BY p.code_116, s.code_011) "
                         "FROM darv.po116nhc n JOIN darv.ka116pal p USING (sifra116) JOIN darv.ka011nhc s USING (sifra011)"),
              "P01|S100;P01|S200;P03|S200;P03|S400");
    // S400 has no article in A, hence sifra010 stays NULL. The tax is found by its code, and the
    // time of day in datod011 survives the trip through the file.
    EXPECT_EQ(superOn(b, "SELECT concat_ws('|', s.sifra011 >= 1000, s.kol__011, s.datod011, s.sifra010 IS NULL, "
                         "d.code_170, s.info_011, s.user_ipl) FROM darv.ka011nhc s JOIN darv.pr170dk0 d USING (sifra170) "
                         "WHERE s.code_011 = 'S400'"),
              "t|2.000|2018-03-01 08:30:00|t|DDV95|Posvet pred preiskavo.|VLK");
    // Palettes: three read, P03 new, P05 wrong, while P01 counts as read alone. All four links are
    // new, because the setup emptied the link table. Of three services S400 is the new one.
    const QString summary = povzetek({"3/1/0/1", "4/4/0/0", "3/1/0/0"});
    EXPECT_EQ(beri(work() + "/napGrupe.txt"), "Ni oddelka STA\r\n" + summary + "\r\n");
    EXPECT_EQ(beri(home() + "/log/TAVO_SYS.LOG"), "02.03.2026 REFRESH PALETE : " + summary + "\r\n");
    EXPECT_EQ(superOn(b, "SELECT count(*) FROM tavo_util.tavo_rfs"), "0");
}

TEST_F(PaleteDb, MissingTaxOrArticleSkipsTheService)
{
    izvoziPalete();
    // Deleted after the export, so the files still name both codes. ART1 is the article of S100
    // and DDV95 the tax of S400.
    ASSERT_EQ(superOn(b, "DELETE FROM darv.pr170dk0 WHERE code_170 = 'DDV95'; "
                         "DELETE FROM darv.ka010res WHERE code_010 = 'ART1'"),
              "");
    uvoziPalete();
    // The messages follow the order of work: palettes, then services, then links. The last one is
    // a consequence of the missing tax: S400 was not inserted, so its link finds no service.
    EXPECT_EQ(shown.mid(0, 4), (QStringList{"Ni oddelka STA", "Ni artikla ART1", "Ni davka DDV95", "Ni storitve S400"}));
    EXPECT_EQ(superOn(b, "SELECT count(*) FROM darv.ka011nhc WHERE code_011 = 'S400'"), "0");
}

TEST_F(PaleteDb, UnattendedImportShowsNothing)
{
    izvoziPalete();
    // Set after the export, so it affects the import alone. Department STA is still missing in B,
    // so there is a problem that an attended run would show.
    fm->pAutomatika = true;
    uvoziPalete();
    EXPECT_EQ(messages, QStringList{});
    EXPECT_EQ(shown, QStringList{});
    // The log entry is what remains of an unattended run for the user to look at.
    EXPECT_TRUE(beri(home() + "/log/TAVO_SYS.LOG").startsWith("02.03.2026 REFRESH PALETE : "));
}

TEST_F(PaleteDb, AnotherInstallationsPalettesGoIntoItsTables)
{
    izvoziPalete();
    // The installation's own copies of the tables, in A, with A's departments and taxes.
    const QString user = scriptUser("P", "Geslo2024");
    // PostgreSQL folds unquoted names to lower case, so the schema is addressed in that form,
    // while the form gets the user name as it was returned.
    const QString u = user.toLower();
    QString sql;
    // LIKE copies the columns, defaults, constraints and indexes but no rows. The import runs as
    // darv, which therefore needs rights on these tables and, granted below, on the schema.
    for (const char *t : {"ka116pal", "po116nhc", "ka011nhc", "kr031org", "pr170dk0", "ka010res"})
        sql += QString("CREATE TABLE %1.%2 (LIKE darv.%2 INCLUDING ALL); GRANT ALL ON %1.%2 TO darv; ").arg(u, t);
    // Departments, taxes and articles are filled because the import looks codes up in them;
    // palettes, links and services stay empty so that everything found there later came from the
    // import. The getsequence wrapper lets the schema draw ids from the sequences of darv.
    sql += QString("INSERT INTO %1.kr031org SELECT * FROM darv.kr031org; INSERT INTO %1.pr170dk0 SELECT * FROM "
                   "darv.pr170dk0; INSERT INTO %1.ka010res SELECT * FROM darv.ka010res; "
                   "CREATE FUNCTION %1.getsequence(p varchar) RETURNS numeric LANGUAGE sql AS "
                   "'SELECT darv.getsequence(p)'; GRANT USAGE ON SCHEMA %1 TO darv")
               .arg(u);
    ASSERT_EQ(superOn(db, sql), "");
    // Taken before the import, to show afterwards that the palettes of darv did not grow.
    const QString before = superOn(db, "SELECT count(*) FROM darv.ka116pal");
    fm->currUserAsDarv = user;
    // The target schema lies in A, so the import is started by hand here: uvoziPalete would switch
    // to B.
    naBazo(db);
    messages.clear();
    fm->findChild<QAction *>("mmOsveziPalete")->trigger();
    fm->btOsvPAL->click();
    // P05 arrives this time, because the copied departments include STA.
    EXPECT_EQ(superOn(db, "SELECT string_agg(code_116, ',' ORDER BY code_116) FROM " + u + ".ka116pal"), "P01,P03,P05");
    EXPECT_EQ(superOn(db, "SELECT count(*) FROM " + u + ".po116nhc"), "4");
    EXPECT_EQ(superOn(db, "SELECT count(*) FROM darv.ka116pal"), before);
}

} // namespace
} // namespace tavo::test
