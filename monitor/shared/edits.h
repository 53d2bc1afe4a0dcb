#pragma once
// Edits of the monitor's forms.
#include <QString>

class QBoxLayout;
class QLineEdit;

namespace tavo::monitor {

// An edit that takes what is typed in upper case (names of users, objects and
// folders, as the server keeps them), the cursor staying where it was.
void upperCaseEdit(QLineEdit *edit);

// An edit with its caption before it, added to a bar; the caption is its buddy.
QLineEdit *labelled(QBoxLayout *bar, const QString &caption, const char *name, const QString &text = QString());

} // namespace tavo::monitor
