#pragma once
// The install script's rules, without widgets: statements between lines that
// trim to "/", and the text each statement runs as.
#include <QString>
#include <QStringList>

namespace tavo::monitor {

// The statements of a script's text, in order: a line that trims to "/" ends a statement
// (and belongs to none); the text after the last such line is the last statement. Empty
// statements are kept (the runner skips them after trimming).
QStringList scriptStatements(const QString &text);

// The text a statement runs as: leading blanks and line breaks dropped; trailing blanks,
// line breaks and semicolons dropped, except the ";" right after the word END, or END and
// one label, with blanks, tabs or line breaks between, which a PL/SQL unit needs. Tabs
// elsewhere are kept.
QString trimStatement(const QString &statement);

} // namespace tavo::monitor
