// The multi-installation form against the stand-in: installations made for
// real, the form opened through the main window's command, its pages driven
// through their own controls.
#include "oracle/dataset/oraclenavigator.h"
#include "tests/workbench/run_fixture.h"
#include "utilities/frame/commands.h"
#include "utilities/installations/moreinstall.h"
#include "workbench/scripts/execscr.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace tavo::test {
namespace {

using utilities::TfmMoreUsers;
using N = ora::TOracleNavigator;

// Fixture for tests that drive the form against real database users. It keeps a list of the names
// a test may create, so that TearDown can drop them, and answers the form's password prompt from
// its own fields. openForm leads in through the main window. asSystem, roles and logsOn look at
// the result through sessions of their own, so a test checks what reached the database and not
// what the form believes.
class MoreInstallTest : public RunTest
{
protected:
    // The base set-up comes first because the database and the program folder used below are not
    // made here. A derived fixture must call this before adding rows, since it empties both
    // register tables.
    void SetUp() override
    {
        RunTest::SetUp();
        // The instance hosts several installations: the command is shown.
        m_cwd = QDir::currentPath();
        // The working directory belongs to the whole process, so the old one is kept in m_cwd and
        // put back at the end of TearDown.
        QDir::setCurrent(progDir());
        writeFile(progDir() + "/vecInstalacij", (db.alias() + "=TRUE\r\n").toUtf8());
        // The register holds the test's installations only.
        superExec("DELETE FROM tavo_util.tavo_inst_users; DELETE FROM tavo_util.tavo_instalations");
        // The handler is static and outlives a form, so it is shared by all forms of the process.
        // This one counts its calls and hands out initialPassword; with that field empty it
        // returns false, which stands for a cancelled prompt.
        TfmMoreUsers::setPasswordPrompt([this](QString &password) {
            ++prompts;
            password = initialPassword;
            return !initialPassword.isEmpty();
        });
    }
    // The order matters here: first the forms, then the main window whose session they use, then
    // the roles, and the base tear-down last, as dropMine still needs the database.
    void TearDown() override
    {
        // The handler captures this fixture, so it must be gone before the fixture is, or a later
        // prompt would call into a destroyed object.
        TfmMoreUsers::setPasswordPrompt({});
        // The forms work on the main window's session: they go first.
        QList<QPointer<QWidget>> opened;
        // The windows are collected first and deleted in a second loop. If deleting one also
        // destroys another, its QPointer turns null and the delete does nothing, where a plain
        // pointer would dangle.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfmMoreUsers *>(w) || qobject_cast<workbench::TfmScript *>(w))
                opened << w;
        for (const QPointer<QWidget> &w : opened)
            delete w.data();
        fm.reset();
        dropMine();
        RunTest::TearDown();
        QDir::setCurrent(m_cwd);
    }

    // The main window logged on as DARV with the utility commands, and the
    // form its command opens.
    TfmMoreUsers &openForm()
    {
        // Logging on comes before wiring, as wireCommands needs the main window that logOn
        // returns. Only then can the menu action be looked up and triggered.
        TfmMain &w = logOn("DARV");
        utilities::wireCommands(w);
        QAction *item = w.action("mmInstalationsformoreusers");
        EXPECT_TRUE(item->isVisible());
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        // An exception is used because the method returns a reference: ASSERT macros need a void
        // function, and there would be no form to return. Two open forms also end here, so a test
        // must not open a second one this way.
        if (forms().size() != 1)
            throw std::runtime_error("the command opened no form");
        // Messages from logging on and opening are dropped, so a test sees only what its own steps
        // cause.
        messages.clear();
        return *forms().last();
    }
    // The command does not hand its form back, so the form is looked for among the application's
    // top-level widgets.
    static QList<TfmMoreUsers *> forms()
    {
        QList<TfmMoreUsers *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TfmMoreUsers *>(w))
                found << f;
        return found;
    }
    // Goes through key events because setText would not emit textEdited as a user's typing does.
    // An empty text leaves just the Backspace on the selection, which clears the field.
    static void type(QLineEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    // Chooses row (from 0) of a grid as a click would.
    static void choose(QTableView *grid, int row)
    {
        // Setting the current index does not emit clicked, so the signal is sent by hand for
        // whatever the form has connected to it.
        grid->setCurrentIndex(grid->model()->index(row, 0));
        emit grid->clicked(grid->currentIndex());
    }
    // Tries the password in a session of its own, which ends with the method. Only an Oracle error
    // counts as a refused log-on; another kind of exception goes on to the test.
    bool logsOn(const QString &user, const QString &password)
    {
        try {
            ora::TOracleSession s;
            s.LogOn(user, password, db.alias());
            return true;
        } catch (const ora::EOracleError &) {
            return false;
        }
    }
    // Returns the first column of the rows joined by commas, for example "C100,S0", and an empty
    // string when there are none. The new session sees committed data only, so a change the form
    // left uncommitted does not show. A query that may give several rows needs its own order by
    // for a stable result.
    QString asSystem(const QString &sql)
    {
        ora::TOracleSession s;
        s.LogOn("SYSTEM", pw("SYSTEM"), db.alias());
        ora::TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL(sql);
        q.Execute();
        QStringList rows;
        for (; !q.Eof(); q.Next())
            rows << q.FieldAsString(0);
        return rows.join(',');
    }
    // The name is compared as it stands, so it must be in upper case as the dictionary holds it.
    // Callers split the result at the commas and compare whole names, because a plain text search
    // would also match part of a longer role name.
    QString roles(const QString &user)
    {
        return asSystem("select granted_role from dba_role_privs where grantee = '" + user + "' order by 1");
    }
    // The installation schema's own log-parameter package (the business
    // application brings it along).
    void withLogParam(const QString &darv)
    {
        // The grant has to come first, since the schema's owner creates the package under its own
        // log-on.
        execAs("SYSTEM", pw("SYSTEM"), {"GRANT CREATE PROCEDURE TO " + darv});
        execAs(darv, userPw(darv),
               {"create or replace package pckLogParam as procedure InitParam(p_user varchar2); end;",
                "create or replace package body pckLogParam as procedure InitParam(p_user varchar2) is "
                "begin null; end; end;"});
    }
    // A name of this test process, noted for the clean-up.
    QString unique(const QString &prefix)
    {
        // With the process number 4321, the prefix DMI gives DMI4321. Roles are shared by the
        // whole PostgreSQL cluster, so a fixed name could clash with a test process running at the
        // same time on another database.
        const QString name = QString("%1%2").arg(prefix).arg(getpid());
        mine << name;
        return name;
    }
    // Drops the users and roles the test's forms may have made.
    void dropMine()
    {
        // Roles outlive the test's database, so they are dropped one by one. PostgreSQL stores the
        // unquoted names in lower case, hence toLower. The existence check lets a name be listed
        // that was never created. DROP OWNED goes first because a role that still owns objects or
        // holds rights cannot be dropped.
        for (const QString &name : mine)
            superExec("DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = '" + name.toLower() +
                      "') THEN DROP OWNED BY " + name.toLower() + " CASCADE; DROP ROLE " + name.toLower() +
                      "; END IF; END $$");
    }
    // Names that dropMine removes. unique adds its result here; a name formed in another way must
    // be added by the test itself.
    QStringList mine;

    QString m_cwd;
    // The answer to the prompt for a new business user's password. Tests log on with this same
    // text afterwards, so changing it means changing them too.
    QString initialPassword = "ZAC1";
    // Tells whether and how often the form asked, which shows where an existing user or an earlier
    // answer made the question unnecessary.
    int prompts = 0;
};

// Follows one installation from the insert to its use by a business user: the proposed values, the
// users, role and rights made by the post, the stored password, and last the grants on objects
// that were created after the installation.
TEST_F(MoreInstallTest, NewInstallationMakesItsUsersRoleAndRights)
{
    TfmMoreUsers &f = openForm();
    EXPECT_EQ(f.pcMU->count(), 7);
    EXPECT_EQ(f.pcMU->currentWidget(), f.tabSkripte);
    EXPECT_TRUE(f.quInst.IsEmpty());
    // With an empty register there is no current installation, so the main window's context must
    // not name an owner.
    EXPECT_TRUE(fm->ctx.currUserAsDarv.isEmpty());
    f.pcMU->setCurrentWidget(f.tabUsers);
    // The first record of an empty register gets index 1, and the proposed user names end in it:
    // DZAS1 and PZAS1.
    f.DBNavigator1->BtnClick(N::nbInsert);
    EXPECT_EQ(f.DBEdit1->text(), "1");
    EXPECT_EQ(f.dbeDarv->text(), "DZAS1");
    EXPECT_EQ(f.DBEdit2->text(), "DZAS1");
    EXPECT_EQ(f.dbePlomek->text(), "PZAS1");
    EXPECT_EQ(f.DBEInstanca->text(), "");
    EXPECT_EQ(f.trenStateUser, "INSERT");

    // The three names differ in their first letter only: DMI4321 gives PMI4321 and the role
    // GMI4321. The role is not typed anywhere; the form has to derive it from the DARV name in the
    // same way.
    const QString darv = unique("DMI"), plomek = "P" + darv.mid(1), role = "G" + darv.mid(1);
    // unique has noted only the first name, so the two derived from it are added here or they
    // would stay in the cluster.
    mine << plomek << role;
    type(f.DBEInstanca, db.alias());
    type(f.DBEdit2, darv);
    type(f.dbeDarv, darv);
    type(f.DBEGesloDarv, "Geslo1");
    type(f.dbePlomek, plomek);
    type(f.DBEGesloPlomek, "Geslo2");
    f.DBNavigator1->BtnClick(N::nbPost);
    EXPECT_EQ(f.trenStateUser, "NONE");
    // Other notices may appear during the post. Just those that start with this prefix report a
    // failed statement.
    for (const QString &m : messages)
        EXPECT_FALSE(m.startsWith("NAPAKA: ")) << m.toStdString();

    EXPECT_TRUE(logsOn(darv, "Geslo1"));
    EXPECT_TRUE(logsOn(plomek, "Geslo2"));
    for (const QString &u : {darv, plomek}) {
        const QString r = roles(u);
        for (const QString &want : {QString("CONNECT"), QString("DBA"), QString("DGRUPA"), role})
            EXPECT_TRUE(r.split(',').contains(want)) << u.toStdString() << ": " << r.toStdString();
        EXPECT_FALSE(r.split(',').contains("ZDR")) << r.toStdString();
        // The list names nine privileges and the user must hold each of them, so the count is
        // compared with 9. A privilege added to the list has to raise that number.
        EXPECT_EQ(asSystem("select count(*) from dba_sys_privs where grantee = '" + u +
                           "' and privilege in ('EXECUTE ANY PROCEDURE','SELECT ANY DICTIONARY','SELECT ANY TABLE',"
                           "'UNLIMITED TABLESPACE','UPDATE ANY TABLE','DELETE ANY TABLE','INSERT ANY TABLE',"
                           "'CREATE SEQUENCE','DROP ANY SEQUENCE')"),
                  "9");
    }
    // The register must not hold the typed text. Decrypting the column with the same key has to
    // give it back, as the form later logs on with what it reads from there.
    const QString stored = asSystem("select pass_darv from tavo_util.tavo_instalations where userindex = 1");
    EXPECT_NE(stored, "Geslo1");
    EXPECT_EQ(common::TKript::ADDecryptString(stored, kTextKey), "Geslo1");
    EXPECT_TRUE(f.DBEGesloDarv->echoMode() == QLineEdit::Password);
    EXPECT_EQ(f.dbUsers->model()->columnCount(), f.quInstal.FieldCount() - 3);   // ROWID and both passwords

    // Objects made later get their grants from "Nastavi pravice", and a
    // registered business user gets the role and DGRUPA.
    execAs(darv, "Geslo1", {"create table MI_T (A number)",
                            "create or replace procedure MI_P as begin null; end;"});
    // The name is entered in lower case below and expected in upper case in the register, so the
    // form has to convert it before storing.
    const QString business = unique("BMI");
    f.pcMU->setCurrentWidget(f.TabUpor);
    f.btRfsUporClick();
    choose(f.dbgInst, 0);
    f.DBNavigator2->BtnClick(N::nbInsert);
    f.quInstUpor.FieldByName("USERNAME").SetAsString(business.toLower());
    f.DBNavigator2->BtnClick(N::nbPost);
    // This Oracle user does not exist yet, so the form asks once for the password to create it
    // with.
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(asSystem("select username from tavo_util.tavo_inst_users"), business);
    messages.clear();
    f.BtPravice->click();
    EXPECT_EQ(messages.last(), "PRAVICE nastavljene");
    EXPECT_TRUE(roles(business).split(',').contains(role));
    EXPECT_TRUE(roles(business).split(',').contains("DGRUPA"));
    // The business user owns neither the table nor the procedure. Both statements can succeed only
    // through the rights that the button has just handed out, which checks their effect and not
    // just the role's name.
    execAs(business, "ZAC1", {"insert into " + darv + ".MI_T values (1)", "begin " + darv + ".MI_P; end;"});
}

// Two installations are registered and only the second has an invalid object, so the filter's
// result shows which one was kept. The rest follows how the chosen row and the chosen owner reach
// the main window's context and the form's own session.
TEST_F(MoreInstallTest, ListFiltersAndTheChosenOwner)
{
    const Installation one = makeInstallation(1, db.alias());
    const Installation two = makeInstallation(2, db.alias(), {}, true);
    // Gives each row its owner's name as USERNAME, so that a row in the list can be matched with
    // the installation it came from.
    superExec("UPDATE tavo_util.tavo_instalations SET username = user_darv");
    execAs("SYSTEM", pw("SYSTEM"), {"GRANT CREATE PROCEDURE TO " + two.darv});
    // The table does not exist, so the procedure is stored but stays invalid. It is what makes
    // installation 2 pass the filter.
    execAs(two.darv, userPw(two.darv), {"create or replace procedure MI_BAD as begin insert into NO_SUCH values (1); end;"});
    TfmMoreUsers &f = openForm();
    EXPECT_EQ(f.quInst.RecordCount(), 2);
    EXPECT_EQ(f.quInst.FieldByName("USER_DARV").AsString(), one.darv);
    // No row has been chosen yet: opening the form already makes the first installation the
    // current one, with its password in the readable form that a log-on needs.
    EXPECT_EQ(fm->ctx.currUserAsDarv, one.darv);
    EXPECT_EQ(fm->ctx.currPassAsDarv, userPw(one.darv));

    f.cbSamoInvalidni->setChecked(true);
    f.btInvalidRefresh->click();
    // An ASSERT, as the next lines read the current row and would mean nothing on an empty or
    // unfiltered list.
    ASSERT_EQ(f.quInst.RecordCount(), 1);
    EXPECT_EQ(f.quInst.FieldByName("USERNAME").AsString(), two.darv);
    EXPECT_EQ(f.quInvalid.FieldByName("OBJECT_NAME").AsString(), "MI_BAD");

    // PLOMEK down: the owner is the PLOMEK user, all four fields follow the
    // row, and a password stored in clear is used as it is.
    f.spInvalidPlomek->click();
    EXPECT_FALSE(f.spInvalidDarv->isChecked());
    EXPECT_EQ(f.trenutniLastnik, two.plomek);
    EXPECT_EQ(fm->ctx.currUserAsDarv, two.darv);
    EXPECT_EQ(fm->ctx.currPassAsDarv, userPw(two.darv));
    EXPECT_EQ(fm->ctx.currUserAsPlomek, two.plomek);
    EXPECT_EQ(fm->ctx.currPassAsPlomek, userPw(two.plomek));
    EXPECT_TRUE(f.prijavaNaInstanco("PLOMEK"));
    // The server is asked who is logged on, because the return value alone would not show that the
    // PLOMEK user was taken and not DARV.
    EXPECT_EQ(value(f.osOracleTMP, "select user from dual"), two.plomek);
}

// Makes two edits of the same record. The first changes no password and must leave both users'
// log-ons as they were; the second changes one password and must reach that user only.
TEST_F(MoreInstallTest, PasswordEditsRunOnlyTheirAlterUser)
{
    const Installation one = makeInstallation(1, db.alias());
    TfmMoreUsers &f = openForm();
    f.pcMU->setCurrentWidget(f.tabUsers);
    type(f.DBEdit3, "Prva");
    EXPECT_EQ(f.trenStateUser, "EDIT");
    f.DBNavigator1->BtnClick(N::nbPost);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(logsOn(one.darv, userPw(one.darv)));
    EXPECT_TRUE(logsOn(one.plomek, userPw(one.plomek)));

    type(f.DBEGesloPlomek, "Novo9");
    f.DBNavigator1->BtnClick(N::nbPost);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // Both directions are checked: the old password has to fail and the new one has to work. The
    // DARV user's unchanged password shows that the other field's statement was not run as well.
    EXPECT_FALSE(logsOn(one.plomek, userPw(one.plomek)));
    EXPECT_TRUE(logsOn(one.plomek, "Novo9"));
    EXPECT_TRUE(logsOn(one.darv, userPw(one.darv)));
    // The register must follow the database, otherwise the form's next log-on as this user would
    // use the old password.
    EXPECT_EQ(common::TKript::ADDecryptString(
                  asSystem("select pass_plomek from tavo_util.tavo_instalations where userindex = 1"), kTextKey),
              "Novo9");
}

// A refused post must leave the record in insert mode, the register empty and the existing DARV
// user in place. The last point matters because one of the names holds a whole DROP USER statement
// for it.
TEST_F(MoreInstallTest, BadNamesAndPasswordsRunNothing)
{
    TfmMoreUsers &f = openForm();
    f.pcMU->setCurrentWidget(f.tabUsers);
    for (const QString &bad : {QString("X; DROP USER DARV"), QString("A B")}) {
        f.DBNavigator1->BtnClick(N::nbInsert);
        type(f.dbeDarv, bad);
        type(f.DBEGesloDarv, "x");
        messages.clear();
        f.DBNavigator1->BtnClick(N::nbPost);
        EXPECT_EQ(f.quInstal.State(), ora::dsInsert);
        EXPECT_TRUE(messages.join('|').contains("Neveljavno ime uporabnika: " + bad)) << messages.join('|').toStdString();
        // The refused record is still pending, so it is cancelled before the next insert can start
        // from fresh proposals.
        f.DBNavigator1->BtnClick(N::nbCancel);
    }
    // Here the proposed names stay as they are and only the password, with a double quote inside,
    // is the cause of the refusal.
    f.DBNavigator1->BtnClick(N::nbInsert);
    type(f.DBEGesloDarv, "a\"b");
    messages.clear();
    f.DBNavigator1->BtnClick(N::nbPost);
    EXPECT_EQ(f.quInstal.State(), ora::dsInsert);
    EXPECT_EQ(asSystem("select count(*) from tavo_util.tavo_instalations"), "0");
    EXPECT_EQ(asSystem("select count(*) from dba_users where username = 'DARV'"), "1");
}

TEST_F(MoreInstallTest, FailingStatementsAndLogOnsShowNoPassword)
{
    // The DARV user exists already: CREATE USER fails, the grants still run.
    const Installation taken = makeInstallation(7, db.alias());
    // makeInstallation leaves its database users behind when its register row is deleted. That
    // gives the case needed here: a new record whose DARV user already exists.
    superExec("DELETE FROM tavo_util.tavo_instalations");
    TfmMoreUsers &f = openForm();
    f.pcMU->setCurrentWidget(f.tabUsers);
    f.DBNavigator1->BtnClick(N::nbInsert);
    type(f.DBEInstanca, db.alias());
    type(f.dbeDarv, taken.darv);
    type(f.DBEGesloDarv, "Skrito77");
    // An empty PLOMEK name leaves the DARV user as the one this post is about.
    type(f.dbePlomek, "");
    f.DBNavigator1->BtnClick(N::nbPost);
    const QString all = messages.join('|');
    // The failed statement is shown in full except for the password, which is replaced by five
    // asterisks. The next check covers all messages of the post, including those of the failed
    // log-on.
    EXPECT_TRUE(all.contains("NAPAKA: CREATE USER " + taken.darv + " IDENTIFIED BY *****")) << all.toStdString();
    EXPECT_FALSE(all.contains("Skrito77")) << all.toStdString();
    EXPECT_TRUE(roles(taken.darv).split(',').contains("DBA")) << roles(taken.darv).toStdString();
    // Its password is not Skrito77: the rights setup cannot log on.
    EXPECT_TRUE(all.contains("Neuspešna prijava na instanco:" + db.alias() + "  uporabnik:" + taken.darv))
        << all.toStdString();
    // The role belongs to the rights setup, which needs the log-on that failed, so the user must
    // not have it.
    EXPECT_FALSE(roles(taken.darv).split(',').contains("G" + taken.darv.mid(1)));
}

// Works on installation 2 while another business user is registered under installation 1. One
// record stays in insert mode through three refused names and is then posted with a good one; at
// the end its deletion is refused too.
TEST_F(MoreInstallTest, BusinessUsersRegisteredOnceAndDroppedWithTheirUser)
{
    const Installation one = makeInstallation(1, db.alias());
    const Installation two = makeInstallation(2, db.alias());
    superExec("UPDATE tavo_util.tavo_instalations SET username = user_darv");
    const QString other = unique("BMO");
    superExec("INSERT INTO tavo_util.tavo_inst_users (userindex, username) VALUES (1, '" + other + "')");
    TfmMoreUsers &f = openForm();
    f.pcMU->setCurrentWidget(f.TabUpor);
    choose(f.dbgInst, 1);
    // The message texts and queries below contain index 2, so the test stops here if row 1 is
    // another installation.
    ASSERT_EQ(f.quInst.FieldByName("USERINDEX").AsInteger(), 2);

    // Registered under installation 1: refused, showing this installation's index.
    f.DBNavigator2->BtnClick(N::nbInsert);
    f.quInstUpor.FieldByName("USERNAME").SetAsString(other.toLower());
    f.DBNavigator2->BtnClick(N::nbPost);
    EXPECT_TRUE(messages.contains("Izbrani uporabnik že obstaja ! Index: 2  " + other.toLower()))
        << messages.join('|').toStdString();
    // Because the record is still being inserted, the following loop only changes USERNAME and
    // posts again, without a new insert.
    EXPECT_EQ(f.quInstUpor.State(), ora::dsInsert);
    for (const QString &bad : {QString("X; DROP USER DARV"), QString("A B")}) {
        messages.clear();
        f.quInstUpor.FieldByName("USERNAME").SetAsString(bad);
        f.DBNavigator2->BtnClick(N::nbPost);
        EXPECT_EQ(f.quInstUpor.State(), ora::dsInsert);
        // value(0) gives an empty string when no message came, so the check fails in the normal
        // way where an index into an empty list would not be allowed.
        EXPECT_EQ(messages.value(0), "Neveljavno ime uporabnika: " + bad);
    }
    // An Oracle user already there is registered without creating it.
    f.quInstUpor.FieldByName("USERNAME").SetAsString(two.plomek);
    f.DBNavigator2->BtnClick(N::nbPost);
    EXPECT_EQ(f.quInstUpor.State(), ora::dsBrowse);
    // The password is needed only to create a user, so an existing one must not lead to a
    // question.
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(asSystem("select username from tavo_util.tavo_inst_users where userindex = 2"), two.plomek);

    // It owns MU_T: the drop is refused and the registration stays.
    messages.clear();
    // Answers the navigator's question before a delete, so that no dialog waits for a user.
    f.DBNavigator2->ConfirmHandler = [](const QString &) { return true; };
    f.DBNavigator2->BtnClick(N::nbDelete);
    EXPECT_FALSE(messages.isEmpty());
    // The register row and the Oracle user stand or fall together: as the user could not be
    // dropped, the row stays and the user can still log on.
    EXPECT_EQ(asSystem("select count(*) from tavo_util.tavo_inst_users where userindex = 2"), "1");
    EXPECT_TRUE(logsOn(two.plomek, userPw(two.plomek)));
}

// The form takes names from the installation's MURQ_USERS, puts D and the installation's index in
// front, and writes them back: miuser7 of installation 3 becomes D3MIUSER7. The test runs this
// twice to show that names already converted are not given a second prefix.
TEST_F(MoreInstallTest, TakeOverRenamesTheSecurityTableUsers)
{
    // These names follow from the index and the table and cannot carry the process number. They
    // are therefore dropped at the start as well, in case a run that was cut short left them in
    // the cluster.
    mine << "D3MIUSER7" << "D3MIUSER8";
    dropMine();
    const Installation three = makeInstallation(3, db.alias());
    superExec("UPDATE tavo_util.tavo_instalations SET username = user_darv");
    execAs("SYSTEM", pw("SYSTEM"), {"GRANT SELECT, INSERT ON tavo_util.tavo_inst_users TO " + three.darv,
                                    "GRANT SELECT ON tavo_util.tavo_instalations TO " + three.darv});
    // One name must be skipped and one taken over. The second is in lower case, so the result also
    // shows the conversion to upper case.
    execAs(three.darv, userPw(three.darv),
           {"create table MURQ_USERS (USERNAME varchar2(30))",
            "insert into MURQ_USERS values ('DARV')", "insert into MURQ_USERS values ('miuser7')"});
    TfmMoreUsers &f = openForm();
    f.pcMU->setCurrentWidget(f.TabUpor);
    f.btPrepisi->click();
    EXPECT_EQ(asSystem("select username from tavo_util.tavo_inst_users order by 1"), "D3MIUSER7");
    // The table itself has to hold the new name too, as the old one is no user of the database.
    EXPECT_EQ(value(fm->ctx.osOracle, "select count(*) from " + three.darv + ".MURQ_USERS where username = 'D3MIUSER7'"),
              "1");
    EXPECT_TRUE(roles("D3MIUSER7").split(',').contains("CONNECT"));
    EXPECT_TRUE(logsOn("D3MIUSER7", "ZAC1"));
    EXPECT_EQ(asSystem("select count(*) from dba_users where username = 'D3DARV'"), "0");
    EXPECT_EQ(f.quInstUpor.RecordCount(), 1);

    // Adds one more name beside the converted one. The second run must create only D3MIUSER8 and
    // leave D3MIUSER7 alone.
    execAs(three.darv, userPw(three.darv), {"insert into MURQ_USERS values ('MIUSER8')"});
    f.btPrepisi->click();
    EXPECT_EQ(asSystem("select username from tavo_util.tavo_inst_users order by 1"), "D3MIUSER7,D3MIUSER8");
    // Two runs created two users but asked once, so the first answer also served the second run.
    EXPECT_EQ(prompts, 1);
    EXPECT_FALSE(f.osOracleTMP.Connected());
}

// Deletes installation 1 and checks both sides: its business users, its script records and its
// register row go, while everything of installation 2 stays.
TEST_F(MoreInstallTest, DeletingAnInstallationTakesItsUsersAndScripts)
{
    const Installation one = makeInstallation(1, db.alias());
    const Installation two = makeInstallation(2, db.alias());
    // Gives the names INST1 and INST2. Script records are tied to an installation through this
    // name and not through its index.
    superExec("UPDATE tavo_util.tavo_instalations SET username = 'INST' || userindex");
    const QString business = unique("BMD");
    execAs("SYSTEM", pw("SYSTEM"), {"CREATE USER " + business + " IDENTIFIED BY x"});
    // MINOSUCH is registered without a database user, so its DROP USER fails. MIKEEP belongs to
    // the other installation and must stay.
    superExec("INSERT INTO tavo_util.tavo_inst_users (userindex, username) VALUES (1, '" + business +
              "'), (1, 'MINOSUCH'), (2, 'MIKEEP')");
    superExec("INSERT INTO tavo_util.tavo_exs (script_name, script_counter, script_owner) VALUES "
              "('S', 1, 'INST1'), ('S', 1, 'INST2'), ('S', 1, 'DZAS1')");
    TfmMoreUsers &f = openForm();
    f.pcMU->setCurrentWidget(f.tabUsers);
    // Records each message and answers it: Yes where that button exists, otherwise OK. Without an
    // answer the questions before the deletion would wait.
    common::setMessageResponder([this](common::TMessageForm &m) {
        messages << m.message()->text();
        if (QPushButton *yes = m.button(common::mbYes))
            yes->click();
        else
            m.button(common::mbOK)->click();
    });
    f.brBrisanje->click();
    EXPECT_EQ(messages.value(0), "BRISANJE UPORABNIKA - PAZITE !!!");
    // The failed drop is the only other message. It must not stop the work, as the checks below
    // expect the remaining deletions to be done.
    EXPECT_EQ(messages.mid(1), QStringList{"NAPAKA: DROP USER MINOSUCH"});
    EXPECT_EQ(asSystem("select count(*) from dba_users where username = '" + business + "'"), "0");
    // Just the records of INST1 are gone. Those of DZAS1 stay although no installation has that
    // name.
    EXPECT_EQ(asSystem("select script_owner from tavo_util.tavo_exs order by 1"), "DZAS1,INST2");
    EXPECT_EQ(asSystem("select username from tavo_util.tavo_inst_users"), "MIKEEP");
    EXPECT_EQ(asSystem("select userindex from tavo_util.tavo_instalations"), "2");
    EXPECT_EQ(f.quInstal.RecordCount(), 1);
    // Only the business users are dropped; the installation's two schema users still exist with
    // their passwords.
    EXPECT_TRUE(logsOn(one.darv, userPw(one.darv)));
    EXPECT_TRUE(logsOn(one.plomek, userPw(one.plomek)));
}

// Three installations' runs since 10.01.2026 (and an older one).
class ScriptRunsTest : public MoreInstallTest
{
protected:
    // The rows are chosen so that the list's orders can be told apart: by index they run C, A, B,
    // by name A, B, C. For the runs, A_INST has one error and one success, B_INST never ran S2,
    // and the record of S0 lies months before the others.
    void SetUp() override
    {
        MoreInstallTest::SetUp();
        superExec("INSERT INTO tavo_util.tavo_instalations (userindex, username, instance, lastscriptdate) VALUES "
                  "(1, 'C_INST', 'Z', '2026-01-03'), (2, 'A_INST', 'X', '2026-01-01'), (3, 'B_INST', 'Y', '2026-01-02')");
        superExec("INSERT INTO tavo_util.tavo_exs (script_name, script_counter, script_stat, script_cont, script_err, "
                  "script_owner, script_date) VALUES "
                  "('S1', 1, 'X', 'select 1 from dual', NULL, 'C_INST', '2026-01-10 09:00'),"
                  "('S2', 1, 'X', 'select 2 from dual', NULL, 'C_INST', '2026-01-10 09:00'),"
                  "('S1', 1, 'E', 'select x from dual', 'ORA-00904', 'A_INST', '2026-01-10 10:00'),"
                  "('S2', 1, 'X', 'select 2 from dual', NULL, 'A_INST', '2026-01-10 10:00'),"
                  "('S1', 1, 'N', 'select 1 from dual', NULL, 'B_INST', '2026-01-10 11:00'),"
                  "('S0', 1, 'E', 'select 0 from dual', NULL, 'B_INST', '2025-06-01 11:00')");
    }
    // Reads the buffered rows by number and does not move the data set's current row, so the
    // form's details stay on the record they show.
    QStringList column(ora::TOracleDataSet &ds, const QString &field)
    {
        QStringList values;
        for (int r = 0; r < ds.BufferCount(); ++r)
            values << ds.BufferText(r, ds.FieldByName(field).Index());
        return values;
    }
};

TEST_F(ScriptRunsTest, StatusesMissingScriptsAndOrders)
{
    TfmMoreUsers &f = openForm();
    EXPECT_EQ(f.eddatumOD->text(), "10.01.2026");
    EXPECT_TRUE(f.dbgSkripte->isVisibleTo(&f));
    // S0 is not offered, since its only run is older than the date above.
    EXPECT_EQ(column(f.quSkripte, "SCRIPT_NAME"), QStringList({"S1", "S2"}));
    // Default statuses E and N.
    EXPECT_EQ(column(f.quPregled, "USERNAME"), QStringList({"A_INST", "B_INST"}));
    // A_INST is the first row, and of its two runs only S1 has one of the chosen statuses. The two
    // memos below belong to that run.
    EXPECT_EQ(column(f.quNapake, "SCRIPT_NAME"), QStringList{"S1"});
    EXPECT_EQ(f.dbmNapaka->toPlainText(), "ORA-00904");
    EXPECT_EQ(f.dbmSkripta->toPlainText(), "select x from dual");

    struct Case {
        bool x, e, n;
        QStringList names;
    };
    // A_INST appears under X as well, because its S2 succeeded: an installation is listed as soon
    // as one of its runs matches. With no status chosen the list is empty and not unfiltered.
    for (const Case &c : {Case{true, false, false, {"C_INST", "A_INST"}}, Case{false, false, true, {"B_INST"}},
                          Case{false, false, false, {}}}) {
        f.cbIzvedeno->setChecked(c.x);
        f.cbNapake->setChecked(c.e);
        f.cbNeizvedeno->setChecked(c.n);
        f.btOsvezi->click();
        EXPECT_EQ(column(f.quPregled, "USERNAME"), c.names) << c.x << c.e << c.n;
    }

    // With all three statuses on, each installation is listed, so the next loop tests the order
    // alone.
    f.cbIzvedeno->setChecked(true);
    f.cbNapake->setChecked(true);
    f.cbNeizvedeno->setChecked(true);
    // The last entry is not one of the offered orders. It has to give the same list as INDEX,
    // which shows that the typed text is not put into the statement.
    for (const auto &[order, names] : QList<QPair<QString, QStringList>>{
             {"INDEX", {"C_INST", "A_INST", "B_INST"}},
             {"UPORABNIK", {"A_INST", "B_INST", "C_INST"}},
             {"ZADNJA SKRIPTA", {"A_INST", "B_INST", "C_INST"}},
             {"INSTANCA", {"A_INST", "B_INST", "C_INST"}},
             {"userName desc; drop table x", {"C_INST", "A_INST", "B_INST"}}}) {
        f.cbZap->setEditText(order);
        f.btOsvezi->click();
        EXPECT_EQ(column(f.quPregled, "USERNAME"), names) << order.toStdString();
    }
    // Until now the order by instance gave the same names as the order by user. With instance A
    // for C_INST the two differ: A, X, Y puts C_INST first.
    superExec("UPDATE tavo_util.tavo_instalations SET instance = 'A' WHERE userindex = 1");
    f.cbZap->setEditText("INSTANCA");
    f.btOsvezi->click();
    EXPECT_EQ(column(f.quPregled, "USERNAME"), QStringList({"C_INST", "A_INST", "B_INST"}));

    // Missing mode: only B_INST lacks a script (S2); its memos are hidden.
    f.rbManjkajoce->click();
    f.btOsvezi->click();
    EXPECT_EQ(column(f.quPregled, "USERNAME"), QStringList{"B_INST"});
    EXPECT_EQ(column(f.quNapake, "SCRIPT_NAME"), QStringList{"S2"});
    EXPECT_FALSE(f.dbmSkripta->isVisibleTo(&f));
    EXPECT_TRUE(f.dbmSkripta->toPlainText().isEmpty());

    // The double click opens the script runner on the script.
    f.rbManjkajoce->click();
    f.btOsvezi->click();
    // The signal is emitted directly for the first row. The runner is a window of its own, so it
    // is then looked for among the top-level widgets; TearDown deletes it.
    emit f.dbgNapake->doubleClicked(f.dbgNapake->model()->index(0, 0));
    workbench::TfmScript *script = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<workbench::TfmScript *>(w))
            script = s;
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->isVisible());
    EXPECT_FALSE(script->p_auto);
    EXPECT_EQ(script->cbAllScripts->currentText(), f.quNapake.FieldByName("SCRIPT_NAME").AsString());
}

// Goes through the deletion with no filter, with a date that cannot be read and with a good
// filter, and then through the form's help in filling the fields. The two added rows make eight
// records, the number that must still be there after the failed attempt.
TEST_F(ScriptRunsTest, DeletingRecordsByTheFilter)
{
    superExec("INSERT INTO tavo_util.tavo_exs (script_name, script_counter, script_owner, script_date) VALUES "
              "('B200', 1, NULL, '2026-01-10'), ('C100', 1, 'C_INST', '2026-01-10')");
    TfmMoreUsers &f = openForm();
    f.pcMU->setCurrentWidget(f.TabBrisiSkripte);
    EXPECT_EQ(column(f.quPrikaziZaBrisanje, "SCRIPT_NAME"), QStringList({"B200", "C100", "S0", "S1", "S2"}));
    common::setMessageResponder([this](common::TMessageForm &m) {
        messages << m.message()->text();
        if (QPushButton *yes = m.button(common::mbYes))
            yes->click();
        else
            m.button(common::mbOK)->click();
    });
    // No filter: nothing asked, nothing deleted.
    f.btBrisanjeSkript->click();
    EXPECT_TRUE(messages.isEmpty());
    // A date the server cannot read: its error, nothing deleted.
    f.edBrisiSkripteManjse->setText("Z");
    f.edBrisiSkripteOd->setText("32.13.2024");
    f.btBrisanjeSkript->click();
    // The first message is the question and the second the server's error. The ASSERT keeps the
    // next line from reading past the list.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].startsWith("ORA-")) << messages[1].toStdString();
    EXPECT_EQ(asSystem("select count(*) from tavo_util.tavo_exs"), "8");

    messages.clear();
    f.edBrisiSkripteManjse->setText("B200");
    f.edBrisiSkripteOd->setText("%");
    f.btBrisanjeSkript->click();
    EXPECT_EQ(messages, QStringList({"ALI ZARES HOČETE BRISATI IZBRANE SKRIPTE?  PAZLJIVO !!!", "Skripte so brisane"}));
    // The limit includes the name itself: B200 is deleted with the limit B200, while C100 and the
    // S scripts sort after it and stay. The date field's % means no limit by date.
    EXPECT_EQ(asSystem("select distinct script_name from tavo_util.tavo_exs order by 1"), "C100,S0,S1,S2");
    EXPECT_EQ(f.edBrisiSkripteManjse->text(), "%");
    EXPECT_EQ(column(f.quPrikaziZaBrisanje, "SCRIPT_NAME"), QStringList({"C100", "S0", "S1", "S2"}));

    // Leaving "Skripte manjše od:" proposes its first letter; a double click the row's name.
    f.edBrisiSkripteManjse->setText("B200");
    emit f.edBrisiSkripteManjse->editingFinished();
    // The proposal is the first letter with a %, so B200 gives B%. A lone % gives no proposal, and
    // the earlier B% must stay, as the check after it shows.
    EXPECT_EQ(f.edBrisiSkripteLike->text(), "B%");
    f.edBrisiSkripteManjse->setText("%");
    emit f.edBrisiSkripteManjse->editingFinished();
    EXPECT_EQ(f.edBrisiSkripteLike->text(), "B%");
    // Row 2, counted from 0 in C100, S0, S1, S2, is S1.
    f.sbBrisaneSkripte->setCurrentIndex(f.sbBrisaneSkripte->model()->index(2, 0));
    emit f.sbBrisaneSkripte->doubleClicked(f.sbBrisaneSkripte->currentIndex());
    EXPECT_EQ(f.edBrisiSkripteLike->text(), "S1");
}

// Moves the script log of an installation's own schema into the common table. The copied rows must
// get the installation's name as owner and the present date, and a second attempt must be refused.
TEST_F(MoreInstallTest, CopyOfAnInstallationsOwnScriptLog)
{
    const Installation one = makeInstallation(1, db.alias());
    superExec("UPDATE tavo_util.tavo_instalations SET username = 'INST1'");
    execAs("SYSTEM", pw("SYSTEM"), {"GRANT SELECT, INSERT ON tavo_util.tavo_exs TO " + one.darv});
    withLogParam(one.darv);
    // The source rows carry the owner OLD and a date 100 days back, so a value copied without
    // being replaced would show in the checks.
    execAs(one.darv, userPw(one.darv),
           {"create table TAVO_EXS (SCRIPT_NAME varchar2(30), SCRIPT_COUNTER number, SCRIPT_STAT varchar2(1), "
            "SCRIPT_CONT long, SCRIPT_ERR varchar2(2000), SCRIPT_OWNER varchar2(30), SCRIPT_DATE date)",
            "insert into TAVO_EXS values ('S1', 1, 'X', 'select 1 from dual', null, 'OLD', sysdate - 100)",
            "insert into TAVO_EXS values ('S1', 2, 'E', 'select x from dual', 'ORA-00904', 'OLD', sysdate - 100)"});
    TfmMoreUsers &f = openForm();
    f.pcMU->setCurrentWidget(f.tabLogFile);
    f.dbgLog->setCurrentIndex(f.dbgLog->model()->index(0, 0));
    emit f.dbgLog->clicked(f.dbgLog->currentIndex());
    EXPECT_EQ(f.laUpor->text(), one.darv);
    f.btTavoEXS->click();
    EXPECT_EQ(messages.join('|').toStdString(), "Tabela TAVO_EXS prepisana");
    // Each row is put together as counter, status, error, owner and year. A null error adds
    // nothing in Oracle, so the first row reads 1XINST1 followed by the year.
    EXPECT_EQ(asSystem("select script_counter || script_stat || script_err || script_owner || "
                       "to_char(script_date, 'YYYY') from tavo_util.tavo_exs where script_owner = 'INST1' order by 1"),
              "1XINST1" + QDate::currentDate().toString("yyyy") + ",2EORA-00904INST1" +
                  QDate::currentDate().toString("yyyy"));
    // The year alone would often match the old date too; a difference of 0 days proves that the
    // date was set anew.
    EXPECT_EQ(asSystem("select trunc(sysdate) - trunc(max(script_date)) from tavo_util.tavo_exs"), "0");
    // After the copy the schema has no table of this name any more.
    EXPECT_EQ(asSystem("select count(*) from all_tables where owner = '" + one.darv + "' and table_name = 'TAVO_EXS'"),
              "0");
    EXPECT_TRUE(f.osOracleTMP.Connected());
    messages.clear();
    // The refusal rests on the rows already in the common table, as the source table is gone by
    // now.
    f.btTavoEXS->click();
    EXPECT_EQ(messages.join('|').toStdString(), "Podatki že obstajajo v TAVO_UTIL.TAVO_EXS !!!");
}

TEST_F(MoreInstallTest, InvalidObjectsReCreatedForTheInstallation)
{
    const Installation one = makeInstallation(1, db.alias());
    superExec("UPDATE tavo_util.tavo_instalations SET username = user_darv");
    execAs("SYSTEM", pw("SYSTEM"), {"GRANT CREATE PROCEDURE, CREATE VIEW TO " + one.darv});
    // Units naming DARV objects that only the installation's schema has.
    execAs(one.darv, userPw(one.darv),
           {"create table MI_T (A number)",
            "create or replace function GETSEQUENCE return number as n number; begin "
            "select count(*) into n from DARV.MI_T; return n; end;",
            "create or replace package MI_PCK as function f(p number) return number; end;",
            "create or replace package body MI_PCK as function f(p number) return number is begin "
            "return p; end; end;",
            "create or replace procedure MI_PROC as n number; begin n := DARV.MI_PCK.f(1); end;",
            "create or replace procedure MI_BAD as begin insert into DARV.MI_NONE values (1); end;",
            "create or replace force view MI_VA as select * from DARV.MI_NONE",
            "create or replace force view MI_VB as select * from DARV.MI_T"});
    // The import left the package invalid too.
    superExec("UPDATE sys.ora_unit SET status = 'INVALID' WHERE owner = '" + one.darv.toLower() +
              "' AND name = 'MI_PCK'");
    TfmMoreUsers &f = openForm();
    f.pcMU->setCurrentWidget(f.tabInvalid);
    // Fetches the remaining records before reading, because the buffer may hold just the rows
    // shown so far. Each entry has the form NAME/TYPE.
    const auto listed = [&](ora::TOracleDataSet &ds) {
        QStringList rows;
        ds.QueryAllRecords();
        for (int r = 0; r < ds.BufferCount(); ++r)
            rows << ds.BufferText(r, ds.FieldByName("OBJECT_NAME").Index()) + "/" +
                        ds.BufferText(r, ds.FieldByName("OBJECT_TYPE").Index());
        return rows;
    };
    // The list is sorted by type and then by name, which the row number used next relies on.
    EXPECT_EQ(listed(f.quInvalid).join(',').toStdString(),
              "GETSEQUENCE/FUNCTION,MI_PCK/PACKAGE,MI_PCK/PACKAGE BODY,MI_BAD/PROCEDURE,MI_PROC/PROCEDURE,MI_VA/VIEW,"
              "MI_VB/VIEW");
    // Row 4, counted from 0, is MI_PROC.
    f.DBGUserNapake->setCurrentIndex(f.DBGUserNapake->model()->index(4, 0));
    emit f.DBGUserNapake->clicked(f.DBGUserNapake->currentIndex());
    EXPECT_TRUE(f.meProcedura->toPlainText().startsWith("CREATE OR REPLACE procedure MI_PROC")) 
        << f.meProcedura->toPlainText().toStdString();
    // The source shown here still names DARV; the owner is replaced only when the objects are
    // created again.
    EXPECT_TRUE(f.sestaviIzvorObjekta(f.quInvalid, one.darv).endsWith("DARV.MI_PCK.f(1); end;\r\n"));

    // A marker value: the recompilation may set the DARV side of the context but must leave the
    // PLOMEK side as it is.
    fm->ctx.currUserAsPlomek = "KEEP_P";
    f.btPrevediInvalide->click();
    // MI_BAD still refers to a missing table after the owner is replaced, so it is the one object
    // that reports an error.
    ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
    EXPECT_TRUE(messages[0].contains("ORA-00942")) << messages[0].toStdString();
    // The function, package and MI_PROC become valid because their DARV names now lead to the
    // installation's own objects. Both views stay invalid, even MI_VB whose table exists there, so
    // views are not created again by this button.
    EXPECT_EQ(asSystem("select object_name || '/' || object_type || '/' || status from dba_objects where owner = '" +
                       one.darv + "' and object_type <> 'TABLE' order by object_name, object_type").toStdString(),
              "GETSEQUENCE/FUNCTION/VALID,MI_BAD/PROCEDURE/INVALID,MI_PCK/PACKAGE/VALID,MI_PCK/PACKAGE BODY/VALID,"
              "MI_PROC/PROCEDURE/VALID,MI_VA/VIEW/INVALID,MI_VB/VIEW/INVALID");
    EXPECT_EQ(fm->ctx.currUserAsDarv, one.darv);
    EXPECT_EQ(fm->ctx.currUserAsPlomek, "KEEP_P");
    EXPECT_TRUE(f.osOracleTMP.Connected());

    // "Napake": the owners with invalid units, their objects and error lines;
    // recompiling in place (no substitution) mends what the new table
    // completes and leaves the views that still name DARV.
    f.pcMU->setCurrentWidget(f.TabErrors);
    QStringList owners;
    for (int r = 0; r < f.quErrorUpor.BufferCount(); ++r)
        owners << f.quErrorUpor.BufferText(r, 0);
    // Stops the test if the owner is missing, as indexOf would then give -1 and the next line
    // would choose no row.
    ASSERT_TRUE(owners.contains(one.darv)) << owners.join(',').toStdString();
    f.DBGrid1->setCurrentIndex(f.DBGrid1->model()->index(int(owners.indexOf(one.darv)), 0));
    emit f.DBGrid1->clicked(f.DBGrid1->currentIndex());
    EXPECT_EQ(listed(f.quErrors).join(',').toStdString(), "MI_BAD/PROCEDURE,MI_VA/VIEW,MI_VB/VIEW");
    EXPECT_FALSE(f.quErrorsVrstice.IsEmpty());
    // MI_BAD was stored with the installation's own name in place of DARV by the earlier step, so
    // a table in this schema is enough for it to compile now.
    execAs(one.darv, userPw(one.darv), {"create table MI_NONE (A number)"});
    f.btPrevediUpor->click();
    EXPECT_EQ(listed(f.quErrors).join(',').toStdString(), "MI_VA/VIEW,MI_VB/VIEW");
}

TEST(MoreInstallStatements, RecompileStatementPerType)
{
    // A package body has no ALTER statement of its own in Oracle: it is compiled through ALTER
    // PACKAGE with the word BODY. The blank after COMPILE belongs to the expected text for the
    // other types.
    for (const auto &[type, statement] : QList<QPair<QString, QString>>{
             {"PACKAGE", "ALTER PACKAGE D1.P COMPILE PACKAGE"},
             {"PACKAGE BODY", "ALTER PACKAGE D1.P COMPILE BODY"},
             {"PROCEDURE", "ALTER PROCEDURE D1.P COMPILE "},
             {"VIEW", "ALTER VIEW D1.P COMPILE "}})
        EXPECT_EQ(TfmMoreUsers::stavekPrevajanja("D1", "P", type), statement);
}

// A trigger's end is found by counting words: T1 has three lines with BEGIN, one of them a
// comment, and so needs three END; lines, while end if; does not count. T2 never reaches its END;
// and must be left out.
TEST(MoreInstallLog, TriggerStatementsOfAnImportLog)
{
    const QString wrappedLine = "   if :new.WHO is null then :new.WHO := 'abcdefghijklmnopqrstuvwxyz012345678'";
    // A log line of 77 characters between its quotes is taken as broken by the width, and the next
    // line is joined to it without a line break or its leading blanks. The check guards the
    // literal against a change of length.
    ASSERT_EQ(wrappedLine.size(), 77);
    const QStringList log = {
        "IMP-00017: following statement failed with ORACLE error 942:",
        " \"CREATE TRIGGER \"DARV\".T1 BEFORE INSERT ON \"DARV\".\"MU_T\" FOR EACH ROW \"",
        " \"BEGIN\"",
        " \"  -- no BEGIN here, but it counts\"",
        " \"  BEGIN\"",
        "\"" + wrappedLine + "\"",
        " \"      ; end if;\"",
        " \"  END;\"",
        " \"  END;\"",
        " \"END;\"",
        "IMP-00017: following statement failed with ORACLE error 942:",
        " \"CREATE TRIGGER \"DARV\".T2 AFTER DELETE ON \"DARV\".\"MU_T\" \"",
        " \"BEGIN\"",
        " \"  null;\"",
    };
    const auto found = TfmMoreUsers::triggerjiIzLoga(log);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].head.toStdString(), " CREATE TRIGGER DARV.T1 BEFORE INSERT ON DARV.MU_T FOR EACH ROW ");
    EXPECT_EQ(found[0].statement.toStdString(),
              " CREATE TRIGGER DARV.T1 BEFORE INSERT ON DARV.MU_T FOR EACH ROW \r\n BEGIN\r\n   -- no BEGIN here, but it "
              "counts\r\n   BEGIN\r\n" + wrappedLine.toStdString() + "; end if;\r\n   END;\r\n   END;\r\n END;");
    // All double quotes go, those inside the text too, while the blanks around it stay. The next
    // helper removes blanks at the front only.
    EXPECT_EQ(TfmMoreUsers::odstraniNarekovaje(" \"a\"\"b\" "), " ab ");
    EXPECT_EQ(TfmMoreUsers::odstraniVodilnePresledke("   a b "), "a b ");
}

// First reads a log with one trigger that can be created and one whose table is missing, then runs
// the audit files. Success is judged by what the database holds and by what the new trigger does
// to an inserted row.
TEST_F(MoreInstallTest, TriggersFromTheImportLogAndTheAuditFiles)
{
    const Installation one = makeInstallation(1, db.alias());
    superExec("UPDATE tavo_util.tavo_instalations SET username = user_darv");
    execAs("SYSTEM", pw("SYSTEM"), {"GRANT CREATE TRIGGER, CREATE PROCEDURE, CREATE VIEW TO " + one.darv,
                                    "GRANT CREATE ANY TRIGGER TO DARV"});
    withLogParam(one.darv);
    const QString logs = m_root.path() + "/importlog/";
    ASSERT_TRUE(QDir().mkpath(logs));
    // The break falls inside a string literal, so a line break or a lost character at the join
    // would change the trigger's text.
    const QString wrapped = "   :new.WHO := substr('abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqr";
    ASSERT_EQ(wrapped.size(), 77);
    // The form is given only the folder later; the file's name is made from the chosen owner in
    // lower case with the extension .LOG.
    writeFile(logs + one.darv.toLower() + ".LOG",
              platform::toAnsi(QStringList{
                  ". importing DARV's objects into " + one.darv,
                  " \"CREATE TRIGGER \"DARV\".MI_TRG1 BEFORE INSERT ON \"DARV\".\"MU_T\" FOR EACH ROW \"",
                  " \"BEGIN\"",
                  " \"" + wrapped + "\"",
                  " \"  stu', 1, 5);\"",
                  " \"  /* BEGIN */ IF :new.KDAJ IS NULL THEN BEGIN :new.KDAJ := SYSDATE; END; END IF;\"",
                  " \"END;\"",
                  " \"CREATE TRIGGER \"DARV\".MI_TRG2 BEFORE INSERT ON \"DARV\".\"NO_SUCH\" FOR EACH ROW \"",
                  " \"BEGIN NULL; END;\"",
                  "Import terminated successfully with warnings."}
                                  .join("\r\n")));
    TfmMoreUsers &f = openForm();
    f.pcMU->setCurrentWidget(f.tabLogFile);
    f.dbgLog->setCurrentIndex(f.dbgLog->model()->index(0, 0));
    emit f.dbgLog->clicked(f.dbgLog->currentIndex());
    f.edLogFile->setText(logs);
    f.Button1->click();
    EXPECT_TRUE(f.meLogFile->toPlainText().contains("MI_TRG1"));
    f.btIzvedi->click();
    EXPECT_EQ(messages, QStringList{"KONEC PREVAJANJA NAPAK IZ LOG DATOTEKE!"});
    // Only the failed trigger is listed, by its head. One of the two blanks after the colon is the
    // head's own, left over from the log line.
    EXPECT_EQ(f.meTrigg->toPlainText().toStdString(),
              "NOK:   CREATE TRIGGER DARV.MI_TRG2 BEFORE INSERT ON DARV.NO_SUCH FOR EACH ROW ");
    EXPECT_EQ(asSystem("select trigger_name from dba_triggers where owner = '" + one.darv + "'"), "MI_TRG1");
    execAs(one.darv, userPw(one.darv), {"insert into MU_T (WHO) values (null)"});
    // The insert gives no values, so both come from the trigger: substr cuts the joined text to
    // abcde, and D stands for a date that was filled in.
    EXPECT_EQ(asSystem("select WHO || '/' || nvl2(KDAJ, 'D', '-') from " + one.darv + ".MU_T").toStdString(),
              "abcde/D");

    // The audit files: one missing, one refused.
    const QString mu = progDir() + "/MU_proc/";
    ASSERT_TRUE(QDir().mkpath(mu));
    int n = 0;
    // Each of the 13 files makes a procedure with its own number, MI_AU1 to MI_AU13, so the valid
    // ones can be counted afterwards.
    for (const char *file : {"bt107par.sql", "PckaudclMU.sql", "PcbaudclMU.sql", "AU101UP0.SQL", "AU210REQ.sql",
                             "au231con.sql", "au232po0.sql", "au260ak0.sql", "AU262ST0.SQL", "AU267PS0.SQL",
                             "au500DG0.sql", "au500HC0.SQL", "au500lab.sql"})
        writeFile(mu + file, QString("CREATE OR REPLACE PROCEDURE DARV.MI_AU%1 AS BEGIN NULL; END;").arg(++n).toUtf8());
    // Replaces the content of the last file, so MI_AU13 is never made. That leaves the 12 valid
    // procedures counted below, and the view over a missing table is one of the two reported
    // errors.
    writeFile(mu + "au500lab.sql", "CREATE OR REPLACE VIEW DARV.MI_AUV AS SELECT * FROM DARV.NO_SUCH");
    messages.clear();
    f.btPrevediSpecialneBloke->click();
    EXPECT_EQ(messages, QStringList{"Prevedene procedure in triggerji za Audit   z 2 napak"});
    EXPECT_EQ(asSystem("select count(*) from dba_objects where owner = '" + one.darv +
                       "' and object_name like 'MI_AU%' and status = 'VALID'"),
              "12");
    EXPECT_FALSE(f.osOracleTMP.Connected());
}

// The register row is written past the form, which would have refused the name on entry. The
// commands must therefore check the name again when they read it, before they build a path or a
// statement from it.
TEST_F(MoreInstallTest, AnInvalidRegisteredNameReachesNoStatementOrFile)
{
    superExec("INSERT INTO tavo_util.tavo_instalations (userindex, username, instance, user_darv, pass_darv) VALUES "
              "(1, 'I1', '" + db.alias() + "', 'X;DROP', 'p')");
    TfmMoreUsers &f = openForm();
    f.pcMU->setCurrentWidget(f.tabLogFile);
    // Each button must give this one message and nothing else; a further one would mean that the
    // command went on after the check.
    for (QPushButton *b : {f.Button1, f.btIzvedi, f.btPrevediSpecialneBloke}) {
        messages.clear();
        b->click();
        EXPECT_EQ(messages, QStringList{"Neveljavno ime uporabnika: X;DROP"}) << b->objectName().toStdString();
    }
    f.pcMU->setCurrentWidget(f.tabInvalid);
    messages.clear();
    f.btPrevediInvalide->click();
    EXPECT_EQ(messages, QStringList{"Neveljavno ime uporabnika: X;DROP"});
}

} // namespace
} // namespace tavo::test
