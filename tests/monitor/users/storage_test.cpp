// The storage manager, opened from the main window's menu, against the stand-in:
// the statements its pages write from what changed, the real data files they
// make, Oracle's refusals as the server's message, the tree and its overviews.
#include "tests/monitor/monitor_fixture.h"

#include "monitor/frame/monitor.h"
#include "monitor/users/storage.h"
#include "oracle/dataset/oracledataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace tavo;
using namespace tavo::test;
using monitor::TfmMonitor;
using monitor::TfmStorage;

namespace {

// Drives the storage manager through its own widgets and menu actions and checks two results: the
// exact text of the statements it shows, and what the catalog or the disk says afterwards. SetUp
// logs on, turns on the showing of statements, opens the page in st and installs a responder that
// answers message forms and collects their texts. That list grows until a test clears it, so a
// comparison of the whole list needs a clear before the step it judges. statements() and others()
// split the list into DDL and the rest. value() and fileSize() look from outside, over a
// connection of their own.
class StorageTest : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        // Installed before the main window exists, so a message raised during logon is answered
        // too. A form with an OK button is closed through it; answer only decides forms without
        // one, such as the question before a delete. A form with neither button is recorded and
        // left alone.
        m_old = common::setMessageResponder([this](common::TMessageForm &f) {
            texts << f.message()->text();
            if (QPushButton *ok = f.button(common::mbOK))
                ok->click();
            else if (QPushButton *b = f.button(answer))
                b->click();
        });
        // The SYSTEM logon is queued before show(). The wait below runs the event loop until
        // script.shown rises above zero, and only then is the connection tested.
        script.queue << as("SYSTEM");
        fm = std::make_unique<TfmMonitor>(TAVO_MON_FILE);
        fm->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return script.shown > 0; }));
        ASSERT_TRUE(fm->ctx.osOracle.Connected());
        // Every statement is shown before it runs.
        fm->mnDebug->trigger();
        fm->mnUpravljalec->trigger();
        // The storage page is the widget inside the active MDI child. The cast gives null when
        // another kind of window is in front, and the assertion then ends SetUp before a test can
        // use st.
        st = qobject_cast<TfmStorage *>(fm->mdiArea->activeSubWindow()->widget());
        ASSERT_NE(st, nullptr);
        // Drops what logon and opening the page reported, so each test starts with an empty list.
        texts.clear();
    }
    void TearDown() override
    {
        // The window goes first, while the responder still answers anything it reports on closing.
        // The old responder comes back next, because the installed one captures this fixture and
        // must not outlive it.
        fm.reset();
        common::setMessageResponder(m_old);
        // A role belongs to the whole PostgreSQL cluster, so it would survive the removal of the
        // test database. What it owns is dropped first, since PostgreSQL refuses to drop a role
        // that still owns objects. For tests that made no user the IF finds nothing and the block
        // does nothing.
        if (db.ok()) {
            Pg super(db.superConninfo());
            const std::string role = user().toLower().toStdString();
            super.tryQuery("DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = '" + role
                           + "') THEN DROP OWNED BY " + role + " CASCADE; DROP ROLE " + role + "; END IF; END $$");
        }
        MonitorTest::TearDown();
    }
    // Built from the database name, so runs on different databases of one cluster don't collide
    // over a role: a database abc gives UABC. It is upper case as Oracle names are; TearDown
    // lowers it to find the role.
    QString user() const { return QStringLiteral("U") + db.databaseName().toUpper(); }

    // The statements shown by the debug switch (they begin with a DDL word).
    QStringList statements() const
    {
        // The trailing blank is part of the test: "DROP TABLESPACE TS_DEL" counts, while the
        // question "DELETE TABLESPACES   TS_DEL" and the notice "DATAFILE CREATED!" do not.
        QStringList out;
        for (const QString &t : texts)
            if (t.startsWith(QStringLiteral("CREATE ")) || t.startsWith(QStringLiteral("ALTER "))
                || t.startsWith(QStringLiteral("DROP ")))
                out << t;
        return out;
    }
    // The complement of statements(), in the order shown: questions, notices and the server's
    // refusals.
    QStringList others() const
    {
        QStringList out;
        for (const QString &t : texts)
            if (!statements().contains(t))
                out << t;
        return out;
    }
    // Looks at the direct children of root only and returns the first match, or nullptr. Besides
    // the full text it accepts the last part of a path, so "add.dbf" finds the node whose text
    // ends in "/add.dbf". The comparison is case-sensitive.
    QTreeWidgetItem *node(QTreeWidgetItem *root, const QString &text) const
    {
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0) == text || root->child(i)->text(0).endsWith(u'/' + text))
                return root->child(i);
        return nullptr;
    }
    // setCurrentItem() alone doesn't emit itemClicked, so the signal is sent by hand to make the
    // manager show the item's page. Tests that only need a selection, as for a delete, call
    // setCurrentItem() themselves.
    void click(QTreeWidgetItem *item)
    {
        st->tvStorage->setCurrentItem(item);
        emit st->tvStorage->itemClicked(item, 0);
    }
    // Opens a new superuser connection for each call, so it sees only what the manager's session
    // has committed, not what that session merely believes.
    QString value(const QString &sql) const
    {
        Pg pg(db.superConninfo());
        return QString::fromStdString(pg.value(sql.toStdString()));
    }
    // The catalog supplies the full path and the size is then read from the disk, so the test must
    // run on the machine that holds the instance's files. The slash before the name keeps old.dbf
    // from matching a file such as old_old.dbf.
    qint64 fileSize(const QString &file) const
    {
        return QFileInfo(value("SELECT file_name FROM sys.dba_data_files WHERE file_name LIKE '%/" + file + "'")).size();
    }
    // A new tablespace of one data file of 10 M, made through the pages.
    void createTablespace(const QString &name, const QString &file, bool online = true)
    {
        // The order follows the pages: the add button leads from the tablespace to the data file
        // page, and applying there returns with the file's clause. Nothing is sent to the server
        // until the tablespace's own button is clicked at the end.
        st->mnTSKreiranje->trigger();
        st->edTSName->setText(name);
        st->btTSDodaj->click();
        st->edDFName->setText(file);
        st->sbDFSize.ed->setText(QStringLiteral("10"));
        st->sbDFSize.btM->click();
        st->btDFIzvedi->click();
        // With online left true no state button is touched, so the page's initial choice for a new
        // tablespace stands.
        if (!online)
            st->rbTSOffline->click();
        st->btTSIzvedi->click();
    }

    LogonScript script;
    std::unique_ptr<TfmMonitor> fm;
    // Not owned: the page is a child of the window in fm and is gone after fm.reset().
    TfmStorage *st = nullptr;
    QStringList texts;
    // The button pressed on forms that have no OK button. A test sets it to mbNo to decline a
    // delete.
    common::TMsgDlgBtn answer = common::mbYes;

private:
    // The responder that was in place before SetUp, put back by TearDown.
    common::MessageResponder m_old;
};

TEST_F(StorageTest, NewTablespaceWithFileAutoextendStorageAndOffline)
{
    // A lower-case name is taken upper case by both statements.
    st->mnTSKreiranje->trigger();
    EXPECT_EQ(st->pcPages->currentWidget(), st->tsTablespace);
    st->edTSName->setText(QStringLiteral("ts_new"));
    st->btTSDodaj->click();
    ASSERT_EQ(st->pcPages->currentWidget(), st->tsDatafile);
    // The file belongs to the tablespace being defined, so its tablespace can't be chosen here.
    // When the page is opened for a file alone, the same box is enabled.
    EXPECT_FALSE(st->cbDFTablespace->isEnabled());
    st->edDFName->setText(QStringLiteral("x.dbf"));
    st->sbDFSize.ed->setText(QStringLiteral("10"));
    st->sbDFSize.btM->click();
    st->cbDFAuto->click();
    st->sbDFIncrement.ed->setText(QStringLiteral("1"));
    st->sbDFIncrement.btM->click();
    // Chooses a limit given as a number; the 100 and the M button below then become MAXSIZE 100M.
    st->rbDFValue->click();
    st->sbDFMax.ed->setText(QStringLiteral("100"));
    st->sbDFMax.btM->click();
    st->btDFIzvedi->click();
    EXPECT_EQ(st->pcPages->currentWidget(), st->tsTablespace);
    EXPECT_TRUE(statements().isEmpty()) << "the data file clause waits for the tablespace";

    st->sbTSInitial.ed->setText(QStringLiteral("64"));
    st->sbTSInitial.btK->click();
    st->sbTSNext.ed->setText(QStringLiteral("128"));
    st->sbTSNext.btK->click();
    st->edTSInc->setText(QStringLiteral("0"));
    st->edTSMin->setText(QStringLiteral("1"));
    st->rbTSUnlimited->click();
    st->rbTSOffline->click();
    // An offline tablespace can't also be switched to read only, so choosing offline locks that
    // box.
    EXPECT_FALSE(st->cbTSReadOnly->isEnabled());
    st->btTSIzvedi->click();

    // Compared character by character, including the double blanks before SIZE and AUTOEXTEND and
    // the blank in "1 M" that "10M" lacks. The state is a second statement, which names the
    // tablespace in quotes and therefore needs the upper-case form of ts_new.
    EXPECT_EQ(statements(),
              QStringList({QStringLiteral("CREATE TABLESPACE TS_NEW DATAFILE 'x.dbf'  SIZE 10M  AUTOEXTEND ON  NEXT 1 M"
                                          " MAXSIZE 100M DEFAULT STORAGE ( INITIAL 64 K NEXT 128 K MINEXTENTS 1"
                                          " MAXEXTENTS UNLIMITED PCTINCREASE 0) PERMANENT"),
                           QStringLiteral("ALTER TABLESPACE \"TS_NEW\" OFFLINE")}));
    EXPECT_EQ(others(), QStringList({QStringLiteral("TABLESPACE CREATED!")}));
    // The box with the statement stays hidden after success; the refusal further down makes it
    // visible.
    EXPECT_FALSE(st->meSQL->isVisible());
    EXPECT_NE(node(st->tnTablespaces, QStringLiteral("TS_NEW")), nullptr);
    // The catalog holds bytes: 64 K is 65536 and 128 K is 131072. MAXEXTENTS UNLIMITED is stored
    // as 2147483645.
    EXPECT_EQ(value("SELECT status || ' ' || initial_extent || ' ' || next_extent || ' ' || max_extents "
                    "FROM sys.dba_tablespaces WHERE tablespace_name = 'TS_NEW'"),
              QStringLiteral("OFFLINE 65536 131072 2147483645"));
    EXPECT_EQ(fileSize(QStringLiteral("x.dbf")), 10 * 1048576);

    // A second tablespace of that name: the server's refusal is all that shows; the state
    // statement does not run, and the page stays a new tablespace's.
    texts.clear();
    createTablespace(QStringLiteral("TS_NEW"), QStringLiteral("y.dbf"), false);
    // The refused CREATE is in the list because a statement is shown before it runs. The ALTER ...
    // OFFLINE that would follow is missing, which shows that the sequence stops at the first
    // failure.
    ASSERT_EQ(statements().size(), 1) << statements().join(u'|').toStdString();
    EXPECT_TRUE(statements()[0].startsWith(QStringLiteral("CREATE TABLESPACE TS_NEW DATAFILE 'y.dbf'")));
    ASSERT_EQ(others().size(), 1) << others().join(u'|').toStdString();
    EXPECT_TRUE(others()[0].startsWith(QStringLiteral("ORA-"))) << others()[0].toStdString();
    EXPECT_TRUE(st->meSQL->isVisible());
    // An editable name is the mark of a new tablespace. The page locks it once it shows an
    // existing one.
    EXPECT_TRUE(st->edTSName->isEnabled());
    EXPECT_EQ(value("SELECT count(*) FROM sys.dba_data_files WHERE file_name LIKE '%/y.dbf'"), QStringLiteral("0"));
    EXPECT_EQ(value("SELECT status FROM sys.dba_tablespaces WHERE tablespace_name = 'TS_NEW'"), QStringLiteral("OFFLINE"));
}

TEST_F(StorageTest, ExistingTablespaceWritesOnlyWhatChanged)
{
    createTablespace(QStringLiteral("TS_OLD"), QStringLiteral("old.dbf"));
    ASSERT_TRUE(others().contains(QStringLiteral("TABLESPACE CREATED!")));
    // Loading the tablespace from the tree gives the page the state that later edits are compared
    // with.
    click(node(st->tnTablespaces, QStringLiteral("TS_OLD")));
    ASSERT_EQ(st->pcPages->currentWidget(), st->tsTablespace);
    EXPECT_FALSE(st->edTSName->isEnabled());
    EXPECT_EQ(st->sgTSFiles->rowCount(), 1);

    texts.clear();
    st->rbTSOffline->click();
    st->btTSIzvedi->click();
    // An existing tablespace goes offline with NORMAL, whereas a new one gets plain OFFLINE. The
    // two texts differ and each is pinned by its own test.
    EXPECT_EQ(statements(), QStringList({QStringLiteral("ALTER TABLESPACE \"TS_OLD\" OFFLINE NORMAL")}));
    EXPECT_EQ(others(), QStringList({QStringLiteral("TABLESPACE UPDATED!")}));

    texts.clear();
    st->rbTSValue->click();
    st->edTSMax->setText(QStringLiteral("7"));
    st->btTSIzvedi->click();
    // The page isn't reloaded between the two changes, yet the offline clause isn't written again.
    // After a successful run the page must therefore compare with the new state, not with the one
    // it was opened with.
    EXPECT_EQ(statements(), QStringList({QStringLiteral("ALTER TABLESPACE TS_OLD DEFAULT STORAGE ( MAXEXTENTS 7)")}));
    EXPECT_EQ(value("SELECT status || ' ' || max_extents FROM sys.dba_tablespaces WHERE tablespace_name = 'TS_OLD'"),
              QStringLiteral("OFFLINE 7"));

    // Nothing changed: nothing runs.
    texts.clear();
    st->btTSIzvedi->click();
    EXPECT_TRUE(statements().isEmpty());
}

TEST_F(StorageTest, DataFileAddedResizedAndRefusedOffline)
{
    st->mnDFKreiranje->trigger();
    // Opened from the menu for a file alone, the page lets the tablespace be chosen.
    EXPECT_TRUE(st->cbDFTablespace->isEnabled());
    // USERS must be in the list: findText() returns -1 for an unknown text, which would leave the
    // box without a selection.
    st->cbDFTablespace->setCurrentIndex(st->cbDFTablespace->findText(QStringLiteral("USERS")));
    st->edDFName->setText(QStringLiteral("add.dbf"));
    st->sbDFSize.ed->setText(QStringLiteral("10"));
    st->sbDFSize.btM->click();
    st->btDFIzvedi->click();
    // A new file's autoextend choice is always written.
    EXPECT_EQ(statements(),
              QStringList({QStringLiteral("ALTER TABLESPACE USERS ADD DATAFILE 'add.dbf'  SIZE 10M AUTOEXTEND OFF")}));
    EXPECT_TRUE(others().contains(QStringLiteral("DATAFILE CREATED!")));
    EXPECT_EQ(fileSize(QStringLiteral("add.dbf")), 10 * 1048576);

    // Tree nodes for data files carry full paths, so the lookup works through the part after the
    // last slash.
    QTreeWidgetItem *file = node(st->tnDataFiles, QStringLiteral("add.dbf"));
    ASSERT_NE(file, nullptr);
    click(file);
    ASSERT_EQ(st->pcPages->currentWidget(), st->tsDatafile);
    // An existing file opens with its size for display only: 10 with the field locked. Choosing
    // the new size button below is what frees it for a RESIZE.
    EXPECT_TRUE(st->rbDFExisting->isChecked());
    EXPECT_FALSE(st->sbDFSize.ed->isEnabled());
    EXPECT_EQ(st->sbDFSize.ed->text(), QStringLiteral("10"));

    texts.clear();
    st->rbDFNewSize->click();
    st->sbDFSize.ed->setText(QStringLiteral("20"));
    st->btDFIzvedi->click();
    // The file was created as add.dbf but is addressed by the full path in the tree. The pointer
    // is read after the statement has run, here and once more below, so the test relies on the
    // tree keeping this node through a change.
    EXPECT_EQ(statements(), QStringList({QStringLiteral("ALTER DATABASE DATAFILE '") + file->text(0)
                                         + QStringLiteral("'  RESIZE 20M")}));
    EXPECT_EQ(fileSize(QStringLiteral("add.dbf")), 20 * 1048576);

    // The stand-in runs without archiving: the server refuses, the status stays.
    click(node(st->tnDataFiles, QStringLiteral("add.dbf")));
    texts.clear();
    st->rbDFOffline->click();
    st->btDFIzvedi->click();
    EXPECT_EQ(statements(), QStringList({QStringLiteral("ALTER DATABASE DATAFILE '") + file->text(0)
                                         + QStringLiteral("'  OFFLINE")}));
    EXPECT_EQ(others(), QStringList({QStringLiteral("ORA-01145: offline immediate disallowed unless media recovery enabled")}));
    EXPECT_TRUE(st->meSQL->isVisible());
    // Asks the server itself, because the page still has the refused offline choice selected.
    EXPECT_EQ(value("SELECT status FROM sys.\"v$datafile\" WHERE name LIKE '%/add.dbf'"), QStringLiteral("ONLINE"));
}

TEST_F(StorageTest, IncrementShownInUnitsOfTheInstanceBlockSize)
{
    // The unit changes at one megabyte: 127 blocks of 8192 bytes are 1016 K and stay in K, while
    // 128 blocks are 1048576 bytes and become 1 M. With blocks of 2048 bytes the same border lies
    // between 511 blocks, 1022 K, and 512 blocks.
    const struct {
        qint64 blocks, blockSize;
        QString value;
        bool kilo;
    } cases[] = {
        {127, 8192, QStringLiteral("1016"), true},  // the last K value at 8 KB blocks
        {128, 8192, QStringLiteral("1"), false},    // the first M value
        {1280, 8192, QStringLiteral("10"), false},
        {511, 2048, QStringLiteral("1022"), true},
        {512, 2048, QStringLiteral("1"), false},
    };
    for (const auto &c : cases) {
        // Both are filled by incrementDisplay(): the number to show, and whether it counts K
        // rather than M.
        QString value;
        bool kilo = false;
        TfmStorage::incrementDisplay(c.blocks, c.blockSize, value, kilo);
        EXPECT_EQ(value, c.value) << c.blocks << " blocks of " << c.blockSize;
        EXPECT_EQ(kilo, c.kilo) << c.blocks << " blocks of " << c.blockSize;
    }
    // The page reads the instance's block size: USERS01.DBF grows by 1280 blocks of 8 KB.
    EXPECT_EQ(st->blockSize, 8192);
    // 1280 blocks times 8192 bytes are 10485760 bytes, so the page must show 10 with M chosen.
    click(node(st->tnDataFiles, QStringLiteral("USERS01.DBF")));
    EXPECT_TRUE(st->cbDFAuto->isChecked());
    EXPECT_EQ(st->sbDFIncrement.ed->text(), QStringLiteral("10"));
    EXPECT_TRUE(st->sbDFIncrement.btM->isChecked());
    EXPECT_TRUE(st->rbDFUnlimited->isChecked());
}

TEST_F(StorageTest, RollbackSegmentCreatedChangedAndDropped)
{
    st->mnRBKreiranje->trigger();
    // Typed in lower case; the statements and the tree must show RB_T.
    st->edRBName->setText(QStringLiteral("rb_t"));
    st->cbRBTablespace->setCurrentIndex(st->cbRBTablespace->findText(QStringLiteral("RBS")));
    st->sbRBInitial.ed->setText(QStringLiteral("100"));
    st->sbRBInitial.btK->click();
    st->sbRBNext.ed->setText(QStringLiteral("100"));
    st->sbRBNext.btK->click();
    st->sbRBOpt.ed->setText(QStringLiteral("1000"));
    st->sbRBOpt.btK->click();
    st->edRBMin->setText(QStringLiteral("2"));
    st->edRBMax->setText(QStringLiteral("50"));
    st->rbRBOnline->click();
    st->btRBIzvedi->click();
    // Oracle creates a rollback segment offline, so bringing it online takes a statement of its
    // own after the CREATE.
    EXPECT_EQ(statements(), QStringList({QStringLiteral("CREATE ROLLBACK SEGMENT RB_T TABLESPACE \"RBS\" STORAGE ("
                                                        " INITIAL 100 K NEXT 100 K OPTIMAL 1000 K MINEXTENTS 2 MAXEXTENTS 50)"),
                                         QStringLiteral("ALTER ROLLBACK SEGMENT \"RB_T\" ONLINE")}));
    EXPECT_EQ(others(), QStringList({QStringLiteral("ROLLBACK SEGMENT CREATED")}));
    ASSERT_NE(node(st->tnRollback, QStringLiteral("RB_T")), nullptr);

    click(node(st->tnRollback, QStringLiteral("RB_T")));
    // The size read back from the server is shown in the unit it was entered in. INITIAL is locked
    // because Oracle can't change the first extent of a segment that exists.
    EXPECT_EQ(st->sbRBOpt.ed->text(), QStringLiteral("1000"));
    EXPECT_FALSE(st->sbRBInitial.ed->isEnabled());
    texts.clear();
    st->sbRBNext.ed->setText(QStringLiteral("200"));
    st->btRBIzvedi->click();
    // OPTIMAL, MINEXTENTS and MAXEXTENTS were loaded but not edited, so only NEXT is written.
    EXPECT_EQ(statements(), QStringList({QStringLiteral("ALTER ROLLBACK SEGMENT RB_T STORAGE ( NEXT 200 K)")}));
    EXPECT_EQ(others(), QStringList({QStringLiteral("ROLLBACK SEGMENT UPDATED")}));

    // Online, the server refuses the drop and the tree keeps it.
    texts.clear();
    st->mnRBBrisanje->trigger();
    // The question comes first and is answered with Yes, then the server refuses. The DROP itself
    // is in the list as well, but others() leaves it out.
    EXPECT_EQ(others(), QStringList({QStringLiteral("DELETE ROLLBACK SEGMENTS   RB_T"),
                                     QStringLiteral("ORA-01545: rollback segment 'RB_T' specified not available")}));
    ASSERT_NE(node(st->tnRollback, QStringLiteral("RB_T")), nullptr);

    // The segment has to be offline before Oracle lets it be dropped. This time the drop starts
    // from pmDelete instead of the menu entry used above, and both lead to the same statement.
    click(node(st->tnRollback, QStringLiteral("RB_T")));
    st->rbRBOffline->click();
    st->btRBIzvedi->click();
    texts.clear();
    st->pmDelete->trigger();
    EXPECT_EQ(statements(), QStringList({QStringLiteral("DROP ROLLBACK SEGMENT RB_T")}));
    EXPECT_EQ(node(st->tnRollback, QStringLiteral("RB_T")), nullptr);
}

TEST_F(StorageTest, DeleteActsOnTheSelectedTablespace)
{
    // One tablespace stays empty and can be dropped; the other gets a table so that its drop is
    // refused.
    createTablespace(QStringLiteral("TS_DEL"), QStringLiteral("del.dbf"));
    createTablespace(QStringLiteral("TS_FULL"), QStringLiteral("full.dbf"));
    // A test user's table keeps its tablespace.
    super(("SELECT sys.ora_ddl('CREATE USER " + user() + " IDENTIFIED BY pw1 DEFAULT TABLESPACE TS_FULL')").toStdString());
    super(("CREATE TABLE " + user() + ".t (a integer)").toStdString());
    // The owner is what ties the table to TS_FULL, the default tablespace of the test user.
    // Without this line the tablespace would not count as filled by that user. TearDown removes
    // the user together with the table.
    super(("ALTER TABLE " + user() + ".t OWNER TO " + user()).toStdString());

    // "Datafile" > "Brisanje" with a tablespace selected drops the tablespace.
    st->tvStorage->setCurrentItem(node(st->tnTablespaces, QStringLiteral("TS_DEL")));
    texts.clear();
    answer = common::mbNo;
    st->mnDFBrisanje->trigger();
    // The whole list is compared, so the single question also proves that no DROP was shown after
    // No.
    EXPECT_EQ(texts, QStringList({QStringLiteral("DELETE TABLESPACES   TS_DEL")}));
    answer = common::mbYes;
    texts.clear();
    // The same menu entry as before, now confirmed. What is dropped depends on the selected node,
    // not on the menu the entry sits in.
    st->mnDFBrisanje->trigger();
    EXPECT_EQ(statements(), QStringList({QStringLiteral("DROP TABLESPACE TS_DEL")}));
    EXPECT_EQ(node(st->tnTablespaces, QStringLiteral("TS_DEL")), nullptr);

    st->tvStorage->setCurrentItem(node(st->tnTablespaces, QStringLiteral("TS_FULL")));
    texts.clear();
    st->mnTSBrisanje->trigger();
    // The name of the tablespace appears in the question, and the server's message is passed on
    // unchanged. The manager doesn't add INCLUDING CONTENTS by itself, so the tablespace stays in
    // the tree.
    EXPECT_EQ(others(), QStringList({QStringLiteral("DELETE TABLESPACES   TS_FULL"),
                                     QStringLiteral("ORA-01549: tablespace not empty, use INCLUDING CONTENTS option")}));
    EXPECT_NE(node(st->tnTablespaces, QStringLiteral("TS_FULL")), nullptr);

    // A data file only says how it goes; a root asks for a child.
    st->tvStorage->setCurrentItem(node(st->tnDataFiles, QStringLiteral("full.dbf")));
    texts.clear();
    st->pmDelete->trigger();
    EXPECT_EQ(texts.last(), QStringLiteral("YOU CAN DELETE DATAFILE ONLY WITH DROP TABLESPACE STATEMENT"));
    EXPECT_TRUE(statements().isEmpty());
    // A root stands for a kind of object, not for one that could be dropped, so the answer is a
    // request to choose and nothing is asked or run.
    st->tvStorage->setCurrentItem(st->tnRollback);
    texts.clear();
    st->pmDelete->trigger();
    EXPECT_EQ(texts, QStringList({QStringLiteral("Chose ROLLBACK SEGMENT")}));
}

TEST_F(StorageTest, OverviewOfTablespacesShowsSizeAndFreeSpace)
{
    createTablespace(QStringLiteral("TS_VIEW"), QStringLiteral("view.dbf"));
    // Clicking a root instead of a child brings up the overview page, whose rows come from quShow.
    click(st->tnTablespaces);
    ASSERT_EQ(st->pcPages->currentWidget(), st->tsShow);
    ora::TOracleDataSet &ds = *st->quShow;
    ASSERT_TRUE(ds.Active());
    ASSERT_TRUE(ds.Locate(QStringLiteral("NAME"), QStringLiteral("TS_VIEW")));
    // The values are formatted text and may carry padding, hence trimmed(). The new file has 10 M
    // and holds no objects, so size and free space are both 10.00.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("SIZE_MB")).AsString().trimmed(), QStringLiteral("10.00"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("FREE_MB")).AsString().trimmed(), QStringLiteral("10.00"));
    // Largest first.
    ds.First();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("SIZE_MB")).AsString().trimmed(), QStringLiteral("200.00"));

    // The other root fills quShow with the data files, where at least one row must have the status
    // SYSTEM.
    click(st->tnDataFiles);
    EXPECT_TRUE(st->quShow->Locate(QStringLiteral("STATUS"), QStringLiteral("SYSTEM")));
}

TEST_F(StorageTest, BadInputRunsNothing)
{
    // A null file means that the data file page is never opened. Each row expects exactly one
    // message, whichever of the two pages raises it.
    const struct {
        QString name, file, size, message;
    } cases[] = {
        {QString(), QStringLiteral("a.dbf"), QStringLiteral("1"), QStringLiteral("Enter TABLESPACE name")},
        {QStringLiteral("TS_NOFILE"), QString(), QString(), QStringLiteral("Define DATAFILE")},
        {QStringLiteral("A B"), QStringLiteral("a.dbf"), QStringLiteral("1"),
         QStringLiteral("TABLESPACE name is not a valid name: A B")},
        {QStringLiteral("X;DROP"), QStringLiteral("a.dbf"), QStringLiteral("1"),
         QStringLiteral("TABLESPACE name is not a valid name: X;DROP")},
        {QStringLiteral("TS_Q"), QStringLiteral("it's.dbf"), QStringLiteral("1"),
         QStringLiteral("DATAFILE name may not contain a quote: it's.dbf")},
        {QStringLiteral("TS_S"), QStringLiteral("a.dbf"), QStringLiteral("1.5"),
         QStringLiteral("Size must be a whole number: 1.5")},
    };
    for (const auto &c : cases) {
        st->mnTSKreiranje->trigger();
        st->edTSName->setText(c.name);
        if (!c.file.isNull()) {
            st->btTSDodaj->click();
            st->edDFName->setText(c.file);
            st->sbDFSize.ed->setText(c.size);
            st->btDFIzvedi->click();
        }
        // If the data file page is still in front, its entry was refused and the message is
        // already recorded. The tablespace's button is pressed only when control came back to its
        // page.
        if (st->pcPages->currentWidget() == st->tsTablespace)
            st->btTSIzvedi->click();
        // Equality with a one-element list also shows that no statement was displayed, since
        // statements go into the same list.
        EXPECT_EQ(texts, QStringList({c.message})) << c.name.toStdString();
        texts.clear();
    }
    // Three refusals are gathered in one list. With both name and tablespace missing only the name
    // is reported; once RB_NOTS is filled in, the missing tablespace is.
    st->mnDFKreiranje->trigger();
    st->btDFIzvedi->click();
    st->mnRBKreiranje->trigger();
    st->btRBIzvedi->click();
    st->edRBName->setText(QStringLiteral("RB_NOTS"));
    st->btRBIzvedi->click();
    EXPECT_EQ(texts, QStringList({QStringLiteral("Enter DATAFILE name"), QStringLiteral("Enter ROLLBACK SEGMENT NAME name"),
                                  QStringLiteral("Define TABLESPACE NAME")}));
    texts.clear();
    // Without a selected node pmCreate can't tell which kind of object to create, so it only asks
    // for a choice.
    st->tvStorage->setCurrentItem(nullptr);
    st->pmCreate->trigger();
    EXPECT_EQ(texts, QStringList({QStringLiteral("Choose Action !")}));
}

} // namespace
