#pragma once
// TAVO_RFS's main window: the whole frame of the program. It is the context
// every export and import routine works on (refresh/rfscontext.h) and holds
// the pages, with hidden tabs, that the menus choose.
#include "refresh/exportfixed.h"
#include "refresh/rfscontext.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QWidget;

namespace tavo::refresh {

class TMemo;
class TfmConnectOn;

class TfmRFS : public QMainWindow, public TRfsContext, public TPripravaFiksnihStrani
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
    // only) and switches them on again however work ends.
    void brezProzilcev(const QString &owner, const QString &table, const std::function<void()> &work);
    // The triggers of the parameter tables around the parameters import: each
    // switch by itself, an error ignored; on again however work ends.
    void prozilciParametrov(const QString &action);
    void brezProzilcevParametrov(const std::function<void()> &work);
    void showPage(QWidget *page);

    // The log-on form most recently created by prikaziPrijavo; it stays,
    // hidden, after it closes (a script's CONNECT fills it and connects).
    TfmConnectOn *fmConnectOn = nullptr;

public slots:
    void FormActivate();
    void btNShraniClick();
    void mmActivateLargeRBClick();
    void btDBFPregledClick();

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FormCreate(const QString &programFile, const QStringList &params);
    void buildPages();
    void buildMenus();
    void prvaAktivacija();

    bool m_activating = false;
    bool m_activationQueued = false;
};

} // namespace tavo::refresh
