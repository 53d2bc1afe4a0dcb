// The cube form against the stand-in: a warehouse database behind the link
// KOCKA and the load DARV.FILL_ETL_MDW run as a real job, whose progress pipe
// TAVO_KOCKA_MESS is cluster-wide (the test holds the pipes lock).
#include "tests/utilities/utility_fixture.h"
#include "utilities/jobs/kocka.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QDeadlineTimer>
#include <QThread>

namespace tavo::test {
namespace {

using utilities::TfmKocka;

// The warehouse's process log and activity history (the link user's own).
const char *const kSkladisce =
    "CREATE TABLE darv.zgodovina_log (proces_id numeric(10), status varchar(1), delnoizvedeno varchar(1),\n"
    "  trenutnostanjeprocesa varchar(200), ustaviproces varchar(1), datumod timestamp(0), datumdo timestamp(0));\n"
    "CREATE TABLE darv.zgodovina (zgodovina_id numeric(10), proces_id numeric(10), proces varchar(30),\n"
    "  datum timestamp(0), cas numeric(10, 2), aktivnost varchar(200), status varchar(200));\n";

class KockaTest : public UtilityFormsTest
{
protected:
    // A failed assertion here skips the test body but not TearDown. The purge matters because the
    // progress pipe is shared by the whole cluster: texts left by an earlier run would show up in
    // the form.
    void SetUp() override
    {
        UtilityFormsTest::SetUp();
        ASSERT_TRUE(skladisce.ok());
        warehouse(kSkladisce);
        superExec("SELECT dbms_pipe.purge('TAVO_KOCKA_MESS')");
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfmKocka *>(w))
                delete w;
        fm.reset();
        // Waiting jobs are deleted before the steps below are released, so that the queue has no
        // further load to start. Two steps are sent for a load that may still have two waits
        // ahead, and the purge after them clears the texts it wrote meanwhile.
        superExec("DELETE FROM sys.ora_job WHERE this_pid IS NULL");
        // A load still waiting for its next step ends now.
        for (int i = 0; i < 2; ++i)
            korak();
        superExec("SELECT dbms_pipe.purge('TAVO_KOCKA_MESS')");
        UtilityFormsTest::TearDown();
    }
    // SQL in the warehouse as its DARV.
    QString warehouse(const QString &sql)
    {
        // Each call has a connection of its own, closed on return; the result is declared second
        // and so freed first. Several statements in one text run as one transaction, and the last
        // one's result counts. The answer is the first column of the first row. A command, an
        // empty result and a null value give an empty string, and so does a failure after it is
        // recorded.
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(
            PQconnectdb(skladisce.conninfo("DARV", pw("DARV")).c_str()), &PQfinish);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
        EXPECT_TRUE(PQresultStatus(r.get()) == PGRES_COMMAND_OK || PQresultStatus(r.get()) == PGRES_TUPLES_OK)
            << PQresultErrorMessage(r.get());
        return PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) ? QString::fromUtf8(PQgetvalue(r.get(), 0, 0))
                                                                                : QString();
    }
    // The load's next step may go.
    void korak()
    {
        // The pipe's name carries the database name, so the step is meant for this database's
        // load, unlike the progress pipe, which is shared.
        superExec("SELECT dbms_pipe.pack_message('KORAK'::text); SELECT dbms_pipe.send_message('TAVO_KOCKA_KORAK$" +
                  db.databaseName().toUpper() + "', 1)");
    }
    void link(const QString &password)
    {
        // The link must exist before the form opens, as the form reads the warehouse on opening.
        // The password is a parameter so that a test can make a link whose use fails.
        execAs("DARV", pw("DARV"),
               {QString("create database link KOCKA connect to darv identified by \"%1\" using '%2'")
                    .arg(password, skladisce.alias())});
    }
    TfmKocka &openForm(const QString &company = "C1")
    {
        setting("CURR_CUBECOMPANY", company);
        logOnAs("DARV", pw("DARV"));
        return openAgain();
    }
    TfmKocka &openAgain() { return open<TfmKocka>("mmKocka"); }
    // Polls the databases (no events: the form's timers wait) until pred
    // holds, at most a minute.
    static bool until(const std::function<bool()> &pred)
    {
        QDeadlineTimer deadline(60000);
        while (!pred()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(100);
        }
        return true;
    }
    static QStringList ids(TfmKocka &f)
    {
        QStringList out;
        f.quZgodovina.QueryAllRecords();
        for (int r = 0; r < f.quZgodovina.BufferCount(); ++r)
            out << f.quZgodovina.BufferText(r, f.quZgodovina.FieldByName("ZGODOVINA_ID").Index());
        return out;
    }
    // A second database plays the warehouse. As a member it is created with the fixture, before
    // SetUp, and outlives TearDown.
    StandinDatabase skladisce;
};

TEST_F(KockaTest, TheLoadRunsAsAJobAndTheFormShowsItRunning)
{
    link(pw("DARV"));
    // The apostrophe tests the quoting: it must appear doubled in the job's text, 'O''Neil', and
    // reach the load as O'Neil again.
    TfmKocka &f = openForm("O'Neil");
    EXPECT_EQ(f.edPodjetje->text(), "O'Neil");
    EXPECT_TRUE(f.edDatum->text().endsWith(" 23:55"));
    EXPECT_TRUE(f.edID->text().isEmpty());
    EXPECT_FALSE(f.cbAutoOsvezi->isChecked());
    EXPECT_FALSE(f.tiOsvezi.isActive());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    f.edDatum->setText("01.01.2020 00:00");
    f.btStart->click();
    EXPECT_EQ(messages, QStringList{"POTRDI ZAGON KOCKA STREŽNIKA !"});
    EXPECT_EQ(f.job.dbeWhat->text(), "begin DARV.FILL_ETL_MDW('O''Neil','TRUE'); end;");
    // TRUNC(SYSDATE+1) is the coming midnight, so after this run the load is due once a day.
    EXPECT_EQ(sup("select interval from dba_jobs where upper(what) like '%FILL_ETL_MDW%'"), "TRUNC(SYSDATE+1)");
    // The job runs the load at once; its first step is recorded.
    ASSERT_TRUE(until([&] { return warehouse("select count(*) from darv.zgodovina_log") == "1"; }));
    EXPECT_EQ(warehouse("select aktivnost from darv.zgodovina where proces = 'DIMENZIJE'"),
              "Polnjenje dimenzij O'Neil (vse)");

    // Finding the process running makes the refresh check the box, and the checked box starts both
    // timers: every 10 seconds for tiOsvezi and every half second for the pipe.
    f.btRZadnji->click();
    EXPECT_EQ(f.edStatus->text(), "V IZVAJANJU");
    EXPECT_EQ(f.edID->text(), "1");
    EXPECT_EQ(f.edAkcija->text(), "POLNJENJE DIMENZIJ");
    EXPECT_FALSE(f.edAkcija->isHidden());
    EXPECT_FALSE(f.edStevec->isHidden());
    EXPECT_TRUE(f.cbAutoOsvezi->isChecked());
    EXPECT_TRUE(f.tiOsvezi.isActive());
    EXPECT_TRUE(f.tiPipe.isActive());
    EXPECT_EQ(f.tiOsvezi.interval(), 10000);
    EXPECT_EQ(f.tiPipe.interval(), 500);
    EXPECT_FALSE(f.btUstaviProces->isHidden());

    messages.clear();
    f.btStart->click();
    EXPECT_EQ(messages, (QStringList{"POTRDI ZAGON KOCKA STREŽNIKA !", "NEUPEŠEN ZAGON! KOCKA STREŽNIK JE ŽE V TEKU!"}));

    // The stop request: the flag, and the next refresh hides the button while
    // the load runs on.
    f.btUstaviProces->click();
    // The click writes the flag D into the process's log row and does not end the load itself.
    // Until the load acts on the flag, the state stays V IZVAJANJU.
    EXPECT_EQ(warehouse("select ustaviproces from darv.zgodovina_log where proces_id = 1"), "D");
    f.btRZadnji->click();
    EXPECT_EQ(f.edStatus->text(), "V IZVAJANJU");
    EXPECT_TRUE(f.btUstaviProces->isHidden());
    // Unchecking the box stops both timers.
    f.cbAutoOsvezi->setChecked(false);
    EXPECT_FALSE(f.tiOsvezi.isActive());
    EXPECT_FALSE(f.tiPipe.isActive());

    // The load honours the request: it ends after its first step, done only partly. The
    // refresh after it (the session read the warehouse all along) shows the end state,
    // which unchecks the box and stops both timers.
    f.cbAutoOsvezi->setChecked(true);
    ASSERT_TRUE(f.tiOsvezi.isActive() && f.tiPipe.isActive());
    korak();
    // Status O with U in delnoizvedeno gives OU, which the form shows as DELNO IZVEDENO. No
    // DEJSTVA row means the second step left no trace in the history.
    ASSERT_TRUE(until([&] { return warehouse("select status || delnoizvedeno from darv.zgodovina_log") == "OU"; }));
    EXPECT_EQ(warehouse("select count(*) from darv.zgodovina where proces = 'DEJSTVA'"), "0");
    f.btRZadnji->click();
    EXPECT_EQ(f.edStatus->text(), "DELNO IZVEDENO");
    EXPECT_FALSE(f.cbAutoOsvezi->isChecked());
    EXPECT_FALSE(f.tiOsvezi.isActive());
    EXPECT_FALSE(f.tiPipe.isActive());
}

TEST_F(KockaTest, TextsOnTheProgressPipeShowThroughThePipeTimer)
{
    link(pw("DARV"));
    TfmKocka &f = openForm();
    f.cbAutoOsvezi->setChecked(true);
    ASSERT_TRUE(f.tiPipe.isActive());
    // Packing and sending go in one call, because the packed text waits in the session's own
    // buffer.
    const auto send = [&](const QString &text) {
        superExec("SELECT dbms_pipe.pack_message('" + text + "'::text); SELECT dbms_pipe.send_message('TAVO_KOCKA_MESS')");
    };
    QSignalSpy shown(f.edStevec, &QLineEdit::textChanged);
    send("Dimenzije: 1200 vrstic");
    // qWaitFor runs the event loop, without which the pipe timer could not fire; until would wait
    // in vain here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.edStevec->text() == "Dimenzije: 1200 vrstic"; }, 30000));
    // "*" says nothing new: the text stays until the next one.
    send("*");
    send("Dejstva: 5 vrstic");
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.edStevec->text() == "Dejstva: 5 vrstic"; }, 30000));
    QStringList texts;
    for (const QList<QVariant> &args : shown)
        texts << args.at(0).toString();
    // The spy saw two changes, so the * was neither shown nor did it empty the field in between.
    EXPECT_EQ(texts, (QStringList{"Dimenzije: 1200 vrstic", "Dejstva: 5 vrstic"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(KockaTest, TheInterruptRemovesTheQueuedJobForItsOwner)
{
    link(pw("DARV"));
    TfmKocka &f = openForm();
    // A start far ahead keeps the job waiting, so the interrupt meets a queued job and not a
    // running one.
    f.edDatum->setText("01.01.2099 00:00");
    f.btStart->click();
    EXPECT_FALSE(f.job.dbeJob->text().isEmpty());
    EXPECT_EQ(f.job.dbeStart->text().left(10), "01.01.2099");
    messages.clear();
    f.btStopJob->click();
    EXPECT_EQ(messages, (QStringList{"Zaustavljate proces?", "Uspešno ustavljen proces"}));
    EXPECT_EQ(sup("select count(*) from dba_jobs where upper(what) like '%FILL_ETL_MDW%'"), "0");
    EXPECT_TRUE(f.job.dbeJob->text().isEmpty());
}

TEST_F(KockaTest, AProcessLeftRunningIsMarkedAndTheHistoryFilters)
{
    warehouse("INSERT INTO darv.zgodovina_log VALUES (1, 'O', NULL, NULL, 'N', '2024-03-01 10:00', '2024-03-02 12:00'),"
              "(2, 'I', NULL, 'POLNJENJE DEJSTEV', 'N', '2024-03-05 09:00', NULL);"
              "INSERT INTO darv.zgodovina VALUES (1, 1, 'LOGIN', '2024-03-01 10:00', 0, NULL, 'OK'),"
              "(2, 1, 'DIM', '2024-03-01 10:05', 90, 'Polnjenje dimenzij', 'OK'),"
              "(3, 1, 'DEJ', '2024-03-02 11:00', 30, 'Polnjenje dejstev', 'NOK: ORA-00001'),"
              "(4, 2, 'DIM', '2024-03-05 09:00', 120, NULL, 'OK'),"
              "(5, 2, 'LOGOUT', '2024-03-05 09:30', 0, NULL, 'OK')");
    link(pw("DARV"));
    TfmKocka &f = openForm();
    EXPECT_EQ(f.edID->text(), "2");
    // NP-true reads as status N, P in delnoizvedeno, no current state left and an end date set.
    // Opening the form did this to process 2, while process 1 keeps its O.
    EXPECT_EQ(warehouse("select status || delnoizvedeno || coalesce(trenutnostanjeprocesa, '-') || "
                        "(datumdo is not null)::text from darv.zgodovina_log where proces_id = 2"),
              "NP-true");
    EXPECT_EQ(warehouse("select status || coalesce(delnoizvedeno, '-') from darv.zgodovina_log where proces_id = 1"), "O-");
    f.btRZadnji->click();
    EXPECT_EQ(f.edStatus->text(), "DELNO IZVEDENO Z NAPAKAMI");
    EXPECT_FALSE(f.cbAutoOsvezi->isChecked());
    // A process that ended keeps its state when the form opens again.
    const QString ended = warehouse("select datumdo::text from darv.zgodovina_log where proces_id = 2");
    TfmKocka &again = openAgain();
    EXPECT_EQ(again.edStatus->text(), "DELNO IZVEDENO Z NAPAKAMI");
    EXPECT_EQ(warehouse("select datumdo::text from darv.zgodovina_log where proces_id = 2"), ended);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // So does a last process that ended well.
    warehouse("INSERT INTO darv.zgodovina_log VALUES (3, 'O', NULL, NULL, 'N', '2024-03-06 10:00', '2024-03-06 12:00')");
    TfmKocka &third = openAgain();
    EXPECT_EQ(third.edID->text(), "3");
    EXPECT_EQ(third.edStatus->text(), "IZVEDENO");
    EXPECT_EQ(warehouse("select status || coalesce(delnoizvedeno, '-') || coalesce(trenutnostanjeprocesa, '-') || "
                        "datumdo::text from darv.zgodovina_log where proces_id = 3"),
              "O--2024-03-06 12:00:00");

    // The percent sign lifts a filter and also lets through row 4, whose activity is null. A
    // minimum of 60 leaves the times 120 and 90. A day stands for its midnight: from 02.03.2024
    // takes in row 3 of 11:00 that day, up to 02.03.2024 leaves it out. The last process is the
    // one in edID, still 2 in this form although process 3 exists, and row 4 is its one row with a
    // time above 0. Rows come newest first.
    const struct
    {
        const char *od, *doo, *cas, *aktivnost;
        bool napake, zadnji;
        QStringList rows;
    } cases[] = {
        {"%", "%", "60", "%", false, false, {"4", "2"}},
        {"%", "%", "0", "%", false, false, {"4", "3", "2"}},
        {"%", "%", "0", "%DEJ%", false, false, {"3"}},
        {"%", "%", "0", "%", true, false, {"3"}},
        {"02.03.2024", "%", "0", "%", false, false, {"4", "3"}},
        {"%", "02.03.2024", "0", "%", false, false, {"2"}},
        {"%", "%", "0", "%", false, true, {"4"}},
    };
    for (const auto &c : cases) {
        f.edDatOD->setText(c.od);
        f.edDatDO->setText(c.doo);
        f.edCas->setText(c.cas);
        f.edAktivnost->setText(c.aktivnost);
        f.cbStatus->setChecked(c.napake);
        f.cbZadnjiProces->setChecked(c.zadnji);
        f.btRefreshZgod->click();
        EXPECT_EQ(ids(f), c.rows) << c.od << " " << c.doo << " " << c.cas << " " << c.aktivnost;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // Bad input: the server's conversion error; no process number, no refresh.
    f.cbZadnjiProces->setChecked(false);
    // The time is converted on the server, whose error is shown. The process number is converted
    // in the program, so the empty edID further down stops the refresh with a different message.
    f.edCas->setText("abc");
    f.btRefreshZgod->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ORA-")) << messages[0].toStdString();
    messages.clear();
    f.edCas->setText("0");
    f.edID->clear();
    f.cbZadnjiProces->setChecked(true);
    f.btRefreshZgod->click();
    EXPECT_EQ(messages, QStringList{"'' is not a valid integer value"});
}

TEST_F(KockaTest, AnUnreachableWarehouseOrABadLinkNameLeavesTheFormUsable)
{
    link("wrong-password");
    TfmKocka &f = openForm();
    ASSERT_FALSE(messages.isEmpty());
    // Opening may report the failed link more than once, so each message is checked and not their
    // number.
    for (const QString &m : messages)
        EXPECT_TRUE(m.startsWith("ORA-")) << m.toStdString();
    messages.clear();
    f.btRefreshZgod->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ORA-")) << messages[0].toStdString();
    messages.clear();
    // The job row comes from the local database and not through the link, so its refresh still
    // works.
    f.btJobRefresh->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // The link name becomes part of the SQL text, where it cannot be a bound value, so a name with
    // a space is refused with the form's own message. It is changed after the form opened, so each
    // button has to look at the current name.
    fm->ctx.currCubeLink = "KOCKA x";
    f.btRZadnji->click();
    f.btRefreshZgod->click();
    EXPECT_EQ(messages, (QStringList{"Neveljavno ime povezave do skladišča: KOCKA x",
                                     "Neveljavno ime povezave do skladišča: KOCKA x"}));
}

} // namespace
} // namespace tavo::test
