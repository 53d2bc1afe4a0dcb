#pragma once
// TAVO_MON's main window: an MDI frame that owns the program's session and
// settings (its MonitorContext), logs on at its first activation and opens the
// tool forms from its menu and tool bar.
#include "monitor/frame/monitorcontext.h"

#include <QMainWindow>
#include <QSize>
#include <QStringList>

class QAction;
class QMdiArea;
class QMenu;
class QToolBar;

namespace tavo::ora {
class TOracleQuery;
}

namespace tavo::monitor {

class TfmGesla;
class TfmUtils;

class TfmMonitor : public QMainWindow
{
    Q_OBJECT
public:
    static inline const QString kDesignCaption = QStringLiteral("SQL MONITOR/ADMINISTRATOR");

    // programFile: the running program's file, whose version the caption shows;
    // arguments: the command line after the program's name.
    explicit TfmMonitor(const QString &programFile, const QStringList &arguments = {}, QWidget *parent = nullptr);
    ~TfmMonitor() override;

    // The session, settings and state every form of the program reads.
    MonitorContext ctx;

    // Shows a tool form as an MDI child that frees itself when closed. Each
    // activation of the child calls its FormActivate slot, when it has one.
    // The child opens at least kMinChildSize large, as far as the work area
    // allows, and inside it.
    void showChild(QWidget *form);
    static constexpr QSize kMinChildSize{600, 400};

    // The server's "compatible" parameter: the first character is returned, the
    // third (upper case) goes to dod, the whole value to OracleVersionAll. Any
    // error gives "8", "0" and "8.xxx".
    QString readOracleVersion(ora::TOracleSession &session, QString &dod);

    QMdiArea *mdiArea;
    ora::TOracleQuery *quVersion;

    // Main menu mmGlavni. Items whose forms are not part of the program yet
    // are inserted into these menus by the forms' own code.
    QMenu *mnPrijavaNastavitve;
    QAction *mnPrijava;
    QAction *mnOdjava;
    QAction *mnNastavitve;
    QAction *mnDebug;
    QAction *mnInstalacija;
    QAction *mnSistem;
    QAction *mnPerformance;
    QAction *mnUporabniki;
    QMenu *mnPravice;
    QAction *mnUporabikGrupa;
    QAction *mnObjektnePravice;
    QAction *mnUpravljalec;
    QAction *mnMonitoring;
    QMenu *mnAnalize;
    QAction *mnAnalizeSistem;
    TfmUtils *fmUtils = nullptr;
    QAction *mnTabele;
    QAction *mnTableSpace;
    QAction *mnSpominObjekti;
    QAction *mnKontrolaStruktur;
    QMenu *mnSplosno;
    QAction *mnRBSTran;
    QAction *mnBloki;
    QAction *mnOracleDatoteke;
    QAction *mnUvozIzvoz;
    QAction *mnGesla;
    QAction *mnShranjevanje;
    QAction *mnOProgramu;
    QAction *mnIzhod;

    QToolBar *tbGlavni;
    QAction *tbConnect;
    QAction *tbSystem;
    QAction *tbUsers;
    QAction *tbRights;
    QAction *tbStorage;
    QAction *tbExit;

public slots:
    void FormActivate();
    void openButtons();
    void mnPrijavaClick();
    void mnOdjavaClick();
    void mnNastavitveClick();
    void mnDebugClick();
    void mnSistemClick();
    void mnPerformanceClick();
    void mnUpravljalecClick();
    void mnShranjevanjeClick();
    void mnRBSTranClick();
    void mnGeslaClick();
    void mnOProgramuClick();
    void mnIzhodClick();

signals:
    // The main form closed: the program ends.
    void formClosed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate(const QString &programFile, const QStringList &arguments);
    void buildMenu();
    void buildToolBar();
    void setLogonCaption();
    void geslaRule();

    // The log-on form still has to be shown.
    bool prvicNaFormi = true;
};

} // namespace tavo::monitor
