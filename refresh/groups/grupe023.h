#pragma once
// The groups 023 transfer: the 023 groups (KA023GRP) with their item links
// (PO011HC0) and service links (PO023GRP), exported into three files of the
// save folder and imported by their codes; its export and import pages.
#include <QString>

class QAction;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tavo::refresh {

class TfmRFS;
class TMemo;
class TRfsContext;

struct TGrupe023Strani
{
    QWidget *tabPripr023 = nullptr;
    TMemo *meGrupInit023 = nullptr;       // the codes, XG_023.STR of the save folder
    QPushButton *btPripravi023 = nullptr;  // "Pripravi"
    QPushButton *btShrInit023 = nullptr;   // "Shrani inicializacijo"
    QAction *mmpriprGrupe0231 = nullptr;   // "Grupe 023" of "Priprava"
    QWidget *TabOsvezi023 = nullptr;
    QPushButton *btOsvezi023 = nullptr;    // "Osveži"
    QAction *mmGrupe023 = nullptr;         // "Grupe 023" of "Osveževanje"
    QLineEdit *ed023Vseh = nullptr, *ed023Novih = nullptr, *ed023Popr = nullptr, *ed023Nap = nullptr;
    QLineEdit *edPo011Vseh = nullptr, *edPo011Novih = nullptr, *edPo011Popr = nullptr, *edPo011Nap = nullptr;
    QLineEdit *edPo023Vseh = nullptr, *edPo023Novih = nullptr, *edPo023Popr = nullptr, *edPo023Nap = nullptr;
};

void zgradiStraniGrup023(TfmRFS &fm);

// ",G1,G2," of the memo's lines, each stripped of blanks; "," for none.
QString seznamGrupe023(TfmRFS &fm);
// Opens the three files (all before any is emptied).
bool odpriGrupe023DBF(TRfsContext &fm, bool empty);
void pripraviGrupe023(TfmRFS &fm);
void osveziGrupe023(TfmRFS &fm, TMemo &memo);

} // namespace tavo::refresh
