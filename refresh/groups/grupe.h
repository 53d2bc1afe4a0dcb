#pragma once
// What the group-type transfers share (groups and activities, groups 023,
// palettes): the group list of the export page, the ten group exchange files
// and their field lists, the exchange date form with its comparison key, the
// bind routines of the imports and the statement runner that counts, asks
// and logs the errors of one insert or update.
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class QLineEdit;

namespace tavo::dbf {
class TXBase;
}
namespace tavo::ora {
class TOracleDataSet;
class TOracleQuery;
}

namespace tavo::refresh {

class TRfsContext;
class TMemo;

// One entry of the group list: the group code, whether its services go with
// it, and its activity lines, each followed by a comma ("A10,B20,").
struct tipGrupaStr
{
    QString grupa;
    bool storitve = false;
    QString aktivnosti;
};

// The room of the group list.
inline constexpr int kMaxGrup = 99;

// Parses the lines of a group list into entries (numbered from 1 in the
// list, index 0 here). codeList receives every entry's code followed by a
// comma, count the number of entries. A list of more entries than limit is
// refused (raises, naming the limit) and leaves the outputs empty.
void razcleniGrupe(const QStringList &lines, std::vector<tipGrupaStr> &entries, int limit, QString &codeList,
                   int &count);

// Does the entry admit the activity? An entry without activity lines admits
// all; otherwise the code must be one of its lines, as a whole.
bool grupaDopusca(const tipGrupaStr &entry, const QString &code060);
// Is code one of the comma-ended items of list, as a whole?
bool vSeznamu(const QString &list, const QString &code);

// A group exchange file: its name in the save folder, the engine object of
// the context it is always opened on, and the fields of its template
// ("NAME=C<width>", the engine's field list form).
struct TGrupnaDatoteka
{
    const char *ime;
    dbf::TXBase TRfsContext::*engine;
    QStringList polja;
};
// The ten files in their fixed order.
const QList<TGrupnaDatoteka> &grupneDatoteke();

// The three files of the groups 023 transfer and the three of the palette
// transfer, in the same form.
const QList<TGrupnaDatoteka> &datotekeGrup023();
const QList<TGrupnaDatoteka> &datotekePalet();

// Opens the files of the save folder, each on its engine object; all are
// opened before any is emptied (empty set), so a missing one (the engine's
// error 60) leaves the others as they were. Each ends on its first record.
bool odpriDatoteke(TRfsContext &fm, const QList<TGrupnaDatoteka> &files, bool empty);

// Opens the ten files of the save folder, each on its engine object. All ten
// are opened before any is emptied (empty set), so a missing one (the
// engine's error 60) leaves the others as they were. Each ends on its first
// record.
bool odpriGrupeDBF(TRfsContext &fm, bool empty);

// Closes the ten files whatever ends the transfer that opened them.
struct ZapriGrupneDatoteke
{
    TRfsContext &fm;
    ~ZapriGrupneDatoteke();
};

// Writes the empty templates of the ten group files and of the six files of
// the groups 023 and palette transfers into folder; false when one cannot be
// made.
bool zapisiPredlogeGrup(const QString &folder);

// The exchange date form of a "DD.MM.YYYY HH24:MI:SS" text: dots removed,
// the time dropped when it is midnight. "" stays "".
QString datumZaDBF(const QString &text);
// The sortable key "YYYY.MM.DD[ HH:MI:SS]" of a date in the database form
// (DD.MM.YYYY...) or the exchange form (DDMMYYYY...); ".." for an empty text.
QString datumZaPrimerjavo(const QString &text);

// Binds a DBF text: empty is NULL, anything else must convert (integer, or a
// decimal number with the program's decimal comma) or the conversion error
// is raised.
void nastaviInt(ora::TOracleQuery &statement, const QString &name, const QString &text);
void nastaviFloat(ora::TOracleQuery &statement, const QString &name, const QString &text);

// Readies one of the window's datasets or statements for sql (its
// substitutions made): closed, the old variables gone, the named text and
// integer variables declared.
void pripraviStavek(const TRfsContext &fm, ora::TOracleDataSet &ds, const QString &sql,
                    std::initializer_list<const char *> strings, std::initializer_list<const char *> integers = {});
void pripraviStavek(const TRfsContext &fm, ora::TOracleQuery &q, const QString &sql,
                    std::initializer_list<const char *> strings, std::initializer_list<const char *> integers = {});
// A look-up by code on a dataset readied with its one variable: the first
// row's first column, 0 when there is none.
qlonglong najdiSifro(ora::TOracleDataSet &ds, const QString &variable, const QString &value);

// text right-padded with blanks to width.
QString dopolniPresledke(const QString &text, int width);
// A column's value as text in the program's settings: dates as the program
// writes them (the time only when it is not midnight), decimals with the
// program's decimal comma, NULL empty.
QString besediloStolpca(const ora::TOracleQuery &q, const QString &column);
// The same of the column at index (from 0).
QString besediloStolpcaSt(const ora::TOracleQuery &q, int column);

// One exchange row gathered before it is appended; a field the template
// lacks is left out.
class TVrsticaDBF
{
public:
    TVrsticaDBF()
    {
        m_polja.reserve(40);  // the widest file has 36 fields
        polje(QLatin1StringView("POPRAVI"), QString());
    }
    // name: a field name that outlives the row (a literal).
    TVrsticaDBF &polje(QLatin1StringView name, const QString &value)
    {
        m_polja.append({name, value});
        return *this;
    }
    TVrsticaDBF &stolpci(const ora::TOracleQuery &q, std::initializer_list<const char *> columns);
    // DATUMIPL (from the query's DATIPL) in the exchange date form, USER_IPL.
    TVrsticaDBF &sprememba(const ora::TOracleQuery &q);
    void vpisi(dbf::TXBase &dbf) const;

private:
    QList<std::pair<QLatin1StringView, QString>> m_polja;
};

// "0" for an empty text, else the text.
QString nicCePrazno(const QString &text);

// Executes the prepared statement and commits. A database error is rolled
// back, counted (the count shown in errorBox), asked about in a warning box
// (label:message; No clears goOn; asked in unattended runs too) and added as
// that line to resultMemo. Returns the error count.
int izvediInStej(ora::TOracleQuery &statement, const QString &label, int &errorCount, TMemo &resultMemo, bool &goOn,
                 QLineEdit &errorBox);

} // namespace tavo::refresh
