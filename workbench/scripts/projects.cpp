/*
 * Shows the rows of TAVO_UTIL.TAVO_PL for one project, type and name pattern in a grid and works
 * on the SQL file a row points at. A change of project, type or name ends in reopen, which binds
 * the three filters and opens quTAVO_PL again; the grid, the comment memo and the handlers share
 * its current row. Posted edits pass through updateRecord into a cache, which applyWithCommit
 * sends. A row becomes a file through fileOfCurrentRow and then localFile, while
 * prenosniDirektorij turns a real folder back into an alias; both directions depend on
 * loadAliases. Compiling all and searching step the same data set and let events run meanwhile, so
 * they check that the form still exists.
 */
#include "workbench/scripts/projects.h"

#include "common/dialoghooks.h"
#include "common/imessagedlg.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/dataset/oraclefieldmapper.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "workbench/schema/allgrant.h"
#include "workbench/plsql/checkver.h"
#include "workbench/scripts/crscript.h"
#include "workbench/plsql/editpl.h"
#include "workbench/plsql/errors.h"
#include "workbench/shared/uppercaseedit.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace tavo::workbench {

namespace {

void message(const QString &text, common::TMsgDlgType type = common::mtInformation)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

// A stored path in this machine's form, for comparing folders.
QString comparable(const QString &folder)
{
    // Mapping first gives the path forward slashes to trim. Trailing ones go, so a folder stored
    // with a closing separator equals the same folder without it; a lone "/" stays, since the root
    // must not become an empty text.
    QString p = platform::mapWindowsPath(folder);
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

// Sets an editable combo's text without running its change handler again.
void setComboText(QComboBox *box, const QString &text)
{
    // An equal text is left alone, so the line edit and its caret are not touched on the usual key
    // press that needs no change of case.
    if (box->currentText() == text)
        return;
    const QSignalBlocker block(box);
    // setEditText moves the caret to the end. The handlers upper-case the text while the user
    // types, so without putting the caret back, a letter typed in the middle of a name would throw
    // the next one to the end.
    const int caret = box->lineEdit() ? box->lineEdit()->cursorPosition() : 0;
    box->setEditText(text);
    if (box->lineEdit())
        box->lineEdit()->setCursorPosition(caret);
}

} // namespace

// The order matters: the queries get their session and SQL first, buildForm then creates the
// controls the data set's handlers use, setTexts changes their labels, and only after that is
// anything opened.
TfmProject::TfmProject(TMainContext &main, QWidget *parent) : QMainWindow(parent), m_main(main)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmProject"));
    quTAVO_PL = std::make_unique<ora::TOracleDataSet>();
    quDyn = std::make_unique<ora::TOracleQuery>();
    quDir = std::make_unique<ora::TOracleQuery>();
    quProjects = std::make_unique<ora::TOracleQuery>();
    quTAVO_PL->SetSession(&m_main.osOracle);
    for (ora::TOracleQuery *q : {quDyn.get(), quDir.get(), quProjects.get()})
        q->SetSession(&m_main.osOracle);
    // The type ALL switches the type condition off, and rows without a name pass whatever pattern
    // is set. Oracle ignores case in bind names, so :tip and :TIP are one variable and one
    // declaration serves both.
    quTAVO_PL->SQL() = QStringList{QStringLiteral("select proj.*,proj.rowid"),
                                   QStringLiteral("from TAVO_UTIL.TAVO_PL  PROJ"),
                                   QStringLiteral("where PROJECT=:PROJECT and (:tip ='ALL'  or TYPE=:TIP) and "),
                                   QStringLiteral("          (name is null   or name like :name)"),
                                   QStringLiteral("order by position,name")};
    quTAVO_PL->DeclareVariable(QStringLiteral("PROJECT"), ora::otString);
    quTAVO_PL->DeclareVariable(QStringLiteral("TIP"), ora::otString);
    quTAVO_PL->DeclareVariable(QStringLiteral("name"), ora::otString);
    // With cached updates a Post reaches the server only through ApplyUpdates. That is why
    // AfterPost and AfterDelete below both call applyWithCommit.
    quTAVO_PL->SetCachedUpdates(true);
    quTAVO_PL->OnNewRecord = [this](ora::TOracleDataSet &) { newRecord(); };
    quTAVO_PL->BeforePost = [this](ora::TOracleDataSet &) { updateRecord(); };
    // During tbInsertClick m_batch holds this back, so that many new rows go out in one apply
    // instead of one for each file.
    quTAVO_PL->AfterPost = [this](ora::TOracleDataSet &) {
        if (!m_batch)
            applyWithCommit();
    };
    quTAVO_PL->AfterDelete = [this](ora::TOracleDataSet &) { applyWithCommit(); };
    // The file text belongs to the row that was clicked; moving to another row empties the pane
    // until that row is clicked too.
    quTAVO_PL->AfterScroll = [this](ora::TOracleDataSet &) { meFileCont->clear(); };
    // The two literals must stay equal to kDirectoryPosition and kDirectory. updateRecord gives
    // alias rows that position, and loadAliases would find no rows if the values drifted apart.
    quDir->SQL() = QStringList{QStringLiteral("select * from TAVO_UTIL.TAVO_PL"),
                               QStringLiteral("   where position=-1000 and project='DIRECTORY'")};
    quProjects->SQL() = QStringList{QStringLiteral("select project from TAVO_UTIL.TAVO_PL"),
                                    QStringLiteral("group by project"), QStringLiteral("order by project  ")};
    buildForm();

    setTexts();
    try {
        // Filling the list chooses no project.
        const QSignalBlocker block(cbActiveProject);
        quProjects->Execute();
        while (!quProjects->Eof()) {
            cbActiveProject->addItem(quProjects->FieldAsString(0));
            quProjects->Next();
        }
        quProjects->Close();
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
    if (!m_main.slovenian())
        setWindowTitle(windowTitle() + QStringLiteral("  (") + m_main.connUser + u'@' + m_main.connServer + u')');
    // The first addItem made the first project current, so this replaces it with the remembered
    // one, even when that is empty. setComboText blocks the box's signals, which is why the change
    // handler is called by hand below.
    setComboText(cbActiveProject, m_main.CurrentActiveProject);
    setComboText(cbType, m_main.CurrentActiveType);
    if (!m_main.CurrentActiveProject.isEmpty())
        cbActiveProjectChange();
    loadAliases();
}

// The data set is a member and dies before the base class deletes the child widgets. The model and
// the mapper are such children, so they let go of it here; otherwise they would hold a dangling
// pointer during their own destruction.
TfmProject::~TfmProject()
{
    if (projectModel)
        projectModel->SetDataSet(nullptr);
    if (mapper)
        mapper->SetDataSet(nullptr);
}

// The form has no parent and deletes itself on close, so a caller that keeps the pointer must
// expect it to become invalid at any time events are processed.
TfmProject *TfmProject::open(TMainContext &main)
{
    auto *f = new TfmProject(main);
    f->show();
    return f;
}

void TfmProject::buildForm()
{
    resize(860, 600);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbProject"));
    addToolBar(bar);
    // Creates a button and stores it through the reference in its member. The texts pass through
    // fromLatin1, so they must stay within Latin-1; setTexts replaces the hints from UTF-8 where
    // Slovenian letters are needed.
    auto tool = [&](QToolButton *&b, const char *name, const char *text, const char *hint) {
        b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        b->setToolTip(QString::fromLatin1(hint));
        bar->addWidget(b);
    };
    tool(tbInsert, "tbInsert", "Insert", "Insert records into project");
    tool(tbDelete, "tbDelete", "Delete", "Delete record from project");
    tool(tbCompile, "tbCompile", "Compile", "Compile Current Script");
    tool(btCompileAll, "btCompileAll", "Compile All", "Compile All Scripts");
    tool(tbEdit, "tbEdit", "Edit", "Edit/Compile Script");
    tool(tbErrors, "tbErrors", "Errors", "Errors");
    tool(tbGenerate, "tbGenerate", "Script", "Generate Script");
    tool(tbGrants, "tbGrants", "Grants", "Grants");
    tool(tbCheckVersion, "tbCheckVersion", "Version", "Check Version of PL/SQL blocks");
    tool(tbExit, "tbExit", "Exit", "Exit");

    auto *central = new QWidget(this);
    auto *lay = new QVBoxLayout(central);
    auto *top = new QHBoxLayout;
    laProject = new QLabel(QStringLiteral("PROJECT : "), central);
    cbActiveProject = new QComboBox(central);
    cbActiveProject->setObjectName(QStringLiteral("cbActiveProject"));
    cbActiveProject->setEditable(true);
    cbActiveProject->setInsertPolicy(QComboBox::NoInsert);
    cbActiveProject->setMinimumContentsLength(16);
    laType = new QLabel(QStringLiteral("Type:"), central);
    cbType = new QComboBox(central);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->setEditable(true);
    cbType->setInsertPolicy(QComboBox::NoInsert);
    cbType->addItems({QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"), QStringLiteral("TRIGGER"),
                      QStringLiteral("PACKAGE"), QStringLiteral("ALL")});
    cbType->setEditText(QStringLiteral("ALL"));
    laName = new QLabel(QStringLiteral("Name:"), central);
    edName = new QLineEdit(central);
    edName->setObjectName(QStringLiteral("edName"));
    laSearch = new QLabel(QStringLiteral("Search:"), central);
    edSearch = new QLineEdit(central);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    BitBtn1 = new QPushButton(QStringLiteral("."), central);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setMaximumWidth(30);
    for (QWidget *w : std::initializer_list<QWidget *>{laProject, cbActiveProject, laType, cbType, laName, edName,
                                                        laSearch, edSearch, BitBtn1})
        top->addWidget(w);
    lay->addLayout(top);

    auto *split = new QSplitter(Qt::Vertical, central);
    dbgProject = new QTableView(split);
    dbgProject->setObjectName(QStringLiteral("dbgProject"));
    dbgProject->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgProject->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click opens the file: editing starts from the keyboard.
    dbgProject->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    projectModel = new ora::TOracleDataModel(dbgProject);
    dbgProject->setModel(projectModel);
    projectModel->followView(dbgProject);
    projectModel->SetDataSet(quTAVO_PL.get());
    connect(projectModel, &ora::TOracleDataModel::errorOccurred, this,
            [](const QString &m) { message(m, common::mtError); });
    // The grid's columns in the order of the form, the project and the long
    // comment (shown below) out of it.
    connect(projectModel, &QAbstractItemModel::modelReset, this, [this] {
        if (!quTAVO_PL->Active())
            return;
        QHeaderView *h = dbgProject->horizontalHeader();
        const QStringList order{QStringLiteral("POSITION"), QStringLiteral("NAME"), QStringLiteral("DESCRIPTION"),
                                QStringLiteral("FILE_DIR"), QStringLiteral("TYPE")};
        // The query selects every column of the table plus the rowid, so whatever is not in the
        // order list is hidden. Field names are compared in upper case.
        for (int c = 0; c < projectModel->columnCount(); ++c) {
            const QString field = quTAVO_PL->Fields(projectModel->fieldOfColumn(c)).FieldName().toUpper();
            dbgProject->setColumnHidden(c, !order.contains(field));
        }
        // Column i goes to visual place i. Places 0 to i-1 are already filled and a move from the
        // right does not disturb them, but it shifts the columns in between, so visualIndex is
        // asked again for each one. A field missing from the result gives -1 and is passed over.
        for (int i = 0; i < order.size(); ++i) {
            ora::TField *f = quTAVO_PL->FindField(order[i]);
            const int column = f ? projectModel->columnOfField(f->Index()) : -1;
            if (column >= 0)
                h->moveSection(h->visualIndex(column), i);
        }
    });
    connect(dbgProject, &QAbstractItemView::clicked, this, [this] { dbgProjectCellClick(); });
    // Rows of DIRECTORY describe folders, not files, so a double click there opens nothing. The
    // context menu below is held back for the same reason.
    connect(dbgProject, &QAbstractItemView::doubleClicked, this, [this] {
        if (!inDirectory())
            openInEditor(false);
    });
    pmProject = new QMenu(dbgProject);
    pmProject->setObjectName(QStringLiteral("pmProject"));
    miFindPath = pmProject->addAction(QStringLiteral("Find path"));
    miFindPath->setObjectName(QStringLiteral("miFindPath"));
    connect(miFindPath, &QAction::triggered, this, [this] { miFindPathClick(); });
    dbgProject->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgProject, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (!inDirectory())
            pmProject->popup(dbgProject->viewport()->mapToGlobal(at));
    });

    auto *bottom = new QWidget(split);
    auto *memos = new QVBoxLayout(bottom);
    memos->setContentsMargins(0, 0, 0, 0);
    meComment = new QPlainTextEdit(bottom);
    meComment->setObjectName(QStringLiteral("meComment"));
    meComment->setMaximumHeight(80);
    meFileCont = new QPlainTextEdit(bottom);
    meFileCont->setObjectName(QStringLiteral("meFileCont"));
    meFileCont->setReadOnly(true);
    meFileCont->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Qt delivers mouse events of a scrolling text widget to its viewport, so the filter has to
    // sit there; on meFileCont itself it would miss the double click.
    meFileCont->viewport()->installEventFilter(this);
    memos->addWidget(meComment);
    memos->addWidget(meFileCont, 1);
    split->addWidget(dbgProject);
    split->addWidget(bottom);
    lay->addWidget(split, 1);
    setCentralWidget(central);

    mapper = new ora::TOracleFieldMapper(this);
    mapper->SetDataSet(quTAVO_PL.get());
    mapper->AddMapping(meComment, QStringLiteral("COMMENT_LONG"));
    connect(mapper, &ora::TOracleFieldMapper::errorOccurred, this,
            [](const QString &m) { message(m, common::mtError); });

    // Connected only after the boxes have their first texts. Connected earlier, filling cbType
    // would run cbTypeChange, overwrite m_main.CurrentActiveType and open the data set before the
    // remembered values are restored.
    connect(cbActiveProject, &QComboBox::currentTextChanged, this, [this] { cbActiveProjectChange(); });
    connect(cbType, &QComboBox::currentTextChanged, this, [this] { cbTypeChange(); });
    connect(edName, &QLineEdit::textChanged, this, [this] { edNameChange(); });
    // The search compares this text with the upper-cased file text, so a needle holding small
    // letters would never match.
    upperCaseAsTyped(edSearch);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(tbInsert, &QToolButton::clicked, this, [this] { tbInsertClick(); });
    connect(tbDelete, &QToolButton::clicked, this, [this] { tbDeleteClick(); });
    connect(tbCompile, &QToolButton::clicked, this, [this] { openInEditor(true); });
    connect(btCompileAll, &QToolButton::clicked, this, [this] { btCompileAllClick(); });
    connect(tbEdit, &QToolButton::clicked, this, [this] { openInEditor(false); });
    connect(tbErrors, &QToolButton::clicked, this, [this] { TfmErrors::open(m_main); });
    connect(tbGenerate, &QToolButton::clicked, this, [this] { tbGenerateClick(); });
    connect(tbGrants, &QToolButton::clicked, this, [this] { TfmGrantAll::open(m_main); });
    connect(tbCheckVersion, &QToolButton::clicked, this, [this] { TfmCheckVersion::open(m_main); });
    connect(tbExit, &QToolButton::clicked, this, [this] { close(); });
    setWindowTitle(QStringLiteral("PROJECT"));
}

// Needs the controls of buildForm. The English texts are set first and serve as the default; the
// Slovenian ones then overwrite them, along with the title and the labels.
void TfmProject::setTexts()
{
    nizActiveProject = QStringLiteral("ACTIVE PROJECT  ");
    nizActiveType = QStringLiteral("ACTIVE TYPE ");
    nizDefine = QStringLiteral("DEFINE ");
    nizChooseType = QStringLiteral("Choose Type");
    nizEdit = QStringLiteral("EDIT : ");
    if (!m_main.slovenian())
        return;
    setWindowTitle(QStringLiteral("PROJEKTI"));
    nizActiveProject = QStringLiteral("AKTIVNI PROJEKT  ");
    nizActiveType = QStringLiteral("AKTIVNI TIP  ");
    nizDefine = QStringLiteral("DEFINIRAJ ");
    nizChooseType = QStringLiteral("Izberi tip");
    nizEdit = QStringLiteral("AŽURIRAJ : ");
    laProject->setText(QStringLiteral("PROJEKT"));
    laType->setText(QStringLiteral("Tip:"));
    laName->setText(QStringLiteral("Ime:"));
    laSearch->setText(QStringLiteral("Išči:"));
    const QList<QPair<QToolButton *, const char *>> hints{
        {tbInsert, "Dodaj v projekt"},
        {tbDelete, "Briši iz projekta"},
        {tbCompile, "Prevedi izbrani PL/SQL blok"},
        {btCompileAll, "Prevedi vse"},
        {tbEdit, "Ažuriranje"},
        {tbErrors, "Napake"},
        {tbGenerate, "Kreiranje skripte"},
        {tbGrants, "Pravice"},
        {tbCheckVersion, "Testiranje verzij PL/SQL blokov"},
        {tbExit, "Izhod"}};
    for (const auto &h : hints)
        h.first->setToolTip(QString::fromUtf8(h.second));
}

bool TfmProject::inDirectory() const
{
    return cbActiveProject->currentText().toUpper() == kDirectory;
}

// ---------------------------------------------------------------------------
// Folders

void TfmProject::loadAliases()
{
    // Starting from empty lists lets the aliases be loaded again without doubling them.
    dirBuf.clear();
    dirDrive.clear();
    try {
        quDir->Execute();
        while (!quDir->Eof()) {
            const QString name = quDir->FieldAsString(QStringLiteral("NAME")).toUpper();
            const QString dir = quDir->FieldAsString(QStringLiteral("FILE_DIR")).toUpper();
            if (name == kDrive)
                dirDrive = dir;
            else
                dirBuf.append({name, dir});
            quDir->Next();
        }
        quDir->Close();
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
    // Expanded in a second pass because the query has no order and the #DRIVE row may come after
    // the aliases that use it. With the drive text "D:" a path "#DRIVE\SRC" becomes "D:\SRC". The
    // #DRIVE row itself is kept out of dirBuf, so it is not counted by dirStevec.
    for (auto &alias : dirBuf)
        if (alias.second.startsWith(kDrive))
            alias.second = dirDrive + alias.second.mid(kDrive.size());
}

// The folder must equal an alias name as a whole: with an alias "#SRC" for "C:\WORK", "#src" gives
// "C:\WORK", while "#SRC\SUB" is not taken apart and comes back upper-cased. An unknown alias is
// likewise returned as it stands.
QString TfmProject::pretvoriDirektorij(const QString &folder) const
{
    const QString upper = folder.toUpper();
    if (upper.startsWith(u'#'))
        for (const auto &alias : dirBuf)
            if (alias.first == upper)
                return alias.second;
    return upper;
}

QString TfmProject::prenosniDirektorij(const QString &folder) const
{
    const QString upper = folder.toUpper();
    const QString local = comparable(upper);
    // An empty folder is not looked up, so it cannot match an alias whose path is empty. When
    // several aliases share one path, the first one loaded wins.
    if (!local.isEmpty())
        for (const auto &alias : dirBuf)
            if (comparable(alias.second).compare(local, Qt::CaseInsensitive) == 0)
                return alias.first;
    return upper;
}

int TfmProject::desnaPozicija(const QString &niz)
{
    // Both separators count, since the file dialog may return either form. For "C:\SRC\A.SQL" the
    // last separator has index 6 and the result is 7, which is at once the length of the folder
    // with its separator and the index where the name begins.
    const qsizetype i = std::max(niz.lastIndexOf(u'\\'), niz.lastIndexOf(u'/'));
    return i < 0 ? -1 : int(i) + 1;
}

// Needs an open data set with a current row. With FILE_DIR "#SRC" standing for "C:\WORK" and NAME
// "LOAD" the result is "C:\WORK\LOAD.SQL". This is the Windows form for titles and messages; it
// goes through localFile before a file is opened.
QString TfmProject::fileOfCurrentRow() const
{
    return pretvoriDirektorij(quTAVO_PL->FieldByName(QStringLiteral("FILE_DIR")).AsString()) + u'\\' +
           quTAVO_PL->FieldByName(QStringLiteral("NAME")).AsString() + QStringLiteral(".SQL");
}

QString TfmProject::localFile(const QString &file)
{
    // Stored folders are upper-cased, so on a file system that tells case apart the plain mapped
    // path would often miss the file. The lookup therefore ignores case.
    return platform::existingPathIgnoringCase(platform::mapWindowsPath(file));
}

// On failure the text is left untouched and the message has already been shown, so callers just
// stop.
bool TfmProject::readFile(const QString &file, QString *text)
{
    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly)) {
        message(file + QStringLiteral(": ") + (QFileInfo::exists(file) ? f.errorString() : QStringLiteral("File not found")),
                common::mtError);
        return false;
    }
    *text = platform::fromAnsi(f.readAll());
    return true;
}

// ---------------------------------------------------------------------------
// The project, type and name

void TfmProject::cbActiveProjectChange()
{
    // The project is kept in upper case in the box and in m_main. Writing it back with signals
    // blocked keeps this handler from calling itself.
    const QString project = cbActiveProject->currentText().toUpper();
    setComboText(cbActiveProject, project);
    m_main.CurrentActiveProject = project;
    reopen();
    // Alias rows are shown whatever their type, so the type filter is switched to ALL. The signal
    // is blocked here too, hence the direct call, which opens the data set a second time with the
    // new type.
    if (project == kDirectory) {
        setComboText(cbType, QStringLiteral("ALL"));
        cbTypeChange();
    }
    miFindPath->setEnabled(project != kDirectory);
}

void TfmProject::cbTypeChange()
{
    const QString type = cbType->currentText().toUpper();
    setComboText(cbType, type);
    m_main.CurrentActiveType = type;
    reopen();
}

void TfmProject::edNameChange()
{
    reopen();
}

void TfmProject::reopen()
{
    // Closed first so that Open runs the query with the new values. If Open fails the data set
    // stays closed, which is why the handlers test Active before they use a row.
    quTAVO_PL->Close();
    quTAVO_PL->SetVariable(QStringLiteral("PROJECT"), m_main.CurrentActiveProject);
    quTAVO_PL->SetVariable(QStringLiteral("TIP"), m_main.CurrentActiveType);
    // The pattern matches anywhere in the name: "AB" is bound as "%AB%", and an empty box gives
    // "%%", which lets any name through. The text is not upper-cased, so the match depends on
    // case.
    quTAVO_PL->SetVariable(QStringLiteral("name"), QStringLiteral("%") + edName->text() + u'%');
    try {
        quTAVO_PL->Open();
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
    meFileCont->clear();
}

// ---------------------------------------------------------------------------
// Rows

void TfmProject::newRecord()
{
    quTAVO_PL->FieldByName(QStringLiteral("PROJECT")).SetAsString(cbActiveProject->currentText());
    quTAVO_PL->FieldByName(QStringLiteral("TYPE")).SetAsString(cbType->currentText());
    if (inDirectory())
        quTAVO_PL->FieldByName(QStringLiteral("POSITION")).SetAsInteger(kDirectoryPosition);
}

// Runs before each Post, whichever way the row was changed. Ordinary rows have their folder turned
// into an alias where one fits, which keeps the project portable.
void TfmProject::updateRecord()
{
    ora::TField &dir = quTAVO_PL->FieldByName(QStringLiteral("FILE_DIR"));
    if (!inDirectory()) {
        dir.SetAsString(prenosniDirektorij(dir.AsString()));
        return;
    }
    // Alias rows are brought to the form loadAliases and pretvoriDirektorij expect: the fixed
    // position, an upper-case path and a name with a leading "#". A name typed as "SRC" is stored
    // as "#SRC".
    quTAVO_PL->FieldByName(QStringLiteral("POSITION")).SetAsInteger(kDirectoryPosition);
    dir.SetAsString(dir.AsString().toUpper());
    ora::TField &name = quTAVO_PL->FieldByName(QStringLiteral("NAME"));
    if (!name.AsString().startsWith(u'#'))
        name.SetAsString(QStringLiteral("#") + name.AsString());
}

void TfmProject::applyWithCommit()
{
    try {
        m_main.osOracle.ApplyUpdates({quTAVO_PL.get()}, true);
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    } catch (const ora::EDatabaseError &e) {
        message(e.Message(), common::mtError);
    }
}

void TfmProject::dbgProjectCellClick()
{
    // Only a row at rest is read; while it is being edited or inserted its folder and name may be
    // half typed. A file that cannot be opened gives no message here, unlike in readFile, as a
    // click may be meant only to select the row.
    if (!quTAVO_PL->Active() || quTAVO_PL->IsEmpty() || quTAVO_PL->State() != ora::dsBrowse)
        return;
    activeFile = fileOfCurrentRow();
    const QString file = localFile(activeFile);
    QFile f(file);
    if (QFileInfo(file).isFile() && f.open(QIODevice::ReadOnly))
        meFileCont->setPlainText(platform::fromAnsi(f.readAll()));
}

void TfmProject::tbInsertClick()
{
    QString missing;
    // Both missing values are gathered into one message, for instance "DEFINE ACTIVE PROJECT
    // ACTIVE TYPE ".
    if (cbActiveProject->currentText().isEmpty())
        missing = nizActiveProject;
    if (cbType->currentText().isEmpty())
        missing += nizActiveType;
    if (!missing.isEmpty()) {
        message(nizDefine + missing);
        return;
    }
    if (!quTAVO_PL->Active())
        return;
    common::FileDialogRequest request;
    request.caption = QStringLiteral("Open");
    request.filter = QStringLiteral("SQL Files (*.sql)");
    request.directory = platform::mapWindowsPath(m_main.CurrentEditInitDir);
    const QStringList files = common::askFileNames(this, request);
    if (files.isEmpty())
        return;
    // Set before the first Post and cleared before applyWithCommit, so the rows stay in the cache
    // until the whole choice of files has been gone through.
    m_batch = true;
    for (const QString &file : files) {
        const int at = desnaPozicija(file);
        const QString folder = at > 0 ? file.left(at - 1) : QString();
        QString name = at > 0 ? file.mid(at) : file;
        // Takes off the four characters of ".sql", so "A.sql" is stored as "A"; fileOfCurrentRow
        // adds ".SQL" again. The dialog's filter is what makes this length right.
        name.chop(4);
        try {
            quTAVO_PL->Insert();
            quTAVO_PL->FieldByName(QStringLiteral("PROJECT")).SetAsString(cbActiveProject->currentText());
            quTAVO_PL->FieldByName(QStringLiteral("FILE_DIR")).SetAsString(prenosniDirektorij(folder));
            quTAVO_PL->FieldByName(QStringLiteral("NAME")).SetAsString(name);
            quTAVO_PL->FieldByName(QStringLiteral("DESCRIPTION")).SetAsString(QStringLiteral("desc"));
            quTAVO_PL->FieldByName(QStringLiteral("TYPE")).SetAsString(cbType->currentText());
            // New files start at position 1, within the range that is compiled. In DIRECTORY this
            // value does not last: updateRecord runs at Post and sets kDirectoryPosition.
            quTAVO_PL->FieldByName(QStringLiteral("POSITION")).SetAsInteger(1);
            quTAVO_PL->FieldByName(QStringLiteral("COMMENT_LONG")).Clear();
            quTAVO_PL->Post();
        } catch (const std::exception &) {
            // A row that cannot be posted is left out; the next file follows.
            try {
                quTAVO_PL->Cancel();
            } catch (const std::exception &) {
            }
        }
    }
    m_batch = false;
    applyWithCommit();
}

void TfmProject::tbDeleteClick()
{
    if (!quTAVO_PL->Active() || quTAVO_PL->IsEmpty())
        return;
    try {
        // The deletion is sent and committed at once through AfterDelete; errors of that step are
        // shown by applyWithCommit, not here.
        quTAVO_PL->Delete();
    } catch (const ora::EDatabaseError &e) {
        message(e.Message(), common::mtError);
    }
}

void TfmProject::miFindPathClick()
{
    if (!quTAVO_PL->Active() || quTAVO_PL->IsEmpty() || inDirectory())
        return;
    try {
        // Useful for rows saved before a fitting alias existed. Post then sends the row through
        // AfterPost; if no alias has this path, the folder is only upper-cased.
        quTAVO_PL->Edit();
        ora::TField &dir = quTAVO_PL->FieldByName(QStringLiteral("FILE_DIR"));
        dir.SetAsString(prenosniDirektorij(dir.AsString()));
        quTAVO_PL->Post();
    } catch (const ora::EDatabaseError &e) {
        message(e.Message(), common::mtError);
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
}

// ---------------------------------------------------------------------------
// Editing, compiling, searching

void TfmProject::openInEditor(bool compile)
{
    if (!quTAVO_PL->Active() || quTAVO_PL->IsEmpty())
        return;
    activeFile = fileOfCurrentRow();
    TfmEditPL *editor = TfmEditPL::open(m_main);
    // BitBtn1Click waits for this flag. With the form as context the connection ends when the form
    // is destroyed, so an editor that outlives it does not write into freed memory.
    connect(editor, &TfmEditPL::nadaljuj, this, [this] { nadaljuj = true; });
    editor->setWindowTitle(activeFile);
    editor->naloziFile(localFile(activeFile));
    // Lets the new window appear and pending work finish before a compile starts. User input is
    // held back, so no click can get in between loading and compiling.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    editor->AutoCompile = compile;
    if (compile)
        editor->spCompileClick();
}

void TfmProject::btCompileAllClick()
{
    if (m_main.CurrentActiveType.isEmpty()) {
        message(nizChooseType);
        return;
    }
    if (!quTAVO_PL->Active())
        return;
    // Closing the form deletes it, and that can happen while events are processed below. The
    // guarded pointer becomes null then, and no member may be touched afterwards.
    const QPointer<TfmProject> self(this);
    int failures = 0;
    QString failed;
    while (!quTAVO_PL->Eof() && failures < kMaxFailures) {
        // Positions from -99 to 99 are compiled; 100 and beyond, and the alias rows at -1000, are
        // stepped over.
        if (std::abs(quTAVO_PL->FieldByName(QStringLiteral("POSITION")).AsInteger()) < kMaxPosition) {
            activeFile = fileOfCurrentRow();
            QString text;
            // An unreadable file ends the run instead of being skipped, as later units may depend
            // on it.
            if (!readFile(localFile(activeFile), &text))
                return;
            quDyn->SetSQL(text);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (!self)
                return;
            // A failure shows itself in two ways: as an exception, or as a warning after an
            // Execute that succeeded, when the unit was created with compile errors. Both count
            // towards kMaxFailures and open the file in an editor that compiles it again, where it
            // can be corrected.
            bool error = false;
            try {
                quDyn->Execute();
                // A unit that compiled with errors is not compiled.
                error = quDyn->WarningCode() == 24344;
            } catch (const ora::EOracleError &) {
                error = true;
            }
            if (error) {
                ++failures;
                failed += activeFile + u'\r';
                openInEditor(true);
            }
            try {
                m_main.osOracle.Commit();
            } catch (const ora::EOracleError &e) {
                message(e.Message(), common::mtError);
                return;
            }
        }
        quTAVO_PL->Next();
    }
    if (!failed.isEmpty())
        message(failed);
}

void TfmProject::BitBtn1Click()
{
    // Opening again puts the search at the first row, whichever row was current before.
    reopen();
    if (!quTAVO_PL->Active())
        return;
    const QString needle = edSearch->text();
    const QPointer<TfmProject> self(this);
    while (!quTAVO_PL->Eof()) {
        QString text;
        if (!readFile(localFile(fileOfCurrentRow()), &text))
            return;
        // An empty search text is found in no file.
        if (!needle.isEmpty() && text.toUpper().contains(needle)) {
            const int answer = common::IMessageDlg(
                nizEdit + quTAVO_PL->FieldByName(QStringLiteral("NAME")).AsString(), common::mtInformation,
                common::buttonSet(common::mbYes) | common::buttonSet(common::mbNo) | common::buttonSet(common::mbCancel),
                0);
            if (!self)
                return;
            // Cancel ends the search and leaves the data set on the row just found; No goes on to
            // the next file.
            if (answer == common::mrCancel)
                break;
            if (answer == common::mrYes) {
                // Cleared before the editor opens, so that a signal from an earlier editor does
                // not end the wait at once. The loop keeps the form usable meanwhile, and it tests
                // self before nadaljuj because the flag is gone once the form is.
                nadaljuj = false;
                openInEditor(false);
                // The editor's closing sets nadaljuj.
                while (self && !nadaljuj)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                if (!self)
                    return;
            }
        }
        quTAVO_PL->Next();
    }
}

void TfmProject::tbGenerateClick()
{
    // The dialog lives on the stack, so it exists just as long as showModal blocks, and it may use
    // this form's data throughout.
    TfmCreateScript form(m_main, *this, this);
    common::showModal(form);
}

bool TfmProject::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == meFileCont->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        openInEditor(false);
        // Returning true keeps the double click from also selecting a word in the text. Other
        // events go on to the base class.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tavo::workbench
