#pragma once
// The groups and activities export: its page (the group list memo with its
// buttons) and the routine that writes the chosen groups of the DARV schema,
// with their activities, department rows, services, items and item links,
// into the ten group exchange files of the save folder.
class QPushButton;
class QString;
class QWidget;

namespace tavo::refresh {

class TfmRFS;
class TMemo;

struct TGrupneStrani
{
    QWidget *tabPrGrupe = nullptr;
    TMemo *meGrupInit = nullptr;          // the group list, xg_grupe.str of the save folder
    QPushButton *btPrGrupe = nullptr;     // "Pripravi"
    QPushButton *btShraniGrupInit = nullptr;  // "Shrani inicializacijo"
};

// Builds the page into the main window, its item "Grupe,aktivnosti" in the
// "Priprava" menu, and hooks the buttons.
void zgradiStraniGrup(TfmRFS &fm);

// A list file of the save folder (Windows-1250, CR LF) into a memo, its
// name's letter case aside; false, the memo untouched, when there is none.
bool naloziMemo(TMemo &memo, const QString &path);
// The memo's lines into the file; a failure raises.
void shraniMemo(const TMemo &memo, const QString &path);

// Loads xg_grupe.str of the save folder (its name's letter case aside) into
// meGrupInit; false, the memo untouched, when there is no such file.
bool naloziSeznamGrup(TfmRFS &fm);

// The export. The list is parsed (and a list beyond the room refused) before
// any file is touched; all ten files must exist in the save folder.
void pripraviGrupe(TfmRFS &fm);

} // namespace tavo::refresh
