/*
 * Carries palettes, their service links and the services between the DARV schema and three dBase
 * tables: taDBF holds palettes, taDBF1 links and taDBF2 services. The export turns the list in
 * mePalInit into codes with razcleniPalete and writes the rows those codes select. The import
 * reads the tables back in the order palettes, services, links, and inserts what the schema lacks
 * without changing rows already there. Its three passes share quDyn1, quDyn2, quDyn3 and quInsert,
 * so each pass prepares them anew before its loop. The counters live in the page's boxes, from
 * which povzetek builds the closing summary.
 */
#include "refresh/groups/palete.h"

#include "oracle/oraclequery.h"
#include "platform/formats.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/exports/exportfixed.h"
#include "refresh/frame/mainwindow.h"
#include "refresh/groups/osvezigrupe.h"
#include "refresh/groups/pripravigrupe.h"
#include "refresh/frame/rfsui.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>
#include <memory>
#include <stdexcept>

namespace tavo::refresh {

namespace {

using ora::TOracleQuery;

// Loading and saving the list both build their path from this name, so the two stay on one file.
QString imeSeznama() { return QStringLiteral("xp_palet.str"); }

// Only the end of the line is trimmed. Leading blanks stay and matter to razcleniPalete, which
// ends the code at the first blank; a line of blanks comes out empty.
QString brezKoncnihPresledkov(const QString &line)
{
    qsizetype n = line.size();
    while (n > 0 && line[n - 1].isSpace())
        --n;
    return line.left(n);
}

// Running counts of one import pass, each with the box that shows it. The pass creates its own
// object, so counts start at 0, and initializes it in the order read, new, failed. Updated rows
// have no count because the import only inserts.
struct Stevci
{
    QLineEdit *vsehBox, *novihBox, *napakBox;
    int vseh = 0, novih = 0, napak = 0;
    static void pokazi(QLineEdit *box, int value) { box->setText(QString::number(value)); }
};

// The figures are taken from the boxes because the Stevci objects are gone once their passes end.
// It must therefore run after the last pass and before the boxes are cleared again.
QString povzetek(TfmRFS &fm)
{
    const QString b16(16, u' ');
    const QString crlf = QStringLiteral("\r\n");
    const auto vrstica = [&](const QString &name, std::array<QLineEdit *, 4> boxes) {
        QString s = b16 + name + QStringLiteral("\t\t");
        // The name already ends in two tabs, so the first figure gets none and the other three get
        // one each, which matches the tabs of the heading.
        for (int i = 0; i < 4; ++i)
            s += (i ? QStringLiteral("\t") : QString()) + nicCePrazno(boxes[i]->text());
        return s + crlf;
    };
    return crlf + b16 + QStringLiteral("tabela  \t\tvseh\tnovih\tpopr\tnapak") + crlf + b16 + QString(68, u'-') + crlf
           + vrstica(QStringLiteral("palete  "), {fm.edPalVseh, fm.edPalN, fm.edPalPopr, fm.edPalNap})
           + vrstica(QStringLiteral("povez.  "), {fm.ed116Vseh, fm.ed116N, fm.ed116Popr, fm.ed116Nap})
           + vrstica(QStringLiteral("storitve"), {fm.ed011Vseh, fm.ed011N, fm.ed011Popr, fm.ed011Nap});
}

// A date as the export wrote it, for a date variable; empty is NULL.
QVariant datum(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QVariant();
    const QDateTime d = platform::formats::strToDateTime(text.trimmed());
    // osveziPalete does not catch this, so one unreadable date ends the whole import and not just
    // its row.
    if (!d.isValid())
        throw std::runtime_error(QStringLiteral("'%1' is not a valid date").arg(text).toStdString());
    return d;
}

} // namespace

// A code stands on the first line and on each line that follows "###"; other lines are free text
// and are skipped. For example "P1 STORITVE", "note", "###", "P2" gives P1 with storitve set, P2
// without it, the codeList "P1,P2," and a count of 2.
void razcleniPalete(const QStringList &lines, std::vector<tipGrupaStr> &entries, int limit, QString &codeList,
                    int &count)
{
    // The results are emptied first and filled only after the limit check, so a list that is too
    // long leaves the caller with nothing rather than with half a list.
    entries.clear();
    codeList.clear();
    count = 0;
    std::vector<tipGrupaStr> out;
    bool header = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = brezKoncnihPresledkov(lines[i]);
        // The marker only arms the next line. Repeated markers act as one, and a marker at the end
        // of the list adds no entry.
        if (line == u"###") {
            header = true;
            continue;
        }
        // The first line needs no marker before it; if it is itself "###", the test above has
        // already taken it and the second line becomes the first entry.
        if (!header && i != 0)
            continue;
        header = false;
        tipGrupaStr e;
        // The code ends at the first blank, and a line without blanks is all code. A line that is
        // empty or starts with a blank gives an entry with an empty code.
        const qsizetype blank = line.indexOf(u' ');
        e.grupa = blank < 0 ? line : line.left(blank);
        // The word may stand anywhere in the line, but it must be in capitals.
        e.storitve = line.contains(QStringLiteral("STORITVE"));
        out.push_back(e);
    }
    // Exactly limit entries still pass. A code listed twice counts twice.
    if (int(out.size()) > limit)
        throw std::runtime_error(
            QStringLiteral("Seznam palet ima %1 vnosov, dovoljenih je največ %2.").arg(out.size()).arg(limit).toStdString());
    // Every code gets a comma after it, the last one too. The palette query adds one in front, so
    // "P1,P2," is searched as ",P1,P2,": P1 is found as ",P1,", while a palette named P is not.
    for (const tipGrupaStr &e : out)
        codeList += e.grupa + u',';
    count = int(out.size());
    entries = std::move(out);
}

// Both directions open the same set from datotekePalet, so the files written and the files read
// agree; the export passes true for empty and the import false.
bool odpriPaleteDBF(TRfsContext &fm, bool empty)
{
    return odpriDatoteke(fm, datotekePalet(), empty);
}

// Works from the list as it stands in the memo, saved or not. Each listed palette that exists goes
// into taDBF; its links and services follow only when its entry has storitve set.
void pripraviPalete(TfmRFS &fm)
{
    std::vector<tipGrupaStr> entries;
    QString codeList;
    int count = 0;
    // The list is parsed before the files are opened, so a list over the limit stops the export
    // while the earlier files are still untouched.
    razcleniPalete(fm.mePalInit->Lines(), entries, kMaxGrup, codeList, count);
    TekIzvoza tek(fm, fm.btPrPal);
    odpriPaleteDBF(fm, true);

    // Each query is an object of its own, because the palettes cursor stays open while links and
    // services are run again inside its loop. The unique_ptr frees them on an exception as well.
    const auto poizvedba = [&fm](const QString &sql, const char *variable, ora::TOracleType type) {
        auto q = std::make_unique<TOracleQuery>();
        q->SetSession(&fm.osOracle);
        q->SetSQL(fm.zamenjave(sql, QStringLiteral("SQL")));
        q->DeclareVariable(QLatin1String(variable), type);
        return q;
    };
    // Whole codes only (",code," within ",list"), never a palette without a code.
    auto palettes = poizvedba(QStringLiteral("select p.*, o.code_031 from darv.ka116pal p "
                                             "left join darv.kr031org o on o.sifra031=p.sifra031 "
                                             "where p.code_116 is not null "
                                             "and instr(','||:SEZNAM, ','||p.code_116||',')>0"),
                              "SEZNAM", ora::otString);
    // The left join keeps a link whose service row is missing; such a link is written with an
    // empty CODE_011.
    auto links = poizvedba(QStringLiteral("select n.*, s.code_011 from darv.po116nhc n "
                                          "left join darv.ka011nhc s on s.sifra011=n.sifra011 "
                                          "where n.sifra116=:SIFRA116"),
                           "SIFRA116", ora::otInteger);
    // The codes of the item and the tax are fetched along with the row because the import looks
    // both up by code and stores the number that its own schema has for them.
    auto services = poizvedba(QStringLiteral("select s.*, r.code_010, d.code_170 from darv.ka011nhc s "
                                             "left join darv.ka010res r on r.sifra010=s.sifra010 "
                                             "left join darv.pr170dk0 d on d.sifra170=s.sifra170 "
                                             "where s.sifra011 in (select distinct sifra011 from darv.po116nhc "
                                             "where sifra116=:SIFRA116)"),
                              "SIFRA116", ora::otInteger);
    // A service can belong to several palettes. The set spans the whole palette loop, so if P1 and
    // P2 both hold S1, the files get two link rows but one service row.
    QSet<QString> written;
    palettes->SetVariable(QStringLiteral("SEZNAM"), codeList);
    for (palettes->Execute(); !palettes->Eof(); palettes->Next()) {
        const QString code = palettes->FieldAsString(QStringLiteral("CODE_116"));
        TVrsticaDBF().stolpci(*palettes, {"CODE_116", "DESC_116", "SERV_116", "STAT_116", "CODE_031"}).vpisi(fm.taDBF);
        // The query returns only the palette, so its flag is looked up in the list again. When a
        // code is listed twice, the first entry decides.
        const tipGrupaStr *entry = nullptr;
        for (const tipGrupaStr &e : entries)
            if (e.grupa == code) {
                entry = &e;
                break;
            }
        // The entry can be null: a stored code "A,B" matches the list "A,B," although A and B are
        // two separate entries.
        if (!entry || !entry->storitve)
            continue;
        const QVariant id = palettes->FieldAsInteger(QStringLiteral("SIFRA116"));
        links->Close();
        links->SetVariable(QStringLiteral("SIFRA116"), id);
        for (links->Execute(); !links->Eof(); links->Next())
            TVrsticaDBF().polje(QLatin1StringView("CODE_116"), code).stolpci(*links, {"CODE_011"}).vpisi(fm.taDBF1);
        links->Close();
        services->Close();
        services->SetVariable(QStringLiteral("SIFRA116"), id);
        for (services->Execute(); !services->Eof(); services->Next()) {
            const QString code011 = services->FieldAsString(QStringLiteral("CODE_011"));
            if (written.contains(code011))
                continue;
            written.insert(code011);
            TVrsticaDBF()
                .stolpci(*services, {"CODE_011", "TYPE_011", "OPIS_011", "SSIF_K05", "KOL__011", "SSIF_P23", "SIFRA081",
                                     "SSIF_P11", "SSIF_Z07", "CODE_170", "SSIF_Z17", "COEF_011", "SIFRA013", "KONTO011",
                                     "DATOD011", "DATDO011", "SSIF_Z68", "SSIF_Z67", "DODOP011", "DEJOB011", "CODE_010",
                                     "STAT_011", "DECL_011", "SSIF_P20", "INFO_011"})
                .vpisi(fm.taDBF2);
        }
        services->Close();
    }
    palettes->Close();
    fm.taDBF.Close();
    // An automatic run has no user to close the message, so it would wait here.
    if (!fm.p_autoPrepare)
        ShowMessage(QStringLiteral("PRIPRAVA PALET NAREJENA!"));
}

// Each pass follows one pattern: turn the codes of a row into local numbers, test whether the row
// exists, insert it if not, and count the outcome. A row that already exists is counted as read
// only.
void osveziPalete(TfmRFS &fm, TMemo &memo)
{
    TekIzvoza tek(fm, fm.btOsvPAL);
    memo.clear();
    // A pass that meets no new row or no failure never writes that box, so without this the
    // summary would repeat figures from the previous run. The boxes for updated rows stay empty
    // after this.
    for (QLineEdit *e : {fm.edPalVseh, fm.edPalN, fm.edPalPopr, fm.edPalNap, fm.ed116Vseh, fm.ed116N, fm.ed116Popr,
                         fm.ed116Nap, fm.ed011Vseh, fm.ed011N, fm.ed011Popr, fm.ed011Nap})
        e->clear();
    odpriPaleteDBF(fm, false);
    // Shared by all three passes and changed only through izvediInStej. Once it is false, the
    // current loop ends and later loops do not start, but their files are still closed and the
    // summary is still written.
    bool goOn = true;

    // Palettes.
    {
        Stevci s{fm.edPalVseh, fm.edPalN, fm.edPalNap};
        pripraviStavek(fm, fm.quDyn2, QStringLiteral("select sifra031 from darv.kr031org where code_031=:code_031"),
                       {"code_031"});
        // Only IsEmpty is asked of this query; the columns of an existing palette are not compared
        // with the file.
        pripraviStavek(fm, fm.quDyn1, QStringLiteral("select * from darv.ka116pal where code_116=:code_116"), {"code_116"});
        // The key comes from the local sequence, so a palette may have a different number here
        // than where it was exported. That is why the links are resolved by code later.
        pripraviStavek(fm, fm.quInsert,
                       QStringLiteral("insert into darv.ka116pal (SIFRA116,DATUMIPL,USER_IPL,CODE_116,DESC_116,"
                                      "SERV_116,STAT_116,SIFRA031) values (darv.getSequence('KA116PAL'),sysdate,"
                                      "'VLK',:CODE_116,:DESC_116,:SERV_116,:STAT_116,:SIFRA031)"),
                       {"CODE_116", "DESC_116", "SERV_116", "STAT_116"}, {"SIFRA031"});
        dbf::TXBase &file = fm.taDBF;
        for (; goOn && !file.Eof(); file.GotoNext()) {
            // Counted before any check. Of 10 rows with 6 already present, 3 new and 1 without a
            // department, the boxes show 10, 3 and 1 if the inserts succeed.
            Stevci::pokazi(s.vsehBox, ++s.vseh);
            const QString code031 = file.GetFieldByName(QStringLiteral("CODE_031"));
            const qlonglong oddelek = najdiSifro(fm.quDyn2, QStringLiteral("code_031"), code031);
            // Zero stands for a department that was not found; the row is then rejected and its
            // code is named in the memo.
            if (oddelek != 0) {
                fm.quDyn1.Close();
                fm.quDyn1.SetVariable(QStringLiteral("code_116"), file.GetFieldByName(QStringLiteral("CODE_116")));
                fm.quDyn1.Open();
                if (fm.quDyn1.IsEmpty()) {
                    // Raised before the insert runs, so this counts rows found to be missing, not
                    // inserts that succeeded.
                    Stevci::pokazi(s.novihBox, ++s.novih);
                    for (const char *c : {"CODE_116", "DESC_116", "SERV_116", "STAT_116"})
                        fm.quInsert.SetVariable(QLatin1String(c), file.GetFieldByName(QLatin1String(c)));
                    fm.quInsert.SetVariable(QStringLiteral("SIFRA031"), oddelek);
                    izvediInStej(fm.quInsert, QStringLiteral("PALETE"), s.napak, memo, goOn, *s.napakBox);
                }
                fm.quDyn1.Close();
            } else {
                Stevci::pokazi(s.napakBox, ++s.napak);
                memo.Add(QStringLiteral("Ni oddelka ") + code031);
            }
            // The loop holds the main thread, so the counters would not repaint until the end
            // without this. It also lets other user input be handled in the middle of the import.
            QCoreApplication::processEvents();
        }
        file.Close();
    }

    // Services, before the links, so that a link to a service carried in the
    // same files finds it.
    {
        Stevci s{fm.ed011Vseh, fm.ed011N, fm.ed011Nap};
        pripraviStavek(fm, fm.quDyn2, QStringLiteral("select sifra170 from darv.pr170dk0 where code_170=:code_170"),
                       {"code_170"});
        pripraviStavek(fm, fm.quDyn3, QStringLiteral("select sifra010 from darv.ka010res where code_010=:code_010"),
                       {"code_010"});
        pripraviStavek(fm, fm.quDyn1, QStringLiteral("select * from darv.ka011nhc where code_011=:code_011"), {"code_011"});
        // The list serves both to declare the variables and to fill them from the file, so each
        // name must match a variable of the insert and a field of taDBF2. Order does not matter,
        // since binding is by name.
        static const char *const kBesedila[] = {"TYPE_011", "OPIS_011", "SSIF_K05", "SSIF_P23", "SSIF_P11", "SSIF_Z07",
                                                "CODE_011", "SSIF_Z17", "KONTO011", "SSIF_Z68", "SSIF_Z67", "DODOP011",
                                                "DEJOB011", "STAT_011", "DECL_011", "SSIF_P20", "INFO_011"};
        // No variables are passed here because they are of several types; the lines below declare
        // them one group at a time.
        pripraviStavek(fm, fm.quInsert,
               QStringLiteral("insert into darv.ka011nhc (SIFRA011,TYPE_011,OPIS_011,SSIF_K05,KOL__011,SSIF_P23,SIFRA081,"
                              "SSIF_P11,SSIF_Z07,CODE_011,SSIF_Z17,COEF_011,SIFRA013,KONTO011,DATOD011,DATDO011,SSIF_Z68,"
                              "SSIF_Z67,DODOP011,DEJOB011,STAT_011,DECL_011,SSIF_P20,INFO_011,SIFRA170,SIFRA010,DATUMIPL,"
                              "USER_IPL) values (darv.getSequence('KA011NHC'),:TYPE_011,:OPIS_011,:SSIF_K05,:KOL__011,"
                              ":SSIF_P23,:SIFRA081,:SSIF_P11,:SSIF_Z07,:CODE_011,:SSIF_Z17,:COEF_011,:SIFRA013,:KONTO011,"
                              ":DATOD011,:DATDO011,:SSIF_Z68,:SSIF_Z67,:DODOP011,:DEJOB011,:STAT_011,:DECL_011,:SSIF_P20,"
                              ":INFO_011,:SIFRA170,:SIFRA010,sysdate,'VLK')"),
               {});
        for (const char *c : kBesedila)
            fm.quInsert.DeclareVariable(QLatin1String(c), ora::otString);
        for (const char *c : {"KOL__011", "SIFRA081", "SIFRA013", "SIFRA170", "SIFRA010"})
            fm.quInsert.DeclareVariable(QLatin1String(c), ora::otInteger);
        fm.quInsert.DeclareVariable(QStringLiteral("COEF_011"), ora::otFloat);
        fm.quInsert.DeclareVariable(QStringLiteral("DATOD011"), ora::otDate);
        fm.quInsert.DeclareVariable(QStringLiteral("DATDO011"), ora::otDate);
        dbf::TXBase &file = fm.taDBF2;
        for (; goOn && !file.Eof(); file.GotoNext()) {
            const QString code170 = file.GetFieldByName(QStringLiteral("CODE_170"));
            const QString code010 = file.GetFieldByName(QStringLiteral("CODE_010"));
            const qlonglong davek = najdiSifro(fm.quDyn2, QStringLiteral("code_170"), code170);
            // An item is optional. An empty code gives 0 without a lookup and the row is accepted;
            // a code that is filled in but unknown also gives 0, and artikelManjka then rejects
            // the row. The tax has no such exception: 0 always rejects.
            const qlonglong artikel = code010.isEmpty() ? 0 : najdiSifro(fm.quDyn3, QStringLiteral("code_010"), code010);
            const bool artikelManjka = !code010.isEmpty() && artikel == 0;
            Stevci::pokazi(s.vsehBox, ++s.vseh);
            if (!artikelManjka && davek != 0) {
                fm.quDyn1.Close();
                fm.quDyn1.SetVariable(QStringLiteral("code_011"), file.GetFieldByName(QStringLiteral("CODE_011")));
                fm.quDyn1.Open();
                if (fm.quDyn1.IsEmpty()) {
                    Stevci::pokazi(s.novihBox, ++s.novih);
                    // The prepared insert is reused from row to row, so every variable is set
                    // again for each new service; one left out would keep the value of the service
                    // before it.
                    for (const char *c : kBesedila)
                        fm.quInsert.SetVariable(QLatin1String(c), file.GetFieldByName(QLatin1String(c)));
                    // The file gives numbers as text, so they go through nastaviInt and
                    // nastaviFloat to suit the declared types. SIFRA081 and SIFRA013 are carried
                    // over as they are, with no lookup by code.
                    for (const char *c : {"KOL__011", "SIFRA081", "SIFRA013"})
                        nastaviInt(fm.quInsert, QLatin1String(c), file.GetFieldByName(QLatin1String(c)));
                    nastaviFloat(fm.quInsert, QStringLiteral("COEF_011"), file.GetFieldByName(QStringLiteral("COEF_011")));
                    for (const char *c : {"DATOD011", "DATDO011"})
                        fm.quInsert.SetVariable(QLatin1String(c), datum(file.GetFieldByName(QLatin1String(c))));
                    fm.quInsert.SetVariable(QStringLiteral("SIFRA170"), davek);
                    // NULL marks a service without an item; storing 0 would look like a reference
                    // to an item numbered 0.
                    fm.quInsert.SetVariable(QStringLiteral("SIFRA010"), artikel == 0 ? QVariant() : QVariant(artikel));
                    izvediInStej(fm.quInsert, QStringLiteral("STORITVE"), s.napak, memo, goOn, *s.napakBox);
                }
                fm.quDyn1.Close();
            } else {
                Stevci::pokazi(s.napakBox, ++s.napak);
                // Two separate tests, so a row that lacks both item and tax gets two memo lines,
                // although it counts as one failure.
                if (artikelManjka)
                    memo.Add(QStringLiteral("Ni artikla ") + code010);
                if (davek == 0)
                    memo.Add(QStringLiteral("Ni davka ") + code170);
            }
            QCoreApplication::processEvents();
        }
        file.Close();
    }

    // Links.
    {
        // Both ends are looked up by code in the schema, so a link may join rows inserted by the
        // passes above or rows that were there before.
        Stevci s{fm.ed116Vseh, fm.ed116N, fm.ed116Nap};
        pripraviStavek(fm, fm.quDyn2, QStringLiteral("select sifra011 from darv.ka011nhc where code_011=:code_011"),
                       {"code_011"});
        pripraviStavek(fm, fm.quDyn3, QStringLiteral("select sifra116 from darv.ka116pal where code_116=:code_116"),
                       {"code_116"});
        // The pair identifies a link, since a palette has many services and a service can be in
        // many palettes. A pair repeated in the file is inserted once, because the second lookup
        // finds the first.
        pripraviStavek(fm, fm.quDyn1,
                       QStringLiteral("select * from darv.po116nhc where sifra116=:sifra116 and sifra011=:sifra011"), {},
                       {"sifra116", "sifra011"});
        pripraviStavek(fm, fm.quInsert,
                       QStringLiteral("insert into darv.po116nhc (SIFRA116,SIFRA011,IDPO_116) values "
                                      "(:SIFRA116,:SIFRA011,darv.getSequence('PO116NHC'))"),
                       {}, {"SIFRA116", "SIFRA011"});
        dbf::TXBase &file = fm.taDBF1;
        for (; goOn && !file.Eof(); file.GotoNext()) {
            const QString code011 = file.GetFieldByName(QStringLiteral("CODE_011"));
            const QString code116 = file.GetFieldByName(QStringLiteral("CODE_116"));
            const qlonglong storitev = najdiSifro(fm.quDyn2, QStringLiteral("code_011"), code011);
            const qlonglong paleta = najdiSifro(fm.quDyn3, QStringLiteral("code_116"), code116);
            Stevci::pokazi(s.vsehBox, ++s.vseh);
            if (storitev != 0 && paleta != 0) {
                fm.quDyn1.Close();
                fm.quDyn1.SetVariable(QStringLiteral("sifra116"), paleta);
                fm.quDyn1.SetVariable(QStringLiteral("sifra011"), storitev);
                fm.quDyn1.Open();
                if (fm.quDyn1.IsEmpty()) {
                    Stevci::pokazi(s.novihBox, ++s.novih);
                    fm.quInsert.SetVariable(QStringLiteral("SIFRA116"), paleta);
                    fm.quInsert.SetVariable(QStringLiteral("SIFRA011"), storitev);
                    izvediInStej(fm.quInsert, QStringLiteral("PO116NHC"), s.napak, memo, goOn, *s.napakBox);
                }
                fm.quDyn1.Close();
            } else {
                Stevci::pokazi(s.napakBox, ++s.napak);
                if (storitev == 0)
                    memo.Add(QStringLiteral("Ni storitve ") + code011);
                if (paleta == 0)
                    memo.Add(QStringLiteral("Ni palete ") + code116);
            }
            QCoreApplication::processEvents();
        }
        file.Close();
    }

    // Taken before koncajUvoz replaces the contents of the memo. The memo was cleared at the
    // start, so any line in it comes from this run.
    const bool lines = !memo.Lines().isEmpty();
    // The last two values mean that p_autoPrepare does not silence the closing message and that a
    // result file which cannot be written ends the run.
    koncajUvoz(fm, memo, lines, povzetek(fm),
               {QStringLiteral("napGrupe.txt"), QStringLiteral(" REFRESH PALETE : "),
                QStringLiteral("KONEC osveževanja PALET !"), false, true});
}

// Needs pcRFS and both menus to exist already, since it adds to them. The window is the context of
// each connection, so the handlers, which hold it by reference, are dropped when it is destroyed.
void zgradiStraniPalet(TfmRFS &fm)
{
    // The export page.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabPrPalete"));
    auto *v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QStringLiteral("NASTAVITVE so v datoteki : XP_PALET.STR"), page));
    fm.mePalInit = new TMemo(page);
    fm.mePalInit->setObjectName(QStringLiteral("mePalInit"));
    v->addWidget(fm.mePalInit);
    auto *h = new QHBoxLayout;
    fm.btPrPal = new QPushButton(QStringLiteral("Pripravi"), page);
    fm.btPrPal->setObjectName(QStringLiteral("btPrPal"));
    fm.btPrPalShr = new QPushButton(QStringLiteral("Shrani inicializacijo"), page);
    fm.btPrPalShr->setObjectName(QStringLiteral("btPrPalShr"));
    h->addWidget(fm.btPrPal);
    h->addWidget(fm.btPrPalShr);
    h->addStretch();
    v->addLayout(h);
    fm.tabPrPalete = page;
    fm.pcRFS->addTab(page, QString());

    fm.mmPrPalete = fm.mmPriprava->addAction(QStringLiteral("Palete"));
    fm.mmPrPalete->setObjectName(QStringLiteral("mmPrPalete"));
    // The list is read from disk each time the item is chosen, so edits that were not saved are
    // lost. If it cannot be loaded, the memo is emptied so that an older list is not exported by
    // mistake.
    QObject::connect(fm.mmPrPalete, &QAction::triggered, &fm, [&fm] {
        runGuarded([&fm] {
            if (!naloziMemo(*fm.mePalInit, rfsPath(fm.currSaveDir, imeSeznama())))
                fm.mePalInit->clear();
        });
        fm.showPage(fm.tabPrPalete);
    });
    // pripraviPalete can throw, for instance on a list over the limit, and an exception must not
    // leave a Qt slot; runGuarded stands between them.
    QObject::connect(fm.btPrPal, &QPushButton::clicked, &fm, [&fm] { runGuarded([&fm] { pripraviPalete(fm); }); });
    // The text is saved as typed, without parsing, so a list that is too long is refused only when
    // the export runs.
    QObject::connect(fm.btPrPalShr, &QPushButton::clicked, &fm, [&fm] {
        runGuarded([&fm] { shraniMemo(*fm.mePalInit, rfsPath(fm.currSaveDir, imeSeznama())); });
    });

    // The import page.
    page = new QWidget;
    page->setObjectName(QStringLiteral("tabOsvPal"));
    fm.tabOsvPal = page;
    // The boxes must exist before postaviStranUvoza is called, because the rows handed to it carry
    // these pointers by value.
    fm.edPalVseh = stevec(page, "edPalVseh");
    fm.edPalN = stevec(page, "edPalN");
    fm.edPalPopr = stevec(page, "edPalPopr");
    fm.edPalNap = stevec(page, "edPalNap");
    fm.ed116Vseh = stevec(page, "ed116Vseh");
    fm.ed116N = stevec(page, "ed116N");
    fm.ed116Popr = stevec(page, "ed116Popr");
    fm.ed116Nap = stevec(page, "ed116Nap");
    fm.ed011Vseh = stevec(page, "ed011Vseh");
    fm.ed011N = stevec(page, "ed011N");
    fm.ed011Popr = stevec(page, "ed011Popr");
    fm.ed011Nap = stevec(page, "ed011Nap");
    fm.btOsvPAL = new QPushButton(QStringLiteral("Osveži"), page);
    fm.btOsvPAL->setObjectName(QStringLiteral("btOsvPAL"));
    // Rows stand in the order of the summary, with links before services, while the import handles
    // services first.
    postaviStranUvoza(fm, page, QStringLiteral("Osveževanje palet :"),
                      {{QStringLiteral("KA116PAL"), {fm.edPalVseh, fm.edPalN, fm.edPalPopr, fm.edPalNap}},
                       {QStringLiteral("PO116NHC"), {fm.ed116Vseh, fm.ed116N, fm.ed116Popr, fm.ed116Nap}},
                       {QStringLiteral("KA011NHC"), {fm.ed011Vseh, fm.ed011N, fm.ed011Popr, fm.ed011Nap}}},
                      fm.btOsvPAL);

    fm.mmOsveziPalete = fm.mmOsvezevanje->addAction(QStringLiteral("Palete"));
    fm.mmOsveziPalete->setObjectName(QStringLiteral("mmOsveziPalete"));
    QObject::connect(fm.mmOsveziPalete, &QAction::triggered, &fm, [&fm] { fm.showPage(fm.tabOsvPal); });
    // initLogParam is called here and not in osveziPalete, so any other caller of the import has
    // to see to it before the call.
    QObject::connect(fm.btOsvPAL, &QPushButton::clicked, &fm, [&fm] {
        runGuarded([&fm] {
            fm.initLogParam();
            osveziPalete(fm, *fm.meDyn);
        });
    });
}

} // namespace tavo::refresh
