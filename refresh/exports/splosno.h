#pragma once
// The general tables: the export and import pages with the structure files
// they load, and the general export, which copies the rows of a table that a
// transfer structure file describes into its data DBF.
#include <QString>
#include <QStringList>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace tavo::ora {
class TOracleQuery;
}

namespace tavo::refresh {

class TfmRFS;

struct TSplosneStrani
{
    // export page
    QWidget *tabPrSplosne = nullptr;
    QLabel *laSplosne = nullptr;
    QLineEdit *edSplFile = nullptr, *edSplosnoFilter = nullptr;
    QGroupBox *gbSplosni = nullptr;
    QLineEdit *edKljuc = nullptr, *edAutoPolje = nullptr, *edPrStevec = nullptr;
    QCheckBox *cbDetail = nullptr;
    QToolButton *spGetStr = nullptr;
    QPushButton *btPrSplosno = nullptr, *btPrekini = nullptr, *btDBFPregled = nullptr, *btPrSplosnoShrani = nullptr;
    // import page
    QWidget *tabOsSplosno = nullptr;
    QLineEdit *edOsvFile = nullptr;
    QGroupBox *gbOsvOst = nullptr;
    QLineEdit *edOsvKljuc = nullptr, *edOsvAuto = nullptr;
    QLineEdit *edOsSplStevec = nullptr, *edOsSplNovih = nullptr, *edOsSplPopr = nullptr, *edOsSplInsert = nullptr,
              *edOsSplUpdate = nullptr, *edOsSplError = nullptr;
    QCheckBox *cbSamoPregled = nullptr;
    QToolButton *sbOsvGetStr = nullptr;
    QPushButton *btOsSplosno = nullptr, *btOsvPrekini = nullptr;
    // menu items
    QAction *mmOsvSplosne = nullptr, *mmPriprSplosno = nullptr, *MasterDetailtabele = nullptr, *mmKrStrukture = nullptr,
            *mmKreiranjeMasterDetailstrukture = nullptr;
    // The filter of the structure-file dialog, as the export page set it last.
    QString strFilter = QStringLiteral("Strukture (*.str)");
    QString strKoncnica = QStringLiteral("str");
};

// Builds the two pages into the main window, their menu items, and hooks the
// buttons to the loaders and the export.
void zgradiSplosneStrani(TfmRFS &fm);

// The lines of a Windows-1250 text file; a file that cannot be read raises.
QStringList preberiVrstice(const QString &path);

// The data DBF of a structure file: its path without the extension (cut at
// the first "." of the file name for a detail table), ".DBF" added when the
// name has no "." left.
QString podatkovniDBF(const QString &strFile, bool detail);

void pripraviSplosno(TfmRFS &fm);
void osveziSplosno(TfmRFS &fm);

// A column's value as the exchange files carry it: dates DD.MM.YYYY with the
// time unless it is midnight, numbers with the decimal comma, the rest as text.
QString besediloStolpca(const ora::TOracleQuery &q, int index);

// The key under which a long text of a general table travels in the
// long-text store: "SPL" + data DBF name + "." + column + "." + record.
QString kljucDolgegaBesedila(const QString &dbfName, const QString &column, quint32 recno);

} // namespace tavo::refresh
