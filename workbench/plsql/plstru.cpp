/*
 * Lists one owner's PL/SQL units from the Oracle dictionary and shows, saves or passes on the
 * source of the one clicked. The constructor prepares three bound queries, builds the window,
 * fills the owner box and ends with a first refresh. btRefreshClick hangs the units under five
 * fixed root nodes, and tvSQLClick reads a unit's type back from its root's caption, so the tree
 * itself carries the key for the source query. The text left in meSource is what spButtonClick
 * writes out and SpeedButton1Click hands to the editor. The queries run on the main context's
 * session, and an Oracle error ends in a message box with the window still usable.
 */
#include "workbench/plsql/plstru.h"

#include "common/dialoghooks.h"
#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "workbench/plsql/editpl.h"

#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavo::workbench {

namespace {

void message(const QString &text)
{
    common::IMessageDlg(text, common::mtError, common::buttonSet(common::mbOK), 0);
}

// It only counts up, so a number is not used again after its window closes and the object names
// given by open() stay distinct.
int browserCounter = 0;

} // namespace

TfmplSQLStru::TfmplSQLStru(TMainContext &main, QWidget *parent) : QMainWindow(parent), m_main(main)
{
    // Qt deletes the window once it is closed, so it must live on the heap and a pointer obtained
    // from open() is valid only until then.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("PL/SQL Block structures"));
    quObjekti = std::make_unique<ora::TOracleQuery>();
    quSource = std::make_unique<ora::TOracleQuery>();
    quTrigger = std::make_unique<ora::TOracleQuery>();
    for (ora::TOracleQuery *q : {quObjekti.get(), quSource.get(), quTrigger.get()})
        q->SetSession(&m_main.osOracle);
    // The value 'ALL' in :filter switches the source search off. With any other value a unit stays
    // only if at least one of its source lines matches, line by line, so a text broken over two
    // lines is not found, and triggers drop out of the list. The source is upper-cased here, so
    // the filter has to arrive in upper case too.
    quObjekti->SetSQL(QStringLiteral(
        "select object_type, object_name, timestamp from all_objects o\n"
        " where owner = :upor and object_name like :objekt\n"
        "   and object_type in ('PROCEDURE','FUNCTION','PACKAGE','PACKAGE BODY','TRIGGER')\n"
        "   and (:filter = 'ALL' or (object_type <> 'TRIGGER' and 0 <> (select count(*) from all_source s\n"
        "          where s.owner = :upor and s.name = o.object_name and s.type = o.object_type\n"
        "            and upper(s.text) like :filter)))\n"
        " order by object_type, object_name"));
    for (const char *v : {"upor", "objekt", "filter"})
        quObjekti->DeclareVariable(QString::fromLatin1(v), ora::otString);
    // all_source holds one row per source line; tvSQLClick strings the rows together as they come,
    // so the order by is what keeps the text in sequence.
    quSource->SetSQL(QStringLiteral("select text from all_source\n"
                                    " where owner=:upor and name=:objekt and type=:tip\n"
                                    "order by line"));
    for (const char *v : {"upor", "objekt", "tip"})
        quSource->DeclareVariable(QString::fromLatin1(v), ora::otString);
    quTrigger->SetSQL(QStringLiteral("select * from all_triggers\n where table_owner=:upor and trigger_name=:objekt"));
    for (const char *v : {"upor", "objekt"})
        quTrigger->DeclareVariable(QString::fromLatin1(v), ora::otString);

    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    auto *bar = new QHBoxLayout;
    auto *laUpor = new QLabel(QStringLiteral("Owner:"), central);
    cbUpor = new QComboBox(central);
    cbUpor->setObjectName(QStringLiteral("cbUpor"));
    cbUpor->setEditable(true);
    auto *laObjekt = new QLabel(QStringLiteral("Name:"), central);
    edObjekt = new QLineEdit(central);
    edObjekt->setObjectName(QStringLiteral("edObjekt"));
    edObjekt->setToolTip(QStringLiteral("Object Name Filter "));
    // textEdited reports only what the user types, not setText, so writing the upper-cased text
    // back does not call this handler again.
    connect(edObjekt, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t != t.toUpper())
            edObjekt->setText(t.toUpper());
    });
    edFilter = new QLineEdit(QStringLiteral("%"), central);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setToolTip(QStringLiteral("Text Filter"));
    btRefresh = new QPushButton(QStringLiteral("Refresh"), central);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btExit = new QPushButton(QStringLiteral("E&xit"), central);
    btExit->setObjectName(QStringLiteral("btExit"));
    bar->addWidget(laUpor);
    bar->addWidget(cbUpor, 1);
    bar->addWidget(laObjekt);
    bar->addWidget(edObjekt, 1);
    bar->addWidget(new QLabel(QStringLiteral("Filter:"), central));
    bar->addWidget(edFilter, 1);
    bar->addWidget(btRefresh);
    bar->addWidget(btExit);
    outer->addLayout(bar);
    auto *split = new QSplitter(central);
    tvSQL = new QTreeWidget(split);
    tvSQL->setObjectName(QStringLiteral("tvSQL"));
    tvSQL->setHeaderHidden(true);
    // The captions are the dictionary's object_type values. btRefreshClick compares them with the
    // rows it reads and tvSQLClick binds them as :tip, so they must not be translated or reworded.
    tnProc = new QTreeWidgetItem(tvSQL, {QStringLiteral("PROCEDURE")});
    tnFunc = new QTreeWidgetItem(tvSQL, {QStringLiteral("FUNCTION")});
    tnpack = new QTreeWidgetItem(tvSQL, {QStringLiteral("PACKAGE")});
    tnPackB = new QTreeWidgetItem(tvSQL, {QStringLiteral("PACKAGE BODY")});
    tnTrigger = new QTreeWidgetItem(tvSQL, {QStringLiteral("TRIGGER")});
    auto *right = new QWidget(split);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    auto *tools = new QHBoxLayout;
    spButton = new QToolButton(right);
    spButton->setObjectName(QStringLiteral("spButton"));
    spButton->setText(QStringLiteral("Save"));
    spButton->setToolTip(QStringLiteral("Save"));
    SpeedButton1 = new QToolButton(right);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Edit,Compile"));
    SpeedButton1->setToolTip(QStringLiteral("Edit,Compile"));
    tools->addWidget(spButton);
    tools->addWidget(SpeedButton1);
    tools->addStretch();
    rl->addLayout(tools);
    meSource = new QPlainTextEdit(right);
    meSource->setObjectName(QStringLiteral("meSource"));
    meSource->setReadOnly(true);
    meSource->setLineWrapMode(QPlainTextEdit::NoWrap);
    rl->addWidget(meSource);
    split->addWidget(tvSQL);
    split->addWidget(right);
    split->setStretchFactor(1, 2);
    outer->addWidget(split, 1);
    setCentralWidget(central);
    resize(800, 560);

    if (m_main.slovenian()) {
        laUpor->setText(QStringLiteral("Upor.:"));
        laObjekt->setText(QStringLiteral("Ime:"));
        btRefresh->setText(m_main.nizRefresh);
        btExit->setText(m_main.nizExit);
        setWindowTitle(QStringLiteral("PL/SQL bloki"));
    }
    connect(btRefresh, &QPushButton::clicked, this, &TfmplSQLStru::btRefreshClick);
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(tvSQL, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *n) { tvSQLClick(n); });
    connect(spButton, &QToolButton::clicked, this, &TfmplSQLStru::spButtonClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfmplSQLStru::SpeedButton1Click);

    meSource->clear();
    // A failure here costs only the drop-down list: the box is editable, so an owner can still be
    // typed.
    try {
        ora::TOracleQuery quUsers;
        quUsers.SetSession(&m_main.osOracle);
        quUsers.SetSQL(QStringLiteral("SELECT USERNAME FROM ALL_USERS\norder by USERNAME"));
        for (quUsers.Execute(); !quUsers.Eof(); quUsers.Next())
            cbUpor->addItem(quUsers.FieldAsString(0));
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
    // On an editable box this sets the text even if the name is not in the list, so the current
    // owner is used when the list could not be read as well.
    cbUpor->setCurrentText(m_main.currOwner.toUpper());
    // The first refresh comes last because it needs the declared variables, the root nodes and the
    // owner text.
    btRefreshClick();
}

TfmplSQLStru::~TfmplSQLStru() = default;

TfmplSQLStru *TfmplSQLStru::open(TMainContext &main)
{
    auto *f = new TfmplSQLStru(main);
    f->setObjectName(QStringLiteral("fmplSQLStru_") + QString::number(++browserCounter));
    f->show();
    return f;
}

void TfmplSQLStru::btRefreshClick()
{
    // takeChildren detaches the old entries and qDeleteAll frees them; the five roots themselves
    // live as long as the tree.
    for (QTreeWidgetItem *root : {tnProc, tnFunc, tnpack, tnPackB, tnTrigger})
        qDeleteAll(root->takeChildren());
    const QString filter = edFilter->text();
    try {
        quObjekti->SetVariable(QStringLiteral("upor"), cbUpor->currentText());
        // The name is a prefix: "EMP" is bound as "EMP%", and an empty box gives "%", which
        // matches every name.
        quObjekti->SetVariable(QStringLiteral("objekt"), edObjekt->text() + u'%');
        // An empty filter or a lone "%" becomes "ALL" and skips the source search. Otherwise
        // "commit" is bound as "COMMIT%" and finds lines that begin with it, while "%commit"
        // becomes "%COMMIT%" and finds it anywhere in a line.
        quObjekti->SetVariable(QStringLiteral("filter"), filter.isEmpty() || filter == u"%"
                                                             ? QStringLiteral("ALL")
                                                             : filter.toUpper() + u'%');
        for (quObjekti->Execute(); !quObjekti->Eof(); quObjekti->Next()) {
            const QString type = quObjekti->FieldAsString(QStringLiteral("object_type"));
            for (QTreeWidgetItem *root : {tnProc, tnFunc, tnpack, tnPackB, tnTrigger})
                if (root->text(0) == type)
                    new QTreeWidgetItem(root, {quObjekti->FieldAsString(QStringLiteral("object_name"))});
        }
        quObjekti->Close();
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
}

void TfmplSQLStru::tvSQLClick(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // A root node stands for a type and has no source, so clicking one just empties the memo.
    if (!node->parent()) {
        meSource->clear();
        return;
    }
    const QString type = node->parent()->text(0).toUpper();
    // Emptied before the query runs, so that after an error the previous unit's source is not
    // shown under the new selection.
    zacLista.clear();
    // Hidden while the text is exchanged. The matching show() stands after the catch block, so the
    // memo comes back after an error too.
    meSource->hide();
    try {
        if (type != u"TRIGGER") {
            quSource->SetVariable(QStringLiteral("upor"), cbUpor->currentText());
            quSource->SetVariable(QStringLiteral("objekt"), node->text(0));
            quSource->SetVariable(QStringLiteral("tip"), type);
            for (quSource->Execute(); !quSource->Eof(); quSource->Next())
                zacLista << quSource->FieldAsString(0);
            quSource->Close();
        } else {
            quTrigger->SetVariable(QStringLiteral("upor"), cbUpor->currentText());
            quTrigger->SetVariable(QStringLiteral("objekt"), node->text(0));
            quTrigger->Execute();
            // The dictionary keeps a trigger in pieces, so the statement is put together here. As
            // it already begins with CREATE, createLine later adds neither a prefix nor an owner
            // to it.
            if (!quTrigger->Eof())
                zacLista << QStringLiteral("CREATE OR REPLACE TRIGGER ") +
                                quTrigger->FieldAsString(QStringLiteral("DESCRIPTION")) + QStringLiteral("\r\n") +
                                quTrigger->FieldAsString(QStringLiteral("TRIGGER_BODY"));
            quTrigger->Close();
        }
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
    // The memo gets LF alone as its line break; spButtonClick and SpeedButton1Click put the CR
    // back when the text leaves the window.
    QString text = zacLista.join(u'\n');
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    meSource->setPlainText(text);
    meSource->show();
}

void TfmplSQLStru::spButtonClick()
{
    common::FileDialogRequest r;
    r.save = true;
    r.caption = QStringLiteral("Save");
    r.filter = QStringLiteral("SQL Files (*.sql)");
    r.defaultSuffix = QStringLiteral("sql");
    r.directory = m_main.CurrentEditInitDir;
    const QString file = common::askFileName(this, r);
    // An empty name means that no file was chosen, and nothing is written.
    if (file.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // save leaves an existing file as it was.
    QSaveFile out(file);
    QString text = meSource->toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    if (!out.open(QIODevice::WriteOnly) || out.write(platform::toAnsi(text)) < 0 || !out.commit())
        message(file + QStringLiteral(": ") + out.errorString());
}

// Finds the end of the type word or words and puts the owner in front of the name. For "package
// body util as" and owner HR, p moves to 8 behind PACKAGE, to 12 behind BODY and to 13 behind the
// blank, which gives "CREATE OR REPLACE  PACKAGE BODY HR.UTIL AS".
QString TfmplSQLStru::createLine(const QString &first, const QString &owner)
{
    const QString l = first.toUpper();
    // A complete statement, such as a trigger from tvSQLClick, goes back upper-cased and without
    // the owner.
    if (l.startsWith(QStringLiteral("CREATE")))
        return l;
    int p = int(l.indexOf(u' '));
    p = p < 0 ? int(l.size()) : p + 1;
    while (p < l.size() && l[p] == u' ')
        ++p;
    if (l.mid(p, 4) == u"BODY") {
        p += 4;
        while (p < l.size() && l[p] == u' ')
            ++p;
    }
    return QStringLiteral("CREATE OR REPLACE  ") + l.left(p) + owner + u'.' + l.mid(p);
}

TfmEditPL *TfmplSQLStru::SpeedButton1Click()
{
    TfmEditPL *editor = TfmEditPL::open(m_main);
    QStringList lines = meSource->toPlainText().split(u'\n');
    editor->mePLSQL->hide();
    // Splitting an empty text still yields one empty string, so the second test is what keeps
    // createLine away from an empty memo. Only the first line is rewritten; the rest of the source
    // goes over unchanged.
    if (!lines.isEmpty() && !lines.first().isEmpty())
        lines[0] = createLine(lines[0], cbUpor->currentText());
    editor->setEditorText(lines.join(QStringLiteral("\r\n")));
    editor->mePLSQL->show();
    return editor;
}

} // namespace tavo::workbench
