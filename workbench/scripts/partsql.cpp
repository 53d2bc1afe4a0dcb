/*
 * Splits a script into statements at lines starting with a slash, runs them on the main Oracle
 * session through one dataset, and shows rows in a grid, or output and errors in a memo. The
 * scriptsheet functions compute places in the text, and the form converts them to and from the
 * editor's byte positions. A run goes from spExeClick to executeCurrentStatement; spAllClick
 * repeats that with stepStatement in between. In unattended mode, activation starts a timer whose
 * handler loads the script, runs it, writes the memo out and closes. The flags pAuto, lIzvediVse
 * and m_running change how these steps behave.
 */
#include "workbench/scripts/partsql.h"

#include "common/dialoghooks.h"
#include "common/imessagedlg.h"
#include "common/settings.h"
#include "platform/inifile.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/dataset/oraclenavigator.h"
#include "oracle/oracleerror.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "workbench/shared/formparts.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavo::workbench {

// ---------------------------------------------------------------------------
// The statements of a script

namespace scriptsheet {

// In "select 1\r\n/\r\nselect 2" (21 characters) the slash is at place 11: a backward walk from 12
// returns 12, a forward walk from 1 returns 10. With nothing found the results are 0 and 22.
int findSeparator(const QString &text, int position, int direction)
{
    const int len = int(text.size());
    const int step = direction < 0 ? -1 : 1;
    int i = position;
    // The walk starts at the length minus one at most. A forward walk still reaches a separator
    // ending at the very end, while a backward walk from there starts before it, so a caret behind
    // a final slash means the statement in front of that slash.
    if (i >= len)
        i = len - 1;
    if (i < 1)
        i = 1;
    // The three characters ending at place p are CR, LF, "/".
    const auto separatorEndsAt = [&](int p) {
        // A slash on the first line is no separator, since a CR LF must precede it. What follows
        // the slash is not looked at and stays with the next statement.
        return p >= 3 && p <= len && text[p - 3] == u'\r' && text[p - 2] == u'\n' && text[p - 1] == u'/';
    };
    for (; i >= 1 && i <= len; i += step)
        if (separatorEndsAt(i))
            return step < 0 ? i + 1 : i - 1;
    return step < 0 ? 0 : len + 1;
}

// With "select 1\r\n/\r\nselect 2", caret 0 gives {0, 9}, which is "select 1" and its CR. Caret
// 11, right after the slash, gives {11, 10}, the rest of the text.
TSpan statementAt(const QString &text, int caret)
{
    const int place = caret + 1;
    const int a = findSeparator(text, place, -1);
    // On a separator line the caret is not after the separator's end: the
    // statement after it is meant.
    const int from = place <= a ? place + 1 : place;
    // With the caret just before the slash, a walk from the caret's own place would find the same
    // separator again and the statement would come out empty; from has moved past it.
    const int b = findSeparator(text, from, 1);
    const int start = a > 0 ? a - 1 : 0;
    const int end = std::min(int(text.size()), b - 1);
    // Places are one-based and the span zero-based, hence the minus one in start and end. The
    // length never goes below zero.
    return {start, std::max(0, end - start)};
}

// In the 21-character example, a step forwards from caret 0 gives 11. A step backwards from 11
// gives 9, between the CR and the LF. Without a further separator the raw results, 23 and -3, are
// clamped to 21 and 0.
int stepCaret(const QString &text, int caret, int direction)
{
    const int place = caret + 1;
    const int target = direction < 0 ? findSeparator(text, place, -1) - 2 : findSeparator(text, place, 1) + 2;
    return std::clamp(target - 1, 0, int(text.size()));
}

QString statementText(const QString &text, int caret, int selectionStart, int selectionLength)
{
    QString s;
    // A shorter selection, such as a double-clicked word, counts only as a caret position, and the
    // whole statement around it is taken.
    if (selectionLength >= kMinSelection) {
        s = text.mid(selectionStart, selectionLength);
    } else {
        const TSpan span = statementAt(text, caret);
        s = text.mid(span.start, span.length);
    }
    // A statement selected by the sheet ends with the CR of the line break
    // before the next separator; it is no part of the statement.
    if (s.endsWith(u'\r'))
        s.chop(1);
    int i = 0;
    // Everything up to the space character is skipped, so the result starts with the first word.
    // executeCurrentStatement depends on this when it compares the first six characters.
    while (i < s.size() && s[i] <= u' ')
        ++i;
    return s.mid(i);
}

// In "č=1" the letter takes two bytes, so byte position 2 is character 1. Both conversions walk
// the text from its start, so their cost grows with the position.
int charsOfBytes(const QString &text, int bytes)
{
    return int(QString::fromUtf8(text.toUtf8().left(bytes)).size());
}

int bytesOfChars(const QString &text, int chars)
{
    return int(text.left(chars).toUtf8().size());
}

} // namespace scriptsheet

namespace {

constexpr int kOutputBuffer = 100000;
constexpr int kReadBuffer = 50;

void showMessage(const QString &text, common::TMsgDlgType type = common::mtError)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

bool askYesNo(const QString &text)
{
    return common::IMessageDlg(text, common::mtConfirmation, common::buttonSet(common::mbYes) | common::buttonSet(common::mbNo),
                               0) == common::mrYes;
}

// Counts the sheets created by open() and is never lowered, so a number is not reused after a
// sheet closes. Unattended sheets are not counted.
int sheetNumber = 0;

void writePartSetting(const char *key, const QString &value)
{
    platform::IniFile ini = common::monitorIni(common::Program::Workbench);
    ini.writeString(common::ini::kPlSql, QString::fromLatin1(key), value);
}

} // namespace

// ---------------------------------------------------------------------------
// Creation

TfmSQLPart::TfmSQLPart(TMainContext &main, QWidget *parent) : QMainWindow(parent), m_main(main)
{
    // Closing the sheet also frees it, so nobody may keep a plain pointer to it beyond that point;
    // showModal relies on the destroyed signal this leads to.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmSQLPart"));
    quDyn = std::make_unique<ora::TOracleDataSet>();
    quDyn->SetSession(&m_main.osOracle);
    quDyn->SetReadBuffer(kReadBuffer);
    quDyn->SetCachedUpdates(true);
    // The dataset has to exist before this call, because the grid model, the navigator and the
    // stateChanged connection are all attached to it here.
    buildForm();

    pAuto = false;
    setScriptSheetTexts();
    lLastPoz = -1;
    lIzvediVse = false;
    pcPart->setCurrentWidget(tabMemo);
    setWindowTitle(QStringLiteral("WorkSheet-SCRIPT  (") + m_main.connUser + u'@' + m_main.connServer + u')');
    if (!m_main.CurrentPartFile.isEmpty()) {
        setScriptText(QString());
        // rememberFile stores the folder without a trailing separator, so one is put between
        // folder and name before the path is mapped. If the file cannot be read, a message appears
        // and the sheet starts empty.
        loadFile(platform::mapWindowsPath(m_main.CurrentPartInitDir + u'\\' + m_main.CurrentPartFile));
    }
    setEditMode(true);
    followTransaction();
}

TfmSQLPart::~TfmSQLPart()
{
    // The members, quDyn among them, are destroyed before the base class deletes the child
    // widgets. Detaching first keeps the model and the navigator from holding a freed dataset in
    // between.
    if (dataModel)
        dataModel->SetDataSet(nullptr);
    if (oNavigator)
        oNavigator->SetDataSet(nullptr);
}

TfmSQLPart *TfmSQLPart::open(TMainContext &main)
{
    auto *f = new TfmSQLPart(main);
    // Further sheets are numbered, as the window lists tell them apart.
    if (++sheetNumber > 1)
        f->setObjectName(QStringLiteral("fmSQLPart_") + QString::number(sheetNumber));
    f->show();
    return f;
}

void TfmSQLPart::runUnattended(TMainContext &main, const QString &scriptFile, const QString &resultFile)
{
    auto *f = new TfmSQLPart(main);
    // The three fields must be set before showModal, since activation looks at pAuto to decide
    // whether to start the run. The sheet frees itself on closing, so the pointer is not used
    // afterwards.
    f->pAuto = true;
    f->pFile = scriptFile;
    f->pShraniFile = resultFile;
    f->showModal();
}

void TfmSQLPart::showModal()
{
    QPointer<TfmSQLPart> self(this);
    QEventLoop loop;
    // Connected before show(). If the sheet were freed during show(), the quit would come before
    // exec() and have no effect; the QPointer check then skips a loop that nothing would end.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    setWindowModality(Qt::ApplicationModal);
    show();
    if (self)
        loop.exec();
}

void TfmSQLPart::buildForm()
{
    const SheetFrame frame = sheetFrame(this, "paStrip");
    auto *const central = frame.central;
    paStrip = frame.strip;
    QVBoxLayout *strip = frame.stripLayout;
    spExe = toolButton(paStrip, strip, "spExe", "Execute Current Statement");
    spBack = toolButton(paStrip, strip, "spBack", "Previous");
    spNext = toolButton(paStrip, strip, "spNext", "Next");
    spEdit = toolButton(paStrip, strip, "spEdit", "Edit SQL Statements");
    spClearMemo = toolButton(paStrip, strip, "spClearMemo", "Clear Text");
    spAll = toolButton(paStrip, strip, "spAll", "Execute all scripts");
    strip->addStretch();
    spEdit->setCheckable(true);
    frame.topLayout->addWidget(paStrip);

    mePart = sqlEditor(frame.top, "mePart", this);
    // The script sheet's lines stay whole (the worksheet marks its caret instead).
    mePart->setWrapMode(QsciScintilla::WrapNone);
    frame.topLayout->addWidget(mePart, 1);

    pcPart = new QStackedWidget(frame.split);
    pcPart->setObjectName(QStringLiteral("pcPart"));
    QVBoxLayout *resultLayout = columnPage(pcPart, tabResult, "tabResult");
    spShraniVText = toolButton(tabResult, resultLayout, "spShraniVText", "Save as text");
    dgResult = new QTableView(tabResult);
    dgResult->setObjectName(QStringLiteral("dgResult"));
    dgResult->setSelectionMode(QAbstractItemView::SingleSelection);
    dataModel = showInGrid(dgResult, quDyn.get());
    resultLayout->addWidget(dgResult);
    memoPage(pcPart, tabMemo, MeResult, "tabMemo", "MeResult");
    pcPart->addWidget(tabResult);
    pcPart->addWidget(tabMemo);
    frame.split->addWidget(frame.top);
    frame.split->addWidget(pcPart);
    frame.outer->addWidget(frame.split, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    transactionRow(central, bottom, oNavigator, btCommit, btRollback);
    oNavigator->SetDataSet(quDyn.get());
    frame.outer->addLayout(bottom);
    setCentralWidget(central);

    mmFile = menuBar()->addMenu(QStringLiteral("&File"));
    mmFile->setObjectName(QStringLiteral("mmFile"));
    mmLoad = mmFile->addAction(QStringLiteral("&Load"));
    mmSaveAs = mmFile->addAction(QStringLiteral("&Save As"));
    mmNew = mmFile->addAction(QStringLiteral("&New"));
    mmExecute = menuBar()->addAction(QStringLiteral("&Execute"));
    mmExit = menuBar()->addAction(QStringLiteral("E&xit"));
    mmLoad->setObjectName(QStringLiteral("mmLoad"));
    mmSaveAs->setObjectName(QStringLiteral("mmSaveAs"));
    mmNew->setObjectName(QStringLiteral("mmNew"));
    mmExecute->setObjectName(QStringLiteral("mmExecute"));
    mmExit->setObjectName(QStringLiteral("mmExit"));

    tiStart = new QTimer(this);
    tiStart->setObjectName(QStringLiteral("tiStart"));
    tiStart->setInterval(1000);
    connect(tiStart, &QTimer::timeout, this, &TfmSQLPart::tiStartTimer);

    connect(spExe, &QToolButton::clicked, this, &TfmSQLPart::spExeClick);
    connect(spBack, &QToolButton::clicked, this, &TfmSQLPart::spBackClick);
    connect(spNext, &QToolButton::clicked, this, &TfmSQLPart::spNextClick);
    connect(spEdit, &QToolButton::clicked, this, &TfmSQLPart::spEditClick);
    connect(spClearMemo, &QToolButton::clicked, this, &TfmSQLPart::spClearMemoClick);
    connect(spAll, &QToolButton::clicked, this, &TfmSQLPart::spAllClick);
    connect(spShraniVText, &QToolButton::clicked, this, &TfmSQLPart::spShraniVTextClick);
    connect(btCommit, &QPushButton::clicked, this, &TfmSQLPart::btCommitClick);
    connect(btRollback, &QPushButton::clicked, this, &TfmSQLPart::btRollbackClick);
    connect(mmLoad, &QAction::triggered, this, &TfmSQLPart::mmLoadClick);
    connect(mmSaveAs, &QAction::triggered, this, &TfmSQLPart::mmSaveAsClick);
    connect(mmNew, &QAction::triggered, this, &TfmSQLPart::mmNewClick);
    // The menu command calls executeCurrentStatement directly, so the edit mode stays as it is,
    // unlike with the spExe button.
    connect(mmExecute, &QAction::triggered, this, &TfmSQLPart::executeCurrentStatement);
    connect(mmExit, &QAction::triggered, this, &QWidget::close);
    oNavigator->OnClick = [this](ora::TOracleNavigator::TNavigateBtn b) { navigatorClicked(b); };
    // An edit or insert, also one begun by typing in the grid, enables Commit and Rollback at
    // once, without asking the session about a transaction.
    connect(quDyn.get(), &ora::TOracleDataSet::stateChanged, this, [this] {
        const ora::TDataSetState s = quDyn->State();
        if (s == ora::dsEdit || s == ora::dsInsert)
            setTransactionButtons(true);
    });
    connect(mePart, &QsciScintilla::SCN_DOUBLECLICK, this, [this](int, int, int) {
        // The word selection of the double click is replaced by the statement.
        QTimer::singleShot(0, this, [this] {
            // Selecting the statement first matters for long words: a double-clicked word of 18 or
            // more characters would otherwise be run by itself.
            selectCurrentStatement();
            executeCurrentStatement();
        });
    });
    resize(760, 560);
}

// Needs the controls built by buildForm, whose English captions stay unless the language is
// Slovenian. The three question and end texts are set for both languages.
void TfmSQLPart::setScriptSheetTexts()
{
    const bool slo = m_main.slovenian();
    nizClear = slo ? QStringLiteral("Brisanje teksta ?") : QStringLiteral("Clear text buffer?");
    nizCommit = slo ? QStringLiteral("Potrdi transakcijo?") : QStringLiteral("Commit current transaction?");
    nizEnd = slo ? QStringLiteral("KONEC") : QStringLiteral("END");
    if (!slo)
        return;
    mmFile->setTitle(QStringLiteral("&Datoteka"));
    mmLoad->setText(QStringLiteral("Naloži"));
    mmSaveAs->setText(QStringLiteral("Shrani kot"));
    mmNew->setText(QStringLiteral("Nova"));
    mmExecute->setText(QStringLiteral("&Izvedi"));
    mmExit->setText(m_main.nizExit);
    btCommit->setText(m_main.nizCommit);
    btRollback->setText(m_main.nizRollback);
    spExe->setToolTip(QStringLiteral("Izvedi"));
    spBack->setToolTip(QStringLiteral("Prejšnji ukaz"));
    spNext->setToolTip(QStringLiteral("Naslednji ukaz"));
    spEdit->setToolTip(QStringLiteral("Ažuriranje"));
    spClearMemo->setToolTip(QStringLiteral("Brisanje"));
    spAll->setToolTip(QStringLiteral("Izvajanje vseh ukazov"));
}

// Besides making the editor read-only, leaving edit mode turns on the keys of eventFilter, where
// Up and Down step through statements. Running or stepping with the buttons leaves edit mode.
void TfmSQLPart::setEditMode(bool on)
{
    spEdit->setChecked(on);
    mePart->setReadOnly(!on);
    spClearMemo->setVisible(on);
}

bool TfmSQLPart::editMode() const
{
    return spEdit->isChecked();
}

// ---------------------------------------------------------------------------
// Script text and caret

QString TfmSQLPart::scriptText() const
{
    return mePart->text();
}

// Every line end becomes CR LF, because findSeparator recognises nothing else. A file with bare LF
// line ends would otherwise be one single statement.
void TfmSQLPart::setScriptText(const QString &text)
{
    QString t = text;
    // The order matters: all line ends are first reduced to LF and then expanded. Expanding
    // straight away would turn an existing CR LF into CR CR LF.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const bool readOnly = mePart->isReadOnly();
    // The read-only state is lifted for the replacement and put back afterwards, so the text can
    // be set in either mode without changing the mode.
    mePart->setReadOnly(false);
    mePart->setText(t);
    mePart->setReadOnly(readOnly);
    setCaret(0);
}

int TfmSQLPart::caret() const
{
    // The start of the selection, or the caret without one.
    const long anchor = mePart->SendScintilla(QsciScintilla::SCI_GETANCHOR);
    const long current = mePart->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    return scriptsheet::charsOfBytes(scriptText(), int(std::min(anchor, current)));
}

void TfmSQLPart::setCaret(int chars)
{
    selectChars(chars, 0);
}

void TfmSQLPart::selectChars(int start, int length)
{
    const QString text = scriptText();
    const int from = scriptsheet::bytesOfChars(text, start);
    const int to = scriptsheet::bytesOfChars(text, start + length);
    // The anchor goes to the start and the cursor to the end. caret() takes the smaller of the
    // two, so the next step counts from the start of the selected statement.
    mePart->SendScintilla(QsciScintilla::SCI_SETSEL, from, to);
}

// An empty text document still has one block, so the text alone cannot tell an empty memo from one
// holding a single empty entry. The tavoLines property does: 0 gives no lines, 1 gives one empty
// line.
QStringList TfmSQLPart::resultLines() const
{
    QStringList lines;
    for (QTextBlock b = MeResult->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    if (lines.size() == 1 && lines[0].isEmpty() && MeResult->property("tavoLines").toInt() == 0)
        return {};
    return lines;
}

void TfmSQLPart::addResult(const QString &text)
{
    // The memo as a list of entries: a first empty entry counts too.
    const int entries = MeResult->property("tavoLines").toInt();
    QTextCursor c(MeResult->document());
    c.movePosition(QTextCursor::End);
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The break goes in front of every entry but the first, so the memo has no trailing line
    // break. The entries "a", "" and "b" give "a\n\nb".
    c.insertText(entries == 0 ? t : QStringLiteral("\n") + t);
    MeResult->setProperty("tavoLines", entries + 1);
}

void TfmSQLPart::clearResult()
{
    MeResult->clear();
    // The counter has to be reset together with the text; otherwise the next entry would begin
    // with a line break and leave an empty first line.
    MeResult->setProperty("tavoLines", 0);
}

// ---------------------------------------------------------------------------
// Statements

void TfmSQLPart::selectCurrentStatement()
{
    const scriptsheet::TSpan span = scriptsheet::statementAt(scriptText(), caret());
    selectChars(span.start, span.length);
}

// Database errors while running end up in the memo and are not passed on, so an execute-all run
// goes on with the next statement.
void TfmSQLPart::executeCurrentStatement()
{
    const QString text = scriptText();
    int selFrom = 0, selTo = 0;
    {
        const long anchor = mePart->SendScintilla(QsciScintilla::SCI_GETANCHOR);
        const long current = mePart->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
        selFrom = scriptsheet::charsOfBytes(text, int(std::min(anchor, current)));
        selTo = scriptsheet::charsOfBytes(text, int(std::max(anchor, current)));
    }
    // The selection is measured before selectCurrentStatement changes it, and the statement is
    // still computed from these old values. A 10-character selection runs the statement around its
    // start, one of 18 or more runs as it is.
    const int selLength = selTo - selFrom;
    if (selLength < scriptsheet::kMinSelection)
        selectCurrentStatement();
    const QString statement = scriptsheet::statementText(text, selFrom, selFrom, selLength);
    // Two separators in a row or a line break after the last slash give an empty piece. It is
    // skipped, leaving the dataset and the memo untouched.
    if (statement.trimmed().isEmpty())
        return;

    try {
        m_main.osOracle.DBMS_Output().Enable(kOutputBuffer);
    } catch (const ora::EOracleError &) {
        // The statement still runs; its output then stays unseen.
    }
    if (pAuto)
        addResult(QString(80, u'#') + QStringLiteral("\r\n") + statement + QStringLiteral("\r\n") + QString(80, u'_'));
    try {
        quDyn->SetSQL(statement);
        quDyn->Close();
        quDyn->Open();
        // Queries and other statements alike go through Open; the first word, in any case, only
        // decides whether the grid or the memo is shown.
        if (statement.left(6).toUpper() == u"SELECT") {
            pcPart->setCurrentWidget(tabResult);
        } else {
            pcPart->setCurrentWidget(tabMemo);
            // Unattended, the memo is the result file: it keeps what came
            // before.
            if (!pAuto)
                clearResult();
            bool output = false;
            QString line;
            try {
                while (m_main.osOracle.DBMS_Output().GetLine(&line)) {
                    addResult(line);
                    output = true;
                }
            } catch (const ora::EOracleError &) {
            }
            // "Done" appears when no output line was read; an empty output line counts as output.
            // Unattended, the memo already holds earlier entries, so pAuto stands in for the check
            // that it is empty.
            if (!output && (pAuto || resultLines().isEmpty()))
                addResult(QStringLiteral("Done"));
        }
    } catch (const std::exception &e) {
        QString message;
        if (const auto *oe = dynamic_cast<const ora::EOracleError *>(&e))
            message = oe->Message();
        else if (const auto *de = dynamic_cast<const ora::EDatabaseError *>(&e))
            message = de->Message();
        else
            message = QString::fromLocal8Bit(e.what());
        // Interactively the error report replaces the memo; unattended it is appended, so the
        // reports of earlier statements stay.
        if (!pAuto)
            clearResult();
        const QString dashes(53, u'-');
        addResult(QStringLiteral("ERROR:"));
        addResult(dashes);
        addResult(message);
        addResult(QString());
        addResult(QStringLiteral("STATEMENT:"));
        addResult(dashes);
        QString lines = statement;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        for (const QString &l : lines.split(u'\n'))
            addResult(l);
        pcPart->setCurrentWidget(tabMemo);
    }
}

// Selects the statement at the new place without running it. Outside an execute-all run the result
// is always true.
bool TfmSQLPart::stepStatement(int direction)
{
    const QString text = scriptText();
    const int target = scriptsheet::stepCaret(text, caret(), direction);
    // The statement is found from the computed place: the editor may move a
    // caret out of the middle of a line break.
    const scriptsheet::TSpan span = scriptsheet::statementAt(text, target);
    selectChars(span.start, span.length);
    // Kept apart from caret(), which returns the start of the selected statement. After a step
    // past the last separator the two differ, and spAllClick needs the computed place.
    m_stepCaret = target;
    if (lIzvediVse) {
        if (target == lLastPoz)
            return false;
        lLastPoz = target;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Commands

void TfmSQLPart::spExeClick()
{
    executeCurrentStatement();
    // Lets the window repaint, but also delivers clicks and close requests in the middle of a run.
    // The m_running checks in spAllClick and closeEvent are there for this.
    QCoreApplication::processEvents();
    spExe->setDown(true);
    // The statement may have opened or ended a transaction, so the buttons are set from the
    // session's state.
    followTransaction();
    setEditMode(false);
    if (pAuto) {
        // Unattended there is no grid to read, so the rows are written to the memo after each
        // statement. The entry after them leaves two empty lines before the next statement.
        spShraniVTextClick();
        addResult(QStringLiteral("\r\n"));
    }
    spExe->setDown(false);
}

void TfmSQLPart::spBackClick()
{
    stepStatement(-1);
    setEditMode(false);
}

void TfmSQLPart::spNextClick()
{
    stepStatement(1);
    setEditMode(false);
}

void TfmSQLPart::spEditClick()
{
    // The button is checkable and has already switched when the click arrives, so its state is the
    // mode asked for.
    setEditMode(spEdit->isChecked());
}

void TfmSQLPart::spClearMemoClick()
{
    if (askYesNo(nizClear))
        setScriptText(QString());
}

// Starts with the statement at the caret and not with the first one in the script.
void TfmSQLPart::spAllClick()
{
    // A second click can arrive through processEvents while a run is under way; it must not start
    // a nested one.
    if (m_running)
        return;
    m_running = true;
    lIzvediVse = true;
    lLastPoz = -1;
    for (;;) {
        spExeClick();
        if (!stepStatement(1))
            break;
        // Stepping past the last separator puts the caret at the end of the text, where
        // statementAt finds the last statement again. In the 21-character example the second step
        // gives 21, and without this check "select 2" would run twice.
        if (m_stepCaret >= int(scriptText().size()))
            break;
    }
    lIzvediVse = false;
    // Must be cleared before close() below, since closeEvent refuses to close as long as it is
    // set.
    m_running = false;
    if (!pAuto)
        showMessage(nizEnd, common::mtInformation);
    if (m_closeAfterRun)
        close();
}

// Appends the dataset to the memo: a line of labels, a line of 80 dashes and one line per row.
// Only visible fields are taken in both places, so values and labels match in number and order.
// Without an open dataset the label line is empty and no rows follow.
void TfmSQLPart::spShraniVTextClick()
{
    QStringList labels;
    const bool open = quDyn->Active();
    if (open)
        for (int i = 0; i < quDyn->FieldCount(); ++i)
            if (quDyn->Fields(i).Visible())
                labels << quDyn->Fields(i).DisplayLabel() + QStringLiteral("   ");
    addResult(labels.join(QString()));
    addResult(QString(80, u'-'));
    if (!open)
        return;
    const QString separator = TMainContext::pretvoriDescriptor(m_main.currDescriptor);
    try {
        // Reads from the first row to the last and leaves the dataset positioned at the end.
        for (quDyn->First(); !quDyn->Eof(); quDyn->Next()) {
            QStringList values;
            for (int i = 0; i < quDyn->FieldCount(); ++i)
                if (quDyn->Fields(i).Visible())
                    values << quDyn->Fields(i).AsString();
            addResult(values.join(separator));
        }
    } catch (const std::exception &) {
        // A fetch that fails mid-way leaves the rows read so far.
    }
}

// The path must already be mapped for the platform, as the callers do. The text is replaced only
// after the whole file has been read without error.
bool TfmSQLPart::loadFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        showMessage(QStringLiteral("Cannot open file ") + path + QStringLiteral(" : ") + f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        showMessage(QStringLiteral("Cannot read file ") + path + QStringLiteral(" : ") + f.errorString());
        return false;
    }
    setScriptText(platform::fromAnsi(bytes));
    return true;
}

void TfmSQLPart::rememberFile(const QString &path)
{
    QString name, folder;
    TMainContext::FileDirName(path, name, folder);
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        folder.chop(1);
    m_main.CurrentPartInitDir = folder;
    m_main.CurrentPartFile = name.left(100);
    writePartSetting("CURR_PART_DIR", m_main.CurrentPartInitDir);
    writePartSetting("CURR_PART_FILE", m_main.CurrentPartFile);
}

void TfmSQLPart::mmLoadClick()
{
    common::FileDialogRequest r;
    r.caption = QStringLiteral("Open");
    r.directory = platform::mapWindowsPath(m_main.CurrentPartInitDir);
    r.filter = QStringLiteral("SQL (*.SQL *.sql)");
    r.defaultSuffix = QStringLiteral("SQL");
    const QString path = common::askFileName(this, r);
    if (path.isEmpty())
        return;
    // The file is read before the script is cleared, so a failure keeps it.
    if (loadFile(path))
        rememberFile(path);
}

void TfmSQLPart::mmSaveAsClick()
{
    // Cleared before the dialog, so after a cancelled or failed save no current file is set.
    currentFile.clear();
    common::FileDialogRequest r;
    r.save = true;
    r.caption = QStringLiteral("Save As");
    r.directory = platform::mapWindowsPath(m_main.CurrentPartInitDir);
    r.filter = QStringLiteral("sql (*.sql)");
    r.defaultSuffix = QStringLiteral("sql");
    const QString path = common::askFileName(this, r);
    if (path.isEmpty())
        return;
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure at
    // any of the three steps leaves an existing file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(platform::toAnsi(scriptText())) < 0 || !f.commit()) {
        showMessage(QStringLiteral("Cannot write file ") + path + QStringLiteral(" : ") + f.errorString());
        return;
    }
    currentFile = path;
    rememberFile(path);
}

// Forgets the file name but keeps the folder, so the next sheet starts empty and the dialogs still
// open in the same place.
void TfmSQLPart::mmNewClick()
{
    setScriptText(QString());
    m_main.CurrentPartFile.clear();
    writePartSetting("CURR_PART_FILE", QString());
}

void TfmSQLPart::setTransactionButtons(bool on)
{
    btCommit->setEnabled(on);
    btRollback->setEnabled(on);
}

void TfmSQLPart::followTransaction()
{
    setTransactionButtons(m_main.osOracle.Connected() && m_main.osOracle.InTransaction());
}

void TfmSQLPart::btCommitClick()
{
    commitSheet(m_main.osOracle, *quDyn, [this] { setTransactionButtons(false); });
}

void TfmSQLPart::btRollbackClick()
{
    rollbackSheet(m_main.osOracle, *quDyn);
    setTransactionButtons(false);
}

void TfmSQLPart::navigatorClicked(int button)
{
    using N = ora::TOracleNavigator;
    // The dataset caches its updates, so a change begun here need not show as a transaction in the
    // session yet. The buttons are therefore enabled directly.
    if (button == N::nbInsert || button == N::nbDelete || button == N::nbEdit)
        setTransactionButtons(true);
    else
        followTransaction();
}

// ---------------------------------------------------------------------------
// Unattended run

void TfmSQLPart::FormActivate()
{
    // Started once: a message box of the run activates the sheet again.
    if (pAuto && !m_autoStarted) {
        m_autoStarted = true;
        tiStart->start();
    }
}

void TfmSQLPart::tiStartTimer()
{
    // The timer repeats every second, and the run processes events, so without the stop the
    // handler would start again inside itself.
    tiStart->stop();
    bool loaded = false;
    {
        QFile f(platform::mapWindowsPath(pFile));
        if (f.open(QIODevice::ReadOnly)) {
            setScriptText(platform::fromAnsi(f.readAll()));
            loaded = true;
        }
    }
    // The lines of meVhod go at the head of the result, ahead of the first statement.
    m_main.userVhodniParametri();
    for (const QString &line : std::as_const(m_main.meVhod))
        addResult(line);
    if (loaded) {
        setCaret(0);
        spAllClick();
    } else {
        // A script that cannot be read still produces a result file, holding this line, and the
        // sheet closes as after a normal run.
        addResult(QStringLiteral("ERROR: cannot read file ") + pFile);
    }
    QString text = MeResult->toPlainText();
    // toPlainText separates lines with a bare LF; the file gets CR LF, and one more at its end.
    text.replace(u'\n', QStringLiteral("\r\n"));
    QSaveFile out(platform::mapWindowsPath(pShraniFile));
    if (out.open(QIODevice::WriteOnly)) {
        out.write(platform::toAnsi(text + QStringLiteral("\r\n")));
        out.commit();
    }
    close();
}

// ---------------------------------------------------------------------------
// Events

bool TfmSQLPart::event(QEvent *e)
{
    const bool r = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return r;
}

void TfmSQLPart::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    // Without a window manager the sheet may never hear it is active.
    QTimer::singleShot(0, this, [self = QPointer<TfmSQLPart>(this)] {
        if (self)
            self->FormActivate();
    });
}

void TfmSQLPart::closeEvent(QCloseEvent *e)
{
    // A close during an execute-all run (its message loop) waits for its end.
    if (m_running) {
        m_closeAfterRun = true;
        e->ignore();
        return;
    }
    // A sheet closed within the first second, before its unattended run has begun, does not start
    // it any more.
    tiStart->stop();
    ora::TOracleSession &s = m_main.osOracle;
    if (s.Connected() && s.InTransaction()) {
        try {
            // Yes commits and No rolls back, so no transaction of the main session stays open
            // behind the sheet unless the call fails; the error is then shown and the sheet closes
            // all the same.
            if (askYesNo(nizCommit))
                s.Commit();
            else
                s.Rollback();
        } catch (const ora::EOracleError &err) {
            showMessage(err.Message());
        }
    }
    quDyn->Close();
    e->accept();
}

bool TfmSQLPart::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) && !editMode()) {
        auto *k = static_cast<QKeyEvent *>(event);
        // The Enter key of the number pad carries the keypad modifier. Masking it out lets Ctrl
        // with that key count as Ctrl alone.
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        const bool ctrlOnly = mods == Qt::ControlModifier;
        const int key = k->key();
        const bool run = key == Qt::Key_F9 || (ctrlOnly && (key == Qt::Key_Return || key == Qt::Key_Enter));
        // Up and Down with Ctrl alone are left to the editor; with Shift they still step.
        const bool step = (key == Qt::Key_Up || key == Qt::Key_Down) && !ctrlOnly;
        if (run || step) {
            // Accepting the override makes Qt deliver the key as a normal key press instead of a
            // shortcut. The action happens on that second event, so it runs once per key press.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            if (run)
                spExeClick();
            else
                stepStatement(key == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tavo::workbench
