// Object grants, opened from the main window's "&Pravice" menu, against the
// stand-in: the grid of an owner's objects with a grantee's privileges, grants
// and revokes per selected row, and the overview by grantee and object.
#include "tests/monitor/monitor_fixture.h"

#include "monitor/users/grants.h"
#include "monitor/frame/monitor.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace tavo;
using namespace tavo::test;
using monitor::TfmAddGrante;
using monitor::TfmMonitor;
using monitor::TfmObjectGrantee;

namespace {

// Fixture for the grants tests. SetUp builds two database users, a role, five tables and a
// procedure, with known starting grants; a test then logs on through start(), drives a form by its
// widgets, and checks the grid, the texts of the message boxes and the database itself through
// privs() and readerReads().
class GrantsTest : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        // Message boxes are answered here so that a test never waits for a click. A box with an OK
        // button gets OK; otherwise the button named by answer is clicked, so a test chooses Yes
        // or No by setting answer beforehand.
        m_old = common::setMessageResponder([this](common::TMessageForm &f) {
            texts << f.message()->text();
            if (QPushButton *ok = f.button(common::mbOK))
                ok->click();
            else if (QPushButton *b = f.button(answer))
                b->click();
        });
        // The owner: an administrator of the business application who may read the dictionary.
        for (const QString &u : {owner(), reader()}) {
            super(("SELECT sys.ora_ddl('CREATE USER " + u + " IDENTIFIED BY PW1')").toStdString());
            super(("SELECT sys.ora_ddl('GRANT CREATE SESSION, SELECT ANY DICTIONARY TO " + u + "')").toStdString());
        }
        // Both users get useradmi 1, so a difference between them in a test comes from who owns
        // the objects, not from their standing in the application.
        super(("INSERT INTO darv.murq_users (user__id, username, useradmi) VALUES (990002, '" + owner() + "', 1), (990003, '"
               + reader() + "', 1)").toStdString());
        super(("SELECT sys.ora_ddl('CREATE ROLE " + role() + "')").toStdString());
        for (const char *t : {"GT_A", "GT_B", "GT_C", "GT_ALL", "GT_SEL"}) {
            super(("CREATE TABLE " + owner() + "." + t + " (a integer)").toLower().toStdString());
            // The superuser creates the tables, so ownership has to be handed over; without it the
            // owner could not grant on them.
            super(("ALTER TABLE " + owner() + "." + t + " OWNER TO " + owner()).toLower().toStdString());
        }
        super(("SELECT sys.ora_ddl('CREATE OR REPLACE PROCEDURE " + owner() + ".GT_PROC IS BEGIN NULL; END;')").toStdString());
        ddl("GRANT EXECUTE ON " + owner() + ".GT_PROC TO " + role());
        // GT_ALL starts with all five privileges and GT_SEL with one, which gives the grid a
        // complete and an incomplete row for the role. GT_A, GT_B and GT_C start with no grants.
        ddl("GRANT SELECT, INSERT, DELETE, UPDATE, ALTER ON " + owner() + ".GT_ALL TO " + role());
        ddl("GRANT SELECT ON " + owner() + ".GT_SEL TO " + role());
    }
    void TearDown() override
    {
        // The window goes first, while the responder and the members it captures still exist, so a
        // message raised during closing is still answered.
        fm.reset();
        common::setMessageResponder(m_old);
        if (db.ok()) {
            Pg pg(db.superConninfo());
            for (const QString &u : {owner(), reader(), role()}) {
                const std::string r = u.toLower().toStdString();
                // Roles belong to the whole PostgreSQL server, not to one database, so they would
                // outlive the test database. DROP OWNED comes first because a role that still owns
                // objects or holds privileges cannot be dropped. The IF EXISTS test lets this run
                // after a SetUp that stopped halfway.
                pg.tryQuery("DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = '" + r
                            + "') THEN DROP OWNED BY " + r + " CASCADE; DROP ROLE " + r + "; END IF; END $$");
            }
        }
        MonitorTest::TearDown();
    }
    // The database name is part of the user and role names, which keeps them apart from those of a
    // test running on another database of the same server. Upper case is the Oracle spelling; the
    // catalog lookup in TearDown uses lower case.
    QString owner() const { return QStringLiteral("O") + db.databaseName().toUpper(); }
    QString reader() const { return QStringLiteral("G") + db.databaseName().toUpper(); }
    QString role() const { return QStringLiteral("R") + db.databaseName().toUpper(); }
    // The statement is placed inside a quoted SQL literal as it stands, so it must not contain a
    // single quote.
    void ddl(const QString &statement) { super(("SELECT sys.ora_ddl('" + statement + "')").toStdString()); }
    // Opens the main window and logs on as the given user. It has to follow any grants the test
    // wants in place from the beginning.
    void start(const QString &user)
    {
        // The answer is queued before the window exists, so the log-on finds it waiting.
        script.queue << Logon{user, QStringLiteral("PW1"), db.alias()};
        fm = std::make_unique<TfmMonitor>(TAVO_MON_FILE);
        fm->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return script.shown > 0; }));
        ASSERT_TRUE(fm->ctx.osOracle.Connected()) << texts.join(u'\n').toStdString();
        // Drops messages from the log-on, so later checks on texts see just what the test itself
        // caused.
        texts.clear();
    }
    // Opens the grant form from the menu and returns it. The form lives in an MDI subwindow that
    // owns it, so callers must not delete it.
    TfmAddGrante *openAdd()
    {
        fm->mnUporabikGrupa->trigger();
        auto *f = qobject_cast<TfmAddGrante *>(fm->mdiArea->activeSubWindow()->widget());
        EXPECT_TRUE(f->parentWidget()->isMaximized());
        return f;
    }
    // A cell without an item reads as an empty string, the same as an item with empty text. A row
    // of -1 from find() gives all empty strings, so a missing object fails the comparison instead
    // of crashing.
    static QStringList row(const QTableWidget *g, int r)
    {
        QStringList out;
        for (int c = 0; c < g->columnCount(); ++c)
            out << (g->item(r, c) ? g->item(r, c)->text() : QString());
        return out;
    }
    // Exact, case-sensitive match on the first column. The result is -1 when the object is not
    // listed, which tests also use to prove that a filter left it out.
    static int find(const QTableWidget *g, const QString &name)
    {
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->item(r, 0) && g->item(r, 0)->text() == name)
                return r;
        return -1;
    }
    static QStringList header(const QTableWidget *g)
    {
        QStringList out;
        for (int c = 0; c < g->columnCount(); ++c)
            out << g->horizontalHeaderItem(c)->text();
        return out;
    }
    // Sets both states, so a right checked by default, such as "ALL", is cleared too. A name that
    // is not in the list leaves nothing checked.
    static void checkOnly(QListWidget *l, const QString &right)
    {
        for (int i = 0; i < l->count(); ++i)
            l->item(i)->setCheckState(l->item(i)->text() == right ? Qt::Checked : Qt::Unchecked);
    }
    // Adds the rows one at a time to an emptied selection, so the order of the list is the order
    // of selecting. That lets a test select out of grid order.
    void selectRows(QTableWidget *g, const QList<int> &rows)
    {
        g->clearSelection();
        for (const int r : rows)
            g->selectionModel()->select(g->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Reads the reader's privileges on one object from the dictionary, sorted and joined by
    // commas, for example "SELECT,UPDATE". With no grants the aggregate is NULL, which the tests
    // compare as an empty string. Grants to the role are not counted.
    QString privs(const QString &object) const
    {
        return QString::fromStdString(Pg(db.superConninfo()).value(
            ("SELECT string_agg(privilege, ',' ORDER BY privilege) FROM sys.dba_tab_privs WHERE owner = '" + owner()
             + "' AND table_name = '" + object + "' AND grantee = '" + reader() + "'").toStdString()));
    }
    // Proves a grant by use: a separate session logs on as the reader and queries the table.
    // Log-on stands outside the try block, so a failed log-on throws instead of passing for a
    // missing privilege. The error text is set only when false is returned.
    bool readerReads(const QString &table, QString *error = nullptr) const
    {
        ora::TOracleSession s;
        s.LogOn(reader(), QStringLiteral("PW1"), db.alias());
        ora::TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL(QStringLiteral("select count(*) from ") + owner() + u'.' + table);
        try {
            q.Execute();
            return true;
        } catch (const ora::EOracleError &e) {
            if (error)
                *error = e.Message();
            return false;
        }
    }

    LogonScript script;
    std::unique_ptr<TfmMonitor> fm;
    QStringList texts;
    // Used only for boxes without an OK button.
    common::TMsgDlgBtn answer = common::mbYes;

private:
    common::MessageResponder m_old;
};

TEST_F(GrantsTest, GridOfAProcedureAndOfTables)
{
    start(owner());
    // The tool button opens the same form.
    fm->tbRights->trigger();
    auto *f = qobject_cast<TfmAddGrante *>(fm->mdiArea->activeSubWindow()->widget());
    ASSERT_NE(f, nullptr);
    f->cbUser->setEditText(owner());
    f->cbType->setCurrentText(QStringLiteral("PROCEDURE"));
    // Choosing the type refills the list of rights, and a procedure has just one. The count is
    // asserted first because the next lines use item 0.
    ASSERT_EQ(f->cblRights->count(), 1);
    EXPECT_EQ(f->cblRights->item(0)->text(), QStringLiteral("EXECUTE"));
    EXPECT_EQ(f->cblRights->item(0)->checkState(), Qt::Checked);
    f->cbGranteRole->setEditText(role());
    // The role already holds EXECUTE on GT_PROC, so the row is wanted with its privilege and not
    // filtered out as complete.
    f->cbWithout->setChecked(false);
    f->btOsvezi->click();
    EXPECT_TRUE(texts.isEmpty()) << texts.join(u'\n').toStdString();
    EXPECT_EQ(header(f->sgGrante), QStringList({QStringLiteral("PROCEDURE"), QStringLiteral("PRIVILEGE")}));
    ASSERT_GE(find(f->sgGrante, QStringLiteral("GT_PROC")), 0);
    EXPECT_EQ(row(f->sgGrante, find(f->sgGrante, QStringLiteral("GT_PROC"))),
              QStringList({QStringLiteral("GT_PROC"), QStringLiteral("EXECUTE")}));

    // Tables with "ALL": one holding all five is left out while "Prikaži objekte brez pravic" is on.
    f->cbType->setCurrentText(QStringLiteral("TABLE"));
    EXPECT_EQ(f->cblRights->item(0)->text(), QStringLiteral("ALL"));
    EXPECT_EQ(f->cblRights->item(0)->checkState(), Qt::Checked);
    f->cbWithout->setChecked(true);
    f->btOsvezi->click();
    EXPECT_EQ(header(f->sgGrante), QStringList({QStringLiteral("TABLE"), QStringLiteral("SELECT"), QStringLiteral("INSERT"),
                                                QStringLiteral("DELETE"), QStringLiteral("UPDATE"), QStringLiteral("ALTER")}));
    EXPECT_EQ(find(f->sgGrante, QStringLiteral("GT_ALL")), -1);
    EXPECT_EQ(row(f->sgGrante, find(f->sgGrante, QStringLiteral("GT_SEL"))),
              QStringList({QStringLiteral("GT_SEL"), QStringLiteral("Yes"), QString(), QString(), QString(), QString()}));
    // Five tables less GT_ALL, which the role holds completely, leaves four.
    EXPECT_EQ(f->sgGrante->rowCount(), 4);
    f->cbWithout->setChecked(false);
    f->btOsvezi->click();
    EXPECT_EQ(row(f->sgGrante, find(f->sgGrante, QStringLiteral("GT_ALL"))),
              QStringList({QStringLiteral("GT_ALL"), QStringLiteral("Yes"), QStringLiteral("Yes"), QStringLiteral("Yes"),
                           QStringLiteral("Yes"), QStringLiteral("Yes")}));
    // A view offers no ALTER.
    f->cbType->setCurrentText(QStringLiteral("VIEW"));
    EXPECT_EQ(f->cblRights->count(), 5);

    // Missing owner, missing grantee, a grantee in neither list: a message and nothing runs.
    texts.clear();
    f->cbType->setCurrentText(QStringLiteral("TABLE"));
    f->cbUser->setEditText(QString());
    f->btOsvezi->click();
    // The owner is put back before the grantee is emptied, so each of the three refreshes has one
    // thing wrong and gives one message.
    f->cbUser->setEditText(owner());
    f->cbGranteRole->setEditText(QString());
    f->cbGranteUser->setEditText(QString());
    f->btOsvezi->click();
    f->cbGranteUser->setEditText(QStringLiteral("X;DROP"));
    f->btOsvezi->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("YOU MUST ENTER USER!"),
                                  QStringLiteral("YOU MUST ENTER GRANTE USER OR GRANTE ROLE!"),
                                  QStringLiteral("NEZNAN UPORABNIK ALI ROLA: X;DROP")}));
}

TEST_F(GrantsTest, GrantAndRevokeSelectedRowsInOrder)
{
    // The owner as typed at log-on, in lower case, owns the upper-case owner's objects.
    start(owner().toLower());
    // In debug mode the executed statements are shown as messages, which is how the GRANT texts
    // reach the list checked below.
    fm->mnDebug->trigger();
    TfmAddGrante *f = openAdd();
    f->cbUser->setEditText(owner());
    f->cbGranteUser->setEditText(reader());
    f->edObject->setText(QStringLiteral("GT_"));
    // With "ALL" cleared, the refresh lists tables lacking SELECT and the button grants SELECT
    // alone.
    checkOnly(f->cblRights, QStringLiteral("SELECT"));
    f->btOsvezi->click();
    const int a = find(f->sgGrante, QStringLiteral("GT_A")), b = find(f->sgGrante, QStringLiteral("GT_B")),
              c = find(f->sgGrante, QStringLiteral("GT_C"));
    ASSERT_GE(a, 0);
    // Selected as C, A, B, but the grants are expected as A, B, C: the form must work down the
    // grid and not follow the order of selecting.
    selectRows(f->sgGrante, {c, a, b});
    texts.clear();
    f->btDodaj->click();
    QStringList grants;
    for (const QString &t : texts)
        if (t.startsWith(QStringLiteral("GRANT ")))
            grants << t;
    EXPECT_EQ(grants, QStringList({QStringLiteral("GRANT SELECT ON ") + owner() + QStringLiteral(".GT_A TO ") + reader(),
                                   QStringLiteral("GRANT SELECT ON ") + owner() + QStringLiteral(".GT_B TO ") + reader(),
                                   QStringLiteral("GRANT SELECT ON ") + owner() + QStringLiteral(".GT_C TO ") + reader()}));
    for (const QString &t : {QStringLiteral("GT_A"), QStringLiteral("GT_B"), QStringLiteral("GT_C")}) {
        EXPECT_EQ(privs(t), QStringLiteral("SELECT")) << t.toStdString();
        EXPECT_TRUE(readerReads(t));
    }
    // Auto refresh: the granted tables are no longer listed as lacking SELECT.
    EXPECT_EQ(find(f->sgGrante, QStringLiteral("GT_A")), -1);

    // With the filter on, the tables just granted would stay hidden and could not be selected for
    // the revoke.
    f->cbWithout->setChecked(false);
    f->btOsvezi->click();
    // The rows are looked up again because the refreshes changed the grid, so the earlier indexes
    // no longer hold.
    selectRows(f->sgGrante, {find(f->sgGrante, QStringLiteral("GT_A")), find(f->sgGrante, QStringLiteral("GT_B"))});
    f->btBrisi->click();
    EXPECT_EQ(privs(QStringLiteral("GT_A")), QString());
    QString error;
    EXPECT_FALSE(readerReads(QStringLiteral("GT_A"), &error));
    EXPECT_FALSE(error.isEmpty());
    // GT_C was not selected, so its grant must survive the revoke.
    EXPECT_TRUE(readerReads(QStringLiteral("GT_C")));
}

TEST_F(GrantsTest, AFailingRowAsksAndNoStops)
{
    start(owner());
    TfmAddGrante *f = openAdd();
    f->cbUser->setEditText(owner());
    f->cbGranteUser->setEditText(reader());
    f->edObject->setText(QStringLiteral("GT_"));
    checkOnly(f->cblRights, QStringLiteral("SELECT"));
    // Keeps the grid as it was read, without a refresh after the grants.
    f->cbAutoRefresh->setChecked(false);
    f->btOsvezi->click();
    const int a = find(f->sgGrante, QStringLiteral("GT_A")), b = find(f->sgGrante, QStringLiteral("GT_B")),
              c = find(f->sgGrante, QStringLiteral("GT_C"));
    // The second row's table goes after the list was read.
    super(("DROP TABLE " + owner() + ".gt_b").toLower().toStdString());
    selectRows(f->sgGrante, {a, b, c});
    // The question has no OK button, so the responder falls through to this answer.
    answer = common::mbNo;
    texts.clear();
    f->btDodaj->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("RESTRICTED RIGHTS!    CONTINUE ?")}));
    // The grant made before the failure stays, and after No the third row is not attempted: GT_A
    // has SELECT, GT_C has nothing.
    EXPECT_EQ(privs(QStringLiteral("GT_A")), QStringLiteral("SELECT"));
    EXPECT_EQ(privs(QStringLiteral("GT_C")), QString());
}

TEST_F(GrantsTest, OnlyTheOwnerGrants)
{
    // The reader may read the dictionary, so the grid fills as it does for the owner; the refusal
    // comes only at the grant.
    start(reader());
    TfmAddGrante *f = openAdd();
    f->cbUser->setEditText(owner());
    f->cbGranteRole->setEditText(role());
    f->cbWithout->setChecked(false);
    f->btOsvezi->click();
    ASSERT_GT(f->sgGrante->rowCount(), 0);
    selectRows(f->sgGrante, {0});
    texts.clear();
    f->btDodaj->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("You are not the owner!")}));
    EXPECT_EQ(privs(f->sgGrante->item(0, 0)->text()), QString());
}

TEST_F(GrantsTest, OverviewByGranteeAndObject)
{
    // Two of the five privileges on GT_A and all five on GT_B, to get both forms of the PRIVILEGE
    // column: a list, and the short "ALL".
    ddl("GRANT SELECT, UPDATE ON " + owner() + ".GT_A TO " + reader());
    ddl("GRANT SELECT, INSERT, DELETE, UPDATE, ALTER ON " + owner() + ".GT_B TO " + reader());
    start(owner());
    fm->mnObjektnePravice->trigger();
    auto *g = qobject_cast<TfmObjectGrantee *>(fm->mdiArea->activeSubWindow()->widget());
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->parentWidget()->isMaximized());
    EXPECT_EQ(header(g->sgGrantee), QStringList({QStringLiteral("GRANTEE"), QStringLiteral("OBJECT"), QStringLiteral("OWNER"),
                                                 QStringLiteral("PRIVILEGE"), QStringLiteral("GRANTOR")}));
    g->edOwner->setText(owner());
    g->edGrantee->setText(reader());
    g->btOsvezi->click();
    ASSERT_EQ(g->sgGrantee->rowCount(), 2);
    // The grantor is the owner although the superuser ran the grant, because PostgreSQL records a
    // superuser's grant as made by the object's owner.
    EXPECT_EQ(row(g->sgGrantee, 0), QStringList({reader(), QStringLiteral("GT_A"), owner(), QStringLiteral("SELECT,UPDATE"), owner()}));
    EXPECT_EQ(row(g->sgGrantee, 1), QStringList({reader(), QStringLiteral("GT_B"), owner(), QStringLiteral("ALL"), owner()}));
    // The filters narrow: object, privilege; a "%" in a filter is only a pattern.
    g->edObject->setText(QStringLiteral("GT_B"));
    g->btOsvezi->click();
    EXPECT_EQ(g->sgGrantee->rowCount(), 1);
    g->edObject->clear();
    // GT_B is shown as "ALL" but must still match a filter on INSERT, while GT_A with SELECT and
    // UPDATE drops out. The object filter was cleared so that the privilege alone decides.
    g->cbPriv->setCurrentText(QStringLiteral("INSERT"));
    g->btOsvezi->click();
    ASSERT_EQ(g->sgGrantee->rowCount(), 1);
    EXPECT_EQ(row(g->sgGrantee, 0)[1], QStringLiteral("GT_B"));
    g->cbPriv->setCurrentText(QStringLiteral("ALL"));
    // A lone quote has to be taken as plain text: no grantee has that name, so the row from the
    // previous refresh must disappear.
    g->edGrantee->setText(QStringLiteral("'"));
    g->btOsvezi->click();
    EXPECT_EQ(g->sgGrantee->rowCount(), 0);
}

} // namespace
