// TAVO_RFS's general tables against the stand-in: the structure file parser
// and its column check, the structure editors and the general export.
#include "tests/refresh/rfs_db_fixture.h"

#include "common/dialoghooks.h"
#include "refresh/dbf/ibase64.h"
#include "refresh/dbf/textlines.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/exports/nastavi.h"
#include "refresh/exports/nastmast.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QToolButton>

namespace tavo::test {
namespace {

using refresh::TfmRFS;

// The form is logged on and given two tables of its own: KA061GRP, with a column for each kind of
// value, and KA060AK0, which its SIFRA060 refers to. The parser tests feed lines straight into the
// form through parse(). The editor tests drive the modal dialogs through a responder that runs
// while the dialog is open. The derived fixture further down adds rows and data files for the
// export itself, and records() reads the resulting DBF back.
class Splosno : public RfsDbTest
{
protected:
    // The order matters: sql() runs through the form's session, so the form has to be logged on
    // before the tables are exchanged. The old tables are dropped first because the new ones take
    // the same names.
    void SetUp() override
    {
        RfsDbTest::SetUp();
        fm = loggedOn();
        fm->currSaveDir = save();
        ASSERT_TRUE(QDir().mkpath(save()));
        fm->omogociMenije(true);
        // The fixture's group tables give way to this test's own.
        sql("drop table ka060ak0");
        sql("drop table ka061grp");
        sql("create table ka060ak0 (sifra060 number(10), code_060 varchar2(10), naziv060 varchar2(40))");
        // The columns cover integers, decimals, a date, a long text and a reference. The name
        // dolgo_ime_061 is longer than the ten characters a DBF field name can hold, so it shows
        // up as DOLGO_IME_ in the files.
        sql("create table ka061grp (sifra061 number(10), code_061 varchar2(10), naziv061 varchar2(40), "
            "stev_061 number(10), znes_061 number(10,2), datum061 date, opis_061 clob, sifra060 number(10), "
            "stat_061 char(1), dolgo_ime_061 varchar2(10), datumipl date, user_ipl varchar2(10))");
    }

    // There are 4999 letters outside ASCII and a final x, 5000 characters in all. A text that is
    // cut loses the x, and one that is wrongly encoded differs from the start.
    static inline const QString k5000 = QString(4999, u'č') + "x";
    static inline const QString k40 = QStringLiteral("kratko besedilo s štiridesetimi znaki...");

    void sql(const QString &text)
    {
        // The commit follows at once, so another session sees the change too, such as the one the
        // script test logs on with a second form.
        ora::TOracleQuery q;
        q.SetSession(&fm->osOracle);
        q.SetSQL(text);
        q.Execute();
        fm->osOracle.Commit();
    }

    // The form keeps keys and columns between calls, so it is emptied first. The result is the
    // number of columns read, or -1 if a column does not exist in the table; lines the parser
    // refuses outright raise std::runtime_error.
    int parse(const QStringList &lines)
    {
        fm->izprazniStrukturo();
        return fm->razcleniStrukturo(lines);
    }

    // The records of a DBF: field name -> value per record.
    QList<QMap<QString, QString>> records(const QString &path)
    {
        // The path has to include the extension. Fields are numbered from 1, and values are
        // trimmed here, so blanks at either end of a value do not show up in a comparison.
        dbf::TXBase t;
        t.setFilename(path);
        t.Open();
        QList<QMap<QString, QString>> r;
        for (t.GotoBOF(); !t.Eof(); t.GotoNext()) {
            QMap<QString, QString> rec;
            for (int i = 1; i <= t.FieldCount(); ++i)
                rec[t.GetFieldName(i)] = t.GetFieldByNumber(i).trimmed();
            r << rec;
        }
        t.Close();
        return r;
    }

    // A column line holds the name, the update flag U, the type, the length and the decimals, and
    // in its last two places the lookup column and its table. A place may be left empty but its
    // comma has to stay, or the lookup would move to the wrong place. The nine lines after
    // STRUKTURA give the count the parser test expects.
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
        "STAT_061,,CHAR,1,0,,,",
    };

    std::unique_ptr<TfmRFS> fm;
};

// --- parser ---

TEST_F(Splosno, ParserReadsHeadAndColumns)
{
    // The expected result counts the lines after STRUKTURA, so a file with a head alone gives 0. A
    // comma at the end of KLJUC adds no empty key, and lower-case input is turned into upper case.
    // An unknown column gives -1 together with a message for the operator.
    const struct
    {
        QStringList lines;
        int result;
        QStringList keys;
        const char *poljeAuto, *sekAuto;
        QStringList messages;
    } cases[] = {
        {{"TABELA=DARV.KA061GRP", "KLJUC=SIFRA061 number,CODE_061 varchar2", "STRUKTURA", "NAZIV061,U,VARCHAR2,40"},
         1, {"SIFRA061 NUMBER", "CODE_061 VARCHAR2"}, "", "", {}},
        {{"TABELA=DARV.KA061GRP", "KLJUC=SIFRA061 NUMBER,CODE_061 VARCHAR2,", "STRUKTURA"},
         0, {"SIFRA061 NUMBER", "CODE_061 VARCHAR2"}, "", "", {}},
        // keys add up over lines; an empty line between TABELA and AUTO does not matter
        {{"TABELA=DARV.KA061GRP", "KLJUC=SIFRA061 NUMBER", "", "KLJUC=CODE_061 VARCHAR2",
          "AUTO=SIFRA061 select max(sifra061)+1 from darv.ka061grp", "XSTRUKTURAX"},
         0, {"SIFRA061 NUMBER", "CODE_061 VARCHAR2"}, "SIFRA061", "SELECT MAX(SIFRA061)+1 FROM DARV.KA061GRP", {}},
        // an empty line after AUTO clears it
        {{"TABELA=DARV.KA061GRP", "AUTO=SIFRA061 x", "", "STRUKTURA"}, 0, {}, "", "", {}},
        // AUTO without a blank: no column, a failed check, the value as statement
        {{"TABELA=DARV.KA061GRP", "AUTO=SIFRA061", "STRUKTURA"}, -1, {}, "", "SIFRA061",
         {"DARV.KA061GRP  polje:   NE OBSTAJA!"}},
        // a misspelt column: its message, -1, and the parse goes on
        {{"TABELA=DARV.KA061GRP", "STRUKTURA", "NAZIV_61,U,VARCHAR2,40", "STEV_061,U,INTEGER,10"}, -1, {}, "", "",
         {"DARV.KA061GRP  polje: NAZIV_61  NE OBSTAJA!"}},
        // the table's owner defaults to the logged-on user
        {{"TABELA=KA061GRP", "STRUKTURA", "NAZIV061,U,VARCHAR2,40", ""}, 1, {}, "", "", {}},
    };
    for (const auto &c : cases) {
        messages.clear();
        EXPECT_EQ(parse(c.lines), c.result) << c.lines.join("|").toStdString();
        QStringList keys;
        // The key array has a fixed number of places, and an empty name marks one that is not in
        // use. Skipping those leaves the keys in file order.
        for (const auto &k : fm->aKljuc)
            if (!k.imePolja.isEmpty())
                keys << k.imePolja + " " + k.tipPolja;
        EXPECT_EQ(keys, c.keys) << c.lines.join("|").toStdString();
        EXPECT_EQ(fm->poljeAuto, c.poljeAuto);
        EXPECT_EQ(fm->sekAuto, c.sekAuto);
        EXPECT_EQ(messages, c.messages) << c.lines.join("|").toStdString();
    }

    // fields: update flag, upper-cased type, decimals default, lookup, positions
    ASSERT_EQ(parse(kStruktura), 9);
    EXPECT_EQ(fm->tabela, "DARV.KA061GRP");
    EXPECT_EQ(fm->poljeAuto, "SIFRA061");
    // The whole statement is turned into upper case, and the three blanks after := are kept.
    EXPECT_EQ(fm->sekAuto, "BEGIN :NASLEDNJI:=   DARV.GETSEQUENCE('KA061GRP');END;");
    const auto &k = fm->aKolone;
    EXPECT_FALSE(k[0].update);
    EXPECT_TRUE(k[1].update);
    EXPECT_EQ(k[3].decMest, 2);
    EXPECT_EQ(k[4].tipPolja, "DATE");
    // The DATE line leaves its decimals empty, which is read as 0 and is not refused. An empty
    // length is refused, as the next test shows.
    EXPECT_EQ(k[4].decMest, 0);
    EXPECT_EQ(k[6].mKolona, "CODE_060");
    EXPECT_EQ(k[6].mTabela, "KA060AK0");
    // Positions start at 1 and add up the lengths before them: CODE_061 takes 10, so NAZIV061
    // starts at 11, and its 40 put STEV_061 at 51.
    EXPECT_EQ(k[0].pozOd, 1);
    EXPECT_EQ(k[1].pozOd, 11);
    EXPECT_EQ(k[2].pozOd, 51);
    EXPECT_TRUE(k[9].imePolja.isEmpty());

    // a .mst file after one with keys leaves no key
    ASSERT_EQ(parse({"TABELA=DARV.KA060AK0", "STRUKTURA", "CODE_060,U,VARCHAR2,10,,,,"}), 1);
    for (const auto &key : fm->aKljuc)
        EXPECT_TRUE(key.imePolja.isEmpty());
    EXPECT_TRUE(fm->aKolone[1].imePolja.isEmpty());
}

// Each case must raise an exception, unlike an unknown column, which gives a message and -1. The
// names also end up in SQL and file names, so blanks, quotes, brackets and path parts in them are
// refused.
TEST_F(Splosno, ParserRefusesWhatItCannotCarry)
{
    // The 102 columns are one more than the 101 the form has room for. Below, five lookup tables
    // stand against a limit of four, and seven keys against six.
    QStringList many{"TABELA=DARV.KA061GRP", "STRUKTURA"};
    for (int i = 0; i < 102; ++i)
        many << "NAZIV" + QString::number(i) + ",U,VARCHAR2,40";
    QStringList lookups{"TABELA=DARV.KA061GRP", "STRUKTURA"};
    for (int i = 0; i < 5; ++i)
        lookups << "SIFRA06" + QString::number(i) + ",U,INTEGER,10,0,,CODE_060,KA060AK" + QString::number(i);
    const struct
    {
        QStringList lines;
        const char *contains;
    } cases[] = {
        {{"TABELA=DARV.KA061GRP", "STRUKTURA", "NAZIV061,U,VARCHAR2,,"}, "vrstica 3 \"NAZIV061,U,VARCHAR2,,\": '' is not a valid integer value"},
        {{"TABELA=DARV.KA061GRP", "STRUKTURA", "ZNES_061,U,NUMBER,11,x"}, "'x' is not a valid integer value"},
        {many, "več kot 101 stolpcev"},
        {{"TABELA=DARV.KA061GRP", "KLJUC=A X,B X,C X,D X,E X,F X,G X", "STRUKTURA"}, "več kot 6 ključev"},
        {lookups, "več kot 4 odvisne tabele"},
        {{"TABELA=DARV.KA061GRP where 1=1", "STRUKTURA"}, "vrstica 1"},
        {{"TABELA=DARV.KA061GRP", "KLJUC=CODE_061||'x' VARCHAR2", "STRUKTURA"}, "vrstica 2"},
        {{"TABELA=DARV.KA061GRP", "AUTO=SIFRA061) select 1 from dual", "STRUKTURA"}, "vrstica 2"},
        {{"TABELA=DARV.KA061GRP", "STRUKTURA", "NAZIV061 x,U,VARCHAR2,40"}, "vrstica 3"},
        {{"TABELA=DARV.KA061GRP", "STRUKTURA", "SIFRA060,U,INTEGER,10,0,,CODE_060,../KA060AK0"}, "vrstica 3"},
        // two columns the exchange file would address by the same ten characters
        {{"TABELA=DARV.KA061GRP", "STRUKTURA", "DOLGO_IME_061,U,VARCHAR2,10", "DOLGO_IME_062,U,VARCHAR2,10"},
         "DOLGO_IME_"},
    };
    for (const auto &c : cases) {
        // A parse that returns normally reaches ADD_FAILURE. Another type of exception is not
        // caught here, and GoogleTest reports it as a failure of the test.
        try {
            parse(c.lines);
            ADD_FAILURE() << "not refused: " << c.lines.join("|").toStdString();
        } catch (const std::runtime_error &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.contains))) << e.what();
        }
    }
}

// --- structure editors ---

TEST_F(Splosno, NastaviProposesWritesAndCreatesTheDbf)
{
    QString text, cancelledDbf;
    QStringList gridMarks;
    bool closedAfterCancel = true;
    // The responder runs while the menu command below is still waiting for its dialog. What has to
    // be checked afterwards is therefore copied into the variables above, because the form is
    // closed by then.
    common::setModalResponder([&](QDialog &d) {
        auto *f = qobject_cast<refresh::TfmNastavi *>(&d);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), "Nastavi strukturo prenosa");
        f->cbUpor->setEditText("darv");
        // The handlers for leaving the user box and entering the table box are called directly, as
        // there is no real change of focus. The first turns the typed name into upper case, and
        // the second fills the list of tables.
        f->cbUporExit();
        EXPECT_EQ(f->trenUser, "DARV");
        f->cbTabeleEnter();
        EXPECT_GE(f->cbTabele->findText("KA061GRP"), 0);
        // Setting the table name makes the form propose the automatic number, the key and the
        // marks in the grid, which the next lines check before anything is changed.
        f->cbTabele->setEditText("KA061GRP");
        EXPECT_EQ(f->cbAuto->currentText(), "SIFRA061");
        EXPECT_TRUE(f->meAuto->isVisibleTo(f));
        EXPECT_EQ(f->meAuto->toPlainText(), "begin\n:naslednji:=\n   darv.getSequence('KA061GRP');\nend;");
        EXPECT_EQ(f->meKljuc->toPlainText(), "CODE_061 VARCHAR2");
        for (int row = 0; row < f->sgCol->rowCount(); ++row)
            gridMarks << f->cell(row, 2) + "=" + f->cell(row, 0) + f->cell(row, 1) + ":" + f->cell(row, 4);
        // NAZIV061 not compared; SIFRA060 looked up in KA060AK0
        f->sgColClick(2, refresh::TNastaviOsnova::kUPD);
        // Rows count from 0, so 7 is SIFRA060. The table named here has no data file in the save
        // folder yet, which is what the messages at the end are about.
        f->setCell(7, refresh::TNastaviOsnova::kOdvKolona, "CODE_060");
        f->setCell(7, refresh::TNastaviOsnova::kOdvTabela, "KA060AK0");
        f->btPripravi->click();
        EXPECT_EQ(f->pcNastavi->currentWidget(), f->tabPregled);
        text = f->meStr->toPlainText();
        // cancelled: the DBF is made all the same and the form stays
        common::setFileDialogHook([](const common::FileDialogRequest &) { return QString(); });
        // The hook returns an empty name, as a cancelled file dialog would. The DBF is still made
        // in the old save folder, so its path is noted before the second save moves that folder.
        f->btShrani->click();
        closedAfterCancel = !f->isVisible();
        cancelledDbf = save() + "KA061GRP.DBF";
        // confirmed: the file is written and the form closes
        common::setFileDialogHook([this](const common::FileDialogRequest &dd) {
            EXPECT_TRUE(dd.save);
            EXPECT_EQ(dd.proposedName, "KA061GRP");
            return home() + "/druga/KA061GRP.str";
        });
        f->btShrani->click();
        EXPECT_FALSE(f->isVisible());
    });
    // The folder has to exist before the command is triggered, since the responder saves into it.
    ASSERT_TRUE(QDir().mkpath(home() + "/druga"));
    // How the catalogue describes a CLOB depends on the database behind the session, so its type
    // and length are read from there and not fixed in the test.
    const QString clobType = super("SELECT data_type FROM sys.all_tab_columns WHERE table_name = 'KA061GRP' "
                                   "AND column_name = 'OPIS_061'");
    const QString clobLength = super("SELECT data_length FROM sys.all_tab_columns WHERE table_name = 'KA061GRP' "
                                     "AND column_name = 'OPIS_061'");
    // The command returns once the dialog has closed, so the checks below see the finished state.
    fm->mmKrStrukture->trigger();
    common::setFileDialogHook({});
    // Each entry is the column name, its two marks and its length. SIFRA061 is unmarked because it
    // is numbered automatically; STAT_061, DATUMIPL and USER_IPL are unmarked too and do not
    // appear in the text below.
    EXPECT_EQ(gridMarks, QStringList({"SIFRA061=:10", "CODE_061=++:10", "NAZIV061=++:40", "STEV_061=++:10",
                                      "ZNES_061=++:11", "DATUM061=++:19", "OPIS_061=++:" + clobLength, "SIFRA060=++:10",
                                      "STAT_061=:1", "DOLGO_IME_061=++:10", "DATUMIPL=:19", "USER_IPL=:10"}));
    // The line breaks of the AUTO statement are dropped with nothing put in their place, so
    // "begin" and ":naslednji" meet. The blanks that stood before darv are kept.
    EXPECT_EQ(text, QStringList({"TABELA=DARV.KA061GRP", "KLJUC=CODE_061 VARCHAR2",
                                 "AUTO=SIFRA061 begin:naslednji:=   darv.getSequence('KA061GRP');end;", "STRUKTURA",
                                 "CODE_061,,VARCHAR2,10,,,,", "NAZIV061,,VARCHAR2,40,,,,", "STEV_061,U,INTEGER,10,0,,,",
                                 "ZNES_061,U,NUMBER,11,2,,,", "DATUM061,U,DATE,19,,,,", "OPIS_061,U," + clobType + "," + clobLength + ",,,,",
                                 "SIFRA060,U,INTEGER,10,0,,CODE_060,KA060AK0", "DOLGO_IME_061,U,VARCHAR2,10,,,,"})
                        .join("\n"));
    EXPECT_FALSE(closedAfterCancel);
    EXPECT_EQ(messages, QStringList({"NE MOREM ODPRETI tabele: KA060AK0",
                                     "Pripravi tabelo KA060AK0 s poljem CODE_060",
                                     "OPOZORILO :\r\n\r\nPotrebno je kreirati Master/Detail tabele :\r\n\r\nKA060AK0\r\n\r\n",
                                     "OPOZORILO :\r\n\r\nPotrebno je kreirati Master/Detail tabele :\r\n\r\nKA060AK0\r\n\r\n"}));
    // the saved file and the folder it moved the save folder to
    EXPECT_EQ(refresh::preberiVrstice(home() + "/druga/KA061GRP.str").join("\n"), text);
    // Saving to another folder makes that folder the current save folder, so later exports look
    // for their files there.
    EXPECT_EQ(fm->currSaveDir, home() + "/druga/");
    ASSERT_TRUE(QFile::exists(cancelledDbf));
    dbf::TXBase t;
    t.setFilename(cancelledDbf);
    t.Open();
    // Number fields are one character wider than in the structure, 11 for 10 and 12 for 11. A date
    // takes 19, the length of 01.02.2026 13:45:10. The long text becomes a memo field of width 10.
    ASSERT_NO_FATAL_FAILURE(expectFields(t, {
        {"POPRAVI", 'C', 1},  {"CODE_061", 'C', 10}, {"NAZIV061", 'C', 40},   {"STEV_061", 'C', 11},
        {"ZNES_061", 'C', 12}, {"DATUM061", 'C', 19}, {"OPIS_061", 'M', 10},   {"SIFRA060", 'C', 11},
        {"DOLGO_IME_", 'C', 10},
    }));
}

// The table has no CODE_ column, so SIFRA062 itself becomes the key. A key has to come from the
// file, so no automatic number is proposed for it.
TEST_F(Splosno, NastaviWithTheSifraKeyProposesNoAutoNumber)
{
    sql("create table ka062xy (sifra062 number(10), naziv062 varchar2(20), user_ varchar2(5))");
    common::setModalResponder([&](QDialog &d) {
        auto *f = qobject_cast<refresh::TfmNastavi *>(&d);
        f->cbUpor->setEditText("DARV");
        f->cbUporExit();
        f->cbTabele->setEditText("KA062XY");
        EXPECT_EQ(f->meKljuc->toPlainText(), "SIFRA062 NUMBER");
        EXPECT_EQ(f->cbAuto->currentText(), "");
        EXPECT_FALSE(f->meAuto->isVisibleTo(f));
        // USER_ lies within "DATUMIPL,USER_IPL" and stays unmarked like them
        EXPECT_EQ(f->cell(2, refresh::TNastaviOsnova::kPR), "");
        f->btPripravi->click();
        EXPECT_TRUE(f->meStr->toPlainText().startsWith("TABELA=DARV.KA062XY\nKLJUC=SIFRA062 NUMBER\nSTRUKTURA\n"
                                                        "SIFRA062,,INTEGER,10,0,,,\n"));
        // The dialog has to be closed from here, or the command below would not return.
        f->btIzhod->click();
    });
    fm->mmKrStrukture->trigger();
}

// A detail structure has neither a KLJUC nor an AUTO line, and the SIFRA column is left out. Its
// DBF starts directly with CODE_060 and has no POPRAVI in front, because detail rows serve for
// looking up and not for updating.
TEST_F(Splosno, NastMastWritesTheDetailStructure)
{
    common::setModalResponder([&](QDialog &d) {
        auto *f = qobject_cast<refresh::TfmNastMast *>(&d);
        ASSERT_NE(f, nullptr);
        f->cbUpor->setEditText("DARV");
        f->cbTabele->setEditText("KA060AK0");
        EXPECT_EQ(f->cell(0, refresh::TNastaviOsnova::kPR), "");
        f->btPripravi->click();
        EXPECT_EQ(f->meStr->toPlainText(),
                  "TABELA=DARV.KA060AK0\nSTRUKTURA\nCODE_060,U,VARCHAR2,10,,,,\nNAZIV060,U,VARCHAR2,40,,,,");
        common::setFileDialogHook([this](const common::FileDialogRequest &) { return save() + "KA060AK0.mst"; });
        f->btShrani->click();
    });
    fm->mmKreiranjeMasterDetailstrukture->trigger();
    common::setFileDialogHook({});
    EXPECT_TRUE(QFile::exists(save() + "KA060AK0.mst"));
    EXPECT_EQ(records(save() + "KA060AK0.DBF").size(), 0);
    dbf::TXBase t;
    t.setFilename(save() + "KA060AK0.DBF");
    t.Open();
    EXPECT_EQ(t.GetFieldName(1), "CODE_060");
}

// "Pripravi" without a table, or with no column marked for transfer, says
// what is missing and writes no structure (no "TABELA=." file).
TEST_F(Splosno, PripraviWithoutATableOrAColumnSaysWhatIsMissing)
{
    // Both editors share one base class, so the same steps run on each. Just the menu command and
    // the table differ.
    const struct
    {
        QAction *command;
        const char *table;
    } editors[] = {{fm->mmKrStrukture, "KA061GRP"}, {fm->mmKreiranjeMasterDetailstrukture, "KA060AK0"}};
    for (const auto &e : editors) {
        SCOPED_TRACE(e.table);
        messages.clear();
        bool shown = false;
        common::setModalResponder([&](QDialog &d) {
            // The responder receives a plain QDialog. Casting to the common base lets the lambda
            // work on either editor.
            auto *f = dynamic_cast<refresh::TNastaviOsnova *>(&d);
            ASSERT_NE(f, nullptr);
            shown = true;
            f->cbTabele->setEditText("");
            f->btPripravi->click();
            EXPECT_EQ(f->pcNastavi->currentWidget(), f->tabNastavi);
            EXPECT_EQ(f->meStr->toPlainText(), "");
            f->cbUpor->setEditText("DARV");
            f->cbTabele->setEditText(e.table);
            // A click on a marked cell takes the mark away, so only rows that show "+" are
            // clicked; clicking the others would mark them.
            for (int row = 0; row < f->sgCol->rowCount(); ++row)
                if (f->cell(row, refresh::TNastaviOsnova::kPR) == "+")
                    f->sgColClick(row, refresh::TNastaviOsnova::kPR);
            // Nor does the key mark one.
            if (auto *nastavi = qobject_cast<refresh::TfmNastavi *>(f))
                nastavi->meKljuc->clear();
            f->btPripravi->click();
            EXPECT_EQ(f->pcNastavi->currentWidget(), f->tabNastavi);
            EXPECT_EQ(f->meStr->toPlainText(), "");
            f->btIzhod1->click();
        });
        e.command->trigger();
        // The checks in the responder do not run if no dialog appears, and the test would then
        // pass unnoticed. This flag rules that out.
        EXPECT_TRUE(shown);
        EXPECT_EQ(messages, QStringList({"Tabela ni izbrana: izberi uporabnika in tabelo.",
                                         "Nobena kolona ni označena za prenos (PR)."}));
    }
    // The responder holds references to variables of the loop that no longer exist here, so it has
    // to be replaced.
    common::setModalResponder({});
}

// --- the general export ---

class SplosniIzvoz : public Splosno
{
protected:
    // The structure and the empty data file are ready before a test starts, and the table holds
    // three rows. A1 and A2 are active with dates of change in January and March 2026; A3 is
    // inactive and has no values beyond its code and name.
    void SetUp() override
    {
        Splosno::SetUp();
        writeFile(save() + "KA061GRP.str", kStruktura);
        createDbf("KA061GRP");
        sql("insert into ka060ak0 values (7, 'K7', 'Sedem')");
        ora::TOracleQuery q;
        q.SetSession(&fm->osOracle);
        q.SetSQL("insert into ka061grp values (1, 'A1', :naziv, -1234567890, 12.5, to_date('01.02.2026 13:45:10', "
                 "'DD.MM.YYYY HH24:MI:SS'), :opis, 7, '1', 'dolgo', to_date('2026-01-01','YYYY-MM-DD'), 'VLK')");
        q.DeclareVariable("naziv", ora::otString);
        q.DeclareVariable("opis", ora::otString);
        q.SetVariable("naziv", QStringLiteral("Čšž ĆĐ"));
        q.SetVariable("opis", k5000);
        q.Execute();
        q.SetSQL("insert into ka061grp values (2, 'A2', 'Drugi', 5, -0.25, to_date('02.02.2026', 'DD.MM.YYYY'), "
                 ":opis, null, '1', null, to_date('2026-03-01 10:00','YYYY-MM-DD HH24:MI'), 'VLK')");
        // The second statement has no :naziv, so the variables of the first are removed before its
        // own is declared.
        q.DeleteVariables();
        q.DeclareVariable("opis", ora::otString);
        q.SetVariable("opis", k40);
        q.Execute();
        fm->osOracle.Commit();
        sql("insert into ka061grp values (3, 'A3', 'Izbrisan', null, null, null, null, null, '0', null, null, null)");
    }

    void createDbf(const QString &name)
    {
        // STEV_061 needs its 11 characters: -1234567890 is ten digits and a sign. STAT_061 of the
        // structure has no field here, and the exports below still end without a message about it.
        QStringList fields{"POPRAVI=C1", "CODE_061=C10", "NAZIV061=C40", "STEV_061=C11", "ZNES_061=C12",
                           "DATUM061=C19", "OPIS_061=M10", "SIFRA060=C11", "DOLGO_IME_=C10"};
        dbf::TXBase t;
        ASSERT_TRUE(t.DBFCreate(save() + name, fields));
        // The file has to be closed before the form opens it for the export.
        if (t.Active())
            t.Close();
    }

    // Loads a structure file through the page's open button.
    void load(const QString &file)
    {
        // The hook answers the file dialog that the open button brings up. It is cleared
        // afterwards so that a later dialog does not get the same name.
        common::setFileDialogHook([file](const common::FileDialogRequest &) { return file; });
        fm->mmPriprSplosno->trigger();
        fm->spGetStr->click();
        common::setFileDialogHook({});
    }
};

TEST_F(SplosniIzvoz, FilteredExportWritesDatesNumbersTextsAndLongTexts)
{
    load(save() + "KA061GRP.str");
    EXPECT_EQ(fm->pcRFS->currentWidget(), fm->tabPrSplosne);
    EXPECT_EQ(fm->gbSplosni->title(), "DARV.KA061GRP");
    EXPECT_EQ(fm->edKljuc->text(), " CODE_061");
    EXPECT_EQ(fm->edAutoPolje->text(), " SIFRA061,  BEGIN :NASLEDNJI:=   DARV.GETSEQUENCE('KA061GRP');END;");
    EXPECT_FALSE(fm->btPrSplosnoShrani->isEnabled());
    // The filter goes behind the table name as it stands, so it may carry an ORDER BY as well. The
    // order is needed here because the rows are checked by position.
    fm->edSplosnoFilter->setText("where stat_061 = '1' order by sifra061");
    fm->btPrSplosno->click();
    EXPECT_EQ(messages, QStringList{"PODATKI SO PRIPRAVLJENI"});
    EXPECT_EQ(fm->edPrStevec->text(), "2");
    EXPECT_TRUE(fm->btPrSplosnoShrani->isEnabled());
    // isHidden() looks at the button's own state. isVisible() would also depend on whether the
    // windows around it are shown.
    EXPECT_FALSE(fm->btDBFPregled->isHidden());
    EXPECT_TRUE(fm->mmPriprava->menuAction()->isEnabled());
    const auto r = records(save() + "KA061GRP.DBF");
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0]["POPRAVI"], "*");
    EXPECT_EQ(r[0]["CODE_061"], "A1");
    EXPECT_EQ(r[0]["NAZIV061"], "Čšž ĆĐ");
    EXPECT_EQ(r[0]["STEV_061"], "-1234567890");
    // Decimals are written with a comma, and a value below one keeps its zero, as in -0,25 further
    // down. A date at midnight is written without its time.
    EXPECT_EQ(r[0]["ZNES_061"], "12,5");
    EXPECT_EQ(r[0]["DATUM061"], "01.02.2026 13:45:10");
    EXPECT_EQ(r[0]["SIFRA060"], "7");
    EXPECT_EQ(r[0]["DOLGO_IME_"], "dolgo");
    EXPECT_EQ(r[1]["ZNES_061"], "-0,25");
    EXPECT_EQ(r[1]["DATUM061"], "02.02.2026");
    EXPECT_EQ(r[1]["SIFRA060"], "");
    // the long texts whole in the store, under the data file, column and record
    fm->nastaviSaveDir(save());
    const QString marker = dbf::TLongTextStore::Marker();
    // The key is made of SPL with the data file's name, the column and the record number, so the
    // first record ends in .1. Comparing inside EXPECT_TRUE keeps a failure from printing both
    // long texts.
    EXPECT_TRUE(fm->PreberiLongText("SPLKA061GRP.OPIS_061.1", marker) == k5000);
    EXPECT_EQ(fm->PreberiLongText("SPLKA061GRP.OPIS_061.2", marker), k40);
    // the memo field itself keeps only the tail
    EXPECT_EQ(r[1]["OPIS_061"], k40.right(10));
}

// The name of the data file ends at the first dot of the structure file's name, so
// KA061GRP.KA060AK0.mst leads to KA061GRP.DBF. Cutting the whole path at its first dot would lead
// to mapa.DBF outside the folder, which the last check rules out. The detail box leaves POPRAVI
// blank.
TEST_F(SplosniIzvoz, DetailRowsAreUnmarkedAndTheFolderMayHaveADot)
{
    const QString folder = home() + "/mapa.z.piko/";
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(folder + "KA061GRP.KA060AK0.mst", {"TABELA=DARV.KA061GRP", "STRUKTURA", "CODE_061,U,VARCHAR2,10,,,,"});
    dbf::TXBase t;
    ASSERT_TRUE(t.DBFCreate(folder + "KA061GRP.DBF", {"POPRAVI=C1", "CODE_061=C10"}));
    if (t.Active())
        t.Close();
    fm->cbDetail->setChecked(true);
    load(folder + "KA061GRP.KA060AK0.mst");
    fm->btPrSplosno->click();
    const auto r = records(folder + "KA061GRP.DBF");
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0]["POPRAVI"], "");
    EXPECT_FALSE(QFile::exists(home() + "/mapa.DBF"));
}

// Two earlier runs are logged, and the later one, marked D, does not count, so the limit is
// 01.02.2026 of the run marked N. A1 was changed before that, and A3 has no date, so its
// comparison is not true either; A2 remains.
TEST_F(SplosniIzvoz, ReplicationLeavesOutRowsOlderThanTheLastCleanRun)
{
    ASSERT_EQ(super("INSERT INTO tavo_util.tavo_rfs VALUES ('2026-02-01 00:00', 'DARV', 'DARV.KA061GRP', 'N', 1), "
                    "('2026-02-15 00:00', 'DARV', 'DARV.KA061GRP', 'D', 1)"),
              "");
    // The dates of the earlier runs have to be read before the export, which then builds its
    // condition from them and shows it in the filter box.
    fm->p_rfsShrani = true;
    fm->preberiZadnjeRefreshe();
    fm->p_replikacija = true;
    load(save() + "KA061GRP.str");
    fm->btPrSplosno->click();
    EXPECT_EQ(fm->edSplosnoFilter->text(), " where  datumipl>= to_date('01.02.2026 00:00','DD.MM.YYYY HH24:MI')");
    const auto r = records(save() + "KA061GRP.DBF");
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]["CODE_061"], "A2");
}

// The first export fills the file with three rows, so there is something to lose. After the
// rejected filter the same three must still be there: the old rows may not be removed before the
// query has succeeded.
TEST_F(SplosniIzvoz, ErrorsLeaveTheDataFileAsItWas)
{
    load(save() + "KA061GRP.str");
    fm->btPrSplosno->click();
    ASSERT_EQ(records(save() + "KA061GRP.DBF").size(), 3);
    // a filter the server rejects
    messages.clear();
    fm->edSplosnoFilter->setText("where ni_stolpca = 1");
    fm->btPrSplosno->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ORA-")) << messages[0].toStdString();
    EXPECT_EQ(records(save() + "KA061GRP.DBF").size(), 3);
    EXPECT_TRUE(fm->mmPriprava->menuAction()->isEnabled());
    EXPECT_TRUE(fm->btPrSplosno->isEnabled());
    // a missing data file: the engine's error before any query
    messages.clear();
    // With the file gone, the message comes from the DBF engine and not from the database,
    // although the rejected filter is still in the box.
    QFile::remove(save() + "KA061GRP.DBF");
    fm->btPrSplosno->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("DBF FILE NOT EXISTING")) << messages[0].toStdString();
}

// The script names the structure without an extension, and the last argument gives the folder
// where it lies. The filter stands in quotes as one argument and replaces what would be typed on
// the page.
TEST_F(SplosniIzvoz, ScriptPrepareWithAFilter)
{
    iniForThisDatabase();
    writeScript("izvoz.txt", {"CONNECT DARV " + StandinDatabase::password("DARV") + " " + db.alias(),
                              "PREPARE KA061GRP \"where code_061 = 'A2'\""});
    fm.reset();
    awaitAutoLogin();
    auto run = makeForm({"@izvoz.txt", "NULL", "NULL", "ALL", save()});
    showAndActivate(*run);
    // The timer's handler is called directly, so the test does not have to wait for it. The script
    // has run when the call returns, and the form has closed itself.
    run->tiAutoStartTimer();
    // A script run must not stop for the operator, so even the message that the data is ready,
    // which the button shows, is absent here.
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_FALSE(run->isVisible());
    EXPECT_EQ(run->edSplosnoFilter->text(), "where code_061 = 'A2'");
    const auto r = records(save() + "KA061GRP.DBF");
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]["CODE_061"], "A2");
}

} // namespace
} // namespace tavo::test
