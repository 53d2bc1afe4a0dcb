/*
 * Group lists, exchange DBF files and database statements meet here: the code parses a text list
 * of groups, describes the field layout of each exchange file, and turns column values into DBF
 * text and back into statement variables. The file tables name an engine of TRfsContext by member
 * pointer, and the opening, closing and template routines all work from those tables. Rows going
 * out are collected in a TVrsticaDBF from a query and written by vpisi. Values coming in are bound
 * by nastaviInt and nastaviFloat to statements prepared by pripraviStavek, then run and committed
 * one at a time by izvediInStej. The three file tables reuse the same engines, so only one set can
 * be open in a context at a time.
 */
#include "refresh/groups/grupe.h"

#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/formats.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/frame/rfscontext.h"
#include "refresh/frame/rfsui.h"

#include <QDir>
#include <QLineEdit>

#include <iterator>
#include <stdexcept>

namespace tavo::refresh {

// Splits the list into entries: "###" announces a header, the lines after it are activity codes,
// and "POLJA" ends the codes of that entry. For example "###", "A1 STORITVE", "K7", "K8", "POLJA",
// "X" gives one entry with grupa "A1", storitve true and aktivnosti "K7,K8,"; "X" is ignored and
// codeList becomes "A1,".
void razcleniGrupe(const QStringList &lines, std::vector<tipGrupaStr> &entries, int limit, QString &codeList,
                   int &count)
{
    // The outputs are emptied first and filled only at the end from the local list, so a list
    // refused for its length leaves them empty rather than half filled.
    entries.clear();
    codeList.clear();
    count = 0;
    std::vector<tipGrupaStr> out;
    bool header = false;
    bool polja = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line == u"###") {
            header = true;
            continue;
        }
        // A list that does not open with "###" makes its first line the header
        // of an entry of its own.
        if (header || i == 0) {
            // Clearing polja matters: without it, a "POLJA" in one entry would also swallow the
            // codes of the entries that follow.
            header = false;
            polja = false;
            tipGrupaStr e;
            // The group code is the text up to the first blank, or the whole line when there is
            // none; the word STORITVE is looked for anywhere in the line.
            const qsizetype blank = line.indexOf(u' ');
            e.grupa = blank < 0 ? line : line.left(blank);
            e.storitve = line.contains(QStringLiteral("STORITVE"));
            out.push_back(e);
            continue;
        }
        // Codes need an entry to belong to, and blank lines must not add empty items to the list.
        if (out.empty() || polja || line.isEmpty())
            continue;
        if (line == u"POLJA") {
            polja = true;
            continue;
        }
        out.back().aktivnosti += line + u',';
    }
    // A "###" followed by a blank line opens an entry without a code. It is dropped here, before
    // the limit is checked, but only when it is the last one.
    if (!out.empty() && out.back().grupa.isEmpty())
        out.pop_back();
    if (int(out.size()) > limit)
        throw std::runtime_error(
            QStringLiteral("Seznam grup ima %1 vnosov, dovoljenih je največ %2.").arg(out.size()).arg(limit).toStdString());
    for (const tipGrupaStr &e : out)
        codeList += e.grupa + u',';
    count = int(out.size());
    entries = std::move(out);
}

// Compares whole items, case-sensitively: "A1" is not found in "A10,B2,". Empty parts are skipped,
// so the trailing comma that razcleniGrupe leaves is harmless and an empty code is never found.
bool vSeznamu(const QString &list, const QString &code)
{
    return list.split(u',', Qt::SkipEmptyParts).contains(code);
}

// An entry that lists no activities puts no restriction on them and admits every code.
bool grupaDopusca(const tipGrupaStr &entry, const QString &code060)
{
    return entry.aktivnosti.isEmpty() || vSeznamu(entry.aktivnosti, code060);
}

namespace {
// Template fields of one type ("NAME=C20"), in the engine's field list form.
QStringList polja(std::initializer_list<const char *> names, const char *type)
{
    QStringList out;
    for (const char *n : names)
        out << QString::fromLatin1(n) + u'=' + QString::fromLatin1(type);
    return out;
}
} // namespace

// The list is built on the first call and lives until the process ends, so the returned reference
// can be kept. Each entry holds a file name, the engine that serves it and the field list from
// which zapisiPredlogeGrup creates it.
const QList<TGrupnaDatoteka> &grupneDatoteke()
{
    // Widths hold the values of the DARV columns as text: codes 20, numbers
    // 22 (sign and decimal comma included), descriptions and long-text
    // fields 254, DATUMIPL 17 in the exchange form and 19 in xgo61grp.
    static const QList<TGrupnaDatoteka> files = [] {
        const auto f = &polja;
        const QStringList head = f({"POPRAVI"}, "C1");
        const QStringList tail = f({"DATUMIPL"}, "C17") + f({"USER_IPL"}, "C30");
        QList<TGrupnaDatoteka> l;
        l.append({"xgk61grp.dbf", &TRfsContext::taDBF,
                  head + f({"CODE_061"}, "C20") + f({"DESC_061"}, "C254")
                      + f({"LEVEL231", "EMPTY061"}, "C22") + f({"TYPE_061", "STAT_061"}, "C5")
                      + f({"SIFRA038"}, "C22") + tail});
        l.append({"xgk60ak0.dbf", &TRfsContext::taDBF1,
                  head + f({"CODE_060", "CODE_031"}, "C20") + f({"SIFR1061", "TIP__060"}, "C22")
                      + f({"OPIS_060"}, "C254")
                      + f({"TIPIZ060", "DOD__060", "IZVID060", "TRAJ_060", "SOCT_060", "CASE_060", "SSIF_NE4",
                           "PREV_060", "EXSTC060", "STAT_060", "TR_TP060", "TR_PA060", "TRTPR060", "TRTEX060",
                           "TRTAD060", "TEZ__060", "TTER_060"},
                          "C22")
                      + f({"INFO_060"}, "C254") + f({"SIFR2060"}, "C22") + tail});
        l.append({"xgo61grp.dbf", &TRfsContext::taDBF2,
                  head + f({"CODE_061", "CODE_060"}, "C20") + f({"DATUMIPL"}, "C19") + f({"USER_IPL"}, "C30")});
        l.append({"xgo61spg.dbf", &TRfsContext::taDBF3,
                  head + f({"CODE_061", "CODE_031"}, "C20") + f({"ORDR_061", "PERF_061", "LABG_061"}, "C22") + tail});
        l.append({"xgo65hc0.dbf", &TRfsContext::taDBF4,
                  head + f({"CODE_061"}, "C20") + f({"ORDIN065"}, "C22") + f({"CODE_055"}, "C20")
                      + f({"CARD_065"}, "C22") + tail});
        l.append({"xgo55shc.dbf", &TRfsContext::taDBF5,
                  head + f({"CODE_055", "CODEN055"}, "C20") + f({"ORDIN055", "CARD_055"}, "C22") + tail});
        l.append({"xgk55hc0.dbf", &TRfsContext::taDBF6,
                  head + f({"KONC_055", "STRU_055", "SIFRA000", "TYPE_055", "VALID055"}, "C22")
                      + f({"DESC_055"}, "C254") + f({"STAT_055"}, "C22") + f({"CODE_055"}, "C20")
                      + f({"INFO_055"}, "C254") + f({"CRIT_055"}, "C22") + f({"COTX_055", "COTXD055", "COTXL055"}, "C100")
                      + tail});
        l.append({"xgk62nhc.dbf", &TRfsContext::taDBF7,
                  head + f({"CODE_060", "CODE_011"}, "C20")
                      + f({"KOL1_062", "STAT_062", "OBV__110", "DAY__231", "TYPE_231", "TYPES231"}, "C22") + tail});
        l.append({"xgk55lab.dbf", &TRfsContext::taDBF8,
                  head
                      + f({"IZVID055", "SSIF_GP1", "REF__055", "REFMI055", "REFMA055", "VRMIN055", "VRMAX055",
                           "VRED_055", "TOL__055", "OPOZ_055", "PREV_055", "STIZP055", "STDEC055"},
                          "C40")
                      + f({"CODE_055"}, "C20")
                      + f({"RESUL055", "SIFRA031", "SIFRA", "INSTRU", "INSTR", "LAB", "ULAB", "TIP_IZPIS",
                           "SK_IZPIS", "RSIFRA", "PIKE", "RED", "VKLOP", "RMIMO055", "RMAMO055", "RMIZE055",
                           "RMAZE055", "SIFRA069"},
                          "C40")
                      + tail});
        // CODE_011 stands after the change stamps in this file, so code that goes by field number
        // must not assume that the stamps come last.
        l.append({"xgk62nhh.dbf", &TRfsContext::taDBF9,
                  head + f({"CODE_055"}, "C20") + f({"SIFRA062", "KOL1_062", "STAT_062"}, "C22") + tail
                      + f({"CODE_011"}, "C20")});
        return l;
    }();
    return files;
}

// These files take engines that grupneDatoteke also uses (taDBF1 to taDBF3) and, unlike that set,
// have no POPRAVI field at the front.
const QList<TGrupnaDatoteka> &datotekeGrup023()
{
    static const QList<TGrupnaDatoteka> files = [] {
        const auto f = &polja;
        const QStringList stamps = f({"USER_IPL", "USER_CRE"}, "C30") + f({"DATUMIPL", "DATUMCRE"}, "C17");
        const QStringList group = f({"SIFRA023"}, "C22") + f({"CODE_023"}, "C20");
        QList<TGrupnaDatoteka> l;
        l.append({"xgk23grp.dbf", &TRfsContext::taDBF1,
                  group + f({"DESC_023"}, "C254") + f({"TYPE_023", "STAT_023"}, "C5") + stamps});
        l.append({"xgp11hc0.dbf", &TRfsContext::taDBF2,
                  group + f({"SIFRA055"}, "C22") + f({"CODE_055"}, "C20") + f({"ORDIN011", "CARD_011"}, "C22")
                      + f({"INF__011"}, "C254") + f({"STAT_011"}, "C5") + stamps});
        l.append({"xgp23grp.dbf", &TRfsContext::taDBF3,
                  group + f({"SIFRA011"}, "C22") + f({"CODE_011"}, "C20") + f({"STAT_023"}, "C5") + stamps});
        return l;
    }();
    return files;
}

// This set shares taDBF, taDBF1 and taDBF2 with the group files. DATOD011 and DATDO011 are 19
// wide, room for a date with its dots and time.
const QList<TGrupnaDatoteka> &datotekePalet()
{
    static const QList<TGrupnaDatoteka> files = [] {
        const auto f = &polja;
        const QStringList head = f({"POPRAVI"}, "C1");
        QList<TGrupnaDatoteka> l;
        l.append({"xp116pal.dbf", &TRfsContext::taDBF,
                  head + f({"CODE_116"}, "C20") + f({"DESC_116"}, "C254") + f({"SERV_116", "STAT_116"}, "C5")
                      + f({"CODE_031"}, "C20")});
        l.append({"xp116nhc.dbf", &TRfsContext::taDBF1, head + f({"CODE_116", "CODE_011"}, "C20")});
        l.append({"xp011nhc.dbf", &TRfsContext::taDBF2,
                  head + f({"CODE_011"}, "C20") + f({"TYPE_011"}, "C5") + f({"OPIS_011"}, "C254")
                      + f({"SSIF_K05"}, "C20") + f({"KOL__011"}, "C22") + f({"SSIF_P23"}, "C20")
                      + f({"SIFRA081"}, "C22") + f({"SSIF_P11", "SSIF_Z07", "CODE_170", "SSIF_Z17"}, "C20")
                      + f({"COEF_011", "SIFRA013"}, "C22") + f({"KONTO011"}, "C20")
                      + f({"DATOD011", "DATDO011"}, "C19") + f({"SSIF_Z68", "SSIF_Z67"}, "C20")
                      + f({"DODOP011", "DEJOB011"}, "C5") + f({"CODE_010"}, "C20") + f({"STAT_011", "DECL_011"}, "C5")
                      + f({"SSIF_P20"}, "C20") + f({"INFO_011"}, "C254")});
        return l;
    }();
    return files;
}

bool odpriGrupeDBF(TRfsContext &fm, bool empty)
{
    return odpriDatoteke(fm, grupneDatoteke(), empty);
}

// Opens every file of the set and leaves each at its first record, emptied first if asked. It
// works in two passes so that no file is emptied until the opening pass has gone through the whole
// set; an exception while opening therefore leaves all the contents as they were.
bool odpriDatoteke(TRfsContext &fm, const QList<TGrupnaDatoteka> &files, bool empty)
{
    for (const TGrupnaDatoteka &d : files) {
        dbf::TXBase &e = fm.*d.engine;
        // The engine may still hold a file of another set, so it is closed before it gets a new
        // name.
        e.Close();
        e.setFilename(rfsPath(fm.currSaveDir, QString::fromLatin1(d.ime)));
        e.Open();
    }
    for (const TGrupnaDatoteka &d : files) {
        dbf::TXBase &e = fm.*d.engine;
        if (empty)
            e.DBFZap(0);
        e.GotoBOF();
    }
    return true;
}

// The group files use the engines taDBF to taDBF9, which include those of the other two sets, so
// this closes whichever set is open. Each Close is guarded by itself, because an exception leaving
// a destructor would end the program.
ZapriGrupneDatoteke::~ZapriGrupneDatoteke()
{
    for (const TGrupnaDatoteka &d : grupneDatoteke())
        if ((fm.*d.engine).Active())
            runGuarded([&] { (fm.*d.engine).Close(); });
}

// Creates an empty file for each entry of the three sets, with an engine of its own so that files
// open in a context are not disturbed. It stops at the first failure and leaves the files made
// before it in the folder.
bool zapisiPredlogeGrup(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const TGrupnaDatoteka &d : grupneDatoteke() + datotekeGrup023() + datotekePalet()) {
        dbf::TXBase e;
        const bool ok = e.DBFCreate(QDir(folder).filePath(QString::fromLatin1(d.ime)), d.polja);
        e.Close();
        if (!ok)
            return false;
    }
    return true;
}

QString datumZaDBF(const QString &text)
{
    // Once per exchange row: one pass and one allocation.
    const QStringView t(text);
    // Expects DD.MM.YYYY with an optional time from position 11. "01.02.2026 13:45:10" becomes
    // "01022026 13:45:10", the 17 characters of DATUMIPL; a midnight time is dropped, giving
    // "01022026". Anything past the seconds is cut off.
    const QStringView d = t.size() < 11 || t.mid(11, 8) == u"00:00:00" ? t.left(10) : t.left(19);
    QString out;
    out.reserve(d.size());
    for (const QChar c : d)
        if (c != u'.')
            out += c;
    return out;
}

// Makes a key that is equal for both spellings of a date and sorts by time as plain text:
// "01.02.2026 13:45:10" and "01022026 13:45:10" both give "2026.02.01 13:45:10". An empty date
// gives "..", which sorts before any date because a dot precedes the digits.
QString datumZaPrimerjavo(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("..");
    // A dot in third place tells the dotted form from the exchange form; the dots shift the month
    // by one place and the year and time by two.
    const bool dots = t.size() > 2 && t[2] == u'.';
    const QString day = t.left(2);
    const QString month = t.mid(dots ? 3 : 2, 2);
    const QString year = t.mid(dots ? 6 : 4, 4);
    const QString time = t.mid(dots ? 11 : 9, 8);
    QString key = year + u'.' + month + u'.' + day;
    // Midnight is left out because datumZaDBF drops it too; otherwise the same date would give two
    // different keys.
    if (!time.isEmpty() && time != u"00:00:00")
        key += u' ' + time;
    return key;
}

namespace {
[[noreturn]] void neStevilo(const QString &name, const QString &text)
{
    throw std::runtime_error(QStringLiteral("'%1' is not a valid number for %2").arg(text, name).toStdString());
}
} // namespace

// Blank text binds an empty variant instead of zero. Text that is not a whole number, such as
// "12.5", throws with the variable's name, so a bad value is not stored as 0.
void nastaviInt(ora::TOracleQuery &statement, const QString &name, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        statement.SetVariable(name, QVariant());
        return;
    }
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok)
        neStevilo(name, t);
    statement.SetVariable(name, v);
}

// Follows the same rules as nastaviInt, but reads the number through platform::formats, the
// formats that besediloStolpcaSt writes with.
void nastaviFloat(ora::TOracleQuery &statement, const QString &name, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        statement.SetVariable(name, QVariant());
        return;
    }
    bool ok = false;
    const double v = platform::formats::strToFloat(t, &ok);
    if (!ok)
        neStevilo(name, t);
    statement.SetVariable(name, v);
}

namespace {
template <typename Stavek>
void pripravi(const TRfsContext &fm, Stavek &q, const QString &sql, std::initializer_list<const char *> strings,
              std::initializer_list<const char *> integers)
{
    // A statement object is reused for different texts, so the variables of the previous one are
    // removed before the new ones are declared. Only names and types are set here; the values must
    // be bound before each run.
    q.Close();
    q.DeleteVariables();
    q.SetSQL(fm.zamenjave(sql, QStringLiteral("SQL")));
    for (const char *v : strings)
        q.DeclareVariable(QLatin1String(v), ora::otString);
    for (const char *v : integers)
        q.DeclareVariable(QLatin1String(v), ora::otInteger);
}
} // namespace

void pripraviStavek(const TRfsContext &fm, ora::TOracleDataSet &ds, const QString &sql,
                    std::initializer_list<const char *> strings, std::initializer_list<const char *> integers)
{
    pripravi(fm, ds, sql, strings, integers);
}

void pripraviStavek(const TRfsContext &fm, ora::TOracleQuery &q, const QString &sql,
                    std::initializer_list<const char *> strings, std::initializer_list<const char *> integers)
{
    pripravi(fm, q, sql, strings, integers);
}

// Returns the first column of the first row, or 0 when there is no row or the value is null, so
// callers cannot tell a stored 0 from a missing code. The data set is closed first so that Open
// runs the query again with the new value.
qlonglong najdiSifro(ora::TOracleDataSet &ds, const QString &variable, const QString &value)
{
    ds.Close();
    ds.SetVariable(variable, value);
    ds.Open();
    const qlonglong id = ds.IsEmpty() || ds.Fields(0).IsNull() ? 0 : ds.Fields(0).AsInteger();
    ds.Close();
    return id;
}

// Pads on the right and never shortens: "A1" at width 4 gets two blanks, while a longer text comes
// back unchanged.
QString dopolniPresledke(const QString &text, int width)
{
    return text.size() >= width ? text : text + QString(width - text.size(), u' ');
}

namespace {

// floatToStr of a number the data layer gives as a plain decimal text
// ("-1250.5": no exponent, no trailing zeros of the scale) without the round
// trip through a double, where that round trip gives the text back: at most
// 15 significant digits, written in fixed form (from 1e-4 to below 1e15).
// Else empty.
QString decimalnoBesedilo(QString text)
{
    const QChar *c = text.constData();
    const qsizetype n = text.size();
    qsizetype i = n > 0 && c[0] == u'-' ? 1 : 0;
    // Digits count as significant from the first nonzero one onwards. For "-1250.5" point is 5 and
    // significant is 5; for "0.00012" significant is 2 and leadingZeros is 3, the most that is
    // still accepted.
    qsizetype point = -1, significant = 0, leadingZeros = 0;
    bool seenDigit = false;
    for (; i < n; ++i) {
        const char16_t ch = c[i].unicode();
        if (ch == u'.' && point < 0) {
            point = i;
        } else if (ch >= u'0' && ch <= u'9') {
            if (seenDigit || ch != u'0') {
                seenDigit = true;
                ++significant;
            } else if (point >= 0) {
                ++leadingZeros;  // zeros after the point before the first digit
            }
        } else {
            return QString();
        }
    }
    // An empty text is no problem here: QString data ends with a null character, so start is 0 and
    // the first test below refuses it.
    const qsizetype start = c[0] == u'-' ? 1 : 0;
    // Refuses spellings that a round trip would change: a lone sign, ".5", "5.", "5.10", "01.5"
    // and "007", as well as numbers with too many digits or below 1e-4. "0.5" passes because its
    // point directly follows the single zero.
    if (n == start || significant > 15 || (point >= 0 && (point == start || point == n - 1 || c[n - 1] == u'0'))
        || (point >= 0 && c[start] == u'0' && point != start + 1) || (point < 0 && c[start] == u'0' && n > start + 1)
        || leadingZeros > 3)
        return QString();
    if (!seenDigit)
        return point < 0 && start == 0 ? text : QString();  // "0"
    // Writing into text may detach it from shared data, so c must not be used after this line.
    if (point >= 0)
        text[point] = platform::formats::kDecimalSeparator;
    return text;
}

} // namespace

// The null test comes first, so a null date or number gives an empty text and not a zero value.
// Dates and floats are written in the platform's formats, other types as the data layer gives
// them.
QString besediloStolpcaSt(const ora::TOracleQuery &q, int column)
{
    if (q.FieldIsNull(column))
        return QString();
    if (q.FieldType(column) == ora::otDate)
        return platform::formats::dateTimeToStr(q.FieldAsDate(column));
    if (q.FieldType(column) == ora::otFloat) {
        // An empty result means that the short way does not apply, since no number has an empty
        // text; the value then goes through the double.
        if (QString text = decimalnoBesedilo(q.FieldAsString(column)); !text.isEmpty())
            return text;
        return platform::formats::floatToStr(q.FieldAsFloat(column));
    }
    return q.FieldAsString(column);
}

QString besediloStolpca(const ora::TOracleQuery &q, const QString &column)
{
    const int i = q.FieldIndex(column);
    if (i < 0)
        return q.FieldAsString(column);  // raises the data layer's error for an unknown column
    return besediloStolpcaSt(q, i);
}

// Each query column must have the same name as its DBF field, since one name serves for both.
TVrsticaDBF &TVrsticaDBF::stolpci(const ora::TOracleQuery &q, std::initializer_list<const char *> columns)
{
    for (const char *c : columns)
        polje(QLatin1StringView(c), besediloStolpca(q, QString::fromLatin1(c)));
    return *this;
}

// The query must select DATIPL, as text that datumZaDBF can cut, and USER_IPL; the date goes into
// the field DATUMIPL.
TVrsticaDBF &TVrsticaDBF::sprememba(const ora::TOracleQuery &q)
{
    return polje(QLatin1StringView("DATUMIPL"), datumZaDBF(q.FieldAsString(QStringLiteral("DATIPL"))))
        .stolpci(q, {"USER_IPL"});
}

void TVrsticaDBF::vpisi(dbf::TXBase &dbf) const
{
    dbf.Insert();
    // The names are field names of ten characters or so: widened on the
    // stack, so that a look-up costs no allocation.
    char16_t wide[32];
    for (const auto &[name, value] : m_polja) {
        QString text;
        if (name.size() <= qsizetype(std::size(wide))) {
            // The cast through uchar keeps characters above 127 from being sign-extended into
            // wrong code units.
            for (qsizetype i = 0; i < name.size(); ++i)
                wide[i] = char16_t(uchar(name[i].toLatin1()));
            // fromRawData does not copy: text points into the buffer and is valid only until the
            // next name overwrites it.
            text = QString::fromRawData(reinterpret_cast<const QChar *>(wide), name.size());
        } else {
            text = QString(name);
        }
        // A name that the file does not have is skipped without an error, so a misspelt field
        // shows up only as an empty column.
        if (const int field = dbf.GetFieldNumberFromName(text); field > 0)
            dbf.PutFieldByNumber(field, value);
    }
    dbf.Post();
}

// Only a truly empty text becomes "0"; one made of blanks is returned as it is.
QString nicCePrazno(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// Runs one statement as a transaction of its own. The commit covers everything pending in the
// session, so earlier uncommitted work of the caller is made permanent, or undone by the rollback
// on an error. The result is the running total of errors, not the outcome of this statement, and
// goOn is only ever set to false, so the caller must start it as true.
int izvediInStej(ora::TOracleQuery &statement, const QString &label, int &errorCount, TMemo &resultMemo, bool &goOn,
                 QLineEdit &errorBox)
{
    try {
        statement.Execute();
        statement.Session()->Commit();
    } catch (const ora::EOracleError &e) {
        // A failed statement leaves nothing of its own behind: the rows
        // before it are committed one by one.
        statement.Session()->Rollback();
        ++errorCount;
        errorBox.setText(QString::number(errorCount));
        const QString line = label + u':' + e.Message();
        // The rollback above has already run, so no transaction stays open while the box waits for
        // an answer. The line goes into the memo whichever answer is given.
        if (common::IMessageDlg(line, common::mtWarning, common::mbYesNo, 0) == common::mrNo)
            goOn = false;
        resultMemo.Add(line);
    }
    return errorCount;
}

} // namespace tavo::refresh
