/*
 * Builds a small dialog whose main button runs a prepared delete for one set number up to a date,
 * then commits it. The constructor fixes the statement and declares its two variables once; a
 * click only fills in their values and executes. The caller sets p_statNR beforehand, as it starts
 * at 0. The statement runs on the monitor context's own session, held by reference, so the context
 * must outlive the dialog.
 */
#include "monitor/performance/utils.h"

#include "monitor/shared/dialogs.h"
#include "oracle/oraclequery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavo::monitor {

TfmUtils::TfmUtils(MonitorContext &fmMonitor, QWidget *parent)
    : QDialog(parent), pcUtils(new QTabWidget(this)), tsDelete(new QWidget), edUntil(new QLineEdit),
      btClearStatistics(new QPushButton(QStringLiteral("Clear Statistics"))), btExit(new QPushButton(QStringLiteral("Exit"))),
      quDelete(new ora::TOracleQuery(this)), m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("fmUtils"));
    setWindowTitle(QStringLiteral("fmUtils"));
    pcUtils->setObjectName(QStringLiteral("pcUtils"));
    tsDelete->setObjectName(QStringLiteral("tsDelete"));
    edUntil->setObjectName(QStringLiteral("edUntil"));
    btClearStatistics->setObjectName(QStringLiteral("btClearStatistics"));
    // As the default button this also answers Return in the date field, so Return there starts the
    // deletion.
    btClearStatistics->setDefault(true);
    btClearStatistics->setAutoDefault(true);
    btExit->setObjectName(QStringLiteral("btExit"));
    quDelete->setObjectName(QStringLiteral("quDelete"));
    quDelete->SetSession(&m_fmMonitor.osOracle);
    // The date travels as text and the server parses it, so 31:12:2024 is the expected form.
    // Without a time part to_date gives midnight, so rows stamped later on that same day compare
    // greater and stay.
    quDelete->SQL() = QStringList{QStringLiteral("delete from TAVO_UTIL.TAVO_STAT_REZ"),
                                  QStringLiteral("where statnrX0=:statNR and"),
                                  QStringLiteral("      datum_X1<=to_date(:datDO,'DD:MM:YYYY')")};
    quDelete->DeclareVariable(QStringLiteral("statNR"), ora::otInteger);
    quDelete->DeclareVariable(QStringLiteral("datDO"), ora::otString);

    auto *bar = new QHBoxLayout;
    auto *lbUntil = new QLabel(QStringLiteral("Until:"));
    lbUntil->setBuddy(edUntil);
    bar->addWidget(lbUntil);
    bar->addWidget(edUntil);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btClearStatistics);
    buttons->addWidget(btExit);
    auto *page = new QVBoxLayout(tsDelete);
    page->addLayout(bar);
    page->addLayout(buttons);
    page->addStretch(1);
    pcUtils->addTab(tsDelete, QString());
    pcUtils->tabBar()->hide();
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(pcUtils);
    resize(360, 140);

    connect(btClearStatistics, &QPushButton::clicked, this, &TfmUtils::btClearStatisticsClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmUtils::btClearStatisticsClick()
{
    // Read at each click, so a debug setting changed after the dialog was built still takes
    // effect.
    quDelete->SetDebug(m_fmMonitor.debugFlag);
    quDelete->SetVariable(QStringLiteral("statNR"), p_statNR);
    quDelete->SetVariable(QStringLiteral("datDO"), edUntil->text());
    // The deletion is committed: the results are gone once it says so.
    if (guarded([&] {
            // An exception here skips the commit on the next line.
            quDelete->Execute();
            m_fmMonitor.osOracle.Commit();
        }))
        ShowMessage(QStringLiteral("DELETED!"));
}

} // namespace tavo::monitor
