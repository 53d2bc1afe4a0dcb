// TAVO_RFS's report forms, parameters and analysis definitions imports
// against the stand-in: the groups exported from one database (A) refresh
// another (B) that the test changed first.
#include "tests/refresh/rfs_db_fixture.h"

#include "common/dialoghooks.h"
#include "platform/formats.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/frame/result.h"

#include <QAction>
#include <QPushButton>

namespace tavo::test {
namespace {

// Drives three import groups (report forms, parameters, analysis definitions) through a round trip
// between two databases. SetUp points the path fields at save(); izvoz() then exports from A and
// logs the form on to B. Next a test spoils B by SQL or the exchange files through vDatoteko(),
// which has to follow izvoz() because the export writes those files. It then presses the group's
// button and compares the result list, B's rows, the counters on the form, the log file and the
// history table.
class OsveziObrazce : public RfsTwoDbTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp() returns from that function alone; the macro ends
        // this one too, so nothing below runs on a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(RfsTwoDbTest::SetUp());
        fm->edPotSKS->setText(save());
        fm->edPotOBR->setText(save());
        fm->omogociMenije(true);
        // the change viewer a Yes to the end question opens
        common::setModalResponder([](QDialog &d) { d.reject(); });
    }

    // Exports the groups from A (after A's changes) and logs on to B.
    void izvoz(const QString &changesOfA = QString())
    {
        // A's changes have to be in place before the export, otherwise the exchange files would
        // not carry them. With no argument A stays as the fixture made it.
        if (!changesOfA.isEmpty()) {
            ASSERT_EQ(superOn(db, changesOfA), "");
        }
        naBazo(db);
        // Object names of a menu action and of the button that exports the group. findChild()
        // returns null for an unknown name, so these must follow the form's object names.
        for (auto [menu, button] : {std::pair{"mmPripraviObrazci", "btPripraviObr"},
                                    std::pair{"mmPripraviParametri", "btPripravaPar"},
                                    std::pair{"AnalizemedpodatkovPrip", "btAHCPriprava"}}) {
            fm->findChild<QAction *>(menu)->trigger();
            fm->findChild<QPushButton *>(button)->click();
        }
        // An export that shows a message has not gone as planned. The check also guarantees an
        // empty list, so the tests can compare messages exactly with what the import alone says.
        ASSERT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
        naBazo(b);
        fm->p_rfsShrani = true;
    }

    // Sets a field of the exchange file's rows whose key field holds key.
    void vDatoteko(const QString &file, const QString &keyField, const QString &key, const QString &field,
                   const QString &value)
    {
        // Walks the whole table and changes each row that matches, not just the first: key 42 in
        // KA901RAT.DBF hits all fields of form 42. The key field itself may be the one changed,
        // since a row is tested once before the walk moves on. An empty value blanks the field.
        dbf::TXBase t;
        t.setFilename(save() + file);
        t.Open();
        for (t.GotoBOF(); !t.Eof(); t.GotoNext())
            if (t.GetFieldByName(keyField) == key) {
                t.PutFieldByName(field, value);
                t.Post();
            }
        t.Close();
    }

    // Runs SQL on B and returns its result as text. The tests compare change statements with "" to
    // be sure that they went through.
    QString b_(const QString &sql) { return superOn(b, sql); }
    // The three groups share OBR.rez, and a run replaces what the run before it left. The first
    // line is the group's title, followed by the lines for what was found new or different.
    QStringList rez() { return refresh::preberiVrstice(save() + "rezultati/OBR.rez"); }
    static QStringList texts(std::initializer_list<QLineEdit *> edits)
    {
        // Counters are compared as text because one that counted nothing stays empty and does not
        // show 0.
        QStringList r;
        for (QLineEdit *e : edits)
            r << e->text();
        return r;
    }
    QString log()
    {
        // A log that cannot be opened reads as empty, so comparing with "" also covers a run that
        // created no log file.
        QFile f(home() + "/log/TAVO_SYS.LOG");
        return f.open(QIODevice::ReadOnly) ? platform::fromAnsi(f.readAll()) : QString();
    }
    // One entry per recorded run: the group's name followed by N for a run without errors or D for
    // one with errors, as in OBRN and OBRD. No recorded run gives an empty text.
    QString history() { return b_("SELECT coalesce(string_agg(vrstarfs || napakerfs, ','), '') FROM tavo_util.tavo_rfs"); }
    // Everything of the three form tables of B, as one text.
    QString obrazciB()
    {
        // The rows are sorted by their own text before hashing, so the digest depends on content
        // and not on storage order. A change in any column of the three tables changes it.
        return b_("SELECT md5(string_agg(t, ';' ORDER BY t)) FROM (SELECT r::text t FROM darv.ka900rep r UNION ALL "
                  "SELECT r::text FROM darv.ka901rat r UNION ALL SELECT r::text FROM darv.ka902rpr r) x");
    }
    QString triggersB()
    {
        // PostgreSQL keeps O in tgenabled for a trigger that fires normally and D for a disabled
        // one. The parameter tests expect O for all three after success, rollback and conversion
        // error alike.
        return b_("SELECT string_agg(tgname || ':' || tgenabled::text, ',' ORDER BY tgname) FROM pg_trigger "
                  "WHERE tgname IN ('btka007par', 'btpr107par', 'btpr207ext')");
    }
};

// --- report forms ---

TEST_F(OsveziObrazce, ObrInsertsNewFormsUnderBsNumbersAndUpdatesOnlyWhereAsked)
{
    izvoz();
    // B: the recipe form missing; form 40 moved; form 42 moved, but its
    // exchange row does not ask for updates; form 44 has a LEFT_900 that A
    // has not
    ASSERT_EQ(b_("DELETE FROM darv.ka901rat WHERE sifra900 = 41; DELETE FROM darv.ka902rpr WHERE sifra900 = 41; "
                 "DELETE FROM darv.ka900rep WHERE sifra900 = 41; "
                 "UPDATE darv.ka900rep SET left_900 = 99 WHERE sifra900 = 40; "
                 "UPDATE darv.ka900rep SET left_900 = 77 WHERE sifra900 = 42; "
                 "UPDATE darv.ka900rep SET left_900 = 5 WHERE sifra900 = 44"),
              "");
    // Blanking POPRAVI takes back the request to update form 42. The import should still list the
    // difference, but leave B's 77 alone.
    vDatoteko("KA900REP.DBF", "SIFRA900", "42", "POPRAVI", "");
    // Answers No to the question at the end, so the change viewer is not opened.
    answerYes = false;
    fm->findChild<QAction *>("mmOsveziObr")->trigger();
    EXPECT_EQ(fm->pcRFS->currentWidget(), fm->tabOsveziOBR);
    fm->btOsveziOBR->click();

    // Lines follow the order of the exchange file. A new form is listed by its name, its field and
    // text by the exchange number 41, not by the number 45 that B gives it. Form 42 is listed
    // although its row is not updated.
    EXPECT_EQ(rez(), QStringList({"OBRAZCI (KA900REP,KA901RAT,KA902RPR)", "POPR(900): 40", "NOVO(900): Recept – zeleni",
                                  "NOVO(901): 41  1", "NOVO(902): 41  Glava", "POPR(900): 42", "POPR(900): 44"}));
    // the new form takes B's highest number + 1, its field a sequence
    // number, its text B's highest text number + 1
    EXPECT_EQ(b_("SELECT sifra900 || '/' || code_900 || '/' || coalesce(sifrax03::text, '-') FROM darv.ka900rep "
                 "WHERE desc_900 = 'Recept – zeleni'"),
              "45/REC/9001");
    // The field's number comes from a sequence and is not fixed, so the query only asks whether it
    // reaches 1000.
    EXPECT_EQ(b_("SELECT string_agg(desc_901 || '/' || ordin901 || '/' || (sifra901 >= 1000), ',') FROM darv.ka901rat "
                 "WHERE sifra900 = 45"),
              "Zdravilo/1/true");
    // VLK in user_ipl marks a row written by the import.
    EXPECT_EQ(b_("SELECT string_agg(sifra902 || '/' || init_902 || '/' || user_ipl, ',') FROM darv.ka902rpr "
                 "WHERE sifra900 = 45"),
              "4/RECEPT/VLK");
    // 40 goes back to A's value 10, 42 keeps 77, and 44 becomes NULL: an empty exchange value
    // overwrites B's 5 and is not skipped.
    EXPECT_EQ(b_("SELECT string_agg(sifra900 || ':' || coalesce(left_900::text, 'NULL'), ',' ORDER BY sifra900) "
                 "FROM darv.ka900rep WHERE sifra900 IN (40, 42, 44)"),
              "40:10,42:77,44:NULL");
    // For each table the order is read, inserted, updated, errors. Four forms are read, one is
    // inserted and three count as updated, which includes form 42 although its row kept B's value.
    EXPECT_EQ(texts({fm->edSt900, fm->edIns900, fm->edUp900, fm->edErr900, fm->edSt901, fm->edIns901, fm->edUp901,
                     fm->edErr901, fm->edSt902, fm->edIns902, fm->edUp902, fm->edErr902}),
              QStringList({"4", "1", "3", "", "5", "1", "", "", "3", "1", "", ""}));
    // The date stands on the first line only. The 21 blanks take the place of a ten-character date
    // and the 11 characters of "  REFRESH: ", so the table names line up.
    EXPECT_EQ(log(), platform::formats::dateToStr(QDate::currentDate())
                         + "  REFRESH: DARV  DARV.KA900REP  INS:1  UPD:3  ERR:\r\n" + QString(21, ' ')
                         + "DARV  DARV.KA901RAT  INS:1  UPD:  ERR:\r\n" + QString(21, ' ')
                         + "DARV  DARV.KA902RPR  INS:1  UPD:  ERR:\r\n");
    EXPECT_EQ(history(), "OBRN");
    EXPECT_EQ(messages, QStringList{"Konec osveževanja OBRAZCEV .       PREGLED?\r\n"});
    EXPECT_EQ(fm->pcRFS->currentWidget(), fm->TabNull);

    // again: only the form whose update was not asked for
    messages.clear();
    fm->btOsveziOBR->click();
    // The new form is not listed again, although the exchange file calls it 41 and B calls it 45:
    // forms are not matched by number. Form 42 still differs, because its update was not asked
    // for.
    EXPECT_EQ(rez(), QStringList({"OBRAZCI (KA900REP,KA901RAT,KA902RPR)", "POPR(900): 42"}));
}

// B's form 41 gets another name but keeps its fields and texts. An import that looked for the rows
// under exchange number 41 would find them there and list nothing new for 901 and 902.
TEST_F(OsveziObrazce, ObrCheckOnlyListsANewFormsRowsAsNewWhateverItsExchangeNumberHoldsInB)
{
    izvoz();
    // B's form 41 is another form now, with the same fields and texts
    ASSERT_EQ(b_("UPDATE darv.ka900rep SET desc_900 = 'Drug obrazec' WHERE sifra900 = 41"), "");
    // Taken after the test's own change to B, so any later difference would come from the check
    // itself.
    const QString before = obrazciB();
    fm->cbOBRsamoPreverjanje->setChecked(true);
    answerYes = false;
    fm->btOsveziOBR->click();
    EXPECT_EQ(rez(), QStringList({"OBRAZCI (KA900REP,KA901RAT,KA902RPR)", "NOVO(900): Recept – zeleni",
                                  "NOVO(901): 41  1", "NOVO(902): 41  Glava"}));
    EXPECT_EQ(obrazciB(), before);
    EXPECT_EQ(messages, QStringList{"Konec preverjanja OBRAZCEV .       PREGLED?\r\n"});
}

// When B refuses a form, its fields and texts have no form to belong to. They must not be written
// under the number it would have had, nor be kept in memory and added to the next new form.
TEST_F(OsveziObrazce, ObrFormThatBRefusesGetsNoRowsNorLendsThemToTheNextNewForm)
{
    izvoz();
    // ADD CONSTRAINT also checks the rows already in the table, so the form with code REC has to
    // be deleted first. From then on the constraint refuses its insert.
    ASSERT_EQ(b_("DELETE FROM darv.ka901rat WHERE sifra900 = 41; DELETE FROM darv.ka902rpr WHERE sifra900 = 41; "
                 "DELETE FROM darv.ka900rep WHERE sifra900 = 41; "
                 "ALTER TABLE darv.ka900rep ADD CONSTRAINT ni_rec CHECK (code_900 <> 'REC')"),
              "");
    answerYes = true;
    bool startOff = false;
    // Replaces the fixture's way of answering, so it has to collect the messages itself. It
    // presses Yes where the box has that button and OK otherwise. The first message appears in the
    // middle of the run, which is the moment to see whether the start button is off.
    common::setMessageResponder([&](common::TMessageForm &f) {
        messages << f.message()->text();
        startOff = startOff || (messages.size() == 1 && !fm->btOsveziOBR->isEnabled());
        (f.button(common::mbYes) ? f.button(common::mbYes) : f.button(common::mbOK))->click();
    });
    fm->btOsveziOBR->click();
    EXPECT_TRUE(startOff);  // a second start would reuse the open files
    EXPECT_TRUE(fm->btOsveziOBR->isEnabled());
    ASSERT_EQ(messages.size(), 3) << messages.join("|").toStdString();
    EXPECT_TRUE(messages[0].startsWith("NAPAKA \r\nORA-")) << messages[0].toStdString();
    EXPECT_EQ(messages[1], "NAPAKA pri osveževanju OBRAZCEV!");
    EXPECT_EQ(fm->edErr900->text(), "1");
    // A refused form and its rows are still listed as new; the list tells what was found, not what
    // was stored.
    EXPECT_EQ(rez().mid(1, 3), QStringList({"NOVO(900): Recept – zeleni", "NOVO(901): 41  1", "NOVO(902): 41  Glava"}));
    // 45 is the number the refused form would have taken, B's highest being 44. Rows under it
    // would have no form.
    EXPECT_EQ(b_("SELECT count(*) FROM darv.ka901rat WHERE sifra900 = 45"), "0");
    EXPECT_EQ(b_("SELECT count(*) FROM darv.ka902rpr WHERE sifra900 = 45"), "0");
    EXPECT_EQ(history(), "OBRD");

    // the next run's new form takes that number and gets its own rows only
    ASSERT_EQ(b_("ALTER TABLE darv.ka900rep DROP CONSTRAINT ni_rec"), "");
    messages.clear();
    fm->btOsveziOBR->click();
    // The refused insert left no form 45 behind, so the highest number is still 44 and the new
    // form gets 45 this time as well.
    EXPECT_EQ(b_("SELECT sifra900 FROM darv.ka900rep WHERE desc_900 = 'Recept – zeleni'"), "45");
    // Rows left over from the refused run would show up here as a second name, such as
    // Zdravilo,Zdravilo.
    EXPECT_EQ(b_("SELECT string_agg(desc_901, ',') FROM darv.ka901rat WHERE sifra900 = 45"), "Zdravilo");
    EXPECT_EQ(b_("SELECT string_agg(desc_902, ',') FROM darv.ka902rpr WHERE sifra900 = 45"), "Glava");
}

// No to the error question takes effect between forms, not at once: the rows of the refused form
// are still gone through before the run stops.
TEST_F(OsveziObrazce, ObrNoToAnErrorFinishesTheFormsRowsAndStartsNoFurtherForm)
{
    izvoz();
    // Only the form's head is deleted. Its fields and texts stay in B under 41, yet the run counts
    // them as new because their form is new.
    ASSERT_EQ(b_("DELETE FROM darv.ka900rep WHERE sifra900 = 41; "
                 "ALTER TABLE darv.ka900rep ADD CONSTRAINT ni_rec CHECK (code_900 <> 'REC')"),
              "");
    answerYes = false;
    fm->btOsveziOBR->click();
    // Two forms are read, 40 and the refused 41; 42 and 44 are not reached. The field and text of
    // form 41 count as inserted although the form itself was refused.
    EXPECT_EQ(texts({fm->edSt900, fm->edErr900, fm->edSt901, fm->edIns901, fm->edSt902, fm->edIns902}),
              QStringList({"2", "1", "4", "1", "3", "1"}));
    EXPECT_EQ(rez().mid(1), QStringList({"NOVO(900): Recept – zeleni", "NOVO(901): 41  1", "NOVO(902): 41  Glava"}));
    EXPECT_EQ(history(), "OBRD");
}

// Four ways in which the exchange files end a run, one after another in the same folder and
// database. Since log() and history() are read again later on, the empty results at the end speak
// for the earlier runs too.
TEST_F(OsveziObrazce, ObrBadFilesEndTheRun)
{
    izvoz();
    // a file missing from the path field: no row, no log line, no history
    ASSERT_TRUE(QDir().mkpath(home() + "/druga"));
    // Copies two of the three files, so KA902RPR.DBF is the one that the run does not find.
    for (const char *f : {"KA900REP.DBF", "KA901RAT.DBF"})
        ASSERT_TRUE(QFile::copy(save() + f, home() + "/druga/" + f));
    fm->edPotOBR->setText(home() + "/druga/");
    fm->btOsveziOBR->click();
    EXPECT_EQ(messages, QStringList{"Datoteka " + home() + "/druga/KA902RPR.DBF ne obstaja"});
    EXPECT_EQ(log(), "");
    EXPECT_EQ(history(), "");
    EXPECT_TRUE(fm->btOsveziOBR->isEnabled());

    // a form number that is no number ends the run; the forms before it stay
    fm->edPotOBR->setText(save());
    // Form 41 stands before form 42 in the exchange file. With it gone from B, its insert shows
    // how far the run came before the bad number.
    ASSERT_EQ(b_("DELETE FROM darv.ka900rep WHERE sifra900 = 41"), "");
    vDatoteko("KA900REP.DBF", "SIFRA900", "42", "SIFRA900", "4x");
    messages.clear();
    fm->btOsveziOBR->click();
    // The conversion error is the sole message: neither the error summary nor the question at the
    // end follows it.
    EXPECT_EQ(messages, QStringList{"'4x' is not a valid integer value"});
    EXPECT_EQ(b_("SELECT count(*) FROM darv.ka900rep WHERE desc_900 = 'Recept – zeleni'"), "1");
    EXPECT_EQ(history(), "");

    // so does a field's order number that is no number (an empty one too)
    vDatoteko("KA900REP.DBF", "DESC_900", "Potrdilo o odsotnosti z dela", "SIFRA900", "42");
    // Blanks the order number in every field row of form 42, whose own number has just been put
    // back by searching for its name.
    vDatoteko("KA901RAT.DBF", "SIFRA900", "42", "ORDIN901", "");
    messages.clear();
    fm->btOsveziOBR->click();
    EXPECT_EQ(messages, QStringList{"'' is not a valid integer value"});
    // Forms 40, 41 and 42 were read, so the run ended inside the third one and did not reach form
    // 44.
    EXPECT_EQ(fm->edSt900->text(), "3");
    EXPECT_EQ(history(), "");

    // a file that cannot be opened: its message, nothing written
    messages.clear();
    ASSERT_TRUE(QFile::remove(save() + "KA901RAT.DBF"));
    // The runs before have left a result file. It is removed so that its absence afterwards shows
    // that this run wrote none.
    ASSERT_TRUE(QFile::remove(save() + "rezultati/OBR.rez"));
    fm->btOsveziOBR->click();
    // KA901RAT.DBF is gone from the folder, but the message is the one for a table that does not
    // open, not the "ne obstaja" that KA902RPR.DBF gave above.
    EXPECT_EQ(messages, QStringList{"NE MOREM ODPRETI tabele: KA901RAT"});
    EXPECT_FALSE(QFile::exists(save() + "rezultati/OBR.rez"));
    EXPECT_EQ(log(), "");
}

// --- parameters ---

TEST_F(OsveziObrazce, ParamInsertsNewDefinitionsWithTheirValuesAndFirstExtensionsOnly)
{
    // A: a second extension of the first value
    izvoz("INSERT INTO darv.pr207ext (sifra207, sifra107, val1_207, stat_207) VALUES (8004, 7001, 'Drugi', '1')");
    // B: the first definition missing; the third one exists without one of
    // its values
    ASSERT_EQ(b_("DELETE FROM darv.pr207ext WHERE sifra107 IN (7001, 7002); DELETE FROM darv.pr107par WHERE sifra007 = 700; "
                 "DELETE FROM darv.ka007par WHERE sifra007 = 700; DELETE FROM darv.pr107par WHERE sifra107 = 7006"),
              "");
    answerYes = false;
    fm->findChild<QAction *>("mmOsveziParametri")->trigger();
    EXPECT_EQ(fm->pcRFS->currentWidget(), fm->tabOsveziParametri);
    fm->btOsveziParam->click();

    // The value deleted from the third definition is not listed. Values are looked at only for a
    // definition that is itself new.
    EXPECT_EQ(rez(), QStringList({"PARAMETRI (KA007PAR,PR107PAR,PR207EXT)", "NOVO(007): aiZdravstvenaUstanova  INFO",
                                  "NOVO(107): aiZdravstvenaUstanova  Zdravstveni dom Šiška",
                                  "NOVO(107): aiZdravstvenaUstanova  Zdravstvena postaja Črnuče"}));
    // For each value the query gives its text, sifrax31, user, status and the number of extensions
    // written by VLK. The first value gets one extension although A holds a second (8004); the
    // other value gets none.
    EXPECT_EQ(b_("SELECT d.user_ipl || '/' || string_agg(v.val1_107 || ':' || coalesce(v.sifrax31::text, '-') || ':' "
                 "|| v.user_ipl || ':' || v.stat_107 || ':' || (SELECT count(*) FROM darv.pr207ext e WHERE "
                 "e.sifra107 = v.sifra107 AND e.user_ipl = 'VLK'), ',' ORDER BY v.sifra107) FROM darv.ka007par d "
                 "JOIN darv.pr107par v ON v.sifra007 = d.sifra007 WHERE d.attr_007 = 'aiZdravstvenaUstanova' "
                 "GROUP BY d.user_ipl"),
              "VLK/Zdravstveni dom Šiška:-:VLK:1:1,Zdravstvena postaja Črnuče:12:VLK:1:0");
    // Value 7006 stays deleted: an existing definition is not completed.
    EXPECT_EQ(b_("SELECT count(*) FROM darv.pr107par WHERE sifra007 = 703"), "1");
    // The three definitions are all read, but just the two values of the new one and a single
    // extension. The order is read, inserted, errors; this group has no counter for updates.
    EXPECT_EQ(texts({fm->edSt007, fm->edIns007, fm->edErr007, fm->edSt107, fm->edIns107, fm->edErr107, fm->edSt207,
                     fm->edIns207, fm->edErr207}),
              QStringList({"3", "1", "", "2", "2", "", "1", "1", ""}));
    EXPECT_EQ(log(), platform::formats::dateToStr(QDate::currentDate())
                         + "  REFRESH: DARV  DARV.KA007PAR  INS:1  ERR:\r\n" + QString(21, ' ')
                         + "DARV  DARV.PR107PAR  INS:2  ERR:\r\n" + QString(21, ' ')
                         + "DARV  DARV.PR207EXT  INS:1  ERR:\r\n");
    EXPECT_EQ(history(), "PARAMETRIN");
    EXPECT_EQ(triggersB(), "btka007par:O,btpr107par:O,btpr207ext:O");

    // check-only: the new definitions alone
    ASSERT_EQ(b_("DELETE FROM darv.pr107par WHERE sifra007 IN (SELECT sifra007 FROM darv.ka007par WHERE class007 = 'NAPRAVE'); "
                 "DELETE FROM darv.ka007par WHERE class007 = 'NAPRAVE'"),
              "");
    fm->cbOsveziParametri->setChecked(true);
    fm->btOsveziParam->click();
    // The check lists the new definition without its values.
    EXPECT_EQ(rez(), QStringList({"PARAMETRI (KA007PAR,PR107PAR,PR207EXT)", "NOVO(007): aiTiskalnik  NAPRAVE"}));
    EXPECT_EQ(b_("SELECT count(*) FROM darv.ka007par WHERE class007 = 'NAPRAVE'"), "0");
}

// A definition, its values and their extensions stand or fall together. The value that B refuses
// is a third one, so two good values and an extension have to be taken back with it.
TEST_F(OsveziObrazce, ParamValueThatFailsRollsTheWholeDefinitionBack)
{
    izvoz("INSERT INTO darv.pr107par (sifra107, sifra007, app__007, class007, attr_007, val1_107, stat_107) VALUES "
          "(7008, 700, 'SYS', 'INFO', 'aiZdravstvenaUstanova', repeat('x', 40), '1')");
    // NOT VALID leaves the rows already in B unchecked but still tests new ones. Values of 21 and
    // 26 characters pass the limit of 30; the one of 40 does not.
    ASSERT_EQ(b_("DELETE FROM darv.pr207ext WHERE sifra107 IN (7001, 7002); DELETE FROM darv.pr107par WHERE sifra007 = 700; "
                 "DELETE FROM darv.ka007par WHERE sifra007 = 700; "
                 "ALTER TABLE darv.pr107par ADD CONSTRAINT kratko CHECK (length(val1_107) <= 30) NOT VALID"),
              "");
    // Asking for the number uses it up. The three values then take before + 1 to before + 3, and
    // the next call below gives before + 4, since a sequence is not set back by a rollback.
    const qlonglong before = b_("SELECT darv.getsequence('PR107PAR')").toLongLong();
    answerYes = true;
    fm->btOsveziParam->click();
    ASSERT_GE(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith("NAPAKA \r\nORA-")) << messages[0].toStdString();
    EXPECT_EQ(messages[1], "NAPAKA pri osveževanju PARAMETROV!");
    EXPECT_EQ(b_("SELECT count(*) FROM darv.ka007par WHERE attr_007 = 'aiZdravstvenaUstanova'"), "0");
    EXPECT_EQ(b_("SELECT count(*) FROM darv.pr107par WHERE attr_007 = 'aiZdravstvenaUstanova'"), "0");
    EXPECT_EQ(b_("SELECT count(*) FROM darv.pr207ext WHERE user_ipl = 'VLK' AND val1_207 LIKE 'Der%'"), "0");
    // the three value numbers stay used
    EXPECT_EQ(b_("SELECT darv.getsequence('PR107PAR')").toLongLong(), before + 4);
    // The counters are not taken back with the rows: three values count as inserted, and the error
    // is booked on the values' table, not on the definitions'.
    EXPECT_EQ(texts({fm->edIns107, fm->edErr107, fm->edErr007}), QStringList({"3", "1", ""}));
    EXPECT_EQ(history(), "PARAMETRID");
    // The triggers have to be on again after a rollback too, otherwise later work in B would run
    // without them.
    EXPECT_EQ(triggersB(), "btka007par:O,btpr107par:O,btpr207ext:O");
}

// Unlike a value that B refuses, a number that cannot be converted ends the whole run. The
// definition in progress is rolled back, while the one finished before it stays.
TEST_F(OsveziObrazce, ParamConversionErrorRollsItsDefinitionBackAndKeepsTheOnesBefore)
{
    izvoz();
    ASSERT_EQ(b_("DELETE FROM darv.pr207ext WHERE sifra107 IN (7001, 7002, 7005); DELETE FROM darv.pr107par "
                 "WHERE sifra007 IN (700, 703); DELETE FROM darv.ka007par WHERE sifra007 IN (700, 703)"),
              "");
    // 7006 belongs to the second of the two deleted definitions, so the first is complete by the
    // time its empty number is read.
    vDatoteko("PR107PAR.DBF", "SIFRA107", "7006", "SIFRA107", "");
    fm->btOsveziParam->click();
    EXPECT_EQ(messages, QStringList{"'' is not a valid integer value"});
    // Both names are searched for, and just the first is found: the definition with the bad value
    // is gone.
    EXPECT_EQ(b_("SELECT string_agg(attr_007, ',') FROM darv.ka007par WHERE attr_007 IN ('aiZdravstvenaUstanova', "
                 "'aiTiskalnik')"),
              "aiZdravstvenaUstanova");
    EXPECT_EQ(b_("SELECT count(*) FROM darv.pr107par WHERE attr_007 = 'aiTiskalnik'"), "0");
    EXPECT_EQ(triggersB(), "btka007par:O,btpr107par:O,btpr207ext:O");
}

// --- analysis definitions ---

TEST_F(OsveziObrazce, AhcRewritesAskedDefinitionsAndInsertsNewOnesWithTheirWholeXml)
{
    QString xml = "<analiza koda=\"DOL\">";
    // Fills the text with letters that take more than one byte in UTF-8, so counting bytes instead
    // of characters would cut it. The closing tag and its line break are 11 characters: 49989 + 11
    // = 50000.
    while (xml.size() < 50000 - 11)
        xml += "čćžšđ ČĆŽŠĐ – € ";
    xml = xml.left(50000 - 11) + "</analiza>\n";
    ASSERT_EQ(xml.size(), 50000);
    // The text goes into the SQL between single quotes, which works because it contains none
    // itself.
    izvoz("INSERT INTO darv.i_xml_x03 (sifrax03, type_x03, xml__003, stat_x03, datumipl, user_ipl) VALUES "
          "(9010, 'DOLGA', '" + xml + "', '1', '2024-01-02 00:00:00', 'BOJ');"
          "INSERT INTO darv.pr908cxr (sifra908, sifra055, sifrax03, desc_908, type_908, date_908, stat_908, datumipl, "
          "user_ipl, code_908) VALUES (910, 55, 9010, 'Dolga analiza', 'DOL', '2024-05-06 07:08:09', '1', "
          "'2024-01-02 00:00:00', 'BOJ', 'DOL')");
    // B: POR changed (rewritten), AND changed but not asked for, BOD missing
    // with its HC row
    ASSERT_EQ(b_("UPDATE darv.pr908cxr SET desc_908 = 'Staro', date_908 = NULL WHERE code_908 IN ('POR', 'AND'); "
                 "UPDATE darv.i_xml_x03 SET xml__003 = '<staro/>' WHERE sifrax03 = 9001; "
                 "DELETE FROM darv.pr908cxr WHERE code_908 = 'BOD'; DELETE FROM darv.ka055hc0 WHERE code_055 = 'HC_RTG'"),
              "");
    vDatoteko("PR908CXR.DBF", "CODE_908", "AND", "POPRAVI", "");
    answerYes = false;
    fm->findChild<QAction *>("mmAnalizemedpodatkovOsv")->trigger();
    EXPECT_EQ(fm->pcRFS->currentWidget(), fm->tabOsveziAnaMedHC);
    fm->btAHCOsvezi->click();

    // AND differs but is not listed, unlike a form whose update was not asked for. The new
    // definition DOL appears as HC_LAB, not under its own code. BOD is not listed at all, its HC
    // row being absent from B.
    EXPECT_EQ(rez(), QStringList({"ANALIZE MED.PODATKOV (PR908CXR,I_XML_X03)", "POPR : POR", "NOVO : HC_LAB"}));
    // POR gets A's name and date back, and AND keeps the changed ones. The inserted DOL carries
    // A's stamp, 2024-01-02 and BOJ, where the parameters import writes VLK.
    EXPECT_EQ(b_("SELECT string_agg(code_908 || '/' || desc_908 || '/' || coalesce(to_char(date_908, "
                 "'YYYY-MM-DD HH24:MI:SS'), '-') || '/' || to_char(datumipl, 'YYYY-MM-DD HH24:MI:SS') || '/' || "
                 "user_ipl, ',' ORDER BY code_908) FROM darv.pr908cxr WHERE code_908 IN ('POR', 'AND', 'DOL')"),
              "AND/Staro/-/2023-03-15 11:45:00/VLK,"
              "DOL/Dolga analiza/2024-05-06 07:08:09/2024-01-02 00:00:00/BOJ,"
              "POR/Poročilo o krvni sliki/2023-03-01 00:00:00/2023-03-15 11:45:00/VLK");
    EXPECT_EQ(b_("SELECT xml__003 FROM darv.i_xml_x03 WHERE sifrax03 = 9001"),
              superOn(db, "SELECT xml__003 FROM darv.i_xml_x03 WHERE sifrax03 = 9001"));
    // The length and the digest together show that the long text arrived whole and unaltered. The
    // definition has a number of B's own instead of 910, but keeps its link to 55.
    EXPECT_EQ(b_("SELECT x.type_x03 || '/' || length(x.xml__003) || '/' || md5(x.xml__003) || '/' || p.sifra055 "
                 "|| '/' || (p.sifra908 <> 910) FROM darv.pr908cxr p JOIN darv.i_xml_x03 x USING (sifrax03) "
                 "WHERE p.code_908 = 'DOL'"),
              "DOLGA/50000/" + superOn(db, "SELECT md5(xml__003) FROM darv.i_xml_x03 WHERE sifrax03 = 9010") + "/55/true");
    // Without its HC row the definition is left out, and the empty error counters below show that
    // this does not count as an error.
    EXPECT_EQ(b_("SELECT count(*) FROM darv.pr908cxr WHERE code_908 = 'BOD'"), "0");
    EXPECT_EQ(texts({fm->ed908Vseh, fm->ed908Novih, fm->ed908Popr, fm->ed908Nap, fm->edXMLVseh, fm->edXMLNovih,
                     fm->edXMLPopr, fm->edXMLNap}),
              QStringList({"4", "1", "2", "", "4", "1", "2", ""}));
    EXPECT_EQ(log(), platform::formats::dateToStr(QDate::currentDate())
                         + "  REFRESH: DARV  DARV.PR908CXR  INS:1  ERR:\r\n" + QString(21, ' ')
                         + "DARV  DARV.I_XML_X03  INS:1  ERR:\r\n");
    EXPECT_EQ(history(), "MEDANALIZEN");
    EXPECT_EQ(messages, QStringList{"Konec osveževanja DEFINICIJ ANALIZ MED.PODATKOV .       PREGLED?\r\n"});
}

TEST_F(OsveziObrazce, AhcXmlTextThatDidNotTravelAndABadDateFailOnlyTheirDefinition)
{
    izvoz();
    ASSERT_EQ(b_("UPDATE darv.pr908cxr SET desc_908 = 'Staro' WHERE code_908 IN ('POR', 'AND'); "
                 "UPDATE darv.i_xml_x03 SET xml__003 = '<staro/>' WHERE sifrax03 IN (9001, 9002)"),
              "");
    // Eight digits in the right form, but 31 February does not exist, so the conversion refuses
    // it.
    vDatoteko("PR908CXR.DBF", "CODE_908", "AND", "DATE_908", "31022023");
    // TAVOMEMO.txt without the first definition's text
    refresh::shraniVShrambo(fm->GetFileStringList(), refresh::kljucXmlTeksta("9001"), "");
    // A text found in neither database, so seeing it in B shows that this run wrote it.
    refresh::shraniVShrambo(fm->GetFileStringList(), refresh::kljucXmlTeksta("9002"), "<nov/>");
    answerYes = true;
    fm->btAHCOsvezi->click();
    ASSERT_EQ(messages.size(), 4) << messages.join("|").toStdString();
    EXPECT_EQ(messages[0], "NAPAKA \r\nBesedila XML__003 9001 ni v datoteki TAVOMEMO.txt");
    EXPECT_EQ(messages[1], "'31022023' ni datum oblike DDMMYYYY ali DDMMYYYY HH:MI:SS");
    EXPECT_EQ(messages[2], "NAPAKA pri osveževanju ANALIZ MEDICINSKIH ANALIZ!");
    // POR: nothing written; AND: its definition refused, its XML written
    EXPECT_EQ(b_("SELECT string_agg(p.code_908 || '/' || p.desc_908 || '/' || x.xml__003, ',' ORDER BY p.code_908) "
                 "FROM darv.pr908cxr p JOIN darv.i_xml_x03 x USING (sifrax03) WHERE p.code_908 IN ('POR', 'AND')"),
              "AND/Staro/<nov/>,POR/Staro/<staro/>");
    // POR is not listed, since its lost text stops it before that point. The blank after AND is
    // part of the expected line; where the definition is accepted, the line ends with the code.
    EXPECT_EQ(rez(), QStringList({"ANALIZE MED.PODATKOV (PR908CXR,I_XML_X03)", "POPR : AND ", "POPR : BOD"}));
    // One error on each table: the bad date counts for the definitions, the lost text for the XML.
    EXPECT_EQ(texts({fm->ed908Nap, fm->edXMLNap}), QStringList({"1", "1"}));
    EXPECT_EQ(history(), "MEDANALIZED");
}

// An XML field that is empty in the exchange row means that there is no text to bring, so B keeps
// its own. That differs from the test above, where the row refers to a text that the store does
// not hold, which is an error.
TEST_F(OsveziObrazce, AhcEmptyXmlTextKeepsBsTextAndAnEmptyXmlNumberFindsNoXmlRow)
{
    izvoz();
    // POR's exchange XML row carries no text; BOD, missing in B, has no XML
    // number in the exchange file (a search for it ends past the last row)
    ASSERT_EQ(b_("UPDATE darv.pr908cxr SET desc_908 = 'Staro' WHERE code_908 = 'POR'; "
                 "UPDATE darv.i_xml_x03 SET xml__003 = '<staro/>' WHERE sifrax03 = 9001; "
                 "DELETE FROM darv.pr908cxr WHERE code_908 = 'BOD'"),
              "");
    vDatoteko("I_XML_X03.DBF", "SIFRAX03", "9001", "XML__003", "");
    vDatoteko("PR908CXR.DBF", "CODE_908", "BOD", "SIFRAX03", "");
    answerYes = false;
    fm->findChild<QAction *>("mmAnalizemedpodatkovOsv")->trigger();
    fm->btAHCOsvezi->click();

    EXPECT_EQ(rez(), QStringList({"ANALIZE MED.PODATKOV (PR908CXR,I_XML_X03)", "POPR : POR", "POPR : AND"}));
    EXPECT_EQ(b_("SELECT p.desc_908 || '/' || x.xml__003 FROM darv.pr908cxr p JOIN darv.i_xml_x03 x USING (sifrax03) "
                 "WHERE p.code_908 = 'POR'"),
              "Poročilo o krvni sliki/<staro/>");
    EXPECT_EQ(b_("SELECT count(*) FROM darv.pr908cxr WHERE code_908 = 'BOD'"), "0");
    // Three definitions are read and two updated. BOD is neither new nor an error: without an XML
    // row it is passed over.
    EXPECT_EQ(texts({fm->ed908Vseh, fm->ed908Novih, fm->ed908Popr, fm->ed908Nap, fm->edXMLNovih, fm->edXMLNap}),
              QStringList({"3", "", "2", "", "", ""}));
}

// --- unattended ---

TEST_F(OsveziObrazce, UnattendedRefreshOfTheThreeGroupsShowsTheirErrorSummariesOnly)
{
    // The limit of 22 characters used below admits the first value, Zdravstveni dom Šiška (21),
    // and refuses Zdravstvena postaja Črnuče (26). The XML constraint is met by the changed row
    // 9001 and refuses the type that the import brings from A.
    izvoz();
    // each group meets a refusal
    ASSERT_EQ(b_("DELETE FROM darv.ka900rep WHERE sifra900 = 41; "
                 "ALTER TABLE darv.ka900rep ADD CONSTRAINT ni_rec CHECK (code_900 <> 'REC'); "
                 "DELETE FROM darv.pr107par WHERE sifra007 = 700; DELETE FROM darv.ka007par WHERE sifra007 = 700; "
                 "ALTER TABLE darv.pr107par ADD CONSTRAINT kratko CHECK (length(val1_107) <= 22) NOT VALID; "
                 "UPDATE darv.i_xml_x03 SET type_x03 = 'X' WHERE sifrax03 = 9001; "
                 "ALTER TABLE darv.i_xml_x03 ADD CONSTRAINT ni_x CHECK (type_x03 = 'X') NOT VALID"),
              "");
    iniForThisDatabase();
    writeScript("obr.txt", {"CONNECT DARV " + StandinDatabase::password("DARV") + " " + b.alias(),
                            "REFRESH OBR,PARAM,ANALIZEHC"});
    // The fixture's form has done the export and goes before a second one starts from the script.
    // The exchange files stay in save(), which the new form gets as its last argument.
    fm.reset();
    awaitAutoLogin();
    answerYes = true;
    auto run = makeForm({"@obr.txt", "NULL", "NULL", "ALL", save()});
    showAndActivate(*run);
    // Calls the timer's slot directly, so the script runs here and now and has ended when the call
    // returns.
    run->tiAutoStartTimer();
    QStringList summaries;
    // The database errors are among the messages too, so the summaries are picked out by their
    // first words. No question about viewing the changes may appear.
    for (const QString &m : messages) {
        EXPECT_FALSE(m.contains("PREGLED") || m.startsWith("Konec")) << m.toStdString();
        if (m.startsWith("NAPAKA pri"))
            summaries << m;
    }
    // The summaries come in the order of the groups in the script's REFRESH line.
    EXPECT_EQ(summaries, QStringList({"NAPAKA pri osveževanju OBRAZCEV!", "NAPAKA pri osveževanju PARAMETROV!",
                                      "NAPAKA pri osveževanju ANALIZ MEDICINSKIH ANALIZ!"}));
    EXPECT_FALSE(run->isVisible());
    EXPECT_EQ(history(), "OBRD,PARAMETRID,MEDANALIZED");
}

} // namespace
} // namespace tavo::test
