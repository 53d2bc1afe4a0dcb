/*
 * Opens the shared structure validation form for the workbench. createValiStru fills the host
 * description from the main context, and both the menu command and CHECK_TABLES go through it.
 */
#include "workbench/schema/valistruhost.h"

#include "common/imessagedlg.h"
#include "common/valistru.h"
#include "oracle/oracleerror.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>

namespace tavo::workbench {

common::TfmValiStru *createValiStru(TMainContext &ctx)
{
    common::TValiStruHost host;
    host.program = common::Program::Workbench;
    host.session = &ctx.osOracle;
    host.language = ctx.currLanguage;
    host.defaultOwner = ctx.currOwner;
    host.openRepair = ctx.openRepairTable;
    return common::TfmValiStru::create(host);
}

void openValiStru(TMainContext &ctx)
{
    try {
        createValiStru(ctx)->show();
    } catch (const ora::EOracleError &e) {
        common::IMessageDlg(e.Message(), common::mtError, common::buttonSet(common::mbOK), 0);
    }
}

void runCheckTables(TMainContext &ctx, const QStringList &args)
{
    common::TfmValiStru *f = createValiStru(ctx);
    f->pAuto = true;
    // value(0) is empty for a missing argument too, and the form then keeps its default owner.
    if (!args.value(0).isEmpty())
        f->edUser->setText(args.value(0));
    f->edTabFilter->setText(args.value(1));
    f->cbCascade->setChecked(args.value(2) == QStringLiteral("CASCADE"));
    // pAuto and the fields are set before the timer starts.
    f->tiStart->start();
    f->show();
}

} // namespace tavo::workbench
