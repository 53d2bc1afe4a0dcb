// Users, roles and rights, opened from the main window's menu, against the
// stand-in: new users, roles, passwords, privileges, drops, the refusals, and
// the export and import of the user list.
#include "tests/monitor/monitor_fixture.h"

#include "monitor/users/admin.h"
#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/frame/monitor.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "platform/codepage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tavo;
using namespace tavo::test;
using monitor::TfmAdmin;
using monitor::TfmMonitor;

namespace {

// Opens the main window with a scripted log-on and works on the administration form through its
// widgets, collecting the texts of the message boxes. Results are checked on separate connections,
// so they show what the server holds and not what the form believes. The server's users and roles
// outlive a test unless dropped, so TearDown removes them by name.
class AdminTest : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        // A box with an OK button is closed with it; any other is taken as a question and gets the
        // button in answer. The text is noted before the click, so texts keeps the order in which
        // the boxes came up.
        m_old = common::setMessageResponder([this](common::TMessageForm &f) {
            texts << f.message()->text();
            if (QPushButton *ok = f.button(common::mbOK))
                ok->click();
            else if (QPushButton *b = f.button(answer))
                b->click();
        });
    }
    void TearDown() override
    {
        // The window goes first, while its messages are still answered and before its users are
        // dropped.
        fm.reset();
        common::setMessageResponder(m_old);
        if (db.ok()) {
            Pg pg(db.superConninfo());
            // The prefixes that name() is called with for users and roles to be removed. A test
            // that creates one under another letter has to add it here, or it stays in the
            // cluster.
            for (const char *p : {"A", "B", "C", "D", "E", "R", "Q"}) {
                const std::string role = name(QString::fromLatin1(p)).toLower().toStdString();
                // PostgreSQL refuses to drop a role that still owns objects or holds privileges,
                // hence DROP OWNED first. The existence check lets the same list serve tests that
                // created just some of them.
                pg.tryQuery("DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = '" + role
                            + "') THEN DROP OWNED BY " + role + " CASCADE; DROP ROLE " + role + "; END IF; END $$");
            }
        }
        MonitorTest::TearDown();
    }
    // Users and roles are cluster-wide: named after the test's database.
    QString name(const QString &prefix) const { return prefix + db.databaseName().toUpper(); }
    void start(const Logon &logon, bool impExp = false)
    {
        // Queued before the window is shown, as the log-on dialog comes up with it and takes its
        // answer from the queue.
        script.queue << logon;
        fm = std::make_unique<TfmMonitor>(TAVO_MON_FILE);
        fm->show();
        // The log-on runs from the event loop, so the test waits until the dialog has been shown
        // before it looks at the session.
        ASSERT_TRUE(QTest::qWaitFor([&] { return script.shown > 0; }));
        ASSERT_TRUE(fm->ctx.osOracle.Connected());
        (impExp ? fm->mnUvozIzvoz : fm->mnUporabniki)->trigger();
        // The form belongs to the window's MDI area; ad is just a pointer to it and is valid as
        // long as fm is.
        ad = qobject_cast<TfmAdmin *>(fm->mdiArea->activeSubWindow()->widget());
        ASSERT_NE(ad, nullptr);
        // Messages that came up while opening are dropped, so that a test compares those of its
        // own actions.
        texts.clear();
    }
    QString value(const QString &sql) const
    {
        // A new superuser connection for each call: it sees what the form has committed, and not
        // the state of the form's own session.
        Pg pg(db.superConninfo());
        return QString::fromStdString(pg.value(sql.toStdString()));
    }
    QString roles(const QString &user) const
    {
        // Sorted and joined by commas, so that two roles compare as one fixed string; empty when
        // the user holds none.
        return value("SELECT string_agg(granted_role, ',' ORDER BY granted_role) FROM sys.dba_role_privs WHERE grantee = '"
                     + user + "'");
    }
    bool canLogOn(const QString &user, const QString &password, QString *error = nullptr) const
    {
        // A session of its own, closed when it goes out of scope. A refusal is returned as false,
        // with the server's message in error if the caller wants it.
        ora::TOracleSession s;
        try {
            s.LogOn(user, password, db.alias());
            return true;
        } catch (const ora::EOracleError &e) {
            if (error)
                *error = e.Message();
            return false;
        }
    }
    void select(const QString &user)
    {
        // The list is read again first, so a user created outside the form is found; Locate then
        // makes that user's row the current one, which the pages act on.
        ad->btOsveziClick();
        ASSERT_TRUE(ad->quUpor->Locate(QStringLiteral("USERNAME"), user)) << user.toStdString();
    }
    void check(QListWidget *list, const QString &item, bool on)
    {
        const auto found = list->findItems(item, Qt::MatchExactly);
        // Exactly one match is needed before the item is used, so a missing or doubled entry stops
        // here with its name.
        ASSERT_EQ(found.size(), 1) << item.toStdString();
        found.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    int row(QListWidget *list, const QString &item) const
    {
        const auto found = list->findItems(item, Qt::MatchExactly);
        return found.isEmpty() ? -1 : list->row(found.first());
    }
    void newUser(const QString &user, const QString &pw1, const QString &pw2, const QStringList &grant)
    {
        ad->pcGlavni->setCurrentWidget(ad->tsNovi);
        ad->edIme->setText(user);
        // Setting the text from code does not emit editingFinished, which leaving the field would
        // do, so it is emitted by hand.
        emit ad->edIme->editingFinished();
        ad->edGeslo1->setText(pw1);
        ad->edGeslo2->setText(pw2);
        ad->cbNewDefTS->setCurrentText(QStringLiteral("USERS"));
        ad->cbNewTempTS->setCurrentText(QStringLiteral("TEMP"));
        for (const QString &r : grant)
            check(ad->cbGrupa, r, true);
        // Enabled by hand so that the click reaches the form's own checks in the cases with bad
        // input too.
        ad->btNoviShrani->setEnabled(true);
        ad->btNoviShrani->click();
    }
    QString writeFile(const QString &fileName, const QString &text)
    {
        const QString path = dir.filePath(fileName);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Written in the ANSI code page and without text mode, so the CR LF and LF in the text
        // reach the import unchanged.
        f.write(platform::toAnsi(text));
        return path;
    }

    LogonScript script;
    std::unique_ptr<TfmMonitor> fm;
    TfmAdmin *ad = nullptr;
    QStringList texts;
    // Button for boxes that have no OK; Yes confirms the form's questions.
    common::TMsgDlgBtn answer = common::mbYes;
    QTemporaryDir dir;

private:
    common::MessageResponder m_old;
};

TEST_F(AdminTest, NewUserWithRolesAndTablespacesLogsOn)
{
    const QString role = name(QStringLiteral("R"));
    // Created before the form is opened, so that it is already in the list of roles to grant.
    super(("SELECT sys.ora_ddl('CREATE ROLE " + role + "')").toStdString());
    start(as(QStringLiteral("SYSTEM")));
    EXPECT_EQ(ad->laAkcija->text(), QStringLiteral("UPORABNIKOVE ROLE"));
    EXPECT_EQ(ad->pcGlavni->currentWidget(), ad->tsRole);
    const QString user = name(QStringLiteral("A"));

    // The two passwords differ: the form reports it, and pg_roles shows that no statement reached
    // the server.
    newUser(user, QStringLiteral("geslo1"), QStringLiteral("geslo2"), {});
    EXPECT_EQ(texts, QStringList({QStringLiteral("GESLO NI OK")}));
    EXPECT_EQ(value("SELECT count(*) FROM pg_roles WHERE rolname = '" + user.toLower() + "'"), QStringLiteral("0"));

    texts.clear();
    newUser(user, QStringLiteral("geslo1"), QStringLiteral("geslo1"), {QStringLiteral("CONNECT"), role});
    EXPECT_TRUE(texts.isEmpty()) << texts.join(u'\n').toStdString();
    // The list has been read again and stands on the new user.
    EXPECT_EQ(ad->quUpor->FieldByName(QStringLiteral("USERNAME")).AsString(), user);
    EXPECT_EQ(roles(user), QStringList({QStringLiteral("CONNECT"), role}).join(u','));
    EXPECT_EQ(value("SELECT default_tablespace || ' ' || temporary_tablespace FROM sys.dba_users WHERE username = '"
                    + user + "'"),
              QStringLiteral("USERS TEMP"));
    EXPECT_TRUE(ad->edIme->text().isEmpty());
    EXPECT_TRUE(canLogOn(user, QStringLiteral("geslo1")));

    // The same name again: the server's refusal with the password masked.
    texts.clear();
    // The password must not show in the message, though the refused statement is quoted there. The
    // start, the end and the server's code are checked separately, as the text between them is the
    // server's.
    newUser(user, QStringLiteral("geslo9"), QStringLiteral("geslo9"), {});
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("SQL ERROR:CREATE USER ") + user + QStringLiteral(" IDENTIFIED BY ********")))
        << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains(QStringLiteral("geslo9")));
    EXPECT_TRUE(texts[0].endsWith(QStringLiteral("\n\nHINT: USER EXISTS or CHECK RIGHTS")));
    EXPECT_TRUE(texts[0].contains(QStringLiteral("ORA-01920")));

    // A tablespace gone since the lists were filled.
    super("SELECT sys.ora_ddl($$CREATE TABLESPACE TS_GONE DATAFILE 'gone.dbf' SIZE 64K$$)");
    // Activation fills the lists while TS_GONE exists. It is dropped right after, so the box still
    // offers a name which the server no longer knows.
    ad->FormActivate();
    super("SELECT sys.ora_ddl('DROP TABLESPACE TS_GONE')");
    texts.clear();
    ad->pcGlavni->setCurrentWidget(ad->tsNovi);
    ad->edIme->setText(name(QStringLiteral("B")));
    ad->edGeslo1->setText(QStringLiteral("x1"));
    ad->edGeslo2->setText(QStringLiteral("x1"));
    ad->cbNewDefTS->setCurrentText(QStringLiteral("TS_GONE"));
    ad->btNoviShrani->click();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("ORA-00959: tablespace 'TS_GONE' does not exist")));
}

TEST_F(AdminTest, RolesPasswordAndTablespacesOfAUser)
{
    const QString user = name(QStringLiteral("A"));
    const QString role = name(QStringLiteral("R"));
    super(("SELECT sys.ora_ddl('CREATE ROLE " + role + "')").toStdString());
    super(("SELECT sys.ora_ddl('CREATE USER " + user + " IDENTIFIED BY OLDPW1')").toStdString());
    super(("SELECT sys.ora_ddl('GRANT CONNECT, " + role + " TO " + user + "')").toStdString());
    start(as(QStringLiteral("SYSTEM")));
    // With this switch on, the form shows its statements as messages, so texts tells exactly what
    // was run.
    fm->mnDebug->trigger();
    select(user);
    EXPECT_EQ(ad->edRoleUpor->text(), user);
    EXPECT_EQ(ad->cbAddRole->item(row(ad->cbAddRole, role))->checkState(), Qt::Checked);

    // Nothing changed: no statement.
    texts.clear();
    ad->btRoleShrani->click();
    EXPECT_TRUE(texts.isEmpty()) << texts.join(u'\n').toStdString();

    // One role added and one taken away. The difference is written as one GRANT followed by one
    // REVOKE; CONNECT, held before and after, appears in neither.
    check(ad->cbAddRole, QStringLiteral("RESOURCE"), true);
    check(ad->cbAddRole, role, false);
    EXPECT_TRUE(ad->btRoleShrani->isEnabled());
    ad->btRoleShrani->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("GRANT RESOURCE TO ") + user, QStringLiteral("REVOKE ") + role
                                                                                 + QStringLiteral(" FROM ") + user}));
    EXPECT_EQ(roles(user), QStringLiteral("CONNECT,RESOURCE"));

    // The password: the debug switch shows the statement masked.
    texts.clear();
    ad->pcGlavni->setCurrentWidget(ad->tsGeslo);
    EXPECT_EQ(ad->laAkcija->text(), QStringLiteral("CHANGE PASSWORD"));
    EXPECT_EQ(ad->edGesloUpor->text(), user);
    // Typed key by key, as a user would, so the field's edit signals are emitted too.
    QTest::keyClicks(ad->edGesloNovo, QStringLiteral("newpw1"));
    QTest::keyClicks(ad->edGesloPotrdi, QStringLiteral("other"));
    ad->btGesloShrani->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("WRONG PASSWORD")}));
    texts.clear();
    // After the mismatch the new password is still in its field; clearing the confirmation alone
    // is enough for the second try.
    ad->edGesloPotrdi->clear();
    QTest::keyClicks(ad->edGesloPotrdi, QStringLiteral("newpw1"));
    ad->btGesloShrani->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("ALTER USER ") + user + QStringLiteral(" IDENTIFIED BY ********")}));
    EXPECT_TRUE(canLogOn(user, QStringLiteral("newpw1")));
    QString error;
    EXPECT_FALSE(canLogOn(user, QStringLiteral("oldpw1"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-01017"))) << error.toStdString();

    // Tablespaces.
    texts.clear();
    ad->pcGlavni->setCurrentWidget(ad->tsPrivTS);
    ad->cbDefTS->setCurrentText(QStringLiteral("DARV_PR"));
    ad->cbTempTS->setCurrentText(QStringLiteral("DARV_TEMP"));
    // Choosing an entry from code does not emit activated, which Qt sends for a user's choice, so
    // it is sent here.
    emit ad->cbTempTS->activated(ad->cbTempTS->currentIndex());
    ad->btTSShrani->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("ALTER USER ") + user
                                  + QStringLiteral(" DEFAULT TABLESPACE DARV_PR TEMPORARY TABLESPACE DARV_TEMP")}));
    EXPECT_EQ(value("SELECT default_tablespace || ' ' || temporary_tablespace FROM sys.dba_users WHERE username = '"
                    + user + "'"),
              QStringLiteral("DARV_PR DARV_TEMP"));

    // Protected users.
    texts.clear();
    // The switch is turned off again, so that the texts below hold the refusals and no statements.
    fm->mnDebug->trigger();
    select(QStringLiteral("SYSTEM"));
    ad->pcGlavni->setCurrentWidget(ad->tsRole);
    // Granting a role to SYSTEM is refused on the role page and changing its tablespaces on the
    // other. The two pages word the refusal differently, so both texts are compared in full.
    check(ad->cbAddRole, role, true);
    ad->btRoleShrani->click();
    ad->pcGlavni->setCurrentWidget(ad->tsPrivTS);
    emit ad->cbDefTS->activated(ad->cbDefTS->currentIndex());
    ad->btTSShrani->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("AKCIJA NA SYSTEM NI DOVOLJENA!"),
                                  QStringLiteral("AKCIJA NA UPORABNIKU SYSTEM NI DOVOLJENA!")}));
}

TEST_F(AdminTest, SystemPrivileges)
{
    const QString user = name(QStringLiteral("A"));
    super(("SELECT sys.ora_ddl('CREATE USER " + user + " IDENTIFIED BY PW1')").toStdString());
    super(("SELECT sys.ora_ddl('GRANT CREATE SESSION TO " + user + "')").toStdString());
    start(as(QStringLiteral("SYSTEM")));
    select(user);
    ad->pcGlavni->setCurrentWidget(ad->tsSisPriv);
    // The privileges and the letters beside them are two lists that share their row numbers: the
    // row found in one is used in the other.
    const int session = row(ad->cbSysPrivs, QStringLiteral("CREATE SESSION"));
    const int table = row(ad->cbSysPrivs, QStringLiteral("CREATE TABLE"));
    const int view = row(ad->cbSysPrivs, QStringLiteral("CREATE VIEW"));
    ASSERT_GE(session, 0);
    ASSERT_GE(table, 0);
    // The letters seen here are Y for a privilege the user holds, W for one to be granted on
    // saving, and D for one to be revoked.
    EXPECT_EQ(ad->cbUserSysPrivs->item(session)->text(), QStringLiteral("Y"));
    EXPECT_EQ(ad->cbSysPrivs->item(session)->checkState(), Qt::Checked);

    // A privilege clicked twice is left out; one clicked once is granted.
    ad->cbSysPrivsClick(view);
    // The second click takes back the first, so CREATE VIEW must not show up in the statement
    // below.
    ad->cbSysPrivsClick(view);
    ad->cbSysPrivsClick(table);
    EXPECT_EQ(ad->cbUserSysPrivs->item(table)->text(), QStringLiteral("W"));
    fm->mnDebug->trigger();
    texts.clear();
    ad->btPrivShrani->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("GRANT CREATE TABLE TO ") + user}));
    fm->mnDebug->trigger();

    // "Vse": every session privilege but the five left out.
    ad->btVseClick();
    // A privilege already held turns to D, so saving now would revoke it.
    EXPECT_EQ(ad->cbUserSysPrivs->item(session)->text(), QStringLiteral("D"));
    // Another click puts it back. The same is done for CREATE TABLE, which the save above granted;
    // without these two clicks both would be missing from the expected list.
    ad->cbSysPrivsClick(session); // keep CREATE SESSION
    ad->cbSysPrivsClick(table);   // and CREATE TABLE
    texts.clear();
    ad->btPrivShrani->click();
    EXPECT_TRUE(texts.isEmpty()) << texts.join(u'\n').toStdString();
    // What the list shows as held after saving is compared, in its order, with the names not in
    // kLeftOut. The count in the dictionary then confirms that the server agrees with the list.
    QStringList held;
    for (int i = 0; i < ad->cbSysPrivs->count(); ++i)
        if (ad->cbSysPrivs->item(i)->checkState() == Qt::Checked)
            held << ad->cbSysPrivs->item(i)->text();
    QStringList expected;
    for (int i = 0; i < ad->cbSysPrivs->count(); ++i)
        if (!TfmAdmin::kLeftOut.contains(ad->cbSysPrivs->item(i)->text()))
            expected << ad->cbSysPrivs->item(i)->text();
    EXPECT_EQ(held, expected);
    EXPECT_EQ(value("SELECT count(*) FROM sys.dba_sys_privs WHERE grantee = '" + user + "'").toInt(), expected.size());

    // SYS while logged on as SYSTEM: refused.
    select(QStringLiteral("SYS"));
    texts.clear();
    ad->cbSysPrivsClick(table);
    ad->btPrivShrani->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("AKCIJA NA UPORABIKU SYS NI DOVOLJENA !")}));
}

TEST_F(AdminTest, TheLogOnNameAsTypedMayChangeItsOwnPrivileges)
{
    // "sys" typed at log-on is SYS.
    start(Logon{QStringLiteral("sys"), StandinDatabase::password(QStringLiteral("SYS")), db.alias()});
    // The name is kept as typed, in lower case, so the comparison with SYS in the list has to
    // ignore case for the change below to be allowed.
    EXPECT_EQ(fm->ctx.logUser, QStringLiteral("sys"));
    select(QStringLiteral("SYS"));
    ad->pcGlavni->setCurrentWidget(ad->tsSisPriv);
    const int audit = row(ad->cbSysPrivs, QStringLiteral("CREATE TABLE"));
    ASSERT_GE(audit, 0);
    // Whether SYS holds the privilege depends on the server, so the expected statement is a REVOKE
    // if it does and a GRANT if not.
    const bool held = ad->cbUserSysPrivs->item(audit)->text() == QStringLiteral("Y");
    ad->cbSysPrivsClick(audit);
    fm->mnDebug->trigger();
    ad->btPrivShrani->click();
    EXPECT_EQ(texts, QStringList({(held ? QStringLiteral("REVOKE CREATE TABLE FROM SYS") : QStringLiteral("GRANT CREATE TABLE TO SYS"))}));
    // Put it back.
    fm->mnDebug->trigger();
    // SYS is not among the roles that TearDown drops, so the test undoes its own change with a
    // second click and save.
    ad->cbSysPrivsClick(audit);
    ad->btPrivShrani->click();
}

TEST_F(AdminTest, DropsOfUsersAndRoles)
{
    const QString user = name(QStringLiteral("A"));
    super(("SELECT sys.ora_ddl('CREATE USER " + user + " IDENTIFIED BY PW1')").toStdString());
    // The table gives the user an object. It makes the plain drop fail, and it is the one record
    // expected in the list of objects.
    super(("CREATE TABLE " + user + ".t (a integer)").toStdString());
    super(("ALTER TABLE " + user + ".t OWNER TO " + user).toStdString());
    start(as(QStringLiteral("SYSTEM")));
    select(user);
    ad->pcGlavni->setCurrentWidget(ad->tsBrisanje);
    EXPECT_EQ(ad->edBrisiUpor->text(), user);
    // While the drop is asked, the user's objects show.
    bool objectsShown = false;
    // Replaces the fixture's responder for the rest of the test and answers Yes to each question.
    // It also looks at the form while the box is open, the one moment when the objects are shown.
    // TearDown puts the former responder back.
    common::setMessageResponder([&](common::TMessageForm &f) {
        texts << f.message()->text();
        objectsShown = objectsShown || (ad->dbgObjekti->isVisible() && ad->quObjekti->RecordCount() == 1);
        if (QPushButton *ok = f.button(common::mbOK))
            ok->click();
        else
            f.button(common::mbYes)->click();
    });
    ad->btBrisiUpor->click();
    EXPECT_TRUE(objectsShown);
    EXPECT_FALSE(ad->dbgObjekti->isVisible());
    // The question and then the server's refusal: without CASCADE a user who owns objects is not
    // dropped.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("DROP USER ") + user);
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("SQL ERROR:DROP USER ") + user + QStringLiteral("\n\nORA-01922")))
        << texts[1].toStdString();
    EXPECT_TRUE(texts[1].endsWith(QStringLiteral("HINT:   NAPAKA PRI BRISANJU UPORABNIKA")));

    texts.clear();
    ad->cbDelUserCascade->setChecked(true);
    ad->btBrisiUpor->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("DROP USER ") + user + QStringLiteral(" CASCADE")}));
    EXPECT_EQ(value("SELECT count(*) FROM sys.dba_users WHERE username = '" + user + "'"), QStringLiteral("0"));
    // The list was read again after the drop and no longer has the user.
    EXPECT_FALSE(ad->quUpor->Locate(QStringLiteral("USERNAME"), user));

    texts.clear();
    select(QStringLiteral("SYSTEM"));
    ad->btBrisiUpor->click();
    // One text means that the refusal came in place of the question.
    EXPECT_EQ(texts, QStringList({QStringLiteral("AKCIJA NA UPORABNIKUSYSTEM NI DOVOLJENA!")}));

    // Roles.
    const QString role = name(QStringLiteral("R"));
    texts.clear();
    ad->pcGlavni->setCurrentWidget(ad->tsSistRole);
    QTest::keyClicks(ad->edNewRole, role);
    ad->btNewRoleShrani->click();
    EXPECT_TRUE(texts.isEmpty()) << texts.join(u'\n').toStdString();
    EXPECT_EQ(value("SELECT count(*) FROM sys.dba_roles WHERE role = '" + role + "'"), QStringLiteral("1"));
    // The new role is offered on the page for new users without opening the form again.
    EXPECT_GE(row(ad->cbGrupa, role), 0);
    ASSERT_TRUE(ad->quRoles->Locate(QStringLiteral("ROLE"), role));
    ad->btRoleBrisi->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("DROP ROLE :") + role}));
    EXPECT_EQ(value("SELECT count(*) FROM sys.dba_roles WHERE role = '" + role + "'"), QStringLiteral("0"));
    texts.clear();
    ASSERT_TRUE(ad->quRoles->Locate(QStringLiteral("ROLE"), QStringLiteral("CONNECT")));
    ad->btRoleBrisi->click();
    // A system role is refused before the question is asked.
    EXPECT_EQ(texts, QStringList({QStringLiteral("CANNOT DROP SYSTEM ROLE!")}));
}

// A password is one quoted word of the statement whatever it holds: the user logs on with
// it and no longer with the one before.
TEST_F(AdminTest, PasswordsChangedOnTheGesloPageAreTakenWhole)
{
    const QString user = name(QStringLiteral("A"));
    super(("SELECT sys.ora_ddl('CREATE USER " + user + " IDENTIFIED BY OLDPW1')").toStdString());
    super(("SELECT sys.ora_ddl('GRANT CONNECT TO " + user + "')").toStdString());
    start(as(QStringLiteral("SYSTEM")));
    QString before = QStringLiteral("OLDPW1");
    // A leading digit, a space, an apostrophe, and a text that reads like a further clause of
    // ALTER USER: none of them would pass as a plain unquoted word.
    for (const QString &password : {QStringLiteral("1abc"), QStringLiteral("pa ss"), QStringLiteral("o'neil"),
                                    QStringLiteral("x ACCOUNT LOCK")}) {
        SCOPED_TRACE(password.toStdString());
        // The user is chosen again in each round, so the page starts from a freshly read list.
        select(user);
        ad->pcGlavni->setCurrentWidget(ad->tsGeslo);
        ASSERT_EQ(ad->edGesloUpor->text(), user);
        texts.clear();
        QTest::keyClicks(ad->edGesloNovo, password);
        QTest::keyClicks(ad->edGesloPotrdi, password);
        ad->btGesloShrani->click();
        EXPECT_TRUE(texts.isEmpty()) << texts.join(u'\n').toStdString();
        // The fields are emptied after a change. keyClicks adds to what is there, so a leftover
        // would end up in the next password.
        EXPECT_EQ(ad->edGesloNovo->text(), QString());
        QString error;
        EXPECT_TRUE(canLogOn(user, password, &error)) << error.toStdString();
        // The password of the round before must be refused, which proves that the change took
        // place and not just that the new one is accepted.
        EXPECT_FALSE(canLogOn(user, before, &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-01017"))) << error.toStdString();
        before = password;
    }
    // The last one locked nothing and set no password "x".
    EXPECT_FALSE(canLogOn(user, QStringLiteral("x")));
}

TEST_F(AdminTest, TypedNamesAndPasswordsAreChecked)
{
    start(as(QStringLiteral("SYSTEM")));
    // With statements shown as messages, exactly one text in each case proves that the input was
    // refused before anything was sent.
    fm->mnDebug->trigger();
    const struct {
        QString name, password, message;
    } cases[] = {
        {QStringLiteral("A B"), QStringLiteral("x"), QStringLiteral("UPORABNIK NI VELJAVNO IME: A B")},
        {QStringLiteral("X;DROP"), QStringLiteral("x"), QStringLiteral("UPORABNIK NI VELJAVNO IME: X;DROP")},
        {QStringLiteral("\"Q\""), QStringLiteral("x"), QStringLiteral("UPORABNIK NI VELJAVNO IME: \"Q\"")},
        {name(QStringLiteral("Q")), QStringLiteral("a\"b"), QStringLiteral("GESLO NE SME VSEBOVATI ZNAKA \"")},
    };
    // The first three names hold a space, a semicolon and quotation marks. The fourth name is
    // acceptable, but its password holds the double quote that encloses a password in the
    // statement, and so it is refused.
    for (const auto &c : cases) {
        texts.clear();
        newUser(c.name, c.password, c.password, {});
        EXPECT_EQ(texts, QStringList({c.message})) << c.name.toStdString();
    }
    texts.clear();
    ad->pcGlavni->setCurrentWidget(ad->tsSistRole);
    QTest::keyClicks(ad->edNewRole, QStringLiteral("R;X"));
    ad->btNewRoleShrani->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("ROLA NI VELJAVNO IME: R;X")}));
}

TEST_F(AdminTest, ImportAndExportOfTheUserList)
{
    const QString a = name(QStringLiteral("A")), b = name(QStringLiteral("B")), c = name(QStringLiteral("C")),
                  d = name(QStringLiteral("D")), e = name(QStringLiteral("E"));
    // B exists before the import, so its line has to fail while the lines after it still run.
    super(("SELECT sys.ora_ddl('CREATE USER " + b + " IDENTIFIED BY PW1')").toStdString());
    start(as(QStringLiteral("SYSTEM")), true);
    EXPECT_TRUE(ad->paImpExp->isVisible());
    // Started without a file name, the form says so and does nothing else.
    ad->btStart->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("File name is empty !")}));

    // No header keys: CONNECT, ZDR, DARV_PR, DARV_TEMP. "NAME/PW/extra" takes NAME and PW; an
    // existing user is reported and the next lines still run; a bad line is reported and skipped;
    // a line without a password takes the run's password, asked once.
    int asked = 0;
    const common::ModalResponder old = common::setModalResponder([&](QDialog &dlg) {
        ++asked;
        auto &g = dynamic_cast<monitor::TfmGesloUvoza &>(dlg);
        g.edGeslo->setText(QStringLiteral("runpw1"));
        g.btOK->click();
    });
    const QString file = writeFile(QStringLiteral("uvoz.txt"),
                                   QStringLiteral("Uvoz uporabnikov\r\nOTHER : x\r\nUPORABNIKI\r\n") + a
                                       + QStringLiteral("/pwa1/extra\r\n\r\n") + b + QStringLiteral("/pwb1\r\nX;DROP/pw\n")
                                       + c + QStringLiteral("/pwc1\n") + d + QStringLiteral("\n") + e + QStringLiteral("/\n"));
    texts.clear();
    ad->edDatoteka->setText(file);
    ad->btStart->click();
    common::setModalResponder(old);
    EXPECT_EQ(asked, 1);
    // The server's refusal of B comes during the run. The skipped lines are listed together at the
    // end, before the closing message.
    ASSERT_EQ(texts.size(), 3) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("SQL ERROR:CREATE USER ") + b + QStringLiteral(" IDENTIFIED BY ******** "
                                                                                                  "DEFAULT TABLESPACE DARV_PR  TEMPORARY TABLESPACE DARV_TEMP ")))
        << texts[0].toStdString();
    EXPECT_EQ(texts[1], QStringLiteral("Ti uporabniki niso uvoženi:\nVrstica 7: X;DROP"));
    EXPECT_EQ(texts[2], QStringLiteral("Users are imported"));
    for (const QString &u : {a, c, d, e}) {
        EXPECT_EQ(roles(u), QStringLiteral("CONNECT,ZDR")) << u.toStdString();
        EXPECT_EQ(value("SELECT default_tablespace || ' ' || temporary_tablespace FROM sys.dba_users WHERE username = '"
                        + u + "'"),
                  QStringLiteral("DARV_PR DARV_TEMP"));
    }
    // B's line failed at CREATE USER, and the roles of the import were not granted to the user who
    // was already there.
    EXPECT_EQ(roles(b), QString());
    EXPECT_TRUE(canLogOn(a, QStringLiteral("pwa1")));
    // D's line had no password, so the one typed for the run applies.
    EXPECT_TRUE(canLogOn(d, QStringLiteral("runpw1")));

    // A bad RULE stops the import before any user; a file without UPORABNIKI creates nobody.
    texts.clear();
    ad->edDatoteka->setText(writeFile(QStringLiteral("bad.txt"), QStringLiteral("RULE : CONNECT;DROP\nUPORABNIKI\nZZ")
                                                                     + name(QStringLiteral("Q")) + QStringLiteral("/pw\n")));
    ad->btStart->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("RULE: CONNECT;DROP NI VELJAVNO IME: CONNECT;DROP")}));
    texts.clear();
    ad->edDatoteka->setText(writeFile(QStringLiteral("nohead.txt"), name(QStringLiteral("Q")) + QStringLiteral("/pw\n")));
    ad->btStart->click();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("UPORABNIKI")));
    // Without the heading the line is not taken as a user, although it has the form of one.
    EXPECT_EQ(value("SELECT count(*) FROM pg_roles WHERE rolname = '" + name(QStringLiteral("Q")).toLower() + "'"),
              QStringLiteral("0"));

    // Export under a filter: exactly the listed names, CR LF.
    ad->edSQLGrupa->setText(QStringLiteral("ZDR"));
    // The filter takes effect when the list is read again: users with the role ZDR remain, so A is
    // in it and B is not.
    ad->btOsvezi->click();
    QStringList listed;
    // The expected names are collected from the list itself, in its order, since the server may
    // have other users with this role.
    for (ad->quUpor->First(); !ad->quUpor->Eof(); ad->quUpor->Next())
        listed << ad->quUpor->FieldByName(QStringLiteral("USERNAME")).AsString();
    ASSERT_TRUE(listed.contains(a));
    EXPECT_FALSE(listed.contains(b));
    const QString out = dir.filePath(QStringLiteral("izvoz.txt"));
    ad->edDatoteka->setText(out);
    ad->rbIzvoz->setChecked(true);
    texts.clear();
    ad->btStart->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("Users are exported into file : ") + out + QStringLiteral(" !")}));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The last name is followed by a line end as well.
    EXPECT_EQ(platform::fromAnsi(f.readAll()), listed.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    // A write that fails is reported, never as an export: a full device, a
    // folder where the file should be. The form stays for another name.
    const QString folder = dir.filePath(QStringLiteral("folder.txt"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // The device opens but has no room for the data, so the error comes with the write or the
    // flush; the folder already fails to open. The form has to check both steps to give the same
    // message.
    for (const QString &target : {QStringLiteral("/dev/full"), folder}) {
        texts.clear();
        ad->edDatoteka->setText(target);
        ad->btStart->click();
        EXPECT_EQ(texts, QStringList{QStringLiteral("Unable to write to ") + target});
        EXPECT_TRUE(ad->isVisible());
    }
    // The failed export has neither removed nor replaced the folder.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// The parsing and masking methods are static, so they are tested without the fixture, a form or a
// database.
TEST(AdminFileRules, HeaderAndUserLines)
{
    // Spaces around a key and its value are dropped, and a later "rule : X" does not replace
    // "A,B". The entry "UPORABNIKI " with its trailing space, at index 3, does not start the list;
    // the exact one at index 4 does, so the first user is at index 5, counted from 0. The
    // temporary tablespace is not given and keeps its default.
    const TfmAdmin::ImportHeader h = TfmAdmin::readHeader(
        {QStringLiteral(" RULE : A,B "), QStringLiteral("DEFAULT TS:TS1"), QStringLiteral("rule : X"),
         QStringLiteral("UPORABNIKI "), QStringLiteral("UPORABNIKI"), QStringLiteral("U/P")});
    EXPECT_TRUE(h.found);
    EXPECT_EQ(h.firstUserLine, 5);
    EXPECT_EQ(h.rule, QStringLiteral("A,B"));
    EXPECT_EQ(h.defaultTs, QStringLiteral("TS1"));
    EXPECT_EQ(h.temporaryTs, QStringLiteral("DARV_TEMP"));

    const struct {
        QString line, name, password;
        // Tells whether the line brings a password of its own. "NAME/" counts as having none, just
        // like "NAME", so both take the password asked for the run.
        bool has;
    } cases[] = {
        {QStringLiteral("NAME/PW/extra"), QStringLiteral("NAME"), QStringLiteral("PW"), true},
        {QStringLiteral(" NAME / PW "), QStringLiteral("NAME"), QStringLiteral("PW"), true},
        {QStringLiteral("NAME"), QStringLiteral("NAME"), QString(), false},
        {QStringLiteral("NAME/"), QStringLiteral("NAME"), QString(), false},
    };
    for (const auto &c : cases) {
        QString n, p;
        bool has = false;
        TfmAdmin::splitUserLine(c.line, n, p, has);
        EXPECT_EQ(n, c.name) << c.line.toStdString();
        EXPECT_EQ(p, c.password) << c.line.toStdString();
        EXPECT_EQ(has, c.has) << c.line.toStdString();
    }
    // A quoted password is masked as a whole, including the space inside it, and the clause after
    // it stays. The mask has eight asterisks whatever the length.
    EXPECT_EQ(TfmAdmin::maskPassword(QStringLiteral("CREATE USER X IDENTIFIED BY \"se cret\" DEFAULT TABLESPACE U")),
              QStringLiteral("CREATE USER X IDENTIFIED BY ******** DEFAULT TABLESPACE U"));
    // The keywords are found in lower case too, and an unquoted password may end the statement.
    EXPECT_EQ(TfmAdmin::maskPassword(QStringLiteral("alter user x identified by pw")),
              QStringLiteral("alter user x identified by ********"));
}

} // namespace
