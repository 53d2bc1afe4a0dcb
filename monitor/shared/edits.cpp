/*
 * Helpers for line edits: one forces typed text to upper case, the other builds a captioned edit.
 */
#include "monitor/shared/edits.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace tavo::monitor {

void upperCaseEdit(QLineEdit *edit)
{
    // textEdited fires for user edits only, so the setText below does not call this handler again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // setText moves the cursor to the end, so its place is saved first.
        const int pos = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(pos);
    });
}

QLineEdit *labelled(QBoxLayout *bar, const QString &caption, const char *name, const QString &text)
{
    auto *label = new QLabel(caption);
    auto *edit = new QLineEdit(text);
    edit->setObjectName(QString::fromLatin1(name));
    label->setBuddy(edit);
    bar->addWidget(label);
    bar->addWidget(edit);
    return edit;
}

} // namespace tavo::monitor
