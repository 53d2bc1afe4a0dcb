// The groups and activities export against the stand-in's demo groups: the
// ten files read back, the long texts, whole-item matching and the error
// paths, driven through the page's menu item and button.
#include "refresh/dbf/longtextstore.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/exports/exportfixed.h"
#include "refresh/groups/grupe.h"
#include "tests/refresh/rfs_db_fixture.h"

#include <QAction>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>

namespace tavo::test {
namespace {

class PripraviGrupeDb : public RfsDbTest
{
protected:
    void SetUp() override
    {
        RfsDbTest::SetUp();
        fm = loggedOn();
        fm->currSaveDir = save();
        ASSERT_TRUE(QDir().mkpath(save()));
        for (const auto &d : refresh::grupneDatoteke())
            ASSERT_TRUE(QFile::copy(QString(TAVO_RFS_PREDLOGE) + "/" + d.ime, save() + d.ime)) << d.ime;
    }

    // Writes the list file under the given name, opens the page from the
    // menu and presses "Pripravi".
    void izvozi(const QStringList &list, const QString &fileName = "xg_grupe.str")
    {
        QFile f(save() + fileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(platform::toAnsi(list.join("\r\n") + "\r\n"));
        f.close();
        auto *a = fm->mmPriprava->findChild<QAction *>("mmGrupeaktivnosti");
        ASSERT_NE(a, nullptr);
        a->trigger();
        ASSERT_EQ(fm->pcRFS->currentWidget(), fm->tabPrGrupe);
        ASSERT_EQ(fm->meGrupInit->Lines().mid(0, list.size()), list);
        fm->btPrGrupe->click();
    }

    // The rows of a file, each its fields joined with "|", in file order.
    QStringList rows(const char *file, const QStringList &fields) { return dbfRows(save() + file, fields); }
    QStringList sorted(QStringList l)
    {
        l.sort();
        return l;
    }

    std::unique_ptr<refresh::TfmRFS> fm;
};

TEST_F(PripraviGrupeDb, ExportsTheListedGroupsIntoTheTenFiles)
{
    // An XML text of the fixed-group export and a group text of an earlier
    // export already in the store.
    refresh::shraniVShrambo(fm->GetFileStringList(), refresh::kljucXmlTeksta("9001"), "<analiza koda=\"POR\"/>");
    fm->ShraniLongText("INFO060OLD", QString(300, u'x'));
    fm->SaveFileStringList();

    izvozi({"###", "G01 STORITVE", "A10", "###", "H01"}, "XG_GRUPE.STR");
    EXPECT_EQ(messages, QStringList{"PRIPRAVA GRUP NAREJENA!"});

    EXPECT_EQ(rows("xgk61grp.dbf", {"POPRAVI", "CODE_061", "DESC_061", "TYPE_061", "SIFRA038", "DATUMIPL", "USER_IPL"}),
              (QStringList{"|G01|Laboratorijske storitve|L|38|12032015|ANA",
                           "|H01|Hematološke preiskave|H|38|12032015 14:05:00|ANA"}));
    // G01 admits only A10; H01 all its activities; A10 once.
    EXPECT_EQ(sorted(rows("xgk60ak0.dbf", {"CODE_060", "CODE_031", "OPIS_060", "TRAJ_060", "INFO_060", "DATUMIPL"})),
              (QStringList{"A10|BIO|Odvzem krvi|10|Pacient naj bo tešč.|12032015 14:05:00",
                           "A20||Celotna krvna slika|15|MEMO_SAVEDINFILE|12032015 14:05:00",
                           "A30|STA|Sedimentacija|60||"}));
    EXPECT_EQ(rows("xgk62nhc.dbf", {"CODE_060", "CODE_011", "KOL1_062", "DATUMIPL"}),
              QStringList{"A10|S100|1|12032015"});
    EXPECT_EQ(sorted(rows("xgo61grp.dbf", {"CODE_061", "CODE_060", "DATUMIPL", "USER_IPL"})),
              (QStringList{"G01|A10|12.03.2015 14:05:00|ANA", "H01|A10|12.03.2015 14:05:00|ANA",
                           "H01|A20|12.03.2015 14:05:00|ANA", "H01|A30||VLK"}));
    EXPECT_EQ(rows("xgo61spg.dbf", {"CODE_061", "CODE_031", "ORDR_061", "LABG_061", "DATUMIPL"}),
              (QStringList{"G01|BIO|1|L1|12032015", "H01|HEM|1|L2|12032015 14:05:00"}));
    EXPECT_EQ(rows("xgo65hc0.dbf", {"CODE_061", "ORDIN065", "CODE_055", "CARD_065"}),
              (QStringList{"H01|1|HC1|A", "H01|2|HC3|A", "H01|3|HC4|B"}));
    // The group's items, and the items holding one of them.
    EXPECT_EQ(sorted(rows("xgk55hc0.dbf", {"CODE_055", "DESC_055", "CRIT_055", "COTXL055", "DATUMIPL"})),
              (QStringList{"HC1|Levkociti|K1|2|12032015 14:05:00", "HC2|Eritrociti|K1|2|12032015",
                           "HC3|Hemoglobin|K2|1|12032015", "HC4|Trombociti|K2|1|", "HC5|Krvna slika|||12032015"}));
    // The cycle HC1 <-> HC2: each link once.
    EXPECT_EQ(sorted(rows("xgo55shc.dbf", {"CODEN055", "CODE_055", "ORDIN055"})),
              (QStringList{"HC1|HC2|1", "HC2|HC1|1"}));
    // The first laboratory row of each item that has one; no services for HC4.
    EXPECT_EQ(sorted(rows("xgk55lab.dbf", {"CODE_055", "IZVID055", "REF__055", "TOL__055", "RESUL055"})),
              (QStringList{"HC1|D|4,0 - 10,0|0,5|x10^9/L", "HC2|D|4,2 - 5,4|0,1|x10^12/L", "HC3|D|120 - 160|1|g/L"}));
    EXPECT_EQ(sorted(rows("xgk62nhh.dbf", {"CODE_055", "CODE_011", "KOL1_062", "STAT_062"})),
              (QStringList{"HC1|S200|1,5|1", "HC3|S200|1|1"}));

    // The long note travels in the store; the XML text stays, the old group
    // text is gone.
    fm->nastaviSaveDir(home() + "/drugje/");
    fm->nastaviSaveDir(save());
    EXPECT_EQ(fm->PreberiLongText("INFO060A20", dbf::TLongTextStore::Marker()),
              super("SELECT info_060 FROM darv.ka060ak0 WHERE code_060 = 'A20'"));
    EXPECT_EQ(fm->PreberiLongText("INFO060A20", dbf::TLongTextStore::Marker()).size(), 300);
    EXPECT_EQ(fm->PreberiLongText(refresh::kljucXmlTeksta("9001"), dbf::TLongTextStore::Marker()),
              "<analiza koda=\"POR\"/>");
    EXPECT_NE(fm->PreberiLongText("INFO060OLD", dbf::TLongTextStore::Marker()), QString(300, u'x'));
    EXPECT_TRUE(fm->btPrGrupe->isEnabled());
}

TEST_F(PripraviGrupeDb, MatchesWholeCodesAndLeavesOtherGroupsOut)
{
    const struct
    {
        const char *name;
        QStringList list;
        QStringList groups, activities, items;
    } cases[] = {
        // B is not a listed group; C is not in the database.
        {"AB,C", {"###", "AB", "###", "C"}, {"AB"}, {"A1"}, {}},
        // A1 is not A10.
        {"A10 only", {"###", "G01", "A10"}, {"G01"}, {"A10"}, {}},
        // Type X: its rows but no items.
        {"type X", {"###", "X01"}, {"X01"}, {"X10"}, {}},
        {"a code with SQL in it", {"###", "G01'||'", "###", "X' or '1'='1"}, {}, {}, {}},
    };
    for (const auto &c : cases) {
        messages.clear();
        izvozi(c.list);
        EXPECT_EQ(messages, QStringList{"PRIPRAVA GRUP NAREJENA!"}) << c.name;
        EXPECT_EQ(rows("xgk61grp.dbf", {"CODE_061"}), c.groups) << c.name;
        EXPECT_EQ(sorted(rows("xgk60ak0.dbf", {"CODE_060"})), c.activities) << c.name;
        EXPECT_EQ(rows("xgk55hc0.dbf", {"CODE_055"}), c.items) << c.name;
        EXPECT_EQ(rows("xgo65hc0.dbf", {"CODE_055"}), QStringList{}) << c.name;
    }
    EXPECT_EQ(rows("xgo61spg.dbf", {"CODE_061", "CODE_031"}), QStringList{});
}

TEST_F(PripraviGrupeDb, FollowsLongComponentChainsAndTheFirstItemOfACode)
{
    // H02 holds C1, the head of a chain C1 -> C2 -> ... -> C7 that ends in a
    // cycle back to C3: deeper than the levels the export names by
    // subqueries. Item 908 shares C2's code with a higher status, so C2's
    // laboratory row and services are 908's.
    super("INSERT INTO darv.ka061grp (sifra061, code_061, desc_061, type_061, stat_061, datumipl, user_ipl) "
          "VALUES (606, 'H02', 'Verige', 'H', '1', '2015-03-12 00:00:00', 'ANA'); "
          "INSERT INTO darv.ka055hc0 (sifra055, code_055, desc_055, stat_055, datumipl, user_ipl) "
          "SELECT 900 + i, 'C' || i, 'Člen ' || i, '1', '2015-03-12 00:00:00', 'ANA' FROM generate_series(1, 7) i; "
          "INSERT INTO darv.ka055hc0 (sifra055, code_055, desc_055, stat_055, datumipl, user_ipl) "
          "VALUES (908, 'C2', 'Drugi C2', '2', '2015-03-12 00:00:00', 'ANA'); "
          "INSERT INTO darv.po065hc0 (idpo_065, sifra061, sifra055, ordin065, card_065, datumipl, user_ipl) "
          "VALUES (6601, 606, 901, '1', 'A', '2015-03-12 00:00:00', 'ANA'); "
          "INSERT INTO darv.po055shc (idpo_055, sifna055, sifra055, ordin055, card_055, datumipl, user_ipl) "
          "SELECT 5600 + i, 900 + i, 901 + i, '1', 'A', '2015-03-12 00:00:00', 'ANA' FROM generate_series(1, 6) i; "
          "INSERT INTO darv.po055shc (idpo_055, sifna055, sifra055, ordin055, card_055, datumipl, user_ipl) "
          "VALUES (5607, 907, 903, '2', 'B', '2015-03-12 00:00:00', 'ANA'); "
          "INSERT INTO darv.ka055lab (sifra055, izvid055, datumipl, user_ipl) "
          "SELECT 900 + i, 'L' || i, '2015-03-12 00:00:00', 'ANA' FROM generate_series(1, 8) i; "
          "INSERT INTO darv.ka062nhh (sifra062, sifra055, sifra011, kol1_062, stat_062, datumipl, user_ipl) "
          "VALUES (6601, 902, 1101, 1, '1', '2015-03-12 00:00:00', 'ANA'), "
          "(6602, 908, 1103, 2, '1', '2015-03-12 00:00:00', 'ANA'), "
          "(6603, 907, 1102, 3, '1', '2015-03-12 00:00:00', 'ANA')");

    // H01 after it: the shallow walk of the demo group in the same export.
    izvozi({"###", "H02", "###", "H01"});
    EXPECT_EQ(messages, QStringList{"PRIPRAVA GRUP NAREJENA!"});
    EXPECT_EQ(rows("xgk61grp.dbf", {"CODE_061"}), (QStringList{"H01", "H02"}));
    // Depth first, each link once.
    const QStringList links = rows("xgo55shc.dbf", {"CODEN055", "CODE_055", "ORDIN055"});
    EXPECT_EQ(links.filter(QRegularExpression("^C")),
              (QStringList{"C1|C2|1", "C2|C3|1", "C3|C4|1", "C4|C5|1", "C5|C6|1", "C6|C7|1", "C7|C3|2"}));
    EXPECT_EQ(sorted(links.filter(QRegularExpression("^HC"))), (QStringList{"HC1|HC2|1", "HC2|HC1|1"}));
    EXPECT_EQ(sorted(rows("xgk55hc0.dbf", {"CODE_055", "DESC_055"})),
              (QStringList{"C1|Člen 1", "C2|Člen 2", "C3|Člen 3", "C4|Člen 4", "C5|Člen 5", "C6|Člen 6", "C7|Člen 7",
                           "HC1|Levkociti", "HC2|Eritrociti", "HC3|Hemoglobin", "HC4|Trombociti", "HC5|Krvna slika"}));
    EXPECT_EQ(sorted(rows("xgk55lab.dbf", {"CODE_055", "IZVID055"})),
              (QStringList{"C1|L1", "C2|L8", "C3|L3", "C4|L4", "C5|L5", "C6|L6", "C7|L7", "HC1|D", "HC2|D", "HC3|D"}));
    EXPECT_EQ(sorted(rows("xgk62nhh.dbf", {"CODE_055", "CODE_011", "KOL1_062"})),
              (QStringList{"C2|S300|2", "C7|S200|3", "HC1|S200|1,5", "HC3|S200|1"}));

    // The same code through a shallow group: H03 holds only 909, a third C2.
    super("INSERT INTO darv.ka061grp (sifra061, code_061, desc_061, type_061, stat_061, datumipl, user_ipl) "
          "VALUES (607, 'H03', 'Tretji C2', 'H', '1', '2015-03-12 00:00:00', 'ANA'); "
          "INSERT INTO darv.ka055hc0 (sifra055, code_055, desc_055, stat_055, datumipl, user_ipl) "
          "VALUES (909, 'C2', 'Tretji C2', '1', '2015-03-12 00:00:00', 'ANA'); "
          "INSERT INTO darv.po065hc0 (idpo_065, sifra061, sifra055, ordin065, card_065, datumipl, user_ipl) "
          "VALUES (6602, 607, 909, '1', 'A', '2015-03-12 00:00:00', 'ANA')");
    izvozi({"###", "H03"});
    EXPECT_EQ(rows("xgk55hc0.dbf", {"CODE_055", "DESC_055"}), QStringList{"C2|Tretji C2"});
    EXPECT_EQ(rows("xgk55lab.dbf", {"CODE_055", "IZVID055"}), QStringList{"C2|L8"});
    EXPECT_EQ(rows("xgk62nhh.dbf", {"CODE_055", "CODE_011"}), QStringList{"C2|S300"});
}

TEST_F(PripraviGrupeDb, RefusalsLeaveTheFilesAsTheyWere)
{
    izvozi({"###", "H01"});
    const QStringList groups = rows("xgk61grp.dbf", {"CODE_061"});
    const QStringList items = rows("xgk55hc0.dbf", {"CODE_055"});
    ASSERT_EQ(groups, QStringList{"H01"});

    // A list beyond the room: refused before any file is touched.
    QStringList longList;
    for (int i = 1; i <= 100; ++i)
        longList << "###" << QString("G%1").arg(i);
    messages.clear();
    izvozi(longList);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("99")) << messages[0].toStdString();
    EXPECT_EQ(rows("xgk61grp.dbf", {"CODE_061"}), groups);

    // A missing template: the engine's error 60, the other nine untouched.
    ASSERT_TRUE(QFile::remove(save() + "xgk62nhh.dbf"));
    messages.clear();
    izvozi({"###", "G01"});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("ERROR:60")) << messages[0].toStdString();
    EXPECT_EQ(rows("xgk61grp.dbf", {"CODE_061"}), groups);
    EXPECT_EQ(rows("xgk55hc0.dbf", {"CODE_055"}), items);
    EXPECT_TRUE(fm->btPrGrupe->isEnabled());
}

TEST_F(PripraviGrupeDb, ScriptPrepareShowsNoClosingMessage)
{
    QFile f(save() + "xg_grupe.str");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("###\r\nG01\r\n");
    f.close();
    fm->p_autoPrepare = true;
    fm->findChild<QAction *>("mmGrupeaktivnosti")->trigger();
    fm->btPrGrupe->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(rows("xgk61grp.dbf", {"CODE_061"}), QStringList{"G01"});

    // "Shrani inicializacijo" writes the memo back.
    fm->meGrupInit->SetLines({"###", "H01 STORITVE", "A20"});
    fm->btShraniGrupInit->click();
    QFile back(save() + "xg_grupe.str");
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), "###\r\nH01 STORITVE\r\nA20\r\n");
}

} // namespace
} // namespace tavo::test
