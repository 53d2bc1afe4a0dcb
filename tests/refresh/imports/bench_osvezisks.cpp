// Speed of the common code lists import of 100,000 new values against raw
// libpq doing the same work per row over the same DBF reads: the value
// lookup, the number block, the insert and its commit. Run by hand with
// TAVO_STANDIN_DIR set; the last line gives the ratio of the two.
#include "tests/refresh/bench_support.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/frame/mainwindow.h"
#include "standin_database.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

// The largest key, 100000, just fills the six characters that setUp declares as the length of the
// list's keys.
constexpr int kValues = 100000;
// Borrowed from the unique_ptr that setUp returns; valid while the caller holds that form.
tavo::refresh::TfmRFS *fm = nullptr;
tavo::test::StandinDatabase *database = nullptr;
QString saveDir;

// Measures the program's import of the code list. Between passes the values of list B01 are
// deleted with the clock stopped, and values of other lists in the same table stay.
void sksImport(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        tavo::test::bench::superSql(*database, "DELETE FROM darv.kg000ss0 WHERE sifra000 = 'B01'");
        state.ResumeTiming();
        tavo::refresh::osveziSKS(*fm);
        // Two conditions: the full count of inserted values and an empty error field, which is how
        // the form shows that there were no errors.
        if (fm->edInsVrSKS->text() != QString::number(kValues) || !fm->edErrVrSKS->text().isEmpty())
            state.SkipWithError("the import did not insert every value");
    }
    tavo::test::bench::countRows(state, kValues);
}

// The baseline for the same values. The connection and the three prepared statements are set up
// outside the clock; then each new value costs a lookup, a number and an insert, with the file
// reads timed too.
void rawLibpq(benchmark::State &state)
{
    const std::string conninfo = database->conninfo("DARV", tavo::test::StandinDatabase::password("DARV"));
    for (auto _ : state) {
        state.PauseTiming();
        // Without this the lookup would find the previous pass's values, skip them and leave the
        // count at 0.
        tavo::test::bench::superSql(*database, "DELETE FROM darv.kg000ss0 WHERE sifra000 = 'B01'");
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(conninfo.c_str()), &PQfinish);
        // The rtrim(kljuc000) condition has to match the indexed expression in setUp, or the index
        // cannot serve it.
        PQclear(PQprepare(c.get(), "najdi", "select * from darv.kg000ss0 where sifra000 = $1 and rtrim(kljuc000) = $2 "
                                            "order by stat_000 desc", 2, nullptr));
        PQclear(PQprepare(c.get(), "id", "select darv.getsequence('KG000SS0')", 0, nullptr));
        // Five parameters for eight columns: the status and user are constants and the server
        // supplies the time, cut to whole seconds.
        PQclear(PQprepare(c.get(), "vstavi", "insert into darv.kg000ss0 (sifra000, kljuc000, opis_000, opis1000, "
                                             "id___000, stat_000, datumipl, user_ipl) values ($1, $2, $3, $4, $5, '1', "
                                             "localtimestamp(0), 'VLK')", 5, nullptr));
        tavo::dbf::TXBase values;
        values.setFilename(saveDir + "KG000SS0.DBF");
        state.ResumeTiming();
        // Opened after the clock resumes, so opening the file is part of the measured work.
        values.Open();
        int rows = 0;
        for (values.GotoBOF(); !values.Eof(); values.GotoNext()) {
            const QByteArray s = values.GetFieldByName("SIFRA000").toUtf8();
            const QByteArray k = values.GetFieldByName("KLJUC000").toUtf8();
            const QByteArray o = values.GetFieldByName("OPIS_000").toUtf8();
            const QByteArray o1 = values.GetFieldByName("OPIS1000").toUtf8();
            // Points into the byte arrays above, which live until the end of this loop pass.
            const char *p1[] = {s.constData(), k.constData()};
            PGresult *r = PQexecPrepared(c.get(), "najdi", 2, p1, nullptr, nullptr, 0);
            // Read before PQclear, which frees the result.
            const bool found = PQntuples(r) > 0;
            PQclear(r);
            if (found)
                continue;
            // Drawn after the lookup, so a value that already exists takes no number.
            const std::string id = tavo::test::bench::prepared(c.get(), "id", {});
            bool inserted = false;  // autocommit: one commit a row
            // The order follows the placeholders: the id comes last, as $5 for id___000.
            tavo::test::bench::prepared(c.get(), "vstavi",
                                        {s.constData(), k.constData(), o.constData(), o1.constData(), id.c_str()}, &inserted);
            rows += inserted ? 1 : 0;
        }
        values.Close();
        // Skipped and failed values both leave the count short, so either one marks the run as an
        // error.
        if (rows != kValues)
            state.SkipWithError("the raw import did not insert every value");
    }
    tavo::test::bench::countRows(state, kValues);
}

// The data and the form both benchmarks work on.
std::unique_ptr<tavo::refresh::TfmRFS> setUp(tavo::test::bench::Program &program)
{
    saveDir = program.saveDir();
    database = &program.database();
    // List B01 is created here once and stays for the whole run; the benchmarks delete just its
    // values. If the statements fail, the null result tells the caller that there is no form.
    if (!tavo::test::bench::superSql(*database, "INSERT INTO darv.ka000hed (sifra000, dol__000, desc_000, type_000, stat_000) "
                  "VALUES ('B01', 6, 'Šifrant za meritev', 'S', '1');"
                  // ids clear of the fixture values
                  "SELECT setval('darv.\"seq$kg000ss0\"', 1000000);"
                  // The value lookup compares rTrim(kljuc000): without an index
                  // of that expression every lookup reads the whole table, on
                  // both sides alike.
                  "CREATE INDEX kg000ss0_rtrim ON darv.kg000ss0 (sifra000, rtrim(kljuc000))"))
        return nullptr;
    {
        tavo::dbf::TXBase h;
        tavo::test::bench::novaDatoteka(h, saveDir + "KA000HED.DBF",
                                        {"POPRAVI=C1", "SIFRA000=C10", "DOL__000=C4", "DESC_000=C60", "PROD1000=C20",
                                         "PROD2000=C20", "PROD3000=C20", "PROD4000=C20"});
        // One header record, with the same length and description as the database row inserted
        // above.
        h.AppendBlank();
        h.PutFieldByName("POPRAVI", "*");
        h.PutFieldByName("SIFRA000", "B01");
        h.PutFieldByName("DOL__000", "6");
        h.PutFieldByName("DESC_000", "Šifrant za meritev");
        h.Post();
        h.Close();
        tavo::dbf::TXBase v;
        tavo::test::bench::novaDatoteka(v, saveDir + "KG000SS0.DBF",
                                        {"POPRAVI=C1", "SIFRA000=C10", "KLJUC000=C20", "OPIS_000=C100",
                                         "OPIS1000=C100"});
        for (int i = 1; i <= kValues; ++i) {
            v.AppendBlank();
            v.PutFieldByName("POPRAVI", "*");
            v.PutFieldByName("SIFRA000", "B01");
            // Padded with zeros to six characters: 42 becomes 000042. The keys are therefore
            // distinct and of equal length.
            v.PutFieldByName("KLJUC000", QString::number(i).rightJustified(6, '0'));
            // The letters outside ASCII make both sides convert real text between the file and the
            // database.
            v.PutFieldByName("OPIS_000", "Vrednost šifranta št. " + QString::number(i));
            v.PutFieldByName("OPIS1000", "Dodatni opis – " + QString::number(i));
            v.Post();
        }
        // Closed before the form is made, so the import finds the finished file.
        v.Close();
    }
    auto form = tavo::test::bench::darvForm(*database, saveDir);
    fm = form.get();
    // Runs the form unattended, so a question does not hold up a measurement.
    fm->pAutomatika = true;
    fm->currUser = "DARV";
    fm->currDirLog = saveDir;
    // Here the form gets the folder, not a file name; both DBF files lie in it.
    fm->edPotSKS->setText(saveDir);
    // This import, too, has a check-only box, and the benchmark needs real inserts.
    fm->cbSKSsamoPreverjanje->setChecked(false);
    fm->initLogParam();
    return form;
}

} // namespace

int main(int argc, char **argv)
{
    return tavo::test::bench::benchmarkMain(argc, argv, setUp, {"sksImport", sksImport},
                                            {"rawLibpq", rawLibpq}, {1, 0},
                                            "SKS import / raw libpq", 2.5);
}
