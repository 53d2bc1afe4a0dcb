/*
 * Lists database users in a grid and, on tabbed pages, creates, drops and changes them, their
 * roles, system privileges, passwords and tablespaces. A button handler builds a statement,
 * execDDL runs it, and most handlers then read the affected lists again from the dictionary. A
 * change of user clears the recTabZe flags and loads only the visible page. Roles and privileges
 * are both kept in a pair of lists matched by row, one shown and one hidden, whose state becomes
 * at most one GRANT and one REVOKE. Import and export work on text files of user names.
 */
#include "monitor/users/admin.h"

#include "common/dialoghooks.h"

#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/shared/dialogs.h"
#include "monitor/shared/edits.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavo::monitor {

// Compared case-sensitively with names read from the dictionary, where these stand in upper case.
// The role, tablespace and drop handlers refuse them outright; the privilege handler lets such a
// user through when it is the one logged on.
const QStringList TfmAdmin::kProtectedUsers = {QStringLiteral("SYS"), QStringLiteral("SYSTEM")};
// Roles that btRoleBrisiClick refuses to drop; granting and revoking them is not restricted here.
const QStringList TfmAdmin::kProtectedRoles = {QStringLiteral("CONNECT"), QStringLiteral("RESOURCE"),
                                               QStringLiteral("EXP_FULL_DATABASE"), QStringLiteral("IMP_FULL_DATABASE"),
                                               QStringLiteral("SNMPAGENT")};
// Typing one of these names preselects all roles and two tablespaces in edImeExit, and creating it
// also grants the system privileges outside kLeftOut.
const QStringList TfmAdmin::kSpecialUsers = {QStringLiteral("DARV"), QStringLiteral("TAVO_UTIL")};

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A closed set, an empty set and a missing column all give an empty string, so callers can read an
// empty user or role name as "nothing selected".
QString fieldText(ora::TOracleDataSet *ds, const QString &name)
{
    if (!ds->Active() || ds->IsEmpty())
        return {};
    ora::TField *f = ds->FindField(name);
    return f ? f->AsString() : QString();
}

// Accepts an ASCII letter followed by up to 29 letters, digits, "_", "$" or "#", 30 characters in
// all. "U1_A" passes; "1U", "U 1" and an empty string do not. Names go into statements without
// quotes, so a blank or a semicolon must not get through.
bool isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
    return re.match(name).hasMatch();
}

QLineEdit *edit(QWidget *parent, const char *name, bool readOnly = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
}

QPushButton *button(QWidget *parent, const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QComboBox *combo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QListWidget *checkList(QWidget *parent, const char *name)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Items of a check list whose state is checked.
QStringList checkedItems(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out << list->item(i)->text();
    return out;
}

// Constructing an item with the list as parent already appends it. Setting flags and check state
// fires itemChanged, so a caller filling a list that listens to it must hold m_loading. Without
// userCheckable the box is still drawn, but only code can change it.
void fillCheckList(QListWidget *list, const QStringList &items, bool userCheckable)
{
    list->clear();
    for (const QString &s : items) {
        auto *it = new QListWidgetItem(s, list);
        it->setFlags(userCheckable ? (Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable)
                                   : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        it->setCheckState(Qt::Unchecked);
    }
}

} // namespace

// Asks for the one password importUsers gives to lines that have none. It checks nothing itself:
// importUsers reads edGeslo after the dialog is accepted and refuses a double quote.
TfmGesloUvoza::TfmGesloUvoza(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmGesloUvoza"));
    setWindowTitle(QStringLiteral("Geslo za uvoz"));
    auto *l = new QFormLayout(this);
    edGeslo = edit(this, "edGeslo");
    edGeslo->setEchoMode(QLineEdit::Password);
    l->addRow(QStringLiteral("Geslo za uporabnike brez gesla:"), edGeslo);
    btOK = button(this, QStringLiteral("OK"), "btOK");
    btPrekini = button(this, QStringLiteral("Prekini"), "btPrekini");
    auto *row = new QHBoxLayout;
    row->addWidget(btOK);
    row->addWidget(btPrekini);
    l->addRow(row);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btPrekini, &QPushButton::clicked, this, &QDialog::reject);
}

// The new page becomes a child of pcGlavni, which must therefore exist first; tabs stand in the
// order of the calls.
QWidget *TfmAdmin::page(const QString &caption)
{
    auto *w = new QWidget(pcGlavni);
    pcGlavni->addTab(w, caption);
    return w;
}

// Works in a fixed order: queries and their models, widgets, connections, then the first loading.
// The loading at the end runs the same handlers as later user actions, so all widgets, the role
// lists and the tablespace lists have to be there before btOsveziClick selects a user and fills
// the visible page.
TfmAdmin::TfmAdmin(MonitorContext &fmMonitor, QWidget *parent)
    : QWidget(parent), quUpor(new ora::TOracleDataSet(this)), dsUpor(new ora::TOracleDataModel(this)),
      quRoles(new ora::TOracleDataSet(this)), dsRoles(new ora::TOracleDataModel(this)),
      quObjekti(new ora::TOracleDataSet(this)), dsObjekti(new ora::TOracleDataModel(this)),
      quRead(new ora::TOracleQuery(this)), quDDL(new ora::TOracleQuery(this)), m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("fmAdmin"));
    setWindowTitle(QStringLiteral("Users,roles,rights"));
    // All queries run in the monitor's own session, so they see and change the database with the
    // rights of the user logged on there.
    for (ora::TOracleDataSet *ds : {quUpor, quRoles, quObjekti})
        ds->SetSession(&m_fmMonitor.osOracle);
    quRead->SetSession(&m_fmMonitor.osOracle);
    quDDL->SetSession(&m_fmMonitor.osOracle);
    quUpor->setObjectName(QStringLiteral("quUpor"));
    quRoles->setObjectName(QStringLiteral("quRoles"));
    quObjekti->setObjectName(QStringLiteral("quObjekti"));
    quDDL->setObjectName(QStringLiteral("quDDL"));
    quRoles->SetSQL(QStringLiteral("select role from dba_roles order by role"));
    // The grouping has no aggregate; it only makes a type and name pair appear once, even where
    // the view has several rows for it.
    quObjekti->SetSQL(QStringLiteral("select  object_type,object_name from dba_objects\nwhere owner=:lastnik\n"
                                     "group by object_type,object_name"));
    // Declared once here, since this statement stays the same; btBrisiUporClick only sets the
    // value before opening.
    quObjekti->DeclareVariable(QStringLiteral("lastnik"), ora::otString);
    dsUpor->SetDataSet(quUpor);
    dsRoles->SetDataSet(quRoles);
    dsObjekti->SetDataSet(quObjekti);

    auto *layout = new QVBoxLayout(this);
    laAkcija = new QLabel(this);
    laAkcija->setObjectName(QStringLiteral("laAkcija"));
    layout->addWidget(laAkcija);
    auto *split = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(split, 1);
    dbgUser = new TThemedDBGrid(split);
    dbgUser->setObjectName(QStringLiteral("dbgUser"));
    dbgUser->SetDataSource(dsUpor);
    dbgUser->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pcGlavni = new QTabWidget(split);
    pcGlavni->setObjectName(QStringLiteral("pcGlavni"));

    // Novi upor.
    tsNovi = page(QStringLiteral("Novi upor."));
    {
        auto *f = new QFormLayout(tsNovi);
        edIme = edit(tsNovi, "edIme");
        upperCaseEdit(edIme);
        edGeslo1 = edit(tsNovi, "edGeslo1");
        edGeslo2 = edit(tsNovi, "edGeslo2");
        for (QLineEdit *e : {edGeslo1, edGeslo2})
            e->setEchoMode(QLineEdit::Password);
        cbNewDefTS = combo(tsNovi, "cbNewDefTS");
        cbNewTempTS = combo(tsNovi, "cbNewTempTS");
        cbGrupa = checkList(tsNovi, "cbGrupa");
        btNoviShrani = button(tsNovi, QStringLiteral("Shrani"), "btNoviShrani");
        btNoviPrekini = button(tsNovi, QStringLiteral("Prekini"), "btNoviPrekini");
        // Stays off until a name is typed; the textEdited connection below switches it.
        btNoviShrani->setEnabled(false);
        f->addRow(QStringLiteral("Ime:"), edIme);
        f->addRow(QStringLiteral("Geslo:"), edGeslo1);
        f->addRow(QString(), edGeslo2);
        f->addRow(QStringLiteral("Privzet tableSpace :"), cbNewDefTS);
        f->addRow(QStringLiteral("Začasni tablespace:"), cbNewTempTS);
        f->addRow(QStringLiteral("Role:"), cbGrupa);
        auto *row = new QHBoxLayout;
        row->addWidget(btNoviShrani);
        row->addWidget(btNoviPrekini);
        f->addRow(row);
    }
    // Role
    tsRole = page(QStringLiteral("Role"));
    {
        auto *f = new QFormLayout(tsRole);
        edRoleUpor = edit(tsRole, "edRoleUpor", true);
        edRoleDefTS = edit(tsRole, "edRoleDefTS", true);
        edRoleTempTS = edit(tsRole, "edRoleTempTS", true);
        cbAddRole = checkList(tsRole, "cbAddRole");
        cbShrListBox = checkList(tsRole, "cbShrListBox");
        // Hidden on purpose: it keeps the roles as last read, row for row beside cbAddRole, and
        // btRoleShraniClick compares the two to find what changed.
        cbShrListBox->hide();
        btRoleShrani = button(tsRole, QStringLiteral("Shrani"), "btRoleShrani");
        btRoleShrani->setEnabled(false);
        f->addRow(QStringLiteral("Uporabnik:"), edRoleUpor);
        f->addRow(QStringLiteral("Privzet tableSpace :"), edRoleDefTS);
        f->addRow(QStringLiteral("Začasni tablespace:"), edRoleTempTS);
        f->addRow(cbAddRole);
        f->addRow(cbShrListBox);
        f->addRow(btRoleShrani);
    }
    // Geslo
    tsGeslo = page(QStringLiteral("Geslo"));
    {
        auto *f = new QFormLayout(tsGeslo);
        edGesloUpor = edit(tsGeslo, "edGesloUpor", true);
        edGesloNovo = edit(tsGeslo, "edGesloNovo");
        edGesloPotrdi = edit(tsGeslo, "edGesloPotrdi");
        for (QLineEdit *e : {edGesloNovo, edGesloPotrdi})
            e->setEchoMode(QLineEdit::Password);
        btGesloShrani = button(tsGeslo, QStringLiteral("Shrani"), "btGesloShrani");
        btGesloShrani->setEnabled(false);
        f->addRow(QStringLiteral("Uporabnik:"), edGesloUpor);
        f->addRow(QStringLiteral("Geslo:"), edGesloNovo);
        f->addRow(QStringLiteral("Potrditev gesla:"), edGesloPotrdi);
        f->addRow(btGesloShrani);
    }
    // Brisanje
    tsBrisanje = page(QStringLiteral("Brisanje"));
    {
        auto *f = new QFormLayout(tsBrisanje);
        edBrisiUpor = edit(tsBrisanje, "edBrisiUpor", true);
        cbDelUserCascade = new QCheckBox(QStringLiteral("Kaskadno"), tsBrisanje);
        cbDelUserCascade->setObjectName(QStringLiteral("cbDelUserCascade"));
        btBrisiUpor = button(tsBrisanje, QStringLiteral("Briši uporabnika"), "btBrisiUpor");
        dbgObjekti = new TThemedDBGrid(tsBrisanje);
        dbgObjekti->setObjectName(QStringLiteral("dbgObjekti"));
        dbgObjekti->SetDataSource(dsObjekti);
        dbgObjekti->hide();
        f->addRow(QStringLiteral("Ime:"), edBrisiUpor);
        f->addRow(cbDelUserCascade);
        f->addRow(btBrisiUpor);
        f->addRow(dbgObjekti);
    }
    // priv.TS
    tsPrivTS = page(QStringLiteral("priv.TS"));
    {
        auto *f = new QFormLayout(tsPrivTS);
        edTSUpor = edit(tsPrivTS, "edTSUpor", true);
        cbDefTS = combo(tsPrivTS, "cbDefTS");
        cbTempTS = combo(tsPrivTS, "cbTempTS");
        btTSShrani = button(tsPrivTS, QStringLiteral("Shrani"), "btTSShrani");
        btTSShrani->setEnabled(false);
        f->addRow(QStringLiteral("Ime:"), edTSUpor);
        f->addRow(QStringLiteral("Privzet tableSpace :"), cbDefTS);
        f->addRow(QStringLiteral("Začasni tablespace:"), cbTempTS);
        f->addRow(btTSShrani);
    }
    // Sis.priv.
    tsSisPriv = page(QStringLiteral("Sis.priv."));
    {
        auto *f = new QVBoxLayout(tsSisPriv);
        cbSysPrivs = checkList(tsSisPriv, "cbSysPrivs");
        cbUserSysPrivs = checkList(tsSisPriv, "cbUserSysPrivs");
        // Hidden too: the text of row i holds the state letter of the privilege in row i of
        // cbSysPrivs, and savePrivs builds its statements from these letters alone.
        cbUserSysPrivs->hide();
        cbWithAdmin = new QCheckBox(QStringLiteral("Z Admin opcijo"), tsSisPriv);
        cbWithAdmin->setObjectName(QStringLiteral("cbWithAdmin"));
        btVse = button(tsSisPriv, QStringLiteral("Vse"), "btVse");
        btPrivShrani = button(tsSisPriv, QStringLiteral("Shrani"), "btPrivShrani");
        btPrivShrani->setEnabled(false);
        f->addWidget(cbSysPrivs);
        f->addWidget(cbUserSysPrivs);
        auto *row = new QHBoxLayout;
        row->addWidget(cbWithAdmin);
        row->addWidget(btVse);
        row->addWidget(btPrivShrani);
        f->addLayout(row);
    }
    // Sist.role
    tsSistRole = page(QStringLiteral("Sist.role"));
    {
        auto *f = new QFormLayout(tsSistRole);
        dbgRoles = new TThemedDBGrid(tsSistRole);
        dbgRoles->setObjectName(QStringLiteral("dbgRoles"));
        dbgRoles->SetDataSource(dsRoles);
        dbgRoles->setEditTriggers(QAbstractItemView::NoEditTriggers);
        edNewRole = edit(tsSistRole, "edNewRole");
        upperCaseEdit(edNewRole);
        btNewRoleShrani = button(tsSistRole, QStringLiteral("Shrani"), "btNewRoleShrani");
        btNewRoleShrani->setEnabled(false);
        btRoleBrisi = button(tsSistRole, QStringLiteral("Briši"), "btRoleBrisi");
        f->addRow(dbgRoles);
        f->addRow(QStringLiteral("Nova rola:"), edNewRole);
        auto *row = new QHBoxLayout;
        row->addWidget(btNewRoleShrani);
        row->addWidget(btRoleBrisi);
        f->addRow(row);
    }

    // Filters and the import/export panel.
    auto *bottom = new QHBoxLayout;
    layout->addLayout(bottom);
    edSQLUpor = edit(this, "edSQLUpor");
    edSQLGrupa = edit(this, "edSQLGrupa");
    upperCaseEdit(edSQLUpor);
    upperCaseEdit(edSQLGrupa);
    btOsvezi = button(this, QStringLiteral("Osveži"), "btOsvezi");
    bottom->addWidget(new QLabel(QStringLiteral("Uporabnik:"), this));
    bottom->addWidget(edSQLUpor);
    bottom->addWidget(new QLabel(QStringLiteral("Grupa:"), this));
    bottom->addWidget(edSQLGrupa);
    bottom->addWidget(btOsvezi);
    paImpExp = new QWidget(this);
    paImpExp->setObjectName(QStringLiteral("paImpExp"));
    {
        auto *l = new QHBoxLayout(paImpExp);
        edDatoteka = edit(paImpExp, "edDatoteka");
        rbUvoz = new QRadioButton(QStringLiteral("Uvoz"), paImpExp);
        rbUvoz->setObjectName(QStringLiteral("rbUvoz"));
        // Radio buttons under one parent exclude each other, so import is the choice unless the
        // other is picked.
        rbUvoz->setChecked(true);
        rbIzvoz = new QRadioButton(QStringLiteral("Izvoz"), paImpExp);
        rbIzvoz->setObjectName(QStringLiteral("rbIzvoz"));
        btStart = button(paImpExp, QStringLiteral("Start"), "btStart");
        l->addWidget(new QLabel(QStringLiteral("Datoteka:"), paImpExp));
        l->addWidget(edDatoteka);
        l->addWidget(rbUvoz);
        l->addWidget(rbIzvoz);
        l->addWidget(btStart);
    }
    paImpExp->hide();
    bottom->addWidget(paImpExp);

    connect(btOsvezi, &QPushButton::clicked, this, &TfmAdmin::btOsveziClick);
    connect(quUpor, &ora::TOracleDataSet::currentChanged, this, &TfmAdmin::userChanged);
    // Reads the roles again even when recTabZe.Roles is set, so a click in the grid replaces
    // unsaved ticks with what the database holds.
    connect(dbgUser, &QAbstractItemView::clicked, this, [this] { loadRoles(); });
    connect(pcGlavni, &QTabWidget::currentChanged, this, &TfmAdmin::pcGlavniChange);
    // textEdited reports typing only, not setText or clear. That is why handlers that empty an
    // edit also switch its save button off themselves; the password and role edits below work
    // alike.
    connect(edIme, &QLineEdit::textEdited, this, [this](const QString &t) { btNoviShrani->setEnabled(!t.isEmpty()); });
    connect(edIme, &QLineEdit::editingFinished, this, &TfmAdmin::edImeExit);
    connect(btNoviShrani, &QPushButton::clicked, this, &TfmAdmin::btNoviShraniClick);
    connect(btNoviPrekini, &QPushButton::clicked, this, &TfmAdmin::btNoviPrekiniClick);
    // itemChanged fires for changes made by code as well, and m_loading tells those apart from the
    // user's own ticks.
    connect(cbAddRole, &QListWidget::itemChanged, this, [this] {
        if (!m_loading)
            btRoleShrani->setEnabled(true);
    });
    connect(btRoleShrani, &QPushButton::clicked, this, &TfmAdmin::btRoleShraniClick);
    connect(edGesloPotrdi, &QLineEdit::textEdited, this, [this] { btGesloShrani->setEnabled(true); });
    connect(btGesloShrani, &QPushButton::clicked, this, &TfmAdmin::btGesloShraniClick);
    connect(btBrisiUpor, &QPushButton::clicked, this, &TfmAdmin::btBrisiUporClick);
    // activated comes only from a user's choice, so refilling the combos or moving their index in
    // loadNames does not enable saving.
    for (QComboBox *c : {cbDefTS, cbTempTS})
        connect(c, &QComboBox::activated, this, [this] { btTSShrani->setEnabled(true); });
    connect(btTSShrani, &QPushButton::clicked, this, &TfmAdmin::btTSShraniClick);
    // The click is passed on as a row number because the hidden state letter is found by row.
    connect(cbSysPrivs, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *it) { cbSysPrivsClick(cbSysPrivs->row(it)); });
    connect(btVse, &QPushButton::clicked, this, &TfmAdmin::btVseClick);
    connect(btPrivShrani, &QPushButton::clicked, this, &TfmAdmin::btPrivShraniClick);
    connect(edNewRole, &QLineEdit::textEdited, this,
            [this](const QString &t) { btNewRoleShrani->setEnabled(!t.isEmpty()); });
    connect(btNewRoleShrani, &QPushButton::clicked, this, &TfmAdmin::btNewRoleShraniClick);
    connect(btRoleBrisi, &QPushButton::clicked, this, &TfmAdmin::btRoleBrisiClick);
    connect(btStart, &QPushButton::clicked, this, &TfmAdmin::btStartClick);

    // Created: the session's privileges once, the role filter, the Role page, the lists.
    QStringList privs;
    // A failed read is reported and leaves the list short or empty, but the form still opens.
    try {
        quRead->SetSQL(QStringLiteral("select * from session_privs order by privilege"));
        quRead->Execute();
        for (; !quRead->Eof(); quRead->Next())
            privs << quRead->FieldAsString(0);
        quRead->Close();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    // Both lists get the same strings in the same order, which makes row i mean the same privilege
    // in both. They are not checkable by hand: cbSysPrivsClick sets the box from the state letter.
    fillCheckList(cbSysPrivs, privs, false);
    fillCheckList(cbUserSysPrivs, privs, false);
    // Set before the first btOsveziClick, so the user list already opens filtered by the current
    // role.
    edSQLGrupa->setText(m_fmMonitor.currRole);
    // Changing the tab fires pcGlavniChange. Held back by the flag, it does not load a page before
    // the role lists exist.
    m_loading = true;
    pcGlavni->setCurrentWidget(tsRole);
    m_loading = false;
    loadRoleLists();
    fillTablespaceLists();
    btOsveziClick();
}

// Replaces only what follows IDENTIFIED BY. A quoted password is taken up to its closing quote,
// blanks included, or to the end of the text if the quote is missing; an unquoted one up to the
// next blank. So CREATE USER U1 IDENTIFIED BY "a b" DEFAULT TABLESPACE T1 is shown as CREATE USER
// U1 IDENTIFIED BY ******** DEFAULT TABLESPACE T1. A statement without a password comes back
// unchanged.
QString TfmAdmin::maskPassword(const QString &statement)
{
    static const QRegularExpression re(QStringLiteral("(IDENTIFIED\\s+BY\\s+)(\"[^\"]*\"?|\\S+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString out = statement;
    out.replace(re, QStringLiteral("\\1********"));
    return out;
}

// The one way statements that change the database are run here. An Oracle error is shown with the
// hint and turned into false, so callers must test the result before a step that depends on it.
// Oracle commits with each such statement: a user that was created stays even if the following
// GRANT fails.
bool TfmAdmin::execDDL(const QString &statement, const QString &hint)
{
    // The statement is shown here, with its password masked, in place of the query's own
    // debug message.
    if (m_fmMonitor.debugFlag)
        MessageDlg(maskPassword(statement), common::mtInformation, common::buttonSet(common::mbOK));
    try {
        quDDL->SetDebug(false);
        quDDL->SetSQL(statement);
        quDDL->Execute();
    } catch (const ora::EOracleError &e) {
        ShowMessage(QStringLiteral("SQL ERROR:") + maskPassword(statement) + kCrLf + kCrLf + e.Message() + kCrLf + kCrLf
                    + QStringLiteral("HINT: ") + hint);
        return false;
    }
    return true;
}

void TfmAdmin::FormActivate()
{
    fillTablespaceLists();
    laAkcija->setText(QStringLiteral("UPORABNIKOVE ROLE"));
    m_fmMonitor.applyDebug(this);
    // Has to come after applyDebug, so that whatever that call sets, quDDL does not show a
    // statement with its password readable.
    quDDL->SetDebug(false);
}

// Refills all four combos from one read and puts back what was chosen in them, so bringing the
// form up again does not lose a choice.
void TfmAdmin::fillTablespaceLists()
{
    QStringList names;
    try {
        quRead->SetSQL(QStringLiteral("select tablespace_name from dba_tablespaces order by tablespace_name"));
        quRead->Execute();
        for (; !quRead->Eof(); quRead->Next())
            names << quRead->FieldAsString(0);
        quRead->Close();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    for (QComboBox *c : {cbNewDefTS, cbNewTempTS, cbDefTS, cbTempTS}) {
        const QString keep = c->currentText();
        c->clear();
        c->addItems(names);
        // Adding items to an empty combo selects the first one, so the index must be set
        // afterwards. A name that is empty or no longer listed gives -1, no choice, and the save
        // handlers then leave out that clause.
        c->setCurrentIndex(c->findText(keep));
    }
}

// One pass over quRoles serves both its grid and the three check lists. The lists come out with
// nothing ticked, so the selected user's roles must be loaded again afterwards; the role handlers
// call loadRoles for this, and the constructor reaches it through btOsveziClick.
void TfmAdmin::loadRoleLists()
{
    QStringList roles;
    try {
        quRoles->Close();
        quRoles->Open();
        for (quRoles->First(); !quRoles->Eof(); quRoles->Next())
            roles << quRoles->FieldByName(QStringLiteral("ROLE")).AsString();
        quRoles->First();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    // Filling cbAddRole fires itemChanged, which without the flag would enable the role save
    // button.
    m_loading = true;
    fillCheckList(cbGrupa, roles, true);
    fillCheckList(cbAddRole, roles, true);
    fillCheckList(cbShrListBox, roles, false);
    m_loading = false;
}

// Rebuilds the user query from the two filter edits and tries to return to the user selected
// before. Filters are prefixes: "AB" becomes "AB%", and an empty one becomes "%". The role
// condition is added only for a real filter, because even "%" would hide users who hold no role.
void TfmAdmin::btOsveziClick()
{
    // Must be read before the data set is closed, since a closed set gives an empty name.
    const QString keep = selectedUser();
    const QString grupa = edSQLGrupa->text();
    QStringList sql = {QStringLiteral("select username UserName,created ,default_tablespace,temporary_tablespace    "
                                      "from dba_users au   WHERE userName like :upor ")};
    const bool byRole = !grupa.isEmpty() && grupa != QStringLiteral("%");
    if (byRole)
        sql << QStringLiteral(" and exists(select grantee  from dba_role_privs where grantee=au.username and                "
                              "    granted_role like :grupa )");
    sql << QStringLiteral("group by username ,created ,default_tablespace,temporary_tablespace")
        << QStringLiteral("order by username");
    quUpor->Close();
    quUpor->SetSQL(sql.join(u'\n'));
    // The previous run may have declared grupa, which this statement may not contain, so the
    // variables are declared afresh to match the text.
    quUpor->DeleteVariables();
    quUpor->DeclareVariable(QStringLiteral("upor"), ora::otString);
    quUpor->SetVariable(QStringLiteral("upor"), edSQLUpor->text() + u'%');
    if (byRole) {
        quUpor->DeclareVariable(QStringLiteral("grupa"), ora::otString);
        quUpor->SetVariable(QStringLiteral("grupa"), grupa + u'%');
    }
    try {
        quUpor->Open();
        for (int i = 0; i < quUpor->FieldCount(); ++i) {
            ora::TField &f = quUpor->Fields(i);
            // The tablespace columns are hidden in the grid but stay readable; loadNames takes its
            // values from them. Visibility is set after opening, when the fields are known.
            f.SetVisible(f.FieldName() == QStringLiteral("USERNAME") || f.FieldName() == QStringLiteral("CREATED"));
        }
        // The set was reopened, so the earlier position is gone and the user is looked up by name.
        if (!keep.isEmpty())
            quUpor->Locate(QStringLiteral("USERNAME"), keep);
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    // Called on the error path too, so the visible page is brought in line with whatever the list
    // now holds.
    userChanged();
}

QString TfmAdmin::selectedUser() const
{
    return fieldText(quUpor, QStringLiteral("USERNAME"));
}

// Resetting the flags marks the pages as out of date. Only the visible one is loaded now, the
// others when their tab is opened, which saves queries while moving through the grid.
void TfmAdmin::userChanged()
{
    recTabZe = tyTab{};
    loadActivePage();
}

void TfmAdmin::pcGlavniChange()
{
    if (m_loading)
        return;
    QWidget *w = pcGlavni->currentWidget();
    // Pointers to members rather than widgets, so the static table is right for any instance of
    // the form and not only the first.
    static const QList<QPair<QWidget *TfmAdmin::*, const char *>> hints = {
        {&TfmAdmin::tsNovi, "Kreiranje novega uporabnika"}, {&TfmAdmin::tsRole, "USER ROLES"},
        {&TfmAdmin::tsGeslo, "CHANGE PASSWORD"},           {&TfmAdmin::tsBrisanje, "Brisanje uporabnika"},
        {&TfmAdmin::tsPrivTS, "DEFAULT TABLESPACE"},       {&TfmAdmin::tsSisPriv, "SISTEMSKI PRIVILEGI"},
        {&TfmAdmin::tsSistRole, "SYSTEM ROLES"},
    };
    for (const auto &h : hints)
        if (this->*h.first == w)
            laAkcija->setText(QString::fromUtf8(h.second));
    loadActivePage();
}

// Roles are read once per user, so unsaved ticks survive a change of tab. System privileges are
// read each time their page is shown, so unsaved clicks there are lost on leaving and coming back.
// The new-user and system-role pages depend on no selected user and load nothing.
void TfmAdmin::loadActivePage()
{
    QWidget *w = pcGlavni->currentWidget();
    if (w == tsRole) {
        if (!recTabZe.Roles)
            loadRoles();
    } else if (w == tsSisPriv) {
        loadPrivs();
    } else if (w == tsGeslo || w == tsBrisanje || w == tsPrivTS) {
        loadNames();
    }
}

// Runs no query: it copies the current row of quUpor into the fields of four pages together. With
// no row the texts become empty, and a tablespace that is not in the combos leaves them without a
// choice.
void TfmAdmin::loadNames()
{
    const QString user = selectedUser();
    for (QLineEdit *e : {edRoleUpor, edGesloUpor, edBrisiUpor, edTSUpor})
        e->setText(user);
    edRoleDefTS->setText(fieldText(quUpor, QStringLiteral("DEFAULT_TABLESPACE")));
    edRoleTempTS->setText(fieldText(quUpor, QStringLiteral("TEMPORARY_TABLESPACE")));
    cbDefTS->setCurrentIndex(cbDefTS->findText(edRoleDefTS->text()));
    cbTempTS->setCurrentIndex(cbTempTS->findText(edRoleTempTS->text()));
    recTabZe.Pass = recTabZe.DelUser = recTabZe.DefTS = true;
}

// Reads the granted roles and ticks them in both cbAddRole and the hidden cbShrListBox. The second
// is the baseline for saving, so right after this call the two agree and there is nothing to grant
// or revoke.
void TfmAdmin::loadRoles()
{
    loadNames();
    QStringList granted;
    try {
        quRead->SetSQL(QStringLiteral("select granted_role Role from dba_role_privs\n where grantee=:UserName"));
        quRead->DeleteVariables();
        quRead->DeclareVariable(QStringLiteral("UserName"), ora::otString);
        quRead->SetVariable(QStringLiteral("UserName"), selectedUser());
        quRead->Execute();
        for (; !quRead->Eof(); quRead->Next())
            granted << quRead->FieldAsString(0);
        quRead->Close();
        // quRead is shared with statements that bind nothing, so its variables are removed both
        // here and after an error.
        quRead->DeleteVariables();
    } catch (const ora::EOracleError &e) {
        quRead->DeleteVariables();
        ShowMessage(e.Message());
    }
    m_loading = true;
    for (int i = 0; i < cbAddRole->count(); ++i) {
        const Qt::CheckState st = granted.contains(cbAddRole->item(i)->text()) ? Qt::Checked : Qt::Unchecked;
        cbAddRole->item(i)->setCheckState(st);
        cbShrListBox->item(i)->setCheckState(st);
    }
    m_loading = false;
    // The ticks now equal the baseline; the button comes on again with the user's first change.
    btRoleShrani->setEnabled(false);
    recTabZe.Roles = true;
}

// Starts with every row at "N", not held, then turns the rows the user holds into "Y" and ticks
// them. The box of the hidden row records the admin option. Any "W" or "D" not yet saved is
// discarded by this.
void TfmAdmin::loadPrivs()
{
    for (int i = 0; i < cbSysPrivs->count(); ++i) {
        cbSysPrivs->item(i)->setCheckState(Qt::Unchecked);
        cbUserSysPrivs->item(i)->setText(QStringLiteral("N"));
        cbUserSysPrivs->item(i)->setCheckState(Qt::Unchecked);
    }
    try {
        quRead->SetSQL(QStringLiteral("select privilege,admin_option from dba_sys_privs\n  where grantee=:userName\n"
                                      "  order by privilege"));
        quRead->DeleteVariables();
        quRead->DeclareVariable(QStringLiteral("userName"), ora::otString);
        quRead->SetVariable(QStringLiteral("userName"), selectedUser());
        quRead->Execute();
        // Both lists are in privilege order: walk them side by side; a held privilege the
        // session's list lacks is skipped.
        int i = 0;
        // The row index only moves forward. With session privileges A, C, D and held ones B, C,
        // the index stops at C for B, finds no match, and then matches C; a list in another order
        // would miss entries.
        for (; !quRead->Eof(); quRead->Next()) {
            const QString held = quRead->FieldAsString(0);
            while (i < cbSysPrivs->count() && cbSysPrivs->item(i)->text() < held)
                ++i;
            if (i < cbSysPrivs->count() && cbSysPrivs->item(i)->text() == held) {
                cbUserSysPrivs->item(i)->setText(QStringLiteral("Y"));
                cbSysPrivs->item(i)->setCheckState(Qt::Checked);
                if (quRead->FieldAsString(1) == QStringLiteral("YES"))
                    cbUserSysPrivs->item(i)->setCheckState(Qt::Checked);
            }
        }
        quRead->Close();
        quRead->DeleteVariables();
    } catch (const ora::EOracleError &e) {
        quRead->DeleteVariables();
        ShowMessage(e.Message());
    }
    btPrivShrani->setEnabled(false);
    recTabZe.SysPrivs = true;
}

// A click moves the state letter between two pairs: "N" not held and "W" to be granted, "Y" held
// and "D" to be revoked. A second click takes back the first, so a held privilege can't end up in
// a GRANT. The visible box is ticked for "Y" and "W", the states in which the user has the
// privilege after saving.
void TfmAdmin::cbSysPrivsClick(int index)
{
    if (index < 0 || index >= cbSysPrivs->count())
        return;
    QListWidgetItem *state = cbUserSysPrivs->item(index);
    static const QHash<QString, QString> next = {{QStringLiteral("N"), QStringLiteral("W")},
                                                 {QStringLiteral("W"), QStringLiteral("N")},
                                                 {QStringLiteral("Y"), QStringLiteral("D")},
                                                 {QStringLiteral("D"), QStringLiteral("Y")}};
    // A text outside the four letters is kept as it is.
    state->setText(next.value(state->text(), state->text()));
    const bool on = state->text() == QStringLiteral("Y") || state->text() == QStringLiteral("W");
    cbSysPrivs->item(index)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    btPrivShrani->setEnabled(true);
}

// Flips rows instead of setting them: "N" becomes "W", but "Y" becomes "D". For a user holding
// nothing it marks all privileges outside kLeftOut for granting; for others it also marks the held
// ones for revoking, and pressing it again undoes both.
void TfmAdmin::btVseClick()
{
    for (int i = 0; i < cbSysPrivs->count(); ++i) {
        if (kLeftOut.contains(cbSysPrivs->item(i)->text()))
            continue;
        cbSysPrivsClick(i);
    }
    btPrivShrani->setEnabled(true);
}

// Collects the "W" rows into one GRANT and the "D" rows into one REVOKE; with neither it runs
// nothing and returns true. The user is a parameter because btNoviShraniClick passes the name just
// created. The state letters stay as they were, so the caller has to reload them.
bool TfmAdmin::savePrivs(const QString &user)
{
    QStringList grant, revoke;
    for (int i = 0; i < cbSysPrivs->count(); ++i) {
        const QString st = cbUserSysPrivs->item(i)->text();
        if (st == QStringLiteral("W"))
            grant << cbSysPrivs->item(i)->text();
        else if (st == QStringLiteral("D"))
            revoke << cbSysPrivs->item(i)->text();
    }
    bool ok = true;
    // The admin option applies to the whole GRANT, thus to all privileges added in this save, and
    // does not touch ones already held.
    if (!grant.isEmpty())
        ok = execDDL(QStringLiteral("GRANT ") + grant.join(u',') + QStringLiteral(" TO ") + user
                         + (cbWithAdmin->isChecked() ? QStringLiteral(" WITH ADMIN OPTION") : QString()),
                     QStringLiteral("PREVERI PRAVICE ZA DODAJANJE SISTEMSKIH PRIVILEGIJEV"));
    // Skipped when the GRANT failed, so one error stops the save and the user sees one message.
    if (ok && !revoke.isEmpty())
        ok = execDDL(QStringLiteral("REVOKE ") + revoke.join(u',') + QStringLiteral(" FROM ") + user,
                     QStringLiteral("PREVERI PRAVICE ZA BRISANJE SISTEMSKIH PRIVILEGIJEV"));
    return ok;
}

void TfmAdmin::btPrivShraniClick()
{
    const QString user = selectedUser();
    if (user.isEmpty())
        return;
    // The log-on name is as typed: "sys" is SYS.
    if (kProtectedUsers.contains(user) && user.compare(m_fmMonitor.logUser, Qt::CaseInsensitive) != 0) {
        ShowMessage(QStringLiteral("AKCIJA NA UPORABIKU ") + user + QStringLiteral(" NI DOVOLJENA !"));
        return;
    }
    savePrivs(user);
    // Reloaded whether or not saving worked, so the page shows what the database holds and not
    // what was asked for.
    loadPrivs();
}

// Names can't be bound as variables in such statements and are joined into the text, so they are
// checked first. The what argument only starts the message, for a user or a role.
bool TfmAdmin::validName(const QString &name, const QString &what)
{
    if (isIdentifier(name))
        return true;
    ShowMessage(what + QStringLiteral(" NI VELJAVNO IME: ") + name);
    return false;
}

// Passwords are placed between double quotes in the statement, so a quote inside would end the
// password early and turn the rest into statement text. Other characters are let through.
bool TfmAdmin::validPassword(const QString &password)
{
    if (!password.contains(u'"'))
        return true;
    ShowMessage(QStringLiteral("GESLO NE SME VSEBOVATI ZNAKA \""));
    return false;
}

// Fills in the defaults for a special name when the edit is left; nothing is created yet, and the
// choices can still be changed before saving. A tablespace that is not in the list leaves the
// combo without a choice.
void TfmAdmin::edImeExit()
{
    if (!kSpecialUsers.contains(edIme->text()))
        return;
    for (int i = 0; i < cbGrupa->count(); ++i)
        cbGrupa->item(i)->setCheckState(Qt::Checked);
    cbNewDefTS->setCurrentIndex(cbNewDefTS->findText(QStringLiteral("DARV_PR")));
    cbNewTempTS->setCurrentIndex(cbNewTempTS->findText(QStringLiteral("DARV_TEMP")));
}

// Creates the user first, then grants roles, then system privileges for a special name. Checks
// that fail leave the form filled in, so the input can be corrected and saved again.
void TfmAdmin::btNoviShraniClick()
{
    const QString name = edIme->text().trimmed();
    if (!validName(name, QStringLiteral("UPORABNIK")))
        return;
    if (edGeslo1->text() != edGeslo2->text()) {
        ShowMessage(QStringLiteral("GESLO NI OK"));
        return;
    }
    if (!validPassword(edGeslo1->text()))
        return;
    QString stmt = QStringLiteral("CREATE USER ") + name + QStringLiteral(" IDENTIFIED BY \"") + edGeslo1->text() + u'"';
    // Without a choice the clause is left out, and the database applies its own default.
    if (!cbNewDefTS->currentText().isEmpty())
        stmt += QStringLiteral(" DEFAULT TABLESPACE ") + cbNewDefTS->currentText();
    if (!cbNewTempTS->currentText().isEmpty())
        stmt += QStringLiteral(" TEMPORARY TABLESPACE ") + cbNewTempTS->currentText();
    // Stops here on failure, because the grants below need the user to exist.
    if (!execDDL(stmt, QStringLiteral("USER EXISTS or CHECK RIGHTS")))
        return;
    const QStringList roles = checkedItems(cbGrupa);
    if (!roles.isEmpty())
        execDDL(QStringLiteral("GRANT ") + roles.join(u',') + QStringLiteral(" TO ") + name,
                QStringLiteral("PERMISSON FOR ADDING GROUPS IS MISSING!"));
    // The new user has to be read into the list before it can be looked up and become the selected
    // one, whose privileges loadPrivs reads at the end.
    btOsveziClick();
    if (quUpor->Active() && !quUpor->IsEmpty())
        quUpor->Locate(QStringLiteral("USERNAME"), name);
    edGeslo1->clear();
    edGeslo2->clear();
    btNoviShrani->setEnabled(false);
    if (kSpecialUsers.contains(name)) {
        // Every privilege but the five, as for a user holding none.
        for (int i = 0; i < cbSysPrivs->count(); ++i) {
            // The rows may still hold letters of the user shown earlier. btVseClick flips them, so
            // a leftover "Y" would become "D", a REVOKE for a user who holds nothing; from "N"
            // they become "W".
            cbUserSysPrivs->item(i)->setText(QStringLiteral("N"));
            cbUserSysPrivs->item(i)->setCheckState(Qt::Unchecked);
            cbSysPrivs->item(i)->setCheckState(Qt::Unchecked);
        }
        btVseClick();
        savePrivs(name);
        loadPrivs();
    }
    edIme->clear();
}

void TfmAdmin::btNoviPrekiniClick()
{
    edIme->clear();
    edGeslo1->clear();
    edGeslo2->clear();
    dbgUser->setFocus();
    // Clearing by code sends no textEdited, so the button would otherwise stay on over an empty
    // name.
    btNoviShrani->setEnabled(false);
}

// Saves only the difference between the ticks and the baseline. With A and B ticked now and B and
// C ticked when loaded, it runs GRANT A and REVOKE C and leaves B alone. Protected users are
// refused whoever is logged on.
void TfmAdmin::btRoleShraniClick()
{
    const QString user = selectedUser();
    if (user.isEmpty())
        return;
    if (kProtectedUsers.contains(user)) {
        ShowMessage(QStringLiteral("AKCIJA NA ") + user + QStringLiteral(" NI DOVOLJENA!"));
        return;
    }
    QStringList grant, revoke;
    for (int i = 0; i < cbAddRole->count(); ++i) {
        const bool now = cbAddRole->item(i)->checkState() == Qt::Checked;
        const bool was = cbShrListBox->item(i)->checkState() == Qt::Checked;
        if (now && !was)
            grant << cbAddRole->item(i)->text();
        else if (!now && was)
            revoke << cbAddRole->item(i)->text();
    }
    bool ok = true;
    if (!grant.isEmpty())
        ok = execDDL(QStringLiteral("GRANT ") + grant.join(u',') + QStringLiteral(" TO ") + user,
                     QStringLiteral("  PREVERI PRAVICE!"));
    // Revoking waits for a successful GRANT, so a failed save does not take roles away.
    if (ok && !revoke.isEmpty())
        execDDL(QStringLiteral("REVOKE ") + revoke.join(u',') + QStringLiteral(" FROM ") + user,
                QStringLiteral("  PREVERI PRAVICE!"));
    // Sets ticks and baseline from the database again, also after an error, so the next comparison
    // starts from what was really granted.
    loadRoles();
}

// Needs both entries to agree and the password to fit between double quotes. The edits are emptied
// only after success, so after a database error the input is still there for another try.
void TfmAdmin::btGesloShraniClick()
{
    const QString user = selectedUser();
    if (user.isEmpty())
        return;
    if (edGesloNovo->text() != edGesloPotrdi->text()) {
        ShowMessage(QStringLiteral("WRONG PASSWORD"));
        return;
    }
    if (!validPassword(edGesloNovo->text()))
        return;
    if (!execDDL(QStringLiteral("ALTER USER ") + user + QStringLiteral(" IDENTIFIED BY \"") + edGesloNovo->text() + u'"',
                 QStringLiteral("RESTRICTED RIGHTS")))
        return;
    edGesloNovo->clear();
    edGesloPotrdi->clear();
    // The button is switched on by typing in the confirmation edit alone, and clear does not count
    // as typing, so it is turned off here.
    btGesloShrani->setEnabled(false);
}

// Builds ALTER USER from the combos that hold a choice, so one tablespace may be changed without
// naming the other.
void TfmAdmin::btTSShraniClick()
{
    const QString user = selectedUser();
    if (user.isEmpty())
        return;
    if (kProtectedUsers.contains(user)) {
        ShowMessage(QStringLiteral("AKCIJA NA UPORABNIKU ") + user + QStringLiteral(" NI DOVOLJENA!"));
        return;
    }
    QString clauses;
    if (!cbDefTS->currentText().isEmpty())
        clauses += QStringLiteral(" DEFAULT TABLESPACE ") + cbDefTS->currentText();
    if (!cbTempTS->currentText().isEmpty())
        clauses += QStringLiteral(" TEMPORARY TABLESPACE ") + cbTempTS->currentText();
    // With no clause the statement would be a bare ALTER USER and name, which the database
    // rejects.
    if (clauses.isEmpty())
        return;
    if (!execDDL(QStringLiteral("ALTER USER ") + user + clauses, QStringLiteral("NE MOREM DODATI TABLESPACA")))
        return;
    // Reads the users again, because the tablespace fields are filled from the rows of quUpor and
    // would go on showing the old values.
    btOsveziClick();
    btTSShrani->setEnabled(false);
}

// Shows the objects the user owns while the question is open, so the effect of CASCADE can be
// judged before answering. If they can't be read, the error is shown and the question still comes.
// For a protected user the message takes the place of the question.
void TfmAdmin::btBrisiUporClick()
{
    const QString user = selectedUser();
    if (user.isEmpty())
        return;
    try {
        quObjekti->Close();
        // The set is closed first and given its owner before it is opened, so the list belongs to
        // the user selected now.
        quObjekti->SetVariable(QStringLiteral("lastnik"), user);
        quObjekti->Open();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    dbgObjekti->show();
    if (kProtectedUsers.contains(user)) {
        ShowMessage(QStringLiteral("AKCIJA NA UPORABNIKU") + user + QStringLiteral(" NI DOVOLJENA!"));
    } else {
        const QString stmt = QStringLiteral("DROP USER ") + user
            + (cbDelUserCascade->isChecked() ? QStringLiteral(" CASCADE") : QString());
        // The question is the statement itself, CASCADE included, so what is confirmed is exactly
        // what runs. execDDL is not reached unless the answer is yes.
        if (MessageDlg(stmt, common::mtConfirmation, common::mbYesNo) == common::mrYes
            && execDDL(stmt, QStringLiteral("  NAPAKA PRI BRISANJU UPORABNIKA"))) {
            btOsveziClick();
            edBrisiUpor->setText(selectedUser());
        }
    }
    // Reached from all branches, so the list is hidden and its query closed after a refusal, a
    // "no" or an error as well.
    dbgObjekti->hide();
    quObjekti->Close();
}

void TfmAdmin::btNewRoleShraniClick()
{
    const QString role = edNewRole->text().trimmed();
    // An empty name returns without a message; validName would report it as invalid.
    if (role.isEmpty() || !validName(role, QStringLiteral("ROLA")))
        return;
    if (!execDDL(QStringLiteral("CREATE ROLE ") + role, QStringLiteral("NE MOREM DODATI ROLE")))
        return;
    // This order is needed: the first call refills the check lists with nothing ticked, the second
    // puts back the ticks and the baseline of the selected user.
    loadRoleLists();
    loadRoles();
    edNewRole->clear();
    btNewRoleShrani->setEnabled(false);
}

// Acts on the current row of the role grid, not on the name in edNewRole. With no row the name is
// empty and nothing is asked.
void TfmAdmin::btRoleBrisiClick()
{
    const QString role = fieldText(quRoles, QStringLiteral("ROLE"));
    if (kProtectedRoles.contains(role)) {
        ShowMessage(QStringLiteral("CANNOT DROP SYSTEM ROLE!"));
    } else if (!role.isEmpty()
               && MessageDlg(QStringLiteral("DROP ROLE :") + role, common::mtConfirmation, common::mbYesNo)
                   == common::mrYes) {
        if (execDDL(QStringLiteral("DROP ROLE ") + role, QStringLiteral("NE MOREM BRISATI ROLE"))) {
            // A dropped role must leave all the lists, and loadRoles then ticks the remaining rows
            // anew for the selected user.
            loadRoleLists();
            loadRoles();
        }
    }
    edNewRole->clear();
    btNewRoleShrani->setEnabled(false);
}

// ---- import and export

TfmAdmin::ImportHeader TfmAdmin::readHeader(const QStringList &lines)
{
    ImportHeader h;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i];
        // Compared whole and untrimmed, so a blank before or after the word means it is not the
        // marker.
        if (line == QStringLiteral("UPORABNIKI")) {
            h.found = true;
            h.firstUserLine = i + 1;
            return h;
        }
        const int colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = line.left(colon).trimmed();
        // Cut at the first colon, so later colons belong to the value; at most 100 characters
        // after it are used.
        const QString value = line.mid(colon + 1, 100).trimmed();
        if (key == QStringLiteral("RULE"))
            h.rule = value;
        else if (key == QStringLiteral("DEFAULT TS"))
            h.defaultTs = value;
        else if (key == QStringLiteral("TEMPORARY TS"))
            h.temporaryTs = value;
    }
    return h;
}

// Splits "name/password/anything" at the first two slashes. "U1/P1/X" gives U1 and P1, while "U1"
// and "U1/" both give U1 without a password. A password in the file can therefore hold no slash,
// and blanks around it are dropped.
void TfmAdmin::splitUserLine(const QString &line, QString &name, QString &password, bool &hasPassword)
{
    const int slash = line.indexOf(u'/');
    if (slash < 0) {
        name = line.trimmed();
        password.clear();
        hasPassword = false;
        return;
    }
    name = line.left(slash).trimmed();
    QString rest = line.mid(slash + 1, 100);
    const int second = rest.indexOf(u'/');
    if (second >= 0)
        rest = rest.left(second);
    password = rest.trimmed();
    hasPassword = !password.isEmpty();
}

void TfmAdmin::btStartClick()
{
    const QString file = edDatoteka->text().trimmed();
    if (file.isEmpty()) {
        ShowMessage(QStringLiteral("File name is empty !"));
        return;
    }
    if (rbIzvoz->isChecked())
        exportUsers(file);
    else
        importUsers(file);
}

// Writes the users the grid lists now, so the filters decide what is exported. The file has one
// name per line and no passwords or header; importUsers needs both tablespaces and the UPORABNIKI
// line above the names.
void TfmAdmin::exportUsers(const QString &file)
{
    QString text;
    if (quUpor->Active()) {
        for (quUpor->First(); !quUpor->Eof(); quUpor->Next())
            text += quUpor->FieldByName(QStringLiteral("USERNAME")).AsString() + kCrLf;
        // The walk moved the data set to its end; this puts it on the first user, not on the one
        // selected before.
        quUpor->First();
    }
    if (!writeAnsiText(file, text))
        return;
    ShowMessage(QStringLiteral("Users are exported into file : ") + file + QStringLiteral(" !"));
}

// Checks the file in stages: the marker line, then roles and tablespaces, then the user lines one
// by one. A fault in the first two stops the whole import, a fault in a user line skips only that
// line and is listed at the end.
void TfmAdmin::importUsers(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMessage(f.errorString());
        return;
    }
    QStringList lines = platform::fromAnsi(f.readAll()).split(u'\n');
    // Lines may end with CR LF or LF alone. A CR left at the end would keep the marker line from
    // being recognised.
    for (QString &l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    const ImportHeader h = readHeader(lines);
    if (!h.found) {
        ShowMessage(QStringLiteral("File ") + file + QStringLiteral(" has no line UPORABNIKI: no user is imported"));
        return;
    }
    // The header goes into every statement: a bad one stops the import before any user.
    const QStringList roles = h.rule.split(u',', Qt::SkipEmptyParts);
    QStringList trimmedRoles;
    for (const QString &r : roles) {
        // An empty RULE gives no roles and is accepted: users are then created without a GRANT.
        if (!isIdentifier(r.trimmed())) {
            ShowMessage(QStringLiteral("RULE: ") + h.rule + QStringLiteral(" NI VELJAVNO IME: ") + r.trimmed());
            return;
        }
        trimmedRoles << r.trimmed();
    }
    // Both tablespaces are required, because a missing one is an empty string and fails the name
    // check.
    for (const QString &ts : {h.defaultTs, h.temporaryTs}) {
        if (!isIdentifier(ts)) {
            ShowMessage(QStringLiteral("TABLESPACE NI VELJAVNO IME: ") + ts);
            return;
        }
    }
    QString runPassword;
    bool asked = false;
    QStringList skipped;
    for (int i = h.firstUserLine; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        // Counted from 1 over the whole file, with header and blank lines, so the number matches
        // what an editor shows.
        const int lineNo = i + 1;
        QString name, password;
        bool hasPassword = false;
        splitUserLine(lines[i], name, password, hasPassword);
        // The name and password from the file go straight into the statement, so they pass the
        // same rules as typed ones.
        if (!isIdentifier(name) || password.contains(u'"')) {
            skipped << QStringLiteral("Vrstica %1: %2").arg(lineNo).arg(name);
            continue;
        }
        if (!hasPassword) {
            // One password for every line without one, asked once.
            if (!asked) {
                // Set before the dialog opens, so a cancelled dialog is not shown again for the
                // next line. runPassword then stays empty and the lines without a password are all
                // skipped; a double quote in the entry has the same effect.
                asked = true;
                TfmGesloUvoza fmGeslo(this);
                if (common::showModal(fmGeslo) == QDialog::Accepted && !fmGeslo.edGeslo->text().contains(u'"'))
                    runPassword = fmGeslo.edGeslo->text();
            }
            if (runPassword.isEmpty()) {
                skipped << QStringLiteral("Vrstica %1: %2 (brez gesla)").arg(lineNo).arg(name);
                continue;
            }
            password = runPassword;
        }
        // The name is not quoted, so Oracle stores it in upper case. A failure is reported by
        // execDDL at once, and the import goes on with the next line.
        const bool created = execDDL(QStringLiteral("CREATE USER ") + name + QStringLiteral(" IDENTIFIED BY \"") + password
                                         + QStringLiteral("\" DEFAULT TABLESPACE ") + h.defaultTs + QStringLiteral(" ")
                                         + QStringLiteral(" TEMPORARY TABLESPACE ") + h.temporaryTs + QStringLiteral(" "),
                                     QStringLiteral("USER EXISTS or CHECK RIGHTS"));
        // The roles from RULE are the same for all imported users and are granted in one
        // statement, only if the user was created by this run.
        if (created && !trimmedRoles.isEmpty())
            execDDL(QStringLiteral("GRANT ") + trimmedRoles.join(u',') + QStringLiteral(" TO ") + name,
                    QStringLiteral("MANJKA DOVOLJENE ZA DODAJANJE GRUP!"));
        btOsveziClick();
    }
    // Holds only lines rejected before any statement was run; failed statements had their own
    // message.
    if (!skipped.isEmpty())
        ShowMessage(QStringLiteral("Ti uporabniki niso uvoženi:") + kCrLf + skipped.join(kCrLf));
    ShowMessage(QStringLiteral("Users are imported"));
}

} // namespace tavo::monitor
