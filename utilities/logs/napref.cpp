/*
 * Lists disabled foreign keys, builds for the chosen one a query that finds its orphaned rows, and
 * can enable the key again. Refreshing the list or clicking a row leads to pripraviPoizvedboNapak,
 * which reads the key's columns from the data dictionary and stores the finished SELECT in
 * quNapake without running it. The text held there is the shared state: the errors button runs it,
 * the copy button puts it on the clipboard, and an empty text means that no query is ready.
 * Enabling works from the current record of quConsNap and then reloads the list.
 */
#include "utilities/logs/napref.h"

#include "common/imessagedlg.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "oracle/dataset/oranames.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavo::utilities {

namespace {

void message(const QString &text)
{
    common::IMessageDlg(text, common::mtError, common::buttonSet(common::mbOK), 0);
}

// Runs a query with string binds and returns one result column as a list, in row order; no rows
// give an empty list. When second is passed, the column after field is appended to it in the same
// loop, so both lists line up by index. Oracle errors are not caught here and reach the caller's
// try block.
QStringList column(ora::TOracleSession &s, const QString &sql, const QList<QPair<QString, QString>> &binds,
                   int field, QStringList *second = nullptr)
{
    ora::TOracleQuery q;
    q.SetSession(&s);
    q.SetSQL(sql);
    for (const auto &[name, value] : binds) {
        q.DeclareVariable(name, ora::otString);
        q.SetVariable(name, value);
    }
    q.Execute();
    QStringList values;
    for (; !q.Eof(); q.Next()) {
        values << q.FieldAsString(field);
        if (second)
            *second << q.FieldAsString(field + 1);
    }
    return values;
}

} // namespace

TfmDisRef::TfmDisRef(workbench::TMainContext &main, QWidget *parent) : QWidget(parent, Qt::Window), m_main(main)
{
    setObjectName(QStringLiteral("fmDisRef"));
    const bool slo = m_main.slovenian();
    setWindowTitle(slo ? QStringLiteral("Nevklopljeni konstrainti") : QStringLiteral("Disabled referencies"));
    resize(640, 440);
    auto *l = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    laUser = new QLabel(slo ? QStringLiteral("Lastnik:") : QStringLiteral("User:"), this);
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    // textEdited fires for typing but not for setText, so the correction inside the handler does
    // not call it again. For the same reason text set by the program is not converted here, and
    // the constructor upper-cases its own value.
    connect(edUser, &QLineEdit::textEdited, edUser, [this](const QString &t) {
        if (t != t.toUpper())
            edUser->setText(t.toUpper());
    });
    btRefrNap = new QPushButton(QStringLiteral("."), this);
    btRefrNap->setObjectName(QStringLiteral("btRefrNap"));
    top->addWidget(laUser);
    top->addWidget(edUser);
    top->addWidget(btRefrNap);
    top->addStretch();
    l->addLayout(top);
    dbgDisabled = new QTableView(this);
    dbgDisabled->setObjectName(QStringLiteral("dbgDisabled"));
    auto *model = new ora::TOracleDataModel(&quConsNap, dbgDisabled);
    dbgDisabled->setModel(model);
    model->followView(dbgDisabled);
    dbgDisabled->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgDisabled->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->addWidget(dbgDisabled);
    auto *key = new QHBoxLayout;
    key->addWidget(new QLabel(slo ? QStringLiteral("Tabela:") : QStringLiteral("TABLE:"), this));
    laTabela = new QLabel(this);
    laTabela->setObjectName(QStringLiteral("laTabela"));
    key->addWidget(laTabela);
    key->addWidget(new QLabel(slo ? QStringLiteral("Kolona:") : QStringLiteral("Column:"), this));
    laKolone = new QLabel(this);
    laKolone->setObjectName(QStringLiteral("laKolone"));
    key->addWidget(laKolone);
    key->addStretch();
    l->addLayout(key);
    dbgNapake = new QTableView(this);
    dbgNapake->setObjectName(QStringLiteral("dbgNapake"));
    dbgNapake->setModel(new ora::TOracleDataModel(&quNapake, dbgNapake));
    dbgNapake->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Stays hidden until btNapakeClick has opened the query, and is hidden again whenever another
    // key is prepared.
    dbgNapake->hide();
    l->addWidget(dbgNapake);
    auto *row = new QHBoxLayout;
    laStat = new QLabel(this);
    laStat->setObjectName(QStringLiteral("laStat"));
    btNapake = new QPushButton(slo ? QStringLiteral("&Napake") : QStringLiteral("&Errors"), this);
    btNapake->setObjectName(QStringLiteral("btNapake"));
    spCapture = new QToolButton(this);
    spCapture->setObjectName(QStringLiteral("spCapture"));
    spCapture->setText(QStringLiteral("SQL"));
    spCapture->setToolTip(slo ? QStringLiteral("Kopiraj poizvedbo v clipboard") : QStringLiteral("Copy query"));
    btEnable = new QPushButton(slo ? QStringLiteral("&Vklop") : QStringLiteral("Enable"), this);
    btEnable->setObjectName(QStringLiteral("btEnable"));
    btExit = new QPushButton(slo ? QStringLiteral("&Izhod") : QStringLiteral("Exit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    row->addWidget(laStat);
    row->addStretch();
    for (QWidget *w : {static_cast<QWidget *>(btNapake), static_cast<QWidget *>(spCapture),
                       static_cast<QWidget *>(btEnable), static_cast<QWidget *>(btExit)})
        row->addWidget(w);
    l->addLayout(row);

    quConsNap.SetSession(&m_main.osOracle);
    quConsNap.SetReadOnly(true);
    // Oracle treats an empty string as null, so an empty owner field makes the first condition
    // true and lists the disabled keys of all owners the user can see. Type 'R' restricts the list
    // to foreign keys.
    quConsNap.SetSQL(QStringLiteral("select table_name,constraint_name,r_constraint_name\n"
                                    " from all_constraints\n"
                                    "where (:upor is null or owner=:upor) and status='DISABLED' and constraint_type='R'\n"
                                    "order by table_name"));
    quConsNap.DeclareVariable(QStringLiteral("upor"), ora::otString);
    quNapake.SetSession(&m_main.osOracle);
    quNapake.SetReadOnly(true);

    connect(btRefrNap, &QPushButton::clicked, this, &TfmDisRef::btRefrNapClick);
    connect(dbgDisabled, &QTableView::clicked, this, &TfmDisRef::pripraviPoizvedboNapak);
    // A double click delivers a clicked signal first, so the query for that row is already
    // prepared when btNapakeClick runs it.
    connect(dbgDisabled, &QTableView::doubleClicked, this, &TfmDisRef::btNapakeClick);
    connect(btNapake, &QPushButton::clicked, this, &TfmDisRef::btNapakeClick);
    connect(spCapture, &QToolButton::clicked, this, &TfmDisRef::spCaptureClick);
    connect(btEnable, &QPushButton::clicked, this, &TfmDisRef::btEnableClick);
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);

    // Without a current owner the field starts empty and the first list covers every owner. The
    // text has to be set before the call below, which reads it.
    edUser->setText(m_main.currOwner.isEmpty() ? QString() : m_main.connUser.toUpper());
    btRefrNapClick();
}

TfmDisRef *TfmDisRef::open(workbench::TMainContext &main)
{
    auto *form = new TfmDisRef(main);
    form->show();
    return form;
}

// owner receives the typed text even when the result is false. An empty text passes, so callers
// that need one particular owner must test for it themselves, as the preparing and enabling
// methods do.
bool TfmDisRef::lastnik(QString &owner)
{
    owner = edUser->text();
    if (owner.isEmpty() || veljavnoOracleIme(owner))
        return true;
    message((m_main.slovenian() ? QStringLiteral("Neveljavno ime lastnika: ") : QStringLiteral("Invalid owner: ")) +
            owner);
    return false;
}

void TfmDisRef::btRefrNapClick()
{
    QString owner;
    if (!lastnik(owner))
        return;
    try {
        quConsNap.Close();
        quConsNap.SetVariable(QStringLiteral("upor"), owner);
        quConsNap.Open();
    } catch (const ora::EOracleError &e) {
        message(e.Message());
        return;
    }
    // The new list has a new current record, so the labels and the prepared query are rebuilt to
    // match it.
    pripraviPoizvedboNapak();
}

// Clears everything that belongs to the previous key before looking at the current one. Each early
// return therefore leaves an empty query text, which btNapakeClick takes as nothing to run,
// instead of a query for another table.
void TfmDisRef::pripraviPoizvedboNapak()
{
    dbgNapake->hide();
    quNapake.Close();
    quNapake.SetSQL(QString());
    laTabela->clear();
    laKolone->clear();
    m_table.clear();
    QString owner;
    // An owner is required because the dictionary lookups and the generated SELECT are tied to one
    // schema, so with an empty field the list can be viewed but no query is prepared. Active is
    // tested before IsEmpty, so a closed dataset is not asked for its rows.
    if (!lastnik(owner) || owner.isEmpty() || !quConsNap.Active() || quConsNap.IsEmpty())
        return;
    m_table = quConsNap.FieldByName(QStringLiteral("TABLE_NAME")).AsString();
    const QString key = quConsNap.FieldByName(QStringLiteral("CONSTRAINT_NAME")).AsString();
    const QString referenced = quConsNap.FieldByName(QStringLiteral("R_CONSTRAINT_NAME")).AsString();
    try {
        // Every column of the key, however many it has.
        const QStringList columns = column(m_main.osOracle,
                                           QStringLiteral("select column_name,position  from ALL_CONS_COLUMNS\n"
                                                          "where owner=:upor  and constraint_name=:cons_name\n"
                                                          "order by position"),
                                           {{QStringLiteral("upor"), owner}, {QStringLiteral("cons_name"), key}}, 0);
        // Shown before the next checks, so the key's columns are visible even when no query can be
        // built.
        laKolone->setText(columns.join(u' '));
        if (referenced.isEmpty() || columns.isEmpty())
            return;
        // The referenced key's columns in their order, to pair by rank.
        QStringList refColumns;
        // Looks for an index that has the referenced constraint's name and belongs to the typed
        // owner. Each of its columns gives one row, so the table name repeats in refTables and the
        // first entry is enough, while refColumns collects the column names.
        const QStringList refTables = column(m_main.osOracle,
                                             QStringLiteral("select table_name,column_name from all_ind_columns \n"
                                                            "  where index_owner=:upor and index_name=:idxName\n"
                                                            "order by column_position"),
                                             {{QStringLiteral("upor"), owner}, {QStringLiteral("idxName"), referenced}},
                                             0, &refColumns);
        if (refTables.isEmpty())
            return;
        laTabela->setText(owner + u'.' + m_table);
        // Pairs the columns by position. Key columns A, B and referenced columns X, Y give
        // "X=tbl.A and Y=tbl.B", with each name passed through navedenoIme. The tbl prefix is
        // needed because an unqualified name in the subquery is looked up in the referenced table
        // first, and both tables may use the same column name.
        QStringList pairs;
        for (int i = 0; i < columns.size() && i < refColumns.size(); ++i)
            pairs << navedenoIme(refColumns[i]) + QStringLiteral("=tbl.") + navedenoIme(columns[i]);
        // Selects the rows that have no partner in the referenced table. With a one-column key,
        // rows holding null are skipped, because a null foreign key does not violate the
        // constraint.
        quNapake.SetSQL(QStringLiteral("select * from ") + navedenoIme(owner) + u'.' + navedenoIme(m_table) +
                        QStringLiteral(" tbl  where ") + navedenoIme(columns.last()) +
                        QStringLiteral(" is not null and not exists ") + QStringLiteral("  (select * from ") +
                        navedenoIme(owner) + u'.' + navedenoIme(refTables.first()) + QStringLiteral(" where ") +
                        pairs.join(QStringLiteral(" and ")) + u')');
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
}

void TfmDisRef::btNapakeClick()
{
    if (quNapake.SQLText().isEmpty())
        return;
    laStat->setText(m_main.slovenian() ? QStringLiteral("Iščem") : QStringLiteral("Searching"));
    // Lets the status text be painted before Open blocks the event loop for the length of the
    // search.
    QCoreApplication::processEvents();
    try {
        // Closing first makes each click run the search afresh, so rows corrected in the meantime
        // disappear. If Open fails, the message is shown and the status text is still cleared
        // below.
        quNapake.Close();
        quNapake.Open();
        dbgNapake->show();
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
    laStat->clear();
}

void TfmDisRef::spCaptureClick()
{
    // Copies the prepared text whether or not it has been run; with no query ready the clipboard
    // text becomes empty.
    QGuiApplication::clipboard()->setText(quNapake.SQLText());
}

void TfmDisRef::btEnableClick()
{
    QString owner;
    if (!lastnik(owner) || owner.isEmpty() || !quConsNap.Active() || quConsNap.IsEmpty())
        return;
    const QString key = quConsNap.FieldByName(QStringLiteral("CONSTRAINT_NAME")).AsString();
    laStat->setText(m_main.slovenian() ? QStringLiteral("Vklop konstrainta") : QStringLiteral("Enabling"));
    QCoreApplication::processEvents();
    // DDL takes no bind variables, so the names are placed in the statement through navedenoIme.
    // Oracle checks the existing rows when it enables a constraint this way, so orphaned rows make
    // the statement fail.
    m_main.execDyn(QStringLiteral("alter table ") + navedenoIme(owner) + u'.' +
                   navedenoIme(quConsNap.FieldByName(QStringLiteral("TABLE_NAME")).AsString()) +
                   QStringLiteral(" ENABLE constraint ") + navedenoIme(key));
    laStat->clear();
    // The list selects on status DISABLED, so a key that was enabled drops out of it, while one
    // still shown has stayed disabled.
    btRefrNapClick();
}

} // namespace tavo::utilities
