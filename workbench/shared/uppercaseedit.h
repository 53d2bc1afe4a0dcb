#pragma once
// Line boxes of tavo_sql's forms that hold dictionary names: what the user
// types shows in upper case at once, the caret where it was.
class QLineEdit;

namespace tavo::workbench {

void upperCaseAsTyped(QLineEdit *edit);

} // namespace tavo::workbench
