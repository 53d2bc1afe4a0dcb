/*
 * Imports groups, activities, their items and the links between them from ten DBF files into the
 * Oracle tables, then deletes database links that the files no longer hold. A static table of
 * descriptions drives the work: each entry names its file, look-ups, columns, update rule and
 * counter boxes, and one generic pass builds its SQL from that. The passes run in the order of
 * that table, because link rows find their parents by code among rows imported earlier. One import
 * object carries the error mark and the continue flag through all passes. The counter boxes double
 * as storage: the closing summary is read back from their texts, so the page must be built before
 * an import runs.
 */
#include "refresh/groups/osvezigrupe.h"

#include "common/dialoghooks.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "platform/formats.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/exports/exportfixed.h"
#include "refresh/groups/grupe.h"
#include "refresh/frame/mainwindow.h"
#include "refresh/frame/result.h"
#include "refresh/frame/rfsui.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavo::refresh {

namespace {

using Strani = TOsvezevanjeGrupStrani;

// How a statement column takes its value.
enum class Tip {
    Besedilo,   // the file field's text
    Celo,       // nastaviInt
    Decimalno,  // nastaviFloat
    Datum,      // DATUMIPL through to_date
    Dolgo,      // the long-text store under "INFO" + 3 digits + the row's code
    Zaporedje,  // the table's next id
    Stars,      // the id a parent look-up found
    Nic,        // always NULL
};

// One column of an insert, and of the update that may be derived from it. The name serves as the
// database column, the SQL variable and the file field alike, so the three must be spelled the
// same.
struct Stolpec
{
    const char *ime;
    Tip tip;
};

// The two department look-ups differ in one condition: OddelekAktiven accepts only a department
// with stat_031='1', Oddelek accepts any row with the code.
enum class Iskanje { Grupa, Aktivnost, OddelekAktiven, Oddelek, HC, Storitev };

// A parent of a file row: what is looked up, by which field, the message of a
// missing one and the column its id goes to.
struct Stars
{
    // The file field and the target column need not match the look-up's own names: PO055SHC
    // resolves both CODE_055 and CODEN055 through the HC look-up, and stores the second id in
    // SIFNA055.
    Iskanje kaj;
    const char *polje;
    const char *sporocilo;
    const char *stolpec;
};

// Decides whether a row that already exists is overwritten; posodobi evaluates it. A missing row
// is inserted whatever the rule.
enum class Pravilo { Novejsi, Vedno, Nikoli, Razlicen, RazlicenAliUporabnik };

// Everything one pass needs to know about a table. Adding a table means adding an entry to
// tabele(), four counter boxes and their object names in zgradiStraniOsvezevanjaGrup.
struct Tabela
{
    // Also the argument of darv.getSequence when the table draws new ids, so its upper case
    // reaches the database as written here.
    const char *ime;     // KA061GRP
    const char *oznaka;  // the label of failures
    dbf::TXBase TRfsContext::*datoteka;
    const char *prozilec;  // empty: none to switch
    // A rule that compares dates needs the column alias DATIPL from this query, as text in the
    // form DD.MM.YYYY HH24:MI:SS. Only PO061GRP does without it, since its rule never looks at
    // dates.
    const char *lastna;    // the own-row look-up
    // Variables of the own-row look-up: a CODE_ name is the file field of that
    // name, any other the id of the parent whose column it is.
    QStringList lastnaVezave;
    // At most two: Uvoz holds two parent queries and picks them by the position in this list.
    QList<Stars> starsi;
    Pravilo pravilo;
    QList<Stolpec> vstavi;
    // Each name must also stand in vstavi, because its type is looked up there and an unknown name
    // throws. An empty list goes with Pravilo::Nikoli: no update statement is prepared then, and
    // none may be run.
    QStringList popravi;  // empty: never updated
    const char *kljuc;    // the id column
    // Pointers to members rather than to boxes, because this table is static while the boxes
    // belong to a window. prehod also compares vseh to recognise the groups and the activities.
    QLineEdit *Strani::*vseh, *Strani::*novih, *Strani::*popr, *Strani::*napak;
    const char *vrstica;  // its name in the summary
};

// The file's date stays text up to the database, so DATUMIPL is declared and bound as a string and
// the conversion happens inside the statement.
const QString kToDate = QStringLiteral("to_date(:DATUMIPL,'DD.MM.YYYY HH24:MI:SS')");

// Keeps the order of the names. It matters only for the text of the insert, whose column and value
// lists are built from the same list.
QList<Stolpec> stolpci(Tip tip, std::initializer_list<const char *> names)
{
    QList<Stolpec> out;
    for (const char *n : names)
        out.append({n, tip});
    return out;
}

QList<Stolpec> besedila(std::initializer_list<const char *> names) { return stolpci(Tip::Besedilo, names); }
QList<Stolpec> cela(std::initializer_list<const char *> names) { return stolpci(Tip::Celo, names); }
QList<Stolpec> decimalna(std::initializer_list<const char *> names) { return stolpci(Tip::Decimalno, names); }
QList<Stolpec> en(const char *name, Tip tip) { return {{name, tip}}; }

// Derives the update list from the insert list by leaving out keys. For the groups, ten insert
// columns without SIFRA061 leave nine to update. A name in without that is no column is passed
// over silently.
QStringList imena(const QList<Stolpec> &columns, std::initializer_list<const char *> without)
{
    QStringList out;
    for (const Stolpec &c : columns)
        if (std::find_if(without.begin(), without.end(), [&](const char *w) { return qstrcmp(w, c.ime) == 0; })
            == without.end())
            out << QString::fromLatin1(c.ime);
    return out;
}

// Built once and never changed, so pointers and references into it stay valid for the whole run.
// The order is a dependency order: groups and activities come before PO061GRP, and KA055HC0 before
// the tables that look up an HC.
const QList<Tabela> &tabele()
{
    static const QList<Tabela> all = [] {
        const auto datum = en("DATUMIPL", Tip::Datum);
        const auto user = besedila({"USER_IPL"});
        const Stars grupa{Iskanje::Grupa, "CODE_061", "Ni grupe ", "SIFRA061"};
        QList<Tabela> t;

        const auto grp = en("SIFRA061", Tip::Zaporedje) + besedila({"DESC_061", "LEVEL231", "CODE_061", "EMPTY061"})
                         + datum + user + besedila({"TYPE_061", "STAT_061"}) + cela({"SIFRA038"});
        // Several rows may share a code. The descending order on the status puts one of them
        // first, and that first row is the one compared and updated.
        t.append({"KA061GRP", "GRUPE", &TRfsContext::taDBF, "BTKA061GRP",
                  "select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from darv.ka061grp grp "
                  "where code_061=:code_061 order by stat_061 desc",
                  {"CODE_061"}, {}, Pravilo::Novejsi, grp, imena(grp, {"SIFRA061"}), "SIFRA061",
                  &Strani::edGrupeVseh, &Strani::edGrupeNovih, &Strani::edGrupePopr, &Strani::edGrupeNap,
                  "GRUPE      "});

        // SIFRA031 comes from the department look-up and is not left out of the update list below,
        // so updating an activity also moves it to the department named in the file.
        const auto akt = en("SIFRA060", Tip::Zaporedje)
                         + besedila({"TIP__060", "SIFR1061", "OPIS_060", "TIPIZ060", "DOD__060", "IZVID060"})
                         + cela({"TRAJ_060"}) + besedila({"SOCT_060", "CASE_060", "CODE_060", "SSIF_NE4"}) + datum
                         + user + besedila({"PREV_060"}) + en("SIFRA031", Tip::Stars)
                         + besedila({"EXSTC060", "STAT_060"})
                         + cela({"TR_TP060", "TR_PA060", "TRTPR060", "TRTEX060", "TRTAD060", "TEZ__060"})
                         + besedila({"TTER_060"}) + en("INFO_060", Tip::Dolgo) + besedila({"SIFR2060"});
        t.append({"KA060AK0", "AKTIVNOSTI", &TRfsContext::taDBF1, "BTKA060AK0",
                  "select akt.*,to_char(akt.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from darv.ka060ak0 akt "
                  "where code_060=:code_060 order by stat_060 desc",
                  {"CODE_060"}, {{Iskanje::OddelekAktiven, "CODE_031", "Ni oddelka ", "SIFRA031"}},
                  Pravilo::Novejsi, akt, imena(akt, {"SIFRA060", "CODE_060"}), "SIFRA060", &Strani::edAktVseh,
                  &Strani::edAktNovih, &Strani::edAktPopr, &Strani::edAktNap, "AKTIVNOSTI "});

        // A pure link with nothing worth updating: when the pair of ids exists the row is left
        // alone, otherwise it is inserted with a new IDPO_061. It is also the one table here for
        // which no trigger is switched.
        t.append({"PO061GRP", "PO061GRP", &TRfsContext::taDBF2, "",
                  "select * from darv.po061grp where sifra061=:sifra061 and sifra060=:sifra060",
                  {"SIFRA061", "SIFRA060"},
                  {{Iskanje::Aktivnost, "CODE_060", "Ni aktivnosti ", "SIFRA060"}, grupa}, Pravilo::Nikoli,
                  en("SIFRA061", Tip::Stars) + en("SIFRA060", Tip::Stars) + datum + user
                      + en("IDPO_061", Tip::Zaporedje),
                  {}, "IDPO_061", &Strani::ed061Vseh, &Strani::ed061Novih, &Strani::ed061Popr, &Strani::ed061Nap,
                  "PO061GRP "});

        const auto spg = en("SIFRA061", Tip::Stars) + en("SIFRA031", Tip::Stars)
                         + besedila({"ORDR_061", "PERF_061", "LABG_061"}) + en("IDPO_061", Tip::Zaporedje) + datum
                         + user;
        t.append({"PO061SPG", "PO061SPG", &TRfsContext::taDBF3, "BTPO061SPG",
                  "select spg.*,to_char(spg.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from darv.po061spg spg "
                  "where sifra061=:sifra061 and sifra031=:sifra031",
                  {"SIFRA061", "SIFRA031"}, {{Iskanje::Oddelek, "CODE_031", "Ni oddelka ", "SIFRA031"}, grupa},
                  Pravilo::Novejsi, spg, imena(spg, {"SIFRA061", "SIFRA031", "IDPO_061"}), "IDPO_061",
                  &Strani::ed061SVseh, &Strani::ed061SNovih, &Strani::ed061SPopr, &Strani::ed061SNap, "PO061SPG "});

        const auto hc = en("SIFRA055", Tip::Zaporedje) + besedila({"KONC_055", "STRU_055"}) + datum + user
                        + besedila({"SIFRA000", "TYPE_055", "VALID055", "DESC_055", "STAT_055", "CODE_055"})
                        + en("INFO_055", Tip::Dolgo) + besedila({"CRIT_055", "COTX_055", "COTXD055"})
                        + cela({"COTXL055"});
        // The only table overwritten whenever its row exists, whatever the dates say. It must stay
        // ahead of PO065HC0, PO055SHC, KA055LAB and KA062NHH, whose rows resolve CODE_055 against
        // it.
        t.append({"KA055HC0", "KA055HC0", &TRfsContext::taDBF6, "BTKA055HC0",
                  "select hc.*,to_char(hc.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from darv.ka055hc0 hc "
                  "where code_055=:code_055 order by stat_055 desc",
                  {"CODE_055"}, {}, Pravilo::Vedno, hc, imena(hc, {"SIFRA055"}), "SIFRA055", &Strani::ed055KVseh,
                  &Strani::ed055KNovih, &Strani::ed055KPopr, &Strani::ed055KNap, "HC-ji      \t"});

        const auto p065 = en("SIFRA055", Tip::Stars) + datum + user + en("SIFRA061", Tip::Stars)
                          + besedila({"ORDIN065", "CARD_065"}) + en("IDPO_065", Tip::Zaporedje);
        t.append({"PO065HC0", "PO065HC0", &TRfsContext::taDBF4, "BTPO065HC0",
                  "select p.*,to_char(p.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from darv.po065hc0 p "
                  "where sifra061=:sifra061 and sifra055=:sifra055",
                  {"SIFRA061", "SIFRA055"}, {{Iskanje::HC, "CODE_055", "Ni HC-ja ", "SIFRA055"}, grupa},
                  Pravilo::Novejsi, p065, {"DATUMIPL", "USER_IPL", "ORDIN065", "CARD_065"}, "IDPO_065",
                  &Strani::ed065Vseh, &Strani::ed065Novih, &Strani::ed065Popr, &Strani::ed065Nap, "PO065HC0 "});

        const auto shc = en("SIFNA055", Tip::Stars) + en("SIFRA055", Tip::Stars) + datum + user
                         + besedila({"ORDIN055", "CARD_055"}) + en("IDPO_055", Tip::Zaporedje);
        // Links one HC to another, so both ends go through the same look-up and both must exist. A
        // row lacking both reports two messages but counts as one error.
        t.append({"PO055SHC", "PO055SHC", &TRfsContext::taDBF5, "BT055SHC",
                  "select p.*,to_char(p.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from darv.po055shc p "
                  "where sifra055=:sifra055 and sifna055=:sifna055",
                  {"SIFRA055", "SIFNA055"},
                  {{Iskanje::HC, "CODE_055", "Ni HC-ja ", "SIFRA055"}, {Iskanje::HC, "CODEN055", "Ni HC-ja ", "SIFNA055"}},
                  Pravilo::Novejsi, shc, {"DATUMIPL", "USER_IPL", "ORDIN055", "CARD_055"}, "IDPO_055",
                  &Strani::ed055SVseh, &Strani::ed055SNovih, &Strani::ed055SPopr, &Strani::ed055SNap, "PO055SHC "});

        const auto nhc = en("SIFRA060", Tip::Stars) + en("SIFRA011", Tip::Stars) + cela({"KOL1_062"})
                         + besedila({"STAT_062"}) + datum + user + en("SIFRA062", Tip::Zaporedje)
                         + besedila({"OBV__110", "DAY__231", "TYPE_231", "TYPES231"});
        const Stars storitev{Iskanje::Storitev, "CODE_011", "Ni storitve ", "SIFRA011"};
        // Services are looked up in ka011nhc, which no pass here fills; a service unknown to the
        // database therefore makes the row an error.
        t.append({"KA062NHC", "KA062NHC", &TRfsContext::taDBF7, "BTKA062NHC",
                  "select n.*,to_char(n.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from darv.ka062nhc n "
                  "where sifra060=:sifra060 and sifra011=:sifra011",
                  {"SIFRA060", "SIFRA011"}, {{Iskanje::Aktivnost, "CODE_060", "Ni aktivnosti ", "SIFRA060"}, storitev},
                  Pravilo::Novejsi, nhc,
                  {"KOL1_062", "STAT_062", "DATUMIPL", "USER_IPL", "OBV__110", "DAY__231", "TYPE_231", "TYPES231"},
                  "SIFRA062", &Strani::ed062Vseh, &Strani::ed062Novih, &Strani::ed062Popr, &Strani::ed062Nap,
                  "KA062NHC "});

        // No column takes a sequence value: SIFRA055 is both the parent's id and the key, so the
        // own-row look-up needs nothing else. SIFRA069 is bound as NULL and stays in the update
        // list, so an update clears it as well.
        const auto lab = besedila({"IZVID055", "SSIF_GP1", "REF__055"})
                         + decimalna({"REFMI055", "REFMA055", "VRMIN055", "VRMAX055"}) + besedila({"VRED_055"})
                         + decimalna({"TOL__055", "OPOZ_055"}) + besedila({"PREV_055", "STIZP055"})
                         + cela({"STDEC055"}) + en("SIFRA055", Tip::Stars) + besedila({"RESUL055"})
                         + decimalna({"SIFRA", "INSTR", "INSTRU", "LAB", "ULAB", "TIP_IZPIS", "SK_IZPIS"})
                         + besedila({"RSIFRA"})
                         + decimalna({"PIKE", "RED", "VKLOP", "RMIMO055", "RMAMO055", "RMIZE055", "RMAZE055"})
                         + en("SIFRA069", Tip::Nic) + datum + user;
        // Any difference of the dates overwrites, so a file older than the database wins too,
        // unlike under Novejsi.
        t.append({"KA055LAB", "KA055LAB", &TRfsContext::taDBF8, "BTKA055LAB",
                  "select l.*,to_char(l.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from darv.ka055lab l "
                  "where sifra055=:sifra055",
                  {"SIFRA055"}, {{Iskanje::HC, "CODE_055", "Ni HCja ", "SIFRA055"}}, Pravilo::Razlicen, lab,
                  imena(lab, {"SIFRA055"}), "SIFRA055", &Strani::edLabVseh, &Strani::edLabNovih,
                  &Strani::edLabPopr, &Strani::edLabNap, "KA055LAB "});

        const auto nhh = en("SIFRA055", Tip::Stars) + en("SIFRA011", Tip::Stars) + en("SIFRA062", Tip::Zaporedje)
                         + decimalna({"KOL1_062"}) + besedila({"STAT_062"}) + datum + user;
        t.append({"KA062NHH", "KA062NHH", &TRfsContext::taDBF9, "BTKA062NHH",
                  "select n.*,to_char(n.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from darv.ka062nhh n "
                  "where sifra055=:sifra055 and sifra011=:sifra011",
                  {"SIFRA055", "SIFRA011"}, {{Iskanje::HC, "CODE_055", "Ni HCja ", "SIFRA055"}, storitev},
                  Pravilo::RazlicenAliUporabnik, nhh, {"KOL1_062", "STAT_062", "DATUMIPL", "USER_IPL"}, "SIFRA062",
                  &Strani::edNhhVseh, &Strani::edNhhNovih, &Strani::edNhhPopr, &Strani::edNhhNap, "KA062NHH "});
        return t;
    }();
    return all;
}

// The tables in the order of the page and the summary: the items come
// before the group-department links there.
QList<const Tabela *> poStrani()
{
    QList<const Tabela *> out;
    for (const Tabela &t : tabele())
        out << &t;
    // Positions 3 and 4 are PO061SPG and KA055HC0. The numbers are tied to the order in tabele():
    // an entry inserted before them needs this swap adjusted.
    out.swapItemsAt(3, 4);
    return out;
}

// Each query returns the id as its single column, which prehod reads by position 0, and its
// variable must be the one spremenljivkaStarsa gives for the same kind.
QString poizvedbaStarsa(Iskanje kaj)
{
    switch (kaj) {
    case Iskanje::Grupa:
        return QStringLiteral("select sifra061 from darv.ka061grp where code_061=:code_061");
    case Iskanje::Aktivnost:
        return QStringLiteral("select sifra060 from darv.ka060ak0 where code_060=:code_060");
    case Iskanje::OddelekAktiven:
        return QStringLiteral("select sifra031 from darv.kr031org where code_031=:code_031 and stat_031='1'");
    case Iskanje::Oddelek:
        return QStringLiteral("select sifra031 from darv.kr031org where code_031=:code_031");
    case Iskanje::HC:
        return QStringLiteral("select sifra055 from darv.ka055hc0 where code_055=:code_055");
    case Iskanje::Storitev:
        return QStringLiteral("select sifra011 from darv.ka011nhc where code_011=:code_011");
    }
    return {};
}

// The variable of a parent look-up: the code column of the parent's table.
QString spremenljivkaStarsa(Iskanje kaj)
{
    switch (kaj) {
    case Iskanje::Grupa:
        return QStringLiteral("code_061");
    case Iskanje::Aktivnost:
        return QStringLiteral("code_060");
    case Iskanje::OddelekAktiven:
    case Iskanje::Oddelek:
        return QStringLiteral("code_031");
    case Iskanje::HC:
        return QStringLiteral("code_055");
    case Iskanje::Storitev:
        return QStringLiteral("code_011");
    }
    return {};
}

// The table's name as its statements write it.
QString imeVStavku(const Tabela &t)
{
    const QString name = QString::fromLatin1(t.ime);
    // To Oracle an unquoted name is the same in either case; only the text of the statement
    // differs.
    return name == u"KA062NHH" ? QStringLiteral("ka062NHH") : name.toLower();
}

// For KA061GRP this gives darv.getSequence('KA061GRP') for SIFRA061, the to_date expression for
// DATUMIPL and :DESC_061 for DESC_061. Inserts and updates share it, so a sequence column must
// never be in an update list: the row would get a new id.
QString vrednostVStavku(const Tabela &t, const Stolpec &c)
{
    if (c.tip == Tip::Zaporedje)
        return QStringLiteral("darv.getSequence('") + QString::fromLatin1(t.ime) + QStringLiteral("')");
    if (c.tip == Tip::Datum)
        return kToDate;
    return u':' + QString::fromLatin1(c.ime);
}

// Dates and long texts fall to the default and travel as strings. Sequence columns have no
// variable, and pripraviStavek skips them before asking for a type.
ora::TOracleType tipSpremenljivke(Tip tip)
{
    switch (tip) {
    case Tip::Celo:
    case Tip::Stars:
    case Tip::Nic:
        return ora::otInteger;
    case Tip::Decimalno:
        return ora::otFloat;
    default:
        return ora::otString;
    }
}

// The match is exact, case included. The exception points to a mistake in tabele(), not to bad
// input, since column names never come from the file.
const Stolpec &stolpec(const Tabela &t, const QString &name)
{
    for (const Stolpec &c : t.vstavi)
        if (name == QLatin1String(c.ime))
            return c;
    throw std::logic_error("unknown column");
}

// A date text of the exchange or the database form, or an empty one.
bool znanDatum(const QString &text)
{
    // Accepts 05.03.2021 and 20210305, each with or without a time such as 14:30:00. Only the
    // shape is tested: 99.99.2021 passes as well.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{2}\\.\\d{2}\\.\\d{4}|\\d{8})( \\d{2}:\\d{2}:\\d{2})?$"));
    const QString t = text.trimmed();
    return t.isEmpty() || form.match(t).hasMatch();
}

// Switches a table's trigger off for a pass and on again however the pass ends.
class Prozilec
{
public:
    // ALTER TRIGGER is DDL, so Oracle commits the session's open work when it runs, and the
    // trigger is off for other sessions too until the pass ends. A database error is shown by
    // izvediStavek and does not stop the pass.
    Prozilec(TfmRFS &fm, const QString &name) : m_fm(fm), m_name(name)
    {
        if (!m_name.isEmpty())
            izvediStavek(m_fm, stavek(QStringLiteral(" DISABLE")));
    }
    ~Prozilec()
    {
        if (m_name.isEmpty())
            return;
        try {
            izvediStavek(m_fm, stavek(QStringLiteral(" ENABLE")));
        } catch (...) {
            // izvediStavek shows a database error itself; nothing else may
            // leave a destructor that can run while an error unwinds.
        }
    }
    // A copy would switch the trigger on again when it died, while the pass of the original was
    // still running.
    Prozilec(const Prozilec &) = delete;
    Prozilec &operator=(const Prozilec &) = delete;

private:
    QString stavek(const QString &action) const
    {
        return m_fm.zamenjave(QStringLiteral("ALTER TRIGGER DARV.") + m_name + action, QStringLiteral("SQL"));
    }
    TfmRFS &m_fm;
    QString m_name;
};

// One run of the import over all tables. The same object must serve every pass, since its two
// public members collect the outcome and are read after the last one.
class Uvoz
{
public:
    Uvoz(TfmRFS &fm, TMemo &memo) : m_fm(fm), m_memo(memo) {}

    void prehod(const Tabela &t);

    // Starts as "N" and turns to "D" at the first missing parent or failed statement; no later
    // pass sets it back.
    QString napaka = QStringLiteral("N");
    // Handed to izvediInStej with each statement. Once false it ends the row loop, and the loops
    // of later tables do not start; those passes still prepare their statements, switch their
    // trigger and close their file.
    bool nadaljuj = true;

private:
    // Variables of the previous table are dropped first, since the same query object serves one
    // table after another. With an empty name nothing is declared and the caller adds its own, as
    // prehod does for the own-row look-up.
    void pripravi(ora::TOracleQuery &ds, const QString &sql, const QString &variable, ora::TOracleType type)
    {
        ds.SetSession(&m_fm.osOracle);
        ds.Close();
        ds.DeleteVariables();
        ds.SetSQL(sql);
        if (!variable.isEmpty())
            ds.DeclareVariable(variable, type);
    }
    // Declares the variables of exactly the given columns. A sequence value is computed inside the
    // SQL text, so declaring its column would name a variable the statement does not contain.
    void pripraviStavek(ora::TOracleQuery &q, const Tabela &t, const QString &sql, const QStringList &columns)
    {
        q.Close();
        q.DeleteVariables();
        q.SetSQL(m_fm.zamenjave(sql, QStringLiteral("SQL")));
        for (const QString &c : columns) {
            const Stolpec &s = stolpec(t, c);
            if (s.tip != Tip::Zaporedje)
                q.DeclareVariable(c, tipSpremenljivke(s.tip));
        }
    }
    void vezi(ora::TOracleQuery &q, const Tabela &t, const QStringList &columns, dbf::TXBase &file,
              const QHash<QString, QVariant> &ids);
    static void pokazi(QLineEdit *box, int value) { box->setText(QString::number(value)); }
    static bool posodobi(const Tabela &t, ora::TOracleQuery &own, dbf::TXBase &file);

    TfmRFS &m_fm;
    TMemo &m_memo;
    // The look-ups of a file row's own row and of its parents, prepared once
    // per table: reopening one of the window's datasets would prepare its
    // text anew for every row.
    ora::TOracleQuery m_lastna, m_stars[2];
};

// Fills the variables declared by pripraviStavek, so both must get the same column list. A
// parent's id comes from ids, keyed by the target column, not by the file field.
void Uvoz::vezi(ora::TOracleQuery &q, const Tabela &t, const QStringList &columns, dbf::TXBase &file,
                const QHash<QString, QVariant> &ids)
{
    for (const QString &c : columns) {
        const Stolpec &s = stolpec(t, c);
        switch (s.tip) {
        case Tip::Besedilo:
        case Tip::Datum:
            q.SetVariable(c, file.GetFieldByName(c));
            break;
        case Tip::Celo:
            nastaviInt(q, c, file.GetFieldByName(c));
            break;
        case Tip::Decimalno:
            nastaviFloat(q, c, file.GetFieldByName(c));
            break;
        case Tip::Dolgo: {
            // The key of the long-text store is made from the column's own digits: INFO_060 gives
            // 060, hence INFO060 followed by the row's CODE_060. The text in the field itself is
            // passed along as the second argument.
            const QString digits = c.right(3);
            q.SetVariable(c, m_fm.PreberiLongText(QStringLiteral("INFO") + digits
                                                      + file.GetFieldByName(QStringLiteral("CODE_") + digits),
                                                  file.GetFieldByName(c)));
            break;
        }
        case Tip::Stars:
            q.SetVariable(c, ids.value(c));
            break;
        case Tip::Nic:
            q.SetVariable(c, QVariant());
            break;
        case Tip::Zaporedje:
            break;
        }
    }
}

// Called only when the own-row look-up found a row, which must still be open because its date and
// user are read here.
bool Uvoz::posodobi(const Tabela &t, ora::TOracleQuery &ds, dbf::TXBase &file)
{
    const QString fileDate = file.GetFieldByName(QStringLiteral("DATUMIPL"));
    // Evaluated only by the rules that compare dates. Reading DATIPL up front would ask PO061GRP's
    // look-up for a column it does not select.
    const auto kljuci = [&] {
        return std::pair{datumZaPrimerjavo(fileDate), datumZaPrimerjavo(ds.FieldAsString(QStringLiteral("DATIPL")))};
    };
    switch (t.pravilo) {
    case Pravilo::Vedno:
        return true;
    case Pravilo::Nikoli:
        return false;
    case Pravilo::Novejsi: {
        // A date in neither form has no place among the dates: never newer.
        if (!znanDatum(fileDate))
            return false;
        const auto [f, d] = kljuci();
        // Strictly newer: with equal dates the row is left alone, so importing the same file twice
        // changes nothing under this rule.
        return f > d;
    }
    case Pravilo::Razlicen: {
        const auto [f, d] = kljuci();
        return f != d;
    }
    // A changed user counts as a difference even when the dates agree, so such a row is
    // overwritten although neither side is newer.
    case Pravilo::RazlicenAliUporabnik: {
        const auto [f, d] = kljuci();
        return f != d
               || file.GetFieldByName(QStringLiteral("USER_IPL"))
                      != ds.FieldAsString(QStringLiteral("USER_IPL"));
    }
    }
    return false;
}

// Takes one file through its table: resolve the parents, look for the own row, then insert, update
// or leave it. The statements are prepared once and only rebound per row, so fm.quInsert and
// fm.quUpdate must not be used for anything else during the pass.
void Uvoz::prehod(const Tabela &t)
{
    TfmRFS &fm = m_fm;
    QLineEdit *vsehBox = fm.*t.vseh, *novihBox = fm.*t.novih, *poprBox = fm.*t.popr, *napakBox = fm.*t.napak;
    const QString SQL = QStringLiteral("SQL");

    // 1. The look-ups.
    pripravi(m_lastna, fm.zamenjave(QString::fromLatin1(t.lastna), SQL), QString(), ora::otString);
    for (const QString &v : t.lastnaVezave)
        // Ids as numbers of the columns' own type: the look-up then keeps to
        // the index of a table that grows while the pass fills it.
        m_lastna.DeclareVariable(v.toLower(), v.startsWith(u"CODE") ? ora::otString : ora::otFloat);
    ora::TOracleQuery *parentSets[] = {&m_stars[0], &m_stars[1]};
    for (qsizetype i = 0; i < t.starsi.size(); ++i)
        pripravi(*parentSets[i], fm.zamenjave(poizvedbaStarsa(t.starsi[i].kaj), SQL),
                 spremenljivkaStarsa(t.starsi[i].kaj), ora::otString);

    // 2. The counts.
    int vseh = 0, novih = 0, popr = 0, napak = 0;

    // 3. The statements, with the trigger off between them.
    QStringList insertColumns;
    QStringList values;
    for (const Stolpec &c : t.vstavi) {
        insertColumns << QString::fromLatin1(c.ime);
        values << vrednostVStavku(t, c);
    }
    const QString key = QString::fromLatin1(t.kljuc);
    // Without update columns quUpdate keeps the statement of an earlier table. That does no harm
    // only because the rule Nikoli never lets a row reach it.
    if (!t.popravi.isEmpty()) {
        QStringList sets;
        for (const QString &c : t.popravi)
            sets << c + u'=' + vrednostVStavku(t, stolpec(t, c));
        pripraviStavek(fm.quUpdate, t,
                       QStringLiteral("update darv.") + imeVStavku(t) + QStringLiteral(" set ") + sets.join(u',')
                           + QStringLiteral(" where ") + key + QStringLiteral("=:") + key,
                       t.popravi);
        // The key is in the where clause but not among the updated columns, so pripraviStavek has
        // not declared it.
        fm.quUpdate.DeclareVariable(key, ora::otInteger);
    }
    // Lives to the end of the function, so the trigger comes back on after the last row and also
    // when an exception leaves the pass.
    Prozilec prozilec(fm, QString::fromLatin1(t.prozilec));
    // Asked for the activities only, and only a notice: the pass goes on after the message.
    if (t.vseh == &Strani::edAktVseh && !fm.osOracle.Connected())
        ShowMessage(QStringLiteral("NOT CONNECTED"));
    pripraviStavek(fm.quInsert, t,
                   QStringLiteral("insert into darv.") + imeVStavku(t) + QStringLiteral(" (") + insertColumns.join(u',')
                       + QStringLiteral(") values (") + values.join(u',') + u')',
                   insertColumns);

    // 4. The rows.
    dbf::TXBase &file = fm.*t.datoteka;
    const bool groups = t.vseh == &Strani::edGrupeVseh;
    // Starts where the file stands, without rewinding it. The continue below still reaches
    // GotoNext in the loop's head, so a skipped row cannot stall the loop.
    for (; nadaljuj && !file.Eof(); file.GotoNext()) {
        // Group rows without a code are passed over before counting and appear in none of the four
        // boxes.
        if (groups && file.GetFieldByName(QStringLiteral("CODE_061")).isEmpty())
            continue;
        // Counted before anything is checked, so the other counts need not add up to it. Ten rows
        // with 3 inserts, 2 updates and 1 missing parent show 10, 3, 2 and 1; the other 4 were
        // found and left unchanged.
        pokazi(vsehBox, ++vseh);

        QHash<QString, QVariant> ids;
        QStringList missing;
        for (qsizetype i = 0; i < t.starsi.size(); ++i) {
            const Stars &p = t.starsi[i];
            const QString code = file.GetFieldByName(QLatin1String(p.polje));
            const QString column = QString::fromLatin1(p.stolpec);
            // Only this kind of parent may be absent. The null id is stored on purpose and vezi
            // binds it, so SIFRA031 becomes NULL; a code that is given but not found is still an
            // error.
            if (p.kaj == Iskanje::OddelekAktiven && code.isEmpty()) {
                ids.insert(column, QVariant());  // an activity without a department
                continue;
            }
            ora::TOracleQuery &ds = *parentSets[i];
            ds.Close();
            ds.SetVariable(spremenljivkaStarsa(p.kaj), code);
            ds.Execute();
            // Zero stands for not found: no row, a null id and an id of 0 are all reported as a
            // missing parent.
            const qlonglong id = ds.Eof() || ds.FieldIsNull(0) ? 0 : ds.FieldAsInteger(0);
            ds.Close();
            if (id == 0)
                missing << QString::fromLatin1(p.sporocilo) + code;
            else
                ids.insert(column, id);
        }
        // All parents are tried before the row is given up, so the memo names each missing one,
        // while the error count rises by one for the row.
        if (!missing.isEmpty()) {
            napaka = QStringLiteral("D");
            pokazi(napakBox, ++napak);
            for (const QString &line : missing)
                m_memo.Add(line);
        } else {
            m_lastna.Close();
            for (const QString &v : t.lastnaVezave)
                m_lastna.SetVariable(v.toLower(), v.startsWith(u"CODE") ? QVariant(file.GetFieldByName(v)) : ids.value(v));
            m_lastna.Execute();
            // izvediInStej reports a failure by raising napak; comparing with this value is how
            // the pass notices it.
            const int before = napak;
            if (m_lastna.Eof()) {
                // Counted before the statement runs, so a failed insert shows under both new rows
                // and errors. Updates are counted the same way.
                pokazi(novihBox, ++novih);
                vezi(fm.quInsert, t, insertColumns, file, ids);
                izvediInStej(fm.quInsert, QString::fromLatin1(t.oznaka), napak, m_memo, nadaljuj, *napakBox);
            } else if (posodobi(t, m_lastna, file)) {
                pokazi(poprBox, ++popr);
                vezi(fm.quUpdate, t, t.popravi, file, ids);
                // The id is taken from the row just found, so this must come before m_lastna is
                // closed below. When several rows share a code, only that one is updated.
                fm.quUpdate.SetVariable(key, m_lastna.FieldAsInteger(key));
                izvediInStej(fm.quUpdate, QString::fromLatin1(t.oznaka), napak, m_memo, nadaljuj, *napakBox);
            }
            m_lastna.Close();
            // A failed statement is an error of the run as well.
            if (napak != before)
                napaka = QStringLiteral("D");
        }
        // Lets the window repaint its counters during a long pass. It also delivers clicks and
        // other events, so their handlers can run between two rows.
        QCoreApplication::processEvents();
    }
    // 5. The file; the trigger goes on as the pass ends.
    file.Close();
}

// The numbers come from the boxes, not from the passes, so this must run before the boxes are
// cleared again. An empty error box stays blank in its column, while the other three go through
// nicCePrazno.
QString povzetek(TfmRFS &fm)
{
    const QString blanks(16, u' ');
    const QString crlf = QStringLiteral("\r\n");
    QString s = crlf + blanks + QStringLiteral("tabela\t             vseh\tnovih\tpopr\tnapak") + crlf + blanks
                + QString(94, u'-') + crlf;
    for (const Tabela *tp : poStrani()) {
        const Tabela &t = *tp;
        s += blanks + QString::fromLatin1(t.vrstica) + u'\t' + nicCePrazno((fm.*t.vseh)->text()) + u'\t'
             + nicCePrazno((fm.*t.novih)->text()) + u'\t' + nicCePrazno((fm.*t.popr)->text()) + u'\t'
             + (fm.*t.napak)->text() + crlf;
    }
    return s;
}

// Adds a text of CR LF lines to the memo's lines (its first line may be empty).
void dodajBesedilo(TMemo &memo, const QString &text)
{
    // Empty parts are kept: a text that starts and ends with CR LF adds an empty line at both
    // ends, which sets the summary apart from the lines before it.
    memo.SetLines(memo.Lines() + text.split(QStringLiteral("\r\n")));
}

// The link kinds pocistiPovezave prunes: the link file, its linked code
// field, and the query of the group's links (its id goes between the lines).
struct VrstaPovezave
{
    // The field named here must exist under the same name in the file and in the query's result,
    // because pocistiPovezave compares the two by it.
    dbf::TXBase TRfsContext::*datoteka;
    const char *polje;
    const char *prva;
    const char *druga;
    // Set where a group's entry may restrict its links by activity; grupaDopusca is consulted only
    // then.
    bool aktivnosti;
};

const VrstaPovezave kPovezave[] = {
    {&TRfsContext::taDBF2, "CODE_060",
     "select grp.rowid,grp.idpo_061,akt.code_060 from darv.po061grp grp,darv.ka060ak0 akt ",
     " and akt.sifra060=grp.sifra060 for update", true},
    {&TRfsContext::taDBF3, "CODE_031",
     "select spg.rowid,spg.*,org.code_031 from darv.po061spg spg,darv.kr031org org ",
     " and org.sifra031=spg.sifra031 for update", false},
    {&TRfsContext::taDBF4, "CODE_055",
     "select spg.rowid,spg.idpo_065,org.code_055 from darv.po065hc0 spg,darv.ka055hc0 org ",
     " and org.sifra055=spg.sifra055 for update", false},
};

} // namespace

// Returns normally after a database error, having shown it, so a caller cannot tell success from
// failure. Exceptions of other types pass through.
void izvediStavek(TfmRFS &fm, const QString &statement)
{
    fm.quSQL.Close();
    fm.quSQL.SQL().clear();
    fm.quSQL.SQL().append(statement);
    try {
        fm.quSQL.Execute();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
}

// Deletes the links of the listed groups that exist in the database but not in the files. It works
// from files and tables alone, with no knowledge of what the passes did, and deletions are neither
// counted nor written to the memo.
void pocistiPovezave(TfmRFS &fm)
{
    fm.quDyn.Close();
    fm.quDyn.DeleteVariables();
    fm.quDyn.SetSQL(fm.zamenjave(QStringLiteral("select * from darv.ka061grp where code_061=:KODA"), QStringLiteral("SQL")));
    fm.quDyn.DeclareVariable(QStringLiteral("KODA"), ora::otString);
    // Each import pass closes its file at the end, so the files have to be opened again for this
    // second reading.
    odpriGrupeDBF(fm, false);

    fm.meGrupInit->clear();
    naloziSeznamGrup(fm);
    std::vector<tipGrupaStr> entries;
    QString codeList;
    int count = 0;
    razcleniGrupe(fm.meGrupInit->Lines(), entries, kMaxGrup, codeList, count);

    // Each link file read once: per group code, the linked codes it holds.
    QList<QHash<QString, QSet<QString>>> held;
    for (const VrstaPovezave &k : kPovezave) {
        QHash<QString, QSet<QString>> codes;
        dbf::TXBase &file = fm.*k.datoteka;
        // Sets make repeated file rows harmless and let each database row be tested without going
        // back to the file.
        for (file.GotoBOF(); !file.Eof(); file.GotoNext())
            codes[file.GetFieldByName(QStringLiteral("CODE_061"))].insert(file.GetFieldByName(QLatin1String(k.polje)));
        held << codes;
    }

    for (const tipGrupaStr &entry : entries) {
        if (entry.grupa.isEmpty())
            continue;
        fm.quDyn.Close();
        fm.quDyn.SetVariable(QStringLiteral("KODA"), entry.grupa);
        fm.quDyn.Open();
        if (fm.quDyn.IsEmpty())
            continue;
        // Read before the dataset is closed. If several groups share the code, only the first
        // row's links are examined.
        const qlonglong sifra061 = fm.quDyn.FieldByName(QStringLiteral("SIFRA061")).AsInteger();
        fm.quDyn.Close();
        for (int i = 0; i < int(std::size(kPovezave)); ++i) {
            const VrstaPovezave &k = kPovezave[i];
            // A group with no row at all in a link file keeps all its links of that kind. If the
            // file lists A and B for a group, a database link to C goes; if it lists nothing for
            // the group, A, B and C all stay.
            const auto inFile = held[i].constFind(entry.grupa);
            if (inFile == held[i].constEnd())
                continue;
            ora::TOracleDataSet &ds = fm.quDyn1;
            ds.Close();
            ds.DeleteVariables();
            ds.SetSQL(fm.zamenjave(QString::fromLatin1(k.prva) + u'\n' + QStringLiteral(" where sifra061=")
                                       + QString::number(sifra061) + QString::fromLatin1(k.druga),
                                   QStringLiteral("SQL")));
            // Each deletion is committed by itself, so links already removed stay removed if a
            // later one fails.
            ds.SetCommitOnPost(true);
            ds.Open();
            // Every row is fetched (and locked) before the first deletion
            // commits: the cursor does not outlive that commit.
            ds.QueryAllRecords();
            ds.First();
            while (!ds.IsEmpty() && !ds.Eof()) {
                const QString code = ds.FieldByName(QLatin1String(k.polje)).AsString();
                // An entry with activity lines exported only those links:
                // the group's other activity links are not the file's business.
                const bool outside = k.aktivnosti && !grupaDopusca(entry, code);
                // Rows that are kept must advance the cursor here, because the deletion below does
                // so by removing the current row.
                if (outside || inFile->contains(code)) {
                    ds.Next();
                    continue;
                }
                // Asked before the deletion, which changes both numbers. With rows A, B and C,
                // deleting B makes C current without a call to Next; after deleting C nothing is
                // left to visit, so the loop has to stop.
                const bool last = ds.RecNo() == ds.RecordCount();
                ds.Delete();
                if (last)
                    break;
            }
            ds.Close();
        }
    }
}

// The order matters: memo and boxes are emptied first, all tables are imported next, links are
// pruned only then, and the summary comes last. The window's shared queries are used throughout,
// so two runs must not overlap.
void osveziGrupe(TfmRFS &fm, TMemo &memo)
{
    Uvoz uvoz(fm, memo);
    fm.uraStart();
    TekIzvoza tek(fm, fm.btOsveziGrupe);
    ZapriGrupneDatoteke zapri{fm};
    odpriGrupeDBF(fm, false);
    memo.clear();
    // A table whose loop never starts would otherwise keep the figures of the previous run and
    // pass them on to the summary.
    for (const Tabela &t : tabele())
        for (QLineEdit *Strani::*box : {t.vseh, t.novih, t.popr, t.napak})
            (fm.*box)->clear();

    for (const Tabela &t : tabele())
        uvoz.prehod(t);

    pocistiPovezave(fm);
    fm.shranivTAVORFS(QStringLiteral("GRUPE"), uvoz.napaka);
    // Must be taken before koncajUvoz appends the summary, after which the memo is never empty. It
    // decides between the result viewer and a plain closing message.
    const bool lines = !memo.Lines().isEmpty();

    koncajUvoz(fm, memo, lines, povzetek(fm),
               {QStringLiteral("napGrupe.txt"), QStringLiteral(" REFRESH GRUPE : "),
                QStringLiteral("KONEC osveževanja GRUP !"), true, false});
}

// Ends an import in three steps: the memo with the summary goes to a file, a shorter text goes to
// the log, and the user is told. The memo is reused for the log text, so the error lines survive
// only in the file.
void koncajUvoz(TfmRFS &fm, TMemo &memo, bool lines, const QString &summary, const TKonecUvoza &k)
{
    dodajBesedilo(memo, summary);
    const QString path = QDir::current().filePath(k.datoteka);
    {
        QFile f(path);
        QByteArray bytes;
        for (const QString &line : memo.Lines())
            bytes += platform::toAnsi(line) + "\r\n";
        // The flush belongs to the test: QFile buffers, so a full disk may show only when the
        // buffer is written out. The length is compared because a short write is not reported as
        // an error by itself.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
            // The caller chooses how grave this is. The exception leaves before the log entry and
            // the viewer; the message lets both follow, though the viewer then opens whatever
            // stands at the path.
            if (k.napakaDatotekeKonca)
                throw dbf::EStreamError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, f.errorString()));
            ShowMessage(QStringLiteral("Napaka pri pisanju v LOG datoteko"));
        }
    }

    memo.clear();
    dodajBesedilo(memo, platform::formats::dateToStr(fm.Sedaj().date()) + k.ukaz + summary);
    fm.DajVLog(memo.Lines());

    // An unattended run must not wait for a dialog, so neither the viewer nor the message appears;
    // the file and the log entry are already written.
    if (fm.pAutomatika)
        return;
    if (lines) {
        TfmResult viewer(&fm);
        viewer.naloziDatoteko(path);
        common::showModal(viewer);
    } else if (!(k.tihoPriPripravi && fm.p_autoPrepare)) {
        ShowMessage(k.sporocilo);
    }
}

// Arranges ready-made widgets only. Each row must bring four existing boxes in the order of the
// headings; the caller keeps using them through its own pointers, while Qt's parent ownership
// deletes them with the page.
void postaviStranUvoza(TfmRFS &fm, QWidget *page, const QString &heading, const QList<TVrsticaStevcev> &rows,
                       QPushButton *button)
{
    auto *grid = new QGridLayout;
    const char *heads[] = {"vseh", "novih", "popravljenih", "napak"};
    // Column 0 belongs to the table names, hence the shift by one here and for the boxes; row 0
    // holds the headings, so the tables start at row 1.
    for (int c = 0; c < 4; ++c)
        grid->addWidget(new QLabel(QString::fromLatin1(heads[c]), page), 0, c + 1);
    int r = 1;
    for (const TVrsticaStevcev &row : rows) {
        grid->addWidget(new QLabel(row.tabela, page), r, 0);
        for (int c = 0; c < 4; ++c)
            grid->addWidget(row.stevci[c], r, c + 1);
        ++r;
    }
    auto *v = new QVBoxLayout(page);
    v->addWidget(new QLabel(heading, page));
    v->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(button);
    buttons->addStretch();
    v->addLayout(buttons);
    v->addStretch();
    // The tab gets no title. The tab widget takes ownership of the page, so nothing here has to
    // delete it.
    fm.pcRFS->addTab(page, QString());
}

// Must run before the first import: osveziGrupe and prehod follow the box pointers without testing
// them.
void zgradiStraniOsvezevanjaGrup(TfmRFS &fm)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabOsveziGrupe"));
    fm.tabOsveziGrupe = page;
    QList<TVrsticaStevcev> rows;
    for (const Tabela *tp : poStrani()) {
        const Tabela &t = *tp;
        // Trimming removes the padding, and the tab in the HC row, which only serve to align the
        // text summary.
        TVrsticaStevcev row{QString::fromLatin1(t.vrstica).trimmed(), {}};
        int c = 0;
        for (QLineEdit *Strani::*box : {t.vseh, t.novih, t.popr, t.napak}) {
            auto *e = new QLineEdit(page);
            e->setReadOnly(true);
            // Stored through the same member pointer the passes use, which is what connects a box
            // on the page with its table's counters.
            fm.*box = e;
            row.stevci[c++] = e;
        }
        rows << row;
    }
    // The boxes' names, as the window's other pages name theirs.
    const std::pair<QLineEdit *Strani::*, const char *> names[] = {
        {&Strani::edGrupeVseh, "edGrupeVseh"}, {&Strani::edGrupeNovih, "edGrupeNovih"},
        {&Strani::edGrupePopr, "edGrupePopr"}, {&Strani::edGrupeNap, "edGrupeNap"},
        {&Strani::edAktVseh, "edAktVseh"},     {&Strani::edAktNovih, "edAktNovih"},
        {&Strani::edAktPopr, "edAktPopr"},     {&Strani::edAktNap, "edAktNap"},
        {&Strani::ed061Vseh, "ed061Vseh"},     {&Strani::ed061Novih, "ed061Novih"},
        {&Strani::ed061Popr, "ed061Popr"},     {&Strani::ed061Nap, "ed061Nap"},
        {&Strani::ed055KVseh, "ed055KVseh"},   {&Strani::ed055KNovih, "ed055KNovih"},
        {&Strani::ed055KPopr, "ed055KPopr"},   {&Strani::ed055KNap, "ed055KNap"},
        {&Strani::ed061SVseh, "ed061SVseh"},   {&Strani::ed061SNovih, "ed061SNovih"},
        {&Strani::ed061SPopr, "ed061SPopr"},   {&Strani::ed061SNap, "ed061SNap"},
        {&Strani::ed065Vseh, "ed065Vseh"},     {&Strani::ed065Novih, "ed065Novih"},
        {&Strani::ed065Popr, "ed065Popr"},     {&Strani::ed065Nap, "ed065Nap"},
        {&Strani::ed055SVseh, "ed055SVseh"},   {&Strani::ed055SNovih, "ed055SNovih"},
        {&Strani::ed055SPopr, "ed055SPopr"},   {&Strani::ed055SNap, "ed055SNap"},
        {&Strani::ed062Vseh, "ed062Vseh"},     {&Strani::ed062Novih, "ed062Novih"},
        {&Strani::ed062Popr, "ed062Popr"},     {&Strani::ed062Nap, "ed062Nap"},
        {&Strani::edLabVseh, "edLabVseh"},     {&Strani::edLabNovih, "edLabNovih"},
        {&Strani::edLabPopr, "edLabPopr"},     {&Strani::edLabNap, "edLabNap"},
        {&Strani::edNhhVseh, "edNhhVseh"},     {&Strani::edNhhNovih, "edNhhNovih"},
        {&Strani::edNhhPopr, "edNhhPopr"},     {&Strani::edNhhNap, "edNhhNap"},
    };
    // Possible only now that the loop above has created the boxes. A table added to tabele() needs
    // its four names here too, or its boxes stay without object names.
    for (const auto &[box, name] : names)
        (fm.*box)->setObjectName(QLatin1String(name));

    fm.btOsveziGrupe = new QPushButton(QStringLiteral("Osveži"), page);
    fm.btOsveziGrupe->setObjectName(QStringLiteral("btOsveziGrupe"));
    postaviStranUvoza(fm, page, QStringLiteral("Osveževanje grup in aktivnosti :"), rows, fm.btOsveziGrupe);

    auto *a = new QAction(QStringLiteral("Grupe,Aktivnosti"), fm.mmOsvezevanje);
    a->setObjectName(QStringLiteral("mmOsveziGrupe"));
    fm.mmOsvezevanje->addAction(a);
    fm.mmOsveziGrupe = a;
    // With the window as context, Qt drops the connection when the window is destroyed, so the
    // captured reference is not used after that.
    QObject::connect(a, &QAction::triggered, &fm, [&fm] { fm.showPage(fm.tabOsveziGrupe); });
    QObject::connect(fm.btOsveziGrupe, &QPushButton::clicked, &fm, [&fm] {
        // The memo is fetched at the click, not when the page is built, so meDyn may be created
        // after this function has run.
        runGuarded([&fm] {
            fm.initLogParam();
            osveziGrupe(fm, *fm.meDyn);
        });
    });
}

} // namespace tavo::refresh
