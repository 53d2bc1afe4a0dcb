/*
 * Lists tables chosen by owner and name, shows the storage and statistics columns of the current
 * row, and runs ANALYZE TABLE on it. btOsveziClick binds the filter boxes and opens quTabela; its
 * current row is the shared state that showDetails, readDate, dbgTabelaDblClick and analyze read
 * through fieldText. showDetails follows the dataset's signals, while readDate sends a query of
 * its own and runs on a click or after a refresh. analyze remembers the row's owner and name, runs
 * the statement, reopens the list and returns to that row.
 */
#include "monitor/analyses/analyze.h"

#include "common/dialoghooks.h"
#include "common/tabconte.h"
#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/shared/dialogs.h"
#include "monitor/shared/edits.h"
#include "oracle/dataset/sqlscan.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo::monitor {

namespace {

// Gives empty text when the dataset is closed, has no rows or lacks the column, so showDetails can
// call it in any state and the boxes are then blanked.
QString fieldText(ora::TOracleDataSet *ds, const QString &name)
{
    if (!ds->Active() || ds->IsEmpty())
        return {};
    ora::TField *f = ds->FindField(name);
    return f ? f->AsString() : QString();
}

} // namespace

// Creates the queries, then the widgets, then the connections, as connect needs both ends to
// exist. Datasets and queries have this form as parent, so Qt deletes them with it. quTabela is
// not opened here; the list stays empty until btOsveziClick runs.
TfmAnalyze::TfmAnalyze(MonitorContext &fmMonitor, QWidget *parent)
    : QWidget(parent), quTabela(new ora::TOracleDataSet(this)), dsTabela(new ora::TOracleDataModel(this)),
      quDatum(new ora::TOracleQuery(this)), quBlok(new ora::TOracleQuery(this)), quAnaliza(new ora::TOracleQuery(this)),
      m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("fmAnalyze"));
    setWindowTitle(QStringLiteral("Analiza tabel"));
    quTabela->setObjectName(QStringLiteral("quTabela"));
    quDatum->setObjectName(QStringLiteral("quDatum"));
    quBlok->setObjectName(QStringLiteral("quBlok"));
    quAnaliza->setObjectName(QStringLiteral("quAnaliza"));
    quTabela->SetSession(&m_fmMonitor.osOracle);
    for (ora::TOracleQuery *q : {quDatum, quBlok, quAnaliza})
        q->SetSession(&m_fmMonitor.osOracle);
    // A bind value of '*' makes the first half of its condition true and so switches that filter
    // off; other values act as a LIKE pattern. With upor 'SCOTT%' and tabela '*' the result is all
    // tables of owners whose name begins with SCOTT.
    quTabela->SetSQL(QStringLiteral("select * from dba_tables\nwhere ((:upor = '*' )or (owner like :upor ) )\n"
                                    "  and   ((:tabela = '*' ) or (table_name like :tabela))"));
    quTabela->DeclareVariable(QStringLiteral("upor"), ora::otString);
    quTabela->DeclareVariable(QStringLiteral("tabela"), ora::otString);
    // Statistics dates are kept per column here, so the newest one stands for the table. max
    // without GROUP BY returns one row even when nothing was analyzed, and its value is then null.
    quDatum->SetSQL(QStringLiteral("select max(last_analyzed) last from dba_tab_columns\n"
                                   "  where owner=:owner and table_name=:table_name"));
    quDatum->DeclareVariable(QStringLiteral("owner"), ora::otString);
    quDatum->DeclareVariable(QStringLiteral("table_name"), ora::otString);
    quBlok->SetSQL(QStringLiteral("select name Name,Value from v$parameter\nwhere name='db_block_size'"));
    dsTabela->SetDataSet(quTabela);

    auto *layout = new QVBoxLayout(this);
    auto *filters = new QHBoxLayout;
    layout->addLayout(filters);
    edLastnik = new QLineEdit(this);
    edLastnik->setObjectName(QStringLiteral("edLastnik"));
    edTabela = new QLineEdit(this);
    edTabela->setObjectName(QStringLiteral("edTabela"));
    upperCaseEdit(edLastnik);
    upperCaseEdit(edTabela);
    btOsvezi = new QPushButton(QStringLiteral("Osveži"), this);
    btOsvezi->setObjectName(QStringLiteral("btOsvezi"));
    btOsvezi->setDefault(true);
    filters->addWidget(new QLabel(QStringLiteral("Lastnik:"), this));
    filters->addWidget(edLastnik);
    filters->addWidget(new QLabel(QStringLiteral("Tabela:"), this));
    filters->addWidget(edTabela);
    filters->addWidget(btOsvezi);
    filters->addStretch();

    auto *body = new QHBoxLayout;
    layout->addLayout(body);
    dbgTabela = new TThemedDBGrid(this);
    dbgTabela->setObjectName(QStringLiteral("dbgTabela"));
    dbgTabela->SetDataSource(dsTabela);
    dbgTabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    body->addWidget(dbgTabela, 2);

    auto *right = new QVBoxLayout;
    body->addLayout(right, 1);
    auto *storage = new QFormLayout;
    right->addLayout(storage);
    // The column name serves as object name, as key in details and as the field showDetails reads:
    // NUM_ROWS gives the box edNUM_ROWS. quTabela selects all columns of dba_tables, so one more
    // call is enough to show another of them.
    auto detail = [this](QFormLayout *form, const QString &caption, const QString &column) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("ed") + column);
        e->setReadOnly(true);
        form->addRow(caption, e);
        details.insert(column, e);
    };
    detail(storage, QStringLiteral("Tablespace:"), QStringLiteral("TABLESPACE_NAME"));
    detail(storage, QStringLiteral("Cluster:"), QStringLiteral("CLUSTER_NAME"));
    detail(storage, QStringLiteral("Pct Free:"), QStringLiteral("PCT_FREE"));
    detail(storage, QStringLiteral("Pct Used:"), QStringLiteral("PCT_USED"));
    detail(storage, QStringLiteral("Pct incr:"), QStringLiteral("PCT_INCREASE"));
    detail(storage, QStringLiteral("Init.Extent:"), QStringLiteral("INITIAL_EXTENT"));
    detail(storage, QStringLiteral("Next Extent:"), QStringLiteral("NEXT_EXTENT"));
    detail(storage, QStringLiteral("Min Extents:"), QStringLiteral("MIN_EXTENTS"));
    detail(storage, QStringLiteral("Max Extents:"), QStringLiteral("MAX_EXTENTS"));
    auto *group = new QGroupBox(QStringLiteral("Statistika"), this);
    auto *stats = new QFormLayout(group);
    detail(stats, QStringLiteral("Blocks:"), QStringLiteral("BLOCKS"));
    detail(stats, QStringLiteral("Empty Blocks:"), QStringLiteral("EMPTY_BLOCKS"));
    detail(stats, QStringLiteral("Avg.Row Len:"), QStringLiteral("AVG_ROW_LEN"));
    detail(stats, QStringLiteral("Chain Cnt:"), QStringLiteral("CHAIN_CNT"));
    detail(stats, QStringLiteral("Nr.Rows:"), QStringLiteral("NUM_ROWS"));
    detail(stats, QStringLiteral("Avg.Space:"), QStringLiteral("AVG_SPACE"));
    // Kept out of details because the date comes from quDatum, not from a column of quTabela;
    // readDate fills it.
    edDatum = new QLineEdit(group);
    edDatum->setObjectName(QStringLiteral("edDatum"));
    edDatum->setReadOnly(true);
    stats->addRow(QStringLiteral("Datum nastanka statistike:"), edDatum);
    right->addWidget(group);
    laBlok = new QLabel(this);
    laBlok->setObjectName(QStringLiteral("laBlok"));
    right->addWidget(laBlok);
    right->addStretch();

    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    laProgress = new QLabel(this);
    laProgress->setObjectName(QStringLiteral("laProgress"));
    btIzvedi = new QPushButton(QStringLiteral("Izvedi statistike"), this);
    btIzvedi->setObjectName(QStringLiteral("btIzvedi"));
    btBrisi = new QPushButton(QStringLiteral("Briši Statistike"), this);
    btBrisi->setObjectName(QStringLiteral("btBrisi"));
    btIzhod = new QPushButton(QStringLiteral("Izhod"), this);
    btIzhod->setObjectName(QStringLiteral("btIzhod"));
    buttons->addWidget(laProgress, 1);
    buttons->addWidget(btIzvedi);
    buttons->addWidget(btBrisi);
    buttons->addWidget(btIzhod);

    connect(btOsvezi, &QPushButton::clicked, this, &TfmAnalyze::btOsveziClick);
    connect(edLastnik, &QLineEdit::returnPressed, this, &TfmAnalyze::btOsveziClick);
    connect(edTabela, &QLineEdit::returnPressed, this, &TfmAnalyze::btOsveziClick);
    connect(dbgTabela, &QAbstractItemView::clicked, this, &TfmAnalyze::dbgTabelaCellClick);
    connect(dbgTabela, &QAbstractItemView::doubleClicked, this, &TfmAnalyze::dbgTabelaDblClick);
    // showDetails reads the row already at hand and sends no SQL, so it can hang on the dataset's
    // signals. readDate asks the server and is tied to the grid's click instead.
    connect(quTabela, &ora::TOracleDataSet::currentChanged, this, &TfmAnalyze::showDetails);
    connect(quTabela, &ora::TOracleDataSet::dataSetReset, this, &TfmAnalyze::showDetails);
    connect(btIzvedi, &QPushButton::clicked, this, &TfmAnalyze::btIzvediClick);
    connect(btBrisi, &QPushButton::clicked, this, &TfmAnalyze::btBrisiClick);
    connect(btIzhod, &QPushButton::clicked, this, &QWidget::close);

    // The block size, once.
    try {
        quBlok->Execute();
        // Fields are counted from zero, so 1 is Value, the second column of the select.
        laBlok->setText(QStringLiteral("Dolžina bloka: ") + (quBlok->Eof() ? QString() : quBlok->FieldAsString(1)));
        quBlok->Close();
    } catch (const ora::EOracleError &e) {
        // Caught inside the constructor, so the form still opens, without the block size, when
        // v$parameter cannot be read.
        ShowMessage(e.Message());
    }
}

void TfmAnalyze::showDetails()
{
    for (auto it = details.begin(); it != details.end(); ++it)
        it.value()->setText(fieldText(quTabela, it.key()));
}

// Clears the box first, so that neither the early return nor an error leaves the date of the
// previous table standing beside the new one.
void TfmAnalyze::readDate()
{
    edDatum->clear();
    if (!quTabela->Active() || quTabela->IsEmpty())
        return;
    try {
        quDatum->SetVariable(QStringLiteral("owner"), fieldText(quTabela, QStringLiteral("OWNER")));
        quDatum->SetVariable(QStringLiteral("table_name"), fieldText(quTabela, QStringLiteral("TABLE_NAME")));
        quDatum->Execute();
        if (!quDatum->Eof())
            edDatum->setText(quDatum->FieldAsString(0));
        quDatum->Close();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
}

// Reached from the button, from Enter in either filter box and from analyze. The list is closed
// and opened again, so the row position is not kept; a caller that needs it must find the row
// itself, as analyze does.
void TfmAnalyze::btOsveziClick()
{
    m_fmMonitor.applyDebug(this);
    quTabela->Close();
    const QString upor = edLastnik->text();
    const QString tabela = edTabela->text();
    // The text is taken as a prefix: EMP is bound as EMP% and finds EMP and EMPLOYEES. An empty
    // box is bound as *, which the statement treats as no filter.
    quTabela->SetVariable(QStringLiteral("upor"), upor.isEmpty() ? QStringLiteral("*") : upor + u'%');
    quTabela->SetVariable(QStringLiteral("tabela"), tabela.isEmpty() ? QStringLiteral("*") : tabela + u'%');
    try {
        quTabela->Open();
        // The grid shows the table and its owner; the rest is in the details.
        for (int i = 0; i < quTabela->FieldCount(); ++i) {
            // Hiding a field concerns the grid alone; showDetails goes on reading the hidden ones
            // by name.
            ora::TField &f = quTabela->Fields(i);
            f.SetVisible(f.FieldName() == QStringLiteral("TABLE_NAME") || f.FieldName() == QStringLiteral("OWNER"));
        }
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    // Runs after a failed Open too: with the dataset closed, fieldText returns nothing and the
    // boxes are emptied instead of keeping the old table's values.
    showDetails();
    readDate();
}

void TfmAnalyze::dbgTabelaCellClick()
{
    readDate();
}

void TfmAnalyze::dbgTabelaDblClick()
{
    if (!quTabela->Active() || quTabela->IsEmpty())
        return;
    // A local object, destroyed when this handler returns. Owner and table must be set before
    // showModal, which displays it.
    common::TfmTableContent fmTableContent(common::Program::Monitor, &m_fmMonitor.osOracle, m_fmMonitor.debugFlag, this);
    fmTableContent.cUpor = fieldText(quTabela, QStringLiteral("OWNER"));
    fmTableContent.cTabela = fieldText(quTabela, QStringLiteral("TABLE_NAME"));
    common::showModal(fmTableContent);
}

// Shared by btIzvediClick and btBrisiClick, which differ in the clause and the texts. action goes
// into the statement unchanged, so it must be a valid ending of ANALYZE TABLE. After an error the
// list is still refreshed.
void TfmAnalyze::analyze(const QString &action, const QString &status, const QString &hint)
{
    if (!quTabela->Active() || quTabela->IsEmpty())
        return;
    // Copied before the refresh below, since btOsveziClick reopens quTabela and another table may
    // then be current.
    const QString owner = fieldText(quTabela, QStringLiteral("OWNER"));
    const QString table = fieldText(quTabela, QStringLiteral("TABLE_NAME"));
    laProgress->setText(status);
    // Draws the label at once. A plain setText waits for the event loop, and by the time this
    // method returns to it the text has been cleared again.
    laProgress->repaint();
    // Oracle does not accept bind variables for identifiers, so the names go into the text by way
    // of sqlName. For table EMP of SCOTT, btIzvediClick leads to ANALYZE TABLE SCOTT.EMP ESTIMATE
    // STATISTICS, apart from any quoting sqlName adds.
    const QString statement = QStringLiteral("ANALYZE TABLE ") + ora::sqlName(owner) + u'.' + ora::sqlName(table) + u' ' + action;
    try {
        quAnaliza->SetDebug(m_fmMonitor.debugFlag);
        quAnaliza->SetSQL(statement);
        quAnaliza->Execute();
    } catch (const ora::EOracleError &) {
        ShowMessage(QStringLiteral("SQL NAPAKA:") + statement + QStringLiteral("\r\n") + hint);
    }
    laProgress->clear();
    // The same table stays current, with its new figures and date.
    btOsveziClick();
    try {
        // Both keys are needed, as two owners can have a table of the same name. If the filter
        // boxes were changed meanwhile and the table is no longer listed, Locate finds nothing and
        // the row btOsveziClick has shown stays.
        if (quTabela->Active() && !quTabela->IsEmpty()
            && quTabela->Locate(QStringLiteral("OWNER;TABLE_NAME"), QVariantList{owner, table})) {
            showDetails();
            readDate();
        }
    } catch (const ora::EDatabaseError &e) {
        ShowMessage(e.Message());
    }
}

// ESTIMATE works from a sample of the rows, so figures such as NUM_ROWS can be approximate
// afterwards.
void TfmAnalyze::btIzvediClick()
{
    analyze(QStringLiteral("ESTIMATE STATISTICS"), QStringLiteral("ANALIZA TABEL"),
            QStringLiteral("NIMATE PRAVICE ZA IZVAJANJE STATISTIK"));
}

void TfmAnalyze::btBrisiClick()
{
    analyze(QStringLiteral("DELETE STATISTICS"), QStringLiteral("DELETING STATISTICS IN PROGRESS"),
            QStringLiteral("NIMATE PRAVICE ZA BRISANJE STATISTIK"));
}

} // namespace tavo::monitor
