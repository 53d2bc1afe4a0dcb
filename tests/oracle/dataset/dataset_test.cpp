// TOracleDataSet reading: opening, navigation, fields, variables, the read buffer and
// fetch on demand, errors of a failed open.
#include "dataset_fixture.h"

using namespace tavo::ora;

namespace tavo::test {
namespace {

TEST_F(DataSetTest, NavigatesRowsAndReadsFieldsByType)
{
    auto ds = dataSet("select empno, ename, sal, hired, notes from ds_emp\norder by empno");
    ds->Open();
    ASSERT_TRUE(ds->Active());
    EXPECT_TRUE(ds->Bof());
    EXPECT_FALSE(ds->Eof());
    // Field names are matched without regard to case: EMPNO and ename both find their columns.
    EXPECT_EQ(ds->FieldByName("EMPNO").AsInteger(), 7369);
    EXPECT_EQ(ds->FieldByName("ename").AsString(), "SMITH");
    EXPECT_EQ(ds->FieldByName("HIRED").AsDateTime(), QDateTime(QDate(1980, 12, 17), QTime(0, 0)));
    EXPECT_EQ(ds->FieldByName("HIRED").AsString(), "17.12.80");   // the session's date format
    EXPECT_TRUE(ds->FieldByName("NOTES").IsNull());

    ds->Next();
    EXPECT_FALSE(ds->Bof());
    EXPECT_EQ(ds->FieldByName("SAL").AsString(), "1600.5");
    EXPECT_DOUBLE_EQ(ds->FieldByName("SAL").AsFloat(), 1600.5);
    EXPECT_EQ(ds->FieldByName("NOTES").AsString(), "first line\nsecond line");   // LONG text whole

    QStringList names;
    // The loop has to start with First, because the cursor already stands on the second row.
    for (ds->First(); !ds->Eof(); ds->Next())
        names << ds->FieldByName("ENAME").AsString();
    EXPECT_EQ(names, QStringList({"SMITH", "ALLEN", "WARD", "JONES", "CLARK", "KING"}));
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "KING");   // Eof stays on the last row

    // Running into Eof left the cursor on KING, so one step back gives CLARK and not KING again.
    ds->Prior();
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "CLARK");
    // MoveBy returns the distance really moved: from row 5 the first row is 4 back, so asking for
    // -10 gives -4. RecNo counts from 1, so two rows on from there is 3.
    EXPECT_EQ(ds->MoveBy(-10), -4);
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(ds->MoveBy(2), 2);
    EXPECT_EQ(ds->RecNo(), 3);
    ds->Last();
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->RecNo(), 6);

    EXPECT_THROW(ds->FieldByName("NOSUCH"), EDatabaseError);
    ds->Close();
    EXPECT_FALSE(ds->Active());
    EXPECT_THROW(ds->Next(), EDatabaseError);
}

TEST_F(DataSetTest, EmptyResultIsBofAndEof)
{
    auto ds = dataSet("select * from ds_emp where empno < 0");
    ds->Open();
    EXPECT_TRUE(ds->Bof());
    EXPECT_TRUE(ds->Eof());
    EXPECT_TRUE(ds->IsEmpty());
    // There is no current row to number, yet the fields exist by name and read as null.
    EXPECT_EQ(ds->RecNo(), 0);
    EXPECT_TRUE(ds->FieldByName("ENAME").IsNull());
}

TEST_F(DataSetTest, LocateFindsRowsBeyondTheReadBuffer)
{
    auto ds = dataSet("select empno, ename, sal from ds_emp order by empno");
    ds->SetReadBuffer(2);
    ds->Open();
    // The first two employees are loaded at this point. KING is the sixth, so Locate has to fetch
    // the rest before it can find him.
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_TRUE(ds->Locate("ENAME", "king", loCaseInsensitive));
    EXPECT_EQ(ds->FieldByName("EMPNO").AsInteger(), 7839);
    // WARD, row 3, lies before the current row 6, so a search is not limited to the rows after the
    // cursor. Several key fields take a list of values in the same order.
    EXPECT_TRUE(ds->Locate("EMPNO;ENAME", QVariantList{7521, "WARD"}));
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_TRUE(ds->Locate("ENAME", "JO", loPartialKey));
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "JONES");
    EXPECT_TRUE(ds->Locate("SAL", 2450));
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "CLARK");
    EXPECT_FALSE(ds->Locate("ENAME", "NOBODY"));
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "CLARK");   // a failed search does not move
}

TEST_F(DataSetTest, ReplacedLinesAndVariablesSurviveReopening)
{
    auto ds = dataSet("select ename\nfrom ds_emp\nwhere deptno = :dept\norder by ename");
    ds->DeclareVariable("DEPT", otInteger);
    // Variable names ignore case too: the text says :dept, the declaration DEPT.
    ds->SetVariable("dept", 10);
    ds->Open();
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "CLARK");
    ds->Close();

    // SQL() gives the lines themselves to change, counted from 0, so index 3 is the "order by"
    // line. Department 10 holds CLARK and KING, and the descending order puts KING first.
    ds->SQL()[3] = "order by ename desc";
    ds->Open();   // the variable kept its value
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "KING");
    EXPECT_EQ(ds->GetVariable("DEPT").toInt(), 10);

    ds->SetVariable("DEPT", 20);
    // Refresh runs the query again with the new value. Department 20 in descending order starts
    // with SMITH, before JONES.
    ds->Refresh();
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "SMITH");
}

TEST_F(DataSetTest, ReadsTheReadBufferFirstAndTheRestOnDemand)
{
    makeLongTable(1000);
    auto ds = dataSet("select id, name from ds_long order by id");
    ds->SetReadBuffer(50);
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 50);
    EXPECT_FALSE(ds->AllRecordsFetched());
    // Fifty steps from row 1 end on row 51, the first one past the read buffer, so the last step
    // has to fetch. The two bounds below leave the size of the fetched block open.
    for (int i = 0; i < 50; ++i)
        ds->Next();
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 51);
    EXPECT_GT(ds->RecordCount(), 50);
    EXPECT_LT(ds->RecordCount(), 1000);
    ds->QueryAllRecords();
    EXPECT_EQ(ds->RecordCount(), 1000);
    EXPECT_TRUE(ds->AllRecordsFetched());
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 51);   // reading on does not move
    ds->Last();
    EXPECT_EQ(ds->FieldByName("NAME").AsString(), "row 1000");
}

TEST_F(DataSetTest, OpenCursorSurvivesACommitOfItsSession)
{
    makeLongTable(500);
    auto ds = dataSet("select id from ds_long order by id");
    ds->SetReadBuffer(10);
    ds->Open();
    // The insert starts a transaction while rows of the query are still unread. A PostgreSQL
    // cursor declared without hold is closed by a commit, so the dataset needs some way to keep
    // reading after it.
    exec(*session, "insert into ds_dept values (40, 'OPERATIONS')");
    EXPECT_TRUE(session->InTransaction());
    session->Commit();
    EXPECT_FALSE(session->InTransaction());
    int rows = 0;
    for (ds->First(); !ds->Eof(); ds->Next())
        ++rows;
    // The full count shows that the rows past the read buffer of 10 still arrived after the
    // commit.
    EXPECT_EQ(rows, 500);
    EXPECT_EQ(superValue("select dname from darv.ds_dept where deptno = 40"), "OPERATIONS");
}

TEST_F(DataSetTest, FailedOpenReportsLineAndPositionOfTheText)
{
    auto ds = dataSet("select empno,\n       enamex\nfrom ds_emp");
    EOracleError error(0, QString());
    // ORA-00904 is Oracle's error for an invalid identifier, here enamex.
    EXPECT_EQ(oraCode([&] { ds->Open(); }, &error), 904);
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->ErrorLine(), 2);
    // Lines and positions count from 1: seven blanks stand before enamex, so it starts at 8.
    EXPECT_EQ(ds->ErrorPosition(), 8);

    // The same place when query-by-example criteria wrap the statement.
    auto good = dataSet("select empno, ename from ds_emp");
    // The first text has to be valid, because a criterion is entered in the fields of an open
    // dataset. It outlives Close and applies to the text set afterwards.
    good->Open();
    good->EnterQBE();
    good->FieldByName("ENAME").SetAsString("S%");
    good->Close();
    good->SQL() = QStringList{"select empno, ename,", "  nosuch", "from ds_emp"};
    EXPECT_EQ(oraCode([&] { good->Open(); }), 904);
    EXPECT_EQ(good->ErrorLine(), 2);
    // Two blanks precede nosuch, giving 3. The position refers to the dataset's own text, not to
    // the statement wrapped around it.
    EXPECT_EQ(good->ErrorPosition(), 3);
}

TEST_F(DataSetTest, StatementWithoutRowsRunsAndLeavesTheDatasetClosed)
{
    // One path for every statement: DML, DDL and blocks run and the dataset
    // stays closed; reopening with a query works as ever.
    auto ds = dataSet("insert into ds_dept values (50, 'PLANNING')");
    ds->Open();
    EXPECT_FALSE(ds->Active());
    EXPECT_TRUE(session->InTransaction());
    // Open did not commit the insert, so the row is read back through the same session, which sees
    // its own uncommitted work.
    EXPECT_EQ(value(*session, "select dname from ds_dept where deptno = 50"), "PLANNING");
    ds->SetSQL("create table ds_more (id number)");
    ds->Open();
    EXPECT_FALSE(ds->Active());
    ds->SetSQL("begin update ds_dept set dname = 'PLANS' where deptno = 50; end;");
    ds->Open();
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(value(*session, "select dname from ds_dept where deptno = 50"), "PLANS");
    ds->SetSQL("select count(*) from ds_more");
    ds->Open();
    ASSERT_TRUE(ds->Active());
    // A count over an empty table still returns one row, so the dataset opens and holds 0.
    EXPECT_EQ(ds->Fields(0).AsInteger(), 0);
}

TEST_F(DataSetTest, DebugHookSeesTheStatementBeforeItRuns)
{
    QStringList seen;
    // The handler is set for the class, not for one dataset, and refers to the local list, so it
    // must be removed before the test ends.
    TOracleQuery::SetDebugHandler([&](const TOracleQuery &q) { seen << q.SQLText(); });
    auto ds = dataSet("select ename from ds_emp");
    ds->Open();
    ds->Close();
    ds->SetDebug(true);
    ds->Open();
    TOracleQuery::SetDebugHandler({});
    // Two opens leave one entry: the first ran with debug off and was not reported.
    EXPECT_EQ(seen, QStringList{"select ename from ds_emp"});
}

TEST_F(DataSetTest, AssigningAFieldOutsideEditOrInsertIsRefused)
{
    auto ds = dataSet("select rowid, d.* from ds_dept d order by deptno");
    ds->Open();
    EXPECT_THROW(ds->FieldByName("DNAME").SetAsString("X"), EDatabaseError);
    EXPECT_EQ(ds->FieldByName("DNAME").AsString(), "ACCOUNTING");
}

TEST_F(DataSetTest, ReadOnlyAndRowIdLessDatasetsRefuseChanges)
{
    // ROWID is selected here, so the refusals come from the read-only setting and not from a
    // missing ROWID.
    auto ro = dataSet("select rowid, d.* from ds_dept d");
    ro->SetReadOnly(true);
    ro->Open();
    EXPECT_FALSE(ro->CanModify());
    EXPECT_THROW(ro->Edit(), EDatabaseError);
    EXPECT_THROW(ro->Insert(), EDatabaseError);
    EXPECT_THROW(ro->Delete(), EDatabaseError);

    auto noRowId = dataSet("select * from ds_dept");
    noRowId->Open();
    EXPECT_FALSE(noRowId->CanModify());
    EXPECT_THROW(noRowId->Edit(), EDatabaseError);

    auto withRowId = dataSet("select rowid, d.* from ds_dept d");
    withRowId->Open();
    EXPECT_TRUE(withRowId->CanModify());
    // ROWID is there for addressing the row and is hidden from display by default.
    EXPECT_FALSE(withRowId->FieldByName("ROWID").Visible());
}

} // namespace
} // namespace tavo::test
