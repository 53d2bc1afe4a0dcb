#pragma once
// The held-key macros of the editors (worksheet, PL/SQL editor): a short
// press of a macro key types its character when the key is let go; holding
// it until the keyboard repeats it (longer than 3e-6 of a day, 0.2592 s)
// inserts the key's macro once and swallows the further repeats.
#include <QChar>
#include <QString>

#include <functional>

class QKeyEvent;

namespace tavo::workbench {

class TMainContext;

struct TMacroKeyState
{
    QChar lastKey;         // the key held back
    qint64 currNow = -1;   // when it was pressed (ms since the epoch); -1: nothing held back
    bool lastMacro = false;   // a macro or the held-back character was typed for it
};

// A key press at now (ms). type inserts a text at the caret; expand inserts a
// key's macro text. True when the key is taken (not typed as usual).
bool macroKeyPress(const TMainContext &main, TMacroKeyState &state, const QKeyEvent *k, qint64 now,
                   const std::function<void(const QString &)> &type, const std::function<void(const QString &)> &expand);
// A key release.
void macroKeyRelease(TMacroKeyState &state, const QKeyEvent *k, const std::function<void(const QString &)> &type);

} // namespace tavo::workbench
