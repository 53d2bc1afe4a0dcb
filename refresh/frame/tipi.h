#pragma once
// The records of a loaded transfer structure file, shared by the main window,
// the structure editors and the general export and import.
#include <QString>

namespace tavo::dbf {
class TXBase;
}
namespace tavo::ora {
class TOracleDataSet;
}

namespace tavo::refresh {

// A key column: name and type.
struct tipKljuc
{
    QString imePolja;
    QString tipPolja;
};

// A column to carry.
struct tipKolone
{
    QString imePolja;
    bool update = false;      // compared and updated for existing rows
    QString tipPolja;         // upper case
    int dolzina = 0;
    int decMest = 0;
    int pozOd = 0;            // 1 + the lengths of the columns before it
    QString mKolona;          // lookup column holding the code; empty: no lookup
    QString mTabela;          // lookup table
    dbf::TXBase *taDBF = nullptr;            // the lookup DBF (set by the import)
    ora::TOracleDataSet *quOra = nullptr;    // the lookup query (set by the import)
};

// A key column with its column data, built by the import.
struct tipKljucTxt
{
    QString imePolja;
    QString tipPolja;
    int pozicija = 0;
    int dolzina = 0;
    QString mKolona;
    QString mTabela;
    dbf::TXBase *taDBF = nullptr;
    ora::TOracleDataSet *quOra = nullptr;
};

// The DBF field a column is written to and read from: the engine keeps the
// first ten characters of a name, upper-cased.
inline QString imeDBFPolja(const QString &column)
{
    return column.left(10).toUpper();
}

} // namespace tavo::refresh
