/*
 * Lets the user edit the workbench's settings, its macro file and one system parameter in the
 * database, on three tabs of a dialog. The constructor fills the parameter fields from the main
 * window's context, and copyControls carries them back. Change stops there and closes, while Save
 * also writes the settings file and, if chosen, the password. The macro grids go their own way,
 * read from and written to the file named above them. An automatic save takes the path of the Save
 * button, shortly after the form activates.
 */
#include "workbench/frame/setup.h"

#include "common/imessagedlg.h"
#include "common/kript.h"
#include "common/settings.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "platform/keyfile.h"
#include "workbench/frame/cmdline.h"
#include "workbench/frame/mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tavo::workbench {

namespace {

SetupResponder &responderSlot()
{
    static SetupResponder r;
    return r;
}

void showMessage(const QString &text, common::TMsgDlgType type = common::mtCustom)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

QTableWidgetItem *cell(const QString &text)
{
    return new QTableWidgetItem(text);
}

} // namespace

// The former responder is returned so that the caller can put it back; an empty one makes execute
// show the dialog again.
SetupResponder setSetupResponder(SetupResponder responder)
{
    SetupResponder old = std::move(responderSlot());
    responderSlot() = std::move(responder);
    return old;
}

// The order counts: the controls must exist before they are filled, and showMacroGrid brings the
// macro tab to the front, so the parameters tab is chosen last.
TFmSetup::TFmSetup(TfmMain &main, QWidget *parent) : QDialog(parent), m_fm(main), m_main(main.ctx)
{
    setObjectName(QStringLiteral("FmSetup"));
    buildForm();
    fillControls();
    laStat->clear();
    showMacroGrid(true);
    // Kept apart because copyControls overwrites connUser, while btSaveClick still has to pass on
    // the name the form was opened with.
    trenUser = m_main.connUser;
    // FormActivate looks at this once, so it has to be set to true before the form is shown or
    // execute is called to have an effect.
    autoSave = false;
    setTexts();
    pcSetup->setCurrentWidget(tsParams);
}

QLineEdit *TFmSetup::edit(const QString &name)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
}

// Menus, tabs and buttons get their texts in setTexts; the labels of the parameter fields are
// fixed here. The order in which the pages are added gives the tab indexes 0 to 2 that setTexts
// uses, so a page put in between shifts those numbers. Signals are connected last, once the
// controls they touch exist.
void TFmSetup::buildForm()
{
    resize(620, 560);
    auto *top = new QVBoxLayout(this);
    mmMain = new QMenuBar(this);
    mmMain->setObjectName(QStringLiteral("mmMain"));
    top->setMenuBar(mmMain);
    mmFile = mmMain->addMenu(QString());
    mmFile->setObjectName(QStringLiteral("mmFile"));
    mmSave = mmFile->addAction(QString());
    mmSave->setObjectName(QStringLiteral("mmSave"));
    mmParams = mmMain->addAction(QString());
    mmParams->setObjectName(QStringLiteral("mmParams"));
    mmShortcutsMacros = mmMain->addMenu(QString());
    mmShortcutsMacros->setObjectName(QStringLiteral("mmShortcutsMacros"));
    mmShortCuts = mmShortcutsMacros->addAction(QString());
    mmShortCuts->setObjectName(QStringLiteral("mmShortCuts"));
    mmMacrosPopUp = mmShortcutsMacros->addAction(QString());
    mmMacrosPopUp->setObjectName(QStringLiteral("mmMacrosPopUp"));
    mmSpecial = mmMain->addAction(QString());
    mmSpecial->setObjectName(QStringLiteral("mmSpecial"));
    mmExit = mmMain->addAction(QString());
    mmExit->setObjectName(QStringLiteral("mmExit"));

    pcSetup = new QTabWidget(this);
    pcSetup->setObjectName(QStringLiteral("pcSetup"));
    top->addWidget(pcSetup);

    // Shortcuts/Macros.
    tsMacro = new QWidget;
    tsMacro->setObjectName(QStringLiteral("tsMacro"));
    auto *ml = new QVBoxLayout(tsMacro);
    auto *fileRow = new QHBoxLayout;
    edShortFile = edit(QStringLiteral("edShortFile"));
    btRead = new QPushButton(tsMacro);
    btRead->setObjectName(QStringLiteral("btRead"));
    fileRow->addWidget(edShortFile);
    fileRow->addWidget(btRead);
    ml->addLayout(fileRow);
    auto *buttons = new QHBoxLayout;
    btNew = new QPushButton(tsMacro);
    btNew->setObjectName(QStringLiteral("btNew"));
    btDelete = new QPushButton(tsMacro);
    btDelete->setObjectName(QStringLiteral("btDelete"));
    btSaveMacro = new QPushButton(tsMacro);
    btSaveMacro->setObjectName(QStringLiteral("btSaveMacro"));
    laStat = new QLabel(tsMacro);
    laStat->setObjectName(QStringLiteral("laStat"));
    buttons->addWidget(btNew);
    buttons->addWidget(btDelete);
    buttons->addWidget(btSaveMacro);
    buttons->addWidget(laStat);
    buttons->addStretch();
    ml->addLayout(buttons);
    pcMacro = new QTabWidget(tsMacro);
    pcMacro->setObjectName(QStringLiteral("pcMacro"));
    sgMacro = new QTableWidget(1, 2, pcMacro);
    sgMacro->setObjectName(QStringLiteral("sgMacro"));
    sgMacro->horizontalHeader()->setStretchLastSection(true);
    sgMacro->verticalHeader()->setSectionsMovable(true);
    auto *mcPage = new QWidget;
    auto *mcl = new QHBoxLayout(mcPage);
    sgMC = new QTableWidget(0, 1, mcPage);
    sgMC->setObjectName(QStringLiteral("sgMC"));
    sgMC->horizontalHeader()->setStretchLastSection(true);
    // A moved row takes its text along: texts stay with the row's logical
    // index, the file follows the order shown.
    sgMC->verticalHeader()->setSectionsMovable(true);
    meMacro = new QPlainTextEdit(mcPage);
    meMacro->setObjectName(QStringLiteral("meMacro"));
    mcl->addWidget(sgMC);
    mcl->addWidget(meMacro);
    pcMacro->addTab(sgMacro, QString());
    pcMacro->addTab(mcPage, QString());
    ml->addWidget(pcMacro);
    pcSetup->addTab(tsMacro, QString());

    // Parameters.
    tsParams = new QWidget;
    tsParams->setObjectName(QStringLiteral("tsParams"));
    auto *pl = new QVBoxLayout(tsParams);
    auto *scroll = new QScrollArea(tsParams);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget;
    auto *grid = new QGridLayout(inner);
    int row = 0;
    // Two fields share a grid row, each with its label to the left, and row counts fields. The
    // fourth, edServer, comes with row = 3 and lands in grid row 3 / 2 = 1, its label in column 2
    // and the field in column 3. The label's name swaps the two-letter prefix: edServer gives
    // laServer.
    const auto add = [&](const QString &label, QWidget *w) {
        auto *l = new QLabel(label, inner);
        l->setObjectName(QStringLiteral("la") + w->objectName().mid(2));
        grid->addWidget(l, row / 2, (row % 2) * 2);
        grid->addWidget(w, row / 2, (row % 2) * 2 + 1);
        ++row;
    };
    edUser = edit(QStringLiteral("edUser"));
    edPassword = edit(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPasswordUtil = edit(QStringLiteral("edPasswordUtil"));
    edPasswordUtil->setEchoMode(QLineEdit::Password);
    edServer = edit(QStringLiteral("edServer"));
    cbSavePassword = new QCheckBox(inner);
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));
    edDateFormat = edit(QStringLiteral("edDateFormat"));
    edLanguage = edit(QStringLiteral("edLanguage"));
    edLastnik = edit(QStringLiteral("edLastnik"));
    cbEditPLFont = new QComboBox(inner);
    cbEditPLFont->setObjectName(QStringLiteral("cbEditPLFont"));
    cbEditPLFont->addItems({QStringLiteral("Ms Sans Serif"), QStringLiteral("Courier New")});
    edPLFont = edit(QStringLiteral("edPLFont"));
    edPLDir = edit(QStringLiteral("edPLDir"));
    cbForceOCI = new QComboBox(inner);
    cbForceOCI->setObjectName(QStringLiteral("cbForceOCI"));
    cbForceOCI->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    edDesc = edit(QStringLiteral("edDesc"));
    // Lets eventFilter see the field lose the focus, which is when edDescExit checks its text.
    edDesc->installEventFilter(this);
    edMDQDir = edit(QStringLiteral("edMDQDir"));
    edMDQFile = edit(QStringLiteral("edMDQFile"));
    edPartDir = edit(QStringLiteral("edPartDir"));
    edPartFile = edit(QStringLiteral("edPartFile"));
    edVerUser = edit(QStringLiteral("edVerUser"));
    edVerType = edit(QStringLiteral("edVerType"));
    edVerFile = edit(QStringLiteral("edVerFile"));
    edLastVer = edit(QStringLiteral("edLastVer"));
    edPrProject = edit(QStringLiteral("edPrProject"));
    edPrType = edit(QStringLiteral("edPrType"));
    edScriptFile = edit(QStringLiteral("edScriptFile"));
    edScriptDir = edit(QStringLiteral("edScriptDir"));
    edMacroFile = edit(QStringLiteral("edMacroFile"));
    edRefreshDir = edit(QStringLiteral("edRefreshDir"));
    edCompareDir = edit(QStringLiteral("edCompareDir"));
    edVelkoraUser = edit(QStringLiteral("edVelkoraUser"));
    edShowLog = edit(QStringLiteral("edShowLog"));
    edLoader = edit(QStringLiteral("edLoader"));
    edLargeRB = edit(QStringLiteral("edLargeRB"));
    edComment = edit(QStringLiteral("edComment"));
    cbSmall = new QCheckBox(inner);
    cbSmall->setObjectName(QStringLiteral("cbSmall"));
    edTop = edit(QStringLiteral("edTop"));
    // The validator is given no limits, so negative positions, as on a screen left of or above the
    // main one, can be typed.
    edTop->setValidator(new QIntValidator(edTop));
    edLeft = edit(QStringLiteral("edLeft"));
    edLeft->setValidator(new QIntValidator(edLeft));
    edVelkoraDir = edit(QStringLiteral("edVelkoraDir"));
    cbUnicode = new QCheckBox(inner);
    cbUnicode->setObjectName(QStringLiteral("cbUnicode"));
    cbCharSet = new QComboBox(inner);
    cbCharSet->setObjectName(QStringLiteral("cbCharSet"));
    cbCharSet->addItems({QStringLiteral("OEM"), QStringLiteral("EASTEUROPE"), QStringLiteral("RUSSIAN")});
    edCubeCompany = edit(QStringLiteral("edCubeCompany"));

    add(QStringLiteral("User:"), edUser);
    add(QStringLiteral("Password:"), edPassword);
    add(QStringLiteral("TAVO_UTIL password:"), edPasswordUtil);
    add(QStringLiteral("Server:"), edServer);
    add(QString(), cbSavePassword);
    add(QStringLiteral("Date format:"), edDateFormat);
    add(QStringLiteral("Language:"), edLanguage);
    add(QStringLiteral("Owner:"), edLastnik);
    add(QStringLiteral("Editor font:"), cbEditPLFont);
    add(QStringLiteral("Font:"), edPLFont);
    add(QStringLiteral("Editor dir:"), edPLDir);
    add(QStringLiteral("Force OCI:"), cbForceOCI);
    add(QStringLiteral("Separator:"), edDesc);
    add(QStringLiteral("Master-detail dir:"), edMDQDir);
    add(QStringLiteral("Master-detail file:"), edMDQFile);
    add(QStringLiteral("Script sheet dir:"), edPartDir);
    add(QStringLiteral("Script sheet file:"), edPartFile);
    add(QStringLiteral("Version owner:"), edVerUser);
    add(QStringLiteral("Version types:"), edVerType);
    add(QStringLiteral("Version file:"), edVerFile);
    add(QStringLiteral("Last version:"), edLastVer);
    add(QStringLiteral("Project:"), edPrProject);
    add(QStringLiteral("Project type:"), edPrType);
    add(QStringLiteral("Script:"), edScriptFile);
    add(QStringLiteral("Script dir:"), edScriptDir);
    add(QStringLiteral("Macro file:"), edMacroFile);
    add(QStringLiteral("Refresh dir:"), edRefreshDir);
    add(QStringLiteral("Compare dir:"), edCompareDir);
    add(QStringLiteral("Velkora user:"), edVelkoraUser);
    add(QStringLiteral("Show log type:"), edShowLog);
    add(QStringLiteral("Loader:"), edLoader);
    add(QStringLiteral("Large RB:"), edLargeRB);
    add(QStringLiteral("Comments dir:"), edComment);
    add(QString(), cbSmall);
    add(QStringLiteral("Top:"), edTop);
    add(QStringLiteral("Left:"), edLeft);
    add(QStringLiteral("Velkora dir:"), edVelkoraDir);
    add(QString(), cbUnicode);
    add(QStringLiteral("Charset:"), cbCharSet);
    add(QStringLiteral("Cube company:"), edCubeCompany);
    scroll->setWidget(inner);
    pl->addWidget(scroll);
    auto *pb = new QHBoxLayout;
    btSave = new QPushButton(tsParams);
    btSave->setObjectName(QStringLiteral("btSave"));
    btChange = new QPushButton(tsParams);
    btChange->setObjectName(QStringLiteral("btChange"));
    btExit = new QPushButton(tsParams);
    btExit->setObjectName(QStringLiteral("btExit"));
    pb->addStretch();
    pb->addWidget(btSave);
    pb->addWidget(btChange);
    pb->addWidget(btExit);
    pl->addLayout(pb);
    pcSetup->addTab(tsParams, QString());

    // System parameters.
    tsSystem = new QWidget;
    tsSystem->setObjectName(QStringLiteral("tsSystem"));
    auto *sl = new QGridLayout(tsSystem);
    auto *laAll = new QLabel(tsSystem);
    // setTexts looks this label and laSysVersion up by name, so both names have to stay in step
    // with it.
    laAll->setObjectName(QStringLiteral("laAll"));
    auto *laVersion = new QLabel(tsSystem);
    laVersion->setObjectName(QStringLiteral("laSysVersion"));
    edSysVersion = new QLineEdit(tsSystem);
    edSysVersion->setObjectName(QStringLiteral("edSysVersion"));
    btSysSave = new QPushButton(tsSystem);
    btSysSave->setObjectName(QStringLiteral("btSysSave"));
    btSysExit = new QPushButton(tsSystem);
    btSysExit->setObjectName(QStringLiteral("btSysExit"));
    sl->addWidget(laAll, 0, 0, 1, 3);
    sl->addWidget(laVersion, 1, 0);
    sl->addWidget(edSysVersion, 1, 1, 1, 2);
    sl->addWidget(btSysSave, 2, 1);
    sl->addWidget(btSysExit, 2, 2);
    sl->setRowStretch(3, 1);
    pcSetup->addTab(tsSystem, QString());

    // Single shot, so one activation leads to one save; the half second lets the form come up
    // first.
    tiAutoSave = new QTimer(this);
    tiAutoSave->setObjectName(QStringLiteral("tiAutoSave"));
    tiAutoSave->setInterval(500);
    tiAutoSave->setSingleShot(true);

    connect(mmSave, &QAction::triggered, this, &TFmSetup::btSaveClick);
    connect(mmParams, &QAction::triggered, this, [this] { pcSetup->setCurrentWidget(tsParams); });
    connect(mmShortCuts, &QAction::triggered, this, [this] { showMacroGrid(true); });
    connect(mmMacrosPopUp, &QAction::triggered, this, [this] { showMacroGrid(false); });
    connect(mmSpecial, &QAction::triggered, this, &TFmSetup::mmSpecialClick);
    // Exit closes with a rejected result, without copyControls or a write to the settings file.
    connect(mmExit, &QAction::triggered, this, &QDialog::reject);
    connect(btRead, &QPushButton::clicked, this, &TFmSetup::btReadClick);
    connect(btNew, &QPushButton::clicked, this, &TFmSetup::btNewClick);
    connect(btDelete, &QPushButton::clicked, this, &TFmSetup::btDeleteClick);
    connect(btSaveMacro, &QPushButton::clicked, this, &TFmSetup::btSaveMacroClick);
    // The signal also comes when code moves the selection, which is how btReadClick and btNewClick
    // get the editor loaded.
    connect(sgMC, &QTableWidget::currentCellChanged, this, [this](int r) { sgMCSelect(r); });
    // A change in the editor goes into lPopMemo at once, so switching rows or saving needs no
    // extra step. While m_macroRow is -1 the text belongs to no macro and is not kept.
    connect(meMacro, &QPlainTextEdit::textChanged, this, [this] {
        if (m_macroRow >= 0 && m_macroRow < lPopMemo.size())
            lPopMemo[m_macroRow] = meMacro->toPlainText();
    });
    connect(btSave, &QPushButton::clicked, this, &TFmSetup::btSaveClick);
    connect(btChange, &QPushButton::clicked, this, &TFmSetup::btChangeClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btSysSave, &QPushButton::clicked, this, &TFmSetup::btSysSaveClick);
    connect(btSysExit, &QPushButton::clicked, this, &QDialog::reject);
    // clicked rather than toggled: setting the box from fillControls does not come through here.
    connect(cbSmall, &QCheckBox::clicked, this, &TFmSetup::cbSmallClick);
    connect(tiAutoSave, &QTimer::timeout, this, &TFmSetup::tiAutoSaveTimer);
}

void TFmSetup::setTexts()
{
    const bool slo = m_main.slovenian();
    const auto t = [slo](const char *english, const char *slovenian) {
        return QString::fromUtf8(slo ? slovenian : english);
    };
    nizTrenDir = t("Current dir:", "Tren.direktorij:");
    nizTrenDat = t("Current file:", "Tren.datoteka:");
    nizShortcuts = t("Shortcuts", "Okrajšave");
    nizMacro = t("Macro", "Makroji");
    nizMcrOK = t("ShortCuts/Macros successfuly saved", "Okrajšave/Makroji uspešno shranjeni");
    nizMcrErr = t("Error on Writing to file ", "Napaka pri shranjevanje v datoteko:  ");
    nizErrNiTabele = t("Parameter table TAVO_UTIL.VELKORASYS doesn't exists",
                       "Tabela parametrov TAVO_UTIL.VELKORASYS ne obstaja!");
    nizTabNOK = t("After # there must be a valid number", "Po znaku # mora biti število");

    setWindowTitle(t("Setup", "Nastavitve"));
    mmFile->setTitle(t("&File", "&Datoteka"));
    mmSave->setText(t("&Save", "&Shrani"));
    mmParams->setText(t("&Params", "&Parametri"));
    mmShortcutsMacros->setTitle(t("&Shortcuts/Macros", "&Okrajšave/makroji"));
    mmShortCuts->setText(t("ShortCuts", "Okrajšave"));
    mmMacrosPopUp->setText(t("Macros-PopUp", "Makroji-PopUp"));
    mmSpecial->setText(t("&Special", "&Specialne nastavitve"));
    mmExit->setText(t("E&xit", "&Izhod"));
    pcSetup->setTabText(0, t("Shortcuts/Macros", "Okrajšave/makroji"));
    pcSetup->setTabText(1, t("Parameters", "Parametri"));
    pcSetup->setTabText(2, t("System parameters", "Sistemski parametri"));
    pcMacro->setTabText(0, nizShortcuts);
    pcMacro->setTabText(1, nizMacro);
    btRead->setText(t("Read", "Beri"));
    btNew->setText(t("New macro", "Nov makro"));
    btDelete->setText(t("Delete macro", "Briši makro"));
    btSaveMacro->setText(t("Save", "Shrani"));
    cbSavePassword->setText(t("Save ", "Shrani "));
    cbSmall->setText(t("Minimized Main Screen", "Zmanjšan glavni zaslon"));
    cbUnicode->setText(QStringLiteral("Unicode"));
    btSave->setText(t("&Save ", "&Shrani "));
    btChange->setText(t("Change", "S&premeni"));
    btExit->setText(t("Exit", "Izhod"));
    findChild<QLabel *>(QStringLiteral("laAll"))
        ->setText(t("All parameters are in table    TAVO_UTIL.Velkora.sys",
                    "Vse nastavitve so v tabeli   TAVO_UTIL.VelkoraSys"));
    findChild<QLabel *>(QStringLiteral("laSysVersion"))->setText(t("Oracle Version:", "Verzija Oracla"));
    btSysSave->setText(t("&Save ", "&Shrani "));
    btSysExit->setText(t("Exit", "Izhod"));
    if (slo)
        edDesc->setToolTip(QStringLiteral("Tabulator izberete z nizom #9 "));
}

// copyControls is the way back, so a new setting needs a line in both.
void TFmSetup::fillControls()
{
    TMainContext &m = m_main;
    edUser->setText(m.connUser);
    edPassword->setText(m.connPassword);
    edPasswordUtil->setText(m.connPasswordUtil);
    edServer->setText(m.connServer);
    cbSavePassword->setChecked(m.currShrani == common::ini::kShraniCode);
    edDateFormat->setText(m.currentDateFormat);
    edLanguage->setText(m.currLanguage);
    edLastnik->setText(m.currOwnerFile);
    // The list holds two fonts and ignores a name it does not have; edPLFont shows the name
    // whatever it is.
    cbEditPLFont->setCurrentText(m.currEditPLFont);
    edPLFont->setText(m.currEditPLFont);
    edPLDir->setText(m.TmpCurrentEditInitDir);
    cbForceOCI->setCurrentText(m.currForceOCI);
    edDesc->setText(m.currDescriptor);
    edMDQDir->setText(m.CurrentMDQInitDir);
    edMDQFile->setText(m.CurrentMDQLast);
    edPartDir->setText(m.CurrentPartInitDir);
    edPartFile->setText(m.CurrentPartFile);
    edVerUser->setText(m.currVerOwner);
    edVerType->setText(m.currVerType);
    edVerFile->setText(m.currVerFile);
    edLastVer->setText(m.GetLastVer());
    edPrProject->setText(m.CurrentActiveProject);
    edPrType->setText(m.CurrentActiveType);
    edScriptFile->setText(m.currentScript);
    edScriptDir->setText(m.currentScriptDir);
    edMacroFile->setText(m.currMacroFile);
    edShortFile->setText(m.currMacroFile);
    edRefreshDir->setText(m.currentRefreshDir);
    edCompareDir->setText(m.CurrentCheckInitDir);
    edVelkoraUser->setText(m.CurrentUserIpl);
    edShowLog->setText(m.currShowLogType);
    edLoader->setText(m.currLoader);
    edLargeRB->setText(m.currLargeRBName);
    edComment->setText(m.currCommentsFile);
    cbSmall->setChecked(m.currMinimizedMain == u"D");
    // While the main window is shrunk its place is where it stands now.
    const bool shrunk = !m_fm.paMain->isVisibleTo(&m_fm);
    edTop->setText(QString::number(shrunk ? m_fm.y() : m.currMinTop));
    edLeft->setText(QString::number(shrunk ? m_fm.x() : m.currMinLeft));
    edVelkoraDir->setText(m.currVELKORADir);
    cbUnicode->setChecked(m.currUnicode);
    // The stored name may go on after the entry's text: one that starts with RUSSIAN picks entry
    // 2. Without a match the first entry, OEM, stays, and copyControls stores the entry's text
    // alone.
    for (int i = 0; i < cbCharSet->count(); ++i)
        if (m.currCharset.startsWith(cbCharSet->itemText(i)))
            cbCharSet->setCurrentIndex(i);
    edCubeCompany->setText(m.currCubeCompany);
}

// With a responder set the form is not shown: FormActivate is called by hand, since no show event
// does it, and the responder works the controls. The result is what its accept or reject left, or
// 0 (rejected) when it did neither.
int TFmSetup::execute()
{
    if (!responderSlot())
        return exec();
    setResult(0);
    FormActivate();
    responderSlot()(*this);
    // An automatic save still pending must not fire after the responder is done with the form.
    tiAutoSave->stop();
    return result();
}

void TFmSetup::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormActivate();
}

// Does its work once per form. A later show event must not read the macro file again, as that
// would throw away edits made in the grids.
void TFmSetup::FormActivate()
{
    if (m_activated)
        return;
    m_activated = true;
    btReadClick();
    if (autoSave)
        tiAutoSave->start();
}

void TFmSetup::tiAutoSaveTimer()
{
    tiAutoSave->stop();
    btSaveClick();
}

// laStat is more than a caption: btNewClick and btDeleteClick compare it with nizShortcuts to
// choose the grid they work on.
void TFmSetup::showMacroGrid(bool keys)
{
    pcSetup->setCurrentWidget(tsMacro);
    pcMacro->setCurrentIndex(keys ? 0 : 1);
    laStat->setText(keys ? nizShortcuts : nizMacro);
}

// Fills both grids from the file named in edShortFile. With an empty name, or a file that cannot
// be opened, they are filled from an empty text instead and currMacroFile keeps its value.
void TFmSetup::btReadClick()
{
    sgMacro->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("ShortCut Value")});
    sgMC->setHorizontalHeaderLabels({QStringLiteral("PopUp Text")});
    QString currMemo;
    QFile f(cmdline::argumentPath(edShortFile->text()));
    if (!edShortFile->text().isEmpty() && f.open(QIODevice::ReadOnly)) {
        currMemo = platform::fromAnsi(f.readAll());
        m_main.currMacroFile = edShortFile->text();
    }
    // Every macro of the file, not only the ones the editors take.
    const TMainContext::TMacroFile m = TMainContext::parseMacroFile(currMemo);
    sgMacro->setRowCount(0);
    sgMC->setRowCount(0);
    // At least one row, so there is a line to type in. value(r) gives an empty text past the end
    // of the list, so a file without shortcuts shows one blank row.
    sgMacro->setRowCount(std::max<int>(1, int(m.keys.size())));
    for (int r = 0; r < sgMacro->rowCount(); ++r) {
        sgMacro->setItem(r, 0, cell(m.keys.value(r)));
        sgMacro->setItem(r, 1, cell(m.keyTexts.value(r)));
    }
    // The editor is detached before its texts are exchanged: clear() below can raise textChanged,
    // which would otherwise wipe the entry of the row shown last. lPopMemo is in place before
    // setCurrentCell, whose signal makes sgMCSelect load entry 0.
    m_macroRow = -1;
    lPopMemo = m.texts;
    sgMC->setRowCount(int(m.captions.size()));
    for (int r = 0; r < sgMC->rowCount(); ++r)
        sgMC->setItem(r, 0, cell(m.captions[r]));
    meMacro->clear();
    if (sgMC->rowCount() > 0)
        sgMC->setCurrentCell(0, 0);
}

// setPlainText raises textChanged too. With m_macroRow still on the old row, going from row 0 to
// row 2 would store the text of macro 2 in lPopMemo[0], so no row is set during the load. Row -1,
// no selection, shows an empty editor whose input is kept nowhere.
void TFmSetup::sgMCSelect(int row)
{
    m_macroRow = -1;
    meMacro->setPlainText(lPopMemo.value(row));
    m_macroRow = row;
}

void TFmSetup::btNewClick()
{
    if (laStat->text() == nizShortcuts) {
        const int r = sgMacro->rowCount();
        sgMacro->insertRow(r);
        sgMacro->setItem(r, 0, cell(QString()));
        sgMacro->setItem(r, 1, cell(QString()));
        sgMacro->setCurrentCell(r, 0);
    } else {
        const int r = sgMC->rowCount();
        // The list grows before the grid, so that entry r exists when setCurrentCell brings
        // sgMCSelect to it. Entry r of lPopMemo belongs to logical row r of sgMC.
        lPopMemo << QString();
        sgMC->insertRow(r);
        sgMC->setItem(r, 0, cell(QString()));
        m_macroRow = -1;
        meMacro->clear();
        sgMC->setCurrentCell(r, 0);
    }
}

void TFmSetup::btDeleteClick()
{
    if (laStat->text() == nizShortcuts) {
        const int r = sgMacro->currentRow();
        if (r < 0)
            return;
        // The last row is emptied, not removed, which keeps a line to type in; btSaveMacroClick
        // skips it.
        if (sgMacro->rowCount() > 1) {
            sgMacro->removeRow(r);
        } else {
            sgMacro->setItem(0, 0, cell(QString()));
            sgMacro->setItem(0, 1, cell(QString()));
        }
    } else {
        const int r = sgMC->currentRow();
        if (r < 0)
            return;
        // The editor is detached and the text removed before the row. Removing the row moves the
        // selection, and the signal for that may still count rows as they were; the sgMCSelect
        // call at the end loads the entry for the final number. If row 0 of three goes, entries 1
        // and 2 move up to 0 and 1 in list and grid alike.
        m_macroRow = -1;
        lPopMemo.removeAt(r);
        sgMC->removeRow(r);
        sgMCSelect(sgMC->currentRow());
    }
}

void TFmSetup::btSaveMacroClick()
{
    TMainContext::TMacroFile m;
    const auto text = [](QTableWidget *g, int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); };
    // The position shown, v, is turned into the logical row, since a dragged row keeps its logical
    // index. If logical row 2 was dragged to the top, v = 0 gives r = 2 and its shortcut comes
    // first in the file.
    for (int v = 0; v < sgMacro->rowCount(); ++v) {
        const int r = sgMacro->verticalHeader()->logicalIndex(v);
        const QString key = text(sgMacro, r, 0), body = text(sgMacro, r, 1);
        if (key.isEmpty() && body.isEmpty())
            continue; // the grid's empty row is no macro
        m.keys << key;
        m.keyTexts << body;
    }
    // Unlike shortcuts, pop-up macros are kept even when blank; caption and text are added in
    // pairs, so the two lists stay the same length.
    for (int v = 0; v < sgMC->rowCount(); ++v) {
        const int r = sgMC->verticalHeader()->logicalIndex(v);
        m.captions << text(sgMC, r, 0);
        m.texts << lPopMemo.value(r);
    }
    const QString name = edShortFile->text();
    QFile f(cmdline::argumentPath(name));
    const QByteArray bytes = platform::toAnsi(TMainContext::macroFileText(m));
    // The empty name is tested first, before an open is tried. The write goes through QFile's
    // buffer, so a full disk may show only at flush; both are checked before success is reported.
    if (name.isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() ||
        !f.flush()) {
        showMessage(nizMcrErr + name + QStringLiteral(" !"), common::mtError);
        return;
    }
    m_main.currMacroFile = name;
    showMessage(nizMcrOK);
}

// The check only looks on: the event still goes to QDialog, so the focus moves as usual.
bool TFmSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edDesc && event->type() == QEvent::FocusOut)
        edDescExit();
    return QDialog::eventFilter(watched, event);
}

// A leading # announces a number, as in #9 for a tab. A lone # or #x brings the message, since
// toInt fails on what follows the sign; text without # is not checked. This is a warning only: the
// field keeps its text and saving is not held up.
void TFmSetup::edDescExit()
{
    const QString d = edDesc->text();
    if (!d.startsWith(u'#'))
        return;
    bool ok = false;
    d.mid(1).toInt(&ok);
    if (!ok)
        showMessage(nizTabNOK, common::mtError);
}

// Writes the choice to the context at once, so it stays even if the form is left by Exit; D stands
// for ticked, N for not.
void TFmSetup::cbSmallClick()
{
    m_main.currMinimizedMain = cbSmall->isChecked() ? QStringLiteral("D") : QStringLiteral("N");
}

// Applies the settings to the running program without the settings file being written as in
// btSaveClick. When the date format is not accepted, the form stays open.
bool TFmSetup::btChangeClick()
{
    if (!copyControls())
        return false;
    accept();
    return true;
}

// Returns false only if the date format was not accepted. That step comes last, so by then the
// other values are already in the context; currentDateFormat alone keeps its former value.
bool TFmSetup::copyControls()
{
    TMainContext &m = m_main;
    m.connUser = edUser->text().toUpper();
    m.connPassword = edPassword->text();
    m.connPasswordUtil = edPasswordUtil->text();
    m.connServer = edServer->text();
    m.currShrani = cbSavePassword->isChecked() ? common::ini::kShraniCode : QStringLiteral("N");
    m.currLanguage = edLanguage->text();
    m.currOwner = edLastnik->text();
    m.currOwnerFile = edLastnik->text();
    // A name in edPLFont wins; the list counts only when that field is empty.
    m.currEditPLFont = edPLFont->text().isEmpty() ? cbEditPLFont->currentText() : edPLFont->text();
    m.TmpCurrentEditInitDir = edPLDir->text();
    m.currForceOCI = cbForceOCI->currentText();
    m.currDescriptor = edDesc->text();
    m.CurrentMDQInitDir = edMDQDir->text();
    m.CurrentMDQLast = edMDQFile->text();
    m.CurrentPartInitDir = edPartDir->text();
    m.CurrentPartFile = edPartFile->text();
    m.currVerOwner = edVerUser->text();
    m.currVerType = edVerType->text();
    m.currVerFile = edVerFile->text();
    // ShraniLastVer is called only on a real change, not when the field still shows what
    // GetLastVer gives.
    if (edLastVer->text() != m.GetLastVer())
        m.ShraniLastVer(edLastVer->text());
    m.CurrentActiveProject = edPrProject->text();
    m.CurrentActiveType = edPrType->text();
    m.currentScript = edScriptFile->text();
    m.currentScriptDir = edScriptDir->text();
    // This field has the last word over a name that reading or saving on the macro tab put into
    // currMacroFile.
    m.currMacroFile = edMacroFile->text();
    m.currentRefreshDir = edRefreshDir->text();
    m.CurrentCheckInitDir = edCompareDir->text();
    m.CurrentUserIpl = edVelkoraUser->text();
    m.currShowLogType = edShowLog->text();
    m.currLoader = edLoader->text();
    m.currLargeRBName = edLargeRB->text();
    // The directory is kept with a separator at its end: C:\notes becomes C:\notes\, while a path
    // already ending in / is left alone.
    QString comment = edComment->text();
    if (!comment.endsWith(u'\\') && !comment.endsWith(u'/'))
        comment += u'\\';
    m.currCommentsFile = comment;
    m.currMinimizedMain = cbSmall->isChecked() ? QStringLiteral("D") : QStringLiteral("N");
    // Text that is no number, such as an empty field or a lone minus sign, counts as 0.
    m.currMinTop = edTop->text().toInt();
    m.currMinLeft = edLeft->text().toInt();
    m.currVELKORADir = edVelkoraDir->text();
    m.currUnicode = cbUnicode->isChecked();
    m.currCharset = cbCharSet->currentText();
    m.currCubeCompany = edCubeCompany->text();
    if (!m.changeDateFormat(m.osOracle, edDateFormat->text()))
        return false;
    m.currentDateFormat = edDateFormat->text();
    return true;
}

// The result of copyControls is not looked at: with a date format that was not accepted, the other
// settings are saved all the same and the former format stays in the context. The settings file
// comes first; if it cannot be written, the password step is not reached.
void TFmSetup::btSaveClick()
{
    copyControls();
    platform::IniFile ini = common::monitorIni(common::Program::Workbench);
    if (!m_main.write(ini)) {
        // Not saved: the form stays open, so nothing looks saved that is not.
        showMessage(nizMcrErr + common::monitorIniPath(common::Program::Workbench) + QStringLiteral(" !"),
                    common::mtError);
        return;
    }
    // The password is stored in a step of its own, and only when the box was ticked. trenUser is
    // passed along because connUser already holds the new name. A failure here is shown, but the
    // form still closes, since the settings themselves are saved.
    if (m_main.currShrani == common::ini::kShraniCode) {
        try {
            if (!common::TKript::shraniGeslo(m_main.connServer, m_main.connUser, trenUser, m_main.connPassword))
                showMessage(nizMcrErr + common::monitorIniPath(common::Program::Workbench) + QStringLiteral(" !"),
                            common::mtError);
        } catch (const platform::KeyFileError &e) {
            showMessage(e.message(), common::mtError);
        }
    }
    accept();
}

void TFmSetup::mmSpecialClick()
{
    QString value, opis;
    m_main.BeriParameter(QStringLiteral("OracleVersion"), value, opis);
    edSysVersion->setText(value);
    pcSetup->setCurrentWidget(tsSystem);
}

// Updates the row of sprem if there is one, otherwise inserts it. Oracle errors are shown here, so
// the caller needs only the result to decide whether to close.
bool TFmSetup::writeSysParameter(const QString &sprem, const QString &vred, const QString &opis)
{
    ora::TOracleSession &s = m_main.osOracle;
    // Asked before the statements run, since the update or insert opens a transaction itself and
    // the answer would no longer tell whether the user had work open.
    const bool wasInTransaction = s.Connected() && s.InTransaction();
    qlonglong count = 0;
    try {
        ora::TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL(QStringLiteral("select count(*) stevilo from TAVO_UTIL.VELKORASYS where sysSprem=:sprem"));
        q.DeclareVariable(QStringLiteral("sprem"), ora::otString);
        q.SetVariable(QStringLiteral("sprem"), sprem);
        q.Execute();
        count = q.Eof() ? 0 : q.FieldAsInteger(0);
    } catch (const ora::EOracleError &) {
        // The count doubles as the test for the table: an Oracle error it raises is reported as
        // the table missing.
        showMessage(nizErrNiTabele, common::mtError);
        return false;
    }
    try {
        ora::TOracleQuery q;
        q.SetSession(&s);
        // Both statements use the same three bind names, so the variables below serve either one.
        q.SetSQL(count > 0 ? QStringLiteral("update TAVO_UTIL.VELKORASYS set sysVred=:vred, sysOpis=:opis "
                                            "where sysSprem=:sprem")
                           : QStringLiteral("insert into TAVO_UTIL.VELKORASYS (sysSprem, sysVred, sysOpis) "
                                            "values (:sprem, :vred, :opis)"));
        q.DeclareVariable(QStringLiteral("sprem"), ora::otString);
        q.SetVariable(QStringLiteral("sprem"), sprem);
        q.DeclareVariable(QStringLiteral("vred"), ora::otString);
        q.SetVariable(QStringLiteral("vred"), vred);
        q.DeclareVariable(QStringLiteral("opis"), ora::otString);
        q.SetVariable(QStringLiteral("opis"), opis);
        q.Execute();
        // Kept for good, unless it joined work the session already had open.
        if (!wasInTransaction)
            s.Commit();
    } catch (const ora::EOracleError &e) {
        showMessage(e.Message(), common::mtError);
        return false;
    }
    return true;
}

// The form closes only once the value is stored; otherwise it stays open with what was typed.
void TFmSetup::btSysSaveClick()
{
    if (writeSysParameter(QStringLiteral("OracleVersion"), edSysVersion->text(), QString()))
        accept();
}

} // namespace tavo::workbench
