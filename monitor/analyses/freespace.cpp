/*
 * Shows the free bytes of the tablespaces beside the segments of the current one. FormActivate
 * opens quFree, and refreshSegments then reopens quSegm from the current tablespace, the type and
 * owner boxes and the sort choice; a row change in quFree, the type box, the owner box and the
 * refresh button lead to the same method. A click on a segment goes to dbgSegmCellClick, which
 * uses quInfo to find the table behind an index or a LOB. The statement of quSegm is handled as
 * lines, and refreshSegments depends on their order.
 */
#include "monitor/analyses/freespace.h"

#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/shared/dialogs.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace tavo::monitor {

// The ORDER BY must stay the last entry and on one line, because refreshSegments overwrites the
// line at index size - 1, here 6 of 7 lines. to_char turns bytes into text, so the order by size
// relies on blocks, which stays a number. A tip of ALL switches the type condition off.
const QStringList TfmFreeSpace::kSegmSql = {
    QStringLiteral("select substr(owner,1,15) owner,substr(segment_name,1,30) segment_name,"),
    QStringLiteral("  to_char(bytes,'9,999,999,999,999') bytes,blocks,extents,next_extent,initial_extent,segment_type"),
    QStringLiteral("  from dba_segments"),
    QStringLiteral(" where tablespace_name=:tsName"),
    QStringLiteral("   and (:tip='ALL' or segment_type=:tip)"),
    QStringLiteral("   and owner like :lastnik"),
    QStringLiteral("order by blocks desc"),
};

namespace {

// Gives empty text for a closed or empty dataset or an unknown column. The unnamed namespace keeps
// it local, so the function of the same name and signature in analyze.cpp does not clash with it.
QString fieldText(ora::TOracleDataSet *ds, const QString &name)
{
    if (!ds->Active() || ds->IsEmpty())
        return {};
    ora::TField *f = ds->FindField(name);
    return f ? f->AsString() : QString();
}

} // namespace

// Sets up statements and widgets but opens no dataset; the first data arrive with FormActivate.
TfmFreeSpace::TfmFreeSpace(MonitorContext &fmMonitor, QWidget *parent)
    : QWidget(parent), quFree(new ora::TOracleDataSet(this)), quSegm(new ora::TOracleDataSet(this)),
      dsFree(new ora::TOracleDataModel(this)), dsSegm(new ora::TOracleDataModel(this)),
      quInfo(new ora::TOracleQuery(this)), m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("fmFreeSpace"));
    setWindowTitle(QStringLiteral("TABLESPACE - zasedenost"));
    quFree->setObjectName(QStringLiteral("quFree"));
    quSegm->setObjectName(QStringLiteral("quSegm"));
    quInfo->setObjectName(QStringLiteral("quInfo"));
    for (ora::TOracleDataSet *ds : {quFree, quSegm})
        ds->SetSession(&m_fmMonitor.osOracle);
    quInfo->SetSession(&m_fmMonitor.osOracle);
    // The outer join (+) keeps tablespaces that have no row in dba_free_space, such as a
    // completely full one; their freeSpace is null. A plain join would drop them from the list.
    quFree->SetSQL(QStringList({QStringLiteral("  select a.tablespace_name  tablespace,to_char(f.freeSpace,'99,999,999,999') freeSpace "),
                                QStringLiteral("    from dba_tablespaces a,"),
                                QStringLiteral("     (select tablespace_name,sum(bytes) freeSpace  from dba_free_space"),
                                QStringLiteral("      group by tablespace_name) f"),
                                QStringLiteral("  where a.tablespace_name=f.tablespace_name(+)")})
                       .join(u'\n'));
    quSegm->SetSQL(kSegmSql.join(u'\n'));
    quSegm->DeclareVariable(QStringLiteral("tsName"), ora::otString);
    quSegm->DeclareVariable(QStringLiteral("tip"), ora::otString);
    quSegm->DeclareVariable(QStringLiteral("lastnik"), ora::otString);
    dsFree->SetDataSet(quFree);
    dsSegm->SetDataSet(quSegm);

    auto *layout = new QVBoxLayout(this);
    auto *split = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(split);
    dbgFree = new TThemedDBGrid(split);
    dbgFree->setObjectName(QStringLiteral("dbgFree"));
    dbgFree->SetDataSource(dsFree);
    dbgFree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgSegm = new TThemedDBGrid(split);
    dbgSegm->setObjectName(QStringLiteral("dbgSegm"));
    dbgSegm->SetDataSource(dsSegm);
    dbgSegm->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgSegm->setToolTip(QStringLiteral("Klik- podrobnejše nformacije za INDEX in SYS_LOB"));
    split->setStretchFactor(1, 3);

    auto *panel = new QHBoxLayout;
    layout->addLayout(panel);
    cbTip = new QComboBox(this);
    cbTip->setObjectName(QStringLiteral("cbTip"));
    cbTip->addItems({QStringLiteral("ALL"), QStringLiteral("CACHE"), QStringLiteral("CLUSTER"), QStringLiteral("INDEX"),
                     QStringLiteral("LOBINDEX"), QStringLiteral("LOBSEGMENT"), QStringLiteral("ROLLBACK"),
                     QStringLiteral("TABLE"), QStringLiteral("TEMPORARY")});
    // Both radio buttons have the same parent, so Qt makes them exclusive: checking one clears the
    // other, and refreshSegments needs to ask just rbDolzini.
    rbDolzini = new QRadioButton(QStringLiteral("Dolžini"), this);
    rbDolzini->setObjectName(QStringLiteral("rbDolzini"));
    rbDolzini->setChecked(true);
    rbImenu = new QRadioButton(QStringLiteral("Imenu"), this);
    rbImenu->setObjectName(QStringLiteral("rbImenu"));
    cbSegmenti = new QCheckBox(QStringLiteral("Segmenti"), this);
    cbSegmenti->setObjectName(QStringLiteral("cbSegmenti"));
    cbSegmenti->setChecked(true);
    edLastnik = new QLineEdit(this);
    edLastnik->setObjectName(QStringLiteral("edLastnik"));
    btOsvezi = new QPushButton(QStringLiteral("Osveži"), this);
    btOsvezi->setObjectName(QStringLiteral("btOsvezi"));
    btZapri = new QPushButton(QStringLiteral("&Zapri"), this);
    btZapri->setObjectName(QStringLiteral("btZapri"));
    panel->addWidget(new QLabel(QStringLiteral("Tip:"), this));
    panel->addWidget(cbTip);
    panel->addWidget(new QLabel(QStringLiteral("Uredi po:"), this));
    panel->addWidget(rbDolzini);
    panel->addWidget(rbImenu);
    panel->addWidget(cbSegmenti);
    panel->addWidget(new QLabel(QStringLiteral("Lastnik:"), this));
    panel->addWidget(edLastnik);
    panel->addStretch();
    panel->addWidget(btOsvezi);
    panel->addWidget(btZapri);

    // The owner box takes what is typed in upper case.
    connect(edLastnik, &QLineEdit::textEdited, edLastnik, [this](const QString &text) {
        const int pos = edLastnik->cursorPosition();
        edLastnik->setText(text.toUpper());
        edLastnik->setCursorPosition(pos);
    });
    // editingFinished comes with Enter and also when the box loses focus, so leaving the box
    // applies the owner filter.
    connect(edLastnik, &QLineEdit::editingFinished, this, &TfmFreeSpace::refreshSegments);
    connect(btOsvezi, &QPushButton::clicked, this, &TfmFreeSpace::refreshSegments);
    // Connected after addItems, which moves the current index from -1 to 0 and would otherwise
    // call refreshSegments while the form is still being built.
    connect(cbTip, &QComboBox::currentIndexChanged, this, &TfmFreeSpace::refreshSegments);
    // Moving to another tablespace reloads its segments, which makes the two grids work as master
    // and detail.
    connect(quFree, &ora::TOracleDataSet::currentChanged, this, &TfmFreeSpace::refreshSegments);
    connect(dbgSegm, &QAbstractItemView::clicked, this, &TfmFreeSpace::dbgSegmCellClick);
    connect(btZapri, &QPushButton::clicked, this, &QWidget::close);
}

// quFree is opened when it is not active yet, so a later activation keeps its rows and its current
// tablespace, and an Open that left it closed is tried again. The segments are read anew on each
// activation.
void TfmFreeSpace::FormActivate()
{
    m_fmMonitor.applyDebug(this);
    try {
        if (!quFree->Active())
            quFree->Open();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    refreshSegments();
}

// Rebuilds the segment list from the current state of the controls, so it can be called at any
// time. With Segmenti unchecked the list is closed and no query is sent.
void TfmFreeSpace::refreshSegments()
{
    if (!cbSegmenti->isChecked()) {
        quSegm->Close();
        return;
    }
    // Without an open tablespace list there is no value for tsName. This is the case before the
    // first FormActivate or after its Open has failed.
    if (!quFree->Active())
        return;
    quSegm->Close();
    // Replaces the ORDER BY line in the dataset's own text; kSegmSql is constant and gives just
    // the index. The sort goes into the text because a bind variable can carry a value but not a
    // sort clause.
    quSegm->SQL()[kSegmSql.size() - 1] = rbDolzini->isChecked() ? QStringLiteral("order by blocks desc")
                                                                : QStringLiteral("order by segment_name,blocks");
    quSegm->SetVariable(QStringLiteral("tsName"), fieldText(quFree, QStringLiteral("TABLESPACE")));
    quSegm->SetVariable(QStringLiteral("tip"), cbTip->currentText());
    // The owner is taken as a prefix: SC is bound as SC% and finds SCOTT. An empty box gives %
    // alone, which matches all owners.
    quSegm->SetVariable(QStringLiteral("lastnik"), edLastnik->text() + u'%');
    try {
        quSegm->Open();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
}

// Tells which table a LOB segment or an index belongs to. Other segment types get no reaction, and
// neither does a click without a row, as fieldText then returns an empty type.
void TfmFreeSpace::dbgSegmCellClick()
{
    const QString type = fieldText(quSegm, QStringLiteral("SEGMENT_TYPE"));
    const QString name = fieldText(quSegm, QStringLiteral("SEGMENT_NAME"));
    try {
        if (type == QStringLiteral("LOBSEGMENT")) {
            quInfo->SetSQL(QStringLiteral("SELECT owner, table_name, column_name \n  FROM dba_lobs \n WHERE segment_name = :lobIme"));
            // quInfo is shared by both branches, whose statements use different binds. Those of
            // the previous click are removed before the new ones are declared.
            quInfo->DeleteVariables();
            quInfo->DeclareVariable(QStringLiteral("lobIme"), ora::otString);
            quInfo->SetVariable(QStringLiteral("lobIme"), name);
            quInfo->Execute();
            // Columns that share the segment: the first one names it.
            if (!quInfo->Eof())
                ShowMessage(QStringLiteral("Tabela: ") + quInfo->FieldAsString(QStringLiteral("table_name"))
                            + QStringLiteral("   (") + quInfo->FieldAsString(QStringLiteral("column_name"))
                            + QStringLiteral(")"));
            quInfo->Close();
        } else if (type == QStringLiteral("INDEX")) {
            quInfo->SetSQL(QStringLiteral("select table_name,column_name from ALL_IND_COLUMNS\n"
                                          "where index_owner=:lastnik and index_name=:indeks\norder by column_position"));
            quInfo->DeleteVariables();
            quInfo->DeclareVariable(QStringLiteral("lastnik"), ora::otString);
            quInfo->DeclareVariable(QStringLiteral("indeks"), ora::otString);
            // An index name is unique only within its owner, so both are needed to pick the right
            // one.
            quInfo->SetVariable(QStringLiteral("lastnik"), fieldText(quSegm, QStringLiteral("OWNER")));
            quInfo->SetVariable(QStringLiteral("indeks"), name);
            quInfo->Execute();
            QString table, columns;
            // One row comes per indexed column, in key order. The table name is the same in the
            // rows, so the last one read will do. An index on DEPTNO and ENAME of EMP is shown as
            // EMP with DEPTNO ENAME in brackets.
            for (; !quInfo->Eof(); quInfo->Next()) {
                table = quInfo->FieldAsString(QStringLiteral("table_name"));
                columns += quInfo->FieldAsString(QStringLiteral("column_name")) + u' ';
            }
            quInfo->Close();
            ShowMessage(QStringLiteral("Tabela: ") + table + QStringLiteral("    (") + columns + QStringLiteral(")"));
        }
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
}

} // namespace tavo::monitor
