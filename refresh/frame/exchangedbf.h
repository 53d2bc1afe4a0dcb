#pragma once
// What every exchange DBF file has in common: the first field POPRAVI (C 1),
// the mapping of an Oracle column to a DBF field, creating a file from a
// table's columns or from a field list, opening a file of the save folder and
// cutting a name at its first dot.
#include <QList>
#include <QString>

namespace tavo::dbf {
class TXBase;
}

namespace tavo::refresh {

class TRfsContext;

// One field of a DBF to create.
struct tipDBFStruktura
{
    QString polje;    // field name (the engine keeps its first 10 characters, upper-cased)
    QString tip;      // "C", "D" or "M" after the mapping
    int dolzina = 0;
    int decimalk = 0;
};

// The two mappings of an Oracle type, length and scale to a DBF field: the
// general one (general structure editor and generirajDBF) and the one of the
// master-detail structure editor. Both change the three values in place.
enum class TipMapping { Splosna, MasterDetail };
void prirediTip(QString &tip, int &dolz, int &dec, TipMapping mapping = TipMapping::Splosna);

// The text before its first "." when cut is set and there is one, else the text.
QString imeDoPike(const QString &text, bool cut);

// Creates a DBF from the first count entries of list through the context's
// engine object taDBF (closed afterwards). On failure shows "Neuspešno
// kreiranje tabele:" with the file name and returns false.
bool kreirajDBF(TRfsContext &fm, const QString &fileName, const QList<tipDBFStruktura> &list, int count);

// Creates the exchange file of table upor.tabela in the save folder: POPRAVI,
// then one field per column the logged-on user sees in ALL_TAB_COLUMNS (at
// most 250), mapped by the general mapping. A NUMBER or INTEGER column with a
// precision gets one more character for the sign. Errors of the dictionary
// query reach the caller.
bool generirajDBF(TRfsContext &fm, const QString &upor, const QString &tabela);

// Opens the file name of the save folder (".DBF" added when the name has no
// ".") in engine and sets its search field. When the file cannot be opened,
// shows "NE MOREM ODPRETI tabele: " with the name and returns false.
bool odpriTabelo(TRfsContext &fm, dbf::TXBase &engine, const QString &name, const QString &searchField);

} // namespace tavo::refresh
