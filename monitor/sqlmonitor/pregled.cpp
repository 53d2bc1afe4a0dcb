/*
 * Builds a dialog that shows the rows of one query in a grid. The constructor ties dataset, model
 * and grid together but sets no SQL, so the opener fills quPregled and opens it before there is
 * anything to see.
 */
#include "monitor/sqlmonitor/pregled.h"

#include "monitor/shared/cthemeddbgrid.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo::monitor {

TfmPregled::TfmPregled(MonitorContext &fmMonitor, QWidget *parent)
    : QDialog(parent), quPregled(new ora::TOracleDataSet(this)), dsPregled(new ora::TOracleDataModel(this)),
      dbgPregled(new TThemedDBGrid(this)), btZapri(new QPushButton(QStringLiteral("&Zapri"), this))
{
    setObjectName(QStringLiteral("fmPregled"));
    setWindowTitle(QStringLiteral("PREGLED"));
    quPregled->setObjectName(QStringLiteral("quPregled"));
    quPregled->SetSession(&fmMonitor.osOracle);
    quPregled->SetReadOnly(true);
    // The debug flag is read once, at construction, so a later change in the monitor does not
    // reach a dialog that already exists.
    quPregled->SetDebug(fmMonitor.debugFlag);
    dsPregled->SetDataSet(quPregled);
    dbgPregled->setObjectName(QStringLiteral("dbgPregled"));
    dbgPregled->SetDataSource(dsPregled);
    btZapri->setObjectName(QStringLiteral("btZapri"));
    btZapri->setDefault(true);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btZapri);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(dbgPregled);
    lay->addLayout(bottom);
    resize(800, 500);

    connect(btZapri, &QPushButton::clicked, this, &QDialog::accept);
}

// The grid lets go of the model before the base class destructors delete the child objects.
TfmPregled::~TfmPregled()
{
    dbgPregled->SetDataSource(nullptr);
}

} // namespace tavo::monitor
