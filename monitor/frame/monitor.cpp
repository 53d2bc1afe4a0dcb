/*
 * Builds the main window, drives log-on and log-off of the main session, and opens the tool forms
 * as children of the MDI area. The constructor prepares menu, tool bar and settings; the first
 * show then queues FormActivate, which runs the log-on form and closes the program if no session
 * results. From then on menu commands create a form and pass it to showChild, which arranges its
 * frame, activation and deletion. The session and the settings sit in ctx, which the forms share
 * by reference, and signals of ctx lead back to openButtons and showChild.
 */
#include "monitor/frame/monitor.h"

#include "common/dialoghooks.h"
#include "common/ifileinfo.h"
#include "common/valistru.h"
#include "monitor/frame/about.h"
#include "monitor/users/admin.h"
#include "monitor/users/backup.h"
#include "monitor/analyses/analyze.h"
#include "monitor/frame/actparam.h"
#include "monitor/frame/connon.h"
#include "monitor/shared/dialogs.h"
#include "monitor/analyses/freespace.h"
#include "monitor/frame/gesla.h"
#include "monitor/users/grants.h"
#include "monitor/frame/install.h"
#include "monitor/analyses/memobj.h"
#include "monitor/performance/mon.h"
#include "monitor/analyses/oraused.h"
#include "monitor/performance/perfsistem.h"
#include "monitor/performance/perform.h"
#include "monitor/analyses/rbstran.h"
#include "monitor/sqlmonitor/sistem.h"
#include "monitor/users/storage.h"
#include "monitor/performance/utils.h"
#include "oracle/oraclequery.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace tavo::monitor {

namespace {

// With the debug switch on, every statement is shown before it runs.
void showStatement(const ora::TOracleQuery &q)
{
    QString text = q.SQLText();
    if (q.VariableCount() > 0)
        text += QStringLiteral("\n");
    // One line per bind variable, such as ":USERNAME = SYS". A null is spelled out so that it can
    // be told from an empty text.
    for (int i = 0; i < q.VariableCount(); ++i) {
        const QString name = q.VariableName(i);
        text += QStringLiteral("\n:") + name + QStringLiteral(" = ")
            + (q.VariableIsNull(name) ? QStringLiteral("<NULL>") : q.GetVariable(name).toString());
    }
    MessageDlg(text, common::mtInformation, common::buttonSet(common::mbOK));
}

} // namespace

// The order counts: buildToolBar connects to actions that buildMenu creates, and openButtons
// touches both. TfmUtils is constructed before FormCreate has read the settings, so its
// constructor cannot rely on them.
TfmMonitor::TfmMonitor(const QString &programFile, const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), mdiArea(new QMdiArea(this)), quVersion(new ora::TOracleQuery(this))
{
    setObjectName(QStringLiteral("fmMonitor"));
    setWindowTitle(kDesignCaption);
    resize(1000, 700);
    setCentralWidget(mdiArea);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    quVersion->setObjectName(QStringLiteral("quVersion"));
    quVersion->SetSQL(QStringLiteral("select value from v$parameter where name='compatible'"));
    buildMenu();
    buildToolBar();
    // The utilities form lives hidden for the whole run.
    fmUtils = new TfmUtils(ctx, this);
    fmUtils->hide();
    connect(&ctx, &MonitorContext::openButtonsRequested, this, &TfmMonitor::openButtons);
    connect(&ctx, &MonitorContext::showChildRequested, this, &TfmMonitor::showChild);
    ora::TOracleQuery::SetDebugHandler(showStatement);
    FormCreate(programFile, arguments);
    openButtons();
}

// Left to Qt, these children would be deleted by the QObject base destructor, which runs after
// this class's own members, ctx among them, are destroyed. The tool forms hold references to ctx,
// so they have to go here, in the destructor's body.
TfmMonitor::~TfmMonitor()
{
    // The tool forms and queries go while the session they name is still there.
    delete mdiArea;
    delete quVersion;
}

void TfmMonitor::buildMenu()
{
    QMenuBar *mmGlavni = menuBar();
    mmGlavni->setObjectName(QStringLiteral("mmGlavni"));
    auto item = [this](QAction *a, const char *name) {
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    auto menu = [](QMenu *m, const char *name) {
        m->setObjectName(QString::fromLatin1(name));
        // A submenu's action gets a name of its own, mnPravice and mnPraviceItem for example, so
        // that a lookup by object name can tell menu and action apart.
        m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
        return m;
    };

    mnPrijavaNastavitve = menu(mmGlavni->addMenu(QStringLiteral("&Prijava/Nastavitve")), "mnPrijavaNastavitve");
    mnPrijava = item(mnPrijavaNastavitve->addAction(QStringLiteral("&Prijava")), "mnPrijava");
    mnOdjava = item(mnPrijavaNastavitve->addAction(QStringLiteral("&Odjava")), "mnOdjava");
    mnNastavitve = item(mnPrijavaNastavitve->addAction(QStringLiteral("&Nastavitve")), "mnNastavitve");
    mnDebug = item(mnPrijavaNastavitve->addAction(QStringLiteral("Vklop prikaza SQL stavkov")), "mnDebug");
    mnDebug->setCheckable(true);
    mnInstalacija = item(mnPrijavaNastavitve->addAction(QStringLiteral("Instalacija")), "mnInstalacija");

    mnSistem = item(mmGlavni->addAction(QStringLiteral("Sistem")), "mnSistem");
    mnPerformance = item(mmGlavni->addAction(QStringLiteral("Performance")), "mnPerformance");
    mnUporabniki = item(mmGlavni->addAction(QStringLiteral("&Uporabniki")), "mnUporabniki");
    mnPravice = menu(mmGlavni->addMenu(QStringLiteral("&Pravice")), "mnPravice");
    mnUporabikGrupa = item(mnPravice->addAction(QStringLiteral("&Uporabik,grupa")), "mnUporabikGrupa");
    mnObjektnePravice = item(mnPravice->addAction(QStringLiteral("&Objektne pravice")), "mnObjektnePravice");
    mnUpravljalec = item(mmGlavni->addAction(QStringLiteral("&Upravljalec uskladiščenja")), "mnUpravljalec");
    // The old program kept "Monitoring" and "Analize › Sistem" out of sight; their forms work, so
    // this build shows them.
    mnMonitoring = item(mmGlavni->addAction(QStringLiteral("Monitoring")), "mnMonitoring");
    mnAnalize = menu(mmGlavni->addMenu(QStringLiteral("Analize")), "mnAnalize");
    mnTabele = item(mnAnalize->addAction(QStringLiteral("Tabele")), "mnTabele");
    mnTableSpace = item(mnAnalize->addAction(QStringLiteral("TableSpace")), "mnTableSpace");
    mnSpominObjekti = item(mnAnalize->addAction(QStringLiteral("Spomin (objekti)")), "mnSpominObjekti");
    mnKontrolaStruktur = item(mnAnalize->addAction(QStringLiteral("Kontrola struktur")), "mnKontrolaStruktur");
    mnAnalizeSistem = item(mnAnalize->addAction(QStringLiteral("Sistem")), "mnAnalizeSistem");
    mnSplosno = menu(mmGlavni->addMenu(QStringLiteral("Splošno")), "mnSplosno");
    mnRBSTran = item(mnSplosno->addAction(QStringLiteral("RBS-transakcije")), "mnRBSTran");
    mnBloki = item(mnSplosno->addAction(QStringLiteral("Bloki")), "mnBloki");
    mnBloki->setVisible(false);
    mnOracleDatoteke = item(mnSplosno->addAction(QStringLiteral("Oracle datoteke")), "mnOracleDatoteke");
    mnUvozIzvoz = item(mnSplosno->addAction(QStringLiteral("Uvoz/Izvoz Oracle uporabnikov")), "mnUvozIzvoz");
    mnGesla = item(mnSplosno->addAction(QStringLiteral("Gesla")), "mnGesla");
    // Hidden until geslaRule finds a log-on user entitled to it.
    mnGesla->setVisible(false);
    mnShranjevanje = item(mmGlavni->addAction(QStringLiteral("Shranjevanje")), "mnShranjevanje");
    // Hidden from the menu, but its handler also runs from FormActivate when the program is
    // started with -B.
    mnShranjevanje->setVisible(false);
    mnOProgramu = item(mmGlavni->addAction(QStringLiteral("O programu")), "mnOProgramu");
    mnIzhod = item(mmGlavni->addAction(QStringLiteral("&Izhod")), "mnIzhod");

    connect(mnPrijava, &QAction::triggered, this, &TfmMonitor::mnPrijavaClick);
    connect(mnOdjava, &QAction::triggered, this, &TfmMonitor::mnOdjavaClick);
    connect(mnNastavitve, &QAction::triggered, this, &TfmMonitor::mnNastavitveClick);
    connect(mnDebug, &QAction::triggered, this, &TfmMonitor::mnDebugClick);
    connect(mnGesla, &QAction::triggered, this, &TfmMonitor::mnGeslaClick);
    connect(mnSistem, &QAction::triggered, this, &TfmMonitor::mnSistemClick);
    connect(mnPerformance, &QAction::triggered, this, &TfmMonitor::mnPerformanceClick);
    connect(mnUpravljalec, &QAction::triggered, this, &TfmMonitor::mnUpravljalecClick);
    connect(mnUporabniki, &QAction::triggered, this, [this] { showChild(new TfmAdmin(ctx)); });
    connect(mnOracleDatoteke, &QAction::triggered, this, [this] { showChild(new TfmOraUsed(ctx)); });
    connect(mnInstalacija, &QAction::triggered, this, [this] { showChild(new TfmInstall(ctx)); });
    connect(mnShranjevanje, &QAction::triggered, this, &TfmMonitor::mnShranjevanjeClick);
    connect(mnUporabikGrupa, &QAction::triggered, this, [this] {
        auto *fmAddGrante = new TfmAddGrante(ctx);
        showChild(fmAddGrante);
        // The frame becomes the form's parent inside showChild, so it can be maximized only after
        // that call.
        if (QWidget *frame = fmAddGrante->parentWidget())
            frame->showMaximized();
    });
    connect(mnObjektnePravice, &QAction::triggered, this, [this] {
        auto *fmObjectGrantee = new TfmObjectGrantee(ctx);
        showChild(fmObjectGrantee);
        if (QWidget *frame = fmObjectGrantee->parentWidget())
            frame->showMaximized();
    });
    connect(mnUvozIzvoz, &QAction::triggered, this, [this] {
        auto *fmAdmin = new TfmAdmin(ctx);
        // The same form as the mnUporabniki command opens, here with its import/export panel made
        // visible before it is shown.
        fmAdmin->paImpExp->setVisible(true);
        showChild(fmAdmin);
    });
    connect(mnRBSTran, &QAction::triggered, this, &TfmMonitor::mnRBSTranClick);
    connect(mnTabele, &QAction::triggered, this, [this] { showChild(new TfmAnalyze(ctx)); });
    connect(mnTableSpace, &QAction::triggered, this, [this] {
        auto *fmFreeSpace = new TfmFreeSpace(ctx);
        showChild(fmFreeSpace);
        if (QWidget *frame = fmFreeSpace->parentWidget())
            frame->showMaximized();
    });
    connect(mnMonitoring, &QAction::triggered, this, [this] {
        auto *fmMon = new TfmMon(ctx);
        // FormCreate runs before the form is handed over, so a failure opens nothing. At this
        // point the form has no parent and no delete-on-close, hence the delete by hand.
        if (!guarded([&] { fmMon->FormCreate(); })) {
            delete fmMon;
            return;
        }
        showChild(fmMon);
    });
    connect(mnAnalizeSistem, &QAction::triggered, this, [this] { showChild(new TfmAnalSystem(ctx)); });
    connect(mnSpominObjekti, &QAction::triggered, this, [this] { showChild(new TfmMemObj(ctx)); });
    connect(mnKontrolaStruktur, &QAction::triggered, this, [this] {
        // This form takes a host record in place of ctx. It receives a pointer to the main
        // session, not a session of its own, so it must not outlive ctx; the destructor sees to
        // that by deleting mdiArea first.
        common::TValiStruHost host;
        host.program = common::Program::Monitor;
        host.session = &ctx.osOracle;
        host.defaultOwner = ctx.currBaseUser;
        showChild(common::TfmValiStru::create(host));
    });
    connect(mnOProgramu, &QAction::triggered, this, &TfmMonitor::mnOProgramuClick);
    connect(mnIzhod, &QAction::triggered, this, &TfmMonitor::mnIzhodClick);
}

void TfmMonitor::buildToolBar()
{
    tbGlavni = addToolBar(QStringLiteral("Glavni"));
    tbGlavni->setObjectName(QStringLiteral("tbGlavni"));
    tbGlavni->setMovable(false);
    auto button = [this](QStyle::StandardPixmap icon, const QString &hint, const char *name) {
        QAction *a = tbGlavni->addAction(style()->standardIcon(icon), hint);
        a->setToolTip(hint);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    tbConnect = button(QStyle::SP_DriveNetIcon, QStringLiteral("Connect "), "tbConnect");
    tbSystem = button(QStyle::SP_ComputerIcon, QStringLiteral("System"), "tbSystem");
    tbUsers = button(QStyle::SP_DirHomeIcon, QStringLiteral("Users/Roles ...."), "tbUsers");
    tbRights = button(QStyle::SP_DialogApplyButton, QStringLiteral("Rights for User/Role"), "tbRights");
    tbStorage = button(QStyle::SP_DriveHDIcon, QStringLiteral("Storage Manager"), "tbStorage");
    tbGlavni->addSeparator();
    tbExit = button(QStyle::SP_DialogCloseButton, QStringLiteral("Exit"), "tbExit");

    // The tool buttons repeat menu commands.
    connect(tbConnect, &QAction::triggered, mnPrijava, &QAction::trigger);
    connect(tbSystem, &QAction::triggered, mnSistem, &QAction::trigger);
    connect(tbUsers, &QAction::triggered, mnUporabniki, &QAction::trigger);
    connect(tbRights, &QAction::triggered, mnUporabikGrupa, &QAction::trigger);
    connect(tbStorage, &QAction::triggered, mnUpravljalec, &QAction::trigger);
    connect(tbExit, &QAction::triggered, mnIzhod, &QAction::trigger);
}

void TfmMonitor::FormCreate(const QString &programFile, const QStringList &arguments)
{
    ctx.currSQLVersion = MonitorContext::kSQLVersion;
    // Arms the log-on step: showEvent queues FormActivate while this is set.
    prvicNaFormi = true;
    ctx.readSettings();
    // The caption without a session; setLogonCaption appends user and alias to it, and
    // mnOdjavaClick returns to it.
    ctx.currFormCaption = kDesignCaption + common::TIFileInfo(programFile).versionCaption();
    ctx.debugFlag = false;
    // Looks at the first argument alone and ignores case, so "-b" works too.
    ctx.lBackupForce = !arguments.isEmpty() && arguments.first().toUpper() == QStringLiteral("-B");
}

void TfmMonitor::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The log-on form comes once the window is on the screen.
    if (prvicNaFormi)
        QTimer::singleShot(0, this, &TfmMonitor::FormActivate);
}

void TfmMonitor::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // main turns off quitting on the last closed window and connects this signal to quit, so an
    // accepted close here is what ends the program. A refused close emits nothing.
    if (event->isAccepted())
        emit formClosed();
}

void TfmMonitor::FormActivate()
{
    // The window can be shown again before the queued call has run, which queues another; the
    // later call ends here.
    if (!prvicNaFormi)
        return;
    // Cleared before the dialog opens, because the dialog's event loop could run a second queued
    // call and open another log-on form on top.
    prvicNaFormi = false;
    {
        TfmConnectOn fmConnectOn(ctx, this);
        fmConnectOn.autoConnect = false;
        common::showModal(fmConnectOn);
    }
    // Leaving the first log-on form without a session ends the program, unlike mnPrijavaClick,
    // which keeps the window open.
    if (!ctx.osOracle.Connected()) {
        close();
        return;
    }
    // No openButtons call is needed on this path: the log-on form asks for it through ctx after a
    // successful log-on.
    setLogonCaption();
    ctx.OracleVersion = readOracleVersion(ctx.osOracle, ctx.oracleVersionDod);
    geslaRule();
    if (ctx.lBackupForce)
        mnShranjevanjeClick();
}

// With lBackupForce set, closing the backup form leads to the end of the program: showChild's
// delete-on-close destroys the form, and that closes this window. The connection is queued so that
// the window closes from the event loop and not from within the form's destruction.
void TfmMonitor::mnShranjevanjeClick()
{
    auto *fmBackup = new TfmBackup(ctx);
    showChild(fmBackup);
    // Started for a cold backup, the program stays while the check is open and ends with it.
    if (ctx.lBackupForce)
        connect(fmBackup, &QObject::destroyed, this, &QWidget::close, Qt::QueuedConnection);
}

void TfmMonitor::setLogonCaption()
{
    // User SYSTEM on alias X gives the base caption followed by "(SYSTEM@X)".
    setWindowTitle(ctx.currFormCaption + QStringLiteral("    (") + ctx.currUser + QStringLiteral("@") + ctx.currServer
                   + QStringLiteral(")"));
}

void TfmMonitor::geslaRule()
{
    // Once shown, "Gesla" stays for the rest of the run.
    if (MonitorContext::isGeslaUser(ctx.currUser))
        mnGesla->setVisible(true);
}

// Returns the first character of the "compatible" parameter and puts the third into dod: "8.1.7"
// gives "8" and "1". It also leaves the full text in ctx.OracleVersionAll. No row gives empty
// texts, while a failed query is not reported and counts as version 8 with dod "0".
QString TfmMonitor::readOracleVersion(ora::TOracleSession &session, QString &dod)
{
    QString version;
    try {
        quVersion->SetSession(&session);
        quVersion->Execute();
        ctx.OracleVersionAll = quVersion->Eof() ? QString() : quVersion->FieldAsString(QStringLiteral("value"));
        version = ctx.OracleVersionAll.left(1);
        dod = ctx.OracleVersionAll.mid(2, 1).toUpper();
    } catch (const ora::EOracleError &) {
        ctx.OracleVersionAll = QStringLiteral("8.xxx");
        dod = QStringLiteral("0");
        version = QStringLiteral("8");
    }
    // Reached after success and after a caught error alike, so the query is closed before the next
    // log-on uses it again.
    quVersion->Close();
    return version;
}

// Derives the state from the session each time, so it may be called at any moment and repeatedly.
// Disabling a submenu's own action shuts the whole submenu. Log-on, settings, installation,
// Performance, About and Exit are not in the list and stay as they are.
void TfmMonitor::openButtons()
{
    const bool on = ctx.osOracle.Connected();
    for (QAction *a : {mnUporabniki, mnOdjava, mnPravice->menuAction(), mnSplosno->menuAction(), mnSistem, mnMonitoring,
                       mnAnalize->menuAction(), mnUpravljalec, tbSystem, tbStorage, tbRights, tbUsers})
        a->setEnabled(on);
}

void TfmMonitor::mnPrijavaClick()
{
    // The log-on form fills its password box from this field, so clearing it makes the user type
    // the password again.
    ctx.currPassword.clear();
    {
        TfmConnectOn fmConnectOn(ctx, this);
        fmConnectOn.autoConnect = false;
        common::showModal(fmConnectOn);
        setLogonCaption();
    }
    // An attempt drops the earlier session before it logs on, and the form asks for openButtons
    // only after success. This call covers the attempt that failed and left no session.
    openButtons();
    if (ctx.osOracle.Connected()) {
        ctx.OracleVersion = readOracleVersion(ctx.osOracle, ctx.oracleVersionDod);
    } else {
        // The same values that readOracleVersion falls back to when its query fails.
        ctx.OracleVersion = QStringLiteral("8");
        ctx.oracleVersionDod = QStringLiteral("0");
    }
    geslaRule();
}

void TfmMonitor::mnOdjavaClick()
{
    try {
        // The disconnect may throw, so the caption and the buttons below go by Connected() and not
        // by the fact that a log-off was tried.
        ctx.osOracle.SetConnected(false);
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    // The caption names a session only while there is one.
    if (!ctx.osOracle.Connected())
        setWindowTitle(ctx.currFormCaption);
    openButtons();
}

void TfmMonitor::mnNastavitveClick()
{
    showChild(new TfmActive(ctx));
}

void TfmMonitor::mnDebugClick()
{
    // The flag takes effect where a form hands it to SetDebug; the install form does so once at
    // the start of a run, so a change made later does not touch that run.
    ctx.debugFlag = mnDebug->isChecked();
}

void TfmMonitor::mnSistemClick()
{
    auto *fmSistem = new TfmSistem(ctx);
    showChild(fmSistem);
    if (QWidget *frame = fmSistem->parentWidget())
        frame->showMaximized();
}

void TfmMonitor::mnPerformanceClick()
{
    // The item stays enabled without a log-on: the form's creation then fails
    // with the access layer's message and nothing opens.
    auto *fmPerfSistem = new TfmPerfSistem(ctx);
    if (!guarded([&] { fmPerfSistem->FormCreate(); })) {
        delete fmPerfSistem;
        return;
    }
    showChild(fmPerfSistem);
    if (QWidget *frame = fmPerfSistem->parentWidget())
        frame->showMaximized();
}

void TfmMonitor::mnUpravljalecClick()
{
    showChild(new TfmStorage(ctx));
}

void TfmMonitor::mnRBSTranClick()
{
    showChild(new TfmRBSTran(ctx));
}

void TfmMonitor::mnGeslaClick()
{
    // The constructor checks the stored passwords of ctx.currServer, so a window created now
    // matches the present alias, which may differ from the one read at program start. It is a
    // window of its own and does not go through showChild.
    auto *fmGesla = new TfmGesla(ctx, this);
    fmGesla->move(geometry().center() - fmGesla->rect().center());
    fmGesla->show();
}

void TfmMonitor::mnOProgramuClick()
{
    auto *fmAbout = new TfmAbout;
    showChild(fmAbout);
    if (QMdiSubWindow *w = qobject_cast<QMdiSubWindow *>(fmAbout->parentWidget())) {
        const QRect area = mdiArea->viewport()->rect();
        // Centres the frame in the work area: 800 wide with a frame of 600 gives x = 100. A frame
        // of 900 would give -50, and the lower limit of 0 keeps its title bar's left end in reach.
        w->move(std::max(0, (area.width() - w->width()) / 2), std::max(0, (area.height() - w->height()) / 2));
    }
}

void TfmMonitor::mnIzhodClick()
{
    close();
}

// Takes over a newly created form: it is wrapped in an MDI frame, and both are deleted on close,
// so callers must not delete it or keep a pointer for later. The connections are made before the
// frame is shown, so that the first activation already reaches FormActivate.
void TfmMonitor::showChild(QWidget *form)
{
    form->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = mdiArea->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A form opts in by declaring FormActivate() as a slot, since the lookup goes by name;
    // renaming the slot would silently end the calls. It runs at every activation of the frame,
    // not just the first, so it has to bear being repeated.
    const bool hasActivate = form->metaObject()->indexOfSlot("FormActivate()") >= 0;
    if (hasActivate)
        connect(mdiArea, &QMdiArea::subWindowActivated, form, [form, sub](QMdiSubWindow *active) {
            // The signal reports whichever frame became active, or null when none is, so each form
            // picks out its own. With the form as context object the connection ends when the form
            // is destroyed.
            if (active == sub)
                QMetaObject::invokeMethod(form, "FormActivate");
        });
    // A form that closes itself takes its frame with it.
    const QPointer<QMdiSubWindow> frame(sub);
    connect(form, &QObject::destroyed, mdiArea, [frame] {
        // When the user closes the frame, the form is destroyed along with it and the guarded
        // pointer is null by the time this queued call runs. When the form went first, the frame
        // is still there and would stay behind empty.
        if (frame)
            frame->close();
    }, Qt::QueuedConnection);
    // A tool form opens where its lists and pages show whole, inside the work
    // area; About is a box of a few lines and keeps its own size.
    if (!qobject_cast<TfmAbout *>(form)) {
        const QSize area = mdiArea->viewport()->size();
        // The work area has the last word over the minimum size. Were the minimum 900x600, a
        // 400x300 frame in an 800x700 area would first grow to 900x600 and then be cut to 800x600.
        sub->resize(sub->size().expandedTo(kMinChildSize).boundedTo(area));
        // Moves the frame back inside the area: at x = 400, a frame of 500 in a width of 800 goes
        // to 300. The inner max keeps the upper bound from falling below 0, which std::clamp
        // requires.
        sub->move(std::clamp(sub->x(), 0, std::max(0, area.width() - sub->width())),
                  std::clamp(sub->y(), 0, std::max(0, area.height() - sub->height())));
    }
    sub->show();
    // Makes the new form the active one, also when another child was active before.
    mdiArea->setActiveSubWindow(sub);
}

} // namespace tavo::monitor
