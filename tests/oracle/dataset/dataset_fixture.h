/*
 * Gives each test two small related tables owned by darv, a logged-on session and a way to make
 * datasets bound to it. SetUp runs the table script through superValue before it logs on, so a
 * failed script ends the set-up with no session. Each dataset gets the bare session pointer, so
 * the session must outlive it.
 */
#pragma once
// A stand-in database with two small tables of DARV (departments and their employees)
// and, on request, a long one, plus a logged-on DARV session.
#include "oracle/dataset/oracledataset.h"
#include "tests/oracle/oracle_fixture.h"

namespace tavo::test {

class DataSetTest : public OracleTest {
protected:
    void SetUp() override
    {
        OracleTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked for here.
        if (HasFatalFailure())
            return;
        // Tests count on this spread: two employees in each department, and one note, ALLEN's,
        // with a line break.
        const QString made = superValue(QStringLiteral(
            "CREATE TABLE darv.ds_dept (deptno numeric(4) PRIMARY KEY, dname varchar(30) NOT NULL);"
            "CREATE TABLE darv.ds_emp (empno numeric(6) PRIMARY KEY, ename varchar(30) NOT NULL,"
            "  sal numeric(9,2) CHECK (sal >= 0), hired timestamp(0), deptno numeric(4) REFERENCES darv.ds_dept,"
            "  notes text, photo bytea);"
            "ALTER TABLE darv.ds_dept OWNER TO darv; ALTER TABLE darv.ds_emp OWNER TO darv;"
            "INSERT INTO darv.ds_dept VALUES (10, 'ACCOUNTING'), (20, 'RESEARCH'), (30, 'SALES');"
            "INSERT INTO darv.ds_emp VALUES"
            " (7369, 'SMITH', 800, '1980-12-17', 20, NULL, NULL),"
            " (7499, 'ALLEN', 1600.5, '1981-02-20', 30, 'first line' || chr(10) || 'second line', NULL),"
            " (7521, 'WARD', 1250, '1981-02-22', 30, NULL, NULL),"
            " (7566, 'JONES', 2975, '1981-04-02', 20, NULL, NULL),"
            " (7782, 'CLARK', 2450, '1981-06-09', 10, NULL, NULL),"
            " (7839, 'KING', 5000, '1981-11-17', 10, NULL, NULL)"));
        ASSERT_EQ(made, QString());
        session = logon();
    }

    // Ids run from 1 to rows, so under "order by id" a row's id equals its RecNo.
    void makeLongTable(int rows)
    {
        ASSERT_EQ(superValue(QStringLiteral("CREATE TABLE darv.ds_long AS SELECT g AS id, 'row ' || g AS name"
                                            " FROM generate_series(1, %1) g;"
                                            "ALTER TABLE darv.ds_long OWNER TO darv")
                                 .arg(rows)),
                  QString());
    }

    // The dataset is returned closed, so a test can set its options before Open.
    std::unique_ptr<ora::TOracleDataSet> dataSet(const QString &sql)
    {
        auto ds = std::make_unique<ora::TOracleDataSet>();
        ds->SetSession(session.get());
        ds->SetSQL(sql);
        return ds;
    }

    std::unique_ptr<ora::TOracleSession> session;
};

} // namespace tavo::test
