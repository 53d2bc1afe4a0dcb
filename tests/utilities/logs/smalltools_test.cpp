// The workbench's small utility forms against the stand-in, opened through
// the main window's menu items.
#include "common/dialoghooks.h"
#include "platform/codepage.h"
#include "tests/workbench/workbench_db.h"
#include "utilities/frame/commands.h"
#include "utilities/logs/longlog.h"
#include "utilities/logs/napref.h"
#include "utilities/logs/naptrigg.h"
#include "utilities/frame/usercomm.h"
#include "utilities/installations/userinst.h"
#include "oracle/dataset/oraclenavigator.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QToolButton>

namespace tavo::test {
namespace {

using utilities::TfmComments;
using utilities::TfmLongLogins;

// Every test calls start() first: it logs the main window on and wires the commands that opened()
// and comments() then fire through fm. The forms found this way are top-level widgets, so TearDown
// looks them up by type; a form type added to these tests needs its own cast in that list.
class SmallToolsTest : public WorkbenchDbTest
{
protected:
    void TearDown() override
    {
        // Goes first because the responder set in comments() holds references to that call's
        // locals, which are gone once it has returned.
        common::setModalResponder({});
        // The forms are collected before the first one is deleted. Should deleting one take
        // another with it, its QPointer turns null and the delete does nothing.
        QList<QPointer<QWidget>> opened;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfmLongLogins *>(w) || qobject_cast<TfmComments *>(w) ||
                qobject_cast<utilities::TfmDisRef *>(w) || qobject_cast<utilities::TfmDisTrigg *>(w) ||
                qobject_cast<utilities::TfmInstUsers *>(w))
                opened << w;
        for (const QPointer<QWidget> &w : opened)
            delete w.data();
        WorkbenchDbTest::TearDown();
    }
    workbench::TfmMain &start()
    {
        workbench::TfmMain &w = logOn("DARV");
        utilities::wireCommands(w);
        return w;
    }
    // The form must exist by the time trigger() returns. With several forms of one type the last
    // in the widget list wins, so a test opens each type once; null means that none was found.
    template <class Form>
    Form *opened(const QString &command)
    {
        fm->action(command)->trigger();
        Form *found = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<Form *>(w))
                found = f;
        return found;
    }
    // Later checks read through the main session what these statements did, such as the value of B
    // after an insert.
    void asDarv(const QStringList &statements) { execAs("DARV", StandinDatabase::password("DARV"), statements); }
    // Runs the comments item; act gets the form while it is shown.
    void comments(const std::function<void(TfmComments &)> &act)
    {
        // The checks in act run only if the dialog appears. Without this flag a menu item that
        // opened nothing would let the test pass.
        bool shown = false;
        common::setModalResponder([&](QDialog &d) {
            auto *f = qobject_cast<TfmComments *>(&d);
            ASSERT_NE(f, nullptr);
            shown = true;
            act(*f);
            // The responder closes the form itself, after act has finished with it; nobody else is
            // there to end the modal dialog.
            f->spExit->click();
        });
        QAction *item = fm->action("mmUserComments");
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_TRUE(shown);
    }
};

TEST_F(SmallToolsTest, CommentsAreKeptInTheCommentFile)
{
    start();
    const QString file = progDir() + "/sqlComm.txt";
    // A file left by an earlier run would break the check that the first opening shows an empty
    // memo.
    QFile::remove(file);
    comments([&](TfmComments &f) {
        EXPECT_EQ(f.commentFile(), progDir() + "/sqlComm.txt");
        EXPECT_TRUE(f.meComments->toPlainText().isEmpty());
        f.meComments->setPlainText("čšž prva\ndruga");
        f.spSaveComments->click();
    });
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so the line ends are compared as stored: "\n"
    // has become "\r\n", the last line has gained one too, and the letters are in the ANSI code
    // page.
    EXPECT_EQ(saved.readAll(), platform::toAnsi("čšž prva\r\ndruga\r\n"));
    // Reading back undoes all of it: the closing line end does not come up as an empty third line.
    comments([](TfmComments &f) { EXPECT_EQ(f.meComments->toPlainText().toStdString(), "čšž prva\ndruga"); });

    // The context value is a folder prefix with its slash, to which the form adds sqlComm.txt.
    // This folder does not exist, so both loading and saving meet a bad path.
    fm->ctx.currCommentsFile = progDir() + "/no/such/folder/";
    comments([](TfmComments &f) {
        EXPECT_TRUE(f.meComments->toPlainText().isEmpty());
        f.spSaveComments->click();
    });
    // One message for the whole test: loading the missing file was silent, and only the save
    // reported its failure, with the full path in front.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(progDir() + "/no/such/folder/sqlComm.txt: ")) << messages[0].toStdString();
}

TEST_F(SmallToolsTest, LongLoginsBeforeAMoment)
{
    start();
    // A second log-on gives the list a session with a known start. It stays connected until the
    // test ends, so it is there for every refresh.
    ora::TOracleSession other;
    other.LogOn("DARV", StandinDatabase::password("DARV"), db.alias());
    const QString sid = value(other, "select sid from v$session where audsid = userenv('SESSIONID')");
    // The time is cut to the minute because the form takes only hours and minutes: a log-on at
    // 10:15:40 is read as 10:15.
    const QDateTime logon = QDateTime::fromString(
        value(other, "select to_char(logon_time, 'DD.MM.YYYY HH24:MI') from v$session where sid = " + sid),
        "dd.MM.yyyy HH:mm");
    ASSERT_TRUE(logon.isValid());
    fm->action("mmLongLogin")->trigger();
    TfmLongLogins *f = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *l = qobject_cast<TfmLongLogins *>(w))
            f = l;
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->dbLogini->isVisibleTo(f));
    // All records are fetched before the search, so a session far down the list is not missed. The
    // SIDs are compared as text.
    const auto listed = [&](const QDateTime &at) {
        f->edDatum->setText(at.toString("dd.MM.yyyy"));
        f->edUra->setText(at.toString("HH"));
        f->edMin->setText(at.toString("mm"));
        f->btRefresh->click();
        f->quLongLogins.QueryAllRecords();
        for (int r = 0; r < f->quLongLogins.BufferCount(); ++r)
            if (f->quLongLogins.BufferText(r, f->quLongLogins.FieldByName("SID").Index()) == sid)
                return true;
        return false;
    };
    // With a log-on at 10:15:40, asking for 10:15 must leave the session out and asking for 10:16
    // must show it.
    EXPECT_FALSE(listed(logon));
    EXPECT_TRUE(f->dbLogini->isVisibleTo(f));
    EXPECT_TRUE(listed(logon.addSecs(60)));
    // Counted after the last good refresh, to show that the refused date below leaves the list as
    // it was.
    const int rows = f->quLongLogins.BufferCount();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    f->edDatum->setText("32.13.2024");
    f->btRefresh->click();
    EXPECT_EQ(messages, QStringList{"Incorrect date (DD.MM.YYYY  HH:MI)!"});
    EXPECT_EQ(f->quLongLogins.BufferCount(), rows);
}

TEST_F(SmallToolsTest, DisabledForeignKeyOrphansAndEnabling)
{
    // Set before the form opens, which takes its owner from here.
    start().ctx.currOwner = "DARV";
    // The key is declared as (B, A) and (Y, X), against the column order of both tables, so a
    // wrong pairing would show. The constraint is disabled before the child rows go in, as (2, 2)
    // has no parent and would be refused. Of the others, (1, 1) has its parent and (null, 5) has
    // no complete key.
    asDarv({"create table MI_P (A number, B number, constraint MI_P_PK primary key (B, A))",
            "create table MI_C (X number, Y number, constraint MI_C_FK foreign key (Y, X) references MI_P (B, A))",
            "insert into MI_P values (1, 1)", "alter table MI_C disable constraint MI_C_FK",
            "insert into MI_C values (1, 1)", "insert into MI_C values (2, 2)", "insert into MI_C values (null, 5)"});
    auto *f = opened<utilities::TfmDisRef>("mmConstraints");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->edUser->text(), "DARV");
    ASSERT_EQ(column(f->quConsNap, "CONSTRAINT_NAME"), QStringList{"MI_C_FK"});
    EXPECT_EQ(f->laKolone->text(), "Y X");
    EXPECT_EQ(f->laTabela->text(), "DARV.MI_C");
    // Columns pair by their position in the constraint: Y with B, X with A. The null test keeps
    // out the row (null, 5), for which "not exists" alone would be true, as nothing equals null.
    const QString query = "select * from \"DARV\".\"MI_C\" tbl  where \"X\" is not null and not exists   "
                          "(select * from \"DARV\".\"MI_P\" where \"B\"=tbl.\"Y\" and \"A\"=tbl.\"X\")";
    EXPECT_EQ(f->quNapake.SQLText().toStdString(), query.toStdString());
    // Choosing a constraint only prepares the query; the button below runs it.
    EXPECT_FALSE(f->quNapake.Active());
    f->spCapture->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), query);
    f->btNapake->click();
    EXPECT_TRUE(f->dbgNapake->isVisibleTo(f));
    EXPECT_EQ(column(f->quNapake, "X"), QStringList{"2"});

    f->btEnable->click();
    // The orphan (2, 2) is still there, so the database refuses to validate the key and the
    // constraint stays in the list.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ORA-02298")) << messages[0].toStdString();
    EXPECT_EQ(column(f->quConsNap, "CONSTRAINT_NAME"), QStringList{"MI_C_FK"});
    // With the orphan gone enabling succeeds. The row (null, 5) stays and does not stand in the
    // way, since a key with a null part is not checked.
    asDarv({"delete from MI_C where X = 2"});
    messages.clear();
    f->btEnable->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(f->quConsNap.IsEmpty());
    EXPECT_TRUE(f->laKolone->text().isEmpty());

    f->edUser->setText("DARV; DROP TABLE X");
    f->btRefrNap->click();
    EXPECT_EQ(messages, QStringList{"Invalid owner: DARV; DROP TABLE X"});
}

TEST_F(SmallToolsTest, TriggersSwitchedOneOrAll)
{
    start().ctx.currOwner = "DARV";
    // One trigger fires on insert and the other on update, so the inserts below test MI_TRG alone,
    // and the letter it writes tells whether it ran.
    asDarv({"create table MI_TT (A number, B varchar2(10))",
            "create or replace trigger MI_TRG before insert on MI_TT for each row begin :new.B := 'T'; end;",
            "create or replace trigger MI_TRG2 before update on MI_TT for each row begin :new.B := 'U'; end;",
            "alter trigger MI_TRG2 disable"});
    auto *f = opened<utilities::TfmDisTrigg>("mmSearchfordisabledtriggers");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(column(f->quTrigg, "TRIGGER_NAME"), QStringList{"MI_TRG2"});
    EXPECT_FALSE(f->DBMemo->isVisibleTo(f));
    f->cbShowMemo->setChecked(true);
    EXPECT_TRUE(f->DBMemo->toPlainText().contains(":new.B := 'U'"));

    f->rbEnabled->setChecked(true);
    f->btRefresh->click();
    // The list may hold other enabled triggers, so only the presence of this one is checked.
    EXPECT_TRUE(column(f->quTrigg, "TRIGGER_NAME").contains("MI_TRG"));
    const QStringList before = column(f->quTrigg, "TRIGGER_NAME");
    // The button acts on the current row while cbAll is unchecked, so the cursor is put on MI_TRG
    // by its place in the list.
    f->quTrigg.MoveTo(int(before.indexOf("MI_TRG")));
    f->btDisable->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // Disabling leaves the rows on screen as they were; the change shows only after a refresh.
    EXPECT_EQ(column(f->quTrigg, "TRIGGER_NAME"), before);
    asDarv({"insert into MI_TT (A) values (1)"});
    // With the trigger off B stays null, which nvl turns into "-"; a trigger still on would give
    // "T".
    EXPECT_EQ(value(fm->ctx.osOracle, "select nvl(B, '-') from MI_TT where A = 1"), "-");

    f->rbDisabled->setChecked(true);
    f->btRefresh->click();
    QStringList disabled = column(f->quTrigg, "TRIGGER_NAME");
    disabled.sort();
    EXPECT_EQ(disabled, QStringList({"MI_TRG", "MI_TRG2"})) << disabled.join(',').toStdString();
    // With the box checked one click enables both listed triggers, and the list of disabled ones
    // comes back empty.
    f->cbAll->setChecked(true);
    f->btEnable->click();
    EXPECT_TRUE(f->quTrigg.IsEmpty());
    asDarv({"insert into MI_TT (A) values (2)"});
    EXPECT_EQ(value(fm->ctx.osOracle, "select B from MI_TT where A = 2"), "T");
}

TEST_F(SmallToolsTest, InstallationRegisterTemplateAndOpenTransaction)
{
    // CUST1 has no text for its system and CUST2 has one: the first is to get the template, the
    // second to keep what it has.
    superExec("INSERT INTO tavo_util.tavo_inst (inst_desc, inst_instance, inst_os) VALUES "
              "('CUST1', 'ORC1', NULL), ('CUST2', 'ORC2', 'Linux')");
    start();
    // The register's menu item is hidden by design: the form is opened as it would.
    EXPECT_FALSE(fm->action("mmInstalations")->isVisible());
    auto *f = utilities::TfmInstUsers::open(fm->ctx);
    EXPECT_EQ(column(f->quInst, "INST_DESC"), QStringList({"CUST1", "CUST2"}));
    EXPECT_EQ(f->pcInstalations->currentWidget(), f->tsFiles);

    // Browse mode: entering the page leaves the empty memo alone.
    f->quInst.MoveTo(0);
    f->pcInstalations->setCurrentWidget(f->tsOS);
    EXPECT_TRUE(f->meOS->toPlainText().isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    f->pcInstalations->setCurrentWidget(f->tsFiles);
    // The order matters: the template is filled in on entering the page, and only for a row
    // already being edited.
    f->DBNavigator1->BtnClick(ora::TOracleNavigator::nbEdit);
    f->pcInstalations->setCurrentWidget(f->tsOS);
    const QString templ = "OS                   :   \r\nHARD DISK    :   \r\nMEMORY        :  \r\n";
    EXPECT_EQ(f->quInst.FieldByName("INST_OS").AsString(), templ);
    f->DBNavigator1->BtnClick(ora::TOracleNavigator::nbPost);
    EXPECT_EQ(value(fm->ctx.osOracle, "select inst_os from tavo_util.tavo_inst where inst_desc = 'CUST1'"), templ);
    // A row with its text keeps it.
    f->pcInstalations->setCurrentWidget(f->tsFiles);
    f->quInst.MoveTo(1);
    f->DBNavigator1->BtnClick(ora::TOracleNavigator::nbEdit);
    f->pcInstalations->setCurrentWidget(f->tsOS);
    EXPECT_EQ(f->quInst.FieldByName("INST_OS").AsString(), "Linux");
    // Leaves edit mode without a change, before the refresh checks begin.
    f->DBNavigator1->BtnClick(ora::TOracleNavigator::nbCancel);

    // An open transaction of the main session: no reload.
    ora::TOracleQuery q;
    // The insert goes through the main session and is not committed, which leaves that session's
    // transaction open.
    q.SetSession(&fm->ctx.osOracle);
    q.SetSQL("insert into tavo_util.tavo_inst (inst_desc, inst_instance) values ('CUST3', 'ORC3')");
    q.Execute();
    f->edUpor->setText("CUST");
    f->btRefresh->click();
    EXPECT_EQ(messages, QStringList{"Finish Transaction!"});
    EXPECT_EQ(f->pcInstalations->currentWidget(), f->tsFiles);
    // Ends the transaction and drops CUST3 with it, so the next refresh goes through and the
    // filter picks one of the two seeded rows.
    fm->ctx.osOracle.Rollback();
    messages.clear();
    f->edUpor->setText("CUST2");
    f->btRefresh->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(column(f->quInst, "INST_DESC"), QStringList{"CUST2"});
}

} // namespace
} // namespace tavo::test
