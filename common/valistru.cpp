/*
 * Checks the structure of one owner's tables with Oracle's ANALYZE TABLE, one table or the whole
 * filtered list. A refresh fills quTables, the analysis buttons pass its table names to validate,
 * and errors are collected in meNapake. In tavo_sql, finish then shows the rows of INVALID_ROWS in
 * the same grid; TAVO_MON ends with a message instead. The work runs in the GUI thread and lets
 * events through between tables, so the form can be closed in the middle of a run, and callers
 * must heed validate's result.
 */
#include "common/valistru.h"

#include "common/imessagedlg.h"
#include "oracle/dataset/sqlscan.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace tavo::common {

namespace {

// Oracle's VALIDATE STRUCTURE lists misplaced rows of partitioned tables in a table of this name
// when the statement has no INTO clause. Oracle fills it, so names and types of the columns must
// stay as they are.
const QString kInvalidRows = QStringLiteral(
    " create table INVALID_ROWS (  owner_name         varchar2(30),  table_name         varchar2(30),  "
    "partition_name     varchar2(30),  subpartition_name  varchar2(30),  head_rowid         rowid,  "
    "analyze_timestamp  date )");

// For statements without variables or results. An Oracle error passes to the caller, which create
// uses to choose its next step.
void run(ora::TOracleSession *session, const QString &sql)
{
    ora::TOracleQuery q;
    q.SetSession(session);
    q.SetSQL(sql);
    q.Execute();
}

} // namespace

// Prepares INVALID_ROWS before a form exists. Truncating comes first because it both empties an
// existing table and shows whether there is one. This happens once per form, not before each
// analysis. TAVO_MON does not show that table and skips the step.
TfmValiStru *TfmValiStru::create(const TValiStruHost &host, QWidget *parent)
{
    if (host.program == Program::Workbench) {
        try {
            run(host.session, QStringLiteral("truncate table invalid_rows"));
        } catch (const ora::EOracleError &) {
            // Tried after any Oracle error of the truncate, not just a missing table. If this
            // fails too, the error leaves create and no form is built.
            run(host.session, kInvalidRows);
        }
    }
    return new TfmValiStru(host, parent);
}

TfmValiStru::TfmValiStru(const TValiStruHost &host, QWidget *parent) : QWidget(parent), m_host(host)
{
    // Closing the form also deletes it, so it must be created with new, as create does, and code
    // that lets events through must check that the form still exists.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmValiStru"));
    setWindowTitle(QStringLiteral("Validacija Struktur"));
    const bool monitor = m_host.program == Program::Monitor;
    const bool slo = slovenian();

    auto *l = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edTabFilter = new QLineEdit(this);
    edTabFilter->setObjectName(QStringLiteral("edTabFilter"));
    if (monitor) {
        for (QLineEdit *e : {edUser, edTabFilter})
            connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
                // setText does not emit textEdited, so the handler does not call itself.
                if (t != t.toUpper())
                    e->setText(t.toUpper());
            });
    }
    btRefresh = new QPushButton(slo ? QStringLiteral("Osveži") : QStringLiteral("Refresh"), this);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btExit = new QPushButton(slo ? QStringLiteral("&Izhod") : QStringLiteral("&Exit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    top->addWidget(new QLabel(slo ? QStringLiteral("Lastnik:") : QStringLiteral("Owner:"), this));
    top->addWidget(edUser);
    top->addWidget(new QLabel(QStringLiteral("Filter:"), this));
    top->addWidget(edTabFilter);
    top->addWidget(btRefresh);
    if (!monitor) {
        btRepair = new QPushButton(slo ? QStringLiteral("&Popravi") : QStringLiteral("&Repair"), this);
        btRepair->setObjectName(QStringLiteral("btRepair"));
        // Without a callback from the host the button is shown but disabled.
        btRepair->setEnabled(bool(m_host.openRepair));
        top->addWidget(btRepair);
        connect(btRepair, &QPushButton::clicked, this, [this] {
            if (m_host.openRepair)
                m_host.openRepair();
        });
    }
    top->addWidget(btExit);
    l->addLayout(top);

    paTables = new QWidget(this);
    paTables->setObjectName(QStringLiteral("paTables"));
    auto *pl = new QVBoxLayout(paTables);
    pl->setContentsMargins(0, 0, 0, 0);
    dbgTables = new QTableView(paTables);
    dbgTables->setObjectName(QStringLiteral("dbgTables"));
    dbgTables->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgTables->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgTables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pl->addWidget(dbgTables, 1);
    paButtons = new QWidget(paTables);
    paButtons->setObjectName(QStringLiteral("paButtons"));
    auto *bl = new QHBoxLayout(paButtons);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(new QLabel(slo ? QStringLiteral("ANALIZIRANJE TABELE:") : QStringLiteral("ANALYZE TABLE:"), paButtons));
    laAnalTable = new QLabel(paButtons);
    laAnalTable->setObjectName(QStringLiteral("laAnalTable"));
    bl->addWidget(laAnalTable, 1);
    cbCascade = new QCheckBox(slo ? QStringLiteral("Kaskadno") : QStringLiteral("Cascade"), paButtons);
    cbCascade->setObjectName(QStringLiteral("cbCascade"));
    bl->addWidget(cbCascade);
    btAnalSelected = new QPushButton(slo ? QStringLiteral("Analiza izbrane tabele") : QStringLiteral("Analyze selected table"),
                                     paButtons);
    btAnalSelected->setObjectName(QStringLiteral("btAnalSelected"));
    btAnalAll = new QPushButton(slo ? QStringLiteral("Analiza vseh tabel") : QStringLiteral("Analyze all tables"), paButtons);
    btAnalAll->setObjectName(QStringLiteral("btAnalAll"));
    btStop = new QPushButton(slo ? QStringLiteral("Prekini") : QStringLiteral("Cancel"), paButtons);
    btStop->setObjectName(QStringLiteral("btStop"));
    bl->addWidget(btAnalSelected);
    bl->addWidget(btAnalAll);
    bl->addWidget(btStop);
    pl->addWidget(paButtons);
    meNapake = new QPlainTextEdit(paTables);
    meNapake->setObjectName(QStringLiteral("meNapake"));
    meNapake->setReadOnly(true);
    pl->addWidget(meNapake);
    // Hidden until the first refresh, the panel keeps its place, so the
    // filters stay at the top.
    QSizePolicy keepPlace = paTables->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    paTables->setSizePolicy(keepPlace);
    paTables->setVisible(false);
    l->addWidget(paTables, 1);

    // Set up here but not started. Once started, its first tick stops it and runs a refresh and a
    // full analysis, see tiStartTimer.
    tiStart = new QTimer(this);
    tiStart->setObjectName(QStringLiteral("tiStart"));
    tiStart->setInterval(500);
    tiStart->setSingleShot(false);

    quTables = new ora::TOracleDataSet(this);
    quTables->setObjectName(QStringLiteral("quTables"));
    quTables->SetSession(m_host.session);
    // TAVO_MON reads the DBA_ view, tavo_sql the ALL_ view, which lists just the tables the
    // logged-on user may access. Both statements use the same variables, so btRefreshClick needs
    // no case for the program.
    quTables->SetSQL(monitor ? QStringLiteral("select table_name from dba_tables\n"
                                              "where owner=:upor and table_name like :tabFilter")
                             : QStringLiteral("select table_name from all_tables\n"
                                              "where owner=:upor and table_name like :tabFilter"));
    quTables->DeclareVariable(QStringLiteral("upor"), ora::otString);
    quTables->DeclareVariable(QStringLiteral("tabFilter"), ora::otString);
    quTables->SetReadOnly(true);
    // Created for tavo_sql alone. Code that both programs run must test quNapake for null, as
    // showTables does; finish does not test it and may be called for tavo_sql only.
    if (!monitor) {
        quNapake = new ora::TOracleDataSet(this);
        quNapake->setObjectName(QStringLiteral("quNapake"));
        quNapake->SetSession(m_host.session);
        quNapake->SetSQL(QStringLiteral("select * from invalid_rows"));
        quNapake->SetReadOnly(true);
    }
    quDyn = new ora::TOracleQuery(this);
    quDyn->setObjectName(QStringLiteral("quDyn"));
    quDyn->SetSession(m_host.session);
    // One model serves the grid for both datasets: showTables points it at quTables, finish at
    // quNapake.
    m_model = new ora::TOracleDataModel(quTables, this);
    dbgTables->setModel(m_model);
    m_model->followView(dbgTables);

    nizKonec = slo ? QStringLiteral("KONEC ANALIZIRANJA TABEL") : QStringLiteral("END OF ANALYZING TABLES");
    laAnalTable->clear();
    edUser->setText(m_host.defaultOwner);
    pAuto = false;
    resize(640, 480);

    connect(btRefresh, &QPushButton::clicked, this, &TfmValiStru::btRefreshClick);
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(btAnalSelected, &QPushButton::clicked, this, &TfmValiStru::btAnalSelectedClick);
    connect(btAnalAll, &QPushButton::clicked, this, &TfmValiStru::btAnalAllClick);
    connect(btStop, &QPushButton::clicked, this, &TfmValiStru::btStopClick);
    connect(tiStart, &QTimer::timeout, this, &TfmValiStru::tiStartTimer);
}

TfmValiStru::~TfmValiStru() = default;

// TAVO_MON is Slovenian whatever the host's language says; otherwise the language must be exactly
// "SLO".
bool TfmValiStru::slovenian() const
{
    return m_host.program == Program::Monitor || m_host.language == QStringLiteral("SLO");
}

void TfmValiStru::closeEvent(QCloseEvent *event)
{
    // A loop in hand stops after its table and leaves the form alone.
    m_closed = true;
    pKonec = true;
    // Keeps a pending tick from starting a new run on a form that is closing.
    tiStart->stop();
    QWidget::closeEvent(event);
}

// Undoes what finish does when it shows invalid rows: the grid goes back to the table list and the
// analysis buttons return. It does not query; btRefreshClick does that next.
void TfmValiStru::showTables()
{
    if (quNapake)
        quNapake->Close();
    m_model->SetDataSet(quTables);
    paButtons->setVisible(true);
    laAnalTable->clear();
}

// An empty owner ends the refresh before quTables is closed, so a list read earlier stays. If the
// query fails, quTables has already been closed, and the analysis buttons do nothing until a
// refresh succeeds.
void TfmValiStru::btRefreshClick()
{
    showTables();
    const QString owner = edUser->text();
    if (owner.isEmpty()) {
        IMessageDlg(QStringLiteral("Owner is empty!"), mtInformation, buttonSet(mbOK), 0);
        return;
    }
    try {
        quTables->Close();
        quTables->SetVariable(QStringLiteral("upor"), owner);
        // The filter is a prefix: "EMP" becomes EMP% and finds EMP and EMP_HIST, while an empty
        // field becomes % and finds all tables of the owner. A % or _ typed by the user works as a
        // LIKE wildcard.
        quTables->SetVariable(QStringLiteral("tabFilter"), edTabFilter->text() + u'%');
        quTables->Open();
    } catch (const ora::EOracleError &e) {
        IMessageDlg(e.Message(), mtError, buttonSet(mbOK), 0);
        return;
    }
    paTables->setVisible(true);
}

// ANALYZE takes no bind variables for names, so owner and table go into the text, each through
// ora::sqlName. CASCADE extends the check to the table's indexes and so can take much longer.
QString TfmValiStru::validateStatement(const QString &table) const
{
    QString sql = QStringLiteral("ANALYZE TABLE ") + ora::sqlName(edUser->text()) + u'.' + ora::sqlName(table)
                  + QStringLiteral(" VALIDATE STRUCTURE ");
    if (cbCascade->isChecked())
        sql += QStringLiteral(" CASCADE");
    return sql;
}

// Analyzes one table and returns whether the form is still in use, not whether the table is sound.
// An Oracle error goes to meNapake and still gives true, so a bad table does not stop a run over
// the list. After false the caller must return at once without touching a member.
bool TfmValiStru::validate(const QString &table)
{
    // Becomes null if the form is deleted while events are processed, which a plain this pointer
    // would not show.
    const QPointer<TfmValiStru> self(this);
    laAnalTable->setText(table);
    // Paints the table name before Execute blocks the thread, and lets waiting clicks in,
    // including one that closes the form.
    QCoreApplication::processEvents();
    // self is tested first because m_closed is a member and must not be read once the form is
    // gone.
    if (!self || m_closed)
        return false;
    try {
        quDyn->SetSQL(validateStatement(table));
        quDyn->Execute();
    } catch (const ora::EOracleError &e) {
        meNapake->appendPlainText(table + u' ' + QString::number(e.ErrorCode()) + u' ' + e.Message());
        if (m_host.program == Program::Monitor)
            meNapake->appendPlainText(QString(53, u'-'));
    }
    laAnalTable->clear();
    // The form can be closed here as well, with clicks made while the statement ran, hence the
    // same test in the return.
    QCoreApplication::processEvents();
    return self && !m_closed;
}

void TfmValiStru::btAnalSelectedClick()
{
    // Without an open list or with no row in it there is no table name to read.
    if (!quTables->Active() || quTables->IsEmpty())
        return;
    // TAVO_MON starts each analysis with an empty error list; in tavo_sql the errors of earlier
    // runs stay above the new ones.
    if (m_host.program == Program::Monitor)
        meNapake->clear();
    const QString table = quTables->FieldByName(QStringLiteral("table_name")).AsString();
    if (!validate(table))
        return;
    QGuiApplication::restoreOverrideCursor();
    if (m_host.program == Program::Monitor)
        IMessageDlg(QStringLiteral("END OF ANALYZING TABLE"), mtCustom, buttonSet(mbOK), 0);
    else
        finish();
}

// Walks the list from its first row, whatever row is current. A stop by pKonec takes effect
// between tables, since a running statement is not interrupted, and the closing message or finish
// still follows.
void TfmValiStru::btAnalAllClick()
{
    if (!quTables->Active())
        return;
    if (m_host.program == Program::Monitor)
        meNapake->clear();
    // Reset before the loop, or a stop left from an earlier run would end this one before its
    // first table.
    pKonec = false;
    // Meant for errors while moving through quTables; errors of the analysis itself are already
    // handled in validate.
    try {
        quTables->First();
        while (!quTables->Eof() && !pKonec) {
            if (!validate(quTables->FieldByName(QStringLiteral("table_name")).AsString()))
                return;   // closed: the form is going
            quTables->Next();
        }
    } catch (const ora::EOracleError &e) {
        IMessageDlg(e.Message(), mtError, buttonSet(mbOK), 0);
    }
    QGuiApplication::restoreOverrideCursor();
    if (m_host.program == Program::Monitor)
        IMessageDlg(QStringLiteral("END OF ANALYZING TABLES"), mtCustom, buttonSet(mbOK), 0);
    else
        finish();
}

// Ends a run in tavo_sql. If INVALID_ROWS is empty, it reports the end; otherwise the rows replace
// the table list in the grid and the analysis buttons are hidden until the next refresh.
void TfmValiStru::finish()
{
    try {
        // Closed and opened again so that rows added by the run just ended are read; an already
        // open dataset would still hold the earlier result.
        quNapake->Close();
        quNapake->Open();
    } catch (const ora::EOracleError &e) {
        IMessageDlg(e.Message(), mtError, buttonSet(mbOK), 0);
        return;
    }
    if (quNapake->IsEmpty()) {
        quNapake->Close();
        // In automatic mode a run without invalid rows closes the form with no message, so nobody
        // has to confirm it. With invalid rows the form stays open and shows them.
        if (pAuto)
            close();
        else
            IMessageDlg(nizKonec, mtInformation, buttonSet(mbOK), 0);
        return;
    }
    m_model->SetDataSet(quNapake);
    paButtons->setVisible(false);
}

void TfmValiStru::tiStartTimer()
{
    // Stopped first because the timer repeats each 500 ms and the calls below process events: a
    // further tick would start a second run inside the first.
    tiStart->stop();
    btRefreshClick();
    // A refresh whose query failed leaves the dataset closed, and the analysis is then skipped.
    if (quTables->Active())
        btAnalAllClick();
}

} // namespace tavo::common
