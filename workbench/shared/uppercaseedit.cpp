/*
 * Rewrites a line box in upper case after user edits; setText does not emit textEdited, so the
 * handler does not call itself.
 */
#include "workbench/shared/uppercaseedit.h"

#include <QLineEdit>

namespace tavo::workbench {

void upperCaseAsTyped(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        if (text != text.toUpper()) {
            // Read first, because setText moves the caret to the end.
            const int caret = edit->cursorPosition();
            edit->setText(text.toUpper());
            edit->setCursorPosition(caret);
        }
    });
}

} // namespace tavo::workbench
