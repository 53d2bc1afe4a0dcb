/*
 * Lists the indexes of an owner that share no name with one of that owner's constraints, and drops
 * the whole list on request. Refresh binds the three filter boxes to one fixed query, opens it and
 * hands the dataset to the grid's model; Drop then walks that same open dataset, so a Refresh has
 * to come first. The owner used for the list is kept apart from the owner box, because the box may
 * have been edited since and the drop statements must name the schema that was read. The model
 * borrows the dataset, so it is detached before the dataset is closed or destroyed.
 */
#include "workbench/schema/sqlutl.h"

#include "common/imessagedlg.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tavo::workbench {

namespace {

void message(const QString &text, common::TMsgDlgType type = common::mtError)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

// A dictionary name as a quoted identifier: it names that object and no other.
QString quoted(const QString &name)
{
    // A quote inside the name is doubled, so A"B becomes "A""B". Oracle takes a quoted name letter
    // for letter, so the caller has to pass it in the dictionary's own case.
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

TfmSQLUtl::TfmSQLUtl(TMainContext &main, QWidget *parent) : QMainWindow(parent), m_main(main)
{
    // Qt deletes the window when it closes, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmSQLUtl"));
    setWindowTitle(QStringLiteral("SQL-utilities"));
    quDropIndexes = std::make_unique<ora::TOracleDataSet>();
    quDropIndexes->SetSession(&m_main.osOracle);
    quDropIndexes->SetReadOnly(true);
    // A null bind switches its condition off. Bind names ignore case in Oracle, so :tableName and
    // :TableName are one variable. The not exists part keeps out indexes named like a constraint
    // of the same owner, as those behind primary keys often are.
    quDropIndexes->SetSQL(QStringLiteral(
        "select table_name, index_name from all_indexes i\n"
        " where (:oper is null or owner = :oper)\n"
        "   and (:indexName is null or index_name like :indexName)\n"
        "   and (:tableName is null or table_name like :TableName)\n"
        "   and not exists (select 1 from all_constraints c\n"
        "                    where c.owner = i.owner and c.constraint_name = i.index_name)\n"
        " order by table_name, index_name"));
    // Declared once here; each refresh only sets new values.
    for (const char *v : {"oper", "indexName", "tableName"})
        quDropIndexes->DeclareVariable(QString::fromLatin1(v), ora::otString);

    pcSQLUtil = new QStackedWidget(this);
    pcSQLUtil->setObjectName(QStringLiteral("pcSQLUtil"));
    tsEmpty = new QWidget(pcSQLUtil);
    tsDropIndexes = new QWidget(pcSQLUtil);
    tsDropIndexes->setObjectName(QStringLiteral("tsDropIndexes"));
    auto *l = new QVBoxLayout(tsDropIndexes);
    auto *title = new QLabel(QStringLiteral("DROP INDEXES"), tsDropIndexes);
    title->setStyleSheet(QStringLiteral("color: red;"));
    l->addWidget(title);
    auto *row = new QHBoxLayout;
    auto box = [&](QLineEdit *&e, const char *name, const char *label, bool upper) {
        row->addWidget(new QLabel(QString::fromLatin1(label), tsDropIndexes));
        e = new QLineEdit(tsDropIndexes);
        e->setObjectName(QString::fromLatin1(name));
        // textEdited comes from typing and not from setText, so putting the upper-case text back
        // does not call this again.
        if (upper)
            connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
                if (t != t.toUpper())
                    e->setText(t.toUpper());
            });
        row->addWidget(e);
    };
    box(edOwner, "edOwner", "Owner:", true);
    box(edIdxFilter, "edIdxFilter", "Index Filter:", false);
    box(edTabFilter, "edTabFilter", "Table Filter:", false);
    btRefresh = new QPushButton(QStringLiteral("Refresh"), tsDropIndexes);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btRefresh->setDefault(true);
    btDrop = new QPushButton(QStringLiteral("&Drop Indexes"), tsDropIndexes);
    btDrop->setObjectName(QStringLiteral("btDrop"));
    row->addWidget(btRefresh);
    row->addWidget(btDrop);
    l->addLayout(row);
    DBGrid1 = new QTableView(tsDropIndexes);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    m_model = new ora::TOracleDataModel(DBGrid1);
    DBGrid1->setModel(m_model);
    m_model->followView(DBGrid1);
    l->addWidget(DBGrid1, 1);
    pcSQLUtil->addWidget(tsEmpty);
    pcSQLUtil->addWidget(tsDropIndexes);
    setCentralWidget(pcSQLUtil);

    mmDropIndexes = menuBar()->addAction(QStringLiteral("Drop indexes"));
    mmDropIndexes->setObjectName(QStringLiteral("mmDropIndexes"));
    mmDropIndexes->setToolTip(QStringLiteral("Drop indexes(not PK or FK)"));
    mmExit = menuBar()->addAction(QStringLiteral("&Exit"));
    mmExit->setObjectName(QStringLiteral("mmExit"));
    connect(mmDropIndexes, &QAction::triggered, this, [this] { pcSQLUtil->setCurrentWidget(tsDropIndexes); });
    connect(mmExit, &QAction::triggered, this, &QWidget::close);
    connect(btRefresh, &QPushButton::clicked, this, &TfmSQLUtl::btRefreshClick);
    connect(btDrop, &QPushButton::clicked, this, &TfmSQLUtl::btDropClick);

    // Upper-cased by hand, since setText does not raise the textEdited signal that the box listens
    // to.
    edOwner->setText(m_main.connUser.toUpper());
    pcSQLUtil->setCurrentWidget(tsEmpty);
    resize(640, 480);
}

TfmSQLUtl::~TfmSQLUtl()
{
    // The dataset is a member and goes before the child widgets do, so the model must let go of it
    // here or it would be left pointing at a deleted object.
    m_model->SetDataSet(nullptr);
}

void TfmSQLUtl::btRefreshClick()
{
    // An empty owner is bound as null, which turns the owner condition off and lists all owners.
    const auto orNull = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    try {
        m_model->SetDataSet(nullptr);
        quDropIndexes->Close();
        m_listOwner = edOwner->text();
        quDropIndexes->SetVariable(QStringLiteral("oper"), orNull(m_listOwner));
        // The filters match from the start of the name: EMP is bound as EMP%, an empty box as %,
        // which matches all names. The text is not upper-cased, so case counts.
        quDropIndexes->SetVariable(QStringLiteral("indexName"), edIdxFilter->text() + u'%');
        quDropIndexes->SetVariable(QStringLiteral("tableName"), edTabFilter->text() + u'%');
        quDropIndexes->Open();
        m_model->SetDataSet(quDropIndexes.get());
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
}

void TfmSQLUtl::btDropClick()
{
    if (!quDropIndexes->Active())
        return;
    // The drops name the owner the list was read for; a list of every
    // owner's indexes does not say whose each one is.
    if (m_listOwner.isEmpty()) {
        message(QStringLiteral("Choose an owner: the list holds the indexes of every owner."), common::mtWarning);
        return;
    }
    // One answer covers the whole list; there is no further question for each index.
    if (!TMainContext::sporocilo(QStringLiteral("Are you sure")))
        return;
    try {
        quDropIndexes->First();
        // Walks all rows of the list, not just the one selected in the grid.
        for (; !quDropIndexes->Eof(); quDropIndexes->Next()) {
            const QString index = quDropIndexes->FieldByName(QStringLiteral("INDEX_NAME")).AsString();
            try {
                ora::TOracleQuery quDyn;
                quDyn.SetSession(&m_main.osOracle);
                quDyn.SetSQL(QStringLiteral("drop index ") + quoted(m_listOwner) + u'.' + quoted(index));
                quDyn.Execute();
            } catch (const ora::EOracleError &) {
                // The first failure ends the run. Indexes dropped before it stay dropped, because
                // Oracle commits each DDL statement by itself.
                message(QStringLiteral("ERROR ON DELETING INDEX :") + index);
                return;
            }
        }
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
}

} // namespace tavo::workbench
