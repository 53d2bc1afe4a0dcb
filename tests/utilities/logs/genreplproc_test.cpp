// The replace-procedure generator from Utilities › "Generate Replace procedure": the key
// lookup, the columns found through foreign keys and same-named columns, the user's
// removals and additions kept in the replace list, and the block it writes, run for real.
#include "tests/workbench/run_fixture.h"
#include "utilities/frame/commands.h"
#include "utilities/logs/genreplproc.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace tavo;
using namespace tavo::test;
using utilities::TfmGenReplProc;

namespace {

// Drives the generator against small tables in DARV's schema and checks the grid rows, the replace
// list and the PL/SQL file it writes. SetUp moves the process into a temporary folder, because the
// form reads and writes its .rpl and .sql files in the current one. A test opens a form, enters a
// table, refreshes, edits the rows and generates, and file() then reads the result. The main
// window is created at the first openForm and shared by later forms, so a second form shows what
// was kept on disk.
class GenReplProcTest : public RunTest
{
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        // Kept so that TearDown can leave the temporary folder before the dir member deletes it.
        m_folder = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // One table per rule: gr_a and gr_d refer to the key under the same and another name, gr_b
        // matches by name and length, gr_c has another length, and gr_e holds two similar names of
        // lengths 5 and 6.
        execAs("DARV", pw("DARV"),
               {"CREATE TABLE gr_key (sif CHAR(5) CONSTRAINT gr_key_pk PRIMARY KEY)",
                "CREATE TABLE gr_a (id NUMBER, sif CHAR(5) CONSTRAINT gr_a_fk REFERENCES gr_key)",
                "CREATE TABLE gr_b (sif VARCHAR2(5))", "CREATE TABLE gr_c (sif VARCHAR2(7))",
                "CREATE TABLE gr_d (kljuc CHAR(5) CONSTRAINT gr_d_fk REFERENCES gr_key)",
                "CREATE TABLE gr_e (gr_sim VARCHAR2(5), gr_simx VARCHAR2(6))"});
    }
    void TearDown() override
    {
        qDeleteAll(forms());
        QDir::setCurrent(m_folder);
        RunTest::TearDown();
    }
    TfmGenReplProc &openForm()
    {
        if (!fm) {
            // The responder answers the logon dialog while FormActivate runs. It is cleared right
            // after, so a later dialog is not filled in by it.
            workbench::setConnectResponder([this](TfmConnect &d) {
                d.edUser->setText(QStringLiteral("DARV"));
                d.edPassword->setText(pw(QStringLiteral("DARV")));
                d.btConnect->click();
            });
            fm = std::make_unique<TfmMain>("");
            fm->FormActivate();
            workbench::setConnectResponder({});
            utilities::wireCommands(*fm);
        }
        QAction *item = fm->action(QStringLiteral("mmGenerateProc"));
        EXPECT_TRUE(fm->commandAvailable(QStringLiteral("mmGenerateProc")));
        // A closed form can still be among the top-level widgets, so the new one is found as
        // visible and not present before the trigger.
        const QList<TfmGenReplProc *> before = forms();
        item->trigger();
        QList<TfmGenReplProc *> found;
        for (TfmGenReplProc *f : forms())
            if (!before.contains(f) && f->isVisible())
                found << f;
        // An exception, not an EXPECT, because the method returns a reference and has nothing to
        // return without a form.
        if (found.size() != 1)
            throw std::runtime_error("the command opened no form");
        // Messages from logging on and opening are dropped, so tests compare just those their own
        // steps cause.
        messages.clear();
        return *found.first();
    }
    static QList<TfmGenReplProc *> forms()
    {
        QList<TfmGenReplProc *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TfmGenReplProc *>(w))
                found << f;
        return found;
    }
    static void enterTable(TfmGenReplProc &f, const QString &owner, const QString &table)
    {
        f.edLastnik->setText(owner);
        f.edTabela->setText(table);
        // setText does not emit editingFinished, so the signal that leaving the field would give
        // is sent by hand. Without it the key lookup would not start.
        emit f.edTabela->editingFinished();
    }
    static QStringList rows(TfmGenReplProc &f)
    {
        QStringList out;
        // Row 0 is the header, so an empty grid gives an empty list.
        for (int r = 1; r < f.sgTab->rowCount(); ++r)
            out << f.sgTab->item(r, 0)->text() + ' ' + f.sgTab->item(r, 1)->text() + ' ' + f.sgTab->item(r, 2)->text();
        return out;
    }
    static void insertRow(TfmGenReplProc &f, const QString &owner, const QString &table, const QString &column)
    {
        f.spInsert->click();
        // The insert button appends its blank row at the end, which is why the last row is filled
        // before the save button confirms it.
        const int r = f.sgTab->rowCount() - 1;
        f.sgTab->item(r, 0)->setText(owner);
        f.sgTab->item(r, 1)->setText(table);
        f.sgTab->item(r, 2)->setText(column);
        f.spSaveInsert->click();
    }
    QByteArray file(const QString &name) const
    {
        QFile f(dir.filePath(name));
        // The marker keeps a file that was not written apart from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }

    // The first column of the first row, read as SYSTEM.
    QString sup(const QString &sql)
    {
        // A session of its own sees just committed data, so a value found here was really stored.
        // It is declared before the query, which is therefore destroyed first.
        ora::TOracleSession s;
        s.LogOn(QStringLiteral("SYSTEM"), pw(QStringLiteral("SYSTEM")), db.alias());
        ora::TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL(sql);
        q.Execute();
        return q.Eof() ? QString() : q.FieldAsString(0);
    }

    QTemporaryDir dir;

private:
    QString m_folder;
};

TEST_F(GenReplProcTest, ListKeptEditedAndThePreparedBlockMovesTheKey)
{
    // A user whose name ends another owner's name: listed only as a whole name.
    const QString other = makeUser(QStringLiteral("GR"));
    execAs(QStringLiteral("SYSTEM"), pw(QStringLiteral("SYSTEM")), {"GRANT CREATE TABLE TO " + other});
    // The grant makes the other owner's table visible to DARV. Without it the table could not be
    // listed, whatever the owners box says.
    execAs(other, userPw(other), {"CREATE TABLE gr_o (sif VARCHAR2(5))", "GRANT SELECT ON gr_o TO darv"});

    TfmGenReplProc &f = openForm();
    enterTable(f, QStringLiteral("DARV"), QStringLiteral("GR_KEY"));
    EXPECT_EQ(QStringList({f.edPolje->text(), f.edPK->text(), f.edType->text(), f.edLength->text()}),
              QStringList({"SIF", "GR_KEY_PK", "CHAR", "5"}));
    f.edLastniki->setText('X' + other + ',');
    f.btRefresh->click();
    // Foreign-key columns whatever their name, same-named VARCHAR2 of the same length; not
    // another length, not the key table, not the owner that only ends a listed name.
    EXPECT_EQ(rows(f), QStringList({"DARV GR_A SIF", "DARV GR_B SIF", "DARV GR_D KLJUC"}));
    f.edLastniki->setText(other + ',');
    f.btRefresh->click();
    EXPECT_EQ(rows(f), QStringList({"DARV GR_A SIF", "DARV GR_B SIF", "DARV GR_D KLJUC", other + " GR_O SIF"}));
    f.edLastniki->clear();
    f.btRefresh->click();

    // Row 1 is GR_A, so row 2 is GR_B, which the rules found and the user now removes.
    f.sgTab->setCurrentCell(2, 0);
    f.spDeleteClick();
    insertRow(f, QStringLiteral("darv"), QStringLiteral("gr_c"), QStringLiteral("sif"));
    // A row added and then deleted is kept as a removal, not forgotten: GR_GONE ends up in the
    // file with a minus sign.
    insertRow(f, QStringLiteral("DARV"), QStringLiteral("GR_GONE"), QStringLiteral("SIF"));
    f.sgTab->setCurrentCell(f.sgTab->rowCount() - 1, 0);
    f.spDelete->click();
    f.spSave->click();
    // Removals come first in the order they were made, then additions. The names typed in lower
    // case are stored in capitals.
    EXPECT_EQ(file("DARV_GR_KEY.rpl"), QByteArray("-DARV GR_B SIF\r\n-DARV GR_GONE SIF\r\n+DARV GR_C SIF\r\n"));

    // A new form loads the list: the removed column is not offered, the added one shows.
    f.close();
    TfmGenReplProc &g = openForm();
    ASSERT_NE(&g, &f);
    {
        // Adds GR_C a second time with extra blanks. Both lines must count as one entry, so it
        // shows once below. The block closes the file, which puts the line on disk before the form
        // reads it.
        QFile rpl(dir.filePath("DARV_GR_KEY.rpl"));
        ASSERT_TRUE(rpl.open(QIODevice::Append));
        rpl.write("+DARV   GR_C    SIF  \r\n");
    }
    enterTable(g, QStringLiteral("DARV"), QStringLiteral("GR_KEY"));
    g.btRefresh->click();
    EXPECT_EQ(rows(g), QStringList({"DARV GR_A SIF", "DARV GR_D KLJUC", "DARV GR_C SIF"}));

    // Similar columns by the filter's pattern: of the type and length only; the ticked one transferred.
    g.edFilter->setText(QStringLiteral("GR_SIM%"));
    g.btDodat->click();
    // GR_SIM and GR_SIMX both fit the pattern, but the second has length 6 and the key 5, so one
    // is offered.
    ASSERT_EQ(g.cbDodatno->count(), 1);
    EXPECT_EQ(g.cbDodatno->item(0)->text(), QStringLiteral("DARV GR_E GR_SIM"));
    g.cbDodatno->item(0)->setCheckState(Qt::Checked);
    g.spPrenos->click();
    EXPECT_EQ(rows(g).last(), QStringLiteral("DARV GR_E GR_SIM"));
    // After the transfer the filter is back at its default and the transfer button is hidden
    // again.
    EXPECT_EQ(g.edFilter->text(), QStringLiteral("%"));
    EXPECT_TRUE(g.spPrenos->isHidden());
    // The transferred row goes again, so the block below has no update for GR_E.
    g.sgTab->setCurrentCell(g.sgTab->rowCount() - 1, 0);
    g.spDelete->click();

    // The values go into the block as typed, so a character key needs its quotes here.
    g.edOldNiz->setText(QStringLiteral("'AAAAA'"));
    g.edNewNiz->setText(QStringLiteral("'BBBBB'"));
    g.btPripraviProc->click();
    EXPECT_EQ(messages, QStringList({"PROCEDURE DARV_GR_KEY.sql  IS CREATED !"}));
    const QByteArray block = file("DARV_GR_KEY.sql");
    // One update per grid row, in grid order. The key table gets none, so the new key must already
    // exist when the block runs.
    EXPECT_EQ(block, QByteArray("DECLARE\r\n"
                                "  stariNiz CHAR(5):='AAAAA';\r\n"
                                "  noviNiz  CHAR(5):='BBBBB';\r\n"
                                "BEGIN\r\n"
                                "    update DARV.GR_A set SIF=NoviNiz where SIF=stariNiz;\r\n"
                                "    update DARV.GR_D set KLJUC=NoviNiz where KLJUC=stariNiz;\r\n"
                                "    update DARV.GR_C set SIF=NoviNiz where SIF=stariNiz;\r\n"
                                "END;\r\n"));

    // The order matters: the old key before the rows that refer to it, and the new key before the
    // block, or the foreign keys would refuse the changes. The CR LF ends become LF for execution.
    execAs(QStringLiteral("DARV"), pw(QStringLiteral("DARV")),
           {"INSERT INTO gr_key VALUES ('AAAAA')", "INSERT INTO gr_a VALUES (1, 'AAAAA')",
            "INSERT INTO gr_d VALUES ('AAAAA')", "INSERT INTO gr_c VALUES ('AAAAA')", "INSERT INTO gr_key VALUES ('BBBBB')",
            QString::fromLatin1(block).replace("\r\n", "\n").trimmed()});
    // Three five-character values joined: fifteen B's mean that all three columns moved.
    EXPECT_EQ(sup("select sif || kljuc || c from (select (select max(sif) from darv.gr_a) sif, (select max(kljuc) "
                  "from darv.gr_d) kljuc, (select max(sif) from darv.gr_c) c from dual)"),
              QStringLiteral("BBBBBBBBBBBBBBB"));
}

TEST_F(GenReplProcTest, PlaceholdersEmptyBlockAndRefusedNames)
{
    TfmGenReplProc &f = openForm();
    enterTable(f, QStringLiteral("DARV"), QStringLiteral("GR_B"));
    // GR_B has no primary key, so the lookup leaves placeholders, and the type and length that the
    // block below declares.
    EXPECT_EQ(QStringList({f.edPolje->text(), f.edPK->text(), f.edType->text(), f.edLength->text()}),
              QStringList({"*****", "******", "NUMBER", "6"}));
    f.btRefresh->click();
    EXPECT_EQ(rows(f), QStringList());
    f.btPripraviProc->click();
    // With no rows the block is still written, with an empty body and the unquoted default values.
    EXPECT_EQ(file("DARV_GR_B.sql"), QByteArray("DECLARE\r\n  stariNiz NUMBER(6):=AAAAA;\r\n  noviNiz  NUMBER(6):=BBBBB;\r\n"
                                                "BEGIN\r\nEND;\r\n"));

    messages.clear();
    // The name is set without editingFinished, so both buttons have to check it themselves, which
    // gives two equal messages.
    f.edTabela->setText(QStringLiteral("T; DROP TABLE X"));
    f.btRefresh->click();
    f.btPripraviProc->click();
    EXPECT_EQ(messages, QStringList({"Invalid name: T; DROP TABLE X", "Invalid name: T; DROP TABLE X"}));
    EXPECT_FALSE(QFile::exists(dir.filePath("DARV_T; DROP TABLE X.sql")));
    insertRow(f, QStringLiteral("DARV"), QStringLiteral("X;Y"), QStringLiteral("SIF"));
    // A refused row stays open for correction: the save button is still enabled, and the refusal
    // is the third message.
    EXPECT_TRUE(f.spSaveInsert->isEnabled());
    EXPECT_EQ(messages.size(), 3);
}

} // namespace
