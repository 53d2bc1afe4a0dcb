#pragma once
// Small readings of a dataset's Oracle text: the table its rows come from, and the
// query-by-example criteria a user types into fields.
#include "oracle/oracletypes.h"

#include <QString>
#include <QVariant>

namespace tavo::ora {

// The first table of the outermost FROM clause of a query ("OWNER.TABLE", quoted parts
// kept as written) and its alias; false when the text names none (no FROM, a subquery
// or a database link, whose rows cannot be changed through ROWID).
bool updatingTableOf(const QString &sql, QString *table, QString *alias);

// One query-by-example criterion turned into a condition on a column: the operator
// text and the values that go into bind variables. A value never becomes SQL text.
struct QbeCondition {
    QString op;              // "=", "<>", "<", "<=", ">", ">=", "LIKE", "NOT LIKE", "IN", "NOT IN",
                             // "BETWEEN", "IS NULL", "IS NOT NULL"
    QList<QString> values;   // one for comparisons, two for BETWEEN, several for IN
};
// Reads "SMITH", "S%", "> 100", "<> 'x'", "like 'A%'", "in (1, 2)", "between 1 and 5",
// "is null", "not null"; false for an empty or unreadable criterion (*error says why).
bool parseQbeCriterion(const QString &criterion, QbeCondition *out, QString *error);

// A name as it goes into generated SQL: quoted, so that the translator folds an
// all-upper name and keeps any other as written.
QString quotedName(const QString &name);

// A dictionary name as it can stand in a statement: bare when it is a plain
// upper-case identifier, quoted otherwise.
QString sqlName(const QString &name);

} // namespace tavo::ora
