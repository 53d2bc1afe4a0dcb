/*
 * Shows up to three linked Oracle queries in one window, a master and its details, each in its own
 * grid. selectLevel puts a level's stored entry from aQuerry on the query page. BtKoloneClick and
 * masterChosen help build the text, and btMastExecuteClick opens it in the level's dataset in quD
 * and stores it back in aQuerry. Level 1 may hold variables whose values come from the edit boxes
 * at the bottom, while a detail gets its variables from its master's primary key. Levels therefore
 * have to be opened from 1 upwards, as setUpLevels does for a loaded set. Every dataset uses the
 * session of the main context, so commit and rollback work on that whole session.
 */
#include "workbench/schema/mastdeta.h"

#include "common/dialoghooks.h"
#include "common/imessagedlg.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace tavo::workbench {

namespace {

void message(const QString &text, common::TMsgDlgType type = common::mtError)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

// Runs an action whenever its control gets or loses the focus.
class FocusWatch : public QObject
{
public:
    // Either callback may be empty. The caller still has to install the filter on the control;
    // passing the control as parent makes the filter die with it.
    FocusWatch(QObject *parent, std::function<void()> in, std::function<void()> out)
        : QObject(parent), m_in(std::move(in)), m_out(std::move(out))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && m_in)
            m_in();
        if (event->type() == QEvent::FocusOut && m_out)
            m_out();
        // The event is passed on, so the control still does its own focus handling.
        return false;
    }

private:
    std::function<void()> m_in, m_out;
};

// Grows with every window opened and never goes back, so object names stay distinct while several
// browsers are open.
int browserCounter = 0;
// Characters that end a variable name in parseVariables, which tests the line feed separately.
const QString kVariableEnd = QStringLiteral("\r +-><=)%$#");

} // namespace

// ---------------------------------------------------------------------------
// Query sets and variables

std::array<TfmMasterDetail::TQuerry, TfmMasterDetail::kLevels> TfmMasterDetail::readSet(const QByteArray &bytes)
{
    // A level is stored as an owner line, a master line, a table line, the query's lines and a
    // line holding just "#". For example "SCOTT", "", "DEPT", "SELECT", "*", "FROM SCOTT.DEPT",
    // "#" gives owner SCOTT, no master, table DEPT and the query "SELECT\r\n*\r\nFROM
    // SCOTT.DEPT\r\n".
    QString text = platform::fromAnsi(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    // The break after the last line yields one empty piece; left in, it would be read as the owner
    // line of a further level.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    std::array<TQuerry, kLevels> set;
    int at = 0;
    for (TQuerry &q : set) {
        // A file with fewer levels leaves the remaining entries empty, and setUpLevels skips
        // those.
        if (at >= lines.size())
            break;
        // value() returns an empty string past the end, so a file cut short within these three
        // lines gives empty fields instead of an index error.
        q.owner = lines.value(at++);
        q.master = lines.value(at++);
        q.table = lines.value(at++);
        // Every line gets a break, the last one too, so a query read from a file ends in "\r\n";
        // setUpLevels trims it before use.
        while (at < lines.size() && lines[at] != u"#")
            q.query += lines[at++] + QStringLiteral("\r\n");
        // If the closing mark is missing, the index ends up past the list, which the check at the
        // top of the loop covers.
        ++at;   // the "#" line
    }
    return set;
}

QByteArray TfmMasterDetail::writeSet(const std::array<TQuerry, kLevels> &set)
{
    QString out;
    for (const TQuerry &q : set) {
        out += q.owner + QStringLiteral("\r\n") + q.master + QStringLiteral("\r\n") + q.table + QStringLiteral("\r\n");
        // Breaks are first brought to "\n", so text that already has "\r\n" does not get its
        // carriage returns doubled.
        QString query = q.query;
        query.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Splitting an empty text still gives one piece. Without this test an empty query would be
        // written as a blank line and come back as "\r\n", which setUpLevels would take for a real
        // query.
        if (!query.isEmpty())
            out += query.split(u'\n').join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        out += QStringLiteral("#\r\n");
    }
    return platform::toAnsi(out);
}

bool TfmMasterDetail::parseVariables(const QString &text, QStringList *names, bool *badLetter)
{
    names->clear();
    *badLetter = false;
    const QString t = text + u' ';
    int i = 0;
    while ((i = int(t.indexOf(u':', i))) >= 0) {
        const QChar kind = i + 1 < t.size() ? t[i + 1].toUpper() : QChar();
        if (kind != u'I' && kind != u'S') {
            *badLetter = true;
            return false;
        }
        int end = i + 1;
        while (end < t.size() && !kVariableEnd.contains(t[end]) && t[end] != u'\n')
            ++end;
        const QString name = t.mid(i + 1, end - i - 1).toUpper();
        // The search goes on behind the name, so no part of it is scanned twice.
        i = end;
        // A variable used twice shares one edit box. Names are compared after upper-casing, so
        // :sName and :SNAME are the same, and a repeat does not count towards the limit.
        if (names->contains(name))
            continue;
        // Three edit pairs hold the values: a fourth variable could not be given one.
        if (names->size() == kMaxVariables)
            return false;
        *names << name;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Creation

TfmMasterDetail::TfmMasterDetail(TMainContext &main, QWidget *parent) : QMainWindow(parent), m_main(main)
{
    // The window deletes itself when closed, so a pointer returned by open() must not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    const bool slo = m_main.slovenian();
    setWindowTitle(slo ? QStringLiteral("Pregledovanje (\"master-detail\")") : QStringLiteral("Browse (Master-Detail)"));
    nizErrVar = slo ? QStringLiteral("Prva črka spremenljivke je I(število),S(niz)!")
                    : QStringLiteral("VARIABLE MUST BEGIN WITH I(integer),S(string)!");
    nizTooManyVar = slo ? QStringLiteral("Poizvedba ima lahko največ tri spremenljivke!")
                        : QStringLiteral("A master query takes at most three variables!");
    // The datasets must exist before the grids are built below, because each model is bound to its
    // dataset there.
    for (auto &q : quD) {
        q = std::make_unique<ora::TOracleDataSet>();
        q->SetSession(&m_main.osOracle);
    }

    QToolBar *bar = addToolBar(QStringLiteral("tbMasterDetail"));
    bar->setMovable(false);
    // The button text stays English in both languages; just the tooltip changes.
    auto action = [&](QAction *&a, const char *name, const char *text, const char *sloHint) {
        a = bar->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(slo ? QString::fromUtf8(sloHint) : QString::fromUtf8(text));
    };
    action(tbLoad, "tbLoad", "Load ", "Naloži");
    action(tbSave, "tbSave", "Save", "Shrani");
    action(tbClear, "tbClear", "Clear all", "Počisti");
    action(tbGrid, "tbGrid", "Grid", "Pregled");
    action(tbD1, "tbD1", "Master", "Glavna poizvedba");
    action(tbD2, "tbD2", "Detail I.", "Poizvedba 1");
    action(tbD3, "tbD3", "Detail II", "Poizvedba 2");
    action(tbExit, "tbExit", "Exit", "Izhod");

    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    pages = new QStackedWidget(central);
    tsEmpty = new QWidget(pages);
    tsQuery = new QWidget(pages);
    tsQuery->setObjectName(QStringLiteral("tsQuery"));
    auto *ql = new QVBoxLayout(tsQuery);
    auto *row = new QHBoxLayout;
    cbUser = new QComboBox(tsQuery);
    cbUser->setObjectName(QStringLiteral("cbUser"));
    cbUser->setEditable(true);
    cbTabela = new QComboBox(tsQuery);
    cbTabela->setObjectName(QStringLiteral("cbTabela"));
    cbTabela->setEditable(true);
    cbMaster = new QComboBox(tsQuery);
    cbMaster->setObjectName(QStringLiteral("cbMaster"));
    laMaster = new QLabel(slo ? QStringLiteral("Oče:") : QStringLiteral("Master:"), tsQuery);
    BtKolone = new QToolButton(tsQuery);
    BtKolone->setObjectName(QStringLiteral("BtKolone"));
    BtKolone->setText(QStringLiteral("."));
    BtKolone->setToolTip(slo ? QStringLiteral("Izvedi") : QStringLiteral("Execute"));
    row->addWidget(new QLabel(slo ? QStringLiteral("Upor.:") : QStringLiteral("Owner:"), tsQuery));
    row->addWidget(cbUser, 1);
    row->addWidget(laMaster);
    row->addWidget(cbMaster, 1);
    row->addWidget(new QLabel(slo ? QStringLiteral("Tabela") : QStringLiteral("Table:"), tsQuery));
    row->addWidget(cbTabela, 1);
    row->addWidget(BtKolone);
    ql->addLayout(row);
    auto *body = new QHBoxLayout;
    meMastQuery = new QPlainTextEdit(tsQuery);
    meMastQuery->setObjectName(QStringLiteral("meMastQuery"));
    sgMastCol = new QTableWidget(0, 2, tsQuery);
    sgMastCol->setObjectName(QStringLiteral("sgMastCol"));
    sgMastCol->setEditTriggers(QAbstractItemView::NoEditTriggers);
    body->addWidget(meMastQuery, 2);
    body->addWidget(sgMastCol, 1);
    ql->addLayout(body, 1);
    auto *buttons = new QHBoxLayout;
    spLive = new QToolButton(tsQuery);
    spLive->setObjectName(QStringLiteral("spLive"));
    spLive->setText(QStringLiteral("Live"));
    spLive->setToolTip(QStringLiteral("\"Live\" query"));
    btMastExecute = new QPushButton(slo ? QStringLiteral("&Izvedi") : QStringLiteral("&Execute"), tsQuery);
    btMastExecute->setObjectName(QStringLiteral("btMastExecute"));
    tbCloseQuery = new QPushButton(slo ? QStringLiteral("&Zapri") : QStringLiteral("&Close"), tsQuery);
    tbCloseQuery->setObjectName(QStringLiteral("tbCloseQuery"));
    buttons->addWidget(spLive);
    buttons->addStretch();
    buttons->addWidget(btMastExecute);
    buttons->addWidget(tbCloseQuery);
    ql->addLayout(buttons);

    tsGrid = new QWidget(pages);
    tsGrid->setObjectName(QStringLiteral("tsGrid"));
    auto *gl = new QVBoxLayout(tsGrid);
    for (int i = 0; i < kLevels; ++i) {
        dbgD[i] = new QTableView(tsGrid);
        dbgD[i]->setObjectName(QStringLiteral("dbgD") + QString::number(i + 1));
        dbgD[i]->setSelectionMode(QAbstractItemView::SingleSelection);
        models[i] = new ora::TOracleDataModel(dbgD[i]);
        dbgD[i]->setModel(models[i]);
        models[i]->followView(dbgD[i]);
        models[i]->SetDataSet(quD[i].get());
        gl->addWidget(dbgD[i], 1);
        // The first edit or insert in any grid switches on Commit and Rollback.
        connect(quD[i].get(), &ora::TOracleDataSet::stateChanged, this, [this](ora::TDataSetState s) {
            if (s == ora::dsEdit || s == ora::dsInsert)
                editStarted();
        });
    }
    pages->addWidget(tsEmpty);
    pages->addWidget(tsQuery);
    pages->addWidget(tsGrid);
    outer->addWidget(pages, 1);

    paBottom = new QWidget(central);
    paBottom->setObjectName(QStringLiteral("paBottom"));
    auto *bl = new QHBoxLayout(paBottom);
    for (int i = 0; i < kMaxVariables; ++i) {
        laGet[i] = new QLabel(paBottom);
        laGet[i]->setObjectName(QStringLiteral("laGet") + QString::number(i + 1));
        edGet[i] = new QLineEdit(paBottom);
        edGet[i]->setObjectName(QStringLiteral("edGet") + QString::number(i + 1));
        bl->addWidget(laGet[i]);
        bl->addWidget(edGet[i]);
    }
    btRefresh = new QPushButton(QStringLiteral("Refresh"), paBottom);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    bl->addWidget(btRefresh);
    outer->addWidget(paBottom);
    auto *commitRow = new QHBoxLayout;
    spCommit = new QPushButton(m_main.nizCommit.isEmpty() ? QStringLiteral("Commit") : m_main.nizCommit, central);
    spCommit->setObjectName(QStringLiteral("spCommit"));
    spRollback =
        new QPushButton(m_main.nizRollback.isEmpty() ? QStringLiteral("Rollback") : m_main.nizRollback, central);
    spRollback->setObjectName(QStringLiteral("spRollback"));
    spCommit->setToolTip(slo ? QStringLiteral("Potrdi") : QStringLiteral("Commit"));
    spRollback->setToolTip(slo ? QStringLiteral("Prekliči") : QStringLiteral("Rollback"));
    btRefresh->setToolTip(slo ? QStringLiteral("Osveži") : QStringLiteral("Refresh"));
    commitRow->addStretch();
    commitRow->addWidget(spCommit);
    commitRow->addWidget(spRollback);
    outer->addLayout(commitRow);
    setCentralWidget(central);
    resize(820, 620);

    connect(tbLoad, &QAction::triggered, this, &TfmMasterDetail::tbLoadClick);
    connect(tbSave, &QAction::triggered, this, &TfmMasterDetail::tbSaveClick);
    connect(tbClear, &QAction::triggered, this, &TfmMasterDetail::tbClearClick);
    connect(tbGrid, &QAction::triggered, this, [this] { pages->setCurrentWidget(tsGrid); });
    connect(tbD1, &QAction::triggered, this, [this] { selectLevel(1); });
    // A detail page opens only while the level before it is active, since a detail takes its key
    // values from an open master.
    connect(tbD2, &QAction::triggered, this, [this] {
        if (quD[0]->Active())
            selectLevel(2);
    });
    connect(tbD3, &QAction::triggered, this, [this] {
        if (quD[1]->Active())
            selectLevel(3);
    });
    connect(tbExit, &QAction::triggered, this, &QWidget::close);
    // Entering the table box lists the owner's tables for level 1 only; for a detail, masterChosen
    // has already filled the list with matching tables, and that must not be overwritten. The box
    // owns the filter.
    cbTabela->installEventFilter(new FocusWatch(
        cbTabela,
        [this] {
            if (currAction == 1)
                fillTables();
        },
        [this] {
            // The enabled state of BtKolone doubles as a "table name changed" flag:
            // currentTextChanged sets it and BtKoloneClick clears it. Leaving the box without a
            // change therefore keeps a query edited by hand.
            if (BtKolone->isEnabled())
                BtKoloneClick();
        }));
    connect(cbTabela, &QComboBox::currentTextChanged, this, [this] { BtKolone->setEnabled(true); });
    connect(BtKolone, &QToolButton::clicked, this, &TfmMasterDetail::BtKoloneClick);
    connect(sgMastCol, &QTableWidget::cellClicked, this, [this](int r, int) { sgMastColClick(r); });
    // activated comes from a user's choice, not from setCurrentText, so setUpLevels has to call
    // masterChosen itself.
    connect(cbMaster, &QComboBox::activated, this, &TfmMasterDetail::masterChosen);
    connect(btMastExecute, &QPushButton::clicked, this, &TfmMasterDetail::btMastExecuteClick);
    connect(btRefresh, &QPushButton::clicked, this, &TfmMasterDetail::btRefreshClick);
    connect(spLive, &QToolButton::clicked, this, &TfmMasterDetail::spLiveClick);
    connect(tbCloseQuery, &QPushButton::clicked, this, &TfmMasterDetail::tbCloseQueryClick);
    connect(spCommit, &QPushButton::clicked, this, &TfmMasterDetail::spCommitClick);
    connect(spRollback, &QPushButton::clicked, this, &TfmMasterDetail::spRollbackClick);

    // Creation.
    spCommit->setEnabled(false);
    spRollback->setEnabled(false);
    // If the user list cannot be read the window still works, because the owner box is editable.
    try {
        ora::TOracleQuery users;
        users.SetSession(&m_main.osOracle);
        users.SetSQL(QStringLiteral("select USERNAME from ALL_USERS order by USERNAME"));
        for (users.Execute(); !users.Eof(); users.Next())
            cbUser->addItem(users.FieldAsString(0));
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
    // Sets currAction and the default owner. It also switches to the query page, so the empty page
    // has to be chosen after it.
    selectLevel(1);
    pages->setCurrentWidget(tsEmpty);
    paBottom->hide();
    updateGrids();
    // Folder and name are joined with nothing between them, so the folder has to carry its own
    // trailing separator.
    if (!m_main.CurrentMDQInitDir.isEmpty() && !m_main.CurrentMDQLast.isEmpty())
        loadSet(m_main.CurrentMDQInitDir + m_main.CurrentMDQLast);
}

TfmMasterDetail::~TfmMasterDetail()
{
    // The models are children of the grids and are destroyed by the base class, after the datasets
    // in quD are gone. Detaching them here keeps them from holding pointers to deleted datasets.
    for (ora::TOracleDataModel *m : models)
        m->SetDataSet(nullptr);
    // Details first: they follow their masters.
    for (int i = kLevels - 1; i >= 0; --i)
        quD[i]->SetMaster(nullptr);
}

TfmMasterDetail *TfmMasterDetail::open(TMainContext &main)
{
    // The caller does not own the window. Object names run fmMasterDetail_1, fmMasterDetail_2 and
    // so on.
    auto *f = new TfmMasterDetail(main);
    f->setObjectName(QStringLiteral("fmMasterDetail_") + QString::number(++browserCounter));
    f->show();
    return f;
}

// ---------------------------------------------------------------------------
// Editing a level

void TfmMasterDetail::selectLevel(int level)
{
    // Takes a level from 1 to 3 and refills the page from its stored entry. Text typed for the
    // previous level but not executed is lost, as only btMastExecuteClick stores it.
    currAction = level;
    currWherePogoj.clear();
    pages->setCurrentWidget(tsQuery);
    laMaster->setVisible(level > 1);
    cbMaster->setVisible(level > 1);
    {
        const QSignalBlocker quiet(cbMaster);
        cbMaster->clear();
        // Only the tables of earlier levels can be masters. Entry 0 is level 1 and entry 1 is
        // level 2, an order masterChosen relies on when it picks the dataset by index.
        for (int i = 0; i < level - 1; ++i)
            cbMaster->addItem(aQuerry[i].table);
    }
    const TQuerry &q = aQuerry[level - 1];
    cbUser->setCurrentText(q.owner.isEmpty() ? m_main.connUser.toUpper() : q.owner);
    // The box is not editable, so this selects a matching entry and changes nothing when the
    // stored name is not in the list.
    cbMaster->setCurrentText(q.master);
    {
        // With signals on, setting the name would enable BtKolone, and leaving the box would then
        // replace the stored query with a generated one.
        const QSignalBlocker quiet(cbTabela);
        cbTabela->setCurrentText(q.table);
    }
    meMastQuery->setPlainText(QString(q.query).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    sgMastCol->setVisible(!meMastQuery->toPlainText().isEmpty());
    sgMastCol->setRowCount(0);
    // fillColumns reads the owner and table boxes, so both must be set before this call.
    if (!q.table.isEmpty())
        fillColumns();
}

void TfmMasterDetail::fillTables()
{
    // Refilling the list is not a change of table, so the signal that enables BtKolone is held
    // back. The typed name is put back at the end because clear() drops it.
    const QSignalBlocker quiet(cbTabela);
    const QString current = cbTabela->currentText();
    cbTabela->clear();
    try {
        ora::TOracleQuery q;
        q.SetSession(&m_main.osOracle);
        q.SetSQL(QStringLiteral("select table_name from all_tables where owner = :upor order by table_name"));
        q.DeclareVariable(QStringLiteral("upor"), ora::otString);
        // The owner is compared exactly as typed. Oracle keeps unquoted names in upper case, so a
        // lower-case entry normally finds no tables.
        q.SetVariable(QStringLiteral("upor"), cbUser->currentText());
        for (q.Execute(); !q.Eof(); q.Next())
            cbTabela->addItem(q.FieldAsString(0));
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
    cbTabela->setCurrentText(current);
}

void TfmMasterDetail::fillColumns()
{
    // Starts with 100 rows, grows one by one beyond that and is cut to the real count at the end.
    // After an error the columns read so far stay visible.
    sgMastCol->setRowCount(100);
    int rows = 0;
    try {
        ora::TOracleQuery q;
        q.SetSession(&m_main.osOracle);
        q.SetSQL(QStringLiteral("select * from ALL_TAB_COLUMNS where OWNER = :upor and TABLE_NAME = :tabela "
                                "order by column_id"));
        q.DeclareVariable(QStringLiteral("upor"), ora::otString);
        q.DeclareVariable(QStringLiteral("tabela"), ora::otString);
        q.SetVariable(QStringLiteral("upor"), cbUser->currentText());
        q.SetVariable(QStringLiteral("tabela"), cbTabela->currentText());
        for (q.Execute(); !q.Eof(); q.Next()) {
            if (rows >= sgMastCol->rowCount())
                sgMastCol->setRowCount(rows + 1);
            sgMastCol->setItem(rows, 0, new QTableWidgetItem(q.FieldAsString(QStringLiteral("COLUMN_NAME"))));
            sgMastCol->setItem(rows, 1, new QTableWidgetItem(q.FieldAsString(QStringLiteral("DATA_TYPE"))));
            ++rows;
        }
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
    sgMastCol->setRowCount(rows);
}

void TfmMasterDetail::BtKoloneClick()
{
    // The line layout matters: the column list stands alone on the second line, where
    // sgMastColClick replaces it without touching the rest.
    QStringList lines{QStringLiteral("SELECT"), QStringLiteral("*"),
                      QStringLiteral("FROM ") + cbUser->currentText() + u'.' + cbTabela->currentText()};
    // For a detail this is the key condition from masterChosen; without it the generated query
    // would not be tied to the master row.
    if (!currWherePogoj.isEmpty())
        lines << currWherePogoj;
    meMastQuery->setPlainText(lines.join(u'\n'));
    currMastCol = QStringLiteral("*");
    fillColumns();
    sgMastCol->show();
    // Marks the query as matching the table, so the next loss of focus does not generate it again.
    BtKolone->setEnabled(false);
}

void TfmMasterDetail::sgMastColClick(int row)
{
    QStringList lines = meMastQuery->toPlainText().split(u'\n');
    // Needs the layout made by BtKoloneClick; a query on a single line has no separate column list
    // and is left alone.
    if (lines.size() < 2 || !sgMastCol->item(row, 0))
        return;
    currMastCol = lines[1];
    const QString column = sgMastCol->item(row, 0)->text();
    const int at = int(currMastCol.indexOf(column));
    // A click adds a column or takes it out again. In "ID,NAME" a click on NAME finds it at 3 and
    // removes five characters from 2, leaving "ID"; a click on ID finds it at 0 and removes three,
    // leaving "NAME". Adding to "*" replaces the star.
    if (currMastCol == u"*")
        currMastCol = column;
    else if (at < 0)
        currMastCol += u',' + column;
    else if (at == 0)
        currMastCol.remove(0, column.size() + 1);
    else
        currMastCol.remove(at - 1, column.size() + 1);
    // Taking out the last column would leave an invalid SELECT, so the star comes back.
    if (currMastCol.isEmpty())
        currMastCol = QStringLiteral("*");
    lines[1] = currMastCol;
    meMastQuery->setPlainText(lines.join(u'\n'));
}

void TfmMasterDetail::masterChosen()
{
    if (currAction < 2)
        return;
    // Makes the current level a detail of the chosen table. Each primary key column of the master
    // becomes a variable of the same name and one condition: a key of ORDER_ID and LINE_NO gives
    // the master fields "ORDER_ID;LINE_NO" and "WHERE ORDER_ID=:ORDER_ID and LINE_NO=:LINE_NO".
    // The old variables go first, as another master brings other names.
    ora::TOracleDataSet &ds = *quD[currAction - 1];
    ds.Close();
    ds.DeleteVariables();
    QStringList fields, conditions;
    try {
        ora::TOracleQuery pk;
        pk.SetSession(&m_main.osOracle);
        pk.SetSQL(QStringLiteral(
            "select pk.column_name, cl.data_type from all_cons_columns pk, all_tab_columns cl\n"
            " where pk.owner = :upor and pk.constraint_name = (select constraint_name from all_constraints\n"
            "        where owner = :upor and table_name = :tabela and constraint_type = 'P')\n"
            "   and cl.owner = :upor and cl.table_name = :tabela and cl.column_name = pk.column_name\n"
            " order by pk.position"));
        pk.DeclareVariable(QStringLiteral("upor"), ora::otString);
        pk.DeclareVariable(QStringLiteral("tabela"), ora::otString);
        pk.SetVariable(QStringLiteral("upor"), cbUser->currentText());
        pk.SetVariable(QStringLiteral("tabela"), cbMaster->currentText());
        for (pk.Execute(); !pk.Eof(); pk.Next()) {
            const QString column = pk.FieldAsString(0);
            // Any type other than INTEGER is bound as a string, NUMBER included.
            ds.DeclareVariable(column, pk.FieldAsString(1) == u"INTEGER" ? ora::otInteger : ora::otString);
            fields << column;
            conditions << column + QStringLiteral("=:") + column;
        }
    } catch (const ora::EOracleError &e) {
        message(e.Message());
        return;
    }
    // No selection, index -1, also falls to level 1.
    ds.SetMaster(cbMaster->currentIndex() <= 0 ? quD[0].get() : quD[1].get());
    ds.SetMasterFields(fields.join(u';'));
    ds.SetDetailFields(QString());
    currWherePogoj = conditions.isEmpty() ? QString() : QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" and "));
    aQuerry[currAction - 1].master = cbMaster->currentText();
    // Without a primary key there is no column to look for, so the table list stays as it was.
    if (fields.isEmpty())
        return;
    // Offers the owner's tables that have a column named like the first key column; further
    // columns of a composite key are not checked.
    const QSignalBlocker quiet(cbTabela);
    cbTabela->clear();
    try {
        ora::TOracleQuery q;
        q.SetSession(&m_main.osOracle);
        q.SetSQL(QStringLiteral("select table_name from all_tab_columns where owner = :upor and column_name = :kolona"));
        q.DeclareVariable(QStringLiteral("upor"), ora::otString);
        q.DeclareVariable(QStringLiteral("kolona"), ora::otString);
        q.SetVariable(QStringLiteral("upor"), cbUser->currentText());
        q.SetVariable(QStringLiteral("kolona"), fields.first());
        for (q.Execute(); !q.Eof(); q.Next())
            cbTabela->addItem(q.FieldAsString(0));
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
}

bool TfmMasterDetail::btMastExecuteClick()
{
    // Returns whether the query opened. Variables are parsed for level 1 only; a detail keeps
    // those that masterChosen declared.
    const int level = currAction;
    ora::TOracleDataSet &ds = *quD[level - 1];
    btRefresh->setDefault(false);
    if (level == 1) {
        for (int i = 0; i < kMaxVariables; ++i) {
            laGet[i]->hide();
            edGet[i]->hide();
            edGet[i]->clear();
        }
    }
    ds.Close();
    const QString text = meMastQuery->toPlainText();
    if (level == 1) {
        ds.DeleteVariables();
        aQVariables.clear();
        QStringList names;
        bool badLetter = false;
        // A rejected text leaves the dataset closed and the stored entry unchanged.
        if (!parseVariables(text, &names, &badLetter)) {
            message(badLetter ? nizErrVar : nizTooManyVar);
            return false;
        }
        // Position i in aQVariables belongs to laGet[i] and edGet[i], and btRefreshClick depends
        // on that pairing. Dataset and edit box start with the same value, 0 or "%", so the first
        // result matches what the boxes show. The label drops the type letter: SNAME is shown as
        // "NAME:".
        for (const QString &name : std::as_const(names)) {
            const bool integer = name.startsWith(u'I');
            ds.DeclareVariable(name, integer ? ora::otInteger : ora::otString);
            ds.SetVariable(name, integer ? QVariant(0) : QVariant(QStringLiteral("%")));
            const int i = int(aQVariables.size());
            aQVariables << name;
            laGet[i]->setText(name.mid(1) + u':');
            edGet[i]->setText(integer ? QStringLiteral("0") : QStringLiteral("%"));
        }
    }
    ds.SetSQL(QString(text).replace(u'\n', QStringLiteral("\r\n")));
    // A query that mentions ROWID anywhere is treated as editable. Its changes are cached in the
    // dataset until spCommitClick applies them.
    const bool live = text.toUpper().contains(QStringLiteral("ROWID"));
    ds.SetCachedUpdates(live);
    dbgD[level - 1]->setEditTriggers(live ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                QAbstractItemView::AnyKeyPressed
                                          : QAbstractItemView::NoEditTriggers);
    bool opened = true;
    try {
        ds.Open();
        pages->setCurrentWidget(tsGrid);
    } catch (const ora::EOracleError &e) {
        message(e.Message());
        opened = false;
    } catch (const ora::EDatabaseError &e) {
        message(e.Message());
        opened = false;
    }
    // Stored even when opening failed, so the text can be corrected later and is included when the
    // set is saved.
    aQuerry[level - 1] = {cbUser->currentText(), level > 1 ? cbMaster->currentText() : QString(),
                          cbTabela->currentText(), QString(text).replace(u'\n', QStringLiteral("\r\n"))};
    updateGrids();
    if (level == 1) {
        const bool variables = !aQVariables.isEmpty();
        for (int i = 0; i < aQVariables.size(); ++i) {
            laGet[i]->show();
            edGet[i]->show();
        }
        if (variables)
            btRefresh->setDefault(true);
        paBottom->setVisible(variables);
    }
    return opened;
}

void TfmMasterDetail::btRefreshClick()
{
    ora::TOracleDataSet &d1 = *quD[0];
    d1.Close();
    for (int i = 0; i < aQVariables.size(); ++i) {
        const QString &name = aQVariables[i];
        // A box without a valid number gives 0, because toLongLong returns 0 on failure.
        if (name.startsWith(u'I'))
            d1.SetVariable(name, edGet[i]->text().trimmed().toLongLong());
        else
            d1.SetVariable(name, edGet[i]->text());
    }
    try {
        d1.Open();
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
    updateGrids();
}

void TfmMasterDetail::spLiveClick()
{
    // Changes the editor text alone; the new query takes effect when it is executed.
    meMastQuery->setPlainText(TMainContext::postaviLiveQuery(meMastQuery->toPlainText()));
}

void TfmMasterDetail::closeLevel(int level)
{
    // Drops the link to the master and the stored entry along with the data, so a later save
    // writes this level as empty. The SQL stays in the dataset; tbClearClick empties it
    // separately.
    ora::TOracleDataSet &ds = *quD[level - 1];
    ds.Close();
    ds.DeleteVariables();
    ds.SetMaster(nullptr);
    ds.SetMasterFields(QString());
    ds.SetDetailFields(QString());
    aQuerry[level - 1] = {};
}

void TfmMasterDetail::tbCloseQueryClick()
{
    // Close discards the level's query, not just the page.
    closeLevel(currAction);
    updateGrids();
    pages->setCurrentWidget(tsGrid);
}

void TfmMasterDetail::updateGrids()
{
    // Visibility follows the datasets only when this runs, so it has to be called after a level is
    // opened or closed.
    dbgD[0]->setVisible(quD[0]->Active());
    dbgD[1]->setVisible(quD[1]->Active());
    dbgD[2]->setVisible(quD[2]->Active());
}

void TfmMasterDetail::editStarted()
{
    // The two buttons are switched together, so the state of one stands for both.
    if (spCommit->isEnabled())
        return;
    spCommit->setEnabled(true);
    spRollback->setEnabled(true);
}

void TfmMasterDetail::spCommitClick()
{
    try {
        // Takes part only for open levels with cached updates. The list follows the level order,
        // masters before details.
        QList<ora::TUpdatableDataSet *> sets;
        for (auto &q : quD)
            if (q->Active() && q->CachedUpdates()) {
                q->CheckBrowseMode();
                sets << q.get();
            }
        m_main.osOracle.ApplyUpdates(sets, true);
        // Reached only if applying succeeded; after an error there the buttons stay on, so the
        // user can correct the row and commit again or roll back.
        spCommit->setEnabled(false);
        spRollback->setEnabled(false);
        m_main.osOracle.Commit();
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    } catch (const ora::EDatabaseError &e) {
        message(e.Message());
    }
}

void TfmMasterDetail::spRollbackClick()
{
    try {
        for (auto &q : quD)
            if (q->Active()) {
                // A row still in edit is cancelled before the cached changes are dropped, and the
                // session is rolled back last.
                if (q->State() == ora::dsEdit || q->State() == ora::dsInsert)
                    q->Cancel();
                if (q->CachedUpdates())
                    q->CancelUpdates();
            }
        m_main.osOracle.Rollback();
    } catch (const std::exception &) {
        // A rollback's errors change nothing the user could act on.
    }
    // Outside the try block, so the buttons go off even when the rollback fails.
    spCommit->setEnabled(false);
    spRollback->setEnabled(false);
}

// ---------------------------------------------------------------------------
// Query sets

void TfmMasterDetail::tbSaveClick()
{
    common::FileDialogRequest r;
    r.save = true;
    r.caption = QStringLiteral("Save");
    r.filter = QStringLiteral("Master/Detail Files (*.mdq)");
    r.defaultSuffix = QStringLiteral("mdq");
    r.directory = m_main.CurrentMDQInitDir;
    const QString file = common::askFileName(this, r);
    if (file.isEmpty())
        return;
    TMainContext::FileDirName(file, m_main.CurrentMDQLast, m_main.CurrentMDQInitDir);
    // QSaveFile replaces the target only in commit(), so a failed write leaves an existing file as
    // it was. What is written is aQuerry, so text not yet executed is not saved.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(writeSet(aQuerry)) < 0 || !out.commit())
        message(file + QStringLiteral(": ") + out.errorString());
}

void TfmMasterDetail::tbLoadClick()
{
    common::FileDialogRequest r;
    r.caption = QStringLiteral("Load");
    r.filter = QStringLiteral("Master/Detail Files (*.mdq)");
    r.defaultSuffix = QStringLiteral("mdq");
    r.directory = m_main.CurrentMDQInitDir;
    const QString file = common::askFileName(this, r);
    if (file.isEmpty())
        return;
    // An owner at level 1 means a set is in use. Clearing it first closes levels that the new file
    // leaves empty, which setUpLevels would pass over and leave open.
    if (!aQuerry[0].owner.isEmpty())
        tbClearClick();
    TMainContext::FileDirName(file, m_main.CurrentMDQLast, m_main.CurrentMDQInitDir);
    loadSet(file);
}

void TfmMasterDetail::loadSet(const QString &file)
{
    QFile in(file);
    // A file that cannot be opened is skipped without a message; this also covers a remembered set
    // that no longer exists when the window is created.
    if (!in.open(QIODevice::ReadOnly))
        return;
    paBottom->hide();
    aQuerry = readSet(in.readAll());
    setUpLevels();
}

void TfmMasterDetail::setUpLevels()
{
    cbMaster->clear();
    bool variables = false;
    // Works on a copy because masterChosen and btMastExecuteClick write to aQuerry during the
    // loop.
    const std::array<TQuerry, kLevels> set = aQuerry;
    for (int level = 1; level <= kLevels; ++level) {
        const TQuerry &q = set[level - 1];
        if (q.owner.isEmpty() || q.query.isEmpty())
            continue;
        selectLevel(level);
        // Keeps the text from the first WHERE on, so that BtKoloneClick adds it again when level 1
        // gets another table. For a detail, masterChosen then sets the condition from the master's
        // key.
        const int where = int(q.query.toUpper().indexOf(QStringLiteral("WHERE")));
        currWherePogoj = where < 0 ? QString() : q.query.mid(where);
        if (level > 1) {
            cbMaster->setCurrentText(q.master);
            masterChosen();
            // masterChosen may have refilled the table box, so the saved name is put back, without
            // enabling BtKolone.
            const QSignalBlocker quiet(cbTabela);
            cbTabela->setCurrentText(q.table);
        }
        // Trimming removes the break readSet leaves at the end; otherwise each load and save would
        // add another blank line.
        meMastQuery->setPlainText(QString(q.query).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed());
        // The result is not used: a level that fails shows its message and the following levels
        // are still tried.
        btMastExecuteClick();
        if (level == 1)
            variables = !aQVariables.isEmpty();
    }
    paBottom->setVisible(variables);
    pages->setCurrentWidget(tsGrid);
}

void TfmMasterDetail::tbClearClick()
{
    currWherePogoj.clear();
    // Details are closed and unlinked before the masters they follow.
    for (int level = kLevels; level >= 1; --level)
        closeLevel(level);
    aQuerry = {};
    aQVariables.clear();
    for (auto &q : quD)
        q->SetSQL(QString());
    updateGrids();
    pages->setCurrentWidget(tsEmpty);
}

} // namespace tavo::workbench
