/*
 * Window that starts, shows and stops one database job. The buttons lead to thin click handlers,
 * and the work on the job itself is done by the TJobControl member, whose fields sit at the left
 * of the window. The language-dependent texts, among them the start error that btStartClick passes
 * on, are set by ApplyCaptions at the end of the constructor.
 */
#include "utilities/jobs/tavoanalyze.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo::utilities {

TfmAly::TfmAly(workbench::TMainContext &main, QWidget *parent)
    : QWidget(parent, Qt::Window), main(main),
      job(main, QStringLiteral("DBA_JOBS"), QStringLiteral("%TAVO_ANALYZE%"), this)
{
    setObjectName(QStringLiteral("fmAly"));
    setWindowTitle(QStringLiteral("Analyze"));
    resize(600, 400);
    auto *lay = new QHBoxLayout(this);
    auto *fields = new QFormLayout;
    job.addFields(this, fields, true);
    lay->addLayout(fields, 1);
    auto *buttons = new QVBoxLayout;
    btStart = new QPushButton(QStringLiteral("&Start Analyze"), this);
    btStart->setObjectName(QStringLiteral("btStart"));
    btJobRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    btJobRefresh->setObjectName(QStringLiteral("btJobRefresh"));
    btStopJob = new QPushButton(QStringLiteral("Stop job"), this);
    btStopJob->setObjectName(QStringLiteral("btStopJob"));
    for (QPushButton *b : {btStart, btJobRefresh, btStopJob})
        buttons->addWidget(b);
    buttons->addStretch();
    lay->addLayout(buttons);

    connect(btStart, &QPushButton::clicked, this, [this] { guarded([this] { btStartClick(); }); });
    connect(btJobRefresh, &QPushButton::clicked, this, [this] { guarded([this] { btJobRefreshClick(); }); });
    connect(btStopJob, &QPushButton::clicked, this, [this] { guarded([this] { btStopJobClick(); }); });

    // The job row is read only on the first Refresh, start or stop.
    ApplyCaptions();
}

TfmAly *TfmAly::open(workbench::TMainContext &main)
{
    // Closing only hides the form; it lives until the program ends.
    auto *form = new TfmAly(main);
    form->show();
    return form;
}

void TfmAly::ApplyCaptions()
{
    job.ApplyCaptions();
    // The buttons are created with English captions, so only the error text needs setting in the
    // other branch. It has to be set in both, since btStartClick hands it to submitOnce.
    if (main.slovenian()) {
        btStart->setText(QStringLiteral("&Zaženi analizo"));
        btJobRefresh->setText(QStringLiteral("Osveži"));
        btStopJob->setText(QStringLiteral("Nasilno ustavi"));
        job.nizStartError = QStringLiteral("Zagon analize NEUSPEŠEN !");
    } else {
        job.nizStartError = QStringLiteral("Cannot start analyze job !");
    }
}

void TfmAly::btStartClick()
{
    // The privilege is checked before the question, so a user without it is not asked to confirm a
    // start that will not happen.
    if (!job.privilegeOk())
        return;
    if (!workbench::TMainContext::sporocilo(QStringLiteral("POTRDI ZAGON TAVO_ANALYZE !")))
        return;
    job.submitOnce(QStringLiteral("begin TAVO_UTIL.TAVO_ANALYZE; end;"), QStringLiteral("sysdate"), QString(),
                   job.nizStartError);
}

void TfmAly::btJobRefreshClick()
{
    job.RefreshJob();
}

void TfmAly::btStopJobClick()
{
    // The question function itself is passed, the same one btStartClick calls, so removeJob can
    // ask through it.
    job.removeJob(&workbench::TMainContext::sporocilo);
}

} // namespace tavo::utilities
