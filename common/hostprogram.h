#pragma once
// Which of the three programs this process is. The common units differ per
// program in small ways (where MONITOR.INI lives, message texts, dialog
// language); each program's main() says which one it is before anything else.

namespace tavo::common {

enum class Program { Monitor, Workbench, Refresh };

void setHostProgram(Program p);
Program hostProgram();

} // namespace tavo::common
