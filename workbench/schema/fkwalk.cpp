/*
 * Fills a tree widget with table relations read from Oracle's constraint views. walkReferences
 * follows foreign keys outwards, from a table to the tables it refers to, and calls itself for
 * each newly met one; the visited list shared by all levels stops it on cycles. fillDependencies
 * looks the other way and lists, one level deep, the tables that refer to a table's primary key.
 * Both label keys through keyColumns.
 */
#include "workbench/schema/fkwalk.h"

#include "oracle/oraclequery.h"

#include <QTreeWidget>

namespace tavo::workbench::fkwalk {

namespace {

// One foreign key with its target resolved. The columns are those of the referenced key, and a
// blank mark means that the target is still to be expanded.
struct ForeignKey
{
    QString refConstraint, refOwner, refTable, columns, mark;
};

void bindText(ora::TOracleQuery &q, const QString &name, const QString &value)
{
    q.DeclareVariable(name, ora::otString);
    q.SetVariable(name, value);
}

} // namespace

// Joins the column names with commas in key order, for example ID,LINE. A constraint without
// visible columns gives an empty string.
QString keyColumns(ora::TOracleSession &session, const QString &owner, const QString &constraint)
{
    ora::TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select column_name from all_cons_columns\n"
                            "where owner= :upor and constraint_name= :cons\n"
                            "order by position"));
    bindText(q, QStringLiteral("upor"), owner);
    bindText(q, QStringLiteral("cons"), constraint);
    QStringList columns;
    for (q.Execute(); !q.Eof(); q.Next())
        columns << q.FieldAsString(0);
    return columns.join(u',');
}

// The list visited is changed for the caller as well. The starting table is not added here, so if
// the caller leaves it out, it is expanded once more when a key leads back to it.
void walkReferences(ora::TOracleSession &session, QStringList &visited, const QString &owner, const QString &table,
                    QTreeWidget *tree, QTreeWidgetItem *parent)
{
    // All keys of this level are collected before any recursion, so its queries are gone by then.
    // It also marks every direct target first: if A refers to B and C, and B to C, then C is
    // expanded under A and appears with * under B.
    QList<ForeignKey> keys;
    {
        ora::TOracleQuery q;
        q.SetSession(&session);
        q.SetSQL(QStringLiteral("select * from all_constraints\n"
                                "where owner= :upor and table_name= :tabela and constraint_type='R'"));
        bindText(q, QStringLiteral("upor"), owner);
        bindText(q, QStringLiteral("tabela"), table);
        QList<QPair<QString, QString>> refs;
        for (q.Execute(); !q.Eof(); q.Next())
            refs.append({q.FieldAsString(QStringLiteral("R_OWNER")), q.FieldAsString(QStringLiteral("R_CONSTRAINT_NAME"))});
        for (const auto &[rOwner, rConstraint] : refs) {
            ora::TOracleQuery t;
            t.SetSession(&session);
            t.SetSQL(QStringLiteral("select owner,table_name from all_constraints\n"
                                    "where owner= :upor and constraint_name= :cons"));
            bindText(t, QStringLiteral("upor"), rOwner);
            bindText(t, QStringLiteral("cons"), rConstraint);
            t.Execute();
            // The referenced constraint can be invisible to the connected user; such a key is left
            // out of the tree.
            if (t.Eof())
                continue;
            ForeignKey k;
            k.refConstraint = rConstraint;
            k.refOwner = t.FieldAsString(0);
            k.refTable = t.FieldAsString(1);
            k.columns = keyColumns(session, rOwner, rConstraint);
            if (visited.contains(k.refTable)) {
                k.mark = QStringLiteral("*");
            } else {
                k.mark = QStringLiteral(" ");
                visited << k.refTable;
            }
            keys << k;
        }
    }
    for (const ForeignKey &k : std::as_const(keys)) {
        const QString text = k.mark + u' ' + k.refConstraint + QStringLiteral("   ") + k.refTable + QStringLiteral(" (") +
                             k.refOwner + QStringLiteral(")  ") + k.columns;
        // Without a parent the node becomes a top-level item. Either way the tree owns it, so
        // nothing is deleted here.
        auto *node = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(tree, {text});
        if (k.mark == u" ")
            walkReferences(session, visited, k.refOwner, k.refTable, tree, node);
    }
}

// Adds a root item for the primary key with the referring tables below it. A table without a
// primary key adds nothing.
void fillDependencies(ora::TOracleSession &session, const QString &owner, const QString &table, QTreeWidget *tree)
{
    ora::TOracleQuery pk;
    pk.SetSession(&session);
    pk.SetSQL(QStringLiteral("select owner,constraint_name  from all_constraints\n"
                             "where owner= :upor and table_name= :tabela and constraint_type='P'"));
    bindText(pk, QStringLiteral("upor"), owner);
    bindText(pk, QStringLiteral("tabela"), table);
    pk.Execute();
    if (pk.Eof())
        return;
    const QString keyOwner = pk.FieldAsString(0), constraint = pk.FieldAsString(1);
    auto *root = new QTreeWidgetItem(tree, {constraint + QStringLiteral(" (") + keyOwner + QStringLiteral(")   ") +
                                            keyColumns(session, keyOwner, constraint)});
    ora::TOracleQuery refs;
    refs.SetSession(&session);
    refs.SetSQL(QStringLiteral("select owner,table_name from all_constraints\n"
                               "where r_owner= :upor and r_constraint_name= :pk"));
    bindText(refs, QStringLiteral("upor"), keyOwner);
    bindText(refs, QStringLiteral("pk"), constraint);
    // One child per foreign key, so a table that refers to this key twice appears twice. The root
    // item owns the children.
    for (refs.Execute(); !refs.Eof(); refs.Next())
        new QTreeWidgetItem(root, {refs.FieldAsString(1)});
}

} // namespace tavo::workbench::fkwalk
