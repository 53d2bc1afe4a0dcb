// The worksheet's own log-on, Explain, session statistics, files and macros.
#include "common/dialoghooks.h"
#include "workbench/worksheet/worksheet.h"

#include "common/imessagedlg.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/dataset/oraclenavigator.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/codepage.h"
#include "workbench/frame/cmdline.h"
#include "workbench/frame/connect.h"

#include <QAction>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

namespace tavo::workbench {

namespace {

// Gives the SQL window its own Oracle log-on, an execution plan page, I/O figures per statement,
// file open and save, and macro insertion. buildSessionFeatures creates the menu items, pages and
// the session object; the other methods answer their clicks. What they share is currDataBase:
// plan, figures and sid lookup run on it, and mmConnectClick points it at tmpDataBase once open
// work is settled and the log-on has succeeded. The figures are differences, so statisticsBefore
// must run before the statement and statisticsAfter after it, both with the ORACLESid that readSid
// found for the current session.
void showMessage(const QString &text, common::TMsgDlgType type = common::mtCustom)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

// Top to bottom as on the page. Consistent changes stand before block changes here, the reverse of
// what readSessionStats returns, so moving a title also means changing the index table in
// statisticsAfter.
const char *const kStatTitles[5] = {" Block gets :", "Consistent gets:", "Physical reads:", "Consistent changes:",
                                    "Block changes:"};

} // namespace

// Needs the finished form: it inserts next to mmDisconnect and mmOutput, adds pages to pcResp and
// copies the font of meRespSQL. It also needs currDataBase set, because readSid queries it at the
// end.
void TfmWorkSheet::buildSessionFeatures()
{
    // File menu: Connect first, the files after Disconnect.
    mmConnect = new QAction(QStringLiteral("&Connect"), this);
    mmConnect->setObjectName(QStringLiteral("mmConnect"));
    mmFile->insertAction(mmDisconnect, mmConnect);
    mmOpen = mmFile->addAction(QStringLiteral("&Open"));
    mmOpen->setObjectName(QStringLiteral("mmOpen"));
    mmSave = mmFile->addAction(QStringLiteral("&Save"));
    mmSave->setObjectName(QStringLiteral("mmSave"));
    mmSaveAs = mmFile->addAction(QStringLiteral("Save &As"));
    mmSaveAs->setObjectName(QStringLiteral("mmSaveAs"));
    mmStatistics = new QAction(QStringLiteral("Statistics"), this);
    mmStatistics->setObjectName(QStringLiteral("mmStatistics"));
    mmView->insertAction(mmOutput, mmStatistics);
    mmStatisticsScreenON = new QAction(QStringLiteral("Statistics Screen ON"), this);
    mmStatisticsScreenON->setObjectName(QStringLiteral("mmStatisticsScreenON"));
    mmStatisticsScreenON->setCheckable(true);
    // value(0) gives a null action when the menu is empty, and insertAction then appends;
    // otherwise the item becomes the first one.
    mmSetup->insertAction(mmSetup->actions().value(0), mmStatisticsScreenON);

    spExplain = new QToolButton(paTools);
    spExplain->setObjectName(QStringLiteral("spExplain"));
    spExplain->setText(QStringLiteral("Explain"));
    spExplain->setToolTip(spExplain->text());
    // Goes in before the last item of the strip's layout, which therefore stays at the end.
    if (auto *l = qobject_cast<QVBoxLayout *>(paTools->layout()))
        l->insertWidget(l->count() - 1, spExplain);

    // The plan and statistics pages.
    tabExplain = new QWidget(pcResp);
    tabExplain->setObjectName(QStringLiteral("tabExplain"));
    auto *el = new QVBoxLayout(tabExplain);
    el->setContentsMargins(0, 0, 0, 0);
    meExplain = new QPlainTextEdit(tabExplain);
    meExplain->setObjectName(QStringLiteral("meExplain"));
    meExplain->setFont(meRespSQL->font());
    meExplain->setLineWrapMode(QPlainTextEdit::NoWrap);
    el->addWidget(meExplain);
    pcResp->addWidget(tabExplain);
    tabSesStat = new QWidget(pcResp);
    tabSesStat->setObjectName(QStringLiteral("tabSesStat"));
    auto *sl = new QGridLayout(tabSesStat);
    laStatTitle = new QLabel(QStringLiteral("STATISTICS:"), tabSesStat);
    sl->addWidget(laStatTitle, 0, 0, 1, 2);
    // The title takes row 0, so figure i sits in row i + 1 and the five fill rows 1 to 5. Object
    // names count from 1: laStat[0] is "laStat1".
    for (int i = 0; i < 5; ++i) {
        sl->addWidget(new QLabel(QString::fromLatin1(kStatTitles[i]), tabSesStat), i + 1, 0);
        laStat[size_t(i)] = new QLabel(tabSesStat);
        laStat[size_t(i)]->setObjectName(QStringLiteral("laStat%1").arg(i + 1));
        sl->addWidget(laStat[size_t(i)], i + 1, 1);
    }
    // Row 6 and column 2 are empty and take the spare room, which keeps the figures together at
    // the top left.
    sl->setRowStretch(6, 1);
    sl->setColumnStretch(2, 1);
    pcResp->addWidget(tabSesStat);

    // The macro pop-up of the editor.
    pmWorkMacros = new QMenu(this);
    pmWorkMacros->setObjectName(QStringLiteral("pmWorkMacros"));
    // The menu's entries must follow the order of m_main.stMacro, because pmWorkMacrosClick finds
    // the macro by the position of the clicked action.
    m_main.preberiMacroTipke(this, pmWorkMacros, [this](QAction *item) { pmWorkMacrosClick(item); });
    // Without this policy the editor would show its own context menu and never emit the signal
    // connected below.
    meWork->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(meWork, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmWorkMacros->popup(meWork->mapToGlobal(at)); });

    // The own session, not logged on.
    tmpDataBase = std::make_unique<ora::TOracleSession>();
    tmpDataBase->setObjectName(QStringLiteral("ORA_TMP") + QString::number(m_main.datasetStevec));

    connect(mmConnect, &QAction::triggered, this, &TfmWorkSheet::mmConnectClick);
    connect(mmOpen, &QAction::triggered, this, &TfmWorkSheet::mmOpenClick);
    connect(mmSave, &QAction::triggered, this, &TfmWorkSheet::mmSaveClick);
    connect(mmSaveAs, &QAction::triggered, this, &TfmWorkSheet::mmSaveAsClick);
    connect(mmStatistics, &QAction::triggered, this, [this] { showPage(tabSesStat); });
    // A checkable action has already toggled when triggered arrives. The old state is put back
    // first because mmStatisticsScreenONClick decides from the state before the click and sets the
    // new one itself.
    connect(mmStatisticsScreenON, &QAction::triggered, this, [this](bool checked) {
        mmStatisticsScreenON->setChecked(!checked);
        mmStatisticsScreenONClick();
    });
    connect(spExplain, &QToolButton::clicked, this, &TfmWorkSheet::spExplainClick);

    // Comes after all widgets exist, since the Slovenian branch writes to the actions, the Explain
    // button and the statistics title.
    setSessionTexts();
    readSid();
}

// The two error texts are set for both languages. The captions already carry their English text
// from buildSessionFeatures, so only Slovenian has to replace them.
void TfmWorkSheet::setSessionTexts()
{
    const bool slo = m_main.slovenian();
    nizErrStat = slo ? QStringLiteral("Napaka na statistikah!") : QStringLiteral("Error on statistic!");
    nizErrOn = slo ? QStringLiteral("Napaka na:") : QStringLiteral("ERROR ON:");
    if (!slo)
        return;
    mmConnect->setText(QStringLiteral("&Prijava"));
    mmOpen->setText(QStringLiteral("O&dpri"));
    mmSave->setText(QStringLiteral("&Shrani"));
    mmSaveAs->setText(QStringLiteral("Shrani &kot"));
    mmStatistics->setText(QStringLiteral("Statistike"));
    mmStatisticsScreenON->setText(QStringLiteral("Vklop okna za stat."));
    spExplain->setToolTip(QStringLiteral("Razloži potek poizvedbe"));
    laStatTitle->setText(QStringLiteral("STATISTIKE"));
}

// Finds the session's sid by looking for the current user's session that is active with a call
// begun within the last second, which fits the one running this very query. With no row or a
// failed query ORACLESid stays -1, and no message appears.
void TfmWorkSheet::readSid()
{
    ORACLESid = -1;
    try {
        ora::TOracleQuery quSid;
        quSid.SetSession(currDataBase);
        quSid.SetSQL(QStringLiteral("select sid FROM gv$session \n   WHERE user#=uid and status='ACTIVE'  and last_call_et=0"));
        quSid.Execute();
        if (!quSid.Eof())
            ORACLESid = int(quSid.FieldAsInteger(QStringLiteral("SID")));
    } catch (const ora::EOracleError &) {
        ORACLESid = -1;
    }
}

// ---------------------------------------------------------------------------
// Own log-on

void TfmWorkSheet::logOffOwnSession()
{
    // Acts only while this worksheet works on its own session, so the main session is never logged
    // off from here. An error of the log-off is swallowed.
    if (currDataBase == tmpDataBase.get() && tmpDataBase && tmpDataBase->Connected()) {
        try {
            tmpDataBase->LogOff();
        } catch (const ora::EOracleError &) {
        }
    }
}

// Work counts as open when the session reports a transaction, when Commit and Rollback are
// offered, or when the grid holds edits that have not reached the server. If a step throws, the
// last line is not reached and the two buttons stay as they were.
void TfmWorkSheet::commitOrRollBackOpenWork()
{
    const ora::TDataSetState s = quDynWork->State();
    const bool gridEdits =
        quDynWork->Active() && (quDynWork->UpdatesPending() || s == ora::dsEdit || s == ora::dsInsert);
    if (!currDataBase->Connected() || !(currDataBase->InTransaction() || m_transactionButtons || gridEdits))
        return;
    if (common::IMessageDlg(nizComCur, common::mtConfirmation, common::mbYesNo, 0) == common::mrYes) {
        if (gridEdits) {
            // The row still being edited has to be finished first, otherwise it would be missing
            // from the cached updates applied next.
            quDynWork->CheckBrowseMode();
            if (quDynWork->CachedUpdates())
                currDataBase->ApplyUpdates({quDynWork.get()}, true);
        }
        currDataBase->Commit();
    } else {
        // Undone from the inside out: the row in edit, then the cached rows, then what the server
        // already holds.
        if (s == ora::dsEdit || s == ora::dsInsert)
            quDynWork->Cancel();
        if (quDynWork->Active() && quDynWork->CachedUpdates())
            quDynWork->CancelUpdates();
        currDataBase->Rollback();
    }
    setTransactionButtons(false);
}

// Moves the worksheet to its own session: settle open work, log on through the dialog, detach the
// grid, then switch queries, history and sid. The order matters, because the old session must be
// settled while currDataBase still points to it.
void TfmWorkSheet::mmConnectClick()
{
    // The test is by session, not by window, so a statement another worksheet runs on the same
    // session also stops the log-on.
    if (callRunningOn(currDataBase)) {
        showMessage(nizCallRunning, common::mtWarning);
        return;
    }
    finishRunningCall();
    const bool own = currDataBase == tmpDataBase.get();
    try {
        // Before the new log-on: its log-off would commit the own session's
        // work unasked, and on the main session the work would stay behind
        // for the next form's commit once this worksheet has moved away.
        commitOrRollBackOpenWork();
    } catch (const ora::EOracleError &e) {
        // An error of the commit or rollback is shown, but the log-on goes ahead all the same.
        showMessage(e.Message(), common::mtError);
    }

    m_main.connPassword.clear();
    // Worker threads of this worksheet use it: thread-safe before the log-on.
    tmpDataBase->SetThreadSafe(true);
    setProperty("sCaption", sCaption);
    {
        TfmConnect dlg(m_main, this);
        dlg.doaOracle = tmpDataBase.get();
        dlg.connForm = this;
        dlg.execute();
    }

    // The dialog's outcome is read from the session itself. Without a connection the tool strip is
    // disabled and the caption returns to sCaption, dropping user and file name.
    if (!tmpDataBase->Connected()) {
        // As Disconnect, but the main session stays as it is.
        logOffOwnSession();
        paTools->setEnabled(false);
        setWindowTitle(sCaption);
        setToolTip(sCaption);
        showPage(TabRespError);
        return;
    }
    // The main window's own version fields describe the main session.
    const QString keptAll = m_main.ORACLEVersionAll;
    QString dod;
    ORACLEVersion = m_main.getOracleVersion(*tmpDataBase, dod);
    m_main.ORACLEVersionAll = keptAll;
    m_main.changeDateFormat(*tmpDataBase, m_main.currentDateFormat);
    // Grid model, navigator and column memo let go of the dataset before it is closed and given
    // another session, so none of them shows rows of the old one.
    dataModel->SetDataSet(nullptr);
    oNavigator->SetDataSet(nullptr);
    unbindColumnMemo();
    quDynWork->Close();
    if (own && currDataBase != tmpDataBase.get())
        logOffOwnSession();
    ora::TOracleSession *session = tmpDataBase.get();
    for (auto *c : {quDynQuery.get(), quTmp.get(), quGetTime.get(), quError.get()})
        c->SetSession(session);
    quDynWork->SetSession(session);
    setToolSession(session);
    // Must precede readSid, which queries through currDataBase; otherwise the sid of the former
    // session would be kept and the statistics would look for the wrong row.
    currDataBase = session;
    setErrorQuery(ORACLEVersion);
    loadHistoryRing();
    readSid();
    // Kept as the base title: setCurrentFile appends the file name to it, so opening a second file
    // replaces the first name instead of adding to it.
    sUserCaption = windowTitle();
    setToolTip(sUserCaption);
    setTransactionButtons(false);
    paTools->setEnabled(true);
    showPage(TabRespError);
}

// ---------------------------------------------------------------------------
// Explain

bool TfmWorkSheet::runOnDataset(const QString &text, ora::TOracleQuery &q)
{
    try {
        // The query is shared, so binds declared for an earlier statement have to go before the
        // new text is set.
        q.DeleteVariables();
        q.SetSQL(text);
        q.Execute();
        q.Close();
        return true;
    } catch (const ora::EOracleError &) {
        showMessage(nizErrOn + text, common::mtError);
        return false;
    }
}

// Empties the plan table, lets Oracle write the plan of the whole editor text into it and lists
// the rows as an indented tree. Each step runs only if the one before succeeded.
void TfmWorkSheet::spExplainClick()
{
    if (!currDataBase->Connected())
        return;
    if (currDataBase->InTransaction()) {
        // The TRUNCATE below would commit the open work.
        showMessage(nizErrExp, common::mtWarning);
        // Offers Commit and Rollback, so the user can end the open work and then ask for the plan
        // again.
        setTransactionButtons(true);
        return;
    }
    showPage(tabExplain);
    ora::TOracleQuery &q = *quTmp;
    // Leaves the table with no older plan, so the tree query, which starts at id 0 and filters by
    // no statement name, meets only the new one.
    bool ok = runOnDataset(QStringLiteral("TRUNCATE TABLE TAVO_UTIL.TAVO_PLAN_TABLE"), q);
    if (ok) {
        QString text = QStringLiteral("EXPLAIN PLAN INTO TAVO_UTIL.TAVO_PLAN_TABLE FOR ");
        // Line ends become blanks: "select *" and "from dual" on two lines are sent as "... FOR
        // select * from dual".
        for (const QString &line : editorText().split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
            text += u' ' + line;
        ok = runOnDataset(text, q);
    }
    if (ok) {
        try {
            ora::TOracleQuery quExplain;
            quExplain.SetSession(currDataBase);
            // Indents by depth: the root at level 1 gets 6 blanks, its children 12, theirs 18.
            // Only the root, id 0, also shows its cost, taken from position. A line is cut at 300
            // characters.
            quExplain.SetSQL(QStringLiteral("select substr( rtrim(lpad('  ',6*level)||operation||\n"
                                            "decode(id,0,'  Cost='||position)) || ' '||rtrim(options)\n"
                                            "||' '|| object_name ,1,300) zaporedje\n"
                                            "FROM tavo_util.tavo_plan_table\n"
                                            "connect by prior id=parent_id\n"
                                            "start with id=0"));
            quExplain.Execute();
            // Cleared only after the query has run, so a failure leaves the previous plan on the
            // page.
            clearPane(meExplain);
            for (; !quExplain.Eof(); quExplain.Next())
                addLine(meExplain, quExplain.FieldAsString(QStringLiteral("ZAPOREDJE")));
            quExplain.Close();
            // Ends the transaction opened by the rows EXPLAIN PLAN wrote. Left open, it would make
            // the next Explain stop at the InTransaction check above.
            currDataBase->Commit();
        } catch (const ora::EOracleError &e) {
            showMessage(e.Message(), common::mtError);
            ok = false;
        }
    }
    // Nothing was open before: what a failed step left goes.
    if (!ok && currDataBase->Connected() && currDataBase->InTransaction())
        currDataBase->Rollback();
    meExplain->setFocus();
}

// ---------------------------------------------------------------------------
// Statistics

std::array<qlonglong, 5> TfmWorkSheet::readSessionStats()
{
    std::array<qlonglong, 5> v{};
    // The menu item doubles as the switch: absent before the features are built, disabled after a
    // failed read. Either way zeros come back without a query.
    if (!mmStatistics || !mmStatistics->isEnabled())
        return v;
    try {
        ora::TOracleQuery quSesStat;
        quSesStat.SetSession(currDataBase);
        quSesStat.SetSQL(QStringLiteral("select * from v$sess_io where sid=:sid"));
        quSesStat.DeclareVariable(QStringLiteral("sid"), ora::otInteger);
        quSesStat.SetVariable(QStringLiteral("sid"), ORACLESid);
        quSesStat.Execute();
        // No row for the sid, for instance when ORACLESid is -1, leaves all five figures at zero.
        if (!quSesStat.Eof()) {
            int i = 0;
            // Fields are fetched by name, so the column order of the view does not matter; the
            // order of this list does, because statisticsAfter indexes by it.
            for (const char *column :
                 {"BLOCK_GETS", "CONSISTENT_GETS", "PHYSICAL_READS", "BLOCK_CHANGES", "CONSISTENT_CHANGES"})
                v[size_t(i++)] = quSesStat.FieldAsInteger(QString::fromLatin1(column));
        }
        quSesStat.Close();
    } catch (const ora::EOracleError &) {
        showMessage(nizErrStat, common::mtError);
        // Disabling the item is what keeps the message from coming back with the next statement.
        // Unchecking the other one stops statisticsAfter from turning to the statistics page.
        mmStatistics->setEnabled(false);
        mmStatisticsScreenON->setEnabled(false);
        mmStatisticsScreenON->setChecked(false);
        return {};
    }
    return v;
}

void TfmWorkSheet::statisticsBefore()
{
    m_statsBefore = readSessionStats();
}

void TfmWorkSheet::statisticsAfter()
{
    // After a failed statement the labels keep the figures of the last successful one.
    if (lError)
        return;
    const std::array<qlonglong, 5> after = readSessionStats();
    // Labels: block gets, consistent gets, physical reads, consistent
    // changes, block changes; the figures come as gets, gets, reads, block
    // changes, consistent changes.
    static const int column[5] = {0, 1, 2, 4, 3};
    for (int i = 0; i < 5; ++i)
        laStat[size_t(i)]->setText(QString::number(after[size_t(column[i])] - m_statsBefore[size_t(column[i])]));
    if (mmStatisticsScreenON->isChecked())
        showPage(tabSesStat);
}

// Entered with the state before the click. Off turns on and shows the page. On turns off; if
// another page is in front the statistics are shown once more, otherwise the window goes back to
// the page named by zadnjiEkran, or to the error page when that is neither GRID nor MEMO.
void TfmWorkSheet::mmStatisticsScreenONClick()
{
    if (!mmStatisticsScreenON->isChecked()) {
        mmStatisticsScreenON->setChecked(true);
        showPage(tabSesStat);
        return;
    }
    mmStatisticsScreenON->setChecked(false);
    if (pcResp->currentWidget() != tabSesStat) {
        showPage(tabSesStat);
        return;
    }
    if (zadnjiEkran == u"GRID")
        showPage(TabRespGrid);
    else if (zadnjiEkran == u"MEMO")
        showPage(TabRespSQL);
    else
        showPage(TabRespError);
}

// ---------------------------------------------------------------------------
// Files

void TfmWorkSheet::setCurrentFile(const QString &name)
{
    currentFile = name;
    // Only the title is lowered: "Emp.SQL" shows as "FILE:emp.sql", while currentFile keeps the
    // spelling used for writing.
    setWindowTitle(sUserCaption + QStringLiteral("  FILE:") + name.toLower());
}

void TfmWorkSheet::mmOpenClick()
{
    common::FileDialogRequest r;
    r.caption = QStringLiteral("Open");
    r.filter = QStringLiteral("SQL (*.sql);;All (*)");
    r.directory = cmdline::argumentPath(m_main.CurrentEditInitDir);
    r.defaultSuffix = QStringLiteral("sql");
    const QString name = common::askFileName(this, r);
    if (name.isEmpty())
        return;
    QFile f(name);
    // Opened before anything changes, so a file that cannot be read leaves the current name and
    // the editor text alone.
    if (!f.open(QIODevice::ReadOnly)) {
        showMessage(name + QStringLiteral(": ") + f.errorString(), common::mtError);
        return;
    }
    setCurrentFile(name);
    setEditorText(QString());
    setEditorText(platform::fromAnsi(f.readAll()));
}

// Saves the output pane if it has the focus, otherwise the editor. All bytes are prepared before
// the file is opened, so a character that cannot be converted leaves an existing file untouched.
bool TfmWorkSheet::mmSaveClick()
{
    // The pane with the focus when the command was chosen.
    const bool output = focusWidget() == meRespSQL;
    if (currentFile.isEmpty()) {
        common::FileDialogRequest r;
        r.save = true;
        r.caption = QStringLiteral("Save");
        r.filter = QStringLiteral("SQL (*.sql);;All (*)");
        r.directory = cmdline::argumentPath(m_main.CurrentEditInitDir);
        r.defaultSuffix = QStringLiteral("sql");
        const QString name = common::askFileName(this, r);
        if (name.isEmpty())
            return false;
        setCurrentFile(name);
    }
    QByteArray bytes;
    if (output) {
        QString text = meRespSQL->toPlainText();
        // The pane separates lines with a bare LF and has none at the end. The file gets CR LF
        // throughout and a closing one, but an empty pane gives an empty file.
        text.replace(u'\n', QStringLiteral("\r\n"));
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        if (m_main.currUnicode) {
            // UTF-16 code units, little-endian, without a byte-order mark.
            bytes.resize(text.size() * 2);
            for (qsizetype i = 0; i < text.size(); ++i) {
                const char16_t u = text.at(i).unicode();
                // Low byte first: U+010D is written as 0D 01, and "A" as 41 00.
                bytes[2 * i] = char(u & 0xff);
                bytes[2 * i + 1] = char(u >> 8);
            }
        } else {
            bytes = platform::toAnsi(text);
        }
    } else {
        const QStringList lines = editorText().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // A character the code page cannot hold would come back as "?".
            if (!platform::representableInAnsi(lines[i])) {
                showMessage((m_main.slovenian() ? QStringLiteral("Vrstica %1 ima znak, ki ga kodna stran ne pozna: ")
                                                : QStringLiteral("Line %1 holds a character the code page cannot: "))
                                    .arg(i + 1) +
                                lines[i],
                            common::mtError);
                return false;
            }
        }
        // Mixed line ends come out as CR LF. "a" becomes "a" plus CR LF; text that already ends so
        // splits into "a" and an empty line, joins back unchanged and gets no second one.
        QString text = lines.join(QStringLiteral("\r\n"));
        if (!text.isEmpty() && !text.endsWith(QStringLiteral("\r\n")))
            text += QStringLiteral("\r\n");
        bytes = platform::toAnsi(text);
    }
    QFile f(currentFile);
    // The checks run left to right and stop at the first failure. The flush brings out errors of
    // buffered data, such as a full disk, while they can still be reported.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        showMessage(currentFile + QStringLiteral(": ") + f.errorString(), common::mtError);
        return false;
    }
    return true;
}

bool TfmWorkSheet::mmSaveAsClick()
{
    // With no name set, mmSaveClick asks for one.
    currentFile.clear();
    return mmSaveClick();
}

// ---------------------------------------------------------------------------
// Macros

void TfmWorkSheet::insertAtCaret(bool newline, const QString &text)
{
    QString t = m_main.prepareInsertTemplate(newline, text);
    // The final NUL ends the text; it is not typed.
    const qsizetype nul = t.indexOf(QChar(0));
    if (nul >= 0)
        t.truncate(nul);
    // Two steps, so that an existing CR LF is not doubled: CR LF shrinks to CR, then each CR grows
    // to CR LF. "a", CR LF, "b", CR, "c" ends with CR LF in both places.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    t.replace(u'\r', QStringLiteral("\r\n"));
    meWork->replaceSelectedText(t);
}

void TfmWorkSheet::pmWorkMacrosClick(QAction *item)
{
    const int index = int(pmWorkMacros->actions().indexOf(item));
    // indexOf gives -1 for an action that is not in the menu; entries beyond the macro list are
    // ignored as well.
    if (index < 0 || index >= m_main.stMacro.size())
        return;
    insertAtCaret(true, TMainContext::brezNL(m_main.stMacro[index]));
}

// Hands the key to the shared macro logic together with this window's state and the time in
// milliseconds. The first callback replaces the selection with the text as it is, the second sends
// it through insertAtCaret without a new line. The workbench:: prefix is needed because this
// method hides the free function of the same name.
bool TfmWorkSheet::macroKeyPress(QKeyEvent *k)
{
    return workbench::macroKeyPress(
        m_main, m_macroKeys, k, macroClock().toMSecsSinceEpoch(),
        [this](const QString &t) { meWork->replaceSelectedText(t); },
        [this](const QString &t) { insertAtCaret(false, t); });
}

// Works on the same m_macroKeys that macroKeyPress filled, so both must see the events of the same
// editor. Text released here goes in unchanged, without template preparation.
void TfmWorkSheet::macroKeyRelease(QKeyEvent *k)
{
    workbench::macroKeyRelease(m_macroKeys, k, [this](const QString &t) { meWork->replaceSelectedText(t); });
}

} // namespace tavo::workbench
