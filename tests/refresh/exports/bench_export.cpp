// Speed of the SKS export over 100,000 values (KG000SS0) against the floor of
// the same work done directly: the same rows fetched with a plain SELECT
// through the access layer and written with the DBF engine. Run by hand with
// TAVO_STANDIN_DIR set (scripts/test.sh shows how an instance is started);
// the last line gives the ratio of the two.
#include "tests/refresh/bench_support.h"
#include "oracle/oraclequery.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/exports/exportfixed.h"
#include "refresh/frame/mainwindow.h"
#include "standin_database.h"

#include <QLineEdit>

namespace {

constexpr int kValues = 100000;
tavo::refresh::TfmRFS *fm = nullptr;
QString saveDir;

void sksExport(benchmark::State &state)
{
    for (auto _ : state) {
        tavo::refresh::pripraviSKS(*fm);
        if (fm->edVred->text() != QString::number(kValues))
            state.SkipWithError("the export did not write every value");
    }
    tavo::test::bench::countRows(state, kValues);
}

// A plain fetch of the same rows written straight into a DBF of the same layout.
void directFetchAndWrite(benchmark::State &state)
{
    const QString path = saveDir + "DIRECT";
    for (auto _ : state) {
        tavo::dbf::TXBase x;
        x.DBFCreate(path, {"POPRAVI=C1", "ID___000=C11", "SIFRA000=C10", "KLJUC000=C20", "OPIS_000=C100",
                           "OPIS1000=C100", "STAT_000=C1", "DATUMIPL=C19", "USER_IPL=C30"});
        x.setFilename(path + ".DBF");
        x.Open();
        tavo::ora::TOracleQuery q;
        q.SetSession(&fm->osOracle);
        q.SetSQL("select * from darv.kg000ss0 where stat_000='1' and sifra000='B01' order by sifra000, kljuc000");
        q.Execute();
        int rows = 0;
        for (; !q.Eof(); q.Next(), ++rows) {
            x.Insert();
            x.PutFieldByName("POPRAVI", QStringLiteral("*"));
            for (const char *f : {"SIFRA000", "KLJUC000", "OPIS_000", "OPIS1000"})
                x.PutFieldByName(QString::fromLatin1(f), q.FieldAsString(QString::fromLatin1(f)));
            x.Post();
        }
        x.Close();
        if (rows != kValues)
            state.SkipWithError("the fetch did not read every value");
    }
    tavo::test::bench::countRows(state, kValues);
}

// The data and the form both benchmarks work on.
std::unique_ptr<tavo::refresh::TfmRFS> setUp(tavo::test::bench::Program &program)
{
    saveDir = program.saveDir();
    tavo::test::StandinDatabase &database = program.database();
    if (!tavo::test::bench::superSql(database,
                                     "INSERT INTO darv.ka000hed (sifra000, dol__000, desc_000, type_000, stat_000) "
                                     "VALUES ('B01', 6, 'Šifrant za meritev', 'S', '1');"
                                     "INSERT INTO darv.kg000ss0 (id___000, sifra000, kljuc000, opis_000, opis1000, stat_000, datumipl, user_ipl) "
                                     "SELECT 100000 + g, 'B01', lpad(g::text, 6, '0'), 'Vrednost šifranta št. ' || g, "
                                     "'Dodatni opis – ' || g, '1', '2024-01-01 08:00:00', 'VLK' FROM generate_series(1, 100000) g;"
                                     "ANALYZE darv.kg000ss0"))
        return nullptr;
    auto form = tavo::test::bench::darvForm(database, saveDir);
    fm = form.get();
    fm->edFilterSKS->setText("B01");
    return form;
}

} // namespace

int main(int argc, char **argv)
{
    return tavo::test::bench::benchmarkMain(argc, argv, setUp, {"sksExport", sksExport},
                                            {"directFetchAndWrite", directFetchAndWrite}, {0, 3},
                                            "export / direct fetch and write", 1.5);
}
