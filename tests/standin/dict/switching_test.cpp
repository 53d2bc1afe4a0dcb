// Switching constraints and triggers off and on (ALTER TABLE ... ENABLE|DISABLE CONSTRAINT,
// ALTER TRIGGER ... ENABLE|DISABLE), dropping and re-creating keys, through the access layer.
#include "tests/standin/dict/dict_fixture.h"

using namespace tavo;
using namespace tavo::test;
using Lines = std::vector<std::string>;

namespace {

// Switches constraints and triggers and then checks two things: the status the dictionary shows,
// and whether the data rules really hold, by inserting rows that break them. Most steps come in
// pairs, with bad rows let in while a rule is off, the refusal to switch it on again, a clean-up,
// and a second try that succeeds. The tests build their tables with makeParentChild and read
// states with status; row ids and quantities are chosen so that later deletes hit exactly the bad
// rows. Other users' sessions come in where privileges matter.
class Switching : public DictTest {
protected:
    // Creates par with a two-column key and chi with a primary key, a NOT NULL, a foreign key and
    // a check, so one table offers each kind of constraint. "references par" names no columns and
    // so means par's primary key (a, b). The parent row goes in before the child that needs it,
    // and the commit keeps both rows if a test later rolls back.
    void makeParentChild(ora::TOracleSession &s)
    {
        exec(s, "create table par (a number(4), b varchar2(4), constraint par_pk primary key (a, b))");
        exec(s, "create table chi (id number(4) constraint chi_pk primary key, a number(4), b varchar2(4), "
                "qty number(4) not null, constraint chi_par_fk foreign key (a, b) references par, "
                "constraint chi_qty_ck check (qty between 1 and 99))");
        exec(s, "insert into par values (1, 'x')");
        exec(s, "insert into chi values (1, 1, 'x', 5)");
        s.Commit();
    }
    // Gives both state columns as one text, such as "ENABLED VALIDATED". The name must be in upper
    // case, as the dictionary stores it. It is pasted into the SQL as it is, so pass plain names
    // without quotes. user_constraints limits the search to the session's own schema.
    static std::string status(ora::TOracleSession &s, const char *name)
    {
        return value(s, QStringLiteral("select status || ' ' || validated from user_constraints where constraint_name = '%1'")
                            .arg(QLatin1String(name)));
    }
};

TEST_F(Switching, DisabledForeignKeyLetsOrphansInAndEnablingChecksThem)
{
    auto s = logon();
    makeParentChild(*s);
    // The starting point: with the key on, (9, 'y') has no parent and is refused. The same row is
    // accepted after the switch.
    EXPECT_EQ(oraError([&] { exec(*s, "insert into chi values (2, 9, 'y', 5)"); }).substr(0, 9), "ORA-02291");

    exec(*s, "alter table DARV.CHI disable constraint CHI_PAR_FK");
    EXPECT_EQ(status(*s, "CHI_PAR_FK"), "DISABLED NOT VALIDATED");
    // The disabled-keys form lists it.
    EXPECT_EQ(rows(*s, "select table_name,constraint_name,r_constraint_name from all_constraints "
                       "where (owner='DARV') and status='DISABLED' and constraint_type='R' order by table_name"),
              (Lines{"CHI|CHI_PAR_FK|PAR_PK"}));
    exec(*s, "insert into chi values (2, 9, 'y', 5)");   // an orphan
    exec(*s, "delete from par");                          // and the parent side is not checked either
    s->Commit();

    // Two rows are orphans by now: row 2, inserted as one, and row 1, whose parent was just
    // deleted.
    EXPECT_EQ(oraError([&] { exec(*s, "alter table darv.chi enable constraint chi_par_fk"); }),
              "ORA-02298: cannot validate (DARV.CHI_PAR_FK) - parent keys not found");
    // The failed ENABLE must change nothing; a key left half on would show another status.
    EXPECT_EQ(status(*s, "CHI_PAR_FK"), "DISABLED NOT VALIDATED");
    // The violation query the form builds finds the orphans.
    EXPECT_EQ(rows(*s, "select id from DARV.CHI tbl  where b is not null and not exists "
                       "  (select * from DARV.PAR where A=tbl.a and B=tbl.b) order by id"),
              (Lines{"1", "2"}));
    // Both repairs are needed. The parent comes back for row 1, and row 2 is deleted because (9,
    // 'y') never had one.
    exec(*s, "insert into par values (1, 'x')");
    exec(*s, "delete from chi where id = 2");
    exec(*s, "alter table darv.chi ENABLE constraint chi_par_fk");
    EXPECT_EQ(status(*s, "CHI_PAR_FK"), "ENABLED VALIDATED");
    // The status alone would not prove it: this insert shows that the key is enforced again for
    // new rows.
    EXPECT_EQ(oraError([&] { exec(*s, "insert into chi values (3, 9, 'y', 5)"); }).substr(0, 9), "ORA-02291");
}

TEST_F(Switching, ChecksAndKeysSwitchWithOraclesRefusals)
{
    auto s = logon();
    makeParentChild(*s);
    // The NOT NULL has no name of its own in the script, so it gets a generated one that differs
    // from run to run. It is found by its condition text, with the column name quoted.
    const std::string notNull = value(*s, "select constraint_name from user_constraints "
                                          "where table_name = 'CHI' and search_condition = '\"QTY\" IS NOT NULL'");
    // An ASSERT and not an EXPECT, because the name is pasted into the statements below and they
    // would make no sense without it.
    ASSERT_EQ(notNull.substr(0, 5), "SYS_C");

    exec(*s, "alter table chi disable constraint chi_qty_ck");
    exec(*s, QString::fromStdString("alter table chi disable constraint " + notNull));
    EXPECT_EQ(status(*s, "CHI_QTY_CK"), "DISABLED NOT VALIDATED");
    // The condition stays readable while the check is off. BETWEEN comes back as two comparisons
    // joined by AND.
    EXPECT_EQ(value(*s, "select search_condition from user_constraints where constraint_name = 'CHI_QTY_CK'"),
              "(qty >= 1) AND (qty <= 99)");
    // Each row breaks one rule. 500 is outside 1 to 99 but not null; the null in the next row
    // passes the check, since a comparison with null is not false, and breaks the NOT NULL. Each
    // ENABLE below therefore meets its own error.
    exec(*s, "insert into chi values (2, 1, 'x', 500)");
    exec(*s, "insert into chi values (3, 1, 'x', null)");
    EXPECT_EQ(oraError([&] { exec(*s, "alter table chi enable constraint chi_qty_ck"); }),
              "ORA-02293: cannot validate (DARV.CHI_QTY_CK) - check constraint violated");
    // A NOT NULL has an error of its own, ORA-02296, although the dictionary lists it as a check.
    EXPECT_EQ(oraError([&] { exec(*s, QString::fromStdString("alter table chi enable constraint " + notNull)); }),
              "ORA-02296: cannot enable (DARV." + notNull + ") - null values found");
    exec(*s, "delete from chi where id in (2, 3)");
    exec(*s, "alter table chi enable constraint chi_qty_ck");
    exec(*s, QString::fromStdString("alter table chi enable constraint " + notNull));
    EXPECT_EQ(status(*s, "CHI_QTY_CK"), "ENABLED VALIDATED");
    EXPECT_EQ(oraError([&] { exec(*s, "insert into chi values (4, 1, 'x', null)"); }).substr(0, 9), "ORA-01400");

    // A key others refer to cannot be switched off alone; an unknown name is refused.
    EXPECT_EQ(oraError([&] { exec(*s, "alter table par disable primary key"); }),
              "ORA-02297: cannot disable constraint (DARV.PAR_PK) - dependencies exist");
    // The unknown name is reported in upper case, as an unquoted name is stored.
    EXPECT_EQ(oraError([&] { exec(*s, "alter table par disable constraint no_such"); }),
              "ORA-02431: cannot disable constraint (NO_SUCH) - no such constraint");
    // CASCADE takes the foreign keys along; they stay, disabled, until enabled again.
    exec(*s, "alter table par disable primary key cascade");
    EXPECT_EQ(status(*s, "PAR_PK"), "DISABLED NOT VALIDATED");
    // Two lines because the key has two columns. While it is off, the foreign key must still know
    // its parent key, delete rule and column order, or it could not be enabled again.
    EXPECT_EQ(rows(*s, "select c.status, c.r_owner, c.r_constraint_name, c.delete_rule, cc.column_name, cc.position "
                       "from user_constraints c, user_cons_columns cc where c.constraint_name = 'CHI_PAR_FK' "
                       "and cc.constraint_name = c.constraint_name order by cc.position"),
              (Lines{"DISABLED|DARV|PAR_PK|NO ACTION|A|1", "DISABLED|DARV|PAR_PK|NO ACTION|B|2"}));
    // Accepted, as the cascade switched the foreign key off too; (7, 'z') has no parent.
    exec(*s, "insert into chi values (5, 7, 'z', 5)");
    // The parent key is still off, so this error comes before any look at the rows. The orphan is
    // reported once the key is back.
    EXPECT_EQ(oraError([&] { exec(*s, "alter table chi enable constraint chi_par_fk"); }),
              "ORA-02270: no matching unique or primary key for this column-list");
    exec(*s, "alter table par enable primary key");
    // Enabling the parent key does not bring the foreign key back by itself. This try now gets as
    // far as the rows and finds child 5.
    EXPECT_EQ(oraError([&] { exec(*s, "alter table chi enable constraint chi_par_fk"); }),
              "ORA-02298: cannot validate (DARV.CHI_PAR_FK) - parent keys not found");
    exec(*s, "delete from chi where id = 5");
    exec(*s, "alter table chi enable constraint chi_par_fk");
    EXPECT_EQ(status(*s, "CHI_PAR_FK"), "ENABLED VALIDATED");
    // A primary key without dependents goes and comes back, checking for duplicates.
    exec(*s, "alter table chi disable constraint chi_pk");
    EXPECT_EQ(status(*s, "CHI_PK"), "DISABLED NOT VALIDATED");
    // The key had made its own index, so switching it off removes the index as well; that is why
    // the duplicate below gets in.
    EXPECT_EQ(value(*s, "select count(*) from user_indexes where index_name = 'CHI_PK'"), "0");
    // Repeats id 1. The quantity 7 marks this row, so the delete below can remove it and leave the
    // original with quantity 5.
    exec(*s, "insert into chi values (1, 1, 'x', 7)");
    EXPECT_EQ(oraError([&] { exec(*s, "alter table chi enable primary key"); }),
              "ORA-02437: cannot validate (DARV.CHI_PK) - primary key violated");
    exec(*s, "delete from chi where qty = 7");
    exec(*s, "alter table chi enable primary key");
    // The index is built again with the key, on the same column.
    EXPECT_EQ(rows(*s, "select column_name from user_ind_columns where index_name = 'CHI_PK'"), (Lines{"ID"}));
    // The key's index goes only with the key; KEEP INDEX keeps it (and its uniqueness).
    EXPECT_EQ(oraError([&] { exec(*s, "drop index darv.chi_pk"); }),
              "ORA-02429: cannot drop index used for enforcement of unique/primary key");
    exec(*s, "alter table chi modify constraint chi_pk disable keep index");
    EXPECT_EQ(status(*s, "CHI_PK"), "DISABLED NOT VALIDATED");
    EXPECT_EQ(value(*s, "select uniqueness from user_indexes where index_name = 'CHI_PK'"), "UNIQUE");
    // The key is off, yet the duplicate is refused: the kept index is still unique and does the
    // work. Compare the plain DISABLE above, where the same row was accepted.
    EXPECT_EQ(oraError([&] { exec(*s, "insert into chi values (1, 1, 'x', 7)"); }).substr(0, 9), "ORA-00001");
    exec(*s, "alter table chi modify primary key enable");
    EXPECT_EQ(status(*s, "CHI_PK"), "ENABLED VALIDATED");

    // Another user may not switch DARV's constraints without ALTER ANY TABLE.
    auto plomek = logon("PLOMEK");
    EXPECT_EQ(oraError([&] { exec(*plomek, "alter table darv.chi disable constraint chi_qty_ck"); }).substr(0, 9), "ORA-01031");
}

TEST_F(Switching, ReferenceScriptsDropAndRecreateForeignKeys)
{
    auto s = logon();
    makeParentChild(*s);
    // The lines the reference-script page writes with its drop option.
    exec(*s, "alter table DARV.CHI drop constraint \"CHI_PAR_FK\"");
    // Counts over the whole schema and not just chi, so it holds as long as no other table of DARV
    // has a foreign key.
    EXPECT_EQ(value(*s, "select count(*) from user_constraints where constraint_type = 'R'"), "0");
    exec(*s, "insert into chi values (2, 9, 'y', 5)");
    s->Commit();
    // ADD checks the rows already there, as ENABLE does, and finds child 2, inserted while there
    // was no key.
    EXPECT_EQ(oraError([&] { exec(*s, "alter table DARV.CHI add constraint \"CHI_PAR_FK\" foreign key(A,B) references DARV.PAR "); }),
              "ORA-02298: cannot validate (DARV.CHI_PAR_FK) - parent keys not found");
    exec(*s, "delete from chi where id = 2");
    // The same statement again. It can succeed only if the failed try left no constraint of that
    // name behind.
    exec(*s, "alter table DARV.CHI add constraint \"CHI_PAR_FK\" foreign key(A,B) references DARV.PAR ");
    EXPECT_EQ(rows(*s, "select column_name from user_cons_columns where constraint_name = 'CHI_PAR_FK' order by position"),
              (Lines{"A", "B"}));
    // With no column list after DARV.PAR, the reference goes to its primary key.
    EXPECT_EQ(value(*s, "select r_constraint_name from user_constraints where constraint_name = 'CHI_PAR_FK'"), "PAR_PK");
}

TEST_F(Switching, DropConstraintTakesSwitchedOffKeysAndNotNullChecks)
{
    auto s = logon();
    makeParentChild(*s);
    // Gives tag a NOT NULL with a generated name and a named unique key; each is dropped below in
    // a different state.
    exec(*s, "create table tag (id number(4) constraint tag_pk primary key, code varchar2(4) not null, "
             "note varchar2(9) constraint tag_note_uk unique)");
    const std::string notNull = value(*s, "select constraint_name from user_constraints "
                                          "where table_name = 'TAG' and search_condition = '\"CODE\" IS NOT NULL'");
    // The constraints page's popup: drop a NOT NULL check, then a switched-off key.
    exec(*s, QString::fromStdString("alter table DARV.TAG drop constraint " + notNull));
    // The null is accepted, so the drop removed the rule itself and not just its dictionary line.
    exec(*s, "insert into tag (id, code) values (1, null)");
    exec(*s, "alter table DARV.TAG disable constraint TAG_NOTE_UK");
    exec(*s, "alter table DARV.TAG drop constraint TAG_NOTE_UK");
    exec(*s, "alter table chi disable constraint chi_qty_ck");
    exec(*s, "alter table chi drop constraint chi_qty_ck");
    // The NOT NULL on chi.qty is the one left: both of tag's and chi's own check were dropped. Its
    // generated name is read by a second query, which expects a single check on CHI. Primary and
    // foreign keys are outside the filter.
    EXPECT_EQ(rows(*s, "select table_name, constraint_name, status from user_constraints "
                       "where table_name in ('TAG', 'CHI') and constraint_type in ('C', 'U') order by 1, 2"),
              (Lines{"CHI|" + value(*s, "select constraint_name from user_constraints where table_name = 'CHI' "
                                        "and constraint_type = 'C'") + "|ENABLED"}));
    // Another user cannot drop DARV's checks.
    auto plomek = logon("PLOMEK");
    EXPECT_FALSE(oraError([&] { exec(*plomek, "alter table darv.chi drop constraint chi_pk"); }).empty());
}

TEST_F(Switching, DisabledTriggerDoesNotFire)
{
    auto s = logon();
    makeParentChild(*s);
    auto darv = pg("DARV");
    // Multiplying by ten makes the firing visible in the data: 2 becomes 20, while with the
    // trigger off 3 stays 3. Being a BEFORE trigger, it runs ahead of the check on qty, so
    // inserted values must stay below 10; 10 would become 100 and break the limit of 99.
    darv->query("CREATE FUNCTION darv.chi_stamp() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN NEW.qty := NEW.qty * 10; "
                "RETURN NEW; END$$");
    // The name is created in lower case on the PostgreSQL side; the dictionary and the statements
    // below know it as CHI_BI.
    darv->query("CREATE TRIGGER chi_bi BEFORE INSERT ON darv.chi FOR EACH ROW EXECUTE FUNCTION darv.chi_stamp()");
    // Reads through DARV's session each time, also after SYSTEM's change at the end, so it shows
    // that a switch made in one session is seen in another.
    const auto trigStatus = [&] {
        return value(*s, "select status from all_triggers where owner = 'DARV' and trigger_name = 'CHI_BI'");
    };

    exec(*s, "insert into chi values (2, 1, 'x', 2)");
    EXPECT_EQ(value(*s, "select qty from chi where id = 2"), "20");
    EXPECT_EQ(trigStatus(), "ENABLED");

    exec(*s, "alter trigger DARV.CHI_BI disable");
    EXPECT_EQ(trigStatus(), "DISABLED");
    exec(*s, "insert into chi values (3, 1, 'x', 3)");
    EXPECT_EQ(value(*s, "select qty from chi where id = 3"), "3");
    // The disabled-triggers form's list.
    EXPECT_EQ(rows(*s, "select table_owner,table_name ,trigger_name from all_triggers where owner='DARV' and  status='DISABLED'"),
              (Lines{"DARV|CHI|CHI_BI"}));

    exec(*s, "ALTER TRIGGER chi_bi ENABLE");   // the session's own schema
    EXPECT_EQ(trigStatus(), "ENABLED");
    // Off and on again must bring the same behaviour back: 4 becomes 40.
    exec(*s, "insert into chi values (4, 1, 'x', 4)");
    EXPECT_EQ(value(*s, "select qty from chi where id = 4"), "40");

    EXPECT_EQ(oraError([&] { exec(*s, "alter trigger darv.no_such disable"); }),
              "ORA-04080: trigger 'NO_SUCH' does not exist");
    auto plomek = logon("PLOMEK");
    // PLOMEK is refused because the trigger belongs to DARV; SYSTEM can do the same through its
    // system privilege.
    EXPECT_EQ(oraError([&] { exec(*plomek, "alter trigger darv.chi_bi disable"); }).substr(0, 9), "ORA-01031");
    auto system = logon("SYSTEM");   // ALTER ANY TRIGGER
    exec(*system, "alter trigger darv.chi_bi disable");
    EXPECT_EQ(trigStatus(), "DISABLED");
}

} // namespace
