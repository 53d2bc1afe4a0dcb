/*
 * Drives a scheduled load of a data warehouse: it submits or removes the job, follows the latest
 * process and lists the history. Job data comes from the local database, while process and history
 * tables are reached over a database link whose name skladisce checks. btRZadnjiClick is the hub:
 * it stores the latest process number in nJobZadnji and edID, which the marking, stopping and
 * filtering methods use later, so it must run before them. The status it finds also ticks or
 * clears cbAutoOsvezi, which starts and stops both timers, so polling begins and ends with the
 * process.
 */
#include "utilities/jobs/kocka.h"

#include "common/exceptions.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oranames.h"
#include "utilities/frame/widgets.h"
#include "workbench/shared/uppercaseedit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tavo::utilities {

namespace {

// The object name is set together with the text, so every edit on this form can be found by name.
QLineEdit *lineEdit(QWidget *owner, const QString &name, const QString &text = {})
{
    auto *e = new QLineEdit(text, owner);
    e->setObjectName(name);
    return e;
}

// Replaces the default captions of the job control's rows. A field without a QLabel in the form is
// left alone, so the call does no harm when a row has no caption.
void relabel(QFormLayout *form, QWidget *field, const QString &text)
{
    if (auto *l = qobject_cast<QLabel *>(form->labelForField(field)))
        l->setText(text);
}

// A text as a whole number; an error when it is none.
qlonglong celoStevilo(const QString &text)
{
    bool ok = false;
    // Blanks around the number are accepted, so " 42 " gives 42. An empty text, "4a" or a number
    // too large for 64 bits sets ok to false and leads to the exception.
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw common::Exception(QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"));
    return n;
}

} // namespace

// Builds the controls, connects them and then loads the first data. The loads at the end depend on
// each other, so their order has to be kept.
TfmKocka::TfmKocka(workbench::TMainContext &main, QWidget *parent)
    : QWidget(parent, Qt::Window), main(main),
      job(main, QStringLiteral("DBA_JOBS"), QStringLiteral("%FILL_ETL_MDW%"), this)
{
    setObjectName(QStringLiteral("fmKocka"));
    setWindowTitle(QStringLiteral("Kocka strežnik"));
    resize(960, 640);
    // These texts replace the job control's wording for this form, including the two results
    // reported after a job is stopped.
    job.nizStartGrant = QStringLiteral("NIMATE DOVOLJENJA ZA ZAGON KOCKA STREŽNIKA");
    job.nizKillUser = QStringLiteral("Proces lahko prekine samo lastnik!");
    job.nizKillMess = QStringLiteral("Zaustavljate proces?");
    job.nizKillJobYes = QStringLiteral("Uspešno ustavljen proces");
    job.nizKillJobNo = QStringLiteral("Neuspešno ustavljen proces");
    quZgodovina.SetSession(&main.osOracle);
    quZgodovina.SetReadOnly(true);

    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    lay->addLayout(top);

    // Top panel: the job.
    auto *jobBox = new QWidget(this);
    auto *jl = new QVBoxLayout(jobBox);
    auto *jobFields = new QFormLayout;
    // The job control adds its own fields first; the relabel calls and the palette copy below need
    // them to exist.
    job.addFields(jobBox, jobFields, true);
    relabel(jobFields, job.dbeJob, QStringLiteral("JOB : "));
    relabel(jobFields, job.dbeUser, QStringLiteral("User : "));
    relabel(jobFields, job.dbeLastDate, QStringLiteral("Zadnji dat.:"));
    relabel(jobFields, job.dbeStart, QStringLiteral("Naslednji dat.: "));
    relabel(jobFields, job.dbeTotalTime, QStringLiteral("Celotni čas:"));
    relabel(jobFields, job.dbeBroken, QStringLiteral("Broken :"));
    dbeThisDate = lineEdit(jobBox, QStringLiteral("dbeThisDate"));
    dbeThisDate->setReadOnly(true);
    dbeThisDate->setPalette(job.dbeJob->palette());
    jobFields->addRow(QStringLiteral("Trenutni dat.:"), dbeThisDate);
    jl->addLayout(jobFields);
    auto *startRow = new QHBoxLayout;
    startRow->addWidget(new QLabel(QStringLiteral("Podjetje : "), jobBox));
    edPodjetje = lineEdit(jobBox, QStringLiteral("edPodjetje"));
    startRow->addWidget(edPodjetje);
    startRow->addWidget(new QLabel(QStringLiteral("Datum:"), jobBox));
    // This bare time is a placeholder: the query near the end of the constructor puts the server's
    // date in front of it.
    edDatum = lineEdit(jobBox, QStringLiteral("edDatum"), QStringLiteral("23:55"));
    startRow->addWidget(edDatum);
    btStart = button(jobBox, QStringLiteral("btStart"), QStringLiteral("&Zagon procesa"));
    btJobRefresh = button(jobBox, QStringLiteral("btJobRefresh"), QStringLiteral("Osveži"));
    btStopJob = button(jobBox, QStringLiteral("btStopJob"), QStringLiteral("Prekini proces"));
    for (QPushButton *b : {btStart, btJobRefresh, btStopJob})
        startRow->addWidget(b);
    jl->addLayout(startRow);
    top->addWidget(jobBox, 3);

    // Right panel: the last process.
    auto *last = new QGroupBox(QStringLiteral("Zadnji proces "), this);
    last->setObjectName(QStringLiteral("gbZadnji"));
    auto *ll = new QFormLayout(last);
    edID = lineEdit(last, QStringLiteral("edID"));
    edStatus = lineEdit(last, QStringLiteral("edStatus"));
    edAkcija = lineEdit(last, QStringLiteral("edAkcija"));
    edStevec = lineEdit(last, QStringLiteral("edStevec"));
    for (QLineEdit *e : {edID, edStatus, edAkcija, edStevec}) {
        // The values are for display only. MarkProcessInterrupted reads edID back as a number, so
        // a user must not be able to type into it.
        e->setEnabled(false);
        ll->addRow(e);
    }
    btRZadnji = button(last, QStringLiteral("btRZadnji"), QStringLiteral("Osveži"));
    btRZadnji->setToolTip(QStringLiteral("Osvežitev zadnjega procesa"));
    btUstaviProces = button(last, QStringLiteral("btUstaviProces"), QStringLiteral("&Ustavi izvajanje celotne kocke"));
    btUstaviProces->setToolTip(QStringLiteral("Nastavi UstaviProces na \"D\" v dnevniku procesov"));
    cbAutoOsvezi = new QCheckBox(QStringLiteral("Automatsko osveževanje"), last);
    cbAutoOsvezi->setObjectName(QStringLiteral("cbAutoOsvezi"));
    ll->addRow(btRZadnji);
    ll->addRow(btUstaviProces);
    ll->addRow(cbAutoOsvezi);
    top->addWidget(last, 2);

    // History filter and grid.
    auto *filter = new QHBoxLayout;
    // The pointer is passed by reference, so each call fills in a member of the form while adding
    // its label and edit to the filter row.
    const auto filterEdit = [&](QLineEdit *&e, const QString &name, const QString &label, const QString &text) {
        filter->addWidget(new QLabel(label, this));
        e = lineEdit(this, name, text);
        filter->addWidget(e);
    };
    // "%" in a filter means no restriction; the history query tests for exactly this text.
    filterEdit(edDatOD, QStringLiteral("edDatOD"), QStringLiteral("Datum od :"), QStringLiteral("%"));
    filterEdit(edDatDO, QStringLiteral("edDatDO"), QStringLiteral("do:"), QStringLiteral("%"));
    filterEdit(edCas, QStringLiteral("edCas"), QStringLiteral("Cas>="), QStringLiteral("60"));
    filter->addWidget(new QLabel(QStringLiteral("min"), this));
    filterEdit(edAktivnost, QStringLiteral("edAktivnost"), QStringLiteral("Aktivnost :"), QStringLiteral("%"));
    // The history query compares upper(aktivnost) with this text, so lower case letters would
    // never match.
    workbench::upperCaseAsTyped(edAktivnost);
    cbStatus = new QCheckBox(QStringLiteral("samo napake"), this);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    cbZadnjiProces = new QCheckBox(QStringLiteral("prikaz samo zadnjega procesa"), this);
    cbZadnjiProces->setObjectName(QStringLiteral("cbZadnjiProces"));
    btRefreshZgod = button(this, QStringLiteral("btRefreshZgod"), QStringLiteral("&Osveži zgodovino"));
    btKonec = button(this, QStringLiteral("btKonec"), QStringLiteral("&Konec"));
    // The casts give the list one common element type, which the braces need because check boxes
    // and buttons are different classes.
    for (QWidget *w : {static_cast<QWidget *>(cbStatus), static_cast<QWidget *>(cbZadnjiProces),
                       static_cast<QWidget *>(btRefreshZgod), static_cast<QWidget *>(btKonec)})
        filter->addWidget(w);
    lay->addLayout(filter);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(new ora::TOracleDataModel(&quZgodovina, DBGrid1));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(DBGrid1, 1);

    tiOsvezi.setObjectName(QStringLiteral("tiOsvezi"));
    // The process record is read every ten seconds and the pipe twice a second, so the progress
    // text moves faster than the status. Neither timer is started here; cbAutoOsveziClick does
    // that.
    tiOsvezi.setInterval(10000);
    tiPipe.setObjectName(QStringLiteral("tiPipe"));
    tiPipe.setInterval(500);
    connect(&tiOsvezi, &QTimer::timeout, this, [this] { guarded([this] { btRZadnjiClick(); }); });
    connect(&tiPipe, &QTimer::timeout, this, [this] { guarded([this] { tiPipeTimer(); }); });
    // toggled also fires when code changes the box, which clicked does not. btRZadnjiClick relies
    // on this to start and stop the timers through setChecked.
    connect(cbAutoOsvezi, &QCheckBox::toggled, this, &TfmKocka::cbAutoOsveziClick);
    connect(btStart, &QPushButton::clicked, this, [this] { guarded([this] { btStartClick(); }); });
    connect(btJobRefresh, &QPushButton::clicked, this, [this] { guarded([this] { btJobRefreshClick(); }); });
    connect(btStopJob, &QPushButton::clicked, this, [this] { guarded([this] { btStopJobClick(); }); });
    connect(btRefreshZgod, &QPushButton::clicked, this, [this] { guarded([this] { btRefreshZgodClick(); }); });
    connect(btRZadnji, &QPushButton::clicked, this, [this] { guarded([this] { btRZadnjiClick(); }); });
    connect(btUstaviProces, &QPushButton::clicked, this, [this] { guarded([this] { btUstaviProcesClick(); }); });
    connect(btKonec, &QPushButton::clicked, this, &QWidget::close);

    // These three belong to a running process; btRZadnjiClick shows them when it finds one.
    edAkcija->hide();
    edStevec->hide();
    btUstaviProces->hide();
    edPodjetje->setText(main.currCubeCompany);
    // The lambda captures only this, so it writes this->main to reach the member; the bare name
    // would mean the constructor's parameter.
    guarded([this] {
        ora::TOracleQuery q;
        q.SetSession(&this->main.osOracle);
        q.SetSQL(QStringLiteral("select to_char(sysdate,'DD.MM.YYYY') from dual"));
        q.Execute();
        // The default start is 23:55 on the server's current day, in the form that btStartClick's
        // date mask expects.
        edDatum->setText(q.FieldAsString(0) + QStringLiteral(" 23:55"));
    });
    guarded([this] { RefreshJob(); });
    // The check box for the last process is still off here, so this load does not need edID, which
    // is filled by the next call.
    guarded([this] { btRefreshZgodClick(); });
    // Must come before the check below, because MarkProcessInterrupted takes its process number
    // from edID and does nothing while that is empty.
    guarded([this] { btRZadnjiClick(); });
    guarded([this] {
        // A process recorded as running while no cube job runs has ended.
        ora::TOracleQuery q;
        q.SetSession(&this->main.osOracle);
        // The count covers running jobs of all users whose text matches, not just the one this
        // form found. The underscore in a like pattern stands for any single character.
        q.SetSQL(QStringLiteral("select count(*) from dba_jobs_running r, dba_jobs j "
                                "where j.job = r.job and upper(j.what) like '%FILL_ETL_%'"));
        q.Execute();
        // If the record said "I", the call before has already switched on the automatic refresh,
        // so the next tick reads the changed row: status "N" with "P" shows "DELNO IZVEDENO Z
        // NAPAKAMI" and polling stops.
        if (q.Field(0).toLongLong() == 0)
            MarkProcessInterrupted();
    });
}

TfmKocka *TfmKocka::open(workbench::TMainContext &main)
{
    auto *form = new TfmKocka(main);
    form->show();
    return form;
}

// Turns a table name into one reached over the link: "zgodovina" with a link called DWH becomes
// "zgodovina@DWH".
QString TfmKocka::skladisce(const QString &table) const
{
    // A link name cannot be a bind variable and has to be joined into the SQL text, so it is
    // checked on each use. A name that fails throws, and the statement is never built.
    if (!veljavnoOracleIme(main.currCubeLink))
        throw common::Exception(QStringLiteral("Neveljavno ime povezave do skladišča: ") + main.currCubeLink);
    return table + u'@' + main.currCubeLink;
}

// Adds the start time of the current run to what the job control shows. The field is cleared
// first, so a job that has gone leaves no old time behind.
void TfmKocka::RefreshJob()
{
    job.RefreshJob();
    dbeThisDate->clear();
    if (!job.hasJob())
        return;
    ora::TOracleQuery q;
    q.SetSession(&main.osOracle);
    // THIS_DATE has a value only while the job is executing, so an empty field next to a filled
    // job row means that the job is waiting for its next run.
    q.SetSQL(QStringLiteral("select this_date from dba_jobs where job = :job"));
    q.DeclareVariable(QStringLiteral("job"), ora::otInteger);
    q.SetVariable(QStringLiteral("job"), job.quJobs.FieldByName(QStringLiteral("JOB")).AsInteger());
    q.Execute();
    if (!q.Eof())
        dbeThisDate->setText(q.FieldAsString(0));
}

void TfmKocka::btJobRefreshClick()
{
    RefreshJob();
}

// Passes three gates in turn: the privilege, the user's confirmation and the submit itself.
// Leaving at one of the first two changes nothing in the database.
void TfmKocka::btStartClick()
{
    if (!job.privilegeOk())
        return;
    if (!workbench::TMainContext::sporocilo(QStringLiteral("POTRDI ZAGON KOCKA STREŽNIKA !")))
        return;
    // The company enters the job's text as a literal with its quotes doubled,
    // so whatever it holds stays one text argument.
    const QString what = QStringLiteral("begin DARV.FILL_ETL_MDW('") +
                         QString(edPodjetje->text()).replace(u'\'', QStringLiteral("''")) +
                         QStringLiteral("','TRUE'); end;");
    // The first run is whatever edDatum holds, bound as text and converted with the mask, so it
    // must read like "DD.MM.YYYY 23:55". Later runs follow TRUNC(SYSDATE+1), which is the next
    // midnight. In the job's text a company written as A'B appears as 'A''B'.
    switch (job.submit(what, QStringLiteral("to_date(:Datum,'DD.MM.YYYY HH24:MI')"), QStringLiteral("TRUNC(SYSDATE+1)"),
                       true, {{QStringLiteral("Datum"), ora::otString, edDatum->text()}})) {
    case TJobControl::Submitted::Ok:
        break;
    // Queued is kept apart from Failed so that the user learns a job is already there, and not
    // that the submit went wrong.
    case TJobControl::Submitted::Queued:
        showPlain(QStringLiteral("NEUPEŠEN ZAGON! KOCKA STREŽNIK JE ŽE V TEKU!"));
        break;
    case TJobControl::Submitted::Failed:
        showPlain(QStringLiteral("NEUSPEŠEN ZAGON KOCKA STREŽNIKA"));
        break;
    }
    // Runs after all three outcomes, so the fields also show a job that was there before.
    RefreshJob();
}

// The process record is marked first, and this happens even if no job is found, so a record left
// at "I" can be closed from here too.
void TfmKocka::btStopJobClick()
{
    MarkProcessInterrupted();
    if (job.hasJob())
        job.removeJob(&workbench::TMainContext::sporocilo, true);
    RefreshJob();
}

// Finds the newest process, then turns its status into text, visible controls and the state of the
// automatic refresh. The refresh timer calls it as well, so it has to cope with being run again
// and again.
void TfmKocka::btRZadnjiClick()
{
    ora::TOracleQuery q;
    q.SetSession(&main.osOracle);
    q.SetSQL(QStringLiteral("select proces_id, status from ") + skladisce(QStringLiteral("zgodovina_log")) +
             QStringLiteral(" where proces_id = (select max(proces_id) from ") +
             skladisce(QStringLiteral("zgodovina_log")) + u')');
    q.Execute();
    // With an empty log these stay empty: the status text is cleared and the running controls are
    // hidden, while edID and nJobZadnji keep their earlier values.
    QString status, delno, akcija, ustavi;
    if (!q.Eof()) {
        nJobZadnji = q.Field(0).toLongLong();
        // The same query object is used again, so the first result is closed before the new text
        // is set.
        q.Close();
        q.SetSQL(QStringLiteral("select * from ") + skladisce(QStringLiteral("zgodovina_log")) +
                 QStringLiteral(" where proces_id = :id"));
        q.DeclareVariable(QStringLiteral("id"), ora::otInteger);
        q.SetVariable(QStringLiteral("id"), nJobZadnji);
        q.Execute();
        if (!q.Eof()) {
            edID->setText(q.FieldAsString(QStringLiteral("PROCES_ID")));
            status = q.FieldAsString(QStringLiteral("STATUS"));
            delno = q.FieldAsString(QStringLiteral("DELNOIZVEDENO"));
            akcija = q.FieldAsString(QStringLiteral("TRENUTNOSTANJEPROCESA"));
            ustavi = q.FieldAsString(QStringLiteral("USTAVIPROCES"));
        }
    }
    // Everything tied to a running process is hidden first and shown again only for "I", so a
    // process that has ended leaves nothing behind.
    edAkcija->hide();
    edStevec->hide();
    btUstaviProces->hide();
    QString text;
    if (status == u"I") {
        text = QStringLiteral("V IZVAJANJU");
        edAkcija->show();
        edStevec->show();
        edAkcija->setText(akcija);
        // Ticking the box starts both timers through toggled. On later ticks it is already
        // checked, no signal is sent and the timers run on undisturbed.
        cbAutoOsvezi->setChecked(true);
        // Once a stop has been requested the flag is "D" and the button disappears, so the request
        // is not offered twice.
        btUstaviProces->setVisible(ustavi != u"D");
    }
    // The prefix applies to the two finished states only: "O" with "U" gives "DELNO IZVEDENO", and
    // "N" without "P" or "U" gives "IZVEDENO Z NAPAKAMI".
    const QString prefix = delno == u"P" || delno == u"U" ? QStringLiteral("DELNO ") : QString();
    if (status == u"O")
        text = prefix + QStringLiteral("IZVEDENO");
    else if (status == u"N")
        text = prefix + QStringLiteral("IZVEDENO Z NAPAKAMI");
    // All four of these states end the polling, although "U" and "P" have no text of their own. An
    // unknown or empty status leaves the check box as it is.
    if (status == u"U" || status == u"P" || status == u"O" || status == u"N")
        cbAutoOsvezi->setChecked(false);
    edStatus->setText(text);
}

// Keeps the two timers in step with the check box, whether the user or btRZadnjiClick changed it.
void TfmKocka::cbAutoOsveziClick()
{
    const bool on = cbAutoOsvezi->isChecked();
    // The comparison avoids calling start on a running timer, which in Qt would begin its interval
    // again.
    if (on != tiOsvezi.isActive())
        on ? tiOsvezi.start() : tiOsvezi.stop();
    if (on != tiPipe.isActive())
        on ? tiPipe.start() : tiPipe.stop();
}

// Fetches one progress message from the database pipe. Receiving removes the message, so a second
// open form would take messages away from this one.
void TfmKocka::tiPipeTimer()
{
    ora::TOracleQuery q;
    q.SetSession(&main.osOracle);
    // receive_message returns 0 when a message arrived. Otherwise tekst stays null and nothing is
    // unpacked. At most one message is taken per tick, so a backlog clears at no more than two a
    // second.
    q.SetSQL(QStringLiteral("declare\n"
                            "  stanje integer;\n"
                            "  tekst varchar2(100);\n"
                            "begin\n"
                            "  stanje := dbms_pipe.receive_message('TAVO_KOCKA_MESS', 0.1);\n"
                            "  if stanje = 0 then\n"
                            "    dbms_pipe.unpack_message(tekst);\n"
                            "  end if;\n"
                            "  :tekst := tekst;\n"
                            "end;"));
    q.DeclareVariable(QStringLiteral("tekst"), ora::otString);
    q.Execute();
    const QString tekst = q.GetVariable(QStringLiteral("tekst")).toString();
    // An empty result means no news, so the last progress text stays on screen; a lone "*" is
    // ignored in the same way.
    if (!tekst.isEmpty() && tekst != u"*")
        edStevec->setText(tekst);
}

// Closes the record of a process that ended without doing so itself: it gets an end time, loses
// its current state and counts as partly done with errors.
void TfmKocka::MarkProcessInterrupted()
{
    // No process has been loaded yet, and celoStevilo would throw on an empty text.
    if (edID->text().isEmpty())
        return;
    ora::TOracleQuery q;
    q.SetSession(&main.osOracle);
    // The condition status = 'I' keeps finished processes unchanged, so calling this for one that
    // ended normally updates no row.
    q.SetSQL(QStringLiteral("update ") + skladisce(QStringLiteral("zgodovina_log")) +
             QStringLiteral(" set status = 'N', delnoIzvedeno = 'P', TrenutnoStanjeProcesa = null, datumDO = sysdate "
                            "where proces_id = :id and status = 'I'"));
    q.DeclareVariable(QStringLiteral("id"), ora::otInteger);
    q.SetVariable(QStringLiteral("id"), celoStevilo(edID->text()));
    q.Execute();
    // The commit makes the change visible to other sessions and ends the transaction, which would
    // otherwise hold the row lock.
    main.osOracle.Commit();
}

// Only sets a flag in the process record; it neither removes the job nor changes the status. The
// number comes from nJobZadnji, which btRZadnjiClick has set by the time it shows this button.
void TfmKocka::btUstaviProcesClick()
{
    ora::TOracleQuery q;
    q.SetSession(&main.osOracle);
    q.SetSQL(QStringLiteral("update ") + skladisce(QStringLiteral("zgodovina_log")) +
             QStringLiteral(" set UstaviProces = 'D' where proces_id = :id"));
    q.DeclareVariable(QStringLiteral("id"), ora::otInteger);
    q.SetVariable(QStringLiteral("id"), nJobZadnji);
    q.Execute();
    main.osOracle.Commit();
}

// Unlike a query built from pieces, the text always contains all the conditions, and each one is
// switched off by a special value in its variable.
void TfmKocka::btRefreshZgodClick()
{
    // Both this conversion and the check of the link can throw. They come before Close, so after
    // such an error the grid still shows the previous rows. The value 0 stands for all processes.
    const qlonglong proces = cbZadnjiProces->isChecked() ? celoStevilo(edID->text()) : 0;
    const QString tabela = skladisce(QStringLiteral("zgodovina"));
    quZgodovina.Close();
    // With the starting values "%", "%", "60", "%" and the boxes off, only two conditions restrict
    // the list: login and logout rows are left out, and cas must be at least 60. A variable may
    // occur twice in the text but is declared once.
    quZgodovina.SetSQL(QStringLiteral("select * from ") + tabela +
                       QStringLiteral("\nwhere proces not in ('LOGOUT', 'LOGIN')\n"
                                      "  and (:datod = '%' or datum >= to_date(:datod, 'DD.MM.YYYY'))\n"
                                      "  and (:datdo = '%' or datum <= to_date(:datdo, 'DD.MM.YYYY'))\n"
                                      "  and cas >= to_number(:cas)\n"
                                      "  and (:aktivnost = '%' or upper(aktivnost) like :aktivnost)\n"
                                      "  and (:status = '%' or status like 'NOK%')\n"
                                      "  and (:proces = 0 or proces_id = :proces)\n"
                                      "order by zgodovina_id desc"));
    for (const char *v : {"datod", "datdo", "cas", "aktivnost", "status"})
        quZgodovina.DeclareVariable(QString::fromLatin1(v), ora::otString);
    quZgodovina.DeclareVariable(QStringLiteral("proces"), ora::otInteger);
    quZgodovina.SetVariable(QStringLiteral("datod"), edDatOD->text());
    quZgodovina.SetVariable(QStringLiteral("datdo"), edDatDO->text());
    quZgodovina.SetVariable(QStringLiteral("cas"), edCas->text());
    quZgodovina.SetVariable(QStringLiteral("aktivnost"), edAktivnost->text());
    // The value "NOK" only has to differ from "%" to switch the condition on; the pattern 'NOK%'
    // itself is fixed in the SQL.
    quZgodovina.SetVariable(QStringLiteral("status"), cbStatus->isChecked() ? QStringLiteral("NOK") : QStringLiteral("%"));
    quZgodovina.SetVariable(QStringLiteral("proces"), proces);
    quZgodovina.Open();
}

} // namespace tavo::utilities
