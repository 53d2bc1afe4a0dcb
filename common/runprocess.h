#pragma once
// Starting an outside program and waiting for it without freezing the
// window: TAVO_MON's tkprof runs and tavo_sql's IMPORT command.
#include <QString>

namespace tavo::common {

// Starts the command line (program and arguments in one text, split as a
// shell would split it) in a process group of its own and waits in an event
// loop until it ends; returns its exit code. Throws Exception when it cannot
// be started ("Ne morem štartati procesa. " + two line breaks + the command
// line in tavo_sql, "Ne morem štartati procesa." in TAVO_MON) and when it
// ended by a crash or a signal ("Dostop do procesa onemogočen."), so a killed
// program never looks like one that ended well.
int RunProcessAndWait(const QString &commandLine);

} // namespace tavo::common
