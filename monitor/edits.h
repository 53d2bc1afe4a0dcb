#pragma once
// Edits of the monitor's forms.
class QLineEdit;

namespace tavo::monitor {

// An edit that takes what is typed in upper case (names of users, objects and
// folders, as the server keeps them), the cursor staying where it was.
void upperCaseEdit(QLineEdit *edit);

} // namespace tavo::monitor
