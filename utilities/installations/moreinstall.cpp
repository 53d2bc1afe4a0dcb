/*
 * Administers several installations of one application, each a row of tavo_instalations with two
 * schema owners, from a window with a tab for each task. The current row of quInst is the chosen
 * installation; its owners and passwords are copied into the main context, where prijava and the
 * page actions pick them up. Statements for the whole database run on the main session osOracle,
 * and work that must happen as a schema owner runs on the second session osOracleTMP, which is
 * logged on anew for each such action. The settings page edits quInstal, a separate data set over
 * the same table, whose post hooks create and alter the Oracle users.
 */
#include "utilities/installations/moreinstall.h"
#include "oracle/dataset/oranames.h"

#include "common/exceptions.h"
#include "common/imessagedlg.h"
#include "common/kript.h"
#include "common/settings.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oraclenavigator.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "workbench/scripts/execscr.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavo::utilities {

namespace {

void message(const QString &text, common::TMsgDlgType type = common::mtCustom)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

// The quotes keep the case and special characters of a password in Oracle. A quote mark inside the
// text is not doubled and would end the name early, which is why quInstalBeforePost and the prompt
// in zacetnoGeslo refuse passwords that contain one.
QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

// A statement as it may be shown: the password after IDENTIFIED BY masked.
QString maskedStatement(const QString &statement)
{
    // The closing quote is optional in the pattern, so a password whose quote is never closed is
    // masked to the end of the text. For example CREATE USER DZAS4 IDENTIFIED BY "abc" default
    // becomes CREATE USER DZAS4 IDENTIFIED BY ***** default.
    static const QRegularExpression identified(QStringLiteral("(IDENTIFIED\\s+BY\\s+)(\"[^\"]*\"?|\\S+)"),
                                                QRegularExpression::CaseInsensitiveOption);
    QString text = statement;
    text.replace(identified, QStringLiteral("\\1*****"));
    return text;
}

// The user name goes in unquoted, so Oracle folds it to capitals and the caller has to check it
// with veljavnoIme first. The tablespaces darv_pr and temp must exist in the database, or the
// statement fails.
QString createUserStatement(const QString &user, const QString &password)
{
    return QStringLiteral("CREATE USER ") + user + QStringLiteral(" IDENTIFIED BY ") + quoted(password) +
           QStringLiteral(" default tablespace darv_pr  temporary tablespace temp");
}

// Privileges that reach a user through a role do not count inside definer's rights PL/SQL. These
// are granted to the owner directly, so its stored code can use them too.
const QString kSystemPrivileges = QStringLiteral(
    "EXECUTE ANY PROCEDURE,SELECT ANY DICTIONARY,SELECT ANY TABLE,UNLIMITED TABLESPACE,UPDATE ANY TABLE,"
    "DELETE ANY TABLE,INSERT ANY TABLE,CREATE SEQUENCE,DROP ANY SEQUENCE");

// The rights block: the installation's role, its grants on the schema's
// objects and to the business users. Every statement runs through izvedi,
// whose failure the block ignores; the names it builds are upper-cased and
// quoted.
const QString kPravice = QStringLiteral(
    "declare\n"
    "  vUpor varchar2(30) := upper(:vUporabnik);\n"
    "  vNacin varchar2(10) := upper(:narediGrupe);\n"
    "  vGrupa varchar2(31);\n"
    "  vDarv varchar2(31);\n"
    "  vPlomek varchar2(31);\n"
    "  ok boolean;\n"
    "  function izvedi(stavek varchar2) return boolean is\n"
    "  begin\n"
    "    execute immediate stavek;\n"
    "    return true;\n"
    "  exception\n"
    "    when others then\n"
    "      return false;\n"
    "  end;\n"
    "  function ime(niz varchar2) return varchar2 is\n"
    "  begin\n"
    "    return '\"' || replace(upper(niz), '\"', '') || '\"';\n"
    "  end;\n"
    "begin\n"
    "  vGrupa := 'G' || substr(vUpor, 2);\n"
    "  vDarv := 'D' || substr(vUpor, 2);\n"
    "  vPlomek := 'P' || substr(vUpor, 2);\n"
    "  if instr(vNacin, 'G') > 0 then\n"
    "    ok := izvedi('CREATE ROLE ' || ime(vGrupa));\n"
    "    ok := izvedi('GRANT ' || ime(vGrupa) || ' TO ' || ime(vDarv));\n"
    "    ok := izvedi('GRANT ' || ime(vGrupa) || ' TO ' || ime(vPlomek));\n"
    "    ok := izvedi('GRANT DGRUPA TO ' || ime(vDarv));\n"
    "    ok := izvedi('GRANT DGRUPA TO ' || ime(vPlomek));\n"
    "    ok := izvedi('REVOKE ZDR FROM ' || ime(vDarv));\n"
    "    ok := izvedi('REVOKE ZDR FROM ' || ime(vPlomek));\n"
    "  end if;\n"
    "  if instr(vNacin, 'X') > 0 then\n"
    "    for o in (select object_name, object_type from all_objects\n"
    "              where owner = vUpor\n"
    "                and instr('TABLE,PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,VIEW', object_type) > 0\n"
    "                and object_name <> 'PCKSEMAPHORSERVER') loop\n"
    "      if o.object_type in ('TABLE', 'VIEW') then\n"
    "        ok := izvedi('GRANT ALL ON ' || ime(vUpor) || '.' || ime(o.object_name) || ' TO ' || ime(vGrupa));\n"
    "      else\n"
    "        ok := izvedi('GRANT EXECUTE ON ' || ime(vUpor) || '.' || ime(o.object_name) || ' TO ' || ime(vGrupa));\n"
    "      end if;\n"
    "    end loop;\n"
    "  end if;\n"
    "  if instr(vNacin, 'U') > 0 then\n"
    "    for u in (select iu.username from tavo_util.tavo_inst_users iu, tavo_util.tavo_instalations i\n"
    "              where iu.userindex = i.userindex and i.username = vUpor) loop\n"
    "      ok := izvedi('GRANT ' || ime(vGrupa) || ' TO ' || ime(u.username));\n"
    "      ok := izvedi('GRANT DGRUPA TO ' || ime(u.username));\n"
    "    end loop;\n"
    "  end if;\n"
    "end;");

// The poz column sorts the list in an order fit for compiling: '@' comes before 'A' in the
// character set, so GETSEQUENCE is first, then package specifications, then bodies, then the rest.
// prevediInvalideInstalacije works through the rows in this order, so a body is compiled after its
// specification.
const QString kInvalid = QStringLiteral(
    "select object_name, object_type, status,\n"
    "       decode(object_name, 'GETSEQUENCE', '@', decode(object_type, 'PACKAGE', 'A', 'PACKAGE BODY', 'B', 'C')) poz\n"
    "from all_objects\n"
    "where owner = :lastnik and status = 'INVALID'\n"
    "  and object_type in ('FUNCTION', 'PACKAGE', 'PACKAGE BODY', 'PROCEDURE', 'TRIGGER', 'VIEW')\n"
    "order by poz, object_type, object_name");

// One statement tied to its session for a single use. A temporary lives until the end of the full
// expression, so Query(s, sql).bind(...).q.Execute() works in one go; to read rows afterwards,
// give the object a name, as the select statements here do.
struct Query
{
    ora::TOracleQuery q;
    Query(ora::TOracleSession &s, const QString &sql)
    {
        q.SetSession(&s);
        q.SetSQL(sql);
    }
    // Only a QVariant holding an int is declared as an integer; any other type, a qlonglong
    // included, is declared as a string. Pass a userIndex as int, as Installation::index does.
    Query &bind(const QString &name, const QVariant &value)
    {
        q.DeclareVariable(name, value.typeId() == QMetaType::Int ? ora::otInteger : ora::otString);
        q.SetVariable(name, value);
        return *this;
    }
};

// One prompt is shared by all forms of the program. The static inside the function is created at
// first use, so it does not depend on the order in which globals are set up. While it is empty,
// zacetnoGeslo asks with a dialog.
TfmMoreUsers::PasswordPrompt &passwordPrompt()
{
    static TfmMoreUsers::PasswordPrompt prompt;
    return prompt;
}

// The INI key under which zacetnoGeslo keeps the start password of new users, in encrypted form.
const QString kZacetnoGeslo = QStringLiteral("CURR_ZACETNO_GESLO");

// The model is a child of the view and goes with it. Three grids show quInst, each with a model of
// its own over the same data set, so they share one current row and the choice made on one page
// holds on the others.
QTableView *grid(QWidget *parent, const QString &name, ora::TOracleDataSet &ds, bool editable)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    auto *model = new ora::TOracleDataModel(&ds, view);
    view->setModel(model);
    model->followView(view);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    if (!editable)
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

// Opens ds anew with its variables set to values; an error is shown and
// gives false.
bool reopen(ora::TOracleDataSet &ds, std::initializer_list<std::pair<QString, QVariant>> values = {})
{
    // Only values are set here, so the variables must have been declared before. The result lets
    // callers skip lists that depend on this one, as btErrorUporOsveziClick does.
    try {
        ds.Close();
        for (const auto &[name, value] : values)
            ds.SetVariable(name, value);
        ds.Open();
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
        return false;
    }
    return true;
}

// A push button named name whose click runs slot of receiver.
template <class Receiver, class Slot>
QPushButton *button(QWidget *parent, const QString &caption, const QString &name, Receiver *receiver, Slot slot)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    QObject::connect(b, &QPushButton::clicked, receiver, slot);
    return b;
}

// The installation of the current row of ds.
TfmMoreUsers::Installation installationAt(ora::TOracleDataSet &ds)
{
    // registerPassword turns the stored form into the readable password, so an Installation
    // carries clear passwords and must not be shown or logged as a whole. The caller makes sure
    // that ds has a current row.
    TfmMoreUsers::Installation i;
    i.index = int(ds.FieldByName(QStringLiteral("USERINDEX")).AsInteger());
    i.instance = ds.FieldByName(QStringLiteral("INSTANCE")).AsString();
    i.name = ds.FieldByName(QStringLiteral("USERNAME")).AsString();
    i.darv = ds.FieldByName(QStringLiteral("USER_DARV")).AsString();
    i.passDarv = workbench::TMainContext::registerPassword(ds.FieldByName(QStringLiteral("PASS_DARV")).AsString());
    i.plomek = ds.FieldByName(QStringLiteral("USER_PLOMEK")).AsString();
    i.passPlomek =
        workbench::TMainContext::registerPassword(ds.FieldByName(QStringLiteral("PASS_PLOMEK")).AsString());
    return i;
}

// This only takes the columns out of the grids; the values can still be read through FieldByName,
// on which installationAt relies. It is called again after the data sets are opened anew.
void hidePasswords(ora::TOracleDataSet &ds)
{
    for (const QString &name : {QStringLiteral("PASS_DARV"), QStringLiteral("PASS_PLOMEK")})
        if (ora::TField *f = ds.FindField(name))
            f->SetVisible(false);
}

} // namespace

// Returns the prompt that was set before, so the caller can put it back later. Setting an empty
// function brings the dialog back.
TfmMoreUsers::PasswordPrompt TfmMoreUsers::setPasswordPrompt(PasswordPrompt prompt)
{
    return std::exchange(passwordPrompt(), std::move(prompt));
}

// The order matters: the data sets get their session, SQL and hooks first, then the widgets are
// built on them, and only then is anything opened. The signals for changing the page and the
// installation are connected last, so the first load does not set them off.
TfmMoreUsers::TfmMoreUsers(workbench::TMainContext &main, QWidget *parent)
    : QWidget(parent, Qt::Window), m_main(main)
{
    setObjectName(QStringLiteral("fmMoreUsers"));
    setWindowTitle(QStringLiteral("Več uporabnikov-hosting"));
    for (ora::TOracleDataSet *ds :
         {&quInstal, &quInst, &quInstUpor, &quInvalid, &quSkripte, &quPregled, &quNapake, &quPrikaziZaBrisanje,
          &quErrorUpor, &quErrors, &quErrorsVrstice})
        ds->SetSession(&m_main.osOracle);
    quInstal.SetSQL(QStringLiteral("select rowid,xxx.* from tavo_util.tavo_instalations xxx\norder by userIndex"));
    quInstUpor.SetSQL(QStringLiteral("select rowid,xxx.* from tavo_util.tavo_inst_users xxx\n"
                                     "where xxx.userIndex=:userIndex"));
    quInstUpor.DeclareVariable(QStringLiteral("userIndex"), ora::otInteger);
    quInvalid.SetSQL(kInvalid);
    // The same query as quInvalid, but through the schema owner's own session.
    // prevediInvalideInstalacije needs a session that compiles as the owner and lists what is left
    // from there.
    quInvalidTmp.SetSession(&osOracleTMP);
    quInvalidTmp.SetSQL(kInvalid);
    quInvalidTmp.DeclareVariable(QStringLiteral("lastnik"), ora::otString);
    quInvalidTmp.SetReadOnly(true);
    quInvalid.DeclareVariable(QStringLiteral("lastnik"), ora::otString);
    quInvalid.SetReadOnly(true);
    quInst.SetReadOnly(true);

    // After a post the data set no longer tells whether the row was new or changed. trenStateUser
    // remembers it from the start of the edit, and quInstalAfterPost chooses by it between
    // creating the users and altering their passwords.
    quInstal.AfterInsert = [this](ora::TOracleDataSet &) { trenStateUser = QStringLiteral("INSERT"); };
    // The passwords are noted before the first change reaches the fields. quInstalAfterPost
    // compares them with the posted ones and alters just the users whose password differs.
    quInstal.AfterEdit = [this](ora::TOracleDataSet &ds) {
        trenStateUser = QStringLiteral("EDIT");
        trenStaroGesloDarv = workbench::TMainContext::registerPassword(ds.FieldByName("PASS_DARV").AsString());
        trenStaroGesloPlomek = workbench::TMainContext::registerPassword(ds.FieldByName("PASS_PLOMEK").AsString());
    };
    quInstal.AfterDelete = [this](ora::TOracleDataSet &) { trenStateUser = QStringLiteral("NONE"); };
    quInstal.BeforePost = [this](ora::TOracleDataSet &) { quInstalBeforePost(); };
    quInstal.AfterPost = [this](ora::TOracleDataSet &) { quInstalAfterPost(); };
    quInstUpor.BeforePost = [this](ora::TOracleDataSet &) { quInstUporBeforePost(); };
    quInstUpor.BeforeDelete = [this](ora::TOracleDataSet &) { quInstUporBeforeDelete(); };

    buildFrame();

    // Start: the settings rows, the first page, the list and its first row.
    trenStateUser = QStringLiteral("NONE");
    laUpor->clear();
    try {
        quInstal.Open();
        hidePasswords(quInstal);
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
    // currentChanged is not connected yet, so choosing the page does not load it, and vstopSkripte
    // is called by hand.
    pcMU->setCurrentWidget(tabSkripte);
    vstopSkripte();
    // osveziSeznamInstalacij writes trenutniLastnik into the label, so it needs a value first.
    // izberiLastnika then replaces it with the owner from the first row of the list.
    trenutniLastnik = m_main.currUserAsDarv;
    osveziSeznamInstalacij();
    izberiLastnika();
    trenStaroGesloDarv.clear();
    trenStaroGesloPlomek.clear();
    connect(pcMU, &QTabWidget::currentChanged, this, &TfmMoreUsers::pcMUChange);
    // Moving in the installation list chooses the installation.
    connect(&quInst, &ora::TOracleDataSet::currentChanged, this, [this] {
        // Without a row the chosen installation stays as it was; izberiLastnika would otherwise
        // overwrite the main context with empty names and passwords.
        if (quInst.Active() && !quInst.IsEmpty())
            izberiLastnika();
    });
}

TfmMoreUsers::~TfmMoreUsers()
{
    // closeEvent logs off when the window is closed; this covers a form that is destroyed while
    // still open.
    if (osOracleTMP.Connected())
        osOracleTMP.LogOff();
}

TfmMoreUsers *TfmMoreUsers::open(workbench::TMainContext &main)
{
    // A window of its own, like the workbench's other tool forms: it works
    // on the main session and lives until the program ends.
    auto *form = new TfmMoreUsers(main);
    form->show();
    return form;
}

void TfmMoreUsers::closeEvent(QCloseEvent *e)
{
    // Hidden, not freed: the form lives until the program ends.
    if (osOracleTMP.Connected())
        osOracleTMP.LogOff();
    e->accept();
}

// The object name also serves buildFrame, which derives the name of the page's close button from
// it: tabSkripte gives tabSkripteKonec.
QWidget *TfmMoreUsers::page(const QString &name)
{
    auto *w = new QWidget(pcMU);
    w->setObjectName(name);
    return w;
}

void TfmMoreUsers::buildFrame()
{
    auto *l = new QVBoxLayout(this);
    pcMU = new QTabWidget(this);
    pcMU->setObjectName(QStringLiteral("pcMU"));
    l->addWidget(pcMU);
    // All pages have to exist before the first refresh, because the shared operations read widgets
    // from different ones: osveziSeznamInstalacij takes the filter from edInst on the users page
    // and the check box and label from the page of invalid objects.
    tabSkripte = buildScriptsPage();
    TabErrors = buildErrorsPage();
    tabUsers = buildSettingsPage();
    tabLogFile = buildLogPage();
    tabInvalid = buildInvalidPage();
    TabUpor = buildUsersPage();
    TabBrisiSkripte = buildDeletePage();
    const QList<QPair<QWidget *, QString>> pages = {
        {tabSkripte, QStringLiteral("Izvedene skripte")},
        {TabErrors, QStringLiteral("Napake")},
        {tabUsers, QStringLiteral("Nastavitev instalacij")},
        {tabLogFile, QStringLiteral("Popravi napake iz LOG datoteke")},
        {tabInvalid, QStringLiteral("Invalidni objekti")},
        {TabUpor, QStringLiteral("Uporabniki")},
        {TabBrisiSkripte, QStringLiteral("Brisi skripte")},
    };
    for (const auto &[w, caption] : pages) {
        pcMU->addTab(w, caption);
        // The page builders set a QVBoxLayout, to which the close button is added as the last row.
        // A page without one gets it here.
        auto *pageLayout = qobject_cast<QVBoxLayout *>(w->layout());
        if (!pageLayout)
            pageLayout = new QVBoxLayout(w);
        auto *row = new QHBoxLayout;
        row->addStretch();
        auto *b = button(w, QStringLiteral("&Konec"), w->objectName() + QStringLiteral("Konec"), this, &QWidget::close);
        row->addWidget(b);
        pageLayout->addLayout(row);
        konec << b;
    }
}

QWidget *TfmMoreUsers::buildSettingsPage()
{
    QWidget *w = page(QStringLiteral("tabUsers"));
    auto *l = new QVBoxLayout(w);
    dbUsers = grid(w, QStringLiteral("dbUsers"), quInstal, true);
    l->addWidget(dbUsers);
    auto *form = new QFormLayout;
    // The column name travels with the edit in its "field" property. bindEdits and showRow look
    // the field up by it, so a new edit needs only one more call here, provided the column is in
    // the select of quInstal.
    const auto edit = [&](QLineEdit *&e, const QString &name, const QString &field, const QString &label) {
        e = new QLineEdit(w);
        e->setObjectName(name);
        e->setProperty("field", field);
        form->addRow(label, e);
        m_boundEdits << e;
    };
    edit(DBEdit1, QStringLiteral("DBEdit1"), QStringLiteral("USERINDEX"), QStringLiteral("Uporabnikov index: "));
    edit(DBEInstanca, QStringLiteral("DBEInstanca"), QStringLiteral("INSTANCE"), QStringLiteral("Instanca"));
    edit(DBEdit2, QStringLiteral("DBEdit2"), QStringLiteral("USERNAME"), QStringLiteral("Uporabnik:"));
    edit(DBEdit3, QStringLiteral("DBEdit3"), QStringLiteral("FULLNAME"), QStringLiteral("Ime:"));
    edit(dbeDarv, QStringLiteral("dbeDarv"), QStringLiteral("USER_DARV"), QStringLiteral("Nadomestni DARV uporabnik: "));
    edit(DBEGesloDarv, QStringLiteral("DBEGesloDarv"), QStringLiteral("PASS_DARV"), QStringLiteral("Geslo:"));
    edit(dbePlomek, QStringLiteral("dbePlomek"), QStringLiteral("USER_PLOMEK"),
         QStringLiteral("Nadomestni PLOMEK uporabnik: "));
    edit(DBEGesloPlomek, QStringLiteral("DBEGesloPlomek"), QStringLiteral("PASS_PLOMEK"), QStringLiteral("Geslo:"));
    DBEGesloDarv->setEchoMode(QLineEdit::Password);
    DBEGesloPlomek->setEchoMode(QLineEdit::Password);
    l->addLayout(form);
    auto *row = new QHBoxLayout;
    DBNavigator1 = new ora::TOracleNavigator(w);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->SetDataSet(&quInstal);
    using N = ora::TOracleNavigator;
    // There is no delete button: an installation is removed through brBrisanjeClick, which also
    // drops its users and deletes their records, while a plain delete would take away the row
    // alone.
    DBNavigator1->SetVisibleButtons({N::nbPrior, N::nbNext, N::nbInsert, N::nbPost, N::nbCancel, N::nbRefresh});
    DBNavigator1->OnClick = [this](N::TNavigateBtn b) { DBNavigator1Click(b); };
    row->addWidget(DBNavigator1);
    brBrisanje = button(w, QStringLiteral("&Brisanje Instance"), QStringLiteral("brBrisanje"), this,
                        &TfmMoreUsers::brBrisanjeClick);
    row->addWidget(brBrisanje);
    l->addLayout(row);
    // Has to follow the edit calls above, as it connects just the edits already in m_boundEdits.
    bindEdits();
    return w;
}

QWidget *TfmMoreUsers::buildUsersPage()
{
    QWidget *w = page(QStringLiteral("TabUpor"));
    auto *l = new QVBoxLayout(w);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Instalacija: "), w));
    // The text is the LIKE pattern for the installation's name and is used as typed: "%" lists
    // every installation, "DZAS1" only that one, "DZAS1%" also DZAS10.
    edInst = new QLineEdit(QStringLiteral("%"), w);
    edInst->setObjectName(QStringLiteral("edInst"));
    top->addWidget(edInst);
    btRfsUpor = button(w, QStringLiteral("&Osveži"), QStringLiteral("btRfsUpor"), this, &TfmMoreUsers::btRfsUporClick);
    top->addWidget(btRfsUpor);
    top->addStretch();
    l->addLayout(top);
    auto *grids = new QHBoxLayout;
    dbgInst = grid(w, QStringLiteral("dbgInst"), quInst, false);
    dbgUpor = grid(w, QStringLiteral("dbgUpor"), quInstUpor, true);
    grids->addWidget(dbgInst, 2);
    grids->addWidget(dbgUpor, 1);
    l->addLayout(grids);
    auto *row = new QHBoxLayout;
    DBNavigator2 = new ora::TOracleNavigator(w);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    DBNavigator2->SetDataSet(&quInstUpor);
    using N = ora::TOracleNavigator;
    // These buttons act on Oracle users as well as on rows: posting a row can create the user
    // through quInstUporBeforePost, and deleting one drops the user through
    // quInstUporBeforeDelete.
    DBNavigator2->SetVisibleButtons({N::nbInsert, N::nbDelete, N::nbPost});
    DBNavigator2->OnClick = [this](N::TNavigateBtn b) {
        // A new or posted user row belongs to the current installation.
        if ((b == N::nbInsert || b == N::nbPost) && quInst.Active() && !quInst.IsEmpty() &&
            (quInstUpor.State() == ora::dsInsert || quInstUpor.State() == ora::dsEdit))
            quInstUpor.FieldByName(QStringLiteral("USERINDEX")).SetValue(quInst.FieldByName("USERINDEX").Value());
    };
    row->addWidget(DBNavigator2);
    btPrepisi = button(w, QStringLiteral("&Prepiši iz MURQ_USERS"), QStringLiteral("btPrepisi"), this,
                       &TfmMoreUsers::btPrepisiClick);
    row->addWidget(btPrepisi);
    BtPravice = button(w, QStringLiteral("Nastavi pravice"), QStringLiteral("BtPravice"), this,
                       &TfmMoreUsers::BtPraviceClick);
    BtPravice->setToolTip(QStringLiteral("naredi grupe s pravicami in uporabnikom dodeli pravice do grup"));
    row->addWidget(BtPravice);
    row->addStretch();
    l->addLayout(row);
    return w;
}

QWidget *TfmMoreUsers::buildInvalidPage()
{
    QWidget *w = page(QStringLiteral("tabInvalid"));
    auto *l = new QVBoxLayout(w);
    auto *top = new QHBoxLayout;
    laLastnik = new QLabel(w);
    laLastnik->setObjectName(QStringLiteral("laLastnik"));
    top->addWidget(laLastnik);
    spInvalidDarv = new QToolButton(w);
    spInvalidDarv->setObjectName(QStringLiteral("spInvalidDarv"));
    spInvalidDarv->setText(QStringLiteral("DARV"));
    spInvalidDarv->setCheckable(true);
    spInvalidDarv->setChecked(true);
    spInvalidPlomek = new QToolButton(w);
    spInvalidPlomek->setObjectName(QStringLiteral("spInvalidPlomek"));
    spInvalidPlomek->setText(QStringLiteral("PLOMEK"));
    spInvalidPlomek->setCheckable(true);
    // One group in which both may be up: pressing one lets the other up.
    connect(spInvalidDarv, &QToolButton::clicked, this, [this](bool down) {
        if (down)
            spInvalidPlomek->setChecked(false);
        izberiLastnika();
    });
    connect(spInvalidPlomek, &QToolButton::clicked, this, [this](bool down) {
        if (down)
            spInvalidDarv->setChecked(false);
        izberiLastnika();
    });
    top->addWidget(spInvalidDarv);
    top->addWidget(spInvalidPlomek);
    // The box has no handler of its own; osveziSeznamInstalacij reads it the next time the list is
    // loaded, for instance from the button beside it.
    cbSamoInvalidni = new QCheckBox(QStringLiteral("samoInvalidni"), w);
    cbSamoInvalidni->setObjectName(QStringLiteral("cbSamoInvalidni"));
    cbSamoInvalidni->setToolTip(QStringLiteral("prikaži vse uporabnike z invalidnimi objekti"));
    top->addWidget(cbSamoInvalidni);
    btInvalidRefresh = button(w, QStringLiteral("&Osveži"), QStringLiteral("btInvalidRefresh"), this,
                              &TfmMoreUsers::osveziSeznamInstalacij);
    top->addWidget(btInvalidRefresh);
    top->addStretch();
    l->addLayout(top);
    auto *grids = new QHBoxLayout;
    dbgPrevedi = grid(w, QStringLiteral("dbgPrevedi"), quInst, false);
    DBGUserNapake = grid(w, QStringLiteral("DBGUserNapake"), quInvalid, false);
    grids->addWidget(dbgPrevedi);
    grids->addWidget(DBGUserNapake);
    l->addLayout(grids);
    meProcedura = new QPlainTextEdit(w);
    meProcedura->setObjectName(QStringLiteral("meProcedura"));
    meProcedura->setLineWrapMode(QPlainTextEdit::NoWrap);
    l->addWidget(meProcedura);
    btPrevediInvalide = button(w, QStringLiteral("Prevedi vse invalidne objekte"),
                               QStringLiteral("btPrevediInvalide"), this, &TfmMoreUsers::prevediInvalideInstalacije);
    l->addWidget(btPrevediInvalide);
    connect(DBGUserNapake, &QTableView::clicked, this, &TfmMoreUsers::DBGUserNapakeCellClick);
    // A click in the installation list starts the owner's source afresh.
    connect(dbgPrevedi, &QTableView::clicked, meProcedura, &QPlainTextEdit::clear);
    return w;
}

// The settings page's edits show the current row of quInstal; typing starts
// editing and writes the field (a password edit writes the stored form).
void TfmMoreUsers::bindEdits()
{
    for (QLineEdit *e : m_boundEdits) {
        // textEdited comes from typing only, not from setText, so the texts that showRow puts in
        // are not written back to the fields.
        connect(e, &QLineEdit::textEdited, this, [this, e](const QString &text) {
            if (!quInstal.Active())
                return;
            // Edit and the field changes below raise signals that lead to showRow, which would
            // reset the very edit being typed in. The flag holds it off. The exception is caught
            // before the flag is cleared, so an error does not leave showRow blocked.
            m_showing = true;
            try {
                // Edit has to come before the field is written: its AfterEdit hook notes the old
                // passwords, and these must still be the stored ones.
                if (quInstal.State() == ora::dsBrowse)
                    quInstal.Edit();
                ora::TField &f = quInstal.FieldByName(e->property("field").toString());
                const bool password = e == DBEGesloDarv || e == DBEGesloPlomek;
                // An emptied edit stores NULL and not an empty string, for passwords too, so
                // nothing is encrypted for them.
                if (text.isEmpty())
                    f.Clear();
                else
                    f.SetAsString(password ? shraniGeslo(text) : text);
            } catch (const std::exception &ex) {
                message(QString::fromUtf8(ex.what()), common::mtError);
            }
            m_showing = false;
        });
    }
    for (auto signal : {&ora::TOracleDataSet::dataSetReset})
        connect(&quInstal, signal, this, &TfmMoreUsers::showRow);
    // Moving to another row, a change of the row and a change of state, such as cancelling an
    // edit, can each alter what the edits should show.
    connect(&quInstal, &ora::TOracleDataSet::currentChanged, this, &TfmMoreUsers::showRow);
    connect(&quInstal, &ora::TOracleDataSet::rowChanged, this, &TfmMoreUsers::showRow);
    connect(&quInstal, &ora::TOracleDataSet::stateChanged, this, &TfmMoreUsers::showRow);
}

void TfmMoreUsers::showRow()
{
    if (m_showing)
        return;
    // A new row in an otherwise empty table has to be shown as well, hence the test for dsInsert
    // beside IsEmpty.
    const bool row = quInstal.Active() && (!quInstal.IsEmpty() || quInstal.State() == ora::dsInsert);
    for (QLineEdit *e : m_boundEdits) {
        QString text;
        if (row) {
            if (ora::TField *f = quInstal.FindField(e->property("field").toString())) {
                text = f->AsString();
                // The field holds the stored form. The edit gets the readable password behind its
                // password echo, so that typing continues from the real text and shraniGeslo
                // encrypts the whole of it again.
                if (e == DBEGesloDarv || e == DBEGesloPlomek)
                    text = workbench::TMainContext::registerPassword(text);
            }
        }
        // setText moves the cursor to the end and drops the undo history, so an edit that already
        // shows the right text is left alone.
        if (e->text() != text)
            e->setText(text);
    }
}

// The counterpart of registerPassword, with the key of the stored logins. An empty password stays
// empty, so a missing password can be told from an encrypted one.
QString TfmMoreUsers::shraniGeslo(const QString &clear)
{
    if (clear.isEmpty())
        return clear;
    return common::TKript::ADEncryptString(clear, workbench::TMainContext::storedLoginKey());
}

// Names cannot be bound in DDL and are joined into its text, so this check has to come before a
// name from a field or a table is used in such a statement.
bool TfmMoreUsers::veljavnoIme(const QString &name)
{
    return veljavnoOracleIme(name);
}

// --- shared operations

void TfmMoreUsers::osveziSeznamInstalacij()
{
    try {
        quInst.Close();
        // The two statements below differ in their variables: the one for invalid objects has no
        // :inst, so a declaration left from the other has to go.
        quInst.DeleteVariables();
        if (!cbSamoInvalidni->isChecked()) {
            quInst.SetSQL(QStringLiteral("select * from tavo_util.tavo_instalations\n"
                                         "where username like :inst\n"
                                         "order by userIndex"));
            quInst.DeclareVariable(QStringLiteral("inst"), ora::otString);
            quInst.SetVariable(QStringLiteral("inst"), edInst->text());
        } else {
            // Here the filter in edInst plays no part. An installation is listed when its own name
            // owns at least one invalid object of the types that the other lists use.
            quInst.SetSQL(QStringLiteral(
                "select * from tavo_util.tavo_instalations\n"
                "where username in (select owner from all_objects where status = 'INVALID'\n"
                "  and object_type in ('FUNCTION', 'PACKAGE', 'PACKAGE BODY', 'PROCEDURE', 'TRIGGER', 'VIEW'))\n"
                "order by userIndex"));
        }
        quInst.Open();
        hidePasswords(quInst);
        laLastnik->setText(QStringLiteral("Lastnik:  ") + trenutniLastnik);
        quInvalid.Close();
        // With an empty list the owner is an empty string, which Oracle treats as NULL. No row
        // equals NULL, so quInvalid comes back empty too.
        quInvalid.SetVariable(QStringLiteral("lastnik"),
                              quInst.IsEmpty() ? QString() : quInst.FieldByName(QStringLiteral("USERNAME")).AsString());
        quInvalid.Open();
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
}

TfmMoreUsers::Installation TfmMoreUsers::currentInst() const
{
    // The cast is needed because the data set's access functions are not const; the row is only
    // read. Without a row the result is a default Installation with empty names.
    auto &ds = const_cast<ora::TOracleDataSet &>(quInst);
    if (!ds.Active() || ds.IsEmpty())
        return {};
    return installationAt(ds);
}

TfmMoreUsers::Installation TfmMoreUsers::currentInstal() const
{
    auto &ds = const_cast<ora::TOracleDataSet &>(quInstal);
    // Unlike currentInst this reads the settings page's data set, and a row being inserted counts
    // even when the table is empty. During an edit the values are those typed and not yet posted,
    // which is what quInstalBeforePost has to check.
    if (!ds.Active() || (ds.IsEmpty() && ds.State() != ora::dsInsert))
        return {};
    return installationAt(ds);
}

// prijava takes user and password from these four fields of the main context and not from a row.
// Call this first when the installation to log on to may differ from the one chosen last.
void TfmMoreUsers::setCurrentInstallation(const Installation &inst)
{
    m_main.currUserAsDarv = inst.darv;
    m_main.currPassAsDarv = inst.passDarv;
    m_main.currUserAsPlomek = inst.plomek;
    m_main.currPassAsPlomek = inst.passPlomek;
}

void TfmMoreUsers::izberiLastnika()
{
    // Makes the current row the chosen installation in three steps: the main context gets its
    // owners and passwords, the label its owner, and quInvalid is loaded for that owner.
    const Installation inst = currentInst();
    setCurrentInstallation(inst);
    // Only the DARV button is asked, so with both buttons up the PLOMEK owner is taken.
    trenutniLastnik = spInvalidDarv->isChecked() ? inst.darv : inst.plomek;
    laLastnik->setText(QStringLiteral("Lastnik:  ") + trenutniLastnik);
    reopen(quInvalid, {{QStringLiteral("lastnik"), trenutniLastnik}});
}

bool TfmMoreUsers::prijavaNaInstanco(const QString &kind)
{
    // Only the instance comes from the current row; the user and password are those last put into
    // the main context by setCurrentInstallation.
    return prijava(kind, currentInst().instance);
}

bool TfmMoreUsers::prijava(const QString &kind, const QString &instance)
{
    // Any kind other than "DARV" means the PLOMEK owner. The session stays logged on after
    // success, and the caller logs it off when its work is done.
    const bool darv = kind == u"DARV";
    const QString user = darv ? m_main.currUserAsDarv : m_main.currUserAsPlomek;
    const QString password = darv ? m_main.currPassAsDarv : m_main.currPassAsPlomek;
    const QString failure = QStringLiteral("Neuspešna prijava na instanco:") + instance + QStringLiteral("  uporabnik:") + user;
    // A session left over from an earlier action may belong to another owner or instance, so it is
    // closed before the new logon.
    if (osOracleTMP.Connected())
        osOracleTMP.LogOff();
    try {
        osOracleTMP.LogOn(user, password, instance);
    } catch (const ora::EOracleError &) {
        message(failure, common::mtError);
        return false;
    }
    // The log parameters are set up for the DARV owner only. A failure here is shown with the text
    // of a failed logon, but the logon itself stands, so the result is still true and the session
    // stays connected.
    if (darv) {
        try {
            inicializirajLogParam();
        } catch (const ora::EOracleError &) {
            message(failure, common::mtError);
        }
    }
    return true;
}

void TfmMoreUsers::inicializirajLogParam()
{
    if (!osOracleTMP.Connected())
        return;
    // The user code enters as a value, never as part of the block's text.
    Query(osOracleTMP, QStringLiteral("begin\n  pckLogParam.InitParam(:userIpl);\nend;"))
        .bind(QStringLiteral("userIpl"), m_main.CurrentUserIpl)
        .q.Execute();
}

// Runs on the main session. Oracle commits before and after a DDL statement, so changes still open
// on that session become permanent with it. With showErrors off the result is true whatever
// happens, which suits a DROP of an object that may not exist.
bool TfmMoreUsers::izvediDDL(const QString &statement, bool showErrors)
{
    try {
        Query(m_main.osOracle, statement).q.Execute();
        return true;
    } catch (const ora::EOracleError &) {
        if (!showErrors)
            return true;
        // The message shows the statement and not the server's text, and goes through
        // maskedStatement because CREATE USER and ALTER USER carry a password.
        message(QStringLiteral("NAPAKA: ") + maskedStatement(statement), common::mtError);
        return false;
    }
}

// --- "Nastavitev instalacij"

void TfmMoreUsers::DBNavigator1Click(int button)
{
    // By the time this runs the insert has been started, so the new row's fields can be filled.
    // Other buttons, or an insert that did not come about, leave here.
    if (button != ora::TOracleNavigator::nbInsert || quInstal.State() != ora::dsInsert)
        return;
    try {
        Query last(m_main.osOracle, QStringLiteral("select max(userIndex) userIndex , max(instance) instance "
                                                   "from tavo_util.tavo_instalations"));
        last.q.Execute();
        // max gives one row even for an empty table, with NULL in it, so NULL has to be tested to
        // start at 1. With indexes 1, 2 and 7 the next is 8, and the proposed names are DZAS8 for
        // the installation and its DARV owner and PZAS8 for the PLOMEK owner.
        const qlonglong n = (last.q.Eof() || last.q.FieldIsNull(0) ? 0 : last.q.FieldAsInteger(0)) + 1;
        // The highest instance name in text order is proposed; the user can overwrite it before
        // posting.
        const QString instance = last.q.Eof() ? QString() : last.q.FieldAsString(1);
        last.q.Close();
        quInstal.FieldByName(QStringLiteral("USERINDEX")).SetAsInteger(n);
        if (instance.isEmpty())
            quInstal.FieldByName(QStringLiteral("INSTANCE")).Clear();
        else
            quInstal.FieldByName(QStringLiteral("INSTANCE")).SetAsString(instance);
        quInstal.FieldByName(QStringLiteral("USERNAME")).SetAsString(QStringLiteral("DZAS") + QString::number(n));
        quInstal.FieldByName(QStringLiteral("USER_DARV")).SetAsString(QStringLiteral("DZAS") + QString::number(n));
        quInstal.FieldByName(QStringLiteral("USER_PLOMEK")).SetAsString(QStringLiteral("PZAS") + QString::number(n));
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
    showRow();
    osveziSeznamInstalacij();
}

void TfmMoreUsers::quInstalBeforePost()
{
    const Installation inst = currentInstal();
    // quInstalAfterPost joins these names into DDL without quotes, so a bad one has to stop the
    // post here, before the row is written. Empty names are allowed, and the later steps pass over
    // them.
    for (const QString &user : {inst.darv, inst.plomek}) {
        if (!user.isEmpty() && !veljavnoIme(user)) {
            message(QStringLiteral("Neveljavno ime uporabnika: ") + user, common::mtError);
            ora::Abort();
        }
    }
    // The password is put between quote marks after IDENTIFIED BY; a quote mark inside it would
    // end it there and turn the rest into part of the statement.
    for (const QString &password : {inst.passDarv, inst.passPlomek}) {
        if (password.contains(u'"')) {
            message(QStringLiteral("Geslo ne sme vsebovati znaka \""), common::mtError);
            ora::Abort();
        }
    }
}

// The row is already written when this runs. The user statements run one by one, and a failure is
// shown without taking the row back. They use the same session as quInstal, and as DDL they also
// commit the posted row.
void TfmMoreUsers::quInstalAfterPost()
{
    const Installation inst = currentInstal();
    if (trenStateUser == u"INSERT") {
        const QList<QPair<QString, QString>> sides = {{inst.darv, inst.passDarv}, {inst.plomek, inst.passPlomek}};
        for (const auto &[user, password] : sides) {
            // An owner without a name or password is not created, so an installation may be
            // recorded with only one of the two.
            if (user.isEmpty() || password.isEmpty())
                continue;
            // Each statement runs whether or not the one before it succeeded: if the user exists
            // already, CREATE USER is reported and the grants are still given.
            izvediDDL(createUserStatement(user, password), true);
            izvediDDL(QStringLiteral("GRANT CONNECT,ZDR,DBA TO ") + user, true);
            izvediDDL(QStringLiteral("GRANT ") + kSystemPrivileges + QStringLiteral(" TO ") + user, true);
        }
        // Both owners have to exist by now, because the rights block grants the new role to both
        // of them.
        nastaviPravice(QStringLiteral("GRUPE"), inst);
        // The new row is dealt with. Without the reset another post of it, with no edit in
        // between, would try to create the users again.
        trenStateUser = QStringLiteral("NONE");
    } else if (trenStateUser == u"EDIT") {
        if (!inst.darv.isEmpty() && inst.passDarv != trenStaroGesloDarv)
            izvediDDL(QStringLiteral("ALTER USER ") + inst.darv + QStringLiteral(" IDENTIFIED BY ") + quoted(inst.passDarv),
                      true);
        if (!inst.plomek.isEmpty() && inst.passPlomek != trenStaroGesloPlomek)
            izvediDDL(QStringLiteral("ALTER USER ") + inst.plomek + QStringLiteral(" IDENTIFIED BY ") +
                          quoted(inst.passPlomek),
                      true);
        // The next edit compares with what is set now.
        trenStaroGesloDarv = inst.passDarv;
        trenStaroGesloPlomek = inst.passPlomek;
    }
}

void TfmMoreUsers::nastaviPravice(const QString &mode, const Installation &inst)
{
    // The DARV side runs first with G, which creates the role, and X, which grants it the schema's
    // objects. The PLOMEK side needs only X, as both sides arrive at the same role: DZAS4 and
    // PZAS4 differ in the first letter alone, and both give GZAS4.
    if (mode == u"GRUPE") {
        setCurrentInstallation(inst);
        if (prijava(QStringLiteral("DARV"), inst.instance))
            runPravice(inst.darv, QStringLiteral("GX"));
        if (prijava(QStringLiteral("PLOMEK"), inst.instance))
            runPravice(inst.plomek, QStringLiteral("X"));
    } else {
        // The mode for business users needs only the DARV owner, so the PLOMEK fields of the main
        // context keep their values.
        m_main.currUserAsDarv = inst.darv;
        m_main.currPassAsDarv = inst.passDarv;
        if (prijava(QStringLiteral("DARV"), inst.instance))
            runPravice(inst.darv, QStringLiteral("U"));
    }
    // prijava closes the previous session itself, so one log off at the end covers both sides,
    // also when the second logon failed.
    if (osOracleTMP.Connected())
        osOracleTMP.LogOff();
}

// The letters of mode switch on parts of the block: G creates the role and grants it to both
// owners, X grants it the objects of user, U grants it to the installation's business users. The
// block drops the first letter of the name and sets G, D or P before the rest.
void TfmMoreUsers::runPravice(const QString &user, const QString &mode)
{
    if (!veljavnoIme(user)) {
        message(QStringLiteral("Neveljavno ime uporabnika: ") + user, common::mtError);
        return;
    }
    try {
        // The name is bound in capitals because the block compares it with OWNER and USERNAME.
        // Single grants that fail are passed over inside the block, so an error caught here comes
        // from the block itself, for example from a table it cannot read.
        Query(osOracleTMP, kPravice)
            .bind(QStringLiteral("vUporabnik"), user.toUpper())
            .bind(QStringLiteral("narediGrupe"), mode)
            .q.Execute();
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
}

void TfmMoreUsers::BtPraviceClick()
{
    const Installation inst = currentInst();
    // The groups come first, because the second call grants the role that the first one creates.
    nastaviPravice(QStringLiteral("GRUPE"), inst);
    nastaviPravice(QStringLiteral("USERJI"), inst);
    message(QStringLiteral("PRAVICE nastavljene"));
}

void TfmMoreUsers::brBrisanjeClick()
{
    if (!quInstal.Active() || quInstal.IsEmpty())
        return;
    // Anything but Yes, closing the box included, leaves everything as it is.
    if (common::IMessageDlg(QStringLiteral("BRISANJE UPORABNIKA - PAZITE !!!"), common::mtWarning, common::mbYesNo, 0) !=
        common::mrYes)
        return;
    // Copied before the first delete, as the later steps still need the index and name after the
    // rows are gone.
    const Installation inst = currentInstal();
    try {
        Query users(m_main.osOracle, QStringLiteral("select * from tavo_util.tavo_inst_users where userIndex=:userIndex"));
        users.bind(QStringLiteral("userIndex"), inst.index).q.Execute();
        // The names are read to the end and the query is closed before the first DROP USER, so no
        // cursor is open while users are dropped and the session commits.
        QStringList names;
        for (; !users.q.Eof(); users.q.Next())
            names << users.q.FieldAsString(QStringLiteral("USERNAME"));
        users.q.Close();
        for (const QString &name : names) {
            // A name that does not pass is reported and left out; the other users are still
            // dropped, and its record goes with the rest below.
            if (!veljavnoIme(name)) {
                message(QStringLiteral("Neveljavno ime uporabnika: ") + name, common::mtError);
                continue;
            }
            // Without CASCADE Oracle refuses to drop a user who owns objects; the refusal is shown
            // and the loop goes on. Only the business users are dropped here, and the
            // installation's two schema owners stay in the database.
            izvediDDL(QStringLiteral("DROP USER ") + name, true);
        }
        // The installation's runs are recorded under its own name.
        Query(m_main.osOracle, QStringLiteral("delete from tavo_util.tavo_exs\nwhere script_owner=:upor"))
            .bind(QStringLiteral("upor"), inst.name)
            .q.Execute();
        Query(m_main.osOracle, QStringLiteral("delete from tavo_util.tavo_inst_users where userIndex= :userIndex"))
            .bind(QStringLiteral("userIndex"), inst.index)
            .q.Execute();
        osveziUporabnikeInstalacije();
        Query(m_main.osOracle, QStringLiteral("delete from tavo_util.tavo_instalations where userIndex= :userIndex"))
            .bind(QStringLiteral("userIndex"), inst.index)
            .q.Execute();
        // The three deletes become permanent together. The users dropped above cannot be brought
        // back by a rollback, as Oracle commits DDL by itself.
        m_main.osOracle.Commit();
        quInstal.Close();
        quInstal.Open();
        hidePasswords(quInstal);
        trenStateUser = QStringLiteral("NONE");
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
    osveziUporabnikeInstalacije();
    osveziSeznamInstalacij();
}

// --- "Uporabniki"

void TfmMoreUsers::pcMUChange(int index)
{
    // Only the pages named here are loaded when they are entered. The settings, log and invalid
    // objects pages keep showing what their data sets hold until a button or a click there renews
    // it.
    QWidget *w = pcMU->widget(index);
    if (w == tabSkripte)
        vstopSkripte();
    else if (w == TabUpor)
        osveziUporabnikeInstalacije();
    else if (w == TabBrisiSkripte)
        btPrikazSkriptZaBrisanjeClick();
    else if (w == TabErrors)
        btErrorUporOsveziClick();
}

void TfmMoreUsers::btRfsUporClick()
{
    // The order follows the dependence: the list first, then the owner from its current row, then
    // the users by that row's index.
    osveziSeznamInstalacij();
    izberiLastnika();
    osveziUporabnikeInstalacije();
}

void TfmMoreUsers::osveziUporabnikeInstalacije()
{
    reopen(quInstUpor, {{QStringLiteral("userIndex"), currentInst().index}});
}

QString TfmMoreUsers::zacetnoGeslo()
{
    platform::IniFile ini = common::monitorIni(common::Program::Workbench);
    QString key;
    try {
        // The key is fetched before anyone is asked. Without it a typed password could not be
        // stored, so the error is shown and the result is empty.
        key = workbench::TMainContext::storedLoginKey();
    } catch (const common::Exception &e) {
        message(e.message(), common::mtError);
        return {};
    }
    const QString stored = ini.readString(common::ini::kPlSql, kZacetnoGeslo, QString());
    // Once a password is stored it serves all later users without a question; it is asked for
    // again only when the INI entry is missing or empty.
    if (!stored.isEmpty())
        return workbench::TMainContext::registerPassword(stored);
    QString password;
    bool ok = false;
    // A prompt set through setPasswordPrompt takes the place of the dialog and fills password
    // itself; its result plays the part of the OK button.
    if (passwordPrompt()) {
        ok = passwordPrompt()(password);
    } else {
        password = QInputDialog::getText(this, windowTitle(), QStringLiteral("Začetno geslo novih uporabnikov:"),
                                         QLineEdit::Password, QString(), &ok);
    }
    // An empty result means that no password is at hand, and callers then create no user.
    if (!ok || password.isEmpty())
        return {};
    if (password.contains(u'"')) {
        message(QStringLiteral("Geslo ne sme vsebovati znaka \""), common::mtError);
        return {};
    }
    // Written only after the checks, so a refused or cancelled entry is not kept and the next call
    // asks again.
    ini.writeString(common::ini::kPlSql, kZacetnoGeslo, common::TKript::ADEncryptString(password, key));
    return password;
}

// The result tells only whether the user was created. A failed grant of connect is passed over, as
// the user exists by then. The caller has checked the name, which goes into both statements as
// text.
bool TfmMoreUsers::ustvariUporabnika(const QString &name, const QString &password)
{
    try {
        Query(m_main.osOracle, createUserStatement(name, password)).q.Execute();
    } catch (const ora::EOracleError &) {
        return false;
    }
    try {
        Query(m_main.osOracle, QStringLiteral("grant connect to ") + name).q.Execute();
    } catch (const ora::EOracleError &) {
    }
    return true;
}

void TfmMoreUsers::quInstUporBeforePost()
{
    const Installation inst = currentInst();
    ora::TField &userIndex = quInstUpor.FieldByName(QStringLiteral("USERINDEX"));
    ora::TField &userName = quInstUpor.FieldByName(QStringLiteral("USERNAME"));
    // The row is tied to the chosen installation whatever the index field held before.
    userIndex.SetAsInteger(inst.index);
    const QString typed = userName.AsString();
    // Raised to capitals because Oracle stores unquoted names that way. The duplicate check and
    // the lookup in all_users compare exactly, so "user1" would miss an existing USER1.
    const QString name = typed.toUpper();
    if (!veljavnoIme(name)) {
        message(QStringLiteral("Neveljavno ime uporabnika: ") + typed, common::mtError);
        ora::Abort();
    }
    userName.SetAsString(name);
    try {
        // The search has no condition on userIndex: a user name may occur only once over all
        // installations, since it stands for one Oracle user.
        Query dup(m_main.osOracle, QStringLiteral("select * from tavo_util.tavo_inst_users \nwhere userName=:upor"));
        dup.bind(QStringLiteral("upor"), name).q.Execute();
        if (!dup.q.Eof()) {
            message(QStringLiteral("Izbrani uporabnik že obstaja ! Index: ") + QString::number(inst.index) +
                    QStringLiteral("  ") + typed);
            userName.Clear();
            ora::Abort();
        }
        Query exists(m_main.osOracle, QStringLiteral("select * from all_users where userName=:upor"));
        exists.bind(QStringLiteral("upor"), name).q.Execute();
        // A user who already exists in the database is only recorded; no password is asked for and
        // nothing is created.
        if (!exists.q.Eof())
            return;
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
        ora::Abort();
    }
    const QString password = zacetnoGeslo();
    // Without a password, or when creating the user fails, the post still goes through and the row
    // is recorded without an Oracle user.
    if (!password.isEmpty())
        ustvariUporabnika(name, password);
}

void TfmMoreUsers::quInstUporBeforeDelete()
{
    const QString name = quInstUpor.FieldByName(QStringLiteral("USERNAME")).AsString();
    if (!veljavnoIme(name)) {
        message(QStringLiteral("Neveljavno ime uporabnika: ") + name, common::mtError);
        ora::Abort();
    }
    try {
        // The user is dropped before the row is deleted. If Oracle refuses, for example because
        // the user owns objects, the abort keeps the row, so a user who still exists stays listed.
        Query(m_main.osOracle, QStringLiteral("drop user ") + name).q.Execute();
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
        ora::Abort();
    }
}

void TfmMoreUsers::btPrepisiClick()
{
    const Installation inst = currentInst();
    setCurrentInstallation(inst);
    if (!prijava(QStringLiteral("DARV"), inst.instance))
        return;
    // The names are collected before the loop, because the loop renames rows of the same
    // murq_users table. The minus leaves out names already recorded for this installation, so a
    // repeated run takes up only what is new.
    QStringList stara;
    try {
        Query list(osOracleTMP, QStringLiteral("select upper(username) username from murq_users\n"
                                               "where upper(username) <> 'DARV'\n"
                                               "minus\n"
                                               "select username from tavo_util.tavo_inst_users\n"
                                               "where userIndex = (select userIndex from tavo_util.tavo_instalations\n"
                                               "                   where userName = :inst)"));
        list.bind(QStringLiteral("inst"), inst.name).q.Execute();
        for (; !list.q.Eof(); list.q.Next())
            stara << list.q.FieldAsString(0);
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
        osOracleTMP.LogOff();
        return;
    }
    QString password;
    bool asked = false;
    for (const QString &old : stara) {
        // The new name is D, the installation's index and the old name: USER1 in installation 4
        // becomes D4USER1. The index keeps equal names from different installations apart in the
        // one database.
        const QString novo = (QStringLiteral("D") + QString::number(inst.index) + old).toUpper();
        if (!veljavnoIme(novo)) {
            message(QStringLiteral("Neveljavno ime uporabnika: ") + novo, common::mtError);
            continue;
        }
        try {
            // Both changes are made on the owner's session and stay open until the commit after
            // the loop. An error in either one is shown, and that name gets no Oracle user.
            Query(osOracleTMP, QStringLiteral("insert into tavo_util.tavo_inst_users (userIndex, userName) "
                                              "values (:userIndex, :upor)"))
                .bind(QStringLiteral("userIndex"), inst.index)
                .bind(QStringLiteral("upor"), novo)
                .q.Execute();
            Query(osOracleTMP, QStringLiteral("update murq_users\nset userName=:uporNew\nwhere upper(username)=:uporOld"))
                .bind(QStringLiteral("uporNew"), novo)
                .bind(QStringLiteral("uporOld"), old)
                .q.Execute();
        } catch (const ora::EOracleError &e) {
            message(e.Message(), common::mtError);
            continue;
        }
        // Asked at most once in a run, and only when a name got this far. If the question is
        // cancelled, the remaining names are handled without creating users.
        if (!asked) {
            password = zacetnoGeslo();
            asked = true;
        }
        const bool made = !password.isEmpty() && ustvariUporabnika(novo, password);
        try {
            // This ends the transaction of the main session only, on which ustvariUporabnika
            // works. The inserts and renames above belong to osOracleTMP and are not touched by
            // the rollback.
            if (made)
                m_main.osOracle.Commit();
            else
                m_main.osOracle.Rollback();
        } catch (const ora::EOracleError &e) {
            message(e.Message(), common::mtError);
        }
    }
    try {
        osOracleTMP.Commit();
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
    osOracleTMP.LogOff();
    osveziUporabnikeInstalacije();
}

// --- "Izvedene skripte"

namespace {

// Run rows since the date, names like the prefix: the dates as the session
// writes them, so the text shown goes back unchanged.
const QString kSkripte = QStringLiteral(
    "select distinct script_name from tavo_util.tavo_exs\n"
    "where script_date >= to_date(:datum) and script_name like :skripte\n"
    "order by script_name");
// :status is a set of letters, and instr tests whether the run's status is among them: 'EN' lets E
// and N through. The text ends without an ORDER BY, which btOsveziClick adds from the chosen
// column.
const QString kPregled = QStringLiteral(
    "select i.userIndex, i.userName, i.fullName, i.instance, i.lastScriptDate, i.lastScriptStatus,\n"
    "       i.lastScriptErrors\n"
    "from tavo_util.tavo_instalations i\n"
    "where exists (select 1 from tavo_util.tavo_exs e\n"
    "              where e.script_date >= to_date(:datum) and e.script_owner = i.userName\n"
    "                and instr(:status, e.script_stat) > 0 and e.script_name like :skripte)\n");
// Lists an installation when at least one script that ran anywhere since the date has no run under
// its name since then. If scripts S1 and S2 ran and DZAS2 has only S1, DZAS2 is listed. Here the
// status of a run plays no part.
const QString kPregledManjkajoce = QStringLiteral(
    "select i.userIndex, i.userName\n"
    "from tavo_util.tavo_instalations i\n"
    "where exists (select 1 from tavo_util.tavo_exs s\n"
    "              where s.script_date >= to_date(:datum) and s.script_name like :skripte\n"
    "                and not exists (select 1 from tavo_util.tavo_exs m\n"
    "                                where m.script_name = s.script_name and m.script_owner = i.userName\n"
    "                                  and m.script_date >= to_date(:datum)))\n");
// script_cont and script_err are selected for the two memos below the grids;
// prikaziSkripteInstalacije hides them in the grid.
const QString kNapake = QStringLiteral(
    "select script_name, script_counter, script_stat, script_date, script_cont, script_err\n"
    "from tavo_util.tavo_exs\n"
    "where script_date >= to_date(:datum) and script_owner = :upor\n"
    "  and instr(:status, script_stat) > 0 and script_name like :skripte\n"
    "order by script_name, script_counter");
// The scripts run anywhere since the date, less those run by this installation. With an empty
// owner the second half finds nothing, since Oracle compares with NULL, and the whole list comes
// back.
const QString kNapakeManjkajoce = QStringLiteral(
    "select distinct script_name from tavo_util.tavo_exs\n"
    "where script_date >= to_date(:datum) and script_name like :skripte\n"
    "minus\n"
    "select script_name from tavo_util.tavo_exs\n"
    "where script_date >= to_date(:datum) and script_owner = :upor\n"
    "order by 1");

// The same data set switches between statements with different variables, so the old declarations
// go first. The values are all bound as strings, the date too, which to_date then reads in the
// session's format.
void bindAll(ora::TOracleDataSet &ds, const QList<QPair<QString, QString>> &values)
{
    ds.DeleteVariables();
    for (const auto &[name, value] : values) {
        ds.DeclareVariable(name, ora::otString);
        ds.SetVariable(name, value);
    }
}

} // namespace

QWidget *TfmMoreUsers::buildScriptsPage()
{
    QWidget *w = page(QStringLiteral("tabSkripte"));
    auto *l = new QVBoxLayout(w);
    auto *top = new QHBoxLayout;
    const auto edit = [&](QLineEdit *&e, const QString &name, const QString &label, const QString &text) {
        e = new QLineEdit(text, w);
        e->setObjectName(name);
        top->addWidget(new QLabel(label, w));
        top->addWidget(e);
    };
    edit(eddatumOD, QStringLiteral("eddatumOD"), QStringLiteral("Izvedeno OD:"), QString());
    edit(edSkripte, QStringLiteral("edSkripte"), QStringLiteral("Skripte"), QStringLiteral("%"));
    cbZap = new QComboBox(w);
    cbZap->setObjectName(QStringLiteral("cbZap"));
    cbZap->setEditable(true);
    cbZap->addItems({QStringLiteral("INDEX"), QStringLiteral("UPORABNIK"), QStringLiteral("ZADNJA SKRIPTA"),
                     QStringLiteral("INSTANCA")});
    top->addWidget(new QLabel(QStringLiteral("Zaporedje:"), w));
    top->addWidget(cbZap);
    const auto box = [&](QCheckBox *&b, const QString &name, const QString &caption, bool on) {
        b = new QCheckBox(caption, w);
        b->setObjectName(name);
        b->setChecked(on);
        top->addWidget(b);
    };
    box(cbIzvedeno, QStringLiteral("cbIzvedeno"), QStringLiteral("izvedeno"), false);
    // At the start the lists show runs with errors and runs not carried out; finished runs are
    // added by ticking the first box.
    box(cbNapake, QStringLiteral("cbNapake"), QStringLiteral("z napakami"), true);
    box(cbNeizvedeno, QStringLiteral("cbNeizvedeno"), QStringLiteral("neizvedeno"), true);
    box(rbManjkajoce, QStringLiteral("rbManjkajoce"), QStringLiteral("manjkajoče skripte"), false);
    connect(rbManjkajoce, &QCheckBox::clicked, this, &TfmMoreUsers::rbManjkajoceClick);
    btOsvezi = button(w, QStringLiteral("&Osveži"), QStringLiteral("btOsvezi"), this, &TfmMoreUsers::btOsveziClick);
    top->addWidget(btOsvezi);
    top->addStretch();
    l->addLayout(top);
    auto *grids = new QHBoxLayout;
    dbgInstall = grid(w, QStringLiteral("dbgInstall"), quPregled, false);
    dbgNapake = grid(w, QStringLiteral("dbgNapake"), quNapake, false);
    dbgSkripte = grid(w, QStringLiteral("dbgSkripte"), quSkripte, false);
    // Hidden until btOsveziClick has opened quSkripte for the first time.
    dbgSkripte->hide();
    grids->addWidget(dbgInstall, 2);
    grids->addWidget(dbgNapake, 2);
    grids->addWidget(dbgSkripte, 1);
    l->addLayout(grids);
    auto *memos = new QHBoxLayout;
    dbmSkripta = new QPlainTextEdit(w);
    dbmSkripta->setObjectName(QStringLiteral("dbmSkripta"));
    dbmNapaka = new QPlainTextEdit(w);
    dbmNapaka->setObjectName(QStringLiteral("dbmNapaka"));
    for (QPlainTextEdit *m : {dbmSkripta, dbmNapaka}) {
        m->setReadOnly(true);
        memos->addWidget(m);
    }
    l->addLayout(memos);
    quSkripte.SetReadOnly(true);
    quPregled.SetReadOnly(true);
    quNapake.SetReadOnly(true);
    // Choosing an installation shows its rows; a row shows its texts.
    connect(&quPregled, &ora::TOracleDataSet::currentChanged, this, [this] {
        // While btOsveziClick opens quPregled anew, the current row can change before the new list
        // is ready. The flag holds the detail query back, and btOsveziClick runs it once at the
        // end.
        if (!m_refreshing)
            prikaziSkripteInstalacije();
    });
    const auto memo = [this] {
        // In the mode for missing scripts quNapake has only the script name, so the memo columns
        // must not be asked for; the check box is tested before the data set.
        const bool row = !rbManjkajoce->isChecked() && quNapake.Active() && !quNapake.IsEmpty();
        dbmSkripta->setPlainText(row ? quNapake.FieldByName(QStringLiteral("SCRIPT_CONT")).AsString() : QString());
        dbmNapaka->setPlainText(row ? quNapake.FieldByName(QStringLiteral("SCRIPT_ERR")).AsString() : QString());
    };
    connect(&quNapake, &ora::TOracleDataSet::currentChanged, this, memo);
    connect(&quNapake, &ora::TOracleDataSet::dataSetReset, this, memo);
    connect(dbgNapake, &QTableView::doubleClicked, this, &TfmMoreUsers::dbgNapakeDblClick);
    return w;
}

// Builds the letter set for :status. The boxes as first set give "EN". With none ticked the set is
// empty, which Oracle takes as NULL; instr then gives NULL and no run is listed.
QString TfmMoreUsers::statusi() const
{
    QString set;
    if (cbIzvedeno->isChecked())
        set += u'X';
    if (cbNapake->isChecked())
        set += u'E';
    if (cbNeizvedeno->isChecked())
        set += u'N';
    return set;
}

// A column in ORDER BY cannot be bound, so the choice picks one of four fixed names and the typed
// text does not reach the SQL. The combo box is editable, and any other text, as well as INDEX,
// sorts by UserIndex.
QString TfmMoreUsers::stolpecZaporedja(const QString &choice)
{
    if (choice == u"UPORABNIK")
        return QStringLiteral("userName");
    if (choice == u"ZADNJA SKRIPTA")
        return QStringLiteral("LastScriptDate");
    if (choice == u"INSTANCA")
        return QStringLiteral("Instance");
    return QStringLiteral("UserIndex");
}

void TfmMoreUsers::vstopSkripte()
{
    try {
        // The start date is the day of the latest recorded run, so the page opens on the last
        // round of scripts. trunc cuts the time, so runs from earlier on that day are included.
        Query last(m_main.osOracle, QStringLiteral("select trunc(max(script_date))  datum from tavo_util.tavo_exs\n"
                                                   "where script_owner is not null"));
        last.q.Execute();
        eddatumOD->setText(last.q.Eof() ? QString() : last.q.FieldAsString(0));
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
        return;
    }
    btOsveziClick();
}

void TfmMoreUsers::btOsveziClick()
{
    const QString datum = eddatumOD->text();
    // The text works as a prefix: "AU5" becomes "AU5%" and finds AU500, and the default "%"
    // becomes "%%", which still matches every name.
    const QString skripte = edSkripte->text() + u'%';
    m_refreshing = true;
    try {
        quSkripte.Close();
        quSkripte.SetSQL(kSkripte);
        bindAll(quSkripte, {{QStringLiteral("datum"), datum}, {QStringLiteral("skripte"), skripte}});
        quSkripte.Open();
        dbgSkripte->show();
        quPregled.Close();
        const QString order = QStringLiteral("order by i.") + stolpecZaporedja(cbZap->currentText());
        if (rbManjkajoce->isChecked()) {
            quPregled.SetSQL(kPregledManjkajoce + order);
            bindAll(quPregled, {{QStringLiteral("datum"), datum}, {QStringLiteral("skripte"), skripte}});
        } else {
            quPregled.SetSQL(kPregled + order);
            bindAll(quPregled, {{QStringLiteral("datum"), datum},
                                {QStringLiteral("status"), statusi()},
                                {QStringLiteral("skripte"), skripte}});
        }
        quPregled.Open();
    } catch (const ora::EOracleError &e) {
        // The flag has to be cleared on this way out too, or choosing an installation would no
        // longer load its rows.
        m_refreshing = false;
        message(e.Message(), common::mtError);
        return;
    }
    m_refreshing = false;
    // The changes of row during the refresh were ignored, so the details of the now current
    // installation are loaded here.
    prikaziSkripteInstalacije();
}

void TfmMoreUsers::prikaziSkripteInstalacije()
{
    try {
        quNapake.Close();
        // Without an installation the owner is empty and is bound as NULL: the list of runs is
        // then empty, while the list of missing scripts shows all scripts since the date.
        const QString upor = quPregled.Active() && !quPregled.IsEmpty()
                                 ? quPregled.FieldByName(QStringLiteral("USERNAME")).AsString()
                                 : QString();
        const QString datum = eddatumOD->text();
        const QString skripte = edSkripte->text() + u'%';
        if (rbManjkajoce->isChecked()) {
            quNapake.SetSQL(kNapakeManjkajoce);
            bindAll(quNapake, {{QStringLiteral("datum"), datum},
                               {QStringLiteral("skripte"), skripte},
                               {QStringLiteral("upor"), upor}});
        } else {
            quNapake.SetSQL(kNapake);
            bindAll(quNapake, {{QStringLiteral("datum"), datum},
                               {QStringLiteral("upor"), upor},
                               {QStringLiteral("status"), statusi()},
                               {QStringLiteral("skripte"), skripte}});
        }
        quNapake.Open();
        // In the mode for missing scripts these columns do not exist, so FindField is used and a
        // null result is passed over.
        for (const QString &name : {QStringLiteral("SCRIPT_CONT"), QStringLiteral("SCRIPT_ERR")})
            if (ora::TField *f = quNapake.FindField(name))
                f->SetVisible(false);
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
}

void TfmMoreUsers::rbManjkajoceClick()
{
    // Switches only the memos, which have nothing to show for a script that was not run. The lists
    // are not read again here; they follow the new mode at the next refresh or change of
    // installation.
    const bool missing = rbManjkajoce->isChecked();
    dbmSkripta->setVisible(!missing);
    dbmNapaka->setVisible(!missing);
    if (missing) {
        dbmSkripta->clear();
        dbmNapaka->clear();
    }
}

void TfmMoreUsers::dbgNapakeDblClick()
{
    if (!quNapake.Active() || quNapake.IsEmpty())
        return;
    auto *script = new workbench::TfmScript(m_main);
    script->p_auto = false;
    // Setting the text does not count as a choice by the user, so the handler is called directly
    // afterwards. The name has to be in place before it.
    script->cbAllScripts->setEditText(quNapake.FieldByName(QStringLiteral("SCRIPT_NAME")).AsString());
    script->cbAllScriptsClick();
    script->show();
}

// --- "Invalidni objekti" and "Napake"

QString TfmMoreUsers::sestaviIzvorObjekta(ora::TOracleDataSet &ds, const QString &owner)
{
    if (!ds.Active() || ds.IsEmpty())
        return {};
    const QString name = ds.FieldByName(QStringLiteral("OBJECT_NAME")).AsString();
    const QString type = ds.FieldByName(QStringLiteral("OBJECT_TYPE")).AsString();
    // The source is read through the session the list came from, so the same code serves quInvalid
    // on the main session and quInvalidTmp on the owner's.
    ora::TOracleSession &session = *ds.Session();
    QString text;
    // A substring test on a fixed list: TRIGGER and VIEW are found in it, while FUNCTION,
    // PROCEDURE, PACKAGE and PACKAGE BODY are not and have their source in all_source.
    if (!QStringLiteral("TRIGGER,VIEW").contains(type)) {
        Query src(session, QStringLiteral("select text from all_source\n"
                                          "  where owner=:upor and name=:objekt and type=:tip\n"
                                          "order by line"));
        src.bind(QStringLiteral("upor"), owner).bind(QStringLiteral("objekt"), name).bind(QStringLiteral("tip"), type);
        src.q.Execute();
        // Without source lines the result is an empty text and not a bare CREATE OR REPLACE, which
        // prevediInvalideInstalacije would send to the server.
        if (src.q.Eof())
            return {};
        // all_source begins with the kind and name of the unit, such as PROCEDURE X, so only the
        // words before it are missing.
        text = QStringLiteral("CREATE OR REPLACE ");
        for (; !src.q.Eof(); src.q.Next()) {
            QString line = src.q.FieldAsString(0);
            // The stored lines can bring their own line ends; these are cut off so that each line
            // ends in exactly one CR LF.
            while (line.endsWith(u'\n') || line.endsWith(u'\r'))
                line.chop(1);
            text += line + QStringLiteral("\r\n");
        }
    } else if (type == u"TRIGGER") {
        // The description column holds the trigger's name with its event and table, so together
        // with the body it makes up the text after CREATE OR REPLACE TRIGGER.
        Query trg(session, QStringLiteral("select description, trigger_body from all_triggers\n"
                                          "where table_owner=:upor and trigger_name=:objekt"));
        trg.bind(QStringLiteral("upor"), owner).bind(QStringLiteral("objekt"), name).q.Execute();
        if (!trg.q.Eof())
            text = QStringLiteral("CREATE OR REPLACE TRIGGER ") + trg.q.FieldAsString(0) + QStringLiteral("\r\n") +
                   trg.q.FieldAsString(1);
    } else {
        // all_views keeps only the query of a view, so the head with its name is put in front
        // again.
        Query view(session, QStringLiteral("select view_name, text from all_views\n"
                                           "where owner=:upor and view_name=:objekt"));
        view.bind(QStringLiteral("upor"), owner).bind(QStringLiteral("objekt"), name).q.Execute();
        if (!view.q.Eof())
            text = QStringLiteral("CREATE OR REPLACE VIEW ") + view.q.FieldAsString(0) + QStringLiteral(" AS ") +
                   view.q.FieldAsString(1);
    }
    return text;
}

void TfmMoreUsers::DBGUserNapakeCellClick()
{
    laLastnik->setText(QStringLiteral("Lastnik:  ") + trenutniLastnik);
    try {
        // If the source cannot be read, the error is shown and the memo keeps its former text.
        meProcedura->setPlainText(sestaviIzvorObjekta(quInvalid, trenutniLastnik));
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
}

// Builds each invalid object of the chosen owner again from its source, on a session logged on as
// that owner. While it runs the grid shows quInvalidTmp; after a complete run it goes back to
// quInvalid.
void TfmMoreUsers::prevediInvalideInstalacije()
{
    const Installation inst = currentInst();
    const bool darv = trenutniLastnik == m_main.currUserAsDarv;
    // Owner and password are copied into locals, because processEvents in the loop lets the user
    // click another installation, which changes the main context. For the same reason the two
    // names are noted and put back at both ends.
    const QString owner = darv ? m_main.currUserAsDarv : m_main.currUserAsPlomek;
    const QString password = darv ? m_main.currPassAsDarv : m_main.currPassAsPlomek;
    const QString staraDarv = m_main.currUserAsDarv, staraPlomek = m_main.currUserAsPlomek;
    if (!veljavnoIme(owner)) {
        message(QStringLiteral("Neveljavno ime uporabnika: ") + owner, common::mtError);
        return;
    }
    if (osOracleTMP.Connected())
        osOracleTMP.LogOff();
    try {
        osOracleTMP.LogOn(owner, password, inst.instance);
    } catch (const ora::EOracleError &) {
        message(QStringLiteral("Neuspešna prijava na instanco:") + inst.instance + QStringLiteral("  uporabnik:") + owner,
                common::mtError);
        return;
    }
    auto *model = static_cast<ora::TOracleDataModel *>(DBGUserNapake->model());
    try {
        quInvalidTmp.Close();
        quInvalidTmp.SetVariable(QStringLiteral("lastnik"), owner);
        quInvalidTmp.Open();
        // BufferCount counts only the rows fetched so far, so the whole list has to be read before
        // the loop runs over it.
        quInvalidTmp.QueryAllRecords();
        model->SetDataSet(&quInvalidTmp);
        for (int row = 0; row < quInvalidTmp.BufferCount(); ++row) {
            quInvalidTmp.MoveTo(row);
            // An object whose source cannot be found gives an empty text and is passed over, and
            // the run goes on to the next one.
            QString text = sestaviIzvorObjekta(quInvalidTmp, owner);
            if (text.isEmpty())
                continue;
            text = m_main.zamenjave(text, QStringLiteral("SKRIPTA"));
            QCoreApplication::processEvents();
            // A unit that compiles with errors is made (a warning) and the
            // run goes on; a statement the server refuses stops it.
            Query(osOracleTMP, text).q.Execute();
        }
        quInvalidTmp.Close();
        quInvalidTmp.Open();
    } catch (const ora::EOracleError &e) {
        // The own session stays on: the objects left show what stopped it.
        m_main.currUserAsDarv = staraDarv;
        m_main.currUserAsPlomek = staraPlomek;
        message(e.Message(), common::mtError);
        return;
    }
    // The data set is closed before its session is logged off, and the grid changes back only
    // after that.
    quInvalidTmp.Close();
    osOracleTMP.LogOff();
    m_main.currUserAsDarv = staraDarv;
    m_main.currUserAsPlomek = staraPlomek;
    model->SetDataSet(&quInvalid);
    try {
        quInvalid.Close();
        quInvalid.Open();
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
    m_main.pAutoG = false;
    meProcedura->clear();
}

QWidget *TfmMoreUsers::buildErrorsPage()
{
    QWidget *w = page(QStringLiteral("TabErrors"));
    auto *l = new QVBoxLayout(w);
    auto *grids = new QHBoxLayout;
    DBGrid1 = grid(w, QStringLiteral("DBGrid1"), quErrorUpor, false);
    DBGrid2 = grid(w, QStringLiteral("DBGrid2"), quErrors, false);
    DBGrid3 = grid(w, QStringLiteral("DBGrid3"), quErrorsVrstice, false);
    grids->addWidget(DBGrid1, 1);
    grids->addWidget(DBGrid2, 2);
    l->addLayout(grids);
    l->addWidget(DBGrid3);
    auto *row = new QHBoxLayout;
    btErrorUporOsvezi = button(w, QStringLiteral("&Osveži"), QStringLiteral("btErrorUporOsvezi"), this,
                               &TfmMoreUsers::btErrorUporOsveziClick);
    btPrevediUpor = button(w, QStringLiteral("&Prevedi invalide za izbrano instalacijo"),
                           QStringLiteral("btPrevediUpor"), this, &TfmMoreUsers::btPrevediUporClick);
    row->addWidget(btErrorUporOsvezi);
    row->addWidget(btPrevediUpor);
    row->addStretch();
    l->addLayout(row);
    // The three grids form a chain of owner, object and error lines. A click in one reloads the
    // next, and osveziNapakeLastnika carries the change on to the third.
    connect(DBGrid1, &QTableView::clicked, this, &TfmMoreUsers::osveziNapakeLastnika);
    connect(DBGrid2, &QTableView::clicked, this, &TfmMoreUsers::osveziVrsticeNapake);
    quErrorUpor.SetReadOnly(true);
    // Counts the invalid objects of both owners of each installation and of the shared schemas
    // DARV and TAVO_UTIL. An owner without invalid objects has no group and so does not appear.
    quErrorUpor.SetSQL(QStringLiteral(
        "select owner, count(*) stevilo from all_objects\n"
        "where status = 'INVALID'\n"
        "  and object_type in ('FUNCTION', 'PACKAGE', 'PACKAGE BODY', 'PROCEDURE', 'TRIGGER', 'VIEW')\n"
        "  and (owner in (select user_darv from tavo_util.tavo_instalations)\n"
        "       or owner in (select user_plomek from tavo_util.tavo_instalations)\n"
        "       or owner in ('DARV', 'TAVO_UTIL'))\n"
        "group by owner\n"
        "order by owner"));
    quErrors.SetReadOnly(true);
    // Uses the same sort key as kInvalid, so btPrevediUporClick, which takes the rows in this
    // order, compiles specifications before bodies.
    quErrors.SetSQL(QStringLiteral(
        "select substr(object_name, 1, 40) object_name, object_type,\n"
        "       to_char(last_ddl_time, 'DD.MM.YYYY  HH:MI') last_modification,\n"
        "       decode(object_name, 'GETSEQUENCE', '@', decode(object_type, 'PACKAGE', 'A', 'PACKAGE BODY', 'B', 'C')) poz\n"
        "from all_objects\n"
        "where owner = :lastnik and status = 'INVALID'\n"
        "  and object_type in ('FUNCTION', 'PACKAGE', 'PACKAGE BODY', 'PROCEDURE', 'TRIGGER', 'VIEW')\n"
        "order by poz, object_type, object_name"));
    quErrors.DeclareVariable(QStringLiteral("lastnik"), ora::otString);
    quErrorsVrstice.SetReadOnly(true);
    // The search goes by name without the type, so for a package the errors of its specification
    // and of its body appear together.
    quErrorsVrstice.SetSQL(QStringLiteral("select line,position,text,message_number  from all_errors \n"
                                          "where owner = :lastnik and name = :imeProcedure\n"
                                          "order by sequence"));
    quErrorsVrstice.DeclareVariable(QStringLiteral("lastnik"), ora::otString);
    quErrorsVrstice.DeclareVariable(QStringLiteral("imeProcedure"), ora::otString);
    return w;
}

void TfmMoreUsers::btErrorUporOsveziClick()
{
    // Each level is loaded only if the one above it opened, so one failure brings one message and
    // not three.
    if (reopen(quErrorUpor))
        osveziNapakeLastnika();
}

void TfmMoreUsers::osveziNapakeLastnika()
{
    // With no owner in the list the variable becomes an empty string, NULL to Oracle, so the
    // object list is emptied and does not keep the previous owner's rows.
    if (reopen(quErrors, {{QStringLiteral("lastnik"), quErrorUpor.Active() && !quErrorUpor.IsEmpty()
                                                          ? quErrorUpor.FieldByName(QStringLiteral("OWNER")).AsString()
                                                          : QString()}}))
        osveziVrsticeNapake();
}

void TfmMoreUsers::osveziVrsticeNapake()
{
    // The owner comes from the variable with which quErrors was opened, so it fits the objects on
    // show even if the current row of the first grid has moved since.
    reopen(quErrorsVrstice, {{QStringLiteral("lastnik"), quErrors.GetVariable(QStringLiteral("lastnik"))},
                             {QStringLiteral("imeProcedure"), quErrors.Active() && !quErrors.IsEmpty()
                                                                  ? quErrors.FieldByName(QStringLiteral("OBJECT_NAME")).AsString()
                                                                  : QString()}});
}

// A body is compiled through its package: PACKAGE BODY PCKX of DZAS4 gives ALTER PACKAGE
// DZAS4.PCKX COMPILE BODY, while PACKAGE gives COMPILE PACKAGE, which covers specification and
// body. Other types keep their own word and have no option. Owner and name go in as text, so the
// caller checks them first.
QString TfmMoreUsers::stavekPrevajanja(const QString &owner, const QString &name, const QString &type)
{
    QString word = type, option;
    if (type.startsWith(QStringLiteral("PACKAGE"))) {
        word = QStringLiteral("PACKAGE");
        option = type == u"PACKAGE" ? QStringLiteral("PACKAGE") : QStringLiteral("BODY");
    }
    return QStringLiteral("ALTER ") + word + u' ' + owner + u'.' + name + QStringLiteral(" COMPILE ") + option;
}

void TfmMoreUsers::btPrevediUporClick()
{
    if (!quErrors.Active() || quErrors.IsEmpty())
        return;
    const QString owner = quErrors.GetVariable(QStringLiteral("lastnik")).toString();
    if (!veljavnoIme(owner)) {
        message(QStringLiteral("Neveljavno ime uporabnika: ") + owner, common::mtError);
        return;
    }
    quErrors.QueryAllRecords();
    // The objects are copied out first, since processEvents in the loop lets a click load quErrors
    // for another owner in the middle of the run.
    QList<QPair<QString, QString>> objects;
    for (int row = 0; row < quErrors.BufferCount(); ++row) {
        quErrors.MoveTo(row);
        objects.append({quErrors.FieldByName(QStringLiteral("OBJECT_NAME")).AsString(),
                        quErrors.FieldByName(QStringLiteral("OBJECT_TYPE")).AsString()});
    }
    for (const auto &[name, type] : objects) {
        QCoreApplication::processEvents();
        // The name goes into the ALTER statement as text. One that does not pass the check is
        // reported and left out, and the other objects are still compiled.
        if (!veljavnoIme(name)) {
            message(QStringLiteral("Neveljavno ime objekta: ") + name, common::mtError);
            continue;
        }
        try {
            Query(m_main.osOracle, stavekPrevajanja(owner, name, type)).q.Execute();
        } catch (const ora::EOracleError &) {
        }
    }
    // Errors of single statements are not shown in the loop; the list read again here tells which
    // objects are still invalid.
    osveziNapakeLastnika();
}

// --- "Brisi skripte"

QWidget *TfmMoreUsers::buildDeletePage()
{
    QWidget *w = page(QStringLiteral("TabBrisiSkripte"));
    auto *l = new QVBoxLayout(w);
    auto *form = new QFormLayout;
    const auto edit = [&](QLineEdit *&e, const QString &name, const QString &label) {
        e = new QLineEdit(QStringLiteral("%"), w);
        e->setObjectName(name);
        form->addRow(label, e);
    };
    edit(edBrisiSkripteManjse, QStringLiteral("edBrisiSkripteManjse"), QStringLiteral("Skripte manjše od:"));
    edit(edBrisiSkripteLike, QStringLiteral("edBrisiSkripteLike"), QStringLiteral("Skripta enaka:"));
    edit(edBrisiSkripteOd, QStringLiteral("edBrisiSkripteOd"), QStringLiteral("Izvedeno OD:"));
    // Leaving the upper limit fills the name filter from its first letter. editingFinished also
    // comes with the Enter key, so both ways have this effect.
    connect(edBrisiSkripteManjse, &QLineEdit::editingFinished, this, &TfmMoreUsers::edBrisiSkripteManjseExit);
    l->addLayout(form);
    auto *row = new QHBoxLayout;
    btPrikazSkriptZaBrisanje = button(w, QStringLiteral("&Prikaži skripte"),
                                      QStringLiteral("btPrikazSkriptZaBrisanje"), this,
                                      &TfmMoreUsers::btPrikazSkriptZaBrisanjeClick);
    btPrikazSkriptZaBrisanje->setDefault(true);
    btBrisanjeSkript = button(w, QStringLiteral("Brisanje skript"), QStringLiteral("btBrisanjeSkript"), this,
                              &TfmMoreUsers::btBrisanjeSkriptClick);
    row->addWidget(btPrikazSkriptZaBrisanje);
    row->addWidget(btBrisanjeSkript);
    row->addStretch();
    l->addLayout(row);
    sbBrisaneSkripte = grid(w, QStringLiteral("sbBrisaneSkripte"), quPrikaziZaBrisanje, false);
    sbBrisaneSkripte->setToolTip(QStringLiteral("Dvoklik prenese skripto v polje \"Skripta enaka\""));
    connect(sbBrisaneSkripte, &QTableView::doubleClicked, this, &TfmMoreUsers::sbBrisaneSkripteDblClick);
    l->addWidget(sbBrisaneSkripte);
    quPrikaziZaBrisanje.SetReadOnly(true);
    return w;
}

QString TfmMoreUsers::sestaviPogojBrisanja(QList<QPair<QString, QString>> &vrednosti) const
{
    QStringList pogoji;
    vrednosti.clear();
    // "%" and an empty edit both mean that the condition is not wanted.
    const auto used = [](const QLineEdit *e) { return !e->text().isEmpty() && e->text() != u"%"; };
    if (used(edBrisiSkripteManjse)) {
        // The columns are fixed text and the user's input is bound, with names that match the
        // entries of vrednosti. With B200 as the limit and the other edits at "%", the result is "
        // where script_name <= :manjse" and one value.
        pogoji << QStringLiteral("script_name <= :manjse");
        vrednosti.append({QStringLiteral("manjse"), edBrisiSkripteManjse->text()});
    }
    if (used(edBrisiSkripteLike)) {
        pogoji << QStringLiteral("script_name like :enaka");
        // The filter is a prefix: a script name taken over by a double click also covers longer
        // names that begin with it.
        vrednosti.append({QStringLiteral("enaka"), edBrisiSkripteLike->text() + u'%'});
    }
    if (used(edBrisiSkripteOd)) {
        pogoji << QStringLiteral("script_date <= to_date(:od)");
        vrednosti.append({QStringLiteral("od"), edBrisiSkripteOd->text()});
    }
    // An empty result means no condition at all. The list then shows every script, while
    // btBrisanjeSkriptClick refuses to go on.
    return pogoji.isEmpty() ? QString() : QStringLiteral(" where ") + pogoji.join(QStringLiteral(" and "));
}

void TfmMoreUsers::edBrisiSkripteManjseExit()
{
    // "%" (every script) would turn into a filter that matches every name.
    const QString text = edBrisiSkripteManjse->text();
    // Keeps the deletion within the same first letter: a limit of AU500 sets the name filter to
    // "A%", so scripts that merely sort before AU500 but begin with another character are not
    // included.
    if (!text.isEmpty() && text != u"%")
        edBrisiSkripteLike->setText(text.left(1) + u'%');
}

void TfmMoreUsers::sbBrisaneSkripteDblClick()
{
    if (quPrikaziZaBrisanje.Active() && !quPrikaziZaBrisanje.IsEmpty())
        edBrisiSkripteLike->setText(quPrikaziZaBrisanje.FieldByName(QStringLiteral("SCRIPT_NAME")).AsString());
}

void TfmMoreUsers::btPrikazSkriptZaBrisanjeClick()
{
    QList<QPair<QString, QString>> vrednosti;
    const QString pogoj = sestaviPogojBrisanja(vrednosti);
    try {
        quPrikaziZaBrisanje.Close();
        // The same condition serves here and in the deletion, so the list shows the scripts that a
        // deletion with unchanged edits would affect.
        quPrikaziZaBrisanje.SetSQL(QStringLiteral("select distinct script_name from tavo_util.tavo_exs") + pogoj +
                                   QStringLiteral("\norder by script_name"));
        bindAll(quPrikaziZaBrisanje, vrednosti);
        quPrikaziZaBrisanje.Open();
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
}

void TfmMoreUsers::btBrisanjeSkriptClick()
{
    QList<QPair<QString, QString>> vrednosti;
    const QString pogoj = sestaviPogojBrisanja(vrednosti);
    // Without a condition the statement would delete the whole table, so nothing happens here, not
    // even the question.
    if (pogoj.isEmpty())
        return;
    if (common::IMessageDlg(QStringLiteral("ALI ZARES HOČETE BRISATI IZBRANE SKRIPTE?  PAZLJIVO !!!"),
                            common::mtWarning, common::mbYesNo, 0) != common::mrYes)
        return;
    try {
        // The delete covers the matching rows of all installations, since the condition does not
        // name an owner. It works from the edits and not from the row chosen in the list.
        Query del(m_main.osOracle, QStringLiteral("delete from tavo_util.tavo_exs") + pogoj);
        for (const auto &[name, value] : vrednosti)
            del.bind(name, value);
        del.q.Execute();
        m_main.osOracle.Commit();
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
        return;
    }
    message(QStringLiteral("Skripte so brisane"));
    // Back to "%" in all three edits, so a second click on the button finds no condition and
    // deletes nothing. The list below then shows what is left.
    for (QLineEdit *e : {edBrisiSkripteManjse, edBrisiSkripteLike, edBrisiSkripteOd})
        e->setText(QStringLiteral("%"));
    btPrikazSkriptZaBrisanjeClick();
}

// --- "Popravi napake iz LOG datoteke"

QWidget *TfmMoreUsers::buildLogPage()
{
    QWidget *w = page(QStringLiteral("tabLogFile"));
    auto *l = new QVBoxLayout(w);
    laUpor = new QLabel(w);
    laUpor->setObjectName(QStringLiteral("laUpor"));
    laUpor->setStyleSheet(QStringLiteral("color: olive; font-size: 14pt;"));
    l->addWidget(laUpor);
    dbgLog = grid(w, QStringLiteral("dbgLog"), quInst, false);
    connect(dbgLog, &QTableView::clicked, this, &TfmMoreUsers::dbgLogCellClick);
    l->addWidget(dbgLog);
    auto *row = new QHBoxLayout;
    btTavoEXS = button(w, QStringLiteral("&Prepiši TAVO_EXS(instalacije)"), QStringLiteral("btTavoEXS"), this,
                       &TfmMoreUsers::btTavoEXSClick);
    btTavoEXS->setToolTip(QStringLiteral("Instalacijska tabela, ki se mora nahajati na DARV uporabniku v EXPORT datoteki"));
    auto *dir = new QHBoxLayout;
    dir->addWidget(new QLabel(QStringLiteral("Log dir: "), w));
    // The text is a Windows path that logDatoteka puts before the file name, so it ends with a
    // backslash. Anything after the last backslash becomes the beginning of the file name.
    edLogFile = new QLineEdit(QStringLiteral("c:\\importlog\\"), w);
    edLogFile->setObjectName(QStringLiteral("edLogFile"));
    dir->addWidget(edLogFile);
    l->addLayout(dir);
    meLogFile = new QPlainTextEdit(w);
    meLogFile->setObjectName(QStringLiteral("meLogFile"));
    meTrigg = new QPlainTextEdit(w);
    meTrigg->setObjectName(QStringLiteral("meTrigg"));
    meTrigg->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *memos = new QHBoxLayout;
    memos->addWidget(meLogFile);
    memos->addWidget(meTrigg);
    l->addLayout(memos);
    Button1 = button(w, QStringLiteral("Preberi"), QStringLiteral("Button1"), this, &TfmMoreUsers::Button1Click);
    btIzvedi = button(w, QStringLiteral("&Popravi napake iz LOGa"), QStringLiteral("btIzvedi"), this,
                      &TfmMoreUsers::btIzvediClick);
    btIzvedi->setToolTip(QStringLiteral("LOG datoteki morata imeti IME INSTANCE (npr. DZAS1.LOG, PZAS1.LOG)"));
    btPrevediSpecialneBloke = button(w, QStringLiteral("Prevedi posebnosti"),
                                     QStringLiteral("btPrevediSpecialneBloke"), this,
                                     &TfmMoreUsers::btPrevediSpecialneBlokeClick);
    btPrevediSpecialneBloke->setToolTip(QStringLiteral("prevedi AUDIT procedure(na poddirektoriju MU_proc)"));
    row->addWidget(Button1);
    row->addWidget(btIzvedi);
    row->addWidget(btPrevediSpecialneBloke);
    row->addWidget(btTavoEXS);
    row->addStretch();
    l->addLayout(row);
    return w;
}

void TfmMoreUsers::dbgLogCellClick()
{
    const Installation inst = currentInst();
    setCurrentInstallation(inst);
    // On this page the owner is the DARV one whatever the buttons on the invalid objects page say,
    // because the names of the log files are derived from it.
    trenutniLastnik = inst.darv;
    laUpor->setText(inst.darv);
}

QString TfmMoreUsers::odstraniNarekovaje(const QString &line)
{
    return QString(line).remove(u'"');
}

QString TfmMoreUsers::odstraniVodilnePresledke(const QString &text)
{
    // Only blanks are skipped, not tabs; a text of nothing but blanks gives an empty one.
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    return text.mid(i);
}

// Goes through the log once and collects one statement at a time, from the line with CREATE
// TRIGGER to the END; that closes its outermost block. A trigger still open when the lines run out
// is not returned, and CREATE TRIGGER inside an open one does not start another.
QList<TfmMoreUsers::LogTrigger> TfmMoreUsers::triggerjiIzLoga(const QStringList &lines)
{
    QList<LogTrigger> found;
    bool inStatement = false, wrapped = false;
    int depth = 0;
    LogTrigger t;
    for (const QString &raw : lines) {
        if (!inStatement) {
            if (raw.contains(QStringLiteral("CREATE TRIGGER"))) {
                // head keeps the first line alone, by which btIzvediClick names a trigger that
                // failed, while statement grows with the lines that follow. The quote marks are
                // taken out of both.
                t.head = t.statement = odstraniNarekovaje(raw);
                depth = 0;
                wrapped = false;
                inStatement = true;
            }
            continue;
        }
        // A plain text search: BEGIN in a comment or a string counts too.
        if (raw.toUpper().contains(QStringLiteral("BEGIN")))
            ++depth;
        const QString line = odstraniNarekovaje(raw);
        // BEGIN is counted before END;, so a line that holds both leaves the depth unchanged or
        // closes the trigger. BEGIN, BEGIN, END;, END; gives the depths 1, 2, 1, 0 and is complete
        // at the last one. END IF; does not contain END; and is not counted.
        const bool end = line.toUpper().contains(QStringLiteral("END;"));
        bool complete = false;
        if (end) {
            --depth;
            complete = depth == 0;
        }
        // The log wraps a long line: its continuation joins it directly.
        if (wrapped && !end)
            t.statement += odstraniVodilnePresledke(line.mid(1)).left(100);
        else
            t.statement += QStringLiteral("\r\n") + line;
        // A line of 77 or more characters, counted without its quote marks, makes the next one its
        // continuation. That one loses its first character and the blanks after it, and at most
        // 100 characters of it are joined on without a line break. A line with END; starts on a
        // line of its own in any case.
        wrapped = line.size() >= 77;
        if (complete) {
            found << t;
            inStatement = false;
        }
    }
    return found;
}

QString TfmMoreUsers::logDatoteka(bool plomek) const
{
    const QString darv = m_main.currUserAsDarv;
    // Both names come from the DARV owner: DZAS1 gives DZAS1.log, and for the PLOMEK side its
    // first letter is replaced, which gives pZAS1.log. The name becomes part of a path, so the
    // callers check it with veljavnoIme first.
    const QString name = plomek ? QStringLiteral("p") + darv.mid(1) + QStringLiteral(".log") : darv + QStringLiteral(".log");
    // The edit's text is a prefix of the old platform's form.
    const platform::SplitPath where = platform::splitPath(platform::mapWindowsPath(edLogFile->text()));
    return platform::fileInFolder(where.folder, where.fileName + name);
}

namespace {

// The text of a file of the old platform (Windows-1250); false when it
// cannot be read.
bool beriDatoteko(const QString &path, QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    text = platform::fromAnsi(f.readAll());
    return true;
}

} // namespace

void TfmMoreUsers::Button1Click()
{
    // The owner is the one in the main context, as set by the last choice in an installation list.
    if (!veljavnoIme(m_main.currUserAsDarv)) {
        message(QStringLiteral("Neveljavno ime uporabnika: ") + m_main.currUserAsDarv, common::mtError);
        return;
    }
    QString text;
    // A log that cannot be read leaves the memo as it was.
    if (beriDatoteko(logDatoteka(false), text))
        meLogFile->setPlainText(text);
}

void TfmMoreUsers::btIzvediClick()
{
    const Installation inst = currentInst();
    if (!veljavnoIme(m_main.currUserAsDarv)) {
        message(QStringLiteral("Neveljavno ime uporabnika: ") + m_main.currUserAsDarv, common::mtError);
        return;
    }
    // Both passes' failures stay listed.
    meTrigg->clear();
    // The DARV log comes first and then the PLOMEK one. A missing file or a failed logon skips
    // only that side, and the memo ends up with the log read last.
    for (const bool plomek : {false, true}) {
        QString text;
        if (!beriDatoteko(logDatoteka(plomek), text))
            continue;
        meLogFile->setPlainText(text);
        if (!prijava(plomek ? QStringLiteral("PLOMEK") : QStringLiteral("DARV"), inst.instance))
            continue;
        // The logon only proves that the owner can be reached with the stored password. The
        // triggers themselves are created on the main session, so the second one is closed at
        // once.
        osOracleTMP.LogOff();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        for (const LogTrigger &t : triggerjiIzLoga(text.split(u'\n'))) {
            QCoreApplication::processEvents();
            try {
                Query(m_main.osOracle, m_main.zamenjave(t.statement, QStringLiteral("SKRIPTA"))).q.Execute();
            } catch (const ora::EOracleError &) {
                // A trigger the server refuses is listed by its first line, and the run goes on
                // with the next one.
                meTrigg->appendPlainText(QStringLiteral("NOK:  ") + t.head);
            }
        }
    }
    message(QStringLiteral("KONEC PREVAJANJA NAPAK IZ LOG DATOTEKE!"));
}

// Runs one file from the MU_proc folder beside the program as a single statement; it is not split,
// so a file holds one unit. A missing file, a blank one and a refused statement all give false.
// osOracleTMP has to be logged on, since the object is created in that user's schema.
bool TfmMoreUsers::izvediDatotekoMU(const QString &file)
{
    const QString folder = platform::programDir() + QStringLiteral("/MU_proc");
    QString text;
    if (!beriDatoteko(platform::fileInFolder(folder, file), text) || text.trimmed().isEmpty())
        return false;
    try {
        Query(osOracleTMP, m_main.zamenjave(text, QStringLiteral("SKRIPTA"))).q.Execute();
    } catch (const ora::EOracleError &) {
        return false;
    }
    return true;
}

void TfmMoreUsers::btPrevediSpecialneBlokeClick()
{
    const Installation inst = currentInst();
    // The name is copied, because processEvents in the loop below lets the user choose another
    // installation meanwhile.
    const QString user = m_main.currUserAsDarv;
    if (!veljavnoIme(user)) {
        message(QStringLiteral("Neveljavno ime uporabnika: ") + user, common::mtError);
        return;
    }
    if (osOracleTMP.Connected())
        osOracleTMP.LogOff();
    try {
        osOracleTMP.LogOn(user, m_main.currPassAsDarv, inst.instance);
    } catch (const ora::EOracleError &) {
        message(QStringLiteral("Neuspešna prijava na instanco:") + inst.instance + QStringLiteral("  uporabnik:") + user,
                common::mtError);
        return;
    }
    int napake = 0;
    // The old trigger may not exist, so its DROP runs with errors off. It goes through the main
    // session with the owner in front of the name, while the files run as the owner.
    izvediDDL(QStringLiteral("DROP TRIGGER ") + user + QStringLiteral(".BTPR107PAR"), false);
    if (!izvediDatotekoMU(QStringLiteral("bt107par.sql")))
        ++napake;
    izvediDDL(QStringLiteral("DROP PACKAGE ") + user + QStringLiteral(".PCKAUDITSERVER"), false);
    // The files run in the order listed, and a failure does not stop the rest; it is only counted.
    // Together with bt107par.sql above there are 14 files, so napake is at most 14.
    for (const char *file : {"PckaudclMU.sql", "PcbaudclMU.sql", "au101up0.sql", "AU210REQ.sql", "au231con.sql",
                             "au232po0.sql", "au260ak0.sql", "AU262ST0.SQL", "AU267PS0.SQL", "au500DG0.sql",
                             "au500HC0.SQL", "au500lab.sql", "au513pb0.sql"}) {
        QCoreApplication::processEvents();
        if (!izvediDatotekoMU(QString::fromLatin1(file)))
            ++napake;
    }
    osveziSeznamInstalacij();
    osOracleTMP.LogOff();
    QString text = QStringLiteral("Prevedene procedure in triggerji za Audit  ");
    if (napake > 0)
        text += QStringLiteral(" z ") + QString::number(napake) + QStringLiteral(" napak");
    message(text);
}

void TfmMoreUsers::btTavoEXSClick()
{
    const Installation inst = currentInst();
    setCurrentInstallation(inst);
    // The logon as the DARV owner decides which table is meant below: tavo_exs without a schema is
    // the owner's own copy, tavo_util.tavo_exs the shared one.
    if (!prijava(QStringLiteral("DARV"), inst.instance))
        return;
    try {
        Query exists(osOracleTMP, QStringLiteral("select count(*) from tavo_util.tavo_exs where script_owner = :upor"));
        exists.bind(QStringLiteral("upor"), inst.name).q.Execute();
        // Rows under this installation's name mean that the copy was made before or that scripts
        // have run since, and a second copy would mix with them. count(*) gives one row, so the
        // field can be read without testing for the end.
        if (exists.q.FieldAsInteger(0) > 0) {
            message(QStringLiteral("Podatki že obstajajo v TAVO_UTIL.TAVO_EXS !!!"));
            return;
        }
        // Row by row: the statement text is a LONG, which INSERT ... SELECT
        // cannot carry.
        Query(osOracleTMP, QStringLiteral(
                               "begin\n"
                               "  for r in (select script_name, script_counter, script_stat, script_cont, script_err\n"
                               "            from tavo_exs) loop\n"
                               "    insert into tavo_util.tavo_exs (script_name, script_counter, script_stat,\n"
                               "                                    script_cont, script_err, script_owner, script_date)\n"
                               "    values (r.script_name, r.script_counter, r.script_stat, r.script_cont,\n"
                               "            r.script_err, :upor, sysdate);\n"
                               "  end loop;\n"
                               "  commit;\n"
                               "  execute immediate 'drop table tavo_exs';\n"
                               "  commit;\n"
                               "end;"))
            .bind(QStringLiteral("upor"), inst.name)
            .q.Execute();
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
        return;
    }
    // Reached only when the whole block succeeded. It commits the copied rows before it drops the
    // owner's table, so the table goes only after its contents are stored. The copied rows carry
    // the time of the copy as their date, since sysdate is inserted for each.
    message(QStringLiteral("Tabela TAVO_EXS prepisana"));
}

} // namespace tavo::utilities
