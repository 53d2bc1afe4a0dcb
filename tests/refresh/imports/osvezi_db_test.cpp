// TAVO_RFS's general import against the stand-in: rows exported from one
// database (A) are imported into another (B) with other ids.
#include "tests/refresh/rfs_db_fixture.h"

#include "common/dialoghooks.h"
#include "common/settings.h"
#include "platform/formats.h"
#include "platform/inifile.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/frame/result.h"

#include <QPlainTextEdit>
#include <QToolButton>

namespace tavo::test {
namespace {

// Gives both databases the same two tables but different ids for the same codes, so an id copied
// straight from A shows up as wrong in B. A test usually calls izvoz to fill the DBF files from A,
// changes a file or B, calls uvoz, and then compares B's rows, the form's counters, the report
// file and the collected messages. The helper sql works on the database the window is on, so
// naBazo has to come first; b061 reads B whichever one that is.
class SplosniUvoz : public RfsTwoDbTest
{
protected:
    // The order matters: the tables must exist before the rows, and the structure and DBF files
    // must exist before a test exports into them.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RfsTwoDbTest::SetUp());
        fm->omogociMenije(true);
        // Both databases get identical definitions, so differences found later come from the rows.
        for (StandinDatabase *d : {&db, &b}) {
            naBazo(*d);
            // The fixture's group tables give way to this test's own.
            sql("drop table ka060ak0");
            sql("drop table ka061grp");
            sql("create table ka060ak0 (sifra060 number(10), code_060 varchar2(10), naziv060 varchar2(40))");
            sql("create table ka061grp (sifra061 number(10), code_061 varchar2(10), naziv061 varchar2(40), "
                "stev_061 number(10), znes_061 number(10,2), datum061 date, opis_061 clob, sifra060 number(10), "
                "dolgo_ime_061 varchar2(10), stat_061 char(1), user_ipl varchar2(10))");
        }
        naBazo(db);
        sql("insert into ka060ak0 values (7, 'K7', 'Sedem')");
        sql("insert into ka060ak0 values (8, 'K8', 'Osem')");
        // The four rows cover the edge cases: a negative ten-digit integer, a long text, a date
        // with and without a time, and nulls in the optional columns.
        vrstica(1, "A1", "Prvi", "-1234567890", "12.5", "'01.02.2026 13:45:10'", k5000, "7", "'dvanajst'");
        vrstica(2, "A2", "Drugi", "5", "-0.25", "'02.02.2026 00:00:00'", k40, "8", "null");
        vrstica(3, "A3", "Spremenjen v A", "null", "null", "null", "", "null", "null");
        vrstica(4, "A4", "Neoznačen", "null", "null", "null", "", "null", "null");
        // B knows the codes K7 and K8 as 70 and 80, where A has 7 and 8. It also holds A3 with id
        // 300 and an old name, so that row is an update and the others are inserts.
        naBazo(b);
        sql("insert into ka060ak0 values (70, 'K7', 'Sedem')");
        sql("insert into ka060ak0 values (80, 'K8', 'Osem')");
        vrstica(300, "A3", "Star naziv", "null", "null", "null", "", "null", "null");
        // Starting at 500 keeps new ids apart from A's 1 to 4 and B's 300. The empty string is
        // superOn's answer when the statements succeed.
        ASSERT_EQ(superOn(b, "CREATE SEQUENCE darv.\"seq$ka061grp\" START 500; "
                             "GRANT USAGE ON SEQUENCE darv.\"seq$ka061grp\" TO PUBLIC"),
                  "");
        writeFile(save() + "KA061GRP.str", kStruktura);
        writeFile(save() + "KA060AK0.mst", {"TABELA=DARV.KA060AK0", "STRUKTURA", "SIFRA060,U,INTEGER,10,,,,",
                                            "CODE_060,U,VARCHAR2,10,,,,"});
        // The widths fit the longest values: -1234567890 takes 11 characters and a date with time
        // 19. DBF field names hold at most ten characters, so DOLGO_IME_061 appears as DOLGO_IME_.
        ustvariDbf("KA061GRP", {"POPRAVI=C1", "CODE_061=C10", "NAZIV061=C40", "STEV_061=C11", "ZNES_061=C12",
                                "DATUM061=C19", "OPIS_061=M10", "SIFRA060=C11", "DOLGO_IME_=C10"});
        ustvariDbf("KA060AK0", {"SIFRA060=C11", "CODE_060=C10"});
    }


    // Runs one statement on the window's session and commits it, so that other connections, such
    // as the one behind superOn, see the change.
    void sql(const QString &text, const QString &clob = QString())
    {
        ora::TOracleQuery q;
        q.SetSession(&fm->osOracle);
        q.SetSQL(text);
        // The long text is bound as a variable instead of being written into the statement; an
        // empty one is bound as null.
        if (text.contains(":opis")) {
            q.DeclareVariable("opis", ora::otString);
            q.SetVariable("opis", clob.isEmpty() ? QVariant() : QVariant(clob));
        }
        q.Execute();
        fm->osOracle.Commit();
    }

    // The number, date and lookup arguments go into the statement as SQL text, so "null" works as
    // a value and a date or dolgo must bring its own quotes. The code and the name are quoted
    // here.
    void vrstica(int id, const QString &code, const QString &naziv, const QString &stev, const QString &znes,
                 const QString &datum, const QString &opis, const QString &lookup, const QString &dolgo)
    {
        // The id fills %1 first; the second call then replaces %2 to %8 in one pass, so a percent
        // sign inside a value is not taken for a placeholder.
        sql(QStringLiteral("insert into ka061grp values (%1, '%2', '%3', %4, %5, %6, :opis, %7, %8, '1', null)")
                .arg(id).arg(code, naziv, stev, znes,
                             datum == "null" ? datum : "to_date(" + datum + ", 'DD.MM.YYYY HH24:MI:SS')", lookup, dolgo),
            opis);
    }

    // Creates an empty table file for the export to fill. A failed assertion leaves just this
    // helper; the calling test goes on with the failure recorded.
    void ustvariDbf(const QString &name, const QStringList &fields)
    {
        dbf::TXBase t;
        ASSERT_TRUE(t.DBFCreate(save() + name + ".DBF", fields));
        if (t.Active())
            t.Close();
    }

    // Exports, from the database the window is on, the rows of the structure
    // file's table that the filter picks, through the page's controls.
    void izvozi(const QString &file, const QString &filter = QString())
    {
        const QString path = save() + file;
        // Answers the file dialog with this path. It must be in place before the click that opens
        // the dialog, and it is removed afterwards so that later dialogs do not get the same
        // answer.
        common::setFileDialogHook([path](const common::FileDialogRequest &) { return path; });
        fm->mmPriprSplosno->trigger();
        fm->spGetStr->click();
        fm->edSplosnoFilter->setText(filter);
        fm->btPrSplosno->click();
        common::setFileDialogHook({});
    }

    // Exports the lookup table (as a detail) and the table from A.
    void izvoz()
    {
        // The lookup table goes first with the detail box checked, then the main table with it
        // cleared. Messages from the export are dropped, so that a test sees just those of the
        // import.
        naBazo(db);
        for (const char *file : {"KA060AK0.mst", "KA061GRP.str"}) {
            fm->cbDetail->setChecked(QString(file).endsWith(".mst"));
            izvozi(file);
        }
        fm->cbDetail->setChecked(false);
        messages.clear();
    }

    // Changes a field of the record of code in the exported data file.
    void popraviDbf(const QString &code, const QString &field, const QString &value)
    {
        // Every record with the code is changed, and Post writes the change to the file. Callers
        // must export first, as the records do not exist before that.
        dbf::TXBase t;
        t.setFilename(save() + "KA061GRP.DBF");
        t.Open();
        for (t.GotoBOF(); !t.Eof(); t.GotoNext())
            if (t.GetFieldByName("CODE_061") == code) {
                t.PutFieldByName(field, value);
                t.Post();
            }
        t.Close();
    }

    // Opens the import page on the structure file, for the database the window is on.
    void odpriUvoz(const QString &file)
    {
        const QString path = save() + file;
        // The same dialog hook as in the export, here for the structure file of the import page.
        common::setFileDialogHook([path](const common::FileDialogRequest &) { return path; });
        fm->mmOsvSplosne->trigger();
        fm->sbOsvGetStr->click();
        common::setFileDialogHook({});
    }

    // Imports into B through the page's controls.
    void uvoz(bool samoPregled = false)
    {
        // Switches the window to B before the page is opened. The preview box is set on each call,
        // so a choice from an earlier import in the same window does not carry over.
        naBazo(b);
        fm->p_rfsShrani = true;
        odpriUvoz("KA061GRP.str");
        fm->cbSamoPregled->setChecked(samoPregled);
        fm->btOsSplosno->click();
    }

    // Returns B's rows as one string, columns parted by a bar and rows by a semicolon. concat_ws
    // leaves nulls out without an empty place, so a row with nulls has fewer parts.
    QString b061(const QString &columns, const QString &order = "code_061")
    {
        return superOn(b, "SELECT string_agg(concat_ws('|', " + columns + "), ';' ORDER BY " + order
                              + ") FROM darv.ka061grp");
    }

    // In order: records read, new, changed, inserted, updated and failed. A count of zero shows as
    // an empty text, not as "0".
    QStringList counters() const
    {
        return {fm->edOsSplStevec->text(), fm->edOsSplNovih->text(), fm->edOsSplPopr->text(),
                fm->edOsSplInsert->text(), fm->edOsSplUpdate->text(), fm->edOsSplError->text()};
    }

    QStringList rez() { return refresh::preberiVrstice(save() + "rezultati/KA061GRP.rez"); }

    // Tests replace lines by position, index 2 for the numbering statement and index 9 for the
    // long text column, so a line added or moved here must be matched there. The SIFRA060 line
    // names CODE_060 and KA060AK0, the code and the table through which its id is translated.
    static inline const QStringList kStruktura{
        "TABELA=DARV.KA061GRP",
        "KLJUC=CODE_061 VARCHAR2",
        "AUTO=SIFRA061 begin :naslednji:=   darv.getSequence('KA061GRP');end;",
        "STRUKTURA",
        "CODE_061,,VARCHAR2,10,0,,,",
        "NAZIV061,U,VARCHAR2,40,0,,,",
        "STEV_061,U,INTEGER,10,0,,,",
        "ZNES_061,U,NUMBER,11,2,,,",
        "DATUM061,U,DATE,19,,,,",
        "OPIS_061,U,CLOB,4000,0,,,",
        "SIFRA060,U,INTEGER,10,0,,CODE_060,KA060AK0",
        "DOLGO_IME_061,U,VARCHAR2,10,0,,,",
    };
    // 5000 characters but 9999 bytes in UTF-8, since ž takes two. The closing exclamation mark
    // shows whether the end of the text arrived.
    static inline const QString k5000 = QString(4999, u'ž') + "!";
    static inline const QString k40 = QStringLiteral("štirideset znakov dolgo besedilo ČŠŽ....");
};

// The report for an export with A4 unmarked. A4 is still listed as new, because the report covers
// differences and not just the rows that get written; a changed row also lists the old and new
// value of the field.
const QStringList kRez{"TABELA :DARV.KA061GRP",
                       "NOVO:  CODE_061  A1",
                       "NOVO:  CODE_061  A2",
                       "POPR:  CODE_061  A3",
                       "             NAZIV061  staro:Star naziv  novo:Spremenjen v A",
                       "",
                       "NOVO:  CODE_061  A4"};

// A preview must produce the full report and the counts of new and changed rows while B keeps its
// single old row.
TEST_F(SplosniUvoz, CheckOnlyListsAndChangesNothing)
{
    izvoz();
    popraviDbf("A4", "POPRAVI", " ");
    // Answers No to the question at the end that offers to show the report.
    answerYes = false;
    uvoz(true);
    EXPECT_EQ(rez(), kRez);
    // Four read, three new and one changed; the last three fields stay empty because nothing was
    // written.
    EXPECT_EQ(counters(), QStringList({"4", "3", "1", "", "", ""}));
    EXPECT_EQ(b061("code_061, naziv061"), "A3|Star naziv");
    EXPECT_EQ(messages, QStringList{"Konec preverjanja tabele DARV.KA061GRP.       PREGLED?\r\n"});
    // The buttons must be back in their idle state: start enabled, interrupt disabled.
    EXPECT_TRUE(fm->btOsSplosno->isEnabled());
    EXPECT_FALSE(fm->btOsvPrekini->isEnabled());
}

// The whole path from A's tables through the DBF files into B, followed by the traces a run
// leaves: the report, the counters, the log line and the history row.
TEST_F(SplosniUvoz, RoundTripInsertsUpdatesAndRecords)
{
    izvoz();
    popraviDbf("A4", "POPRAVI", " ");
    answerYes = false;
    uvoz();
    EXPECT_EQ(rez(), kRez);
    // Three rows are new but two are inserted, since A4 has lost its mark.
    EXPECT_EQ(counters(), QStringList({"4", "3", "1", "2", "1", ""}));
    EXPECT_EQ(messages, QStringList{"Konec osveževanja tabele DARV.KA061GRP.       PREGLED?\r\n"});
    // new rows take B's ids and B's id of the same code; the values arrive whole
    EXPECT_EQ(b061("code_061, sifra061, sifra060, naziv061, stev_061, znes_061, "
                   "to_char(datum061, 'DD.MM.YYYY HH24:MI:SS'), dolgo_ime_061, length(opis_061)"),
              "A1|500|70|Prvi|-1234567890|12.50|01.02.2026 13:45:10|dvanajst|5000;"
              "A2|501|80|Drugi|5|-0.25|02.02.2026 00:00:00|40;"
              "A3|300|Spremenjen v A");
    // Compared on the server, because the right length alone would not show damaged letters.
    EXPECT_EQ(superOn(b, "SELECT opis_061 = repeat('ž', 4999) || '!' FROM darv.ka061grp WHERE code_061 = 'A1'"), "t");
    EXPECT_EQ(superOn(b, "SELECT opis_061 FROM darv.ka061grp WHERE code_061 = 'A2'"), k40);
    // the log line and the run history
    QFile log(home() + "/log/TAVO_SYS.LOG");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(platform::fromAnsi(log.readAll()),
              platform::formats::dateToStr(QDate::currentDate())
                  + "  REFRESH: DARV  DARV.KA061GRP  INS:2  UPD:1  ERR:\r\n");
    // N is recorded for a run without errors; a run with a failed row records D, as a later test
    // shows.
    EXPECT_EQ(superOn(b, "SELECT vrstarfs || '|' || napakerfs || '|' || user_rfs FROM tavo_util.tavo_rfs"),
              "DARV.KA061GRP|N|DARV");

    // a second run finds nothing to do: no line, the plain end message
    messages.clear();
    // Runs again on the same page. A1 to A3 now match, and A4 is reported as new once more because
    // it was not inserted. The report holds this run alone, so the file is rewritten and not
    // extended.
    fm->btOsSplosno->click();
    EXPECT_EQ(counters(), QStringList({"4", "1", "", "", "", ""}));
    EXPECT_EQ(rez(), QStringList({"TABELA :DARV.KA061GRP", "NOVO:  CODE_061  A4"}));
}

// Uses a date with a time of day as the key. If the time were lost on either side, the row would
// count as new instead of changed.
TEST_F(SplosniUvoz, DateKeyWithTimeFindsItsRow)
{
    writeFile(save() + "DATUM.str", {"TABELA=DARV.KA061GRP", "KLJUC=DATUM061 DATE", "STRUKTURA", "DATUM061,,DATE,19,,,,",
                                     "NAZIV061,U,VARCHAR2,40,,,,"});
    ustvariDbf("DATUM", {"POPRAVI=C1", "DATUM061=C19", "NAZIV061=C40"});
    naBazo(db);
    izvozi("DATUM.str", "where code_061 = 'A1'");
    naBazo(b);
    // B has one row at this point, A3 with id 300, so the update without a condition gives just
    // that row the key of A1.
    sql("update ka061grp set datum061 = to_date('01.02.2026 13:45:10', 'DD.MM.YYYY HH24:MI:SS')");
    odpriUvoz("DATUM.str");
    messages.clear();
    answerYes = false;
    fm->btOsSplosno->click();
    // One record read, found, and updated; its old name becomes Prvi.
    EXPECT_EQ(counters(), QStringList({"1", "", "1", "", "1", ""}));
    EXPECT_EQ(b061("naziv061"), "Prvi");
}

// A key of a text, an integer and a CHAR column: rows sharing the code are told apart by the
// other two, so each lands or finds its own row.
TEST_F(SplosniUvoz, EveryKeyColumnTellsTheRowsApart)
{
    // This structure has no AUTO line, so the rows inserted from it get no sifra061.
    writeFile(save() + "KLJUCI.str", {"TABELA=DARV.KA061GRP", "KLJUC=CODE_061 VARCHAR2,STEV_061 INTEGER,STAT_061 CHAR",
                                      "STRUKTURA", "CODE_061,,VARCHAR2,10,,,,", "STEV_061,,INTEGER,10,,,,",
                                      "STAT_061,,CHAR,1,,,,", "NAZIV061,U,VARCHAR2,40,,,,"});
    ustvariDbf("KLJUCI", {"POPRAVI=C1", "CODE_061=C10", "STEV_061=C11", "STAT_061=C1", "NAZIV061=C40"});
    naBazo(db);
    // The three rows share the code and differ from the first in one other key column each: the
    // second in the number, the third in the status.
    sql("insert into ka061grp (sifra061, code_061, stev_061, stat_061, naziv061) values (11, 'AK', 1, 'X', 'Prva')");
    sql("insert into ka061grp (sifra061, code_061, stev_061, stat_061, naziv061) values (12, 'AK', 2, 'X', 'Druga')");
    sql("insert into ka061grp (sifra061, code_061, stev_061, stat_061, naziv061) values (13, 'AK', 1, 'Y', 'Tretja')");
    izvozi("KLJUCI.str", "where code_061 = 'AK'");
    naBazo(b);
    // Matches the first exported row in all three key columns, so that one must update id 310 and
    // the other two must be inserted.
    sql("insert into ka061grp (sifra061, code_061, stev_061, stat_061, naziv061) values (310, 'AK', 1, 'X', 'Stara')");
    odpriUvoz("KLJUCI.str");
    messages.clear();
    answerYes = false;
    fm->btOsSplosno->click();
    EXPECT_EQ(counters(), QStringList({"3", "2", "1", "2", "1", ""}));
    // Sorted by status first, so A3 with status 1 comes before X and Y. Its number is null and
    // drops out, which makes the 1 in that row the status. The two inserted rows end without an
    // id.
    EXPECT_EQ(b061("code_061, stev_061, stat_061, naziv061, sifra061", "stat_061, stev_061, sifra061"),
              "A3|1|Star naziv|300;AK|1|X|Prva|310;AK|2|X|Druga;AK|1|Y|Tretja");
}

TEST_F(SplosniUvoz, ReplicationKeepsTheTriggerOffAndSwitchesItOnAgain)
{
    // The trigger stamps user_ipl on every insert and update, so a single write made while it is
    // on would leave SPROZEN in the table.
    ASSERT_EQ(superOn(b, "SET ROLE darv; "
                         "CREATE FUNCTION darv.rfs_zig() RETURNS trigger LANGUAGE plpgsql AS "
                         "$$BEGIN NEW.user_ipl := 'SPROZEN'; RETURN NEW; END$$; "
                         "CREATE TRIGGER bt_ka061grp BEFORE INSERT OR UPDATE ON darv.ka061grp FOR EACH ROW "
                         "EXECUTE FUNCTION darv.rfs_zig(); RESET ROLE"),
              "");
    izvoz();
    fm->currReplikacija = true;
    fm->pAutomatika = true;
    uvoz();
    // No stamp appears: user_ipl is null and drops out of the string. A4 is inserted too, as this
    // test leaves its mark in place.
    EXPECT_EQ(b061("code_061, user_ipl"), "A1;A2;A3;A4");
    // Queries the server on each call, so the same check serves after a good run and after a
    // failed one.
    const auto status = [&] {
        return superOn(b, "SELECT status FROM sys.dba_triggers WHERE trigger_name = 'BT_KA061GRP'");
    };
    EXPECT_EQ(status(), "ENABLED");

    // a conversion error ends the import; the rows before it stay, the trigger is on again
    ASSERT_EQ(superOn(b, "DELETE FROM darv.ka061grp WHERE code_061 <> 'A1'"), "");
    // With A1 left in B, the second run passes it, inserts A2 and stops at A3, whose number cannot
    // be converted. A4 is not reached, which is why B ends with A1 and A2.
    popraviDbf("A3", "STEV_061", "x12");
    messages.clear();
    uvoz();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "'x12' is not a valid integer value");
    EXPECT_EQ(b061("code_061, user_ipl"), "A1;A2");
    // The trigger must come back on when the import ends by an error as well, or later writes to
    // the table would go unstamped.
    EXPECT_EQ(status(), "ENABLED");
}

// The translation of a lookup id has two steps, file id to code and code to B's id, and this test
// breaks a different step for each of two rows.
TEST_F(SplosniUvoz, LookupMissesPassTheRowOverSilently)
{
    izvoz();
    // K8 is not in B's lookup table; A1's code is not in the lookup file
    ASSERT_EQ(superOn(b, "DELETE FROM darv.ka060ak0 WHERE code_060 = 'K8'"), "");
    // Renumbers K7 from 7 to 99 in the lookup file, so A1's id 7 has no record there. A2 still
    // gets from 8 to K8, but B no longer has that code.
    dbf::TXBase t;
    t.setFilename(save() + "KA060AK0.DBF");
    t.Open();
    for (t.GotoBOF(); !t.Eof(); t.GotoNext())
        if (t.GetFieldByName("CODE_060") == "K7") {
            t.PutFieldByName("SIFRA060", "99");
            t.Post();
        }
    t.Close();
    answerYes = false;
    uvoz();
    // All four records are read, yet the two misses count neither as new nor as errors. A3 and A4
    // have no lookup value and go through.
    EXPECT_EQ(counters(), QStringList({"4", "1", "1", "1", "1", ""}));
    EXPECT_EQ(b061("code_061"), "A3;A4");
    EXPECT_FALSE(rez().join("|").contains("A1"));
    EXPECT_FALSE(rez().join("|").contains("A2"));
}

// The same failing row is imported twice, first with a user who answers No and then by a script,
// to show that the unattended run carries on with the rows after it.
TEST_F(SplosniUvoz, FailedInsertAsksInteractivelyAndGoesOnUnattended)
{
    ASSERT_EQ(superOn(b, "ALTER TABLE darv.ka061grp ALTER COLUMN naziv061 SET NOT NULL"), "");
    izvoz();
    // The emptied name reaches B as null and breaks the constraint set above.
    popraviDbf("A1", "NAZIV061", "");
    // interactively: the question, and No stops before the next row
    answerYes = false;
    uvoz();
    ASSERT_GE(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("NAPAKA \r\nCODE_061 (A1) \r\n\r\nORA-01400")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith("\r\n\r\nNADALJEVANJE?"));
    // One record read, one new, one error: the answer No ended the run before A2.
    EXPECT_EQ(counters(), QStringList({"1", "1", "", "", "", "1"}));
    EXPECT_EQ(b061("code_061"), "A3");
    EXPECT_EQ(superOn(b, "SELECT string_agg(napakerfs, ',') FROM tavo_util.tavo_rfs"), "D");

    // unattended, through a script line: no question, the next rows go on
    iniForThisDatabase();
    writeScript("uvoz.txt", {"CONNECT DARV " + StandinDatabase::password("DARV") + " " + b.alias(), "REFRESH KA061GRP"});
    // The first window is destroyed before the second one is made for the scripted run.
    fm.reset();
    messages.clear();
    awaitAutoLogin();
    auto run = makeForm({"@uvoz.txt", "NULL", "NULL", "ALL", save()});
    showAndActivate(*run);
    // Calls the timer's handler directly, so the test need not wait for the timer to fire.
    run->tiAutoStartTimer();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_FALSE(run->isVisible());
    // A2 and A4 are inserted after A1 has failed, and the window has closed itself without showing
    // a message.
    EXPECT_EQ(b061("code_061"), "A2;A3;A4");
    EXPECT_EQ(run->edOsSplError->text(), "1");
    // The history has one row for each of the two runs, both marked as having errors.
    EXPECT_EQ(superOn(b, "SELECT string_agg(napakerfs, ',') FROM tavo_util.tavo_rfs"), "D,D");
}

TEST_F(SplosniUvoz, BadAutoStatementAndMissingDataFileWriteNothing)
{
    izvoz();
    QStringList s = kStruktura;
    // A valid query, but without any of the words the import requires in a numbering statement, so
    // it is refused before a row is inserted.
    s[2] = "AUTO=SIFRA061 select 1 naslednji from dual";
    writeFile(save() + "KA061GRP.str", s);
    uvoz();
    EXPECT_EQ(messages, QStringList{"Stavek za automatično številčenje mora vsebovati NEXTVAL,GETSEQUENCE ali MAX!"});
    EXPECT_EQ(b061("code_061"), "A3");

    // The good structure is put back first, so that the missing data file is the sole reason for
    // the next message.
    writeFile(save() + "KA061GRP.str", kStruktura);
    QFile::remove(save() + "KA061GRP.DBF");
    messages.clear();
    uvoz();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("DBF FILE NOT EXISTING")) << messages[0].toStdString();
    EXPECT_EQ(b061("code_061"), "A3");

    messages.clear();
    // With no structure file chosen, the button gives a message and the import does not start.
    fm->edOsvFile->clear();
    fm->btOsSplosno->click();
    EXPECT_EQ(messages, QStringList{"Izberi strukturno datoteko"});
}

// The numbering statement reads the table itself, so it has to run again for each new row and see
// the ones inserted before.
TEST_F(SplosniUvoz, MaxNumbersTheNewRowsOneAfterAnother)
{
    izvoz();
    QStringList s = kStruktura;
    s[2] = "AUTO=SIFRA061 select nvl(max(sifra061),0)+1 naslednji from darv.ka061grp";
    writeFile(save() + "KA061GRP.str", s);
    answerYes = false;
    uvoz();
    // B's highest id is 300, so A1, A2 and A4 get 301, 302 and 303, while A3 is updated and keeps
    // 300.
    EXPECT_EQ(b061("code_061, sifra061"), "A1|301;A2|302;A3|300;A4|303");
}

// With the column type changed from CLOB to MEMO, the same texts must arrive whole, and a text
// that cannot be read must not damage what B already has.
TEST_F(SplosniUvoz, MemoTextGoesThroughTheLocator)
{
    izvoz();
    QStringList s = kStruktura;
    s[9] = "OPIS_061,U,MEMO,10,0,,,";
    writeFile(save() + "KA061GRP.str", s);
    answerYes = false;
    uvoz();
    // Three inserts here, as A4 keeps its mark in this test.
    EXPECT_EQ(counters(), QStringList({"4", "3", "1", "3", "1", ""}));
    EXPECT_EQ(superOn(b, "SELECT opis_061 = repeat('ž', 4999) || '!' FROM darv.ka061grp WHERE code_061 = 'A1'"), "t");
    EXPECT_EQ(superOn(b, "SELECT opis_061 FROM darv.ka061grp WHERE code_061 = 'A2'"), k40);
    // a text whose store entry is missing fails its row and never writes the tail
    ASSERT_EQ(superOn(b, "DELETE FROM darv.ka061grp WHERE code_061 = 'A2'"), "");
    fm->nastaviSaveDir(save());  // the store in memory goes back to its file and is forgotten
    // Must follow the call above: once the store has been written back and forgotten, removing the
    // file leaves the records pointing to texts that are gone.
    ASSERT_TRUE(QFile::remove(save() + "TAVOMEMO.txt"));
    // Unattended, so the failing rows do not stop the run with a question.
    fm->pAutomatika = true;
    fm->btOsSplosno->click();
    // A2's insert and A1's update both fail; A1 keeps its text
    EXPECT_EQ(fm->edOsSplError->text(), "2");
    // A2 is missing altogether: its failed insert leaves no row with an empty text behind.
    EXPECT_EQ(b061("code_061"), "A1;A3;A4");
    EXPECT_EQ(superOn(b, "SELECT length(opis_061) FROM darv.ka061grp WHERE code_061 = 'A1'"), "5000");
}

} // namespace
} // namespace tavo::test
