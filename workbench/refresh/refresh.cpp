/*
 * Has refreshgen build a PL/SQL block that refreshes one table from another and runs it in a
 * worker thread on a second Oracle session, while the main session polls a pipe for its progress.
 * The input comes from the controls, or from an RFS script that fills the same controls section by
 * section. buildRefreshParts takes a snapshot of them, puts the block into quDyn and calls
 * runRefreshSQL, which starts the worker, reads the pipe until the run ends and then reports,
 * commits or rolls back. The polling loop processes events, so handlers can be entered in the
 * middle of a run; those that start a run or close the form test running() first.
 */
#include "workbench/refresh/refresh.h"

#include "common/dialoghooks.h"
#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/codepage.h"
#include "workbench/shared/dbtext.h"
#include "workbench/frame/mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tavo::workbench {

namespace {

// The data under this type is a row number of sgSelCol and means nothing outside this form; the
// event filter turns away drags that lack the type.
const QString kColumnMime = QStringLiteral("application/x-tavo-refresh-column");
const QColor kKeyListIdle(0xC0, 0xC0, 0xC0);
const QColor kKeyListDragOver(0xFF, 0xFF, 0xFF);

void message(const QString &text, common::TMsgDlgType type = common::mtError)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

// A memo shows line breaks as LF only.
QString memoText(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Refills a combo box's list; the typed text stays and no change is
// reported for it.
void fillList(QComboBox *box, const QStringList &items)
{
    // Read before clear(), which empties the edit text as well. Without the blocker each refill
    // would set off the change handlers and their queries.
    const QString text = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    box->setEditText(text);
}

// The first column of the rows of q, executed as it stands.
QStringList firstColumn(ora::TOracleQuery &q)
{
    QStringList values;
    for (q.Execute(); !q.Eof(); q.Next())
        values << q.FieldAsString(0);
    return values;
}

// The link box's text follows "@" in the list queries: only a name may, as
// in the generated block; anything else is refused with the generator's
// message and no statement carries it.
bool linkAccepted(const QString &link)
{
    // An empty link stands for the local database and needs no check.
    if (link.isEmpty() || refreshgen::isPlainName(link))
        return true;
    message(refreshgen::notAName(link));
    return false;
}

// Unlike fillList this lets the change signals out, so the dependent lists and the column timer
// follow the new text just as if the user had typed it.
void setBoxText(QComboBox *box, const QString &text)
{
    box->setEditText(text);
}

const char *const kHelpLines[] = {
    "",
    "STRUCTURE OF RFS SCRIPT FILE:",
    "",
    "",
    "#comment",
    "OWNERS=                   Source Owner Name",
    "TABLES=                      Source Table Name",
    "DBLD=                          Destination Database Link",
    "OWNERD=                   Destination Owner Name",
    "TABLED=                      Destination Table Name",
    "FIELDS=field1,field2...   Fields Checked for Update  ",
    "UPDATE=                     True,False (default False)",
    "DELETE=                      True,False (default False)",
    "UNIQUE= field1 type1,... unique key structure",
    "SEQUENCE=field_name,sequence_name",
    "COMMIT=                     True,False  - Commit After Successful ",
    "                                                           Execution",
    "",
    "#next table",
    ".",
    ".",
    ".",
    "",
    "#                                     Obligatory at the End of File",
};

} // namespace

// ---------------------------------------------------------------------------
// Worker

TfmRefresh::TExecSqlThread::TExecSqlThread(TfmRefresh *form) : m_form(form) {}

// Runs in the worker thread. It touches quDyn and its own two fields and leaves the form's fields
// to the queued call, which is carried out in the form's thread.
void TfmRefresh::TExecSqlThread::run()
{
    // An exception that left run() would end the program, so it is turned into a flag and a text
    // here.
    try {
        m_form->quDyn->Execute();
        sqlNapaka = false;
    } catch (const std::exception &e) {
        sqlNapaka = true;
        sqlErr = messageOf(e);
    }
    // The outcome travels by value: the form may already have taken it (or
    // be gone) when the call is delivered.
    QMetaObject::invokeMethod(
        m_form, [form = m_form, self = this, napaka = sqlNapaka, err = sqlErr] {
            // The outcome counts only if this worker is still the current one and runRefreshSQL
            // has not fetched the result itself. The pointer self is compared but not
            // dereferenced, because the thread object may be deleted by then.
            if (form->m_thread == self && !form->m_workerDone) {
                form->SQLNapaka = napaka;
                form->SQLErr = err;
                form->m_workerDone = true;
            }
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Creation

TfmRefresh::TfmRefresh(TMainContext &main, const QString &script, QWidget *parent)
    : QMainWindow(parent), runSkripta(script), m_main(main)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmRefresh"));
    setWindowTitle(QStringLiteral("Refresh Tables"));
    osOracleThread = std::make_unique<ora::TOracleSession>();
    // The session is used from two threads: the worker executes on it while the form's thread may
    // call BreakExecution. The mode is set here, ahead of the LogOn in prepareSecondSession.
    osOracleThread->SetThreadSafe(true);
    for (auto *q : {&quUser, &quTabele, &quCol, &quPKeyColumn, &quLinks, &quSequence, &quDyn, &spReadPipe}) {
        *q = std::make_unique<ora::TOracleQuery>();
        (*q)->SetSession(&m_main.osOracle);
    }
    // The loop above gave quDyn the main session like the others; the generated block has to run
    // on the second one, so that the main session stays free to read the pipe.
    quDyn->SetSession(osOracleThread.get());
    quUser->SetSQL(QStringLiteral("select username from all_users\norder by userName"));
    quTabele->SetSQL(QStringLiteral("select table_name from all_tables\n where owner=:upor\norder by table_name"));
    quTabele->DeclareVariable(QStringLiteral("upor"), ora::otString);
    // The order fixes the row numbers that sgSelCol and lbDestColType share.
    quCol->SetSQL(QStringLiteral("select column_name,data_type from all_tab_columns\n"
                                 " where owner= :upor and table_name=:tabela\n order by column_id"));
    quPKeyColumn->SetSQL(QStringLiteral("select column_name,data_type from all_tab_columns\n"
                                        " where owner=:upor and table_name=:tabela\n"
                                        "   and column_name in (select cc.column_name\n"
                                        "     from all_constraints c, all_cons_columns cc\n"
                                        "    where c.owner=:upor and c.table_name=:tabela and c.constraint_type='P'\n"
                                        "      and cc.owner=c.owner and cc.constraint_name=c.constraint_name)"));
    for (auto *q : {quCol.get(), quPKeyColumn.get()}) {
        q->DeclareVariable(QStringLiteral("upor"), ora::otString);
        q->DeclareVariable(QStringLiteral("tabela"), ora::otString);
    }
    quLinks->SetSQL(QStringLiteral("select db_link from user_db_links"));
    // The value 'ALL' in :ime switches the name condition off; cbSequenceClick uses both forms.
    quSequence->SetSQL(QStringLiteral("select sequence_name from all_sequences\nwhere sequence_owner=:upor and \n"
                                      "           (:ime='ALL' or sequence_name like :ime)\norder by sequence_name"));
    quSequence->DeclareVariable(QStringLiteral("upor"), ora::otString);
    quSequence->DeclareVariable(QStringLiteral("ime"), ora::otString);
    // readPipe is a procedure that the server has to provide. If the call fails, readRefreshPipe
    // writes the error to the Errors page and stops reading, but the block itself goes on.
    spReadPipe->SetSQL(QStringLiteral("begin\n  readPipe('REFRESH',1,:outniz);\nend;"));
    spReadPipe->DeclareVariable(QStringLiteral("outniz"), ora::otString);

    // The controls exist only from here on, and everything below uses them.
    buildForm();

    clearCounters();
    pcRefresh->setCurrentWidget(tsRefresh);
    // Has to precede setRefreshButtons, which asks the second session whether a transaction is
    // open.
    prepareSecondSession();
    pcRefresh->setTabVisible(pcRefresh->indexOf(tsScriptErrors), false);
    try {
        const QStringList users = firstColumn(*quUser);
        fillList(cbUserSource, users);
        fillList(cbUserDest, users);
        // The list starts with an empty entry, so that the choice of no link can be made from the
        // list too.
        QStringList links{QString()};
        quLinks->Execute();
        // Only the part before the first dot is kept, so "SALES.WORLD" is offered as "SALES".
        for (; !quLinks->Eof(); quLinks->Next())
            links << quLinks->FieldAsString(0).section(u'.', 0, 0);
        fillList(cbDBLDest, links);
    } catch (const std::exception &e) {
        message(messageOf(e));
    }
    Skripte.clear();
    setRefreshButtons();
    if (!runSkripta.isEmpty()) {
        // A script named at creation runs as "Run skript" runs one: its
        // sections' failures are collected on the Script Errors page.
        meErr->clear();
        meScriptErr->clear();
        runScript = true;
        runRefreshScript(runSkripta);
        runSkripta.clear();
    }
}

TfmRefresh::~TfmRefresh()
{
    // The worker uses quDyn and the second session, so it has to be finished before the members
    // are destroyed.
    breakRun();
    // Logging off commits what the user left open, as the server's log-off
    // does.
    if (osOracleThread->Connected()) {
        // An exception must not leave a destructor, so a failed log-off is dropped.
        try {
            osOracleThread->LogOff();
        } catch (const std::exception &) {
        }
    }
}

TfmRefresh *TfmRefresh::open(TMainContext &main)
{
    auto *f = new TfmRefresh(main);
    f->show();
    return f;
}

// The constructor runs the whole script before it returns, so the form is shown only after the
// last section has ended.
TfmRefresh *TfmRefresh::openWithScript(TMainContext &main, const QString &script)
{
    auto *f = new TfmRefresh(main, script);
    f->show();
    return f;
}

// Logs the second session on with the main session's account. A session of its own also means a
// transaction of its own: committing or rolling back a refresh leaves the work pending in the main
// session alone.
void TfmRefresh::prepareSecondSession()
{
    if (!m_main.osOracle.Connected())
        return;
    try {
        if (osOracleThread->Connected())
            osOracleThread->LogOff();
        osOracleThread->LogOn(m_main.osOracle.LogonUsername(), m_main.osOracle.LogonPassword(),
                              m_main.osOracle.LogonDatabase());
    } catch (const std::exception &e) {
        message(messageOf(e));
    }
}

void TfmRefresh::buildForm()
{
    resize(620, 520);
    pcRefresh = new QTabWidget(this);
    pcRefresh->setObjectName(QStringLiteral("pcRefresh"));
    setCentralWidget(pcRefresh);
    const auto page = [this](QWidget *&w, const char *name, const char *caption) {
        w = new QWidget(pcRefresh);
        w->setObjectName(QLatin1String(name));
        pcRefresh->addTab(w, QLatin1String(caption));
    };
    page(tsRefresh, "tsRefresh", "Refresh");
    page(tsOptions, "tsOptions", "Options");
    page(tsErrors, "tsErrors", "Errors");
    page(tsSQLBlock, "tsSQLBlock", "SQLBlock");
    page(tsScriptErrors, "tsScriptErrors", "Script Errors");
    page(tsHelp, "tsHelp", "RFS structure");

    // NoInsert keeps typed text out of the drop-down list, which therefore holds only what the
    // queries returned.
    const auto combo = [](QWidget *owner, QComboBox *&b, const char *name) {
        b = new QComboBox(owner);
        b->setObjectName(QLatin1String(name));
        b->setEditable(true);
        b->setInsertPolicy(QComboBox::NoInsert);
    };
    const auto label = [](QWidget *owner, QLabel *&l, const char *name) {
        l = new QLabel(owner);
        l->setObjectName(QLatin1String(name));
    };
    const auto check = [](QWidget *owner, QCheckBox *&c, const char *name, const char *caption, const char *hint) {
        c = new QCheckBox(QLatin1String(caption), owner);
        c->setObjectName(QLatin1String(name));
        if (hint)
            c->setToolTip(QLatin1String(hint));
    };
    const auto button = [](QWidget *owner, QPushButton *&b, const char *name, const char *caption, const char *hint) {
        b = new QPushButton(QLatin1String(caption), owner);
        b->setObjectName(QLatin1String(name));
        if (hint)
            b->setToolTip(QLatin1String(hint));
    };
    const auto memo = [](QWidget *page, QPlainTextEdit *&m, const char *name) {
        m = new QPlainTextEdit(page);
        m->setObjectName(QLatin1String(name));
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        (new QVBoxLayout(page))->addWidget(m);
    };

    // Refresh page: the two tables, the key and the columns, the state and
    // the buttons.
    auto *grid = new QGridLayout(tsRefresh);
    combo(tsRefresh, cbUserSource, "cbUserSource");
    combo(tsRefresh, cbTableSource, "cbTableSource");
    combo(tsRefresh, cbDBLDest, "cbDBLDest");
    combo(tsRefresh, cbUserDest, "cbUserDest");
    combo(tsRefresh, cbTableDest, "cbTableDest");
    auto *source = new QFormLayout;
    source->addRow(QStringLiteral("Source owner:"), cbUserSource);
    source->addRow(QStringLiteral("Source table:"), cbTableSource);
    auto *dest = new QFormLayout;
    dest->addRow(QStringLiteral("Destination owner:"), cbUserDest);
    dest->addRow(QStringLiteral("Destination table:"), cbTableDest);
    dest->addRow(QStringLiteral("Database link:"), cbDBLDest);
    grid->addLayout(source, 0, 0);
    grid->addLayout(dest, 0, 1);

    lbUnique = new QListWidget(tsRefresh);
    lbUnique->setObjectName(QStringLiteral("lbUnique"));
    lbUnique->setAcceptDrops(true);
    lbUnique->viewport()->setAcceptDrops(true);
    // In an item view the drag and drop events arrive at the viewport, not at the list, so the
    // filter has to sit there.
    lbUnique->viewport()->installEventFilter(this);
    lbUnique->setAutoFillBackground(true);
    {
        QPalette p = lbUnique->palette();
        p.setColor(QPalette::Base, kKeyListIdle);
        lbUnique->setPalette(p);
    }
    // Column 0 holds the mark and column 1 the column name. A row number here is also the row
    // number in lbDestColType.
    sgSelCol = new QTableWidget(0, 2, tsRefresh);
    sgSelCol->setObjectName(QStringLiteral("sgSelCol"));
    sgSelCol->horizontalHeader()->hide();
    sgSelCol->verticalHeader()->hide();
    sgSelCol->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgSelCol->setColumnWidth(0, 30);
    sgSelCol->horizontalHeader()->setStretchLastSection(true);
    sgSelCol->hide();
    // Never shown: it stores the data type for each row of sgSelCol, so that a dropped column can
    // be entered in the key list with its type.
    lbDestColType = new QListWidget(tsRefresh);
    lbDestColType->setObjectName(QStringLiteral("lbDestColType"));
    lbDestColType->hide();
    auto *keyBox = new QVBoxLayout;
    keyBox->addWidget(new QLabel(QStringLiteral("Unique Key:"), tsRefresh));
    keyBox->addWidget(lbUnique);
    auto *colBox = new QVBoxLayout;
    colBox->addWidget(new QLabel(QStringLiteral("Columns to test:"), tsRefresh));
    colBox->addWidget(sgSelCol);
    grid->addLayout(keyBox, 1, 0);
    grid->addLayout(colBox, 1, 1);

    check(tsRefresh, cbUpdate, "cbUpdate", "Update records", nullptr);
    cbUpdate->setChecked(true);
    check(tsRefresh, cbDelete, "cbDelete", "Delete records", nullptr);
    auto *opts = new QHBoxLayout;
    opts->addWidget(cbUpdate);
    opts->addWidget(cbDelete);
    grid->addLayout(opts, 2, 0, 1, 2);

    auto *state = new QFormLayout;
    label(tsRefresh, laStatus, "laStatus");
    label(tsRefresh, laCounter, "laCounter");
    label(tsRefresh, laUpdated, "laUpdated");
    label(tsRefresh, laInserted, "laInserted");
    label(tsRefresh, laDeleted, "laDeleted");
    state->addRow(QStringLiteral("State:"), laStatus);
    state->addRow(QStringLiteral("Counter:"), laCounter);
    state->addRow(QStringLiteral("Updated:"), laUpdated);
    state->addRow(QStringLiteral("Inserted:"), laInserted);
    state->addRow(QStringLiteral("Deleted:"), laDeleted);
    grid->addLayout(state, 3, 0);
    auto *buttons = new QVBoxLayout;
    button(tsRefresh, btRefresh, "btRefresh", "&Start refreshing", nullptr);
    button(tsRefresh, btSkript, "btSkript", "Create PL/SQL", "Create PL/SQL Script fo Refreshing");
    button(tsRefresh, btRunSkript, "btRunSkript", "&Run skript", "Load Parameters from Script and Start Refreshing");
    button(tsRefresh, btCommit, "btCommit", "&Commit", nullptr);
    button(tsRefresh, btRollback, "btRollback", "&Rollback", nullptr);
    button(tsRefresh, btExit, "btExit", "&Exit", nullptr);
    for (QPushButton *b : {btRefresh, btSkript, btRunSkript, btCommit, btRollback, btExit})
        buttons->addWidget(b);
    grid->addLayout(buttons, 3, 1);

    // Options page.
    auto *ol = new QVBoxLayout(tsOptions);
    check(tsOptions, cbPipe, "cbPipe", "Pipe ON ", "Use Pipe for Mesaging");
    check(tsOptions, cbSequence, "cbSequence", "Sequence", "Auto sequence");
    paSequence = new QWidget(tsOptions);
    paSequence->setObjectName(QStringLiteral("paSequence"));
    auto *sl = new QFormLayout(paSequence);
    edSeqField = new QLineEdit(paSequence);
    edSeqField->setObjectName(QStringLiteral("edSeqField"));
    edSeqField->setAcceptDrops(true);
    edSeqField->installEventFilter(this);
    combo(paSequence, cbSeqName, "cbSeqName");
    sl->addRow(QStringLiteral("Field:"), edSeqField);
    sl->addRow(QStringLiteral("Sequence:"), cbSeqName);
    paSequence->hide();
    check(tsOptions, cbProc, "cbProc", "Procedure", nullptr);
    edProcedure = new QLineEdit(tsOptions);
    edProcedure->setObjectName(QStringLiteral("edProcedure"));
    edProcedure->hide();
    check(tsOptions, cbErrorON, "cbErrorON", "Save Errors ON", "Save Errors in TAVO_UTIL.TAVO_ERR table");
    cbErrorON->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{cbPipe, cbSequence, paSequence, cbProc, edProcedure, cbErrorON})
        ol->addWidget(w);
    ol->addStretch();

    memo(tsErrors, meErr, "meErr");
    memo(tsSQLBlock, meBlock, "meBlock");
    memo(tsScriptErrors, meScriptErr, "meScriptErr");
    memo(tsHelp, meHelp, "meHelp");
    meHelp->setReadOnly(true);
    QStringList help;
    for (const char *line : kHelpLines)
        help << QLatin1String(line);
    meHelp->setPlainText(help.join(u'\n'));

    // Each change of the table name starts the second anew, so the columns are read once, a second
    // after the last keystroke, and not for every letter.
    tmColumns = new QTimer(this);
    tmColumns->setObjectName(QStringLiteral("tmColumns"));
    tmColumns->setInterval(1000);
    tmColumns->setSingleShot(true);
    connect(tmColumns, &QTimer::timeout, this, &TfmRefresh::loadColumns);

    connect(cbUserSource, &QComboBox::editTextChanged, this, &TfmRefresh::cbUserSourceChange);
    connect(cbTableSource, &QComboBox::editTextChanged, this, &TfmRefresh::cbTableSourceChange);
    connect(cbDBLDest, &QComboBox::editTextChanged, this, &TfmRefresh::cbDBLDestChange);
    connect(cbUserDest, &QComboBox::editTextChanged, this, &TfmRefresh::cbUserDestChange);
    cbTableDest->installEventFilter(this);
    connect(sgSelCol, &QTableWidget::cellClicked, this, &TfmRefresh::sgSelColClick);
    // Only the name column starts a drag; a press on column 0 is left to the click that toggles
    // the mark. During a run no drag starts, so the key and the sequence field cannot be changed
    // that way.
    connect(sgSelCol, &QTableWidget::cellPressed, this, [this](int row, int column) {
        if (column != 1 || running())
            return;
        auto *drag = new QDrag(sgSelCol);
        drag->setMimeData(columnDragData(row));
        drag->exec(Qt::CopyAction);
    });
    connect(lbUnique, &QListWidget::itemDoubleClicked, this, &TfmRefresh::lbUniqueDblClick);
    // The clicked signal comes from the user only. A script that calls setChecked does not reach
    // this handler, which is why runRefreshScript shows paSequence itself.
    connect(cbSequence, &QCheckBox::clicked, this, &TfmRefresh::cbSequenceClick);
    connect(cbProc, &QCheckBox::clicked, this, &TfmRefresh::cbProcClick);
    connect(btRefresh, &QPushButton::clicked, this, &TfmRefresh::btRefreshClick);
    connect(btSkript, &QPushButton::clicked, this, &TfmRefresh::btSkriptClick);
    connect(btRunSkript, &QPushButton::clicked, this, &TfmRefresh::btRunSkriptClick);
    connect(btCommit, &QPushButton::clicked, this, &TfmRefresh::btCommitClick);
    connect(btRollback, &QPushButton::clicked, this, &TfmRefresh::btRollbackClick);
    connect(btExit, &QPushButton::clicked, this, [this] {
        if (!running())
            close();
    });
}

// ---------------------------------------------------------------------------
// Inputs

void TfmRefresh::cbUserSourceChange()
{
    try {
        // Runs for every edit of the owner; a half-typed name simply finds no tables. The query is
        // shared with cbUserDestChange, which adds a link to it for its own use and takes it off
        // again.
        quTabele->SetVariable(QStringLiteral("upor"), cbUserSource->currentText().toUpper());
        fillList(cbTableSource, firstColumn(*quTabele));
    } catch (const std::exception &e) {
        message(messageOf(e));
    }
}

// Only starts or restarts the timer; loadColumns does the work when it fires, or earlier if
// ensureColumns needs the columns at once.
void TfmRefresh::cbTableSourceChange()
{
    tmColumns->start();
}

void TfmRefresh::loadColumns()
{
    // When the call comes from ensureColumns the timer may still be pending, and would load the
    // same columns a second time and wipe the marks.
    tmColumns->stop();
    const QString owner = cbUserSource->currentText().toUpper();
    const QString table = cbTableSource->currentText().toUpper();
    // Noted before the queries run, so after a failure ensureColumns does not try the same table
    // again on its own.
    m_columnsOf = owner + u'.' + table;
    lbDestColType->clear();
    // An emptied list makes cbSequenceClick fetch the sequences afresh, because it does so only
    // when the list has no entries.
    fillList(cbSeqName, {});
    try {
        quCol->SetVariable(QStringLiteral("upor"), owner);
        quCol->SetVariable(QStringLiteral("tabela"), table);
        quCol->Execute();
        QStringList names, types;
        for (; !quCol->Eof(); quCol->Next()) {
            names << quCol->FieldAsString(0);
            types << quCol->FieldAsString(1);
        }
        lbDestColType->addItems(types);
        sgSelCol->setRowCount(int(names.size()));
        for (int r = 0; r < names.size(); ++r) {
            // Every load starts with all columns unmarked; marks set for the previous table do not
            // carry over.
            sgSelCol->setItem(r, 0, new QTableWidgetItem(refreshgen::kUnmarked));
            sgSelCol->setItem(r, 1, new QTableWidgetItem(names[r]));
        }
        sgSelCol->setVisible(!names.isEmpty());
        // The key list is replaced only if the table has columns, so an unknown or half-typed name
        // leaves it alone. Primary key columns are entered as name, blank and type, for example
        // "ID NUMBER", the same form that a script's UNIQUE line uses.
        if (!names.isEmpty()) {
            lbUnique->clear();
            quPKeyColumn->SetVariable(QStringLiteral("upor"), owner);
            quPKeyColumn->SetVariable(QStringLiteral("tabela"), table);
            quPKeyColumn->Execute();
            for (; !quPKeyColumn->Eof(); quPKeyColumn->Next())
                lbUnique->addItem(quPKeyColumn->FieldAsString(0) + u' ' + quPKeyColumn->FieldAsString(1));
        }
    } catch (const std::exception &e) {
        message(messageOf(e));
    }
    // Loading has just replaced the key and the marks. Inside a script section they are set again
    // from what the section has given so far, so it does not matter if the load comes after the
    // UNIQUE or FIELDS line. This stands behind the catch block and also applies after a failed
    // load.
    if (m_inSection) {
        if (m_sectionHasUnique)
            setUniqueList(m_sectionUnique);
        for (const QString &f : std::as_const(m_sectionFields))
            markField(f);
    }
}

void TfmRefresh::ensureColumns()
{
    // A running timer means that the grid lags behind the boxes. Within a section the names are
    // compared too, because a changed owner alone does not start the timer. Otherwise nothing is
    // reloaded, and the marks the user has set remain.
    const QString want = cbUserSource->currentText().toUpper() + u'.' + cbTableSource->currentText().toUpper();
    if (tmColumns->isActive() || (m_inSection && want != m_columnsOf))
        loadColumns();
}

void TfmRefresh::cbDBLDestChange()
{
    const QString link = cbDBLDest->currentText().toUpper();
    // Kept so that the statement can be put back at the end. With link SALES the first line
    // becomes "select username from all_users@SALES" for this one reading.
    const QString first = quUser->SQL().value(0);
    fillList(cbUserSource, {});
    if (!linkAccepted(cbDBLDest->currentText()))
        return;
    try {
        if (!link.isEmpty())
            quUser->SQL()[0] = first + u'@' + link;
        const QStringList users = firstColumn(*quUser);
        const QSignalBlocker b1(cbUserDest), b2(cbUserSource);
        cbUserDest->addItems(users);
        cbUserSource->addItems(users);
    } catch (const std::exception &e) {
        message(messageOf(e));
    }
    // Stands after the catch block, so the link also comes off after an error; left in place, the
    // next call would append a second one.
    quUser->SQL()[0] = first;
}

void TfmRefresh::cbUserDestChange()
{
    const QString link = cbDBLDest->currentText().toUpper();
    const QString first = quTabele->SQL().value(0);
    if (!linkAccepted(cbDBLDest->currentText()))
        return;
    try {
        if (!link.isEmpty())
            quTabele->SQL()[0] = first + u'@' + link;
        // The owner variable and the statement are shared with cbUserSourceChange, which reads the
        // local tables; hence the first line is restored below whether or not the query succeeded.
        quTabele->SetVariable(QStringLiteral("upor"), cbUserDest->currentText().toUpper());
        fillList(cbTableDest, firstColumn(*quTabele));
    } catch (const std::exception &e) {
        message(messageOf(e));
    }
    quTabele->SQL()[0] = first;
}

void TfmRefresh::cbTableDestExit()
{
    const QString upper = cbTableSource->currentText().toUpper();
    if (upper != cbTableSource->currentText())
        setBoxText(cbTableSource, upper);
}

void TfmRefresh::sgSelColClick(int row, int column)
{
    // Only the mark column toggles; the name column serves for dragging. A cell without an item is
    // passed over.
    if (column != 0 || !sgSelCol->item(row, 0))
        return;
    QTableWidgetItem *mark = sgSelCol->item(row, 0);
    mark->setText(mark->text() == refreshgen::kMarked ? refreshgen::kUnmarked : refreshgen::kMarked);
}

// Carries only the row number; the drop looks up name and type itself. The caller owns the object
// until it gives it to a QDrag.
QMimeData *TfmRefresh::columnDragData(int row) const
{
    auto *data = new QMimeData;
    data->setData(kColumnMime, QByteArray::number(row));
    return data;
}

void TfmRefresh::lbUniqueDblClick()
{
    // takeItem hands over the item without freeing it, hence the delete. With no current row it
    // returns null, and deleting null does nothing.
    delete lbUnique->takeItem(lbUnique->currentRow());
}

void TfmRefresh::cbSequenceClick()
{
    paSequence->setVisible(cbSequence->isChecked());
    // Unchecking only hides the panel: field and sequence name keep their texts and are there
    // again when the box is checked.
    if (!cbSequence->isChecked())
        return;
    try {
        quSequence->SetVariable(QStringLiteral("upor"), cbUserDest->currentText());
        // Looks for the table's name anywhere in the sequence names: ORDERS is bound as "%ORDERS%"
        // and finds ORDERS_SEQ. Of several matches the alphabetically first one is proposed.
        quSequence->SetVariable(QStringLiteral("ime"), u'%' + cbTableDest->currentText() + u'%');
        quSequence->Execute();
        cbSeqName->setEditText(quSequence->Eof() ? QString() : quSequence->FieldAsString(0));
        // The owner's full list is read only while the box is empty. fillList keeps the name
        // proposed just above as the edit text.
        if (cbSeqName->count() == 0) {
            quSequence->SetVariable(QStringLiteral("ime"), QStringLiteral("ALL"));
            fillList(cbSeqName, firstColumn(*quSequence));
        }
    } catch (const std::exception &e) {
        message(messageOf(e));
    }
}

void TfmRefresh::cbProcClick()
{
    edProcedure->setVisible(cbProc->isChecked());
}

// Handles column drags over the key list and the sequence field. Returning true keeps the event
// from the control's own drag handling; false lets it through as usual.
bool TfmRefresh::eventFilter(QObject *watched, QEvent *event)
{
    const bool keyList = watched == lbUnique->viewport();
    if (keyList || watched == edSeqField) {
        const auto paint = [this](const QColor &c) {
            QPalette p = lbUnique->palette();
            p.setColor(QPalette::Base, c);
            lbUnique->setPalette(p);
        };
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
            auto *e = static_cast<QDragMoveEvent *>(event);
            if (!e->mimeData()->hasFormat(kColumnMime))
                return false;
            // Qt delivers a drop only where the drag was accepted, so this is needed on entering
            // and on moving.
            e->acceptProposedAction();
            if (keyList)
                paint(kKeyListDragOver);
            return true;
        }
        case QEvent::DragLeave:
            if (keyList)
                paint(kKeyListIdle);
            return false;
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            if (!e->mimeData()->hasFormat(kColumnMime))
                return false;
            // The row refers to the grid as it was when the drag began; if it no longer exists,
            // item() gives null and the drop changes nothing.
            const int row = e->mimeData()->data(kColumnMime).toInt();
            QTableWidgetItem *name = sgSelCol->item(row, 1);
            if (name) {
                if (keyList) {
                    // The key list needs name and type, such as "ID NUMBER"; the sequence field
                    // takes the name alone.
                    const QListWidgetItem *type = lbDestColType->item(row);
                    lbUnique->addItem(name->text() + u' ' + (type ? type->text() : QString()));
                } else {
                    edSeqField->setText(name->text());
                }
            }
            e->acceptProposedAction();
            // No DragLeave follows a drop, so the idle colour has to be restored here as well.
            if (keyList)
                paint(kKeyListIdle);
            return true;
        }
        default:
            return false;
        }
    }
    if (watched == cbTableDest && event->type() == QEvent::FocusOut)
        cbTableDestExit();
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Generation

refreshgen::Choices TfmRefresh::choices(bool pipe) const
{
    refreshgen::Choices c;
    c.sourceOwner = cbUserSource->currentText();
    c.sourceTable = cbTableSource->currentText();
    c.link = cbDBLDest->currentText();
    c.destOwner = cbUserDest->currentText();
    c.destTable = cbTableDest->currentText();
    for (int i = 0; i < lbUnique->count(); ++i)
        c.unique << lbUnique->item(i)->text();
    // All rows go along, marked or not, each with its mark; picking out the marked ones is left to
    // refreshgen.
    for (int r = 0; r < sgSelCol->rowCount(); ++r) {
        const QTableWidgetItem *mark = sgSelCol->item(r, 0), *name = sgSelCol->item(r, 1);
        c.columns.push_back({mark ? mark->text() : refreshgen::kUnmarked, name ? name->text() : QString()});
    }
    c.update = cbUpdate->isChecked();
    c.remove = cbDelete->isChecked();
    // Taken from the caller and not from cbPipe, because a run needs the pipe messages whatever
    // the box says.
    c.pipe = pipe;
    c.sequence = cbSequence->isChecked();
    c.seqField = edSeqField->text();
    c.seqName = cbSeqName->currentText();
    c.procedure = cbProc->isChecked();
    c.procedureName = edProcedure->text();
    c.saveErrors = cbErrorON->isChecked();
    return c;
}

// False means that refreshgen had objections: they are shown and quDyn keeps its old text. True
// means only that a block was built; whether a run succeeded has to be read from SQLNapaka.
bool TfmRefresh::buildRefreshParts(bool pipe, bool run)
{
    pcRefresh->setCurrentWidget(tsRefresh);
    setRefreshButtons();
    // Must come before choices(), which reads the grid. If the table was changed less than a
    // second ago, the snapshot would otherwise hold the previous table's columns.
    ensureColumns();
    const refreshgen::Choices c = choices(pipe);
    const refreshgen::Parts p = refreshgen::buildRefreshParts(c);
    if (!p.messages.isEmpty()) {
        for (const QString &m : p.messages)
            message(m, common::mtWarning);
        return false;
    }
    writeRefreshBlock(refreshgen::writeRefreshBlock(c, p), run);
    return true;
}

void TfmRefresh::writeRefreshBlock(const QStringList &lines, bool run)
{
    quDyn->SQL() = lines;
    if (run)
        runRefreshSQL();
}

void TfmRefresh::btRefreshClick()
{
    if (running())
        return;
    // A script may have left commitStat on. A refresh started by hand leaves its transaction open,
    // and the user ends it with Commit or Rollback.
    commitStat = false;
    pcRefresh->setTabVisible(pcRefresh->indexOf(tsScriptErrors), false);
    runScript = false;
    meScriptErr->clear();
    // The pipe is always on for a run, because readRefreshPipe waits for its messages; cbPipe
    // matters only for the text made by btSkriptClick.
    buildRefreshParts(true, true);
}

void TfmRefresh::btSkriptClick()
{
    if (running())
        return;
    commitStat = false;
    pcRefresh->setTabVisible(pcRefresh->indexOf(tsScriptErrors), false);
    runScript = false;
    meScriptErr->clear();
    // The block is built but not executed. The page is changed only on success, so after a refused
    // input the user stays on the Refresh page with the boxes to correct.
    if (buildRefreshParts(cbPipe->isChecked(), false)) {
        meBlock->setPlainText(memoText(quDyn->SQL().join(u'\n')));
        pcRefresh->setCurrentWidget(tsSQLBlock);
    }
}

// ---------------------------------------------------------------------------
// Run

void TfmRefresh::clearCounters()
{
    for (QLabel *l : {laStatus, laCounter, laUpdated, laInserted, laDeleted})
        l->clear();
}

// Commit and Rollback are enabled only while the second session has an open transaction. Without
// one the status and the counters are cleared too, since they describe changes not yet ended.
void TfmRefresh::setRefreshButtons()
{
    const bool open = osOracleThread->Connected() && osOracleThread->InTransaction();
    btCommit->setEnabled(open);
    btRollback->setEnabled(open);
    if (!open)
        clearCounters();
}

void TfmRefresh::btCommitClick()
{
    try {
        osOracleThread->Commit();
    } catch (const std::exception &e) {
        message(messageOf(e));
    }
    setRefreshButtons();
}

void TfmRefresh::btRollbackClick()
{
    try {
        osOracleThread->Rollback();
    } catch (const std::exception &e) {
        message(messageOf(e));
    }
    setRefreshButtons();
}

void TfmRefresh::setRunControls(bool on)
{
    for (QPushButton *b : {btRefresh, btSkript, btRunSkript, btExit})
        b->setEnabled(on);
}

// Runs the block in quDyn from start to end: it returns only when the worker has finished, but
// processes events in between. A script can therefore run its sections one after another with
// plain calls.
void TfmRefresh::runRefreshSQL()
{
    meBlock->setPlainText(memoText(quDyn->SQL().join(u'\n')));
    laStatus->setText(QStringLiteral("RUNNING"));
    QCoreApplication::processEvents();
    SQLNapaka = false;
    SQLErr.clear();
    // The sections of a script share one error log, so only a single run starts with an empty one.
    if (!runScript)
        meErr->clear();

    // Both flags steer readRefreshPipe and have to be reset before the new worker starts.
    m_workerDone = false;
    m_stop = false;
    setRunControls(false);
    m_thread = new TExecSqlThread(this);
    m_thread->start();
    readRefreshPipe();
    // The end message is the block's last statement: the worker is about to
    // return (or, at the program's end, has been broken off).
    m_thread->wait();
    // wait() processes no events, so the worker's queued call may still be undelivered. The thread
    // has ended, so its fields can be read directly, and setting m_workerDone makes the late call
    // do nothing.
    if (!m_workerDone) {
        SQLNapaka = m_thread->sqlNapaka;
        SQLErr = m_thread->sqlErr;
        m_workerDone = true;
    }
    delete m_thread;
    m_thread = nullptr;
    setRunControls(true);
    // After a break nothing is reported, committed or rolled back here. The close goes through a
    // zero timer because this function is still running on the form, which is deleted on closing.
    if (m_stop) {
        if (m_closeAfterRun)
            QTimer::singleShot(0, this, &QWidget::close);
        return;
    }

    // Comes before the status text is set, because it clears the labels when no transaction is
    // open.
    setRefreshButtons();
    if (SQLNapaka) {
        laStatus->setText(QStringLiteral("ERROR"));
        showRefreshError(SQLErr);
        pcRefresh->setCurrentWidget(tsErrors);
        // With automatic commit a failed section is undone at once; otherwise its changes would
        // still be pending and go in with the next section's commit.
        if (commitStat)
            btRollbackClick();
        if (runScript)
            meScriptErr->appendPlainText(QStringLiteral("ERROR ON REFRESHING TABLE : ") + cbTableDest->currentText());
    } else {
        laStatus->setText(QStringLiteral("ENDED"));
        if (commitStat)
            btCommitClick();
    }
    // The block can end without an exception and still have reported single rows through the pipe,
    // so the error log decides which page comes up.
    pcRefresh->setCurrentWidget(meErr->toPlainText().isEmpty() ? tsRefresh : tsErrors);
}

// Uses the main session, since the second one is busy with the block, and runs in the form's
// thread. The variable is emptied first, so that a call that returns nothing cannot hand back the
// previous message.
QString TfmRefresh::readPipeOnce()
{
    spReadPipe->SetVariable(QStringLiteral("outniz"), QVariant());
    spReadPipe->Execute();
    return spReadPipe->GetVariable(QStringLiteral("outniz")).toString();
}

void TfmRefresh::readRefreshPipe()
{
    // Read until the end message; a run that sends none (a failure, a
    // stored procedure created) ends once the worker has finished and the
    // pipe holds nothing more.
    while (!m_stop) {
        // Taken before the read on purpose. If the worker finishes during or after an empty read,
        // its last messages may still be in the pipe, so the loop ends only when a read that began
        // after the finish comes back empty.
        const bool finishedBefore = m_workerDone;
        QString text;
        try {
            text = readPipeOnce();
        } catch (const std::exception &e) {
            meErr->appendPlainText(messageOf(e));
            return;
        }
        // Keeps the window alive and delivers the worker's queued outcome, which sets
        // m_workerDone; without it a run that sends no end message would never leave this loop.
        QCoreApplication::processEvents();
        if (text.isEmpty()) {
            if (finishedBefore)
                return;
            continue;
        }
        // The first two characters are a header, and the items start behind them, at most 100
        // characters. A header that begins with "/" marks the end message, whose items are still
        // shown before the loop ends.
        showPipeMessage(text.mid(2, 100));
        if (text.startsWith(u'/'))
            return;
    }
}

void TfmRefresh::showPipeMessage(const QString &text)
{
    // Each item is a letter and its value, closed by "?". "S120?U15?I3?" splits into S120, U15, I3
    // and an empty rest, and so sets the counter to 120, updated to 15 and inserted to 3. In
    // "S120?U1" the unclosed U1 is dropped, so a message cut in mid-number shows no wrong figure.
    const QStringList items = text.split(u'?');
    // The part after the last "?" is not an item.
    for (qsizetype i = 0; i + 1 < items.size(); ++i) {
        const QString &item = items[i];
        if (item.isEmpty())
            continue;
        const QString value = item.mid(1);
        switch (item.front().unicode()) {
        case 'S':
            laCounter->setText(value);
            break;
        case 'U':
            laUpdated->setText(value);
            break;
        case 'I':
            laInserted->setText(value);
            break;
        case 'D':
            laDeleted->setText(value);
            break;
        case '+':
            meErr->appendPlainText(memoText(QStringLiteral("ERROR ON INSERTING:   ") + value));
            break;
        case '-':
            meErr->appendPlainText(memoText(QStringLiteral("ERROR ON DELETING:   ") + value));
            break;
        // Unknown letters are passed over.
        default:
            break;
        }
    }
    QCoreApplication::processEvents();
}

void TfmRefresh::showRefreshError(const QString &text)
{
    meErr->appendPlainText(QStringLiteral("ERROR ON REFRESHING TABLE ") + cbTableDest->currentText());
    meErr->appendPlainText(QString(37, u'-'));
    QStringList lines = text.split(u'\n');
    // split always gives at least one element, so last() is valid even for an empty text. Only the
    // last line is limited in length.
    lines.last() = lines.last().left(10000);
    for (QString &l : lines) {
        if (l.endsWith(u'\r'))
            l.chop(1);
        meErr->appendPlainText(l);
    }
}

// Ends a run and waits for it; does nothing when none is active. m_stop is set first so that the
// reading loop stops, then the break makes the worker's Execute return, and only then can wait()
// come to an end.
void TfmRefresh::breakRun()
{
    if (!m_thread)
        return;
    m_stop = true;
    osOracleThread->BreakExecution();
    m_thread->wait();
}

void TfmRefresh::closeEvent(QCloseEvent *e)
{
    if (running()) {
        // The program's end breaks the block off; the form itself is not
        // closed while its worker runs.
        bool programEnds = false;
        // A main window whose formClosed is set is the sign that the whole program is ending and
        // not just this form.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *main = qobject_cast<TfmMain *>(w); main && main->formClosed)
                programEnds = true;
        if (programEnds) {
            // The block is broken off now; the form closes once the run has
            // unwound (it must not be freed while the run is on the stack).
            m_closeAfterRun = true;
            m_stop = true;
            osOracleThread->BreakExecution();
        }
        // Refused in both cases. When the program is ending, runRefreshSQL closes the form again
        // once the run is over.
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

// ---------------------------------------------------------------------------
// Scripts

void TfmRefresh::btRunSkriptClick()
{
    if (running())
        return;
    meErr->clear();
    meScriptErr->clear();
    // Makes runRefreshSQL keep one error log across the sections and note each failed table in
    // meScriptErr.
    runScript = true;
    common::FileDialogRequest request;
    request.caption = QStringLiteral("Refresh script");
    request.filter = QStringLiteral("REFRESH SCRIPTS (*.RFS *.rfs)");
    request.defaultSuffix = QStringLiteral("RFS");
    request.directory = m_main.currentRefreshDir;
    const QString file = common::askFileName(this, request);
    if (file.isEmpty())
        return;
    QString name, folder;
    TMainContext::FileDirName(file, name, folder);
    // Remembered in the main context, so the next file dialog opens in the same folder.
    m_main.currentRefreshDir = folder;
    runRefreshScript(file);
}

// The comparison is exact. Script names arrive in upper case, as the dictionary keeps ordinary
// column names; a name that is not in the grid is passed over without a message.
void TfmRefresh::markField(const QString &name)
{
    for (int r = 0; r < sgSelCol->rowCount(); ++r) {
        if (sgSelCol->item(r, 1) && sgSelCol->item(r, 1)->text() == name) {
            sgSelCol->item(r, 0)->setText(refreshgen::kMarked);
            return;
        }
    }
}

void TfmRefresh::setUniqueList(const QStringList &entries)
{
    lbUnique->clear();
    lbUnique->addItems(entries);
}

// Unlike btRefreshClick this leaves commitStat, runScript and the script's error log as they are,
// because they belong to the whole script.
void TfmRefresh::runScriptSection()
{
    buildRefreshParts(true, true);
}

// Reads the script line by line. The first line that does not begin with "#" opens a section, the
// following lines fill the controls, and the next "#" line runs it. The last section therefore
// needs a closing "#"; without one it is read but not run.
void TfmRefresh::runRefreshScript(const QString &fileName)
{
    if (running())
        return;
    Skripte.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        message(QStringLiteral("Cannot open file ") + fileName + QStringLiteral(" : ") + f.errorString());
        return;
    }
    QString text = platform::fromAnsi(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Skripte = text.split(u'\n');
    // A final line break leaves an empty last element. It does not begin with "#", so it would
    // open a new section and empty the boxes after the last run.
    if (text.endsWith(u'\n'))
        Skripte.removeLast();

    m_inSection = false;
    for (const QString &raw : std::as_const(Skripte)) {
        // Upper-casing the whole line makes keys and values independent of how they are written.
        const QString line = raw.toUpper();
        if (line.startsWith(u'#')) {
            // A "#" line outside a section is just a comment, so several of them can follow one
            // another.
            if (m_inSection) {
                // Returns when the section's block has ended. m_inSection is still true meanwhile,
                // so a column load caused by ensureColumns sets the section's key and marks again.
                runScriptSection();
                m_inSection = false;
            }
            continue;
        }
        if (!m_inSection) {
            m_inSection = true;
            m_sectionHasUnique = false;
            m_sectionUnique.clear();
            m_sectionFields.clear();
            // The previous section's table, owner and link must not slip into this one. The change
            // signals go out, so the lists behind the boxes follow.
            for (QComboBox *b : {cbUserDest, cbUserSource, cbTableDest, cbTableSource, cbDBLDest})
                setBoxText(b, QString());
        }
        // A line without "=" sets nothing, though it may already have opened a section.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        // Neither side is trimmed, so key and value must stand directly at the "=": "UPDATE=TRUE"
        // gives the key UPDATE and the value TRUE. Values are cut after 200 characters.
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1, 200);
        if (key == u"OWNERS") {
            setBoxText(cbUserDest, value);
        } else if (key == u"TABLES") {
            setBoxText(cbTableDest, value);
            cbTableSourceChange();
        } else if (key == u"DBLD") {
            setBoxText(cbDBLDest, value);
        } else if (key == u"OWNERD") {
            setBoxText(cbUserSource, value);
        } else if (key == u"TABLED") {
            setBoxText(cbTableSource, value);
        } else if (key == u"FIELDS") {
            // The marks need the grid of the table now in the boxes, which the timer has had no
            // time to load. The names are also kept in m_sectionFields, so that a later load in
            // the same section marks them again.
            ensureColumns();
            for (const QString &name : value.split(u',')) {
                m_sectionFields << name;
                markField(name);
            }
        } else if (key == u"UPDATE") {
            cbUpdate->setChecked(value == u"TRUE");
        } else if (key == u"DELETE") {
            cbDelete->setChecked(value == u"TRUE");
        } else if (key == u"UNIQUE") {
            // The flag is separate from the list because a section without a UNIQUE line keeps the
            // primary key that loadColumns finds.
            m_sectionHasUnique = true;
            m_sectionUnique = value.split(u',');
            setUniqueList(m_sectionUnique);
        } else if (key == u"SEQUENCE") {
            const qsizetype comma = value.indexOf(u',');
            // Without a comma the line is ignored. "ID , ORD_SEQ" gives the field ID, with the
            // blank behind it removed, and the sequence ORD_SEQ, with the blank before it removed
            // and at most 50 characters kept.
            if (comma >= 0) {
                cbSequence->setChecked(true);
                paSequence->setVisible(true);
                QString field = value.left(comma);
                while (field.endsWith(u' '))
                    field.chop(1);
                edSeqField->setText(field);
                QString seq = value.mid(comma + 1);
                while (seq.startsWith(u' '))
                    seq.remove(0, 1);
                cbSeqName->setEditText(seq.left(50));
            }
        } else if (key == u"COMMIT") {
            // Only the exact value TRUE turns automatic commit on; anything else turns it off.
            commitStat = value == u"TRUE";
        }
    }
    // Ends a section that was left open, so that later column loads no longer bring back its key
    // and marks.
    m_inSection = false;
    // The page stays hidden unless at least one section failed, since runRefreshSQL writes there
    // only after an error.
    if (!meScriptErr->toPlainText().isEmpty()) {
        pcRefresh->setTabVisible(pcRefresh->indexOf(tsScriptErrors), true);
        pcRefresh->setCurrentWidget(tsScriptErrors);
    }
}

} // namespace tavo::workbench
