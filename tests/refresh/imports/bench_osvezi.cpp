// Speed of the general import of 20,000 new rows with one lookup column
// against raw libpq doing the same work per row over the same DBF reads: the
// existence query, the lookup (file search and query), the id, the insert
// and its commit. Run by hand with TAVO_STANDIN_DIR set; the last line gives
// the ratio of the two.
#include "tests/refresh/bench_support.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/frame/mainwindow.h"
#include "standin_database.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>

namespace {

// setUp writes this many records and both benchmarks compare their insert count with it, so a
// change here needs no other edit.
constexpr int kRows = 20000;
// Not owned: setUp points this at the form it returns, and the benchmarks use it without a null
// check, so setUp has to succeed before they run.
tavo::refresh::TfmRFS *fm = nullptr;
tavo::test::StandinDatabase *database = nullptr;
QString saveDir;

// Measures the program's own import. The table is emptied while the clock is stopped, because
// codes left from the previous pass would be found as existing and nothing would be inserted.
void generalImport(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        tavo::test::bench::superSql(*database, "TRUNCATE darv.rfs_uvoz");
        state.ResumeTiming();
        // Runs inside the timed part on each pass, so its cost counts towards the import.
        fm->preberiStrukturo();
        tavo::refresh::osveziSplosno(*fm);
        // The form reports its result as text, so the check compares strings: a field reading
        // "20000" passes, while a partial import is marked as an error instead of looking fast.
        if (fm->edOsSplInsert->text() != QString::number(kRows))
            state.SkipWithError("the import did not insert every row");
    }
    tavo::test::bench::countRows(state, kRows);
}

// The baseline. Connecting and preparing stay outside the clock; opening the DBF files, reading
// them and four round trips per new row are timed.
void rawLibpq(benchmark::State &state)
{
    const std::string conninfo =
        database->conninfo("DARV", tavo::test::StandinDatabase::password("DARV"));
    for (auto _ : state) {
        state.PauseTiming();
        tavo::test::bench::superSql(*database, "TRUNCATE darv.rfs_uvoz");
        // Prepared statements belong to their session, so this new connection for each pass has to
        // prepare them again. The deleter closes it at the end of the loop body.
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(conninfo.c_str()), &PQfinish);
        PQclear(PQprepare(c.get(), "obstaja", "select * from darv.rfs_uvoz where code = $1", 1, nullptr));
        PQclear(PQprepare(c.get(), "odv", "select sifra060 from darv.rfs_odv where code_060 = $1", 1, nullptr));
        PQclear(PQprepare(c.get(), "id", "select darv.getsequence('RFS_UVOZ')", 0, nullptr));
        // No parameter types are given, so the server takes them from the columns and the ids can
        // be sent as text.
        PQclear(PQprepare(c.get(), "vstavi", "insert into darv.rfs_uvoz (sifra, code, naziv, sifra060) "
                                             "values ($1, $2, $3, $4)", 4, nullptr));
        tavo::dbf::TXBase data, lookup;
        data.setFilename(saveDir + "RFS_UVOZ.DBF");
        lookup.setFilename(saveDir + "RFS_ODV.DBF");
        state.ResumeTiming();
        data.Open();
        lookup.Open();
        // Seek below looks for its value in this field.
        lookup.setSearchField("SIFRA060");
        int rows = 0;
        for (data.GotoBOF(); !data.Eof(); data.GotoNext()) {
            // These arrays own the UTF-8 bytes; the pointers handed to libpq point into them, so
            // they must live until the insert is done.
            const QByteArray code = data.GetFieldByName("CODE").toUtf8();
            const QByteArray naziv = data.GetFieldByName("NAZIV").toUtf8();
            const QString sifra060 = data.GetFieldByName("SIFRA060");
            // A negative result means that no record matched. Such a row is passed over and later
            // shows up as a count below kRows.
            if (lookup.Seek(sifra060, true) < 0)
                continue;
            // Seek leaves the lookup file on the found record. File id 5 gives code K5, for which
            // the query returns 1005, the id used in the database.
            const QByteArray koda = lookup.GetFieldByName("CODE_060").toUtf8();
            const std::string id060 = tavo::test::bench::prepared(c.get(), "odv", {koda.constData()});
            const char *p2[] = {code.constData()};
            PGresult *r = PQexecPrepared(c.get(), "obstaja", 1, p2, nullptr, nullptr, 0);
            const bool exists = PQntuples(r) > 0;
            PQclear(r);
            if (exists)
                continue;
            // Taken after the existence check, so a row that is passed over uses up no number.
            const std::string id = tavo::test::bench::prepared(c.get(), "id", {});
            bool inserted = false;  // autocommit: one commit a row
            tavo::test::bench::prepared(c.get(), "vstavi",
                                        {id.c_str(), code.constData(), naziv.constData(), id060.c_str()}, &inserted);
            rows += inserted ? 1 : 0;
        }
        data.Close();
        lookup.Close();
        if (rows != kRows)
            state.SkipWithError("the raw import did not insert every row");
    }
    tavo::test::bench::countRows(state, kRows);
}

// The data and the form both benchmarks work on.
std::unique_ptr<tavo::refresh::TfmRFS> setUp(tavo::test::bench::Program &program)
{
    // File names are appended directly, so the folder must come with its closing separator.
    saveDir = program.saveDir();
    database = &program.database();
    // SET ROLE makes darv the owner of the new objects. The lookup ids are 1001 to 1100 here but 1
    // to 100 in the DBF file, so a row gets its right id only by way of the code.
    if (!tavo::test::bench::superSql(*database, "SET ROLE darv;"
                  "CREATE TABLE darv.rfs_uvoz (sifra numeric(10), code varchar(10), naziv varchar(40), sifra060 numeric(10));"
                  "CREATE INDEX rfs_uvoz_code ON darv.rfs_uvoz (code);"
                  "CREATE TABLE darv.rfs_odv (sifra060 numeric(10), code_060 varchar(10));"
                  "CREATE INDEX rfs_odv_code ON darv.rfs_odv (code_060);"
                  "INSERT INTO darv.rfs_odv SELECT 1000 + g, 'K' || g FROM generate_series(1, 100) g;"
                  "CREATE SEQUENCE darv.\"seq$rfs_uvoz\";"
                  "RESET ROLE; ANALYZE darv.rfs_odv"))
        return nullptr;
    {
        tavo::dbf::TXBase x;
        tavo::test::bench::novaDatoteka(x, saveDir + "RFS_UVOZ.DBF",
                                        {"POPRAVI=C1", "CODE=C10", "NAZIV=C40", "SIFRA060=C11"});
        for (int i = 1; i <= kRows; ++i) {
            x.AppendBlank();
            // The mark that lets the import write the record; an unmarked new one would be listed
            // but not inserted.
            x.PutFieldByName("POPRAVI", "*");
            x.PutFieldByName("CODE", "R" + QString::number(i));
            x.PutFieldByName("NAZIV", "Vrstica šifranta " + QString::number(i));
            // Cycles through the lookup ids: record 1 gets 2, record 99 gets 100 and record 100
            // gets 1, so each id serves 200 rows.
            x.PutFieldByName("SIFRA060", QString::number(i % 100 + 1));
            x.Post();
        }
        x.Close();
        tavo::dbf::TXBase l;
        tavo::test::bench::novaDatoteka(l, saveDir + "RFS_ODV.DBF", {"SIFRA060=C11", "CODE_060=C10"});
        for (int i = 1; i <= 100; ++i) {
            l.AppendBlank();
            l.PutFieldByName("SIFRA060", QString::number(i));
            l.PutFieldByName("CODE_060", "K" + QString::number(i));
            l.Post();
        }
        l.Close();
        // Not closed by hand: the destructor flushes the file at the end of this block, before the
        // form is made.
        QFile s(saveDir + "RFS_UVOZ.str");
        s.open(QIODevice::WriteOnly);
        s.write("TABELA=DARV.RFS_UVOZ\r\nKLJUC=CODE VARCHAR2\r\n"
                "AUTO=SIFRA begin :naslednji:=   darv.getSequence('RFS_UVOZ');end;\r\nSTRUKTURA\r\n"
                "CODE,,VARCHAR2,10,,,,\r\nNAZIV,U,VARCHAR2,40,,,,\r\nSIFRA060,U,INTEGER,10,0,,CODE_060,RFS_ODV\r\n");
    }
    auto form = tavo::test::bench::darvForm(*database, saveDir);
    // Stays valid after the return, since moving the unique_ptr leaves the form at its address.
    fm = form.get();
    fm->pAutomatika = true;
    fm->currUser = "DARV";
    fm->currDirLog = saveDir;
    fm->edOsvFile->setText(saveDir + "RFS_UVOZ.str");
    // In the preview mode nothing is inserted, and the row count check would fail.
    fm->cbSamoPregled->setChecked(false);
    return form;
}

} // namespace

int main(int argc, char **argv)
{
    return tavo::test::bench::benchmarkMain(argc, argv, setUp, {"generalImport", generalImport},
                                            {"rawLibpq", rawLibpq}, {3, 0},
                                            "import / raw libpq", 2.5);
}
