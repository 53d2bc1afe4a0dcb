/*
 * Moves groups 023 and their links to items and services between databases by way of three
 * exchange files, and builds the two window pages that start this. The export takes the group
 * codes from the page's memo, runs one query per file and appends its rows to taDBF1 (groups),
 * taDBF2 (item links) and taDBF3 (service links). The import reads them back in that order,
 * because the links find their group by code and so need the groups to be there first. Rows are
 * matched by code and not by number, a missing row is inserted and an existing one is updated when
 * the file's change date is later. The window's datasets and statements are shared and are readied
 * anew for each table.
 */
#include "refresh/groups/grupe023.h"

#include "oracle/oraclequery.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/exports/exportfixed.h"
#include "refresh/groups/grupe.h"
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
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace tavo::refresh {

namespace {

using ora::TOracleQuery;

// Loading and saving the memo both take the name from here. The label on the export page spells it
// out separately, so a change has to be made there too.
QString imeSeznama() { return QStringLiteral("XG_023.STR"); }

// Goes straight after a select list, hence the leading comma; %1 is the table alias and is
// replaced in both places. The separate names DATIPL and DATCRE keep these texts apart from the
// raw date columns that "g.*" or "p.*" already brings, and the fixed format is the one datumZaDBF
// expects.
const QString kDatumi = QStringLiteral(", to_char(%1.datumipl,'DD.MM.YYYY HH24:MI:SS') DATIPL"
                                       ", to_char(%1.datumcre,'DD.MM.YYYY HH24:MI:SS') DATCRE");

TVrsticaDBF &datumi(TVrsticaDBF &row, const TOracleQuery &q)
{
    return row.polje(QLatin1StringView("DATUMIPL"), datumZaDBF(q.FieldAsString(QStringLiteral("DATIPL"))))
        .polje(QLatin1StringView("DATUMCRE"), datumZaDBF(q.FieldAsString(QStringLiteral("DATCRE"))));
}

// The rows of the listed groups' tables: whole codes only (",code," within
// the list), never a group without a code.
const QString kIzbranaGrupa = QStringLiteral("g.code_023 is not null and instr(:SEZNAM, ','||g.code_023||',')>0");

// The counters of the table at hand, shown as they change.
struct Stevci
{
    // The boxes stand first so that an initialiser of four boxes fills them and leaves the counts
    // at 0; the order total, new, changed, errors must match the callers. napak is also handed to
    // izvediInStej, which raises and shows it itself.
    QLineEdit *vsehBox, *novihBox, *poprBox, *napakBox;
    int vseh = 0, novih = 0, popr = 0, napak = 0;
    static void pokazi(QLineEdit *box, int value) { box->setText(QString::number(value)); }
};

// Builds the closing table from the texts of the boxes, since the Stevci objects are gone by then.
// A box that was never written is empty and prints as "0" in the first three columns, while the
// error column stays blank when nothing was counted.
QString povzetek(TfmRFS &fm)
{
    const QString b16(16, u' ');
    const QString crlf = QStringLiteral("\r\n");
    const auto vrstica = [&](const QString &name, QLineEdit *a, QLineEdit *n, QLineEdit *p, QLineEdit *e) {
        return b16 + name + u'\t' + nicCePrazno(a->text()) + u'\t' + nicCePrazno(n->text()) + u'\t'
               + nicCePrazno(p->text()) + u'\t' + e->text();
    };
    return crlf + b16 + QStringLiteral("tabela\t             vseh\tnovih\tpopr\tnapak") + crlf + b16
           + QString(94, u'-') + crlf
           + vrstica(QStringLiteral("KA023GRP      "), fm.ed023Vseh, fm.ed023Novih, fm.ed023Popr, fm.ed023Nap) + crlf
           + vrstica(QStringLiteral("PO023GRP "), fm.edPo023Vseh, fm.edPo023Novih, fm.edPo023Popr, fm.edPo023Nap)
           + crlf
           + vrstica(QStringLiteral("PO011HC0 "), fm.edPo011Vseh, fm.edPo011Novih, fm.edPo011Popr, fm.edPo011Nap)
           + crlf;
}

} // namespace

// Joins the trimmed lines of the memo with a comma on both sides: "A10" and "B20" give
// ",A10,B20,". The outer commas let kIzbranaGrupa find whole codes, so "A1" does not match within
// "A10". An empty memo gives ",", which matches no group, and a blank line adds just another
// comma.
QString seznamGrupe023(TfmRFS &fm)
{
    QString list = QStringLiteral(",");
    for (const QString &line : fm.meGrupInit023->Lines())
        list += line.trimmed() + u',';
    return list;
}

bool odpriGrupe023DBF(TRfsContext &fm, bool empty)
{
    return odpriDatoteke(fm, datotekeGrup023(), empty);
}

// Works from the memo as it stands on the page, saved or not. The three files are emptied on
// opening, so a run replaces the earlier export. The numbers written (SIFRA023 and the like) are
// those of this database; the import goes by the codes beside them.
void pripraviGrupe023(TfmRFS &fm)
{
    const QString seznam = seznamGrupe023(fm);
    TekIzvoza tek(fm, fm.btPripravi023);
    odpriGrupe023DBF(fm, true);
    // Returns a query already executed and standing on its first row. The loop that receives it
    // owns it, so it is released when that loop ends. The list is bound as a variable and needs no
    // quoting in the SQL text.
    const auto poizvedba = [&fm, &seznam](const QString &sql) {
        auto q = std::make_unique<TOracleQuery>();
        q->SetSession(&fm.osOracle);
        q->SetSQL(fm.zamenjave(sql, QStringLiteral("SQL")));
        q->DeclareVariable(QStringLiteral("SEZNAM"), ora::otString);
        q->SetVariable(QStringLiteral("SEZNAM"), seznam);
        q->Execute();
        return q;
    };

    for (auto q = poizvedba(QStringLiteral("select g.*") + kDatumi.arg(QStringLiteral("g"))
                            + QStringLiteral(" from darv.ka023grp g where ") + kIzbranaGrupa);
         !q->Eof(); q->Next()) {
        TVrsticaDBF row;
        row.polje(QLatin1StringView("SIFRA023"), celoStevilo(*q, QStringLiteral("SIFRA023")))
            .stolpci(*q, {"CODE_023", "DESC_023", "TYPE_023", "STAT_023", "USER_CRE", "USER_IPL"});
        datumi(row, *q).vpisi(fm.taDBF1);
    }
    // The inner joins leave out a link whose item or group no longer exists. From g and h only the
    // codes are selected, because p.* already has SIFRA023 and SIFRA055 and a second column of the
    // same name would make the reading by name ambiguous.
    for (auto q = poizvedba(QStringLiteral("select p.*, h.code_055, g.code_023") + kDatumi.arg(QStringLiteral("p"))
                            + QStringLiteral(" from darv.po011hc0 p, darv.ka055hc0 h, darv.ka023grp g "
                                             "where h.sifra055=p.sifra055 and g.sifra023=p.sifra023 and ")
                            + kIzbranaGrupa);
         !q->Eof(); q->Next()) {
        TVrsticaDBF row;
        row.polje(QLatin1StringView("SIFRA023"), celoStevilo(*q, QStringLiteral("SIFRA023")))
            .stolpci(*q, {"CODE_023"})
            .polje(QLatin1StringView("SIFRA055"), celoStevilo(*q, QStringLiteral("SIFRA055")))
            .stolpci(*q, {"CODE_055"})
            .polje(QLatin1StringView("ORDIN011"), celoStevilo(*q, QStringLiteral("ORDIN011")))
            .polje(QLatin1StringView("CARD_011"), celoStevilo(*q, QStringLiteral("CARD_011")))
            .stolpci(*q, {"INF__011", "STAT_011", "USER_IPL", "USER_CRE"});
        datumi(row, *q).vpisi(fm.taDBF2);
    }
    // STAT_023 here is the status of the link, from p.*; the group has a column of the same name,
    // which is why only g.code_023 is taken from it.
    for (auto q = poizvedba(QStringLiteral("select p.*, s.code_011, g.code_023") + kDatumi.arg(QStringLiteral("p"))
                            + QStringLiteral(" from darv.po023grp p, darv.ka011nhc s, darv.ka023grp g "
                                             "where s.sifra011=p.sifra011 and g.sifra023=p.sifra023 and ")
                            + kIzbranaGrupa);
         !q->Eof(); q->Next()) {
        TVrsticaDBF row;
        row.polje(QLatin1StringView("SIFRA023"), celoStevilo(*q, QStringLiteral("SIFRA023")))
            .stolpci(*q, {"CODE_023"})
            .polje(QLatin1StringView("SIFRA011"), celoStevilo(*q, QStringLiteral("SIFRA011")))
            .stolpci(*q, {"CODE_011", "STAT_023", "USER_CRE", "USER_IPL"});
        datumi(row, *q).vpisi(fm.taDBF3);
    }
    // Each entry names its engine object by a pointer to member, so the files closed are exactly
    // those listed in datotekeGrup023.
    for (const TGrupnaDatoteka &d : datotekeGrup023())
        (fm.*d.engine).Close();
    if (!fm.p_autoPrepare)
        ShowMessage(QStringLiteral("KONČANA PRIPRAVA GRUP 023!"));
}

// Each of the three blocks counts the row, looks for its counterpart, then inserts, updates or
// leaves it alone. A row already as new as the file's raises only the total, so the total may
// exceed new, changed and errors together. Once goOn is cleared by a No to an error, the current
// loop ends and the later ones do not start, but their files are still closed and the summary is
// still made.
void osveziGrupe023(TfmRFS &fm, TMemo &memo)
{
    TekIzvoza tek(fm, fm.btOsvezi023);
    memo.clear();
    // povzetek reads these boxes at the end, and a count that stays 0 never writes to its box, so
    // figures of an earlier run would otherwise turn up in the new report.
    for (QLineEdit *e : {fm.ed023Vseh, fm.ed023Novih, fm.ed023Popr, fm.ed023Nap, fm.edPo011Vseh, fm.edPo011Novih,
                         fm.edPo011Popr, fm.edPo011Nap, fm.edPo023Vseh, fm.edPo023Novih, fm.edPo023Popr,
                         fm.edPo023Nap})
        e->clear();
    odpriGrupe023DBF(fm, false);
    bool goOn = true;
    const QString dateKey = QStringLiteral("DATIPL");
    // Compares the change dates as sortable texts: own "05.03.2024" gives "2024.03.05", the file's
    // "06032024" gives "2024.03.06", so the row is updated. Equal dates are not older. An empty
    // date gives "..", which sorts before any year: an own row without a change date yields to a
    // dated file row, and a file row without one never causes an update.
    const auto starejsa = [&](ora::TOracleDataSet &own, dbf::TXBase &file) {
        return datumZaPrimerjavo(own.FieldByName(dateKey).AsString())
               < datumZaPrimerjavo(file.GetFieldByName(QStringLiteral("DATUMIPL")));
    };
    // Missing codes are reported to the user here and are not added to the memo by this code; in
    // an unattended run they show up in the counts alone.
    const auto sporoci = [&fm](const QString &text) {
        if (!fm.p_autoPrepare)
            fm.infoMessage(text);
    };

    // Groups.
    {
        Stevci s{fm.ed023Vseh, fm.ed023Novih, fm.ed023Popr, fm.ed023Nap};
        pripraviStavek(fm, fm.quDyn1,
                       QStringLiteral("select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from darv.ka023grp grp "
                                      "where code_023=:code_023"),
                       {"code_023"});
        // The number comes from this database's own sequence; the SIFRA023 in the file belongs to
        // the source database and is not used.
        pripraviStavek(fm, fm.quInsert,
                       QStringLiteral("insert into darv.ka023grp (SIFRA023,DESC_023,CODE_023,STAT_023,TYPE_023,DATUMCRE,USER_CRE) "
                                      "values (darv.getSequence('KA023GRP'),:DESC_023,:CODE_023,:STAT_023,:TYPE_023,sysdate,"
                                      "darv.pckLogParam.getUser)"),
                       {"DESC_023", "CODE_023", "STAT_023", "TYPE_023"}, {});
        // The code is what the row was found by, so it is not among the changed columns. Setting
        // DATUMIPL to the current time makes the row newer than the file's, so a second run over
        // the same file leaves it alone as long as the file's date lies in the past.
        pripraviStavek(fm, fm.quUpdate,
                       QStringLiteral("update darv.ka023grp set DESC_023=:DESC_023,TYPE_023=:TYPE_023,STAT_023=:STAT_023,"
                                      "DATUMIPL=sysdate,USER_IPL=darv.pckLogParam.getUser where SIFRA023=:SIFRA023"),
                       {"DESC_023", "TYPE_023", "STAT_023"}, {"SIFRA023"});
        dbf::TXBase &file = fm.taDBF1;
        for (; goOn && !file.Eof(); file.GotoNext()) {
            // Closed before the variable is set, so that Open runs the query again for this row's
            // code.
            fm.quDyn1.Close();
            fm.quDyn1.SetVariable(QStringLiteral("code_023"), file.GetFieldByName(QStringLiteral("CODE_023")));
            fm.quDyn1.Open();
            Stevci::pokazi(s.vsehBox, ++s.vseh);
            if (fm.quDyn1.IsEmpty()) {
                Stevci::pokazi(s.novihBox, ++s.novih);
                for (const char *c : {"DESC_023", "CODE_023", "STAT_023", "TYPE_023"})
                    fm.quInsert.SetVariable(QLatin1String(c), file.GetFieldByName(QLatin1String(c)));
                // Failed inserts are labelled GRUPE and failed updates GRUPE023, which tells the
                // two apart in the memo. The link tables use one label for both.
                izvediInStej(fm.quInsert, QStringLiteral("GRUPE"), s.napak, memo, goOn, *s.napakBox);
            } else if (starejsa(fm.quDyn1, file)) {
                Stevci::pokazi(s.poprBox, ++s.popr);
                for (const char *c : {"DESC_023", "TYPE_023", "STAT_023"})
                    fm.quUpdate.SetVariable(QLatin1String(c), file.GetFieldByName(QLatin1String(c)));
                // The number is taken from the row just found in this database, so quDyn1 has to
                // stay open until the variable is set.
                fm.quUpdate.SetVariable(QStringLiteral("SIFRA023"),
                                        fm.quDyn1.FieldByName(QStringLiteral("SIFRA023")).AsInteger());
                izvediInStej(fm.quUpdate, QStringLiteral("GRUPE023"), s.napak, memo, goOn, *s.napakBox);
            }
            fm.quDyn1.Close();
            // Handles pending events, so the counters repaint while the loop runs. Other handlers
            // of the window can run at this point too, in the middle of the import.
            QCoreApplication::processEvents();
        }
        file.Close();
    }

    // Readied once and used by both link blocks, so neither may reuse quDyn2 for something else.
    // It runs anew for each link and therefore finds the groups inserted above, which izvediInStej
    // has already committed.
    pripraviStavek(fm, fm.quDyn2, QStringLiteral("select sifra023 from darv.ka023grp where code_023=:code_023"), {"code_023"});

    // Item links.
    {
        Stevci s{fm.edPo011Vseh, fm.edPo011Novih, fm.edPo011Popr, fm.edPo011Nap};
        // quDyn3 finds the item here and is readied again for the services in the next block.
        pripraviStavek(fm, fm.quDyn3, QStringLiteral("select sifra055 from darv.ka055hc0 where code_055=:code_055"),
                       {"code_055"});
        // A link is identified by its pair of numbers in this database, both found by code
        // beforehand. The row also supplies IDPO_011, the key for the update, and DATIPL for the
        // comparison.
        pripraviStavek(fm, fm.quDyn1,
                       QStringLiteral("select p.*,to_char(p.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from darv.po011hc0 p "
                                      "where sifra023=:sifra023 and sifra055=:sifra055"),
                       {}, {"sifra023", "sifra055"});
        pripraviStavek(fm, fm.quInsert,
                       QStringLiteral("insert into darv.po011hc0 (IDPO_011,SIFRA023,SIFRA055,ORDIN011,CARD_011,INF__011,STAT_011,"
                                      "DATUMCRE,USER_CRE) values (darv.getSequence('PO011HC0'),:SIFRA023,:SIFRA055,:ORDIN011,"
                                      ":CARD_011,:INF__011,:STAT_011,sysdate,darv.pckLogParam.getUser)"),
                       {"INF__011", "STAT_011"}, {"SIFRA023", "SIFRA055", "ORDIN011", "CARD_011"});
        pripraviStavek(fm, fm.quUpdate,
                       QStringLiteral("update darv.po011hc0 set ORDIN011=:ORDIN011,CARD_011=:CARD_011,INF__011=:INF__011,"
                                      "STAT_011=:STAT_011 where IDPO_011=:IDPO_011"),
                       {"INF__011", "STAT_011"}, {"ORDIN011", "CARD_011", "IDPO_011"});
        // Binds the fields that insert and update have in common. An empty ORDIN011 or CARD_011
        // becomes NULL and "3" becomes 3; a text that is no integer raises the conversion error,
        // which is not caught here and so ends the import instead of being counted as one failed
        // row.
        const auto vezi = [](TOracleQuery &q, dbf::TXBase &file) {
            nastaviInt(q, QStringLiteral("ORDIN011"), file.GetFieldByName(QStringLiteral("ORDIN011")));
            nastaviInt(q, QStringLiteral("CARD_011"), file.GetFieldByName(QStringLiteral("CARD_011")));
            for (const char *c : {"INF__011", "STAT_011"})
                q.SetVariable(QLatin1String(c), file.GetFieldByName(QLatin1String(c)));
        };
        dbf::TXBase &file = fm.taDBF2;
        for (; goOn && !file.Eof(); file.GotoNext()) {
            const QString code023 = file.GetFieldByName(QStringLiteral("CODE_023"));
            const QString code055 = file.GetFieldByName(QStringLiteral("CODE_055"));
            const qlonglong grupa = najdiSifro(fm.quDyn2, QStringLiteral("code_023"), code023);
            const qlonglong hc = najdiSifro(fm.quDyn3, QStringLiteral("code_055"), code055);
            Stevci::pokazi(s.vsehBox, ++s.vseh);
            // najdiSifro gives 0 when the code is not found, so a link with either end missing
            // cannot be written. Both ends are tested separately below, so one row may give two
            // messages but counts as one error.
            if (grupa == 0 || hc == 0) {
                ++s.napak;
                // Only a link with status "1" shows the error and names the missing code. Others
                // are counted silently, and the box catches up at the next error shown: after two
                // silent ones it jumps straight to 3.
                if (file.GetFieldByName(QStringLiteral("STAT_011")) == u"1") {
                    Stevci::pokazi(s.napakBox, s.napak);
                    if (hc == 0)
                        sporoci(QStringLiteral("NAPAKA : NE OBSTAJA HC ") + code055);
                    if (grupa == 0)
                        sporoci(QStringLiteral("NAPAKA : NE OBSTAJA GRUPA ") + code023);
                }
            } else {
                fm.quDyn1.Close();
                // These are the numbers found in this database, not the SIFRA023 and SIFRA055 of
                // the file.
                fm.quDyn1.SetVariable(QStringLiteral("sifra023"), grupa);
                fm.quDyn1.SetVariable(QStringLiteral("sifra055"), hc);
                fm.quDyn1.Open();
                if (fm.quDyn1.IsEmpty()) {
                    Stevci::pokazi(s.novihBox, ++s.novih);
                    fm.quInsert.SetVariable(QStringLiteral("SIFRA023"), grupa);
                    fm.quInsert.SetVariable(QStringLiteral("SIFRA055"), hc);
                    vezi(fm.quInsert, file);
                    izvediInStej(fm.quInsert, QStringLiteral("PO011HC0"), s.napak, memo, goOn, *s.napakBox);
                } else if (starejsa(fm.quDyn1, file)) {
                    Stevci::pokazi(s.poprBox, ++s.popr);
                    vezi(fm.quUpdate, file);
                    // Taken from the open quDyn1, the row found for this pair; the update goes by
                    // this key alone.
                    fm.quUpdate.SetVariable(QStringLiteral("IDPO_011"),
                                            fm.quDyn1.FieldByName(QStringLiteral("IDPO_011")).AsInteger());
                    izvediInStej(fm.quUpdate, QStringLiteral("PO011HC0"), s.napak, memo, goOn, *s.napakBox);
                }
                fm.quDyn1.Close();
            }
            QCoreApplication::processEvents();
        }
        file.Close();
    }

    // Service links.
    {
        Stevci s{fm.edPo023Vseh, fm.edPo023Novih, fm.edPo023Popr, fm.edPo023Nap};
        pripraviStavek(fm, fm.quDyn3, QStringLiteral("select sifra011 from darv.ka011nhc where code_011=:code_011"),
                       {"code_011"});
        pripraviStavek(fm, fm.quDyn1,
                       QStringLiteral("select p.*,to_char(p.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from darv.po023grp p "
                                      "where sifra023=:sifra023 and sifra011=:sifra011"),
                       {}, {"sifra023", "sifra011"});
        // Unlike the groups and item links, a service link keeps the creator named in the file:
        // USER_CRE is bound from the row instead of being asked of darv.pckLogParam.
        pripraviStavek(fm, fm.quInsert,
                       QStringLiteral("insert into darv.po023grp (IDPO_023,SIFRA023,SIFRA011,STAT_023,USER_CRE,DATUMCRE) "
                                      "values (darv.getSequence('PO023GRP'),:SIFRA023,:SIFRA011,:STAT_023,:USER_CRE,sysdate)"),
                       {"STAT_023", "USER_CRE"}, {"SIFRA023", "SIFRA011"});
        // Apart from its two ends the link carries only a status to bring over, so an update
        // changes nothing else.
        pripraviStavek(fm, fm.quUpdate, QStringLiteral("update darv.po023grp set STAT_023=:STAT_023 where IDPO_023=:IDPO_023"),
                       {"STAT_023"}, {"IDPO_023"});
        dbf::TXBase &file = fm.taDBF3;
        for (; goOn && !file.Eof(); file.GotoNext()) {
            const QString code023 = file.GetFieldByName(QStringLiteral("CODE_023"));
            const QString code011 = file.GetFieldByName(QStringLiteral("CODE_011"));
            const qlonglong grupa = najdiSifro(fm.quDyn2, QStringLiteral("code_023"), code023);
            const qlonglong storitev = najdiSifro(fm.quDyn3, QStringLiteral("code_011"), code011);
            Stevci::pokazi(s.vsehBox, ++s.vseh);
            if (grupa == 0 || storitev == 0) {
                // The count is shown and the missing codes named whatever the status of the link,
                // in contrast to the item links above.
                Stevci::pokazi(s.napakBox, ++s.napak);
                if (storitev == 0)
                    sporoci(QStringLiteral("NAPAKA : NE OBSTAJA STORITEV ") + code011);
                if (grupa == 0)
                    sporoci(QStringLiteral("NAPAKA : NE OBSTAJA GRUPA ") + code023);
            } else {
                fm.quDyn1.Close();
                fm.quDyn1.SetVariable(QStringLiteral("sifra023"), grupa);
                fm.quDyn1.SetVariable(QStringLiteral("sifra011"), storitev);
                fm.quDyn1.Open();
                if (fm.quDyn1.IsEmpty()) {
                    Stevci::pokazi(s.novihBox, ++s.novih);
                    fm.quInsert.SetVariable(QStringLiteral("SIFRA023"), grupa);
                    fm.quInsert.SetVariable(QStringLiteral("SIFRA011"), storitev);
                    for (const char *c : {"STAT_023", "USER_CRE"})
                        fm.quInsert.SetVariable(QLatin1String(c), file.GetFieldByName(QLatin1String(c)));
                    izvediInStej(fm.quInsert, QStringLiteral("PO023GRP"), s.napak, memo, goOn, *s.napakBox);
                } else if (starejsa(fm.quDyn1, file)) {
                    Stevci::pokazi(s.poprBox, ++s.popr);
                    fm.quUpdate.SetVariable(QStringLiteral("STAT_023"), file.GetFieldByName(QStringLiteral("STAT_023")));
                    fm.quUpdate.SetVariable(QStringLiteral("IDPO_023"),
                                            fm.quDyn1.FieldByName(QStringLiteral("IDPO_023")).AsInteger());
                    izvediInStej(fm.quUpdate, QStringLiteral("PO023GRP"), s.napak, memo, goOn, *s.napakBox);
                }
                fm.quDyn1.Close();
            }
            QCoreApplication::processEvents();
        }
        file.Close();
    }

    // Noted before the summary is built, so it tells whether the import itself left lines in the
    // memo, which is where izvediInStej puts the database errors.
    const bool lines = !memo.Lines().isEmpty();
    const QString summary = povzetek(fm);
    fm.osOracle.Commit();
    koncajUvoz(fm, memo, lines, summary,
               {QStringLiteral("napGrupe023.txt"), QStringLiteral(" REFRESH GRUPE023 : "),
                QStringLiteral("KONEC osveževanja GRUP !"), true, false});
}

// Creates the export and import pages with their menu entries and stores the widgets in fm, where
// the export, the import and povzetek look for them; it must run before any of these. The handlers
// capture fm by reference and have it as their context object, so Qt drops the connections when
// the window is destroyed.
void zgradiStraniGrup023(TfmRFS &fm)
{
    // The export page.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabPripr023"));
    auto *v = new QVBoxLayout(page);
    auto *label = new QLabel(QStringLiteral("NASTAVITVE so v datoteki : XG_023.STR"), page);
    label->setObjectName(QStringLiteral("lbGrupInit023"));
    v->addWidget(label);
    fm.meGrupInit023 = new TMemo(page);
    fm.meGrupInit023->setObjectName(QStringLiteral("meGrupInit023"));
    v->addWidget(fm.meGrupInit023);
    auto *h = new QHBoxLayout;
    fm.btPripravi023 = new QPushButton(QStringLiteral("Pripravi"), page);
    fm.btPripravi023->setObjectName(QStringLiteral("btPripravi023"));
    fm.btShrInit023 = new QPushButton(QStringLiteral("Shrani inicializacijo"), page);
    fm.btShrInit023->setObjectName(QStringLiteral("btShrInit023"));
    h->addWidget(fm.btPripravi023);
    h->addWidget(fm.btShrInit023);
    h->addStretch();
    v->addLayout(h);
    fm.tabPripr023 = page;
    fm.pcRFS->addTab(page, QString());

    fm.mmpriprGrupe0231 = fm.mmPriprava->addAction(QStringLiteral("Grupe 023"));
    fm.mmpriprGrupe0231->setObjectName(QStringLiteral("mmpriprGrupe0231"));
    // The memo is loaded each time the menu entry is chosen, from the save folder current at that
    // moment. showPage stands outside the guarded call, so opening the page is not part of what is
    // guarded.
    QObject::connect(fm.mmpriprGrupe0231, &QAction::triggered, &fm, [&fm] {
        runGuarded([&fm] { naloziMemo(*fm.meGrupInit023, rfsPath(fm.currSaveDir, imeSeznama())); });
        fm.showPage(fm.tabPripr023);
    });
    QObject::connect(fm.btPripravi023, &QPushButton::clicked, &fm,
                     [&fm] { runGuarded([&fm] { pripraviGrupe023(fm); }); });
    QObject::connect(fm.btShrInit023, &QPushButton::clicked, &fm, [&fm] {
        runGuarded([&fm] { shraniMemo(*fm.meGrupInit023, rfsPath(fm.currSaveDir, imeSeznama())); });
    });

    // The import page.
    page = new QWidget;
    page->setObjectName(QStringLiteral("TabOsvezi023"));
    fm.TabOsvezi023 = page;
    fm.ed023Vseh = stevec(page, "ed023Vseh");
    fm.ed023Novih = stevec(page, "ed023Novih");
    fm.ed023Popr = stevec(page, "ed023Popr");
    fm.ed023Nap = stevec(page, "ed023Nap");
    fm.edPo011Vseh = stevec(page, "edPo011Vseh");
    fm.edPo011Novih = stevec(page, "edPo011Novih");
    fm.edPo011Popr = stevec(page, "edPo011Popr");
    fm.edPo011Nap = stevec(page, "edPo011Nap");
    fm.edPo023Vseh = stevec(page, "edPo023Vseh");
    fm.edPo023Novih = stevec(page, "edPo023Novih");
    fm.edPo023Popr = stevec(page, "edPo023Popr");
    fm.edPo023Nap = stevec(page, "edPo023Nap");
    fm.btOsvezi023 = new QPushButton(QStringLiteral("Osveži"), page);
    fm.btOsvezi023->setObjectName(QStringLiteral("btOsvezi023"));
    // The four boxes of a table go in the order total, new, changed, errors. They must exist by
    // now, as the pointers are copied into the lists here.
    postaviStranUvoza(fm, page, QStringLiteral("Osveževanje grup 023 :"),
                      {{QStringLiteral("KA023GRP"), {fm.ed023Vseh, fm.ed023Novih, fm.ed023Popr, fm.ed023Nap}},
                       {QStringLiteral("PO011HC0"), {fm.edPo011Vseh, fm.edPo011Novih, fm.edPo011Popr, fm.edPo011Nap}},
                       {QStringLiteral("PO023GRP"), {fm.edPo023Vseh, fm.edPo023Novih, fm.edPo023Popr, fm.edPo023Nap}}},
                      fm.btOsvezi023);

    fm.mmGrupe023 = fm.mmOsvezevanje->addAction(QStringLiteral("Grupe 023"));
    fm.mmGrupe023->setObjectName(QStringLiteral("mmGrupe023"));
    QObject::connect(fm.mmGrupe023, &QAction::triggered, &fm, [&fm] { fm.showPage(fm.TabOsvezi023); });
    QObject::connect(fm.btOsvezi023, &QPushButton::clicked, &fm, [&fm] {
        runGuarded([&fm] {
            // Called ahead of the import because its statements take the user from
            // darv.pckLogParam. osveziGrupe023 does not do this itself, so another caller has to
            // see to it.
            fm.initLogParam();
            osveziGrupe023(fm, *fm.meDyn);
        });
    });
}

} // namespace tavo::refresh
