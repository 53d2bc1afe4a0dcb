#pragma once
// tavo_sql's side of the shared structure validation form: the host
// description from the main context, the menu command and CHECK_TABLES.
#include "workbench/frame/maincontext.h"

#include <QStringList>

namespace tavo::common {
class TfmValiStru;
}

namespace tavo::workbench {

// A new validation form on the main session (ora::EOracleError when
// INVALID_ROWS can be neither emptied nor created: no form).
common::TfmValiStru *createValiStru(TMainContext &ctx);
// The menu command: the form, or the server's error in a message box.
void openValiStru(TMainContext &ctx);
// CHECK_TABLES owner filter CASCADE: every table of the owner (empty: the
// form's default) beginning with the filter, started by the form's timer.
void runCheckTables(TMainContext &ctx, const QStringList &args);

} // namespace tavo::workbench
