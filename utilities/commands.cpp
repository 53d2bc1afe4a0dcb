/*
 * Connects the main window's commands to the utility forms. Each command name is tied to a handler
 * that opens one form with the window's shared context, and two run commands start a form's
 * automatic run with arguments instead. Nothing is opened while the commands are wired; a form is
 * reached only when its handler is called.
 */
#include "utilities/commands.h"

#include "utilities/audit.h"
#include "utilities/berifile.h"
#include "utilities/fmdt.h"
#include "utilities/fmtavomon.h"
#include "utilities/genreplproc.h"
#include "utilities/kocka.h"
#include "utilities/lock.h"
#include "utilities/longlog.h"
#include "utilities/moreinstall.h"
#include "utilities/napref.h"
#include "utilities/naptrigg.h"
#include "utilities/pipes.h"
#include "utilities/showlog.h"
#include "utilities/sistemskiparametri.h"
#include "utilities/syscheck.h"
#include "utilities/repair.h"
#include "utilities/tavoanalyze.h"
#include "utilities/tavolog.h"
#include "utilities/usercomm.h"
#include "utilities/userinst.h"
#include "workbench/mainwindow.h"

namespace tavo::utilities {

// The handlers capture fmMain by reference, so the window must outlive them. They read ctx when
// called, not when wired. The names are plain strings, so the compiler does not notice a misspelt
// one.
void wireCommands(workbench::TfmMain &fmMain)
{
    fmMain.setCommand(QStringLiteral("mmInstalationsformoreusers"),
                      [&fmMain] { TfmMoreUsers::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmLock"), [&fmMain] { TfmLock::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmPipe"), [&fmMain] { TfmPipes::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmVelkoraLOGactivities"), [&fmMain] { TfmShowLog::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmShowVELKORAlog"), [&fmMain] { TfmTavoLog::open(fmMain.ctx); });
    fmMain.setRunCommand(QStringLiteral("SHOWLOG"), [&fmMain](const QStringList &args) {
        // value(0) gives an empty string when the argument is missing, where an index would be out
        // of range.
        TfmTavoLog::runAutomatic(fmMain.ctx, args.value(0));
    });
    fmMain.setCommand(QStringLiteral("mmSistem"), [&fmMain] { TfmSysCheck::open(fmMain.ctx); });
    fmMain.setRunCommand(QStringLiteral("SISTEM"), [&fmMain](const QStringList &args) {
        // Takes two arguments; with only one given, the second arrives empty.
        TfmSysCheck::runAutomatic(fmMain.ctx, args.value(0), args.value(1));
    });
    fmMain.setCommand(QStringLiteral("mmAudit"), [&fmMain] { TfmAudit::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmRepairtables"), [&fmMain] { TfmRepairTable::open(fmMain.ctx); });
    // The same form is also offered through the context, so code that knows only the context can
    // open it without including its header.
    fmMain.ctx.openRepairTable = [&fmMain] { TfmRepairTable::open(fmMain.ctx); };
    fmMain.setCommand(QStringLiteral("mmGenerateProc"), [&fmMain] { TfmGenReplProc::open(fmMain.ctx); });
    fmMain.setFormCommand(QStringLiteral("mmTableLength"), [&fmMain] { TFmDolTabel::open(fmMain.ctx); });
    fmMain.setFormCommand(QStringLiteral("mmMonitor"), [&fmMain] { TfmTavoMonitor::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmKocka"), [&fmMain] { TfmKocka::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmAnalyzeTable"), [&fmMain] { TfmAly::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmUserComments"), [&fmMain] { TfmComments::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmLongLogin"), [&fmMain] { TfmLongLogins::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmInstalations"), [&fmMain] { TfmInstUsers::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmConstraints"), [&fmMain] { TfmDisRef::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmSearchfordisabledtriggers"), [&fmMain] { TfmDisTrigg::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmShowOraclesfile"), [&fmMain] { TfmBeriFile::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmSistemskiParametri"), [&fmMain] { TfmSistemskiParametri::open(fmMain.ctx); });
}

} // namespace tavo::utilities
