// TOracleDataSet editing: posts by ROWID with the row read back, locking, rows that
// another session changed, constraint errors, cached updates, master-detail, events,
// query by example.
#include "dataset_fixture.h"

using namespace tavo::ora;

namespace tavo::test {
namespace {

class EditingTest : public DataSetTest {
protected:
    // Reads outside the test's session and so sees committed values: a change still waiting in a
    // transaction shows here as the old salary. The column has two decimals, so 900 comes back as
    // 900.00.
    QString sal(int empno) { return superValue(QStringLiteral("select sal from darv.ds_emp where empno = %1").arg(empno)); }
};

TEST_F(EditingTest, PostUpdatesByRowIdReadsTheRowBackAndCommits)
{
    auto ds = dataSet("select rowid, e.* from ds_emp e order by empno");
    ds->Open();
    // Kept for comparison: an update gives the row a new ROWID here. Post has to bring it back, or
    // the next edit would look for the row under an outdated one.
    const QString oldRowId = ds->FieldByName("ROWID").AsString();
    ds->Edit();
    EXPECT_EQ(ds->State(), dsEdit);
    ds->FieldByName("SAL").SetAsFloat(900);
    ds->FieldByName("ENAME").SetAsString("SMITHERS");
    ds->Post();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_FALSE(session->InTransaction());   // CommitOnPost
    EXPECT_EQ(sal(7369), "900.00");
    EXPECT_EQ(ds->FieldByName("SAL").AsString(), "900");   // the database's value
    EXPECT_NE(ds->FieldByName("ROWID").AsString(), oldRowId);

    // The row's new ROWID lets it be changed again.
    ds->Edit();
    ds->FieldByName("SAL").SetAsString("950.25");
    ds->Post();
    EXPECT_EQ(sal(7369), "950.25");
    EXPECT_EQ(superValue("select ename from darv.ds_emp where empno = 7369"), "SMITHERS");
    // Still six rows, so both posts changed the row in place and added none.
    EXPECT_EQ(superValue("select count(*) from darv.ds_emp"), "6");
}

TEST_F(EditingTest, DatesAndNumbersTakeTextOrTypedValues)
{
    auto ds = dataSet("select rowid, e.* from ds_emp e order by empno");
    ds->Open();
    ds->Edit();
    ds->FieldByName("HIRED").SetAsString("03.04.95");   // the session's date format
    ds->FieldByName("SAL").SetAsString("1234,5");   // the system's decimal comma
    ds->Post();
    // 03.04.95 is read day first, as 3 April 1995. Joined with ||, the salary appears without
    // trailing zeros, unlike the result of sal().
    EXPECT_EQ(superValue("select to_char(hired, 'YYYY-MM-DD') || ' ' || sal from darv.ds_emp where empno = 7369"),
              "1995-04-03 1234.5");
    EXPECT_EQ(ds->FieldByName("HIRED").AsDateTime(), QDateTime(QDate(1995, 4, 3), QTime(0, 0)));

    ds->Edit();
    // A typed value keeps its time of day, down to the second. Clear writes a null, not a zero.
    ds->FieldByName("HIRED").SetAsDateTime(QDateTime(QDate(2001, 12, 31), QTime(13, 14, 15)));
    ds->FieldByName("SAL").Clear();
    ds->Post();
    EXPECT_EQ(superValue("select to_char(hired, 'YYYY-MM-DD HH24:MI:SS') || ' ' || coalesce(sal::text, 'null')"
                         " from darv.ds_emp where empno = 7369"),
              "2001-12-31 13:14:15 null");
    EXPECT_TRUE(ds->FieldByName("SAL").IsNull());

    ds->Edit();
    // Assigning the text raises nothing; the impossible date is found at Post. The row then stays
    // in edit, which is why Cancel is needed at the end.
    ds->FieldByName("HIRED").SetAsString("31.02.01");
    EXPECT_NE(oraCode([&] { ds->Post(); }), 0);   // no such day
    EXPECT_EQ(ds->State(), dsEdit);
    ds->Cancel();
}

TEST_F(EditingTest, AfterPostCanApplyTheCachedRowAndCommit)
{
    // The definitions grid of the statistics monitor posts each row to the table at once.
    auto ds = dataSet("select rowid, d.* from ds_dept d order by deptno");
    ds->SetCachedUpdates(true);
    // Post puts the row into the cache, then this handler applies and commits it at once, so
    // nothing is pending when Post returns.
    ds->AfterPost = [this](TOracleDataSet &d) { session->ApplyUpdates({&d}, true); };
    ds->Open();
    ds->Insert();
    ds->FieldByName("DEPTNO").SetAsInteger(80);
    ds->FieldByName("DNAME").SetAsString("LOGISTICS");
    ds->Post();
    EXPECT_FALSE(ds->UpdatesPending());
    EXPECT_FALSE(session->InTransaction());
    EXPECT_EQ(superValue("select dname from darv.ds_dept where deptno = 80"), "LOGISTICS");
    // This second change relies on the applied insert having received its ROWID.
    ds->Edit();
    ds->FieldByName("DNAME").SetAsString("SHIPPING");
    ds->Post();
    EXPECT_EQ(superValue("select dname from darv.ds_dept where deptno = 80"), "SHIPPING");

    // An inserted row deleted before applying never reaches the table.
    ds->AfterPost = nullptr;
    // With the handler removed, the new row stays in the cache. Deleting it there cancels the
    // insert, so the apply that follows has nothing to write.
    ds->Insert();
    ds->FieldByName("DEPTNO").SetAsInteger(90);
    ds->FieldByName("DNAME").SetAsString("GONE");
    ds->Post();
    ds->Delete();
    EXPECT_FALSE(ds->UpdatesPending());
    session->ApplyUpdates({ds.get()}, true);
    EXPECT_EQ(superValue("select count(*) from darv.ds_dept where deptno = 90"), "0");
}

TEST_F(EditingTest, InsertAndDeleteGoThroughRowId)
{
    auto ds = dataSet("select rowid, d.* from ds_dept d order by deptno");
    ds->Open();
    ds->Insert();
    EXPECT_EQ(ds->State(), dsInsert);
    ds->FieldByName("DEPTNO").SetAsInteger(40);
    ds->FieldByName("DNAME").SetAsString("OPERATIONS");
    ds->Post();
    // The database assigns the ROWID, and Post reads it into the new row. The edit and the delete
    // that follow address the row by it.
    EXPECT_FALSE(ds->FieldByName("ROWID").IsNull());
    EXPECT_EQ(superValue("select dname from darv.ds_dept where deptno = 40"), "OPERATIONS");
    ds->Edit();
    ds->FieldByName("DNAME").SetAsString("OPS");
    ds->Post();
    EXPECT_EQ(superValue("select dname from darv.ds_dept where deptno = 40"), "OPS");
    ds->Delete();
    EXPECT_EQ(superValue("select count(*) from darv.ds_dept where deptno = 40"), "0");
    EXPECT_EQ(ds->RecordCount(), 3);

    // A department with employees cannot go: the row stays.
    ASSERT_TRUE(ds->Locate("DEPTNO", 10));
    // ORA-02292 reports that child rows exist: CLARK and KING refer to department 10. The dataset
    // must keep its own row when the server refuses the delete, so the count and the current row
    // stay as they were.
    EXPECT_EQ(oraCode([&] { ds->Delete(); }), 2292);
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(ds->FieldByName("DNAME").AsString(), "ACCOUNTING");
}

TEST_F(EditingTest, ConstraintErrorKeepsTheRowInEditWithTheUsersValues)
{
    exec(*session, "insert into ds_dept values (50, 'PENDING')");   // other work of the session
    auto ds = dataSet("select rowid, e.* from ds_emp e where empno = 7499");
    // With the commit on post off, the insert above and the edit share one transaction until
    // Commit.
    ds->SetCommitOnPost(false);
    ds->Open();
    ds->Edit();
    ds->FieldByName("ENAME").SetAsString("ALLENBY");
    ds->FieldByName("SAL").SetAsFloat(-5);
    ora::EOracleError error(0, QString());
    // ORA-02290 is a violated check constraint, here sal >= 0. In PostgreSQL a failed statement
    // blocks the whole transaction until it is rolled back, at least to a savepoint, so the failed
    // post must be undone on its own for the pending insert to survive.
    EXPECT_EQ(oraCode([&] { ds->Post(); }, &error), 2290);
    EXPECT_TRUE(error.Message().startsWith("ORA-02290"));
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "ALLENBY");
    EXPECT_EQ(ds->FieldByName("SAL").AsString(), "-5");

    // Corrected, the same edit goes through; the earlier work is still pending with it.
    ds->FieldByName("SAL").SetAsFloat(1700);
    ds->Post();
    EXPECT_TRUE(session->InTransaction());
    session->Commit();
    EXPECT_EQ(superValue("select ename || ' ' || sal from darv.ds_emp where empno = 7499"), "ALLENBY 1700");
    EXPECT_EQ(superValue("select dname from darv.ds_dept where deptno = 50"), "PENDING");
}

TEST_F(EditingTest, RequiredFieldAndAbortedPostWriteNothing)
{
    auto ds = dataSet("select rowid, d.* from ds_dept d order by deptno");
    ds->Open();
    // The dataset checks this at Post. DNAME is still null in the new row, so Post raises an error
    // and the row stays in insert.
    ds->FieldByName("DNAME").SetRequired(true);
    ds->Insert();
    ds->FieldByName("DEPTNO").SetAsInteger(60);
    EXPECT_THROW(ds->Post(), EDatabaseError);
    EXPECT_EQ(ds->State(), dsInsert);

    int beforePost = 0;
    ds->BeforePost = [&](TOracleDataSet &d) {
        ++beforePost;
        if (d.FieldByName("DNAME").AsString() == "REFUSED")
            Abort();
    };
    ds->FieldByName("DNAME").SetAsString("REFUSED");
    EXPECT_THROW(ds->Post(), EAbort);
    EXPECT_EQ(ds->State(), dsInsert);
    EXPECT_EQ(superValue("select count(*) from darv.ds_dept where deptno = 60"), "0");
    ds->FieldByName("DNAME").SetAsString("ACCEPTED");
    ds->Post();
    // The handler was set after the first failed Post, so it counts two: the refused one and the
    // accepted one.
    EXPECT_EQ(beforePost, 2);
    EXPECT_EQ(superValue("select dname from darv.ds_dept where deptno = 60"), "ACCEPTED");
}

TEST_F(EditingTest, EventsComeInOrder)
{
    auto ds = dataSet("select rowid, d.* from ds_dept d order by deptno");
    QStringList log;
    // Makes a handler that logs its own name. The name is captured by value, because the parameter
    // is gone when the handler runs; the log is captured by reference and outlives the calls.
    auto note = [&](const char *name) { return [&log, name](TOracleDataSet &) { log << name; }; };
    ds->BeforeScroll = note("BeforeScroll");
    ds->AfterScroll = note("AfterScroll");
    ds->BeforeEdit = note("BeforeEdit");
    ds->AfterEdit = note("AfterEdit");
    ds->BeforePost = note("BeforePost");
    ds->AfterPost = note("AfterPost");
    ds->BeforeInsert = note("BeforeInsert");
    ds->AfterInsert = note("AfterInsert");
    ds->BeforeDelete = note("BeforeDelete");
    ds->AfterDelete = note("AfterDelete");
    // Runs after the insert has begun, so fields can be assigned, and before AfterInsert. Its
    // value for DNAME also satisfies the NOT NULL column when the row is posted.
    ds->OnNewRecord = [&](TOracleDataSet &d) {
        log << "OnNewRecord";
        d.FieldByName("DNAME").SetAsString("NEW");   // a new row takes defaults here
    };
    ds->Open();
    ds->Next();
    ds->Edit();
    ds->FieldByName("DNAME").SetAsString("R&D");
    // The post comes first and the scroll events after it, so BeforeScroll already finds the edit
    // finished.
    ds->Next();   // moving on posts
    ds->Insert();
    ds->FieldByName("DEPTNO").SetAsInteger(70);
    ds->Post();
    ds->Delete();
    // Insert has its own events around the scroll pair, because a new row becomes current. Delete
    // ends with AfterScroll but has no BeforeScroll: the cursor lands on another row without a
    // move being asked for.
    EXPECT_EQ(log, QStringList({"AfterScroll",                                 // open
                                "BeforeScroll", "AfterScroll",                 // next
                                "BeforeEdit", "AfterEdit",                     //
                                "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll",
                                "BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                "BeforePost", "AfterPost",                     //
                                "BeforeDelete", "AfterDelete", "AfterScroll"}));
    EXPECT_EQ(superValue("select dname from darv.ds_dept where deptno = 20"), "R&D");
    EXPECT_EQ(superValue("select count(*) from darv.ds_dept where deptno = 70"), "0");
}

TEST_F(EditingTest, ImmediateLockingRefusesASecondSessionWithOra00054)
{
    // A row lock does not block its own session, so a second one is needed to meet it.
    auto other = logon();
    auto mine = dataSet("select rowid, e.* from ds_emp e where empno = 7521");
    mine->SetLockingMode(lmLockImmediate);
    mine->Open();
    auto theirs = std::make_unique<TOracleDataSet>();
    theirs->SetSession(other.get());
    theirs->SetSQL("select rowid, e.* from ds_emp e where empno = 7521");
    theirs->SetLockingMode(lmLockImmediate);
    theirs->Open();

    mine->Edit();
    EXPECT_TRUE(session->InTransaction());   // the lock is held
    // ORA-00054 means the row is busy. The call must fail at once and not wait: both sessions run
    // in this one thread, so a wait for the lock would never end.
    EXPECT_EQ(oraCode([&] { theirs->Edit(); }), 54);
    EXPECT_EQ(theirs->State(), dsBrowse);

    mine->Cancel();
    session->Rollback();   // the lock goes with the transaction
    theirs->Edit();
    EXPECT_EQ(theirs->State(), dsEdit);
    theirs->Cancel();
}

TEST_F(EditingTest, RowChangedByAnotherSessionGivesAClearError)
{
    auto other = logon();
    // The modes differ in when the change is noticed: lmCheckImmediate compares at Edit, lmNone
    // leaves it to Post or Delete.
    for (TLockingMode mode : {lmCheckImmediate, lmNone}) {
        SCOPED_TRACE(int(mode));
        auto ds = dataSet("select rowid, e.* from ds_emp e where empno = 7566");
        ds->SetLockingMode(mode);
        ds->Open();
        // Made after the dataset read its row, so the dataset now holds an outdated copy.
        exec(*other, "update ds_emp set sal = sal + 1 where empno = 7566");
        other->Commit();
        // Read after the other session's commit, so it includes the added 1: 2976.00 in the first
        // round and 2977.00 in the second. The later comparison shows that the dataset wrote
        // nothing over it.
        const QString before = sal(7566);
        if (mode == lmCheckImmediate) {
            EXPECT_THROW(ds->Edit(), EDatabaseError);
            EXPECT_EQ(ds->State(), dsBrowse);
        } else {
            // Entering edit succeeds although the row is outdated, as this mode checks nothing
            // here.
            ds->Edit();
            ds->FieldByName("ENAME").SetAsString("LOST");
            EXPECT_THROW(ds->Post(), EDatabaseError);
            EXPECT_EQ(ds->State(), dsEdit);
            ds->Cancel();
            // Delete meets the same outdated row and is refused as well; the row stays in the
            // dataset.
            EXPECT_THROW(ds->Delete(), EDatabaseError);
            EXPECT_EQ(ds->RecordCount(), 1);
        }
        EXPECT_EQ(sal(7566), before);
        EXPECT_EQ(superValue("select ename from darv.ds_emp where empno = 7566"), "JONES");
        // Ends whatever transaction the refused attempts left, so the next mode starts without it.
        session->Rollback();
    }
}

TEST_F(EditingTest, CachedUpdatesOverMasterAndDetailCancelAndApply)
{
    auto master = dataSet("select rowid, d.* from ds_dept d order by deptno");
    auto detail = dataSet("select rowid, e.* from ds_emp e where deptno = :deptno order by empno");
    detail->DeclareVariable("DEPTNO", otInteger);
    detail->SetMaster(master.get());
    // The master's DEPTNO supplies the variable of the same name in the detail query.
    detail->SetMasterFields("DEPTNO");
    master->SetCachedUpdates(true);
    detail->SetCachedUpdates(true);
    master->Open();
    detail->Open();
    ASSERT_EQ(detail->FieldByName("ENAME").AsString(), "CLARK");

    // Runs twice, before the cancel and again before the apply. The second run works only if the
    // cancel restored the rows and left the cursors on department 10 and on CLARK.
    auto change = [&] {
        master->Edit();
        master->FieldByName("DNAME").SetAsString("FINANCE");
        master->Post();
        detail->Edit();
        detail->FieldByName("SAL").SetAsFloat(3000);
        detail->Post();
        detail->Insert();
        detail->FieldByName("EMPNO").SetAsInteger(8000);
        detail->FieldByName("ENAME").SetAsString("NEWBIE");
        detail->FieldByName("DEPTNO").SetAsInteger(10);
        detail->Post();
        EXPECT_TRUE(master->UpdatesPending());
        EXPECT_TRUE(detail->UpdatesPending());
    };
    change();
    EXPECT_EQ(superValue("select dname from darv.ds_dept where deptno = 10"), "ACCOUNTING");   // cached only

    // Cancelling takes back the cached edits and drops the inserted NEWBIE, leaving CLARK and KING
    // in the detail.
    session->CancelUpdates({master.get(), detail.get()});
    session->Rollback();
    EXPECT_FALSE(master->UpdatesPending());
    EXPECT_EQ(master->FieldByName("DNAME").AsString(), "ACCOUNTING");
    EXPECT_EQ(detail->RecordCount(), 2);
    EXPECT_EQ(superValue("select dname from darv.ds_dept where deptno = 10"), "ACCOUNTING");
    EXPECT_EQ(superValue("select count(*) from darv.ds_emp where empno = 8000"), "0");
    EXPECT_EQ(sal(7782), "2450.00");

    change();
    // The true asks for a commit once both datasets are written, so no transaction is left open
    // and both caches are empty.
    session->ApplyUpdates({master.get(), detail.get()}, true);
    EXPECT_FALSE(session->InTransaction());
    EXPECT_FALSE(master->UpdatesPending());
    EXPECT_FALSE(detail->UpdatesPending());
    EXPECT_EQ(superValue("select dname from darv.ds_dept where deptno = 10"), "FINANCE");
    EXPECT_EQ(superValue("select ename from darv.ds_emp where empno = 8000"), "NEWBIE");
    EXPECT_EQ(sal(7782), "3000.00");

    // Applied rows carry their new ROWIDs: they can be changed again.
    EXPECT_EQ(detail->RecordCount(), 3);
    // The insert moved the cursor away from CLARK, so he has to be found again.
    ASSERT_TRUE(detail->Locate("ENAME", "CLARK"));
    detail->Edit();
    detail->FieldByName("SAL").SetAsFloat(3100);
    detail->Post();
    session->ApplyUpdates({detail.get()}, true);
    EXPECT_EQ(sal(7782), "3100.00");
}

TEST_F(EditingTest, FailedApplyUpdatesWritesNothingAndKeepsTheCache)
{
    auto master = dataSet("select rowid, d.* from ds_dept d order by deptno");
    auto detail = dataSet("select rowid, e.* from ds_emp e order by empno");
    master->SetCachedUpdates(true);
    detail->SetCachedUpdates(true);
    master->Open();
    detail->Open();
    master->Edit();
    master->FieldByName("DNAME").SetAsString("CHANGED");
    master->Post();
    detail->Edit();
    // Post accepts the value because it goes to the cache; the table's constraint is met when the
    // updates are applied.
    detail->FieldByName("SAL").SetAsFloat(-1);   // breaks the check constraint
    detail->Post();

    // The master's change is valid, yet it must not stay behind when the detail's fails: the two
    // are applied together or not at all.
    EXPECT_EQ(oraCode([&] { session->ApplyUpdates({master.get(), detail.get()}, true); }), 2290);
    EXPECT_TRUE(master->UpdatesPending());
    EXPECT_TRUE(detail->UpdatesPending());
    // Committing here is the proof: had the master's update been left in the transaction,
    // department 10 would now be CHANGED.
    session->Commit();
    EXPECT_EQ(superValue("select dname from darv.ds_dept where deptno = 10"), "ACCOUNTING");

    // The detail is still on SMITH with its cached -1, so the value can be corrected and the same
    // list applied again.
    detail->Edit();
    detail->FieldByName("SAL").SetAsFloat(1);
    detail->Post();
    session->ApplyUpdates({master.get(), detail.get()}, true);
    EXPECT_EQ(superValue("select dname from darv.ds_dept where deptno = 10"), "CHANGED");
    EXPECT_EQ(sal(7369), "1.00");
}

TEST_F(EditingTest, CachedDeleteIsUndoneByCancelUpdatesAndWrittenByApply)
{
    auto ds = dataSet("select rowid, e.* from ds_emp e order by empno");
    ds->SetCachedUpdates(true);
    ds->Open();
    ds->Next();
    ds->Delete();
    // The row leaves the dataset at once, although the table still has it.
    EXPECT_EQ(ds->RecordCount(), 5);
    ds->CancelUpdates();
    EXPECT_EQ(ds->RecordCount(), 6);
    // The restored row is back in its old place, second by empno. Without setting the position the
    // next Delete might take another row.
    ds->SetRecNo(2);
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "ALLEN");
    ds->Delete();
    session->ApplyUpdates({ds.get()}, true);
    EXPECT_EQ(superValue("select count(*) from darv.ds_emp where empno = 7499"), "0");
}

TEST_F(EditingTest, CachedDetailChangesSurviveAMoveInTheMaster)
{
    auto master = dataSet("select rowid, d.* from ds_dept d order by deptno");
    auto detail = dataSet("select rowid, e.* from ds_emp e where deptno = :deptno order by empno");
    detail->SetMaster(master.get());
    detail->SetMasterFields("DEPTNO");
    detail->SetCachedUpdates(true);
    master->Open();
    detail->Open();
    detail->Edit();
    detail->FieldByName("SAL").SetAsFloat(3000);
    detail->Post();
    // Moving the master makes the detail read other rows, which would lose the cached salary. It
    // is therefore written to the database first, but not committed.
    master->Next();
    EXPECT_EQ(detail->FieldByName("ENAME").AsString(), "SMITH");
    EXPECT_FALSE(detail->UpdatesPending());
    EXPECT_TRUE(session->InTransaction());   // applied, waiting for commit or rollback
    EXPECT_EQ(sal(7782), "2450.00");
    session->Commit();
    EXPECT_EQ(sal(7782), "3000.00");

    // A new detail row belongs to the master's row; unchanged, it is dropped again.
    detail->Insert();
    // The key is copied from the master's current row, now department 20, without the user
    // entering it.
    EXPECT_EQ(detail->FieldByName("DEPTNO").AsInteger(), 20);
    // No field was entered by the user, so the new row is dropped, not posted; posting it would
    // fail on the missing EMPNO. The two rows counted next are ALLEN and WARD of department 30.
    master->Next();
    EXPECT_EQ(detail->RecordCount(), 2);
    EXPECT_FALSE(session->InTransaction());

    // Refreshing would throw cached changes away: refused.
    detail->Edit();
    detail->FieldByName("ENAME").SetAsString("TURNER");
    detail->Post();
    EXPECT_THROW(detail->Refresh(), EDatabaseError);
    EXPECT_TRUE(detail->UpdatesPending());
}

TEST_F(EditingTest, DetailFollowsTheMastersCurrentRow)
{
    auto master = dataSet("select rowid, d.* from ds_dept d order by deptno");
    auto byVariable = dataSet("select ename from ds_emp where deptno = :DEPTNO order by ename");
    byVariable->SetMaster(master.get());
    byVariable->SetMasterFields("DEPTNO");
    auto byField = dataSet("select ename, deptno dept from ds_emp order by ename");
    byField->SetMaster(master.get());
    byField->SetMasterFields("DEPTNO");
    // This query has no variable to fill, so its rows are matched by field: DEPT in the detail
    // against DEPTNO in the master.
    byField->SetDetailFields("DEPT");
    master->Open();
    byVariable->Open();
    byField->Open();
    // Walks from First to Eof, so it reads whatever rows the detail holds now and leaves the
    // cursor on the last one.
    auto names = [](TOracleDataSet &ds) {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName("ENAME").AsString();
        return out;
    };
    EXPECT_EQ(names(*byVariable), QStringList({"CLARK", "KING"}));
    EXPECT_EQ(names(*byField), QStringList({"CLARK", "KING"}));
    master->Next();
    // The master's move also changed the variable itself, not just the rows shown.
    EXPECT_EQ(byVariable->GetVariable("DEPTNO").toInt(), 20);
    EXPECT_EQ(names(*byVariable), QStringList({"JONES", "SMITH"}));
    EXPECT_EQ(names(*byField), QStringList({"JONES", "SMITH"}));

    // Closing the master closes the details; reopening it brings them back.
    master->Close();
    EXPECT_FALSE(byVariable->Active());
    master->Open();
    EXPECT_TRUE(byVariable->Active());
    EXPECT_EQ(names(*byVariable), QStringList({"CLARK", "KING"}));

    // With controls disabled the details wait until they are enabled again.
    master->DisableControls();
    // The master is now on department 30, but the details still show the rows of department 10.
    master->Last();
    EXPECT_EQ(names(*byVariable), QStringList({"CLARK", "KING"}));
    // Enabling catches up with the master's present row in one step.
    master->EnableControls();
    EXPECT_EQ(names(*byVariable), QStringList({"ALLEN", "WARD"}));
}

TEST_F(EditingTest, QueryByExampleNarrowsTheQueryWithBoundCriteria)
{
    auto ds = dataSet("select rowid, e.* from ds_emp e order by empno");
    ds->Open();
    ds->EnterQBE();
    EXPECT_EQ(ds->State(), dsQBE);
    // A plain value is matched for equality and a leading operator makes a comparison. Department
    // 30 has ALLEN at 1600.5 and WARD at 1250, so "> 1300" leaves ALLEN.
    ds->FieldByName("DEPTNO").SetAsString("30");
    ds->FieldByName("SAL").SetAsString("> 1300");
    ds->ExecuteQBE();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "ALLEN");
    EXPECT_TRUE(ds->CanModify());   // rows found by example can still be edited

    ds->EnterQBE();
    EXPECT_EQ(ds->FieldByName("SAL").AsString(), "> 1300");
    // Entering again brings back the last criteria. Unless cleared, they would be combined with
    // the new one.
    ds->ClearQBE();
    ds->FieldByName("ENAME").SetAsString("' or 1=1 --");
    ds->ExecuteQBE();
    EXPECT_TRUE(ds->IsEmpty());   // a criterion is a value, never SQL text

    ds->EnterQBE();
    ds->ClearQBE();
    // Criteria are joined with "and": %AR% fits WARD and CLARK, and 75% fits 7521 and 7566, so
    // WARD alone meets both.
    ds->FieldByName("ENAME").SetAsString("%AR%");
    ds->FieldByName("EMPNO").SetAsString("like '75%'");
    ds->ExecuteQBE();
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "WARD");

    ds->EnterQBE();
    ds->ClearQBE();
    // The upper bound is missing, so the criterion cannot be read and raises EDatabaseError, with
    // the example record left open for correction.
    ds->FieldByName("SAL").SetAsString("between 1");
    EXPECT_THROW(ds->ExecuteQBE(), EDatabaseError);
    EXPECT_EQ(ds->State(), dsQBE);

    // A criterion the server refuses keeps the rows shown and the example record.
    ds->FieldByName("SAL").SetAsString("lots");
    // This one is well formed and reaches the server, which answers with ORA-01722, invalid
    // number.
    EXPECT_EQ(oraCode([&] { ds->ExecuteQBE(); }), 1722);
    EXPECT_EQ(ds->State(), dsQBE);
    EXPECT_EQ(ds->FieldByName("SAL").AsString(), "lots");
    ds->CancelQBE();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "WARD");
    // Refresh must use the criteria that found WARD. Had the refused "lots" replaced them, this
    // would fail.
    ds->Refresh();   // the criteria in force are those of the rows shown
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "WARD");
}

} // namespace
} // namespace tavo::test
