/*
 * An Oracle storage window: a tree of tablespaces, data files and rollback segments beside a stack
 * of pages that list, show, create and change them. Clicking a node loads it from the dictionary
 * views into its page, and the load ends with a snapshot of the controls. The page's run button
 * reads the controls again, blanks what equals the snapshot and builds DDL from the rest, run
 * through runChange and runStorageDDL. Page loads and lists share quRead, so those reads must
 * follow one another. A new tablespace needs a pass through the data file page first, whose clause
 * waits in currDFNiz.
 */
#include "monitor/users/storage.h"

#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/shared/dialogs.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <tuple>
#include <utility>

namespace tavo::monitor {

namespace {

// Captions of the three tree roots. pmDeleteClick upper-cases the root's caption and compares it
// with TABLESPACES and DATAFILES, so a changed caption here needs the same change there, or a
// delete falls through to the rollback segment branch.
const QString kTablespaces = QStringLiteral("Tablespaces");
const QString kDataFiles = QStringLiteral("DataFiles");
const QString kRollback = QStringLiteral("Rollback Segments");
// The kinds that kindOf returns; tvStorageClick and pmCreateClick choose the page by comparing
// with them.
const QString kTablespace = QStringLiteral("Tablespace");
const QString kDatafile = QStringLiteral("Datafile");
const QString kRollbackSegment = QStringLiteral("RollbackSegment");
// Values of currNewUpdate. They decide whether a run button builds a CREATE or ADD from the fields
// as read, or an ALTER from the changed ones.
const QString kNew = QStringLiteral("New");
const QString kModify = QStringLiteral("Modify");
// Oracle's data file maximum of 4194302 blocks (3FFFFE hex) and more is unlimited.
constexpr qint64 kUnlimitedBlocks = 4194302;
// Extents above this count are unlimited.
constexpr qint64 kUnlimitedExtents = 1000000000;

// Flags become text so that they fit a TField and go through blank like the typed values.
QString tf(bool on)
{
    return on ? QStringLiteral("T") : QStringLiteral("F");
}

// Each of the fields that equals the loaded copy is emptied.
template <class T>
void blank(T &read, const T &loaded, std::initializer_list<TField T::*> fields)
{
    // A field left without a value means "not changed". A field that still has a value differs
    // from the snapshot, even when that value is an empty string because the user cleared the box.
    for (TField T::*field : fields)
        if (read.*field == loaded.*field)
            (read.*field).reset();
}

// A field with a value to write.
bool has(const TField &field)
{
    // Leaves out both the unchanged field and the one the user emptied. Where emptying has a
    // meaning of its own, as with the optimal size of a rollback segment, the caller tests the
    // field itself instead.
    return field.has_value() && !field->isEmpty();
}

// Accepts a letter followed by up to 29 letters, digits, underscores, dollar or hash signs: TS_1
// passes, 1TS and a name with a space do not. The name goes into the DDL as text, since a name
// can't be a bind variable.
bool isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
    return re.match(name).hasMatch();
}

// The name of a new object must be a plain identifier; it is kept in
// capitals, as the server keeps it. Says why and gives false when it is not.
bool newObjectName(QLineEdit *edit, const QString &kind, QString &name)
{
    // name is both input and result, and stays as typed when the check fails. On success users1
    // comes back as USERS1 and the box shows it too, so the quoted name in a later state change
    // matches what the bare name in the CREATE made.
    if (!isIdentifier(name)) {
        ShowMessage(kind + QStringLiteral(" name is not a valid name: ") + name);
        return false;
    }
    name = name.toUpper();
    edit->setText(name);
    return true;
}

// Integer division, so 65536 bytes give 64 and a part of a kilobyte is dropped. Callers set the
// box to K afterwards to match.
QString kb(qint64 bytes)
{
    return QString::number(bytes / 1024);
}

} // namespace

// The letter is written straight after the number in the DDL. M is the answer whenever K is not
// pressed, so there is no third state to handle.
QString TSizeBox::unit() const
{
    return btK->isChecked() ? QStringLiteral("K") : QStringLiteral("M");
}

// Only the wanted button is pressed; the exclusive group made in sizeBox releases the other one.
void TSizeBox::setUnit(bool kilo)
{
    (kilo ? btK : btM)->setChecked(true);
}

void TSizeBox::setEnabled(bool on)
{
    ed->setEnabled(on);
    btK->setEnabled(on);
    btM->setEnabled(on);
}

// Turns a count of blocks into a number and unit for a size box. With 8192-byte blocks, 1 block
// shows as 8 K, while 1280 blocks are 10240 KB and show as 10 M.
void TfmStorage::incrementDisplay(qint64 blocks, qint64 blockSize, QString &value, bool &kilo)
{
    // The product is taken in 64 bits before the division, so a block count near the data file
    // maximum doesn't overflow.
    const qint64 kbytes = blocks * blockSize / 1024;
    // Exactly 1024 KB already counts as megabytes: 128 blocks of 8192 bytes give 1 M, not 1024 K.
    kilo = kbytes < 1024;
    value = QString::number(kilo ? kbytes : kbytes / 1024);
}

// Builds the menus, tree and pages, wires the signals and leaves the first queries to FormCreate.
// quTemp runs the DDL, quRead serves the lists and page loads, and quShow feeds the overview grid
// through dsShow, so an overview can stay open while a page is read.
TfmStorage::TfmStorage(MonitorContext &fmMonitor, QWidget *parent)
    : QWidget(parent), quTemp(new ora::TOracleQuery(this)), quRead(new ora::TOracleQuery(this)),
      quShow(new ora::TOracleDataSet(this)), dsShow(new ora::TOracleDataModel(this)), m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("fmStorage"));
    setWindowTitle(QStringLiteral("Upravljalec uskladiščenja"));
    quTemp->setObjectName(QStringLiteral("quTemp"));
    quRead->setObjectName(QStringLiteral("quRead"));
    quShow->setObjectName(QStringLiteral("quShow"));
    quTemp->SetSession(&m_fmMonitor.osOracle);
    quRead->SetSession(&m_fmMonitor.osOracle);
    quShow->SetSession(&m_fmMonitor.osOracle);
    dsShow->SetDataSet(quShow);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    auto item = [](QAction *a, const char *name) {
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    mnDatoteka = menuBar->addMenu(QStringLiteral("&Datoteka"));
    mnIzhod = item(mnDatoteka->addAction(QStringLiteral("Izhod")), "mnIzhod");
    mnTablespace = menuBar->addMenu(QStringLiteral("Tablespace"));
    mnTSKreiranje = item(mnTablespace->addAction(QStringLiteral("&Kreiranje")), "mnTSKreiranje");
    mnTSBrisanje = item(mnTablespace->addAction(QStringLiteral("&Brisanje")), "mnTSBrisanje");
    mnDatafile = menuBar->addMenu(QStringLiteral("Datafile"));
    mnDFKreiranje = item(mnDatafile->addAction(QStringLiteral("Kreiranje")), "mnDFKreiranje");
    mnDFBrisanje = item(mnDatafile->addAction(QStringLiteral("Brisanje")), "mnDFBrisanje");
    mnRollback = menuBar->addMenu(QStringLiteral("Rollback Segment"));
    mnRBKreiranje = item(mnRollback->addAction(QStringLiteral("Kreiranje")), "mnRBKreiranje");
    mnRBBrisanje = item(mnRollback->addAction(QStringLiteral("Brisanje")), "mnRBBrisanje");

    auto *split = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(split);
    auto *left = new QWidget(split);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    tvStorage = new QTreeWidget(left);
    tvStorage->setObjectName(QStringLiteral("tvStorage"));
    tvStorage->setHeaderHidden(true);
    tvStorage->setContextMenuPolicy(Qt::CustomContextMenu);
    // The three roots live as long as the tree. Code tells the kinds apart by comparing with these
    // pointers, and fillTree replaces their children but not the roots themselves.
    tnTablespaces = new QTreeWidgetItem(tvStorage, {kTablespaces});
    tnDataFiles = new QTreeWidgetItem(tvStorage, {kDataFiles});
    tnRollback = new QTreeWidgetItem(tvStorage, {kRollback});
    meSQL = new QPlainTextEdit(left);
    meSQL->setObjectName(QStringLiteral("meSQL"));
    meSQL->setReadOnly(true);
    meSQL->setMaximumHeight(90);
    meSQL->hide();
    leftLayout->addWidget(tvStorage);
    leftLayout->addWidget(meSQL);
    pmTree = new QMenu(tvStorage);
    pmCreate = item(pmTree->addAction(QStringLiteral("Create")), "pmCreate");
    pmDelete = item(pmTree->addAction(QStringLiteral("Delete")), "pmDelete");

    pcPages = new QStackedWidget(split);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    tsEmpty = new QWidget(pcPages);
    tsShow = new QWidget(pcPages);
    dbgShow = new TThemedDBGrid(tsShow);
    dbgShow->setObjectName(QStringLiteral("dbgShow"));
    dbgShow->SetDataSource(dsShow);
    dbgShow->setEditTriggers(QAbstractItemView::NoEditTriggers);
    (new QVBoxLayout(tsShow))->addWidget(dbgShow);
    // The builders take pcPages as parent, so the stack must exist before they run.
    tsTablespace = buildTablespacePage();
    tsDatafile = buildDatafilePage();
    tsRollback = buildRollbackPage();
    for (QWidget *w : {tsEmpty, tsShow, tsTablespace, tsDatafile, tsRollback})
        pcPages->addWidget(w);
    split->setStretchFactor(1, 3);

    connect(mnIzhod, &QAction::triggered, this, &QWidget::close);
    connect(mnTSKreiranje, &QAction::triggered, this, &TfmStorage::mnTSKreiranjeClick);
    connect(mnDFKreiranje, &QAction::triggered, this, &TfmStorage::mnDFKreiranjeClick);
    connect(mnRBKreiranje, &QAction::triggered, this, &TfmStorage::mnRBKreiranjeClick);
    // Every delete item acts on the node selected in the tree.
    for (QAction *a : {mnTSBrisanje, mnDFBrisanje, mnRBBrisanje, pmDelete})
        connect(a, &QAction::triggered, this, &TfmStorage::pmDeleteClick);
    connect(pmCreate, &QAction::triggered, this, &TfmStorage::pmCreateClick);
    connect(tvStorage, &QTreeWidget::itemClicked, this, &TfmStorage::tvStorageClick);
    connect(tvStorage, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmTree->popup(tvStorage->viewport()->mapToGlobal(p)); });

    // Has to stay last: it fills the tree, the file grid and the tablespace combos, all made
    // above.
    FormCreate();
}

// Makes the edit and its K and M buttons but puts them in no layout; sizeRow or row does that
// later. The object names derive from name: TSNext gives edTSNext, btTSNextK and btTSNextM.
TSizeBox TfmStorage::sizeBox(QWidget *parent, const QString &name)
{
    TSizeBox b;
    b.ed = new QLineEdit(parent);
    b.ed->setObjectName(QStringLiteral("ed") + name);
    b.btK = new QToolButton(parent);
    b.btK->setObjectName(QStringLiteral("bt") + name + QStringLiteral("K"));
    b.btK->setText(QStringLiteral("K"));
    b.btM = new QToolButton(parent);
    b.btM->setObjectName(QStringLiteral("bt") + name + QStringLiteral("M"));
    b.btM->setText(QStringLiteral("M"));
    // A button group is exclusive by default, so pressing K releases M. M is pressed at the end so
    // that unit() has a definite answer from the start.
    auto *group = new QButtonGroup(parent);
    for (QToolButton *t : {b.btK, b.btM}) {
        t->setCheckable(true);
        group->addButton(t);
    }
    b.btM->setChecked(true);
    return b;
}

namespace {

// Runs sql with the one variable var bound to value, then hands the open
// query to rows; the variable goes again also when the statement fails.
void readWith(ora::TOracleQuery &q, const QString &sql, const QString &var, ora::TOracleType type,
              const QVariant &value, const std::function<void()> &rows)
{
    // The destructor runs on normal return and when Execute or rows throws. Without it a variable
    // such as ime would still be declared when the shared query gets its next statement, which may
    // use another name or none.
    struct Clear
    {
        ora::TOracleQuery &q;
        ~Clear() { q.DeleteVariables(); }
    } clear{q};
    q.SetSQL(sql);
    q.DeclareVariable(var, type);
    q.SetVariable(var, value);
    q.Execute();
    // rows reads q while it is open and must not start another statement on the same query. A
    // second lookup has to wait until this call returns, as loadRollback does with the segment id.
    rows();
    q.Close();
}

// Puts the widgets side by side, and the layout makes the new row widget their parent. The stretch
// at the end keeps them to the left.
QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget *x : widgets)
        l->addWidget(x);
    l->addStretch();
    return w;
}

QWidget *sizeRow(QWidget *parent, const TSizeBox &b)
{
    return row(parent, {b.ed, b.btK, b.btM});
}

QRadioButton *radio(QWidget *parent, const QString &caption, const char *name)
{
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Two radio buttons that exclude each other (pages have several such pairs).
void pair(QWidget *parent, QRadioButton *a, QRadioButton *b)
{
    // The group also matters to the code that clears a choice: it reaches the group through the
    // button to lift the exclusion for a moment.
    auto *g = new QButtonGroup(parent);
    g->addButton(a);
    g->addButton(b);
}

QComboBox *combo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QPushButton *button(QWidget *parent, const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The frame of each object page: tabs "General" and "Auto Extend" over the
// page's "Izvedi" button; each page's builder fills the two tabs' forms.
struct ObjectPage
{
    // Kept as one member so that a page builder can unpack the outer parts together and the two
    // forms separately.
    struct Frame
    {
        QWidget *widget;
        QTabWidget *tabs;
        QPushButton *run;
    } frame;
    // The page builders unpack this struct by position, as frame, general, g, auto_ and a.
    // Reordering these fields would swap forms or widgets there without an error when the types
    // agree.
    QWidget *general;
    QFormLayout *generalForm;
    QWidget *autoExtend;
    QFormLayout *autoForm;
};

// The page "ts<kind>" with tabs "pc<code>" and button "bt<code>Izvedi".
ObjectPage objectPage(QWidget *parent, const QString &kind, const QString &code)
{
    ObjectPage p{};
    p.frame.widget = new QWidget(parent);
    p.frame.widget->setObjectName(QStringLiteral("ts") + kind);
    auto *l = new QVBoxLayout(p.frame.widget);
    p.frame.tabs = new QTabWidget(p.frame.widget);
    p.frame.tabs->setObjectName(QStringLiteral("pc") + code);
    l->addWidget(p.frame.tabs);
    // The temporary byte array lives until the end of this statement, which is long enough because
    // button copies the name into a QString. Code TS gives btTSIzvedi.
    p.frame.run = button(p.frame.widget, QStringLiteral("Izvedi"), QByteArray("bt" + code.toLatin1() + "Izvedi").constData());
    l->addWidget(p.frame.run);
    p.general = new QWidget(p.frame.tabs);
    p.generalForm = new QFormLayout(p.general);
    p.frame.tabs->addTab(p.general, QStringLiteral("General"));
    p.autoExtend = new QWidget(p.frame.tabs);
    p.autoForm = new QFormLayout(p.autoExtend);
    p.frame.tabs->addTab(p.autoExtend, QStringLiteral("Auto Extend"));
    return p;
}

} // namespace

QWidget *TfmStorage::buildTablespacePage()
{
    // The names bind to the fields of ObjectPage in their declared order: g is the form of the
    // General tab and a the form of the Auto Extend tab.
    const auto [frame, general, g, auto_, a] = objectPage(pcPages, QStringLiteral("Tablespace"), QStringLiteral("TS"));
    std::tie(pcTS, btTSIzvedi) = std::pair(frame.tabs, frame.run);
    connect(btTSIzvedi, &QPushButton::clicked, this, &TfmStorage::btTSIzvediClick);
    edTSName = edit(general, "edTSName");
    g->addRow(QStringLiteral("Name :"), edTSName);
    rbTSOnline = radio(general, QStringLiteral("Online"), "rbTSOnline");
    rbTSOffline = radio(general, QStringLiteral("Offline"), "rbTSOffline");
    cbTSReadOnly = new QCheckBox(QStringLiteral("Read Only"), general);
    cbTSReadOnly->setObjectName(QStringLiteral("cbTSReadOnly"));
    pair(general, rbTSOnline, rbTSOffline);
    g->addRow(QStringLiteral("Status :"), row(general, {rbTSOnline, rbTSOffline, cbTSReadOnly}));
    rbTSPermanent = radio(general, QStringLiteral("Permanent"), "rbTSPermanent");
    rbTSTemporary = radio(general, QStringLiteral("Temporary"), "rbTSTemporary");
    pair(general, rbTSPermanent, rbTSTemporary);
    g->addRow(QStringLiteral("Type :"), row(general, {rbTSPermanent, rbTSTemporary}));
    sgTSFiles = new QTableWidget(1, 3, general);
    sgTSFiles->setObjectName(QStringLiteral("sgTSFiles"));
    sgTSFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->addRow(sgTSFiles);
    btTSDodaj = button(general, QStringLiteral("&Dodaj"), "btTSDodaj");
    g->addRow(btTSDodaj);

    sbTSInitial = sizeBox(auto_, QStringLiteral("TSInitial"));
    sbTSNext = sizeBox(auto_, QStringLiteral("TSNext"));
    edTSInc = edit(auto_, "edTSInc");
    edTSMin = edit(auto_, "edTSMin");
    edTSMax = edit(auto_, "edTSMax");
    rbTSUnlimited = radio(auto_, QStringLiteral("Unlimited"), "rbTSUnlimited");
    rbTSValue = radio(auto_, QStringLiteral("Value"), "rbTSValue");
    pair(auto_, rbTSUnlimited, rbTSValue);
    a->addRow(QStringLiteral("Initial Size:"), sizeRow(auto_, sbTSInitial));
    a->addRow(QStringLiteral("Next Size :"), sizeRow(auto_, sbTSNext));
    a->addRow(QStringLiteral("Increase Size By :"), row(auto_, {edTSInc, new QLabel(QStringLiteral("%"), auto_)}));
    a->addRow(QStringLiteral("Minimum Number :"), edTSMin);
    a->addRow(QStringLiteral("Maximum Extent"), row(auto_, {rbTSUnlimited, rbTSValue, edTSMax}));

    // An offline tablespace can't be marked read only here: the tick is taken away and the box
    // greyed until Offline is left again.
    connect(rbTSOffline, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            cbTSReadOnly->setChecked(false);
        cbTSReadOnly->setEnabled(!on);
    });
    // Clearing the number matters for the DDL: btTSIzvediClick prefers a typed maximum over
    // UNLIMITED, so a leftover 249 would win over the chosen button.
    connect(rbTSUnlimited, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            edTSMax->clear();
        edTSMax->setEnabled(!on);
    });
    connect(btTSDodaj, &QPushButton::clicked, this, &TfmStorage::btTSDodajClick);
    return frame.widget;
}

QWidget *TfmStorage::buildDatafilePage()
{
    const auto [frame, general, g, auto_, a] = objectPage(pcPages, QStringLiteral("Datafile"), QStringLiteral("DF"));
    std::tie(pcDF, btDFIzvedi) = std::pair(frame.tabs, frame.run);
    connect(btDFIzvedi, &QPushButton::clicked, this, &TfmStorage::btDFIzvediClick);
    edDFName = edit(general, "edDFName");
    cbDFTablespace = combo(general, "cbDFTablespace");
    rbDFNewSize = radio(general, QStringLiteral("New File Size"), "rbDFNewSize");
    rbDFExisting = radio(general, QStringLiteral("Use Existing File"), "rbDFExisting");
    pair(general, rbDFNewSize, rbDFExisting);
    sbDFSize = sizeBox(general, QStringLiteral("DFSize"));
    rbDFOnline = radio(general, QStringLiteral("Online"), "rbDFOnline");
    rbDFOffline = radio(general, QStringLiteral("Offline"), "rbDFOffline");
    pair(general, rbDFOnline, rbDFOffline);
    g->addRow(QStringLiteral("Name:"), edDFName);
    g->addRow(QStringLiteral("Tablespace:"), cbDFTablespace);
    g->addRow(row(general, {rbDFNewSize, rbDFExisting}));
    g->addRow(QStringLiteral("Size:"), sizeRow(general, sbDFSize));
    g->addRow(QStringLiteral("Status:"), row(general, {rbDFOnline, rbDFOffline}));

    cbDFAuto = new QCheckBox(QStringLiteral("Enable Auto Extend"), auto_);
    cbDFAuto->setObjectName(QStringLiteral("cbDFAuto"));
    sbDFIncrement = sizeBox(auto_, QStringLiteral("DFIncrement"));
    sbDFMax = sizeBox(auto_, QStringLiteral("DFMax"));
    rbDFUnlimited = radio(auto_, QStringLiteral("Unlimited"), "rbDFUnlimited");
    rbDFValue = radio(auto_, QStringLiteral("Value"), "rbDFValue");
    pair(auto_, rbDFUnlimited, rbDFValue);
    a->addRow(cbDFAuto);
    a->addRow(QStringLiteral("Increment:"), sizeRow(auto_, sbDFIncrement));
    a->addRow(QStringLiteral("Maximum Extent"), row(auto_, {rbDFUnlimited, rbDFValue, sbDFMax.ed, sbDFMax.btK, sbDFMax.btM}));

    // The size belongs to New File Size alone. Leaving that choice empties the box, so no SIZE or
    // RESIZE clause is built; loadDatafile therefore fills the box after it has chosen the other
    // button.
    connect(rbDFNewSize, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            sbDFSize.ed->clear();
        sbDFSize.setEnabled(on);
    });
    // Growth settings count only while auto extend is on. Switching it off also drops the maximum,
    // so that a later read of the page doesn't pick up an old limit.
    connect(cbDFAuto, &QCheckBox::toggled, this, [this](bool on) {
        sbDFIncrement.setEnabled(on);
        sbDFMax.setEnabled(on);
        rbDFUnlimited->setEnabled(on);
        rbDFValue->setEnabled(on);
        if (!on) {
            // Neither maximum choice stays chosen.
            for (QRadioButton *r : {rbDFUnlimited, rbDFValue}) {
                // An exclusive group refuses to uncheck its checked button, since one must stay
                // chosen. The exclusion is lifted for the uncheck and put back at once, so the
                // next click works as usual.
                r->group()->setExclusive(false);
                r->setChecked(false);
                r->group()->setExclusive(true);
            }
            sbDFMax.ed->clear();
        }
    });
    return frame.widget;
}

QWidget *TfmStorage::buildRollbackPage()
{
    const auto [frame, general, g, auto_, a] = objectPage(pcPages, QStringLiteral("Rollback"), QStringLiteral("RB"));
    std::tie(pcRB, btRBIzvedi) = std::pair(frame.tabs, frame.run);
    connect(btRBIzvedi, &QPushButton::clicked, this, &TfmStorage::btRBIzvediClick);
    edRBName = edit(general, "edRBName");
    cbRBTablespace = combo(general, "cbRBTablespace");
    rbRBOnline = radio(general, QStringLiteral("Online"), "rbRBOnline");
    rbRBOffline = radio(general, QStringLiteral("Offline"), "rbRBOffline");
    pair(general, rbRBOnline, rbRBOffline);
    g->addRow(QStringLiteral("Ime :"), edRBName);
    g->addRow(QStringLiteral("Tablespace :"), cbRBTablespace);
    g->addRow(QStringLiteral("Status:"), row(general, {rbRBOnline, rbRBOffline}));

    sbRBInitial = sizeBox(auto_, QStringLiteral("RBInitial"));
    sbRBNext = sizeBox(auto_, QStringLiteral("RBNext"));
    sbRBOpt = sizeBox(auto_, QStringLiteral("RBOpt"));
    edRBMin = edit(auto_, "edRBMin");
    edRBMax = edit(auto_, "edRBMax");
    a->addRow(QStringLiteral("Initial Size:"), sizeRow(auto_, sbRBInitial));
    a->addRow(QStringLiteral("Next Size :"), sizeRow(auto_, sbRBNext));
    a->addRow(QStringLiteral("Optimal Size :"), sizeRow(auto_, sbRBOpt));
    a->addRow(QStringLiteral("Minimum Number :"), edRBMin);
    a->addRow(QStringLiteral("Maximum :"), edRBMax);
    return frame.widget;
}

// The first fill once the widgets exist. The block size is read before a data file can be clicked,
// because loadDatafile needs it to turn blocks into K or M.
void TfmStorage::FormCreate()
{
    pcPages->setCurrentWidget(tsEmpty);
    sgTSFiles->setHorizontalHeaderLabels({QStringLiteral("DataFile"), QStringLiteral("Size(M)"), QStringLiteral("Blocks")});
    sgTSFiles->horizontalHeader()->setStretchLastSection(true);
    // The increment and maximum of data files are kept in blocks of the instance's size.
    try {
        // On an error, or when no row or a value of zero comes back, blockSize keeps the value it
        // had.
        quRead->SetSQL(QStringLiteral("select value from v$parameter where name='db_block_size'"));
        quRead->Execute();
        if (!quRead->Eof() && quRead->FieldAsInteger(0) > 0)
            blockSize = quRead->FieldAsInteger(0);
        quRead->Close();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    fillTree();
    fillTablespaceLists();
}

// Rebuilds the children of the three roots from the database. Items taken from the tree earlier
// are deleted here, so a pointer to a child must not be kept across this call.
void TfmStorage::fillTree()
{
    struct Root
    {
        QTreeWidgetItem *node;
        const char *sql;
    };
    const Root roots[] = {
        {tnTablespaces, "select tablespace_name name from dba_tablespaces order by tablespace_name"},
        {tnDataFiles, "select name from v$datafile order by name"},
        {tnRollback, "select segment_name name from dba_rollback_segs order by segment_name"},
    };
    for (const Root &r : roots) {
        // takeChildren detaches the items and hands over their ownership, so they have to be
        // deleted here.
        qDeleteAll(r.node->takeChildren());
        // The try is inside the loop so that one failing query, for example for want of rights on
        // a view, is reported and the other roots are still filled.
        try {
            quRead->SetSQL(QString::fromLatin1(r.sql));
            quRead->Execute();
            for (; !quRead->Eof(); quRead->Next())
                new QTreeWidgetItem(r.node, {quRead->FieldAsString(0)});
            quRead->Close();
        } catch (const ora::EOracleError &e) {
            ShowMessage(e.Message());
        }
    }
}

// Refills both tablespace combos after a start, a create or a drop. If the query fails, they are
// left with the names read up to then.
void TfmStorage::fillTablespaceLists()
{
    QStringList names;
    try {
        quRead->SetSQL(QStringLiteral("select tablespace_name from dba_tablespaces"));
        quRead->Execute();
        for (; !quRead->Eof(); quRead->Next())
            names << quRead->FieldAsString(0);
        quRead->Close();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    for (QComboBox *cb : {cbDFTablespace, cbRBTablespace}) {
        // Taken before clear, which also empties the current text.
        const QString keep = cb->currentText();
        cb->clear();
        cb->addItems(names);
        // Adding items to an empty combo selects the first one. Setting the index from findText
        // undoes that: the earlier choice returns if it still exists, and otherwise the index is
        // -1 and nothing is chosen.
        cb->setCurrentIndex(cb->findText(keep));
    }
}

QString TfmStorage::kindOf(QTreeWidgetItem *item) const
{
    // A child stands for its root, and a root for itself. A null item stays null, matches none of
    // the roots and gives an empty string.
    QTreeWidgetItem *root = item && item->parent() ? item->parent() : item;
    if (root == tnTablespaces)
        return kTablespace;
    if (root == tnDataFiles)
        return kDatafile;
    if (root == tnRollback)
        return kRollbackSegment;
    return {};
}

// Runs one DDL statement and tells whether it went through. An Oracle error is shown here, so
// callers only have to stop when they get false.
bool TfmStorage::runStorageDDL(const QString &statement)
{
    // Shown before the run, so that after an error the statement stays in view below the tree. On
    // success the caller hides it again.
    meSQL->setPlainText(statement);
    meSQL->show();
    try {
        quTemp->SetSQL(statement);
        quTemp->SetDebug(m_fmMonitor.debugFlag);
        quTemp->Execute();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
        return false;
    }
    return true;
}

// Runs the change of the object first and its online or offline change second, because a new
// object must exist before its state can be altered. An empty string skips that step; with both
// empty nothing is sent and the result is still true.
bool TfmStorage::runChange(const QString &statement, const QString &stateStatement)
{
    if (!statement.isEmpty() && !runStorageDDL(statement))
        return false;
    if (!stateStatement.isEmpty() && !runStorageDDL(stateStatement))
        return false;
    meSQL->hide();
    return true;
}

// Works from the current item and not from the signal's arguments, so btDFIzvediClick can call it
// too and reload the page. A root shows its overview, a child its own page.
void TfmStorage::tvStorageClick()
{
    QTreeWidgetItem *node = tvStorage->currentItem();
    if (!node)
        return;
    if (!node->parent()) {
        showOverview(node);
        return;
    }
    const QString kind = kindOf(node);
    if (kind == kTablespace)
        loadTablespace(node->text(0));
    else if (kind == kDatafile)
        loadDatafile(node->text(0));
    else
        loadRollback(node->text(0));
}

void TfmStorage::showOverview(QTreeWidgetItem *root)
{
    // Closed before the new SQL is set, since the three roots use the same dataset with different
    // columns.
    quShow->Close();
    if (root == tnTablespaces) {
        // Total and free space are summed apart per tablespace and then joined. The outer join
        // keeps a full tablespace, which has no free space rows, and nvl shows it with 0 free. The
        // order uses the number d.mb, because the formatted text would not be a reliable sort key.
        quShow->SetSQL(QStringLiteral(
            "select d.tablespace_name name, t.status, to_char(d.mb,'999,999.99') size_mb,"
            " to_char(nvl(f.mb,0),'999,999.99') free_mb"
            " from (select tablespace_name, sum(bytes)/1048576 mb from dba_data_files group by tablespace_name) d,"
            " (select tablespace_name, sum(bytes)/1048576 mb from dba_free_space group by tablespace_name) f,"
            " dba_tablespaces t"
            " where f.tablespace_name(+)=d.tablespace_name and t.tablespace_name=d.tablespace_name"
            " order by d.mb desc"));
    } else if (root == tnDataFiles) {
        quShow->SetSQL(QStringLiteral("select substr(name,1,50) name, to_char(bytes/1048576,'999,999.99') size_mb, status"
                                      " from v$datafile order by bytes desc"));
    } else {
        quShow->SetSQL(QStringLiteral("select segment_name name, status from dba_rollback_segs"));
    }
    quShow->SetDebug(m_fmMonitor.debugFlag);
    try {
        quShow->Open();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    pcPages->setCurrentWidget(tsShow);
}

// ---- tablespace page

void TfmStorage::loadTablespace(const QString &name)
{
    // From here on the run button alters this tablespace. The name is locked because the page has
    // no rename: it serves to find the object.
    currAction = kTablespace;
    currNewUpdate = kModify;
    currName = name;
    edTSName->setText(name);
    edTSName->setEnabled(false);
    try {
        readWith(*quRead, QStringLiteral("select * from dba_tablespaces\nwhere tablespace_name=:ime"),
                 QStringLiteral("ime"), ora::otString, name, [&] {
            if (!quRead->Eof()) {
                const QString status = quRead->FieldAsString(QStringLiteral("status"));
                // A read only tablespace is still online, so READ ONLY chooses the Online button
                // and ticks the box. A status other than these two chooses Offline.
                const bool readOnly = status == QStringLiteral("READ ONLY");
                (readOnly || status == QStringLiteral("ONLINE") ? rbTSOnline : rbTSOffline)->setChecked(true);
                cbTSReadOnly->setEnabled(rbTSOnline->isChecked());
                cbTSReadOnly->setChecked(readOnly);
                (quRead->FieldAsString(QStringLiteral("contents")) == QStringLiteral("PERMANENT") ? rbTSPermanent
                                                                                                : rbTSTemporary)
                    ->setChecked(true);
                // The extent sizes come in bytes: 65536 shows as 64 with K pressed.
                sbTSInitial.ed->setText(kb(quRead->FieldAsInteger(QStringLiteral("initial_extent"))));
                sbTSInitial.setUnit(true);
                sbTSNext.ed->setText(kb(quRead->FieldAsInteger(QStringLiteral("next_extent"))));
                sbTSNext.setUnit(true);
                edTSInc->setText(quRead->FieldAsString(QStringLiteral("pct_increase")));
                edTSMin->setText(quRead->FieldAsString(QStringLiteral("min_extents")));
                const qint64 maxExtents = quRead->FieldAsInteger(QStringLiteral("max_extents"));
                // Oracle reports unlimited extents as a very large count, such as 2147483645,
                // which lies above the bound; 249 would be shown as a value. Choosing Unlimited
                // clears the number box through its toggled handler.
                if (maxExtents > kUnlimitedExtents) {
                    rbTSUnlimited->setChecked(true);
                } else {
                    rbTSValue->setChecked(true);
                    edTSMax->setText(QString::number(maxExtents));
                }
            }
        });
        readWith(*quRead, QStringLiteral("select * from dba_data_files\nwhere tablespace_name=:tsName"),
                 QStringLiteral("tsName"), ora::otString, name, [&] {
            // Drops the rows of the tablespace shown before, or the single blank row kept for a
            // new one.
            sgTSFiles->setRowCount(0);
            for (; !quRead->Eof(); quRead->Next()) {
                const int r = sgTSFiles->rowCount();
                sgTSFiles->insertRow(r);
                sgTSFiles->setItem(r, 0, new QTableWidgetItem(quRead->FieldAsString(QStringLiteral("file_name"))));
                sgTSFiles->setItem(r, 1, new QTableWidgetItem(QString::number(quRead->FieldAsInteger(QStringLiteral("bytes")) / 1048576)));
                sgTSFiles->setItem(r, 2, new QTableWidgetItem(quRead->FieldAsString(QStringLiteral("blocks"))));
            }
        });
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    // Files are added from this page only as part of a new tablespace.
    btTSDodaj->setEnabled(false);
    pcPages->setCurrentWidget(tsTablespace);
    // Must come after the controls are filled, since the run button sends what differs from this.
    // Reading the controls and not the query gives both sides the same trimming and units.
    rTS = readTS();
}

// Prepares the page for a CREATE. The user then adds a data file with btTSDodaj, which moves to
// the data file page and comes back here with the clause in currDFNiz.
void TfmStorage::newTablespace()
{
    currAction = kTablespace;
    currNewUpdate = kNew;
    currName.clear();
    // Drops the file clause of an earlier attempt; btTSIzvediClick refuses to create while it is
    // empty.
    currDFNiz.clear();
    edTSName->clear();
    edTSName->setEnabled(true);
    rbTSOnline->setChecked(true);
    cbTSReadOnly->setEnabled(true);
    cbTSReadOnly->setChecked(false);
    rbTSPermanent->setChecked(true);
    for (QLineEdit *e : {sbTSInitial.ed, sbTSNext.ed, edTSInc, edTSMin, edTSMax})
        e->clear();
    rbTSValue->setChecked(true);
    edTSMax->setEnabled(true);
    sgTSFiles->clearContents();
    // One blank row, which btDFIzvediClick fills with the name and size of the new file.
    sgTSFiles->setRowCount(1);
    btTSDodaj->setEnabled(true);
    pcPages->setCurrentWidget(tsTablespace);
    rTS = readTS();
}

// Serves both for the snapshot and for the values to send, so the two can be compared field by
// field. Each field comes back with a value, possibly an empty one; taking values away is left to
// blank.
TaTS TfmStorage::readTS() const
{
    TaTS r;
    r.Name = edTSName->text().trimmed();
    r.Online = tf(rbTSOnline->isChecked());
    r.ReadOnly = tf(cbTSReadOnly->isChecked());
    r.Permanent = tf(rbTSPermanent->isChecked());
    r.IniSize = sbTSInitial.ed->text().trimmed();
    r.NextSize = sbTSNext.ed->text().trimmed();
    r.Inc = edTSInc->text().trimmed();
    r.Min = edTSMin->text().trimmed();
    r.Unlimited = tf(rbTSUnlimited->isChecked());
    r.Value = edTSMax->text().trimmed();
    return r;
}

// An empty box passes and means that its clause is left out. The first wrong box gets the focus
// and stops the check, before a statement is built.
bool TfmStorage::checkSizes(std::initializer_list<QLineEdit *> boxes)
{
    // Digits alone, at most 12. 10M is refused because the unit comes from the buttons and would
    // otherwise stand twice in the statement; a sign or a decimal point is refused too.
    static const QRegularExpression whole(QStringLiteral("^[0-9]{1,12}$"));
    for (QLineEdit *e : boxes) {
        const QString v = e->text().trimmed();
        if (!v.isEmpty() && !whole.match(v).hasMatch()) {
            ShowMessage(QStringLiteral("Size must be a whole number: ") + v);
            e->setFocus();
            return false;
        }
    }
    return true;
}

void TfmStorage::btTSDodajClick()
{
    newDatafile(true);
}

// Creates or alters the tablespace. A new one is built from the fields as they stand plus the
// clause in currDFNiz; an existing one from the changed fields alone.
void TfmStorage::btTSIzvediClick()
{
    const bool isNew = currNewUpdate == kNew;
    QString name = edTSName->text().trimmed();
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral("Enter TABLESPACE name"));
        return;
    }
    if (isNew) {
        // Both statements name it alike: the CREATE bare, the state change quoted.
        if (!newObjectName(edTSName, QStringLiteral("TABLESPACE"), name))
            return;
    }
    // The clause comes from the data file page, whose run button stores it without executing
    // anything.
    if (isNew && currDFNiz.isEmpty()) {
        ShowMessage(QStringLiteral("Define DATAFILE"));
        return;
    }
    if (!checkSizes({sbTSInitial.ed, sbTSNext.ed, edTSInc, edTSMin, edTSMax}))
        return;
    // After blank, an unchanged field has no value, and comparing it with T or F then gives false.
    // This is how the tests below tell "changed to off" from "not touched".
    TaTS r = readTS();
    if (!isNew) {
        blank(r, rTS, {&TaTS::Online, &TaTS::ReadOnly, &TaTS::Permanent, &TaTS::IniSize, &TaTS::NextSize,
                       &TaTS::Inc, &TaTS::Min, &TaTS::Unlimited, &TaTS::Value});
    }
    QString state;
    // A created tablespace is online already, so for a new one only Offline needs a second
    // statement. An existing one gets a statement when the choice differs from the snapshot.
    if (isNew && r.Online == QStringLiteral("F"))
        state = QStringLiteral("OFFLINE");
    else if (!isNew && r.Online)
        state = *r.Online == QStringLiteral("T") ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE NORMAL");

    const QString head = isNew ? QStringLiteral("CREATE TABLESPACE ") + name + currDFNiz
                               : QStringLiteral("ALTER TABLESPACE ") + name;
    // Kept apart from head so that comparing the two later shows whether a clause was added.
    QString stmt = head;
    const bool unlimited = r.Unlimited == QStringLiteral("T");
    // Opened only when something goes inside, as empty brackets would not be valid. Changing an
    // existing maximum from 249 to Unlimited empties Value and sets Unlimited to T, which gives
    // DEFAULT STORAGE ( MAXEXTENTS UNLIMITED).
    if (has(r.IniSize) || has(r.NextSize) || has(r.Inc) || has(r.Min) || has(r.Value) || (!isNew && unlimited)) {
        stmt += QStringLiteral(" DEFAULT STORAGE (");
        if (has(r.IniSize))
            stmt += QStringLiteral(" INITIAL ") + *r.IniSize + u' ' + sbTSInitial.unit();
        if (has(r.NextSize))
            stmt += QStringLiteral(" NEXT ") + *r.NextSize + u' ' + sbTSNext.unit();
        if (has(r.Min))
            stmt += QStringLiteral(" MINEXTENTS ") + *r.Min;
        if (has(r.Value))
            stmt += QStringLiteral(" MAXEXTENTS ") + *r.Value;
        else if (unlimited)
            stmt += QStringLiteral(" MAXEXTENTS UNLIMITED");
        if (has(r.Inc))
            stmt += QStringLiteral(" PCTINCREASE ") + *r.Inc;
        stmt += u')';
    }
    // A new tablespace states its type explicitly, while an existing one does so only when the
    // type was changed.
    if (r.Permanent)
        stmt += *r.Permanent == QStringLiteral("T") ? QStringLiteral(" PERMANENT") : QStringLiteral(" TEMPORARY");

    // If an ALTER has gained no clause, an empty string goes in and runChange skips it. The state
    // change, if there is one, is still run.
    if (!runChange(isNew || stmt != head ? stmt : QString(),
                   state.isEmpty() ? QString() : QStringLiteral("ALTER TABLESPACE \"") + name + QStringLiteral("\" ") + state))
        return;
    // The page now shows an existing tablespace: a second press must alter it and not try to
    // create it again.
    if (isNew) {
        fillTree();
        currNewUpdate = kModify;
        currName = name;
        edTSName->setEnabled(false);
        btTSDodaj->setEnabled(false);
    }
    // The values just written become the new base, so another press sends only later changes.
    rTS = readTS();
    fillTablespaceLists();
    ShowMessage(QStringLiteral("TABLESPACE ") + (isNew ? QStringLiteral("CREATED") : QStringLiteral("UPDATED"))
                + QStringLiteral("!"));
}

// ---- data file page

void TfmStorage::loadDatafile(const QString &name)
{
    // Sets up the page for an existing file: name and tablespace are locked, and the file is
    // marked as not belonging to a tablespace still being created.
    currAction = kDatafile;
    currNewUpdate = kModify;
    currName = name;
    m_dfForNewTS = false;
    edDFName->setText(name);
    edDFName->setEnabled(false);
    cbDFTablespace->setEnabled(false);
    rbDFOnline->setEnabled(true);
    rbDFOffline->setEnabled(true);
    // Has to come before the size is filled in, because leaving New File Size empties that box. To
    // resize, the user picks New File Size, which enables the box with the loaded size still in
    // it.
    rbDFExisting->setChecked(true);
    sbDFSize.setEnabled(false);
    // Turns true once a size has been read, and then a typed size is written as RESIZE and not as
    // SIZE.
    m_dfLoadedWithSize = false;
    try {
        readWith(*quRead,
                 QStringLiteral("select df.*,vdf.status statOnline from dba_data_files df,v$datafile vdf\n"
                                "where file_name=:ime  and vdf.file#=df.file_id"),
                 QStringLiteral("ime"), ora::otString, name, [&] {
            if (!quRead->Eof()) {
                const qint64 bytes = quRead->FieldAsInteger(QStringLiteral("bytes"));
                // The size is shown in the unit already pressed: 104857600 bytes give 102400 with
                // K and 100 with M.
                const bool kilo = sbDFSize.btK->isChecked();
                sbDFSize.ed->setText(QString::number(kilo ? bytes / 1024 : bytes / 1048576));
                m_dfLoadedWithSize = true;
                (quRead->FieldAsString(QStringLiteral("statOnline")) == QStringLiteral("ONLINE") ? rbDFOnline : rbDFOffline)
                    ->setChecked(true);
                cbDFTablespace->setCurrentIndex(cbDFTablespace->findText(quRead->FieldAsString(QStringLiteral("tablespace_name"))));
                const bool autoOn = quRead->FieldAsString(QStringLiteral("autoextensible")) == QStringLiteral("YES");
                // Set before the boxes below, because switching auto extend off clears the maximum
                // and its two choices.
                cbDFAuto->setChecked(autoOn);
                if (autoOn) {
                    QString value;
                    bool k = false;
                    incrementDisplay(quRead->FieldAsInteger(QStringLiteral("increment_by")), blockSize, value, k);
                    sbDFIncrement.ed->setText(value);
                    sbDFIncrement.setUnit(k);
                    const qint64 maxBlocks = quRead->FieldAsInteger(QStringLiteral("maxblocks"));
                    // The maximum is kept in blocks. With 8192-byte blocks, 64000 of them show as
                    // 500 M.
                    if (maxBlocks >= kUnlimitedBlocks) {
                        rbDFUnlimited->setChecked(true);
                        sbDFMax.ed->clear();
                    } else {
                        rbDFValue->setChecked(true);
                        sbDFMax.ed->setText(QString::number(maxBlocks * blockSize / 1048576));
                        sbDFMax.setUnit(false);
                    }
                } else {
                    sbDFIncrement.ed->clear();
                    sbDFMax.ed->clear();
                }
            }
        });
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    pcPages->setCurrentWidget(tsDatafile);
    rDF = readDF();
}

// Serves two cases: a file added to an existing tablespace, and the first file of a tablespace not
// yet created. In the second the tablespace and the status are locked, since the server knows
// neither the file nor its tablespace yet.
void TfmStorage::newDatafile(bool forNewTablespace)
{
    currAction = kDatafile;
    currNewUpdate = kNew;
    currName.clear();
    m_dfForNewTS = forNewTablespace;
    m_dfLoadedWithSize = false;
    edDFName->clear();
    edDFName->setEnabled(true);
    cbDFTablespace->setEnabled(!forNewTablespace);
    rbDFOnline->setChecked(true);
    rbDFOnline->setEnabled(!forNewTablespace);
    rbDFOffline->setEnabled(!forNewTablespace);
    rbDFNewSize->setChecked(true);
    sbDFSize.setEnabled(true);
    sbDFSize.ed->clear();
    // A check box signals only a change. Ticking it first makes sure that the untick reaches the
    // handler, which greys the growth boxes and clears the maximum, even when the box was already
    // off.
    cbDFAuto->setChecked(true);
    cbDFAuto->setChecked(false);
    // Coming here again replaces the earlier file clause. Until the run button is pressed there is
    // none, and the tablespace can't be created.
    if (forNewTablespace)
        currDFNiz.clear();
    pcPages->setCurrentWidget(tsDatafile);
    rDF = readDF();
}

// Like readTS, used for the snapshot and for the values to send. Both flags of the maximum can be
// off at once, which is the case while auto extend is off.
TaDF TfmStorage::readDF() const
{
    TaDF r;
    r.Name = edDFName->text().trimmed();
    r.Online = tf(rbDFOnline->isChecked());
    r.TableSpace = cbDFTablespace->currentText();
    r.UseExisting = tf(rbDFExisting->isChecked());
    r.FileSize = sbDFSize.ed->text().trimmed();
    r.EnableAuto = tf(cbDFAuto->isChecked());
    r.Increment = sbDFIncrement.ed->text().trimmed();
    r.Unlimited = tf(rbDFUnlimited->isChecked());
    r.Value = sbDFMax.ed->text().trimmed();
    return r;
}

// Ends in one of three ways: it stores a clause for the new tablespace, adds a file to an existing
// tablespace, or alters a file. The first one runs no statement.
void TfmStorage::btDFIzvediClick()
{
    const bool isNew = currNewUpdate == kNew;
    const QString file = edDFName->text().trimmed();
    if (file.isEmpty()) {
        ShowMessage(QStringLiteral("Enter DATAFILE name"));
        return;
    }
    // The name stands between single quotes in the DDL, and a quote inside it would end the
    // literal too early.
    if (file.contains(u'\'')) {
        ShowMessage(QStringLiteral("DATAFILE name may not contain a quote: ") + file);
        return;
    }
    if (!checkSizes({sbDFSize.ed, sbDFIncrement.ed, sbDFMax.ed}))
        return;
    TaDF r = readDF();
    if (!isNew) {
        blank(r, rDF, {&TaDF::Online, &TaDF::UseExisting, &TaDF::FileSize, &TaDF::EnableAuto, &TaDF::Increment,
                       &TaDF::Unlimited, &TaDF::Value});
    }
    QString state;
    // A file for a tablespace still to be created can't be switched yet, so no state statement is
    // made for it.
    if (!m_dfForNewTS) {
        if (isNew && r.Online == QStringLiteral("F"))
            state = QStringLiteral("OFFLINE");
        else if (!isNew && r.Online)
            state = *r.Online == QStringLiteral("T") ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE");
    }
    // The first form is a fragment with a leading space, put behind the tablespace name later.
    // File a.dbf with 100 M ends up as CREATE TABLESPACE TS1 DATAFILE 'a.dbf' SIZE 100M AUTOEXTEND
    // OFF, apart from double spaces and the clauses that follow.
    QString head = m_dfForNewTS ? QStringLiteral(" DATAFILE")
        : !isNew                ? QStringLiteral("ALTER DATABASE DATAFILE")
                                : QStringLiteral("ALTER TABLESPACE ") + cbDFTablespace->currentText()
                                      + QStringLiteral(" ADD DATAFILE");
    head += QStringLiteral(" '") + file + QStringLiteral("' ");
    QString clauses;
    // An existing file whose size was left alone has no FileSize here and gets no clause.
    if (has(r.FileSize))
        clauses += (m_dfLoadedWithSize ? QStringLiteral(" RESIZE ") : QStringLiteral(" SIZE ")) + *r.FileSize
            + sbDFSize.unit();
    const bool unlimited = r.Unlimited == QStringLiteral("T");
    // The check box is read directly, because EnableAuto has no value when auto extend was on
    // before and stays on. The clause is then still needed if the increment or the maximum
    // changed.
    if (cbDFAuto->isChecked() && (r.Unlimited || r.EnableAuto || has(r.Increment) || has(r.Value))) {
        clauses += QStringLiteral("  AUTOEXTEND ON ");
        if (has(r.Increment))
            clauses += QStringLiteral(" NEXT ") + *r.Increment + u' ' + sbDFIncrement.unit();
        if (has(r.Value))
            clauses += QStringLiteral(" MAXSIZE ") + *r.Value + sbDFMax.unit();
        else if (unlimited)
            clauses += QStringLiteral(" MAXSIZE UNLIMITED");
    } else if (!cbDFAuto->isChecked() && r.EnableAuto) {
        clauses += QStringLiteral(" AUTOEXTEND OFF");
    }
    if (m_dfForNewTS) {
        // Back to the tablespace page with its typed values untouched. currNewUpdate is still New,
        // so that page's run button builds the CREATE with this clause.
        currDFNiz = head + clauses;
        sgTSFiles->setItem(0, 0, new QTableWidgetItem(file));
        sgTSFiles->setItem(0, 1, new QTableWidgetItem(has(r.FileSize) ? *r.FileSize + sbDFSize.unit() : QString()));
        pcPages->setCurrentWidget(tsTablespace);
        return;
    }
    // A new file is added even without clauses; an existing one is altered only when there is a
    // clause.
    if (!runChange(!clauses.isEmpty() || isNew ? head + clauses : QString(),
                   state.isEmpty() ? QString() : QStringLiteral("ALTER DATABASE DATAFILE '") + file + QStringLiteral("'  ") + state))
        return;
    if (isNew)
        fillTree();
    ShowMessage(QStringLiteral("DATAFILE ") + (isNew ? QStringLiteral("CREATED") : QStringLiteral("UPDATED"))
                + QStringLiteral("!"));
    // The page shows the node as it is now.
    QTreeWidgetItem *node = tvStorage->currentItem();
    // The current item is asked for after fillTree, which deletes the old child items. After a
    // change the reload also takes a new snapshot; after an add, an open root overview is read
    // again.
    if (node && !isNew)
        tvStorageClick();
    else if (node && node->parent() == nullptr)
        showOverview(node);
}

// ---- rollback segment page

void TfmStorage::loadRollback(const QString &name)
{
    // The name, tablespace, initial size and minimum are locked for an existing segment, matching
    // the fields btRBIzvediClick leaves out of an ALTER.
    currAction = kRollbackSegment;
    currNewUpdate = kModify;
    currName = name;
    edRBName->setText(name);
    for (QWidget *w : {static_cast<QWidget *>(edRBName), static_cast<QWidget *>(cbRBTablespace),
                       static_cast<QWidget *>(edRBMin)})
        w->setEnabled(false);
    sbRBInitial.setEnabled(false);
    // Emptied first because the second query may give no row, for example for an offline segment,
    // and the size of the segment shown before would remain.
    sbRBOpt.ed->clear();
    // Carries the segment id from the first read to the second, as the two can't be nested on one
    // query. If the name isn't found it stays -1, which matches no segment.
    qint64 usn = -1;
    try {
        readWith(*quRead, QStringLiteral("select * from dba_rollback_segs\nwhere segment_name=:ime"),
                 QStringLiteral("ime"), ora::otString, name, [&] {
            if (!quRead->Eof()) {
                (quRead->FieldAsString(QStringLiteral("status")) == QStringLiteral("ONLINE") ? rbRBOnline : rbRBOffline)
                    ->setChecked(true);
                cbRBTablespace->setCurrentIndex(cbRBTablespace->findText(quRead->FieldAsString(QStringLiteral("tablespace_name"))));
                sbRBInitial.ed->setText(kb(quRead->FieldAsInteger(QStringLiteral("initial_extent"))));
                sbRBInitial.setUnit(true);
                sbRBNext.ed->setText(kb(quRead->FieldAsInteger(QStringLiteral("next_extent"))));
                sbRBNext.setUnit(true);
                edRBMin->setText(quRead->FieldAsString(QStringLiteral("min_extents")));
                edRBMax->setText(quRead->FieldAsString(QStringLiteral("max_extents")));
                usn = quRead->FieldAsInteger(QStringLiteral("segment_id"));
            }
        });
        // The optimal size of an online segment, in KB.
        readWith(*quRead, QStringLiteral("select optsize from v$rollstat where usn=:usn"),
                 QStringLiteral("usn"), ora::otInteger, usn, [&] {
            if (!quRead->Eof() && !quRead->FieldIsNull(0)) {
                sbRBOpt.ed->setText(kb(quRead->FieldAsInteger(0)));
                sbRBOpt.setUnit(true);
            }
        });
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    pcPages->setCurrentWidget(tsRollback);
    // Taken even after a failed read, so the comparison starts from what the page shows.
    rRB = readRB();
}

// Unlocks the fields that loadRollback locks and empties the page for a CREATE.
void TfmStorage::newRollback()
{
    currAction = kRollbackSegment;
    currNewUpdate = kNew;
    currName.clear();
    for (QWidget *w : {static_cast<QWidget *>(edRBName), static_cast<QWidget *>(cbRBTablespace),
                       static_cast<QWidget *>(edRBMin)})
        w->setEnabled(true);
    sbRBInitial.setEnabled(true);
    for (QLineEdit *e : {edRBName, sbRBInitial.ed, sbRBNext.ed, sbRBOpt.ed, edRBMin, edRBMax})
        e->clear();
    cbRBTablespace->setCurrentIndex(-1);
    // Offline is what CREATE ROLLBACK SEGMENT gives, so the default needs no second statement.
    rbRBOffline->setChecked(true);
    pcPages->setCurrentWidget(tsRollback);
    rRB = readRB();
}

// An empty optimal size is kept as an empty value and not left out, since btRBIzvediClick gives it
// a meaning.
TaRB TfmStorage::readRB() const
{
    TaRB r;
    r.Name = edRBName->text().trimmed();
    r.Online = tf(rbRBOnline->isChecked());
    r.TableSpace = cbRBTablespace->currentText();
    r.IniSize = sbRBInitial.ed->text().trimmed();
    r.NextSize = sbRBNext.ed->text().trimmed();
    r.OptSize = sbRBOpt.ed->text().trimmed();
    r.MinNum = edRBMin->text().trimmed();
    r.Max = edRBMax->text().trimmed();
    return r;
}

// Creates or alters the segment, then takes a new snapshot so that a repeated press sends only new
// changes.
void TfmStorage::btRBIzvediClick()
{
    const bool isNew = currNewUpdate == kNew;
    QString name = edRBName->text().trimmed();
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral("Enter ROLLBACK SEGMENT NAME name"));
        return;
    }
    // Also holds for an existing segment, whose combo is filled by the load and locked.
    if (cbRBTablespace->currentText().isEmpty()) {
        ShowMessage(QStringLiteral("Define TABLESPACE NAME"));
        return;
    }
    if (isNew) {
        if (!newObjectName(edRBName, QStringLiteral("ROLLBACK SEGMENT"), name))
            return;
    }
    if (!checkSizes({sbRBInitial.ed, sbRBNext.ed, sbRBOpt.ed, edRBMin, edRBMax}))
        return;
    TaRB r = readRB();
    QString state;
    if (isNew) {
        // The reverse of the tablespace page: a new segment starts offline, so only Online needs a
        // second statement.
        if (r.Online == QStringLiteral("T"))
            state = QStringLiteral("ONLINE");
    } else {
        // An ALTER can't change the initial extent or the minimum, so both are dropped whatever
        // the page shows.
        r.IniSize.reset();
        r.MinNum.reset();
        // The tablespace combo is locked for an existing segment, so its text equals the snapshot
        // and no TABLESPACE clause appears in an ALTER.
        blank(r, rRB, {&TaRB::NextSize, &TaRB::OptSize, &TaRB::Max, &TaRB::TableSpace, &TaRB::Online});
        if (r.Online)
            state = *r.Online == QStringLiteral("T") ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE");
    }
    const QString head = (isNew ? QStringLiteral("CREATE") : QStringLiteral("ALTER")) + QStringLiteral(" ROLLBACK SEGMENT ")
        + name;
    QString stmt = head;
    if (r.TableSpace)
        stmt += QStringLiteral(" TABLESPACE \"") + *r.TableSpace + u'"';
    // OptSize is tested for having a value and not with has, because an emptied box must open the
    // brackets too. A new segment has such a value each time and so gets a STORAGE clause.
    if (has(r.IniSize) || has(r.NextSize) || r.OptSize || has(r.MinNum) || has(r.Max)) {
        stmt += QStringLiteral(" STORAGE (");
        if (has(r.IniSize))
            stmt += QStringLiteral(" INITIAL ") + *r.IniSize + u' ' + sbRBInitial.unit();
        if (has(r.NextSize))
            stmt += QStringLiteral(" NEXT ") + *r.NextSize + u' ' + sbRBNext.unit();
        // A size of 4096 cleared by the user is changed but empty and gives OPTIMAL NULL, which
        // takes the optimal size away. An untouched box has no value and gives nothing.
        if (has(r.OptSize))
            stmt += QStringLiteral(" OPTIMAL ") + *r.OptSize + u' ' + sbRBOpt.unit();
        else if (r.OptSize)
            stmt += QStringLiteral(" OPTIMAL NULL ");
        if (has(r.MinNum))
            stmt += QStringLiteral(" MINEXTENTS ") + *r.MinNum;
        if (has(r.Max))
            stmt += QStringLiteral(" MAXEXTENTS ") + *r.Max;
        stmt += u')';
    }
    // With no clause added, only the state change runs, if there is one. Changing the next extent
    // from 1024 to 2048 K gives STORAGE ( NEXT 2048 K).
    if (!runChange(stmt != head ? stmt : QString(),
                   state.isEmpty() ? QString() : QStringLiteral("ALTER ROLLBACK SEGMENT \"") + name + QStringLiteral("\" ") + state))
        return;
    if (isNew) {
        fillTree();
        currNewUpdate = kModify;
        currName = name;
    }
    ShowMessage(QStringLiteral("ROLLBACK SEGMENT ") + (isNew ? QStringLiteral("CREATED") : QStringLiteral("UPDATED")));
    // A new segment is loaded again, which locks the fixed fields and shows the sizes the server
    // really gave it.
    if (isNew)
        loadRollback(name);
    else
        rRB = readRB();
}

// ---- tree commands

void TfmStorage::mnTSKreiranjeClick()
{
    newTablespace();
}

void TfmStorage::mnDFKreiranjeClick()
{
    newDatafile(false);
}

void TfmStorage::mnRBKreiranjeClick()
{
    newRollback();
}

void TfmStorage::pmCreateClick()
{
    QTreeWidgetItem *node = tvStorage->currentItem();
    if (!node) {
        ShowMessage(QStringLiteral("Choose Action !"));
        return;
    }
    // Holds a kind such as Tablespace here, while pmDeleteClick stores the upper-case root caption
    // in the same field. A root and its children give the same kind, so Create works on either.
    mCurrTDR = kindOf(node);
    if (mCurrTDR == kTablespace)
        newTablespace();
    else if (mCurrTDR == kDatafile)
        newDatafile(false);
    else
        newRollback();
}

// Drops the object of the selected child after a question. A root is answered with a message
// alone, as there is nothing definite to drop.
void TfmStorage::pmDeleteClick()
{
    QTreeWidgetItem *node = tvStorage->currentItem();
    if (!node) {
        ShowMessage(QStringLiteral("Choose Action !"));
        return;
    }
    if (!node->parent()) {
        const QString kind = node == tnTablespaces ? QStringLiteral("TABLESPACES")
            : node == tnDataFiles                  ? QStringLiteral("DATAFILES")
                                                   : QStringLiteral("ROLLBACK SEGMENT");
        ShowMessage(QStringLiteral("Chose ") + kind);
        return;
    }
    mCurrTDR = node->parent()->text(0).toUpper();
    mCurrTDRName = node->text(0);
    if (MessageDlg(QStringLiteral("DELETE ") + mCurrTDR + QStringLiteral("   ") + mCurrTDRName, common::mtConfirmation,
                   common::mbYesNo)
        != common::mrYes)
        return;
    bool ok = false;
    if (mCurrTDR == QStringLiteral("TABLESPACES")) {
        // No INCLUDING CONTENTS is given, so the server refuses to drop a tablespace that still
        // holds objects, and runStorageDDL shows the error.
        ok = runStorageDDL(QStringLiteral("DROP TABLESPACE") + u' ' + mCurrTDRName);
    } else if (mCurrTDR == QStringLiteral("DATAFILES")) {
        ShowMessage(QStringLiteral("YOU CAN DELETE DATAFILE ONLY WITH DROP TABLESPACE STATEMENT"));
        return;
    } else {
        ok = runStorageDDL(QStringLiteral("DROP ROLLBACK SEGMENT ") + mCurrTDRName);
    }
    // After an error the tree and the page stay as they were, with the failed statement still in
    // view.
    if (!ok)
        return;
    meSQL->hide();
    fillTree();
    fillTablespaceLists();
    // The page may still show the dropped object, and its run button would act on a name that is
    // gone.
    pcPages->setCurrentWidget(tsEmpty);
}

} // namespace tavo::monitor
