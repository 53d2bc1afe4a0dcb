/*
 * Shows one table's constraints, indexes and triggers by querying Oracle's dictionary views and
 * hanging each result row under one of six fixed tree headings. The opener sets cUpor, cTabela and
 * cDBL before showing the dialog; showing or activating it runs FormActivate, which empties and
 * refills the tree. Column lists come from separate queries: readColumns gathers them in aKolone,
 * and vrniKolone looks them up while the matching constraints or indexes are listed. aKolone holds
 * one such set at a time, so each readColumns must directly precede the loop that uses it.
 */
#include "common/tabconte.h"

#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavo::common {

namespace {

// The values are positions of top-level tree items, so their order must match the heading texts in
// the constructor: hUnique is 3 and "unique constraints" is the fourth text. A new heading has to
// be added at the same place in both.
enum Heading { hPrimary, hIndices, hReferential, hUnique, hCheck, hTriggers };

} // namespace

TfmTableContent::TfmTableContent(Program program, ora::TOracleSession *session, bool debug, QWidget *parent)
    : QDialog(parent), m_program(program), m_session(session), m_debug(debug)
{
    setObjectName(QStringLiteral("fmTableContent"));
    const bool monitor = m_program == Program::Monitor;
    setWindowTitle(monitor ? QStringLiteral("Prikaz indeksov,primarnega ključa,odvisnosti...")
                           : QStringLiteral("Show Table Constructors"));
    auto *l = new QVBoxLayout(this);
    TvTable = new QTreeWidget(this);
    TvTable->setObjectName(QStringLiteral("TvTable"));
    TvTable->setHeaderHidden(true);
    TvTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (const char *h : {"primary key ", "indices", "referential constraint", "unique constraints", "check constraint",
                          "triggers"})
        TvTable->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(h)}));
    l->addWidget(TvTable, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    btExit = new QPushButton(monitor ? QStringLiteral("&Izhod") : QStringLiteral("&Exit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    b->addWidget(btExit);
    l->addLayout(b);
    resize(600, 420);
    connect(btExit, &QPushButton::clicked, this, &QDialog::close);
}

// An index outside the headings gives a null pointer, as QTreeWidget::topLevelItem does.
QTreeWidgetItem *TfmTableContent::heading(int index) const
{
    return TvTable->topLevelItem(index);
}

// Compares names exactly, case included. A constraint without columns in the list gets an empty
// text, so its entry shows empty brackets.
QString TfmTableContent::vrniKolone(const QString &name) const
{
    for (const auto &p : aKolone)
        if (p.first == name)
            return p.second;
    return {};
}

void TfmTableContent::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TfmTableContent::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Qt sends ActivationChange when the window loses activation too; the second test keeps the
    // queries to the moment it gains it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// Replaces aKolone with one pair per object, the columns joined by commas. The statement must
// return name and column in that order, and use both :upor and :tabela. Database errors are not
// caught here; they end the refill in FormActivate.
void TfmTableContent::readColumns(const QString &sql)
{
    ora::TOracleQuery q;
    q.SetSession(m_session);
    q.SetDebug(m_debug);
    q.SetSQL(sql);
    q.DeclareVariable(QStringLiteral("upor"), ora::otString);
    q.DeclareVariable(QStringLiteral("tabela"), ora::otString);
    q.SetVariable(QStringLiteral("upor"), cUpor);
    q.SetVariable(QStringLiteral("tabela"), cTabela);
    aKolone.clear();
    for (q.Execute(); !q.Eof(); q.Next()) {
        const QString name = q.FieldAsString(0);
        const QString column = q.FieldAsString(1);
        // Looks at the last pair alone, so the rows must come sorted by name, then position. Rows
        // (PK_A, ID), (PK_A, YEAR), (IX_B, NAME) give PK_A "ID,YEAR" and IX_B "NAME"; unsorted
        // rows would split one object into several pairs, of which vrniKolone finds just the
        // first.
        if (!aKolone.isEmpty() && aKolone.last().first == name)
            aKolone.last().second += u',' + column;
        else
            aKolone.append({name, column});
    }
}

// Reads triggers, then constraints, then indexes. An error ends the sequence, and the tree keeps
// what was added before it.
void TfmTableContent::FormActivate()
{
    // The prefix joins with the view name and the link suffix: "all_", "triggers" and "@LINK" make
    // all_triggers@LINK.
    const QString v = m_program == Program::Monitor ? QStringLiteral("dba_") : QStringLiteral("all_");
    // Every heading is rebuilt, so a later activation adds nothing twice.
    for (int i = 0; i < TvTable->topLevelItemCount(); ++i)
        qDeleteAll(heading(i)->takeChildren());
    // The heading takes ownership of the new item, so the clean-up at the next activation also
    // frees it.
    auto add = [this](int h, const QString &text) { heading(h)->addChild(new QTreeWidgetItem(QStringList{text})); };
    try {
        // One query object serves the trigger, constraint and index statements, all with the same
        // two variables. readColumns opens its own, so it does not disturb this one.
        ora::TOracleQuery q;
        q.SetSession(m_session);
        q.SetDebug(m_debug);
        q.DeclareVariable(QStringLiteral("upor"), ora::otString);
        q.DeclareVariable(QStringLiteral("tabela"), ora::otString);
        q.SetVariable(QStringLiteral("upor"), cUpor);
        q.SetVariable(QStringLiteral("tabela"), cTabela);

        q.SetSQL(QStringLiteral("select owner, trigger_name from ") + v + QStringLiteral("triggers") + cDBL +
                 QStringLiteral(" where table_owner = :upor and table_name = :tabela order by trigger_name"));
        for (q.Execute(); !q.Eof(); q.Next())
            add(hTriggers, q.FieldAsString(0) + u'.' + q.FieldAsString(1));

        // Must run before the loop over the constraints, which takes its column lists from
        // aKolone.
        readColumns(QStringLiteral("select constraint_name, column_name from ") + v + QStringLiteral("cons_columns") +
                    cDBL + QStringLiteral(" where table_name = :tabela and owner = :upor"
                                          " order by constraint_name, position"));
        q.SetSQL(QStringLiteral("select owner, constraint_name, constraint_type, search_condition, r_constraint_name,"
                                " delete_rule from ") +
                 v + QStringLiteral("constraints") + cDBL +
                 QStringLiteral(" where owner = :upor and table_name = :tabela order by constraint_type, constraint_name"));
        for (q.Execute(); !q.Eof(); q.Next()) {
            const QString name = q.FieldAsString(1);
            const QString entry = q.FieldAsString(0) + u'.' + name;
            const QString L = vrniKolone(name);
            const QString type = q.FieldAsString(2);
            // The letters are Oracle's constraint types; a type other than these four is left out.
            // NOT NULL columns appear under the check heading, since Oracle keeps them as type C
            // with the condition as text.
            if (type == u"C")
                add(hCheck, entry + QString(8, u' ') + q.FieldAsString(3));
            else if (type == u"P")
                add(hPrimary, entry + QStringLiteral("    (") + L + u')');
            else if (type == u"R")
                add(hReferential, entry + QStringLiteral("      (") + L + QStringLiteral(")   ") + q.FieldAsString(4) +
                                      QStringLiteral("  (") + q.FieldAsString(5) + u')');
            else if (type == u"U")
                add(hUnique, entry + QStringLiteral("  (") + L + u')');
        }

        // Throws away the constraint columns, which are no longer needed. The filter is
        // table_owner because an index can belong to a user other than the table's owner.
        readColumns(QStringLiteral("select index_name, column_name from ") + v + QStringLiteral("ind_columns") + cDBL +
                    QStringLiteral(" where table_name = :tabela and table_owner = :upor"
                                   " order by index_name, column_position"));
        q.SetSQL(QStringLiteral("select owner, index_name, uniqueness from ") + v + QStringLiteral("indexes") + cDBL +
                 QStringLiteral(" where table_owner = :upor and table_name = :tabela order by index_name"));
        for (q.Execute(); !q.Eof(); q.Next())
            add(hIndices, q.FieldAsString(0) + u'.' + q.FieldAsString(1) + QStringLiteral("     (") +
                              vrniKolone(q.FieldAsString(1)) + u')');
        // Reached when all queries succeeded. Forgetting the old text lets the same failure be
        // reported again if it returns after a good refill.
        m_lastError.clear();
    } catch (const ora::EOracleError &e) {
        // The box's closing activates the form again: the same failure is not shown twice.
        if (e.Message() != m_lastError) {
            // Stored before the box opens, so that an activation caused by the box already finds
            // the text and stays silent.
            m_lastError = e.Message();
            IMessageDlg(e.Message(), mtError, buttonSet(mbOK), 0);
        }
    }
}

} // namespace tavo::common
