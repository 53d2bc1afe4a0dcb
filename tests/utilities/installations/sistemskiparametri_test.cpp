// System parameters per partner: the value checks, the check before a post of
// a partner's values and the copy of the template to a partner, through the
// main window's menu item against the stand-in.
#include "common/dialoghooks.h"
#include "oracle/dataset/oraclenavigator.h"
#include "tests/workbench/workbench_db.h"
#include "utilities/frame/commands.h"
#include "utilities/installations/sistemskiparametri.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace tavo::test {
namespace {

using utilities::TfmSistemskiParametri;
using N = ora::TOracleNavigator;

// The table as the business application has it: a partner's parameter once
// (an empty partner counts as one partner, as Oracle's unique index does).
const char *const kTable =
    "CREATE TABLE tavo_util.sistemski_parametri ("
    " param_partner varchar(20), param_ime varchar(50) NOT NULL, param_tip varchar(1),"
    " param_nabor varchar(2000), param_vnos_vrednosti varchar(10), param_vred1 varchar(2000),"
    " param_vred2 varchar(2000), param_vred3 varchar(2000), param_memo text,"
    " datumipl timestamp(0), user_ipl varchar(30),"
    " CONSTRAINT sistemski_parametri_uk UNIQUE NULLS NOT DISTINCT (param_partner, param_ime));"
    "ALTER TABLE tavo_util.sistemski_parametri OWNER TO tavo_util;"
    "GRANT SELECT, INSERT, UPDATE, DELETE ON tavo_util.sistemski_parametri TO PUBLIC;"
    "INSERT INTO tavo_util.sistemski_parametri VALUES"
    " ('SETUP', 'BARVA', 'C', 'A,B,C', '12', NULL, NULL, NULL, NULL, '2011-01-01', 'VLK'),"
    " ('SETUP', 'DNI', 'N', '', '1', NULL, NULL, NULL, NULL, '2011-01-01', 'VLK'),"
    " ('SETUP', 'OD', 'D', '', '1M', NULL, NULL, NULL, NULL, '2011-01-01', 'VLK'),"
    " ('P1', 'BARVA', 'C', 'A,B,C', '12', 'A', NULL, NULL, NULL, '2020-05-05', 'JANEZ'),"
    " ('P1', 'DNI', 'N', '', '1', '5', NULL, NULL, NULL, '2020-05-05', 'JANEZ'),"
    " ('P2', 'DNI', 'C', '', '1', '7', NULL, NULL, NULL, '2020-05-05', 'JANEZ');";

// Fixture for the tests that open the form. The form works in the main window's session, other is
// a second logged-on session, and partner() and superValue() read through a connection of their
// own. What those two return is therefore committed data, which is how the tests tell a stored
// change from a pending one.
class SistemskiParametriTest : public WorkbenchDbTest
{
protected:
    void SetUp() override
    {
        WorkbenchDbTest::SetUp();
        // Each test starts with a fresh table: three SETUP rows, two for P1 and one for P2. The
        // expected row counts and strings in the tests are worked out from these six rows.
        superExec(kTable);
        workbench::TfmMain &w = logOn("DARV");
        utilities::wireCommands(w);
        other.LogOn("DARV", StandinDatabase::password("DARV"), db.alias());
    }
    void TearDown() override
    {
        // The responder set by withForm holds references to that call's locals, so it is dropped
        // before anything else is torn down.
        common::setModalResponder({});
        // The second session is logged on to db, which the base fixture holds, so it logs off
        // before the base is torn down.
        other.LogOff();
        WorkbenchDbTest::TearDown();
    }
    // Runs the menu item; act gets the form while it is shown.
    void withForm(const std::function<void(TfmSistemskiParametri &)> &act)
    {
        // Set by the responder and checked after the trigger. Without it a menu item that opens
        // nothing would let the test pass with none of act's checks run.
        bool shown = false;
        common::setModalResponder([&](QDialog &d) {
            auto *f = qobject_cast<TfmSistemskiParametri *>(&d);
            // An ASSERT leaves only the function it stands in, here the responder. With a dialog
            // of another class shown stays false, so the check after the trigger fails as well.
            ASSERT_NE(f, nullptr);
            shown = true;
            act(*f);
            // Reached even when an ASSERT inside act fails, since that returns from act alone.
            f->Button1->click();
        });
        QAction *item = fm->action("mmSistemskiParametri");
        ASSERT_TRUE(item->isVisible());
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_TRUE(shown);
    }
    static void select(TfmSistemskiParametri &f, const QString &ime)
    {
        // The name alone finds the row because the dataset holds one partner's rows and a name
        // occurs once per partner. A failed ASSERT here ends only this helper, and the caller goes
        // on with the row it was on.
        ASSERT_TRUE(f.quSisPar.Locate("PARAM_IME", ime));
    }
    // A partner's rows as another session sees them: name, type, set,
    // input, value 1, stamp user; one line each, by name.
    QString partner(const QString &code)
    {
        // An empty code stands for rows whose partner is null. A comparison with = does not match
        // null, so that case needs its own condition.
        const QString where = code.isEmpty() ? "param_partner is null" : "param_partner = '" + code + "'";
        // concat_ws skips nulls, which would shift the later columns, so the nullable ones become
        // empty strings: SETUP's BARVA reads BARVA|C|A,B,C|12||VLK, with the gap where value 1 is.
        // A partner without rows gives '-', as string_agg over no rows is null.
        return superValue("select coalesce(string_agg(concat_ws('|', param_ime, param_tip, coalesce(param_nabor, ''), "
                          "param_vnos_vrednosti, coalesce(param_vred1, ''), coalesce(user_ipl, '')), ';' "
                          "order by param_ime), '-') from tavo_util.sistemski_parametri where " + where);
    }
    // One value as the cluster's superuser sees it.
    QString superValue(const QString &sql)
    {
        // A new connection for each call, so uncommitted work of the form's session stays
        // invisible here. The result is declared after the connection and is thus freed before it.
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(db.superConninfo().c_str()), &PQfinish);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
        EXPECT_EQ(PQresultStatus(r.get()), PGRES_TUPLES_OK) << PQresultErrorMessage(r.get());
        // A failed statement has no tuples, so the caller gets an empty string after the failed
        // expectation. A null value comes back as an empty string too.
        return PQntuples(r.get()) ? QString::fromUtf8(PQgetvalue(r.get(), 0, 0)) : QString();
    }
    ora::TOracleSession other;
};

TEST(SistemskiParametriCheck, ValuesAgainstTypeAndSet)
{
    const QString type = "ni tipa", set = "ni v definiranih vrednostih";
    // One row per rule: an empty set allows any text, a set wants a whole element (AB is none of
    // A,B,C), N takes whole numbers with a sign, and D takes real calendar days as dd.mm.yyyy, so
    // 29.02.2020 passes and 31.02.2020 does not. An empty value passes whatever the type and set.
    const struct
    {
        const char *tip, *nabor, *value;
        // Exact texts in order, the type's message before the set's: x against N and 1,2 gives
        // both. The type message has three spaces after the quoted value, the set message two.
        QStringList expected;
    } cases[] = {
        {"C", "", "karkoli", {}},
        {"C", "A,B,C", "B", {}},
        {"C", "A,B,C", "AB", {"Vrednost:  'AB'  ni v definiranih vrednostih!"}},
        {"N", "", "12", {}},
        {"N", "", "-3", {}},
        {"N", "", "1.5", {"Vrednost:  '1.5'   ni tipa N!"}},
        {"N", "1,2", "x", {"Vrednost:  'x'   ni tipa N!", "Vrednost:  'x'  ni v definiranih vrednostih!"}},
        {"D", "", "29.02.2020", {}},
        {"D", "", "31.02.2020", {"Vrednost:  '31.02.2020'   ni tipa D!"}},
        {"D", "", "2020-02-01", {"Vrednost:  '2020-02-01'   ni tipa D!"}},
        {"N", "1,2", "", {}},
        {"D", "A", "", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(utilities::napakeVrednosti(c.tip, c.nabor, c.value), c.expected) << c.tip << " " << c.value;
}

// The steps build on each other: P1's BARVA is refused with its old value A intact, then stored as
// B and C, and after that DNI is refused while the session has an open transaction.
TEST_F(SistemskiParametriTest, APartnersValuesAreCheckedBeforeTheyAreStored)
{
    withForm([&](TfmSistemskiParametri &f) {
        EXPECT_EQ(f.pcSisPar->currentWidget(), f.tabVnos);
        f.edPartner->setText("P1");
        f.btVnosOsvezi->click();
        EXPECT_EQ(f.quSisPar.RecordCount(), 2);
        select(f, "BARVA");
        f.prikaziPoljaVrednosti();
        // BARVA's input is '12', so the edits for values 1 and 2 are shown, and the third and the
        // memo are not. isHidden tells the widget's own state, whether or not its parents are on
        // screen.
        EXPECT_FALSE(f.dbeParVred1->isHidden());
        EXPECT_FALSE(f.dbeParVred2->isHidden());
        EXPECT_TRUE(f.dbeParVred3->isHidden());
        EXPECT_TRUE(f.DBEParMemo->isHidden());
        EXPECT_EQ(f.DBEParameter->text(), "BARVA");
        EXPECT_EQ(f.DBComboBox1->currentText(), "C - znakovno");

        // Leaving an edit only shows what is wrong.
        f.dbeParVred2->setText("D");
        // setText does not raise editingFinished, so the signal is sent by hand to stand for
        // leaving the edit.
        emit f.dbeParVred2->editingFinished();
        EXPECT_EQ(messages, QStringList{"Vrednost:  'D'  ni v definiranih vrednostih!"});
        messages.clear();

        // A refused post: the first failing edit speaks, nothing is stored,
        // the row stays in edit.
        f.dbeParVred1->clear();
        // Keys are typed because they raise textEdited, which a text set from code does not. The
        // row is expected to be in edit afterwards.
        QTest::keyClicks(f.dbeParVred1, "AB");
        QTest::keyClicks(f.dbeParVred2, "X");
        EXPECT_EQ(f.quSisPar.State(), ora::dsEdit);
        f.DBNVnos->BtnClick(N::nbPost);
        // Both edits now hold values outside A,B,C, yet a single message is expected, the one for
        // value 1.
        EXPECT_EQ(messages, QStringList{"Vrednost:  'AB'  ni v definiranih vrednostih!"});
        EXPECT_EQ(f.quSisPar.State(), ora::dsEdit);
        // No open transaction shows that the refusal came without leaving a statement pending on
        // the session.
        EXPECT_FALSE(fm->ctx.osOracle.InTransaction());
        EXPECT_EQ(partner("P1"), "BARVA|C|A,B,C|12|A|JANEZ;DNI|N||1|5|JANEZ");

        // A good one is committed.
        messages.clear();
        f.dbeParVred1->clear();
        QTest::keyClicks(f.dbeParVred1, "B");
        f.dbeParVred2->clear();
        QTest::keyClicks(f.dbeParVred2, "C");
        f.DBNVnos->BtnClick(N::nbPost);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(f.quSisPar.State(), ora::dsBrowse);
        // B is visible over the separate connection, so the post has committed. The stamp user is
        // still JANEZ.
        EXPECT_EQ(partner("P1"), "BARVA|C|A,B,C|12|B|JANEZ;DNI|N||1|5|JANEZ");
        // partner() lists only value 1, so value 2 is read on its own through the second session.
        EXPECT_EQ(value(other, "select param_vred2 from tavo_util.sistemski_parametri "
                               "where param_partner = 'P1' and param_ime = 'BARVA'"),
                  "C");

        // A number that is none, while the session holds other pending work:
        // the refusal leaves that work alone.
        ora::TOracleQuery pending;
        // The update runs in the form's own session and is left uncommitted, so a rollback or
        // commit done by the refused post would show.
        pending.SetSession(&fm->ctx.osOracle);
        pending.SetSQL("update tavo_util.sistemski_parametri set user_ipl = 'DRUGO' "
                       "where param_partner = 'SETUP' and param_ime = 'OD'");
        pending.Execute();
        select(f, "DNI");
        f.prikaziPoljaVrednosti();
        // DNI's input is '1', so only the first value edit remains.
        EXPECT_TRUE(f.dbeParVred2->isHidden());
        f.dbeParVred1->clear();
        QTest::keyClicks(f.dbeParVred1, "1.5");
        messages.clear();
        f.DBNVnos->BtnClick(N::nbPost);
        EXPECT_EQ(messages, QStringList{"Vrednost:  '1.5'   ni tipa N!"});
        EXPECT_EQ(f.quSisPar.State(), ora::dsEdit);
        // Both checks are needed: an open transaction rules out a commit, and DRUGO read in the
        // same session rules out a rollback, which would bring back VLK.
        EXPECT_TRUE(fm->ctx.osOracle.InTransaction());
        EXPECT_EQ(value(fm->ctx.osOracle, "select user_ipl from tavo_util.sistemski_parametri "
                                          "where param_partner = 'SETUP' and param_ime = 'OD'"),
                  "DRUGO");
        // The refused row is still in edit, so it is cancelled first. The rollback then drops the
        // DRUGO update.
        f.DBNVnos->BtnClick(N::nbCancel);
        fm->ctx.osOracle.Rollback();
    });
}

// The rows with partner SETUP are the template. NOVI, added in the first step, has to turn up in
// each later copy, so the order of the steps matters.
TEST_F(SistemskiParametriTest, TheTemplateIsCopiedToAPartnerWithoutItsValues)
{
    withForm([&](TfmSistemskiParametri &f) {
        // A new template row gets the template's defaults.
        f.pcSisPar->setCurrentWidget(f.tabDefinicija);
        f.btOsvezi->click();
        EXPECT_EQ(f.quSisPar.RecordCount(), 3);
        f.dbnSisPar->BtnClick(N::nbInsert);
        EXPECT_EQ(f.quSisPar.FieldByName("PARAM_PARTNER").AsString(), "SETUP");
        EXPECT_EQ(f.quSisPar.FieldByName("DATUMIPL").AsDateTime(), QDateTime(QDate(2011, 1, 1), QTime(0, 0)));
        EXPECT_EQ(f.quSisPar.FieldByName("USER_IPL").AsString(), "VLK");
        EXPECT_EQ(f.dbePartner->text(), "SETUP");
        QTest::keyClicks(f.dbeParIme, "NOVI");
        // The signal is sent by hand, as changing the index from code does not raise it. Index 1
        // is type N, which the stored row below shows.
        f.dbeParTip->activated(1);
        QTest::keyClicks(f.dbeVnosDef, "3");
        f.dbnSisPar->BtnClick(N::nbPost);
        EXPECT_EQ(partner("SETUP"), "BARVA|C|A,B,C|12||VLK;DNI|N||1||VLK;NOVI|N||3||VLK;OD|D||1M||VLK");

        // P2: what is missing comes with its definition only; a changed type
        // is updated, the value and the stamps stay.
        f.edPartner->setText("P2");
        // P2 starts with DNI alone, as type C with value 7. The copy adds three rows with no value
        // or stamp and turns DNI into type N, keeping 7 and JANEZ.
        f.btNovPartner->click();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(f.pcSisPar->currentWidget(), f.tabVnos);
        EXPECT_EQ(f.quSisPar.RecordCount(), 4);
        EXPECT_EQ(f.quSisPar.GetVariable("partner").toString(), "P2");
        const QString p2 = "BARVA|C|A,B,C|12||;DNI|N||1|7|JANEZ;NOVI|N||3||;OD|D||1M||";
        EXPECT_EQ(partner("P2"), p2);
        EXPECT_FALSE(fm->ctx.osOracle.InTransaction());

        // A second copy changes no row.
        const QString versions = "select string_agg(xmin::text, ',' order by param_ime) "
                                 "from tavo_util.sistemski_parametri where param_partner = 'P2'";
        const QString before = superValue(versions);
        f.btNovPartner->click();
        EXPECT_EQ(superValue(versions), before);
        EXPECT_EQ(partner("P2"), p2);

        // An empty partner code: rows with an empty partner.
        f.edPartner->clear();
        f.btNovPartner->click();
        EXPECT_EQ(partner(""), "BARVA|C|A,B,C|12||;DNI|N||1||;NOVI|N||3||;OD|D||1M||");

        // A copy the server refuses stops with its message and leaves nothing of itself.
        ora::TOracleQuery del;
        del.SetSession(&other);
        // DNI is left as the only row with a null partner. Inserting it again breaks the unique
        // constraint, which treats nulls as equal, while the other three names are free, so a copy
        // that kept part of its work would leave extra rows.
        del.SetSQL("delete from tavo_util.sistemski_parametri where param_partner is null and param_ime <> 'DNI'");
        del.Execute();
        // Without the commit the form's inserts of the deleted names would wait for this
        // transaction, and the test runs both sessions in one thread.
        other.Commit();
        messages.clear();
        f.btNovPartner->click();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("ORA-00001")) << messages[0].toStdString();
        EXPECT_EQ(partner(""), "DNI|N||1||");
        // partner() cannot see pending rows, so the count is also taken in the form's session: 1
        // means that nothing of the failed copy waits there either.
        EXPECT_EQ(value(fm->ctx.osOracle, "select count(*) from tavo_util.sistemski_parametri "
                                          "where param_partner is null"),
                  "1");
    });
}

} // namespace
} // namespace tavo::test
