#include "utilities/commands.h"

#include "utilities/audit.h"
#include "utilities/longlog.h"
#include "utilities/moreinstall.h"
#include "utilities/tavoanalyze.h"
#include "utilities/usercomm.h"
#include "workbench/mainwindow.h"

namespace tavo::utilities {

void wireCommands(workbench::TfmMain &fmMain)
{
    fmMain.setCommand(QStringLiteral("mmInstalationsformoreusers"),
                      [&fmMain] { TfmMoreUsers::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmAudit"), [&fmMain] { TfmAudit::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmAnalyzeTable"), [&fmMain] { TfmAly::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmUserComments"), [&fmMain] { TfmComments::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmLongLogin"), [&fmMain] { TfmLongLogins::open(fmMain.ctx); });
}

} // namespace tavo::utilities
