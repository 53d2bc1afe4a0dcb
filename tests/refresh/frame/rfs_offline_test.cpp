// TAVO_RFS without a database: schema substitution, type mapping and exchange
// files, the vecInstalacij test, settings and folders, the long-text store in
// the save folder and the DBF viewer.
#include "common/dialoghooks.h"
#include "refresh/frame/connon.h"
#include "refresh/frame/dbfazur.h"
#include "refresh/frame/exchangedbf.h"
#include "refresh/frame/zamenjave.h"
#include "tests/refresh/rfs_fixture.h"

#include "common/settings.h"
#include "platform/inifile.h"
#include "refresh/dbf/xbase1.h"

#include <QLineEdit>
#include <QTableView>
#include <QTabWidget>

namespace tavo::test {
namespace {

using refresh::TfmRFS;

// --- schema substitution ---

TEST(Zamenjave, RewritesSchemaWordsByTheCharacterBeforeThem)
{
    // Each row holds the input text, the kind of statement, the two schema names to put in and the
    // expected text. With kind "SQL" the word has to be followed by a dot and preceded by one of
    // the eight permitted characters, so " darv.t" changes while "tavo_darv.t" stays, since an
    // underscore is not among them. In the row with "(PLOMEK." the first pass gives " (PLOMEK..t";
    // the second pass then finds "PLOMEK." after the bracket and turns it into "P9.", which leaves
    // " (P9..t".
    const struct
    {
        const char *text, *kind, *darv, *plomek, *expected;
    } cases[] = {
        // from, comma and "=" before the three objects
        {"select * from darv.kg000ss0 a, darv.kg001ss0 b where a.x=darv.getSequence('X')", "SQL", "DARV2", "PLOMEK",
         "select * from DARV2.kg000ss0 a, DARV2.kg001ss0 b where a.x=DARV2.getSequence('X')"},
        // the start-up values turn a lower-case word into upper case
        {" darv.pckLogParam.initParam('VLK'); ", "SQL", "DARV", "PLOMEK", " DARV.pckLogParam.initParam('VLK'); "},
        // at the very beginning, after a line break or a tab: kept
        {"darv.t", "SQL", "X", "Y", "darv.t"},
        {"select\ndarv.t from\tdarv.u", "SQL", "X", "Y", "select\ndarv.t from\tdarv.u"},
        // a schema whose name merely ends in DARV
        {"select * from tavo_darv.t", "SQL", "X", "Y", "select * from tavo_darv.t"},
        // an occurrence right after another counts as being at the beginning
        {"(darv.darv.t)", "SQL", "X", "Y", "(X.darv.t)"},
        // each of the eight characters that allow the replacement
        {"*darv..darv. darv.(darv.=darv.,darv.<darv.>darv.", "SQL", "D", "P", "*D..D. D.(D.=D.,D.<D.>D."},
        // PLOMEK second; a DARV user holding "PLOMEK." is rewritten again
        {" plomek.t, darv.u", "SQL", "D1", "P1", " P1.t, D1.u"},
        {" darv.t", "SQL", "(PLOMEK.", "P9", " (P9..t"},
        // another kind: the words followed by a blank
        {"grant select on x to darv , plomek ", "X", "D1", "P1", "grant select on x to D1 , P1 "},
        {" darv.t", "X", "D1", "P1", " darv.t"},
        // no occurrence at all
        {"select 1 from dual", "SQL", "D1", "P1", "select 1 from dual"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(refresh::zamenjave(c.text, c.kind, c.darv, c.plomek), QString::fromUtf8(c.expected)) << c.text;
}

TEST(Zamenjave, ContextUsesTheInstallationAtHand)
{
    // A context that nobody has configured already replaces the lower-case words with DARV and
    // PLOMEK. Setting the two members later takes effect on the next call, so the names are read
    // at each call and not fixed at construction.
    refresh::TRfsContext ctx;
    EXPECT_EQ(ctx.zamenjave(" darv.a, plomek.b", "SQL"), " DARV.a, PLOMEK.b");
    ctx.currUserAsDarv = "DARV_3";
    ctx.currUserAsPlomek = "PLOMEK_3";
    EXPECT_EQ(ctx.zamenjave(" darv.a, plomek.b", "SQL"), " DARV_3.a, PLOMEK_3.b");
}

// --- type mapping and names ---

TEST(PrirediTip, BothMappings)
{
    using refresh::TipMapping;
    // The inputs are type, length and decimals of a database column, the outputs those of the DBF
    // field. NUMBER with length 10 and 2 decimals becomes C 11, one character more for the decimal
    // point; with 0 decimals the length stays 10. MasterDetail turns DATE into a D field of 8 and
    // VARCHAR2 300 into a memo of 10, while Splosna keeps both as text. The two mappings treat
    // CLOB and LONG RAW in opposite ways, so neither can stand in for the other.
    const struct
    {
        const char *tip;
        int dolz, dec;
        TipMapping mapping;
        const char *outTip;
        int outDolz, outDec;
    } cases[] = {
        {"NUMBER", 10, 2, TipMapping::Splosna, "C", 11, 0},
        {"NUMBER", 10, 0, TipMapping::Splosna, "C", 10, 0},
        {"INTEGER", 22, 0, TipMapping::Splosna, "C", 22, 0},
        {"NUMBER", 10, 2, TipMapping::MasterDetail, "C", 11, 0},
        {"DATE", 7, 0, TipMapping::Splosna, "C", 19, 0},
        {"DATE", 7, 0, TipMapping::MasterDetail, "D", 8, 0},
        {"VARCHAR2", 300, 0, TipMapping::Splosna, "C", 300, 0},
        {"VARCHAR2", 300, 0, TipMapping::MasterDetail, "M", 10, 0},
        {"VARCHAR2", 40, 0, TipMapping::MasterDetail, "C", 40, 0},
        {"CLOB", 4000, 0, TipMapping::Splosna, "M", 10, 0},
        {"LONG", 0, 0, TipMapping::Splosna, "M", 10, 0},
        {"BLOB", 4000, 0, TipMapping::Splosna, "M", 10, 0},
        {"CLOB", 4000, 0, TipMapping::MasterDetail, "C", 4000, 0},
        {"LONG RAW", 0, 0, TipMapping::Splosna, "C", 0, 0},
        {"LONG RAW", 0, 0, TipMapping::MasterDetail, "M", 10, 0},
        {"BLOB", 4000, 0, TipMapping::MasterDetail, "M", 10, 0},
        {"CHAR", 3, 0, TipMapping::Splosna, "C", 3, 0},
        // exact, case-sensitive words
        {"number", 10, 2, TipMapping::Splosna, "C", 10, 2},
        {"", 5, 0, TipMapping::Splosna, "C", 5, 0},
    };
    for (const auto &c : cases) {
        // prirediTip overwrites its first three arguments with the result, so it works on copies
        // and the table row stays available for the comparison and the failure text.
        QString tip = c.tip;
        int dolz = c.dolz, dec = c.dec;
        refresh::prirediTip(tip, dolz, dec, c.mapping);
        EXPECT_EQ(tip, QString(c.outTip)) << c.tip << " " << c.dolz;
        EXPECT_EQ(dolz, c.outDolz) << c.tip << " " << c.dolz;
        EXPECT_EQ(dec, c.outDec) << c.tip << " " << c.dolz;
    }
}

TEST(SmallOperations, NamesAndTexts)
{
    // The flag decides whether the name is cut at the dot. A name without a dot comes back whole
    // even when the cut is asked for.
    EXPECT_EQ(refresh::imeDoPike("KA061GRP.DBF", true), "KA061GRP");
    EXPECT_EQ(refresh::imeDoPike("KA061GRP", true), "KA061GRP");
    EXPECT_EQ(refresh::imeDoPike("KA061GRP.DBF", false), "KA061GRP.DBF");
    // The text to remove comes first and the text to search second; swapping them compiles just as
    // well, since both are strings.
    EXPECT_EQ(refresh::TRfsContext::izbrisiVse(".", "01.02.2024"), "01022024");
    // removing joins "a" and "bc" into "abc", which goes too
    EXPECT_EQ(refresh::TRfsContext::izbrisiVse("abc", "aabcbc-x"), "-x");

    // The path is cut after its last separator, whether backslash or slash, and the folder keeps
    // that separator so that a file name can be appended directly. A bare name gives an empty
    // folder. In the last row the file name has 120 characters and comes back cut to 100.
    const struct
    {
        QString path, file, folder;
    } split[] = {
        {"d:\\velkora\\rfs\\KA061GRP.DBF", "KA061GRP.DBF", "d:\\velkora\\rfs\\"},
        {"/home/u/rfs/x.str", "x.str", "/home/u/rfs/"},
        {"x.str", "x.str", ""},
        {"c:\\" + QString(120, u'a'), QString(100, u'a'), "c:\\"},
    };
    for (const auto &s : split) {
        QString file, folder;
        refresh::TRfsContext::FileDirName(s.path, file, folder);
        EXPECT_EQ(file, s.file);
        EXPECT_EQ(folder, s.folder);
    }
}

TEST(Memo, HoldsLines)
{
    // An empty string added to the memo counts as a line of its own, so three calls of Add give
    // three lines. SetLines replaces the whole content, and an empty list clears it.
    refresh::TMemo m;
    EXPECT_TRUE(m.Lines().isEmpty());
    m.Add("prva");
    m.Add("");
    m.Add("tretja");
    EXPECT_EQ(m.Lines(), QStringList({"prva", "", "tretja"}));
    m.SetLines({"a", "b"});
    EXPECT_EQ(m.Lines(), QStringList({"a", "b"}));
    m.SetLines({});
    EXPECT_TRUE(m.Lines().isEmpty());
}

// --- several installations in one instance ---

class VecInstalacij : public RfsTest
{
};

// The function under test receives the instance name but no path, so the file has to be placed in
// the fixture's work folder under the exact name vecInstalacij. The rows show that the instance
// name must be followed directly by "=", that its letter case does not matter, and that TRUE may
// stand anywhere in the value, as in "this is true".
TEST_F(VecInstalacij, FirstLineOfTheInstanceDecides)
{
    const struct
    {
        const char *file;  // nullptr: no file
        const char *instance;
        bool expected;
    } cases[] = {
        {nullptr, "PROD", false},
        {"PROD=TRUE\r\n", "PROD", true},
        {"prod=this is true\r\n", "prod", true},
        {"prod=true\r\n", "PROD", true},
        {"PROD=FALSE\r\n", "PROD", false},
        // an instance that merely begins with the same letters
        {"PRODX=TRUE\r\n", "PROD", false},
        {"PROD2=TRUE\r\n", "PROD", false},
        // the first line of the instance decides
        {"PROD=FALSE\r\nPROD=TRUE\r\n", "PROD", false},
        {"TEST=FALSE\r\nPROD=TRUE\r\n", "PROD", true},
        // no "=" after the name
        {"PROD TRUE\r\n", "PROD", false},
        {"", "PROD", false},
    };
    for (const auto &c : cases) {
        // The file of the previous row has to go first, otherwise the row with nullptr would read
        // it and the case of a missing file would not be tested.
        QFile::remove(work() + "/vecInstalacij");
        if (c.file) {
            // The QFile lives in this block alone. Its destructor closes it and flushes the buffer
            // before the function reads the file.
            QFile f(work() + "/vecInstalacij");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        QStringList lines;
        // The second argument receives the lines read from the file. The expected value depends on
        // the first line that belongs to the instance: with FALSE before TRUE for PROD the result
        // is false, while a line for TEST before it is passed over.
        EXPECT_EQ(refresh::TRfsContext::aliJeVecInstacijNaTrenutniInstanci(c.instance, &lines), c.expected)
            << (c.file ? c.file : "(no file)") << " / " << c.instance;
    }
}

TEST_F(VecInstalacij, FileNameLetterCaseDoesNotMatter)
{
    QFile f(work() + "/VECINSTALACIJ");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PROD=TRUE\r\n");
    // Here the file object is still in scope during the check, so it has to be closed by hand;
    // otherwise the text could still sit in the write buffer.
    f.close();
    QStringList lines;
    EXPECT_TRUE(refresh::TRfsContext::aliJeVecInstacijNaTrenutniInstanci("PROD", &lines));
    // The lines come back without their carriage return and line feed.
    EXPECT_EQ(lines, QStringList{"PROD=TRUE"});
}

// --- settings and folders ---

class Settings : public RfsTest
{
};

TEST_F(Settings, MissingFileGivesTheDefaultsAsNativePaths)
{
    // No settings file has been written at this point, so every value below is a built-in default.
    // The replication folders get defaults as well, although replication is off.
    auto fm = makeForm();
    EXPECT_EQ(fm->currSaveDir, home() + "/velkora/rfs/");
    EXPECT_EQ(fm->currDirLog, home() + "/velkora/");
    EXPECT_EQ(fm->currReplSaveDir, home() + "/velkora/repl/");
    EXPECT_EQ(fm->currReplDirLog, home() + "/velkora/repl/log/");
    EXPECT_EQ(fm->currLargeRBName, "LARGERB");
    EXPECT_EQ(fm->currShrani, "N");
    EXPECT_FALSE(fm->currReplikacija);
    EXPECT_FALSE(fm->declRunParam);
    // A new form starts on the empty page with the refresh and preparation menus disabled; no
    // log-on has taken place yet.
    EXPECT_EQ(fm->pcRFS->currentWidget(), fm->TabNull);
    EXPECT_FALSE(fm->mmOsvezevanje->menuAction()->isEnabled());
    EXPECT_FALSE(fm->mmPriprava->menuAction()->isEnabled());
    EXPECT_TRUE(fm->windowTitle().startsWith(QStringLiteral("OSVEŽEVANJE TABEL     Ver.")));
}

TEST_F(Settings, ReplicationSwitchesTheFoldersButNotWhatIsWrittenBack)
{
    // The ordinary and the replication folders differ in all four keys, so a mix-up between them
    // would show. CURR_REPLIKACIJA holds X here and still switches replication on, whereas saving
    // writes D for the same state.
    writeIni({"[RFS]", "CURR_USER=darv", "CURR_SERVER=prod", "CURR_SAVE_DIR=/data/rfs/", "CURR_DIR_LOG=/data/log/",
              "CURR_REPL_SAVE_DIR=/data/repl/", "CURR_REPL_DIR_LOG=/data/repl/log/", "CURR_REPLIKACIJA=X",
              "[PL/SQL]", "CURR_LARGERB=bigrb"});
    auto fm = makeForm();
    EXPECT_TRUE(fm->currReplikacija);
    EXPECT_TRUE(fm->cbReplikacija->isChecked());
    // Server and rollback segment name are converted to upper case on reading, but the user name
    // keeps its letters.
    EXPECT_EQ(fm->currServer, "PROD");
    EXPECT_EQ(fm->currUser, "darv");
    EXPECT_EQ(fm->currLargeRBName, "BIGRB");
    // With replication on, the current folders are taken from the CURR_REPL keys. The edit field
    // keeps the ordinary save folder, so the two must not be treated as the same value.
    EXPECT_EQ(fm->currSaveDir, "/data/repl/");
    EXPECT_EQ(fm->currDirLog, "/data/repl/log/");
    EXPECT_EQ(fm->edNPot->text(), "/data/rfs/");

    // Saving must write the ordinary folders back. If it stored currSaveDir, the file would
    // receive /data/repl/ and the ordinary folder would be lost after one run with replication.
    fm->ShraniNastavitev();
    const platform::IniFile ini(iniPath());
    EXPECT_EQ(ini.readString("RFS", "CURR_REPLIKACIJA", ""), "D");
    EXPECT_EQ(ini.readString("RFS", "CURR_SAVE_DIR", ""), "/data/rfs/");
    EXPECT_EQ(ini.readString("RFS", "CURR_DIR_LOG", ""), "/data/log/");
    // The settings above contain no password key; saving adds one with this fixed text.
    EXPECT_EQ(ini.readString("RFS", "CURR_PASSWORD", ""), "xxxxx");
    EXPECT_EQ(ini.readString("RFS", "CURR_SAMO_PREVERJANJE", ""), "N");
}

TEST_F(Settings, CommandLineFolders)
{
    // The fifth parameter is the save folder and the sixth the log folder. With five parameters
    // the log folder takes over the save folder, so /x/save/ serves for both; with two parameters
    // both defaults stay in force.
    const struct
    {
        QStringList params;
        QString saveDir, dirLog;
    } cases[] = {
        {{"REFRESH", "SKS"}, home() + "/velkora/rfs/", home() + "/velkora/"},
        {{"@skripta.txt", "NULL", "NULL", "ALL", "/x/save/"}, "/x/save/", "/x/save/"},
        {{"@skripta.txt", "NULL", "NULL", "ALL", "/x/save/", "/x/log/"}, "/x/save/", "/x/log/"},
    };
    for (const auto &c : cases) {
        auto fm = makeForm(c.params);
        EXPECT_TRUE(fm->declRunParam);
        EXPECT_EQ(fm->runParamType, c.params[0]);
        EXPECT_EQ(fm->runParamvalue1, c.params[1]);
        EXPECT_EQ(fm->currSaveDir, c.saveDir);
        EXPECT_EQ(fm->currDirLog, c.dirLog);
    }
}

TEST_F(Settings, ShraniCreatesMissingFoldersLevelByLevel)
{
    auto fm = makeForm();
    fm->edNPot->setText("d:\\velkora\\nova\\rfs\\");
    fm->edNPotLog->setText(home() + "/dnevnik");
    fm->edOwner->setText("DARV");
    fm->cbNSamoPreverjanje->setChecked(true);
    fm->btNShrani->click();
    // One question is asked for each missing folder, first for the save folder and then for the
    // log folder. The question names the full path, although several levels may have to be created
    // for it.
    EXPECT_EQ(messages, QStringList({"Direktorij d:\\velkora\\nova\\rfs\\ ne obstaja!       Generiraj ?",
                                     "Direktorij " + home() + "/dnevnik ne obstaja!       Generiraj ?"}));
    EXPECT_TRUE(QFileInfo(home() + "/velkora/nova/rfs").isDir());
    EXPECT_TRUE(QFileInfo(home() + "/dnevnik").isDir());
    const platform::IniFile ini(iniPath());
    EXPECT_EQ(ini.readString("RFS", "CURR_SAVE_DIR", ""), "d:\\velkora\\nova\\rfs\\");
    EXPECT_EQ(ini.readString("RFS", "CURR_OWNER", ""), "DARV");
    EXPECT_EQ(ini.readString("RFS", "CURR_SAMO_PREVERJANJE", ""), "D");
    // The new values apply to the running form at once, and a successful save leaves the settings
    // page for the empty one.
    EXPECT_EQ(fm->currSaveDir, "d:\\velkora\\nova\\rfs\\");
    EXPECT_TRUE(fm->currSamoPreverjanje);
    EXPECT_EQ(fm->pcRFS->currentWidget(), fm->TabNull);
}

TEST_F(Settings, FolderThatCannotBeCreatedChangesNothing)
{
    // An ordinary file takes the name that the folder would need, so creating the directory fails
    // on every platform, regardless of the user's rights.
    QFile blocker(home() + "/datoteka");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto fm = makeForm();
    // The settings page is opened first because a new form starts on the empty page. Only then can
    // the last check show that the failed save left the user where he was.
    fm->Nastavitev1->trigger();
    ASSERT_EQ(fm->pcRFS->currentWidget(), fm->tabNastavi);
    const QString before = fm->currSaveDir;
    fm->edNPot->setText(home() + "/datoteka/rfs/");
    fm->btNShrani->click();
    // The error names the level at which creation stopped, datoteka/, and not the full path from
    // the question.
    EXPECT_EQ(messages, QStringList({"Direktorij " + home() + "/datoteka/rfs/ ne obstaja!       Generiraj ?",
                                     "Direktorija " + home() + "/datoteka/ NE MOREM KREIRATI!"}));
    // The folders are checked before anything is stored, so a failure leaves neither a settings
    // file nor a changed save folder.
    EXPECT_FALSE(QFile::exists(iniPath()));
    EXPECT_EQ(fm->currSaveDir, before);
    EXPECT_EQ(fm->pcRFS->currentWidget(), fm->tabNastavi);
}

TEST_F(Settings, AnsweringNoStoresNothing)
{
    // The fixture answers the confirmation questions from this flag. After No there is just the
    // question itself and no error message, and neither the folder nor the settings file comes
    // into being.
    answerYes = false;
    auto fm = makeForm();
    fm->edNPot->setText(home() + "/nikoli/");
    fm->btNShrani->click();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(home() + "/nikoli"));
    EXPECT_FALSE(QFile::exists(iniPath()));
}

// --- start-up without a database to log on to ---

class StartUp : public RfsTest
{
};

TEST_F(StartUp, FolderCheckThenAFailedLogOnEndsTheProgram)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        // The first pass creates this folder by answering Yes. Without removing it, the second
        // pass would not be asked again.
        QDir(home() + "/velkora").removeRecursively();
        messages.clear();
        answerYes = yes;
        bool loginShown = false;
        // The log-on dialog runs modally while the form is being shown, so the responder has to be
        // installed before that. A failed ASSERT in here leaves the lambda alone, not the test,
        // which is why loginShown is checked separately afterwards.
        common::setModalResponder([&](QDialog &d) {
            auto *f = qobject_cast<refresh::TfmConnectOn *>(&d);
            ASSERT_NE(f, nullptr);
            loginShown = true;
            f->edUser->setText("DARV");
            f->edPassword->setText("napacno");
            // A rejected log-on keeps the dialog open for another try. It takes the exit button to
            // end the modal run and, with it, the program.
            f->btConnect->click();
            EXPECT_TRUE(f->isVisible());
            f->btExit->click();
        });
        auto fm = makeForm();
        showAndActivate(*fm);
        EXPECT_TRUE(loginShown);
        // The flag is cleared by the first activation, which keeps the start-up steps from running
        // again whenever the window becomes active.
        EXPECT_FALSE(fm->p_prvicNaFormi);
        EXPECT_FALSE(fm->isVisible());
        EXPECT_FALSE(fm->osOracle.Connected());
        EXPECT_TRUE(messages.contains("NEDOVOLJEN DOSTOP"));
        EXPECT_TRUE(messages.contains("Direktorij " + home() + "/velkora/rfs/ ne obstaja!       Generiraj ?"));
        EXPECT_EQ(QFileInfo(home() + "/velkora/rfs").isDir(), yes);
        // the log folder is checked only after the save folder succeeded, and
        // by then it exists as the save folder's parent
        EXPECT_FALSE(messages.contains("Direktorij " + home() + "/velkora/ ne obstaja!       Generiraj ?"));
        // Refusing to create the save folder leads to the settings page, where another folder can
        // be entered; accepting leaves the empty page.
        EXPECT_EQ(fm->pcRFS->currentWidget(), yes ? fm->TabNull : fm->tabNastavi);
        EXPECT_EQ(fm->windowTitle(), fm->pOrgMainCaption + "       ");
        EXPECT_TRUE(fm->pOrgMainCaption.startsWith(QStringLiteral("OSVEŽEVANJE TABEL     Ver.")));
    }
}

// --- exchange files and the long-text store ---

class ExchangeFiles : public RfsTest
{
};

TEST_F(ExchangeFiles, CreateAndOpen)
{
    refresh::TRfsContext ctx;
    // rfsPath has to add the separator itself. Without it the table would end up beside the
    // folder, under a name beginning with rfs.
    ctx.currSaveDir = home() + "/rfs";  // no trailing separator
    ASSERT_TRUE(QDir().mkpath(home() + "/rfs"));
    const QList<refresh::tipDBFStruktura> list{{"POPRAVI", "C", 1, 0}, {"SIFRA061", "C", 11, 0},
                                               {"NAZIV", "C", 40, 0}, {"OPIS", "M", 10, 0}};
    // The last argument limits how many entries of the list become fields. With 3 the memo field
    // OPIS is left out, although the list holds four entries.
    EXPECT_TRUE(refresh::kreirajDBF(ctx, refresh::rfsPath(ctx.currSaveDir, "KA061GRP"), list, 3));
    EXPECT_FALSE(ctx.taDBF.Active());
    ASSERT_TRUE(QFile::exists(home() + "/rfs/KA061GRP.DBF"));

    dbf::TXBase t;
    // The table name may be given with or without its extension, and the last argument names the
    // search field. An empty one opens the table without requiring a field.
    EXPECT_TRUE(refresh::odpriTabelo(ctx, t, "KA061GRP", "SIFRA061"));
    ASSERT_TRUE(t.Active());
    EXPECT_EQ(t.FieldCount(), 3);  // count limits the list
    // Field numbers start at 1, so number 2 is the second entry of the list.
    EXPECT_EQ(t.GetFieldName(2), "SIFRA061");
    EXPECT_EQ(t.GetFieldSize(2), 11);
    EXPECT_EQ(t.SearchField(), "SIFRA061");
    t.Close();
    EXPECT_TRUE(refresh::odpriTabelo(ctx, t, "KA061GRP.DBF", ""));
    EXPECT_TRUE(messages.isEmpty());

    // a missing file: the message in every run, the object stays closed
    ctx.pAutomatika = true;
    EXPECT_FALSE(refresh::odpriTabelo(ctx, t, "KA999XXX", "SIFRA"));
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(messages, QStringList{"NE MOREM ODPRETI tabele: KA999XXX"});

    messages.clear();
    // The parent folder does not exist, and kreirajDBF does not create it: it reports the full
    // path and returns false.
    const QString nowhere = refresh::rfsPath(home() + "/manjka", "X");
    EXPECT_FALSE(refresh::kreirajDBF(ctx, nowhere, list, 4));
    EXPECT_EQ(messages, QStringList{"Neuspešno kreiranje tabele:" + nowhere});
}

TEST_F(ExchangeFiles, LongTextStoreLivesInTheSaveFolder)
{
    const QString folder = home() + "/rfs";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The text is well over what the field keeps directly, and its letter lies outside ASCII, so
    // reading it back also checks the encoding of the store.
    const QString longText = QString(300, u'č');
    {
        auto fm = makeForm();
        fm->currSaveDir = folder;  // entered without a trailing separator
        // A short text is returned unchanged and goes into the DBF field itself. A long one goes
        // into the store under its key, and the field receives the marker MEMO_SAVEDINFILE
        // instead.
        EXPECT_EQ(fm->ShraniLongText("SKUPINA_1", "kratko"), "kratko");
        EXPECT_EQ(fm->ShraniLongText("SKUPINA_2", longText), "MEMO_SAVEDINFILE");
        EXPECT_TRUE(fm->LongTextStoreExists());
    }  // closing the window saves the store
    ASSERT_TRUE(QFile::exists(folder + "/TAVOMEMO.txt"));
    // The second form shares nothing with the first except the file, so the long text must have
    // survived on disk. This time the folder has its trailing separator, and both spellings must
    // lead to the same file.
    auto fm = makeForm();
    fm->currSaveDir = folder + "/";
    // The store is consulted only when the field holds the marker, and keys match regardless of
    // letter case. SKUPINA_1 was short and therefore not stored, so the marker yields an empty
    // text for it, while any other field value is passed through.
    EXPECT_EQ(fm->PreberiLongText("skupina_2", "MEMO_SAVEDINFILE"), longText);
    EXPECT_EQ(fm->PreberiLongText("SKUPINA_1", "MEMO_SAVEDINFILE"), "");
    EXPECT_EQ(fm->PreberiLongText("SKUPINA_1", "kratko"), "kratko");
}

// --- DBF viewer ---

class DbfViewer : public RfsTest
{
};

TEST_F(DbfViewer, ShowsAndCorrectsTheRecordsOfTheLastExport)
{
    auto fm = makeForm();
    const QString file = home() + "/KA061GRP.DBF";
    ASSERT_TRUE(fm->taDBF.DBFCreate(file, {"POPRAVI=C1", "NAZIV=C20"}));
    fm->taDBF.setFilename(file);
    fm->taDBF.Open();
    for (const char *naziv : {"prvi", "drugi"}) {
        fm->taDBF.AppendBlank();
        fm->taDBF.PutFieldByName("NAZIV", naziv);
        fm->taDBF.Post();
    }
    // The table is closed again because the viewer opens it by the file name that taDBF still
    // remembers.
    fm->taDBF.Close();

    int shown = 0;
    // The click below does not return until the viewer is closed, so everything that concerns the
    // open dialog has to be checked inside this responder.
    common::setModalResponder([&](QDialog &d) {
        auto *v = qobject_cast<refresh::TfmDBF *>(&d);
        ASSERT_NE(v, nullptr);
        ++shown;
        EXPECT_EQ(v->windowTitle(), "Pregled in popravljanje DBF-tabel");
        QAbstractItemModel *m = v->dbgDBF->model();
        // The model has one row per record and one column per field, both counted from 0, unlike
        // the field numbers of TXBase.
        ASSERT_EQ(m->rowCount(), 2);
        ASSERT_EQ(m->columnCount(), 2);
        EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "NAZIV");
        EXPECT_EQ(m->index(1, 1).data().toString(), "drugi");
        EXPECT_TRUE(m->setData(m->index(0, 1), "popravljen"));
        // Moving to the last record first makes "drugi" the current one, so the deletion hits it
        // and not the record just corrected.
        v->btLast->click();
        EXPECT_EQ(v->dbgDBF->currentIndex().row(), 1);
        // Deleting marks the record with an asterisk but does not remove it. Therefore the
        // insertion that follows brings the count to three and not back to two.
        v->btDelete->click();
        EXPECT_EQ(m->headerData(1, Qt::Vertical).toString(), "*");
        v->btInsert->click();
        EXPECT_EQ(m->rowCount(), 3);
        v->btIzhod->click();
    });
    fm->btDBFPregledClick();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(fm->taDBF.Active());

    // A separate table object reads the file again, which shows that the changes reached the disk.
    // The marked record is still counted, and after opening, the first record is the current one.
    dbf::TXBase t;
    t.setFilename(file);
    t.Open();
    EXPECT_EQ(t.RecordCount(), 3u);
    EXPECT_EQ(t.GetFieldByName("NAZIV"), "popravljen");
    t.GotoNext();
    EXPECT_TRUE(t.Deleted());
}

TEST_F(DbfViewer, AFileTheEngineCannotOpenShowsItsError)
{
    auto fm = makeForm();
    fm->taDBF.setFilename(home() + "/MANJKA.DBF");
    bool shown = false;
    common::setModalResponder([&](QDialog &) { shown = true; });
    // runGuarded catches the exception from the table engine, passes its text on as a message and
    // returns false. The viewer is not shown, because opening fails before the dialog starts.
    EXPECT_FALSE(refresh::runGuarded([&] { fm->btDBFPregledClick(); }));
    EXPECT_FALSE(shown);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("DBF FILE NOT EXISTING ; OPEN impossible")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("MANJKA.DBF")) << messages[0].toStdString();

    // a file that is not a DBF at all
    messages.clear();
    // Nine bytes of text are shorter than the header of a DBF file, so here the file exists but
    // opening fails on its content.
    QFile junk(home() + "/SMETI.DBF");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("to ni dbf");
    junk.close();
    fm->taDBF.setFilename(junk.fileName());
    EXPECT_FALSE(refresh::runGuarded([&] { fm->btDBFPregledClick(); }));
    EXPECT_FALSE(shown);
    EXPECT_EQ(messages.size(), 1);
    // After the failed opening the shared table must be closed, otherwise the next user of taDBF
    // would find it half open.
    EXPECT_FALSE(fm->taDBF.Active());
}

TEST_F(StartUp, InfoMessageIsSilentInUnattendedRuns)
{
    auto fm = makeForm();
    fm->infoMessage("ena");
    // The flag marks a run without a user at the screen, where a message box would wait forever.
    // It is looked at on each call, so setting it in the middle of a run is enough.
    fm->pAutomatika = true;
    fm->infoMessage("dva");
    EXPECT_EQ(messages, QStringList{"ena"});
}

TEST_F(StartUp, MenusChoosePages)
{
    auto fm = makeForm();
    fm->Pomo1->trigger();
    EXPECT_EQ(fm->pcRFS->currentWidget(), fm->tabHelp);
    fm->Nastavitev1->trigger();
    EXPECT_EQ(fm->pcRFS->currentWidget(), fm->tabNastavi);
    EXPECT_FALSE(fm->pcRFS->tabBar()->isVisible());
    fm->p_prvicNaFormi = false;  // no log-on here
    fm->show();
    ASSERT_TRUE(fm->isVisible());
    // The menu entry closes the window, which has to be visible beforehand for the check after it
    // to mean anything.
    fm->mmKonec->trigger();
    EXPECT_FALSE(fm->isVisible());
}

} // namespace
} // namespace tavo::test
