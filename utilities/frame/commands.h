#pragma once
// Gives tavo_sql's main window the commands of the utility forms.
namespace tavo::workbench {
class TfmMain;
}

namespace tavo::utilities {

void wireCommands(workbench::TfmMain &fmMain);

} // namespace tavo::utilities
