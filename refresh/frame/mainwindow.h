#pragma once
// TAVO_RFS's main window: the whole frame of the program. It is the context
// every export and import routine works on (refresh/frame/rfscontext.h) and holds
// the pages, with hidden tabs, that the menus choose.
#include "refresh/exports/exportfixed.h"
#include "refresh/imports/osvezifiksne.h"
#include "refresh/groups/grupe023.h"
#include "refresh/groups/osvezigrupe.h"
#include "refresh/groups/palete.h"
#include "refresh/groups/pripravigrupe.h"
#include "refresh/frame/rfscontext.h"
#include "refresh/exports/splosno.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;

namespace tavo::refresh {

class TMemo;
class TfmConnectOn;

class TfmRFS : public QMainWindow, public TRfsContext, public TPripravaFiksnihStrani, public TSplosneStrani,
               public TOsvezevanjeFiksnihStrani, public TGrupneStrani,
               public TOsvezevanjeGrupStrani, public TGrupe023Strani, public TPaleteStrani
{
    Q_OBJECT
public:
    // programFile: the running program's file, whose version the caption
    // shows; params: the command-line parameters after the program name.
    explicit TfmRFS(const QString &programFile, const QStringList &params = {}, QWidget *parent = nullptr);
    ~TfmRFS() override;

    // --- pages ---
    QTabWidget *pcRFS;
    QWidget *TabNull;
    QWidget *tabNastavi;
    QWidget *tabHelp;
    // Settings page.
    QLineEdit *edNPot, *edNPotLog, *edNReplPot, *edNReplPotLog, *edOwner;
    QCheckBox *cbNSamoPreverjanje, *cbReplikacija;
    QPushButton *btNShrani;
    // Work memos (hidden) and the help memos.
    TMemo *meDyn, *mePopr, *meMU;
    TMemo *meKlic, *mePriprava, *meOsvezi;

    // --- menus ---
    QMenu *Connect1;
    QAction *Prijava1, *Nastavitev1, *mmActivateLargeRB;
    QMenu *mmOsvezevanje, *mmPriprava;
    QAction *Pomo1, *mmKonec;

    // Starts the unattended run 500 ms after the first log-on.
    QTimer *tiAutoStart;

    // --- operations ---
    void preberiNastavitev();
    // Writes the settings; a file that cannot be written raises.
    void ShraniNastavitev();
    void prikaziPrijavo();
    void NapolniMUuser();
    void omogociMenije(bool on);
    bool preveriDirektorije();
    bool preveriDirektorij(QLineEdit *edit);
    // Switches the triggers of owner.table ("DISABLE" or "ENABLE") when
    // replication is on.
    void prozilciTabele(const QString &owner, const QString &table, const QString &action);
    // Runs work with the triggers of owner.table switched off (replication
    // only) and switches the ones it switched off on again however work ends:
    // each is tried, and the ones that stay off are told once (raised after a
    // normal end, shown after an error of work, whose error is raised).
    void brezProzilcev(const QString &owner, const QString &table, const std::function<void()> &work);
    // The triggers of the parameter tables around the parameters import: each
    // switch by itself, an error ignored; on again however work ends.
    void prozilciParametrov(const QString &action);
    void brezProzilcevParametrov(const std::function<void()> &work);
    void showPage(QWidget *page);
    // Parses the structure file held in meDyn.
    int razcleniStrukturo();
    using TRfsContext::razcleniStrukturo;
    // Loads the structure file named in edOsvFile into the import page.
    void preberiStrukturo();
    // Appends the lines of meDyn to the run log.
    void DajVLog();
    using TRfsContext::DajVLog;

    // --- automation scripts ---
    // Runs the script once: the one-line script of the parameters or the
    // lines of the "@" file.
    void izvediSkripto();
    // Splits a script line into its command (upper case) and up to three
    // arguments.
    static void razcleniUkaz(const QString &line, QString &command, QString &arg1, QString &arg2, QString &arg3);
    // Settles password for a CONNECT: a text of two or more characters, else
    // the stored password of user at alias, else the fallback password of a
    // code "1" to "4"; else password stays and pautoG is cleared.
    void connectGeslo(const QString &alias, const QString &user, QString &password, const QString &given);
    // An alias "XXXXXS" becomes the destination database of the parameters,
    // another one beginning "XXXXX" the source database.
    QString zamenjajBazo(const QString &alias) const;
    // Triggers as (owner, name).
    using TriggerList = QList<QPair<QString, QString>>;
    // The triggers of owner.table, none outside replication; when the list
    // cannot be read its query is shown and the list is empty.
    TriggerList triggersOfTable(const QString &owner, const QString &table);
    // DISABLE stops at the first refusal; switched gets each trigger switched.
    // ENABLE tries every trigger, then raises one error naming each refusal.
    void switchTriggers(const TriggerList &triggers, const QString &action, TriggerList *switched = nullptr);

    // The log-on form most recently created by prikaziPrijavo; it stays,
    // hidden, after it closes (a script's CONNECT fills it and connects).
    TfmConnectOn *fmConnectOn = nullptr;

public slots:
    void FormActivate();
    void btNShraniClick();
    void mmActivateLargeRBClick();
    void btDBFPregledClick();
    void spGetStrClick();
    void sbOsvGetStrClick();
    void btPrSplosnoClick();
    void btOsSplosnoClick();
    // The unattended run: the script once or per installation, then the
    // window closes. An error no step catches ends it in the error box.
    void tiAutoStartTimer();

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FormCreate(const QString &programFile, const QStringList &params);
    void buildPages();
    void buildMenus();
    void prvaAktivacija();
    // The lines of the "@" script file; a missing or empty file raises.
    QStringList preberiSkripto() const;
    void naloziInstalacije();
    void izvediVrstico(const QString &line);
    void ukazConnect(const QString &user, const QString &given, const QString &alias);
    void ukazLargeRB(const QString &arg);
    void ukazRefresh(QString list);
    void ukazPrepare(QString list);
    void ukazSQL(const QString &arg);
    // Presses what a script item stands for: the menu item, then the page's
    // button, after unchecking the box named (when there is one). An item
    // whose page this program does not have ends the run, naming it.
    void pritisni(const QString &command, const QString &item, const char *box, const char *action,
                  const char *button);
    void izklopiLargeRB();
    // A general table of a PREPARE or REFRESH line.
    void pripraviSplosnoIzSkripte(const QString &item);
    void osveziSplosnoIzSkripte(const QString &item);

    bool m_activating = false;
    bool m_activationQueued = false;
    // A LARGERB line switched the segment on and no line switched it off.
    bool m_largeRBCaka = false;
};

} // namespace tavo::refresh
