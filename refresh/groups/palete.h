#pragma once
// The palette transfer: the listed palettes (KA116PAL) with their service
// links (PO116NHC) and the services they name (KA011NHC), exported into three
// files of the save folder and added where the target lacks them; its export
// and import pages.
#include "refresh/groups/grupe.h"

#include <QString>
#include <QStringList>

#include <vector>

class QAction;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tavo::refresh {

class TfmRFS;
class TMemo;
class TRfsContext;

struct TPaleteStrani
{
    QWidget *tabPrPalete = nullptr;
    TMemo *mePalInit = nullptr;          // the palette list, xp_palet.str of the save folder
    QPushButton *btPrPal = nullptr;      // "Pripravi"
    QPushButton *btPrPalShr = nullptr;   // "Shrani inicializacijo"
    QAction *mmPrPalete = nullptr;       // "Palete" of "Priprava"
    QWidget *tabOsvPal = nullptr;
    QPushButton *btOsvPAL = nullptr;     // "Osveži"
    QAction *mmOsveziPalete = nullptr;   // "Palete" of "Osveževanje"
    QLineEdit *edPalVseh = nullptr, *edPalN = nullptr, *edPalPopr = nullptr, *edPalNap = nullptr;
    QLineEdit *ed116Vseh = nullptr, *ed116N = nullptr, *ed116Popr = nullptr, *ed116Nap = nullptr;
    QLineEdit *ed011Vseh = nullptr, *ed011N = nullptr, *ed011Popr = nullptr, *ed011Nap = nullptr;
};

void zgradiStraniPalet(TfmRFS &fm);

// Parses the palette list: lines stripped of trailing blanks only, "###"
// (from the line's start) opens an entry whose header follows; a first line
// that is not "###" is the header of an extra entry; an entry with an empty
// code stays. codeList gets each entry's code followed by a comma. A list of
// more entries than limit is refused (raises) and leaves the outputs empty.
void razcleniPalete(const QStringList &lines, std::vector<tipGrupaStr> &entries, int limit, QString &codeList,
                    int &count);
// Opens the three files (all before any is emptied).
bool odpriPaleteDBF(TRfsContext &fm, bool empty);
void pripraviPalete(TfmRFS &fm);
void osveziPalete(TfmRFS &fm, TMemo &memo);

} // namespace tavo::refresh
