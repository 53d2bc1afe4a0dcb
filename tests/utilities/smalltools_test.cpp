// The workbench's small utility forms against the stand-in, opened through
// the main window's menu items.
#include "platform/codepage.h"
#include "tests/workbench/workbench_db.h"
#include "utilities/commands.h"
#include "utilities/longlog.h"
#include "utilities/usercomm.h"
#include "workbench/formhooks.h"

#include <QAction>
#include <QApplication>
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

// The tests share one pattern: start() logs on and wires the commands, a menu action opens the
// form, and TearDown deletes whatever form of the two types is still open before the base class
// cleans up.
class SmallToolsTest : public WorkbenchDbTest
{
protected:
    void TearDown() override
    {
        // The responder from comments() refers to locals of a finished call, so it is dropped
        // before anything else happens.
        workbench::setModalResponder({});
        // Guarded pointers, as deleting one form could also destroy another in the list; a null
        // one is then skipped without harm.
        QList<QPointer<QWidget>> opened;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfmLongLogins *>(w) || qobject_cast<TfmComments *>(w))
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
    // Runs the comments item; act gets the form while it is shown.
    void comments(const std::function<void(TfmComments &)> &act)
    {
        // Set inside the responder and checked at the end, so a menu item that shows no dialog
        // fails the test.
        bool shown = false;
        workbench::setModalResponder([&](QDialog &d) {
            auto *f = qobject_cast<TfmComments *>(&d);
            ASSERT_NE(f, nullptr);
            shown = true;
            act(*f);
            // Without this click the modal form would stay open and trigger() would not return.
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
    // The first opening must find no file, whatever an earlier run left behind.
    QFile::remove(file);
    comments([&](TfmComments &f) {
        EXPECT_EQ(f.commentFile(), progDir() + "/sqlComm.txt");
        EXPECT_TRUE(f.meComments->toPlainText().isEmpty());
        f.meComments->setPlainText("čšž prva\ndruga");
        f.spSaveComments->click();
    });
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Two lines typed with "\n" are stored with "\r\n" after each, the last included, in the ANSI
    // code page.
    EXPECT_EQ(saved.readAll(), platform::toAnsi("čšž prva\r\ndruga\r\n"));
    comments([](TfmComments &f) { EXPECT_EQ(f.meComments->toPlainText().toStdString(), "čšž prva\ndruga"); });

    // In a folder that does not exist, loading gives an empty memo without a word and saving gives
    // the single message counted below.
    fm->ctx.currCommentsFile = progDir() + "/no/such/folder/";
    comments([](TfmComments &f) {
        EXPECT_TRUE(f.meComments->toPlainText().isEmpty());
        f.spSaveComments->click();
    });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(progDir() + "/no/such/folder/sqlComm.txt: ")) << messages[0].toStdString();
}

TEST_F(SmallToolsTest, LongLoginsBeforeAMoment)
{
    start();
    ora::TOracleSession other;
    other.LogOn("DARV", StandinDatabase::password("DARV"), db.alias());
    // The session finds its own SID through its audit number, to be looked for in the form's list.
    const QString sid = value(other, "select sid from v$session where audsid = userenv('SESSIONID')");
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
    // Returns whether the second session is among those the form lists for the given moment. Only
    // date, hour and minute are passed on; seconds are lost.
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
    // The log-on time was cut to its minute, so that minute itself is too early to list the
    // session, and one minute later is enough.
    EXPECT_FALSE(listed(logon));
    EXPECT_TRUE(f->dbLogini->isVisibleTo(f));
    EXPECT_TRUE(listed(logon.addSecs(60)));
    // The refused date must not touch the list, so its length is kept for comparison.
    const int rows = f->quLongLogins.BufferCount();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    f->edDatum->setText("32.13.2024");
    f->btRefresh->click();
    EXPECT_EQ(messages, QStringList{"Incorrect date (DD.MM.YYYY  HH:MI)!"});
    EXPECT_EQ(f->quLongLogins.BufferCount(), rows);
}

} // namespace
} // namespace tavo::test
