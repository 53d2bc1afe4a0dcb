#pragma once
// The text of a table refresh: a PL/SQL block (or stored procedure) that
// brings a destination table in line with a source table by a unique key.
// A pure function of the choices the refresh form offers, so that the text
// can be checked without a window.
#include <QString>
#include <QStringList>
#include <QVector>

namespace tavo::workbench::refreshgen {

// One row of the column grid: the mark (" + " when chosen for the update
// test, " " when not) and the column name.
struct Column
{
    QString mark;
    QString name;
};

struct Choices
{
    QString sourceOwner, sourceTable, link;
    QString destOwner, destTable;
    // Key entries: column name, one blank, type name.
    QStringList unique;
    QVector<Column> columns;
    bool update = true;
    bool remove = false;
    bool pipe = true;
    bool sequence = false;
    QString seqField, seqName;
    bool procedure = false;
    QString procedureName;
    bool saveErrors = true;
};

// The pieces a block is written from, or the messages that stop it.
struct Parts
{
    // Shown in order; when any is set nothing is generated.
    QStringList messages;
    QString readName, destName;
    QString keyParams, keyWhere, rsKeyArgs, rdKeyArgs, rsKeyText, rdKeyText;
    QString cond, colList, valList, setList, insertTail;
};

inline const QString kMarked = QStringLiteral(" + ");
inline const QString kUnmarked = QStringLiteral(" ");

// Checks the choices and builds the fragments.
Parts buildRefreshParts(const Choices &c);
// The block's lines (a line may hold CR LF where a fragment breaks it).
QStringList writeRefreshBlock(const Choices &c, const Parts &p);

// A name that may stand unquoted in the block: a letter, then letters,
// digits, "_", "$" or "#", at most 30 characters; with dotted, up to two
// such names joined by ".".
bool isPlainName(const QString &name, bool dotted = false);
// The message that refuses a name that is not plain.
inline QString notAName(const QString &name)
{
    return QStringLiteral("Not a valid name: ") + name;
}
// A type name as a key entry may carry: letters, digits, blanks,
// parentheses and commas, beginning with a letter.
bool isTypeName(const QString &type);

} // namespace tavo::workbench::refreshgen
