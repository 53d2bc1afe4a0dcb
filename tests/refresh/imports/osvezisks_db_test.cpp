// TAVO_RFS's common code lists import against the stand-in: the lists
// exported from one database (A) refresh another (B) that the test changed.
#include "tests/refresh/rfs_db_fixture.h"

#include "common/dialoghooks.h"
#include "platform/formats.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/frame/result.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTimer>

namespace tavo::test {
namespace {

// Checks the import of the common code lists from database A into database B. SetUp() does the
// whole preparation: it exports from A, changes B in five ways, logs on to B and opens the import
// page, so a test mostly just presses btOsveziSKS. The results are held against spremembe() for
// the list of changes, aktivne() for the data, counters() for the form, and the log and history. A
// last test, on another fixture, checks the sequence and user functions of the schema.
class OsveziSKS : public RfsTwoDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RfsTwoDbTest::SetUp());
        fm->edPotSKS->setText(save());
        fm->omogociMenije(true);
        // the export from A
        naBazo(db);
        fm->findChild<QAction *>("mmPripraviSKS")->trigger();
        fm->btPripravaSKS->click();
        ASSERT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
        // B: a changed text, a missing value, an inactive value with equal
        // texts, a missing head, a key with trailing blanks
        ASSERT_EQ(superOn(b, "UPDATE darv.kg000ss0 SET opis_000 = 'Stari opis' WHERE id___000 = 5001; "
                             "DELETE FROM darv.kg000ss0 WHERE id___000 = 5002; "
                             "UPDATE darv.kg000ss0 SET stat_000 = '0' WHERE id___000 = 5003; "
                             "DELETE FROM darv.ka000hed WHERE sifra000 = 'X01'; "
                             "UPDATE darv.kg000ss0 SET kljuc000 = kljuc000 || '  ', opis_000 = 'Drugače' "
                             "WHERE id___000 = 5005"),
                  "");
        naBazo(b);
        fm->p_rfsShrani = true;
        fm->mmOsveziSKS->trigger();
    }


    // The active values of the exported lists, as one text.
    QString aktivne(StandinDatabase &d)
    {
        // Value 5003 is left out because it is active in A and inactive in B. Keys are compared
        // without trailing blanks, and coalesce keeps a value with an empty text in the list:
        // joining NULL would make it NULL, and string_agg would drop it.
        return superOn(d, "SELECT string_agg(v.sifra000 || '/' || rtrim(v.kljuc000) || '/' || coalesce(v.opis_000, '') "
                          "|| '/' || coalesce(v.opis1000, ''), ';' ORDER BY v.sifra000, rtrim(v.kljuc000)) "
                          "FROM darv.kg000ss0 v WHERE v.stat_000 = '1' AND v.id___000 <> 5003 "
                          "AND v.sifra000 IN ('Z01', 'Z02', 'P10', 'G34', 'X01')");
    }

    QStringList rez() { return refresh::preberiVrstice(save() + "rezultati/SKS.rez"); }

    QStringList counters() const
    {
        // Read, inserted, updated, errors: first for the heads, then for the values. A counter
        // with nothing to count is empty, not 0.
        QStringList r;
        for (QLineEdit *e : {fm->edStGlSKS, fm->edInsGlSKS, fm->edUpdGlSKS, fm->edErrGlSKS, fm->edStVrSKS,
                             fm->edInsVrSKS, fm->edUpdVrSKS, fm->edErrVrSKS})
            r << e->text();
        return r;
    }

    // Values that the export should hold, counted in A: active ones in active lists of type S. The
    // test needs no fixed number when the fixture's data change.
    int vrednosti() { return superOn(db, "SELECT count(*) FROM darv.kg000ss0 v JOIN darv.ka000hed h USING (sifra000) "
                                         "WHERE v.stat_000 = '1' AND h.stat_000 = '1' AND h.type_000 = 'S'").toInt(); }

    QStringList spremembe() const
    {
        // What SetUp() did to B, as the import should report it: new heads first, then the values
        // list by list. A changed value takes a second line with the old and the new text. Value
        // 5003 is absent because its texts are equal.
        return {"Skupni Šifranti", "NOVO: X01", "POPR: Z01  10001", "       OPIS_000 staro:Stari opis  novo:UKC Ljubljana",
                "NOVO: Z01  10002", "POPR: Z02  VZA", "       OPIS_000 staro:Drugače  novo:Vzajemna d.v.z."};
    }
};

TEST_F(OsveziSKS, RoundTripMakesBsActiveValuesEqualAs)
{
    answerYes = false;
    fm->btOsveziSKS->click();
    EXPECT_EQ(rez(), spremembe());
    EXPECT_EQ(aktivne(b), aktivne(db));
    // The import leaves the inactive value inactive; equal texts give it no reason to touch the
    // row.
    EXPECT_EQ(superOn(b, "SELECT stat_000 || opis_000 FROM darv.kg000ss0 WHERE id___000 = 5003"),
              "0Splošna bolnišnica Celje");
    EXPECT_EQ(superOn(b, "SELECT h.type_000 || h.user_ipl || '/' || v.user_ipl FROM darv.ka000hed h, darv.kg000ss0 v "
                         "WHERE h.sifra000 = 'X01' AND v.sifra000 = 'Z01' AND v.kljuc000 = '10002'"),
              "SVLK/VLK");
    // the key with trailing blanks is updated where it stands
    EXPECT_EQ(superOn(b, "SELECT opis_000 FROM darv.kg000ss0 WHERE id___000 = 5005"), "Vzajemna d.v.z.");
    const QString n = QString::number(vrednosti());
    // Five heads read and X01 inserted; of the n values, 10002 is inserted while 10001 and VZA are
    // updated.
    EXPECT_EQ(counters(), QStringList({"5", "1", "", "", n, "1", "2", ""}));
    EXPECT_EQ(messages, QStringList{"Konec osveževanja SKUPNIH ŠIFRANTOV .       PREGLED?\r\n"});
    QFile log(home() + "/log/TAVO_SYS.LOG");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(platform::fromAnsi(log.readAll()),
              platform::formats::dateToStr(QDate::currentDate()) + "  REFRESH: DARV  DARV.KA000HED  INS:1  UPD:  ERR:\r\n"
                  + QString(21, ' ') + "DARV  DARV.KG000SS0  INS:1  UPD:2  ERR:\r\n");
    EXPECT_EQ(superOn(b, "SELECT string_agg(vrstarfs || napakerfs, ',') FROM tavo_util.tavo_rfs"), "SKSN");
    EXPECT_EQ(fm->pcRFS->currentWidget(), fm->TabNull);
    EXPECT_TRUE(fm->btOsveziSKS->isEnabled());

    // again: nothing to do
    messages.clear();
    fm->btOsveziSKS->click();
    EXPECT_EQ(rez(), QStringList{"Skupni Šifranti"});
    // With no change found there is nothing to view, so a plain closing message replaces the
    // question.
    EXPECT_EQ(messages, QStringList{"KONEC osveževanja SKUPNIH ŠIFRANTOV!"});
}

TEST_F(OsveziSKS, CheckOnlyListsAndOffersTheViewer)
{
    const QString before = aktivne(b);
    fm->cbSKSsamoPreverjanje->setChecked(true);
    QString shown;
    // The viewer's text has to be read while the dialog is open. btIzhod then closes it, which
    // lets the import go on.
    common::setModalResponder([&](QDialog &d) {
        auto *r = qobject_cast<refresh::TfmResult *>(&d);
        ASSERT_NE(r, nullptr);
        shown = r->meResult->toPlainText();
        r->btIzhod->click();
    });
    fm->btOsveziSKS->click();
    EXPECT_EQ(aktivne(b), before);
    EXPECT_EQ(rez(), spremembe());
    EXPECT_EQ(messages, QStringList{"Konec preverjanja SKUPNIH ŠIFRANTOV .       PREGLED?\r\n"});
    EXPECT_EQ(shown, spremembe().join("\n") + "\n");
}

TEST_F(OsveziSKS, FailedHeadInsertIsCountedListedAndAsked)
{
    // an inactive head: the lookup takes it as new, the primary key refuses it
    ASSERT_EQ(superOn(b, "UPDATE darv.ka000hed SET stat_000 = '0' WHERE sifra000 = 'G34'"), "");
    answerYes = true;
    common::setModalResponder([](QDialog &d) { d.reject(); });
    fm->btOsveziSKS->click();
    ASSERT_GE(messages.size(), 3);
    // ORA-00001 is Oracle's error for a broken unique constraint: the head is in the table
    // already, just not active.
    EXPECT_TRUE(messages[0].startsWith("NAPAKA \r\nORA-00001")) << messages[0].toStdString();
    EXPECT_EQ(messages[1], "NAPAKA pri osveževanju SKUPNIH ŠIFRANTOV!");
    EXPECT_TRUE(rez().contains("NAPAKA: dodajanje glaveG34"));
    EXPECT_EQ(fm->edErrGlSKS->text(), "1");
    EXPECT_EQ(superOn(b, "SELECT string_agg(napakerfs, ',') FROM tavo_util.tavo_rfs"), "D");

    // with "brez sporočil" no question; in automation no summary either
    messages.clear();
    // G34 is still inactive, so the same insert fails again, this time without anyone to ask.
    fm->cbBrez->setChecked(true);
    fm->pAutomatika = true;
    fm->btOsveziSKS->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    // Still 1 after a second failing run: the counters start anew with each run.
    EXPECT_EQ(fm->edErrGlSKS->text(), "1");
    EXPECT_EQ(superOn(b, "SELECT string_agg(napakerfs, ',') FROM tavo_util.tavo_rfs"), "D,D");
}

TEST_F(OsveziSKS, MissingFileWritesNoLogAndNoHistory)
{
    ASSERT_TRUE(QDir().mkpath(home() + "/prazna"));
    // The empty folder lacks both files; the message names the values' file.
    fm->edPotSKS->setText(home() + "/prazna/");
    fm->btOsveziSKS->click();
    EXPECT_EQ(messages, QStringList{"Datoteka " + home() + "/prazna/KG000SS0.dbf ne obstaja"});
    EXPECT_FALSE(QFile::exists(home() + "/log/TAVO_SYS.LOG"));
    EXPECT_EQ(superOn(b, "SELECT count(*) FROM tavo_util.tavo_rfs"), "0");
    EXPECT_TRUE(fm->btOsveziSKS->isEnabled());
    EXPECT_TRUE(fm->mmOsvezevanje->menuAction()->isEnabled());
}

TEST_F(OsveziSKS, BadExchangeFilesEndTheRun)
{
    // a head whose length is not a number ends the run; the heads before it stay
    dbf::TXBase t;
    t.setFilename(save() + "KA000HED.DBF");
    t.Open();
    for (t.GotoBOF(); !t.Eof(); t.GotoNext())
        if (t.GetFieldByName("SIFRA000") == "Z01") {
            t.PutFieldByName("DOL__000", "x");
            t.Post();
        }
    t.Close();
    fm->btOsveziSKS->click();
    EXPECT_EQ(messages, QStringList{"'x' is not a valid integer value"});
    // X01 comes before Z01 in the exchange file and is kept, although the run ended at Z01.
    EXPECT_EQ(superOn(b, "SELECT count(*) FROM darv.ka000hed WHERE sifra000 = 'X01'"), "1");
    EXPECT_EQ(superOn(b, "SELECT count(*) FROM tavo_util.tavo_rfs"), "0");
    EXPECT_TRUE(fm->btOsveziSKS->isEnabled());

    // a file that cannot be opened: its message only, nothing written
    messages.clear();
    ASSERT_TRUE(QFile::remove(save() + "KA000HED.DBF"));
    // Left by the run above; removed so that a new one would be noticed.
    ASSERT_TRUE(QFile::remove(save() + "rezultati/SKS.rez"));
    fm->btOsveziSKS->click();
    EXPECT_EQ(messages, QStringList{"NE MOREM ODPRETI tabele: KA000HED"});
    EXPECT_FALSE(QFile::exists(save() + "rezultati/SKS.rez"));
    EXPECT_FALSE(QFile::exists(home() + "/log/TAVO_SYS.LOG"));
}

TEST_F(OsveziSKS, PrekiniStopsBeforeTheNextRowAndTheEndStepsRun)
{
    // pressed while the first head row lets the messages through (the run
    // lets them through twice before its rows)
    QTimer::singleShot(0, [this] {
        // A timer of 0 ms fires in a later pass of the event loop. The first two levels use up the
        // two passes before the rows, so the click falls into the one during the first head.
        // Another pass added to the import would need another level here.
        QTimer::singleShot(0, [this] { QTimer::singleShot(0, [this] { fm->btSKSPrekini->click(); }); });
    });
    answerYes = false;
    fm->btOsveziSKS->click();
    EXPECT_EQ(fm->edStGlSKS->text(), "1");
    // The values are not started at all, yet the log and the history entry are written as after a
    // full run.
    EXPECT_EQ(fm->edStVrSKS->text(), "");
    QFile log(home() + "/log/TAVO_SYS.LOG");
    EXPECT_TRUE(log.exists());
    EXPECT_EQ(superOn(b, "SELECT count(*) FROM tavo_util.tavo_rfs"), "1");
}

TEST_F(OsveziSKS, ReplicationWritesTheResultUnderThePathField)
{
    const QString repl = home() + "/repl/";
    ASSERT_TRUE(QDir().mkpath(repl));
    for (const char *f : {"KA000HED.DBF", "KG000SS0.DBF"})
        ASSERT_TRUE(QFile::copy(save() + f, repl + f));
    // Moves the save directory away while the path field still shows save(). The result file has
    // to follow the path field.
    fm->nastaviSaveDir(repl);
    answerYes = false;
    fm->btOsveziSKS->click();
    EXPECT_EQ(rez(), spremembe());
    EXPECT_FALSE(QFile::exists(repl + "rezultati/SKS.rez"));
}

TEST_F(OsveziSKS, UnattendedRefreshAsksNothing)
{
    iniForThisDatabase();
    writeScript("sks.txt", {"CONNECT DARV " + StandinDatabase::password("DARV") + " " + b.alias(), "REFRESH SKS"});
    // The first form has served for the export; the script is run by a new one, which gets the
    // folder of the exchange files as its last argument.
    fm.reset();
    awaitAutoLogin();
    auto run = makeForm({"@sks.txt", "NULL", "NULL", "ALL", save()});
    showAndActivate(*run);
    run->tiAutoStartTimer();
    // Changes were made, so an attended run would have asked about viewing them.
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_FALSE(run->isVisible());
    EXPECT_EQ(aktivne(b), aktivne(db));
    EXPECT_EQ(superOn(b, "SELECT string_agg(vrstarfs || napakerfs, ',') FROM tavo_util.tavo_rfs"), "SKSN");
}

// --- what the imports rely on in the business schema ---

TEST_F(RfsDbTest, SequenceNumbersSurviveARollbackAndGetUserFollowsInitParam)
{
    auto fm = loggedOn();
    ora::TOracleQuery q;
    q.SetSession(&fm->osOracle);
    q.SetSQL("begin :naslednji:=darv.getSequence('KG000SS0'); end;");
    q.DeclareVariable("naslednji", ora::otInteger);
    q.Execute();
    const qlonglong first = q.GetVariable("naslednji").toLongLong();
    fm->osOracle.Rollback();
    // Runs the same block again after the rollback. Getting first + 1 shows that a number once
    // taken is not handed out again, so undone inserts leave gaps.
    q.Execute();
    EXPECT_EQ(q.GetVariable("naslednji").toLongLong(), first + 1);

    ora::TOracleQuery u;
    u.SetSession(&fm->osOracle);
    // Two different users show that getUser follows the last initParam and is no constant. The
    // rollback between setting and reading shows that the setting does not depend on the
    // transaction.
    for (const char *user : {"ABC", "VLK"}) {
        u.SetSQL(QStringLiteral("begin darv.pckLogParam.initParam('%1'); end;").arg(user));
        u.Execute();
        fm->osOracle.Rollback();
        u.SetSQL("select darv.pckLogParam.getUser from dual");
        u.Execute();
        EXPECT_EQ(u.FieldAsString(0), user);
    }
}

} // namespace
} // namespace tavo::test
