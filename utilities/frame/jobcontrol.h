#pragma once
// TJobControl: what the job forms of tavo_sql share about their job in the
// Oracle job queue. A form's job is the set of rows of its view whose
// upper(WHAT) is like the form's marker; the grey fields show the first row.
// The helper reads that row, checks the right to start a job, submits the
// job once (the existence check and the submit are one block), and removes
// the job for its creator.
#include "oracle/dataset/oracledataset.h"
#include "oracle/oraclequery.h"

#include <QObject>
#include <QString>

#include <functional>

class QFormLayout;
class QLineEdit;
class QWidget;

namespace tavo::workbench {
class TMainContext;
}

namespace tavo::utilities {

// A message in the standard box with an OK button.
void showPlain(const QString &text);

// Runs work; a database error (or another error of the access layer) is shown
// with its message and the form goes on.
void guarded(const std::function<void()> &work);

class TJobControl : public QObject
{
    Q_OBJECT
public:
    // view: ALL_JOBS or DBA_JOBS; marker: the LIKE pattern of the form's job.
    TJobControl(workbench::TMainContext &main, const QString &view, const QString &marker, QObject *parent = nullptr);

    // The grey read-only job fields, added to form with the labels the form
    // uses. withRun adds LAST_DATE ("Start Date: ") and TOTAL_TIME.
    void addFields(QWidget *owner, QFormLayout *form, bool withRun);

    // --- messages (ApplyCaptions fills them)
    QString nizStartGrant, nizStartError, nizStopError, nizKillMess, nizKillUser, nizKillJobYes, nizKillJobNo;
    // The English messages of the job control, then the Slovenian ones when
    // the program's language is "SLO"; the grant text names connUser as it
    // is now.
    void ApplyCaptions();

    // Closes and reopens quJobs and shows its first row (empty fields
    // without one).
    void RefreshJob();
    bool hasJob() const { return !quJobs.IsEmpty(); }

    // True when the user may start the job: DARV always, another user only
    // with EXECUTE ANY PROCEDURE granted directly (quGrant). A refusal shows
    // nizStartGrant.
    bool privilegeOk();

    // What a submit did.
    enum class Submitted { Ok, Queued, Failed };

    // Submits what as a job and commits, in one block. firstRun is the date
    // expression of the first run (a fixed text of the form, which may name
    // the bind variables of binds), interval the text of dbms_job's interval
    // (empty: none). With once, the job is first counted in the view by the
    // marker and submitted only when there is none (else Queued). An Oracle
    // error is Failed. Shows nothing and does not refresh.
    Submitted submit(const QString &what, const QString &firstRun, const QString &interval, bool once,
                     const QList<ora::BindValue> &binds = {});

    // The guarded submit (once): false ("NOK" or an error) shows startError.
    // RefreshJob follows in every case.
    bool submitOnce(const QString &what, const QString &firstRun, const QString &interval, const QString &startError);

    // "Stop job": the shown job removed by its creator after nizKillMess is
    // confirmed (confirm asks). Answers with the kill texts when
    // reportRemoval is set.
    void removeJob(const std::function<bool(const QString &)> &confirm, bool reportRemoval = true);

    workbench::TMainContext &main;
    const QString view, marker;
    ora::TOracleDataSet quJobs;
    ora::TOracleDataSet quGrant;
    ora::TOracleQuery quStart;
    ora::TOracleQuery quDyn;
    QLineEdit *dbeJob = nullptr, *dbeUser = nullptr, *dbeStart = nullptr, *dbeBroken = nullptr, *dbeWhat = nullptr,
              *dbeLastDate = nullptr, *dbeTotalTime = nullptr;

private:
    void showRow();
};

} // namespace tavo::utilities
