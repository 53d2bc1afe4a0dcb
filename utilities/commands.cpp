#include "utilities/commands.h"

#include "utilities/audit.h"
#include "utilities/moreinstall.h"
#include "utilities/tavoanalyze.h"
#include "workbench/mainwindow.h"

namespace tavo::utilities {

void wireCommands(workbench::TfmMain &fmMain)
{
    fmMain.setCommand(QStringLiteral("mmInstalationsformoreusers"),
                      [&fmMain] { TfmMoreUsers::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmAudit"), [&fmMain] { TfmAudit::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmAnalyzeTable"), [&fmMain] { TfmAly::open(fmMain.ctx); });
}

} // namespace tavo::utilities
