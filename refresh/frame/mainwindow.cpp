/*
 * Runs the main window: builds its pages and menus, reads and writes the settings, logs on and
 * starts what the command line asks for. The first activation is queued once to the event loop; it
 * checks the folders, reads a script if one is named, shows the log-on form and then either starts
 * the timer or leaves the window to the user. User, alias, folders and flags are shared members,
 * so the order in which settings, parameters and script set them decides which value holds. The
 * trigger methods switch Oracle triggers off around a piece of work and on again.
 */
#include "refresh/frame/mainwindow.h"

#include "common/dialoghooks.h"
#include "common/ifileinfo.h"
#include "common/imessagedlg.h"
#include "common/settings.h"
#include "platform/paths.h"
#include "refresh/frame/connon.h"
#include "refresh/frame/dbfazur.h"
#include "refresh/frame/rfsui.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tavo::refresh {

namespace {

// An identifier from the dictionary as a quoted Oracle name.
QString quotedName(const QString &name)
{
    // A quote inside the name is doubled, so A"B becomes "A""B". Quoting keeps the name exactly as
    // the dictionary spells it, lower case and special characters included.
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

} // namespace

TfmRFS::TfmRFS(const QString &programFile, const QStringList &params, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmRFS"));
    setWindowTitle(p_nizMain);
    tiAutoStart = new QTimer(this);
    tiAutoStart->setObjectName(QStringLiteral("tiAutoStart"));
    // Only prepared here; prvaAktivacija starts it after the log-on, and only for a run with
    // parameters.
    tiAutoStart->setInterval(500);
    connect(tiAutoStart, &QTimer::timeout, this, &TfmRFS::tiAutoStartTimer);
    buildPages();
    buildMenus();
    zgradiStraniPripraveFiksnih(*this);
    zgradiSplosneStrani(*this);
    zgradiStraniOsvezevanjaFiksnih(*this);
    zgradiStraniGrup(*this);
    zgradiStraniOsvezevanjaGrup(*this);
    zgradiStraniGrup023(*this);
    zgradiStraniPalet(*this);
    // Comes last: reading the settings fills fields such as edPotSKS and cbSamoPregled, which the
    // page builders above must have made, and disabling the menus needs buildMenus.
    FormCreate(programFile, params);
}

TfmRFS::~TfmRFS()
{
    // FormDestroy: the long-text store goes back to its file.
    if (LongTextStoreExists())
        runGuarded([this] { SaveFileStringList(); });
    // The context (session, datasets, DBF engines) is a later base than the
    // window, so it would go first: the pages and forms that use it go now.
    delete fmConnectOn;
    fmConnectOn = nullptr;
    // The tab widget is a child of the window. Deleting a QObject takes it out of its parent, so
    // the window's own clean-up does not delete it a second time.
    delete pcRFS;
    pcRFS = nullptr;
}

void TfmRFS::buildPages()
{
    pcRFS = new QTabWidget(this);
    pcRFS->setObjectName(QStringLiteral("pcRFS"));
    // The pages are changed through the menus and showPage alone, which is why the tabs get empty
    // captions.
    pcRFS->tabBar()->hide();
    setCentralWidget(pcRFS);

    TabNull = new QWidget;
    TabNull->setObjectName(QStringLiteral("TabNull"));
    {
        auto *picture = new QLabel(p_nizMain, TabNull);
        picture->setAlignment(Qt::AlignCenter);
        QFont f = picture->font();
        f.setPointSize(f.pointSize() * 3);
        f.setBold(true);
        picture->setFont(f);
        auto *l = new QVBoxLayout(TabNull);
        l->addWidget(picture);
    }
    pcRFS->addTab(TabNull, QString());

    tabNastavi = new QWidget;
    tabNastavi->setObjectName(QStringLiteral("tabNastavi"));
    {
        const auto edit = [this](const char *name) {
            auto *e = new QLineEdit(tabNastavi);
            e->setObjectName(QLatin1String(name));
            return e;
        };
        edNPot = edit("edNPot");
        edNPotLog = edit("edNPotLog");
        edNReplPot = edit("edNReplPot");
        edNReplPotLog = edit("edNReplPotLog");
        edOwner = edit("edOwner");
        cbNSamoPreverjanje = new QCheckBox(QStringLiteral("samo preverjanje"), tabNastavi);
        cbNSamoPreverjanje->setObjectName(QStringLiteral("cbNSamoPreverjanje"));
        cbReplikacija = new QCheckBox(QStringLiteral("Replikacija"), tabNastavi);
        cbReplikacija->setObjectName(QStringLiteral("cbReplikacija"));
        btNShrani = new QPushButton(QStringLiteral("Shrani"), tabNastavi);
        btNShrani->setObjectName(QStringLiteral("btNShrani"));
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("Direktorij datotek:"), edNPot);
        form->addRow(QStringLiteral("Direktorij dnevnika:"), edNPotLog);
        form->addRow(QString(), cbNSamoPreverjanje);
        form->addRow(QString(), cbReplikacija);
        form->addRow(QStringLiteral("Direktorij datotek replikacije:"), edNReplPot);
        form->addRow(QStringLiteral("Direktorij dnevnika replikacije:"), edNReplPotLog);
        form->addRow(QStringLiteral("Lastnik:"), edOwner);
        auto *l = new QVBoxLayout(tabNastavi);
        l->addLayout(form);
        auto *b = new QHBoxLayout;
        b->addWidget(btNShrani);
        b->addStretch();
        l->addLayout(b);
        l->addStretch();
        // btNShraniClick can throw when the settings cannot be written, and an exception must not
        // leave a Qt slot.
        connect(btNShrani, &QPushButton::clicked, this, [this] { runGuarded([this] { btNShraniClick(); }); });
    }
    pcRFS->addTab(tabNastavi, QString());

    tabHelp = new QWidget;
    tabHelp->setObjectName(QStringLiteral("tabHelp"));
    {
        auto *help = new QTabWidget(tabHelp);
        const auto memo = [help](const char *name, const QString &caption) {
            auto *m = new TMemo;
            m->setObjectName(QLatin1String(name));
            m->setReadOnly(true);
            help->addTab(m, caption);
            return m;
        };
        meKlic = memo("meKlic", QStringLiteral("Klicni parametri"));
        mePriprava = memo("mePriprava", QStringLiteral("Priprava podatkov"));
        meOsvezi = memo("meOsvezi", QStringLiteral("Osveževanje"));
        meKlic->SetLines({
            QStringLiteral("TAVO_RFS [@skripta | ukaz] [izvor] [cilj] [oznake] [direktorij] [dnevnik]"),
            QStringLiteral("  @skripta      ukazi iz datoteke skripta (@MU_ : samodejna prijava)"),
            QStringLiteral("  direktorij    direktorij izmenjevalnih datotek in dnevnika"),
            QStringLiteral("  dnevnik       direktorij dnevnika"),
        });
        mePriprava->SetLines({QStringLiteral("Priprava zapiše izbrane tabele v izmenjevalne datoteke DBF "
                                             "v direktoriju datotek.")});
        meOsvezi->SetLines({QStringLiteral("Osveževanje prebere izmenjevalne datoteke DBF in popravi tabele "
                                           "v bazi, na katero ste prijavljeni.")});
        auto *l = new QVBoxLayout(tabHelp);
        l->addWidget(help);
    }
    pcRFS->addTab(tabHelp, QString());

    // Work memos the routines fill; never shown.
    const auto hidden = [this](const char *name) {
        auto *m = new TMemo(this);
        m->setObjectName(QLatin1String(name));
        m->hide();
        return m;
    };
    meDyn = hidden("meDyn");
    mePopr = hidden("mePopr");
    meMU = hidden("meMU");
}

void TfmRFS::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    Connect1 = bar->addMenu(QStringLiteral("Prijava/Nastavitev"));
    Connect1->setObjectName(QStringLiteral("Connect1"));
    // Opening a top menu puts the blank page back, so the page of the former choice does not stay
    // behind the new one.
    connect(Connect1, &QMenu::aboutToShow, this, [this] { showPage(TabNull); });
    Prijava1 = Connect1->addAction(QStringLiteral("Prijava"));
    Prijava1->setObjectName(QStringLiteral("Prijava1"));
    connect(Prijava1, &QAction::triggered, this, [this] { runGuarded([this] { prikaziPrijavo(); }); });
    Nastavitev1 = Connect1->addAction(QStringLiteral("Nastavitev"));
    Nastavitev1->setObjectName(QStringLiteral("Nastavitev1"));
    connect(Nastavitev1, &QAction::triggered, this, [this] { showPage(tabNastavi); });
    mmActivateLargeRB = Connect1->addAction(QStringLiteral("LargeRB ON"));
    mmActivateLargeRB->setObjectName(QStringLiteral("mmActivateLargeRB"));
    mmActivateLargeRB->setCheckable(true);
    connect(mmActivateLargeRB, &QAction::triggered, this, [this] {
        // The check mark follows the segment, not the click: the handler sets it.
        mmActivateLargeRB->setChecked(!mmActivateLargeRB->isChecked());
        runGuarded([this] { mmActivateLargeRBClick(); });
    });

    mmOsvezevanje = bar->addMenu(QStringLiteral("Osveževanje"));
    mmOsvezevanje->setObjectName(QStringLiteral("mmOsvezevanje"));
    connect(mmOsvezevanje, &QMenu::aboutToShow, this, [this] { showPage(TabNull); });
    mmPriprava = bar->addMenu(QStringLiteral("Priprava"));
    mmPriprava->setObjectName(QStringLiteral("mmPriprava"));
    connect(mmPriprava, &QMenu::aboutToShow, this, [this] { showPage(TabNull); });

    Pomo1 = bar->addAction(QStringLiteral("Pomoč"));
    Pomo1->setObjectName(QStringLiteral("Pomo1"));
    connect(Pomo1, &QAction::triggered, this, [this] { showPage(tabHelp); });
    mmKonec = bar->addAction(QStringLiteral("Konec"));
    mmKonec->setObjectName(QStringLiteral("mmKonec"));
    connect(mmKonec, &QAction::triggered, this, &QWidget::close);
}

void TfmRFS::FormCreate(const QString &programFile, const QStringList &params)
{
    // Stays true until prvaAktivacija has run; event and FormActivate both go by it.
    p_prvicNaFormi = true;
    p_sl.clear();
    p_replikacija = false;
    p_rfsShrani = false;
    p_autoPrepare = false;
    // The base of later window titles: prikaziPrijavo adds the alias to it after each log-on.
    pOrgMainCaption = p_nizMain + common::TIFileInfo(programFile).versionCaption();
    setWindowTitle(pOrgMainCaption);
    // The date format of the process ("DD.MM.YYYY" with ".") is the platform's
    // formats table, which every program shares.
    currReplikacija = false;
    currInclude.clear();
    currTabela.clear();
    currUserAsDarv = QStringLiteral("DARV");
    currUserAsPlomek = QStringLiteral("PLOMEK");
    // Before the parameters are looked at, so folders given on the command line win over the
    // stored ones.
    preberiNastavitev();
    showPage(TabNull);
    // The work menus stay off until prikaziPrijavo finds a connected session.
    omogociMenije(false);

    declRunParam = !params.isEmpty();
    // A parameter that was not given reads as empty text.
    const auto param = [&](int i) { return i < params.size() ? params[i] : QString(); };
    runParamType = param(0);
    runParamvalue1 = param(1);
    runParamvalue2 = param(2);
    runParamvalue3 = param(3);
    runParamvalue4 = param(4);
    runParamvalue5 = param(5);
    // The fifth parameter is the folder for files and log alike, and a sixth replaces it for the
    // log only: with C:\A and C:\B the files go to C:\A and the log to C:\B. The pNastavitev
    // copies are left alone, so such folders are not stored with the settings.
    if (params.size() >= 5) {
        nastaviSaveDir(runParamvalue4);
        currDirLog = runParamvalue4;
    }
    if (params.size() >= 6)
        currDirLog = runParamvalue5;
    pAutomatika = false;
}

void TfmRFS::showPage(QWidget *page)
{
    pcRFS->setCurrentWidget(page);
}

void TfmRFS::DajVLog()
{
    DajVLog(meDyn->Lines());
}

void TfmRFS::preberiNastavitev()
{
    const common::RfsSettings s = common::RfsSettings::read(common::monitorIni(common::Program::Refresh));
    currUser = s.currUser;
    currServer = s.currServer;
    nastaviSaveDir(s.currSaveDir);
    // The folders are kept twice: currSaveDir and currDirLog are the ones in use and may be
    // replaced by parameters or by replication, while the pNastavitev copies hold the ordinary
    // ones for the settings page and for saving.
    pNastavitevSaveDir = s.currSaveDir;
    currDirLog = pNastavitevDirLog = s.currDirLog;
    currReplSaveDir = s.currReplSaveDir;
    currReplDirLog = s.currReplDirLog;
    currOwner = s.currOwner;
    currReplikacija = s.currReplikacija;
    currSamoPreverjanje = s.currSamoPreverjanje;
    currLargeRBName = s.currLargeRBName;
    currShrani = s.currShrani;
    edNPot->setText(currSaveDir);
    cbNSamoPreverjanje->setChecked(currSamoPreverjanje);
    cbSamoPregled->setChecked(currSamoPreverjanje);
    edPotSKS->setText(currSaveDir);
    cbSKSsamoPreverjanje->setChecked(currSamoPreverjanje);
    edPotOBR->setText(currSaveDir);
    cbOBRsamoPreverjanje->setChecked(currSamoPreverjanje);
    cbReplikacija->setChecked(currReplikacija);
    // Done after the page fields are filled, so they are given the ordinary folder, while with
    // replication on the work itself uses the replication folders.
    if (currReplikacija) {
        nastaviSaveDir(currReplSaveDir);
        currDirLog = currReplDirLog;
    }
    // The stored password is taken over only when the settings carry the code for storing it;
    // otherwise currPassword keeps its value.
    if (currShrani == common::ini::kShraniCode)
        currPassword = s.currPassword;
}

void TfmRFS::ShraniNastavitev()
{
    common::RfsSettings s;
    s.currUser = currUser;
    s.currServer = currServer;
    // Taken from the pNastavitev copies, not from the folders in use; otherwise a replication or
    // command-line folder would be written as the ordinary one.
    s.currSaveDir = pNastavitevSaveDir;
    s.currDirLog = pNastavitevDirLog;
    s.currReplSaveDir = currReplSaveDir;
    s.currReplDirLog = currReplDirLog;
    s.currOwner = currOwner;
    s.currReplikacija = currReplikacija;
    s.currSamoPreverjanje = currSamoPreverjanje;
    platform::IniFile ini = common::monitorIni(common::Program::Refresh);
    // The error names the file and the reason and goes to the caller, so btNShraniClick stops
    // before it reads the settings back.
    if (!s.write(ini))
        throw std::runtime_error(QStringLiteral("Napaka pri pisanju nastavitev v %1: %2")
                                     .arg(ini.fileName(), ini.lastError()).toStdString());
}

bool TfmRFS::event(QEvent *e)
{
    const bool r = QMainWindow::event(e);
    const bool activated = e->type() == QEvent::WindowActivate;
    if (p_prvicNaFormi && (activated || e->type() == QEvent::Show)) {
        // The first activation shows the log-on form modally: it runs from the
        // event loop, not inside this event. Showing counts too, for
        // platforms without window activation (offscreen).
        if (!m_activationQueued) {
            // Show and WindowActivate can both arrive before the queued call runs; the flag lets
            // only the first of them queue it.
            m_activationQueued = true;
            QMetaObject::invokeMethod(this, [this] { runGuarded([this] { FormActivate(); }); },
                                      Qt::QueuedConnection);
        }
    } else if (activated) {
        // Once the first activation is over, this only refills the settings page.
        runGuarded([this] { FormActivate(); });
    }
    return r;
}

void TfmRFS::FormActivate()
{
    // Must precede prvaAktivacija: its folder check reads the fields edNPot and edNPotLog, and the
    // log field has not been filled by preberiNastavitev.
    edNPotLog->setText(pNastavitevDirLog);
    edNPot->setText(pNastavitevSaveDir);
    edNReplPotLog->setText(currReplDirLog);
    edNReplPot->setText(currReplSaveDir);
    edOwner->setText(currOwner);
    // The log-on form's closing activates the window again while the first
    // activation is still running.
    if (!p_prvicNaFormi || m_activating)
        return;
    m_activating = true;
    // Clears the flag on every way out, an exception included.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_activating};
    prvaAktivacija();
}

void TfmRFS::prvaAktivacija()
{
    // Done once, however it ends: an error on the way must not bring the
    // log-on back at the next activation.
    struct Once
    {
        bool &flag;
        ~Once() { flag = false; }
    } once{p_prvicNaFormi};
    // A folder that is still missing brings up the settings page but does not stop the log-on.
    if (!preveriDirektorije())
        showPage(tabNastavi);
    // A script whose name starts with @MU_ passes both this test and the next. Setting
    // currMoreInstall here makes prikaziPrijavo leave p_autoConnect as it is.
    if (runParamType.startsWith(QStringLiteral("@MU_"))) {
        currMoreInstall = true;
        p_autoConnect = true;
    }
    if (runParamType.startsWith(u'@')) {
        pAutomatika = true;
        // A missing or empty script stops here, before the log-on.
        p_sl = preberiSkripto();
        // Only the first line is looked at here, to get the log-on data; p_sl itself stays whole.
        // The list must not be empty, as first() needs an element.
        QString command, user, given, alias;
        razcleniUkaz(p_sl.first(), command, user, given, alias);
        if (command == u"CONNECT") {
            // The placeholders of the aliases are known from the parameters
            // already; the log-on form must not start on "XXXXX".
            if (runParamvalue1 != u"NULL")
                p_sourceBase = runParamvalue1;
            // The word NULL as a parameter means no value and leaves the base as it was.
            if (runParamvalue2 != u"NULL")
                p_destBase = runParamvalue2;
            currUser = user;
            currPassword = given;
            currServer = zamenjajBazo(alias);
            p_autoConnect = true;
            connectGeslo(currServer, currUser, currPassword, given);
        }
    }
    prikaziPrijavo();
    // Without a session there is nothing to work on, so giving up the log-on ends the window.
    if (!osOracle.Connected()) {
        close();
        return;
    }
    QStringList lines;
    // Replaces the guess made from the script name by what is found for the alias just logged on
    // to.
    currMoreInstall = aliJeVecInstacijNaTrenutniInstanci(currServer, &lines);
    meMU->SetLines(lines);
    if (currMoreInstall)
        setWindowTitle(p_nizMain + QStringLiteral("  ") + currUser + u'@' + currServer + QStringLiteral("  (MULTIUSER) "));
    initLogParam();
    if (declRunParam) {
        naloziInstalacije();
        // Only once the installations are known: a run without them would
        // end at once as if it had done its work.
        tiAutoStart->start();
    } else {
        // Without its installation row the defaults DARV and PLOMEK stay.
        runGuarded([this] { NapolniMUuser(); });
        p_autoConnect = true;
        p_sl.clear();
        // With pautoG off, a later log-on from the menu sets p_autoConnect to false, unless
        // currMoreInstall holds.
        pautoG = false;
        pAutomatika = false;
    }
}

void TfmRFS::prikaziPrijavo()
{
    // The form is built anew for each log-on. The closed one stays until the next call or the
    // destructor.
    delete fmConnectOn;
    fmConnectOn = new TfmConnectOn(*this, this);
    // pautoG counts for one log-on only: it is handed to p_autoConnect and cleared. With several
    // installations the caller's p_autoConnect stands.
    if (!currMoreInstall) {
        p_autoConnect = pautoG;
        pautoG = false;
    }
    common::showModal(*fmConnectOn);
    // Follows the session, not the way the form was closed, so leaving the form while still
    // connected keeps the menus on.
    omogociMenije(osOracle.Connected());
    setWindowTitle(pOrgMainCaption + QStringLiteral("       ") + currServer.toUpper());
}

void TfmRFS::NapolniMUuser()
{
    // Set before the query, so these values stand when there is only one installation, when the
    // user has no row and when the query fails.
    currInstanceAs = currServer;
    currUserAsDarv = QStringLiteral("DARV");
    currUserAsPlomek = QStringLiteral("PLOMEK");
    if (!currMoreInstall)
        return;
    ora::TOracleQuery q;
    q.SetSession(&osOracle);
    q.SetSQL(QStringLiteral("select instance, user_darv, user_plomek from tavo_util.tavo_instalations "
                            "where username = :upor"));
    q.DeclareVariable(QStringLiteral("upor"), ora::otString);
    q.SetVariable(QStringLiteral("upor"), currUser);
    q.Execute();
    // Only the first row counts.
    if (!q.Eof()) {
        currInstanceAs = q.FieldAsString(QStringLiteral("INSTANCE"));
        currUserAsDarv = q.FieldAsString(QStringLiteral("USER_DARV"));
        currUserAsPlomek = q.FieldAsString(QStringLiteral("USER_PLOMEK"));
    }
    q.Close();
}

void TfmRFS::omogociMenije(bool on)
{
    mmOsvezevanje->menuAction()->setEnabled(on);
    mmPriprava->menuAction()->setEnabled(on);
}

bool TfmRFS::preveriDirektorije()
{
    // Stops at the first folder that is refused, so the user is not asked about the second.
    return preveriDirektorij(edNPot) && preveriDirektorij(edNPotLog);
}

bool TfmRFS::preveriDirektorij(QLineEdit *edit)
{
    // After the folder has been created the loop checks it once more, and only an existing folder
    // returns true. An empty path counts as missing.
    for (;;) {
        const QString folder = edit->text();
        // The check and the creation use the mapped path; the question shows the path as it was
        // entered.
        const QString native = platform::mapWindowsPath(folder);
        if (!folder.isEmpty() && QFileInfo(native).isDir())
            return true;
        if (common::IMessageDlg(QStringLiteral("Direktorij ") + folder + QStringLiteral(" ne obstaja!       Generiraj ?"),
                                common::mtWarning, common::mbYesNo, 0) != common::mrYes)
            return false;
        // Level by level, so the message can name the level that failed.
        QString prefix;
        for (qsizetype i = 0; i < native.size(); ++i) {
            prefix += native[i];
            // A level ends at a slash or at the last character: /data/dbf is tried as /, /data/
            // and /data/dbf.
            if (native[i] != u'/' && i != native.size() - 1)
                continue;
            if (!QFileInfo(prefix).isDir() && !QDir().mkdir(prefix)) {
                ShowMessage(QStringLiteral("Direktorija ") + prefix + QStringLiteral(" NE MOREM KREIRATI!"));
                return false;
            }
        }
    }
}

void TfmRFS::btNShraniClick()
{
    // Nothing is taken over until both folders exist, so a refusal leaves the settings and the
    // page as they are.
    if (!preveriDirektorije())
        return;
    nastaviSaveDir(edNPot->text());
    pNastavitevSaveDir = edNPot->text();
    currDirLog = pNastavitevDirLog = edNPotLog->text();
    currReplSaveDir = edNReplPot->text();
    currReplDirLog = edNReplPotLog->text();
    currSamoPreverjanje = cbNSamoPreverjanje->isChecked();
    currReplikacija = cbReplikacija->isChecked();
    currOwner = edOwner->text();
    ShraniNastavitev();
    // Reading back brings the new values to the other pages as well and, with replication ticked,
    // changes the folders in use to the replication ones.
    preberiNastavitev();
    showPage(TabNull);
}

void TfmRFS::prozilciTabele(const QString &owner, const QString &table, const QString &action)
{
    // Remembers nothing between calls: the list is read anew each time, so switching on may meet
    // other triggers than switching off did. brezProzilcev keeps its list for that reason.
    switchTriggers(triggersOfTable(owner, table), action);
}

TfmRFS::TriggerList TfmRFS::triggersOfTable(const QString &owner, const QString &table)
{
    TriggerList triggers;
    // Outside replication the list is empty, which turns every switching built on it into a step
    // without effect.
    if (!p_replikacija && !currReplikacija)
        return triggers;
    // quTmp is shared, so the text and variables of its former use have to go first.
    quTmp.Close();
    quTmp.DeleteVariables();
    quTmp.SetSQL(QStringLiteral("select owner, trigger_name from dba_triggers "
                                "where table_owner=:lastnik and table_name=:tabela"));
    quTmp.DeclareVariable(QStringLiteral("lastnik"), ora::otString);
    quTmp.DeclareVariable(QStringLiteral("tabela"), ora::otString);
    quTmp.SetVariable(QStringLiteral("lastnik"), owner);
    quTmp.SetVariable(QStringLiteral("tabela"), table);
    try {
        for (quTmp.Execute(); !quTmp.Eof(); quTmp.Next())
            triggers.append({quTmp.FieldAsString(0), quTmp.FieldAsString(1)});
        quTmp.Close();
    } catch (const ora::EOracleError &) {
        // When the dictionary cannot be read, the statement is shown and the list is emptied, rows
        // already fetched included. The caller then goes on with the triggers left on.
        ShowMessage(quTmp.SQLText());
        triggers.clear();
    }
    return triggers;
}

void TfmRFS::switchTriggers(const TriggerList &triggers, const QString &action, TriggerList *switched)
{
    // Switching back on goes through the whole list: one trigger that
    // refuses must not leave the others off.
    const bool enable = action.compare(QStringLiteral("ENABLE"), Qt::CaseInsensitive) == 0;
    QStringList failures;
    int firstCode = 0;
    // Named with their owner: the logged-on user need not own them.
    for (const auto &trigger : triggers) {
        const auto &[trgOwner, name] = trigger;
        quTemporary.Close();
        quTemporary.DeleteVariables();
        quTemporary.SetSQL(QStringLiteral("alter trigger ") + quotedName(trgOwner) + u'.' + quotedName(name) + u' '
                           + action);
        try {
            quTemporary.Execute();
        } catch (const ora::EOracleError &e) {
            // Switching off stops at the first refusal, because the work must not start with some
            // triggers still on.
            if (!enable)
                throw;
            // The final error carries the code of the first failure and the messages of them all.
            // If the second of three triggers refuses, the third is still switched on before the
            // error is raised.
            if (failures.isEmpty())
                firstCode = e.ErrorCode();
            failures << trgOwner + u'.' + name + QStringLiteral(": ") + e.Message();
            continue;
        }
        // Noted only after the statement succeeded, so the list holds exactly the triggers that
        // were switched, even when a later one throws.
        if (switched)
            switched->append(trigger);
    }
    if (!failures.isEmpty())
        throw ora::EOracleError(firstCode, QStringLiteral("Prožilci niso ponovno vključeni:\n") + failures.join(u'\n'));
}

void TfmRFS::brezProzilcev(const QString &owner, const QString &table, const std::function<void()> &work)
{
    // The triggers this run switches off are the ones it switches on again,
    // by the names they had: one dropped or renamed meanwhile is a refusal.
    TriggerList off;
    try {
        // off is filled step by step: if the third trigger refuses, the first two are in it and
        // the handler below switches them on again.
        switchTriggers(triggersOfTable(owner, table), QStringLiteral("DISABLE"), &off);
        // ALTER TRIGGER is DDL, and Oracle commits the session's open changes with it. The work
        // therefore has to commit or roll back its own changes before it returns or throws.
        work();
    } catch (...) {
        // The original error is the one raised; the triggers that stayed off
        // are told here, as nobody else will.
        try {
            switchTriggers(off, QStringLiteral("ENABLE"));
        } catch (const ora::EOracleError &e) {
            ShowMessage(e.Message());
        }
        throw;
    }
    // Outside the try block, so a trigger that stays off after successful work is reported to the
    // caller as an error.
    switchTriggers(off, QStringLiteral("ENABLE"));
}

void TfmRFS::prozilciParametrov(const QString &action)
{
    // Named without an owner, so Oracle looks for them in the current schema. Each is tried on its
    // own; a refusal does not keep the next from being switched.
    for (const char *trigger : {"BTKA007PAR", "BTPR107PAR", "BTPR207EXT"}) {
        quUpdate2.Close();
        quUpdate2.DeleteVariables();
        quUpdate2.SetSQL(QStringLiteral("ALTER TRIGGER ") + QLatin1String(trigger) + u' ' + action);
        try {
            quUpdate2.Execute();
        } catch (const ora::EOracleError &) {
            // An installation without this trigger has nothing to switch.
        }
    }
}

void TfmRFS::brezProzilcevParametrov(const std::function<void()> &work)
{
    prozilciParametrov(QStringLiteral("DISABLE"));
    try {
        work();
    } catch (...) {
        // prozilciParametrov swallows Oracle errors, so a refused trigger cannot take the place of
        // the error that is being passed on.
        prozilciParametrov(QStringLiteral("ENABLE"));
        throw;
    }
    prozilciParametrov(QStringLiteral("ENABLE"));
}

void TfmRFS::mmActivateLargeRBClick()
{
    // The mark still shows the state before the click, as the menu handler has undone Qt's own
    // change. Marked therefore means switch to OFFLINE, unmarked switch to ONLINE.
    const bool checked = mmActivateLargeRB->isChecked();
    const QString state = checked ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE");
    quTemporary.Close();
    quTemporary.DeleteVariables();
    quTemporary.SQL() = QStringList{QStringLiteral("begin"), QStringLiteral("tavo_util.activateLARGERB(:segment,:stanje);"),
                                    QStringLiteral("end;")};
    quTemporary.DeclareVariable(QStringLiteral("segment"), ora::otString);
    quTemporary.DeclareVariable(QStringLiteral("stanje"), ora::otString);
    quTemporary.SetVariable(QStringLiteral("segment"), currLargeRBName);
    quTemporary.SetVariable(QStringLiteral("stanje"), state);
    try {
        quTemporary.Execute();
        // Switching a segment is DDL on the server, which ends the transaction.
        osOracle.Commit();
    } catch (const ora::EOracleError &) {
        // Returns before the mark is changed, so it goes on showing the former state.
        ShowMessage(QStringLiteral("ERROR ON PUTING LARGE RB ") + state);
        return;
    }
    // Turned only after the server has accepted the change.
    mmActivateLargeRB->setChecked(!checked);
    // A run with parameters gets no message here, as the box would wait for somebody to close it.
    if (!declRunParam)
        ShowMessage(QStringLiteral("LARGE RB is ") + state);
}

void TfmRFS::btDBFPregledClick()
{
    // Opens the file that taDBF was last given. It stands before the closer, so a failed opening
    // goes straight to the caller.
    taDBF.Open();
    // Closes the table however the dialog ends. runGuarded keeps an error of the closing inside,
    // because an exception leaving a destructor would end the program.
    struct Closer
    {
        dbf::TXBase &t;
        ~Closer()
        {
            if (t.Active())
                runGuarded([this] { t.Close(); });
        }
    } closer{taDBF};
    // Declared after the closer and so destroyed before it: the grid and its model are gone by the
    // time the table is closed.
    TfmDBF fmDBF(taDBF, this);
    common::showModal(fmDBF);
}

void TfmRFS::closeEvent(QCloseEvent *e)
{
    // Drops the script lines still waiting, so none is left in the list once the window closes.
    p_sl.clear();
    QMainWindow::closeEvent(e);
}

} // namespace tavo::refresh
