#include "refresh/groups/pripravigrupe.h"

#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "platform/formats.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/exports/exportfixed.h"
#include "refresh/groups/grupe.h"
#include "refresh/frame/mainwindow.h"
#include "refresh/frame/rfsui.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QVarLengthArray>
#include <QVBoxLayout>

#include <cstring>
#include <memory>
#include <span>

namespace tavo::refresh {

namespace {

using ora::TOracleQuery;

const QString kDatIpl = QStringLiteral(", to_char(%1.datumipl,'DD.MM.YYYY HH24:MI:SS') DATIPL");

// The ids of a group's items (:GRUPA).
const QString kPostavkeGrupeNeposredno = QStringLiteral("select sifra055 from darv.po065hc0 where sifra061=:GRUPA");
// The ids of a group's items and of the items holding one of them.
const QString kPostavkeGrupe = kPostavkeGrupeNeposredno
                               + QStringLiteral(" union select s.sifna055 from darv.po055shc s where s.sifra055 in (")
                               + kPostavkeGrupeNeposredno + u')';

QString imeSeznama() { return QStringLiteral("xg_grupe.str"); }

// Removes the entries whose key begins with one of the prefixes from the
// lines of the long-text store; every other entry stays.
void izbrisiIzShrambe(QStringList &lines, const QStringList &prefixes)
{
    QStringList out;
    for (qsizetype i = 0; i < lines.size();) {
        qsizetype end = i;
        while (end < lines.size() && !lines[end].isEmpty())
            ++end;
        if (end == i) {  // a separating empty line
            out << lines[i++];
            continue;
        }
        const QString key = lines[i].left(std::max<qsizetype>(0, lines[i].indexOf(u'=')));
        bool drop = false;
        for (const QString &p : prefixes)
            drop = drop || key.startsWith(p, Qt::CaseInsensitive);
        if (drop) {
            i = end < lines.size() ? end + 1 : end;  // with its separating empty line
            continue;
        }
        for (; i < end; ++i)
            out << lines[i];
    }
    lines = out;
}

// The fields of one kind of exchange row, in the order its values are kept.
using ImenaPolj = std::span<const char *const>;

// The fields of one exchange file that one kind of row fills, their
// numbers in the open file looked up once (a field the template lacks is
// left out).
class Polja
{
public:
    Polja(dbf::TXBase &file, ImenaPolj names) : m_file(file)
    {
        for (const char *n : names)
            m_stevilke.push_back(file.GetFieldNumberFromName(QString::fromLatin1(n)));
    }
    // Appends a record: the row's values for the first fields, extra for the
    // last ones.
    template <typename Row>
    void vpisi(const Row &row, std::initializer_list<QString> extra = {}) const
    {
        m_file.Insert();
        const size_t n = m_stevilke.size() - extra.size();
        for (size_t i = 0; i < n; ++i)
            if (m_stevilke[i] > 0)
                m_file.PutFieldByNumber(m_stevilke[i], row.besedilo(qsizetype(i)));
        size_t i = n;
        for (const QString &value : extra)
            if (const int field = m_stevilke[i++]; field > 0)
                m_file.PutFieldByNumber(field, value);
        m_file.Post();
    }

private:
    dbf::TXBase &m_file;
    std::vector<int> m_stevilke;
};

// A row kept for the walk: the values of its fields, made when the row is
// fetched as the exchange file takes them. They are kept in one text with
// the ends of the values, one allocation a row instead of one a value (tens
// of thousands of rows are kept and freed at once).
class Vrstica
{
public:
    void rezerviraj(qsizetype size) { m_besedilo.reserve(size); }
    qsizetype dolzina() const { return m_besedilo.size(); }
    void dodaj(const QString &value)
    {
        m_besedilo += value;
        m_konci.append(int(m_besedilo.size()));
    }
    QStringView at(qsizetype i) const
    {
        const int from = i == 0 ? 0 : m_konci[i - 1];
        return QStringView(m_besedilo).mid(from, m_konci[i] - from);
    }
    // The value as a string that refers to the row's text: valid while the
    // row lives.
    QString besedilo(qsizetype i) const
    {
        const QStringView v = at(i);
        return QString::fromRawData(v.data(), v.size());
    }

private:
    QString m_besedilo;
    QVarLengthArray<int, 16> m_konci;
};

// Reads the kept rows of a query: the columns named as the fields
// (DATUMIPL from the query's DATIPL), found once; their texts as
// besediloStolpca makes them, the date as datumZaDBF makes it. The ids and
// the code of a row are read by their positions too.
class Branje
{
public:
    Branje(const TOracleQuery &q, ImenaPolj names)
        : m_sifra(q.FieldIndex(QStringLiteral("SIFRA055"))),
          m_lastnik(q.FieldIndex(QStringLiteral("SIFNA055"))),
          m_koda(q.FieldIndex(QStringLiteral("CODE_055"))),
          m_imaDele(q.FieldIndex(QStringLiteral("IMA_DELE")))
    {
        for (const char *c : names) {
            const bool date = std::strcmp(c, "DATUMIPL") == 0;
            const QString name = date ? QStringLiteral("DATIPL") : QString::fromLatin1(c);
            const int i = q.FieldIndex(name);
            if (i < 0)
                q.FieldAsString(name);  // raises the data layer's error for an unknown column
            if (date)
                m_datum = qsizetype(m_stolpci.size());
            m_stolpci.push_back(i);
            m_besedilo.push_back(q.FieldType(i) != ora::otFloat && q.FieldType(i) != ora::otDate);
        }
    }
    Vrstica beri(const TOracleQuery &q) const
    {
        Vrstica row;
        // Room for a row as long as the last one, grown once if need be.
        row.rezerviraj(m_dolzina);
        for (size_t k = 0; k < m_stolpci.size(); ++k) {
            // A text as the data layer gives it (NULL and empty are both
            // written as blanks); numbers and dates as besediloStolpca
            // makes them.
            const int i = m_stolpci[k];
            const QString value = m_besedilo[k] ? q.FieldAsString(i) : besediloStolpcaSt(q, i);
            row.dodaj(qsizetype(k) == m_datum ? datumZaDBF(value) : value);
        }
        m_dolzina = row.dolzina();
        return row;
    }

    // The item's id, the owner's id of a component link, the item's code.
    qlonglong sifra(const TOracleQuery &q) const { return q.FieldAsInteger(m_sifra); }
    qlonglong lastnik(const TOracleQuery &q) const { return q.FieldAsInteger(m_lastnik); }
    QString koda(const TOracleQuery &q) const { return q.FieldAsString(m_koda); }
    // Does the item own a component link (IMA_DELE)?
    bool imaDele(const TOracleQuery &q) const { return q.FieldAsInteger(m_imaDele) != 0; }

private:
    int m_sifra, m_lastnik, m_koda, m_imaDele;
    std::vector<int> m_stolpci;
    std::vector<bool> m_besedilo;  // read as the text the data layer gives
    qsizetype m_datum = -1;
    mutable qsizetype m_dolzina = 0;
};

// The fields of the kept rows. An item keeps its long text and its code
// last, written as the marker of the stored text and as the code asked for.
constexpr const char *kPostavka[] = {"KONC_055", "STRU_055", "SIFRA000", "TYPE_055", "VALID055",
                                     "DESC_055", "STAT_055", "CRIT_055", "COTX_055", "COTXD055",
                                     "COTXL055", "DATUMIPL", "USER_IPL", "INFO_055", "CODE_055"};
constexpr qsizetype kPostavkaInfo = 13, kPostavkaKoda = 14;
// The laboratory row and the service take the item's code last.
constexpr const char *kLab[] = {"IZVID055", "SSIF_GP1", "REF__055", "REFMI055", "REFMA055", "VRMIN055", "VRMAX055",
                                "VRED_055", "TOL__055", "OPOZ_055", "PREV_055", "STIZP055", "STDEC055", "RESUL055",
                                "SIFRA031", "SIFRA",    "INSTRU",   "INSTR",    "LAB",      "ULAB",     "TIP_IZPIS",
                                "SK_IZPIS", "RSIFRA",   "PIKE",     "RED",      "VKLOP",    "RMIMO055", "RMAMO055",
                                "RMIZE055", "RMAZE055", "SIFRA069", "DATUMIPL", "USER_IPL", "CODE_055"};
constexpr const char *kStoritev[] = {"SIFRA062", "KOL1_062", "STAT_062", "DATUMIPL", "USER_IPL", "CODE_011", "CODE_055"};
// A component link: the component's code, then the owner's.
constexpr const char *kSestavina[] = {"CODE_055", "CODEN055", "ORDIN055", "CARD_055", "DATUMIPL", "USER_IPL"};
constexpr qsizetype kDel = 0, kLastnik = 1;
// An item link of the group takes the group's code last.
constexpr const char *kPovezava[] = {"ORDIN065", "CODE_055", "CARD_065", "DATUMIPL", "USER_IPL", "CODE_061"};

class Izvoz
{
public:
    explicit Izvoz(TfmRFS &fm)
        : m_fm(fm),
          m_itemLinkFields(fm.taDBF4, kPovezava),
          m_linkFields(fm.taDBF5, kSestavina),
          m_itemFields(fm.taDBF6, kPostavka),
          m_labFields(fm.taDBF8, kLab),
          m_serviceFields(fm.taDBF9, kStoritev)
    {
    }

    void tek(const std::vector<tipGrupaStr> &entries, const QString &codeList);

private:
    std::unique_ptr<TOracleQuery> poizvedba(const QString &sql)
    {
        auto q = std::make_unique<TOracleQuery>();
        q->SetSession(&m_fm.osOracle);
        q->SetSQL(m_fm.zamenjave(sql, QStringLiteral("SQL")));
        // The rows are read to the end: in a few large fetches.
        q->SetReadBuffer(1000);
        return q;
    }
    static void odpri(TOracleQuery &q, const QString &name, const QVariant &value)
    {
        q.Close();
        q.SetVariable(name, value);
        q.Execute();
    }
    template <typename F>
    void poKosih(const QString &sql, const QList<qlonglong> &ids, ImenaPolj kept, F &&row);
    template <typename F>
    void zaIzbor(const QString &sql, const QString &subquery, const QList<qlonglong> &ids, ImenaPolj kept, F &&row);
    void pripraviHC(const Vrstica &item, const QString &code);
    void pripraviHCPovezave(qlonglong itemId);

    struct Postavka
    {
        QString koda;
        qlonglong sifra;
        Vrstica vrstica;
    };
    struct Sestavina
    {
        qlonglong del;  // the component's id
        Vrstica vrstica;
    };
    void naloziPostavke(const QList<Postavka> &groupItems, const QList<qlonglong> &roots);

    TfmRFS &m_fm;
    const Polja m_itemLinkFields, m_linkFields, m_itemFields, m_labFields, m_serviceFields;
    QVariant m_grupa;  // the id of the group being exported
    // The keys written by this export: the files were emptied at its start,
    // so they hold exactly these.
    QSet<QString> m_akt, m_hc, m_nhc, m_shc;
    // What the item walk reads, fetched for many items at once before the
    // walk of a group (a query per item and link cost a round trip each):
    // the components of each owner read so far, the item rows by id, the
    // first id of each code, the first laboratory row and the services of
    // an id. An id or code looked up without a row is in the *Iskane sets.
    QHash<qlonglong, QList<Sestavina>> m_sestavine;
    QHash<qlonglong, Vrstica> m_postavke;
    QSet<qlonglong> m_postavkeIskane;
    QHash<QString, qlonglong> m_sifraKode;
    QSet<QString> m_kodeIskane;
    // The first id of each code held by more than one row, once read.
    QHash<QString, qlonglong> m_prvaPodvojene;
    bool m_podvojeneNalozene = false;
    QHash<qlonglong, Vrstica> m_lab;
    QHash<qlonglong, QList<Vrstica>> m_storitve;
    QSet<qlonglong> m_sifreIskane;
};

// Executes q and hands every row to row with the reading of the kept fields.
template <typename F>
void vseVrstice(TOracleQuery &q, ImenaPolj kept, F &&row)
{
    q.Execute();
    const Branje read(q, kept);
    for (; !q.Eof(); q.Next())
        row(q, read);
}

// Runs sql, whose "%1" is a list of ids, for the ids in chunks and hands
// every row to row with the reading of the kept fields. The ids are numbers
// the database gave, written into the text (a list of a thousand bound
// values costs the server twice the time).
template <typename F>
void Izvoz::poKosih(const QString &sql, const QList<qlonglong> &ids, ImenaPolj kept, F &&row)
{
    constexpr qsizetype kKos = 1000;
    for (qsizetype from = 0; from < ids.size(); from += kKos) {
        QStringList list;
        for (qlonglong id : ids.mid(from, kKos))
            list << QString::number(id);
        auto q = poizvedba(sql.arg(list.join(u',')));
        vseVrstice(*q, kept, row);
    }
}

// Runs sql, whose "%1" names a set of ids, and hands every row to row. The
// set is subquery, a subquery over the group being exported (its :GRUPA
// bound), when there is one, else the ids. A subquery keeps the ids out of
// the text: the server estimates the selectivity of each value of a list
// anew, which cost it more than the look-up itself. A subquery may name
// more ids than wanted: row leaves their rows out.
template <typename F>
void Izvoz::zaIzbor(const QString &sql, const QString &subquery, const QList<qlonglong> &ids, ImenaPolj kept, F &&row)
{
    if (subquery.isEmpty()) {
        poKosih(sql, ids, kept, row);
        return;
    }
    auto q = poizvedba(sql.arg(subquery));
    q->DeclareVariable(QStringLiteral("GRUPA"), ora::otInteger);
    q->SetVariable(QStringLiteral("GRUPA"), m_grupa);
    vseVrstice(*q, kept, row);
}

void Izvoz::naloziPostavke(const QList<Postavka> &groupItems, const QList<qlonglong> &roots)
{
    // The components reachable from the roots, a level at a time, with the
    // item rows of each level not read yet. The first levels are named by
    // subqueries over the group's item links, each a level deeper than the
    // one before; the levels of a longer chain by their ids (and then so
    // are the look-ups after the walk).
    constexpr qsizetype kGlobina = 4;
    QString levelSql = kPostavkeGrupeNeposredno;
    QStringList levels;  // the subqueries of the levels read
    bool byIds = false;
    QList<qlonglong> reached;
    QSet<qlonglong> queued;
    QList<qlonglong> level;
    for (qlonglong id : roots)
        if (!m_sestavine.contains(id) && !queued.contains(id)) {
            queued.insert(id);
            level << id;
        }
    while (!level.isEmpty()) {
        const QSet<qlonglong> owners(level.cbegin(), level.cend());
        for (qlonglong id : level)
            m_sestavine[id];  // read, even when it has no components
        reached << level;
        byIds = byIds || levelSql.isEmpty();
        // The item rows of the level not read yet, each with whether it owns
        // a component link: a level whose items all own none (the leaves,
        // as a rule) needs no query for their links.
        QList<qlonglong> ids;
        for (qlonglong id : level)
            if (!m_postavkeIskane.contains(id)) {
                m_postavkeIskane.insert(id);
                ids << id;
            }
        bool owning = ids.size() < level.size();  // of the others it is not known
        const QSet<qlonglong> wanted(ids.cbegin(), ids.cend());
        if (!ids.isEmpty())
            zaIzbor(QStringLiteral("select h.*") + kDatIpl.arg(QStringLiteral("h"))
                        + QStringLiteral(", case when exists (select 1 from darv.po055shc c where c.sifna055=h.sifra055) "
                                         "then 1 else 0 end IMA_DELE from darv.ka055hc0 h where h.sifra055 in (%1) "
                                         "order by h.stat_055 desc"),
                    levelSql, ids, kPostavka, [this, &wanted, &owning](const TOracleQuery &q, const Branje &read) {
                        const qlonglong id = read.sifra(q);
                        if (!wanted.contains(id))
                            return;
                        owning = owning || read.imaDele(q);
                        if (!m_postavke.contains(id))
                            m_postavke.insert(id, read.beri(q));
                    });
        // An id without an item row owns no link the query below gives: it
        // takes the owner's code from the owner's row.
        if (owning)
            zaIzbor(QStringLiteral("select p.sifra055, p.sifna055, p.ordin055, p.card_055, p.user_ipl, a.code_055 CODE_055, "
                                   "b.code_055 CODEN055")
                        + kDatIpl.arg(QStringLiteral("p"))
                        + QStringLiteral(" from darv.po055shc p, darv.ka055hc0 a, darv.ka055hc0 b "
                                         "where a.sifra055=p.sifra055 and b.sifra055=p.sifna055 and p.sifna055 in (%1)"),
                    levelSql, level, kSestavina, [this, &owners](const TOracleQuery &q, const Branje &read) {
                        const qlonglong owner = read.lastnik(q);
                        if (owners.contains(owner))
                            m_sestavine[owner].append({read.sifra(q), read.beri(q)});
                    });
        QList<qlonglong> next;
        for (qlonglong owner : level)
            for (const Sestavina &s : m_sestavine[owner])
                if (!m_sestavine.contains(s.del) && !queued.contains(s.del)) {
                    queued.insert(s.del);
                    next << s.del;
                }
        level = next;
        if (!levelSql.isEmpty())
            levels << levelSql;
        levelSql = levels.size() < kGlobina && !byIds
                        ? QStringLiteral("select sifra055 from darv.po055shc where sifna055 in (") + levelSql + u')'
                        : QString();
    }

    // The first id of each code of the items this group may write (the
    // group's items and the items reached): its holder's when no other row
    // has the code, else the first of the rows holding it, the highest
    // status first; those are read once for the export.
    QList<std::pair<QString, qlonglong>> codes;
    for (const Postavka &p : groupItems)
        codes.append({p.koda, p.sifra});
    for (qlonglong id : reached) {
        const auto it = m_postavke.constFind(id);
        if (it != m_postavke.cend())
            codes.append({it->at(kPostavkaKoda).toString(), id});
    }
    if (!m_podvojeneNalozene) {
        m_podvojeneNalozene = true;
        auto q = poizvedba(QStringLiteral("select h.sifra055, h.code_055 from darv.ka055hc0 h where h.code_055 in "
                                          "(select code_055 from darv.ka055hc0 group by code_055 having count(*)>1) "
                                          "order by h.stat_055 desc"));
        q->Execute();
        for (const Branje read(*q, {}); !q->Eof(); q->Next())
            if (const QString code = read.koda(*q); !m_prvaPodvojene.contains(code))
                m_prvaPodvojene.insert(code, read.sifra(*q));
    }
    QSet<qlonglong> held(reached.cbegin(), reached.cend());
    for (const Postavka &p : groupItems)
        held.insert(p.sifra);
    QList<qlonglong> itemIds, notHeld;
    for (const auto &[code, holder] : codes) {
        // A NULL code is held by no row.
        if (code.isEmpty() || m_hc.contains(code) || m_kodeIskane.contains(code))
            continue;
        m_kodeIskane.insert(code);
        const qlonglong id = m_prvaPodvojene.value(code, holder);
        m_sifraKode.insert(code, id);
        if (!m_sifreIskane.contains(id)) {
            m_sifreIskane.insert(id);
            itemIds << id;
            if (!held.contains(id))
                notHeld << id;
        }
    }
    if (itemIds.isEmpty())
        return;

    // Their laboratory rows and services: by the subquery of the group's
    // items and the levels, and by their ids those of a code's first row
    // that the group does not hold.
    QString holdersSql;
    if (!byIds) {
        holdersSql = QStringLiteral("select sifra055 from darv.ka055hc0 where sifra055 in (") + kPostavkeGrupe + u')';
        for (const QString &l : levels.mid(1))
            holdersSql += QStringLiteral(" or sifra055 in (") + l + u')';
    }
    const QSet<qlonglong> wanted(itemIds.cbegin(), itemIds.cend());
    const auto fetch = [&](const QString &sql, ImenaPolj kept, const auto &row) {
        zaIzbor(sql, holdersSql, itemIds, kept, row);
        if (!holdersSql.isEmpty() && !notHeld.isEmpty())
            poKosih(sql, notHeld, kept, row);
    };
    fetch(QStringLiteral("select l.*") + kDatIpl.arg(QStringLiteral("l"))
              + QStringLiteral(" from darv.ka055lab l where l.sifra055 in (%1)"),
          ImenaPolj(kLab).first(std::size(kLab) - 1), [this, &wanted](const TOracleQuery &q, const Branje &read) {
              const qlonglong id = read.sifra(q);
              if (wanted.contains(id) && !m_lab.contains(id))
                  m_lab.insert(id, read.beri(q));
          });
    fetch(QStringLiteral("select n.*, s.code_011") + kDatIpl.arg(QStringLiteral("n"))
              + QStringLiteral(" from darv.ka062nhh n, darv.ka011nhc s "
                               "where s.sifra011=n.sifra011 and n.sifra055 in (%1) order by n.stat_062 desc"),
          ImenaPolj(kStoritev).first(std::size(kStoritev) - 1),
          [this, &wanted](const TOracleQuery &q, const Branje &read) {
              const qlonglong id = read.sifra(q);
              if (wanted.contains(id))
                  m_storitve[id].append(read.beri(q));
          });
}

void Izvoz::pripraviHC(const Vrstica &item, const QString &code)
{
    if (m_hc.contains(code))
        return;
    m_hc.insert(QString(code.constData(), code.size()));  // code may refer to a kept row
    m_itemFields.vpisi(item,
                       {m_fm.ShraniLongText(QStringLiteral("INFO055") + code, item.besedilo(kPostavkaInfo)), code});

    // The laboratory row and the services go with the first item of the
    // code.
    const auto id = m_sifraKode.constFind(code);
    if (id == m_sifraKode.cend())
        return;
    const auto lab = m_lab.constFind(*id);
    if (lab == m_lab.cend())
        return;
    m_labFields.vpisi(*lab, {code});
    const auto services = m_storitve.constFind(*id);
    if (services != m_storitve.cend())
        for (const Vrstica &service : *services)
            m_serviceFields.vpisi(service, {code});
}

// The item, then depth first each link it owns that is not written yet with
// the component's own links. A link written once ends a cycle.
void Izvoz::pripraviHCPovezave(qlonglong itemId)
{
    const auto item = m_postavke.constFind(itemId);
    if (item != m_postavke.cend())
        pripraviHC(*item, item->besedilo(kPostavkaKoda));
    // Nothing is added to the components while the walk runs, so the list
    // stays valid across the recursion.
    const auto components = m_sestavine.constFind(itemId);
    if (components == m_sestavine.cend())
        return;
    for (const Sestavina &c : *components) {
        const QStringView owner = c.vrstica.at(kLastnik);
        const QStringView part = c.vrstica.at(kDel);
        // Both codes padded to ten, built in one allocation.
        const qsizetype ownerWidth = std::max<qsizetype>(owner.size(), 10);
        QString key;
        key.reserve(ownerWidth + std::max<qsizetype>(part.size(), 10));
        key += owner;
        key.resize(ownerWidth, u' ');
        key += part;
        key.resize(ownerWidth + std::max<qsizetype>(part.size(), 10), u' ');
        if (m_shc.contains(key))
            continue;
        m_shc.insert(key);
        m_linkFields.vpisi(c.vrstica);
        pripraviHCPovezave(c.del);
    }
}

void Izvoz::tek(const std::vector<tipGrupaStr> &entries, const QString &codeList)
{
    // Whole codes only: the list is searched for ",code," in ",list".
    auto groups = poizvedba(QStringLiteral("select g.*") + kDatIpl.arg(QStringLiteral("g"))
                            + QStringLiteral(" from darv.ka061grp g where g.code_061 is not null "
                                             "and instr(','||:SEZNAM, ','||g.code_061||',')>0"));
    groups->DeclareVariable(QStringLiteral("SEZNAM"), ora::otString);
    const QString ofGroup = QStringLiteral("(select distinct sifra060 from darv.po061grp where sifra061=:GRUPA)");
    auto activities = poizvedba(QStringLiteral("select a.*, o.code_031") + kDatIpl.arg(QStringLiteral("a"))
                                + QStringLiteral(" from darv.ka060ak0 a left join darv.kr031org o on o.sifra031=a.sifra031 "
                                                 "where a.sifra060 in ")
                                + ofGroup + QStringLiteral(" order by a.stat_060 desc"));
    auto links = poizvedba(QStringLiteral("select a.code_060, a.user_ipl") + kDatIpl.arg(QStringLiteral("a"))
                           + QStringLiteral(" from darv.ka060ak0 a where a.sifra060 in ") + ofGroup);
    auto departments = poizvedba(QStringLiteral("select s.ordr_061, s.perf_061, s.labg_061, s.user_ipl, o.code_031")
                                 + kDatIpl.arg(QStringLiteral("s"))
                                 + QStringLiteral(" from darv.po061spg s, darv.kr031org o "
                                                  "where o.sifra031=s.sifra031 and s.sifra061=:GRUPA"));
    auto itemLinks = poizvedba(QStringLiteral("select p.ordin065, p.card_065, p.sifra055, p.user_ipl, h.code_055")
                               + kDatIpl.arg(QStringLiteral("p"))
                               + QStringLiteral(" from darv.po065hc0 p, darv.ka055hc0 h "
                                                "where h.sifra055=p.sifra055 and p.sifra061=:GRUPA"));
    auto groupItems = poizvedba(
        QStringLiteral("select h.*") + kDatIpl.arg(QStringLiteral("h"))
        + QStringLiteral(" from darv.ka055hc0 h where h.sifra055 in (") + kPostavkeGrupe
        + QStringLiteral(") order by h.stat_055 desc"));
    auto services = poizvedba(QStringLiteral("select n.*, s.code_011") + kDatIpl.arg(QStringLiteral("n"))
                              + QStringLiteral(" from darv.ka062nhc n, darv.ka011nhc s "
                                               "where s.sifra011=n.sifra011 and n.sifra060=:AKTIVNOST "
                                               "order by n.stat_062 desc"));
    for (TOracleQuery *q : {activities.get(), links.get(), departments.get(), itemLinks.get(), groupItems.get()})
        q->DeclareVariable(QStringLiteral("GRUPA"), ora::otInteger);
    services->DeclareVariable(QStringLiteral("AKTIVNOST"), ora::otInteger);

    const tipGrupaStr brez;
    for (odpri(*groups, QStringLiteral("SEZNAM"), codeList); !groups->Eof(); groups->Next()) {
        const QString code061 = groups->FieldAsString(QStringLiteral("CODE_061"));
        TVrsticaDBF()
            .polje(QLatin1StringView("CODE_061"), code061)
            .stolpci(*groups, {"DESC_061", "LEVEL231", "EMPTY061", "TYPE_061", "STAT_061", "SIFRA038"})
            .sprememba(*groups)
            .vpisi(m_fm.taDBF);
        const tipGrupaStr *entry = &brez;
        for (const tipGrupaStr &e : entries)
            if (e.grupa == code061) {
                entry = &e;
                break;
            }
        const QVariant grupa = groups->FieldAsInteger(QStringLiteral("SIFRA061"));
        m_grupa = grupa;

        for (odpri(*activities, QStringLiteral("GRUPA"), grupa); !activities->Eof(); activities->Next()) {
            const QString code060 = activities->FieldAsString(QStringLiteral("CODE_060"));
            if (!grupaDopusca(*entry, code060) || m_akt.contains(code060))
                continue;
            m_akt.insert(code060);
            TVrsticaDBF()
                .stolpci(*activities, {"CODE_060", "CODE_031", "SIFR1061", "TIP__060", "OPIS_060", "TIPIZ060",
                                       "DOD__060", "IZVID060", "TRAJ_060", "SOCT_060", "CASE_060", "SSIF_NE4",
                                       "PREV_060", "EXSTC060", "STAT_060", "TR_TP060", "TR_PA060", "TRTPR060",
                                       "TRTEX060", "TRTAD060", "TEZ__060", "TTER_060"})
                .polje(QLatin1StringView("INFO_060"),
                       m_fm.ShraniLongText(QStringLiteral("INFO060") + code060,
                                           besediloStolpca(*activities, QStringLiteral("INFO_060"))))
                .stolpci(*activities, {"SIFR2060"})
                .sprememba(*activities)
                .vpisi(m_fm.taDBF1);
            if (!entry->storitve)
                continue;
            odpri(*services, QStringLiteral("AKTIVNOST"), activities->FieldAsInteger(QStringLiteral("SIFRA060")));
            for (; !services->Eof(); services->Next()) {
                const QString code011 = services->FieldAsString(QStringLiteral("CODE_011"));
                const QString key = code060 + u'\n' + code011;
                if (m_nhc.contains(key))
                    continue;
                m_nhc.insert(key);
                TVrsticaDBF()
                    .polje(QLatin1StringView("CODE_060"), code060)
                    .polje(QLatin1StringView("CODE_011"), code011)
                    .stolpci(*services, {"KOL1_062", "STAT_062", "OBV__110", "DAY__231", "TYPE_231", "TYPES231"})
                    .sprememba(*services)
                    .vpisi(m_fm.taDBF7);
            }
            services->Close();
        }
        activities->Close();

        for (odpri(*links, QStringLiteral("GRUPA"), grupa); !links->Eof(); links->Next()) {
            const QString code060 = links->FieldAsString(QStringLiteral("CODE_060"));
            if (!grupaDopusca(*entry, code060))
                continue;
            TVrsticaDBF()
                .polje(QLatin1StringView("CODE_061"), code061)
                .polje(QLatin1StringView("CODE_060"), code060)
                .polje(QLatin1StringView("DATUMIPL"), links->FieldAsString(QStringLiteral("DATIPL")))
                .stolpci(*links, {"USER_IPL"})
                .vpisi(m_fm.taDBF2);
        }
        links->Close();

        for (odpri(*departments, QStringLiteral("GRUPA"), grupa); !departments->Eof(); departments->Next())
            TVrsticaDBF()
                .polje(QLatin1StringView("CODE_061"), code061)
                .stolpci(*departments, {"CODE_031", "ORDR_061", "PERF_061", "LABG_061"})
                .sprememba(*departments)
                .vpisi(m_fm.taDBF3);
        departments->Close();

        const QString type = groups->FieldAsString(QStringLiteral("TYPE_061"));
        if (type != u"H" && type != u"L" && type != u"T")
            continue;

        // The group's items and its item links are read first, then the
        // items their links reach, so that the walk below runs on rows
        // already fetched.
        QList<Postavka> items;
        odpri(*groupItems, QStringLiteral("GRUPA"), grupa);
        for (const Branje read(*groupItems, kPostavka); !groupItems->Eof(); groupItems->Next())
            items.append({read.koda(*groupItems), read.sifra(*groupItems), read.beri(*groupItems)});
        groupItems->Close();
        // These are the item rows the walk reads by id (the same columns of
        // the same table): the walk's item query needs only the others.
        for (const Postavka &p : items)
            if (!m_postavkeIskane.contains(p.sifra)) {
                m_postavkeIskane.insert(p.sifra);
                m_postavke.insert(p.sifra, p.vrstica);
            }
        QList<std::pair<qlonglong, Vrstica>> itemLinkRows;
        odpri(*itemLinks, QStringLiteral("GRUPA"), grupa);
        for (const Branje read(*itemLinks, ImenaPolj(kPovezava).first(std::size(kPovezava) - 1)); !itemLinks->Eof();
             itemLinks->Next())
            itemLinkRows.append({read.sifra(*itemLinks), read.beri(*itemLinks)});
        itemLinks->Close();
        QList<qlonglong> roots;
        for (const auto &[id, row] : itemLinkRows)
            roots << id;
        naloziPostavke(items, roots);

        for (const Postavka &p : items)
            pripraviHC(p.vrstica, p.koda);
        for (const auto &[id, row] : itemLinkRows) {
            m_itemLinkFields.vpisi(row, {code061});
            pripraviHCPovezave(id);
        }
    }
    groups->Close();
}

} // namespace

bool naloziMemo(TMemo &memo, const QString &path)
{
    QFile f(dbf::TXBase::FindFileIgnoringCase(path));
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return false;
    QString text = platform::fromAnsi(f.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The line break that ends the last line opens no line of its own.
    if (text.endsWith(u'\n'))
        text.chop(1);
    memo.setPlainText(text);
    return true;
}

void shraniMemo(const TMemo &memo, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(platform::toAnsi(memo.Lines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))) < 0)
        throw std::runtime_error(QStringLiteral("Napaka pri pisanju datoteke %1").arg(path).toStdString());
}

bool naloziSeznamGrup(TfmRFS &fm)
{
    return naloziMemo(*fm.meGrupInit, rfsPath(fm.currSaveDir, imeSeznama()));
}

void pripraviGrupe(TfmRFS &fm)
{
    std::vector<tipGrupaStr> entries;
    QString codeList;
    int count = 0;
    razcleniGrupe(fm.meGrupInit->Lines(), entries, kMaxGrup, codeList, count);

    TekIzvoza tek(fm, fm.btPrGrupe);
    ZapriGrupneDatoteke zapri{fm};
    odpriGrupeDBF(fm, true);
    // Only the group texts of an earlier export go: the store also keeps the
    // texts of the other exports of this folder.
    izbrisiIzShrambe(fm.GetFileStringList(), {QStringLiteral("INFO060"), QStringLiteral("INFO055")});
    Izvoz(fm).tek(entries, codeList);
    fm.taDBF.Close();
    fm.SaveFileStringList();
    if (!fm.p_autoPrepare)
        ShowMessage(QStringLiteral("PRIPRAVA GRUP NAREJENA!"));
}

void zgradiStraniGrup(TfmRFS &fm)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabPrGrupe"));
    auto *v = new QVBoxLayout(page);
    auto *label = new QLabel(QStringLiteral("Grupe in aktivnosti (") + imeSeznama() + u')', page);
    label->setObjectName(QStringLiteral("lbGrupInit"));
    v->addWidget(label);
    fm.meGrupInit = new TMemo(page);
    fm.meGrupInit->setObjectName(QStringLiteral("meGrupInit"));
    v->addWidget(fm.meGrupInit);
    auto *h = new QHBoxLayout;
    fm.btPrGrupe = new QPushButton(QStringLiteral("Pripravi"), page);
    fm.btPrGrupe->setObjectName(QStringLiteral("btPrGrupe"));
    fm.btShraniGrupInit = new QPushButton(QStringLiteral("Shrani inicializacijo"), page);
    fm.btShraniGrupInit->setObjectName(QStringLiteral("btShraniGrupInit"));
    h->addWidget(fm.btPrGrupe);
    h->addWidget(fm.btShraniGrupInit);
    h->addStretch();
    v->addLayout(h);
    fm.tabPrGrupe = page;
    fm.pcRFS->addTab(page, QString());

    QAction *a = fm.mmPriprava->addAction(QStringLiteral("Grupe,aktivnosti"));
    a->setObjectName(QStringLiteral("mmGrupeaktivnosti"));
    QObject::connect(a, &QAction::triggered, &fm, [&fm] {
        runGuarded([&fm] { naloziSeznamGrup(fm); });
        fm.showPage(fm.tabPrGrupe);
    });
    QObject::connect(fm.btPrGrupe, &QPushButton::clicked, &fm, [&fm] { runGuarded([&fm] { pripraviGrupe(fm); }); });
    QObject::connect(fm.btShraniGrupInit, &QPushButton::clicked, &fm,
                     [&fm] { runGuarded([&fm] { shraniMemo(*fm.meGrupInit, rfsPath(fm.currSaveDir, imeSeznama())); }); });
}

} // namespace tavo::refresh
