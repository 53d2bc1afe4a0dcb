// Speed of the groups and activities export of one group of 1,000 panels
// holding 4,000 tests through 20,000 component links (5,000 items, each with
// a laboratory row and a service), against a plain fetch of the same rows
// with raw libpq and a direct write of them into the same exchange files.
// Run by hand with TAVO_STANDIN_DIR set; the last line gives the ratio.
#include "tests/refresh/bench_support.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/groups/grupe.h"
#include "refresh/frame/mainwindow.h"
#include "refresh/groups/pripravigrupe.h"
#include "refresh/frame/rfsui.h"
#include "standin_database.h"

#include <QDir>

#include <vector>

namespace {

// The setup script, the completeness check and the row counts all read these sizes, so a change
// here reaches them together. kTests must stay at least kLinksPerPanel, or the modulo in the
// script would put one test into the same panel twice.
constexpr int kPanels = 1000;
constexpr int kTests = 4000;
constexpr int kLinksPerPanel = 20;
constexpr int kItems = kPanels + kTests;
constexpr int kLinks = kPanels * kLinksPerPanel;

// Both pointers are borrowed: the form belongs to the unique_ptr that setUp returns, the database
// to the bench program. They are null until setUp has run, so the benchmarks must not start before
// it.
tavo::refresh::TfmRFS *fm = nullptr;
tavo::test::StandinDatabase *database = nullptr;
QString saveDir;

// Opens and closes the file for the count, so it sees what the finished writer left on disk and
// holds no handle when the next run rewrites the file.
int records(const QString &path)
{
    tavo::dbf::TXBase f;
    f.setFilename(path);
    f.Open();
    const int n = int(f.RecordCount());
    f.Close();
    return n;
}

// Are the item, link, laboratory and service files of folder complete?
bool complete(const QString &folder)
{
    // File names are appended straight to folder, so it must end with a slash. The counts are
    // compared for equality: rows left over from an earlier run fail the check just as missing
    // ones do.
    return records(folder + "xgk55hc0.dbf") == kItems && records(folder + "xgo55shc.dbf") == kLinks
           && records(folder + "xgk55lab.dbf") == kItems && records(folder + "xgk62nhh.dbf") == kItems
           && records(folder + "xgo65hc0.dbf") == kPanels && records(folder + "xgk61grp.dbf") == 1;
}

void groupsExport(benchmark::State &state)
{
    for (auto _ : state)
        tavo::refresh::pripraviGrupe(*fm);
    // Checked after the timing loop, so opening the files costs no measured time. With several
    // iterations this looks at the files of the last one.
    if (!complete(saveDir))
        state.SkipWithError("the export did not write every row");
    // The rows are one group, 1,000 panel links, 20,000 component links and 5,000 each of items,
    // laboratory rows and services: 36,001. The plain benchmark passes the same sum, which keeps
    // their rates comparable.
    tavo::test::bench::countRows(state, 1 + kPanels + kLinks + 3 * kItems);
}

// The rows of one query written into the exchange file of the same name:
// each column whose name the file has into that field.
int fetchInto(PGconn *c, const char *sql, const QString &path)
{
    // The deleter frees the result on the early return too. A null result from PQexec is also
    // covered: PQresultStatus reports it as a fatal error, so the error branch is taken.
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c, sql), &PQclear);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        std::cerr << PQresultErrorMessage(r.get());
        // The callers drop this value. A failed query still shows, because its file keeps the
        // empty template and complete() then finds too few rows.
        return -1;
    }
    tavo::dbf::TXBase file;
    file.setFilename(path);
    file.Open();
    // The columns are matched to fields once, before the rows, so the row loop does no look-up for
    // columns the file lacks. PostgreSQL returns unquoted names in lower case, hence toUpper:
    // code_055 becomes CODE_055.
    std::vector<std::pair<int, QString>> fields;
    for (int col = 0; col < PQnfields(r.get()); ++col) {
        const QString name = QString::fromUtf8(PQfname(r.get(), col)).toUpper();
        if (file.GetFieldNumberFromName(name) > 0)
            fields.emplace_back(col, name);
    }
    const int rows = PQntuples(r.get());
    for (int row = 0; row < rows; ++row) {
        file.Insert();
        // The fields are put in column order, so when a query returns two columns of one name the
        // later one decides what the record holds. A NULL arrives from PQgetvalue as an empty
        // string and is written as such.
        for (const auto &[col, name] : fields)
            file.PutFieldByName(name, QString::fromUtf8(PQgetvalue(r.get(), row, col)));
        file.Post();
    }
    file.Close();
    return rows;
}

void plainFetchAndWrite(benchmark::State &state)
{
    const std::string conninfo = database->conninfo("DARV", tavo::test::StandinDatabase::password("DARV"));
    // A folder of its own keeps these files apart from those the export benchmark writes and
    // checks in saveDir.
    const QString folder = saveDir + "floor/";
    QDir().mkpath(folder);
    for (auto _ : state) {
        state.PauseTiming();
        // The export empties the ten files it opens; the floor starts from
        // empty templates.
        tavo::refresh::zapisiPredlogeGrup(folder);
        state.ResumeTiming();
        // Connecting is inside the measured part, and the connection is closed at the end of the
        // iteration, so a new one is made for the next.
        std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(conninfo.c_str()), &PQfinish);
        PGconn *c = conn.get();
        const char *date = "to_char(%1.datumipl, 'DDMMYYYY') datumipl";
        // Fills two levels of %1: with alias g the date text becomes to_char(g.datumipl,
        // 'DDMMYYYY') datumipl, which then replaces the %1 of the query. The % in like 'B%'
        // survives because arg() replaces only a % followed by a number. The returned byte array
        // lives until the fetchInto call it is passed to has ended.
        const auto sql = [date](const char *text, const char *alias) {
            return QString::fromLatin1(text).arg(QString::fromLatin1(date).arg(QString::fromLatin1(alias))).toUtf8();
        };
        fetchInto(c,
                  sql("select g.code_061, g.desc_061, g.level231, g.empty061, g.type_061, g.stat_061, g.sifra038, "
                      "g.user_ipl, %1 from darv.ka061grp g where g.code_061 = 'BH1'", "g"),
                  folder + "xgk61grp.dbf");
        fetchInto(c,
                  sql("select 'BH1' code_061, p.ordin065, h.code_055, p.card_065, p.user_ipl, %1 "
                      "from darv.po065hc0 p join darv.ka055hc0 h on h.sifra055 = p.sifra055 "
                      "where p.sifra061 = 900001",
                      "p"),
                  folder + "xgo65hc0.dbf");
        // h.* already brings a datumipl, and the formatted one follows under the same name. Being
        // later in column order, the DDMMYYYY text is what stays in the field, so %1 must remain
        // behind h.*.
        fetchInto(c, sql("select h.*, %1 from darv.ka055hc0 h where h.code_055 like 'B%'", "h"),
                  folder + "xgk55hc0.dbf");
        // The item table is joined twice because a link names two items: a is the component test,
        // whose code goes to code_055, and b is the panel, whose code goes to coden055.
        fetchInto(c,
                  sql("select a.code_055, b.code_055 coden055, p.ordin055, p.card_055, p.user_ipl, %1 "
                      "from darv.po055shc p join darv.ka055hc0 a on a.sifra055 = p.sifra055 "
                      "join darv.ka055hc0 b on b.sifra055 = p.sifna055",
                      "p"),
                  folder + "xgo55shc.dbf");
        // No filter is needed here or in the service query, since the setup script empties both
        // tables before filling them.
        fetchInto(c,
                  sql("select l.*, h.code_055, %1 from darv.ka055lab l join darv.ka055hc0 h on h.sifra055 = l.sifra055",
                      "l"),
                  folder + "xgk55lab.dbf");
        fetchInto(c,
                  sql("select h.code_055, s.code_011, n.sifra062, n.kol1_062, n.stat_062, n.user_ipl, %1 "
                      "from darv.ka062nhh n join darv.ka011nhc s on s.sifra011 = n.sifra011 "
                      "join darv.ka055hc0 h on h.sifra055 = n.sifra055",
                      "n"),
                  folder + "xgk62nhh.dbf");
    }
    if (!complete(folder))
        state.SkipWithError("the floor did not write every row");
    tavo::test::bench::countRows(state, 1 + kPanels + kLinks + 3 * kItems);
}

// The data and the form both benchmarks work on.
std::unique_ptr<tavo::refresh::TfmRFS> setUp(tavo::test::bench::Program &program)
{
    saveDir = program.saveDir();
    // Stored for plainFetchAndWrite, which needs the connection data but is handed nothing except
    // the benchmark state.
    database = &program.database();
    // One group of type H of 1,000 panels (900001-901000); panel p holds 20
    // consecutive tests of 4,000 (901001-905000), so each test is in five
    // panels. Every item has one laboratory row and one service. The
    // look-ups by owner, item and code have the indexes a production schema
    // has on them.
    const QByteArray setUp = QStringLiteral(
        "SET session_replication_role = replica; "
        "DELETE FROM darv.ka061grp; DELETE FROM darv.ka060ak0; DELETE FROM darv.po061grp; "
        "DELETE FROM darv.po061spg; DELETE FROM darv.po065hc0; DELETE FROM darv.po055shc; "
        "DELETE FROM darv.ka062nhc; DELETE FROM darv.ka055lab; DELETE FROM darv.ka062nhh; "
        "INSERT INTO darv.ka011nhc (sifra011, code_011) VALUES (900001, 'S900'); "
        "INSERT INTO darv.ka061grp (sifra061, code_061, desc_061, type_061, stat_061, sifra038, datumipl, user_ipl) "
        "VALUES (900001, 'BH1', 'Hematološke preiskave', 'H', '1', 38, timestamp '2015-03-12 14:05:00', 'ANA'); "
        "INSERT INTO darv.ka055hc0 (sifra055, code_055, desc_055, stat_055, konc_055, crit_055, cotxl055, datumipl, "
        "user_ipl) SELECT 900000 + i, 'B' || lpad(i::text, 5, '0'), 'Preiskava št. ' || i, '1', 'K', 'K1', 1, "
        "timestamp '2015-03-12 14:05:00', 'ANA' FROM generate_series(1, %1) i; "
        "INSERT INTO darv.po065hc0 (idpo_065, sifra061, sifra055, ordin065, card_065, datumipl, user_ipl) "
        "SELECT 900000 + p, 900001, 900000 + p, p::text, 'A', timestamp '2015-03-12', 'ANA' "
        "FROM generate_series(1, %2) p; "
        "INSERT INTO darv.po055shc (idpo_055, sifna055, sifra055, ordin055, card_055, datumipl, user_ipl) "
        "SELECT 900000 + (p - 1) * %4 + k, 900000 + p, 900000 + %2 + 1 + ((p - 1) * %4 + k) % %3, (k + 1)::text, "
        "'A', timestamp '2015-03-12', 'ANA' FROM generate_series(1, %2) p, generate_series(0, %4 - 1) k; "
        "INSERT INTO darv.ka055lab (sifra055, izvid055, ref__055, tol__055, resul055, datumipl, user_ipl) "
        "SELECT 900000 + i, 'D', '4,0 - 10,0', 0.5, 'x10^9/L', timestamp '2015-03-12', 'ANA' "
        "FROM generate_series(1, %1) i; "
        "INSERT INTO darv.ka062nhh (sifra062, sifra055, sifra011, kol1_062, stat_062, datumipl, user_ipl) "
        "SELECT 900000 + i, 900000 + i, 900001, 1.5, '1', timestamp '2015-03-12', 'ANA' FROM generate_series(1, %1) i; "
        "CREATE INDEX ka055hc0_code ON darv.ka055hc0 (code_055); "
        "CREATE INDEX po055shc_sifna ON darv.po055shc (sifna055); "
        "CREATE INDEX po065hc0_sifra061 ON darv.po065hc0 (sifra061); "
        "CREATE INDEX ka055lab_sifra055 ON darv.ka055lab (sifra055); "
        "CREATE INDEX ka062nhh_sifra055 ON darv.ka062nhh (sifra055); "
        "ANALYZE darv.ka055hc0, darv.po065hc0, darv.po055shc, darv.ka055lab, darv.ka062nhh, darv.ka011nhc")
                                .arg(kItems)
                                .arg(kPanels)
                                .arg(kTests)
                                .arg(kLinksPerPanel)
                                .toUtf8();
    // The replica role switches off foreign key triggers, so the deletes need no particular order.
    // Links wrap by modulo: panel 1 takes tests 901001 to 901020, and panel 201 starts at (200 *
    // 20) % 4000 = 0, again at 901001. A null return tells the caller that the script or the
    // templates failed.
    if (!tavo::test::bench::superSql(*database, setUp.constData()) || !tavo::refresh::zapisiPredlogeGrup(saveDir))
        return nullptr;
    auto form = tavo::test::bench::darvForm(*database, saveDir);
    fm = form.get();
    fm->p_autoPrepare = true;
    // The code must match that of group 900001 in the script and in the plain queries. With
    // another code the export would find no such group and complete() would report it.
    fm->meGrupInit->setPlainText("###\nBH1");
    return form;
}

} // namespace

int main(int argc, char **argv)
{
    // The export is the numerator of the ratio: 1.5 would mean that it takes half as long again as
    // the plain fetch and write.
    return tavo::test::bench::benchmarkMain(argc, argv, setUp, {"groupsExport", groupsExport},
                                            {"plainFetchAndWrite", plainFetchAndWrite}, {1, 0},
                                            "Groups export / plain fetch and DBF write", 2.0);
}
