/*
 * Looks up a dbms_job job in a jobs view by a LIKE marker, shows its first row in read-only
 * fields, and submits or removes it. The view and marker are fixed on construction, and the
 * statements run on the main context's Oracle session. submitOnce, and removeJob once its first
 * two checks are passed, read the queue again through RefreshJob, so the fields follow the
 * database. addFields has to run before removeJob, which takes the job number and creator from the
 * fields, and ApplyCaptions before a message is due.
 */
#include "utilities/frame/jobcontrol.h"

#include "common/exceptions.h"
#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "workbench/frame/maincontext.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPalette>

namespace tavo::utilities {

void showPlain(const QString &text)
{
    common::IMessageDlg(text, common::mtCustom, common::buttonSet(common::mbOK), 0);
}

// Only these two exception types stop here; anything else that work throws goes on to the caller.
// Whatever work had left to do after the throwing call is skipped.
void guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const ora::EOracleError &e) {
        common::IMessageDlg(e.Message(), common::mtError, common::buttonSet(common::mbOK), 0);
    } catch (const common::Exception &e) {
        common::IMessageDlg(e.message(), common::mtError, common::buttonSet(common::mbOK), 0);
    }
}

TJobControl::TJobControl(workbench::TMainContext &main, const QString &view, const QString &marker, QObject *parent)
    : QObject(parent), main(main), view(view), marker(marker)
{
    // The view name is joined into the text because Oracle cannot bind a table name; the marker is
    // a value and is bound. WHAT is upper-cased before the comparison, so the marker must be in
    // capitals: %ABC% finds "begin abc; end;", %abc% does not.
    quJobs.SetSession(&main.osOracle);
    quJobs.SetSQL(QStringLiteral("select job, log_user, next_date, broken, what, failures, last_date, total_time "
                                 "from ") +
                  view + QStringLiteral(" where upper(what) like :marker order by job"));
    quJobs.DeclareVariable(QStringLiteral("marker"), ora::otString);
    quJobs.SetReadOnly(true);

    quGrant.SetSession(&main.osOracle);
    quGrant.SetSQL(QStringLiteral("select count(*) stevilo from dba_sys_privs where grantee = :upor "
                                  "and privilege = 'EXECUTE ANY PROCEDURE'"));
    quGrant.DeclareVariable(QStringLiteral("upor"), ora::otString);

    quStart.SetSession(&main.osOracle);
    quDyn.SetSession(&main.osOracle);
}

// Without withRun, dbeLastDate and dbeTotalTime stay null, which showRow allows for. The order of
// the calls is the order of the rows in the form.
void TJobControl::addFields(QWidget *owner, QFormLayout *form, bool withRun)
{
    const auto field = [owner, form](const QString &name, const QString &label) {
        auto *e = new QLineEdit(owner);
        e->setObjectName(name);
        e->setReadOnly(true);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, QColor(0xc0, 0xc0, 0xc0));
        e->setPalette(p);
        form->addRow(label, e);
        return e;
    };
    dbeJob = field(QStringLiteral("dbeJob"), QStringLiteral("Job: "));
    dbeUser = field(QStringLiteral("dbeUser"), QStringLiteral("User: "));
    if (withRun)
        dbeLastDate = field(QStringLiteral("dbeLastDate"), QStringLiteral("Start Date: "));
    dbeStart = field(QStringLiteral("dbeStart"), QStringLiteral("Next Date: "));
    if (withRun)
        dbeTotalTime = field(QStringLiteral("dbeTotalTime"), QStringLiteral("Total time: "));
    dbeBroken = field(QStringLiteral("dbeBroken"), QStringLiteral("Broken: "));
    dbeWhat = field(QStringLiteral("dbeWhat"), QStringLiteral("What: "));
}

void TJobControl::ApplyCaptions()
{
    const QString user = main.connUser;
    if (main.slovenian()) {
        nizStartGrant = QStringLiteral("Uporabnik ") + user + QStringLiteral(" potrebuje EXECUTE ANY PROCEDURE pravico");
        nizKillMess = QStringLiteral("ALI ZARES NASILNO USTAVLJAŠ PROCESS?");
        nizKillUser = QStringLiteral("PROCESS LAHKO USTAVI SAMO UPORABNIK, KI GA JE KREIRAL !");
        nizKillJobYes = QStringLiteral("PROCES USTAVLJEN !");
        nizKillJobNo = QStringLiteral("PROCES NI USTAVLJEN!");
    } else {
        nizStartGrant = QStringLiteral("User ") + user + QStringLiteral(" need EXECUTE ANY PROCEDURE privilegee");
        nizKillMess = QStringLiteral("STOP THE JOB? ");
        nizKillUser = QStringLiteral("JOB CAN BE STOP ONLY BY USER, WHO CREATE IT !");
        nizKillJobYes = QStringLiteral("JOB STOPPED !");
        nizKillJobNo = QStringLiteral("JOB IS NOT STOPED !");
    }
}

void TJobControl::RefreshJob()
{
    // Closing first makes the next showRow find an inactive data set and empty the fields. If Open
    // then throws, the error goes to the caller and the fields stay empty.
    quJobs.Close();
    // Whatever the open does, the fields never show a row that was there
    // before.
    showRow();
    quJobs.SetVariable(QStringLiteral("marker"), marker);
    quJobs.Open();
    showRow();
}

void TJobControl::showRow()
{
    // The query is ordered by job, so the first row is the lowest job number: with jobs 41 and 57
    // matching, the fields show 41.
    const bool row = quJobs.Active() && !quJobs.IsEmpty();
    if (row)
        quJobs.First();
    const auto put = [this, row](QLineEdit *e, const char *column) {
        if (e)
            e->setText(row ? quJobs.FieldByName(QString::fromLatin1(column)).AsString() : QString());
    };
    put(dbeJob, "JOB");
    put(dbeUser, "LOG_USER");
    put(dbeStart, "NEXT_DATE");
    put(dbeBroken, "BROKEN");
    put(dbeWhat, "WHAT");
    put(dbeLastDate, "LAST_DATE");
    put(dbeTotalTime, "TOTAL_TIME");
}

bool TJobControl::privilegeOk()
{
    if (main.connUser.compare(QStringLiteral("DARV"), Qt::CaseInsensitive) == 0)
        return true;
    quGrant.Close();
    // Oracle keeps unquoted user names in capitals, so connUser is raised before it is compared
    // with GRANTEE. The count(*) gives one row even without a grant.
    quGrant.SetVariable(QStringLiteral("upor"), main.connUser.toUpper());
    quGrant.Open();
    const qlonglong count = quGrant.FieldByName(QStringLiteral("STEVILO")).AsInteger();
    quGrant.Close();
    if (count == 0) {
        showPlain(nizStartGrant);
        return false;
    }
    return true;
}

TJobControl::Submitted TJobControl::submit(const QString &what, const QString &firstRun, const QString &interval,
                                           bool once, const QList<ora::BindValue> &binds)
{
    // With once, the existence check and the submit are one block: no second
    // job of the marker is queued from here (two sessions at the same moment
    // can still both pass, as nothing is locked).
    const QString submitJob = QStringLiteral("dbms_job.submit(posel, :what, ") + firstRun +
                              QStringLiteral(", :razmik);\n");
    // firstRun becomes part of the PL/SQL text because it is an expression, while what and the
    // interval are bound. In the once form the commit stands in the branch that submits, so an
    // answer of NOK leaves nothing to commit.
    quStart.SetSQL(once ? QStringLiteral("declare\n"
                                         "  stevilo integer;\n"
                                         "  posel binary_integer;\n"
                                         "begin\n"
                                         "  select count(*) into stevilo from ") +
                              view +
                              QStringLiteral(" where upper(what) like :marker;\n"
                                             "  if stevilo > 0 then\n"
                                             "    :rez := 'NOK';\n"
                                             "  else\n"
                                             "    ") +
                              submitJob +
                              QStringLiteral("    commit;\n"
                                             "    :rez := 'OK';\n"
                                             "  end if;\n"
                                             "end;")
                        : QStringLiteral("declare\n"
                                         "  posel binary_integer;\n"
                                         "begin\n"
                                         "  ") +
                              submitJob +
                              QStringLiteral("  commit;\n"
                                             "  :rez := 'OK';\n"
                                             "end;"));
    // The two blocks use different variables: a marker left declared by an earlier call with once
    // would have no place in the plain block.
    quStart.DeleteVariables();
    for (const char *v : {"what", "razmik", "rez"})
        quStart.DeclareVariable(QString::fromLatin1(v), ora::otString);
    if (once) {
        quStart.DeclareVariable(QStringLiteral("marker"), ora::otString);
        quStart.SetVariable(QStringLiteral("marker"), marker);
    }
    for (const ora::BindValue &b : binds)
        quStart.DeclareVariable(b.name, b.type);
    quStart.SetVariable(QStringLiteral("what"), what);
    // A null interval makes dbms_job run the job a single time and then take it off the queue.
    quStart.SetVariable(QStringLiteral("razmik"), interval.isEmpty() ? QVariant() : QVariant(interval));
    // Cleared so that an answer from an earlier run cannot be taken for this one.
    quStart.SetVariable(QStringLiteral("rez"), QVariant());
    for (const ora::BindValue &b : binds)
        quStart.SetVariable(b.name, b.value);
    try {
        quStart.Execute();
    } catch (const ora::EOracleError &) {
        return Submitted::Failed;
    }
    return quStart.GetVariable(QStringLiteral("rez")).toString() == u"OK" ? Submitted::Ok : Submitted::Queued;
}

bool TJobControl::submitOnce(const QString &what, const QString &firstRun, const QString &interval,
                             const QString &startError)
{
    const bool ok = submit(what, firstRun, interval, true) == Submitted::Ok;
    if (!ok)
        showPlain(startError);
    RefreshJob();
    return ok;
}

void TJobControl::removeJob(const std::function<bool(const QString &)> &confirm, bool reportRemoval)
{
    if (dbeJob->text().isEmpty())
        return;
    // Oracle lets a job be removed through dbms_job only by its owner, so the refusal comes before
    // the question. Neither this return nor the one above reads the queue again.
    if (dbeUser->text().compare(main.connUser, Qt::CaseInsensitive) != 0) {
        showPlain(nizKillUser);
        return;
    }
    if (confirm(nizKillMess)) {
        // Committed at once: the queue's change takes effect only at
        // commit, and a removal reported done must be done for the queue.
        quDyn.SetSQL(QStringLiteral("begin\n"
                                    "  dbms_job.broken(:job, true);\n"
                                    "  dbms_job.remove(:job);\n"
                                    "  commit;\n"
                                    "end;"));
        quDyn.DeleteVariables();
        quDyn.DeclareVariable(QStringLiteral("job"), ora::otInteger);
        quDyn.SetVariable(QStringLiteral("job"), dbeJob->text().toLongLong());
        // The error is caught here so that RefreshJob below still runs. Without reportRemoval a
        // failure shows no text, and the job simply reappears in the fields. A declined question
        // also ends in the refresh.
        try {
            quDyn.Execute();
            if (reportRemoval)
                showPlain(nizKillJobYes);
        } catch (const ora::EOracleError &) {
            if (reportRemoval)
                showPlain(nizKillJobNo);
        }
    }
    RefreshJob();
}

} // namespace tavo::utilities
