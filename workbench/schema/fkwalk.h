#pragma once
// Foreign-key trees of a table, shared by the references form and the table
// structure browser: upwards through the keys it holds (each table expanded
// once, so cycles end), and downwards from its primary key to the tables
// that reference it.
#include "oracle/oraclesession.h"

#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

namespace tavo::workbench::fkwalk {

// The columns of a constraint in position order, joined by ",".
QString keyColumns(ora::TOracleSession &session, const QString &owner, const QString &constraint);

// One node per foreign key of owner.table under parent (the tree's top level
// when null): mark, referenced key, parent table (owner) and key columns. A
// parent table not yet in visited is entered there and walked under its node;
// one met again is marked "*" and left closed. All keys of a table are read
// before its nodes are added.
void walkReferences(ora::TOracleSession &session, QStringList &visited, const QString &owner, const QString &table,
                    QTreeWidget *tree, QTreeWidgetItem *parent);

// The table's primary key as a top-level node ("name (owner)   columns")
// with one child per referencing foreign key (its table's name); nothing
// without a primary key.
void fillDependencies(ora::TOracleSession &session, const QString &owner, const QString &table, QTreeWidget *tree);

} // namespace tavo::workbench::fkwalk
