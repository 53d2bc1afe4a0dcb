/*
 * Ties the names of the main window's commands to the forms of the utilities, whose headers come
 * from the jobs, logs, installations and frame folders. Wiring only stores handlers; calling one
 * later opens its form on the window's context. Two names, SHOWLOG and SISTEM, are run commands:
 * they pass their arguments to an automatic run of a form that also has a menu command here.
 */
#include "utilities/frame/commands.h"

#include "utilities/jobs/audit.h"
#include "utilities/logs/berifile.h"
#include "utilities/jobs/fmdt.h"
#include "utilities/jobs/fmtavomon.h"
#include "utilities/logs/genreplproc.h"
#include "utilities/jobs/kocka.h"
#include "utilities/jobs/lock.h"
#include "utilities/logs/longlog.h"
#include "utilities/installations/moreinstall.h"
#include "utilities/logs/napref.h"
#include "utilities/logs/naptrigg.h"
#include "utilities/jobs/pipes.h"
#include "utilities/logs/showlog.h"
#include "utilities/installations/sistemskiparametri.h"
#include "utilities/logs/syscheck.h"
#include "utilities/logs/repair.h"
#include "utilities/jobs/tavoanalyze.h"
#include "utilities/logs/tavolog.h"
#include "utilities/frame/usercomm.h"
#include "utilities/installations/userinst.h"
#include "workbench/frame/mainwindow.h"

namespace tavo::utilities {

// Has to be called while fmMain is alive, and fmMain has to stay in place afterwards, because
// every handler keeps a reference to it and not a copy. A new form needs its header above and an
// entry here.
void wireCommands(workbench::TfmMain &fmMain)
{
    fmMain.setCommand(QStringLiteral("mmInstalationsformoreusers"),
                      [&fmMain] { TfmMoreUsers::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmLock"), [&fmMain] { TfmLock::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmPipe"), [&fmMain] { TfmPipes::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmVelkoraLOGactivities"), [&fmMain] { TfmShowLog::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmShowVELKORAlog"), [&fmMain] { TfmTavoLog::open(fmMain.ctx); });
    fmMain.setRunCommand(QStringLiteral("SHOWLOG"), [&fmMain](const QStringList &args) {
        // A missing argument becomes an empty string through value(), so runAutomatic is called in
        // that case too.
        TfmTavoLog::runAutomatic(fmMain.ctx, args.value(0));
    });
    fmMain.setCommand(QStringLiteral("mmSistem"), [&fmMain] { TfmSysCheck::open(fmMain.ctx); });
    fmMain.setRunCommand(QStringLiteral("SISTEM"), [&fmMain](const QStringList &args) {
        // The order matters: the first argument of the command goes in as the first after the
        // context, the second follows.
        TfmSysCheck::runAutomatic(fmMain.ctx, args.value(0), args.value(1));
    });
    fmMain.setCommand(QStringLiteral("mmAudit"), [&fmMain] { TfmAudit::open(fmMain.ctx); });
    fmMain.setCommand(QStringLiteral("mmRepairtables"), [&fmMain] { TfmRepairTable::open(fmMain.ctx); });
    // This handler is stored in the context itself and refers back to the window that holds it, so
    // it must not be called once the window is gone.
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
