/*
 * A dialog that grants or revokes rights on one owner's objects by running a single PL/SQL block
 * on the shared session of the main context. A click on the start button, or the timer in
 * automatic mode, leads to btGranteeClick. That checks the fields through invalidInput, picks one
 * of two blocks depending on whether the connected user is the owner, binds the values and runs
 * it. The block returns either OK or a text with the names that failed, and the dialog shows this
 * in its label and error box. The checks must come before the run, since owner, grantee and rights
 * become part of statement text.
 */
#include "workbench/schema/allgrant.h"

#include "common/dialoghooks.h"
#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace tavo::workbench {

namespace {

// What both blocks share around the statement's execution: the objects
// first, then one statement each; the names of the failed ones collected.
QString block(bool ownerProcedure)
{
    // The second block calls dodeliPravice itself, so that procedure is kept out of the objects it
    // works through.
    const QString exclude = ownerProcedure ? QStringLiteral("object_name not in ('PCKSEMAPHORSERVER','DODELIPRAVICE')")
                                           : QStringLiteral("object_name <> 'PCKSEMAPHORSERVER'");
    // The statement names the object without its owner, so it has to run where that name resolves
    // to the owner's object. The direct block executes it in the session, and the other hands it
    // to the owner's procedure. Both catch the error per object, add the name to Izhod and go on
    // with the next.
    const QString run = ownerProcedure
                            ? QStringLiteral("      begin\n"
                                             "        XXXXX.dodeliPravice(niz);\n"
                                             "      exception when others then\n"
                                             "        napak := napak + 1;\n"
                                             "        Izhod := Izhod || tabele(st).ime || chr(13) || chr(10);\n"
                                             "      end;\n")
                            : QStringLiteral("      if not IzvediSQL(niz) then\n"
                                             "        napak := napak + 1;\n"
                                             "        Izhod := Izhod || tabele(st).ime || chr(13) || chr(10);\n"
                                             "      end if;\n");
    // Turns an error of the dynamic statement into false, so the loop can count it with a plain
    // IF. The other block has no use for it and gets an empty string.
    const QString izvedi = ownerProcedure ? QString()
                                          : QStringLiteral("  function IzvediSQL(sqlNiz char) return boolean is\n"
                                                           "  begin\n"
                                                           "    execute immediate sqlNiz;\n"
                                                           "    return true;\n"
                                                           "  exception when others then\n"
                                                           "    return false;\n"
                                                           "  end;\n");
    // The type test is a substring search, not a list lookup: a list holding only PACKAGE BODY
    // also admits PACKAGE. The filter is raised to upper case and may use the LIKE wildcards. The
    // arg call applies to the last literal alone, so the percent signs of the earlier pieces are
    // untouched. With a limit of 50 the loop stops at the 51st failure; the 50 in the message is
    // fixed text and does not follow kFailureLimit.
    return QStringLiteral("declare\n"
                          "  lFilter varchar2(100) := :vFilter;\n"
                          "  akcija varchar2(20) := :vAkcija;\n"
                          "  uporabnik varchar2(20) := :vUporabnik;\n"
                          "  tip varchar2(100) := :vTip;\n"
                          "  pravice varchar2(100) := :vPravice;\n"
                          "  cursor cObj is select * from all_objects\n"
                          "    where owner = :vLastnik and object_name like upper(lFilter)\n"
                          "      and instr(tip, object_type) > 0 and ") +
           exclude +
           QStringLiteral(";\n"
                          "  type tObj is record (tip varchar2(30), ime varchar2(100));\n"
                          "  type tTabele is table of tObj index by binary_integer;\n"
                          "  tabele tTabele;\n"
                          "  vrsta all_objects%rowtype;\n"
                          "  Izhod varchar2(2000) := '';\n"
                          "  napak integer := 0;\n"
                          "  niz varchar2(200);\n"
                          "  toFrom varchar2(10) := ' TO ';\n"
                          "  akc varchar2(10);\n"
                          "  stevilo integer := 0;\n"
                          "  st pls_integer;\n") +
           izvedi +
           QStringLiteral("begin\n"
                          "  akc := upper(akcija);\n"
                          "  if akc not in ('GRANT', 'REVOKE') then\n"
                          "    :vIzhod := 'ACTION IS GRANT OR REVOKE!';\n"
                          "  else\n"
                          "    if akc = 'REVOKE' then\n"
                          "      toFrom := ' FROM ';\n"
                          "    end if;\n"
                          "    open cObj;\n"
                          "    loop\n"
                          "      fetch cObj into vrsta;\n"
                          "      exit when cObj%notfound;\n"
                          "      stevilo := stevilo + 1;\n"
                          "      tabele(stevilo).tip := vrsta.object_type;\n"
                          "      tabele(stevilo).ime := vrsta.object_name;\n"
                          "    end loop;\n"
                          "    close cObj;\n"
                          "    for st in 1 .. stevilo loop\n"
                          "      if tabele(st).tip = 'TABLE' then\n"
                          "        niz := akc || ' ' || pravice || ' ON ' || tabele(st).ime || toFrom || uporabnik;\n"
                          "      else\n"
                          "        niz := akc || ' EXECUTE ON ' || tabele(st).ime || toFrom || uporabnik;\n"
                          "      end if;\n") +
           run +
           QStringLiteral("      if napak > %1 then\n"
                          "        Izhod := Izhod || ' VEČ KOT 50 NAPAK' || chr(13) || chr(10);\n"
                          "        exit;\n"
                          "      end if;\n"
                          "    end loop;\n"
                          "    if napak = 0 then\n"
                          "      :vIzhod := 'OK';\n"
                          "    else\n"
                          "      :vIzhod := Izhod;\n"
                          "    end if;\n"
                          "  end if;\n"
                          "end;")
               .arg(TfmGrantAll::kFailureLimit);
}

// Numbers the dialogs of this process so that each gets its own object name, fmGrantAll_1,
// fmGrantAll_2 and so on. It is not lowered when one closes.
int grantCounter = 0;

} // namespace

QString TfmGrantAll::directBlock()
{
    return block(false);
}

// The text still holds XXXXX and cannot run until btGranteeClick has put the owner there.
QString TfmGrantAll::ownerProcedureBlock()
{
    return block(true);
}

// main is kept as a reference, so it must outlive the dialog.
TfmGrantAll::TfmGrantAll(TMainContext &main, QWidget *parent) : QDialog(parent), m_main(main)
{
    setObjectName(QStringLiteral("fmGrantAll_") + QString::number(++grantCounter));
    const bool slo = m_main.slovenian();
    setWindowTitle(slo ? QStringLiteral("Pravice") : QStringLiteral("Grant/Revoke Rights "));
    auto *l = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    // The first parameter is a reference to the member pointer, so the call itself sets edOwner,
    // edFilter and the rest.
    auto box = [&](QLineEdit *&e, const char *name, const QString &label, const QString &text, int row) {
        e = new QLineEdit(text, this);
        e->setObjectName(QString::fromLatin1(name));
        g->addWidget(new QLabel(label, this), row, 0);
        g->addWidget(e, row, 1);
    };
    box(edOwner, "edOwner", slo ? QStringLiteral("Lastnik:") : QStringLiteral("Owner:"), QString(), 0);
    box(edFilter, "edFilter", QStringLiteral("Filter:"), QStringLiteral("%"), 1);
    // The entries are matched against object_type in all_objects, so they must be spelled in upper
    // case as the dictionary has them.
    box(edTip, "edTip", slo ? QStringLiteral("Tip:") : QStringLiteral("Type:"),
        QStringLiteral("TABLE,PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY"), 2);
    box(edPravice, "edPravice", slo ? QStringLiteral("Pravice:") : QStringLiteral("Rights"), QStringLiteral("ALL"), 3);
    box(edUporabnik, "edUporabnik", slo ? QStringLiteral("Uporabnik:") : QStringLiteral("Grantee:"),
        QStringLiteral("ZDR"), 4);
    // Read-only stops typing but not setText, which is how the owner gets here from the
    // constructor and from runAutomatic.
    edOwner->setReadOnly(true);
    l->addLayout(g);
    auto *radios = new QHBoxLayout;
    rbGrant = new QRadioButton(slo ? QStringLiteral("Dodaj") : QStringLiteral("Grant"), this);
    rbGrant->setObjectName(QStringLiteral("rbGrant"));
    rbRevoke = new QRadioButton(slo ? QStringLiteral("Odvzemi") : QStringLiteral("Revoke"), this);
    rbRevoke->setObjectName(QStringLiteral("rbRevoke"));
    // Radio buttons with the same parent exclude each other, so testing rbGrant alone is enough to
    // tell the action.
    rbGrant->setChecked(true);
    radios->addWidget(rbGrant);
    radios->addWidget(rbRevoke);
    laAction = new QLabel(this);
    laAction->setObjectName(QStringLiteral("laAction"));
    laAction->setStyleSheet(QStringLiteral("color: red;"));
    radios->addWidget(laAction);
    l->addLayout(radios);
    auto *buttons = new QHBoxLayout;
    btGrantee = new QPushButton(slo ? m_main.nizStart : QStringLiteral("Start"), this);
    btGrantee->setObjectName(QStringLiteral("btGrantee"));
    btExit = new QPushButton(slo ? m_main.nizExit : QStringLiteral("Exit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    buttons->addWidget(btGrantee);
    buttons->addWidget(btExit);
    l->addLayout(buttons);
    meError = new QPlainTextEdit(this);
    meError->setObjectName(QStringLiteral("meError"));
    meError->setReadOnly(true);
    meError->hide();
    l->addWidget(meError, 1);
    tiAuto = new QTimer(this);
    tiAuto->setInterval(1000);
    connect(tiAuto, &QTimer::timeout, this, [this] {
        // The timer repeats, so it is stopped before the run. Otherwise a message box or the event
        // processing inside btGranteeClick could let another tick start a second run.
        tiAuto->stop();
        btGranteeClick();
        close();
    });
    connect(btGrantee, &QPushButton::clicked, this, &TfmGrantAll::btGranteeClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::close);
    // Starts with the current owner of the main context; runAutomatic overwrites it afterwards.
    if (edOwner->text().isEmpty())
        edOwner->setText(m_main.currOwner.toUpper());
    // 252 is the height without the error box. btGranteeClick returns to it before a run and goes
    // to 520 when there are errors to show.
    resize(600, 252);
}

TfmGrantAll *TfmGrantAll::open(TMainContext &main)
{
    auto *f = new TfmGrantAll(main);
    // The dialog deletes itself on close, so it must come from new, and the returned pointer is no
    // longer valid after that.
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->show();
    return f;
}

void TfmGrantAll::runAutomatic(TMainContext &main, const QString &owner, const QString &grantee)
{
    // Lives on the stack, so it must not get WA_DeleteOnClose as the one in open does. Types and
    // rights keep the defaults from the constructor.
    TfmGrantAll f(main);
    f.edFilter->setText(QStringLiteral("%"));
    f.rbGrant->setChecked(true);
    f.edOwner->setText(owner);
    f.edUporabnik->setText(grantee);
    // Must be set before the dialog is shown, because showEvent reads it to decide whether the
    // timer starts.
    f.pAuto = true;
    common::showModal(f);
}

// Starting the timer here rather than in the constructor makes the window visible for about a
// second before the automatic run begins.
void TfmGrantAll::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (pAuto)
        tiAuto->start();
    else
        tiAuto->stop();
}

// Reports the first failing check only, in the order owner, grantee, rights. Filter and types are
// not checked, since the block only compares them in its cursor and does not build them into a
// statement. The owner lookup can throw EOracleError, which the caller handles.
QString TfmGrantAll::invalidInput()
{
    const bool slo = m_main.slovenian();
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
    // Accepts words divided by blanks, in groups divided by commas: "SELECT, INSERT" and "ALL
    // PRIVILEGES" pass. An empty group as in "SELECT,,INSERT", a comma at the end or a column list
    // in parentheses is refused.
    static const QRegularExpression rights(
        QStringLiteral("^\\s*[A-Za-z]+(\\s+[A-Za-z]+)*\\s*(,\\s*[A-Za-z]+(\\s+[A-Za-z]+)*\\s*)*$"));
    const QString owner = edOwner->text().toUpper();
    bool ownerExists = false;
    // A malformed owner skips the query and gets the same message as one that is not found. The
    // name is compared in upper case, the form in which all_users holds ordinary names.
    if (name.match(owner).hasMatch()) {
        ora::TOracleQuery q;
        q.SetSession(&m_main.osOracle);
        q.SetSQL(QStringLiteral("select count(*) from all_users where username = :upor"));
        q.DeclareVariable(QStringLiteral("upor"), ora::otString);
        q.SetVariable(QStringLiteral("upor"), owner);
        q.Execute();
        ownerExists = q.FieldAsInteger(0) > 0;
    }
    if (!ownerExists)
        return (slo ? QStringLiteral("Lastnik ne obstaja: ") : QStringLiteral("No such owner: ")) + edOwner->text();
    if (!name.match(edUporabnik->text()).hasMatch())
        return (slo ? QStringLiteral("Napačen uporabnik: ") : QStringLiteral("Invalid grantee: ")) +
               edUporabnik->text();
    if (!rights.match(edPravice->text()).hasMatch())
        return (slo ? QStringLiteral("Napačne pravice: ") : QStringLiteral("Invalid rights: ")) + edPravice->text();
    return {};
}

// Serves both the button and the automatic timer. Each way out leaves the dialog open, and in
// automatic mode the timer's handler closes it afterwards.
void TfmGrantAll::btGranteeClick()
{
    // Owner, grantee and rights go into statement text: they are checked
    // before anything runs.
    try {
        const QString why = invalidInput();
        if (!why.isEmpty()) {
            common::IMessageDlg(why, common::mtError, common::buttonSet(common::mbOK), 0);
            return;
        }
    } catch (const ora::EOracleError &e) {
        common::IMessageDlg(e.Message(), common::mtError, common::buttonSet(common::mbOK), 0);
        return;
    }
    const QString owner = edOwner->text().toUpper();
    // When connected as the owner, the session can issue the statements itself. For another owner
    // they have to go through that owner's dodeliPravice.
    const bool direct = owner == m_main.connUser.toUpper();
    QString text = direct ? directBlock() : ownerProcedureBlock();
    // The checked owner stands in the block for this run only.
    text.replace(QStringLiteral("XXXXX"), owner);
    // Removes the result of an earlier run, so old failures do not stand beside the new outcome.
    meError->clear();
    meError->hide();
    resize(width(), 252);
    ora::TOracleQuery q;
    q.SetSession(&m_main.osOracle);
    q.SetSQL(text);
    // These seven names must match the bind variables in the text of both blocks. vIzhod gets no
    // value below because the block fills it.
    for (const char *v : {"vFilter", "vAkcija", "vUporabnik", "vTip", "vPravice", "vLastnik", "vIzhod"})
        q.DeclareVariable(QString::fromLatin1(v), ora::otString);
    q.SetVariable(QStringLiteral("vFilter"), edFilter->text());
    q.SetVariable(QStringLiteral("vTip"), edTip->text());
    q.SetVariable(QStringLiteral("vPravice"), edPravice->text());
    q.SetVariable(QStringLiteral("vLastnik"), owner);
    q.SetVariable(QStringLiteral("vUporabnik"), edUporabnik->text());
    q.SetVariable(QStringLiteral("vAkcija"), rbGrant->isChecked() ? QStringLiteral("GRANT") : QStringLiteral("REVOKE"));
    laAction->setText(QStringLiteral("WORKING"));
    // Execute holds up the event loop, so the label is painted now or WORKING would not be seen.
    // User input is left out so that a second click cannot start another run from inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QString result;
    try {
        q.Execute();
        result = q.GetVariable(QStringLiteral("vIzhod")).toString();
    } catch (const ora::EOracleError &) {
        // Failures of single objects do not arrive here, since the block catches them. An owner
        // without dodeliPravice does, because the block then fails to compile and nothing in it
        // runs.
        result = direct ? QStringLiteral("NAPAKA PRI KLICANJU PROCEDURE ZA DODELJEVANJU PRAVIC!")
                        : QStringLiteral("PROCEDURE ") + owner + QStringLiteral(".DODELIPRAVICE NE OBSTAJA !");
    }
    // A run that finds no matching object also ends as OK, because the block tests only whether
    // the failure count is 0.
    if (result == u"OK") {
        laAction->setText(QStringLiteral("OK"));
        return;
    }
    laAction->setText(QStringLiteral("ERRORS"));
    QString shown = result;
    // The block ends each name with chr(13) and chr(10); the box is given plain line feeds
    // instead.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    meError->setPlainText(shown);
    meError->show();
    resize(width(), 520);
}

} // namespace tavo::workbench
