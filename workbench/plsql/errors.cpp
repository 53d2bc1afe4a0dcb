/*
 * Lists the PL/SQL units and views of one Oracle owner, shows that owner's compile errors, and
 * recompiles or drops the object on the current row. quInvalid feeds the object page and is rerun
 * by openList with other filters and order; quErrors feeds the errors page. Compile and drop take
 * the object from the current row of quInvalid and the owner from m_owner, so openList has to run
 * before them. Compiling all steps quInvalid row by row through the single compile, which reports
 * in lNapaka whether the object stayed invalid.
 */
#include "workbench/plsql/errors.h"

#include "workbench/shared/dbtext.h"
#include "workbench/shared/formparts.h"
#include "common/imessagedlg.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavo::workbench {

namespace {

// Counted from 0: openList overwrites this entry of quInvalid's SQL, so a line added to or removed
// from the statement above the ORDER BY has to change this number too.
constexpr int kOrderLine = 10;   // the eleventh line of the list's statement

void showMessage(const QString &text, common::TMsgDlgType type = common::mtInformation)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

int formNumber = 0;

} // namespace

TfmErrors::TfmErrors(TMainContext &main, QWidget *parent) : QMainWindow(parent), m_main(main)
{
    // The form deletes itself once closed, so it has to live on the heap, and a pointer to it is
    // not to be used after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmErrors"));
    quInvalid = std::make_unique<ora::TOracleDataSet>();
    quErrors = std::make_unique<ora::TOracleDataSet>();
    quCheckInvalid = std::make_unique<ora::TOracleQuery>();
    quExecute = std::make_unique<ora::TOracleQuery>();
    quDyn = std::make_unique<ora::TOracleQuery>();
    for (ora::TOracleDataSet *d : {quInvalid.get(), quErrors.get()}) {
        d->SetSession(&m_main.osOracle);
        d->SetReadOnly(true);
    }
    // All five data sets and queries run in the main session. ALTER and DROP are DDL, and Oracle
    // commits the session's open transaction with them, so uncommitted work in that session is
    // committed by a compile or a drop here.
    for (ora::TOracleQuery *q : {quCheckInvalid.get(), quExecute.get(), quDyn.get()})
        q->SetSession(&m_main.osOracle);
    // The dictionary's timestamp is text of the form YYYY-MM-DD:HH24:MI:SS; the substr calls turn
    // it into DD.MM.YYYY and HH24:MI for display. The raw column is selected as well because only
    // its year-first form sorts by time. poz ranks package specifications before bodies and bodies
    // before the rest, with GETSEQUENCE ahead of them. The blanks added to object_type have to be
    // trimmed off again before the type is used in a statement. The empty entry near the end keeps
    // the ORDER BY at index kOrderLine.
    quInvalid->SQL() = QStringList{
        QStringLiteral("select substr(object_name,1,40) object_name,object_type||'     ' object_type,status,"),
        QStringLiteral("substr(timestamp,9,2)||'.'||substr(timestamp,6,2)||'.'||substr(timestamp,1,4)||'  '||"),
        QStringLiteral("substr(timestamp,12,5)||'                ' last_modification,"),
        QStringLiteral("timestamp,"),
        QStringLiteral("decode(object_name,'GETSEQUENCE','@',decode(object_type,'PACKAGE','A','PACKAGE BODY','B','C'))"
                       " poz"),
        QStringLiteral("from all_objects"),
        QStringLiteral("where  owner=:lastnik and "),
        QStringLiteral("   (:stat like 'ALL' or status='INVALID' )  and (:ime is null  or object_name like :ime) and "),
        QStringLiteral("    object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')"),
        QString(),
        QStringLiteral("order by Poz,object_type,object_name")};
    quErrors->SQL() = QStringList{QStringLiteral("select * from all_errors where owner=:lastnik"),
                                  QStringLiteral(" order by name,sequence")};
    // The owner, type and status hold for a named object too.
    quCheckInvalid->SetSQL(QStringLiteral("select * from all_objects\nwhere  owner=:upor  and  (:ime is null or "
                                          "object_name =:ime) and   object_type =:tip and status='INVALID'"));
    // The widgets have to exist before setErrorsTexts puts captions on them and before
    // tbInvalidClick shows and hides them.
    buildForm();

    setErrorsTexts();
    currAction.clear();
    tbCompile->setEnabled(false);
    if (!m_main.slovenian())
        setWindowTitle(windowTitle() + QStringLiteral("  (") + m_main.connUser + u'@' + m_main.connServer + u')');
    // The owner has to be in place before the first list is opened below, since openList reads it
    // from this field.
    if (edOwner->text().isEmpty())
        edOwner->setText(m_main.currOwner.toUpper());
    tbInvalidClick();
}

TfmErrors::~TfmErrors()
{
    // The data sets are members and are destroyed before the child widgets, which go only with the
    // base class. The grids are therefore released here, while the data sets they show still
    // exist.
    releaseGrids({dataInvalid, dataErrors});
}

TfmErrors *TfmErrors::open(TMainContext &main)
{
    return showNumbered<TfmErrors>(formNumber, main);
}

void TfmErrors::buildForm()
{
    resize(820, 560);
    auto *bar = new QToolBar(this);
    addToolBar(bar);
    tbInvalid = toolBarButton(bar, "tbInvalid", "Invalid objects");
    tbSP = toolBarButton(bar, "tbSP", "Status of Procedures,Functions,Triggers");
    tbErrors = toolBarButton(bar, "tbErrors", "User Errors");
    tbCompile = toolBarButton(bar, "tbCompile", "Compile");
    tbCompileAll = toolBarButton(bar, "tbCompileAll", "Recompile All");
    tbExit = toolBarButton(bar, "tbExit", "Exit");

    auto *central = new QWidget(this);
    auto *outer = new QHBoxLayout(central);
    auto *left = new QVBoxLayout;
    pcPages = new QStackedWidget(central);
    tabObjects = new QWidget(pcPages);
    tabObjects->setObjectName(QStringLiteral("tabObjects"));
    auto *objects = new QVBoxLayout(tabObjects);
    objects->setContentsMargins(0, 0, 0, 0);
    dgInvalid = new QTableView(tabObjects);
    dgInvalid->setObjectName(QStringLiteral("dgInvalid"));
    dgInvalid->setSelectionBehavior(QAbstractItemView::SelectRows);
    dataInvalid = showInGrid(dgInvalid, quInvalid.get());
    objects->addWidget(dgInvalid);
    tabErrors = new QWidget(pcPages);
    tabErrors->setObjectName(QStringLiteral("tabErrors"));
    auto *errors = new QVBoxLayout(tabErrors);
    errors->setContentsMargins(0, 0, 0, 0);
    dgErrors = new QTableView(tabErrors);
    dgErrors->setObjectName(QStringLiteral("dgErrors"));
    dgErrors->setSelectionBehavior(QAbstractItemView::SelectRows);
    dataErrors = showInGrid(dgErrors, quErrors.get());
    errors->addWidget(dgErrors, 2);
    meErrorText = new QPlainTextEdit(tabErrors);
    meErrorText->setObjectName(QStringLiteral("meErrorText"));
    meErrorText->setReadOnly(true);
    meErrorText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    errors->addWidget(meErrorText, 1);
    pcPages->addWidget(tabObjects);
    pcPages->addWidget(tabErrors);
    left->addWidget(pcPages, 1);
    auto *bottom = new QHBoxLayout;
    laOwner = new QLabel(QStringLiteral("Owner:"), central);
    edOwner = new QLineEdit(central);
    edOwner->setObjectName(QStringLiteral("edOwner"));
    cbPrekini = new QCheckBox(QStringLiteral("Cancel"), central);
    cbPrekini->setObjectName(QStringLiteral("cbPrekini"));
    // Stays hidden until compiling all meets the first object that remains invalid.
    cbPrekini->hide();
    bottom->addWidget(laOwner);
    bottom->addWidget(edOwner);
    bottom->addWidget(cbPrekini);
    bottom->addStretch();
    left->addLayout(bottom);
    outer->addLayout(left, 1);

    paRight = new QWidget(central);
    paRight->setObjectName(QStringLiteral("paRight"));
    auto *right = new QVBoxLayout(paRight);
    laSearch = new QLabel(QStringLiteral("Search:"), paRight);
    edSearch = new QLineEdit(paRight);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    btRefresh = new QPushButton(QStringLiteral("."), paRight);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btDropObject = new QPushButton(QStringLiteral("&Drop object"), paRight);
    btDropObject->setObjectName(QStringLiteral("btDropObject"));
    gbOrder = new QGroupBox(QStringLiteral("Order:"), paRight);
    gbOrder->setObjectName(QStringLiteral("gbOrder"));
    auto *order = new QVBoxLayout(gbOrder);
    rbType = new QRadioButton(QStringLiteral("type"), gbOrder);
    rbType->setObjectName(QStringLiteral("rbType"));
    rbName = new QRadioButton(QStringLiteral("name"), gbOrder);
    rbName->setObjectName(QStringLiteral("rbName"));
    rbLastMod = new QRadioButton(QStringLiteral("last modification"), gbOrder);
    rbLastMod->setObjectName(QStringLiteral("rbLastMod"));
    // Makes the first list of all objects come up with the newest changes on top, as chosenOrder
    // reads this group.
    rbLastMod->setChecked(true);
    cbInvalid = new QCheckBox(QStringLiteral("Invalid"), gbOrder);
    cbInvalid->setObjectName(QStringLiteral("cbInvalid"));
    for (QWidget *w : std::initializer_list<QWidget *>{rbType, rbName, rbLastMod, cbInvalid})
        order->addWidget(w);
    right->addWidget(laSearch);
    right->addWidget(edSearch);
    right->addWidget(btRefresh);
    right->addWidget(btDropObject);
    right->addWidget(gbOrder);
    right->addStretch();
    outer->addWidget(paRight);
    setCentralWidget(central);

    // textEdited fires for typing only, not for setText, so the correction does not call itself
    // again. For the same reason code that fills these fields has to convert to upper case itself.
    for (QLineEdit *e : {edOwner, edSearch})
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            if (t != t.toUpper())
                e->setText(t.toUpper());
        });
    connect(tbInvalid, &QToolButton::clicked, this, &TfmErrors::tbInvalidClick);
    connect(tbSP, &QToolButton::clicked, this, &TfmErrors::tbSPClick);
    connect(tbErrors, &QToolButton::clicked, this, &TfmErrors::tbErrorsClick);
    connect(tbCompile, &QToolButton::clicked, this, &TfmErrors::tbCompileClick);
    connect(tbCompileAll, &QToolButton::clicked, this, &TfmErrors::tbCompileAllClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    connect(btRefresh, &QPushButton::clicked, this, &TfmErrors::btRefreshClick);
    connect(btDropObject, &QPushButton::clicked, this, &TfmErrors::btDropObjectClick);
    // clicked comes once for a user's choice; toggled would also come from the button that loses
    // the mark and run the query twice.
    for (QRadioButton *rb : {rbType, rbName, rbLastMod})
        connect(rb, &QRadioButton::clicked, this, [this] {
            openList(currAction == u"ALL" ? QStringLiteral("ALL") : QStringLiteral("INVALID"), QStringLiteral("%"),
                     chosenOrder());
        });
    // A double click compiles only where the Compile button would, which is in the list of invalid
    // objects and not in the list of all objects.
    connect(dgInvalid, &QTableView::doubleClicked, this, [this] {
        if (tbCompile->isEnabled())
            tbCompileClick();
    });
    // Keeps the message text below the grid in step with the current error row.
    connect(quErrors.get(), &ora::TOracleDataSet::currentChanged, this, &TfmErrors::showErrorText);
}

// Sets the strings used later for titles and messages in either language, then the captions for
// Slovenian only. It needs the widgets of buildForm.
void TfmErrors::setErrorsTexts()
{
    const bool slo = m_main.slovenian();
    const auto t = [slo](const char *en, const char *sl) { return QString::fromUtf8(slo ? sl : en); };
    nizInvalid = t("INVALID OBJECTS", "OBJEKTI Z NAPAKAMI");
    nizErrors = t("ERRORS", "NAPAKE");
    nizState = t("OBJECTS STATE", "OBJEKTI-STANJE,ZADNJI POPRAVKI");
    nizDropError = t("ERROR ON DROPPING", "NAPAKA PRI BRISANJE OBJEKTA");
    nizDropped = t("DROPED", "BRISAN");
    setWindowTitle(t("Status of Procedures,Functions,Triggers...", "Stanje PL/SQL blokov"));
    // The English captions were already given in buildForm, so only Slovenian has to replace them.
    if (!slo)
        return;
    tbInvalid->setToolTip(QStringLiteral("Objekti z napakami"));
    tbSP->setToolTip(QStringLiteral("Status objektov"));
    tbErrors->setToolTip(QStringLiteral("Napake"));
    tbCompile->setToolTip(QStringLiteral("Prevedi trenuten objekt"));
    tbCompileAll->setToolTip(QStringLiteral("Prevedi vse objekte"));
    tbExit->setToolTip(QStringLiteral("Izhod"));
    laOwner->setText(QStringLiteral("Lastnik:"));
    gbOrder->setTitle(QStringLiteral("Vrstni red"));
    rbType->setText(QStringLiteral("Tip"));
    rbName->setText(QStringLiteral("Ime"));
    rbLastMod->setText(QStringLiteral("Zadnji popravek"));
    cbInvalid->setText(QStringLiteral("z napakami"));
    laSearch->setText(QStringLiteral("Išči:"));
    btDropObject->setText(QStringLiteral("Briši objekt"));
    cbPrekini->setText(QStringLiteral("Prekini"));
}

// Returns a complete ORDER BY clause for openList to place in the statement. With neither type nor
// last modification marked, the order is by name.
QString TfmErrors::chosenOrder() const
{
    if (rbType->isChecked())
        return QStringLiteral("order by object_type,object_name");
    // Sorts on the raw timestamp: last_modification begins with the day, so ordering by it would
    // put the 02nd of any month before the 03rd of an earlier one.
    if (rbLastMod->isChecked())
        return QStringLiteral("order by timestamp desc");
    return QStringLiteral("order by object_name");
}

// Reruns the object list. stat "ALL" makes the first half of the status condition true for each
// row, while "INVALID" leaves the test to status='INVALID'. name is a LIKE pattern, "%" for every
// name. A failed query is reported here and not passed on, so callers carry on and set up the page
// regardless.
void TfmErrors::openList(const QString &stat, const QString &name, const QString &order)
{
    quInvalid->Close();
    quInvalid->SQL()[kOrderLine] = order;
    // Remembers whose objects the list holds. Compile and drop use this copy, so typing another
    // owner without refreshing does not redirect them to a different schema.
    m_owner = edOwner->text().toUpper();
    const auto bind = [this](const QString &n, const QString &v) {
        quInvalid->DeclareVariable(n, ora::otString);
        quInvalid->SetVariable(n, v);
    };
    bind(QStringLiteral("lastnik"), m_owner);
    bind(QStringLiteral("stat"), stat);
    bind(QStringLiteral("ime"), name);
    try {
        quInvalid->Open();
        // Both columns are in the statement for sorting only; FindField is tested before use so
        // that a missing column is skipped.
        for (const char *hidden : {"TIMESTAMP", "POZ"})
            if (ora::TField *f = quInvalid->FindField(QString::fromLatin1(hidden)))
                f->SetVisible(false);
    } catch (const std::exception &e) {
        showMessage(messageOf(e), common::mtError);
    }
}

// Shows the invalid objects in package-first order, so that compiling from top to bottom takes
// specifications before their bodies. It is also the way back after compiling all, and the start
// state of the form. Hiding gbOrder matters beyond looks: btRefreshClick uses it to tell which
// list is shown.
void TfmErrors::tbInvalidClick()
{
    openList(QStringLiteral("INVALID"), QStringLiteral("%"), QStringLiteral("order by Poz,object_type,object_name"));
    laSearch->hide();
    edSearch->hide();
    btDropObject->hide();
    gbOrder->hide();
    paRight->show();
    pcPages->setCurrentWidget(tabObjects);
    currAction = QStringLiteral("INVALID");
    setWindowTitle(nizInvalid);
    tbCompile->setEnabled(true);
}

// Shows objects of any status, with searching, ordering and dropping available but compiling
// switched off. currAction is set to ALL so that a later change of order keeps this list.
void TfmErrors::tbSPClick()
{
    currAction = QStringLiteral("ALL");
    openList(QStringLiteral("ALL"), QStringLiteral("%"), chosenOrder());
    laSearch->show();
    edSearch->show();
    btDropObject->show();
    gbOrder->show();
    pcPages->setCurrentWidget(tabObjects);
    setWindowTitle(nizState);
    tbCompile->setEnabled(false);
    paRight->show();
}

// Opens the errors of the owner now in edOwner. m_owner is left alone, because it belongs to the
// object list, which stays open behind this page.
void TfmErrors::tbErrorsClick()
{
    paRight->hide();
    quErrors->Close();
    quErrors->DeclareVariable(QStringLiteral("lastnik"), ora::otString);
    quErrors->SetVariable(QStringLiteral("lastnik"), edOwner->text().toUpper());
    try {
        quErrors->Open();
        // The query selects all columns; the grid keeps the four that locate an error, and TEXT
        // goes to the field below, where a long message can be read.
        for (int i = 0; i < quErrors->FieldCount(); ++i) {
            ora::TField &f = quErrors->Fields(i);
            const QString n = f.FieldName();
            f.SetVisible(n == u"NAME" || n == u"TYPE" || n == u"LINE" || n == u"POSITION");
        }
    } catch (const std::exception &e) {
        showMessage(messageOf(e), common::mtError);
    }
    // Called directly so that the text is cleared as well when the query failed or found no
    // errors.
    showErrorText();
    pcPages->setCurrentWidget(tabErrors);
    setWindowTitle(nizErrors);
    tbCompile->setEnabled(false);
}

void TfmErrors::showErrorText()
{
    const bool row = quErrors->Active() && !quErrors->IsEmpty();
    meErrorText->setPlainText(row ? quErrors->FieldByName(QStringLiteral("TEXT")).AsString() : QString());
}

void TfmErrors::btRefreshClick()
{
    // isHidden looks at the group's own state, which tbInvalidClick and tbSPClick set. In the list
    // of all objects, "emp" in the search field becomes the pattern %EMP%, and an empty field
    // becomes %%, which matches every name.
    if (!gbOrder->isHidden()) {
        openList(cbInvalid->isChecked() ? QStringLiteral("INVALID") : QStringLiteral("ALL"),
                 u'%' + edSearch->text().toUpper() + u'%', chosenOrder());
    } else {
        tbInvalidClick();
    }
}

// Recompiles the object on the current row and leaves the outcome in lNapaka: true when the object
// is still invalid afterwards, false when it is valid, when there is no row, or when a statement
// raised an error, which is shown at once.
void TfmErrors::tbCompileClick()
{
    lNapaka = false;
    if (!quInvalid->Active() || quInvalid->IsEmpty())
        return;
    // Without trimming, the padded "PACKAGE" would be longer than 7 characters and be taken for a
    // body below.
    const QString type = quInvalid->FieldByName(QStringLiteral("OBJECT_TYPE")).AsString().trimmed();
    const QString name = quInvalid->FieldByName(QStringLiteral("OBJECT_NAME")).AsString();
    QString word = type, option;
    // ALTER has no PACKAGE BODY form; the part is named after COMPILE. "PACKAGE" has 7 characters,
    // under 8, and gives ALTER PACKAGE x COMPILE PACKAGE; "PACKAGE BODY" has 12 and gives ALTER
    // PACKAGE x COMPILE BODY. Other types are used as they are, with no option.
    if (type.left(7) == u"PACKAGE") {
        word = QStringLiteral("PACKAGE");
        option = type.size() < 8 ? QStringLiteral("PACKAGE") : QStringLiteral("BODY");
    }
    try {
        quExecute->SetSQL(QStringLiteral("ALTER ") + word + u' ' + sqlName(m_owner) + u'.' + sqlName(name) +
                          QStringLiteral(" COMPILE ") + option);
        quExecute->Execute();
        // A unit that compiled with errors comes back as success with the
        // warning ORA-24344; whether it stays invalid is read from the
        // dictionary.
        quCheckInvalid->DeleteVariables();
        // The type is part of the key because a package and its body share one name, and either
        // can be invalid without the other.
        for (const auto &[n, v] : {std::pair{QStringLiteral("upor"), m_owner}, std::pair{QStringLiteral("ime"), name},
                                   std::pair{QStringLiteral("tip"), type}}) {
            quCheckInvalid->DeclareVariable(n, ora::otString);
            quCheckInvalid->SetVariable(n, v);
        }
        quCheckInvalid->Execute();
        // The query returns only objects with status INVALID, so a row found means the compile did
        // not succeed.
        lNapaka = !quCheckInvalid->Eof();
        quCheckInvalid->Close();
    } catch (const std::exception &e) {
        lNapaka = false;
        showMessage(messageOf(e), common::mtError);
    }
}

// Compiles each row of the open list in turn until the end or until Cancel is ticked, then reads
// the list again so that only what is still invalid remains.
void TfmErrors::tbCompileAllClick()
{
    if (!quInvalid->Active())
        return;
    // Going to the last row makes the data set fetch the whole list before the first compile
    // starts changing the dictionary that the list is read from.
    quInvalid->Last();
    for (quInvalid->First(); !quInvalid->Eof() && !quInvalid->IsEmpty(); quInvalid->Next()) {
        if (cbPrekini->isChecked())
            break;
        // The loop blocks the event loop, so a click on Cancel is only handled here. The test that
        // follows catches a tick made in this very pass, before another object is compiled.
        QCoreApplication::processEvents();
        if (cbPrekini->isChecked())
            break;
        tbCompileClick();
        // Offers Cancel once something has failed; the run itself goes on with the next object.
        if (lNapaka) {
            cbPrekini->setChecked(false);
            cbPrekini->show();
        }
    }
    tbInvalidClick();
    cbPrekini->hide();
    // A tick left over from this run would stop the next one before its first object.
    cbPrekini->setChecked(false);
}

// Drops the object on the current row of the list, in the schema the list was opened for, and
// reports the result in a message.
void TfmErrors::btDropObjectClick()
{
    if (!quInvalid->Active() || quInvalid->IsEmpty())
        return;
    const QString type = quInvalid->FieldByName(QStringLiteral("OBJECT_TYPE")).AsString().trimmed();
    const QString name = quInvalid->FieldByName(QStringLiteral("OBJECT_NAME")).AsString();
    const QString object = m_owner + u'.' + name + u' ' + type;
    try {
        // Unlike ALTER, DROP accepts PACKAGE BODY as a type, so the trimmed type goes in whole.
        // For "PACKAGE" Oracle drops the body together with the specification.
        quDyn->SetSQL(QStringLiteral("DROP ") + type + u' ' + sqlName(m_owner) + u'.' + sqlName(name));
        quDyn->Execute();
        showMessage(object + QStringLiteral("  ") + nizDropped);
    } catch (const std::exception &) {
        showMessage(nizDropError + u' ' + object, common::mtError);
    }
}

// --- IRunErrorList

void TfmErrors::listInvalid(const QString &owner)
{
    // The upper-casing tied to typing does not run for setText, so it is done here. The field has
    // to be set first, as the list is opened for the owner it holds.
    edOwner->setText(owner.toUpper());
    tbInvalidClick();
}

// Counts the rows of the object list that is open, whatever its filter, and returns 0 when none is
// open. The count is the record number of the last row: with 12 rows, Last leaves RecNo at 12.
// Although const, it moves the data set and leaves it on the first row, so the previous selection
// is lost.
int TfmErrors::invalidCount() const
{
    if (!quInvalid->Active())
        return 0;
    quInvalid->Last();
    const int n = quInvalid->IsEmpty() ? 0 : quInvalid->RecNo();
    quInvalid->First();
    return n;
}

// Runs the same loop as the button, with its messages and its Cancel box, and returns only when
// the loop has ended and the list has been read again.
void TfmErrors::compileAll()
{
    if (quInvalid->Active())
        quInvalid->First();
    tbCompileAllClick();
}

void TfmErrors::closeList()
{
    // Closing also deletes the form, so the caller has to drop its pointer after this call.
    close();
}

} // namespace tavo::workbench
