/*
 * Controls the database job of the semaphore server and shows its current semaphores and alarms,
 * its lock log and its parameters. The constructor builds the widgets, links them to their
 * handlers and ends in FormCreate, which refreshes once and then finds out by a probe query which
 * tables exist. The result, p_semaphorNew, decides which tables later queries read and whether the
 * server must first be asked to write out its state. The log functions work on quLog, which
 * btLRefreshClick has to open first. Text results collect in meTmp on the last tab, and Back
 * returns to the tab kept in p_lastTab.
 */
#include "utilities/jobs/lock.h"

#include "common/exceptions.h"
#include "common/imessagedlg.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QCheckBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

namespace tavo::utilities {

namespace {

// The block that btStartClick submits as the job. The constructor gives TJobControl the pattern
// %PCKSEMAPHORSERVER.SERVER% for the same procedure, so a change of the procedure name has to be
// made in both places.
const QString kWhat = QStringLiteral("begin DARV.pckSemaphorServer.server; end;");
// Names of the parameter rows in pr107par. readParams and btSaveParamClick pair them by index with
// their boxes arrays, so the order here and in both arrays must stay the same.
const QString kParams[3] = {QStringLiteral("aiLockingMode"), QStringLiteral("LockEnabled"),
                            QStringLiteral("AlarmEnabled")};

// One kind of log message and its check box. The code without its # is the start of the message,
// and it also names the check box, for example Z gives cbZ.
struct Kind
{
    // slovenian may be null; ApplyCaptions then leaves the English caption in place, as for AA.
    const char *code, *english, *slovenian;
    bool checked;
};
// Semaphore kinds first, then the alarm kinds.
const Kind kKinds[] = {
    {"Z", "Lock (Z#)", "Zakleni (Z#)", true},
    {"O", "Unlock (O#)", "Odkleni (O#)", true},
    {"D", "Unlock Immediate (D#)", "Odkleni nasilno (D#)", true},
    {"F", "Unlock All (F#)", "Odkleni vse  (F#)", false},
    {"S", "Check (S#)", "Preveri status semaforjev (S#)", false},
    {"P", "Show (P#)", "Prikaz semaforjev  (P#)", false},
    {"K", "End (K#)", " (K#)", false},
    {"AI", "Interest (AI#)", "Notifikacija (AI#)", true},
    {"AB", "Delete (AB#)", "Brisanje notifikacije (AB#)", true},
    {"AE", "Enable Alarm (AE#)", "Alarmi vklopljeni (AE#)", false},
    {"AD", "DisableAlarm (AD#)", "Alarmi izklopljeni (AD#)", false},
    {"AS", "Show (AS#)", "Prikaz alarmov (AS#)", false},
    {"AA", "Notify (AA#)", nullptr, false},
};
// Index of the first alarm kind in kKinds. Entries 0 to 6 have codes of one letter, the rest two
// letters; btLRefreshClick relies on that when it chooses the prefix length. A new semaphore kind
// must go before AI and raise this number.
constexpr int kSemaphorKinds = 7;

// The object name is set beside the text because the text changes with the language while the name
// stays fixed. The owner deletes the button, so callers keep only a plain pointer.
QPushButton *button(QWidget *owner, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, owner);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The part of the name after "ed" matters on the history tab, where the label of the box takes its
// own name from it.
QLineEdit *edit(QWidget *owner, const char *name, const QString &text = {})
{
    auto *e = new QLineEdit(text, owner);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// The conversion error of a number typed into a box.
qlonglong typedInteger(const QString &text)
{
    bool ok = false;
    // Spaces around the number are accepted, so " 15 " gives 15. An empty box, "12a" or a number
    // beyond 64 bits leaves ok false and ends in the exception, which quotes the text as it was
    // typed.
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw common::Exception(u'\'' + text + QStringLiteral("' is not a valid integer value"));
    return n;
}

// Default for the date boxes. The same text is bound to to_date without a format mask and is
// compared with DD.MM.YYYY text in btDetStatClick, so its layout must fit both.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// Builds the whole form in code. The order matters towards the end: the datasets get their session
// and the signals are connected only when all widgets exist, and FormCreate comes last because it
// uses nearly all of them.
TfmLock::TfmLock(workbench::TMainContext &main, QWidget *parent)
    : QWidget(parent, Qt::Window), main(main),
      job(main, QStringLiteral("ALL_JOBS"), QStringLiteral("%PCKSEMAPHORSERVER.SERVER%"), this)
{
    setObjectName(QStringLiteral("fmLock"));
    resize(900, 640);
    auto *lay = new QVBoxLayout(this);

    // --- top panel: the job
    auto *top = new QHBoxLayout;
    auto *fields = new QFormLayout;
    job.addFields(this, fields, false);
    top->addLayout(fields, 1);
    auto *jobButtons = new QVBoxLayout;
    btStart = button(this, "btStart", QStringLiteral("&Start Semaphor Server"));
    btStop = button(this, "btStop", QStringLiteral("&Stop Semaphor Server"));
    btJobRefresh = button(this, "btJobRefresh", QStringLiteral("Refresh"));
    btStopJob = button(this, "btStopJob", QStringLiteral("Stop job"));
    for (QPushButton *b : {btStart, btStop, btJobRefresh, btStopJob})
        jobButtons->addWidget(b);
    top->addLayout(jobButtons);
    laJobFailure = new QLabel(this);
    laJobFailure->setObjectName(QStringLiteral("laJobFailure"));
    QFont big = laJobFailure->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    laJobFailure->setFont(big);
    laJobFailure->setStyleSheet(QStringLiteral("color: red"));
    top->addWidget(laJobFailure);
    lay->addLayout(top);

    pcList = new QTabWidget(this);
    pcList->setObjectName(QStringLiteral("pcList"));
    lay->addWidget(pcList, 1);

    // --- current actions
    tabList = new QWidget(pcList);
    tabList->setObjectName(QStringLiteral("tabList"));
    {
        auto *l = new QVBoxLayout(tabList);
        dbgList = new QTableView(tabList);
        dbgList->setObjectName(QStringLiteral("dbgList"));
        dbgList->setEditTriggers(QAbstractItemView::NoEditTriggers);
        dbgList->setSelectionBehavior(QAbstractItemView::SelectRows);
        // The grid keeps this one model for its whole life. RefreshSemAlm only exchanges the
        // dataset behind it, quSem or quAlm, and casts the grid's model back to this type, so
        // another model class must not be set here.
        auto *semModel = new ora::TOracleDataModel(&quSem, dbgList);
        dbgList->setModel(semModel);
        semModel->followView(dbgList);
        l->addWidget(dbgList, 1);
        auto *filters = new QGridLayout;
        edConn = edit(tabList, "edConn");
        edUpor = edit(tabList, "edUpor");
        edTip = edit(tabList, "edTip");
        edContent = edit(tabList, "edContent");
        laUpor = new QLabel(QStringLiteral("User :"), tabList);
        laUpor->setObjectName(QStringLiteral("laUpor"));
        filters->addWidget(new QLabel(QStringLiteral("Connection : "), tabList), 0, 0);
        filters->addWidget(edConn, 0, 1);
        filters->addWidget(laUpor, 0, 2);
        filters->addWidget(edUpor, 0, 3);
        filters->addWidget(new QLabel(QStringLiteral("Type : "), tabList), 1, 0);
        filters->addWidget(edTip, 1, 1);
        filters->addWidget(new QLabel(QStringLiteral("Content: "), tabList), 1, 2);
        filters->addWidget(edContent, 1, 3);
        rbSemaphor = new QRadioButton(QStringLiteral("Semaphor"), tabList);
        rbSemaphor->setObjectName(QStringLiteral("rbSemaphor"));
        rbSemaphor->setChecked(true);
        rbAlarm = new QRadioButton(QStringLiteral("Alarm"), tabList);
        rbAlarm->setObjectName(QStringLiteral("rbAlarm"));
        // Makes the two buttons exclude each other as a pair of their own, independent of other
        // radio buttons with the same parent.
        auto *mode = new QButtonGroup(tabList);
        mode->addButton(rbSemaphor);
        mode->addButton(rbAlarm);
        filters->addWidget(rbSemaphor, 0, 4);
        filters->addWidget(rbAlarm, 1, 4);
        laVsehCaption = new QLabel(QStringLiteral("All : "), tabList);
        laVseh = new QLabel(tabList);
        laVseh->setObjectName(QStringLiteral("laVseh"));
        filters->addWidget(laVsehCaption, 0, 5);
        filters->addWidget(laVseh, 0, 6);
        l->addLayout(filters);
        auto *buttons = new QHBoxLayout;
        btList = button(tabList, "btList", QStringLiteral("&List"));
        btList->setDefault(true);
        btRefresh = button(tabList, "btRefresh", QStringLiteral("&Prepare"));
        btCloseConn = button(tabList, "btCloseConn", QStringLiteral("&Erase current connection"));
        btCheckResults = button(tabList, "btCheckResults", QStringLiteral("Check summary"));
        btExit = button(tabList, "btExit", QStringLiteral("Exit"));
        for (QPushButton *b : {btList, btRefresh, btCloseConn, btCheckResults, btExit})
            buttons->addWidget(b);
        l->addLayout(buttons);
    }
    pcList->addTab(tabList, QStringLiteral("Browse current actions"));

    // --- action history
    tabHist = new QWidget(pcList);
    tabHist->setObjectName(QStringLiteral("tabHist"));
    {
        auto *l = new QHBoxLayout(tabHist);
        auto *left = new QVBoxLayout;
        dbgLog = new QTableView(tabHist);
        dbgLog->setObjectName(QStringLiteral("dbgLog"));
        dbgLog->setToolTip(QStringLiteral("Double click - take value"));
        dbgLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
        dbgLog->setSelectionBehavior(QAbstractItemView::SelectRows);
        logModel = new ora::TOracleDataModel(&quLog, dbgLog);
        dbgLog->setModel(logModel);
        logModel->followView(dbgLog);
        // Hidden until btLRefreshClick has opened the log. historyReady uses this hidden state as
        // the sign that no data has been prepared yet.
        dbgLog->hide();
        left->addWidget(dbgLog, 1);
        auto *bottom = new QGridLayout;
        rbLSemaphor = new QRadioButton(QStringLiteral("Semaphor"), tabHist);
        rbLSemaphor->setObjectName(QStringLiteral("rbLSemaphor"));
        rbLSemaphor->setChecked(true);
        rbLAlarm = new QRadioButton(QStringLiteral("Alarm"), tabHist);
        rbLAlarm->setObjectName(QStringLiteral("rbLAlarm"));
        edLConn = edit(tabHist, "edLConn");
        edLType = edit(tabHist, "edLType");
        edLValue = edit(tabHist, "edLValue");
        edLDate = edit(tabHist, "edLDate");
        edLTraja = edit(tabHist, "edLTraja", QStringLiteral("0"));
        btLRefresh = button(tabHist, "btLRefresh", QStringLiteral("&Refresh"));
        btLRefresh->setDefault(true);
        spPrint = button(tabHist, "spPrint", QStringLiteral("Prepare"));
        spPrint->setToolTip(QStringLiteral("Prepare fro print"));
        // This tab holds two pairs of radio buttons under one parent. Without separate groups Qt
        // would treat all four as one set, and choosing >= would clear the Semaphor or Alarm
        // choice.
        auto *page = new QButtonGroup(tabHist);
        page->addButton(rbLSemaphor);
        page->addButton(rbLAlarm);
        bottom->addWidget(rbLSemaphor, 0, 0);
        bottom->addWidget(rbLAlarm, 1, 0);
        const std::pair<const char *, QLineEdit *> labelled[] = {{"Connection :", edLConn}, {"Type :", edLType},
                                                                 {"Value:", edLValue},      {"Date >=", edLDate},
                                                                 {"Duration>=", edLTraja}};
        // Column 0 holds the radio buttons, so the five labelled boxes take columns 1 to 5. After
        // the loop col is 6, where the two buttons go.
        int col = 1;
        for (const auto &[text, e] : labelled) {
            auto *label = new QLabel(QString::fromLatin1(text), tabHist);
            // Derives the label's name from its box: edLConn gives laLConn. ApplyCaptions looks
            // the labels up by these names, so a renamed box needs the matching change there.
            label->setObjectName(QStringLiteral("la") + e->objectName().mid(2));
            bottom->addWidget(label, 0, col);
            bottom->addWidget(e, 1, col++);
        }
        bottom->addWidget(btLRefresh, 0, col);
        bottom->addWidget(spPrint, 1, col);
        left->addLayout(bottom);
        l->addLayout(left, 1);

        auto *right = new QVBoxLayout;
        pcCB = new QStackedWidget(tabHist);
        pcCB->setObjectName(QStringLiteral("pcCB"));
        tabS = new QWidget(pcCB);
        tabA = new QWidget(pcCB);
        auto *sl = new QVBoxLayout(tabS);
        auto *al = new QVBoxLayout(tabA);
        int n = 0;
        for (const Kind &k : kKinds) {
            // The first seven kinds go to the semaphore page, the others to the alarm page.
            // cbKinds receives them in table order, so cbKinds[i] always belongs to kKinds[i]; the
            // caption and filter code depend on that.
            QWidget *page = n++ < kSemaphorKinds ? tabS : tabA;
            auto *cb = new QCheckBox(QString::fromUtf8(k.english), page);
            cb->setObjectName(QStringLiteral("cb") + QString::fromLatin1(k.code));
            cb->setChecked(k.checked);
            (page == tabS ? sl : al)->addWidget(cb);
            cbKinds << cb;
        }
        // The first page added becomes the current one, which agrees with rbLSemaphor being
        // checked above. No click handler has to run to bring the two into step.
        pcCB->addWidget(tabS);
        pcCB->addWidget(tabA);
        right->addWidget(pcCB);
        auto *del = new QHBoxLayout;
        del->addWidget(new QLabel(QStringLiteral("Delete log <"), tabHist));
        edDateDelete = edit(tabHist, "edDateDelete");
        del->addWidget(edDateDelete);
        btLogDelete = button(tabHist, "btLogDelete", QStringLiteral("Delete"));
        del->addWidget(btLogDelete);
        right->addLayout(del);
        btTruncateTable = button(tabHist, "btTruncateTable", QStringLiteral("&Delete complete Log"));
        btListOpen = button(tabHist, "btListOpen", QStringLiteral("&List all open Locks"));
        right->addWidget(btTruncateTable);
        right->addWidget(btListOpen);
        auto *stat = new QGridLayout;
        edDatum = edit(tabHist, "edDatum");
        edOdUra = edit(tabHist, "edOdUra", QStringLiteral("14"));
        edOdMin = edit(tabHist, "edOdMin", QStringLiteral("30"));
        edDoUra = edit(tabHist, "edDoUra", QStringLiteral("16"));
        edDoMin = edit(tabHist, "edDoMin", QStringLiteral("00"));
        edNr = edit(tabHist, "edNr", QStringLiteral("0"));
        stat->addWidget(new QLabel(QStringLiteral("Date:"), tabHist), 0, 0);
        stat->addWidget(edDatum, 0, 1, 1, 3);
        stat->addWidget(new QLabel(QStringLiteral("From:"), tabHist), 1, 0);
        stat->addWidget(edOdUra, 1, 1);
        stat->addWidget(new QLabel(QStringLiteral(":"), tabHist), 1, 2);
        stat->addWidget(edOdMin, 1, 3);
        stat->addWidget(new QLabel(QStringLiteral("To:"), tabHist), 2, 0);
        stat->addWidget(edDoUra, 2, 1);
        stat->addWidget(new QLabel(QStringLiteral(":"), tabHist), 2, 2);
        stat->addWidget(edDoMin, 2, 3);
        stat->addWidget(new QLabel(QStringLiteral("Nr.:"), tabHist), 3, 0);
        stat->addWidget(edNr, 3, 1);
        rbVecje = new QRadioButton(QStringLiteral(">="), tabHist);
        rbVecje->setObjectName(QStringLiteral("rbVecje"));
        rbVecje->setChecked(true);
        rbManjse = new QRadioButton(QStringLiteral("<="), tabHist);
        rbManjse->setObjectName(QStringLiteral("rbManjse"));
        auto *direction = new QButtonGroup(tabHist);
        direction->addButton(rbVecje);
        direction->addButton(rbManjse);
        stat->addWidget(rbVecje, 3, 2);
        stat->addWidget(rbManjse, 3, 3);
        cbAlarm = new QCheckBox(QStringLiteral("Alarm"), tabHist);
        cbAlarm->setObjectName(QStringLiteral("cbAlarm"));
        cbAlarm->setChecked(true);
        cbSemaphor = new QCheckBox(QStringLiteral("Semaphor"), tabHist);
        cbSemaphor->setObjectName(QStringLiteral("cbSemaphor"));
        cbSemaphor->setChecked(true);
        stat->addWidget(cbAlarm, 4, 0, 1, 2);
        stat->addWidget(cbSemaphor, 4, 2, 1, 2);
        right->addLayout(stat);
        btDetStat = button(tabHist, "btDetStat", QStringLiteral("&Detailed statistic"));
        right->addWidget(btDetStat);
        right->addStretch();
        l->addLayout(right);
    }
    pcList->addTab(tabHist, QStringLiteral("Action history"));

    // --- locking parameters
    tabParam = new QWidget(pcList);
    tabParam->setObjectName(QStringLiteral("tabParam"));
    {
        auto *f = new QFormLayout(tabParam);
        const auto combo = [this](const char *name, const QStringList &items, const QString &text) {
            auto *c = new QComboBox(tabParam);
            c->setObjectName(QString::fromLatin1(name));
            // An editable box can show a text that is not in its list. readParams needs this,
            // since a stored value may differ from the offered ones and a missing row is shown as
            // empty.
            c->setEditable(true);
            c->addItems(items);
            c->setCurrentText(text);
            return c;
        };
        cbLockingMode = combo("cbLockingMode",
                              {QStringLiteral("LockingModeOld"), QStringLiteral("LockingModeNew"),
                               QStringLiteral("LockingModeNone")},
                              QStringLiteral("LockingModeNew"));
        cbLockEnabled = combo("cbLockEnabled", {QStringLiteral("TRUE"), QStringLiteral("FALSE")}, QStringLiteral("TRUE"));
        cbAlarmEnabled = combo("cbAlarmEnabled", {QStringLiteral("TRUE"), QStringLiteral("FALSE")}, QStringLiteral("TRUE"));
        f->addRow(QStringLiteral("aiLockingMode"), cbLockingMode);
        f->addRow(QStringLiteral("LockEnabled"), cbLockEnabled);
        f->addRow(QStringLiteral("AlarmEnabled"), cbAlarmEnabled);
        btSaveParam = button(tabParam, "btSaveParam", QStringLiteral("&Save"));
        f->addRow(QString(), btSaveParam);
        edJob = edit(tabParam, "edJob");
        btChangeJob = button(tabParam, "btChangeJob", QStringLiteral("Change"));
        auto *jobRow = new QHBoxLayout;
        jobRow->addWidget(edJob);
        jobRow->addWidget(btChangeJob);
        f->addRow(QStringLiteral("Job_queue_processes : "), jobRow);
    }
    pcList->addTab(tabParam, QStringLiteral("Locking parameters"));

    // --- results
    tabMemo = new QWidget(pcList);
    tabMemo->setObjectName(QStringLiteral("tabMemo"));
    {
        auto *l = new QVBoxLayout(tabMemo);
        meTmp = new QPlainTextEdit(tabMemo);
        meTmp->setObjectName(QStringLiteral("meTmp"));
        meTmp->setLineWrapMode(QPlainTextEdit::NoWrap);
        meTmp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        l->addWidget(meTmp, 1);
        btNazaj = button(tabMemo, "btNazaj", QStringLiteral("Back"));
        l->addWidget(btNazaj);
    }
    pcList->addTab(tabMemo, QStringLiteral("Results"));

    quSem.SetSession(&main.osOracle);
    quSem.SetReadOnly(true);
    quAlm.SetSession(&main.osOracle);
    quAlm.SetReadOnly(true);
    quLog.SetSession(&main.osOracle);
    quLog.SetReadOnly(true);

    // Links a button to a method and runs it inside guarded. The inner lambda copies this and the
    // method pointer, so the connection stays valid after this local helper is gone.
    const auto on = [this](QPushButton *b, void (TfmLock::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    on(btStart, &TfmLock::btStartClick);
    on(btStop, &TfmLock::btStopClick);
    on(btJobRefresh, &TfmLock::RefreshJob);
    on(btStopJob, &TfmLock::btStopJobClick);
    on(btList, &TfmLock::btListClick);
    on(btRefresh, &TfmLock::btRefreshClick);
    on(btCloseConn, &TfmLock::btCloseConnClick);
    on(btCheckResults, &TfmLock::btCheckResultsClick);
    on(btExit, &TfmLock::btExitClick);
    on(btSaveParam, &TfmLock::btSaveParamClick);
    on(btChangeJob, &TfmLock::btChangeJobClick);
    on(btNazaj, &TfmLock::btNazajClick);
    on(btLRefresh, &TfmLock::btLRefreshClick);
    on(spPrint, &TfmLock::spPrintClick);
    on(btLogDelete, &TfmLock::btLogDeleteClick);
    on(btTruncateTable, &TfmLock::btTruncateTableClick);
    on(btListOpen, &TfmLock::btListOpenClick);
    on(btDetStat, &TfmLock::btDetStatClick);
    // The two buttons exclude each other, so every switch toggles this one as well and one
    // connection covers both directions. Connecting only now keeps the setChecked and addTab calls
    // above from running handlers on a half-built form.
    connect(rbSemaphor, &QRadioButton::toggled, this, [this] { rbSemaphorClick(); });
    connect(rbLSemaphor, &QRadioButton::toggled, this, [this] { rbLSemaphorClick(); });
    connect(pcList, &QTabWidget::currentChanged, this, [this] { guarded([this] { pcListChange(); }); });
    connect(dbgLog, &QTableView::doubleClicked, this, [this] { dbgLogDblClick(); });

    guarded([this] { FormCreate(); });
}

// Each call builds another form, even if an earlier one is still open or only hidden. It has no
// parent, so no other widget deletes it.
TfmLock *TfmLock::open(workbench::TMainContext &main)
{
    // Closing only hides the form; it lives until the program ends.
    auto *form = new TfmLock(main);
    form->show();
    return form;
}

// The question goes through a different dialog for each language, but both ways return true only
// as the consent to go on. Handlers that delete, start or stop something ask here first and return
// without any change on a refusal.
bool TfmLock::AskYesNo(const QString &text)
{
    if (main.slovenian())
        return common::IMessageDlg(text, common::mtConfirmation, common::mbYesNo, 0) == common::mrYes;
    return workbench::TMainContext::sporocilo(text);
}

// A message with a single button; the answer is not evaluated.
void TfmLock::ShowNotice(const QString &text)
{
    common::IMessageDlg(text, common::mtInformation, common::buttonSet(common::mbYes), 0);
}

// Sets the texts for the language of the main context. The constructor already wrote English
// captions, so the English branch sets only the title and the failure texts and leaves. It is
// meant to run once after building, because some labels are found by their English text.
void TfmLock::ApplyCaptions()
{
    // Comes first so that the error texts assigned below are the ones that stand, whatever this
    // call sets in job.
    job.ApplyCaptions();
    if (!main.slovenian()) {
        setWindowTitle(QStringLiteral("LOCKING"));
        nizJobFailure = QStringLiteral("SEMAPHOR JOB FAILURE");
        job.nizStartError = QStringLiteral("Cannot start semaphor server !");
        job.nizStopError = QStringLiteral("Cannot stop semaphor server !");
        return;
    }
    setWindowTitle(QStringLiteral("ZAKLEPANJE"));
    nizJobFailure = QStringLiteral("Napaka na opravilu SEMAPHOR STREŽNIK");
    job.nizStartError = QStringLiteral("Zagon semaforjev NEUSPEŠEN !");
    job.nizStopError = QStringLiteral("Ustavljanje semaforjev NEUSPEŠNO !");
    btStart->setText(QStringLiteral("Start Semaforjev"));
    btStop->setText(QStringLiteral("Stop Semaforjev"));
    btJobRefresh->setText(QStringLiteral("Osveži"));
    btStopJob->setText(QStringLiteral("Nasilno ustavi"));
    // The tab numbers follow the order of the addTab calls in the constructor. A tab inserted
    // there shifts the captions here.
    pcList->setTabText(0, QStringLiteral("Trenutne akcije"));
    pcList->setTabText(1, QStringLiteral("Zgodovina zaklepanj"));
    pcList->setTabText(2, QStringLiteral("Parametri za zaklepanje"));
    pcList->setTabText(3, QStringLiteral("Rezultati"));
    btList->setText(QStringLiteral("Prikaži"));
    btRefresh->setText(QStringLiteral("Pripravi"));
    btExit->setText(QStringLiteral("Izhod"));
    btCloseConn->setText(QStringLiteral("Briši semaforje tren.povezave"));
    btCheckResults->setText(QStringLiteral("Poglej seštevek"));
    laVsehCaption->setText(QStringLiteral("Vseh:"));
    // These labels have no member pointer, so they are found by their exact English text,
    // including the space after the colon. A changed text in the constructor would no longer
    // match, and the label would stay English.
    for (QLabel *l : tabList->findChildren<QLabel *>()) {
        if (l->text() == u"Connection : ")
            l->setText(QStringLiteral("Povezava : "));
        else if (l->text() == u"Type : ")
            l->setText(QStringLiteral("Objekt : "));
    }
    btSaveParam->setText(QStringLiteral("Shrani"));
    btChangeJob->setText(QStringLiteral("Spremeni"));
    btNazaj->setText(QStringLiteral("Nazaj"));
    rbLSemaphor->setText(QStringLiteral("Semafor"));
    const std::pair<const char *, const char *> history[] = {{"laLConn", "Povezava:"}, {"laLType", "Tip:"},
                                                             {"laLValue", "Vrednost:"}, {"laLDate", "Datum>="},
                                                             {"laLTraja", "Trajanje>="}};
    // Uses the names built from the edit boxes in the constructor. A name that is not found is
    // passed over and its label keeps the English text.
    for (const auto &[name, text] : history)
        if (auto *l = tabHist->findChild<QLabel *>(QString::fromLatin1(name)))
            l->setText(QString::fromUtf8(text));
    btLRefresh->setText(QStringLiteral("Osveži"));
    spPrint->setText(QStringLiteral("Pripravi"));
    for (int i = 0; i < cbKinds.size(); ++i)
        if (kKinds[i].slovenian)
            cbKinds[i]->setText(QString::fromUtf8(kKinds[i].slovenian));
    for (QLabel *l : tabHist->findChildren<QLabel *>())
        if (l->text() == u"Delete log <")
            l->setText(QStringLiteral("Briši log <"));
    btLogDelete->setText(QStringLiteral("Briši"));
    btTruncateTable->setText(QStringLiteral("Brisanje celotnih logov"));
    btListOpen->setText(QStringLiteral("Prikaz odprtih semaforjev"));
}

// Brings the finished form into its first state. The order is deliberate: texts and dates first,
// then one refresh, then the probe that sets p_semaphorNew for all later calls.
void TfmLock::FormCreate()
{
    // Gives Back a valid target even if no result has been prepared yet.
    p_lastTab = tabList;
    ApplyCaptions();
    laJobFailure->clear();
    edLDate->setText(today());
    edDateDelete->setText(today());
    // The first refresh behaves as for the old server whatever runs.
    btRefreshClick();
    pcList->setCurrentWidget(tabList);
    edDatum->setText(today());
    try {
        ora::TOracleQuery probe;
        probe.SetSession(&main.osOracle);
        // Only whether the statement runs counts; no row is read. If it runs, the alarm table
        // exists and the newer tables are used. Any Oracle error, also one for missing rights on
        // the table, selects the older table.
        probe.SetSQL(QStringLiteral("select * from DARV.tavo_alm"));
        probe.Execute();
        probe.Close();
        p_semaphorNew = true;
        // With these tables the state can be read directly, so the button that asks the server to
        // write it out is not needed. btList remains for reading the list again.
        btRefresh->hide();
    } catch (const ora::EOracleError &) {
        p_semaphorNew = false;
    }
}

void TfmLock::RefreshJob()
{
    job.RefreshJob();
    readFailure();
}

// Turns the job row into p_jobFailure. No open query, no row, an empty FAILURES and "0" all count
// as no failure; any other text, such as "3", counts as one. It must run after job has read its
// row again, and it changes only the flag: the red text is set by btRefreshClick.
void TfmLock::readFailure()
{
    const bool row = job.quJobs.Active() && !job.quJobs.IsEmpty();
    const QString failures = row ? job.quJobs.FieldByName(QStringLiteral("FAILURES")).AsString() : QString();
    p_jobFailure = row && !failures.isEmpty() && failures != u"0";
}

// The rights are checked before the question, so a user without them is not asked to confirm. The
// failure flag is read again afterwards because the job row may have changed.
void TfmLock::btStartClick()
{
    if (!job.privilegeOk())
        return;
    if (!AskYesNo(QStringLiteral("POTRDI ZAGON SEMAFOR SERVERJA !")))
        return;
    job.submitOnce(kWhat, QStringLiteral("sysdate"), QString(), job.nizStartError);
    readFailure();
}

// Asks the server itself to shut down, unlike btStopJobClick, which removes the job. An Oracle
// error is shown as the form's own text, and the job row is still read again after it, so the
// panel shows the state that really holds.
void TfmLock::btStopClick()
{
    if (!AskYesNo(QStringLiteral("POTRDI USTAVITEV SEMAFOR SERVERJA !")))
        return;
    try {
        ora::TOracleQuery q;
        q.SetSession(&main.osOracle);
        q.SetSQL(QStringLiteral("begin DARV.pckSemaphor.ShutdownSemaphor; end;"));
        q.Execute();
    } catch (const ora::EOracleError &) {
        showPlain(job.nizStopError);
    }
    // The server ends its job a moment after the message.
    for (int i = 0; i < 3; ++i)
        RefreshJob();
}

void TfmLock::btStopJobClick()
{
    // A refusal refreshes nothing; a removal has read the row again.
    job.removeJob([this](const QString &text) { return AskYesNo(text); });
    readFailure();
}

// Table of the current semaphores for the detected server. Both tables are read with the same
// column names, so callers only exchange the name.
QString TfmLock::semaphorTable() const
{
    return p_semaphorNew ? QStringLiteral("DARV.tavo_sem") : QStringLiteral("DARV.tavoSemaphor");
}

// Returns the first column of the first row, so it is meant for statements that give exactly one
// row, such as a count. The text runs as it stands, without bind variables, so callers build it
// only from fixed strings.
qlonglong TfmLock::countOf(const QString &sql)
{
    ora::TOracleQuery q;
    q.SetSession(&main.osOracle);
    q.SetSQL(sql);
    q.Execute();
    const qlonglong n = q.FieldAsInteger(0);
    q.Close();
    return n;
}

// Reads the job state and then the list. With the older table the server must first write its
// state there: it is asked for semaphores or alarms, and the rows are counted until they stop
// growing. The request is left out if the job has failed or dbeWhat shows no job, but the rows
// already in the table are still counted and listed.
void TfmLock::btRefreshClick()
{
    RefreshJob();
    if (!p_semaphorNew) {
        if (p_jobFailure) {
            laJobFailure->setText(nizJobFailure);
        } else if (!job.dbeWhat->text().isEmpty()) {
            ora::TOracleQuery q;
            q.SetSession(&main.osOracle);
            q.SetSQL(rbSemaphor->isChecked() ? QStringLiteral("begin DARV.pcksemaphor.showAllSemaphor; end;")
                                             : QStringLiteral("begin DARV.pcksemaphor.notifyShow; end;"));
            q.Execute();
        }
        // The old server writes its table while we count: counted until two
        // counts agree (the first against 0). Bounded, with a short pause
        // between differing counts, so a server that keeps writing cannot
        // hold the form for ever.
        qlonglong previous = 0;
        // Counts of 40, 85 and 85 take two rounds: 40 differs from 0, 85 differs from 40, then 85
        // equals 85 and the loop ends. An empty table ends it at once. At most 200 rounds of 25 ms
        // give 5 seconds of waiting plus the query time, after which the last count is shown.
        qlonglong count = countOf(QStringLiteral("select count(*) from DARV.tavoSemaphor"));
        for (int round = 0; count != previous && round < 200; ++round) {
            QThread::msleep(25);
            previous = count;
            count = countOf(QStringLiteral("select count(*) from DARV.tavoSemaphor"));
        }
        laVseh->setText(QString::number(count));
    }
    RefreshSemAlm();
}

// Fills the grid from quAlm or quSem according to the filter boxes and puts the chosen dataset
// behind the grid's model. Alarms are shown only if their table exists; with the older server the
// semaphore query runs for both radio buttons. The text filters match the beginning of a value,
// since % is added only at the end, and an empty box gives just %.
void TfmLock::RefreshSemAlm()
{
    bool ok = false;
    qlonglong conn = edConn->text().trimmed().toLongLong(&ok);
    // An empty box or one without a valid number becomes 0, which both queries take as no limit on
    // the connection.
    if (!ok)
        conn = 0;
    const bool alarms = p_semaphorNew && rbAlarm->isChecked();
    auto *model = static_cast<ora::TOracleDataModel *>(dbgList->model());
    if (alarms) {
        quAlm.Close();
        quAlm.SetSQL(QStringLiteral("select substr(pipename,6) conn, tip__alm, vred_alm from DARV.tavo_alm\n"
                                    "where (:conn = 'ALARM0' or pipename = :conn)\n"
                                    "  and tip__alm like :tip and vred_alm like :vred\n"
                                    "order by pipename, tip__alm, vred_alm"));
        for (const char *v : {"conn", "tip", "vred"})
            quAlm.DeclareVariable(QString::fromLatin1(v), ora::otString);
        // The pipe name is ALARM followed by the connection number, so 12 is looked up as ALARM12,
        // and substr from position 6 gives back 12 for display. Without a number the text is
        // ALARM0, which the statement treats as all connections.
        quAlm.SetVariable(QStringLiteral("conn"), QStringLiteral("ALARM") + QString::number(conn));
        quAlm.SetVariable(QStringLiteral("tip"), edTip->text() + u'%');
        quAlm.SetVariable(QStringLiteral("vred"), edContent->text() + u'%');
        quAlm.Open();
        model->SetDataSet(&quAlm);
        return;
    }
    quSem.Close();
    quSem.SetSQL(QStringLiteral("select conn_sem, user_sem, tip__sem, datumsem, vred_sem from ") + semaphorTable() +
                 QStringLiteral("\nwhere (:conn = 0 or conn_sem = :conn)\n"
                                "  and user_sem like :upor and tip__sem like :tip and vred_sem like :vred\n"
                                "order by conn_sem, datumsem, vred_sem"));
    quSem.DeclareVariable(QStringLiteral("conn"), ora::otInteger);
    for (const char *v : {"upor", "tip", "vred"})
        quSem.DeclareVariable(QString::fromLatin1(v), ora::otString);
    quSem.SetVariable(QStringLiteral("conn"), conn);
    quSem.SetVariable(QStringLiteral("upor"), edUpor->text() + u'%');
    quSem.SetVariable(QStringLiteral("tip"), edTip->text() + u'%');
    quSem.SetVariable(QStringLiteral("vred"), edContent->text() + u'%');
    quSem.Open();
    model->SetDataSet(&quSem);
}

// Writes the number of rows per connection into meTmp, largest first, and refreshes the grid. The
// summary covers the whole table, regardless of the filter boxes. The tab does not change;
// btCheckResultsClick shows the text.
void TfmLock::btListClick()
{
    meTmp->clear();
    const bool alarms = p_semaphorNew && rbAlarm->isChecked();
    ora::TOracleQuery q;
    q.SetSession(&main.osOracle);
    q.SetSQL(alarms ? QStringLiteral("select substr(pipename,6) conn, count(*) stevilo from DARV.tavo_alm\n"
                                     "group by substr(pipename,6) order by 2 desc, 1")
                    : QStringLiteral("select conn_sem conn, count(*) stevilo from ") + semaphorTable() +
                          QStringLiteral("\ngroup by conn_sem order by 2 desc, 1"));
    QStringList lines;
    for (q.Execute(); !q.Eof(); q.Next())
        lines << QStringLiteral("conn:") + q.FieldAsString(0) + QStringLiteral(" : ") + q.FieldAsString(1);
    q.Close();
    meTmp->setPlainText(lines.join(u'\n'));
    RefreshSemAlm();
    // With the older server the total was already set by btRefreshClick, which has to count the
    // rows anyway.
    if (p_semaphorNew)
        laVseh->setText(QString::number(countOf(QStringLiteral("select count(*) from ") +
                                                (alarms ? QStringLiteral("DARV.tavo_alm")
                                                        : QStringLiteral("DARV.tavo_sem")))));
}

void TfmLock::btCloseConnClick()
{
    // The semaphore list's current row, also while the alarms are shown.
    if (!quSem.Active() || quSem.IsEmpty())
        return;
    const QString conn = quSem.FieldByName(QStringLiteral("CONN_SEM")).AsString();
    if (!AskYesNo(QStringLiteral("POTRDI BRISANJE POVEZAVE ") + conn + QStringLiteral(" !")))
        return;
    ora::TOracleQuery q;
    q.SetSession(&main.osOracle);
    // The procedure's out text is not used.
    q.SetSQL(QStringLiteral("begin\n"
                            "  DARV.PCKSEMAPHOR.CLOSEALLCONN(:conn, :sporocilo);\n"
                            "end;"));
    q.DeclareVariable(QStringLiteral("conn"), ora::otInteger);
    q.DeclareVariable(QStringLiteral("sporocilo"), ora::otString);
    q.SetVariable(QStringLiteral("conn"), conn.toLongLong());
    // Runs only after the confirmation. The refresh that follows reads the table again, so the
    // grid shows what is left after the call.
    q.Execute();
    btRefreshClick();
}

// The user filter exists only in the semaphore query, so its label and box are hidden for alarms.
// The grid itself changes only with the next refresh.
void TfmLock::rbSemaphorClick()
{
    laUpor->setVisible(rbSemaphor->isChecked());
    edUpor->setVisible(rbSemaphor->isChecked());
}

void TfmLock::btCheckResultsClick()
{
    pcList->setCurrentWidget(tabMemo);
}

// Parameters are read each time the tab is entered, so they show the database's present values.
// Entries typed earlier but not saved are replaced.
void TfmLock::pcListChange()
{
    if (pcList->currentWidget() == tabParam)
        readParams();
}

// One prepared query runs three times, each time with another name bound. A parameter without an
// active row (stat_107 = '1') empties its box, so an old text cannot pass for a stored value. The
// number of job processes comes from the database's own v$parameter view.
void TfmLock::readParams()
{
    ora::TOracleQuery q;
    q.SetSession(&main.osOracle);
    q.SetSQL(QStringLiteral("select val1_107 from pr107par where attr_007 = :ime and stat_107 = '1'"));
    q.DeclareVariable(QStringLiteral("ime"), ora::otString);
    QComboBox *boxes[3] = {cbLockingMode, cbLockEnabled, cbAlarmEnabled};
    for (int i = 0; i < 3; ++i) {
        q.SetVariable(QStringLiteral("ime"), kParams[i]);
        q.Execute();
        boxes[i]->setCurrentText(q.Eof() ? QString() : q.FieldAsString(0));
        q.Close();
    }
    ora::TOracleQuery p;
    p.SetSession(&main.osOracle);
    p.SetSQL(QStringLiteral("select value from v$parameter where upper(name) = 'JOB_QUEUE_PROCESSES'"));
    p.Execute();
    edJob->setText(p.Eof() ? QString() : p.FieldAsString(0));
    p.Close();
}

// InitParam receives the user's name in the same session before the updates run. The three updates
// are committed together, so an error in one of them leaves none committed here. Reading the
// values again afterwards shows what was really stored; an update that finds no active row changes
// nothing, and its box is then empty.
void TfmLock::btSaveParamClick()
{
    const QString upor = main.CurrentUserIpl.isEmpty() ? QStringLiteral("XXX") : main.CurrentUserIpl;
    ora::TOracleQuery init;
    init.SetSession(&main.osOracle);
    init.SetSQL(QStringLiteral("begin DARV.pckLogParam.InitParam(:upor); end;"));
    init.DeclareVariable(QStringLiteral("upor"), ora::otString);
    init.SetVariable(QStringLiteral("upor"), upor);
    init.Execute();
    ora::TOracleQuery q;
    q.SetSession(&main.osOracle);
    q.SetSQL(QStringLiteral("update pr107par set val1_107 = :vrednost where attr_007 = :ime and stat_107 = '1'"));
    q.DeclareVariable(QStringLiteral("vrednost"), ora::otString);
    q.DeclareVariable(QStringLiteral("ime"), ora::otString);
    const QComboBox *boxes[3] = {cbLockingMode, cbLockEnabled, cbAlarmEnabled};
    for (int i = 0; i < 3; ++i) {
        q.SetVariable(QStringLiteral("vrednost"), boxes[i]->currentText());
        q.SetVariable(QStringLiteral("ime"), kParams[i]);
        q.Execute();
    }
    main.osOracle.Commit();
    readParams();
}

// ALTER SYSTEM takes no bind variables, so the number has to be part of the statement text. This
// is why every character is checked first, and why the text is turned into a number and back,
// which also drops leading zeros: 007 becomes 7. An empty box is refused like any other text that
// is no number.
void TfmLock::btChangeJobClick()
{
    // Only digits reach the statement.
    const QString text = edJob->text().trimmed();
    bool digits = !text.isEmpty();
    for (QChar c : text)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits) {
        showPlain(u'\'' + edJob->text() + QStringLiteral("' is not a valid integer value"));
        return;
    }
    ora::TOracleQuery q;
    q.SetSession(&main.osOracle);
    q.SetSQL(QStringLiteral("alter system set job_queue_processes=") + QString::number(text.toLongLong()));
    q.Execute();
    readParams();
}

void TfmLock::btExitClick()
{
    close();
}

// --- action history

void TfmLock::rbLSemaphorClick()
{
    // Only switches the check boxes. The visible page decides in btLRefreshClick which kinds are
    // searched, so the list changes with the next refresh.
    pcCB->setCurrentWidget(rbLSemaphor->isChecked() ? tabS : tabA);
}

// Searches the log with the filters of the visible page and then shows the grid, which opens the
// way for the functions guarded by historyReady. In the bind variables * stands for no filter, and
// 0 does the same for the duration. An empty duration box counts as 0; other text that is no
// number throws before the open log is closed.
void TfmLock::btLRefreshClick()
{
    const qlonglong traja = edLTraja->text().trimmed().isEmpty() ? 0 : typedInteger(edLTraja->text());
    const bool alarmPage = pcCB->currentWidget() == tabA;
    QString kinds;
    // Joins the codes of the checked boxes on the visible page, for example Z#O#D#. The statement
    // takes the first 2 characters of a message, or 3 for alarms, and looks for them in this text:
    // a message starting with O# is found, one starting with F# is not.
    for (int i = 0; i < cbKinds.size(); ++i)
        if ((i >= kSemaphorKinds) == alarmPage && cbKinds[i]->isChecked())
            kinds += QString::fromLatin1(kKinds[i].code) + u'#';
    // With no box checked the kind is not filtered at all, so messages of both pages appear.
    if (kinds.isEmpty())
        kinds = QStringLiteral("*");
    // The # on both sides makes a whole part of the message match: 12 becomes #12# and does not
    // find #112#. The value filter below is bound without them and therefore matches anywhere in
    // the message.
    const auto hashed = [](const QString &t) { return t.isEmpty() ? QStringLiteral("*") : u'#' + t + u'#'; };

    quLog.Close();
    // Subtracting two Oracle dates gives days, and times 86400 gives seconds: a quarter of an hour
    // is 1/96 day, or 900. A message without a response date has no duration; it is listed while
    // :traja is 0 but drops out as soon as a minimum is set. In the sort order desc applies to
    // lockMess only, so dates ascend.
    quLog.SetSQL(QStringLiteral(
        "select lockDate, lockMess, lockResp, (lockrespdate - lockdate) * 86400 durationInSec\n"
        "from TAVO_UTIL.tavo_lock\n"
        "where (:vrste = '*' or instr(:vrste, substr(lockMess, 1, :dolzina)) > 0)\n"
        "  and (:povezava = '*' or instr(lockMess, :povezava) > 0)\n"
        "  and (:tip = '*' or instr(lockMess, :tip) > 0)\n"
        "  and (:vrednost = '*' or instr(lockMess, :vrednost) > 0)\n"
        "  and lockDate > to_date(:datum)\n"
        "  and (:traja = 0 or (lockrespdate - lockdate) * 86400 >= :traja)\n"
        "order by lockDate, lockMess desc"));
    for (const char *v : {"vrste", "povezava", "tip", "vrednost", "datum"})
        quLog.DeclareVariable(QString::fromLatin1(v), ora::otString);
    quLog.DeclareVariable(QStringLiteral("dolzina"), ora::otInteger);
    quLog.DeclareVariable(QStringLiteral("traja"), ora::otInteger);
    quLog.SetVariable(QStringLiteral("vrste"), kinds);
    // Length of a code with its #: 2 for Z#, 3 for AI#. It must agree with the code lengths in
    // kKinds.
    quLog.SetVariable(QStringLiteral("dolzina"), alarmPage ? 3 : 2);
    quLog.SetVariable(QStringLiteral("povezava"), hashed(edLConn->text()));
    quLog.SetVariable(QStringLiteral("tip"), hashed(edLType->text()));
    quLog.SetVariable(QStringLiteral("vrednost"), edLValue->text().isEmpty() ? QStringLiteral("*") : edLValue->text());
    quLog.SetVariable(QStringLiteral("datum"), edLDate->text().isEmpty() ? today() : edLDate->text());
    quLog.SetVariable(QStringLiteral("traja"), traja);
    quLog.Open();
    // Reached only if the query opened without an exception, so a first attempt that fails leaves
    // the grid hidden.
    dbgLog->show();
}

// Takes a part of the current message over into the value filter. The list stays as it is until
// the next refresh applies the filter.
void TfmLock::dbgLogDblClick()
{
    if (!quLog.Active() || quLog.IsEmpty())
        return;
    QString last, before;
    ParseLockTail(quLog.FieldByName(QStringLiteral("LOCKMESS")).AsString(), last, before);
    edLValue->setText(last);
}

// Deletes the log rows before the given date. A date without a time means midnight, so rows of
// that day itself stay; the default of today removes everything up to yesterday. Every Oracle
// error from the delete is reported as a wrong date, and the method then returns without
// refreshing or committing.
void TfmLock::btLogDeleteClick()
{
    if (!AskYesNo(QStringLiteral("POTRDI BRISANJE DATOTEKE LOGOV !")))
        return;
    try {
        ora::TOracleQuery q;
        q.SetSession(&main.osOracle);
        q.SetSQL(QStringLiteral("delete from TAVO_UTIL.tavo_lock where lockDate < to_date(:datum)"));
        q.DeclareVariable(QStringLiteral("datum"), ora::otString);
        q.SetVariable(QStringLiteral("datum"), edDateDelete->text());
        q.Execute();
    } catch (const ora::EOracleError &) {
        showPlain(main.slovenian() ? QStringLiteral("Napačen datum !") : QStringLiteral("Wrong DATE !"));
        return;
    }
    // The same session sees its own delete before the commit, so the refreshed list already lacks
    // the removed rows.
    btLRefreshClick();
    main.osOracle.Commit();
}

// TRUNCATE is DDL: Oracle commits it by itself, together with whatever is still pending in the
// session, and it cannot be rolled back. That is why no commit follows here and why the question
// before it is the last chance to stop.
void TfmLock::btTruncateTableClick()
{
    if (!AskYesNo(QStringLiteral("POTRDI BRISANJE DATOTEKE LOGOV !")))
        return;
    ora::TOracleQuery q;
    q.SetSession(&main.osOracle);
    q.SetSQL(QStringLiteral("truncate table TAVO_UTIL.tavo_lock"));
    q.Execute();
    btLRefreshClick();
}

bool TfmLock::historyReady()
{
    // isHidden tells whether the grid itself was hidden, whatever its parents do. isVisible would
    // also be false while another tab is in front.
    if (!dbgLog->isHidden())
        return true;
    ShowNotice(main.slovenian() ? QStringLiteral("Najprej pripravi podatke z gumbom Osveži !")
                                : QStringLiteral("First, prepare data with Refresh button !"));
    return false;
}

// Replaces the whole text of the results tab and brings it to the front. A caller that wants Back
// to lead somewhere else sets p_lastTab before the call.
void TfmLock::showResults(const QStringList &lines)
{
    meTmp->setPlainText(lines.join(u'\n'));
    pcList->setCurrentWidget(tabMemo);
}

// Copies the rows of the log grid into plain records and has lockPrintList turn them into text.
// Only rows that passed the current filters are included, in the order of the query.
void TfmLock::spPrintClick()
{
    if (!historyReady())
        return;
    p_lastTab = tabList;
    std::vector<TLockLogRow> rows;
    // Keeps the grid from following the cursor through every row; EnableControls below links it
    // again after the loop.
    quLog.DisableControls();
    for (quLog.First(); !quLog.Eof(); quLog.Next())
        rows.push_back({quLog.FieldByName(QStringLiteral("LOCKDATE")).AsString(),
                        quLog.FieldByName(QStringLiteral("LOCKMESS")).AsString(),
                        quLog.FieldByName(QStringLiteral("LOCKRESP")).AsString()});
    quLog.EnableControls();
    showResults(lockPrintList(rows));
}

// Feeds the listed messages to TOpenLocks from the oldest to the newest, as the query orders them.
// The scan sees only what the filters let through, so kinds, dates or values left out of the list
// are missing from the result too.
void TfmLock::btListOpenClick()
{
    if (!historyReady())
        return;
    TOpenLocks open;
    // The grid is detached while the scan walks every row.
    quLog.DisableControls();
    try {
        // The fields are looked up by name once; inside the loop each AsString reads the value of
        // the row the cursor is on.
        ora::TField &date = quLog.FieldByName(QStringLiteral("LOCKDATE"));
        ora::TField &mess = quLog.FieldByName(QStringLiteral("LOCKMESS"));
        for (quLog.First(); !quLog.Eof(); quLog.Next())
            open.add(date.AsString(), mess.AsString());
    } catch (...) {
        // Without this an exception in the scan would leave the grid cut off from its data. The
        // error is then passed on to the caller.
        quLog.EnableControls();
        throw;
    }
    quLog.EnableControls();
    meTmp->setPlainText(open.lines().join(u'\n'));
    pcList->setCurrentWidget(tabMemo);
}

// Counts log messages per minute within a time span of one day and keeps the minutes whose count
// is at least, or at most, the given number. A minute without any message forms no group, so it
// does not appear even with <=. With both check boxes cleared no row matches.
void TfmLock::btDetStatClick()
{
    const qlonglong nr = typedInteger(edNr->text());
    // The bounds are compared as text, which works because both begin with the same date and the
    // statement formats the minutes in the same way. Hours and minutes therefore need two digits:
    // 09:05, not 9:5. The defaults give 14:30 to 16:00, and BETWEEN includes both of these
    // minutes.
    const QString od = edDatum->text() + u' ' + edOdUra->text() + u':' + edOdMin->text();
    const QString doo = edDatum->text() + u' ' + edDoUra->text() + u':' + edDoMin->text();
    ora::TOracleQuery q;
    q.SetSession(&main.osOracle);
    // Messages are told apart by their first letter: A means an alarm, anything else a semaphore.
    // This agrees with kKinds, where the alarm codes, and no others, begin with A.
    q.SetSQL(QStringLiteral(
        "select to_char(lockDate, 'DD.MM.YYYY HH24:MI') cas, count(*) stevilo\n"
        "from TAVO_UTIL.tavo_lock\n"
        "where ((:alarm = 'D' and substr(lockMess, 1, 1) = 'A')\n"
        "    or (:semafor = 'D' and substr(lockMess, 1, 1) <> 'A'))\n"
        "group by to_char(lockDate, 'DD.MM.YYYY HH24:MI')\n"
        "having to_char(lockDate, 'DD.MM.YYYY HH24:MI') between :od and :do\n"
        "   and ((:smer = '>' and count(*) >= :nr) or (:smer = '<' and count(*) <= :nr))\n"
        "order by 1"));
    for (const char *v : {"alarm", "semafor", "od", "do", "smer"})
        q.DeclareVariable(QString::fromLatin1(v), ora::otString);
    q.DeclareVariable(QStringLiteral("nr"), ora::otInteger);
    q.SetVariable(QStringLiteral("alarm"), cbAlarm->isChecked() ? QStringLiteral("D") : QStringLiteral("N"));
    q.SetVariable(QStringLiteral("semafor"), cbSemaphor->isChecked() ? QStringLiteral("D") : QStringLiteral("N"));
    q.SetVariable(QStringLiteral("od"), od);
    q.SetVariable(QStringLiteral("do"), doo);
    q.SetVariable(QStringLiteral("smer"), rbVecje->isChecked() ? QStringLiteral(">") : QStringLiteral("<"));
    q.SetVariable(QStringLiteral("nr"), nr);
    std::vector<std::pair<QString, qlonglong>> minutes;
    for (q.Execute(); !q.Eof(); q.Next())
        minutes.emplace_back(q.FieldAsString(0), q.FieldAsInteger(1));
    q.Close();
    // Set before the results tab opens, so that Back leads to the history tab where the statistic
    // was requested.
    p_lastTab = tabHist;
    showResults(lockStatistic(minutes));
}

void TfmLock::btNazajClick()
{
    pcList->setCurrentWidget(p_lastTab);
}

} // namespace tavo::utilities
