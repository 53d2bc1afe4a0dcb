#pragma once
// TAVO_RFS's schema substitution: its SQL texts name the business schemas DARV
// and PLOMEK, and just before a text runs those words are rewritten for the
// installation at hand.
#include <QString>

namespace tavo::refresh {

// Replaces every occurrence of word (letter case ignored; the text keeps its
// own case) whose preceding character is one of "*. (=,<>" by replacement.
// An occurrence at the very start of the text, or right after a previous
// occurrence, has no such character and stays.
QString zamenjajBesedo(const QString &text, const QString &word, const QString &replacement);

// Kind "SQL": "DARV." becomes userAsDarv + ".", then "PLOMEK." becomes
// userAsPlomek + "."; any other kind does the same with the words followed by
// a blank.
QString zamenjave(const QString &text, const QString &kind, const QString &userAsDarv,
                  const QString &userAsPlomek);

} // namespace tavo::refresh
