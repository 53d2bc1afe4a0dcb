/*
 * Two windows on Oracle object privileges. The first shows what one grantee holds on one owner's
 * objects and grants or revokes the ticked rights on the selected rows; the second only reads,
 * listing dba_tab_privs by filters. In the first, activation fills the name lists, the object type
 * decides which rights are offered, a refresh fills the grid, and the grid's first column then
 * names the objects of the GRANT or REVOKE. Both turn one query row per privilege into one grid
 * row per object, which depends on the sort order of their queries.
 */
#include "monitor/users/grants.h"

#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/shared/dialogs.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tavo::monitor {

// The first entry is the starting choice. The empty last entry lets the type be left blank, and
// cbTypeChange then offers EXECUTE as for any type but TABLE and VIEW.
const QStringList TfmAddGrante::kTypes = {
    QStringLiteral("TABLE"),        QStringLiteral("VIEW"),          QStringLiteral("PROCEDURE"),
    QStringLiteral("FUNCTION"),     QStringLiteral("PACKAGE"),       QStringLiteral("PACKAGE BODY"),
    QStringLiteral("DATABASE LINK"), QStringLiteral("TRIGGER"),      QStringLiteral("INDEX"),
    QStringLiteral("SEQUENCE"),     QString(),
};
// The order matters twice: a right's index plus one is its grid column, and cbTypeChange takes the
// first four for a view, so ALTER has to stay last.
const QStringList TfmAddGrante::kTableRights = {QStringLiteral("SELECT"), QStringLiteral("INSERT"),
                                                QStringLiteral("DELETE"), QStringLiteral("UPDATE"),
                                                QStringLiteral("ALTER")};

namespace {

// The same five names as kTableRights, as one text to search in. The refresh sets a count of 5
// beside it, so a name added here must be added there and to the count.
const QString kFive = QStringLiteral("SELECT,INSERT,DELETE,UPDATE,ALTER");

// One letter and up to 29 more characters, 30 in all. EMP_2 passes; 2EMP, A.B, a name with a blank
// and an empty text do not.
bool isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
    return re.match(name).hasMatch();
}

// A combo whose typed text is taken in upper case.
QComboBox *upperCombo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    // Text confirmed with Enter must not join the list, because known() takes a name as existing
    // when it finds it there.
    c->setInsertPolicy(QComboBox::NoInsert);
    QLineEdit *e = c->lineEdit();
    // textEdited comes only from the user's typing, not from setText, so the handler does not call
    // itself. setText moves the cursor to the end; restoring the position lets the user type in
    // the middle of a word.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &text) {
        const int pos = e->cursorPosition();
        e->setText(text.toUpper());
        e->setCursorPosition(pos);
    });
    return c;
}

QLineEdit *upperEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &text) {
        const int pos = e->cursorPosition();
        e->setText(text.toUpper());
        e->setCursorPosition(pos);
    });
    return e;
}

QPushButton *button(QWidget *parent, const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Returns the first field of each row. On an error the message is shown and the names read up to
// then are returned, so an empty or short list can also mean a failed query.
QStringList column(ora::TOracleQuery *q, const QString &sql)
{
    QStringList out;
    try {
        q->SetSQL(sql);
        q->Execute();
        for (; !q->Eof(); q->Next())
            out << q->FieldAsString(0);
        q->Close();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    return out;
}

void refill(QComboBox *c, const QStringList &items)
{
    // clear() and addItems() both change the shown text, the latter by selecting the first item of
    // a combo that was empty. The text is therefore saved, the selection taken back and the text
    // restored, even when it is not among the new items.
    const QString keep = c->currentText();
    c->clear();
    c->addItems(items);
    c->setCurrentIndex(-1);
    c->setEditText(keep);
}

} // namespace

TfmAddGrante::TfmAddGrante(MonitorContext &fmMonitor, QWidget *parent)
    : QWidget(parent), quGrante(new ora::TOracleQuery(this)), quLists(new ora::TOracleQuery(this)),
      quDDL(new ora::TOracleQuery(this)), m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("fmAddGrante"));
    setWindowTitle(QStringLiteral("ADD/REMOVE GRANTE"));
    quGrante->setObjectName(QStringLiteral("quGrante"));
    quDDL->setObjectName(QStringLiteral("quDDL"));
    // quLists and quDDL get new SQL on each use. quGrante is kept apart so that its statement and
    // its declared variables, set once here, last as long as the window.
    for (ora::TOracleQuery *q : {quGrante, quLists, quDDL})
        q->SetSession(&m_fmMonitor.osOracle);
    // The outer join keeps objects on which the grantee holds nothing: such an object gives one
    // row with an empty privilege, while one with SELECT and INSERT gives two rows. Ordering by
    // name puts the rows of one object together, as the refresh needs. The text 'NULL' in :objekt
    // switches the name filter off.
    quGrante->SetSQL(QStringList({QStringLiteral("select obj.object_name,privs.privilege  from dba_objects obj,dba_tab_privs privs"),
                                  QStringLiteral("  where obj.owner=:upor and obj.object_type=:tip    and "),
                                  QStringLiteral("     (:objekt='NULL' or obj.object_name like :objekt)"),
                                  QStringLiteral("      and privs.owner(+) =:upor  and  privs.table_name(+) = obj.object_name"),
                                  QStringLiteral("      and privs.grantee(+)=:grante "),
                                  QStringLiteral("order by object_name ")})
                         .join(u'\n'));
    for (const char *v : {"upor", "tip", "objekt", "grante"})
        quGrante->DeclareVariable(QString::fromLatin1(v), ora::otString);

    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    layout->addLayout(left);
    auto *form = new QFormLayout;
    left->addLayout(form);
    cbUser = upperCombo(this, "cbUser");
    cbType = upperCombo(this, "cbType");
    cbType->addItems(kTypes);
    edObject = upperEdit(this, "edObject");
    cbGranteUser = upperCombo(this, "cbGranteUser");
    cbGranteRole = upperCombo(this, "cbGranteRole");
    form->addRow(QStringLiteral("Lastnik:"), cbUser);
    form->addRow(QStringLiteral("Tip:"), cbType);
    form->addRow(QStringLiteral("Objekt:"), edObject);
    form->addRow(new QLabel(QStringLiteral("GRUPA/UPORABNIK, ki mi(mu) določamo pravice"), this));
    form->addRow(QStringLiteral("Uporabnik:"), cbGranteUser);
    form->addRow(QStringLiteral("Rola:"), cbGranteRole);
    cblRights = new QListWidget(this);
    cblRights->setObjectName(QStringLiteral("cblRights"));
    form->addRow(QStringLiteral("Pravice"), cblRights);
    cbWithout = new QCheckBox(QStringLiteral("Prikaži objekte brez pravic"), this);
    cbWithout->setObjectName(QStringLiteral("cbWithout"));
    cbWithout->setChecked(true);
    cbAutoRefresh = new QCheckBox(QStringLiteral("Avto.osveževanje"), this);
    cbAutoRefresh->setObjectName(QStringLiteral("cbAutoRefresh"));
    cbAutoRefresh->setChecked(true);
    form->addRow(cbWithout);
    form->addRow(cbAutoRefresh);
    btOsvezi = button(this, QStringLiteral("Osveži"), "btOsvezi");
    btDodaj = button(this, QStringLiteral("&Dodaj"), "btDodaj");
    btBrisi = button(this, QStringLiteral("&Briši"), "btBrisi");
    btZapri = button(this, QStringLiteral("&Zapri"), "btZapri");
    for (QPushButton *b : {btOsvezi, btDodaj, btBrisi, btZapri})
        left->addWidget(b);
    left->addStretch();
    sgGrante = new QTableWidget(this);
    sgGrante->setObjectName(QStringLiteral("sgGrante"));
    sgGrante->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgGrante->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sgGrante->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(sgGrante, 1);

    // A grantee is a user or a role, never both.
    connect(cbGranteUser, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        // The test ends the exchange between the two handlers. Choosing a user empties the role,
        // the role's handler then gets an empty text and does nothing; without the test it would
        // empty the user just chosen.
        if (!t.isEmpty())
            cbGranteRole->setEditText(QString());
    });
    connect(cbGranteRole, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        if (!t.isEmpty())
            cbGranteUser->setEditText(QString());
    });
    connect(cbType, &QComboBox::currentTextChanged, this, &TfmAddGrante::cbTypeChange);
    connect(btOsvezi, &QPushButton::clicked, this, &TfmAddGrante::btGrantRefreshClick);
    connect(btDodaj, &QPushButton::clicked, this, &TfmAddGrante::btDodajClick);
    connect(btBrisi, &QPushButton::clicked, this, &TfmAddGrante::btBrisiClick);
    connect(btZapri, &QPushButton::clicked, this, &QWidget::close);
    cbType->setCurrentIndex(0);
    // addItems has already selected index 0, before the signal was connected, so setting it again
    // brings no change signal. This call fills the rights list the first time.
    cbTypeChange();
}

bool TfmAddGrante::tableKind() const
{
    return cbType->currentText() == QStringLiteral("TABLE") || cbType->currentText() == QStringLiteral("VIEW");
}

// Rebuilds the rights for the type and ticks the first one, ALL or EXECUTE; earlier ticks are
// lost. Any text other than exactly TABLE or VIEW gives EXECUTE alone. Each branch yields at least
// one entry, which item(0) relies on.
void TfmAddGrante::cbTypeChange()
{
    QStringList rights;
    if (cbType->currentText() == QStringLiteral("TABLE"))
        rights = QStringList{QStringLiteral("ALL")} + kTableRights;
    else if (cbType->currentText() == QStringLiteral("VIEW"))
        rights = QStringList{QStringLiteral("ALL")} + kTableRights.mid(0, 4);
    else
        rights = {QStringLiteral("EXECUTE")};
    cblRights->clear();
    for (const QString &r : rights) {
        auto *it = new QListWidgetItem(r, cblRights);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        it->setCheckState(Qt::Unchecked);
    }
    cblRights->item(0)->setCheckState(Qt::Checked);
}

// Reads users and roles again on each activation. This has to happen before a refresh or a grant,
// since known() refuses names that are not in these lists. The owner is then set back to the base
// user, whatever was typed before.
void TfmAddGrante::FormActivate()
{
    m_fmMonitor.applyDebug(this);
    const QStringList users = column(quLists, QStringLiteral("select username from dba_users order by userName"));
    const QStringList roles = column(quLists, QStringLiteral("select role from dba_roles order by role"));
    refill(cbUser, users);
    refill(cbGranteUser, users);
    refill(cbGranteRole, roles);
    cbUser->setEditText(m_fmMonitor.currBaseUser.toUpper());
    // Setting a role also empties the grantee user through the change handler, so the current role
    // wins over a user.
    if (!m_fmMonitor.currRole.isEmpty())
        cbGranteRole->setEditText(m_fmMonitor.currRole.toUpper());
}

// The user comes first and the role is used only when the user is empty. An empty result means
// that neither is given; callers test for it before known().
QString TfmAddGrante::grantee() const
{
    const QString user = cbGranteUser->currentText().trimmed();
    return user.isEmpty() ? cbGranteRole->currentText().trimmed() : user;
}

// A name must have the form of a plain identifier and stand in at least one of the lists, compared
// with case. Both tests matter because grantRevoke puts owner and grantee unquoted into the
// statement text. A listed name such as A-B is still refused by its form.
bool TfmAddGrante::known(const QString &name, std::initializer_list<const QComboBox *> lists)
{
    if (isIdentifier(name)) {
        for (const QComboBox *c : lists)
            if (c->findText(name, Qt::MatchExactly) >= 0)
                return true;
    }
    ShowMessage(QStringLiteral("NEZNAN UPORABNIK ALI ROLA: ") + name);
    return false;
}

void TfmAddGrante::btGrantRefreshClick()
{
    const QStringList header = QStringList{cbType->currentText()}
        + (tableKind() ? kTableRights : QStringList{QStringLiteral("PRIVILEGE")});
    // The grid is emptied before the checks, so a refused refresh leaves no rows of an earlier
    // owner or grantee, and grantRevoke then finds nothing to work on. clear() drops the header
    // texts as well, so they are set afterwards.
    sgGrante->clear();
    sgGrante->setRowCount(0);
    sgGrante->setColumnCount(int(header.size()));
    sgGrante->setHorizontalHeaderLabels(header);
    const QString owner = cbUser->currentText().trimmed();
    if (owner.isEmpty()) {
        ShowMessage(QStringLiteral("YOU MUST ENTER USER!"));
        return;
    }
    if (grantee().isEmpty()) {
        ShowMessage(QStringLiteral("YOU MUST ENTER GRANTE USER OR GRANTE ROLE!"));
        return;
    }
    if (!known(owner, {cbUser}) || !known(grantee(), {cbGranteUser, cbGranteRole}))
        return;

    // What is wanted, and how many.
    QString wanted;
    // The ticked names are strung together and searched as text: SELECT and INSERT give
    // "SELECTINSERT" and a count of 2. ALL stands for the five rights of kFive and ends the loop.
    int count = 0;
    for (int i = 0; i < cblRights->count(); ++i) {
        if (cblRights->item(i)->checkState() != Qt::Checked)
            continue;
        wanted += cblRights->item(i)->text();
        ++count;
        if (cblRights->item(i)->text() == QStringLiteral("ALL")) {
            wanted = kFive;
            count = 5;
            break;
        }
    }
    // Nothing ticked means everything here. A list with a single entry is the EXECUTE list; a
    // longer one belongs to a table or view and takes the five.
    if (count == 0) {
        const bool single = cblRights->count() == 1;
        wanted = single ? QStringLiteral("EXECUTE") : kFive;
        count = single ? 1 : 5;
    }

    try {
        quGrante->SetVariable(QStringLiteral("upor"), owner);
        quGrante->SetVariable(QStringLiteral("tip"), cbType->currentText());
        // An empty field sends the text NULL, which the query reads as no filter. EMP becomes EMP%
        // and finds each name starting with EMP; a typed NULL becomes NULL% and still filters.
        quGrante->SetVariable(QStringLiteral("objekt"),
                              edObject->text().isEmpty() ? QStringLiteral("NULL") : edObject->text() + u'%');
        quGrante->SetVariable(QStringLiteral("grante"), grantee());
        quGrante->Execute();
        QString current;
        // held counts the wanted privileges of the object in hand, and row is its grid row, with
        // -1 while no object has been started.
        int held = 0;
        int row = -1;
        auto complete = [&] {
            // An object holding every wanted privilege is not shown: its row is taken again.
            if (row >= 0 && held >= count && cbWithout->isChecked()) {
                sgGrante->removeRow(row);
                --row;
            }
        };
        for (; !quGrante->Eof(); quGrante->Next()) {
            const QString name = quGrante->FieldAsString(0);
            const QString privilege = quGrante->FieldAsString(1);
            // A new name closes the object before it. complete() has to run before held is reset
            // and before the new row number is taken. With two rights wanted and both held on EMP,
            // row 0 is removed and DEPT gets row 0 in its place.
            if (row < 0 || name != current) {
                complete();
                current = name;
                held = 0;
                row = sgGrante->rowCount();
                sgGrante->insertRow(row);
                sgGrante->setItem(row, 0, new QTableWidgetItem(name));
            }
            // An empty privilege is the outer join's row for an object without grants. The object
            // stays listed with blank cells, and a privilege that is not wanted is neither counted
            // nor shown.
            if (privilege.isEmpty() || !wanted.contains(privilege))
                continue;
            ++held;
            if (tableKind()) {
                // Column 0 holds the name, hence the plus one: DELETE has index 2 and goes to
                // column 3. An unknown privilege gives -1 and is not shown.
                const int col = int(kTableRights.indexOf(privilege));
                if (col >= 0)
                    sgGrante->setItem(row, col + 1, new QTableWidgetItem(QStringLiteral("Yes")));
            } else {
                sgGrante->setItem(row, 1, new QTableWidgetItem(privilege));
            }
        }
        // No new name follows the last object, so it is closed here.
        complete();
        quGrante->Close();
        fitColumnsToContent(*sgGrante);
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
}

// Runs one statement for each selected row, with all ticked rights in it. Owner, rights and
// grantee are read from the controls at this moment; the grid supplies only the object names. Just
// the logged-on user's own objects are accepted.
void TfmAddGrante::grantRevoke(bool grant)
{
    const QString owner = cbUser->currentText().trimmed();
    // currUser is the name as typed at log-on.
    if (owner.compare(m_fmMonitor.currUser, Qt::CaseInsensitive) != 0) {
        ShowMessage(QStringLiteral("You are not the owner!"));
        return;
    }
    QStringList privs;
    for (int i = 0; i < cblRights->count(); ++i)
        if (cblRights->item(i)->checkState() == Qt::Checked)
            privs << cblRights->item(i)->text();
    // Unlike in the refresh, nothing ticked means nothing to do, and the method returns without a
    // message.
    if (sgGrante->rowCount() == 0 || privs.isEmpty())
        return;
    const QString to = grantee();
    if (to.isEmpty()) {
        ShowMessage(QStringLiteral("YOU MUST ENTER GRANTE USER OR GRANTE ROLE!"));
        return;
    }
    if (!known(owner, {cbUser}) || !known(to, {cbGranteUser, cbGranteRole}))
        return;
    QList<int> rows;
    for (const QModelIndex &i : sgGrante->selectionModel()->selectedRows())
        rows << i.row();
    // The selection does not promise row order; sorting runs the statements from top to bottom, so
    // that after a stop the rows above are the ones already tried.
    std::sort(rows.begin(), rows.end());
    for (const int r : rows) {
        QTableWidgetItem *item = sgGrante->item(r, 0);
        if (!item || item->text().isEmpty())
            continue;
        // With SELECT and INSERT ticked, owner SCOTT, object EMP and grantee CLERK this gives
        // GRANT SELECT,INSERT ON SCOTT.EMP TO CLERK, or REVOKE with FROM.
        const QString statement = (grant ? QStringLiteral("GRANT ") : QStringLiteral("REVOKE ")) + privs.join(u',')
            + QStringLiteral(" ON ") + owner + u'.' + item->text() + (grant ? QStringLiteral(" TO ") : QStringLiteral(" FROM "))
            + to;
        try {
            quDDL->SetSQL(statement);
            quDDL->Execute();
        } catch (const ora::EOracleError &) {
            // Yes goes on with the next object and No leaves the loop. Oracle commits each GRANT
            // and REVOKE by itself, so stopping does not undo the statements already run.
            if (MessageDlg(QStringLiteral("RESTRICTED RIGHTS!    CONTINUE ?"), common::mtWarning, common::mbYesNo)
                != common::mrYes)
                break;
        }
    }
    // The refresh clears the grid, and with it the rows the loop reads, so it may only follow the
    // loop. It also runs after a stop, to show what was done until then.
    if (cbAutoRefresh->isChecked())
        btGrantRefreshClick();
}

void TfmAddGrante::btDodajClick()
{
    grantRevoke(true);
}

void TfmAddGrante::btBrisiClick()
{
    grantRevoke(false);
}

// ---- overview

TfmObjectGrantee::TfmObjectGrantee(MonitorContext &fmMonitor, QWidget *parent)
    : QWidget(parent), quGrantee(new ora::TOracleQuery(this)), m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("fmObjectGrantee"));
    setWindowTitle(QStringLiteral("Pregled pravic po objektih"));
    quGrantee->setObjectName(QStringLiteral("quGrantee"));
    quGrantee->SetSession(&m_fmMonitor.osOracle);
    // Each filter is off when its variable holds the text NULL. The sort does two jobs: owner,
    // table and grantee bring the rows of one group together, and privilege as the last key puts
    // each group's rights in alphabetical order, which the comparison in flush needs.
    quGrantee->SetSQL(QStringList({QStringLiteral("select * from dba_tab_privs"),
                                   QStringLiteral("  where (:Owner like 'NULL' or owner like :Owner) and "),
                                   QStringLiteral("   (:Objectname like 'NULL' or table_name like :objectName) and"),
                                   QStringLiteral("   (:grName like 'NULL' or grantee like :grName) and"),
                                   QStringLiteral("   (:priv like 'NULL' or privilege= :Priv)"),
                                   QStringLiteral("order by owner,table_name,grantee,privilege")})
                          .join(u'\n'));
    for (const char *v : {"Owner", "Objectname", "grName", "priv"})
        quGrantee->DeclareVariable(QString::fromLatin1(v), ora::otString);

    auto *layout = new QVBoxLayout(this);
    auto *filters = new QHBoxLayout;
    layout->addLayout(filters);
    edOwner = upperEdit(this, "edOwner");
    edObject = upperEdit(this, "edObject");
    edGrantee = upperEdit(this, "edGrantee");
    cbPriv = new QComboBox(this);
    cbPriv->setObjectName(QStringLiteral("cbPriv"));
    cbPriv->addItems({QStringLiteral("ALL"), QStringLiteral("INSERT"), QStringLiteral("DELETE"), QStringLiteral("UPDATE"),
                      QStringLiteral("ALTER"), QStringLiteral("EXECUTE")});
    btOsvezi = button(this, QStringLiteral("Osveži"), "btOsvezi");
    btZapri = button(this, QStringLiteral("&Zapri"), "btZapri");
    filters->addWidget(new QLabel(QStringLiteral("Lastnik:"), this));
    filters->addWidget(edOwner);
    filters->addWidget(new QLabel(QStringLiteral("Objekt:"), this));
    filters->addWidget(edObject);
    filters->addWidget(new QLabel(QStringLiteral("Grupa:"), this));
    filters->addWidget(edGrantee);
    filters->addWidget(new QLabel(QStringLiteral("Dovoljenje:"), this));
    filters->addWidget(cbPriv);
    filters->addWidget(btOsvezi);
    filters->addWidget(btZapri);
    sgGrantee = new QTableWidget(0, 5, this);
    sgGrantee->setObjectName(QStringLiteral("sgGrantee"));
    sgGrantee->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgGrantee->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(sgGrantee, 1);
    connect(btOsvezi, &QPushButton::clicked, this, &TfmObjectGrantee::btOsveziClick);
    connect(btZapri, &QPushButton::clicked, this, &QWidget::close);
    // Set once, so an owner typed later survives another activation.
    edOwner->setText(m_fmMonitor.currBaseUser.toUpper());
}

void TfmObjectGrantee::FormActivate()
{
    m_fmMonitor.applyDebug(this);
    sgGrantee->setHorizontalHeaderLabels({QStringLiteral("GRANTEE"), QStringLiteral("OBJECT"), QStringLiteral("OWNER"),
                                          QStringLiteral("PRIVILEGE"), QStringLiteral("GRANTOR")});
}

void TfmObjectGrantee::btOsveziClick()
{
    // Same rule as in the grant window: empty means no filter, other text is a prefix. The
    // privilege is compared for equality and so gets no percent sign; its ALL also becomes NULL.
    auto filter = [](const QString &text) { return text.isEmpty() ? QStringLiteral("NULL") : text + u'%'; };
    sgGrantee->setRowCount(0);
    try {
        quGrantee->SetVariable(QStringLiteral("Owner"), filter(edOwner->text()));
        quGrantee->SetVariable(QStringLiteral("Objectname"), filter(edObject->text()));
        quGrantee->SetVariable(QStringLiteral("grName"), filter(edGrantee->text()));
        const QString priv = cbPriv->currentText();
        quGrantee->SetVariable(QStringLiteral("priv"),
                               priv.isEmpty() || priv == QStringLiteral("ALL") ? QStringLiteral("NULL") : priv);
        quGrantee->Execute();
        QString key;
        QStringList privs;
        int row = -1;
        // Writes the collected rights when a group ends; the first call finds no open row and does
        // nothing. SELECT and UPDATE give "SELECT,UPDATE". Only exactly the five in this order
        // become ALL; a sixth right, such as REFERENCES, leaves the whole list written out.
        auto flush = [&] {
            if (row < 0)
                return;
            const QString joined = privs.join(u',');
            sgGrantee->setItem(row, 3, new QTableWidgetItem(joined == QStringLiteral("ALTER,DELETE,INSERT,SELECT,UPDATE")
                                                                ? QStringLiteral("ALL")
                                                                : joined));
        };
        for (; !quGrantee->Eof(); quGrantee->Next()) {
            const QString grantee = quGrantee->FieldAsString(QStringLiteral("GRANTEE"));
            const QString object = quGrantee->FieldAsString(QStringLiteral("TABLE_NAME"));
            const QString owner = quGrantee->FieldAsString(QStringLiteral("OWNER"));
            // The line break keeps the parts apart: without it grantee AB with object C would give
            // the same key as A with BC.
            const QString k = grantee + u'\n' + object + u'\n' + owner;
            if (row < 0 || k != key) {
                // The old group must be written before privs is emptied and row moves on.
                flush();
                key = k;
                privs.clear();
                row = sgGrantee->rowCount();
                sgGrantee->insertRow(row);
                sgGrantee->setItem(row, 0, new QTableWidgetItem(grantee));
                sgGrantee->setItem(row, 1, new QTableWidgetItem(object));
                sgGrantee->setItem(row, 2, new QTableWidgetItem(owner));
                sgGrantee->setItem(row, 4, new QTableWidgetItem(quGrantee->FieldAsString(QStringLiteral("GRANTOR"))));
            }
            privs << quGrantee->FieldAsString(QStringLiteral("PRIVILEGE"));
        }
        // The last group has no successor to close it; without this call its privilege cell would
        // stay empty.
        flush();
        quGrantee->Close();
        fitColumnsToContent(*sgGrantee);
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    sgGrantee->setFocus();
}

} // namespace tavo::monitor
