#include "utilities/commands.h"

#include "utilities/moreinstall.h"
#include "workbench/mainwindow.h"

namespace tavo::utilities {

void wireCommands(workbench::TfmMain &fmMain)
{
    fmMain.setCommand(QStringLiteral("mmInstalationsformoreusers"),
                      [&fmMain] { TfmMoreUsers::open(fmMain.ctx); });
}

} // namespace tavo::utilities
