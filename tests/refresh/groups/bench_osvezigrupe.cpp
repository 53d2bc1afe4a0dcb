// Speed of the groups and activities import of 5,000 new items with 20,000
// component links into an empty database, against raw libpq doing the same
// work per row over the same DBF reads: the own-row and parent look-ups, the
// insert with its sequence id and its commit, the trigger switched off and
// on around each table. Run by hand with TAVO_STANDIN_DIR set; the last line
// gives the ratio of the two.
#include "tests/refresh/bench_support.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/groups/grupe.h"
#include "refresh/frame/mainwindow.h"
#include "refresh/groups/osvezigrupe.h"
#include "standin_database.h"

#include <QLineEdit>

namespace {

// Together they give 5,000 items and 20,000 links, 25,000 rows per pass. The number of links has
// to stay below the number of items, or an item would link to itself.
constexpr int kItems = 5000;
constexpr int kLinksPerItem = 4;
// The benchmark functions receive nothing but their state, so setUp leaves the shared objects
// here. Both pointers are borrowed: the form belongs to the unique_ptr that setUp returns, the
// database to the program object.
tavo::refresh::TfmRFS *fm = nullptr;
tavo::test::StandinDatabase *database = nullptr;
QString saveDir;

// The links go before the items they refer to. The pattern matches the codes made by code(), so
// items with other first letters remain.
const char *const kEmpty = "DELETE FROM darv.po055shc; DELETE FROM darv.ka055hc0 WHERE code_055 LIKE 'B%'";

// The index wraps around: 0 gives B00001, 4999 gives B05000 and 5000 gives B00001 again. This lets
// the links of the last items point to the first ones.
QString code(int i) { return QStringLiteral("B%1").arg(i % kItems + 1, 5, 10, QChar(u'0')); }

void groupsImport(benchmark::State &state)
{
    for (auto _ : state) {
        // Emptying the tables is not part of the import. Without it every pass after the first
        // would find the rows already there and insert nothing.
        state.PauseTiming();
        tavo::test::bench::superSql(*database, kEmpty);
        state.ResumeTiming();
        tavo::refresh::osveziGrupe(*fm, *fm->meDyn);
        // The form's fields are the only result the import leaves for checking. A pass counts only
        // if they show 5000 new items and 20000 new links and both error fields are empty;
        // otherwise the measured time would belong to less work.
        if (fm->ed055KNovih->text() != QString::number(kItems)
            || fm->ed055SNovih->text() != QString::number(kItems * kLinksPerItem) || !fm->ed055KNap->text().isEmpty()
            || !fm->ed055SNap->text().isEmpty())
            state.SkipWithError("the import did not insert every row");
    }
    tavo::test::bench::countRows(state, kItems * (1 + kLinksPerItem));
}

void rawLibpq(benchmark::State &state)
{
    const std::string conninfo = database->conninfo("DARV", tavo::test::StandinDatabase::password("DARV"));
    for (auto _ : state) {
        state.PauseTiming();
        tavo::test::bench::superSql(*database, kEmpty);
        // Each pass gets a new connection, closed by PQfinish at the end of the pass, so the
        // statement names below cannot clash with those of the pass before. Connecting and
        // preparing lie outside the measured time.
        std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(conninfo.c_str()), &PQfinish);
        PGconn *c = conn.get();
        // No parameter types are given, so the server derives them from the statement; this is why
        // the numeric ones carry a cast.
        const auto prepare = [c](const char *name, const char *sql) { PQclear(PQprepare(c, name, sql, 0, nullptr)); };
        prepare("hc", "select hc.*, to_char(hc.datumipl, 'DD.MM.YYYY HH24:MI:SS') datipl from darv.ka055hc0 hc "
                      "where code_055 = $1 order by stat_055 desc");
        prepare("hcId", "select sifra055 from darv.ka055hc0 where code_055 = $1");
        // The fifteen parameters follow the order of the field names read in the loop below, so
        // both lists have to change together. The id comes from the sequence and is not among
        // them.
        prepare("hcIns", "insert into darv.ka055hc0 (sifra055, konc_055, stru_055, datumipl, user_ipl, sifra000, "
                         "type_055, valid055, desc_055, stat_055, code_055, info_055, crit_055, cotx_055, cotxd055, "
                         "cotxl055) values (darv.getsequence('KA055HC0'), $1, $2, to_timestamp($3, 'DDMMYYYY'), $4, "
                         "$5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15::numeric)");
        prepare("shc", "select p.*, to_char(p.datumipl, 'DD.MM.YYYY HH24:MI:SS') datipl from darv.po055shc p "
                       "where sifra055 = $1::numeric and sifna055 = $2::numeric");
        prepare("shcIns", "insert into darv.po055shc (sifna055, sifra055, datumipl, user_ipl, ordin055, card_055, "
                          "idpo_055) values ($1::numeric, $2::numeric, to_timestamp($3, 'DDMMYYYY'), $4, $5, $6, "
                          "darv.getsequence('PO055SHC'))");
        tavo::dbf::TXBase items, links;
        items.setFilename(saveDir + "xgk55hc0.dbf");
        links.setFilename(saveDir + "xgo55shc.dbf");
        state.ResumeTiming();

        int rows = 0;
        const auto field = [](tavo::dbf::TXBase &f, const char *name) { return f.GetFieldByName(name).toUtf8(); };
        // No transaction is opened, so libpq commits every statement on its own, which gives one
        // commit per inserted row.
        PQclear(PQexec(c, "alter table darv.ka055hc0 disable trigger btka055hc0"));
        items.Open();
        for (items.GotoBOF(); !items.Eof(); items.GotoNext()) {
            const QByteArray code055 = field(items, "CODE_055");
            if (!tavo::test::bench::prepared(c, "hc", {code055.constData()}).empty())
                continue;
            // The byte arrays own the text and the pointers below merely refer to it. All values
            // are collected before the first pointer is taken, and they have to live until the
            // statement has run.
            QList<QByteArray> v;
            for (const char *n : {"KONC_055", "STRU_055", "DATUMIPL", "USER_IPL", "SIFRA000", "TYPE_055", "VALID055",
                                  "DESC_055", "STAT_055", "CODE_055", "INFO_055", "CRIT_055", "COTX_055", "COTXD055",
                                  "COTXL055"})
                v << field(items, n);
            std::vector<const char *> p;
            // An empty field is sent as NULL. An empty string would make the cast of the last
            // parameter to numeric fail.
            for (const QByteArray &b : v)
                p.push_back(b.isEmpty() ? nullptr : b.constData());
            PGresult *r = PQexecPrepared(c, "hcIns", int(p.size()), p.data(), nullptr, nullptr, 0);
            rows += PQresultStatus(r) == PGRES_COMMAND_OK ? 1 : 0;
            PQclear(r);
        }
        items.Close();
        PQclear(PQexec(c, "alter table darv.ka055hc0 enable trigger btka055hc0"));
        // The links start only after all items are in, because a link may refer to an item further
        // down the file: the first item already needs B00002 to B00005.
        PQclear(PQexec(c, "alter table darv.po055shc disable trigger bt055shc"));
        links.Open();
        for (links.GotoBOF(); !links.Eof(); links.GotoNext()) {
            const QByteArray part = field(links, "CODE_055"), owner = field(links, "CODEN055");
            // The part supplies sifra055 and the owner sifna055. A link is skipped if either code
            // is unknown or the pair is already stored.
            const std::string partId = tavo::test::bench::prepared(c, "hcId", {part.constData()});
            const std::string ownerId = tavo::test::bench::prepared(c, "hcId", {owner.constData()});
            if (partId.empty() || ownerId.empty() || !tavo::test::bench::prepared(c, "shc", {partId.c_str(), ownerId.c_str()}).empty())
                continue;
            const QByteArray d = field(links, "DATUMIPL"), u = field(links, "USER_IPL"), o = field(links, "ORDIN055"),
                             k = field(links, "CARD_055");
            bool ok = false;
            // The insert takes the owner first and the part second, the reverse of the look-up by
            // the two ids above. An insert returns no value, so success is reported through ok.
            tavo::test::bench::prepared(c, "shcIns", {ownerId.c_str(), partId.c_str(), d.constData(), u.constData(), o.constData(), k.constData()},
                &ok);
            rows += ok ? 1 : 0;
        }
        links.Close();
        PQclear(PQexec(c, "alter table darv.po055shc enable trigger bt055shc"));
        if (rows != kItems * (1 + kLinksPerItem))
            state.SkipWithError("the raw import did not insert every row");
    }
    tavo::test::bench::countRows(state, kItems * (1 + kLinksPerItem));
}

// The data and the form both benchmarks work on.
std::unique_ptr<tavo::refresh::TfmRFS> setUp(tavo::test::bench::Program &program)
{
    saveDir = program.saveDir();
    database = &program.database();
    // An empty database for the group tables; the look-ups by code and by the
    // two ids use indexes, on both sides alike.
    if (!tavo::test::bench::superSql(*database, "DELETE FROM darv.ka061grp; DELETE FROM darv.ka060ak0; "
                                                "DELETE FROM darv.po061grp; DELETE FROM darv.po061spg; "
                                                "DELETE FROM darv.po065hc0; DELETE FROM darv.ka062nhc; "
                                                "DELETE FROM darv.ka055lab; DELETE FROM darv.ka062nhh; "
                                                "CREATE INDEX ka055hc0_code ON darv.ka055hc0 (code_055); "
                                                "CREATE INDEX po055shc_ids ON darv.po055shc (sifra055, sifna055)"))
        return nullptr;
    // The two files opened below are expected to exist already, so the templates have to be
    // written first.
    if (!tavo::refresh::zapisiPredlogeGrup(saveDir))
        return nullptr;
    {
        tavo::dbf::TXBase items;
        items.setFilename(saveDir + "xgk55hc0.dbf");
        items.Open();
        for (int i = 0; i < kItems; ++i) {
            items.AppendBlank();
            items.PutFieldByName("CODE_055", code(i));
            items.PutFieldByName("DESC_055", "Preiskava št. " + QString::number(i + 1));
            items.PutFieldByName("KONC_055", "K");
            items.PutFieldByName("STAT_055", "1");
            items.PutFieldByName("COTXL055", "1");
            // Day, month and year without separators, matching the DDMMYYYY format in the insert
            // statements: 12 March 2015.
            items.PutFieldByName("DATUMIPL", "12032015");
            items.PutFieldByName("USER_IPL", "ANA");
            items.Post();
        }
        items.Close();
        tavo::dbf::TXBase links;
        links.setFilename(saveDir + "xgo55shc.dbf");
        links.Open();
        // Each item owns links to the next four codes. Item 0 gets B00002 to B00005, and item 4999
        // wraps to B00001 to B00004, so no pair occurs twice and none is skipped as a duplicate.
        for (int i = 0; i < kItems; ++i)
            for (int k = 1; k <= kLinksPerItem; ++k) {
                links.AppendBlank();
                links.PutFieldByName("CODEN055", code(i));
                links.PutFieldByName("CODE_055", code(i + k));
                links.PutFieldByName("ORDIN055", QString::number(k));
                links.PutFieldByName("CARD_055", "A");
                links.PutFieldByName("DATUMIPL", "12032015");
                links.PutFieldByName("USER_IPL", "ANA");
                links.Post();
            }
        links.Close();
    }
    auto form = tavo::test::bench::darvForm(*database, saveDir);
    // The pointer stays valid only while the caller keeps the returned form.
    fm = form.get();
    // Marks the run as unattended, so that information messages do not stop the measurement.
    fm->pAutomatika = true;
    fm->currUser = "DARV";
    fm->currDirLog = saveDir;
    fm->initLogParam();
    return form;
}

} // namespace

int main(int argc, char **argv)
{
    // The import is named first and the raw version second, in the order of the ratio's label.
    // setUp is handed over as a function because it needs the program object for the folder and
    // the database.
    return tavo::test::bench::benchmarkMain(argc, argv, setUp, {"groupsImport", groupsImport},
                                            {"rawLibpq", rawLibpq}, {1, 0},
                                            "Groups import / raw libpq", 2.5);
}
