#pragma once
// The export side of the four fixed groups of DARV code tables: common code
// lists (SKS), report forms (OBR), parameters (PARAM) and analysis
// definitions of medical data (AHC). Each routine reads its group from the
// database the main window is logged on to and writes one exchange DBF file
// per table into the save folder.
#include <QString>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tavo::ora {
class TOracleQuery;
}

namespace tavo::refresh {

class TfmRFS;

// The pages of the fixed-group exports with their controls; part of the main
// window, which the routines take as their context.
struct TPripravaFiksnihStrani
{
    // SKS
    QWidget *tabPripravaSKS = nullptr;
    QLineEdit *edFilterSKS = nullptr;   // LIKE patterns of SIFRA000, comma-separated
    QLineEdit *edGlav = nullptr, *edVred = nullptr;
    QPushButton *btPripravaSKS = nullptr;
    // OBR
    QWidget *tabPripravaObr = nullptr;
    QLineEdit *edFilterObr = nullptr;   // "%" or form numbers, comma-separated
    QCheckBox *cbUpdate = nullptr;
    QLineEdit *ed900PrObr = nullptr, *ed901PrObr = nullptr, *ed902PrObr = nullptr;
    QPushButton *btPripraviObr = nullptr;
    // PARAM
    QWidget *tabPripravaParametri = nullptr;
    QLineEdit *edFilterPar = nullptr;   // "%" or a condition over KA007PAR
    QLineEdit *edFIlter107 = nullptr;   // "%" or a condition over PR107PAR
    QCheckBox *cbSamoDef = nullptr;
    QLineEdit *ed007PrPar = nullptr, *ed107PrPar = nullptr, *ed207PrPar = nullptr;
    QPushButton *btPripravaPar = nullptr;
    // AHC
    QWidget *tabPrAnaMedHC = nullptr;
    QLineEdit *edAHCFilter = nullptr;   // "%" or quoted analysis codes, comma-separated
    QCheckBox *cbAHCUpdate = nullptr;
    QLineEdit *edAHC908 = nullptr, *edAHCXML = nullptr;
    QPushButton *btAHCPriprava = nullptr;
};

// Builds the four pages into the main window's page control, their items in
// the "Priprava" menu, and hooks the buttons to the routines.
void zgradiStraniPripraveFiksnih(TfmRFS &fm);

void pripraviSKS(TfmRFS &fm);
void pripraviObrazce(TfmRFS &fm);
void pripraviParametre(TfmRFS &fm);
void pripraviAHC(TfmRFS &fm);

// A column's integer value as decimal text, as the exchange files carry it;
// an empty column gives 0.
QString celoStevilo(const ora::TOracleQuery &q, const QString &column);

// The key under which the AHC export keeps the whole XML text of an
// I_XML_X03 row in the long-text store (the memo field of the exchange file
// holds only ten characters): "XML__003" followed by the row's SIFRAX03 as
// the exchange file carries it. The import reads it with
// PreberiLongText(key, TLongTextStore::Marker()); a key that is absent means
// the row's XML text was empty.
QString kljucXmlTeksta(const QString &sifrax03);

// Puts text under key into the long-text store whatever its length (the
// store itself keeps only texts of 256 characters or more), replacing an
// entry with the same key; an empty text removes the entry.
void shraniVShrambo(QStringList &lines, const QString &key, const QString &text);

// While a transfer runs: its button (when it has one to disable) and the
// menus are off, so that the message queue it lets run cannot start a second
// transfer on the shared handles. Whatever ends the transfer, they come back
// and the engine objects it uses are closed.
class TekIzvoza
{
public:
    TekIzvoza(TfmRFS &fm, QPushButton *button);
    ~TekIzvoza();
    TekIzvoza(const TekIzvoza &) = delete;
    TekIzvoza &operator=(const TekIzvoza &) = delete;

private:
    TfmRFS &m_fm;
    QPushButton *m_button;
    bool m_meniji = false;
};

} // namespace tavo::refresh
