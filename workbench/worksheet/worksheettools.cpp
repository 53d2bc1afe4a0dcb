// The worksheet's history page, its procedure-call and SELECT builders, the
// text tools and the blob viewer's opening. Everything runs in the GUI
// thread on the worksheet's session.
#include "common/dialoghooks.h"
#include "workbench/worksheet/getpict.h"
#include "workbench/worksheet/worksheet.h"

#include "common/imessagedlg.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace tavo::workbench {

namespace {

void message(const QString &text, common::TMsgDlgType type = common::mtError)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

// A line box whose text is upper case as typed.
QLineEdit *upperBox(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // textEdited comes from the user's typing but not from setText(), so the correction does not
    // call this handler again. setText() moves the cursor to the end, hence the saved position:
    // typing b between A and C gives AbC, then ABC with the cursor still behind the B.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
        if (t != t.toUpper()) {
            const int at = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(at);
        }
    });
    return e;
}

QLabel *caption(QWidget *parent, const char *name, const char *text)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Fills a grid row from left to right; every cell but the editable ones is
// read-only.
void setRow(QTableWidget *grid, int row, const QStringList &cells, int editable)
{
    // The row must already exist in the grid. setItem() hands the new item over to the table,
    // which deletes it later.
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        if (c != editable)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        grid->setItem(row, c, item);
    }
}

// A cell that was never given an item reads as empty text, so the two statement builders need no
// null check of their own.
QString cell(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *i = grid->item(row, column);
    return i ? i->text() : QString();
}

// The history page's statements.
const QString kHistorySelect = QStringLiteral(
    "select decode(instr(hist_ukaz,chr(10)),0,hist_ukaz,substr(hist_ukaz,1,instr(hist_ukaz,chr(10))-1)||'  ...') SQL,\n"
    "        hist_ukaz,hist_zpst\n"
    " from tavo_util.tavo_hist\n"
    "    where hist_user=:lastnik and length(hist_ukaz)>5\n"
    " order by hist_zpst");

// Writes to the slot of the session's own user, whichever user the page lists, and does not
// commit: the change stays in the open transaction.
const QString kUpdateHist = QStringLiteral("update tavo_util.tavo_hist set hist_ukaz=:ukaz\n"
                                           "  where hist_user=user and hist_zpst=:zapst");

// Row 0 holds the slot written last; after 100 comes 1. A user's first save
// makes the 101 rows.
const QString kPutInHistory = QStringLiteral(
    "declare\n"
    "  zadnji integer;\n"
    "  stevec varchar2(20);\n"
    "begin\n"
    "  begin\n"
    "    select hist_ukaz into stevec from tavo_util.tavo_hist\n"
    "     where hist_user=user and hist_zpst=0 for update;\n"
    "  exception when no_data_found then\n"
    "    insert into tavo_util.tavo_hist (hist_zpst,hist_ukaz,hist_user) values (0,'0',user);\n"
    "    for i in 1..100 loop\n"
    "      insert into tavo_util.tavo_hist (hist_zpst,hist_ukaz,hist_user) values (i,null,user);\n"
    "    end loop;\n"
    "    select hist_ukaz into stevec from tavo_util.tavo_hist\n"
    "     where hist_user=user and hist_zpst=0 for update;\n"
    "  end;\n"
    "  zadnji := nvl(to_number(stevec),0);\n"
    "  if zadnji = 100 then\n"
    "    zadnji := 1;\n"
    "  else\n"
    "    zadnji := zadnji + 1;\n"
    "  end if;\n"
    "  update tavo_util.tavo_hist set hist_ukaz=to_char(zadnji) where hist_user=user and hist_zpst=0;\n"
    "  select hist_zpst into zadnji from tavo_util.tavo_hist\n"
    "   where hist_user=user and hist_zpst=zadnji for update;\n"
    "  update tavo_util.tavo_hist set hist_ukaz=:niz where hist_user=user and hist_zpst=zadnji;\n"
    "  commit;\n"
    "end;");

// Each slot after the deleted one moves down by one (100 wraps to 1) up to
// the counter's slot, which is emptied; the counter goes back by one. A
// counter of 1 goes back to 100 when slot 100 holds a statement: the ring
// has wrapped and still has to load from there.
const QString kDeleteHistory = QStringLiteral(
    "declare\n"
    "  zadUkaz integer;\n"
    "  tren integer;\n"
    "  nasl integer;\n"
    "  besedilo tavo_util.tavo_hist.hist_ukaz%type;\n"
    "begin\n"
    "  select to_number(hist_ukaz) into zadUkaz from tavo_util.tavo_hist\n"
    "   where hist_user=user and hist_zpst=0 for update;\n"
    "  tren := :zapUkaz;\n"
    "  while tren <> zadUkaz loop\n"
    "    if tren = 100 then\n"
    "      nasl := 1;\n"
    "    else\n"
    "      nasl := tren + 1;\n"
    "    end if;\n"
    "    select hist_ukaz into besedilo from tavo_util.tavo_hist where hist_user=user and hist_zpst=nasl;\n"
    "    update tavo_util.tavo_hist set hist_ukaz=besedilo where hist_user=user and hist_zpst=tren;\n"
    "    tren := nasl;\n"
    "  end loop;\n"
    "  update tavo_util.tavo_hist set hist_ukaz=null where hist_user=user and hist_zpst=zadUkaz;\n"
    "  zadUkaz := zadUkaz - 1;\n"
    "  if zadUkaz = 0 then\n"
    "    select hist_ukaz into besedilo from tavo_util.tavo_hist where hist_user=user and hist_zpst=100;\n"
    "    if besedilo is not null then\n"
    "      zadUkaz := 100;\n"
    "    end if;\n"
    "  end if;\n"
    "  update tavo_util.tavo_hist set hist_ukaz=to_char(zadUkaz) where hist_user=user and hist_zpst=0;\n"
    "end;");

// Standalone procedures and functions only. Both bind values are LIKE patterns, to which
// btRefreshClick() adds the closing %.
const QString kObjekti = QStringLiteral("select owner,object_type,object_name,timestamp from all_objects\n"
                                        "where owner like :upor  and object_name like :objekt and \n"
                                        " object_type in ('PROCEDURE','FUNCTION')\n"
                                        "order by object_type,object_name");
// ALL_ARGUMENTS can hold many rows for one subprogram; the grouping leaves one for each owner,
// package and name, so overloads share a row. The order by owner and package is needed by
// btRefreshClick(), which starts a new package node whenever the name changes.
const QString kPackages = QStringLiteral("select owner,package_name,object_name from all_arguments\n"
                                         "where package_name is not null and\n"
                                         "          owner like :upor  and object_name like :objekt \n"
                                         "group by owner,package_name,object_name\n"
                                         "order by owner,package_name,object_name");
// The value A for pack switches the package test off; tvSQLClick() passes it for an object outside
// a package. Ordering by position keeps the declared order and puts a function's result, which has
// position 0, before the arguments.
const QString kInOut = QStringLiteral("select argument_name,data_type,default_value,in_out from all_arguments \n"
                                      "where object_name=:objekt and owner=:upor and \n"
                                      "   (:pack='A' or package_name=:pack)\n"
                                      "order by position");
const QString kTables = QStringLiteral("SELECT owner,table_name,tablespace_name FROM  ALL_TABLES\n"
                                       "WHERE OWNER like :upor AND\n"
                                       "              TABLE_NAME like :tabela\n"
                                       " order by owner,table_name");
// Both values have to match exactly. The order by column_id gives the table's own column order,
// which the grid and the generated column list then keep.
const QString kTabCol = QStringLiteral("SELECT *  FROM  ALL_TAB_COLUMNS\n"
                                       "WHERE OWNER=:upor AND\n"
                                       "              TABLE_NAME= :tabela \n"
                                       "order by column_id");

// Limit, in characters, for one line of the generated column list. A single longer item still goes
// out whole, and the closing ,rowid of a live query is added later without being counted.
constexpr int kSelectLineWidth = 90;

// Runs an action whenever its control gets the focus.
class FocusAction : public QObject
{
public:
    // The parent owns the filter object. With the watched control as parent, the two are destroyed
    // together.
    FocusAction(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            m_action();
        // False lets the control go on to handle the event itself, so the focus change takes place
        // as usual after the action.
        return false;
    }

private:
    std::function<void()> m_action;
};

// The names are given without the colon and must match the placeholders in the query's SQL.
void declare(ora::TOracleQuery &q, std::initializer_list<std::pair<const char *, ora::TOracleType>> vars)
{
    for (const auto &[name, type] : vars)
        q.DeclareVariable(QString::fromLatin1(name), type);
}

} // namespace

// ---------------------------------------------------------------------------
// The pages and their commands

void TfmWorkSheet::buildToolPages()
{
    // The dataset and the queries get their text and variables here but no session.
    // setToolSession() supplies that and has to come before any of them is run.
    quHistory = std::make_unique<ora::TOracleDataSet>();
    quHistory->SetSQL(kHistorySelect);
    quHistory->DeclareVariable(QStringLiteral("lastnik"), ora::otString);
    // The grid is for choosing a statement; changes go through quUpdateHist and quDeleteHistory,
    // which also know the slot rules.
    quHistory->SetReadOnly(true);
    // The list holds the addresses of the members, so that each unique_ptr itself is filled and
    // not a copy.
    for (auto *q : {&quUpdateHist, &quDeleteHistory, &quPutInHistory, &quObjekti, &quInOut, &quPackages, &quTables,
                    &quTabCol})
        *q = std::make_unique<ora::TOracleQuery>();
    quUpdateHist->SetSQL(kUpdateHist);
    declare(*quUpdateHist, {{"ukaz", ora::otString}, {"zapst", ora::otInteger}});
    quDeleteHistory->SetSQL(kDeleteHistory);
    declare(*quDeleteHistory, {{"zapUkaz", ora::otInteger}});
    quPutInHistory->SetSQL(kPutInHistory);
    declare(*quPutInHistory, {{"niz", ora::otString}});
    quObjekti->SetSQL(kObjekti);
    declare(*quObjekti, {{"upor", ora::otString}, {"objekt", ora::otString}});
    quPackages->SetSQL(kPackages);
    declare(*quPackages, {{"upor", ora::otString}, {"objekt", ora::otString}});
    quInOut->SetSQL(kInOut);
    declare(*quInOut, {{"objekt", ora::otString}, {"upor", ora::otString}, {"pack", ora::otString}});
    quTables->SetSQL(kTables);
    declare(*quTables, {{"upor", ora::otString}, {"tabela", ora::otString}});
    quTabCol->SetSQL(kTabCol);
    declare(*quTabCol, {{"upor", ora::otString}, {"tabela", ora::otString}});

    // History page.
    tabHist = new QWidget(pcResp);
    tabHist->setObjectName(QStringLiteral("tabHist"));
    auto *hl = new QVBoxLayout(tabHist);
    hl->setContentsMargins(0, 0, 0, 0);
    auto *hbar = new QHBoxLayout;
    edOwner = upperBox(tabHist, "edOwner");
    // The member pointer comes in by reference and is set here; the buttons stand in the bar in
    // the order of the calls.
    auto histButton = [&](QToolButton *&b, const char *name, const char *text) {
        b = new QToolButton(tabHist);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        b->setToolTip(b->text());
        hbar->addWidget(b);
    };
    hbar->addWidget(edOwner);
    histButton(spRefreshHist, "spRefreshHist", "Refresh History");
    histButton(spUpdateHist, "spUpdateHist", "Update Current  History Sentence");
    histButton(spDeleteHist, "spDeleteHist", "Delete Last History Sentence");
    hbar->addStretch();
    hl->addLayout(hbar);
    dbgHist = new QTableView(tabHist);
    dbgHist->setObjectName(QStringLiteral("dbgHist"));
    dbgHist->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgHist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    histModel = new ora::TOracleDataModel(dbgHist);
    dbgHist->setModel(histModel);
    histModel->followView(dbgHist);
    dbgHist->horizontalHeader()->setStretchLastSection(true);
    hl->addWidget(dbgHist);

    // Procedure page.
    tabProcFunc = new QWidget(pcResp);
    tabProcFunc->setObjectName(QStringLiteral("tabProcFunc"));
    auto *pl = new QVBoxLayout(tabProcFunc);
    pl->setContentsMargins(0, 0, 0, 0);
    auto *pbar = new QHBoxLayout;
    edUser = upperBox(tabProcFunc, "edUser");
    edFilter = upperBox(tabProcFunc, "edFilter");
    btRefresh = new QPushButton(QStringLiteral("&Refresh"), tabProcFunc);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btInsert = new QPushButton(QStringLiteral("&Prepare Statement"), tabProcFunc);
    btInsert->setObjectName(QStringLiteral("btInsert"));
    pbar->addWidget(caption(tabProcFunc, "laUser", "User:"));
    pbar->addWidget(edUser);
    pbar->addWidget(caption(tabProcFunc, "laFilter", "Name:"));
    pbar->addWidget(edFilter);
    pbar->addWidget(btRefresh);
    pbar->addWidget(btInsert);
    pl->addLayout(pbar);
    auto *pbody = new QHBoxLayout;
    tvSQL = new QTreeWidget(tabProcFunc);
    tvSQL->setObjectName(QStringLiteral("tvSQL"));
    tvSQL->setHeaderHidden(true);
    // The three roots stay for the life of the tree, as btRefreshClick() replaces only their
    // children. Their texts contain no dot, and by that tvSQLClick() tells them from real objects.
    tnProc = new QTreeWidgetItem(tvSQL, {QStringLiteral("PROCEDURE")});
    tnFunc = new QTreeWidgetItem(tvSQL, {QStringLiteral("FUNCTION")});
    tnPck = new QTreeWidgetItem(tvSQL, {QStringLiteral("PACKAGE")});
    // procedureCallText() reads these columns by number, so a new or moved column has to be
    // changed there and in tvSQLClick() too. Only Value, column 3, can be edited.
    sgParams = new QTableWidget(0, 4, tabProcFunc);
    sgParams->setObjectName(QStringLiteral("sgParams"));
    sgParams->setHorizontalHeaderLabels(
        {QStringLiteral("Parameter"), QStringLiteral("Data_Type"), QStringLiteral("In/Out"), QStringLiteral("Value")});
    // Visibility carries meaning here: procedureCallText() takes a hidden grid as a call without
    // arguments, and tvSQLClick() shows the grid only when it has rows.
    sgParams->hide();
    pbody->addWidget(tvSQL, 1);
    pbody->addWidget(sgParams, 2);
    pl->addLayout(pbody, 1);

    // SELECT-builder page.
    tabTabela = new QWidget(pcResp);
    tabTabela->setObjectName(QStringLiteral("tabTabela"));
    auto *tl = new QVBoxLayout(tabTabela);
    tl->setContentsMargins(0, 0, 0, 0);
    auto *tbar = new QHBoxLayout;
    edUserTabela = upperBox(tabTabela, "edUserTabela");
    edFilterTabela = upperBox(tabTabela, "edFilterTabela");
    cbTabela = new QComboBox(tabTabela);
    cbTabela->setObjectName(QStringLiteral("cbTabela"));
    cbTabela->setMinimumContentsLength(24);
    // The table list is read when the box gets the focus and not while the page is built, so it
    // follows whatever the user and filter boxes hold at that moment.
    cbTabela->installEventFilter(new FocusAction(cbTabela, [this] { fillTables(); }));
    cbLive = new QCheckBox(QStringLiteral("Live query"), tabTabela);
    cbLive->setObjectName(QStringLiteral("cbLive"));
    cbLive->setChecked(true);
    btStavek = new QPushButton(QStringLiteral("Statement"), tabTabela);
    btStavek->setObjectName(QStringLiteral("btStavek"));
    tbar->addWidget(caption(tabTabela, "laUserTabela", "User:"));
    tbar->addWidget(edUserTabela);
    tbar->addWidget(caption(tabTabela, "laFilterTabela", "Filter:"));
    tbar->addWidget(edFilterTabela);
    tbar->addWidget(caption(tabTabela, "laTabela", "Table:"));
    tbar->addWidget(cbTabela);
    tbar->addWidget(cbLive);
    tbar->addWidget(btStavek);
    tl->addLayout(tbar);
    // Column 0 holds the + mark, 1 to 7 the catalog values and 8 the filter, the one cell that can
    // be typed into. cbTabelaChange() fills and selectStatementText() reads them by these numbers,
    // so the order of the headers must not change alone.
    sgColumns = new QTableWidget(0, 9, tabTabela);
    sgColumns->setObjectName(QStringLiteral("sgColumns"));
    sgColumns->setHorizontalHeaderLabels({QStringLiteral("Show"), QStringLiteral("Column name"), QStringLiteral("Type"),
                                          QStringLiteral("Len"), QStringLiteral("Prec"), QStringLiteral("Scale"),
                                          QStringLiteral("Null"), QStringLiteral("Default"), QStringLiteral("Filter")});
    sgColumns->hide();
    tl->addWidget(sgColumns, 1);
    edUserTabela->setText(m_main.currOwner.toUpper());
    edFilterTabela->setText(QStringLiteral("%"));

    for (QWidget *page : {tabHist, tabProcFunc, tabTabela})
        pcResp->addWidget(page);

    // Tool strip and grid page buttons.
    auto *tools = qobject_cast<QVBoxLayout *>(paTools->layout());
    auto stripButton = [&](QToolButton *&b, const char *name, const char *text) {
        b = new QToolButton(paTools);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        b->setToolTip(b->text());
        tools->insertWidget(tools->count() - 1, b);   // above the stretch
    };
    stripButton(btLive, "btLive", "Make Query Live");
    stripButton(spSaveHist, "spSaveHist", "Save command to history");
    spConvertToAscii = new QToolButton(TabRespGrid);
    spConvertToAscii->setObjectName(QStringLiteral("spConvertToAscii"));
    spConvertToAscii->setText(QStringLiteral("Convert select results into string"));
    spConvertToAscii->setToolTip(spConvertToAscii->text());
    qobject_cast<QVBoxLayout *>(TabRespGrid->layout())->insertWidget(0, spConvertToAscii);
    dbgSelect->setToolTip(QStringLiteral("DblClick-Show/Load Blob"));

    // Menus: the builders and text tools before the large-segment item, the
    // History item before Help.
    mmPrepareSelect = new QAction(QStringLiteral("Prepare Select Statement"), this);
    mmFuncProc = new QAction(QStringLiteral("Func/Proc/Package parameters"), this);
    mmCovertDelphiString = new QAction(QStringLiteral("CovertDelphiString"), this);
    mmMakeQueryLive = new QAction(QStringLiteral("Make Query Live"), this);
    // Both insertions need their reference item, mmLargeRBOnline here and mmHelp for the History
    // entry, to be in the menus already.
    mmUtilities->insertActions(mmLargeRBOnline, {mmPrepareSelect, mmFuncProc, mmCovertDelphiString, mmMakeQueryLive});
    mmHistory = new QAction(QStringLiteral("&History "), this);
    menuBar()->insertAction(mmHelp, mmHistory);
    mmPrepareSelect->setObjectName(QStringLiteral("mmPrepareSelect"));
    mmFuncProc->setObjectName(QStringLiteral("mmFuncProc"));
    mmCovertDelphiString->setObjectName(QStringLiteral("mmCovertDelphiString"));
    mmMakeQueryLive->setObjectName(QStringLiteral("mmMakeQueryLive"));
    mmHistory->setObjectName(QStringLiteral("mmHistory"));

    connect(mmHistory, &QAction::triggered, this, &TfmWorkSheet::showHistory);
    connect(spRefreshHist, &QToolButton::clicked, this, &TfmWorkSheet::showHistory);
    connect(spUpdateHist, &QToolButton::clicked, this, &TfmWorkSheet::spUpdateHistClick);
    connect(spDeleteHist, &QToolButton::clicked, this, &TfmWorkSheet::spDeleteHistClick);
    connect(spSaveHist, &QToolButton::clicked, this, &TfmWorkSheet::spSaveHistClick);
    // Moving to another history row replaces the editor's text with that row's full statement; the
    // grid itself shows no more than the first line. The two tests keep the handler away from the
    // field while the dataset is closed or has no rows.
    connect(quHistory.get(), &ora::TOracleDataSet::currentChanged, this, [this] {
        if (quHistory->Active() && !quHistory->IsEmpty())
            setEditorText(quHistory->FieldByName(QStringLiteral("HIST_UKAZ")).AsString());
    });
    connect(mmFuncProc, &QAction::triggered, this, &TfmWorkSheet::showProcFunc);
    connect(btRefresh, &QPushButton::clicked, this, &TfmWorkSheet::btRefreshClick);
    // editingFinished also comes when the box merely loses the focus. Until the page has been
    // filled once, the refresh is left to showProcFunc().
    connect(edUser, &QLineEdit::editingFinished, this, [this] {
        if (!firstTimeFunc)
            btRefreshClick();
    });
    connect(tvSQL, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { tvSQLClick(node); });
    connect(btInsert, &QPushButton::clicked, this, &TfmWorkSheet::btInsertClick);
    connect(mmPrepareSelect, &QAction::triggered, this, &TfmWorkSheet::showTabela);
    // currentIndexChanged is raised by changes made in code as well, which is why fillTables()
    // blocks the box's signals while it refills the list.
    connect(cbTabela, &QComboBox::currentIndexChanged, this, &TfmWorkSheet::cbTabelaChange);
    // A click in the first column turns a blank into + and + into a blank. Each row has an item
    // there, because cbTabelaChange() fills the first cell with a blank when it adds the row.
    connect(sgColumns, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column != 0)
            return;
        QTableWidgetItem *show = sgColumns->item(row, 0);
        show->setText(show->text() == u"+" ? QStringLiteral(" ") : QStringLiteral("+"));
    });
    connect(btStavek, &QPushButton::clicked, this, &TfmWorkSheet::btStavekClick);
    connect(mmCovertDelphiString, &QAction::triggered, this, &TfmWorkSheet::mmCovertDelphiStringClick);
    connect(spConvertToAscii, &QToolButton::clicked, this, &TfmWorkSheet::spConvertToAsciiClick);
    connect(btLive, &QToolButton::clicked, this, &TfmWorkSheet::btLiveClick);
    connect(mmMakeQueryLive, &QAction::triggered, this, &TfmWorkSheet::btLiveClick);
    connect(dbgSelect, &QAbstractItemView::doubleClicked, this, &TfmWorkSheet::dbgSelectDoubleClick);
}

// Has to run after buildToolPages(), whose widgets and actions it renames. The captions were
// created in English, so for English only the two messages are set and the method returns early.
void TfmWorkSheet::setToolTexts()
{
    const bool slo = m_main.slovenian();
    nizErrExp = slo ? QStringLiteral("Najprej zapri trenutno transakcijo!")
                    : QStringLiteral("FIRST CLOSE CURRENT TRANSACTION!");
    nizErrStr = QStringLiteral("String is not DELPHI Query like string");
    if (!slo)
        return;
    mmPrepareSelect->setText(QStringLiteral("Pripravi SQL stavek"));
    mmFuncProc->setText(QStringLiteral("Funkcije/Procedure"));
    mmCovertDelphiString->setText(QStringLiteral("Pretvori Delphi niz"));
    mmMakeQueryLive->setText(QStringLiteral("Naredi \"live\" poizvedbo"));
    mmHistory->setText(QStringLiteral("Zgodovina"));
    spConvertToAscii->setToolTip(QStringLiteral("Pretvori v niz"));
    btLive->setToolTip(QStringLiteral("\"Live\" poizvedba"));
    spSaveHist->setToolTip(QStringLiteral("Shrani poizvedbo"));
    // The captions have no member pointers and are looked up by object name. The names here must
    // equal those passed to caption(), since findChild() gives null for an unknown one.
    tabProcFunc->findChild<QLabel *>(QStringLiteral("laUser"))->setText(QStringLiteral("Upor:"));
    tabProcFunc->findChild<QLabel *>(QStringLiteral("laFilter"))->setText(QStringLiteral("Ime:"));
    btRefresh->setText(QStringLiteral("&Osveži"));
    btInsert->setText(QStringLiteral("&Pripravi stavek"));
    tabTabela->findChild<QLabel *>(QStringLiteral("laUserTabela"))->setText(QStringLiteral("Upor:"));
    tabTabela->findChild<QLabel *>(QStringLiteral("laTabela"))->setText(QStringLiteral("Tabela:"));
    btStavek->setText(QStringLiteral("Stavek"));
    cbLive->setText(QStringLiteral("\"Live\" stavek"));
}

void TfmWorkSheet::setToolSession(ora::TOracleSession *session)
{
    // The open rows belong to the old session, so the dataset is closed before it is given the new
    // one.
    quHistory->Close();
    quHistory->SetSession(session);
    // Plain pointers are listed because a unique_ptr cannot be copied into the list; ownership
    // stays with the members.
    for (auto *q : {quUpdateHist.get(), quDeleteHistory.get(), quPutInHistory.get(), quObjekti.get(), quInOut.get(),
                    quPackages.get(), quTables.get(), quTabCol.get()})
        q->SetSession(session);
}

// ---------------------------------------------------------------------------
// History

void TfmWorkSheet::spSaveHistClick()
{
    // The block in kPutInHistory ends with a commit. Inside an open transaction that would commit
    // the user's pending work along with the history, so the save is refused until the transaction
    // is closed.
    if (currDataBase->InTransaction()) {
        message(nizErrExp);
        return;
    }
    try {
        quPutInHistory->SetVariable(QStringLiteral("niz"), editorText());
        quPutInHistory->Execute();
        currDataBase->Commit();
    } catch (const ora::EOracleError &e) {
        // A failed block can leave the counter row locked by its for update, and the rollback
        // releases it. An error of the rollback itself is swallowed, so the user sees the first
        // error, the one that explains why nothing was saved.
        try {
            currDataBase->Rollback();
        } catch (const ora::EOracleError &) {
        }
        message(e.Message());
    }
}

void TfmWorkSheet::showHistory()
{
    try {
        // The model lets go of the dataset before it is closed and takes it back only when the new
        // rows are open and the two helper fields hidden. If the open fails, the grid stays
        // without a dataset, and the page still appears after the message.
        histModel->SetDataSet(nullptr);
        quHistory->Close();
        quHistory->SetVariable(QStringLiteral("lastnik"), edOwner->text().toUpper());
        quHistory->Open();
        // Hidden fields can still be read by name. The editor takes its text from HIST_UKAZ, and
        // update and delete take the slot from HIST_ZPST.
        for (const char *hidden : {"HIST_UKAZ", "HIST_ZPST"})
            quHistory->FieldByName(QString::fromLatin1(hidden)).SetVisible(false);
        histModel->SetDataSet(quHistory.get());
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
    showPage(tabHist);
}

bool TfmWorkSheet::historyIsOwn()
{
    // The page can list another user's history, while the update and delete statements work on the
    // rows of the session's user. Without this test, slot 7 picked from someone else's list would
    // change slot 7 of one's own.
    if (edOwner->text().toUpper() == currDataBase->LogonUsername().toUpper())
        return true;
    message(m_main.slovenian() ? QStringLiteral("Spreminjate lahko le svojo zgodovino.")
                               : QStringLiteral("Only your own history can be changed."),
            common::mtWarning);
    return false;
}

void TfmWorkSheet::runHistoryChange(ora::TOracleQuery &q)
{
    // Neither the update nor the delete commits, so a success leaves a transaction open and the
    // buttons are switched on for the user to end it. After an error they stay as they were.
    try {
        q.Execute();
        setTransactionButtons(true);
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
}

void TfmWorkSheet::spUpdateHistClick()
{
    // The tests run from left to right, so the warning from historyIsOwn() appears only when there
    // is a row that could be changed.
    if (!quHistory->Active() || quHistory->IsEmpty() || !historyIsOwn())
        return;
    // The slot comes from the current row, the new text from the editor. The list is not read
    // again here; Refresh History does that.
    quUpdateHist->SetVariable(QStringLiteral("zapst"), quHistory->FieldByName(QStringLiteral("HIST_ZPST")).AsInteger());
    quUpdateHist->SetVariable(QStringLiteral("ukaz"), editorText());
    runHistoryChange(*quUpdateHist);
}

void TfmWorkSheet::spDeleteHistClick()
{
    if (!quHistory->Active() || quHistory->IsEmpty() || !historyIsOwn())
        return;
    // The slot number is where the shifting starts. With the counter at 5 and slot 3 chosen, slot
    // 4 moves to 3 and 5 to 4, then slot 5 is emptied and the counter becomes 4.
    quDeleteHistory->SetVariable(QStringLiteral("zapUkaz"),
                                 quHistory->FieldByName(QStringLiteral("HIST_ZPST")).AsInteger());
    runHistoryChange(*quDeleteHistory);
    // The delete moves statements between slots, so the slot numbers on the page no longer hold
    // and the list has to be read again.
    showHistory();
}

// ---------------------------------------------------------------------------
// Procedure-call builder

void TfmWorkSheet::showProcFunc()
{
    // The first visit fills in the current owner and loads the tree; later visits keep what the
    // user typed and found. setText() does not raise editingFinished, so the tree is loaded once
    // here. The flag falls even when the query failed, because btRefreshClick() deals with the
    // error itself.
    if (firstTimeFunc) {
        edUser->setText(m_main.currOwner.toUpper());
        btRefreshClick();
        firstTimeFunc = false;
    }
    btRefresh->setDefault(true);
    showPage(tabProcFunc);
}

void TfmWorkSheet::btRefreshClick()
{
    // takeChildren() only detaches the nodes and leaves them to the caller, who has to delete
    // them. The roots themselves stay in the tree.
    for (QTreeWidgetItem *root : {tnProc, tnFunc, tnPck})
        qDeleteAll(root->takeChildren());
    // The added % makes each box a prefix: HR finds both HR and HRTEST, and a box left blank puts
    // no limit on the search.
    const QString upor = edUser->text() + u'%';
    const QString objekt = edFilter->text() + u'%';
    try {
        quObjekti->SetVariable(QStringLiteral("upor"), upor);
        quObjekti->SetVariable(QStringLiteral("objekt"), objekt);
        for (quObjekti->Execute(); !quObjekti->Eof(); quObjekti->Next()) {
            // kObjekti returns just two object types, so whatever is not a PROCEDURE goes under
            // the functions.
            QTreeWidgetItem *root = quObjekti->FieldAsString(QStringLiteral("OBJECT_TYPE")) == u"PROCEDURE" ? tnProc : tnFunc;
            // The node's text is also its data: tvSQLClick() splits it at the first dot, and
            // procedureCallText() writes it into the call. Naming the root as parent gives the
            // tree ownership of the node.
            new QTreeWidgetItem(root, {quObjekti->FieldAsString(QStringLiteral("OWNER")).toLower() + u'.' +
                                       quObjekti->FieldAsString(QStringLiteral("OBJECT_NAME"))});
        }
        quObjekti->Close();
        quPackages->SetVariable(QStringLiteral("upor"), upor);
        quPackages->SetVariable(QStringLiteral("objekt"), objekt);
        QTreeWidgetItem *package = nullptr;
        QString last;
        for (quPackages->Execute(); !quPackages->Eof(); quPackages->Next()) {
            const QString name = quPackages->FieldAsString(QStringLiteral("OWNER")).toLower() + u'.' +
                                 quPackages->FieldAsString(QStringLiteral("PACKAGE_NAME")).toUpper();
            // The rows arrive sorted by owner and package, so comparing with the previous name is
            // enough. ADD and DROP of hr.PAY followed by CALC of hr.TAX give two package nodes,
            // the first with two children and the second with one.
            if (!package || name != last) {
                package = new QTreeWidgetItem(tnPck, {name});
                last = name;
            }
            new QTreeWidgetItem(package, {quPackages->FieldAsString(QStringLiteral("OBJECT_NAME"))});
        }
        quPackages->Close();
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
}

void TfmWorkSheet::tvSQLClick(QTreeWidgetItem *node)
{
    if (!node)
        return;
    QString owner, object, package = QStringLiteral("A");
    // Depth tells what was clicked: a root has no parent, an object or package has a root as its
    // parent, and only a package's member has a grandparent as well.
    const bool member = node->parent() && node->parent()->parent();
    if (member) {
        object = node->text(0).toUpper();
        // For the member ADD below hr.PAY the parent's text becomes HR.PAY and is split into owner
        // HR and package PAY, with ADD as the object.
        const QString parent = node->parent()->text(0).toUpper();
        const int dot = int(parent.indexOf(u'.'));
        if (dot < 0)
            return;
        owner = parent.left(dot);
        package = parent.mid(dot + 1);
    } else {
        // A root has no dot in its text, so a click on it leaves the grid as it was. Otherwise
        // hr.RAISE gives owner HR and object RAISE, while package keeps the A that turns off the
        // package test in kInOut.
        const QString text = node->text(0).toUpper();
        const int dot = int(text.indexOf(u'.'));
        if (dot < 0)
            return;
        owner = text.left(dot);
        object = text.mid(dot + 1);
    }
    // Emptied before the query, so that an object without arguments, or a query that fails at
    // once, leaves no rows of the previous object behind and the grid is hidden at the end.
    sgParams->setRowCount(0);
    try {
        quInOut->SetVariable(QStringLiteral("objekt"), object);
        quInOut->SetVariable(QStringLiteral("upor"), owner);
        quInOut->SetVariable(QStringLiteral("pack"), package);
        for (quInOut->Execute(); !quInOut->Eof(); quInOut->Next()) {
            const QString name = quInOut->FieldAsString(QStringLiteral("ARGUMENT_NAME"));
            const QString inOut = quInOut->FieldAsString(QStringLiteral("IN_OUT"));
            // A nameless IN row stands for "no arguments"; a nameless OUT row
            // is a function's result.
            if (name.isEmpty() && inOut == u"IN")
                continue;
            const int row = sgParams->rowCount();
            sgParams->setRowCount(row + 1);
            setRow(sgParams, row, {name, quInOut->FieldAsString(QStringLiteral("DATA_TYPE")).toLower(), inOut, QString()},
                   3);
        }
        quInOut->Close();
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
    sgParams->setVisible(sgParams->rowCount() > 0);
}

// Builds an anonymous PL/SQL block from the current tree node and the parameter grid: a comment
// with the name, a DECLARE section if there are OUT parameters, then the call. One pass over the
// rows collects declarations and arguments together, so both keep the order of the grid. With no
// node selected the name stays empty.
QString TfmWorkSheet::procedureCallText() const
{
    const QString nl = m_main.p_newLine;
    const QTreeWidgetItem *node = tvSQL->currentItem();
    QString name;
    if (node) {
        // The same depth test as in tvSQLClick(): a member is written as hr.PAY.ADD, any other
        // node by its own text.
        const bool member = node->parent() && node->parent()->parent();
        name = member ? node->parent()->text(0) + u'.' + node->text(0) : node->text(0);
    }
    // isHidden() reports the grid's own state. isVisible() would also be false whenever the page
    // around it is not on display.
    const bool shown = !sgParams->isHidden();
    bool function = false, toChar = false;
    QString declarations, arguments;
    int items = 0;
    for (int r = 0; r < sgParams->rowCount(); ++r) {
        const QString argument = cell(sgParams, r, 0);
        const QString type = cell(sgParams, r, 1).toUpper();
        const QString inOut = cell(sgParams, r, 2);
        const QString value = cell(sgParams, r, 3);
        // tvSQLClick() has dropped the nameless IN rows, so a row without a name is a function's
        // result. It adds no argument but changes the form of the call below, and a result whose
        // type lacks CHAR in its name will need to_char.
        if (argument.isEmpty()) {
            if (shown) {
                function = true;
                toChar = !type.contains(QStringLiteral("CHAR"));
            }
            continue;
        }
        // True for OUT and for IN/OUT. Both need a variable that the call can write to, where an
        // IN parameter can take a literal.
        const bool out = inOut.contains(QStringLiteral("OUT"));
        if (out) {
            if (declarations.isEmpty())
                declarations = QStringLiteral("DECLARE ") + nl;
            QString declaration;
            // The value typed into the grid becomes the variable's starting value. A NUMBER
            // parameter P_ID with the value 5 is declared as P_ID NUMBER :=5; and a VARCHAR2 gets
            // room for 200 characters.
            if (type == u"VARCHAR2")
                declaration = QStringLiteral("VARCHAR2(200):='") + value + QStringLiteral("' ");
            else if (type == u"CHAR")
                declaration = QStringLiteral("CHAR :='") + value + u'\'';
            else
                declaration = value.isEmpty() ? type + QStringLiteral(" :=0") : type + QStringLiteral(" :=") + value;
            declarations += QStringLiteral("  ") + argument + u' ' + declaration + u';' + nl;
        }
        if (!shown)
            continue;
        QString v;
        // An OUT parameter passes the variable declared above under the same name. For the rest
        // the type decides: text is put in quotes, an empty NUMBER becomes NULL, a DATE goes
        // through to_date and has to be typed as day, month and year with dots, and other values
        // are written as typed.
        if (out)
            v = argument;
        else if (type.contains(QStringLiteral("CHAR")))
            v = u'\'' + value + u'\'';
        else if (type == u"NUMBER" && value.isEmpty())
            v = QStringLiteral("NULL");
        else if (type == u"DATE")
            v = QStringLiteral("to_date('") + value + QStringLiteral("','DD.MM.YYYY')");
        else
            v = value;
        // The separator stands before each argument, so no comma is left over at the end. For A
        // and B the text is a line break, eight blanks and A=> with its value, then a comma,
        // another line break, eight blanks and B=> with its value.
        arguments += (items == 0 ? nl : u',' + nl) + QString(8, u' ') + argument + QStringLiteral("=> ") + v;
        ++items;
    }
    QString text = QStringLiteral("-- ") + name + nl + declarations + QStringLiteral("begin ") + nl + QStringLiteral("  ");
    // PL/SQL does not accept a function call as a statement of its own, so the result is printed
    // instead. A NUMBER function hr.TAX is written as dbms_output.put_line( to_char(hr.TAX(
    // followed by the arguments and the closing brackets.
    if (function) {
        text += QStringLiteral("dbms_output.put_line( ") + (toChar ? QStringLiteral("to_char(") : QString()) + name +
                u'(' + arguments + QStringLiteral("  )") + (toChar ? QStringLiteral(")") : QString()) +
                QStringLiteral(");");
    } else {
        // Without a visible grid the call gets an empty argument list, as in hr.PURGE();
        text += name + (shown ? u'(' + arguments + u')' : QStringLiteral("()")) + u';';
    }
    return text + nl + QStringLiteral("end;");
}

void TfmWorkSheet::btInsertClick()
{
    setEditorText(QString());
    // The replacement expects p_newLine to be a single CR. If it were CR LF, each line would end
    // up with a second LF.
    meWork->insert(procedureCallText().replace(u'\r', QStringLiteral("\r\n")));
}

// ---------------------------------------------------------------------------
// SELECT builder

void TfmWorkSheet::showTabela()
{
    showPage(tabTabela);
}

void TfmWorkSheet::fillTables()
{
    const QString filter = edFilterTabela->text().toUpper();
    // Clearing and refilling the box would otherwise run cbTabelaChange(), and the user's marks
    // and filters would be lost each time the box gets the focus. The blocker lives until the
    // method returns and so covers the setCurrentIndex() at the end as well.
    const QSignalBlocker quiet(cbTabela);
    const QString chosen = cbTabela->currentText();
    cbTabela->clear();
    try {
        // The user box is passed without an added %, so it takes a full owner name or a pattern
        // typed by the user. The table filter does get one and works as a prefix.
        quTables->SetVariable(QStringLiteral("upor"), edUserTabela->text().toUpper());
        quTables->SetVariable(QStringLiteral("tabela"), filter + u'%');
        for (quTables->Execute(); !quTables->Eof(); quTables->Next())
            cbTabela->addItem(quTables->FieldAsString(QStringLiteral("TABLE_NAME")));
        quTables->Close();
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
    // findText() gives -1 when the table chosen before is not in the new list, and the box is then
    // left without a selection.
    cbTabela->setCurrentIndex(cbTabela->findText(chosen));
}

void TfmWorkSheet::cbTabelaChange()
{
    // The marks and filters live in the rows, so those of the previous table go with them.
    sgColumns->setRowCount(0);
    try {
        quTabCol->SetVariable(QStringLiteral("upor"), edUserTabela->text().toUpper());
        quTabCol->SetVariable(QStringLiteral("tabela"), cbTabela->currentText().toUpper());
        for (quTabCol->Execute(); !quTabCol->Eof(); quTabCol->Next()) {
            const int row = sgColumns->rowCount();
            sgColumns->setRowCount(row + 1);
            // The list must follow the header order of sgColumns: the mark, the seven catalog
            // fields, then an empty filter. That puts the filter at index 8, the index given to
            // setRow() as the editable one.
            QStringList cells{QStringLiteral(" ")};
            for (const char *f : {"COLUMN_NAME", "DATA_TYPE", "DATA_LENGTH", "DATA_PRECISION", "DATA_SCALE", "NULLABLE",
                                  "DATA_DEFAULT"})
                cells << quTabCol->FieldAsString(QString::fromLatin1(f));
            cells << QString();
            setRow(sgColumns, row, cells, 8);
        }
        quTabCol->Close();
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
    sgColumns->setVisible(sgColumns->rowCount() > 0);
}

// Puts the SELECT together from the builder page: the marked columns, the FROM line, then the
// conditions. The conditions come from a second pass over the grid that ignores the marks, so a
// filter also counts for a column that is not shown. The text is only returned, not executed.
QString TfmWorkSheet::selectStatementText() const
{
    const bool live = cbLive->isChecked();
    QStringList lines{QStringLiteral("select ")};
    QStringList columnLines;
    QString line;
    bool first = true;
    for (int r = 0; r < sgColumns->rowCount(); ++r) {
        if (cell(sgColumns, r, 0) != u"+")
            continue;
        QString column = cell(sgColumns, r, 1);
        while (column.endsWith(u' '))
            column.chop(1);
        // The comma goes before each item except the first, so a line can be broken ahead of any
        // item without a comma to put right. In a live query, NAME as the second marked column
        // becomes ,xxx.name.
        const QString item = (first ? QString() : QStringLiteral(",")) + (live ? QStringLiteral("xxx.") : QString()) +
                             column.toLower();
        first = false;
        // The line is closed before an item that would make it too long: with 84 characters
        // collected, an item of 6 still fits, while one of 7 starts a new line. The test for an
        // empty line keeps an overlong first item from producing a blank line.
        if (!line.isEmpty() && line.size() + item.size() > kSelectLineWidth) {
            columnLines << line;
            line.clear();
        }
        line += item;
    }
    // Every marked column gets a line, however many lines that takes.
    if (!line.isEmpty())
        columnLines << line;
    // With nothing marked, all columns are selected. Oracle does not accept a bare * next to
    // another item in the list, so the live form, which adds the rowid, writes the star with the
    // alias.
    if (columnLines.isEmpty())
        columnLines << (live ? QStringLiteral("xxx.*,rowid") : QStringLiteral("*"));
    else if (live)
        columnLines.last() += QStringLiteral(",rowid");
    lines << columnLines;
    // The alias after the table name and the xxx. prefix of the columns depend on the same flag
    // and have to stay together, or the prefix would refer to nothing.
    lines << QStringLiteral(" from ") + edUserTabela->text() + u'.' + cbTabela->currentText() +
                 (live ? QStringLiteral(" xxx") : QString());

    QStringList conditions;
    for (int r = 0; r < sgColumns->rowCount(); ++r) {
        const QString filter = cell(sgColumns, r, 8);
        if (filter.isEmpty())
            continue;
        const QString column = cell(sgColumns, r, 1);
        const QString type = cell(sgColumns, r, 2).toUpper();
        // A filter that brings its own comparison sign is used as typed: >5 on the number column
        // SAL gives SAL>5. Without a sign, a % in the filter chooses like, and anything else is
        // compared for equality.
        const bool ownOperator = filter.contains(u'>') || filter.contains(u'<') || filter.contains(u'=');
        const QString op = ownOperator ? QString()
                           : filter.contains(u'%') ? QStringLiteral(" like ")
                                                   : QStringLiteral("=");
        // Used for text and date columns when the filter has no comparison sign: on NAME, A% gives
        // NAME like 'A%' and SMITH gives NAME='SMITH'.
        const QString quoted = u'\'' + filter + u'\'';
        if (type.contains(QStringLiteral("CHAR")))
            conditions << (ownOperator ? column + filter : column + op + quoted);
        else if (type == u"DATE") {
            // Turning the column into text drops its time of day, so a plain date in the filter
            // finds the rows of that whole day.
            const QString expr = QStringLiteral("to_char(") + column + QStringLiteral(",'DD.MM.YYYY')");
            conditions << (ownOperator ? expr + filter : expr + op + quoted);
        } else
            conditions << column + op + filter;
    }
    if (!conditions.isEmpty())
        lines << QStringLiteral("where ") + conditions.join(QStringLiteral(" and "));
    return lines.join(QStringLiteral("\r\n"));
}

void TfmWorkSheet::btStavekClick()
{
    setEditorText(selectStatementText());
}

// ---------------------------------------------------------------------------
// Text tools

bool TfmWorkSheet::covertDelphiString(const QString &text, QString *result)
{
    // Turns a quoted string with line-end codes into plain lines. In 'select 1'#$D#$A'from dual'
    // the first code stands at position 10, so the 8 characters from position 1 give select 1. The
    // rest, 'from dual', only loses its quotes after the loop.
    static const QString crlf = QStringLiteral("#$D#$A");
    static const QString lf = QStringLiteral("#$A");
    // At least one CR LF code is required; a text with nothing but LF codes is refused too.
    // *result is left untouched in that case.
    if (!text.contains(crlf))
        return false;
    QStringList lines;
    QString rest = text;
    for (;;) {
        const int a = int(rest.indexOf(crlf));
        const int b = int(rest.indexOf(lf));
        int at, length;
        // The LF code is also the tail of the CR LF code, three characters in. At a CR LF code a
        // is therefore smaller than b, and taking the earlier hit removes the code as a whole,
        // with no #$D left in the text.
        if (a >= 0 && (b < 0 || a <= b)) {
            at = a;
            length = int(crlf.size());
        } else if (b >= 0) {
            at = b;
            length = int(lf.size());
        } else {
            break;
        }
        // Without the opening quote and the closing one before the code.
        lines << rest.mid(1, std::max(at - 2, 0));
        // Cuts off the text up to the end of the code. When codes follow each other, the next one
        // is now at position 0, and the max() above turns it into an empty line instead of asking
        // for a negative length.
        rest = rest.mid(at + length);
    }
    // Blanks after the closing quote have to go first, because the next step takes the last
    // character to be that quote.
    while (!rest.isEmpty() && rest.back().isSpace())
        rest.chop(1);
    if (rest.startsWith(u'\''))
        rest = rest.mid(1, std::max(int(rest.size()) - 2, 0));
    // A text that ends with a code leaves an empty rest, which is still added, so the joined
    // result ends with a line break.
    lines << rest;
    *result = lines.join(QStringLiteral("\r\n"));
    return true;
}

void TfmWorkSheet::mmCovertDelphiStringClick()
{
    QString sql;
    // The text is replaced only after a successful conversion; a refused one stays in the editor
    // as it was.
    if (!covertDelphiString(editorText(), &sql)) {
        message(nizErrStr, common::mtWarning);
        return;
    }
    setEditorText(sql);
}

void TfmWorkSheet::spConvertToAsciiClick()
{
    // A worksheet thread may be working with quDynWork, so the rows are not walked while m_thread
    // is set. A closed dataset has nothing to convert.
    if (m_thread || !quDynWork->Active())
        return;
    const QString separator = TMainContext::pretvoriDescriptor(m_main.currDescriptor);
    // Field numbers in the order of the grid's columns, so the text follows what the user sees. A
    // column that belongs to no field gives a negative number and is left out.
    QList<int> fields;
    for (int c = 0; c < dataModel->columnCount(); ++c)
        if (const int f = dataModel->fieldOfColumn(c); f >= 0)
            fields << f;
    QString title;
    for (int f : std::as_const(fields))
        title += quDynWork->Fields(f).DisplayLabel() + QStringLiteral("   ");
    QStringList lines{QStringLiteral(">>>"), title, QString(80, u'-')};
    try {
        // The walk moves the dataset's current row, so the position is kept and restored, and the
        // controls are held off meanwhile to stop the grid from following each step. CurrentRow()
        // counts from 0 and SetRecNo() from 1, hence the + 1 below.
        const int current = quDynWork->CurrentRow();
        quDynWork->DisableControls();
        QString row;
        for (quDynWork->First(); !quDynWork->Eof(); quDynWork->Next()) {
            row.clear();
            for (int i = 0; i < fields.size(); ++i) {
                if (i > 0)
                    row += separator;
                row += quDynWork->Fields(fields[i]).AsString();
            }
            lines << row;
        }
        quDynWork->SetRecNo(current + 1);
        quDynWork->EnableControls();
    } catch (const ora::EOracleError &e) {
        // The controls have to come back on after a failure too, or the grid would no longer
        // follow the dataset. The rows read before the error are kept and written to the pane
        // below.
        quDynWork->EnableControls();
        message(e.Message());
    }
    addLines(meRespSQL, lines);
    showPage(TabRespSQL);
}

void TfmWorkSheet::btLiveClick()
{
    setEditorText(TMainContext::postaviLiveQuery(editorText()));
}

void TfmWorkSheet::addLines(QPlainTextEdit *pane, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    // One insertion: a long result is written at once, not line by line.
    const int count = pane->property("tavoLines").toInt();
    // The tavoLines property holds the number of lines, because the text alone cannot tell an
    // empty pane from one with a single empty line. Only at a count of 0 is the leading line break
    // left out, so code that writes to the pane must keep the count right. A cursor of its own
    // leaves the user's selection alone.
    QTextCursor c(pane->document());
    c.movePosition(QTextCursor::End);
    c.insertText((count == 0 ? QString() : QStringLiteral("\n")) + lines.join(u'\n'));
    pane->setProperty("tavoLines", count + int(lines.size()));
}

// ---------------------------------------------------------------------------
// Blob viewer

void TfmWorkSheet::dbgSelectDoubleClick(const QModelIndex &index)
{
    // Stays away from the dataset while m_thread is set, as in spConvertToAsciiClick(), and
    // ignores a double click that hit no cell.
    if (m_thread || !index.isValid() || !quDynWork->Active())
        return;
    const int field = dataModel->fieldOfColumn(index.column());
    // Columns that the viewer does not handle end here, so a double click on them does nothing.
    if (!TfmGetPict::shows(*quDynWork, field))
        return;
    // The viewer is handed the dataset and a field name but no row, so the clicked row has to be
    // the current one first. Grid rows count from 0 and record numbers from 1: row 4 of the grid
    // is record 5.
    if (quDynWork->CurrentRow() != index.row())
        quDynWork->SetRecNo(index.row() + 1);
    // The form lives on the stack and is destroyed when this method returns, so nothing may keep a
    // pointer to it.
    TfmGetPict form(*quDynWork, quDynWork->Fields(field).FieldName(), m_main.slovenian(), this);
    common::showModal(form);
}

} // namespace tavo::workbench
