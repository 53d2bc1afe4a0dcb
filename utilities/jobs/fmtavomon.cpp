/*
 * Builds a four-tab window over one scheduled database job: it starts and stops the job, edits its
 * parameters and lists the warnings, transactions and long queries stored in the database. The
 * constructor ties each dataset to the shared Oracle session, to a grid or mapped fields, and to a
 * click handler. Control comes back through those handlers, which close a dataset, rebuild its SQL
 * where filters apply and open it again. Job and parameters load during construction, while the
 * three lists load each time the window is activated. The form keeps no copy of the rows; the
 * grids and memos read the datasets.
 */
#include "utilities/jobs/fmtavomon.h"

#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oraclenavigator.h"
#include "utilities/frame/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tavo::utilities {

namespace {

// A read-only grid whose current row is the dataset's.
QTableView *grid(QWidget *owner, const QString &name, ora::TOracleDataSet *ds)
{
    // Selection travels from the view to the dataset here: choosing a row moves the dataset's
    // cursor, which in turn drives whatever listens to that dataset, such as the memos.
    auto *g = new QTableView(owner);
    g->setObjectName(name);
    // The model is a child of the view, so it is deleted together with the grid.
    g->setModel(new ora::TOracleDataModel(ds, g));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // This must come after setModel, because Qt gives the view a new selection model whenever a
    // model is set, and a connection made earlier would listen to the wrong one.
    QObject::connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, g,
                     [ds](const QModelIndex &current) {
                         // An invalid index means that no row is current, as with an empty list.
                         // Skipping a row the dataset already stands on avoids a needless move,
                         // and an echo if the dataset's own move changed the view.
                         if (current.isValid() && current.row() != ds->CurrentRow())
                             guarded([&] { ds->MoveTo(current.row()); });
                     });
    return g;
}

} // namespace

// The function only does arithmetic on the values passed in and never reads the local clock, so
// the caller decides whose time counts.
QString naslednjihPetMinut(const QString &datum, int ura, int minuta)
{
    const QDate dan = QDate::fromString(datum, QStringLiteral("dd.MM.yyyy"));
    // The empty string is the only failure signal; a date such as "31.02." of any year ends here.
    if (!dan.isValid())
        return {};
    // Integer division rounds the minute down to a multiple of five, then five minutes are added.
    // Minute 7 gives 5 and then 10; minute 10 stays 10 and gives 15, so an exact boundary moves on
    // to the next one. At 23:58 the sum is 23:55 plus five minutes, which QDateTime carries to
    // 00:00 of the following day.
    const QDateTime naslednji = QDateTime(dan, QTime(ura, (minuta / 5) * 5)).addSecs(5 * 60);
    return naslednji.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// The order inside matters: sessions and SQL are set before anything opens, widgets exist before
// they are connected, and the first refresh comes last because it writes to fields created on the
// way.
TfmTavoMonitor::TfmTavoMonitor(workbench::TMainContext &main, QWidget *parent)
    : QWidget(parent, Qt::Window), main(main), job(main, QStringLiteral("ALL_JOBS"), QStringLiteral("%TAVO_MON%"), this)
{
    setObjectName(QStringLiteral("fmTavoMonitor"));
    setWindowTitle(QStringLiteral("TavoMon"));
    resize(860, 600);
    // These texts belong to the job control, which is shared with other forms; each form supplies
    // its own wording.
    job.nizStartGrant = QStringLiteral("Nimate pravice da zaženete opravilo: EXECUTE ANY PROCEDURE");
    job.nizKillMess = QStringLiteral("Ali res ustavljate opravilo?");
    job.nizKillUser = QStringLiteral("Prijavite se kot uporabnik, ki je zagnal proces!");
    // Every dataset needs its session before its first Open. Only quParam and quTrans get fixed
    // SQL below; the texts for quWarnings and quLongQU depend on filters and are built in their
    // click handlers.
    for (ora::TOracleDataSet *ds : {&quParam, &quWarnings, &quTrans, &quLongQU})
        ds->SetSession(&main.osOracle);
    // The rowid is fetched with the columns because this is the one dataset left editable, and the
    // rowid identifies the row to write back.
    quParam.SetSQL(QStringLiteral("select rowid, p.* from tavo_util.tmon_param p"));
    quTrans.SetSQL(QStringLiteral("select * from tavo_util.tmon_trans"));
    for (ora::TOracleDataSet *ds : {&quWarnings, &quTrans, &quLongQU})
        ds->SetReadOnly(true);
    // The mapper gets its dataset here, before the edit lambda below adds field mappings to it.
    mapper.SetDataSet(&quParam);

    auto *lay = new QVBoxLayout(this);
    pcDT = new QTabWidget(this);
    pcDT->setObjectName(QStringLiteral("pcDT"));
    lay->addWidget(pcDT, 1);

    // Warnings.
    tabWarnings = new QWidget(pcDT);
    tabWarnings->setObjectName(QStringLiteral("tabWarnings"));
    auto *wl = new QVBoxLayout(tabWarnings);
    auto *wf = new QHBoxLayout;
    wf->addWidget(new QLabel(QStringLiteral("Tip: "), tabWarnings));
    cbTip = new QComboBox(tabWarnings);
    cbTip->setObjectName(QStringLiteral("cbTip"));
    cbTip->addItems({QStringLiteral("*"), QStringLiteral("TS_FREESPACE"), QStringLiteral("DOLGEPOIZVEDBE"),
                     QStringLiteral("TRANSAKCIJE")});
    wf->addWidget(cbTip);
    wf->addWidget(new QLabel(QStringLiteral("Od Datuma:"), tabWarnings));
    edDatumOD = new QLineEdit(tabWarnings);
    edDatumOD->setObjectName(QStringLiteral("edDatumOD"));
    wf->addWidget(edDatumOD);
    cbBrisani = new QCheckBox(QStringLiteral("tudi brisani"), tabWarnings);
    cbBrisani->setObjectName(QStringLiteral("cbBrisani"));
    wf->addWidget(cbBrisani);
    btRFWarnings = button(tabWarnings, QStringLiteral("btRFWarnings"), QStringLiteral("&Osvezi"));
    wf->addWidget(btRFWarnings);
    wf->addStretch();
    wl->addLayout(wf);
    DBGrid3 = grid(tabWarnings, QStringLiteral("DBGrid3"), &quWarnings);
    wl->addWidget(DBGrid3, 1);
    pcDT->addTab(tabWarnings, QStringLiteral("Opozorila"));

    // Settings: the job and the tablespace thresholds.
    TabGlavni = new QWidget(pcDT);
    TabGlavni->setObjectName(QStringLiteral("TabGlavni"));
    auto *gl = new QVBoxLayout(TabGlavni);
    gl->addWidget(new QLabel(QStringLiteral("SETUP"), TabGlavni));
    auto *jobRow = new QHBoxLayout;
    auto *jobFields = new QFormLayout;
    // The job control creates its own display fields in this layout. The lines below rely on that,
    // since they use dbeLastDate and dbeJob.
    job.addFields(TabGlavni, jobFields, true);
    // labelForField returns a plain QWidget, so the text is set through the property system
    // instead of a cast to QLabel. It needs a labelled row for dbeLastDate, otherwise the pointer
    // is null.
    jobFields->labelForField(job.dbeLastDate)->setProperty("text", QStringLiteral("Last Date: "));
    dbeFailures = new QLineEdit(TabGlavni);
    dbeFailures->setObjectName(QStringLiteral("dbeFailures"));
    dbeFailures->setReadOnly(true);
    // Borrowing the palette gives this field the same look as the job control's own fields.
    dbeFailures->setPalette(job.dbeJob->palette());
    jobFields->addRow(QStringLiteral("Napak:"), dbeFailures);
    jobRow->addLayout(jobFields, 1);
    auto *jobButtons = new QVBoxLayout;
    btStart = button(TabGlavni, QStringLiteral("btStart"), QStringLiteral("&Start Job"));
    btStop = button(TabGlavni, QStringLiteral("btStop"), QStringLiteral("&Stop Job"));
    btJobRefresh = button(TabGlavni, QStringLiteral("btJobRefresh"), QStringLiteral("Refresh"));
    for (QPushButton *b : {btStart, btStop, btJobRefresh})
        jobButtons->addWidget(b);
    jobButtons->addStretch();
    jobRow->addLayout(jobButtons);
    gl->addLayout(jobRow);
    auto *params = new QFormLayout;
    // The pointer is taken by reference, so each call fills in a member of the form. One call
    // creates the edit, maps it to a column of quParam and adds a row with a label in front and a
    // hint or unit behind.
    const auto edit = [&](QLineEdit *&e, const QString &name, const QString &field, const QString &label,
                          const QString &after) {
        e = new QLineEdit(TabGlavni);
        e->setObjectName(name);
        mapper.AddMapping(e, field);
        auto *row = new QHBoxLayout;
        row->addWidget(e);
        row->addWidget(new QLabel(after, TabGlavni));
        params->addRow(label, row);
    };
    edit(DBEdit3, QStringLiteral("DBEdit3"), QStringLiteral("TS_TABLESPACES"), QStringLiteral("TableSpaces : "),
         QStringLiteral("(  DARV_INX; DARV_KAT; DARV_PR; .....  )"));
    edit(DBEdit4, QStringLiteral("DBEdit4"), QStringLiteral("TS_MALAMEJA"), QStringLiteral("Meja za manjše TS:"),
         QStringLiteral("Mb"));
    edit(DBEdit5, QStringLiteral("DBEdit5"), QStringLiteral("TS_VELIKAMEJA"), QStringLiteral("Meja za velike TS:"),
         QStringLiteral("Mb"));
    gl->addLayout(params);
    using N = ora::TOracleNavigator;
    onParam = new N(TabGlavni);
    onParam->setObjectName(QStringLiteral("onParam"));
    onParam->SetDataSet(&quParam);
    // Only post, cancel and refresh are offered, so this navigator gives no button for inserting
    // or deleting parameter rows.
    onParam->SetVisibleButtons({N::nbPost, N::nbCancel, N::nbRefresh});
    // Navigator errors do not pass through the guarded click handlers, so they need their own
    // route to the user.
    onParam->ErrorHandler = [](const QString &message) { showPlain(message); };
    gl->addWidget(onParam);
    gl->addStretch();
    pcDT->addTab(TabGlavni, QStringLiteral("Nastavitve"));

    // Transactions.
    TabPTrans = new QWidget(pcDT);
    TabPTrans->setObjectName(QStringLiteral("TabPTrans"));
    auto *tl = new QVBoxLayout(TabPTrans);
    DBGrid1 = grid(TabPTrans, QStringLiteral("DBGrid1"), &quTrans);
    tl->addWidget(DBGrid1, 2);
    DBMemo1 = new QPlainTextEdit(TabPTrans);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    tl->addWidget(DBMemo1, 1);
    btRefreshTrans = button(TabPTrans, QStringLiteral("btRefreshTrans"), QStringLiteral("&Osveži"));
    tl->addWidget(btRefreshTrans, 0, Qt::AlignLeft);
    pcDT->addTab(TabPTrans, QStringLiteral("Pregled transakcij"));

    // Long queries.
    TabPQU = new QWidget(pcDT);
    TabPQU->setObjectName(QStringLiteral("TabPQU"));
    auto *ql = new QVBoxLayout(TabPQU);
    dbgLongQU = grid(TabPQU, QStringLiteral("dbgLongQU"), &quLongQU);
    ql->addWidget(dbgLongQU, 2);
    DBMemo2 = new QPlainTextEdit(TabPQU);
    DBMemo2->setObjectName(QStringLiteral("DBMemo2"));
    ql->addWidget(DBMemo2, 1);
    auto *qf = new QHBoxLayout;
    qf->addWidget(new QLabel(QStringLiteral("Razvrščeno:"), TabPQU));
    // The connection uses clicked and not toggled. A click on one button would otherwise fire
    // twice, once for the button going off and once for the one going on.
    const auto radio = [&](QRadioButton *&r, const QString &name, const QString &text) {
        r = new QRadioButton(text, TabPQU);
        r->setObjectName(name);
        qf->addWidget(r);
        connect(r, &QRadioButton::clicked, this, [this] { guarded([this] { btOsveziDQClick(); }); });
    };
    radio(rbQU, QStringLiteral("rbQU"), QStringLiteral("QU"));
    radio(rbExecutions, QStringLiteral("rbExecutions"), QStringLiteral("executions"));
    radio(rbRowsperexec, QStringLiteral("rbRowsperexec"), QStringLiteral("rowsperexec"));
    radio(rbBufferGets, QStringLiteral("rbBufferGets"), QStringLiteral("buffergets"));
    radio(rbRowsProcessed, QStringLiteral("rbRowsProcessed"), QStringLiteral("rowsprocessed"));
    // setChecked from code does not emit clicked, so no query runs here. That matters because
    // btOsveziDQClick reads edPogoj, which is created two lines further down.
    rbQU->setChecked(true);
    qf->addWidget(new QLabel(QStringLiteral("Pogoj:"), TabPQU));
    // The initial "%" matches every row whose QU is not null, so the first load is unfiltered.
    edPogoj = new QLineEdit(QStringLiteral("%"), TabPQU);
    edPogoj->setObjectName(QStringLiteral("edPogoj"));
    qf->addWidget(edPogoj);
    btOsveziDQ = button(TabPQU, QStringLiteral("btOsveziDQ"), QStringLiteral("&Osveži"));
    btOsveziDQ->setDefault(true);
    qf->addWidget(btOsveziDQ);
    ql->addLayout(qf);
    pcDT->addTab(TabPQU, QStringLiteral("DolgePoizvedbe"));

    btKonec = button(this, QStringLiteral("btKonec"), QStringLiteral("&Konec"));
    lay->addWidget(btKonec, 0, Qt::AlignRight);

    // The memos show the current row's statement and tables.
    const auto memo = [this](QPlainTextEdit *m, ora::TOracleDataSet *ds, const QString &field) {
        // The memo is only for reading; the text can still be selected and copied.
        m->setReadOnly(true);
        // A closed or empty dataset, or a missing column, gives an empty memo, so the text of an
        // earlier row does not linger.
        const auto show = [m, ds, field] {
            ora::TField *f = ds->Active() && !ds->IsEmpty() ? ds->FindField(field) : nullptr;
            m->setPlainText(f ? f->AsString() : QString());
        };
        // Both signals are needed: a reset covers reopening the dataset, and currentChanged covers
        // moving between rows. The memo is the context object, so the connections end when it is
        // destroyed.
        connect(ds, &ora::TOracleDataSet::dataSetReset, m, show);
        connect(ds, &ora::TOracleDataSet::currentChanged, m, show);
    };
    memo(DBMemo1, &quTrans, QStringLiteral("TABLES"));
    memo(DBMemo2, &quLongQU, QStringLiteral("QU"));

    connect(btStart, &QPushButton::clicked, this, [this] { guarded([this] { btStartClick(); }); });
    connect(btStop, &QPushButton::clicked, this, [this] { guarded([this] { btStopClick(); }); });
    connect(btJobRefresh, &QPushButton::clicked, this, [this] { guarded([this] { btJobRefreshClick(); }); });
    connect(btRFWarnings, &QPushButton::clicked, this, [this] { guarded([this] { btRFWarningsClick(); }); });
    connect(btRefreshTrans, &QPushButton::clicked, this, [this] { guarded([this] { btRefreshTransClick(); }); });
    connect(btOsveziDQ, &QPushButton::clicked, this, [this] { guarded([this] { btOsveziDQClick(); }); });
    connect(btKonec, &QPushButton::clicked, this, &QWidget::close);

    // Only the job and its parameters load here. The other three lists wait for FormActivate,
    // which runs once the window is shown and becomes active.
    guarded([this] { btJobRefreshClick(); });
    pcDT->setCurrentWidget(TabGlavni);
}

TfmTavoMonitor *TfmTavoMonitor::open(workbench::TMainContext &main)
{
    // Closing only hides the form; it lives until the program ends.
    auto *form = new TfmTavoMonitor(main);
    form->show();
    return form;
}

// Activation is caught here because QWidget has no separate virtual handler for it. The event
// still goes on to the base class, which does its own work with it.
bool TfmTavoMonitor::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(e);
}

// Runs on every activation, so returning from another window also refreshes the lists. Each
// refresh has its own guarded call and does not depend on the result of the one before.
void TfmTavoMonitor::FormActivate()
{
    guarded([this] { btRefreshTransClick(); });
    guarded([this] { btOsveziDQClick(); });
    guarded([this] { btRFWarningsClick(); });
}

// Also called after starting and stopping, so that the fields show what the database now holds and
// not what the click intended.
void TfmTavoMonitor::btJobRefreshClick()
{
    job.RefreshJob();
    // FAILURES may be read only when a job row was found; without one the field is cleared.
    dbeFailures->setText(job.hasJob() ? job.quJobs.FieldByName(QStringLiteral("FAILURES")).AsString() : QString());
    // Closing and opening runs the query again, which also picks up parameters changed by other
    // sessions.
    quParam.Close();
    quParam.Open();
}

// Works out the first run, checks the privilege, submits the job and then reloads its state. A
// missing privilege ends the method before anything is submitted.
void TfmTavoMonitor::btStartClick()
{
    // The time comes from the database server, because the job queue runs by that clock and the
    // workstation's may differ. Date, hour and minute come from one row, so they belong to the
    // same moment.
    ora::TOracleQuery ura;
    ura.SetSession(&main.osOracle);
    ura.SetSQL(QStringLiteral("select to_char(sysdate,'DD.MM.YYYY'), to_char(sysdate,'HH24'), to_char(sysdate,'MI') "
                              "from dual"));
    ura.Execute();
    // The result has the form "dd.MM.yyyy HH:mm", which must keep matching the mask 'DD.MM.YYYY
    // HH24:MI' in the submit call below.
    const QString startnaUra =
        naslednjihPetMinut(ura.FieldAsString(0), ura.FieldAsString(1).toInt(), ura.FieldAsString(2).toInt());
    ura.Close();
    if (!job.privilegeOk())
        return;
    // The start is passed as a bind variable, while the interval is an expression the server
    // evaluates again for later runs: 1/(24*12) is 1/288 of a day, or five minutes. Only the
    // result Failed brings up a message.
    if (job.submit(QStringLiteral("begin TAVO_UTIL.TAVO_MONITOR; end;"),
                   QStringLiteral("to_date(:startnaUra,'DD.MM.YYYY HH24:MI')"), QStringLiteral("sysdate+1/(24*12)"),
                   false, {{QStringLiteral("startnaUra"), ora::otString, startnaUra}}) == TJobControl::Submitted::Failed)
        showPlain(QStringLiteral("Opravilo ni zagnano!"));
    btJobRefreshClick();
}

// The question to the user is handed over as a function, so the job control decides when to ask
// it. The refresh follows whatever the outcome.
void TfmTavoMonitor::btStopClick()
{
    job.removeJob(&workbench::TMainContext::sporocilo, false);
    btJobRefreshClick();
}

// Builds the where clause from the filters that are set, so a filter left open adds neither a
// condition nor a variable.
void TfmTavoMonitor::btRFWarningsClick()
{
    // With TS_FREESPACE chosen, deleted rows excluded and no date, the list joins to "messType =
    // :tip and deleted = 'N'". With "*", deleted rows included and no date it stays empty, and the
    // word "where" is left out as well.
    QStringList pogoji;
    if (cbTip->currentText() != u"*")
        pogoji << QStringLiteral("messType = :tip");
    if (!cbBrisani->isChecked())
        pogoji << QStringLiteral("deleted = 'N'");
    if (!edDatumOD->text().isEmpty())
        pogoji << QStringLiteral("WriteDate >= to_date(:datum)");
    quWarnings.Close();
    quWarnings.SetSQL(QStringLiteral("select * from tavo_util.tmon_warning\n") +
                      (pogoji.isEmpty() ? QString() : QStringLiteral("where ") + pogoji.join(QStringLiteral(" and ")) +
                                                          u'\n') +
                      QStringLiteral("order by Priority, WriteDate"));
    // Variables from the previous run are dropped first, because the new text may no longer
    // contain :tip or :datum.
    quWarnings.DeleteVariables();
    // This test and the one for the date must stay the same as those that add the conditions
    // above; otherwise a placeholder in the text would have no variable, or the reverse.
    if (cbTip->currentText() != u"*") {
        quWarnings.DeclareVariable(QStringLiteral("tip"), ora::otString);
        quWarnings.SetVariable(QStringLiteral("tip"), cbTip->currentText());
    }
    if (!edDatumOD->text().isEmpty()) {
        quWarnings.DeclareVariable(QStringLiteral("datum"), ora::otString);
        quWarnings.SetVariable(QStringLiteral("datum"), edDatumOD->text());
    }
    quWarnings.Open();
}

// The SQL is fixed, so reopening is enough; the reset also updates the memo beside the grid.
void TfmTavoMonitor::btRefreshTransClick()
{
    quTrans.Close();
    quTrans.Open();
}

// Serves both the refresh button and the five radio buttons, so choosing an order reloads the list
// at once.
void TfmTavoMonitor::btOsveziDQClick()
{
    // The order comes from the radio buttons only.
    QString order = QStringLiteral("QU");
    // A column cannot be a bind variable in order by, so it is picked from fixed texts. With
    // rbBufferGets checked the query ends in "order by BufferGets desc", largest first; with rbQU
    // checked the default stays and sorts ascending by statement text.
    if (rbExecutions->isChecked())
        order = QStringLiteral("executions desc");
    else if (rbRowsperexec->isChecked())
        order = QStringLiteral("rowsPerExec desc");
    else if (rbBufferGets->isChecked())
        order = QStringLiteral("BufferGets desc");
    else if (rbRowsProcessed->isChecked())
        order = QStringLiteral("RowsProcessed desc");
    quLongQU.Close();
    quLongQU.SetSQL(QStringLiteral("select * from tavo_util.tmon_longqu\nwhere upper(qu) like :pogoj\norder by ") +
                    order);
    quLongQU.DeclareVariable(QStringLiteral("pogoj"), ora::otString);
    // Both sides are in upper case, so the search ignores case. The text is used as a like pattern
    // as it stands: "%from dual%" finds statements containing it, while "from dual" without
    // wildcards finds only a statement equal to it.
    quLongQU.SetVariable(QStringLiteral("pogoj"), edPogoj->text().toUpper());
    quLongQU.Open();
}

} // namespace tavo::utilities
