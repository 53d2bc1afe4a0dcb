/*
 * Browses the structure and data of tables in one window. A search fills the table or column list;
 * a row there or an entry of the selection tree sets currTableName, and loadPage reads the shown
 * page for it. The ct strings remember which table a page was read for, so clearCache makes pages
 * read again. Names that go into statement text pass through asName, after ownerChecked and
 * linkChecked where an owner or link is part of it. The key scripts follow a fixed order: Prepare
 * writes both, Disable runs one, Enable runs the other.
 */
#include "workbench/schema/tabstru.h"

#include "common/imessagedlg.h"
#include "common/settings.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/dataset/oraclenavigator.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "oracle/dataset/oranames.h"
#include "workbench/schema/fkwalk.h"
#include "workbench/shared/uppercaseedit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavo::workbench {

// These owners head the owner box in this order; fillOwners leaves them out of the dictionary's
// users so that none is listed twice.
const QStringList TfmTableStru::kFixedOwners{QStringLiteral("DARV"),        QStringLiteral("PLOMEK"),
                                             QStringLiteral("VELKORA_PRENOS"), QStringLiteral("TAVO_SERVIS"),
                                             QStringLiteral("TAVO_UTIL"),   QStringLiteral("TAVO_AUDIT")};

namespace {

// Counts up for the life of the program, so a closed window's object name is not given out again.
int browserCounter = 0;
// Characters of a table or column name the name boxes show at least; longer
// names scroll in the box.
constexpr int kNameLength = 20;

const QString kCrLf = QStringLiteral("\r\n");

void showError(const QString &text)
{
    common::IMessageDlg(text, common::mtError, common::buttonSet(common::mbOK), 0);
}

void showMessage(const QString &text)
{
    common::IMessageDlg(text, common::mtCustom, common::buttonSet(common::mbOK), 0);
}

// Focus a person moved (click, Tab, shortcut), not one handed on by the program.
bool userMovedFocus(Qt::FocusReason reason)
{
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

// The grid's own headers are hidden and the captions stand in row 0 as ordinary cells. Data
// therefore starts at row 1, and setRowCount(1) is how the loaders empty a grid while keeping its
// captions. Click handlers have to treat row 0 as no data.
QTableWidget *stringGrid(QWidget *parent, const QString &name, const QStringList &header)
{
    auto *g = new QTableWidget(parent);
    g->setObjectName(name);
    g->setColumnCount(int(header.size()));
    g->setRowCount(1);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < header.size(); ++c)
        g->setItem(0, c, new QTableWidgetItem(header[c]));
    return g;
}

// Rows added by setRowCount have no items yet, so a missing one is created here and an existing
// one gets new text. The grid owns the items.
void setCell(QTableWidget *g, int row, int column, const QString &text)
{
    if (QTableWidgetItem *it = g->item(row, column))
        it->setText(text);
    else
        g->setItem(row, column, new QTableWidgetItem(text));
}

// A cell without an item reads as empty text, which spares the callers a null check.
QString cell(const QTableWidget *g, int row, int column)
{
    const QTableWidgetItem *it = g->item(row, column);
    return it ? it->text() : QString();
}

// Declares the variable on each call, which suits a query object that is new and used for one
// statement.
void bindText(ora::TOracleQuery &q, const QString &name, const QString &value)
{
    q.DeclareVariable(name, ora::otString);
    q.SetVariable(name, value);
}

// The datasets live as long as the window and are bound again for each table, so the variable is
// declared the first time and later calls only replace its value.
void bindText(ora::TOracleDataSet &q, const QString &name, const QString &value)
{
    if (q.VariableIndex(name) < 0)
        q.DeclareVariable(name, ora::otString);
    q.SetVariable(name, value);
}

// A name as it may stand in a statement: a plain name as it is (upper-cased, as the server reads
// it), any other quoted, so that a name from the dictionary holding blanks, dots or quotes names
// that object and nothing more.
QString asName(const QString &name)
{
    return utilities::veljavnoOracleIme(name) ? name.toUpper() : utilities::navedenoIme(name);
}

// Table and owner of a selection entry's text; no dot: all table.
QPair<QString, QString> splitEntry(const QString &text, const QString &owner)
{
    // The table comes first in an entry: EMP.SCOTT gives table EMP and owner SCOTT. The owner part
    // is cut at 30 characters, and the given owner is used for an entry that names none.
    const int dot = int(text.indexOf(u'.'));
    if (dot < 0)
        return {text, owner};
    return {text.left(dot), text.mid(dot + 1, 30)};
}

// Shared by the constructor and cbDBLinkChange, which puts this text back when no link is chosen
// any more.
QString localTriggerText()
{
    return QStringLiteral("select trigger_name,status,trigger_type,triggering_event,referencing_names,       "
                          "when_clause,description,trigger_body from all_triggers  where owner=:upor and "
                          "table_name=:tabela");
}

} // namespace

// ---------------------------------------------------------------------------
// Creation

TfmTableStru::TfmTableStru(TMainContext &main, QWidget *parent) : QWidget(parent), m_main(main)
{
    // The window is deleted by Qt when it closes, so it must be created with new, as open does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    // All datasets have to exist before buildForm runs, because the grids, the navigator and the
    // signal connections there take their plain pointers.
    for (auto *q : {&quTables, &quColumns, &quData, &quTrigg, &quViews, &quMViews}) {
        *q = std::make_unique<ora::TOracleDataSet>();
        (*q)->SetSession(&m_main.osOracle);
    }
    quColumns->SetReadOnly(true);
    quData->SetReadBuffer(50);
    quData->SetLockingMode(ora::lmNone);
    quTrigg->SetSQL(localTriggerText());
    // The value * for :tabela turns the text search off; otherwise a view stays when the package
    // function returns more than 0 for it. The materialized view statement below uses the same two
    // variables, which lets loadViews treat both datasets alike.
    quViews->SetSQL(QStringLiteral("select * from all_views\n"
                                   "where owner like :upor and (:tabela='*' or "
                                   "DARV.pckTavoMemo.instrAllViews(all_views.owner,all_views.view_name,:tabela)>0)"));
    quMViews->SetSQL(QStringLiteral("select * from all_Mviews\n"
                                    "where owner like :upor and (:tabela='*' or "
                                    "DARV.pckTavoMemo.instrAllViews(all_Mviews.owner,all_Mviews.mview_name,:tabela)>0)"));
    // Builds the widgets with most captions left empty, so it has to come before setTexts, which
    // writes into them.
    buildForm();

    // 1-2: texts, the active control, who is logged on where.
    setTexts();
    // setTexts writes the bare title, so the user and server are appended after it; another call
    // of setTexts would remove them.
    setWindowTitle(windowTitle() + QStringLiteral("  (") + m_main.connUser + u'@' + m_main.connServer + u')');
    edTabela->setFocus();
    // 3
    paSelected->setVisible(m_main.CurrStructureSelected == QStringLiteral("D"));
    clearCache();
    laCurrTable->clear();
    svHeightCelMemo = 89;
    // An unchecked box raises no toggled signal at the start, so the handler is called once by
    // hand to hide the column search.
    cbColClick();
    pcTable->setCurrentWidget(tsTables);
    loadSelected();
    // A failing query is reported and ends this block, but the window still opens with what was
    // filled before it.
    guarded([this] {
        // 4-5
        fillOwners();
        // Filling the box has already selected its first owner, so the wanted one is set
        // afterwards. currOwner is then copied by hand, because no signal comes when the text was
        // the same already.
        cbUser->setCurrentText(m_main.currOwner.toUpper());
        currOwner = cbUser->currentText();
        // 7: the views dataset opens once for the business schema.
        bindText(*quViews, QStringLiteral("upor"), QStringLiteral("DARV"));
        bindText(*quViews, QStringLiteral("tabela"), QStringLiteral("*"));
        quViews->Open();
        p_viewAll = true;
        // 8
        ora::TOracleQuery q;
        q.SetSession(&m_main.osOracle);
        q.SetSQL(QStringLiteral("select db_link,userName from ALL_db_links"));
        for (q.Execute(); !q.Eof(); q.Next()) {
            // This list runs parallel to the link box: cbDBLinkChange takes the user at the link's
            // index. The user is added first because Qt selects the first item put into an empty
            // box, and the change handler then looks that index up at once.
            bDbaLinks_user << q.FieldAsString(1);
            cbDBLink->addItem(q.FieldAsString(0));
        }
        // Takes back the selection Qt made when the first link was added.
        cbDBLink->setCurrentIndex(-1);
    });
}

TfmTableStru::~TfmTableStru() = default;

// The window belongs to itself once shown and deletes itself on closing, so the returned pointer
// must not be used after that.
TfmTableStru *TfmTableStru::open(TMainContext &main)
{
    auto *f = new TfmTableStru(main);
    f->setObjectName(QStringLiteral("fmTableStru_") + QString::number(++browserCounter));
    f->show();
    return f;
}

// Creates the widgets, binds the grids to their datasets and connects the signals. The order
// matters in places: the pages are added and the sort box is set before their change signals are
// connected, so building the form reads nothing from the server.
void TfmTableStru::buildForm()
{
    resize(900, 620);
    auto *outer = new QVBoxLayout(this);
    // --- header
    auto *head = new QHBoxLayout;
    laOwner = new QLabel(this);
    cbUser = new QComboBox(this);
    cbUser->setObjectName(QStringLiteral("cbUser"));
    cbUser->setEditable(true);
    // An owner or the start of one can be typed without being added to the list.
    cbUser->setInsertPolicy(QComboBox::NoInsert);
    upperCaseAsTyped(cbUser->lineEdit());
    laTable = new QLabel(this);
    edTabela = new QLineEdit(this);
    edTabela->setObjectName(QStringLiteral("edTabela"));
    upperCaseAsTyped(edTabela);
    cbCol = new QCheckBox(this);
    cbCol->setObjectName(QStringLiteral("cbCol"));
    laCol = new QLabel(this);
    edKolona = new QLineEdit(this);
    edKolona->setObjectName(QStringLiteral("edKolona"));
    upperCaseAsTyped(edKolona);
    cbDBLink = new QComboBox(this);
    cbDBLink->setObjectName(QStringLiteral("cbDBLink"));
    cbDBLink->setEditable(true);
    cbDBLink->setInsertPolicy(QComboBox::NoInsert);
    upperCaseAsTyped(cbDBLink->lineEdit());
    btStru = new QPushButton(QStringLiteral("Execute"), this);
    btStru->setObjectName(QStringLiteral("btStru"));
    // This window is no dialog, so a default button is not pressed by Enter on its own. The flag
    // is used as a state: keyPressEvent reads it on this button and on btWhere to decide what
    // Enter runs.
    btStru->setDefault(true);
    btRefresh = new QPushButton(this);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Selection ON/OFF"));
    spUpdate = new QToolButton(this);
    spUpdate->setObjectName(QStringLiteral("spUpdate"));
    spUpdate->setText(QStringLiteral("Edit"));
    btExit = new QPushButton(this);
    btExit->setObjectName(QStringLiteral("btExit"));
    // The name boxes show a whole name of the usual length.
    for (QLineEdit *name : {edTabela, edKolona})
        name->setMinimumWidth(name->fontMetrics().horizontalAdvance(QString(kNameLength, u'X')) + 12);
    // The search on one row, the link and the commands on the next.
    for (QWidget *w : std::initializer_list<QWidget *>{laOwner, cbUser, laTable, edTabela, cbCol, laCol, edKolona})
        head->addWidget(w);
    head->addStretch();
    auto *commands = new QHBoxLayout;
    commands->addWidget(new QLabel(QStringLiteral("DB_link:"), this));
    for (QWidget *w : std::initializer_list<QWidget *>{cbDBLink, btStru, btRefresh, SpeedButton1, spUpdate, btExit})
        commands->addWidget(w);
    commands->addStretch();
    outer->addLayout(head);
    outer->addLayout(commands);
    laCurrTable = new QLabel(this);
    laCurrTable->setObjectName(QStringLiteral("laCurrTable"));
    laCurrTable->setStyleSheet(QStringLiteral("color: blue;"));
    outer->addWidget(laCurrTable);

    auto *body = new QSplitter(this);
    outer->addWidget(body, 1);
    // --- selection panel
    paSelected = new QWidget(body);
    paSelected->setObjectName(QStringLiteral("paSelected"));
    auto *sl = new QVBoxLayout(paSelected);
    laSelection = new QLabel(paSelected);
    sl->addWidget(laSelection);
    tvSelected = new QTreeWidget(paSelected);
    tvSelected->setObjectName(QStringLiteral("tvSelected"));
    tvSelected->setHeaderHidden(true);
    tvSelected->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sl->addWidget(tvSelected, 1);
    auto *sb = new QHBoxLayout;
    spInsert = new QToolButton(paSelected);
    spInsert->setObjectName(QStringLiteral("spInsert"));
    spInsert->setText(QStringLiteral("+"));
    spDelete = new QToolButton(paSelected);
    spDelete->setObjectName(QStringLiteral("spDelete"));
    spDelete->setText(QStringLiteral("-"));
    // Becomes available when the tree has a current item; see the currentItemChanged connection.
    spDelete->setEnabled(false);
    btSaveSelected = new QPushButton(paSelected);
    btSaveSelected->setObjectName(QStringLiteral("btSaveSelected"));
    sb->addWidget(spInsert);
    sb->addWidget(spDelete);
    sb->addWidget(btSaveSelected);
    sl->addLayout(sb);

    // --- pages
    pcTable = new QTabWidget(body);
    pcTable->setObjectName(QStringLiteral("pcTable"));
    // Pages get an empty tab title here. setTexts fills the titles by widget and not by position,
    // so pages can be reordered without touching it.
    auto page = [this](const QString &name) {
        auto *w = new QWidget(pcTable);
        w->setObjectName(name);
        pcTable->addTab(w, QString());
        return w;
    };
    // Each grid gets its own model as a child of the view, so the two are deleted together, while
    // the dataset stays owned by the window. The dataset may still be closed at this point; the
    // grid shows rows once it opens. A grid made without readOnly keeps the default edit triggers,
    // as the data grid does.
    auto gridOf = [](QWidget *parent, const QString &name, ora::TOracleDataSet *ds, bool readOnly) {
        auto *v = new QTableView(parent);
        v->setObjectName(name);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        auto *m = new ora::TOracleDataModel(v);
        v->setModel(m);
        m->followView(v);
        m->SetDataSet(ds);
        if (readOnly)
            v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        return v;
    };
    tsTables = page(QStringLiteral("tsTables"));
    {
        auto *l = new QVBoxLayout(tsTables);
        dbgTables = gridOf(tsTables, QStringLiteral("dbgTables"), quTables.get(), true);
        dbgKolone = gridOf(tsTables, QStringLiteral("dbgKolone"), quColumns.get(), true);
        dbmCol = new QPlainTextEdit(tsTables);
        dbmCol->setObjectName(QStringLiteral("dbmCol"));
        dbmCol->setReadOnly(true);
        dbmCol->setMaximumHeight(60);
        l->addWidget(dbgTables, 1);
        l->addWidget(dbgKolone, 1);
        l->addWidget(dbmCol);
    }
    tsData = page(QStringLiteral("tsData"));
    {
        auto *l = new QVBoxLayout(tsData);
        auto *fl = new QHBoxLayout;
        fl->addWidget(new QLabel(QStringLiteral("Filter:"), tsData));
        edFilter = new QLineEdit(tsData);
        edFilter->setObjectName(QStringLiteral("edFilter"));
        fl->addWidget(edFilter, 1);
        btWhere = new QPushButton(QStringLiteral("Apply"), tsData);
        btWhere->setObjectName(QStringLiteral("btWhere"));
        fl->addWidget(btWhere);
        l->addLayout(fl);
        OracleNavigator1 = new ora::TOracleNavigator(tsData);
        OracleNavigator1->setObjectName(QStringLiteral("OracleNavigator1"));
        OracleNavigator1->SetDataSet(quData.get());
        l->addWidget(OracleNavigator1);
        dbgData = gridOf(tsData, QStringLiteral("dbgData"), quData.get(), false);
        l->addWidget(dbgData, 1);
        dbCelMemo = new QPlainTextEdit(tsData);
        dbCelMemo->setObjectName(QStringLiteral("dbCelMemo"));
        dbCelMemo->setReadOnly(true);
        dbCelMemo->setFixedHeight(svHeightCelMemo);
        // Shown by a click on a column title; see dbgDataTitleClick.
        dbCelMemo->hide();
        l->addWidget(dbCelMemo);
    }
    tsColumns = page(QStringLiteral("tsColumns"));
    {
        auto *l = new QVBoxLayout(tsColumns);
        auto *ol = new QHBoxLayout;
        ol->addWidget(new QLabel(QStringLiteral("Sort: "), tsColumns));
        cbColOrder = new QComboBox(tsColumns);
        cbColOrder->setObjectName(QStringLiteral("cbColOrder"));
        cbColOrder->addItems({QStringLiteral("Column_name"), QStringLiteral("Column_id"), QStringLiteral("Data_length"),
                              QStringLiteral("Data_type"), QStringLiteral("Nullable")});
        // Set before the signal is connected, so it starts no read.
        cbColOrder->setCurrentText(QStringLiteral("Column_id"));
        ol->addWidget(cbColOrder);
        ol->addStretch(1);
        l->addLayout(ol);
        // Nine columns: the mark, name, type, length, precision, null flag, comment, id and
        // default. Other methods read columns 0, 1 and 2 by number, so the order here, in setTexts
        // and in loadColumns has to stay the same.
        sgColumns = stringGrid(tsColumns, QStringLiteral("sgColumns"), QStringList(9, QString()));
        sgColumns->setSelectionBehavior(QAbstractItemView::SelectItems);
        l->addWidget(sgColumns, 1);
    }
    tsIndexes = page(QStringLiteral("tsIndexes"));
    sgIndex = stringGrid(tsIndexes, QStringLiteral("sgIndex"), {QString(), QString()});
    (new QVBoxLayout(tsIndexes))->addWidget(sgIndex);
    tsConstraints = page(QStringLiteral("tsConstraints"));
    sgConstraint = stringGrid(tsConstraints, QStringLiteral("sgConstraint"), QStringList(4, QString()));
    (new QVBoxLayout(tsConstraints))->addWidget(sgConstraint);
    tsTriggers = page(QStringLiteral("tsTriggers"));
    {
        auto *l = new QVBoxLayout(tsTriggers);
        dbgTrigger = gridOf(tsTriggers, QStringLiteral("dbgTrigger"), quTrigg.get(), true);
        DBMemo1 = new QPlainTextEdit(tsTriggers);
        DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
        DBMemo1->setReadOnly(true);
        l->addWidget(dbgTrigger, 1);
        l->addWidget(DBMemo1, 1);
    }
    tsReferences = page(QStringLiteral("tsReferences"));
    tvRef = new QTreeWidget(tsReferences);
    tvRef->setObjectName(QStringLiteral("tvRef"));
    tvRef->setHeaderHidden(true);
    (new QVBoxLayout(tsReferences))->addWidget(tvRef);
    tsDependencies = page(QStringLiteral("tsDependencies"));
    tvDep = new QTreeWidget(tsDependencies);
    tvDep->setObjectName(QStringLiteral("tvDep"));
    tvDep->setHeaderHidden(true);
    (new QVBoxLayout(tsDependencies))->addWidget(tvDep);
    tsEnable = page(QStringLiteral("tsEnable"));
    {
        auto *l = new QVBoxLayout(tsEnable);
        meBrisi = new QPlainTextEdit(tsEnable);
        meBrisi->setObjectName(QStringLiteral("meBrisi"));
        meBrisi->setLineWrapMode(QPlainTextEdit::NoWrap);
        meNazaj = new QPlainTextEdit(tsEnable);
        meNazaj->setObjectName(QStringLiteral("meNazaj"));
        meNazaj->setLineWrapMode(QPlainTextEdit::NoWrap);
        auto *bl = new QHBoxLayout;
        cbDrop = new QCheckBox(tsEnable);
        cbDrop->setObjectName(QStringLiteral("cbDrop"));
        btPrepare = new QPushButton(tsEnable);
        btPrepare->setObjectName(QStringLiteral("btPrepare"));
        btDisable = new QPushButton(tsEnable);
        btDisable->setObjectName(QStringLiteral("btDisable"));
        // Both run buttons start disabled: Disable opens when Prepare has saved the script, Enable
        // when Disable has run.
        btDisable->setEnabled(false);
        btEnable = new QPushButton(tsEnable);
        btEnable->setObjectName(QStringLiteral("btEnable"));
        btEnable->setEnabled(false);
        for (QWidget *w : std::initializer_list<QWidget *>{cbDrop, btPrepare, btDisable, btEnable})
            bl->addWidget(w);
        l->addLayout(bl);
        l->addWidget(meBrisi, 1);
        l->addWidget(meNazaj, 1);
    }
    tsViews = page(QStringLiteral("tsViews"));
    {
        auto *l = new QVBoxLayout(tsViews);
        cbMView = new QCheckBox(QStringLiteral("Materlaized View"), tsViews);
        cbMView->setObjectName(QStringLiteral("cbMView"));
        dbgViews = gridOf(tsViews, QStringLiteral("dbgViews"), quViews.get(), true);
        DBMemo2 = new QPlainTextEdit(tsViews);
        DBMemo2->setObjectName(QStringLiteral("DBMemo2"));
        DBMemo2->setReadOnly(true);
        l->addWidget(cbMView);
        l->addWidget(dbgViews, 1);
        l->addWidget(DBMemo2, 1);
    }
    // This title is the same in both languages and is not in the table of setTexts.
    pcTable->setTabText(pcTable->indexOf(tsViews), QStringLiteral("VIEWS"));
    body->addWidget(paSelected);
    body->addWidget(pcTable);
    // Extra width goes to the pages; the selection panel keeps its own.
    body->setStretchFactor(1, 1);

    // --- popup menus
    pmIndex = new QMenu(this);
    pmIdxDrop = pmIndex->addAction(QStringLiteral("Drop"));
    pmConstraint = new QMenu(this);
    pmEnDis = pmConstraint->addAction(QStringLiteral("Disable"));
    pmConDrop = pmConstraint->addAction(QStringLiteral("Drop"));
    pmTrigger = new QMenu(this);
    pmTrigDisable = pmTrigger->addAction(QStringLiteral("Disable"));
    pmTrigEnable = pmTrigger->addAction(QStringLiteral("Enable"));
    for (QWidget *w : std::initializer_list<QWidget *>{sgIndex, sgConstraint, dbgTrigger})
        w->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling widget Qt gives the menu position relative to its viewport, so it is the
    // viewport that maps it to the screen.
    connect(sgIndex, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmIndex->popup(sgIndex->viewport()->mapToGlobal(p)); });
    connect(sgConstraint, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmConstraint->popup(sgConstraint->viewport()->mapToGlobal(p)); });
    connect(dbgTrigger, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmTrigger->popup(dbgTrigger->viewport()->mapToGlobal(p)); });
    // The item's text is also the command: pmEnDisClick reads it back to choose between disable
    // and enable. It is therefore set from the status in column 3 just before the menu opens. On
    // the caption row or with no row it stays as it was, and the click handler refuses such a row.
    connect(pmConstraint, &QMenu::aboutToShow, this, [this] {
        const int row = sgConstraint->currentRow();
        if (row > 0)
            pmEnDis->setText(cell(sgConstraint, row, 3) == QStringLiteral("ENABLED") ? QStringLiteral("Disable")
                                                                                      : QStringLiteral("Enable"));
    });
    connect(pmEnDis, &QAction::triggered, this, &TfmTableStru::pmEnDisClick);
    connect(pmConDrop, &QAction::triggered, this, &TfmTableStru::pmConDropClick);
    connect(pmIdxDrop, &QAction::triggered, this, &TfmTableStru::pmIdxDropClick);
    connect(pmTrigDisable, &QAction::triggered, this, [this] { pmTriggerClick(false); });
    connect(pmTrigEnable, &QAction::triggered, this, [this] { pmTriggerClick(true); });

    // --- events
    connect(btStru, &QPushButton::clicked, this, &TfmTableStru::btStruClick);
    connect(btRefresh, &QPushButton::clicked, this, &TfmTableStru::btRefreshClick);
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfmTableStru::SpeedButton1Click);
    connect(spUpdate, &QToolButton::clicked, this, &TfmTableStru::spUpdateClick);
    connect(cbUser, &QComboBox::currentTextChanged, this, &TfmTableStru::cbUserChange);
    connect(cbCol, &QCheckBox::toggled, this, &TfmTableStru::cbColClick);
    connect(cbDBLink, &QComboBox::currentTextChanged, this, &TfmTableStru::cbDBLinkChange);
    // Opening the dataset moves its current row. btStruClick sets m_loadingTables meanwhile, so
    // that the pages are not read halfway, and calls tableRowChanged itself when the list is
    // ready.
    connect(quTables.get(), &ora::TOracleDataSet::currentChanged, this, [this] {
        if (!m_loadingTables)
            tableRowChanged();
    });
    connect(dbgTables, &QTableView::clicked, this, &TfmTableStru::dbgTablesCellClick);
    // The current table follows this list only while the list has the focus, so that filling it by
    // a search does not change the table. The default value below follows the row in either case.
    connect(quColumns.get(), &ora::TOracleDataSet::currentChanged, this, [this] {
        if (dbgKolone->hasFocus())
            kolonaRowChanged();
        dbmCol->setPlainText(quColumns->Active() && !quColumns->IsEmpty()
                                 ? quColumns->FieldByName(QStringLiteral("DATA_DEFAULT")).AsString()
                                 : QString());
    });
    connect(dbgKolone, &QTableView::doubleClicked, this, &TfmTableStru::dbgKoloneDblClick);
    connect(pcTable, &QTabWidget::currentChanged, this, &TfmTableStru::pcTableChange);
    connect(cbColOrder, &QComboBox::currentTextChanged, this, &TfmTableStru::cbColOrderChange);
    connect(sgColumns, &QTableWidget::cellClicked, this, [this] { sgColumnsClick(); });
    // eventFilter sees a key before the grid does and sets the state to NE for keys other than
    // Space. When the grid then moves its current cell, sgColumnsClick clears that state without
    // changing a mark.
    connect(sgColumns, &QTableWidget::currentCellChanged, this, [this] {
        // The click the grid raises when the keyboard moved it.
        if (statTastGrCol == QStringLiteral("NE"))
            sgColumnsClick();
    });
    connect(btWhere, &QPushButton::clicked, this, &TfmTableStru::btWhereClick);
    connect(dbgData->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfmTableStru::dbgDataTitleClick);
    // The column number -1 stands for a changed row and not for a title click: the open memo then
    // shows the same field of the new row.
    connect(quData.get(), &ora::TOracleDataSet::currentChanged, this, [this] {
        if (dbCelMemo->isVisible())
            dbgDataTitleClick(-1);
    });
    // The memos follow their dataset's current row, the first one from the opening on.
    const auto triggerBody = [this] {
        DBMemo1->setPlainText(quTrigg->Active() && !quTrigg->IsEmpty()
                                  ? quTrigg->FieldByName(QStringLiteral("TRIGGER_BODY")).AsString()
                                  : QString());
    };
    connect(quTrigg.get(), &ora::TOracleDataSet::currentChanged, this, triggerBody);
    connect(quTrigg.get(), &ora::TOracleDataSet::dataSetReset, this, triggerBody);
    // Both view datasets write into one memo, so each handler first checks that the grid shows its
    // dataset. The text is in the field TEXT for views and QUERY for materialized views.
    for (ora::TOracleDataSet *v : {quViews.get(), quMViews.get()}) {
        const auto viewText = [this, v] {
            if (static_cast<ora::TOracleDataModel *>(dbgViews->model())->DataSet() != v)
                return;
            const QString field = v == quViews.get() ? QStringLiteral("TEXT") : QStringLiteral("QUERY");
            DBMemo2->setPlainText(v->Active() && !v->IsEmpty() && v->FindField(field) ? v->FieldByName(field).AsString()
                                                                                      : QString());
        };
        connect(v, &ora::TOracleDataSet::currentChanged, this, viewText);
        connect(v, &ora::TOracleDataSet::dataSetReset, this, viewText);
    }
    connect(cbMView, &QCheckBox::clicked, this, &TfmTableStru::cbMViewClick);
    connect(tvSelected, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { tvSelectedClick(node); });
    connect(tvSelected, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { spDelete->setEnabled(node != nullptr); });
    connect(spInsert, &QToolButton::clicked, this, &TfmTableStru::spInsertClick);
    connect(spDelete, &QToolButton::clicked, this, &TfmTableStru::spDeleteClick);
    connect(btSaveSelected, &QPushButton::clicked, this, &TfmTableStru::btSaveSelectedClick);
    connect(btPrepare, &QPushButton::clicked, this, &TfmTableStru::btPrepareClick);
    connect(btDisable, &QPushButton::clicked, this, &TfmTableStru::btDisableClick);
    connect(btEnable, &QPushButton::clicked, this, &TfmTableStru::btEnableClick);
    connect(cbDrop, &QCheckBox::clicked, this, &TfmTableStru::cbDropClick);
    for (QObject *o : std::initializer_list<QObject *>{cbUser->lineEdit(), edTabela, edFilter, sgColumns, dbCelMemo})
        o->installEventFilter(this);
    // A double click inside a text widget goes to its viewport, so the filter is needed there
    // besides the memo itself.
    dbCelMemo->viewport()->installEventFilter(this);
}

void TfmTableStru::setTexts()
{
    const bool slo = m_main.slovenian();
    // The texts are read as UTF-8 because the Slovene ones hold letters outside ASCII.
    auto t = [slo](const char *en, const char *sl) { return QString::fromUtf8(slo ? sl : en); };
    setWindowTitle(t("Table structure", "TABELE-strukture,podatki..."));
    laOwner->setText(t("Owner:", "Upor.:"));
    laTable->setText(t("Table:", "Tabela:"));
    laCol->setText(t("Column:", "Polje:"));
    cbCol->setText(t("Search columns", "Iskanje kolon"));
    btRefresh->setText(slo ? m_main.nizRefresh : QStringLiteral("&Refresh"));
    btExit->setText(slo ? m_main.nizExit : QStringLiteral("E&xit"));
    btSaveSelected->setText(slo ? m_main.nizSave : QStringLiteral("Save"));
    laSelection->setText(t("Selection", "Izbira"));
    const QList<QPair<QWidget *, QPair<const char *, const char *>>> pages{
        {tsTables, {"Tables", "Tabele"}},
        {tsColumns, {"Columns", "Struktura"}},
        {tsConstraints, {"Constraints", "Konstrainti"}},
        {tsData, {"D A T A", "P O D A T K I"}},
        {tsDependencies, {"Dependencies", "Odvisnosti"}},
        {tsEnable, {"Enable/Disable", "Ukini/Dovoli"}},
        {tsIndexes, {"Indexes", "Indeksi"}},
        {tsReferences, {"References", "Reference"}},
        {tsTriggers, {"Triggers", "Trigerji"}},
    };
    for (const auto &[w, texts] : pages)
        pcTable->setTabText(pcTable->indexOf(w), t(texts.first, texts.second));
    const QStringList colHeader =
        slo ? QStringList{QStringLiteral("Prik."), QStringLiteral("Ime polja"), QStringLiteral("Tip"), QStringLiteral("Dol"),
                          QStringLiteral("Dec"), QStringLiteral("Prazno"), QStringLiteral("Komentar"),
                          QStringLiteral("Zap.št"), QStringLiteral("Prednast.")}
            : QStringList{QStringLiteral("Show"), QStringLiteral("Column name"), QStringLiteral("Type"), QStringLiteral("Len"),
                          QStringLiteral("Prec"), QStringLiteral("Null"), QStringLiteral("Comment"), QStringLiteral("id"),
                          QStringLiteral("Default")};
    // The captions are cells of row 0, as stringGrid lays them out.
    for (int c = 0; c < 9; ++c)
        setCell(sgColumns, 0, c, colHeader[c]);
    setCell(sgIndex, 0, 0, t("Index Name", "Indeks"));
    setCell(sgIndex, 0, 1, t("Columns", "Polje"));
    const QStringList conHeader =
        slo ? QStringList{QStringLiteral("Konstraint"), QString::fromUtf8("Primarni ključ /Vrednost"), QStringLiteral("Tip"),
                          QStringLiteral("Status")}
            : QStringList{QStringLiteral("Constraint Name"), QStringLiteral("Primary Key / Value"), QStringLiteral("Type"),
                          QStringLiteral("Status")};
    for (int c = 0; c < 4; ++c)
        setCell(sgConstraint, 0, c, conHeader[c]);
    // The Enable/Disable page.
    nizSucc = t("SUCCESFULL", "USPEŠNO");
    // These texts are kept in fields because they are used later: runScript appends the outcome to
    // its message, cbDropClick switches the button captions between them, and btPrepareClick names
    // the saved file.
    nizUnSucc = t("UNSUCCESFULL", "NEUSPEŠNO");
    nizDrop = t("Drop References", "Briši reference");
    nizCreate = t("Create References", "Kreiraj reference");
    nizDisable = t("Disable References", "Izklopi reference");
    nizEnable = t("Enable References", "Vklopi reference");
    nizBack = t("Script is saved into ", "Skripta je shranjena v datoteko ");
    cbDrop->setText(t("Drop option", "Tip brisanja"));
    btPrepare->setText(t("Prepare Script", "Pripravi skripto"));
    btDisable->setText(t("Disable  References", "Izklopi reference"));
    btEnable->setText(t("Enable References", "Vklopi reference"));
}

void TfmTableStru::fillOwners()
{
    // Clearing and refilling changes the box's text, and with it currOwner through cbUserChange.
    // The caller has to set the wanted owner afterwards.
    cbUser->clear();
    QStringList fixed = kFixedOwners;
    if (!kInstallationOwner.isEmpty())
        fixed << kInstallationOwner;
    cbUser->addItems(fixed);
    ora::TOracleQuery q;
    q.SetSession(&m_main.osOracle);
    q.SetSQL(QStringLiteral("SELECT USERNAME FROM ALL_USERS\norder by USERNAME"));
    // The fixed owners stay on top and the other users follow in name order.
    for (q.Execute(); !q.Eof(); q.Next())
        if (!fixed.contains(q.FieldAsString(0)))
            cbUser->addItem(q.FieldAsString(0));
}

void TfmTableStru::loadSelected()
{
    const platform::IniFile ini = common::monitorIni(common::Program::Workbench);
    // Entries are numbered from 1: S_TAB1, S_COL1 and S_FILT1 belong together, as
    // btSaveSelectedClick writes them. Without a count nothing is read.
    const int n = ini.readInteger(common::ini::kSelected, QStringLiteral("S_STEVILO"), 0);
    for (int i = 1; i <= n; ++i) {
        const QString k = QString::number(i);
        addSelected(ini.readString(common::ini::kSelected, QStringLiteral("S_TAB") + k, QString()),
                    ini.readString(common::ini::kSelected, QStringLiteral("S_COL") + k, QString()),
                    ini.readString(common::ini::kSelected, QStringLiteral("S_FILT") + k, QString()));
    }
}

void TfmTableStru::guarded(const std::function<void()> &action)
{
    // Reports a database error and returns normally, so the caller goes on after it and cannot
    // tell that the action was cut short. A caller that needs to know sets a flag as the last step
    // of the action, as btPrepareClick does. Exceptions of other types pass through.
    try {
        action();
    } catch (const ora::EOracleError &e) {
        showError(e.Message());
    } catch (const ora::EDatabaseError &e) {
        showError(e.Message());
    }
}

void TfmTableStru::clearCache()
{
    // Reads nothing itself. An empty key differs from the name of a current table, so the pages
    // that compare keys are read again when next shown, or at once when the caller adds
    // reloadShownPage.
    for (QString *k : {&ctIndexes, &ctConstraints, &ctTriggers, &ctViews, &ctReferences, &ctDependencies, &ctTabCol,
                       &ctData})
        k->clear();
}

QString TfmTableStru::typedLink() const
{
    return cbDBLink->currentText().trimmed();
}

QString TfmTableStru::link() const
{
    // The link's name goes into statement text after "@": only a database link's own name
    // (name[.domain][@qualifier]) or one of the listed links; anything else counts as no link.
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*(\\.[A-Za-z][A-Za-z0-9_$#]*)*(@[A-Za-z][A-Za-z0-9_$#]*)?$"));
    const QString l = typedLink();
    // SALES.WORLD passes by its form alone; a name with a blank in it passes only when the box
    // lists it, in the same case.
    if (name.match(l).hasMatch() || cbDBLink->findText(l, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0)
        return l;
    return QString();
}

bool TfmTableStru::linkChecked()
{
    // link() turns an unacceptable name into no link, and the statement would then quietly read
    // the local tables. This check tells the two cases apart: an empty box is fine, a name that
    // link() refused is reported.
    if (typedLink().isEmpty() || !link().isEmpty())
        return true;
    showError((m_main.slovenian() ? QStringLiteral("Neveljavno ime povezave: ") : QStringLiteral("Invalid database link: ")) +
              typedLink());
    return false;
}

bool TfmTableStru::ownerChecked()
{
    // A typed owner (or one from a selection entry) enters statements only as a plain name; a
    // user of the owner list is the dictionary's own and is quoted when it needs it.
    if (utilities::veljavnoOracleIme(currOwner) ||
        (!currOwner.isEmpty() && cbUser->findText(currOwner, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0))
        return true;
    // An empty owner ends here as well. Statements that carry the owner in their text are built
    // after this check; the dictionary queries bind it as a value instead.
    showError((m_main.slovenian() ? QStringLiteral("Neveljavno ime lastnika: ") : QStringLiteral("Invalid owner: ")) +
              currOwner);
    return false;
}

QString TfmTableStru::scriptFile(const QString &folder, const QString &table)
{
    // The table's name is the dictionary's and may hold any character: one that would lead the
    // file out of the folder becomes "_"; ordinary names keep their file.
    QString part = table.left(8);
    // Only the first eight characters count: a table called ORDERS/OLD gives ORDERS/O and so the
    // file ORDERS_O.SQL. The folder is joined as it stands and has to bring its own separator.
    for (QChar &c : part)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20)
            c = u'_';
    return folder + part + QStringLiteral(".SQL");
}

// ---------------------------------------------------------------------------
// Header

void TfmTableStru::btStruClick()
{
    // Checked before anything is closed, so a refused link leaves the present list as it is.
    if (!linkChecked())
        return;
    pcTable->setCurrentWidget(tsTables);
    const QString l = link();
    guarded([&] {
        // Keeps the current row's signal from reading pages while the list is being opened.
        m_loadingTables = true;
        quTables->Close();
        // A link cannot be a bind variable, so it stands in the statement's text; the search
        // values are bound.
        quTables->SetSQL(l.isEmpty()
                             ? QStringLiteral("SELECT owner,table_name,tablespace_name FROM  ALL_TABLES WHERE OWNER like "
                                              ":upor AND TABLE_NAME like :tabela  order by owner,table_name")
                             : QStringLiteral("SELECT owner,table_name,tablespace_name FROM  ALL_TABLES@") + l +
                                   QStringLiteral(" WHERE OWNER like :upor AND  TABLE_NAME like :tabela  order by "
                                                  "owner,table_name"));
        // Finds names by their beginning: EMP is bound as EMP%, and an empty box gives %, which
        // matches all.
        bindText(*quTables, QStringLiteral("upor"), cbUser->currentText() + u'%');
        bindText(*quTables, QStringLiteral("tabela"), edTabela->text() + u'%');
        quTables->Open();
        m_loadingTables = false;
        if (cbCol->isChecked()) {
            quColumns->Close();
            // For NUMBER the two size columns hold precision and scale, for other types length and
            // precision, so NUMBER(10,2) shows 10 and 2.
            QString sql = QStringLiteral("SELECT OWNER,TABLE_NAME ,COLUMN_NAME , DATA_TYPE ,  "
                                         "decode(DATA_TYPE,'NUMBER',DATA_PRECISION,DATA_LENGTH) DATA_LENGTH,  "
                                         "decode(DATA_TYPE,'NUMBER',DATA_SCALE,DATA_PRECISION) DATA_PRECISION,  "
                                         "nullable , COLUMN_ID, DATA_DEFAULT  FROM  ALL_TAB_COLUMNS");
            if (!l.isEmpty())
                sql += u'@' + l;
            sql += QStringLiteral("\nWHERE OWNER like :upor AND TABLE_NAME like :tabela AND column_name like :kolona\n"
                                  "order by owner,table_name,column_id");
            quColumns->SetSQL(sql);
            bindText(*quColumns, QStringLiteral("upor"), cbUser->currentText());
            bindText(*quColumns, QStringLiteral("tabela"), edTabela->text() + u'%');
            bindText(*quColumns, QStringLiteral("kolona"), edKolona->text() + u'%');
            quColumns->Open();
            // The type column is as wide as the server's types can be.
            if (ora::TField *f = quColumns->FindField(QStringLiteral("DATA_TYPE")))
                f->SetDisplayWidth(m_main.ORACLEVersion == QStringLiteral("7") ? 9 : 106);
        }
    });
    // Cleared a second time because an error above skips the line inside the block, and a flag
    // left set would stop the table list from driving the pages.
    m_loadingTables = false;
    // In a column search the grid must get the focus, since its rows set the current table only
    // while it has it. In a table search the signals were held back, so the first row's pages are
    // read here.
    if (cbCol->isChecked()) {
        dbgKolone->setFocus();
    } else {
        dbgTables->setFocus();
        if (quTables->Active() && !quTables->IsEmpty())
            tableRowChanged();
    }
}

void TfmTableStru::btRefreshClick()
{
    // The shown page is asked to load now; the others find their keys empty when they are next
    // opened.
    clearCache();
    reloadShownPage();
}

void TfmTableStru::cbUserChange()
{
    currOwner = cbUser->currentText();
}

void TfmTableStru::cbUserExit()
{
    // cbUserChange already follows the box, so a difference here means that currOwner was set
    // elsewhere, for example by a selection entry. The box then wins and the pages read for the
    // other owner are given up.
    if (cbUser->currentText() != currOwner) {
        clearCache();
        currOwner = cbUser->currentText();
    }
}

void TfmTableStru::cbColClick()
{
    // The column list and its default text take the place of the table list. Switching off also
    // empties the column box, so that no old column filter is left behind.
    const bool on = cbCol->isChecked();
    edKolona->setEnabled(on);
    dbgKolone->setVisible(on);
    dbmCol->setVisible(on);
    dbgTables->setVisible(!on);
    if (!on)
        edKolona->clear();
}

void TfmTableStru::cbDBLinkChange()
{
    // Runs on each typed character. It works with the accepted link, so a name that is not
    // acceptable yet is treated as none.
    const QString l = link();
    const int index = cbDBLink->findText(l);
    const bool chosen = !l.isEmpty();
    // References, dependencies, views and key scripts are read without the link and would show
    // local objects next to a remote table. Their pages are hidden while a link is chosen, and the
    // constraints page with them.
    for (QWidget *w : std::initializer_list<QWidget *>{tsConstraints, tsDependencies, tsEnable, tsReferences, tsViews})
        pcTable->setTabVisible(pcTable->indexOf(w), !chosen);
    // Closed before its statement changes; loadTriggers opens it again when the page is needed.
    quTrigg->Close();
    if (chosen) {
        quTrigg->SetSQL(QStringLiteral("select trigger_name,status,trigger_type,triggering_event,referencing_names,       "
                                       "when_clause,description,trigger_body from all_triggers@") +
                        l + QStringLiteral("  where owner=:upor and table_name=:tabela"));
        // A listed link brings the user it logs on with as the owner. A typed link outside the
        // list has no index, and the owner stays.
        if (index >= 0 && index < bDbaLinks_user.size())
            cbUser->setCurrentText(bDbaLinks_user[index]);
    } else {
        quTrigg->SetSQL(localTriggerText());
        cbUser->setCurrentText(QString());
    }
    clearCache();
}

void TfmTableStru::SpeedButton1Click()
{
    // isVisibleTo asks whether the panel is shown within this window, whatever the state of the
    // window itself. The choice goes to the main context, where the next window's constructor
    // reads it.
    paSelected->setVisible(!paSelected->isVisibleTo(this));
    m_main.CurrStructureSelected = paSelected->isVisibleTo(this) ? QStringLiteral("D") : QStringLiteral("N");
}

void TfmTableStru::spUpdateClick()
{
    // Row selection for reading, cell editing for copying a cell's text.
    const bool rows = sgIndex->selectionBehavior() == QAbstractItemView::SelectRows;
    for (QTableWidget *g : {sgIndex, sgConstraint}) {
        g->setSelectionBehavior(rows ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
        g->setEditTriggers(rows ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    }
}

// ---------------------------------------------------------------------------
// The current table

void TfmTableStru::setCurrentTable(const QString &table)
{
    // The memo remembers a field by its number, which means nothing in another table, so a change
    // of table closes it. Choosing the same table again leaves it open.
    if (table != currTableName)
        hideCelMemo();
    currTableName = table;
    laCurrTable->setText(table);
    btPrepare->setEnabled(true);
}

void TfmTableStru::tableRowChanged()
{
    if (!quTables->Active() || quTables->IsEmpty())
        return;
    setCurrentTable(quTables->FieldByName(QStringLiteral("TABLE_NAME")).AsString());
    // A filter belongs to the table it was typed for and goes before the data page can be read
    // with it.
    edFilter->clear();
    // The columns are read first whichever page is shown, because loadData takes the marked
    // columns from that grid and applyFilter takes the column types from it.
    loadPage(tsColumns);
    if (pcTable->currentWidget() != tsColumns)
        reloadShownPage();
}

void TfmTableStru::kolonaRowChanged()
{
    if (!quColumns->Active() || quColumns->IsEmpty())
        return;
    // Only sets the table; its pages are read when they are opened.
    setCurrentTable(quColumns->FieldByName(QStringLiteral("TABLE_NAME")).AsString());
}

void TfmTableStru::dbgTablesCellClick()
{
    if (!quTables->Active() || quTables->IsEmpty())
        return;
    setCurrentTable(quTables->FieldByName(QStringLiteral("TABLE_NAME")).AsString());
    currOwner = cbUser->currentText();
    // The scripts were written for the table chosen before, so they are cleared.
    meBrisi->clear();
    meNazaj->clear();
    QCoreApplication::processEvents();
    pcTable->setCurrentWidget(tsData);
    setWindowTitle(currTableName + QStringLiteral("  (") + m_main.connUser + u'@' + m_main.connServer + u')');
    // Changing the page already loads it through pcTableChange, but no signal comes when the data
    // page was in front. Calling it twice does no harm, because loadData reopens only when the
    // statement differs.
    loadPage(tsData);
}

void TfmTableStru::pcTableChange()
{
    QWidget *page = pcTable->currentWidget();
    // The trigger list is open only while its page is shown; loadTriggers opens it on return.
    if (page != tsTriggers)
        quTrigg->Close();
    if (page != tsData)
        hideCelMemo();
    if (page == tsTables)
        currOwner = cbUser->currentText();
    // Without a table there is nothing to read, except on the views page, which searches by the
    // table box instead.
    if (currTableName.isEmpty() && page != tsViews)
        return;
    // Enter goes back to starting the search. This stands before loadPage because loadData clears
    // the flag again for the data page.
    btStru->setDefault(true);
    btWhere->setDefault(false);
    loadPage(page);
}

void TfmTableStru::reloadShownPage()
{
    // Same rule as in pcTableChange: the views page can load without a current table.
    if (currTableName.isEmpty() && pcTable->currentWidget() != tsViews)
        return;
    loadPage(pcTable->currentWidget());
}

void TfmTableStru::loadPage(QWidget *page)
{
    // Chooses the loader for a page. Most pages are read once for a table and skipped while their
    // key still names it; data and triggers decide for themselves. The Tables and Enable pages
    // have no branch, since the search and Prepare fill them.
    guarded([&] {
        if (page == tsColumns) {
            if (ctTabCol != currTableName) {
                // The key is set before the read, so a read that fails is not repeated at each
                // visit; Refresh or another table tries again.
                ctTabCol = currTableName;
                // Putting the sort box back to its start would raise cbColOrderChange and read the
                // columns a second time.
                const QSignalBlocker block(cbColOrder);
                cbColOrder->setCurrentText(QStringLiteral("Column_id"));
                loadColumns(QStringLiteral("Column_id"));
            }
        } else if (page == tsData) {
            loadData();
        } else if (page == tsIndexes) {
            if (ctIndexes != currTableName) {
                ctIndexes = currTableName;
                loadIndexes();
            }
        } else if (page == tsConstraints) {
            if (ctConstraints != currTableName) {
                ctConstraints = currTableName;
                loadConstraints();
            }
        } else if (page == tsTriggers) {
            loadTriggers();
        } else if (page == tsReferences) {
            if (ctReferences != currTableName)
                loadReferences();
        } else if (page == tsDependencies) {
            if (ctDependencies != currTableName)
                loadDependencies();
        } else if (page == tsViews) {
            // With no current table both names are empty and equal, so the empty key has to be
            // tested as well.
            if (ctViews != currTableName || ctViews.isEmpty())
                loadViews();
        }
    });
}

// ---------------------------------------------------------------------------
// Columns page

void TfmTableStru::cbColOrderChange()
{
    // The sort box is not editable, so the column name that goes into the statement is one of its
    // five fixed items.
    guarded([this] { loadColumns(cbColOrder->currentText()); });
}

QTreeWidgetItem *TfmTableStru::currentEntry()
{
    QTreeWidgetItem *node = tvSelected->currentItem();
    // Gives the selection entry that belongs to the current table, or null when a child line is
    // current, nothing is selected or the entry names another table. Callers use the result to
    // take over an entry's column list and filter or to write them back, so they rely on its two
    // children.
    if (!node || node->parent() || !node->isSelected())
        return nullptr;
    const auto [table, owner] = splitEntry(node->text(0), currOwner);
    if (table != currTableName)
        return nullptr;
    return node;
}

void TfmTableStru::loadColumns(const QString &order)
{
    if (currTableName.isEmpty())
        return;
    const QString l = link().isEmpty() ? QString() : u'@' + link();
    QStringList chosen;
    if (QTreeWidgetItem *entry = currentEntry()) {
        // The entry's owner replaces the current one before the query is bound, since the entry
        // may name a table of another schema.
        currOwner = splitEntry(entry->text(0), currOwner).second;
        // The entry's first child holds the chosen columns, such as ID,NAME; an empty list marks
        // nothing.
        chosen = entry->child(0)->text(0).split(u',', Qt::SkipEmptyParts);
    }
    ora::TOracleQuery q;
    q.SetSession(&m_main.osOracle);
    q.SetSQL(QStringLiteral("SELECT tabCol.* , tabCom.Comments FROM  ALL_TAB_COLUMNS") + l +
             QStringLiteral(" tabCol, ALL_COL_COMMENTS") + l +
             QStringLiteral(" tabCom  WHERE tabCol.OWNER=:upor AND tabCol.TABLE_NAME= :tabela and        "
                            "tabCom.OWNER=:upor AND tabCom.TABLE_NAME= :tabela and        "
                            "tabCom.COLUMN_NAME=tabCol.COLUMN_NAME  order by tabCol.") +
             order);
    // Each name occurs twice in the statement, but a variable is bound by name, so one value
    // serves both places.
    bindText(q, QStringLiteral("upor"), currOwner);
    bindText(q, QStringLiteral("tabela"), currTableName);
    int row = 1;
    // Back to the caption row; the loop adds one row for each column it reads.
    sgColumns->setRowCount(1);
    for (q.Execute(); !q.Eof(); q.Next(), ++row) {
        sgColumns->setRowCount(row + 1);
        const QString name = q.FieldAsString(QStringLiteral("COLUMN_NAME"));
        const QString type = q.FieldAsString(QStringLiteral("DATA_TYPE"));
        const bool number = type == QStringLiteral("NUMBER");
        // A chosen column is named whole in the list: "ID" is not marked by "CUST_ID".
        setCell(sgColumns, row, 0, chosen.contains(name) ? QStringLiteral("+") : QStringLiteral(" "));
        setCell(sgColumns, row, 1, name);
        setCell(sgColumns, row, 2, type);
        // As in the column search: NUMBER shows precision and scale, other types length and
        // precision.
        setCell(sgColumns, row, 3, q.FieldAsString(number ? QStringLiteral("DATA_PRECISION") : QStringLiteral("DATA_LENGTH")));
        setCell(sgColumns, row, 4, q.FieldAsString(number ? QStringLiteral("DATA_SCALE") : QStringLiteral("DATA_PRECISION")));
        setCell(sgColumns, row, 5, q.FieldAsString(QStringLiteral("NULLABLE")));
        setCell(sgColumns, row, 6, q.FieldAsString(QStringLiteral("COMMENTS")));
        setCell(sgColumns, row, 7, q.FieldAsString(QStringLiteral("COLUMN_ID")));
        setCell(sgColumns, row, 8, q.FieldAsString(QStringLiteral("DATA_DEFAULT")));
    }
}

void TfmTableStru::sgColumnsClick()
{
    const int row = sgColumns->currentRow();
    // A mark changes only in column 0 below the captions. An unmarked cell holds exactly one
    // blank, which is what loadColumns writes and what is compared here; other text counts as
    // marked and turns back into a blank.
    if (sgColumns->currentColumn() == 0 && row > 0 && statTastGrCol != QStringLiteral("NE"))
        setCell(sgColumns, row, 0, cell(sgColumns, row, 0) == QStringLiteral(" ") ? QStringLiteral("+") : QStringLiteral(" "));
    // The state holds for one call, so the next click works as usual.
    statTastGrCol.clear();
}

void TfmTableStru::sgColumnsKeyPress(int key)
{
    // Space changes the mark of the current cell at once. Other keys may move the cell, and NE
    // tells sgColumnsClick that the coming call is no click.
    if (key == Qt::Key_Space) {
        statTastGrCol = QStringLiteral("SPACE");
        sgColumnsClick();
    } else {
        statTastGrCol = QStringLiteral("NE");
    }
}

void TfmTableStru::sgColumnsExit()
{
    // The marks go back into the entry when the focus leaves the grid, so that Save writes them
    // and a later click on the entry restores them.
    if (QTreeWidgetItem *entry = currentEntry())
        entry->child(0)->setText(0, markedColumns().join(u','));
}

QStringList TfmTableStru::markedColumns() const
{
    // Names come in the order of the rows, which is the chosen sort order. An empty list means all
    // columns to dataSelect.
    QStringList names;
    for (int r = 1; r < sgColumns->rowCount(); ++r)
        if (cell(sgColumns, r, 0) == QStringLiteral("+"))
            names << cell(sgColumns, r, 1);
    return names;
}

// ---------------------------------------------------------------------------
// Data page

QString TfmTableStru::normaliseFilter(const QString &filter)
{
    // Upper-cases the filter outside quoted text: where name='Smith' becomes WHERE NAME='Smith'. A
    // doubled quote flips the state twice, so in 'O''Brien' the part after it still counts as
    // quoted and keeps its case.
    QString out;
    bool quoted = false;
    for (const QChar c : filter) {
        if (c == u'\'')
            quoted = !quoted;
        out += quoted ? c : c.toUpper();
    }
    return out;
}

// Builds the data page's select. A local table gets the alias XX and its ROWID: columns ID and
// NAME of SCOTT.EMP give SELECT XX.ID ,XX.NAME ,ROWID FROM SCOTT.EMP XX. A table behind a link is
// read without alias and ROWID. No marked column means all columns.
QString TfmTableStru::dataSelect(const QStringList &marked, const QString &owner, const QString &table,
                                 const QString &link)
{
    QString list, linkPart, alias;
    if (link.isEmpty()) {
        for (int i = 0; i < marked.size(); ++i) {
            if (i > 0)
                list += u',';
            list += QStringLiteral("XX.") + asName(marked[i]) + u' ';
            // A line break follows each seventh column, so a long list is spread over several
            // lines.
            if ((i + 1) % 7 == 0)
                list += kCrLf;
        }
        // Oracle accepts further columns beside a star only when the star is qualified, hence XX.*
        // here and a bare star in the branch for links.
        list = marked.isEmpty() ? QStringLiteral("XX.*,ROWID") : list + QStringLiteral(",ROWID");
        alias = QStringLiteral(" XX");
    } else {
        QStringList names;
        for (const QString &m : marked)
            names << asName(m);
        list = marked.isEmpty() ? QStringLiteral("*") : names.join(u',');
        linkPart = u'@' + link.toUpper();
    }
    return QStringLiteral("SELECT ") + list + QStringLiteral(" FROM ") + asName(owner) + u'.' + asName(table) + linkPart +
           alias;
}

void TfmTableStru::loadData()
{
    // With both flags off, Enter does nothing on this page until the filter box is entered.
    btStru->setDefault(false);
    btWhere->setDefault(false);
    ctData = currTableName;
    if (!ownerChecked() || !linkChecked()) {
        quData->Close();
        // The text goes too, so that the next accepted load does not find its own statement there
        // and skip the opening.
        quData->SQL().clear();
        return;
    }
    const QString statement = dataSelect(markedColumns(), currOwner, ctData, link());
    // The first entry of the SQL list is the select, the second the filter. An equal select means
    // the same table, columns, owner and link, and the open rows are kept; a changed mark in the
    // columns grid is enough to read again.
    if (quData->SQL().isEmpty() || quData->SQL().first() != statement) {
        quData->Close();
        quData->SQL() = QStringList{statement};
        applyFilter();
    }
    dbgData->setFocus();
}

void TfmTableStru::edFilterEnter()
{
    // Gives a start to type on, and Enter now applies the filter instead of starting a search.
    if (edFilter->text().isEmpty())
        edFilter->setText(QStringLiteral("WHERE "));
    btWhere->setDefault(true);
}

void TfmTableStru::btWhereClick()
{
    applyFilter();
}

void TfmTableStru::applyFilter()
{
    const QString filter = normaliseFilter(edFilter->text());
    edFilter->setText(filter);
    QStringList &sql = quData->SQL();
    // No statement has been built yet, or loadData refused the owner or link, so there is nothing
    // to filter.
    if (sql.isEmpty())
        return;
    quData->Close();
    // Entry 0 stays the select and entry 1 is the filter, added the first time and replaced later.
    if (sql.size() == 1)
        sql << filter;
    else
        sql[1] = filter;
    // Caught here and not by guarded, because a failure may lead to a second try.
    try {
        quData->Open();
    } catch (const ora::EOracleError &e) {
        showError(QStringLiteral("SQL :") + kCrLf + sql.join(QStringLiteral("\r\n")) + kCrLf + kCrLf + e.Message() + kCrLf +
                  QStringLiteral("Line : ") + QString::number(quData->ErrorLine()) + QStringLiteral("  Pos:") +
                  QString::number(quData->ErrorPosition()));
        // Once more without the LOB columns, which a plain select may not read.
        const QString lobTypes = QStringLiteral("CLOB,BLOB,LOB");
        bool lob = false;
        // A type counts as LOB when it occurs in the list text. An empty type is tested first,
        // since any text contains the empty string.
        for (int r = 1; r < sgColumns->rowCount(); ++r)
            lob = lob || (!cell(sgColumns, r, 2).isEmpty() && lobTypes.contains(cell(sgColumns, r, 2)));
        // Marking the other columns changes the select, so loadData sees a new statement, opens it
        // and comes back here with the same filter. The flag stops a second failure from starting
        // a third try.
        if (lob && !m_lobRetry) {
            for (int r = 1; r < sgColumns->rowCount(); ++r)
                if (!lobTypes.contains(cell(sgColumns, r, 2)))
                    setCell(sgColumns, r, 0, QStringLiteral("+"));
            m_lobRetry = true;
            loadData();
            m_lobRetry = false;
        }
    }
    // The entry's second child keeps the filter, whether or not the statement could be opened.
    if (QTreeWidgetItem *entry = currentEntry())
        entry->child(1)->setText(0, filter);
}

void TfmTableStru::hideCelMemo()
{
    // -1 means that no field is followed; a row change then leaves the memo alone.
    m_memoField = -1;
    dbCelMemo->clear();
    dbCelMemo->hide();
}

void TfmTableStru::dbgDataTitleClick(int column)
{
    if (column < 0) {
        // The current row changed: the memo follows its field.
        if (m_memoField >= 0 && quData->Active() && !quData->IsEmpty())
            dbCelMemo->setPlainText(quData->Fields(m_memoField).AsString());
        return;
    }
    // A title click while the memo is open only closes it, whichever column was clicked.
    if (dbCelMemo->isVisible()) {
        hideCelMemo();
        return;
    }
    auto *model = static_cast<ora::TOracleDataModel *>(dbgData->model());
    // Columns in the view are not field numbers, so the model translates; a negative result means
    // no field.
    const int field = model->fieldOfColumn(column);
    if (field < 0 || !quData->Active())
        return;
    const QString name = quData->Fields(field).FieldName();
    const QString filter = edFilter->text();
    const QString upper = filter.toUpper();
    QString part, op, sep;
    const int orderBy = int(upper.indexOf(QStringLiteral("ORDER BY")));
    // The clicked column is offered to the clause at the end of the filter. After ORDER BY names
    // are joined by a comma; otherwise the column becomes a new condition, so WHERE DEPTNO=10 and
    // a click on JOB end in AND JOB= for the value to be typed.
    if (orderBy >= 0) {
        part = filter.mid(orderBy + 8);
        sep = QStringLiteral(",");
    } else {
        const int where = int(upper.indexOf(QStringLiteral("WHERE")));
        part = where >= 0 ? filter.mid(where + 5) : filter.mid(4);
        op = QStringLiteral("=");
        sep = QStringLiteral(" AND ");
    }
    if (part.size() <= 7)
        sep.clear();
    // A column that the filter does not name yet is added to it. With an empty filter, or a column
    // named there already, the click opens the memo for the field instead.
    if (!part.toUpper().contains(name) && !filter.isEmpty()) {
        edFilter->setText(filter + u' ' + sep + name + op);
        return;
    }
    m_memoField = field;
    dbCelMemo->setPlainText(quData->IsEmpty() ? QString() : quData->Fields(field).AsString());
    dbCelMemo->show();
}

// ---------------------------------------------------------------------------
// Indexes, constraints, triggers, views

void TfmTableStru::loadIndexes()
{
    const QString l = link();
    ora::TOracleQuery idx, cols;
    idx.SetSession(&m_main.osOracle);
    cols.SetSession(&m_main.osOracle);
    if (l.isEmpty()) {
        idx.SetSQL(QStringLiteral("SELECT * from all_indexes   where table_owner=:upor and table_name=:tabela"));
        cols.SetSQL(QStringLiteral("SELECT * from all_ind_columns  where index_owner=:owner and "
                                   "index_name=:index_name  order by column_position"));
    } else {
        idx.SetSQL(QStringLiteral("SELECT * from all_indexes@") + l +
                   QStringLiteral(" where table_owner=:upor and table_name=:tabela"));
        cols.SetSQL(QStringLiteral("SELECT * from all_ind_columns@") + l +
                    QStringLiteral(" where index_owner=:owner and index_name=:index_name order by column_position"));
    }
    bindText(idx, QStringLiteral("upor"), currOwner);
    bindText(idx, QStringLiteral("tabela"), currTableName);
    // Declared once; the loop sets new values and executes the same query for each index.
    cols.DeclareVariable(QStringLiteral("owner"), ora::otString);
    cols.DeclareVariable(QStringLiteral("index_name"), ora::otString);
    sgIndex->setRowCount(1);
    int row = 1;
    for (idx.Execute(); !idx.Eof(); idx.Next(), ++row) {
        const QString name = idx.FieldAsString(QStringLiteral("INDEX_NAME"));
        // An index can belong to another schema than its table, so its columns are looked up by
        // the index's own owner.
        cols.SetVariable(QStringLiteral("owner"), idx.FieldAsString(QStringLiteral("OWNER")));
        cols.SetVariable(QStringLiteral("index_name"), name);
        QStringList names;
        for (cols.Execute(); !cols.Eof(); cols.Next())
            names << cols.FieldAsString(QStringLiteral("COLUMN_NAME"));
        sgIndex->setRowCount(row + 1);
        setCell(sgIndex, row, 0, name);
        // An index over two columns is one row, such as ID, NAME.
        setCell(sgIndex, row, 1, names.join(QStringLiteral(", ")));
    }
}

void TfmTableStru::loadConstraints()
{
    const QString l = link().isEmpty() ? QString() : u'@' + link();
    ora::TOracleQuery q;
    q.SetSession(&m_main.osOracle);
    // The query returns one row for each column of a constraint. The outer join keeps constraints
    // that have no column row, which would otherwise be missing from the grid.
    q.SetSQL(QStringLiteral("SELECT con.constraint_name,con.validated,con.constraint_type, "
                            "con.r_constraint_name,con.search_condition,con.status,col.column_name FROM  "
                            "ALL_CONSTRAINTS") +
             l +
             QStringLiteral(" con,    (select constraint_name,column_name from all_cons_columns") + l +
             QStringLiteral("        where  owner=:UPOR and table_name=:TABELA ) col  WHERE con.OWNER=:UPOR  AND  "
                            "con.TABLE_NAME=:TABELA  and        col.constraint_name(+)=con.constraint_name"));
    bindText(q, QStringLiteral("UPOR"), currOwner);
    bindText(q, QStringLiteral("TABELA"), currTableName);
    sgConstraint->setRowCount(1);
    // pkRow is the grid row of the primary key, -1 until it is met. A table has one primary key at
    // most, so one number is enough.
    int row = 1, pkRow = -1;
    for (q.Execute(); !q.Eof(); q.Next()) {
        const QString type = q.FieldAsString(QStringLiteral("CONSTRAINT_TYPE"));
        const QString column = q.FieldAsString(QStringLiteral("COLUMN_NAME"));
        QString detail, label;
        if (type == QStringLiteral("C")) {
            detail = q.FieldAsString(QStringLiteral("SEARCH_CONDITION"));
            label = QStringLiteral("Cons.");
        } else if (type == QStringLiteral("P")) {
            // Further columns of the primary key are added to its row, so a key over A and B reads
            // A,B. continue skips the increment, so no empty row appears.
            if (pkRow > 0) {
                setCell(sgConstraint, pkRow, 1, cell(sgConstraint, pkRow, 1) + u',' + column);
                continue;
            }
            pkRow = row;
            detail = column;
            label = QStringLiteral("PK");
        } else {
            // Other types show the referenced constraint and the column; a foreign key over two
            // columns takes two rows.
            detail = q.FieldAsString(QStringLiteral("R_CONSTRAINT_NAME")) + QStringLiteral("  -  ") + column;
            label = type == QStringLiteral("R") ? QStringLiteral("Ref.") : type;
        }
        sgConstraint->setRowCount(row + 1);
        setCell(sgConstraint, row, 0, q.FieldAsString(QStringLiteral("CONSTRAINT_NAME")));
        setCell(sgConstraint, row, 1, detail);
        setCell(sgConstraint, row, 2, label);
        setCell(sgConstraint, row, 3, q.FieldAsString(QStringLiteral("STATUS")));
        ++row;
    }
}

void TfmTableStru::loadTriggers()
{
    // A new table closes the dataset so that it opens with the new values. For the same table it
    // is opened again only if leaving the page had closed it.
    if (ctTriggers != currTableName) {
        ctTriggers = currTableName;
        bindText(*quTrigg, QStringLiteral("upor"), currOwner);
        bindText(*quTrigg, QStringLiteral("tabela"), currTableName);
        quTrigg->Close();
    }
    if (!quTrigg->Active())
        quTrigg->Open();
}

void TfmTableStru::loadViews()
{
    if (!currTableName.isEmpty())
        ctViews = currTableName;
    ora::TOracleDataSet *ds = cbMView->isChecked() ? quMViews.get() : quViews.get();
    // The variables take effect at opening, so an open dataset is closed first.
    ds->Close();
    bindText(*ds, QStringLiteral("upor"), currOwner + u'%');
    // The search text is the table box and not the current table; * switches the search off in the
    // statement.
    bindText(*ds, QStringLiteral("tabela"), edTabela->text().isEmpty() ? QStringLiteral("*") : edTabela->text());
    ds->Open();
}

void TfmTableStru::cbMViewClick()
{
    auto *model = static_cast<ora::TOracleDataModel *>(dbgViews->model());
    // The model gets the other dataset before it is read, because the memo handlers ignore a
    // dataset that the grid does not show.
    model->SetDataSet(cbMView->isChecked() ? quMViews.get() : quViews.get());
    DBMemo2->clear();
    // Empties ctViews too, without which loadPage would take the list as already read.
    clearCache();
    reloadShownPage();
}

// ---------------------------------------------------------------------------
// Selection entries

QTreeWidgetItem *TfmTableStru::addSelected(const QString &text, const QString &columns, const QString &filter)
{
    // Each entry is a node TABLE.OWNER with exactly two children: the column list first, the
    // filter second. Other methods reach them by number without a check, so both are made even
    // when empty. The tree owns the nodes.
    auto *node = new QTreeWidgetItem(tvSelected, {text});
    new QTreeWidgetItem(node, {columns});
    new QTreeWidgetItem(node, {filter});
    return node;
}

void TfmTableStru::tvSelectedClick(QTreeWidgetItem *node)
{
    // The children are only details; a click on one changes nothing.
    if (!node || node->parent())
        return;
    const auto [table, owner] = splitEntry(node->text(0), currOwner);
    currOwner = owner;
    setCurrentTable(table);
    // Set before any page loads, because the data page takes its filter from this box.
    edFilter->setText(node->child(1)->text(0));
    guarded([this] {
        // The same table may have several entries with different marks, so the columns are read
        // again even if the table stays.
        ctTabCol.clear();
        loadPage(tsColumns);
    });
    if (pcTable->currentWidget() != tsColumns)
        reloadShownPage();
}

void TfmTableStru::spInsertClick()
{
    if (!quTables->Active() || quTables->IsEmpty())
        return;
    const QString table = quTables->FieldByName(QStringLiteral("TABLE_NAME")).AsString();
    if (table.isEmpty())
        return;
    // Table before owner, the form splitEntry reads.
    addSelected(table + u'.' + cbUser->currentText(), QString(), QString());
    // Shows the panel without touching the setting in the main context, which only the button
    // changes.
    paSelected->show();
}

void TfmTableStru::dbgKoloneDblClick()
{
    if (!quColumns->Active() || quColumns->IsEmpty())
        return;
    addSelected(quColumns->FieldByName(QStringLiteral("TABLE_NAME")).AsString() + u'.' + currOwner, QString(), QString());
    paSelected->show();
}

void TfmTableStru::spDeleteClick()
{
    // Only whole entries go: a child alone would leave an entry without its
    // column list or filter.
    QTreeWidgetItem *node = tvSelected->currentItem();
    if (!node || node->parent())
        return;
    // Deleting the item takes it and its two children out of the tree.
    delete node;
}

void TfmTableStru::btSaveSelectedClick()
{
    platform::IniFile ini = common::monitorIni(common::Program::Workbench);
    QList<QTreeWidgetItem *> entries;
    // Entries without a name are left out, and the rest are numbered without gaps.
    for (int i = 0; i < tvSelected->topLevelItemCount(); ++i)
        if (!tvSelected->topLevelItem(i)->text(0).isEmpty())
            entries << tvSelected->topLevelItem(i);
    // The count limits what loadSelected reads, so keys left from a longer list are ignored. After
    // a failed write the remaining ones are not tried, and the error is shown once.
    bool ok = ini.writeInteger(common::ini::kSelected, QStringLiteral("S_STEVILO"), int(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        const QString k = QString::number(i + 1);
        ok = ok && ini.writeString(common::ini::kSelected, QStringLiteral("S_TAB") + k, entries[i]->text(0));
        ok = ok && ini.writeString(common::ini::kSelected, QStringLiteral("S_COL") + k, entries[i]->child(0)->text(0));
        ok = ok && ini.writeString(common::ini::kSelected, QStringLiteral("S_FILT") + k, entries[i]->child(1)->text(0));
    }
    if (!ok)
        showError(ini.lastError());
}

// ---------------------------------------------------------------------------
// References, dependencies and the reference scripts

void TfmTableStru::loadReferences()
{
    // Set before the walk, so a walk that fails is not repeated until Refresh or another table.
    ctReferences = currTableName;
    tabTabela = QStringList{edTabela->text()};
    tvRef->clear();
    fkwalk::walkReferences(m_main.osOracle, tabTabela, currOwner, currTableName, tvRef, nullptr);
    tvRef->expandAll();
}

void TfmTableStru::loadDependencies()
{
    ctDependencies = currTableName;
    tvDep->clear();
    fkwalk::fillDependencies(m_main.osOracle, currOwner, currTableName, tvDep);
    tvDep->expandAll();
}

void TfmTableStru::btPrepareClick()
{
    meBrisi->clear();
    meNazaj->clear();
    if (!ownerChecked())
        return;
    // guarded swallows the error, so this flag, set at the end of the block, tells whether the
    // scripts are complete. If they are not, nothing is saved and Disable is not opened.
    bool prepared = false;
    guarded([&] {
        // The keys of the current owner's table (not the owner box's, which
        // may name another schema by now), each with its own columns and
        // delete rule, whatever schema holds it.
        ora::TOracleQuery q;
        q.SetSession(&m_main.osOracle);
        q.SetReadBuffer(100);
        // Finds the foreign keys that point at the table's primary key, one row for each column.
        // The order is needed twice: rows of one key must be adjacent to be grouped below, and the
        // columns must come in key position.
        q.SetSQL(QStringLiteral(
            "select fk.owner,fk.table_name,fk.constraint_name,fk.delete_rule,col.column_name,col.position\n"
            "from all_constraints fk,all_constraints pk,all_cons_columns col\n"
            "where pk.owner= :upor and pk.table_name= :tabela and pk.constraint_type='P'\n"
            "and fk.r_owner= pk.owner and fk.r_constraint_name=pk.constraint_name\n"
            "and col.owner=fk.owner and col.constraint_name=fk.constraint_name\n"
            "order by fk.owner,fk.constraint_name,col.position"));
        bindText(q, QStringLiteral("upor"), currOwner);
        bindText(q, QStringLiteral("tabela"), currTableName);
        struct Key
        {
            QString owner, table, name, rule;
            QStringList columns;
        };
        QList<Key> keys;
        for (q.Execute(); !q.Eof(); q.Next()) {
            const QString owner = q.FieldAsString(0), name = q.FieldAsString(2);
            // A change of owner or name starts a new key. Both are compared because two schemas
            // may use the same constraint name.
            if (keys.isEmpty() || keys.last().owner != owner || keys.last().name != name)
                keys.append({owner, q.FieldAsString(1), name, q.FieldAsString(3), {}});
            keys.last().columns << q.FieldAsString(4);
        }
        q.Close();
        const bool drop = cbDrop->isChecked();
        for (const Key &k : std::as_const(keys)) {
            const QString target = asName(k.owner) + u'.' + asName(k.table);
            const QString quoted = utilities::navedenoIme(k.name);
            // Each statement added to one memo has its counterpart in the other, so the second
            // script undoes the first. Each stands on one line, as runScript takes a line for a
            // statement.
            if (!drop) {
                meBrisi->appendPlainText(QStringLiteral("alter table ") + target + QStringLiteral(" disable constraint ") +
                                         quoted + u' ');
                meNazaj->appendPlainText(QStringLiteral("alter table ") + target + QStringLiteral(" enable constraint ") +
                                         quoted + u' ');
            } else {
                // A dropped key has to come back with its delete rule. CASCADE and SET NULL are
                // written out; for other rules the clause stays empty, which is Oracle's default.
                QString rule;
                if (k.rule == QStringLiteral("CASCADE"))
                    rule = QStringLiteral("on delete cascade");
                else if (k.rule == QStringLiteral("SET NULL"))
                    rule = QStringLiteral("on delete set null");
                meBrisi->appendPlainText(QStringLiteral("alter table ") + target + QStringLiteral(" drop constraint ") + quoted);
                QStringList columns;
                for (const QString &c : k.columns)
                    columns << asName(c);
                // No columns are named after the referenced table; Oracle then takes its primary
                // key, which is the key the query looked for.
                meNazaj->appendPlainText(QStringLiteral("alter table ") + target + QStringLiteral(" add constraint ") + quoted +
                                         QStringLiteral(" foreign key(") + columns.join(u',') +
                                         QStringLiteral(") references ") + asName(currOwner) + u'.' +
                                         asName(currTableName) + u' ' + rule);
            }
            // Ends the statement for SQL*Plus when the saved file is run there; runScript skips
            // these lines.
            meBrisi->appendPlainText(QStringLiteral("/"));
            meNazaj->appendPlainText(QStringLiteral("/"));
        }
        prepared = true;
    });
    if (!prepared)
        return;
    const QString file = scriptFile(platform::mapWindowsPath(m_main.currCommentsFile), laCurrTable->text());
    // QSaveFile writes beside the target and replaces it at commit, so a failed write does not
    // leave half a script in place of an older one.
    QSaveFile out(file);
    // The memo separates lines by a plain line feed; the file gets CR LF and the ANSI code page.
    const QByteArray bytes = platform::toAnsi(meNazaj->toPlainText().replace(u'\n', kCrLf) + kCrLf);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        showError(file + QStringLiteral(": ") + out.errorString());
        return;
    }
    // Opened last: the way back must be on disk before any key can be disabled or dropped.
    btDisable->setEnabled(true);
    showMessage(nizBack + file + u'!');
}

// Executes a memo line by line and returns the lines that failed, in their order. A failure does
// not stop the run, so one bad key does not keep the others from being handled; the errors are
// collected and shown together at the end.
QStringList TfmTableStru::runScript(QPlainTextEdit *memo, const QString &caption)
{
    QString errors, result;
    QStringList failed;
    for (const QString &line : memo->toPlainText().split(u'\n')) {
        // The separator lines and blank lines are no statements.
        if (line.startsWith(u'/') || line.trimmed().isEmpty())
            continue;
        try {
            ora::TOracleQuery q;
            q.SetSession(&m_main.osOracle);
            q.SetSQL(line);
            q.Execute();
            result = nizSucc;
        } catch (const ora::EOracleError &e) {
            errors += line + kCrLf + e.Message() + QStringLiteral("\n\r\n\r");
            result = nizUnSucc;
            failed << line;
        }
    }
    if (!errors.isEmpty())
        showError(errors);
    // A failure anywhere in the script is the outcome, not only the last line's.
    if (!failed.isEmpty())
        result = nizUnSucc;
    showMessage(caption + QStringLiteral("  ") + result);
    return failed;
}

void TfmTableStru::btDisableClick()
{
    runScript(meBrisi, btDisable->text());
    // Enable opens even after failures, since part of the keys may have been changed. Prepare
    // closes because it would clear the script that brings them back.
    btEnable->setEnabled(true);
    btPrepare->setEnabled(false);
    btDisable->setEnabled(false);
}

void TfmTableStru::btEnableClick()
{
    // What failed stays to be run again once its cause is mended (an orphan deleted): a dropped
    // key lives on only in this script, which a new Prepare would no longer write.
    const QStringList failed = runScript(meNazaj, btEnable->text());
    // Rebuilds the script in the form Prepare writes: two failed lines A and B give A, /, B, /.
    // The statements that succeeded are gone and are not run twice.
    if (!failed.isEmpty())
        meNazaj->setPlainText(failed.join(QStringLiteral("\n/\n")) + QStringLiteral("\n/"));
    btEnable->setEnabled(!failed.isEmpty());
    btPrepare->setEnabled(true);
}

void TfmTableStru::cbDropClick()
{
    // Changes the captions only; btPrepareClick reads the box when it writes the scripts.
    btDisable->setText(cbDrop->isChecked() ? nizDrop : nizDisable);
    btEnable->setText(cbDrop->isChecked() ? nizCreate : nizEnable);
}

bool TfmTableStru::execDyn(const QString &niz)
{
    // Runs one statement and reports a failure itself. The result lets callers update a grid only
    // after the server has accepted the change. DDL takes no bind variables, so the caller must
    // put names in through asName.
    try {
        ora::TOracleQuery q;
        q.SetSession(&m_main.osOracle);
        q.SetSQL(niz);
        q.Execute();
        return true;
    } catch (const ora::EOracleError &e) {
        showMessage(e.Message());
        return false;
    }
}

void TfmTableStru::pmEnDisClick()
{
    const int row = sgConstraint->currentRow();
    if (row < 1)
        return;
    // The menu text gives the command, so a mnemonic mark that may be in it is removed first:
    // Disable becomes disable constraint.
    const QString action = pmEnDis->text().remove(u'&');
    if (!ownerChecked())
        return;
    if (execDyn(QStringLiteral("alter table ") + asName(currOwner) + u'.' + asName(currTableName) + u' ' + action.toLower() +
                QStringLiteral(" constraint ") + asName(cell(sgConstraint, row, 0))))
        setCell(sgConstraint, row, 3,
                action == QStringLiteral("Disable") ? QStringLiteral("DISABLED") : QStringLiteral("ENABLED"));
}

void TfmTableStru::pmConDropClick()
{
    // The current row is -1 when there is none and 0 on the captions; neither names a constraint.
    const int row = sgConstraint->currentRow();
    if (row < 1 || !ownerChecked())
        return;
    if (execDyn(QStringLiteral("alter table ") + asName(currOwner) + u'.' + asName(currTableName) +
                QStringLiteral(" drop constraint ") + asName(cell(sgConstraint, row, 0)))) {
        // Dropping a key can take its index along, so all pages are marked for reading and not
        // just this one.
        clearCache();
        reloadShownPage();
    }
}

void TfmTableStru::pmIdxDropClick()
{
    const int row = sgIndex->currentRow();
    if (row < 1 || !ownerChecked())
        return;
    if (execDyn(QStringLiteral("drop index ") + asName(currOwner) + u'.' + asName(cell(sgIndex, row, 0)))) {
        clearCache();
        reloadShownPage();
    }
}

void TfmTableStru::pmTriggerClick(bool enable)
{
    // An open list with a current row is needed, as the trigger's name comes from the dataset.
    if (!quTrigg->Active() || quTrigg->IsEmpty() || !ownerChecked())
        return;
    if (execDyn(QStringLiteral("alter trigger ") + asName(currOwner) + u'.' +
                asName(quTrigg->FieldByName(QStringLiteral("TRIGGER_NAME")).AsString()) +
                (enable ? QStringLiteral(" enable") : QStringLiteral(" disable")))) {
        clearCache();
        // The shown status is old now; the reload opens the dataset again and reads it.
        quTrigg->Close();
        reloadShownPage();
    }
}

// ---------------------------------------------------------------------------
// Keys and focus

void TfmTableStru::keyPressEvent(QKeyEvent *event)
{
    // Enter runs the command whose button holds the default flag, the filter before the search.
    // The key is used up even when neither holds it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (btWhere->isDefault())
            btWhereClick();
        else if (btStru->isDefault())
            btStruClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfmTableStru::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sgColumns && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The filter runs before the grid's own handling, so the state is set by the time the grid
        // moves its current cell.
        sgColumnsKeyPress(key);
        // Space has done its work and is kept from the grid; other keys go on to it.
        if (key == Qt::Key_Space)
            return true;
    } else if (event->type() == QEvent::FocusIn) {
        if (watched == edTabela) {
            btStru->setDefault(true);
        } else if (watched == edFilter && userMovedFocus(static_cast<QFocusEvent *>(event)->reason())) {
            // Only a person entering the box gets the "WHERE " to go on
            // from; focus that a page switch hands on is no filter.
            edFilterEnter();
        } else if (watched == dbCelMemo) {
            // The memo grows by 140 while it has the focus, from 89 to 229 for example. The height
            // before is saved here and put back when the focus leaves.
            svHeightCelMemo = dbCelMemo->height();
            dbCelMemo->setFixedHeight(svHeightCelMemo + 140);
        }
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == edTabela) {
            // Leaving the table box makes the list's current row the current table again and reads
            // its pages.
            if (quTables->Active() && !quTables->IsEmpty())
                tableRowChanged();
        } else if (watched == cbUser->lineEdit()) {
            cbUserExit();
        } else if (watched == edFilter) {
            btWhere->setDefault(false);
        } else if (watched == sgColumns) {
            sgColumnsExit();
        } else if (watched == dbCelMemo) {
            dbCelMemo->setFixedHeight(svHeightCelMemo);
        }
    } else if (watched == dbCelMemo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // A double click in the memo closes it and is not passed on, so no word gets selected.
        hideCelMemo();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavo::workbench
