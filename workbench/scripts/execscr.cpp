/*
 * Runs SQL scripts statement by statement and keeps each statement as a row with its status and
 * error. A text is loaded into meVse, cut into blocks by shraniVTabelo and stored in
 * TAVO_UTIL.TAVO_EXS; btRefreshClick lists the rows through quSkripte, and ExecScript runs the
 * current one and records the outcome with writeBack. Status N means not executed, X executed, E
 * failed and D deleted, while A as a filter value means no restriction. The queries share the
 * session osOracle, so a commit in one method covers the work of the others. Automatic mode calls
 * the same click methods in order.
 */
#include "workbench/scripts/execscr.h"

#include "common/dialoghooks.h"
#include "common/imessagedlg.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "workbench/frame/cmdline.h"
#include "workbench/shared/dbtext.h"
#include "workbench/plsql/errors.h"
#include "workbench/scripts/scriptstore.h"
#include "workbench/shared/formparts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavo::workbench {

namespace {

// Texts of this length or more are read a second time by napolniSkriptoIzTabele: 1,899 characters
// come straight from the dataset, 1,900 go through the block.
constexpr int kReadBackFrom = 1900;
// writeBack cuts an error to this many characters, so a message of 2,500 characters loses its last
// 500.
constexpr int kErrorColumn = 2000;
// The grid's columns are addressed by number, from 0 for the script up to 6 for the deleted rows,
// so the headings in setScriptTexts and the mapping in btStatRefreshClick must change together
// with this count.
constexpr int kStatColumns = 7;

void showMessage(const QString &text, common::TMsgDlgType type = common::mtInformation)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

bool askYesNo(const QString &text)
{
    return common::IMessageDlg(text, common::mtConfirmation,
                               common::buttonSet(common::mbYes) | common::buttonSet(common::mbNo),
                               0) == common::mrYes;
}

// Reads a file whole and decodes it from the ANSI code page. An empty file gives an empty text
// with *ok true, so callers must look at *ok and not at the text to tell it from a file that could
// not be read.
QString readAnsiFile(const QString &path, bool *ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    if (!*ok)
        return {};
    // readAll reports a failure only through error(), and a text cut short is still returned; *ok
    // is then false.
    const QByteArray bytes = f.readAll();
    *ok = f.error() == QFileDevice::NoError;
    return platform::fromAnsi(bytes);
}

// Splits at each of the three line breaks, with \r\n tried first so that it counts once.
// "a\r\nb\r\n" splits into a, b and an empty part, and the empty part is dropped. Only one is
// dropped, so blank lines before the end survive, and an empty text gives no lines.
QStringList linesOf(const QString &text)
{
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int formNumber = 0;

} // namespace

// ---------------------------------------------------------------------------
// The statement thread

TfmScript::TExecSqlThread::TExecSqlThread(TfmScript *form, const QString &statement)
    : m_form(form), m_query(std::make_unique<ora::TOracleQuery>())
{
    m_query->SetSession(&form->m_main.osOracle);
    m_query->SetSQL(statement);
}

// Executes the statement off the GUI thread and keeps the outcome in the thread object. No
// std::exception leaves run, as an exception escaping a thread would end the program. The form
// reads the outcome only in threadDone.
void TfmScript::TExecSqlThread::run()
{
    threadSQLErr.clear();
    try {
        m_query->Execute();
        threadsqlNapaka = false;
    } catch (const std::exception &e) {
        threadsqlNapaka = true;
        threadSQLErr = messageOf(e);
        // ExecScript takes an empty text for success, so a failure without a message needs some
        // text.
        if (threadSQLErr.isEmpty())
            threadSQLErr = QStringLiteral("ERROR");
    }
    // The hand-over runs in the GUI thread; the form waits for this thread
    // before it can go, so the call never reaches a freed form.
    QMetaObject::invokeMethod(m_form, [form = m_form, self = this] { form->threadDone(self); }, Qt::QueuedConnection);
}

// Runs in the GUI thread through the queued call of run. wait makes sure that run has returned;
// then the results are copied to the form, because ExecScript deletes the thread object next.
// Setting threadNadaljuj lets the form close again, and quit ends the local loop in which
// ExecScript waits.
void TfmScript::threadDone(TExecSqlThread *thread)
{
    thread->wait();
    threadSQLErr = thread->threadSQLErr;
    threadsqlNapaka = thread->threadsqlNapaka;
    threadNadaljuj = true;
    if (m_wait)
        m_wait->quit();
}

// ---------------------------------------------------------------------------
// Creation

TfmScript::TfmScript(TMainContext &main, QWidget *parent) : QMainWindow(parent), m_main(main)
{
    // Closing frees the form; showModal depends on this, as its loop ends with the destroyed
    // signal.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmScript"));
    ora::TOracleSession *s = &m_main.osOracle;
    quSkripte = std::make_unique<ora::TOracleDataSet>();
    quFind = std::make_unique<ora::TOracleDataSet>();
    // Post does not commit on these datasets, so each method that posts a row commits by itself.
    // Edit locks the row at once; writeBack changes that mode for the time of its own update.
    for (ora::TOracleDataSet *d : {quSkripte.get(), quFind.get()}) {
        d->SetSession(s);
        d->SetReadBuffer(100);
        d->SetLockingMode(ora::lmLockImmediate);
        d->SetCommitOnPost(false);
    }
    for (auto *q : {&quDyn, &quCount, &quInsEXS, &quAllScripts, &quFltScripts, &quStevecUkazov, &quStat, &quAllFK,
                    &quTmp}) {
        *q = std::make_unique<ora::TOracleQuery>();
        (*q)->SetSession(s);
    }
    buildForm();

    p_auto = false;
    p_zadVnosFilterSkripta.clear();
    threadNadaljuj = true;
    // A marker that no row can match: showRowText builds its keys from name, '#' and counter, and
    // this text has no '#'. Setting it makes the next showRowText load the text anew.
    zadnjaSkripta = QStringLiteral("\x01");
    showPage(tabEmpty);
    edDir->setText(m_main.currentScriptDir.toUpper());
    // Stays OFFLINE when the segment is not found, has another status or v$rollstat cannot be
    // read; the form opens in each case.
    QString largeRB = QStringLiteral("OFFLINE");
    try {
        quTmp->SetSQL(QStringLiteral("select * from v$rollstat  where usn in\n"
                                     " (select usn  from v$rollname where name=:largeRB)"));
        quTmp->DeclareVariable(QStringLiteral("largeRB"), ora::otString);
        quTmp->SetVariable(QStringLiteral("largeRB"), m_main.currLargeRBName);
        quTmp->Execute();
        if (!quTmp->Eof() && quTmp->FieldAsString(QStringLiteral("STATUS")) == u"ONLINE")
            largeRB = QStringLiteral("ONLINE");
    } catch (const std::exception &) {
    }
    quTmp->DeleteVariables();
    laLargeRB->setText(largeRB);
    laLastVer->setText(m_main.GetLastVer());
    // Decides for the life of the form whether the lists are limited to the connected user's rows.
    // Most statements below are built with or without the owner condition by this flag, and their
    // owner variable may be bound only when the condition is there.
    p_owner = m_main.aliJeVecInstacijNaTrenutniInstanci(m_main.connServer);
    try {
        // Both columns must exist: a count of 1 leaves the flag false, as does an error. The flag
        // then decides whether rows are stored with owner and date and whether the second read of
        // a long text asks for the owner.
        quTmp->SetSQL(QStringLiteral("select count(*) from all_tab_columns where owner='TAVO_UTIL' and "
                                     "table_name='TAVO_EXS' and column_name in ('SCRIPT_OWNER','SCRIPT_DATE')"));
        quTmp->Execute();
        p_scriptDateOwner = !quTmp->Eof() && quTmp->FieldAsInteger(0) == 2;
    } catch (const std::exception &) {
        p_scriptDateOwner = false;
    }

    // The owner condition here follows currMoreInstall and not p_owner; countRows binds upor by
    // that same flag.
    quCount->SetSQL(QStringLiteral("select count(*) stevilo from TAVO_UTIL.TAVO_EXS where script_name=:skripta") +
                    (m_main.currMoreInstall ? QStringLiteral(" and  script_owner=:upor") : QString()));
    const QString extraColumns = p_scriptDateOwner ? QStringLiteral(",script_owner,script_date") : QString();
    const QString extraValues = p_scriptDateOwner ? QStringLiteral(",:script_owner,sysdate") : QString();
    quInsEXS->SetSQL(
        QStringLiteral(" insert into TAVO_UTIL.TAVO_EXS (script_name,script_counter,script_stat,script_cont,script_err") +
        extraColumns + QStringLiteral(") values (:script_name,:script_counter,'N',:script_cont,null") + extraValues +
        u')');
    // Each filter is switched off by the value A: with stat = 'A' the first half of its condition
    // is true for each row, with 'N' only rows of status N pass. The error filter compares with
    // upper(script_err), for which errorFilterText supplies capitals. The order by SCRIPT_COUNTER
    // is also the order of execution.
    quSkripte->SetSQL(QStringLiteral("SELECT exs.*,exs.rowid FROM TAVO_UTIL.TAVO_EXS exs WHERE ") +
                      (p_owner ? QStringLiteral("(:lastnik='*' or SCRIPT_OWNER=:lastnik) and ") : QString()) +
                      QStringLiteral("SCRIPT_NAME=:SKRIPTA AND (:stat ='A' or SCRIPT_STAT=:stat) AND (:napaka='A' or "
                                     "instr( upper(script_err),:napaka)<>0 ) AND (:filter='A' or "
                                     "TAVO_UTIL.getMemoFiltExs(rowid,:filter) ='T') ORDER BY SCRIPT_COUNTER"));
    quAllScripts->SetSQL(p_owner ? QStringLiteral("select script_name,count(*) from TAVO_UTIL.TAVO_EXS where "
                                                  "script_owner=:upor group by script_name order by script_name desc")
                                 : QStringLiteral(" select /*+ INDEX(TAVO_EXS, TAVO_EX1)*/ script_name,count(*) from "
                                                  "TAVO_UTIL.TAVO_EXS group by script_name order by script_name desc"));
    // Unlike quSkripte this statement always holds lastnik, where '*' takes the place of the
    // owner. SKRIPTA is a pattern for like, so the caller adds the %.
    quFltScripts->SetSQL(QStringLiteral(
        "SELECT script_name FROM TAVO_UTIL.TAVO_EXS exs WHERE (:lastnik='*' or SCRIPT_OWNER=:lastnik) and SCRIPT_NAME "
        "like :SKRIPTA and (:stat='A' or SCRIPT_STAT=:stat) and ( :napaka ='A' or instr( upper(script_err),:napaka)<>0) "
        "and ( :filter ='A' or TAVO_UTIL.getMemoFiltExs(rowid,:filter) ='T' ) GROUP BY SCRIPT_NAME"));
    quStevecUkazov->SetSQL(QStringLiteral(
        "SELECT count(*) stevec FROM TAVO_UTIL.TAVO_EXS WHERE SCRIPT_NAME=:SKRIPTA AND (:stat ='A' or SCRIPT_STAT=:stat) "
        "AND (:napaka='A' or instr(script_err,:napaka)<>0 ) AND (:filter='A' or "
        "TAVO_UTIL.getMemoFiltExs(rowid,:filter) ='T')"));
    quStat->SetSQL(p_owner ? QStringLiteral("select script_owner,script_name,script_date,script_stat,count(*) stevec "
                                            "from TAVO_UTIL.TAVO_EXS where (:skripta='A' or script_name like :skripta) "
                                            "and script_owner=:upor group by script_owner,script_name,script_date,"
                                            "script_stat order by nvl(script_date,'1.1.2000') desc,script_name desc,"
                                            "script_stat desc")
                           : QStringLiteral(" select script_name,script_date,script_stat,count(*) stevec from "
                                            "TAVO_UTIL.TAVO_EXS   where (:skripta='A' or script_name like :skripta)    "
                                            "group by script_name,script_date,script_stat  order by "
                                            "nvl(script_date,'1.1.2000') desc,script_name desc,script_stat desc"));
    quFind->SetSQL(QStringLiteral(
        "SELECT exs.*,exs.rowid FROM TAVO_UTIL.TAVO_EXS exs WHERE (:skripte='A' or script_name like :skripte) and "
        "(:stat ='A' or SCRIPT_STAT=:stat) AND (:napaka='A' or instr(script_err,:napaka)<>0 ) AND (:filter='A' or "
        "TAVO_UTIL.getMemoFiltExs(rowid,:filter) ='T') ORDER BY SCRIPT_NAME,SCRIPT_COUNTER"));
    // Finds the foreign keys that point at the primary key of one table. Keys that reference a
    // unique constraint are not in the result, because pk is limited to type P.
    quAllFK->SetSQL(QStringLiteral(
        "select fk.owner, fk.table_name, fk.constraint_name from all_constraints fk, all_constraints pk "
        "where pk.constraint_type = 'P' and pk.owner = :owner and pk.table_name = :tabela "
        "and fk.r_owner = pk.owner and fk.r_constraint_name = pk.constraint_name order by fk.owner, fk.table_name, "
        "fk.constraint_name"));
    setScriptTexts();
    fillScriptList();
    // The program waits for a statement still running before it ends.
    m_quitWait = connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_thread)
            m_thread->wait();
    });
}

TfmScript::~TfmScript()
{
    // The application outlives the form, and the thread is freed here.
    disconnect(m_quitWait);
    // A QThread may not be destroyed while it runs, so the destructor blocks until the statement
    // has ended.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
    // Called while the datasets still exist: the unique_ptr members go only after this body.
    releaseGrids({dataSkripte, dataFind});
}

TfmScript *TfmScript::open(TMainContext &main)
{
    return showNumbered<TfmScript>(formNumber, main);
}

// Runs one script without the user: the form is prepared, p_auto is set and showModal blocks until
// the form has gone. FormActivate sees p_auto and starts runAutomaticSequence, so the flag must be
// set before the form is shown. f is not deleted here, because closing frees it.
void TfmScript::runAutomatic(TMainContext &main, const QString &script, const QString &folder)
{
    auto *f = new TfmScript(main);
    f->showPage(f->tabOpenFile);
    f->edSkripta->setText(script.toUpper());
    // Set by hand, since setText does not fire the editingFinished that otherwise stores the name.
    main.currentScript = script.toUpper();
    f->cbAllScripts->setEditText(script.toUpper());
    f->edDir->setText(folder);
    f->p_auto = true;
    f->showModal();
}

// A QMainWindow has no exec, so a local event loop stands in for it. The loop ends with the
// destroyed signal and not with the close, so a close that closeEvent refuses keeps the caller
// waiting.
void TfmScript::showModal()
{
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    setWindowModality(Qt::ApplicationModal);
    show();
    loop.exec();
}

// Creates the controls first and makes the connections at the end, so that texts set during the
// building fire no handler. showPage finds the pages by their widget pointers, so the order in
// which they are added has no meaning for it. Texts that depend on the language are filled in
// later by setScriptTexts.
void TfmScript::buildForm()
{
    resize(900, 640);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbScript"));
    addToolBar(bar);
    tbOpenF = toolBarButton(bar, "tbOpenF", "Open script from file");
    tbExecute = toolBarButton(bar, "tbExecute", "Execute script");
    tbSearch = toolBarButton(bar, "tbSearch", "Search");
    tbStat = toolBarButton(bar, "tbStat", "Statistics");
    tbLargeRB = toolBarButton(bar, "tbLargeRB", "Large RB ONLINE");
    tbErrors = toolBarButton(bar, "tbErrors", "Errors");
    tbDeleteMore = toolBarButton(bar, "tbDeleteMore", "Delete scripts");
    tbExit = toolBarButton(bar, "tbExit", "Exit");
    tbLargeRB->setCheckable(true);
    bar->addWidget(new QLabel(QStringLiteral("  Last version: "), bar));
    laLastVer = new QLabel(bar);
    laLastVer->setObjectName(QStringLiteral("laLastVer"));
    bar->addWidget(laLastVer);
    bar->addWidget(new QLabel(QStringLiteral("  LARGERB: "), bar));
    laLargeRB = new QLabel(bar);
    laLargeRB->setObjectName(QStringLiteral("laLargeRB"));
    bar->addWidget(laLargeRB);

    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(2, 2, 2, 2);

    paHeader = new QWidget(central);
    paHeader->setObjectName(QStringLiteral("paHeader"));
    auto *header = new QHBoxLayout(paHeader);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new QLabel(QStringLiteral("ACTIVE SCRIPT:"), paHeader));
    cbAllScripts = new QComboBox(paHeader);
    cbAllScripts->setObjectName(QStringLiteral("cbAllScripts"));
    cbAllScripts->setEditable(true);
    cbAllScripts->setMaxVisibleItems(25);
    cbAllScripts->setMinimumWidth(180);
    cbAllScripts->installEventFilter(this);
    header->addWidget(cbAllScripts);
    header->addWidget(new QLabel(QStringLiteral("Type:"), paHeader));
    cbStat = new QComboBox(paHeader);
    cbStat->setObjectName(QStringLiteral("cbStat"));
    cbStat->setEditable(true);
    header->addWidget(cbStat);
    header->addWidget(new QLabel(QStringLiteral("Filter:"), paHeader));
    edFilter = new QLineEdit(paHeader);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    header->addWidget(edFilter);
    header->addWidget(new QLabel(QStringLiteral("Filt./Error:"), paHeader));
    edNapaka = new QLineEdit(paHeader);
    edNapaka->setObjectName(QStringLiteral("edNapaka"));
    header->addWidget(edNapaka);
    spFltScript = new QToolButton(paHeader);
    spFltScript->setObjectName(QStringLiteral("spFltScript"));
    spFltScript->setText(QStringLiteral("Refresh"));
    header->addWidget(spFltScript);
    outer->addWidget(paHeader);

    pcScript = new QStackedWidget(central);
    pcScript->setObjectName(QStringLiteral("pcScript"));
    outer->addWidget(pcScript, 1);
    setCentralWidget(central);
    auto page = [&](QWidget *&p, const char *name) {
        p = new QWidget(pcScript);
        p->setObjectName(QString::fromLatin1(name));
        pcScript->addWidget(p);
    };
    page(tabEmpty, "tabEmpty");
    page(tabOpenFile, "tabOpenFile");
    page(tabExec, "tabExec");
    page(TabDeleteMore, "TabDeleteMore");
    page(TabSearch, "TabSearch");
    page(tabStat, "tabStat");
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto memo = [&](QPlainTextEdit *&m, QWidget *parent, const char *name) {
        m = new QPlainTextEdit(parent);
        m->setObjectName(QString::fromLatin1(name));
        m->setFont(fixed);
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
    };
    auto button = [&](QPushButton *&b, QWidget *parent, const char *name, const char *text) {
        b = new QPushButton(QString::fromUtf8(text), parent);
        b->setObjectName(QString::fromLatin1(name));
    };
    auto edit = [&](QLineEdit *&e, QWidget *parent, const char *name) {
        e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
    };

    // open-file page
    {
        auto *l = new QVBoxLayout(tabOpenFile);
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Script:"), tabOpenFile));
        edit(edSkripta, tabOpenFile, "edSkripta");
        row->addWidget(edSkripta);
        row->addWidget(new QLabel(QStringLiteral("Dir:"), tabOpenFile));
        edit(edDir, tabOpenFile, "edDir");
        // No handler is connected yet, so this does not reach currentScriptDir; the constructor
        // then replaces the text with the stored folder.
        edDir->setText(QStringLiteral("C:\\SQL\\TRIG"));
        row->addWidget(edDir, 1);
        button(btOpenFile, tabOpenFile, "btOpenFile", ".");
        row->addWidget(btOpenFile);
        button(btScriptPut, tabOpenFile, "btScriptPut", "&Put into Table");
        row->addWidget(btScriptPut);
        button(btSaveScript, tabOpenFile, "btSaveScript", "&Save Script");
        row->addWidget(btSaveScript);
        l->addLayout(row);
        memo(meVse, tabOpenFile, "meVse");
        l->addWidget(meVse, 1);
        btScriptPut->setEnabled(false);
        btSaveScript->setEnabled(false);
    }
    // execution page
    {
        auto *l = new QHBoxLayout(tabExec);
        auto *left = new QVBoxLayout;
        dbgSkripte = new QTableView(tabExec);
        dbgSkripte->setObjectName(QStringLiteral("dbgSkripte"));
        dbgSkripte->setSelectionBehavior(QAbstractItemView::SelectRows);
        dbgSkripte->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Kept so that gridView can take the dataset away from the grid during a run and give it
        // back.
        dataSkripte = showInGrid(dbgSkripte, quSkripte.get());
        left->addWidget(dbgSkripte, 1);
        auto tool = [&](QToolButton *&b, const char *name, const char *text) {
            b = new QToolButton(tabExec);
            b->setObjectName(QString::fromLatin1(name));
            b->setText(QString::fromUtf8(text));
            b->setToolTip(b->text());
        };
        auto *buttons = new QGridLayout;
        tool(spExecOne, "spExecOne", "Execute Current Script");
        tool(spExecAllScript, "spExecAllScript", "Execute All");
        tool(spDelete, "spDelete", "Set status to deleted (on current script)");
        tool(spDeleteAll, "spDeleteAll", "Delete choosen scripts(permanet)");
        tool(sbNeizvedeno, "sbNeizvedeno", "Set status \"NOT EXECUTED\" on choosen scripts");
        buttons->addWidget(spExecOne, 0, 0);
        buttons->addWidget(spExecAllScript, 0, 1);
        buttons->addWidget(spDelete, 1, 0);
        buttons->addWidget(spDeleteAll, 1, 1);
        buttons->addWidget(sbNeizvedeno, 1, 2);
        cbStopOnError = new QCheckBox(QStringLiteral("Break on error"), tabExec);
        cbStopOnError->setObjectName(QStringLiteral("cbStopOnError"));
        cbStopOnError->setChecked(true);
        cbThread = new QCheckBox(QStringLiteral("Thread"), tabExec);
        cbThread->setObjectName(QStringLiteral("cbThread"));
        cbMess = new QCheckBox(QStringLiteral("Mess"), tabExec);
        cbMess->setObjectName(QStringLiteral("cbMess"));
        cbMess->setChecked(true);
        buttons->addWidget(cbStopOnError, 2, 0);
        buttons->addWidget(cbThread, 2, 1);
        buttons->addWidget(cbMess, 2, 2);
        button(btStop, tabExec, "btStop", "&Stop");
        button(btCommit, tabExec, "btCommit", "&Commit");
        button(btRollback, tabExec, "btRollback", "&Rollback");
        // Stop is enabled only by spExecAllScriptClick, Commit and Rollback only by spDeleteClick.
        for (QPushButton *b : {btStop, btCommit, btRollback})
            b->setEnabled(false);
        buttons->addWidget(btStop, 3, 0);
        buttons->addWidget(btCommit, 3, 1);
        buttons->addWidget(btRollback, 3, 2);
        cbShowType = new QComboBox(tabExec);
        cbShowType->setObjectName(QStringLiteral("cbShowType"));
        cbShowType->setEditable(true);
        buttons->addWidget(new QLabel(QStringLiteral("Type:"), tabExec), 4, 0);
        buttons->addWidget(cbShowType, 4, 1, 1, 2);
        left->addLayout(buttons);
        paStat = new QWidget(tabExec);
        paStat->setObjectName(QStringLiteral("paStat"));
        auto *stat = new QGridLayout(paStat);
        auto statLabel = [&](QLabel *&value, const char *name, const char *title, int row) {
            stat->addWidget(new QLabel(QString::fromLatin1(title), paStat), row, 0);
            value = new QLabel(paStat);
            value->setObjectName(QString::fromLatin1(name));
            stat->addWidget(value, row, 1);
        };
        statLabel(laCurrent, "laCurrent", "Current :", 0);
        statLabel(laToExecute, "laToExecute", "To execute:", 1);
        statLabel(laScriptNumber, "laScriptNumber", "Script number:", 2);
        statLabel(laErrors, "laErrors", "Errors:", 3);
        // Hidden means that the grid is shown. writeBack reads this state to tell whether the
        // row's text is on the screen.
        paStat->hide();
        left->addWidget(paStat);
        l->addLayout(left, 1);
        auto *right = new QVBoxLayout;
        memo(meTekocaSkripta, tabExec, "meTekocaSkripta");
        meTekocaSkripta->setReadOnly(true);
        meTekocaSkripta->hide();
        memo(meLong, tabExec, "meLong");
        meLong->installEventFilter(this);
        memo(meErr, tabExec, "meErr");
        meErr->setReadOnly(true);
        meErr->setMaximumHeight(120);
        right->addWidget(meTekocaSkripta, 1);
        right->addWidget(meLong, 1);
        right->addWidget(meErr);
        l->addLayout(right, 2);
    }
    // deletion page
    {
        auto *l = new QVBoxLayout(TabDeleteMore);
        lbSkripte = new QListWidget(TabDeleteMore);
        lbSkripte->setObjectName(QStringLiteral("lbSkripte"));
        lbSkripte->setSelectionMode(QAbstractItemView::MultiSelection);
        l->addWidget(lbSkripte, 1);
        button(btDelete, TabDeleteMore, "btDelete", "DELETE CHOSEN SCRIPTS");
        l->addWidget(btDelete);
    }
    // search page
    {
        auto *l = new QVBoxLayout(TabSearch);
        auto *top = new QHBoxLayout;
        dbgSearch = new QTableView(TabSearch);
        dbgSearch->setObjectName(QStringLiteral("dbgSearch"));
        dbgSearch->setSelectionBehavior(QAbstractItemView::SelectRows);
        dataFind = showInGrid(dbgSearch, quFind.get());
        top->addWidget(dbgSearch, 2);
        auto *memos = new QVBoxLayout;
        memo(meFindCont, TabSearch, "meFindCont");
        memo(meFindErr, TabSearch, "meFindErr");
        meFindCont->setReadOnly(true);
        meFindErr->setReadOnly(true);
        memos->addWidget(meFindCont, 2);
        memos->addWidget(meFindErr, 1);
        top->addLayout(memos, 1);
        l->addLayout(top, 1);
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Script filter:"), TabSearch));
        edit(edFindScript, TabSearch, "edFindScript");
        row->addWidget(edFindScript);
        row->addWidget(new QLabel(QStringLiteral("Text filter:"), TabSearch));
        edit(edFindFlt, TabSearch, "edFindFlt");
        row->addWidget(edFindFlt);
        row->addWidget(new QLabel(QStringLiteral("Filt./Error:"), TabSearch));
        edit(edFindErr, TabSearch, "edFindErr");
        row->addWidget(edFindErr);
        row->addWidget(new QLabel(QStringLiteral("Type:"), TabSearch));
        cbFIndStat = new QComboBox(TabSearch);
        cbFIndStat->setObjectName(QStringLiteral("cbFIndStat"));
        row->addWidget(cbFIndStat);
        button(btFind, TabSearch, "btFind", "&Refresh");
        row->addWidget(btFind);
        l->addLayout(row);
    }
    // statistics page
    {
        auto *l = new QVBoxLayout(tabStat);
        // Row 0 holds the headings as plain cells and row 1 the first script, so the grid never
        // has fewer than two rows.
        sgStat = new QTableWidget(2, kStatColumns, tabStat);
        sgStat->setObjectName(QStringLiteral("sgStat"));
        sgStat->setEditTriggers(QAbstractItemView::NoEditTriggers);
        l->addWidget(sgStat, 1);
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Script filter :"), tabStat));
        edit(edStatScript, tabStat, "edStatScript");
        row->addWidget(edStatScript);
        cbN = new QCheckBox(QStringLiteral("Scripts with Not Executed"), tabStat);
        cbN->setObjectName(QStringLiteral("cbN"));
        cbE = new QCheckBox(QStringLiteral("Script with Errors"), tabStat);
        cbE->setObjectName(QStringLiteral("cbE"));
        cbD = new QCheckBox(QStringLiteral("Script with Deleted"), tabStat);
        cbD->setObjectName(QStringLiteral("cbD"));
        row->addWidget(cbN);
        row->addWidget(cbE);
        row->addWidget(cbD);
        button(btStatRefresh, tabStat, "btStatRefresh", "&Refresh");
        button(btShowScript, tabStat, "btShowScript", "&Show Script");
        row->addWidget(btStatRefresh);
        row->addWidget(btShowScript);
        l->addLayout(row);
    }

    // Closes an automatic form one second after its run; runAutomaticSequence starts it and
    // closeEvent stops it.
    tiClose = new QTimer(this);
    tiClose->setObjectName(QStringLiteral("tiClose"));
    tiClose->setInterval(1000);
    tiClose->setSingleShot(true);
    connect(tiClose, &QTimer::timeout, this, &QWidget::close);

    connect(tbOpenF, &QToolButton::clicked, this, [this] {
        paHeader->show();
        showPage(tabOpenFile);
    });
    connect(tbExecute, &QToolButton::clicked, this, [this] {
        paHeader->show();
        showPage(tabExec);
        btRefreshClick();
        // An empty list would otherwise look like a script with nothing left to run.
        if (m_main.currentScript.isEmpty())
            showMessage(nizNoScript);
    });
    connect(tbSearch, &QToolButton::clicked, this, &TfmScript::tbSearchClick);
    connect(tbStat, &QToolButton::clicked, this, &TfmScript::tbStatClick);
    connect(tbLargeRB, &QToolButton::clicked, this, &TfmScript::tbLargeRBClick);
    connect(tbErrors, &QToolButton::clicked, this, [this] { TfmErrors::open(m_main); });
    connect(tbDeleteMore, &QToolButton::clicked, this, &TfmScript::tbDeleteMoreClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    connect(edSkripta, &QLineEdit::editingFinished, this, [this] { m_main.currentScript = edSkripta->text(); });
    // textEdited is sent for typing only, so the setText inside does not come back here.
    connect(edSkripta, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t != t.toUpper())
            edSkripta->setText(t.toUpper());
    });
    // textChanged is sent for setText too. For "c:\sql" the handler writes "C:\SQL", and that
    // change calls it a second time; now the text equals its capitals and is stored. The return
    // keeps the outer call from storing the lower-case folder after it.
    connect(edDir, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (t != t.toUpper()) {
            edDir->setText(t.toUpper());
            return;
        }
        m_main.currentScriptDir = t;
    });
    // Loading a file fires this too, which is why btOpenFileClick sets both buttons once more
    // afterwards. Put into Table needs a text that is not empty; Save is enabled by any change.
    connect(meVse, &QPlainTextEdit::textChanged, this, [this] {
        btSaveScript->setEnabled(true);
        if (meVse->document()->blockCount() > 0 && !meVse->toPlainText().isEmpty())
            btScriptPut->setEnabled(true);
    });
    connect(btOpenFile, &QPushButton::clicked, this, &TfmScript::btOpenFileClick);
    connect(btScriptPut, &QPushButton::clicked, this, &TfmScript::btScriptPutClick);
    connect(btSaveScript, &QPushButton::clicked, this, &TfmScript::btSaveScriptClick);
    // activated comes only from a choice of the user, so filling the list in code starts no
    // refresh.
    connect(cbAllScripts, &QComboBox::activated, this, [this](int) { cbAllScriptsClick(); });
    connect(cbAllScripts, &QComboBox::editTextChanged, this,
            [this](const QString &t) { p_zadVnosFilterSkripta = t; });
    connect(cbShowType, &QComboBox::activated, this, [this](int) { cbShowTypeChange(); });
    connect(cbFIndStat, &QComboBox::activated, this, [this](int) { cbShowTypeChange(); });
    connect(spFltScript, &QToolButton::clicked, this, &TfmScript::spFltScriptClick);
    connect(spExecOne, &QToolButton::clicked, this, &TfmScript::spExecOneClick);
    connect(spExecAllScript, &QToolButton::clicked, this, &TfmScript::spExecAllScriptClick);
    connect(spDelete, &QToolButton::clicked, this, &TfmScript::spDeleteClick);
    connect(dbgSkripte, &QTableView::doubleClicked, this, [this] { spDeleteClick(); });
    connect(spDeleteAll, &QToolButton::clicked, this, &TfmScript::spDeleteAllClick);
    connect(sbNeizvedeno, &QToolButton::clicked, this, &TfmScript::sbNeizvedenoClick);
    connect(btStop, &QPushButton::clicked, this, &TfmScript::btStopClick);
    connect(btCommit, &QPushButton::clicked, this, &TfmScript::btCommitClick);
    connect(btRollback, &QPushButton::clicked, this, &TfmScript::btRollbackClick);
    connect(btDelete, &QPushButton::clicked, this, &TfmScript::btDeleteClick);
    connect(btFind, &QPushButton::clicked, this, &TfmScript::btFindClick);
    connect(dbgSearch, &QTableView::doubleClicked, this, [this] { dbgSearchDblClick(); });
    connect(btStatRefresh, &QPushButton::clicked, this, &TfmScript::btStatRefreshClick);
    connect(btShowScript, &QPushButton::clicked, this, &TfmScript::btShowScriptClick);
    connect(sgStat, &QTableWidget::cellDoubleClicked, this, [this] { btShowScriptClick(); });
    connect(quSkripte.get(), &ora::TOracleDataSet::currentChanged, this, [this] { showRowText(); });
    connect(quFind.get(), &ora::TOracleDataSet::currentChanged, this, &TfmScript::showFoundRow);
}

// The first letter of each entry is the value of SCRIPT_STAT, and callers cut it off with left(1).
// The positions matter too: spExecAllScriptClick takes the first entry for N, and
// btShowScriptClick takes entries 0, 2 and 3. nizAll must be set before the call, or the last
// entry has no word.
QStringList TfmScript::typeItems() const
{
    const bool slo = m_main.slovenian();
    return slo ? QStringList{QStringLiteral("N - NEIZVRŠENI"), QStringLiteral("X - IZVRŠENI"),
                             QStringLiteral("D - BRISANI"), QStringLiteral("E - NAPAKE"), QStringLiteral("A - ") + nizAll}
               : QStringList{QStringLiteral("N - NOT EXECUTED"), QStringLiteral("X - EXECUTED"),
                             QStringLiteral("D - DELETED"), QStringLiteral("E - ERRORS"), QStringLiteral("A - ") + nizAll};
}

// Fills the messages and captions in one of two languages. nizAll has to be set before typeItems
// is called below. The controls were built with English texts, so for English the method ends
// after the lists and headings; what follows replaces captions and tooltips with Slovenian ones.
void TfmScript::setScriptTexts()
{
    const bool slo = m_main.slovenian();
    const auto t = [slo](const char *en, const char *sl) { return QString::fromUtf8(slo ? sl : en); };
    nizOK = t("SCRIPTS EXECUTED OK", "USPEŠNO IZVEDENE SKRIPTE");
    nizNOK = t("SCRIPTS EXECUTED NOK", "NEUSPEŠNO IZVEDENE SKRIPTE");
    nizOneOK = t("SCRIPT EXECUTED OK", "USPEŠNO IZVEDENA SKRIPTA");
    nizOneNOK = t("SCRIPT EXECUTED NOK", "NEUSPEŠNO IZVEDENA SKRIPTA");
    nizMissingFile = t(" DOESN'T  EXISTS !", " NE OBSTAJA !");
    nizAll = t("ALL", "VSI");
    nizEnterScript = t("ENTER ACTIVE SCRIPT", "VNESI AKTIVNO SKRIPTO");
    nizNoScript = t("No script is loaded: open a script from a file or choose one in the list of scripts.",
                    "Skripta ni naložena: odpri skripto iz datoteke ali jo izberi v seznamu skript.");
    nizNotEmpty = t("SCRIPT IS NOT EMPTY :", "SKRIPTA NI PRAZNA :");
    nizRecords = t("RECORDS", "ZAPISOV");
    nizNoFile = t("No file defined!", "Definiraj datoteko!");
    nizErrAdding = t("ERROR ON ADDING SCRIPT   Number:", "NAPAKA PRI DODAJANJU SKRIPTE   Številka:");
    nizNotExecuted = t("CHANGE STATUS TO NOT EXECUTED?", "SPREMENI STATUS NA NEIZVRŠENO?");
    nizDeletePermanent = t("DELETE (PERMANENT)?", "BRISANJE (DOKONČNO)?");
    nizNoChosen = t("THERE ARE NO CHOOSEN SCRIPTS !", "NI IZBRANIH SKRIPT !");
    nizDeleteChosen = t("DELETE CHOOSEN SCRIPTS", "BRISANJE IZBRANIH SKRIPT");

    setWindowTitle(slo ? QStringLiteral("IZVAJANJE SKRIPT")
                       : QStringLiteral("EXECUTE SCRIPT  (") + m_main.connUser + u'@' + m_main.connServer + u')');
    const QStringList items = typeItems();
    cbShowType->clear();
    cbShowType->addItems(items);
    // A text without the letter prefix of the list entries, yet with the same first letter N.
    // cbAllScriptsClick compares with exactly this text to see that no type has been chosen yet.
    cbShowType->setEditText(QStringLiteral("NOT EXECUTED"));
    cbFIndStat->clear();
    cbFIndStat->addItems(items);
    cbFIndStat->setCurrentIndex(0);
    cbStat->clear();
    cbStat->addItems(items);
    cbStat->setEditText(QStringLiteral("ALL"));
    const QStringList headers = slo ? QStringList{"Skripta", "Uporabnik", "Datum", "OK", "Neizvedene", "Napake", "Brisane"}
                                    : QStringList{"Script", "User", "Date", "OK", "Not Executed", "Errors", "Deleted"};
    for (int c = 0; c < kStatColumns; ++c)
        sgStat->setItem(0, c, new QTableWidgetItem(headers[c]));
    sgStat->horizontalHeader()->hide();
    if (!slo)
        return;
    btStop->setText(m_main.nizStop);
    btCommit->setText(m_main.nizCommit);
    btRollback->setText(m_main.nizRollback);
    cbStopOnError->setText(QStringLiteral("Stop na nap."));
    cbThread->setText(QStringLiteral("ozadje"));
    cbMess->setText(QStringLiteral("Spor"));
    spFltScript->setText(QStringLiteral("Osveži"));
    btScriptPut->setText(QStringLiteral("Shrani v tabelo"));
    btSaveScript->setText(QStringLiteral("Shrani skripto"));
    tbOpenF->setToolTip(QStringLiteral("Odpri datoteko"));
    tbExecute->setToolTip(QStringLiteral("Izvedi"));
    tbLargeRB->setToolTip(QStringLiteral("Velik RB ONLINE"));
    tbErrors->setToolTip(QStringLiteral("Napake"));
    tbExit->setToolTip(QStringLiteral("Izhod"));
    cbAllScripts->setToolTip(QStringLiteral("Delete - brisanje izbrane skripte"));
    spExecOne->setToolTip(QStringLiteral("Izvedi trenutno skripto"));
    spExecAllScript->setToolTip(QStringLiteral("Izvedi vse skripte"));
    edFilter->setToolTip(QStringLiteral("Filter na skripte"));
    edNapaka->setToolTip(QStringLiteral("Filter na napake"));
    btDelete->setText(QStringLiteral("BRISANJE IZBRANIH SKRIPT"));
    spDelete->setToolTip(QStringLiteral("Postavi status brisan na trenutni skripti"));
    spDeleteAll->setToolTip(QStringLiteral("Postavi status brisan na vse izbranih skriptah"));
    sbNeizvedeno->setToolTip(QStringLiteral("Postavi status neizvedeno na vseh izbranih skriptah"));
    btStatRefresh->setText(QStringLiteral("&Osveži"));
    btShowScript->setText(QStringLiteral("Prikaži skripto"));
}

void TfmScript::showPage(QWidget *page)
{
    pcScript->setCurrentWidget(page);
}

// ---------------------------------------------------------------------------
// Loading and storing

bool TfmScript::loadScriptFile(const QString &path)
{
    // Replaces the text and the file name only after a full read; on failure both stay as they
    // were. currentFile is where btSaveScriptClick writes, so it must name the file whose text is
    // shown.
    bool ok = false;
    const QString text = readAnsiFile(path, &ok);
    if (!ok)
        return false;
    meVse->setPlainText(text);
    currentFile = path;
    return true;
}

// Tries the file made from folder and name first, such as C:\SQL\TRIG\A1.sql, and asks with a file
// dialog only when a part is empty or the file cannot be read. The dialog can appear in automatic
// mode as well. A cancelled dialog leaves Put into Table disabled and no file to save to.
void TfmScript::btOpenFileClick()
{
    btScriptPut->setEnabled(false);
    currentFile.clear();
    const QString dir = edDir->text(), name = edSkripta->text();
    bool loaded = false;
    if (!dir.isEmpty() && !name.isEmpty())
        loaded = loadScriptFile(cmdline::argumentPath(dir + u'\\' + name + QStringLiteral(".sql")));
    if (!loaded) {
        common::FileDialogRequest r;
        r.caption = QStringLiteral("Open");
        r.directory = cmdline::argumentPath(dir);
        r.filter = QStringLiteral("SQL (*.sql *.SQL)");
        r.defaultSuffix = QStringLiteral("sql");
        const QString path = common::askFileName(this, r);
        if (!path.isEmpty() && loadScriptFile(path)) {
            QString fileName, folder;
            TMainContext::FileDirName(path, fileName, folder);
            m_main.currentScriptDir = folder;
            // The later of the two separators ends the folder, and -1 from both means a bare name.
            // For C:\SQL\A1.SQL the result is 6, so left(6) gives C:\SQL and the name starts at
            // position 7.
            const int at = int(std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/')));
            if (at >= 0) {
                edDir->setText(path.left(at));
                edSkripta->setText(path.mid(at + 1).chopped(4).toUpper());
            } else {
                edSkripta->setText(path.toUpper());
            }
            m_main.currentScript = edSkripta->text();
            loaded = true;
        }
    }
    // Loading has fired textChanged and enabled both buttons. Put into Table now follows the
    // result of the load, and Save waits for the first edit.
    btScriptPut->setEnabled(loaded);
    btSaveScript->setEnabled(false);
}

void TfmScript::btSaveScriptClick()
{
    if (currentFile.isEmpty()) {
        showMessage(nizNoFile);
        return;
    }
    QString text = meVse->toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    QSaveFile f(currentFile);
    // QSaveFile writes to a temporary file and replaces the old one in commit, so a failure on the
    // way leaves the old script on disk.
    if (!f.open(QIODevice::WriteOnly) || f.write(platform::toAnsi(text + QStringLiteral("\r\n"))) < 0 || !f.commit()) {
        showMessage(currentFile + QStringLiteral(" : ") + f.errorString(), common::mtError);
        return;
    }
    showMessage(m_main.nizDone);
    btSaveScript->setEnabled(false);
}

// Counts the stored rows of a script; 0 means that the name is free. The variables are declared
// anew on each call, and upor only when the constructor put it into the statement. Server errors
// go to the caller, which must not take them for 0.
int TfmScript::countRows(const QString &script)
{
    quCount->DeleteVariables();
    quCount->DeclareVariable(QStringLiteral("skripta"), ora::otString);
    quCount->SetVariable(QStringLiteral("skripta"), script);
    if (m_main.currMoreInstall) {
        quCount->DeclareVariable(QStringLiteral("upor"), ora::otString);
        quCount->SetVariable(QStringLiteral("upor"), m_main.connUser.toUpper());
    }
    quCount->Execute();
    return quCount->Eof() ? 0 : int(quCount->FieldAsInteger(0));
}

// Stores the text under a name and opens it for execution. The name comes from edSkripta, or from
// currentScript if that is empty. A script that already has rows is refused, so a second put does
// not mix two texts under one name; automatic mode refuses without a message.
void TfmScript::btScriptPutClick()
{
    if (m_main.currentScript.isEmpty())
        m_main.currentScript = edSkripta->text();
    if (m_main.currentScript.isEmpty()) {
        showMessage(nizEnterScript);
        return;
    }
    const QString name = edSkripta->text().isEmpty() ? m_main.currentScript : edSkripta->text();
    int rows = 0;
    try {
        rows = countRows(name);
    } catch (const std::exception &e) {
        showMessage(messageOf(e), common::mtError);
        return;
    }
    if (rows > 0) {
        if (!p_auto)
            showMessage(nizNotEmpty + QString::number(rows) + u' ' + nizRecords);
        return;
    }
    // shraniVTabelo takes the name from edSkripta, so it must be there before the call.
    edSkripta->setText(name);
    shraniVTabelo();
    // fillScriptList puts the old text back into the box, hence the new name is set after it.
    // currentScript must be set before btRefreshClick, which lists that script.
    fillScriptList();
    cbAllScripts->setEditText(name);
    m_main.currentScript = name;
    paHeader->show();
    showPage(tabExec);
    btRefreshClick();
    m_main.ShraniLastVer(name);
    laLastVer->setText(m_main.GetLastVer());
}

// Cuts the text into blocks and inserts a row for each one that is to run. A block is first
// adapted to the installation, then either taken as a variable declaration or filled with the
// variables declared so far, then checked for an IF directive and for a file it names. store and
// range carry a directive over the following blocks. Each row is committed singly, so false after
// an error leaves the earlier rows in the table.
bool TfmScript::shraniVTabelo()
{
    p_stVar = 0;
    p_aImeVar.clear();
    p_aVredVar.clear();
    const QStringList blocks = scriptstore::cutBlocks(linesOf(meVse->toPlainText()));
    const QString name = edSkripta->text();
    bool store = true;
    int range = 0;
    int counter = 0;
    const bool audit = m_main.p_hostAudit != u"N";
    for (const QString &raw : blocks) {
        // A multi-installation run writes the installation's schemas.
        QString text = scriptstore::trimControl(m_main.currMoreInstall ? m_main.zamenjave(raw, QStringLiteral("SKRIPTA"))
                                                                       : raw);
        QString varName, varValue;
        if (scriptstore::parseDeclare(text, &varName, &varValue)) {
            // The limit is tested before the declaration is taken, so exactly kMaxVariables of
            // them are accepted. Declarations give no row and no counter.
            if (p_stVar >= kMaxVariables) {
                showMessage(QStringLiteral("TOO MANY VARIABLES (%1) IN BLOCK:\r\n").arg(kMaxVariables) + raw,
                            common::mtError);
                return false;
            }
            ++p_stVar;
            p_aImeVar << varName;
            p_aVredVar << varValue;
        } else {
            // Only variables declared above this block are replaced. No value means that the
            // insertions went over kMaxInsertedText, and the put ends here.
            const std::optional<QString> replaced = scriptstore::replaceVariables(text, p_aImeVar, p_aVredVar);
            if (!replaced) {
                showMessage(QStringLiteral("VARIABLES ADD OVER %1 CHARACTERS TO BLOCK:\r\n").arg(scriptstore::kMaxInsertedText) +
                                raw,
                            common::mtError);
                return false;
            }
            text = *replaced;
            scriptstore::TIfDirective d;
            // A directive sets store and range for its own statement and the blocks after it. With
            // a count of 2 and a false condition, this block sees range 2 and is left out, the
            // next sees 1 and is left out too, and the third sees 0, which sets store back to
            // true.
            if (scriptstore::parseIf(text, &d)) {
                bool condition = false;
                if (!d.query.isEmpty()) {
                    try {
                        quDyn->DeleteVariables();
                        quDyn->SetSQL(d.query);
                        quDyn->Execute();
                        // A query that runs without an error is enough, even if it returns no row.
                        // If it contains the word REZULTAT, in capitals or not, the first column
                        // of the first row decides: 3 is true, while 0, null or no row is false.
                        // An error is false as well.
                        condition = true;
                        if (d.query.toUpper().contains(QStringLiteral("REZULTAT")))
                            condition = !quDyn->Eof() && !quDyn->FieldIsNull(0) && quDyn->FieldAsInteger(0) != 0;
                        quDyn->Close();
                    } catch (const std::exception &) {
                        condition = false;
                    }
                    // Ends the transaction the query may have opened; a failure here does not
                    // change the condition.
                    try {
                        m_main.osOracle.Commit();
                    } catch (const std::exception &) {
                    }
                }
                // Negation applies to the final answer, so a negated query that fails counts as
                // true and its blocks are stored.
                store = d.negate ? !condition : condition;
                range = d.count;
                text = d.statement;
            }
            // Without a running directive each block may be stored. A directive with a count below
            // 1 thus has no effect on its own statement either.
            if (range < 1)
                store = true;
            const QString file = scriptstore::plsqlFile(text);
            if (audit && !file.isEmpty()) {
                // The file is rewritten whole or not at all.
                bool ok = false;
                const QString path = cmdline::argumentPath(file);
                const QString content = readAnsiFile(path, &ok);
                if (ok) {
                    QSaveFile out(path);
                    if (out.open(QIODevice::WriteOnly)) {
                        out.write(platform::toAnsi(TMainContext::f_venPodpicje(content)));
                        out.commit();
                    }
                }
            }
            // A remainder of five characters or fewer gets no row, one of six does. The counter
            // rises only for blocks that are stored, so the numbers run from 1 without gaps.
            if (store && text.size() > 5) {
                ++counter;
                try {
                    quInsEXS->DeleteVariables();
                    quInsEXS->DeclareVariable(QStringLiteral("script_name"), ora::otString);
                    quInsEXS->SetVariable(QStringLiteral("script_name"), name);
                    quInsEXS->DeclareVariable(QStringLiteral("script_counter"), ora::otInteger);
                    quInsEXS->SetVariable(QStringLiteral("script_counter"), counter);
                    quInsEXS->DeclareVariable(QStringLiteral("script_cont"), ora::otLong);
                    quInsEXS->SetVariable(QStringLiteral("script_cont"), text);
                    if (p_scriptDateOwner) {
                        quInsEXS->DeclareVariable(QStringLiteral("script_owner"), ora::otString);
                        quInsEXS->SetVariable(QStringLiteral("script_owner"), m_main.connUser.toUpper());
                    }
                    quInsEXS->Execute();
                    m_main.osOracle.Commit();
                } catch (const std::exception &e) {
                    // Removes what the failed insert left open; a second error here is dropped so
                    // that the first one is shown.
                    try {
                        m_main.osOracle.Rollback();
                    } catch (const std::exception &) {
                    }
                    showMessage(nizErrAdding + QString::number(counter) + QStringLiteral("\r\n") + raw +
                                    QStringLiteral("\r\n") + messageOf(e),
                                common::mtError);
                    return false;
                }
            }
        }
        // Each block uses up one of the count, declarations included.
        if (range > 0)
            --range;
    }
    return true;
}

// Returns the statement of the current row, or an empty text without a row. The key of the second
// read is name and counter, with the owner added where the table has that column. If that read
// fails or gives null, the text of the dataset is returned, and the caller gets no sign of it.
QString TfmScript::napolniSkriptoIzTabele()
{
    if (!quSkripte->Active() || quSkripte->IsEmpty())
        return {};
    QString text = quSkripte->FieldByName(QStringLiteral("SCRIPT_CONT")).AsString();
    if (text.size() < kReadBackFrom)
        return text;
    // A long text is read again by itself through a block, whole (the out
    // variable is a LONG, not a string of 30,000 characters).
    try {
        quTmp->DeleteVariables();
        quTmp->SetSQL(QStringLiteral("declare\n  cursor c is select script_cont from TAVO_UTIL.TAVO_EXS\n"
                                     "    where script_name=:skripta and script_counter=:stevec") +
                      (p_scriptDateOwner ? QStringLiteral(" and script_owner=:lastnik") : QString()) +
                      QStringLiteral(";\nbegin\n  open c;\n  fetch c into :vred;\n  close c;\nend;"));
        quTmp->DeclareVariable(QStringLiteral("vred"), ora::otLong);
        quTmp->DeclareVariable(QStringLiteral("skripta"), ora::otString);
        quTmp->SetVariable(QStringLiteral("skripta"), quSkripte->FieldByName(QStringLiteral("SCRIPT_NAME")).AsString());
        quTmp->DeclareVariable(QStringLiteral("stevec"), ora::otInteger);
        quTmp->SetVariable(QStringLiteral("stevec"), quSkripte->FieldByName(QStringLiteral("SCRIPT_COUNTER")).AsInteger());
        if (p_scriptDateOwner) {
            quTmp->DeclareVariable(QStringLiteral("lastnik"), ora::otString);
            quTmp->SetVariable(QStringLiteral("lastnik"), quSkripte->FieldByName(QStringLiteral("SCRIPT_OWNER")).AsString());
        }
        quTmp->Execute();
        if (!quTmp->VariableIsNull(QStringLiteral("vred")))
            text = quTmp->GetVariable(QStringLiteral("vred")).toString();
    } catch (const std::exception &) {
    }
    return text;
}

// Switches the foreign keys that point at the table's primary key. The return is empty when all
// went well or there was no key, else it holds the messages joined by line breaks. An error in
// reading the list itself is thrown, and ExecScript records it in the row.
QString TfmScript::enableDisable(bool enable, const QString &owner, const QString &table)
{
    QStringList failures;
    quAllFK->DeleteVariables();
    quAllFK->DeclareVariable(QStringLiteral("owner"), ora::otString);
    quAllFK->SetVariable(QStringLiteral("owner"), owner);
    quAllFK->DeclareVariable(QStringLiteral("tabela"), ora::otString);
    quAllFK->SetVariable(QStringLiteral("tabela"), table);
    QList<std::array<QString, 3>> keys;
    // The list is read to its end and closed before the first ALTER, which as DDL commits in
    // Oracle and changes the constraints this query reads.
    quAllFK->Execute();
    for (; !quAllFK->Eof(); quAllFK->Next())
        keys.append({quAllFK->FieldAsString(0), quAllFK->FieldAsString(1), quAllFK->FieldAsString(2)});
    quAllFK->Close();
    for (const auto &k : std::as_const(keys)) {
        const QString statement = QStringLiteral("alter table ") + sqlName(k[0]) + u'.' + sqlName(k[1]) + u' ' +
                                  (enable ? QStringLiteral("ENABLE") : QStringLiteral("DISABLE")) +
                                  QStringLiteral(" constraint ") + sqlName(k[2]) + u' ';
        try {
            quDyn->DeleteVariables();
            quDyn->SetSQL(statement);
            quDyn->Execute();
        } catch (const std::exception &e) {
            // Every key is still tried; the failures are the row's outcome.
            failures << messageOf(e);
        }
    }
    return failures.join(QStringLiteral("\r\n"));
}

// ---------------------------------------------------------------------------
// Listing

QString TfmScript::filterText() const
{
    // A text of blanks only counts as no filter and becomes A. The blanks are cut only for this
    // test: "AB " is passed on with its blank.
    QString f = edFilter->text();
    while (!f.isEmpty() && f.back().isSpace())
        f.chop(1);
    return f.isEmpty() ? QStringLiteral("A") : edFilter->text();
}

QString TfmScript::errorFilterText() const
{
    // Capitals match the upper(script_err) in quSkripte and quFltScripts. An entry of just A
    // equals no filter.
    return edNapaka->text().isEmpty() ? QStringLiteral("A") : edNapaka->text().toUpper();
}

// Rebuilds the list and keeps the typed text. Signals are blocked because clear and setEditText
// would fire editTextChanged and overwrite p_zadVnosFilterSkripta, which deleteKeyInScriptList
// needs. Clearing currentFile means that the editor's text has no file to go back to until one is
// loaded again.
void TfmScript::fillScriptList()
{
    currentFile.clear();
    const QString text = cbAllScripts->currentText();
    cbAllScripts->blockSignals(true);
    cbAllScripts->clear();
    try {
        quAllScripts->DeleteVariables();
        if (p_owner) {
            quAllScripts->DeclareVariable(QStringLiteral("upor"), ora::otString);
            quAllScripts->SetVariable(QStringLiteral("upor"), m_main.connUser.toUpper());
        }
        quAllScripts->Execute();
        for (; !quAllScripts->Eof(); quAllScripts->Next())
            cbAllScripts->addItem(quAllScripts->FieldAsString(0));
        quAllScripts->Close();
    } catch (const std::exception &e) {
        showMessage(messageOf(e), common::mtError);
    }
    cbAllScripts->setCurrentIndex(-1);
    cbAllScripts->setEditText(text);
    cbAllScripts->blockSignals(false);
}

// Lists the rows of currentScript for the chosen type and filters. Without a script the dataset
// stays closed, and showRowText empties the memos. The type is cut to its first letter: "X -
// EXECUTED" gives X, "NOT EXECUTED" gives N and an empty box gives A.
void TfmScript::btRefreshClick()
{
    quSkripte->Close();
    if (!m_main.currentScript.isEmpty()) {
        QString stat = cbShowType->currentText().left(1).toUpper();
        if (stat.isEmpty())
            stat = QStringLiteral("A");
        auto bind = [this](const QString &n, const QString &v) {
            quSkripte->DeclareVariable(n, ora::otString);
            quSkripte->SetVariable(n, v);
        };
        if (p_owner)
            bind(QStringLiteral("lastnik"), m_main.connUser.toUpper());
        bind(QStringLiteral("SKRIPTA"), m_main.currentScript);
        bind(QStringLiteral("stat"), stat);
        bind(QStringLiteral("napaka"), errorFilterText());
        bind(QStringLiteral("filter"), filterText());
        try {
            quSkripte->Open();
            for (int i = 0; i < quSkripte->FieldCount(); ++i) {
                ora::TField &f = quSkripte->Fields(i);
                const QString n = f.FieldName();
                f.SetVisible(n == u"SCRIPT_COUNTER" || n == u"SCRIPT_STAT");
                if (n == u"SCRIPT_COUNTER")
                    f.SetDisplayLabel(QStringLiteral("COUNTER"));
                else if (n == u"SCRIPT_STAT")
                    f.SetDisplayLabel(QStringLiteral("Stat"));
            }
        } catch (const std::exception &e) {
            showMessage(messageOf(e), common::mtError);
        }
    }
    // The same row may have a new text after the reopening, so the key of the last row is
    // discarded.
    zadnjaSkripta = QStringLiteral("\x01");
    showRowText();
}

// Shows text and error of the current row. The error is written each time, since a run changes it
// on the same row, while the text is loaded only when name and counter differ from the last row,
// which saves the second read of long texts. Without a row both memos are emptied.
void TfmScript::showRowText()
{
    // While a run shows its panel the grid's memos are hidden, and gridView
    // fills them again when they come back: laying out each row's text in
    // them would only slow the run down.
    if (meLong->isHidden())
        return;
    if (!quSkripte->Active() || quSkripte->IsEmpty()) {
        meLong->clear();
        meErr->clear();
        zadnjaSkripta = QStringLiteral("\x01");
        return;
    }
    const QString key = quSkripte->FieldByName(QStringLiteral("SCRIPT_NAME")).AsString() + u'#' +
                        quSkripte->FieldByName(QStringLiteral("SCRIPT_COUNTER")).AsString();
    meErr->setPlainText(quSkripte->FieldByName(QStringLiteral("SCRIPT_ERR")).AsString());
    if (key == zadnjaSkripta)
        return;
    zadnjaSkripta = key;
    meLong->setPlainText(napolniSkriptoIzTabele());
    // Taken from the editor and not from the table, because the editor may change line breaks;
    // otherwise meLongLeft would find a difference nobody made.
    tekocaScr = meLong->toPlainText();
}

QString TfmScript::currentStatus() const
{
    if (!quSkripte->Active() || quSkripte->IsEmpty())
        return {};
    return quSkripte->FieldByName(QStringLiteral("SCRIPT_STAT")).AsString();
}

// Makes the chosen name the current script. On the open-file page nothing is listed; from any
// other page it goes to the execution page and lists the script.
void TfmScript::cbAllScriptsClick()
{
    const QString text = cbAllScripts->currentText();
    if (text != text.toUpper())
        cbAllScripts->setEditText(text.toUpper());
    m_main.currentScript = cbAllScripts->currentText();
    if (pcScript->currentWidget() != tabOpenFile) {
        // Only the start text is replaced. A type the user picked, such as "N - NOT EXECUTED",
        // differs from it and stays.
        if (cbShowType->currentText() == u"NOT EXECUTED")
            cbShowType->setEditText(QStringLiteral("A - ") + nizAll);
        paHeader->show();
        showPage(tabExec);
        btRefreshClick();
    }
    showRowText();
}

void TfmScript::cbShowTypeChange()
{
    cbShowType->setEditText(cbShowType->currentText().toUpper());
    gridView(true);
    btStop->setEnabled(false);
    btRefreshClick();
}

// Narrows the list of scripts by the header's filters and opens the first hit. The typed name is a
// prefix: "AB" becomes "AB%", and an empty box becomes "%", which matches each name. With no hit
// the name becomes empty, and so does the grid. After an error the old list stays.
void TfmScript::spFltScriptClick()
{
    currentFile.clear();
    QStringList names;
    try {
        quFltScripts->DeleteVariables();
        auto bind = [this](const QString &n, const QString &v) {
            quFltScripts->DeclareVariable(n, ora::otString);
            quFltScripts->SetVariable(n, v);
        };
        bind(QStringLiteral("lastnik"), p_owner ? m_main.connUser.toUpper() : QStringLiteral("*"));
        bind(QStringLiteral("SKRIPTA"), cbAllScripts->currentText() + u'%');
        QString stat = cbStat->currentText().left(1).toUpper();
        bind(QStringLiteral("stat"), stat.isEmpty() ? QStringLiteral("A") : stat);
        bind(QStringLiteral("napaka"), errorFilterText());
        bind(QStringLiteral("filter"), filterText());
        quFltScripts->Execute();
        for (; !quFltScripts->Eof(); quFltScripts->Next())
            names << quFltScripts->FieldAsString(0);
        quFltScripts->Close();
    } catch (const std::exception &e) {
        showMessage(messageOf(e), common::mtError);
        return;
    }
    cbAllScripts->blockSignals(true);
    cbAllScripts->clear();
    cbAllScripts->addItems(names);
    cbAllScripts->setCurrentIndex(-1);
    cbAllScripts->setEditText(names.value(0));
    cbAllScripts->blockSignals(false);
    // Has to come before cbAllScriptsClick, which lists by cbShowType.
    if (!cbStat->currentText().isEmpty())
        cbShowType->setEditText(cbStat->currentText());
    cbAllScriptsClick();
}

// ---------------------------------------------------------------------------
// Execution

void TfmScript::gridView(bool on)
{
    // Switches between the grid with its memos and the panel of a run. Off, the grid loses its
    // dataset, so walking through the rows does not repaint it. On, the dataset is given back
    // first, then the controls are shown.
    if (on && dataSkripte->DataSet() != quSkripte.get())
        dataSkripte->SetDataSet(quSkripte.get());
    else if (!on)
        dataSkripte->SetDataSet(nullptr);
    dbgSkripte->setVisible(on);
    meLong->setVisible(on);
    meErr->setVisible(on);
    paStat->setVisible(!on);
    meTekocaSkripta->setVisible(!on);
    if (on) {
        // showRowText did nothing while meLong was hidden, so it is forced to load now; this must
        // follow setVisible.
        zadnjaSkripta = QStringLiteral("\x01");
        showRowText();
        // Override cursors stack, so one call might not be enough.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        btStop->setEnabled(false);
    }
}

// Locks the controls that could move or change the current row, because ExecScript writes the
// outcome to the row that is current after the wait.
void TfmScript::setRowControls(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{dbgSkripte, spExecOne, spExecAllScript, cbShowType, spDelete,
                                                      spDeleteAll, sbNeizvedeno, cbAllScripts})
        w->setEnabled(on);
}

// Stores status and error in the current row. The commit covers the statement just run as well,
// since both use one session, so changes it left uncommitted become permanent together with its
// status. Errors are passed on after the lock mode is restored.
void TfmScript::writeBack(const QString &status, const QString &error)
{
    // The row was read by this run a moment ago: its update takes the lock
    // (a person's edits lock the row when they begin).
    const ora::TLockingMode mode = quSkripte->LockingMode();
    quSkripte->SetLockingMode(ora::lmLockDelayed);
    try {
        quSkripte->Edit();
        quSkripte->FieldByName(QStringLiteral("SCRIPT_STAT")).SetAsString(status);
        quSkripte->FieldByName(QStringLiteral("SCRIPT_ERR")).SetAsString(error.left(kErrorColumn));
        quSkripte->Post();
    } catch (...) {
        quSkripte->SetLockingMode(mode);
        throw;
    }
    quSkripte->SetLockingMode(mode);
    m_main.osOracle.Commit();
    // While a run shows its own panel the row's text is not on screen.
    if (paStat->isHidden())
        showRowText();
}

// Reports by *ok and by the text, which is never empty on failure; the caller searches it for ORA
// codes.
QString TfmScript::runStatement(const QString &text, bool *ok)
{
    try {
        quDyn->DeleteVariables();
        quDyn->SetSQL(text);
        quDyn->Execute();
        *ok = true;
        return {};
    } catch (const std::exception &e) {
        *ok = false;
        const QString m = messageOf(e);
        return m.isEmpty() ? QStringLiteral("ERROR") : m;
    }
}

// Runs the current row in one of three ways: as a constraint directive, as the content of a file
// it names, or as it stands. True means that the run may count the row as done, which includes a
// missing row and a failure that DopustnaNapaka allows. Errors of writeBack are thrown to the
// caller. The row must stay current until writeBack has run.
bool TfmScript::ExecScript()
{
    if (!quSkripte->Active() || quSkripte->IsEmpty() ||
        quSkripte->FieldByName(QStringLiteral("SCRIPT_NAME")).AsString().isEmpty())
        return true;
    const QString text = napolniSkriptoIzTabele();
    // A success in the thread stores this text; the direct branch overwrites it and stores an
    // empty one.
    QString error = QStringLiteral("NO ERRORS");
    QString status;
    bool result = false;

    scriptstore::TConstraintDirective cd;
    if (scriptstore::parseConstraintDirective(text, m_main.connUser, &cd)) {
        QString failures;
        try {
            failures = enableDisable(cd.enable, cd.owner, cd.table);
        } catch (const std::exception &e) {
            failures = messageOf(e);
        }
        // A key that could not be switched is a failed row, not a success.
        writeBack(failures.isEmpty() ? QStringLiteral("X") : QStringLiteral("E"), failures);
        return failures.isEmpty();
    }
    const QString file = scriptstore::plsqlFile(text);
    QString statement = text;
    if (!file.isEmpty()) {
        bool read = false;
        const QString content = readAnsiFile(cmdline::argumentPath(file), &read);
        if (!read) {
            // Missing with or without the thread: the row fails, the run
            // goes on as for any failed row.
            writeBack(QStringLiteral("E"), file + u' ' + nizMissingFile);
            return false;
        }
        statement = scriptstore::f_pocistiNiz(content);
        if (m_main.currMoreInstall && !cbThread->isChecked())
            statement = m_main.zamenjave(statement, QStringLiteral("SKRIPTA"));
    }

    if (cbThread->isChecked()) {
        // While this is false, closeEvent refuses to close the form. It must be set before start,
        // as threadDone sets it back.
        threadNadaljuj = false;
        setRowControls(false);
        m_thread = new TExecSqlThread(this, statement);
        // m_wait is set before the thread starts, so threadDone has a loop to end. The queued call
        // is delivered only by a running event loop, hence not before exec.
        QEventLoop wait;
        m_wait = &wait;
        m_thread->start();
        // The window stays alive meanwhile; the hand-over ends the wait.
        if (!threadNadaljuj)
            wait.exec();
        // The loop is a local object; the pointer must not outlive it.
        m_wait = nullptr;
        delete m_thread;
        m_thread = nullptr;
        setRowControls(true);
        if (threadSQLErr.isEmpty()) {
            status = QStringLiteral("X");
            result = true;
        } else {
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
            error = threadSQLErr;
            status = QStringLiteral("E");
            // The allowance depends on the statement, not on the error. An allowed failure gets X
            // and counts as done, but its message is stored all the same.
            result = scriptstore::DopustnaNapaka(statement);
            if (result)
                status = QStringLiteral("X");
        }
    } else {
        // Two server errors are worth another try. ORA-04068, discarded package state, is repeated
        // once; ORA-01555, snapshot too old, four times. If ORA-01555 comes back each time, runs 1
        // to 4 continue and run 5 is taken as the failure. Both errors together allow six runs at
        // most.
        bool retried04068 = false;
        int retries01555 = 0;
        for (;;) {
            error.clear();
            bool ok = false;
            error = runStatement(statement, &ok);
            if (ok) {
                status = QStringLiteral("X");
                result = true;
                break;
            }
            if (error.contains(QStringLiteral("ORA-04068")) && !retried04068) {
                retried04068 = true;
                error.clear();
                continue;
            }
            if (error.contains(QStringLiteral("ORA-01555")) && retries01555 < 4) {
                ++retries01555;
                continue;
            }
            status = QStringLiteral("E");
            result = scriptstore::DopustnaNapaka(statement);
            if (result)
                status = QStringLiteral("X");
            break;
        }
    }
    writeBack(status, error);
    return result;
}

// Runs only the current row. An exception from ExecScript leaves ok false, so the user sees its
// message and then the general failure.
void TfmScript::spExecOneClick()
{
    bool ok = false;
    try {
        ok = ExecScript();
    } catch (const std::exception &e) {
        showMessage(messageOf(e), common::mtError);
    }
    showMessage(ok ? nizOneOK : nizOneNOK);
    btCommitClick();
}

// Runs the rows of the script that have status N, in counter order, and shows the progress in the
// panel. A row that was run leaves status N, so a later click continues with what is left; failed
// rows have E and are not tried again until their status is reset.
void TfmScript::spExecAllScriptClick()
{
    // Without a script nothing runs, and that is no success to report.
    if (cbAllScripts->currentText().isEmpty()) {
        showMessage(nizNoScript);
        return;
    }
    gridView(false);
    laCurrent->clear();
    laScriptNumber->clear();
    laErrors->clear();
    bool allOK = true;
    // Cleared here, because Stop leaves it set from the run before.
    konec = false;
    btStop->setEnabled(true);
    const QString script = cbAllScripts->currentText();
    try {
        quStevecUkazov->DeleteVariables();
        auto bind = [this](const QString &n, const QString &v) {
            quStevecUkazov->DeclareVariable(n, ora::otString);
            quStevecUkazov->SetVariable(n, v);
        };
        bind(QStringLiteral("SKRIPTA"), script);
        bind(QStringLiteral("stat"), QStringLiteral("N"));
        bind(QStringLiteral("napaka"), errorFilterText());
        bind(QStringLiteral("filter"), filterText());
        quStevecUkazov->Execute();
        laToExecute->setText(quStevecUkazov->Eof() ? QStringLiteral("0") : quStevecUkazov->FieldAsString(0));
        quStevecUkazov->Close();

        quSkripte->Close();
        if (p_owner) {
            quSkripte->DeclareVariable(QStringLiteral("lastnik"), ora::otString);
            quSkripte->SetVariable(QStringLiteral("lastnik"), m_main.connUser.toUpper());
        }
        quSkripte->DeclareVariable(QStringLiteral("SKRIPTA"), ora::otString);
        if (quSkripte->GetVariable(QStringLiteral("SKRIPTA")).toString().isEmpty())
            quSkripte->SetVariable(QStringLiteral("SKRIPTA"), script);
        // Filters bound by the last btRefreshClick stay in force. If there was none, both are set
        // to A, which lets every row pass.
        for (const char *n : {"napaka", "filter"})
            if (quSkripte->VariableIndex(QString::fromLatin1(n)) < 0) {
                quSkripte->DeclareVariable(QString::fromLatin1(n), ora::otString);
                quSkripte->SetVariable(QString::fromLatin1(n), QStringLiteral("A"));
            }
        quSkripte->DeclareVariable(QStringLiteral("stat"), ora::otString);
        quSkripte->SetVariable(QStringLiteral("stat"), QStringLiteral("N"));
        quSkripte->Open();
    } catch (const std::exception &e) {
        gridView(true);
        showMessage(messageOf(e), common::mtError);
        return;
    }
    // The dataset now holds status N only, and the box is made to say so; setEditText starts no
    // refresh.
    cbShowType->setEditText(typeItems().constFirst());
    quSkripte->First();
    int executed = 0, errors = 0;
    // konec is looked at between rows, so Stop lets the current statement finish.
    while (!konec && quSkripte->Active() && !quSkripte->Eof()) {
        const QString text = napolniSkriptoIzTabele();
        meTekocaSkripta->setPlainText(text);
        laCurrent->setText(QString::number(++executed));
        laScriptNumber->setText(quSkripte->FieldByName(QStringLiteral("SCRIPT_COUNTER")).AsString());
        // Shows the new numbers and delivers a click on Stop, which would otherwise wait until the
        // loop ends.
        QCoreApplication::processEvents();
        bool ok = false;
        try {
            ok = ExecScript();
        } catch (const std::exception &e) {
            showMessage(messageOf(e), common::mtError);
        }
        if (!ok) {
            allOK = false;
            laErrors->setText(QString::number(++errors));
            if (cbStopOnError->isChecked()) {
                konec = true;
                if (cbMess->isChecked())
                    common::IMessageDlg(m_main.nizError + QStringLiteral(":\r\n\r\n") + text, common::mtConfirmation,
                                        common::buttonSet(common::mbYes), 0);
            }
            gridView(true);
            if (cbStopOnError->isChecked()) {
                // Set after the error box, since FormActivate clears the flag when the window is
                // activated again. runAutomaticSequence then leaves the form open, and the main
                // context learns of the failure.
                p_napaka = true;
                m_main.pExecuteScriptNapaka = true;
                return;
            }
        }
        quSkripte->Next();
    }
    gridView(true);
    btCommitClick();
    m_main.pExecuteScriptNapaka = false;
    if (allOK) {
        if (!p_auto)
            showMessage(nizOK);
    } else {
        p_auto = false;
        showMessage(nizNOK);
    }
    edSkripta->clear();
}

void TfmScript::btStopClick()
{
    konec = true;
}

void TfmScript::btCommitClick()
{
    try {
        m_main.osOracle.Commit();
    } catch (const std::exception &e) {
        showMessage(messageOf(e), common::mtError);
    }
    btCommit->setEnabled(false);
    btRollback->setEnabled(false);
}

// Gives up an edit still open in the dataset. Rows already posted are not touched: the methods
// that post them commit at once.
void TfmScript::btRollbackClick()
{
    try {
        if (quSkripte->Active()) {
            if (quSkripte->State() == ora::dsEdit || quSkripte->State() == ora::dsInsert)
                quSkripte->Cancel();
        }
    } catch (const std::exception &) {
    }
    btCommit->setEnabled(false);
    btRollback->setEnabled(false);
}

// The menu action does the work and owns the state. The click has already toggled the button, so
// it is set again from the action, whose state may not have changed; without an action it is off.
void TfmScript::tbLargeRBClick()
{
    if (QAction *item = m_main.mmActivateLargeRB)
        item->trigger();
    tbLargeRB->setChecked(m_main.mmActivateLargeRB && m_main.mmActivateLargeRB->isChecked());
}

// ---------------------------------------------------------------------------
// Automatic mode

void TfmScript::FormActivate()
{
    // Reached on each activation and once more after the first show, so the steps here must bear
    // repetition; m_autoStarted keeps a later call from starting a second run.
    p_napaka = false;
    tbLargeRB->setChecked(m_main.mmActivateLargeRB && m_main.mmActivateLargeRB->isChecked());
    // Started once: a message box of the run activates the form again.
    if (p_auto && !m_autoStarted) {
        m_autoStarted = true;
        // Posted, so the event that led here is finished before the long run begins.
        QTimer::singleShot(0, this, &TfmScript::runAutomaticSequence);
    }
    showRowText();
}

// Loads, stores and runs the script if it has no rows yet; a script already in the table is not
// run again, and the form closes. After a run stopped by an error p_napaka is set, and the form
// stays open.
void TfmScript::runAutomaticSequence()
{
    int rows = 0;
    try {
        rows = countRows(edSkripta->text());
    } catch (const std::exception &e) {
        showMessage(messageOf(e), common::mtError);
        tiClose->start();
        return;
    }
    if (rows == 0) {
        btOpenFileClick();
        btScriptPutClick();
        if (p_auto) {
            paHeader->show();
            showPage(tabExec);
            spExecAllScriptClick();
        }
        if (!p_napaka)
            tiClose->start();
    } else {
        tiClose->start();
    }
}

// ---------------------------------------------------------------------------
// Maintenance

void TfmScript::spDeleteClick()
{
    // Toggles the mark: D becomes N, any other status becomes D. An executed row that is marked
    // and unmarked thus ends as N and will run again. The row itself is not removed.
    showRowText();
    if (!quSkripte->Active() || quSkripte->IsEmpty())
        return;
    const QString status = currentStatus() == u"D" ? QStringLiteral("N") : QStringLiteral("D");
    quSkripte->Edit();
    quSkripte->FieldByName(QStringLiteral("SCRIPT_STAT")).SetAsString(status);
    quSkripte->Post();
    m_main.osOracle.Commit();
    btCommit->setEnabled(true);
    btRollback->setEnabled(true);
}

// Resets the whole script and not just the rows listed: the statement looks at the name and, with
// p_owner, at the owner. Executed and deleted rows become N as well, and their errors are emptied.
void TfmScript::sbNeizvedenoClick()
{
    if (!askYesNo(nizNotExecuted))
        return;
    quDyn->DeleteVariables();
    // With several installations in the instance, only the user's own rows.
    quDyn->SetSQL(QStringLiteral("update TAVO_UTIL.TAVO_EXS set script_stat='N', script_err='' where script_name=:skripta") +
                  (p_owner ? QStringLiteral(" and script_owner=:upor") : QString()));
    quDyn->DeclareVariable(QStringLiteral("skripta"), ora::otString);
    quDyn->SetVariable(QStringLiteral("skripta"), cbAllScripts->currentText());
    if (p_owner) {
        quDyn->DeclareVariable(QStringLiteral("upor"), ora::otString);
        quDyn->SetVariable(QStringLiteral("upor"), m_main.connUser.toUpper());
    }
    try {
        quDyn->Execute();
    } catch (const std::exception &e) {
        showMessage(messageOf(e), common::mtError);
        return;
    }
    btRefreshClick();
}

// Saves the edited statement when the editor loses the focus or the form closes. tekocaScr is the
// text as it was on entry or on loading; if nothing differs, the row is not locked or written.
void TfmScript::meLongLeft()
{
    const QString text = meLong->toPlainText();
    if (text == tekocaScr || !quSkripte->Active() || quSkripte->IsEmpty())
        return;
    try {
        quSkripte->Edit();
        quSkripte->FieldByName(QStringLiteral("SCRIPT_CONT")).SetAsString(text);
        quSkripte->Post();
        m_main.osOracle.Commit();
        tekocaScr = text;
    } catch (const std::exception &e) {
        showMessage(messageOf(e), common::mtError);
    }
}

// Removes rows for good. For type A one statement deletes the script; for another type the rows
// listed are deleted one by one, so the error filter still limits them, while the text filter is
// cleared first. brezVprasanja skips the question for deleteKeyInScriptList.
void TfmScript::spDeleteAllClick()
{
    if (!brezVprasanja && !askYesNo(nizDeletePermanent))
        return;
    edFilter->clear();
    try {
        if (cbShowType->currentText().startsWith(u'A')) {
            quDyn->DeleteVariables();
            quDyn->SetSQL(QStringLiteral("delete from TAVO_UTIL.TAVO_EXS where script_name=:skripta") +
                          (p_owner ? QStringLiteral(" and script_owner=:upor") : QString()));
            quDyn->DeclareVariable(QStringLiteral("skripta"), ora::otString);
            quDyn->SetVariable(QStringLiteral("skripta"), m_main.currentScript);
            if (p_owner) {
                quDyn->DeclareVariable(QStringLiteral("upor"), ora::otString);
                quDyn->SetVariable(QStringLiteral("upor"), m_main.connUser.toUpper());
            }
            quDyn->Execute();
            btRefreshClick();
            m_main.osOracle.Commit();
            fillScriptList();
        } else {
            // Lists anew first, because the filter has just been cleared and the type box may have
            // been changed by hand.
            btRefreshClick();
            quSkripte->First();
            // No Next is needed: the loop ends once Delete has emptied the list.
            while (quSkripte->Active() && !quSkripte->IsEmpty())
                quSkripte->Delete();
            m_main.osOracle.Commit();
        }
    } catch (const std::exception &e) {
        showMessage(messageOf(e), common::mtError);
    }
    showRowText();
}

// Deletes the script chosen in the box without asking. The text in the box must match the current
// entry of the list exactly, so a half-typed name deletes nothing. Type A is set first to make
// spDeleteAllClick delete the whole script.
void TfmScript::deleteKeyInScriptList()
{
    brezVprasanja = true;
    cbShowType->setEditText(QStringLiteral("A - ") + nizAll);
    const int index = cbAllScripts->currentIndex();
    if (index >= 0 && cbAllScripts->itemText(index) == cbAllScripts->currentText()) {
        const QString name = cbAllScripts->itemText(index).toUpper();
        // Copied now, because setEditText fires editTextChanged, which overwrites the member.
        const QString typed = p_zadVnosFilterSkripta;
        m_main.currentScript = name;
        cbAllScripts->setEditText(name);
        spDeleteAllClick();
        cbAllScripts->setEditText(typed);
    } else {
        showMessage(QStringLiteral("NI IZBRANEGA"));
    }
    // Reset, or the delete button would no longer ask.
    brezVprasanja = false;
}

void TfmScript::tbDeleteMoreClick()
{
    paHeader->hide();
    showPage(TabDeleteMore);
    currentFile.clear();
    lbSkripte->clear();
    try {
        quAllScripts->DeleteVariables();
        if (p_owner) {
            quAllScripts->DeclareVariable(QStringLiteral("upor"), ora::otString);
            quAllScripts->SetVariable(QStringLiteral("upor"), m_main.connUser.toUpper());
        }
        quAllScripts->Execute();
        for (; !quAllScripts->Eof(); quAllScripts->Next())
            lbSkripte->addItem(quAllScripts->FieldAsString(0));
        quAllScripts->Close();
    } catch (const std::exception &e) {
        showMessage(messageOf(e), common::mtError);
    }
}

void TfmScript::btDeleteClick()
{
    QStringList names;
    // The names are copied first, as the list is rebuilt at the end.
    for (int i = 0; i < lbSkripte->count(); ++i)
        if (lbSkripte->item(i)->isSelected())
            names << lbSkripte->item(i)->text();
    if (names.isEmpty()) {
        showMessage(nizNoChosen);
        return;
    }
    if (!askYesNo(nizDeleteChosen + QStringLiteral(" : ") + QString::number(names.size()) + QStringLiteral(" ?")))
        return;
    try {
        for (const QString &name : std::as_const(names)) {
            // With several installations in the instance, only the user's
            // own rows, as the list shows them.
            quDyn->DeleteVariables();
            quDyn->SetSQL(QStringLiteral("delete from TAVO_UTIL.TAVO_EXS where script_name=:skripta") +
                          (p_owner ? QStringLiteral(" and script_owner=:upor") : QString()));
            quDyn->DeclareVariable(QStringLiteral("skripta"), ora::otString);
            quDyn->SetVariable(QStringLiteral("skripta"), name);
            if (p_owner) {
                quDyn->DeclareVariable(QStringLiteral("upor"), ora::otString);
                quDyn->SetVariable(QStringLiteral("upor"), m_main.connUser.toUpper());
            }
            quDyn->Execute();
            // One commit per script: after an error the scripts already deleted stay deleted, and
            // the rest of the names are not tried.
            m_main.osOracle.Commit();
        }
    } catch (const std::exception &e) {
        showMessage(messageOf(e), common::mtError);
    }
    tbDeleteMoreClick();
}

void TfmScript::tbSearchClick()
{
    showPage(TabSearch);
    paHeader->hide();
    if (!quFind->Active())
        btFindClick();
}

// Searches the scripts with A as the value for no filter. The script filter gets a % at the end,
// so an entry of A becomes "A%" and is not taken for no filter. The error filter is passed as
// typed, because quFind compares it with script_err without upper. After a failed Open
// showFoundRow empties the memos.
void TfmScript::btFindClick()
{
    quFind->Close();
    auto bind = [this](const QString &n, const QString &v) {
        quFind->DeclareVariable(n, ora::otString);
        quFind->SetVariable(n, v);
    };
    bind(QStringLiteral("napaka"), edFindErr->text().isEmpty() ? QStringLiteral("A") : edFindErr->text());
    QString f = edFindFlt->text();
    while (!f.isEmpty() && f.back().isSpace())
        f.chop(1);
    bind(QStringLiteral("filter"), f.isEmpty() ? QStringLiteral("A") : edFindFlt->text());
    bind(QStringLiteral("skripte"),
         edFindScript->text().isEmpty() ? QStringLiteral("A") : edFindScript->text() + u'%');
    QString stat = cbFIndStat->currentText().left(1);
    bind(QStringLiteral("stat"), stat.isEmpty() ? QStringLiteral("A") : stat);
    try {
        quFind->Open();
    } catch (const std::exception &e) {
        showMessage(messageOf(e), common::mtError);
    }
    showFoundRow();
}

// Opens the found row in the execution page. Name and counter together lead to the row; the type
// is set to all because the row may have any status, and the filters of the header still apply to
// the list.
void TfmScript::dbgSearchDblClick()
{
    if (!quFind->Active() || quFind->IsEmpty())
        return;
    const QString name = quFind->FieldByName(QStringLiteral("SCRIPT_NAME")).AsString();
    const qlonglong counter = quFind->FieldByName(QStringLiteral("SCRIPT_COUNTER")).AsInteger();
    paHeader->show();
    showPage(tabExec);
    // The found script is listed whole, then its row is found.
    cbAllScripts->setEditText(name);
    m_main.currentScript = name;
    cbShowType->setEditText(QStringLiteral("A - ") + nizAll);
    btRefreshClick();
    if (quSkripte->Active())
        quSkripte->Locate(QStringLiteral("SCRIPT_COUNTER"), counter);
    showRowText();
}

void TfmScript::showFoundRow()
{
    const bool row = quFind->Active() && !quFind->IsEmpty();
    meFindCont->setPlainText(row ? quFind->FieldByName(QStringLiteral("SCRIPT_CONT")).AsString() : QString());
    meFindErr->setPlainText(row ? quFind->FieldByName(QStringLiteral("SCRIPT_ERR")).AsString() : QString());
}

void TfmScript::tbStatClick()
{
    showPage(tabStat);
    paHeader->hide();
    const QTableWidgetItem *first = sgStat->item(1, 0);
    // An empty first data row means that nothing is loaded; a filled grid is kept as it is until
    // Refresh.
    if (!first || first->text().isEmpty())
        btStatRefreshClick();
}

// Turns the rows of quStat into grid lines: rows that follow each other with the same name share a
// line. r is the last line in use; row 0 is the heading, so r == 0 means none yet. A new name
// first lets finish judge the line before it, then takes the next line.
void TfmScript::btStatRefreshClick()
{
    sgStat->setRowCount(2);
    for (int c = 0; c < kStatColumns; ++c)
        sgStat->setItem(1, c, new QTableWidgetItem());
    QString previous = QStringLiteral("*******");
    int r = 0;
    const auto cell = [this](int row, int column) {
        const QTableWidgetItem *i = sgStat->item(row, column);
        return i ? i->text() : QString();
    };
    const auto finish = [&] {
        if (r == 0)
            return;
        const bool any = cbN->isChecked() || cbE->isChecked() || cbD->isChecked();
        if (!any)
            return;
        const bool stays = (cbN->isChecked() && !cell(r, 4).isEmpty()) || (cbE->isChecked() && !cell(r, 5).isEmpty()) ||
                           (cbD->isChecked() && !cell(r, 6).isEmpty());
        if (!stays)
            --r;
    };
    try {
        quStat->DeleteVariables();
        quStat->DeclareVariable(QStringLiteral("skripta"), ora::otString);
        quStat->SetVariable(QStringLiteral("skripta"),
                            edStatScript->text().isEmpty() ? QStringLiteral("A") : edStatScript->text() + u'%');
        if (p_owner) {
            quStat->DeclareVariable(QStringLiteral("upor"), ora::otString);
            quStat->SetVariable(QStringLiteral("upor"), m_main.connUser.toUpper());
        }
        quStat->Execute();
        for (; !quStat->Eof(); quStat->Next()) {
            const QString name = quStat->FieldAsString(QStringLiteral("SCRIPT_NAME"));
            const QString status = quStat->FieldAsString(QStringLiteral("SCRIPT_STAT"));
            // Only the four statuses have a column; another is skipped.
            const int column = status.size() == 1 ? int(QStringLiteral("__XNED").indexOf(status)) + 1 : 0;
            // The position in the string plus 1 gives the column: X is at 2 and goes to 3, N to 4,
            // E to 5 and D to 6. An unknown letter gives -1 + 1 = 0 and an underscore gives 1,
            // both below 3.
            if (column < 3)
                continue;
            if (name != previous) {
                finish();
                ++r;
                if (sgStat->rowCount() <= r)
                    sgStat->setRowCount(r + 1);
                // New cells also wipe what a dropped line left here.
                for (int c = 0; c < kStatColumns; ++c)
                    sgStat->setItem(r, c, new QTableWidgetItem());
                sgStat->item(r, 0)->setText(name);
                sgStat->item(r, 1)->setText(p_owner ? quStat->FieldAsString(QStringLiteral("SCRIPT_OWNER")) : QString());
                sgStat->item(r, 2)->setText(quStat->FieldIsNull(QStringLiteral("SCRIPT_DATE"))
                                                ? QString()
                                                : m_main.dateToText(quStat->FieldAsDate(QStringLiteral("SCRIPT_DATE"))));
                previous = name;
            }
            sgStat->item(r, column)->setText(quStat->FieldAsString(QStringLiteral("STEVEC")));
        }
        quStat->Close();
    } catch (const std::exception &e) {
        showMessage(messageOf(e), common::mtError);
    }
    // The last script has no following name to call finish.
    finish();
    // Cuts off a dropped last line: r = 3 keeps four rows, r = 0 keeps two.
    sgStat->setRowCount(std::max(2, r + 1));
    // If all lines were dropped, row 1 can still hold the last of them.
    if (r == 0)
        for (int c = 0; c < kStatColumns; ++c)
            sgStat->setItem(1, c, new QTableWidgetItem());
}

void TfmScript::btShowScriptClick()
{
    paHeader->show();
    showPage(tabExec);
    // No current cell gives -1 and the heading gives 0; both fall back to the first script.
    const int row = std::max(1, sgStat->currentRow());
    const QTableWidgetItem *item = sgStat->item(row, 0);
    cbAllScripts->setEditText(item ? item->text() : QString());
    const QStringList items = typeItems();
    if (cbD->isChecked())
        cbShowType->setEditText(items[2]);
    if (cbN->isChecked())
        cbShowType->setEditText(items[0]);
    if (cbE->isChecked())
        cbShowType->setEditText(items[3]);
    spFltScriptClick();
}

// ---------------------------------------------------------------------------
// Events

bool TfmScript::event(QEvent *e)
{
    const bool r = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return r;
}

// Covers a window that is shown but not activated. The call is posted, and the guard pointer drops
// it if the form is gone by then.
void TfmScript::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    QTimer::singleShot(0, this, [self = QPointer<TfmScript>(this)] {
        if (self)
            self->FormActivate();
    });
}

void TfmScript::closeEvent(QCloseEvent *e)
{
    // A statement still runs in the thread: the form stays.
    if (!threadNadaljuj) {
        e->ignore();
        return;
    }
    tiClose->stop();
    // The editor may still hold an unsaved change, since closing need not send a focus out first.
    if (meLong->hasFocus())
        meLongLeft();
    e->accept();
}

// Installed on meLong and cbAllScripts. The editor's events are only watched and go on to it; the
// Delete key of the box is used up by the return of true, so it does not also erase a letter of
// the typed name.
bool TfmScript::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == meLong) {
        if (event->type() == QEvent::FocusIn)
            tekocaScr = meLong->toPlainText();
        else if (event->type() == QEvent::FocusOut)
            meLongLeft();
    } else if (watched == cbAllScripts && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            deleteKeyInScriptList();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tavo::workbench
