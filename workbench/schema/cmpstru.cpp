/*
 * Dialog that fetches a schema's structure script from an Oracle package, saves it to a file,
 * loads a source and a destination script, and lists, saves or prints the differences that
 * compareStructures finds. The constructor builds the pages in one stack and wires the buttons,
 * and the click methods do the work. Loaded scripts are kept in sourceText and destText, and the
 * result of a comparison in bError, from which the grid, the detail pane and the report are
 * filled. With pAuto set, the same click methods run unattended in a fixed order from
 * tiStartTimer, taking file names from fields instead of dialogs.
 */
#include "workbench/schema/cmpstru.h"

#include "common/dialoghooks.h"
#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclepackage.h"
#include "platform/codepage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavo::workbench {

namespace {

// Holds the one hook that setReportPreviewHook writes and sbPrintClick reads. The function-local
// static is constructed on first use, so a caller running during static initialisation still finds
// a valid, empty hook.
ReportPreviewHook &previewHook()
{
    static ReportPreviewHook hook;
    return hook;
}

void message(const QString &text, common::TMsgDlgType type = common::mtInformation)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

// The report: title "DIFFRENCES", page header "Razlike ", the column header
// and the text in font size 10, wrapping, printed once.
void previewReport(QWidget *parent, const QStringList &lines)
{
    QPrinter printer;
    QPrintPreviewDialog preview(&printer, parent);
    // The preview can ask for painting more than once, for example after a change of page setup,
    // so the document is built anew for each request. Capturing lines by reference holds because
    // exec() returns before the caller's list goes away.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&lines](QPrinter *p) {
        QTextDocument doc;
        // Script text may contain < and &, so it is escaped before it goes into the HTML. The pre
        // element keeps the indentation and line breaks, while pre-wrap lets long lines fold at
        // the page edge.
        QString html = QStringLiteral("<h2>DIFFRENCES</h2><p>Razlike </p><table width='100%'><tr><td>Source</td>"
                                      "<td>Destination</td></tr></table><pre style='font-size:10pt; white-space:pre-wrap'>") +
                       lines.join(u'\n').toHtmlEscaped() + QStringLiteral("</pre>");
        doc.setHtml(html);
        doc.print(p);
    });
    preview.exec();
}

// File dialog filters: kSfg for structure scripts, both saved and loaded, and kDfr for the saved
// difference report.
const QString kSfg = QStringLiteral("SFG (*.sfg)");
const QString kDfr = QStringLiteral("DFR (*.dfr)");

} // namespace

// Hands back the hook that was in place, so a caller can restore it afterwards. Setting an empty
// hook brings back the built-in print preview.
ReportPreviewHook setReportPreviewHook(ReportPreviewHook hook)
{
    return std::exchange(previewHook(), std::move(hook));
}

// Builds the whole form in code. The context is kept by reference, so it must outlive the dialog;
// its session, connection names and last used folder are read from there.
TfmCmpStru::TfmCmpStru(TMainContext &main, QWidget *parent) : QDialog(parent), m_main(main)
{
    // The form frees itself when it is closed, so it has to be created with new and must not be
    // touched after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmCmpStru"));
    // The language is read once, here. Status and message texts go into the niz fields because
    // later methods need them; captions are set directly on the widgets.
    const bool slo = m_main.slovenian();
    nizCrSrc = slo ? QStringLiteral("KREIRAJ PRIMERJALNO SHEMO") : QStringLiteral("CREATE SOURCE");
    nizSrc = slo ? QStringLiteral("PRIMERJALNA SHEMA") : QStringLiteral("SOURCE");
    nizDest = slo ? QStringLiteral("TRENUTNA SHEMA") : QStringLiteral("DESTINATION");
    nizEmpSrc = slo ? QStringLiteral("PRAZNA PRIMERJALNA SHEMA") : QStringLiteral("SOURCE IS EMPTY");
    nizEmpDest = slo ? QStringLiteral("PRAZNA TRENUTNA SHEMA") : QStringLiteral("DESTINATION IS EMPTY");
    nizCr = slo ? QStringLiteral("KREIRANJE") : QStringLiteral("CREATING");
    nizPrep = slo ? QStringLiteral("PRIPRAVA SHEME") : QStringLiteral("PREPARING SCRIPT");
    nizCmp = slo ? QStringLiteral("PRIMERJAVA SHEM") : QStringLiteral("COMPARE STRUCTURE");
    nizNeObstaja = slo ? QStringLiteral("NE OBSTAJA") : QStringLiteral("DOES NOT EXISTS");
    nizNiEnako = slo ? QStringLiteral("NI ENAKO") : QStringLiteral("NOT EQUAL");
    nizNiNapak = slo ? QStringLiteral("NI RAZLIK") : QStringLiteral("SHEMAS ARE EQUAL");
    nizToMuch = slo ? QStringLiteral("VEČ KOT 500 NAPAK") : QStringLiteral("MORE THAN 500 ERRORS");
    setWindowTitle((slo ? QStringLiteral("Primerjanje struktur") : QStringLiteral("Compare structure")) +
                   QStringLiteral("  (") + m_main.connUser + u'@' + m_main.connServer + u')');

    auto *l = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    QMenu *file = menu->addMenu(slo ? QStringLiteral("Datoteka") : QStringLiteral("&File"));
    QAction *miOriginal = file->addAction(slo ? QStringLiteral("Prikaži primerjalno shemo") : QStringLiteral("Show Original"));
    QAction *miCurrent = file->addAction(slo ? QStringLiteral("Prikaži trenutno shemo") : QStringLiteral("Show Current"));
    QAction *miCreate = file->addAction(slo ? QStringLiteral("Kreiraj shemo") : QStringLiteral("Create "));
    QAction *miCompare = menu->addAction(slo ? QStringLiteral("Primerjaj") : QStringLiteral("&Compare"));
    QAction *miExit = menu->addAction(slo ? QStringLiteral("&Izhod") : QStringLiteral("&Exit"));
    l->setMenuBar(menu);

    auto *bar = new QToolBar(this);
    // Takes the member pointer by reference, so the call both creates the button and fills the
    // field. The field is therefore valid only after its tool() call, and the connects further
    // down depend on that.
    auto tool = [this, bar](QToolButton *&b, const char *name, const QString &hint) {
        b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(hint);
        b->setToolTip(hint);
        bar->addWidget(b);
    };
    tool(spOpen, "spOpen", slo ? QStringLiteral("Prikaži primerjalno shemo") : QStringLiteral("Open original script"));
    tool(spDest, "spDest", slo ? QStringLiteral("Prikaži trenutno shemo") : QStringLiteral("Open current script"));
    tool(spCreate, "spCreate", slo ? QStringLiteral("Kreiraj shemo") : QStringLiteral("Create script"));
    tool(spCompare, "spCompare", slo ? QStringLiteral("Primerjaj shemi") : QStringLiteral("Compare"));
    laKind = new QLabel(this);
    laKind->setObjectName(QStringLiteral("laKind"));
    laKind->setStyleSheet(QStringLiteral("color: blue"));
    bar->addWidget(laKind);
    l->addWidget(bar);

    pcCmp = new QStackedWidget(this);
    pcCmp->setObjectName(QStringLiteral("pcCmp"));
    l->addWidget(pcCmp, 1);

    // Create page.
    tsCreate = new QWidget(pcCmp);
    auto *cl = new QVBoxLayout(tsCreate);
    auto *cr = new QHBoxLayout;
    edUser = new QLineEdit(tsCreate);
    edUser->setObjectName(QStringLiteral("edUser"));
    // textEdited fires for typing but not for setText, so writing the upper-case text back does
    // not call this handler again. For the same reason, code that fills the field has to supply
    // upper case itself.
    connect(edUser, &QLineEdit::textEdited, edUser, [this](const QString &t) {
        if (t != t.toUpper())
            edUser->setText(t.toUpper());
    });
    edName = new QLineEdit(tsCreate);
    edName->setObjectName(QStringLiteral("edName"));
    cbType = new QComboBox(tsCreate);
    cbType->setObjectName(QStringLiteral("cbType"));
    // The item text is what btCreateScriptClick passes to the package, apart from ALL, which
    // becomes an empty string. The position matters too: index 1, TABLE, is selected by number
    // here and in tiStartTimer, so a new entry placed before it would change both.
    cbType->addItems({QStringLiteral("ALL"), QStringLiteral("TABLE"), QStringLiteral("TRIGGER "),
                      QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE"),
                      QStringLiteral("PACKAGE BODY"), QStringLiteral("SEQUENCE"), QStringLiteral("INDEX")});
    cbType->setCurrentIndex(1);
    btCreateScript = new QPushButton(QStringLiteral("Create script"), tsCreate);
    btCreateScript->setObjectName(QStringLiteral("btCreateScript"));
    btCreateScript->setToolTip(slo ? QStringLiteral("Kreiraj shemo") : QStringLiteral("Create script"));
    spSave = new QToolButton(tsCreate);
    spSave->setObjectName(QStringLiteral("spSave"));
    spSave->setText(QStringLiteral("Save"));
    // Nothing to save yet: btCreateScriptClick enables the button after a complete fetch, and a
    // save disables it again.
    spSave->setEnabled(false);
    laStatus = new QLabel(tsCreate);
    laStatus->setObjectName(QStringLiteral("laStatus"));
    laStatus->setStyleSheet(QStringLiteral("color: red"));
    cr->addWidget(new QLabel(slo ? QStringLiteral("Upor:") : QStringLiteral("User:"), tsCreate));
    cr->addWidget(edUser);
    cr->addWidget(new QLabel(slo ? QStringLiteral("Ime:") : QStringLiteral("Name:"), tsCreate));
    cr->addWidget(edName);
    cr->addWidget(new QLabel(slo ? QStringLiteral("Tip:") : QStringLiteral("Type:"), tsCreate));
    cr->addWidget(cbType);
    cr->addWidget(btCreateScript);
    cr->addWidget(spSave);
    cr->addWidget(laStatus, 1);
    cl->addLayout(cr);
    meTemp = new QPlainTextEdit(tsCreate);
    meTemp->setObjectName(QStringLiteral("meTemp"));
    meTemp->setReadOnly(true);
    cl->addWidget(meTemp, 1);
    pcCmp->addWidget(tsCreate);

    // Source and destination pages.
    const QString fileLabel = slo ? QStringLiteral("Datoteka:") : QStringLiteral("File:");
    // Source and destination pages differ only in their fields and object names, so one lambda
    // builds both. Everything is passed as a reference to a member pointer, which the lambda
    // fills.
    auto scriptPage = [&](QWidget *&page, QLineEdit *&box, QPushButton *&search, QPlainTextEdit *&pane, const char *boxName,
                          const char *searchName, const char *paneName) {
        page = new QWidget(pcCmp);
        auto *pl = new QVBoxLayout(page);
        auto *pr = new QHBoxLayout;
        box = new QLineEdit(page);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setReadOnly(true);
        search = new QPushButton(QStringLiteral("..."), page);
        search->setObjectName(QString::fromLatin1(searchName));
        pr->addWidget(new QLabel(fileLabel, page));
        pr->addWidget(box, 1);
        pr->addWidget(search);
        pl->addLayout(pr);
        pane = new QPlainTextEdit(page);
        pane->setObjectName(QString::fromLatin1(paneName));
        pane->setReadOnly(true);
        pl->addWidget(pane, 1);
        pcCmp->addWidget(page);
    };
    scriptPage(tsSource, edFileSource, btSourceSearch, meSource, "edFileSource", "btSourceSearch", "meSource");
    scriptPage(tsDest, edFileDest, btDestSearch, meDest, "edFileDest", "btDestSearch", "meDest");

    // Compare page.
    tsCompare = new QWidget(pcCmp);
    auto *kl = new QVBoxLayout(tsCompare);
    // Adds one file row to the compare page. It appends to kl, so the order of the calls is the
    // order of the rows on screen.
    auto fileRow = [&](QLineEdit *&box, QPushButton *&button, const char *boxName, const char *buttonName,
                       const QString &label) {
        auto *r = new QHBoxLayout;
        box = new QLineEdit(tsCompare);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setReadOnly(true);
        button = new QPushButton(QStringLiteral("..."), tsCompare);
        button->setObjectName(QString::fromLatin1(buttonName));
        r->addWidget(new QLabel(label, tsCompare));
        r->addWidget(box, 1);
        r->addWidget(button);
        kl->addLayout(r);
    };
    fileRow(edfSource, btSource, "edfSource", "btSource", slo ? QStringLiteral("Prava:") : QStringLiteral("Source:"));
    fileRow(edfDest, btDest, "edfDest", "btDest", slo ? QStringLiteral("Trenutna:") : QStringLiteral("Original:"));
    auto *kb = new QHBoxLayout;
    btCompare = new QPushButton(slo ? QStringLiteral("&Primerjaj") : QStringLiteral("Compare"), tsCompare);
    btCompare->setObjectName(QStringLiteral("btCompare"));
    btSaveDiff = new QPushButton(slo ? QStringLiteral("Shrani razlike") : QStringLiteral("&Save differences"), tsCompare);
    btSaveDiff->setObjectName(QStringLiteral("btSaveDiff"));
    if (slo)
        btSaveDiff->setToolTip(QStringLiteral("&Shrani razlike"));
    // Enabled by btCompareClick only when the comparison produced entries.
    btSaveDiff->setEnabled(false);
    sbPrint = new QToolButton(tsCompare);
    sbPrint->setObjectName(QStringLiteral("sbPrint"));
    sbPrint->setText(QStringLiteral("Print"));
    kb->addWidget(btCompare);
    kb->addWidget(btSaveDiff);
    kb->addWidget(sbPrint);
    kb->addStretch();
    kl->addLayout(kb);
    sgError = new QTableWidget(0, 3, tsCompare);
    sgError->setObjectName(QStringLiteral("sgError"));
    sgError->setHorizontalHeaderLabels(slo ? QStringList{QStringLiteral("TIP"), QStringLiteral("IME"),
                                                         QStringLiteral("NEPRAVILNO   -->  PRAVILNO")}
                                           : QStringList{QStringLiteral("TYPE"), QStringLiteral("NAME"),
                                                         QStringLiteral("SOURCE   -->  ORIGINAL")});
    sgError->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgError->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgError->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    kl->addWidget(sgError, 1);
    meError = new QPlainTextEdit(tsCompare);
    meError->setObjectName(QStringLiteral("meError"));
    meError->setReadOnly(true);
    kl->addWidget(meError);
    pcCmp->addWidget(tsCompare);
    // Hidden until a command shows a page, the pages keep their place, so the
    // tool bar stays at the top.
    QSizePolicy keepPlace = pcCmp->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    pcCmp->setSizePolicy(keepPlace);
    pcCmp->hide();

    // Serves the automatic run only: showEvent starts it, and tiStartTimer stops it at the first
    // tick.
    tiStart = new QTimer(this);
    tiStart->setObjectName(QStringLiteral("tiStart"));
    tiStart->setInterval(1000);
    // The package object works on the main window's session, so the script is read with the rights
    // of the user connected there.
    pckStrukture = new ora::TOraclePackage(this);
    pckStrukture->setObjectName(QStringLiteral("pckStrukture"));
    pckStrukture->SetSession(&m_main.osOracle);
    pckStrukture->SetPackageName(QStringLiteral("TAVO_UTIL.PCKSTRUKTURE"));

    edUser->setText(m_main.connUser.toUpper());
    resize(760, 560);

    // The menu entries for the pages click the matching tool button, so each page is opened from a
    // single place. A change to one of these lambdas covers both ways in.
    connect(spOpen, &QToolButton::clicked, this, [this] { showPage(tsSource, nizSrc); });
    connect(miOriginal, &QAction::triggered, spOpen, &QToolButton::click);
    connect(spDest, &QToolButton::clicked, this, [this] { showPage(tsDest, nizDest); });
    connect(miCurrent, &QAction::triggered, spDest, &QToolButton::click);
    connect(spCreate, &QToolButton::clicked, this, [this] { showPage(tsCreate, nizCrSrc); });
    connect(miCreate, &QAction::triggered, spCreate, &QToolButton::click);
    connect(spCompare, &QToolButton::clicked, this, [this] { showPage(tsCompare, nizCmp); });
    connect(miCompare, &QAction::triggered, spCompare, &QToolButton::click);
    connect(miExit, &QAction::triggered, this, &QDialog::close);
    connect(btCreateScript, &QPushButton::clicked, this, &TfmCmpStru::btCreateScriptClick);
    connect(spSave, &QToolButton::clicked, this, &TfmCmpStru::spSaveClick);
    connect(btSourceSearch, &QPushButton::clicked, this, &TfmCmpStru::btSourceSearchClick);
    // The search buttons on the script page and on the compare page share one slot. A script
    // loaded from either page shows up on both.
    connect(btSource, &QPushButton::clicked, this, &TfmCmpStru::btSourceSearchClick);
    connect(btDestSearch, &QPushButton::clicked, this, &TfmCmpStru::btDestSearchClick);
    connect(btDest, &QPushButton::clicked, this, &TfmCmpStru::btDestSearchClick);
    connect(btCompare, &QPushButton::clicked, this, &TfmCmpStru::btCompareClick);
    connect(btSaveDiff, &QPushButton::clicked, this, &TfmCmpStru::btSaveDiffClick);
    connect(sbPrint, &QToolButton::clicked, this, &TfmCmpStru::sbPrintClick);
    // The grid shows just the first line of a difference; moving the selection puts the full text
    // into meError.
    connect(sgError, &QTableWidget::itemSelectionChanged, this, &TfmCmpStru::showErrorText);
    connect(tiStart, &QTimer::timeout, this, &TfmCmpStru::tiStartTimer);
}

// Sets all inputs before exec(), because showEvent reads pAuto as soon as the form appears. The
// dest path serves twice: spSaveClick writes the new script there and loadScript reads it back.
// exec() returns once tiStartTimer closes the form, which then deletes itself, so f is not used or
// deleted afterwards.
void TfmCmpStru::runAutomatic(TMainContext &main, const QString &source, const QString &dest, const QString &diff)
{
    auto *f = new TfmCmpStru(main);
    f->pAuto = true;
    f->edfSource->setText(source);
    f->edfDest->setText(dest);
    f->pShraniDir = diff;
    f->exec();
}

// Starts the timer rather than the run itself, so showing the window is finished and the event
// loop is running when the work begins about a second later.
void TfmCmpStru::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (pAuto)
        tiStart->start();
}

// Makes the stack visible as well as switching the page, because it is hidden at the start and
// again after each successful save.
void TfmCmpStru::showPage(QWidget *page, const QString &kind)
{
    pcCmp->setCurrentWidget(page);
    pcCmp->show();
    laKind->setText(kind);
}

// Works in two steps on the same package: GETALLSTRUCTURE prepares the script for the user, name
// and type, then GETFROMTABLE is called repeatedly and hands over one line per call. The lines are
// collected locally and reach the pane only when all of them have arrived, so a failure halfway
// leaves no partial script to save.
bool TfmCmpStru::btCreateScriptClick()
{
    meTemp->clear();
    meTemp->hide();
    laStatus->setText(nizCr);
    // The package call blocks the event loop, so the cleared pane and the new status would not be
    // painted before it ended without this.
    QCoreApplication::processEvents();
    QStringList lines;
    try {
        // ALL is a choice of the form only; the package gets an empty string as the type instead.
        const QString type = cbType->currentText() == u"ALL" ? QString() : cbType->currentText();
        pckStrukture->CallProcedure(QStringLiteral("GETALLSTRUCTURE"), {edUser->text(), edName->text(), type});
        laStatus->setText(nizPrep);
        QCoreApplication::processEvents();
        // The end of the script is signalled by the four-letter text NULL, not by an empty string.
        // An empty line is therefore kept as part of the script, and the end marker itself is not
        // added.
        for (QString line = pckStrukture->CallStringFunction(QStringLiteral("GETFROMTABLE")); line != u"NULL";
             line = pckStrukture->CallStringFunction(QStringLiteral("GETFROMTABLE")))
            lines << line;
    } catch (const ora::EOracleError &e) {
        // The pane was hidden for the fetch and has to come back on this path too. Returning false
        // keeps tiStartTimer from saving or comparing anything.
        message(e.Message(), common::mtError);
        meTemp->show();
        return false;
    }
    meTemp->setPlainText(lines.join(u'\n'));
    spSave->setEnabled(true);
    laStatus->clear();
    meTemp->show();
    return true;
}

// Writes the lines in the ANSI code page, each followed by CR LF, the last one included: A and B
// become A, CR LF, B, CR LF. An existing file is emptied on opening. On failure the user sees the
// system's error text with the file name, and the caller gets false.
bool TfmCmpStru::writeLines(const QString &file, const QStringList &lines)
{
    QFile out(file);
    // Opened without the Text flag, so Qt does not translate line ends and the CR LF added below
    // reaches the file unchanged.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        message(out.errorString() + QStringLiteral(": ") + file, common::mtError);
        return false;
    }
    QByteArray bytes;
    for (const QString &l : lines)
        bytes += platform::toAnsi(l) + "\r\n";
    if (out.write(bytes) != bytes.size()) {
        message(out.errorString() + QStringLiteral(": ") + file, common::mtError);
        return false;
    }
    return true;
}

// Saves the script held in meTemp. The automatic run takes the path from edfDest; otherwise the
// user is asked, and an empty answer leaves everything as it was, with saving still possible.
bool TfmCmpStru::spSaveClick()
{
    QString file = edfDest->text();
    if (!pAuto) {
        file = common::askFileName(this, {true, QString(), m_main.CurrentCheckInitDir, kSfg, QStringLiteral("sfg")});
        if (file.isEmpty())
            return false;
        QString name, dir;
        TMainContext::FileDirName(file, name, dir);
        // Remembered in the shared context, so the next save or load dialog of this form starts in
        // the same folder.
        m_main.CurrentCheckInitDir = dir;
    }
    // The pane separates its lines with a plain line feed whatever the source used, so the text is
    // split there and writeLines puts the CR LF back.
    if (!writeLines(file, meTemp->toPlainText().split(u'\n')))
        return false;
    pcCmp->hide();
    laKind->clear();
    spSave->setEnabled(false);
    return true;
}

// Loads one side of the comparison; source chooses which set of fields is filled. The fields are
// changed only after the file has been opened, so a cancelled dialog or an unreadable file leaves
// the earlier script in place.
bool TfmCmpStru::loadScript(bool source)
{
    QLineEdit *full = source ? edfSource : edfDest;
    QString file = full->text();
    if (!pAuto) {
        file = common::askFileName(this, {false, QString(), m_main.CurrentCheckInitDir, kSfg, QStringLiteral("sfg")});
        if (file.isEmpty())
            return false;
    }
    QString name, dir;
    TMainContext::FileDirName(file, name, dir);
    if (!pAuto)
        m_main.CurrentCheckInitDir = dir;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        message(in.errorString() + QStringLiteral(": ") + file, common::mtError);
        return false;
    }
    // Reads back what writeLines encodes with toAnsi. The text is stored besides being shown,
    // because a QPlainTextEdit turns CR LF and CR into plain line feeds, and compareStructures has
    // to see the file's own line breaks.
    const QString text = platform::fromAnsi(in.readAll());
    // In the automatic run the field is the input path and must stay complete; otherwise it only
    // displays the name.
    full->setText(pAuto ? file : name);
    (source ? edFileSource : edFileDest)->setText(name);
    (source ? sourceText : destText) = text;
    (source ? meSource : meDest)->setPlainText(text);
    return true;
}

void TfmCmpStru::btSourceSearchClick()
{
    loadScript(true);
}

void TfmCmpStru::btDestSearchClick()
{
    loadScript(false);
}

// Clears the old result, compares the two loaded texts and fills the grid from bError, with row i
// showing entry i. Both scripts must have been loaded first. Besides the grid it sets pNapake,
// which tells tiStartTimer whether there is a report to write.
void TfmCmpStru::btCompareClick()
{
    bError.clear();
    sgError->setRowCount(1);
    for (int c = 0; c < 3; ++c)
        sgError->setItem(0, c, new QTableWidgetItem);
    meError->clear();
    QCoreApplication::processEvents();
    // A text of fewer than three characters cannot even hold the ### mark that starts an object,
    // so it counts as empty.
    if (destText.size() < 3) {
        message(nizEmpDest);
        return;
    }
    if (sourceText.size() < 3) {
        message(nizEmpSrc);
        return;
    }
    const TStruCompare r = compareStructures(sourceText, destText, nizNeObstaja, nizNiEnako);
    // The entries found up to the limit are still listed below; the message only says that the
    // list is not complete.
    if (r.tooMany)
        message(nizToMuch);
    bError = r.entries;
    // One row stays even without differences, so the blank cells set above remain instead of a
    // grid with no rows.
    sgError->setRowCount(std::max<qsizetype>(1, bError.size()));
    for (int i = 0; i < bError.size(); ++i) {
        const TStruDiff &d = bError[i];
        // A table can have several differing lines in one entry. The grid shows the first and
        // marks the rest: a text of A, CR LF, B appears as A followed by five dots, while a
        // one-line text appears unchanged.
        const int e = int(d.text.indexOf(QStringLiteral("\r\n")));
        sgError->setItem(i, 0, new QTableWidgetItem(d.type));
        sgError->setItem(i, 1, new QTableWidgetItem(d.name));
        sgError->setItem(i, 2, new QTableWidgetItem(e < 0 ? d.text : d.text.left(e) + QStringLiteral(" .....")));
    }
    btSaveDiff->setEnabled(!bError.isEmpty());
    pNapake = !bError.isEmpty();
    if (pNapake)
        sgError->selectRow(0);
    // Equal schemas are reported only to a user at the form; in the automatic run the message
    // would wait for somebody to answer it.
    if (!pNapake && !pAuto)
        message(nizNiNapak);
}

// Depends on grid rows and bError having the same order. The blank row of an equal result has no
// entry behind it, so the bounds check gives an empty pane there.
void TfmCmpStru::showErrorText()
{
    const int row = sgError->currentRow();
    meError->setPlainText(row >= 0 && row < bError.size() ? bError[row].text : QString());
}

// Starts with the header lines in meVhod and adds a heading and indented text for each entry. A
// TABLE entry EMP with two differing lines gives three lines: "TABLE EMP" and the two texts, each
// moved in by six blanks. Saving and printing both use this list, so they show the same content.
QStringList TfmCmpStru::reportLines() const
{
    QStringList lines = m_main.meVhod;
    for (const TStruDiff &d : bError) {
        lines << d.type + u' ' + d.name + QStringLiteral("  ");
        for (const QString &l : d.text.split(QStringLiteral("\r\n")))
            lines << QStringLiteral("      ") + l;
    }
    return lines;
}

// Writes the report to pShraniDir in the automatic run, which despite its name holds a complete
// file path, or to the file the user picks. If writing fails, the page and its buttons stay as
// they are, so another attempt is possible.
void TfmCmpStru::btSaveDiffClick()
{
    QString file = pShraniDir;
    if (!pAuto) {
        file = common::askFileName(this, {true, QString(), m_main.CurrentCheckInitDir, kDfr, QStringLiteral("dfr")});
        if (file.isEmpty()) {
            // Cancelling the dialog closes the form.
            close();
            return;
        }
    }
    if (!writeLines(file, reportLines()))
        return;
    pcCmp->hide();
    laKind->clear();
    spSave->setEnabled(false);
    btSaveDiff->setEnabled(false);
}

// An installed hook replaces the preview dialog entirely and receives the same lines.
void TfmCmpStru::sbPrintClick()
{
    if (previewHook())
        previewHook()(QStringLiteral("DIFFRENCES"), reportLines());
    else
        previewReport(this, reportLines());
}

// The unattended run from start to end: fetch, save, load both sides, compare, save the
// differences. Each step needs the result of the one before, so the first failure skips the rest,
// and the form closes in every case.
void TfmCmpStru::tiStartTimer()
{
    // The timer repeats, and the steps below process events while they work. Left running, it
    // could start a second run inside the first.
    tiStart->stop();
    edUser->setText(QStringLiteral("DARV"));
    edName->setText(QStringLiteral("%"));
    // Index 1 is TABLE, and together with the name pattern % it selects all tables of the user.
    cbType->setCurrentIndex(1);
    showPage(tsCreate, nizCrSrc);
    // A failed package call ends the run before any file is written.
    if (btCreateScriptClick() && spSaveClick()) {
        showPage(tsCompare, nizCmp);
        if (loadScript(true) && loadScript(false)) {
            // The destination was read back from the file just saved, so both sides went through
            // the same encoding. Without differences no report file is written.
            btCompareClick();
            if (pNapake)
                btSaveDiffClick();
        }
    }
    // Ends the exec() in runAutomatic, which is waiting for this.
    close();
}

} // namespace tavo::workbench
