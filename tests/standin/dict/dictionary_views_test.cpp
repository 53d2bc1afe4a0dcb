// The dictionary views of constraints, indexes, triggers, views, sequences and comments,
// read with the queries the tools send (through the access layer) and as other users.
#include "tests/standin/dict/dict_fixture.h"

#include <algorithm>

using namespace tavo;
using namespace tavo::test;
using Lines = std::vector<std::string>;

namespace {

// Creates a small set of related tables through DARV's session, then checks that the dictionary
// views describe them as the tools' queries expect. Each test logs on, calls makeOrderTables
// before anything else, and compares whole rows as cells joined by "|", so a NULL shows as an
// empty cell. Raw libpq connections come in where another user's view of the same objects matters,
// or where an object is made with PostgreSQL's own DDL. The fixture gives every test its own
// database, so the expected counts and names depend only on what that test has created.
class DictionaryViews : public DictTest {
protected:
    // A table with a composite primary key whose key order differs from the column
    // order, two foreign keys, a unique key, a check and a NOT NULL column.
    void makeOrderTables(ora::TOracleSession &s)
    {
        // Both parent tables have to exist before order_line, whose foreign keys name them.
        exec(s, "create table orders_par (region varchar2(10), num number(8), "
                "constraint orders_par_pk primary key (region, num))");
        // Both keys are named inline because the tests expect CUST_PK and CUST_CODE_UK by name, as
        // constraints and as indexes.
        exec(s, "create table cust (id number(6) constraint cust_pk primary key, code varchar2(8) constraint cust_code_uk unique)");
        // The primary key runs num, region, line while the columns run region, num, line, so a
        // view that listed key columns in table order would give itself away. The foreign key to
        // cust names no columns and so refers to its primary key, id. The NOT NULL on cust_id has
        // no name, so tests must recognise it by its condition.
        exec(s, "create table order_line (region varchar2(10), num number(8), line number(4), cust_id number(6) not null, "
                "qty number(6), "
                "constraint order_line_pk primary key (num, region, line), "
                "constraint order_line_par_fk foreign key (region, num) references orders_par (region, num) on delete cascade, "
                "constraint order_line_cust_fk foreign key (cust_id) references cust, "
                "constraint order_line_uk unique (cust_id, line), "
                "constraint order_line_qty_ck check (qty > 0))");
        // The one index here that backs no constraint; its second column is descending so that
        // both values of DESCEND occur.
        exec(s, "create index order_line_qty_ix on order_line (qty, cust_id desc)");
    }
};

// Checks order_line's constraints at three levels: one row per constraint, one row per key column,
// and the two joined together.
TEST_F(DictionaryViews, ConstraintsListEachKeyWithItsColumnsInKeyOrder)
{
    auto s = logon();
    makeOrderTables(*s);
    // The decode shows a check's condition in place of its name, since the NOT NULL check's name
    // is generated and could not be compared. Sorting by that second column puts the quoted
    // "CUST_ID" condition before qty > 0. Only the foreign keys fill the three reference cells, so
    // the other rows have four bars in a row.
    EXPECT_EQ(rows(*s, "select constraint_type, decode(constraint_type, 'C', search_condition, constraint_name), "
                       "r_owner, r_constraint_name, delete_rule, status, validated from all_constraints "
                       "where owner = 'DARV' and table_name = 'ORDER_LINE' "
                       "order by constraint_type, 2"),
              (Lines{"C|\"CUST_ID\" IS NOT NULL||||ENABLED|VALIDATED",
                     "C|qty > 0||||ENABLED|VALIDATED",
                     "P|ORDER_LINE_PK||||ENABLED|VALIDATED",
                     "R|ORDER_LINE_CUST_FK|DARV|CUST_PK|NO ACTION|ENABLED|VALIDATED",
                     "R|ORDER_LINE_PAR_FK|DARV|ORDERS_PAR_PK|CASCADE|ENABLED|VALIDATED",
                     "U|ORDER_LINE_UK||||ENABLED|VALIDATED"}));
    // The constraints tree's grouping query: key columns in position order.
    EXPECT_EQ(rows(*s, "select constraint_name, column_name, position from all_cons_columns "
                       "where table_name = 'ORDER_LINE' and owner = 'DARV' and position is not null "
                       "order by constraint_name, position"),
              (Lines{"ORDER_LINE_CUST_FK|CUST_ID|1", "ORDER_LINE_PAR_FK|REGION|1", "ORDER_LINE_PAR_FK|NUM|2",
                     "ORDER_LINE_PK|NUM|1", "ORDER_LINE_PK|REGION|2", "ORDER_LINE_PK|LINE|3",
                     "ORDER_LINE_UK|CUST_ID|1", "ORDER_LINE_UK|LINE|2"}));
    // A check lists the columns it names, without a position; the NOT NULL check its column.
    EXPECT_EQ(rows(*s, "select c.constraint_type, cc.column_name, nvl(to_char(cc.position), '-') "
                       "from all_constraints c, all_cons_columns cc "
                       "where c.owner = 'DARV' and c.table_name = 'ORDER_LINE' and c.constraint_type = 'C' "
                       "and cc.owner = c.owner and cc.constraint_name = c.constraint_name order by 2"),
              (Lines{"C|CUST_ID|-", "C|QTY|-"}));
    // The structure browser's constraint page query, outer join and all: one row per
    // constraint column (in the order the query returns them: it has no ORDER BY).
    ora::TOracleQuery q;
    q.SetSession(s.get());
    // The (+) keeps a constraint even when the inner query has no column for it. The inner query
    // filters by owner and table itself, so joining on the constraint name alone is enough.
    q.SetSQL("SELECT con.constraint_name,con.validated,con.constraint_type, con.r_constraint_name,con.search_condition,"
             "con.status,col.column_name FROM  ALL_CONSTRAINTS con,    (select constraint_name,column_name from all_cons_columns "
             "       where  owner=:UPOR and table_name=:TABELA ) col  WHERE con.OWNER=:UPOR  AND  con.TABLE_NAME=:TABELA  and "
             "       col.constraint_name(+)=con.constraint_name");
    // Each variable is declared and set once, although the statement uses both names twice.
    q.DeclareVariable("UPOR", ora::otString);
    q.DeclareVariable("TABELA", ora::otString);
    q.SetVariable("UPOR", "DARV");
    q.SetVariable("TABELA", "ORDER_LINE");
    q.Execute();
    Lines pk;
    int all = 0;
    for (; !q.Eof(); q.Next(), ++all) {
        if (q.FieldAsString("CONSTRAINT_TYPE") == u"P")
            pk.push_back(q.FieldAsString("COLUMN_NAME").toStdString());
    }
    // Sorted because the query promises no order; this checks which columns the key has, not their
    // positions.
    std::sort(pk.begin(), pk.end());
    EXPECT_EQ(pk, (Lines{"LINE", "NUM", "REGION"}));
    // Three rows for the primary key, two for the foreign key to orders_par, one for that to cust,
    // two for the unique key and one for each of the two checks: 3 + 2 + 1 + 2 + 1 + 1 = 10.
    EXPECT_EQ(all, 10);
}

TEST_F(DictionaryViews, IndexesShowUniquenessAndColumnPositions)
{
    auto s = logon();
    makeOrderTables(*s);
    // The primary and unique keys bring their own unique indexes; the foreign keys and checks
    // bring none, so three rows are left with the plain index.
    EXPECT_EQ(rows(*s, "select index_name, uniqueness, table_owner from all_indexes "
                       "where table_owner = 'DARV' and table_name = 'ORDER_LINE' order by index_name"),
              (Lines{"ORDER_LINE_PK|UNIQUE|DARV", "ORDER_LINE_QTY_IX|NONUNIQUE|DARV", "ORDER_LINE_UK|UNIQUE|DARV"}));
    EXPECT_EQ(rows(*s, "select column_name, column_position, descend from all_ind_columns "
                       "where index_owner = 'DARV' and index_name = 'ORDER_LINE_QTY_IX' order by column_position"),
              (Lines{"QTY|1|ASC", "CUST_ID|2|DESC"}));
    // The referenced key's columns are found through the index of the key's name (disabled-keys form).
    EXPECT_EQ(rows(*s, "select table_name, column_name from all_ind_columns "
                       "where index_owner = 'DARV' and index_name = 'ORDERS_PAR_PK' order by column_position"),
              (Lines{"ORDERS_PAR|REGION", "ORDERS_PAR|NUM"}));
    // Indexes that carry no constraint's name: the index drop utility's list.
    EXPECT_EQ(rows(*s, "select table_name, index_name from all_indexes i where owner = 'DARV' and table_name like 'ORDER%' "
                       "and not exists (select 1 from all_constraints c where c.owner = i.owner and c.constraint_name = i.index_name)"),
              (Lines{"ORDER_LINE|ORDER_LINE_QTY_IX"}));
    exec(*s, "drop index darv.order_line_qty_ix");
    EXPECT_EQ(value(*s, "select count(*) from user_indexes where index_name = 'ORDER_LINE_QTY_IX'"), "0");
}

TEST_F(DictionaryViews, OthersSeeOnlyTablesTheyHaveARightOn)
{
    auto s = logon();
    makeOrderTables(*s);
    // The only right PLOMEK gets. order_line stays hidden from him even though its foreign key
    // points at cust.
    exec(*s, "grant select on cust to plomek");
    // A separate connection that must see DARV's tables although the test calls no Commit, so it
    // relies on DDL being committed by itself.
    auto plomek = pg("PLOMEK");
    EXPECT_EQ(pgRows(*plomek, "SELECT DISTINCT table_name FROM all_constraints WHERE owner = 'DARV' "
                              "AND table_name IN ('CUST', 'ORDER_LINE') ORDER BY 1"),
              (Lines{"CUST"}));
    // The USER_ views go by ownership: a granted table shows in ALL_CONSTRAINTS but not here.
    EXPECT_EQ(plomek->value("SELECT count(*) FROM user_constraints WHERE table_name IN ('CUST', 'ORDER_LINE')"), "0");
    EXPECT_EQ(pgRows(*plomek, "SELECT index_name FROM all_indexes WHERE table_name = 'CUST' ORDER BY 1"),
              (Lines{"CUST_CODE_UK", "CUST_PK"}));
    // The DBA views are the dictionary readers' only.
    EXPECT_EQ(plomek->failure("SELECT count(*) FROM dba_constraints").sqlstate, "42501");
    auto system = pg("SYSTEM");
    // One row for each of num, region and line.
    EXPECT_EQ(system->value("SELECT count(*) FROM dba_cons_columns WHERE owner = 'DARV' AND constraint_name = 'ORDER_LINE_PK'"), "3");
}

TEST_F(DictionaryViews, TriggersViewsSequencesAndComments)
{
    auto s = logon();
    makeOrderTables(*s);
    exec(*s, "comment on table cust is 'Customers'");
    exec(*s, "comment on column cust.code is 'Short code'");
    exec(*s, "create view v_big_lines as select num, qty from order_line where qty > 100");
    exec(*s, "create sequence cust_seq start with 10 increment by 5");
    // Drawing the first value matters later: LAST_NUMBER is then expected to be 15, the starting
    // 10 plus the increment of 5.
    EXPECT_EQ(value(*s, "select cust_seq.nextval from dual"), "10");
    auto darv = pg("DARV");
    // Reads cust, yet must not turn up in ALL_VIEWS: the view search below expects nothing for
    // CUST, and only ALL_MVIEWS lists it.
    darv->query("CREATE MATERIALIZED VIEW darv.mv_cust AS SELECT code FROM darv.cust");
    // The function has to exist before the trigger that executes it.
    darv->query("CREATE FUNCTION darv.trg_cust_f() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN NEW.code := upper(NEW.code); RETURN NEW; END$$");
    darv->query("CREATE TRIGGER trg_cust BEFORE INSERT OR UPDATE ON darv.cust FOR EACH ROW WHEN (NEW.code IS NOT NULL) "
                "EXECUTE FUNCTION darv.trg_cust_f()");

    // The structure browser's trigger page and the trigger switching lists.
    EXPECT_EQ(rows(*s, "select trigger_name,status,trigger_type,triggering_event,referencing_names, when_clause "
                       "from all_triggers where owner='DARV' and table_name='CUST'"),
              (Lines{"TRG_CUST|ENABLED|BEFORE EACH ROW|INSERT OR UPDATE|REFERENCING NEW AS NEW OLD AS OLD|new.code IS NOT NULL"}));
    // The description holds only the trigger's header, with its line breaks; the WHEN condition is
    // not part of it.
    EXPECT_EQ(value(*s, "select description from all_triggers where trigger_name = 'TRG_CUST'"),
              "DARV.TRG_CUST\nBEFORE INSERT OR UPDATE ON DARV.CUST\nFOR EACH ROW\n");
    // Foreign keys' own checking triggers are not Oracle triggers.
    EXPECT_EQ(value(*s, "select count(*) from user_triggers where table_name in ('ORDER_LINE', 'ORDERS_PAR')"), "0");

    EXPECT_EQ(rows(*s, "select sequence_name, min_value, increment_by, cycle_flag, last_number from all_sequences "
                       "where sequence_owner = 'DARV' and sequence_name = 'CUST_SEQ'"),
              (Lines{"CUST_SEQ|1|5|N|15"}));
    // This is an inner join, so ID appears only if the comments view has a row for a column
    // without a comment.
    EXPECT_EQ(rows(*s, "select c.column_name, c.comments from all_tab_columns t, all_col_comments c "
                       "where t.owner = 'DARV' and t.table_name = 'CUST' and c.owner = t.owner "
                       "and c.table_name = t.table_name and c.column_name = t.column_name order by t.column_id"),
              (Lines{"ID|", "CODE|Short code"}));
    EXPECT_EQ(rows(*s, "select table_name, table_type, comments from user_tab_comments "
                       "where table_name in ('CUST', 'V_BIG_LINES') order by 1"),
              (Lines{"CUST|TABLE|Customers", "V_BIG_LINES|VIEW|"}));

    // The views page: views of an owner that mention a table, through DARV.pckTavoMemo.instrAllViews.
    const QString views = "select view_name from all_views where owner like :upor and "
                          "(:tabela='*' or DARV.pckTavoMemo.instrAllViews(:upor,all_views.view_name,:tabela)>0)";
    // V_BIG_LINES selects from order_line only, so ORDER_LINE finds it and CUST finds nothing.
    // With "*" the first half of the condition is true for each view, whatever instrAllViews
    // returns.
    for (const auto &[table, expected] : std::vector<std::pair<QString, Lines>>{
             {"ORDER_LINE", {"V_BIG_LINES"}}, {"CUST", {}}, {"*", {"V_BIG_LINES"}}}) {
        ora::TOracleQuery q;
        q.SetSession(s.get());
        q.SetSQL(views);
        q.DeclareVariable("UPOR", ora::otString);
        q.DeclareVariable("TABELA", ora::otString);
        q.SetVariable("UPOR", "DARV");
        q.SetVariable("TABELA", table);
        q.Execute();
        Lines got;
        for (; !q.Eof(); q.Next())
            got.push_back(q.FieldAsString(0).toStdString());
        EXPECT_EQ(got, expected) << table.toStdString();
    }
    // LIKE is case-sensitive, so this needs the table name in the view's text in lower case, as
    // the CREATE VIEW wrote it.
    EXPECT_EQ(value(*s, "select count(*) from all_views where owner = 'DARV' and view_name = 'V_BIG_LINES' "
                        "and text like '%order_line%'"), "1");
    // The same function must also search the text of a materialized view, here finding the
    // upper-case name CUST in a definition written in lower case.
    EXPECT_EQ(rows(*s, "select mview_name from all_mviews where owner = 'DARV' "
                       "and DARV.pckTavoMemo.instrAllViews(owner, mview_name, 'CUST') > 0"),
              (Lines{"MV_CUST"}));
}

} // namespace
