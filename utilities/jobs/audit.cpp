/*
 * Controls the audit server job, the auditing parameter and the audit triggers from one window.
 * The constructor builds the controls, wires the buttons and runs FormCreate, which reads the
 * parameter, the list of audit tables, the job and the trigger counts in turn. The job part goes
 * through the TJobControl member, while the rest runs its own short queries on the session
 * main.osOracle. The list in meAudit and the two counts are read separately: btRefreshClick renews
 * only the list, switchTriggers only the counts.
 */
#include "utilities/jobs/audit.h"

#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "utilities/frame/widgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo::utilities {

namespace {

const QString kWhat = QStringLiteral("begin DARV.pckAuditServer.server; end;");

// Makes an Oracle identifier for DDL text, where bind variables are not possible. Inner quotes are
// doubled, so A"B becomes "A""B", and the outer quotes keep lower-case letters and special
// characters as they are.
QString quotedName(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

TfmAudit::TfmAudit(workbench::TMainContext &main, QWidget *parent)
    : QWidget(parent, Qt::Window), main(main),
      job(main, QStringLiteral("ALL_JOBS"), QStringLiteral("%PCKAUDITSERVER.SERVER%"), this)
{
    setObjectName(QStringLiteral("fmAudit"));
    resize(760, 520);
    auto *lay = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *fields = new QFormLayout;
    job.addFields(this, fields, false);
    top->addLayout(fields, 1);
    auto *jobButtons = new QVBoxLayout;
    btStart = button(this, QStringLiteral("btStart"), QStringLiteral("&Start Audit Server"));
    btStop = button(this, QStringLiteral("btStop"), QStringLiteral("&Stop Audit Server"));
    btJobRefresh = button(this, QStringLiteral("btJobRefresh"), QStringLiteral("Refresh"));
    btStopJob = button(this, QStringLiteral("btStopJob"), QStringLiteral("Stop job"));
    for (QPushButton *b : {btStart, btStop, btJobRefresh, btStopJob})
        jobButtons->addWidget(b);
    laFailure = new QLabel(this);
    laFailure->setObjectName(QStringLiteral("laFailure"));
    jobButtons->addWidget(laFailure);
    top->addLayout(jobButtons);
    lay->addLayout(top);

    auto *param = new QHBoxLayout;
    laParam = new QLabel(QStringLiteral("Auditing param:"), this);
    laParam->setObjectName(QStringLiteral("laParam"));
    cbAudit = new QComboBox(this);
    cbAudit->setObjectName(QStringLiteral("cbAudit"));
    cbAudit->setEditable(true);
    cbAudit->addItems({QStringLiteral("TRUE"), QStringLiteral("FALSE")});
    btChangeAudit = button(this, QStringLiteral("btChangeAudit"), QStringLiteral("Change"));
    param->addWidget(laParam);
    param->addWidget(cbAudit);
    param->addWidget(btChangeAudit);
    param->addStretch();
    lay->addLayout(param);

    auto *body = new QHBoxLayout;
    meAudit = new QPlainTextEdit(this);
    meAudit->setObjectName(QStringLiteral("meAudit"));
    meAudit->setReadOnly(true);
    body->addWidget(meAudit, 1);
    auto *right = new QVBoxLayout;
    laEnabledCaption = new QLabel(QStringLiteral("Enabled Audit Triggers : "), this);
    laEnabledTriggers = new QLabel(this);
    laEnabledTriggers->setObjectName(QStringLiteral("laEnabledTriggers"));
    laDisabledCaption = new QLabel(QStringLiteral("Disabled  Audit Triggers : "), this);
    laDisabledTriggers = new QLabel(this);
    laDisabledTriggers->setObjectName(QStringLiteral("laDisabledTriggers"));
    btRefresh = button(this, QStringLiteral("btRefresh"), QStringLiteral("&Refresh"));
    btExit = button(this, QStringLiteral("btExit"), QStringLiteral("&Exit"));
    btEnableTrigg = button(this, QStringLiteral("btEnableTrigg"), QStringLiteral("Enable Triggers"));
    btDisableTrigg = button(this, QStringLiteral("btDisableTrigg"), QStringLiteral("Disable Triggers"));
    // The element type is spelled out because the list mixes QLabel and QPushButton pointers, from
    // which no common type can be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{laEnabledCaption, laEnabledTriggers, laDisabledCaption,
                                                        laDisabledTriggers, btRefresh, btEnableTrigg, btDisableTrigg,
                                                        btExit})
        right->addWidget(w);
    right->addStretch();
    body->addLayout(right);
    lay->addLayout(body, 1);

    connect(btStart, &QPushButton::clicked, this, [this] { guarded([this] { btStartClick(); }); });
    connect(btStop, &QPushButton::clicked, this, [this] { guarded([this] { btStopClick(); }); });
    connect(btJobRefresh, &QPushButton::clicked, this, [this] { guarded([this] { btJobRefreshClick(); }); });
    connect(btStopJob, &QPushButton::clicked, this, [this] { guarded([this] { btStopJobClick(); }); });
    connect(btChangeAudit, &QPushButton::clicked, this, [this] { guarded([this] { btChangeAuditClick(); }); });
    connect(btRefresh, &QPushButton::clicked, this, [this] { guarded([this] { btRefreshClick(); }); });
    connect(btEnableTrigg, &QPushButton::clicked, this, [this] { guarded([this] { btEnableTriggClick(); }); });
    connect(btDisableTrigg, &QPushButton::clicked, this, [this] { guarded([this] { btDisableTriggClick(); }); });
    connect(btExit, &QPushButton::clicked, this, [this] { btExitClick(); });

    // The whole of FormCreate is one guarded call, so an exception in an early step skips the
    // later ones and leaves their controls unfilled.
    guarded([this] { FormCreate(); });
}

TfmAudit *TfmAudit::open(workbench::TMainContext &main)
{
    // Closing only hides the form; it lives until the program ends.
    auto *form = new TfmAudit(main);
    form->show();
    return form;
}

// The English branch sets only the title and the job's messages, because the constructor already
// gave the buttons English texts. The messages are set after job.ApplyCaptions, so they win over
// whatever that call puts there.
void TfmAudit::ApplyCaptions()
{
    job.ApplyCaptions();
    if (main.slovenian()) {
        setWindowTitle(QStringLiteral("AUDITING"));
        btStart->setText(QStringLiteral("Start AUDITINGA"));
        btStop->setText(QStringLiteral("Stop AUDITINGA"));
        btJobRefresh->setText(QStringLiteral("Osveži"));
        btStopJob->setText(QStringLiteral("Nasilno ustavi"));
        laParam->setText(QStringLiteral("Audit parameter:"));
        btChangeAudit->setText(QStringLiteral("Spremeni"));
        btRefresh->setText(QStringLiteral("&Osveži"));
        btExit->setText(QStringLiteral("&Izhod"));
        job.nizStartError = QStringLiteral("AUDIT zagon NEUSPEŠEN !");
        job.nizStopError = QStringLiteral("Ustavljanje auditiranja NEUSPEŠNO !");
    } else {
        setWindowTitle(QStringLiteral("AUDITING"));
        job.nizStartError = QStringLiteral("Cannot start audit server !");
        job.nizStopError = QStringLiteral("Cannot stop audit server !");
    }
}

void TfmAudit::FormCreate()
{
    ApplyCaptions();
    laFailure->clear();
    if (main.currMoreInstall) {
        ora::TOracleQuery q;
        q.SetSession(&main.osOracle);
        q.SetSQL(QStringLiteral("begin DARV.pckAuditKlient.setAuditUser(:upor); end;"));
        q.DeclareVariable(QStringLiteral("upor"), ora::otString);
        q.SetVariable(QStringLiteral("upor"), main.connUser);
        q.Execute();
    }
    readParam();
    btRefreshClick();
    job.RefreshJob();
    refreshCounts();
}

// Shows the value of the first matching row, or an empty text when there is none. setCurrentText
// accepts a value other than TRUE and FALSE because the combo box is editable.
void TfmAudit::readParam()
{
    ora::TOracleQuery q;
    q.SetSession(&main.osOracle);
    q.SetSQL(QStringLiteral("select val1_107 from darv.pr107par where attr_007 = 'Auditing' and stat_107 = '1'"));
    q.Execute();
    cbAudit->setCurrentText(q.Eof() ? QString() : q.Field(0).toString());
    q.Close();
}

// The privilege check comes before the question, so nobody is asked to confirm a start that is
// then refused. sysdate makes the job due at once, and the interval is passed empty.
void TfmAudit::btStartClick()
{
    if (!job.privilegeOk())
        return;
    if (!workbench::TMainContext::sporocilo(QStringLiteral("POTRDI ZAGON AUDIT SERVERJA !")))
        return;
    job.submitOnce(kWhat, QStringLiteral("sysdate"), QString(), job.nizStartError);
}

// Asks the server to end through its package, unlike btStopJobClick, which removes the job. The
// Oracle error is caught here and not left to guarded, so that the job row is read again after a
// failed call too.
void TfmAudit::btStopClick()
{
    if (!workbench::TMainContext::sporocilo(QStringLiteral("POTRDI USTAVITEV AUDIT SERVERJA !")))
        return;
    try {
        ora::TOracleQuery q;
        q.SetSession(&main.osOracle);
        q.SetSQL(QStringLiteral("begin DARV.PCKAUDITKLIENT.SHUTDOWNAUDIT; end;"));
        q.Execute();
    } catch (const ora::EOracleError &) {
        showPlain(job.nizStopError);
    }
    // The server ends its job a moment after the message: the row is read
    // again a few times.
    for (int i = 0; i < 10; ++i)
        job.RefreshJob();
}

void TfmAudit::btJobRefreshClick()
{
    job.RefreshJob();
}

void TfmAudit::btStopJobClick()
{
    job.removeJob(&workbench::TMainContext::sporocilo);
}

// Stores whatever text stands in the combo box, not just the two listed values. The where clause
// is that of readParam and must stay the same, or the form would show another row than it changes.
// Commit ends the transaction of the whole session, with other pending work on it.
void TfmAudit::btChangeAuditClick()
{
    ora::TOracleQuery q;
    q.SetSession(&main.osOracle);
    q.SetSQL(QStringLiteral("update darv.pr107par set val1_107 = :vrednost "
                            "where attr_007 = 'Auditing' and stat_107 = '1'"));
    q.DeclareVariable(QStringLiteral("vrednost"), ora::otString);
    q.SetVariable(QStringLiteral("vrednost"), cbAudit->currentText());
    q.Execute();
    main.osOracle.Commit();
}

// Writes one line per table of TAVO_AUDIT, with the first matching trigger by name and its status,
// or the table alone when no trigger is found. The trigger query is set up once and executed again
// for each table with a new :tabela; Close ends one result before the next.
void TfmAudit::btRefreshClick()
{
    meAudit->clear();
    ora::TOracleQuery tables;
    tables.SetSession(&main.osOracle);
    tables.SetSQL(QStringLiteral("select owner, table_name from all_tables where owner = 'TAVO_AUDIT' "
                                 "order by table_name"));
    ora::TOracleQuery trigger;
    trigger.SetSession(&main.osOracle);
    trigger.SetSQL(QStringLiteral("select trigger_name, status from all_triggers where owner = 'DARV' "
                                  "and table_name = :tabela and trigger_name like 'AUDIT%' order by trigger_name"));
    trigger.DeclareVariable(QStringLiteral("tabela"), ora::otString);
    QStringList lines;
    for (tables.Execute(); !tables.Eof(); tables.Next()) {
        const QString owner = tables.Field(0).toString(), name = tables.Field(1).toString();
        // The business name is at most ten characters, taken from the fifth on: ABC_INVOICE_LINES
        // gives INVOICE_LI, ABC_STOCK gives STOCK.
        const QString business = name.mid(4, 10);
        trigger.SetVariable(QStringLiteral("tabela"), business);
        trigger.Execute();
        if (trigger.Eof())
            lines << owner + u'.' + name;
        else
            lines << owner + u'.' + name + QStringLiteral("\t\t") + business + QStringLiteral("\t\ttrigger:") +
                         trigger.Field(0).toString() + QStringLiteral(" (") + trigger.Field(1).toString() + u')';
        trigger.Close();
    }
    tables.Close();
    meAudit->setPlainText(lines.join(u'\n'));
}

// Counts over every schema the user can see, not only DARV, so the numbers can exceed the triggers
// listed in meAudit. In the like pattern _ stands for any one character. group by returns no row
// for a status without triggers, so its label stays empty and does not show 0.
void TfmAudit::refreshCounts()
{
    laEnabledTriggers->clear();
    laDisabledTriggers->clear();
    ora::TOracleQuery q;
    q.SetSession(&main.osOracle);
    q.SetSQL(QStringLiteral("select status, count(*) from all_triggers where trigger_name like 'AUDIT_%' "
                            "group by status"));
    for (q.Execute(); !q.Eof(); q.Next()) {
        const QString status = q.Field(0).toString();
        if (status == u"ENABLED")
            laEnabledTriggers->setText(q.Field(1).toString());
        else if (status == u"DISABLED")
            laDisabledTriggers->setText(q.Field(1).toString());
    }
    q.Close();
}

// Switches the visible audit triggers that are not yet in the wanted state. action goes into the
// statement as plain text, so it must be ENABLE or DISABLE, as both callers pass. Oracle commits
// with each ALTER: triggers changed before an error stay changed, and pending work on the session
// is committed too.
void TfmAudit::switchTriggers(const QString &action)
{
    ora::TOracleQuery list;
    list.SetSession(&main.osOracle);
    list.SetSQL(QStringLiteral("select owner, trigger_name from all_triggers where trigger_name like 'AUDIT_%' "
                               "and status <> :stanje order by owner, trigger_name"));
    list.DeclareVariable(QStringLiteral("stanje"), ora::otString);
    // The status is the action with a D added: ENABLE looks for triggers whose status is not
    // ENABLED.
    list.SetVariable(QStringLiteral("stanje"), action + u'D');
    // The names are collected and the query closed before the first ALTER, so the dictionary does
    // not change under an open cursor.
    QList<std::pair<QString, QString>> triggers;
    for (list.Execute(); !list.Eof(); list.Next())
        triggers << std::pair{list.Field(0).toString(), list.Field(1).toString()};
    list.Close();
    // Each trigger by its owner: installation schemas carry the same trigger
    // names, and a bare name would switch the caller's own trigger instead.
    ora::TOracleQuery alter;
    alter.SetSession(&main.osOracle);
    for (const auto &[owner, name] : triggers) {
        alter.SetSQL(QStringLiteral("ALTER TRIGGER ") + quotedName(owner) + u'.' + quotedName(name) + u' ' + action);
        alter.Execute();   // an error stops the loop; the counts stay as they were
    }
    refreshCounts();
}

void TfmAudit::btEnableTriggClick()
{
    switchTriggers(QStringLiteral("ENABLE"));
}

void TfmAudit::btDisableTriggClick()
{
    switchTriggers(QStringLiteral("DISABLE"));
}

void TfmAudit::btExitClick()
{
    close();
}

} // namespace tavo::utilities
