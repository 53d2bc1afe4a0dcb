/*
 * Runs one SQL statement at a time from an editor and shows its rows, output or errors below it.
 * startExecution cuts the statement out of the text, decides whether it yields rows, prepares the
 * dataset or query and starts a worker thread; threadCallEnded takes everything back in the GUI
 * thread and calls the thread's own hand-over. While m_thread is set the result dataset belongs to
 * the worker, so handlers that touch the result test it first. Running calls are counted per
 * session across worksheets, and executed texts go into a ring that Back and Next walk through.
 */
#include "workbench/worksheet/worksheet.h"

#include "common/imessagedlg.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/dataset/oraclefieldmapper.h"
#include "oracle/dataset/oraclenavigator.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "workbench/worksheet/worksheetthreads.h"
#include "workbench/shared/formparts.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavo::workbench {

namespace {

// Worksheet calls running, per session (GUI thread only).
QHash<const ora::TOracleSession *, int> &runningCalls()
{
    // Created at the first call and kept for the life of the program, so worksheets on the same
    // session share one count. An entry is removed when its count falls to zero, so no key is left
    // for a session that may be gone.
    static QHash<const ora::TOracleSession *, int> calls;
    return calls;
}

// The longest statement text prepareStatement returns; characters beyond it are cut off.
constexpr int kMaxPrepared = 200000;
// markerLine draws at most this many stars, however long the word is.
constexpr int kMaxMarker = 19;
// Bounds the scan for the end of the word, since an editor line may be very long.
constexpr int kMarkerLookAhead = 1000;
// The buffer size given to DBMS_OUTPUT, both by the menu item and before a statement runs.
constexpr int kOutputBuffer = 100000;

// Pads to at least two digits and cuts nothing: 7 gives "07", 42 gives "42", 120 gives "120".
QString padTwo(qint64 n)
{
    return n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
}

// The characters that end the word marked under an error line. A dot is not one of them, so
// scott.emp is marked as one word.
bool endsToken(QChar c)
{
    static const QString enders = QStringLiteral(" ,()+-/*\r\n");
    return enders.contains(c);
}

} // namespace

// ---------------------------------------------------------------------------
// Creation

TfmWorkSheet::TfmWorkSheet(TMainContext &main, QWidget *parent) : QMainWindow(parent), m_main(main)
{
    // Closing the form deletes it, so a pointer returned by open() is good only until then.
    setAttribute(Qt::WA_DeleteOnClose);
    quDynWork = std::make_unique<ora::TOracleDataSet>();
    quDynQuery = std::make_unique<ora::TOracleQuery>();
    quTmp = std::make_unique<ora::TOracleQuery>();
    quGetTime = std::make_unique<ora::TOracleQuery>();
    quError = std::make_unique<ora::TOracleQuery>();
    quDynWork->SetReadBuffer(100);
    quDynWork->SetLockingMode(ora::lmNone);
    quGetTime->SetSQL(QStringLiteral("select  sysdate cas from dual"));
    buildForm();

    // 1.
    currDataBase = &m_main.osOracle;
    // All helper queries start on the main session, the same one as the result, so they see the
    // uncommitted work of the statements run here.
    for (auto *c : {quDynQuery.get(), quTmp.get(), quGetTime.get(), quError.get()})
        c->SetSession(currDataBase);
    quDynWork->SetSession(currDataBase);
    setToolSession(currDataBase);
    // 3.
    pTipkaF9 = false;
    // Must come before the caption is kept below, because it sets the window title in the chosen
    // language.
    setWorksheetTexts();
    // 4.
    setEditorText(QString());
    // loadHistoryRing reads the owner back from this field, so it has to be filled before step 7.
    edOwner->setText(m_main.connUser.toUpper());
    // 5.
    sCaption = windowTitle();
    laTime->clear();
    showPage(TabRespError);
    for (QString &slot : aSQLUkazi)
        slot.clear();
    // Zero means that nothing has been stored yet; the slots in use are numbered from 1 to
    // kRingSize.
    iSQLUkazi = 0;
    iSkokSQLUkazi = 0;
    // 6.
    setWindowTitle(sCaption + QStringLiteral("  (") + m_main.connUser + QLatin1Char('@') + m_main.connServer +
                   QLatin1Char(')'));
    // The caption with user and server is kept apart from the plain sCaption, which
    // mmDisconnectClick puts back.
    sUserCaption = windowTitle();
    setToolTip(sUserCaption);
    // 7.
    loadHistoryRing();
    // 8.
    ++m_main.datasetStevec;
    setTransactionButtons(false);
    // 10.
    setErrorQuery(m_main.ORACLEVersion);
    // 11. DBMS_OUTPUT on from the start.
    mmDBMSOutput->setChecked(true);
    // setChecked does not emit triggered, so the handler is called by hand to switch the output on
    // at the server.
    mmDBMSOutputClick();
    // 13.
    setTransactionButtons(currDataBase->Connected() && currDataBase->InTransaction());
    copyLargeRBMark();
    buildSessionFeatures();
}

// Stops a thread that is still running, then detaches the views from the result. The order
// matters: the dataset is a member and is freed right after this body, while the child models and
// widgets live until the base class destructor and would otherwise still point to it.
TfmWorkSheet::~TfmWorkSheet()
{
    // Closing already waited; a worksheet freed without closing must not
    // leave its thread behind either.
    if (m_thread) {
        // The break is repeated every 50 ms because one sent before the call reaches the server
        // has no effect.
        m_thread->breakCall();
        while (!m_thread->wait(50))
            m_thread->breakCall();
        // The normal hand-over will not run any more, so its share is done here: the session's
        // count goes down and the wait cursor set by startExecution is taken back.
        if (--runningCalls()[currDataBase] <= 0)
            runningCalls().remove(currDataBase);
        delete m_thread;
        m_thread = nullptr;
        QApplication::restoreOverrideCursor();
    }
    if (dataModel)
        dataModel->SetDataSet(nullptr);
    if (histModel)
        histModel->SetDataSet(nullptr);
    if (dbmMemoLink)
        dbmMemoLink->SetDataSet(nullptr);
    if (oNavigator)
        oNavigator->SetDataSet(nullptr);
}

// Creates a worksheet under a number from the main window. The number is kept in WorkStevec
// because closeEvent reports it back when the form goes.
TfmWorkSheet *TfmWorkSheet::open(TMainContext &main)
{
    const int number = main.newWorkSheetNumber();
    auto *f = new TfmWorkSheet(main);
    f->setObjectName(TMainContext::workSheetName(number));
    f->WorkStevec = number;
    f->show();
    return f;
}

// Builds the widgets with English texts, then the menus, then the connections. The connections
// come last because they need widgets made by the helpers above; setWorksheetTexts replaces the
// texts later if the language is Slovenian.
void TfmWorkSheet::buildForm()
{
    const SheetFrame frame = sheetFrame(this, "paTools");
    auto *const central = frame.central;
    auto *const split = frame.split;
    paTools = frame.strip;
    QVBoxLayout *tools = frame.stripLayout;
    spExe = toolButton(paTools, tools, "spExe", "Execute");
    spBack = toolButton(paTools, tools, "spBack", "Previous");
    spNext = toolButton(paTools, tools, "spNext", "Next");
    spClearMemo = toolButton(paTools, tools, "spClearMemo", "Clear");
    tools->addStretch();
    // The checked state also tells whether a statement runs: a click on the raised button starts,
    // a click on the pressed one raises it and breaks.
    spExe->setCheckable(true);
    frame.topLayout->addWidget(paTools);

    meWork = sqlEditor(frame.top, "meWork", this);
    // The worksheet marks its caret (the script sheet keeps its lines whole instead).
    meWork->setCaretForegroundColor(Qt::red);
    frame.topLayout->addWidget(meWork, 1);

    pcResp = new QStackedWidget(split);
    pcResp->setObjectName(QStringLiteral("pcResp"));
    QVBoxLayout *gridLayout = columnPage(pcResp, TabRespGrid, "TabRespGrid");
    dbgSelect = new QTableView(TabRespGrid);
    dbgSelect->setObjectName(QStringLiteral("dbgSelect"));
    // One cell at a time, as a data grid selects; a click on a column title
    // then leaves the current row where it is (the column memo shows it).
    dbgSelect->setSelectionMode(QAbstractItemView::SingleSelection);
    dataModel = new ora::TOracleDataModel(dbgSelect);
    dbgSelect->setModel(dataModel);
    dataModel->followView(dbgSelect);
    gridLayout->addWidget(dbgSelect);
    dbmMemo = new QPlainTextEdit(TabRespGrid);
    dbmMemo->setObjectName(QStringLiteral("dbmMemo"));
    dbmMemo->setMaximumHeight(120);
    // Hidden until a column title is clicked; dbgSelectTitleClick uses this visibility as its
    // on/off state.
    dbmMemo->hide();
    gridLayout->addWidget(dbmMemo);
    dbmMemoLink = new ora::TOracleFieldMapper(this);
    QVBoxLayout *sqlLayout = memoPage(pcResp, TabRespSQL, meRespSQL, "TabRespSQL", "meRespSQL");
    spClear = toolButton(TabRespSQL, "spClear", "Clear Contents");
    // Index 0 puts the button above the memo that memoPage has already laid out.
    sqlLayout->insertWidget(0, spClear);
    memoPage(pcResp, TabRespError, meRespError, "TabRespError", "meRespError");
    QVBoxLayout *helpLayout = memoPage(pcResp, TabHelp, meHelp, "TabHelp", "meHelp");
    meHelp->setReadOnly(true);
    auto *helpButtons = new QHBoxLayout;
    shHelpHint = toolButton(TabHelp, helpButtons, "shHelpHint", "SQL optimization hints");
    spSelExp = toolButton(TabHelp, helpButtons, "spSelExp", "Select Examples");
    // The two buttons are not in a button group; their click handlers keep exactly one of them
    // pressed.
    for (QToolButton *b : {shHelpHint, spSelExp})
        b->setCheckable(true);
    helpButtons->addStretch();
    helpLayout->insertLayout(0, helpButtons);
    pcResp->addWidget(TabRespGrid);
    pcResp->addWidget(TabRespSQL);
    pcResp->addWidget(TabRespError);
    pcResp->addWidget(TabHelp);
    split->addWidget(frame.top);
    split->addWidget(pcResp);
    frame.outer->addWidget(split, 1);

    auto *bottom = new QHBoxLayout;
    laTimeTitle = new QLabel(QStringLiteral("Time:"), central);
    laTime = new QLabel(central);
    laTime->setObjectName(QStringLiteral("laTime"));
    bottom->addWidget(laTimeTitle);
    bottom->addWidget(laTime);
    bottom->addStretch();
    // The navigator, btCommit and btRollback passed here are used by the connections further down,
    // so this row has to be built before them.
    transactionRow(central, bottom, oNavigator, btCommit, btRollback);
    frame.outer->addLayout(bottom);
    setCentralWidget(central);

    mmFile = menuBar()->addMenu(QStringLiteral("&File "));
    mmDisconnect = mmFile->addAction(QStringLiteral("&Disconnect"));
    mmView = menuBar()->addMenu(QStringLiteral("&View"));
    mmData = mmView->addAction(QStringLiteral("Data"));
    mmOutput = mmView->addAction(QStringLiteral("Output"));
    mmSetup = menuBar()->addMenu(QStringLiteral("&Setup "));
    mmQueryAllRecords = mmSetup->addAction(QStringLiteral("QueryAllRecords"));
    mmQueryByExample = mmSetup->addAction(QStringLiteral("QueryByExample"));
    mmDBMSOutput = mmSetup->addAction(QStringLiteral("DBMS_Output"));
    mmClearOutputON = mmSetup->addAction(QStringLiteral("Clear Output ON"));
    mmEchoON = mmSetup->addAction(QStringLiteral("Echo ON"));
    for (QAction *a : {mmQueryAllRecords, mmQueryByExample, mmDBMSOutput, mmClearOutputON, mmEchoON})
        a->setCheckable(true);
    // On by default: a statement without rows then starts with an empty output pane.
    // startExecution reads the mark; no handler is connected to it.
    mmClearOutputON->setChecked(true);
    mmUtilities = menuBar()->addMenu(QStringLiteral("&Utilities"));
    mmLargeRBOnline = mmUtilities->addAction(QStringLiteral("Large RB ONLINE"));
    mmLargeRBOnline->setCheckable(true);
    mmHelp = menuBar()->addAction(QStringLiteral("&Help "));
    mmExit = menuBar()->addAction(QStringLiteral("&Exit"));
    const QList<QPair<QAction *, const char *>> names = {
        {mmDisconnect, "mmDisconnect"}, {mmData, "mmData"}, {mmOutput, "mmOutput"},
        {mmQueryAllRecords, "mmQueryAllRecords"}, {mmQueryByExample, "mmQueryByExample"},
        {mmDBMSOutput, "mmDBMSOutput"}, {mmClearOutputON, "mmClearOutputON"}, {mmEchoON, "mmEchoON"},
        {mmLargeRBOnline, "mmLargeRBOnline"}, {mmHelp, "mmHelp"}, {mmExit, "mmExit"}};
    mmUtilities->setObjectName(QStringLiteral("mmUtilities"));
    for (const auto &[a, name] : names)
        a->setObjectName(QString::fromLatin1(name));

    tiCas = new QTimer(this);
    // Ticks once a second in the GUI thread while the worker waits for the server. The interim
    // time is shown without thousandths, which would be out of date at once.
    tiCas->setInterval(1000);
    connect(tiCas, &QTimer::timeout, this, [this] { showElapsedTime(false, currdt); });

    connect(spExe, &QToolButton::clicked, this, &TfmWorkSheet::spExeClick);
    connect(spBack, &QToolButton::clicked, this, &TfmWorkSheet::spBackClick);
    connect(spNext, &QToolButton::clicked, this, &TfmWorkSheet::spNextClick);
    connect(spClearMemo, &QToolButton::clicked, this, &TfmWorkSheet::spClearMemoClick);
    connect(spClear, &QToolButton::clicked, this, [this] { clearPane(meRespSQL); });
    connect(btCommit, &QPushButton::clicked, this, &TfmWorkSheet::btCommitClick);
    connect(btRollback, &QPushButton::clicked, this, &TfmWorkSheet::btRollbackClick);
    connect(mmDisconnect, &QAction::triggered, this, &TfmWorkSheet::mmDisconnectClick);
    connect(mmData, &QAction::triggered, this, [this] { showPage(TabRespGrid); });
    connect(mmOutput, &QAction::triggered, this, [this] { showPage(TabRespSQL); });
    connect(mmQueryAllRecords, &QAction::triggered, this, &TfmWorkSheet::mmQueryAllRecordsClick);
    connect(mmQueryByExample, &QAction::triggered, this, &TfmWorkSheet::mmQueryByExampleClick);
    connect(mmDBMSOutput, &QAction::triggered, this, &TfmWorkSheet::mmDBMSOutputClick);
    // triggered fires for the user's click but not for setChecked, so copyLargeRBMark can set this
    // mark without starting the switch again.
    connect(mmLargeRBOnline, &QAction::triggered, this, &TfmWorkSheet::mmLargeRBOnlineClick);
    connect(mmHelp, &QAction::triggered, this, &TfmWorkSheet::mmHelpClick);
    connect(mmExit, &QAction::triggered, this, &QWidget::close);
    connect(shHelpHint, &QToolButton::clicked, this, &TfmWorkSheet::shHelpHintClick);
    connect(spSelExp, &QToolButton::clicked, this, &TfmWorkSheet::spSelExpClick);
    connect(dbgSelect->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfmWorkSheet::dbgSelectTitleClick);
    // The navigator reports clicks through a callback; the cast-free lambda passes the button on
    // as the int that navigatorClicked takes.
    oNavigator->OnClick = [this](ora::TOracleNavigator::TNavigateBtn b) { navigatorClicked(b); };
    connect(quDynWork.get(), &ora::TOracleDataSet::stateChanged, this, &TfmWorkSheet::resultStateChanged);
    buildToolPages();
    // Fills the help page with the hints and presses the matching button, so the page is not empty
    // when first opened.
    shHelpHintClick();
    resize(760, 560);
}

// Sets the messages in both languages and, for Slovenian, replaces the menu and button texts.
// English needs no second part because buildForm already wrote those texts, hence the early
// return.
void TfmWorkSheet::setWorksheetTexts()
{
    const bool slo = m_main.slovenian();
    nizErrHist = slo ? QStringLiteral("Tabela za zgodovino ne obstaja (TAVO_UTIL.TAVO_HIST)")
                     : QStringLiteral("NO HISTORY TABLE (TAVO_UTIL.TAVO_HIST) DEFINED");
    nizComCur = commitQuestion(slo);
    nizCloseForm = slo ? QStringLiteral("Napaka pri zapiranju forme!") : QStringLiteral("Error on closing form !");
    nizSpExeHint = slo ? QStringLiteral("izvedi") : QStringLiteral("Execute");
    nizSpExeHintBreak = slo ? QStringLiteral("Prekini") : QStringLiteral("Break");
    nizErrDictionary = QStringLiteral("SELECT ANY DICTIONARY privileg is missing");
    nizCallRunning = callRunningMessage(slo);
    spExe->setToolTip(nizSpExeHint);
    setToolTexts();
    setWindowTitle(slo ? QStringLiteral("SQL Poizvedbe") : QStringLiteral("WorkSheet"));
    if (!slo)
        return;
    mmFile->setTitle(QStringLiteral("Prijava/Odjava"));
    mmDisconnect->setText(QStringLiteral("&Odjava"));
    mmView->setTitle(QStringLiteral("P&rikaz"));
    mmData->setText(QStringLiteral("Podatki"));
    mmOutput->setText(QStringLiteral("Izhodni ekran"));
    mmSetup->setTitle(QStringLiteral("Nastavitve"));
    mmQueryAllRecords->setText(QStringLiteral("Zajem vseh zapisov"));
    mmQueryByExample->setText(QStringLiteral("Lokalne poizvedbe"));
    mmDBMSOutput->setText(QStringLiteral("Prikaz DBMS_OUTPUT"));
    mmClearOutputON->setText(QStringLiteral("Brisanje ekrana"));
    mmEchoON->setText(QStringLiteral("Eho VKLOPLJEN"));
    mmUtilities->setTitle(QStringLiteral("Dodatki"));
    mmLargeRBOnline->setText(QStringLiteral("LARGERB ONLINE"));
    mmHelp->setText(QStringLiteral("Pomoč"));
    mmExit->setText(m_main.nizExit);
    btCommit->setText(m_main.nizCommit);
    btRollback->setText(m_main.nizRollback);
    spBack->setToolTip(QStringLiteral("Prejšnji ukaz"));
    spNext->setToolTip(QStringLiteral("Naslednji ukaz"));
    spClearMemo->setToolTip(QStringLiteral("Briši"));
    laTimeTitle->setText(QStringLiteral("Čas:"));
}

// ---------------------------------------------------------------------------
// Editor text and panes

QString TfmWorkSheet::editorText() const
{
    return meWork->text();
}

// Gives the editor text CR LF line ends throughout. Everything is first brought to LF, since
// replacing LF directly would turn an existing CR LF into CR CR LF. Thus "a\r\nb\rc" becomes
// "a\r\nb\r\nc". Statement preparation, DESC and the error listing look for these line ends.
void TfmWorkSheet::setEditorText(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    meWork->setText(t);
}

// Appends one line and counts it in a property of the pane. The count, and not the text, decides
// whether a line break goes first: after one blank line the document still looks empty, yet the
// next line must go below it.
void TfmWorkSheet::addLine(QPlainTextEdit *pane, const QString &line)
{
    const int lines = pane->property("tavoLines").toInt();
    QTextCursor c(pane->document());
    c.movePosition(QTextCursor::End);
    c.insertText(lines == 0 ? line : QStringLiteral("\n") + line);
    pane->setProperty("tavoLines", lines + 1);
}

// Resets the text and the line count together; with the old count left, the next line would start
// with a stray line break.
void TfmWorkSheet::clearPane(QPlainTextEdit *pane)
{
    pane->clear();
    pane->setProperty("tavoLines", 0);
}

// Goes by the line count, so a pane that holds a single blank line is not empty.
bool TfmWorkSheet::paneEmpty(const QPlainTextEdit *pane)
{
    return pane->property("tavoLines").toInt() == 0;
}

void TfmWorkSheet::showPage(QWidget *page)
{
    pcResp->setCurrentWidget(page);
}

// ---------------------------------------------------------------------------
// Preparing a statement

int TfmWorkSheet::stripLeadingBlanks(const QString &text, int from)
{
    // Skips spaces and line ends, taking a CR together with the LF after it. For "  \r\n SELECT"
    // the result is 5. Tabs stop the scan.
    int i = from;
    while (i < text.size()) {
        if (text[i] == u' ')
            ++i;
        else if (text[i] == u'\r')
            i += 2;
        else
            break;
    }
    // A CR as the last character makes the step of two pass the end, so the result is held to the
    // text's length.
    return std::min(i, int(text.size()));
}

// Drops blanks and whole "--" lines from the front and returns the rest with its offset in the
// editor text. For "-- note\r\nSELECT 1" the CR is at 7, so the statement starts at 9. The offset
// lets placeInEditor turn a server error position back into an editor position.
TPreparedStatement TfmWorkSheet::prepareStatement(const QString &text)
{
    int at = stripLeadingBlanks(text, 0);
    while (QStringView(text).mid(at).startsWith(u"--")) {
        const int cr = int(text.indexOf(u'\r', at));
        // A comment without a line end reaches to the end of the text; the statement is then empty
        // and startExecution does not run it.
        at = cr < 0 ? int(text.size()) : std::min(cr + 2, int(text.size()));
        at = stripLeadingBlanks(text, at);
    }
    return {text.mid(at, kMaxPrepared), at};
}

void TfmWorkSheet::placeInEditor(const TPreparedStatement &s, const QString &editor, int *line, int *position)
{
    // The place counted in the statement sent, as an offset into it.
    int offset = 0;
    for (int l = 1; l < *line; ++l) {
        const int lf = int(s.text.indexOf(u'\n', offset));
        // The statement has fewer lines than the error names; line and position stay as they came.
        if (lf < 0)
            return;
        offset = lf + 1;
    }
    offset += *position - 1;
    // The same character in the editor text.
    const int absolute = s.start + offset;
    // Counts the line feeds before the character; lineStart is where its own line begins.
    int l = 1, lineStart = 0;
    for (int i = 0; i < absolute && i < editor.size(); ++i)
        if (editor[i] == u'\n') {
            ++l;
            lineStart = i + 1;
        }
    *line = l;
    *position = absolute - lineStart + 1;
}

// Builds the line of stars shown under a wrong word. For "SELECT nme FROM emp" and position 8 it
// gives seven spaces and three stars. A position outside the line, or on a separator, gives spaces
// without stars.
QString TfmWorkSheet::markerLine(const QString &line, int position)
{
    int length = 0;
    for (int i = position - 1; i >= 0 && i < line.size() && length < kMarkerLookAhead; ++i) {
        if (endsToken(line[i]))
            break;
        ++length;
    }
    return QString(std::max(position - 1, 0), u' ') + QString(std::min(length, kMaxMarker), u'*');
}

QString TfmWorkSheet::columnQuery()
{
    // The query behind DESC. For a NUMBER(7,2) the length column shows 7 and the precision column
    // the scale 2; a VARCHAR2(10) shows 10 and null. Owner and table are compared exactly, which
    // is why startExecution puts the name in upper case.
    return QStringLiteral(
        "select substr(column_name,1,20) column_name,substr(data_type,1,20) data_type,"
        "decode(data_type,'NUMBER',data_precision,data_length) data_length,"
        "decode(data_type,'NUMBER',data_scale,null) data_precision,nullable,data_default \n"
        " from all_tab_columns \n"
        " where owner=:owner and table_name=:tabela\n"
        " order by column_id");
}

// ---------------------------------------------------------------------------
// Execute and Break

void TfmWorkSheet::executeFromKeyboard()
{
    // Makes spExeClick take its start branch even with the button raised; startExecution clears it
    // again.
    pTipkaF9 = true;
    startExecution();
}

// The button has already changed its state when the click arrives, so unchecked here means it was
// pressed, that is, a statement was running.
void TfmWorkSheet::spExeClick()
{
    if (!spExe->isChecked() && !pTipkaF9) {
        breakExecution();
        return;
    }
    startExecution();
}

// Only asks the server to stop and does not wait. The thread stays in m_thread, and the cursor,
// buttons and result come back through threadCallEnded when the call has really ended.
void TfmWorkSheet::breakExecution()
{
    tiCas->stop();
    // Without a start time no statement has run yet, and there is no duration to show.
    if (currdt.isValid())
        showElapsedTime(true, currdt);
    if (m_thread)
        m_thread->breakCall();
    spExe->setToolTip(nizSpExeHint);
    pTipkaF9 = false;
}

// Puts the button back to its idle look; startExecution needs it on every early return, as the
// click has already pressed the button.
void TfmWorkSheet::raiseExecuteButton()
{
    spExe->setChecked(false);
    spExe->setToolTip(nizSpExeHint);
}

// Stops the running call and blocks until its hand-over is done. The thread's queued signal cannot
// arrive while the GUI thread waits here, so threadCallEnded is called directly; the late signal
// then finds no matching thread and does nothing.
void TfmWorkSheet::finishRunningCall()
{
    if (!m_thread)
        return;
    tiCas->stop();
    // A cancel that came just before the call reached the server is lost:
    // ask again until the thread has ended.
    m_thread->breakCall();
    while (!m_thread->wait(50))
        m_thread->breakCall();
    threadCallEnded(m_thread->serial());
}

void TfmWorkSheet::startExecution()
{
    // Two statements of one worksheet never run at once: a new start from
    // the keyboard stops the running one first.
    finishRunningCall();
    // The hint is changed before the checks below; each of their early returns puts it back with
    // raiseExecuteButton.
    spExe->setToolTip(nizSpExeHintBreak);
    pTipkaF9 = false;
    if (!currDataBase->Connected()) {
        raiseExecuteButton();
        return;
    }
    // The thread enables it: the session may be busy with another form's call.
    m_enableOutput = mmDBMSOutput->isChecked();
    const QString text = editorText();
    // An editor with nothing but white space ends here, before the previous error text is cleared.
    if (QString(text).remove(QRegularExpression(QStringLiteral("\\s+$"))).isEmpty()) {
        raiseExecuteButton();
        return;
    }
    clearPane(meRespError);
    // A click has already pressed the button; a start from the keyboard has not.
    spExe->setChecked(true);
    // The memo shows a column of the result that is about to be closed or replaced, so it lets go
    // of the dataset first.
    unbindColumnMemo();
    meWork->setFocus();

    TPreparedStatement s = prepareStatement(text);
    bool desc = false;
    QString descOwner, descTable;
    // DESC is not an SQL statement; it is turned into a query on the column dictionary. The name
    // is taken from the sixth character on: "desc scott.emp" gives owner SCOTT and table EMP,
    // "desc emp" the logged-on user and EMP.
    if (s.text.left(4).toUpper() == QStringLiteral("DESC")) {
        QString name = s.text.mid(5, 200);
        int lead = 0;
        while (lead < name.size() && name[lead] <= u' ')
            ++lead;
        name = name.mid(lead).toUpper();
        // The name ends with its line; further lines of the editor are ignored.
        const int crlf = int(name.indexOf(QStringLiteral("\r\n")));
        if (crlf >= 0)
            name.truncate(crlf);
        const int dot = int(name.indexOf(u'.'));
        if (dot >= 0) {
            descOwner = name.left(dot);
            descTable = name.mid(dot + 1, 200);
        } else {
            descOwner = currDataBase->LogonUsername().toUpper();
            descTable = name;
        }
        desc = true;
    }
    // Reached when the editor holds only comment lines, which prepareStatement has dropped.
    if (s.text.isEmpty()) {
        raiseExecuteButton();
        return;
    }
    // The kind is read from the first six characters, in any case of letters. Only SELECT and DESC
    // go to the dataset; the rest runs as a plain query object.
    const QString head = s.text.left(6).toUpper();
    lSelect = head == QStringLiteral("SELECT");
    lUpdate = head == QStringLiteral("UPDATE");
    lDelete = head == QStringLiteral("DELETE");
    lInsert = head == QStringLiteral("INSERT");
    const bool query = lSelect || desc;
    if (query && quDynWork->UpdatesPending()) {
        // A new result would drop the edits still waiting for Commit.
        common::IMessageDlg(QStringLiteral("Apply or cancel the cached updates first"), common::mtError,
                            common::buttonSet(common::mbOK), 0);
        raiseExecuteButton();
        return;
    }
    // From here on there is no early return: the statistics and the wait cursor are closed again
    // by finishExecution, which runs only if the thread does.
    statisticsBefore();
    lError = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Kept for showStatementError, which needs the text sent and its place in the editor.
    m_statement = s;
    // Numbers the run, so that a late signal of an earlier thread is not taken for the current
    // one.
    const quint64 serial = ++m_serial;
    if (query) {
        zadnjiEkran = QStringLiteral("GRID");
        // The grid and navigator follow the dataset only once it is open
        // again in the GUI thread.
        dataModel->SetDataSet(nullptr);
        oNavigator->SetDataSet(nullptr);
        // Closed before the settings change, so the new SQL and the cached updates start from a
        // closed dataset.
        quDynWork->Close();
        if (quDynWork->CachedUpdates())
            quDynWork->SetCachedUpdates(false);
        // The variables of an earlier DESC would otherwise stay declared for a statement that does
        // not use them.
        quDynWork->DeleteVariables();
        if (desc) {
            quDynWork->SetSQL(columnQuery());
            quDynWork->DeclareVariable(QStringLiteral("owner"), ora::otString);
            quDynWork->DeclareVariable(QStringLiteral("tabela"), ora::otString);
            quDynWork->SetVariable(QStringLiteral("owner"), descOwner);
            quDynWork->SetVariable(QStringLiteral("tabela"), descTable);
            // A start of -1 says that this text is not in the editor, which holds only the DESC
            // line. An error is then shown against the query itself.
            m_statement = {quDynWork->SQLText(), -1};
        } else {
            quDynWork->SetSQL(s.text);
        }
        // Taken before the timer starts, since each tick counts from this moment.
        currdt = QDateTime::currentDateTime();
        tiCas->start();
        // Edits are held back for Commit when the text names ROWID in any case of letters, as in
        // "select e.*, e.rowid from emp e".
        if (s.text.toUpper().contains(QStringLiteral("ROWID")))
            quDynWork->SetCachedUpdates(true);
        // Another menu setting copied for the worker before it starts.
        m_fetchAll = mmQueryAllRecords->isChecked();
        m_thread = new TSelectThread(this, serial);
    } else {
        zadnjiEkran = QStringLiteral("MEMO");
        // Either the output starts afresh, or a blank line parts it from that of the statement
        // before.
        if (mmClearOutputON->isChecked())
            clearPane(meRespSQL);
        else
            addLine(meRespSQL, QString());
        quDynQuery->SetSQL(s.text);
        currdt = QDateTime::currentDateTime();
        tiCas->start();
        m_thread = new TSQLThread(this, serial);
    }
    // Disabled directly and not through setTransactionButtons, so m_transactionButtons keeps the
    // state that finishExecution puts back.
    btCommit->setEnabled(false);
    btRollback->setEnabled(false);
    // Counted before the thread starts, so no other window can find the session free in between.
    ++runningCalls()[currDataBase];
    // Queued, so the handler runs in the GUI thread and not inside the worker's signal; it deletes
    // the thread object, which must not happen while that signal is being sent.
    connect(m_thread, &TWorkSheetThread::callEnded, this, &TfmWorkSheet::threadCallEnded, Qt::QueuedConnection);
    m_thread->start();
}

void TfmWorkSheet::enableOutput()
{
    // Works from the copied setting, not from the menu item, so it can be called from the worker
    // thread.
    if (!m_enableOutput)
        return;
    try {
        currDataBase->DBMS_Output().Enable(kOutputBuffer);
    } catch (const std::exception &) {
        // The statement still runs; its output is then not shown.
    }
}

// Reads the database server's clock, which may differ from this computer's. If the query fails,
// dtOra is a null date and not the value of an earlier run.
void TfmWorkSheet::serverTime()
{
    try {
        quGetTime->Execute();
        dtOra = quGetTime->FieldAsDate(QStringLiteral("cas"));
        quGetTime->Close();
    } catch (const std::exception &) {
        dtOra = QDateTime();
    }
}

// Takes the session, query and dataset back from a finished thread. It is reached by the queued
// signal or directly from finishRunningCall; the serial makes sure that one run is handed over
// once.
void TfmWorkSheet::threadCallEnded(quint64 serial)
{
    if (!m_thread || m_thread->serial() != serial)
        return;   // an earlier run, already handed over
    TWorkSheetThread *t = m_thread;
    // The signal is sent before the thread has quite ended, and deleting a QThread that still runs
    // is a fatal error.
    t->wait();
    // Cleared before the hand-over, because the handlers called from there take a set m_thread to
    // mean that the result is still busy.
    m_thread = nullptr;
    if (--runningCalls()[currDataBase] <= 0)
        runningCalls().remove(currDataBase);
    // Only a SELECT or DESC took the grid and navigator off the dataset, so only then are they put
    // back. This also happens after an error, as the class of the thread decides and not its
    // outcome.
    if (dynamic_cast<TSelectThread *>(t)) {
        dataModel->SetDataSet(quDynWork.get());
        oNavigator->SetDataSet(quDynWork.get());
    }
    t->deloKoncano();
    delete t;
}

QString TfmWorkSheet::callRunningMessage(bool slovenian)
{
    return slovenian ? QStringLiteral("Na tej seji se izvaja stavek drugega okna; najprej ga ustavite.")
                     : QStringLiteral("A statement of another window is running on this session; stop it first.");
}

QString TfmWorkSheet::commitQuestion(bool slovenian)
{
    return slovenian ? QStringLiteral("Shrani trenutno transakcijo?") : QStringLiteral("Commit current transaction");
}

bool TfmWorkSheet::callRunningOn(const ora::TOracleSession *session)
{
    // value() gives 0 for an unknown session and, unlike the index operator, adds no entry.
    return runningCalls().value(session) > 0;
}

// ---------------------------------------------------------------------------
// What the hand-over calls

void TfmWorkSheet::showStatementError(int line, int position, const QString &message)
{
    // Lists the whole source with a line of stars under the wrong word, then the message. If line
    // and position are both 0 the server named no place and the source is left out.
    clearPane(meRespError);
    if (line != 0 || position != 0) {
        const QString editor = editorText();
        int l = line, p = position;
        if (m_statement.start >= 0)
            placeInEditor(m_statement, editor, &l, &p);
        // Editor text is split at CR LF. The DESC query is built with plain LF and keeps the
        // server's line and position unchanged.
        const QStringList lines = m_statement.start >= 0 ? editor.split(QStringLiteral("\r\n"))
                                                         : m_statement.text.split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            addLine(meRespError, lines[i]);
            if (i + 1 == l)
                addLine(meRespError, markerLine(lines[i], p));
        }
        addLine(meRespError, QString());
    }
    QString rest = message;
    int lf;
    // Each part that ends with a line feed becomes a line of the pane, without its CR. What
    // follows the last line feed is set apart by a blank line: "A\nB" gives A, a blank line and B.
    while ((lf = int(rest.indexOf(u'\n'))) >= 0) {
        QString part = rest.left(lf);
        if (part.endsWith(u'\r'))
            part.chop(1);
        addLine(meRespError, part);
        rest = rest.mid(lf + 1);
    }
    addLine(meRespError, QString());
    if (!rest.isEmpty())
        addLine(meRespError, rest);
}

// Shows hours and minutes only when needed: 65000 ms is "01:05". With the fraction, 3725042 ms is
// "01:02:05:042".
QString TfmWorkSheet::elapsedText(qint64 ms, bool withFraction)
{
    const qint64 hours = ms / 3600000, minutes = ms / 60000 % 60, seconds = ms / 1000 % 60, thousandths = ms % 1000;
    QString t;
    if (hours > 0)
        t += padTwo(hours) + QLatin1Char(':');
    // Once there are hours the minutes are shown even when zero; otherwise one hour and five
    // seconds would read as "01:05".
    if (hours > 0 || minutes > 0)
        t += padTwo(minutes) + QLatin1Char(':');
    t += padTwo(seconds);
    // padTwo gives at least two digits, and the third is filled from the left: 7 becomes "07" and
    // then "007".
    if (withFraction)
        t += QLatin1Char(':') + (thousandths < 100 ? padTwo(thousandths).rightJustified(3, u'0')
                                                   : QString::number(thousandths));
    return t;
}

void TfmWorkSheet::showElapsedTime(bool withFraction, const QDateTime &start)
{
    laTime->setText(elapsedText(start.msecsTo(QDateTime::currentDateTime()), withFraction));
}

void TfmWorkSheet::setErrorQuery(const QString &version)
{
    // The length is tested as well because texts compare by character: "10" sorts before "7" and
    // would otherwise count as the old version.
    const bool oracle7 = version.size() == 1 && version <= QStringLiteral("7");
    // The two dictionaries name the position and type columns differently, with and without a #.
    // The order by object name is needed by showCompileErrors, which stops at the first row of
    // another object.
    quError->SetSQL(QStringList{
        oracle7 ? QStringLiteral("select  o.name object, e.line line,e.position position,e.text text")
                : QStringLiteral("select  o.name object, e.line line,e.position# position,e.text text"),
        QStringLiteral(" from sys.obj$ o, sys.error$ e"), QStringLiteral(" where o.obj#=e.obj#"),
        oracle7 ? QStringLiteral(" and  o.type in (4,7,8,9,11,12)") : QStringLiteral(" and  o.type# in (4,7,8,9,11,12)"),
        QStringLiteral(" and o.owner#=userenv('SCHEMAID')"), QStringLiteral(" and o.mtime >= :trenCas"),
        QStringLiteral(" order by o.name,line")}.join(u'\n'));
    // Declared once here; showCompileErrors only sets its value before each run.
    quError->DeclareVariable(QStringLiteral("trenCas"), ora::otDate);
}

// Lists the compile errors of the current schema's objects changed since the given time, each as
// "line/position" and its text. Only the first object by name is shown. Returns whether there was
// an error; a failing query is not caught here and reaches the caller.
bool TfmWorkSheet::showCompileErrors(const QDateTime &since)
{
    quError->SetVariable(QStringLiteral("trenCas"), since);
    quError->Execute();
    clearPane(meRespError);
    QString object;
    int rows = 0;
    for (; !quError->Eof(); quError->Next()) {
        const QString o = quError->FieldAsString(QStringLiteral("object"));
        if (rows == 0)
            object = o;
        else if (o != object)
            break;
        addLine(meRespError, quError->FieldAsString(QStringLiteral("line")) + QLatin1Char('/') +
                                 quError->FieldAsString(QStringLiteral("position")));
        addLine(meRespError, quError->FieldAsString(QStringLiteral("text")));
        ++rows;
    }
    quError->Close();
    showPage(TabRespError);
    return rows > 0;
}

// Remembers the state besides applying it, since the buttons are greyed while a statement runs and
// must come back as they were. jeVTransakciji answers from the same flag.
void TfmWorkSheet::setTransactionButtons(bool enabled)
{
    m_transactionButtons = enabled;
    btCommit->setEnabled(enabled);
    btRollback->setEnabled(enabled);
}

// The common end of a run that undoes what startExecution set up. The signal goes last, so its
// receivers find the button raised, the text stored and the transaction buttons right.
void TfmWorkSheet::finishExecution()
{
    QApplication::restoreOverrideCursor();
    statisticsAfter();
    storeInRing();
    // With all of the text selected, typing the next statement replaces the old one.
    meWork->selectAll();
    raiseExecuteButton();
    setTransactionButtons(m_transactionButtons);
    emit executionFinished();
}

// ---------------------------------------------------------------------------
// The ring of statements

void TfmWorkSheet::storeInRing()
{
    const QString text = editorText();
    // Running the same text again takes no new slot. The test for 0 is there because no slot has
    // been written before the first store.
    if (iSQLUkazi != 0 && aSQLUkazi[iSQLUkazi] == text)
        return;
    // Moves on in the circle 1 to kRingSize: 0 gives 1, and kRingSize gives 1 again, overwriting
    // the oldest text.
    iSQLUkazi = iSQLUkazi % kRingSize + 1;
    aSQLUkazi[iSQLUkazi] = text;
    iSkokSQLUkazi = iSQLUkazi;
}

// An empty slot changes neither the editor nor the position, so Back and Next stop at the part of
// the ring that is still unused.
void TfmWorkSheet::showRingSlot(int slot)
{
    if (aSQLUkazi[slot].isEmpty())
        return;
    setEditorText(aSQLUkazi[slot]);
    iSkokSQLUkazi = slot;
}

void TfmWorkSheet::spBackClick()
{
    // Below slot 1 the walk goes on from the top: from 1 the sum is 0, which becomes kRingSize.
    // Only the viewing position moves; new texts still go after iSQLUkazi.
    int slot = iSkokSQLUkazi - 1;
    if (slot <= 0)
        slot += kRingSize;
    showRingSlot(slot);
}

void TfmWorkSheet::spNextClick()
{
    // The mirror of Back: after kRingSize comes slot 1.
    int slot = iSkokSQLUkazi + 1;
    if (slot > kRingSize)
        slot = 1;
    showRingSlot(slot);
}

void TfmWorkSheet::spClearMemoClick()
{
    setEditorText(QString());
    setCurrentFile(QString());
}

// Fills the ring from the user's history table. The lowest numbered row holds the number of the
// newest entry, the others hold the statements. A damaged number is repaired once and the table is
// read again.
void TfmWorkSheet::loadHistoryRing()
{
    const QString owner = edOwner->text().toUpper();
    for (int attempt = 0; attempt < 2; ++attempt) {
        QList<QPair<int, QString>> rows;
        try {
            quTmp->SetSQL(QStringLiteral("select * from tavo_util.tavo_hist where hist_user=:owner order by hist_zpst"));
            quTmp->DeclareVariable(QStringLiteral("owner"), ora::otString);
            quTmp->SetVariable(QStringLiteral("owner"), owner);
            quTmp->Execute();
            for (; !quTmp->Eof(); quTmp->Next())
                rows.append({int(quTmp->FieldAsInteger(QStringLiteral("hist_zpst"))),
                             quTmp->FieldAsString(QStringLiteral("hist_ukaz"))});
            quTmp->Close();
            quTmp->DeleteVariables();
        } catch (const std::exception &) {
            // The query object is shared, so its variable is removed after a failure as well as
            // after success.
            quTmp->DeleteVariables();
            common::IMessageDlg(nizErrHist, common::mtError, common::buttonSet(common::mbOK), 0);
            return;
        }
        if (rows.isEmpty())
            return;
        const QString counter = rows[0].second;
        bool ok = true;
        // An empty counter counts as 0; one that is not a number clears ok and leads to the
        // repair.
        const int last = counter.isEmpty() ? 0 : counter.left(3).trimmed().toInt(&ok);
        if (!ok) {
            // A damaged counter: the newest entry is the one before the first
            // free slot.
            QString repaired;
            for (int i = 1; i < rows.size(); ++i)
                if (rows[i].second.isEmpty()) {
                    // With entries 1 to 5 filled and 6 empty, the repaired counter is 5. If the
                    // first entry is already empty, or none is, it stays blank and is stored as
                    // null, which the next pass reads as 0.
                    if (i > 1)
                        repaired = QString::number(rows[i - 1].first);
                    break;
                }
            // The repair commits; it waits for a session without other
            // pending work, which a commit here would take along.
            if (attempt > 0 || currDataBase->InTransaction())
                return;
            try {
                ora::TOracleQuery upd;
                upd.SetSession(currDataBase);
                upd.SetSQL(QStringLiteral("update tavo_util.tavo_hist set hist_ukaz=:niz "
                                          "where hist_user=:owner and hist_zpst=:zpst"));
                upd.DeclareVariable(QStringLiteral("niz"), ora::otString);
                upd.DeclareVariable(QStringLiteral("owner"), ora::otString);
                upd.DeclareVariable(QStringLiteral("zpst"), ora::otInteger);
                upd.SetVariable(QStringLiteral("niz"), repaired.isEmpty() ? QVariant() : QVariant(repaired));
                upd.SetVariable(QStringLiteral("owner"), owner);
                upd.SetVariable(QStringLiteral("zpst"), rows[0].first);
                upd.Execute();
                currDataBase->Commit();
            } catch (const std::exception &) {
                return;
            }
            continue;
        }
        for (int i = 1; i < rows.size(); ++i) {
            const int z = rows[i].first;
            if (z < 1 || z > kRingSize)
                continue;
            // Turns the table's circle so that the newest entry lands in slot kRingSize. With last
            // = 3, entries 1, 2 and 3 go to the top three slots in that order, while entry 4, the
            // oldest, goes to slot 1.
            if (z <= last) {
                aSQLUkazi[kRingSize - last + z] = rows[i].second;
            } else {
                aSQLUkazi[z - last] = rows[i].second;
                // Beyond the newest entry an empty row means that the table has never been filled
                // so far, and the rows after it are not needed.
                if (rows[i].second.isEmpty())
                    break;
            }
        }
        return;
    }
}

// ---------------------------------------------------------------------------
// Transactions and the live result

void TfmWorkSheet::btCommitClick()
{
    // The buttons are switched off in a callback that commitSheet gets, while the rollback below
    // does it itself after its call.
    commitSheet(*currDataBase, *quDynWork, [this] { setTransactionButtons(false); });
}

void TfmWorkSheet::btRollbackClick()
{
    rollbackSheet(*currDataBase, *quDynWork);
    setTransactionButtons(false);
}

void TfmWorkSheet::navigatorClicked(int button)
{
    using N = ora::TOracleNavigator;
    // An insert, delete or edit may still be only in the dataset, with no transaction at the
    // server yet, but there is already something to commit or roll back. Other buttons follow the
    // session's real state.
    if (button == N::nbInsert || button == N::nbDelete || button == N::nbEdit)
        setTransactionButtons(true);
    else
        setTransactionButtons(currDataBase->InTransaction());
}

// Catches an edit begun by typing in the grid or memo, without the navigator. It only switches the
// buttons on; switching them off is left to commit, rollback and the navigator.
void TfmWorkSheet::resultStateChanged()
{
    if (m_thread)
        return;
    const ora::TDataSetState s = quDynWork->State();
    if (!m_transactionButtons && (s == ora::dsEdit || s == ora::dsInsert))
        setTransactionButtons(true);
}

bool TfmWorkSheet::jeVTransakciji(const QString &database) const
{
    // Compares database names without regard to case. It uses the button flag and not the session,
    // so edits not yet sent count too, and the answer holds while a running statement has the
    // buttons greyed.
    return currDataBase && currDataBase->LogonDatabase().toUpper() == database.toUpper() && m_transactionButtons;
}

// ---------------------------------------------------------------------------
// Menus

void TfmWorkSheet::mmDisconnectClick()
{
    // Logging off waits for no one, so it is refused while any worksheet has a call on this
    // session.
    if (callRunningOn(currDataBase)) {
        common::IMessageDlg(nizCallRunning, common::mtWarning, common::buttonSet(common::mbOK), 0);
        return;
    }
    // Only a session of the worksheet's own: the main session belongs to
    // every form.
    logOffOwnSession();
    paTools->setEnabled(false);
    setWindowTitle(sCaption);
    setToolTip(sCaption);
    showPage(TabRespError);
}

// Switches the server's output buffering at once. startExecution reads the mark again for each
// run, so a failure here is not reported.
void TfmWorkSheet::mmDBMSOutputClick()
{
    try {
        if (mmDBMSOutput->isChecked())
            currDataBase->DBMS_Output().Enable(kOutputBuffer);
        else
            currDataBase->DBMS_Output().Disable();
    } catch (const std::exception &) {
        // Not connected: the next start enables it.
    }
}

void TfmWorkSheet::mmQueryAllRecordsClick()
{
    // Fetches the rest of a result that is already open. Later runs get the setting through
    // m_fetchAll, and during a run the dataset may not be touched.
    if (mmQueryAllRecords->isChecked() && quDynWork->Active() && !m_thread)
        quDynWork->QueryAllRecords();
}

void TfmWorkSheet::mmQueryByExampleClick()
{
    using N = ora::TOracleNavigator;
    N::TButtonSet buttons{N::nbInsert, N::nbDelete, N::nbEdit, N::nbRefresh};
    if (mmQueryByExample->isChecked())
        buttons += N::TButtonSet{N::nbEnterQBE, N::nbExecuteQBE};
    // The whole set is replaced, so removing the mark also hides the two query by example buttons.
    oNavigator->SetVisibleButtons(buttons);
}

void TfmWorkSheet::mmLargeRBOnlineClick()
{
    // The main window's action does the real switching; the mark is then copied back, because that
    // action may have refused or changed it.
    if (m_main.mmActivateLargeRB)
        m_main.mmActivateLargeRB->trigger();
    copyLargeRBMark();
}

void TfmWorkSheet::copyLargeRBMark()
{
    // The item toggled itself when clicked; the main window's mark is the truth.
    mmLargeRBOnline->setChecked(m_main.mmActivateLargeRB && m_main.mmActivateLargeRB->isChecked());
}

void TfmWorkSheet::mmHelpClick()
{
    showPage(TabHelp);
}

void TfmWorkSheet::shHelpHintClick()
{
    meHelp->setPlainText(optimizerHintsText());
    // A click on the pressed button would raise it, so both states are set outright.
    shHelpHint->setChecked(true);
    spSelExp->setChecked(false);
}

void TfmWorkSheet::spSelExpClick()
{
    meHelp->setPlainText(selectExamplesText());
    shHelpHint->setChecked(false);
    spSelExp->setChecked(true);
}

QString TfmWorkSheet::optimizerHintsText()
{
    // The text is a raw string: line breaks and quotes stand as written, but a closing bracket
    // directly followed by a double quote would end it.
    return QStringLiteral(R"(SQL OPTIMIZATION HINTS
A hint is a comment right after SELECT, UPDATE or DELETE that begins with a plus sign:
  SELECT /*+ hint */ ...      or      SELECT --+ hint
A table is named by its alias when the statement gives it one. A hint with a mistake
is ignored without an error.

FULL(table)
  Reads the whole table (full table scan) instead of using an index.
  SELECT /*+ FULL(e) */ e.ename FROM emp e WHERE e.deptno = 10;

INDEX(table index)
  Reads the table through the named index (or the best of the indexes listed).
  SELECT /*+ INDEX(e emp_deptno_i) */ e.ename FROM emp e WHERE e.deptno = 10;

INDEX_ASC(table index)
  Index range scan in ascending order of the index.
  SELECT /*+ INDEX_ASC(e emp_hiredate_i) */ e.ename, e.hiredate FROM emp e
   WHERE e.hiredate > SYSDATE - 30;

INDEX_COMBINE(table index index ...)
  Combines bitmap indexes (bitmap access path) of the table.
  SELECT /*+ INDEX_COMBINE(e emp_job_bi emp_deptno_bi) */ COUNT(*) FROM emp e
   WHERE e.job = 'CLERK' OR e.deptno = 20;

INDEX_DESC(table index)
  Index range scan in descending order: the highest values come first.
  SELECT /*+ INDEX_DESC(e emp_empno_pk) */ e.empno FROM emp e
   WHERE e.empno < 9000 AND ROWNUM = 1;

INDEX_FFS(table index)
  Fast full scan of the index instead of the table, when the index holds every
  column the statement needs.
  SELECT /*+ INDEX_FFS(e emp_deptno_i) */ COUNT(e.deptno) FROM emp e;

ORDERED
  Joins the tables in the order they are listed in FROM.
  SELECT /*+ ORDERED */ d.dname, e.ename FROM dept d, emp e
   WHERE e.deptno = d.deptno;

CACHE(table)
  Blocks read by a full scan of the table stay at the most recently used end of
  the buffer cache (small, often read tables).
  SELECT /*+ FULL(d) CACHE(d) */ d.dname FROM dept d;

NOCACHE(table)
  Blocks read by a full scan of the table go to the least recently used end of
  the buffer cache (the default for large tables).
  SELECT /*+ FULL(e) NOCACHE(e) */ e.ename FROM emp e;
)");
}

QString TfmWorkSheet::selectExamplesText()
{
    return QStringLiteral(R"(SELECT EXAMPLES

Hierarchical query: START WITH, CONNECT BY, LEVEL
  The rows of a tree from its root down; LEVEL is the depth (1 for the root).
  SELECT LPAD(' ', 2 * (LEVEL - 1)) || ename AS name, empno, mgr, LEVEL
    FROM emp
   START WITH mgr IS NULL
  CONNECT BY PRIOR empno = mgr;
  From one employee up to the top:
  SELECT ename, LEVEL FROM emp
   START WITH ename = 'SMITH'
  CONNECT BY empno = PRIOR mgr;

Groups: HAVING
  WHERE chooses the rows before grouping, HAVING chooses the groups.
  SELECT deptno, COUNT(*) people, AVG(sal) average
    FROM emp
   WHERE job <> 'PRESIDENT'
   GROUP BY deptno
  HAVING COUNT(*) > 3;
  Duplicate values of a column:
  SELECT ename, COUNT(*) FROM emp GROUP BY ename HAVING COUNT(*) > 1;

Cartesian product
  Tables without a join condition: every row of one with every row of the other
  (rows of emp times rows of dept).
  SELECT e.ename, d.dname FROM emp e, dept d;
  Usually wanted only with a one-row table, for example to repeat a value:
  SELECT e.ename, p.today FROM emp e, (SELECT SYSDATE today FROM dual) p;

Outer join
  (+) goes to the side that may have no matching row; its columns are NULL then.
  Every department, also the ones without employees:
  SELECT d.dname, e.ename
    FROM dept d, emp e
   WHERE e.deptno (+) = d.deptno;
  Departments without employees only:
  SELECT d.dname
    FROM dept d, emp e
   WHERE e.deptno (+) = d.deptno
     AND e.empno IS NULL;
  A condition on the outer table keeps its (+) as well:
  SELECT d.dname, e.ename
    FROM dept d, emp e
   WHERE e.deptno (+) = d.deptno
     AND e.job (+) = 'CLERK';
)");
}

// ---------------------------------------------------------------------------
// The column memo

void TfmWorkSheet::dbgSelectTitleClick(int column)
{
    // The result belongs to the worker thread until the hand-over.
    if (m_thread)
        return;
    // A second click on a title, of whatever column, closes the memo; another column needs one
    // more click.
    if (!dbmMemo->isHidden()) {
        unbindColumnMemo();
        return;
    }
    const int field = dataModel->fieldOfColumn(column);
    // There is nothing to bind when the title belongs to no field or no result is open.
    if (field < 0 || !quDynWork->Active())
        return;
    dbmMemoLink->SetDataSet(quDynWork.get());
    dbmMemoLink->AddMapping(dbmMemo, quDynWork->Fields(field).FieldName());
    dbmMemo->show();
}

void TfmWorkSheet::unbindColumnMemo()
{
    // The memo is unmapped before it is cleared, so that emptying it cannot reach the field it
    // showed.
    dbmMemoLink->RemoveMapping(dbmMemo);
    dbmMemoLink->SetDataSet(nullptr);
    dbmMemo->clear();
    dbmMemo->hide();
}

// ---------------------------------------------------------------------------
// Keys, activation and close

bool TfmWorkSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Key events may be addressed to the editor or to its viewport, so both count as the editor.
    const bool editor = watched == meWork || watched == meWork->viewport();
    // Macros see the key first and may use it up; releases are passed to them too but go on to the
    // handling below.
    if (editor && event->type() == QEvent::KeyPress && macroKeyPress(static_cast<QKeyEvent *>(event)))
        return true;
    if (editor && event->type() == QEvent::KeyRelease)
        macroKeyRelease(static_cast<QKeyEvent *>(event));
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(event);
        // The numeric pad adds its own modifier; without removing it, Ctrl with the pad's Enter
        // would not equal Ctrl alone.
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        const bool ctrlOnly = mods == Qt::ControlModifier;
        const int key = k->key();
        const bool handled = key == Qt::Key_F9 || (ctrlOnly && (key == Qt::Key_Return || key == Qt::Key_Enter)) ||
                             (ctrlOnly && (key == Qt::Key_P || key == Qt::Key_N));
        if (handled) {
            // Accepting the override tells Qt to send the key as a normal press instead of running
            // a shortcut on it. The action itself follows with that press, so it is done once.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            if (key == Qt::Key_P)
                spBackClick();
            else if (key == Qt::Key_N)
                spNextClick();
            else
                executeFromKeyboard();
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Ctrl+D and Ctrl+T act on release, while Ctrl is still held. Repeats of a held key are
        // left out.
        if ((k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier && !k->isAutoRepeat()) {
            if (k->key() == Qt::Key_D) {
                setEditorText(QString());
                return true;
            }
            if (k->key() == Qt::Key_T) {
                // Only writes the statement into the editor, where it replaces the text; the user
                // still has to execute it.
                setEditorText(QStringLiteral("SET TRANSACTION USE ROLLBACK SEGMENT ") + m_main.currLargeRBName);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfmWorkSheet::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // The switch may have been used in the main window meanwhile.
        copyLargeRBMark();
        meWork->setFocus();
    }
}

// Ends the running call, settles open work, closes the result and logs off, in that order, since
// each step needs the session that the next may take away. Errors are shown but do not keep the
// form open.
void TfmWorkSheet::closeEvent(QCloseEvent *event)
{
    // A second close event must not repeat the question, the log-off or the report to the main
    // window.
    if (m_closing) {
        event->accept();
        return;
    }
    try {
        // The running call ends before the form can go.
        finishRunningCall();
        // Left pending on the main session the work would go in with the
        // next form's commit, or be lost at exit.
        commitOrRollBackOpenWork();
        // Closed after the commit or rollback, because edits still held in the dataset would be
        // lost with it.
        quDynWork->Close();
    } catch (const ora::EOracleError &e) {
        common::IMessageDlg(e.Message(), common::mtError, common::buttonSet(common::mbOK), 0);
    } catch (const std::exception &) {
        common::IMessageDlg(nizCloseForm, common::mtError, common::buttonSet(common::mbOK), 0);
    }
    logOffOwnSession();
    m_main.workSheetClosed(WorkStevec);
    m_closing = true;
    event->accept();
}

} // namespace tavo::workbench
