#pragma once
// The text rules of the script runner: cutting a script into blocks, its
// directives (#DECLARE, variable references, #IF/#IFNOT ... #ENDIF), the
// clean-up of a PL/SQL file and the errors a script tolerates. Free
// functions over text; the store and the runs that use them are execscr.h.
#include <QString>
#include <QStringList>

#include <optional>

namespace tavo::workbench::scriptstore {

// The blocks of a script's lines: a line whose first non-blank character is
// "/" ends a block (and is dropped), a line beginning with "--" is dropped,
// every other line joins the block, each followed by CR LF. Lines after the
// last "/" line belong to no block.
QStringList cutBlocks(const QStringList &lines);

// Blanks and control characters off both ends.
QString trimControl(const QString &text);

// A "#DECLARE name value" block (the directive in any case): the upper-cased
// name and the value (the text between the first double quote and the next
// one when the rest holds one). False for any other block.
bool parseDeclare(const QString &block, QString *name, QString *value);

// Every ":" + name + ":" (any case) replaced by its value, the variables in
// order, when the text holds ":VAR_" as written. The search goes on after an
// inserted value, so a value holding its own reference is inserted once; a
// later variable is still replaced inside the values of earlier ones. Values
// that name a later variable twice double the text with every variable, so
// the values may add at most kMaxInsertedText characters to a block: nullopt
// for a block they would make longer.
inline constexpr qsizetype kMaxInsertedText = 100000;
std::optional<QString> replaceVariables(const QString &text, const QStringList &names, const QStringList &values);

// "#IF"/"#IFNOT" [n] query "#ENDIF" statement.
struct TIfDirective
{
    bool negate = false;
    int count = 1;        // blocks governed, this one included
    QString query;        // empty when "#ENDIF" is missing
    QString statement;    // what follows "#ENDIF" and its line break, trimmed
};
// False for a block that is not a condition.
bool parseIf(const QString &block, TIfDirective *d);

// The cut of a PL/SQL file: after the last ";" when the eleven characters
// before it hold END (the ";" stays); otherwise unchanged.
QString f_pocistiNiz(const QString &text);

// Whether an error of this statement is tolerated: a DROP TABLE of a TMP_
// table, a DROP CONSTRAINT or a DROP INDEX.
bool DopustnaNapaka(const QString &statement);

// "#ENABLE#" / "#DISABLE#" followed by [owner.]table (case-sensitive); the
// owner defaults to user. False for any other text.
struct TConstraintDirective
{
    bool enable = false;
    QString owner, table;
};
bool parseConstraintDirective(const QString &text, const QString &user, TConstraintDirective *d);

// The file of a "#PL/SQL#" row, or empty.
QString plsqlFile(const QString &text);

} // namespace tavo::workbench::scriptstore
