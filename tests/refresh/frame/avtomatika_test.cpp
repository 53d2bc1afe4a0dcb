// TAVO_RFS without a database: splitting script lines, alias placeholders, a
// missing script at start, run timing, the run log, the last-run list, the
// save-folder switch of the long-text store and the result viewer.
#include "tests/refresh/rfs_fixture.h"

#include "common/dialoghooks.h"
#include "refresh/frame/connon.h"
#include "refresh/frame/result.h"

#include <QPlainTextEdit>
#include <QTimer>

namespace tavo::test {
namespace {

using refresh::TfmRFS;

// Blanks separate one by one, so extra ones show up as empty pieces. In the row with two leading
// blanks the first ends an empty command, the second ends an empty argument 1, and CONNECT arrives
// in argument 2. The three blanks before darv do not leave argument 3 empty, though: it comes out
// as DARV.
TEST(RazcleniUkaz, SplitsCommandAndArguments)
{
    const struct
    {
        const char *line, *command, *arg1, *arg2, *arg3;
    } cases[] = {
        // user, password and alias in upper case
        {"CONNECT darv 3 baza1", "CONNECT", "DARV", "3", "BAZA1"},
        {"connect darv geslo", "CONNECT", "DARV", "GESLO", ""},
        {"CONNECT darv", "CONNECT", "DARV", "", ""},
        // two blanks after the command leave argument 1 empty
        {"CONNECT  darv 3 baza1", "CONNECT", "", "DARV", "3"},
        {"  connect   darv   3   baza1  ", "", "", "CONNECT", "DARV"},
        // PREPARE, REFRESH and SQL keep the whole rest in its own case
        {"refresh sks", "REFRESH", "sks", "", ""},
        {"REFRESH SKS,OBR  ", "REFRESH", "SKS,OBR", "", ""},
        {"PREPARE tabela \"where Naziv = 'Čas'\"", "PREPARE", "tabela \"where Naziv = 'Čas'\"", "", ""},
        {"SQL \"insert into t values ('Ab')\"", "SQL", "\"insert into t values ('Ab')\"", "", ""},
        // the test is a substring test of "PREPARE,REFRESH,SQL"
        {"sq Ab cd", "SQ", "Ab cd", "", ""},
        {"LARGERB on", "LARGERB", "ON", "", ""},
        {"REPLIKACIJA", "REPLIKACIJA", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const auto &c : cases) {
        QString command, a1, a2, a3;
        // The four results come back through reference parameters. They are declared afresh for
        // each row, so a piece left over from the row before cannot pass for a result.
        TfmRFS::razcleniUkaz(QString::fromUtf8(c.line), command, a1, a2, a3);
        EXPECT_EQ(command, QString::fromUtf8(c.command)) << c.line;
        EXPECT_EQ(a1, QString::fromUtf8(c.arg1)) << c.line;
        EXPECT_EQ(a2, QString::fromUtf8(c.arg2)) << c.line;
        EXPECT_EQ(a3, QString::fromUtf8(c.arg3)) << c.line;
    }
}

class Avtomatika : public RfsTest
{
};

// Only the exact name XXXXXS stands for the destination. Five X with nothing or anything else
// after them give the source, so XXXXXSS becomes IZVOR, while four X are no placeholder and come
// back unchanged like an ordinary alias.
TEST_F(Avtomatika, AliasPlaceholders)
{
    auto fm = makeForm();
    fm->p_sourceBase = "IZVOR";
    fm->p_destBase = "CILJ";
    EXPECT_EQ(fm->zamenjajBazo("XXXXXS"), "CILJ");
    EXPECT_EQ(fm->zamenjajBazo("XXXXX"), "IZVOR");
    EXPECT_EQ(fm->zamenjajBazo("XXXXXSS"), "IZVOR");
    EXPECT_EQ(fm->zamenjajBazo("XXXX"), "XXXX");
    EXPECT_EQ(fm->zamenjajBazo("BAZA"), "BAZA");
}

// Both a script that is not there and one of zero length must stop the first activation before the
// log-on form opens. The window stays open with a message naming the file.
TEST_F(Avtomatika, MissingOrEmptyScriptStopsBeforeTheLogOn)
{
    QFile empty(work() + "/prazna.txt");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    for (const char *param : {"@ni_skripte.txt", "@prazna.txt"}) {
        messages.clear();
        int logOns = 0;
        // The responder only counts, so a log-on form opened by mistake shows up in logOns.
        common::setModalResponder([&](QDialog &) { ++logOns; });
        auto fm = makeForm({param});
        showAndActivate(*fm);
        EXPECT_EQ(logOns, 0) << param;
        EXPECT_TRUE(fm->isVisible()) << param;
        EXPECT_FALSE(fm->osOracle.Connected());
        // An idle start timer means that no script run can begin later, after the checks of this
        // test.
        EXPECT_FALSE(fm->tiAutoStart->isActive());
        ASSERT_FALSE(messages.isEmpty()) << param;
        // The parameter carries a leading @ that marks a script; param + 1 skips it, because the
        // message shows the bare file name.
        EXPECT_TRUE(messages.last().contains(QString::fromLatin1(param + 1))) << messages.last().toStdString();
    }
}

// The measured time must come from full date and time. The first row ends at 00:00:45 of the next
// day; times of day alone would give 45 - 86370, a negative number, in place of 75.
TEST_F(Avtomatika, UraKonecCountsWholeDays)
{
    refresh::TRfsContext ctx;
    const QDateTime start(QDate(2026, 3, 1), QTime(23, 59, 30));
    const struct
    {
        QDateTime end;
        int seconds;
    } cases[] = {
        {start.addSecs(75), 75},                  // across midnight
        {start.addDays(1).addSecs(10), 86410},    // over a day
        {start.addDays(3), 3 * 86400},
        {start, 0},
    };
    for (const auto &c : cases) {
        QDateTime now = start;
        // The context reads its clock through this function. It captures now by reference, so the
        // later assignment moves the clock between uraStart and uraKonec without any waiting.
        ctx.Sedaj = [&now] { return now; };
        ctx.uraStart();
        now = c.end;
        EXPECT_EQ(ctx.uraKonec(), c.seconds) << c.end.toString().toStdString();
    }
}

// Without an argument DajVLog writes the lines of meDyn, with one it writes the given list; both
// append to the same file. Leading blanks survive, and each line ends in CR LF.
TEST_F(Avtomatika, RunLogAppendsWindows1250Lines)
{
    auto fm = makeForm();
    const QString log = home() + "/dnevnik/";
    ASSERT_TRUE(QDir().mkpath(log));
    fm->currDirLog = log;
    fm->meDyn->SetLines({"Prva vrstica čšž", "  druga"});
    fm->DajVLog();
    fm->DajVLog({"tretja"});
    QFile f(log + "TAVO_SYS.LOG");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Prva vrstica \xe8\x9a\x9e\r\n  druga\r\ntretja\r\n"));

    // one log per installation, named after its DARV user
    fm->currMoreInstall = true;
    fm->currUserAsDarv = "DARV_2";
    fm->DajVLog({"x"});
    EXPECT_TRUE(QFile::exists(log + "RFS_DARV_2.LOG"));
    EXPECT_TRUE(messages.isEmpty());

    // a missing folder: the message, and the caller goes on
    fm->currDirLog = home() + "/ni_mape/";
    fm->DajVLog({"x"});
    EXPECT_EQ(messages, QStringList{"Napaka pri pisanju v: " + home() + "/ni_mape/RFS_DARV_2.LOG"});
}

// A kind that is not in the list gets 1.1.1900, a date earlier than its possible runs. Names are
// compared with their case, so sks does not find SKS.
TEST_F(Avtomatika, UnknownKindNeverRanClean)
{
    refresh::TRfsContext ctx;
    EXPECT_EQ(ctx.najdizadnjiRefresh("SKS"), "1.1.1900");
    ctx.p_refrZadnji = 2;
    ctx.p_aRefrZadnji[0] = {"SKS", "01.02.2026 10:15"};
    ctx.p_aRefrZadnji[1] = {"DARV.KA001", "02.02.2026 11:00"};
    EXPECT_EQ(ctx.najdizadnjiRefresh("SKS"), "01.02.2026 10:15");
    EXPECT_EQ(ctx.najdizadnjiRefresh("sks"), "1.1.1900");
    EXPECT_EQ(ctx.najdizadnjiRefresh("DARV.KA001"), "02.02.2026 11:00");
    // the list ends at its count
    ctx.p_refrZadnji = 1;
    // The second entry still sits in the array, but the lowered count hides it; the search must
    // stop at p_refrZadnji and not at the first empty slot.
    EXPECT_EQ(ctx.najdizadnjiRefresh("DARV.KA001"), "1.1.1900");
}

TEST_F(Avtomatika, ChangingTheSaveFolderKeepsEachFoldersLongTexts)
{
    const QString a = home() + "/a/", b = home() + "/b/";
    ASSERT_TRUE(QDir().mkpath(a) && QDir().mkpath(b));
    refresh::TRfsContext ctx;
    // Set directly because no text is held yet; from here on the folder changes through
    // nastaviSaveDir, which also swaps the long texts.
    ctx.currSaveDir = a;
    const QString text(300, u'a');
    ctx.ShraniLongText("KLJUC", text);
    ctx.nastaviSaveDir(b);
    EXPECT_EQ(ctx.currSaveDir, b);
    EXPECT_FALSE(ctx.LongTextStoreExists());
    EXPECT_TRUE(QFile::exists(a + "TAVOMEMO.txt"));
    // the new folder's store does not have A's text; saving it leaves A's file alone
    EXPECT_EQ(ctx.PreberiLongText("KLJUC", "MEMO_SAVEDINFILE"), "");
    ctx.ShraniLongText("DRUGI", QString(300, u'b'));
    // Going back has to load the first folder's file again and drop the second folder's text from
    // memory, otherwise DRUGI would be found here too.
    ctx.nastaviSaveDir(a);
    EXPECT_EQ(ctx.PreberiLongText("KLJUC", "MEMO_SAVEDINFILE"), text);
    EXPECT_EQ(ctx.PreberiLongText("DRUGI", "MEMO_SAVEDINFILE"), "");
    ctx.nastaviSaveDir(b);
    EXPECT_EQ(ctx.PreberiLongText("DRUGI", "MEMO_SAVEDINFILE"), QString(300, u'b'));
}

TEST_F(Avtomatika, ResultViewerShowsTheFile)
{
    const QString name = home() + "/SKS.rez";
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("NOVO: \xe8\x9a\x9e\r\nPOPR: x\r\n");
    f.close();
    refresh::TfmResult r;
    EXPECT_EQ(r.windowTitle(), "Spremembe");
    EXPECT_EQ(r.btIzhod->text(), "Izhod");
    EXPECT_TRUE(r.meResult->isReadOnly());
    r.naloziDatoteko(name);
    // The file's Windows-1250 bytes e8 9a 9e are shown as čšž, and each CR LF becomes a single
    // line feed in the text widget.
    EXPECT_EQ(r.meResult->toPlainText(), "NOVO: čšž\nPOPR: x\n");
    common::setModalResponder([](QDialog &d) { static_cast<refresh::TfmResult &>(d).btIzhod->click(); });
    EXPECT_EQ(common::showModal(r), QDialog::Accepted);

    EXPECT_THROW(r.naloziDatoteko(home() + "/ni.rez"), dbf::EStreamError);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Opening for writing empties the file, and resize then makes it one byte longer than the
    // limit, which must raise the error instead of loading.
    ASSERT_TRUE(f.resize(refresh::TfmResult::kNajvecBajtov + 1));
    f.close();
    EXPECT_THROW(r.naloziDatoteko(name), dbf::EStreamError);
}

} // namespace
} // namespace tavo::test
