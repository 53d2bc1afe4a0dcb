// Speed of the general export over 100,000 rows against the floor of the
// same work done directly: the same rows fetched with a plain SELECT through
// the access layer and written with the DBF engine. Run by hand with
// TAVO_STANDIN_DIR set; the last line gives the ratio of the two.
#include "tests/refresh/bench_support.h"
#include "oracle/oraclequery.h"
#include "platform/formats.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/frame/mainwindow.h"
#include "standin_database.h"

#include <QLineEdit>

namespace {

constexpr int kRows = 100000;
// Benchmark functions receive only the State, so setUp passes them the form and the folder through
// these globals. The form belongs to benchmarkMain, which keeps it until the benchmarks have run.
tavo::refresh::TfmRFS *fm = nullptr;
QString saveDir;
const QStringList kFields{"POPRAVI=C1", "SIFRA=C11", "CODE=C10", "NAZIV=C40", "ZNESEK=C12", "DATUM=C19"};

void generalExport(benchmark::State &state)
{
    for (auto _ : state) {
        tavo::refresh::pripraviSplosno(*fm);
        // The export leaves its row count in this field; a wrong count marks the run as an error,
        // so an incomplete export does not pass for a fast one.
        if (fm->edPrStevec->text() != QString::number(kRows))
            state.SkipWithError("the export did not write every row");
    }
    tavo::test::bench::countRows(state, kRows);
}

void directFetchAndWrite(benchmark::State &state)
{
    const QString path = saveDir + "DIRECT";
    for (auto _ : state) {
        tavo::dbf::TXBase x;
        x.DBFCreate(path, kFields);
        x.setFilename(path + ".DBF");
        x.Open();
        tavo::ora::TOracleQuery q;
        q.SetSession(&fm->osOracle);
        q.SetSQL("select * from darv.rfs_bench ");
        q.Execute();
        int rows = 0;
        for (; !q.Eof(); q.Next(), ++rows) {
            x.AppendBlank();
            x.PutFieldByNumber(1, QStringLiteral("*"));
            // DBF fields count from 1 with POPRAVI first, query columns from 0. Column 0 (sifra)
            // therefore goes to field 2 and column 3 (znesek) to field 5; the date, column 4,
            // follows as field 6.
            for (int f = 0; f < 4; ++f)
                x.PutFieldByNumber(f + 2, q.FieldAsString(f));
            x.PutFieldByNumber(6, tavo::platform::formats::dateTimeToStr(q.FieldAsDate(4)));
            x.Post();
        }
        x.Close();
        if (rows != kRows)
            state.SkipWithError("the fetch did not read every row");
    }
    tavo::test::bench::countRows(state, kRows);
}

// The data and the form both benchmarks work on.
std::unique_ptr<tavo::refresh::TfmRFS> setUp(tavo::test::bench::Program &program)
{
    saveDir = program.saveDir();
    tavo::test::StandinDatabase &database = program.database();
    // Sent in one PQexec call, the statements form a single transaction, so a failure leaves no
    // half-filled table. SET ROLE makes darv the owner. The 100000 in generate_series must stay
    // equal to kRows, or both benchmarks report an error.
    if (!tavo::test::bench::superSql(database,
                                     "SET ROLE darv;"
                                     "CREATE TABLE darv.rfs_bench (sifra numeric(10), code varchar(10), naziv varchar(40), "
                                     "znesek numeric(10,2), datum timestamp(0));"
                                     "INSERT INTO darv.rfs_bench SELECT g, 'K' || g, 'Vrstica šifranta št. ' || g, g / 7.0, "
                                     "timestamp '2024-01-01 08:00:00' + g * interval '1 minute' FROM generate_series(1, 100000) g;"
                                     "RESET ROLE; ANALYZE darv.rfs_bench"))
        return nullptr;
    auto form = tavo::test::bench::darvForm(database, saveDir);
    fm = form.get();
    fm->pAutomatika = true;
    fm->currUser = "DARV";
    tavo::dbf::TXBase x;
    x.DBFCreate(saveDir + "RFS_BENCH", kFields);
    if (x.Active())
        x.Close();
    fm->edSplFile->setText(saveDir + "RFS_BENCH.str");
    // The result must be 5, the number of column lines after STRUKTURA; POPRAVI is in kFields but
    // not in the table.
    if (fm->razcleniStrukturo({"TABELA=DARV.RFS_BENCH", "STRUKTURA", "SIFRA,U,INTEGER,10", "CODE,U,VARCHAR2,10",
                               "NAZIV,U,VARCHAR2,40", "ZNESEK,U,NUMBER,11,2", "DATUM,U,DATE,19"}) != 5) {
        std::cerr << "the structure did not load\n";
        return nullptr;
    }
    // Returning moves the ownership, not the form, so fm stays valid.
    return form;
}

} // namespace

int main(int argc, char **argv)
{
    // {0, 3} sets no fixed iteration count but at least 3 seconds for each benchmark. The goal of
    // 1.5 is only printed beside the ratio: a slower export still exits with 0.
    return tavo::test::bench::benchmarkMain(argc, argv, setUp, {"generalExport", generalExport},
                                            {"directFetchAndWrite", directFetchAndWrite}, {0, 3},
                                            "export / direct fetch and write", 1.5);
}
