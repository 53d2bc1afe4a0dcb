/*
 * Holds back the character of a macro key until its release or its repeats decide between the
 * character and the macro. TMacroKeyState carries that decision from macroKeyPress to
 * macroKeyRelease, so both need the same object for one editor. Ctrl or Alt makes a key an
 * ordinary one.
 */
#include "workbench/shared/macrokeys.h"

#include "workbench/frame/maincontext.h"

#include <QKeyEvent>

namespace tavo::workbench {

namespace {

// 3e-6 of a day: a macro key held this long expands.
constexpr qint64 kMacroHoldMs = 259;
// Added to the time of a press, a day makes the held time negative, so further repeats expand
// nothing; subtracted, it makes the next repeat expand at once.
constexpr qint64 kDayMs = 24LL * 3600 * 1000;

} // namespace

bool macroKeyPress(const TMainContext &main, TMacroKeyState &s, const QKeyEvent *k, qint64 now,
                   const std::function<void(const QString &)> &type, const std::function<void(const QString &)> &expand)
{
    const QString typed = k->text();
    const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    const bool macroKey =
        mods == Qt::NoModifier && typed.size() == 1 && !main.mcKeys.isEmpty() && main.mcKeys.contains(typed.at(0));
    if (!macroKey) {
        s.lastMacro = false;
        if (s.currNow != -1) {
            // The held character goes in before the new key is passed on, which keeps the typing
            // order.
            type(QString(s.lastKey));
            s.currNow = now + kDayMs;
            s.lastMacro = true;
        }
        return false;
    }
    const QChar c = typed.at(0);
    if (s.currNow == -1) {
        s.currNow = now;
        s.lastKey = c;
    } else if (s.lastKey != c) {
        type(QString(s.lastKey));
        s.currNow = now - kDayMs;
        s.lastKey = c;
    } else if (now - s.currNow > kMacroHoldMs) {
        expand(main.mcMacro.value(main.mcKeys.indexOf(c)));
        s.currNow = now + kDayMs;
        s.lastMacro = true;
    }
    return true;
}

void macroKeyRelease(TMacroKeyState &s, const QKeyEvent *k, const std::function<void(const QString &)> &type)
{
    // The releases between the keyboard's repeats are not the key let go.
    if (k->isAutoRepeat())
        return;
    const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (s.currNow != -1 && !s.lastMacro && mods != Qt::ControlModifier && mods != Qt::AltModifier)
        type(QString(s.lastKey));
    s.currNow = -1;
    s.lastKey = QChar();
    s.lastMacro = false;
}

} // namespace tavo::workbench
