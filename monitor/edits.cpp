/*
 * Converts user edits to capitals through a slot on the edit's own signal.
 */
#include "monitor/edits.h"

#include <QLineEdit>

namespace tavo::monitor {

void upperCaseEdit(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int pos = edit->cursorPosition();
        // setText emits no textEdited, so this cannot recurse, but it moves the cursor to the end.
        edit->setText(upper);
        edit->setCursorPosition(pos);
    });
}

} // namespace tavo::monitor
