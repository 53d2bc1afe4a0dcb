#pragma once
// The import side of the fixed table groups: the run frame they share, and
// the common code lists import (SKS) with its page.
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tavo::dbf {
class TXBase;
}

namespace tavo::refresh {

class TfmRFS;

struct TOsvezevanjeFiksnihStrani
{
    QWidget *tabOsveziSKS = nullptr;
    QLineEdit *edPotSKS = nullptr;
    QCheckBox *cbSKSsamoPreverjanje = nullptr, *cbBrez = nullptr;
    QPushButton *btOsveziSKS = nullptr, *btSKSPrekini = nullptr;
    QLineEdit *edStGlSKS = nullptr, *edInsGlSKS = nullptr, *edUpdGlSKS = nullptr, *edErrGlSKS = nullptr;
    QLineEdit *edStVrSKS = nullptr, *edInsVrSKS = nullptr, *edUpdVrSKS = nullptr, *edErrVrSKS = nullptr;
    QAction *mmOsveziSKS = nullptr;

    // Report forms (OBR).
    QWidget *tabOsveziOBR = nullptr;
    QLineEdit *edPotOBR = nullptr;
    QCheckBox *cbOBRsamoPreverjanje = nullptr;
    QPushButton *btOsveziOBR = nullptr, *btPrekiniObr = nullptr;
    QLineEdit *edSt900 = nullptr, *edIns900 = nullptr, *edUp900 = nullptr, *edErr900 = nullptr;
    QLineEdit *edSt901 = nullptr, *edIns901 = nullptr, *edUp901 = nullptr, *edErr901 = nullptr;
    QLineEdit *edSt902 = nullptr, *edIns902 = nullptr, *edUp902 = nullptr, *edErr902 = nullptr;
    QAction *mmOsveziObr = nullptr;
    // Parameters (PARAM); the exchange files are looked for in edPotOBR.
    QWidget *tabOsveziParametri = nullptr;
    QCheckBox *cbOsveziParametri = nullptr;
    QPushButton *btOsveziParam = nullptr, *btParPrekini = nullptr;
    QLineEdit *edSt007 = nullptr, *edIns007 = nullptr, *edErr007 = nullptr;
    QLineEdit *edSt107 = nullptr, *edIns107 = nullptr, *edErr107 = nullptr;
    QLineEdit *edSt207 = nullptr, *edIns207 = nullptr, *edErr207 = nullptr;
    QAction *mmOsveziParametri = nullptr;
    // Analysis definitions of medical data (AHC).
    QWidget *tabOsveziAnaMedHC = nullptr;
    QCheckBox *cbAHCTest = nullptr;
    QPushButton *btAHCOsvezi = nullptr, *btAHCPrekini = nullptr;
    QLineEdit *ed908Vseh = nullptr, *ed908Novih = nullptr, *ed908Popr = nullptr, *ed908Nap = nullptr;
    QLineEdit *edXMLVseh = nullptr, *edXMLNovih = nullptr, *edXMLPopr = nullptr, *edXMLNap = nullptr;
    QAction *mmAnalizemedpodatkovOsv = nullptr;
};

// One table of a group as the log lines and the error summary see it.
struct TTabelaSkupine
{
    QString ime;                       // in the log line, e.g. "DARV.KA000HED"
    QLineEdit *novih, *popr, *napak;   // counters of the log line (popr may be null: no "  UPD:")
};

// The per-group values of the frame.
struct TSkupina
{
    QList<std::pair<dbf::TXBase *, QString>> datoteke;   // handle and file, opened in order
    QStringList searchFields;
    QStringList prisotne;              // files that must be in the path field
    QLineEdit *pot;                    // the page's path field
    QLineEdit *potRezultata = nullptr; // folder of rezultati/ when not pot
    QCheckBox *samoPregled;
    QPushButton *start;
    bool izklopiStart = true;
    QString rezultat;                  // "SKS.rez"
    QString naslov;                    // title line of the result file
    QString vrsta;                     // run-history kind
    QString povzetekNapak;             // error summary
    bool povzetekTiho = false;         // shown through infoMessage (silent in automation)
    QString konecPreverjanja, konecOsvezevanja, niSprememb;
    bool prevelikFile = false;         // SKS: a viewer that cannot load says "Prevelik File:"
    QList<TTabelaSkupine> tabele;
    QList<QLineEdit *> stevci;         // cleared at the start
};

// What the rows of a run see of the frame.
class TTekSkupine
{
public:
    bool samoPregled = false;
    bool nadaljuj = true;
    bool spremembe = false;
    void pisi(const QString &line);
    // Raises a counter edit by one (the edit shows the count once above zero).
    static void dodaj(QLineEdit *counter);

private:
    friend void osveziSkupino(TfmRFS &, const TSkupina &, const std::function<void(TTekSkupine &)> &);
    QFile *m_file = nullptr;
};

// The run frame: opens the group's files, checks the presence files, writes
// the result file, and ends with the error summary, the run history, the log
// lines and the offer to show the changes. rows does the group's work.
void osveziSkupino(TfmRFS &fm, const TSkupina &skupina, const std::function<void(TTekSkupine &)> &rows);

void zgradiStraniOsvezevanjaFiksnih(TfmRFS &fm);
void osveziSKS(TfmRFS &fm);

// The report forms, parameters and analysis definitions imports with their
// pages (refresh/imports/osveziobrazce.cpp); built by zgradiStraniOsvezevanjaFiksnih.
void zgradiStraniOsvezevanjaObrazcev(TfmRFS &fm);
void osveziObrazce(TfmRFS &fm);
void osveziParametre(TfmRFS &fm);
void osveziAHC(TfmRFS &fm);

// A whole number of an exchange row that the run needs; anything else (an
// empty text included) raises the conversion error naming the text.
qlonglong celoStevilo(const QString &text);

} // namespace tavo::refresh
