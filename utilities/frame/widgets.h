#pragma once
// Small widget builders the utility forms share.
#include <QPushButton>

namespace tavo::utilities {

// A push button with its object name, by which the forms' tests find it.
inline QPushButton *button(QWidget *owner, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, owner);
    b->setObjectName(name);
    return b;
}

} // namespace tavo::utilities
