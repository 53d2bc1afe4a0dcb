/*
 * Runs a PL/SQL editor window that loads and saves scripts, cuts the text into blocks at lines
 * starting with a slash, executes them in the main session and shows the compile errors from the
 * dictionary. currCont, a copy of the lines taken after loading and saving, decides whether
 * askToSave asks. Compiling passes from cutBlocks through readBlockErrors to ListaNapak, whose
 * line numbers count non-blank editor lines, and showError has to count the same way. The recent
 * files live in an INI file that is reread on loading and rewritten on changes. A side panel
 * inserts column names and templates at the caret.
 */
#include "workbench/plsql/editpl.h"

#include "common/dialoghooks.h"
#include "common/tabconte.h"
#include "common/imessagedlg.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "workbench/plsql/errors.h"
#include "workbench/schema/tableref.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavo::workbench {

namespace {

void message(const QString &text, common::TMsgDlgType type = common::mtError)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

const QString kSection = QStringLiteral("EDITPL");
constexpr int kOpenPanelLeft = 70;
// showError stops counting when more blank lines than this follow one another.
constexpr int kMaxBlankRun = 100;

QString fixedWidth(QString s, int max)
{
    return s.left(max);
}

// The keyword table of the twin finder.
struct Twin
{
    // word is what the user selects, open and close are what findTwin searches for. With checks
    // set, an opener counts at the start of the remaining text or after middle, and a closer needs
    // a semicolon behind it.
    const char *word, *open, *close, *middle;
    bool checks;
};
// FOR and LOOP share END LOOP as closer. The blank in "IF " keeps the IF of "END IF;" from being
// found as an opener. Parentheses stand anywhere in a line, hence no checks.
const Twin kTwins[] = {
    {"IF", "IF ", "END IF", "ELSE", true},   {"OPEN", "OPEN", "CLOSE", "", true},
    {"LOOP", "LOOP", "END LOOP", "", true}, {"FOR", "FOR", "END LOOP", "", true},
    {"BEGIN", "BEGIN", "END", "", true},    {"(", "(", ")", "", false},
};

// Runs through the program's life without going down, so object names stay unique after editors
// close.
int editorCounter = 0;

} // namespace

// ---------------------------------------------------------------------------
// Creation

TfmEditPL::TfmEditPL(TMainContext &main, QWidget *parent) : QMainWindow(parent), m_main(main)
{
    setAttribute(Qt::WA_DeleteOnClose);
    quDyn = std::make_unique<ora::TOracleQuery>();
    quCas = std::make_unique<ora::TOracleQuery>();
    quErrors = std::make_unique<ora::TOracleQuery>();
    quTables = std::make_unique<ora::TOracleQuery>();
    quColumns = std::make_unique<ora::TOracleQuery>();
    quTplSave = std::make_unique<ora::TOracleQuery>();
    quTemplate = std::make_unique<ora::TOracleDataSet>();
    for (ora::TOracleQuery *q : {quDyn.get(), quCas.get(), quErrors.get(), quTables.get(), quColumns.get(), quTplSave.get()})
        q->SetSession(&m_main.osOracle);
    quTemplate->SetSession(&m_main.osOracle);
    quTemplate->SetReadOnly(true);
    // The server's clock, because it is compared with last_ddl_time, which the server sets too; a
    // client clock could be off.
    quCas->SetSQL(QStringLiteral("select  sysdate cas from dual"));
    // The errors of the object compiled last by the owner, newest first.
    quErrors->SetSQL(QStringLiteral(
        "select e.name object, e.line, e.position, e.text, o.last_ddl_time\n"
        "  from all_errors e, all_objects o\n"
        " where o.owner = e.owner and o.object_name = e.name and o.object_type = e.type\n"
        "   and e.owner = :upor and o.last_ddl_time >= :TrenCas\n"
        "   and (:objekt is null or e.name = :objekt)\n"
        " order by o.last_ddl_time desc, e.sequence"));
    quErrors->DeclareVariable(QStringLiteral("upor"), ora::otString);
    quErrors->DeclareVariable(QStringLiteral("objekt"), ora::otString);
    quErrors->DeclareVariable(QStringLiteral("TrenCas"), ora::otDate);
    quTables->SetSQL(QStringLiteral("select OWNER, TABLE_NAME from ALL_TABLES where OWNER = :UPOR order by TABLE_NAME"));
    quTables->DeclareVariable(QStringLiteral("UPOR"), ora::otString);
    quColumns->SetSQL(QStringLiteral("select COLUMN_NAME, DATA_TYPE, DATA_LENGTH from ALL_TAB_COLUMNS\n"
                                     " where OWNER = :upor and TABLE_NAME = :tabela order by column_id"));
    quColumns->DeclareVariable(QStringLiteral("upor"), ora::otString);
    quColumns->DeclareVariable(QStringLiteral("tabela"), ora::otString);
    quTemplate->SetSQL(QStringLiteral("select * from tavo_util.tavo_pl_tpl\nwhere tpl_sifra like :template"));
    quTemplate->DeclareVariable(QStringLiteral("template"), ora::otString);
    buildForm();

    // 1. Size.
    if (m_main.currEditWidth >= 1) {
        resize(m_main.currEditWidth, m_main.currEditHeight);
    } else if (QGuiApplication::primaryScreen() && QGuiApplication::primaryScreen()->geometry().width() >= 1024) {
        resize(width() + 400, height() + 300);
    }
    // 2.
    setTexts();
    // 4.
    paError->hide();
    paTools->hide();
    edStatus->clear();
    AutoCompile = false;
    // 5.
    SirinaLeft = 480;
    SirinaAll = SirinaLeft + 140;
    pozicijaLeft = x();
    // The start width is 480 + 140 = 620; the height chosen above stays.
    resize(SirinaAll, height());
    // 6.
    pcTools->setCurrentWidget(tsStructure);
    if (!m_main.currEditPLFont.isEmpty())
        mePLSQL->setFont(QFont(m_main.currEditPLFont));
    // 7.
    setWindowTitle(windowTitle() + QStringLiteral("  (") + m_main.connUser + u'@' + m_main.connServer + u')');
    // 3. The macro menu.
    pmMacros = new QMenu(mePLSQL);
    pmMacros->setObjectName(QStringLiteral("pmMacros"));
    m_main.preberiMacroTipke(this, pmMacros, [this](QAction *item) {
        // The item's object name carries the macro's number, counted from 1, after five
        // characters. A name without a number gives 0, and value(-1) then yields an empty text.
        const int tag = item->objectName().mid(5).toInt();
        insertAtCaret(m_main.prepareInsertTemplate(true, TMainContext::brezNL(m_main.stMacro.value(tag - 1))));
    });
    mePLSQL->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mePLSQL, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmMacros->popup(mePLSQL->mapToGlobal(at)); });
    // 8. Schema substitution of multi-installation runs.
    cbTranslate->setVisible(m_main.currMoreInstall);
    // Translation is offered, and on from the start, when the instance hosts several
    // installations.
    cbTranslate->setChecked(m_main.currMoreInstall);
    // The empty text becomes the reference, so closing an untouched editor asks nothing.
    takeSnapshot();
}

TfmEditPL::~TfmEditPL()
{
    // Members go before the child widgets, so the model, a child of the grid, would outlive
    // quTemplate and still point to it.
    if (templateModel)
        templateModel->SetDataSet(nullptr);
}

TfmEditPL *TfmEditPL::open(TMainContext &main)
{
    auto *f = new TfmEditPL(main);
    f->setObjectName(QStringLiteral("fmEditPL_") + QString::number(++editorCounter));
    f->show();
    return f;
}

void TfmEditPL::buildForm()
{
    auto *central = new QWidget(this);
    auto *outer = new QHBoxLayout(central);
    outer->setContentsMargins(2, 2, 2, 2);
    auto *left = new QVBoxLayout;
    auto *bar = new QHBoxLayout;
    auto tool = [&](QToolButton *&b, const char *name, const char *text) {
        b = new QToolButton(central);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        b->setToolTip(b->text());
        bar->addWidget(b);
    };
    tool(spLoad, "spLoad", "Load");
    tool(spNew, "spNew", "New");
    tool(spSave, "spSave", "Save");
    tool(spSaveAs, "spSaveAs", "Save As");
    tool(spFindEQ, "spFindEQ", "Find block twin");
    tool(spCompile, "spCompile", "Compile");
    edStatus = new QLineEdit(central);
    edStatus->setObjectName(QStringLiteral("edStatus"));
    edStatus->setReadOnly(true);
    edStatus->setMaximumWidth(60);
    bar->addWidget(edStatus);
    tool(spErrors, "spErrors", "Status of objects");
    tool(spDataBase, "spDataBase", "Tools");
    cbTranslate = new QCheckBox(QStringLiteral("Menja"), central);
    cbTranslate->setObjectName(QStringLiteral("cbTranslate"));
    bar->addWidget(cbTranslate);
    tool(spExit, "spExit", "Exit");
    bar->addStretch();
    left->addLayout(bar);

    mePLSQL = new QsciScintilla(central);
    mePLSQL->setObjectName(QStringLiteral("mePLSQL"));
    mePLSQL->setLexer(new QsciLexerSQL(mePLSQL));
    mePLSQL->setEolMode(QsciScintilla::EolWindows);
    // insertAtCaret computes caret positions from UTF-8 lengths and depends on this setting.
    mePLSQL->setUtf8(true);
    mePLSQL->installEventFilter(this);
    // QScintilla receives keys on the widget and mouse clicks on its viewport, so both are
    // watched.
    mePLSQL->viewport()->installEventFilter(this);
    left->addWidget(mePLSQL, 1);

    lbHistFile = new QListWidget(mePLSQL);
    lbHistFile->setObjectName(QStringLiteral("lbHistFile"));
    lbHistFile->setContextMenuPolicy(Qt::ActionsContextMenu);
    miHistFileDelete = new QAction(QStringLiteral("Delete"), lbHistFile);
    miHistFileDelete->setObjectName(QStringLiteral("miHistFileDelete"));
    lbHistFile->addAction(miHistFileDelete);
    lbHistFile->installEventFilter(this);
    lbHistFile->hide();

    paError = new QWidget(central);
    paError->setObjectName(QStringLiteral("paError"));
    paError->setFixedHeight(100);
    auto *el = new QHBoxLayout(paError);
    el->setContentsMargins(0, 0, 0, 0);
    meError = new QPlainTextEdit(paError);
    meError->setObjectName(QStringLiteral("meError"));
    meError->setReadOnly(true);
    auto *ec = new QVBoxLayout;
    laError = new QLabel(paError);
    laError->setObjectName(QStringLiteral("laError"));
    laStErr = new QLabel(QStringLiteral("Errors:"), paError);
    laAllErr = new QLabel(paError);
    laAllErr->setObjectName(QStringLiteral("laAllErr"));
    laAllErr->setStyleSheet(QStringLiteral("color: red;"));
    auto *nav = new QHBoxLayout;
    spbNazaj = new QToolButton(paError);
    spbNazaj->setObjectName(QStringLiteral("spbNazaj"));
    spbNazaj->setText(QStringLiteral("<"));
    btErrCodeNr = new QPushButton(paError);
    btErrCodeNr->setObjectName(QStringLiteral("btErrCodeNr"));
    spbNaprej = new QToolButton(paError);
    spbNaprej->setObjectName(QStringLiteral("spbNaprej"));
    spbNaprej->setText(QStringLiteral(">"));
    spDebug = new QToolButton(paError);
    spDebug->setObjectName(QStringLiteral("spDebug"));
    spDebug->setText(QStringLiteral("Debug"));
    spDebug->setCheckable(true);
    btCloseErrorScreen = new QPushButton(QStringLiteral("&Close Errors"), paError);
    btCloseErrorScreen->setObjectName(QStringLiteral("btCloseErrorScreen"));
    nav->addWidget(spbNazaj);
    nav->addWidget(btErrCodeNr);
    nav->addWidget(spbNaprej);
    nav->addWidget(spDebug);
    auto *counts = new QHBoxLayout;
    counts->addWidget(laStErr);
    counts->addWidget(laAllErr);
    ec->addWidget(laError);
    ec->addLayout(counts);
    ec->addLayout(nav);
    ec->addWidget(btCloseErrorScreen);
    el->addWidget(meError, 1);
    el->addLayout(ec);
    left->addWidget(paError);

    sbEdit = new QStatusBar(central);
    sbEdit->setObjectName(QStringLiteral("sbEdit"));
    sbEdit->setSizeGripEnabled(false);
    sbLine = new QLabel(sbEdit);
    sbFile = new QLabel(sbEdit);
    sbEdit->addWidget(sbLine);
    sbEdit->addWidget(sbFile, 1);
    left->addWidget(sbEdit);
    outer->addLayout(left, 1);

    // Tools panel.
    paTools = new QWidget(central);
    paTools->setObjectName(QStringLiteral("paTools"));
    auto *tl = new QVBoxLayout(paTools);
    tl->setContentsMargins(0, 0, 0, 0);
    auto *tbar = new QHBoxLayout;
    auto panelButton = [&](QToolButton *&b, const char *name, const char *text) {
        b = new QToolButton(paTools);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        b->setToolTip(b->text());
        tbar->addWidget(b);
    };
    panelButton(spUtilStructure, "spUtilStructure", "Tables (structure)");
    panelButton(spUtilTemplate, "spUtilTemplate", "Template");
    panelButton(spUtilFile, "spUtilFile", "Open File");
    panelButton(spUtilBack, "spUtilBack", "Close tools");
    tl->addLayout(tbar);
    pcTools = new QStackedWidget(paTools);
    tl->addWidget(pcTools, 1);

    tsStructure = new QWidget(pcTools);
    auto *sl = new QVBoxLayout(tsStructure);
    auto *sr = new QHBoxLayout;
    lcbUsers = new QComboBox(tsStructure);
    lcbUsers->setObjectName(QStringLiteral("lcbUsers"));
    lcbTables = new QComboBox(tsStructure);
    lcbTables->setObjectName(QStringLiteral("lcbTables"));
    spInsert = new QToolButton(tsStructure);
    spInsert->setObjectName(QStringLiteral("spInsert"));
    spInsert->setText(QStringLiteral("Import"));
    sr->addWidget(new QLabel(QStringLiteral("User:"), tsStructure));
    sr->addWidget(lcbUsers, 1);
    sr->addWidget(new QLabel(QStringLiteral("Table:"), tsStructure));
    sr->addWidget(lcbTables, 1);
    sr->addWidget(spInsert);
    sl->addLayout(sr);
    sgColumns = new QTableWidget(0, 3, tsStructure);
    sgColumns->setObjectName(QStringLiteral("sgColumns"));
    sgColumns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgColumns->setSelectionBehavior(QAbstractItemView::SelectRows);
    sl->addWidget(sgColumns, 1);
    auto *sb = new QHBoxLayout;
    btConstraints = new QPushButton(QStringLiteral("Table construct."), tsStructure);
    btConstraints->setObjectName(QStringLiteral("btConstraints"));
    btRef = new QPushButton(QStringLiteral("Table Ref."), tsStructure);
    btRef->setObjectName(QStringLiteral("btRef"));
    sb->addWidget(btConstraints);
    sb->addWidget(btRef);
    sl->addLayout(sb);
    pcTools->addWidget(tsStructure);

    tsTemplate = new QWidget(pcTools);
    auto *pl = new QVBoxLayout(tsTemplate);
    auto *pr = new QHBoxLayout;
    edTemplate = new QLineEdit(tsTemplate);
    edTemplate->setObjectName(QStringLiteral("edTemplate"));
    // The caret is put back because setText moves it to the end. textEdited is not sent for
    // setText, so the handler does not call itself.
    connect(edTemplate, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t != t.toUpper()) {
            const int at = edTemplate->cursorPosition();
            edTemplate->setText(t.toUpper());
            edTemplate->setCursorPosition(at);
        }
    });
    btFindTpl = new QPushButton(QStringLiteral("Find template"), tsTemplate);
    btFindTpl->setObjectName(QStringLiteral("btFindTpl"));
    pr->addWidget(new QLabel(QStringLiteral("Template:"), tsTemplate));
    pr->addWidget(edTemplate);
    pr->addWidget(btFindTpl);
    pl->addLayout(pr);
    auto *dr = new QHBoxLayout;
    edDesc = new QLineEdit(tsTemplate);
    edDesc->setObjectName(QStringLiteral("edDesc"));
    dr->addWidget(new QLabel(QStringLiteral("Description:"), tsTemplate));
    dr->addWidget(edDesc);
    pl->addLayout(dr);
    dbgTemplate = new QTableView(tsTemplate);
    dbgTemplate->setObjectName(QStringLiteral("dbgTemplate"));
    dbgTemplate->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgTemplate->setEditTriggers(QAbstractItemView::NoEditTriggers);
    templateModel = new ora::TOracleDataModel(dbgTemplate);
    dbgTemplate->setModel(templateModel);
    templateModel->followView(dbgTemplate);
    dbgTemplate->hide();
    pl->addWidget(dbgTemplate, 1);
    meTemplate = new QPlainTextEdit(tsTemplate);
    meTemplate->setObjectName(QStringLiteral("meTemplate"));
    meTemplate->viewport()->installEventFilter(this);
    pl->addWidget(meTemplate, 1);
    auto *tb = new QHBoxLayout;
    auto tplButton = [&](QPushButton *&b, const char *name, const char *text) {
        b = new QPushButton(QString::fromLatin1(text), tsTemplate);
        b->setObjectName(QString::fromLatin1(name));
        tb->addWidget(b);
    };
    tplButton(btNew, "btNew", "&New");
    tplButton(btUpdate, "btUpdate", "&Update");
    tplButton(btCopy, "btCopy", "&Copy");
    tplButton(btCancel, "btCancel", "Cancel");
    tplButton(btSaveTemplate, "btSaveTemplate", "&Save");
    // Save is possible after New or Update, which also decide between insert and update.
    btSaveTemplate->setEnabled(false);
    pl->addLayout(tb);
    pcTools->addWidget(tsTemplate);

    tsFile = new QWidget(pcTools);
    auto *fl = new QVBoxLayout(tsFile);
    SpeedButton1 = new QToolButton(tsFile);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Open"));
    fl->addWidget(SpeedButton1);
    meCompare = new QsciScintilla(tsFile);
    meCompare->setObjectName(QStringLiteral("meCompare"));
    meCompare->setEolMode(QsciScintilla::EolWindows);
    meCompare->setUtf8(true);
    meCompare->viewport()->installEventFilter(this);
    fl->addWidget(meCompare, 1);
    sbCompare = new QStatusBar(tsFile);
    sbCompare->setSizeGripEnabled(false);
    sbCompareFile = new QLabel(sbCompare);
    sbCompareLine = new QLabel(sbCompare);
    sbCompare->addWidget(sbCompareFile, 1);
    sbCompare->addWidget(sbCompareLine);
    fl->addWidget(sbCompare);
    pcTools->addWidget(tsFile);
    paTools->setFixedWidth(SirinaLeft);
    outer->addWidget(paTools);
    setCentralWidget(central);

    connect(spLoad, &QToolButton::clicked, this, &TfmEditPL::spLoadClick);
    connect(spNew, &QToolButton::clicked, this, &TfmEditPL::spNewClick);
    connect(spSave, &QToolButton::clicked, this, &TfmEditPL::spSaveClick);
    connect(spSaveAs, &QToolButton::clicked, this, &TfmEditPL::spSaveAsClick);
    connect(spFindEQ, &QToolButton::clicked, this, &TfmEditPL::spFindEQClick);
    connect(spCompile, &QToolButton::clicked, this, &TfmEditPL::spCompileClick);
    connect(spDataBase, &QToolButton::clicked, this, &TfmEditPL::spDataBaseClick);
    connect(spUtilBack, &QToolButton::clicked, this, &TfmEditPL::spDataBaseClick);
    connect(spExit, &QToolButton::clicked, this, &QWidget::close);
    connect(spErrors, &QToolButton::clicked, this, [this] { TfmErrors::open(m_main); });
    connect(lbHistFile, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *i) { lbHistFileDblClick(lbHistFile->row(i) + 1); });
    connect(miHistFileDelete, &QAction::triggered, this, &TfmEditPL::miHistFileDeleteClick);
    connect(spbNazaj, &QToolButton::clicked, this, [this] { showError(-1); });
    connect(spbNaprej, &QToolButton::clicked, this, [this] { showError(1); });
    connect(btCloseErrorScreen, &QPushButton::clicked, paError, &QWidget::hide);
    connect(spUtilStructure, &QToolButton::clicked, this, [this] { pcTools->setCurrentWidget(tsStructure); });
    connect(spUtilTemplate, &QToolButton::clicked, this, [this] { pcTools->setCurrentWidget(tsTemplate); });
    connect(spUtilFile, &QToolButton::clicked, this, [this] { pcTools->setCurrentWidget(tsFile); });
    connect(lcbUsers, &QComboBox::activated, this, &TfmEditPL::lcbUsersChosen);
    connect(lcbTables, &QComboBox::activated, this, &TfmEditPL::lcbTablesChosen);
    connect(spInsert, &QToolButton::clicked, this, &TfmEditPL::spInsertClick);
    // The clipboard serves as prefix: with "a." copied, a double click on column ID inserts
    // "a.ID,".
    connect(sgColumns, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        insertAtCaret(TMainContext::getClipboard() + sgColumns->item(row, 0)->text() + u',');
    });
    connect(btConstraints, &QPushButton::clicked, this, [this] {
        common::TfmTableContent content(common::Program::Workbench, &m_main.osOracle, false, this);
        content.cUpor = lcbUsers->currentText();
        content.cTabela = lcbTables->currentText();
        common::showModal(content);
    });
    connect(btRef, &QPushButton::clicked, this, [this] {
        TfmRef ref(m_main, this);
        ref.currUser = lcbUsers->currentText();
        ref.currTable = lcbTables->currentText();
        common::showModal(ref);
    });
    connect(btFindTpl, &QPushButton::clicked, this, &TfmEditPL::btFindTplClick);
    connect(btNew, &QPushButton::clicked, this, &TfmEditPL::btNewClick);
    connect(btUpdate, &QPushButton::clicked, this, &TfmEditPL::btUpdateClick);
    connect(btCancel, &QPushButton::clicked, this, &TfmEditPL::btCancelClick);
    connect(btSaveTemplate, &QPushButton::clicked, this, &TfmEditPL::btSaveTemplateClick);
    connect(btCopy, &QPushButton::clicked, this, &TfmEditPL::btCopyClick);
    // Copies the row the grid stands on into the edit fields; a closed or empty data set has no
    // record to read.
    connect(quTemplate.get(), &ora::TOracleDataSet::currentChanged, this, [this] {
        if (!quTemplate->Active() || quTemplate->IsEmpty())
            return;
        meTemplate->setPlainText(quTemplate->FieldByName(QStringLiteral("TPL_CONT")).AsString());
        edTemplate->setText(quTemplate->FieldByName(QStringLiteral("TPL_SIFRA")).AsString());
        edDesc->setText(quTemplate->FieldByName(QStringLiteral("TPL_DESC")).AsString());
    });
    connect(SpeedButton1, &QToolButton::clicked, this, &TfmEditPL::OpenFile);
    connect(mePLSQL, &QsciScintilla::cursorPositionChanged, this, &TfmEditPL::updateStatus);
    resize(620, 480);
}

void TfmEditPL::setTexts()
{
    const bool slo = m_main.slovenian();
    setWindowTitle(slo ? QStringLiteral("PL/SQL Urejevalnik") : QStringLiteral("Edit PL/SQL"));
    nizNoActive = slo ? QStringLiteral("Ni aktivne datoteke!  Izberi \"SHRANI KOT\" OPCIJO")
                      : QStringLiteral("NO ACTIVE FILE!  USE \"SAVE AS\" OPTION");
    nizLine = slo ? QStringLiteral("Vrsta:") : QStringLiteral("Line:");
    nizFile = slo ? QStringLiteral("Datoteka:") : QStringLiteral("File Name:");
    neObstaja = slo ? QStringLiteral("Datoteka ne obstaja") : QStringLiteral("File does not exists");
    nizVTrans = slo ? QStringLiteral("Odprta transakcija. Prevajanje ni možno!")
                    : QStringLiteral("Open transaction. Compiling is not available!");
    nizSaveChanges = slo ? QStringLiteral("Shranim spremembe?") : QStringLiteral("Save Changes");
    sbCompareFile->setText(nizFile);
    sbCompareLine->setText(nizLine + QString::number(1));
    if (!slo)
        return;
    laStErr->setText(QStringLiteral("Napake"));
    btCloseErrorScreen->setText(QStringLiteral("Zapri napake"));
    const QList<QPair<QWidget *, const char *>> hints = {
        {spLoad, "Naloži"},          {spNew, "Nova datoteka"},       {spSave, "Shrani"},
        {spSaveAs, "Shrani kot"},    {spCompile, "Prevedi"},         {spErrors, "Napake"},
        {spDataBase, "Orodja"},      {spExit, "Izhod"},              {spUtilStructure, "Tabele(strukture)"},
        {spUtilTemplate, "Predefinirani teksti"}, {spUtilFile, "Odpri datototeko"}, {spUtilBack, "Zapri orodja"},
        {spInsert, "Preberi"}};
    for (const auto &[w, text] : hints)
        w->setToolTip(QString::fromUtf8(text));
    btConstraints->setText(QStringLiteral("Konstrainti"));
    btRef->setText(QStringLiteral("Reference"));
    miHistFileDelete->setText(QStringLiteral("Briši"));
    btNew->setText(QStringLiteral("&Nov"));
    btUpdate->setText(QStringLiteral("&Popravi"));
    btCopy->setText(QStringLiteral("&Kopiraj"));
    btCancel->setText(QStringLiteral("p&Rekini"));
    btSaveTemplate->setText(QStringLiteral("&Shrani"));
}

// ---------------------------------------------------------------------------
// Text

QStringList TfmEditPL::editorLines() const
{
    // CR LF is replaced before the lone CR, or one break would become two. Blank lines stay in the
    // list, so an index here is also the editor's line number, which findTwin and showError rely
    // on. An empty editor gives one empty line.
    QString t = mePLSQL->text();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t.split(u'\n');
}

QString TfmEditPL::editorText() const
{
    // Files and translation get CR LF whatever kind of break the editor holds.
    return editorLines().join(QStringLiteral("\r\n"));
}

void TfmEditPL::setEditorText(const QString &text)
{
    QString t = text;
    // First down to LF, then up to CR LF: replacing LF directly would double the CR of breaks that
    // are right already.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    t.replace(u'\n', QStringLiteral("\r\n"));
    mePLSQL->setText(t);
}

void TfmEditPL::insertAtCaret(const QString &text)
{
    QString t = text;
    // Text from the first NUL on is dropped, so it does not enter the editor.
    const int nul = int(t.indexOf(QChar(0)));
    if (nul >= 0)
        t.truncate(nul);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    t.replace(u'\n', QStringLiteral("\r\n"));
    int line = 0, index = 0;
    mePLSQL->getCursorPosition(&line, &index);
    mePLSQL->insert(t);
    // The caret goes after the inserted text, as typing leaves it.
    const int pos = int(mePLSQL->positionFromLineIndex(line, index)) + int(t.toUtf8().size());
    // Scintilla counts positions in bytes: inserting "č;" moves the caret by 3, not 2. The call
    // turns the byte position back into line and column, also when the text held line breaks.
    mePLSQL->lineIndexFromPosition(pos, &line, &index);
    mePLSQL->setCursorPosition(line, index);
}

void TfmEditPL::takeSnapshot()
{
    // askToSave compares with this copy, so it has to be taken after the editor holds the loaded,
    // saved or emptied text.
    currCont = editorLines();
}

void TfmEditPL::updateStatus()
{
    int line = 0, index = 0;
    mePLSQL->getCursorPosition(&line, &index);
    sbLine->setText(nizLine + QString::number(line + 1));
    sbFile->setText(nizFile);
}

void TfmEditPL::refreshCaption()
{
    setWindowTitle(currFName);
    sbCompareFile->setText(nizFile + CurrentFile);
}

// ---------------------------------------------------------------------------
// Files

bool TfmEditPL::naloziFile(const QString &imeF)
{
    QFile f(imeF);
    // A folder or an unreadable file gives the same message. This method has changed nothing up to
    // here, so the editor text and the snapshot survive a failure.
    if (!QFileInfo(imeF).isFile() || !f.open(QIODevice::ReadOnly)) {
        message(neObstaja);
        return false;
    }
    CurrentFile = imeF;
    mePLSQL->clear();
    if (!m_main.currEditPLFont.isEmpty())
        mePLSQL->setFont(QFont(m_main.currEditPLFont));
    setEditorText(platform::fromAnsi(f.readAll()));
    takeSnapshot();
    return true;
}

bool TfmEditPL::writeTo(const QString &file)
{
    // Leaves CurrentFile and the snapshot alone, as spCompileClick also uses it for a side copy.
    // QSaveFile writes to a temporary file, so a failure in one of the three steps keeps the old
    // content.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(platform::toAnsi(editorText())) < 0 || !out.commit()) {
        message(file + QStringLiteral(": ") + out.errorString());
        return false;
    }
    return true;
}

bool TfmEditPL::askToSave()
{
    // Lines are compared, not raw text, so other line breaks do not count as a change, nor does an
    // edit that was undone.
    if (editorLines() == currCont)
        return true;
    // Declining counts as done; after a yes the result is that of the save, false also when the
    // file dialog is cancelled.
    if (!TMainContext::sporocilo(nizSaveChanges))
        return true;
    return CurrentFile.isEmpty() ? spSaveAsClick() : spSaveClick();
}

void TfmEditPL::spLoadClick()
{
    askToSave();
    // Read anew, since other editor windows write the same file.
    readHistory();
    // The first click shows the recent files over the editor; a click while they show, or with no
    // history, goes on to the file dialog.
    if (!aDatoteke.isEmpty() && !lbHistFile->isVisible()) {
        lbHistFile->clear();
        // The name loses its last four characters, so "calc.sql" shows as CALC; min keeps chopped
        // within a shorter name. Rows follow aDatoteke, whose index the double click and Delete
        // use.
        for (const THistEntry &e : std::as_const(aDatoteke))
            lbHistFile->addItem(e.name.toUpper().chopped(std::min<qsizetype>(4, e.name.size())) + QString(9, u' ') +
                                e.folder);
        lbHistFile->setGeometry(0, 0, mePLSQL->width(), mePLSQL->height());
        lbHistFile->show();
        lbHistFile->raise();
        // Without focus the list would get no FocusOut, which is what hides it when the user turns
        // elsewhere.
        lbHistFile->setFocus();
        return;
    }
    lbHistFile->hide();
    common::FileDialogRequest r;
    r.caption = QStringLiteral("Load");
    r.filter = QStringLiteral("SQL Files (*.sql)");
    r.defaultSuffix = QStringLiteral("sql");
    r.directory = m_main.CurrentEditInitDir;
    const QString file = common::askFileName(this, r);
    if (file.isEmpty() || !naloziFile(file))
        return;
    QString name, folder;
    TMainContext::FileDirName(file, name, folder);
    currFName = fixedWidth(name, 100);
    m_main.TmpCurrentEditInitDir = folder;
    addToHistory(currFName, folder);
    refreshCaption();
}

void TfmEditPL::lbHistFileDblClick(int index)
{
    if (index < 1 || index > aDatoteke.size())
        return;
    // A copy, not a reference: addToHistory sorts the list, and the place could then hold another
    // entry.
    const THistEntry e = aDatoteke[index - 1];
    CurrentFile = joinPath(e.folder, e.name);
    currFName = e.name;
    addToHistory(e.name, e.folder);
    lbHistFile->hide();
    refreshCaption();
    naloziFile(CurrentFile);
}

void TfmEditPL::miHistFileDeleteClick()
{
    const int row = lbHistFile->currentRow();
    if (row < 0 || row >= aDatoteke.size())
        return;
    aDatoteke.removeAt(row);
    // Hidden and written first: spLoadClick rereads the file, and it opens the file dialog instead
    // of the shortened list if the list is still visible.
    lbHistFile->hide();
    writeHistory();
    spLoadClick();
}

bool TfmEditPL::spSaveClick()
{
    if (CurrentFile.isEmpty()) {
        message(nizNoActive, common::mtWarning);
        return false;
    }
    // A failed write keeps the old snapshot: closing still asks.
    if (!writeTo(CurrentFile))
        return false;
    takeSnapshot();
    return true;
}

bool TfmEditPL::spSaveAsClick()
{
    common::FileDialogRequest r;
    r.save = true;
    r.caption = QStringLiteral("Save As");
    r.filter = QStringLiteral("SQL Files (*.sql)");
    r.defaultSuffix = QStringLiteral("sql");
    r.directory = m_main.CurrentEditInitDir;
    const QString file = common::askFileName(this, r);
    // The new name takes effect after a successful write; cancelling or failing leaves
    // CurrentFile, caption and snapshot as they were.
    if (file.isEmpty() || !writeTo(file))
        return false;
    QString name, folder;
    TMainContext::FileDirName(file, name, folder);
    m_main.TmpCurrentEditInitDir = folder;
    // Adds no separator, so the folder from FileDirName has to end with one.
    CurrentFile = folder + name;
    currFName = name;
    takeSnapshot();
    refreshCaption();
    return true;
}

void TfmEditPL::spNewClick()
{
    askToSave();
    CurrentFile.clear();
    mePLSQL->clear();
    takeSnapshot();
    currFName.clear();
    refreshCaption();
}

bool TfmEditPL::OpenFile()
{
    common::FileDialogRequest r;
    r.caption = QStringLiteral("Open File");
    r.filter = QStringLiteral("SQL Files (*.sql)");
    r.directory = m_main.TmpCurrentEditInitDir;
    // The text goes to the comparison pane for reading beside the editor; CurrentFile, snapshot
    // and history stay untouched. Cancelling the dialog empties the pane.
    const QString file = common::askFileName(this, r);
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        meCompare->clear();
        return false;
    }
    QString t = platform::fromAnsi(f.readAll());
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\n', QStringLiteral("\r\n"));
    meCompare->setText(t);
    return true;
}

// ---------------------------------------------------------------------------
// Recent files

QString TfmEditPL::historyFile()
{
    return platform::fileInFolder(platform::windowsDir(), QStringLiteral("PL_SQL.INI"));
}

QString TfmEditPL::stampNow()
{
    // Year first with fixed widths, so comparing stamps as text orders them by time; sortHistory
    // and addToHistory depend on it. It holds no "/", which separates the stored parts.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
}

QString TfmEditPL::joinPath(const QString &folder, const QString &name)
{
    // Both kinds of slash count as an ending: "C:\sql\" gets nothing added, "C:\sql" gets "/".
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + name;
    return folder + u'/' + name;
}

bool TfmEditPL::parseHistoryValue(const QString &value, THistEntry *entry)
{
    // The folder may contain slashes, so the name ends at the first and the stamp starts after the
    // last: "a.sql//home/u//2024.01.02 10:00:00" gives "a.sql", "/home/u/" and the stamp. A value
    // with an empty name or fewer than two slashes is rejected.
    const int first = int(value.indexOf(u'/'));
    const int last = int(value.lastIndexOf(u'/'));
    if (first <= 0 || last == first)
        return false;
    entry->name = value.left(first);
    entry->folder = value.mid(first + 1, last - first - 1).left(100);
    entry->stamp = value.mid(last + 1).left(100);
    return true;
}

void TfmEditPL::readHistory()
{
    aDatoteke.clear();
    const platform::IniFile ini(historyFile());
    for (int n = 1; n <= kMaxHistory; ++n) {
        const QString v = ini.readString(kSection, QStringLiteral("HFILE") + QString::number(n), QStringLiteral("X"));
        // The keys are numbered without gaps, so the first missing one ends the list. A malformed
        // value is passed over and reading goes on.
        if (v == u"X")
            break;
        THistEntry e;
        if (parseHistoryValue(v, &e))
            aDatoteke << e;
    }
    sortHistory();
}

void TfmEditPL::sortHistory()
{
    // Newest first; equal stamps keep their order.
    std::stable_sort(aDatoteke.begin(), aDatoteke.end(),
                     [](const THistEntry &a, const THistEntry &b) { return a.stamp > b.stamp; });
}

void TfmEditPL::addToHistory(const QString &name, const QString &folder)
{
    // A known pair of name and folder gets a new stamp instead of a second entry; otherwise the
    // entry is appended, or at kMaxHistory takes the place of the oldest. Each way ends in
    // writeHistory, so the file follows.
    const QString stamp = stampNow();
    for (THistEntry &e : aDatoteke)
        if (e.name == name && e.folder == folder) {
            e.stamp = stamp;
            writeHistory();
            return;
        }
    if (aDatoteke.size() < kMaxHistory) {
        aDatoteke << THistEntry{name, folder, stamp};
    } else {
        int oldest = 0;
        for (int i = 1; i < aDatoteke.size(); ++i)
            if (aDatoteke[i].stamp < aDatoteke[oldest].stamp)
                oldest = i;
        aDatoteke[oldest] = THistEntry{name, folder, stamp};
    }
    writeHistory();
}

void TfmEditPL::writeHistory()
{
    platform::IniFile ini(historyFile());
    // Keys left from a longer list would be read back: after going from five entries to four,
    // HFILE5 would still be there.
    ini.eraseSection(kSection);
    // Sorted before numbering, so HFILE1 is the newest.
    sortHistory();
    for (int n = 0; n < aDatoteke.size(); ++n) {
        const THistEntry &e = aDatoteke[n];
        ini.writeString(kSection, QStringLiteral("HFILE") + QString::number(n + 1),
                        e.name + u'/' + e.folder + u'/' + e.stamp);
    }
}

// ---------------------------------------------------------------------------
// Block twin finder

bool TfmEditPL::findTwin(const QStringList &lines, int line, int index, const QString &word, int *foundLine,
                         int *foundIndex, int *length)
{
    const Twin *twin = nullptr;
    for (const Twin &t : kTwins)
        if (word == QLatin1String(t.word))
            twin = &t;
    if (!twin)
        return false;
    const QString open = QLatin1String(twin->open), close = QLatin1String(twin->close),
                  middle = QLatin1String(twin->middle);
    // Starts at 1 for the selected opener, with the search beginning behind it. With "IF a THEN",
    // "IF b THEN", "END IF;" and "END IF;" on four lines the depth goes 2, 1, 0, and the last END
    // IF is the twin.
    int depth = 1;
    for (int l = line; l < lines.size(); ++l) {
        // base is the column at which the remaining text starts; added to a hit it gives the
        // column in the full line.
        int base = l == line ? index : 0;
        QString text = lines[l].mid(base).toUpper();
        for (;;) {
            int o = int(text.indexOf(open));
            int c = int(text.indexOf(close));
            if (twin->checks) {
                if (o >= 0) {
                    // An opener must begin the remaining text or follow the middle word: "ELSE IF
                    // x" opens a nested IF, while the LOOP inside "END LOOP;" is dropped because
                    // END stands before it.
                    const QString before = text.left(o).trimmed();
                    if (!before.isEmpty() && (middle.isEmpty() || before != middle))
                        o = -1;
                }
                // The semicolon, with blanks allowed before it, tells a plain "END;" from "END
                // IF;" and "END LOOP;" when the twin of BEGIN is sought.
                if (c >= 0 && !text.mid(c + close.size()).trimmed().startsWith(u';'))
                    c = -1;
            }
            if (o < 0 && c < 0)
                break;
            int advance;
            // The hit further left is handled first, so the depth follows the reading order.
            // Starting at index 2 in "f(a(b))", behind the first parenthesis, the depth goes to 2,
            // back to 1, and to 0 at column 6.
            if (o >= 0 && (c < 0 || o < c)) {
                ++depth;
                advance = o + int(open.size());
            } else {
                if (--depth == 0) {
                    *foundLine = l;
                    *foundIndex = base + c;
                    *length = int(close.size());
                    return true;
                }
                advance = c + int(close.size());
            }
            text = text.mid(advance);
            base += advance;
        }
    }
    return false;
}

void TfmEditPL::spFindEQClick()
{
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    mePLSQL->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    if (lineFrom < 0)
        return;
    const QString word = mePLSQL->selectedText().trimmed();
    int line = 0, index = 0, length = 0;
    // The search starts at the end of the selection, so the selected opener is not counted again.
    if (!findTwin(editorLines(), lineTo, indexTo, word, &line, &index, &length))
        return;
    mePLSQL->setFocus();
    mePLSQL->setSelection(line, index, line, index + length);
}

// ---------------------------------------------------------------------------
// Compile

QList<TfmEditPL::TBlock> TfmEditPL::cutBlocks(const QStringList &lines)
{
    QList<TBlock> blocks;
    int start = 0;
    const int n = int(lines.size());
    while (start < n) {
        TBlock b;
        for (int l = 0; l < start; ++l)
            if (!lines[l].trimmed().isEmpty())
                ++b.offset;
        bool trigger = false;
        bool last = true;
        for (int l = start; l < n; ++l) {
            const QString &line = lines[l];
            // A slash in the first column ends the block, whatever follows it, except the start of
            // a comment. The "/" itself does not go to Oracle.
            if (line.startsWith(u'/') && !line.startsWith(QStringLiteral("/*"))) {
                last = false;
                start = l + 1;
                break;
            }
            const QString upper = line.toUpper();
            if (upper.contains(QStringLiteral("TRIGGER")))
                trigger = true;
            // A blank line is neither sent nor counted, so block lines and non-blank editor lines
            // run in step.
            if (line.trimmed().isEmpty())
                continue;
            b.text += line + QStringLiteral("\r\n");
            if (trigger && b.triggerHeader == 0 && upper.contains(QStringLiteral("BEGIN"))) {
                b.triggerHeader = b.lines;
                trigger = false;
            }
            ++b.lines;
        }
        if (last)
            start = n;
        b.text = TMainContext::f_venPodpicje(b.text);
        blocks << b;
    }
    return blocks;
}

QString TfmEditPL::ownerOf(const QStringList &lines, const QString &def)
{
    // Looks at the first two lines, where the header of a unit names its schema: "CREATE PROCEDURE
    // hr.calc" gives "hr", the word before the first point. No point, or a blank right before it,
    // gives def.
    QString line;
    for (int i = 0; i < 2 && i < lines.size(); ++i)
        if (lines[i].contains(u'.')) {
            line = lines[i];
            break;
        }
    if (line.isEmpty())
        return def;
    const QString before = line.left(line.indexOf(u'.'));
    const QString owner = before.mid(before.lastIndexOf(u' ') + 1).left(100).trimmed();
    return owner.isEmpty() ? def : owner;
}

QString TfmEditPL::unitName(const QString &block)
{
    // PACKAGE BODY and TYPE BODY come before PACKAGE and TYPE, or BODY would be taken for the
    // name. An optional schema is skipped; the back references demand that a quote opened is also
    // closed. Static, so the pattern is compiled once.
    static const QRegularExpression create(
        QStringLiteral("^\\s*CREATE\\s+(?:OR\\s+REPLACE\\s+)?(?:(?:NO)?FORCE\\s+)?"
                       "(?:PACKAGE\\s+BODY|TYPE\\s+BODY|PROCEDURE|FUNCTION|PACKAGE|TRIGGER|VIEW|TYPE)\\s+"
                       "(?:(\"?)[A-Za-z0-9_$#]+\\1\\s*\\.\\s*)?(\"?)([A-Za-z0-9_$#]+)\\2"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = create.match(block);
    // No name, as for an anonymous block, makes readBlockErrors look at the owner's objects in
    // general.
    if (!m.hasMatch())
        return {};
    // Follows the dictionary: hr.calc becomes CALC, as Oracle stores unquoted names in capitals,
    // while "Calc" in quotes stays as written.
    return m.captured(2).isEmpty() ? m.captured(3).toUpper() : m.captured(3);
}

QString TfmEditPL::exceptionText(int code, const QString &message)
{
    return QString::number(code) + u' ' + message + QStringLiteral("\r\n");
}

void TfmEditPL::spCompileClick()
{
    // DDL commits in Oracle, so compiling would also commit the user's open work.
    if (m_main.SessionInTransaction()) {
        message(nizVTrans, common::mtWarning);
        return;
    }
    spCompile->setEnabled(false);
    edStatus->clear();
    // Both are reset together: the errors of the blocks in this run are collected in one list.
    stNapak = 0;
    ListaNapak.clear();
    paError->hide();
    edStatus->setText(QStringLiteral("COMP"));
    // Paints the status before the blocking calls; user input stays queued, so no second compile
    // can start from here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    if (cbTranslate->isChecked()) {
        mePLSQL->hide();
        // The translated text replaces the editor's text, so the lines cut below and the error
        // positions refer to what is on screen.
        setEditorText(m_main.zamenjave(editorText(), QStringLiteral("SKRIPTA")));
        mePLSQL->show();
    }
    const QStringList lines = editorLines();
    bool raised = false;
    for (const TBlock &b : cutBlocks(lines)) {
        // Taken from the top of the whole text, so the blocks of one run share an owner.
        lastnik = ownerOf(lines, m_main.connUser);
        if (b.lines == 0)
            continue;
        QDateTime since;
        try {
            // Read before the block runs, so an object compiled by it has a last_ddl_time at or
            // after this moment and older errors stay out.
            quCas->Execute();
            since = quCas->FieldAsDate(QStringLiteral("cas"));
            quCas->Close();
            quDyn->SetSQL(b.text);
            quDyn->SetDebug(spDebug->isChecked());
            // The button is used up by one block; the later ones run without debug.
            spDebug->setChecked(false);
            quDyn->Execute();
            quDyn->SetDebug(false);
        } catch (const ora::EOracleError &e) {
            // quDyn is reused, so debug is switched off on this way out as well.
            quDyn->SetDebug(false);
            raised = true;
            edStatus->setText(QStringLiteral("NOK"));
            spCompile->setEnabled(true);
            message(exceptionText(e.ErrorCode(), e.Message()));
            // The next blocks still run; raised keeps the failure for the final status.
            continue;
        }
        try {
            // Oracle creates a unit even when its code has compile errors, so a passed Execute is
            // not enough and the dictionary has to be asked. The name narrows that search to the
            // object just created.
            m_blockObject = unitName(b.text);
            readBlockErrors(b.triggerHeader, since, b.offset);
        } catch (const ora::EOracleError &e) {
            raised = true;
            message(exceptionText(e.ErrorCode(), e.Message()));
        }
    }
    spCompile->setEnabled(true);
    if (stNapak > 0) {
        laAllErr->setText(QString::number(stNapak));
        paError->show();
        trenutnaNapaka = 1;
        showError(0);
        edStatus->setText(QStringLiteral("NOK"));
        if (cbTranslate->isChecked()) {
            const QString folder = m_main.currWorkDir.isEmpty() ? QDir::currentPath() : m_main.currWorkDir;
            writeTo(QDir(folder).filePath(kTranslatedFile));
        }
    } else if (raised) {
        // A block that failed to run did not compile either: the opener
        // must not take the text for compiled.
        edStatus->setText(QStringLiteral("NOK"));
    } else {
        edStatus->setText(QStringLiteral("OK"));
        // An unattended run closes its window after success. The signal goes out before close,
        // because closing leads to the form's deletion; after an error the window stays open.
        if (AutoCompile) {
            AutoCompile = false;
            emit compileFinished();
            close();
            return;
        }
    }
    // Sent after failures as well; edStatus tells the two apart.
    emit compileFinished();
}

void TfmEditPL::readBlockErrors(int triggerHeader, const QDateTime &since, int offset)
{
    trenutnaNapaka = 1;
    // lastnik may be typed in small letters; the dictionary holds capitals.
    quErrors->SetVariable(QStringLiteral("upor"), lastnik.toUpper());
    quErrors->SetVariable(QStringLiteral("TrenCas"), since);
    quErrors->SetVariable(QStringLiteral("objekt"), m_blockObject.isEmpty() ? QVariant() : QVariant(m_blockObject));
    quErrors->Execute();
    if (!quErrors->Eof()) {
        const QString object = quErrors->FieldAsString(QStringLiteral("object"));
        // A package can mention TRIGGER and BEGIN in its text and so get a header count it must
        // not have; names starting with PCK are kept from that shift.
        if (object.left(3) == u"PCK")
            triggerHeader = 0;
        const QDateTime ddl = quErrors->FieldAsDate(QStringLiteral("last_ddl_time"));
        for (; !quErrors->Eof() && stNapak < kMaxErrors; quErrors->Next()) {
            // The rows start with the object compiled last; the first row of another object or
            // time ends the reading.
            if (quErrors->FieldAsString(QStringLiteral("object")) != object ||
                quErrors->FieldAsDate(QStringLiteral("last_ddl_time")) != ddl)
                break;
            TNapaka e;
            e.object = object;
            e.line = int(quErrors->FieldAsInteger(QStringLiteral("line"))) + offset + triggerHeader;
            e.position = int(quErrors->FieldAsInteger(QStringLiteral("position")));
            e.text = quErrors->FieldAsString(QStringLiteral("text"));
            ListaNapak << e;
            // stNapak stays equal to the size of ListaNapak, which showError needs for its index.
            ++stNapak;
        }
    }
    quErrors->Close();
}

void TfmEditPL::showError(int delta)
{
    if (stNapak == 0)
        return;
    // clamp keeps the number between 1 and stNapak, so stepping past an end stays there; it needs
    // stNapak of at least 1, which the test above ensures.
    trenutnaNapaka = std::clamp(trenutnaNapaka + delta, 1, stNapak);
    const TNapaka &e = ListaNapak[trenutnaNapaka - 1];
    meError->setPlainText(QString::number(e.line) + u'/' + QString::number(e.position) + QStringLiteral("   ") + e.text);
    laError->setText(e.object);
    btErrCodeNr->setText(QString::number(trenutnaNapaka));
    // The error's line counts the non-blank editor lines.
    const QStringList lines = editorLines();
    int count = 0, blanks = 0, target = -1;
    for (int l = 0; l < lines.size(); ++l) {
        if (lines[l].trimmed().isEmpty()) {
            if (++blanks > kMaxBlankRun)
                break;
            continue;
        }
        blanks = 0;
        if (++count == e.line) {
            target = l;
            break;
        }
    }
    if (target >= 0) {
        // Oracle counts columns from 1, the editor from 0; max covers a position of 0.
        mePLSQL->setCursorPosition(target, std::max(e.position - 1, 0));
        mePLSQL->setFocus();
    }
    spbNazaj->setEnabled(trenutnaNapaka > 1);
    spbNaprej->setEnabled(trenutnaNapaka < stNapak);
}

// ---------------------------------------------------------------------------
// Tools panel

void TfmEditPL::spDataBaseClick()
{
    if (paTools->isHidden()) {
        // Width and place are noted before the change, for the way back. A window 620 wide grows
        // to 1100 with a panel of 480.
        SirinaAll = width();
        pozicijaLeft = x();
        move(kOpenPanelLeft, y());
        resize(width() + SirinaLeft, height());
        paTools->setFixedWidth(SirinaLeft);
        paTools->show();
        lcbUsers->clear();
        try {
            ora::TOracleQuery q;
            q.SetSession(&m_main.osOracle);
            q.SetSQL(QStringLiteral("select USERNAME from ALL_USERS order by USERNAME"));
            for (q.Execute(); !q.Eof(); q.Next())
                lcbUsers->addItem(q.FieldAsString(0));
        } catch (const ora::EOracleError &e) {
            message(e.Message());
        }
        // addItem selects the first name by itself; -1 leaves the choice to the user. The call
        // does not send activated, so no table list is fetched.
        lcbUsers->setCurrentIndex(-1);
    } else {
        SirinaLeft = paTools->width();
        paTools->hide();
        move(pozicijaLeft, y());
        resize(SirinaAll, height());
        lcbUsers->clear();
        lcbTables->clear();
    }
}

void TfmEditPL::lcbUsersChosen()
{
    // The tables of the former user go before the query, so they cannot stay beside a newly chosen
    // user when it fails.
    lcbTables->clear();
    try {
        quTables->SetVariable(QStringLiteral("UPOR"), lcbUsers->currentText());
        for (quTables->Execute(); !quTables->Eof(); quTables->Next())
            lcbTables->addItem(quTables->FieldAsString(QStringLiteral("TABLE_NAME")));
        quTables->Close();
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
    lcbTables->setCurrentIndex(-1);
}

void TfmEditPL::lcbTablesChosen()
{
    // Collected first, so an error halfway leaves the columns shown before untouched.
    QList<QStringList> rows;
    try {
        quColumns->SetVariable(QStringLiteral("upor"), lcbUsers->currentText());
        quColumns->SetVariable(QStringLiteral("tabela"), lcbTables->currentText());
        for (quColumns->Execute(); !quColumns->Eof(); quColumns->Next())
            rows << QStringList{quColumns->FieldAsString(0), quColumns->FieldAsString(1), quColumns->FieldAsString(2)};
        quColumns->Close();
    } catch (const ora::EOracleError &e) {
        message(e.Message());
        return;
    }
    if (rows.isEmpty())
        return;
    sgColumns->setRowCount(int(rows.size()));
    // Each cell gets an item, as double click and Import read column 0 without a test.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 3; ++c)
            sgColumns->setItem(r, c, new QTableWidgetItem(rows[r][c]));
}

void TfmEditPL::spInsertClick()
{
    // With "a." in the clipboard and ID and NAME selected, "a.ID, a.NAME" is inserted.
    const QString prefix = TMainContext::getClipboard();
    QStringList names;
    QList<int> rows;
    for (const QModelIndex &i : sgColumns->selectionModel()->selectedRows())
        rows << i.row();
    // The selection model lists rows in no fixed order; sorting gives the order of the table.
    std::sort(rows.begin(), rows.end());
    for (int r : std::as_const(rows))
        names << prefix + sgColumns->item(r, 0)->text();
    if (!names.isEmpty())
        insertAtCaret(names.join(QStringLiteral(", ")));
}

void TfmEditPL::templateBrowseState()
{
    btSaveTemplate->setEnabled(false);
    btNew->setEnabled(true);
    btUpdate->setEnabled(true);
    btFindTpl->setEnabled(true);
    meTemplate->setEnabled(true);
}

void TfmEditPL::btFindTplClick()
{
    try {
        // The model lets go of the data set before this is closed and gets it back when open;
        // after a failed query the grid stays without data.
        templateModel->SetDataSet(nullptr);
        quTemplate->Close();
        // Finds codes starting with the typed text; an empty field becomes "%", which sets no
        // limit.
        quTemplate->SetVariable(QStringLiteral("template"), edTemplate->text() + u'%');
        quTemplate->Open();
        templateModel->SetDataSet(quTemplate.get());
        dbgTemplate->show();
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
}

void TfmEditPL::btNewClick()
{
    edTemplate->clear();
    edDesc->clear();
    btFindTpl->setEnabled(false);
    dbgTemplate->hide();
    // New stays enabled while Update goes off: btSaveTemplateClick recognises an insert by that.
    // meTemplate keeps its text as a start for the new one.
    btUpdate->setEnabled(false);
    btSaveTemplate->setEnabled(true);
    meTemplate->setEnabled(true);
}

void TfmEditPL::btUpdateClick()
{
    btFindTpl->setEnabled(false);
    // A disabled New is the sign for btSaveTemplateClick to update the row.
    btNew->setEnabled(false);
    dbgTemplate->hide();
    btSaveTemplate->setEnabled(true);
    meTemplate->setEnabled(true);
}

void TfmEditPL::btCancelClick()
{
    dbgTemplate->hide();
    templateBrowseState();
    edTemplate->clear();
    edDesc->clear();
}

void TfmEditPL::btSaveTemplateClick()
{
    const bool update = !btNew->isEnabled();
    // Update and insert use the same variables in another order; they are set by name, so the
    // order does not matter. Deleting the old ones lets them be declared again.
    quTplSave->DeleteVariables();
    quTplSave->SetSQL(update ? QStringLiteral("update tavo_util.tavo_pl_tpl set tpl_desc=:desc,tpl_cont=:cont \n"
                                              " where tpl_sifra=:sifra")
                             : QStringLiteral("insert into tavo_util.tavo_pl_tpl (tpl_sifra,tpl_desc,tpl_cont)\n"
                                              " values(:sifra,:desc,:cont)"));
    for (const char *v : {"sifra", "desc", "cont"})
        quTplSave->DeclareVariable(QString::fromLatin1(v), ora::otString);
    quTplSave->SetVariable(QStringLiteral("sifra"), edTemplate->text());
    quTplSave->SetVariable(QStringLiteral("desc"), edDesc->text());
    // Longer templates are stored with their first 200 characters.
    quTplSave->SetVariable(QStringLiteral("cont"), meTemplate->toPlainText().left(200));
    try {
        quTplSave->Execute();
    } catch (const ora::EOracleError &e) {
        message(e.Message());
        // The buttons keep the editing state, so the user can correct the entry and save again.
        return;
    }
    dbgTemplate->hide();
    templateBrowseState();
}

void TfmEditPL::btCopyClick()
{
    insertAtCaret(m_main.prepareInsertTemplate(true, meTemplate->toPlainText()));
}

// ---------------------------------------------------------------------------
// Keys and closing

bool TfmEditPL::eventFilter(QObject *watched, QEvent *event)
{
    // Events of the controls that exist while the form is being built.
    if (!meCompare)
        return QMainWindow::eventFilter(watched, event);
    const bool pane = watched == mePLSQL || watched == mePLSQL->viewport();
    if (pane && event->type() == QEvent::KeyPress) {
        const auto type = [this](const QString &t) { insertAtCaret(t); };
        const auto expand = [this](const QString &t) { insertAtCaret(m_main.prepareInsertTemplate(false, t)); };
        // Comes before the compile keys, so a key the macros use up goes no further.
        if (macroKeyPress(m_main, m_macroKeys, static_cast<QKeyEvent *>(event), macroClock().toMSecsSinceEpoch(), type,
                          expand))
            return true;
    }
    if (pane && event->type() == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(event);
        macroKeyRelease(m_macroKeys, k, [this](const QString &t) { insertAtCaret(t); });
    }
    // Qt asks with ShortcutOverride first; accepting it makes the key arrive as KeyPress instead
    // of setting off a shortcut. Compiling waits for the KeyPress, so one stroke compiles once.
    if (watched == mePLSQL && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Without the keypad flag Ctrl+Enter on the number pad compiles too.
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        const bool compile = k->key() == Qt::Key_F9 ||
                             (mods == Qt::ControlModifier && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter));
        if (compile) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                spCompileClick();
            return true;
        }
        // The tab key moves on to the next control, as in the other forms.
        if (event->type() == QEvent::KeyPress && k->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
            focusNextChild();
            return true;
        }
    }
    if ((watched == mePLSQL || watched == mePLSQL->viewport()) &&
        (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease))
        updateStatus();
    if (watched == lbHistFile && event->type() == QEvent::FocusOut)
        lbHistFile->hide();
    // Gives the template text the room of the search grid above it.
    if (watched == meTemplate->viewport() && event->type() == QEvent::MouseButtonDblClick)
        dbgTemplate->hide();
    if (watched == meCompare->viewport() && event->type() == QEvent::MouseButtonRelease) {
        int line = 0, index = 0;
        meCompare->getCursorPosition(&line, &index);
        sbCompareLine->setText(nizLine + QString::number(line + 1));
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfmEditPL::closeEvent(QCloseEvent *event)
{
    // A repeated close goes through without asking again or sending nadaljuj twice.
    if (m_closing) {
        event->accept();
        return;
    }
    m_main.currEditHeight = height();
    m_main.currEditWidth = paTools->isVisible() ? width() - 140 : width();
    askToSave();
    m_closing = true;
    // Sent after the question about saving, so a listener does not run while that is still open.
    emit nadaljuj();
    event->accept();
}

} // namespace tavo::workbench
