#pragma once
// The groups and activities import: its page (a row of four counters per
// table), the routine that brings the ten group exchange files into the DARV
// schema, and the pruning of the listed groups' links that the files no
// longer hold.
#include <QList>
#include <QString>

#include <array>

class QAction;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tavo::refresh {

class TfmRFS;
class TMemo;

struct TOsvezevanjeGrupStrani
{
    QWidget *tabOsveziGrupe = nullptr;
    QPushButton *btOsveziGrupe = nullptr;  // "Osveži"
    QAction *mmOsveziGrupe = nullptr;      // "Grupe,Aktivnosti" of "Osveževanje"
    // Per table: rows read, new rows, rows updated, failures and skipped rows.
    QLineEdit *edGrupeVseh = nullptr, *edGrupeNovih = nullptr, *edGrupePopr = nullptr, *edGrupeNap = nullptr;
    QLineEdit *edAktVseh = nullptr, *edAktNovih = nullptr, *edAktPopr = nullptr, *edAktNap = nullptr;
    QLineEdit *ed061Vseh = nullptr, *ed061Novih = nullptr, *ed061Popr = nullptr, *ed061Nap = nullptr;
    QLineEdit *ed055KVseh = nullptr, *ed055KNovih = nullptr, *ed055KPopr = nullptr, *ed055KNap = nullptr;
    QLineEdit *ed061SVseh = nullptr, *ed061SNovih = nullptr, *ed061SPopr = nullptr, *ed061SNap = nullptr;
    QLineEdit *ed065Vseh = nullptr, *ed065Novih = nullptr, *ed065Popr = nullptr, *ed065Nap = nullptr;
    QLineEdit *ed055SVseh = nullptr, *ed055SNovih = nullptr, *ed055SPopr = nullptr, *ed055SNap = nullptr;
    QLineEdit *ed062Vseh = nullptr, *ed062Novih = nullptr, *ed062Popr = nullptr, *ed062Nap = nullptr;
    QLineEdit *edLabVseh = nullptr, *edLabNovih = nullptr, *edLabPopr = nullptr, *edLabNap = nullptr;
    QLineEdit *edNhhVseh = nullptr, *edNhhNovih = nullptr, *edNhhPopr = nullptr, *edNhhNap = nullptr;
};

// Builds the page into the main window, its item in the "Osveževanje" menu,
// and hooks the button.
void zgradiStraniOsvezevanjaGrup(TfmRFS &fm);

// One row of a group-type import page: the table's caption and its four
// counters (rows read, new rows, rows updated, failures).
struct TVrsticaStevcev
{
    QString tabela;
    std::array<QLineEdit *, 4> stevci;
};
// Lays out an import page (its heading, the counters under their heads, the
// button) and adds it to the window's pages.
void postaviStranUvoza(TfmRFS &fm, QWidget *page, const QString &heading, const QList<TVrsticaStevcev> &rows,
                       QPushButton *button);

// The import; memo (meDyn) collects the result lines and ends with the summary.
void osveziGrupe(TfmRFS &fm, TMemo &memo);

// Deletes the links to activities, departments and items of the groups of
// xg_grupe.str that the link files no longer hold for them.
void pocistiPovezave(TfmRFS &fm);

// How a group-type import ends: the result file in the working folder, the
// command word of the log line, the closing message.
struct TKonecUvoza
{
    QString datoteka;        // "napGrupe.txt"
    QString ukaz;            // " REFRESH GRUPE : "
    QString sporocilo;       // shown when the run wrote no result line
    bool tihoPriPripravi;    // not with p_autoPrepare
    bool napakaDatotekeKonca;  // a result file that cannot be written ends the run
};
// The summary goes after the result lines of memo into the result file,
// then memo holds the log line (date, command, summary) for the run log;
// outside automation the viewer shows the file when lines (the run wrote
// result lines), else the closing message.
void koncajUvoz(TfmRFS &fm, TMemo &memo, bool lines, const QString &summary, const TKonecUvoza &k);

// Runs a statement that returns no rows on quSQL; a database error is shown
// and not passed on.
void izvediStavek(TfmRFS &fm, const QString &statement);

} // namespace tavo::refresh
