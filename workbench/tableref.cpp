/*
 * Shows the foreign keys around a table as a tree, read from the dictionary view all_constraints.
 * References walks outwards: btPrikaziClick marks the start table as seen, and expand adds a node
 * for each table it refers to and calls itself for the new ones. Dependences looks the other way
 * and stays one level deep: from the table's primary key to the tables that refer to it. Both
 * buttons clear the tree first and read the user and table boxes, which are refilled from currUser
 * and currTable when the dialog is shown or becomes active. Queries run on the session of the main
 * context.
 */
#include "workbench/tableref.h"

#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavo::workbench {

namespace {

// One foreign key as its node will show it: what it refers to, the columns of the referenced key,
// and the mark, "*" for a table already seen and a blank for one still to be expanded.
struct ForeignKey
{
    QString refConstraint, refOwner, refTable, columns, mark;
};

} // namespace

TfmRef::TfmRef(TMainContext &main, QWidget *parent) : QDialog(parent), m_main(main)
{
    setObjectName(QStringLiteral("fmRef"));
    setWindowTitle(QStringLiteral("REFERENCES/DEPENDENCES"));
    setModal(true);
    auto *l = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto upper = [](QLineEdit *e) {
        // textEdited reports only the user's edits, so the setText inside does not start the
        // handler again.
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            if (t != t.toUpper())
                e->setText(t.toUpper());
        });
    };
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    upper(edUser);
    edTabela = new QLineEdit(this);
    edTabela->setObjectName(QStringLiteral("edTabela"));
    upper(edTabela);
    btPrikazi = new QPushButton(QStringLiteral("&References"), this);
    btPrikazi->setObjectName(QStringLiteral("btPrikazi"));
    // Enter in either box runs References.
    btPrikazi->setDefault(true);
    btDep = new QPushButton(QStringLiteral("&Dependences"), this);
    btDep->setObjectName(QStringLiteral("btDep"));
    btExit = new QPushButton(QStringLiteral("&Exit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    row->addWidget(new QLabel(QStringLiteral("User:"), this));
    row->addWidget(edUser);
    row->addWidget(new QLabel(QStringLiteral("Table:"), this));
    row->addWidget(edTabela);
    row->addWidget(btPrikazi);
    row->addWidget(btDep);
    row->addWidget(btExit);
    l->addLayout(row);
    tvRef = new QTreeWidget(this);
    tvRef->setObjectName(QStringLiteral("tvRef"));
    tvRef->setHeaderHidden(true);
    l->addWidget(tvRef, 1);
    resize(640, 480);
    connect(btPrikazi, &QPushButton::clicked, this, &TfmRef::btPrikaziClick);
    connect(btDep, &QPushButton::clicked, this, &TfmRef::btDepClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::accept);
}

void TfmRef::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    edUser->setText(currUser);
    edTabela->setText(currTable);
}

void TfmRef::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The event comes both when the window gains and when it loses activation; only the gain
    // refills the boxes, and it replaces what was typed there.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        edUser->setText(currUser);
        edTabela->setText(currTable);
    }
}

// Asks and records in one step: the first call for a name returns false and later ones true, until
// tabTabela is cleared.
bool TfmRef::alreadySeen(const QString &table)
{
    if (tabTabela.contains(table))
        return true;
    tabTabela << table;
    return false;
}

// Gives the columns in key order, as in "ID,CODE", or an empty string when the constraint has no
// visible columns.
QString TfmRef::columnList(const QString &owner, const QString &constraint)
{
    ora::TOracleQuery q;
    q.SetSession(&m_main.osOracle);
    q.SetSQL(QStringLiteral("select column_name from all_cons_columns\n"
                            " where owner = :oper and constraint_name = :cons order by position"));
    q.DeclareVariable(QStringLiteral("oper"), ora::otString);
    q.DeclareVariable(QStringLiteral("cons"), ora::otString);
    q.SetVariable(QStringLiteral("oper"), owner);
    q.SetVariable(QStringLiteral("cons"), constraint);
    QStringList columns;
    for (q.Execute(); !q.Eof(); q.Next())
        columns << q.FieldAsString(0);
    return columns.join(u',');
}

// Recursion ends because a table name is expanded only the first time it is met. If EMP is the
// start and refers to itself and to DEPT, the EMP node gets "*" and stays a leaf, while DEPT gets
// a blank and is expanded. A second key to DEPT gets "*" too.
void TfmRef::expand(const QString &owner, const QString &table, QTreeWidgetItem *parent)
{
    // Every foreign key first, then their nodes: the visit marks follow the
    // fetch order.
    QList<ForeignKey> keys;
    {
        // This query lives in an inner block, so it is destroyed before the recursion below and
        // does not pile up with the depth of the tree.
        ora::TOracleQuery q;
        q.SetSession(&m_main.osOracle);
        q.SetSQL(QStringLiteral("select * from all_constraints\n"
                                " where owner = :oper and table_name = :tabela and constraint_type = 'R'"));
        q.DeclareVariable(QStringLiteral("oper"), ora::otString);
        q.DeclareVariable(QStringLiteral("tabela"), ora::otString);
        q.SetVariable(QStringLiteral("oper"), owner);
        q.SetVariable(QStringLiteral("tabela"), table);
        // The rows are collected first, so the lookups for each key start only after this query
        // has been read to its end.
        QList<QPair<QString, QString>> refs;
        for (q.Execute(); !q.Eof(); q.Next())
            refs.append({q.FieldAsString(QStringLiteral("R_OWNER")), q.FieldAsString(QStringLiteral("R_CONSTRAINT_NAME"))});
        for (const auto &[rOwner, rConstraint] : refs) {
            ora::TOracleQuery t;
            t.SetSession(&m_main.osOracle);
            t.SetSQL(QStringLiteral("select owner, table_name from all_constraints\n"
                                    " where owner = :oper and constraint_name = :cons"));
            t.DeclareVariable(QStringLiteral("oper"), ora::otString);
            t.DeclareVariable(QStringLiteral("cons"), ora::otString);
            t.SetVariable(QStringLiteral("oper"), rOwner);
            t.SetVariable(QStringLiteral("cons"), rConstraint);
            t.Execute();
            // all_constraints lists only what the user may access; a key whose target is not
            // visible there gets no node.
            if (t.Eof())
                continue;
            ForeignKey k;
            k.refConstraint = rConstraint;
            k.refOwner = t.FieldAsString(0);
            k.refTable = t.FieldAsString(1);
            k.columns = columnList(rOwner, rConstraint);
            k.mark = alreadySeen(k.refTable) ? QStringLiteral("*") : QStringLiteral(" ");
            keys << k;
        }
    }
    for (const ForeignKey &k : std::as_const(keys)) {
        const QString text = k.mark + u' ' + k.refConstraint + QStringLiteral("   ") + k.refTable + QStringLiteral(" (") +
                             k.refOwner + QStringLiteral(")  ") + k.columns;
        // Without a parent the node goes to the top level of the tree.
        auto *node = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(tvRef, {text});
        if (k.mark == u" ")
            expand(k.refOwner, k.refTable, node);
    }
}

void TfmRef::btPrikaziClick()
{
    tabTabela.clear();
    // Seeding the list with the start table keeps a cycle that leads back to it from expanding it
    // again.
    alreadySeen(edTabela->text());
    tvRef->clear();
    try {
        expand(edUser->text(), edTabela->text(), nullptr);
    } catch (const ora::EOracleError &e) {
        // Nodes added before the error stay in the tree and are still opened below.
        common::IMessageDlg(e.Message(), common::mtError, common::buttonSet(common::mbOK), 0);
    }
    tvRef->expandAll();
}

void TfmRef::btDepClick()
{
    tvRef->clear();
    try {
        ora::TOracleQuery pk;
        pk.SetSession(&m_main.osOracle);
        pk.SetSQL(QStringLiteral("select owner, constraint_name from all_constraints\n"
                                 " where owner = :oper and table_name = :tabela and constraint_type = 'P'"));
        pk.DeclareVariable(QStringLiteral("oper"), ora::otString);
        pk.DeclareVariable(QStringLiteral("tabela"), ora::otString);
        pk.SetVariable(QStringLiteral("oper"), edUser->text());
        pk.SetVariable(QStringLiteral("tabela"), edTabela->text());
        // A table has at most one primary key, so a single row is enough.
        pk.Execute();
        // A table without a primary key leaves the tree empty, with no message.
        if (pk.Eof())
            return;
        const QString owner = pk.FieldAsString(0), constraint = pk.FieldAsString(1);
        auto *root = new QTreeWidgetItem(tvRef, {constraint + QStringLiteral(" (") + owner + QStringLiteral(")   ") +
                                                 columnList(owner, constraint)});
        ora::TOracleQuery refs;
        refs.SetSession(&m_main.osOracle);
        // Only keys that point to the primary key are found; those that refer to a unique
        // constraint are not.
        refs.SetSQL(QStringLiteral("select owner, table_name from all_constraints\n"
                                   " where r_owner = :oper and r_constraint_name = :pk"));
        refs.DeclareVariable(QStringLiteral("oper"), ora::otString);
        refs.DeclareVariable(QStringLiteral("pk"), ora::otString);
        refs.SetVariable(QStringLiteral("oper"), owner);
        refs.SetVariable(QStringLiteral("pk"), constraint);
        for (refs.Execute(); !refs.Eof(); refs.Next())
            new QTreeWidgetItem(root, {refs.FieldAsString(1)});
    } catch (const ora::EOracleError &e) {
        common::IMessageDlg(e.Message(), common::mtError, common::buttonSet(common::mbOK), 0);
    }
    tvRef->expandAll();
}

} // namespace tavo::workbench
