/*
 * Shows the rollback segments and the transactions on them in a grid. The constructor sets up a
 * read-only query and chains dataset, model and grid; the first activation opens the query through
 * the refresh slot, and later refreshes come from the button. A failed query is reported in a
 * message and leaves the form usable for another try.
 */
#include "monitor/analyses/rbstran.h"

#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/shared/dialogs.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo::monitor {

TfmRBSTran::TfmRBSTran(MonitorContext &fmMonitor, QWidget *parent)
    : QWidget(parent), quRBS(new ora::TOracleDataSet(this)), dsRBS(new ora::TOracleDataModel(this)),
      dbgRBS(new TThemedDBGrid(this)), btOsvezi(new QPushButton(QStringLiteral("&Osveži"), this)),
      btZapri(new QPushButton(QStringLiteral("&Zapri"), this)), m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("fmRBSTran"));
    setWindowTitle(QStringLiteral("RBS-transakcije"));
    quRBS->setObjectName(QStringLiteral("quRBS"));
    quRBS->SetSession(&m_fmMonitor.osOracle);
    quRBS->SetReadOnly(true);
    // For a TX lock the segment number is in the high 16 bits of id1: 327690 / 65536 truncates to
    // 5, so the lock belongs to the segment with usn 5. Mode 6 is exclusive. The (+) on each lock
    // condition keeps segments without such a lock; a missing user name is shown as
    // NO_TRANSACTION.
    quRBS->SQL() = QStringList{
        QStringLiteral("select substr(r.name,1,15) ROLLBACK_SEG,"),
        QStringLiteral("l.sid     ORACLE_PID,"),
        QStringLiteral("p.spid  SYSTEM_PID,"),
        QStringLiteral("nvl(p.username,'NO_TRANSACTION') TRANSACTION,"),
        QStringLiteral("p.TERMINAL "),
        QStringLiteral("from v$lock l,v$process p,v$rollname r"),
        QStringLiteral("where l.sid=p.pid(+)"),
        QStringLiteral("AND   trunc(l.id1(+)/65536)=r.usn"),
        QStringLiteral("AND   l.type(+)='TX'"),
        QStringLiteral("AND l.lmode(+)=6"),
        QStringLiteral(" order by r.name"),
    };
    dsRBS->SetDataSet(quRBS);
    dbgRBS->setObjectName(QStringLiteral("dbgRBS"));
    dbgRBS->SetDataSource(dsRBS);
    btOsvezi->setObjectName(QStringLiteral("btOsvezi"));
    btZapri->setObjectName(QStringLiteral("btZapri"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btOsvezi);
    buttons->addStretch();
    buttons->addWidget(btZapri);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(dbgRBS);
    lay->addLayout(buttons);
    resize(640, 360);

    connect(btOsvezi, &QPushButton::clicked, this, &TfmRBSTran::btOsveziClick);
    connect(btZapri, &QPushButton::clicked, this, &QWidget::close);
}

TfmRBSTran::~TfmRBSTran()
{
    // The base class deletes the children after this body, and the dataset and model were created
    // before the grid. Detaching it here keeps the grid from using them while they go.
    dbgRBS->SetDataSource(nullptr);
}

void TfmRBSTran::FormActivate()
{
    quRBS->SetDebug(m_fmMonitor.debugFlag);
    // Returning to the form keeps the rows already read.
    if (!quRBS->Active())
        btOsveziClick();
}

void TfmRBSTran::btOsveziClick()
{
    quRBS->Close();
    try {
        quRBS->Open();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
}

} // namespace tavo::monitor
